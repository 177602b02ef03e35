/*
 * Checks the delaunay module against brute-force geometry. It covers the fields of the
 * triangulation record, point location from valid and out-of-range start triangles, the
 * circumcircle search, and collinear or empty input. Each triangulation is held by a unique_ptr
 * whose deleter calls delaunay_free. The input points stay owned by the test's vector, which the
 * record points into.
 */
#include "MeshChecks.h"
#include "calc/nnlib/delaunay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

namespace {

struct DelaunayDeleter {
  void operator()(delaunay* d) const { delaunay_free(d); }
};
using Triangulation = std::unique_ptr<delaunay, DelaunayDeleter>;

std::vector<point> ToPoints(const std::vector<meshcheck::P>& pts) {
  std::vector<point> out;
  for (const auto& p : pts)
    out.push_back({p.x, p.y, 0});
  return out;
}

// Counts p as inside or on triangle t when it is not to the right of any edge by more than 1e-12,
// treating the vertices as counter-clockwise. Because the tolerance is absolute, a point on a
// shared edge counts for both triangles.
bool Holds(const delaunay* d, int t, const point& p) {
  const int* v = d->triangles[t].vids;
  for (int k = 0; k < 3; ++k) {
    const point& a = d->points[v[k]];
    const point& b = d->points[v[(k + 1) % 3]];
    if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) < -1e-12)
      return false;
  }
  return true;
}

} // namespace

TEST(Delaunay, RecordMirrorsTheTriangulation) {
  std::vector<point> pts = ToPoints(meshcheck::RandomPoints(60, 5, 3));
  const Triangulation d(delaunay_triangulate(static_cast<int>(pts.size()), pts.data(), 0, nullptr, 0, nullptr));
  ASSERT_NE(d, nullptr);
  // The record points into the caller's array instead of keeping its own copy, so pts must outlive
  // d.
  EXPECT_EQ(d->points, pts.data());
  EXPECT_EQ(d->first_id, -1);
  ASSERT_GT(d->ntriangles, 0);
  std::vector<int> uses(pts.size(), 0);
  for (int t = 0; t < d->ntriangles; ++t) {
    for (int v : d->triangles[t].vids) {
      ++uses[v];
      const point& p = pts[v];
      // Every vertex must lie on the stored circumcircle of each triangle it belongs to, within
      // 1e-9.
      EXPECT_NEAR(std::hypot(p.x - d->circles[t].x, p.y - d->circles[t].y), d->circles[t].r, 1e-9);
    }
  }
  for (size_t i = 0; i < pts.size(); ++i) {
    // The per-point triangle lists must have exactly as many entries as there are vertex uses, and
    // each listed triangle must contain that point.
    ASSERT_EQ(d->n_point_triangles[i], uses[i]);
    for (int k = 0; k < uses[i]; ++k) {
      const int* v = d->triangles[d->point_triangles[i][k]].vids;
      EXPECT_TRUE(v[0] == static_cast<int>(i) || v[1] == static_cast<int>(i) || v[2] == static_cast<int>(i));
    }
  }
  EXPECT_GT(d->nedges, 0);
}

TEST(Delaunay, LocateWalksToTheHoldingTriangleAndStopsAtTheHull) {
  std::vector<point> pts = ToPoints(meshcheck::RandomPoints(80, 9, 1));
  const Triangulation d(delaunay_triangulate(static_cast<int>(pts.size()), pts.data(), 0, nullptr, 0, nullptr));
  ASSERT_NE(d, nullptr);
  const std::vector<meshcheck::P> probes = meshcheck::RandomPoints(200, 10, 1);
  for (const auto& q : probes) {
    const point p{q.x, q.y, 0};
    bool insideAny = false;
    for (int t = 0; t < d->ntriangles; ++t)
      insideAny = insideAny || Holds(d.get(), t, p);
    // Includes start triangles below zero and past the end, so the walk must still work when given
    // a start outside the valid range.
    for (int start : {-5, 0, d->ntriangles - 1, d->ntriangles + 3}) {
      const int t = delaunay_locate_point(d.get(), &p, start);
      if (insideAny) {
        ASSERT_GE(t, 0);
        EXPECT_TRUE(Holds(d.get(), t, p));
      } else {
        // A probe outside every triangle must give -1 from any start.
        EXPECT_EQ(t, -1);
      }
    }
  }
  const point far{5, 5, 0};
  EXPECT_EQ(delaunay_locate_point(d.get(), &far, 0), -1);
}

TEST(Delaunay, CircleSearchFindsExactlyTheCirclesHoldingThePoint) {
  std::vector<point> pts = ToPoints(meshcheck::RandomPoints(100, 12, 1));
  const Triangulation d(delaunay_triangulate(static_cast<int>(pts.size()), pts.data(), 0, nullptr, 0, nullptr));
  ASSERT_NE(d, nullptr);
  // Inside the hull the circles holding a point form one connected cavity,
  // so the flood fill finds them all; outside it finds a connected part.
  const std::vector<point> probes = {{0.5, 0.5, 0},   {0.3, 0.71, 0}, {0.999, 0.01, 0},
                                     {0.52, 0.49, 0}, {1.02, 0.5, 0}, {-0.05, -0.05, 0}};
  for (const point& p : probes) {
    const bool inside = p.x > 0 && p.x < 1 && p.y > 0 && p.y < 1;
    // Clears the flags before every search, so marks left by an earlier call cannot change this
    // result.
    std::fill(d->flags, d->flags + d->ntriangles, 0);
    int n = 0;
    int* ids = nullptr;
    delaunay_find_circles(d.get(), &p, &n, &ids);
    std::set<int> found(ids, ids + n);
    std::set<int> expected;
    for (int t = 0; t < d->ntriangles; ++t)
      if (circle_contains(&d->circles[t], &p))
        expected.insert(t);
    // Exact equality is required only inside the unit square. Outside, the result only has to be
    // non-empty, free of duplicates and made of circles that really contain the point.
    if (inside) {
      EXPECT_EQ(found, expected) << p.x << "," << p.y;
    }
    EXPECT_FALSE(found.empty());
    for (int t : found)
      EXPECT_TRUE(expected.count(t));
    EXPECT_EQ(static_cast<size_t>(n), found.size()) << "no triangle twice";
  }
  std::fill(d->flags, d->flags + d->ntriangles, 0);
  const point beyond{50, 50, 0};
  int n = -1;
  int* ids = nullptr;
  delaunay_find_circles(d.get(), &beyond, &n, &ids);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(d->first_id, -1);
}

TEST(Delaunay, CollinearInputHasNoTrianglesToRead) {
  // All four points lie on the line y = x, so no triangle can be formed.
  std::vector<point> pts = {{0, 0, 1}, {1, 1, 2}, {2, 2, 3}, {3, 3, 4}};
  const Triangulation d(delaunay_triangulate(4, pts.data(), 0, nullptr, 0, nullptr));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->ntriangles, 0);
  const point p{1.5, 1.5, 0};
  EXPECT_EQ(delaunay_locate_point(d.get(), &p, 0), -1);
  int n = -1;
  int* ids = nullptr;
  delaunay_find_circles(d.get(), &p, &n, &ids);
  EXPECT_EQ(n, 0);
  // With zero points there is nothing to triangulate, and the call gives null.
  EXPECT_EQ(delaunay_triangulate(0, pts.data(), 0, nullptr, 0, nullptr), nullptr);
}
