// Drawing of a regular array into a view's bitmap: grid lines, the colour
// filling with contours and labels (computed by the drawing library), hatching
// and the legend bar.
#include <cmath>
#include <cstdint>

#include "data/PolygonScan.h"
#include "data/SLine.h"
#include "gis/ArrayNumeric.h"
#include "gis/BitmapCanvas.h"
#include "gis/GArray.h"
#include "melisco.h"

namespace {

// Index 0 is the brush for cells without a value; DrawHatching clamps its classes to 0..7.
constexpr int HatchBrushCount = 8;

// Pixels per relative unit of a view; 0 for a view of no width, whose scale
// would be infinite.
double ViewScale(int pixels, double from, double to) {
  // 800 pixels over the relative range 0..400 gives 2 pixels per unit. An equal from and to gives
  // infinity, or NaN when pixels is 0, and both end in 0.
  const double scale = pixels / (to - from);
  return std::isfinite(scale) ? scale : 0;
}

QBrush HatchBrush(int index, const QColor& color) {
  // Density rises with the index, from no brush to solid. The index must lie in
  // 0..HatchBrushCount-1.
  static constexpr Qt::BrushStyle Styles[HatchBrushCount] = {Qt::NoBrush,          Qt::HorPattern,   Qt::VerPattern,
                                                             Qt::FDiagPattern,     Qt::BDiagPattern, Qt::CrossPattern,
                                                             Qt::DiagCrossPattern, Qt::SolidPattern};
  return QBrush(color, Styles[index]);
}

} // namespace

void TGArray::Draw(double x1, double y1, double x2, double y2, TMemBitmap* target) {
  if (target == nullptr)
    return;
  // Grid lines go in first, so the value layers are drawn over them.
  if (settings.gridOn)
    DrawGridLines(x1, y1, x2, y2, target);
  // A 0..0 range gives the colour scale no span; it is widened to 0..1, and the change stays in
  // the settings.
  if (settings.rangeMin == 0 && settings.rangeMax == 0)
    settings.rangeMax = 1.0;
  DrawLayers(x1, y1, x2, y2, target);
}

void TGArray::DrawLayers(double x1, double y1, double x2, double y2, TMemBitmap* target) {
  // Contours run through DrawValues because the stepped fill needs the same per-pixel values.
  if (HasColourFill() || settings.contoursOn)
    DrawValues(x1, y1, x2, y2, target);
  if (settings.fillType == FillHatching)
    DrawHatching(x1, y1, x2, y2, target);
}

HFONT TGArray::GetLabelFontHandle() {
  // settings.labelFont is refreshed on every call, so DrawContours and the labels receive the
  // current handle.
  settings.labelFont = labelFontHandle.Handle(GetLabelFont());
  return settings.labelFont;
}

void TGArray::FreeCache() {
  // Releases the buffer's memory; a 1000 x 800 view holds 800000 doubles.
  pixelValues.clear();
  pixelValues.shrink_to_fit();
}

// The far border lands one pixel short of the plain scale, so that it stays
// inside the array's own cells.
void TGArray::DrawGridLines(double x1, double y1, double x2, double y2, TMemBitmap* target) const {
  TBitmapCanvas canvas(target);
  if (!canvas.IsValid())
    return;
  const double viewX = ViewScale(target->width, x1, x2);
  const double viewY = ViewScale(target->height, y1, y2);
  if (viewX == 0 || viewY == 0)
    return;
  // With 2 pixels per unit and the array's right edge 100 units past x1, sx = 2 - 0.01 = 1.99, so
  // that edge lands at pixel 199 instead of 200. When the edge falls on x1 the division gives
  // infinity, caught below.
  const double sx = viewX - 1 / (x + dx - x1);
  const double sy = viewY - 1 / (y + dy - y1);
  if (!std::isfinite(sx) || !std::isfinite(sy))
    return;
  const QColor color = TBitmapCanvas::ColorOf(settings.gridColor);
  const int top = arraynum::PixelTrunc((y - y1) * sy);
  const int bottom = arraynum::PixelTrunc((y + dy - y1) * sy);
  // nx cells need nx + 1 vertical lines, each at a column boundary and spanning the array's
  // height.
  for (int i = 0; i <= nx; ++i)
    canvas.VerticalLine(arraynum::PixelTrunc((i * cellWidth + x - x1) * sx), top, bottom, color);
  const int left = arraynum::PixelTrunc((x - x1) * sx);
  const int right = arraynum::PixelTrunc((x + dx - x1) * sx);
  for (int j = 0; j <= ny; ++j)
    canvas.HorizontalLine(left, right, arraynum::PixelTrunc((j * cellHeight + y - y1) * sy), color);
}

void TGArray::DrawValues(double x1, double y1, double x2, double y2, TMemBitmap* target) {
  const int width = target->width, height = target->height;
  // Nothing is drawn for an empty bitmap, an array without extent or an array without values.
  if (width <= 0 || height <= 0 || dx == 0 || dy == 0 || values.empty())
    return;
  // A view of no width or height shows no cell.
  if (ViewScale(width, x1, x2) == 0 || ViewScale(height, y1, y2) == 0)
    return;
  const bool colourFill = HasColourFill();
  const bool contoursNeeded = settings.contoursOn || (colourFill && settings.steppedFill);
  const bool smooth = colourFill && !settings.steppedFill;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);

  bool useMask = false;
  if (clipOutline && clipOutline->Count() > 2) {
    // Clipping to the view can drop corners, so the count is checked again once the outline is in
    // pixels.
    std::unique_ptr<TSLine> visible = clipOutline->ClipToRect(x1, y1, x2, y2);
    visible->Transform(x1, ViewScale(width, x1, x2), y1, ViewScale(height, y1, y2));
    if (visible->Count() > 2) {
      std::vector<PolyPoint> corners;
      corners.reserve(static_cast<size_t>(visible->Count()));
      for (const TSPoint& p : visible->Points())
        corners.push_back({arraynum::PixelTrunc(p.x), arraynum::PixelTrunc(p.y)});
      clipMask.assign(pixels, 0);
      // Mask pixels inside the outline, by the even-odd rule, are set to 1; the rest stay 0.
      FillPolygonMask(clipMask.data(), width, height, corners.data(), static_cast<int>(corners.size()), 1, PolyEvenOdd);
      useMask = true;
    }
  }
  if (!useMask) {
    // Without clipping, the previous mask's memory is released.
    clipMask.clear();
    clipMask.shrink_to_fit();
  }
  if (contoursNeeded) {
    // DrawFilling writes one value per pixel into this buffer, which DrawPixelContours reads
    // afterwards.
    pixelValues.resize(pixels);
  } else {
    FreeCache();
  }

  DrawFilling(target, values.data(), nx, ny, x, y, dx, dy, useMask ? clipMask.data() : nullptr, x1, y1, x2, y2,
              settings.fillType, smooth, settings.rangeMin, settings.rangeMax, settings.fillColor1, settings.fillColor2,
              settings.fillMix, settings.transparency1, settings.transparency2, contoursNeeded,
              contoursNeeded ? pixelValues.data() : nullptr);
  if (contoursNeeded)
    DrawPixelContours(target);
}

bool TGArray::HasColourFill() const {
  const int fillType = settings.fillType;
  // Only the three transparency fills count as colour fills; hatching and no fill do not.
  return fillType == FillTransparencyRamp || fillType == FillOneTransparency || fillType == FillTwoTransparencies;
}

// The contour lines and their labels over the values the filling left per pixel.
void TGArray::DrawPixelContours(TMemBitmap* target) {
  GetLabelFontHandle();
  // DrawContours hands back label arrays of labelCount entries, which FreeContoursData releases
  // after the labels are drawn.
  double* labelLevels = nullptr;
  std::int32_t* labelColours = nullptr;
  std::uint32_t* labelKinds = nullptr;
  std::int32_t* labelPositions = nullptr;
  int labelCount = 0;
  // The same call draws contour lines when contoursOn is set and stepped colour bands when a
  // stepped fill is chosen.
  DrawContours(target, pixelValues.data(), GetLevels(), GetLevelCount(), settings.labelFactor, settings.labelSubtrahend,
               &labelLevels, &labelColours, &labelKinds, &labelPositions, &labelCount, settings.labelFont,
               settings.contoursOn != 0, settings.steppedFill && settings.fillType != FillNone, settings.labelThin != 0,
               settings.labelBold != 0, settings.labelSpacing, settings.labelStart);
  DrawContourLabels(target->memDC, labelCount, labelLevels, labelKinds, labelColours, labelPositions,
                    settings.labelFont);
  FreeContoursData(&labelPositions, &labelLevels, &labelColours, &labelKinds);
}

// Eight density classes over the drawing range, in the second fill colour.
void TGArray::DrawHatching(double x1, double y1, double x2, double y2, TMemBitmap* target) {
  if (target->width <= 0 || target->height <= 0 || dx == 0 || dy == 0 || values.empty())
    return;
  TBitmapCanvas canvas(target);
  if (!canvas.IsValid())
    return;
  const QColor color = TBitmapCanvas::ColorOf(settings.fillColor2);
  const double minimum = settings.rangeMin, maximum = settings.rangeMax;
  const double largest = std::max(std::fabs(maximum), std::fabs(minimum));
  const double relative = largest != 0 ? std::fabs(maximum - minimum) / largest : 0;
  // Seven class steps span the range: for 0..70, perClass = 0.1, so a value of 35 falls in class 3
  // and 70 in class 7 (solid). When the range is negligible against its magnitude, perClass is 0
  // and every cell gets class 0, no brush.
  const double perClass = relative <= 1e-8 ? 0 : 7 / (maximum - minimum);
  const double sx = ViewScale(target->width, x1, x2);
  const double sy = ViewScale(target->height, y1, y2);
  if (sx == 0 || sy == 0)
    return;
  int i1, j1, i2, j2;
  // The view corners are clamped to the grid, so only cells in view are visited.
  GetCellIndices(x1, y1, i1, j1, true);
  GetCellIndices(x2, y2, i2, j2, true);
  auto pixelX = [&](int i) { return arraynum::PixelTrunc((i * cellWidth + x - x1) * sx); };
  auto pixelY = [&](int j) { return arraynum::PixelTrunc((j * cellHeight + y - y1) * sy); };
  for (int j = j1; j <= j2; ++j) {
    for (int i = i1; i <= i2; ++i) {
      const double value = values[static_cast<size_t>(j) * nx + i];
      const int brush = IsNoValue(value) ? 0 : arraynum::ClampedTrunc((value - minimum) * perClass, 0, 7);
      // Each rectangle reaches one pixel past the next cell's first pixel.
      canvas.FillRect(pixelX(i), pixelY(j), pixelX(i + 1) + 1, pixelY(j + 1) + 1, HatchBrush(brush, color));
    }
  }
}

// The bar borrows the array's own drawing: for the time of the call the array
// is a one-row (or one-column) grid of evenly spread values laid over the
// rectangle in pixels, and everything it borrowed is put back exactly. The clip
// outline is set aside meanwhile: it belongs to the map, not to the bar.
void TGArray::DrawToRect(TMemBitmap* target, int left, int top, int width, int height, bool horizontal) {
  if (target == nullptr)
    return;
  if (settings.rangeMin == 0 && settings.rangeMax == 0)
    settings.rangeMax = 1.0;
  // The bar keeps a margin of 4 pixels on each side: a horizontal 200 x 30 rectangle gives length
  // 192 and cross 22, so labelStart is 3.
  const int length = (horizontal ? width : height) - 8;
  const int cross = (horizontal ? height : width) - 8;
  if (length <= 0 || cross <= 0)
    return;

  const TArrayDrawSettings keptSettings = settings;
  const double keptX = x, keptY = y, keptDX = dx, keptDY = dy;
  const std::int32_t keptNX = nx, keptNY = ny, keptCount = cellCount;
  std::vector<double> keptValues;
  // The values are swapped out rather than copied, and swapped back after drawing.
  keptValues.swap(values);
  std::unique_ptr<TSLine> keptOutline = std::move(clipOutline);

  settings.contoursOn = 1;
  settings.labelThin = 1;
  settings.labelBold = 1;
  // The label spacing of 10000 pixels is far longer than any bar.
  settings.labelSpacing = 10000;
  settings.labelStart = cross / 2 - 8;
  // The grid is laid out in bitmap pixels; the view passed to DrawLayers below makes one unit one
  // pixel.
  x = left + 4;
  y = top + 4;
  dx = width - 8;
  dy = height - 8;
  // One cell per pixel along the length, so the bar has exactly length values.
  nx = horizontal ? length : 1;
  ny = horizontal ? 1 : length;
  cellCount = nx * ny;
  UpdateCellSize();

  const double minimum = settings.rangeMin, maximum = settings.rangeMax;
  values.resize(static_cast<size_t>(length));
  if (scheme.kind == LevelSchemeLog) {
    // A zero end has no logarithm; it stands three decades below the other end,
    // as in the logarithmic levels.
    auto logOf = [](double magnitude, double other) {
      // For the range 0..1000, the zero end becomes ln 1000 - 3 ln 10 = ln 1, so the bar runs 1,
      // 10, 100 for length 3. Since k stops before length, the far end itself is never reached.
      return magnitude > 0 ? std::log(magnitude) : std::log(std::fabs(other)) - 3 * std::log(10.0);
    };
    const double lnMin = logOf(std::fabs(minimum), maximum);
    const double lnMax = logOf(std::fabs(maximum), minimum);
    for (int k = 0; k < length; ++k)
      values[static_cast<size_t>(k)] = minimum >= 0 ? std::exp(k * (lnMax - lnMin) / length + lnMin)
                                                    : -std::exp(k * (lnMin - lnMax) / length + lnMax);
  } else {
    for (int k = 0; k < length; ++k)
      values[static_cast<size_t>(k)] = minimum + (maximum - minimum) * k / length;
  }

  DrawLayers(0, 0, target->width, target->height, target);

  values.swap(keptValues);
  clipOutline = std::move(keptOutline);
  // The label font handle fetched during the draw is kept rather than the one saved before it.
  const HFONT font = settings.labelFont;
  settings = keptSettings;
  settings.labelFont = font;
  x = keptX;
  y = keptY;
  dx = keptDX;
  dy = keptDY;
  nx = keptNX;
  ny = keptNY;
  cellCount = keptCount;
  // Cell sizes are recomputed from the restored grid.
  UpdateCellSize();
}
