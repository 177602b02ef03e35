// The explicit scheme's cell update: Poisson's equation with the present
// space charge.
#ifndef KORVANE_EXPLICITSCHEME_H
#define KORVANE_EXPLICITSCHEME_H

#include <vector>

#include "SweepCells.h"
#include "WorkerPool.h"

namespace korvane::sweep {

// WithSources false: every cell's charge term is +0, and the sweep adds the
// constant instead of reading it (the same bits: the sum with +0 stays, for its
// sign rule). The zero-charge solution, most of the preparation's sweeps, then
// streams 41 bytes per cell instead of 56 together with the byte of freeCells.
// With Hoisted, the cells' denominators come from an array that MarkPlainRows
// fills once per solution: they hold nothing that changes between its sweeps.
template <bool WithSources, bool Hoisted = false> class ExplicitSchemeOf {
public:
  // sources holds Charge / Eps0 of every cell, free a 1 for every free cell
  // and plainRows a 1 for every row that MarkPlainRows finds plain (or is
  // null), all computed once per solution; denominators: see Hoisted.
  ExplicitSchemeOf(THeap& h, const double* sources, const unsigned char* free, const unsigned char* plainRows,
                   const double* denominators = nullptr)
      : denominators_(denominators), phi_(h.Potential), next_(h.PotentialNext), le1_(h.LinkEps1), le2_(h.LinkEps2),
        le3_(h.LinkEps3), sources_(sources), free_(free), plainRows_(plainRows), w1_(2 / (h.CellSize1 * h.CellSize1)),
        w2_(2 / (h.CellSize2 * h.CellSize2)), w3_(2 / (h.CellSize3 * h.CellSize3)), plane_(h.N1 * h.N3), n1_(h.N1) {}

  const double* Potential() const { return phi_; }

  // Cells whose channel terms reach diagonal neighbours: none in this scheme.
  bool NeedsPlaneNotes() const { return false; }
  int PlanesInPipelineOnOneThread() const { return kExplicitPipelinedPlanes; }
  // In units of planes on several threads too: three planes give each thread
  // more to fetch at once. Bands take pairs (kPlanesInBandGroups).
  int PlanesInPipelineOnSeveralThreads() const { return kExplicitPipelinedPlanes; }
  void NotePlanes(const THeap&, const Directions&, std::vector<unsigned char>&) const {}
  void NoteWavefrontPlanes(const THeap&, std::vector<unsigned char>&) const {}
  void BeginPlane(bool) {}

  // What cell c reads, fetched ahead of its visit.
  template <bool Axis2, bool InPlace>
  [[gnu::always_inline]] inline void FetchCell(int c, bool planeBefore, bool fromTop) const {
    FetchCellInputs<Axis2, InPlace>({phi_, le1_, le2_, le3_, WithSources ? sources_ : nullptr, free_, 1, plane_}, c,
                                    planeBefore, fromTop);
  }

  bool IsFree(int c) const { return free_[c] != 0; }

  // Rows whose cells are all free, with a denominator that is not zero.
  static constexpr bool kTellsPlainRows = true;
  bool PlainRows(const Row* rows, int count) const { return AllRowsPlain(plainRows_, n1_, rows, count); }
  bool FixedRow(const Row& row) const { return RowOfFixedCells(plainRows_, n1_, row); }

  // A fixed cell keeps its potential; the value it ends the sweep with.
  template <bool Aside> [[gnu::always_inline]] inline double Keep(int c) {
    if (Aside)
      next_[c] = phi_[c];
    return phi_[c];
  }

  // Free cell c's new potential, stored and returned. v1m and v1p are the
  // potentials of cells c1m and c1p as they stand. Unless Checked, the
  // denominator is known not to vanish.
  template <bool Axis2, bool Aside, bool Checked>
  [[gnu::always_inline]] inline double Update(int c, int c1m, int /*c1p*/, int c3m, int c3p, double v1m, double v1p) {
    double n = (WithSources ? sources_[c] : 0.0) + w1_ * (le1_[c] * v1p + le1_[c1m] * v1m) +
               w3_ * (le3_[c] * phi_[c3p] + le3_[c3m] * phi_[c3m]);
    if (Axis2) {
      const int c2m = c - plane_;
      const int c2p = c + plane_;
      n = n + w2_ * (le2_[c] * phi_[c2p] + le2_[c2m] * phi_[c2m]);
    }
    const double d = Hoisted ? denominators_[c] : Denominator<Axis2>(c, c1m, c3m);
    // A cell whose links all vanish (no usable permittivity) has no equation.
    if (Checked)
      return StoreSolution<Aside>(phi_, next_, c, n, d);
    return StoreValue<Aside>(phi_, next_, c, n / d);
  }

  template <bool Axis2> [[gnu::always_inline]] inline double Denominator(int c, int c1m, int c3m) const {
    double d = w1_ * (le1_[c] + le1_[c1m]) + w3_ * (le3_[c] + le3_[c3m]);
    if (Axis2) {
      const int c2m = c - plane_;
      d = d + w2_ * (le2_[c] + le2_[c2m]);
    }
    return d;
  }

private:
  const double* denominators_;
  double* phi_;
  double* next_;
  const double* le1_;
  const double* le2_;
  const double* le3_;
  const double* sources_;
  const unsigned char* free_;
  const unsigned char* plainRows_;
  double w1_, w2_, w3_;
  int plane_;
  int n1_;
};

// kPlainRow into out[row] for every row (i2 * N3 + i3) whose cells are all
// free, each with a denominator that is not zero: the sweep of such a row needs
// neither test; kFixedRow for a row of fixed cells alone, 0 for any other.
// Free and denominators stay as they are for a whole solution.
// Every cell's denominator goes into denominators, unless that is null.
inline void MarkPlainRows(THeap& h, const unsigned char* free, double* denominators, unsigned char* out,
                          const WorkerPool& pool) {
  const ExplicitSchemeOf<false> scheme(h, nullptr, free, nullptr);
  const int n1 = h.N1, n2 = h.N2, n3 = h.N3;
  pool.Split([&](int t, int parts) {
    const PartRange planes = PartOf(n2, t, parts);
    for (int i2 = planes.begin; i2 < planes.end; ++i2) {
      const bool inner = i2 > 0 && i2 < n2 - 1;
      for (int i3 = 0; i3 < n3; ++i3) {
        const int base = CellIndex(h, 0, i2, i3);
        const int lower3 = (WrapOnce(i3 - 1, n3) - i3) * n1;
        bool plain = true;
        for (int i1 = 0; i1 < n1 && (plain || denominators); ++i1) {
          const int c = base + i1;
          const int c1m = i1 == 0 ? c + n1 - 1 : c - 1;
          const double d =
              inner ? scheme.Denominator<true>(c, c1m, c + lower3) : scheme.Denominator<false>(c, c1m, c + lower3);
          if (denominators)
            denominators[c] = d;
          plain = plain && free[c] != 0 && d != 0;
        }
        bool fixed = !plain;
        for (int i1 = 0; i1 < n1 && fixed; ++i1)
          fixed = free[base + i1] == 0;
        out[i2 * n3 + i3] = plain ? kPlainRow : fixed ? kFixedRow : 0;
      }
    }
  });
}

} // namespace korvane::sweep

#endif // KORVANE_EXPLICITSCHEME_H
