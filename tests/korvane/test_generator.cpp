// The generator circuit: spark-gap resistance, the generator loop, the branches
// of the load, the floating electrodes and the branch currents through the
// discharge structure.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Engine.h"
#include "Lattice.h"
#include "SmallRecord.h"

namespace korvane {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A record on zeroed pages with just what the circuit reads; the arrays it
// points to belong to the fixture, so the record is never handed to the engine's
// own deletion.
class CircuitRecord {
public:
  CircuitRecord(int n1, int n2, int n3) {
    void* block =
        mmap(nullptr, sizeof(THeap), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED)
      throw std::bad_alloc();
    heap_ = static_cast<THeap*>(block);
    THeap& h = *heap_;
    h.N1 = n1, h.N2 = n2, h.N3 = n3;
    h.N1Last = n1 - 1, h.N2Last = n2 - 1, h.N3Last = n3 - 1;
    h.CellSize1 = h.CellSize2 = h.CellSize3 = 1e-3;
    h.Eps0 = 8.8542e-12;
    h.Dt = 1e-9;
    h.Dw = 0.1;
    h.DwType = korvane::kErrorAbsolute;
    h.MinNwItr = 8;
    h.MaxNwItr = 20000;
    h.GenC = 2e-8, h.GenR0 = 20000, h.GenR1 = 2, h.GenRT = 6e-8, h.GenL = 1e-5, h.GenCs = 5e-10, h.GenU = 200000;
    materials_.resize(1);
    SetDefaultMaterial(materials_[0]);
    h.Materials = materials_.data();
    h.MaterialCount = 1;
    SetElectrodes({2, 1});
    for (int c = 0; c < CellCount(h); ++c) {
      h.NodeOfCell[c] = -1;
      h.ElectrodeCodes[c] = -1;
      h.LinkEps1[c] = h.LinkEps2[c] = h.LinkEps3[c] = 2.5;
    }
  }
  ~CircuitRecord() { munmap(heap_, sizeof(THeap)); }
  CircuitRecord(const CircuitRecord&) = delete;
  CircuitRecord& operator=(const CircuitRecord&) = delete;

  THeap& h() { return *heap_; }

  void SetElectrodes(std::vector<double> pots) {
    THeap& h = *heap_;
    const int n = static_cast<int>(pots.size());
    pots_ = pots;
    codes_.assign(2 * n, 0.0);
    charges_.assign(n, 0.0);
    work1_.assign(n, 0.0);
    work2_.assign(n, 0.0);
    h.ElectrodeCount = n;
    h.CodeCount = 2 * n;
    h.ElectrodePots = pots_.data();
    h.CodePotentials = codes_.data();
    h.CodePotentialBase = codes_.data() + 2 * n + 1;
    h.ElectrodeCharges = charges_.data();
    h.ElectrodeWork1 = work1_.data();
    h.ElectrodeWork2 = work2_.data();
  }

  // Electrode 0 on the plane i2 = 0, electrode 1 on the plane i2 = N2-1.
  void SetElectrodePlanes() {
    THeap& h = *heap_;
    for (int i3 = 0; i3 < h.N3; ++i3)
      for (int i1 = 0; i1 < h.N1; ++i1) {
        h.ElectrodeCodes[CellIndex(h, i1, 0, i3)] = -2;
        h.ElectrodeCodes[CellIndex(h, i1, h.N2 - 1, i3)] = -4;
      }
    ListElectrodeCells();
  }

  void ListElectrodeCells() {
    THeap& h = *heap_;
    int count = 0;
    for (int i2 = 0; i2 < h.N2; ++i2)
      for (int i3 = 0; i3 < h.N3; ++i3)
        for (int i1 = 0; i1 < h.N1; ++i1) {
          const int c = CellIndex(h, i1, i2, i3);
          const int code = static_cast<int>(h.ElectrodeCodes[c]);
          if (code < -5 || code > -2)
            continue;
          h.ElectrodeCells[count++] = TElectrodeCell{i1, i2, i3, c, (-code - 2) / 2, code};
        }
    h.ElectrodeCellCount = count;
  }

  void SetElectrodePotential(int e, double value) {
    h().CodePotentialBase[-2 - 2 * e] = value;
    h().CodePotentialBase[-3 - 2 * e] = value;
  }

  int AddNode(int i1, int i2, int i3, int parent, double g, double invLength, double current = 0) {
    THeap& h = *heap_;
    TNode node{};
    node.x = i1, node.y = i2, node.z = i3;
    node.cell = CellIndex(h, i1, i2, i3);
    node.parent = parent;
    node.g = g;
    node.invLength = invLength;
    node.current = current;
    nodes_.push_back(node);
    h.NodeOfCell[node.cell] = static_cast<double>(nodes_.size() - 1);
    h.Nodes.nodes = nodes_.data();
    h.Nodes.count = h.Nodes.capacity = static_cast<int>(nodes_.size());
    return static_cast<int>(nodes_.size() - 1);
  }

  std::vector<TNode>& nodes() { return nodes_; }

private:
  THeap* heap_ = nullptr;
  std::vector<TMaterial> materials_;
  std::vector<double> pots_, codes_, charges_, work1_, work2_;
  std::vector<TNode> nodes_;
};

// ---- spark-gap resistance ---------------------------------------------------

struct ResistanceCase {
  double rt;
  double t;
  double expected; // for GenR0 = 20000, GenR1 = 2
};

TEST(SparkGapResistance, FallsFromR0ToR1AndSettlesExactly) {
  const double r0 = 20000, r1 = 2, rt = 6e-8;
  const ResistanceCase cases[] = {
      {rt, 0.0, r0},
      {rt, rt, r1 + (r0 - r1) / std::exp(1.0)},
      {rt, 10 * rt, r1 + (r0 - r1) * std::exp(-10.0)},
      {rt, 300 * rt, r1}, // settled: exactly GenR1
      {rt, 1e-3, r1},
      {0.0, 0.0, r1}, // no time constant: GenR1 from the start
      {0.0, 1e-6, r1},
  };
  CircuitRecord record(1, 1, 1);
  THeap& h = record.h();
  for (const ResistanceCase& c : cases) {
    h.GenRT = c.rt;
    const double r = SparkGapResistance(h, c.t);
    if (c.expected == r1)
      EXPECT_EQ(r, r1) << "t = " << c.t << ", GenRT = " << c.rt;
    else
      EXPECT_NEAR(r, c.expected, 1e-12 * r0) << "t = " << c.t;
  }
  // Just before the cut-off the exponential tail is still there, but it is tiny.
  h.GenRT = rt;
  const double before = SparkGapResistance(h, 299.9 * rt);
  EXPECT_GE(before, r1);
  EXPECT_NEAR(before, r1, 1e-120);
}

// ---- generator loop ---------------------------------------------------------

// The circuit state the reset leaves: capacitor charged to -U0, at rest.
void ResetCircuit(THeap& h) {
  h.GenUc = -h.GenU;
  h.GenUl = h.GenU;
  h.GenUcAccel = h.GenU / h.GenL * h.Dt;
  h.GenUcRate = h.GenI = h.GenUr = 0;
  h.StrayU = h.StrayUPrev = h.CsU = h.CsUPrev = h.CsI = h.CsIPrev = 0;
  h.GapI = h.GapIPrev = h.GapU = h.GapUPrev = 0;
  h.GenR = SparkGapResistance(h, 0);
}

// The parameter and state block, from the structure to the end of the record.
std::vector<unsigned char> BlockBytes(const THeap& h) {
  const unsigned char* begin = reinterpret_cast<const unsigned char*>(&h.Nodes);
  const unsigned char* end = reinterpret_cast<const unsigned char*>(&h) + sizeof(THeap);
  return std::vector<unsigned char>(begin, end);
}

TEST(GeneratorLoop, TimeZeroReturnsZeroAndChangesNothing) {
  CircuitRecord record(2, 3, 2);
  THeap& h = record.h();
  ResetCircuit(h);
  h.GapU = 123.0; // a gap voltage left from earlier must survive too
  h.GapC = 1e-11;
  const std::vector<unsigned char> before = BlockBytes(h);
  EXPECT_EQ(SolveGeneratorCircuit(h, 0.0), 0.0);
  EXPECT_TRUE(before == BlockBytes(h));
}

// Series R-L-C with the load shorted (StrayU stays 0): the capacitor voltage
// rings down as -U0*e^(-at)*(cos wt + a/w sin wt).
double SeriesRlcCapacitorVoltage(double u0, double r, double l, double c, double t) {
  const double a = r / (2 * l);
  const double w = std::sqrt(1 / (l * c) - a * a);
  return -u0 * std::exp(-a * t) * (std::cos(w * t) + a / w * std::sin(w * t));
}

double LargestShortedLoopError(double dt, double duration) {
  CircuitRecord record(1, 1, 1);
  THeap& h = record.h();
  h.GenRT = 0;
  h.Dt = dt;
  ResetCircuit(h);
  double largest = 0;
  const int steps = static_cast<int>(std::lround(duration / dt));
  for (int n = 1; n <= steps; ++n) {
    SolveGeneratorCircuit(h, n * dt);
    const double exact = SeriesRlcCapacitorVoltage(h.GenU, h.GenR1, h.GenL, h.GenC, n * dt);
    largest = std::max(largest, std::fabs(h.GenUc - exact));
    // The loop's voltages close at every step.
    EXPECT_NEAR(h.GenUl + h.GenUr + h.GenUc + h.StrayU, 0.0, 1e-9 * h.GenU) << "step " << n;
    EXPECT_DOUBLE_EQ(h.GenI, h.GenC * h.GenUcRate);
    EXPECT_DOUBLE_EQ(h.GenUr, h.GenR1 * h.GenI);
  }
  return largest / h.GenU;
}

TEST(GeneratorLoop, ShortedLoopFollowsTheRlcRingdownToFirstOrder) {
  const double period = 2 * kPi * std::sqrt(1e-5 * 2e-8);
  const double coarse = LargestShortedLoopError(1e-9, period);
  const double fine = LargestShortedLoopError(0.5e-9, period);
  EXPECT_LT(coarse, 0.01);
  // Backward Euler: halving the step halves the error.
  EXPECT_NEAR(fine / coarse, 0.5, 0.05);
}

TEST(GeneratorLoop, SparkResistanceIsEvaluatedAtTheStepTime) {
  CircuitRecord record(1, 1, 1);
  THeap& h = record.h();
  ResetCircuit(h);
  EXPECT_EQ(h.GenR, h.GenR0);
  SolveGeneratorCircuit(h, 2 * h.GenRT);
  EXPECT_DOUBLE_EQ(h.GenR, h.GenR1 + (h.GenR0 - h.GenR1) * std::exp(-2.0));
  SolveGeneratorCircuit(h, 400 * h.GenRT);
  EXPECT_EQ(h.GenR, h.GenR1);
}

// ---- the whole circuit with a gap of fixed capacitance ------------------------

// Drives the circuit as a time step does, with the lattice replaced by a plain
// capacitor Cg: its displacement current is Cg times the rate of the gap voltage.
struct FixedGapCircuit {
  CircuitRecord record{1, 1, 1};
  double cg;
  double gapCharge = 0; // what the steps move onto electrode 0

  FixedGapCircuit(double gapCapacitance, double dt) : cg(gapCapacitance) {
    THeap& h = record.h();
    h.Dt = dt;
    h.GenRT = 0;
    ResetCircuit(h);
    h.GapC = cg;
  }
  void Step(int n) {
    THeap& h = record.h();
    SolveGeneratorCircuit(h, n * h.Dt);
    h.MeanCurrent = cg * (h.GapU - h.GapUPrev) / h.Dt;
    UpdateStrayBranch(h);
    gapCharge += h.Dt * h.GapI;
  }
};

// The reference for the lossless-branch circuit: C in series with R and L into
// Cs parallel to Cg; the moved charge q obeys L q'' + R q' + q/Cser = U0.
double SeriesChargeAt(double u0, double r, double l, double cser, double t) {
  const double a = r / (2 * l);
  const double w = std::sqrt(1 / (l * cser) - a * a);
  return u0 * cser * (1 - std::exp(-a * t) * (std::cos(w * t) + a / w * std::sin(w * t)));
}

double LargestFixedGapError(double dt, double cg) {
  FixedGapCircuit circuit(cg, dt);
  THeap& h = circuit.record.h();
  const double load = h.GenCs + cg;
  const double cser = h.GenC * load / (h.GenC + load);
  const double duration = 2 * kPi * std::sqrt(h.GenL * cser);
  const int steps = static_cast<int>(std::lround(duration / dt));
  double largest = 0;
  for (int n = 1; n <= steps; ++n) {
    circuit.Step(n);
    const double q = SeriesChargeAt(h.GenU, h.GenR1, h.GenL, cser, n * dt);
    largest = std::max(largest, std::fabs(h.GapU - q / load));
  }
  return largest / h.GenU;
}

TEST(GeneratorCircuit, FixedGapFollowsTheSeriesRlcChargeToFirstOrder) {
  const double coarse = LargestFixedGapError(1e-10, 1e-11);
  const double fine = LargestFixedGapError(0.5e-10, 1e-11);
  EXPECT_LT(coarse, 0.002);
  EXPECT_NEAR(fine / coarse, 0.5, 0.05);
}

TEST(GeneratorCircuit, ChargeIsConservedAndEnergyNeverGrows) {
  FixedGapCircuit circuit(1e-11, 1e-10);
  THeap& h = circuit.record.h();
  const double initialEnergy = 0.5 * h.GenC * h.GenU * h.GenU;
  for (int n = 1; n <= 5000; ++n) {
    circuit.Step(n);
    // What left the generator capacitor sits on Cs and on the gap.
    const double delivered = h.GenC * (h.GenUc + h.GenU);
    EXPECT_NEAR(delivered, h.GenCs * h.CsU + circuit.gapCharge, 1e-12 * h.GenC * h.GenU) << "step " << n;
    EXPECT_NEAR(circuit.gapCharge, circuit.cg * h.GapU, 1e-12 * h.GenC * h.GenU) << "step " << n;
    EXPECT_NEAR(h.GapC, circuit.cg, 1e-9 * circuit.cg);
    const double energy = 0.5 * h.GenC * h.GenUc * h.GenUc + 0.5 * h.GenL * h.GenI * h.GenI +
                          0.5 * h.GenCs * h.CsU * h.CsU + 0.5 * circuit.cg * h.GapU * h.GapU;
    EXPECT_LE(energy, initialEnergy * (1 + 1e-12)) << "step " << n;
  }
}

TEST(GeneratorCircuit, OverdampedDischargeSharesTheCharge) {
  FixedGapCircuit circuit(1e-11, 1e-9);
  THeap& h = circuit.record.h();
  h.GenR1 = 2000;
  for (int n = 1; n <= 30000; ++n)
    circuit.Step(n);
  const double shared = h.GenC * h.GenU / (h.GenC + h.GenCs + circuit.cg);
  EXPECT_NEAR(h.GapU, shared, 1e-6 * shared);
  EXPECT_NEAR(h.CsU, shared, 1e-6 * shared);
  EXPECT_NEAR(h.GenUc, -h.StrayU, 1e-6 * shared);
  EXPECT_NEAR(h.GenI, 0.0, 1e-6 * h.GenU / h.GenR1);
}

// Reference for load branches with resistance and inductance: the moved charge
// q, two currents and the charges qg of the gap and qs of Cs, integrated with
// classic Runge-Kutta at a step a hundred times finer than the circuit's.
struct BranchParameters {
  const char* name;
  double l1, l2, nr1, nr2;
  double tolerance; // of the comparison with the reference, relative to U0
};
void PrintTo(const BranchParameters& p, std::ostream* os) { *os << p.name; }

using LoadState = std::array<double, 5>;

struct LoadReference {
  double u0, c, r, l, cg, cs;
  BranchParameters p;

  // With inductances the states are {q, ig, is, qg, qs}; without them the branch
  // currents follow from the charges, and the states are {q, i, -, qg, qs}.
  LoadState Derivative(const LoadState& x) const {
    const double vc = u0 - x[0] / c;
    if (p.l1 > 0) {
      const double i = x[1] + x[2];
      const double a = p.nr1 * x[1] + x[3] / cg;
      const double b = p.nr2 * x[2] + x[4] / cs;
      const double vn = (vc - r * i + l * a / p.l1 + l * b / p.l2) / (l / p.l1 + l / p.l2 + 1);
      return {i, (vn - a) / p.l1, (vn - b) / p.l2, x[1], x[2]};
    }
    const double i = x[1];
    const double ig = (p.nr2 * i + x[4] / cs - x[3] / cg) / (p.nr1 + p.nr2);
    const double vn = p.nr1 * ig + x[3] / cg;
    return {i, (vc - r * i - vn) / l, 0, ig, i - ig};
  }

  // States every sampleStep up to the duration.
  std::vector<LoadState> Integrate(double sampleStep, int samples) const {
    const int perSample = 100;
    const double step = sampleStep / perSample;
    auto plus = [](const LoadState& x, double k, const LoadState& y) {
      LoadState z;
      for (int j = 0; j < 5; ++j)
        z[j] = x[j] + k * y[j];
      return z;
    };
    LoadState x{};
    std::vector<LoadState> out{x};
    for (int sample = 1; sample <= samples; ++sample) {
      for (int k = 0; k < perSample; ++k) {
        const LoadState k1 = Derivative(x), k2 = Derivative(plus(x, step / 2, k1)),
                        k3 = Derivative(plus(x, step / 2, k2)), k4 = Derivative(plus(x, step, k3));
        for (int j = 0; j < 5; ++j)
          x[j] += step / 6 * (k1[j] + 2 * k2[j] + 2 * k3[j] + k4[j]);
      }
      out.push_back(x);
    }
    return out;
  }
};

class LoadBranches : public ::testing::TestWithParam<BranchParameters> {};

TEST_P(LoadBranches, MatchAnIndependentIntegrationToFirstOrder) {
  const BranchParameters& p = GetParam();
  const double cg = 1e-11, sampleStep = 1e-10;
  const int samples = 4000;
  CircuitRecord defaults(1, 1, 1);
  const THeap& d = defaults.h();
  const LoadReference model{d.GenU, d.GenC, d.GenR1, d.GenL, cg, d.GenCs, p};
  const std::vector<LoadState> reference = model.Integrate(sampleStep, samples);

  auto largestError = [&](double dt) {
    FixedGapCircuit circuit(cg, dt);
    THeap& h = circuit.record.h();
    h.GenL1 = p.l1, h.GenL2 = p.l2, h.GenNR1 = p.nr1, h.GenNR2 = p.nr2;
    const int stride = static_cast<int>(std::lround(sampleStep / dt));
    double largest = 0;
    for (int n = 1; n <= samples * stride; ++n) {
      circuit.Step(n);
      if (n % stride != 0)
        continue;
      const LoadState& x = reference[n / stride];
      largest = std::max({largest, std::fabs(h.GenUc - (x[0] / h.GenC - h.GenU)), std::fabs(h.GapU - x[3] / cg),
                          std::fabs(h.CsU - x[4] / h.GenCs)});
    }
    return largest / h.GenU;
  };
  const double coarse = largestError(sampleStep);
  const double fine = largestError(sampleStep / 2);
  EXPECT_LT(coarse, p.tolerance);
  EXPECT_NEAR(fine / coarse, 0.5, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Circuit, LoadBranches,
                         ::testing::Values(BranchParameters{"Resistive", 0, 0, 5, 20, 0.002},
                                           // the fast mode of L1, L2 with Cg, Cs is damped by the scheme
                                           BranchParameters{"InductiveResistive", 2e-6, 1e-6, 5, 20, 0.025}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- stray branch after a step ----------------------------------------------

TEST(StrayBranch, BalancesBothBranchVoltagesAndShiftsTheHistory) {
  CircuitRecord record(1, 1, 1);
  THeap& h = record.h();
  h.Dt = 1e-9;
  h.GenL1 = 2e-6, h.GenL2 = 1e-6, h.GenNR1 = 5, h.GenNR2 = 20;
  h.GenI = 30, h.CsI = 12, h.GapI = 15, h.CsU = 1000, h.StrayU = 900, h.GapUPrev = 1500, h.GapU = 1600;
  h.LoadCurrent = 7, h.MeanCurrent = 4, h.GapC = 3e-11;
  const double is = h.CsI, ig = h.GapI, csU = h.CsU;

  UpdateStrayBranch(h);

  const double isNew = h.CsI, igNew = h.GapI;
  EXPECT_EQ(h.CsIPrev, is);
  EXPECT_EQ(h.GapIPrev, ig);
  EXPECT_DOUBLE_EQ(isNew + igNew, h.GenI);
  EXPECT_DOUBLE_EQ(h.CsU, csU + h.Dt * isNew / h.GenCs);
  EXPECT_EQ(h.CsUPrev, csU);
  EXPECT_EQ(h.StrayUPrev, 900);
  // The gap branch and the stray branch end at the same node voltage.
  const double gapSide = h.GenL1 * (igNew - ig) / h.Dt + h.GenNR1 * igNew + h.GapU;
  const double straySide = h.GenL2 * (isNew - is) / h.Dt + h.GenNR2 * isNew + h.CsU;
  EXPECT_NEAR(gapSide, straySide, 1e-9 * std::fabs(straySide));
  EXPECT_DOUBLE_EQ(h.StrayU, straySide);
  EXPECT_DOUBLE_EQ(h.GenUl1, h.GenL1 * (igNew - ig) / h.Dt);
  EXPECT_DOUBLE_EQ(h.GenUl2, h.GenL2 * (isNew - is) / h.Dt);
  EXPECT_DOUBLE_EQ(h.GenUnr1, h.GenNR1 * igNew);
  EXPECT_DOUBLE_EQ(h.GenUnr2, h.GenNR2 * isNew);
  EXPECT_EQ(h.LoadCurrentPrev, 7);
  EXPECT_DOUBLE_EQ(h.LoadCurrent, isNew + 4);
  // Dynamic capacitance: charge of the step over the voltage change.
  EXPECT_DOUBLE_EQ(h.GapC, 4 * h.Dt / 100);
  EXPECT_DOUBLE_EQ(h.GapCChange, 4 * h.Dt / 100 - 3e-11);
}

TEST(StrayBranch, UnchangedGapVoltageGivesTheHugeCapacitance) {
  CircuitRecord record(1, 1, 1);
  THeap& h = record.h();
  h.GenI = 1, h.GapU = h.GapUPrev = 50, h.MeanCurrent = 0.3, h.GapC = 2e-11;
  UpdateStrayBranch(h);
  EXPECT_EQ(h.GapC, 1e100);
  EXPECT_EQ(h.GapCChange, 1e100 - 2e-11);
  EXPECT_TRUE(std::isfinite(h.CsU));
}

// ---- floating electrodes ----------------------------------------------------

// A 3 x 4 x 3 lattice between the two electrode planes with distinct link
// permittivities and free potentials, so that every weight is traceable.
class FloatingElectrodes : public ::testing::Test {
protected:
  CircuitRecord record{3, 4, 3};
  THeap& h = record.h();

  void SetUp() override {
    for (int c = 0; c < CellCount(h); ++c) {
      h.LinkEps1[c] = 1.0 + 0.01 * c;
      h.LinkEps2[c] = 2.0 + 0.03 * c;
      h.LinkEps3[c] = 3.0 + 0.02 * c;
      h.Potential[c] = 10.0 + 0.7 * c;
    }
    record.SetElectrodePlanes();
    record.SetElectrodePotential(0, 8.0);
    record.SetElectrodePotential(1, 4.0);
    WriteElectrodePotentials();
  }
  void WriteElectrodePotentials() {
    for (int k = 0; k < h.ElectrodeCellCount; ++k)
      h.Potential[h.ElectrodeCells[k].cell] = h.CodePotentialBase[h.ElectrodeCells[k].code];
  }
  double a(int axis) const {
    const double size[3] = {h.CellSize1, h.CellSize2, h.CellSize3};
    return 2 * h.Eps0 / (size[axis] * size[axis]);
  }
  double Volume() const { return h.CellSize1 * h.CellSize2 * h.CellSize3; }
};

TEST_F(FloatingElectrodes, ExplicitSumsCoverFreeFacesWithTheirLinkPermittivity) {
  // A hole in electrode 0 turns two of its cells' side faces free.
  const int hole = CellIndex(h, 1, 0, 0);
  h.ElectrodeCodes[hole] = -1;
  record.ListElectrodeCells();
  h.Potential[hole] = 5.5;

  double s0 = 0, p0 = 0, s1 = 0, p1 = 0;
  for (int i3 = 0; i3 < h.N3; ++i3)
    for (int i1 = 0; i1 < h.N1; ++i1) {
      const int c0 = CellIndex(h, i1, 0, i3), above = CellIndex(h, i1, 1, i3);
      if (c0 != hole) {
        s0 += a(1) * h.LinkEps2[c0];
        p0 += a(1) * h.LinkEps2[c0] * h.Potential[above];
      }
      const int below = CellIndex(h, i1, 2, i3); // under electrode 1
      s1 += a(1) * h.LinkEps2[below];
      p1 += a(1) * h.LinkEps2[below] * h.Potential[below];
    }
  // The hole's side neighbours: (0,0,0) and (1,0,2) see it as their upper
  // neighbour (the latter across the periodic boundary), (2,0,0) and (1,0,1) as
  // their lower one.
  const int left = CellIndex(h, 0, 0, 0), wrapped = CellIndex(h, 1, 0, 2);
  const double sideWeights =
      a(0) * h.LinkEps1[left] + a(0) * h.LinkEps1[hole] + a(2) * h.LinkEps3[hole] + a(2) * h.LinkEps3[wrapped];
  s0 += sideWeights;
  p0 += sideWeights * 5.5;

  CouplingSumsExplicit(h);
  EXPECT_NEAR(h.ElectrodeWork1[0], s0, 1e-12 * s0);
  EXPECT_NEAR(h.ElectrodeWork2[0], p0, 1e-12 * p0);
  EXPECT_NEAR(h.ElectrodeWork1[1], s1, 1e-12 * s1);
  EXPECT_NEAR(h.ElectrodeWork2[1], p1, 1e-12 * p1);
}

TEST_F(FloatingElectrodes, ImplicitSumsAddConductionOfConductiveNeighboursOnly) {
  CouplingSumsExplicit(h);
  const double s0 = h.ElectrodeWork1[0], p0 = h.ElectrodeWork2[0];
  const double s1 = h.ElectrodeWork1[1], p1 = h.ElectrodeWork2[1];

  // Material 1 conducts. Electrode 0's cell (0,0,0) and the free cell above it
  // conduct; electrode 1's cell (0,3,0) conducts but its neighbour does not.
  std::vector<TMaterial> materials(2);
  materials[0] = h.Materials[0];
  materials[1] = materials[0];
  materials[1].Sigma = 3e-3;
  h.Materials = materials.data();
  h.MaterialCount = 2;
  const int c0 = CellIndex(h, 0, 0, 0), above = CellIndex(h, 0, 1, 0), c1 = CellIndex(h, 0, 3, 0);
  h.MaterialOfCell[c0] = h.MaterialOfCell[above] = h.MaterialOfCell[c1] = 1;

  CouplingSumsImplicit(h);
  const double b2 = 2 * h.Dt / (h.CellSize2 * h.CellSize2);
  const double link = 3e-3 * 3e-3 / (3e-3 + 3e-3);
  EXPECT_NEAR(h.ElectrodeWork1[0], s0 + b2 * link, 1e-12 * s0);
  EXPECT_NEAR(h.ElectrodeWork2[0], p0 + b2 * link * h.Potential[above], 1e-12 * p0);
  EXPECT_NEAR(h.ElectrodeWork1[1], s1, 1e-12 * s1);
  EXPECT_NEAR(h.ElectrodeWork2[1], p1, 1e-12 * p1);
}

TEST_F(FloatingElectrodes, ImplicitSumsAddTheChannelsOfNodesOnElectrodeCells) {
  CouplingSumsExplicit(h);
  const double s0 = h.ElectrodeWork1[0], p0 = h.ElectrodeWork2[0];
  const double s1 = h.ElectrodeWork1[1], p1 = h.ElectrodeWork2[1];

  // A root on electrode 0 with a child diagonally above it across the periodic
  // boundary of axis 1, a grandchild, a second root whose child stands right
  // above the first root, and the node that reached electrode 1 from a free cell.
  h.ElectrodeCodes[CellIndex(h, 0, 0, 0)] = -3;
  record.ListElectrodeCells();
  const int root = record.AddNode(0, 0, 0, -1, 1, 1);
  const int child = record.AddNode(2, 1, 1, root, 4e-9, 700);
  const int grandchild = record.AddNode(2, 2, 1, child, 5e-9, 1000);
  const int otherRoot = record.AddNode(1, 0, 1, -1, 1, 1);
  record.AddNode(0, 1, 0, otherRoot, 9e-9, 800); // next to both roots, child of the second
  const int touching = record.AddNode(2, 3, 1, grandchild, 6e-9, 1000);
  (void)touching;

  CouplingSumsImplicit(h);
  const double volume = Volume();
  const double childTerm = h.Dt * (700 * 4e-9) / volume;
  const double strangerTerm = h.Dt * (800 * 9e-9) / volume;
  const double touchingTerm = h.Dt * (1000 * 6e-9) / volume;
  EXPECT_NEAR(h.ElectrodeWork1[0], s0 + childTerm + strangerTerm, 1e-12 * s0);
  EXPECT_NEAR(h.ElectrodeWork2[0],
              p0 + childTerm * h.Potential[CellIndex(h, 2, 1, 1)] + strangerTerm * h.Potential[CellIndex(h, 0, 1, 0)],
              1e-12 * p0);
  EXPECT_NEAR(h.ElectrodeWork1[1], s1 + touchingTerm, 1e-12 * s1);
  EXPECT_NEAR(h.ElectrodeWork2[1], p1 + touchingTerm * h.Potential[CellIndex(h, 2, 2, 1)], 1e-12 * p1);
}

class FloatingElectrodeUpdate : public FloatingElectrodes, public ::testing::WithParamInterface<BranchParameters> {};

TEST_P(FloatingElectrodeUpdate, ChargesFollowTheCircuitAndElectrodesSitAtTwiceAndOnceTheGapVoltage) {
  const BranchParameters& p = GetParam();
  record.SetElectrodes({3, -1, 0.5}); // set potentials of 0 and 1 play no part
  record.SetElectrodePotential(0, 8.0);
  record.SetElectrodePotential(1, 4.0);
  record.SetElectrodePotential(2, 1.0);
  h.GenL1 = p.l1, h.GenL2 = p.l2, h.GenNR1 = p.nr1, h.GenNR2 = p.nr2;
  h.Dt = 1e-10;
  h.GenI = 2.0, h.CsI = 1.2, h.GapI = 0.7, h.CsU = 5.0;
  h.ElectrodeCharges[0] = 3e-12;
  h.ElectrodeCharges[1] = -2e-12;
  h.Dw = 1e300; // no lattice shift here
  h.PotentialMin = 1e300, h.PotentialMax = -1e300, h.IterationError = 0;
  const std::vector<double> freeBefore(h.Potential, h.Potential + CellCount(h));

  CouplingSumsExplicit(h);
  const double s0 = h.ElectrodeWork1[0], p0 = h.ElectrodeWork2[0];
  const double s1 = h.ElectrodeWork1[1], p1 = h.ElectrodeWork2[1];
  ApplyGeneratorElectrodes(h);

  const double phi0 = h.ElectrodeWork2[0], phi1 = h.ElectrodeWork2[1];
  const double volume = Volume();
  // Gauss: the charge each electrode needs for its potential; q moved from 1 to 0.
  const double q = volume * (s0 * phi0 - p0) - h.ElectrodeCharges[0];
  EXPECT_NEAR(volume * (s1 * phi1 - p1), h.ElectrodeCharges[1] - q, 1e-9 * std::fabs(q));
  EXPECT_DOUBLE_EQ(h.GapU, phi0 - phi1);
  // The gap branch carried q; both branches end at the same voltage.
  const double ig = q / h.Dt, is = h.GenI - ig;
  const double csU = h.CsU + h.Dt * is / h.GenCs;
  const double gapSide = h.GenL1 * (ig - h.GapI) / h.Dt + h.GenNR1 * ig + h.GapU;
  const double straySide = h.GenL2 * (is - h.CsI) / h.Dt + h.GenNR2 * is + csU;
  EXPECT_NEAR(gapSide, straySide, 1e-9 * std::fabs(straySide));

  EXPECT_DOUBLE_EQ(h.CodePotentialBase[-2], 2 * h.GapU);
  EXPECT_DOUBLE_EQ(h.CodePotentialBase[-3], 2 * h.GapU);
  EXPECT_DOUBLE_EQ(h.CodePotentialBase[-4], h.GapU);
  EXPECT_DOUBLE_EQ(h.CodePotentialBase[-5], h.GapU);
  EXPECT_DOUBLE_EQ(h.CodePotentialBase[-6], 0.5 * h.GapU);
  EXPECT_DOUBLE_EQ(h.CodePotentialBase[-7], 0.5 * h.GapU);
  const double expectedError =
      std::max({std::fabs(2 * h.GapU - 8.0), std::fabs(h.GapU - 4.0), std::fabs(0.5 * h.GapU - 1.0)});
  EXPECT_NEAR(h.IterationError, expectedError, 1e-12 * expectedError);
  EXPECT_DOUBLE_EQ(h.PotentialMax, std::max({2 * h.GapU, h.GapU, 0.5 * h.GapU}));
  EXPECT_DOUBLE_EQ(h.PotentialMin, std::min({2 * h.GapU, h.GapU, 0.5 * h.GapU}));
  for (int k = 0; k < h.ElectrodeCellCount; ++k)
    EXPECT_EQ(h.Potential[h.ElectrodeCells[k].cell], h.CodePotentialBase[h.ElectrodeCells[k].code]);
  for (int c = 0; c < CellCount(h); ++c)
    if (h.ElectrodeCodes[c] == -1) {
      EXPECT_EQ(h.Potential[c], freeBefore[c]);
    }
}

INSTANTIATE_TEST_SUITE_P(Branches, FloatingElectrodeUpdate,
                         ::testing::Values(BranchParameters{"Lossless", 0, 0, 0, 0, 0},
                                           BranchParameters{"Resistive", 0, 0, 5, 20, 0},
                                           BranchParameters{"InductiveResistive", 2e-6, 1e-6, 5, 20, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FloatingElectrodes, IterationsWriteTheElectrodeCellsAsTheListSays) {
  // A list read from a file may name a cell twice (the later entry stands), hold
  // an entry of no valid code or one outside the lattice, and have another
  // electrode's cell in the middle of a plate, which breaks the plate's run.
  record.SetElectrodes({3, -1, 0.5});
  record.SetElectrodePotential(0, 8.0);
  record.SetElectrodePotential(1, 4.0);
  record.SetElectrodePotential(2, 1.0);
  TElectrodeCell* list = h.ElectrodeCells;
  int count = h.ElectrodeCellCount;
  const int middle = count / 4;
  list[middle].code = -7;
  list[middle].electrode = 2;
  TElectrodeCell again = list[1];
  again.code = -6;
  again.electrode = 2;
  TElectrodeCell noCode = list[2];
  noCode.code = -1;
  TElectrodeCell outside = list[3];
  outside.cell = CellCount(h);
  for (const TElectrodeCell& entry : {again, noCode, outside})
    list[count++] = entry;
  h.ElectrodeCellCount = count;
  h.Dw = 1e300; // no lattice shift here
  h.PotentialMin = 1e300, h.PotentialMax = -1e300, h.IterationError = 0;
  std::vector<double> expected(h.Potential, h.Potential + CellCount(h));

  CouplingPlan plan;
  PlanCouplingSums(h, false, plan);
  CouplingSumsFromPlan(h, plan);
  ApplyGeneratorElectrodes(h, nullptr, &plan);

  // Three electrodes have the codes -2 to -7.
  for (int k = 0; k < count; ++k)
    if (list[k].code <= -2 && list[k].code >= -7 && list[k].cell >= 0 && list[k].cell < CellCount(h))
      expected[list[k].cell] = h.CodePotentialBase[list[k].code];
  for (int c = 0; c < CellCount(h); ++c)
    EXPECT_EQ(std::bit_cast<std::uint64_t>(h.Potential[c]), std::bit_cast<std::uint64_t>(expected[c])) << "cell " << c;
}

TEST_F(FloatingElectrodes, LatticeFollowsTheShiftWhileTheErrorExceedsTheBound) {
  h.Dw = 1e-3;
  h.PotentialMin = 1e300, h.PotentialMax = -1e300, h.IterationError = 0;
  const std::vector<double> before(h.Potential, h.Potential + CellCount(h));
  CouplingSumsExplicit(h);
  ApplyGeneratorElectrodes(h);
  const double shift = h.ElectrodeWork2[0] - 2 * h.ElectrodeWork2[1];
  ASSERT_GT(h.IterationError, h.Dw);
  for (int c = 0; c < CellCount(h); ++c)
    if (h.ElectrodeCodes[c] == -1) {
      EXPECT_DOUBLE_EQ(h.Potential[c], before[c] + shift);
    }
}

TEST_F(FloatingElectrodes, RelativeErrorMeasureAndNotANumber) {
  h.DwType = korvane::kErrorRelativeToOld;
  h.IterationError = 0;
  h.Dw = 1e300;
  CouplingSumsExplicit(h);
  ApplyGeneratorElectrodes(h);
  const double expected = std::max(std::fabs((2 * h.GapU - 8.0) / 8.0), std::fabs((h.GapU - 4.0) / 4.0));
  EXPECT_NEAR(h.IterationError, expected, 1e-12 * expected);

  // A poisoned neighbour must not let the iteration pass for converged.
  h.Potential[CellIndex(h, 0, 1, 0)] = std::nan("");
  h.IterationError = 0;
  CouplingSumsExplicit(h);
  ApplyGeneratorElectrodes(h);
  EXPECT_TRUE(std::isnan(h.IterationError));
}

TEST(FloatingElectrodesWithoutFreeNeighbours, KeepTheirPotentials) {
  // N2 = 2: both planes are electrodes and no cell is free.
  CircuitRecord record(3, 2, 3);
  THeap& h = record.h();
  record.SetElectrodePlanes();
  record.SetElectrodePotential(0, 60.0);
  record.SetElectrodePotential(1, 30.0);
  h.ElectrodeCharges[0] = 1e-12;
  h.GenI = 5, h.Dt = 1e-9, h.IterationError = 0;
  CouplingSumsExplicit(h);
  EXPECT_EQ(h.ElectrodeWork1[0], 0.0);
  EXPECT_EQ(h.ElectrodeWork1[1], 0.0);
  ApplyGeneratorElectrodes(h);
  EXPECT_EQ(h.GapU, 30.0);
  EXPECT_EQ(h.CodePotentialBase[-2], 60.0);
  EXPECT_EQ(h.CodePotentialBase[-4], 30.0);
  EXPECT_EQ(h.IterationError, 0.0);
  for (int c = 0; c < CellCount(h); ++c)
    EXPECT_TRUE(std::isfinite(h.Potential[c]));

  // Electrode 0 shielded by electrode 1, which faces free cells at 7 V: electrode
  // 0 keeps its potential, electrode 1 floats to its neighbours' potential.
  CircuitRecord partial(3, 3, 3);
  THeap& g = partial.h();
  for (int i3 = 0; i3 < 3; ++i3)
    for (int i1 = 0; i1 < 3; ++i1) {
      g.ElectrodeCodes[CellIndex(g, i1, 0, i3)] = -2;
      g.ElectrodeCodes[CellIndex(g, i1, 1, i3)] = -4;
      g.Potential[CellIndex(g, i1, 2, i3)] = 7.0;
    }
  partial.ListElectrodeCells();
  partial.SetElectrodePotential(0, 2.0);
  partial.SetElectrodePotential(1, 1.0);
  g.GenI = 5, g.Dt = 1e-9;
  CouplingSumsExplicit(g);
  EXPECT_EQ(g.ElectrodeWork1[0], 0.0);
  EXPECT_GT(g.ElectrodeWork1[1], 0.0);
  ApplyGeneratorElectrodes(g);
  EXPECT_EQ(g.ElectrodeWork2[0], 2.0);
  EXPECT_NEAR(g.ElectrodeWork2[1], 7.0, 1e-12);
  EXPECT_NEAR(g.GapU, -5.0, 1e-12);
  for (int c = 0; c < CellCount(g); ++c)
    EXPECT_TRUE(std::isfinite(g.Potential[c]));
}

// ---- branch currents ----------------------------------------------------------

TEST(BranchCurrents, BeforeBreakdownTheGapQuantitiesAreZero) {
  CircuitRecord record(3, 4, 3);
  THeap& h = record.h();
  h.GapRCircuit = h.GapGCircuit = h.GapR = h.GapG = h.GenIr = 7;
  h.Flags = 0;
  ComputeBranchCurrents(h);
  EXPECT_EQ(h.GapRCircuit, 0);
  EXPECT_EQ(h.GapGCircuit, 0);
  EXPECT_EQ(h.GapR, 0);
  EXPECT_EQ(h.GapG, 0);
  EXPECT_EQ(h.GenIr, 0);
}

// Two roots on electrode 0; a tree from root 0 that forks at node 2, one arm
// (3 -> 5) reaching electrode 1 and one (4 -> 6) ending in the dielectric,
// plus a short tree on root 1 that reaches nothing.
struct TreeCase {
  const char* name;
  double current[8]; // channel current of each node (roots ignored)
  double branch[8];  // expected branch currents
  double genIr;
};
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class BranchCurrentTree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(BranchCurrentTree, PassesTheLimitedCurrentDownToTheRoots) {
  const TreeCase& tc = GetParam();
  CircuitRecord record(5, 5, 5);
  THeap& h = record.h();
  record.SetElectrodePlanes();
  h.ElectrodeCodes[CellIndex(h, 1, 0, 1)] = -3;
  h.ElectrodeCodes[CellIndex(h, 3, 0, 3)] = -3;
  record.AddNode(1, 0, 1, -1, 1, 1); // 0 root
  record.AddNode(3, 0, 3, -1, 1, 1); // 1 root
  record.AddNode(1, 1, 1, 0, 1, 1);  // 2
  record.AddNode(1, 2, 1, 2, 1, 1);  // 3
  record.AddNode(2, 2, 1, 2, 1, 1);  // 4
  record.AddNode(1, 3, 1, 3, 1, 1);  // 5 -> electrode 1 below
  record.AddNode(2, 3, 2, 4, 1, 1);  // 6
  record.AddNode(3, 1, 3, 1, 1, 1);  // 7
  // Node 5 stands on electrode 1's plane: move that plane down to i2 = 3.
  for (int i3 = 0; i3 < h.N3; ++i3)
    for (int i1 = 0; i1 < h.N1; ++i1)
      h.ElectrodeCodes[CellIndex(h, i1, 3, i3)] = -4;
  h.ElectrodeCodes[CellIndex(h, 2, 3, 2)] = -1; // node 6 stays in the dielectric
  for (int i = 0; i < 8; ++i) {
    record.nodes()[i].current = tc.current[i];
    record.nodes()[i].branchCurrent = 99; // stale values are cleared
  }
  h.Flags = 1;
  h.GapU = 3.0, h.GapI = 0.5;
  ComputeBranchCurrents(h);
  for (int i = 0; i < 8; ++i)
    EXPECT_DOUBLE_EQ(record.nodes()[i].branchCurrent, tc.branch[i]) << "node " << i;
  EXPECT_DOUBLE_EQ(h.GenIr, tc.genIr);
  EXPECT_DOUBLE_EQ(record.nodes()[0].current, tc.branch[0]); // a root carries what reaches it
  EXPECT_DOUBLE_EQ(h.GapRCircuit, 6.0);
  EXPECT_DOUBLE_EQ(h.GapGCircuit, 1 / 6.0);
  if (tc.genIr != 0) {
    EXPECT_DOUBLE_EQ(h.GapR, 3.0 / tc.genIr);
    EXPECT_DOUBLE_EQ(h.GapG, h.GapR > 0 ? 1 / h.GapR : 0.0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Trees, BranchCurrentTree,
    ::testing::Values(
        // Positive current at the electrode, limited first by node 3, then node 2.
        TreeCase{"Positive", {0, 0, 1.5, 2.0, 4.0, 3.0, 8.0, 9.0}, {1.5, 0, 1.5, 2.0, 0, 3.0, 0, 0}, 1.5},
        // A wider channel passes everything on.
        TreeCase{"PositiveUnlimited", {0, 0, 5.0, 4.0, 4.0, 3.0, 8.0, 9.0}, {3.0, 0, 3.0, 3.0, 0, 3.0, 0, 0}, 3.0},
        // A segment carrying current the other way blocks the branch.
        TreeCase{"PositiveBlocked", {0, 0, 1.5, -2.0, 4.0, 3.0, 8.0, 9.0}, {0, 0, 0, 0, 0, 3.0, 0, 0}, 0},
        // Negative current at the electrode: the mirror image.
        TreeCase{"Negative", {0, 0, -1.5, -2.0, -4.0, -3.0, -8.0, -9.0}, {-1.5, 0, -1.5, -2.0, 0, -3.0, 0, 0}, -1.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BranchCurrents, KeepTheLastResistancesWhileNoCurrentFlows) {
  CircuitRecord record(3, 4, 3);
  THeap& h = record.h();
  record.SetElectrodePlanes();
  h.ElectrodeCodes[CellIndex(h, 1, 0, 1)] = -3;
  record.AddNode(1, 0, 1, -1, 1, 1);
  record.AddNode(1, 1, 1, 0, 1, 1, 0.0);
  record.AddNode(1, 2, 1, 1, 1, 1, 0.0);
  record.AddNode(1, 3, 1, 2, 1, 1, 0.0); // on electrode 1, no current
  h.Flags = 1;
  h.GapI = 0, h.GapU = 10, h.GapRCircuit = -4, h.GapR = 25;
  ComputeBranchCurrents(h);
  EXPECT_EQ(h.GenIr, 0);
  EXPECT_EQ(h.GapRCircuit, -4);
  EXPECT_EQ(h.GapGCircuit, 0); // not positive
  EXPECT_EQ(h.GapR, 25);
  EXPECT_EQ(h.GapG, 1 / 25.0);
}

// ---- gap calibration on a real record -------------------------------------------

using korvane_test::HeapPtr;

struct CalibrationCase {
  const char* name;
  int n1, n2, n3;
  double pot0, pot1;
  bool plates; // free dielectric between the planes: a parallel-plate gap
};
void PrintTo(const CalibrationCase& c, std::ostream* os) { *os << c.name; }

// Cases that once looped for ever: an alarm ends the process instead of CI.
class GapCalibration : public ::testing::TestWithParam<CalibrationCase> {
protected:
  void SetUp() override { alarm(300); }
  void TearDown() override { alarm(0); }
};

TEST_P(GapCalibration, EndsWithAFiniteCapacitanceAndRestoresTheLattice) {
  const CalibrationCase& tc = GetParam();
  HeapPtr record(THeapNew());
  ASSERT_NE(record, nullptr);
  THeap* heap = record.get();
  ASSERT_TRUE(THeapSetLatticeSize(heap, tc.n1, tc.n2, tc.n3));
  const double pots[2] = {tc.pot0, tc.pot1};
  THeapSetElectrodesPot(heap, pots, 2, 0.0);
  THeapReset(heap);
  ASSERT_EQ(heap->VoltageMode, korvane::kVoltageGenerator);
  THeapInitCalc(heap); // calibrates in generator mode

  THeap& h = *heap;
  // Discrete parallel plates: N2-1 links in series across N1*N3 columns.
  const double plates = h.Eps0 * h.Materials[0].Eps * tc.n1 * tc.n3 * h.CellSize2 / (tc.n2 - 1);
  if (tc.plates)
    EXPECT_NEAR(h.GapC, plates, 1e-5 * plates);
  else
    EXPECT_EQ(h.GapC, 0.0); // no free cell: the gap takes no charge
  EXPECT_EQ(h.GapCChange, 0.0);
  EXPECT_EQ(h.GapU, 0.0);
  EXPECT_EQ(h.StrayU, 0.0);
  EXPECT_EQ(h.CsU, 0.0);
  EXPECT_EQ(h.AppliedVoltage, 0.0);
  for (int c = 0; c < CellCount(h); ++c)
    ASSERT_EQ(h.Potential[c], h.PotentialInit[c]) << "cell " << c;

  // The circuit then drives the floating electrodes without blowing up; before
  // breakdown no current passes through the structure.
  for (int step = 0; step < 3; ++step) {
    THeapGoTimeStep(heap);
    EXPECT_EQ(h.GenR, SparkGapResistance(h, h.Time));
    const double scale = 1e-12 * std::max(1.0, std::fabs(h.GapU));
    EXPECT_NEAR(CodePotential(h, -2), 2 * h.GapU, scale);
    EXPECT_NEAR(CodePotential(h, -4), h.GapU, scale);
    EXPECT_EQ(h.Flags, 0);
    EXPECT_EQ(h.GenIr, 0.0);
    EXPECT_EQ(h.GapR, 0.0);
    EXPECT_EQ(h.GapG, 0.0);
  }
  EXPECT_TRUE(std::isfinite(h.GapU));
  EXPECT_TRUE(std::isfinite(h.GapC));
  EXPECT_TRUE(std::isfinite(h.GenUc));
  EXPECT_TRUE(std::isfinite(h.AppliedVoltage));
  EXPECT_GT(h.GenI, 0.0);
  for (int c = 0; c < CellCount(h); ++c)
    ASSERT_TRUE(std::isfinite(h.Potential[c])) << "cell " << c;
}

INSTANTIATE_TEST_SUITE_P(Setups, GapCalibration,
                         ::testing::Values(CalibrationCase{"Default", 5, 6, 5, 2, 1, true},
                                           CalibrationCase{"ElectrodeZeroLower", 5, 6, 5, 1, 2, true},
                                           CalibrationCase{"EqualPotentials", 5, 6, 5, 2, 2, true},
                                           CalibrationCase{"NoFreeCellTwoPlanes", 4, 2, 4, 2, 1, false},
                                           CalibrationCase{"SinglePlane", 4, 1, 4, 2, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvane
