/*
 * Interpolates z at output points from scattered data. The caller's data are copied and optionally
 * thinned to one averaged point per occupied grid cell. A regular output grid over the data is
 * built when the caller supplies none. Data and outputs are shifted to the data's centre and
 * optionally scaled, by a minimal ellipse or to a square box, before natural-neighbour or linear
 * interpolation. The outputs' original x and y are then written back, so only z changes.
 */
#include "calc/nnlib/minell.h"
#include "calc/nnlib/nn.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Starts inverted so the first point sets every bound.
struct TBox {
  double xmin = DBL_MAX, xmax = -DBL_MAX, ymin = DBL_MAX, ymax = -DBL_MAX;

  static TBox Of(const std::vector<point>& points) {
    TBox box;
    for (const point& p : points) {
      box.xmin = std::fmin(box.xmin, p.x);
      box.xmax = std::fmax(box.xmax, p.x);
      box.ymin = std::fmin(box.ymin, p.y);
      box.ymax = std::fmax(box.ymax, p.y);
    }
    return box;
  }
};

// Averages of the points in each occupied cell of an nx by ny grid over their
// bounding box, cells taken row by row.
std::vector<point> Thin(const std::vector<point>& points, int nx, int ny) {
  const TBox box = TBox::Of(points);
  // A zero width, from one column or from data with no x spread, puts every point in column 0.
  const double wx = nx > 1 ? (box.xmax - box.xmin) / nx : 0;
  const double wy = ny > 1 ? (box.ymax - box.ymin) / ny : 0;
  std::vector<point> sums(static_cast<size_t>(nx) * ny, point{0, 0, 0});
  std::vector<int> counts(sums.size(), 0);
  for (const point& p : points) {
    int i = wx > 0 ? static_cast<int>((p.x - box.xmin) / wx) : 0;
    int j = wy > 0 ? static_cast<int>((p.y - box.ymin) / wy) : 0;
    // The clamp keeps points on the top edge in the last cell. For example, x from 0 to 10 with nx
    // 5 gives width 2, and x = 10 yields i = 5, which becomes 4.
    i = std::min(std::max(i, 0), nx - 1);
    j = std::min(std::max(j, 0), ny - 1);
    point& sum = sums[static_cast<size_t>(j) * nx + i];
    sum.x += p.x;
    sum.y += p.y;
    sum.z += p.z;
    ++counts[static_cast<size_t>(j) * nx + i];
  }
  std::vector<point> thinned;
  // Empty cells are dropped, so at most nx*ny averaged points come back, in row order.
  for (size_t c = 0; c < sums.size(); ++c) {
    if (counts[c] > 0)
      thinned.push_back({sums[c].x / counts[c], sums[c].y / counts[c], sums[c].z / counts[c]});
  }
  return thinned;
}

point* MakeGrid(const std::vector<point>& points, int nx, int ny, double zoom) {
  TBox box = TBox::Of(points);
  // Also catches a NaN zoom.
  if (!(zoom > 0))
    zoom = 1;
  if (zoom != 1) {
    const double cx = (box.xmin + box.xmax) / 2, cy = (box.ymin + box.ymax) / 2;
    // Half-widths grow about the centre: zoom 2 on x over 0..10 gives -5..15.
    const double hx = (box.xmax - box.xmin) / 2 * zoom, hy = (box.ymax - box.ymin) / 2 * zoom;
    box = {cx - hx, cx + hx, cy - hy, cy + hy};
  }
  // nx columns span both box ends in nx-1 steps. For example, 0..10 with nx 5 gives step 2.5 and x
  // = 0, 2.5, ..., 10. A single column sits at the centre instead.
  const double stepx = nx > 1 ? (box.xmax - box.xmin) / (nx - 1) : 0;
  const double stepy = ny > 1 ? (box.ymax - box.ymin) / (ny - 1) : 0;
  const double x0 = nx > 1 ? box.xmin : (box.xmin + box.xmax) / 2;
  const double y0 = ny > 1 ? box.ymin : (box.ymin + box.ymax) / 2;
  // Allocated with malloc to match the std::free applied to *pout before a new grid replaces it.
  point* grid = static_cast<point*>(std::malloc(static_cast<size_t>(nx) * ny * sizeof(point)));
  if (!grid)
    throw std::bad_alloc();
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i)
      grid[static_cast<size_t>(j) * nx + i] = {x0 + stepx * i, y0 + stepy * j, 0};
  return grid;
}

} // namespace

int nn_interpolate_scattered(int nin, point* pin, int method, int scaling, int* nout, point** pout, int nx, int ny,
                             int thin, int nxd, int nyd, double wmin, double zoom) {
  // Fewer than three points cannot be triangulated; *pout is left as it was.
  if (nin < 3 || !pin) {
    *nout = 0;
    return 0;
  }
  // Any other method leaves nn_rule unchanged and falls through to linear interpolation.
  if (method == 1)
    nn_rule = SIBSON;
  else if (method == 2)
    nn_rule = NON_SIBSONIAN;

  // The interpolation works on a copy: the caller's points keep their
  // coordinates exactly.
  std::vector<point> input(pin, pin + nin);
  if (thin) {
    // Thinning cells default to the output grid's size.
    if (nxd < 1)
      nxd = nx;
    if (nyd < 1)
      nyd = ny;
    if (nxd < 1 || nyd < 1) {
      *nout = 0;
      return 0;
    }
    input = Thin(input, nxd, nyd);
  }
  // A caller-supplied buffer with a nonzero count is interpolated in place; otherwise any old
  // buffer is freed and a grid is made over the (possibly thinned) data.
  if (!*pout || *nout == 0) {
    if (nx < 1 || ny < 1) {
      *nout = 0;
      return 0;
    }
    std::free(*pout);
    *pout = MakeGrid(input, nx, ny, zoom);
    *nout = nx * ny;
  }
  const int n = *nout;
  point* out = *pout;
  // The output coordinates are saved before the shift and scaling so they can be restored exactly
  // afterwards.
  std::vector<point> placed(out, out + n);

  // Every method is unchanged by a shift of the plane; about the data's
  // centre the triangle and circle arithmetic keeps its digits even for map
  // coordinates in the millions.
  const TBox box = TBox::Of(input);
  const double cx = (box.xmin + box.xmax) / 2, cy = (box.ymin + box.ymax) / 2;
  if (std::isfinite(cx) && std::isfinite(cy)) {
    for (point& p : input) {
      p.x -= cx;
      p.y -= cy;
    }
    for (int i = 0; i < n; ++i) {
      out[i].x -= cx;
      out[i].y -= cy;
    }
  }

  minell* ellipse = nullptr;
  bool scaled = true;
  // Both sets must go through the same ellipse; if either scaling fails, every z becomes NaN and
  // the call returns 0.
  if (scaling == 2) {
    ellipse = min_ellipse_create(static_cast<int>(input.size()), input.data());
    scaled = min_ellipse_scale_points(ellipse, static_cast<int>(input.size()), input.data()) &&
             min_ellipse_scale_points(ellipse, n, out);
  } else if (scaling == 1) {
    // Data of zero width or height (k is NaN) cannot be squared; they are
    // collinear and triangulate to nothing, so interpolate unscaled.
    const double k = points_scale_to_square(static_cast<int>(input.size()), input.data());
    // The outputs take the same k so they stay in the data's frame.
    if (!std::isnan(k))
      points_scale(n, out, k);
  }

  if (!scaled) {
    for (int i = 0; i < n; ++i)
      out[i].z = nn_nan;
  } else if (method == 1 || method == 2) {
    nn_point_interp_points(static_cast<int>(input.size()), input.data(), wmin, n, out);
  } else {
    linear_interp_points(static_cast<int>(input.size()), input.data(), n, out);
  }

  // Undoes the shift and the scaling by copying back the saved coordinates; only z keeps the
  // interpolated result.
  for (int i = 0; i < n; ++i) {
    out[i].x = placed[i].x;
    out[i].y = placed[i].y;
  }
  min_ellipse_free(ellipse);
  return scaled ? 1 : 0;
}
