/*
 * Checks a triangulate routine that takes and returns triangulateio records, run with the switches
 * "eznCQ" unless a test passes others. Triangulate packs the points as x,y pairs, calls the
 * routine and leaves the status and output in a Mesh, whose destructor frees the four output
 * arrays with trifree. ExpectSoundMesh then checks the properties interpolation depends on: points
 * copied unchanged, counter-clockwise triangles with empty circumcircles, symmetric neighbour
 * lists that share their edge, edges with a negative neighbour having every point to their left,
 * and triangles that cover the hull's area. The tests feed it random clouds, grids, degenerate and
 * duplicated points, rejected switches and far-off map coordinates.
 */
#include "MeshChecks.h"
#include "calc/nnlib/triangle.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

using meshcheck::P;

namespace {

// Holds one run's status and output; out starts zeroed, so the routine receives an empty output
// record.
struct Mesh {
  int status = 0;
  triangulateio out{};
  ~Mesh() {
    trifree(out.pointlist);
    trifree(out.trianglelist);
    trifree(out.neighborlist);
    trifree(out.edgelist);
  }
  // Reads vertex k of triangle t from the flat list of three indices per triangle, e.g. t = 2, k =
  // 1 reads entry 7.
  int Vertex(int t, int k) const { return out.trianglelist[3 * t + k]; }
  // ExpectSoundMesh checks that entry k is the triangle across the edge opposite vertex k;
  // negative entries mark hull edges.
  int Neighbour(int t, int k) const { return out.neighborlist[3 * t + k]; }
};

// xy must outlive the call because in.pointlist points into it, and every other field of in stays
// zeroed, so only points are passed.
void Triangulate(const std::vector<P>& pts, Mesh& mesh, const char* switches = "eznCQ") {
  std::vector<double> xy;
  for (const P& p : pts) {
    xy.push_back(p.x);
    xy.push_back(p.y);
  }
  triangulateio in{};
  in.numberofpoints = static_cast<int>(pts.size());
  in.pointlist = xy.data();
  mesh.status = triangulate(switches, &in, &mesh.out, nullptr);
}

// Everything the interpolation code relies on, checked independently.
void ExpectSoundMesh(const std::vector<P>& pts, const Mesh& mesh) {
  const triangulateio& out = mesh.out;
  // A failed ASSERT here returns from this helper only, so the calling test still runs its own
  // checks.
  ASSERT_EQ(mesh.status, 0);
  ASSERT_EQ(out.numberofpoints, static_cast<int>(pts.size()));
  for (size_t i = 0; i < pts.size(); ++i) {
    EXPECT_EQ(out.pointlist[2 * i], pts[i].x);
    EXPECT_EQ(out.pointlist[2 * i + 1], pts[i].y);
  }
  const int nt = out.numberoftriangles;
  double area = 0;
  for (int t = 0; t < nt; ++t) {
    const P a = pts[mesh.Vertex(t, 0)], b = pts[mesh.Vertex(t, 1)], c = pts[mesh.Vertex(t, 2)];
    // Orient gives twice the signed area, positive for counter-clockwise order; the grid test
    // expects 1.0 for its half-unit triangles.
    const double twice = meshcheck::Orient(a, b, c);
    EXPECT_GT(twice, 0) << "triangle " << t << " not counter-clockwise or flat";
    area += twice / 2;
    // The triangle's own vertices are in pts and lie on its circle, so this passes only if
    // InCircle is false for points exactly on the circle; the co-circular and duplicate tests rely
    // on the same.
    for (size_t d = 0; d < pts.size(); ++d)
      EXPECT_FALSE(meshcheck::InCircle(a, b, c, pts[d])) << "point " << d << " in circle of " << t;
    for (int k = 0; k < 3; ++k) {
      const int u = mesh.Neighbour(t, k);
      // The edge opposite vertex k joins the other two, e.g. k = 0 gives vertices 1 and 2 in that
      // order.
      const int e0 = mesh.Vertex(t, (k + 1) % 3), e1 = mesh.Vertex(t, (k + 2) % 3);
      // A negative neighbour marks a hull edge; the -1e-12 slack below lets collinear boundary
      // points, such as a grid's, pass despite rounding.
      if (u < 0) {
        // A hull edge: every point on its left or on its line.
        for (const P& q : pts)
          EXPECT_GE(meshcheck::Orient(pts[e0], pts[e1], q), -1e-12);
        continue;
      }
      // The neighbour index must name a real triangle before it is used to read that triangle's
      // own neighbour list.
      ASSERT_LT(u, nt);
      // back becomes the slot in u that points to t, and stays -1 if u does not list t.
      int back = -1;
      for (int j = 0; j < 3; ++j)
        if (mesh.Neighbour(u, j) == t)
          back = j;
      ASSERT_GE(back, 0) << "neighbour lists not symmetric";
      // Compared as sets because the neighbour walks the shared edge in the opposite direction.
      const std::set<int> mine{e0, e1};
      const std::set<int> theirs{mesh.Vertex(u, (back + 1) % 3), mesh.Vertex(u, (back + 2) % 3)};
      EXPECT_EQ(mine, theirs) << "neighbours do not share the edge opposite the vertex";
    }
  }
  // The fan from hull[0] over consecutive hull vertices adds up the hull's area; the tolerance is
  // relative so it also holds for the tiny triangles of the map-coordinate test.
  const std::vector<int> hull = meshcheck::Hull(pts);
  double hullArea = 0;
  for (size_t i = 1; i + 1 < hull.size(); ++i)
    hullArea += meshcheck::Orient(pts[hull[0]], pts[hull[i]], pts[hull[i + 1]]) / 2;
  EXPECT_NEAR(area, hullArea, 1e-9 * hullArea) << "triangles do not cover the hull";
}

// Places nx * ny points at half-integer coordinates with x varying fastest, so point (i, j) has
// index j * nx + i; Grid(10, 10) spans 0.5 to 9.5 on both axes.
std::vector<P> Grid(int nx, int ny) {
  std::vector<P> pts;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i)
      pts.push_back({0.5 + i, 0.5 + j});
  return pts;
}

} // namespace

// For n points in general position with h hull vertices a triangulation has 2n-2-h triangles and
// 3n-3-h edges, e.g. n = 150 and h = 12 give 286 and 435; the h hull edges must be exactly the
// negative entries of neighborlist.
TEST(Triangulate, RandomPointsAreDelaunayWithEulerCounts) {
  for (unsigned seed : {1u, 2u, 3u}) {
    const std::vector<P> pts = meshcheck::RandomPoints(150, seed, 10);
    Mesh mesh;
    Triangulate(pts, mesh);
    ExpectSoundMesh(pts, mesh);
    const int n = static_cast<int>(pts.size());
    const int h = static_cast<int>(meshcheck::Hull(pts).size());
    EXPECT_EQ(mesh.out.numberoftriangles, 2 * n - 2 - h);
    EXPECT_EQ(mesh.out.numberofedges, 3 * n - 3 - h);
    int hullEdges = 0;
    for (int i = 0; i < 3 * mesh.out.numberoftriangles; ++i)
      hullEdges += mesh.out.neighborlist[i] < 0;
    EXPECT_EQ(hullEdges, h) << "-1 must mark exactly the hull edges";
  }
}

// The 36 boundary points count as hull points in 2*100-2-36 = 162, and the 36 unit edges around
// the 9 x 9 square are the hull edges.
TEST(Triangulate, RegularGridIsCoveredWithoutSlivers) {
  const std::vector<P> pts = Grid(10, 10);
  Mesh mesh;
  Triangulate(pts, mesh);
  ExpectSoundMesh(pts, mesh);
  // 81 unit squares, two triangles each, every triangle of area 1/2.
  ASSERT_EQ(mesh.out.numberoftriangles, 162);
  // Orient 1.0 is twice an area of 1/2, so the 162 triangles each have area 1/2 and together fill
  // the 81 squares.
  for (int t = 0; t < 162; ++t)
    EXPECT_DOUBLE_EQ(meshcheck::Orient(pts[mesh.Vertex(t, 0)], pts[mesh.Vertex(t, 1)], pts[mesh.Vertex(t, 2)]), 1.0);
  int hullEdges = 0;
  for (int i = 0; i < 3 * 162; ++i)
    hullEdges += mesh.out.neighborlist[i] < 0;
  EXPECT_EQ(hullEdges, 36);
}

// Seven points with six on the hull give 2*7-2-6 = 6 triangles, and ExpectSoundMesh requires them
// counter-clockwise whatever order the input uses.
TEST(Triangulate, ClockwiseInputGivesCounterClockwiseTriangles) {
  // A hexagon listed clockwise, with its centre.
  std::vector<P> pts;
  for (int k = 0; k < 6; ++k)
    pts.push_back({std::cos(-k * M_PI / 3 + 0.1), std::sin(-k * M_PI / 3 + 0.1)});
  pts.push_back({0.05, -0.02});
  Mesh mesh;
  Triangulate(pts, mesh);
  ExpectSoundMesh(pts, mesh);
  EXPECT_EQ(mesh.out.numberoftriangles, 6);
}

// Copies of points 0, 3, 6, 9 and 12 are appended as indices 30 to 34; the triangle count must
// match the run without them, and since each index's count is 0 or 1, exactly one of each pair may
// appear.
TEST(Triangulate, ExactDuplicatesStayListedButInNoTriangle) {
  std::vector<P> pts = meshcheck::RandomPoints(30, 7);
  Mesh plain;
  Triangulate(pts, plain);
  const int triangles = plain.out.numberoftriangles;
  for (int i = 0; i < 5; ++i)
    pts.push_back(pts[3 * i]);
  Mesh mesh;
  Triangulate(pts, mesh);
  ExpectSoundMesh(pts, mesh);
  EXPECT_EQ(mesh.out.numberoftriangles, triangles);
  std::set<int> used;
  for (int i = 0; i < 3 * mesh.out.numberoftriangles; ++i)
    used.insert(mesh.out.trianglelist[i]);
  EXPECT_EQ(used.size(), 30u) << "each group of equal points is one vertex";
  for (int i = 0; i < 5; ++i)
    EXPECT_NE(used.count(3 * i), used.count(30 + i));
}

// Each case lacks three points off one line: empty, two points, those two twice, five on a
// diagonal, three on a vertical line, and three collinear only up to rounding; all must succeed,
// keep every point and produce nothing.
TEST(Triangulate, NothingToTriangulateGivesNoTriangles) {
  const std::vector<std::vector<P>> cases = {
      {},
      {{0, 0}, {1, 1}},
      {{0, 0}, {1, 1}, {0, 0}, {1, 1}},
      {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {0.5, 0.5}},
      {{0, 1}, {0, 2}, {0, 5}},
      {{0.1, 0.3}, {0.2, 0.6}, {0.3, 0.9}}, // collinear up to rounding
  };
  for (const auto& pts : cases) {
    Mesh mesh;
    Triangulate(pts, mesh);
    EXPECT_EQ(mesh.status, 0);
    EXPECT_EQ(mesh.out.numberofpoints, static_cast<int>(pts.size()));
    EXPECT_EQ(mesh.out.numberoftriangles, 0);
    EXPECT_EQ(mesh.out.numberofedges, 0);
  }
}

// All twelve points lie on the hull, giving 2*12-2-12 = 10 triangles that share one circumcircle,
// which the Delaunay check accepts only because points on it do not count as inside.
TEST(Triangulate, CoCircularPointsGetValidTriangles) {
  // Twelve points on one circle and the centre: a fan of co-circular quads.
  std::vector<P> pts;
  for (int k = 0; k < 12; ++k)
    pts.push_back({std::cos(k * M_PI / 6), std::sin(k * M_PI / 6)});
  Mesh mesh;
  Triangulate(pts, mesh);
  ExpectSoundMesh(pts, mesh);
  EXPECT_EQ(mesh.out.numberoftriangles, 10);
}

// Each rejected switch string must give status -1 with no triangles and a null triangle list; a
// segment list under the p switch is refused the same way.
TEST(Triangulate, SwitchesAndSegmentsOutsideTheSupportedSetAreErrors) {
  const std::vector<P> pts = Grid(3, 3);
  for (const char* bad : {"eznCQX", "q30", "eznCQa0.1"}) {
    Mesh mesh;
    Triangulate(pts, mesh, bad);
    EXPECT_EQ(mesh.status, -1) << bad;
    EXPECT_EQ(mesh.out.numberoftriangles, 0);
    EXPECT_EQ(mesh.out.trianglelist, nullptr);
  }
  std::vector<double> xy{0, 0, 1, 0, 0, 1};
  int segments[2] = {0, 1};
  triangulateio in{};
  in.numberofpoints = 3;
  in.pointlist = xy.data();
  in.numberofsegments = 1;
  in.segmentlist = segments;
  triangulateio out{};
  EXPECT_EQ(triangulate("peznCQ", &in, &out, nullptr), -1);
}

// Without z the vertices are numbered from 1, so the single triangle lists 1, 2 and 3, while -1
// still marks a hull edge rather than an offset index.
TEST(Triangulate, OneBasedNumberingWithoutZ) {
  const std::vector<P> pts = {{0, 0}, {1, 0}, {0, 1}};
  Mesh mesh;
  Triangulate(pts, mesh, "enCQ");
  ASSERT_EQ(mesh.status, 0);
  ASSERT_EQ(mesh.out.numberoftriangles, 1);
  std::set<int> ids(mesh.out.trianglelist, mesh.out.trianglelist + 3);
  EXPECT_EQ(ids, (std::set<int>{1, 2, 3}));
  EXPECT_EQ(mesh.out.neighborlist[0], -1);
}

// Point 50 sits eps from point 10 and point 51 a relative eps from point 20; at each eps the count
// must match the plain run, 50 distinct vertices must be used and exactly one of each pair.
TEST(Triangulate, PointsWithinRoundingOfAnotherCountAsDuplicates) {
  // qhull cannot separate points this close; without merging them the
  // whole triangulation would be lost.
  std::vector<P> pts = meshcheck::RandomPoints(50, 3);
  Mesh plain;
  Triangulate(pts, plain);
  for (double eps : {1e-11, 1e-13, 1e-16}) {
    std::vector<P> close = pts;
    close.push_back({pts[10].x + eps, pts[10].y + eps / 2});
    close.push_back({pts[20].x * (1 + eps), pts[20].y});
    Mesh mesh;
    Triangulate(close, mesh);
    ASSERT_EQ(mesh.out.numberoftriangles, plain.out.numberoftriangles) << eps;
    std::set<int> used(mesh.out.trianglelist, mesh.out.trianglelist + 3 * mesh.out.numberoftriangles);
    EXPECT_EQ(used.size(), 50u);
    EXPECT_NE(used.count(10), used.count(50));
    EXPECT_NE(used.count(20), used.count(51));
  }
  // Far enough apart to be told apart: both are vertices.
  std::vector<P> apart = pts;
  // At 1e-7 the new point is a vertex of its own; two more triangles is 2n-2-h with n up by one
  // and h unchanged.
  apart.push_back({pts[10].x + 1e-7, pts[10].y + 0.5e-7});
  Mesh mesh;
  Triangulate(apart, mesh);
  EXPECT_EQ(mesh.out.numberoftriangles, plain.out.numberoftriangles + 2);
}

// Both sets are shrunk by 0.01 and moved near 6.5e6 and 4.2e7, so spacings are tiny next to the
// coordinates; the grid must still give 162 triangles and the cloud the Euler count.
TEST(Triangulate, MapCoordinatesFarFromTheOrigin) {
  std::vector<P> grid = Grid(10, 10), cloud = meshcheck::RandomPoints(100, 4, 30);
  for (std::vector<P>* pts : {&grid, &cloud})
    for (P& p : *pts)
      p = {6.5e6 + p.x * 0.01, 4.2e7 + p.y * 0.01};
  Mesh gridMesh, cloudMesh;
  Triangulate(grid, gridMesh);
  Triangulate(cloud, cloudMesh);
  ExpectSoundMesh(grid, gridMesh);
  ExpectSoundMesh(cloud, cloudMesh);
  EXPECT_EQ(gridMesh.out.numberoftriangles, 162);
  EXPECT_EQ(cloudMesh.out.numberoftriangles, 2 * 100 - 2 - static_cast<int>(meshcheck::Hull(cloud).size()));
}
