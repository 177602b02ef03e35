// Measures of the discharge structure that run after every time step, on
// chains and branching trees of 10^3 to 10^5 nodes, and the critical-field
// lowering between discharges on the full 101^3 lattice.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "Engine.h"
#include "HeapOwner.h"
#include "korvane.h"

namespace {

// The one cell size used for all three axes: it sets a grown node's length, is passed as every
// measure's spacing and scales the offsets in the quadratic reference.
constexpr double kCell = 1e-3;

// Owns a TTree sized once for `capacity` nodes and freed with it. Add writes straight into
// nodes[count], so a caller adds no more than `capacity` nodes.
struct Structure {
  TTree tree{};
  explicit Structure(int capacity) { TTreeSetSize(&tree, capacity); }
  ~Structure() { TTreeDelete(&tree); }
  int Add(int x, int y, int z, int parent) {
    TNode& n = tree.nodes[tree.count];
    n = TNode{};
    n.x = x;
    n.y = y;
    n.z = z;
    n.parent = parent;
    // A root is generation 0 and each child is one past its parent, so a chain of n nodes ends at
    // generation n - 1.
    n.generation = parent < 0 ? 0 : tree.nodes[parent].generation + 1;
    // Roots get 1; grown nodes get 1 / kCell = 1000.
    n.invLength = parent < 0 ? 1 : 1 / kCell;
    // The history stays at 1e300 until LogHistory overwrites it; roots keep it.
    n.lnL = n.lnR = 1e300;
    n.heatDensity = n.powerDensity = 1;
    return tree.count++;
  }
  // History of (ln R, ln L) as the engine logs it, one point per grown node.
  void LogHistory() {
    // Roots are skipped. Node i gets ln R = ln(1e-3 (1 + i % 977)), which repeats every 977 nodes,
    // and ln L = 1.6 ln R + 2, so every point lies on one line of slope 1.6. For example, i = 1
    // gives ln R = ln 0.002 ≈ -6.21 and ln L ≈ -7.94.
    for (int i = 0; i < tree.count; ++i) {
      if (tree.nodes[i].parent < 0)
        continue;
      tree.nodes[i].lnR = std::log(1e-3 * (1 + i % 977));
      tree.nodes[i].lnL = 1.6 * tree.nodes[i].lnR + 2;
    }
  }
};

// One root and a straight chain.
void BuildChain(Structure& s, int n) {
  // The root sits at the origin; each later node is one cell further in y, with the node before it
  // as its parent.
  int p = s.Add(0, 0, 0, -1);
  for (int i = 1; i < n; ++i)
    p = s.Add(0, i, 0, p);
}

// A plane of roots (a tenth of the nodes, 10^4 at 10^5 nodes) and grown nodes
// branching from random earlier nodes.
void BuildTree(Structure& s, int n) {
  // The roots form a side x side square at y = 0. At 10^5 nodes, side = round(sqrt(10^4)) = 100,
  // giving 10^4 roots; at 10^3 nodes, side = 10, giving 100 roots.
  const int side = static_cast<int>(std::lround(std::sqrt(n / 10.0)));
  for (int i3 = 0; i3 < side; ++i3)
    for (int i1 = 0; i1 < side; ++i1)
      s.Add(i1, 0, i3, -1);
  // The fixed seed makes every run build the same tree.
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> step(-1, 1);
  while (s.tree.count < n) {
    // Any existing node, root or grown, can be the parent. The child is one row above it in y, and
    // its x and z each move by -1, 0 or +1.
    int parent = std::uniform_int_distribution<int>(0, s.tree.count - 1)(rng);
    const TNode p = s.tree.nodes[parent];
    s.Add(p.x + step(rng), p.y + 1, p.z + step(rng), parent);
  }
}

// Each instantiation keeps its own cache, one structure per size, so building and logging happen
// once, outside the timed loops. Every benchmark using the same build and size shares that
// structure. The unique_ptr keeps each structure at a fixed address while the vector grows, so
// returned references stay valid.
template <void (*Build)(Structure&, int)> Structure& Shape(int n) {
  static std::vector<std::pair<int, std::unique_ptr<Structure>>> cache;
  for (auto& [size, s] : cache)
    if (size == n)
      return *s;
  auto s = std::make_unique<Structure>(n);
  Build(*s, n);
  s->LogHistory();
  return *cache.emplace_back(n, std::move(s)).second;
}

// Runs, in sequence, all the measures taken after a time step; DoNotOptimize keeps each result
// alive.
template <void (*Build)(Structure&, int)> void BM_StepStatistics(benchmark::State& state) {
  Structure& s = Shape<Build>(static_cast<int>(state.range(0)));
  TTree* t = &s.tree;
  for (auto _ : state) {
    double segments, tips, D, b;
    benchmark::DoNotOptimize(TTreeOmEnergy(t, kCell, kCell, kCell));
    benchmark::DoNotOptimize(TTreeOmPower(t, kCell, kCell, kCell));
    benchmark::DoNotOptimize(TTreeLength(t));
    benchmark::DoNotOptimize(TTreeRadius(t, kCell, kCell, kCell));
    benchmark::DoNotOptimize(TTreeLimbs(t));
    TTreeSegments(t, &segments, &tips);
    benchmark::DoNotOptimize(TTreeDimension(t, 5, 2, &D, &b));
    benchmark::DoNotOptimize(segments + tips + D + b);
  }
  // Items are nodes, so the reported rate is nodes per second.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <void (*Build)(Structure&, int)> void BM_Radius(benchmark::State& state) {
  Structure& s = Shape<Build>(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(TTreeRadius(&s.tree, kCell, kCell, kCell));
}

template <void (*Build)(Structure&, int)> void BM_Segments(benchmark::State& state) {
  Structure& s = Shape<Build>(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    double segments, tips;
    TTreeSegments(&s.tree, &segments, &tips);
    benchmark::DoNotOptimize(segments + tips);
  }
}

// The measures as plainly defined: every root against every grown node, and
// a scan of the whole list per node for its children. For comparison only.
void BM_QuadraticRadiusAndSegments(benchmark::State& state) {
  Structure& s = Shape<BuildTree>(static_cast<int>(state.range(0)));
  const TNode* nodes = s.tree.nodes;
  const int n = s.tree.count;
  for (auto _ : state) {
    double radius = 0, segments = 0;
    for (int r = 0; r < n; ++r) {
      if (nodes[r].parent != -1)
        continue;
      for (int i = 0; i < n; ++i) {
        if (nodes[i].parent == -1)
          continue;
        double dz = (nodes[r].z - nodes[i].z) * kCell, dy = (nodes[r].y - nodes[i].y) * kCell,
               dx = (nodes[r].x - nodes[i].x) * kCell;
        radius = std::max(radius, std::sqrt(dz * dz + dy * dy + dx * dx));
      }
    }
    for (int i = 0; i < n; ++i) {
      if (nodes[i].parent == -1)
        continue;
      int children = 0;
      for (int j = 0; j < n; ++j)
        children += nodes[j].parent == i;
      // Counts grown nodes whose number of children is not 1, that is, tips (0) and branch points
      // (2 or more).
      segments += children != 1;
    }
    benchmark::DoNotOptimize(radius + segments);
  }
}

// THeapEcDecay on 101^3 cells for state.range(0) heated channel nodes.
void BM_EcDecayFullLattice(benchmark::State& state) {
  // A fresh record per run. A chain climbs in y from (50, 0, 50), with z cycling through 50, 51
  // and 52; only the grown nodes are heated.
  const korvane::HeapPtr record = korvane::NewHeap();
  THeap* h = record.get();
  THeapSetLatticeSize(h, 101, 101, 101);
  h->Materials[0].EcAmplitude = 1e-3;
  h->Materials[0].EcWidth = 5e-3;
  int p = korvane::AddNode(*h, 50, 0, 50, korvane::CellIndex(*h, 50, 0, 50), -1);
  for (int i = 1; i <= state.range(0); ++i) {
    p = korvane::AddNode(*h, 50, i, 50 + i % 3, korvane::CellIndex(*h, 50, i, 50 + i % 3), p);
    h->Nodes.nodes[p].heatDensity = 1;
  }
  for (auto _ : state)
    THeapEcDecay(h);
  // With 100 nodes this is 100 × 101^3 ≈ 1.03e8 items per iteration.
  state.SetItemsProcessed(state.iterations() * state.range(0) * korvane::CellCount(*h));
}

// The lowering as plainly written, one Gaussian per cell and node, with the
// normalising sum over the lattice first. For comparison only.
void BM_EcDecayFormulaReference(benchmark::State& state) {
  const korvane::HeapPtr record = korvane::NewHeap();
  THeap* h = record.get();
  THeapSetLatticeSize(h, 101, 101, 101);
  // Width and amplitude match those set on material 0 in the benchmark above; the target is
  // material 0's default.
  const double w = 5e-3, amplitude = 1e-3, target = h->Materials[0].EcTarget;
  const int nodes = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int i = 1; i <= nodes; ++i) {
      const int x = 50, y = i, z = 50 + i % 3;
      // A normalised 3-D Gaussian of width w centred on the node's cell, with offsets in cells
      // scaled by kCell.
      auto weight = [&](int i1, int i2, int i3) {
        double a = (x - i1) * kCell, b = (y - i2) * kCell, c = (z - i3) * kCell;
        return std::exp(-(a * a + b * b + c * c) / (2 * w * w)) / std::pow(2 * M_PI * w * w, 1.5);
      };
      // The first pass sums the weights over the whole lattice, so that one node's weights add up
      // to 1 before the amplitude scales them.
      double sum = 0;
      for (int i2 = 0; i2 < 101; ++i2)
        for (int i3 = 0; i3 < 101; ++i3)
          for (int i1 = 0; i1 < 101; ++i1)
            sum += weight(i1, i2, i3);
      for (int i2 = 0; i2 < 101; ++i2)
        for (int i3 = 0; i3 < 101; ++i3)
          for (int i1 = 0; i1 < 101; ++i1) {
            double& ec = h->Ec[korvane::CellIndex(*h, i1, i2, i3)];
            // Moves the cell toward the target by the weighted fraction, capped at 1 so it never
            // passes the target. Each node acts on the values the previous node left.
            ec += std::min(weight(i1, i2, i3) / sum * amplitude, 1.0) * (target - ec);
          }
    }
  }
  // The same item count as the engine's version, so the two rates compare directly.
  state.SetItemsProcessed(state.iterations() * nodes * korvane::CellCount(*h));
}

} // namespace

BENCHMARK(BM_StepStatistics<BuildChain>)->Name("StepStatistics/chain")->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_StepStatistics<BuildTree>)->Name("StepStatistics/tree")->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_Radius<BuildTree>)->Name("Radius/tree")->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_Segments<BuildTree>)->Name("Segments/tree")->Arg(1000)->Arg(10000)->Arg(100000);
// The quadratic reference stops at 10^4 nodes; see its cost above.
BENCHMARK(BM_QuadraticRadiusAndSegments)->Name("QuadraticReference/tree")->Arg(1000)->Arg(10000);
BENCHMARK(BM_EcDecayFullLattice)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
// The reference runs only the 10-node case: every node costs two full passes over the 101^3
// lattice with exp and pow per cell.
BENCHMARK(BM_EcDecayFormulaReference)->Arg(10)->Unit(benchmark::kMillisecond);
