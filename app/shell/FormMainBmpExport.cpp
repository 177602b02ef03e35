// The main window's BMP export: every saved step of the calculation in turn,
// one picture per view window and step.
#include "shell/FormMain.h"

#include "base/FormSimpleView.h"
#include "base/ModalCalls.h"
#include "base/Utf8Text.h"
#include "data/qt/RegistrySettings.h"
#include "data/qt/SettingsGuard.h"
#include "gis/GIS.h"
#include "model/FormModel.h"
#include "shell/BmpExport.h"
#include "shell/FormBMPExportProgress.h"
#include "shell/ProjectFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPair>
#include <QPointer>
#include <QTemporaryDir>
#include <QLabel>
#include <QProgressBar>

TFBMPExportProgress* TFMain::BmpExportProgress() {
  if (!FBmpExportProgress)
    FBmpExportProgress = new TFBMPExportProgress(this);
  return FBmpExportProgress;
}

bool TFMain::ExportViewsToBmp(const QString& folder, QString& failure) {
  const int32_t index = FImageIndex;
  FImageIndex = index + 1;
  for (TFSimpleView* view : ViewsLastFirst()) {
    const QString file = BmpExportFileName(folder, view->WindowId(), index);
    QString why;
    // A minimised or maximised window gives the picture of its usual size.
    if (!view->SaveNormalBitmap(file, why)) {
      failure = Text("Не удалось записать изображение") + " \"" + QDir::toNativeSeparators(file) +
                "\": " + (why.isEmpty() ? Text("ошибка записи") : why) + ".";
      return false;
    }
  }
  return true;
}

// What a step load changes besides the data, kept to be put back.
struct TFMain::TProjectMarks {
  QString projectFileName;
  QString lastOpenedPath;
  QString lastFolder;
  int32_t stepCounter = 0;
  // Anything a save would keep, the marks below and the settings compared.
  bool changed = false;
  bool modified = false;
  bool gisModified = false;
  bool modelModified = false;
  TProjectChangeWatch watch;
  // The views' own marks by window id, which views read back keep.
  QList<QPair<int32_t, bool>> views;
  // The project's own lock, held while a read of its copy takes the window's.
  std::shared_ptr<TProjectLock> lock;
};

TFMain::TProjectMarks TFMain::ProjectMarks() {
  TProjectMarks marks{FProjectFileName,
                      FLastOpenedPath,
                      TSettingsGuard::Read(ReadLastProjectFolder, QString()),
                      FStepCounter,
                      ProjectModified(),
                      FModified,
                      FGis && FGis->IsModified(),
                      FModel && FModel->IsModified(),
                      FChangeWatch,
                      {},
                      FProjectLock};
  for (TFSimpleView* view : Views())
    marks.views.append({view->WindowId(), view->ViewModified()});
  return marks;
}

namespace {

QString Quoted(const QString& path) { return " \"" + QDir::toNativeSeparators(path) + "\""; }

// Why the project the export began with is not what the window holds now:
// it came from its own file (reloaded) or it was closed; changes that only
// the kept copy holds stay there (copyKept).
QString NotGivenBack(const QString& project, const QString& kept, bool reloaded, bool copyKept) {
  QString text = reloaded ? Text("Проект не удалось вернуть из его копии") + Quoted(kept) + ": " +
                                Text("он загружен из своего файла") + Quoted(project) + "."
                          : Text("Проект") + Quoted(project) + " " +
                                Text("не удалось вернуть после экспорта изображений: он закрыт, чтобы данные шага "
                                     "расчета не были сохранены вместо его данных. Откройте проект снова.");
  if (copyKept)
    text += "\n" + Text("Изменения проекта, не сохраненные до экспорта, остались в его копии") + Quoted(kept) + ": " +
            Text("откройте ее и сохраните под именем проекта.");
  return text;
}

} // namespace

bool TFMain::KeepProjectAside(const QTemporaryDir& keep, QString& kept) {
  const QString copy = keep.filePath("project." + QString(ProjectExtension));
  // The copy is the export's own business: its failure says nothing of the
  // project's file, and what it means is told below, or where the project
  // cannot come back.
  bool written = false;
  if (keep.isValid())
    Holding([&] { written = WriteProject(copy); });
  if (written) {
    kept = copy;
    return true;
  }
  // Without the copy the project comes back from its own file: its changes
  // are saved, or dropped knowingly, before the first step rather than lost
  // after the last.
  if (!ConfirmSaveChanges())
    return false;
  if (FProjectFileName != Text(NewProjectName) && QFileInfo(FProjectFileName).isFile())
    return true;
  ShowErrorMessage(this, Text("Экспорт изображений не начат: проект нельзя будет вернуть после него.") + "\n" +
                             Text("Копию проекта не удалось записать во временную папку") + Quoted(QDir::tempPath()) +
                             ", " + Text("а своего файла у проекта нет. Сохраните проект и повторите экспорт."));
  return false;
}

bool TFMain::FoundNoTemporaryRoom(bool loaded, const QList<THeldMessage>& told) const {
  return !loaded && !told.isEmpty() && FProjectFiles && FProjectFiles->TemporaryFolderFull();
}

bool TFMain::TakeStepOfExport(const QString& file, QString& failure) {
  bool taken = false;
  const QList<THeldMessage> told = Holding([&] { taken = TakeResultFile(file); });
  if (FoundNoTemporaryRoom(taken, told)) {
    failure = told.first().text;
    return false;
  }
  TellHeld(told);
  return true;
}

QString TFMain::GiveProjectBack(const TProjectMarks& marks, const QString& kept, QTemporaryDir& keep, bool replaced,
                                bool noRoomTold) {
  const QString& project = marks.projectFileName;
  QString noRoom;
  const bool fromCopy = replaced && !kept.isEmpty() && ReadProjectBack(kept, marks, noRoom);
  const bool fromFile = replaced && !fromCopy && QFileInfo(project).isFile() && ReadProjectBack(project, marks, noRoom);
  // A step that could not be unpacked changed nothing: the project is as it was.
  if (!replaced || fromCopy || fromFile)
    PutMarksBack(marks, !replaced || fromCopy);
  else
    // Under its name the window would save a step's data over the project.
    CloseProjectForGood();
  TSettingsGuard::Write([&] { WriteLastProjectFolder(marks.lastFolder); });
  // The copy was the project; without it, the own file was the project.
  if (!replaced || fromCopy || (fromFile && kept.isEmpty()))
    return {};
  const bool copyKept = !kept.isEmpty() && marks.changed;
  keep.setAutoRemove(!copyKept);
  const QString text = NotGivenBack(project, kept, fromFile, copyKept);
  return noRoom.isEmpty() || noRoomTold ? text : noRoom + "\n" + text;
}

bool TFMain::ReadProjectBack(const QString& file, const TProjectMarks& marks, QString& noRoom) {
  // A step written during a run that has not paused yet cannot be replaced.
  if (ProjectBusy())
    return false;
  // The project's own file is read under the project's lock.
  HoldProjectLock(marks.lock);
  bool loaded = false;
  const QList<THeldMessage> told = Holding([&] { loaded = LoadProjectShown(file); });
  if (FoundNoTemporaryRoom(loaded, told)) {
    if (noRoom.isEmpty())
      noRoom = told.first().text;
  } else {
    TellHeld(told);
  }
  return loaded;
}

void TFMain::PutMarksBack(const TProjectMarks& marks, bool withData) {
  FLastOpenedPath = marks.lastOpenedPath;
  // Read from the project's own file, the project is that file, marks and all.
  if (withData) {
    FStepCounter = marks.stepCounter;
    HoldProjectLock(marks.lock);
  }
  // Unchanged, the project read back is what its file holds: so it is noted.
  if (withData && marks.changed) {
    FModified = marks.modified;
    FChangeWatch = marks.watch;
    if (FGis)
      FGis->SetModified(marks.gisModified);
    if (FModel)
      FModel->SetModified(marks.modelModified);
    for (TFSimpleView* view : Views())
      for (const auto& [id, modified] : marks.views)
        if (view->WindowId() == id)
          view->SetViewModified(modified);
  }
  UpdateCaption(marks.projectFileName);
  UpdateMenuItems();
}

void TFMain::ExportFilesToBmp(const QStringList& files, const QString& folder) {
  // A folder that takes no file is told before anything is loaded.
  if (const QString refusal = FolderWriteRefusal(folder); !refusal.isEmpty()) {
    ShowErrorMessage(this, Text("Нельзя записать изображения в папку") + Quoted(folder) + ": " + refusal + ".\n" +
                               Text("Изображения не записаны, проект остался прежним. Выберите другую папку."));
    return;
  }
  // The export walks through the steps and then leaves the project as it
  // found it, changes and all: no step load asks to save (an answer there
  // would write an old step's data over the project).
  const bool withProject = FGis && !files.isEmpty();
  TProjectMarks marks = ProjectMarks();
  QTemporaryDir keep;
  QString kept;
  if (withProject && !KeepProjectAside(keep, kept))
    return;
  // Saved first, the project may have taken a name.
  if (withProject && kept.isEmpty())
    marks = ProjectMarks();

  TFBMPExportProgress* progress = BmpExportProgress();
  progress->PGfiles->setRange(0, static_cast<int>(files.size()));
  progress->PGfiles->setValue(0);
  progress->ResetCancel();
  progress->show();
  QString failure;
  // Whether a step may have taken the project's place.
  bool replaced = false;
  bool noRoom = false;
  for (qsizetype i = 0; i < files.size(); ++i) {
    progress->Lfile->setText(files[i]);
    progress->PGfiles->setValue(static_cast<int>(i));
    if (!TakeStepOfExport(files[i], failure)) {
      noRoom = true;
      break;
    }
    replaced = true;
    // The next pictures would go the same way (a full medium): the first
    // failure ends the export.
    const bool written = ExportViewsToBmp(folder, failure);
    // Only the progress window takes input meanwhile, so "Отмена" is seen
    // here. A step written during a run comes in running until its model's
    // notice that it paused is served here; until then no other file (the
    // project's copy either) can be loaded.
    QCoreApplication::processEvents();
    if (!written || progress->CancelRequested())
      break;
  }
  progress->hide();

  const QString notBack = withProject ? GiveProjectBack(marks, kept, keep, replaced, noRoom) : QString();
  if (!failure.isEmpty() && !failure.endsWith('.'))
    failure += '.';
  const QString stopped = Text("Экспорт изображений в папку") + Quoted(folder) + " " + Text("остановлен");
  // Told once the project is back as it was, or why it is not.
  if (!failure.isEmpty() && notBack.isEmpty())
    ShowErrorMessage(this, failure + "\n" + stopped + ", " + Text("проект остался прежним.") + " " +
                               (noRoom ? Text("Освободите место во временной папке и повторите экспорт.")
                                       : Text("Выберите другую папку или освободите место на диске и повторите "
                                              "экспорт.")));
  else if (!failure.isEmpty())
    ShowErrorMessage(this, failure + "\n" + stopped + ".\n" + notBack);
  else if (!notBack.isEmpty())
    ShowErrorMessage(this, notBack);
}

bool TFMain::AskBmpExportTarget() {
  FExportFolder = ModalCalls().ExistingDirectory(this, QStringLiteral("Сохранить изображения в"), FExportFolder);
  if (FExportFolder.isEmpty())
    return false;
  if (const std::optional<QString> answer =
          ModalCalls().InputBox(this, QStringLiteral("Индекс изображений"), QStringLiteral("начальное значение"),
                                QString::number(FImageIndex))) {
    bool number = false;
    const int32_t index = answer->trimmed().toInt(&number);
    FImageIndex = number ? index : 0;
  }
  return true;
}

void TFMain::ExportCalculationToBmp() {
  // A running calculation writes the very files the export loads.
  if (FCalcState == CalcRunning)
    return;
  if (AskBmpExportTarget())
    ExportFilesToBmp(FindStepFiles(FProjectFileName), FExportFolder);
}

void TFMain::MIBMPSelectExportClick() {
  if (FCalcState == CalcRunning)
    return;
  // The project's step files lie beside it (those of a project never saved
  // where its steps went).
  const QString folder = QFileInfo(StepFileName(0)).absolutePath();
  const QStringList files = ModalCalls().OpenFileNames(this, folder, FDialogFilter);
  if (files.isEmpty() || !AskBmpExportTarget())
    return;
  ExportFilesToBmp(InStepOrder(files), FExportFolder);
}
