/*
 * Checks the electrode table dialog against an engine record whose second cell size is 1 mm. It
 * covers how records fill the grid and read back, how bad texts and overflowing numbers are
 * handled, how rows are added and removed, how the colour column changes only through a chooser,
 * which calculation states make the table read-only, and stamping into a map layer. Row 0 of the
 * grid is hidden and data rows begin at 1. The table shows the second coordinate counted back from
 * L2, so Needle builds its points from L2 downwards.
 */
#include "model/dialogs/FormElectrodes.h"

#include "GridKeys.h"
#include "HeapFixture.h"
#include "gis/BitGIS.h"
#include "gis/GArray3D.h"
#include "maps/Stringgrids.h"
#include "model/store/CellVolume.h"
#include "model/store/Electrodes.h"
#include "model/store/layers/ModelLayerStamping.h"

#include "base/ScriptedModalCalls.h"

#include <QPushButton>
#include <QTableWidget>

#include <memory>
#include "../../../support/CaseName.h"

namespace {

class FormElectrodesTest : public HeapTest {
protected:
  void SetUp() override {
    HeapTest::SetUp();
    // 1 mm cells, 26 levels: L2 = 25 mm.
    heap->CellSize2 = 1e-3;
    dialog.SetModelData(&gis, heap);
  }
  // Builds a segment at x whose second coordinate runs from L2 − topZ to L2, with the third
  // coordinate fixed at 3 mm and the diameter widening from 0.1 to 0.5 mm; with topZ = 5 mm its
  // start shows 0.005 in column 2, as 25 − (25 − 5) = 5 mm.
  static TElectrodeRecord Needle(double x, double topZ, int code) {
    TElectrodeRecord r;
    r.start[0] = x;
    r.start[1] = 25e-3 - topZ;
    r.start[2] = 3e-3;
    r.end[0] = x;
    r.end[1] = 25e-3;
    r.end[2] = 3e-3;
    r.startDiameter = 1e-4;
    r.endDiameter = 5e-4;
    r.code = code;
    r.colour = 0x00FF00;
    return r;
  }
  QString Cell(int col, int row) const { return GridCell(*dialog.SGdata, col, row); }

  TBitGIS gis;
  TFElectrodes dialog;
};

TEST_F(FormElectrodesTest, EmptyListGivesOneRowWithTheDefaultColour) {
  EXPECT_EQ(dialog.windowTitle(), "Электроды");
  dialog.SetItems({});
  ASSERT_EQ(dialog.SGdata->rowCount(), 2);
  EXPECT_TRUE(dialog.SGdata->isRowHidden(0));
  // Every column but the colour one, 9, starts blank; the colour starts at 255.
  for (int c = 0; c < 9; ++c)
    EXPECT_EQ(Cell(c, 1), "") << c;
  EXPECT_EQ(Cell(9, 1), "255");
  EXPECT_TRUE(dialog.ReadItems().empty());
}

TEST_F(FormElectrodesTest, RecordsShowWithZCountedFromTheLastLevelAndReadBack) {
  const std::vector<TElectrodeRecord> records{Needle(1e-3, 5e-3, -3), Needle(2e-3, 0, -5)};
  dialog.SetItems(records);
  ASSERT_EQ(dialog.SGdata->rowCount(), 3);
  // Column 1 shows the third coordinate, column 2 the second counted from L2, and column 6 the
  // end's second coordinate, which lies on L2 and so reads 0.
  EXPECT_EQ(Cell(0, 1), "0.001");
  EXPECT_EQ(Cell(1, 1), "0.003");
  EXPECT_EQ(Cell(2, 1), "0.005");
  EXPECT_EQ(Cell(6, 1), "0");
  EXPECT_EQ(Cell(8, 2), "-5");
  EXPECT_EQ(Cell(9, 1), QString::number(0x00FF00));
  EXPECT_EQ(dialog.ReadItems(), records);
}

TEST_F(FormElectrodesTest, TypedCellsWithDecimalCommasAndBadTexts) {
  dialog.SetItems({Needle(1e-3, 5e-3, -3)});
  // A decimal comma is accepted; z typed as 25e-3 becomes level 0, as L2 − 25 mm = 0; a diameter
  // that is no number reads as 0; a code of -3.5 reads as -2; and a colour that is no integer
  // reads as 0.
  SetGridCell(*dialog.SGdata, 0, 1, "0,5");
  SetGridCell(*dialog.SGdata, 2, 1, "25e-3");
  SetGridCell(*dialog.SGdata, 3, 1, "x");
  SetGridCell(*dialog.SGdata, 8, 1, "-3.5");
  SetGridCell(*dialog.SGdata, 9, 1, "red");
  const std::vector<TElectrodeRecord> read = dialog.ReadItems();
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].start[0], 0.5);
  EXPECT_EQ(read[0].start[1], 0) << "z typed as L2 is level 0";
  EXPECT_EQ(read[0].startDiameter, 0);
  EXPECT_EQ(read[0].code, -2);
  EXPECT_EQ(read[0].colour, 0);
}

// OK with a number too large for a double keeps the table open, the cell back
// at its old text; a row added since takes the last filled row's.
TEST_F(FormElectrodesTest, OkWithANumberTooLargeKeepsTheTableOpen) {
  TScriptedModalCalls calls;
  TModalCallsScope scope{calls};
  dialog.SetItems({Needle(1e-3, 5e-3, -3)});
  dialog.show();
  SetGridCell(*dialog.SGdata, 3, 1, "1e999");
  dialog.Ok->click();
  EXPECT_TRUE(dialog.isVisible());
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_TRUE(calls.messages[0].text.contains("\"точка начала, d, м\" в строке 1"))
      << calls.messages[0].text.toStdString();
  // The refused cell gets its old text back and becomes the current cell.
  EXPECT_EQ(Cell(3, 1), "0.0001");
  EXPECT_EQ(dialog.SGdata->currentRow(), 1);
  EXPECT_EQ(dialog.SGdata->currentColumn(), 3);
  // Row 1 is the last row, so adding appends a copy of it as row 2; the overflow then typed in row
  // 2's column 4 falls back to row 1's 0.001.
  dialog.SGdata->setCurrentCell(1, 0);
  dialog.addClick();
  SetGridCell(*dialog.SGdata, 4, 2, "-1e999");
  dialog.Ok->click();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(Cell(4, 2), "0.001");
  // With no bad text left, the same button accepts and closes.
  dialog.Ok->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.ReadItems().size(), 2u);
}

TEST_F(FormElectrodesTest, EmptyFirstCellGivesAnEmptyList) {
  dialog.SetItems({Needle(1e-3, 5e-3, -3), Needle(2e-3, 5e-3, -5)});
  // Blanking the first row's x cell yields no records at all, although the second row is still
  // filled.
  SetGridCell(*dialog.SGdata, 0, 1, "");
  EXPECT_TRUE(dialog.ReadItems().empty());
}

TEST_F(FormElectrodesTest, NewRowCopiesItsNeighbourAndDeleteKeepsOneRow) {
  dialog.SetItems({Needle(1e-3, 5e-3, -3), Needle(2e-3, 5e-3, -5)});
  dialog.SGdata->setCurrentCell(2, 0);
  dialog.addClick();
  ASSERT_EQ(dialog.SGdata->rowCount(), 4);
  EXPECT_EQ(Cell(0, 3), Cell(0, 2)) << "on the last row: a copy of the row above is appended";
  dialog.SGdata->setCurrentCell(1, 0);
  dialog.addClick();
  EXPECT_EQ(Cell(0, 1), "0.001");
  EXPECT_EQ(Cell(0, 2), "0.001") << "on an inner row: that row is duplicated";

  // Three deletes from row 1 take the four data rows down to one; a fourth delete keeps that row
  // but clears it to blanks and the default colour 255.
  dialog.SGdata->setCurrentCell(1, 0);
  dialog.delClick();
  dialog.delClick();
  dialog.delClick();
  EXPECT_EQ(dialog.SGdata->rowCount(), 2);
  dialog.delClick();
  ASSERT_EQ(dialog.SGdata->rowCount(), 2);
  EXPECT_EQ(Cell(0, 1), "");
  EXPECT_EQ(Cell(9, 1), "255");
}

TEST_F(FormElectrodesTest, ColourColumnTakesNoTypingAndOpensTheChooser) {
  dialog.SetItems({Needle(1e-3, 5e-3, -3)});
  int asked = -1;
  dialog.SetColorChooser([&](QWidget*, int initial) -> std::optional<int> {
    asked = initial;
    return 0x123456;
  });
  // The colour column opens no text editor; a double click asks the chooser, which starts from the
  // cell's current colour.
  dialog.SGdata->setCurrentCell(1, 9);
  EXPECT_EQ(dialog.SGdata->editTriggers(), QAbstractItemView::NoEditTriggers);
  dialog.SGdataDblClick();
  EXPECT_EQ(asked, 0x00FF00);
  EXPECT_EQ(Cell(9, 1), QString::number(0x123456));
  // The stored integer keeps red in its lowest byte: 0x123456 paints red 0x56, green 0x34 and blue
  // 0x12.
  EXPECT_EQ(dialog.SGdata->item(1, 9)->background().color(), QColor(0x56, 0x34, 0x12));
  dialog.SGdata->setCurrentCell(1, 0);
  EXPECT_NE(dialog.SGdata->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(FormElectrodesTest, NoWayIntoTheColourCellPutsTypedTextThere) {
  TScriptedModalCalls calls;
  TModalCallsScope scope(calls);
  // The first colour dialog is cancelled and the second answers; a chosen red 0x12, green 0x34,
  // blue 0x56 is stored as 0x563412.
  calls.colourAnswers = {std::nullopt, QColor(0x12, 0x34, 0x56)};
  dialog.SetItems({Needle(1e-3, 5e-3, -3)});
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QTableWidget* grid = dialog.SGdata;

  // Tab out of the editor of the code column lands on the colour without an editor.
  ASSERT_NO_FATAL_FAILURE(TabOutOfEditor(*grid, 1, 8));
  EXPECT_FALSE(EditorOpen(*grid));

  // A typed key opens the colour dialog; cancelled, the colour stays.
  QTest::keyClick(grid, Qt::Key_7);
  ASSERT_EQ(calls.colourStarts.size(), 1u);
  EXPECT_EQ(calls.colourStarts[0], QColor(0x00, 0xFF, 0x00));
  EXPECT_EQ(Cell(9, 1), QString::number(0x00FF00));
  // F2 also opens the colour dialog instead of an editor.
  QTest::keyClick(grid, Qt::Key_F2);
  ASSERT_EQ(calls.colourStarts.size(), 2u);
  EXPECT_EQ(Cell(9, 1), QString::number(0x563412));
  EXPECT_FALSE(EditorOpen(*grid));
  dialog.hide();
}

class FormElectrodesStates : public FormElectrodesTest, public ::testing::WithParamInterface<int> {};

TEST_P(FormElectrodesStates, ReadOnlyWhileARunUsesTheModel) {
  const std::vector<TElectrodeRecord> records{Needle(1e-3, 5e-3, -3)};
  // States 1 and 2 make the table read-only: overwriting a cell and pressing delete still leave
  // the records read back exactly as they were set.
  dialog.SetCalcState(GetParam());
  dialog.SetItems(records);
  EXPECT_FALSE(dialog.IsEditable());
  EXPECT_FALSE(dialog.add->isEnabled());
  EXPECT_FALSE(dialog.del->isEnabled());
  dialog.SGdata->setCurrentCell(1, 0);
  EXPECT_EQ(dialog.SGdata->editTriggers(), QAbstractItemView::NoEditTriggers);
  SetGridCell(*dialog.SGdata, 0, 1, "9");
  dialog.delClick();
  EXPECT_EQ(dialog.ReadItems(), records);
}

INSTANTIATE_TEST_SUITE_P(Running, FormElectrodesStates, ::testing::Values(1, 2), CaseName());

TEST_F(FormElectrodesTest, EditableBeforeAfterAndAfterAnAbort) {
  for (int state : {0, 3, 4}) {
    dialog.SetCalcState(state);
    EXPECT_TRUE(dialog.IsEditable()) << state;
    EXPECT_TRUE(dialog.add->isEnabled()) << state;
  }
}

TEST_F(FormElectrodesTest, StampsIntoTheElectrodeLayer) {
  // While the map has no electrode layer, stamping reports failure.
  EXPECT_FALSE(dialog.RasterizeElectrodes({}));
  gis.SetTransform(0, 0, 5e-3, 4e-3, 0, 6e-3);
  // Adding a 5 × 4 × 6 layer with the electrode code to the map lets the next stamping succeed.
  auto owned = std::make_unique<TGArray3D>(&gis, 5, 4, 6, kElectrodeLayerCode);
  TGArray3D* layer = owned.get();
  gis.AddObject(nullptr, std::move(owned), false);
  layer->SetRelativeRect(0, 0, 1, 1);
  layer->SetDZ(1);
  int changes = 0;
  gis.OnChange = [&](void*) { ++changes; };
  // The map outlives this body and tells its last change when the fixture
  // clears it: by then the counter is gone.
  const std::unique_ptr<TGIS, void (*)(TGIS*)> forget(&gis, [](TGIS* g) { g->OnChange = nullptr; });
  ASSERT_TRUE(dialog.RasterizeElectrodes({}));
  // One stamping reports exactly one change to the map.
  EXPECT_EQ(changes, 1);
  const TCellVolume v = CellVolumeOf(*layer);
  EXPECT_EQ(v.At(0, 0, 0), -2.0);
  EXPECT_EQ(v.At(1, 1, 5), -4.0);
  EXPECT_EQ(v.At(1, 1, 2), -1.0);
}

} // namespace
