// The solution of the potential: iteration after iteration of the chosen
// scheme's sweeps until the error bound or the iteration limit.
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "ExplicitScheme.h"
#include "ImplicitScheme.h"
#include "Potential.h"
#include "RowKernels.h"
#include "SweepOrders.h"
#include "WorkerPool.h"

namespace korvane {
namespace {

using namespace sweep;

// Lattices up to this many cells sweep with the cells' denominators computed
// once per solution. While the lattice stays in the caches that spares each
// cell a dozen operations in the implicit scheme and eight in the explicit
// one; a larger lattice streams from memory, where the extra array costs more
// than it saves.
constexpr int kMostCellsForHoistedDenominators = 1 << 19;

int SolutionThreads(const THeap& h) {
  return CurrentSweepSchedule() == SweepSchedule::Plain ? 1 : WorkerThreadsFor(h.N2, CellCount(h));
}

// Lattice arrays for the sources and the denominators, kept by the thread
// between its solutions: a run allocates none of them after its first
// solution.
std::vector<double>& SpareSources() {
  static thread_local std::vector<double> spare;
  return spare;
}
std::vector<double>& SpareDenominators() {
  static thread_local std::vector<double> spare;
  return spare;
}

} // namespace

struct PotentialSolution::Parts {
  Parts(THeap& record, bool implicitScheme, bool coupling)
      : h(record), implicit(implicitScheme), generatorCoupling(coupling) {
    pool.emplace(SolutionThreads(record));
    sources.swap(SpareSources());
    denominators.swap(SpareDenominators());
  }

  // The count that the machine's load allows may change within a long
  // solution; the threads follow it from the next sweep on.
  void FollowThreadCount() {
    const int wanted = SolutionThreads(h);
    if (wanted == pool->Threads() && pool->OnCurrentWorkers())
      return;
    pool.reset();
    pool.emplace(wanted);
  }
  ~Parts() {
    if (sources.capacity() > SpareSources().capacity())
      sources.swap(SpareSources());
    if (denominators.capacity() > SpareDenominators().capacity())
      denominators.swap(SpareDenominators());
  }

  THeap& h;
  bool implicit;
  bool generatorCoupling;
  std::optional<WorkerPool> pool;
  // Charge / Eps0 of every cell for the explicit scheme: the charge stays as it
  // is for the whole solution, so the quotient is the same in every sweep.
  // For the implicit scheme on a lattice that the caches hold, the cells'
  // denominators (hoisted).
  std::vector<double> sources;
  // For the explicit scheme on a lattice that the caches hold, the cells'
  // denominators (hoisted).
  std::vector<double> denominators;
  // For the explicit scheme, a byte per cell that tells a free cell: the
  // electrode codes stay as they are for the whole solution, and a sweep that
  // streams the lattice from memory reads one byte per cell instead of eight.
  std::vector<unsigned char> freeCells;
  // A byte per row: 1 where every cell is free with a denominator that is not
  // zero (and, in the implicit scheme, holds no node), so that the sweep tests
  // none of that there.
  std::vector<unsigned char> plainRows;
  // For the implicit scheme, every node's channels.
  ChannelTerms channels;
  // Every source is +0 (the lattice holds no charge).
  bool chargeFree = false;
  bool hoisted = false;
  CouplingPlan coupling;
  sweep::SweepScratch scratch;
};

PotentialSolution::PotentialSolution(THeap& h, bool implicit, bool generatorCoupling)
    : parts_(std::make_unique<Parts>(h, implicit, generatorCoupling)) {
  Parts& p = *parts_;
  if (!implicit) {
    const int cells = CellCount(h);
    p.sources.resize(static_cast<std::size_t>(cells));
    double* sources = p.sources.data();
    p.freeCells.resize(static_cast<std::size_t>(cells));
    unsigned char* free = p.freeCells.data();
    const double* charge = h.Charge;
    const double* codes = h.ElectrodeCodes;
    const double eps0 = h.Eps0;
    std::vector<unsigned char> charged(static_cast<std::size_t>(p.pool->Threads()), 0);
    p.pool->Split([&](int t, int parts) {
      const PartRange r = PartOf(cells, t, parts);
      bool any = false;
      for (int c = r.begin; c < r.end; ++c) {
        sources[c] = charge[c] / eps0;
        free[c] = IsFreeCode(codes[c]) ? 1 : 0;
        any = any || sources[c] != 0.0 || std::signbit(sources[c]);
      }
      charged[t] = any ? 1 : 0;
    });
    p.chargeFree = std::find(charged.begin(), charged.end(), 1) == charged.end();
    p.plainRows.resize(static_cast<std::size_t>(h.N2) * h.N3);
    p.hoisted = cells <= kMostCellsForHoistedDenominators;
    if (p.hoisted)
      p.denominators.resize(static_cast<std::size_t>(cells));
    MarkPlainRows(h, free, p.hoisted ? p.denominators.data() : nullptr, p.plainRows.data(), *p.pool);
  }
  if (implicit) {
    p.hoisted = CellCount(h) <= kMostCellsForHoistedDenominators;
    if (p.hoisted)
      p.sources.resize(static_cast<std::size_t>(CellCount(h)));
    p.plainRows.resize(static_cast<std::size_t>(h.N2) * h.N3);
    MarkImplicitRows(h, p.hoisted ? p.sources.data() : nullptr, p.plainRows.data(), *p.pool);
    GatherChannelTerms(h, p.channels);
  }
  if (generatorCoupling)
    PlanCouplingSums(h, implicit, p.coupling);
}

PotentialSolution::~PotentialSolution() = default;

int PotentialSolution::Threads() const { return parts_->pool->Threads(); }

void PotentialSolution::Sweep() {
  Parts& p = *parts_;
  if (p.implicit)
    sweep::RunImplicitSweep(p.h, p.hoisted ? p.sources.data() : nullptr, p.plainRows.data(), &p.channels, *p.pool,
                            p.scratch);
  else
    sweep::RunExplicitSweep(p.h, p.chargeFree ? nullptr : p.sources.data(), p.freeCells.data(), p.plainRows.data(),
                            p.hoisted ? p.denominators.data() : nullptr, *p.pool, p.scratch);
  p.FollowThreadCount();
}

void PotentialSolution::Iterate() {
  Parts& p = *parts_;
  THeap& h = p.h;
  const double span = h.PotentialMax - h.PotentialMin;
  h.PotentialRange = span == 0 ? 1.0 : span;
  h.PotentialMin = 1e300;
  h.PotentialMax = -1e300;
  h.IterationError = 0;
  if (p.generatorCoupling) {
    CouplingSumsFromPlan(h, p.coupling);
    ApplyGeneratorElectrodes(h, &*p.pool, &p.coupling);
  }
  const int done = LoadStepIterations(h);
  if (done == 0)
    h.FirstUpdateError = h.IterationError;
  Sweep();
  if (done == 0)
    h.FirstSweepError = h.IterationError;
  StoreLastIterationError(h, h.IterationError);
  const int k = done + 1;
  StoreStepIterations(h, k);
  if (k < h.MinNwItr)
    return;
  // A NaN error fails this test, so a poisoned lattice runs to the limit.
  if (k >= h.MaxNwItr || h.IterationError <= h.Dw) {
    h.TotalIterations += k;
    h.Converged = 1;
    StoreStepIterations(h, 0);
  }
}

void SolvePotentialExplicit(THeap& h) { PotentialSolution(h, false, false).Sweep(); }

void SolvePotentialImplicit(THeap& h) { PotentialSolution(h, true, false).Sweep(); }

void IteratePotential(THeap& h, bool implicit, bool generatorCoupling) {
  PotentialSolution(h, implicit, generatorCoupling).Iterate();
}

} // namespace korvane
