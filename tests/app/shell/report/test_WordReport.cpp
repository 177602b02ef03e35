// The report: the commands it sends for the values, materials and pictures,
// the .docx the program's word processor writes, the options dialog and the
// two menu commands with their failure message.
#include "report/RecordingWordBasic.h"
#include "shell/actions/MainActions.h"
#include "support/MenuPath.h"
#include "support/ProjectTestSupport.h"

#include "base/FormSimpleView.h"
#include "model/FormBitModel.h"
#include "shell/report/DocxWordBasic.h"
#include "shell/report/FormReportOptions.h"
#include "shell/report/PrintSystem.h"
#include "shell/report/ReportFile.h"
#include "shell/report/WordReport.h"

#include <korvane.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QListWidget>
#include <QProcess>
#include <QSaveFile>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QXmlStreamReader>

#include <zip.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include "../../../support/CaseName.h"
#include "../../../support/EnvironmentVariable.h"

namespace {

using namespace projecttest;
using menupath::TriggerThroughMenus;

// One value and the exact commands InsertNumber must send for it.
struct TNumberCase {
  double value;
  QStringList commands;
};

class ReportNumberTest : public ::testing::TestWithParam<TNumberCase> {};

TEST_P(ReportNumberTest, ThreeDigitsAndARaisedExponent) {
  TRecordingWordBasic word;
  InsertNumber(word, GetParam().value);
  EXPECT_EQ(word.log, GetParam().commands);
}

// Plain values such as 3 and 0.0015 are one Insert each. 1.5e-05, 123456 and 2e+08 become a
// mantissa of at most three significant digits (123456 gives 1.23), then ·10, then the exponent
// inserted between two Superscript commands.
INSTANTIATE_TEST_SUITE_P(
    Values, ReportNumberTest,
    ::testing::Values(
        TNumberCase{3, {"Insert \"3\""}}, TNumberCase{0.0015, {"Insert \"0.0015\""}},
        TNumberCase{1.5e-05, {"Insert \"1.5\"", "Insert \"·10\"", "Superscript", "Insert \"-5\"", "Superscript"}},
        TNumberCase{123456, {"Insert \"1.23\"", "Insert \"·10\"", "Superscript", "Insert \"5\"", "Superscript"}},
        TNumberCase{2e+08, {"Insert \"2\"", "Insert \"·10\"", "Superscript", "Insert \"8\"", "Superscript"}}),
    CaseName());

// A solid dark blue RGB32 picture of the given size, for windows that are meant to have something
// to paste.
QImage Filled(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::darkBlue);
  return image;
}

// The picture callback captures its own copy of the image, so each call returns that same image
// after the argument is gone.
TReportWindow Window(bool inReport, const QString& title, QImage image = Filled(40, 30)) {
  TReportWindow window;
  window.inReport = inReport;
  window.title = title;
  window.picture = [image] { return image; };
  return window;
}

// The captions of the caption rows, one list per row.
std::vector<QStringList> CaptionRows(const QStringList& log) {
  // A caption row starts at each TableInsertTable 0, 2, 1 and runs to the next LineDown; every
  // Insert in between is one caption, unwrapped as Text does. A log without such a table gives an
  // empty vector.
  std::vector<QStringList> rows;
  for (qsizetype k = 0; k < log.size(); ++k) {
    if (log[k] != "TableInsertTable 0, 2, 1")
      continue;
    QStringList row;
    for (qsizetype j = k + 1; j < log.size() && log[j] != "LineDown"; ++j)
      if (log[j].startsWith("Insert \""))
        row << log[j].mid(8, log[j].size() - 9);
    rows.push_back(row);
  }
  return rows;
}

// included says for each window whether it is in the report; rows lists the caption rows the
// report must show.
struct TPictureCase {
  const char* name;
  std::vector<bool> included; // from the highest MDI index down
  bool numbering;
  std::vector<QStringList> rows;
};

class ReportPictureTest : public ::testing::TestWithParam<TPictureCase> {};

TEST_P(ReportPictureTest, TwoToARowWithCaptionRows) {
  const TPictureCase& c = GetParam();
  std::vector<TReportWindow> windows;
  // Titles follow the same order as included, so c has the highest MDI index; titles has three
  // entries, as many as every case has windows.
  const char* titles[] = {"c", "b", "a"};
  for (size_t k = 0; k < c.included.size(); ++k)
    windows.push_back(Window(c.included[k], titles[k]));
  TRecordingWordBasic word;
  // Empty values, so only the pictures differ between cases; numbering puts Рис. and the number
  // before each caption.
  BuildWordReport(word, TReportValues(), windows, c.numbering);
  EXPECT_EQ(CaptionRows(word.log), c.rows);
  // Each caption stands for one pasted picture, so the EditPaste count must equal the captions
  // summed over all rows, for example 3 in AllThree.
  size_t pictures = 0;
  for (const QStringList& row : c.rows)
    pictures += static_cast<size_t>(row.size());
  EXPECT_EQ(static_cast<size_t>(word.log.count("EditPaste")), pictures);
}

// Two pictures to a row, numbered in the order the windows come. A left-out window takes no
// number, so in OnlyTheMiddle b is Рис. 1, and without numbering the bare titles remain.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportPictureTest,
    ::testing::Values(TPictureCase{"AllThree", {true, true, true}, true, {{"Рис. 1 c", "Рис. 2 b"}, {"Рис. 3 a"}}},
                      TPictureCase{"LastLeftOut", {true, true, false}, true, {{"Рис. 1 c", "Рис. 2 b"}}},
                      TPictureCase{"None", {false, false, false}, true, {}},
                      TPictureCase{"OnlyTheMiddle", {false, true, false}, true, {{"Рис. 1 b"}}},
                      TPictureCase{"NoNumbering", {true, true, true}, false, {{"c", "b"}, {"a"}}}),
    [](const ::testing::TestParamInfo<TPictureCase>& info) { return std::string(info.param.name); });

TEST(ReportPictures, WindowsWithoutAPictureTakeNoPlaceAndSizeFollowsTheWindow) {
  std::vector<TReportWindow> windows{Window(true, "empty", QImage()), Window(true, "flat", Filled(0, 10)),
                                     Window(true, "wide", Filled(200, 100))};
  TRecordingWordBasic word;
  BuildWordReport(word, TReportValues(), windows, true);
  // Only the 200×100 window has a picture; the null image and the zero-width one get no caption
  // and use up no number.
  EXPECT_EQ(CaptionRows(word.log), (std::vector<QStringList>{{"Рис. 1 wide"}}));
  // The first EditPaste belongs to wide, the only picture; the commands around it are checked.
  const qsizetype paste = word.log.indexOf("EditPaste");
  ASSERT_GT(paste, 2);
  // A tab, then the paste between two GetSelStartPos calls (0 and 1 from the recorder), then a
  // selection from 0 to 1. The width of 8.5 cm and height of 4.25 cm keep the 200:100 ratio.
  EXPECT_EQ(
      word.log.mid(paste - 2, 6),
      (QStringList{"Insert \"\t\"", "GetSelStartPos", "EditPaste", "GetSelStartPos", "SetSelRange 0, 1",
                   "FormatPicture 1, \"-0.25 cm\", \"-0.25 cm\", \"-0.25 cm\", \"-0.25 cm\", 100, 100, \"8.5 cm\", "
                   "\"4.25 cm\""}));
  // After the formatting the cursor moves past the picture, so the next caption is not inserted
  // into it.
  EXPECT_EQ(word.log[paste + 4], "CharRight");
}

// The header and the parameters cell of a generator with a spark gap, command
// by command.
TEST(ReportCommands, HeaderAndParametersCell) {
  // Dim. is each cell count times its cell size in cm: 10·0.001 m = 1, 20·0.002 m = 4 and 30·0.003
  // m = 9, written in the order 1, 9, 4, just as Δl is written as 1, 3, 2 mm.
  TReportValues v;
  v.lastOpenedPath = "/p/run_0002.vzt";
  v.dt = 1e-9;
  v.cellSize1 = 0.001;
  v.cellSize2 = 0.002;
  v.cellSize3 = 0.003;
  v.n1 = 10;
  v.n2 = 20;
  v.n3 = 30;
  v.genU = 1e5;
  v.genC = 1e-9;
  v.genL = 1e-6;
  v.genR0 = 100;
  v.genR1 = 5;
  v.genRT = 2e-9;
  v.genCs = 3e-12;
  TRecordingWordBasic word;
  BuildWordReport(word, v, {}, true);
  // Every Symbol-font character is four commands: ask the font, switch to Symbol, insert the
  // character, then switch back to Arial.
  const QString symbol = "Font$|Font \"Symbol\"|Insert \"%1\"|Font \"Arial\"";
  // times is the Symbol character set between the three dimensions.
  const QString times = symbol.arg(QChar(0xB4));
  const QString expected =
      "FileNew \"Normal\"|FilePageSetup 0, 1, \"2.0 cm\", \"1.5 cm\", \"1.5 cm\", \"1.5 cm\"|"
      "InsertPageNumbers 1, 1, 1|ViewHeader|Font \"Arial\", 10|RightPara|Italic|Insert \"/p/run_0002.vzt\"|Italic|"
      "CloseViewHeaderFooter|Font \"Arial\", 10|TableInsertTable 0, 3, 1|"
      "FormatBordersAndShading 3, 0, 0, 0, 0, 0, 0, 0|TableSelectTable|Font \"Arial\", 10|"
      "FormatTabs \"1.0 cm\", \"1 cm\", 0, 0, 0|FormatTabs \"1.5 cm\", \"1 cm\", 0, 0, 0|"
      "FormatTabs \"3.5 cm\", \"1 cm\", 0, 0, 0|StartOfColumn|StartOfRow|"
      "Underline|Insert \"Параметры\"|Underline|Insert \":\n\"|" +
      symbol.arg("D") +
      "|Insert \"t\"|Insert \"\t=\t\"|Insert \"1\"|Insert \"·10\"|Superscript|Insert \"-9\"|"
      "Superscript|Insert \"\ts\n\"|" +
      symbol.arg("D") + "|Italic|Insert \"l\"|Italic|Insert \"\t=\t\"|Insert \"1\"|" + times + "|Insert \"3\"|" +
      times + "|Insert \"2\"|Insert \"\tmm\n\"|Insert \"Dim.\"|Insert \"\t=\t\"|Insert \"1\"|" + times +
      "|Insert \"9\"|" + times +
      "|Insert \"4\"|Insert \"\tcm\n\"|Underline|Insert \"Генератор\"|Underline|Insert \":\n\"|"
      "Insert \"U\"|Subscript|Insert \"0\"|Subscript|Insert \"\t=\t\"|Insert \"100\"|Insert \"\tkV\n\"|"
      "Insert \"C\"|Subscript|Insert \"0\"|Subscript|Insert \"\t=\t\"|Insert \"1\"|Insert \"\tnF\n\"|"
      "Insert \"L\"|Subscript|Insert \"0\"|Subscript|Insert \"\t=\t\"|Insert \"1\"|Insert \"\tmkH\n\"|"
      "Insert \"R\"|Insert \"\t=\t\"|Insert \"5\"|Insert \"+(\"|Insert \"100\"|Insert \"-\"|Insert \"5\"|"
      "Insert \")·exp(-t/\"|" +
      symbol.arg("q") + "|Insert \")\"|Insert \"\tOm\n\"|" + symbol.arg("q") +
      "|Insert \"\t=\t\"|Insert \"2\"|Insert \"\tns\n\"|"
      "Insert \"C\"|Subscript|Insert \"s\"|Subscript|Insert \"\t=\t\"|Insert \"3\"|Insert \"\tpF\n\"|NextCell";
  // The expectation is split on '|', so no expected command may itself hold a '|'.
  const QStringList lines = expected.split('|');
  // Compared one command at a time, so a failure names the index of the first command that
  // differs. Commands after the parameters cell are left to the next check.
  ASSERT_GE(word.log.size(), lines.size());
  for (qsizetype k = 0; k < lines.size(); ++k)
    ASSERT_EQ(word.log[k], lines[k]) << "command " << k;
  // The results cell begins right after.
  EXPECT_EQ(word.log.mid(lines.size(), 3), (QStringList{"Underline", "Insert \"Результаты\"", "Underline"}));
}

struct TVoltageCase {
  const char* name;
  double tau, genU, genRT;
  const char* heading;
  bool decay; // the spark-gap term and the θ line
};

class ReportVoltageTest : public ::testing::TestWithParam<TVoltageCase> {};

// Only the fields that choose the voltage block are set; genR1 is 5 so the resistance line can be
// recognised.
TEST_P(ReportVoltageTest, OneBlockByTheGeneratorSettings) {
  const TVoltageCase& c = GetParam();
  TReportValues values;
  values.tau = c.tau;
  values.genU = c.genU;
  values.genRT = c.genRT;
  values.genR1 = 5;
  TRecordingWordBasic word;
  BuildWordReport(word, values, {}, true);
  // Exactly one of the three voltage headings must appear, the one the case names.
  for (const char* heading : {"Переменное", "Генератор", "Постоянное"})
    EXPECT_EQ(word.log.contains(QString("Insert \"%1\"").arg(heading)), QString(heading) == c.heading) << heading;
  // The decaying resistance term, starting with +(, appears only with a spark gap.
  EXPECT_EQ(word.log.contains("Insert \"+(\""), c.decay);
  if (QString(c.heading) == "Генератор") {
    // Without the spark gap the generator shows R as the plain R1 of 5 Om.
    EXPECT_EQ(word.Text().contains("R\t=\t5\tOm\n"), !c.decay);
  }
}

// A nonzero tau gives Переменное even with genRT set. With tau 0, a nonzero genU gives Генератор,
// with the decay term only when genRT is nonzero. Everything at 0 gives Постоянное.
INSTANTIATE_TEST_SUITE_P(Settings, ReportVoltageTest,
                         ::testing::Values(TVoltageCase{"RiseTime", 1e-8, 1e5, 1e-9, "Переменное", false},
                                           TVoltageCase{"Generator", 0, 1e5, 0, "Генератор", false},
                                           TVoltageCase{"GeneratorWithSparkGap", 0, 1e5, 1e-9, "Генератор", true},
                                           TVoltageCase{"Constant", 0, 0, 0, "Постоянное", false}),
                         [](const ::testing::TestParamInfo<TVoltageCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(ReportMaterials, HeaderSymbolsAndOneLinePerMaterial) {
  TReportValues values;
  // Two materials of ten fields each, differing only in the first three fields and the last.
  values.materials = {{1, 2.5, 30, 4, 5, 6, 7, 8, 9, 10}, {2, 3.5, 40, 4, 5, 6, 7, 8, 9, 11}};
  TRecordingWordBasic word;
  BuildWordReport(word, values, {}, true);
  // Only the letter of the last header is a Symbol character.
  const qsizetype k = word.log.indexOf("Insert \"k\"");
  ASSERT_GT(k, 0);
  EXPECT_EQ(word.log[k - 1], "Font \"Symbol\"");
  EXPECT_EQ(word.log.mid(k + 1, 2), (QStringList{"Font \"Arial\"", "Insert \", m\""}));
  const QString text = word.Text();
  // Text joins the inserts with nothing between them, so the expectation is the header and value
  // texts run together as they are inserted; only their sequence is checked, not the cell layout.
  EXPECT_TRUE(text.contains("m1\n22.5\n3.530\n40")) << text.toStdString();
  // The last fields of the two materials, 10 and 11, end the text, one line per material.
  EXPECT_TRUE(text.endsWith("10\n11")) << text.toStdString();
}

// A view window with a picture of the given size on copy, or none.
class TPictureCopyView : public TFSimpleView {
public:
  TPictureCopyView(TFMain* main, const QString& caption, QSize size) : TFSimpleView(main, nullptr), size(size) {
    SetUserCaption(caption);
    setWindowTitle(caption);
  }
  // An empty size leaves the clipboard as it was, which is how a window with nothing to copy is
  // modelled.
  void CopyToClipboard() override {
    if (!size.isEmpty())
      QApplication::clipboard()->setImage(Filled(size.width(), size.height()));
  }
  // Saving always answers success and writes nothing.
  bool SaveBitmap(const QString&, QString&) override { return true; }
  QSize size;
};

class ReportCommandTest : public ProjectWindowTest {
protected:
  // Every report in this fixture gets a fresh recording processor carrying the current failAt. Its
  // log lands in lastLog when the report destroys it, and made counts how many processors were
  // asked for.
  void SetUp() override {
    ProjectWindowTest::SetUp();
    main->MINewClick();
    main->SetWordBasicMaker([this] {
      auto word = std::make_unique<TRecordingWordBasic>();
      word->failAt = failAt;
      word->keep = &lastLog;
      ++made;
      return std::unique_ptr<TWordBasic>(std::move(word));
    });
  }
  // The view is created with main as its first argument and handed to main->AddView; the returned
  // pointer serves the test's own checks.
  TPictureCopyView* AddView(const QString& caption, QSize size = QSize(40, 30)) {
    auto* view = new TPictureCopyView(main.get(), caption, size);
    main->AddView(view);
    return view;
  }
  int failAt = -1;
  int made = 0;
  QStringList lastLog;
};

TEST_F(ReportCommandTest, PreviewAndPrintAfterTheOptionsDialog) {
  AddView("first");
  AddView("info", QSize());
  AddView("third");
  // The clipboard already holds an image, so a window that copies nothing could only show a
  // picture by taking this one.
  QApplication::clipboard()->setImage(Filled(5, 5));
  // 1 is the dialog result after OK, as the options test shows; 2 is the result after Escape.
  calls.dialogAnswers = {1};
  ASSERT_TRUE(TriggerThroughMenus(*main, main->Actions().MIReportWord));
  // One processor per report command.
  ASSERT_EQ(made, 1);
  EXPECT_EQ(lastLog.front(), "FileNew \"Normal\"");
  // Viewing ends with AppShow, whereas printing ends with Fileprint, FileClose 2 and FileExit.
  EXPECT_EQ(lastLog.back(), "AppShow");
  // The window whose copy gives nothing is left out, not given the old clipboard.
  EXPECT_EQ(CaptionRows(lastLog), (std::vector<QStringList>{{"Рис. 1 third", "Рис. 2 first"}}));

  calls.dialogAnswers = {1};
  ASSERT_TRUE(TriggerThroughMenus(*main, main->Actions().MIReportPrint));
  ASSERT_EQ(made, 2);
  EXPECT_EQ(lastLog.mid(lastLog.size() - 3), (QStringList{"Fileprint", "FileClose 2", "FileExit"}));

  // A cancelled dialog writes nothing.
  ASSERT_TRUE(TriggerThroughMenus(*main, main->Actions().MIReportWord));
  // No dialog answer is queued this time, so no processor is made and no message appears.
  EXPECT_EQ(made, 2);
  EXPECT_TRUE(calls.messages.empty());
}

TEST_F(ReportCommandTest, EveryFailedCommandEndsWithTheMessage) {
  AddView("view");
  // A complete report on a recorder that never fails gives the number of commands; AppShow is
  // added because viewing sends it after building.
  TRecordingWordBasic full;
  main->BuildReport(full);
  full.AppShow();
  // Fails at each command in turn, from FileNew to the final AppShow.
  for (int n = 0; n < static_cast<int>(full.log.size()); ++n) {
    failAt = n;
    calls.messages.clear();
    main->ShowWordReport();
    // Whatever command fails, the outcome is one critical message with the same text and caption.
    ASSERT_EQ(calls.messages.size(), 1u) << n;
    EXPECT_EQ(calls.messages[0].text, "Невозможно создать документ отчета.");
    EXPECT_EQ(calls.messages[0].caption, "Ошибка");
    EXPECT_EQ(calls.messages[0].icon, QMessageBox::Critical);
    // The kept log holds exactly the n commands before the failing one.
    EXPECT_EQ(lastLog.size(), n);
  }
}

TEST_F(ReportCommandTest, ValuesOfTheModelWithoutElectrodesShowNoVoltage) {
  auto* model = dynamic_cast<TFBitModel*>(main->Model());
  ASSERT_NE(model, nullptr);
  THeap* heap = model->GetEngine();
  const int32_t electrodes = heap->ElectrodeCount;
  // The electrode count is put back right after collecting, so the rest of the test sees the
  // engine as it was.
  heap->ElectrodeCount = 0;
  const TReportValues values = CollectReportValues(*model, "p.vzt");
  heap->ElectrodeCount = electrodes;
  // With no electrodes the highest voltage is 0.
  EXPECT_EQ(values.u0max, 0.0);
  EXPECT_EQ(values.lastOpenedPath, "p.vzt");
  EXPECT_EQ(values.n1, heap->N1);
  EXPECT_EQ(values.materials.size(), static_cast<size_t>(heap->MaterialCount));
}

TEST_F(ReportCommandTest, WithoutAModelTheReportEndsWithTheMessage) {
  // With the project closed there is no model; the dialog is answered OK and the report still ends
  // in the failure message.
  main->CloseProject();
  calls.dialogAnswers = {1};
  ASSERT_TRUE(TriggerThroughMenus(*main, main->Actions().MIReportWord));
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_EQ(calls.messages[0].text, "Невозможно создать документ отчета.");
}

// The needle model whose worker, once armed, stops inside a step after the
// engine has written its statistics, as a long step (the first potential
// solution of a large lattice) keeps the engine busy; the test lets it go.
class TStepHeldModel : public TFBitModel {
public:
  // The engine is set up as the needle model before any step runs.
  TStepHeldModel() { SetUpNeedle(*GetEngine()); }
  // Release comes first, so a worker still waiting inside CalculateStep can leave it before Abort
  // and the teardown.
  ~TStepHeldModel() override {
    Release();
    Abort(false);
  }
  // The base step runs in full first; only after it, and only once per arming, does the step
  // overwrite numbers and wait.
  void CalculateStep() override {
    TFBitModel::CalculateStep();
    // exchange(false) tests and disarms in one move, so exactly one step is held each time armed
    // is set.
    if (!armed.exchange(false))
      return;
    // What the engine holds in the middle of this step: numbers the windows
    // have never shown.
    THeap& engine = *GetEngine();
    engine.ElementCount = 4321;
    engine.AppliedVoltage = 7.77e6;
    engine.Dt = 3.33e-3;
    // inside is set under the same mutex as letGo, so Inside() turns true only once the worker is
    // about to wait.
    std::unique_lock<std::mutex> lock(mutex);
    inside = true;
    // The predicate covers spurious wakeups and a Release that came first, in which case the step
    // does not wait at all.
    released.wait(lock, [this] { return letGo; });
  }
  // letGo is never reset, so after one Release no later armed step waits either.
  void Release() {
    std::lock_guard<std::mutex> lock(mutex);
    letGo = true;
    released.notify_all();
  }
  bool Inside() {
    std::lock_guard<std::mutex> lock(mutex);
    return inside;
  }
  // Set by the test thread and read by the worker, hence atomic.
  std::atomic<bool> armed{false};

private:
  std::mutex mutex;
  std::condition_variable released;
  bool inside = false;
  bool letGo = false;
};

class TStepHeldModelMaker : public TNeedleModelMaker {
public:
  // Keeps a raw pointer so the test can reach the model; the unique_ptr hands ownership to the
  // caller.
  std::unique_ptr<TFModel> CreateModel(TFMain&) override {
    auto made = std::make_unique<TStepHeldModel>();
    made->UpdateLatticeSize();
    model = made.get();
    return made;
  }
  TStepHeldModel* model = nullptr;
};

// The number as the report writes it.
QString NumberText(double value) {
  // Through InsertNumber, so the expectations use the report's own number format for any value.
  TRecordingWordBasic word;
  InsertNumber(word, value);
  return word.Text();
}

// A report made through the menu while the worker is inside a step: it is
// made at once, without waiting for the step to end, and shows the moment
// the worker last handed over, which the windows show, not the engine record
// that the step is changing.
TEST_F(ReportCommandTest, DuringAStepTheReportShowsTheLastHandedOverMomentAtOnce) {
  TStepHeldModelMaker heldMaker;
  // The next new project is built by the held maker.
  main->SetModelWindowMaker(&heldMaker);
  main->MINewClick();
  TStepHeldModel* model = heldMaker.model;
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(main->Model(), model);
  // StopNever keeps the worker stepping until a step is held.
  model->SetStopMode(TFModel::StopNever);
  ASSERT_TRUE(TriggerThroughMenus(*main, main->Actions().MIrun));
  // Three steps first, so the windows have a handed-over moment before the step is held.
  ASSERT_TRUE(WaitForEvents([&] { return model->GetStepCount() >= 3; }));
  model->armed = true;
  ASSERT_TRUE(WaitForEvents([&] { return model->Inside(); }));
  // What the windows show: the statistics of the last snapshot, taken while the worker waits.
  const TEngineStatistics shown = model->GetSnapshot().StatisticsOfTree();

  // A report that waited for the step would wait for ever: past the wait's
  // limit the step is let go, and the test fails instead of hanging.
  std::atomic<bool> reportMade{false};
  std::atomic<bool> stepLetGo{false};
  // If the report is not made within Nap, the watcher releases the worker and sets stepLetGo, so a
  // report that waits for the step still returns and the test can tell.
  std::thread watch([&] {
    if (!WaitFor([&] { return reportMade.load(); }, Nap)) {
      stepLetGo = true;
      model->Release();
    }
  });
  calls.dialogAnswers = {1};
  const bool triggered = TriggerThroughMenus(*main, main->Actions().MIReportWord);
  reportMade = true;
  watch.join();
  // Released in any case so the worker can end before the project closes; when the watcher has
  // already released it, this only sets letGo again.
  model->Release();
  ASSERT_TRUE(triggered);
  EXPECT_FALSE(stepLetGo) << "the report waited for the worker's step to end";
  EXPECT_EQ(made, 1);

  // The recorder only serves to read the copied log through Text.
  TRecordingWordBasic report;
  report.log = lastLog;
  const QString text = report.Text();
  // Each value must be the shown one in the report's format; the voltage is in kV, hence the
  // factor 0.001.
  EXPECT_TRUE(text.contains("n\t=\t" + NumberText(shown.elementCount) + "\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("U\t=\t" + NumberText(shown.appliedVoltage * 0.001) + "\tkV\nN")) << text.toStdString();
  EXPECT_TRUE(text.contains("Dt\t=\t" + NumberText(shown.dt) + "\ts\n")) << text.toStdString();
  // None of the numbers written inside the held step may appear; 7770 is 7.77e6 V in kV.
  for (double inStep : {4321.0, 7770.0, 3.33e-3})
    EXPECT_FALSE(text.contains("\t=\t" + NumberText(inStep))) << NumberText(inStep).toStdString();
  // Closing the project ends the run before the fixture's teardown.
  main->CloseProject();
}

TEST_F(ReportCommandTest, OptionsListShowsTheStoredTicksAndWritesChoicesOnOk) {
  TPictureCopyView* plain = AddView("plain");
  TPictureCopyView* user = AddView("user");
  TPictureCopyView* titled = AddView("titled");
  // Only titled stays in the report; plain and user are left out below.
  titled->SetReportTitle("Report title");
  user->SetUserCaption("User caption");
  user->setWindowTitle("window caption");
  for (TFSimpleView* view : {static_cast<TFSimpleView*>(plain), static_cast<TFSimpleView*>(user)})
    view->SetInReport(false);
  TFReportOptions& options = *main->ReportOptions();
  // The list runs last added first, so titled is row 0 and plain is row 2.
  options.FillList(main->ViewsLastFirst());
  ASSERT_EQ(options.CLBwins->count(), 3);
  // A report title comes before the user caption, and the user caption before the window title:
  // user shows User caption, not window caption.
  EXPECT_EQ(options.CLBwins->item(0)->text(), "Report title");
  EXPECT_EQ(options.CLBwins->item(1)->text(), "User caption");
  EXPECT_EQ(options.CLBwins->item(2)->text(), "plain");
  EXPECT_EQ(options.CLBwins->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(options.CLBwins->item(1)->checkState(), Qt::Unchecked);
  EXPECT_EQ(options.CLBwins->item(2)->checkState(), Qt::Unchecked);

  // Nothing selected: the menu renames nothing.
  options.RenameSelected();
  EXPECT_TRUE(calls.inputs.empty());
  // Row 0 is titled; the rename prompt starts from its current list text.
  options.CLBwins->setCurrentRow(0);
  calls.inputAnswers = {QString("titled")};
  options.RenameSelected();
  ASSERT_EQ(calls.inputs.size(), 1u);
  EXPECT_EQ(calls.inputs[0].caption, "Переименовать");
  EXPECT_EQ(calls.inputs[0].prompt, "название:");
  EXPECT_EQ(calls.inputs[0].text, "Report title");
  // Ticks change only in the list; the windows keep theirs until OK.
  options.CLBwins->item(0)->setCheckState(Qt::Unchecked);
  options.CLBwins->item(1)->setCheckState(Qt::Checked);
  calls.inputAnswers = {QString("New name")};
  // Renames the item under a point, here the centre of row 1, which is user.
  options.RenameAt(options.CLBwins->visualItemRect(options.CLBwins->item(1)).center());

  // Escape cancels: the windows keep what they had.
  QTest::keyClick(options.CLBwins, Qt::Key_Escape);
  // Escape gives result 2 and leaves every window's title and tick as they were before the dialog.
  EXPECT_EQ(options.result(), 2);
  EXPECT_EQ(titled->ReportTitle(), "Report title");
  EXPECT_TRUE(titled->InReport());
  EXPECT_FALSE(user->InReport());

  // Enter in the list is OK.
  QTest::keyClick(options.CLBwins, Qt::Key_Return);
  // OK writes back the renames and ticks made before the Escape, so the list kept the pending
  // choices across it.
  EXPECT_EQ(options.result(), 1);
  EXPECT_EQ(titled->ReportTitle(), ""); // renamed to its own caption
  EXPECT_EQ(user->ReportTitle(), "New name");
  EXPECT_TRUE(user->InReport());
  EXPECT_FALSE(titled->InReport());
  EXPECT_FALSE(plain->InReport());
}

// A window left out of the report through the dialog is shown left out the
// next time, and OK without a touch keeps it out of the report.
TEST_F(ReportCommandTest, AWindowLeftOutStaysOutWhenOkIsPressedUntouched) {
  AddView("first");
  AddView("second");
  QApplication::clipboard()->setImage(Filled(5, 5));
  TFReportOptions& options = *main->ReportOptions();
  // The dialog is worked as the student works it, its own OK button pressed.
  TActingModalCalls acting;
  // Puts the fixture's modal calls back when the test ends, also after a failed assertion returns
  // early.
  struct TRestore {
    TModalCalls& fixtureCalls;
    ~TRestore() { SetModalCalls(&fixtureCalls); }
  } restore{calls};
  SetModalCalls(&acting);
  // While the dialog is up it unticks row 1 and presses OK itself, instead of taking a scripted
  // answer.
  acting.whileShown = [&](QDialog*) {
    options.CLBwins->item(1)->setCheckState(Qt::Unchecked); // "first"
    options.Bok->click();
  };
  // 1 is what the modal call returns after the dialog's own OK.
  acting.dialogAnswers = {1};
  ASSERT_TRUE(TriggerThroughMenus(*main, main->Actions().MIReportWord));
  EXPECT_EQ(CaptionRows(lastLog), (std::vector<QStringList>{{"Рис. 1 second"}}));
  std::vector<Qt::CheckState> shown;
  acting.whileShown = [&](QDialog*) {
    for (int k = 0; k < options.CLBwins->count(); ++k)
      shown.push_back(options.CLBwins->item(k)->checkState());
    options.Bok->click();
  };
  acting.dialogAnswers = {1};
  ASSERT_TRUE(TriggerThroughMenus(*main, main->Actions().MIReportWord));
  // The second dialog shows second ticked and first unticked, carried over from the first OK.
  EXPECT_EQ(shown, (std::vector<Qt::CheckState>{Qt::Checked, Qt::Unchecked}));
  EXPECT_EQ(CaptionRows(lastLog), (std::vector<QStringList>{{"Рис. 1 second"}}));
}

struct TReportNameCase {
  const char* name;
  const char* project; // relative to the test folder; "" for a name without a folder
  std::vector<const char*> taken;
  const char* expected; // relative to the test folder
};

class ReportFileNameTest : public ::testing::TestWithParam<TReportNameCase> {};

TEST_P(ReportFileNameTest, BesideTheProjectNamedAfterItAndTheDay) {
  const TReportNameCase& c = GetParam();
  QTemporaryDir dir;
  // p/other is the fallback folder passed to ReportFileName for projects never saved or whose
  // folder is gone.
  ASSERT_TRUE(QDir(dir.path()).mkpath("p/other"));
  // Creating the taken names makes them exist, so the next free number must be found.
  for (const char* name : c.taken)
    QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
  // Only a name with a slash is placed in the temporary folder; Новый stays a bare name.
  const QString project = QString(c.project).contains('/') ? dir.filePath(c.project) : QString(c.project);
  // A fixed day keeps the expected names the same on every run.
  EXPECT_EQ(ReportFileName(project, dir.filePath("p/other"), QDate(2026, 3, 9)), dir.filePath(c.expected));
}

// The report goes beside the project, named after it and the day. Taken names push it to the first
// free (n), here (3). A bare name or a missing folder sends it to the fallback folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportFileNameTest,
    ::testing::Values(TReportNameCase{"Saved", "p/run.vzt", {}, "p/run - отчет 2026-03-09.docx"},
                      TReportNameCase{"Taken",
                                      "p/run.vzt",
                                      {"p/run - отчет 2026-03-09.docx", "p/run - отчет 2026-03-09 (2).docx"},
                                      "p/run - отчет 2026-03-09 (3).docx"},
                      TReportNameCase{"NeverSaved", "Новый", {}, "p/other/Новый - отчет 2026-03-09.docx"},
                      TReportNameCase{"FolderGone", "gone/run.vzt", {}, "p/other/run - отчет 2026-03-09.docx"}),
    [](const ::testing::TestParamInfo<TReportNameCase>& info) { return std::string(info.param.name); });

TEST(ReportPictures, LaidOutAtTheNormalSizeOrWidenedToBeRead) {
  // 640×480 and 1200×300 stay as they are. Narrower than 400 is widened to 400 with the ratio
  // kept: 120×100 gives 400×333 (100·400/120 is 333.3) and 100×400 gives 400×1600.
  EXPECT_EQ(PrintLayoutSize(QSize(640, 480)), QSize(640, 480));
  EXPECT_EQ(PrintLayoutSize(QSize(1200, 300)), QSize(1200, 300));
  EXPECT_EQ(PrintLayoutSize(QSize(120, 100)), QSize(400, 333));
  EXPECT_EQ(PrintLayoutSize(QSize(100, 400)), QSize(400, 1600));
  // Even an empty size is laid out 400 wide.
  EXPECT_EQ(PrintLayoutSize(QSize()).width(), 400);
  // At PrintScale even a 1×1 picture reaches at least 600 wide.
  EXPECT_GE(PrintLayoutSize(QSize(1, 1)).width() * PrintScale, 600);
}

// The report of a saved project through the menu, with the program's own
// word processor: where it goes, with which mode, and what the student is told.
class ReportFileTest : public ProjectWindowTest {
protected:
  void SetUp() override {
    ProjectWindowTest::SetUp();
    main->MINewClick();
    // Names the project run.vzt in the temporary folder so the report goes beside it.
    main->UpdateCaption(dir.filePath("run.vzt"));
  }
  void TearDown() override {
    // Clears the default printer probe so later tests do not see this fixture's printer.
    SetDefaultPrinterProbe({});
    ProjectWindowTest::TearDown();
  }
  QString Expected(int n = 1) const {
    // Today's expected report name; n above 1 adds " (n)" before the extension.
    const QString base = dir.filePath("run - отчет " + QDate::currentDate().toString("yyyy-MM-dd"));
    return n == 1 ? base + ".docx" : QString("%1 (%2).docx").arg(base).arg(n);
  }
  // A stand-in for LibreOffice that notes its arguments and ends with the
  // status; held, it first waits until the file "release" appears (and gives
  // up with the status 3 after a minute). Under a shell that is not there it
  // cannot be started at all.
  void FakeOffice(int status, bool held = false, const QString& shell = "/bin/sh") {
    ASSERT_TRUE(QDir(dir.path()).mkpath("bin"));
    QFile script(dir.filePath("bin/soffice"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // printf '%s\n' writes each argument on its own line into args.
    QString text = QString("#!%1\nprintf '%s\\n' \"$@\" > '%2'\n").arg(shell, dir.filePath("args"));
    if (held)
      text += QString("n=0\nwhile [ ! -e '%1' ]; do\n  [ $n -ge 1200 ] && exit 3\n  /bin/sleep 0.05\n  n=$((n+1))\n"
                      "done\n")
                  .arg(dir.filePath("release"));
    script.write((text + QString("exit %1\n").arg(status)).toUtf8());
    script.close();
    // Executable for the owner, so the report can start it through PATH.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    // PATH holds only bin, so the soffice found is this script.
    path.Set(QFile::encodeName(dir.filePath("bin")));
  }

  QStringList OfficeArguments() const {
    QFile args(dir.filePath("args"));
    // No args file gives an empty list; empty lines are dropped.
    if (!args.open(QIODevice::ReadOnly))
      return {};
    return QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  TEnvironmentVariable path{"PATH"};
};

TEST_F(ReportFileTest, ShownBesideTheProjectAndSaidWhereWhenNothingOpensIt) {
  // The desktop cannot open URLs, and PATH has no soffice, so nothing opens the report.
  calls.urlsOpen = false;
  path.Set(QFile::encodeName(dir.filePath("nowhere")));
  calls.dialogAnswers = {1};
  ASSERT_TRUE(TriggerThroughMenus(*main, main->Actions().MIReportWord));
  ASSERT_TRUE(QFileInfo::exists(Expected()));
  ASSERT_EQ(calls.urls.size(), 1u);
  EXPECT_EQ(calls.urls[0].toLocalFile(), Expected());
  ASSERT_EQ(calls.messages.size(), 1u);
  // Information, not a warning, and the text names the file.
  EXPECT_EQ(calls.messages[0].icon, QMessageBox::Information);
  EXPECT_TRUE(calls.messages[0].text.contains(Expected())) << calls.messages[0].text.toStdString();
  // The mode other saved files get.
  QSaveFile saved(dir.filePath("saved"));
  ASSERT_TRUE(saved.open(QIODevice::WriteOnly));
  ASSERT_TRUE(saved.commit());
  // The report's mode must equal that of a file written with QSaveFile in the same folder.
  EXPECT_EQ(QFileInfo(Expected()).permissions(), QFileInfo(dir.filePath("saved")).permissions());

  // The next report of the day does not overwrite the first; opened, it says nothing.
  calls.urlsOpen = true;
  calls.dialogAnswers = {1};
  ASSERT_TRUE(TriggerThroughMenus(*main, main->Actions().MIReportWord));
  EXPECT_TRUE(QFileInfo::exists(Expected(2)));
  // Still only the first message: the opened second report adds none.
  EXPECT_EQ(calls.messages.size(), 1u);
}

// "Просмотр": the desktop's program for .docx shows the report; where the
// desktop has none, LibreOffice does, and only without either is the student
// told that nothing opens it.
TEST_F(ReportFileTest, ShownWithLibreOfficeWhereTheDesktopHasNoProgramForIt) {
  struct {
    const char* name;
    bool desktopOpens;
    const char* office; // the shell of the stand-in; empty: none installed
    const char* says;   // empty: no message
  } cases[] = {{"the desktop opens it", true, "/bin/sh", ""},
               {"LibreOffice opens it", false, "/bin/sh", ""},
               {"nothing opens it", false, "", "нет программы, которая открывает документы .docx"},
               {"LibreOffice does not start", false, "/nowhere/sh", "LibreOffice не удалось запустить"}};
  int n = 0;
  // Each case writes one more report, so the n-th case expects the (n) name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(dir.filePath("args"));
    // An empty shell points PATH at a folder without soffice; /nowhere/sh gives a script that
    // cannot be started.
    if (*c.office)
      ASSERT_NO_FATAL_FAILURE(FakeOffice(0, false, QString::fromUtf8(c.office)));
    else
      path.Set(QFile::encodeName(dir.filePath("nowhere")));
    calls.urlsOpen = c.desktopOpens;
    calls.urls.clear();
    calls.messages.clear();
    calls.dialogAnswers = {1};
    ASSERT_TRUE(TriggerThroughMenus(*main, main->Actions().MIReportWord));
    ++n;
    ASSERT_TRUE(QFileInfo::exists(Expected(n)));
    // The desktop is always asked first.
    ASSERT_EQ(calls.urls.size(), 1u);
    EXPECT_EQ(calls.urls[0].toLocalFile(), Expected(n));
    // Only the script under /bin/sh actually runs and writes args.
    const bool byOffice = !c.desktopOpens && QString::fromUtf8(c.office) == "/bin/sh";
    if (byOffice) {
      ASSERT_TRUE(WaitForEvents([&] { return QFileInfo::exists(dir.filePath("args")); }));
      // The file may be there before the stand-in has written it.
      ASSERT_TRUE(WaitForEvents([&] { return !OfficeArguments().isEmpty(); }));
      EXPECT_EQ(OfficeArguments(), QStringList{Expected(n)});
    } else {
      // 300 ms without an args file is taken as LibreOffice not having run.
      EXPECT_FALSE(
          WaitForEvents([&] { return QFileInfo::exists(dir.filePath("args")); }, std::chrono::milliseconds(300)));
    }
    if (*c.says) {
      ASSERT_EQ(calls.messages.size(), 1u);
      EXPECT_TRUE(calls.messages[0].text.contains(QString::fromUtf8(c.says))) << calls.messages[0].text.toStdString();
      EXPECT_TRUE(calls.messages[0].text.contains(Expected(n))) << calls.messages[0].text.toStdString();
    } else {
      EXPECT_TRUE(calls.messages.empty()) << calls.messages.front().text.toStdString();
    }
  }
}

// Printing asks the print system for its default printer: LibreOffice ends
// well also when there is none, so that alone cannot tell success.
TEST_F(ReportFileTest, PrintingSaysWhereItWentAndWhyNot) {
  struct {
    int office;          // -1: none installed
    const char* printer; // empty: no printer set up
    QMessageBox::Icon icon;
    const char* says;
  } cases[] = {{0, "Kabinet", QMessageBox::Information, "отправлен на печать"},
               {1, "Kabinet", QMessageBox::Warning, "LibreOffice"},
               {-1, "Kabinet", QMessageBox::Warning, "LibreOffice"},
               {0, "", QMessageBox::Warning, "не настроен принтер"}};
  int n = 0;
  for (const auto& c : cases) {
    const QString printer = QString::fromUtf8(c.printer);
    // The probe answers the default printer's name; an empty name means none is set up.
    SetDefaultPrinterProbe([printer] { return printer; });
    QFile::remove(dir.filePath("args"));
    if (c.office >= 0)
      ASSERT_NO_FATAL_FAILURE(FakeOffice(c.office));
    else
      path.Set(QFile::encodeName(dir.filePath("nowhere")));
    calls.messages.clear();
    calls.dialogAnswers = {1};
    ASSERT_TRUE(TriggerThroughMenus(*main, main->Actions().MIReportPrint));
    ++n;
    // Printing tells its outcome later, so the test waits for the message, then handles posted
    // events to see that no second one follows.
    ASSERT_TRUE(WaitForEvents([&] { return !calls.messages.empty(); })) << c.office << c.printer;
    ProcessPostedEvents();
    ASSERT_EQ(calls.messages.size(), 1u) << c.office << c.printer;
    const QString text = calls.messages[0].text;
    EXPECT_EQ(calls.messages[0].icon, c.icon) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
    EXPECT_TRUE(text.contains(Expected(n))) << text.toStdString();
    EXPECT_FALSE(text.contains("Word"));
    // LibreOffice runs only when there is a printer to send the report to.
    const bool ran = c.office >= 0 && !printer.isEmpty();
    EXPECT_EQ(QFileInfo::exists(dir.filePath("args")), ran) << text.toStdString();
    if (ran) {
      if (c.icon == QMessageBox::Information) {
        EXPECT_TRUE(text.contains(printer)) << text.toStdString();
      }
      QFile args(dir.filePath("args"));
      ASSERT_TRUE(args.open(QIODevice::ReadOnly));
      // LibreOffice gets --headless, -p and the report file, nothing else.
      EXPECT_EQ(QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts),
                (QStringList{"--headless", "-p", Expected(n)}));
    }
  }
}

// The command is over while LibreOffice still prints: the window is usable,
// and the outcome is told when LibreOffice has ended.
TEST_F(ReportFileTest, PrintingLeavesTheWindowUsableUntilItsOutcome) {
  SetDefaultPrinterProbe([] { return QString("Kabinet"); });
  // Held: the script waits for release, so the printing is still under way.
  ASSERT_NO_FATAL_FAILURE(FakeOffice(0, true));
  calls.dialogAnswers = {1};
  ASSERT_TRUE(TriggerThroughMenus(*main, main->Actions().MIReportPrint));
  ASSERT_TRUE(WaitForEvents([&] { return QFileInfo::exists(dir.filePath("args")); }));
  EXPECT_TRUE(calls.messages.empty()) << calls.messages.front().text.toStdString();
  // Meanwhile the student goes on working: another command runs and ends.
  calls.dialogAnswers = {2};
  EXPECT_TRUE(TriggerThroughMenus(*main, main->Actions().MIReportWord));
  EXPECT_TRUE(calls.messages.empty()) << calls.messages.front().text.toStdString();

  // Creating release lets the script exit with 0; only then is the outcome told.
  QFile release(dir.filePath("release"));
  ASSERT_TRUE(release.open(QIODevice::WriteOnly));
  release.close();
  ASSERT_TRUE(WaitForEvents([&] { return !calls.messages.empty(); }));
  EXPECT_EQ(calls.messages[0].icon, QMessageBox::Information);
  EXPECT_TRUE(calls.messages[0].text.contains(QString::fromUtf8("отправлен на печать")))
      << calls.messages[0].text.toStdString();
}

// The program's own word processor: the document it writes for a report.
TEST(DocxReport, TheDocumentHoldsTextTablesAndPictures) {
  TReportValues values;
  values.lastOpenedPath = "/data/run_0003.vzt";
  values.dt = 1.5e-9;
  values.genU = 2e5;
  values.materials = {{1, 2.5, 30, 4, 5, 6, 7, 8, 9, 10}};
  std::vector<TReportWindow> windows{Window(true, "Объем", Filled(40, 30))};
  TDocxWordBasic word;
  BuildWordReport(word, values, windows, true);
  const QString document = QString::fromUtf8(word.DocumentXml());
  // Headings, the caption, Symbol characters as Unicode, tab stops in twips (7655 is 13.5 cm at
  // 567 per cm) and the picture extent in EMU: 3060000 is 8.5 cm, and 2296800 is 6.38 cm, the
  // 40×30 ratio rounded to hundredths.
  for (const char* expected :
       {"Параметры", "Результаты", "Генератор", "Рис. 1 Объем", "κ</w:t>", ", m</w:t>", "Δ</w:t>", "w:pos=\"2552\"",
        "<w:tab w:val=\"center\" w:pos=\"7655\"/>", "cx=\"3060000\" cy=\"2296800\"", "w:val=\"superscript\"", "<w:tbl>",
        "w:top=\"1134\"", "<w:bottom w:val=\"single\" w:sz=\"8\""})
    EXPECT_TRUE(document.contains(QString::fromUtf8(expected))) << expected;
  // Each part must be well-formed XML; reading it to the end lets QXmlStreamReader report any
  // error.
  for (const QByteArray& part : {word.DocumentXml(), word.HeaderXml(), word.FooterXml()}) {
    QXmlStreamReader reader(part);
    while (!reader.atEnd())
      reader.readNext();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
  }
  EXPECT_TRUE(QString::fromUtf8(word.HeaderXml()).contains("/data/run_0003.vzt"));
  // The footer holds a PAGE field for the page numbers.
  EXPECT_TRUE(QString::fromUtf8(word.FooterXml()).contains(" PAGE "));

  QTemporaryDir dir;
  const QString file = dir.filePath("report.docx");
  ASSERT_TRUE(word.WriteDocx(file));
  int error = 0;
  // The written file must be a zip archive holding every part named below, the picture among them.
  zip_t* archive = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &error);
  ASSERT_NE(archive, nullptr);
  for (const char* part : {"[Content_Types].xml", "_rels/.rels", "word/document.xml", "word/_rels/document.xml.rels",
                           "word/header1.xml", "word/footer1.xml", "word/media/image1.png"})
    EXPECT_GE(zip_name_locate(archive, part, 0), 0) << part;
  zip_close(archive);
  // A folder that does not exist makes WriteDocx return false.
  EXPECT_FALSE(word.WriteDocx(dir.filePath("missing/report.docx")));
}

TEST(DocxReport, CommandsOutOfPlaceAreRejected) {
  TDocxWordBasic word;
  // Before FileNew nothing may be inserted. After it, NextCell outside a table, FormatPicture with
  // no picture pasted and EditPaste of a null image all throw.
  EXPECT_THROW(word.Insert("x"), EWordBasicError);
  word.FileNew("Normal");
  EXPECT_THROW(word.NextCell(), EWordBasicError);
  EXPECT_THROW(word.FormatPicture(1, "", "", "", "", 100, 100, "8.5 cm", "1 cm"), EWordBasicError);
  EXPECT_THROW(word.EditPaste(QImage()), EWordBasicError);
}

// Where LibreOffice is installed, the document opens in it and its text holds
// the captions and the values.
TEST(DocxReport, LibreOfficeReadsTheDocument) {
  const QString office = QStandardPaths::findExecutable("soffice");
  if (office.isEmpty())
    GTEST_SKIP() << "LibreOffice is not installed";
  TReportValues values;
  values.genU = 2e5;
  TDocxWordBasic word;
  BuildWordReport(word, values, {Window(true, "Объем")}, true);
  QTemporaryDir dir;
  ASSERT_TRUE(word.WriteDocx(dir.filePath("report.docx")));
  // Plain "Text" is written in the locale's encoding, which is not UTF-8 where
  // no locale is set: the filter is asked for UTF-8 by name.
  QProcess convert;
  convert.start(office, {"--headless", "--convert-to", "txt:Text (encoded):UTF8", "--outdir", dir.path(),
                         dir.filePath("report.docx")});
  // Waits at most 120000 ms for the conversion.
  ASSERT_TRUE(convert.waitForFinished(120000));
  QFile text(dir.filePath("report.txt"));
  ASSERT_TRUE(text.open(QIODevice::ReadOnly));
  const QString content = QString::fromUtf8(text.readAll());
  // 200 is genU of 2e5 V written in kV.
  for (const char* expected : {"Параметры", "Генератор", "200", "Рис. 1 Объем"})
    EXPECT_TRUE(content.contains(QString::fromUtf8(expected))) << expected;
}

TEST(DocxReport, ShownDocumentIsWrittenAndOpened) {
  TScriptedModalCalls calls;
  TModalCallsScope scope(calls);
  QTemporaryDir dir;
  // Given a file name, the processor writes the document there when AppShow is called.
  TDocxWordBasic word(dir.filePath("r.docx"));
  BuildWordReport(word, TReportValues(), {}, true);
  word.AppShow();
  // The desktop is asked to open exactly the written file.
  ASSERT_EQ(calls.urls.size(), 1u);
  EXPECT_EQ(calls.urls[0].toLocalFile(), dir.filePath("r.docx"));
  EXPECT_EQ(word.WrittenFile(), dir.filePath("r.docx"));
  EXPECT_TRUE(QFileInfo(word.WrittenFile()).size() > 0);
  // Opened: nothing more to say.
  EXPECT_EQ(word.Feedback().icon, QMessageBox::NoIcon);
}

} // namespace
