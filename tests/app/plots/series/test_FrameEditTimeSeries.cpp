/*
 * Tests the frame that edits time series as a grid whose row 0 holds the time title and each
 * series' label and unit. Below it, one row per distinct time of all the series, so a series with
 * no point at a time leaves its cell empty. The time column is shown as text of the time code,
 * while its cells keep plain seconds. The fixture keeps the series alive for the frame and
 * installs scripted modal calls that answer file dialogs and can act inside a shown dialog. It
 * then drives copy, save, load, paste, add, delete, typed times, the date drop-down and the edit
 * modes.
 */
#include "plots/series/FrameEditTimeSeries.h"

#include "SeriesTestSupport.h"
#include "base/ScriptedModalCalls.h"
#include "data/TimeConversion.h"
#include "maps/Stringgrids.h"
#include "plots/series/FormDateTime.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

constexpr int Seconds = TimeCodeSeconds;
// Seconds in a day, which turns EncodeDate's day counts into the seconds the series hold.
constexpr double Day = 86400.0;

// Seconds of a calendar date.
double DateSeconds(int year, int month, int day, int hour = 0) {
  // For example, hour 12 adds 0.5 day, which is 43200 s.
  return (EncodeDate(year, month, day) + hour / 24.0) * Day;
}

// Scripted calls whose modal dialogs run a step of the test while "shown".
class TActingModalCalls : public TScriptedModalCalls {
public:
  // Runs before the scripted answer, so a test can read and change the dialog as a user would
  // while it is open.
  std::function<void(QDialog*)> whileShown;
  int ExecDialog(QDialog* dialog) override {
    if (whileShown)
      whileShown(dialog);
    // The dialog is then passed on to the scripted handling, which gives the answer.
    return TScriptedModalCalls::ExecDialog(dialog);
  }
};

class EditTimeSeriesTest : public ::testing::Test {
protected:
  // Gives the grid room so its cells have visible rectangles for the mouse and editor tests.
  void SetUp() override { frame.resize(400, 300); }

  // The series are kept in the fixture so that the raw pointers handed to SetSeries point to live
  // objects for the rest of the test.
  void Show(std::vector<std::unique_ptr<TTimeSerie>> list, int code, const QString& title = "время") {
    series = std::move(list);
    std::vector<const TTimeSerie*> pointers;
    for (const auto& each : series)
      pointers.push_back(each.get());
    frame.SetSeries(pointers.data(), static_cast<int>(pointers.size()), code, title);
  }

  // Takes the column first and then the row, the reverse of QTableWidget's own calls such as
  // setCurrentCell(row, column).
  QString Cell(int col, int row) const { return GridCell(*frame.SGdata, col, row); }
  // The text file a load is given.
  static bool WriteText(const QString& path, const char* text) {
    QFile file(path);
    // True only when the file opened and every byte of the text was written.
    return file.open(QIODevice::WriteOnly) && file.write(text) == qint64(std::strlen(text));
  }
  int Rows() const { return frame.SGdata->rowCount(); }

  // Takes columns and rows as left, top, right and bottom. The old selection is cleared first so
  // ranges do not add up, and the current cell becomes the top-left one.
  void Select(int left, int top, int right, int bottom) {
    frame.SGdata->clearSelection();
    frame.SGdata->setCurrentCell(top, left);
    frame.SGdata->setRangeSelected(QTableWidgetSelectionRange(top, left, bottom, right), true);
  }

  static std::vector<std::unique_ptr<TTimeSerie>> TwoSeries() {
    std::vector<std::unique_ptr<TTimeSerie>> list;
    list.push_back(MakeSerie({{0, 1}, {10, 2}, {20, 3}}, "U", "кВ"));
    list.push_back(MakeSerie({{10, 0.5}, {30, 1.0 / 3.0}}, "I", ""));
    return list;
  }

  TActingModalCalls calls;
  TModalCallsScope scope{calls};
  TFmEditTimeSeries frame;
  std::vector<std::unique_ptr<TTimeSerie>> series;
};

TEST_F(EditTimeSeriesTest, MergedRowsWithHeadersAndEmptyCells) {
  Show(TwoSeries(), Seconds, "t, с");
  ASSERT_EQ(Rows(), 5);
  ASSERT_EQ(frame.SGdata->columnCount(), 3);
  EXPECT_EQ(Cell(0, 0), "t, с");
  // The header is the label and the unit on two lines; with an empty unit, only the label is
  // shown.
  EXPECT_EQ(Cell(1, 0), "U\nкВ");
  EXPECT_EQ(Cell(2, 0), "I");
  const QStringList times{"0", "10", "20", "30"};
  const QStringList first{"1", "2", "3", ""};
  const QStringList second{"", "0.5", "", "0.333333"};
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(frame.TimeText(n + 1), times[n]) << n;
    EXPECT_EQ(Cell(1, n + 1), first[n]) << n;
    EXPECT_EQ(Cell(2, n + 1), second[n]) << n;
  }
}

TEST_F(EditTimeSeriesTest, TwoLineHeaderMakesTheHeaderRowTaller) {
  std::vector<std::unique_ptr<TTimeSerie>> labelOnly;
  labelOnly.push_back(MakeSerie({{0, 1}}, "U", ""));
  Show(std::move(labelOnly), Seconds);
  const int oneLine = frame.SGdata->rowHeight(0);
  EXPECT_EQ(Cell(1, 0), "U");

  std::vector<std::unique_ptr<TTimeSerie>> unitOnly;
  unitOnly.push_back(MakeSerie({{0, 1}}, "", "кВ"));
  Show(std::move(unitOnly), Seconds);
  EXPECT_EQ(Cell(1, 0), "кВ");

  std::vector<std::unique_ptr<TTimeSerie>> both;
  both.push_back(MakeSerie({{0, 1}}, "U", "кВ"));
  Show(std::move(both), Seconds);
  EXPECT_EQ(Cell(1, 0), "U\nкВ");
  EXPECT_GT(frame.SGdata->rowHeight(0), oneLine);
}

// Two series with no points still give one data row, at 01.01.1980, with every value cell empty.
TEST_F(EditTimeSeriesTest, SeriesWithoutPointsGiveOneRowAtTheDefaultTime) {
  std::vector<std::unique_ptr<TTimeSerie>> empty;
  empty.push_back(MakeSerie({}));
  empty.push_back(MakeSerie({}));
  Show(std::move(empty), TimeCodeDateTime);
  ASSERT_EQ(Rows(), 2);
  EXPECT_EQ(frame.TimeText(1), "01.01.1980 00:00:00");
  EXPECT_EQ(Cell(1, 1), "");
  EXPECT_EQ(Cell(2, 1), "");
}

TEST_F(EditTimeSeriesTest, ANewSetReplacesTheTable) {
  Show(TwoSeries(), Seconds);
  std::vector<std::unique_ptr<TTimeSerie>> one;
  one.push_back(MakeSerie({{5, 9}}));
  // A second Show rebuilds rows and columns from the new set only: one series at 5 s gives two
  // rows and two columns.
  Show(std::move(one), Seconds);
  ASSERT_EQ(Rows(), 2);
  ASSERT_EQ(frame.SGdata->columnCount(), 2);
  EXPECT_EQ(frame.TimeText(1), "5");
  EXPECT_EQ(Cell(1, 1), "9");
}

TEST_F(EditTimeSeriesTest, CopyTakesTheTableForOneCellAndTheSelectionOtherwise) {
  std::vector<std::unique_ptr<TTimeSerie>> list;
  list.push_back(MakeSerie({{DateSeconds(1980, 1, 1), 1}, {DateSeconds(1980, 1, 2), 2}}));
  list.push_back(MakeSerie({{DateSeconds(1980, 1, 2), 5}, {DateSeconds(1980, 1, 3), 6}}));
  Show(std::move(list), TimeCodeDate);

  // With one cell selected, copy takes every data row and column, without the header row.
  Select(1, 2, 1, 2);
  frame.BcopyClick();
  // A missing value stays an empty field between tabs, so every line has as many fields as the
  // grid has columns.
  EXPECT_EQ(QApplication::clipboard()->text(), "01.01.1980\t1\t\n02.01.1980\t2\t5\n03.01.1980\t\t6\n");

  // A range of columns 0 to 1 and rows 1 to 2 copies just those cells.
  Select(0, 1, 1, 2);
  frame.BcopyClick();
  EXPECT_EQ(QApplication::clipboard()->text(), "01.01.1980\t1\n02.01.1980\t2\n");

  // Ctrl+C in the grid is the menu's copy, not the grid's own copy of one cell.
  frame.show();
  QApplication::setActiveWindow(&frame);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  frame.SGdata->setFocus();
  Select(1, 3, 1, 3);
  QApplication::clipboard()->clear();
  // The clipboard is cleared first, so the expected text can only come from this key press.
  QTest::keyClick(frame.SGdata, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "01.01.1980\t1\t\n02.01.1980\t2\t5\n03.01.1980\t\t6\n");
  // The cells keep their numbers: only the text carries dates.
  EXPECT_EQ(Cell(0, 1).toDouble(), DateSeconds(1980, 1, 1));
}

TEST_F(EditTimeSeriesTest, SaveWritesFormattedTimesWithoutHeader) {
  QTemporaryDir dir;
  const QString path = dir.filePath("table.txt");
  std::vector<std::unique_ptr<TTimeSerie>> list;
  list.push_back(MakeSerie({{DateSeconds(1999, 7, 1), 1.5}, {DateSeconds(1999, 8, 1), 2.5}}, "U", "кВ"));
  Show(std::move(list), TimeCodeMonth);
  calls.fileAnswers.push_back(path);
  frame.BsaveClick();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The month code writes times as month.year, and no header line is written.
  EXPECT_EQ(file.readAll(), QByteArray("07.1999\t1.5\n08.1999\t2.5\n"));
}

TEST_F(EditTimeSeriesTest, LoadReadsTimesOfTheCodeAndKeepsUnreadableOnes) {
  QTemporaryDir dir;
  const QString path = dir.filePath("in.txt");
  ASSERT_TRUE(WriteText(path, "05.01.1980\t7\r\nno date\t8\r\n06.01.1980\t9\textra\r\n"));

  std::vector<std::unique_ptr<TTimeSerie>> list;
  list.push_back(MakeSerie({{DateSeconds(1980, 1, 1), 1}, {DateSeconds(1980, 1, 2), 2}}));
  Show(std::move(list), TimeCodeDate);
  // Loading starts at the current row 1 and overwrites rows from there.
  Select(0, 1, 0, 1);
  calls.fileAnswers.push_back(path);
  frame.BloadClick();

  // Three lines are read, so one row is added to the two there were. The third field of the last
  // line has no series column and is dropped, and no message is shown.
  ASSERT_EQ(Rows(), 4);
  ASSERT_EQ(frame.SGdata->columnCount(), 2);
  EXPECT_EQ(frame.TimeText(1), "05.01.1980");
  EXPECT_EQ(Cell(1, 1), "7");
  // "no date" cannot be read as a date, so row 2 keeps its 02.01.1980 but still takes the value 8.
  EXPECT_EQ(frame.TimeText(2), "02.01.1980");
  EXPECT_EQ(Cell(1, 2), "8");
  EXPECT_EQ(frame.TimeText(3), "06.01.1980");
  EXPECT_EQ(Cell(1, 3), "9");
  EXPECT_TRUE(calls.messages.empty());
}

// A number of hours too large for a double is no time: the row keeps its own.
TEST_F(EditTimeSeriesTest, LoadKeepsTheTimeOfANumberTooLarge) {
  QTemporaryDir dir;
  const QString path = dir.filePath("in.txt");
  ASSERT_TRUE(WriteText(path, "5\t7\r\n1e999\t8\r\n"));

  std::vector<std::unique_ptr<TTimeSerie>> list;
  list.push_back(MakeSerie({{3600, 1}, {7200, 2}}));
  // With the hours code, 3600 s and 7200 s are shown as 1 and 2.
  Show(std::move(list), TimeCodeHours);
  Select(0, 1, 0, 1);
  calls.fileAnswers.push_back(path);
  frame.BloadClick();

  ASSERT_GE(Rows(), 3);
  EXPECT_EQ(frame.TimeText(1), "5");
  // 1e999 overflows a double, so row 2 keeps its 7200 s, shown as 2, and still takes the value 8.
  EXPECT_EQ(frame.TimeText(2), "2");
  EXPECT_EQ(Cell(1, 2), "8");
}

TEST_F(EditTimeSeriesTest, PasteGrowsRowsAndDropsExtraColumns) {
  Show(TwoSeries(), Seconds);
  // Pasting starts at row 4, the last data row (time 30).
  Select(0, 4, 0, 4);
  QApplication::clipboard()->setText("40\t4\t4.5\t99\n50\t5\n");
  frame.BpastClick();
  // The first line overwrites row 4 and drops the fourth field 99, since the grid has three
  // columns. The second line adds row 5, so 5 rows grow to 6.
  ASSERT_EQ(Rows(), 6);
  ASSERT_EQ(frame.SGdata->columnCount(), 3);
  EXPECT_EQ(Cell(0, 4).toDouble(), 40.0);
  EXPECT_EQ(Cell(2, 4), "4.5");
  EXPECT_EQ(frame.TimeText(5), "50");
  EXPECT_EQ(Cell(1, 5), "5");
}

TEST_F(EditTimeSeriesTest, AddCopiesTheCurrentRowAndDeleteKeepsTheLastTime) {
  Show(TwoSeries(), Seconds);
  frame.SGdata->setCurrentCell(2, 1);
  frame.BnewClick();
  ASSERT_EQ(Rows(), 6);
  EXPECT_EQ(frame.TimeText(2), "10");
  EXPECT_EQ(frame.TimeText(3), "10");
  EXPECT_EQ(Cell(2, 3), "0.5");
  // The copy goes below the current row and becomes current.
  EXPECT_EQ(frame.SGdata->currentRow(), 3);

  std::vector<std::unique_ptr<TTimeSerie>> one;
  one.push_back(MakeSerie({{7, 1}}));
  one.push_back(MakeSerie({{7, 2}}));
  Show(std::move(one), Seconds);
  frame.SGdata->setCurrentCell(1, 1);
  // Deleting the only data row keeps the row and its time 7 and clears its values.
  frame.BdelClick();
  ASSERT_EQ(Rows(), 2);
  EXPECT_EQ(frame.TimeText(1), "7");
  EXPECT_EQ(Cell(1, 1), "");
  EXPECT_EQ(Cell(2, 1), "");
}

TEST_F(EditTimeSeriesTest, DeleteRemovesTheCurrentRow) {
  Show(TwoSeries(), Seconds);
  // Removing row 2 (time 10) leaves the header and the times 0, 20 and 30.
  frame.SGdata->setCurrentCell(2, 0);
  frame.BdelClick();
  ASSERT_EQ(Rows(), 4);
  EXPECT_EQ(frame.TimeText(1), "0");
  EXPECT_EQ(frame.TimeText(2), "20");
}

TEST_F(EditTimeSeriesTest, TypedTimeIsStoredAsSeconds) {
  std::vector<std::unique_ptr<TTimeSerie>> list;
  list.push_back(MakeSerie({{DateSeconds(1980, 1, 1), 1}}));
  Show(std::move(list), TimeCodeDateTime);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  frame.SGdata->setCurrentCell(1, 0);
  frame.SGdata->editItem(frame.SGdata->item(1, 0));
  auto* editor = frame.SGdata->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  // The editor shows the cell as date-time text, not as the seconds it holds.
  EXPECT_EQ(editor->text(), "01.01.1980 00:00:00");
  editor->setText("02.01.1980 12:00:00");
  // A command ends the edit first and stores the typed time.
  frame.BcopyClick();
  // 12:00 on 02.01.1980 is stored as seconds, following the arithmetic of DateSeconds.
  EXPECT_DOUBLE_EQ(Cell(0, 1).toDouble(), DateSeconds(1980, 1, 2, 12));
}

TEST_F(EditTimeSeriesTest, DropDownMarkOpensTheDateDialogOfTheCode) {
  TFDateTime dialog;
  // The frame uses the global FDateTime, so it is pointed at a local dialog here and cleared at
  // the end.
  FDateTime = &dialog;
  std::vector<std::unique_ptr<TTimeSerie>> list;
  list.push_back(MakeSerie({{DateSeconds(2005, 3, 12, 18), 1}}));
  Show(std::move(list), TimeCodeDateTime);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  double shownDays = 0;
  calls.whileShown = [&](QDialog* shown) {
    ASSERT_EQ(shown, &dialog);
    shownDays = dialog.GetDialogDateTime();
    dialog.date->setDate(QDate(2005, 3, 13));
    dialog.time->setTime(QTime(6, 0));
  };
  const QRect cell = frame.SGdata->visualItemRect(frame.SGdata->item(1, 0));

  // Outside the mark a click only selects.
  QTest::mouseClick(frame.SGdata->viewport(), Qt::LeftButton, {}, cell.center() - QPoint(cell.width() / 4, 0));
  EXPECT_TRUE(calls.dialogs.empty());

  // A click 3 pixels inside the right edge of the time cell hits the drop-down mark.
  QTest::mouseClick(frame.SGdata->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 3, cell.center().y()));
  ASSERT_EQ(calls.dialogs.size(), 1u);
  // The dialog gets the cell's seconds as days, and the date and time set while it was shown come
  // back as seconds.
  EXPECT_DOUBLE_EQ(shownDays, DateSeconds(2005, 3, 12, 18) / Day);
  EXPECT_DOUBLE_EQ(Cell(0, 1).toDouble(), DateSeconds(2005, 3, 13, 6));
  // Its top-right corner sits at the cell's bottom-right corner.
  const QPoint corner = frame.SGdata->viewport()->mapToGlobal(cell.bottomRight() + QPoint(1, 1));
  EXPECT_EQ(dialog.pos(), QPoint(corner.x() - dialog.width(), corner.y()));

  // Model seconds have no date dialog.
  std::vector<std::unique_ptr<TTimeSerie>> seconds;
  seconds.push_back(MakeSerie({{1, 1}}));
  Show(std::move(seconds), Seconds);
  const QRect secondsCell = frame.SGdata->visualItemRect(frame.SGdata->item(1, 0));
  QTest::mouseClick(frame.SGdata->viewport(), Qt::LeftButton, {},
                    QPoint(secondsCell.right() - 3, secondsCell.center().y()));
  // With model seconds, the click on the mark does not add a dialog, so the count stays at 1.
  EXPECT_EQ(calls.dialogs.size(), 1u);
  // The dialog is local, so the global pointer is cleared before the dialog is destroyed.
  FDateTime = nullptr;
}

TEST_F(EditTimeSeriesTest, ModesSwitchGridEditing) {
  Show(TwoSeries(), Seconds);
  // The popup handler is called after each mode click, before the checks, as opening the menu
  // would.
  frame.PMIselectionClick();
  frame.PMdataPopup();
  EXPECT_EQ(frame.SGdata->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_TRUE(frame.PMIselection->isChecked());
  EXPECT_FALSE(frame.PMIedition->isChecked());
  frame.PMIeditionClick();
  frame.PMdataPopup();
  EXPECT_NE(frame.SGdata->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_TRUE(frame.PMIedition->isChecked());
}

} // namespace
