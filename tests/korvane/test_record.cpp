// The engine record after creation, its lifetime, the allocator exports and the
// engine's random generator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "Allocator.h"
#include "Engine.h"
#include "Random.h"
#include "SmallRecord.h"
#include "korvane.h"

namespace {

using korvane_test::HeapPtr;

// The fixture shares one record across the whole suite. It is made before the first test and
// released after the last, so a test here must only read it: any change would carry over into the
// tests that follow.
class NewRecord : public ::testing::Test {
protected:
  // If creation fails, owner stays null and the first test's ASSERT_NE reports it rather than
  // every test crashing.
  static void SetUpTestSuite() { owner = korvane::NewHeap(); }
  static void TearDownTestSuite() { owner.reset(); }
  static inline HeapPtr owner;
  // The engine's calls take the record itself.
  THeap* const record = owner.get();
};

// In the default 25×26×25 lattice, each Last field is one below its size: 25 gives 24 and 26 gives
// 25.
TEST_F(NewRecord, LatticeSizesAndElectrodePotentials) {
  ASSERT_NE(record, nullptr);
  const THeap& h = *record;
  EXPECT_EQ(h.N1, 25);
  EXPECT_EQ(h.N2, 26);
  EXPECT_EQ(h.N3, 25);
  EXPECT_EQ(h.N1Last, 24);
  EXPECT_EQ(h.N2Last, 25);
  EXPECT_EQ(h.N3Last, 24);
  double pots[4] = {0, 0, 0, 0};
  // The return value is the electrode count, 2 here. Only that many entries are written, so
  // pots[2] and pots[3] are spare room.
  EXPECT_EQ(THeapGetElectrodesPot(record, pots), 2);
  EXPECT_EQ(pots[0], 2.0);
  EXPECT_EQ(pots[1], 1.0);
  EXPECT_EQ(h.CodeCount, 4);
  // With n = 2 electrodes, CodePotentials holds 2n = 4 entries and the base sits 2n+1 = 5 past its
  // start. RestoreInto in the run tests rebuilds this same layout.
  EXPECT_EQ(h.CodePotentialBase, h.CodePotentials + 5);
  EXPECT_EQ(THeapGetU0max(record), 1.0);
  // Generator mode at time 0 applies factor 0.
  EXPECT_EQ(h.VoltageMode, korvane::kVoltageGenerator);
  EXPECT_EQ(THeapGetUmax(record), 0.0);
  EXPECT_EQ(h.AppliedVoltage, 0.0);
}

// Exact EXPECT_EQ on doubles is why values such as DtGrowth are written out to their last digits;
// the shorter literal would not compare equal.
TEST_F(NewRecord, ParameterDefaults) {
  const THeap& h = *record;
  struct Case {
    const char* name;
    double actual;
    double expected;
  };
  // Integer fields are widened to double so one Case type can hold every row, and counts such as
  // 20000 convert exactly. Each name is streamed with its check, so a failure says which field
  // went wrong.
  const Case cases[] = {
      {"Dw", h.Dw, 0.1},
      {"Dw0", h.Dw0, 1e-8},
      {"DwType", double(h.DwType), 2},
      {"Tau", h.Tau, 0},
      {"MaterialCount", double(h.MaterialCount), 1},
      {"Eps0", h.Eps0, 8.8542e-12},
      {"AuxParam3", h.AuxParam3, 100},
      {"GrowthType", double(h.GrowthType), 0},
      {"LimbEn", h.LimbEn, 2},
      {"LimbMinCond", h.LimbMinCond, 1e-15},
      {"LimbMaxCond", h.LimbMaxCond, 1e10},
      {"LimbDimMinLength", double(h.LimbDimMinLength), 2},
      {"LimbDimMinCount", double(h.LimbDimMinCount), 5},
      {"GenC", h.GenC, 2e-8},
      {"GenR0", h.GenR0, 20000},
      {"GenR1", h.GenR1, 2},
      {"GenRT", h.GenRT, 6e-8},
      {"GenL", h.GenL, 1e-5},
      {"GenCs", h.GenCs, 5e-10},
      {"GenU", h.GenU, 200000},
      {"GenL1", h.GenL1, 0},
      {"GenNR2", h.GenNR2, 0},
      {"GenIdle", double(h.GenIdle), 0},
      {"AuxParam4", h.AuxParam4, 0.01},
      {"AuxParam5", h.AuxParam5, 0.05},
      {"AuxParam6", h.AuxParam6, 100},
      {"AuxParam7", h.AuxParam7, 200},
      {"AuxParam9", h.AuxParam9, 1},
      {"AuxParam11", h.AuxParam11, 5},
      {"AuxParam12", h.AuxParam12, 1},
      {"AuxParam16", h.AuxParam16, 1},
      {"AuxParam17", h.AuxParam17, 10},
      {"MinNwItr", double(h.MinNwItr), 8},
      {"MaxNwItr", double(h.MaxNwItr), 20000},
      {"ItrType", double(h.ItrType), 1},
      {"AuxParam19", double(h.AuxParam19), 1},
      {"AuxParam20", h.AuxParam20, 300},
      {"AuxParam21", h.AuxParam21, 0},
      {"BSep", double(h.BSep), 0},
      {"CellSize1", h.CellSize1, 0.001},
      {"CellSize2", h.CellSize2, 0.001},
      {"CellSize3", h.CellSize3, 0.001},
      {"DtInit", h.DtInit, 1e-9},
      {"DtGrowth", h.DtGrowth, 1.0000000000000002e-10},
      {"DtSpark", h.DtSpark, 1.0000000000000003e-11},
      {"Dt", h.Dt, 1e-9},
      {"Time", h.Time, 0},
      {"StepCount", double(h.StepCount), 0},
      {"OwnerWindow", double(h.OwnerWindow), 0},
      {"SweepOrder", double(h.SweepOrder), 0},
      {"ElectrodeCharges[0]", h.ElectrodeCharges[0], 0},
      {"ElectrodeFluxCharges[1]", h.ElectrodeFluxCharges[1], 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.actual, c.expected) << c.name;
}

// The expected order matches the actual array field by field. InvEps 0.2 is 1/Eps for Eps 5, and
// Ec 2.5e7 is the value the next test expects in every cell's Ec.
TEST_F(NewRecord, DefaultMaterial) {
  ASSERT_NE(record->Materials, nullptr);
  const TMaterial& m = record->Materials[0];
  const double expected[11] = {2.5e7, 5, 0.2, 0, 2e-7, 5e-9, 3e-5, 5e7, 1e6, 0, 0.75};
  const double actual[11] = {m.Ec,    m.Eps,  m.InvEps,   m.Sigma,       m.GrowthA, m.G0,
                             m.Alpha, m.Beta, m.EcTarget, m.EcAmplitude, m.EcWidth};
  for (int i = 0; i < 11; ++i)
    EXPECT_EQ(actual[i], expected[i]) << "material field " << i;
}

// Mismatches are counted rather than asserted per cell, so a wrong array yields one failure with a
// count instead of thousands of messages.
TEST_F(NewRecord, LatticeInputsAndDerivedArrays) {
  const THeap& h = *record;
  const int cells = korvane::CellCount(h);
  int wrongCode = 0, wrongLink = 0, wrongEc = 0, wrongNode = 0;
  for (int i2 = 0; i2 < h.N2; ++i2)
    for (int i3 = 0; i3 < h.N3; ++i3)
      for (int i1 = 0; i1 < h.N1; ++i1) {
        const int c = korvane::CellIndex(h, i1, i2, i3);
        // The first i2 layer carries code -2, the last one -4, and every interior cell -1.
        const double code = i2 == 0 ? -2.0 : (i2 == h.N2 - 1 ? -4.0 : -1.0);
        wrongCode += h.ElectrodeCodes[c] != code;
        // Series permittivity of two cells of permittivity 5.
        wrongLink += h.LinkEps1[c] != 2.5 || h.LinkEps2[c] != 2.5 || h.LinkEps3[c] != 2.5;
        wrongEc += h.Ec[c] != 2.5e7;
        wrongNode += h.NodeOfCell[c] != -1.0;
      }
  EXPECT_EQ(wrongCode, 0);
  EXPECT_EQ(wrongLink, 0);
  EXPECT_EQ(wrongEc, 0);
  EXPECT_EQ(wrongNode, 0);
  // Two electrode layers of N1·N3 cells each: 2·25·25 = 1250.
  EXPECT_EQ(h.ElectrodeCellCount, 2 * h.N1 * h.N3);
  EXPECT_EQ(h.Nodes.count, 0);
  EXPECT_EQ(h.MaterialOfCell[cells - 1], 0);
  // Beyond the lattice the arrays hold what creation put there.
  EXPECT_EQ(h.ElectrodeCodes[KORVANE_MAX_CELLS - 1], -1.0);
  EXPECT_EQ(h.Ec[KORVANE_MAX_CELLS - 1], 2.5e7);
}

// The failure switch is turned back off before any assertion runs, so a failing expectation cannot
// leave later tests unable to make records.
TEST(RecordLifetime, NewReturnsNullWhenTheRecordCannotBeHad) {
  korvane::FailRecordMappingForTesting(true);
  const HeapPtr h = korvane::NewHeap();
  korvane::FailRecordMappingForTesting(false);
  EXPECT_FALSE(h);
}

// Passes as long as the call returns without crashing; there is nothing else to check.
TEST(RecordLifetime, DeleteAcceptsNull) { THeapDelete(nullptr); }

TEST(RecordLifetime, DeleteFreesArraysTheProgramPutIntoTheRecord) {
  HeapPtr h(THeapNew());
  ASSERT_TRUE(h);
  // The program replaces the material table and a per-electrode array with
  // blocks of the engine heap; deleting the record returns them (ASan: no leak).
  TMaterial* materials = TMaterialNew(3);
  ASSERT_NE(materials, nullptr);
  // Slot 0 takes the default material, and slots 1 and 2 are then copied from it.
  std::memcpy(materials, h->Materials, sizeof(TMaterial));
  materials[1] = materials[0];
  materials[2] = materials[0];
  // The old table is freed before its pointer is overwritten; otherwise the sanitizer would report
  // it as leaked.
  TMaterialDelete(h->Materials);
  h->Materials = materials;
  h->MaterialCount = 3;
  double* pots = DoubleNew(2);
  ASSERT_NE(pots, nullptr);
  pots[0] = 5;
  pots[1] = 0;
  DoubleDelete(h->ElectrodePots);
  h->ElectrodePots = pots;
  // Reset returns 0 and keeps the material count of 3 the program set.
  EXPECT_EQ(THeapReset(h.get()), 0);
  EXPECT_EQ(h->MaterialCount, 3);
}

// Record b's cell (0,6,0) lies in an interior layer of its 26 layers, so it keeps code -1 while a
// is resized to 5×6×7.
TEST(RecordLifetime, TwoRecordsAreIndependent) {
  HeapPtr a(THeapNew()), b(THeapNew());
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(THeapSetLatticeSize(a.get(), 5, 6, 7));
  EXPECT_EQ(b->N1, 25);
  EXPECT_EQ(b->ElectrodeCodes[korvane::CellIndex(*b, 0, 6, 0)], -1.0);
}

// The snapshot runs from Nodes to the record's end, so bytes before Nodes are not compared. The
// loop checks the 26·3·4 = 312 bytes of neighbors3d one by one.
TEST(EmptyExports, ChangeNothing) {
  HeapPtr h(THeapNew());
  ASSERT_TRUE(h);
  std::vector<unsigned char> before(reinterpret_cast<unsigned char*>(&h->Nodes),
                                    reinterpret_cast<unsigned char*>(h.get() + 1));
  THeapSetas(1, 2, 3, 4, 5, 6, 7, 8, 9);
  THeapSetThermal(1, 2, 3, 4, 5);
  THeapSetFaseTranzTemperature(1, 2);
  EXPECT_EQ(std::memcmp(before.data(), &h->Nodes, before.size()), 0);
  bool allZero = true;
  for (std::size_t i = 0; i < 26 * 3 * sizeof(int32_t); ++i)
    allZero = allZero && neighbors3d[i] == 0;
  EXPECT_TRUE(allZero);
}

// A block from one allocator name is freed through the other, and both succeed. The volatile
// pointer comparison below confirms both names are the same function.
TEST(Allocator, BlocksComeBackThroughEitherName) {
  double* d = DoubleNew(10);
  ASSERT_NE(d, nullptr);
  for (int i = 0; i < 10; ++i)
    d[i] = i;
  EXPECT_EQ(TMaterialDelete(d), 0);
  TMaterial* m = TMaterialNew(4);
  ASSERT_NE(m, nullptr);
  // Writing the last field of the fourth material lets the sanitizer catch a block that came back
  // too short.
  m[3].EcWidth = 1;
  DoubleDelete(m);
  // Compared at run time: a compiler may fold two functions it takes for
  // distinct to unequal addresses.
  int (*volatile material)(void*) = &TMaterialDelete;
  int (*volatile plain)(void*) = &DoubleDelete;
  EXPECT_EQ(material, plain);
  // Both free calls accept null.
  TMaterialDelete(nullptr);
  DoubleDelete(nullptr);
}

// Negative counts give null, but a count of 0 gives a real block that must still be freed.
TEST(Allocator, ImpossibleRequestsGiveNull) {
  EXPECT_EQ(DoubleNew(-1), nullptr);
  EXPECT_EQ(TMaterialNew(-5), nullptr);
  // 189 GB: more than the machine can map.
  EXPECT_EQ(TMaterialNew(0x7fffffff), nullptr);
  double* empty = DoubleNew(0);
  EXPECT_NE(empty, nullptr);
  DoubleDelete(empty);
}

TEST(Allocator, LargeBlocksAndReallocationKeepContents) {
  // Large blocks take another path in the engine heap.
  double* big = DoubleNew(300000);
  ASSERT_NE(big, nullptr);
  big[0] = 1;
  big[299999] = 2;
  // The reported size is exactly what was asked for: 300000·8 = 2400000 bytes.
  EXPECT_EQ(korvane::EngineBlockSize(big), 300000 * sizeof(double));
  // Growing to 3.2e6 bytes keeps both ends of the data. Shrinking to 16 bytes, two doubles, keeps
  // the first one.
  auto* grown = static_cast<double*>(korvane::EngineRealloc(big, 400000 * sizeof(double)));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(grown[0], 1);
  EXPECT_EQ(grown[299999], 2);
  auto* shrunk = static_cast<double*>(korvane::EngineRealloc(grown, 16));
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(shrunk[0], 1);
  // A reallocated block is still an engine-heap block, so DoubleDelete frees it.
  DoubleDelete(shrunk);
}

// Mode 0 unpins the seed after each test, so a pinned seed does not reach other tests.
class RandomGenerator : public ::testing::Test {
protected:
  void TearDown() override { KorvaneSetRandomSeed(0, 0); }
};

// Each draw must equal bits 16..30 of a 32-bit state advanced as s·22695477+1 with unsigned
// wraparound, starting from seed 12345.
TEST_F(RandomGenerator, LinearCongruentialSequence) {
  KorvaneSetRandomSeed(1, 12345);
  korvane::SeedRandom();
  std::uint32_t s = 12345;
  for (int i = 0; i < 100; ++i) {
    s = s * 22695477u + 1u;
    ASSERT_EQ(korvane::NextRandom(), static_cast<int>((s >> 16) & 0x7fff)) << "draw " << i;
  }
}

// SeedRandom restarts from the pinned seed every time it is called, so the first draw repeats
// after reseeding.
TEST_F(RandomGenerator, PinnedSeedReproducesEverySeeding) {
  KorvaneSetRandomSeed(1, 7);
  korvane::SeedRandom();
  const int first = korvane::NextRandom();
  korvane::NextRandom();
  korvane::SeedRandom();
  EXPECT_EQ(korvane::NextRandom(), first);
  // Seed 1: the first state is 22695478, whose bits 16..30 are 346.
  KorvaneSetRandomSeed(1, 1);
  korvane::SeedRandom();
  EXPECT_EQ(korvane::NextRandom(), 346);
}

// If no update is lost, the final state is exactly 40000 advances from 99, whatever the
// interleaving. How the draws split between the threads is not checked.
TEST_F(RandomGenerator, TwoThreadsLoseNoDraw) {
  KorvaneSetRandomSeed(1, 99);
  korvane::SeedRandom();
  constexpr int kDraws = 20000;
  auto draw = [] {
    for (int i = 0; i < kDraws; ++i)
      korvane::NextRandom();
  };
  std::thread a(draw), b(draw);
  a.join();
  b.join();
  std::uint32_t s = 99;
  for (int i = 0; i < 2 * kDraws; ++i)
    s = s * 22695477u + 1u;
  EXPECT_EQ(korvane::RandomState(), s);
}

} // namespace
