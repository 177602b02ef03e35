#pragma once
// A watch over an X display: the toolkit waits for ever on a display that
// stops answering (a stopped server, an ssh forwarding whose far end is
// gone), and a batch run must not. The watch has a connection of its own to
// the display, made as the probe before the toolkit makes it (the same
// places, the same authorization), and makes a round trip on it every
// period. A display that leaves one unanswered for the bound is silent; one
// whose connection closes is gone. A busy interface thread (a large step
// being written) does not slow the watch: its connection is its own.

#include "shell/platform/BoundedSocket.h"
#include "shell/platform/ServerProbe.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

class TDisplayWatch {
public:
  enum class TLoss {
    Silent, // a round trip (or the connection's setup) unanswered for the bound
    Gone,   // the display closed the connection, and the bound passed since
  };
  using THandler = std::function<void(TLoss)>;

  static constexpr std::chrono::milliseconds Bound{30 * 1000};
  static constexpr std::chrono::milliseconds Period{5 * 1000};

  // Connects to the display (within the bound) and watches it from then on
  // on a thread of its own, which tells the handler of a loss once. A display
  // that refuses the watch or cannot be reached is not watched.
  TDisplayWatch(const TServerProbe& display, THandler lost, std::chrono::milliseconds bound = Bound,
                std::chrono::milliseconds period = Period);
  ~TDisplayWatch();
  TDisplayWatch(const TDisplayWatch&) = delete;
  TDisplayWatch& operator=(const TDisplayWatch&) = delete;

  bool Watching() const { return thread.joinable(); }
  // The round trips the display has answered.
  int Answered() const { return answered.load(); }
  // Whether the display has closed the watch's connection, by now or within
  // the wait (asked from any thread).
  bool Gone(std::chrono::milliseconds wait = std::chrono::milliseconds(0)) const;

private:
  enum class TWait {
    Came,    // the display sent something
    Replied, // the display answered the round trip
    Closed,  // the display closed the connection
    Over,    // the time ran out
    Stopped, // the watch is to end
  };
  void Watch();
  TWait Rest(std::chrono::milliseconds time);
  TWait RoundTrip();
  TWait WaitForBytes(TBoundedSocket::TClock::time_point deadline);

  TBoundedSocket connection;
  THandler lost;
  std::chrono::milliseconds bound;
  std::chrono::milliseconds period;
  // What the display sent short of a whole reply.
  std::string received;
  std::atomic<int> answered{0};
  // Written to stop the watch.
  int stopEvent = -1;
  std::thread thread;
};
