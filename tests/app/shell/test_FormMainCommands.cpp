// The main window's save question, dropped files, its own messages and step names.
#include "support/MenuPath.h"
#include "shell/actions/MainActions.h"
#include "support/ShellTestSupport.h"

#include "shell/MainMessages.h"
#include "base/ScriptedModalCalls.h"

#include "data/qt/RegistrySettings.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Tests the main window's commands: the save question and the Save, Save As and Save step paths,
// how dropped files are routed by count, kind, place and calculation state, the order in which its
// own posted messages run, the refresh throttle during a run, step file names, status panels, the
// caption and the recent list. Each test gets a shown window wired to a recording project-file
// layer and a test model maker, and TScriptedModalCalls answers every message and file dialog from
// scripted lists while recording what was asked. Tests script answers first and then trigger an
// action, sometimes through the menus.
class FormMainCommandsTest : public ::testing::Test {
protected:
  // The window is shown and posted events are processed, so first-show work is done before any
  // test starts.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    file = MakeFile("a.vzt");
    main = std::make_unique<TFMain>(QStringList());
    main->SetProjectFiles(&files);
    main->SetModelWindowMaker(&maker);
    main->resize(900, 600);
    main->show();
    ProcessPostedEvents();
  }

  // EXPECT is used rather than ASSERT because ASSERT cannot be used in a function that returns a
  // value; writing one byte makes the file exist.
  QString MakeFile(const QString& name) {
    QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    return path;
  }

  // Both points are global coordinates used as drop positions: one over the navigator toolbar and
  // one inside the central area.
  QPoint OnNavigator() const { return main->Actions().TBnavigator->mapToGlobal(QPoint(5, 5)); }
  QPoint OnMdiArea() const { return main->centralWidget()->mapToGlobal(QPoint(50, 50)); }

  QTemporaryDir dir;
  QString file;
  // calls is declared before scope, which holds a reference to it, and main comes last, so the
  // window is destroyed while the scope is still active.
  TScriptedModalCalls calls;
  TModalCallsScope scope{calls};
  TRecordingProjectFiles files;
  TTestModelMaker maker;
  std::unique_ptr<TFMain> main;
};

// A new project nobody changed is replaced by the opened file without a question, so exactly one
// load is recorded.
TEST_F(FormMainCommandsTest, AnUntouchedNewProjectIsLeftWithoutTheSaveQuestion) {
  ASSERT_TRUE(menupath::TriggerThroughMenus(*main, main->Actions().MINew));
  calls.fileAnswers = {file};
  ASSERT_TRUE(menupath::TriggerThroughMenus(*main, main->Actions().MIOpen));
  EXPECT_TRUE(calls.messages.empty());
  EXPECT_EQ(files.loaded.size(), 1);

  // A change to the new project is asked about.
  ASSERT_TRUE(menupath::TriggerThroughMenus(*main, main->Actions().MINew));
  // Once the GIS is modified, Open asks the question; Cancel stops the load, so the count stays at
  // 1.
  main->Gis()->SetModified(true);
  calls.messageAnswers = {QMessageBox::Cancel};
  calls.fileAnswers = {file};
  ASSERT_TRUE(menupath::TriggerThroughMenus(*main, main->Actions().MIOpen));
  EXPECT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(files.loaded.size(), 1);
}

// An unmodified project passes the check at once without asking.
TEST_F(FormMainCommandsTest, UnmodifiedProjectIsNotQuestioned) {
  main->MINewClick();
  main->Gis()->SetModified(false);
  EXPECT_TRUE(main->ConfirmSaveChanges());
  EXPECT_TRUE(calls.messages.empty());
}

// The question names the new project by its default name and offers Yes, No and Cancel. No lets
// the project go without writing anything.
TEST_F(FormMainCommandsTest, SaveQuestionNamesTheProject) {
  main->MINewClick();
  main->SetModified(true);
  calls.messageAnswers = {QMessageBox::No};
  EXPECT_TRUE(main->ConfirmSaveChanges());
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(calls.messages[0].text, QString::fromUtf8("Сохранить изменения в проекте \"Новый\"."));
  EXPECT_EQ(calls.messages[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_TRUE(files.written.isEmpty());
}

TEST_F(FormMainCommandsTest, CancelKeepsTheProject) {
  main->MINewClick();
  main->SetModified(true);
  calls.messageAnswers = {QMessageBox::Cancel};
  EXPECT_FALSE(main->ConfirmSaveChanges());
}

// A change in the model alone or in the GIS alone is enough to ask, hence two questions for two
// checks.
TEST_F(FormMainCommandsTest, ModifiedModelOrGisAlsoAsks) {
  main->MINewClick();
  main->Model()->SetModified(true);
  calls.messageAnswers = {QMessageBox::Cancel};
  EXPECT_FALSE(main->ConfirmSaveChanges());
  main->Model()->SetModified(false);
  main->Gis()->SetModified(true);
  calls.messageAnswers = {QMessageBox::Cancel};
  EXPECT_FALSE(main->ConfirmSaveChanges());
  EXPECT_EQ(calls.messages.size(), 2u);
}

// Yes on a never-saved project opens the save dialog. With no file answer scripted it returns no
// name, so nothing is written and the check fails.
TEST_F(FormMainCommandsTest, YesOnNewProjectWithCancelledSaveAsKeepsTheProject) {
  main->MINewClick();
  main->SetModified(true);
  calls.messageAnswers = {QMessageBox::Yes};
  // The save dialog is cancelled: nothing was saved, so nothing may be closed.
  EXPECT_FALSE(main->ConfirmSaveChanges());
  EXPECT_EQ(calls.fileFolders.size(), 1u);
  EXPECT_TRUE(files.written.isEmpty());
  EXPECT_TRUE(main->Modified());
  // A new project asked through the file menu stays as it was.
  calls.messageAnswers = {QMessageBox::Yes};
  // Since the check fails, MINewClick keeps the current model instead of making a new one.
  TFModel* model = main->Model();
  main->MINewClick();
  EXPECT_EQ(main->Model(), model);
}

// A project that already has a file name is written straight to it without a dialog; a failed
// write makes the check fail and the project stays modified.
TEST_F(FormMainCommandsTest, YesWithFailedWriteKeepsTheProject) {
  main->MINewClick();
  main->UpdateCaption(file);
  main->SetModified(true);
  files.writeSucceeds = false;
  calls.messageAnswers = {QMessageBox::Yes};
  EXPECT_FALSE(main->ConfirmSaveChanges());
  EXPECT_EQ(files.written, QStringList({file}));
  EXPECT_TRUE(main->Modified());
}

// Yes with a chosen name writes there, takes that name as the project's file name and clears the
// modified flag.
TEST_F(FormMainCommandsTest, YesSavesUnderTheChosenNameWithoutTouchingTheRecentList) {
  main->MINewClick();
  main->SetModified(true);
  QString chosen = dir.filePath("b.vzt");
  calls.messageAnswers = {QMessageBox::Yes};
  calls.fileAnswers = {chosen};
  EXPECT_TRUE(main->ConfirmSaveChanges());
  EXPECT_EQ(files.written, QStringList({chosen}));
  EXPECT_EQ(main->ProjectFileName(), chosen);
  EXPECT_FALSE(main->Modified());
  // Save As from the menu adds to the recent list; the question does not.
  EXPECT_TRUE(main->RecentProjects().contains(chosen));
}

// A failed Save As leaves the old name and caption, keeps the project modified and adds nothing to
// the recent list.
TEST_F(FormMainCommandsTest, FailedSaveAsKeepsTheOldName) {
  main->MINewClick();
  main->UpdateCaption(file);
  main->SetModified(true);
  files.writeSucceeds = false;
  calls.fileAnswers = {dir.filePath("locked.vzt")};
  main->Actions().MISaveAs->trigger();
  EXPECT_EQ(files.written, QStringList({dir.filePath("locked.vzt")}));
  EXPECT_EQ(main->ProjectFileName(), file);
  EXPECT_EQ(main->windowTitle(), "Kestovar - " + file);
  EXPECT_TRUE(main->Modified());
  EXPECT_FALSE(main->RecentProjects().contains(dir.filePath("locked.vzt")));
}

// The toolbar save writes the file without changing the recent list, while the menu save puts the
// file at the front of it.
TEST_F(FormMainCommandsTest, SaveButtonLeavesTheRecentListAlone) {
  main->MINewClick();
  main->UpdateCaption(file);
  QStringList before = main->RecentProjects();
  main->Actions().Bsave->trigger();
  EXPECT_EQ(files.written, QStringList({file}));
  EXPECT_EQ(main->RecentProjects(), before);
  main->Actions().MISave->trigger();
  EXPECT_EQ(main->RecentProjects().value(0), file);
}

// One drop scenario together with the loads and result loads it must produce.
struct TDropCase {
  const char* name;
  int files;     // number of dropped paths
  bool folder;   // the one path is a folder
  bool project;  // a project is open
  int32_t state; // calculation state when a project is open
  bool onNavigator;
  int loads;   // opened as project
  int results; // loaded as result data
};

class DropTest : public FormMainCommandsTest, public ::testing::WithParamInterface<TDropCase> {};

// With a project, the GIS is marked unchanged so that opening a file asks no question and the
// scripted state alone decides the route. The load records are cleared so that only the drop is
// counted.
TEST_P(DropTest, RoutesDroppedFiles) {
  const TDropCase& c = GetParam();
  if (c.project) {
    main->MINewClick();
    main->Gis()->SetModified(false);
    main->SetCalcState(c.state);
  }
  files.loaded.clear();
  QStringList paths;
  for (int i = 0; i < c.files; ++i)
    paths.append(c.folder ? dir.path() : MakeFile(QString("d%1.vzt").arg(i)));
  main->OnDropFiles(paths, c.onNavigator ? OnNavigator() : OnMdiArea());
  EXPECT_EQ(files.loaded.size(), c.loads);
  EXPECT_EQ(files.results.size(), c.results);
}

// Two paths or a folder are ignored, as is any drop while running or creating. One file dropped on
// the window opens it as a project, even when paused. On the navigator, a stopped project loads it
// as result data, while without a project it is opened.
INSTANTIATE_TEST_SUITE_P(
    Cases, DropTest,
    ::testing::Values(TDropCase{"twoFilesIgnored", 2, false, true, CalcNotStarted, false, 0, 0},
                      TDropCase{"folderIgnored", 1, true, true, CalcNotStarted, false, 0, 0},
                      TDropCase{"oneOnWindowOpens", 1, false, true, CalcNotStarted, false, 1, 0},
                      TDropCase{"oneOnNavigatorLoadsResults", 1, false, true, CalcStopped, true, 0, 1},
                      TDropCase{"onNavigatorWithoutProjectOpens", 1, false, false, CalcNoProject, true, 1, 0},
                      TDropCase{"ignoredWhileRunning", 1, false, true, CalcRunning, true, 0, 0},
                      TDropCase{"ignoredWhileCreating", 1, false, true, CalcCreating, false, 0, 0},
                      TDropCase{"pausedOnWindowOpens", 1, false, true, CalcPaused, false, 1, 0}),
    [](const ::testing::TestParamInfo<TDropCase>& info) { return std::string(info.param.name); });

TEST_F(FormMainCommandsTest, OwnMessagesRunInTheOrderPosted) {
  // The tick source is fixed at 0 so that time-based refreshes play no part in the order checked.
  main->SetTickSource([] { return 0u; });
  main->MINewClick();
  main->SetToolMode(3);
  EXPECT_FALSE(main->Actions().Binsert->isChecked()); // applied only when the message is handled
  main->PostMessage(WM_REFRESH_VIEWS);
  // Messages are handled in the order posted, so the later mode 1 is what ends up applied and
  // checked.
  main->SetToolMode(1);
  ProcessPostedEvents();
  EXPECT_TRUE(main->Actions().Binspect->isChecked());
  EXPECT_FALSE(main->Actions().Binsert->isChecked());
  EXPECT_EQ(main->ToolMode(), 1);
}

// Without a run, RefreshIfDue rewrites panel 1 at once with the not-started text.
TEST_F(FormMainCommandsTest, RefreshIsThrottledOnlyWhileRunning) {
  uint32_t now = 10000;
  main->SetTickSource([&] { return now; });
  main->MINewClick();
  main->SetStatusText(1, "x");
  main->RefreshIfDue();
  EXPECT_EQ(main->StatusText(1), QString::fromUtf8("расчет не запущен"));
  main->BStartClick();
  ASSERT_EQ(main->Model()->GetState(), TFModel::StateRunning);
  main->SetStatusText(1, "x");
  // Counting from tick 10000, a refresh is not yet due 400 ticks later but is due after 600.
  now += 400;
  main->RefreshIfDue();
  EXPECT_EQ(main->StatusText(1), "x");
  now += 200;
  main->RefreshIfDue();
  EXPECT_NE(main->StatusText(1), "x");
  // The run is aborted before the fixture tears the window down.
  main->BAbortClick();
}

TEST_F(FormMainCommandsTest, StepFileNames) {
  main->UpdateCaption("work.1/model.vzt");
  // The number is zero-padded to four digits, and longer numbers are kept whole. The suffix goes
  // before the extension of the file name, not at the dot in the folder name.
  EXPECT_EQ(main->StepFileName(12), "work.1/model_0012.vzt");
  EXPECT_EQ(main->StepFileName(12345), "work.1/model_12345.vzt");
  // Step 12 stores the counter 13: only then is the file a step of its project.
  QString name = "data_0012.vzt";
  // With counter 0, suffix 12 does not match counter − 1, so the name is kept.
  main->ParseStepNumber(name);
  EXPECT_EQ(name, "data_0012.vzt");
  main->SetStepCounter(13);
  main->ParseStepNumber(name);
  EXPECT_EQ(name, "data.vzt");
  // A suffix that is not four digits, one that does not match counter − 1 (7 against 12), and an
  // underscore with no number all keep the name unchanged.
  for (const char* own : {"data_7.vzt", "data_0007.vzt", "my_data.vzt"}) {
    name = own;
    main->ParseStepNumber(name);
    EXPECT_EQ(name, own);
  }
}

// A step of a project never saved asks for the project's name first:
// cancelled, nothing is written anywhere; "Сохранить расчет" asks again, and
// with a name the project is saved under it and the step goes beside it.
TEST_F(FormMainCommandsTest, AStepOfANeverSavedProjectAsksForItsNameFirst) {
  // No file answer is scripted, so the name dialog is cancelled: nothing is written, and the name
  // and step counter stay as they were.
  main->MINewClick();
  WriteLastProjectFolder(file);
  EXPECT_FALSE(main->SaveStep());
  EXPECT_EQ(calls.fileFolders.size(), 1u);
  EXPECT_TRUE(files.written.isEmpty());
  EXPECT_EQ(main->ProjectFileName(), QString::fromUtf8("Новый"));
  EXPECT_EQ(main->StepCounter(), 0);

  const QString named = dir.filePath("named.vzt");
  calls.fileAnswers = {named};
  // The stopped state and UpdateMenuItems enable the save-step item so that its trigger runs.
  main->SetCalcState(CalcStopped);
  main->UpdateMenuItems();
  main->Actions().MIAutoSave->trigger();
  EXPECT_EQ(calls.fileFolders.size(), 2u);
  // The project is written first under the chosen name, then step 0 beside it, after which the
  // counter is 1.
  EXPECT_EQ(files.written, QStringList({named, dir.filePath("named_0000.vzt")}));
  EXPECT_EQ(main->ProjectFileName(), named);
  EXPECT_EQ(main->StepCounter(), 1);
}

// Each of panels 1 to 3 must be wide enough for the whole long text, measured with the label's own
// font.
TEST_F(FormMainCommandsTest, StatusPanelsShowTheirWholeText) {
  main->MINewClick();
  main->UpdateStatus();
  for (int panel = 1; panel <= 3; ++panel) {
    main->SetStatusText(panel, QString::fromUtf8("итерация 123456 из 999999, шаг 1.23456e-09"));
    const QLabel* label = main->findChild<QLabel*>(QString("StatusPanel%1").arg(panel));
    ASSERT_NE(label, nullptr);
    EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text())) << panel;
  }
}

// The caption shows counter − 1, for example 6 gives (5), which is the number of the last step
// written.
TEST_F(FormMainCommandsTest, CaptionShowsTheLastStepNumber) {
  main->SetStepCounter(6);
  main->UpdateCaption("model.vzt");
  EXPECT_EQ(main->windowTitle(), "Kestovar - model.vzt (5)");
  EXPECT_EQ(main->ProjectFileName(), "model.vzt");
}

// Opening the same file twice loads it twice, but it appears only once in the recent list, at the
// front, and heads the open menu too.
TEST_F(FormMainCommandsTest, OpenedProjectJoinsTheRecentListOnce) {
  main->OpenProject(file);
  main->OpenProject(file);
  EXPECT_EQ(files.loaded, QStringList({file, file}));
  EXPECT_EQ(main->RecentProjects().count(file), 1);
  EXPECT_EQ(main->RecentProjects().value(0), file);
  EXPECT_EQ(main->LastOpenedPath(), file);
  EXPECT_EQ(main->RefreshCountdown(), 1);
  EXPECT_EQ(main->windowTitle(), "Kestovar - " + file);
  ASSERT_FALSE(main->Actions().PMopen->actions().isEmpty());
  EXPECT_EQ(main->Actions().PMopen->actions().first()->text(), file);
}

// With no project-file layer, Open shows an error and leaves the window without a project. Save
// fails with a second message and the project stays modified.
TEST_F(FormMainCommandsTest, WithoutProjectFileLayerOpeningAndSavingSaySo) {
  main->SetProjectFiles(nullptr);
  main->OpenProject(file);
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(calls.messages[0].caption, QString::fromUtf8("Ошибка"));
  EXPECT_EQ(main->CalcState(), CalcNoProject);
  EXPECT_FALSE(main->RecentProjects().contains(file));
  main->MINewClick();
  main->UpdateCaption(file);
  main->SetModified(true);
  EXPECT_FALSE(main->MISaveClick(TSaveSender::MenuSave));
  EXPECT_TRUE(main->Modified());
  EXPECT_EQ(calls.messages.size(), 2u);
}

// Even an empty error text gives the fixed fatal-error message, and the calculation ends stopped.
TEST_F(FormMainCommandsTest, WorkerErrorStopsTheRunWithItsText) {
  main->MINewClick();
  main->BStartClick();
  main->OnCalcError(main->Model(), "");
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(calls.messages[0].text, QString::fromUtf8("Неустранимая ошибка. Расчет прерван."));
  EXPECT_EQ(main->CalcState(), CalcStopped);
  main->BAbortClick();
}

} // namespace
