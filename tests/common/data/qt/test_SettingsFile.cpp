// The settings file itself: the same file as QSettings kept, read and written
// in its form both ways, also where the user left its last line open;
// replaced whole, keeping what this program does not know, by writers that
// take the lock in turn, past one stopped in the line, lose no write under
// load and fail only on a lock held for a whole wait, and clear what killed
// writes left; and a write that fails says why, naming the file and what
// works, and leaves nothing behind.
#include "data/qt/IniText.h"
#include "data/qt/RegistrySettings.h"
#include "data/qt/SettingsFailure.h"
#include "data/qt/SettingsFile.h"
#include "data/qt/SettingsLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <algorithm>
#include <atomic>
#include <climits>
#include <dirent.h>
#include <functional>
#include <map>
#include <sched.h>
#include <memory>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "../../../support/CaseName.h"
#include "../../../support/SettingsFolder.h"
#include "../../../support/SettingsLine.h"
#include "../../../support/SmallMedium.h"

namespace {

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(bytes);
}

// QSettings keeps the files it read or wrote in a cache of the process and
// takes a changed file for the cached one when its size and time match; a
// copy under a name it has not seen is read from the disk.
QString UnseenCopy(const QString& path) {
  static int copies = 0;
  const QString copy = path + QString(".read%1").arg(++copies);
  QFile::copy(path, copy);
  return copy;
}

// --- the form QSettings reads and writes ------------------------------------------

struct TFormCase {
  const char* name;
  const char* key;
  const char* text;
};

class SettingsForm : public testing::TestWithParam<TFormCase> {
protected:
  QString Key() const { return QString::fromUtf8(GetParam().key); }
  QString Text() const { return QString::fromUtf8(GetParam().text); }

  QTemporaryDir dir;
};

// What this program writes, QSettings reads the same.
TEST_P(SettingsForm, QSettingsReadsWhatTheStoreWrote) {
  const QString path = dir.filePath("ours.conf");
  TSettingsFile(path).Update([&](TIniText& text) { text.SetText(Key(), Text()); });
  const QVariant read = QSettings(path, QSettings::IniFormat).value(Key());
  EXPECT_EQ(read.typeId(), QMetaType::QString) << ReadFile(path).toStdString();
  EXPECT_EQ(read.toString(), Text()) << ReadFile(path).toStdString();
}

// What QSettings wrote, this program reads the same.
TEST_P(SettingsForm, StoreReadsWhatQSettingsWrote) {
  const QString path = dir.filePath("theirs.conf");
  {
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(Key(), Text());
  }
  const TIniText::TValue read = TIniText(TSettingsFile(path).Read()).Value(Key());
  EXPECT_EQ(read.kind, TIniText::TValue::TKind::Text) << ReadFile(path).toStdString();
  EXPECT_EQ(read.text, Text()) << ReadFile(path).toStdString();
}

// A value changed again stays the one value QSettings reads.
TEST_P(SettingsForm, AChangedValueReplacesItsEntry) {
  const QString path = dir.filePath("changed.conf");
  {
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(Key(), "before");
  }
  TSettingsFile(path).Update([&](TIniText& text) { text.SetText(Key(), Text()); });
  const QSettings read(UnseenCopy(path), QSettings::IniFormat);
  EXPECT_EQ(read.value(Key()).toString(), Text()) << ReadFile(path).toStdString();
  EXPECT_EQ(read.allKeys(), QStringList{Key()}) << ReadFile(path).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SettingsForm,
    testing::Values(TFormCase{"plain", "WorkFolders/LastProject", "/home/u/work/"},
                    TFormCase{"top level", "DataExpExt", "2"}, TFormCase{"empty", "Windows/FParam", ""},
                    TFormCase{"commas", "Windows/FParam", "10,20,300,400,1,1,-1,-1,-1,-1,0"},
                    TFormCase{"comma and space", "RecentProjects/project0", "a, b"},
                    TFormCase{"quotes", "WorkFolders/LastImport", "say \"да\" \""},
                    TFormCase{"outer spaces", "WorkFolders/LastImport", "  /p/x  "},
                    TFormCase{"tab", "WorkFolders/LastImport", "a\tb\t"}, TFormCase{"at", "new obj", "@Point(1 2)"},
                    TFormCase{"two at", "new obj", "@@x"}, TFormCase{"invalid", "icons", "@Invalid()"},
                    TFormCase{"semicolon", "icons", "a;b ; c"}, TFormCase{"equals", "icons", "a=b"},
                    TFormCase{"percent", "icons", "100% %20 %U0041"},
                    TFormCase{"backslashes", "icons", "C:\\Users\\x\\"},
                    TFormCase{"newlines", "icons", "line 1\nline 2\r\n"},
                    TFormCase{"control", "icons",
                              "\x01"
                              "a\x1f"
                              "7"},
                    TFormCase{"hash and brackets", "icons", "#[General] x"},
                    TFormCase{"cyrillic", "RecentProjects/project1", "/home/студент/опыт_1.vzt"},
                    TFormCase{"key with spaces", "new map", "/карты/k.bmp"},
                    TFormCase{"cyrillic key", "Windows/Окно 1", "1,2"},
                    TFormCase{"key with signs", "Windows/a%b=c;d", "x"}, TFormCase{"general group", "General/x", "y"},
                    TFormCase{"nested group", "Windows/Sub/FDialog", "z"}),
    CaseName());

// Entries the program does not write (other types, comments, other groups)
// come through a write as they stood, and QSettings still reads them.
TEST(SettingsFile, KeepsWhatItDoesNotTouch) {
  QTemporaryDir dir;
  const QString path = dir.filePath("kept.conf");
  const std::map<QString, QVariant> others = {
      {"Windows/Point", QPoint(1, 2)},
      {"Windows/Rect", QRect(1, 2, 3, 4)},
      {"RecentProjects/project1", QStringList{"a", "b"}},
      {"Bytes", QByteArray("\x01\xff")},
      {"Other/Text", "t"},
  };
  {
    QSettings settings(path, QSettings::IniFormat);
    for (const auto& [key, value] : others)
      settings.setValue(key, value);
  }
  const QByteArray before = ReadFile(path) + "; a comment of the user\n";
  WriteFile(path, before);
  WriteFile(dir.filePath("before.conf"), before);

  TSettingsFile(path).Update([](TIniText& text) {
    text.SetText("Windows/FParam", "1,2");
    text.SetText("RecentProjects/project0", "/p/a.vzt");
    text.SetText("LastOne", "x");
  });
  const QByteArray after = ReadFile(path);
  for (const QByteArray& line : before.split('\n'))
    EXPECT_TRUE(after.contains(line)) << line.toStdString() << "\n" << after.toStdString();
  const QSettings settings(UnseenCopy(path), QSettings::IniFormat);
  const QSettings earlier(dir.filePath("before.conf"), QSettings::IniFormat);
  for (const auto& [key, value] : others) {
    EXPECT_EQ(earlier.value(key).toString(), value.toString()) << key.toStdString();
    EXPECT_EQ(settings.value(key), earlier.value(key)) << key.toStdString() << "\n" << after.toStdString();
  }
  EXPECT_EQ(settings.value("Windows/FParam"), QVariant("1,2"));
  EXPECT_EQ(settings.value("RecentProjects/project0"), QVariant("/p/a.vzt"));
  EXPECT_EQ(settings.value("LastOne"), QVariant("x"));
}

// --- a hand-edited file that ends open ---------------------------------------------

// The program's own values, in the order it writes them.
const std::vector<std::pair<QString, QString>> ProgramValues = {
    {"WorkFolders/LastProject", QString::fromUtf8("/home/студент/опыты/")},
    {"RecentProjects/project0", QString::fromUtf8("/home/студент/опыты/опыт_1.vzt")},
    {"DataExpExt", "2"},
};

struct TOpenEndCase {
  const char* name;
  QByteArray text;
};

class SettingsOpenEnd : public testing::TestWithParam<TOpenEndCase> {
protected:
  // Every value QSettings reads in the file, as text.
  static std::map<QString, QString> AsQSettingsReads(const QString& path) {
    const QSettings settings(UnseenCopy(path), QSettings::IniFormat);
    std::map<QString, QString> values;
    for (const QString& key : settings.allKeys())
      values[key] = settings.value(key).toString();
    return values;
  }
  // Each on its own, as the program writes them.
  void WriteProgramValues() const {
    for (const auto& [key, value] : ProgramValues)
      TSettingsFile(path).Update([&key = key, &value = value](TIniText& text) { text.SetText(key, value); });
  }

  QTemporaryDir dir;
  QString path = dir.filePath("Kestovar.conf");
};

// What the program appends after a line the user left open (in quotes, or
// carried over a line break) would become part of the user's value, and the
// file would grow at every run: the program's values read back, in this
// store and in QSettings, the user's value reads as it did, and the next
// write finds its own entries.
TEST_P(SettingsOpenEnd, TheProgramsValuesReadBackAndTheFileStopsGrowing) {
  WriteFile(path, GetParam().text);
  std::map<QString, QString> expected = AsQSettingsReads(path);
  for (const auto& [key, value] : ProgramValues)
    expected[key] = value;

  WriteProgramValues();
  const QByteArray written = ReadFile(path);
  EXPECT_EQ(AsQSettingsReads(path), expected) << written.toStdString();
  const TIniText stored(written);
  for (const auto& [key, value] : expected)
    EXPECT_EQ(stored.Value(key).text, value) << key.toStdString() << "\n" << written.toStdString();

  WriteProgramValues();
  EXPECT_EQ(ReadFile(path), written);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SettingsOpenEnd,
    testing::Values(TOpenEndCase{"an open quote", "[WorkFolders]\nLastImport=/x/\nnote=\"abc"},
                    TOpenEndCase{"an open quote and a line break", "[WorkFolders]\nnote=\"abc\n"},
                    // As the program before wrote over an open quote, run after run.
                    TOpenEndCase{"entries swallowed before", "[Other]\nnote=\"abc\n[WorkFolders]\nLastProject=/old/\n\n"
                                                             "[RecentProjects]\nproject0=/old/a.vzt\n"},
                    TOpenEndCase{"a backslash at the end", "[WorkFolders]\nnote=abc\\"},
                    TOpenEndCase{"a backslash carrying the line over", "[WorkFolders]\nLastImport=/x/\\\n"},
                    // CR alone, CR LF and LF CR are each one line break to QSettings.
                    TOpenEndCase{"a backslash carrying the line over a lone CR", "[WorkFolders]\nLastImport=/x/\\\r"},
                    TOpenEndCase{"a backslash carrying the line over CR LF", "[WorkFolders]\nLastImport=/x/\\\r\n"},
                    TOpenEndCase{"a backslash carrying the line over LF CR", "[WorkFolders]\nLastImport=/x/\\\n\r"},
                    TOpenEndCase{"a header carried over a lone CR", "[Other]\rnote=1\r[WorkFolders]\\\r"},
                    TOpenEndCase{"a backslash in an open quote", "[Other]\nnote=\"abc\\"},
                    TOpenEndCase{"an open quote in a key", "[Other]\nno\"te=abc\n"},
                    TOpenEndCase{"an open quote in a header", "[Other\"]\nnote=abc\n"}),
    CaseName());

// --- the file in its place -----------------------------------------------------

// A folder in memory where the system has one: a disk that other programs
// write to can take seconds over one fsync, and so hold the lock past a
// wait, which the tests of the lock here do not mean.
QString InMemory() {
  const QFileInfo memory("/dev/shm");
  return (memory.isDir() && memory.isWritable() ? memory.absoluteFilePath() : QDir::tempPath()) +
         "/kestovar-settings-XXXXXX";
}

class SettingsFilePlace : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QString Path(const QString& name) const { return dir.filePath(name); }

  QTemporaryDir dir{InMemory()};
};

// A dotfile manager's link stays a link; the file it names gets the text,
// with the mode the user gave it.
TEST_F(SettingsFilePlace, ALinkedFileIsWrittenWhereTheLinkLeads) {
  ASSERT_TRUE(QDir().mkpath(Path("dotfiles")) && QDir().mkpath(Path("config/Orvalen")));
  WriteFile(Path("dotfiles/Kestovar.conf"), "[Other]\nkept=1\n");
  ASSERT_EQ(chmod(QFile::encodeName(Path("dotfiles/Kestovar.conf")).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link("../../dotfiles/Kestovar.conf", Path("config/Orvalen/Kestovar.conf")));

  TSettingsFile(Path("config/Orvalen/Kestovar.conf")).Update([](TIniText& text) { text.SetText("A/b", "c"); });

  EXPECT_TRUE(QFileInfo(Path("config/Orvalen/Kestovar.conf")).isSymLink());
  EXPECT_EQ(ReadFile(Path("dotfiles/Kestovar.conf")), "[Other]\nkept=1\n\n[A]\nb=c\n");
  struct stat info {};
  ASSERT_EQ(stat(QFile::encodeName(Path("dotfiles/Kestovar.conf")).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(QDir(Path("dotfiles")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"Kestovar.conf"});
  EXPECT_EQ(QDir(Path("config/Orvalen")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"Kestovar.conf"});
}

// A write that found the lock held for the whole wait (a slow disk under
// load can hold a writer that long) tried again, within a bound.
bool WriteUntilDone(const QString& path, const std::function<void(TIniText&)>& change) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    try {
      TSettingsFile(path).Update(change);
      return true;
    } catch (const ESettingsFailure& failure) {
      if (failure.Step() != ESettingsFailure::TStep::LockBusy || std::chrono::steady_clock::now() > end)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
}

// Two programs changing their own settings at the same moment, many times:
// each keeps all of its own.
TEST_F(SettingsFilePlace, TwoWritersAtOnceBothKeepTheirs) {
  const QString path = Path("config/Orvalen/Kestovar.conf");
  constexpr int Writes = 60;
  auto writeAll = [&](const QString& group) {
    for (int k = 0; k < Writes; ++k)
      if (!WriteUntilDone(path, [&](TIniText& text) { text.SetText(group + "/v" + QString::number(k), "x"); }))
        throw std::runtime_error("not written");
  };
  const pid_t other = fork();
  if (other == 0) {
    try {
      writeAll("Other");
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  ASSERT_GT(other, 0);
  writeAll("Mine");
  int status = -1;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  const TIniText stored(TSettingsFile(path).Read());
  for (const char* group : {"Mine", "Other"})
    for (int k = 0; k < Writes; ++k)
      EXPECT_EQ(stored.Value(QString(group) + "/v" + QString::number(k)).text, "x") << group << k;
  EXPECT_EQ(QDir(Path("config/Orvalen")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"Kestovar.conf"});
}

// Another program that takes the lock of the settings file and holds it
// until it is killed, without letting it go, as a program stopped or hung
// would; it leaves the lock file behind.
pid_t HoldForGood(const QString& lockFile) {
  int ready[2];
  if (pipe(ready) != 0)
    return -1;
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0 && flock(fd, LOCK_EX) == 0 && write(ready[1], "x", 1) == 1)
      pause();
    _exit(1);
  }
  close(ready[1]);
  char answer = 0;
  const bool held = child > 0 && read(ready[0], &answer, 1) == 1;
  close(ready[0]);
  return held ? child : -1;
}

// A child of the test, killed and reaped at the end whatever happened.
class TChild {
public:
  explicit TChild(pid_t pid) : pid(pid) {}
  ~TChild() {
    if (pid <= 0)
      return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;

  pid_t Pid() const { return pid; }
  // Whether it ended within the bound, and how.
  bool Ended(int& status) {
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, Nap);
    if (ended)
      pid = -1;
    return ended;
  }

private:
  pid_t pid;
};

// What a writer ahead in the line does while those behind it write.
enum class TAhead { StoppedWaiting, KilledWaiting, StoppedHolding };

struct TAheadCase {
  const char* name;
  TAhead ahead;
  // Whether the writes behind it go through while it stands so.
  bool behindWrite;
};

class SettingsWriterAhead : public SettingsFilePlace, public testing::WithParamInterface<TAheadCase> {};

// Whatever a writer ahead does, those behind it wait no longer than their
// bound, and write where the lock itself is free: a writer stopped (Ctrl-Z,
// a debugger) or killed while it waits in the line holds no lock. Only one
// stopped while it holds the lock fails their writes. A stopped writer
// that goes on writes its own too.
TEST_P(SettingsWriterAhead, OnlyAHeldLockFailsTheWritesBehind) {
  const TAhead ahead = GetParam().ahead;
  const QString path = Path("config/Orvalen/Kestovar.conf");
  ASSERT_TRUE(QDir().mkpath(Path("config/Orvalen")));
  // Another program holds the lock while the writer comes, so that it waits in the line.
  TChild holder(ahead == TAhead::StoppedHolding ? -1 : HoldForGood(path + ".lock"));
  ASSERT_TRUE(ahead == TAhead::StoppedHolding || holder.Pid() > 0);
  TChild writer(fork());
  if (writer.Pid() == 0) {
    try {
      TSettingsFile(path).Update([&](TIniText& text) {
        text.SetText("Ahead/v", "x");
        if (ahead == TAhead::StoppedHolding)
          raise(SIGSTOP);
      });
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  ASSERT_GT(writer.Pid(), 0);
  int status = -1;
  if (ahead == TAhead::StoppedHolding) {
    ASSERT_TRUE(WaitFor([&] { return ProcessState(writer.Pid()) == 'T'; }, Nap));
  } else {
    ASSERT_TRUE(ahead == TAhead::KilledWaiting ? WaitFor([&] { return SomeoneWaitsInTheLine(path); }, Nap)
                                               : StopInTheLine(writer.Pid(), path));
    if (ahead == TAhead::KilledWaiting) {
      kill(writer.Pid(), SIGKILL);
      ASSERT_TRUE(writer.Ended(status));
    }
    kill(holder.Pid(), SIGKILL);
    ASSERT_TRUE(holder.Ended(status));
  }

  for (const char* key : {"Mine/first", "Mine/second"}) {
    try {
      TSettingsFile(path).Update([&](TIniText& text) { text.SetText(key, "x"); });
      EXPECT_TRUE(GetParam().behindWrite) << key;
    } catch (const ESettingsFailure& failure) {
      EXPECT_FALSE(GetParam().behindWrite) << key;
      EXPECT_EQ(failure.Step(), ESettingsFailure::TStep::LockBusy) << key;
    }
  }
  if (ahead != TAhead::KilledWaiting) {
    kill(writer.Pid(), SIGCONT);
    ASSERT_TRUE(writer.Ended(status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  TSettingsFile(path).Update([&](TIniText& text) { text.SetText("Mine/after", "x"); });

  const TIniText stored(TSettingsFile(path).Read());
  EXPECT_EQ(stored.Value("Ahead/v").text, ahead == TAhead::KilledWaiting ? "" : "x");
  EXPECT_EQ(stored.Value("Mine/second").text, GetParam().behindWrite ? "x" : "");
  EXPECT_EQ(stored.Value("Mine/after").text, "x");
  // A place in the line left by a kill goes once it is old.
  QStringList left = QDir(Path("config/Orvalen")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  if (ahead == TAhead::KilledWaiting)
    left.removeIf([](const QString& name) { return name.startsWith("Kestovar.conf.lock."); });
  EXPECT_EQ(left, QStringList{"Kestovar.conf"});
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsWriterAhead,
                         testing::Values(TAheadCase{"stopped while it waits", TAhead::StoppedWaiting, true},
                                         TAheadCase{"killed while it waits", TAhead::KilledWaiting, true},
                                         TAheadCase{"stopped while it holds the lock", TAhead::StoppedHolding, false}),
                         CaseName());

// Whether this process holds a place in the line of the lock at lockPath:
// one of its open files is a numbered file beside the lock.
bool StandsInTheLine(const QByteArray& lockPath) {
  DIR* open = opendir("/proc/self/fd");
  if (!open)
    return false;
  bool stands = false;
  while (const dirent* entry = readdir(open)) {
    char target[PATH_MAX];
    const ssize_t size = readlinkat(dirfd(open), entry->d_name, target, sizeof target - 1);
    if (size <= 0)
      continue;
    const QByteArray file(target, size);
    const QByteArray number = file.mid(lockPath.size() + 1);
    stands = stands || (file.startsWith(lockPath + '.') && !number.isEmpty() &&
                        std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }));
  }
  closedir(open);
  return stands;
}

// While a write of this process goes on, waits for it to stand in the line
// and reads then how many writes all have made: the others' writes from
// there to its turn are those the line let through. Counted from before the
// write, a writer held up on its way to the line (a busy machine) would
// count the turns others took while it stood in no line. A write that
// stood in the line too briefly to be seen there counts none.
class TLineWatch {
public:
  explicit TLineWatch(const QString& settings)
      : path(settings), lock(QFile::encodeName(settings) + ".lock"), watch([this] { Watch(); }) {}
  ~TLineWatch() { Stop(); }
  TLineWatch(const TLineWatch&) = delete;
  TLineWatch& operator=(const TLineWatch&) = delete;

  // What it saw once the write is over; -1 where the write was not seen in the line.
  int Seen() {
    Stop();
    return seen;
  }

private:
  void Stop() {
    done = true;
    if (watch.joinable())
      watch.join();
  }
  void Watch() {
    while (!done) {
      if (StandsInTheLine(lock)) {
        seen = TIniText(TSettingsFile(path).Read()).Value("Writes").text.toInt();
        return;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }

  QString path;
  QByteArray lock;
  std::atomic<bool> done{false};
  int seen = -1;
  std::thread watch;
};

// One of the programs writing back to back: it writes until every program
// has written rounds times, numbering every write of all in "Writes", and
// leaves in its report the numbers its own writes took, each with the number
// of writes it saw in the line before it (where it was seen there), then,
// for each write it lost, how often the others wrote meanwhile. Ends with 0,
// or 1 where a write failed for another reason or the time ran out.
int WriteBackToBack(const QString& path, int writer, int writers, int rounds, const QString& report,
                    const QString& stop) {
  // Only a hang runs so long: on a loaded machine a writer may run seldom.
  const auto end = std::chrono::steady_clock::now() + WaitTimeout;
  const QString own = QString("Writer%1/writes").arg(writer);
  QByteArray taken;
  QByteArray lost;
  int writes = 0;
  int status = 0;
  for (;;) {
    const TIniText seen(TSettingsFile(path).Read());
    int done = 0;
    for (int other = 0; other < writers; ++other)
      done += seen.Value(QString("Writer%1/writes").arg(other)).text.toInt() >= rounds ? 1 : 0;
    if (done == writers || QFileInfo::exists(stop))
      break;
    if (std::chrono::steady_clock::now() > end) {
      status = 1;
      break;
    }
    const int before = seen.Value("Writes").text.toInt();
    try {
      int number = 0;
      TLineWatch line(path);
      TSettingsFile(path).Update([&](TIniText& text) {
        number = text.Value("Writes").text.toInt() + 1;
        text.SetText("Writes", QString::number(number));
        text.SetText(own, QString::number(writes + 1));
      });
      ++writes;
      const int inLine = line.Seen();
      taken += QByteArray::number(inLine < 0 ? number - 1 : inLine) + ':' + QByteArray::number(number) + ' ';
    } catch (const ESettingsFailure& failure) {
      if (failure.Step() != ESettingsFailure::TStep::LockBusy) {
        status = 1;
        break;
      }
      lost += QByteArray::number(TIniText(TSettingsFile(path).Read()).Value("Writes").text.toInt() - before) + ' ';
    }
  }
  if (status != 0)
    QFile(stop).open(QIODevice::WriteOnly);
  QFile file(report);
  if (!file.open(QIODevice::WriteOnly) || file.write(taken + '\n' + lost + '\n') < 0)
    return 1;
  return status;
}

std::vector<int> Numbers(const QByteArray& line) {
  std::vector<int> numbers;
  for (const QByteArray& number : line.split(' '))
    if (!number.isEmpty())
      numbers.push_back(number.toInt());
  return numbers;
}

// "seen:taken" pairs.
std::vector<std::pair<int, int>> Writes(const QByteArray& line) {
  std::vector<std::pair<int, int>> writes;
  for (const QByteArray& write : line.split(' '))
    if (const qsizetype colon = write.indexOf(':'); colon > 0)
      writes.emplace_back(write.left(colon).toInt(), write.mid(colon + 1).toInt());
  return writes;
}

// How the programs writing back to back share the machine.
struct TBackToBackCase {
  const char* name;
  // At nice 10 on one core, kept busy by a loop at the usual priority, as a
  // class's batch runs on a loaded machine. One core only: the tests that
  // run beside this one keep the others.
  bool underLoad;
};

class SettingsWritersBackToBack : public SettingsFilePlace, public testing::WithParamInterface<TBackToBackCase> {
protected:
  ~SettingsWritersBackToBack() override {
    if (busyLoop <= 0)
      return;
    kill(busyLoop, SIGKILL);
    waitpid(busyLoop, nullptr, 0);
  }

  // The last core this process may use, kept busy by a loop of its own.
  void LoadACore() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0) << std::strerror(errno);
    CPU_ZERO(&core);
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0 && CPU_COUNT(&core) == 0; --cpu)
      if (CPU_ISSET(cpu, &allowed))
        CPU_SET(cpu, &core);
    busyLoop = fork();
    if (busyLoop == 0) {
      sched_setaffinity(0, sizeof core, &core);
      for (volatile unsigned long spin = 0;;)
        spin = spin + 1;
    }
    ASSERT_GT(busyLoop, 0);
  }
  // In a writer: onto the loaded core, at nice 10; false where it cannot.
  bool RunLoaded() const {
    errno = 0;
    return sched_setaffinity(0, sizeof core, &core) == 0 && (nice(10) != -1 || errno == 0);
  }

  cpu_set_t core;
  pid_t busyLoop = -1;
};

// Eight programs writing their settings back to back, many times each,
// lose no write: none holds the lock for the whole wait of another, however
// seldom the machine lets them run. Alone, they take the lock in turn: while
// one waits, the others take it about once each, never turn after turn as
// the one that just let it go could. No write is lost under another.
TEST_P(SettingsWritersBackToBack, LoseNoWrite) {
  constexpr int Writers = 8;
  constexpr int Rounds = 30;
  const bool underLoad = GetParam().underLoad;
  if (underLoad) {
    ASSERT_NO_FATAL_FAILURE(LoadACore());
  }
  const QString path = Path("config/Orvalen/Kestovar.conf");
  auto report = [&](int writer) { return Path(QString("report%1").arg(writer)); };
  std::vector<pid_t> children;
  for (int writer = 0; writer < Writers; ++writer) {
    const pid_t child = fork();
    if (child == 0)
      _exit(underLoad && !RunLoaded() ? 2
                                      : WriteBackToBack(path, writer, Writers, Rounds, report(writer), Path("stop")));
    ASSERT_GT(child, 0);
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }

  // Who took each number, and so the lock, in turn.
  std::map<int, int> writerOf;
  std::vector<std::vector<std::pair<int, int>>> taken(Writers);
  for (int writer = 0; writer < Writers; ++writer) {
    const QList<QByteArray> lines = ReadFile(report(writer)).split('\n');
    ASSERT_GE(lines.size(), 2) << writer;
    taken[writer] = Writes(lines[0]);
    EXPECT_GE(taken[writer].size(), size_t{Rounds}) << writer;
    for (const auto& [seen, number] : taken[writer])
      EXPECT_TRUE(writerOf.emplace(number, writer).second) << "number " << number << " taken twice";
    for (const int others : Numbers(lines[1]))
      ADD_FAILURE() << "writer " << writer << " lost a write while the others wrote " << others << " times";
  }
  const int writes = TIniText(TSettingsFile(path).Read()).Value("Writes").text.toInt();
  EXPECT_EQ(writerOf.size(), size_t(writes));
  EXPECT_EQ(writerOf.empty() ? 0 : writerOf.rbegin()->first, writes);
  EXPECT_EQ(QDir(Path("config/Orvalen")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"Kestovar.conf"});
  // Under load a writer the machine does not run for a second is passed
  // over in the line, rightly: the order is kept only alone.
  if (underLoad)
    return;
  // While one waited in the line, from what it saw there to its turn, how
  // often each other wrote: once in the line, once more for a turn under
  // way when it looked; never turn after turn.
  int most = 0;
  for (int writer = 0; writer < Writers; ++writer)
    for (const auto& [seen, number] : taken[writer]) {
      std::vector<int> turns(Writers, 0);
      for (auto it = writerOf.upper_bound(seen); it != writerOf.end() && it->first < number; ++it)
        most = std::max(most, ++turns[it->second]);
    }
  EXPECT_LE(most, 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsWritersBackToBack,
                         testing::Values(TBackToBackCase{"alone", false},
                                         TBackToBackCase{"at nice 10 beside a busy loop", true}),
                         CaseName());

// --- a lock held past the wait ---------------------------------------------------

// Writers whose ordinary writes hold the lock one after another past the
// end of a write's wait, none for the whole of it: the write waits them
// out, and so do they each other.
TEST_F(SettingsFilePlace, OthersWritesAtTheEndOfTheWaitFailNone) {
  constexpr int Others = 5;
  constexpr std::chrono::milliseconds Holding{800};
  static_assert(Others * Holding > TSettingsLock::Wait && Holding < TSettingsLock::Wait);
  const QString path = Path("config/Orvalen/Kestovar.conf");
  ASSERT_TRUE(QDir().mkpath(Path("config/Orvalen")));
  std::vector<std::unique_ptr<TChild>> others;
  for (int other = 0; other < Others; ++other) {
    others.push_back(std::make_unique<TChild>(fork()));
    if (others.back()->Pid() == 0) {
      try {
        TSettingsFile(path).Update([&](TIniText& text) {
          text.SetText(QString("Other/v%1").arg(other), "x");
          std::this_thread::sleep_for(Holding);
        });
      } catch (...) {
        _exit(1);
      }
      _exit(0);
    }
    ASSERT_GT(others.back()->Pid(), 0);
  }
  // One holds the lock, the others wait in the line ahead of this write (on
  // a machine so slow that the first wrote before the last came, whoever
  // is left).
  ASSERT_TRUE(WaitFor([&] { return WaitersInTheLine(path) == Others - 1 || QFileInfo::exists(path); }, Nap));

  EXPECT_NO_THROW(TSettingsFile(path).Update([](TIniText& text) { text.SetText("Mine/v", "x"); }));
  for (const auto& other : others) {
    int status = -1;
    ASSERT_TRUE(other->Ended(status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  const TIniText stored(TSettingsFile(path).Read());
  EXPECT_EQ(stored.Value("Mine/v").text, "x");
  for (int other = 0; other < Others; ++other)
    EXPECT_EQ(stored.Value(QString("Other/v%1").arg(other)).text, "x") << other;
}

// Who holds the lock past the wait of a write.
enum class THolder {
  // Another program, that lets it go as it is killed; it leaves the lock file.
  Program,
  // The same, on a lock file another user left, whose holdings cannot be
  // told apart: the write waits its longest.
  ProgramOnAnotherUsersFile,
  // A writer in the middle of its write, that goes on as it is told.
  Writer,
  // A writer stopped (Ctrl-Z, a debugger) while it holds the lock, that goes
  // on with SIGCONT.
  StoppedWriter,
};

struct THolderCase {
  const char* name;
  THolder holder;
};

class SettingsHeldPastTheWait : public SettingsFilePlace, public testing::WithParamInterface<THolderCase> {
protected:
  ~SettingsHeldPastTheWait() override {
    if (go[1] >= 0)
      close(go[1]);
  }

  QString Settings() const { return Path("config/Orvalen/Kestovar.conf"); }
  bool HolderWrites() const {
    return GetParam().holder == THolder::Writer || GetParam().holder == THolder::StoppedWriter;
  }

  // The holder, holding the lock; a writer writes "Holder/v0" in the write
  // it holds the lock in, and later, one by one, "Holder/v1" to "v3".
  void StartHolder() {
    const THolder kind = GetParam().holder;
    if (kind == THolder::ProgramOnAnotherUsersFile) {
      const QByteArray lock = QFile::encodeName(Settings() + ".lock");
      const int made = open(lock.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      ASSERT_GE(made, 0) << std::strerror(errno);
      close(made);
      ASSERT_EQ(chown(lock.constData(), 65534, 65534), 0) << std::strerror(errno);
    }
    if (!HolderWrites()) {
      holder = std::make_unique<TChild>(HoldForGood(Settings() + ".lock"));
      ASSERT_GT(holder->Pid(), 0);
      return;
    }
    int inside[2];
    ASSERT_EQ(pipe(inside), 0);
    ASSERT_EQ(pipe(go), 0);
    holder = std::make_unique<TChild>(fork());
    if (holder->Pid() == 0)
      _exit(HoldAndWriteOn(kind, inside[1]));
    close(inside[1]);
    close(go[0]);
    char answer = 0;
    const bool in = read(inside[0], &answer, 1) == 1;
    close(inside[0]);
    ASSERT_TRUE(in && holder->Pid() > 0);
    if (kind == THolder::StoppedWriter) {
      ASSERT_TRUE(WaitFor([&] { return ProcessState(holder->Pid()) == 'T'; }, Nap));
    }
  }
  // The holder lets the lock go.
  void LetGo() {
    switch (GetParam().holder) {
    case THolder::Program:
    case THolder::ProgramOnAnotherUsersFile: kill(holder->Pid(), SIGKILL); break;
    case THolder::Writer: EXPECT_EQ(write(go[1], "x", 1), 1); break;
    case THolder::StoppedWriter: kill(holder->Pid(), SIGCONT); break;
    }
  }

  std::unique_ptr<TChild> holder;
  int go[2] = {-1, -1};

private:
  int HoldAndWriteOn(THolder kind, int inside) {
    close(go[1]);
    try {
      TSettingsFile(Settings()).Update([&](TIniText& text) {
        text.SetText("Holder/v0", "x");
        char answer = 0;
        if (write(inside, "x", 1) != 1 ||
            (kind == THolder::StoppedWriter ? raise(SIGSTOP) != 0 : read(go[0], &answer, 1) != 1))
          throw std::runtime_error("not held");
      });
      for (int k = 1; k <= 3; ++k)
        TSettingsFile(Settings()).Update([&](TIniText& text) { text.SetText(QString("Holder/v%1").arg(k), "x"); });
    } catch (...) {
      return 1;
    }
    return 0;
  }
};

// Held for the whole wait, the lock fails that write, with the advice to
// close the copy that holds it; the next write of the same program waits
// afresh, and takes the lock once the holder lets it go. A writer that held
// it so writes on as ever.
TEST_P(SettingsHeldPastTheWait, FailsThatWriteAloneAndTheNextWaitsAfresh) {
  const TSettingsFolder settings(Path("config"));
  ASSERT_TRUE(QDir().mkpath(Path("config/Orvalen")));
  ASSERT_EQ(SettingsFileName(), Settings());
  if (GetParam().holder == THolder::ProgramOnAnotherUsersFile && geteuid() != 0)
    GTEST_SKIP() << "only root can give a file to another user";
  ASSERT_NO_FATAL_FAILURE(StartHolder());

  try {
    RegWriteSetting("refused", "x", "Mine");
    ADD_FAILURE() << "written past a lock held for the whole wait";
  } catch (const ERegistryError& error) {
    EXPECT_EQ(error.Kind(), ERegistryError::TKind::NotWritten);
    EXPECT_TRUE(error.Advice().contains(QString::fromUtf8("Закройте другую копию программы")))
        << error.Advice().toStdString();
  }
  // The holder lets go once the next write waits in the line.
  std::atomic<bool> over{false};
  std::thread letGo([&] {
    WaitFor([&] { return over || StandsInTheLine(QFile::encodeName(Settings()) + ".lock"); }, Nap);
    LetGo();
  });
  try {
    RegWriteSetting("after", "x", "Mine");
  } catch (const ERegistryError& error) {
    ADD_FAILURE() << "the write after a refused one: " << error.what();
  }
  over = true;
  letGo.join();

  int status = -1;
  ASSERT_TRUE(holder->Ended(status));
  if (HolderWrites()) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
  const TIniText stored(TSettingsFile(Settings()).Read());
  EXPECT_EQ(stored.Value("Mine/refused").kind, TIniText::TValue::TKind::Missing);
  EXPECT_EQ(stored.Value("Mine/after").text, "x");
  for (int k = 0; k <= 3 && HolderWrites(); ++k)
    EXPECT_EQ(stored.Value(QString("Holder/v%1").arg(k)).text, "x") << k;
  EXPECT_EQ(QDir(Path("config/Orvalen")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"Kestovar.conf"});
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsHeldPastTheWait,
                         testing::Values(THolderCase{"another program", THolder::Program},
                                         THolderCase{"another program on another user's file",
                                                     THolder::ProgramOnAnotherUsersFile},
                                         THolderCase{"a writer held in its write", THolder::Writer},
                                         THolderCase{"a writer stopped in its write", THolder::StoppedWriter}),
                         CaseName());

// --- what writes killed before their end left ------------------------------------

struct TLeftCase {
  const char* name;
  // Its name in the settings folder.
  const char* file;
  // Makes it there; false, with the reason, where this machine cannot.
  std::function<bool(const QString& path, std::string& missing)> make;
  // Whether a live writer holds it locked.
  bool held;
  // Whether a write of the settings removes it.
  bool cleared;
};

// Written to an hour ago.
bool Aged(const QString& path) {
  const timespec times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
  return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// A file with these bytes, written to an hour ago.
bool Left(const QString& path, const QByteArray& bytes) {
  WriteFile(path, bytes);
  return Aged(path);
}

// What a write killed before its end left: the new settings text.
bool LeftText(const QString& path, std::string&) { return Left(path, "[WorkFolders]\nLastProject=/p/\n"); }

// Where a file another name reaches stands: beside the settings folder.
QString Elsewhere(const QString& path) { return QFileInfo(path).absolutePath() + "/../elsewhere"; }

class SettingsLeftovers : public testing::TestWithParam<TLeftCase> {
protected:
  ~SettingsLeftovers() override {
    if (holder >= 0)
      close(holder);
  }

  QTemporaryDir dir;
  int holder = -1;
};

TEST_P(SettingsLeftovers, OnlyTheStoresOwnGo) {
  const QString folder = dir.filePath("Orvalen");
  const QString file = folder + "/" + GetParam().file;
  ASSERT_TRUE(QDir().mkpath(folder));
  WriteFile(folder + "/Kestovar.conf", "[WorkFolders]\nLastProject=/p/\n");
  std::string missing;
  if (!GetParam().make(file, missing))
    GTEST_SKIP() << missing;
  if (GetParam().held) {
    holder = open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
  }
  const bool elsewhere = QFileInfo::exists(Elsewhere(file));

  TSettingsFile(folder + "/Kestovar.conf").Update([](TIniText& text) {
    text.SetText("WorkFolders/LastProject", "/q/");
  });

  EXPECT_EQ(TIniText(ReadFile(folder + "/Kestovar.conf")).Value("WorkFolders/LastProject").text, "/q/");
  const QFileInfo after(file);
  EXPECT_EQ(after.exists() || after.isSymLink(), !GetParam().cleared);
  EXPECT_EQ(QFileInfo::exists(Elsewhere(file)), elsewhere);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLeftovers,
    testing::Values(
        TLeftCase{"a new text left by a kill", "Kestovar.conf.new-a1B2c3D4", LeftText, false, true},
        TLeftCase{"an empty one", "Kestovar.conf.new-z9Z9z9Z9",
                  [](const QString& path, std::string&) { return Left(path, ""); }, false, true},
        TLeftCase{"a place in the line left by a kill", "Kestovar.conf.lock.7",
                  [](const QString& path, std::string&) { return Left(path, ""); }, false, true},
        TLeftCase{"one being written", "Kestovar.conf.new-a1B2c3D4", LeftText, true, false},
        TLeftCase{"a place a stopped writer holds", "Kestovar.conf.lock.7",
                  [](const QString& path, std::string&) { return Left(path, ""); }, true, false},
        TLeftCase{"a fresh one", "Kestovar.conf.new-a1B2c3D4",
                  [](const QString& path, std::string&) {
                    WriteFile(path, "[WorkFolders]\n");
                    return true;
                  },
                  false, false},
        TLeftCase{"another user's", "Kestovar.conf.new-a1B2c3D4",
                  [](const QString& path, std::string& missing) {
                    missing = "only root can give a file to another user";
                    return geteuid() == 0 && LeftText(path, missing) &&
                           chown(QFile::encodeName(path).constData(), 65534, 65534) == 0 && Aged(path);
                  },
                  false, false},
        TLeftCase{"a link", "Kestovar.conf.new-a1B2c3D4",
                  [](const QString& path, std::string& missing) {
                    return LeftText(Elsewhere(path), missing) && QFile::link(Elsewhere(path), path) && Aged(path);
                  },
                  false, false},
        TLeftCase{"one with a second name", "Kestovar.conf.new-a1B2c3D4",
                  [](const QString& path, std::string& missing) {
                    return LeftText(Elsewhere(path), missing) && link(QFile::encodeName(Elsewhere(path)).constData(),
                                                                      QFile::encodeName(path).constData()) == 0;
                  },
                  false, false},
        TLeftCase{"a name of the user's", "Kestovar.conf.backup", LeftText, false, false},
        TLeftCase{"a name of the user's like the store's", "Kestovar.conf.new-backup12", LeftText, false, false},
        TLeftCase{
            "a larger one", "Kestovar.conf.new-a1B2c3D4",
            [](const QString& path, std::string&) { return Left(path, QByteArray(TSettingsFile::MaxBytes + 1, 'x')); },
            false, false},
        TLeftCase{"a place that holds something", "Kestovar.conf.lock.7", LeftText, false, false}),
    CaseName());

// --- a write that fails --------------------------------------------------------------

struct TFailureCase {
  const char* name;
  // Makes the config folder (XDG_CONFIG_HOME, under the home) such that no
  // setting can be written; false with the reason where this machine cannot.
  std::function<bool(const QString& home, const QString& config, std::unique_ptr<TSmallMedium>& medium,
                     std::string& missing)>
      prepare;
  // The system's reason told.
  int reason;
  // What the advice says works.
  const char* advice;
};

class SettingsWriteFailure : public testing::TestWithParam<TFailureCase> {
protected:
  // Every name under the folder, with what a file holds.
  static std::map<QString, QByteArray> Everything(const QString& folder) {
    std::map<QString, QByteArray> found;
    QDir here(folder);
    for (const QFileInfo& entry :
         here.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
      found[entry.absoluteFilePath()] = entry.isFile() ? ReadFile(entry.absoluteFilePath()) : QByteArray();
      if (entry.isDir() && !entry.isSymLink())
        found.merge(Everything(entry.absoluteFilePath()));
    }
    return found;
  }

  QTemporaryDir dir;
  std::unique_ptr<TSmallMedium> medium;
};

TEST_P(SettingsWriteFailure, NamesTheFileTheReasonAndWhatWorksAndLeavesNothing) {
  const QString home = dir.filePath("home");
  const QString config = home + "/.config";
  ASSERT_TRUE(QDir().mkpath(home));
  std::string missing;
  if (!GetParam().prepare(home, config, medium, missing))
    GTEST_SKIP() << missing;
  const TSettingsFolder settings(config);
  const auto before = Everything(dir.path());

  try {
    RegWriteSetting("LastProject", "/p/", "WorkFolders");
    ADD_FAILURE() << "written";
  } catch (const ERegistryError& error) {
    const QString text = QString::fromStdString(error.what());
    EXPECT_EQ(error.Kind(), ERegistryError::TKind::NotWritten);
    EXPECT_EQ(error.File(), config + "/Orvalen/Kestovar.conf");
    EXPECT_TRUE(text.contains("\"" + config + "/Orvalen/Kestovar.conf\"")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromLocal8Bit(std::strerror(GetParam().reason)))) << text.toStdString();
    EXPECT_TRUE(error.Advice().contains(QString::fromUtf8(GetParam().advice))) << error.Advice().toStdString();
  }
  EXPECT_EQ(Everything(dir.path()), before);
}

// A small medium of its own at the config folder; false, with the reason,
// where none can be mounted.
bool MediumAt(const QString& config, std::unique_ptr<TSmallMedium>& medium, std::string& missing) {
  if (!QDir().mkpath(config))
    return false;
  medium = std::make_unique<TSmallMedium>(config, "64k");
  missing = "no medium can be mounted here: " + medium->Missing();
  return medium->Missing().empty();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsWriteFailure,
    testing::Values(
        TFailureCase{"a folder at the file's name",
                     [](const QString&, const QString& config, std::unique_ptr<TSmallMedium>&, std::string&) {
                       return QDir().mkpath(config + "/Orvalen/Kestovar.conf");
                     },
                     EISDIR, "программа заведет новый файл настроек"},
        TFailureCase{"a dangling config folder",
                     [](const QString& home, const QString& config, std::unique_ptr<TSmallMedium>&, std::string&) {
                       return QFile::link(home + "/gone", config);
                     },
                     ENOENT, "ссылка на папку"},
        TFailureCase{"a file as the config folder",
                     [](const QString&, const QString& config, std::unique_ptr<TSmallMedium>&, std::string&) {
                       return QFile(config).open(QIODevice::WriteOnly);
                     },
                     ENOTDIR, "укажите в переменной XDG_CONFIG_HOME папку"},
        TFailureCase{"links in a circle",
                     [](const QString&, const QString& config, std::unique_ptr<TSmallMedium>&, std::string&) {
                       return QFile::link(config, config);
                     },
                     ELOOP, "ведут по кругу"},
        TFailureCase{"a config folder of too long a name",
                     [](const QString&, const QString& config, std::unique_ptr<TSmallMedium>&, std::string&) {
                       return QFile::link(config + QString(300, 'x'), config);
                     },
                     ENAMETOOLONG, "папку с более коротким путем"},
        TFailureCase{"a folder it may not write",
                     [](const QString&, const QString& config, std::unique_ptr<TSmallMedium>&, std::string& missing) {
                       if (geteuid() == 0) {
                         missing = "root writes any folder; the read-only medium stands for it";
                         return false;
                       }
                       return QDir().mkpath(config + "/Orvalen") &&
                              chmod(QFile::encodeName(config + "/Orvalen").constData(), 0555) == 0;
                     },
                     EACCES, "Дайте себе право писать в папку"},
        TFailureCase{
            "a read-only medium",
            [](const QString&, const QString& config, std::unique_ptr<TSmallMedium>& medium, std::string& missing) {
              return MediumAt(config, medium, missing) && QDir().mkpath(config + "/Orvalen") && medium->MakeReadOnly();
            },
            EROFS, "подключите его для записи"},
        TFailureCase{"a full medium",
                     [](const QString&, const QString& config, std::unique_ptr<TSmallMedium>& medium,
                        std::string& missing) { return MediumAt(config, medium, missing) && medium->FillUp(); },
                     ENOSPC, "Освободите место на диске"}),
    CaseName());

} // namespace
