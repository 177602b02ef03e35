// What a library, a driver or a program the run started writes on a batch
// run's error output reaches the real error output, each line with the run's
// lead, whichever way the process ends right after writing it: an exit, an
// exit that runs no handlers, a fault, an abort. A program started by the run
// keeps an error output that works after the run has ended. What writes the
// lines out goes away once the last of them has closed the error output, and
// where it is killed on its own, the process still writes there and lives.
// The process is a small one that takes its error output over as the program
// does; the tests read its real error output to the end.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../../support/CaseName.h"
#include "../../support/SettingsLine.h"
#include "../../support/WaitFor.h"

extern char** environ;

namespace foreignlines {
namespace {

const std::string Lead = "Kestovar: /дом/опыт_1.vzt: ";

// A sanitizer takes a fault itself: it writes its report and ends the process
// with a failure status of its own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const bool SanitizerTakesFaults = true;
#else
const bool SanitizerTakesFaults = false;
#endif

// The writer started with its error output on a pipe this test reads, and
// its standard input on one it writes ("@wait").
class TWriterProcess {
public:
  explicit TWriterProcess(const std::vector<std::string>& arguments) {
    int output[2];
    int input[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
      return;
    if (::pipe2(input, O_CLOEXEC) != 0) {
      ::close(output[0]);
      ::close(output[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    std::vector<std::string> all = {KESTOVAR_FOREIGN_LINES_WRITER};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all)
      argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid, KESTOVAR_FOREIGN_LINES_WRITER, &actions, nullptr, argv.data(), environ) != 0)
      pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    ::close(input[0]);
    errorOutput = output[0];
    standardInput = input[1];
  }
  ~TWriterProcess() {
    if (pid > 0 && !reaped) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    ::close(errorOutput);
    ::close(standardInput);
  }
  TWriterProcess(const TWriterProcess&) = delete;
  TWriterProcess& operator=(const TWriterProcess&) = delete;

  bool Started() const { return pid > 0; }
  // Lets it go on past an "@wait".
  bool GoOn() { return ::write(standardInput, "+", 1) == 1; }
  // Waits for its end; false where it did not end within the bound.
  bool Ended(int& status) {
    reaped = WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, Nap);
    return reaped;
  }
  // What is on the error output by now, without waiting.
  std::string ToldSoFar() {
    Read(0);
    return told;
  }
  // Reads until whoever holds the error output has closed it; false where
  // they did not within the bound.
  bool ReadToTheEnd() {
    return WaitFor([&] { return Read(50) == 0; }, [] {});
  }
  // Reads until the text has come; false where it did not within the bound.
  bool ReadUntil(const std::string& text) {
    return WaitFor([&] { return told.find(text) != std::string::npos || Read(50) == 0; }, [] {}) &&
           told.find(text) != std::string::npos;
  }
  const std::string& Told() const { return told; }
  // The process that holds the other end of its error output there (the
  // writer itself holds another pipe there), with the name given; 0 where
  // there is none.
  pid_t OtherAtItsErrorOutput(const QString& name) const {
    struct stat pipe {};
    if (::fstat(errorOutput, &pipe) != 0)
      return 0;
    const QString target = QString("pipe:[%1]").arg(pipe.st_ino);
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
      bool number = false;
      const pid_t other = entry.toInt(&number);
      if (!number || other == pid)
        continue;
      QFile comm("/proc/" + entry + "/comm");
      const QByteArray link = ReadLink("/proc/" + entry + "/fd/2");
      if (link == target.toLatin1() && comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name.toLatin1())
        return other;
    }
    return 0;
  }

private:
  static QByteArray ReadLink(const QString& path) {
    char target[256];
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
    return size > 0 ? QByteArray(target, static_cast<int>(size)) : QByteArray();
  }
  // Reads what comes within the time given: the bytes read, 0 at the end,
  // -1 where nothing came.
  ssize_t Read(int milliseconds) {
    pollfd waiting{errorOutput, POLLIN, 0};
    if (::poll(&waiting, 1, milliseconds) <= 0)
      return -1;
    char buffer[4096];
    const ssize_t got = ::read(errorOutput, buffer, sizeof buffer);
    if (got > 0)
      told.append(buffer, static_cast<size_t>(got));
    return got < 0 ? -1 : got;
  }

  pid_t pid = 0;
  bool reaped = false;
  int errorOutput = -1;
  int standardInput = -1;
  std::string told;
};

// What a library writes before the process ends: whole lines, one ended as
// a terminal's, and one without its end.
const std::vector<std::string> LibraryWrites = {"Xlib:  connection to \":5.0\" refused by server\n",
                                                "libGL error: failed to load driver: swrast\r\n",
                                                "Segmentation fault follows"};
const std::string LedLines = Lead + "Xlib:  connection to \":5.0\" refused by server\n" + Lead +
                             "libGL error: failed to load driver: swrast\n" + Lead + "Segmentation fault follows\n";

struct TEndCase {
  const char* name;
  const char* end;
  int signal; // the signal it dies of; 0: it exits with status 3
  // Whether the lines are out by the time its end can be seen; an exit that
  // runs no handlers leaves them to come a moment after.
  bool outByItsEnd;
};

class ForeignLinesOfAnEndingProcess : public ::testing::TestWithParam<TEndCase> {};

TEST_P(ForeignLinesOfAnEndingProcess, ComeOutLedEachOfThem) {
  const TEndCase& c = GetParam();
  std::vector<std::string> arguments = {Lead, c.end};
  arguments.insert(arguments.end(), LibraryWrites.begin(), LibraryWrites.end());
  TWriterProcess writer(arguments);
  ASSERT_TRUE(writer.Started());
  int status = 0;
  ASSERT_TRUE(writer.Ended(status));
  if (c.signal == 0) {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  } else {
    EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == c.signal) ||
                (SanitizerTakesFaults && WIFEXITED(status) && WEXITSTATUS(status) != 0))
        << status;
  }
  if (c.outByItsEnd) {
    EXPECT_EQ(writer.ToldSoFar().substr(0, LedLines.size()), LedLines);
  }
  ASSERT_TRUE(writer.ReadToTheEnd()) << "the error output is still held: " << writer.Told();
  // A sanitizer's report of the fault may follow.
  EXPECT_EQ(writer.Told().substr(0, LedLines.size()), LedLines);
}

INSTANTIATE_TEST_SUITE_P(Cases, ForeignLinesOfAnEndingProcess,
                         ::testing::Values(TEndCase{"an exit", "exit", 0, true},
                                           TEndCase{"an exit without its handlers", "_exit", 0, false},
                                           TEndCase{"a fault", "fault", SIGSEGV, true},
                                           TEndCase{"a segmentation signal", "segv", SIGSEGV, true},
                                           TEndCase{"an abort", "abort", SIGABRT, true}),
                         CaseName());

// A program the run started (as the office program is) writes after the run
// has ended, and goes on after its first line: its lines come out with the
// run's lead, and the error output ends with the program.
TEST(ForeignLinesOfAStartedProgram, ComeOutAfterTheRunEnded) {
  TWriterProcess writer(
      {Lead, "start:while kill -0 %pid 2>/dev/null; do sleep 0.05; done; echo late >&2; echo still >&2", "own\n"});
  ASSERT_TRUE(writer.Started());
  int status = 0;
  ASSERT_TRUE(writer.Ended(status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_TRUE(writer.ReadToTheEnd()) << "the error output is still held: " << writer.Told();
  EXPECT_EQ(writer.Told(), Lead + "own\n" + Lead + "late\n" + Lead + "still\n");
}

// What writes the lines out is killed on its own while the process runs: the
// process goes on writing on its error output, which reaches the real one
// (without the lead rather than not at all), and ends as it would.
TEST(ForeignLinesAfterTheirWriterWasKilled, StillComeOut) {
  TWriterProcess writer({Lead, "exit", "before\n", "@wait", "after\n"});
  ASSERT_TRUE(writer.Started());
  ASSERT_TRUE(writer.ReadUntil(Lead + "before\n")) << writer.Told();
  const pid_t relay = writer.OtherAtItsErrorOutput("kestovar-lines");
  ASSERT_GT(relay, 0);
  ASSERT_EQ(::kill(relay, SIGKILL), 0);
  ASSERT_TRUE(WaitFor([&] { return ProcessState(relay) == '?' || ProcessState(relay) == 'Z'; }, Nap));
  ASSERT_TRUE(writer.GoOn());
  int status = 0;
  ASSERT_TRUE(writer.Ended(status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  ASSERT_TRUE(writer.ReadToTheEnd()) << "the error output is still held: " << writer.Told();
  EXPECT_NE(writer.Told().find("after\n"), std::string::npos) << writer.Told();
}

} // namespace
} // namespace foreignlines
