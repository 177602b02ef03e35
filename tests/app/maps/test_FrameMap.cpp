// The map picture frame: corner, extent and name applied to one map or, with
// several selected, only as touched; the picture changed at once.
#include "MapsTestSupport.h"

#include "data/qt/RegistrySettings.h"
#include "gis/Bitmap.h"
#include "gis/GMap.h"
#include "maps/FrameCoord.h"
#include "maps/FrameMap.h"

#include <cmath>

#include "../../support/CaseName.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace mapstest;

namespace {

// Fixture with one map whose picture is a 2 x 2 white image. Its world point is (100, 250) and its
// far corner is (400, 200), so the frame should show a width of 400 − 100 = 300 and a height of
// 250 − 200 = 50.
class FrameMapTest : public TMapsFixture {
protected:
  // The modified flag is cleared after the map is added, so later checks see only what the frame
  // changes. OnChange counts each change notification into changes.
  void SetUp() override {
    QImage white(2, 2, QImage::Format_RGB32);
    white.fill(Qt::white);
    // South-west corner (100, 200), 300 wide and 50 high.
    map = Add(std::make_unique<TGMap>(&gis, 0.1, 0.25, 0.3, -0.05, TBitmap::FromImage(white)), "Подложка", 100, 250);
    map->SetWorldFarCorner(400, 200);
    gis.SetModified(false);
    gis.OnChange = [this](void*) { ++changes; };
  }
  // The callback captures this fixture, so it is removed before the fixture goes away.
  void TearDown() override { gis.OnChange = nullptr; }

  // Takes x from the map's world point and y from its far corner, which with SetUp's values gives
  // (100, 200).
  void Corner(double& x, double& y) const {
    double top = 0;
    map->GetWorldXY(x, top);
    double farX = 0;
    map->GetWorldFarCorner(farX, y);
  }

  TGMap* map = nullptr;
  // Number of OnChange notifications since SetUp.
  int changes = 0;
};

TEST_F(FrameMapTest, FillsTheSouthWestCornerAndTheExtent) {
  TFmMap frame(map, false, nullptr);
  EXPECT_EQ(frame.Ecaption->text(), "Подложка");
  EXPECT_EQ(frame.Ew->text(), "300.0");
  EXPECT_EQ(frame.Eh->text(), "50.0");
  EXPECT_EQ(frame.Coord->Exx->text(), "100.0");
  EXPECT_EQ(frame.Coord->Eyy->text(), "200.0");
}

// Holds farX, the far-corner x expected after the frame is applied.
struct TMapCase {
  const char* name;
  bool editWidth;
  double farX;
};

class FrameMapMultipleTest : public FrameMapTest, public ::testing::WithParamInterface<TMapCase> {};

// A moved corner keeps an untouched width; an edited one counts from the new corner.
TEST_P(FrameMapMultipleTest, WidthFollowsTheCornerOnlyWhenUntouched) {
  // The second argument true makes the frame write only the fields typed into, as the kept name
  // below shows.
  TFmMap frame(map, true, nullptr);
  frame.Coord->Exx->selectAll();
  QTest::keyClicks(frame.Coord->Exx, "150");
  if (GetParam().editWidth) {
    frame.Ew->selectAll();
    QTest::keyClicks(frame.Ew, "100");
  }
  // Untouched case: the corner moves from 100 to 150 and the width of 300 is kept, so the far x is
  // 450. Edited case: a width of 100 counted from 150 gives 250.
  frame.ApplyTo(*map);
  double x = 0, y = 0, farX = 0, farY = 0;
  Corner(x, y);
  map->GetWorldFarCorner(farX, farY);
  EXPECT_DOUBLE_EQ(x, 150);
  EXPECT_DOUBLE_EQ(farX, GetParam().farX);
  // Only the height's magnitude is compared, so the check holds whichever sign GetWorldHeight
  // carries.
  EXPECT_DOUBLE_EQ(map->GetWorldHeight() < 0 ? -map->GetWorldHeight() : map->GetWorldHeight(), 50);
  EXPECT_EQ(map->GetName(), "Подложка");
}

INSTANTIATE_TEST_SUITE_P(Widths, FrameMapMultipleTest,
                         ::testing::Values(TMapCase{"Untouched", false, 450}, TMapCase{"Edited", true, 250}),
                         [](const auto& info) { return std::string(info.param.name); });

// refused marks text that both extent fields reject; extent is the width and height expected when
// the text is taken.
struct TExtentCase {
  const char* name;
  const char* text;
  bool refused;
  double extent;
};

class FrameMapExtentTest : public FrameMapTest, public ::testing::WithParamInterface<TExtentCase> {};

// A picture of infinite extent could be neither drawn nor saved: a number too
// large for a double is refused, the field named and the old extent kept.
TEST_P(FrameMapExtentTest, OnlyAFiniteExtentIsTaken) {
  const TExtentCase& c = GetParam();
  TFmMap frame(map, false, nullptr);
  // The same text goes into both fields, so a refusal gives two messages, the width field's first.
  for (QLineEdit* edit : {frame.Ew, frame.Eh}) {
    edit->selectAll();
    QTest::keyClicks(edit, c.text);
  }
  frame.ApplyTo(*map);
  const double width = map->GetWorldWidth();
  const double height = std::fabs(map->GetWorldHeight());
  // A refusal keeps SetUp's 300 x 50; the "nan" case is taken without a message and leaves both at
  // 0.
  EXPECT_DOUBLE_EQ(width, c.refused ? 300 : c.extent);
  EXPECT_DOUBLE_EQ(height, c.refused ? 50 : c.extent);
  if (c.refused) {
    ASSERT_EQ(calls.messages.size(), 2u);
    EXPECT_TRUE(calls.messages[0].text.contains("\"з-в\"")) << calls.messages[0].text.toStdString();
    EXPECT_TRUE(calls.messages[1].text.contains("\"ю-с\"")) << calls.messages[1].text.toStdString();
    EXPECT_EQ(frame.Ew->text(), "300.0");
    EXPECT_EQ(frame.Eh->text(), "50.0");
  } else {
    EXPECT_TRUE(calls.messages.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, FrameMapExtentTest,
                         ::testing::Values(TExtentCase{"too large", "1e999", true, 0},
                                           TExtentCase{"too large negative", "-1e999", true, 0},
                                           TExtentCase{"not a number", "nan", false, 0},
                                           TExtentCase{"number", "120", false, 120}),
                         CaseName());

// The three file answers are used in order: an empty answer as a cancelled dialog, a text file,
// then a real 3 x 2 picture.
TEST_F(FrameMapTest, ANewPictureIsWrittenAtOnce) {
  QTemporaryDir folder;
  QImage blue(3, 2, QImage::Format_RGB32);
  blue.fill(Qt::blue);
  const QString file = folder.filePath("map.bmp");
  ASSERT_TRUE(blue.save(file, "BMP"));
  const QString notAPicture = folder.filePath("map.txt");
  QFile text(notAPicture);
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("no picture");
  text.close();
  TFmMap frame(map, false, nullptr);
  calls.fileAnswers = {QString(), notAPicture, file};
  // A cancelled dialog changes nothing; a file that is no picture is reported.
  frame.SpeedButton1Click();
  frame.SpeedButton1Click();
  EXPECT_EQ(changes, 0);
  // The map still holds SetUp's 2 x 2 white picture.
  EXPECT_EQ(map->GetBitmap()->Image().size(), QSize(2, 2));
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(calls.messages[0].caption, "Ошибка");
  frame.SpeedButton1Click();
  ASSERT_NE(map->GetBitmap(), nullptr);
  EXPECT_EQ(map->GetBitmap()->Image().size(), QSize(3, 2));
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(gis.IsModified());
  // The path of the loaded picture is kept under the "new obj" setting.
  EXPECT_EQ(RegReadSetting("new obj", QString()), file);
  // A frame that outlived its map writes into nothing.
  gis.DeleteObject(nullptr, map, true);
  // The count is taken here so any notification from the next click would show as a difference.
  const int changesBefore = changes;
  gis.SetModified(false);
  calls.fileAnswers = {file};
  frame.SpeedButton1Click();
  EXPECT_EQ(changes, changesBefore);
  EXPECT_FALSE(gis.IsModified());
}

} // namespace
