// The pool's parts on the workers it was given: a worker left out never runs a
// part, and every part still runs once, on a thread of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "WorkerPool.h"

namespace {

using korvane::WorkerPool;
using korvane::WorkerSet;

struct PartRun {
  int worker;
  std::thread::id thread;
};

// Runs one job on the pool and returns, part by part, the worker the pool
// names for it and the thread it ran on.
std::vector<PartRun> RunParts(const WorkerPool& pool) {
  std::vector<PartRun> runs(pool.Threads());
  std::vector<int> counts(pool.Threads(), 0);
  std::mutex m;
  pool.Run([&](int t) {
    const std::lock_guard<std::mutex> lock(m);
    runs[t] = {pool.WorkerOf(t), std::this_thread::get_id()};
    ++counts[t];
  });
  for (int c : counts)
    EXPECT_EQ(c, 1) << "every part runs once";
  return runs;
}

TEST(WorkerPool, PassesOverTheWorkersLeftOut) {
  std::map<int, std::thread::id> threadOf;
  {
    const WorkerPool all(6, WorkerSet());
    ASSERT_EQ(all.Threads(), 6) << "the system gave fewer threads";
    for (const PartRun& r : RunParts(all))
      threadOf[r.worker] = r.thread;
  }
  ASSERT_EQ(threadOf.size(), 6u);
  EXPECT_EQ(threadOf[0], std::this_thread::get_id()) << "part 0 runs on the caller's thread";

  WorkerSet leftOut;
  leftOut.set(2).set(4);
  const WorkerPool some(6, leftOut);
  ASSERT_EQ(some.Threads(), 6);
  std::set<std::thread::id> threads;
  std::vector<int> workers;
  for (const PartRun& r : RunParts(some)) {
    workers.push_back(r.worker);
    threads.insert(r.thread);
    EXPECT_NE(r.thread, threadOf[2]);
    EXPECT_NE(r.thread, threadOf[4]);
  }
  EXPECT_EQ(workers, (std::vector<int>{0, 1, 3, 5, 6, 7})) << "the next workers take their places";
  EXPECT_EQ(threads.size(), 6u) << "each part on a thread of its own";
}

// Rows shared in proportion to the threads' speeds: whatever the paces, the
// parts follow each other in order, cover every item once and keep one each.
TEST(WorkerPool, PartsFollowTheThreadsPaces) {
  using korvane::PartRange;
  struct Case {
    const char* name;
    int count;
    std::vector<double> paces;
    std::vector<int> ends; // of each part, in order
  };
  const Case cases[] = {
      {"even paces", 101, {1, 1, 1, 1, 1, 1, 1, 1}, {13, 25, 38, 51, 63, 76, 88, 101}},
      {"one thread three times slower", 40, {1, 1, 3, 1}, {12, 24, 28, 40}},
      {"the first thread twice as fast", 30, {0.5, 1, 1}, {15, 23, 30}},
      {"one far faster: every other keeps a row", 10, {1e-3, 1, 1, 1}, {7, 8, 9, 10}},
      {"a pace not yet known: even parts", 31, {1, 0, 2}, {10, 20, 31}},
      {"fewer items than parts: even parts", 2, {1, 2, 1}, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int parts = static_cast<int>(c.paces.size());
    std::vector<PartRange> ranges(parts);
    korvane::PartsByPace(c.count, parts, c.paces.data(), ranges.data());
    int begin = 0;
    std::vector<int> ends;
    for (const PartRange& r : ranges) {
      EXPECT_EQ(r.begin, begin) << "parts follow each other";
      begin = r.end;
      ends.push_back(r.end);
    }
    EXPECT_EQ(ends, c.ends);
  }
}

} // namespace
