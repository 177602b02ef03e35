// The array property frames: the drawing options shown and written into the
// array at once, the level of a three-dimensional array, the surfaces of a
// layered triangulated one, the data window and the drawing dialog they open.
#include "MapsTestSupport.h"

#include "../../common/gis/MeshSourceSupport.h"
#include "../model/dialogs/ActingModalCalls.h"
#include "gis/GArray3D.h"
#include "gis/GArrayI3D.h"
#include "maps/ColorSwatch.h"
#include "maps/FormSetArrayDrawing.h"
#include "maps/FrameArray.h"
#include "maps/FrameArray3D.h"
#include "maps/FrameArrayI3D.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include "../../support/CaseName.h"

using namespace mapstest;

namespace {

// The fixture adds array "P" with the unit "В", which the frame shows as "(В)", and counts each
// OnChange notification.
class FrameArrayTest : public TMapsFixture {
protected:
  void SetUp() override {
    array = AddArray("P", {"Потенциал"});
    array->SetUnitText("В");
    gis.OnChange = [this](void*) { ++changes; };
  }
  void TearDown() override { gis.OnChange = nullptr; }

  // The frame as the array creates it through the installed registry.
  template <class Frame = TFmArray> std::unique_ptr<Frame> FrameOf(TGObj& object) {
    // The frame is taken from the array's own CreateEditorFrame; dynamic_cast yields null when the
    // frame is of another type, which is why the tests assert on it, and the unique_ptr deletes
    // the frame at the end of the test.
    return std::unique_ptr<Frame>(dynamic_cast<Frame*>(object.CreateEditorFrame(false, false, nullptr)));
  }

  TGArray* array = nullptr;
  int changes = 0;
};

// Each case gives the fill type to set and the expected state of the frame: the fill checkbox, the
// combo index, swatch visibility, and whether the alpha and stepped fill controls are enabled.
struct TFillCase {
  int fillType;
  bool checked;
  int index;
  bool swatches;
  bool alphaEnabled;
  bool steppedEnabled;
};

class FrameArrayFillTest : public FrameArrayTest, public ::testing::WithParamInterface<TFillCase> {};

TEST_P(FrameArrayFillTest, ShowsTheFillControlsOfTheType) {
  const TFillCase& c = GetParam();
  array->SetFillType(c.fillType);
  auto frame = FrameOf(*array);
  ASSERT_NE(frame, nullptr);
  // The frame is shown because isVisible is false for any widget whose window is hidden.
  frame->show();
  EXPECT_EQ(frame->CBfill->isChecked(), c.checked);
  EXPECT_EQ(frame->CBfilltype->currentIndex(), c.index);
  EXPECT_EQ(frame->CBfilltype->isEnabled(), c.checked);
  EXPECT_EQ(frame->Sfill1->isVisible(), c.swatches);
  EXPECT_EQ(frame->Sfill2->isVisible(), c.swatches);
  EXPECT_EQ(frame->Ealpha->isEnabled(), c.alphaEnabled);
  EXPECT_EQ(frame->CBdiscfill->isEnabled(), c.steppedEnabled);
  // Filling writes nothing back.
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(gis.IsModified());
}

INSTANTIATE_TEST_SUITE_P(Types, FrameArrayFillTest,
                         ::testing::Values(TFillCase{0, false, 0, false, false, false},
                                           TFillCase{1, true, 0, true, false, true},
                                           TFillCase{2, true, 1, true, false, false},
                                           TFillCase{3, true, 2, true, true, true}),
                         CaseName());

TEST_F(FrameArrayTest, ControlsWriteIntoTheArrayAtOnce) {
  array->SetFillType(FillNone);
  // An alpha of 0x10000 shows as 100, so 65536 is full scale and 50 writes 32768.
  array->SetAlpha(0x10000, 0x10000);
  auto frame = FrameOf(*array);
  EXPECT_EQ(frame->Lunit->text(), "(В)");
  EXPECT_EQ(frame->Ealpha->value(), 100);
  // The mouse click goes through the checkbox's own signal, just as a user's click does.
  QTest::mouseClick(frame->CBfill, Qt::LeftButton);
  frame->CBfilltype->setCurrentIndex(2);
  EXPECT_EQ(array->GetFillType(), FillOneTransparency);
  frame->Ealpha->setValue(50);
  EXPECT_EQ(array->GetDrawSettings().transparency1, 32768);
  EXPECT_EQ(array->GetDrawSettings().transparency2, 32768);
  const bool grid = array->GetDrawSettings().gridOn != 0;
  QTest::mouseClick(frame->CBdrawgrids, Qt::LeftButton);
  EXPECT_EQ(array->GetDrawSettings().gridOn != 0, !grid);
  EXPECT_EQ(frame->CBdrawgrids->isChecked(), !grid);
  // Four writes raise four notifications: the fill checkbox, the fill type, the alpha and the
  // grid.
  EXPECT_EQ(changes, 4);
  EXPECT_TRUE(gis.IsModified());
  // Applying adds nothing.
  gis.SetModified(false);
  // The controls have already written everything, so applying the frame leaves the fill type as it
  // was.
  array->ApplyEditorFrame(frame.get());
  EXPECT_EQ(array->GetFillType(), FillOneTransparency);
}

TEST_F(FrameArrayTest, ColourSwatchesAskTheColourDialog) {
  auto frame = FrameOf(*array);
  // Each swatch press takes the next answer: nullopt is a cancelled dialog that writes nothing,
  // and the others are stored with red in the low byte, so 0x12, 0x34, 0x56 becomes 0x563412.
  calls.colourAnswers = {std::nullopt, QColor(0x12, 0x34, 0x56), QColor(Qt::red)};
  frame->SgridMouseDown();
  EXPECT_EQ(changes, 0);
  frame->SgridMouseDown();
  EXPECT_EQ(array->GetDrawSettings().gridColor, 0x563412u);
  EXPECT_EQ(frame->Sgrid->Color(), 0x563412u);
  // One contour colour answer sets both contour colours.
  frame->ContourColorMouseDown();
  EXPECT_EQ(array->GetDrawSettings().contourColor1, 0x0000FFu);
  EXPECT_EQ(array->GetDrawSettings().contourColor2, 0x0000FFu);
  EXPECT_EQ(changes, 2);
}

TEST_F(FrameArrayTest, AFrameWhoseArrayIsGoneWritesNothing) {
  auto frame = FrameOf(*array);
  // After the array is deleted, the frame's controls still respond but neither notify nor mark the
  // project.
  gis.DeleteObject(nullptr, array, true);
  const int before = changes;
  gis.SetModified(false);
  QTest::mouseClick(frame->CBdrawgrids, Qt::LeftButton);
  frame->Ealpha->setValue(10);
  EXPECT_EQ(changes, before);
  EXPECT_FALSE(gis.IsModified());
}

TEST_F(FrameArrayTest, DataButtonOpensTheRegisteredWindowAndNotifiesOnChange) {
  auto frame = FrameOf(*array);
  // The program's own data window serves arrays; the test window replaces it.
  EXPECT_TRUE(frame->Bdata->isEnabled());
  std::vector<bool> answers = {false, true};
  int opened = 0;
  // The registered window returns whether it changed the data; only a true answer notifies and
  // marks the project.
  registry.RegisterDataWindow(ObjectTypeArray, [&](TGObj& object) {
    EXPECT_EQ(&object, array);
    return answers[static_cast<size_t>(opened++)];
  });
  // The frame is filled again so that the data button reflects the newly registered window.
  frame->FillFrom(*array, false);
  ASSERT_TRUE(frame->Bdata->isEnabled());
  frame->Bdata->click();
  EXPECT_EQ(changes, 0);
  frame->Bdata->click();
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(gis.IsModified());
  // The array's own edit command reaches the same window.
  answers.push_back(false);
  // Edit calls the same window a third time, and its false answer comes back as the result.
  EXPECT_FALSE(array->Edit());
  EXPECT_EQ(opened, 3);
}

TEST_F(FrameArrayTest, MoreOpensTheDrawingDialogAndMarksTheProjectWhenApplied) {
  TActingModalCalls acting;
  TModalCallsScope actingInstalled{acting};
  auto frame = FrameOf(*array);
  // While each dialog is shown, the acting calls press a button on it; the list of shown dialogs
  // proves that the shared drawing form was the one opened.
  acting.whileShown = [](QDialog* dialog) { dynamic_cast<TFSetArrayDrawing*>(dialog)->SBok->click(); };
  frame->SpeedButton1Click();
  ASSERT_EQ(acting.dialogs.size(), 1u);
  EXPECT_EQ(acting.dialogs[0], SetArrayDrawingForm());
  EXPECT_TRUE(gis.IsModified());
  EXPECT_GE(changes, 1);
  // Cancelled, nothing is marked.
  gis.SetModified(false);
  acting.whileShown = [](QDialog* dialog) { dynamic_cast<TFSetArrayDrawing*>(dialog)->Bcancel->click(); };
  frame->SpeedButton1Click();
  EXPECT_FALSE(gis.IsModified());
}

TEST_F(FrameArrayTest, ThreeDimensionalArrayShowsTheLevelItTakes) {
  // The third size, 5, becomes the maximum of the level spin box, which counts from 1 while the
  // array's level counts from 0.
  auto* volume = Add(std::make_unique<TGArray3D>(&gis, 4, 3, 5, 0), "V");
  auto frame = FrameOf<TFmArray3D>(*volume);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Elevel->maximum(), 5);
  EXPECT_EQ(frame->Elevel->value(), volume->GetLevel() + 1);
  // The shown value 4 stores level 3.
  frame->Elevel->setValue(4);
  EXPECT_EQ(volume->GetLevel(), 3);
  EXPECT_TRUE(gis.IsModified());
}

TEST_F(FrameArrayTest, LayeredMeshArrayListsTwoSurfacesPerLayer) {
  auto* source = Add(std::make_unique<meshtest::TTestMeshSource>(&gis), "S");
  auto layered = std::make_unique<TGArrayI3D>(&gis, source->GetId(), ValuesAtNodes, 0);
  auto* mesh = Add(std::move(layered), "L");
  auto frame = std::unique_ptr<TFmArrayI3D>(dynamic_cast<TFmArrayI3D*>(mesh->CreateEditorFrame(false, false, nullptr)));
  ASSERT_NE(frame, nullptr);
  // The test source gives two layers, A and B, and each contributes two surfaces, so the combo
  // lists four entries.
  ASSERT_EQ(frame->CBlevels->count(), 4);
  EXPECT_EQ(frame->CBlevels->itemText(0), "A кровля");
  EXPECT_EQ(frame->CBlevels->itemText(1), "A подошва");
  EXPECT_EQ(frame->CBlevels->itemText(2), "B кровля");
  EXPECT_EQ(frame->CBlevels->itemText(3), "B подошва");
  frame->CBlevels->setCurrentIndex(2);
  // The combo index becomes the layer value directly, and the change notifies once.
  EXPECT_EQ(mesh->GetLayer(), 2);
  EXPECT_EQ(changes, 1);
  // The button opens the mesh window.
  EXPECT_TRUE(frame->Bdata->isEnabled());
}

} // namespace
