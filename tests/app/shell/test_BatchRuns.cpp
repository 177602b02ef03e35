// Batch runs ("-r", the clones' script): nobody watches them, so no box ever
// waits for an answer, and a run set to close when stopped whose step files
// cannot be written as its project asks ends at once, leaving every file as
// it was, with a status that tells the script it failed. A step write that
// fails names the step file, in a box or on the error output.
#include "../../support/ImmutableFile.h"
#include "support/CloneDialog.h"
#include "support/StepOwnerTest.h"

#include "model/ThreadHold.h"
#include "shell/CloneFiles.h"
#include "shell/EarlierSteps.h"
#include "shell/StepFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>
#include "../../support/CaseName.h"

namespace stepowners {
namespace {

// Every file and folder under the folder with its bytes (folders with none),
// the program's lock files aside.
std::map<QString, std::vector<uint8_t>> EverythingIn(const QString& folder) {
  std::map<QString, std::vector<uint8_t>> found;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (path.endsWith(".lock"))
      continue;
    found[QDir(folder).relativeFilePath(path) + (it.fileInfo().isDir() ? "/" : "")] = ReadBytes(path);
  }
  return found;
}

// --- the program itself --------------------------------------------------------

enum class TInTheWay {
  AnotherProjectAtStep1,
  FolderAtStep2,
  FolderAtSideFile2,
  FolderAtTheNote,
  NotesAtThePausedRunsStep,
  UnwritableFolder,
};

struct TBatchCase {
  const char* name;
  TInTheWay what;
  // What the error output names besides the project.
  const char* named;
};

class BatchRunWithoutItsSteps : public StepOwnerTest, public ::testing::WithParamInterface<TBatchCase> {
protected:
  void TearDown() override {
    chmod(QFile::encodeName(dir.path()).constData(), 0700);
    StepOwnerTest::TearDown();
  }
  // proj.vzt set to close when stopped, writing a step at every element, with
  // the case's file in the way of its series.
  void PrepareProject(const QString& project) {
    if (GetParam().what == TInTheWay::FolderAtTheNote) {
      ASSERT_NO_FATAL_FAILURE(StoppedRunWithSteps(project, 3));
    } else {
      main->MINewClick();
      StepAtEveryElement();
      SaveAsFromMenu(project);
    }
    if (GetParam().what == TInTheWay::NotesAtThePausedRunsStep) {
      // Paused before its first step, which the batch run would write.
      main->Model()->SetSaveFlags(0);
      ASSERT_NO_FATAL_FAILURE(RunToPause());
      StepAtEveryElement();
    }
    main->SetCloseWhenStopped(1);
    main->Actions().MISave->trigger();
    switch (GetParam().what) {
    case TInTheWay::AnotherProjectAtStep1:
      main->MINewClick();
      main->SetStepCounter(11);
      SaveAsFromMenu(Path("another.vzt"));
      ASSERT_TRUE(QFile::copy(Path("another.vzt"), StepFileName(project, 1)));
      break;
    case TInTheWay::FolderAtStep2:
    case TInTheWay::FolderAtSideFile2: {
      const QString folder =
          GetParam().what == TInTheWay::FolderAtStep2 ? StepFileName(project, 2) : StepSideFileName(project, 2);
      ASSERT_TRUE(QDir().mkdir(folder));
      WriteBytes(QDir(folder).filePath("notes.txt"), {'n', '\n'});
      break;
    }
    case TInTheWay::FolderAtTheNote: ASSERT_TRUE(QDir().mkdir(TEarlierSteps::NoteName(project))); break;
    case TInTheWay::NotesAtThePausedRunsStep:
      WriteBytes(StepFileName(project, main->StepCounter()), {'n', '\n'});
      break;
    case TInTheWay::UnwritableFolder: break;
    }
    ASSERT_TRUE(calls.messages.empty()) << Messages().toStdString();
  }
  // The project's folder made one that the batch run may not write: root
  // writes any folder, so root's run goes as another user, with settings
  // and a home of its own that it may write (the program copied there too).
  // Empty where that user cannot start the program: unreachable says why.
  QStringList MakeTheFolderUnwritable(QString& unreachable) {
    if (geteuid() != 0) {
      EXPECT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
      return {};
    }
    EXPECT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    EXPECT_EQ(chmod(QFile::encodeName(config.path()).constData(), 0777), 0);
    return AsAnotherUser(65534, QDir(config.path()).filePath("program"), unreachable);
  }

  QTemporaryDir config;
};

// Whatever stands in the way, as known when the project opens or when its
// series is decided, the run ends before it computes anything, naming the
// project and what stands there, and says only that.
TEST_P(BatchRunWithoutItsSteps, EndsFailedLeavingEveryFile) {
  const QString project = Path("proj.vzt");
  ASSERT_NO_FATAL_FAILURE(PrepareProject(project));
  // The batch run is another program: this one lets the project go.
  main.reset();
  const auto before = EverythingIn(dir.path());
  QStringList runner;
  if (GetParam().what == TInTheWay::UnwritableFolder) {
    QString unreachable;
    runner = MakeTheFolderUnwritable(unreachable);
    if (!unreachable.isEmpty())
      GTEST_SKIP() << unreachable.toStdString();
  }

  const TProgramRun run = RunProgram({"-r", project}, config.path(), WaitTimeout, runner, !runner.isEmpty());
  const QString& told = run.told;
  ASSERT_TRUE(run.finished) << "the run waits: " << told.toStdString();
  EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_TRUE(told.contains(project)) << told.toStdString();
  EXPECT_TRUE(told.contains(QString::fromUtf8(GetParam().named))) << told.toStdString();
  EXPECT_TRUE(told.contains(QString::fromUtf8("не запущен"))) << told.toStdString();
  EXPECT_FALSE(told.contains(QString::fromUtf8("прекращ"))) << "it never computed: " << told.toStdString();
  EXPECT_FALSE(told.contains(QString::fromUtf8("без записи шагов"))) << "it does not go on: " << told.toStdString();
  // Said once, at the open: no step was written, nor tried.
  if (GetParam().what == TInTheWay::UnwritableFolder) {
    EXPECT_EQ(told.count(QString::fromUtf8("закрыта для записи")), 1) << told.toStdString();
    EXPECT_FALSE(told.contains(QString::fromUtf8("Шаг расчета не записан"))) << told.toStdString();
  }
  EXPECT_TRUE(EverythingIn(dir.path()) == before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchRunWithoutItsSteps,
    ::testing::Values(
        TBatchCase{"another project at step 1", TInTheWay::AnotherProjectAtStep1, "proj_0001.vzt"},
        TBatchCase{"folder at step 2", TInTheWay::FolderAtStep2, "proj_0002.vzt"},
        TBatchCase{"folder at the side file of step 2", TInTheWay::FolderAtSideFile2, "proj_0002.hex"},
        TBatchCase{"folder at the note over its earlier series", TInTheWay::FolderAtTheNote, ".proj.vzt.steps"},
        TBatchCase{"notes at the step a paused run goes on with", TInTheWay::NotesAtThePausedRunsStep, "proj_0000.vzt"},
        TBatchCase{"folder it may not write", TInTheWay::UnwritableFolder, "нельзя сохранить на этом месте"}),
    CaseName());

// In a shared folder (the sticky bit set), earlier steps of another user's
// cannot be removed: a batch run set to close that would replace them ends
// before it computes or removes anything, naming such a step and the
// system's reason, and every file of the earlier series stays as it was.
TEST_F(StepOwnerTest, ABatchRunWhoseEarlierStepsCannotBeRemovedEndsFailed) {
  if (geteuid() != 0)
    GTEST_SKIP() << "files of two users need root";
  constexpr uid_t kStudent = 65534;
  const QString shared = Path("shared");
  const QString home = Path("home");
  ASSERT_TRUE(QDir().mkdir(shared) && QDir().mkdir(home));
  ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
  ASSERT_EQ(chmod(QFile::encodeName(shared).constData(), 01777), 0);
  ASSERT_EQ(chmod(QFile::encodeName(home).constData(), 0777), 0);
  const QString project = QDir(shared).filePath("proj.vzt");
  ASSERT_NO_FATAL_FAILURE(StoppedRunWithSteps(project, 3));
  main->SetCloseWhenStopped(1);
  main->Actions().MISave->trigger();
  main.reset();
  // This program's locks went with it; the student's program makes its own.
  for (const QString& lock : QDir(shared).entryList({".*.lock"}, QDir::Files | QDir::Hidden))
    ASSERT_TRUE(QFile::remove(QDir(shared).filePath(lock)));
  for (const QString& name : QDir(shared).entryList({"proj.*", "proj_0000.*"}, QDir::Files))
    ASSERT_EQ(chown(QFile::encodeName(QDir(shared).filePath(name)).constData(), kStudent, kStudent), 0);
  const auto before = EverythingIn(shared);

  QString unreachable;
  const QStringList asStudent = AsAnotherUser(kStudent, Path("program"), unreachable);
  if (asStudent.isEmpty())
    GTEST_SKIP() << unreachable.toStdString();
  const TProgramRun run = RunProgram({"-r", project}, home, WaitTimeout, asStudent, true);
  const QString& told = run.told;
  ASSERT_TRUE(run.finished) << "the run waits: " << told.toStdString();
  EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
  EXPECT_EQ(run.exitCode, TFMain::BatchRunFailed) << told.toStdString();
  EXPECT_TRUE(told.contains(QString::fromUtf8("нельзя заменить"))) << told.toStdString();
  EXPECT_TRUE(told.contains(QDir(shared).filePath("proj_0002."))) << told.toStdString();
  EXPECT_TRUE(told.contains(QString::fromLocal8Bit(std::strerror(EPERM)))) << told.toStdString();
  EXPECT_TRUE(told.contains(QString::fromUtf8("не запущен"))) << told.toStdString();
  EXPECT_FALSE(told.contains(QString::fromUtf8("прекращ"))) << told.toStdString();
  // Read at a shell: what can be done there, not the window's command.
  EXPECT_TRUE(told.contains(QString::fromUtf8("запустите расчет копии"))) << told.toStdString();
  EXPECT_FALSE(told.contains(QString::fromUtf8("Сохранить как"))) << told.toStdString();
  // No new step, and not a file of the earlier series removed or changed.
  EXPECT_TRUE(EverythingIn(shared) == before);
}

// --- an earlier series the system keeps ------------------------------------------

// Why the system will not let a file of the earlier series go, though the
// permissions would: no permission bit shows any of these.
enum class TKeptBy {
  ImmutableFile, // "chattr +i"
  MountPoint,    // a file bound over the step's name, in a mount namespace of the run's own
  UnmappedOwner, // another user's step in a shared folder, seen from a user namespace that maps no such user
};

struct TKeptCase {
  const char* name;
  TKeptBy by;
  // The step whose file is kept, and the system's reason.
  int step;
  int reason;
};

class EarlierSeriesTheSystemKeeps : public StepOwnerTest, public ::testing::WithParamInterface<TKeptCase> {
protected:
  // The command that starts the program as the case needs: empty where the
  // program starts by itself; unreachable says why where the machine cannot
  // make what the case needs.
  QStringList Runner(const QString& kept, QString& unreachable) {
    QStringList prefix;
    switch (GetParam().by) {
    case TKeptBy::ImmutableFile:
      if (!immutable.Set(kept))
        unreachable = "no immutable file here: " + QString::fromLocal8Bit(std::strerror(errno));
      return {};
    case TKeptBy::MountPoint: {
      // A copy of the step bound over it: the run finds the same step there.
      const QString source = QDir(config.path()).filePath("bound.vzt");
      if (!QFile::copy(kept, source)) {
        unreachable = "the step could not be copied";
        return {};
      }
      prefix = {"unshare", "-rm",  "sh", "-c", "mount --bind \"$1\" \"$2\" || exit 125; shift 2; exec \"$@\"",
                "sh",      source, kept};
      break;
    }
    case TKeptBy::UnmappedOwner: prefix = {"unshare", "-r"}; break;
    }
    QProcess probe;
    probe.start(prefix[0], prefix.mid(1) + QStringList{"true"});
    if (!probe.waitForFinished() || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
      unreachable = "no namespace of the test's own: " + probe.errorString() + " " +
                    QString::fromLocal8Bit(probe.readAllStandardError());
      return {};
    }
    return prefix + QStringList{KESTOVAR_PROGRAM_PATH};
  }

  QTemporaryDir config;
  TImmutableFile immutable;
};

// Every permission would let the earlier series go, yet the system keeps one
// of its files: a batch run set to close over its own earlier series learns
// so before it computes (the file moved aside and straight back), and ends
// with the failure status, naming the file and the system's reason. The
// project's folder is as it was, byte for byte: no new step, no earlier file
// removed, nothing left at a name of the program's own.
TEST_P(EarlierSeriesTheSystemKeeps, EndsABatchRunBeforeItComputesLeavingTheFolderAsItWas) {
  const TKeptCase& c = GetParam();
  if (c.by != TKeptBy::MountPoint && geteuid() != 0)
    GTEST_SKIP() << (c.by == TKeptBy::ImmutableFile ? "making a file immutable needs root"
                                                    : "files of two users need root");
  constexpr uid_t kUnmapped = 12345;
  QString folder = dir.path();
  if (c.by == TKeptBy::UnmappedOwner) {
    // Shared, and no user the run's namespace maps owns it.
    folder = Path("shared");
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 01777), 0);
    ASSERT_EQ(chown(QFile::encodeName(folder).constData(), kUnmapped, kUnmapped), 0);
  }
  const QString project = QDir(folder).filePath("proj.vzt");
  ASSERT_NO_FATAL_FAILURE(StoppedRunWithSteps(project, 3));
  main->SetCloseWhenStopped(1);
  main->Actions().MISave->trigger();
  // The batch run is another program: this one lets the project go.
  main.reset();
  const QString kept = StepFileName(project, c.step);
  if (c.by == TKeptBy::UnmappedOwner) {
    ASSERT_EQ(chown(QFile::encodeName(kept).constData(), kUnmapped, kUnmapped), 0);
  }
  QString unreachable;
  const QStringList runner = Runner(kept, unreachable);
  if (!unreachable.isEmpty())
    GTEST_SKIP() << unreachable.toStdString();
  const auto before = EverythingIn(folder);

  const TProgramRun run = RunProgram({"-r", project}, config.path(), WaitTimeout, runner);
  const QString& told = run.told;
  ASSERT_TRUE(run.finished) << "the run waits: " << told.toStdString();
  EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
  EXPECT_EQ(run.exitCode, TFMain::BatchRunFailed) << told.toStdString();
  // The file on a line of its own, which says whose run it is.
  EXPECT_TRUE(told.contains(QString::fromUtf8("нельзя заменить:\n") + BatchLineLead(project) + kept + ": " +
                            QString::fromLocal8Bit(std::strerror(c.reason))))
      << told.toStdString();
  EXPECT_TRUE(told.contains(QString::fromUtf8("не запущен"))) << told.toStdString();
  EXPECT_FALSE(told.contains(QString::fromUtf8("прекращ"))) << "it never computed: " << told.toStdString();
  EXPECT_TRUE(EverythingIn(folder) == before);
}

INSTANTIATE_TEST_SUITE_P(Cases, EarlierSeriesTheSystemKeeps,
                         ::testing::Values(TKeptCase{"immutable step file", TKeptBy::ImmutableFile, 2, EPERM},
                                           TKeptCase{"mount point at a step", TKeptBy::MountPoint, 1, EBUSY},
                                           TKeptCase{"step of an owner the namespace does not map",
                                                     TKeptBy::UnmappedOwner, 1, EPERM}),
                         CaseName());

// --- a step write that fails ---------------------------------------------------

struct TFailedWriteCase {
  const char* name;
  bool commandLine; // "-r" set to close when stopped, else "Старт"
};

class StepWriteThatFails : public StepOwnerTest, public ::testing::WithParamInterface<TFailedWriteCase> {};

// The first step's file cannot take its name (the file system turned
// read-only while it was written): the message names that step file and the
// system's reason, not a project save. A batch run set to close ends there,
// failed, and shows no box.
TEST_P(StepWriteThatFails, NamesTheStepFile) {
  const QString project = Path("run.vzt");
  main->MINewClick();
  StepAtEveryElement();
  main->SetCloseWhenStopped(GetParam().commandLine ? 1 : 0);
  SaveAsFromMenu(project);
  const std::string firstStep = StepFileName(project, 0).toStdString();
  const auto failAtTheFirstStep = [&](const std::string& to) {
    errno = EROFS;
    return to == firstStep;
  };
  TCommitCallsScope scope({{},
                           [&](const std::string& from, const std::string& to) {
                             return failAtTheFirstStep(to) ? -1 : SystemCalls.rename(from, to);
                           },
                           {},
                           [&](const std::string& from, const std::string& to) {
                             return failAtTheFirstStep(to) ? -1 : SystemCalls.renameNoReplace(from, to);
                           }});

  QString told;
  if (GetParam().commandLine) {
    ASSERT_NO_FATAL_FAILURE(BatchRunToClose(project, &told));
    EXPECT_EQ(main->ExitStatus(), TFMain::BatchRunFailed);
  } else {
    ASSERT_NO_FATAL_FAILURE(RunToPause());
    ASSERT_EQ(calls.messages.size(), 1u) << Messages().toStdString();
    EXPECT_EQ(calls.messages[0].icon, QMessageBox::Critical);
    told = calls.messages[0].text;
    EXPECT_EQ(main->StatusText(2), QString::fromUtf8("шаги не записываются"));
  }
  EXPECT_TRUE(told.contains(QString::fromUtf8("Ошибка записи в файл.\n"))) << told.toStdString();
  EXPECT_TRUE(told.contains(QString::fromStdString(firstStep) + ": " + QString::fromLocal8Bit(std::strerror(EROFS))))
      << told.toStdString();
  EXPECT_TRUE(told.contains(QString::fromUtf8("Шаг расчета \"run_0000.vzt\" не записан"))) << told.toStdString();
  EXPECT_FALSE(told.contains(QString::fromUtf8("Проект не сохранен"))) << told.toStdString();
  EXPECT_EQ(main->StepCounter(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, StepWriteThatFails,
                         ::testing::Values(TFailedWriteCase{"start", false}, TFailedWriteCase{"command line", true}),
                         CaseName());

// --- a calculation that fails ------------------------------------------------------

// The calculation of a batch run set to close fails on its worker (its model
// time stops being a number, so no step can be taken): what the model window
// reports goes to the error output with the project's name, and the program
// closes with the failure status instead of waiting at a box.
TEST_F(StepOwnerTest, ABatchRunSetToCloseWhoseCalculationFailsEndsFailed) {
  const QString project = Path("run.vzt");
  main->MINewClick();
  main->Model()->SetStopMode(TFModel::StopNever);
  main->SetCloseWhenStopped(1);
  SaveAsFromMenu(project);
  QString told;
  ASSERT_NO_FATAL_FAILURE(BatchRunUntil(
      project, [this] { return main->CalcState() == CalcRunning; }, &told));
  ::testing::internal::CaptureStderr();
  {
    TThreadHold hold(*main->Model());
    dynamic_cast<TFBitModel&>(*main->Model()).GetEngine()->Time = std::nan("");
  }
  const bool closed = WaitForEvents([this] { return !main->isVisible(); });
  told = QString::fromLocal8Bit(::testing::internal::GetCapturedStderr().c_str());
  ASSERT_TRUE(closed) << told.toStdString();
  EXPECT_TRUE(calls.messages.empty()) << Messages().toStdString();
  EXPECT_TRUE(told.contains(QString::fromUtf8("не является конечным числом"))) << told.toStdString();
  EXPECT_TRUE(told.contains(project)) << told.toStdString();
  EXPECT_EQ(main->ExitStatus(), TFMain::BatchRunFailed);
}

// --- an error that reaches the top of an event ---------------------------------

constexpr const char* kStartFailure = "недостаточно памяти для запуска расчета";
constexpr const char* kDrawingFailure = "окно не нарисовано: недостаточно памяти";

// A breakdown model whose start fails, as one would without memory for its run.
class TModelThatCannotStart : public TFBitModel {
public:
  void Start() override { throw std::runtime_error(kStartFailure); }
};

// A view window whose drawing fails whenever its model is in the state.
class TViewThatCannotDraw : public TFakeView {
public:
  TViewThatCannotDraw(TFMain& main, int kind, TFModel* model, int failIn, int& failures)
      : TFakeView(&main, kind, model), failIn(failIn), failures(failures) {}
  void Refresh() override {
    TFakeView::Refresh();
    if (model && model->GetState() == failIn) {
      ++failures;
      throw std::runtime_error(kDrawingFailure);
    }
  }

private:
  int failIn;
  int& failures;
};

// Where the error arises, and so which handler it reaches: the start of the
// run, the refresh of the views while the run goes, the model's notice of
// its pause.
enum class TFault { ModelStart, ViewWhileRunning, ViewAtPause };
enum class TRunFrom { Window, BatchToClose, BatchToPause };

struct THandlerCase {
  const char* name;
  TFault fault;
  TRunFrom from;
  // The box the window shows, when it shows one.
  const char* box;
};

class ErrorAtTheTop : public StepOwnerTest, public ::testing::WithParamInterface<THandlerCase> {
protected:
  static constexpr int kViewKind = 9;

  // proj.vzt with a view window, set to close when stopped for a batch run
  // to close; it pauses at its first event where the case needs a pause.
  void PrepareProject(const QString& project) {
    main->MINewClick();
    main->Model()->SetStopMode(GetParam().fault == TFault::ViewAtPause ? TFModel::StopOnEvent : TFModel::StopNever);
    AddFakeView(*main, kViewKind, "", 0);
    main->SetCloseWhenStopped(GetParam().from == TRunFrom::BatchToClose ? 1 : 0);
    SaveAsFromMenu(project);
    ASSERT_TRUE(calls.messages.empty()) << Messages().toStdString();
    // What the project is read into from now on fails as the case says.
    switch (GetParam().fault) {
    case TFault::ModelStart: loadedModels = [] { return std::make_unique<TModelThatCannotStart>(); }; break;
    case TFault::ViewWhileRunning: FailDrawingIn(TFModel::StateRunning); break;
    case TFault::ViewAtPause: FailDrawingIn(TFModel::StatePaused); break;
    }
  }
  void FailDrawingIn(int state) {
    store.Views().Register(kViewKind, [this, state](TFMain& window, TFModel* model) {
      return new TViewThatCannotDraw(window, kViewKind, model, state, failures);
    });
  }
  // The error has happened: the run was refused or a drawing failed.
  bool Failed() const {
    return GetParam().fault == TFault::ModelStart ? main->CalcState() == CalcStopped : failures > 0;
  }

  int failures = 0;
};

// In a batch run set to close nobody reads a box or closes the program: an
// error that only its event's handler catches ends the run, failed, saying
// what happened on the error output. From the window, or in a batch run
// that stays open at its end, the program goes on as it always did.
TEST_P(ErrorAtTheTop, EndsOnlyABatchRunSetToClose) {
  const QString project = Path("proj.vzt");
  ASSERT_NO_FATAL_FAILURE(PrepareProject(project));
  QString told;
  switch (GetParam().from) {
  case TRunFrom::BatchToClose:
    ASSERT_NO_FATAL_FAILURE(BatchRunToClose(project, &told));
    EXPECT_EQ(main->ExitStatus(), TFMain::BatchRunFailed);
    EXPECT_TRUE(
        told.contains(QString::fromUtf8(GetParam().fault == TFault::ModelStart ? kStartFailure : kDrawingFailure)))
        << told.toStdString();
    EXPECT_TRUE(told.contains(project)) << told.toStdString();
    return;
  case TRunFrom::BatchToPause:
    ASSERT_NO_FATAL_FAILURE(BatchRunUntil(
        project, [this] { return Failed(); }, &told));
    break;
  case TRunFrom::Window:
    Restart();
    OpenFromMenu(project);
    main->Actions().Bstart->trigger();
    ASSERT_TRUE(WaitForEvents([this] { return Failed(); }));
    ProcessPostedEvents();
    break;
  }
  EXPECT_TRUE(main->isVisible()) << told.toStdString();
  EXPECT_EQ(main->ExitStatus(), 0);
  if (GetParam().box) {
    ASSERT_FALSE(calls.messages.empty());
    EXPECT_TRUE(calls.messages[0].text.contains(QString::fromUtf8(GetParam().box))) << Messages().toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ErrorAtTheTop,
                         ::testing::Values(THandlerCase{"start fails in a batch run to close", TFault::ModelStart,
                                                        TRunFrom::BatchToClose, nullptr},
                                           THandlerCase{"drawing fails while a batch run to close goes",
                                                        TFault::ViewWhileRunning, TRunFrom::BatchToClose, nullptr},
                                           THandlerCase{"drawing fails at the pause of a batch run to close",
                                                        TFault::ViewAtPause, TRunFrom::BatchToClose, nullptr},
                                           THandlerCase{"start fails from the window", TFault::ModelStart,
                                                        TRunFrom::Window,
                                                        "Непредвиденная ошибка - расчет будет прерван."},
                                           THandlerCase{"drawing fails while a run from the window goes",
                                                        TFault::ViewWhileRunning, TRunFrom::Window, kDrawingFailure},
                                           THandlerCase{"start fails in a batch run that stays open",
                                                        TFault::ModelStart, TRunFrom::BatchToPause, nullptr},
                                           THandlerCase{"drawing fails at the pause of a batch run that stays open",
                                                        TFault::ViewAtPause, TRunFrom::BatchToPause, nullptr}),
                         CaseName());

// --- what the project files tell -------------------------------------------------

struct TOpenRefusedCase {
  const char* name;
  // Makes the project at the path one that the batch run cannot open.
  void (*make)(const QString& project, std::unique_ptr<TProjectLock>& held);
  const char* told;
};

class BatchOpenRefused : public StepOwnerTest, public ::testing::WithParamInterface<TOpenRefusedCase> {};

// What the project files say when a batch run's project does not open goes
// to the error output: no box waits for an answer. The run has nothing to
// do: the program closes at once, naming the project, with a status that
// tells the script so.
TEST_P(BatchOpenRefused, ShowsNoBoxAndEndsFailed) {
  const QString project = Path("run.vzt");
  main->MINewClick();
  SaveAsFromMenu(project);
  main->CloseProject();
  std::unique_ptr<TProjectLock> held;
  GetParam().make(project, held);
  const std::vector<uint8_t> before = ReadBytes(project);
  QString told;
  ASSERT_NO_FATAL_FAILURE(BatchRunToClose(project, &told));
  // Of a script's many runs, every line of it names the project (its lead,
  // which BatchRunToClose checks), the one that says what is wrong too.
  EXPECT_TRUE(told.contains(QString::fromUtf8(GetParam().told))) << told.toStdString();
  EXPECT_EQ(main->Model(), nullptr);
  EXPECT_EQ(main->ExitStatus(), TFMain::BatchRunFailed);
  EXPECT_EQ(ReadBytes(project), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchOpenRefused,
    ::testing::Values(TOpenRefusedCase{"damaged file",
                                       [](const QString& project, std::unique_ptr<TProjectLock>&) {
                                         WriteBytes(project, {'%', 'G', 'M', 'F', 'P', 'K', 1, 2, 3});
                                       },
                                       "Неправильный формат файла"},
                      TOpenRefusedCase{"held by another program",
                                       [](const QString& project, std::unique_ptr<TProjectLock>& held) {
                                         TProjectLock::Take(project.toStdString(), held);
                                       },
                                       "Проект уже открыт в другом окне программы"},
                      TOpenRefusedCase{
                          "missing file",
                          [](const QString& project, std::unique_ptr<TProjectLock>&) { QFile::remove(project); },
                          "Файл проекта не найден"}),
    CaseName());

// --- the class script --------------------------------------------------------------

struct TClassCase {
  const char* name;
  // The clone whose steps cannot be written (0: none).
  int blocked;
  int status;
};

class ClassScript : public StepOwnerTest, public ::testing::WithParamInterface<TClassCase> {};

// The clone command's script runs every clone of a class, and its status says
// whether all of them did their work: a teacher or a scheduler reads the
// failure of one clone from it, not only the last clone's.
TEST_P(ClassScript, EndsFailedWhenAnyCloneFailed) {
  main->MINewClick();
  StepAtEveryElement();
  main->SetCloseWhenStopped(1);
  SaveAsFromMenu(Path("run.vzt"));
  AnswerCloneDialog(calls, {}, Path("опыт_.vzt"));
  main->Actions().MISaveClones->trigger();
  ASSERT_TRUE(calls.messages.empty()) << Messages().toStdString();
  main.reset();
  const auto clone = [&](int n) { return Path(QString::fromUtf8("опыт_%1.vzt").arg(n, 3, 10, QChar('0'))); };
  ASSERT_TRUE(QFileInfo::exists(clone(3)));

  // The script names the program that wrote it, this test: the class runs
  // the program itself.
  const QString scriptPath = Path("run.sh");
  QFile scriptFile(scriptPath);
  ASSERT_TRUE(scriptFile.open(QIODevice::ReadWrite));
  QString script = QString::fromUtf8(scriptFile.readAll());
  script.replace(ShellQuote(QCoreApplication::applicationFilePath()), ShellQuote(KESTOVAR_PROGRAM_PATH));
  ASSERT_TRUE(scriptFile.resize(0) && scriptFile.write(script.toUtf8()) > 0);
  scriptFile.close();
  if (GetParam().blocked != 0) {
    ASSERT_TRUE(QDir().mkdir(StepFileName(clone(GetParam().blocked), 1)));
  }

  QTemporaryDir settings;
  QProcess shell;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("XDG_CONFIG_HOME", settings.path());
  shell.setProcessEnvironment(environment);
  shell.setWorkingDirectory("/");
  shell.start("/bin/sh", {scriptPath});
  ASSERT_TRUE(shell.waitForFinished(static_cast<int>(3 * WaitTimeout.count())));
  const QString told = QString::fromLocal8Bit(shell.readAllStandardError());
  EXPECT_EQ(shell.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(shell.exitCode(), GetParam().status) << told.toStdString();
  // Every clone ran, the blocked one included, and said why it failed.
  for (int n = 1; n <= 3; ++n)
    EXPECT_EQ(QFileInfo::exists(StepFileName(clone(n), 0)), n != GetParam().blocked) << n;
  if (GetParam().blocked != 0) {
    EXPECT_TRUE(told.contains(QFileInfo(StepFileName(clone(GetParam().blocked), 1)).fileName())) << told.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ClassScript,
                         ::testing::Values(TClassCase{"every clone runs", 0, 0},
                                           TClassCase{"the first clone blocked", 1, 1},
                                           TClassCase{"the middle clone blocked", 2, 1}),
                         CaseName());

} // namespace
} // namespace stepowners
