// The program's own settings (the remembered folders, the recent list, window
// placements) never stop the work: a command does what it was asked whatever
// the settings file does, and a failure of the settings is told once a run,
// naming the file: in the window in a box after the command, which waits
// for nobody and never stands behind a modal window, in a batch run on a
// line of the error output. Nothing of the settings (a lock left or held, a
// copy stopped in the line, something at the file's name that is no file)
// holds the work for more than a few seconds.
#include "support/StepOwnerTest.h"

#include "data/qt/RegistrySettings.h"

#include "data/qt/SettingsLock.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "../../../support/CaseName.h"
#include "../../../support/SettingsFolder.h"
#include "../../../support/SettingsLine.h"
#include "../../../support/SmallMedium.h"
#include "../../../support/UnwritableSettings.h"

// Named: the unity build puts this file together with others.
namespace settingsfailures {

using namespace stepowners;

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The settings file as a user would have edited it.
void WriteSettingsText(const QByteArray& text) {
  QDir().mkpath(QFileInfo(SettingsFileName()).absolutePath());
  QFile file(SettingsFileName());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text);
}

// Where the settings of a batch run are kept.
enum class TSettingsMedium { Writable, UnderAFile, Full, ReadOnly };

class SettingsFailureTest : public StepOwnerTest {
protected:
  void TearDown() override {
    // The windows store their placements as the program ends, with these
    // settings still in force.
    StepOwnerTest::TearDown();
    settings.reset();
  }
  void MakeSettingsUnwritable() { settings = std::make_unique<TUnwritableSettings>(); }
  void SaveProjectSetToClose(const QString& project);
  QStringList MediumRunner(TSettingsMedium medium, bool leftoverLock, QString& missing);
  void CheckBatchRun(const TProgramRun& run, const QString& settingsFile, bool told, const QString& reason = {},
                     const QString& advice = {});
  QString NoticeTexts() const {
    QStringList texts;
    for (const auto& notice : calls.notices)
      texts << notice.text;
    return texts.join(" | ");
  }

  std::unique_ptr<TUnwritableSettings> settings;
};

// --- in the window --------------------------------------------------------------

class SettingsFailureInTheWindow;

struct TWindowCase {
  const char* name;
  // Made while the settings can still be written.
  std::function<void(SettingsFailureInTheWindow&)> prepare;
  // The command, with settings that cannot be written.
  std::function<void(SettingsFailureInTheWindow&)> command;
  // What the command did.
  std::function<void(SettingsFailureInTheWindow&)> check;
};

class SettingsFailureInTheWindow : public SettingsFailureTest, public ::testing::WithParamInterface<TWindowCase> {
public:
  using SettingsFailureTest::calls;
  using SettingsFailureTest::main;
  using SettingsFailureTest::OpenFromMenu;
  using SettingsFailureTest::Path;
  using SettingsFailureTest::ProjectWithSteps;
  using SettingsFailureTest::Restart;
  using SettingsFailureTest::SaveAsFromMenu;
};

TEST_P(SettingsFailureInTheWindow, DoesTheWorkAndTellsOnceAfterIt) {
  const TWindowCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(c.prepare(*this));
  MakeSettingsUnwritable();

  c.command(*this);
  EXPECT_TRUE(calls.notices.empty()) << "told before the command ends: " << NoticeTexts().toStdString();
  ProcessPostedEvents();
  ASSERT_NO_FATAL_FAILURE(c.check(*this));
  // Another command meets the same settings: told once is enough.
  SaveAsFromMenu(Path("again.vzt"));
  ProcessPostedEvents();
  EXPECT_TRUE(QFileInfo::exists(Path("again.vzt")));
  EXPECT_EQ(main->ProjectFileName(), Path("again.vzt"));

  EXPECT_TRUE(calls.messages.empty()) << Messages().toStdString();
  ASSERT_EQ(calls.notices.size(), 1u) << NoticeTexts().toStdString();
  EXPECT_EQ(calls.notices[0].icon, QMessageBox::Warning);
  const QString& told = calls.notices[0].text;
  EXPECT_TRUE(told.contains("\"" + settings->File() + "\"")) << told.toStdString();
  EXPECT_TRUE(told.contains(SystemReason(ENOTDIR))) << told.toStdString();
  EXPECT_TRUE(told.contains(QString::fromUtf8("Работа не прервана"))) << told.toStdString();
}

// The same commands with settings that can be written tell nothing.
TEST_P(SettingsFailureInTheWindow, WithWritableSettingsTellsNothing) {
  const TWindowCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(c.prepare(*this));
  c.command(*this);
  ProcessPostedEvents();
  ASSERT_NO_FATAL_FAILURE(c.check(*this));
  EXPECT_TRUE(calls.messages.empty()) << Messages().toStdString();
  EXPECT_TRUE(calls.notices.empty()) << NoticeTexts().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFailureInTheWindow,
    ::testing::Values(TWindowCase{"open from the menu",
                                  [](SettingsFailureInTheWindow& t) {
                                    t.main->MINewClick();
                                    t.SaveAsFromMenu(t.Path("proj.vzt"));
                                    t.main->MINewClick();
                                  },
                                  [](SettingsFailureInTheWindow& t) { t.OpenFromMenu(t.Path("proj.vzt")); },
                                  [](SettingsFailureInTheWindow& t) {
                                    EXPECT_EQ(t.main->ProjectFileName(), t.Path("proj.vzt"));
                                    EXPECT_EQ(t.main->RecentProjects().value(0), t.Path("proj.vzt"));
                                  }},
                      TWindowCase{"save as from the menu", [](SettingsFailureInTheWindow& t) { t.main->MINewClick(); },
                                  [](SettingsFailureInTheWindow& t) { t.SaveAsFromMenu(t.Path("named.vzt")); },
                                  [](SettingsFailureInTheWindow& t) {
                                    EXPECT_TRUE(QFileInfo::exists(t.Path("named.vzt")));
                                    EXPECT_EQ(t.main->ProjectFileName(), t.Path("named.vzt"));
                                    EXPECT_FALSE(t.main->Modified());
                                  }},
                      TWindowCase{"step data from the menu",
                                  [](SettingsFailureInTheWindow& t) {
                                    ASSERT_NO_FATAL_FAILURE(t.ProjectWithSteps(t.Path("proj.vzt"), 2));
                                    t.Restart();
                                    t.main->MINewClick();
                                  },
                                  [](SettingsFailureInTheWindow& t) {
                                    t.calls.fileAnswers = {t.Path("proj_0001.vzt")};
                                    t.main->Actions().MILoadData->trigger();
                                  },
                                  [](SettingsFailureInTheWindow& t) {
                                    // The step opens under its project's name.
                                    EXPECT_EQ(t.main->ProjectFileName(), t.Path("proj.vzt"));
                                    EXPECT_EQ(t.main->StepCounter(), 2);
                                  }}),
    CaseName());

// A stored value that is no text reads as none: the open dialog starts
// nowhere in particular, and the value is told once.
TEST_F(SettingsFailureTest, AValueOfAnotherTypeReadsAsNone) {
  main->MINewClick();
  SaveAsFromMenu(Path("proj.vzt"));
  main->MINewClick();
  const QString file = SettingsFileName();
  const size_t dialogsBefore = calls.fileFolders.size();

  for (int k = 0; k < 2; ++k) {
    WriteSettingsText("[WorkFolders]\nLastProject=1, 2\n");
    OpenFromMenu(Path("proj.vzt"));
    EXPECT_EQ(main->ProjectFileName(), Path("proj.vzt"));
    main->MINewClick();
  }
  ProcessPostedEvents();
  // The open wrote the folder over the value.
  EXPECT_EQ(RegReadSetting("LastProject", QString(), "WorkFolders"), dir.path() + "/");

  EXPECT_EQ(calls.fileFolders.size(), dialogsBefore + 2);
  EXPECT_EQ(calls.fileFolders.back(), QString());
  EXPECT_TRUE(calls.messages.empty()) << Messages().toStdString();
  ASSERT_EQ(calls.notices.size(), 1u) << NoticeTexts().toStdString();
  const QString& told = calls.notices[0].text;
  EXPECT_TRUE(told.contains("\"WorkFolders/LastProject\"")) << told.toStdString();
  EXPECT_TRUE(told.contains("\"" + file + "\"")) << told.toStdString();
}

// A hand-edited recent list with an entry of another type: the menu lists
// the others, told once, and the next open writes them back behind it.
TEST_F(SettingsFailureTest, ARecentEntryOfAnotherTypeGoesAlone) {
  for (const char* name : {"a.vzt", "b.vzt", "c.vzt"}) {
    main->MINewClick();
    SaveAsFromMenu(Path(name));
  }
  WriteSettingsText("[RecentProjects]\nproject0=" + Path("a.vzt").toUtf8() +
                    "\nproject1=@Point(1 2)\nproject2=" + Path("b.vzt").toUtf8() + "\n");
  Restart();
  ProcessPostedEvents();
  EXPECT_EQ(main->RecentProjects(), (QStringList{Path("a.vzt"), Path("b.vzt")}));
  QStringList listed;
  for (const QAction* item : main->Actions().PMopen->actions())
    listed << item->data().toString();
  EXPECT_EQ(listed, (QStringList{Path("a.vzt"), Path("b.vzt")}));
  ASSERT_EQ(calls.notices.size(), 1u) << NoticeTexts().toStdString();
  EXPECT_TRUE(calls.notices[0].text.contains("\"RecentProjects/project1\"")) << NoticeTexts().toStdString();

  OpenFromMenu(Path("c.vzt"));
  QStringList stored;
  ReadRecentProjects(stored);
  EXPECT_EQ(stored, (QStringList{Path("c.vzt"), Path("a.vzt"), Path("b.vzt")}));
  ProcessPostedEvents();
  EXPECT_EQ(calls.notices.size(), 1u) << NoticeTexts().toStdString();
}

// A batch run reads the list before it knows it is one: the odd entry is
// told on its error output, never in a box.
TEST_F(SettingsFailureTest, ARecentEntryOfAnotherTypeInABatchRunIsALine) {
  main->MINewClick();
  main->Model()->SetStopMode(TFModel::StopOnEvent);
  main->SetCloseWhenStopped(1);
  SaveAsFromMenu(Path("proj.vzt"));
  WriteSettingsText("[RecentProjects]\nproject0=a, b\nproject1=" + Path("proj.vzt").toUtf8() + "\n");
  QString told;
  ASSERT_NO_FATAL_FAILURE(BatchRunToClose(Path("proj.vzt"), &told));
  EXPECT_EQ(told.split('\n').filter("\"RecentProjects/project0\"").size(), 1) << told.toStdString();
  QStringList stored;
  ReadRecentProjects(stored);
  EXPECT_EQ(stored, QStringList{Path("proj.vzt")});
}

// The notice of a write that failed while a modal window was open (the
// data editor's export dialog over the object browser) waits until no modal
// window is open: shown over one, its "OK" would do nothing and it would
// cover the window's work. Then it is shown, once.
TEST_F(SettingsFailureTest, TheNoticeWaitsForTheModalWindows) {
  main->MINewClick();
  MakeSettingsUnwritable();
  QDialog modal(main.get());
  modal.setWindowModality(Qt::ApplicationModal);
  modal.show();
  ASSERT_TRUE(WaitForEvents([] { return QApplication::activeModalWidget() != nullptr; }));

  SaveAsFromMenu(Path("named.vzt"));
  ProcessPostedEvents();
  EXPECT_TRUE(QFileInfo::exists(Path("named.vzt")));
  EXPECT_TRUE(calls.notices.empty()) << "told over a modal window: " << NoticeTexts().toStdString();

  modal.hide();
  ASSERT_TRUE(WaitForEvents([&] { return !calls.notices.empty(); }));
  SaveAsFromMenu(Path("again.vzt"));
  ProcessPostedEvents();
  ASSERT_EQ(calls.notices.size(), 1u) << NoticeTexts().toStdString();
  EXPECT_TRUE(calls.notices[0].text.contains("\"" + settings->File() + "\"")) << NoticeTexts().toStdString();
}

// --- a settings file the user keeps as it is -------------------------------------

struct TKeptCase {
  const char* name;
  // Makes the settings file so; false, with the reason, where this machine cannot.
  std::function<bool(const QString& file, std::string& missing)> keep;
  // What the notice says of it.
  const char* told;
};

class SettingsFileKept : public SettingsFailureTest, public ::testing::WithParamInterface<TKeptCase> {};

// A settings file the user made read-only, or another user's, is not replaced
// (though its folder would let it be): the commands do their work, the file
// stays byte for byte, with its mode and owner, and the notice says so once.
TEST_P(SettingsFileKept, TheFileStaysAsItIsAndTheNoticeSaysSoOnce) {
  const TSettingsFolder settingsHere(Path("config"));
  const QString file = SettingsFileName();
  main->MINewClick();
  SaveAsFromMenu(Path("опыт_1.vzt"));
  std::string missing;
  if (!GetParam().keep(file, missing))
    GTEST_SKIP() << missing;
  const QByteArray bytes = ReadFile(file);
  struct stat before {};
  ASSERT_EQ(stat(QFile::encodeName(file).constData(), &before), 0);
  Restart();

  for (const char* name : {"опыт_2.vzt", "опыт_3.vzt"}) {
    main->MINewClick();
    SaveAsFromMenu(Path(name));
    ProcessPostedEvents();
    EXPECT_TRUE(QFileInfo::exists(Path(name)));
    EXPECT_EQ(main->ProjectFileName(), Path(name));
  }
  OpenFromMenu(Path("опыт_1.vzt"));
  ProcessPostedEvents();
  EXPECT_EQ(main->ProjectFileName(), Path("опыт_1.vzt"));
  EXPECT_TRUE(calls.messages.empty()) << Messages().toStdString();
  ASSERT_EQ(calls.notices.size(), 1u) << NoticeTexts().toStdString();
  const QString& told = calls.notices[0].text;
  EXPECT_TRUE(told.contains("\"" + file + "\"")) << told.toStdString();
  EXPECT_TRUE(told.contains(QString::fromUtf8(GetParam().told))) << told.toStdString();
  // The window placements written as the program ends meet the same file.
  main.reset();
  struct stat after {};
  ASSERT_EQ(stat(QFile::encodeName(file).constData(), &after), 0);
  EXPECT_EQ(ReadFile(file), bytes);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"Kestovar.conf"});
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsFileKept,
                         ::testing::Values(TKeptCase{"made read-only",
                                                     [](const QString& file, std::string&) {
                                                       return chmod(QFile::encodeName(file).constData(), 0444) == 0;
                                                     },
                                                     "защищен от записи"},
                                           TKeptCase{"another user's",
                                                     [](const QString& file, std::string& missing) {
                                                       missing = "only root can give a file to another user";
                                                       return geteuid() == 0 &&
                                                              chown(QFile::encodeName(file).constData(), 65534,
                                                                    65534) == 0;
                                                     },
                                                     "принадлежит другому пользователю"}),
                         CaseName());

struct TNotAFolderCase {
  const char* name;
  // The settings folder (XDG_CONFIG_HOME) and the file on the way to it,
  // in the test's folder.
  const char* config;
  const char* file;
  // What the advice says works.
  const char* advice;
};

class SettingsNotAFolder : public SettingsFailureTest, public ::testing::WithParamInterface<TNotAFolderCase> {};

// A file where the way to the settings folder needs a folder: the notice names
// that file and says what works, not to free disk space or to check a folder
// that cannot exist.
TEST_P(SettingsNotAFolder, TheNoticeNamesTheFileAndWhatWorks) {
  const TNotAFolderCase& c = GetParam();
  const QString file = Path(c.file);
  ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
  ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
  const TSettingsFolder settingsHere(Path(c.config));
  Restart();

  main->MINewClick();
  SaveAsFromMenu(Path("опыт_1.vzt"));
  ProcessPostedEvents();
  EXPECT_EQ(main->ProjectFileName(), Path("опыт_1.vzt"));
  ASSERT_EQ(calls.notices.size(), 1u) << NoticeTexts().toStdString();
  const QString& told = calls.notices[0].text;
  EXPECT_TRUE(told.contains("\"" + Path(c.config) + "/Orvalen/Kestovar.conf\"")) << told.toStdString();
  EXPECT_TRUE(told.contains("\"" + file + QString::fromUtf8("\" — файл, а не папка"))) << told.toStdString();
  EXPECT_TRUE(told.contains(QString::fromUtf8(c.advice))) << told.toStdString();
  EXPECT_FALSE(told.contains(QString::fromUtf8("Освободите место"))) << told.toStdString();
  main.reset();
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsNotAFolder,
                         ::testing::Values(TNotAFolderCase{"XDG_CONFIG_HOME a file", "plain", "plain",
                                                           "укажите в переменной XDG_CONFIG_HOME папку"},
                                           TNotAFolderCase{"a file above XDG_CONFIG_HOME", "plain/config", "plain",
                                                           "укажите в переменной XDG_CONFIG_HOME папку"},
                                           TNotAFolderCase{"a file at the program's folder", "config", "config/Orvalen",
                                                           "программа заведет на его месте папку своих настроек"}),
                         CaseName());

// --- a lock left or held, and what is no file ---------------------------------

// Holds the lock file as another program writing its settings would, for as
// long as it lives.
class TLockHolder {
public:
  explicit TLockHolder(const QString& lockFile) {
    const QByteArray path = QFile::encodeName(lockFile);
    int ready[2];
    if (pipe(ready) != 0)
      return;
    pid = fork();
    if (pid == 0) {
      const int fd = open(path.constData(), O_RDONLY | O_CREAT, 0644);
      if (fd >= 0 && flock(fd, LOCK_EX) == 0 && write(ready[1], "x", 1) == 1)
        pause();
      _exit(1);
    }
    close(ready[1]);
    char answer = 0;
    held = pid > 0 && read(ready[0], &answer, 1) == 1;
    close(ready[0]);
  }
  ~TLockHolder() {
    if (pid <= 0)
      return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  TLockHolder(const TLockHolder&) = delete;
  TLockHolder& operator=(const TLockHolder&) = delete;

  bool held = false;

private:
  pid_t pid = -1;
};

// A copy of the program stopped (Ctrl-Z, a debugger) while it waits in the
// line to write its settings: it keeps its place in the line, and holds no
// lock. Killed at the end.
class TStoppedCopy {
public:
  TStoppedCopy(const QString& project, const QString& config, const QString& settingsFile) {
    // Another program holds the lock while the copy comes to write, so that
    // the copy waits; it lets the lock go once the copy is stopped.
    const TLockHolder holder(settingsFile + ".lock");
    if (!holder.held)
      return;
    copy = std::make_unique<TProgramProcess>(QStringList{"-r", project}, config);
    stopped = copy->ProcessId() > 0 && StopInTheLine(copy->ProcessId(), settingsFile);
  }
  ~TStoppedCopy() {
    if (!copy)
      return;
    if (copy->ProcessId() > 0)
      kill(copy->ProcessId(), SIGKILL);
    copy->Finish();
  }
  TStoppedCopy(const TStoppedCopy&) = delete;
  TStoppedCopy& operator=(const TStoppedCopy&) = delete;

  bool stopped = false;

private:
  std::unique_ptr<TProgramProcess> copy;
};

enum class TSettingsTrouble {
  LeftoverLock,
  HeldLock,
  StoppedInTheLine,
  FolderAtTheLock,
  LeftoverLockReadOnly,
  LeftoverLockFull,
  Fifo
};

struct TTroubleCase {
  const char* name;
  TSettingsTrouble trouble;
  // Whether the settings fail (and that is told once).
  bool fails;
  // What the advice told says works.
  const char* advice;
};

const auto TroubleCases = ::testing::Values(
    TTroubleCase{"an empty leftover lock", TSettingsTrouble::LeftoverLock, false, ""},
    TTroubleCase{"a lock another program holds", TSettingsTrouble::HeldLock, true,
                 "Закройте другую копию программы, которая держит файл"},
    TTroubleCase{"a copy stopped in the line", TSettingsTrouble::StoppedInTheLine, false, ""},
    TTroubleCase{"a folder at the lock's name", TSettingsTrouble::FolderAtTheLock, true,
                 "на этом месте программа держит свой файл блокировки"},
    TTroubleCase{"a leftover lock on a read-only medium", TSettingsTrouble::LeftoverLockReadOnly, true,
                 "подключите его для записи"},
    TTroubleCase{"a leftover lock on a full medium", TSettingsTrouble::LeftoverLockFull, true,
                 "Освободите место на диске"},
    TTroubleCase{"a FIFO at the settings file", TSettingsTrouble::Fifo, true, "программа заведет новый файл настроек"});

class SettingsTroubleTest : public SettingsFailureTest, public ::testing::WithParamInterface<TTroubleCase> {
protected:
  QString Config() const { return Path("config"); }
  QString SettingsFolder() const { return Config() + "/Orvalen"; }
  QString SettingsFile() const { return SettingsFolder() + "/Kestovar.conf"; }
  QString LockFile() const { return SettingsFile() + ".lock"; }

  // Puts the trouble in the settings folder of the program to come (a
  // medium of its own where one is needed); false, with the reason, where
  // this machine cannot.
  bool MakeTrouble(std::string& missing) {
    const TSettingsTrouble trouble = GetParam().trouble;
    if (!QDir().mkpath(SettingsFolder()))
      return false;
    if (trouble == TSettingsTrouble::LeftoverLockReadOnly || trouble == TSettingsTrouble::LeftoverLockFull) {
      medium = std::make_unique<TSmallMedium>(Config(), "64k");
      if (!medium->Missing().empty()) {
        missing = "no medium can be mounted here: " + medium->Missing();
        return false;
      }
      if (!QDir().mkpath(SettingsFolder()))
        return false;
    }
    switch (trouble) {
    case TSettingsTrouble::LeftoverLock:
    case TSettingsTrouble::LeftoverLockReadOnly:
    case TSettingsTrouble::LeftoverLockFull: {
      QFile lock(LockFile());
      if (!lock.open(QIODevice::WriteOnly))
        return false;
      break;
    }
    case TSettingsTrouble::HeldLock: holder = std::make_unique<TLockHolder>(LockFile()); return holder->held;
    case TSettingsTrouble::StoppedInTheLine: return StopACopyInTheLine();
    case TSettingsTrouble::FolderAtTheLock: return QDir().mkpath(LockFile());
    case TSettingsTrouble::Fifo: return mkfifo(QFile::encodeName(SettingsFile()).constData(), 0600) == 0;
    }
    if (trouble == TSettingsTrouble::LeftoverLockReadOnly)
      return medium->MakeReadOnly();
    if (trouble == TSettingsTrouble::LeftoverLockFull)
      return medium->FillUp();
    return true;
  }
  // A copy of the program, of a copy of the saved project, stopped in the line.
  bool StopACopyInTheLine() {
    bool copied = QDir().mkpath(Path("stopped"));
    for (const QString& name : QDir(dir.path()).entryList({"proj*"}, QDir::Files))
      copied = copied && QFile::copy(Path(name), Path("stopped/" + name));
    if (copied)
      stopped = std::make_unique<TStoppedCopy>(Path("stopped/proj.vzt"), Config(), SettingsFile());
    // Nothing this machine lacks: a failure, never a skip.
    if (!copied || !stopped->stopped)
      ADD_FAILURE() << "the copy was not made, did not come to wait in the line, or did not stop there";
    return copied && stopped->stopped;
  }
  // What is in the settings folder besides the trouble itself.
  QStringList LeftInTheFolder() const {
    QStringList left =
        QDir(SettingsFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.removeAll("Kestovar.conf.lock");
    return left;
  }

  std::unique_ptr<TSmallMedium> medium;
  std::unique_ptr<TLockHolder> holder;
  std::unique_ptr<TStoppedCopy> stopped;
};

class SettingsTroubleInTheWindow : public SettingsTroubleTest {};

// "Открыть" from the menu opens the project within seconds; a failure of
// the settings is told once, naming the file.
TEST_P(SettingsTroubleInTheWindow, OpenDoesItsWorkAndTellsOnce) {
  main->MINewClick();
  SaveAsFromMenu(Path("proj.vzt"));
  main->MINewClick();
  std::string missing;
  if (!MakeTrouble(missing))
    GTEST_SKIP() << missing;
  const TSettingsFolder settingsHere(Config());
  Restart();

  OpenFromMenu(Path("proj.vzt"));
  ProcessPostedEvents();
  EXPECT_EQ(main->ProjectFileName(), Path("proj.vzt"));
  EXPECT_TRUE(calls.messages.empty()) << Messages().toStdString();
  if (!GetParam().fails) {
    EXPECT_TRUE(calls.notices.empty()) << NoticeTexts().toStdString();
    EXPECT_EQ(RegReadSetting("LastProject", QString(), "WorkFolders"), dir.path() + "/");
    EXPECT_FALSE(QFileInfo::exists(LockFile()));
    return;
  }
  ASSERT_EQ(calls.notices.size(), 1u) << NoticeTexts().toStdString();
  EXPECT_TRUE(calls.notices[0].text.contains("\"" + SettingsFile() + "\"")) << NoticeTexts().toStdString();
  EXPECT_TRUE(calls.notices[0].text.contains(QString::fromUtf8(GetParam().advice))) << NoticeTexts().toStdString();
  if (GetParam().trouble != TSettingsTrouble::Fifo) {
    EXPECT_TRUE(LeftInTheFolder().isEmpty()) << LeftInTheFolder().join(", ").toStdString();
  }
  // What ends the program writes the window placements: no wait there either.
  main.reset();
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsTroubleInTheWindow, TroubleCases, CaseName());

// --- in a batch run -------------------------------------------------------------

// The project of a batch run set to close when stopped, saved; the program
// that saved it gone, as the batch run is another program.
void SettingsFailureTest::SaveProjectSetToClose(const QString& project) {
  main->MINewClick();
  main->Model()->SetStopMode(TFModel::StopOnEvent);
  main->Model()->SetSaveFlags(TFModel::SaveOnGrowth);
  main->Model()->SetSaveStageCount(100000);
  main->SetCloseWhenStopped(1);
  SaveAsFromMenu(project);
  main.reset();
}

// The program runs in a mount namespace of its own with a small medium at
// its settings folder (with an empty lock left in the settings folder where
// asked), filled up or made read-only: root cannot write there either. Empty
// when no such namespace can be made here.
QStringList SettingsFailureTest::MediumRunner(TSettingsMedium medium, bool leftoverLock, QString& missing) {
  QProcess probe;
  probe.start("unshare", {"-rm", "sh", "-c", "mount -t tmpfs tmpfs \"$0\"", Path("config")});
  if (!probe.waitForFinished() || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
    missing = probe.errorString() + " " + QString::fromLocal8Bit(probe.readAllStandardError());
    return {};
  }
  const QString mount = "mount -t tmpfs -o size=64k tmpfs \"$XDG_CONFIG_HOME\" || exit 125; ";
  const QString leftover =
      leftoverLock
          ? "mkdir \"$XDG_CONFIG_HOME/Orvalen\" && : > \"$XDG_CONFIG_HOME/Orvalen/Kestovar.conf.lock\" || exit 125; "
          : "";
  // Read-only as a mount, not as a file system: the user namespace of a user
  // who is not root may not remount the file system, but may the mount, as
  // root may.
  const QString readOnly =
      medium == TSettingsMedium::ReadOnly ? "mount -o remount,bind,ro \"$XDG_CONFIG_HOME\" || exit 125; " : "";
  const QString fill =
      medium == TSettingsMedium::Full ? "head -c 1M /dev/zero > \"$XDG_CONFIG_HOME/fill\" 2>/dev/null; " : "";
  return {
      "unshare", "-rm", "sh", "-c", mount + leftover + readOnly + fill + "exec \"$@\"", "sh", KESTOVAR_PROGRAM_PATH};
}

// The run did its work (step 0 at its start, step 1 on closing) and ended
// well, within the bound of the wait; about the settings file it told one
// line where they failed, with the reason where one is given, else nothing.
void SettingsFailureTest::CheckBatchRun(const TProgramRun& run, const QString& settingsFile, bool told,
                                        const QString& reason, const QString& advice) {
  ASSERT_TRUE(run.finished) << "the run waits: " << run.told.toStdString();
  EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
  EXPECT_EQ(run.exitCode, 0) << run.told.toStdString();
  EXPECT_TRUE(QFileInfo::exists(Path("proj_0000.vzt")));
  EXPECT_TRUE(QFileInfo::exists(Path("proj_0001.vzt")));
  const QStringList lines = run.told.split('\n', Qt::SkipEmptyParts);
  const QStringList aboutSettings = lines.filter(settingsFile);
  if (!told) {
    EXPECT_TRUE(aboutSettings.isEmpty()) << run.told.toStdString();
    return;
  }
  ASSERT_EQ(aboutSettings.size(), 1) << run.told.toStdString();
  // The run's lines begin with the program's name and the project's.
  const QString lead = BatchLineLead(Path("proj.vzt"));
  EXPECT_EQ(lines.filter(lead).size(), 1) << run.told.toStdString();
  EXPECT_TRUE(aboutSettings[0].startsWith(lead + QString::fromUtf8("Настройки программы не записаны в файл \"") +
                                          settingsFile + "\": ") ||
              aboutSettings[0].startsWith(lead + QString::fromUtf8("Настройки программы не прочитаны из файла \"") +
                                          settingsFile + "\": "))
      << aboutSettings[0].toStdString();
  EXPECT_TRUE(aboutSettings[0].contains(reason)) << aboutSettings[0].toStdString();
  EXPECT_TRUE(aboutSettings[0].contains(advice)) << aboutSettings[0].toStdString();
}

struct TBatchCase {
  const char* name;
  TSettingsMedium medium;
  // The system's reason told (0: nothing told).
  int reason;
  // What the advice says works.
  const char* advice;
};

class SettingsFailureInABatchRun : public SettingsFailureTest, public ::testing::WithParamInterface<TBatchCase> {};

TEST_P(SettingsFailureInABatchRun, WritesItsStepsEndsWellAndTellsOnce) {
  const TBatchCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(SaveProjectSetToClose(Path("proj.vzt")));
  QString config = Path("config");
  ASSERT_TRUE(QDir().mkpath(config));
  QStringList runner;
  if (c.medium == TSettingsMedium::UnderAFile) {
    MakeSettingsUnwritable();
    config = settings->Folder();
  } else if (c.medium != TSettingsMedium::Writable) {
    QString missing;
    runner = MediumRunner(c.medium, false, missing);
    if (runner.isEmpty())
      GTEST_SKIP() << "no mount namespace of the test's own: " << missing.toStdString();
  }
  const TProgramRun run = RunProgram({"-r", Path("proj.vzt")}, config, WaitTimeout, runner);
  CheckBatchRun(run, config + "/Orvalen/Kestovar.conf", c.reason != 0, c.reason != 0 ? SystemReason(c.reason) : "",
                QString::fromUtf8(c.advice));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFailureInABatchRun,
    ::testing::Values(TBatchCase{"settings that can be written", TSettingsMedium::Writable, 0, ""},
                      TBatchCase{"a settings folder that cannot be made", TSettingsMedium::UnderAFile, ENOTDIR,
                                 "укажите в переменной XDG_CONFIG_HOME папку"},
                      TBatchCase{"a full home", TSettingsMedium::Full, ENOSPC, "Освободите место на диске"},
                      TBatchCase{"a read-only home", TSettingsMedium::ReadOnly, EROFS, "подключите его для записи"}),
    CaseName());

class SettingsTroubleInABatchRun : public SettingsTroubleTest {};

// A lock left or held, or what is no file at the names of the settings, and
// "-r" still does its work within seconds and tells one line.
TEST_P(SettingsTroubleInABatchRun, WritesItsStepsEndsWellAndTellsOnce) {
  ASSERT_NO_FATAL_FAILURE(SaveProjectSetToClose(Path("proj.vzt")));
  const TSettingsTrouble trouble = GetParam().trouble;
  QStringList runner;
  if (trouble == TSettingsTrouble::LeftoverLockReadOnly || trouble == TSettingsTrouble::LeftoverLockFull) {
    ASSERT_TRUE(QDir().mkpath(Config()));
    QString missing;
    runner =
        MediumRunner(trouble == TSettingsTrouble::LeftoverLockFull ? TSettingsMedium::Full : TSettingsMedium::ReadOnly,
                     true, missing);
    if (runner.isEmpty())
      GTEST_SKIP() << "no mount namespace of the test's own: " << missing.toStdString();
  } else {
    std::string missing;
    ASSERT_TRUE(MakeTrouble(missing)) << missing;
  }
  const TProgramRun run = RunProgram({"-r", Path("proj.vzt")}, Config(), WaitTimeout, runner);
  CheckBatchRun(run, SettingsFile(), GetParam().fails, {}, QString::fromUtf8(GetParam().advice));
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsTroubleInABatchRun, TroubleCases, CaseName());

} // namespace settingsfailures
