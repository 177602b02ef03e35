// The BMP export of a saved project whose step files were written during its
// run, through the program's own view windows (a 3D view and a time plot, as
// the project opens them): whatever stops the export, the project afterwards
// holds its own data, and "Сохранить" writes its own lattice, not a step's.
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

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "../../../../support/CaseName.h"
#include "../../../../support/SmallMedium.h"

namespace {

using namespace projecttest;
using menupath::TriggerThroughMenus;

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
};

struct TStopCase {
  const char* name;
  TStop stop;
  // The project has changes that are not saved.
  bool changed;
  // Part of what the user is told; none told when empty.
  const char* told;
};

void PrintTo(const TStopCase& c, std::ostream* out) { *out << c.name; }

// The program with the real project files and windows, in a temporary
// folder of the test's own (where the export keeps its copy of the project).
class BmpExportOfSavedProject : public ProjectWindowTest, public ::testing::WithParamInterface<TStopCase> {
protected:
  void SetUp() override {
    ProjectWindowTest::SetUp();
    RegisterViewMakers(store.Views());
    RegisterPlotWindows(store.Views());
    ASSERT_TRUE(QDir(dir.path()).mkdir("tmp"));
    tempBefore = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(Path("tmp")));
    StartProgram();
  }
  void TearDown() override {
    ProjectWindowTest::TearDown();
    qputenv("TMPDIR", tempBefore);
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

  QString project = Path("игла-лаб.vzt");
  QString out = Path("out");
  QByteArray tempBefore;
};

TEST_P(BmpExportOfSavedProject, LeavesTheProjectItsOwnData) {
  const TStopCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(MakeProjectWithSteps());
  // Opened in a program started afresh, with the extended menus.
  Restart();
  StartProgram();
  OpenFromMenu(project);
  ProcessPostedEvents();
  ASSERT_EQ(main->ProjectFileName(), project);
  ASSERT_EQ(main->Views().size(), 2);
  Trigger(main->Actions().MIextended);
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
  Trigger(main->Actions().MIBMPProjectExport);
  commits.reset();

  // The export went as far as the case lets it: a part way case wrote the
  // first step's pictures.
  const bool stopsAtFirst = c.stop == TStop::PictureInTheWayAtFirst || c.stop == TStop::FullMediumAtFirst;
  for (const QString& picture : firstPictures)
    EXPECT_EQ(QFileInfo(picture).isFile(), !stopsAtFirst) << picture.toStdString();
  EXPECT_FALSE(main->BmpExportProgress()->isVisible());
  if (*c.told == '\0')
    EXPECT_TRUE(calls.messages.empty()) << Told().toStdString();
  else
    EXPECT_TRUE(Told().contains(QString::fromUtf8(c.told))) << Told().toStdString();

  // Changes that could not come back stay in the copy named.
  const bool changesBack = c.changed && c.stop != TStop::CopyDamaged && c.stop != TStop::NeitherComesBack;
  if (c.changed && !changesBack) {
    EXPECT_TRUE(QDirIterator(Path("tmp"), {"project.vzt"}, QDir::Files, QDirIterator::Subdirectories).hasNext());
  }
  // No project is left to save a step's data over the project's files.
  if (c.stop == TStop::NeitherComesBack) {
    EXPECT_EQ(main->Gis(), nullptr);
    EXPECT_EQ(main->CalcState(), CalcNoProject);
    EXPECT_FALSE(main->Actions().MISave->isEnabled());
    EXPECT_TRUE(ReadBytes(Path("игла-лаб.hex")) == lattice);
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
    ::testing::Values(
        TStopCase{"a picture in the way at the first", TStop::PictureInTheWayAtFirst, false,
                  "остановлен, проект остался прежним"},
        TStopCase{"a picture in the way part way, with changes", TStop::PictureInTheWayPartWay, true,
                  "остановлен, проект остался прежним"},
        TStopCase{"a full medium at the first picture", TStop::FullMediumAtFirst, false,
                  "остановлен, проект остался прежним"},
        TStopCase{"a full medium part way", TStop::FullMediumPartWay, false, "остановлен, проект остался прежним"},
        TStopCase{"cancelled after the first step, with changes", TStop::Cancel, true, ""},
        TStopCase{"no room for the copy of the project", TStop::CopyNotWritten, false, "Ошибка записи в файл"},
        TStopCase{"a copy that cannot be read back, with changes", TStop::CopyDamaged, true, "остались в его копии"},
        TStopCase{"neither the copy nor the project's file can be read back, with changes", TStop::NeitherComesBack,
                  true, "он закрыт"}),
    CaseName());

} // namespace
