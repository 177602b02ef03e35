/*
 * Builds, saves, loads, hit-tests and paints a map point. The constructor sets the point's type
 * code, shape kind and kind names, and starts with an empty symbol in a size-10 Symbol font. Save
 * and Load first handle the base object fields, then the point group in one fixed field order that
 * both must keep. Draw converts the relative position to pixels and paints the icon, the symbol
 * and the name label in that order.
 */
#include "gis/GPoint.h"

#include <cmath>

#include "gis/BitmapCanvas.h"

namespace {

// The name label starts this many pixels below the symbol or icon.
constexpr int kLabelGap = 3;

TFontRecord FontRecord(const char* name, int size, int color) {
  TFontRecord font;
  font.name = name;
  font.size = size;
  font.color = color;
  return font;
}

// Pixel positions are computed in floating point and truncated toward zero
// where they are used.
int TruncatedPixel(double value) { return static_cast<int>(std::trunc(value)); }

} // namespace

// The symbol text stays empty here, so a plain point draws nothing but its label until a symbol or
// icon is set.
TGPoint::TGPoint(TGIS* owner) : TGObj(owner), symbolFont(FontRecord("Symbol", 10, 0)) {
  SetTypeCode(ObjectTypePoint);
  SetShapeKind(ShapePoint);
  SetKindNames("Точка", "Точки");
}

TGPoint::~TGPoint() = default;

void TGPoint::SetSymbolDefaults(const std::string& text, const TFontRecord& font) {
  symbol = text;
  symbolFont = font;
}

// Takes ownership of both bitmaps and drops any icon held before.
void TGPoint::SetIcon(std::unique_ptr<TBitmap> picture, std::unique_ptr<TBitmap> mask) {
  icon = std::move(picture);
  iconMask = std::move(mask);
}

void TGPoint::DeleteIcon() {
  icon.reset();
  iconMask.reset();
}

void TGPoint::Save(TTagStream& stream) const {
  TGObj::Save(stream);
  stream.SetGroup(TagGroup::Point);
  stream.WriteString(symbol);
  stream.WriteFont(symbolFont);
  stream.WriteBitmap(icon.get());
  stream.WriteBitmap(iconMask.get());
  stream.WriteInt(horizontalAlignment);
  stream.WriteInt(verticalAlignment);
}

// Reads fields in exactly the order Save writes them; any field added to one must be added to the
// other at the same place.
void TGPoint::Load(TTagStream& stream) {
  TGObj::Load(stream);
  stream.SetGroup(TagGroup::Point);
  stream.Read(symbol);
  stream.ReadFont(symbolFont);
  stream.ReadBitmap(icon);
  stream.ReadBitmap(iconMask);
  stream.Read(horizontalAlignment);
  stream.Read(verticalAlignment);
}

std::string TGPoint::GetKindName() const { return "Точка"; }

// A point has one location, so the nearest point is always the point itself and the distance is
// plain Euclidean in relative units.
double TGPoint::RelativeDistanceTo(double u, double v, double& nearestU, double& nearestV) const {
  nearestU = x;
  nearestV = y;
  return std::hypot(u - x, v - y);
}

double TGPoint::RelativeHandleDistanceTo(double u, double v, double& nearestU, double& nearestV, int& handle) const {
  handle = 0;
  return RelativeDistanceTo(u, v, nearestU, nearestV);
}

void TGPoint::Draw(double x1, double y1, double x2, double y2, TMemBitmap* target) {
  TBitmapCanvas canvas(target);
  if (!canvas.IsValid())
    return;
  // Maps the view rectangle onto the bitmap: with x1 = 0, x2 = 1, a 200-pixel-wide canvas and x =
  // 0.25, px = 50.
  const double px = (x - x1) / (x2 - x1) * canvas.Width();
  const double py = (y - y1) / (y2 - y1) * canvas.Height();
  // Alignment 0, 1 or 2 becomes a factor of 0, 0.5 or 1 of the width or height to shift left or
  // up; a 10-pixel symbol at alignment 1 and px = 50 starts at 45.
  const double halfH = 0.5 * horizontalAlignment;
  const double halfV = 0.5 * verticalAlignment;
  double labelOffset = 0;
  // The icon is drawn only when both the picture and the mask exist; otherwise it is skipped while
  // the symbol and label still draw.
  if (icon && iconMask) {
    const double w = icon->Width(), h = icon->Height();
    const int left = TruncatedPixel(px - w * halfH), top = TruncatedPixel(py - h * halfV);
    canvas.BitBlt(left, top, iconMask->Image(), RopMergePaint);
    canvas.BitBlt(left, top, icon->Image(), RopSrcAnd);
    // The label must start below the bottom edge: a 16-pixel icon at vertical alignment 1 extends
    // 8 pixels below py.
    labelOffset = h * (1 - halfV);
  }
  if (!symbol.empty()) {
    canvas.SelectFont(symbolFont);
    const QSize extent = canvas.TextExtent(symbol);
    canvas.TextOut(TruncatedPixel(px - extent.width() * halfH), TruncatedPixel(py - extent.height() * halfV), symbol);
    // When both icon and symbol exist, the symbol's extent replaces the icon's in the label
    // offset.
    labelOffset = (1 - halfV) * extent.height();
  }
  if (GetShowName()) {
    canvas.SelectFont(GetLabelFont());
    canvas.TextOut(TruncatedPixel(px), TruncatedPixel(py + labelOffset + kLabelGap), name, TextAlignCenterTop);
  }
}
