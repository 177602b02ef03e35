/*
 * Tests the 3×3 matrix, plane, line, cone, angle and comparison helpers from the mesh geometry
 * header against hand-worked anchor values. Matrices are nine doubles in row-major order.
 * RotationAboutAxes builds known rotations for the inverse and angle-reading tests. Parameterized
 * suites feed case structs, each holding inputs and the expected result, through rotation of
 * vectors in place, direction angles, cone containment and tolerant comparison.
 */
#include "mesh/Geometry3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include "../../support/CaseName.h"

namespace {

constexpr double Pi = std::numbers::pi;

// Builds m = a·b, where a turns about x by ax and b about z by az; with one angle zero the result
// is a pure rotation about the other axis, which the angle-reading test relies on.
void RotationAboutAxes(double ax, double az, double m[9]) {
  const double a[9] = {1, 0, 0, 0, std::cos(ax), -std::sin(ax), 0, std::sin(ax), std::cos(ax)};
  const double b[9] = {std::cos(az), -std::sin(az), 0, std::sin(az), std::cos(az), 0, 0, 0, 1};
  Matrix3Multiply(m, a, b);
}

TEST(Geometry3D, PlaneSegmentIntersect) {
  // The fourth value acts as d in n·x = d: this plane is z = 0 and plane3 below is z = 3. The
  // returned t places the hit at p1 + t(p2 − p1): (0 − 1)/(−1 − 1) = 0.5, the origin.
  const double plane[4] = {0, 0, 1, 0};
  const double p1[3] = {0, 0, 1}, p2[3] = {0, 0, -1};
  double out[3] = {9, 9, 9};
  EXPECT_DOUBLE_EQ(PlaneSegmentIntersect(plane, p1, p2, out), 0.5);
  EXPECT_DOUBLE_EQ(out[0], 0);
  EXPECT_DOUBLE_EQ(out[1], 0);
  EXPECT_DOUBLE_EQ(out[2], 0);

  // This segment is parallel to the plane, so the result is the sentinel 1e300 and out must keep
  // its old values.
  const double q1[3] = {0, 0, 2}, q2[3] = {1, 1, 2};
  double untouched[3] = {7, 7, 7};
  EXPECT_EQ(PlaneSegmentIntersect(plane, q1, q2, untouched), 1e300);
  EXPECT_EQ(untouched[0], 7);

  // Beyond the segment the parameter leaves 0..1.
  const double plane3[4] = {0, 0, 1, 3};
  // t = (3 − 0)/(1 − 0) = 3, past r2.
  const double r1[3] = {1, 2, 0}, r2[3] = {1, 2, 1};
  EXPECT_DOUBLE_EQ(PlaneSegmentIntersect(plane3, r1, r2, out), 3);
  EXPECT_DOUBLE_EQ(out[2], 3);
}

TEST(Geometry3D, InverseOfRotationIsItsTranspose) {
  double m[9], inv[9];
  // A rotation's inverse is its transpose, so inv[r][c] must match m[c][r].
  RotationAboutAxes(0.7, -1.3, m);
  Matrix3Invert(m, inv);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(inv[3 * r + c], m[3 * c + r], 1e-15);

  // For a general matrix the check is general·inv = identity; indices 0, 4 and 8, where i % 4 ==
  // 0, are the diagonal.
  const double general[9] = {2, 0, 1, 1, 3, 0, 0, 1, 4};
  Matrix3Invert(general, inv);
  double product[9];
  Matrix3Multiply(product, general, inv);
  for (int i = 0; i < 9; ++i)
    EXPECT_NEAR(product[i], i % 4 == 0 ? 1 : 0, 1e-15);
}

TEST(Geometry3D, MultiplyAndApply) {
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double m[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  double out[9];
  Matrix3Multiply(out, m, identity);
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(out[i], m[i]);
  // Row-major product: out[0] = 1·1 + 2·4 + 3·7 = 30 and out[5] = 4·3 + 5·6 + 6·9 = 96.
  Matrix3Multiply(out, m, m);
  EXPECT_EQ(out[0], 30);
  EXPECT_EQ(out[1], 36);
  EXPECT_EQ(out[5], 96);
  const double v[3] = {1, 0, -1};
  double w[3];
  // w = m·v; with v = (1,0,−1) each row gives its first entry minus its third, −2.
  Matrix3Apply(w, m, v);
  EXPECT_EQ(w[0], -2);
  EXPECT_EQ(w[1], -2);
  EXPECT_EQ(w[2], -2);
}

struct RotationCase {
  bool aboutFirst;
  double v[3];
  double angle;
  double expected[3];
};

class Rotation : public testing::TestWithParam<RotationCase> {};

TEST_P(Rotation, TurnsVectorInPlace) {
  RotationCase c = GetParam();
  double v[3] = {c.v[0], c.v[1], c.v[2]};
  if (c.aboutFirst)
    RotationMatrixA(v, c.angle);
  else
    RotationMatrixB(v, c.angle);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(v[i], c.expected[i], 1e-15);
}

// The anchors show A turning about x and B about z, counterclockwise for positive angles: B sends
// (1,0,0) through π/2 to (0,1,0), and a vector on the axis stays put.
INSTANTIATE_TEST_SUITE_P(
    Anchors, Rotation,
    testing::Values(RotationCase{true, {0, 1, 0}, Pi / 2, {0, 0, 1}}, RotationCase{true, {1, 0, 0}, Pi / 3, {1, 0, 0}},
                    RotationCase{true, {0, 0, 1}, Pi, {0, 0, -1}}, RotationCase{false, {1, 0, 0}, Pi / 2, {0, 1, 0}},
                    RotationCase{false, {0, 0, 2}, 1.0, {0, 0, 2}}, RotationCase{false, {0, 1, 0}, -Pi / 2, {1, 0, 0}}),
    CaseName());

struct DirectionCase {
  double v[3];
  double polar;
  double azimuth;
};

class Direction : public testing::TestWithParam<DirectionCase> {};

TEST_P(Direction, GivesPolarAndAzimuth) {
  const DirectionCase& c = GetParam();
  // Starting at −1, which no anchor expects, makes an output the function leaves unwritten fail.
  double polar = -1, azimuth = -1;
  DirectionToAngles(c.v, polar, azimuth);
  EXPECT_DOUBLE_EQ(polar, c.polar);
  EXPECT_DOUBLE_EQ(azimuth, c.azimuth);
}

// Polar is measured from +z. The azimuths fit atan2(x, −y), so (−1,0,1) gives −π/2, and both poles
// give 0.
INSTANTIATE_TEST_SUITE_P(Anchors, Direction,
                         testing::Values(DirectionCase{{0, 0, 1}, 0, 0}, DirectionCase{{0, 0, -1}, Pi, 0},
                                         DirectionCase{{1, 0, 0}, Pi / 2, Pi / 2}, DirectionCase{{0, -1, 0}, Pi / 2, 0},
                                         DirectionCase{{0, 1, 0}, Pi / 2, Pi},
                                         DirectionCase{{-1, 0, 1}, Pi / 4, -Pi / 2}),
                         CaseName());

TEST(Geometry3D, AnglesOfRotationMatrices) {
  // A rotation about the first axis alone: A reads the angle back from the
  // third column, B from the second row.
  double m[9];
  RotationAboutAxes(0.4, 0.0, m);
  double first, second;
  MatrixToAnglesA(m, first, second);
  EXPECT_NEAR(first, 0.4, 1e-15);
  EXPECT_NEAR(second, 0.0, 1e-15);
  MatrixToAnglesB(m, first, second);
  EXPECT_NEAR(first, 0.4, 1e-15);
  EXPECT_NEAR(second, 0.0, 1e-15);

  // A pure rotation about z, so the first angle reads 0 and the second 0.9.
  RotationAboutAxes(0.0, 0.9, m);
  MatrixToAnglesA(m, first, second);
  EXPECT_NEAR(first, 0.0, 1e-15);
  EXPECT_NEAR(second, 0.9, 1e-15);
  MatrixToAnglesB(m, first, second);
  EXPECT_NEAR(second, 0.9, 1e-15);
}

TEST(Geometry3D, PointLineDistance) {
  // A line is a point then a direction; (0,0,2) is not unit length, yet the result is the squared
  // distance 3² + 4² = 25 for any z of the point.
  const double line[6] = {0, 0, 0, 0, 0, 2};
  const double p[3] = {3, 4, 100};
  EXPECT_DOUBLE_EQ(PointLineDistance2(p, line), 25);
  const double diagonal[6] = {1, 1, 0, 1, 1, 0};
  const double q[3] = {0, 2, 5};
  // q − (1,1,0) = (−1,1,5) has no component along (1,1,0), so all of it counts: 1 + 1 + 25 = 27.
  EXPECT_DOUBLE_EQ(PointLineDistance2(q, diagonal), 27);
}

struct ConeCase {
  double p[3];
  double r1;
  double r2;
  double tolerance;
  bool inside;
};

class Cone : public testing::TestWithParam<ConeCase> {};

TEST_P(Cone, TruncatedConeWithEndSpheres) {
  const ConeCase& c = GetParam();
  // Segment along z from 0 to 10; r1 is the radius at its start, r2 at its end, and each end is
  // capped by a sphere of that radius.
  const double segment[6] = {0, 0, 0, 0, 0, 10};
  EXPECT_EQ(PointInConeSegment(c.p, segment, c.r1, c.r2, c.tolerance), c.inside)
      << c.p[0] << "," << c.p[1] << "," << c.p[2];
  // PointInCone takes no tolerance, so it is compared only on the exact cases.
  if (c.tolerance == 0) {
    EXPECT_EQ(PointInCone(c.p, segment, c.r1, c.r2), c.inside);
  }
}

// Points on the surface count as inside. With r1 = 1 and r2 = 2 the radius at z = 5 is 1.5, so x =
// 1.4 is in and 1.6 out. (0,0,11.5) lies 1.5 past the end, inside the radius-2 cap only. A
// tolerance of 1e-6 admits 1.0000001 but not 1.001.
INSTANTIATE_TEST_SUITE_P(Anchors, Cone,
                         testing::Values(ConeCase{{1, 0, 5}, 1, 1, 0, true}, ConeCase{{1.01, 0, 5}, 1, 1, 0, false},
                                         ConeCase{{0, 0, -1}, 1, 1, 0, true}, ConeCase{{0, 0, -1.01}, 1, 1, 0, false},
                                         ConeCase{{0, 0, 11.5}, 1, 1, 0, false}, ConeCase{{0, 0, 11.5}, 1, 2, 0, true},
                                         ConeCase{{1.4, 0, 5}, 1, 2, 0, true}, ConeCase{{1.6, 0, 5}, 1, 2, 0, false},
                                         ConeCase{{0.6, 0.8, 0}, 1, 2, 0, true},
                                         ConeCase{{1.0000001, 0, 5}, 1, 1, 0, false},
                                         ConeCase{{1.0000001, 0, 5}, 1, 1, 1e-6, true},
                                         ConeCase{{1.001, 0, 5}, 1, 1, 1e-6, false}),
                         CaseName());

struct CompareCase {
  double a;
  double b;
  double tolerance;
  int expected;
};

class Compare : public testing::TestWithParam<CompareCase> {};

TEST_P(Compare, RelativeTolerance) {
  const CompareCase& c = GetParam();
  EXPECT_EQ(CompareDoubles(c.a, c.b, c.tolerance), c.expected) << c.a << " " << c.b;
}

// The result is −1, 0 or 1 for a below, equal to or above b. The last case differs by about 1e-6
// absolutely, above the tolerance 1e-9, yet counts as equal, so the tolerance scales with the
// magnitudes.
INSTANTIATE_TEST_SUITE_P(Anchors, Compare,
                         testing::Values(CompareCase{1.0, 1.0 + 1e-9, 1e-6, 0}, CompareCase{1.0, 1.1, 1e-6, -1},
                                         CompareCase{1.1, 1.0, 1e-6, 1}, CompareCase{0.5, 1.0, 0.3, 0},
                                         CompareCase{1.0, 0.5, 0.3, 0}, CompareCase{1.0, 4.0, 1.0, -1},
                                         CompareCase{4.0, 1.0, 1.0, 1}, CompareCase{0.0, 0.0, 1e-9, 0},
                                         CompareCase{-1.0, 1.0, 1e-9, -1},
                                         CompareCase{1e6, 1e6 * (1 + 1e-12), 1e-9, 0}),
                         CaseName());

} // namespace
