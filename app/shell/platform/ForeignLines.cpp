#include "shell/platform/ForeignLines.h"

#include "data/qt/ErrorOutput.h"
#include "shell/platform/ForeignLineRelay.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// How long the program waits for the relay to have written everything out:
// a real output that nobody reads (a scheduler's full pipe) must not hold
// the run's end for ever.
const std::chrono::milliseconds WriteOutBound{2000};

// What the program holds of the relay. Made once and never destroyed: the
// lines are written out at the exit, after static objects have begun to go,
// and in a signal's handler.
struct TRelayLink {
  int realOutput = -1;
  // The pipe's reading end, kept though the relay reads it: a relay that is
  // gone never makes a write on the error output end the program (SIGPIPE),
  // and what it left in the pipe can still be written out.
  int pipeEnd = -1;
  int control = -1;
  std::atomic<bool> released{false};
  std::atomic<bool> relayGone{false};
  std::atomic<uint32_t> requests{0};
  // One request of the program's at a time, but in a signal's handler.
  std::mutex mutex;
};

std::atomic<TRelayLink*> relayLink{nullptr};

// The signals that end a process at once, and their actions before.
const int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction actionsBefore[std::size(FatalSignals)];

enum class THandOver { Done, Late, Gone };

long MillisecondsNow() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Asks the relay to write out everything in the pipe now and waits for its
// word within the bound. Only calls a signal's handler may make. The lead
// sent (none from a handler) leads the lines from now on: the relay has the
// one of the program's first lines, and the program sets it again once the
// toolkit has taken its own options off the command line (the same for a
// batch run, the program's alone where the start is none).
THandOver HandOver(TRelayLink& link, const char* lead, size_t leadSize) {
  const uint32_t number = link.requests.fetch_add(1) + 1;
  char head[TForeignLineRelay::RequestHead];
  const bool led = lead && leadSize < TForeignLineRelay::LongestLead;
  head[0] = led ? TForeignLineRelay::WriteOutLed : TForeignLineRelay::WriteOut;
  std::memcpy(head + 1, &number, sizeof number);
  iovec parts[2] = {{head, sizeof head}, {const_cast<char*>(lead), led ? leadSize : 0}};
  msghdr message{};
  message.msg_iov = parts;
  message.msg_iovlen = led ? 2 : 1;
  ssize_t sent = 0;
  do
    sent = ::sendmsg(link.control, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
  while (sent < 0 && errno == EINTR);
  if (sent < 0)
    return errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN ? THandOver::Gone : THandOver::Late;
  const long end = MillisecondsNow() + WriteOutBound.count();
  for (long left = WriteOutBound.count(); left > 0; left = end - MillisecondsNow()) {
    pollfd waiting{link.control, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready <= 0)
      return THandOver::Late;
    uint32_t answered = 0;
    const ssize_t got = ::recv(link.control, &answered, sizeof answered, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
      continue;
    if (got <= 0)
      return THandOver::Gone;
    // Answers to earlier requests that were given up waiting for come first.
    if (got == sizeof answered && static_cast<int32_t>(answered - number) >= 0)
      return THandOver::Done;
  }
  return THandOver::Late;
}

// The relay is gone while the program runs (killed on its own): the error
// output is the real one again, and what the relay left in the pipe goes out
// as it came, without the lead rather than not at all. Only calls a signal's
// handler may make.
void TakeBack(TRelayLink& link) {
  link.relayGone = true;
  ::dup2(link.realOutput, STDERR_FILENO);
  TErrorOutput::SetTarget(STDERR_FILENO);
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(link.pipeEnd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return;
    TForeignLineRelay::WriteAll(link.realOutput, buffer, static_cast<size_t>(got));
  }
}

void WriteOut(TRelayLink& link, const char* lead, size_t leadSize) {
  if (HandOver(link, lead, leadSize) == THandOver::Gone)
    TakeBack(link);
}

// A process that dies at once says why in the lines just written: they go
// out before its status can be seen. Then the action there was before (a
// sanitizer's report, the system's core) takes the signal: a fault of an
// instruction comes again as the instruction is run again, a signal sent is
// sent again.
void WriteOutBeforeDying(int signal, siginfo_t* info, void*) {
  const int errnoBefore = errno;
  TRelayLink* const link = relayLink.load();
  if (link && !link->released && !link->relayGone)
    WriteOut(*link, nullptr, 0);
  for (size_t i = 0; i < std::size(FatalSignals); ++i)
    if (FatalSignals[i] == signal)
      ::sigaction(signal, &actionsBefore[i], nullptr);
  if (!info || info->si_code <= 0)
    ::raise(signal);
  errno = errnoBefore;
}

void WriteOutOnFatalSignals() {
  struct sigaction action {};
  action.sa_sigaction = WriteOutBeforeDying;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(FatalSignals); ++i)
    ::sigaction(FatalSignals[i], &action, &actionsBefore[i]);
}

// A relay killed on its own is noticed at once, not at the program's next
// request: what the program writes meanwhile would fill the pipe and hold it.
void WatchRelay(TRelayLink* link) {
  for (;;) {
    pollfd waiting{link->control, 0, 0};
    const int ready = ::poll(&waiting, 1, -1);
    if (ready < 0 && errno != EINTR)
      return;
    if (ready > 0)
      break;
  }
  const std::lock_guard<std::mutex> lock(link->mutex);
  if (!link->released && !link->relayGone)
    TakeBack(*link);
}

// The relay in a process of its own, adopted by the system at once (the
// process between ends), so that it is never a child the program has to
// wait for. False where it could not be made.
bool StartRelay(int pipeEnd, int realOutput, int control) {
  const std::string lead = TErrorOutput::LeadBytes();
  const pid_t between = ::fork();
  if (between < 0)
    return false;
  if (between == 0) {
    const pid_t relayProcess = ::fork();
    if (relayProcess == 0)
      TForeignLineRelay::Run(pipeEnd, realOutput, control, lead.data(), lead.size());
    ::_exit(relayProcess < 0 ? EXIT_FAILURE : EXIT_SUCCESS);
  }
  int status = 0;
  while (::waitpid(between, &status, 0) < 0) {
    // Reaped by the system (SIGCHLD ignored): a relay that did not come
    // leaves its socket closed, and the watch takes the error output back.
    if (errno != EINTR)
      return errno == ECHILD;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == EXIT_SUCCESS;
}

void CloseAll(std::initializer_list<int> fds) {
  for (const int fd : fds)
    ::close(fd);
}

} // namespace

void TForeignLines::Catch() {
  if (relayLink.load())
    return;
  // Where the error output is not open, nobody reads it either.
  const int realOutput = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (realOutput < 0)
    return;
  int ends[2];
  int control[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    ::close(realOutput);
    return;
  }
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, control) != 0) {
    CloseAll({realOutput, ends[0], ends[1]});
    return;
  }
  // Without a relay the error output stays as it is: a line without the lead
  // rather than a lost one.
  if (!StartRelay(ends[0], realOutput, control[1])) {
    CloseAll({realOutput, ends[0], ends[1], control[0], control[1]});
    return;
  }
  ::close(control[1]);
  // The pipe's writing end becomes the error output (programs this one
  // starts write there too, and the relay writes their lines after the run).
  if (::dup2(ends[1], STDERR_FILENO) < 0) {
    CloseAll({realOutput, ends[0], ends[1], control[0]});
    return;
  }
  ::close(ends[1]);
  ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
  auto* link = new TRelayLink;
  link->realOutput = realOutput;
  link->pipeEnd = ends[0];
  link->control = control[0];
  TErrorOutput::SetTarget(realOutput);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitizer's report ends the process at once: it goes straight out.
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<uintptr_t>(realOutput)));
#endif
  relayLink = link;
  WriteOutOnFatalSignals();
  std::thread(WatchRelay, link).detach();
  std::atexit(&TForeignLines::Release);
}

void TForeignLines::Drain() {
  TRelayLink* const link = relayLink.load();
  if (!link)
    return;
  const std::string lead = TErrorOutput::LeadBytes();
  const std::lock_guard<std::mutex> lock(link->mutex);
  if (!link->released && !link->relayGone)
    WriteOut(*link, lead.data(), lead.size());
}

void TForeignLines::Release() {
  TRelayLink* const link = relayLink.load();
  if (!link)
    return;
  const std::string lead = TErrorOutput::LeadBytes();
  const std::lock_guard<std::mutex> lock(link->mutex);
  if (link->released.exchange(true) || link->relayGone)
    return;
  // The program's writes go straight out from here on; the relay writes out
  // what came before, and goes on for the programs this one started.
  ::dup2(link->realOutput, STDERR_FILENO);
  TErrorOutput::SetTarget(STDERR_FILENO);
  WriteOut(*link, lead.data(), lead.size());
  ::shutdown(link->control, SHUT_RDWR);
}
