// A project saved after its breakdown, the program left and started again and
// the project opened: the report and the information window show what they
// showed before the save, for a run left paused and for a stopped one.
#include "report/RecordingWordBasic.h"
#include "shell/actions/MainActions.h"
#include "support/MenuPath.h"
#include "support/ProjectTestSupport.h"

#include "base/WindowKind.h"
#include "plots/info/FormModelInfo.h"
#include "shell/PlotWindowMakers.h"
#include "shell/ViewMakers.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include "../../support/CaseName.h"

namespace {

using namespace projecttest;
using menupath::TriggerThroughMenus;

// How a run past its breakdown is left before the save: paused, and then
// perhaps ended with a command.
struct TLeftRun {
  const char* name;
  int32_t state;
  QAction* TMainActions::*command;
};

void PrintTo(const TLeftRun& left, std::ostream* out) { *out << left.name; }

// What the report and the information window show.
struct TFigures {
  std::string report;
  std::string information;
};

// The value on the report's line of a label ("tb": "t" and its subscript "b").
QString ReportValue(const std::string& report, const QString& label) {
  const QString text = QString::fromStdString(report);
  const qsizetype at = text.indexOf("\n" + label + "\t=\t");
  return at < 0 ? QString() : text.mid(at).section('\t', 2, 2);
}

// The program with the real project files and windows, the needle model and
// a recording word processor; its projects are shown with the extended menus,
// where "Информационное" is.
class ReopenedProjectTest : public ProjectWindowTest {
protected:
  void SetUp() override {
    ProjectWindowTest::SetUp();
    RegisterViewMakers(store.Views());
    RegisterPlotWindows(store.Views());
    TakeTheWindowsAndTheReport();
  }
  void TearDown() override {
    if (main && main->Model() && main->CalcState() == CalcRunning)
      main->BAbortClick();
    ProjectWindowTest::TearDown();
  }

  // The main window of a program just started.
  void StartProgram() {
    StartMain();
    TakeTheWindowsAndTheReport();
  }
  void TakeTheWindowsAndTheReport() {
    main->SetViewFactory(&store.Views());
    main->SetWordBasicMaker([this] {
      auto word = std::make_unique<TRecordingWordBasic>();
      word->keep = &reportLog;
      return std::unique_ptr<TWordBasic>(std::move(word));
    });
  }

  // "Новый проект", then the extended menus.
  void NewProject() {
    Trigger(main->Actions().MINew);
    Trigger(main->Actions().MIextended);
  }

  void Trigger(QAction* command) {
    ASSERT_TRUE(TriggerThroughMenus(*main, command)) << command->objectName().toStdString();
    ProcessPostedEvents();
  }

  TFBitModel* Model() const { return dynamic_cast<TFBitModel*>(main->Model()); }

  // Runs the new project until its stop condition pauses it.
  void RunToItsPause() {
    Trigger(main->Actions().MIrun);
    ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcPaused; }));
  }

  // Runs the new project past its breakdown and leaves the run paused.
  void RunPastTheBreakdown() {
    TFBitModel* model = Model();
    ASSERT_NE(model, nullptr);
    model->SetStopMode(TFModel::StopOnEvent);
    RunToItsPause();
    const double breakdown = model->GetSnapshot().Statistics().timeBreakdown;
    ASSERT_GT(breakdown, 0.0);
    // On, until the time of the moment reads apart from the breakdown's.
    model->SetStopMode(TFModel::StopNever);
    Trigger(main->Actions().MIrun); // "Продолжить"
    ASSERT_TRUE(WaitForEvents([&] { return model->GetTime() > 1.05 * breakdown; }));
    Trigger(main->Actions().MIrun); // "Приостановка"
    ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcPaused; }));
  }

  // The report's text from its parameters cell on (the page header names the
  // file last opened, which the reopen changes), and the fields of the
  // information window, which "Информационное" brings up and fills.
  TFigures Figures() {
    reportLog.clear();
    calls.dialogAnswers = {QDialog::Accepted};
    TFigures figures;
    Trigger(main->Actions().MIReportWord);
    TRecordingWordBasic word;
    word.log = reportLog;
    const QString text = word.Text();
    figures.report = text.mid(text.indexOf(QString::fromUtf8("Параметры"))).toStdString();
    Trigger(main->Actions().MIInfo);
    for (TFSimpleView* view : main->Views())
      if (auto* info = qobject_cast<TFModelInfo*>(view))
        for (const QLineEdit* edit : info->findChildren<QLineEdit*>())
          figures.information += (edit->objectName() + " " + edit->text() + "\n").toStdString();
    return figures;
  }

  // "Сохранить" under a new name, "Выход", a new start of the program and
  // "Открыть" of the saved project, which comes back in the state it was saved.
  void SaveLeaveAndOpen(int32_t state) {
    const QString path = dir.filePath("run.vzt");
    calls.fileAnswers = {path};
    Trigger(main->Actions().MISave);
    Trigger(main->Actions().FileExitItem);
    ASSERT_FALSE(main->isVisible());
    main.reset();
    ProcessPostedEvents();

    StartProgram();
    calls.fileAnswers = {path};
    Trigger(main->Actions().MIOpen);
    ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == state; }));
    Trigger(main->Actions().MIextended);
    int informationWindows = 0;
    for (TFSimpleView* view : main->Views())
      informationWindows += view->Tag() == WindowKindModelInfo ? 1 : 0;
    EXPECT_EQ(informationWindows, 1);
  }

  QStringList reportLog;
};

class ReopenedRunTest : public ReopenedProjectTest, public ::testing::WithParamInterface<TLeftRun> {};

TEST_P(ReopenedRunTest, ReportAndInformationShowTheFiguresOfTheSave) {
  const TLeftRun& left = GetParam();
  NewProject();
  RunPastTheBreakdown();
  if (left.command)
    Trigger(main->Actions().*left.command);
  ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == left.state; }));
  const TFigures before = Figures();
  ASSERT_FALSE(before.information.empty());
  // The three times of the run, and the time of the moment apart from them.
  for (const char* label : {"ti", "ts", "tb", "t"}) {
    const QString value = ReportValue(before.report, label);
    ASSERT_FALSE(value.isEmpty() || value == "0") << label << "\n" << before.report;
  }
  ASSERT_NE(ReportValue(before.report, "tb"), ReportValue(before.report, "t")) << before.report;

  SaveLeaveAndOpen(left.state);
  const TFigures after = Figures();
  EXPECT_EQ(after.report, before.report);
  EXPECT_EQ(after.information, before.information);
  EXPECT_TRUE(calls.messages.empty()) << calls.messages.front().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Runs, ReopenedRunTest,
                         ::testing::Values(TLeftRun{"Paused", CalcPaused, nullptr},
                                           TLeftRun{"Stopped", CalcStopped, &TMainActions::MIstop}),
                         CaseName());

// A generator of reversed polarity drives the gap below zero: the applied
// voltage keeps its sign in a stopped run, which keeps no lattice.
TEST_F(ReopenedProjectTest, AStoppedRunOfAReversedGeneratorKeepsTheSignOfItsVoltage) {
  NewProject();
  TFBitModel* model = Model();
  ASSERT_NE(model, nullptr);
  model->GetEngine()->GenU = -model->GetEngine()->GenU;
  model->SetStopMode(TFModel::StopAtTime);
  model->SetStopTime(5e-8);
  RunToItsPause();
  Trigger(main->Actions().MIstop);
  ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcStopped; }));
  const TFigures before = Figures();
  ASSERT_TRUE(ReportValue(before.report, "U").startsWith("-")) << before.report;

  SaveLeaveAndOpen(CalcStopped);
  const TFigures after = Figures();
  EXPECT_EQ(after.report, before.report);
  EXPECT_EQ(after.information, before.information);
}

} // namespace
