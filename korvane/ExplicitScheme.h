// The explicit scheme's cell update: Poisson's equation with the present
// space charge.
#ifndef KORVANE_EXPLICITSCHEME_H
#define KORVANE_EXPLICITSCHEME_H

#include <vector>

#include "SweepCells.h"

namespace korvane::sweep {

// WithSources false: every cell's charge term is +0, and the sweep adds the
// constant instead of reading it (the same bits: the sum with +0 stays, for its
// sign rule). The zero-charge solution, most of the preparation's sweeps, then
// streams 41 bytes per cell instead of 56 together with the byte of freeCells.
template <bool WithSources>
class ExplicitSchemeOf {
 public:
  // sources holds Charge / Eps0 of every cell and free a 1 for every free
  // cell, both computed once per solution.
  ExplicitSchemeOf(THeap& h, const double* sources, const unsigned char* free)
      : phi_(h.Potential),
        next_(h.PotentialNext),
        le1_(h.LinkEps1),
        le2_(h.LinkEps2),
        le3_(h.LinkEps3),
        sources_(sources),
        free_(free),
        w1_(2 / (h.CellSize1 * h.CellSize1)),
        w2_(2 / (h.CellSize2 * h.CellSize2)),
        w3_(2 / (h.CellSize3 * h.CellSize3)),
        plane_(h.N1 * h.N3) {}

  // Cells whose channel terms reach diagonal neighbours: none in this scheme.
  bool NeedsPlaneNotes() const { return false; }
  int PlanesInPipelineOnOneThread() const { return kMostPipelinedPlanes; }
  // In units of planes on several threads too: three planes give each thread
  // more to fetch at once. Bands take pairs (kPlanesInBandGroups).
  int PlanesInPipelineOnSeveralThreads() const { return kMostPipelinedPlanes; }
  void NotePlanes(const THeap&, const Directions&, std::vector<unsigned char>&) const {}
  void NoteWavefrontPlanes(const THeap&, std::vector<unsigned char>&) const {}
  void BeginPlane(bool) {}

  // What cell c reads, fetched ahead of its visit.
  template <bool Axis2, bool InPlace>
  [[gnu::always_inline]] inline void FetchCell(int c, bool planeBefore, bool fromTop) const {
    FetchCellInputs<Axis2, InPlace>({phi_, le1_, le2_, le3_, WithSources ? sources_ : nullptr, free_, 1, plane_},
                                    c, planeBefore, fromTop);
  }

  bool IsFree(int c) const { return free_[c] != 0; }

  // v1m and v1p are the potentials of cells c1m and c1p as they stand; the
  // return value is the one cell c ends the sweep with.
  template <bool Axis2, bool Aside>
  [[gnu::always_inline]] inline double Visit(int c, int c1m, int /*c1p*/, int c3m, int c3p, double v1m,
                                             double v1p) {
    if (!IsFree(c)) {
      if (Aside) next_[c] = phi_[c];
      return phi_[c];
    }
    double n = (WithSources ? sources_[c] : 0.0) + w1_ * (le1_[c] * v1p + le1_[c1m] * v1m) +
               w3_ * (le3_[c] * phi_[c3p] + le3_[c3m] * phi_[c3m]);
    double d = w1_ * (le1_[c] + le1_[c1m]) + w3_ * (le3_[c] + le3_[c3m]);
    if (Axis2) {
      const int c2m = c - plane_;
      const int c2p = c + plane_;
      n = n + w2_ * (le2_[c] * phi_[c2p] + le2_[c2m] * phi_[c2m]);
      d = d + w2_ * (le2_[c] + le2_[c2m]);
    }
    // A cell whose links all vanish (no usable permittivity) has no equation.
    return StoreSolution<Aside>(phi_, next_, c, n, d);
  }

 private:
  double* phi_;
  double* next_;
  const double* le1_;
  const double* le2_;
  const double* le3_;
  const double* sources_;
  const unsigned char* free_;
  double w1_, w2_, w3_;
  int plane_;
};

}  // namespace korvane::sweep

#endif  // KORVANE_EXPLICITSCHEME_H
