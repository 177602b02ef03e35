// Potential solutions that cannot end well: a lattice whose values are no
// finite numbers ends the run call with an error at once, and a solution that
// would run on without end breaks off when the program's poll asks for it,
// leaving the record as the call found it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "Engine.h"
#include "Random.h"
#include "SmallRecord.h"
#include "korvane.h"

namespace {

// Every value of a record that a run computes or keeps: the parameter and
// state block with its pointers blanked, every lattice array over the lattice
// in use, the per-electrode arrays, the node list and the random generator.
struct RecordState {
  std::vector<std::uint8_t> block;
  std::vector<double> cells;
  std::vector<std::int32_t> materials;
  std::vector<double> electrodes;
  std::vector<TNode> nodes;
  std::uint32_t random = 0;

  static RecordState Of(THeap& h) {
    RecordState s;
    const auto* start = reinterpret_cast<const std::uint8_t*>(&h.Nodes);
    s.block.assign(start, reinterpret_cast<const std::uint8_t*>(&h) + sizeof(THeap));
    const auto blank = [&](const void* member, std::size_t bytes) {
      std::memset(s.block.data() + (static_cast<const std::uint8_t*>(member) - start), 0, bytes);
    };
    blank(&h.Nodes.nodes, sizeof h.Nodes.nodes);
    for (double* const* p :
         {&h.CodePotentials, &h.CodePotentialBase, &h.ElectrodePots, &h.ElectrodeCharges, &h.ElectrodeFluxCharges,
          &h.ElectrodeWork1, &h.ElectrodeWork2, &h.ElectrodeCurrents, &h.ElectrodeDispCurrents})
      blank(p, sizeof *p);
    blank(&h.Materials, sizeof h.Materials);
    blank(&h.ScratchCursors, sizeof h.ScratchCursors);
    const int cells = korvane::CellCount(h);
    for (const double* a :
         {h.Potential,  h.PotentialInit, h.PotentialQ0,  h.LinkEps1,     h.LinkEps2,       h.LinkEps3,
          h.Charge,     h.ChargeInit,    h.NodeOfCell,   h.Ec,           h.ElectrodeCodes, h.CurrentX,
          h.CurrentY,   h.CurrentZ,      h.FieldX,       h.FieldY,       h.FieldZ,         h.FieldAbs,
          h.CurrentAbs, h.DispCurrentX,  h.DispCurrentY, h.DispCurrentZ, h.DispCurrentAbs, h.PotentialNext})
      s.cells.insert(s.cells.end(), a, a + cells);
    s.materials.assign(h.MaterialOfCell, h.MaterialOfCell + cells);
    const int n = h.ElectrodeCount;
    s.electrodes.assign(h.CodePotentials, h.CodePotentials + 2 * n);
    for (const double* a :
         {h.ElectrodePots, h.ElectrodeCharges, h.ElectrodeFluxCharges, h.ElectrodeCurrents, h.ElectrodeDispCurrents})
      s.electrodes.insert(s.electrodes.end(), a, a + n);
    s.nodes.assign(h.Nodes.nodes, h.Nodes.nodes + h.Nodes.count);
    s.random = korvane::RandomState();
    return s;
  }

  // "" when equal bit for bit, else what differs first.
  std::string Difference(const RecordState& other) const {
    const auto differs = [](const auto& a, const auto& b) {
      return a.size() != b.size() || (!a.empty() && std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) != 0);
    };
    if (differs(block, other.block)) {
      std::size_t at = 0;
      while (at < block.size() && block[at] == other.block[at])
        ++at;
      return "the state block from byte " + std::to_string(at) + " after the node list";
    }
    if (differs(cells, other.cells))
      return "a lattice array";
    if (differs(materials, other.materials))
      return "the materials of the cells";
    if (differs(electrodes, other.electrodes))
      return "a per-electrode array";
    if (nodes.size() != other.nodes.size())
      return "the node count";
    if (differs(nodes, other.nodes))
      return "a node";
    return random == other.random ? "" : "the random generator";
  }
};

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

TEST_F(SolveControl, StepBrokenOffIsNoStepAndLeavesTheRecordAsItWas) {
  for (const int scheme : {korvane::kImplicitScheme, korvane::kExplicitScheme}) {
    SCOPED_TRACE(scheme == korvane::kImplicitScheme ? "implicit" : "explicit");
    h().ItrType = scheme;
    h().MinNwItr = 8;
    h().MaxNwItr = 20000;
    THeapReset(heap.get());
    ASSERT_EQ(THeapInitCalc(heap.get()), KORVANE_RUN_DONE);
    EndlessCounts();
    const RecordState before = RecordState::Of(h());
    poll.asked = 0;
    poll.breakAt = 2;
    EXPECT_EQ(THeapGoTimeStep(heap.get()), 0.0);
    EXPECT_EQ(THeapRunStatus(heap.get()), KORVANE_RUN_INTERRUPTED);
    EXPECT_FALSE(poll.watchdogFired);
    EXPECT_EQ(RecordState::Of(h()).Difference(before), "");
    poll.breakAt = INT_MAX;
  }
}

// A needle whose solutions run long enough for the poll to be asked inside
// each of them, so that a break can fall anywhere in the preparation or in a
// step. Calls broken off are made again, as the program does on resume.
class BrokenOffRun : public ::testing::Test {
protected:
  static constexpr int kSteps = 7;
  // Sweeps per solution: on the 810 cells a solution asks the poll once.
  static constexpr int kSweeps = 1400;

  void TearDown() override { KorvaneSetRandomSeed(0, 0); }

  // Growth from the first steps on, stochastic, so that random numbers are
  // drawn: in the generator's slowly rising voltage through low critical
  // fields, at constant voltage through high potentials.
  static korvane::HeapPtr Needle(int scheme, bool generator) {
    korvane::HeapPtr heap(THeapNew());
    THeap& h = *heap;
    THeapSetLatticeSize(&h, 9, 10, 9);
    h.ElectrodeCodes[korvane::CellIndex(h, 4, 1, 4)] = -3;
    h.ElectrodeCodes[korvane::CellIndex(h, 4, 2, 4)] = -3;
    h.ItrType = scheme;
    if (generator) {
      h.Materials[0].Ec = 1e4;
      h.Materials[0].GrowthA = 10;
    } else {
      h.GenU = 0;
      const double pots[2] = {2e5, 1e5};
      THeapSetElectrodesPot(&h, pots, 2, 0);
      h.Materials[0].Ec = 1e7;
    }
    h.MinNwItr = kSweeps;
    return heap;
  }

  // A break at the poll-th question of a call: call −1 is the preparation,
  // call s the step s. Each entry breaks one attempt of its call.
  struct Break {
    int call;
    int poll;
  };
  struct Breaks {
    static int Ask(void* context) {
      auto& self = *static_cast<Breaks*>(context);
      ++self.asked;
      if (self.next == self.plan.size() || self.plan[self.next].call != self.call ||
          self.plan[self.next].poll != self.asked)
        return 0;
      ++self.next;
      return 1;
    }
    std::vector<Break> plan;
    std::size_t next = 0;
    int call = -1;
    int asked = 0;
  };

  // The run's state after the preparation and after every step; after each
  // call that was broken off, that the record is still the one of the call
  // before.
  static std::vector<RecordState> Run(THeap& h, Breaks* breaks) {
    KorvaneSetRandomSeed(1, 4711);
    THeapReset(&h);
    if (breaks)
      THeapSetBreakPoll(&h, &Breaks::Ask, breaks);
    std::vector<RecordState> states{RecordState::Of(h)};
    for (int call = -1; call < kSteps; ++call) {
      for (;;) {
        if (breaks) {
          breaks->call = call;
          breaks->asked = 0;
        }
        if (call < 0)
          THeapInitCalc(&h);
        else
          THeapGoTimeStep(&h);
        if (THeapRunStatus(&h) != KORVANE_RUN_INTERRUPTED)
          break;
        EXPECT_EQ(RecordState::Of(h).Difference(states.back()), "") << "broken off in call " << call;
      }
      EXPECT_EQ(THeapRunStatus(&h), KORVANE_RUN_DONE);
      states.push_back(RecordState::Of(h));
    }
    return states;
  }
};

struct BreakCase {
  const char* name;
  int scheme;
  bool generator;
  std::vector<std::pair<int, int>> breaks; // (call, poll)
};

TEST_F(BrokenOffRun, EndsBitForBitWhereTheRunNeverBrokenOffEnds) {
  using korvane::kExplicitScheme;
  using korvane::kImplicitScheme;
  // Each solution of the preparation (the zero-charge and the initial one,
  // the gap calibration's) and of the steps asks the poll once.
  const BreakCase cases[] = {
      {"implicit, generator",
       kImplicitScheme,
       true,
       {{-1, 1}, {-1, 2}, {-1, 3}, {-1, 3}, {0, 1}, {3, 1}, {3, 1}, {6, 1}}},
      {"explicit, generator", kExplicitScheme, true, {{0, 1}, {4, 1}, {5, 1}, {5, 1}}},
      {"explicit, constant voltage", kExplicitScheme, false, {{-1, 1}, {-1, 2}, {2, 1}, {6, 1}}},
  };
  for (const BreakCase& c : cases) {
    SCOPED_TRACE(c.name);
    korvane::HeapPtr never = Needle(c.scheme, c.generator);
    const std::vector<RecordState> expected = Run(*never, nullptr);
    ASSERT_GT(never->Nodes.count, 2) << "the structure must grow within the run";

    korvane::HeapPtr broken = Needle(c.scheme, c.generator);
    Breaks breaks;
    for (const auto& [call, poll] : c.breaks)
      breaks.plan.push_back({call, poll});
    const std::vector<RecordState> got = Run(*broken, &breaks);
    EXPECT_EQ(breaks.next, breaks.plan.size()) << "a planned break was never asked for";
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_EQ(got[i].Difference(expected[i]), "") << "after call " << static_cast<int>(i) - 2;
  }
}

// The program exits on its main thread while a solution goes on on another
// (a toolkit that lost its display ends the program so): the solution, asked
// to break only once the exit has begun, still ends and sets its status.
// The handler below was registered before the engine's own statics were
// made, so the exit runs it after they went; it waits for the solution.
std::atomic<bool> pollAsked{false};
std::atomic<bool> solutionEnded{false};

void ExitWhileASolutionGoesOn() {
  std::atexit([] {
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (!solutionEnded && Clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  THeap* const heap = THeapNew();
  if (!heap || !THeapSetLatticeSize(heap, 6, 7, 5))
    std::_Exit(3);
  THeapReset(heap);
  heap->MinNwItr = INT_MAX;
  heap->MaxNwItr = INT_MAX;
  THeapSetBreakPoll(
      heap,
      [](void*) {
        pollAsked = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return 1;
      },
      nullptr);
  std::thread([heap] {
    THeapInitCalc(heap);
    solutionEnded = true;
  }).detach();
  while (!pollAsked)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::exit(0);
}

TEST(RunAtExit, ASolutionGoingOnWhenTheProgramExitsEndsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ExitWhileASolutionGoesOn(), ::testing::ExitedWithCode(0), "");
}

} // namespace
