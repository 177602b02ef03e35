#include "shell/platform/ForeignLineRelay.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Where the relay keeps what it holds, whatever numbers they had before.
const int OutputFd = STDERR_FILENO;
const int PipeFd = 3;
const int ControlFd = 4;

// A line of another's longer than this goes out without waiting for its end.
const size_t LongestForeignLine = 1 << 16;
// Reads at one turn, so that a writer that never stops leaves room for the
// program's requests.
const int ReadsAtATurn = 16;

// Its name among the processes (ps, top, pgrep): not the program's, so that a
// look for the program's runs finds none where they have ended, while a
// program they started still writes through it.
const char RelayName[] = "kestovar-lines";

// The relay's state. Fixed buffers: it asks nothing of the allocator, which
// the fork may have left in any state a thread of the program's had it in.
struct TRelay {
  int control = ControlFd;
  bool pipeClosed = false;
  char lead[TForeignLineRelay::LongestLead];
  size_t leadSize = 0;
  char pending[LongestForeignLine];
  size_t pendingSize = 0;
  char message[TForeignLineRelay::RequestHead + TForeignLineRelay::LongestLead];
};

TRelay relay;

// Moves the three it keeps to their places and closes all else: a scheduler's
// pipes for the standard input and output, a lock the program holds, the
// pipe's writing end (else the pipe would never end).
bool KeepOnly(int pipeEnd, int realOutput, int control) {
  const int output = ::fcntl(realOutput, F_DUPFD, 10);
  const int reading = ::fcntl(pipeEnd, F_DUPFD, 10);
  const int asking = ::fcntl(control, F_DUPFD, 10);
  if (output < 0 || reading < 0 || asking < 0)
    return false;
  if (::dup2(output, OutputFd) < 0 || ::dup2(reading, PipeFd) < 0 || ::dup2(asking, ControlFd) < 0)
    return false;
  ::close(STDIN_FILENO);
  ::close(STDOUT_FILENO);
  if (::close_range(ControlFd + 1, ~0U, 0) != 0) {
    const long open = std::min(::sysconf(_SC_OPEN_MAX), 1L << 16);
    for (long fd = ControlFd + 1; fd < open; ++fd)
      ::close(static_cast<int>(fd));
  }
  return true;
}

// A kill of the run's whole process group (Ctrl-C, a scheduler's TERM) ends
// the program; the relay stays until the program's last lines are out. A
// real output that nobody reads any more only loses what the relay writes.
void IgnoreEndingSignals() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
    ::signal(signal, SIG_IGN);
}

// The line with the lead and its end, in one write where it fits: no other
// run's line falls inside it.
void WriteLine(const char* line, size_t size) {
  if (size > 0 && line[size - 1] == '\r')
    --size;
  if (size == 0)
    return;
  static char whole[TForeignLineRelay::LongestLead + LongestForeignLine + 1];
  std::memcpy(whole, relay.lead, relay.leadSize);
  std::memcpy(whole + relay.leadSize, line, size);
  whole[relay.leadSize + size] = '\n';
  TForeignLineRelay::WriteAll(OutputFd, whole, relay.leadSize + size + 1);
}

void WritePending() {
  WriteLine(relay.pending, relay.pendingSize);
  relay.pendingSize = 0;
}

void Take(const char* bytes, size_t size) {
  while (size > 0) {
    const auto* end = static_cast<const char*>(std::memchr(bytes, '\n', size));
    const size_t piece = end ? static_cast<size_t>(end - bytes) : size;
    const size_t taken = std::min(piece, LongestForeignLine - relay.pendingSize);
    std::memcpy(relay.pending + relay.pendingSize, bytes, taken);
    relay.pendingSize += taken;
    bytes += taken;
    size -= taken;
    if (relay.pendingSize == LongestForeignLine || (end && taken == piece)) {
      WritePending();
      if (end && taken == piece) {
        ++bytes;
        --size;
      }
    }
  }
}

enum class TRead { More, Empty, End };

TRead ReadSome(int reads) {
  char buffer[4096];
  while (reads > 0) {
    const ssize_t got = ::read(PipeFd, buffer, sizeof buffer);
    if (got > 0) {
      Take(buffer, static_cast<size_t>(got));
      --reads;
      continue;
    }
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0 && errno == EAGAIN)
      return TRead::Empty;
    relay.pipeClosed = true;
    return TRead::End;
  }
  return TRead::More;
}

// Everything in the pipe now, and the line without its end.
void WriteOutAll() {
  while (ReadSome(ReadsAtATurn) == TRead::More) {
  }
  WritePending();
}

// A request of the program's: the lead it carries, everything written out,
// then the word that it is.
void Answer() {
  const ssize_t got = ::recv(relay.control, relay.message, sizeof relay.message, MSG_DONTWAIT);
  if (got < 0 && (errno == EAGAIN || errno == EINTR))
    return;
  if (got <= 0) {
    // The program has ended or let its error output go: the relay goes on
    // for the programs it started, until the pipe's end.
    relay.control = -1;
    return;
  }
  const auto size = static_cast<size_t>(got);
  if (size < TForeignLineRelay::RequestHead)
    return;
  if (relay.message[0] == TForeignLineRelay::WriteOutLed && size < sizeof relay.message) {
    relay.leadSize = size - TForeignLineRelay::RequestHead;
    std::memcpy(relay.lead, relay.message + TForeignLineRelay::RequestHead, relay.leadSize);
  }
  WriteOutAll();
  // A program that stopped waiting for earlier answers does not hold the relay.
  ::send(relay.control, relay.message + 1, sizeof(uint32_t), MSG_DONTWAIT | MSG_NOSIGNAL);
}

void Relay() {
  while (!relay.pipeClosed) {
    pollfd waiting[2] = {{PipeFd, POLLIN, 0}, {relay.control, POLLIN, 0}};
    if (::poll(waiting, 2, -1) < 0) {
      if (errno == EINTR)
        continue;
      return;
    }
    // The program's request first: what it wrote before asking is in the pipe.
    if (waiting[1].revents != 0)
      Answer();
    if (waiting[0].revents != 0 && !relay.pipeClosed)
      ReadSome(ReadsAtATurn);
  }
}

} // namespace

void TForeignLineRelay::Run(int pipeEnd, int realOutput, int control, const char* lead, size_t leadSize) {
  if (!KeepOnly(pipeEnd, realOutput, control))
    ::_exit(EXIT_FAILURE);
  IgnoreEndingSignals();
  ::prctl(PR_SET_NAME, RelayName, 0, 0, 0);
  // Holds no folder the run was started in (a medium that is to be taken out).
  [[maybe_unused]] const int moved = ::chdir("/");
  relay.leadSize = std::min(leadSize, LongestLead);
  std::memcpy(relay.lead, lead, relay.leadSize);
  ::fcntl(PipeFd, F_SETFL, O_NONBLOCK);
  Relay();
  // The last writer has closed the pipe: its last line, without its end too.
  WritePending();
  // No exit handlers and no leak check: they are the program's, not the relay's.
  ::_exit(EXIT_SUCCESS);
}

void TForeignLineRelay::WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
}
