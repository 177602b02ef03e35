// The main window's project and calculation operations: the parts of TFMain
// that install, drive and remove the GIS and the model window.
#include "maps/FormInspector.h"
#include "base/Utf8Text.h"
#include "shell/FormMain.h"
#include "shell/actions/MainActions.h"

#include "maps/FormOBrowser.h"

#include "gis/BitGIS.h"
#include "gis/GMap.h"
#include "gis/ObjectTypeCode.h"
#include "maps/FormOBrowser.h"
#include "model/FormBitModel.h"
#include "model/FormModel.h"
#include "model/dialogs/ModelDialogCommands.h"
#include "model/TempFileName.h"
#include "model/ThreadHold.h"
#include "shell/MainMessages.h"
#include "shell/ModelWindowMaker.h"
#include "base/FormGisView.h"
#include "base/ModalCalls.h"
#include "base/ModelView.h"
#include "base/WindowKind.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTime>

#include <algorithm>
#include <utility>

namespace {

bool TakesModel(int kind) {
  return kind == WindowKindTimePlot || kind == WindowKindBit3DView || kind == WindowKindTreePlot ||
         kind == WindowKindDimPlot || kind == WindowKindModelInfo || kind == WindowKindTreeInfo;
}

} // namespace

// --- installing and removing a project -----------------------------------------

void TFMain::DestroyGis(std::unique_ptr<TGIS> gis) {
  if (!gis)
    return;
  if (FOBrowser && FOBrowser->Gis() == gis.get())
    FOBrowser->ForgetGis();
  // A dying GIS reports its objects going: nobody is left to hear it.
  gis->OnChange = nullptr;
  gis->OnObjectAdded = nullptr;
  gis->OnObjectDeleted = nullptr;
  gis->OnGeoChange = nullptr;
}

void TFMain::SetProjectGis(std::unique_ptr<TGIS> owned) {
  TGIS* gis = owned.get();
  // The inspector lets go of the old GIS before it is destroyed.
  if (FInspector)
    FInspector->SetGis(gis);
  for (TFSimpleView* each : ViewsLastFirst())
    if (auto* view = qobject_cast<TFGisView*>(each))
      view->SetGIS(gis);
  if (FGis != owned) {
    ModelDialogsForgetProject();
    DestroyGis(std::move(FGis));
  }
  FGis = std::move(owned);
  if (gis) {
    gis->OnChange = [this](void*) { RefreshViews(); };
    gis->OnObjectAdded = [this](void* sender, int32_t id) { OnGisObjectAdded(sender, id); };
    gis->OnObjectDeleted = [this](void* sender, int32_t id) { OnGisObjectDeleted(sender, id); };
  }
  SetToolMode(ToolNone);
  UpdateMenuItems();
  FActions->OfferInsertMenu(gis != nullptr);
  emit ProjectChanged();
}

void TFMain::SetModelWindow(std::unique_ptr<TFModel> owned) {
  // The new model is installed and broadcast before the old one goes, so that
  // no view holds the old model once it is destroyed.
  TFModel* model = owned.get();
  std::unique_ptr<TFModel> old = std::exchange(FModel, std::move(owned));
  if (model)
    model->SetHost(this);
  for (TFSimpleView* each : ViewsLastFirst())
    if (TakesModel(each->Tag()))
      if (auto* view = dynamic_cast<TModelView*>(each))
        view->SetModel(model);
  if (old != FModel) {
    ModelDialogsForgetProject();
    old.reset();
    // Another project, or another step of it: the next series is asked anew.
    ForgetStepSeries();
  }
  emit ProjectChanged();
}

void TFMain::CreateModelWindow(std::unique_ptr<TGIS> gis) {
  std::unique_ptr<TFModel> model = FModelMaker ? FModelMaker->CreateModel(*this) : nullptr;
  if (gis)
    gis->SetModel(model.get());
  if (model)
    model->SetGIS(gis.get());
  SetProjectGis(std::move(gis));
  SetModelWindow(std::move(model));
  SetCalcState(CalcNotStarted);
  // The counter goes first: a new project shows no step number of the last one.
  FStepCounter = 0;
  UpdateCaption(Text(NewProjectName));
  SetModified(false);
}

void TFMain::CloseProject() {
  QList<QMdiSubWindow*> subs = FMdiArea->subWindowList(QMdiArea::CreationOrder);
  for (auto it = subs.rbegin(); it != subs.rend(); ++it)
    delete *it;
  ModelDialogsForgetProject();
  FModel.reset();
  if (FInspector)
    FInspector->SetGis(nullptr);
  DestroyGis(std::move(FGis));
  FProjectLock.reset();
}

void TFMain::CloseProjectForGood() {
  SetCalcState(CalcNoProject);
  CloseProject();
  FStepCounter = 0;
  FProjectFileName.clear();
  SetModified(false);
  setWindowTitle(ProgramName);
  UpdateMenuItems();
}

void TFMain::MINewClick() {
  if (!ConfirmSaveChanges())
    return;
  CloseProject();
  SetCalcState(CalcCreating);
  auto owned = std::make_unique<TBitGIS>(nullptr);
  TBitGIS* gis = owned.get();
  QImage blank(1, 1, QImage::Format_RGB32);
  blank.fill(Qt::white);
  gis->AddObjectAt(this, std::make_unique<TGMap>(gis, 0.0, 0.0, 1.0, 1.0, TBitmap::FromImage(blank)), 0.0, 0.0, false);
  CreateModelWindow(std::move(owned));
  if (FModelMaker)
    FModelMaker->SetUpNewProject(*this);
  // The new project's model area and blank map make way for the model's own layers.
  for (int32_t code : {int32_t(ObjectTypeModelRect), int32_t(ObjectTypeMap)})
    if (TGObj* first = gis->GetObjectOfType(0, code))
      gis->DeleteObject(this, first, true);
  if (FModelMaker)
    FModelMaker->FinishNewProject(*this);
  // What the creation made is the new project itself, not a change to it: a
  // project left untouched is closed without the save question.
  if (FGis)
    FGis->SetModified(false);
  if (FModel)
    FModel->SetModified(false);
  SetModified(false);
  UpdateMenuItems();
}

bool TFMain::ConfirmSaveChanges() {
  if (!ProjectModified())
    return true;
  QMessageBox::StandardButton answer =
      ModalCalls().Message(this, QMessageBox::Warning, Text("Предупреждение"),
                           Text("Сохранить изменения в проекте") + " \"" + FProjectFileName + "\".",
                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  if (answer == QMessageBox::Cancel)
    return false;
  // Closing after a save that did not happen would lose the changes.
  if (answer == QMessageBox::Yes)
    return MISaveClick(TSaveSender::Question);
  return true;
}

bool TFMain::FormClose() {
  if (FAutoClosePending == 1)
    return true;
  if (FCalcState == CalcRunning && FModel) {
    TThreadHold hold(*FModel);
    QMessageBox::StandardButton answer =
        ModalCalls().Message(this, QMessageBox::Question, Text("Сообщение"),
                             Text("Программа находится в процессе рассчета.\nПрервать расчет и закрыть программу ?"),
                             QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
      return false;
    hold.Keep(); // the program closes: the worker never goes on
    return true;
  }
  if (FAutoClosePending == 2) {
    // Without its last step file the run's end would be lost: the program stays
    // open (the write has said why) and the project stays marked modified. A
    // batch run, which nobody would save, ends all the same, failed.
    if (SaveStep() || FAutoClosePending == 1) {
      // The last step is on the disk: only the close is left.
      FAutoClosePending = 1;
      TellDisplayWatch();
      return true;
    }
    FAutoClosePending = 0;
    FModified = true;
    return false;
  }
  return ConfirmSaveChanges();
}

// --- calculation commands -------------------------------------------------------

void TFMain::BStartClick() { StartCalculation(false); }

void TFMain::StartCalculation(bool unattended) {
  if (!FModel)
    return;
  FUnattendedRun = unattended;
  // A fresh run begins a new series of step files: what the student decides
  // about it is asked before the run, not in the middle of its first step.
  if (FCalcState != CalcPaused) {
    ForgetStepSeries();
    if (FModel->GetSaveFlags() != 0)
      DecideStepFiles();
  } else if (BatchRunSetToClose() && FModel->GetSaveFlags() != 0) {
    // A batch run that continues a paused project decides its series before
    // it computes too: nobody would save what it computed without its steps.
    StepFilesAllowed();
  }
  // A batch run that would compute a result with nowhere to go does not start.
  if (FStepSeries == TStepSeries::Declined && EndBatchRunWithoutSteps(false))
    return;
  try {
    SetToolMode(ToolCalculating);
    setCursor(Qt::BusyCursor);
    FActions->Bstart->setEnabled(false);
    SetCalcState(CalcRunning);
    FStepFilesFailed = false;
    FModel->Start();
    if (FPrevCalcState != CalcPaused)
      FStepCounter = 0;
    UpdateMenuItems();
  } catch (const std::exception& e) {
    if (!EndBatchRunOnError(Text("Непредвиденная ошибка при запуске расчета:") + " " +
                            QString::fromStdString(e.what())))
      TellAboutRun(QMessageBox::Critical, Text("Критическая ошибка"),
                   Text("Непредвиденная ошибка - расчет будет прерван.\nПроверте правильность введенных параметров."),
                   QMessageBox::Ok | QMessageBox::Cancel);
    BAbortClick();
  }
  TellDisplayWatch();
}

void TFMain::BPauseClick() {
  if (!FModel)
    return;
  FActions->HoldCalcButtons();
  FModel->Pause();
}

void TFMain::BStopClick() {
  if (!FModel)
    return;
  FActions->HoldCalcButtons();
  FModel->Stop();
}

void TFMain::BAbortClick() {
  if (!FModel)
    return;
  unsetCursor();
  SyncToolMode();
  SetCalcState(CalcStopped);
  // Sets every calculation button for the stopped state.
  UpdateMenuItems();
  FModel->Abort(true);
  EndPotentialOnly();
}

void TFMain::EndPotentialOnly() {
  if (!FPotentialOnly)
    return;
  FPotentialOnly = false;
  if (FModel) {
    FModel->SetStopMode(FSavedStopMode);
    FModel->SetStopTime(FSavedStopTime);
  }
  FCloseWhenStopped = FSavedCloseWhenStopped ? 1 : 0;
}

void TFMain::GiveElectrodesToTable() {
  if (auto* model = dynamic_cast<TFBitModel*>(FModel.get()))
    KeepElectrodesInTable(FGis.get(), model->GetEngine(), model->Electrodes());
}

void TFMain::MIcalcpotentialClick() {
  if (!FModel || !ModelEditable())
    return;
  FSavedStopMode = FModel->GetStopMode();
  FSavedStopTime = FModel->GetStopTime();
  FSavedCloseWhenStopped = FCloseWhenStopped != 0;
  FModel->SetStopMode(TFModel::StopAtTime);
  FModel->SetStopTime(0.0);
  FCloseWhenStopped = 0;
  FPotentialOnly = true;
  BStartClick();
}

void TFMain::OnCalcPaused(TFModel*) {
  unsetCursor();
  SetCalcState(CalcPaused);
  SyncToolMode();
  UpdateMenuItems();
  RefreshIfDue();
  if (FModel && FModel->StopConditionReached() && ClosesWhenStopped()) {
    // A run without step files has no last step to close with: the save
    // question decides what becomes of it. A batch run, which nobody
    // answers, ended as its steps were lost and does not come here.
    if (FStepSeries != TStepSeries::Declined) {
      FAutoClosePending = FModel->GetSaveFlags() != 0 && FModel->IsModified() ? 2 : 1;
      PostMessage(WM_CLOSE_MAIN);
    } else if (!EndBatchRunWithoutSteps()) {
      FAutoClosePending = 0;
      PostMessage(WM_CLOSE_MAIN);
    }
  }
  // Its stop ends the run's calculation; a pause of the person's does not.
  if (FModel && FModel->StopConditionReached())
    TellDisplayWatch();
  if (FPotentialOnly) {
    EndPotentialOnly();
    BStopClick();
  }
}

void TFMain::OnCalcStopped(TFModel*) {
  // A potential-only run that was refused or stopped before its pause ends here.
  EndPotentialOnly();
  unsetCursor();
  SetCalcState(CalcStopped);
  SyncToolMode();
  UpdateMenuItems();
  RefreshIfDue();
  TellDisplayWatch();
}

void TFMain::OnCalcError(TFModel*, const std::string& text) {
  EndPotentialOnly();
  unsetCursor();
  QString message = QString::fromStdString(text);
  if (message.isEmpty())
    message = Text("Неустранимая ошибка. Расчет прерван.");
  // A batch run set to close has no one to read the box, nor a result to keep.
  if (!EndBatchRunOnError(message))
    TellAboutRun(QMessageBox::Critical, message);
  SetCalcState(CalcStopped);
  UpdateMenuItems();
  TellDisplayWatch();
}

void TFMain::OnCalcStep(TFModel*) {
  // One failure a run is said once; the run then goes on without step files
  // rather than stopping at a box on every autosave point.
  if (FStepFilesFailed)
    return;
  if (!SaveStep()) {
    FStepFilesFailed = true;
    UpdateStatus();
  }
}

void TFMain::OnNoticeFailed(TFModel*, const std::string& what) { EndBatchRunOnError(QString::fromStdString(what)); }

void TFMain::PostRefreshViews() { PostMessage(WM_REFRESH_VIEWS); }

std::string TFMain::MakeTempFileName() { return FTempFiles ? FTempFiles() : ::MakeTempFileName(); }

// --- status and refresh ---------------------------------------------------------

void TFMain::UpdateStatus() {
  setWindowTitle(Text(MainCaption));
  SetStatusText(3, QTime::currentTime().toString("hh:mm:ss"));
  if (FCalcState == CalcNotStarted || FCalcState == CalcCreating || FCalcState == CalcNoProject)
    SetStatusText(1, Text("расчет не запущен"));
  else
    SetStatusText(1, FModel ? QString::fromStdString(FModel->StatusText()) : QString());
  const bool withoutSteps = FStepSeries == TStepSeries::Declined || FStepFilesFailed;
  SetStatusText(2, withoutSteps ? Text("шаги не записываются") : QString());
}

void TFMain::RefreshAll() {
  UpdateStatus();
  RefreshViews();
}

void TFMain::RefreshIfDue() {
  // A refresh queued before a failed load finds no project to draw.
  if (!FModel)
    return;
  uint32_t now = FTicks();
  uint32_t elapsed = now - FLastRefreshTick;
  uint32_t distance = std::min(elapsed, FLastRefreshTick - now);
  if (FModel->GetState() == TFModel::StateRunning && distance <= 500)
    return;
  RefreshAll();
  FLastRefreshTick = FTicks();
}
