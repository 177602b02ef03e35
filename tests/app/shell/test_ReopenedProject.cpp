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

// How the run is left before the save: paused after the breakdown, and then
// perhaps ended with a command.
struct TLeftRun {
  const char* name;
  int32_t state;
  QAction* TMainActions::*command;
};

void PrintTo(const TLeftRun& left, std::ostream* out) { *out << left.name; }

class ReopenedProjectTest : public ::testing::TestWithParam<TLeftRun> {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    RegisterViewMakers(store.Views());
    RegisterPlotWindows(store.Views());
    StartProgram();
  }
  void TearDown() override {
    if (main && main->Model() && main->CalcState() == CalcRunning)
      main->BAbortClick();
    main.reset();
    ProcessPostedEvents();
  }

  // The main window of a program just started.
  void StartProgram() {
    main = std::make_unique<TFMain>(QStringList());
    main->SetProjectFiles(&store);
    main->SetViewFactory(&store.Views());
    main->SetModelWindowMaker(&maker);
    main->SetWordBasicMaker([this] {
      auto word = std::make_unique<TRecordingWordBasic>();
      word->keep = &reportLog;
      return std::unique_ptr<TWordBasic>(std::move(word));
    });
    main->resize(900, 600);
    main->show();
    ProcessPostedEvents();
  }

  void Trigger(QAction* command) {
    ASSERT_TRUE(TriggerThroughMenus(*main, command)) << command->objectName().toStdString();
    ProcessPostedEvents();
  }

  TFBitModel* Model() const { return dynamic_cast<TFBitModel*>(main->Model()); }

  // Runs the new project past its breakdown and leaves the run paused.
  void RunPastTheBreakdown() {
    TFBitModel* model = Model();
    ASSERT_NE(model, nullptr);
    model->SetStopMode(TFModel::StopOnEvent);
    Trigger(main->Actions().MIrun);
    ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcPaused; }));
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
  // file last opened, which the reopen changes).
  QString ReportText() {
    reportLog.clear();
    calls.dialogAnswers = {QDialog::Accepted};
    Trigger(main->Actions().MIReportWord);
    TRecordingWordBasic word;
    word.log = reportLog;
    const QString text = word.Text();
    return text.mid(text.indexOf(QString::fromUtf8("Параметры")));
  }

  // "Информационное" brings the window up, filled; its fields, named.
  QStringList InformationFields() {
    Trigger(main->Actions().MIInfo);
    QStringList fields;
    for (TFSimpleView* view : main->Views())
      if (auto* info = qobject_cast<TFModelInfo*>(view))
        for (const QLineEdit* edit : info->findChildren<QLineEdit*>())
          fields << edit->objectName() + " " + edit->text();
    return fields;
  }

  int ViewsOfKind(int kind) const {
    int count = 0;
    for (TFSimpleView* view : main->Views())
      count += view->Tag() == kind ? 1 : 0;
    return count;
  }

  QTemporaryDir dir;
  TScriptedModalCalls calls;
  TModalCallsScope scope{calls};
  TProjectFileStore store;
  TNeedleModelMaker maker;
  std::unique_ptr<TFMain> main;
  QStringList reportLog;
};

// The value on the report's line of a label ("tb": "t" and its subscript "b").
QString ReportValue(const QString& report, const QString& label) {
  const qsizetype at = report.indexOf("\n" + label + "\t=\t");
  return at < 0 ? QString() : report.mid(at).section('\t', 2, 2);
}

TEST_P(ReopenedProjectTest, ReportAndInformationShowTheFiguresOfTheSave) {
  const TLeftRun& left = GetParam();
  Trigger(main->Actions().MINew);
  RunPastTheBreakdown();
  if (left.command)
    Trigger(main->Actions().*left.command);
  ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == left.state; }));
  Trigger(main->Actions().MIextended);
  const QStringList information = InformationFields();
  const QString report = ReportText();
  ASSERT_FALSE(information.isEmpty());
  // The three times of the run, and the time of the moment apart from them.
  for (const char* label : {"ti", "ts", "tb", "t"}) {
    const QString value = ReportValue(report, label);
    ASSERT_FALSE(value.isEmpty() || value == "0") << label << "\n" << report.toStdString();
  }
  ASSERT_NE(ReportValue(report, "tb"), ReportValue(report, "t")) << report.toStdString();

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
  ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == left.state; }));
  EXPECT_EQ(ViewsOfKind(WindowKindModelInfo), 1);
  Trigger(main->Actions().MIextended);
  EXPECT_EQ(ReportText().toStdString(), report.toStdString());
  EXPECT_EQ(InformationFields().join('\n').toStdString(), information.join('\n').toStdString());
  EXPECT_TRUE(calls.messages.empty()) << calls.messages.front().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Runs, ReopenedProjectTest,
                         ::testing::Values(TLeftRun{"Paused", CalcPaused, nullptr},
                                           TLeftRun{"Stopped", CalcStopped, &TMainActions::MIstop}),
                         CaseName());

} // namespace
