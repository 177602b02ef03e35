/*
 * Checks rectangle objects: hit tests against the rectangle and its four corner handles, including
 * negative extents, and the outline ring. It also checks how a map stretches and clips its bitmap
 * into the view and that the model area draws nothing. The map record tests show how the
 * MapPicture group creates, replaces and deletes the bitmap and metafile. Drawing checks compare
 * single pixels with COLORREF values built from four source columns.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "GisTestSupport.h"
#include "data/SLine.h"
#include "data/TagStream.h"

using namespace gistest;

namespace {

// Builds an ownerless rectangle through its two corners, origin and origin plus extents, so a
// negative extent puts the far corner below or left of the origin.
std::unique_ptr<TGRect> UnitRect(double x, double y, double dx, double dy) {
  auto rect = std::make_unique<TGRect>(nullptr);
  rect->SetRelativeRect(x, y, x + dx, y + dy);
  return rect;
}

} // namespace

// --- hit tests ----------------------------------------------------------------------

TEST(RectHitTest, DistanceToTheRectangle) {
  // Each case gives a rectangle by origin and extents, a point, and the expected distance and
  // nearest point. A point on the border counts as inside: distance 0, itself as nearest, and
  // ContainsPoint true. Origin (2, 0) with extents (-2, 1) spans x 0..2, so (1, 0.5) is inside.
  // Off the corner, (4, 5) is 3 and 4 from (1, 1), a distance of 5.
  struct Case {
    const char* what;
    double x, y, dx, dy;
    double u, v;
    double distance, nearestU, nearestV;
  };
  const Case cases[] = {
      {"inside", 0, 0, 1, 1, 0.3, 0.6, 0, 0.3, 0.6},
      {"on the border", 0, 0, 1, 1, 1, 0.5, 0, 1, 0.5},
      {"on the border, negative extents", 1, 1, -1, -1, 0, 0.2, 0, 0, 0.2},
      {"inside, negative extents", 2, 0, -2, 1, 1, 0.5, 0, 1, 0.5},
      {"left of the rectangle", 0, 0, 1, 1, -0.5, 0.5, 0.5, 0, 0.5},
      {"below", 0, 0, 1, 1, 0.25, -2, 2, 0.25, 0},
      {"right", 0, 0, 1, 1, 1.5, 0.75, 0.5, 1, 0.75},
      {"above, negative extent", 0, 1, 1, -1, 0.5, 1.25, 0.25, 0.5, 1},
      {"off a corner", 0, 0, 1, 1, 4, 5, 5, 1, 1},
  };
  for (const Case& c : cases) {
    const auto rect = UnitRect(c.x, c.y, c.dx, c.dy);
    // Starting at -9 makes a nearest point left unset fail the checks.
    double nu = -9, nv = -9;
    EXPECT_DOUBLE_EQ(rect->RelativeDistanceTo(c.u, c.v, nu, nv), c.distance) << c.what;
    EXPECT_DOUBLE_EQ(nu, c.nearestU) << c.what;
    EXPECT_DOUBLE_EQ(nv, c.nearestV) << c.what;
    EXPECT_EQ(rect->ContainsPoint(c.u, c.v), c.distance == 0) << c.what;
  }
}

// Ties go to the handle met first in the order 0, 3, 1, 2. (0.5, -0.1) is sqrt(0.26) from both 0
// and 3 and gets 0; (1.5, 0.5) ties 3 with 2 and gets 3; the centre ties all four and gets 0. The
// nearest point must equal that handle's position from GetHandle.
TEST(RectHitTest, NearestHandleWithTiesToTheEarlierInOrder0312) {
  struct Case {
    const char* what;
    double u, v;
    int handle;
    double distance;
  };
  // Handles of the unit rectangle: 0 (0, 0), 1 (0, 1), 2 (1, 1), 3 (1, 0).
  const Case cases[] = {
      {"near the origin", 0.1, 0.1, 0, 0.14142135623730953},  {"near the far corner", 0.9, 1.2, 2, 0.22360679774997896},
      {"between 0 and 3", 0.5, -0.1, 0, 0.50990195135927852}, {"between 1 and 2", 0.5, 1.0, 1, 0.5},
      {"between 3 and 2", 1.5, 0.5, 3, 0.70710678118654757},  {"between 0 and 1", -0.5, 0.5, 0, 0.70710678118654757},
      {"centre: all four", 0.5, 0.5, 0, 0.70710678118654757},
  };
  const auto rect = UnitRect(0, 0, 1, 1);
  for (const Case& c : cases) {
    double nu, nv;
    int handle = -1;
    EXPECT_DOUBLE_EQ(rect->RelativeHandleDistanceTo(c.u, c.v, nu, nv, handle), c.distance) << c.what;
    EXPECT_EQ(handle, c.handle) << c.what;
    double hu, hv;
    rect->GetHandle(c.handle, hu, hv);
    EXPECT_EQ(nu, hu) << c.what;
    EXPECT_EQ(nv, hv) << c.what;
  }
}

// With this transform the area spans world x 20..40 and y 10..30. With handles requested, (37, 34)
// is 3 and 4 from handle 2 at (40, 30), a distance of 5. The point (21, 31) is nearest to handle 1
// at (20, 30).
TEST(RectHitTest, WorldHitDistanceOfTheModelArea) {
  TGIS gis;
  gis.SetTransform(0, 0, 100, 50);
  TGModelRect area(&gis);
  area.SetRelativeRect(0.2, 0.2, 0.4, 0.6);
  EXPECT_DOUBLE_EQ(area.HitDistance(30, 20, false), 0);
  EXPECT_DOUBLE_EQ(area.HitDistance(10, 20, false), 10) << "left of the area, in world units";
  EXPECT_DOUBLE_EQ(area.HitDistance(37, 34, true), 5) << "to handle 2 at (40, 30)";
  double nx, ny;
  int handle;
  area.HandleDistanceTo(21, 31, nx, ny, handle);
  EXPECT_EQ(handle, 1);
  EXPECT_DOUBLE_EQ(nx, 20);
  EXPECT_DOUBLE_EQ(ny, 30);
}

// Origin (1, 2) with extents (3, -1) gives the ring in handle order: (1, 2), (1, 1), (4, 1), (4,
// 2). It has four points and is closed by a flag, not by repeating the first point.
TEST(RectHitTest, OutlineIsTheClosedRingOfHandles) {
  const auto rect = UnitRect(1, 2, 3, -1);
  TSLine outline;
  rect->GetOutline(outline);
  ASSERT_EQ(outline.Count(), 4);
  EXPECT_TRUE(outline.Closed());
  const double expected[4][2] = {{1, 2}, {1, 1}, {4, 1}, {4, 2}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(outline.Item(i)->x, expected[i][0]) << i;
    EXPECT_DOUBLE_EQ(outline.Item(i)->y, expected[i][1]) << i;
  }
}

// --- map picture ---------------------------------------------------------------------

namespace {

// Four columns of distinct colours, two rows high.
const QRgb kColumns[4] = {qRgb(255, 0, 0), qRgb(0, 160, 0), qRgb(0, 0, 255), qRgb(200, 200, 0)};
// Packs a QRgb in COLORREF order, red in the low byte and blue in bits 16 to 23, to match what
// TTestBitmap::Pixel returns.
COLORREF ColumnColour(int column) {
  const QRgb c = kColumns[column];
  return static_cast<COLORREF>(qRed(c)) | (static_cast<COLORREF>(qGreen(c)) << 8) |
         (static_cast<COLORREF>(qBlue(c)) << 16);
}

// Both rows repeat the four column colours, so only the horizontal mapping decides a pixel's
// colour.
std::unique_ptr<TBitmap> Columns() {
  QImage image(4, 2, QImage::Format_RGB32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      image.setPixel(x, y, kColumns[x]);
  return TBitmap::FromImage(image);
}

constexpr COLORREF kWhiteRef = 0xFFFFFF;

} // namespace

// The map spans 0.25..0.75 of a 40-pixel view. Pixel x 17 is (17 - 10) / 5 = column 1, x 22 column
// 2, x 29 column 3, while x 9, x 30 and y 30 fall outside.
TEST(MapDrawing, StretchesTheBitmapOverItsRectangle) {
  TTestBitmap bitmap(40, 40);
  TGMap map(nullptr, 0.25, 0.25, 0.5, 0.5, Columns());
  map.Draw(0, 0, 1, 1, bitmap.get());
  // Destination (10, 10) to (30, 30): five pixels per source column.
  EXPECT_EQ(bitmap.Pixel(9, 15), kWhiteRef);
  EXPECT_EQ(bitmap.Pixel(10, 10), ColumnColour(0));
  EXPECT_EQ(bitmap.Pixel(17, 20), ColumnColour(1));
  EXPECT_EQ(bitmap.Pixel(22, 29), ColumnColour(2));
  EXPECT_EQ(bitmap.Pixel(29, 25), ColumnColour(3));
  EXPECT_EQ(bitmap.Pixel(30, 25), kWhiteRef);
  EXPECT_EQ(bitmap.Pixel(20, 30), kWhiteRef);
}

TEST(MapDrawing, HalfOutToTheLeftCutsTheSourceInWholePixels) {
  // The view starts at x = 0.3 of a map spanning 0..1: 1.2 source columns are
  // off screen; the cut takes one whole column and shifts the rest to -2.
  TTestBitmap bitmap(40, 20);
  TGMap map(nullptr, 0, 0, 1, 1, Columns());
  // At 40 pixels per unit a column is 10 pixels wide and the map starts at -12. Column 1 then
  // covers -2..7, column 2 8..17, column 3 18..27, and x 28 onward stays white.
  map.Draw(0.3, 0, 1.3, 1, bitmap.get());
  EXPECT_EQ(bitmap.Pixel(0, 5), ColumnColour(1));
  EXPECT_EQ(bitmap.Pixel(7, 5), ColumnColour(1));
  EXPECT_EQ(bitmap.Pixel(8, 5), ColumnColour(2));
  EXPECT_EQ(bitmap.Pixel(17, 5), ColumnColour(2));
  EXPECT_EQ(bitmap.Pixel(18, 5), ColumnColour(3));
  EXPECT_EQ(bitmap.Pixel(27, 5), ColumnColour(3));
  EXPECT_EQ(bitmap.Pixel(28, 5), kWhiteRef);
}

TEST(MapDrawing, OutToTheRightAndBelowKeepsThePixelScale) {
  TTestBitmap bitmap(40, 40);
  TGMap map(nullptr, 0, 0, 1, 1, Columns());
  // The map's origin lies 0.7 and 0.75 units into the view, 28 and 30 pixels at 40 per unit. Pixel
  // y grows with the map's y here, so row 29 above it stays white, and the part past the bitmap's
  // edge is not drawn.
  map.Draw(-0.7, -0.75, 0.3, 0.25, bitmap.get());
  // Starts at (28, 30), ten pixels per column, 20 per row.
  EXPECT_EQ(bitmap.Pixel(27, 35), kWhiteRef);
  EXPECT_EQ(bitmap.Pixel(28, 30), ColumnColour(0));
  EXPECT_EQ(bitmap.Pixel(37, 39), ColumnColour(0));
  EXPECT_EQ(bitmap.Pixel(38, 39), ColumnColour(1));
  EXPECT_EQ(bitmap.Pixel(30, 29), kWhiteRef);
}

// A map outside the view, one at -1e12, bytes that do not decode and a null bitmap must each draw
// nothing, leaving all 20 x 20 pixels white.
TEST(MapDrawing, PicturesOutsideTheViewOrUnreadableDrawNothing) {
  TTestBitmap bitmap(20, 20);
  TGMap far(nullptr, 5, 5, 1, 1, Columns());
  far.Draw(0, 0, 1, 1, bitmap.get());
  TGMap left(nullptr, -1e12, 0, 1, 1, Columns());
  left.Draw(0, 0, 1, 1, bitmap.get());
  TGMap broken(nullptr, 0, 0, 1, 1, std::make_unique<TBitmap>(std::vector<uint8_t>{'B', 'M', 0}));
  broken.Draw(0, 0, 1, 1, bitmap.get());
  TGMap none(nullptr, 0, 0, 1, 1, nullptr);
  none.Draw(0, 0, 1, 1, bitmap.get());
  int l, t, r, b;
  EXPECT_FALSE(bitmap.BoundsOf(ColumnColour(0), l, t, r, b));
  EXPECT_TRUE(bitmap.BoundsOf(kWhiteRef, l, t, r, b));
  EXPECT_EQ(r - l + 1, 20);
  EXPECT_EQ(b - t + 1, 20);
}

// The model area covers the whole view yet leaves all 100 pixels white.
TEST(ModelAreaDrawing, DrawsNothing) {
  TTestBitmap bitmap(10, 10);
  TGModelRect area(nullptr);
  area.SetRelativeRect(0, 0, 1, 1);
  area.Draw(0, 0, 1, 1, bitmap.get());
  int l, t, r, b;
  ASSERT_TRUE(bitmap.BoundsOf(kWhiteRef, l, t, r, b));
  EXPECT_EQ((r - l + 1) * (b - t + 1), 100);
}

// --- map records -------------------------------------------------------------------------

namespace {

using gistest::ImageOf;
using gistest::LoadFrom;

// A map image whose group 411 carries the given picture records.
std::vector<uint8_t> MapImage(const std::vector<uint8_t>& bitmapBytes, const std::vector<uint8_t>& metafileBytes) {
  // The qualified TGObj::Save call writes only the base object records, bypassing any derived
  // Save. The MapPicture group is then added by hand: the bitmap block first, the metafile block
  // second.
  TGMap map(nullptr);
  TMemoryStream stream;
  TTagStream tags(&stream, TagStreamWrite);
  static_cast<const TGObj&>(map).TGObj::Save(tags);
  tags.SetGroup(TagGroup::MapPicture);
  tags.WriteBlock(bitmapBytes.data(), static_cast<int32_t>(bitmapBytes.size()));
  tags.WriteBlock(metafileBytes.data(), static_cast<int32_t>(metafileBytes.size()));
  tags.Commit();
  return stream.Bytes();
}

} // namespace

// Blocks need not be valid pictures to be kept: a map loaded from both blocks holds both and saves
// the same image. Reloading with an empty metafile block clears the metafile. A map made from a
// bitmap alone saves no metafile, and its copy round trips.
TEST(MapRecord, PicturesComeAndGoWithTheRecord) {
  TGMap map(nullptr);
  LoadFrom(map, MapImage({1, 2, 3}, {4, 5}));
  ASSERT_NE(map.GetBitmap(), nullptr);
  ASSERT_NE(map.GetMetafile(), nullptr);
  EXPECT_EQ(map.GetMetafile()->Bytes(), (std::vector<uint8_t>{4, 5}));
  EXPECT_EQ(ImageOf(map), MapImage({1, 2, 3}, {4, 5}));

  LoadFrom(map, MapImage({1, 2, 3}, {}));
  EXPECT_EQ(map.GetMetafile(), nullptr) << "an empty record deletes the metafile";

  TGMap plain(nullptr, 0, 0, 1, 1, Columns());
  TGMap copy(nullptr);
  LoadFrom(copy, ImageOf(plain));
  EXPECT_EQ(copy.GetMetafile(), nullptr);
  ASSERT_NE(copy.GetBitmap(), nullptr);
  EXPECT_EQ(copy.GetBitmap()->Bytes(), plain.GetBitmap()->Bytes());
  EXPECT_EQ(ImageOf(copy), ImageOf(plain));
}

TEST(MapRecord, SettingABitmapDropsTheMetafile) {
  TGMap map(nullptr);
  LoadFrom(map, MapImage({1}, {4, 5}));
  ASSERT_NE(map.GetMetafile(), nullptr);
  // SetBitmap replaces the bitmap and clears the loaded metafile; the new bitmap is 4 columns
  // wide.
  map.SetBitmap(Columns());
  EXPECT_EQ(map.GetMetafile(), nullptr);
  ASSERT_NE(map.GetBitmap(), nullptr);
  EXPECT_EQ(map.GetBitmap()->Width(), 4);
}
