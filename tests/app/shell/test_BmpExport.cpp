// The BMP export: picture names, the step files it finds, and the command that
// loads every step file and has the view windows save their pictures.
#include "support/MenuPath.h"
#include "shell/actions/MainActions.h"
#include "support/ProjectTestSupport.h"

#include "base/BitmapFile.h"
#include "base/FormSimpleView.h"
#include "base/WindowKind.h"
#include "shell/BmpExport.h"
#include "shell/FormBMPExportProgress.h"
#include "shell/StepFiles.h"

#include <korvane.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "../../support/CaseName.h"
#include "../../support/EnvironmentVariable.h"
#include "../../support/SmallMedium.h"
#include "../../support/UnwritableSettings.h"

namespace {

using namespace projecttest;

struct TNameCase {
  int32_t id;
  int32_t index;
  const char* name;
};

class BmpExportNameTest : public ::testing::TestWithParam<TNameCase> {};

TEST_P(BmpExportNameTest, IdAndIndexPadded) {
  EXPECT_EQ(BmpExportFileName("out", GetParam().id, GetParam().index), QString("out/") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Cases, BmpExportNameTest,
                         ::testing::Values(TNameCase{7, 12, "f007_0012.bmp"}, TNameCase{1234, 12345, "f1234_12345.bmp"},
                                           TNameCase{1, -1, "f001_00-1.bmp"}, TNameCase{0, 0, "f000_0000.bmp"}),
                         CaseName());

// Picked files go in the order the calculation wrote them: each project's
// steps by number, then the project file, projects apart.
TEST(StepFilesPickedByHand, TakeTheOrderOfTheCalculation) {
  const QStringList picked = {"d/b_0002.vzt", "d/a.vzt",       "d/a_0010.vzt",   "d/b.vzt",
                              "d/a_0009.vzt", "d/a_10000.vzt", "d.v1/a_0001.vzt"};
  EXPECT_EQ(InStepOrder(picked), (QStringList{"d.v1/a_0001.vzt", "d/a_0009.vzt", "d/a_0010.vzt", "d/a_10000.vzt",
                                              "d/a.vzt", "d/b_0002.vzt", "d/b.vzt"}));
}

// A view window that notes the names (and folders) it is asked to save its
// picture under, and writes a small picture there as the views write theirs.
// It takes a kind that projects keep, so that the project read back after an
// export has it again, under its window id.
class TPictureView : public TFSimpleView {
public:
  TPictureView(TFMain* main, QStringList& log, QStringList& folders)
      : TFSimpleView(main, nullptr), log(log), folders(folders) {
    SetTag(WindowKindArrayPlot);
  }
  void CopyToClipboard() override {}
  bool SaveBitmap(const QString& fileName, QString& why) override {
    log << QFileInfo(fileName).fileName();
    folders << QFileInfo(fileName).absolutePath();
    if (onSave)
      onSave();
    QImage picture(8, 8, QImage::Format_RGB888);
    picture.fill(Qt::white);
    return WriteBitmapFile(picture, fileName, why);
  }
  QStringList& log;
  QStringList& folders;
  std::function<void()> onSave;
};

class BmpExportTest : public ProjectWindowTest {
protected:
  void SetUp() override {
    ProjectWindowTest::SetUp();
    store.Views().Register(WindowKindArrayPlot,
                           [this](TFMain& main, TFModel*) { return new TPictureView(&main, log, folders); });
    main->MINewClick();
    main->UpdateCaption(dir.filePath("run.vzt"));
    // The export is a command of the extended menu set.
    main->Actions().MIextended->trigger();
    ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
    out = dir.filePath("out");
  }

  void AddSteps(int count) {
    for (int k = 0; k < count; ++k)
      ASSERT_TRUE(main->SaveStep());
  }

  TPictureView* AddPictureView() {
    auto* view = new TPictureView(main.get(), log, folders);
    main->AddView(view);
    return view;
  }

  // The picture of the window with the id (which outlasts the window read
  // back after an export) under the index.
  QString Name(int32_t windowId, int index) const {
    return QFileInfo(BmpExportFileName(out, windowId, index)).fileName();
  }

  void Export(const std::optional<QString>& startIndex) {
    calls.fileAnswers.push_back(out);
    calls.inputAnswers.push_back(startIndex);
    ASSERT_TRUE(menupath::TriggerThroughMenus(*main, main->Actions().MIBMPProjectExport));
  }

  // The project changed in its model, as before an export that must leave
  // it so.
  struct TChangedProject {
    double genC;
    QString lastOpened;
  };
  TChangedProject ChangeTheProject() {
    THeap* heap = static_cast<TFBitModel*>(main->Model())->GetEngine();
    heap->GenC *= 3;
    main->SetModified(true);
    main->Model()->SetModified(true);
    return {heap->GenC, main->LastOpenedPath()};
  }
  void ExpectTheProjectAsItWas(const TChangedProject& before) const {
    EXPECT_TRUE(main->Modified());
    EXPECT_TRUE(main->Model()->IsModified());
    EXPECT_EQ(static_cast<TFBitModel*>(main->Model())->GetEngine()->GenC, before.genC);
    EXPECT_EQ(main->ProjectFileName(), dir.filePath("run.vzt"));
    EXPECT_EQ(main->LastOpenedPath(), before.lastOpened);
  }

  QString out;
  QStringList log;
  QStringList folders;
};

TEST_F(BmpExportTest, EveryStepFileGivesOneSetOfPicturesFromTheLastWindowDown) {
  AddSteps(3);
  const int32_t low = AddPictureView()->WindowId();
  TPictureView* highView = AddPictureView();
  const int32_t high = highView->WindowId();
  TFBMPExportProgress* progress = main->BmpExportProgress();
  bool blocking = true;
  highView->onSave = [&] {
    blocking = blocking && progress->isVisible() && QApplication::activeModalWidget() == progress;
  };
  Export(QString("0"));
  EXPECT_EQ(log, (QStringList{Name(high, 0), Name(low, 0), Name(high, 1), Name(low, 1), Name(high, 2), Name(low, 2)}));
  EXPECT_EQ(folders.front(), QFileInfo(out).absoluteFilePath());
  EXPECT_EQ(main->ImageIndex(), 3);
  EXPECT_TRUE(blocking);
  EXPECT_FALSE(progress->isVisible());
  // The project holds the data of the last step exported, under its own name.
  EXPECT_EQ(main->ProjectFileName(), dir.filePath("run.vzt"));
}

struct TNoStepCase {
  const char* name;
  // Puts a file named like a step of run.vzt beside it that is none.
  void (*make)(TFMain& main, const QString& folder);
};

class NoStepOfTheProject : public BmpExportTest, public ::testing::WithParamInterface<TNoStepCase> {};

// "Весь рассчет" exports the steps the project's run wrote, in the order of
// their numbers, and no file merely named like one of them.
TEST_P(NoStepOfTheProject, IsNoFrameOfTheCalculation) {
  main->SetStepCounter(9998);
  AddSteps(3);
  GetParam().make(*main, dir.path());
  TPictureView* view = AddPictureView();
  QStringList loaded;
  view->onSave = [&] { loaded << QFileInfo(main->LastOpenedPath()).fileName(); };
  Export(QString("0"));
  EXPECT_EQ(loaded.join(' ').toStdString(), "run_9998.vzt run_9999.vzt run_10000.vzt");
  EXPECT_TRUE(calls.messages.empty()) << calls.messages.front().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, NoStepOfTheProject,
                         ::testing::Values(TNoStepCase{"another project named run_2",
                                                       [](TFMain& main, const QString& folder) {
                                                         ASSERT_TRUE(
                                                             main.WriteProject(QDir(folder).filePath("run_2.vzt")));
                                                       }},
                                           TNoStepCase{"run_0900 storing another counter",
                                                       [](TFMain& main, const QString& folder) {
                                                         ASSERT_TRUE(
                                                             main.WriteProject(QDir(folder).filePath("run_0900.vzt")));
                                                       }},
                                           TNoStepCase{"an empty run_0004",
                                                       [](TFMain&, const QString& folder) {
                                                         QFile empty(QDir(folder).filePath("run_0004.vzt"));
                                                         ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
                                                       }}),
                         CaseName());

TEST_F(BmpExportTest, CancelEndsTheExportAfterTheCurrentFile) {
  AddSteps(4);
  TPictureView* view = AddPictureView();
  const int32_t id = view->WindowId();
  view->onSave = [&] {
    if (log.size() == 2)
      main->BmpExportProgress()->Bcancel->click();
  };
  Export(QString("10"));
  EXPECT_EQ(log, (QStringList{Name(id, 10), Name(id, 11)}));
  EXPECT_EQ(main->ImageIndex(), 12);
}

TEST_F(BmpExportTest, StartIndexFolderAndCancelledQuestions) {
  AddSteps(1);
  AddPictureView();
  main->SetImageIndex(5);
  // A cancelled index question keeps the index.
  Export(std::nullopt);
  EXPECT_EQ(main->ImageIndex(), 6);
  // Text that is no number starts at 0.
  Export(QString("abc"));
  EXPECT_EQ(main->ImageIndex(), 1);
  // The folder browser opens where the last export went; cancelling it ends the command.
  const size_t before = log.size();
  ASSERT_TRUE(menupath::TriggerThroughMenus(*main, main->Actions().MIBMPProjectExport));
  EXPECT_EQ(calls.fileFolders.back(), out);
  EXPECT_EQ(log.size(), before);
  ASSERT_TRUE(menupath::TriggerThroughMenus(*main, main->Actions().MIBMPProjectExport));
  EXPECT_EQ(calls.fileFolders.back(), QString());
}

TEST_F(BmpExportTest, WithoutStepFilesNothingIsWrittenAndTheIndexStays) {
  AddPictureView();
  Export(QString("4"));
  EXPECT_TRUE(log.isEmpty());
  EXPECT_EQ(main->ImageIndex(), 4);
}

// Every step is loaded without one question, also when the project has
// changes; afterwards the project holds its own data and changes again.
TEST_F(BmpExportTest, NoQuestionBetweenTheStepsAndTheProjectAsItWas) {
  AddSteps(3);
  AddPictureView();
  THeap* heap = static_cast<TFBitModel*>(main->Model())->GetEngine();
  const double savedGenC = heap->GenC;
  for (bool changed : {false, true}) {
    log.clear();
    calls.messages.clear();
    heap = static_cast<TFBitModel*>(main->Model())->GetEngine();
    heap->GenC = changed ? savedGenC * 3 : savedGenC;
    main->SetModified(changed);
    main->Gis()->SetModified(false);
    main->Model()->SetModified(changed);
    const QString lastOpened = main->LastOpenedPath();
    Export(QString("0"));
    EXPECT_EQ(log.size(), 3) << changed;
    EXPECT_TRUE(calls.messages.empty()) << calls.messages.front().text.toStdString();
    EXPECT_EQ(main->Modified(), changed);
    EXPECT_EQ(main->Model()->IsModified(), changed);
    EXPECT_FALSE(main->Gis()->IsModified());
    EXPECT_EQ(static_cast<TFBitModel*>(main->Model())->GetEngine()->GenC, changed ? savedGenC * 3 : savedGenC);
    EXPECT_EQ(main->ProjectFileName(), dir.filePath("run.vzt"));
    EXPECT_EQ(main->LastOpenedPath(), lastOpened);
  }
}

// Settings that cannot be written stop no step: every step gives its
// pictures, the project comes back as it was, and the settings are told once,
// after the export.
TEST_F(BmpExportTest, EveryStepWhateverTheSettings) {
  AddSteps(3);
  const int32_t id = AddPictureView()->WindowId();
  const int32_t counter = main->StepCounter();
  TUnwritableSettings settings;
  Export(QString("0"));
  EXPECT_EQ(log, (QStringList{Name(id, 0), Name(id, 1), Name(id, 2)}));
  EXPECT_EQ(main->ProjectFileName(), dir.filePath("run.vzt"));
  EXPECT_EQ(main->StepCounter(), counter);
  EXPECT_TRUE(calls.messages.empty()) << calls.messages.front().text.toStdString();
  // The notice waits for the progress window, which is modal, to close; it
  // looks again a moment later.
  ASSERT_TRUE(WaitForEvents([&] { return !calls.notices.empty(); }));
  ProcessPostedEvents();
  ASSERT_EQ(calls.notices.size(), 1u);
  EXPECT_TRUE(calls.notices[0].text.contains(settings.File())) << calls.notices[0].text.toStdString();
  main.reset();
}

// A step file read as result data is what the file holds: the next load asks nothing.
TEST_F(BmpExportTest, LoadingAStepMarksNothing) {
  // Steps of a paused run carry the lattice, which the load hands to the layers.
  main->Model()->SetStopMode(TFModel::StopOnEvent);
  main->BStartClick();
  ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcPaused; }));
  AddSteps(2);
  main->SetModified(false);
  main->LoadResultFile(main->StepFileName(0));
  EXPECT_FALSE(main->Modified());
  EXPECT_FALSE(main->Gis()->IsModified());
  EXPECT_FALSE(main->Model()->IsModified());
  main->LoadResultFile(main->StepFileName(1));
  EXPECT_TRUE(calls.messages.empty());
  EXPECT_EQ(main->LastOpenedPath(), main->StepFileName(1));
}

// A step file damaged past its head (it still tells its step) says so above
// the progress window, which keeps above the main window only, and the export
// goes on.
TEST_F(BmpExportTest, AFailedStepSaysSoInFrontAndTheExportGoesOn) {
  AddSteps(2);
  const int32_t id = AddPictureView()->WindowId();
  {
    QFile damaged(main->StepFileName(0));
    ASSERT_TRUE(damaged.resize(damaged.size() / 2));
  }
  ASSERT_TRUE(HoldsStepOf(main->ProjectFileName(), 0));
  TFBMPExportProgress* progress = main->BmpExportProgress();
  Export(QString("0"));
  EXPECT_EQ(log, (QStringList{Name(id, 0), Name(id, 1)}));
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_FALSE(progress->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(progress->parentWidget(), main.get());
}

TEST_F(BmpExportTest, NeitherCommandDuringARun) {
  for (QAction* item : {main->Actions().MIBMPProjectExport, main->Actions().MIBMPSelectExport}) {
    main->SetCalcState(CalcNotStarted);
    main->UpdateMenuItems();
    EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
    main->SetCalcState(CalcRunning);
    main->UpdateMenuItems();
    EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
  }
  main->SetCalcState(CalcNotStarted);
  main->UpdateMenuItems();
}

// The student picks steps of the project (and the project file) in the
// project's folder; they are exported in step order, with no question between
// them, and the project stays as it was, changes and all.
TEST_F(BmpExportTest, ChosenFilesAreExportedInStepOrder) {
  AddSteps(4);
  ASSERT_TRUE(main->WriteProject(dir.filePath("run.vzt")));
  TPictureView* view = AddPictureView();
  const int32_t id = view->WindowId();
  QStringList loaded;
  view->onSave = [&] { loaded << QFileInfo(main->LastOpenedPath()).fileName(); };
  const TChangedProject changed = ChangeTheProject();
  calls.messages.clear();

  calls.fileListAnswers.push_back({main->StepFileName(3), dir.filePath("run.vzt"), main->StepFileName(1)});
  calls.fileAnswers.push_back(out);
  calls.inputAnswers.push_back(QString("7"));
  ASSERT_TRUE(menupath::TriggerThroughMenus(*main, main->Actions().MIBMPSelectExport));

  EXPECT_EQ(calls.fileFolders.front(), QFileInfo(dir.filePath("run.vzt")).absolutePath());
  EXPECT_EQ(calls.fileListFilters.front(), main->DialogFilter());
  EXPECT_TRUE(main->DialogFilter().startsWith(QString::fromUtf8("Проекты (*.") + TFMain::ProjectExtension + ")"));
  EXPECT_EQ(loaded, (QStringList{"run_0001.vzt", "run_0003.vzt", "run.vzt"}));
  EXPECT_EQ(log, (QStringList{Name(id, 7), Name(id, 8), Name(id, 9)}));
  EXPECT_EQ(folders.front(), QFileInfo(out).absoluteFilePath());
  EXPECT_EQ(main->ImageIndex(), 10);
  EXPECT_TRUE(calls.messages.empty()) << calls.messages.front().text.toStdString();
  EXPECT_EQ(calls.inputs.size(), 1u);
  ExpectTheProjectAsItWas(changed);
}

// Cancelling the file dialog ends the command before any other question.
TEST_F(BmpExportTest, ACancelledFileChoiceExportsNothing) {
  AddSteps(2);
  AddPictureView();
  main->SetImageIndex(3);
  ASSERT_TRUE(menupath::TriggerThroughMenus(*main, main->Actions().MIBMPSelectExport));
  EXPECT_EQ(calls.fileFolders.size(), 1u);
  EXPECT_TRUE(calls.inputs.empty());
  EXPECT_TRUE(log.isEmpty());
  EXPECT_EQ(main->ImageIndex(), 3);
  EXPECT_FALSE(main->BmpExportProgress()->isVisible());
}

// Without a copy of the project (the temporary folder takes no file) the
// project would come back from its own file: one that has none yet is not
// exported, and the student is told to save it.
TEST_F(BmpExportTest, WithoutACopyAProjectWithoutItsFileIsNotExported) {
  AddSteps(2);
  AddPictureView();
  const QString lastOpened = main->LastOpenedPath();
  ASSERT_TRUE(QDir(dir.path()).mkdir("tmp"));
  const TEnvironmentVariable temp("TMPDIR", QFile::encodeName(dir.filePath("tmp")));
  // The steps changed the project: "Нет" to the save question, which comes
  // alone (no save was asked before it).
  calls.messageAnswers = {QMessageBox::No};
  {
    TCommitCallsScope full(FullMediumUnder(dir.filePath("tmp")));
    Export(QString("0"));
  }
  ASSERT_EQ(calls.messages.size(), 2u);
  EXPECT_EQ(calls.messages[0].buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  const QString told = calls.messages[1].text;
  EXPECT_TRUE(told.contains(QString::fromUtf8("не начат"))) << told.toStdString();
  EXPECT_TRUE(told.contains(dir.filePath("tmp"))) << told.toStdString();
  EXPECT_TRUE(log.isEmpty());
  EXPECT_TRUE(main->Modified());
  EXPECT_EQ(main->ImageIndex(), 0);
  EXPECT_EQ(main->ProjectFileName(), dir.filePath("run.vzt"));
  EXPECT_EQ(main->LastOpenedPath(), lastOpened);
}

// Where the pictures cannot go.
enum class TBlockedFolder { ReadOnly, UnderAFile, ReadOnlyMedium, FullMedium };

struct TBlockedCase {
  const char* name;
  TBlockedFolder folder;
  // The system's reason told.
  int reason;
  // Through "Выбрать файлы" rather than "Весь рассчет".
  bool pickFiles;
};

class BmpExportIntoABlockedFolder : public BmpExportTest, public ::testing::WithParamInterface<TBlockedCase> {};

// A folder that cannot take the pictures is told once, naming it and the
// system's reason, and the export stops: no picture is left there, and the
// project keeps its own data and changes, as after every export.
TEST_P(BmpExportIntoABlockedFolder, SaysSoOnceAndStops) {
  const TBlockedCase& c = GetParam();
  AddSteps(3);
  AddPictureView();
  AddPictureView();
  QString target = out;
  std::unique_ptr<TSmallMedium> medium;
  switch (c.folder) {
  case TBlockedFolder::ReadOnly:
    if (geteuid() == 0)
      GTEST_SKIP() << "root writes into read-only folders; the media cover root";
    ASSERT_EQ(chmod(QFile::encodeName(out).constData(), 0555), 0);
    break;
  case TBlockedFolder::UnderAFile:
    WriteBytes(dir.filePath("plain"), {'x'});
    target = dir.filePath("plain/out");
    break;
  case TBlockedFolder::ReadOnlyMedium:
  case TBlockedFolder::FullMedium:
    medium = std::make_unique<TSmallMedium>(out, "64k");
    if (!medium->Missing().empty())
      GTEST_SKIP() << "no medium can be mounted here: " << medium->Missing();
    ASSERT_TRUE(c.folder == TBlockedFolder::FullMedium ? medium->FillUp() : medium->MakeReadOnly())
        << std::strerror(errno);
    break;
  }
  const TChangedProject changed = ChangeTheProject();
  const int32_t counter = main->StepCounter();
  calls.messages.clear();

  if (c.pickFiles)
    calls.fileListAnswers.push_back({main->StepFileName(0), main->StepFileName(1)});
  calls.fileAnswers.push_back(target);
  calls.inputAnswers.push_back(QString("0"));
  ASSERT_TRUE(menupath::TriggerThroughMenus(*main, c.pickFiles ? main->Actions().MIBMPSelectExport
                                                               : main->Actions().MIBMPProjectExport));

  ASSERT_EQ(calls.messages.size(), 1u);
  const QString text = calls.messages[0].text;
  EXPECT_TRUE(text.contains("\"" + QDir::toNativeSeparators(target) + "\"")) << text.toStdString();
  EXPECT_TRUE(text.contains(qt_error_string(c.reason))) << text.toStdString();
  EXPECT_LE(log.size(), 1) << "the first picture that fails ends the export";
  EXPECT_TRUE(QDir(target).entryList({"*.bmp"}, QDir::Files).isEmpty());
  EXPECT_FALSE(main->BmpExportProgress()->isVisible());
  ExpectTheProjectAsItWas(changed);
  EXPECT_EQ(main->StepCounter(), counter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BmpExportIntoABlockedFolder,
    ::testing::Values(TBlockedCase{"a read-only folder", TBlockedFolder::ReadOnly, EACCES, false},
                      TBlockedCase{"a folder under a plain file", TBlockedFolder::UnderAFile, ENOTDIR, false},
                      TBlockedCase{"a read-only medium, files picked", TBlockedFolder::ReadOnlyMedium, EROFS, true},
                      TBlockedCase{"a full medium", TBlockedFolder::FullMedium, ENOSPC, false},
                      TBlockedCase{"a full medium, files picked", TBlockedFolder::FullMedium, ENOSPC, true}),
    CaseName());

} // namespace
