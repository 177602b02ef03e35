// The row kernels of the sweep: one row, rows side by side in lockstep, and
// the pipeline of planes that one thread sweeps as one unit.
//
// The in-place sweep is Gauss-Seidel: every new value is seen by the cells that
// come after it, so the order of the cells decides the bits of the result. One
// row after another, each new value waits for the one before it, and the sweep
// runs at the latency of that chain of arithmetic. Successive inner planes are
// therefore swept as a pipeline: plane j+1 trails plane j by one row, which
// keeps every cell's inputs exactly those of the plain plane-by-plane order (the
// row it faces in the plane before is done, the one in the plane after not yet
// started) while the CPU works on independent chains. Each cell's error is
// noted as the cell is written; the extremes of a row are taken once the row
// is written, two cells at a time, and folded in sweep order (NoteRowValues).
#ifndef KORVANE_ROWKERNELS_H
#define KORVANE_ROWKERNELS_H

#include <algorithm>
#include <cmath>
#include <utility>

#include "SweepCells.h"

namespace korvane::sweep {

inline Row RowOf(const THeap& h, int i2, int pos, bool back3) {
  const int n1 = h.N1, n3 = h.N3;
  const int i3 = back3 ? n3 - 1 - pos : pos;
  Row r;
  r.base = CellIndex(h, 0, i2, i3);
  r.lower3 = (WrapOnce(i3 - 1, n3) - i3) * n1;
  r.upper3 = (WrapOnce(i3 + 1, n3) - i3) * n1;
  r.ahead = pos + kRowsAhead < n3 ? (back3 ? -kRowsAhead : kRowsAhead) * n1 : 0;
  return r;
}

// What every row of a sweep shares.
struct Bookkeeping {
  const double* ends; // where each cell's value stands once the sweep has passed it
  ErrorRule rule;
  bool fetchPlaneBefore;
  bool back2; // as in Directions: the planes run from the top
};

// The lanes of a lockstep, written out one after another so that each lane's
// state stays in registers. GCC ignores [[gnu::always_inline]] written after a
// lambda's parameter list, so the attribute is spelt the old way.
#define KORVANE_INLINE_LAMBDA __attribute__((always_inline))

template <int M, class F> [[gnu::always_inline]] inline void ForEachLane(F&& f) {
  [&]<int... J>(std::integer_sequence<int, J...>) KORVANE_INLINE_LAMBDA { (f(std::integral_constant<int, J>{}), ...); }
  (std::make_integer_sequence<int, M>{});
}

// M rows side by side, cell for cell (M = 1: a single row). Of each column,
// row j's cell comes before row j+1's: rows of different planes never read
// each other, and of two neighbouring rows of one plane the later one reads
// the cell just written (see SweepRowPairs). What is fixed for the rows is
// fixed here at compile time, so that the loop decides nothing per cell but
// whether a cell is free: the direction along axis 1, whether every cell of
// the rows is free with a denominator that cannot vanish (Plain), and whether
// the error is the plain change (Absolute). The first and the last cell of a
// row, whose axis-1 neighbours wrap, are visited outside the loop.
template <int M, bool Axis2, bool Aside, bool Back1, bool Plain, bool Absolute, class Scheme>
void SweepRowsKernel(const Scheme& scheme, const Row* rows, Tally* const* tallies, int n1, const Bookkeeping& book) {
  // A copy of its own keeps the scheme's members in registers: a store of a
  // potential could otherwise be a store to any double member of the shared
  // scheme, which would then be read again for every cell.
  Scheme s = scheme;
  // The scheme's own pointer, so that the loads of a row and the stores of
  // its new values share one base register per row.
  const double* phi = s.Potential();
  const ErrorRule rule = book.rule;
  const int last = n1 - 1;
  double previous[M];
  Tally t[M];
  int base[M], lower3[M], upper3[M], ahead[M];
  for (int j = 0; j < M; ++j) {
    t[j] = *tallies[j];
    base[j] = rows[j].base;
    lower3[j] = rows[j].lower3;
    upper3[j] = rows[j].upper3;
    ahead[j] = rows[j].ahead;
  }
  // v1m and v1p: the potentials of the axis-1 neighbours c - 1 and c + 1 (or
  // their cells across the wrap) as they stand.
  auto visit = [&](auto j, int c, int c1m, int c1p, double v1m, double v1p) KORVANE_INLINE_LAMBDA {
    if (Plain || s.IsFree(c)) {
      const double before = phi[c];
      const double after = s.template Update<Axis2, Aside, !Plain>(c, c1m, c1p, c + lower3[j], c + upper3[j], v1m, v1p);
      NoteLargest(Absolute ? std::fabs(after - before) : CellError(rule.dwType, before, after, rule.range), t[j].error);
      previous[j] = after;
    } else {
      previous[j] = s.template Keep<Aside>(c);
    }
  };
  auto fetch = [&](auto j, int i1) KORVANE_INLINE_LAMBDA {
    if (ahead[j] != 0)
      s.template FetchCell<Axis2, !Aside>(base[j] + i1 + ahead[j], book.fetchPlaneBefore, book.back2);
  };
  // The cell at the wrap that the row starts or ends with. In place, the
  // neighbour visited just before holds the value that visit left, handed on
  // in a register instead of being read back from the store still in flight:
  // the chain from one cell to the next is the sweep's bottleneck.
  auto visitEnd = [&](auto j, int i1, bool first) KORVANE_INLINE_LAMBDA {
    const int c = base[j] + i1;
    const int c1m = i1 == 0 ? c + last : c - 1;
    const int c1p = i1 == last ? c - last : c + 1;
    if (Aside || first)
      visit(j, c, c1m, c1p, phi[c1m], phi[c1p]);
    else if (Back1)
      visit(j, c, c1m, c1p, phi[c1m], previous[j]);
    else
      visit(j, c, c1m, c1p, previous[j], phi[c1p]);
  };
  const int firstI1 = Back1 ? last : 0;
  ForEachLane<M>([&](auto j) KORVANE_INLINE_LAMBDA {
    fetch(j, firstI1);
    visitEnd(j, firstI1, true);
  });
  int pos = 1;
  while (pos < last) {
    // A cache line ahead every eight cells, between the runs of cells.
    const int runEnd = std::min(last, (pos + 8) & ~7);
    for (; pos < runEnd; ++pos) {
      const int i1 = Back1 ? last - pos : pos;
      ForEachLane<M>([&](auto j) KORVANE_INLINE_LAMBDA {
        const int c = base[j] + i1;
        if (Aside)
          visit(j, c, c - 1, c + 1, phi[c - 1], phi[c + 1]);
        else if (Back1)
          visit(j, c, c - 1, c + 1, phi[c - 1], previous[j]);
        else
          visit(j, c, c - 1, c + 1, previous[j], phi[c + 1]);
      });
    }
    if (pos < last)
      ForEachLane<M>([&](auto j) KORVANE_INLINE_LAMBDA { fetch(j, Back1 ? last - pos : pos); });
  }
  if (last > 0) {
    const int lastI1 = Back1 ? 0 : last;
    ForEachLane<M>([&](auto j) KORVANE_INLINE_LAMBDA {
      if ((last & 7) == 0)
        fetch(j, lastI1);
      visitEnd(j, lastI1, false);
    });
  }
  for (int j = 0; j < M; ++j) {
    NoteRowValues<Back1>(book.ends + base[j], n1, t[j]);
    *tallies[j] = t[j];
  }
}

// The rows' kernel for what this sweep and these rows fix.
template <int M, bool Axis2, bool Aside, class Scheme>
void SweepRows(const Scheme& scheme, const Row* rows, Tally* const* tallies, int n1, bool back1,
               const Bookkeeping& book) {
  const Scheme& s = scheme;
  const bool absolute = book.rule.dwType == kErrorAbsolute;
  if constexpr (Scheme::kTellsPlainRows) {
    // In place, a row of fixed cells changes nothing; its values go to the
    // extremes as the kernel would note them.
    if (M == 1 && !Aside && s.FixedRow(rows[0]))
      return back1 ? NoteRowValues<true>(book.ends + rows[0].base, n1, *tallies[0])
                   : NoteRowValues<false>(book.ends + rows[0].base, n1, *tallies[0]);
    if (s.PlainRows(rows, M)) {
      if (back1)
        return absolute ? SweepRowsKernel<M, Axis2, Aside, true, true, true>(s, rows, tallies, n1, book)
                        : SweepRowsKernel<M, Axis2, Aside, true, true, false>(s, rows, tallies, n1, book);
      return absolute ? SweepRowsKernel<M, Axis2, Aside, false, true, true>(s, rows, tallies, n1, book)
                      : SweepRowsKernel<M, Axis2, Aside, false, true, false>(s, rows, tallies, n1, book);
    }
  }
  if (back1)
    return absolute ? SweepRowsKernel<M, Axis2, Aside, true, false, true>(s, rows, tallies, n1, book)
                    : SweepRowsKernel<M, Axis2, Aside, true, false, false>(s, rows, tallies, n1, book);
  return absolute ? SweepRowsKernel<M, Axis2, Aside, false, false, true>(s, rows, tallies, n1, book)
                  : SweepRowsKernel<M, Axis2, Aside, false, false, false>(s, rows, tallies, n1, book);
}

// One row of a plane, cell after cell, each cell noted in the plane's totals
// as it is written.
template <bool Axis2, bool Aside, class Scheme>
void SweepRowAt(const Scheme& scheme, const THeap& h, const Row& row, const Directions& dir, const Bookkeeping& book,
                Tally& total) {
  Tally* const tallies[1] = {&total};
  SweepRows<1, Axis2, Aside>(scheme, &row, tallies, h.N1, dir.back1, book);
}

template <bool Axis2, bool Aside, class Scheme>
void SweepRow(const Scheme& scheme, const THeap& h, int i2, int p3, const Directions& dir, const Bookkeeping& book,
              Tally& total) {
  SweepRowAt<Axis2, Aside>(scheme, h, RowOf(h, i2, p3, dir.back3), dir, book, total);
}

// M rows of inner planes side by side, in place (see SweepRowsKernel).
template <int M, class Scheme>
void SweepLockstep(const Scheme& scheme, const Row* rows, Tally* const* tallies, int n1, bool back1,
                   const Bookkeeping& book) {
  SweepRows<M, true, false>(scheme, rows, tallies, n1, back1, book);
}

// The rows in work while the pipeline fills and drains are fewer than J.
template <int J, class Scheme>
void SweepActiveRows(int active, Scheme& s, const Row* rows, Tally* const* tallies, int n1, bool back1,
                     const Bookkeeping& book) {
  if constexpr (J > 1) {
    if (active < J)
      return SweepActiveRows<J - 1>(active, s, rows, tallies, n1, back1, book);
  }
  SweepLockstep<J>(s, rows, tallies, n1, back1, book);
}

// J successive inner planes, plane j trailing plane j-1 by rowLag rows (one,
// or two where a channel between them leans a row back): a row is done only
// after the rows it reads new in the plane before, and before those it reads
// old in the plane after, exactly as in the plain plane-by-plane order, while
// each plane streams through memory on its own. wait(r) comes before the first
// plane's row r, finished(n) after the last plane's n-th row.
template <int J, class Scheme, class Wait, class Finished>
void SweepPlaneGroup(Scheme& s, const THeap& h, const int* planes, int rowLag, const Directions& dir,
                     const Bookkeeping& book, Tally& total, Wait&& wait, Finished&& finished) {
  const int n3 = h.N3;
  const int lastBehind = (J - 1) * rowLag;
  Tally tally[J];
  for (int step = 0; step < n3 + lastBehind; ++step) {
    if (step < n3)
      wait(step);
    Row row[J];
    Tally* rowTally[J];
    int active = 0;
    for (int j = 0; j < J; ++j) {
      const int pos = step - j * rowLag;
      if (pos < 0 || pos >= n3)
        continue;
      row[active] = RowOf(h, planes[j], pos, dir.back3);
      rowTally[active] = &tally[j];
      ++active;
    }
    SweepActiveRows<J>(active, s, row, rowTally, h.N1, dir.back1, book);
    if (step >= lastBehind)
      finished(step - lastBehind + 1);
  }
  for (int j = 0; j < J; ++j)
    MergeTally(tally[j], total);
}

// The inner planes of a sweep on one thread, in place, as one pipeline of up
// to J planes: planes[q] is the q-th in sweep order, and its first row comes at
// step starts[q], from where it takes one row a step. starts (see
// PlanPipeline) keep every plane far enough behind the one before it, as in
// SweepPlaneGroup, and at most J planes in work: a plane enters as soon as one
// leaves, so the pipeline does not drain and fill again every J planes. The
// rows of a step go in sweep order of their planes; each plane's totals go to
// tallies[q], withNodes[q] tells the planes that hold nodes.
template <int J, class Scheme>
void SweepPipeline(Scheme& s, const THeap& h, const int* planes, const int* starts, const unsigned char* withNodes,
                   int count, const Directions& dir, const Bookkeeping& book, Tally* tallies) {
  const int n3 = h.N3;
  const int end = count > 0 ? starts[count - 1] + n3 : 0;
  int first = 0;
  for (int step = 0; step < end; ++step) {
    while (first < count && starts[first] + n3 <= step)
      ++first;
    Row row[J];
    Tally* rowTally[J];
    int active = 0;
    bool nodes = false;
    for (int q = first; q < count && active < J && starts[q] <= step; ++q) {
      row[active] = RowOf(h, planes[q], step - starts[q], dir.back3);
      rowTally[active] = &tallies[q];
      nodes = nodes || withNodes[q] != 0;
      ++active;
    }
    if (active == 0)
      continue;
    s.BeginPlane(nodes);
    SweepActiveRows<J>(active, s, row, rowTally, h.N1, dir.back1, book);
  }
}

// Planes that one thread sweeps as one piece: two successive inner planes in
// the pipeline, or a single plane.
struct Unit {
  int planes[kMostPipelinedPlanes];
  int count;
  bool withNodes;
  int rowLag = 1; // rows between successive planes of the unit
  // A single inner plane without nodes whose rows may go in pairs (see
  // SweepRowPairs).
  bool rowPairs = false;
};

// A single inner plane, two rows side by side, cell for cell: row r+1's cell
// reads row r's cell of the same column just after it is written, as in the
// plain order, and never a later cell of row r, since no channel joins the
// two (the plane holds no nodes); row r reads row r+1 before anything there is
// written. The processor then works on two chains of cells, as in the pipeline
// of planes, so that a single plane left over from the groups does not take as
// long as a whole group. Each row keeps its own totals, folded in row order.
// Hooks as in SweepPlaneGroup.
template <class Scheme, class Wait, class Finished>
void SweepRowPairs(Scheme& s, const THeap& h, int i2, const Directions& dir, const Bookkeeping& book, Tally& total,
                   Wait&& wait, Finished&& finished) {
  const int n3 = h.N3;
  int p3 = 0;
  for (; p3 + 1 < n3; p3 += 2) {
    wait(p3 + 1);
    const Row rows[2] = {RowOf(h, i2, p3, dir.back3), RowOf(h, i2, p3 + 1, dir.back3)};
    Tally tally[2];
    Tally* const tallies[2] = {&tally[0], &tally[1]};
    SweepLockstep<2>(s, rows, tallies, h.N1, dir.back1, book);
    MergeTally(tally[0], total);
    MergeTally(tally[1], total);
    finished(p3 + 2);
  }
  if (p3 < n3) {
    wait(p3);
    SweepRow<true, false>(s, h, i2, p3, dir, book, total);
    finished(p3 + 1);
  }
}

// One unit, row after row, with the same hooks as SweepPlaneGroup.
template <bool Aside, class Scheme, class Wait, class Finished>
void SweepUnit(Scheme& s, const THeap& h, const Unit& unit, const Directions& dir, const Bookkeeping& book,
               Tally& total, Wait&& wait, Finished&& finished) {
  s.BeginPlane(unit.withNodes);
  static_assert(kMostPipelinedPlanes == 4, "every group size has its case");
  switch (unit.count) {
  case 4: return SweepPlaneGroup<4>(s, h, unit.planes, unit.rowLag, dir, book, total, wait, finished);
  case 3: return SweepPlaneGroup<3>(s, h, unit.planes, unit.rowLag, dir, book, total, wait, finished);
  case 2: return SweepPlaneGroup<2>(s, h, unit.planes, unit.rowLag, dir, book, total, wait, finished);
  default: break;
  }
  const int i2 = unit.planes[0];
  if (!Aside && unit.rowPairs)
    return SweepRowPairs(s, h, i2, dir, book, total, wait, finished);
  const bool inner = i2 > 0 && i2 < h.N2 - 1;
  for (int p3 = 0; p3 < h.N3; ++p3) {
    wait(p3);
    if (inner)
      SweepRow<true, Aside>(s, h, i2, p3, dir, book, total);
    else
      SweepRow<false, Aside>(s, h, i2, p3, dir, book, total);
    finished(p3 + 1);
  }
}

} // namespace korvane::sweep

#endif // KORVANE_ROWKERNELS_H
