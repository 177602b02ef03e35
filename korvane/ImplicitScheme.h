// The implicit scheme's cell update: the conduction of the dielectric and of
// the discharge channels during the step, backward Euler in time.
#ifndef KORVANE_IMPLICITSCHEME_H
#define KORVANE_IMPLICITSCHEME_H

#include <algorithm>
#include <vector>

#include "RowKernels.h"
#include "SweepCells.h"
#include "WorkerPool.h"

namespace korvane::sweep {

// The 26 neighbour offsets (d1, d2, d3) in the fixed table order: d1, then d2,
// then d3 each running 1, 0, -1.
struct Offset {
  int d1, d2, d3;
};
constexpr Offset kNeighbourOffsets[26] = {
    {1, 1, 1},  {1, 1, 0},   {1, 1, -1}, {1, 0, 1},  {1, 0, 0},   {1, 0, -1},  {1, -1, 1},  {1, -1, 0},  {1, -1, -1},
    {0, 1, 1},  {0, 1, 0},   {0, 1, -1}, {0, 0, 1},  {0, 0, -1},  {0, -1, 1},  {0, -1, 0},  {0, -1, -1}, {-1, 1, 1},
    {-1, 1, 0}, {-1, 1, -1}, {-1, 0, 1}, {-1, 0, 0}, {-1, 0, -1}, {-1, -1, 1}, {-1, -1, 0}, {-1, -1, -1}};

// The channels of node n on cell c, each handed to f(the cell at its other
// end, its weight) in the one order in which the cell adds them: the channel
// to the parent, then those to the children in the 26 neighbouring cells in
// table order. On a lattice only one or two cells wide several offsets wrap
// onto the same cell; each cell is taken once, or a child would be counted
// several times and the operator would lose its symmetry.
template <class F> void ForEachChannelOf(const THeap& h, double dt, double volume, int c, int n, F&& f) {
  const TNode* nodes = h.Nodes.nodes;
  const int count = h.Nodes.count;
  const int cells = CellCount(h);
  auto weight = [&](const TNode& node) { return dt * (node.invLength * node.g) / volume; };
  const int parent = nodes[n].parent;
  if (parent >= 0 && parent < count) {
    const int pc = nodes[parent].cell;
    if (pc >= 0 && pc < cells)
      f(pc, weight(nodes[n]));
  }
  const int n1 = h.N1, n2 = h.N2, n3 = h.N3;
  const int plane = n1 * n3;
  const int i1 = c % n1;
  const int i3 = (c / n1) % n3;
  const int i2 = c / plane;
  const bool mayRepeat = n1 <= 2 || n3 <= 2;
  int seen[26];
  int seenCount = 0;
  for (const Offset& o : kNeighbourOffsets) {
    const int j2 = i2 + o.d2;
    if (j2 < 0 || j2 > n2 - 1)
      continue;
    const int target = CellIndex(h, WrapOnce(i1 + o.d1, n1), j2, WrapOnce(i3 + o.d3, n3));
    if (mayRepeat) {
      if (std::find(seen, seen + seenCount, target) != seen + seenCount)
        continue;
      seen[seenCount++] = target;
    }
    const int m = NodeAt(h, target);
    if (m < 0 || nodes[m].parent != n)
      continue;
    f(target, weight(nodes[m]));
  }
}

// Every node's channels (see ForEachChannelOf), gathered once per solution:
// nodes, their conductances and the time step stay as they are for a whole
// solution, and a sweep then reads each node's few channels instead of
// looking at its 26 neighbours.
struct ChannelTerms {
  std::vector<int> owner; // node n's cell when gathered, or -1
  std::vector<int> first; // node n's channels: [first[n], first[n + 1])
  std::vector<int> cells;
  std::vector<double> weights;
};

inline double CellVolume(const THeap& h) { return h.CellSize1 * h.CellSize2 * h.CellSize3; }

inline void GatherChannelTerms(const THeap& h, ChannelTerms& out) {
  const int count = h.Nodes.nodes ? h.Nodes.count : 0;
  const int cells = CellCount(h);
  out.owner.assign(static_cast<std::size_t>(count), -1);
  out.first.assign(static_cast<std::size_t>(count) + 1, 0);
  out.cells.clear();
  out.weights.clear();
  for (int n = 0; n < count; ++n) {
    const int c = h.Nodes.nodes[n].cell;
    if (c >= 0 && c < cells && NodeAt(h, c) == n) {
      out.owner[n] = c;
      ForEachChannelOf(h, h.Dt, CellVolume(h), c, n, [&](int cell, double weight) {
        out.cells.push_back(cell);
        out.weights.push_back(weight);
      });
    }
    out.first[n + 1] = static_cast<int>(out.cells.size());
  }
}

// Whether any material of the record conducts.
inline bool AnyConductiveMaterial(const THeap& h) {
  for (int m = 0; m < h.MaterialCount; ++m)
    if (h.Materials[m].Sigma > 0)
      return true;
  return false;
}

// With Hoisted, the cells' denominators come from an array filled once per
// solution (see MarkImplicitRows): they hold nothing that changes between
// the sweeps of a solution. With Insulating, no material conducts (see
// AnyConductiveMaterial), and the cells' update never looks at the materials:
// the loop then holds no test and no register for them.
template <bool Hoisted, bool Insulating = false> class ImplicitSchemeOf {
public:
  // Free cells are told by their codes, which the scheme reads anyway for the
  // electrodes' potentials.
  // denominators: see Hoisted; plainRows: a 1 for every row that
  // MarkImplicitRows finds plain, or null; channels: the solution's channels,
  // or null.
  ImplicitSchemeOf(THeap& h, const double* denominators, const unsigned char* plainRows = nullptr,
                   const ChannelTerms* channels = nullptr)
      : h_(h), phi_(h.Potential), next_(h.PotentialNext), le1_(h.LinkEps1), le2_(h.LinkEps2), le3_(h.LinkEps3),
        charge_(h.Charge), codes_(h.ElectrodeCodes), a1_(2 * h.Eps0 / (h.CellSize1 * h.CellSize1)),
        a2_(2 * h.Eps0 / (h.CellSize2 * h.CellSize2)), a3_(2 * h.Eps0 / (h.CellSize3 * h.CellSize3)),
        b1_(2 * h.Dt / (h.CellSize1 * h.CellSize1)), b2_(2 * h.Dt / (h.CellSize2 * h.CellSize2)),
        b3_(2 * h.Dt / (h.CellSize3 * h.CellSize3)), dt_(h.Dt), volume_(CellVolume(h)), plane_(h.N1 * h.N3),
        materialCount_(h.MaterialCount), conductive_(!Insulating && AnyConductiveMaterial(h)),
        hasNodes_(h.Nodes.count > 0 && h.Nodes.nodes != nullptr), denominators_(denominators), plainRows_(plainRows),
        channelTerms_(channels), n1_(h.N1) {
    if (conductive_)
      BuildLinkSigmaTable();
  }

  const double* Potential() const { return phi_; }

  // Only planes that hold nodes have channel cells to look for.
  void BeginPlane(bool withNodes) { channels_ = hasNodes_ && withNodes; }

  // In a wavefront a plane works on a row only once the plane before it in
  // sweep order has finished the row after it, so a channel between successive
  // planes whose ends lie at most one row apart reads what the plain order
  // reads. Any other channel between different planes (across the axis-3 wrap,
  // or to a plane further away) makes every plane it spans wait for the whole
  // plane before it.
  void NoteWavefrontPlanes(const THeap& h, std::vector<unsigned char>& planes) const {
    const int n2 = h.N2;
    std::vector<int> spans(static_cast<std::size_t>(n2) + 1, 0);
    ForEachChannelAcrossPlanes(h, planes, [&](int cell, int plane, int pc, int other) {
      const int rows = (cell / h.N1) % h.N3 - (pc / h.N1) % h.N3;
      if ((other == plane + 1 || other == plane - 1) && rows >= -1 && rows <= 1)
        return;
      ++spans[std::min(plane, other)];
      --spans[std::max(plane, other)];
    });
    int open = 0;
    for (int m = 0; m < n2; ++m) {
      open += spans[m];
      if (open > 0)
        planes[m] |= kWholePlaneToNext;
    }
  }

  // Channel terms read the potential of a node's parent and children, which
  // may lie in the next plane. Two planes in work side by side have the later
  // one a row behind: a channel between them reads what the plain order reads
  // as long as its cell in the later plane comes at the same row position as
  // its cell in the earlier plane or after it (the later plane's cell is then
  // still old for the earlier one, the earlier plane's cell already new for the
  // later one). A channel whose later cell comes one row before the earlier
  // one asks for the later plane two rows behind; any other (across the
  // axis-3 wrap) keeps the two planes apart. Planes holding nodes are marked
  // so that the sweep looks for channel cells there.
  bool NeedsPlaneNotes() const { return hasNodes_; }
  // With conducting materials the plain order beats the two-plane pipeline on
  // one thread, at every lattice size; both give the same values. Without,
  // each cell's chain of arithmetic ends in a division, and four planes keep
  // four chains in work. Channels join only successive planes, and each plane
  // enters the pipeline by what joins it to the plane before, so planes
  // further apart need no check of their own.
  int PlanesInPipelineOnOneThread() const {
    if (conductive_)
      return 1;
    return Insulating ? kMostPipelinedPlanes : kPipelinedPlanes;
  }
  // On several threads pairs give each thread enough units to keep them even.
  int PlanesInPipelineOnSeveralThreads() const { return kPipelinedPlanes; }
  void NotePlanes(const THeap& h, const Directions& dir, std::vector<unsigned char>& planes) const {
    ForEachChannelAcrossPlanes(h, planes, [&](int cell, int plane, int pc, int other) {
      if (other != plane + 1 && other != plane - 1)
        return;
      // The ends of the channel in the plane swept first and in the one after.
      const bool nodeFirst = (other > plane) != dir.back2;
      const int first = nodeFirst ? cell : pc, later = nodeFirst ? pc : cell;
      const int lean = RowPosition(h, later, dir) - RowPosition(h, first, dir);
      if (lean < 0)
        planes[std::min(plane, other)] |= lean == -1 ? kChannelLeansBack : kChannelToNextPlane;
    });
  }

  template <bool Axis2, bool InPlace>
  [[gnu::always_inline]] inline void FetchCell(int c, bool planeBefore, bool fromTop) const {
    FetchCellInputs<Axis2, InPlace>({phi_, le1_, le2_, le3_, charge_, codes_, sizeof(double), plane_}, c, planeBefore,
                                    fromTop);
  }

  bool IsFree(int c) const { return IsFreeCode(codes_[c]); }

  // Rows whose cells are all free, hold no node and have a denominator that
  // is not zero.
  static constexpr bool kTellsPlainRows = true;
  bool PlainRows(const Row* rows, int count) const { return AllRowsPlain(plainRows_, n1_, rows, count); }
  bool FixedRow(const Row& row) const { return RowOfFixedCells(plainRows_, n1_, row); }

  // A fixed cell keeps its potential; the value it ends the sweep with.
  template <bool Aside> [[gnu::always_inline]] inline double Keep(int c) {
    if (Aside) {
      // Every electrode cell ends the sweep at its code's applied potential.
      const int k = ClassifyElectrodeCode(h_, codes_[c]);
      const double value = IsValidElectrodeCode(h_, k) ? CodePotential(h_, k) : phi_[c];
      next_[c] = value;
      return value;
    }
    return phi_[c];
  }

  // Free cell c's new potential, stored and returned. v1m and v1p are the
  // potentials of cells c1m and c1p as they stand. Unless Checked, the cell
  // holds no node and its denominator is known not to vanish.
  template <bool Axis2, bool Aside, bool Checked>
  [[gnu::always_inline]] inline double Update(int c, int c1m, int c1p, int c3m, int c3p, double v1m, double v1p) {
    const Sums sums = Terms<Axis2, !Hoisted, Checked>(c, c1m, c1p, c3m, c3p, v1m, v1p);
    const double p = Hoisted ? denominators_[c] : sums.p;
    if (Checked)
      return StoreSolution<Aside>(phi_, next_, c, sums.q, p);
    return StoreValue<Aside>(phi_, next_, c, sums.q / p);
  }

  // The denominator of free cell c, as the sweep would compute it.
  template <bool Axis2> double Denominator(int c, int c1m, int c1p, int c3m, int c3p) const {
    return Terms<Axis2, true>(c, c1m, c1p, c3m, c3p, phi_[c1m], phi_[c1p]).p;
  }

private:
  // Marks every plane that holds a node, and hands every channel whose two
  // ends lie on different planes to f(cell, plane, parent's cell, its plane).
  template <class F> void ForEachChannelAcrossPlanes(const THeap& h, std::vector<unsigned char>& planes, F&& f) const {
    const int cells = CellCount(h);
    const TNode* nodes = h.Nodes.nodes;
    const int count = h.Nodes.count;
    for (int n = 0; n < count; ++n) {
      const int cell = nodes[n].cell;
      if (cell < 0 || cell >= cells)
        continue;
      const int plane = cell / plane_;
      planes[plane] |= kPlaneWithNodes;
      const int parent = nodes[n].parent;
      if (parent < 0 || parent >= count)
        continue;
      const int pc = nodes[parent].cell;
      if (pc < 0 || pc >= cells)
        continue;
      const int other = pc / plane_;
      if (other != plane)
        f(cell, plane, pc, other);
    }
  }

  struct Sums {
    double p, q;
  };

  // The cell's denominator p (unless WithP is false) and numerator q, each
  // term added in the one fixed order that decides their bits.
  template <bool Axis2, bool WithP, bool MayHoldNode = true>
  [[gnu::always_inline]] inline Sums Terms(int c, int c1m, int c1p, int c3m, int c3p, double v1m, double v1p) const {
    double p = 0.0;
    if constexpr (WithP)
      p = a1_ * (le1_[c1m] + le1_[c]);
    double q = charge_[c] + a1_ * (le1_[c1m] * v1m + le1_[c] * v1p);
    int mc = -1;
    double sc = 0.0;
    if (!Insulating && conductive_) {
      mc = h_.MaterialOfCell[c];
      sc = mc >= 0 && mc < materialCount_ ? h_.Materials[mc].Sigma : 0.0;
    }
    if (sc > 0)
      AddConduction<WithP>(mc, sc, b1_, c1m, c1p, v1m, v1p, p, q);
    if (Axis2) {
      const int c2m = c - plane_;
      const int c2p = c + plane_;
      if constexpr (WithP)
        p += a2_ * (le2_[c2m] + le2_[c]);
      q += a2_ * (le2_[c2m] * phi_[c2m] + le2_[c] * phi_[c2p]);
      if (sc > 0)
        AddConduction<WithP>(mc, sc, b2_, c2m, c2p, phi_[c2m], phi_[c2p], p, q);
    }
    if constexpr (WithP)
      p += a3_ * (le3_[c3m] + le3_[c]);
    q += a3_ * (le3_[c3m] * phi_[c3m] + le3_[c] * phi_[c3p]);
    if (sc > 0)
      AddConduction<WithP>(mc, sc, b3_, c3m, c3p, phi_[c3m], phi_[c3p], p, q);
    if (MayHoldNode && channels_) {
      const int node = NodeAt(h_, c);
      if (node >= 0)
        return AddChannels(h_, channelTerms_, phi_, dt_, volume_, c, node, {p, q});
    }
    return {p, q};
  }

  static double SeriesSigma(double sc, double sn) { return sn > 0 ? sc * sn / (sc + sn) : 0.0; }

  // The series conductivity of every pair of materials, so that a sweep through
  // a conducting lattice does not divide six times per cell; the entries are
  // computed exactly as the cell would compute them.
  void BuildLinkSigmaTable() {
    static thread_local std::vector<double> table;
    const int m = materialCount_;
    if (m <= 0 || m > kLinkSigmaTableMaterials)
      return;
    table.resize(static_cast<std::size_t>(m) * m);
    for (int a = 0; a < m; ++a)
      for (int b = 0; b < m; ++b)
        table[a * m + b] = SeriesSigma(h_.Materials[a].Sigma, h_.Materials[b].Sigma);
    linkSigma_ = table.data();
  }

  double LinkSigma(int mc, double sc, int neighbour) const {
    const int mn = h_.MaterialOfCell[neighbour];
    if (mn < 0 || mn >= materialCount_)
      return 0.0;
    if (linkSigma_)
      return linkSigma_[mc * materialCount_ + mn];
    return SeriesSigma(sc, h_.Materials[mn].Sigma);
  }

  template <bool WithP>
  void AddConduction(int mc, double sc, double b, int lower, int upper, double lowerValue, double upperValue, double& p,
                     double& q) const {
    const double sLower = LinkSigma(mc, sc, lower);
    const double sUpper = LinkSigma(mc, sc, upper);
    if constexpr (WithP)
      p += b * (sLower + sUpper);
    q += b * (sLower * lowerValue + sUpper * upperValue);
  }

  // The channels of node n on cell c, from the solution's channels where
  // they were gathered for that cell. Rare and long, so kept out of line; it
  // sees nothing of the scheme, which lets the sweep keep the scheme's members
  // in registers across it.
  [[gnu::noinline]] static Sums AddChannels(const THeap& h, const ChannelTerms* terms, const double* phi, double dt,
                                            double volume, int c, int n, Sums s) {
    if (terms && n < static_cast<int>(terms->owner.size()) && terms->owner[n] == c) {
      for (int k = terms->first[n]; k < terms->first[n + 1]; ++k) {
        const double t = terms->weights[k];
        s.p += t;
        s.q += t * phi[terms->cells[k]];
      }
      return s;
    }
    ForEachChannelOf(h, dt, volume, c, n, [&](int cell, double t) {
      s.p += t;
      s.q += t * phi[cell];
    });
    return s;
  }

  THeap& h_;
  double* phi_;
  double* next_;
  const double* le1_;
  const double* le2_;
  const double* le3_;
  const double* charge_;
  const double* codes_;
  double a1_, a2_, a3_, b1_, b2_, b3_, dt_, volume_;
  int plane_;
  int materialCount_;
  const double* linkSigma_ = nullptr;
  bool conductive_;
  bool hasNodes_;
  bool channels_ = false;
  const double* denominators_;
  const unsigned char* plainRows_;
  const ChannelTerms* channelTerms_;
  int n1_;
};

using ImplicitScheme = ImplicitSchemeOf<false>;

// Once per solution, plane by plane on the pool's threads, with the cells'
// neighbours as the sweep finds them: every free cell's denominator into
// denominators (unless null), and kPlainRow into plainRows[i2 * N3 + i3] for
// every row whose cells are all free, hold no node and have a denominator that
// is not zero, which the sweep then updates without testing any of that;
// kFixedRow for a row of fixed cells alone. Codes, nodes and denominators stay
// as they are for a whole solution.
inline void MarkImplicitRows(THeap& h, double* denominators, unsigned char* plainRows, const WorkerPool& pool) {
  const ImplicitScheme scheme(h, nullptr);
  const int n1 = h.N1, n2 = h.N2, n3 = h.N3;
  pool.Split([&](int t, int parts) {
    ImplicitScheme s(scheme);
    s.BeginPlane(true);
    const PartRange planes = PartOf(n2, t, parts);
    for (int i2 = planes.begin; i2 < planes.end; ++i2) {
      const bool inner = i2 > 0 && i2 < n2 - 1;
      for (int i3 = 0; i3 < n3; ++i3) {
        const Row row = RowOf(h, i2, i3, false);
        bool plain = true, fixed = true;
        for (int i1 = 0; i1 < n1; ++i1) {
          const int c = row.base + i1;
          const int c1m = i1 == 0 ? c + n1 - 1 : c - 1;
          const int c1p = i1 == n1 - 1 ? c - (n1 - 1) : c + 1;
          const int c3m = c + row.lower3, c3p = c + row.upper3;
          double d = 0.0; // never read for a fixed cell
          const bool free = IsFreeCode(h.ElectrodeCodes[c]);
          if (free)
            d = inner ? s.template Denominator<true>(c, c1m, c1p, c3m, c3p)
                      : s.template Denominator<false>(c, c1m, c1p, c3m, c3p);
          if (denominators)
            denominators[c] = d;
          plain = plain && free && d != 0 && NodeAt(h, c) < 0;
          fixed = fixed && !free;
        }
        plainRows[i2 * n3 + i3] = plain ? kPlainRow : fixed ? kFixedRow : 0;
      }
    }
  });
}

} // namespace korvane::sweep

#endif // KORVANE_IMPLICITSCHEME_H
