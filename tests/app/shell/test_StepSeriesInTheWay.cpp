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
#include <QFileInfo>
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
  // The step counter the project copied there stores; kNotes: a file of
  // other content, the student's notes; kLattice: the lattice of a paused
  // project saved under the name's step file, which was then moved away;
  // kFolder: a folder with the student's notes in it.
  int storedCounter;
};
constexpr int kNotes = -1;
constexpr int kLattice = -2;
constexpr int kFolder = -3;

struct TInTheWayCase {
  const char* name;
  const char* project;
  // Real step files of the project, written before the files are put.
  int earlierSteps;
  std::vector<TPutFile> put;
  // The files the student is told about, in the order of their steps.
  std::vector<const char*> told;
  bool commandLine; // "-r", else "Старт" (with "Да" ready for a question)
  // What they are called: files, folders, or both.
  const char* called;
};

class SeriesInTheWay : public StepOwnerTest, public ::testing::WithParamInterface<TInTheWayCase> {
protected:
  // Every file beside the project (not the hidden locks) with its bytes, and
  // those in the folders beside it.
  std::map<QString, std::vector<uint8_t>> FilesBeside() const {
    std::map<QString, std::vector<uint8_t>> files;
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::System))
      files[name] = ReadBytes(Path(name));
    for (const QString& folder : QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
      for (const QString& name : QDir(Path(folder)).entryList(QDir::Files | QDir::System))
        files[folder + "/" + name] = ReadBytes(Path(folder + "/" + name));
    return files;
  }
  void Put(const TPutFile& file) {
    const QString path = Path(QString::fromUtf8(file.name));
    QFile::remove(path);
    if (file.storedCounter == kNotes) {
      WriteBytes(path, {'n', 'o', 't', 'e', 's', '\n'});
      return;
    }
    if (file.storedCounter == kFolder) {
      ASSERT_TRUE(QDir().mkdir(path));
      WriteBytes(QDir(path).filePath("notes.txt"), {'n', 'o', 't', 'e', 's', '\n'});
      return;
    }
    if (file.storedCounter == kLattice) {
      main->MINewClick();
      main->Model()->SetStopMode(TFModel::StopOnEvent);
      ASSERT_NO_FATAL_FAILURE(RunToPause());
      const QString project = path.chopped(4) + ".vzt";
      SaveAsFromMenu(project);
      ASSERT_FALSE(ReadBytes(path).empty());
      ASSERT_TRUE(QDir(dir.path()).mkdir("moved"));
      ASSERT_TRUE(QFile::rename(project, Path("moved/" + QFileInfo(project).fileName())));
      return;
    }
    main->MINewClick();
    main->SetStepCounter(file.storedCounter);
    SaveAsFromMenu(Path("another.vzt"));
    ASSERT_TRUE(QFile::copy(Path("another.vzt"), path));
  }
};

// Nothing beside the project changes, no step is written, and the student
// learns which files stand in the way (the first three by name, the rest
// counted); a side file is one of them unless its step is the project's.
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
  EXPECT_TRUE(told.contains(QString::fromUtf8(c.called))) << c.called << " in " << told.toStdString();
  for (size_t i = 0; i < c.told.size() && i < 3; ++i)
    EXPECT_TRUE(told.contains(QString::fromUtf8(c.told[i]))) << c.told[i] << " in " << told.toStdString();
  if (c.told.size() > 1) {
    EXPECT_TRUE(told.contains(QString::fromUtf8("всего %1").arg(c.told.size()))) << told.toStdString();
  }
  // The window offers its command; a batch run's line is read at a shell,
  // and says what can be done there.
  EXPECT_EQ(told.contains(QString::fromUtf8("Сохранить как")), !c.commandLine) << told.toStdString();
  EXPECT_EQ(told.contains(QString::fromUtf8("запустите расчет копии")), c.commandLine) << told.toStdString();
  EXPECT_EQ(main->StepCounter(), 0);
  EXPECT_EQ(main->findChild<QLabel*>("StatusPanel2")->text(), QString::fromUtf8("шаги не записываются"));
  EXPECT_TRUE(FilesBeside() == before);
}

INSTANTIATE_TEST_SUITE_P(Cases, SeriesInTheWay,
                         ::testing::Values(TInTheWayCase{"notes beside a fresh project",
                                                         "fresh.vzt",
                                                         0,
                                                         {{"fresh_0000.vzt", kNotes},
                                                          {"fresh_0001.vzt", kNotes},
                                                          {"fresh_0002.vzt", kNotes},
                                                          {"fresh_0004.hex", kNotes}},
                                                         {"fresh_0000.vzt", "fresh_0001.vzt", "fresh_0002.vzt",
                                                          "fresh_0004.hex"},
                                                         false,
                                                         "есть файлы с именами его шагов"},
                                           TInTheWayCase{"another project by start",
                                                         "proj.vzt",
                                                         0,
                                                         {{"proj_0001.vzt", 11}, {"proj_0001.hex", kNotes}},
                                                         {"proj_0001.vzt", "proj_0001.hex"},
                                                         false,
                                                         "есть файлы с именами его шагов"},
                                           TInTheWayCase{"another project by command line",
                                                         "proj.vzt",
                                                         0,
                                                         {{"proj_0001.vzt", 11}, {"proj_0001.hex", kNotes}},
                                                         {"proj_0001.vzt", "proj_0001.hex"},
                                                         true,
                                                         "есть файлы с именами его шагов"},
                                           TInTheWayCase{"lattice of a project moved away by command line",
                                                         "proj.vzt",
                                                         0,
                                                         {{"proj_0001.hex", kLattice}},
                                                         {"proj_0001.hex"},
                                                         true,
                                                         "есть файл с именем его шага"},
                                           TInTheWayCase{"lone junk lattice by start",
                                                         "proj.vzt",
                                                         0,
                                                         {{"proj_0001.hex", kNotes}},
                                                         {"proj_0001.hex"},
                                                         false,
                                                         "есть файл с именем его шага"},
                                           TInTheWayCase{"another project among earlier steps",
                                                         "proj.vzt",
                                                         9,
                                                         {{"proj_0007.vzt", 3}},
                                                         {"proj_0007.vzt"},
                                                         false,
                                                         "есть файл с именем его шага"},
                                           TInTheWayCase{"Cyrillic name by command line",
                                                         "опыт.vzt",
                                                         0,
                                                         {{"опыт_0001.vzt", 0}},
                                                         {"опыт_0001.vzt"},
                                                         true,
                                                         "есть файл с именем его шага"},
                                           TInTheWayCase{"folder at a side file's name by start",
                                                         "proj.vzt",
                                                         0,
                                                         {{"proj_0002.hex", kFolder}},
                                                         {"proj_0002.hex"},
                                                         false,
                                                         "есть папка с именем его шага"},
                                           TInTheWayCase{"folder beside an earlier step by start",
                                                         "proj.vzt",
                                                         3,
                                                         {{"proj_0001.hex", kFolder}},
                                                         {"proj_0001.hex"},
                                                         false,
                                                         "есть папка с именем его шага"},
                                           TInTheWayCase{"folder and notes by command line",
                                                         "proj.vzt",
                                                         0,
                                                         {{"proj_0001.vzt", kFolder}, {"proj_0003.hex", kNotes}},
                                                         {"proj_0001.vzt", "proj_0003.hex"},
                                                         true,
                                                         "есть файлы и папки с именами его шагов"}),
                         CaseName());

struct TComingCase {
  const char* name;
  // The step's name that a file, or a folder, comes to.
  const char* came;
  bool folder;
  // What the student is told came.
  const char* told;
};

class FileThatComesInTheWay : public StepOwnerTest, public ::testing::WithParamInterface<TComingCase> {};

// What comes to stand at a step's name, or at its side file's, after the
// series was decided is not written over either: the run goes on without
// step files and says once that the file came during the run, however many
// autosave points follow.
TEST_P(FileThatComesInTheWay, IsToldOnceAsComeDuringTheRun) {
  const TComingCase& c = GetParam();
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
  const QString came = Path(QString::fromUtf8(c.came));
  if (c.folder) {
    ASSERT_TRUE(QDir().mkdir(came));
  }
  const QString notes = c.folder ? QDir(came).filePath("notes.txt") : came;
  WriteBytes(notes, {'n', 'o', 't', 'e', 's', '\n'});

  ASSERT_NO_FATAL_FAILURE(RunToPause());
  EXPECT_GT(main->Model()->GetStageCount(), 2) << "several autosave points";
  ASSERT_EQ(calls.messages.size(), 1u) << Messages().toStdString();
  EXPECT_TRUE(calls.messages[0].text.contains(QFileInfo(came).fileName())) << Messages().toStdString();
  EXPECT_TRUE(calls.messages[0].text.contains(QString::fromUtf8(c.told))) << Messages().toStdString();
  EXPECT_EQ(ReadBytes(notes), (std::vector<uint8_t>{'n', 'o', 't', 'e', 's', '\n'}));
  EXPECT_EQ(main->StepCounter(), 0);
  EXPECT_FALSE(QFile::exists(Path("run_0001.vzt")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileThatComesInTheWay,
    ::testing::Values(TComingCase{"step file", "run_0000.vzt", false, "во время расчета появился файл"},
                      TComingCase{"side file", "run_0000.hex", false, "во время расчета появился файл"},
                      TComingCase{"folder at the step file", "run_0000.vzt", true, "во время расчета появилась папка"}),
    CaseName());

struct TTakenCase {
  const char* name;
  // The step's name that a file takes while the step is written.
  const char* taken;
};

class NameTakenDuringTheWrite : public StepOwnerTest, public ::testing::WithParamInterface<TTakenCase> {};

// A file that takes a free name of the step after its check, while the step
// is written: the step does not go over it, nothing of the step stays on the
// disk, and the series goes on declined, said once.
TEST_P(NameTakenDuringTheWrite, IsNotWrittenOverAndDeclinesTheSeries) {
  const QString project = Path("run.vzt");
  main->MINewClick();
  StepAtEveryElement();
  SaveAsFromMenu(project);
  const QString taken = Path(QString::fromUtf8(GetParam().taken));
  const std::vector<uint8_t> junk = {'j', 'u', 'n', 'k', ' ', 'o', 'f', ' ', '1', '6', ' ', 'b', 'y', 't', 'e', 's'};
  {
    // Each file of the step is flushed under its temporary name before any
    // goes in place: the file comes then.
    TCommitCallsScope scope({[&](int fd, const std::string& path) {
                               if (QString::fromStdString(path) == taken && !QFile::exists(taken))
                                 WriteBytes(taken, junk);
                               return SystemCalls.syncFile(fd, path);
                             },
                             {},
                             {}});
    ASSERT_NO_FATAL_FAILURE(RunToPause());
  }
  ASSERT_EQ(calls.messages.size(), 1u) << Messages().toStdString();
  EXPECT_TRUE(calls.messages[0].text.contains(QFileInfo(taken).fileName())) << Messages().toStdString();
  EXPECT_EQ(ReadBytes(taken), junk);
  EXPECT_EQ(main->StepCounter(), 0);
  EXPECT_EQ(main->StatusText(2), QString::fromUtf8("шаги не записываются"));
  QStringList steps = QDir(dir.path()).entryList({"run_*", "~gfm.*"}, QDir::Files | QDir::Hidden);
  steps.removeOne(QFileInfo(taken).fileName());
  EXPECT_TRUE(steps.isEmpty()) << steps.join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, NameTakenDuringTheWrite,
                         ::testing::Values(TTakenCase{"step file", "run_0000.vzt"},
                                           TTakenCase{"side file", "run_0000.hex"}),
                         CaseName());

} // namespace
} // namespace stepowners
