#pragma once
// The one way tests wait for something another thread or the event loop does:
// until a condition holds, never for a fixed time. A wait that succeeds ends
// the moment its condition holds, so the limit only bounds a test that fails.

#include <chrono>
#include <functional>
#include <thread>

#ifdef QT_CORE_LIB
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#endif

// Long enough for a loaded machine under sanitizers.
inline constexpr std::chrono::milliseconds WaitTimeout{60000};

// Serves once, then checks, until done() holds; false when it did not in time.
// serve does on this thread what the condition waits for (the event loop, a
// channel) and paces the loop.
inline bool WaitFor(const std::function<bool()>& done, const std::function<void()>& serve,
                    std::chrono::milliseconds timeout = WaitTimeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  do {
    serve();
    if (done())
      return true;
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

// A pause between checks when other threads do all the work.
inline void Nap() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

#ifdef QT_CORE_LIB
// Waits in the event loop, so that queued calls and the worker's sends are
// served the moment they arrive.
inline bool WaitForEvents(const std::function<bool()>& done, std::chrono::milliseconds timeout = WaitTimeout) {
  QTimer tick; // wakes the loop for conditions that other threads change without an event
  tick.start(5);
  return WaitFor(
      done, [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); }, timeout);
}
#endif
