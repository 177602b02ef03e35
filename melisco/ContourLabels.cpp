// Placing the labels of contour lines and writing their texts.
#include "melisco.h"

#include "ContourCodes.h"
#include "GdiObjects.h"
#include "LabelFont.h"
#include "LabelText.h"
#include "NumericGuards.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

using melisco::FormatLabel;
using melisco::LabelText;

// Labels are stored as quadruples of level, x, y and angle, so the buffer holds at most 200
// labels.
constexpr int kLabelCapacityInts = 800; // 200 labels of 4 i32
// Label points are searched only at least this many pixels away from each edge of the grid.
constexpr int kLabelMargin = 10;

// Bold lines follow labelBold; every other kind of line follows labelThin.
bool LabelledKind(uint32_t kind, bool labelThin, bool labelBold) {
  return kind == MELISCO_LINE_BOLD ? labelBold : labelThin;
}

} // namespace

extern "C" {

// Strips leading zeros from the exponent and keeps its sign, so "1.5e+005" becomes "1.5e+5".
void TrimExponentZeros(char* text) {
  char* e = std::strchr(text, 'e');
  if (e == nullptr) {
    return;
  }
  char* digits = e + 1;
  if (*digits == '+' || *digits == '-') {
    ++digits;
  }
  char* rest = digits;
  while (*rest == '0') {
    ++rest;
  }
  std::memmove(digits, rest, std::strlen(rest) + 1);
}

// Walks along pixels holding `code`, up to `steps` steps, and overwrites each visited pixel with
// `replacement`. Neighbours are tried in a fixed order: below, below-left, left, up-left, up,
// up-right, right, down-right. On return, *x and *y hold the last pixel that was reached.
void findLine(int32_t* codes, int width, int height, int code, int* x, int* y, int steps, int replacement) {
  static const int kStepX[8] = {0, -1, -1, -1, 0, 1, 1, 1};
  static const int kStepY[8] = {1, 1, 0, -1, -1, -1, 0, 1};
  if (*x < 0 || *x >= width || *y < 0 || *y >= height) {
    return;
  }
  // The start pixel is overwritten first so that the walk cannot step back onto it.
  codes[static_cast<std::ptrdiff_t>(*y) * width + *x] = replacement;
  for (int step = 0; step < steps; ++step) {
    int found = -1;
    for (int n = 0; n < 8 && found < 0; ++n) {
      const int nx = *x + kStepX[n];
      const int ny = *y + kStepY[n];
      if (nx >= 0 && nx < width && ny >= 0 && ny < height &&
          codes[static_cast<std::ptrdiff_t>(ny) * width + nx] == code) {
        found = n;
      }
    }
    if (found < 0) {
      return; // the walk stays: every further step would be lost as well
    }
    *x += kStepX[found];
    *y += kStepY[found];
    codes[static_cast<std::ptrdiff_t>(*y) * width + *x] = replacement;
  }
}

int getContourLabels(int32_t* codes, int width, int height, const double* levels, const uint32_t* kinds, int levelCount,
                     bool labelThin, bool labelBold, int labelSpacing, int labelStart, bool bands, HDC dc,
                     int32_t** outLabels) {
  // The zeroed buffer is handed to the caller even when no label is found, and FreeContoursData
  // releases it.
  auto* labels = static_cast<int32_t*>(std::calloc(kLabelCapacityInts, sizeof(int32_t)));
  *outLabels = labels;
  if (labels == nullptr || levelCount <= 0) {
    return 0;
  }
  const HFONT font = dc != nullptr ? dc->font : nullptr;
  // Each level counts its qualifying pixels down from labelStart, and the first pixel found below
  // zero gets the label. With labelStart = 2, pixels one to three only decrement the counter and
  // the fourth is labelled; the counter then restarts at labelSpacing.
  std::vector<int> counters(static_cast<std::size_t>(levelCount), labelStart);
  int used = 0;
  for (int y = kLabelMargin; y < height - kLabelMargin && used < kLabelCapacityInts; ++y) {
    for (int x = kLabelMargin; x < width - kLabelMargin && used < kLabelCapacityInts; ++x) {
      const int32_t k = codes[static_cast<std::ptrdiff_t>(y) * width + x];
      // Code 0 marks the edge of missing data, not a level: it carries no label.
      if (k < 1 || k >= levelCount || !LabelledKind(kinds[k], labelThin, labelBold)) {
        continue;
      }
      if (counters[k] >= 0) {
        --counters[k];
        continue;
      }
      const LabelText label = FormatLabel(levels[k]);
      const int half = melisco::MeasureText(font, label.text, false).width / 2;
      const int32_t replacement = melisco::ReplacementOfLine(k, bands);
      int x1 = x, y1 = y, x2 = x, y2 = y;
      // The first walk consumes the pixels along one direction, so the second walk from the same
      // point can only go the other way along the line. Together they span about the text's width,
      // and the chord between their ends gives the slope.
      findLine(codes, width, height, k, &x1, &y1, half, replacement);
      findLine(codes, width, height, k, &x2, &y2, half, replacement);
      int dx = x2 - x1;
      int dy = y1 - y2; // rows grow downward
      // The chord is turned to point rightward so that the angle stays within -90..90 degrees and
      // text is never drawn upside down.
      if (dx < 0) {
        dx = -dx;
        dy = -dy;
      }
      const double angle = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
      labels[used++] = k;
      labels[used++] = x;
      labels[used++] = y;
      // The angle is stored in tenths of a degree, so pi / 4 becomes 450.
      labels[used++] = static_cast<int32_t>(angle * 1800.0 / std::numbers::pi);
      counters[k] = labelSpacing;
    }
  }
  return used;
}

void DrawContourLabels(HDC dc, int labelInts, const double* levels, const uint32_t* kinds, const int32_t* colours,
                       const int32_t* labels, HFONT font) {
  if (dc == nullptr || font == nullptr || labels == nullptr) {
    return;
  }
  for (int i = 0; i + 3 < labelInts; i += 4) {
    const int k = labels[i];
    const double x = labels[i + 1];
    const double y = labels[i + 2];
    // Converts the stored tenths of a degree back to radians.
    const double a = labels[i + 3] * std::numbers::pi / 1800.0;
    const bool bold = kinds[k] == MELISCO_LINE_BOLD;
    const LabelText label = FormatLabel(levels[k]);
    const melisco::TextSize size = melisco::MeasureText(font, label.text, bold);
    const int w = size.width / 2 - 1;
    const int h = size.height / 2;
    // The text box's centre lands on the label point.
    const int left = melisco::SafeTrunc(x - (w * std::cos(a) + h * std::sin(a)));
    const int top = melisco::SafeTrunc(y - (h * std::cos(a) - w * std::sin(a)));
    // Each level's line colour is stored as blue, green and red at 4k, 4k + 1 and 4k + 2, and is
    // passed here in the order red, green, blue.
    melisco::DrawText(font, *dc->bitmap, left, top, a, label.text, bold, colours[4 * k + 2], colours[4 * k + 1],
                      colours[4 * k]);
  }
}

// Frees each buffer that a non-null handle points to and leaves the pointers themselves unchanged.
void FreeContoursData(int32_t** labels, double** levels, int32_t** colours, uint32_t** kinds) {
  if (labels != nullptr) {
    std::free(*labels);
  }
  if (levels != nullptr) {
    std::free(*levels);
  }
  if (colours != nullptr) {
    std::free(*colours);
  }
  if (kinds != nullptr) {
    std::free(*kinds);
  }
}

} // extern "C"
