/*
 * Exercises TGIS, a container of map objects that hands out ids, reports changes through callback
 * fields, maps relative unit coordinates to world coordinates and saves and loads itself as
 * tag-stream groups. Most tests use the GisTest fixture, which registers every object type and
 * turns each callback into an Event appended to a log, so a test can compare the whole log with
 * the exact sequence it expects. Other tests build a bare TGIS or TBitGIS to check a transform or
 * a type registry on its own. The persistence tests fill a GIS through Populate, pass it through
 * SaveImage and LoadImage, then inspect the bytes or the reloaded objects.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "GisTestSupport.h"
#include "data/TagStream.h"
#include "gis/BitGIS.h"

using namespace gistest;

namespace {

// One callback as the fixture records it: kind is "change", "geo", "added" or "deleted", sender is
// the pointer the GIS passed, and id is 0 for the two kinds whose callbacks carry no id. The
// defaulted equality lets a whole log be checked with one EXPECT_EQ.
struct Event {
  std::string kind;
  void* sender;
  int32_t id;
  bool operator==(const Event&) const = default;
};

// A GIS that knows every type and records its events.
class GisTest : public testing::Test {
protected:
  void SetUp() override {
    RegisterAllTypes(gis);
    Listen(gis);
  }

  // Every lambda captures this, so the fixture must stay where it is for as long as gis can still
  // call them.
  void Listen(TGIS& g) {
    g.OnChange = [this](void* sender) { events.push_back({"change", sender, 0}); };
    g.OnGeoChange = [this](void* sender) { events.push_back({"geo", sender, 0}); };
    g.OnObjectAdded = [this](void* sender, int32_t id) { events.push_back({"added", sender, id}); };
    g.OnObjectDeleted = [this](void* sender, int32_t id) { events.push_back({"deleted", sender, id}); };
  }

  // Builds a T owned by the fixture's gis and adds it with no sender. The returned raw pointer
  // stays valid while gis keeps the object. Unlike AddArray, removable defaults to true.
  template <class T> T* Add(bool removable = true) {
    auto object = std::make_unique<T>(&gis);
    T* raw = object.get();
    gis.AddObject(nullptr, std::move(object), removable);
    return raw;
  }

  // The rectangle is given as origin and size, so x 0.25 with dx 0.5 spans 0.25 to 0.75. Arrays
  // default to not removable, which is what keeps modelArray through DeleteObjectsOutside further
  // down.
  TTestArray* AddArray(int32_t type, double x, double y, double dx, double dy, bool removable = false) {
    auto object = std::make_unique<TTestArray>(&gis, type);
    object->SetRelativeRect(x, y, x + dx, y + dy);
    TTestArray* raw = object.get();
    gis.AddObject(nullptr, std::move(object), removable);
    return raw;
  }

  // The GIS reports its clearing while it is destroyed: the log must outlive it.
  std::vector<Event> events;
  // Only supplies a distinct address to pass as sender, so tests can check that callbacks forward
  // it unchanged.
  int senderTag = 0;
  // Must stay declared after events: members are destroyed in reverse order, so gis goes first.
  TGIS gis;
};

// --- ids and events ----------------------------------------------------------------

TEST_F(GisTest, IdsCountFromOneAndRestartAfterClear) {
  // Ids start at 1 in order of adding, and Clear resets the counter, so the next object gets 1
  // again. The expected log shows that Clear sends one change with a null sender and no deleted
  // events for the objects it drops.
  EXPECT_EQ(gis.AddObject(&senderTag, std::make_unique<TGMark>(&gis), true), 1);
  EXPECT_EQ(gis.AddObject(nullptr, std::make_unique<TGMark>(&gis), true), 2);
  EXPECT_EQ(gis.GetObject(0)->GetOwner(), &gis);
  gis.Clear();
  EXPECT_EQ(gis.GetObjectCount(), 0);
  EXPECT_EQ(gis.AddObject(nullptr, std::make_unique<TGMark>(&gis), true), 1);
  const std::vector<Event> expected = {
      {"added", &senderTag, 1}, {"added", nullptr, 2}, {"change", nullptr, 0}, {"added", nullptr, 1}};
  EXPECT_EQ(events, expected);
}

// The transform maps (0,0) to (100,200) and (1,1) to (300,600), so the world point (150,400)
// becomes x = (150-100)/200 = 0.25 and y = (400-200)/400 = 0.5. Index 0 puts the reper ahead of
// the mark. The owner is set even though the reper was built with a null owner.
TEST_F(GisTest, AddingAtAnIndexAndAtAWorldPoint) {
  gis.SetTransform(100, 200, 300, 600);
  TGMark* first = Add<TGMark>();
  auto second = std::make_unique<TGReper>(nullptr);
  TGReper* reper = second.get();
  gis.AddObjectAt(nullptr, std::move(second), 150, 400, false, 0);
  EXPECT_EQ(gis.GetObject(0), reper);
  EXPECT_EQ(gis.GetObject(1), first);
  EXPECT_EQ(reper->GetOwner(), &gis);
  EXPECT_FALSE(reper->IsRemovable());
  EXPECT_DOUBLE_EQ(reper->GetX(), 0.25);
  EXPECT_DOUBLE_EQ(reper->GetY(), 0.5);
}

// A refused delete leaves the object in place, sends nothing and leaves the modified flag false.
// Forcing with true removes even a non-removable object, sets modified and reports the sender with
// id 1.
TEST_F(GisTest, UnforcedDeleteSparesObjectsThatAreNotRemovable) {
  TGMark* kept = Add<TGMark>(false);
  events.clear();
  gis.SetModified(false);
  EXPECT_FALSE(gis.DeleteObject(&senderTag, kept, false));
  EXPECT_TRUE(gis.ContainsObject(kept));
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(gis.IsModified());

  EXPECT_TRUE(gis.DeleteObject(&senderTag, kept, true));
  EXPECT_EQ(gis.GetObjectCount(), 0);
  EXPECT_TRUE(gis.IsModified());
  EXPECT_EQ(events, (std::vector<Event>{{"deleted", &senderTag, 1}}));
}

// Id 7 does not exist, so even a forced delete fails. Id 2 exists but is not removable and this
// delete is unforced. Only id 1 goes, and the survivor still reads id 2, so deleting renumbers
// nothing.
TEST_F(GisTest, DeleteByIdFindsOnlyExistingRemovableObjects) {
  Add<TGMark>();
  Add<TGMark>(false);
  events.clear();
  EXPECT_FALSE(gis.DeleteObjectById(nullptr, 7, true));
  EXPECT_FALSE(gis.DeleteObjectById(nullptr, 2, false));
  EXPECT_TRUE(gis.DeleteObjectById(nullptr, 1, false));
  EXPECT_EQ(gis.GetObjectCount(), 1);
  EXPECT_EQ(gis.GetObject(0)->GetId(), 2);
  EXPECT_EQ(events, (std::vector<Event>{{"deleted", nullptr, 1}}));
}

// OnChange is set only after the add, so the single counted change comes from the destructor
// clearing the objects.
TEST_F(GisTest, DestructionClearsAndReportsTheChange) {
  int changes = 0;
  {
    TGIS doomed;
    doomed.AddObject(nullptr, std::make_unique<TGMark>(&doomed), true);
    doomed.OnChange = [&changes](void*) { ++changes; };
  }
  EXPECT_EQ(changes, 1);
}

// --- queries -----------------------------------------------------------------------------

TEST_F(GisTest, FindingObjects) {
  // Name lookup is per type and exact: the mark and the reper share a name, yet each type code
  // finds its own object, and a name that differs only in letter case finds nothing.
  TGMark* unnamed = Add<TGMark>();
  TGMark* mark = Add<TGMark>();
  mark->SetName("Скважина");
  TGReper* reper = Add<TGReper>();
  reper->SetName("Скважина");

  EXPECT_EQ(gis.FindObjectByName("", ObjectTypeMark), nullptr) << "an empty name matches nothing";
  EXPECT_EQ(unnamed->GetName(), "");
  EXPECT_EQ(gis.FindObjectByName("Скважина", ObjectTypeMark), mark);
  EXPECT_EQ(gis.FindObjectByName("Скважина", ObjectTypeReper), reper);
  EXPECT_EQ(gis.FindObjectByName("скважина", ObjectTypeMark), nullptr);

  EXPECT_EQ(gis.FindObjectById(3), reper);
  EXPECT_EQ(gis.FindObjectById(4), nullptr);
  EXPECT_EQ(gis.FindObjectByIdAndType(2, ObjectTypeMark), mark);
  EXPECT_EQ(gis.FindObjectByIdAndType(2, ObjectTypeReper), nullptr);
  // GetObjectOfType indexes from zero within one type, so index 1 among the marks is the second
  // mark and index 2 is past both. GetObject gives null on both sides of its range.
  EXPECT_EQ(gis.GetObjectOfType(1, ObjectTypeMark), mark);
  EXPECT_EQ(gis.GetObjectOfType(2, ObjectTypeMark), nullptr);
  EXPECT_EQ(gis.CountObjectsOfType(ObjectTypeMark), 2);
  EXPECT_EQ(gis.GetObject(-1), nullptr);
  EXPECT_EQ(gis.GetObject(3), nullptr);
}

TEST_F(GisTest, ArraysAreFoundByQuantityCodeAndPoint) {
  Add<TGMark>()->SetCode(10001);
  TTestArray* plan3d = AddArray(ObjectTypeArray3D, 0, 0, 1, 1);
  plan3d->SetCode(10001);
  TTestArray* plan = AddArray(ObjectTypeArray, 0, 0, 0.5, 0.5);
  plan->SetCode(10001);
  gis.SetTransform(0, 0, 10, 10);

  EXPECT_EQ(gis.FindArrayByCode(10001), plan3d);
  EXPECT_EQ(gis.FindArrayByCode(20000), nullptr);
  EXPECT_EQ(gis.FindArrayAt(10001, 5, 5), plan) << "the border counts as inside";
  EXPECT_EQ(gis.FindArrayAt(10001, 5.001, 1), nullptr) << "only plane arrays, only inside";
}

TEST_F(GisTest, TypeRegistry) {
  // Index 8 is one past the eight registered types, so it gives code 0, as -1 does. Lookups by the
  // unregistered code 999 give image 0, an empty name, white 0xFFFFFF and no object.
  EXPECT_EQ(gis.GetTypeCount(), 8);
  EXPECT_EQ(gis.GetTypeCode(2), ObjectTypeMark);
  EXPECT_EQ(gis.GetTypeCode(8), 0);
  EXPECT_EQ(gis.GetTypeCode(-1), 0);
  EXPECT_EQ(gis.GetTypeImage(ObjectTypeMap), 6);
  EXPECT_EQ(gis.GetTypePluralName(ObjectTypeReper), "Реперы");
  EXPECT_EQ(gis.GetTypeColor(ObjectTypeMark), 0xFF0000u);
  EXPECT_EQ(gis.GetTypeImage(999), 0);
  EXPECT_EQ(gis.GetTypeName(999), "");
  EXPECT_EQ(gis.GetTypeColor(999), 0xFFFFFFu);
  EXPECT_EQ(gis.CreateObject(999), nullptr);
  EXPECT_EQ(gis.CreateObject(ObjectTypeMark)->GetTypeCode(), ObjectTypeMark);

  // Flag bit 0 lists the point, the reper and the rectangle, in registration order.
  ASSERT_EQ(gis.GetFlaggedTypeCount(), 3);
  // GetFlaggedType takes an index into the flagged list; index 3 is past its three entries and
  // yields code 0 and an empty name.
  int32_t code;
  std::string name;
  gis.GetFlaggedType(1, code, name);
  EXPECT_EQ(code, ObjectTypeReper);
  EXPECT_EQ(name, "Репер");
  gis.GetFlaggedType(3, code, name);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(name, "");
  EXPECT_TRUE(gis.TypeFlagBit1(ObjectTypeReper));
  EXPECT_FALSE(gis.TypeFlagBit1(ObjectTypePoint));
  EXPECT_FALSE(gis.TypeFlagBit1(999));
}

// The limit counts characters, not bytes: 300 two-byte letters (600 bytes) keep 255 letters, or
// 510 bytes, so no letter is cut in half.
TEST_F(GisTest, RegisteredNamesKeepAtMost255Characters) {
  std::string longName;
  for (int i = 0; i < 300; ++i)
    longName += "ж";
  gis.RegisterObjectType(900, 0, longName, "x", 0, 0, nullptr);
  const std::string kept = gis.GetTypeName(900);
  EXPECT_EQ(kept.size(), 255u * 2) << "255 Cyrillic letters of two bytes each";
  EXPECT_EQ(gis.CreateObject(900), nullptr) << "a type without a factory creates nothing";
}

// --- coordinates ------------------------------------------------------------------------

TEST_F(GisTest, GeoReferenceFromTwoPoints) {
  // Relative (0,0) to world (0,0) and (1,1) to (10,20) give X1 10 and Y1 20. In geographic text Y
  // comes first with a north or south letter, then X with east or west: (0.5,0.5) is world (5,10).
  // At (-0.25,-0.5), world (-2.5,-10) prints magnitudes with the south and west letters, and zero
  // also takes those letters.
  ASSERT_TRUE(gis.SetGeoReference(0, 0, 0, 0, 1, 1, 10, 20, CoordGeographic));
  EXPECT_DOUBLE_EQ(gis.GetX0(), 0);
  EXPECT_DOUBLE_EQ(gis.GetX1(), 10);
  EXPECT_DOUBLE_EQ(gis.GetY0(), 0);
  EXPECT_DOUBLE_EQ(gis.GetY1(), 20);
  EXPECT_TRUE(gis.IsGeoreferenced());
  EXPECT_TRUE(gis.IsModified());
  EXPECT_EQ(events, (std::vector<Event>{{"geo", nullptr, 0}}));
  EXPECT_EQ(gis.CoordinateText(0.5, 0.5), "10.0с : 5.0в");
  EXPECT_EQ(gis.CoordinateText(0, 0), "0.0ю : 0.0з");
  EXPECT_EQ(gis.CoordinateText(-0.25, -0.5), "10.0ю : 2.5з");

  // Reference points (0.2, 0.1) -> (7, -3) and (0.6, 0.9) -> (15, 13).
  ASSERT_TRUE(gis.SetGeoReference(0.2, 0.1, 7, -3, 0.6, 0.9, 15, 13, CoordRectangular));
  // Derived scales: X per unit (15-7)/(0.6-0.2) = 20, so X0 = 7 - 0.2*20 = 3; Y per unit
  // (13+3)/(0.9-0.1) = 20, so Y0 = -3 - 0.1*20 = -5. Then relative 0.6 gives 3 + 12 = 15.
  // Rectangular text is X and Y joined by a colon with no spaces.
  double X, Y;
  gis.RelativeToWorld(0.6, 0.9, X, Y);
  EXPECT_NEAR(X, 15, 1e-12);
  EXPECT_NEAR(Y, 13, 1e-12);
  EXPECT_EQ(gis.CoordinateText(0.2, 0.1), "7.0:-3.0");
  // Kind 5 is not one of the kinds this test uses, and the text falls back to the
  // undefined-coordinates message.
  gis.SetCoordKind(5);
  EXPECT_EQ(gis.CoordinateText(0.2, 0.1), "не определены");
}

// The two reference points must differ on both axes, since equal x (or equal y) leaves that axis
// with no span to scale. A refusal keeps the old transform (X1 is still the default 1), leaves the
// GIS not georeferenced and sends no geo event.
TEST_F(GisTest, GeoReferenceRefusesPointsThatShareAnAxis) {
  events.clear();
  EXPECT_FALSE(gis.SetGeoReference(0.5, 0, 0, 0, 0.5, 1, 10, 20, CoordRectangular));
  EXPECT_FALSE(gis.SetGeoReference(0, 0.5, 0, 0, 1, 0.5, 10, 20, CoordRectangular));
  EXPECT_DOUBLE_EQ(gis.GetX1(), 1);
  EXPECT_FALSE(gis.IsGeoreferenced());
  EXPECT_TRUE(events.empty());
}

// Round-trips through transforms that are tiny, far from the origin, and reversed (the geographic
// case has y1 < y0 and z1 < z0), at points both inside and outside the unit range. Depth maps
// linearly as z0 + (z1-z0)*w.
TEST(GisCoordinates, RelativeAndWorldRoundTrip) {
  struct Case {
    const char* what;
    double x0, y0, x1, y1, z0, z1;
  };
  const Case cases[] = {
      {"identity", 0, 0, 1, 1, 0, 1},
      {"lattice plan in metres", 0, 0, 0.101, 0.05, 0, 0.02},
      {"rectangular, far from the origin", 5.4e6, 6.1e6, 5.4e6 + 2500, 6.1e6 + 1800, -50, 300},
      {"geographic degrees, south and west", -70.5, -33.2, -70.1, -33.6, 0, -1},
  };
  const double points[][3] = {{0, 0, 0}, {1, 1, 1}, {0.3, 0.7, 0.25}, {-2, 5, 3.5}};
  for (const Case& c : cases) {
    TGIS gis;
    gis.SetTransform(c.x0, c.y0, c.x1, c.y1, c.z0, c.z1);
    for (const auto& p : points) {
      double X, Y, u, v;
      gis.RelativeToWorld(p[0], p[1], X, Y);
      gis.WorldToRelative(X, Y, u, v);
      EXPECT_NEAR(u, p[0], 1e-9) << c.what;
      EXPECT_NEAR(v, p[1], 1e-9) << c.what;
      double w = p[2];
      gis.RelativeToWorldZ(w);
      // The tolerance scales with the world value once it exceeds 1, because depths up to 300
      // carry larger absolute rounding.
      EXPECT_NEAR(w, c.z0 + (c.z1 - c.z0) * p[2], 1e-9 * std::max(1.0, std::fabs(w))) << c.what;
      gis.WorldToRelativeZ(w);
      EXPECT_NEAR(w, p[2], 1e-9) << c.what;
    }
  }
}

TEST(GisCoordinates, ObjectWorldGeometry) {
  TGIS gis;
  // Here x = 100 + 200u, y = 50 - 100v, z = 10 + 20w. The rectangle at x 0.25..0.75 gives world X
  // 150 and width 100. y 0.5 with dy 0.5 gives Y 0 and height -50. z 0.5 with dz 0.25 gives Z 20
  // and depth 5. GetWorldBounds orders its corners, so Y1 is -50 and Y2 is 0.
  gis.SetTransform(100, 50, 300, -50, 10, 30); // y runs south
  auto owned = std::make_unique<TGModelRect>(&gis);
  TGModelRect& area = *owned;
  gis.AddObject(nullptr, std::move(owned), true);
  area.SetRelativeRect(0.25, 0.5, 0.75, 1.0);
  area.SetZ(0.5);
  area.SetDZ(0.25);
  EXPECT_DOUBLE_EQ(area.GetWorldX(), 150);
  EXPECT_DOUBLE_EQ(area.GetWorldY(), 0);
  EXPECT_DOUBLE_EQ(area.GetWorldZ(), 20);
  EXPECT_DOUBLE_EQ(area.GetWorldWidth(), 100);
  EXPECT_DOUBLE_EQ(area.GetWorldHeight(), -50) << "negative when y1 < y0";
  EXPECT_DOUBLE_EQ(area.GetWorldDepth(), 5);
  double X1, Y1, X2, Y2;
  area.GetWorldBounds(X1, Y1, X2, Y2);
  EXPECT_DOUBLE_EQ(Y1, -50);
  EXPECT_DOUBLE_EQ(Y2, 0);

  // World setters convert back through the scales: width 50/200 gives dx 0.25, height -25/-100
  // gives dy 0.25, SetWorldX 200 gives (200-100)/200 = 0.5 with y untouched, and depth 10/20 gives
  // dz 0.5. The transform's own corners give the unit square.
  gis.SetModified(false);
  area.SetWorldWidth(50);
  EXPECT_TRUE(gis.IsModified());
  EXPECT_DOUBLE_EQ(area.GetDX(), 0.25);
  EXPECT_DOUBLE_EQ(area.GetDY(), 0.5) << "the height stays";
  area.SetWorldHeight(-25);
  EXPECT_DOUBLE_EQ(area.GetDY(), 0.25);
  area.SetWorldX(200);
  EXPECT_DOUBLE_EQ(area.GetX(), 0.5);
  EXPECT_DOUBLE_EQ(area.GetY(), 0.5);
  area.SetWorldDepth(10);
  EXPECT_DOUBLE_EQ(area.GetDZ(), 0.5);
  area.SetWorldRect(100, 50, 300, -50);
  EXPECT_DOUBLE_EQ(area.GetX(), 0);
  EXPECT_DOUBLE_EQ(area.GetY(), 0);
  EXPECT_DOUBLE_EQ(area.GetDX(), 1);
  EXPECT_DOUBLE_EQ(area.GetDY(), 1);
}

// --- extent and model area ---------------------------------------------------------------

TEST_F(GisTest, ExtentWithoutObjectsIsTheUnitSquare) {
  // With no objects and the model area not used, the extent falls back to the unit square.
  gis.SetExtentFromModelArea(false);
  double x1, y1, x2, y2;
  gis.GetRelativeExtent(x1, y1, x2, y2);
  EXPECT_EQ((std::vector<double>{x1, y1, x2, y2}), (std::vector<double>{0, 0, 1, 1}));
}

// The array's negative dy spans y -0.5..0.5, giving the minimum y. Its x runs 0.5 to 3.5. The mark
// at (-1,2) gives the minimum x and the maximum y.
TEST_F(GisTest, ExtentOfAllObjectsWhenNotTakenFromTheModelArea) {
  gis.SetExtentFromModelArea(false);
  Add<TGMark>()->SetXY(-1, 2);
  AddArray(ObjectTypeArray, 0.5, 0.5, 3, -1);
  double x1, y1, x2, y2;
  gis.GetRelativeExtent(x1, y1, x2, y2);
  EXPECT_EQ((std::vector<double>{x1, y1, x2, y2}), (std::vector<double>{-1, -0.5, 3.5, 2}));
}

// With the model area in use (the fixture leaves it on here), GetWorldExtent derives a model
// rectangle from the plane array. Relative 0.25..0.75 by 0.5..0.75 at scales 2 and 4 gives world x
// 0.5..1.5 and y 2..3, and the array's z and dz are copied.
TEST_F(GisTest, WorldExtentCreatesTheModelAreaOnce) {
  gis.SetTransform(0, 0, 2, 4);
  TTestArray* array = AddArray(ObjectTypeArray, 0.25, 0.5, 0.5, 0.25);
  array->SetZ(0.1);
  array->SetDZ(0.3);
  events.clear();

  double x1, y1, x2, y2;
  gis.GetWorldExtent(x1, y1, x2, y2);
  EXPECT_EQ((std::vector<double>{x1, y1, x2, y2}), (std::vector<double>{0.5, 2, 1.5, 3}));
  ASSERT_EQ(gis.GetObjectCount(), 2);
  TGObj* area = gis.GetObject(1);
  EXPECT_EQ(area->GetTypeCode(), ObjectTypeModelRect);
  EXPECT_EQ(area->GetId(), -1);
  EXPECT_EQ(area->GetName(), "Область моделирования");
  EXPECT_FALSE(area->IsRemovable());
  EXPECT_DOUBLE_EQ(area->GetZ(), 0.1);
  EXPECT_DOUBLE_EQ(area->GetDZ(), 0.3);
  // The added event reports 2, the next counted id, although the area then reads back id -1. A
  // second GetWorldExtent call reuses the same area: no new object and no further event.
  EXPECT_EQ(events, (std::vector<Event>{{"added", nullptr, 2}}));

  gis.GetWorldExtent(x1, y1, x2, y2);
  EXPECT_EQ(gis.GetObjectCount(), 2);
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(gis.EnsureModelArea(), area);
}

TEST_F(GisTest, WorldExtentKeepsTheCornersInRelativeOrder) {
  gis.SetExtentFromModelArea(false);
  // Corners follow relative order, not numeric order: with y = 100 - 100v, v 0.25 gives y 75 and v
  // 0.5 gives y 50, so y1 > y2.
  gis.SetTransform(0, 100, 10, 0); // north up: y falls as v grows
  Add<TGMark>()->SetXY(0.25, 0.25);
  Add<TGMark>()->SetXY(0.75, 0.5);
  double x1, y1, x2, y2;
  gis.GetWorldExtent(x1, y1, x2, y2);
  EXPECT_EQ((std::vector<double>{x1, y1, x2, y2}), (std::vector<double>{2.5, 75, 7.5, 50}));
}

// The plane array wins even though it was added after the solid one.
TEST_F(GisTest, ModelAreaComesFromThePlaneArrayBeforeTheSolidOne) {
  AddArray(ObjectTypeArray3D, 0, 0, 1, 1);
  AddArray(ObjectTypeArray, 0.2, 0.2, 0.1, 0.1);
  TGObj* area = gis.EnsureModelArea();
  ASSERT_NE(area, nullptr);
  EXPECT_DOUBLE_EQ(area->GetX(), 0.2);
  EXPECT_DOUBLE_EQ(area->GetDX(), 0.1);

  // A GIS holding only a mark has no array to derive an area from, so EnsureModelArea gives null
  // and the extent falls back to the unit square.
  TGIS empty;
  empty.AddObject(nullptr, std::make_unique<TGMark>(&empty), true);
  EXPECT_EQ(empty.EnsureModelArea(), nullptr);
  double x1, y1, x2, y2;
  empty.GetRelativeExtent(x1, y1, x2, y2);
  EXPECT_EQ((std::vector<double>{x1, y1, x2, y2}), (std::vector<double>{0, 0, 1, 1}));
}

TEST_F(GisTest, FittingMovesArraysAndMapsOnly) {
  // The world rectangle (2,3)-(6,8) under the 0..10 transform is relative x 0.2, y 0.3, dx 0.4, dy
  // 0.5. The array and the map take it, while the mark, neither an array nor a map, keeps x 0.5.
  gis.SetTransform(0, 0, 10, 10);
  TTestArray* array = AddArray(ObjectTypeArray, 0, 0, 1, 1);
  TGMark* mark = Add<TGMark>();
  mark->SetXY(0.5, 0.5);
  TGMap* map = Add<TGMap>();
  gis.FitArraysToRect(2, 3, 6, 8);
  for (TGObj* fitted : {static_cast<TGObj*>(array), static_cast<TGObj*>(map)}) {
    EXPECT_DOUBLE_EQ(fitted->GetX(), 0.2);
    EXPECT_DOUBLE_EQ(fitted->GetY(), 0.3);
    EXPECT_DOUBLE_EQ(fitted->GetDX(), 0.4);
    EXPECT_DOUBLE_EQ(fitted->GetDY(), 0.5);
  }
  EXPECT_DOUBLE_EQ(mark->GetX(), 0.5);
}

TEST_F(GisTest, DeletingOutsideSparesRoundingAndKeptObjects) {
  // A typed area whose relative image does not round-trip exactly.
  gis.SetTransform(0, 0, 0.101, 0.101);
  const double X1 = 0.0067, Y1 = 0.0424, X2 = 0.0913, Y2 = 0.0705;
  TTestArray* modelArray = AddArray(ObjectTypeArray, 0, 0, 1, 1, false);
  TGMark* inside = Add<TGMark>();
  inside->SetWorldXY(0.05, 0.05);
  TGMark* onTheEdgeAfterFitting = Add<TGMark>();
  onTheEdgeAfterFitting->SetWorldXY(X2, Y2);
  TGMark* justInsideByRounding = Add<TGMark>();
  // This mark lies 1e-15 beyond X2 and below Y1 yet survives, so the bounds test allows overshoot
  // of rounding size.
  justInsideByRounding->SetWorldXY(X2 + 1e-15, Y1 - 1e-15);
  TGMark* outside = Add<TGMark>();
  outside->SetWorldXY(X2 + 0.001, 0.05);
  TGMark* keptOutside = Add<TGMark>(false);
  keptOutside->SetWorldXY(X1 - 0.001, 0.05);
  TTestArray* userArray = AddArray(ObjectTypeArray, 0, 0, 1, 1, true);

  gis.FitArraysToRect(X1, Y1, X2, Y2);
  double bx1, by1, bx2, by2;
  userArray->GetWorldBounds(bx1, by1, bx2, by2);
  ASSERT_TRUE(bx1 < X1 || by1 < Y1 || bx2 > X2 || by2 > Y2) << "fitting rounds the array just outside";
  events.clear();
  gis.SetModified(false);
  gis.DeleteObjectsOutside(X1, Y1, X2, Y2);

  EXPECT_TRUE(gis.ContainsObject(modelArray));
  EXPECT_TRUE(gis.ContainsObject(userArray)) << "a fitted array stays, whatever the rounding";
  EXPECT_TRUE(gis.ContainsObject(inside));
  EXPECT_TRUE(gis.ContainsObject(onTheEdgeAfterFitting));
  EXPECT_TRUE(gis.ContainsObject(justInsideByRounding));
  EXPECT_TRUE(gis.ContainsObject(keptOutside)) << "not removable";
  EXPECT_FALSE(gis.ContainsObject(outside));
  // Only outside, id 5, is deleted, and the single deletion sets modified.
  EXPECT_EQ(events, (std::vector<Event>{{"deleted", nullptr, 5}}));
  EXPECT_TRUE(gis.IsModified());
}

TEST_F(GisTest, DeletingOutsideTakesTheCornersInAnyOrder) {
  Add<TGMark>()->SetXY(0.5, 0.5);
  Add<TGMark>()->SetXY(2, 0.5);
  // The corners (1,1) and (0,0) are taken as a rectangle whichever comes first. The mark at x 2
  // lies outside and goes, while id 1 stays.
  gis.DeleteObjectsOutside(1, 1, 0, 0);
  ASSERT_EQ(gis.GetObjectCount(), 1);
  EXPECT_EQ(gis.GetObject(0)->GetId(), 1);
}

// --- persistence ---------------------------------------------------------------------------

namespace {

// One object of every kind with values away from their defaults.
void Populate(TGIS& gis) {
  // The depth range, units and extent flag are each set away from their defaults, so the header
  // test can tell every record apart.
  gis.SetTransform(1000, 2000, 1100, 2150, -5, 20);
  gis.SetUnits("км");
  gis.SetExtentFromModelArea(false);

  auto point = std::make_unique<TGPoint>(&gis);
  point->SetXY(0.1, 0.2);
  point->SetSymbol("*");
  point->SetHorizontalAlignment(0);
  point->SetReperValue(12.5, 10001, 0.25);
  gis.AddObject(nullptr, std::move(point), true);

  auto mark = std::make_unique<TGMark>(&gis);
  mark->SetXY(0.3, 0.4);
  mark->SetName("Метка №1");
  std::vector<uint8_t> iconBytes = {'B', 'M', 1, 2, 3};
  mark->SetIcon(std::make_unique<TBitmap>(iconBytes), std::make_unique<TBitmap>(iconBytes));
  gis.AddObject(nullptr, std::move(mark), true);

  auto reper = std::make_unique<TGReper>(&gis);
  reper->SetXY(0.5, 0.5);
  reper->SetName("Репер");
  reper->SetCode(7);
  // The reper and the map are added as not removable, so the flag's survival can be checked after
  // loading.
  gis.AddObject(nullptr, std::move(reper), false);

  auto rect = std::make_unique<TGRect>(&gis);
  rect->SetRelativeRect(0.1, 0.9, 0.4, 0.6);
  gis.AddObject(nullptr, std::move(rect), true);

  auto map = std::make_unique<TGMap>(&gis, 0, 0, 1, 1, std::make_unique<TBitmap>(std::vector<uint8_t>{9, 8, 7}));
  map->SetName("Подложка");
  gis.AddObject(nullptr, std::move(map), false);

  auto area = std::make_unique<TGModelRect>(&gis);
  area->SetRelativeRect(0, 0, 1, 1);
  area->SetName("Область моделирования");
  gis.AddObject(nullptr, std::move(area), false);
  // Index 5 is the model area. It takes id -1, as an area made by GetWorldExtent does, while the
  // other five keep 1 to 5.
  gis.GetObject(5)->SetId(-1);
}

} // namespace

TEST_F(GisTest, EveryObjectKindSurvivesSavingAndLoading) {
  Populate(gis);
  // Saving clears the modified flag.
  const std::vector<uint8_t> image = SaveImage(gis);
  EXPECT_FALSE(gis.IsModified());

  // Counted before the GIS is made: its end clears it, and a clear is a change.
  int changes = 0;
  TGIS loaded;
  RegisterAllTypes(loaded);
  loaded.OnChange = [&changes](void*) { ++changes; };
  LoadImage(loaded, image);
  EXPECT_EQ(changes, 2) << "once for the clear, once after loading";
  EXPECT_FALSE(loaded.IsModified());
  EXPECT_EQ(SaveImage(loaded), image) << "a loaded GIS saves the same bytes";

  ASSERT_EQ(loaded.GetObjectCount(), 6);
  const int32_t types[] = {ObjectTypePoint, ObjectTypeMark, ObjectTypeReper,
                           ObjectTypeRect,  ObjectTypeMap,  ObjectTypeModelRect};
  const int32_t ids[] = {1, 2, 3, 4, 5, -1};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(loaded.GetObject(i)->GetTypeCode(), types[i]);
    EXPECT_EQ(loaded.GetObject(i)->GetId(), ids[i]);
    EXPECT_EQ(loaded.GetObject(i)->GetOwner(), &loaded);
  }
  // The last id is 5: the -1 of the model area does not raise it.
  EXPECT_EQ(loaded.GetLastId(), 5);
  EXPECT_EQ(loaded.GetUnits(), "км");
  EXPECT_DOUBLE_EQ(loaded.GetX1(), 1100);
  EXPECT_DOUBLE_EQ(loaded.GetZ0(), -5);
  EXPECT_FALSE(loaded.GetExtentFromModelArea());
  auto* mark = dynamic_cast<TGMark*>(loaded.GetObject(1));
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->GetName(), "Метка №1");
  ASSERT_NE(mark->GetIcon(), nullptr);
  EXPECT_EQ(mark->GetIcon()->Bytes(), (std::vector<uint8_t>{'B', 'M', 1, 2, 3}));
  EXPECT_FALSE(loaded.GetObject(2)->IsRemovable());
  double value, position;
  ASSERT_TRUE(loaded.GetObject(0)->GetReperValue(0, 10001, value, position));
  EXPECT_DOUBLE_EQ(value, 12.5);
  auto* map = dynamic_cast<TGMap*>(loaded.GetObject(4));
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->GetBitmap()->Bytes(), (std::vector<uint8_t>{9, 8, 7}));
  EXPECT_EQ(map->GetMetafile(), nullptr);
}

// Header records 0 to 3 hold x0, y0, x1, y1. Records 4 and 7 are flags read with a default of
// true, so a missing record would fail. Record 5 is the object count, 6 the units, and 8 and 9 the
// depth range, for exactly 10 records. After the header comes one MapObject group per object,
// beginning with its type code, and the stream ends there.
TEST_F(GisTest, HeaderRecordsAndOneImagePerObject) {
  Populate(gis);
  TMemoryStream stream(SaveImage(gis));
  TTagStream header(&stream, TagStreamRead);
  header.SetGroup(TagGroup::GisHeader);
  EXPECT_DOUBLE_EQ(header.ReadDouble(0, 0), 1000);
  EXPECT_DOUBLE_EQ(header.ReadDouble(0, 1), 2000);
  EXPECT_DOUBLE_EQ(header.ReadDouble(0, 2), 1100);
  EXPECT_DOUBLE_EQ(header.ReadDouble(0, 3), 2150);
  EXPECT_FALSE(header.ReadBool(true, 4));
  EXPECT_EQ(header.ReadInt(0, 5), 6);
  EXPECT_EQ(header.ReadString("", 6), "км");
  EXPECT_FALSE(header.ReadBool(true, 7));
  EXPECT_DOUBLE_EQ(header.ReadDouble(0, 8), -5);
  EXPECT_DOUBLE_EQ(header.ReadDouble(0, 9), 20);
  EXPECT_EQ(header.Records().size(), 10u);
  for (int object = 0; object < 6; ++object) {
    TTagStream image(&stream, TagStreamRead);
    image.SetGroup(TagGroup::MapObject);
    EXPECT_EQ(image.ReadInt(0), gis.GetObject(object)->GetTypeCode());
  }
  EXPECT_EQ(stream.Remaining(), 0);
}

TEST_F(GisTest, UnregisteredTypesAreSkippedOnLoad) {
  Populate(gis);
  AddArray(ObjectTypeArray, 0, 0, 1, 1);
  // Populate handed out ids 1 to 6 before the area took -1, so these three get 7, 8 and 9.
  AddArray(ObjectTypeArray3D, 0, 0, 1, 1); // id 8: the model area took 6
  Add<TGMark>();                           // id 9
  const std::vector<uint8_t> image = SaveImage(gis);

  // Only the solid array type is registered, so every other image is skipped. The loaded solid
  // keeps its stored id 8, the last id becomes 8, and the next add gets 9.
  TGIS solidsOnly;
  solidsOnly.RegisterObjectType(ObjectTypeArray3D, 4, "Массив 3D", "Массивы 3D", 0xFFDCFF, 0, MakeArray3D);
  LoadImage(solidsOnly, image);
  ASSERT_EQ(solidsOnly.GetObjectCount(), 1);
  EXPECT_EQ(solidsOnly.GetObject(0)->GetTypeCode(), ObjectTypeArray3D);
  EXPECT_EQ(solidsOnly.GetObject(0)->GetId(), 8);
  EXPECT_EQ(solidsOnly.GetLastId(), 8);
  EXPECT_EQ(solidsOnly.AddObject(nullptr, std::make_unique<TGMark>(&solidsOnly), true), 9);
}

TEST_F(GisTest, ProjectGisRecreatesNoPointsRectanglesOrMaps) {
  Populate(gis);
  // Loading first clears the mark added here. TBitGIS registers only the solid array and Populate
  // makes none, so no object is recreated and the last id stays 0.
  TBitGIS project;
  project.AddObject(nullptr, std::make_unique<TGMark>(&project), true);
  LoadImage(project, SaveImage(gis));
  EXPECT_EQ(project.GetObjectCount(), 0);
  EXPECT_EQ(project.GetLastId(), 0);
  EXPECT_EQ(project.GetUnits(), "км") << "the header still loads";
}

// A header that announces a huge count, followed by the one object image and
// a tail too short to hold another: the loops once spun over the tail, since
// an image read takes nothing from fewer than four bytes.
TEST_F(GisTest, ADamagedObjectCountStopsAtTheEndOfTheStream) {
  Add<TGMark>();
  const std::vector<uint8_t> image = SaveImage(gis);
  // Two tails are tried: none, and three bytes.
  for (const std::vector<uint8_t>& tail : {std::vector<uint8_t>{}, std::vector<uint8_t>{7, 7, 7}}) {
    TMemoryStream rewritten;
    {
      TTagStream forged(&rewritten, TagStreamWrite);
      forged.SetGroup(TagGroup::GisHeader);
      // Record 5 is the object count read in HeaderRecordsAndOneImagePerObject.
      forged.WriteInt(1 << 30, 5);
      forged.Commit();
    }
    // A read TTagStream on rest takes up the original header group, so CopyFrom then copies only
    // the one object image behind the forged header.
    TMemoryStream rest(image);
    { TTagStream skip(&rest, TagStreamRead); }
    rewritten.CopyFrom(rest);
    rewritten.WriteExact(tail.data(), tail.size());

    TGIS loaded;
    RegisterAllTypes(loaded);
    LoadImage(loaded, rewritten.Bytes());
    EXPECT_EQ(loaded.GetObjectCount(), 1) << tail.size();
    // The stored count reports the header's number even though only one object could be read.
    EXPECT_EQ(loaded.GetFileObjectCount(), 1 << 30);

    TGIS updated;
    RegisterAllTypes(updated);
    TMemoryStream again(rewritten.Bytes());
    updated.UpdateObjects(again);
    EXPECT_EQ(updated.GetObjectCount(), 1) << tail.size();
  }
}

TEST_F(GisTest, UpdatingMovesKnownObjectsAndAddsNewOnes) {
  // Ids before the update: in the target the mark is 1, then the map is given 3. In the source the
  // moved mark is 1, the reper 2 and the rectangle 3.
  TGMark* mark = Add<TGMark>();
  mark->SetName("Старое имя");
  TFontRecord font = mark->GetLabelFont();
  font.size = 14;
  mark->SetLabelFont(font);
  TGIS source;
  RegisterAllTypes(source);
  auto moved = std::make_unique<TGMark>(&source);
  moved->SetXY(0.7, 0.8);
  moved->SetName("Новое имя");
  moved->SetShowName(false);
  source.AddObject(nullptr, std::move(moved), true);
  source.AddObject(nullptr, std::make_unique<TGReper>(&source), true);
  auto sameIdOtherType = std::make_unique<TGRect>(&source);
  source.AddObject(nullptr, std::move(sameIdOtherType), true);
  const std::vector<uint8_t> image = SaveImage(source);

  gis.AddObject(nullptr, std::make_unique<TGMap>(&gis), true); // id 2
  gis.GetObject(1)->SetXY(0.125, 0.125);
  gis.GetObject(1)->SetId(3); // the rectangle's id, held by a map
  events.clear();
  TMemoryStream stream(image);
  gis.UpdateObjects(stream);

  // An object is updated only when both id and type match: the mark takes the new position and
  // name, but keeps its font size and its show-name flag, which stays true although the source had
  // false. The rectangle's id 3 meets a map, so the map is left alone and the rectangle is not
  // added. The reper's id 2 matches nothing, so it is appended with id 2. None of this sends an
  // event or sets modified.
  EXPECT_DOUBLE_EQ(mark->GetX(), 0.7);
  EXPECT_EQ(mark->GetName(), "Новое имя");
  EXPECT_EQ(mark->GetLabelFont().size, 14) << "the font is not geometry";
  EXPECT_TRUE(mark->GetShowName());
  EXPECT_DOUBLE_EQ(gis.GetObject(1)->GetX(), 0.125) << "other type under the same id";
  ASSERT_EQ(gis.GetObjectCount(), 3);
  EXPECT_EQ(gis.GetObject(2)->GetTypeCode(), ObjectTypeReper);
  EXPECT_EQ(gis.GetObject(2)->GetId(), 2);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(gis.IsModified());
}

namespace {
// A device that takes nothing.
class TFullStream : public TMemoryStream {
public:
  // Reports zero bytes written for every call, so any save fails.
  size_t Write(const void*, size_t) override { return 0; }
};
} // namespace

TEST_F(GisTest, ASaveThatFailsLeavesTheGisModified) {
  Add<TGMark>();
  TFullStream full;
  // A failed save returns false and leaves the modified flag set.
  EXPECT_FALSE(gis.SaveObjects(full));
  EXPECT_TRUE(gis.IsModified());
}

// --- the project's GIS ---------------------------------------------------------------------

TEST(BitGis, RegistersOnlyTheThreeDimensionalArray) {
  // TBitGIS starts with rectangular coordinates and registers just the solid array, at index 0,
  // with no flagged types. Unregistered codes give white and an empty name.
  TBitGIS gis;
  EXPECT_EQ(gis.GetCoordKind(), CoordRectangular);
  ASSERT_EQ(gis.GetTypeCount(), 1);
  EXPECT_EQ(gis.GetTypeCode(0), ObjectTypeArray3D);
  EXPECT_EQ(gis.GetTypeImage(ObjectTypeArray3D), 4);
  EXPECT_EQ(gis.GetTypeName(ObjectTypeArray3D), "Массив 3D");
  EXPECT_EQ(gis.GetTypePluralName(ObjectTypeArray3D), "Массивы 3D");
  EXPECT_EQ(gis.GetTypeColor(ObjectTypeArray3D), 0xFFDCFFu);
  EXPECT_EQ(gis.GetFlaggedTypeCount(), 0);
  EXPECT_EQ(gis.GetTypeColor(ObjectTypePoint), 0xFFFFFFu);
  EXPECT_EQ(gis.GetTypeName(ObjectTypePoint), "");

  // Objects of unregistered types fall back to their own kind names.
  auto mark = std::make_unique<TGMark>(&gis);
  EXPECT_EQ(mark->GetTypeName(), "Метка");
  EXPECT_EQ(mark->GetTypePluralName(), "Метки");
  auto solid = std::make_unique<TTestArray>(&gis, ObjectTypeArray3D);
  EXPECT_EQ(solid->GetTypeName(), "Массив 3D");
}

} // namespace
