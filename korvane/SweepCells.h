// What every sweep of the potential shares, cell by cell: the totals of
// error and extremes, the rows, the store of a cell's new value and the
// fetches ahead of the sweep.
#ifndef KORVANE_SWEEPCELLS_H
#define KORVANE_SWEEPCELLS_H

#include <cstddef>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Engine.h"
#include "Potential.h"

namespace korvane::sweep {

// Two planes in the pipeline gain most on lattices that the caches hold and
// still hold their own on the largest lattice, which streams from main memory.
constexpr int kPipelinedPlanes = 2;
// On one thread the chain of arithmetic from one cell to the next, not the
// work, sets the pace, and every plane in the pipeline runs a chain of its own.
// The explicit scheme has the least work per cell: three planes run three
// chains at once, and a fourth plane's state no longer fits the registers. The
// insulating implicit scheme's chain is longer, and four planes still gain.
constexpr int kMostPipelinedPlanes = 4;
constexpr int kExplicitPipelinedPlanes = 3;
// Materials up to which the implicit sweep tabulates the link conductivities.
constexpr int kLinkSigmaTableMaterials = 64;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// What the sweep notes about a plane before it starts (bit flags).
constexpr unsigned char kPlaneWithNodes = 1;
constexpr unsigned char kChannelToNextPlane = 2; // to the plane of the next higher index
// A channel to the next higher plane whose end in the later plane in sweep
// order comes one row before its end in the earlier one: the two planes go
// side by side only two rows apart.
constexpr unsigned char kChannelLeansBack = 8;
// In a wavefront: a channel between this plane and the next higher one (or
// across both) that the row lag does not cover, so the later of the two in
// sweep order waits for the whole earlier one.
constexpr unsigned char kWholePlaneToNext = 4;

// Error and potential extremes met by one row (or by the whole sweep).
struct Tally {
  double error = 0.0;
  double low = kInfinity;
  double high = -kInfinity;
};

// Stored whether changed or not: a store only when changed would make the
// compiler keep a flag per extreme through a row's loop.
inline void NoteValue(double v, Tally& t) {
  t.low = v < t.low ? v : t.low;
  t.high = v > t.high ? v : t.high;
}

// The extremes of a row of n values once the sweep has written it, folded
// into t as NoteValue cell by cell in sweep order (from the end when Back)
// would fold them. Two cells at a time, in any order: a value that is not a
// number never passes either comparison, and equal values other than zeros
// have equal bits. Only zeros of both signs could show the order, so a row
// whose extreme is zero is noted again cell by cell.
template <bool Back> inline void NoteRowValues(const double* v, int n, Tally& t) {
  double low = kInfinity, high = -kInfinity;
  int i = 0;
#if defined(__SSE2__)
  __m128d lows = _mm_set1_pd(kInfinity), highs = _mm_set1_pd(-kInfinity);
  for (; i + 1 < n; i += 2) {
    const __m128d pair = _mm_loadu_pd(v + i);
    lows = _mm_min_pd(pair, lows);
    highs = _mm_max_pd(pair, highs);
  }
  const double lowPair[2] = {_mm_cvtsd_f64(lows), _mm_cvtsd_f64(_mm_unpackhi_pd(lows, lows))};
  const double highPair[2] = {_mm_cvtsd_f64(highs), _mm_cvtsd_f64(_mm_unpackhi_pd(highs, highs))};
  low = lowPair[0] < lowPair[1] ? lowPair[0] : lowPair[1];
  high = highPair[0] > highPair[1] ? highPair[0] : highPair[1];
#endif
  for (; i < n; ++i) {
    low = v[i] < low ? v[i] : low;
    high = v[i] > high ? v[i] : high;
  }
  if (low == 0 || high == 0) {
    for (int k = 0; k < n; ++k)
      NoteValue(v[Back ? n - 1 - k : k], t);
    return;
  }
  t.low = low < t.low ? low : t.low;
  t.high = high > t.high ? high : t.high;
}

inline void MergeTally(const Tally& row, Tally& total) {
  NoteError(row.error, total.error);
  if (row.low < total.low)
    total.low = row.low;
  if (row.high > total.high)
    total.high = row.high;
}

// How a cell's change counts as error in this sweep.
struct ErrorRule {
  int dwType;
  double range;
};

// The largest error so far, as NoteError keeps it: an error that is not a
// number must stick, and is taken in a branch that a sweep of numbers never
// takes. The empty statement in the branch keeps the compiler from turning it
// into a conditional move on every cell; a call there instead would make every
// value of the loop go through memory, since a call may change any register.
[[gnu::always_inline]] inline void NoteLargest(double error, double& largest) {
  largest = error > largest ? error : largest;
  if (error != error) [[unlikely]] {
    double notANumber = error;
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("" : "+x"(notANumber));
#endif
    largest = notANumber;
  }
}

// One row of cells (fixed i2, i3): its start and the offsets to its axis-3
// neighbours, which wrap at the ends of the axis.
struct Row {
  int base;
  int lower3;
  int upper3;
  int ahead; // to the row kRowsAhead further in sweep order; 0 at the end
};
// A free cell without any link keeps its potential, as a fixed cell does.
template <bool Aside> inline void KeepValue(const double* phi, double* next, int c) {
  if (Aside)
    next[c] = phi[c];
}

// The cell's new potential, numerator over denominator: into the aside array
// when the sweep must not see it yet, else in place. Returns the value the
// cell ends the sweep with.
template <bool Aside> [[gnu::always_inline]] inline double StoreValue(double* phi, double* next, int c, double value) {
  if (Aside)
    next[c] = value;
  else
    phi[c] = value;
  return value;
}
template <bool Aside>
inline double StoreSolution(double* phi, double* next, int c, double numerator, double denominator) {
  if (denominator == 0) {
    KeepValue<Aside>(phi, next, c);
    return phi[c];
  }
  return StoreValue<Aside>(phi, next, c, numerator / denominator);
}

// The per-row marks of a solution: a row whose cells are all free with a
// denominator that is not zero (and no node), and a row of fixed cells alone.
constexpr unsigned char kPlainRow = 1;
constexpr unsigned char kFixedRow = 2;

// Whether the rows are all plain by the per-row marks of a solution (null:
// none is).
inline bool AllRowsPlain(const unsigned char* plainRows, int n1, const Row* rows, int count) {
  if (!plainRows)
    return false;
  for (int j = 0; j < count; ++j)
    if (plainRows[rows[j].base / n1] != kPlainRow)
      return false;
  return true;
}

inline bool RowOfFixedCells(const unsigned char* plainRows, int n1, const Row& row) {
  return plainRows && plainRows[row.base / n1] == kFixedRow;
}

struct Directions {
  bool back1 = false;
  bool back2 = false;
  bool back3 = false;
};

// Cells are fetched from this many rows ahead of the sweep, a cache line every
// eight cells. Within a plane the rows follow each other in memory only when
// the cells of a row run the same way as the rows; in the other four sweep
// orders every row starts a short stream of its own, which the processor does
// not fetch ahead by itself, and those sweeps took nearly twice as long.
constexpr int kRowsAhead = 3;

// A plain prefetch builtin may be dropped by the optimiser as dead code, so
// the instruction is written out where it exists.
inline void FetchAhead(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p);
#endif
}

// The same for a line the sweep is about to write in place. The potentials of
// a plane sit in the caches of the threads next to its own, which read them as
// their plane before or after; fetched for writing, the line is this thread's
// alone before the stores reach it, instead of each store waiting in turn for
// another processor to give it up.
inline void FetchForWriting(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p, 1);
#endif
}

// The arrays that a cell's update reads.
struct CellInputs {
  const double* phi;
  const double* le1;
  const double* le2;
  const double* le3;
  const double* source; // the charge term
  const void* codes;    // what tells a free cell, one entry per cell
  int codeSize;         // bytes per entry
  int plane;
};

// The cache lines holding what cell c reads. The plane before in sweep order
// (the one above it when the sweep runs from the top) is left alone on several
// threads: another thread may still be writing it. In place, the cell's own
// potential is fetched for writing.
template <bool Axis2, bool InPlace>
[[gnu::always_inline]] inline void FetchCellInputs(const CellInputs& in, int c, bool planeBefore, bool fromTop) {
  if (InPlace)
    FetchForWriting(in.phi + c);
  else
    FetchAhead(in.phi + c);
  FetchAhead(in.le1 + c);
  FetchAhead(in.le3 + c);
  if (in.source)
    FetchAhead(in.source + c);
  FetchAhead(static_cast<const char*>(in.codes) + static_cast<std::ptrdiff_t>(c) * in.codeSize);
  if (!Axis2)
    return;
  if (planeBefore) {
    FetchAhead(in.phi + c - in.plane);
    FetchAhead(in.phi + c + in.plane);
  } else {
    FetchAhead(in.phi + c + (fromTop ? -in.plane : in.plane));
  }
  FetchAhead(in.le2 + c);
  FetchAhead(in.le2 + c - in.plane);
}

// Where a cell's row comes in the sweep of its plane.
inline int RowPosition(const THeap& h, int cell, const Directions& dir) {
  const int i3 = (cell / h.N1) % h.N3;
  return dir.back3 ? h.N3 - 1 - i3 : i3;
}

} // namespace korvane::sweep

#endif // KORVANE_SWEEPCELLS_H
