// Calculation commands with the real breakdown model on a small lattice: the
// states 0 to 5 and the buttons they enable, start, pause, resume, stop and
// abort, the potential-only run, the refresh throttle, and the step files a
// run writes and the user browses.
#include "support/ProjectTestSupport.h"
#include "shell/actions/MainActions.h"

#include "data/qt/RegistrySettings.h"
#include "model/ThreadHold.h"
#include "shell/MainMessages.h"
#include "shell/ProjectLock.h"
#include "base/ScriptedModalCalls.h"

#include <QAction>
#include <QLabel>
#include <QFileInfo>
#include <QProcess>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <korvane.h>

#include <climits>
#include <map>
#include <vector>

using namespace projecttest;

namespace {

class CalcCommandsTest : public ProjectWindowTest {
protected:
  void TearDown() override {
    if (main && main->Model() && main->CalcState() == CalcRunning)
      main->BAbortClick();
    ProjectWindowTest::TearDown();
  }

  TFBitModel* Model() const { return dynamic_cast<TFBitModel*>(main->Model()); }
  bool WaitForState(int32_t state) {
    return WaitForEvents([&] { return main->CalcState() == state; });
  }
  // A new project named inside a plain file, which stops at breakdown and
  // autosaves every so many new elements.
  void NewProjectWhoseStepFilesCannotBeWritten(int stageCount) {
    const QString blocker = dir.filePath("not-a-folder");
    WriteBytes(blocker, {1});
    main->MINewClick();
    main->UpdateCaption(blocker + "/model.vzt");
    Model()->SetStopMode(TFModel::StopOnEvent);
    Model()->SetSaveFlags(TFModel::SaveOnGrowth);
    Model()->SetSaveStageCount(stageCount);
  }
  // The model of a new project stops at breakdown and autosaves every so many
  // new elements.
  void NewProjectWithStepFiles(int stageCount) {
    main->MINewClick();
    Model()->SetStopMode(TFModel::StopOnEvent);
    Model()->SetSaveFlags(TFModel::SaveOnGrowth);
    Model()->SetSaveStageCount(stageCount);
  }
  // "Старт" from the tool bar, a run to its breakdown, then "Завершение".
  void RunToItsEnd() {
    main->Actions().Bstart->trigger();
    ASSERT_EQ(main->CalcState(), CalcRunning);
    ASSERT_TRUE(WaitForState(CalcPaused));
    ProcessPostedEvents();
    main->Actions().MIstop->trigger();
    ASSERT_TRUE(WaitForState(CalcStopped));
    ProcessPostedEvents();
  }
  // A project saved as path, run to its end with a step at every autosave
  // point, and saved with its run.
  void SaveARunWithItsSteps(const QString& path, int& steps) {
    NewProjectWithStepFiles(1);
    calls.fileAnswers = {path};
    main->Actions().MISaveAs->trigger();
    RunToItsEnd();
    steps = main->StepCounter();
    ASSERT_GT(steps, 3);
    main->Actions().MISave->trigger();
  }
  QString StepsNotWritten() const { return main->findChild<QLabel*>("StatusPanel2")->text(); }
};

// Every file in a folder (hidden ones too) with what it holds.
std::map<QString, std::vector<uint8_t>> FilesIn(const QString& folder) {
  std::map<QString, std::vector<uint8_t>> files;
  const QDir here(folder);
  for (const QString& name : here.entryList(QDir::Files | QDir::Hidden | QDir::System))
    files[name] = ReadBytes(here.filePath(name));
  return files;
}

// The step files and their lattice side files in a folder ("run_0003.vzt",
// "run_0003.hex").
QStringList StepFilesIn(const QString& folder, const QString& stem) {
  return QDir(folder).entryList({stem + "_*.vzt", stem + "_*.hex"}, QDir::Files, QDir::Name);
}

// The names a run of n step files writes.
QStringList StepSeries(const QString& stem, int n) {
  QStringList names;
  for (int k = 0; k < n; ++k)
    names << QString("%1_%2.hex").arg(stem).arg(k, 4, 10, QChar('0'))
          << QString("%1_%2.vzt").arg(stem).arg(k, 4, 10, QChar('0'));
  return names;
}

// The names of files that are still the ones in earlier (the same inode).
QStringList StillThere(const std::map<std::string, ino_t>& earlier, const std::map<std::string, ino_t>& now) {
  QStringList same;
  for (const auto& [name, inode] : now)
    if (earlier.count(name) && earlier.at(name) == inode)
      same << QString::fromStdString(name);
  return same;
}

// The run item and the calculation buttons in one state.
struct TButtons {
  int32_t state;
  bool start, pause, stop, abort, potential;
  const char* runCaption;
};

const TButtons ButtonTable[] = {
    {CalcNotStarted, true, false, false, false, true, "Запуск"},
    {CalcRunning, false, true, true, true, false, "Приостановка"},
    {CalcPaused, true, false, true, false, false, "Продолжить"},
    {CalcStopped, true, false, false, false, true, "Запуск"},
};

void ExpectButtons(const TFMain& main, int32_t state) {
  SCOPED_TRACE(state);
  ASSERT_EQ(main.CalcState(), state);
  if (state == CalcCreating || state == CalcNoProject) {
    for (QAction* button : {main.Actions().Bstart, main.Actions().Bpause, main.Actions().Bstop, main.Actions().Babort})
      EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    return;
  }
  const TButtons& b = ButtonTable[state];
  EXPECT_EQ(main.Actions().Bstart->isEnabled(), b.start);
  EXPECT_EQ(main.Actions().Bpause->isEnabled(), b.pause);
  EXPECT_EQ(main.Actions().Bstop->isEnabled(), b.stop);
  EXPECT_EQ(main.Actions().MIstop->isEnabled(), b.stop);
  EXPECT_EQ(main.Actions().Babort->isEnabled(), b.abort);
  EXPECT_EQ(main.Actions().MIabort->isEnabled(), b.abort);
  EXPECT_EQ(main.Actions().MIcalcpotential->isEnabled(), b.potential);
  EXPECT_EQ(main.Actions().MIrun->text(), QString::fromUtf8(b.runCaption));
}

TEST_F(CalcCommandsTest, StatesFollowTheRunOfTheRealModel) {
  ExpectButtons(*main, CalcNoProject);
  main->MINewClick();
  ExpectButtons(*main, CalcNotStarted);
  main->SetCalcState(CalcCreating);
  main->UpdateMenuItems();
  ExpectButtons(*main, CalcCreating);
  main->SetCalcState(CalcNotStarted);
  main->UpdateMenuItems();

  Model()->SetStopMode(TFModel::StopNever);
  main->BStartClick();
  ExpectButtons(*main, CalcRunning);
  ASSERT_TRUE(WaitForEvents([&] { return Model()->GetStepCount() >= 5; }));

  // Pause: the buttons wait for the model's answer; resuming keeps the step counter.
  main->SetStepCounter(3);
  main->BPauseClick();
  EXPECT_FALSE(main->Actions().Bstart->isEnabled());
  EXPECT_FALSE(main->Actions().Bpause->isEnabled());
  EXPECT_FALSE(main->Actions().Bstop->isEnabled());
  ASSERT_TRUE(WaitForState(CalcPaused));
  ExpectButtons(*main, CalcPaused);
  const int steps = Model()->GetStepCount();
  main->Actions().MIrun->trigger(); // "Продолжить"
  ExpectButtons(*main, CalcRunning);
  EXPECT_EQ(main->StepCounter(), 3);
  ASSERT_TRUE(WaitForEvents([&] { return Model()->GetStepCount() > steps + 2; }));

  // Stop, then a fresh start: the counter starts again at 0, so does the run.
  main->BStopClick();
  ASSERT_TRUE(WaitForState(CalcStopped));
  ExpectButtons(*main, CalcStopped);
  const int stoppedAt = Model()->GetStepCount();
  main->SetStepCounter(5);
  main->BStartClick();
  EXPECT_EQ(main->StepCounter(), 0);
  EXPECT_LT(Model()->GetStepCount(), stoppedAt);
  ASSERT_TRUE(WaitForEvents([&] { return Model()->GetStepCount() > 0; }));

  // Abort: stopped at once, with a fresh worker.
  const auto worker = Model()->WorkerId();
  main->BAbortClick();
  ExpectButtons(*main, CalcStopped);
  EXPECT_NE(Model()->WorkerId(), worker);
  EXPECT_NE(Model()->GetState(), TFModel::StateRunning);
  ProcessPostedEvents();
  EXPECT_EQ(main->CalcState(), CalcStopped);
}

TEST_F(CalcCommandsTest, PotentialOnlyRunGivesItsSettingsBackHoweverItEnds) {
  main->MINewClick();
  Model()->SetStopMode(TFModel::StopOnEvent);
  Model()->SetStopTime(1e-3);
  main->SetCloseWhenStopped(1);
  auto expectRestored = [&] {
    EXPECT_FALSE(main->PotentialOnly());
    EXPECT_EQ(Model()->GetStopMode(), TFModel::StopOnEvent);
    EXPECT_EQ(Model()->GetStopTime(), 1e-3);
    EXPECT_EQ(main->CloseWhenStopped(), 1);
  };

  // To its end: paused at its first stop test, then stopped; the close flag
  // does not close the program after it.
  main->MIcalcpotentialClick();
  EXPECT_TRUE(main->PotentialOnly());
  EXPECT_EQ(Model()->GetStopMode(), TFModel::StopAtTime);
  EXPECT_EQ(Model()->GetStopTime(), 0.0);
  EXPECT_EQ(main->CloseWhenStopped(), 0);
  ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcStopped && !main->PotentialOnly(); }));
  ProcessPostedEvents();
  expectRestored();
  EXPECT_TRUE(main->isVisible());

  // Aborted.
  main->MIcalcpotentialClick();
  ASSERT_EQ(main->CalcState(), CalcRunning);
  main->BAbortClick();
  expectRestored();

  // Failed on the worker.
  ProcessPostedEvents();
  ASSERT_EQ(main->CalcState(), CalcStopped);
  main->MIcalcpotentialClick();
  main->OnCalcError(main->Model(), "");
  expectRestored();
  main->BAbortClick();

  // Only from states 0 and 3.
  Model()->SetStopMode(TFModel::StopNever);
  main->BStartClick();
  main->MIcalcpotentialClick();
  EXPECT_FALSE(main->PotentialOnly());
  main->BAbortClick();
}

TEST_F(CalcCommandsTest, RefreshesAreThrottledWhileTheModelRuns) {
  uint32_t now = 50000;
  main->SetTickSource([&] { return now; });
  main->MINewClick();
  TFakeView* view = AddFakeView(*main, 9, "время", 9);
  int before = view->refreshes;
  main->RefreshIfDue();
  main->RefreshIfDue();
  EXPECT_EQ(view->refreshes, before + 2) << "outside a run every request redraws";

  Model()->SetStopMode(TFModel::StopNever);
  main->BStartClick();
  before = view->refreshes;
  now += 300;
  main->RefreshIfDue();
  EXPECT_EQ(view->refreshes, before);
  now += 250;
  main->PostMessage(WM_REFRESH_VIEWS);
  main->PostMessage(WM_REFRESH_VIEWS);
  ProcessPostedEvents();
  EXPECT_EQ(view->refreshes, before + 1) << "two requests within 500 ms redraw once";

  main->BPauseClick();
  ASSERT_TRUE(WaitForState(CalcPaused));
  before = view->refreshes;
  main->RefreshIfDue();
  main->RefreshIfDue();
  EXPECT_EQ(view->refreshes, before + 2) << "paused: both redraw";

  // A refresh queued before the project went finds nothing to draw.
  main->PostMessage(WM_REFRESH_VIEWS);
  main->CloseProject();
  ProcessPostedEvents();
  EXPECT_EQ(main->Model(), nullptr);
}

TEST_F(CalcCommandsTest, RunWritesNumberedStepFilesInAFolderWithDots) {
  ASSERT_TRUE(QDir(dir.path()).mkpath("runs.v2"));
  const QString project = dir.filePath("runs.v2/model.vzt");
  main->MINewClick();
  // A name chosen without an extension gets one, and the step files follow it.
  calls.fileAnswers = {dir.filePath("runs.v2/model")};
  ASSERT_TRUE(main->MISaveAsClick());
  EXPECT_EQ(main->ProjectFileName(), project);
  EXPECT_TRUE(QFileInfo::exists(project));
  Model()->SetStopMode(TFModel::StopOnEvent);
  Model()->SetSaveFlags(TFModel::SaveOnGrowth);
  Model()->SetSaveStageCount(3);
  main->BStartClick();
  ASSERT_TRUE(WaitForState(CalcPaused));
  const int written = main->StepCounter();
  ASSERT_GT(written, 0);
  for (int k = 0; k < written; ++k)
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QString("runs.v2/model_%1.vzt").arg(k, 4, 10, QChar('0'))))) << k;
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QString("runs.v2/model_%1.vzt").arg(written, 4, 10, QChar('0')))));
  // Nothing lands beside the folder (no "runs_0003.v2", no "runs.hex").
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"runs.v2"}));
  EXPECT_TRUE(calls.messages.empty());
  EXPECT_EQ(main->ProjectFileName(), project);
}

TEST_F(CalcCommandsTest, StepFilesAreBrowsedByNumber) {
  ASSERT_TRUE(QDir(dir.path()).mkpath("runs.v2"));
  const QString project = dir.filePath("runs.v2/model.vzt");
  auto step = [&](int n) { return dir.filePath(QString("runs.v2/model_%1.vzt").arg(n, 4, 10, QChar('0'))); };
  main->MINewClick();
  main->UpdateCaption(project);
  for (int k = 0; k < 25; ++k)
    ASSERT_TRUE(main->SaveStep());
  ASSERT_TRUE(QFileInfo::exists(step(24)));

  struct TMove {
    QAction* action;
    int expected; // the step file loaded; -1: nothing loaded, the counter stays
  };
  // The step files are not the project: loading one asks first.
  calls.messageAnswers = {QMessageBox::No};
  main->LoadResultFile(step(12));
  ASSERT_EQ(calls.messages.size(), 1u);
  calls.messages.clear();
  EXPECT_EQ(main->StepCounter(), 13);
  EXPECT_EQ(main->ProjectFileName(), project);
  int at = 12;
  for (const TMove& move : {TMove{main->Actions().Bloaddatanext, 13}, TMove{main->Actions().Bloaddataprev10, 3},
                            TMove{main->Actions().Bloaddatanext10, 13}, TMove{main->Actions().Bloaddataprev, 12},
                            TMove{main->Actions().MILoadDataNext, 13}, TMove{main->Actions().MILoadDataPrev, 12}}) {
    SCOPED_TRACE(move.action->objectName().toStdString());
    ASSERT_TRUE(move.action->isEnabled());
    move.action->trigger();
    at = move.expected;
    EXPECT_EQ(main->StepCounter(), at + 1);
    EXPECT_EQ(main->ProjectFileName(), project);
    EXPECT_EQ(main->LastOpenedPath(), step(at));
  }
  // Beyond the last and before the first nothing happens.
  main->LoadResultFile(step(24));
  main->Actions().Bloaddatanext->trigger();
  EXPECT_EQ(main->StepCounter(), 25);
  main->Actions().Bloaddatanext10->trigger();
  EXPECT_EQ(main->StepCounter(), 25);
  main->LoadResultFile(step(0));
  main->Actions().Bloaddataprev->trigger();
  main->Actions().Bloaddataprev10->trigger();
  EXPECT_EQ(main->StepCounter(), 1);
  EXPECT_TRUE(calls.messages.empty());

  // Past 9999 the numbers just grow.
  main->SetStepCounter(12344);
  ASSERT_TRUE(main->SaveStep());
  ASSERT_TRUE(main->SaveStep());
  const QString big = dir.filePath("runs.v2/model_12345.vzt");
  ASSERT_TRUE(QFileInfo::exists(big));
  calls.messageAnswers = {QMessageBox::No};
  main->LoadResultFile(big);
  EXPECT_EQ(main->StepCounter(), 12346);
  main->Actions().Bloaddataprev->trigger();
  EXPECT_EQ(main->StepCounter(), 12345);
  EXPECT_EQ(main->LastOpenedPath(), dir.filePath("runs.v2/model_12344.vzt"));

  // A step file opened as a project takes the project's name.
  main->OpenProject(step(3));
  EXPECT_EQ(main->StepCounter(), 4);
  EXPECT_EQ(main->ProjectFileName(), project);
}

// A run of a project never saved asks for the project's name before it writes
// a step file. Cancelled, the run goes on without step files, the status line
// says so, and no step file lands anywhere: not in the program's folder, the
// home folder or the folder of the last project. Given a name, the project is
// saved under it and the step files go beside it.
TEST_F(CalcCommandsTest, ARunOfANeverSavedProjectAsksForItsNameFirst) {
  QTemporaryDir current, home, last;
  TRunFolders folders(current.path(), home.path());
  WriteLastProjectFolder(last.filePath("earlier.vzt"));
  NewProjectWithStepFiles(3);

  RunToItsEnd();
  EXPECT_EQ(calls.fileFolders.size(), 1u) << "the name is asked for";
  EXPECT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
  EXPECT_EQ(main->ProjectFileName(), QString::fromUtf8("Новый"));
  EXPECT_EQ(main->StepCounter(), 0);
  EXPECT_EQ(StepsNotWritten(), QString::fromUtf8("шаги не записываются"));
  for (const QString& folder : {current.path(), home.path(), last.path(), dir.path()})
    EXPECT_TRUE(FilesIn(folder).empty()) << folder.toStdString() << ": "
                                         << FilesIn(folder).begin()->first.toStdString();

  calls.fileFolders.clear();
  calls.fileAnswers = {dir.filePath("named")};
  RunToItsEnd();
  EXPECT_EQ(calls.fileFolders.size(), 1u);
  EXPECT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
  EXPECT_EQ(main->ProjectFileName(), dir.filePath("named.vzt"));
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("named.vzt")));
  ASSERT_GT(main->StepCounter(), 1);
  EXPECT_EQ(StepFilesIn(dir.path(), "named"), StepSeries("named", main->StepCounter()));
  EXPECT_EQ(StepsNotWritten(), QString());
  for (const QString& folder : {current.path(), home.path(), last.path()})
    EXPECT_TRUE(FilesIn(folder).empty()) << folder.toStdString();
}

// A run without step files that closes the program at its end has no last
// step to close with: the save question comes, and Cancel keeps the program.
TEST_F(CalcCommandsTest, ARunWithoutStepFilesAsksToSaveBeforeTheProgramCloses) {
  QTemporaryDir current, home;
  TRunFolders folders(current.path(), home.path());
  NewProjectWithStepFiles(100000);
  main->SetCloseWhenStopped(1);
  calls.messageAnswers = {QMessageBox::Cancel};
  main->Actions().Bstart->trigger();
  ASSERT_TRUE(WaitForState(CalcPaused));
  ProcessPostedEvents();
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(calls.messages[0].text, QString::fromUtf8("Сохранить изменения в проекте \"Новый\"."));
  EXPECT_TRUE(main->isVisible());
  EXPECT_TRUE(FilesIn(current.path()).empty());
  EXPECT_TRUE(FilesIn(home.path()).empty());
}

// A new run over the step files of an earlier run of the project asks first.
// "Нет": the run goes on without step files (the status line says so) and the
// earlier series stays as it was. "Да": the new run's series replaces the
// earlier one whole, no file of it is left beside the new one; a first step
// that cannot be written changes nothing else.
TEST_F(CalcCommandsTest, ANewRunOverTheStepFilesOfAnEarlierRunAsksFirst) {
  const QString project = dir.filePath("run.vzt");
  int earlierSteps = 0;
  ASSERT_NO_FATAL_FAILURE(SaveARunWithItsSteps(project, earlierSteps));
  ASSERT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
  const QStringList earlierSeries = StepSeries("run", earlierSteps);
  ASSERT_EQ(StepFilesIn(dir.path(), "run"), earlierSeries);
  // The project as it was opened again later; its new runs write fewer steps.
  main->MINewClick();
  calls.fileAnswers = {project};
  main->Actions().MIOpen->trigger();
  ASSERT_EQ(main->CalcState(), CalcStopped);
  Model()->SetSaveStageCount(100000);
  const auto before = FilesIn(dir.path());

  calls.messageAnswers = {QMessageBox::No};
  RunToItsEnd();
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(calls.messages[0].buttons, QMessageBox::Yes | QMessageBox::No);
  EXPECT_TRUE(calls.messages[0].text.contains(project)) << calls.messages[0].text.toStdString();
  EXPECT_EQ(main->StepCounter(), 0);
  EXPECT_EQ(StepsNotWritten(), QString::fromUtf8("шаги не записываются"));
  EXPECT_EQ(FilesIn(dir.path()), before);

  // The first step's name taken by a folder: it stands in the series' way,
  // so nothing is asked or written, and the earlier steps stay. (Its lattice
  // goes aside with it: a lattice without its step file would stand in the
  // series' way.)
  calls.messages.clear();
  const QString firstStep = dir.filePath("run_0000.vzt");
  const QString firstLattice = dir.filePath("run_0000.hex");
  const bool withLattice = QFile::exists(firstLattice);
  ASSERT_TRUE(QFile::rename(firstStep, firstStep + ".kept"));
  ASSERT_TRUE(!withLattice || QFile::rename(firstLattice, firstLattice + ".kept"));
  ASSERT_TRUE(QDir().mkdir(firstStep));
  calls.messageAnswers = {QMessageBox::Yes};
  RunToItsEnd();
  ASSERT_EQ(calls.messages.size(), 1u) << "the folder in the way, no question";
  EXPECT_EQ(calls.messages[0].buttons, QMessageBox::Ok);
  EXPECT_TRUE(calls.messages[0].text.contains("run_0000.vzt")) << calls.messages[0].text.toStdString();
  ASSERT_TRUE(QDir().rmdir(firstStep));
  ASSERT_TRUE(QFile::rename(firstStep + ".kept", firstStep));
  ASSERT_TRUE(!withLattice || QFile::rename(firstLattice + ".kept", firstLattice));
  EXPECT_EQ(FilesIn(dir.path()), before);

  calls.messages.clear();
  calls.messageAnswers = {QMessageBox::Yes};
  RunToItsEnd();
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(StepsNotWritten(), QString());
  const int newSteps = main->StepCounter();
  ASSERT_GT(newSteps, 0);
  ASSERT_LT(newSteps, earlierSteps);
  EXPECT_EQ(StepFilesIn(dir.path(), "run"), StepSeries("run", newSteps));
  EXPECT_NE(ReadBytes(firstStep), before.at("run_0000.vzt"));
}

// A run continued from one of its steps, loaded again, writes its next steps
// under the names of the later steps it had before: it asks first. "Нет" keeps
// the earlier steps as they are; "Да" leaves no later step of the earlier
// continuation beside the new one.
TEST_F(CalcCommandsTest, ARunContinuedFromAnEarlierStepAsksBeforeItsLaterStepsGo) {
  const QString project = dir.filePath("run.vzt");
  int earlierSteps = 0;
  ASSERT_NO_FATAL_FAILURE(SaveARunWithItsSteps(project, earlierSteps));
  const QStringList earlierSeries = StepSeries("run", earlierSteps);
  ASSERT_EQ(StepFilesIn(dir.path(), "run"), earlierSeries);

  for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
    calls.messages.clear();
    calls.fileAnswers = {dir.filePath("run_0001.vzt")};
    main->Actions().MILoadData->trigger();
    ASSERT_EQ(main->StepCounter(), 2);
    Model()->SetSaveStageCount(100000); // the continuation writes one step, at its pause
    const auto before = FilesIn(dir.path());
    calls.messages.clear();
    calls.messageAnswers = {answer};
    main->Actions().Bstart->trigger();
    ASSERT_TRUE(WaitForState(CalcPaused));
    ProcessPostedEvents();
    main->Actions().MIAutoSave->trigger();
    ASSERT_FALSE(calls.messages.empty()) << "the question";
    EXPECT_EQ(calls.messages[0].buttons, QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::No) {
      EXPECT_EQ(FilesIn(dir.path()), before);
      Model()->SetSaveStageCount(1);
    } else {
      EXPECT_EQ(StepFilesIn(dir.path(), "run"), StepSeries("run", main->StepCounter()));
    }
  }
}

// A needle that reaches the cell below the upper plate, with growth by chance
// on a pinned seed: the run's first step, which starts at time 0, grows onto
// the plate. Its first-event times, stamped 0 there, take the start of the
// next step in which each event occurs again, so the breakdown's time lies
// before the first growth's. The run writes every step file, saves, and the
// project and each step open again.
TEST_F(CalcCommandsTest, AnEarlyBreakdownSavesWithAllItsStepsAndEachOpensAgain) {
  struct TPinnedSeed {
    explicit TPinnedSeed(uint32_t seed) { KorvaneSetRandomSeed(1, seed); }
    ~TPinnedSeed() { KorvaneSetRandomSeed(0, 0); }
  } seed(3);
  main->MINewClick();
  THeap& h = *Model()->GetEngine();
  const int middle = h.N1 / 2;
  for (int i2 = 1; i2 < h.N2 - 1; ++i2)
    h.ElectrodeCodes[middle + h.N1 * (middle + h.N3 * i2)] = -3.0;
  h.GrowthType = 0;
  // Constant potentials of 200 and 100 kV on the plates, without the generator.
  h.GenU = 0;
  double potentials[] = {2e5, 1e5};
  THeapSetElectrodesPot(&h, potentials, 2, 0);
  Model()->UpdateArrayLayers();
  Model()->SetStopMode(TFModel::StopAtTime);
  Model()->SetStopTime(1.3e-9);
  Model()->SetSaveFlags(TFModel::SaveOnGrowth);
  Model()->SetSaveStageCount(1);
  const QString project = dir.filePath("early.vzt");
  calls.fileAnswers = {project};
  main->Actions().MISaveAs->trigger();
  RunToItsEnd();
  ASSERT_LT(h.TimeBreakdown, h.TimeFirstGrowth) << "the case it stands for";
  EXPECT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
  const int steps = main->StepCounter();
  ASSERT_GT(steps, 3);
  EXPECT_EQ(StepFilesIn(dir.path(), "early"), StepSeries("early", steps));
  main->Actions().MISave->trigger();
  EXPECT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
  QStringList opened = {project};
  for (int k = 0; k < steps; ++k)
    opened << dir.filePath(QString("early_%1.vzt").arg(k, 4, 10, QChar('0')));
  for (const QString& path : opened) {
    SCOPED_TRACE(path.toStdString());
    main->OpenProject(path);
    EXPECT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
    // A step file opens as the step of its project.
    EXPECT_EQ(main->ProjectFileName(), project);
  }
}

// Step files that cannot be written are reported once a run, and the run goes on.
TEST_F(CalcCommandsTest, StepFilesThatCannotBeWrittenAreReportedOnceARun) {
  NewProjectWhoseStepFilesCannotBeWritten(1);
  for (int run = 1; run <= 2; ++run) {
    main->BStartClick();
    ASSERT_TRUE(WaitForState(CalcPaused));
    ProcessPostedEvents();
    EXPECT_GT(Model()->GetStageCount(), 2) << "several autosave points";
    EXPECT_EQ(calls.messages.size(), size_t(run)) << "one box in run " << run;
    main->BStopClick();
    ASSERT_TRUE(WaitForState(CalcStopped));
  }
  // The command of the menu always tries.
  main->SetCalcState(CalcStopped);
  main->UpdateMenuItems();
  main->Actions().MIAutoSave->trigger();
  EXPECT_EQ(calls.messages.size(), 3u);
}

// A close after the run that cannot write its last step file keeps the program
// open with the project marked modified, after saying why.
TEST_F(CalcCommandsTest, CloseAfterTheRunStaysOpenWhenTheLastStepFileCannotBeWritten) {
  NewProjectWhoseStepFilesCannotBeWritten(100000);
  main->SetCloseWhenStopped(1);
  main->BStartClick();
  ASSERT_TRUE(WaitForState(CalcPaused));
  ProcessPostedEvents();
  EXPECT_TRUE(main->isVisible());
  EXPECT_TRUE(main->Modified());
  EXPECT_EQ(main->StepCounter(), 0);
  ASSERT_GE(calls.messages.size(), 2u) << "the autosave at the start and the one on closing";
  EXPECT_EQ(calls.messages.back().text.section('\n', 0, 0), QString::fromUtf8("Ошибка записи в файл."));
}

// The program itself: "-r" opens the project, runs it to its stop condition
// and, with the close option and autosave on, writes its last step file and exits.
TEST_F(CalcCommandsTest, CommandLineRunEndsTheProgramWithItsStepFile) {
  const QString project = dir.filePath("batch.vzt");
  main->MINewClick();
  Model()->SetStopMode(TFModel::StopOnEvent);
  Model()->SetSaveFlags(TFModel::SaveOnGrowth);
  Model()->SetSaveStageCount(100000);
  main->SetCloseWhenStopped(1);
  main->UpdateCaption(project);
  ASSERT_TRUE(main->MISaveClick(TSaveSender::Button));
  // The batch run is another program: this one lets the project go, as a
  // project open here would keep the other from opening it.
  main->CloseProject();

  const TProgramRun run = RunProgram({"-r", project}, dir.filePath("config"), std::chrono::minutes(2));
  ASSERT_TRUE(run.finished) << run.told.toStdString();
  EXPECT_EQ(run.exitStatus, QProcess::NormalExit);
  EXPECT_EQ(run.exitCode, 0) << run.told.toStdString();

  // Step 0 is the start of the run (an autosave point); step 1 its end, written on closing.
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("batch_0000.vzt")));
  const QString last = dir.filePath("batch_0001.vzt");
  ASSERT_TRUE(QFileInfo::exists(last));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("batch_0002.vzt")));
  main->OpenProject(last);
  EXPECT_TRUE(calls.messages.empty());
  EXPECT_EQ(main->CalcState(), CalcPaused);
  EXPECT_EQ(main->StepCounter(), 2);
  EXPECT_GT(main->Model()->GetStepCount(), 10);
  EXPECT_EQ(main->ProjectFileName(), project);
}

// The clones' batch file runs each project with "-r", and a class runs it
// again: a command-line run over the step files of an earlier run asks
// nothing. It writes its own series, replacing the earlier one whole, and
// closes the program with its last step, as the project says.
TEST_F(CalcCommandsTest, ACommandLineRunOverAnEarlierRunsStepsAsksNothingAndCloses) {
  const QString project = dir.filePath("batch.vzt");
  NewProjectWithStepFiles(3);
  main->SetCloseWhenStopped(1);
  main->UpdateCaption(project);
  ASSERT_TRUE(main->MISaveClick(TSaveSender::Button));
  std::map<std::string, ino_t> earlier;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    main.reset();
    ProcessPostedEvents();
    StartMain({"-r", project});
    ASSERT_TRUE(WaitForState(CalcPaused));
    ProcessPostedEvents();
    ASSERT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
    ASSERT_TRUE(WaitForEvents([&] { return !main->isVisible(); })) << "the program closes after its run";
    ASSERT_GT(main->StepCounter(), 2);
    EXPECT_EQ(StepFilesIn(dir.path(), "batch"), StepSeries("batch", main->StepCounter()));
    const std::map<std::string, ino_t> now = StepFileInodes(dir.path(), "batch");
    EXPECT_TRUE(StillThere(earlier, now).isEmpty()) << StillThere(earlier, now).join(' ').toStdString();
    earlier = now;
  }
}

// "Да" over the earlier steps of project A, "Пауза" before the first step,
// "Сохранить как" B, "Старт": the series now goes beside B, and A's earlier
// steps stay whole: nothing is removed beside a project this program no
// longer holds (another program opens A meanwhile). B's own earlier steps,
// where there are any, are asked about.
struct TSaveAsCase {
  const char* name;
  bool newNameHasSteps;
};

void PrintTo(const TSaveAsCase& c, std::ostream* os) { *os << c.name; }

class SaveAsBeforeTheFirstStepTest : public CalcCommandsTest, public ::testing::WithParamInterface<TSaveAsCase> {};

TEST_P(SaveAsBeforeTheFirstStepTest, LeavesTheFirstProjectsEarlierSteps) {
  const QString first = dir.filePath("run.vzt");
  const QString second = dir.filePath("other.vzt");
  int earlierSteps = 0;
  ASSERT_NO_FATAL_FAILURE(SaveARunWithItsSteps(first, earlierSteps));
  if (GetParam().newNameHasSteps) {
    for (const QString& name : StepSeries("run", 2))
      ASSERT_TRUE(QFile::copy(dir.filePath(name), dir.filePath(QString(name).replace("run_", "other_"))));
  }
  const std::map<std::string, ino_t> secondsEarlier = StepFileInodes(dir.path(), "other");
  main->MINewClick();
  calls.fileAnswers = {first};
  main->Actions().MIOpen->trigger();
  ASSERT_EQ(main->CalcState(), CalcStopped);
  Model()->SetSaveStageCount(100000);
  std::map<QString, std::vector<uint8_t>> firstsSteps;
  for (const QString& name : StepFilesIn(dir.path(), "run"))
    firstsSteps[name] = ReadBytes(dir.filePath(name));
  calls.messages.clear();

  calls.messageAnswers = {QMessageBox::Yes};
  {
    // The pause is taken before the run's first cycle.
    TThreadHold hold(*main->Model());
    main->Actions().Bstart->trigger();
    main->Actions().Bpause->trigger();
  }
  ASSERT_TRUE(WaitForState(CalcPaused));
  ProcessPostedEvents();
  ASSERT_EQ(calls.messages.size(), 1u) << "the question for the first project";
  ASSERT_EQ(main->StepCounter(), 0);

  calls.fileAnswers = {second};
  calls.messageAnswers = {QMessageBox::Yes};
  main->Actions().MISaveAs->trigger();
  ASSERT_EQ(main->ProjectFileName(), second);
  std::unique_ptr<TProjectLock> otherProgram;
  EXPECT_EQ(TProjectLock::Take(first.toStdString(), otherProgram), TProjectLock::TResult::Taken);
  main->Actions().Bstart->trigger();
  ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcPaused && main->StepCounter() > 0; }));
  ProcessPostedEvents();

  std::map<QString, std::vector<uint8_t>> firstsNow;
  for (const QString& name : StepFilesIn(dir.path(), "run"))
    firstsNow[name] = ReadBytes(dir.filePath(name));
  EXPECT_TRUE(firstsNow == firstsSteps) << QStringList(StepFilesIn(dir.path(), "run")).join(' ').toStdString();
  EXPECT_EQ(StepFilesIn(dir.path(), "other"), StepSeries("other", main->StepCounter()));
  EXPECT_TRUE(StillThere(secondsEarlier, StepFileInodes(dir.path(), "other")).isEmpty());
  ASSERT_EQ(calls.messages.size(), GetParam().newNameHasSteps ? 2u : 1u);
  if (GetParam().newNameHasSteps) {
    EXPECT_TRUE(calls.messages[1].text.contains(second)) << calls.messages[1].text.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Names, SaveAsBeforeTheFirstStepTest,
                         ::testing::Values(TSaveAsCase{"NewName", false}, TSaveAsCase{"NameWithItsOwnSteps", true}),
                         [](const ::testing::TestParamInfo<TSaveAsCase>& info) { return info.param.name; });

// The save dialog takes names up to the folder's limit, but beside the project
// go longer names: temporary files, locks, the lattice side file, the step
// files with theirs. A name is taken only when all of them fit, for any step
// number: the project then saves, runs with its step files, saves paused and
// opens again. A longer name is refused at once, and nothing is written.
struct TNameLength {
  const char* name;
  int bytes; // of the file name with ".vzt"
  bool cyrillic;
  bool taken;
};

// clang-format off
const TNameLength NameLengths[] = {
    {"Latin200",          200, false, true},
    {"LongestLatin",      227, false, true},
    {"Latin228",          228, false, false},
    {"Latin233",          233, false, false},
    {"Latin234",          234, false, false},
    {"Latin238",          238, false, false},
    {"Latin239",          239, false, false},
    {"Latin243",          243, false, false},
    {"Latin244",          244, false, false},
    {"Latin255",          255, false, false},
    {"LongestCyrillic",   226, true,  true},
    {"Cyrillic228",       228, true,  false},
    {"Cyrillic238",       238, true,  false},
};
// clang-format on

void PrintTo(const TNameLength& c, std::ostream* os) { *os << c.name; }

class ProjectNameLengthTest : public CalcCommandsTest, public ::testing::WithParamInterface<TNameLength> {};

TEST_P(ProjectNameLengthTest, IsTakenOnlyWhereEveryFileBesideTheProjectFits) {
  const TNameLength c = GetParam();
  const int letters = c.cyrillic ? (c.bytes - 4) / 2 : c.bytes - 4;
  const QString stem(letters, c.cyrillic ? QChar(0x0434) : QChar('a'));
  const QString project = dir.filePath(stem + ".vzt");
  ASSERT_EQ(QFile::encodeName(QFileInfo(project).fileName()).size(), c.bytes);
  NewProjectWithStepFiles(3);
  calls.fileAnswers = {project};
  main->Actions().MISaveAs->trigger();
  if (!c.taken) {
    ASSERT_EQ(calls.messages.size(), 1u);
    EXPECT_EQ(calls.messages[0].text.section('\n', 0, 0).toStdString(), "Слишком длинное имя файла проекта:");
    EXPECT_EQ(main->ProjectFileName(), QString::fromUtf8("Новый"));
    EXPECT_TRUE(FilesIn(dir.path()).empty());
    return;
  }
  ASSERT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
  ASSERT_EQ(main->ProjectFileName(), project);
  main->Actions().Bstart->trigger();
  ASSERT_TRUE(WaitForState(CalcPaused));
  ProcessPostedEvents();
  ASSERT_GT(main->StepCounter(), 1);
  EXPECT_EQ(StepFilesIn(dir.path(), stem), StepSeries(stem, main->StepCounter()));
  main->Actions().MISave->trigger();
  main->OpenProject(project);
  EXPECT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
  EXPECT_EQ(main->CalcState(), CalcPaused);
  EXPECT_EQ(main->ProjectFileName(), project);
  // The largest step number a run can count.
  main->SetStepCounter(INT_MAX - 1);
  EXPECT_TRUE(main->SaveStep());
  EXPECT_TRUE(calls.messages.empty()) << calls.messages[0].text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lengths, ProjectNameLengthTest, ::testing::ValuesIn(NameLengths),
                         [](const ::testing::TestParamInfo<TNameLength>& info) { return info.param.name; });

} // namespace
