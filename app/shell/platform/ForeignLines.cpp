#include "shell/platform/ForeignLines.h"

#include "data/qt/ErrorOutput.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// A line of another's longer than this goes out without waiting for its end.
const size_t LongestForeignLine = 1 << 16;

// The pipe in place of the error output, and what came through it short of
// a line's end.
struct TCaughtOutput {
  int realOutput = -1;
  int pipeEnd = -1;
  std::mutex mutex;
  std::string pending;
  bool released = false;

  // Reads what is in the pipe now and writes out each whole line; false
  // where nothing can come any more.
  bool ReadAvailable() {
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(pipeEnd, buffer, sizeof buffer);
      if (got > 0) {
        pending.append(buffer, static_cast<size_t>(got));
        WriteWholeLines();
        continue;
      }
      if (got < 0 && errno == EINTR)
        continue;
      return got < 0 && errno == EAGAIN;
    }
  }
  void WriteWholeLines() {
    size_t from = 0;
    for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', from)) {
      WriteLine(pending.substr(from, end - from));
      from = end + 1;
    }
    pending.erase(0, from);
    if (pending.size() > LongestForeignLine)
      WritePending();
  }
  void WritePending() {
    WriteLine(pending);
    pending.clear();
  }
  static void WriteLine(std::string line) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (!line.empty())
      TErrorOutput::WriteLineBytes(line);
  }
};

// Made once and never destroyed: the lines are written out at the exit,
// after static objects have begun to go, and the reading thread lives as long
// as the process.
std::atomic<TCaughtOutput*> caughtOutput{nullptr};

void ReadForeignLines(TCaughtOutput* caught) {
  for (;;) {
    pollfd waiting{caught->pipeEnd, POLLIN, 0};
    if (::poll(&waiting, 1, -1) < 0 && errno != EINTR)
      return;
    const std::lock_guard<std::mutex> lock(caught->mutex);
    if (caught->released || !caught->ReadAvailable())
      return;
  }
}

// Writes out what came so far and, where asked, gives the error output back.
void WriteOutCaught(bool giveBack) {
  TCaughtOutput* const caught = caughtOutput.load();
  if (!caught)
    return;
  const std::lock_guard<std::mutex> lock(caught->mutex);
  if (caught->released)
    return;
  caught->ReadAvailable();
  caught->WritePending();
  if (!giveBack)
    return;
  caught->released = true;
  ::dup2(caught->realOutput, STDERR_FILENO);
  TErrorOutput::SetTarget(STDERR_FILENO);
}

} // namespace

void TForeignLines::Catch() {
  if (caughtOutput.load())
    return;
  // Where the error output is not open, nobody reads it either.
  const int realOutput = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (realOutput < 0)
    return;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    ::close(realOutput);
    return;
  }
  // The pipe's writing end becomes the error output (programs this one
  // starts write there too).
  if (::dup2(ends[1], STDERR_FILENO) < 0) {
    ::close(ends[0]);
    ::close(ends[1]);
    ::close(realOutput);
    return;
  }
  ::close(ends[1]);
  ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
  auto* caught = new TCaughtOutput;
  caught->realOutput = realOutput;
  caught->pipeEnd = ends[0];
  TErrorOutput::SetTarget(realOutput);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitizer's report ends the process at once: it goes straight out.
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<uintptr_t>(realOutput)));
#endif
  caughtOutput = caught;
  std::thread(ReadForeignLines, caught).detach();
  std::atexit(&TForeignLines::Release);
}

void TForeignLines::Drain() { WriteOutCaught(false); }

void TForeignLines::Release() { WriteOutCaught(true); }
