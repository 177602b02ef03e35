#pragma once
// Helpers of the project-file and calculation tests: the breakdown model on a
// small lattice with a needle electrode (it breaks down in a few hundred
// steps), view windows of every kind that record what reaches them, and the
// unpacked image of a project file.

#include "support/PresetModelMaker.h"
#include "support/ShellTestSupport.h"

#include "data/PackedFile.h"
#include "data/TagStream.h"
#include "model/FormBitModel.h"
#include "model/TempFileName.h"
#include "shell/BitModelWindowMaker.h"
#include "shell/ProjectFileStore.h"
#include "shell/ProjectLock.h"
#include "shell/actions/MainActions.h"
#include "base/FormGisView.h"
#include "base/ModelView.h"
#include "base/ScriptedModalCalls.h"
#include "model/dialogs/ModelDialogCommands.h"
#include "../model/dialogs/ActingModalCalls.h"
#include "../../../support/EnvironmentVariable.h"

#include <korvane.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace projecttest {

// A 7 x 10 x 7 lattice with a needle from the middle of the lower plate
// through half the gap; growth without chance.
inline void SetUpNeedle(THeap& h, int side = 7, int height = 10) {
  THeapSetLatticeSize(&h, side, height, side);
  h.GrowthType = 1;
  const int c = side / 2;
  for (int i2 = 1; i2 <= height / 2; ++i2)
    h.ElectrodeCodes[c + side * (c + side * i2)] = -3.0;
}

inline std::unique_ptr<TFModel> MakeNeedleModel(int side = 7) {
  auto model = std::make_unique<TFBitModel>();
  SetUpNeedle(*model->GetEngine(), side);
  model->UpdateLatticeSize();
  return model;
}

// New projects get the needle model (of that many nodes along x and y): no
// parameter dialog, the lattice's geo reference and layers, the potential
// drawing of the real maker.
class TNeedleModelMaker : public TPresetModelMaker {
public:
  explicit TNeedleModelMaker(int side = 7) : side(side) {}
  std::unique_ptr<TFModel> CreateModel(TFMain&) override { return MakeNeedleModel(side); }

private:
  int side;
};

// A view window of any kind that stores a note of its own and counts what the
// main window tells it. It reads the model on every notice, so a notice that
// reached it with a destroyed model would be caught by the sanitizer.
class TFakeView : public TFGisView, public TModelView {
public:
  TFakeView(TFMain* main, int kind, TFModel* model = nullptr) : TFGisView(main, nullptr), model(model) { SetTag(kind); }

  void SaveToStream(TTagStream* stream) override {
    if (failSave)
      throw EStreamError("no space left on the device"); // a disk that fills during the save
    TFGisView::SaveToStream(stream);
    stream->SetGroup(5000 + Tag());
    stream->WriteString(note);
    stream->WriteInt(number);
  }
  void LoadFromStream(TTagStream* stream) override {
    TFGisView::LoadFromStream(stream);
    stream->SetGroup(5000 + Tag());
    stream->Read(note);
    stream->Read(number);
  }
  void Refresh() override {
    ++refreshes;
    if (model)
      lastState = model->GetState();
    TFGisView::Refresh();
  }
  void CopyToClipboard() override {}
  bool SaveBitmap(const QString&, QString&) override { return true; }
  void ObjectAdded(void*, int32_t) override {
    ++added;
    if (model)
      lastState = model->GetState();
  }
  void ObjectDeleted(void*, int32_t) override { ++deleted; }
  void SetModel(TFModel* m) override { model = m; }

  TFModel* model;
  std::string note;
  int32_t number = 0;
  int refreshes = 0;
  int added = 0;
  int deleted = 0;
  int lastState = -1;
  bool failSave = false;
};

inline void RegisterFakeViews(TViewFactory& factory) {
  for (int kind : {104, 5, 9, 10, 11, 110, 209, 1104})
    factory.Register(kind, [kind](TFMain& main, TFModel* model) { return new TFakeView(&main, kind, model); });
}

inline TFakeView* AddFakeView(TFMain& main, int kind, const std::string& note, int32_t number) {
  auto* view = new TFakeView(&main, kind, main.Model());
  view->note = note;
  view->number = number;
  main.AddView(view);
  return view;
}

inline std::vector<uint8_t> ReadBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  QByteArray bytes = f.readAll();
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

inline void WriteBytes(const QString& path, const std::vector<uint8_t>& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// Each step file and lattice side file of the project stem ("run_0003.vzt",
// "run_0003.hex" of "run") in a folder, with the file it is (its inode): a
// file written anew under the same name is another one.
// A second name in a folder of the test program's own, kept until the program
// ends: a file whose inode was taken down keeps it, so a file written later
// never gets the same inode and passes for the one it replaced.
inline void PinInode(const QString& path) {
  static QTemporaryDir pins;
  static int count = 0;
  const QString pin = pins.filePath(QString::number(++count));
  link(QFile::encodeName(path).constData(), QFile::encodeName(pin).constData());
}

// The inodes of a project's step files by name, each pinned (PinInode).
inline std::map<std::string, ino_t> StepFileInodes(const QString& folder, const QString& stem) {
  std::map<std::string, ino_t> inodes;
  const QDir here(folder);
  for (const QString& name : here.entryList({stem + "_*.vzt", stem + "_*.hex"}, QDir::Files)) {
    struct stat info {};
    if (lstat(QFile::encodeName(here.filePath(name)).constData(), &info) == 0) {
      inodes[name.toStdString()] = info.st_ino;
      PinInode(here.filePath(name));
    }
  }
  return inodes;
}

// The plain image inside a packed project file (empty when it does not unpack).
inline std::vector<uint8_t> UnpackedImage(const QString& path) {
  std::string temp = MakeTempFileName();
  std::vector<uint8_t> image;
  if (LzhUnpackFile(path.toStdString(), temp, "%GMFPK"))
    image = ReadBytes(QString::fromStdString(temp));
  std::remove(temp.c_str());
  return image;
}

// While it lives, the program runs from a folder of the test's own, with a
// home folder of the test's own: what lands where nobody saved is found there.
class TRunFolders {
public:
  TRunFolders(const QString& current, const QString& home)
      : currentBefore(QDir::currentPath()), homeVariable("HOME", QFile::encodeName(home)) {
    QDir::setCurrent(current);
  }
  ~TRunFolders() { QDir::setCurrent(currentBefore); }
  TRunFolders(const TRunFolders&) = delete;
  TRunFolders& operator=(const TRunFolders&) = delete;

private:
  QString currentBefore;
  TEnvironmentVariable homeVariable;
};

// A shown main window with the real project files, the needle model, the fake
// views and scripted modal calls (which may act while a dialog is shown); a
// folder for the files of the test.
// What every line a batch run of the project writes begins with: the
// program's name and the project's full path, however the command line
// named it.
inline QString BatchLineLead(const QString& project) {
  const QString full = QFileInfo(project).canonicalFilePath();
  return "Kestovar: " + (full.isEmpty() ? QFileInfo(project).absoluteFilePath() : full) + ": ";
}

// The messages of a batch run's error output without the lead of each line,
// every line checked to have it.
inline QString WithoutBatchLeads(const QString& output, const QString& project) {
  const QString lead = BatchLineLead(project);
  QStringList lines = output.split('\n');
  for (QString& line : lines) {
    if (line.isEmpty())
      continue;
    if (line == lead.trimmed())
      line.clear();
    else if (line.startsWith(lead))
      line.remove(0, lead.size());
    else
      ADD_FAILURE() << "a line without its run's lead \"" << lead.toStdString() << "\": " << line.toStdString();
  }
  return lines.join('\n');
}

class ProjectWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    RegisterFakeViews(store.Views());
    StartMain();
  }
  // A main window of a program just started with the arguments, on the
  // test's project files.
  void StartMain(const QStringList& arguments = {}) {
    main = std::make_unique<TFMain>(arguments);
    main->SetProjectFiles(&store);
    main->SetModelWindowMaker(&maker);
    main->resize(900, 600);
    main->show();
    ProcessPostedEvents();
  }
  void TearDown() override {
    main.reset();
    ProcessPostedEvents();
  }

  QString Path(const QString& name) const { return dir.filePath(name); }
  // The program ends (its locks go with it) and starts again.
  void Restart(const QStringList& arguments = {}) {
    main.reset();
    ProcessPostedEvents();
    StartMain(arguments);
  }
  void SaveAsFromMenu(const QString& path) {
    calls.fileAnswers = {path};
    main->Actions().MISaveAs->trigger();
  }
  void OpenFromMenu(const QString& path) {
    calls.fileAnswers = {path};
    main->Actions().MIOpen->trigger();
  }
  // Starts or continues the run from the main window and waits for its pause.
  void RunToPause() {
    main->Actions().Bstart->trigger();
    ASSERT_EQ(main->CalcState(), CalcRunning);
    ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcPaused; }));
    ProcessPostedEvents();
  }
  // The project opened in a program started afresh and run from "Старт" to
  // its pause, answering "Да" where the run asks about earlier steps.
  void OpenAndRunToPause(const QString& project) {
    Restart();
    OpenFromMenu(project);
    calls.messageAnswers = {QMessageBox::Yes};
    ASSERT_NO_FATAL_FAILURE(RunToPause());
  }
  // The project run as "-r" runs it, in a program started afresh, up to its
  // pause; told is what the run wrote on its error output. A batch run shows
  // no box.
  void BatchRunToPause(const QString& project, QString* told = nullptr) {
    BatchRunUntil(
        project, [this] { return main->CalcState() == CalcPaused; }, told);
  }
  // The same up to the program's end (a run set to close when stopped).
  void BatchRunToClose(const QString& project, QString* told = nullptr) {
    BatchRunUntil(
        project, [this] { return !main->isVisible(); }, told);
  }
  // The same until done says so. Every line the run writes says whose it
  // is; told has the messages without that, as a box would show them.
  void BatchRunUntil(const QString& project, const std::function<bool()>& done, QString* told) {
    ::testing::internal::CaptureStderr();
    Restart({"-r", project});
    const bool reached = WaitForEvents(done);
    ProcessPostedEvents();
    const QString output = QString::fromLocal8Bit(::testing::internal::GetCapturedStderr().c_str());
    if (told)
      *told = WithoutBatchLeads(output, project);
    ASSERT_TRUE(reached) << output.toStdString();
    for (const auto& message : calls.messages)
      ADD_FAILURE() << "a box in a batch run: " << message.text.toStdString();
  }
  // Whether another program could take the project now (a "-r" run of it).
  static bool Free(const QString& project) {
    std::unique_ptr<TProjectLock> lock;
    return TProjectLock::Take(project.toStdString(), lock) == TProjectLock::TResult::Taken;
  }

  QTemporaryDir dir;
  TActingModalCalls calls;
  TModalCallsScope scope{calls};
  // The model windows of the projects the store reads; breakdown models
  // unless a test makes its own.
  TProjectFileStore::TModelMaker loadedModels;
  TProjectFileStore store{
      [this]() -> std::unique_ptr<TFModel> { return loadedModels ? loadedModels() : std::make_unique<TFBitModel>(); }};
  TNeedleModelMaker maker;
  std::unique_ptr<TFMain> main;
};

// A new project of the needle model in a main window that is not shown, with
// the model's dialogs; the test acts while a dialog is "shown".
class ModelDialogsTest : public ::testing::Test {
protected:
  void SetUp() override {
    CreateModelDialogs(&dialogOwner);
    main = std::make_unique<TFMain>(QStringList());
    main->SetProjectFiles(&store);
    main->SetModelWindowMaker(&maker);
    main->MINewClick();
    ASSERT_NE(main->Model(), nullptr);
  }
  void TearDown() override {
    main.reset();
    ProcessPostedEvents();
    ForgetModelDialogs();
  }

  QWidget dialogOwner;
  TActingModalCalls calls;
  TModalCallsScope scope{calls};
  TProjectFileStore store;
  TNeedleModelMaker maker;
  std::unique_ptr<TFMain> main;
};

// Replaces the calls that put saved files in place while the object lives.
class TCommitCallsScope {
public:
  explicit TCommitCallsScope(TFileCommitCalls calls) : previous(SetFileCommitCalls(std::move(calls))) {}
  ~TCommitCallsScope() { SetFileCommitCalls(std::move(previous)); }
  TCommitCallsScope(const TCommitCallsScope&) = delete;
  TCommitCallsScope& operator=(const TCommitCallsScope&) = delete;

private:
  TFileCommitCalls previous;
};

inline const TFileCommitCalls SystemCalls = SystemFileCommitCalls();

// Saves under the folder fail as on a full medium; the others go as usual.
inline TFileCommitCalls FullMediumUnder(const QString& folder) {
  const std::string under = folder.toStdString() + "/";
  const auto flush = [under](int fd, const std::string& path) {
    if (path.rfind(under, 0) != 0)
      return SystemCalls.syncFile(fd, path);
    errno = ENOSPC;
    return -1;
  };
  return {flush, {}, {}, {}};
}

// What a program killed at this instant leaves in the folder: every file as
// it is now (the same files, linked into another folder), without the locks,
// which die with the program.
inline void KeepWhatAKillLeaves(const QString& folder, const QString& into) {
  ASSERT_TRUE(QDir().mkpath(into));
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (name.endsWith(".lock"))
      continue;
    ASSERT_EQ(link(QFile::encodeName(QDir(folder).filePath(name)).constData(),
                   QFile::encodeName(QDir(into).filePath(name)).constData()),
              0)
        << name.toStdString();
  }
}

#ifdef KESTOVAR_PROGRAM_PATH
// How a run of the program itself ended.
struct TProgramRun {
  bool finished = false;
  QProcess::ExitStatus exitStatus = QProcess::CrashExit;
  int exitCode = -1;
  QString told; // its error output
};

// Where the program run by a test may show its windows.
enum class TScreen {
  Offscreen,   // Qt's offscreen platform, as the suite runs
  None,        // no display at all: DISPLAY, WAYLAND_DISPLAY, the session's type and QT_QPA_PLATFORM unset
  Unreachable, // a DISPLAY that no server answers (a stale one over ssh), the platform unset
};

// An X display name on which no server listens here, neither at its socket
// file nor at the abstract socket of that name.
inline QString UnansweredDisplay() {
  QFile sockets("/proc/net/unix");
  const QByteArray listening = sockets.open(QIODevice::ReadOnly) ? sockets.readAll() : QByteArray();
  for (int n = 4242;; ++n) {
    const QString socket = QString("/tmp/.X11-unix/X%1").arg(n);
    if (!QFileInfo::exists(socket) && !listening.contains(("@" + socket + "\n").toLocal8Bit()))
      return QString(":%1").arg(n);
  }
}

// The program started as a command line starts it ("Kestovar -r project"),
// on the screen given, with settings of its own under settings (its home
// too, where settingsAsHome). A runner, where one is given, is the whole
// command that starts the program (AsAnotherUser). The environment's
// "NAME=value" entries come last; a "NAME" alone takes that variable away.
class TProgramProcess {
public:
  TProgramProcess(const QStringList& arguments, const QString& settings, const QStringList& runner = {},
                  bool settingsAsHome = false, TScreen screen = TScreen::Offscreen,
                  const QStringList& environmentSet = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (screen == TScreen::Offscreen) {
      environment.insert("QT_QPA_PLATFORM", "offscreen");
    } else {
      for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM"})
        environment.remove(name);
      if (screen == TScreen::Unreachable)
        environment.insert("DISPLAY", UnansweredDisplay());
    }
    environment.insert("XDG_CONFIG_HOME", settings);
    if (settingsAsHome)
      environment.insert("HOME", settings);
    for (const QString& entry : environmentSet) {
      if (entry.contains('='))
        environment.insert(entry.section('=', 0, 0), entry.section('=', 1));
      else
        environment.remove(entry);
    }
    program.setProcessEnvironment(environment);
    if (runner.isEmpty())
      program.start(KESTOVAR_PROGRAM_PATH, arguments);
    else
      program.start(runner[0], runner.mid(1) + arguments);
    started = program.waitForStarted(static_cast<int>(WaitTimeout.count()));
  }
  TProgramProcess(const TProgramProcess&) = delete;
  TProgramProcess& operator=(const TProgramProcess&) = delete;

  // 0 where it did not start.
  pid_t ProcessId() const { return static_cast<pid_t>(program.processId()); }
  // Whether it has not ended by now.
  bool Running() { return program.state() != QProcess::NotRunning && !program.waitForFinished(0); }

  // How it ended; a program still running after wait is killed: finished says so.
  TProgramRun Finish(std::chrono::milliseconds wait = WaitTimeout) {
    TProgramRun run;
    if (!started) {
      run.told = program.errorString();
      return run;
    }
    run.finished = program.waitForFinished(static_cast<int>(wait.count()));
    if (!run.finished) {
      program.kill();
      program.waitForFinished();
    }
    run.exitStatus = program.exitStatus();
    run.exitCode = program.exitCode();
    run.told = QString::fromLocal8Bit(program.readAllStandardError());
    return run;
  }

private:
  QProcess program;
  bool started = false;
};

// The same, waiting for its end.
inline TProgramRun RunProgram(const QStringList& arguments, const QString& settings,
                              std::chrono::milliseconds wait = WaitTimeout, const QStringList& runner = {},
                              bool settingsAsHome = false, TScreen screen = TScreen::Offscreen,
                              const QStringList& environmentSet = {}) {
  TProgramProcess program(arguments, settings, runner, settingsAsHome, screen, environmentSet);
  return program.Finish(wait);
}

// The command that starts the program as another user (setpriv). That user
// may not enter the build folder (a checkout in root's home, which is 0700):
// the program and its two libraries are copied into folder and taken from
// there. Empty, with the reason in why, where that user cannot start the copy
// either (folder itself out of its reach).
inline QStringList AsAnotherUser(uid_t user, const QString& folder, QString& why) {
  const QString id = QString::number(user);
  const QStringList as = {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
  const QString program = QDir(folder).filePath(QFileInfo(KESTOVAR_PROGRAM_PATH).fileName());
  QStringList needed = {program};
  bool copied = QDir().mkpath(folder) && QFile::copy(KESTOVAR_PROGRAM_PATH, program);
  for (const QString& library : QStringList{KESTOVAR_ENGINE_LIBRARY, KESTOVAR_DRAWING_LIBRARY}) {
    needed << QDir(folder).filePath(QFileInfo(library).fileName());
    copied = copied && QFile::copy(library, needed.last());
  }
  if (!copied) {
    why = "the program could not be copied into " + folder;
    return {};
  }
  // Open to everybody whatever the umask; the check below then finds only
  // what lies above folder.
  const auto everybody = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                         QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                         QFileDevice::ExeOther;
  for (const QString& path : QStringList{folder} + needed)
    QFile::setPermissions(path, everybody);
  const QString reachable = "test -x \"$0\" && test -r \"$1\" && test -r \"$2\"";
  if (needed.size() != 3 || QProcess::execute(as[0], as.mid(1) + QStringList{"sh", "-c", reachable} + needed) != 0) {
    why = "user " + id + " cannot reach the program copied into " + folder;
    return {};
  }
  return as + QStringList{"env", "LD_LIBRARY_PATH=" + folder, program};
}
#endif

} // namespace projecttest
