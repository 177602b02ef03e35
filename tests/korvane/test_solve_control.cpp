// Potential solutions that cannot end well: a lattice whose values are no
// finite numbers ends the run call with an error at once, and a solution that
// would run on without end breaks off when the program's poll asks for it.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <limits>

#include "Engine.h"
#include "SmallRecord.h"
#include "korvane.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Asks for a break once it has been asked `breakAt` times; a watchdog besides,
// so that a solution that ignores what it reports fails the test instead of
// hanging it.
struct CountingPoll {
  static int Ask(void* context) {
    auto& self = *static_cast<CountingPoll*>(context);
    ++self.asked;
    self.watchdogFired = Clock::now() > self.deadline;
    return self.asked >= self.breakAt || self.watchdogFired ? 1 : 0;
  }
  int breakAt = INT_MAX;
  int asked = 0;
  bool watchdogFired = false;
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
};

class SolveControl : public korvane_test::SmallRecord {
protected:
  void SetUp() override {
    KorvaneSetRandomSeed(1, 2024);
    SmallRecord::SetUp();
    THeapSetBreakPoll(heap.get(), &CountingPoll::Ask, &poll);
  }
  void TearDown() override { KorvaneSetRandomSeed(0, 0); }
  // Counts that no solution of a minute would reach.
  void EndlessCounts() {
    h().MinNwItr = INT_MAX;
    h().MaxNwItr = INT_MAX;
  }
  CountingPoll poll;
};

struct PoisonCase {
  const char* name;
  void (*apply)(THeap&);
};

const PoisonCase kPoisons[] = {
    {"vacuum permittivity not a number", [](THeap& h) { h.Eps0 = kNaN; }},
    {"charge that overflows the potential", [](THeap& h) { h.ChargeInit[korvane::CellIndex(h, 2, 3, 2)] = 1e308; }},
    {"electrode potential not a number", [](THeap& h) { h.ElectrodePots[1] = kNaN; }},
};

TEST_F(SolveControl, PreparationOnAPoisonedLatticeEndsWithTheErrorAtOnce) {
  for (const PoisonCase& c : kPoisons) {
    SCOPED_TRACE(c.name);
    for (int generatorMode = 0; generatorMode < 2; ++generatorMode) {
      SCOPED_TRACE(generatorMode ? "generator" : "constant voltage");
      heap.reset(THeapNew());
      ASSERT_TRUE(THeapSetLatticeSize(heap.get(), 6, 7, 5));
      THeapSetBreakPoll(heap.get(), &CountingPoll::Ask, &poll);
      h().GenU = generatorMode ? 200000 : 0;
      h().MaxNwItr = INT_MAX; // as the record alone bounds it, never
      THeapReset(heap.get());
      c.apply(h());
      EXPECT_EQ(THeapInitCalc(heap.get()), KORVANE_RUN_DIVERGED);
      EXPECT_EQ(THeapRunStatus(heap.get()), KORVANE_RUN_DIVERGED);
      EXPECT_FALSE(poll.watchdogFired);
      EXPECT_EQ(h().Converged, 0);
    }
  }
}

TEST_F(SolveControl, StepOnAPoisonedLatticeEndsWithTheError) {
  for (const int scheme : {korvane::kImplicitScheme, korvane::kExplicitScheme}) {
    SCOPED_TRACE(scheme == korvane::kImplicitScheme ? "implicit" : "explicit");
    h().ItrType = scheme;
    THeapReset(heap.get());
    ASSERT_EQ(THeapInitCalc(heap.get()), KORVANE_RUN_DONE);
    ASSERT_TRUE(std::isfinite(THeapGoTimeStep(heap.get())));
    ASSERT_EQ(THeapRunStatus(heap.get()), KORVANE_RUN_DONE);
    const double eps0 = h().Eps0;
    h().Eps0 = kNaN;
    h().MaxNwItr = INT_MAX;
    EXPECT_TRUE(std::isnan(THeapGoTimeStep(heap.get())));
    EXPECT_EQ(THeapRunStatus(heap.get()), KORVANE_RUN_DIVERGED);
    EXPECT_FALSE(poll.watchdogFired);
    h().Eps0 = eps0;
    h().MaxNwItr = 20000;
  }
}

TEST_F(SolveControl, PreparationBreaksOffWhenAskedAndIsMadeAfreshLater) {
  EndlessCounts();
  poll.breakAt = 3;
  THeapReset(heap.get());
  EXPECT_EQ(THeapInitCalc(heap.get()), KORVANE_RUN_INTERRUPTED);
  EXPECT_EQ(THeapRunStatus(heap.get()), KORVANE_RUN_INTERRUPTED);
  EXPECT_EQ(poll.asked, 3) << "the solution broke off at the first yes";
  EXPECT_FALSE(poll.watchdogFired);

  // With counts that end, the same record prepares and steps as usual, and a
  // poll that answers no changes nothing.
  h().MinNwItr = 8;
  h().MaxNwItr = 20000;
  poll.breakAt = INT_MAX;
  THeapReset(heap.get());
  EXPECT_EQ(THeapInitCalc(heap.get()), KORVANE_RUN_DONE);
  EXPECT_TRUE(std::isfinite(THeapGoTimeStep(heap.get())));
  EXPECT_EQ(THeapRunStatus(heap.get()), KORVANE_RUN_DONE);
}

TEST_F(SolveControl, StepBreaksOffItsSolutionWhenAskedAndStaysWhole) {
  for (const int scheme : {korvane::kImplicitScheme, korvane::kExplicitScheme}) {
    SCOPED_TRACE(scheme == korvane::kImplicitScheme ? "implicit" : "explicit");
    h().ItrType = scheme;
    h().MinNwItr = 8;
    h().MaxNwItr = 20000;
    THeapReset(heap.get());
    ASSERT_EQ(THeapInitCalc(heap.get()), KORVANE_RUN_DONE);
    EndlessCounts();
    poll.asked = 0;
    poll.breakAt = 2;
    const double t0 = h().Time;
    const double dt = h().Dt;
    EXPECT_EQ(THeapGoTimeStep(heap.get()), dt);
    EXPECT_EQ(THeapRunStatus(heap.get()), KORVANE_RUN_INTERRUPTED);
    EXPECT_EQ(h().Time, t0 + dt);
    EXPECT_EQ(h().StepCount, 1);
    EXPECT_EQ(h().StepIterations, 0);
    EXPECT_TRUE(AllFinite(h().Potential));
    EXPECT_FALSE(poll.watchdogFired);
    poll.breakAt = INT_MAX;
  }
}

} // namespace
