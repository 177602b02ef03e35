/*
 * Exercises the contour pipeline. ClassifyContourBands turns a value grid into per-pixel codes:
 * 10000 plus a band index inside bands, a level index on line pixels, 0 on a line pixel beside a
 * missing value and -1 for missing values or undrawn interiors. contourFilter thins those codes,
 * findLine walks along one of them, DrawContours paints bands and lines and returns per-level
 * results and label positions, and DrawContourLabels writes label text. Caller levels rise and end
 * with a closing entry; classification and results see them reversed. ContourResults hands the
 * four result arrays to FreeContoursData when a test ends.
 */
#include "ContourCodes.h"
#include "LabelText.h"
#include "MeliscoTestSupport.h"
#include "data/NoValue.h"
#include "melisco.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using meliscotest::Bitmap;
using meliscotest::Rgb;

using meliscotest::X;

// The results of one DrawContours call, freed through the library.
struct ContourResults {
  // Filled by DrawContours in internal, falling level order; stays null when a call is given zero
  // levels.
  double* levels = nullptr;
  int32_t* colours = nullptr;
  uint32_t* kinds = nullptr;
  // Four ints per label: level index, x, y and angle in tenths of a degree. Stays null when no
  // font is given.
  int32_t* labels = nullptr;
  // Number of ints in labels, four times the label count.
  int labelInts = 0;
  // FreeContoursData leaves the caller's pointers as they were, so each result set must reach it
  // exactly once; the destructor gives that.
  ~ContourResults() { FreeContoursData(&labels, &levels, &colours, &kinds); }
};

// Two caller levels: below 5 the lower entry's fill, at or above 5 the upper's.
std::vector<TContourLevel> TwoLevels(int kind = 1) {
  // The upper entry's 99 only closes the table; values at or above 5 take its fill. Transparency
  // 0x10000 paints opaquely, and line colour 0x0000FF is red in COLORREF byte order.
  return {
      {5.0, 0x0000FF, kind, 0x00FF00, 0x10000}, // line red, band below 5 green
      {99.0, 0x000000, 1, 0xFF0000, 0x10000},   // band at or above 5 blue
  };
}

// The codes vector matches the value count, so width * height must equal values.size(). Levels are
// passed already in internal, falling order.
std::vector<int32_t> Classify(const std::vector<double>& values, int width, int height,
                              const std::vector<double>& internalLevels, bool lines, bool bands) {
  std::vector<int32_t> codes(values.size());
  melisco::ClassifyContourBands(codes.data(), values.data(), width, height, internalLevels.data(),
                                static_cast<int>(internalLevels.size()), lines, bands);
  return codes;
}

TEST(ClassifyContourBands, BandsLinesAndPixelsWithoutValue) {
  const std::vector<double> values = {
      1, 1, 9, 9, //
      1, 1, 9, 9, //
      1, X, 9, 9,
  };
  const std::vector<double> levels = {99, 5}; // internal order: downward
  // Value 9 is at or above 5, band 0 (10000), and value 1 is band 1 (10001). Column 1, the last
  // 1-valued pixel before the jump, carries line code 1, the internal index of level 5. Pixel
  // (0,2) borders the missing pixel and gets code 0; the missing pixel itself gets -1.
  EXPECT_EQ(Classify(values, 4, 3, levels, true, true), (std::vector<int32_t>{
                                                            10001,
                                                            1,
                                                            10000,
                                                            10000, //
                                                            10001,
                                                            1,
                                                            10000,
                                                            10000, //
                                                            0,
                                                            -1,
                                                            10000,
                                                            10000,
                                                        }));
  // Without bands the interior is empty; without lines boundaries are interior.
  EXPECT_EQ(Classify(values, 4, 3, levels, true, false), (std::vector<int32_t>{
                                                             -1,
                                                             1,
                                                             -1,
                                                             -1, //
                                                             -1,
                                                             1,
                                                             -1,
                                                             -1, //
                                                             0,
                                                             -1,
                                                             -1,
                                                             -1,
                                                         }));
  // Pixel (0,2) is a band pixel here too, so code 0 appears only when lines are drawn.
  EXPECT_EQ(Classify(values, 4, 3, levels, false, true), (std::vector<int32_t>{
                                                             10001,
                                                             10001,
                                                             10000,
                                                             10000, //
                                                             10001,
                                                             10001,
                                                             10000,
                                                             10000, //
                                                             10001,
                                                             -1,
                                                             10000,
                                                             10000,
                                                         }));
}

TEST(ClassifyContourBands, BandRuleOverSeveralLevels) {
  // Caller levels 10, 20, 30 (+ top entry): internal 99, 30, 20, 10.
  const std::vector<double> levels = {99, 30, 20, 10};
  struct Case {
    double value;
    int32_t band;
  };
  // The band counts the internal levels after the first that lie above the value. For 29.9 only 30
  // does, so it is band 1. A value equal to a level, such as 30 or 20, stays in the band above it.
  // NaN gives -1, the missing-value code, hence -10001.
  for (const Case& c : {Case{35, 0}, Case{30, 0}, Case{29.9, 1}, Case{20, 1}, Case{19, 2}, Case{10, 2}, Case{9.99, 3},
                        Case{-1e200, 3}, Case{NAN, -10001}}) {
    // A single pixel has no neighbour, so it never becomes a line pixel and shows only its band
    // code.
    const std::vector<int32_t> codes = Classify({c.value}, 1, 1, levels, true, true);
    EXPECT_EQ(codes[0], c.band + 10000) << c.value;
  }
}

TEST(ContourFilter, ThickLinesAreThinned) {
  // Three rows of line code 1 between two bands.
  const int w = 7, h = 7;
  std::vector<int32_t> codes(w * h, 10000);
  for (int y = 2; y <= 4; ++y) {
    for (int x = 0; x < w; ++x) {
      codes[y * w + x] = 1;
    }
  }
  for (int y = 5; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      codes[y * w + x] = 10001;
    }
  }
  contourFilter(codes.data(), 2, w, h, true);
  // Only inner columns are checked; each must keep a line one or two pixels thick, so thinning
  // never cuts it through.
  for (int x = 1; x < w - 1; ++x) {
    int lineRows = 0;
    for (int y = 0; y < h; ++y) {
      lineRows += codes[y * w + x] == 1;
    }
    EXPECT_GE(lineRows, 1) << x;
    EXPECT_LE(lineRows, 2) << x;
    EXPECT_EQ(codes[3 * w + x], 10000) << "the middle row gives way to the band above";
  }
}

TEST(ContourFilter, StaircaseCornersGiveWayInPlace) {
  const int w = 5, h = 5;
  std::vector<int32_t> codes = {
      -1, -1, -1, -1, -1, //
      -1, -1, -1, 2,  -1, //
      -1, -1, 2,  2,  -1, //
      -1, 2,  2,  -1, -1, //
      -1, -1, -1, -1, -1,
  };
  // Removals land in the array being scanned, so a removed pixel no longer counts for the pixels
  // examined after it; that is what keeps (2,3) and (3,2).
  contourFilter(codes.data(), 3, w, h, false);
  // (2,2) has its code to the right and below: removed. (2,3) then has it left
  // but no longer above: kept. (3,2) keeps (3,1) above and (2,2) was taken.
  EXPECT_EQ(codes[2 * w + 2], -1);
  EXPECT_EQ(codes[3 * w + 2], 2);
  EXPECT_EQ(codes[2 * w + 3], 2);
  EXPECT_EQ(codes[1 * w + 3], 2);
  EXPECT_EQ(codes[3 * w + 1], 2);
}

TEST(FindLine, WalksAlongTheCodeAndReplacesIt) {
  const int w = 6, h = 3;
  std::vector<int32_t> codes = {
      -1, -1, -1, -1, -1, -1, //
      4,  4,  4,  4,  4,  4,  //
      -1, -1, -1, -1, -1, -1,
  };
  int x = 3, y = 1;
  // The walk starts at (3,1) and may take two steps. It goes left through (2,1) to (1,1),
  // overwriting the pixels it reaches with 77, and leaves x and y on the last one.
  findLine(codes.data(), w, h, 4, &x, &y, 2, 77);
  EXPECT_EQ(x, 1); // left comes before right in the search order
  EXPECT_EQ(y, 1);
  x = 3;
  // With (2,1) now 77 instead of 4 the left side no longer matches, so the walk goes right and
  // stops at the end, x = 5, well short of ten steps.
  findLine(codes.data(), w, h, 4, &x, &y, 10, 77);
  EXPECT_EQ(x, 5); // the walk stops at the end of the line
  // (0,1) keeps code 4 because the first walk stopped after two steps.
  EXPECT_EQ(codes, (std::vector<int32_t>{-1, -1, -1, -1, -1, -1, 4, 77, 77, 77, 77, 77, -1, -1, -1, -1, -1, -1}));
}

class ContourDrawing : public ::testing::Test {
protected:
  static constexpr int kW = 8;
  static constexpr int kH = 6;

  // Left half 1, right half 9: band 1 on the left, band 0 on the right, the
  // line on the last column of the left half.
  std::vector<double> HalfAndHalf() const {
    // Row-major values at index y * kW + x.
    std::vector<double> values(kW * kH);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        values[y * kW + x] = x < kW / 2 ? 1.0 : 9.0;
      }
    }
    return values;
  }

  void Draw(const std::vector<double>& values, const std::vector<TContourLevel>& levels, bool lines, bool bands) {
    // Factor 1 and subtrahend 0 leave the level values unscaled, and the null font means no labels
    // are placed. results_ frees the arrays when the fixture is destroyed.
    DrawContours(bitmap_.get(), values.data(), levels.data(), static_cast<int>(levels.size()), 1.0, 0.0,
                 &results_.levels, &results_.colours, &results_.kinds, &results_.labels, &results_.labelInts, nullptr,
                 lines, bands, true, true, 0, 0);
  }

  Bitmap bitmap_{kW, kH};
  ContourResults results_;
};

TEST_F(ContourDrawing, BandsAndThinLines) {
  bitmap_.Fill(255, 255, 255);
  // Column 3 is the last 1-valued pixel before the jump and takes the red line of level 5. Columns
  // 0 to 2 get the green fill of the entry below 5, and the 9-valued half gets the upper entry's
  // blue.
  Draw(HalfAndHalf(), TwoLevels(), true, true);
  for (int y = 0; y < kH; ++y) {
    EXPECT_EQ(bitmap_.Pixel(0, y), (Rgb{0, 255, 0})) << y;
    EXPECT_EQ(bitmap_.Pixel(2, y), (Rgb{0, 255, 0})) << y;
    EXPECT_EQ(bitmap_.Pixel(3, y), (Rgb{255, 0, 0})) << y;
    EXPECT_EQ(bitmap_.Pixel(4, y), (Rgb{0, 0, 255})) << y;
    EXPECT_EQ(bitmap_.Pixel(7, y), (Rgb{0, 0, 255})) << y;
  }
  // Results in internal order: the upper caller level first.
  EXPECT_EQ(results_.levels[0], 99.0);
  EXPECT_EQ(results_.levels[1], 5.0);
  // Colours hold four ints per level, so level 1 starts at index 4: entry 4 is the line's blue
  // byte, 0, and entry 6 its red, 255.
  EXPECT_EQ(results_.colours[4], 0);   // blue of the red line
  EXPECT_EQ(results_.colours[6], 255); // red
  // kinds[1] is the lineKind of caller level 5, now at internal index 1.
  EXPECT_EQ(results_.kinds[1], 1u);
  EXPECT_EQ(results_.labels, nullptr); // no font: no labels
  EXPECT_EQ(results_.labelInts, 0);
}

TEST_F(ContourDrawing, BoldLinesTakeThePixelsLeftAndAbove) {
  bitmap_.Fill(255, 255, 255);
  Draw(HalfAndHalf(), TwoLevels(MELISCO_LINE_BOLD), true, true);
  for (int y = 0; y < kH; ++y) {
    // A bold line also takes the pixel left of column 3, so columns 2 and 3 are red; column 1
    // keeps the green band.
    EXPECT_EQ(bitmap_.Pixel(2, y), (Rgb{255, 0, 0})) << y;
    EXPECT_EQ(bitmap_.Pixel(3, y), (Rgb{255, 0, 0})) << y;
    EXPECT_EQ(bitmap_.Pixel(1, y), (Rgb{0, 255, 0})) << y;
    EXPECT_EQ(bitmap_.Pixel(4, y), (Rgb{0, 0, 255})) << y;
  }
}

TEST_F(ContourDrawing, LinesOnlyLeaveTheBandsAlone) {
  bitmap_.Fill(255, 255, 255);
  Draw(HalfAndHalf(), TwoLevels(), true, false);
  // Without bands only line pixels change, and both halves keep the white background.
  EXPECT_EQ(bitmap_.Pixel(0, 0), meliscotest::kWhite);
  EXPECT_EQ(bitmap_.Pixel(3, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(bitmap_.Pixel(5, 0), meliscotest::kWhite);
}

TEST_F(ContourDrawing, TransparentBandsBlendAndValuelessPixelsStayUntouched) {
  bitmap_.Fill(255, 255, 255);
  std::vector<TContourLevel> levels = TwoLevels();
  levels[0].fillColor = 0x000000;
  levels[0].transparency = 0x8000;
  std::vector<double> values = HalfAndHalf();
  values[1 * kW + 1] = X;
  Draw(values, levels, true, true);
  // Black fill at opacity 0x8000 over white: 255 * 0x8000 / 0x10000 = 127.5, stored as 127.
  EXPECT_EQ(bitmap_.Pixel(0, 0), (Rgb{127, 127, 127}));
  EXPECT_EQ(bitmap_.Pixel(1, 1), meliscotest::kWhite); // no value: no band
  EXPECT_EQ(bitmap_.Pixel(0, 1), meliscotest::kWhite); // code 0 beside it: never painted
}

TEST(ContourDrawing32, BandsWriteTheAlphaByte) {
  Bitmap bitmap(4, 2, 32);
  bitmap.Fill(0, 0, 0, 0);
  std::vector<TContourLevel> levels = TwoLevels();
  // Every value is 9, so every pixel lies in the band of this upper entry.
  levels[1].transparency = 0x8000;
  const std::vector<double> values(8, 9.0);
  ContourResults r;
  DrawContours(bitmap.get(), values.data(), levels.data(), 2, 1, 0, &r.levels, &r.colours, &r.kinds, &r.labels,
               &r.labelInts, nullptr, true, true, true, true, 0, 0);
  // In a 32-bit bitmap the fill is written at full strength and the transparency goes to byte 3,
  // the alpha, as 128.
  EXPECT_EQ(bitmap.At(1, 1)[0], 255); // blue written unblended
  EXPECT_EQ(bitmap.At(1, 1)[3], 128);
}

TEST(ContourDrawingLevels, OneLevelFillsEverythingNoneDrawsNothing) {
  Bitmap bitmap(3, 3);
  bitmap.Fill(255, 255, 255);
  const std::vector<double> values = {1, 2, 3, 4, 5, 6, 7, 8, X};
  // With one entry every valued pixel takes its black fill, including (2,1) beside the missing
  // (2,2), so no unpainted code-0 pixel is left there.
  const TContourLevel one = {5.0, 0x0000FF, 1, 0x000000, 0x10000};
  ContourResults r;
  DrawContours(bitmap.get(), values.data(), &one, 1, 1, 0, &r.levels, &r.colours, &r.kinds, &r.labels, &r.labelInts,
               nullptr, true, true, true, true, 0, 0);
  EXPECT_EQ(bitmap.Pixel(0, 0), meliscotest::kBlack);
  EXPECT_EQ(bitmap.Pixel(2, 1), meliscotest::kBlack);
  EXPECT_EQ(bitmap.Pixel(2, 2), meliscotest::kWhite);

  ContourResults none;
  // Zero levels allocate no results, so FreeContoursData later receives null pointers.
  DrawContours(bitmap.get(), values.data(), &one, 0, 1, 0, &none.levels, &none.colours, &none.kinds, &none.labels,
               &none.labelInts, nullptr, true, true, true, true, 0, 0);
  EXPECT_EQ(none.levels, nullptr);
}

// Labels need a font; a fixed font file, and no assertion on its metrics.
class ContourLabels : public ::testing::Test {
protected:
  void SetUp() override {
    // The ASSERT in SetUp ends the test before any drawing when the font can't be created.
    font_ = CreateLabelFont(meliscotest::kFontFile, 12);
    ASSERT_NE(font_, nullptr);
  }
  void TearDown() override { DeleteLabelFont(font_); }

  void Draw(Bitmap& bitmap, const std::vector<double>& values, const std::vector<TContourLevel>& levels,
            int labelSpacing, int labelStart, ContourResults& r, bool labelThin = true) {
    // After the font come lines, bands, labelThin, a fixed true, the label spacing and the label
    // start.
    DrawContours(bitmap.get(), values.data(), levels.data(), static_cast<int>(levels.size()), 10.0, 1.0, &r.levels,
                 &r.colours, &r.kinds, &r.labels, &r.labelInts, font_, true, true, labelThin, true, labelSpacing,
                 labelStart);
  }

  HFONT font_ = nullptr;
};

TEST_F(ContourLabels, FirstLabelOnTheSecondLinePixelHorizontalAngleZero) {
  const int w = 80, h = 40;
  Bitmap bitmap(w, h);
  std::vector<double> values(w * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      values[y * w + x] = y < 20 ? 9.0 : 1.0; // the line lies on row 19
    }
  }
  ContourResults r;
  // Factor 10 and subtrahend 1 make level 5 print as 10 * (5 - 1) = 40. A spacing of 1000 leaves
  // one label on this 80-pixel line.
  Draw(bitmap, values, TwoLevels(), 1000, 0, r);
  // One label: level index 1, x 11, y 19 on the line row, angle 0 for a horizontal line.
  ASSERT_EQ(r.labelInts, 4);
  EXPECT_EQ(r.labels[0], 1);
  EXPECT_EQ(r.labels[1], 11); // the margin is 10; the first line pixel only counts down
  EXPECT_EQ(r.labels[2], 19);
  EXPECT_EQ(r.labels[3], 0);
  // The labels print factor * (value - subtrahend).
  EXPECT_EQ(r.levels[1], 40.0);
}

TEST_F(ContourLabels, LineRisingToTheRightGivesAPositiveAngle) {
  const int w = 60, h = 60;
  Bitmap bitmap(w, h);
  std::vector<double> values(w * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The boundary runs along x + y = 59, rising to the right on screen.
      values[y * w + x] = x + y < 60 ? 9.0 : 1.0;
    }
  }
  ContourResults r;
  Draw(bitmap, values, TwoLevels(), 1000, 0, r);
  ASSERT_GE(r.labelInts, 4);
  // Angles are in tenths of a degree, so 450 is the 45-degree slope.
  EXPECT_EQ(r.labels[3], 450);
  EXPECT_EQ(r.labels[1] + r.labels[2], 59); // on the line
}

TEST_F(ContourLabels, KindsDecideWhichLinesAreLabelled) {
  const int w = 60, h = 40;
  Bitmap bitmap(w, h);
  std::vector<double> values(w * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      values[y * w + x] = y < 20 ? 9.0 : 1.0;
    }
  }
  struct Case {
    int kind;
    bool labelThin;
    int labelInts;
  };
  // Every kind but 2 is thin.
  for (const Case& c : {Case{0, true, 4}, Case{1, true, 4}, Case{7, true, 4}, Case{1, false, 0}, Case{2, false, 4}}) {
    ContourResults r;
    // With labelThin false, thin lines lose their labels, so kind 1 gets none while kind 2 keeps
    // its label. With labelThin true, kinds 0, 1 and 7 are all labelled.
    Draw(bitmap, values, TwoLevels(c.kind), 1000, 0, r, c.labelThin);
    EXPECT_EQ(r.labelInts, c.labelInts) << c.kind << " " << c.labelThin;
  }
}

TEST_F(ContourLabels, NoLabelsAlongTheEdgeOfMissingData) {
  const int w = 60, h = 40;
  Bitmap bitmap(w, h);
  std::vector<double> values(w * h, 9.0);
  for (int y = 0; y < h; ++y) {
    values[y * w + 30] = X; // column 29 becomes code 0 all the way down
  }
  std::vector<TContourLevel> levels = TwoLevels();
  levels[1].lineKind = 1; // the entry that code 0 would stand for
  ContourResults r;
  // Even with spacing 0, start -1 and a thin kind on the entry behind code 0, the column beside
  // the missing data gets no label.
  Draw(bitmap, values, levels, 0, -1, r);
  EXPECT_EQ(r.labelInts, 0);
  // With a font, the label array is allocated even when it stays empty, unlike the null-font case
  // where it stays null.
  ASSERT_NE(r.labels, nullptr);
}

TEST_F(ContourLabels, AtMostTwoHundredLabels) {
  const int w = 300, h = 300;
  Bitmap bitmap(w, h);
  std::vector<double> values(w * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Stripes three rows tall give 99 boundaries in 300 rows, far more candidates than the cap
      // allows.
      values[y * w + x] = (y / 3) % 2 == 0 ? 9.0 : 1.0;
    }
  }
  ContourResults r;
  Draw(bitmap, values, TwoLevels(), -1, -1, r);
  // 800 ints are 200 labels of four ints: the label count stops there.
  EXPECT_EQ(r.labelInts, 800);
}

TEST_F(ContourLabels, LabelTextIsWrittenAroundTheLabelPoint) {
  const int w = 200, h = 120, cx = 100, cy = 60;
  Bitmap bitmap(w, h);
  bitmap.Fill(255, 255, 255);
  // Both labels use level 1, value 1234, drawn with a bold kind; level 0 is never referenced.
  const double levels[2] = {99, 1234};
  const uint32_t kinds[2] = {1, MELISCO_LINE_BOLD};
  // Four ints per level; entry 6 is the red of level 1, so its labels are drawn in (200, 0, 0).
  const int32_t colours[8] = {0, 0, 0, 0, 0, 0, 200, 0}; // level 1 red
  // Two labels at the same point, one at angle 0 along the row and one at 900, turned upright.
  const int32_t labels[8] = {1, cx, cy, 0, 1, cx, cy, 900};
  // 8 is the int count, two labels of four.
  DrawContourLabels(bitmap.get()->memDC, 8, levels, kinds, colours, labels, font_);
  int inked = 0, reddish = 0, farAway = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgb p = bitmap.Pixel(x, y);
      if (p == meliscotest::kWhite) {
        continue;
      }
      ++inked;
      // Any blend of (200, 0, 0) with white keeps green equal to blue and red at least green. The
      // check therefore accepts anti-aliased edges but no other colour.
      reddish += p.r >= p.g && p.g == p.b;
      farAway += std::abs(x - cx) > 80 || std::abs(y - cy) > 80;
    }
  }
  EXPECT_GT(inked, 20);
  EXPECT_EQ(reddish, inked);
  EXPECT_EQ(farAway, 0);
  // Ink on both sides of the point: the text is centred on it.
  auto inkIn = [&](int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        n += !(bitmap.Pixel(x, y) == meliscotest::kWhite);
      }
    }
    return n;
  };
  EXPECT_GT(inkIn(cx - 40, cx - 2, cy - 6, cy + 6), 0);
  EXPECT_GT(inkIn(cx + 2, cx + 40, cy - 6, cy + 6), 0);
  // The turned label reaches both above and below the point, so it is centred along its own
  // direction too.
  EXPECT_GT(inkIn(cx - 6, cx + 6, cy - 40, cy - 8), 0); // the turned label runs upward
  EXPECT_GT(inkIn(cx - 6, cx + 6, cy + 8, cy + 40), 0);
}

TEST_F(ContourLabels, NothingWithoutContextOrFont) {
  Bitmap bitmap(10, 10);
  bitmap.Fill(255, 255, 255);
  const double levels[1] = {1};
  const uint32_t kinds[1] = {1};
  const int32_t colours[4] = {0, 0, 0, 0};
  const int32_t labels[4] = {0, 5, 5, 0};
  // A null device context or a null font returns without drawing.
  DrawContourLabels(nullptr, 4, levels, kinds, colours, labels, font_);
  DrawContourLabels(bitmap.get()->memDC, 4, levels, kinds, colours, labels, nullptr);
  EXPECT_EQ(bitmap.Pixel(5, 5), meliscotest::kWhite);
  // Font creation returns null for a missing file or a zero size.
  EXPECT_EQ(CreateLabelFont("/nonexistent/font.ttf", 12), nullptr);
  EXPECT_EQ(CreateLabelFont(meliscotest::kFontFile, 0), nullptr);
}

TEST(ContourResultsFreeing, NullEntriesAreSkippedAndPointersKeepTheirValues) {
  // Null addresses are skipped, as are addresses that hold null pointers.
  FreeContoursData(nullptr, nullptr, nullptr, nullptr);
  int32_t* labels = nullptr;
  double* levels = nullptr;
  int32_t* colours = nullptr;
  uint32_t* kinds = nullptr;
  FreeContoursData(&labels, &levels, &colours, &kinds);

  Bitmap bitmap(4, 4);
  const std::vector<double> values(16, 3.0);
  const std::vector<TContourLevel> table = TwoLevels();
  int count = 0;
  DrawContours(bitmap.get(), values.data(), table.data(), 2, 1, 0, &levels, &colours, &kinds, &labels, &count, nullptr,
               true, true, true, true, 0, 0);
  ASSERT_NE(levels, nullptr);
  const double* before = levels;
  FreeContoursData(&labels, &levels, &colours, &kinds);
  // The caller's pointer still holds the freed address, so nothing may read through it or free it
  // again.
  EXPECT_EQ(levels, before);
}

TEST(LabelText, GeneralFormatWithTrimmedExponent) {
  struct Case {
    double value;
    const char* text;
  };
  for (const Case& c : {Case{1.0, " 1 "}, Case{12.5, " 12.5 "}, Case{1234.0, " 1.23e+3 "}, Case{-0.000015, " -1.5e-5 "},
                        Case{1.5e100, " 1.5e+100 "}}) {
    // The text has one space on each side and three significant digits in general format, with
    // exponent zeros trimmed: 1234 becomes 1.23e+3.
    EXPECT_EQ(std::string(melisco::FormatLabel(c.value).text), c.text) << c.value;
  }
}

TEST(TrimExponentZeros, RemovesLeadingZerosOfTheExponent) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : {Case{"1.5e+005", "1.5e+5"}, Case{"2e-010", "2e-10"}, Case{"12.5", "12.5"},
                        Case{" 3e+07 ", " 3e+7 "}, Case{"4e05", "4e5"}, Case{"", ""}}) {
    std::string text = c.in;
    // Works in place; only zeros leading the exponent digits go, with or without a sign. Text
    // without an exponent and the empty string stay as they are.
    TrimExponentZeros(text.data());
    EXPECT_EQ(std::string(text.c_str()), c.out) << c.in;
  }
}

} // namespace
