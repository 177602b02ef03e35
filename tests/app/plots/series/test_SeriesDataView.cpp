/*
 * The tests drive the series data windows with their modal calls routed to a scripted object that
 * records each dialog and hands out queued file answers. The extended window gets several series
 * read-only: its editing buttons and menu items are hidden and no cell editor opens, yet clearing
 * cells still works. It opens centred over the main window, with columns wide enough for their
 * numbers. It can also show model series looked up by a (quantity, object) key. The plain window
 * shows one series with times in days, and copies and saves the whole table.
 */
#include "plots/series/FormSeriesDataView.h"
#include "plots/series/FormSeriesDataViewEx.h"

#include "SeriesTestSupport.h"
#include "base/ScriptedModalCalls.h"
#include "data/qt/RegistrySettings.h"
#include "data/TimeConversion.h"
#include "maps/Stringgrids.h"
#include "model/FormModel.h"
#include "plots/series/FrameEditTimeSeries.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A model that only holds output series.
class TSeriesModel : public TFModel {
public:
  // Every quantity index gets the same name, unit and unit code, so only the keys and points tell
  // the added series apart.
  std::string GetQuantityName(int) const override { return "U"; }
  std::string GetQuantityUnit(int) const override { return "кВ"; }
  int GetQuantityUnitCode(int) const override { return 0; }

  // Tags the new serie with the (quantityId, objectId) pair that ShowModelSeries matches its keys
  // against.
  void Add(int quantityId, int objectId, std::vector<std::pair<double, double>> points, const std::string& label) {
    auto serie = MakeSerie(points, label);
    serie->quantityId = quantityId;
    serie->objectId = objectId;
    AddSeries(std::move(serie));
  }
};

class SeriesDataViewExTest : public ::testing::Test {
protected:
  // Each case meets the window as at the first run: no stored place.
  void SetUp() override { RegWriteSetting("FSeriesDataViewEx", "", "Windows"); }

  // The column comes first and the row second. Row 0 holds the series headers and column 0 the
  // times, as the checks below read them.
  QString Cell(int col, int row) const { return GridCell(*view.Viewer->SGdata, col, row); }

  // Members are destroyed in reverse order, so the window goes first while the scope still routes
  // its modal calls to this object.
  TScriptedModalCalls calls;
  TModalCallsScope scope{calls};
  TFSeriesDataViewEx view;
};

TEST_F(SeriesDataViewExTest, ReadOnlyTableHidesEditingButStillClears) {
  auto first = MakeSerie({{0, 1}, {10, 2}}, "U", "кВ");
  const TTimeSerie* series[] = {first.get()};
  view.ShowSeries(series, 1, TimeCodeSeconds, "t");
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  EXPECT_EQ(view.windowTitle(), "Просмотр данных");
  TFmEditTimeSeries& table = *view.Viewer;
  EXPECT_FALSE(table.IsEditable());
  for (QToolButton* hidden : {table.Bnew, table.Bdel, table.Bpast, table.Bload})
    EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();
  for (QToolButton* shown : {table.Bcopy, table.Bsave})
    EXPECT_TRUE(shown->isVisible()) << shown->objectName().toStdString();
  for (QAction* hidden :
       {table.PMIedition, table.PMIselection, table.PMIdatapast, table.PMIdataload, table.PMIdataadd, table.PMIdatadel})
    EXPECT_FALSE(hidden->isVisible()) << hidden->objectName().toStdString();

  // F2 and a double-click are both tried on a value cell. No QLineEdit child afterwards means
  // neither one opened an editor.
  table.SGdata->setCurrentCell(1, 1);
  table.SGdata->setFocus();
  QTest::keyClick(table.SGdata, Qt::Key_F2);
  QTest::mouseDClick(table.SGdata->viewport(), Qt::LeftButton, {},
                     table.SGdata->visualItemRect(table.SGdata->item(1, 1)).center());
  EXPECT_EQ(table.SGdata->findChild<QLineEdit*>(), nullptr);

  // The paste and load commands do nothing in the read-only table.
  QApplication::clipboard()->setText("5\t5\n6\t6\n7\t7\n");
  // Three rows sit on the clipboard, but the grid keeps its header row plus the two points, so the
  // count stays 3.
  table.BpastClick();
  EXPECT_EQ(table.SGdata->rowCount(), 3);

  table.SGdata->clearSelection();
  // Selects column 1, rows 1 to 2, which are both values of the single series.
  table.SGdata->setRangeSelected(QTableWidgetSelectionRange(1, 1, 2, 1), true);
  table.PMIclear->trigger();
  EXPECT_EQ(Cell(1, 1), "");
  EXPECT_EQ(Cell(1, 2), "");
  // Clearing empties only the values: the time of row 2 still reads 10.
  EXPECT_EQ(table.TimeText(2), "10");

  view.Bok->click();
  // Result 1 is QDialog::Accepted, given by the OK button.
  EXPECT_EQ(view.result(), 1);
}

// The window opens over the program's main window rather than in the screen's
// corner, and no value column is narrower than its numbers.
TEST_F(SeriesDataViewExTest, OpensOverTheMainWindowWithColumnsFittedToTheValues) {
  QMainWindow program;
  // The main window is placed away from the screen origin, so a window centred over it can be told
  // apart from one left in the corner.
  program.setGeometry(300, 200, 700, 500);
  program.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program));
  std::vector<std::unique_ptr<TTimeSerie>> owned;
  std::vector<const TTimeSerie*> series;
  for (int k = 0; k < 4; ++k) {
    // The values range from a tiny negative to a large positive, e.g. for k = 3 the points are
    // -4.93827156e-5 and 493827.156, so the texts are long.
    owned.push_back(MakeSerie({{0, -1.23456789e-5 * (k + 1)}, {10, 123456.789 * (k + 1)}}, "U", "кВ"));
    series.push_back(owned.back().get());
  }
  TFSeriesDataViewEx fresh;
  fresh.ShowSeries(series.data(), static_cast<int>(series.size()), TimeCodeSeconds, "t");
  fresh.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
  // Centred, up to the frames' title bars.
  EXPECT_LE((fresh.geometry().center() - program.geometry().center()).manhattanLength(), 16)
      << fresh.geometry().x() << "," << fresh.geometry().y();
  const QTableWidget& grid = *fresh.Viewer->SGdata;
  const QFontMetrics metrics = grid.fontMetrics();
  // Starts at column 1 and row 1 to skip the time column and the header row.
  for (int col = 1; col < grid.columnCount(); ++col)
    for (int row = 1; row < grid.rowCount(); ++row) {
      const QString text = GridCell(grid, col, row);
      EXPECT_GE(grid.columnWidth(col), metrics.horizontalAdvance(text)) << text.toStdString();
    }
  fresh.hide();
}

TEST_F(SeriesDataViewExTest, ModelSeriesByKeyShownModally) {
  TSeriesModel model;
  model.Add(1, 0, {{0, 1}, {2, 2}}, "I");
  model.Add(2, 5, {{2, 7}}, "U");
  // The keys {2, 5} and {1, 0} match the added series, and {9, 9} matches none and gives no
  // column. The columns follow the key order, U then I. The rows are the union of times 0 and 2: U
  // has no point at 0, so its cell in row 1 is empty.
  EXPECT_TRUE(view.ShowModelSeries(model, {{2, 5}, {9, 9}, {1, 0}}, TimeCodeSeconds, "t"));
  ASSERT_EQ(calls.dialogs.size(), 1u);
  EXPECT_EQ(calls.dialogs[0], &view);
  ASSERT_EQ(view.Viewer->SGdata->columnCount(), 3);
  EXPECT_EQ(Cell(1, 0), "U");
  EXPECT_EQ(Cell(2, 0), "I");
  EXPECT_EQ(Cell(1, 1), "");
  EXPECT_EQ(Cell(1, 2), "7");
  EXPECT_EQ(Cell(2, 2), "2");

  // When no key matches, the call returns false and no further dialog is recorded.
  EXPECT_FALSE(view.ShowModelSeries(model, {{3, 3}}, TimeCodeSeconds, "t"));
  EXPECT_EQ(calls.dialogs.size(), 1u);
}

TEST(SeriesDataView, TwoColumnsInDaysCopiedAndSaved) {
  TScriptedModalCalls calls;
  TModalCallsScope scope(calls);
  TFSeriesDataView view;
  // The times 43200 s and 86400 s are shown as 0.5 and 1, so this window gives times in days.
  auto serie = MakeSerie({{43200, 1.5}, {86400, 2}});
  view.ShowSerie(*serie);
  // Two rows for two points: unlike the extended window, this grid has no header row.
  ASSERT_EQ(view.SGdata->rowCount(), 2);
  EXPECT_EQ(GridCell(*view.SGdata, 0, 0), "0.5");
  EXPECT_EQ(GridCell(*view.SGdata, 1, 1), "2");

  view.SGdata->setCurrentCell(0, 0);
  // Only one cell is current, yet Ctrl+C copies the whole table as tab-separated lines.
  QTest::keyClick(view.SGdata, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "0.5\t1.5\n1\t2\n");

  view.SGdataDblClick();
  // The selection is narrowed to a single cell, but the saved file below still holds every row.
  view.SGdata->setCurrentCell(1, 1, QItemSelectionModel::ClearAndSelect);
  QTemporaryDir dir;
  // The queued path is the answer the save dialog receives.
  calls.fileAnswers.push_back(dir.filePath("one.txt"));
  view.SBsaveClick();
  QFile file(dir.filePath("one.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("0.5\t1.5\n1\t2\n"));
}

} // namespace
