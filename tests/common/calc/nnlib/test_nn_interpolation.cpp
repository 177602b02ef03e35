/*
 * Tests scattered-data interpolation in the nn library under the linear, Sibson and non-Sibsonian
 * rules, selected by the numbers 0, 1 and 2, each combined with scaling modes 0, 1 and 2. Most
 * tests go through nntest::Interpolate, using unit-square data from Scattered and probes from
 * Probes. Others call nn_interpolate_scattered and nn_point_interp_points directly to cover grid
 * generation, thinning, too few points and weight thresholds, and they exercise the helpers for
 * circles, square scaling, fatal errors and the no-value NaN. nn_point_interp_points reads its
 * rule from the global nn_rule, so a test that changes it must put SIBSON back for the tests that
 * follow.
 */
#include "MeshChecks.h"
#include "NnInterpolation.h"
#include "calc/nnlib/nn.h"
#include "../../../support/MallocOwner.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

double Plane(double x, double y) { return 2 * x - 3 * y + 1; }

// Random points plus the four corners, so the hull is the whole unit square.
std::vector<point> Scattered(int n, unsigned seed, double (*field)(double, double)) {
  std::vector<point> pts;
  for (const auto& p : meshcheck::RandomPoints(n, seed, 1))
    pts.push_back({p.x, p.y, field(p.x, p.y)});
  // The unit square's corners so that the probes below lie inside the hull.
  for (double x : {0.0, 1.0})
    for (double y : {0.0, 1.0})
      pts.push_back({x, y, field(x, y)});
  return pts;
}

// z starts at -7 so an output the interpolation never writes stands out; points are offset by lo,
// with hi - lo passed as the extent.
std::vector<point> Probes(int n, unsigned seed, double lo, double hi) {
  std::vector<point> out;
  for (const auto& p : meshcheck::RandomPoints(n, seed, hi - lo))
    out.push_back({lo + p.x, lo + p.y, -7});
  return out;
}

using nntest::Interpolate;

struct MethodCase {
  int method;
  const char* name;
};
const MethodCase Methods[] = {{0, "linear"}, {1, "Sibson"}, {2, "non-Sibsonian"}};

} // namespace

TEST(ScatteredInterpolation, LinearAndSibsonReproduceAPlaneInsideTheHull) {
  // Probes stay 0.02 in from each side of the unit square, inside the hull that the corners fix.
  const std::vector<point> in = Scattered(40, 1, Plane);
  for (const MethodCase& m : Methods) {
    if (m.method == 2)
      continue;
    for (int scaling : {0, 1, 2}) {
      const std::vector<point> out = Interpolate(in, Probes(50, 2, 0.02, 0.98), m.method, scaling);
      for (const point& p : out)
        EXPECT_NEAR(p.z, Plane(p.x, p.y), 1e-9) << m.name << " scaling " << scaling;
    }
  }
}

TEST(ScatteredInterpolation, NonSibsonianValuesStayWithinTheDataInsideTheHull) {
  // Its weights are positive inside the hull: a convex blend of the data.
  const std::vector<point> in = Scattered(40, 1, Plane);
  // Data range; a convex blend cannot leave it.
  double lo = INFINITY, hi = -INFINITY;
  for (const point& p : in) {
    lo = std::fmin(lo, p.z);
    hi = std::fmax(hi, p.z);
  }
  for (int scaling : {0, 1, 2}) {
    const std::vector<point> out = Interpolate(in, Probes(50, 2, 0.02, 0.98), 2, scaling);
    for (const point& p : out) {
      EXPECT_GE(p.z, lo);
      EXPECT_LE(p.z, hi);
      // Only a loose bound here, because this rule does not reproduce a plane.
      EXPECT_NEAR(p.z, Plane(p.x, p.y), 0.5);
    }
  }
}

TEST(ScatteredInterpolation, ValuesAreLinearInTheData) {
  const auto f = [](double x, double y) { return std::sin(5 * x) * y; };
  const auto g = [](double x, double y) { return x * x - y; };
  // a, b and sum share coordinates, so they share the triangulation and the weights; only z
  // differs.
  std::vector<point> a = Scattered(30, 3, Plane), b = a, sum = a;
  for (size_t i = 0; i < a.size(); ++i) {
    a[i].z = f(a[i].x, a[i].y);
    b[i].z = g(b[i].x, b[i].y);
    // The constant 3 passes through unchanged only if the weights at each probe sum to 1.
    sum[i].z = 2 * a[i].z - 0.5 * b[i].z + 3;
  }
  for (const MethodCase& m : Methods) {
    // Probes reach 0.2 beyond the hull, so some get NaN, and the combined data must give NaN at
    // the same probes.
    const std::vector<point> probes = Probes(40, 4, -0.2, 1.2);
    const auto ra = Interpolate(a, probes, m.method);
    const auto rb = Interpolate(b, probes, m.method);
    const auto rs = Interpolate(sum, probes, m.method);
    for (size_t i = 0; i < probes.size(); ++i) {
      if (std::isnan(ra[i].z)) {
        EXPECT_TRUE(std::isnan(rs[i].z)) << m.name;
        continue;
      }
      EXPECT_NEAR(rs[i].z, 2 * ra[i].z - 0.5 * rb[i].z + 3, 1e-9) << m.name;
    }
  }
}

TEST(ScatteredInterpolation, CentroidOfThreePointsGetsTheMean) {
  // Centroid ((0+4+1)/3, (0+0+5)/3) = (5/3, 5/3); mean (3+6+12)/3 = 7.
  const std::vector<point> in = {{0, 0, 3}, {4, 0, 6}, {1, 5, 12}};
  for (const MethodCase& m : Methods) {
    if (m.method == 2)
      continue; // the non-Sibsonian weights are not equal at the centroid
    const auto out = Interpolate(in, {{5.0 / 3, 5.0 / 3, 0}}, m.method);
    EXPECT_NEAR(out[0].z, 7, 1e-12) << m.name;
  }
}

TEST(ScatteredInterpolation, OutsideTheHull) {
  const std::vector<point> in = {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}, {1, 1, 5}};
  // Just outside: inside some circumcircle. Far outside: inside none.
  const std::vector<point> probes = {{1.05, 0.5, 0}, {30, 30, 0}};
  const auto linear = Interpolate(in, probes, 0);
  EXPECT_TRUE(std::isnan(linear[0].z));
  EXPECT_TRUE(std::isnan(linear[1].z));
  for (int method : {1, 2}) {
    const auto nn = Interpolate(in, probes, method);
    EXPECT_FALSE(std::isnan(nn[0].z)) << method;
    EXPECT_TRUE(std::isnan(nn[1].z)) << method;
  }
  // A weight threshold of 0 rejects the negative weights outside the hull.
  std::vector<point> in2 = in, out2 = {probes[0]};
  nn_rule = SIBSON;
  // Same near probe as above, with nn_rule set to SIBSON; the third argument is the weight
  // threshold, 0.0 here against -DBL_MAX in the other direct call.
  nn_point_interp_points(4, in2.data(), 0.0, 1, out2.data());
  EXPECT_TRUE(std::isnan(out2[0].z));
}

TEST(ScatteredInterpolation, AnOutputAtADataPointTakesItsValue) {
  const std::vector<point> in = Scattered(25, 6, [](double x, double y) { return std::cos(3 * x) + y * y; });
  std::vector<point> probes;
  // Takes every fourth data point, indices 0 to 24, so probe k sits on in[4k].
  for (int i = 0; i < 25; i += 4)
    probes.push_back({in[i].x, in[i].y, 0});
  for (const MethodCase& m : Methods) {
    const auto out = Interpolate(in, probes, m.method);
    for (size_t k = 0; k < probes.size(); ++k)
      EXPECT_NEAR(out[k].z, in[4 * k].z, 1e-7) << m.name;
  }
}

TEST(ScatteredInterpolation, SibsonAlongAGridRowWithTheCircleSearch) {
  // More than 20 triangles: the triangles come from the circle search,
  // which starts each point of the row from the last triangle found.
  const std::vector<point> in = Scattered(300, 8, Plane);
  std::vector<point> row;
  // 101 probes along y = 0.37, x running from 0.01 to 0.99 in steps of 0.0098.
  for (int i = 0; i <= 100; ++i)
    row.push_back({0.01 + 0.0098 * i, 0.37, 0});
  const auto out = Interpolate(in, row, 1);
  for (const point& p : out)
    EXPECT_NEAR(p.z, Plane(p.x, p.y), 1e-9);
}

TEST(ScatteredInterpolation, SquareScalingInterpolatesAsIfTheDataWereSquare) {
  const auto f = [](double x, double y) { return std::sin(x) + 10 * y * y; };
  std::vector<point> in;
  for (const auto& p : meshcheck::RandomPoints(40, 21, 1))
    in.push_back({10 * p.x, p.y, f(10 * p.x, p.y)});
  // The corners (0, 0) and (10, 1) pin the bounding box to exactly 10 by 1, so the stretch factor
  // is exactly 10.
  in.push_back({0, 0, f(0, 0)});
  in.push_back({10, 1, f(10, 1)});
  const std::vector<point> probes = {{2, 0.3, 0}, {7.5, 0.8, 0}, {5, 0.5, 0}};
  std::vector<point> squared = in;
  // Reference data stretched to a square box by hand and interpolated below without scaling.
  for (point& p : squared)
    p.y *= 10;
  for (int method : {0, 1, 2}) {
    const std::vector<point> first = Interpolate(in, probes, method, 1);
    // A repeated call must give identical bits, so a scaled call leaves no state behind.
    const std::vector<point> second = Interpolate(in, probes, method, 1);
    std::vector<point> expected = probes;
    for (point& p : expected)
      p.y *= 10;
    expected = Interpolate(squared, expected, method);
    for (size_t i = 0; i < probes.size(); ++i) {
      // Outputs come back in the caller's coordinates, not the stretched ones.
      EXPECT_EQ(first[i].x, probes[i].x);
      EXPECT_EQ(first[i].y, probes[i].y);
      EXPECT_NEAR(first[i].z, expected[i].z, 1e-9) << method;
      EXPECT_EQ(first[i].z, second[i].z);
    }
  }
}

TEST(ScatteredInterpolation, UnscalableDataLeaveCoordinatesAndGiveNoValue) {
  // Zero height: the square's factor is undefined; the points are collinear.
  std::vector<point> flat = {{0, 2, 1}, {1, 2, 2}, {3, 2, 3}, {4, 2, 4}};
  for (int scaling : {0, 1, 2}) {
    for (int method : {0, 1, 2}) {
      // (1.5, 2) lies on the data line and (2, 7) off it; neither may get a value.
      std::vector<point> out = {{1.5, 2, 0}, {2, 7, 0}};
      std::vector<point> in = flat;
      int nout = 2;
      point* pout = out.data();
      nn_interpolate_scattered(4, in.data(), method, scaling, &nout, &pout, -1, -1, 0, -1, -1, -DBL_MAX, 1);
      EXPECT_EQ(nout, 2);
      EXPECT_EQ(out[0].y, 2);
      EXPECT_EQ(out[1].y, 7);
      EXPECT_TRUE(std::isnan(out[0].z) && std::isnan(out[1].z)) << scaling << " " << method;
      // Input y values must come back unchanged in every mode.
      for (size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(in[i].y, flat[i].y);
    }
  }
}

TEST(ScatteredInterpolation, TooFewPointsOrNoGridReturnZero) {
  std::vector<point> in = {{0, 0, 1}, {1, 0, 2}};
  std::vector<point> out = {{0.5, 0.5, 42}};
  int nout = 1;
  point* pout = out.data();
  // Two points: returns 0, sets nout to 0 and leaves the caller's array and its z as they were.
  EXPECT_EQ(nn_interpolate_scattered(2, in.data(), 1, 0, &nout, &pout, 5, 5, 0, -1, -1, -DBL_MAX, 1), 0);
  EXPECT_EQ(nout, 0);
  EXPECT_EQ(pout, out.data());
  EXPECT_EQ(out[0].z, 42);

  in = {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}};
  nout = 0;
  pout = nullptr;
  // With no given points and a zero grid size, it also returns 0 and allocates nothing.
  EXPECT_EQ(nn_interpolate_scattered(3, in.data(), 0, 0, &nout, &pout, 0, 5, 0, -1, -1, -DBL_MAX, 1), 0);
  EXPECT_EQ(nout, 0);
  EXPECT_EQ(pout, nullptr);
  EXPECT_EQ(nn_interpolate_scattered(3, in.data(), 0, 0, &nout, &pout, -1, -1, 1, -1, -1, -DBL_MAX, 1), 0);
}

TEST(ScatteredInterpolation, GeneratedGridCoversTheZoomedBoundingBox) {
  std::vector<point> in = {{1, 2, 0}, {5, 2, 4}, {1, 4, 0}, {5, 4, 4}};
  struct Case {
    int nx, ny;
    double zoom;
    std::vector<std::pair<double, double>> expected;
  };
  // The box is x 1..5, y 2..4, and outputs run x fastest. One column lies at the centre x = 3.
  // Zoom 0.5 halves the box about (3, 3) to x 2..4, y 2.5..3.5, whose single row is y = 3. A NaN
  // zoom gives the unzoomed box.
  const Case cases[] = {
      {3, 2, 1, {{1, 2}, {3, 2}, {5, 2}, {1, 4}, {3, 4}, {5, 4}}},
      {1, 2, 1, {{3, 2}, {3, 4}}},
      {2, 1, 0.5, {{2, 3}, {4, 3}}},
      {2, 1, NAN, {{1, 3}, {5, 3}}},
  };
  for (const Case& c : cases) {
    int nout = 0;
    point* pout = nullptr;
    const int made =
        nn_interpolate_scattered(4, in.data(), 0, 0, &nout, &pout, c.nx, c.ny, 0, -1, -1, -DBL_MAX, c.zoom);
    // The library allocates the generated grid with malloc; MallocPtr frees it even when an
    // assertion returns early.
    const MallocPtr<point> owner(pout);
    ASSERT_EQ(made, 1);
    ASSERT_EQ(nout, c.nx * c.ny);
    for (int i = 0; i < nout; ++i) {
      EXPECT_DOUBLE_EQ(pout[i].x, c.expected[i].first);
      EXPECT_DOUBLE_EQ(pout[i].y, c.expected[i].second);
      EXPECT_NEAR(pout[i].z, pout[i].x - 1, 1e-12); // z = x - 1 on this data
    }
  }
}

TEST(ScatteredInterpolation, ThinningAveragesTheCellsOfTheGrid) {
  // Pairs of close points in each corner cell of a 2 by 2 thinning grid
  // become their averages, which span a plane again.
  std::vector<point> in;
  // The pairs at c - 0.5 and c + 0.5 on both axes average to the corner itself, and since the
  // plane is linear their z averages to the corner's value.
  for (double cx : {0.0, 10.0})
    for (double cy : {0.0, 10.0})
      for (double d : {-0.5, 0.5})
        in.push_back({cx + d, cy + d, Plane(cx + d, cy + d)});
  std::vector<point> out = {{5, 5, 0}};
  int nout = 1;
  point* pout = out.data();
  ASSERT_EQ(nn_interpolate_scattered(8, in.data(), 0, 0, &nout, &pout, 2, 2, 1, -1, -1, -DBL_MAX, 1), 1);
  // (5, 5) is the centre of the four averaged corners.
  EXPECT_NEAR(out[0].z, Plane(5, 5), 1e-9);
}

TEST(ScatteredInterpolation, UnknownWeightRuleGivesNoValueInsteadOfEndingTheProcess) {
  std::vector<point> in = {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}};
  std::vector<point> out = {{0.2, 0.2, 0}};
  // 7 matches no rule; the result must be NaN, and SIBSON is restored afterwards so later tests
  // see the usual rule.
  nn_rule = 7;
  nn_point_interp_points(3, in.data(), -DBL_MAX, 1, out.data());
  EXPECT_TRUE(std::isnan(out[0].z));
  nn_rule = SIBSON;
}

TEST(ScatteredInterpolationDeathTest, FatalReportEndsTheProcessWithItsMessage) {
  // The message must be printed after an "error: nn: " prefix, and the process must exit with code
  // 1.
  EXPECT_EXIT(nn_fatal("unknown rule\n"), testing::ExitedWithCode(1), "error: nn: unknown rule");
}

TEST(ScatteredInterpolation, NoValueIsTheSharedQuietNaN) {
  EXPECT_TRUE(std::isnan(nn_nan));
  // Compares the exact bit pattern, so a different NaN fails here even though isnan holds.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(nn_nan), 0x7FFFFFFFFFFFFFFFull);
}

TEST(ScatteredInterpolation, CirclesThroughPoints) {
  circle c;
  const point a{0, 0, 0}, b{2, 0, 0}, d{0, 2, 0};
  ASSERT_TRUE(circle_through_points(&c, &a, &b, &d));
  EXPECT_DOUBLE_EQ(c.x, 1);
  EXPECT_DOUBLE_EQ(c.y, 1);
  // The right angle at a makes the hypotenuse from b to d a diameter: centre (1, 1), radius
  // sqrt(2).
  EXPECT_DOUBLE_EQ(c.r, std::sqrt(2.0));
  const point onCircle{2, 2, 0}, outside{2.01, 2.01, 0};
  // A point exactly on the circle counts as contained; (2.01, 2.01) lies just outside.
  EXPECT_TRUE(circle_contains(&c, &onCircle));
  EXPECT_FALSE(circle_contains(&c, &outside));
  const point e{1, 0, 0};
  // a, e and b are collinear, so no circle exists.
  EXPECT_FALSE(circle_through_points(&c, &a, &e, &b));
}

TEST(ScatteredInterpolation, ScaleToSquare) {
  std::vector<point> pts = {{0, 0, 0}, {10, 1, 0}, {5, 0.5, 0}};
  // The box is 10 by 1, so 0.1 is returned and y is stretched by 10, turning (10, 1) into (10,
  // 10).
  EXPECT_DOUBLE_EQ(points_scale_to_square(3, pts.data()), 0.1);
  EXPECT_DOUBLE_EQ(pts[1].y, 10);
  std::vector<point> flat = {{0, 1, 0}, {10, 1, 0}};
  // Zero height gives NaN and leaves the points as they were.
  EXPECT_TRUE(std::isnan(points_scale_to_square(2, flat.data())));
  EXPECT_EQ(flat[1].y, 1);
}

TEST(ScatteredInterpolation, MapCoordinatesFarFromTheOrigin) {
  const double x0 = 6.5e6, y0 = 4.2e7;
  const auto field = [](double x, double y) { return 0.5 * x - 0.25 * y + 3; };
  std::vector<point> in;
  for (const auto& p : meshcheck::RandomPoints(60, 31, 50))
    in.push_back({x0 + p.x, y0 + p.y, field(p.x, p.y)});
  for (double x : {0.0, 50.0})
    for (double y : {0.0, 50.0})
      in.push_back({x0 + x, y0 + y, field(x, y)});
  std::vector<point> probes;
  for (const auto& p : meshcheck::RandomPoints(30, 32, 48))
    probes.push_back({x0 + 1 + p.x, y0 + 1 + p.y, 0});
  // Only the two rules that reproduce a plane.
  for (int method : {0, 1}) {
    for (int scaling : {0, 1, 2}) {
      const auto out = Interpolate(in, probes, method, scaling);
      for (size_t i = 0; i < probes.size(); ++i) {
        EXPECT_EQ(out[i].x, probes[i].x);
        EXPECT_NEAR(out[i].z, field(probes[i].x - x0, probes[i].y - y0), 1e-6) << method << " " << scaling;
      }
    }
  }
}
