/*
 * Waits for another sweep thread's row count, spinning with backoff and then, once kSleepAfter has
 * passed, sleeping in kSleepFor steps until the count arrives; also holds the thread busy for a
 * given delay, whose length the testing setter stores.
 */
#include "SweepHandOver.h"

#include <algorithm>
#include <thread>

#include "Potential.h"
#include "WorkerPool.h"

namespace korvane {
namespace sweep {

std::atomic<int> gHandOverDelayMicroseconds{0};

void HoldAfterHandOver(int microseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
  while (std::chrono::steady_clock::now() < until) {
  }
}

double WaitForRows(Progress& done, int target, int enough, int& known) {
  if (known >= target)
    return 0;
  known = done.rows.load(std::memory_order_acquire);
  if (known >= target)
    return 0;
  // Once waiting cannot be avoided, it waits on to enough, so the writer gets several rows ahead
  // and the count is read less often.
  target = std::max(target, enough);
  const auto start = std::chrono::steady_clock::now();
  Backoff backoff;
  for (unsigned i = 1; known < target; ++i) {
    backoff.Pause();
    known = done.rows.load(std::memory_order_acquire);
    // The clock is read only every sixteenth pause, which keeps the spin cheap.
    if (known < target && i % 16 == 0 && std::chrono::steady_clock::now() - start > kSleepAfter)
      break;
  }
  while (known < target) {
    std::this_thread::sleep_for(kSleepFor);
    known = done.rows.load(std::memory_order_acquire);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace sweep

void SetWavefrontHandOverDelayForTesting(int microseconds) {
  sweep::gHandOverDelayMicroseconds.store(microseconds, std::memory_order_relaxed);
}

} // namespace korvane
