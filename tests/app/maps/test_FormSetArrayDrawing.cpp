// The array drawing dialog: the level list, what enables "Применить", what a
// scheme change rebuilds and what a table edit writes as it stands, the range
// and the warning for more levels than the list shows.
#include "MapsTestSupport.h"

#include "maps/ColorSwatch.h"
#include "maps/FormSetArrayDrawing.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <functional>

using namespace mapstest;

namespace {

// The fixture builds array "P" with twelve values, sets a fixed range of 0 to 100 and a four-level
// count scheme, and counts every OnChange notification so each test can check how many times the
// dialog reported a change.
class SetArrayDrawingTest : public TMapsFixture {
protected:
  void SetUp() override {
    array = AddArray("P", {"Потенциал"});
    double* data = array->GetData();
    ASSERT_NE(data, nullptr);
    // The values run 0, 10, …, 110, so the data maximum of 110 lies above the fixed maximum of
    // 100; the automatic range test relies on that gap to tell the data range from the stored one.
    for (int i = 0; i < 12; ++i)
      data[i] = i * 10;
    array->UpdateMinMax();
    array->SetAutomaticRange(false);
    array->SetRange(0, 100);
    // Four levels at 20, 40, 60, 80 and the band above them.
    array->SetLevelScheme(LevelSchemeCount, 4, 100, 10, 2, 4, 1, 2);
    // Each apply should raise exactly one notification, which the tests read from this counter.
    gis.OnChange = [this](void*) { ++changes; };
  }
  void TearDown() override {
    // The callback captures this, so it is cleared before the fixture goes; done(0) also empties
    // the dialog's level controls.
    gis.OnChange = nullptr;
    dialog.done(0);
  }

  // Each level holds three controls: the fill swatch at 3 * level and the value edit at 3 * level
  // + 2, so level 1 reads index 5.
  QLineEdit* ValueEdit(int level) const {
    return static_cast<QLineEdit*>(dialog.LevelControls()[static_cast<size_t>(3 * level + 2)]);
  }
  // Unlike ValueEdit, this takes a raw control index rather than a level.
  TColorSwatch* Swatch(size_t index) const { return static_cast<TColorSwatch*>(dialog.LevelControls()[index]); }

  TGArray* array = nullptr;
  int changes = 0;
  TFSetArrayDrawing dialog;
};

TEST_F(SetArrayDrawingTest, ListsAFillPerBandAndALinePerLevel) {
  const int count = array->GetLevelCount();
  // Four requested levels give five entries: the four levels and the band above them.
  ASSERT_EQ(count, 5);
  dialog.SetArray(array);
  // The last entry, the band, has only its swatch, so n entries take 3n - 2 controls; with 5
  // entries that is 13.
  ASSERT_EQ(dialog.LevelControls().size(), 13u);
  for (int r = 0; r < count; ++r) {
    EXPECT_NE(dynamic_cast<TColorSwatch*>(dialog.LevelControls()[static_cast<size_t>(3 * r)]), nullptr);
    EXPECT_EQ(Swatch(static_cast<size_t>(3 * r))->Color(), array->GetLevels()[r].fillColor);
  }
  EXPECT_EQ(ValueEdit(0)->text(), "20");
  EXPECT_EQ(ValueEdit(3)->text(), "80");
  EXPECT_EQ(dialog.Enumber->value(), 4);
  EXPECT_TRUE(dialog.RBnumber->isChecked());
  EXPECT_TRUE(dialog.Enumber->isEnabled());
  EXPECT_FALSE(dialog.Ebmesh->isEnabled());
  // Right after SetArray nothing has been edited, so apply starts disabled.
  EXPECT_FALSE(dialog.Bapplay->isEnabled());
  // A shorter table on the next showing drops the controls it no longer needs.
  array->SetLevelScheme(LevelSchemeCount, 3, 100, 10, 2, 4, 1, 2);
  dialog.SetArray(array);
  EXPECT_EQ(dialog.LevelControls().size(), static_cast<size_t>(3 * array->GetLevelCount() - 2));
  dialog.done(0);
  EXPECT_TRUE(dialog.LevelControls().empty());
}

TEST_F(SetArrayDrawingTest, TableEditsAreWrittenWithoutRebuildingTheLevels) {
  dialog.SetArray(array);
  // The comma is taken as a decimal point, and after apply the edit shows "45.5".
  ValueEdit(1)->setText("45,5");
  calls.colourAnswers = {QColor(Qt::red)};
  // Pressed takes the first queued colour answer, red, for the fill of level 0.
  Swatch(0)->Pressed(Swatch(0));
  EXPECT_TRUE(dialog.TableEdited());
  EXPECT_FALSE(dialog.SchemeChanged());
  ASSERT_TRUE(dialog.Bapplay->isEnabled());
  dialog.Bapplay->click();
  EXPECT_DOUBLE_EQ(array->GetLevels()[1].value, 45.5);
  // Red is stored with its red part in the low byte, giving 0x0000FF.
  EXPECT_EQ(array->GetLevels()[0].fillColor, 0x0000FFu);
  // Level 2 still holds 60, which shows the levels were written as edited rather than rebuilt from
  // the scheme.
  EXPECT_DOUBLE_EQ(array->GetLevels()[2].value, 60);
  EXPECT_TRUE(dialog.Applied());
  EXPECT_EQ(changes, 1);
  // The dialog shows the result and starts collecting afresh.
  EXPECT_FALSE(dialog.Bapplay->isEnabled());
  EXPECT_EQ(ValueEdit(1)->text(), "45.5");
}

TEST_F(SetArrayDrawingTest, SchemeChangesRebuildTheLevelsReplacingHandEditedValues) {
  dialog.SetArray(array);
  ValueEdit(1)->setText("45");
  // Changing the requested count is a scheme change, so apply rebuilds every level and drops the
  // hand-typed 45.
  dialog.Enumber->setValue(2);
  EXPECT_TRUE(dialog.SchemeChanged());
  dialog.Bapplay->click();
  EXPECT_EQ(array->GetLevelScheme().requestedCount, 2);
  EXPECT_EQ(array->GetLevelCount(), 3);
  // Two levels split the range 0 to 100 into three bands, so the first level lies at 100 / 3.
  EXPECT_DOUBLE_EQ(array->GetLevels()[0].value, 100.0 / 3);
  // Three entries after the rebuild give 3 * 3 - 2 = 7 controls.
  EXPECT_EQ(dialog.LevelControls().size(), 7u);
}

TEST_F(SetArrayDrawingTest, OnlyTheFirstLabelDistanceLeavesApplyDisabledButOkWritesIt) {
  dialog.SetArray(array);
  // This edit does not enable apply, yet OK still writes its value as labelStart.
  dialog.Econtlabelsdst0->setValue(dialog.Econtlabelsdst0->value() + 20);
  EXPECT_FALSE(dialog.Bapplay->isEnabled());
  const int wanted = dialog.Econtlabelsdst0->value();
  dialog.SBok->click();
  EXPECT_EQ(array->GetDrawSettings().labelStart, wanted);
}

// OK applies and notifies once even with no edit, and the level table stays at five entries.
TEST_F(SetArrayDrawingTest, OkWithNothingChangedStillApplies) {
  dialog.SetArray(array);
  dialog.SBok->click();
  EXPECT_TRUE(dialog.Applied());
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(array->GetLevelCount(), 5);
}

TEST_F(SetArrayDrawingTest, TheLabelFontTakesTheColourChosenBesideIt) {
  dialog.SetArray(array);
  QFont chosen("DejaVu Sans");
  chosen.setPointSize(12);
  // The font dialog and the colour chosen beside it each take one queued answer when SpeedButton1
  // is clicked.
  calls.fontAnswers = {chosen};
  calls.fontColourAnswers = {QColor(200, 0, 50)};
  dialog.SpeedButton1->click();
  EXPECT_TRUE(dialog.Bapplay->isEnabled());
  dialog.SBok->click();
  // Red 200 (0xC8) goes to the low byte and blue 50 (0x32) to the third byte, giving 0x3200C8.
  EXPECT_EQ(array->GetLabelFont().color, 0x3200C8);
  EXPECT_EQ(array->GetLabelFont().size, 12);
}

TEST_F(SetArrayDrawingTest, AutomaticRangeShowsTheDataRangeAndAReversedRangeIsStoredInOrder) {
  dialog.SetArray(array);
  dialog.CBautolevel->setChecked(true);
  // With the automatic range checked, the edits show the data range 0 to 110 from UpdateMinMax
  // rather than the stored 0 to 100, and they are disabled.
  EXPECT_EQ(dialog.Edrawmax->text(), "110");
  EXPECT_EQ(dialog.Edrawmin->text(), "0");
  EXPECT_FALSE(dialog.Edrawmax->isEnabled());
  // Switching the range mode counts as a scheme change, so apply rebuilds the levels.
  EXPECT_TRUE(dialog.SchemeChanged());
  dialog.CBautolevel->setChecked(false);
  dialog.Edrawmin->setText("90");
  dialog.Edrawmax->setText("10");
  dialog.Bapplay->click();
  // A minimum of 90 and a maximum of 10 are swapped before they are stored.
  EXPECT_DOUBLE_EQ(array->GetDrawSettings().rangeMin, 10);
  EXPECT_DOUBLE_EQ(array->GetDrawSettings().rangeMax, 90);
}

// A range or level too large for a double could be neither drawn nor saved:
// OK refuses it by name, writes nothing and keeps the dialog open.
TEST_F(SetArrayDrawingTest, ANumberTooLargeIsRefusedAndNothingWritten) {
  // Each case pairs the edit to overflow with the caption that the refusal message must contain.
  struct TCase {
    std::function<QLineEdit*()> edit;
    const char* caption;
  };
  // The edits are fetched through lambdas because SetArray rebuilds the level controls on every
  // pass, so a pointer taken earlier would point at a control that is no longer listed.
  const TCase cases[] = {{[this] { return dialog.Edrawmax; }, "максимум"},
                         {[this] { return dialog.Econtlabelscl; }, "множ."},
                         {[this] { return dialog.Ebmesh; }, "интервал жирных изолиний"},
                         {[this] { return ValueEdit(2); }, "уровень"}};
  for (const TCase& c : cases) {
    // Messages are cleared on each pass so that the single expected message belongs to the current
    // case.
    calls.messages.clear();
    dialog.SetArray(array);
    // The dialog is shown so that isVisible can prove OK left it open.
    dialog.show();
    // The text overflows a double, so it parses to negative infinity.
    c.edit()->setText("-1e999");
    dialog.SBok->click();
    EXPECT_TRUE(dialog.isVisible()) << c.caption;
    ASSERT_EQ(calls.messages.size(), 1u) << c.caption;
    EXPECT_TRUE(calls.messages[0].text.contains(QString::fromUtf8(c.caption))) << calls.messages[0].text.toStdString();
    EXPECT_FALSE(dialog.Applied()) << c.caption;
    EXPECT_EQ(changes, 0) << c.caption;
    // The range maximum and level 2 keep the values from SetUp, so nothing at all was written.
    EXPECT_DOUBLE_EQ(array->GetDrawSettings().rangeMax, 100) << c.caption;
    EXPECT_DOUBLE_EQ(array->GetLevels()[2].value, 60) << c.caption;
  }
}

TEST_F(SetArrayDrawingTest, MoreThanAHundredLevelsWarnAndOnlyTheFirstHundredAreWritten) {
  // The step scheme gives more than 101 entries, which is more than the list can show.
  array->SetLevelScheme(LevelSchemeStep, 5, 1, 0.5, 2, 4, 1, 2);
  const int count = array->GetLevelCount();
  ASSERT_GT(count, 101);
  // The second-to-last entry is the last level before the top band; the test later checks that it
  // is left untouched.
  const TContourLevel last = array->GetLevels()[count - 2];
  dialog.SetArray(array);
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(calls.messages[0].icon, QMessageBox::Warning);
  EXPECT_EQ(calls.messages[0].caption, "Предупреждение");
  EXPECT_EQ(calls.messages[0].text,
            QString("Число изолиний слишком велико (%1).\nБудут отображены первые 100").arg(count));
  // Only the first 100 entries are listed, and 3 * 100 - 2 = 298 controls.
  EXPECT_EQ(dialog.LevelControls().size(), 298u);
  // Level 98 is the last one in the list with a value edit, because entry 99 has only its swatch.
  ValueEdit(98)->setText("-1");
  dialog.Bapplay->click();
  EXPECT_DOUBLE_EQ(array->GetLevels()[98].value, -1);
  // The level count does not change and the levels beyond the hundredth keep their values, so
  // apply writes only the listed levels.
  EXPECT_EQ(array->GetLevelCount(), count);
  EXPECT_DOUBLE_EQ(array->GetLevels()[count - 2].value, last.value);
}

} // namespace
