// Growth of the discharge structure, channel updates, breakdown detection and
// the lowering of the critical field.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <tuple>
#include <vector>

#include "Engine.h"
#include "Growth.h"
#include "GrowthTestHeap.h"
#include "Random.h"
#include "HeapOwner.h"
#include "korvane.h"

using growth_test::TestHeap;
using korvane::AddGrownNode;
using korvane::AddNode;
using korvane::GrowStep;

namespace {

// Also serves as the far end for nextafter in GrowthAForHalf, which steps the coefficient upward
// one representable double at a time.
constexpr double kNever = 1e300; // a critical field no field reaches

// Holds the generator on a fixed seed for the object's lifetime. The tests call SeedRandom again
// after drawing ahead, so each call restarts the sequence from this seed. The destructor passes
// zeros to give up the pin, so later tests are not tied to it.
struct PinnedSeed {
  explicit PinnedSeed(uint32_t seed) {
    KorvaneSetRandomSeed(1, seed);
    korvane::SeedRandom();
  }
  ~PinnedSeed() { KorvaneSetRandomSeed(0, 0); }
};

// Growth coefficient that makes the stay probability exp(-E^n a dt) exactly 1/2.
double GrowthAForHalf(double field, double exponent, double dt) {
  // Analytic start: exp(-E^n a dt) = 1/2 when a = ln 2 / (E^n dt). Rounding in pow, exp and the
  // division can leave p one or a few ulps off 0.5.
  double a = std::log(2.0) / (std::pow(field, exponent) * dt);
  // Nudges a by one ulp per pass, at most 64 times. If p > 0.5 the stay probability is too high,
  // so a must grow toward kNever; otherwise it shrinks toward 0. ProbabilityIsExactlyOneHalf
  // checks that the result lands exactly.
  for (int i = 0; i < 64; ++i) {
    double p = std::exp(-std::pow(field, exponent) * a * dt);
    if (p == 0.5)
      break;
    a = std::nextafter(a, p > 0.5 ? kNever : 0.0);
  }
  return a;
}

// Offset index 4 is (1, 0, 0) in the order that RunFromPlusToMinusWithAxisThreeFastest checks. The
// tests also use this value for axis 2 and axis 3 neighbours, which holds only while the cell
// sizes along the axes are equal.
double AxisInv(const THeap& h) { return korvane::ComputeNeighbourDistances(h).inv[4]; }

} // namespace

// Rebuilds the expected order with each axis running from +1 to -1, axis three fastest and the
// centre skipped. That gives 27 - 1 = 26 entries. Indices such as 4 for (1,0,0) and 21 for
// (-1,0,0), used below, depend on this order.
TEST(NeighbourOffsets, RunFromPlusToMinusWithAxisThreeFastest) {
  int k = 0;
  for (int d1 = 1; d1 >= -1; --d1)
    for (int d2 = 1; d2 >= -1; --d2)
      for (int d3 = 1; d3 >= -1; --d3) {
        if (d1 == 0 && d2 == 0 && d3 == 0)
          continue;
        const auto& o = korvane::kNeighbourOffsets[k++];
        EXPECT_EQ(std::make_tuple(o.d1, o.d2, o.d3), std::make_tuple(d1, d2, d3)) << "offset " << k - 1;
      }
  EXPECT_EQ(k, korvane::kNeighbourCount);
}

// A root has no parent, unit conductance and unit inverse length, and 1e300 in lnL and lnR. It
// copies the potential, charge and critical field of its cell, and it claims the cell in
// NodeOfCell.
TEST(AddNode, RootAndGrownNodeFields) {
  TestHeap t(4, 4, 4);
  int rootCell = t.Cell(1, 0, 1);
  t->Potential[rootCell] = 7;
  t->Charge[rootCell] = -3;
  t->Ec[rootCell] = 11;
  ASSERT_EQ(t.AddRoot(1, 0, 1), 0);
  const TNode& root = t.Node(0);
  EXPECT_EQ(root.parent, -1);
  EXPECT_EQ(root.generation, 0);
  EXPECT_EQ(root.pathLength, 0);
  EXPECT_EQ(root.g, 1);
  EXPECT_EQ(root.invLength, 1);
  EXPECT_EQ(root.lnL, 1e300);
  EXPECT_EQ(root.lnR, 1e300);
  EXPECT_EQ(root.potential, 7);
  EXPECT_EQ(root.charge, -3);
  EXPECT_EQ(root.ec, 11);
  EXPECT_EQ(t->NodeOfCell[rootCell], 0);

  int plain = AddNode(*t, 1, 1, 1, t.Cell(1, 1, 1), 0);
  EXPECT_EQ(t.Node(plain).pathLength, 1); // a plain child counts one unit of path
  EXPECT_EQ(t.Node(plain).generation, 1);

  // Arguments after the parent are conductance, segment length, inverse length and field. The path
  // length is the parent's plus the segment length, here 1 + 2e-3. A new grown node starts with
  // zero current, heat density and branch current.
  int grown = AddGrownNode(*t, 1, 2, 1, t.Cell(1, 2, 1), plain, 5e-9, 2e-3, 500, 42);
  const TNode& n = t.Node(grown);
  EXPECT_EQ(n.g, 5e-9);
  EXPECT_EQ(n.invLength, 500);
  EXPECT_EQ(n.pathLength, 1 + 2e-3);
  EXPECT_EQ(n.field, 42);
  EXPECT_EQ(n.generation, 2);
  EXPECT_EQ(n.current, 0);
  EXPECT_EQ(n.heatDensity, 0);
  EXPECT_EQ(n.branchCurrent, 0);
  EXPECT_EQ(t->NodeOfCell[t.Cell(1, 2, 1)], grown);
}

// Capacity rises in blocks of 100: nodes 0..99 fit in 100, and node 100 forces 200. The second
// loop checks that the first 100 nodes survive that reallocation with their coordinates and
// generations.
TEST(AddNode, GrowsTheArrayByHundredsAndKeepsTheNodes) {
  TestHeap t(101, 2, 2);
  for (int i = 0; i < 101; ++i) {
    ASSERT_EQ(AddNode(*t, i, 0, 0, t.Cell(i, 0, 0), i == 0 ? -1 : i - 1), i);
    EXPECT_EQ(t->Nodes.capacity, (i / 100 + 1) * 100);
  }
  for (int i = 0; i < 101; ++i) {
    EXPECT_EQ(t.Node(i).x, i);
    EXPECT_EQ(t.Node(i).generation, i);
  }
}

// A narrow column between the electrode planes: the newest node climbs one
// cell per step straight along the field until it reaches the far electrode.
TEST(DeterministicGrowth, ClimbsTheColumnAndFlagsBreakdownAtTheFarElectrode) {
  // 5000 V over 5 cells gives 1e6 V/m along axis 2. Ec = 9e5 lies below that axis field but above
  // the diagonal fields, 1e6/sqrt(2) ≈ 7.07e5 and 1e6/sqrt(3) ≈ 5.77e5. So exactly one cell, the
  // next one up the column, is a candidate at each step.
  TestHeap t(3, 6, 3);
  t->GrowthType = korvane::kGrowthDeterministic;
  t.LinearPotentialAlongAxis2(5000); // 1000 V per cell, 1e6 V/m
  t.FillAll(t->Ec, 9e5);
  for (int i3 = 0; i3 < 3; ++i3)
    for (int i1 = 0; i1 < 3; ++i1) {
      // Both end planes carry electrode codes, and the root cell gets its own code. The node
      // reaching y = 5 at step 5 is what raises Flags.
      t->ElectrodeCodes[t.Cell(i1, 0, i3)] = -2;
      t->ElectrodeCodes[t.Cell(i1, 5, i3)] = -4;
    }
  t->ElectrodeCodes[t.Cell(1, 0, 1)] = -3;
  t.AddRoot(1, 0, 1);

  const double dt = 1e-9;
  for (int step = 1; step <= 5; ++step) {
    t->Time = step * dt;
    GrowStep(*t);
    ASSERT_EQ(t.NodeCount(), step + 1);
    const TNode& n = t.Node(step);
    EXPECT_EQ(std::make_tuple(n.x, n.y, n.z), std::make_tuple(1, step, 1));
    EXPECT_EQ(n.parent, step - 1);
    EXPECT_EQ(n.generation, step);
    EXPECT_DOUBLE_EQ(n.pathLength, step * 1e-3);
    EXPECT_DOUBLE_EQ(n.field, 1e6);
    // Deterministic growth gives each new segment the material's base conductance G0. The field
    // stored is the potential step over one cell, 1e6.
    EXPECT_EQ(n.g, t.material(0).G0);
    EXPECT_EQ(t->GrowthFlag, 1);
    EXPECT_EQ(t->CandidateFlag, 1);
    EXPECT_EQ(t->Flags, step == 5 ? 1 : 0) << "step " << step;
  }
  // All three times are stamped once and then kept. Breakdown is stamped at the Time of the step
  // that reached the far plane.
  EXPECT_EQ(t->TimeFirstCandidate, dt);
  EXPECT_EQ(t->TimeFirstGrowth, dt);
  EXPECT_EQ(t->TimeBreakdown, 5 * dt);

  // Nothing left to grow into: the flags of the last step clear, breakdown stays.
  t->Time = 6 * dt;
  // At y = 5 no neighbour is above the node, sideways axis neighbours share its potential, and
  // diagonal fields stay below 9e5. With no candidate, both per-step flags drop to 0, while Flags
  // and TimeBreakdown keep their values.
  GrowStep(*t);
  EXPECT_EQ(t.NodeCount(), 6);
  EXPECT_EQ(t->GrowthFlag, 0);
  EXPECT_EQ(t->CandidateFlag, 0);
  EXPECT_EQ(t->Flags, 1);
  EXPECT_EQ(t->TimeBreakdown, 5 * dt);
}

// With no nodes there is nothing to scan, and the step leaves every flag at 0.
TEST(DeterministicGrowth, EmptyStructureChangesNothing) {
  TestHeap t(3, 3, 3);
  t->GrowthType = korvane::kGrowthDeterministic;
  GrowStep(*t);
  EXPECT_EQ(t.NodeCount(), 0);
  EXPECT_EQ(t->GrowthFlag, 0);
  EXPECT_EQ(t->CandidateFlag, 0);
  EXPECT_EQ(t->Flags, 0);
}

// The newest node at the centre at potential 1; the test lowers chosen
// neighbours and sets their critical fields.
class CentreNode : public ::testing::Test {
protected:
  // With every potential 1 every field is 0. A test creates a field toward a chosen neighbour by
  // lowering that neighbour's potential. Ec 0 everywhere means any strictly positive field
  // qualifies.
  CentreNode() : t(5, 5, 5) {
    t.FillAll(t->Potential, 1);
    t.FillAll(t->Ec, 0);
    t->GrowthType = korvane::kGrowthDeterministic;
    t.AddRoot(2, 2, 2);
  }
  TestHeap t;
};

// Both fields are 2 * inv. (1,0,0) is offset 4 and (-1,0,0) is offset 21, so the tie goes to
// offset 4 and the new node lands at x = 3.
TEST_F(CentreNode, EqualFieldsGoToTheEarlierOffset) {
  t->Potential[t.Cell(1, 2, 2)] = -1; // offset (-1, 0, 0), late in the order
  t->Potential[t.Cell(3, 2, 2)] = -1; // offset (1, 0, 0), early
  GrowStep(*t);
  ASSERT_EQ(t.NodeCount(), 2);
  EXPECT_EQ(t.Node(1).x, 3);
}

// The candidate test is strict: a field equal to Ec is rejected.
TEST_F(CentreNode, FieldEqualToTheCriticalFieldIsNoCandidate) {
  int target = t.Cell(2, 3, 2);
  t->Potential[target] = -1;
  const double field = (1 - (-1)) * AxisInv(*t);
  t->Ec[target] = field;
  GrowStep(*t);
  EXPECT_EQ(t.NodeCount(), 1);
  EXPECT_EQ(t->CandidateFlag, 0);

  // The same rule holds in the stochastic mode. An unchanged generator state proves that no random
  // number was drawn for the rejected neighbour.
  t->GrowthType = korvane::kGrowthStochastic;
  PinnedSeed seed(7);
  uint32_t before = korvane::RandomState();
  GrowStep(*t);
  EXPECT_EQ(t.NodeCount(), 1);
  EXPECT_EQ(t->CandidateFlag, 0);
  EXPECT_EQ(korvane::RandomState(), before) << "no number is drawn without a candidate";
}

TEST_F(CentreNode, NoFieldTowardAnyNeighbourGrowsNothing) {
  GrowStep(*t); // every field is 0: no winner even with Ec 0
  EXPECT_EQ(t.NodeCount(), 1);
  EXPECT_EQ(t->CandidateFlag, 0);
}

// A candidate exists here, yet growth type 2 adds no node and sets no growth flag.
TEST_F(CentreNode, UnknownGrowthTypeGrowsNothing) {
  t->Potential[t.Cell(3, 2, 2)] = -1;
  t->GrowthType = 2;
  GrowStep(*t);
  EXPECT_EQ(t.NodeCount(), 1);
  EXPECT_EQ(t->GrowthFlag, 0);
}

// Coordinates stay continuous across the periodic axes, also several periods
// away, while the occupied cell is always inside the lattice.
TEST(PeriodicGrowth, StoresUnwrappedCoordinatesAndWrapsTheCell) {
  // Each case stores unwrapped coordinates and expects the new node one step further, still
  // unwrapped, while its cell index wraps into the lattice.
  struct Case {
    int x, z;   // stored coordinates of the growing node
    int d1, d3; // direction it grows in
    int wantI1, wantI3;
  };
  const int n1 = 5, n3 = 4;
  // Worked cases: x = 4 + 1 = 5 wraps to 0; x = 14 + 1 = 15 wraps to 0; x = -10 - 1 = -11 wraps to
  // 4; z = -12 - 1 = -13 wraps to 3; z = 15 + 1 = 16 wraps to 0.
  const Case cases[] = {
      {n1 - 1, 1, 1, 0, 0, 1},        // across the boundary once
      {3 * n1 - 1, 1, 1, 0, 0, 1},    // two periods beyond it
      {-2 * n1, 1, -1, 0, n1 - 1, 1}, // two periods below 0
      {2, -3 * n3, 0, -1, 2, n3 - 1}, // axis 3, far below 0
      {2, 4 * n3 - 1, 0, 1, 2, 0},    // axis 3, far beyond
  };
  for (const Case& c : cases) {
    TestHeap t(n1, 3, n3);
    t.FillAll(t->Potential, 1);
    t.FillAll(t->Ec, 0);
    t->GrowthType = korvane::kGrowthDeterministic;
    // The starting cell is found by wrapping, while AddNode keeps the raw coordinates.
    int from = t.Cell(korvane::WrapModulo(c.x, n1), 1, korvane::WrapModulo(c.z, n3));
    AddNode(*t, c.x, 1, c.z, from, -1);
    int target = t.Cell(c.wantI1, 1, c.wantI3);
    // Only the target is lowered, so it is the single neighbour with a positive field.
    t->Potential[target] = -1;
    GrowStep(*t);
    ASSERT_EQ(t.NodeCount(), 2) << "from x " << c.x << " z " << c.z;
    const TNode& n = t.Node(1);
    EXPECT_EQ(n.x, c.x + c.d1);
    EXPECT_EQ(n.z, c.z + c.d3);
    EXPECT_EQ(n.cell, target);
    EXPECT_EQ(t->NodeOfCell[target], 1);

    // The field scan must also resolve neighbour cells from unwrapped coordinates. It still finds
    // the positive field toward the now occupied target.
    double maxField, minField, maxRate;
    korvane::GrowthFieldRange(*t, maxField, minField, maxRate);
    EXPECT_GT(maxField, 0);
  }
}

// Each case grows one node onto a cell with the given code. Of the tested values, -1 and the
// fractional -1.5 give no breakdown, while -2, -3, -4, -5 and -7 do.
TEST(Breakdown, AGrownNodeOnAnyElectrodeCodeSetsTheFlag) {
  const struct {
    double code;
    bool breakdown;
  } cases[] = {{-1, false}, {-2, true}, {-3, true}, {-4, true}, {-5, true}, {-7, true}, {-1.5, false}};
  for (const auto& c : cases) {
    TestHeap t(3, 4, 3);
    t.FillAll(t->Potential, 1);
    t.FillAll(t->Ec, 0);
    t->GrowthType = korvane::kGrowthDeterministic;
    t.AddRoot(1, 1, 1);
    int target = t.Cell(1, 2, 1);
    t->Potential[target] = 0;
    t->ElectrodeCodes[target] = c.code;
    t->Time = 3e-9;
    // Before growth only the root exists, and its cell code is untouched.
    EXPECT_FALSE(korvane::HasNodeOnElectrode(*t));
    GrowStep(*t);
    ASSERT_EQ(t.NodeCount(), 2);
    EXPECT_EQ(t->Flags, c.breakdown ? 1 : 0) << "code " << c.code;
    EXPECT_EQ(t->TimeBreakdown, c.breakdown ? 3e-9 : 0);
    EXPECT_EQ(korvane::HasNodeOnElectrode(*t), c.breakdown);
  }
}

// Breakdown needs a grown node on an electrode; a root placed on one does not count.
TEST(Breakdown, RootsOnElectrodesAreNoBreakdown) {
  TestHeap t(3, 3, 3);
  t->ElectrodeCodes[t.Cell(1, 0, 1)] = -3;
  t.AddRoot(1, 0, 1);
  EXPECT_FALSE(korvane::HasNodeOnElectrode(*t));
}

// Ec 0 lets the root's column grow at every step. A TimeFirstGrowth of 0 reads as not yet stamped,
// so growth at 2e-9 overwrites it, and growth at 4e-9 leaves the stamp alone.
TEST(FirstEventTimes, AStampAtTimeZeroIsReplacedByTheNextEvent) {
  TestHeap t(3, 6, 3);
  t->GrowthType = korvane::kGrowthDeterministic;
  t.LinearPotentialAlongAxis2(5000);
  t.FillAll(t->Ec, 0);
  t.AddRoot(1, 0, 1);
  t->Time = 0;
  GrowStep(*t);
  EXPECT_EQ(t->TimeFirstGrowth, 0);
  t->Time = 2e-9;
  GrowStep(*t);
  EXPECT_EQ(t->TimeFirstGrowth, 2e-9);
  t->Time = 4e-9;
  GrowStep(*t);
  EXPECT_EQ(t->TimeFirstGrowth, 2e-9);
}

// Two roots at potential V in a lattice at 0; only their six axis neighbours
// may grow (critical field 0 there), each with probability exactly 1/2. The
// roots share one neighbour, which the second root tests only when the first
// did not take it.
class StochasticPair : public ::testing::Test {
protected:
  // Roots at x = 1 and x = 3 share the axis neighbour (2,2,2). Every other cell keeps Ec = kNever,
  // so only the axis neighbours are candidates.
  StochasticPair() : t(7, 5, 5) {
    t->GrowthType = korvane::kGrowthStochastic;
    t.FillAll(t->Ec, kNever);
    for (auto [x, y, z] : {std::tuple{1, 2, 2}, std::tuple{3, 2, 2}}) {
      t->Potential[t.Cell(x, y, z)] = kVolts;
      for (int k = 0; k < korvane::kNeighbourCount; ++k) {
        const auto& o = korvane::kNeighbourOffsets[k];
        // Offsets with exactly one non-zero component are the six axis neighbours.
        if (std::abs(o.d1) + std::abs(o.d2) + std::abs(o.d3) == 1)
          t->Ec[t.Cell(x + o.d1, y + o.d2, z + o.d3)] = 0;
      }
    }
    t.AddRoot(1, 2, 2);
    t.AddRoot(3, 2, 2);
    double field = kVolts * AxisInv(*t);
    // Every candidate sees the same field, kVolts * inv, so one coefficient gives each of them a
    // stay probability of exactly 1/2.
    t.material(0).GrowthA = GrowthAForHalf(field, t->LimbEn, t->Dt);
  }
  static constexpr double kVolts = 1000;
  TestHeap t;
};

TEST_F(StochasticPair, ProbabilityIsExactlyOneHalf) {
  double field = kVolts * AxisInv(*t);
  EXPECT_EQ(std::exp(-std::pow(field, t->LimbEn) * t.material(0).GrowthA * t->Dt), 0.5);
}

TEST_F(StochasticPair, DrawsOneNumberPerCandidateInNodeAndOffsetOrder) {
  // These are the indices of the six axis offsets in neighbour order.
  const int axisOffsets[] = {4, 10, 12, 13, 15, 21}; // (1,0,0) ... (-1,0,0)
  bool sharedTakenByFirst = false, sharedLeftToSecond = false;
  for (uint32_t i = 1; i <= 24; ++i) {
    // The multiplier only spreads the 24 seeds apart.
    const uint32_t seed = i * 0x9e3779b9u;
    TestHeap& h = t;
    // Truncates the structure back to the two roots and frees every cell. Only the roots claim
    // cells again, so each seed starts from the same state.
    h->Nodes.count = 2;
    for (int c = 0; c < h.CellCount(); ++c)
      h->NodeOfCell[c] = -1;
    h->NodeOfCell[h.Cell(1, 2, 2)] = 0;
    h->NodeOfCell[h.Cell(3, 2, 2)] = 1;

    // Draws 12 numbers ahead, the most one step can use: 2 roots times 6 candidates. The inner
    // scope ends that pin before the real run.
    std::vector<int> draws;
    {
      PinnedSeed s(seed);
      for (int i = 0; i < 12; ++i)
        draws.push_back(korvane::NextRandom());
    }
    // Expected result from the drawn numbers: r/32767 > 1/2 grows.
    std::vector<std::tuple<int, int, int, int>> expected; // x, y, z, parent
    std::set<int> taken;
    size_t next = 0;
    // Models the expected step: roots in node order, offsets in table order, one draw per
    // still-free candidate, and growth when r/32767 exceeds 1/2. A cell taken earlier in the step
    // is skipped without a draw. Root 0 meets the shared cell first, at offset 4; root 1 meets it
    // last, at offset 21.
    for (int root = 0; root < 2; ++root) {
      int x = root == 0 ? 1 : 3;
      for (int k : axisOffsets) {
        const auto& o = korvane::kNeighbourOffsets[k];
        int cell = h.Cell(x + o.d1, 2 + o.d2, 2 + o.d3);
        if (taken.count(cell))
          continue;
        if (draws[next++] * (1.0 / 32767.0) > 0.5) {
          expected.emplace_back(x + o.d1, 2 + o.d2, 2 + o.d3, root);
          taken.insert(cell);
        }
      }
    }
    bool firstTookShared = false;
    for (const auto& e : expected)
      firstTookShared |= e == std::make_tuple(2, 2, 2, 0);
    (firstTookShared ? sharedTakenByFirst : sharedLeftToSecond) = true;

    // Advances a fresh pin by exactly the number of modelled draws and records the state.
    // SeedRandom then rewinds to the seed, so GrowStep starts from the same point.
    PinnedSeed s(seed);
    for (size_t i = 0; i < next; ++i)
      korvane::NextRandom();
    const uint32_t stateAfterDraws = korvane::RandomState();
    korvane::SeedRandom();
    GrowStep(*h);
    // Equal states mean GrowStep drew exactly next numbers, no more and no fewer.
    EXPECT_EQ(korvane::RandomState(), stateAfterDraws) << "seed " << seed << ": " << next << " draws expected";
    ASSERT_EQ(h.NodeCount(), 2 + static_cast<int>(expected.size())) << "seed " << seed;
    for (size_t i = 0; i < expected.size(); ++i) {
      const TNode& n = h.Node(2 + static_cast<int>(i));
      EXPECT_EQ(std::make_tuple(n.x, n.y, n.z, n.parent), expected[i]) << "seed " << seed << " node " << i;
    }
    // Candidates always exist here, so CandidateFlag is 1 even when every draw says stay.
    EXPECT_EQ(h->CandidateFlag, 1);
    EXPECT_EQ(h->GrowthFlag, expected.empty() ? 0 : 1);
  }
  // The seed list must include runs where root 0 took the shared cell and runs where it was left
  // for root 1.
  EXPECT_TRUE(sharedTakenByFirst && sharedLeftToSecond) << "the seeds should cover both cases";
}

// 4000 trials at p = 1/2 give a standard deviation of sqrt(0.25/4000) ≈ 0.0079. The 0.03 tolerance
// is about 3.8 of those, and the pinned seed makes the count repeatable.
TEST(StochasticGrowth, GrowsInHalfOfTheTrialsAtProbabilityOneHalf) {
  TestHeap t(3, 3, 3);
  t.FillAll(t->Ec, kNever);
  t->Potential[t.Cell(1, 1, 1)] = 1000;
  int candidate = t.Cell(1, 2, 1);
  t->Ec[candidate] = 0;
  t.AddRoot(1, 1, 1);
  t.material(0).GrowthA = GrowthAForHalf(1000 * AxisInv(*t), t->LimbEn, t->Dt);

  PinnedSeed seed(20261210);
  const int trials = 4000;
  int grown = 0;
  for (int i = 0; i < trials; ++i) {
    GrowStep(*t);
    if (t.NodeCount() == 2) {
      ++grown;
      // Undoing a growth restores the single root and frees the candidate cell, so every trial is
      // the same experiment.
      t->Nodes.count = 1;
      t->NodeOfCell[candidate] = -1;
    }
  }
  EXPECT_NEAR(grown / double(trials), 0.5, 0.03);
}

// 4000 V over 4 cells makes each column cell a candidate toward the one above. Only the column has
// Ec 0.
TEST(StochasticGrowth, NodesAddedInAStepDoNotGrowInThatStep) {
  TestHeap t(3, 5, 3);
  t.FillAll(t->Ec, kNever);
  t.LinearPotentialAlongAxis2(4000);
  for (int i2 = 1; i2 < 5; ++i2)
    t->Ec[t.Cell(1, i2, 1)] = 0; // a column of candidates
  t.AddRoot(1, 0, 1);
  // exp(-E^n * 1e300 * dt) underflows to 0, so any draw with r > 0 grows.
  t.material(0).GrowthA = 1e300; // stay probability 0: every non-zero draw grows
  PinnedSeed seed(0x5eed);
  korvane::NextRandom();
  const uint32_t afterOneDraw = korvane::RandomState();
  korvane::SeedRandom();
  // The first step uses one draw, for the root's candidate (1,1,1). The node just added there is
  // not tested in the same step, even though (1,2,1) is a candidate for it.
  GrowStep(*t);
  EXPECT_EQ(t.NodeCount(), 2);
  EXPECT_EQ(korvane::RandomState(), afterOneDraw);
  // In the next step the new node grows to (1,2,1).
  GrowStep(*t);
  EXPECT_EQ(t.NodeCount(), 3);
}

// Nine roots sit on every other cell of the y = 0 plane. With a quarter of the half-probability
// coefficient, a 1e6 V/m field grows with probability 1 - 2^(-1/4) ≈ 0.16. Ec 5e5 admits axis,
// edge-diagonal and corner-diagonal neighbours.
TEST(StochasticGrowth, APinnedSeedReproducesTheStructure) {
  auto run = [](uint32_t seed) {
    TestHeap t(6, 8, 6);
    t.LinearPotentialAlongAxis2(7000);
    t.FillAll(t->Ec, 5e5);
    for (int i3 = 0; i3 < 6; i3 += 2)
      for (int i1 = 0; i1 < 6; i1 += 2)
        t.AddRoot(i1, 0, i3);
    t.material(0).GrowthA = GrowthAForHalf(1e6, t->LimbEn, t->Dt) / 4;
    PinnedSeed s(seed);
    for (int step = 0; step < 6; ++step)
      GrowStep(*t);
    std::vector<std::tuple<int, int, int, int, int>> nodes;
    for (int i = 0; i < t.NodeCount(); ++i)
      nodes.emplace_back(t.Node(i).x, t.Node(i).y, t.Node(i).z, t.Node(i).cell, t.Node(i).parent);
    return nodes;
  };
  auto first = run(99);
  // More than the nine roots shows that growth happened. The second run with the same seed must
  // give the same nodes, cells and parents in the same order.
  EXPECT_GT(first.size(), 9u);
  EXPECT_EQ(run(99), first);
}

// root r -> a -> b, with a diagonal segment a -> b.
class ChannelChain : public ::testing::Test {
protected:
  // The potentials 10, 6 and 1 give potential steps of 4 along a and 5 along b. Segment b crosses
  // axes 2 and 3, so its length is c * sqrt(2). a's cell starts with 1e-6 of charge, which checks
  // that the update adds to existing charge.
  ChannelChain() : t(3, 4, 3) {
    t->Potential[t.Cell(1, 0, 1)] = 10;
    t->Potential[t.Cell(1, 1, 1)] = 6;
    t->Potential[t.Cell(1, 2, 2)] = 1;
    t->Charge[t.Cell(1, 1, 1)] = 1e-6;
    t.AddRoot(1, 0, 1);
    const double c = 1e-3;
    a = AddGrownNode(*t, 1, 1, 1, t.Cell(1, 1, 1), 0, 2e-9, c, 1 / c, 0);
    b = AddGrownNode(*t, 1, 2, 2, t.Cell(1, 2, 2), a, 3e-9, c * std::sqrt(2.0), 1 / (c * std::sqrt(2.0)), 0);
  }
  double LatticeCharge() {
    double sum = 0;
    for (int c = 0; c < t.CellCount(); ++c)
      sum += t->Charge[c];
    return sum;
  }
  TestHeap t;
  int a = 0, b = 0;
};

TEST_F(ChannelChain, CurrentsChargesAndHeatOfEachSegment) {
  // volume is one 1e-3 m cube. Fields are the potential step times the inverse length, and each
  // current is the conductance times the field.
  const double dt = t->Dt, volume = 1e-9;
  const double invA = t.Node(a).invLength, invB = t.Node(b).invLength;
  const double eA = 4 * invA, eB = 5 * invB;
  const double iA = 2e-9 * eA, iB = 3e-9 * eB;
  const double before = LatticeCharge();

  korvane::UpdateChannelConductance(*t);

  EXPECT_DOUBLE_EQ(t.Node(a).field, eA);
  EXPECT_DOUBLE_EQ(t.Node(a).current, iA);
  EXPECT_DOUBLE_EQ(t.Node(b).current, iB);
  // The root's inverse length is 1, so its linear charge is just -iA*dt. Node a gains iA*dt from
  // its own segment and loses iB*dt to its child, both scaled by invA.
  EXPECT_DOUBLE_EQ(t.Node(0).linearCharge, -iA * dt);
  EXPECT_NEAR(t.Node(a).linearCharge, invA * iA * dt - invA * iB * dt, 1e-12 * invA * iA * dt);
  EXPECT_DOUBLE_EQ(t.Node(b).linearCharge, invB * iB * dt);
  EXPECT_DOUBLE_EQ(t.Node(b).linearPower, eB * iB);
  EXPECT_DOUBLE_EQ(t.Node(b).linearHeat, eB * iB * dt);
  // Cell charge densities move by current * dt / volume: the root loses iA, a gains iA - iB, b
  // gains iB. The lattice total stays the same up to rounding.
  EXPECT_DOUBLE_EQ(t->Charge[t.Cell(1, 0, 1)], -iA * dt / volume);
  EXPECT_DOUBLE_EQ(t->Charge[t.Cell(1, 1, 1)], 1e-6 + (iA - iB) * dt / volume);
  EXPECT_DOUBLE_EQ(t->Charge[t.Cell(1, 2, 2)], iB * dt / volume);
  // Density values are b's cell charge change times its potential step of 5. The power density is
  // that heat density per dt.
  EXPECT_DOUBLE_EQ(t.Node(b).powerDensity, iB * dt / volume * 5 / dt);
  EXPECT_DOUBLE_EQ(t.Node(b).heatDensity, iB * dt / volume * 5);
  EXPECT_NEAR(LatticeCharge(), before, 1e-15 * std::abs(iA * dt / volume));
  const TMaterial& m = t.material(0);
  // Conductance is updated as g(1 + (Alpha*E^2 - Beta)*dt) after the current has been taken.
  EXPECT_DOUBLE_EQ(t.Node(a).g, 2e-9 * (1 + (m.Alpha * eA * eA - m.Beta) * dt));

  // Heat accumulates, with the current of the updated conductance.
  const double gB = 3e-9 * (1 + (m.Alpha * eB * eB - m.Beta) * dt);
  // The potentials are unchanged, so eB stays the same, while the current now uses the updated gB;
  // linear heat adds the new term.
  korvane::UpdateChannelConductance(*t);
  EXPECT_DOUBLE_EQ(t.Node(b).linearHeat, eB * iB * dt + eB * (gB * eB) * dt);
}

TEST_F(ChannelChain, ConductanceStaysWithinItsBounds) {
  const struct {
    double alpha, beta;
    double want;
  } cases[] = {{0, 2e9, 1e-15}, {1e30, 0, 1e10}}; // decay below, growth above
  for (const auto& c : cases) {
    t.material(0).Alpha = c.alpha;
    t.material(0).Beta = c.beta;
    korvane::UpdateChannelConductance(*t);
    EXPECT_EQ(t.Node(a).g, c.want);
    EXPECT_EQ(t.Node(b).g, c.want);
  }
}

// The root is at 1, one axis neighbour at 2, and the rest at 0. That gives a largest field of +inv
// toward the zeros and a smallest of -inv toward (1,2,1).
TEST(GrowthFieldRange, ExtremesOverAllNeighboursAndRateAgainstTheMaterialField) {
  TestHeap t(3, 3, 3);
  t.FillAll(t->Ec, kNever); // the lowered field of the cells plays no part
  t->Potential[t.Cell(1, 1, 1)] = 1;
  t->Potential[t.Cell(1, 2, 1)] = 2;
  t.AddRoot(1, 1, 1);
  const double inv = AxisInv(*t);
  // Diagonal fields are inv/sqrt(2) or less, below 0.9 inv. Only the axis field of inv therefore
  // feeds the rate, with exponent 2 as written in the expected value.
  t.material(0).Ec = 0.9 * inv; // only axis neighbours, not the diagonals, exceed it

  double maxField = 0, minField = 0, maxRate = 0;
  korvane::GrowthFieldRange(*t, maxField, minField, maxRate);
  EXPECT_EQ(maxField, inv);
  EXPECT_EQ(minField, -inv);
  const TMaterial& m = t.material(0);
  EXPECT_EQ(maxRate, (1 - std::exp(-std::pow(inv, 2) * m.GrowthA * t->Dt)) / t->Dt);
  EXPECT_EQ(t->MaxGrowthField, maxField);
  EXPECT_EQ(t->MinGrowthField, minField);
  EXPECT_EQ(t->MaxGrowthRate, maxRate);

  // Occupied neighbours count as well.
  AddNode(*t, 1, 2, 1, t.Cell(1, 2, 1), 0);
  double occupiedMin = 0;
  korvane::GrowthFieldRange(*t, maxField, occupiedMin, maxRate);
  EXPECT_EQ(occupiedMin, -inv);

  // With the material Ec above every field, no neighbour contributes a rate.
  t.material(0).Ec = 2 * inv;
  korvane::GrowthFieldRange(*t, maxField, minField, maxRate);
  EXPECT_EQ(maxRate, 0);
}

// With no nodes, all three outputs are overwritten with 0 rather than left at their starting value
// of 1.
TEST(GrowthFieldRange, NothingMetGivesZeros) {
  TestHeap t(3, 1, 3);
  double maxField = 1, minField = 1, maxRate = 1;
  korvane::GrowthFieldRange(*t, maxField, minField, maxRate);
  EXPECT_EQ(std::make_tuple(maxField, minField, maxRate), std::make_tuple(0.0, 0.0, 0.0));
}

// Node copies of the cell values are only refreshed by this call; changing a cell alone does not
// update them.
TEST(RefreshNodeCells, CopiesTheCellValuesIntoEveryNode) {
  TestHeap t(3, 3, 3);
  t.AddRoot(0, 0, 0);
  AddNode(*t, 1, 1, 1, t.Cell(1, 1, 1), 0);
  t->Potential[t.Cell(1, 1, 1)] = 3;
  t->Charge[t.Cell(1, 1, 1)] = 4;
  t->Ec[t.Cell(1, 1, 1)] = 5;
  korvane::RefreshNodeCells(*t);
  EXPECT_EQ(std::make_tuple(t.Node(1).potential, t.Node(1).charge, t.Node(1).ec), std::make_tuple(3.0, 4.0, 5.0));
}

// Root (material of the root cell) -> a -> b on the far electrode.
TEST(IsBreakdownIn, LooksAtTheAncestorsOfElectrodeNodesOnly) {
  // Root -> a -> b. The answer is true only when b is on an electrode and the root or a lies in
  // the asked material; b's own material is not checked.
  struct Case {
    const char* what;
    int rootMat, aMat, bMat;
    bool onElectrode;
    int asked;
    bool want;
  };
  const Case cases[] = {
      {"no breakdown yet", 1, 1, 1, false, 1, false},
      {"path through material 1", 0, 1, 0, true, 1, true},
      {"root cell counts", 1, 0, 0, true, 1, true},
      {"electrode node itself is not tested", 0, 0, 1, true, 1, false},
      {"path through other materials", 0, 1, 0, true, 2, false},
  };
  for (const Case& c : cases) {
    TestHeap t(3, 4, 3, 3);
    t->MaterialOfCell[t.Cell(1, 0, 1)] = c.rootMat;
    t->MaterialOfCell[t.Cell(1, 1, 1)] = c.aMat;
    t->MaterialOfCell[t.Cell(1, 2, 1)] = c.bMat;
    if (c.onElectrode)
      t->ElectrodeCodes[t.Cell(1, 2, 1)] = -4;
    t.AddRoot(1, 0, 1);
    AddNode(*t, 1, 1, 1, t.Cell(1, 1, 1), 0);
    AddNode(*t, 1, 2, 1, t.Cell(1, 2, 1), 1);
    EXPECT_EQ(THeapIsBreakdownIn(t.get(), c.asked), c.want) << c.what;
  }
}

// Node a is shared by both branches, and material 1 appears only at c on the second. The search
// must reach e2's ancestors after handling e1.
TEST(IsBreakdownIn, FindsTheMaterialOnALaterBranchThatSharesThePathToTheRoot) {
  TestHeap t(4, 4, 3, 2);
  //  root (1,0,1) -> a (1,1,1) -> b (1,2,1) -> e1 (1,3,1) on the electrode
  //                          \-> c (2,2,1) [material 1] -> e2 (2,3,1) on the electrode
  for (int i1 = 0; i1 < 4; ++i1)
    t->ElectrodeCodes[t.Cell(i1, 3, 1)] = -4;
  t->MaterialOfCell[t.Cell(2, 2, 1)] = 1;
  t.AddRoot(1, 0, 1);
  AddNode(*t, 1, 1, 1, t.Cell(1, 1, 1), 0);
  AddNode(*t, 1, 2, 1, t.Cell(1, 2, 1), 1);
  AddNode(*t, 1, 3, 1, t.Cell(1, 3, 1), 2);
  AddNode(*t, 2, 2, 1, t.Cell(2, 2, 1), 1);
  AddNode(*t, 2, 3, 1, t.Cell(2, 3, 1), 4);
  EXPECT_TRUE(THeapIsBreakdownIn(t.get(), 1));
  // Material 0 is found through the root and a, which both electrode branches share.
  EXPECT_TRUE(THeapIsBreakdownIn(t.get(), 0));
  t->MaterialOfCell[t.Cell(2, 2, 1)] = 0;
  EXPECT_FALSE(THeapIsBreakdownIn(t.get(), 1));
}

// The critical-field lowering exactly as written: a normalised Gaussian per
// node over the whole lattice, nodes one after another.
void EcDecayByTheFormula(THeap& h) {
  const double pi = 3.14159265358979323846;
  for (int i = 0; i < h.Nodes.count; ++i) {
    const TNode& n = h.Nodes.nodes[i];
    const double w = h.Materials[h.MaterialOfCell[n.cell]].EcWidth;
    auto weight = [&](int i1, int i2, int i3) {
      double a = (n.x - i1) * h.CellSize1, b = (n.y - i2) * h.CellSize2, c = (n.z - i3) * h.CellSize3;
      return std::exp(-(a * a + b * b + c * c) / (2 * w * w)) / std::pow(2 * pi * w * w, 1.5);
    };
    double s = 0;
    for (int i2 = 0; i2 < h.N2; ++i2)
      for (int i3 = 0; i3 < h.N3; ++i3)
        for (int i1 = 0; i1 < h.N1; ++i1)
          s += weight(i1, i2, i3);
    // If every weight underflows, the node is skipped and no division by zero occurs.
    if (s == 0)
      continue;
    for (int i2 = 0; i2 < h.N2; ++i2)
      for (int i3 = 0; i3 < h.N3; ++i3)
        for (int i1 = 0; i1 < h.N1; ++i1) {
          int c = korvane::CellIndex(h, i1, i2, i3);
          const TMaterial& m = h.Materials[h.MaterialOfCell[c]];
          double k = std::min(n.heatDensity * weight(i1, i2, i3) / s * m.EcAmplitude, 1.0);
          // Each node scales a cell's remaining gap to its target by 1 - k, so node order changes
          // only rounding.
          h.Ec[c] += k * (m.EcTarget - h.Ec[c]);
        }
  }
}

class EcDecay : public ::testing::Test {
protected:
  // Every third cell is material 1, with its own amplitude and target. A distinct Ec per cell,
  // 2.5e7 - 1000*c, keeps any cell mix-up visible.
  EcDecay() : t(6, 5, 4, 2) {
    t->CellSize2 = 2e-3;
    t->CellSize3 = 1.5e-3;
    for (int m = 0; m < 2; ++m)
      t.material(m).EcWidth = 2e-3;
    t.material(0).EcAmplitude = 0.02;
    t.material(1).EcAmplitude = 0.05;
    t.material(1).EcTarget = 3e6;
    for (int c = 0; c < t.CellCount(); c += 3)
      t->MaterialOfCell[c] = 1;
    for (int c = 0; c < t.CellCount(); ++c)
      t->Ec[c] = 2.5e7 - 1000.0 * c;
    t.AddRoot(1, 0, 1);
    AddNode(*t, 1, 1, 1, t.Cell(1, 1, 1), 0);
    AddNode(*t, 2, 2, 1, t.Cell(2, 2, 1), 1);
    // Stored x = 8 while the cell is i1 = 2, so decay must use the unwrapped position.
    AddNode(*t, 6 + 2, 3, 1, t.Cell(2, 3, 1), 2); // beyond the periodic boundary
    t->Nodes.nodes[1].heatDensity = 3;
    t->Nodes.nodes[2].heatDensity = 5;
    t->Nodes.nodes[3].heatDensity = 7;
  }
  std::vector<double> EcCopy() { return std::vector<double>(t->Ec, t->Ec + t.CellCount()); }
  TestHeap t;
};

// With amplitude 0, k is 0 for every cell, and Ec must be bit-identical.
TEST_F(EcDecay, AmplitudeZeroLeavesEcUnchanged) {
  t.material(0).EcAmplitude = 0;
  t.material(1).EcAmplitude = 0;
  auto before = EcCopy();
  THeapEcDecay(t.get());
  EXPECT_EQ(EcCopy(), before);
}

// Both values are positive here, so the difference of their bit patterns counts the representable
// doubles between them.
int64_t UlpDistance(double a, double b) {
  int64_t ia, ib;
  std::memcpy(&ia, &a, 8);
  std::memcpy(&ib, &b, 8);
  return std::abs(ia - ib);
}

TEST_F(EcDecay, AgreesWithTheFullGaussianToTheLastBits) {
  TestHeap reference(6, 5, 4, 2);
  THeap& r = *reference;
  std::vector<TNode> nodes(t->Nodes.nodes, t->Nodes.nodes + t.NodeCount());
  r.CellSize2 = t->CellSize2;
  r.CellSize3 = t->CellSize3;
  for (int m = 0; m < 2; ++m)
    reference.material(m) = t.material(m);
  std::memcpy(r.MaterialOfCell, t->MaterialOfCell, sizeof(int32_t) * t.CellCount());
  std::memcpy(r.Ec, t->Ec, sizeof(double) * t.CellCount());
  // The reference heap borrows the vector's storage, with count and capacity equal. It is detached
  // again before the reference heap goes out of scope.
  TTree tree{nodes.data(), static_cast<int32_t>(nodes.size()), static_cast<int32_t>(nodes.size())};
  r.Nodes = tree;
  EcDecayByTheFormula(r);
  r.Nodes = TTree{};

  auto before = EcCopy();
  THeapEcDecay(t.get());
  int64_t worst = 0;
  int changed = 0;
  for (int c = 0; c < t.CellCount(); ++c) {
    worst = std::max(worst, UlpDistance(t->Ec[c], r.Ec[c]));
    changed += t->Ec[c] != before[c];
  }
  // More than half the cells must change, so the ulp comparison cannot pass on an empty update.
  EXPECT_GT(changed, t.CellCount() / 2);
  EXPECT_LE(worst, 4) << "largest difference in units of the last place";
  RecordProperty("EcDecayWorstUlps", static_cast<int>(worst));
}

// A heat density of 1e12 drives k past 1, and the clamp puts the cell under node 1 exactly on its
// target.
TEST_F(EcDecay, StrengthIsLimitedToOne) {
  t->Nodes.nodes[1].heatDensity = 1e12;
  THeapEcDecay(t.get());
  int c = t.Cell(1, 1, 1);
  EXPECT_EQ(t->Ec[c], t.material(t->MaterialOfCell[c]).EcTarget);
}

// With zero width, all of a node's weight goes to its nearest cell, so k = 3 * amplitude at
// (1,1,1) and every other cell is untouched.
TEST_F(EcDecay, ZeroWidthLowersOnlyTheNearestCell) {
  t.material(0).EcWidth = 0;
  t.material(1).EcWidth = 0;
  t->Nodes.count = 2; // root and node at (1, 1, 1)
  auto before = EcCopy();
  THeapEcDecay(t.get());
  int c = t.Cell(1, 1, 1);
  const TMaterial& m = t.material(t->MaterialOfCell[c]);
  for (int i = 0; i < t.CellCount(); ++i)
    if (i != c) {
      EXPECT_EQ(t->Ec[i], before[i]);
    }
  EXPECT_EQ(t->Ec[c], before[c] + 3 * m.EcAmplitude * (m.EcTarget - before[c]));
}

TEST_F(EcDecay, NodeWhoseGaussianVanishesOnTheLatticeChangesNothing) {
  t.material(0).EcWidth = 1e-6;
  t.material(1).EcWidth = 1e-6;
  // At 240 cells away with a 1e-6 width, every weight of node 3 underflows to 0. The other nodes
  // have zero heat, so nothing changes.
  t->Nodes.nodes[3].x = 6 * 40; // forty periods away: every weight underflows
  t->Nodes.nodes[1].heatDensity = 0;
  t->Nodes.nodes[2].heatDensity = 0;
  auto before = EcCopy();
  THeapEcDecay(t.get());
  EXPECT_EQ(EcCopy(), before);
}

// Between repeated discharges: the lowered field survives a reset that keeps
// Ec and goes back to the material's value with a full reset.
TEST(RepeatedDischarge, LoweredFieldSurvivesResetExWithoutReinit) {
  const korvane::HeapPtr record = korvane::NewHeap();
  THeap* h = record.get();
  ASSERT_NE(h, nullptr);
  // The -3 code makes THeapReset start the structure from a single root at (2,0,2).
  ASSERT_TRUE(THeapSetLatticeSize(h, 5, 6, 5));
  h->ElectrodeCodes[korvane::CellIndex(*h, 2, 0, 2)] = -3;
  THeapReset(h);
  ASSERT_EQ(h->Nodes.count, 1);
  h->Materials[0].EcAmplitude = 0.1;
  h->Materials[0].EcWidth = 2e-3;
  const double ec = h->Materials[0].Ec;
  int a = AddGrownNode(*h, 2, 1, 2, korvane::CellIndex(*h, 2, 1, 2), 0, 5e-9, 1e-3, 1e3, 0);
  h->Nodes.nodes[a].heatDensity = 2;

  THeapEcDecay(h);
  const int c = korvane::CellIndex(*h, 2, 1, 2);
  const double lowered = h->Ec[c];
  // Decay leaves the cell between the material's target and its original Ec.
  EXPECT_LT(lowered, ec);
  EXPECT_GT(lowered, h->Materials[0].EcTarget);

  // A reset with 0 keeps the lowered Ec but returns the structure to its roots; THeapReset
  // restores the material Ec.
  THeapResetEx(h, 0);
  EXPECT_EQ(h->Ec[c], lowered);
  EXPECT_EQ(h->Nodes.count, 1) << "the structure restarts from its roots";
  THeapReset(h);
  EXPECT_EQ(h->Ec[c], ec);
}

// The whole engine: a column three cells wide between the electrode planes,
// deterministic growth from one root, constant voltage.
TEST(GrowthRun, DeterministicChannelCrossesTheGapOneCellPerStep) {
  const korvane::HeapPtr record = korvane::NewHeap();
  THeap* h = record.get();
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(THeapSetLatticeSize(h, 3, 8, 3));
  h->GenU = 0;
  // Two electrode potentials, 1000 and 1, span the 8-cell gap. Material Ec 1e4 lets the axis
  // neighbour grow at each step.
  const double pots[] = {1000, 1};
  THeapSetElectrodesPot(h, pots, 2, 0);
  h->GrowthType = korvane::kGrowthDeterministic;
  h->Materials[0].Ec = 1e4;
  h->ElectrodeCodes[korvane::CellIndex(*h, 1, 0, 1)] = -3;
  THeapReset(h);
  THeapInitCalc(h);
  ASSERT_EQ(h->Nodes.count, 1);

  std::vector<double> stepStart;
  for (int step = 1; step <= 7; ++step) {
    // Records Time before each step. The expected stamps show that events are stamped with the
    // step's starting time.
    stepStart.push_back(h->Time);
    THeapGoTimeStep(h);
    ASSERT_EQ(h->Nodes.count, step + 1) << "step " << step;
    const TNode& n = h->Nodes.nodes[step];
    EXPECT_EQ(std::make_tuple(n.x, n.y, n.z, n.parent), std::make_tuple(1, step, 1, step - 1));
    EXPECT_EQ(h->Flags, step == 7 ? 1 : 0) << "step " << step;
  }
  // The first step starts at time 0, which reads as "not yet": the second
  // step's growth stamps its own start.
  EXPECT_EQ(h->TimeFirstCandidate, stepStart[1]);
  EXPECT_EQ(h->TimeFirstGrowth, stepStart[1]);
  EXPECT_EQ(h->TimeBreakdown, stepStart.back());
  // The seven segments of 1e-3 form one channel of 7e-3, which is also the structure size.
  // Breakdown is reported in material 0 only.
  EXPECT_EQ(h->Dt, h->DtSpark);
  EXPECT_EQ(h->ElementCount, 7);
  EXPECT_EQ(h->ChannelCount, 1);
  EXPECT_DOUBLE_EQ(h->ChannelLength, 7e-3);
  EXPECT_DOUBLE_EQ(h->StructureSize, 7e-3);
  EXPECT_TRUE(THeapIsBreakdownIn(h, 0));
  EXPECT_FALSE(THeapIsBreakdownIn(h, 1));
}
