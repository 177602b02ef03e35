// A run writes its steps only over its own step files: a file in the name of
// one of its steps that is not that step of the project (another project, a
// file of other content) stands in the way of the series. The run then goes
// without step files, leaves every file as it was and says why: in a box, or
// in a batch run on the error output, where a run set to close when stopped
// ends at once, failed, instead of computing a result with nowhere to go.
#include "support/StepOwnerTest.h"

#include "model/ThreadHold.h"
#include "shell/StepFiles.h"

#include <QDir>
#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>
#include "../../support/CaseName.h"

namespace stepowners {
namespace {

// A file put at a name beside the project before its run.
struct TPutFile {
  const char* name;
  // The step counter the project copied there stores; below 0: a file of
  // other content, the student's notes.
  int storedCounter;
};

struct TInTheWayCase {
  const char* name;
  const char* project;
  // Real step files of the project, written before the files are put.
  int earlierSteps;
  std::vector<TPutFile> put;
  // The files the student is told about, in the order of their steps.
  std::vector<const char*> told;
  bool commandLine; // "-r", else "Старт" (with "Да" ready for a question)
};

class SeriesInTheWay : public StepOwnerTest, public ::testing::WithParamInterface<TInTheWayCase> {
protected:
  // Every file beside the project (not the hidden locks) with its bytes.
  std::map<QString, std::vector<uint8_t>> FilesBeside() const {
    std::map<QString, std::vector<uint8_t>> files;
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::System))
      files[name] = ReadBytes(Path(name));
    return files;
  }
  void Put(const TPutFile& file) {
    const QString path = Path(QString::fromUtf8(file.name));
    QFile::remove(path);
    if (file.storedCounter < 0) {
      WriteBytes(path, {'n', 'o', 't', 'e', 's', '\n'});
      return;
    }
    main->MINewClick();
    main->SetStepCounter(file.storedCounter);
    SaveAsFromMenu(Path("another.vzt"));
    ASSERT_TRUE(QFile::copy(Path("another.vzt"), path));
  }
};

// Nothing beside the project changes, no step is written, and the student
// learns which files stand in the way; a side file with no step file beside
// it is none of them.
TEST_P(SeriesInTheWay, LeavesTheFilesWholeAndSaysWhy) {
  const TInTheWayCase& c = GetParam();
  const QString project = Path(QString::fromUtf8(c.project));
  ASSERT_NO_FATAL_FAILURE(ProjectWithSteps(project, c.earlierSteps));
  StepAtEveryElement();
  main->SetCloseWhenStopped(c.commandLine ? 1 : 0);
  main->Actions().MISave->trigger();
  for (const TPutFile& file : c.put)
    ASSERT_NO_FATAL_FAILURE(Put(file));
  const auto before = FilesBeside();
  ASSERT_TRUE(calls.messages.empty()) << Messages().toStdString();

  QString told;
  if (c.commandLine) {
    ASSERT_NO_FATAL_FAILURE(BatchRunToClose(project, &told));
    EXPECT_EQ(main->ExitStatus(), TFMain::BatchRunFailed);
    EXPECT_EQ(main->Model()->GetState(), TFModel::StateSetup) << "the run never started";
    EXPECT_TRUE(told.contains(QString::fromUtf8("программа закрывается с ошибкой"))) << told.toStdString();
  } else {
    ASSERT_NO_FATAL_FAILURE(OpenAndRunToPause(project));
    ASSERT_EQ(calls.messages.size(), 1u) << Messages().toStdString();
    EXPECT_EQ(calls.messages[0].icon, QMessageBox::Warning);
    EXPECT_EQ(calls.messages[0].buttons, QMessageBox::Ok);
    told = calls.messages[0].text;
  }
  EXPECT_TRUE(told.contains(project)) << told.toStdString();
  for (const char* name : c.told)
    EXPECT_TRUE(told.contains(QString::fromUtf8(name))) << name << " in " << told.toStdString();
  for (const TPutFile& file : c.put) {
    if (QString::fromUtf8(file.name).endsWith(".hex")) {
      EXPECT_FALSE(told.contains(QString::fromUtf8(file.name))) << file.name;
    }
  }
  if (c.told.size() > 1) {
    EXPECT_TRUE(told.contains(QString::fromUtf8("всего %1").arg(c.told.size()))) << told.toStdString();
  }
  EXPECT_TRUE(told.contains(QString::fromUtf8("Сохранить как"))) << told.toStdString();
  EXPECT_EQ(main->StepCounter(), 0);
  EXPECT_EQ(main->findChild<QLabel*>("StatusPanel2")->text(), QString::fromUtf8("шаги не записываются"));
  EXPECT_TRUE(FilesBeside() == before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SeriesInTheWay,
    ::testing::Values(
        TInTheWayCase{"notes beside a fresh project",
                      "fresh.vzt",
                      0,
                      {{"fresh_0000.vzt", -1}, {"fresh_0001.vzt", -1}, {"fresh_0002.vzt", -1}, {"fresh_0004.hex", -1}},
                      {"fresh_0000.vzt", "fresh_0001.vzt", "fresh_0002.vzt"},
                      false},
        TInTheWayCase{"another project by start",
                      "proj.vzt",
                      0,
                      {{"proj_0001.vzt", 11}, {"proj_0001.hex", -1}},
                      {"proj_0001.vzt"},
                      false},
        TInTheWayCase{"another project by command line",
                      "proj.vzt",
                      0,
                      {{"proj_0001.vzt", 11}, {"proj_0001.hex", -1}},
                      {"proj_0001.vzt"},
                      true},
        TInTheWayCase{
            "another project among earlier steps", "proj.vzt", 9, {{"proj_0007.vzt", 3}}, {"proj_0007.vzt"}, false},
        TInTheWayCase{"Cyrillic name by command line", "опыт.vzt", 0, {{"опыт_0001.vzt", 0}}, {"опыт_0001.vzt"}, true}),
    CaseName());

// What comes to stand at a step's name after the series was decided is not
// written over either: the run goes on without step files and says so once,
// however many autosave points follow.
TEST_F(StepOwnerTest, AFileThatComesInTheWayDuringTheRunIsToldOnce) {
  const QString project = Path("run.vzt");
  main->MINewClick();
  StepAtEveryElement();
  SaveAsFromMenu(project);
  {
    // The series is decided at the start; the pause comes before the first step.
    TThreadHold hold(*main->Model());
    main->Actions().Bstart->trigger();
    main->Actions().Bpause->trigger();
  }
  ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcPaused; }));
  ProcessPostedEvents();
  ASSERT_EQ(main->StepCounter(), 0);
  ASSERT_TRUE(calls.messages.empty()) << Messages().toStdString();
  const QString firstStep = Path("run_0000.vzt");
  WriteBytes(firstStep, {'n', 'o', 't', 'e', 's', '\n'});

  ASSERT_NO_FATAL_FAILURE(RunToPause());
  EXPECT_GT(main->Model()->GetStageCount(), 2) << "several autosave points";
  ASSERT_EQ(calls.messages.size(), 1u) << Messages().toStdString();
  EXPECT_TRUE(calls.messages[0].text.contains("run_0000.vzt")) << Messages().toStdString();
  EXPECT_EQ(ReadBytes(firstStep), (std::vector<uint8_t>{'n', 'o', 't', 'e', 's', '\n'}));
  EXPECT_EQ(main->StepCounter(), 0);
  EXPECT_FALSE(QFile::exists(Path("run_0001.vzt")));
}

} // namespace
} // namespace stepowners
