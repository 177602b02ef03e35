/*
 * Tests FillPolygonMask, which writes a value into the bytes of a width-by-height mask that lie
 * inside an integer polygon. It takes a rule: 0 for even-odd, 1 for non-zero winding. Fill runs it
 * on a zeroed mask. Reference recomputes every pixel by brute force from the crossing rule
 * described above it, and Picture turns a mask into text rows so that a failure prints as a
 * drawing. Fixed shapes, clipped shapes, shapes with many spans and random polygons are all
 * compared against Reference under both rules.
 */
#include "data/PolygonScan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>
#include "../../support/CaseName.h"

namespace {

using Mask = std::vector<std::uint8_t>;

Mask Fill(int width, int height, const std::vector<PolyPoint>& poly, int rule, std::uint8_t value = 1) {
  // The mask is row-major, so pixel (x, y) is byte y * width + x; it starts zeroed, so only the
  // written bytes become value.
  Mask mask(static_cast<size_t>(width * height), 0);
  FillPolygonMask(mask.data(), width, height, poly.data(), static_cast<int>(poly.size()), value, rule);
  return mask;
}

// Independent pixel rule: on scanline y an edge from top to bottom (top.y <= y <
// bottom.y) crosses at x_e = top.x + (y - top.y) dx/dy; pixel x counts the edges
// with x_e <= x, which is where the integer stepping puts its span borders.
Mask Reference(int width, int height, const std::vector<PolyPoint>& poly, int rule) {
  Mask mask(static_cast<size_t>(width * height), 0);
  const size_t n = poly.size();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int crossings = 0, winding = 0;
      for (size_t i = 0; i < n; ++i) {
        // Each vertex is paired with the one before it, wrapping around so the first vertex closes
        // the polygon with the last. Horizontal edges are skipped because they cross no scanline.
        PolyPoint p = poly[(i + n - 1) % n], v = poly[i];
        if (p.y == v.y)
          continue;
        bool down = v.y > p.y;
        PolyPoint top = down ? p : v, bottom = down ? v : p;
        // The range is half-open: an edge counts on its top row but not on its bottom row. That
        // way a vertex shared by two edges is counted once, and the bottom border stays outside.
        if (y < top.y || y >= bottom.y)
          continue;
        long long dy = bottom.y - top.y, dx = bottom.x - top.x;
        // This is x_e <= x cross-multiplied to avoid division, which is valid because dy is
        // positive. Example: for edge (0,0)-(4,2) on y = 1, 1*4 <= x*2 first holds at x = 2, where
        // x_e = 2.
        if (static_cast<long long>(y - top.y) * dx <= static_cast<long long>(x - top.x) * dy) {
          ++crossings;
          // An edge running downward adds 1 to the winding and an upward edge subtracts 1, so
          // overlapping loops traced the same way reach 2.
          winding += down ? 1 : -1;
        }
      }
      bool inside = rule == 0 ? (crossings % 2) != 0 : winding != 0;
      mask[static_cast<size_t>(y * width + x)] = inside ? 1 : 0;
    }
  return mask;
}

std::string Picture(const Mask& mask, int width) {
  std::string s;
  for (size_t i = 0; i < mask.size(); ++i) {
    s += mask[i] ? '#' : '.';
    // A newline after every width bytes splits the text into rows.
    if ((i + 1) % static_cast<size_t>(width) == 0)
      s += '\n';
  }
  return s;
}

TEST(PolygonScan, TwoVerticesLeaveMaskUnchanged) {
  // Two vertices give a polygon with no area, so no byte may change.
  Mask mask = Fill(6, 6, {{1, 1}, {5, 5}}, 0);
  EXPECT_EQ(Picture(mask, 6), Picture(Mask(36, 0), 6));
}

TEST(PolygonScan, RectangleLeavesRightAndBottomBordersOutside) {
  // The rectangle spans x 1 to 5 and y 1 to 4 but fills only columns 1 to 4 of rows 1 to 3: the
  // left and top borders are inside, the right and bottom borders are outside.
  Mask mask = Fill(7, 6, {{1, 1}, {5, 1}, {5, 4}, {1, 4}}, 0);
  EXPECT_EQ(Picture(mask, 7), ".......\n"
                              ".####..\n"
                              ".####..\n"
                              ".####..\n"
                              ".......\n"
                              ".......\n");
}

TEST(PolygonScan, OnlyInsideBytesTakeTheValue) {
  // The mask starts as all 9s; only the four inside bytes may become 5, and every other byte must
  // keep its 9.
  Mask mask(16, 9);
  const std::vector<PolyPoint> square = {{1, 1}, {3, 1}, {3, 3}, {1, 3}};
  FillPolygonMask(mask.data(), 4, 4, square.data(), 4, 5, 0);
  const Mask expected = {9, 9, 9, 9, 9, 5, 5, 9, 9, 5, 5, 9, 9, 9, 9, 9};
  EXPECT_EQ(mask, expected);
}

TEST(PolygonScan, PartsOutsideTheMaskAreClipped) {
  // This rectangle overhangs the top, left and right edges; only its rows 0 and 1 fall inside the
  // mask.
  Mask mask = Fill(5, 4, {{-3, -2}, {7, -2}, {7, 2}, {-3, 2}}, 0);
  EXPECT_EQ(Picture(mask, 5), "#####\n"
                              "#####\n"
                              ".....\n"
                              ".....\n");
  // This rectangle is 4e9 units wide, which is more than a 32-bit int can hold, yet rows 1 and 2
  // must still fill exactly.
  Mask far = Fill(5, 4, {{-2000000000, 1}, {2000000000, 1}, {2000000000, 3}, {-2000000000, 3}}, 1);
  EXPECT_EQ(Picture(far, 5), ".....\n"
                             "#####\n"
                             "#####\n"
                             ".....\n");
}

TEST(PolygonScan, StarCentreDependsOnRule) {
  // A pentagram: the centre is covered twice.
  const std::vector<PolyPoint> star = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};
  Mask evenOdd = Fill(21, 21, star, 0);
  Mask winding = Fill(21, 21, star, 1);
  // Indices are y * 21 + x. The centre (10, 10) is covered twice, so even-odd leaves it empty and
  // winding fills it. The point (3, 8) lies in an arm covered once, so both rules fill it.
  EXPECT_EQ(evenOdd[10 * 21 + 10], 0);
  EXPECT_EQ(winding[10 * 21 + 10], 1);
  EXPECT_EQ(evenOdd[8 * 21 + 3], 1);
  EXPECT_EQ(winding[8 * 21 + 3], 1);
  EXPECT_EQ(Picture(evenOdd, 21), Picture(Reference(21, 21, star, 0), 21));
  EXPECT_EQ(Picture(winding, 21), Picture(Reference(21, 21, star, 1), 21));
}

TEST(PolygonScan, ManySpansAreWrittenInBatches) {
  // 150 rows of a comb with two spans each: more than the 200-span buffer.
  std::vector<PolyPoint> comb = {{0, 0}, {10, 0}, {10, 150}, {6, 150}, {6, 20}, {4, 20}, {4, 150}, {0, 150}};
  Mask mask = Fill(12, 160, comb, 0);
  EXPECT_EQ(mask, Reference(12, 160, comb, 0));
  int filled = 0;
  for (auto b : mask)
    filled += b;
  // Rows 0 to 19 fill the full width of 10 pixels. Rows 20 to 149 fill two prongs of 4 pixels each
  // (x 0 to 3 and 6 to 9), which is 8 pixels a row. Hence 20*10 + 130*8.
  EXPECT_EQ(filled, 20 * 10 + 130 * 8);
}

struct ShapeCase {
  const char* name;
  std::vector<PolyPoint> points;
};

class ScanShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(ScanShape, MatchesPixelRuleUnderBothRules) {
  const ShapeCase& c = GetParam();
  for (int rule : {0, 1}) {
    Mask mask = Fill(24, 24, c.points, rule);
    EXPECT_EQ(Picture(mask, 24), Picture(Reference(24, 24, c.points, rule), 24)) << c.name << " rule " << rule;
  }
}

// The shapes include repeated points, collinear vertices, zero-area lines, a self-crossing bow tie
// and a double loop. The double loop traces its inner square in the same direction as the outer
// one, so inner pixels have winding 2: filled under rule 1, empty under rule 0.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ScanShape,
    testing::Values(
        ShapeCase{"triangle", {{2, 1}, {20, 5}, {7, 22}}}, ShapeCase{"steep triangle", {{11, 0}, {12, 23}, {3, 20}}},
        ShapeCase{"flat triangle", {{0, 10}, {23, 12}, {1, 13}}},
        ShapeCase{"concave arrow", {{2, 2}, {21, 12}, {2, 21}, {9, 12}}},
        ShapeCase{"U shape", {{1, 1}, {6, 1}, {6, 15}, {15, 15}, {15, 1}, {20, 1}, {20, 20}, {1, 20}}},
        ShapeCase{"bow tie", {{1, 1}, {20, 20}, {20, 1}, {1, 20}}},
        ShapeCase{"collinear vertices", {{2, 2}, {10, 2}, {18, 2}, {18, 18}, {2, 18}, {2, 10}}},
        ShapeCase{"zero area line", {{2, 2}, {20, 20}, {11, 11}}},
        ShapeCase{"horizontal only", {{2, 5}, {20, 5}, {11, 5}}}, ShapeCase{"point", {{4, 4}, {4, 4}, {4, 4}}},
        ShapeCase{"double loop", {{1, 1}, {22, 1}, {22, 22}, {1, 22}, {1, 1}, {18, 5}, {18, 18}, {5, 18}, {5, 5}}}),
    CaseName());

TEST(PolygonScan, RandomPolygonsMatchPixelRule) {
  std::uint32_t state = 12345;
  // A linear congruential generator with a fixed seed means every run tests the same 60 polygons.
  // Each has 3 to 14 vertices, with coordinates from -5 to 34, so they reach past the 30x30 mask
  // on every side.
  auto next = [&state](int range) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(range));
  };
  for (int trial = 0; trial < 60; ++trial) {
    int count = 3 + next(12);
    std::vector<PolyPoint> poly;
    for (int i = 0; i < count; ++i)
      poly.push_back({next(40) - 5, next(40) - 5});
    for (int rule : {0, 1}) {
      Mask mask = Fill(30, 30, poly, rule);
      ASSERT_EQ(Picture(mask, 30), Picture(Reference(30, 30, poly, rule), 30)) << "trial " << trial << " rule " << rule;
    }
  }
}

} // namespace
