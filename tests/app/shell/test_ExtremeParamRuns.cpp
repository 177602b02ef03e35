// Values the parameter dialog takes that are finite but far beyond any real
// experiment: the run they give ends as it ends, and whatever it leaves in
// the project saves and opens again, after "Сброс" too.
#include "support/ProjectTestSupport.h"
#include "shell/actions/MainActions.h"

#include "model/dialogs/FormParam.h"

#include <QAction>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include "../../support/CaseName.h"

using namespace projecttest;

namespace {

struct TExtremeCase {
  const char* name;
  // Types the value into the shown parameter dialog.
  std::function<void(TFParam&)> type;
};

void TypeIntoColumn(QTableWidget& grid, int column, const QString& text) {
  for (int row = 0; row < grid.rowCount(); ++row)
    grid.item(row, column)->setText(text);
}

// Without the generator the electrodes keep the potentials typed, in volts.
void TypePotential(TFParam& dialog, const QString& volts) {
  dialog.EgenU->setText("0");
  dialog.SGww->item(1, 1)->setText(volts);
}

class ExtremeParamRun : public ModelDialogsTest, public ::testing::WithParamInterface<TExtremeCase> {
protected:
  void TearDown() override {
    if (main && main->Model() && main->CalcState() == CalcRunning)
      main->BAbortClick();
    ModelDialogsTest::TearDown();
  }

  // "Сохранить" under the project's name: true when it went through without a word.
  ::testing::AssertionResult SavesWithoutAWord(const QString& project) {
    calls.messages.clear();
    main->UpdateCaption(project);
    main->SetModified(true);
    if (!main->MISaveClick(TSaveSender::MenuSave))
      return ::testing::AssertionFailure()
             << "refused: " << (calls.messages.empty() ? "" : calls.messages[0].text.toStdString());
    if (!calls.messages.empty())
      return ::testing::AssertionFailure() << calls.messages[0].text.toStdString();
    return ::testing::AssertionSuccess();
  }
};

TEST_P(ExtremeParamRun, LeavesAProjectThatSavesAndOpens) {
  const TExtremeCase& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  calls.whileShown = [&](QDialog*) { c.type(*FParam); };
  calls.dialogAnswers = {QDialog::Accepted};
  main->Actions().MIModelParams->trigger();
  ASSERT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();

  main->Model()->SetStopMode(TFModel::StopAtTime);
  main->Model()->SetStopTime(1e-8);
  main->Actions().Bstart->trigger();
  ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcPaused || main->CalcState() == CalcStopped; }));
  ProcessPostedEvents();

  const QString project = dir.filePath("extreme.vzt");
  EXPECT_TRUE(SavesWithoutAWord(project));
  main->Actions().MIabort->trigger(); // "Сброс"
  ProcessPostedEvents();
  EXPECT_TRUE(SavesWithoutAWord(project));

  calls.messages.clear();
  main->OpenProject(project);
  EXPECT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
  EXPECT_EQ(main->ProjectFileName(), project);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtremeParamRun,
    ::testing::Values(TExtremeCase{"potential 2e299 V", [](TFParam& d) { TypePotential(d, "2e299"); }},
                      TExtremeCase{"potential 2e200 V", [](TFParam& d) { TypePotential(d, "2e200"); }},
                      TExtremeCase{"generator 1e300 V", [](TFParam& d) { d.EgenU->setText("1e300"); }},
                      TExtremeCase{"eps0 1e-300", [](TFParam& d) { d.Eeps0->setText("1e-300"); }},
                      TExtremeCase{"eps0 1e300", [](TFParam& d) { d.Eeps0->setText("1e300"); }},
                      TExtremeCase{"sigma0 1e300", [](TFParam& d) { TypeIntoColumn(*d.SGmm, 4, "1e300"); }},
                      TExtremeCase{"permittivity 1e300", [](TFParam& d) { TypeIntoColumn(*d.SGmm, 2, "1e300"); }}),
    CaseName());

} // namespace
