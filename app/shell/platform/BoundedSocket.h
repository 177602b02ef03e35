#pragma once
// A socket to a server of the session whose every wait ends at a deadline:
// the check before the toolkit connects and the watch of a batch run's
// display talk to servers that may take the connection and never answer.

#include <chrono>
#include <cstddef>
#include <string>

class TBoundedSocket {
public:
  using TClock = std::chrono::steady_clock;
  enum class TIo {
    Done,
    Closed,   // the other end hung up (or the socket failed) first
    TimedOut, // the deadline came first
  };

  explicit TBoundedSocket(int descriptor = -1) : fd(descriptor) {}
  ~TBoundedSocket();
  TBoundedSocket(TBoundedSocket&& other) noexcept;
  TBoundedSocket& operator=(TBoundedSocket&& other) noexcept;
  TBoundedSocket(const TBoundedSocket&) = delete;
  TBoundedSocket& operator=(const TBoundedSocket&) = delete;

  int Fd() const { return fd; }
  // Takes the descriptor, closing the one it had.
  void Reset(int descriptor = -1);

  // The events of poll that came by the deadline; 0 where none did.
  short WaitFor(short events, TClock::time_point deadline) const;
  // Sends every byte.
  TIo Send(const std::string& bytes, TClock::time_point deadline) const;
  // Appends exactly size bytes to into; where the other end hangs up first,
  // into keeps what came.
  TIo Receive(size_t size, TClock::time_point deadline, std::string& into) const;

  // Milliseconds left until the deadline, for poll.
  static int MillisecondsLeft(TClock::time_point deadline);

private:
  int fd;
};
