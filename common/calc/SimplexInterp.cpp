/*
 * Interpolates scattered N-dimensional sites by natural neighbours, built from Bowyer-Watson
 * tessellations. simplex_interp_init copies the sites (N coordinates plus one value each), shifts
 * them to the minimum corner with a tiny jitter, and keeps them with an enclosing super-simplex in
 * the global activeSet. simplex_interp_value needs a successful init first, writes each query into
 * row 0 of that shared set, and works until simplex_interp_free or the next init replaces it. Each
 * query tessellates twice: first with the query, to find its neighbours, then without it, to
 * measure the volume it would take from each neighbour. The result is the volume-weighted mean of
 * the neighbour values.
 */
#include "calc/SimplexInterp.h"

#include "calc/SmallLinearAlgebra.h"
#include "data/RuntimeRandom.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// One Bowyer-Watson tessellation over the rows of the site matrix. Vertex
// lists keep insertion order, so a face shared by two simplices reads the
// same in both.
class TTessellation {
public:
  // Rows are referenced, not copied. Each row holds dim coordinates followed by one value.
  TTessellation(int dim, const std::vector<double>& rows) : dim_(dim), rows_(rows) {}

  // Starts again from the single super-simplex on rows firstSuperRow..firstSuperRow + dim. Its
  // sphere is not a true circumsphere: the centre is the middle of the box and the squared radius
  // is 1e37. The first insertion therefore removes it whenever the point's squared distance from
  // the box centre is below 1e37.
  void Reset(int firstSuperRow, const std::vector<double>& minimum, const std::vector<double>& range) {
    vertices_.clear();
    spheres_.clear();
    active_.clear();
    free_.clear();
    degenerate_ = false;
    for (int i = 0; i <= dim_; ++i)
      vertices_.push_back(firstSuperRow + i);
    for (int c = 0; c < dim_; ++c)
      spheres_.push_back(minimum[c] + range[c] / 2);
    spheres_.push_back(1e37);
    active_.push_back(0);
  }

  // keepRow < 0 keeps every new simplex; otherwise only those whose face
  // holds that row.
  void Insert(int row, int keepRow) {
    const double* p = Row(row);
    faces_.clear();
    // Simplices whose sphere holds p form the cavity. Each one is retired to free_ and replaced by
    // the last active entry without advancing a, so the swapped-in simplex is still tested.
    // ToggleFace cancels faces seen twice, leaving the cavity boundary.
    for (size_t a = 0; a < active_.size();) {
      const int s = active_[a];
      if (!Holds(s, p)) {
        ++a;
        continue;
      }
      for (int j = 0; j <= dim_; ++j)
        ToggleFace(s, j);
      free_.push_back(s);
      active_[a] = active_.back();
      active_.pop_back();
    }
    const size_t faceCount = faces_.size() / dim_;
    for (size_t f = 0; f < faceCount; ++f) {
      const int* face = &faces_[f * dim_];
      // When keepRow is set, only new simplices that touch that row survive, so the tessellation
      // holds just that row's star while the other sites go in.
      if (keepRow >= 0 && !Contains(face, dim_, keepRow))
        continue;
      newSimplex_.assign(face, face + dim_);
      newSimplex_.push_back(row);
      // A flat new simplex has no circumcentre. It is dropped, and the tessellation is flagged so
      // the caller rejects the result.
      if (!Circumcentre(newSimplex_, dim_, p, newSphere_)) {
        degenerate_ = true;
        continue;
      }
      double r2 = 0;
      for (int c = 0; c < dim_; ++c)
        r2 += (p[c] - newSphere_[c]) * (p[c] - newSphere_[c]);
      // The squared radius is measured from p, which is a vertex of the new simplex, and stored
      // after the centre.
      newSphere_.push_back(r2);
      Add(newSimplex_, newSphere_);
    }
  }

  // Circumcentre of the points of rows `others` (all but the last taken as v)
  // with p: (v - p).c = (|v|^2 - |p|^2)/2 over the first `count` rows.
  bool Circumcentre(const std::vector<int>& others, int count, const double* p, std::vector<double>& centre) const {
    // Uses the mutable scratch system_ so this const method does not allocate a matrix on every
    // call. SolveSmallSystem may overwrite it.
    std::vector<double>& a = system_;
    a.assign(static_cast<size_t>(dim_) * dim_, 0.0);
    centre.assign(dim_, 0.0);
    double p2 = 0;
    for (int c = 0; c < dim_; ++c)
      p2 += p[c] * p[c];
    for (int i = 0; i < count; ++i) {
      const double* v = Row(others[i]);
      double v2 = 0;
      for (int c = 0; c < dim_; ++c) {
        a[static_cast<size_t>(i) * dim_ + c] = v[c] - p[c];
        v2 += v[c] * v[c];
      }
      // Example in 2-D with p = (0,0) and v = (2,0): the row is (2,0) and the right side is (4 -
      // 0)/2 = 2, so c_x = 1, the midpoint of the two points.
      centre[i] = (v2 - p2) / 2;
    }
    return SolveSmallSystem(a, centre, dim_);
  }

  bool Holds(int s, const double* p) const {
    const double* sphere = &spheres_[static_cast<size_t>(s) * (dim_ + 1)];
    double d2 = 0;
    for (int c = 0; c < dim_; ++c)
      d2 += (sphere[c] - p[c]) * (sphere[c] - p[c]);
    // A point exactly on the sphere counts as inside, so it also opens the cavity.
    return sphere[dim_] - d2 >= 0;
  }

  const std::vector<int>& Active() const { return active_; }
  const int* Vertices(int s) const { return &vertices_[static_cast<size_t>(s) * (dim_ + 1)]; }
  const double* Sphere(int s) const { return &spheres_[static_cast<size_t>(s) * (dim_ + 1)]; }
  const double* Row(int row) const { return &rows_[static_cast<size_t>(row) * (dim_ + 1)]; }
  bool Degenerate() const { return degenerate_; }

private:
  static bool Contains(const int* list, int count, int row) {
    for (int i = 0; i < count; ++i)
      if (list[i] == row)
        return true;
    return false;
  }

  void ToggleFace(int s, int without) {
    scratch_.resize(dim_);
    int* target = scratch_.data();
    const int* v = Vertices(s);
    // Builds the face opposite vertex `without`, keeping the simplex's vertex order.
    for (int i = 0, k = 0; i <= dim_; ++i)
      if (i != without)
        target[k++] = v[i];
    const size_t faceCount = faces_.size() / dim_;
    for (size_t f = 0; f < faceCount; ++f) {
      int* existing = &faces_[f * dim_];
      bool same = true;
      for (int i = 0; i < dim_ && same; ++i)
        same = existing[i] == target[i];
      if (same) {
        // Shared by two removed simplices: inside the cavity.
        const size_t last = (faceCount - 1) * dim_;
        // The last face overwrites the matching one and the list shrinks by one face. This removes
        // a face in constant time but reorders the list.
        for (int i = 0; i < dim_; ++i)
          existing[i] = faces_[last + i];
        faces_.resize(last);
        return;
      }
    }
    faces_.insert(faces_.end(), target, target + dim_);
  }

  void Add(const std::vector<int>& simplex, const std::vector<double>& sphere) {
    int s;
    // Reusing a retired slot stops vertices_ and spheres_ from growing with every insertion. Both
    // are written in place at the offsets fixed by the slot number.
    if (!free_.empty()) {
      s = free_.back();
      free_.pop_back();
      std::copy(simplex.begin(), simplex.end(), vertices_.begin() + static_cast<size_t>(s) * (dim_ + 1));
      std::copy(sphere.begin(), sphere.end(), spheres_.begin() + static_cast<size_t>(s) * (dim_ + 1));
    } else {
      s = static_cast<int>(vertices_.size() / (dim_ + 1));
      vertices_.insert(vertices_.end(), simplex.begin(), simplex.end());
      spheres_.insert(spheres_.end(), sphere.begin(), sphere.end());
    }
    active_.push_back(s);
  }

  int dim_;
  const std::vector<double>& rows_;
  std::vector<int> vertices_;
  std::vector<double> spheres_; // centre, then squared radius
  std::vector<int> active_;
  std::vector<int> free_;
  // Holds dim row numbers per face, forming the boundary of the current cavity.
  std::vector<int> faces_;
  std::vector<int> scratch_;
  std::vector<int> newSimplex_;
  std::vector<double> newSphere_;
  mutable std::vector<double> system_;
  bool degenerate_ = false;
};

// Each row has dim + 1 doubles, coordinates then value. neighbour marks, by row number, the sites
// that are neighbours of the current query.
struct TSiteSet {
  int dim = 0;
  int count = 0;
  std::vector<double> rows;           // row 0 query, 1..count sites, then the super-simplex
  std::vector<double> origin;         // the caller's minimum corner
  std::vector<double> minimum, range; // relative to the origin
  std::vector<char> neighbour;

  // The first of the dim + 1 super-simplex rows.
  int SuperRow() const { return count + 1; }
};

// The one site set that every value query reads; init replaces it and free releases it.
std::unique_ptr<TSiteSet> activeSet;

// Example in 2-D with range r on both axes, relative to the zero minimum: the vertices are (5r,
// -r), (-r, 5r) and (-r, -r). The hypotenuse x + y = 4r lies beyond the box corner (r, r). Every
// super vertex has value 0.
void BuildSuperSimplex(TSiteSet& set) {
  const int dim = set.dim;
  for (int i = 0; i <= dim; ++i) {
    double* row = &set.rows[static_cast<size_t>(set.SuperRow() + i) * (dim + 1)];
    for (int c = 0; c < dim; ++c)
      row[c] = set.minimum[c] - set.range[c];
    if (i < dim)
      row[i] = set.minimum[i] + (3 * dim - 1) * set.range[i];
    row[dim] = 0;
  }
}

// The determinant of dim edge vectors divided by dim! is a simplex volume.
double Factorial(int k) {
  double f = 1;
  for (int i = 2; i <= k; ++i)
    f *= i;
  return f;
}

struct TNeighbourWeights {
  std::vector<int> rows;
  std::vector<double> weights;

  // A site can get shares from several simplices, and the linear search sums them under one entry.
  void Add(int row, double weight) {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i] == row) {
        weights[i] += weight;
        return;
      }
    }
    rows.push_back(row);
    weights.push_back(weight);
  }
};

// Adds the volumes that simplex s of the tessellation without p gives up to
// p's cell. False when a super-simplex vertex is involved or the geometry
// degenerates.
bool AddStolenVolumes(const TSiteSet& set, const TTessellation& tess, int s, const double* p,
                      TNeighbourWeights& weights) {
  const int dim = set.dim;
  const int* v = tess.Vertices(s);
  std::vector<double> edges(static_cast<size_t>(dim) * dim);
  const double* last = tess.Row(v[dim]);
  for (int k = 0; k < dim; ++k) {
    const double* row = tess.Row(v[k]);
    for (int c = 0; c < dim; ++c)
      edges[static_cast<size_t>(k) * dim + c] = row[c] - last[c];
  }
  // Edges run from the last vertex. The determinant is dim! times the signed volume; only its sign
  // is used below, to orient the shares.
  const double volume = SmallDeterminant(edges, dim);
  if (volume == 0 || !std::isfinite(volume))
    return false;
  const double parity = dim % 2 == 0 ? 1 : -1;
  const double sign = (volume > 0 ? 1 : -1) * parity;

  std::vector<std::vector<double>> replaced(dim + 1);
  std::vector<int> others;
  // replaced[j] is the centre of the sphere through p and the face opposite v[j].
  for (int j = 0; j <= dim; ++j) {
    others.clear();
    for (int i = 0; i <= dim; ++i)
      if (i != j)
        others.push_back(v[i]);
    if (!tess.Circumcentre(others, dim, p, replaced[j]))
      return false;
  }
  const double* centre = tess.Sphere(s);
  const double divisor = Factorial(dim) * sign;
  std::vector<double> rows(static_cast<size_t>(dim) * dim);
  for (int j = 0; j <= dim; ++j) {
    for (int r = 0; r < dim; ++r) {
      // For vertex v[j], the rows are the centres of the dim faces that contain v[j], taken
      // cyclically after j, each minus the old centre. Their determinant divided by dim! gives
      // v[j]'s share.
      const std::vector<double>& c = replaced[(j + 1 + r) % (dim + 1)];
      for (int col = 0; col < dim; ++col)
        rows[static_cast<size_t>(r) * dim + col] = c[col] - centre[col];
    }
    // For odd dim, parity^(j+1) alternates the sign with j to match the cyclic order of the rows.
    // For even dim it stays 1.
    const double orientation = std::pow(parity, j + 1);
    const double share = SmallDeterminant(rows, dim) / (divisor * orientation);
    // A super-simplex vertex among the shares makes the query fail, rather than blending in its
    // value of 0.
    if (v[j] >= set.SuperRow())
      return false;
    weights.Add(v[j], share);
  }
  return true;
}

} // namespace

bool simplex_interp_init(const double* const* sites, int n, int N, const double* const bounds[2]) {
  simplex_interp_free();
  // N must be at least 2, and sites may be null only when n is 0. Because free runs first, a
  // failed init leaves no active set.
  if (N < 2 || n < 0 || (n > 0 && !sites) || !bounds || !bounds[0] || !bounds[1])
    return false;
  auto set = std::make_unique<TSiteSet>();
  set->dim = N;
  set->count = n;
  set->rows.assign(static_cast<size_t>(n + N + 2) * (N + 1), 0.0);
  // The box starts from the caller's bounds and widens to take in every site.
  set->minimum.assign(bounds[0], bounds[0] + N);
  std::vector<double> maximum(bounds[1], bounds[1] + N);
  for (int i = 0; i < n; ++i) {
    double* row = &set->rows[static_cast<size_t>(i + 1) * (N + 1)];
    // Each site supplies N coordinates followed by its value.
    std::copy(sites[i], sites[i] + N + 1, row);
    for (int c = 0; c < N; ++c) {
      maximum[c] = std::max(maximum[c], row[c]);
      set->minimum[c] = std::min(set->minimum[c], row[c]);
    }
  }
  set->range.resize(N);
  for (int c = 0; c < N; ++c) {
    set->range[c] = maximum[c] - set->minimum[c];
    // A flat extent would make the enclosing simplex flat as well.
    if (!(set->range[c] > 0))
      set->range[c] = 1;
  }
  // Sphere centres come from differences of squared lengths, which lose
  // their digits far from the origin (map coordinates in the millions):
  // the tessellation works relative to the minimum corner.
  set->origin = set->minimum;
  set->minimum.assign(N, 0.0);
  for (int i = 0; i < n; ++i) {
    double* row = &set->rows[static_cast<size_t>(i + 1) * (N + 1)];
    for (int c = 0; c < N; ++c) {
      row[c] -= set->origin[c];
      // Each coordinate moves by (0.5 - u) * 1e-6, with u taken from Next() scaled by MaxValue.
      // This makes exact ties between sites unlikely.
      const double u = RuntimeRandom().Next() * (1.0 / TRuntimeRandom::MaxValue);
      row[c] += (0.5 - u) * 1e-6;
    }
  }
  BuildSuperSimplex(*set);
  // neighbour is indexed by row and covers the query, the sites and the super rows.
  set->neighbour.assign(n + N + 2, 0);
  activeSet = std::move(set);
  return true;
}

bool simplex_interp_value(const double* point, double* value) {
  if (!activeSet || !point || !value)
    return false;
  TSiteSet& set = *activeSet;
  const int dim = set.dim;
  for (int c = 0; c < dim; ++c)
    set.rows[c] = point[c] - set.origin[c];
  const double* p = set.rows.data();
  TTessellation tess(dim, set.rows);

  // The simplices around p in the tessellation of p and the sites.
  tess.Reset(set.SuperRow(), set.minimum, set.range);
  // Pass one inserts p first, then every site with keepRow 0. The active set ends as p's star, and
  // its site vertices are p's neighbours.
  tess.Insert(0, -1);
  for (int row = 1; row <= set.count; ++row)
    tess.Insert(row, 0);
  std::fill(set.neighbour.begin(), set.neighbour.end(), 0);
  for (int s : tess.Active()) {
    const int* v = tess.Vertices(s);
    for (int i = 0; i <= dim; ++i)
      if (v[i] >= 1 && v[i] <= set.count)
        set.neighbour[v[i]] = 1;
  }
  if (tess.Degenerate())
    return false;

  // The same neighbourhood without p, and the volume p takes from each cell.
  tess.Reset(set.SuperRow(), set.minimum, set.range);
  // Pass two rebuilds the tessellation from those neighbours alone. Each simplex whose sphere
  // holds p hands volume to its vertices.
  for (int row = 1; row <= set.count; ++row)
    if (set.neighbour[row])
      tess.Insert(row, -1);
  if (tess.Degenerate())
    return false;
  TNeighbourWeights weights;
  for (int s : tess.Active()) {
    if (tess.Holds(s, p) && !AddStolenVolumes(set, tess, s, p, weights))
      return false;
  }
  double sum = 0;
  for (double w : weights.weights)
    sum += w;
  // No shares, or a zero or non-finite total, gives no usable mean, so the query fails.
  if (weights.rows.empty() || sum == 0 || !std::isfinite(sum))
    return false;
  double result = 0;
  for (size_t i = 0; i < weights.rows.size(); ++i)
    result += weights.weights[i] / sum * tess.Row(weights.rows[i])[dim];
  *value = result;
  return true;
}

void simplex_interp_free() { activeSet.reset(); }
