/*
 * Tests the model-area helpers and the two widgets built on them. ApplyAreaMargins grows a
 * rectangle by a margin per axis, given in percent of the side or as a length, about one of nine
 * anchors. RectNotInside compares rectangles after sorting their corners. TFModelArea is driven
 * through its edits, unit combo, anchor buttons, Apply and Reset. TFmModelRect is built over a
 * TGModelRect in a TGIS that holds one point, and it is either applied to that object or sent
 * through the area dialog by BcalcClick. Questions and modal dialogs go to a TActingModalCalls,
 * which records them and returns queued answers.
 */
#include "model/dialogs/FormModelArea.h"
#include "model/dialogs/FrameModelRect.h"
#include "model/dialogs/ModelAreaMath.h"

#include "gis/GIS.h"
#include "gis/GModelRect.h"
#include "gis/GPoint.h"
#include "maps/FrameCoord.h"
#include "ActingModalCalls.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include "../../../support/CaseName.h"

namespace {

struct TMarginCase {
  const char* name;
  double x1, y1, x2, y2;
  double gx, gy;
  int unit;
  int anchor;
  double ex1, ey1, ex2, ey2;
};

class AreaMargins : public ::testing::TestWithParam<TMarginCase> {};

TEST_P(AreaMargins, GrowAboutTheAnchor) {
  const TMarginCase& c = GetParam();
  double x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
  // As the cases show, anchors run row by row over a 3 x 3 grid. The column picks which x side
  // stays put and the row picks which y side; the middle splits the growth evenly.
  ApplyAreaMargins(x1, y1, x2, y2, c.gx, c.gy, c.unit, c.anchor);
  EXPECT_DOUBLE_EQ(x1, c.ex1) << c.name;
  EXPECT_DOUBLE_EQ(y1, c.ey1) << c.name;
  EXPECT_DOUBLE_EQ(x2, c.ex2) << c.name;
  EXPECT_DOUBLE_EQ(y2, c.ey2) << c.name;
}

// Worked example: 10% of a side of 10 is 1, so the centre anchor moves each edge by 0.5, while top
// left moves only x2 and y2, to 11. When x1 > x2 the growth still goes outward, so 10 becomes 11
// and 0 becomes -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, AreaMargins,
    ::testing::Values(TMarginCase{"centre, percent", 0, 0, 10, 10, 10, 10, MarginPercent, 4, -0.5, -0.5, 10.5, 10.5},
                      TMarginCase{"top left", 0, 0, 10, 10, 10, 10, MarginPercent, 0, 0, 0, 11, 11},
                      TMarginCase{"bottom right", 0, 0, 10, 10, 10, 10, MarginPercent, 8, -1, -1, 10, 10},
                      TMarginCase{"length against the corners", 10, 0, 0, 10, 2, 0, MarginLength, 4, 11, 0, -1, 10},
                      TMarginCase{"negative shrinks", 0, 0, 10, 10, -20, 0, MarginPercent, 3, 0, 0, 8, 10},
                      TMarginCase{"middle column, top row", 0, 0, 10, 20, 4, 2, MarginLength, 1, -2, 0, 12, 22}),
    CaseName());

// The first four numbers are the outer rectangle and the last four the one tested, with corners in
// either order. Touching edges count as inside, but any overhang, even 0.5, does not.
TEST(RectNotInside, SharedEdgesCountAsInsideAndCornersAreNormalised) {
  EXPECT_FALSE(RectNotInside(0, 0, 10, 10, 0, 0, 10, 10));
  EXPECT_FALSE(RectNotInside(10, 10, 0, 0, 1, 1, 9, 9));
  EXPECT_TRUE(RectNotInside(0, 0, 10, 10, -1, 0, 10, 10));
  EXPECT_TRUE(RectNotInside(0, 0, 10, 10, 0, 0, 10, 10.5));
  EXPECT_TRUE(RectNotInside(1, 1, 9, 9, 10, 10, 0, 0));
}

class ModelAreaDialogTest : public ::testing::Test {
protected:
  // The dialog is published in the global FModelArea for the test's duration. The pointer is
  // cleared before the member dialog is destroyed.
  void SetUp() override { FModelArea = &dialog; }
  void TearDown() override { FModelArea = nullptr; }
  void ShowCorners(double x1, double y1, double x2, double y2) {
    dialog.Coord1->SetPosition(x1, y1);
    dialog.Coord2->SetPosition(x2, y2);
  }
  void Corners(double& x1, double& y1, double& x2, double& y2) {
    dialog.Coord1->GetPosition(x1, y1);
    dialog.Coord2->GetPosition(x2, y2);
  }

  // Declaration order matters here. scope takes calls, so calls must come first, and dialog is
  // destroyed first, while scope still exists.
  TActingModalCalls calls;
  TModalCallsScope scope{calls};
  TFModelArea dialog;
};

TEST_F(ModelAreaDialogTest, StartsWithTheCentreAnchorAndPercent) {
  EXPECT_EQ(dialog.windowTitle(), "Область моделироввания");
  EXPECT_EQ(dialog.Anchor(), dialog.Bcc);
  EXPECT_TRUE(dialog.Bcc->isChecked());
  EXPECT_EQ(dialog.Edx->text(), "0");
  EXPECT_EQ(dialog.CBunit->currentText(), "%");
}

TEST_F(ModelAreaDialogTest, ComputeWithTheChosenAnchorAndResetRestoresTheOpeningCorners) {
  ShowCorners(0, 0, 10, 10);
  // FormActivate takes the corners shown as the opening ones. Reset returns to them even after two
  // applies have each grown the area.
  dialog.FormActivate();
  dialog.Edx->setText("10");
  dialog.Edy->setText("10");
  // With the Blu anchor only x2 and y2 grow: 10 + 10% of 10 = 11.
  dialog.MapperClick(dialog.Blu);
  EXPECT_TRUE(dialog.Blu->isChecked());
  EXPECT_FALSE(dialog.Bcc->isChecked());
  dialog.BapplayClick();
  double x1, y1, x2, y2;
  Corners(x1, y1, x2, y2);
  EXPECT_DOUBLE_EQ(x2, 11);
  EXPECT_DOUBLE_EQ(y2, 11);
  dialog.BapplayClick();
  dialog.BresetClick();
  Corners(x1, y1, x2, y2);
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(y1, 0);
  EXPECT_EQ(x2, 10);
  EXPECT_EQ(y2, 10);
}

TEST_F(ModelAreaDialogTest, LengthMarginsWithADecimalComma) {
  ShowCorners(0, 0, 10, 10);
  // Combo index 1 is the length unit. A margin of 1.5 split about the centre gives -0.75 and
  // 10.75.
  dialog.CBunit->setCurrentIndex(1);
  dialog.Edx->setText("1,5");
  dialog.Edy->setText("0");
  dialog.BapplayClick();
  double x1, y1, x2, y2;
  Corners(x1, y1, x2, y2);
  EXPECT_DOUBLE_EQ(x1, -0.75);
  EXPECT_DOUBLE_EQ(x2, 10.75);
  EXPECT_EQ(y1, 0);
  EXPECT_EQ(y2, 10);
  EXPECT_TRUE(calls.messages.empty());
}

// A margin that is no finite number, or one that would leave an empty or
// inverted area, is refused by the field's name; the corners stay.
struct TBadMargin {
  const char* text;
  int unit;
};

class ModelAreaBadMargin : public ModelAreaDialogTest, public ::testing::WithParamInterface<TBadMargin> {};

TEST_P(ModelAreaBadMargin, IsRefusedByNameAndTheCornersStay) {
  ShowCorners(0, 0, 10, 10);
  dialog.CBunit->setCurrentIndex(GetParam().unit);
  for (QLineEdit* bad : {dialog.Edx, dialog.Edy}) {
    calls.messages.clear();
    dialog.Edx->setText("5");
    dialog.Edy->setText("5");
    bad->setText(QString::fromUtf8(GetParam().text));
    dialog.BapplayClick();
    ASSERT_EQ(calls.messages.size(), 1u);
    EXPECT_EQ(calls.messages[0].text, QString::fromUtf8("Недопустимое значение поля \"%1\".")
                                          .arg(QString::fromUtf8(bad == dialog.Edx ? "гор." : "верт.")));
    double x1, y1, x2, y2;
    Corners(x1, y1, x2, y2);
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(y1, 0);
    EXPECT_EQ(x2, 10);
    EXPECT_EQ(y2, 10);
  }
}

// Each text fails in its own way. 1e999 overflows, abc and the empty text are not numbers, and nan
// is not finite. -100% leaves zero width, and a length of -25 inverts a side of 10. Test names use
// the index because these texts are not valid test names.
INSTANTIATE_TEST_SUITE_P(Texts, ModelAreaBadMargin,
                         ::testing::Values(TBadMargin{"1e999", 0}, TBadMargin{"-1e999", 1}, TBadMargin{"abc", 0},
                                           TBadMargin{"", 0}, TBadMargin{"nan", 1}, TBadMargin{"-100", 0},
                                           TBadMargin{"-25", 1}),
                         [](const ::testing::TestParamInfo<TBadMargin>& info) { return std::to_string(info.index); });

class ModelRectFrameTest : public ModelAreaDialogTest {
protected:
  void SetUp() override {
    ModelAreaDialogTest::SetUp();
    gis.SetCoordKind(CoordRectangular);
    // The GIS reports each change through OnChange with a null sender. changes counts these calls
    // so tests can require exactly one per apply.
    gis.OnChange = [this](void* sender) {
      ++changes;
      EXPECT_EQ(sender, nullptr);
    };
    auto owned = std::make_unique<TGModelRect>(&gis);
    area = owned.get();
    gis.AddObject(nullptr, std::move(owned), false);
    area->SetWorldRect(0, 0, 10, 10);
    auto point = std::make_unique<TGPoint>(&gis);
    // The point at (9, 9) lies inside 0..10, so any area shrunk to 0..5 leaves it outside.
    gis.AddObjectAt(nullptr, std::move(point), 9, 9, true);
    frame = std::make_unique<TFmModelRect>(nullptr, area, false, false);
  }
  void TearDown() override {
    frame.reset();
    ModelAreaDialogTest::TearDown();
  }
  int Points() const { return gis.CountObjectsOfType(ObjectTypePoint); }

  TGIS gis;
  TGModelRect* area = nullptr;
  std::unique_ptr<TFmModelRect> frame;
  int changes = 0;
};

TEST_F(ModelRectFrameTest, ShowsTheCornersInTheKindAndUnitsOfTheGis) {
  EXPECT_EQ(frame->Coord1->GetCoordKind(), TFmCoord::KindRectangular);
  EXPECT_EQ(frame->Coord1->GroupBox->title(), " северо-запад ");
  double x, y;
  frame->Coord2->GetPosition(x, y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 10);
}

TEST_F(ModelRectFrameTest, AreaThatCoversTheOldOneAsksNothing) {
  frame->Coord1->SetPosition(-1, -2);
  frame->Coord2->SetPosition(20, 30);
  // The new corners cover 0..10 on both axes, so no question is asked and the point stays. Width
  // is 20 - (-1) = 21 and height is 30 - (-2) = 32.
  frame->ApplyToKeptObject();
  EXPECT_TRUE(calls.messages.empty());
  EXPECT_DOUBLE_EQ(area->GetWorldX(), -1);
  EXPECT_DOUBLE_EQ(area->GetWorldWidth(), 21);
  EXPECT_DOUBLE_EQ(area->GetWorldHeight(), 32);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Points(), 1);
}

struct TDeleteCase {
  const char* name;
  QMessageBox::StandardButton answer;
  int pointsLeft;
};

class ModelRectFrameDelete : public ModelRectFrameTest, public ::testing::WithParamInterface<TDeleteCase> {};

TEST_P(ModelRectFrameDelete, SmallerAreaAsksAndDeletesOnlyOnYes) {
  // The queued answer replies to the delete question. Yes removes the point outside 0..5, and No
  // keeps it.
  calls.messageAnswers.push_back(GetParam().answer);
  frame->Coord1->SetPosition(0, 0);
  frame->Coord2->SetPosition(5, 5);
  frame->ApplyToKeptObject();
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(calls.messages[0].caption, "Изменение области моделирования ?");
  EXPECT_EQ(calls.messages[0].text, "Удалить объекты, выходящие за область моделирования");
  EXPECT_EQ(calls.messages[0].icon, QMessageBox::Question);
  EXPECT_EQ(Points(), GetParam().pointsLeft) << GetParam().name;
  // Either way the area moves and shrinks.
  EXPECT_DOUBLE_EQ(area->GetWorldWidth(), 5);
  EXPECT_EQ(changes, 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, ModelRectFrameDelete,
                         ::testing::Values(TDeleteCase{"yes", QMessageBox::Yes, 0},
                                           TDeleteCase{"no", QMessageBox::No, 1}),
                         CaseName());

TEST_F(ModelRectFrameTest, CornersTypedTheOtherWayRoundGiveAPositiveSize) {
  frame->Coord1->SetPosition(12, 11);
  frame->Coord2->SetPosition(-1, -2);
  // The corners are sorted: the origin becomes (-1, -2), width 12 - (-1) = 13 and height 11 - (-2)
  // = 13.
  frame->ApplyToKeptObject();
  EXPECT_TRUE(calls.messages.empty());
  EXPECT_DOUBLE_EQ(area->GetWorldX(), -1);
  EXPECT_DOUBLE_EQ(area->GetWorldY(), -2);
  EXPECT_DOUBLE_EQ(area->GetWorldWidth(), 13);
  EXPECT_DOUBLE_EQ(area->GetWorldHeight(), 13);
}

TEST_F(ModelRectFrameTest, RecalculateCancelledLeavesTheFrame) {
  gis.SetUnits("км");
  calls.dialogAnswers.push_back(QDialog::Rejected);
  // While it is shown, the area dialog offers the GIS units as its length unit and starts from the
  // frame's corners. Moving a corner in a rejected dialog must not reach the frame.
  calls.whileShown = [this](QDialog*) {
    EXPECT_EQ(dialog.CBunit->itemText(1), "км");
    EXPECT_EQ(dialog.Coord1->GetCoordKind(), TFmCoord::KindRectangular);
    double x, y;
    dialog.Coord2->GetPosition(x, y);
    EXPECT_EQ(x, 10);
    dialog.Coord2->SetPosition(15, 16);
  };
  frame->BcalcClick();
  ASSERT_EQ(calls.dialogs.size(), 1u);
  double x, y;
  frame->Coord2->GetPosition(x, y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 10);
}

TEST_F(ModelRectFrameTest, RecalculateConfirmedShowsTheNewCornersButLeavesTheObject) {
  calls.dialogAnswers.push_back(QDialog::Accepted);
  // The centre anchor with 10% on a 10 by 10 area gives corners -0.5..10.5. Accepting copies them
  // to the frame only, and the object grows to width 11 only on ApplyToKeptObject.
  calls.whileShown = [this](QDialog*) {
    dialog.FormActivate();
    dialog.Edx->setText("10");
    dialog.Edy->setText("10");
    dialog.MapperClick(dialog.Bcc);
    dialog.BapplayClick();
  };
  frame->BcalcClick();
  double x1, y1, x2, y2;
  frame->Coord1->GetPosition(x1, y1);
  frame->Coord2->GetPosition(x2, y2);
  EXPECT_DOUBLE_EQ(x1, -0.5);
  EXPECT_DOUBLE_EQ(y1, -0.5);
  EXPECT_DOUBLE_EQ(x2, 10.5);
  EXPECT_DOUBLE_EQ(y2, 10.5);
  EXPECT_EQ(area->GetWorldWidth(), 10);
  frame->ApplyToKeptObject();
  EXPECT_DOUBLE_EQ(area->GetWorldWidth(), 11);
}

} // namespace
