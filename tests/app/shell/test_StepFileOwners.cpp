// Which files are the steps of a project: a file is step k of a project only
// when it is named as step k and stores the step counter k + 1. A project
// merely named like a step opens, locks, saves and writes its steps as
// itself; a run over its project's earlier steps leaves it whole; the note of
// a replacement under way is read only as a note of this program's own, and
// acted on only while the replacement it names truly began.
#include "support/ProjectTestSupport.h"
#include "../../support/ImmutableFile.h"
#include "../../support/SmallMedium.h"
#include "support/NoteFiles.h"
#include "support/StepOwnerTest.h"
#include "shell/actions/MainActions.h"

#include "shell/EarlierSteps.h"
#include "shell/FormCloneProject.h"
#include "shell/Projectfile.h"
#include "shell/StepFiles.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <cerrno>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "../../support/CaseName.h"

using namespace projecttest;
using namespace notefiles;

namespace stepowners {

// --- a file named like a step ---------------------------------------------------

struct TNamedCase {
  const char* name;
  // The project the file stands for once opened.
  const char* opensAs;
  // The step counter the file stores.
  int counter;
  // Clone 1 of the set the clone command names "group_" with three digits.
  bool clone;
  // Another project beside it, whose step the file's name could be.
  const char* neighbour;
};

class NamedLikeAStep : public StepOwnerTest, public ::testing::WithParamInterface<TNamedCase> {};

// Opened from the menu, the file locks, saves and writes its steps under its
// own name, and the project beside it stays as it was. A real step file
// opens as its project.
TEST_P(NamedLikeAStep, OpensLocksSavesAndWritesStepsAsTheProjectItStandsFor) {
  const TNamedCase& c = GetParam();
  const QString file = Path(QString::fromUtf8(c.name));
  const QString project = Path(QString::fromUtf8(c.opensAs));
  const QString neighbour = Path(QString::fromUtf8(c.neighbour));
  main->MINewClick();
  SaveAsFromMenu(neighbour);
  const std::vector<uint8_t> neighbourBytes = ReadBytes(neighbour);
  ASSERT_FALSE(neighbourBytes.empty());

  if (file != project) {
    ASSERT_NO_FATAL_FAILURE(ProjectWithSteps(project, c.counter));
  } else if (c.clone) {
    ASSERT_NO_FATAL_FAILURE(ProjectWithSteps(Path("teacher.vzt"), c.counter));
    FCloneProject->En1->setValue(1);
    FCloneProject->En2->setValue(2);
    FCloneProject->Enn->setValue(3);
    FCloneProject->Erb->setChecked(false);
    calls.dialogAnswers = {QDialog::Accepted};
    calls.fileAnswers = {Path("group_.vzt")};
    main->Actions().MISaveClones->trigger();
  } else {
    ASSERT_NO_FATAL_FAILURE(ProjectWithSteps(Path("base.vzt"), c.counter));
    SaveAsFromMenu(file);
  }
  ASSERT_EQ(ReadStoredStepCounter(file.toStdString()), c.counter) << Messages().toStdString();

  Restart();
  calls.messages.clear();
  OpenFromMenu(file);
  EXPECT_TRUE(calls.messages.empty()) << Messages().toStdString();
  EXPECT_EQ(main->ProjectFileName(), project);
  EXPECT_FALSE(Free(project));
  main->Actions().MISave->trigger();
  ASSERT_TRUE(main->SaveStep());
  EXPECT_TRUE(calls.messages.empty()) << Messages().toStdString();
  EXPECT_TRUE(QFileInfo::exists(StepFileName(project, c.counter)));
  EXPECT_EQ(ReadStoredStepCounter(StepFileName(project, c.counter).toStdString()), c.counter + 1);
  if (file == project) {
    EXPECT_TRUE(Free(neighbour));
    EXPECT_EQ(ReadBytes(neighbour), neighbourBytes);
    EXPECT_FALSE(QFileInfo::exists(StepFileName(neighbour, c.counter)));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, NamedLikeAStep,
                         ::testing::Values(TNamedCase{"lab_2.vzt", "lab_2.vzt", 3, false, "lab.vzt"},
                                           TNamedCase{"опыт_1.vzt", "опыт_1.vzt", 2, false, "опыт.vzt"},
                                           TNamedCase{"lab_0002.vzt", "lab_0002.vzt", 5, false, "lab.vzt"},
                                           TNamedCase{"group_001.vzt", "group_001.vzt", 2, true, "group.vzt"},
                                           TNamedCase{"needle-lab_0003.vzt", "needle-lab.vzt", 4, false,
                                                      "other-lab.vzt"}),
                         CaseName());

// A set whose clones would be named like steps ("lab_0001.vzt" of "lab.vzt")
// is refused before anything is written.
TEST_F(StepOwnerTest, TheCloneCommandRefusesClonesNamedLikeSteps) {
  ASSERT_NO_FATAL_FAILURE(ProjectWithSteps(Path("teacher.vzt"), 2));
  const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
  FCloneProject->En1->setValue(1);
  FCloneProject->En2->setValue(3);
  FCloneProject->Enn->setValue(4);
  FCloneProject->Erb->setChecked(true);
  calls.messages.clear();
  calls.dialogAnswers = {QDialog::Accepted};
  calls.fileAnswers = {Path("lab_.vzt")};
  main->Actions().MISaveClones->trigger();
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_TRUE(calls.messages[0].text.contains(Path("lab_0001.vzt"))) << Messages().toStdString();
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
}

// --- a run over the earlier steps ---------------------------------------------

struct TRunCase {
  const char* name;
  bool commandLine; // "-r", else "Старт" and "Да" to the question
};

class RunOverEarlierSteps : public StepOwnerTest, public ::testing::WithParamInterface<TRunCase> {};

// A run over the earlier steps of proj.vzt leaves the projects named like its
// steps beside it whole: one saved paused with its lattice, one that stores
// another step counter. They stand in the way of its series, so it writes no
// step and the earlier steps stay too.
TEST_P(RunOverEarlierSteps, LeavesTheProjectsNamedLikeItsSteps) {
  const QString project = Path("proj.vzt");
  main->MINewClick();
  StepAtEveryElement();
  main->SetCloseWhenStopped(GetParam().commandLine ? 1 : 0);
  SaveAsFromMenu(project);
  ASSERT_NO_FATAL_FAILURE(RunToPause());
  const int earlierSteps = main->StepCounter();
  ASSERT_GT(earlierSteps, 2);
  ASSERT_NO_FATAL_FAILURE(Stop());
  // The next run writes fewer steps.
  main->Model()->SetSaveStageCount(100000);
  main->Actions().MISave->trigger();

  main->MINewClick();
  main->Model()->SetStopMode(TFModel::StopOnEvent);
  ASSERT_NO_FATAL_FAILURE(RunToPause());
  SaveAsFromMenu(Path("proj_0900.vzt"));
  ASSERT_NO_FATAL_FAILURE(ProjectWithSteps(Path("base.vzt"), 3));
  SaveAsFromMenu(Path("proj_0899.vzt"));
  const QStringList others = {"proj_0900.vzt", "proj_0900.hex", "proj_0899.vzt"};
  std::map<QString, std::vector<uint8_t>> kept;
  for (const QString& name : others)
    kept[name] = ReadBytes(Path(name));
  ASSERT_FALSE(kept["proj_0900.hex"].empty()) << "the paused project's lattice";
  ASSERT_TRUE(calls.messages.empty()) << Messages().toStdString();

  if (GetParam().commandLine) {
    // Set to close when stopped, the batch run ends at once: it never
    // starts, its counter is the one its file stores.
    ASSERT_NO_FATAL_FAILURE(BatchRunToClose(project));
    EXPECT_EQ(main->ExitStatus(), TFMain::BatchRunFailed);
    EXPECT_EQ(main->StepCounter(), earlierSteps);
  } else {
    ASSERT_NO_FATAL_FAILURE(OpenAndRunToPause(project));
    ASSERT_EQ(calls.messages.size(), 1u) << Messages().toStdString();
    EXPECT_TRUE(calls.messages[0].text.contains(project));
    EXPECT_EQ(main->StepCounter(), 0);
  }
  for (int k = 0; k < earlierSteps; ++k)
    EXPECT_TRUE(QFileInfo::exists(StepFileName(project, k))) << k;
  for (const QString& name : others)
    EXPECT_EQ(ReadBytes(Path(name)), kept[name]) << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, RunOverEarlierSteps,
                         ::testing::Values(TRunCase{"start and yes", false}, TRunCase{"command line", true}),
                         CaseName());

// --- the note of a replacement ------------------------------------------------

struct TNoteCase {
  const char* name;
  // Puts something that is no note of the program's at the note's name.
  void (*make)(const QString& note);
};

class NoteThatIsNoNote : public StepOwnerTest, public ::testing::WithParamInterface<TNoteCase> {};

// Anyone who can write the folder can put these at the note's name: the
// project opens all the same, reading no more than without them, and they
// stay as they are, removing nothing.
TEST_P(NoteThatIsNoNote, CostsTheOpenNothing) {
  const QString project = Path("run.vzt");
  ASSERT_NO_FATAL_FAILURE(ProjectWithSteps(project, 3));
  main->MINewClick();
  const auto openAfresh = [&] {
    Restart();
    const int64_t before = BytesRead();
    OpenFromMenu(project);
    return BytesRead() - before;
  };
  openAfresh();
  const int64_t withoutNote = openAfresh();
  ASSERT_GT(withoutNote, 0);
  const std::map<std::string, ino_t> steps = StepFileInodes(dir.path(), "run");
  const QString note = TEarlierSteps::NoteName(project);
  GetParam().make(note);

  calls.messages.clear();
  const int64_t withNote = openAfresh();
  EXPECT_TRUE(calls.messages.empty()) << Messages().toStdString();
  EXPECT_EQ(main->ProjectFileName(), project);
  EXPECT_LT(withNote - withoutNote, int64_t{1} << 20);
  EXPECT_EQ(StepFileInodes(dir.path(), "run"), steps);
  struct stat info {};
  EXPECT_EQ(lstat(QFile::encodeName(note).constData(), &info), 0) << "left where it is";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoteThatIsNoNote,
    ::testing::Values(
        TNoteCase{"link to dev zero", [](const QString& note) { ASSERT_TRUE(QFile::link("/dev/zero", note)); }},
        TNoteCase{"link to dev urandom", [](const QString& note) { ASSERT_TRUE(QFile::link("/dev/urandom", note)); }},
        TNoteCase{"FIFO", [](const QString& note) { ASSERT_EQ(mkfifo(QFile::encodeName(note).constData(), 0600), 0); }},
        TNoteCase{"100 MB of zeros",
                  [](const QString& note) {
                    QFile file(note);
                    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                    ASSERT_TRUE(file.resize(int64_t{100} << 20));
                  }},
        TNoteCase{"a well formed note of 35 MB",
                  [](const QString& note) {
                    // 780,000 steps of ten digits, the last first.
                    std::string text = NoteHead(1000000000, 1);
                    for (int i = 780000; i > 0; --i)
                      text += std::to_string(1000000000 + i) + " 0123456789abcdef 0123456789abcdef\n";
                    ASSERT_GT(text.size(), 35000000u);
                    WriteText(note, text);
                  }}),
    CaseName());

// The hidden files in the folder (the note of a replacement, the files it
// moved aside), lock files aside.
QStringList HiddenFilesIn(const QString& folder) {
  QStringList hidden;
  for (const QString& name :
       QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
    if (name.startsWith('.') && !name.endsWith(".lock"))
      hidden << name;
  return hidden;
}

struct TStaleCase {
  const char* name;
  // The kill comes after the new first step went in place, else just before.
  bool afterTheFirstStep;
  // What happens to the folder before the project opens again.
  void (*then)(StepOwnerTest& test, const QString& folder, const QString& backup);
  // The earlier files aside go back to their names; the first step's, whose
  // very bytes the file at its name holds, goes. Else the replacement was
  // finished before the open.
  bool earlierBack;
};

// Every regular file in the folder with its name and bytes, by its inode,
// but for the locks and what the killed write of the new step left (which
// the open sweeps), and the note.
std::map<ino_t, std::pair<QString, std::vector<uint8_t>>> FilesByInode(const QString& folder, const QString& note) {
  std::map<ino_t, std::pair<QString, std::vector<uint8_t>>> files;
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    struct stat info {};
    const QString path = QDir(folder).filePath(name);
    if (!name.endsWith(".lock") && !name.startsWith(TSiblingTempFile::Prefix) && name != QFileInfo(note).fileName() &&
        lstat(QFile::encodeName(path).constData(), &info) == 0)
      files[info.st_ino] = {name, ReadBytes(path)};
  }
  return files;
}

class StaleNote : public StepOwnerTest, public ::testing::WithParamInterface<TStaleCase> {};

// A run over earlier steps killed at its first step leaves the note; what
// happened since makes it describe no replacement that is under way: the
// next open loses no file and takes no file from a step's name; the earlier
// files aside go back where their names are free, and one whose very bytes
// stand at its name goes, so that nothing stays hidden.
TEST_P(StaleNote, LosesNothing) {
  const QString project = Path("run.vzt");
  ASSERT_NO_FATAL_FAILURE(StoppedRunWithSteps(project, 4));
  QTemporaryDir kills;
  const QString backup = kills.filePath("run_0000.vzt");
  ASSERT_TRUE(QFile::copy(StepFileName(project, 0), backup));

  const QString folder = kills.filePath("killed");
  {
    const std::string firstStep = StepFileName(project, 0).toStdString();
    TCommitCallsScope scope({{},
                             [&](const std::string& from, const std::string& to) {
                               const bool watched = to == firstStep && !QFileInfo::exists(folder);
                               if (watched && !GetParam().afterTheFirstStep)
                                 KeepWhatAKillLeaves(dir.path(), folder);
                               const int result = SystemCalls.rename(from, to);
                               if (watched && GetParam().afterTheFirstStep)
                                 KeepWhatAKillLeaves(dir.path(), folder);
                               return result;
                             },
                             {}});
    calls.messageAnswers = {QMessageBox::Yes};
    ASSERT_NO_FATAL_FAILURE(RunToPause());
  }
  const QString note = TEarlierSteps::NoteName(QDir(folder).filePath("run.vzt"));
  ASSERT_TRUE(QFileInfo::exists(note));
  GetParam().then(*this, folder, backup);
  const std::map<std::string, ino_t> before = StepFileInodes(folder, "run");
  const auto filesBefore = FilesByInode(folder, note);

  Restart();
  calls.messages.clear();
  OpenFromMenu(QDir(folder).filePath("run.vzt"));
  EXPECT_TRUE(calls.messages.empty()) << Messages().toStdString();
  const std::map<std::string, ino_t> after = StepFileInodes(folder, "run");
  for (const auto& [name, inode] : before)
    EXPECT_TRUE(after.count(name) && after.at(name) == inode) << name;
  const auto filesAfter = FilesByInode(folder, note);
  for (const auto& [inode, file] : filesBefore) {
    const auto& [name, bytes] = file;
    const QString atItsName = QDir(folder).filePath(name.mid(1, name.size() - 2 - TEarlierSteps::MarkLength));
    EXPECT_TRUE(filesAfter.count(inode) || (name.startsWith(".run_0000.") && ReadBytes(atItsName) == bytes))
        << name.toStdString() << " lost";
  }
  for (const char* name : {"run_0001.vzt", "run_0002.vzt", "run_0003.vzt"})
    EXPECT_EQ(QFileInfo::exists(QDir(folder).filePath(name)), GetParam().earlierBack) << name;
  EXPECT_FALSE(QFileInfo::exists(note));
  EXPECT_TRUE(HiddenFilesIn(folder).isEmpty()) << HiddenFilesIn(folder).join(' ').toStdString();
}

void PutBack(const QString& folder, const QString& from) {
  const QString first = QDir(folder).filePath("run_0000.vzt");
  ASSERT_TRUE(!QFileInfo::exists(first) || QFile::remove(first));
  ASSERT_TRUE(QFile::copy(from, first));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StaleNote,
    ::testing::Values(
        TStaleCase{"first step put back from a copy", false,
                   [](StepOwnerTest&, const QString& folder, const QString& backup) { PutBack(folder, backup); }, true},
        TStaleCase{"new first step replaced by another file", true,
                   [](StepOwnerTest&, const QString& folder, const QString& backup) { PutBack(folder, backup); }, true},
        TStaleCase{"saved over by another project", true,
                   [](StepOwnerTest& test, const QString& folder, const QString&) {
                     test.SaveAnotherOver(QDir(folder).filePath("run.vzt"));
                   },
                   false}),
    CaseName());

struct TUnwritableCase {
  const char* name;
  // A file of another user at the note's name, else a folder.
  bool otherUsersFile;
  bool commandLine; // "-r", else "Старт" and "Да" to the question
};

class UnwritableNote : public StepOwnerTest, public ::testing::WithParamInterface<TUnwritableCase> {};

// The note's name taken: the note cannot be written, so the new first step
// does not go in place, and the run goes on as after "Нет": the earlier
// series whole, no step files, the student told once (a batch run on its
// error output, never waiting at a box); what stands at the name stays.
TEST_P(UnwritableNote, LetsTheRunGoOnWithoutStepFiles) {
  const TUnwritableCase& c = GetParam();
  if (c.otherUsersFile && geteuid() != 0)
    GTEST_SKIP() << "giving a file to another user needs root";
  const QString project = Path("run.vzt");
  ASSERT_NO_FATAL_FAILURE(StoppedRunWithSteps(project, 3));
  main->Actions().MISave->trigger();
  const QString note = TEarlierSteps::NoteName(project);
  if (c.otherUsersFile) {
    WriteText(note, NoteHead(0, 1));
    ASSERT_EQ(chown(QFile::encodeName(note).constData(), 65534, 65534), 0);
  } else {
    ASSERT_TRUE(QDir().mkdir(note));
  }
  struct stat noteBefore {};
  ASSERT_EQ(lstat(QFile::encodeName(note).constData(), &noteBefore), 0);
  const std::map<std::string, ino_t> earlier = StepFileInodes(dir.path(), "run");
  const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

  QString told;
  if (c.commandLine) {
    ASSERT_NO_FATAL_FAILURE(BatchRunToPause(project, &told));
  } else {
    ASSERT_NO_FATAL_FAILURE(OpenAndRunToPause(project));
    ASSERT_EQ(calls.messages.size(), 2u) << Messages().toStdString();
    told = calls.messages[1].text;
  }
  EXPECT_TRUE(told.contains(QString::fromUtf8("Ошибка записи в файл.\n") + note)) << told.toStdString();
  EXPECT_TRUE(
      told.contains(QString::fromUtf8("Расчет идет без записи шагов, файлы шагов прежнего расчета остались прежними.")))
      << told.toStdString();
  EXPECT_EQ(main->StatusText(2), QString::fromUtf8("шаги не записываются"));
  EXPECT_EQ(StepFileInodes(dir.path(), "run"), earlier);
  const QStringList now = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  EXPECT_EQ(now, before) << now.join(' ').toStdString();
  struct stat noteAfter {};
  ASSERT_EQ(lstat(QFile::encodeName(note).constData(), &noteAfter), 0);
  EXPECT_EQ(noteAfter.st_ino, noteBefore.st_ino);
  EXPECT_EQ(noteAfter.st_uid, noteBefore.st_uid);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnwritableNote,
                         ::testing::Values(TUnwritableCase{"folder, start and yes", false, false},
                                           TUnwritableCase{"another user's file, start and yes", true, false},
                                           TUnwritableCase{"folder, command line", false, true},
                                           TUnwritableCase{"another user's file, command line", true, true}),
                         CaseName());

struct TForeignNoteCase {
  const char* name;
  // Puts the note beside the project proj.vzt, whose steps 0 to 3 are in
  // the folder beside a paused project "proj_0900.vzt" with its lattice.
  void (*make)(const QString& project);
  // The note is another user's file: it stays where it is.
  bool otherUsers;
  // The note stays where it is, though the user's own.
  bool leftInPlace = false;
};

// A note of the replacement of proj.vzt's steps 3 to 0 as the program writes
// it, with their identities as they stand.
void NoteNamingTheSeries(const QString& project) {
  std::string text = NoteHead(0, TEarlierSteps::FileIdentity(StepFileName(project, 0)));
  for (int k = 3; k >= 0; --k)
    text += NoteLine(project, k);
  WriteText(TEarlierSteps::NoteName(project), text);
}

class ForeignNote : public StepOwnerTest, public ::testing::WithParamInterface<TForeignNoteCase> {};

// A well-formed note that is not the record of a replacement this program
// began, naming files with their true identities: the open acts on none of it.
TEST_P(ForeignNote, RemovesNothing) {
  const TForeignNoteCase& c = GetParam();
  if (c.otherUsers && geteuid() != 0)
    GTEST_SKIP() << "giving a file to another user needs root";
  const QString project = Path("proj.vzt");
  // The steps first: a run stops at files in its steps' names that are not its steps.
  ASSERT_NO_FATAL_FAILURE(ProjectWithSteps(project, 4));
  main->MINewClick();
  main->Model()->SetStopMode(TFModel::StopOnEvent);
  ASSERT_NO_FATAL_FAILURE(RunToPause());
  SaveAsFromMenu(Path("proj_0900.vzt"));
  ASSERT_TRUE(QFileInfo::exists(Path("proj_0900.hex")));
  ASSERT_NO_FATAL_FAILURE(c.make(project));
  const QString note = TEarlierSteps::NoteName(project);
  ASSERT_TRUE(QFileInfo::exists(note));
  const std::map<std::string, ino_t> before = StepFileInodes(dir.path(), "proj");

  Restart();
  calls.messages.clear();
  OpenFromMenu(project);
  EXPECT_TRUE(calls.messages.empty()) << Messages().toStdString();
  EXPECT_EQ(main->ProjectFileName(), project);
  EXPECT_EQ(StepFileInodes(dir.path(), "proj"), before);
  if (c.otherUsers || c.leftInPlace) {
    EXPECT_TRUE(QFileInfo::exists(note)) << "another user's file, or one that others may write, stays";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignNote,
    ::testing::Values(TForeignNoteCase{"another user's note naming the series",
                                       [](const QString& project) {
                                         NoteNamingTheSeries(project);
                                         const QString note = TEarlierSteps::NoteName(project);
                                         ASSERT_EQ(chown(QFile::encodeName(note).constData(), 65534, 65534), 0);
                                       },
                                       true},
                      TForeignNoteCase{"own note naming the series that the group may write",
                                       [](const QString& project) {
                                         NoteNamingTheSeries(project);
                                         const QString note = TEarlierSteps::NoteName(project);
                                         ASSERT_EQ(chmod(QFile::encodeName(note).constData(), 0664), 0);
                                       },
                                       false, true},
                      TForeignNoteCase{"identity 0 for a missing first step",
                                       [](const QString& project) {
                                         std::string text = NoteHead(0, 0);
                                         for (int k = 3; k >= 1; --k)
                                           text += NoteLine(project, k);
                                         WriteText(TEarlierSteps::NoteName(project), text);
                                         QFile::remove(StepFileName(project, 0));
                                         QFile::remove(StepFileName(project, 0).chopped(4) + ".hex");
                                       },
                                       false},
                      TForeignNoteCase{"naming another project named like a step",
                                       [](const QString& project) {
                                         WriteText(TEarlierSteps::NoteName(project),
                                                   NoteHead(0, TEarlierSteps::FileIdentity(StepFileName(project, 0))) +
                                                       NoteLine(project, 900));
                                       },
                                       false}),
    CaseName());

// --- what a killed step write leaves -----------------------------------------

// The process's file-creation mask, put back when the object goes.
class TUmaskScope {
public:
  explicit TUmaskScope(mode_t mask) : before(umask(mask)) {}
  ~TUmaskScope() { umask(before); }
  TUmaskScope(const TUmaskScope&) = delete;
  TUmaskScope& operator=(const TUmaskScope&) = delete;

private:
  mode_t before;
};

// The note of a replacement is its owner's alone whatever the umask: another
// user who may enter the folder cannot rewrite what the next open acts on.
TEST_F(StepOwnerTest, TheNoteIsWritableByItsOwnerAloneUnderAnyUmask) {
  const QString project = Path("run.vzt");
  ASSERT_NO_FATAL_FAILURE(StoppedRunWithSteps(project, 3));
  const QByteArray note = QFile::encodeName(TEarlierSteps::NoteName(project));
  const std::string firstStep = StepFileName(project, 0).toStdString();
  mode_t mode = 0;
  {
    TUmaskScope open(0);
    // The note is in place before the first step goes there.
    TCommitCallsScope scope({{},
                             [&](const std::string& from, const std::string& to) {
                               struct stat info {};
                               if (to == firstStep && mode == 0 && lstat(note.constData(), &info) == 0)
                                 mode = info.st_mode & 07777;
                               return SystemCalls.rename(from, to);
                             },
                             {}});
    calls.messageAnswers = {QMessageBox::Yes};
    ASSERT_NO_FATAL_FAILURE(RunToPause());
  }
  EXPECT_EQ(mode, mode_t{0600});
}

struct TKilledWriteCase {
  const char* name;
  // The file of the run's first step that the kill came before, in place.
  const char* killedBefore;
  // The lattice written for the step stays: its step file is in place, and
  // the lattice is that step's only one (the open of the step takes it).
  bool latticeStays;
  // The run replaces the series of an earlier run ("Да"), whose first step
  // stands at the name the kill kept the new one from.
  bool overEarlierSeries = false;
};

class KilledStepWrite : public StepOwnerTest, public ::testing::WithParamInterface<TKilledWriteCase> {
protected:
  // What the program left under its own names for steps of "run".
  static QStringList Leftovers(const QDir& folder) {
    return folder.entryList({"~gfm.*run_0*", ".run_0*.lock"}, QDir::Files | QDir::Hidden);
  }
};

// A step write killed on its way leaves its temporary files and the step's
// lock files; the next open of the project removes them, and only them: a
// file of the user's own under a like name stays, and so does the lattice of
// a step file in place.
TEST_P(KilledStepWrite, LeavesNothingButWhatTheStepNeedsAfterTheNextOpen) {
  const TKilledWriteCase& c = GetParam();
  const QString project = Path("run.vzt");
  if (c.overEarlierSeries) {
    ASSERT_NO_FATAL_FAILURE(StoppedRunWithSteps(project, 2));
    StepAtEveryElement();
    calls.messageAnswers = {QMessageBox::Yes};
  } else {
    main->MINewClick();
    StepAtEveryElement();
    SaveAsFromMenu(project);
  }
  QTemporaryDir kills;
  const QString folder = kills.filePath("killed");
  const QString killedBefore = Path(QString::fromUtf8(c.killedBefore));
  const auto killBefore = [&](const std::string& to) {
    if (QString::fromStdString(to) != killedBefore || QFileInfo::exists(folder))
      return;
    KeepWhatAKillLeaves(dir.path(), folder);
    // The lock files stay; their locks die with the program.
    for (const QString& lock : QDir(dir.path()).entryList({".*.lock"}, QDir::Files | QDir::Hidden))
      ASSERT_TRUE(QFile::copy(Path(lock), QDir(folder).filePath(lock))) << lock.toStdString();
  };
  {
    TCommitCallsScope scope({{},
                             [&](const std::string& from, const std::string& to) {
                               killBefore(to);
                               return SystemCalls.rename(from, to);
                             },
                             {},
                             [&](const std::string& from, const std::string& to) {
                               killBefore(to);
                               return SystemCalls.renameNoReplace(from, to);
                             }});
    ASSERT_NO_FATAL_FAILURE(RunToPause());
  }
  const QDir killed(folder);
  const QStringList left = Leftovers(killed);
  const QStringList lattice = left.filter("~gfm.pair.run_0000.hex.");
  ASSERT_EQ(lattice.size(), 1) << left.join(' ').toStdString();
  ASSERT_FALSE(left.filter(".run_0000.vzt.lock").isEmpty()) << left.join(' ').toStdString();
  const QStringList own = {".run_0000.vzt.lock.bak", "~gfm.run_0000.vzt"};
  for (const QString& name : own)
    WriteBytes(killed.filePath(name), {'m', 'i', 'n', 'e'});

  Restart();
  calls.messages.clear();
  OpenFromMenu(killed.filePath("run.vzt"));
  EXPECT_TRUE(calls.messages.empty()) << Messages().toStdString();
  EXPECT_EQ(main->ProjectFileName(), killed.filePath("run.vzt"));
  QStringList now = Leftovers(killed);
  for (const QString& name : own) {
    EXPECT_EQ(ReadBytes(killed.filePath(name)), (std::vector<uint8_t>{'m', 'i', 'n', 'e'})) << name.toStdString();
    now.removeOne(name);
  }
  EXPECT_EQ(now, c.latticeStays ? lattice : QStringList());
  if (c.overEarlierSeries) {
    for (const char* step : {"run_0000.vzt", "run_0000.hex", "run_0001.vzt", "run_0001.hex"})
      EXPECT_TRUE(killed.exists(step)) << step << ": the earlier series stays whole";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KilledStepWrite,
    ::testing::Values(TKilledWriteCase{"before the step file", "run_0000.vzt", false},
                      TKilledWriteCase{"between the step file and its lattice", "run_0000.hex", true},
                      TKilledWriteCase{"before the step file, over an earlier series", "run_0000.vzt", false, true}),
    CaseName());

// --- an earlier series replaced whole or not at all ---------------------------

// Where the run over the earlier series of run.vzt (steps 0 to 2 with their
// lattices, or fewer where the case says so; the new run writes step 0) is
// killed.
enum class TKillAt {
  AfterTheNote,           // before the first file goes aside
  AmongTheMovesAside,     // four files aside (steps 0 and 2), the others at their names
  BeforeTheFirstStep,     // every earlier file aside
  BeforeItsLattice,       // the new step file in place
  BeforeTheRemoval,       // the new step and its lattice in place
  InTheCheckBeforeTheRun, // a batch run's check: one file aside, before it goes back
};

// Where the folder that a kill left is opened again.
enum class TReopened {
  InPlace,
  CopiedWithTimes, // a copy made by "cp -a": other inodes, the same times
  Copied,          // a copy made by "cp -r": other inodes and times
  OnOtherMedium,   // a copy made by "cp -a" on another file system
  // A copy made by "cp -a" while the removal went on: it missed the earlier
  // first step's file, gone from its hidden name when the copy came to it,
  // and has that step's lattice and the later steps' files, which it came to
  // first.
  CopiedDuringTheRemoval,
  // In place, or in a copy made by "cp -a", with a file of the user's own
  // then put at the name of step 2, whose step file is aside.
  InPlaceWithAFileInTheWay,
  CopiedWithAFileInTheWay,
  // A copy made by "cp -a" with a lattice of the user's own then put at the
  // name of step 0's lattice, which is aside.
  CopiedWithALatticeInTheWay,
  // The folder's files copied by "cp -a" into a backup of the folder that
  // holds an older series of the project, over its files of the same names
  // and beside the others, as "rsync -a" copies them there.
  SyncedOverAnOlderSeries,
};

// Whether the files aside meet files of other bytes at their names in the
// folder reopened: those files aside are the only copies of their steps.
bool FilesInTheWay(TReopened where) {
  return where == TReopened::InPlaceWithAFileInTheWay || where == TReopened::CopiedWithAFileInTheWay ||
         where == TReopened::CopiedWithALatticeInTheWay || where == TReopened::SyncedOverAnOlderSeries;
}

struct TKillCase {
  const char* name;
  TKillAt at;
  // The new first step was in place at the kill: only the new run's files
  // are left; else the earlier series, whole.
  bool newSeries;
  TReopened where = TReopened::InPlace;
  // The project ran unchanged: the new first step has the very bytes of the
  // earlier one.
  bool unchangedFirstStep = false;
  // The steps of the earlier series, each with its lattice.
  int earlierSteps = 3;
};

// The system's tool run with the arguments, as a user types them.
void RunTool(const QString& tool, const QStringList& arguments) {
  QProcess process;
  process.start(tool, arguments);
  ASSERT_TRUE(process.waitForFinished(10000)) << process.errorString().toStdString();
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// The folder copied by the system's cp with the options, to the path.
void CopyFolder(const QString& folder, const QString& to, const QString& options) {
  RunTool("cp", {options, folder, to});
}

// Each step file and side file of "run" in the folder with its contents.
std::map<std::string, std::vector<uint8_t>> StepFileContents(const QString& folder) {
  std::map<std::string, std::vector<uint8_t>> contents;
  for (const auto& [name, inode] : StepFileInodes(folder, "run"))
    contents[name] = ReadBytes(QDir(folder).filePath(QString::fromStdString(name)));
  return contents;
}

// The run over the earlier series of run.vzt killed, and what the kill
// left opened again where it was or elsewhere.
class KillDuringReplacement : public StepOwnerTest {
protected:
  // The run over the earlier series of project (saved), killed at the
  // point: what it left is in folder.
  void RunKilledAt(TKillAt at, const QString& project, const QString& folder) {
    const auto kill = [&] {
      if (!QFileInfo::exists(folder))
        KeepWhatAKillLeaves(dir.path(), folder);
    };
    const auto named = [](const std::string& path) { return QFileInfo(QString::fromStdString(path)).fileName(); };
    int movesAside = 0;
    TCommitCallsScope scope({{},
                             [&](const std::string& from, const std::string& to) {
                               const QString name = named(to);
                               if ((at == TKillAt::BeforeTheFirstStep && name == "run_0000.vzt") ||
                                   (at == TKillAt::BeforeItsLattice && name == "run_0000.hex"))
                                 kill();
                               const int result = SystemCalls.rename(from, to);
                               if (at == TKillAt::BeforeTheRemoval && name == "run_0000.hex")
                                 kill();
                               return result;
                             },
                             {},
                             [&](const std::string& from, const std::string& to) {
                               const bool aside = named(to).startsWith(".run_");
                               movesAside += aside ? 1 : 0;
                               if (aside && ((at == TKillAt::AfterTheNote && movesAside == 1) ||
                                             (at == TKillAt::AmongTheMovesAside && movesAside == 5)))
                                 kill();
                               const int result = SystemCalls.renameNoReplace(from, to);
                               if (aside && at == TKillAt::InTheCheckBeforeTheRun && movesAside == 1)
                                 kill();
                               return result;
                             }});
    if (at == TKillAt::InTheCheckBeforeTheRun) {
      ASSERT_NO_FATAL_FAILURE(BatchRunToClose(project));
    } else {
      calls.messageAnswers = {QMessageBox::Yes};
      ASSERT_NO_FATAL_FAILURE(RunToPause());
    }
  }
  // The folder a kill left at folder, where it is opened again: itself, or a
  // copy beside it or on a medium of the test's own; empty, with why, where
  // no other medium can be had here.
  QString Reopened(const QString& folder, TReopened where, std::string& why) {
    const QString copy = QFileInfo(folder).path() + "/copy";
    const auto withAFileInTheWay = [](const QString& at, const QString& name = "run_0002.vzt") {
      EXPECT_FALSE(QDir(at).exists(name)) << name.toStdString() << " is not aside";
      WriteText(QDir(at).filePath(name), "the user's own\n");
      return at;
    };
    switch (where) {
    case TReopened::InPlace: return folder;
    case TReopened::CopiedWithTimes: CopyFolder(folder, copy, "-a"); return copy;
    case TReopened::Copied: CopyFolder(folder, copy, "-r"); return copy;
    case TReopened::CopiedDuringTheRemoval:
      CopyFolder(folder, copy, "-a");
      for (const QString& name : QDir(copy).entryList({".run_0000.vzt.*"}, QDir::Files | QDir::Hidden))
        EXPECT_TRUE(QFile::remove(QDir(copy).filePath(name))) << name.toStdString();
      return copy;
    case TReopened::InPlaceWithAFileInTheWay: return withAFileInTheWay(folder);
    case TReopened::CopiedWithAFileInTheWay: CopyFolder(folder, copy, "-a"); return withAFileInTheWay(copy);
    case TReopened::CopiedWithALatticeInTheWay:
      CopyFolder(folder, copy, "-a");
      return withAFileInTheWay(copy, "run_0000.hex");
    case TReopened::SyncedOverAnOlderSeries:
      EXPECT_TRUE(QDir(OlderSeriesBackup()).exists("run_0002.vzt")) << "no backup of an older series";
      RunTool("cp", {"-a", folder + "/.", OlderSeriesBackup()});
      return OlderSeriesBackup();
    case TReopened::OnOtherMedium: break;
    }
    const QString mountPoint = mediumPlace.path();
    if (geteuid() != 0) {
      why = "mounting a file system needs root";
      return {};
    }
    medium = std::make_unique<TSmallMedium>(mountPoint, "64m");
    if (!medium->Missing().empty()) {
      why = "no file system can be mounted here: " + medium->Missing();
      return {};
    }
    CopyFolder(folder, mountPoint + "/copy", "-a");
    return mountPoint + "/copy";
  }

  // The saved project, stopped, whose run writes a step at its start and
  // pauses at its first event, and the series of such a run of it in a
  // program started afresh: step 0 from its start, the others of its steps
  // from its pause. The project is then opened as saved in a program started
  // afresh, so that its next run writes step 0 again, byte for byte. With
  // olderSeries, a run before that one wrote an older series, which a copy
  // of the folder by "cp -a" to OlderSeriesBackup() keeps: its steps 1 and
  // 2 were written at the run's second and third events, so that its step 0
  // alone has the bytes of the earlier series' step.
  void SeriesOfAnUnchangedProject(const QString& project, bool olderSeries = false, int steps = 3) {
    main->MINewClick();
    main->Model()->SetStopMode(TFModel::StopOnEvent);
    main->Model()->SetSaveFlags(TFModel::SaveOnGrowth);
    main->Model()->SetSaveStageCount(100000);
    SaveAsFromMenu(project);
    if (olderSeries) {
      Restart();
      OpenFromMenu(project);
      ASSERT_NO_FATAL_FAILURE(RunToPause());
      for (int k = 1; k < 3; ++k) {
        ASSERT_NO_FATAL_FAILURE(RunToPause());
        ASSERT_TRUE(main->SaveStep());
      }
      ASSERT_NO_FATAL_FAILURE(Stop());
      CopyFolder(dir.path(), OlderSeriesBackup(), "-a");
    }
    Restart();
    OpenFromMenu(project);
    if (olderSeries)
      calls.messageAnswers = {QMessageBox::Yes};
    ASSERT_NO_FATAL_FAILURE(RunToPause());
    for (int k = 1; k < steps; ++k)
      ASSERT_TRUE(main->SaveStep());
    ASSERT_NO_FATAL_FAILURE(Stop());
    if (olderSeries) {
      ASSERT_EQ(calls.messages.size(), 1u) << "the question over the older series: " << Messages().toStdString();
      calls.messages.clear();
    }
    Restart();
    OpenFromMenu(project);
    ASSERT_TRUE(calls.messages.empty()) << Messages().toStdString();
  }
  QString OlderSeriesBackup() const { return backups.filePath("backup"); }

  // Each file aside in the folder (the note left out) with its bytes.
  static std::map<QString, std::vector<uint8_t>> FilesAside(const QString& folder) {
    std::map<QString, std::vector<uint8_t>> aside;
    for (const QString& name : QDir(folder).entryList({".run_0*"}, QDir::Files | QDir::Hidden))
      if (!name.endsWith(".lock"))
        aside[name] = ReadBytes(QDir(folder).filePath(name));
    return aside;
  }
  // After an open of the folder whose files at step names were atNames and
  // whose files aside were aside: every file that was aside is still there,
  // byte for byte, aside, back at its name where that was free, or only at
  // its name where a file of its very bytes stood there; no file at
  // a step name changed. Each file left aside where a file of other bytes
  // stands at its name is the only copy of its step: told names it, with
  // that file, which inTheWay keeps with the bytes aside.
  static void ExpectNothingAsideLost(const QString& folder, const std::map<std::string, std::vector<uint8_t>>& atNames,
                                     const std::map<QString, std::vector<uint8_t>>& aside, const QString& told,
                                     std::map<QString, std::vector<uint8_t>>* inTheWay = nullptr) {
    const QDir here(folder);
    const std::map<std::string, std::vector<uint8_t>> now = StepFileContents(folder);
    for (const auto& [name, bytes] : atNames)
      EXPECT_TRUE(now.count(name) && now.at(name) == bytes) << name << " changed";
    for (const auto& [hidden, bytes] : aside) {
      const QString name = hidden.mid(1, hidden.size() - 2 - TEarlierSteps::MarkLength);
      if (!here.exists(hidden)) {
        EXPECT_EQ(ReadBytes(here.filePath(name)), bytes) << hidden.toStdString() << " neither aside nor at its name";
        continue;
      }
      EXPECT_EQ(ReadBytes(here.filePath(hidden)), bytes) << hidden.toStdString();
      if (!atNames.count(name.toStdString()) || atNames.at(name.toStdString()) == bytes)
        continue;
      EXPECT_TRUE(told.contains(here.filePath(hidden)) && told.contains(here.filePath(name)))
          << hidden.toStdString() << " and " << name.toStdString() << " not named: " << told.toStdString();
      if (inTheWay)
        (*inTheWay)[here.filePath(name)] = bytes;
    }
  }

  // Unmounted before its mount point goes.
  QTemporaryDir mediumPlace;
  std::unique_ptr<TSmallMedium> medium;
  QTemporaryDir backups;
};

class KilledReplacement : public KillDuringReplacement, public ::testing::WithParamInterface<TKillCase> {
protected:
  // Where files aside meet files of other bytes at their names, the project
  // opened twice tells of them each time and loses none of them; the files
  // in their way moved elsewhere, as the message says, the next open puts
  // them back and leaves nothing hidden.
  void OpensKeepingEveryFileAside(const QString& project) {
    const QString folder = QFileInfo(project).path();
    std::map<QString, std::vector<uint8_t>> inTheWay;
    for (int open = 0; open < 2; ++open) {
      const std::map<std::string, std::vector<uint8_t>> atNames = StepFileContents(folder);
      const std::map<QString, std::vector<uint8_t>> aside = FilesAside(folder);
      Restart();
      calls.messages.clear();
      OpenFromMenu(project);
      ASSERT_EQ(calls.messages.size(), 1u) << "open " << open << ": " << Messages().toStdString();
      inTheWay.clear();
      ExpectNothingAsideLost(folder, atNames, aside, calls.messages[0].text, &inTheWay);
      ASSERT_FALSE(inTheWay.empty()) << "open " << open << ": no file aside meets another at its name";
    }
    QTemporaryDir elsewhere;
    for (const auto& [path, bytes] : inTheWay)
      ASSERT_TRUE(QFile::rename(path, elsewhere.filePath(QFileInfo(path).fileName()))) << path.toStdString();
    Restart();
    calls.messages.clear();
    OpenFromMenu(project);
    EXPECT_TRUE(calls.messages.empty()) << Messages().toStdString();
    for (const auto& [path, bytes] : inTheWay)
      EXPECT_EQ(ReadBytes(path), bytes) << path.toStdString() << " not back";
    EXPECT_TRUE(HiddenFilesIn(folder).isEmpty()) << HiddenFilesIn(folder).join(' ').toStdString();
  }
};

// The program killed at any instant of the replacement, the project opened
// again, where it was or in a copy of its folder (also on another medium):
// the earlier series is whole, or only the new run's files are left, never a
// mix, and nothing hidden remains. Where files of other bytes came to stand
// at the names of files aside, no open loses one of those (see
// OpensKeepingEveryFileAside).
TEST_P(KilledReplacement, LeavesTheEarlierSeriesWholeOrOnlyTheNewOne) {
  const TKillAt at = GetParam().at;
  const QString project = Path("run.vzt");
  if (GetParam().unchangedFirstStep) {
    ASSERT_NO_FATAL_FAILURE(SeriesOfAnUnchangedProject(project, GetParam().where == TReopened::SyncedOverAnOlderSeries,
                                                       GetParam().earlierSteps));
  } else {
    ASSERT_NO_FATAL_FAILURE(StoppedRunWithSteps(project, GetParam().earlierSteps));
    main->SetCloseWhenStopped(at == TKillAt::InTheCheckBeforeTheRun ? 1 : 0);
    main->Actions().MISave->trigger();
  }
  const std::map<std::string, ino_t> earlier = StepFileInodes(dir.path(), "run");
  ASSERT_TRUE(earlier.count(StepSideFileName("run.vzt", GetParam().earlierSteps - 1).toStdString()))
      << "the earlier steps have their lattices";
  const std::map<std::string, std::vector<uint8_t>> earlierContents = StepFileContents(dir.path());

  QTemporaryDir kills;
  const QString folder = kills.filePath("killed");
  ASSERT_NO_FATAL_FAILURE(RunKilledAt(at, project, folder));
  ASSERT_TRUE(QFileInfo::exists(folder)) << "the kill point was never reached";
  ASSERT_TRUE(QFileInfo::exists(TEarlierSteps::NoteName(QDir(folder).filePath("run.vzt"))));
  const std::vector<uint8_t> newFirstStep = ReadBytes(QDir(folder).filePath("run_0000.vzt"));
  std::string why;
  const QString reopened = Reopened(folder, GetParam().where, why);
  if (reopened.isEmpty())
    GTEST_SKIP() << why;
  if (FilesInTheWay(GetParam().where)) {
    ASSERT_NO_FATAL_FAILURE(OpensKeepingEveryFileAside(QDir(reopened).filePath("run.vzt")));
    return;
  }

  Restart();
  calls.messages.clear();
  OpenFromMenu(QDir(reopened).filePath("run.vzt"));
  EXPECT_TRUE(calls.messages.empty()) << Messages().toStdString();
  if (GetParam().where == TReopened::InPlace) {
    const std::map<std::string, ino_t> now = StepFileInodes(folder, "run");
    if (GetParam().newSeries) {
      EXPECT_TRUE(now.count("run_0000.vzt"));
      for (const auto& [name, inode] : now) {
        EXPECT_EQ(name.rfind("run_0000.", 0), 0u) << name << " of the earlier series";
        EXPECT_NE(inode, earlier.at(name)) << name << " of the earlier series";
      }
    } else {
      EXPECT_EQ(now, earlier);
    }
  } else {
    // Other files there: the series is told by what the files hold.
    const std::map<std::string, std::vector<uint8_t>> now = StepFileContents(reopened);
    if (GetParam().newSeries) {
      ASSERT_EQ(newFirstStep == earlierContents.at("run_0000.vzt"), GetParam().unchangedFirstStep);
      ASSERT_TRUE(now.count("run_0000.vzt"));
      EXPECT_EQ(now.at("run_0000.vzt"), newFirstStep);
      for (const auto& [name, bytes] : now)
        EXPECT_EQ(name.rfind("run_0000.", 0), 0u) << name << " of the earlier series";
    } else {
      EXPECT_TRUE(now == earlierContents) << "the earlier series is not back whole";
    }
  }
  EXPECT_TRUE(HiddenFilesIn(reopened).isEmpty()) << HiddenFilesIn(reopened).join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KilledReplacement,
    ::testing::Values(
        TKillCase{"after the note", TKillAt::AfterTheNote, false},
        TKillCase{"among the moves aside", TKillAt::AmongTheMovesAside, false},
        TKillCase{"before the first step", TKillAt::BeforeTheFirstStep, false},
        TKillCase{"before its lattice", TKillAt::BeforeItsLattice, true},
        TKillCase{"before the removal", TKillAt::BeforeTheRemoval, true},
        TKillCase{"in the check before a batch run", TKillAt::InTheCheckBeforeTheRun, false},
        TKillCase{"among the moves aside, copied by cp -a", TKillAt::AmongTheMovesAside, false,
                  TReopened::CopiedWithTimes},
        TKillCase{"among the moves aside, copied by cp -r", TKillAt::AmongTheMovesAside, false, TReopened::Copied},
        TKillCase{"before the first step, copied by cp -r", TKillAt::BeforeTheFirstStep, false, TReopened::Copied},
        TKillCase{"before the first step, on another medium", TKillAt::BeforeTheFirstStep, false,
                  TReopened::OnOtherMedium},
        TKillCase{"in the check before a batch run, copied by cp -r", TKillAt::InTheCheckBeforeTheRun, false,
                  TReopened::Copied},
        TKillCase{"before its lattice, on another medium", TKillAt::BeforeItsLattice, true, TReopened::OnOtherMedium},
        TKillCase{"before the removal, copied by cp -a", TKillAt::BeforeTheRemoval, true, TReopened::CopiedWithTimes},
        TKillCase{"before the removal, copied by cp -r", TKillAt::BeforeTheRemoval, true, TReopened::Copied},
        TKillCase{"unchanged, after the note, copied by cp -a", TKillAt::AfterTheNote, false,
                  TReopened::CopiedWithTimes, true},
        TKillCase{"unchanged, among the moves aside, copied by cp -a", TKillAt::AmongTheMovesAside, false,
                  TReopened::CopiedWithTimes, true},
        TKillCase{"unchanged, before the first step, copied by cp -a", TKillAt::BeforeTheFirstStep, false,
                  TReopened::CopiedWithTimes, true},
        TKillCase{"unchanged, before its lattice, copied by cp -a", TKillAt::BeforeItsLattice, true,
                  TReopened::CopiedWithTimes, true},
        TKillCase{"unchanged, before the removal, copied by cp -a", TKillAt::BeforeTheRemoval, true,
                  TReopened::CopiedWithTimes, true},
        TKillCase{"unchanged, before the removal, copied by cp -r", TKillAt::BeforeTheRemoval, true, TReopened::Copied,
                  true},
        TKillCase{"unchanged, before its lattice, on another medium", TKillAt::BeforeItsLattice, true,
                  TReopened::OnOtherMedium, true},
        TKillCase{"unchanged, before the removal", TKillAt::BeforeTheRemoval, true, TReopened::InPlace, true},
        TKillCase{"copied during the removal", TKillAt::BeforeTheRemoval, true, TReopened::CopiedDuringTheRemoval},
        TKillCase{"unchanged, copied during the removal", TKillAt::BeforeTheRemoval, true,
                  TReopened::CopiedDuringTheRemoval, true},
        TKillCase{"among the moves aside, a file put in the way", TKillAt::AmongTheMovesAside, false,
                  TReopened::InPlaceWithAFileInTheWay},
        TKillCase{"unchanged, among the moves aside, copied by cp -a, a file put in the way",
                  TKillAt::AmongTheMovesAside, false, TReopened::CopiedWithAFileInTheWay, true},
        TKillCase{"unchanged, among the moves aside, synced over an older series", TKillAt::AmongTheMovesAside, false,
                  TReopened::SyncedOverAnOlderSeries, true},
        TKillCase{"unchanged, before the removal, synced over an older series", TKillAt::BeforeTheRemoval, true,
                  TReopened::SyncedOverAnOlderSeries, true},
        // Every file aside meets the older series: the step 0 files its very
        // bytes, step 1's files other bytes. Once those are moved away, the
        // folder looks as if the new first step had gone in place.
        TKillCase{"unchanged, two steps, before the first step, synced over an older series",
                  TKillAt::BeforeTheFirstStep, false, TReopened::SyncedOverAnOlderSeries, true, 2},
        // One step: its two files are all the moves aside.
        TKillCase{"one step, unchanged, after the moves aside, copied by cp -a, a lattice put in the way",
                  TKillAt::BeforeTheFirstStep, false, TReopened::CopiedWithALatticeInTheWay, true, 1}),
    CaseName());

struct TUnchangedCase {
  const char* name;
  TKillAt at;
  TReopened where;
  // The note as the build before wrote it: with no content for a new first
  // step of the earlier one's bytes.
  bool noContentKept = false;
};

// The note beside the project rewritten as the build before wrote it for a
// new first step of the earlier one's bytes: its content all zeros.
void WithoutTheFirstStepsContent(const QString& project) {
  const QString note = TEarlierSteps::NoteName(project);
  const std::vector<uint8_t> bytes = ReadBytes(note);
  std::string text(bytes.begin(), bytes.end());
  // "first <step> <identity> <size> <content>\n"
  const size_t content = text.find('\n', text.find("\nfirst ") + 1) - 64;
  ASSERT_EQ(text.compare(0, 23, "Kestovar step series 3\n"), 0) << text;
  text.replace(content, 64, std::string(64, '0'));
  ASSERT_TRUE(QFile::remove(note));
  WriteText(note, text);
  ASSERT_TRUE(QFile::setPermissions(note, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

class KilledReplacementOfAnUnchangedProject : public KillDuringReplacement,
                                              public ::testing::WithParamInterface<TUnchangedCase> {
protected:
  // A batch run of the program itself over the project, on a machine without
  // a display (where it closes at its stop).
  static TProgramRun BatchRun(const QString& project, const QString& settings) {
    return RunProgram({"-r", project}, settings, WaitTimeout, {}, false, TScreen::None);
  }
  // Where files aside meet files of other bytes at their names, a batch run
  // of the project, twice, tells of them on its error output, loses none of
  // them and ends failed before it computes: its series could not replace
  // the earlier one whole.
  void EndsTwiceKeepingEveryFileAside(const QString& project) {
    const QString folder = QFileInfo(project).path();
    for (int each = 0; each < 2; ++each) {
      const std::map<std::string, std::vector<uint8_t>> atNames = StepFileContents(folder);
      const std::map<QString, std::vector<uint8_t>> aside = FilesAside(folder);
      const TProgramRun run = BatchRun(project, Path("config"));
      ASSERT_TRUE(run.finished) << "the run waits: " << run.told.toStdString();
      EXPECT_EQ(run.exitCode, TFMain::BatchRunFailed) << run.told.toStdString();
      const QString told = WithoutBatchLeads(run.told, project);
      EXPECT_TRUE(told.contains(QString::fromUtf8("не запущен"))) << told.toStdString();
      std::map<QString, std::vector<uint8_t>> inTheWay;
      ExpectNothingAsideLost(folder, atNames, aside, told, &inTheWay);
      EXPECT_FALSE(inTheWay.empty()) << "run " << each << ": no file aside meets another at its name";
    }
  }
};

// A project run again unchanged writes its first step with the very bytes of
// the earlier one. However the run was killed over the earlier series, the
// folder, where it was or copied by "cp -a", takes the next batch run: it
// ends well, leaving its own series whole and no file hidden. Only where
// files of other bytes came to stand at the names of files aside does it
// end failed, losing none of those (EndsTwiceKeepingEveryFileAside).
TEST_P(KilledReplacementOfAnUnchangedProject, TakesTheNextBatchRun) {
  const QString project = Path("run.vzt");
  ASSERT_NO_FATAL_FAILURE(SeriesOfAnUnchangedProject(project, GetParam().where == TReopened::SyncedOverAnOlderSeries));
  // The series a batch run of the project writes where it is alone.
  QTemporaryDir alone;
  ASSERT_TRUE(QFile::copy(project, alone.filePath("run.vzt")));
  QTemporaryDir kills;
  const QString folder = kills.filePath("killed");
  ASSERT_NO_FATAL_FAILURE(RunKilledAt(GetParam().at, project, folder));
  ASSERT_TRUE(QFileInfo::exists(TEarlierSteps::NoteName(QDir(folder).filePath("run.vzt"))));
  if (GetParam().noContentKept) {
    ASSERT_NO_FATAL_FAILURE(WithoutTheFirstStepsContent(QDir(folder).filePath("run.vzt")));
  }
  std::string why;
  const QString reopened = Reopened(folder, GetParam().where, why);
  if (reopened.isEmpty())
    GTEST_SKIP() << why;
  main.reset();
  if (FilesInTheWay(GetParam().where)) {
    ASSERT_NO_FATAL_FAILURE(EndsTwiceKeepingEveryFileAside(QDir(reopened).filePath("run.vzt")));
    return;
  }

  const TProgramRun own = BatchRun(alone.filePath("run.vzt"), Path("config"));
  ASSERT_TRUE(own.finished && own.exitCode == 0) << own.told.toStdString();
  std::map<std::string, ino_t> series = StepFileInodes(alone.path(), "run");
  ASSERT_TRUE(series.count("run_0000.hex")) << "its first step has its lattice";
  const TProgramRun run = BatchRun(QDir(reopened).filePath("run.vzt"), Path("config"));
  ASSERT_TRUE(run.finished) << "the run waits: " << run.told.toStdString();
  EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
  EXPECT_EQ(run.exitCode, 0) << run.told.toStdString();
  EXPECT_TRUE(run.told.isEmpty()) << run.told.toStdString();
  EXPECT_TRUE(HiddenFilesIn(reopened).isEmpty()) << HiddenFilesIn(reopened).join(' ').toStdString();
  // Each of its steps, and no other file of a series.
  std::map<std::string, ino_t> now = StepFileInodes(reopened, "run");
  for (auto* each : {&series, &now})
    for (auto& [name, inode] : *each)
      inode = 0;
  EXPECT_EQ(now, series);
  for (const auto& [name, inode] : now) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".vzt") == 0) {
      EXPECT_EQ(ReadStoredStepCounter(QDir(reopened).filePath(QString::fromStdString(name)).toStdString()),
                std::stoi(name.substr(4, 4)) + 1)
          << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KilledReplacementOfAnUnchangedProject,
    ::testing::Values(
        TUnchangedCase{"after the note", TKillAt::AfterTheNote, TReopened::InPlace},
        TUnchangedCase{"among the moves aside", TKillAt::AmongTheMovesAside, TReopened::InPlace},
        TUnchangedCase{"before the first step", TKillAt::BeforeTheFirstStep, TReopened::InPlace},
        TUnchangedCase{"before its lattice", TKillAt::BeforeItsLattice, TReopened::InPlace},
        TUnchangedCase{"before the removal", TKillAt::BeforeTheRemoval, TReopened::InPlace},
        TUnchangedCase{"after the note, copied by cp -a", TKillAt::AfterTheNote, TReopened::CopiedWithTimes},
        TUnchangedCase{"among the moves aside, copied by cp -a", TKillAt::AmongTheMovesAside,
                       TReopened::CopiedWithTimes},
        TUnchangedCase{"before the first step, copied by cp -a", TKillAt::BeforeTheFirstStep,
                       TReopened::CopiedWithTimes},
        TUnchangedCase{"before its lattice, copied by cp -a", TKillAt::BeforeItsLattice, TReopened::CopiedWithTimes},
        TUnchangedCase{"before the removal, copied by cp -a", TKillAt::BeforeTheRemoval, TReopened::CopiedWithTimes},
        TUnchangedCase{"copied by cp -a during the removal", TKillAt::BeforeTheRemoval,
                       TReopened::CopiedDuringTheRemoval},
        TUnchangedCase{"before its lattice, copied by cp -a, the note of the build before", TKillAt::BeforeItsLattice,
                       TReopened::CopiedWithTimes, true},
        TUnchangedCase{"before the removal, copied by cp -r, the note of the build before", TKillAt::BeforeTheRemoval,
                       TReopened::Copied, true},
        TUnchangedCase{"among the moves aside, copied by cp -a, a file put in the way", TKillAt::AmongTheMovesAside,
                       TReopened::CopiedWithAFileInTheWay},
        TUnchangedCase{"among the moves aside, synced over an older series", TKillAt::AmongTheMovesAside,
                       TReopened::SyncedOverAnOlderSeries}),
    CaseName());

// Who else the note of a replacement is open to, after a kill among the moves
// aside.
enum class TNoteOpenTo {
  All,         // "chmod -R a+rwX" on the project's folder
  AnotherUser, // the note given to another user
};

struct TNotActedOnCase {
  const char* name;
  TNoteOpenTo openTo;
  bool commandLine; // "-r", else "Старт" and "Да" to the question
  // Among the moves aside (4 files aside) or after them (every earlier file
  // aside, none left at a step's name for a run to replace).
  TKillAt killedAt = TKillAt::AmongTheMovesAside;
};

class NoteNotActedOn : public KillDuringReplacement, public ::testing::WithParamInterface<TNotActedOnCase> {};

// A note that others could have written is not acted on: the open leaves it
// and the files it set aside. A run over the earlier series then writes no
// note of its own over it, which would hide those files for good, nor,
// where every earlier file is aside, takes their names: it names the note
// and the files aside and goes without step files, a batch run ending
// failed before it computes, every file left as it is. The user's own note,
// kept from the others again, is acted on at the next open.
TEST_P(NoteNotActedOn, IsNotWrittenOverAndIsNamedWithTheFilesAside) {
  const TNotActedOnCase& c = GetParam();
  if (c.openTo == TNoteOpenTo::AnotherUser && geteuid() != 0)
    GTEST_SKIP() << "giving a file to another user needs root";
  const QString project = Path("run.vzt");
  ASSERT_NO_FATAL_FAILURE(StoppedRunWithSteps(project, 3));
  main->Actions().MISave->trigger();
  const std::map<std::string, std::vector<uint8_t>> earlierContents = StepFileContents(dir.path());
  QTemporaryDir kills;
  const QString folder = kills.filePath("killed");
  ASSERT_NO_FATAL_FAILURE(RunKilledAt(c.killedAt, project, folder));
  const QString killed = QDir(folder).filePath("run.vzt");
  const QString note = TEarlierSteps::NoteName(killed);
  const bool allAside = c.killedAt == TKillAt::BeforeTheFirstStep;
  const int asideCount = allAside ? 6 : 4;
  if (c.openTo == TNoteOpenTo::All) {
    ASSERT_NO_FATAL_FAILURE(RunTool("chmod", {"-R", "a+rwX", folder}));
  } else {
    ASSERT_EQ(chown(QFile::encodeName(note).constData(), 65534, 65534), 0);
  }
  QStringList aside = HiddenFilesIn(folder);
  ASSERT_TRUE(aside.removeOne(QFileInfo(note).fileName()));
  ASSERT_EQ(aside.size(), asideCount) << aside.join(' ').toStdString();
  const std::map<std::string, std::vector<uint8_t>> before = StepFileContents(folder);
  const std::vector<uint8_t> noteBytes = ReadBytes(note);

  QString told;
  if (c.commandLine) {
    main.reset();
    const TProgramRun run = RunProgram({"-r", killed}, Path("config"), WaitTimeout, {}, false, TScreen::None);
    ASSERT_TRUE(run.finished) << "the run waits: " << run.told.toStdString();
    EXPECT_EQ(run.exitCode, TFMain::BatchRunFailed) << run.told.toStdString();
    told = WithoutBatchLeads(run.told, killed);
    EXPECT_TRUE(told.contains(QString::fromUtf8("не запущен"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QString::fromUtf8("прекращ"))) << "it never computed: " << told.toStdString();
  } else {
    Restart();
    calls.messages.clear();
    OpenFromMenu(killed);
    EXPECT_TRUE(calls.messages.empty()) << Messages().toStdString();
    // No earlier step at its name: nothing to ask about replacing.
    if (!allAside)
      calls.messageAnswers = {QMessageBox::Yes};
    ASSERT_NO_FATAL_FAILURE(RunToPause());
    ASSERT_EQ(calls.messages.size(), allAside ? 1u : 2u) << Messages().toStdString();
    told = calls.messages.back().text;
    EXPECT_TRUE(
        told.contains(QString::fromUtf8(allAside ? "расчет пойдет без записи шагов" : "Расчет идет без записи шагов")))
        << told.toStdString();
    EXPECT_EQ(main->StatusText(2), QString::fromUtf8("шаги не записываются"));
  }
  EXPECT_TRUE(told.contains(note + ": ")) << told.toStdString();
  // The first few by name, and how many.
  for (const QString& name : aside.mid(0, 3))
    EXPECT_TRUE(told.contains(QDir(folder).filePath(name))) << name.toStdString() << ": " << told.toStdString();
  EXPECT_TRUE(told.contains(QString("(%1 %2)").arg(QString::fromUtf8("всего")).arg(asideCount))) << told.toStdString();
  EXPECT_EQ(ReadBytes(note), noteBytes);
  EXPECT_EQ(StepFileContents(folder), before);
  QStringList hidden = HiddenFilesIn(folder);
  ASSERT_TRUE(hidden.removeOne(QFileInfo(note).fileName())) << "the note stays";
  EXPECT_EQ(hidden, aside);
  if (c.openTo != TNoteOpenTo::All)
    return;

  ASSERT_NO_FATAL_FAILURE(RunTool("chmod", {"go-w", note}));
  Restart();
  OpenFromMenu(killed);
  EXPECT_TRUE(HiddenFilesIn(folder).isEmpty()) << HiddenFilesIn(folder).join(' ').toStdString();
  EXPECT_TRUE(StepFileContents(folder) == earlierContents) << "the earlier series is not back whole";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoteNotActedOn,
    ::testing::Values(TNotActedOnCase{"open to all, start and yes", TNoteOpenTo::All, false},
                      TNotActedOnCase{"open to all, command line", TNoteOpenTo::All, true},
                      TNotActedOnCase{"another user's, start and yes", TNoteOpenTo::AnotherUser, false},
                      TNotActedOnCase{"another user's, command line", TNoteOpenTo::AnotherUser, true},
                      TNotActedOnCase{"every file aside, open to all, start", TNoteOpenTo::All, false,
                                      TKillAt::BeforeTheFirstStep},
                      TNotActedOnCase{"every file aside, open to all, command line", TNoteOpenTo::All, true,
                                      TKillAt::BeforeTheFirstStep}),
    CaseName());

struct TLeftInACopyCase {
  const char* name;
  // The file of step 2 that is aside ("run_0002.vzt" or "run_0002.hex").
  const char* file;
  // Its name is taken by a copy of it put back by hand, else the file aside
  // is cut short (a copy that did not end).
  bool nameTaken;
  // What the run that would replace the series says of it, where it stays.
  const char* told;
};

class FileLeftAsideInACopy : public KillDuringReplacement, public ::testing::WithParamInterface<TLeftInACopyCase> {};

// A file aside in a copy of the folder that cannot go back: the other files
// go back. One whose very bytes were put back at its name by hand is no
// only copy: it goes, with the note, and nothing stays hidden. One that
// cannot be told for the file moved aside (cut short) stays aside with the
// note that knows of it, and the run that would replace the series names
// it, as where the folder stayed put.
TEST_P(FileLeftAsideInACopy, KeepsTheNoteAndIsNamed) {
  const TLeftInACopyCase& c = GetParam();
  const QString project = Path("run.vzt");
  ASSERT_NO_FATAL_FAILURE(StoppedRunWithSteps(project, 3));
  main->Actions().MISave->trigger();
  QTemporaryDir kills;
  const QString folder = kills.filePath("killed");
  ASSERT_NO_FATAL_FAILURE(RunKilledAt(TKillAt::AmongTheMovesAside, project, folder));
  std::string why;
  const QString copy = Reopened(folder, TReopened::Copied, why);
  ASSERT_FALSE(copy.isEmpty()) << why;
  const QString file = QString::fromUtf8(c.file);
  const QStringList aside = QDir(copy).entryList({"." + file + ".*"}, QDir::Files | QDir::Hidden);
  ASSERT_EQ(aside.size(), 1) << HiddenFilesIn(copy).join(' ').toStdString();
  const QString hidden = QDir(copy).filePath(aside[0]);
  if (c.nameTaken) {
    ASSERT_TRUE(QFile::copy(hidden, QDir(copy).filePath(file)));
  } else {
    ASSERT_TRUE(QFile::resize(hidden, QFileInfo(hidden).size() / 2));
  }
  const QString copiedProject = QDir(copy).filePath("run.vzt");
  const QString note = TEarlierSteps::NoteName(copiedProject);

  Restart();
  calls.messages.clear();
  OpenFromMenu(copiedProject);
  EXPECT_TRUE(calls.messages.empty()) << Messages().toStdString();
  for (const char* name : {"run_0000.vzt", "run_0000.hex", "run_0001.vzt", "run_0001.hex", "run_0002.vzt"})
    EXPECT_TRUE(QDir(copy).exists(name)) << name;
  if (c.nameTaken) {
    EXPECT_TRUE(HiddenFilesIn(copy).isEmpty()) << HiddenFilesIn(copy).join(' ').toStdString();
    return;
  }
  EXPECT_TRUE(QFileInfo::exists(hidden));
  EXPECT_TRUE(QFileInfo::exists(note)) << "dropped while a file it names is aside";

  calls.messageAnswers = {QMessageBox::Yes};
  ASSERT_NO_FATAL_FAILURE(RunToPause());
  ASSERT_EQ(calls.messages.size(), 2u) << Messages().toStdString();
  EXPECT_TRUE(calls.messages[1].text.contains(hidden + ": " + QString::fromUtf8(c.told)))
      << calls.messages[1].text.toStdString();
  EXPECT_TRUE(QFileInfo::exists(hidden));
  EXPECT_TRUE(QFileInfo::exists(note));
}

INSTANTIATE_TEST_SUITE_P(Cases, FileLeftAsideInACopy,
                         ::testing::Values(TLeftInACopyCase{"its name taken by its copy", "run_0002.vzt", true, ""},
                                           TLeftInACopyCase{"cut short", "run_0002.hex", false,
                                                            "не возвращен под имя \"run_0002.hex\" (не тот файл, "
                                                            "что был отложен)"}),
                         CaseName());

// What keeps the new series from replacing the earlier one, if anything.
enum class TKeptBy {
  Nothing,
  BusyStep,      // the system answers the move of step 1 as for a mount point
  ImmutableStep, // step 1 is immutable ("chattr +i")
  NameOfNewStep, // the new first step cannot take its name (a medium turned read-only)
};

struct TWindowRunCase {
  const char* name;
  TKeptBy by;
  // The step whose file the message names after its heading, with the
  // system's reason, and how the message ends.
  int step;
  const char* heading;
  int reason;
  const char* ending;
};

class WindowRunOverAnEarlierSeries : public StepOwnerTest, public ::testing::WithParamInterface<TWindowRunCase> {};

// "Старт" over an earlier series asks its question. After "Да" the new
// series replaces it whole: none of its files is left, at its names or
// hidden. Where the system will not let one of them go, or the new first
// step cannot go in place, the run goes on saying which file and why, and
// the earlier series stays whole.
TEST_P(WindowRunOverAnEarlierSeries, ReplacesItWholeOrNotAtAll) {
  const TWindowRunCase& c = GetParam();
  if (c.by == TKeptBy::ImmutableStep && geteuid() != 0)
    GTEST_SKIP() << "making a file immutable needs root";
  const QString project = Path("run.vzt");
  ASSERT_NO_FATAL_FAILURE(StoppedRunWithSteps(project, 3));
  main->Actions().MISave->trigger();
  const std::map<std::string, ino_t> earlier = StepFileInodes(dir.path(), "run");
  const QString named = StepFileName(project, c.step);
  TImmutableFile immutable;
  if (c.by == TKeptBy::ImmutableStep && !immutable.Set(named))
    GTEST_SKIP() << "no immutable file here: " << std::strerror(errno);
  const std::string refused = QFile::encodeName(named).toStdString();
  const auto refuse = [&](const std::string& path, TKeptBy by) {
    errno = c.reason;
    return c.by == by && path == refused;
  };
  TCommitCallsScope scope({{},
                           [&](const std::string& from, const std::string& to) {
                             return refuse(to, TKeptBy::NameOfNewStep) ? -1 : SystemCalls.rename(from, to);
                           },
                           {},
                           [&](const std::string& from, const std::string& to) {
                             return refuse(from, TKeptBy::BusyStep) ? -1 : SystemCalls.renameNoReplace(from, to);
                           }});
  calls.messages.clear();
  calls.messageAnswers = {QMessageBox::Yes};
  ASSERT_NO_FATAL_FAILURE(RunToPause());

  ASSERT_FALSE(calls.messages.empty());
  EXPECT_EQ(calls.messages[0].buttons, QMessageBox::Yes | QMessageBox::No) << "the question";
  const std::map<std::string, ino_t> now = StepFileInodes(dir.path(), "run");
  if (c.by == TKeptBy::Nothing) {
    EXPECT_EQ(calls.messages.size(), 1u) << Messages().toStdString();
    EXPECT_TRUE(now.count("run_0000.vzt"));
    for (const auto& [name, inode] : now) {
      EXPECT_EQ(name.rfind("run_0000.", 0), 0u) << name << " of the earlier series";
      EXPECT_NE(inode, earlier.at(name)) << name << " of the earlier series";
    }
  } else {
    ASSERT_EQ(calls.messages.size(), 2u) << Messages().toStdString();
    const QString& told = calls.messages[1].text;
    EXPECT_TRUE(told.contains(QString::fromUtf8(c.heading) + "\n" + named + ": " +
                              QString::fromLocal8Bit(std::strerror(c.reason))))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QString::fromUtf8(c.ending))) << told.toStdString();
    EXPECT_EQ(now, earlier);
  }
  EXPECT_TRUE(HiddenFilesIn(dir.path()).isEmpty()) << HiddenFilesIn(dir.path()).join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowRunOverAnEarlierSeries,
    ::testing::Values(TWindowRunCase{"nothing kept", TKeptBy::Nothing, 0, "", 0, ""},
                      TWindowRunCase{"a step the system keeps busy", TKeptBy::BusyStep, 1, "нельзя заменить:", EBUSY,
                                     "Расчет идет без записи шагов, файлы шагов прежнего расчета остались прежними."},
                      TWindowRunCase{"an immutable step", TKeptBy::ImmutableStep, 1, "нельзя заменить:", EPERM,
                                     "Расчет идет без записи шагов, файлы шагов прежнего расчета остались прежними."},
                      TWindowRunCase{"the new first step kept from its name", TKeptBy::NameOfNewStep, 0,
                                     "Ошибка записи в файл.", EROFS,
                                     "Шаг расчета \"run_0000.vzt\" не записан, файлы на диске остались прежними."}),
    CaseName());

struct TLeftAsideCase {
  const char* name;
  bool commandLine; // "-r" set to close when stopped, else "Старт" and "Да"
};

class FileLeftAside : public StepOwnerTest, public ::testing::WithParamInterface<TLeftAsideCase> {};

// An earlier file that the system keeps once it is aside (made immutable
// there) cannot be removed: the new series stands all the same, whole, and
// the run goes on (a batch run ends well), naming the file that is left; the
// note stays with it, and the next open of the project removes it.
TEST_P(FileLeftAside, IsRemovedAtTheNextOpen) {
  if (geteuid() != 0)
    GTEST_SKIP() << "making a file immutable needs root";
  const QString project = Path("run.vzt");
  ASSERT_NO_FATAL_FAILURE(StoppedRunWithSteps(project, 3));
  main->SetCloseWhenStopped(GetParam().commandLine ? 1 : 0);
  main->Actions().MISave->trigger();
  const std::map<std::string, ino_t> earlier = StepFileInodes(dir.path(), "run");
  const std::string step1 = QFile::encodeName(StepFileName(project, 1)).toStdString();
  std::optional<TImmutableFile> immutable;
  QString aside;
  bool kept = false;
  int refusal = 0;
  QString told;
  // A batch run's check before it computes moves the file aside and back
  // once first.
  int moves = GetParam().commandLine ? 2 : 1;
  {
    TCommitCallsScope scope({{}, {}, {}, [&](const std::string& from, const std::string& to) {
                               const int result = SystemCalls.renameNoReplace(from, to);
                               if (result == 0 && from == step1 && --moves == 0) {
                                 aside = QString::fromStdString(to);
                                 kept = immutable.emplace().Set(aside);
                                 refusal = kept ? 0 : errno;
                               }
                               return result;
                             }});
    if (GetParam().commandLine) {
      ASSERT_NO_FATAL_FAILURE(BatchRunToClose(project, &told));
    } else {
      calls.messageAnswers = {QMessageBox::Yes};
      ASSERT_NO_FATAL_FAILURE(RunToPause());
      ASSERT_EQ(calls.messages.size(), 2u) << Messages().toStdString();
      told = calls.messages[1].text;
    }
  }
  ASSERT_FALSE(aside.isEmpty()) << "the earlier step never went aside: " << told.toStdString();
  if (!kept)
    GTEST_SKIP() << "no immutable file here: " << std::strerror(refusal);
  EXPECT_TRUE(told.contains(QString::fromUtf8("удалены не все:\n") + aside + ": " +
                            QString::fromLocal8Bit(std::strerror(EPERM))))
      << told.toStdString();
  EXPECT_EQ(main->ExitStatus(), 0);
  // The run's series, a step at its end too where the run closes.
  const std::map<std::string, ino_t> now = StepFileInodes(dir.path(), "run");
  EXPECT_TRUE(now.count("run_0000.vzt"));
  for (const auto& [name, inode] : earlier)
    EXPECT_TRUE(
        std::none_of(now.begin(), now.end(), [&inode = inode](const auto& each) { return each.second == inode; }))
        << name << " of the earlier series";
  const QString note = TEarlierSteps::NoteName(project);
  QStringList left = {QFileInfo(aside).fileName(), QFileInfo(note).fileName()};
  left.sort();
  QStringList hidden = HiddenFilesIn(dir.path());
  hidden.sort();
  EXPECT_EQ(hidden, left);

  immutable.reset();
  Restart();
  calls.messages.clear();
  OpenFromMenu(project);
  EXPECT_TRUE(calls.messages.empty()) << Messages().toStdString();
  EXPECT_EQ(StepFileInodes(dir.path(), "run"), now);
  EXPECT_TRUE(HiddenFilesIn(dir.path()).isEmpty()) << HiddenFilesIn(dir.path()).join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, FileLeftAside,
                         ::testing::Values(TLeftAsideCase{"start and yes", false},
                                           TLeftAsideCase{"command line", true}),
                         CaseName());

struct TEarlierFormatCase {
  const char* name;
  // The new first step the note names is the file at its name.
  bool firstStepInPlace;
};

class NoteOfTheEarlierFormat : public StepOwnerTest, public ::testing::WithParamInterface<TEarlierFormatCase> {};

// A note that an earlier build wrote names no hidden names: its files were
// removed at their own names. The open still acts on it as that build did:
// with its first step in place the rest of the earlier series goes, else
// the note goes, removing nothing.
TEST_P(NoteOfTheEarlierFormat, IsFinishedOrDroppedAsBefore) {
  const QString project = Path("run.vzt");
  ASSERT_NO_FATAL_FAILURE(ProjectWithSteps(project, 4));
  main->MINewClick();
  const QString firstStep = StepFileName(project, 0);
  std::string text = NoteHead(0, GetParam().firstStepInPlace ? TEarlierSteps::FileIdentity(firstStep) : 1);
  for (int k = 3; k >= 1; --k)
    text += NoteLine(project, k);
  const QString note = TEarlierSteps::NoteName(project);
  WriteText(note, text);
  ASSERT_EQ(chmod(QFile::encodeName(note).constData(), 0600), 0);
  const std::map<std::string, ino_t> before = StepFileInodes(dir.path(), "run");
  ASSERT_TRUE(before.count("run_0003.vzt"));

  Restart();
  calls.messages.clear();
  OpenFromMenu(project);
  EXPECT_TRUE(calls.messages.empty()) << Messages().toStdString();
  std::map<std::string, ino_t> expected = before;
  if (GetParam().firstStepInPlace)
    for (auto each = expected.begin(); each != expected.end();)
      each = each->first.rfind("run_0000.", 0) == 0 ? std::next(each) : expected.erase(each);
  EXPECT_EQ(StepFileInodes(dir.path(), "run"), expected);
  EXPECT_FALSE(QFileInfo::exists(note));
}

INSTANTIATE_TEST_SUITE_P(Cases, NoteOfTheEarlierFormat,
                         ::testing::Values(TEarlierFormatCase{"first step in place", true},
                                           TEarlierFormatCase{"first step not the one named", false}),
                         CaseName());

} // namespace stepowners
