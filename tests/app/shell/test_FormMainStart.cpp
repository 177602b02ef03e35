// The main window at start: caption, menu sets, status panels, the command
// line and the project of a new or opened file.
#include "support/ShellTestSupport.h"
#include "shell/actions/MainActions.h"

#include "gis/GObj.h"
#include "gis/ObjectTypeCode.h"
#include "shell/FormFlash.h"
#include "base/ScriptedModalCalls.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Tests the main window from construction on: the student and extended menu sets, menu and toolbar
// captions, the four status panels, the caption, a new project with and without a model maker, the
// command line carried out at first show, closing during a run, and runs that end through their
// stop condition. Windows are built by MakeMain with the given arguments and wired to the
// recording project-file layer and test model maker. They are not shown until a test shows them;
// some tests need first-show work, which they then wait for through posted events. Runs started in
// a test are aborted or closed before it ends.
const QString MainCaption = QString::fromUtf8("Лабораторная: диэлектрический пробой");

class FormMainStartTest : public ::testing::Test {
protected:
  // The project file x.vzt gets some content so that it exists for the command-line cases.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    project = dir.filePath("x.vzt");
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("data");
  }

  // The window is returned unshown, so a test decides whether and when first-show work runs.
  std::unique_ptr<TFMain> MakeMain(const QStringList& arguments) {
    auto main = std::make_unique<TFMain>(arguments);
    main->SetProjectFiles(&files);
    main->SetModelWindowMaker(&maker);
    return main;
  }

  QTemporaryDir dir;
  QString project;
  TScriptedModalCalls calls;
  // scope is declared after calls, which it references. Windows made in a test are locals, so they
  // are destroyed before the fixture's members.
  TModalCallsScope scope{calls};
  TRecordingProjectFiles files;
  TTestModelMaker maker;
};

// A fresh window has no project and is in student mode, with packed storage and the project file
// filter; only New, Open and the open button are enabled.
TEST_F(FormMainStartTest, StartsWithoutProjectInStudentMode) {
  auto main = MakeMain({});
  EXPECT_EQ(main->CalcState(), CalcNoProject);
  EXPECT_FALSE(main->Extended());
  EXPECT_TRUE(main->Actions().MIModelParamsStud->isVisible());
  for (QAction* item : {main->Actions().MIModelParams, main->Actions().MIElectrodes, main->Actions().MIObjects,
                        main->Actions().MIInfo, main->Actions().MIBMPExport})
    EXPECT_FALSE(item->isVisible()) << item->objectName().toStdString();
  EXPECT_FALSE(main->Actions().MISaveClones->isVisible());
  EXPECT_FALSE(main->Actions().MIextended->isChecked());
  EXPECT_EQ(main->StorageMode(), StoragePacked);
  EXPECT_EQ(main->DialogFilter(), QString::fromUtf8("Проекты (*.vzt);;Все файлы (*)"));
  // Without a project only the file menu's new and open items and the open button work.
  EXPECT_TRUE(main->Actions().MINew->isEnabled());
  EXPECT_TRUE(main->Actions().MIOpen->isEnabled());
  EXPECT_TRUE(main->Actions().Bopen->isEnabled());
  for (QAction* item :
       {main->Actions().MISave, main->Actions().MISaveAs, main->Actions().MIAutoSave, main->Actions().Bsave,
        main->Actions().Bcopy, main->Actions().Bstart, main->Actions().Mmodel->menuAction(),
        main->Actions().MCalc->menuAction(), main->Actions().MWindows->menuAction(),
        main->Actions().MOptions->menuAction(), main->Actions().Bloaddatanext})
    EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
}

// Each trigger toggles between the two menu sets; the clone-saving and GIS items stay hidden in
// both.
TEST_F(FormMainStartTest, ExtendedModelSwapsTheMenuSets) {
  auto main = MakeMain({});
  main->Actions().MIextended->trigger();
  EXPECT_TRUE(main->Extended());
  EXPECT_TRUE(main->Actions().MIextended->isChecked());
  EXPECT_FALSE(main->Actions().MIModelParamsStud->isVisible());
  for (QAction* item : {main->Actions().MIModelParams, main->Actions().MIElectrodes, main->Actions().MIObjects,
                        main->Actions().MIInfo, main->Actions().MIBMPExport})
    EXPECT_TRUE(item->isVisible()) << item->objectName().toStdString();
  EXPECT_FALSE(main->Actions().MISaveClones->isVisible());
  EXPECT_FALSE(main->Actions().MIgis->isVisible());
  main->Actions().MIextended->trigger();
  EXPECT_FALSE(main->Extended());
  EXPECT_TRUE(main->Actions().MIModelParamsStud->isVisible());
  EXPECT_FALSE(main->Actions().MIModelParams->isVisible());
}

// The menu bar's top-level captions must appear in this order, and the GIS and status toolbars
// start hidden.
TEST_F(FormMainStartTest, MenusAndToolBarsCarryTheirCaptions) {
  auto main = MakeMain({});
  QStringList menus;
  for (QAction* a : main->menuBar()->actions())
    menus.append(a->text());
  EXPECT_EQ(menus, QStringList({QString::fromUtf8("&Файл"), QString::fromUtf8("Модель"), QString::fromUtf8("Расчет"),
                                QString::fromUtf8("Инструменты"), QString::fromUtf8("&Окна"), "&?"}));
  EXPECT_EQ(main->Actions().MISaveAs->text(), QString::fromUtf8("Сохранить  &как ..."));
  EXPECT_EQ(main->Actions().MIextended->text(), QString::fromUtf8("Расширенная модель"));
  EXPECT_EQ(main->Actions().Bstart->statusTip(), QString::fromUtf8("Запуск расчета"));
  EXPECT_TRUE(main->Actions().TBmain->isVisibleTo(main.get()));
  EXPECT_TRUE(main->Actions().TBmodel->isVisibleTo(main.get()));
  EXPECT_TRUE(main->Actions().TBnavigator->isVisibleTo(main.get()));
  EXPECT_FALSE(main->Actions().TBgis->isVisibleTo(main.get()));
  EXPECT_FALSE(main->Actions().TBstatus->isVisibleTo(main.get()));
}

// The three fixed panels take 120 + 130 + 100 = 350, so at width 1000 the first panel gets at most
// 650, less bar margins under 40. A resize to 800 takes exactly 200 off the first panel alone.
TEST_F(FormMainStartTest, FourStatusPanelsKeepTheirWidthsAndHintsGoToTheFirst) {
  auto main = MakeMain({});
  main->resize(1000, 700);
  main->show();
  ProcessPostedEvents();
  // The first panel takes what the other three and the bar's margins leave.
  const int first = main->StatusPanelWidth(0);
  EXPECT_GT(first, 1000 - 350 - 40);
  EXPECT_LE(first, 1000 - 350);
  EXPECT_EQ(main->StatusPanelWidth(1), 120);
  EXPECT_EQ(main->StatusPanelWidth(2), 130);
  EXPECT_EQ(main->StatusPanelWidth(3), 100);
  EXPECT_EQ(main->StatusText(3), "00:00");
  main->SetStatusText(1, "one");
  // A status tip goes to panel 0 and leaves the text of panel 1 as it was.
  QStatusTipEvent tip(QString::fromUtf8("Открыть проект"));
  QCoreApplication::sendEvent(main.get(), &tip);
  EXPECT_EQ(main->StatusText(0), QString::fromUtf8("Открыть проект"));
  EXPECT_EQ(main->StatusText(1), "one");
  main->resize(800, 600);
  ProcessPostedEvents();
  EXPECT_EQ(main->StatusPanelWidth(0), first - 200);
}

// The laboratory caption replaces the bare title only once UpdateStatus runs, and panel 3's clock
// later moves off 00:00 through events.
TEST_F(FormMainStartTest, CaptionIsTheLaboratoryAfterTheFirstStatusUpdate) {
  auto main = MakeMain({});
  EXPECT_EQ(main->windowTitle(), "Kestovar");
  main->UpdateStatus();
  EXPECT_EQ(main->windowTitle(), MainCaption);
  EXPECT_EQ(main->StatusText(1), QString::fromUtf8("расчет не запущен"));
  EXPECT_TRUE(WaitForEvents([&] { return main->StatusText(3) != "00:00"; }));
}

// A new project links its GIS and model both ways with the window as host, and the maker is used
// once for each of its three calls. In the not-started state, starting and the potential
// calculation are enabled but saving a step is not.
TEST_F(FormMainStartTest, NewProjectHasItsGisAndModelWindow) {
  auto main = MakeMain({});
  main->MINewClick();
  ASSERT_NE(main->Gis(), nullptr);
  ASSERT_NE(main->Model(), nullptr);
  EXPECT_EQ(main->Gis()->GetModel(), main->Model());
  EXPECT_EQ(main->Model()->GetGIS(), main->Gis());
  EXPECT_EQ(main->Model()->GetHost(), main.get());
  EXPECT_EQ(main->CalcState(), CalcNotStarted);
  EXPECT_EQ(main->ProjectFileName(), QString::fromUtf8("Новый"));
  EXPECT_EQ(main->windowTitle(), QString::fromUtf8("Kestovar - Новый"));
  EXPECT_FALSE(main->Modified());
  EXPECT_EQ(maker.created, 1);
  EXPECT_EQ(maker.setUps, 1);
  EXPECT_EQ(maker.finishes, 1);
  // The blank map gives way to the model's own layers.
  EXPECT_EQ(main->Gis()->CountObjectsOfType(ObjectTypeMap), 0);
  EXPECT_TRUE(main->Actions().Bstart->isEnabled());
  EXPECT_TRUE(main->Actions().MIcalcpotential->isEnabled());
  EXPECT_FALSE(main->Actions().MIAutoSave->isEnabled());
}

// Without a model maker there is no model, so BStartClick leaves the state at not started.
TEST_F(FormMainStartTest, NewProjectWithoutModelMakerHasNoModelWindowAndCannotStart) {
  auto main = std::make_unique<TFMain>(QStringList());
  main->MINewClick();
  ASSERT_NE(main->Gis(), nullptr);
  EXPECT_EQ(main->Model(), nullptr);
  main->BStartClick();
  EXPECT_EQ(main->CalcState(), CalcNotStarted);
}

TEST_F(FormMainStartTest, NewProjectAfterStepFileShowsNoStepNumber) {
  auto main = MakeMain({});
  main->MINewClick();
  main->SetStepCounter(6);
  main->UpdateCaption("model.vzt");
  EXPECT_EQ(main->windowTitle(), "Kestovar - model.vzt (5)");
  // No is scripted in case the save question is asked; the new project's caption then drops the
  // step number.
  calls.messageAnswers = {QMessageBox::No};
  main->MINewClick();
  EXPECT_EQ(main->windowTitle(), QString::fromUtf8("Kestovar - Новый"));
}

// One command line, either with the -r flag or not, naming an existing or missing file, together
// with the expected open, start and close.
struct TCommandCase {
  const char* name;
  bool run;
  bool exists;
  bool opened;
  bool started;
  bool closed;
};

class CommandLineTest : public FormMainStartTest, public ::testing::WithParamInterface<TCommandCase> {};

TEST_P(CommandLineTest, CarriesOutTheCommandLineAtFirstShow) {
  const TCommandCase& c = GetParam();
  QString path = c.exists ? project : dir.filePath("missing.vzt");
  // The -r flag comes before the path it applies to.
  QStringList arguments = c.run ? QStringList{"-r", path} : QStringList{path};
  auto main = MakeMain(arguments);
  TFFlash flash(main.get());
  flash.FormCreate(main->StartProjectFound(), main->StartRun());
  // The splash is bypassed for a named project or a run, and shows the main window.
  EXPECT_EQ(flash.isVisible(), !(c.exists || c.run));
  if (flash.isVisible()) {
    flash.Finish();
  }
  // The first show does the first activation's work.
  ASSERT_TRUE(WaitForEvents([&] { return main->HasRecentList(); }));
  if (c.closed) {
    EXPECT_TRUE(WaitForEvents([&] { return !main->isVisible(); }));
  }
  ProcessPostedEvents();
  EXPECT_EQ(files.loaded.size(), c.opened ? 1 : 0);
  if (c.opened) {
    EXPECT_EQ(files.loaded.first(), project);
  }
  // The cast gives null when there is no model, so started holds only with a test model started
  // exactly once.
  auto* model = dynamic_cast<TTestModel*>(main->Model());
  EXPECT_EQ(model && model->starts == 1, c.started);
  EXPECT_EQ(main->isVisible(), !c.closed);
  main->BAbortClick();
}

// A missing file is ignored on its own, but with -r the program closes.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineTest,
                         ::testing::Values(TCommandCase{"open", false, true, true, false, false},
                                           TCommandCase{"openAndRun", true, true, true, true, false},
                                           TCommandCase{"missingIgnored", false, false, false, false, false},
                                           TCommandCase{"missingWithRunCloses", true, false, false, false, true}),
                         [](const ::testing::TestParamInfo<TCommandCase>& info) {
                           return std::string(info.param.name);
                         });

// The -r flag starts a real run through the model: start is disabled, pause is enabled and the
// tool mode is 9 until the abort stops it.
TEST_F(FormMainStartTest, RunFromTheCommandLineGoesThroughTheModel) {
  auto main = MakeMain({"-r", project});
  main->show();
  ASSERT_TRUE(WaitForEvents([&] { return main->Model() && main->CalcState() != CalcNotStarted; }));
  EXPECT_EQ(main->CalcState(), CalcRunning);
  EXPECT_EQ(main->Model()->GetState(), TFModel::StateRunning);
  EXPECT_FALSE(main->Actions().Bstart->isEnabled());
  EXPECT_TRUE(main->Actions().Bpause->isEnabled());
  EXPECT_EQ(main->ToolMode(), 9);
  main->BAbortClick();
  EXPECT_EQ(main->CalcState(), CalcStopped);
}

// No keeps the run going, with the worker not held, and the window stays open.
TEST_F(FormMainStartTest, ClosingDuringARunAndAnsweringNoKeepsTheCalculation) {
  auto main = MakeMain({"-r", project});
  main->show();
  ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcRunning; }));
  calls.messageAnswers = {QMessageBox::No};
  EXPECT_FALSE(main->close());
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(calls.messages[0].caption, QString::fromUtf8("Сообщение"));
  EXPECT_EQ(calls.messages[0].text,
            QString::fromUtf8("Программа находится в процессе рассчета.\nПрервать расчет и закрыть программу ?"));
  EXPECT_EQ(main->CalcState(), CalcRunning);
  EXPECT_EQ(main->Model()->GetState(), TFModel::StateRunning);
  EXPECT_FALSE(main->Model()->IsWorkerHeld()) << "the worker goes on after the question";
  EXPECT_TRUE(main->isVisible());
  main->BAbortClick();
}

// Yes closes even though the project is modified, and nothing is written. CloseProject then
// removes the model.
TEST_F(FormMainStartTest, ClosingDuringARunAndAnsweringYesClosesWithoutSaving) {
  auto main = MakeMain({"-r", project});
  main->show();
  ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcRunning; }));
  main->SetModified(true);
  calls.messageAnswers = {QMessageBox::Yes};
  EXPECT_TRUE(main->close());
  EXPECT_EQ(calls.messages.size(), 1u);
  EXPECT_TRUE(files.written.isEmpty());
  // The suspended run ends with the project.
  main->CloseProject();
  EXPECT_EQ(main->Model(), nullptr);
}

// How the model saves and whether it changed, and whether the step file must be written when the
// program closes.
struct TAutoCloseCase {
  const char* name;
  int saveFlags;
  bool modelModified;
  bool stepWritten;
};

class AutoCloseTest : public FormMainStartTest, public ::testing::WithParamInterface<TAutoCloseCase> {};

// The window is given a file name, step counter 3 and the close setting 1. The stop condition is
// then reached during a run, so OnCalcPaused closes the program without any question.
TEST_P(AutoCloseTest, RunEndedByItsStopConditionClosesTheProgram) {
  const TAutoCloseCase& c = GetParam();
  auto main = MakeMain({});
  main->show();
  main->MINewClick();
  main->UpdateCaption(dir.filePath("model.vzt"));
  main->SetModified(true);
  main->SetStepCounter(3);
  main->SetCloseWhenStopped(1);
  auto* model = static_cast<TTestModel*>(main->Model());
  model->SetSaveFlags(c.saveFlags);
  model->SetModified(c.modelModified);
  model->MarkStopConditionReached();
  main->SetCalcState(CalcRunning);
  main->OnCalcPaused(model);
  ASSERT_TRUE(WaitForEvents([&] { return !main->isVisible(); }));
  // No question, whatever changed.
  EXPECT_TRUE(calls.messages.empty());
  // A written step uses the current counter, so counter 3 gives model_0003.vzt.
  EXPECT_EQ(files.written, c.stepWritten ? QStringList({dir.filePath("model_0003.vzt")}) : QStringList());
}

// No write with save flags 0 even if changed, no write with time saving and an unchanged model,
// and a write with growth saving and a changed model.
INSTANTIATE_TEST_SUITE_P(Cases, AutoCloseTest,
                         ::testing::Values(TAutoCloseCase{"noAutosave", 0, true, false},
                                           TAutoCloseCase{"autosaveUnchangedModel", TFModel::SaveOnTime, false, false},
                                           TAutoCloseCase{"autosaveChangedModel", TFModel::SaveOnGrowth, true, true}),
                         [](const ::testing::TestParamInfo<TAutoCloseCase>& info) {
                           return std::string(info.param.name);
                         });

// Without the close setting, reaching the stop condition only pauses: saving a step and start
// become enabled and pause is disabled.
TEST_F(FormMainStartTest, WithoutCloseSettingTheStopConditionOnlyPauses) {
  auto main = MakeMain({});
  main->show();
  main->MINewClick();
  auto* model = static_cast<TTestModel*>(main->Model());
  model->MarkStopConditionReached();
  main->SetCalcState(CalcRunning);
  main->OnCalcPaused(model);
  ProcessPostedEvents();
  EXPECT_TRUE(main->isVisible());
  EXPECT_EQ(main->CalcState(), CalcPaused);
  EXPECT_TRUE(main->Actions().MIAutoSave->isEnabled());
  EXPECT_TRUE(main->Actions().Bstart->isEnabled());
  EXPECT_FALSE(main->Actions().Bpause->isEnabled());
}

// A potential-only run ends stopped with its stop mode, stop time and close setting as they were
// set, and asks no question even with the close setting 1.
TEST_F(FormMainStartTest, PotentialOnlyRunEndsStoppedWithTheSettingsItHad) {
  auto main = MakeMain({});
  main->MINewClick();
  main->Model()->SetStopMode(TFModel::StopNever);
  main->Model()->SetStopTime(7.5);
  main->SetCloseWhenStopped(1);
  main->MIcalcpotentialClick();
  ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcStopped; }));
  EXPECT_EQ(main->Model()->GetStopMode(), TFModel::StopNever);
  EXPECT_EQ(main->Model()->GetStopTime(), 7.5);
  EXPECT_EQ(main->CloseWhenStopped(), 1);
  ProcessPostedEvents();
  EXPECT_TRUE(calls.messages.empty());
}

} // namespace
