// The sweep orders' templates. Each scheme instantiates them in a unit of its
// own (ExplicitSweep.cpp, ImplicitSweep.cpp, InsulatingImplicitSweep.cpp): the
// kernels of all schemes in one unit would take minutes to compile on one
// core, while apart they compile side by side.
//
// On several threads the planes form a wavefront: each thread takes every T-th
// plane counted from the lowest, the same planes in both directions so that
// they stay in its cache, and works on a row once the plane before it in sweep
// order has finished the row after it. That row lag keeps, for every cell, the plain order's view
// of both neighbouring planes (the plane before is new there, the plane after
// still old) and of the channels that lean one row across; the totals of every
// plane are folded in sweep order afterwards, so the bits stay those of one
// thread.
#ifndef KORVANE_SWEEPRUN_H
#define KORVANE_SWEEPRUN_H

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "SweepOrders.h"

namespace korvane::sweep {

// The Jacobi sweep's new values into place, in one block per thread.
void CopyLattice(double* to, const double* from, int count, const WorkerPool& pool);
// The sweep's planes in sweep order, cut into units (see SweepOrders.cpp).
void PlanUnits(const THeap& h, const Directions& dir, const std::vector<unsigned char>* notes, int group,
               std::vector<Unit>& units);
// The one-thread pipeline's planes and their steps (see SweepOrders.cpp).
void PlanPipeline(const THeap& h, const Directions& dir, const std::vector<unsigned char>* notes, int group, int count,
                  PipelinePlan& plan);
inline int CurrentSweepOrder(const THeap& h) { return ((h.SweepOrder % 8) + 8) % 8; }

// The units shared among the pool's threads, every T-th unit counted from the
// lowest plane to each. In place, a unit works on a row once the unit before it has finished
// that row in its last plane: the plane before is then new where the plain
// order reads it new, and the plane after still old where it reads it old. A
// channel between the two planes may lean one row across, so next to planes
// with nodes the unit waits for the row after it too, and for the whole plane
// where a channel needs that. (Waiting for the row after only at the rows
// where a channel leans back does not sweep faster.) The Jacobi sweep reads
// only old values and needs no waiting. Each unit keeps its own totals, folded
// in sweep order.
template <bool Aside, class Scheme>
void SweepWavefront(const Scheme& scheme, const THeap& h, const std::vector<Unit>& units, const Directions& dir,
                    const Bookkeeping& shared, const std::vector<unsigned char>* notes, const WorkerPool& pool,
                    WavefrontScratch& scratch, Tally& total) {
  const int n3 = h.N3;
  const int count = static_cast<int>(units.size());
  const int threads = pool.Threads();
  const int stride = n3 + 1;
  scratch.Prepare(threads, count);
  Progress* progress = scratch.progress.get();
  std::vector<Tally>& unitTotals = scratch.unitTotals;
  auto note = [&](int i2, unsigned char flag) { return notes && ((*notes)[i2] & flag) != 0; };
  // A thread sweeps the same planes in both directions and finds them in its
  // own cache; the unit before its own in sweep order is on the thread before
  // it, or after it when the sweep runs from the top.
  const int rowCells = h.N1 * n3;
  const int handOverDelay = gHandOverDelayMicroseconds.load(std::memory_order_relaxed);
  const int slack = handOverDelay > 0 ? 0 : kSlackRows;
  pool.Run([&](int t) {
    const auto began = std::chrono::steady_clock::now();
    double waited = 0;
    int cells = 0;
    Scheme s(scheme);
    Progress& mine = progress[t];
    Progress& before = progress[(t + (dir.back2 ? 1 : threads - 1)) % threads];
    int known = 0;
    const int firstUnit = dir.back2 ? ((count - 1 - t) % threads + threads) % threads : t;
    for (int k = firstUnit; k < count; k += threads) {
      const Unit& unit = units[k];
      const int first = unit.planes[0];
      const int previous = dir.back2 ? first + 1 : first - 1;
      const bool wholePlane = k > 0 && note(std::min(first, previous), kWholePlaneToNext);
      const int lag = k > 0 && (note(first, kPlaneWithNodes) || note(previous, kPlaneWithNodes)) ? 2 : 1;
      // Counts of the unit before: the rows this one needs, and all of them.
      const int rowsBefore = (k - 1) * stride;
      const int allRowsBefore = rowsBefore + n3;
      auto wait = [&](int row) {
        if (Aside || k == 0)
          return;
        const int needed = wholePlane ? allRowsBefore : rowsBefore + std::min(row + lag, n3);
        waited += WaitForRows(before, needed, std::min(needed + slack, allRowsBefore), known);
      };
      auto finished = [&](int rows) {
        if (Aside)
          return;
        mine.Publish(k * stride + rows);
        if (handOverDelay > 0)
          HoldAfterHandOver(handOverDelay);
      };
      SweepUnit<Aside>(s, h, unit, dir, shared, unitTotals[k], wait, finished);
      cells += unit.count * rowCells;
    }
    const double busy = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() - waited;
    scratch.paces[t] = cells > 0 ? busy / cells : 0.0;
  });
  for (const Tally& t : unitTotals)
    MergeTally(t, total);
  if (!Aside)
    NoteSweepPaces(pool, scratch.paces.data());
}

// Rows per thread below which the bands of a plane do not pay: the threads
// then trail each other by too large a share of the sweep. At six rows bands
// beat units of planes in both schemes; at five the implicit sweep loses.
constexpr int kLeastRowsPerBand = 6;

// One thread's rows of one plane, or of up to three successive inner planes
// side by side, plane j a row behind plane j-1 as in SweepPlaneGroup. wait(j)
// comes before plane j's first row, finished(j) after its last. The rows
// fetched ahead past the band's end are the first of the band in the plane
// after (after: that plane, or -1 when it is not an inner one).
template <int J, class Scheme, class Wait, class Finished>
void SweepBandGroup(Scheme& s, const THeap& h, const int* planes, int after, PartRange band, const Directions& dir,
                    const Bookkeeping& book, Tally* const* tallies, Wait&& wait, Finished&& finished) {
  const int rows = band.end - band.begin;
  const bool inner = planes[0] > 0 && planes[0] < h.N2 - 1;
  for (int step = 0; step < rows + J - 1; ++step) {
    Row row[J];
    Tally* rowTally[J];
    int active = 0;
    for (int j = 0; j < J; ++j) {
      const int k = step - j;
      if (k < 0 || k >= rows)
        continue;
      if (k == 0)
        wait(j);
      const int pos = band.begin + k;
      Row& r = row[active];
      r = RowOf(h, planes[j], pos, dir.back3);
      if (pos + kRowsAhead >= band.end) {
        const int target = band.begin + (pos + kRowsAhead - band.end);
        const int next2 = j + 1 < J ? planes[j + 1] : after;
        r.ahead = inner && next2 >= 0 && target < band.end ? RowOf(h, next2, target, dir.back3).base - r.base : 0;
      }
      rowTally[active] = tallies[j];
      ++active;
    }
    if constexpr (J == 1) {
      if (inner)
        SweepRowAt<true, false>(s, h, row[0], dir, book, *rowTally[0]);
      else
        SweepRowAt<false, false>(s, h, row[0], dir, book, *rowTally[0]);
    } else {
      SweepActiveRows<J>(active, s, row, rowTally, h.N1, dir.back1, book);
    }
    const int done = step - (rows - 1);
    if (done >= 0 && done < J)
      finished(done);
  }
}

// A sweep cut into bands of rows: every thread takes the same rows of every
// plane, plane after plane in sweep order, and works on a plane once the
// thread before it has finished its band there. The row before a band's first
// is then new where the plain order reads it new, and the row after its last
// (the next thread's) still old; the first band's first row reads the last
// band's last row across the axis-3 wrap, which the last thread reaches only
// after every thread before it. A thread hands on two rows of each plane, where
// units of planes hand on whole planes, and its planes before are its own. Only
// for cells that read no diagonal neighbours (no channels). This holds for
// bands of any size, so a faster processor takes more rows. Totals are kept
// per plane and band, and folded in sweep order.
template <class Scheme>
void SweepBands(const Scheme& scheme, const THeap& h, const Directions& dir, const Bookkeeping& shared,
                const WorkerPool& pool, WavefrontScratch& scratch, Tally& total) {
  const int n2 = h.N2, n3 = h.N3;
  const int threads = pool.Threads();
  const int most = std::min(scheme.PlanesInPipelineOnSeveralThreads(), kPlanesInBandGroups);
  scratch.Prepare(threads, n2 * threads);
  Progress* progress = scratch.progress.get();
  std::vector<Tally>& tallies = scratch.unitTotals;
  Bookkeeping book = shared;
  book.fetchPlaneBefore = true;
  scratch.PlanBands(pool, n3);
  const int handOverDelay = gHandOverDelayMicroseconds.load(std::memory_order_relaxed);
  pool.Run([&](int t) {
    const auto began = std::chrono::steady_clock::now();
    double waited = 0;
    Scheme s(scheme);
    s.BeginPlane(false);
    const PartRange band = scratch.bands[t];
    Progress& mine = progress[t];
    int known = 0;
    auto planeAt = [&](int q) { return dir.back2 ? n2 - 1 - q : q; };
    auto isInner = [&](int q) { return q < n2 && planeAt(q) > 0 && planeAt(q) < n2 - 1; };
    for (int q = 0; q < n2;) {
      int group = 1;
      if (isInner(q))
        while (group < most && isInner(q + group))
          ++group;
      int planes[kMostPipelinedPlanes];
      Tally* groupTallies[kMostPipelinedPlanes];
      for (int j = 0; j < group; ++j) {
        planes[j] = planeAt(q + j);
        groupTallies[j] = &tallies[static_cast<std::size_t>(q + j) * threads + t];
      }
      const int after = isInner(q + group) ? planeAt(q + group) : -1;
      auto wait = [&](int j) {
        if (t > 0)
          waited += WaitForRows(progress[t - 1], q + j + 1, q + j + 1, known);
      };
      auto finished = [&](int j) {
        mine.Publish(q + j + 1);
        if (handOverDelay > 0)
          HoldAfterHandOver(handOverDelay);
      };
      static_assert(kPlanesInBandGroups <= 3, "every group size has its case");
      if (group == 3)
        SweepBandGroup<3>(s, h, planes, after, band, dir, book, groupTallies, wait, finished);
      else if (group == 2)
        SweepBandGroup<2>(s, h, planes, after, band, dir, book, groupTallies, wait, finished);
      else
        SweepBandGroup<1>(s, h, planes, after, band, dir, book, groupTallies, wait, finished);
      q += group;
    }
    const double busy = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() - waited;
    const int cells = (band.end - band.begin) * h.N1 * n2;
    scratch.paces[t] = cells > 0 ? busy / cells : 0.0;
  });
  for (const Tally& t : tallies)
    MergeTally(t, total);
  NoteSweepPaces(pool, scratch.paces.data());
}

// On one thread, in place: each end plane of axis 2 alone, the inner planes
// between them in one pipeline. An inner plane that would be left alone at the
// pipeline's end goes after it in pairs of rows (see SweepRowPairs) instead.
template <class Scheme>
void SweepInOnePipeline(Scheme& s, const THeap& h, const Directions& dir, const Bookkeeping& book,
                        const std::vector<unsigned char>* notes, int group, PipelinePlan& plan, Tally& total) {
  const int n2 = h.N2;
  auto alone = [&](int i2, bool rowPairs) {
    Unit unit{};
    unit.planes[0] = i2;
    unit.count = 1;
    unit.withNodes = notes && ((*notes)[i2] & kPlaneWithNodes) != 0;
    unit.rowPairs = rowPairs && !unit.withNodes;
    SweepUnit<false>(
        s, h, unit, dir, book, total, [](int) {}, [](int) {});
  };
  const int inner = n2 - 2;
  const int lone = inner % group == 1 ? 1 : 0;
  const int count = inner - lone;
  alone(dir.back2 ? n2 - 1 : 0, false);
  PlanPipeline(h, dir, notes, group, count, plan);
  static_assert(kMostPipelinedPlanes == 4, "every pipeline size has its case");
  switch (group) {
  case 4:
    SweepPipeline<4>(s, h, plan.planes.data(), plan.starts.data(), plan.withNodes.data(), count, dir, book,
                     plan.tallies.data());
    break;
  case 3:
    SweepPipeline<3>(s, h, plan.planes.data(), plan.starts.data(), plan.withNodes.data(), count, dir, book,
                     plan.tallies.data());
    break;
  default:
    SweepPipeline<2>(s, h, plan.planes.data(), plan.starts.data(), plan.withNodes.data(), count, dir, book,
                     plan.tallies.data());
    break;
  }
  for (const Tally& t : plan.tallies)
    MergeTally(t, total);
  if (lone)
    alone(dir.back2 ? 1 : n2 - 2, true);
  alone(dir.back2 ? 0 : n2 - 1, false);
}

template <bool Aside, class Scheme>
void SweepLattice(Scheme& s, const THeap& h, const Directions& dir, const ErrorRule& rule, const WorkerPool& pool,
                  SweepScratch& scratch, Tally& total) {
  const bool threaded = pool.Threads() > 1;
  const Bookkeeping book{Aside ? h.PotentialNext : h.Potential, rule, !threaded, dir.back2};
  const bool useNotes = s.NeedsPlaneNotes();
  std::vector<unsigned char>* notes = useNotes ? &scratch.planeNotes : nullptr;
  if (useNotes) {
    scratch.planeNotes.assign(h.N2, 0);
    s.NotePlanes(h, dir, scratch.planeNotes);
    if (threaded)
      s.NoteWavefrontPlanes(h, scratch.planeNotes);
  }
  // The Jacobi sweep has no chain to break; more streams would only slow it.
  const int group = Aside || CurrentSweepSchedule() == SweepSchedule::Plain ? 1
                    : threaded                                              ? s.PlanesInPipelineOnSeveralThreads()
                                                                            : s.PlanesInPipelineOnOneThread();
  // Without channels, lattices with rows enough for every thread go in bands.
  if (threaded && !Aside && !useNotes && h.N3 / pool.Threads() >= kLeastRowsPerBand)
    return SweepBands(s, h, dir, book, pool, scratch.wavefront, total);
  // The pipeline needs as many inner planes as it holds, and end planes
  // that differ.
  if (!threaded && !Aside && group > 1 && h.N2 - 2 >= group + 1)
    return SweepInOnePipeline(s, h, dir, book, notes, group, scratch.pipeline, total);
  PlanUnits(h, dir, notes, group, scratch.units);
  if (threaded)
    return SweepWavefront<Aside>(s, h, scratch.units, dir, book, notes, pool, scratch.wavefront, total);
  for (const Unit& unit : scratch.units)
    SweepUnit<Aside>(
        s, h, unit, dir, book, total, [](int) {}, [](int) {});
}

template <class Scheme> void RunSweep(THeap& h, Scheme scheme, const WorkerPool& pool, SweepScratch& scratch) {
  const int order = CurrentSweepOrder(h);
  Directions dir;
  if (!h.BSep) {
    dir.back1 = order >= 4;
    dir.back3 = (order & 2) != 0;
    dir.back2 = (order & 1) != 0;
  }
  // Relative to a positive range, the largest error is the largest change over
  // the range: a division rounds monotonically, so one division at the end
  // gives the bits of the largest of the cells' quotients, and the cells are
  // spared a division each.
  const double range = h.PotentialRange;
  const bool overRangeOnce = h.DwType == kErrorRelativeToRange && range > 0 && range < kInfinity;
  const ErrorRule rule = overRangeOnce ? ErrorRule{kErrorAbsolute, 1.0} : ErrorRule{h.DwType, range};
  Tally total;
  total.error = overRangeOnce ? 0.0 : h.IterationError;
  total.low = h.PotentialMin;
  total.high = h.PotentialMax;
  const auto start = std::chrono::steady_clock::now();
  if (h.BSep)
    SweepLattice<true>(scheme, h, dir, rule, pool, scratch, total);
  else
    SweepLattice<false>(scheme, h, dir, rule, pool, scratch, total);
  if (CurrentSweepSchedule() != SweepSchedule::Plain)
    NoteSweepTime(pool.Threads(), CellCount(h),
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  if (overRangeOnce) {
    double error = h.IterationError;
    NoteError(total.error / range, error);
    total.error = error;
  }
  h.IterationError = total.error;
  h.PotentialMin = total.low;
  h.PotentialMax = total.high;
  if (h.BSep)
    CopyLattice(h.Potential, h.PotentialNext, CellCount(h), pool);
  else
    h.SweepOrder = (order + 1) % 8;
}

// The implicit sweep of a lattice without conducting materials, in a unit of
// its own (InsulatingImplicitSweep.cpp); arguments as for RunImplicitSweep.
void RunInsulatingImplicitSweep(THeap& h, const double* denominators, const unsigned char* plainRows,
                                const ChannelTerms* channels, const WorkerPool& pool, SweepScratch& scratch);

} // namespace korvane::sweep

#endif // KORVANE_SWEEPRUN_H
