#include "maps/FormInspector.h"
#include "shell/FormMain.h"

#include "base/Utf8Text.h"
#include "gis/GIS.h"
#include "model/FormModel.h"

#include "data/qt/RegistrySettings.h"
#include "data/qt/SettingsGuard.h"
#include "shell/CustomCursors.h"
#include "shell/FormAbout.h"
#include "shell/FormInfo.h"
#include "shell/MainMessages.h"
#include "shell/ProjectFiles.h"
#include "shell/ProjectLock.h"
#include "shell/ProjectNameLength.h"
#include "shell/Projectfile.h"
#include "shell/EarlierSteps.h"
#include "shell/StepFiles.h"
#include "shell/StepSeriesInTheWay.h"
#include "shell/ToolIcons.h"
#include "shell/ViewFactory.h"
#include "shell/actions/MainActions.h"
#include "base/FormGisView.h"
#include "base/ModalCalls.h"
#include "base/WindowKind.h"
#include "base/WindowPlacement.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <algorithm>

TFMain* FMain = nullptr;

namespace {

uint32_t SteadyTicks() {
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return static_cast<uint32_t>(clock.elapsed());
}

} // namespace

TFMain::TFMain(const QStringList& arguments, QWidget* owner) : QMainWindow(owner) {
  setObjectName("FMain");
  setMinimumSize(300, 200);
  TSettingsGuard::InstallReporter(this, [this](const QString& text) { TellAboutSettings(text); });
  // A batch run is one from its start, before its open says it is unattended.
  InstallNobodyToAnswer(this, [this] { return FUnattendedRun || FStartRun; });
  resize(800, 600);

  TStartOptions start = ParseStartOptions(arguments);
  FStartRun = start.run;
  FStartProject = start.project;
  FBatchRunLead = BatchRunLead(start.project);
  if (start.projectFound)
    FStartProjectFound = true;
  else
    FCloseAtStart = start.closeAtStart;

  FMdiArea = new QMdiArea(this);
  FMdiArea->setObjectName("MdiArea");
  setCentralWidget(FMdiArea);
  FActions = std::make_unique<TMainActions>(*this, *FMdiArea);
  CreateStatusBar();
  ConnectCommands();

  RegisterCustomCursors();
  FTicks = SteadyTicks;
  FLastRefreshTick = FTicks();
  // FExtended starts true: the click turns it off, so the program starts in the student menu set.
  MIextendedClick();

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &TFMain::Timer1Timer);
  Timer1->start();

  // Views created in the MDI area, activated windows and closed children all
  // change which items apply.
  connect(FMdiArea, &QMdiArea::subWindowActivated, this, [this] { UpdateMenuItems(); });
  connect(qApp, &QApplication::focusWindowChanged, this, [this] { UpdateMenuItems(); });
  FormCreate();
  UpdateMenuItems();
}

TFMain::~TFMain() {
  TSettingsGuard::RemoveReporter(this);
  RemoveNobodyToAnswer(this);
  qApp->removeEventFilter(this);
  CloseProject();
  // The items go with this object, before the window's widgets: nothing may
  // ask for them while those are taken down.
  disconnect(FMdiArea, nullptr, this, nullptr);
  disconnect(qApp, nullptr, this, nullptr);
  if (FMain == this)
    FMain = nullptr;
}

void TFMain::FormCreate() {
  // Drops are caught for the whole application: child widgets that accept
  // drops of their own would otherwise swallow files meant for the window.
  setAcceptDrops(true);
  qApp->installEventFilter(this);
  setWindowTitle(ProgramName);
  FDialogFilter = QString("%1 (*.%2);;%3 (*)").arg(Text("Проекты"), ProjectExtension, Text("Все файлы"));
}

void TFMain::CreateStatusBar() {
  static const int widths[4] = {0, 120, 130, 100};
  QStatusBar* bar = statusBar();
  bar->setObjectName("StatusBar");
  bar->setSizeGripEnabled(false);
  for (int i = 0; i < 4; ++i) {
    auto* panel = new QLabel(bar);
    panel->setObjectName(QString("StatusPanel%1").arg(i));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    if (i >= 2)
      panel->setAlignment(Qt::AlignCenter);
    if (i == 0) {
      // The first panel takes what the other three and the bar's own margins
      // leave, so that the bar never asks for more than the window's width (a
      // maximised window would leave its state to grow); a long hint is cut.
      panel->setMinimumWidth(0);
      panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      bar->addWidget(panel, 1);
    } else {
      panel->setFixedWidth(widths[i]);
      bar->addWidget(panel);
    }
    FStatusPanels[i] = panel;
  }
  FStatusPanels[3]->setText("00:00");
}

void TFMain::ConnectCommands() {
  connect(FActions->PMopen, &QMenu::triggered, this, &TFMain::PMopenClick);
  connect(FActions->MIextended, &QAction::triggered, this, &TFMain::MIextendedClick);
  connect(FActions->MIBMPProjectExport, &QAction::triggered, this, &TFMain::ExportCalculationToBmp);
  connect(FActions->MIBMPSelectExport, &QAction::triggered, this, &TFMain::MIBMPSelectExportClick);
  connect(FActions->MIReportWord, &QAction::triggered, this, [this] { MIReportClick(false); });
  connect(FActions->MIReportPrint, &QAction::triggered, this, [this] { MIReportClick(true); });
  connect(FActions->FileExitItem, &QAction::triggered, this, &TFMain::FileExitItemClick);
  connect(FActions->MIOpen, &QAction::triggered, this, [this] { OpenProject(QString()); });
  connect(FActions->Bopen, &QAction::triggered, this, [this] { OpenProject(QString()); });
  connect(FActions->MISave, &QAction::triggered, this, [this] { MISaveClick(TSaveSender::MenuSave); });
  connect(FActions->Bsave, &QAction::triggered, this, [this] { MISaveClick(TSaveSender::Button); });
  connect(FActions->MISaveAs, &QAction::triggered, this, [this] { MISaveAsClick(); });
  connect(FActions->MISaveClones, &QAction::triggered, this, &TFMain::MISaveClonesClick);
  connect(FActions->MIOptions, &QAction::triggered, this, &TFMain::MIOptionsClick);
  connect(FActions->MINew, &QAction::triggered, this, &TFMain::MINewClick);
  connect(FActions->MIModelParams, &QAction::triggered, this, &TFMain::MIModelParamsClick);
  connect(FActions->MIModelParamsStud, &QAction::triggered, this, &TFMain::MIModelParamsStudClick);
  connect(FActions->MIElectrodes, &QAction::triggered, this, &TFMain::MIElectrodesClick);
  connect(FActions->MIinhomogeneities, &QAction::triggered, this, &TFMain::MIinhomogeneitiesClick);
  connect(FActions->MIObjects, &QAction::triggered, this, &TFMain::MIObjectsClick);
  connect(FActions->MICalcStatus, &QAction::triggered, this, &TFMain::MICalcStatusClick);
  connect(FActions->MIcalcpotential, &QAction::triggered, this, &TFMain::MIcalcpotentialClick);
  connect(FActions->Bstart, &QAction::triggered, this, &TFMain::BStartClick);
  connect(FActions->Bpause, &QAction::triggered, this, &TFMain::BPauseClick);
  connect(FActions->Bstop, &QAction::triggered, this, &TFMain::BStopClick);
  connect(FActions->MIstop, &QAction::triggered, this, &TFMain::BStopClick);
  connect(FActions->Babort, &QAction::triggered, this, &TFMain::BAbortClick);
  connect(FActions->MIabort, &QAction::triggered, this, &TFMain::BAbortClick);
  connect(FActions->MIrun, &QAction::triggered, this, [this] {
    if (RunStartable())
      BStartClick();
    else if (FCalcState == CalcRunning)
      BPauseClick();
  });
  connect(FActions->Bcopy, &QAction::triggered, this, [this] {
    if (TFSimpleView* view = ActiveView())
      view->CopyToClipboard();
  });
  for (QAction* item : {FActions->Bzoomin, FActions->SBZoomIn})
    connect(item, &QAction::triggered, this, &TFMain::SBZoomInClick);
  for (QAction* item : {FActions->Bzoomout, FActions->SBZoomOut})
    connect(item, &QAction::triggered, this, &TFMain::SBZoomOutClick);
  ConnectViewCommands();
  connect(FActions->MICloseWin, &QAction::triggered, this, &TFMain::MICloseWinClick);
  connect(FActions->WindowMinimizeItem, &QAction::triggered, this, &TFMain::WindowMinimizeItemClick);
  connect(FActions->WindowArrangeItem, &QAction::triggered, this, &TFMain::WindowArrangeItemClick);
  connect(FActions->WindowCascadeItem, &QAction::triggered, this, [this] { FMdiArea->cascadeSubWindows(); });
  connect(FActions->WindowTileItem, &QAction::triggered, this, [this] { TileInsideArea(*FMdiArea); });
  connect(FActions->HelpAboutItem, &QAction::triggered, this, &TFMain::HelpAboutItemClick);
  // The step shown is one below the counter: a step of the row is reached by
  // its distance from the one shown.
  auto loadStep = [this](int distance) {
    return [this, distance] { LoadResultFile(StepFileName(FStepCounter - 1 + distance)); };
  };
  for (QAction* item : {FActions->MILoadDataNext, FActions->Bloaddatanext})
    connect(item, &QAction::triggered, this, loadStep(1));
  for (QAction* item : {FActions->MILoadDataPrev, FActions->Bloaddataprev})
    connect(item, &QAction::triggered, this, loadStep(-1));
  connect(FActions->Bloaddataprev10, &QAction::triggered, this, loadStep(-10));
  connect(FActions->Bloaddatanext10, &QAction::triggered, this, loadStep(10));
  connect(FActions->MILoadData, &QAction::triggered, this, [this] {
    QString path =
        ModalCalls().OpenFileName(this, TSettingsGuard::Read(ReadLastProjectFolder, QString()), FDialogFilter);
    if (!path.isEmpty())
      LoadResultFile(path);
  });
  connect(FActions->MIAutoSave, &QAction::triggered, this, [this] {
    if (FInfo)
      FInfo->ShowText(Text("запись"), Text("Сохранение данных"), this);
    QCoreApplication::processEvents();
    // Asked for by hand, a step is worth the question again.
    if (FStepSeries == TStepSeries::Declined)
      ForgetStepSeries();
    SaveStep();
    if (FInfo)
      FInfo->hide();
  });
}

// --- the project -----------------------------------------------------------

void TFMain::SetCalcState(int32_t state) {
  FPrevCalcState = FCalcState;
  FCalcState = state;
}

void TFMain::UpdateCaption(const QString& name) {
  FProjectFileName = name;
  QString shown = name;
  if (FStepCounter > 0)
    shown += QString(" (%1)").arg(FStepCounter - 1);
  setWindowTitle(QString(ProgramName) + " - " + shown);
}

bool TFMain::LoadProject(const QString& path) {
  if (!FProjectFiles)
    return ReportNoProjectFiles();
  return FProjectFiles->LoadProject(*this, path);
}

bool TFMain::WriteProject(const QString& path) {
  if (!FProjectFiles)
    return ReportNoProjectFiles();
  return FProjectFiles->WriteProject(*this, path);
}

bool TFMain::LoadResultData(const QString& path) {
  if (!FProjectFiles)
    return ReportNoProjectFiles();
  return FProjectFiles->LoadResultData(*this, path);
}

bool TFMain::ReportNoProjectFiles() {
  ShowErrorMessage(this, Text("Файлы проектов в этой версии программы не поддерживаются."));
  return false;
}

// --- view windows -------------------------------------------------------------

QMdiSubWindow* TFMain::AddView(TFSimpleView* view) {
  QMdiSubWindow* sub = FMdiArea->addSubWindow(view);
  // A new window opens at its view's own size (a loaded one then takes its
  // stored placement), not at the least the MDI area would give it.
  sub->resize(sub->sizeHint());
  view->show();
  // The area placed the window at the size it had before: grown, it may reach
  // past the edge, where the student (without scroll bars) could not get at it.
  KeepInsideArea(view);
  UpdateMenuItems();
  return sub;
}

QList<TFSimpleView*> TFMain::Views() const {
  QList<TFSimpleView*> views;
  for (QMdiSubWindow* sub : FMdiArea->subWindowList(QMdiArea::CreationOrder))
    if (auto* view = qobject_cast<TFSimpleView*>(sub->widget()))
      views.append(view);
  return views;
}

QList<TFSimpleView*> TFMain::ViewsLastFirst() const {
  QList<TFSimpleView*> views = Views();
  std::reverse(views.begin(), views.end());
  return views;
}

TFSimpleView* TFMain::ActiveView() const {
  // currentSubWindow, not activeSubWindow: the latter is null while a modal dialog is up.
  QMdiSubWindow* sub = FMdiArea->currentSubWindow();
  return sub ? qobject_cast<TFSimpleView*>(sub->widget()) : nullptr;
}

void TFMain::RefreshViews() {
  if (FInspector && !Views().isEmpty())
    FInspector->Refresh();
  for (TFSimpleView* view : ViewsLastFirst())
    if (view->Tag() != 0)
      view->Refresh();
}

void TFMain::OnGisObjectAdded(void* sender, int32_t id) {
  for (TFSimpleView* each : ViewsLastFirst())
    if (auto* view = qobject_cast<TFGisView*>(each); view && view->Tag() != 0)
      view->ObjectAdded(sender, id);
}

void TFMain::OnGisObjectDeleted(void* sender, int32_t id) {
  for (TFSimpleView* each : ViewsLastFirst())
    if (auto* view = qobject_cast<TFGisView*>(each); view && view->Tag() != 0)
      view->ObjectDeleted(sender, id);
}

// --- messages -------------------------------------------------------------------

void TFMain::PostMessage(int message) { QCoreApplication::postEvent(this, new TMainMessageEvent(message)); }

bool TFMain::event(QEvent* event) {
  if (event->type() == TMainMessageEvent::EventType()) {
    HandleMessage(static_cast<TMainMessageEvent*>(event)->Message());
    return true;
  }
  if (event->type() == QEvent::StatusTip) {
    // Hints go to the first status panel; the other three keep their texts.
    ShowApplicationHint(static_cast<QStatusTipEvent*>(event)->tip());
    // An enter that the window system repeats after the pointer has gone
    // (a window activated, a dialog closed) would bring the hint back.
    DropStaleHint();
    return true;
  }
  return QMainWindow::event(event);
}

void TFMain::HandleMessage(int message) {
  // Exceptions must not cross the event loop.
  try {
    switch (message) {
    case WM_CLOSE_MAIN: close(); break;
    case WM_TOOLMODE_CHANGED: ApplyToolButtons(); break;
    case WM_OPEN_START_PROJECT:
      // The open of a batch run is part of it: nobody answers its boxes either.
      FUnattendedRun = FStartRun;
      OpenProject(FStartProject);
      if (FStartRun && !FModel) {
        // What the open could not read it has told; the run has nothing to do.
        EndBatchRunFailed(BatchRunEnding());
        FStartRun = false;
      }
      FUnattendedRun = FUnattendedRun && FModel;
      if (FStartRun) {
        PostMessage(WM_START_CALCULATION);
        FStartRun = false;
      }
      break;
    case WM_START_CALCULATION: StartCalculation(true); break;
    case WM_REFRESH_VIEWS: RefreshIfDue(); break;
    default: break;
    }
  } catch (const std::exception& e) {
    const QString error = QString::fromStdString(e.what());
    if (!EndBatchRunOnError(error))
      TellAboutRun(QMessageBox::Critical, error);
  }
}

void TFMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Without a window manager activation may never come: the first show does
  // the first activation's work.
  if (!FFirstShowDone) {
    FFirstShowDone = true;
    QTimer::singleShot(0, this, &TFMain::FormActivate);
  }
}

void TFMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && FFirstShowDone)
    FormActivate();
}

void TFMain::FormActivate() {
  if (FCloseAtStart) {
    // A batch run of a project that is not there: the program closes, and
    // its status tells the script that started it.
    FCloseAtStart = false;
    FUnattendedRun = true;
    EndBatchRunFailed(Text("Файл проекта не найден:") + "\n" + StartProjectPath() + "\n" +
                      Text("Расчет не запущен; программа закрывается с ошибкой."));
  }
  if (FStartProjectFound) {
    PostMessage(WM_OPEN_START_PROJECT);
    FStartProjectFound = false;
  }
  if (!FHasRecentList) {
    FHasRecentList = true;
    AddRecentProject(QString());
  }
}

QString TFMain::StartProjectPath() const { return StartProjectFullPath(FStartProject); }

void TFMain::closeEvent(QCloseEvent* event) {
  if (FormClose())
    event->accept();
  else
    event->ignore();
}

void TFMain::FileExitItemClick() { close(); }

void TFMain::MIextendedClick() {
  FExtended = !FExtended;
  FActions->ShowExtended(FExtended);
}

// --- status line ------------------------------------------------------------

QString TFMain::StatusText(int panel) const { return FStatusPanels[panel]->text(); }

void TFMain::SetStatusText(int panel, const QString& text) {
  QLabel* label = FStatusPanels[panel];
  label->setText(text);
  // The fixed panels grow to their longest text rather than clip it; the
  // first one takes what the window leaves.
  // The label's own size hint counts its frame, margins and indent.
  const int needed = label->sizeHint().width();
  if (panel > 0 && needed > label->width())
    label->setFixedWidth(needed);
}

int TFMain::StatusPanelWidth(int panel) const { return FStatusPanels[panel]->width(); }

void TFMain::ShowApplicationHint(const QString& hint) { FStatusPanels[0]->setText(hint); }

void TFMain::NoteHintSource(QWidget* widget, const QStatusTipEvent& tip) {
  // Only a button's own hint follows the pointer; menus send theirs through
  // the menu bar while the pointer is over the open menu.
  if (qobject_cast<QAbstractButton*>(widget))
    FHintSource = tip.tip().isEmpty() ? nullptr : widget;
}

void TFMain::DropStaleHint() {
  if (!FHintSource)
    return;
  QWidget* source = FHintSource;
  if (source->isVisible() && source->rect().contains(source->mapFromGlobal(QCursor::pos())))
    return;
  // The leave that clears a hint is not always delivered: the hint goes with
  // the pointer, whatever the window system reported.
  FHintSource = nullptr;
  if (FStatusPanels[0]->text() == source->statusTip())
    FStatusPanels[0]->clear();
}

void TFMain::Timer1Timer() {
  DropStaleHint();
  if (FRefreshCountdown > 0) {
    --FRefreshCountdown;
    PostMessage(WM_REFRESH_VIEWS);
  }
  UpdateStatus();
}

// --- files dropped ------------------------------------------------------------

bool TFMain::eventFilter(QObject* watched, QEvent* event) {
  QEvent::Type type = event->type();
  if (type == QEvent::StatusTip || type == QEvent::Enter || type == QEvent::Leave || type == QEvent::MouseMove) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && widget->window() == this) {
      if (type == QEvent::StatusTip)
        NoteHintSource(widget, *static_cast<QStatusTipEvent*>(event));
      else
        DropStaleHint();
    }
    return QMainWindow::eventFilter(watched, event);
  }
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
    return QMainWindow::eventFilter(watched, event);
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this)
    return QMainWindow::eventFilter(watched, event);
  auto* drop = static_cast<QDropEvent*>(event);
  if (!drop->mimeData()->hasUrls())
    return QMainWindow::eventFilter(watched, event);
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  if (type == QEvent::Drop) {
    QStringList paths;
    for (const QUrl& url : drop->mimeData()->urls())
      paths.append(url.isLocalFile() ? url.toLocalFile() : url.toString());
    QPoint global = widget->mapToGlobal(drop->position().toPoint());
    OnDropFiles(paths, global);
  }
  return true;
}

bool TFMain::IsOverNavigator(const QPoint& globalPos) const {
  if (!FActions->TBnavigator->isVisible())
    return false;
  QPoint p = FActions->TBnavigator->mapFromGlobal(globalPos);
  return p.x() >= 1 && p.y() >= 1 && p.x() < FActions->TBnavigator->width() && p.y() < FActions->TBnavigator->height();
}

void TFMain::OnDropFiles(const QStringList& paths, const QPoint& globalPos) {
  if (paths.size() != 1)
    return;
  QString name = paths.first();
  if (QFileInfo(name).isDir())
    return;
  // A file dropped while a calculation runs or a project is being built would
  // replace the project under the worker's feet.
  if (ProjectBusy())
    return;
  show();
  raise();
  // Result data need an open project to go into; without one the file opens as a project.
  if (IsOverNavigator(globalPos) && FGis)
    LoadResultFile(name);
  else
    OpenProject(name);
}

// --- menus and tool modes -----------------------------------------------------

void TFMain::UpdateMenuItems() { FActions->UpdateEnabled(ActionState()); }

TMainActionState TFMain::ActionState() const {
  TMainActionState state;
  state.calcState = FCalcState;
  const TFSimpleView* active = ActiveView();
  state.activeKind = active ? active->Tag() : 0;
  state.windowCount = static_cast<int>(FMdiArea->subWindowList().size());
  if (const TViewFactory* views = FViews)
    state.canCreate = [views](int kind) { return views->CanCreate(kind); };
  return state;
}

void TFMain::SBZoomInClick() {
  if (TFSimpleView* view = ActiveView(); view && IsZoomableKind(view->Tag()))
    view->ZoomIn();
}

void TFMain::SBZoomOutClick() {
  if (TFSimpleView* view = ActiveView(); view && IsZoomableKind(view->Tag()))
    view->ZoomOut();
}

void TFMain::UpdateCalcButtons() { FActions->UpdateCalcButtons(FCalcState); }

void TFMain::SetToolMode(int32_t mode) {
  FToolMode = mode;
  PostMessage(WM_TOOLMODE_CHANGED);
}

void TFMain::ApplyToolButtons() { FActions->ShowToolMode(FToolMode); }

void TFMain::SyncToolMode() {
  FToolMode = ToolNone;
  ApplyToolButtons();
}

void TFMain::HelpAboutItemClick() {
  if (FAbout)
    ModalCalls().ExecDialog(FAbout);
}

void TFMain::MICloseWinClick() {
  if (QMdiSubWindow* sub = FMdiArea->currentSubWindow())
    sub->close();
}

void TFMain::WindowMinimizeItemClick() {
  QList<QMdiSubWindow*> subs = FMdiArea->subWindowList(QMdiArea::CreationOrder);
  for (auto it = subs.rbegin(); it != subs.rend(); ++it)
    (*it)->showMinimized();
}

void TFMain::WindowArrangeItemClick() {
  // The minimised windows line up along the bottom of the area, left to right.
  int x = 0;
  int bottom = FMdiArea->viewport()->height();
  for (QMdiSubWindow* sub : FMdiArea->subWindowList(QMdiArea::CreationOrder)) {
    if (!sub->isMinimized())
      continue;
    sub->move(x, bottom - sub->height());
    x += sub->width();
  }
}

// --- project commands ---------------------------------------------------------

void TFMain::OpenProject(const QString& requested) {
  // The running model and a project being built must not be dropped.
  if (ProjectBusy())
    return;
  if (!ConfirmSaveChanges())
    return;
  QString path = requested;
  if (path.isEmpty()) {
    path = ModalCalls().OpenFileName(this, TSettingsGuard::Read(ReadLastProjectFolder, QString()), FDialogFilter);
    if (path.isEmpty())
      return;
  }
  const QFileInfo chosen(path);
  if (!chosen.isFile()) {
    // A name that leads nowhere on the command line is passed over; what the
    // user picked, or what is there but is no file, is told why.
    if (requested.isEmpty() || chosen.exists() || chosen.isSymLink())
      TellAboutRun(QMessageBox::Critical, Text("Невозможно открыть файл") + " \"" + path +
                                              "\": " + QString::fromStdString(WhyNotReadable(path.toStdString())));
    return;
  }
  // The recent list and the project's name must still find the file from
  // another working folder: a relative name from the command line is not kept.
  path = QFileInfo(path).canonicalFilePath();
  const bool loaded = LoadProjectShown(path);
  if (loaded) {
    FLastOpenedPath = path;
    QString name = path;
    ParseStepNumber(name);
    UpdateCaption(name);
  }
  // The program's bookkeeping comes after the work: whatever the settings
  // do, the project is open.
  TSettingsGuard::Write([&] { WriteLastProjectFolder(path); });
  if (loaded)
    AddRecentProject(path);
}

bool TFMain::LoadProjectShown(const QString& path) {
  GiveElectrodesToTable();
  const bool loaded = LoadProject(path);
  if (loaded) {
    UpdateMenuItems();
    // The views are drawn by the next tick.
    FRefreshCountdown = 1;
  }
  if (FInfo)
    FInfo->hide();
  show();
  return loaded;
}

void TFMain::AddRecentProject(const QString& path) {
  // The list still works for this run when the settings cannot be stored.
  if (!path.isEmpty()) {
    ::AddRecentProject(FRecentProjects, path);
    TSettingsGuard::Write([this] { WriteRecentProjects(FRecentProjects); });
  } else {
    FRecentProjects = TSettingsGuard::Read(
        [this] {
          QStringList stored = FRecentProjects;
          // An entry of another type is told and left out; the others stay.
          ReadRecentProjects(stored, TSettingsGuard::Tell);
          return stored;
        },
        FRecentProjects);
  }
  FActions->SetRecentProjects(FRecentProjects);
}

void TFMain::PMopenClick(QAction* item) {
  const QString path = item->data().toString();
  if (!QFileInfo(path).isFile()) {
    ShowErrorMessage(this, Text("Файл проекта не найден:") + "\n" + path);
    return;
  }
  OpenProject(path);
}

bool TFMain::MISaveClick(TSaveSender sender) {
  // A project closed without another in its place has nothing to write: an
  // empty project would go over the file it came from.
  if (!FGis)
    return false;
  if (FProjectFileName == Text(NewProjectName))
    return MISaveAsClick();
  // Saved over a project this program did not hold, the project is another:
  // a replacement of step files that a note beside it describes is over.
  const bool overAnother = !(FProjectLock && FProjectLock->Covers(FProjectFileName.toStdString()));
  if (!WriteProjectShowingProgress(FProjectFileName))
    return false;
  if (overAnother)
    TEarlierSteps::DropNote(FProjectFileName);
  SetModified(false);
  if (sender == TSaveSender::MenuSave || sender == TSaveSender::MenuSaveAs)
    AddRecentProject(FProjectFileName);
  return true;
}

bool TFMain::WriteProjectShowingProgress(const QString& path) {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  SetStatusText(0, Text("Сохранение данных") + " ...");
  RepaintAllWindows();
  if (FInfo)
    FInfo->ShowText(Text("запись") + " ...", Text("Сохранение данных"), this);
  const bool written = WriteProject(path);
  if (FInfo)
    FInfo->hide();
  SetStatusText(0, QString());
  QGuiApplication::restoreOverrideCursor();
  return written;
}

void TFMain::SetModified(bool modified) {
  FModified = modified;
  if (!modified)
    FChangeWatch.Note(*this);
}

bool TFMain::ProjectModified() {
  // Without a project nothing can be lost.
  if (!FGis && !FModel)
    return false;
  // The marks are cheap and set while a run goes on: the settings are only
  // compared when none is set.
  if (FModified || (FGis && FGis->IsModified()) || (FModel && FModel->IsModified()))
    return true;
  return FChangeWatch.Changed(*this);
}

bool TFMain::MISaveAsClick() {
  QString file = ModalCalls().SaveFileName(this, TSettingsGuard::Read(ReadLastProjectFolder, QString()), FDialogFilter,
                                           ProjectExtension);
  if (file.isEmpty())
    return false;
  // Step files are named around the extension: a name without one gets it.
  file = WithExtension(file, ProjectExtension);
  if (!NameFitsBesideItself(file))
    return false;
  const QString oldName = FProjectFileName;
  UpdateCaption(file);
  const bool saved = MISaveClick(TSaveSender::MenuSaveAs);
  if (saved) {
    // The series decided for the old name is no decision for the new one: the
    // old project's steps stay, and the new name's own are asked about.
    if (file != oldName)
      ForgetStepSeries();
  } else {
    // A name that could not be written would fail every later save the same way.
    UpdateCaption(oldName);
  }
  // The folder chosen is remembered after the save, which it cannot stop.
  TSettingsGuard::Write([&] { WriteLastProjectFolder(file); });
  return saved;
}

bool TFMain::NameFitsBesideItself(const QString& file) {
  const int excess = ExcessNameLength(file);
  if (excess == 0)
    return true;
  ShowErrorMessage(
      this, Text("Слишком длинное имя файла проекта:") + "\n" + file + "\n" +
                Text("Рядом с проектом программа создает файлы с более длинными именами (шаги расчета, "
                     "временные файлы), а таких длинных имен файловая система не принимает.") +
                "\n" +
                Text("Проект не сохранен: сократите имя на %1 байт (русская буква занимает 2 байта).").arg(excess));
  return false;
}

void TFMain::RepaintAllWindows() {
  repaint();
  for (TFSimpleView* view : ViewsLastFirst())
    view->repaint();
}

void TFMain::LoadResultFile(const QString& path) {
  // A running model or a project being built must not be replaced under the worker.
  if (ProjectBusy() || !QFileInfo(path).isFile())
    return;
  // The loaded results replace the model's: its changes are saved first or dropped knowingly.
  if (!ConfirmSaveChanges())
    return;
  TakeResultFile(path);
}

bool TFMain::TakeResultFile(const QString& path) {
  if (ProjectBusy() || !QFileInfo(path).isFile())
    return false;
  FLastOpenedPath = path;
  GiveElectrodesToTable();
  // A file that could not be read leaves the project and its name as they were.
  if (!LoadResultData(path))
    return false;
  QString name = path;
  ParseStepNumber(name);
  UpdateCaption(name);
  RefreshAll();
  UpdateMenuItems();
  TSettingsGuard::Write([&] { WriteLastProjectFolder(path); });
  return true;
}

QString TFMain::StepBaseName() const {
  if (FProjectFileName != Text(NewProjectName))
    return FProjectFileName;
  // A project never saved has no folder and no extension, and writes no step
  // file until it has a name: the step commands look where projects were last
  // opened or saved (else the home folder), with the project extension.
  QString folder = TSettingsGuard::Read(ReadLastProjectFolder, QString());
  if (folder.isEmpty())
    folder = QDir::homePath();
  return QDir(folder).filePath(FProjectFileName + "." + ProjectExtension);
}

QString TFMain::StepFileName(int n) const { return ::StepFileName(StepBaseName(), n); }

void TFMain::ParseStepNumber(QString& name) const { name = ProjectNameOf(name, FStepCounter); }

void TFMain::SetTickSource(std::function<uint32_t()> ticks) {
  FTicks = std::move(ticks);
  FLastRefreshTick = FTicks();
}

bool TFMain::SaveStep() {
  if (WriteNextStep())
    return true;
  // The write has said why; a batch run that cannot have the steps its
  // project asks for ends here.
  EndBatchRunWithoutSteps();
  return false;
}

bool TFMain::WriteNextStep() {
  if (!FProjectFiles)
    return ReportNoProjectFiles();
  // Without a project a step file would be an empty project.
  if (!FGis)
    return false;
  if (!StepFilesAllowed())
    return false;
  QString name = StepFileName(FStepCounter);
  // A removal asked for another project than the one the steps now go
  // beside replaces nothing here.
  if (FEarlierSteps && FEarlierSteps->Project() != StepBaseName())
    FEarlierSteps.reset();
  TFreeStepNames place;
  if (!StepPlaceIsFree(FStepCounter, place))
    return false;
  // The first step notes the replacement before it goes in place: a program
  // killed between the step and the removal leaves the note, and the next
  // open finishes it.
  ++FStepCounter;
  if (FProjectFiles->WriteStepFile(*this, name, FEarlierSteps.get(), place)) {
    // Writing the step cleared the parts' flags, but the project file itself
    // still lacks the run: closing must still offer to save it.
    FModified = true;
    ReplaceEarlierSteps();
    return true;
  }
  // The number is used again by the next step, so no step file is ever missing
  // from the row; the write has said what went wrong. The earlier series stays
  // whole until a first step is in place.
  --FStepCounter;
  if (FEarlierSteps)
    FEarlierSteps->Withdraw();
  return false;
}
