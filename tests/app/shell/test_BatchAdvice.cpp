// What a batch run advises. Its lines are read at a shell, often after the
// program has closed: where the window offers "Сохранить как", a batch run's
// line says what can be done there (move the files away, run a copy of the
// project), and every line names the project by the same full path, however
// the command line named it. The window's boxes keep their advice. Either
// advice fits its reason: a file no move by hand takes away is not to be
// moved, a folder is named as the folder, a full medium as a full medium.
#include "support/StepOwnerTest.h"

#include "shell/EarlierSteps.h"
#include "shell/StepFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "../../support/CaseName.h"
#include "../../support/ImmutableFile.h"
#include "../../support/SmallMedium.h"

namespace stepowners {
namespace {

const QString SaveAsAdvice = QString::fromUtf8("Сохранить как");
const QString RunACopyText = QString::fromUtf8("запустите расчет копии");

// Whether every mention of the project's file in told is its full path (or
// the name of a file beside it made from it, such as its lock ".name.lock").
bool NamedByFullPath(const QString& told, const QString& project) {
  const QString name = QFileInfo(project).fileName();
  const QString folder = QFileInfo(project).path() + "/";
  for (qsizetype at = told.indexOf(name); at >= 0; at = told.indexOf(name, at + 1)) {
    const qsizetype start = at > 0 && told[at - 1] == '.' ? at - 1 : at;
    if (start < folder.size() || told.mid(start - folder.size(), folder.size()) != folder)
      return false;
  }
  return true;
}

enum class TTrouble {
  UnwritableFolder, // the project's folder may not be written (no lock, no step)
  HeldElsewhere,    // another program has the project open
  Missing,          // there is no such project
};

struct TAdviceCase {
  const char* name;
  TTrouble trouble;
  bool setToClose;
  // A line says what a shell can do about it.
  bool advises;
};

class BatchAdvice : public StepOwnerTest, public ::testing::WithParamInterface<TAdviceCase> {
protected:
  void TearDown() override {
    chmod(QFile::encodeName(dir.path()).constData(), 0700);
    StepOwnerTest::TearDown();
  }
  // The project, as a student names it, writing a step at every element and
  // set to close as the case says; the program that saved it ends.
  QString PrepareProject() {
    const QString project = QFileInfo(Path(QString::fromUtf8("опыт_1.vzt"))).absoluteFilePath();
    main->MINewClick();
    StepAtEveryElement();
    main->SetCloseWhenStopped(GetParam().setToClose ? 1 : 0);
    SaveAsFromMenu(project);
    main.reset();
    return project;
  }
  // Makes the trouble of the case; false, with the reason in why, where this
  // machine cannot.
  bool MakeTrouble(const QString& project, QString& why) {
    switch (GetParam().trouble) {
    case TTrouble::UnwritableFolder:
      // Root writes any folder, but not an immutable one.
      if (geteuid() != 0)
        return chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0;
      if (immutable.Set(dir.path()))
        return true;
      why = QString("no immutable flag here (it needs root on ext4 or overlay): ") + std::strerror(errno);
      return false;
    case TTrouble::HeldElsewhere:
      return TProjectLock::Take(project.toStdString(), held) == TProjectLock::TResult::Taken;
    case TTrouble::Missing: return QFile::remove(project);
    }
    return false;
  }

  TImmutableFile immutable;
  std::unique_ptr<TProjectLock> held;
};

TEST_P(BatchAdvice, TellsWhatAShellCanDoAndTheProjectsFullPath) {
  const TAdviceCase& c = GetParam();
  const QString project = PrepareProject();
  QString why;
  if (!MakeTrouble(project, why))
    GTEST_SKIP() << why.toStdString();

  // Named as typed in the project's folder.
  const TRunFolders typed(dir.path(), QDir::homePath());
  QString told;
  ::testing::internal::CaptureStderr();
  Restart({"-r", QFileInfo(project).fileName()});
  const bool reached = WaitForEvents(
      [&] { return !main->isVisible() || (main->CalcState() == CalcPaused && main->StepCounter() == 0); });
  ProcessPostedEvents();
  told = QString::fromLocal8Bit(::testing::internal::GetCapturedStderr().c_str());
  ASSERT_TRUE(reached) << told.toStdString();
  EXPECT_TRUE(calls.messages.empty()) << Messages().toStdString();

  EXPECT_TRUE(told.contains(QFileInfo(project).canonicalFilePath().isEmpty() ? project
                                                                             : QFileInfo(project).canonicalFilePath()))
      << told.toStdString();
  EXPECT_TRUE(NamedByFullPath(told, project)) << told.toStdString();
  EXPECT_FALSE(told.contains(SaveAsAdvice)) << told.toStdString();
  EXPECT_EQ(told.contains(RunACopyText), c.advises) << told.toStdString();
  if (c.setToClose) {
    EXPECT_EQ(main->ExitStatus(), TFMain::BatchRunFailed);
  } else {
    // Its steps go nowhere: the run says so at the first one, and goes on.
    EXPECT_TRUE(told.contains(QString::fromUtf8("Расчет продолжается без записи шагов"))) << told.toStdString();
  }
}

// The same troubles met from the window, where "Сохранить как" is at hand.
class WindowAdvice : public BatchAdvice {};

TEST_P(WindowAdvice, StaysAsItWas) {
  const QString project = PrepareProject();
  QString why;
  if (!MakeTrouble(project, why))
    GTEST_SKIP() << why.toStdString();

  Restart();
  OpenFromMenu(project);
  ASSERT_NO_FATAL_FAILURE(RunToPause());
  // Said when it opens, and at its first step.
  ASSERT_EQ(calls.messages.size(), 2u) << Messages().toStdString();
  for (const auto& message : calls.messages) {
    EXPECT_TRUE(message.text.contains(SaveAsAdvice)) << message.text.toStdString();
    EXPECT_FALSE(message.text.contains(RunACopyText)) << message.text.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchAdvice,
    ::testing::Values(TAdviceCase{"a folder it may not write, set to close", TTrouble::UnwritableFolder, true, true},
                      TAdviceCase{"a folder it may not write, staying open", TTrouble::UnwritableFolder, false, true},
                      TAdviceCase{"a project another program holds", TTrouble::HeldElsewhere, true, false},
                      TAdviceCase{"a project that is not there", TTrouble::Missing, true, false}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(Cases, WindowAdvice,
                         ::testing::Values(TAdviceCase{"a folder it may not write", TTrouble::UnwritableFolder, false,
                                                       true}),
                         CaseName());

// --- advice that fits the reason ---------------------------------------------

enum class TReason {
  ImmutableEarlierStep, // step 1 of the earlier series is immutable ("chattr +i")
  FolderAtTheNote,      // a folder stands at the note's name: moving the steps away frees the run
  ReadOnlyFolder,       // the project's folder may not be written
  FullMedium,           // the medium of the project's folder is full when a batch run checks its series
};

struct TFitCase {
  const char* name;
  TReason reason;
  bool window; // the window's open or question, else a batch run set to close
  // What the message says ("%1": the project's folder, "%2": the earlier file
  // kept), and what it must not advise.
  std::vector<const char*> says;
  std::vector<const char*> never;
};

class AdviceFitsTheReason : public StepOwnerTest, public ::testing::WithParamInterface<TFitCase> {
protected:
  void TearDown() override {
    StepOwnerTest::TearDown();
    chmod(QFile::encodeName(folder).constData(), 0700);
  }
  // The project in a folder of its own, as a student names both, with the
  // trouble of the case; false, with why, where this machine cannot make it.
  bool Prepare(QString& why) {
    if (GetParam().reason == TReason::FullMedium) {
      if (geteuid() != 0) {
        why = "mounting a small medium needs root";
        return false;
      }
      medium = std::make_unique<TSmallMedium>(folder);
      if (!medium->Missing().empty()) {
        why = QString::fromStdString("no medium can be mounted here: " + medium->Missing());
        return false;
      }
    }
    StoppedRunWithSteps(project, 3);
    main->SetCloseWhenStopped(GetParam().window ? 0 : 1);
    main->Actions().MISave->trigger();
    main.reset();
    switch (GetParam().reason) {
    case TReason::ImmutableEarlierStep:
      if (immutable.Set(kept))
        return true;
      why = QString("no immutable file here: ") + std::strerror(errno);
      return false;
    case TReason::FolderAtTheNote: return QDir().mkdir(TEarlierSteps::NoteName(project));
    case TReason::ReadOnlyFolder:
      // Root writes any folder, but not an immutable one.
      if (geteuid() != 0)
        return chmod(QFile::encodeName(folder).constData(), 0555) == 0;
      if (immutable.Set(folder))
        return true;
      why = QString("no immutable folder here: ") + std::strerror(errno);
      return false;
    case TReason::FullMedium: return medium->FillUp();
    }
    return false;
  }

  const QString folder = Path(QString::fromUtf8("опыты"));
  const QString project = folder + QString::fromUtf8("/опыт_1.vzt");
  const QString kept = StepFileName(project, 1);
  TImmutableFile immutable;
  std::unique_ptr<TSmallMedium> medium;
};

// Each reason that keeps a run from writing its steps is told with advice
// that fits it: what is wrong, named (the folder, not a hidden file of the
// program's), and what works for it, where the student or the teacher reads
// it. A file that no move by hand takes away is not to be moved; a full
// medium is told as one.
TEST_P(AdviceFitsTheReason, SaysWhatIsWrongAndWhatWorks) {
  const TFitCase& c = GetParam();
  ASSERT_TRUE(QDir().mkdir(folder));
  QString why;
  const bool made = Prepare(why);
  if (!made && !why.isEmpty())
    GTEST_SKIP() << why.toStdString();
  ASSERT_TRUE(made);

  QString told;
  if (!c.window) {
    ASSERT_NO_FATAL_FAILURE(BatchRunToClose(project, &told));
    EXPECT_EQ(main->ExitStatus(), TFMain::BatchRunFailed);
  } else if (c.reason == TReason::ReadOnlyFolder) {
    Restart();
    OpenFromMenu(project);
    told = Messages();
  } else {
    ASSERT_NO_FATAL_FAILURE(OpenAndRunToPause(project));
    told = Messages();
  }
  for (const char* said : c.says)
    EXPECT_TRUE(told.contains(QString::fromUtf8(said).replace("%1", folder).replace("%2", kept))) << told.toStdString();
  for (const char* wrong : c.never)
    EXPECT_FALSE(told.contains(QString::fromUtf8(wrong))) << told.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdviceFitsTheReason,
    ::testing::Values(TFitCase{"an immutable earlier step, batch run",
                               TReason::ImmutableEarlierStep,
                               false,
                               {"нельзя заменить:\n%2: ", "Переместить шаги прежнего расчета не выйдет и вручную",
                                "скопируйте проект под другим именем", "запустите расчет копии"},
                               {"Переместите"}},
                      TFitCase{"an immutable earlier step, the window's question",
                               TReason::ImmutableEarlierStep,
                               true,
                               {"нельзя заменить:\n%2: ", "сохраните проект под другим именем (\"Сохранить как\")"},
                               {"Переместите", "Уберите"}},
                      TFitCase{"a folder at the note's name, batch run",
                               TReason::FolderAtTheNote,
                               false,
                               {"нельзя заменить:\n%1/.опыт_1.vzt.steps: ",
                                "Переместите шаги прежнего расчета из папки проекта или скопируйте проект"},
                               {"не выйдет"}},
                      TFitCase{
                          "a read-only folder, batch run",
                          TReason::ReadOnlyFolder,
                          false,
                          {"папка \"%1\" закрыта для записи (", "Скопируйте проект в папку, куда его можно записать,"},
                          {".опыт_1.vzt.lock", "Сохранить как"}},
                      TFitCase{"a read-only folder, the window's open",
                               TReason::ReadOnlyFolder,
                               true,
                               {"папка \"%1\" закрыта для записи (", "можно в другой папке (\"Сохранить как\")"},
                               {".опыт_1.vzt.lock"}},
                      TFitCase{"a full medium at the check of a batch run",
                               TReason::FullMedium,
                               false,
                               {"На диске с папкой \"%1\" нет места:\n%1/.опыт_1.vzt.steps: ", "записать некуда",
                                "Освободите место на диске с папкой \"%1\""},
                               {"нельзя заменить", "Переместите"}}),
    CaseName());

} // namespace
} // namespace stepowners
