#include "shell/ProjectFileStore.h"

#include "base/Utf8Text.h"

#include "data/TagStream.h"
#include "gis/BitGIS.h"
#include "model/FormBitModel.h"
#include "model/dialogs/FormElectrodes.h"
#include "shell/EarlierSteps.h"
#include "shell/FormInfo.h"
#include "shell/FormMain.h"
#include "shell/ProjectBodyBounds.h"
#include "shell/OwnFiles.h"
#include "shell/ProjectLock.h"
#include "shell/ShellAdvice.h"
#include "shell/StepFiles.h"
#include "shell/StepSeriesInTheWay.h"
#include "shell/Projectfile.h"
#include "model/breakdown/ProjectBase.h"
#include "model/store/LatticeSideFile.h"
#include "base/FormSimpleView.h"
#include "base/WindowPlacement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The hourglass for the length of a load.
class TBusyCursor {
public:
  TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

void ShowProgress(const char* line, TFMain& main) {
  if (FInfo)
    FInfo->ShowText(Text(line) + " ...", Text("Загрузка данных"), &main);
  QCoreApplication::processEvents();
}

void HideProgress() {
  if (FInfo)
    FInfo->hide();
}

// The view windows from the back of the window order to the front: loading
// them in this order brings the front window to the front again.
QList<TFSimpleView*> ViewsBackToFront(const TFMain& main) {
  QList<TFSimpleView*> views;
  for (QMdiSubWindow* sub : main.MdiArea()->subWindowList(QMdiArea::StackingOrder))
    if (auto* view = qobject_cast<TFSimpleView*>(sub->widget()))
      views.append(view);
  return views;
}

// A stored state the program cannot be in is taken from what the loaded model
// says: a file written during a run keeps state 1 only while its model runs on
// (it then pauses itself), and states 4 and 5 never describe an open project.
int32_t SaneCalcState(int32_t stored, const TFModel* model) {
  int modelState = model ? model->GetState() : TFModel::StateSetup;
  if (stored == CalcRunning && modelState == TFModel::StateRunning)
    return CalcRunning;
  // A run whose lattice could not be read back stopped while it loaded (its
  // notice may have come before the window took the model): it cannot be
  // continued, whatever the file says.
  if ((stored == CalcRunning || stored == CalcPaused) && modelState == TFModel::StateStopped)
    return CalcStopped;
  if (stored >= CalcNotStarted && stored <= CalcStopped && stored != CalcRunning)
    return stored;
  switch (modelState) {
  case TFModel::StateSetup: return CalcNotStarted;
  case TFModel::StatePaused: return CalcPaused;
  default: return CalcStopped;
  }
}

// The electrodes a loaded model without electrode records takes: the table's
// list, which the project commands filled from the open model.
std::function<std::vector<TElectrodeRecord>()> ElectrodeSource(const TFMain& main) {
  std::vector<TElectrodeRecord> current;
  if (FElectrodes)
    current = FElectrodes->Items();
  else if (auto* old = dynamic_cast<TFBitModel*>(main.Model()))
    current = old->Electrodes();
  return [current] { return current; };
}

// The file a load message is about, where the message needs to name it: in a
// batch run, whose error output gathers the lines of many runs, the message
// names its file by the full path; a window's box comes right after the user
// chose the file, and says what the file is.
QString NamedFile(const TFMain& main, const QString& path) {
  if (!main.UnattendedRun() || path.isEmpty())
    return {};
  return " \"" + QFileInfo(path).absoluteFilePath() + "\"";
}

void ReportOpenFailure(TFMain& main, TProjectOpenResult result, bool withPeriod, const QString& path,
                       const std::string& reason = {}) {
  const QString file = NamedFile(main, path);
  // A named file ends its sentence with a period in any case.
  const char* period = withPeriod || !file.isEmpty() ? "." : "";
  // A file that could be read but not opened (no room for its unpacked
  // image): the machine's reason, not a verdict on the file.
  if (result == TProjectOpenResult::CannotOpen && !reason.empty())
    main.TellAboutRun(QMessageBox::Critical,
                      Text("Невозможно открыть файл") + " \"" + path + "\": " + QString::fromStdString(reason));
  else if (result == TProjectOpenResult::BadFormat && !reason.empty())
    main.TellAboutRun(QMessageBox::Critical,
                      Text("Неправильный формат файла") + file + period + "\n" + QString::fromStdString(reason));
  else if (result == TProjectOpenResult::BadFormat)
    main.TellAboutRun(QMessageBox::Critical, Text("Неправильный формат файла") + file + period);
  else if (result == TProjectOpenResult::BadVersion)
    main.TellAboutRun(QMessageBox::Critical, Text("Неправильная версия файла") + file + period);
}

// What the packed records of one project file may expand to in all: room for
// the largest records of the largest lattice, not for a file that claims more.
constexpr int64_t kOpenExpansionBudget = int64_t{512} << 20;

// A packed record that claims more than the file can hold.
struct EExpansionRefused : std::runtime_error {
  EExpansionRefused() : std::runtime_error("a packed record claims more than a project holds") {}
};

void CheckExpansion(const TExpansionBudget& budget) {
  if (budget.Exceeded())
    throw EExpansionRefused();
}

void ReportLoadError(TFMain& main, const QString& path) {
  const QString file = NamedFile(main, path);
  main.TellAboutRun(QMessageBox::Critical, Text("Критическая ошибка"),
                    Text("Непредвиденная ошибка") + " - " + Text("загрузка данных прервана") +
                        (file.isEmpty() ? QString() : ":" + file));
}

// A failure while the project's parts were read from the file at the path: a
// damaged file is told as one (naming what is wrong in it), anything else as
// the unexpected error.
void ReportReadFailure(TFMain& main, const std::exception& e, const QString& path, bool withPeriod) {
  if (dynamic_cast<const EExpansionRefused*>(&e))
    ReportOpenFailure(main, TProjectOpenResult::BadFormat, withPeriod, path);
  else if (dynamic_cast<const EDamagedImage*>(&e))
    ReportOpenFailure(main, TProjectOpenResult::BadFormat, withPeriod, path, e.what());
  else
    ReportLoadError(main, path);
}

QString ProjectNotSaved() { return Text("Проект не сохранен, файлы на диске остались прежними."); }

// A save that did not happen: which file, and what the system said, on the
// line below the text; what it means for the project on the last.
void ReportWriteFailure(TFMain& main, const QString& where, const QString& outcome = ProjectNotSaved()) {
  main.TellAboutRun(QMessageBox::Critical, Text("Ошибка записи в файл.") + "\n" + where + "\n" + outcome);
}

// A project holding a value its loader refuses: written, it would not open
// again, so it is not written; the message names the value.
void ReportUnsavableValue(TFMain& main, const QString& path, const std::string& why) {
  main.TellAboutRun(QMessageBox::Critical, Text("Проект не сохранен: с таким значением его нельзя будет открыть.") +
                                               "\n" + path + ": " + QString::fromStdString(why) + "\n" +
                                               Text("Файлы на диске остались прежними."));
}

// The project file went in place and its lattice did not: the project file it
// replaced goes back, so that the old pair is on disk as it was. Where that is
// refused, the new lattice stays beside its place, where the next open of the
// project takes it. The message says which pair the disk holds (notWritten:
// the old one). Once the old file is back, putBack puts back what the write
// moved aside for it.
void ReportUncommittedPair(TFMain& main, TFBitModel& model, TReplacedFile& oldProject, const QString& notWritten,
                           const std::function<void()>& putBack) {
  const QString where = QString::fromStdString(model.SideFileName() + ": " + model.GetSideFileFailure());
  if (oldProject.Restore()) {
    model.DiscardSideFile();
    putBack();
    ReportWriteFailure(main, where, notWritten);
  } else if (const std::string left = model.AbandonSideFile(); !left.empty()) {
    ReportWriteFailure(main, where,
                       Text("Файл проекта записан, а его файл решетки оставлен рядом под именем") + " \"" +
                           QString::fromStdString(left) +
                           "\": " + Text("при следующем открытии проекта расчет продолжится из него."));
  } else {
    ReportWriteFailure(main, where, Text("Файл проекта записан без файла решетки: расчет из него продолжить нельзя."));
  }
}

// The lock of the project file at path: the open project's own, or a new one.
// Refused (the user told) when another program has that file open; where no
// lock can be held, a load goes on without one (and says so when the project
// is open) and a write is refused, so the project is never written unguarded.
struct TProjectLockTaken {
  std::shared_ptr<TProjectLock> lock;
  bool refused = false;
  // Why no lock could be held where none is.
  std::string why;
};

enum class TLockUse { Load, Write };

QString HeldElsewhereText(const QString& path, const std::string& why) {
  QString text = Text("Проект уже открыт в другом окне программы: ") + path;
  if (!why.empty())
    text += "\n" + QString::fromStdString(why);
  return text;
}

// Where the project and the steps of its runs can be saved where no lock can
// be held beside it, as the reader can.
QString ElsewhereAdvice(const TFMain& main, const QString& path) {
  return main.AdviceReader() == TAdviceReader::Shell
             ? RunACopySentence(path, TCopyPlace::OtherFolder)
             : Text("Сохранить проект и шаги его расчета можно в другой папке (\"Сохранить как\").");
}

// notWritten, when given, says what the refusal keeps from being written
// besides the project (a step file) on the message's last line.
TProjectLockTaken LockProject(TFMain& main, const QString& path, TLockUse use, const QString& notWritten = {}) {
  const std::string name = path.toStdString();
  if (main.ProjectLock() && main.ProjectLock()->Covers(name))
    return {main.ProjectLock(), false, {}};
  std::unique_ptr<TProjectLock> lock;
  std::string why;
  const TProjectLock::TResult result = TProjectLock::Take(name, lock, &why);
  if (result == TProjectLock::TResult::Taken)
    return {std::move(lock), false, {}};
  if (result == TProjectLock::TResult::HeldElsewhere) {
    QString text = HeldElsewhereText(path, why);
    if (!notWritten.isEmpty())
      text += "\n" + notWritten;
    main.TellAboutRun(QMessageBox::Critical, text);
    return {nullptr, true, {}};
  }
  if (use == TLockUse::Load)
    return {nullptr, false, why};
  const QString where = path + ": " + QString::fromStdString(why);
  // A folder that is there but may not be written: the project can go to
  // another one. One that is not there is the name's own fault.
  if (notWritten.isEmpty())
    ReportWriteFailure(main, where,
                       QFileInfo(path).absoluteDir().exists() ? ProjectNotSaved() + "\n" + ElsewhereAdvice(main, path)
                                                              : ProjectNotSaved());
  else
    ReportWriteFailure(main, where, notWritten);
  return {nullptr, true, {}};
}

// A project opened where no lock can be held cannot be saved there: said when
// it opens, not at the first save after a long run.
void ReportUnguarded(TFMain& main, const QString& path, const std::string& why) {
  main.TellAboutRun(QMessageBox::Warning, Text("Проект") + " \"" + path + "\" " +
                                              Text("нельзя сохранить на этом месте: ") + QString::fromStdString(why) +
                                              ".\n" + ElsewhereAdvice(main, path));
}

// Whether a side file of the project or of one of its step files ("run.hex",
// "run_0003.hex" of "run.vzt") has no file left that it belongs to: a step
// write killed before its step file went in place leaves its lattice for
// nothing.
bool OrphanedSideFile(const std::string& sidePath, const std::string& projectBase) {
  const std::string stem = ProjectFileBase(sidePath);
  if (LatticeSideFileName(stem) != sidePath)
    return false;
  if (stem != projectBase) {
    const std::string prefix = projectBase + "_";
    if (stem.size() <= prefix.size() || stem.compare(0, prefix.size(), prefix) != 0 ||
        !std::all_of(stem.begin() + prefix.size(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
  }
  const std::filesystem::path side(sidePath);
  const std::string owner = std::filesystem::path(stem).filename().string() + ".";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(side.parent_path(), error)) {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, owner.size(), owner) == 0 && entry.path() != side && entry.is_regular_file(error))
      return false;
  }
  return !error;
}

// The files that pair halves in the folder stand for ("~gfm.pair." + the
// file's name + a unique suffix).
std::vector<std::string> PairHalfTargets(const std::string& folder) {
  const std::string prefix = TSiblingTempFile::PairPrefix;
  std::vector<std::string> targets;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    const size_t suffix = name.rfind('.');
    if (name.compare(0, prefix.size(), prefix) == 0 && suffix != std::string::npos && suffix > prefix.size())
      targets.push_back((entry.path().parent_path() / name.substr(prefix.size(), suffix - prefix.size())).string());
  }
  return targets;
}

// Whether name is one the program makes for a write of one of the project's
// steps beside the step's own: "~gfm." + its step file's or side file's name
// + "." + six letters or digits (the write's temporary file, or the file it
// replaced kept under a second name), or "." + either name + ".lock" (the
// write's lock files).
bool NamedForAStepWrite(const QString& name, const QString& projectName) {
  constexpr int kLockLength = 5; // ".lock"
  constexpr int kSuffixLength = 6;
  const QString prefix = TSiblingTempFile::Prefix;
  const int suffix = name.lastIndexOf('.');
  if (name.startsWith('.') && name.endsWith(".lock"))
    return IsStepFileOf(name.mid(1, name.size() - 1 - kLockLength), projectName);
  if (!name.startsWith(prefix) || suffix <= prefix.size() || name.size() - suffix - 1 != kSuffixLength)
    return false;
  for (QChar c : QStringView(name).mid(suffix + 1))
    if (c.unicode() > 127 || !c.isLetterOrNumber())
      return false;
  return IsStepFileOf(name.mid(prefix.size(), suffix - prefix.size()), projectName);
}

// Removes the file at path when it is a regular file of this user's that no
// program holds (a write under way holds its temporary files, a program
// writing a step its lock files) and, with leftBehind, that it says of the
// file as it found it: what a killed write left.
void RemoveUnheld(const QString& path, const std::function<bool(const struct stat&)>& leftBehind = {}) {
  const QByteArray name = QFile::encodeName(path);
  const int fd = open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return;
  struct stat opened {};
  struct stat named {};
  if (fstat(fd, &opened) == 0 && OwnFile(opened, TOwnFileUse::Replace) && (!leftBehind || leftBehind(opened)) &&
      flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(name.constData(), &named) == 0 && named.st_dev == opened.st_dev &&
      named.st_ino == opened.st_ino)
    unlink(name.constData());
  close(fd);
}

bool WrittenAfter(const struct stat& a, const struct stat& b) {
  return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                              : a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

// Removes the lattices written for the file at ownerPath ("~gfm.pair." + the
// name of its side file) by writes that were killed before the file went in
// place: the file standing there was written before them, so it pairs with
// the side file beside it, not with them. A lattice written before the file
// in place may be the only one of that file (a write killed between the two,
// which the file's open takes) and stays, as does one of the same time.
void RemoveLatticesOfUnplacedWrites(const std::string& ownerPath, const std::string& sidePath) {
  struct stat owner {};
  if (lstat(ownerPath.c_str(), &owner) != 0 || !S_ISREG(owner.st_mode))
    return;
  for (const std::string& half : FindPairHalves(sidePath))
    RemoveUnheld(QString::fromStdString(half), [&](const struct stat& info) { return WrittenAfter(info, owner); });
}

// What interrupted writes of the project's steps left beside it under the
// program's own names (NamedForAStepWrite), for the program that holds the
// project: no other writes its steps then. The lattice written for a step
// ("~gfm.pair.", which none of those names starts with) goes where its step
// never went in place (RemoveLatticesOfUnplacedWrites); one with no file left
// to belong to went already (OrphanedSideFile).
void RemoveStepWriteLeftovers(const QString& projectName) {
  const QDir folder = QFileInfo(projectName).dir();
  for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (NamedForAStepWrite(name, projectName))
      RemoveUnheld(folder.filePath(name));
  // One look at the folder finds the lattices of every step: a long run's
  // folder holds many steps and few such lattices.
  const std::vector<std::string> targets = PairHalfTargets(QFileInfo(projectName).path().toStdString());
  for (const std::string& side : std::set<std::string>(targets.begin(), targets.end())) {
    const QString sideName = QFileInfo(QString::fromStdString(side)).fileName();
    QString step;
    if (sideName.endsWith(".hex") && IsStepFileOf(sideName, projectName, &step))
      RemoveLatticesOfUnplacedWrites(StepFileName(projectName, step.toInt()).toStdString(), side);
  }
}

// What killed saves of this project and its step files left beside it, once
// the model had its chance to recover a side file that a kill kept from its
// place, and what killed step writes left, where this program holds the
// project. Other programs' saves under way hold their files and stay.
void RemoveLeftoversOf(TFMain& main, const QString& path, const QString& projectName) {
  const std::string opened = path.toStdString();
  RemoveSiblingTempsOf(opened);
  RemoveSiblingTempsOf(LatticeSideFileName(ProjectFileBase(opened)));
  const size_t slash = opened.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : opened.substr(0, slash + 1);
  const std::string projectBase = ProjectFileBase(projectName.toStdString());
  for (const std::string& side : PairHalfTargets(folder))
    if (OrphanedSideFile(side, projectBase))
      RemoveSiblingTempsOf(side);
  if (main.ProjectLock() && main.ProjectLock()->Covers(projectName.toStdString()))
    RemoveStepWriteLeftovers(projectName);
  RemoveStaleSiblingTemps(folder);
}

// The side file of a loaded run could not be read (the model then stopped):
// the reason under "Ошибка".
void ReportSideFile(TFMain& main, const TFModel* model) {
  auto* bit = dynamic_cast<const TFBitModel*>(model);
  if (bit && !bit->GetSideFileError().empty())
    main.TellAboutRun(QMessageBox::Critical, QString::fromStdString(bit->GetSideFileError()));
}

// The tree of another lattice, which a change of the node counts after a run
// left in projects of earlier builds, was left out of the loaded model: a
// warning after the open.
void ReportLeftOut(TFMain& main, const TFModel* model) {
  auto* bit = dynamic_cast<const TFBitModel*>(model);
  if (bit && !bit->GetLoadWarning().empty())
    main.TellAboutRun(QMessageBox::Warning, QString::fromStdString(bit->GetLoadWarning()));
}

} // namespace

bool TProjectFileStore::OpenChecked(TFMain& main, const QString& path, TOpenedProject& opened,
                                    TProjectBodyLayout& layout, bool withPeriod) {
  TProjectOpenResult result = OpenProjectFile(path.toStdString(), opened);
  lastOpenCost = {opened.BytesDecoded(), opened.TemporaryBytes()};
  temporaryFolderFull = opened.TemporaryError() == ENOSPC || opened.TemporaryError() == EDQUOT;
  std::string reason = opened.Failure();
  if (result == TProjectOpenResult::Ok && !ScanProjectBody(opened.Body(), layout, &reason))
    result = TProjectOpenResult::BadFormat;
  if (result == TProjectOpenResult::Ok)
    return true;
  ReportOpenFailure(main, result, withPeriod, path, reason);
  return false;
}

namespace {

// The main-window record as a load takes it; what the file lacks keeps the
// open window's value. (Its window count is the body scan's.) The step
// counter is the file's own or none: the open project's count says nothing
// of another file, and a file is a step only by the counter it stores.
struct TMainRecord {
  int32_t top, left, width, height;
  int32_t state, closeWhenStopped;
  std::optional<int32_t> counter;
};

TMainRecord ReadMainRecord(TStream& body, const TFMain& main) {
  TMainRecord values{main.y(), main.x(), main.width(), main.height(), main.CalcState(), main.CloseWhenStopped(), {}};
  TTagStream record(&body, TagStreamRead);
  record.SetGroup(TagGroup::MainWindow);
  record.Read(values.top, MainRecordTop);
  record.Read(values.left, MainRecordLeft);
  record.Read(values.width, MainRecordClientWidth);
  record.Read(values.height, MainRecordClientHeight);
  record.Read(values.state, MainRecordCalcState);
  if (int32_t counter = 0; record.Read(counter, MainRecordStepCounter))
    values.counter = counter;
  record.Read(values.closeWhenStopped, MainRecordCloseWhenStopped);
  return values;
}

// The name the program keeps for the file at path: its project's when it is
// a step file of a run, its own otherwise (also when it stores no counter).
QString KeptNameOf(const QString& path, const TMainRecord& values) {
  return values.counter ? ProjectNameOf(path, std::max(0, *values.counter)) : path;
}

// The window where the file puts it, as far as the screen shows all of it; a
// maximised window stays so. The views placed next measure their room in the
// area the window's layout gives them at that size.
void PlaceMainWindow(TFMain& main, const TMainRecord& values) {
  if (!(main.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
    PlaceOnScreen(&main, QPoint(values.left, values.top),
                  QSize(std::clamp(values.width, 300, 16384), std::clamp(values.height, 200, 16384)));
  // A hidden window lays itself out only when shown again: now, so that the
  // MDI area has the size the views are fitted into.
  if (QLayout* layout = main.layout()) {
    layout->invalidate();
    layout->activate();
  }
}

// The run's place as the file gives it, checked against the loaded model.
void TakeRunState(TFMain& main, const TMainRecord& values, const TFModel* model) {
  main.SetCalcState(SaneCalcState(values.state, model));
  // A file without the counter is no step of any run: it starts its count as
  // a project never run, so that a save of it never names it a step.
  main.SetStepCounter(std::max(0, values.counter.value_or(0)));
  main.SetCloseWhenStopped(values.closeWhenStopped != 0 ? 1 : 0);
}

// The modified flags a failed write must leave as they were.
class TModifiedFlags {
public:
  explicit TModifiedFlags(TFMain& main)
      : gis(main.Gis()), model(main.Model()), gisModified(gis && gis->IsModified()),
        modelModified(model && model->IsModified()) {
    for (TFSimpleView* view : main.Views())
      views.append({QPointer<TFSimpleView>(view), view->ViewModified()});
  }

  void Restore() {
    if (gis)
      gis->SetModified(gisModified);
    if (model)
      model->SetModified(modelModified);
    for (auto& [view, modified] : views)
      if (view)
        view->SetViewModified(modified);
  }

private:
  TGIS* gis;
  TFModel* model;
  bool gisModified;
  bool modelModified;
  QList<QPair<QPointer<TFSimpleView>, bool>> views;
};

} // namespace

TProjectFileStore::TProjectFileStore(TModelMaker maker) : modelMaker(std::move(maker)) {}

std::unique_ptr<TFModel> TProjectFileStore::MakeModel() const {
  if (modelMaker)
    return modelMaker();
  return std::make_unique<TFBitModel>();
}

std::unique_ptr<TFModel> TProjectFileStore::MakeModelToLoad(const TFMain& main, const QString& path) const {
  std::unique_ptr<TFModel> model = MakeModel();
  if (auto* bit = dynamic_cast<TFBitModel*>(model.get())) {
    bit->SetProjectName(path.toStdString());
    bit->SetElectrodeSource(ElectrodeSource(main));
  }
  return model;
}

bool TProjectFileStore::WriteBody(TFMain& main, TStream& body, const std::string& projectName) {
  const QList<TFSimpleView*> views = ViewsBackToFront(main);
  {
    TTagStream record(&body, TagStreamWrite);
    record.SetGroup(TagGroup::MainWindow);
    int32_t values[MainRecordCount] = {};
    values[MainRecordTop] = main.y();
    values[MainRecordLeft] = main.x();
    values[MainRecordClientWidth] = main.width();
    values[MainRecordClientHeight] = main.height();
    values[MainRecordCalcState] = main.CalcState();
    values[MainRecordStepCounter] = main.StepCounter();
    values[MainRecordWindowCount] = static_cast<int32_t>(views.size());
    values[MainRecordCloseWhenStopped] = main.CloseWhenStopped();
    for (int32_t value : values)
      record.WriteInt(value);
    if (!record.Commit())
      return false;
  }
  if (TGIS* gis = main.Gis()) {
    if (!gis->SaveObjects(body))
      return false;
  } else {
    TBitGIS empty(nullptr);
    if (!empty.SaveObjects(body))
      return false;
  }
  if (TFModel* model = main.Model()) {
    auto* bit = dynamic_cast<TFBitModel*>(model);
    if (bit)
      bit->SetProjectName(projectName);
    model->SaveToStream(&body);
    // A project without the lattice it was saved with could not continue its
    // run: the save stops here and the old pair stays.
    if (bit && !bit->GetSideFileError().empty())
      return false;
  } else {
    TTagStream empty(&body, TagStreamWrite);
    if (!empty.Commit())
      return false;
  }
  for (TFSimpleView* view : views) {
    TTagStream image(&body, TagStreamWrite);
    view->SaveToStream(&image);
    if (!image.Commit())
      return false;
  }
  return true;
}

namespace {

// The step files are their project's: only the program that holds it touches
// them, whatever project the window has open by now.
bool HoldsProjectOf(TFMain& main, const TEarlierSteps& steps, const QString& outcome) {
  if (main.ProjectLock() && main.ProjectLock()->Covers(steps.Project().toStdString()))
    return true;
  main.TellAboutRun(QMessageBox::Critical,
                    Text("Проект не удерживается этой программой: ") + steps.Project() + "\n" + outcome);
  return false;
}

QString EarlierStepsKept() { return Text("Шаг расчета не записан, файлы шагов прежнего расчета остались прежними."); }

// How a file of the write takes its name: only while still free where the
// step's check found it free, else by a move that may replace (a project
// save, the project's own step, the earlier series the student replaces).
TSiblingTempFile::TPlace PlaceOf(const TFreeStepNames* place, bool TFreeStepNames::*free) {
  return place && place->*free ? TSiblingTempFile::TPlace::OnlyIfFree : TSiblingTempFile::TPlace::Replace;
}

} // namespace

bool TProjectFileStore::WriteProject(TFMain& main, const QString& path) {
  return Write(main, path, nullptr, nullptr, ProjectNotSaved());
}

bool TProjectFileStore::Write(TFMain& main, const QString& path, const TEarlierSteps* replacing,
                              const TFreeStepNames* place, const QString& notWritten) {
  const std::string name = path.toStdString();
  // A project named like its own side file would be overwritten by it, and
  // so would its step files.
  if (LatticeSideFileName(ProjectFileBase(name)) == name) {
    main.TellAboutRun(QMessageBox::Critical, Text("Имя") + " \"" + path + "\" " +
                                                 Text("совпадает с именем файла решетки проекта.") + "\n" +
                                                 Text("Проект не сохранен: выберите имя с расширением") + " \"" +
                                                 TFMain::ProjectExtension + "\".");
    return false;
  }
  // The window commands keep within what a project file holds; should a
  // project hold more all the same, its file would never open again.
  TBodyTally windows;
  if (!windows.TakeWindowCount(main.Views().size())) {
    ReportUnsavableValue(main, path, windows.Reason());
    return false;
  }
  // Two programs must not write the same files over each other.
  const TProjectLockTaken taken = LockProject(main, path, TLockUse::Write);
  if (taken.refused)
    return false;
  TModifiedFlags flags(main);
  errno = 0;
  // The side file goes in place only after the project file, and the project
  // file it replaced is kept until then: a failed write leaves the old pair,
  // a continuable run never meets a foreign lattice.
  auto* bit = dynamic_cast<TFBitModel*>(main.Model());
  if (bit)
    bit->DeferSideFile(true);
  TReplacedFile oldProject;
  // A value the loader would refuse stops the write before the file goes in
  // place: a project the program saves is one it opens.
  std::string refusal;
  // The first step of a series that replaces an earlier one is noted, naming
  // the very file written, and the earlier files are moved aside, before it
  // goes in place.
  QString noteFailure;
  auto announced = TEarlierSteps::TAnnounced::Done;
  bool earlierWhole = true;
  auto obstacle = TEarlierSteps::TObstacle::Movable;
  TSaveFileStream::TBeforeMove announce;
  if (replacing)
    announce = [&](const std::string& written) {
      announced = replacing->Announce(QString::fromStdString(written), noteFailure, earlierWhole, obstacle);
      return announced == TEarlierSteps::TAnnounced::Done;
    };
  // A first step that does not stay in place gives the earlier files back
  // their names before anything is told.
  const auto putBackEarlier = [&] {
    if (replacing && announced == TEarlierSteps::TAnnounced::Done)
      replacing->Withdraw();
  };
  const bool written = WriteProjectFile(
      name, main.StorageMode(),
      [&](TStream& body) {
        try {
          return WriteBody(main, body, name);
        } catch (const EDamagedImage& e) {
          refusal = e.what();
          return false;
        }
      },
      &oldProject, announce, PlaceOf(place, &TFreeStepNames::stepFileFree));
  const int reason = errno;
  bool sideFailed = false;
  // A file that came to a name of the step that was free: the step is not
  // written, and the series goes on declined as for a file in its way.
  QString came;
  if (!written && reason == EEXIST && place && place->stepFileFree && QFileInfo::exists(path))
    came = path;
  if (bit) {
    bit->DeferSideFile(false);
    sideFailed = !bit->GetSideFileError().empty();
    if (written && sideFileCommitSeam && !sideFileCommitSeam()) {
      bit->AbandonSideFile();
      oldProject.Abandon();
      return false;
    }
    if (written) {
      sideFailed = !bit->CommitSideFile(PlaceOf(place, &TFreeStepNames::sideFileFree));
      if (sideFailed && errno == EEXIST && place && place->sideFileFree && oldProject.Restore()) {
        bit->DiscardSideFile();
        came = QString::fromStdString(bit->SideFileName());
      }
    } else {
      bit->DiscardSideFile();
    }
  }
  if (!came.isEmpty()) {
    flags.Restore();
    putBackEarlier();
    main.DeclineStepFiles(QMessageBox::Warning, TStepSeriesInTheWay::CameDuringRun(main.StepBaseName(), came)
                                                    .Explanation(main.BatchRunSetToClose(), main.AdviceReader()));
    return false;
  }
  if (written && !sideFailed) {
    // The project's own file stays the program's while it is open.
    if (path == main.ProjectFileName())
      main.HoldProjectLock(taken.lock);
    return true;
  }
  flags.Restore();
  if (written) {
    ReportUncommittedPair(main, *bit, oldProject, notWritten, putBackEarlier);
    return false;
  }
  putBackEarlier();
  if (!refusal.empty()) {
    ReportUnsavableValue(main, path, refusal);
    return false;
  }
  // The replacement cannot be made safe against a kill, or the system will
  // not let an earlier file go: the run goes on as after "Нет", keeping the
  // earlier series, and a batch run waits at no box.
  if (!noteFailure.isEmpty()) {
    const QString what =
        obstacle == TEarlierSteps::TObstacle::Full ? NoRoomHeading(replacing->Project())
        : announced == TEarlierSteps::TAnnounced::Refused
            ? Text("Шаги прежнего расчета проекта") + " \"" + replacing->Project() + "\" " + Text("нельзя заменить:")
            : Text("Ошибка записи в файл.");
    const QString kept = earlierWhole ? Text(", файлы шагов прежнего расчета остались прежними.")
                                      : Text(", файлы шагов прежнего расчета, не возвращенные под свои имена, "
                                             "программа вернет при следующем открытии проекта.");
    main.DeclineStepFiles(
        QMessageBox::Critical,
        what + "\n" + noteFailure + "\n" +
            (main.BatchRunSetToClose() ? Text("Расчет прекращается") : Text("Расчет идет без записи шагов")) + kept +
            "\n" + EarlierSeriesAdvice(obstacle, replacing->Project(), main.AdviceReader()));
    return false;
  }
  QString where = path;
  if (sideFailed)
    where = QString::fromStdString(bit->SideFileName() + ": " + bit->GetSideFileFailure());
  else if (reason != 0)
    where += ": " + QString::fromLocal8Bit(std::strerror(reason));
  ReportWriteFailure(main, where, notWritten);
  return false;
}

bool TProjectFileStore::HoldForStepFiles(TFMain& main, const QString& path) {
  // Step files are named after the project: only the program that holds the
  // project writes them, or it would write over another program's run.
  const QString project = main.StepBaseName();
  // A batch run set to close decides its series before it computes. Where its
  // open could hold no lock, the open has said why: the run ends with its
  // closing line, and the same reason is not said again. Another program that
  // took the project since is told.
  if (main.BatchRunSetToClose() && main.CalcState() != CalcRunning && !main.ProjectLock()) {
    const TProjectLockTaken taken = LockProject(main, project, TLockUse::Load);
    if (!taken.lock)
      return false;
    main.HoldProjectLock(taken.lock);
    return true;
  }
  QString notWritten = Text("Шаг расчета не записан: ") + path;
  // A batch run set to close does not go on: it ends, and says so.
  if (main.CalcState() == CalcRunning && !main.BatchRunSetToClose())
    notWritten += "\n" + Text("Расчет продолжается без записи шагов; чтобы записывать их,") + " " +
                  (main.AdviceReader() == TAdviceReader::Shell
                       ? RunACopyAdvice(project, TCopyPlace::OtherFolder) + "."
                       : Text("приостановите расчет и сохраните проект в другом месте (\"Сохранить как\")."));
  const TProjectLockTaken taken = LockProject(main, project, TLockUse::Write, notWritten);
  if (taken.refused)
    return false;
  main.HoldProjectLock(taken.lock);
  return true;
}

bool TProjectFileStore::WriteStepFile(TFMain& main, const QString& path, const TEarlierSteps* replacing,
                                      const TFreeStepNames& place) {
  if (!HoldForStepFiles(main, path))
    return false;
  if (replacing && !HoldsProjectOf(main, *replacing, EarlierStepsKept()))
    return false;
  // The step is named even where the failure was its lattice's: the project
  // itself was not being saved.
  return Write(main, path, replacing, &place,
               Text("Шаг расчета") + " \"" + QFileInfo(path).fileName() + "\" " +
                   Text("не записан, файлы на диске остались прежними."));
}

bool TProjectFileStore::RemoveEarlierSteps(TFMain& main, const TEarlierSteps& steps) {
  if (!HoldsProjectOf(main, steps, Text("Файлы шагов прежнего расчета не удалены.")))
    return false;
  QString failure;
  if (steps.Remove(failure))
    return true;
  // The earlier series is gone from its names already, whole: what is left
  // is hidden, and its note has the next open remove it.
  main.TellAboutRun(QMessageBox::Warning, Text("Файлы шагов прежнего расчета удалены не все:") + "\n" + failure + "\n" +
                                              Text("Шаги нового расчета заменили их; оставшиеся файлы программа "
                                                   "удалит при следующем открытии проекта."));
  return false;
}

bool TProjectFileStore::LoadProject(TFMain& main, const QString& path) {
  temporaryFolderFull = false;
  TBusyCursor busy;
  ShowProgress("инициализация", main);
  TOpenedProject opened;
  TProjectBodyLayout layout;
  if (!OpenChecked(main, path, opened, layout, false)) {
    HideProgress();
    return false;
  }
  TStream& body = opened.Body();
  const TMainRecord values = ReadMainRecord(body, main);
  // A step file of a run opens as its project and is saved under the
  // project's name: that name is the one no other program may have open.
  const QString projectName = KeptNameOf(path, values);
  const TProjectLockTaken taken = LockProject(main, projectName, TLockUse::Load);
  if (taken.refused) {
    HideProgress();
    return false;
  }
  main.SetStatusText(0, Text("Загрузка данных") + " ...");
  main.hide();
  ShowProgress("чтение", main);

  // The new project is built beside the open one: whatever goes wrong while its
  // GIS and model are read leaves the open project as it was.
  std::unique_ptr<TGIS> gis;
  std::unique_ptr<TFModel> model;
  TExpansionBudget budget(kOpenExpansionBudget);
  try {
    body.SetPosition(layout.gisStart);
    gis = std::make_unique<TBitGIS>(nullptr);
    gis->LoadObjects(body);
    model = MakeModelToLoad(main, path);
    body.SetPosition(layout.modelStart);
    model->LoadFromStream(&body);
    CheckExpansion(budget);
    gis->SetModel(model.get());
    model->SetGIS(gis.get());
  } catch (const std::exception& e) {
    HideProgress();
    main.SetStatusText(0, QString());
    ReportReadFailure(main, e, path, false);
    return false;
  }

  main.CloseProject();
  main.HoldProjectLock(taken.lock);
  try {
    TakeRunState(main, values, model.get());
    ShowProgress("обновление", main);
    PlaceMainWindow(main, values);
    body.SetPosition(layout.windowsStart);
    for (int32_t i = 0; i < layout.windowCount && body.Remaining() > 0; ++i) {
      const int64_t before = body.GetPosition();
      TTagStream image(&body, TagStreamRead);
      if (body.GetPosition() == before)
        break; // a tail too short for an image: the count was damaged
      image.SetGroup(TagGroup::ViewWindow);
      int32_t kind = -1;
      if (!image.Read(kind, 0))
        continue;
      TFSimpleView* view = views.Create(kind, main, model.get());
      if (!view)
        continue;
      main.AddView(view);
      view->LoadFromStream(&image);
      CheckExpansion(budget);
    }
    // The layers the model makes again are part of what was read: the project
    // opens unmodified.
    gis->SetModified(false);
    model->SetModified(false);
    main.SetProjectGis(std::move(gis));
    main.SetModelWindow(std::move(model));
    // The progress lines let messages run before the window took the model:
    // a stop the model reported then reached no window.
    main.SetCalcState(SaneCalcState(values.state, main.Model()));
    main.SetToolMode(ToolNone);
    main.SetModified(false);
  } catch (const std::exception& e) {
    main.SetCalcState(CalcNoProject);
    ReportReadFailure(main, e, path, false);
    main.CloseProjectForGood();
    main.SetStatusText(0, QString());
    return false;
  }
  main.SetStatusText(0, QString());
  RemoveLeftoversOf(main, path, projectName);
  // A new series killed between its first step and the removal of the
  // earlier run's steps: the removal is finished by whoever holds the project.
  // Files aside that are the only copies of their steps stay, and are told.
  if (taken.lock) {
    const QString aside = TEarlierSteps::FinishReplacement(projectName);
    if (!aside.isEmpty())
      main.TellAboutRun(QMessageBox::Warning, aside);
  }
  ReportSideFile(main, main.Model());
  ReportLeftOut(main, main.Model());
  if (!taken.lock)
    ReportUnguarded(main, projectName, taken.why);
  return true;
}

bool TProjectFileStore::LoadResultData(TFMain& main, const QString& path) {
  temporaryFolderFull = false;
  // The running model and a project being built must not be replaced.
  if (main.ProjectBusy() || !main.Gis())
    return false;
  TOpenedProject opened;
  TProjectBodyLayout layout;
  if (!OpenChecked(main, path, opened, layout, true))
    return false;
  TBusyCursor busy;
  TStream& body = opened.Body();
  main.SetStatusText(0, Text("Загрузка данных") + " ...");

  const TMainRecord values = ReadMainRecord(body, main);

  // The new model is read first and the GIS updated after it: a file whose
  // model cannot be read changes nothing, and the views keep a live model
  // until the new one is handed to them.
  TGIS* gis = main.Gis();
  std::unique_ptr<TFModel> model;
  TExpansionBudget budget(kOpenExpansionBudget);
  try {
    model = MakeModelToLoad(main, path);
    if (auto* bit = dynamic_cast<TFBitModel*>(model.get()))
      bit->SetTakeStoredElectrodes(false);
    body.SetPosition(layout.modelStart);
    model->LoadFromStream(&body);
    CheckExpansion(budget);
    body.SetPosition(layout.gisStart);
    gis->UpdateObjects(body);
    gis->SetModel(model.get());
    model->SetGIS(gis);
  } catch (const std::exception& e) {
    if (model)
      gis->SetModel(main.Model());
    main.SetStatusText(0, QString());
    ReportReadFailure(main, e, path, true);
    return false;
  }
  TFModel* loaded = model.get();
  main.SetModelWindow(std::move(model));
  TakeRunState(main, values, loaded);
  main.SetStatusText(0, QString());
  main.SetToolMode(ToolNone);
  auto* bit = dynamic_cast<TFBitModel*>(loaded);
  if (bit && bit->IsSideFileLoaded())
    loaded->UpdateArrayLayers();
  // What was read is what the file holds: only an edit after it counts as a change.
  gis->SetModified(false);
  loaded->SetModified(false);
  main.SetModified(false);
  RemoveLeftoversOf(main, path, KeptNameOf(path, values));
  ReportSideFile(main, loaded);
  ReportLeftOut(main, loaded);
  return true;
}
