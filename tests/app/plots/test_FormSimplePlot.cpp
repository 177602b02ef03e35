/*
 * Drives a shown simple plot window through its popup menu, mouse, keyboard and options dialog,
 * then checks the chart, the read-out window, the copied and saved images, and the saved record.
 * Each fixture test builds a TTestPlot through Show, which sizes and shows the window and waits
 * for it to be exposed before Refresh, so checks that use geometry see a laid-out chart. Dialogs,
 * colour and font pickers, clipboard images and messages go through scripted modal-call objects,
 * which are installed only while a TModalCallsScope lives. Helpers map chart values to viewport
 * pixels and read cells of the read-out grid.
 */
#include "PlotFixtures.h"
#include "TestPlot.h"

#include "plots/ChartPanel.h"
#include "plots/FormSimplePlotLook.h"
#include "plots/FormSimplePlotOptions.h"
#include "plots/SeriesDataView.h"

#include "ActingModalCalls.h"
#include "data/Stream.h"
#include "data/TextConversion.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds count straight lines from (0, 0) to (10, 100·(i+1)). Even indices go into data[0] and odd
// ones into data[1]. Only the first line is titled "U (V)" and the rest "I (A)". For count 3,
// data[0] holds the 100 and 300 lines and data[1] holds the 200 line.
TPlotSeriesData LineData(int count = 1) {
  TPlotSeriesData data;
  for (int i = 0; i < count; ++i)
    data[i % 2].push_back(MakeSeries({0, 10}, {0, 100.0 * (i + 1)}, i == 0 ? "U (V)" : "I (A)"));
  return data;
}

class ChartWindow : public ::testing::Test {
protected:
  // Refresh runs only after the window is exposed, so the chart is built at its real 480×320 size.
  // The EXPECT only records a failure, so the plot is still returned if exposure times out.
  std::unique_ptr<TTestPlot> Show(TPlotSeriesData data) {
    auto plot = std::make_unique<TTestPlot>(std::move(data));
    plot->resize(480, 320);
    plot->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(plot.get()));
    plot->Refresh();
    return plot;
  }

  // Texts come in menu order. A separator is an action with empty text, so it appears as an empty
  // string.
  static QStringList Texts(QMenu* menu) {
    QStringList texts;
    for (QAction* a : menu->actions())
      texts << a->text();
    return texts;
  }

  // The view position of a value on the left axis.
  static QPoint ViewPos(TFSimplePlot& plot, QPointF value) {
    QChart* chart = plot.Chart();
    // Probe series 0 supplies the axes that set the scale. The point then goes chart → scene →
    // view, which gives the pixel a mouse event must hit.
    QPointF inChart = chart->mapToPosition(value, plot.Adapter().Probe(0));
    return plot.ChartPanel()->View()->mapFromScene(chart->mapToScene(inChart));
  }

  // Colours are compared exactly, so only a pixel drawn in exactly that colour counts, not a
  // blended edge pixel.
  static bool HasColour(const QImage& image, QColor colour) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) == colour)
          return true;
    return false;
  }

  // QTableWidget::item takes (row, column), so the arguments are passed in swapped order. As the
  // tests use the grid, column 0 holds values and column 1 holds labels, and rows 1 to 3 are the
  // time, axis and series rows. A missing item gives an empty string.
  static QString Cell(TFSimplePlot& plot, int col, int row) {
    QTableWidgetItem* item = plot.Look->SGdata->item(row, col);
    return item ? item->text() : QString();
  }
};

TEST_F(ChartWindow, PopupMenuRebuildsTheDataItemsOnEveryOpening) {
  auto plot = Show(LineData(1));
  TPlotChartView* view = plot->ChartPanel()->View();
  // A real context-menu event sent to the viewport opens the popup along the same path a user's
  // right click takes.
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(50, 50), view->mapToGlobal(QPoint(50, 50)));
  QApplication::sendEvent(view->viewport(), &event);
  ASSERT_TRUE(plot->PMGraphic->isVisible());
  EXPECT_EQ(Texts(plot->PMGraphic),
            (QStringList{"choice", "Просмотр данных", "Инспектор", "Настройки", "Заголовок окна", "Обновить"}));
  EXPECT_EQ(Texts(plot->PMIdata), QStringList{"U (V)"});
  EXPECT_FALSE(plot->PMIdata->actions()[0]->isEnabled()); // no series table to show them in
  plot->PMGraphic->hide();

  // With three series the data submenu must be rebuilt, not appended to: it lists the three titles
  // and adds an "все ..." item, which the one-series menu lacks.
  plot->Data = LineData(3);
  plot->Refresh();
  QApplication::sendEvent(view->viewport(), &event);
  EXPECT_EQ(Texts(plot->PMIdata), (QStringList{"U (V)", "I (A)", "I (A)", "все ..."}));
  // A single "choice" shows that the reopening did not duplicate the fixed items.
  EXPECT_EQ(Texts(plot->PMGraphic).count("choice"), 1);
  plot->PMGraphic->hide();
}

// A right press and release must not zoom, so the bottom axis maximum stays the same. The popup it
// leaves open is hidden so it does not outlive the test.
TEST_F(ChartWindow, TheRightButtonLeavesTheZoomAlone) {
  auto plot = Show(LineData(1));
  QWidget* viewport = plot->ChartPanel()->View()->viewport();
  const double max = plot->Adapter().BottomAxis()->max();
  QTest::mousePress(viewport, Qt::RightButton, {}, QPoint(100, 100));
  QTest::mouseRelease(viewport, Qt::RightButton, {}, QPoint(100, 100));
  EXPECT_EQ(plot->Adapter().BottomAxis()->max(), max);
  plot->PMGraphic->hide();
}

TEST_F(ChartWindow, WithoutDataOrBeforeTheKindIsReadyTheChartStaysEmpty) {
  auto plot = Show(LineData(2));
  // With WithData off the build yields no series and no title label, and the data submenu comes
  // out empty.
  plot->WithData = false;
  plot->Refresh();
  EXPECT_TRUE(plot->Adapter().Series().empty());
  EXPECT_FALSE(plot->ChartPanel()->TitleLabel()->isVisible());
  plot->PMGraphicPopup();
  EXPECT_TRUE(plot->PMIdata->actions().isEmpty());

  // A plot constructed with false as its second argument builds nothing on Refresh and sets no
  // window title.
  TTestPlot unready(LineData(1), false);
  unready.Refresh();
  EXPECT_TRUE(unready.Adapter().Series().empty());
  EXPECT_TRUE(unready.windowTitle().isEmpty());
}

TEST_F(ChartWindow, DataViewHandsTheChosenSeriesToTheSeriesTable) {
  auto plot = Show(LineData(2));
  std::vector<int> counts;
  QString caption;
  // The capturing viewer stands in for the series table so each request's series count and caption
  // can be seen. It is reset to null before the checks, so later tests run with no viewer.
  SetSeriesDataViewer([&](QWidget*, TSeriesDataRequest& request) {
    counts.push_back(static_cast<int>(request.series.size()));
    caption = request.caption;
  });
  plot->PMGraphicPopup();
  QList<QAction*> items = plot->PMIdata->actions();
  // Two series give three items: one per series, then "все ...". Triggering the second series item
  // hands over 1 series, and the last item hands over both.
  ASSERT_EQ(items.size(), 3);
  EXPECT_TRUE(items[0]->isEnabled());
  items[1]->trigger();
  items[2]->trigger();
  SetSeriesDataViewer(nullptr);
  EXPECT_EQ(counts, (std::vector<int>{1, 2}));
  EXPECT_EQ(caption, "Данные серий");
}

TEST_F(ChartWindow, InspectorReadsInterpolatedValuesAtTheMouse) {
  auto plot = Show(LineData(1));
  plot->PMIlook->trigger();
  ASSERT_TRUE(plot->LookOn);
  QWidget* viewport = plot->ChartPanel()->View()->viewport();
  // The left axis runs in hundreds of volts: 0.5 drawn is 50 V.
  QTest::mousePress(viewport, Qt::LeftButton, {}, ViewPos(*plot, {2.5, 0.5}));
  ASSERT_TRUE(plot->Look->isVisible());
  EXPECT_EQ(Cell(*plot, 1, 1), "t, s");
  EXPECT_EQ(Cell(*plot, 1, 2), "U, 100 V");
  EXPECT_EQ(Cell(*plot, 1, 3), "U, V");
  // X is read back rather than assumed to be 2.5, because pixel rounding moves the value the press
  // maps to.
  const double x = StrToFloatAny(Cell(*plot, 0, 1).toStdString());
  EXPECT_NEAR(x, 2.5, 0.1);
  // Drawn 0.5 on an axis in hundreds of volts reads as 50 V; the tolerance of 2 allows for pixel
  // rounding.
  EXPECT_NEAR(StrToFloatAny(Cell(*plot, 0, 2).toStdString()), 50, 2);
  // The line runs from (0, 0) to (10, 100): its value at the read X is 10 x.
  EXPECT_NEAR(StrToFloatAny(Cell(*plot, 0, 3).toStdString()), 10 * x, 1e-3 * 10 * x);
  EXPECT_TRUE(plot->Adapter().CursorLine(1)->isVisible());

  QTest::mouseMove(viewport, ViewPos(*plot, {7.5, 0.5}));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, ViewPos(*plot, {7.5, 0.5}));

  plot->PMIlook->trigger(); // off from the menu: the read-out window goes
  EXPECT_FALSE(plot->LookOn);
  EXPECT_FALSE(plot->Look->isVisible());
  EXPECT_FALSE(plot->Adapter().CursorLine(1)->isVisible());
}

TEST_F(ChartWindow, ShiftGivesATemporaryInspectorThatKeepsTheReadOut) {
  auto plot = Show(LineData(1));
  // The key goes to the plot window itself. Pressing Shift switches the inspector on without the
  // menu.
  QTest::keyPress(plot.get(), Qt::Key_Shift, Qt::ShiftModifier);
  EXPECT_TRUE(plot->LookOn);
  QTest::mousePress(plot->ChartPanel()->View()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                    ViewPos(*plot, {5, 0.5}));
  EXPECT_TRUE(plot->Look->isVisible());
  // Releasing Shift switches the inspector off again, but the read-out window and its values stay
  // shown.
  QTest::keyRelease(plot.get(), Qt::Key_Shift);
  EXPECT_FALSE(plot->LookOn);
  EXPECT_TRUE(plot->Look->isVisible());
}

TEST_F(ChartWindow, ReadOutCopiesTheSelectedCells) {
  auto plot = Show(LineData(1));
  plot->PMIlook->trigger();
  QTest::mousePress(plot->ChartPanel()->View()->viewport(), Qt::LeftButton, {}, ViewPos(*plot, {5, 0.5}));
  QTableWidget* grid = plot->Look->SGdata;
  // The range (top 1, left 1, bottom 2, right 1) selects the time and axis labels in column 1.
  grid->setRangeSelected(QTableWidgetSelectionRange(1, 1, 2, 1), true);
  QTest::keyPress(grid, Qt::Key_C, Qt::ControlModifier);
  // Ctrl+C on the grid writes the real system clipboard with one cell per line. trimmed drops any
  // trailing newline.
  EXPECT_EQ(QApplication::clipboard()->text().trimmed(), "t, s\nU, 100 V");
}

TEST_F(ChartWindow, ReadOutWindowOpensBesideItsChartAndForgetsAChangedChart) {
  auto plot = Show(LineData(1));
  // The legend is switched on so the test can check below that the cursor lines do not appear in
  // it.
  plot->Settings.ShowLegend = true;
  plot->Refresh();
  plot->move(40, 40);
  plot->PMIlook->trigger();
  QWidget* viewport = plot->ChartPanel()->View()->viewport();
  QTest::mousePress(viewport, Qt::LeftButton, {}, ViewPos(*plot, {5, 0.5}));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, ViewPos(*plot, {5, 0.5}));
  ASSERT_TRUE(plot->Look->isVisible());
  // The chart rectangle is taken in global coordinates from the window's origin and size, matching
  // the read-out's frameGeometry.
  const QRect chart(plot->mapToGlobal(QPoint(0, 0)), plot->size());
  const QRect look = plot->Look->frameGeometry();
  // The read-out must sit beside the chart without overlap, lie wholly on the screen's available
  // area, and share the chart's top edge.
  EXPECT_FALSE(look.intersects(chart)) << "the read-out covers its chart";
  EXPECT_TRUE(plot->screen()->availableGeometry().contains(look));
  EXPECT_EQ(look.top(), chart.top());

  // The cursor lines are drawn, but the legend lists only the chart's series.
  QStringList inLegend, listed;
  for (const TChartSeries& series : plot->LastBuild().series)
    if (series.showInLegend)
      inLegend << series.title;
  // Both cursor lines must be visible, so the legend check below really tests that drawn lines are
  // kept out of it.
  for (int k = 0; k < 2; ++k)
    ASSERT_TRUE(plot->Adapter().CursorLine(k)->isVisible());
  QApplication::processEvents(); // the legend lays its markers out
  for (QLegendMarker* marker : plot->Chart()->legend()->markers())
    if (marker->isVisible())
      listed << marker->label();
  EXPECT_EQ(listed, inLegend);

  // A rebuild of the same chart keeps the read-out; another choice of series
  // leaves nothing of the chart that is gone.
  plot->Refresh();
  // After a rebuild with the same series, the series row still shows "U, V".
  EXPECT_EQ(Cell(*plot, 1, 3), "U, V");
  // Two series make a different chart, so the read-out drops to a single row and the old series
  // row is gone.
  plot->Data = LineData(2);
  plot->Refresh();
  EXPECT_EQ(plot->Look->SGdata->rowCount(), 1);
  EXPECT_TRUE(Cell(*plot, 1, 3).isEmpty());
}

TEST_F(ChartWindow, CopyAndBitmapHoldTheDrawnChart) {
  auto plot = Show(LineData(1));
  const QColor firstSeries(0, 0, 255); // the first series colour, blue
  TScriptedModalCalls calls;
  TModalCallsScope scope(calls);
  // Ctrl+C on the window hands the image to the scripted modal calls rather than the system
  // clipboard. Exactly one image must arrive, the size of the chart panel.
  QTest::keyPress(plot.get(), Qt::Key_C, Qt::ControlModifier);
  ASSERT_EQ(calls.clipboardImages.size(), 1u);
  QImage copied = calls.clipboardImages[0];
  ASSERT_FALSE(copied.isNull());
  EXPECT_EQ(copied.size(), plot->ChartPanel()->size());
  EXPECT_TRUE(HasColour(copied, firstSeries));

  QTemporaryDir dir;
  const QString file = dir.filePath("chart.bmp");
  QString why;
  // SaveBitmap returns false and puts a reason in why. The reason is printed if the save fails.
  ASSERT_TRUE(plot->SaveBitmap(file, why)) << why.toStdString();
  QImage saved(file, "BMP");
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.size(), copied.size());
  EXPECT_TRUE(HasColour(saved, firstSeries));
  // The gradient runs from white at the bottom to its end colour at the top.
  EXPECT_EQ(saved.pixelColor(0, saved.height() - 1), QColor(255, 255, 255));
  QColor top = saved.pixelColor(0, 0);
  // The top-left pixel is checked per channel within 3, to allow for the gradient's stepping.
  EXPECT_NEAR(top.red(), 0xA0, 3);
  EXPECT_NEAR(top.blue(), 0xFF, 3);
}

TEST_F(ChartWindow, OptionsDialogShowsTheSettingsAndOkStoresTheEdits) {
  auto plot = Show(LineData(2));
  plot->Settings.LogY[1] = true;
  plot->Settings.AutoY[0] = true;
  TActingModalCalls calls;
  TModalCallsScope scope(calls);
  // Answers are used up in order: the single accept closes the dialog, and the one colour and one
  // font answer the two picker buttons clicked inside.
  calls.dialogAnswers = {QDialog::Accepted};
  calls.colourAnswers = {QColor(1, 2, 3)};
  QFont chosen("Courier New");
  chosen.setPointSize(14);
  chosen.setBold(true);
  calls.fontAnswers = {chosen};
  calls.whileShown = [](QDialog* shown) {
    auto* d = static_cast<TFSimplePlotOptions*>(shown);
    // The dialog is shown inside the callback so the enabled states are checked as a user would
    // first see them.
    d->show(); // the state of the limit edits is right as soon as the dialog opens
    EXPECT_FALSE(d->CBblogy[0]->isChecked());
    EXPECT_TRUE(d->CBblogy[1]->isChecked());
    EXPECT_EQ(d->CBlegendpos->currentText(), "внизу");
    EXPECT_FALSE(d->Eminy[0]->isEnabled());
    EXPECT_FALSE(d->CBgradstyle->isEditable());
    // Unticking autoscale for the left axis must enable its minimum edit at once.
    d->CBautoscaley[0]->setChecked(false);
    EXPECT_TRUE(d->Eminy[0]->isEnabled());
    // "2,5" with a comma is stored as 2.5. The unparsable maximum ends up as 0, and "abc" for the
    // right margin ends up as YLabelsSize 0.
    d->Eminy[0]->setText("2,5");
    d->Emaxy[0]->setText("not a number");
    d->Emargin[1]->setText("abc");
    // Legend index 0 turns the legend off (ShowLegend false) and leaves LegendAlignment at bottom.
    d->CBlegendpos->setCurrentIndex(0);
    // Title box index 2 gives TitlePosition 1, which rebuilds the title into the foot label.
    d->CBtitleUpDown->setCurrentIndex(2);
    d->CBtitleAlign->setCurrentIndex(0);
    d->Etitle->setText("Мой график");
    d->Bshiftxvalue->setChecked(true);
    EXPECT_TRUE(d->Eshiftx->isEnabled());
    // The colour answer (1, 2, 3) is stored as 0x030201, with red in the low byte and blue in the
    // high byte.
    d->Bgradcol1->click();
    d->BFonts[TFSimplePlotOptions::TitleFontIndex]->click();
    d->hide();
  };
  plot->PMIOptions->trigger();
  const TPlotSettings& s = plot->Settings;
  EXPECT_FALSE(s.AutoY[0]);
  EXPECT_EQ(s.YMin[0], 2.5);
  EXPECT_EQ(s.YMax[0], 0);
  EXPECT_EQ(s.YLabelsSize[1], 0);
  EXPECT_FALSE(s.ShowLegend);
  EXPECT_EQ(s.LegendAlignment, laBottom); // kept for the next time it is shown
  EXPECT_EQ(s.TitlePosition, 1);
  EXPECT_EQ(s.XShiftMode, 2);
  EXPECT_EQ(s.GradientStart, 0x030201u);
  EXPECT_EQ(s.TitleFont.name, "Courier New");
  EXPECT_EQ(s.TitleFont.size, 14);
  EXPECT_EQ(s.TitleFont.style, TFontRecord::Bold);
  // Rebuilt: the title sits in the foot, left-aligned, and the legend is hidden.
  QLabel* foot = plot->ChartPanel()->FootLabel();
  EXPECT_TRUE(foot->isVisible());
  EXPECT_EQ(foot->text(), "Мой график");
  EXPECT_TRUE(foot->alignment() & Qt::AlignLeft);
  EXPECT_FALSE(plot->ChartPanel()->TitleLabel()->isVisible());
  EXPECT_FALSE(plot->Chart()->legend()->isVisible());

  // The second run has no dialog answer left, so the dialog is cancelled. The title setting and
  // the font picked inside must both be dropped.
  plot->Settings.ShowTitle = true;
  plot->Settings.TitlePosition = 0;
  calls.whileShown = [](QDialog* shown) {
    auto* d = static_cast<TFSimplePlotOptions*>(shown);
    d->CBtitleUpDown->setCurrentIndex(0);
    d->BFonts[TFSimplePlotOptions::LegendFontIndex]->click();
  };
  calls.fontAnswers = {chosen};
  plot->PMIOptions->trigger(); // no answer left: "Отмена"
  EXPECT_TRUE(plot->Settings.ShowTitle);
  EXPECT_EQ(plot->Settings.LegendFont, TPlotSettings::DefaultChartFont());

  // Title box index 0 switches the title off: ShowTitle becomes false and TitlePosition -1.
  calls.dialogAnswers = {QDialog::Accepted};
  calls.whileShown = [](QDialog* shown) {
    static_cast<TFSimplePlotOptions*>(shown)->CBtitleUpDown->setCurrentIndex(0);
  };
  plot->PMIOptions->trigger();
  EXPECT_FALSE(plot->Settings.ShowTitle);
  EXPECT_EQ(plot->Settings.TitlePosition, -1);
}

// A limit too large for a double would give the chart an axis without a
// scale: it is refused with the field named and the old limit kept.
TEST_F(ChartWindow, ALimitTooLargeIsRefusedAndTheOldOneKept) {
  auto plot = Show(LineData(2));
  plot->Settings.XMin = 1;
  plot->Settings.YMax[1] = 5;
  TActingModalCalls calls;
  TModalCallsScope scope(calls);
  calls.dialogAnswers = {QDialog::Accepted};
  calls.whileShown = [](QDialog* shown) {
    auto* d = static_cast<TFSimplePlotOptions*>(shown);
    // All three autoscale boxes are unticked so that the typed limits are read at all.
    for (QCheckBox* automatic : {d->CBautoscalexmin, d->CBautoscalexmax, d->CBautoscaley[1]})
      automatic->setChecked(false);
    // 1e999 and -1e999 overflow a double and are refused, while the valid 7 typed into XMax in the
    // same accept is stored.
    d->Eminx->setText("1e999");
    d->Emaxy[1]->setText("-1e999");
    d->Emaxx->setText("7");
  };
  plot->PMIOptions->trigger();
  EXPECT_EQ(plot->Settings.XMin, 1);
  EXPECT_EQ(plot->Settings.YMax[1], 5);
  EXPECT_EQ(plot->Settings.XMax, 7);
  // The two refused fields produce a single message, and that message names the "мин." field in
  // quotes.
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_TRUE(calls.messages[0].text.contains(QString::fromUtf8("\"мин.\""))) << calls.messages[0].text.toStdString();
}

TEST_F(ChartWindow, DialogTransferGivesBackWhatItShows) {
  // Each value is set away from the zero or empty case, and XMax 123456, YMin 1e-5 and YMax 2e10
  // test that the text round trip keeps doubles exactly. The dialog is never shown: settings go
  // in, and are read back out unchanged.
  TPlotSettings s;
  s.LegendAlignment = laTop;
  s.Monochrome = true;
  s.ChartTitle = "t";
  s.GradientDirection = gdFromBottomLeft;
  s.GradientStart = 0x102030;
  s.GradientEnd = 0x405060;
  s.TitlePosition = 1;
  s.TitleAlignment = taRightJustify;
  s.XTitle = "x";
  s.XGrid = false;
  s.XShiftMode = 1;
  s.XShift = 0.125;
  s.AutoXMin = false;
  s.XMin = -1.5;
  s.XMax = 123456;
  s.YTitle = {"l", "r"};
  s.YGrid = {false, true};
  s.AutoY = {false, false};
  s.YMin = {1e-5, -7};
  s.YMax = {2e10, 8};
  s.LogY = {true, false};
  s.YLabelsSize = {25, 35};
  s.TitleFont.size = 20;
  TFSimplePlotOptions dialog;
  PlotSettingsToDialog(s, dialog);
  TPlotSettings back;
  DialogToPlotSettings(dialog, back);
  EXPECT_EQ(back.LegendAlignment, s.LegendAlignment);
  EXPECT_EQ(back.Monochrome, s.Monochrome);
  EXPECT_EQ(back.ChartTitle, s.ChartTitle);
  EXPECT_EQ(back.GradientDirection, s.GradientDirection);
  EXPECT_EQ(back.GradientStart, s.GradientStart);
  EXPECT_EQ(back.GradientEnd, s.GradientEnd);
  EXPECT_EQ(back.TitlePosition, s.TitlePosition);
  EXPECT_EQ(back.TitleAlignment, s.TitleAlignment);
  EXPECT_EQ(back.XTitle, s.XTitle);
  EXPECT_EQ(back.XGrid, s.XGrid);
  EXPECT_EQ(back.XShiftMode, s.XShiftMode);
  EXPECT_EQ(back.XShift, s.XShift);
  EXPECT_EQ(back.AutoXMin, s.AutoXMin);
  EXPECT_EQ(back.XMin, s.XMin);
  EXPECT_EQ(back.XMax, s.XMax);
  EXPECT_EQ(back.YTitle, s.YTitle);
  EXPECT_EQ(back.YGrid, s.YGrid);
  EXPECT_EQ(back.AutoY, s.AutoY);
  EXPECT_EQ(back.YMin, s.YMin);
  EXPECT_EQ(back.YMax, s.YMax);
  EXPECT_EQ(back.LogY, s.LogY);
  EXPECT_EQ(back.YLabelsSize, s.YLabelsSize);
  EXPECT_EQ(back.TitleFont, s.TitleFont);
}

TEST_F(ChartWindow, TheWindowRecordRestoresTheSettings) {
  auto plot = Show(LineData(1));
  plot->Settings.ChartTitle = "сохранён";
  plot->Settings.LogY[0] = true;
  plot->Settings.AutoXMax = false;
  plot->SetUserCaption("окно");
  TMemoryStream memory;
  {
    // The write stream lives in its own block and is committed before it is destroyed, so the
    // memory holds a complete record before it is rewound.
    TTagStream stream(&memory, TagStreamWrite);
    plot->SaveToStream(&stream);
    stream.Commit();
  }
  // The memory is rewound to 0 so the reader starts at the record's head. Loading into a fresh
  // plot shows the settings and caption come only from the record.
  memory.SetPosition(0);
  TTagStream stream(&memory, TagStreamRead);
  TTestPlot loaded(LineData(1));
  loaded.LoadFromStream(&stream);
  EXPECT_EQ(loaded.Settings.ChartTitle, "сохранён");
  EXPECT_TRUE(loaded.Settings.LogY[0]);
  EXPECT_FALSE(loaded.Settings.AutoXMax);
  EXPECT_EQ(loaded.UserCaption(), "окно");
}

} // namespace
