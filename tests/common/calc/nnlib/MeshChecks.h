/*
 * Gives tests plain double-precision geometry that does not depend on the triangulation code: a
 * point type, an orientation sign, an in-circle test with a relative tolerance, a convex hull, and
 * seeded random points. The hull sorts point indices by x then y and builds the lower and upper
 * chains in one shared buffer. RandomPoints gives the same points for the same seed, so the tests
 * can be repeated exactly.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// Independent geometry for checking triangulations in tests.
namespace meshcheck {

struct P {
  double x, y;
};

// Twice the signed area of (a, b, c): positive when c lies left of the line from a to b, zero when
// the three points are collinear.
inline double Orient(P a, P b, P c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Strictly inside the circumcircle of the counter-clockwise (a, b, c), with
// a relative margin against rounding.
inline bool InCircle(P a, P b, P c, P d) {
  const double adx = a.x - d.x, ady = a.y - d.y;
  const double bdx = b.x - d.x, bdy = b.y - d.y;
  const double cdx = c.x - d.x, cdy = c.y - d.y;
  const double ad = adx * adx + ady * ady, bd = bdx * bdx + bdy * bdy, cd = cdx * cdx + cdy * cdy;
  const double det = adx * (bdy * cd - bd * cdy) - ady * (bdx * cd - bd * cdx) + ad * (bdx * cdy - bdy * cdx);
  // Scales the threshold to the size of the terms, so the rounding margin is the same at any
  // coordinate magnitude.
  const double scale = (std::fabs(adx) + std::fabs(ady)) * (std::fabs(bdx) + std::fabs(bdy)) *
                       (std::fabs(cdx) + std::fabs(cdy)) * (ad + bd + cd);
  return det > 1e-10 * scale;
}

// Vertex indices of the convex hull, counter-clockwise, without collinear points.
inline std::vector<int> Hull(const std::vector<P>& pts) {
  std::vector<int> ids(pts.size());
  for (size_t i = 0; i < ids.size(); ++i)
    ids[i] = static_cast<int>(i);
  std::sort(ids.begin(), ids.end(),
            [&](int a, int b) { return pts[a].x != pts[b].x ? pts[a].x < pts[b].x : pts[a].y < pts[b].y; });
  std::vector<int> hull(2 * ids.size());
  size_t k = 0;
  for (size_t i = 0; i < ids.size(); ++i) {
    // Using <= 0 also pops collinear points, so only the corners of the hull are kept.
    while (k >= 2 && Orient(pts[hull[k - 2]], pts[hull[k - 1]], pts[ids[i]]) <= 0)
      --k;
    hull[k++] = ids[i];
  }
  // Walks back over the sorted points to build the upper chain. lower is one past the end of the
  // lower chain, so popping never reaches into it.
  for (size_t i = ids.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && Orient(pts[hull[k - 2]], pts[hull[k - 1]], pts[ids[i]]) <= 0)
      --k;
    hull[k++] = ids[i];
  }
  // The last point pushed is the first point again, which closes the loop, so it is dropped.
  hull.resize(k - 1);
  return hull;
}

inline std::vector<P> RandomPoints(int n, unsigned seed, double scale = 1) {
  std::mt19937 gen(seed);
  // Each coordinate is uniform in [0, scale), so every point lies in that square.
  std::uniform_real_distribution<double> u(0, scale);
  std::vector<P> pts(n);
  for (P& p : pts)
    p = {u(gen), u(gen)};
  return pts;
}

} // namespace meshcheck
