/*
 * Every send and receive here is non-blocking and waits only in poll, until the deadline. Send and
 * Receive retry on EINTR and go to WaitFor on EAGAIN. WaitFor takes its timeout from
 * MillisecondsLeft. The object owns its descriptor: a move leaves the source at -1, and Reset or
 * the destructor closes it.
 */
#include "shell/platform/BoundedSocket.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TBoundedSocket::~TBoundedSocket() { Reset(); }

// The source is left at -1, so its destructor closes nothing.
TBoundedSocket::TBoundedSocket(TBoundedSocket&& other) noexcept : fd(std::exchange(other.fd, -1)) {}

TBoundedSocket& TBoundedSocket::operator=(TBoundedSocket&& other) noexcept {
  if (this != &other)
    Reset(std::exchange(other.fd, -1));
  return *this;
}

void TBoundedSocket::Reset(int descriptor) {
  if (fd >= 0)
    ::close(fd);
  fd = descriptor;
}

int TBoundedSocket::MillisecondsLeft(TClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
  // The clamp keeps the value in poll's int range: a deadline 90 s away gives 60000 ms, one
  // already past gives 0, and poll returns at once.
  return static_cast<int>(std::clamp<long long>(left, 0, 60 * 1000));
}

short TBoundedSocket::WaitFor(short events, TClock::time_point deadline) const {
  for (;;) {
    pollfd watched{fd, events, 0};
    const int ready = ::poll(&watched, 1, MillisecondsLeft(deadline));
    if (ready > 0)
      return watched.revents;
    // A wait cut short by the clamp to a minute goes on.
    if (ready == 0 && TClock::now() >= deadline)
      return 0;
    if (ready < 0 && errno != EINTR)
      return 0;
  }
}

TBoundedSocket::TIo TBoundedSocket::Send(const std::string& bytes, TClock::time_point deadline) const {
  for (size_t sent = 0; sent < bytes.size();) {
    // With MSG_NOSIGNAL, a hung-up peer gives EPIPE, which is taken as Closed, instead of raising
    // SIGPIPE.
    const ssize_t now = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (now > 0) {
      sent += static_cast<size_t>(now);
      continue;
    }
    if (now < 0 && errno == EINTR)
      continue;
    if (now < 0 && errno != EAGAIN)
      return TIo::Closed;
    if (WaitFor(POLLOUT, deadline) == 0)
      return TIo::TimedOut;
  }
  return TIo::Done;
}

TBoundedSocket::TIo TBoundedSocket::Receive(size_t size, TClock::time_point deadline, std::string& into) const {
  const size_t wanted = into.size() + size;
  char buffer[4096];
  while (into.size() < wanted) {
    // This never reads past wanted: with 10 bytes already in into and size 32, at most 32 bytes
    // are taken, and later bytes stay in the socket.
    const ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, wanted - into.size()), MSG_DONTWAIT);
    if (got > 0) {
      into.append(buffer, static_cast<size_t>(got));
      continue;
    }
    if (got == 0)
      return TIo::Closed;
    if (errno == EINTR)
      continue;
    if (errno != EAGAIN)
      return TIo::Closed;
    if (WaitFor(POLLIN, deadline) == 0)
      return TIo::TimedOut;
  }
  return TIo::Done;
}
