/*
 * Checks the student parameter dialog TFParamStud against an engine record from HeapTest. The
 * fixture fills the generator and material-zero fields and loads them as editable, and each test
 * types into the edits or calls ApplyParams and then compares the record. Each text shows the
 * stored value divided by a per-field factor: 1000 for U, 1e-9 for C and RT, 1e-6 for L and 1e-12
 * for Cs. ApplyParams multiplies the typed value back by that factor.
 */
#include "model/dialogs/FormParamStud.h"

#include "HeapFixture.h"
#include "base/ScriptedModalCalls.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include "../../../support/CaseName.h"

namespace {

class FormParamStudTest : public HeapTest {
protected:
  // The values divide to round texts, e.g. GenC 2e-8 / 1e-9 shows as "20". R0, R1 and the material
  // fields are shown unscaled.
  void SetUp() override {
    HeapTest::SetUp();
    heap->GenU = 200000;
    heap->GenC = 2e-8;
    heap->GenL = 1e-5;
    heap->GenRT = 6e-8;
    heap->GenCs = 5e-10;
    heap->GenR0 = 150;
    heap->GenR1 = 0.5;
    heap->Materials[0].Eps = 2.2;
    heap->Materials[0].Sigma = 1e-14;
    dialog.LoadParams(heap, true);
  }

  TFParamStud dialog;
};

TEST_F(FormParamStudTest, ShowsPracticalUnits) {
  EXPECT_EQ(dialog.windowTitle(), "Параметры моделирования");
  EXPECT_EQ(dialog.EgenU->text(), "200");
  EXPECT_EQ(dialog.EgenC->text(), "20");
  EXPECT_EQ(dialog.EgenL->text(), "10");
  EXPECT_EQ(dialog.EgenRT->text(), "60");
  EXPECT_EQ(dialog.EgenCs->text(), "500");
  EXPECT_EQ(dialog.EgenR0->text(), "150");
  EXPECT_EQ(dialog.Eeps->text(), "2.2");
  EXPECT_TRUE(dialog.CBgenidle->isEnabled());
  EXPECT_FALSE(dialog.EgenU->isReadOnly());
}

// edit picks the line edit and text is what gets typed into it, with a decimal comma accepted.
// member reads the record field, which must then hold expected.
struct TStudCase {
  const char* name;
  std::function<QLineEdit*(TFParamStud&)> edit;
  const char* text;
  std::function<double(const THeap&)> member;
  double expected;
};

class FormParamStudFields : public FormParamStudTest, public ::testing::WithParamInterface<TStudCase> {};

TEST_P(FormParamStudFields, EditedTextsAreAppliedTimesTheirFactor) {
  GetParam().edit(dialog)->setText(QString::fromUtf8(GetParam().text));
  dialog.ApplyParams();
  // Equality is exact because expected is written as the same product, e.g. "2,5" for C gives 2.5
  // * 1e-9.
  EXPECT_EQ(GetParam().member(*heap), GetParam().expected) << GetParam().name;
}

// clang-format off
#define STUD(edit, text, member, expected)                                                                  \
  TStudCase                                                                                                 \
  {                                                                                                         \
    #edit " " text, [](TFParamStud& d) { return d.edit; }, text, [](const THeap& h) { return h.member; }, \
        expected                                                                                            \
  }
// clang-format on

INSTANTIATE_TEST_SUITE_P(Fields, FormParamStudFields,
                         ::testing::Values(STUD(EgenU, "150", GenU, 150 * 1000.0), STUD(EgenC, "2,5", GenC, 2.5 * 1e-9),
                                           STUD(EgenL, "3", GenL, 3 * 1e-6), STUD(EgenR0, "12", GenR0, 12),
                                           STUD(EgenR1, "0,25", GenR1, 0.25), STUD(EgenRT, "40", GenRT, 40 * 1e-9),
                                           STUD(EgenCs, "100", GenCs, 100 * 1e-12),
                                           STUD(Eeps, "4,5", Materials[0].Eps, 4.5),
                                           STUD(Esigma0, "1e-12", Materials[0].Sigma, 1e-12)),
                         CaseName());

TEST_F(FormParamStudTest, UnchangedTextsLeaveTheStoredValuesExactly) {
  // 10 x 1e-6 would store 9.999999999999999e-06 instead of 1e-5.
  const std::vector<unsigned char> before = Snapshot();
  // A second apply must still match the snapshot, so repeated OKs cannot make the values drift.
  dialog.ApplyParams();
  dialog.ApplyParams();
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(heap->GenL, 1e-5);
}

TEST_F(FormParamStudTest, OnlyMaterialZeroChanges) {
  const int count = 2;
  TMaterial* materials = TMaterialNew(count);
  materials[0] = heap->Materials[0];
  materials[1] = heap->Materials[0];
  materials[1].Eps = 9;
  // The old single-entry array is freed before the two-entry one takes its place. The dialog is
  // then reloaded so it reads the new array.
  TMaterialDelete(heap->Materials);
  heap->Materials = materials;
  heap->MaterialCount = count;
  dialog.LoadParams(heap, true);
  dialog.Eeps->setText("4,5");
  dialog.ApplyParams();
  EXPECT_EQ(heap->Materials[0].Eps, 4.5);
  EXPECT_EQ(heap->Materials[1].Eps, 9);
}

TEST_F(FormParamStudTest, IdleSwitch) {
  dialog.CBgenidle->setChecked(true);
  dialog.ApplyParams();
  EXPECT_EQ(heap->GenIdle, 1);
}

TEST_F(FormParamStudTest, NotEditableWritesNothing) {
  dialog.LoadParams(heap, false);
  EXPECT_TRUE(dialog.EgenU->isReadOnly());
  EXPECT_TRUE(dialog.Esigma0->isReadOnly());
  EXPECT_FALSE(dialog.CBgenidle->isEnabled());
  // setText still changes a read-only QLineEdit, and code can check a disabled box. So these texts
  // really differ from the record, and ApplyParams must ignore them.
  dialog.EgenU->setText("1");
  dialog.Eeps->setText("7");
  dialog.CBgenidle->setChecked(true);
  const std::vector<unsigned char> before = Snapshot();
  dialog.ApplyParams();
  EXPECT_EQ(Snapshot(), before);
}

} // namespace

namespace {

TEST_F(FormParamStudTest, TextThatIsNoNumberKeepsTheDialogOpen) {
  TScriptedModalCalls calls;
  TModalCallsScope scope(calls);
  dialog.show();
  const std::vector<unsigned char> before = Snapshot();
  const QString loaded = dialog.EgenU->text();
  // 1e306 kV is a number, but no voltage a double holds.
  for (const char* text : {"abc", "1e306"}) {
    calls.messages.clear();
    dialog.EgenU->setText(text);
    // OK with a refused text keeps the dialog shown, gives exactly one message naming "U" and
    // restores the loaded text.
    dialog.Bok->click();
    EXPECT_TRUE(dialog.isVisible()) << text;
    ASSERT_EQ(calls.messages.size(), 1u) << text;
    EXPECT_EQ(calls.messages[0].text, QString::fromUtf8("Недопустимое значение поля \"U\".")) << text;
    EXPECT_EQ(dialog.EgenU->text(), loaded) << "the loaded value is shown again";
    // Calling ApplyParams directly also refuses the text, so the refusal is not left to the OK
    // handler alone.
    dialog.EgenU->setText(text);
    dialog.ApplyParams();
    EXPECT_EQ(Snapshot(), before) << "a refused text is never applied: " << text;
  }
  // A valid text closes the dialog, and 150 kV is stored as 150 * 1000 = 150000.
  dialog.EgenU->setText("150");
  dialog.Bok->click();
  EXPECT_FALSE(dialog.isVisible());
  dialog.ApplyParams();
  EXPECT_EQ(heap->GenU, 150000);
}

} // namespace
