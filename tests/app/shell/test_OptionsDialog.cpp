// The options dialog reached from "Настройки ...": what it shows of the model,
// what OK, Enter and Escape apply, and the texts it refuses.
#include "support/ShellTestSupport.h"
#include "shell/actions/MainActions.h"

#include "shell/FormOptions.h"
#include "base/ScriptedModalCalls.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include "../../support/CaseName.h"

namespace {

// The dialog "shown": the test acts on it, and its own buttons and keys decide the result.
class TUserAtDialog : public TScriptedModalCalls {
public:
  int ExecDialog(QDialog* dialog) override {
    // The result starts as Rejected, so a script that closes nothing, or presses Escape, returns a
    // cancelled dialog; only the dialog's own OK button or Enter key turns it into Accepted.
    dialog->setResult(QDialog::Rejected);
    if (act)
      act(static_cast<TFOptions*>(dialog));
    return dialog->result();
  }
  std::function<void(TFOptions*)> act;
};

void PressKey(QWidget* dialog, int key) {
  // Only a press is sent, straight to the dialog rather than to a focused child, and it is handled
  // before sendEvent returns; QDialog answers Return with its default button and Escape with
  // reject.
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(dialog, &press);
}

class OptionsDialogTest : public ::testing::Test {
protected:
  // Each value is picked so the dialog's nanosecond display can be checked: 2e-9 s shows as "2",
  // 1.23456789e-7 s as "123.457", 5e-8 s as "50" and 1e-6 s as "1000".
  void SetUp() override {
    main = std::make_unique<TFMain>(QStringList());
    main->SetModelWindowMaker(&maker);
    main->MINewClick();
    model = main->Model();
    model->SetOutputInterval(2e-9);
    model->SetRefreshInterval(1.23456789e-7);
    // Flags 2 show as "by time" checked and "by stage" unchecked; the Enter test shows "by stage"
    // alone stored as 1.
    model->SetSaveFlags(2);
    model->SetSaveTimeInterval(5e-8);
    model->SetSaveStageCount(3);
    model->SetStopMode(TFModel::StopAtTime);
    model->SetStopTime(1e-6);
    model->SetSeriesCapacity(700);
    main->SetCloseWhenStopped(1);
    // Cleared last, so any later Modified() result comes only from the dialog.
    main->SetModified(false);
  }
  void TearDown() override { main.reset(); }

  // Opens the dialog from the menu; the user edits and closes it with OK.
  void EditAndOk(const std::function<void(TFOptions*)>& edit) {
    // The edit function is copied into act; OK is clicked after the edits, so the dialog reads the
    // edited fields.
    calls.act = [edit](TFOptions* dialog) {
      edit(dialog);
      dialog->Bok->click();
    };
    // The trigger runs the whole dialog before returning, so the model already holds the applied
    // values when the checks run.
    main->Actions().MIOptions->trigger();
  }

  TDialogScope<TFOptions> options{FOptions};
  TUserAtDialog calls;
  // Declared after calls, which it references, so calls is built first and destroyed last.
  TModalCallsScope scope{calls};
  // Declared before main, which keeps a pointer to it, so it outlives main.
  TTestModelMaker maker;
  std::unique_ptr<TFMain> main;
  TFModel* model = nullptr;
};

TEST_F(OptionsDialogTest, ShowsTheModelsSettingsInNanoseconds) {
  calls.act = [](TFOptions* d) {
    EXPECT_EQ(d->Eupdatetime->text(), "2");
    // 1.23456789e-7 s is 123.456789 ns, rounded to six significant digits.
    EXPECT_EQ(d->Eredrawtime->text(), "123.457");
    EXPECT_EQ(d->Eautosavetime->text(), "50");
    EXPECT_EQ(d->Eautopausetime->text(), "1000");
    EXPECT_FALSE(d->CBas_bystage->isChecked());
    EXPECT_TRUE(d->CBas_bytime->isChecked());
    EXPECT_EQ(d->Estagecount->value(), 3);
    EXPECT_TRUE(d->RBautopausetime->isChecked());
    EXPECT_TRUE(d->CBautoclose->isChecked());
    EXPECT_EQ(d->Etspointcount->text(), "700");
  };
  main->Actions().MIOptions->trigger();
}

// The shown text is the rounded "123.457", yet OK must store the exact 1.23456789e-7 and leave the
// project unmodified, so untouched fields are not parsed back.
TEST_F(OptionsDialogTest, OkWithoutEditsKeepsEveryValueExactly) {
  EditAndOk([](TFOptions*) {});
  EXPECT_EQ(model->GetRefreshInterval(), 1.23456789e-7);
  EXPECT_EQ(model->GetOutputInterval(), 2e-9);
  EXPECT_EQ(model->GetStopMode(), TFModel::StopAtTime);
  EXPECT_FALSE(main->Modified());
}

// "2,5" takes a comma as the decimal point (2.5e-9 s), and "1e3" ns becomes 1e-6 s. "By stage"
// alone gives flags 1. The time field is still stored as 3.5e-9 s while the stop mode is
// StopOnEvent.
TEST_F(OptionsDialogTest, EnterAppliesEveryField) {
  calls.act = [](TFOptions* d) {
    d->Eupdatetime->setText("2,5");
    d->Eredrawtime->setText("40");
    d->CBas_bystage->setChecked(true);
    d->CBas_bytime->setChecked(false);
    d->Estagecount->setValue(7);
    d->Eautosavetime->setText("1e3");
    d->RBautopausestage->setChecked(true);
    d->Eautopausetime->setText("3.5");
    d->CBautoclose->setChecked(false);
    d->Etspointcount->setText("900");
    PressKey(d, Qt::Key_Return);
  };
  main->Actions().MIOptions->trigger();
  EXPECT_DOUBLE_EQ(model->GetOutputInterval(), 2.5e-9);
  EXPECT_DOUBLE_EQ(model->GetRefreshInterval(), 4e-8);
  EXPECT_EQ(model->GetSaveFlags(), 1);
  EXPECT_EQ(model->GetSaveStageCount(), 7);
  EXPECT_DOUBLE_EQ(model->GetSaveTimeInterval(), 1e-6);
  EXPECT_EQ(model->GetStopMode(), TFModel::StopOnEvent);
  EXPECT_DOUBLE_EQ(model->GetStopTime(), 3.5e-9);
  EXPECT_EQ(main->CloseWhenStopped(), 0);
  EXPECT_EQ(model->GetSeriesCapacity(), 900);
  EXPECT_TRUE(main->Modified());
  EXPECT_TRUE(calls.messages.empty());
}

// Escape rejects the dialog, so neither the typed text nor the radio choice reaches the model.
TEST_F(OptionsDialogTest, EscapeChangesNothing) {
  calls.act = [](TFOptions* d) {
    d->Eupdatetime->setText("9");
    d->RBautopausenone->setChecked(true);
    PressKey(d, Qt::Key_Escape);
  };
  main->Actions().MIOptions->trigger();
  EXPECT_EQ(model->GetOutputInterval(), 2e-9);
  EXPECT_EQ(model->GetStopMode(), TFModel::StopAtTime);
  EXPECT_FALSE(main->Modified());
}

class RejectedTimeTest : public OptionsDialogTest, public ::testing::WithParamInterface<const char*> {};

// Both bad fields give one message naming both of them; the old values stay, and the valid
// update-time edit is still applied.
TEST_P(RejectedTimeTest, KeepsTheOldValueAndSaysSo) {
  const QString typed = QString::fromUtf8(GetParam());
  EditAndOk([typed](TFOptions* d) {
    d->Eredrawtime->setText(typed);
    d->Eautopausetime->setText(typed);
    d->Eupdatetime->setText("4"); // a valid edit beside them still counts
  });
  EXPECT_EQ(model->GetRefreshInterval(), 1.23456789e-7);
  EXPECT_EQ(model->GetStopTime(), 1e-6);
  EXPECT_DOUBLE_EQ(model->GetOutputInterval(), 4e-9);
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(calls.messages[0].caption, QString::fromUtf8("Ошибка"));
  EXPECT_TRUE(calls.messages[0].text.contains(QString::fromUtf8("Время перерисовки")));
  EXPECT_TRUE(calls.messages[0].text.contains(QString::fromUtf8("Остановка расчета: время")));
}

// Zero and negative times are refused like text, an empty field, trailing letters, two commas or
// "inf".
INSTANTIATE_TEST_SUITE_P(Texts, RejectedTimeTest, ::testing::Values("abc", "0", "-5", "", "12abc", "1,2,3", "inf"),
                         CaseName());

// stored is the series capacity expected after OK (SetUp sets 700); message says whether one error
// message is expected.
struct TPointCase {
  const char* typed;
  int stored;
  bool message;
};

class PointCountTest : public OptionsDialogTest, public ::testing::WithParamInterface<TPointCase> {};

TEST_P(PointCountTest, StoresTheCount) {
  const TPointCase c = GetParam();
  // c is captured by reference and used only during the synchronous trigger.
  EditAndOk([&c](TFOptions* d) { d->Etspointcount->setText(c.typed); });
  EXPECT_EQ(model->GetSeriesCapacity(), c.stored);
  EXPECT_EQ(calls.messages.size(), c.message ? 1u : 0u);
}

// Text that is not an integer ("abc", "2.5") stores 500 with no message. Out-of-range counts (0,
// -3, 1000001) keep 700 and show a message. 1000000 is the largest count accepted.
INSTANTIATE_TEST_SUITE_P(Texts, PointCountTest,
                         ::testing::Values(TPointCase{"800", 800, false}, TPointCase{"abc", 500, false},
                                           TPointCase{"2.5", 500, false}, TPointCase{"0", 700, true},
                                           TPointCase{"-3", 700, true}, TPointCase{"1000000", 1000000, false},
                                           TPointCase{"1000001", 700, true}),
                         CaseName());

// Each setChecked changes the enabled state at once, so every check reads the state left by the
// step before it.
TEST_F(OptionsDialogTest, ControlsFollowTheirChecks) {
  calls.act = [](TFOptions* d) {
    d->RBautopausenone->setChecked(true);
    EXPECT_FALSE(d->CBautoclose->isEnabled());
    EXPECT_FALSE(d->Eautopausetime->isEnabled());
    d->RBautopausetime->setChecked(true);
    EXPECT_TRUE(d->CBautoclose->isEnabled());
    EXPECT_TRUE(d->Eautopausetime->isEnabled());
    EXPECT_FALSE(d->Estagecount->isEnabled());
    d->CBas_bystage->setChecked(true);
    EXPECT_TRUE(d->Estagecount->isEnabled());
    EXPECT_TRUE(d->Eautosavetime->isEnabled());
    d->CBas_bytime->setChecked(false);
    EXPECT_FALSE(d->Eautosavetime->isEnabled());
  };
  main->Actions().MIOptions->trigger();
}

// StopRepeated has no radio button, so none is checked, and OK must leave the mode as it was.
TEST_F(OptionsDialogTest, StopModeWithoutAButtonIsKept) {
  model->SetStopMode(TFModel::StopRepeated);
  EditAndOk([](TFOptions* d) {
    EXPECT_FALSE(d->RBautopausenone->isChecked() || d->RBautopausestage->isChecked() ||
                 d->RBautopausetime->isChecked());
  });
  EXPECT_EQ(model->GetStopMode(), TFModel::StopRepeated);
}

} // namespace
