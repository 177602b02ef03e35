// The orders in which a sweep visits the lattice: the plain order on one
// thread, and on several the wavefront of units of planes or the bands of
// rows. Every order gives the bits of the plain cell-by-cell order.
#ifndef KORVANE_SWEEPORDERS_H
#define KORVANE_SWEEPORDERS_H

#include <memory>
#include <vector>

#include "Engine.h"
#include "Potential.h"
#include "RowKernels.h"
#include "SweepHandOver.h"
#include "WorkerPool.h"

namespace korvane::sweep {

// A thread of the banded sweep hands on a plane only once it has finished the
// whole group that the plane is swept in, so the last thread starts that many
// planes' bands later for every thread before it. Pairs beat triples there,
// and single planes lose the pipeline.
constexpr int kPlanesInBandGroups = 2;
// New bands replace those of the sweep before when the slowest of them takes
// less than this share of the time.
constexpr double kNewBandsGain = 0.97;

// What the threaded sweeps of one solution reuse from sweep to sweep.
struct WavefrontScratch {
  std::unique_ptr<Progress[]> progress;
  int threads = 0;
  std::vector<Tally> unitTotals;
  // Each thread's seconds per cell, its waits for the thread before left out.
  std::vector<double> paces;
  // Each thread's rows of every plane in the banded sweep.
  std::vector<PartRange> bands;

  void Prepare(int threadCount, int units) {
    if (threads != threadCount) {
      progress.reset(new Progress[threadCount]);
      threads = threadCount;
      bands.clear();
    }
    for (int t = 0; t < threads; ++t)
      progress[t].rows.store(0, std::memory_order_relaxed);
    unitTotals.assign(units, Tally{});
    paces.assign(threadCount, 0.0);
  }

  // Every thread's band in proportion to the speed of its worker, since the
  // bands go at the pace of the slowest. The bands of the sweep before stay
  // unless the new ones finish clearly sooner: a row that changes hands leaves
  // its thread's cache.
  void PlanBands(const WorkerPool& pool, int rows) {
    std::vector<double> workerPaces(threads);
    for (int t = 0; t < threads; ++t)
      workerPaces[t] = WorkerPace(pool.WorkerOf(t));
    std::vector<PartRange> planned(threads);
    PartsByPace(rows, threads, workerPaces.data(), planned.data());
    const bool keep = static_cast<int>(bands.size()) == threads &&
                      SlowestPartTime(threads, planned.data(), workerPaces.data()) >
                          kNewBandsGain * SlowestPartTime(threads, bands.data(), workerPaces.data());
    if (!keep)
      bands.swap(planned);
  }
};

// The inner planes of a one-thread sweep in sweep order, when each enters the
// pipeline (see SweepPipeline), which of them hold nodes, and their totals.
struct PipelinePlan {
  std::vector<int> planes;
  std::vector<int> starts;
  std::vector<unsigned char> withNodes;
  std::vector<Tally> tallies;
};

// What the sweeps of one solution reuse.
struct SweepScratch {
  std::vector<unsigned char> planeNotes;
  std::vector<Unit> units;
  PipelinePlan pipeline;
  WavefrontScratch wavefront;
};

SweepSchedule CurrentSweepSchedule();

// One sweep of the explicit scheme: sources holds Charge / Eps0 of every cell,
// or is null when every one of them is +0; free holds a 1 for every free cell,
// plainRows a 1 for every plain row (see MarkPlainRows) or is null, and
// denominators every cell's denominator (see MarkPlainRows) or is null.
void RunExplicitSweep(THeap& h, const double* sources, const unsigned char* free, const unsigned char* plainRows,
                      const double* denominators, const WorkerPool& pool, SweepScratch& scratch);
struct ChannelTerms;

// One sweep of the implicit scheme, with the cells' denominators from
// denominators, or computed by the sweep when it is null; plainRows as for the
// explicit sweep (see MarkImplicitRows) or null; channels the solution's
// channels (see GatherChannelTerms) or null.
void RunImplicitSweep(THeap& h, const double* denominators, const unsigned char* plainRows,
                      const ChannelTerms* channels, const WorkerPool& pool, SweepScratch& scratch);

} // namespace korvane::sweep

#endif // KORVANE_SWEEPORDERS_H
