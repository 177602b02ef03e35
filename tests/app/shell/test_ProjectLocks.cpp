// Two programs and one project, driven through the main window's commands: a
// program that does not hold a project writes none of its files (project,
// lattice side file, step files), whoever holds it and however its lock file
// looks; and a project whose lock cannot be held anywhere says so when it
// opens, while "Сохранить как" elsewhere still works.
#include "support/CloneDialog.h"
#include "support/ProjectTestSupport.h"
#include "shell/actions/MainActions.h"

#include "model/breakdown/ProjectBase.h"
#include "model/store/LatticeSideFile.h"
#include "shell/FormCloneProject.h"
#include "shell/ProjectLock.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include <sched.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../../support/SettingsFolder.h"
#include "../../support/SmallMedium.h"

using namespace projecttest;

// Named: the unity build puts this file together with others.
namespace projectlocks {

const QString HeldElsewhere = QString::fromUtf8("Проект уже открыт в другом окне программы: ");
const QString WriteError = QString::fromUtf8("Ошибка записи в файл.");
const QString StepNotWritten = QString::fromUtf8("Шаг расчета не записан: ");
const QString RunGoesOn = QString::fromUtf8("Расчет продолжается без записи шагов");

constexpr uid_t Nobody = 65534;

// While it lives, this thread touches files as the user "nobody" would, with
// settings of that user's own: the main window runs on this thread, and the
// workers it starts inherit the user. Only root may act so.
class TAsAnotherUser {
public:
  explicit TAsAnotherUser(const QString& settingsFolder) : settings(settingsFolder) {
    setfsgid(Nobody);
    setfsuid(Nobody);
  }
  ~TAsAnotherUser() {
    setfsuid(0);
    setfsgid(0);
  }
  TAsAnotherUser(const TAsAnotherUser&) = delete;
  TAsAnotherUser& operator=(const TAsAnotherUser&) = delete;

private:
  TSettingsFolder settings;
};

// Every name in a folder (hidden ones, symlinks and folders too) with what it holds.
std::map<QString, std::vector<uint8_t>> Contents(const QString& folder) {
  std::map<QString, std::vector<uint8_t>> contents;
  const QDir dir(folder);
  for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
    contents[name] = ReadBytes(dir.filePath(name));
  return contents;
}

class ProjectLockTest : public ProjectWindowTest {
protected:
  bool SaveAs(const QString& path) {
    main->UpdateCaption(path);
    return main->MISaveClick(TSaveSender::Button);
  }

  // A new project of a model that stops at its breakdown.
  void NewProject() {
    main->MINewClick();
    main->Model()->SetStopMode(TFModel::StopOnEvent);
  }

  // A project of a run to its breakdown, with a step file at every
  // new element and the paused run saved with its lattice.
  void WriteRunProject(const QString& path) {
    NewProject();
    main->Model()->SetSaveFlags(TFModel::SaveOnGrowth);
    main->Model()->SetSaveStageCount(1);
    ASSERT_TRUE(SaveAs(path));
    RunToPause();
    ASSERT_TRUE(main->MISaveClick(TSaveSender::Button));
    ASSERT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
  }

  // The data of a step file written during a run: the run comes back paused.
  void LoadDataFromMenu(const QString& path) {
    calls.fileAnswers = {path};
    main->Actions().MILoadData->trigger();
    ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcPaused; }));
  }
};

// --- a project held elsewhere -----------------------------------------------

struct THolder {
  const char* what;
  // Makes the holder of run.vzt beside the project.
  std::function<bool(const QString& project, std::unique_ptr<TProjectLock>&)> hold;
  // The second program acts as another user.
  bool anotherUser;
};

void PrintTo(const THolder& holder, std::ostream* out) { *out << holder.what; }

// The lock files of the project and of its side file's name, each until one fails.
bool ForEachLockFile(const QString& project, const std::function<bool(const QString&)>& each) {
  const std::string path = project.toStdString();
  return each(QString::fromStdString(TProjectLock::LockFileName(path))) &&
         each(QString::fromStdString(TProjectLock::LockFileName(LatticeSideFileName(ProjectFileBase(path)))));
}

const THolder Holders[] = {
    // The shared folder: the program that holds the project runs
    // under umask 077.
    {"another user's program",
     [](const QString& project, std::unique_ptr<TProjectLock>& lock) {
       const mode_t umaskBefore = umask(077);
       const TProjectLock::TResult taken = TProjectLock::Take(project.toStdString(), lock);
       umask(umaskBefore);
       return taken == TProjectLock::TResult::Taken;
     },
     true},
    {"symlinks in place of the lock files",
     [](const QString& project, std::unique_ptr<TProjectLock>&) {
       const QString folder = QFileInfo(project).path();
       WriteBytes(folder + "/elsewhere", {1, 2, 3});
       int n = 0;
       return ForEachLockFile(project, [&](const QString& lockFile) {
         // One leads to a file, the other nowhere.
         return QFile::link(folder + (n++ == 0 ? "/elsewhere" : "/nowhere"), lockFile);
       });
     },
     false},
    {"folders in place of the lock files",
     [](const QString& project, std::unique_ptr<TProjectLock>&) {
       return ForEachLockFile(project, [](const QString& lockFile) { return QDir().mkdir(lockFile); });
     },
     false},
};

class HeldProjectTest : public ProjectLockTest, public ::testing::WithParamInterface<THolder> {};

// A second program cannot open a project held elsewhere, nor write any of its
// files by another way: "Сохранить как" onto its name or onto a name that
// shares its lattice, or the project's name taken with its step file's data
// ("Открыть данные ..."), then "Сохранить", "Сохранить расчет" or a run's
// autosave points. Each is refused with the message, and not one byte in the
// folder changes.
TEST_P(HeldProjectTest, ASecondProgramWritesNoFileOfIt) {
  const THolder& holder = GetParam();
  if (holder.anotherUser && geteuid() != 0)
    GTEST_SKIP() << "only root acts as another user";
  const QString project = Path("run.vzt");
  const QString step = Path("run_0000.vzt");
  WriteRunProject(project);
  ASSERT_TRUE(QFileInfo::exists(step));
  ASSERT_TRUE(QFileInfo::exists(Path("run.hex")));
  Restart();
  std::unique_ptr<TProjectLock> holderLock;
  ASSERT_TRUE(holder.hold(project, holderLock));
  const auto before = Contents(dir.path());

  // The shared folder; the other user's settings.
  ASSERT_EQ(chmod(dir.path().toLocal8Bit().constData(), 0777), 0);
  QTemporaryDir settings;
  ASSERT_EQ(chmod(settings.path().toLocal8Bit().constData(), 0777), 0);
  std::unique_ptr<TAsAnotherUser> otherUser;
  if (holder.anotherUser)
    otherUser = std::make_unique<TAsAnotherUser>(settings.path());

  struct TAttempt {
    const char* what;
    std::function<void()> act;
    // What the one message says besides the project being open elsewhere.
    QString alsoSaid;
  };
  const TAttempt attempts[] = {
      {"open the project", [&] { OpenFromMenu(project); }, {}},
      {"open its step file", [&] { OpenFromMenu(step); }, {}},
      {"save a new project as it",
       [&] {
         NewProject();
         SaveAsFromMenu(project);
       },
       {}},
      {"save a run as a project that shares its lattice",
       [&] {
         NewProject();
         RunToPause();
         SaveAsFromMenu(Path("run.bak"));
       },
       {}},
      {"its step file's data saved",
       [&] {
         NewProject();
         LoadDataFromMenu(step);
         ASSERT_EQ(main->ProjectFileName(), project);
         ASSERT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
         main->Actions().MISave->trigger();
       },
       {}},
      {"its step file's data saved as the next step",
       [&] {
         NewProject();
         LoadDataFromMenu(step);
         ASSERT_EQ(main->StepCounter(), 1);
         main->Actions().MIAutoSave->trigger();
         EXPECT_EQ(main->StepCounter(), 1);
       },
       StepNotWritten + Path("run_0001.vzt")},
      {"its step file's data run on with autosave",
       [&] {
         NewProject();
         LoadDataFromMenu(step);
         RunToPause();
         EXPECT_GT(main->Model()->GetStageCount(), 2) << "several autosave points";
       },
       RunGoesOn},
  };
  for (const TAttempt& attempt : attempts) {
    SCOPED_TRACE(attempt.what);
    Restart();
    calls.messages.clear();
    attempt.act();
    EXPECT_EQ(calls.messages.size(), 1u);
    for (const auto& said : calls.messages) {
      EXPECT_TRUE(said.text.startsWith(HeldElsewhere)) << said.text.toStdString();
      EXPECT_TRUE(said.text.contains(attempt.alsoSaid)) << said.text.toStdString();
    }
  }
  otherUser.reset();
  main.reset();
  EXPECT_EQ(Contents(dir.path()), before);
}

std::string HolderName(const ::testing::TestParamInfo<THolder>& info) {
  static const char* const names[] = {"AnotherUsersProgram", "Symlinks", "Folders"};
  return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Holders, HeldProjectTest, ::testing::ValuesIn(Holders), HolderName);

// A program killed while it held the project leaves its lock file, made under
// umask 077: another user's program still opens the project, and holds it.
TEST_F(ProjectLockTest, TheLockFileOfAKilledProgramBlocksNoOtherUser) {
  if (geteuid() != 0)
    GTEST_SKIP() << "only root acts as another user";
  const QString project = Path("run.vzt");
  NewProject();
  ASSERT_TRUE(SaveAs(project));
  Restart();
  const pid_t killed = fork();
  if (killed == 0) {
    umask(077);
    std::unique_ptr<TProjectLock> lock;
    const bool taken = TProjectLock::Take(project.toStdString(), lock) == TProjectLock::TResult::Taken;
    _exit(taken ? 0 : 1); // no cleanup: the lock file stays
  }
  int status = -1;
  ASSERT_EQ(waitpid(killed, &status, 0), killed);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(TProjectLock::LockFileName(project.toStdString()))));

  QTemporaryDir settings;
  for (const QString& shared : {dir.path(), settings.path()})
    ASSERT_EQ(chmod(shared.toLocal8Bit().constData(), 0777), 0);
  TAsAnotherUser otherUser(settings.path());
  Restart();
  calls.messages.clear();
  OpenFromMenu(project);
  EXPECT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
  EXPECT_NE(main->Model(), nullptr);
  std::unique_ptr<TProjectLock> other;
  EXPECT_EQ(TProjectLock::Take(project.toStdString(), other), TProjectLock::TResult::HeldElsewhere);
  main.reset();
}

// --- the program's own project under another name ----------------------------

// The open project saved as itself under another spelling of its path
// (through a symlinked folder, a relative name) is the same project: the
// program's own lock lets it through, and still keeps other programs out.
TEST_F(ProjectLockTest, TheOpenProjectSavesUnderAnySpellingOfItsPath) {
  const QString project = Path("run.vzt");
  ASSERT_TRUE(QDir().mkdir(Path("work")));
  ASSERT_TRUE(QFile::link(dir.path(), Path("work/link")));
  NewProject();
  ASSERT_TRUE(SaveAs(project));
  TRunFolders folders(Path("work"), Path("work"));
  const QString spellings[] = {Path("work/link/run.vzt"), "../run.vzt", "link/run.vzt", project};
  for (const QString& spelling : spellings) {
    SCOPED_TRACE(spelling.toStdString());
    calls.messages.clear();
    main->SetModified(true);
    SaveAsFromMenu(spelling);
    EXPECT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
    EXPECT_EQ(main->ProjectFileName().toStdString(), spelling.toStdString());
    EXPECT_FALSE(main->Modified());
    std::unique_ptr<TProjectLock> other;
    EXPECT_EQ(TProjectLock::Take(project.toStdString(), other), TProjectLock::TResult::HeldElsewhere);
  }
  // One project, one pair of lock files.
  EXPECT_EQ(QDir(dir.path()).entryList({".*.lock"}, QDir::Files | QDir::Hidden),
            QStringList({".run.hex.lock", ".run.vzt.lock"}));
}

// --- a project whose lock cannot be held -----------------------------------

struct TUnguarded {
  const char* what;
  // The errno the lock file meets there.
  int reason;
  // The lock files of a program that died are left there.
  bool lockFilesLeft;
};

void PrintTo(const TUnguarded& place, std::ostream* out) { *out << place.what; }

class UnguardedProjectTest : public ProjectLockTest, public ::testing::WithParamInterface<TUnguarded> {};

// Where no lock can be held the project opens, and says at once that it cannot
// be saved there and why; saves and step files there are refused, and
// "Сохранить как" elsewhere saves it and its step files again.
TEST_P(UnguardedProjectTest, SaysSoWhenItOpens) {
  const TUnguarded& place = GetParam();
  const bool readOnlyMedium = place.reason == EROFS;
  const QString folder = Path(readOnlyMedium ? "medium" : "teacher");
  ASSERT_TRUE(QDir().mkdir(folder));
  std::unique_ptr<TSmallMedium> medium;
  if (readOnlyMedium) {
    medium = std::make_unique<TSmallMedium>(folder);
    if (!medium->Missing().empty())
      GTEST_SKIP() << "no read-only medium can be mounted here: " << medium->Missing();
  }
  const QString project = folder + "/run.vzt";
  NewProject();
  RunToPause();
  ASSERT_TRUE(SaveAs(project));
  Restart();
  if (place.lockFilesLeft) {
    ASSERT_TRUE(ForEachLockFile(project, [](const QString& lockFile) {
      WriteBytes(lockFile, {'9', '\n'});
      return QFileInfo::exists(lockFile);
    }));
  }

  // Root may write any folder: the folder is another user's to "nobody".
  const bool asAnotherUser = !readOnlyMedium && geteuid() == 0;
  QString elsewhere = dir.path();
  QTemporaryDir settings;
  std::unique_ptr<TAsAnotherUser> otherUser;
  if (readOnlyMedium) {
    ASSERT_TRUE(medium->MakeReadOnly()) << std::strerror(errno);
  } else if (asAnotherUser) {
    elsewhere = Path("shared");
    ASSERT_TRUE(QDir().mkdir(elsewhere));
    for (const QString& shared : {dir.path(), elsewhere, settings.path()})
      ASSERT_EQ(chmod(shared.toLocal8Bit().constData(), 0777), 0);
    ASSERT_EQ(chmod(folder.toLocal8Bit().constData(), 0755), 0);
    otherUser = std::make_unique<TAsAnotherUser>(settings.path());
  } else {
    ASSERT_EQ(chmod(folder.toLocal8Bit().constData(), 0555), 0);
  }
  const auto before = Contents(folder);
  const QString reason = QString::fromLocal8Bit(std::strerror(place.reason));

  Restart();
  calls.messages.clear();
  OpenFromMenu(project);
  ASSERT_NE(main->Model(), nullptr);
  EXPECT_EQ(main->ProjectFileName(), project);
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(calls.messages[0].icon, QMessageBox::Warning);
  EXPECT_TRUE(calls.messages[0].text.contains(reason)) << calls.messages[0].text.toStdString();

  calls.messages.clear();
  main->SetModified(true);
  main->Actions().MISave->trigger();
  main->Actions().MIAutoSave->trigger();
  ASSERT_EQ(calls.messages.size(), 2u);
  for (const auto& said : calls.messages) {
    EXPECT_TRUE(said.text.startsWith(WriteError + "\n" + project + ": ")) << said.text.toStdString();
    EXPECT_TRUE(said.text.contains(reason)) << said.text.toStdString();
  }
  // Each says where it can be saved instead.
  EXPECT_TRUE(calls.messages[0].text.contains(QString::fromUtf8("можно в другой папке (\"Сохранить как\")")))
      << calls.messages[0].text.toStdString();
  EXPECT_TRUE(calls.messages[1].text.contains(StepNotWritten)) << calls.messages[1].text.toStdString();
  EXPECT_TRUE(main->Modified());
  EXPECT_EQ(Contents(folder), before);

  calls.messages.clear();
  const QString copy = elsewhere + "/copy.vzt";
  SaveAsFromMenu(copy);
  main->Actions().MIAutoSave->trigger();
  EXPECT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
  EXPECT_EQ(main->ProjectFileName(), copy);
  EXPECT_TRUE(QFileInfo::exists(copy));
  EXPECT_TRUE(QFileInfo::exists(elsewhere + "/copy_0000.vzt"));

  otherUser.reset();
  main.reset();
  chmod(folder.toLocal8Bit().constData(), 0755);
}

INSTANTIATE_TEST_SUITE_P(Places, UnguardedProjectTest,
                         ::testing::Values(TUnguarded{"ReadOnlyMedium", EROFS, false},
                                           TUnguarded{"FolderOfAnotherUser", EACCES, false},
                                           TUnguarded{"FolderOfAnotherUserWithLockFilesLeft", EACCES, true}),
                         [](const ::testing::TestParamInfo<TUnguarded>& info) { return info.param.what; });

// --- clones of the open project ---------------------------------------------

// The teacher's project run.vzt, saved and open; its clones set001.vzt ... are
// made through the clone command.
class CloneLockTest : public ProjectLockTest {
protected:
  void SetUp() override {
    ProjectLockTest::SetUp();
    NewProject();
    ASSERT_TRUE(SaveAs(Teacher()));
  }
  QString Teacher() const { return Path("run.vzt"); }
  QString Clone(int n) const { return Path(QString("set%1.vzt").arg(n, 3, 10, QChar('0'))); }

  // Clones 1 to 3 of the open project with the script, named without their
  // folder, as the name chosen in the dialog (set.vzt, unless given) says.
  void CloneFromMenu(std::deque<QMessageBox::StandardButton> answers = {}, const QString& chosen = QString()) {
    AnswerCloneDialog(calls, {}, chosen.isEmpty() ? Path("set.vzt") : chosen);
    calls.messageAnswers = std::move(answers);
    main->Actions().MISaveClones->trigger();
  }
  // A set that an earlier clone command made; the project is then changed
  // and saved, so that a new set differs from it.
  void MakeEarlierSet() {
    CloneFromMenu();
    AddFakeView(*main, 9, "after the earlier set", 1);
    ASSERT_TRUE(main->MISaveClick(TSaveSender::Button));
    ASSERT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
  }

  TDialogScope<TFCloneProject> cloneProject{FCloneProject};
};

// Whether the command writes the set or fails, the teacher's window keeps its
// project and its lock, and no clone stays held: each one's "-r" run may start
// while the window is open.
TEST_F(CloneLockTest, TheTeachersWindowKeepsItsProjectAndLetsEveryCloneGo) {
  struct TCase {
    const char* what;
    std::function<void()> prepare;
    bool written;
  };
  std::unique_ptr<TProjectLock> holder;
  const TCase cases[] = {
      {"the set written", [] {}, true},
      {"a clone held by another program",
       [&] { ASSERT_EQ(TProjectLock::Take(Clone(2).toStdString(), holder), TProjectLock::TResult::Taken); }, false},
      {"the script's name taken by a folder", [&] { ASSERT_TRUE(QDir().mkdir(Path("run.sh"))); }, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    calls.messages.clear();
    CloneFromMenu();
    EXPECT_EQ(calls.messages.size(), c.written ? 0u : 1u);
    EXPECT_EQ(QFileInfo::exists(Clone(1)), c.written);
    EXPECT_EQ(main->ProjectFileName(), Teacher());
    EXPECT_FALSE(Free(Teacher())) << "another program opens the teacher's project";
    holder.reset();
    for (int n = 1; n <= 3; ++n)
      EXPECT_TRUE(Free(Clone(n))) << Clone(n).toStdString();
    // The teacher's project still saves as itself.
    main->SetModified(true);
    main->Actions().MISave->trigger();
    EXPECT_EQ(calls.messages.size(), c.written ? 0u : 1u);
    EXPECT_FALSE(main->Modified());
    for (int n = 1; n <= 3; ++n)
      QFile::remove(Clone(n));
    QFile::remove(Path("run.sh"));
    QDir().rmdir(Path("run.sh"));
  }
}

// A command that cannot write the whole set leaves the folder as it was: an
// earlier set of clones (the one a class may still be running) and its
// script, byte for byte, with nothing beside them.
TEST_F(CloneLockTest, ASetThatCannotBeWrittenWholeLeavesTheFolderAsItWas) {
  MakeEarlierSet();
  const std::vector<uint8_t> earlierClone = ReadBytes(Clone(2));
  const std::vector<uint8_t> earlierScript = ReadBytes(Path("run.sh"));
  struct TCase {
    const char* what;
    std::function<void()> prepare;
    std::deque<QMessageBox::StandardButton> answers;
    // What the one message (after the question, where one is asked) names.
    QString named;
  };
  std::unique_ptr<TProjectLock> holder;
  const TCase cases[] = {
      {"a clone held by another program",
       [&] { ASSERT_EQ(TProjectLock::Take(Clone(2).toStdString(), holder), TProjectLock::TResult::Taken); },
       {},
       HeldElsewhere + Clone(2)},
      {"a clone's name taken by a folder",
       [&] {
         ASSERT_TRUE(QFile::remove(Clone(2)));
         ASSERT_TRUE(QDir().mkdir(Clone(2)));
       },
       {},
       Clone(2)},
      {"the replacement declined", [] {}, {QMessageBox::No}, {}},
      {"the script's name taken by a folder",
       [&] {
         ASSERT_TRUE(QFile::remove(Path("run.sh")));
         ASSERT_TRUE(QDir().mkdir(Path("run.sh")));
       },
       {QMessageBox::Yes},
       Path("run.sh")},
      {"the teacher's project opened from the set",
       [&] {
         OpenFromMenu(Clone(2));
         ASSERT_EQ(main->ProjectFileName(), Clone(2));
       },
       {},
       Clone(2)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    OpenFromMenu(Teacher());
    calls.messages.clear();
    c.prepare();
    const QString teacher = main->ProjectFileName();
    const auto before = Contents(dir.path());
    calls.messages.clear();
    CloneFromMenu(c.answers);
    EXPECT_EQ(Contents(dir.path()), before);
    const size_t asked = c.answers.empty() ? 0 : 1;
    ASSERT_EQ(calls.messages.size(), asked + (c.named.isEmpty() ? 0 : 1));
    if (!c.named.isEmpty()) {
      EXPECT_TRUE(calls.messages.back().text.contains(c.named)) << calls.messages.back().text.toStdString();
    }
    EXPECT_FALSE(Free(teacher));
    holder.reset();
    if (QFileInfo(Clone(2)).isDir()) {
      ASSERT_TRUE(QDir().rmdir(Clone(2)));
      WriteBytes(Clone(2), earlierClone);
    }
    if (QFileInfo(Path("run.sh")).isDir()) {
      ASSERT_TRUE(QDir().rmdir(Path("run.sh")));
      WriteBytes(Path("run.sh"), earlierScript);
    }
  }
}

// A clone runs and writes its step files beside itself like any project: a
// name the save dialog would refuse is refused for the clones too, before
// anything is written.
TEST_F(CloneLockTest, ACloneNameTooLongForItsStepFilesWritesNothing) {
  const auto before = Contents(dir.path());
  calls.messages.clear();
  CloneFromMenu({}, Path(QString(224, QChar('s')) + ".vzt"));
  EXPECT_EQ(Contents(dir.path()), before);
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_TRUE(calls.messages[0].text.startsWith(QString::fromUtf8("Слишком длинное имя файла проекта")))
      << calls.messages[0].text.toStdString();
  EXPECT_FALSE(Free(Teacher()));
}

// Clones of an earlier set are replaced only after the teacher says so, and
// then all of them, with the project as it is now.
TEST_F(CloneLockTest, AnEarlierSetIsReplacedWhenTheTeacherSaysSo) {
  MakeEarlierSet();
  const std::vector<uint8_t> earlier = ReadBytes(Clone(2));
  CloneFromMenu({QMessageBox::Yes});
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(calls.messages[0].icon, QMessageBox::Question);
  for (int n = 1; n <= 3; ++n)
    EXPECT_TRUE(calls.messages[0].text.contains(Clone(n))) << calls.messages[0].text.toStdString();
  EXPECT_NE(ReadBytes(Clone(2)), earlier);
  EXPECT_EQ(ReadBytes(Clone(2)), ReadBytes(Clone(1)));
  EXPECT_EQ(ReadBytes(Clone(3)), ReadBytes(Clone(1)));
  // Nothing is left beside the set but its files and the teacher's.
  EXPECT_TRUE(QDir(dir.path()).entryList({"~gfm*", ".set*"}, QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace projectlocks
