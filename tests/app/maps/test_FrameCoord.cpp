/*
 * Tests a frame that shows one position in one of three kinds and reads it back: relative, as
 * magnitudes with direction combos; rectangular, as signed numbers; and geographic, as degrees,
 * minutes and seconds with hemisphere combos. SetCoordType picks the page and the unit labels,
 * SetPosition fills the texts and clears the edited flag, and typing or activating a combo sets
 * that flag. GetPosition parses the texts, refuses a number too large for a double with a message
 * that names the coordinate, and returns untouched coordinates exactly even though the texts show
 * only one decimal.
 */
#include "maps/FrameCoord.h"

#include "base/ScriptedModalCalls.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

#include <gtest/gtest.h>
#include "../../support/CaseName.h"

namespace {

class FrameCoordTest : public ::testing::Test {
protected:
  TFmCoord frame;
  // The outputs start at -1 so that each read has to overwrite them.
  double x = -1;
  double y = -1;
};

TEST_F(FrameCoordTest, StartsRelativeInMetres) {
  EXPECT_EQ(frame.GetCoordKind(), TFmCoord::KindRelative);
  EXPECT_EQ(frame.PageControl->currentWidget(), frame.TSdec);
  EXPECT_EQ(frame.LEx->text(), "м");
  EXPECT_FALSE(frame.Etype->isVisibleTo(&frame));
  EXPECT_FALSE(frame.IsEdited());
}

TEST_F(FrameCoordTest, KindOutsideTheRangeKeepsTheKindButTakesTheUnits) {
  frame.SetCoordType(TFmCoord::KindRectangular, "км");
  // Kind 7 is out of range, so the kind stays rectangular while the unit "ft" still reaches both
  // labels.
  frame.SetCoordType(7, "ft");
  EXPECT_EQ(frame.GetCoordKind(), TFmCoord::KindRectangular);
  EXPECT_EQ(frame.PageControl->currentWidget(), frame.TSrect);
  EXPECT_EQ(frame.LEx->text(), "ft");
  EXPECT_EQ(frame.LEy->text(), "ft");
}

TEST_F(FrameCoordTest, RelativeKindSplitsTheSigns) {
  frame.SetPosition(-120, 35);
  // -120 splits into the magnitude "120.0" and the west direction.
  EXPECT_EQ(frame.Ex->text(), "120.0");
  EXPECT_EQ(frame.CBgd->currentText(), "Запад");
  EXPECT_EQ(frame.Ey->text(), "35.0");
  EXPECT_EQ(frame.CBvd->currentText(), "Север");
  frame.GetPosition(x, y);
  EXPECT_EQ(x, -120);
  EXPECT_EQ(y, 35);
  // Read back from the texts as the user left them.
  frame.Ex->setText("120,5");
  frame.CBvd->setCurrentIndex(1);
  // setCurrentIndex alone does not emit activated, which Qt emits only for user choices, so the
  // signal is emitted here to act as the user.
  emit frame.CBvd->activated(1);
  frame.GetPosition(x, y);
  // The comma text reads as 120.5, and the west sign is kept, giving -120.5.
  EXPECT_EQ(x, -120.5);
  EXPECT_EQ(y, -35);
}

TEST_F(FrameCoordTest, RectangularKind) {
  frame.SetCoordType(TFmCoord::KindRectangular, "м");
  frame.SetPosition(-12.25, 7);
  // One decimal turns -12.25 into "-12.3".
  EXPECT_EQ(frame.Exx->text(), "-12.3");
  EXPECT_EQ(frame.Eyy->text(), "7.0");
  frame.Exx->setText("4.5");
  frame.Eyy->setText("x");
  frame.GetPosition(x, y);
  EXPECT_EQ(x, 4.5);
  EXPECT_EQ(y, 0); // not a number reads as 0
}

TEST_F(FrameCoordTest, GeographicKindInDegreesMinutesAndSeconds) {
  frame.SetCoordType(TFmCoord::KindGeographic, "м");
  // 83.5125 degrees is 83 degrees, 0.5125 × 60 = 30.75 minutes, 30 minutes and 0.75 × 60 = 45
  // seconds; -0.5 is 0 degrees 30 minutes, south.
  frame.SetPosition(83.5125, -0.5);
  EXPECT_EQ(frame.Edg->text(), "83.0");
  EXPECT_EQ(frame.Edm->text(), "30.0");
  EXPECT_EQ(frame.Eds->text(), "45.0");
  EXPECT_EQ(frame.CBDEW->currentText(), "Восток");
  EXPECT_EQ(frame.CBSHNS->currentText(), "Юг");
  EXPECT_EQ(frame.Eshg->text(), "0.0");
  EXPECT_EQ(frame.Eshm->text(), "30.0");
  EXPECT_EQ(frame.Eshs->text(), "0.0");
  // Typing the same texts again reads them back.
  frame.Eds->setText("45.0");
  frame.Eshs->setText("0");
  frame.GetPosition(x, y);
  EXPECT_DOUBLE_EQ(x, 83.5125);
  EXPECT_DOUBLE_EQ(y, -0.5);
}

TEST_F(FrameCoordTest, WestOfTheMeridian) {
  frame.SetCoordType(TFmCoord::KindGeographic, "м");
  // A longitude just west of zero shows 0 degrees with the west direction, so the sign is kept
  // even when the degrees are 0.
  frame.SetPosition(-0.5, 10);
  EXPECT_EQ(frame.CBDEW->currentText(), "Запад");
  EXPECT_EQ(frame.Edg->text(), "0.0");
  EXPECT_EQ(frame.Edm->text(), "30.0");
  EXPECT_EQ(frame.Eds->text(), "0.0");
}

TEST_F(FrameCoordTest, TypingSetsTheEditedFlagAndSetPositionClearsIt) {
  frame.SetPosition(1, 2);
  EXPECT_FALSE(frame.IsEdited());
  frame.Ey->setText("3");
  EXPECT_TRUE(frame.IsEdited());
  frame.SetPosition(1, 2);
  EXPECT_FALSE(frame.IsEdited());
  // Activating a combo counts as an edit, just as typing does.
  emit frame.CBgd->activated(1);
  EXPECT_TRUE(frame.IsEdited());
}

TEST_F(FrameCoordTest, MultipleGreysTheCaptionUntilTheFirstEdit) {
  frame.SetPosition(1, 2);
  frame.SetMultiple(true);
  EXPECT_TRUE(frame.IsCaptionGreyed());
  // SetPosition does not lift the grey; only an edit does.
  frame.SetPosition(3, 4);
  EXPECT_TRUE(frame.IsCaptionGreyed());
  frame.Ex->setText("5");
  EXPECT_FALSE(frame.IsCaptionGreyed());
  frame.SetMultiple(false);
  EXPECT_FALSE(frame.IsCaptionGreyed());
}

struct TTypedCoordCase {
  const char* name;
  int kind;
  // A pointer to member lets each case name which edit of the fixture's frame to type into.
  QLineEdit* TFmCoord::*edit;
  const char* text;
  bool refused;
  double x;
};

class FrameCoordTyped : public FrameCoordTest, public ::testing::WithParamInterface<TTypedCoordCase> {
protected:
  TScriptedModalCalls calls;
  // The scope installs the scripted calls for the life of the fixture, so refusal messages are
  // recorded instead of shown.
  TModalCallsScope scope{calls};
};

// An object at an infinite place could be neither drawn nor saved: a typed
// number too large for a double is refused by name and the given x kept.
TEST_P(FrameCoordTyped, OnlyAFiniteCoordinateIsTaken) {
  const TTypedCoordCase& c = GetParam();
  frame.SetCoordType(c.kind, "м");
  frame.SetPosition(100, 20);
  (frame.*c.edit)->setText(c.text);
  frame.GetPosition(x, y);
  // A refused text leaves x at the 100 given, while "nan" is taken without a message and reads as
  // 0.
  EXPECT_EQ(x, c.x);
  EXPECT_EQ(y, 20);
  if (c.refused) {
    ASSERT_EQ(calls.messages.size(), 1u);
    EXPECT_TRUE(calls.messages[0].text.contains("\"X\"")) << calls.messages[0].text.toStdString();
  } else {
    EXPECT_TRUE(calls.messages.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FrameCoordTyped,
    ::testing::Values(
        TTypedCoordCase{"relative too large", TFmCoord::KindRelative, &TFmCoord::Ex, "1e999", true, 100},
        TTypedCoordCase{"rectangular too large", TFmCoord::KindRectangular, &TFmCoord::Exx, "-1e999", true, 100},
        TTypedCoordCase{"degrees too large", TFmCoord::KindGeographic, &TFmCoord::Edg, "1e999", true, 100},
        TTypedCoordCase{"not a number", TFmCoord::KindRectangular, &TFmCoord::Exx, "nan", false, 0},
        TTypedCoordCase{"number", TFmCoord::KindRectangular, &TFmCoord::Exx, "150", false, 150}),
    CaseName());

// Positions of a million metres and more show in exponent form and the one
// decimal cuts the rest; untouched coordinates must not drift through that text.
struct TDriftCase {
  int kind;
  double x;
  double y;
};

class FrameCoordDrift : public FrameCoordTest, public ::testing::WithParamInterface<TDriftCase> {};

// The round trip runs three times and compares with EXPECT_EQ, so any loss that builds up from one
// showing to the next would fail the test.
TEST_P(FrameCoordDrift, UntouchedCoordinatesComeBackExactly) {
  frame.SetCoordType(GetParam().kind, "м");
  frame.SetPosition(GetParam().x, GetParam().y);
  for (int apply = 0; apply < 3; ++apply) {
    frame.GetPosition(x, y);
    EXPECT_EQ(x, GetParam().x);
    EXPECT_EQ(y, GetParam().y);
    frame.SetPosition(x, y);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FrameCoordDrift,
                         ::testing::Values(TDriftCase{TFmCoord::KindRelative, 1234567.891, -0.123456},
                                           TDriftCase{TFmCoord::KindRectangular, 98765432.123, 0.05},
                                           TDriftCase{TFmCoord::KindGeographic, 83.51234567, -56.0000001}),
                         CaseName());

TEST_F(FrameCoordTest, EditingOneCoordinateKeepsTheOtherExact) {
  frame.SetPosition(1234567.891, 0.123456);
  frame.Ex->setText("10");
  frame.GetPosition(x, y);
  EXPECT_EQ(x, 10);
  // Only the x text was typed, so y comes back exactly as 0.123456 even though its one-decimal
  // text shows less.
  EXPECT_EQ(y, 0.123456);
}

} // namespace
