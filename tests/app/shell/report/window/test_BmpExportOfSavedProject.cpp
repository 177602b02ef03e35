// The BMP export of a saved project whose step files were written during its
// run, through the program's own view windows (a 3D view and a time plot, as
// the project opens them): whatever stops the export, the project afterwards
// holds its own data, and "Сохранить" writes its own lattice, not a step's,
// and every array and view setting it held. A project the export had to
// close is saved by nothing, whatever the student answers.
#include "support/MenuPath.h"
#include "shell/actions/MainActions.h"
#include "support/ProjectTestSupport.h"

#include "base/FormSimpleView.h"
#include "shell/BmpExport.h"
#include "shell/FormBMPExportProgress.h"
#include "shell/PlotWindowMakers.h"
#include "shell/StepFiles.h"
#include "shell/ViewMakers.h"

#include <korvane.h>

#include <QDirIterator>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "../../../../support/CaseName.h"
#include "../../../../support/EnvironmentVariable.h"
#include "../../../../support/SmallMedium.h"

namespace {

using namespace projecttest;
using menupath::TriggerThroughMenus;

QString Quoted(const QString& path) { return "\"" + QDir::toNativeSeparators(path) + "\""; }

// What stops the export, or what goes wrong around it.
enum class TStop {
  PictureInTheWayAtFirst, // a folder stands where the first picture goes
  PictureInTheWayPartWay, // ... where a picture of the second step goes
  FullMediumAtFirst,
  FullMediumPartWay, // room for the pictures of the first step only
  Cancel,            // "Отмена" after the first step
  CopyNotWritten,    // the temporary folder takes no file: the project comes from its own
  CopyDamaged,       // the copy cannot be read back: the project comes from its own
  NeitherComesBack,  // ... nor the project's own file: the project is closed
  TempFullAtStart,   // the temporary folder is full: no copy, no step can be unpacked
  TempFullPartWay,   // ... fills after the first step: neither copy nor file comes back
};

struct TStopCase {
  const char* name;
  TStop stop;
  // The project has changes that are not saved.
  bool changed;
  // Part of what the user is told; none told when empty.
  const char* told;
  // The system's reason told with it (errno), 0 for none.
  int reason = 0;
};

void PrintTo(const TStopCase& c, std::ostream* out) { *out << c.name; }

// The program with the real project files and windows, in a temporary
// folder of the test's own (where the export keeps its copy of the project).
class SavedProjectExport : public ProjectWindowTest {
protected:
  void SetUp() override {
    ProjectWindowTest::SetUp();
    RegisterViewMakers(store.Views());
    RegisterPlotWindows(store.Views());
    ASSERT_TRUE(QDir(dir.path()).mkdir("tmp"));
    temp.Set(QFile::encodeName(Path("tmp")));
    StartProgram();
  }
  void StartProgram() {
    main->SetViewFactory(&store.Views());
    main->resize(1000, 700);
    ProcessPostedEvents();
  }
  void Trigger(QAction* command) {
    ASSERT_TRUE(TriggerThroughMenus(*main, command)) << command->objectName().toStdString();
    ProcessPostedEvents();
  }

  // A project with a 3D view and a time plot, saved; its run writes a step
  // file at every second structure element until the breakdown pauses it,
  // and goes on without steps for a while; the project is saved then.
  void MakeProjectWithSteps() {
    Trigger(main->Actions().MINew);
    Trigger(main->Actions().MINewCubuiqe);
    Trigger(main->Actions().MINewPlot);
    SaveAsFromMenu(project);
    TFModel* model = main->Model();
    model->SetStopMode(TFModel::StopOnEvent);
    model->SetSaveFlags(TFModel::SaveOnGrowth);
    model->SetSaveStageCount(2);
    ASSERT_NO_FATAL_FAILURE(RunToPause());
    ASSERT_GE(main->StepCounter(), 3);
    const double paused = model->GetTime();
    model->SetSaveFlags(0);
    model->SetStopMode(TFModel::StopNever);
    main->BStartClick();
    ASSERT_TRUE(WaitForEvents([&] { return model->GetTime() > 1.5 * paused; }));
    main->BPauseClick();
    ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcPaused; }));
    Trigger(main->Actions().MISave);
    ASSERT_FALSE(main->ProjectModified());
  }

  // The saved project in a program started afresh, with the extended menus.
  void OpenInAFreshProgram() {
    Restart();
    StartProgram();
    OpenFromMenu(project);
    ProcessPostedEvents();
    ASSERT_EQ(main->ProjectFileName(), project);
    ASSERT_EQ(main->Views().size(), 2);
    Trigger(main->Actions().MIextended);
  }

  TFBitModel* Model() const { return dynamic_cast<TFBitModel*>(main->Model()); }
  // Where the picture of the view at the position in the export's order
  // goes for the step at the position.
  QString Picture(int view, int step) const {
    return BmpExportFileName(out, main->ViewsLastFirst()[view]->WindowId(), step);
  }
  // The 4 KiB blocks that the pictures of one step take.
  int BlocksOfOneStep() {
    int blocks = 0;
    for (TFSimpleView* view : main->ViewsLastFirst()) {
      const QString file = Path("measure.bmp");
      QString why;
      EXPECT_TRUE(view->SaveNormalBitmap(file, why)) << why.toStdString();
      blocks += static_cast<int>((QFileInfo(file).size() + 4095) / 4096);
    }
    return blocks;
  }

  // Acts once, while the export runs, when it lets messages through after
  // the first step.
  void DuringTheExport(std::function<void()> act) {
    auto* timer = new QTimer(main.get());
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer, act] {
      if (!main->BmpExportProgress()->isVisible())
        return;
      timer->stop();
      act();
    });
    timer->start();
  }

  QString Told() const {
    QStringList texts;
    for (const auto& message : calls.messages)
      texts << message.text;
    return texts.join(" | ");
  }

  // The temporary folder on a small medium of its own, filled up; empty when
  // no medium can be mounted here (why then says so).
  std::unique_ptr<TSmallMedium> FullTemporaryFolder(std::string& why) {
    auto medium = std::make_unique<TSmallMedium>(Path("tmp"));
    why = medium->Missing();
    if (!why.empty())
      return nullptr;
    if (!medium->FillUp())
      why = std::string("the medium still takes files: ") + std::strerror(errno);
    return medium;
  }
  // The room taken back, as a student would make it.
  void FreeTemporaryFolder() { ASSERT_TRUE(QFile::remove(Path("tmp/fill"))); }

  QString project = Path("игла-лаб.vzt");
  QString out = Path("out");
  TEnvironmentVariable temp{"TMPDIR"};
};

class BmpExportOfSavedProject : public SavedProjectExport, public ::testing::WithParamInterface<TStopCase> {};

TEST_P(BmpExportOfSavedProject, LeavesTheProjectItsOwnData) {
  const TStopCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(MakeProjectWithSteps());
  ASSERT_NO_FATAL_FAILURE(OpenInAFreshProgram());
  const double time = Model()->GetTime();
  const double elements = Model()->GetSnapshot().Statistics().elementCount;
  const int32_t counter = main->StepCounter();
  const auto lattice = ReadBytes(Path("игла-лаб.hex"));
  ASSERT_FALSE(lattice.empty());
  for (int step = 0; step < counter; ++step)
    ASSERT_FALSE(ReadBytes(StepSideFileName(project, step)) == lattice) << step;
  const double savedGenC = Model()->GetEngine()->GenC;
  if (c.changed) {
    Model()->GetEngine()->GenC = savedGenC * 3;
    main->SetModified(true);
  }

  ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
  std::unique_ptr<TSmallMedium> medium;
  std::unique_ptr<TCommitCallsScope> commits;
  switch (c.stop) {
  case TStop::PictureInTheWayAtFirst: ASSERT_TRUE(QDir().mkdir(Picture(0, 0))); break;
  case TStop::PictureInTheWayPartWay: ASSERT_TRUE(QDir().mkdir(Picture(1, 1))); break;
  case TStop::FullMediumAtFirst:
  case TStop::FullMediumPartWay: {
    const int room = c.stop == TStop::FullMediumAtFirst ? 0 : BlocksOfOneStep() + 1;
    medium = std::make_unique<TSmallMedium>(out);
    if (!medium->Missing().empty())
      GTEST_SKIP() << "no medium can be mounted here: " << medium->Missing();
    ASSERT_TRUE(medium->FillUp(room)) << std::strerror(errno);
    break;
  }
  case TStop::Cancel: DuringTheExport([this] { main->BmpExportProgress()->Bcancel->click(); }); break;
  case TStop::CopyNotWritten: commits = std::make_unique<TCommitCallsScope>(FullMediumUnder(Path("tmp"))); break;
  case TStop::TempFullAtStart:
  case TStop::TempFullPartWay: {
    std::string why;
    medium = FullTemporaryFolder(why);
    if (!medium)
      GTEST_SKIP() << "no medium can be mounted here: " << why;
    ASSERT_TRUE(why.empty()) << why;
    // Room for the copy of the project, taken once the first step is exported.
    if (c.stop == TStop::TempFullPartWay) {
      FreeTemporaryFolder();
      DuringTheExport([&] { ASSERT_TRUE(medium->FillUp()) << std::strerror(errno); });
    }
    break;
  }
  case TStop::CopyDamaged:
  case TStop::NeitherComesBack:
    DuringTheExport([this, &c] {
      QDirIterator copies(Path("tmp"), {"project.vzt"}, QDir::Files, QDirIterator::Subdirectories);
      ASSERT_TRUE(copies.hasNext());
      QFile copy(copies.next());
      ASSERT_TRUE(copy.resize(copy.size() / 2));
      if (c.stop == TStop::NeitherComesBack) {
        ASSERT_TRUE(QFile::rename(project, Path("aside")));
      }
    });
    break;
  }

  // The first step's pictures, named while the views are there.
  const QStringList firstPictures = {Picture(0, 0), Picture(1, 0)};
  // What the export tells, alone (a display without OpenGL has its 3D views say so when they open).
  calls.messages.clear();
  calls.fileAnswers.push_back(out);
  calls.inputAnswers.push_back(QString("0"));
  // Without the copy, the changes are not saved first.
  if (c.stop == TStop::TempFullAtStart && c.changed)
    calls.messageAnswers.push_back(QMessageBox::No);
  Trigger(main->Actions().MIBMPProjectExport);
  commits.reset();

  // The export went as far as the case lets it: a part way case wrote the
  // first step's pictures.
  const bool stopsAtFirst =
      c.stop == TStop::PictureInTheWayAtFirst || c.stop == TStop::FullMediumAtFirst || c.stop == TStop::TempFullAtStart;
  for (const QString& picture : firstPictures)
    EXPECT_EQ(QFileInfo(picture).isFile(), !stopsAtFirst) << picture.toStdString();
  EXPECT_FALSE(main->BmpExportProgress()->isVisible());
  if (*c.told == '\0')
    EXPECT_TRUE(calls.messages.empty()) << Told().toStdString();
  else
    EXPECT_TRUE(Told().contains(QString::fromUtf8(c.told))) << Told().toStdString();
  if (c.reason != 0) {
    EXPECT_TRUE(Told().contains(qt_error_string(c.reason))) << Told().toStdString();
  }
  // A temporary folder that is full is named once, whatever could not be read there.
  const bool tempFull = c.stop == TStop::TempFullAtStart || c.stop == TStop::TempFullPartWay;
  if (tempFull) {
    EXPECT_EQ(Told().count(Quoted(Path("tmp"))), 1) << Told().toStdString();
    EXPECT_EQ(calls.messages.size(), c.stop == TStop::TempFullAtStart && c.changed ? 2u : 1u) << Told().toStdString();
    FreeTemporaryFolder();
  }

  // Changes that could not come back stay in the copy named.
  const bool closed = c.stop == TStop::NeitherComesBack || c.stop == TStop::TempFullPartWay;
  const bool changesBack = c.changed && c.stop != TStop::CopyDamaged && !closed;
  if (c.changed && !changesBack) {
    QDirIterator copies(Path("tmp"), {"project.vzt"}, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(copies.hasNext());
    EXPECT_TRUE(Told().contains(Quoted(copies.next()))) << Told().toStdString();
  }
  // No project is left to save a step's data over the project's files, and
  // none of the commands that save finds one, whatever is answered.
  if (closed) {
    EXPECT_EQ(main->Gis(), nullptr);
    EXPECT_EQ(main->CalcState(), CalcNoProject);
    for (QAction* save : {main->Actions().MISave, main->Actions().MISaveAs, main->Actions().Bsave,
                          main->Actions().MIAutoSave, main->Actions().MISaveClones})
      EXPECT_FALSE(save->isEnabled()) << save->objectName().toStdString();
    const QString own = c.stop == TStop::NeitherComesBack ? Path("aside") : project;
    const auto projectBytes = ReadBytes(own);
    calls.messages.clear();
    calls.messageAnswers.assign(4, QMessageBox::Yes);
    // "Новый проект" and "Открыть" ask through the save question first.
    EXPECT_TRUE(main->ConfirmSaveChanges());
    EXPECT_FALSE(main->MISaveClick(TSaveSender::Button));
    Trigger(main->Actions().FileExitItem);
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(calls.messages.empty()) << Told().toStdString();
    EXPECT_TRUE(ReadBytes(Path("игла-лаб.hex")) == lattice);
    EXPECT_TRUE(ReadBytes(own) == projectBytes);
    if (c.stop == TStop::NeitherComesBack) {
      EXPECT_FALSE(QFileInfo::exists(project));
    }
    return;
  }
  // The project's own data, under its name, with its step counter and marks.
  EXPECT_EQ(Model()->GetTime(), time);
  EXPECT_EQ(Model()->GetSnapshot().Statistics().elementCount, elements);
  EXPECT_EQ(Model()->GetEngine()->GenC, changesBack ? savedGenC * 3 : savedGenC);
  EXPECT_EQ(main->ProjectFileName(), project);
  EXPECT_EQ(main->StepCounter(), counter);
  EXPECT_EQ(main->ProjectModified(), changesBack);
  EXPECT_EQ(main->CalcState(), CalcPaused);
  // The lattice that "Сохранить" writes is the project's own.
  calls.messages.clear();
  Trigger(main->Actions().MISave);
  EXPECT_TRUE(calls.messages.empty()) << Told().toStdString();
  EXPECT_TRUE(ReadBytes(Path("игла-лаб.hex")) == lattice);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BmpExportOfSavedProject,
    ::testing::Values(TStopCase{"a picture in the way at the first", TStop::PictureInTheWayAtFirst, false,
                                "остановлен, проект остался прежним"},
                      TStopCase{"a picture in the way part way, with changes", TStop::PictureInTheWayPartWay, true,
                                "остановлен, проект остался прежним"},
                      TStopCase{"a full medium at the first picture", TStop::FullMediumAtFirst, false,
                                "остановлен, проект остался прежним", ENOSPC},
                      TStopCase{"a full medium part way", TStop::FullMediumPartWay, false,
                                "остановлен, проект остался прежним", ENOSPC},
                      TStopCase{"cancelled after the first step, with changes", TStop::Cancel, true, ""},
                      TStopCase{"no room for the copy of the project", TStop::CopyNotWritten, false, ""},
                      TStopCase{"a copy that cannot be read back, with changes", TStop::CopyDamaged, true,
                                "остались в его копии"},
                      TStopCase{"neither the copy nor the project's file can be read back, with changes",
                                TStop::NeitherComesBack, true, "он закрыт"},
                      TStopCase{"a full temporary folder, with changes not saved first", TStop::TempFullAtStart, true,
                                "проект остался прежним", ENOSPC},
                      TStopCase{"a temporary folder that fills after the first step, with changes",
                                TStop::TempFullPartWay, true, "он закрыт", ENOSPC}),
    CaseName());

// What ends an export whose steps took the project's place.
enum class TEnd { Finished, FullFolderPartWay, Cancel };

struct TEndCase {
  const char* name;
  TEnd end;
};

void PrintTo(const TEndCase& c, std::ostream* out) { *out << c.name; }

class SaveAfterExport : public SavedProjectExport, public ::testing::WithParamInterface<TEndCase> {};

// How many bytes of two images differ, the longer one's tail counted too.
size_t DifferingBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t differ = std::max(a.size(), b.size()) - std::min(a.size(), b.size());
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    differ += a[i] != b[i] ? 1 : 0;
  return differ;
}

// However the export ends, "Сохранить" then writes what a save right after
// "Открыть" wrote: every array, quantity and view setting the project held,
// none computed anew from the steps.
TEST_P(SaveAfterExport, WritesWhatTheOpenedProjectWrote) {
  ASSERT_NO_FATAL_FAILURE(MakeProjectWithSteps());
  ASSERT_NO_FATAL_FAILURE(OpenInAFreshProgram());
  Trigger(main->Actions().MISave);
  const std::vector<uint8_t> opened = UnpackedImage(project);
  const auto lattice = ReadBytes(Path("игла-лаб.hex"));
  ASSERT_FALSE(opened.empty());

  ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
  std::unique_ptr<TSmallMedium> medium;
  switch (GetParam().end) {
  case TEnd::Finished: break;
  case TEnd::FullFolderPartWay:
    medium = std::make_unique<TSmallMedium>(out);
    if (!medium->Missing().empty())
      GTEST_SKIP() << "no medium can be mounted here: " << medium->Missing();
    ASSERT_TRUE(medium->FillUp(BlocksOfOneStep() + 1)) << std::strerror(errno);
    break;
  case TEnd::Cancel: DuringTheExport([this] { main->BmpExportProgress()->Bcancel->click(); }); break;
  }
  calls.fileAnswers.push_back(out);
  calls.inputAnswers.push_back(QString("0"));
  Trigger(main->Actions().MIBMPProjectExport);
  ASSERT_TRUE(QFileInfo(Picture(0, 0)).isFile());
  EXPECT_EQ(QFileInfo(Picture(0, 1)).isFile(), GetParam().end == TEnd::Finished);

  calls.messages.clear();
  Trigger(main->Actions().MISave);
  EXPECT_TRUE(calls.messages.empty()) << Told().toStdString();
  const std::vector<uint8_t> saved = UnpackedImage(project);
  EXPECT_EQ(DifferingBytes(opened, saved), 0u) << "of " << opened.size() << " bytes";
  EXPECT_TRUE(ReadBytes(Path("игла-лаб.hex")) == lattice);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveAfterExport,
                         ::testing::Values(TEndCase{"every step exported into a good folder", TEnd::Finished},
                                           TEndCase{"stopped on a folder that fills", TEnd::FullFolderPartWay},
                                           TEndCase{"cancelled after the first step", TEnd::Cancel}),
                         CaseName());

} // namespace
