#include "shell/platform/DisplayWatch.h"

#include <cerrno>
#include <cstdint>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using TClock = TBoundedSocket::TClock;

// GetInputFocus, least significant byte first: the smallest request with a
// reply.
const std::string InputFocusRequest("\x2b\0\x01\0", 4);

// What the server sends comes in units of 32 bytes: replies (1) and generic
// events (35) say how many more 4-byte words follow theirs.
const unsigned char ReplyKind = 1;
const unsigned char GenericEventKind = 35;
const size_t UnitSize = 32;
// More than any answer to the watch: bytes that claim more are taken whole
// for a sign of life rather than kept.
const size_t LargestUnit = 1 << 20;

size_t Little32(const std::string& bytes, size_t at) {
  size_t value = 0;
  for (size_t i = 0; i < 4; ++i)
    value |= static_cast<size_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

// Takes the whole units off the front of what came; true where a reply was
// among them.
bool TakeReply(std::string& received) {
  bool replied = false;
  while (received.size() >= UnitSize) {
    const auto kind = static_cast<unsigned char>(received[0]);
    size_t size = UnitSize;
    if (kind == ReplyKind || kind == GenericEventKind)
      size += 4 * Little32(received, 4);
    if (size > LargestUnit) {
      received.clear();
      return true;
    }
    if (received.size() < size)
      break;
    received.erase(0, size);
    replied = replied || kind == ReplyKind;
  }
  return replied;
}

} // namespace

TDisplayWatch::TDisplayWatch(const TServerProbe& display, THandler lost, std::chrono::milliseconds bound,
                             std::chrono::milliseconds period)
    : lost(std::move(lost)), bound(bound), period(period) {
  const TServerProbe::TReply reply = display.Open(TClock::now() + bound, connection);
  if (reply.answer == TServerProbe::TAnswer::Silent) {
    this->lost(TLoss::Silent);
    return;
  }
  if (reply.answer != TServerProbe::TAnswer::Answers)
    return;
  stopEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopEvent < 0)
    return;
  thread = std::thread(&TDisplayWatch::Watch, this);
}

TDisplayWatch::~TDisplayWatch() {
  if (thread.joinable()) {
    const uint64_t stop = 1;
    while (::write(stopEvent, &stop, sizeof stop) < 0 && errno == EINTR) {
    }
    thread.join();
  }
  if (stopEvent >= 0)
    ::close(stopEvent);
}

bool TDisplayWatch::Gone(std::chrono::milliseconds wait) const {
  if (connection.Fd() < 0)
    return false;
  const auto until = TClock::now() + wait;
  for (;;) {
    pollfd watched{connection.Fd(), POLLRDHUP, 0};
    const int ready = ::poll(&watched, 1, TBoundedSocket::MillisecondsLeft(until));
    if (ready > 0)
      return (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    if (ready == 0 || errno != EINTR)
      return false;
  }
}

void TDisplayWatch::Watch() {
  for (;;) {
    TWait wait = Rest(period);
    if (wait == TWait::Over)
      wait = RoundTrip();
    if (wait == TWait::Replied) {
      ++answered;
      continue;
    }
    if (wait == TWait::Over)
      lost(TLoss::Silent);
    if (wait != TWait::Closed)
      return;
    // The toolkit learns of it on its own connection and ends the program
    // in its way; a program still there after the bound is ended here.
    pollfd stop{stopEvent, POLLIN, 0};
    while (::poll(&stop, 1, static_cast<int>(bound.count())) < 0 && errno == EINTR) {
    }
    if ((stop.revents & POLLIN) == 0)
      lost(TLoss::Gone);
    return;
  }
}

// Waits the time out (Over), reading what the display sends meanwhile.
TDisplayWatch::TWait TDisplayWatch::Rest(std::chrono::milliseconds time) {
  const auto until = TClock::now() + time;
  for (;;) {
    const TWait wait = WaitForBytes(until);
    if (wait != TWait::Came)
      return wait;
    TakeReply(received);
  }
}

TDisplayWatch::TWait TDisplayWatch::RoundTrip() {
  const auto until = TClock::now() + bound;
  switch (connection.Send(InputFocusRequest, until)) {
  case TBoundedSocket::TIo::Closed: return TWait::Closed;
  case TBoundedSocket::TIo::TimedOut: return TWait::Over;
  case TBoundedSocket::TIo::Done: break;
  }
  for (;;) {
    const TWait wait = WaitForBytes(until);
    if (wait != TWait::Came)
      return wait;
    if (TakeReply(received))
      return TWait::Replied;
  }
}

// Waits for the display to send something (Came, added to received), to
// close, for the stop or the deadline.
TDisplayWatch::TWait TDisplayWatch::WaitForBytes(TClock::time_point deadline) {
  for (;;) {
    pollfd watched[] = {{connection.Fd(), POLLIN, 0}, {stopEvent, POLLIN, 0}};
    const int ready = ::poll(watched, 2, TBoundedSocket::MillisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready < 0)
      return TWait::Closed;
    if (watched[1].revents & POLLIN)
      return TWait::Stopped;
    if (ready == 0) {
      if (TClock::now() >= deadline)
        return TWait::Over;
      continue;
    }
    char buffer[4096];
    const ssize_t got = ::recv(connection.Fd(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0) {
      received.append(buffer, static_cast<size_t>(got));
      return TWait::Came;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
      continue;
    return TWait::Closed;
  }
}
