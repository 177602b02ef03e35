// The array data window as the array frame's "Данные" button opens it: typed,
// pasted and loaded cells reach the array when the window closes, fills and
// builds write into the array from what the grid shows.
#include "MapsTestSupport.h"

#include "base/FormArrayBuildProgress.h"
#include "data/qt/RegistrySettings.h"
#include "data/NoValue.h"
#include "maps/FormArrayData.h"
#include "maps/FormArrayFilling.h"
#include "maps/FrameArray.h"
#include "maps/Stringgrids.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace mapstest;

namespace {

class ArrayDataTest : public TMapsFixture {
protected:
  // A 4 x 3 array named P holding 0 to 11, so cell (i, j) holds j * 4 + i.
  void SetUp() override {
    array = AddArray("P", {"Потенциал"});
    for (int c = 0; c < 12; ++c)
      array->GetData()[c] = c;
    gis.OnChange = [this](void*) { ++changes; };
    // CellLabelMode is global, and one test switches it to centre labels. Resetting it here gives
    // every test index labels.
    CellLabelMode = 0;
  }
  void TearDown() override {
    gis.OnChange = nullptr;
    DestroyArrayData();
  }

  TFArrayData* Window() { return ArrayDataForm(); }
  QTableWidget& Grid() { return *Window()->SGdata; }
  // Rows are stored one after another, four cells each; for example At(2, 1) reads element 6.
  double At(int i, int j) const { return array->GetData()[j * 4 + i]; }

  void OpenThroughFrame(const std::function<int(TFArrayData&)>& act) {
    // fillAnswer goes in by reference, so a test can set it inside act, before it triggers the
    // fill.
    OpenDataThroughFrame<TFArrayData>(acting, *array, act, fillAnswer);
  }

  void Select(int col1, int row1, int col2, int row2) { SelectCells(Grid(), col1, row1, col2, row2); }

  TActingCalls acting;
  TModalCallsScope actingInstalled{acting};
  std::function<int(QDialog*)> fillAnswer;
  TGArray* array = nullptr;
  int changes = 0;
};

// Element 1 is missing, so its grid cell starts empty.
TEST_F(ArrayDataTest, TypedCellsReachTheArrayHoweverTheWindowCloses) {
  array->GetData()[1] = NoValue;
  struct TCase {
    int col, row;
    QString text;
    double stored;
  };
  // "nan" and "inf" begin with no number; a number too large for a double
  // leaves the cell's old value.
  const TCase cases[] = {{1, 1, "", NoValue},   {2, 1, "1,5", 1.5}, {3, 1, "abc", 0},
                         {4, 1, "2.5e3", 2500}, {1, 2, " -7 ", -7}, {2, 3, "3x", 3},
                         {1, 3, "nan", 0},      {2, 2, "-inf", 0},  {3, 3, "1e999", 10}};
  // The same edits are made twice, with the window closing with result 1 and then with result 2.
  // Each close must store the typed cells and send one notice.
  for (int result : {1, 2}) {
    changes = 0;
    OpenThroughFrame([&](TFArrayData& window) {
      EXPECT_EQ(window.windowTitle(), "P");
      // Besides the cases above: a space-padded " -7 " gives -7, "1,5" takes the comma as decimal
      // point, "3x" keeps the leading 3, and "1e999" leaves cell (2, 2) at its old 10.
      EXPECT_EQ(GridCell(Grid(), 2, 1), "") << "the missing value shows empty";
      EXPECT_EQ(GridCell(Grid(), 3, 2), "6");
      for (const TCase& c : cases)
        SetGridCell(Grid(), c.col, c.row, c.text);
      // This 1e6 becomes the drawing maximum, and the typed -7 the minimum.
      SetGridCell(Grid(), 4, 3, "1e6");
      return result;
    });
    for (const TCase& c : cases)
      EXPECT_EQ(At(c.col - 1, c.row - 1), c.stored) << c.text.toStdString();
    EXPECT_EQ(changes, 1) << "closed with " << result;
    // The drawing range follows the new values.
    EXPECT_EQ(array->GetDataMax(), 1e6);
    EXPECT_EQ(array->GetDataMin(), -7);
    // Undoes this round's edits to the last cell and element 1, so the next round starts from the
    // same state.
    array->GetData()[11] = 11;
    array->GetData()[1] = NoValue;
  }
  // Opening and closing without an edit changes nothing.
  changes = 0;
  OpenThroughFrame([](TFArrayData&) { return 1; });
  EXPECT_EQ(changes, 0);
}

TEST_F(ArrayDataTest, ReadOnlyArrayTakesNothingFromTheGrid) {
  // On a read-only array, Bbuild is hidden, PMILoad is disabled and the grid opens with PMIselect
  // checked.
  array->SetReadOnly(true);
  OpenThroughFrame([&](TFArrayData& window) {
    EXPECT_FALSE(window.Bbuild->isVisibleTo(&window));
    EXPECT_FALSE(window.PMILoad->isEnabled());
    EXPECT_TRUE(window.PMIselect->isChecked());
    SetGridCell(Grid(), 1, 1, "99");
    return 1;
  });
  // The typed 99 is dropped: the cell stays 0 and no notice is sent.
  EXPECT_EQ(At(0, 0), 0);
  EXPECT_EQ(changes, 0);
}

// Every value is readable when the window opens, however long it prints.
TEST_F(ArrayDataTest, ColumnsFitTheirValues) {
  // These magnitudes, multiplied by 1 to 12, print with long exponents or many digits. Each data
  // column must be at least as wide as every text it shows.
  const double values[] = {-1.23456789e-05, 123456789.0, -0.000987654321, 3};
  for (int c = 0; c < 12; ++c)
    array->GetData()[c] = values[c % 4] * (c + 1);
  TFArrayData* window = Window();
  window->SetArray(array);
  window->FormShow();
  const QFontMetrics metrics = Grid().fontMetrics();
  // Column and row 0 hold labels, so the checks start at 1.
  for (int col = 1; col < Grid().columnCount(); ++col)
    for (int row = 1; row < Grid().rowCount(); ++row) {
      const QString text = GridCell(Grid(), col, row);
      EXPECT_GE(Grid().columnWidth(col), metrics.horizontalAdvance(text)) << text.toStdString();
    }
}

TEST_F(ArrayDataTest, CellLabelsByIndexOrByCellCentre) {
  auto owned = std::make_unique<TGArray>(&gis, 10, 5, 0);
  // A 10 x 5 array at (100, 200), 50 wide and 20 high, so each cell is 5 wide and 4 high.
  TGArray* placed = Add(std::move(owned), "Q", 100, 200);
  placed->SetRelativeRect(0.1, 0.2, 0.15, 0.22);
  ASSERT_DOUBLE_EQ(placed->GetWorldX(), 100);
  ASSERT_DOUBLE_EQ(placed->GetWorldY(), 200);
  ASSERT_DOUBLE_EQ(placed->GetWorldWidth(), 50);
  ASSERT_DOUBLE_EQ(placed->GetWorldHeight(), 20);
  TFArrayData* window = Window();
  window->SetArray(placed);
  window->FormShow();
  // Index labels count from 0: grid column 10 is cell 9, and row 5 is cell 4.
  EXPECT_EQ(GridCell(Grid(), 1, 0), "0");
  EXPECT_EQ(GridCell(Grid(), 10, 0), "9");
  EXPECT_EQ(GridCell(Grid(), 0, 5), "4");
  window->PMIRangeCell->trigger();
  EXPECT_EQ(CellLabelMode, 1);
  // With centre labels, the first column is at 100 + 5 / 2 = 102.5 and the first row at 200 + 4 /
  // 2 = 202.0, printed with one decimal.
  EXPECT_EQ(GridCell(Grid(), 1, 0), "102.5");
  EXPECT_EQ(GridCell(Grid(), 0, 1), "202.0");
  EXPECT_FALSE(window->PMINumCell->isChecked());
  window->PMINumCell->trigger();
  EXPECT_EQ(GridCell(Grid(), 0, 1), "0");
  window->FormClose();
}

struct TFillCase {
  const char* name;
  QString formula;
  int operation;
  int x1, x2, y1, y2;           // as entered in the dialog, 1-based
  std::vector<double> expected; // the 12 cells after the fill
};

class ArrayFillTest : public ArrayDataTest, public ::testing::WithParamInterface<TFillCase> {};

// Short name for a missing value in the expected tables.
constexpr double N = NoValue;

TEST_P(ArrayFillTest, FillWritesTheRangeIntoTheArray) {
  const TFillCase& c = GetParam();
  // Element 5 is missing, to show how each operation treats a missing cell. Element 0 gets 1, but
  // the 100 typed over it must win.
  array->GetData()[5] = NoValue; // cell (1, 1)
  array->GetData()[0] = 1;
  OpenThroughFrame([&](TFArrayData& window) {
    // Typed but not yet stored: the fill must not lose it.
    SetGridCell(Grid(), 1, 1, "100");
    window.PMIselect->trigger();
    Select(c.x1, c.y1, c.x2, c.y2);
    fillAnswer = [&](QDialog* dialog) {
      auto* fill = dynamic_cast<TFArrayFilling*>(dialog);
      // The dialog opens with the selection ordered, the smaller x first and the larger y last,
      // whatever direction it was dragged.
      EXPECT_EQ(fill->Ex1->value(), std::min(c.x1, c.x2));
      EXPECT_EQ(fill->Ey2->value(), std::max(c.y1, c.y2));
      fill->Ex1->setValue(c.x1);
      fill->Ex2->setValue(c.x2);
      fill->Ey1->setValue(c.y1);
      fill->Ey2->setValue(c.y2);
      fill->Evalue->setText(c.formula);
      fill->CBtype->setCurrentIndex(c.operation);
      return 1;
    };
    window.PMIfilldata->trigger();
    // The fill is stored in the array even though the window then closes with 2.
    return 2;
  });
  for (int k = 0; k < 12; ++k)
    EXPECT_EQ(array->GetData()[k], c.expected[static_cast<size_t>(k)]) << "cell " << k;
  EXPECT_EQ(changes, 1);
}

// x and y are 1-based. With x+y over x 2 to 3 and y 2 to 3, elements 5 and 6 get 4 and 5, and
// elements 9 and 10 get 5 and 6. Subtracting 1 over row 2 leaves the missing element 5 missing.
// nx*10+ny is 4 * 10 + 3 = 43. Dividing by x-2 over row 3 gives 8 / -1 = -8, leaves 9 / 0 missing,
// and gives 10 / 1 = 10.
INSTANTIATE_TEST_SUITE_P(
    Fills, ArrayFillTest,
    ::testing::Values(
        TFillCase{"SetsByCellIndices", "x+y", 0, 2, 3, 2, 3, {100, 1, 2, 3, 4, 4, 5, 7, 8, 5, 6, 11}},
        TFillCase{"ReversedBoundsFillTheSameCells", "x+y", 0, 3, 2, 3, 2, {100, 1, 2, 3, 4, 4, 5, 7, 8, 5, 6, 11}},
        TFillCase{"SubtractLeavesMissingCellsAlone", "1", 2, 1, 4, 2, 2, {100, 1, 2, 3, 3, N, 5, 6, 8, 9, 10, 11}},
        TFillCase{"SizesAsVariables", "nx*10+ny", 0, 4, 4, 1, 1, {100, 1, 2, 43, 4, N, 6, 7, 8, 9, 10, 11}},
        TFillCase{
            "DivisionByZeroLeavesTheCellMissing", "x-2", 4, 1, 3, 3, 3, {100, 1, 2, 3, 4, N, 6, 7, -8, N, 10, 11}}),
    [](const ::testing::TestParamInfo<TFillCase>& info) { return std::string(info.param.name); });

// The incomplete formula "x+" gives one error message; the array stays 0 to 11 and no notice is
// sent.
TEST_F(ArrayDataTest, FormulaThatDoesNotCompileChangesNothing) {
  OpenThroughFrame([&](TFArrayData& window) {
    window.PMIselect->trigger();
    window.PMIselectall->trigger();
    fillAnswer = [](QDialog* dialog) {
      dynamic_cast<TFArrayFilling*>(dialog)->Evalue->setText("x+");
      return 1;
    };
    window.PMIfilldata->trigger();
    return 1;
  });
  ASSERT_EQ(acting.messages.size(), 1u);
  EXPECT_EQ(acting.messages[0].caption, "Ошибка");
  EXPECT_EQ(acting.messages[0].text, "Некорректное выражение");
  for (int k = 0; k < 12; ++k)
    EXPECT_EQ(array->GetData()[k], k);
  EXPECT_EQ(changes, 0);
}

TEST_F(ArrayDataTest, CopyAndPasteKeysMoveCellsToAnotherCorner) {
  OpenThroughFrame([&](TFArrayData& window) {
    EXPECT_FALSE(window.PMIPast->isEnabled());
    // Space is no command: no pattern over the cells.
    window.PMIselect->trigger();
    QTest::keyClick(&Grid(), Qt::Key_Space);
    window.PMIedit->trigger();
    Select(1, 1, 2, 1);
    // Copying writes the row as tab-separated text ending in a newline, and it enables PMIPast.
    QTest::keyClick(&Grid(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "0\t1\n");
    EXPECT_TRUE(window.PMIPast->isEnabled());
    Select(3, 3, 3, 3);
    // Shift+Insert pastes 0 and 1 at (3, 3) and (4, 3), which are elements 10 and 11, and disables
    // PMIPast again.
    QTest::keyClick(&Grid(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_FALSE(window.PMIPast->isEnabled());
    Select(1, 2, 1, 2);
    // Ctrl+V still pastes the clipboard, into elements 4 and 5, even with PMIPast disabled.
    QTest::keyClick(&Grid(), Qt::Key_V, Qt::ControlModifier);
    return 1;
  });
  const std::vector<double> expected = {0, 1, 2, 3, 0, 1, 6, 7, 8, 9, 0, 1};
  for (int k = 0; k < 12; ++k)
    EXPECT_EQ(array->GetData()[k], expected[static_cast<size_t>(k)]) << "cell " << k;
}

TEST_F(ArrayDataTest, SaveAndLoadSelectedCells) {
  QTemporaryDir dir;
  const QString saved = dir.filePath("one.txt");
  const QString loaded = dir.filePath("two.txt");
  {
    QFile file(loaded);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first row holds 7 and 8,5 with a comma decimal. The second row holds an empty field,
    // then 9.
    file.write("7\t8,5\n\t9\n");
  }
  // The file dialogs answer in this order: the save, the load, then a second load that cannot be
  // opened.
  acting.fileAnswers = {saved, loaded, dir.filePath("missing/none.txt")};
  OpenThroughFrame([&](TFArrayData& window) {
    Select(2, 2, 2, 2);
    window.PMISave->trigger();
    // The load starts at the selected cell and writes the whole file, past the one selected cell.
    // It puts 7 and 8.5 into elements 2 and 3, makes element 6 missing from the empty field, and
    // puts 9 into element 7.
    Select(3, 1, 3, 1);
    window.PMILoad->trigger();
    window.PMILoad->trigger(); // cannot be opened: a message, nothing changes
    return 1;
  });
  QFile file(saved);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The saved file holds only the selected cell (2, 2), that is element 5.
  EXPECT_EQ(file.readAll(), "5\n");
  EXPECT_EQ(acting.messages.size(), 1u);
  const std::vector<double> expected = {0, 1, 7, 8.5, 4, 5, N, 9, 8, 9, 10, 11};
  for (int k = 0; k < 12; ++k)
    EXPECT_EQ(array->GetData()[k], expected[static_cast<size_t>(k)]) << "cell " << k;
}

// The next data file dialog opens where the last one chose its file: the
// folder of that file, not the folder above it. A file that cannot be read
// changes nothing.
TEST_F(ArrayDataTest, SaveAndLoadRememberTheChosenFilesFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath("series") && QDir(dir.path()).mkpath("other"));
  {
    QFile file(dir.filePath("other/two.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("7\n");
  }
  const QString series = dir.filePath("series") + "/";
  const QString other = dir.filePath("other") + "/";
  acting.fileAnswers = {series + "values.txt", other + "two.txt", dir.filePath("missing/none.txt")};
  std::vector<std::string> stored;
  OpenThroughFrame([&](TFArrayData& window) {
    Select(1, 1, 1, 1);
    // The folder is read after each command, so the failed third load can be seen leaving it
    // unchanged.
    for (QAction* command : {window.PMISave, window.PMILoad, window.PMILoad}) {
      command->trigger();
      stored.push_back(ReadLastImportFolder().toStdString());
    }
    return 1;
  });
  EXPECT_EQ(stored, (std::vector<std::string>{series.toStdString(), other.toStdString(), other.toStdString()}));
  ASSERT_EQ(acting.fileFolders.size(), 3u);
  EXPECT_EQ(acting.fileFolders[1].toStdString(), series.toStdString()) << "the load dialog opens where the save went";
  EXPECT_EQ(acting.fileFolders[2].toStdString(), other.toStdString());
}

TEST_F(ArrayDataTest, SaveAndLoadDialogsHaveTheirTitlesAndTextFiles) {
  OpenThroughFrame([&](TFArrayData& window) {
    window.PMISave->trigger();
    window.PMILoad->trigger();
    return 1;
  });
  ASSERT_EQ(acting.fileDialogs.size(), 2u);
  EXPECT_EQ(acting.fileDialogs[0].caption.toStdString(), "Сохранение данных");
  EXPECT_EQ(acting.fileDialogs[1].caption.toStdString(), "Загрузка данных");
  for (const auto& dialog : acting.fileDialogs)
    EXPECT_EQ(dialog.defaultSuffix, "txt") << dialog.caption.toStdString();
}

class ArrayBuildTest : public ArrayDataTest {
protected:
  void SetUp() override {
    ArrayDataTest::SetUp();
    // The progress window is installed globally for the build. Only elements 0 and 11 are left
    // known.
    FArrayBuildProgress = progress.get();
    array->BuildParams().presentValuesKnown = true;
    for (int k = 0; k < 12; ++k)
      array->GetData()[k] = k == 0 || k == 11 ? k : NoValue;
  }
  void TearDown() override {
    FArrayBuildProgress = nullptr;
    ArrayDataTest::TearDown();
  }
  std::unique_ptr<TFArrayBuildProgress> progress = std::make_unique<TFArrayBuildProgress>();
};

TEST_F(ArrayBuildTest, BuildFillsOpenCellsFromTheKnownOnesAndTheTypedOnes) {
  int shownDuringBuild = 0;
  OpenThroughFrame([&](TFArrayData& window) {
    window.CBipType->setCurrentIndex(4);
    SetGridCell(Grid(), 2, 2, "50"); // typed, not yet stored: known for the build
    // The timer fires while the build processes events. It counts one if the progress window is
    // shown at that moment.
    QTimer::singleShot(0, [&] { shownDuringBuild += progress->isVisible(); });
    window.Bbuild->click();
    // CellText gives the grid's format for a value, so the shown cell must match the built array
    // value.
    EXPECT_EQ(GridCell(Grid(), 2, 1), CellText(At(1, 0))) << "the grid shows the built values";
    return 1;
  });
  EXPECT_EQ(array->BuildParams().fillMethod, 4);
  EXPECT_EQ(shownDuringBuild, 1);
  EXPECT_FALSE(progress->isVisible());
  EXPECT_EQ(At(1, 1), 50);
  for (int k = 0; k < 12; ++k)
    EXPECT_FALSE(IsNoValue(array->GetData()[k])) << "cell " << k;
  // At least one notice is required; a build may send more than one.
  EXPECT_GE(changes, 1);
}

// The cells computed before the cancel stay, the grid shows them and the GIS
// hears of the change.
TEST_F(ArrayBuildTest, CancelledBuildKeepsWhatWasComputed) {
  // Answers the confirmation that the cancel button raises with Yes.
  acting.messageAnswers = {QMessageBox::Yes};
  OpenThroughFrame([&](TFArrayData& window) {
    QTimer::singleShot(0, [&] { progress->Bcancel->click(); });
    window.Bbuild->click();
    EXPECT_EQ(GridCell(Grid(), 2, 1), CellText(At(1, 0))) << "the grid shows the kept values";
    return 1;
  });
  ASSERT_EQ(acting.messages.size(), 1u);
  EXPECT_EQ(acting.messages[0].text, "Прервать процесс ?");
  EXPECT_TRUE(progress->Cancelled());
  EXPECT_FALSE(IsNoValue(At(1, 0)));
  // The known cells keep their values after the cancel.
  EXPECT_EQ(At(0, 0), 0);
  EXPECT_EQ(At(3, 2), 11);
  EXPECT_GE(changes, 1);
}

TEST_F(ArrayBuildTest, BuildWithNothingKnownShowsTheReasonAndChangesNothing) {
  // With the last known cells removed, the build reports an error, never shows the progress window
  // and sends no notice.
  array->GetData()[0] = NoValue;
  array->GetData()[11] = NoValue;
  OpenThroughFrame([&](TFArrayData& window) {
    window.Bbuild->click();
    return 1;
  });
  ASSERT_EQ(acting.messages.size(), 1u);
  EXPECT_EQ(acting.messages[0].caption, "Ошибка");
  EXPECT_FALSE(progress->isVisible());
  EXPECT_EQ(changes, 0);
}

} // namespace
