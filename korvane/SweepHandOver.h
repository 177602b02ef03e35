// How the threads of a sweep hand rows on to each other: counts of the rows
// finished, and the wait for them.
#ifndef KORVANE_SWEEPHANDOVER_H
#define KORVANE_SWEEPHANDOVER_H

#include <atomic>
#include <chrono>

namespace korvane::sweep {

// See SetWavefrontHandOverDelayForTesting.
extern std::atomic<int> gHandOverDelayMicroseconds;

void HoldAfterHandOver(int microseconds);

// Rows that one thread of a wavefront has finished, counted as the plane's
// position in sweep order times (N3 + 1) plus its rows done: the count only
// grows within a sweep, so a waiter compares it with the count it needs. One
// cache line each, or the threads would pass the lines to and fro on every row.
// A plain store publishes it: a fenced one would hold the writer for the
// round trip to the waiter's cache on every row, and a waiter that has slept
// finds the count by looking again after a short sleep, so no wake-up call is
// needed.
struct alignas(64) Progress {
  std::atomic<int> rows{0};

  void Publish(int count) { rows.store(count, std::memory_order_release); }
};

// The row a waiter waits for is usually a microsecond or two away, unless the
// thread working on it lost its processor to another program: after this long
// the waiter sleeps, so that a preempted thread may have its processor back.
// The longest waits of a sweep come at its start, where the last thread of a
// banded sweep waits for every thread before it to finish a group of planes;
// a sleep there, which the timer stretches to a hundred microseconds or more,
// would hold up every thread after it, so the waiter stays on the spot as long
// as a held worker waits for its next job.
constexpr auto kSleepAfter = std::chrono::microseconds(1000);
// A sleeping waiter looks again this often.
constexpr auto kSleepFor = std::chrono::microseconds(50);

// A thread of the wavefront that has to wait for the unit before it waits
// until that unit is this many rows further than it needs. Processors may
// take some hundred nanoseconds to pass a cache line to each other; a thread
// that trails the unit before it by the bare row lag reads the count on every
// row just after it has changed, and then the writer has to take the line back for its next row, which holds up both of them.
// A few rows further behind, a thread reads the count once every few rows:
// its waits grow a little, the work of both threads shrinks more.
constexpr int kSlackRows = 3;

// Returns once the count has reached target, with the seconds it waited (0
// when the count was there at once). Once it has to wait, it waits until the
// count has reached enough (at least target, and a count the writer reaches
// without this thread). known is the count last seen: it only grows, so while
// it suffices the writer's cache line is left alone.
double WaitForRows(Progress& done, int target, int enough, int& known);

} // namespace korvane::sweep

#endif // KORVANE_SWEEPHANDOVER_H
