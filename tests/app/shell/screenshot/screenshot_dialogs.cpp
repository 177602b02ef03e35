// The dialogs as a student first meets them, opened from the main window's
// menu and pictured on the display (Xvfb under the test script, 96 dpi): every
// header, heading and label shows whole, the grids show their rows and columns
// without scrolling, and an error leaves the layout as it was. Sizes are
// measured with the fonts the widgets actually use, never in fixed pixels.
#include "support/ProjectTestSupport.h"
#include "shell/actions/MainActions.h"

#include "data/TimeConversion.h"
#include "maps/Stringgrids.h"
#include "model/dialogs/FormElectrodes.h"
#include "model/dialogs/FormInhomogeneities.h"
#include "model/dialogs/FormParam.h"
#include "model/dialogs/FormParamStud.h"
#include "model/dialogs/ModelDialogCommands.h"
#include "shell/FormFlash.h"
#include "shell/FormOptions.h"
#include "../model/dialogs/ActingModalCalls.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

using namespace projecttest;

namespace {

// Returns a picture of the window in one 32-bit format. The checks below read single pixels,
// compare them and gather them in sets, so every picture must be in the same format.
QImage Picture(QWidget* window) {
  QImage shot;
  // On the X11 platform the picture is taken from the screen by window id, so it shows what the
  // display really drew. On other platforms the widget renders itself into a pixmap.
  if (QGuiApplication::platformName() == "xcb")
    shot = QGuiApplication::primaryScreen()->grabWindow(window->winId()).toImage();
  else
    shot = window->grab().toImage();
  return shot.convertToFormat(QImage::Format_RGB32);
}

// Keeps the picture beside the test program, for a look by eye.
void Keep(QWidget* window, const char* name) {
  // The file is the given name plus ".png", written in the directory of the test program. Whether
  // the save worked is not checked.
  Picture(window).save(QCoreApplication::applicationDirPath() + "/" + name + ".png");
}

// Lays out and paints what has changed at once: the next picture shows it.
void PaintNow(QWidget* window) {
  // Pending layout requests are handled first, so the synchronous repaint below paints the new
  // geometry, not the old.
  QCoreApplication::processEvents(); // layout requests and the window system's news
  window->repaint();
}

// Shows the window, waits until the display exposes it, then lays it out and paints it. Only after
// that may a picture be taken.
void ShowOnScreen(QWidget* window) {
  window->show();
  // A failed wait returns from this helper only. The calling test records the fatal failure and
  // its next lines still run.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  PaintNow(window);
}

// Drawn text leaves more than one colour in its area.
bool HasInk(const QImage& shot, const QRect& area) {
  // The area is clipped to the picture first, so a rectangle partly outside it is judged only on
  // its visible pixels. An area wholly outside gives no colours and counts as empty. A flat 10x10
  // patch of background gives one colour and so no ink.
  QSet<QRgb> colours;
  const QRect inside = area.intersected(shot.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      colours.insert(shot.pixel(x, y));
  return colours.size() > 1;
}

// The widget's rectangle in the window's coordinates: its top-left corner is mapped through the
// parents and its size is kept.
QRect InWindow(const QWidget* widget, const QWidget* window) {
  return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// Every visible caption of the window shows whole and lies inside it.
void ExpectLabelsWhole(QWidget* window) {
  for (QLabel* label : window->findChildren<QLabel*>()) {
    // A label must be visible both within the window and on its own. This skips labels on tab
    // pages that are not shown, as well as empty labels.
    if (!label->isVisibleTo(window) || label->text().isEmpty() || !label->isVisible())
      continue;
    // The width the text needs on one line, measured in the label's own font.
    const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
    // A label that wraps may spread over several lines, so only its place inside the window is
    // checked.
    if (!label->wordWrap()) {
      EXPECT_LE(textWidth, label->contentsRect().width()) << label->text().toStdString();
    }
    EXPECT_TRUE(window->rect().contains(InWindow(label, window))) << label->text().toStdString();
  }
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (!button->isVisible() || button->text().isEmpty())
      continue;
    // The button's full width is compared with its bare text width, with no allowance for frame or
    // padding.
    EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text())) << button->text().toStdString();
    EXPECT_TRUE(window->rect().contains(InWindow(button, window))) << button->text().toStdString();
  }
}

// The grid shows every column and its first rows without scrolling sideways,
// each header in full, with its text drawn.
void ExpectGridWhole(QTableWidget* grid, QWidget* window, int rows) {
  ASSERT_TRUE(grid->isVisible());
  const QImage shot = Picture(window);
  QHeaderView* header = grid->horizontalHeader();
  ASSERT_TRUE(header->isVisible());
  // PM_HeaderMargin is the margin on one side of a section's text. Doubling it covers both sides,
  // and each section must hold its text plus that margin.
  const int headerMargin = 2 * grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  // The viewport's rect is in viewport coordinates, the same coordinates that visualRect returns
  // below. Any cell that is clipped or scrolled out of view fails the containment check.
  const QRect viewport = grid->viewport()->rect();
  int shownRows = 0;
  // Visible rows are counted in order until the requested number is reached. Hidden rows are
  // skipped and not counted.
  for (int r = 0; r < grid->rowCount() && shownRows < rows; ++r) {
    if (grid->isRowHidden(r))
      continue;
    ++shownRows;
    for (int c = 0; c < grid->columnCount(); ++c) {
      const QRect cell = grid->visualRect(grid->model()->index(r, c));
      EXPECT_TRUE(viewport.contains(cell)) << "row " << r << " column " << c;
    }
  }
  // Fails if the grid has fewer visible rows than were asked for.
  EXPECT_EQ(shownRows, rows);
  EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
  const QPoint headerAt = header->mapTo(window, QPoint(0, 0));
  for (int c = 0; c < grid->columnCount(); ++c) {
    const QString text = grid->horizontalHeaderItem(c)->text();
    EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(text) + headerMargin)
        << text.toStdString();
    // The section's rectangle in window coordinates is the header's origin plus the section's
    // offset in the viewport, so horizontal scrolling is taken into account.
    const QRect section(headerAt.x() + header->sectionViewportPosition(c), headerAt.y(), header->sectionSize(c),
                        header->height());
    // The 2-pixel inset on each side keeps the section borders from counting as drawn text.
    EXPECT_TRUE(HasInk(shot, section.adjusted(2, 2, -2, -2))) << text.toStdString();
  }
}

// The texts of a column fit their cells, on one line.
void ExpectCellsFit(QTableWidget* grid, int column) {
  // The focus-frame margin plus one pixel, on each side of the cell text.
  const int margin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
  for (int r = 0; r < grid->rowCount(); ++r) {
    // GridCell is given the column before the row.
    const QString text = GridCell(*grid, column, r);
    EXPECT_LE(grid->fontMetrics().horizontalAdvance(text) + margin, grid->columnWidth(column)) << text.toStdString();
    // Every row must keep the default height. A row made taller to wrap its text would fail here.
    EXPECT_EQ(grid->rowHeight(r), grid->verticalHeader()->defaultSectionSize());
  }
}

// A snapshot of a dialog's layout: its geometry and the width of every column of the chosen grids.
// The defaulted equality lets a test compare two whole layouts at once.
struct TLayout {
  QRect geometry;
  QList<int> columns;
  bool operator==(const TLayout&) const = default;
};

// Google Test uses this to print a TLayout when an expectation fails, in the form "x,y WxH columns
// w1 w2 …".
void PrintTo(const TLayout& layout, std::ostream* out) {
  const QRect& g = layout.geometry;
  *out << g.x() << "," << g.y() << " " << g.width() << "x" << g.height() << " columns";
  for (int width : layout.columns)
    *out << " " << width;
}

// Column widths are appended grid after grid, in the order the grids are listed, so two snapshots
// only compare alike when they are taken with the same list.
TLayout LayoutOf(QWidget* dialog, const QList<QTableWidget*>& grids) {
  TLayout layout{dialog->geometry(), {}};
  for (QTableWidget* grid : grids)
    for (int c = 0; c < grid->columnCount(); ++c)
      layout.columns.push_back(grid->columnWidth(c));
  return layout;
}

// The options dialog is made by the program's start, not with the model's dialogs.
class DialogScreenshotTest : public ModelDialogsTest {
protected:
  TDialogScope<TFOptions> options{FOptions};
};

TEST_F(DialogScreenshotTest, ParameterDialogShowsItsGridsWholeAndKeepsItsLayoutAfterAnError) {
  TLayout first;
  QString loadedStep;
  // The callback gets the dialog that the menu action opens, and all checks run while it is shown.
  calls.whileShown = [&](QDialog* dialog) {
    ASSERT_EQ(dialog, FParam);
    ShowOnScreen(FParam);
    // Page 1 holds the SGww grid and page 3 holds SGmm. A grid on a hidden page would fail the
    // visibility assertions.
    FParam->PageControl->setCurrentIndex(1);
    PaintNow(FParam);
    ExpectGridWhole(FParam->SGww, FParam, FParam->SGww->rowCount());
    ExpectCellsFit(FParam->SGww, 0);
    EXPECT_EQ(GridCell(*FParam->SGww, 0, 0), "( -2, -3 )");
    ExpectLabelsWhole(FParam);
    Keep(FParam, "param_potential");
    FParam->PageControl->setCurrentIndex(3);
    PaintNow(FParam);
    ExpectGridWhole(FParam->SGmm, FParam, FParam->SGmm->rowCount());
    EXPECT_FALSE(FParam->SGmm->verticalScrollBar()->isVisible());
    ExpectLabelsWhole(FParam);
    Keep(FParam, "param_material");
    // The layout before the error. Both the refused field and the second opening must reproduce it
    // exactly.
    first = LayoutOf(FParam, {FParam->SGww, FParam->SGmm});

    // A refused field: the dialog stays as it was, the field shows its old value.
    loadedStep = FParam->Edt->text();
    // "abc" is not accepted by the field. Pressing the OK button must leave the dialog open, put
    // the earlier text back and keep every geometry and column width.
    FParam->Edt->setText("abc");
    FParam->Bok->click();
    PaintNow(FParam);
    EXPECT_TRUE(FParam->isVisible());
    EXPECT_EQ(FParam->Edt->text(), loadedStep);
    EXPECT_EQ(LayoutOf(FParam, {FParam->SGww, FParam->SGmm}), first);
    ExpectLabelsWhole(FParam);
    FParam->hide();
  };
  calls.dialogAnswers = {QDialog::Rejected};
  main->Actions().MIModelParams->trigger();
  // The refused field must have produced exactly one message, and its text must contain "рост".
  ASSERT_EQ(calls.messages.size(), 1u);
  EXPECT_TRUE(calls.messages[0].text.contains(QString::fromUtf8("рост")));

  // Opened again, it comes back the same.
  calls.whileShown = [&](QDialog*) {
    ShowOnScreen(FParam);
    // A second opening must give the very same geometry and column widths as the first.
    EXPECT_EQ(LayoutOf(FParam, {FParam->SGww, FParam->SGmm}), first);
    FParam->hide();
  };
  calls.dialogAnswers = {QDialog::Rejected};
  main->Actions().MIModelParams->trigger();
}

TEST_F(DialogScreenshotTest, StudentParameterDialogShowsEveryCaption) {
  calls.whileShown = [&](QDialog* dialog) {
    ASSERT_EQ(dialog, FParamStud);
    ShowOnScreen(FParamStud);
    ExpectLabelsWhole(FParamStud);
    Keep(FParamStud, "param_student");
    for (QLineEdit* edit : FParamStud->findChildren<QLineEdit*>()) {
      EXPECT_TRUE(edit->isVisible());
      // Each edit must be at least as wide as its current text, with no allowance for its frame.
      EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(edit->text()));
    }
    FParamStud->hide();
  };
  calls.dialogAnswers = {QDialog::Rejected};
  main->Actions().MIModelParamsStud->trigger();
  // Exactly one dialog was opened by the menu item.
  EXPECT_EQ(calls.dialogs.size(), 1u);
}

// The group headings stand over their columns, in full.
void ExpectHeadingsOver(TModelTableDialog* dialog, const QList<std::tuple<QString, int, int>>& groups) {
  // Each group is a tuple of heading text, first column and last column, given in the order of
  // GroupHeadings().
  ASSERT_EQ(dialog->GroupHeadings().size(), groups.size());
  const QImage shot = Picture(dialog);
  QHeaderView* header = dialog->SGdata->horizontalHeader();
  const int headerLeft = header->mapTo(dialog, QPoint(0, 0)).x();
  for (int i = 0; i < groups.size(); ++i) {
    const auto& [text, first, last] = groups[i];
    QLabel* heading = dialog->GroupHeadings()[i];
    EXPECT_EQ(heading->text(), text);
    EXPECT_TRUE(heading->isVisible()) << text.toStdString();
    const QRect at = InWindow(heading, dialog);
    // The heading spans from the left edge of its first section to the right edge of its last.
    // QRect's right() is inclusive, hence the -1. For example, headerLeft 10, a last section at
    // 180 with size 60 gives a right edge of 10+180+60-1 = 249.
    EXPECT_EQ(at.left(), headerLeft + header->sectionViewportPosition(first)) << text.toStdString();
    EXPECT_EQ(at.right(), headerLeft + header->sectionViewportPosition(last) + header->sectionSize(last) - 1);
    // The heading must end at or above the top of the column headers.
    EXPECT_LE(at.bottom(), header->mapTo(dialog, QPoint(0, 0)).y()) << "above the column headers";
    EXPECT_LE(heading->fontMetrics().horizontalAdvance(text), at.width()) << text.toStdString();
    EXPECT_TRUE(HasInk(shot, at)) << text.toStdString();
  }
}

TEST_F(DialogScreenshotTest, ElectrodeTableShowsItsGroupHeadingsAndHeaders) {
  calls.whileShown = [&](QDialog* dialog) {
    ASSERT_EQ(dialog, FElectrodes);
    ShowOnScreen(FElectrodes);
    ExpectHeadingsOver(FElectrodes,
                       {{QString::fromUtf8("точка начала"), 0, 3}, {QString::fromUtf8("точка конца"), 4, 7}});
    // Every row but one must show.
    ExpectGridWhole(FElectrodes->SGdata, FElectrodes, FElectrodes->SGdata->rowCount() - 1);
    ExpectLabelsWhole(FElectrodes);
    Keep(FElectrodes, "electrodes");
    FElectrodes->hide();
  };
  calls.dialogAnswers = {QDialog::Rejected};
  main->Actions().MIElectrodes->trigger();
}

TEST_F(DialogScreenshotTest, InhomogeneityTableHasDropDownCellsThatOpenOnAClickAnywhere) {
  calls.whileShown = [&](QDialog* dialog) {
    ASSERT_EQ(dialog, FInhomogeneities);
    TFInhomogeneities* table = FInhomogeneities;
    ShowOnScreen(table);
    ExpectHeadingsOver(table, {{QString::fromUtf8("положение центра"), 0, 2}, {QString::fromUtf8("размеры"), 3, 5}});
    // Only the first visible row has to show here.
    ExpectGridWhole(table->SGdata, table, 1);
    EXPECT_EQ(table->SGdata->horizontalHeaderItem(11)->text(), QString::fromUtf8("прозр."));
    ExpectLabelsWhole(table);
    Keep(table, "inhomogeneities");

    // The button at the right of the shape and transparency cells: grey, with a black arrow.
    const QImage shot = Picture(table);
    const QPoint viewportAt = table->SGdata->viewport()->mapTo(table, QPoint(0, 0));
    for (int col : {9, 11}) {
      const QRect cell = table->SGdata->visualRect(table->SGdata->model()->index(1, col)).translated(viewportAt);
      // The drop-down button takes the 12 pixels at the right of the cell, since right() is
      // inclusive.
      const int buttonLeft = cell.right() - 11;
      // The pixel one in from the button's left and one up from the cell bottom must be the grey
      // 0xC0C0C0. The mask drops the alpha byte.
      EXPECT_EQ(shot.pixel(buttonLeft + 1, cell.bottom() - 1) & 0xFFFFFF, 0xC0C0C0u) << col;
      // The 5-pixel-high arrow is centred, but never closer than 1 pixel to the top. A cell 20
      // pixels high gives (20-5)/2 = 7, so the black pixel is read at top+8, six pixels into the
      // button.
      const int arrowTop = cell.top() + std::max(1, (cell.height() - 5) / 2);
      EXPECT_EQ(shot.pixel(buttonLeft + 6, arrowTop + 1) & 0xFFFFFF, 0u) << col;
    }
    // The longest names stay clear of the button.
    const int margin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table->SGdata) + 1);
    // Each text, plus the cell margins and the 12-pixel button, must fit the width of its column.
    for (auto [col, text] : {std::pair{9, "эллипсоид"}, std::pair{9, "\"кубик\""}, std::pair{11, "100%"}})
      EXPECT_LE(table->SGdata->fontMetrics().horizontalAdvance(QString::fromUtf8(text)) + margin + 12,
                table->SGdata->columnWidth(col))
          << text;
    // A click in the middle of the cell, far from the button, opens the menu.
    for (auto [col, menu] : {std::pair{9, table->PMshape}, std::pair{11, table->PMalpha}}) {
      const QRect cell = table->SGdata->visualRect(table->SGdata->model()->index(1, col));
      // The click lands 3 pixels from the cell's left edge, well away from the button. The checks
      // then wait for the menu to appear and expect PopupCol to name the clicked column.
      QTest::mouseClick(table->SGdata->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 3, cell.center().y()));
      EXPECT_TRUE(WaitForEvents([menu = menu] { return menu->isVisible(); })) << col;
      EXPECT_EQ(table->PopupCol(), col);
      menu->hide();
    }
    table->hide();
  };
  calls.dialogAnswers = {QDialog::Rejected};
  main->Actions().MIinhomogeneities->trigger();
}

TEST_F(DialogScreenshotTest, OptionsDialogShowsEveryCaption) {
  // Set inside the callback, so the last check proves that the options dialog really opened.
  bool shown = false;
  calls.whileShown = [&](QDialog* dialog) {
    ASSERT_EQ(dialog, FOptions);
    shown = true;
    ShowOnScreen(FOptions);
    ExpectLabelsWhole(FOptions);
    Keep(FOptions, "options");
    for (QLineEdit* edit : FOptions->findChildren<QLineEdit*>()) {
      const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
      // The space inside the edit's frame, on both sides, must hold TFOptions::WidestTimeText.
      EXPECT_GE(edit->width() - 2 * frame, edit->fontMetrics().horizontalAdvance(TFOptions::WidestTimeText))
          << edit->objectName().toStdString();
    }
    for (QGroupBox* group : FOptions->findChildren<QGroupBox*>())
      EXPECT_GE(group->width(), group->fontMetrics().horizontalAdvance(group->title())) << group->title().toStdString();
    FOptions->hide();
  };
  calls.dialogAnswers = {QDialog::Rejected};
  main->Actions().MIOptions->trigger();
  EXPECT_TRUE(shown);
}

TEST_F(DialogScreenshotTest, StatusPanelsShowTheirTextsWhole) {
  // A fixed window size, so the status panels get a known width.
  main->resize(800, 600);
  ShowOnScreen(main.get());
  main->UpdateStatus();
  EXPECT_EQ(main->StatusText(1), QString::fromUtf8("расчет не запущен"));
  // A second text for panel 1, produced by DurationToText. It must fit the panel as well as the
  // first text.
  const QString iteration = QString::fromStdString(DurationToText(1.23456789e-7, 120, 0));
  for (const QString& text : {QString::fromUtf8("расчет не запущен"), iteration}) {
    main->SetStatusText(1, text);
    PaintNow(main.get());
    QStatusBar* bar = main->statusBar();
    const QImage shot = Picture(main.get());
    // Panels 1 to 3 are found by their object names "StatusPanel1" to "StatusPanel3". Panel 0 is
    // not checked.
    for (int panel = 1; panel < 4; ++panel) {
      auto* label = bar->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(panel));
      ASSERT_NE(label, nullptr);
      EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
          << label->text().toStdString();
      const QRect at = InWindow(label, main.get());
      EXPECT_LE(at.right(), main->width() - 1) << "panel " << panel << " inside the window";
      // An empty panel draws no text, so it is only checked for fit and position.
      if (!label->text().isEmpty()) {
        EXPECT_TRUE(HasInk(shot, at.adjusted(2, 2, -2, -2))) << panel;
      }
    }
  }
}

TEST(SplashScreenshot, PictureReachesTheTopAndBottomEdges) {
  QWidget mainWindow;
  TFFlash flash(&mainWindow);
  flash.FormCreate(false, false);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&flash));
  PaintNow(&flash);
  const QImage shot = Picture(&flash);
  // The splash picture must be exactly 300x225 pixels.
  ASSERT_EQ(shot.size(), QSize(300, 225));
  // The sky's gradient runs to the edges: no band of another colour above or below.
  const auto near = [](QRgb a, QRgb b) {
    // Two colours count as near when each of their channels differs by at most 16.
    return std::abs(qRed(a) - qRed(b)) <= 16 && std::abs(qGreen(a) - qGreen(b)) <= 16 &&
           std::abs(qBlue(a) - qBlue(b)) <= 16;
  };
  for (int x : {4, 12, 288, 295}) {
    // At four columns near both sides, row 1 is compared with row 16, and the second-to-last row
    // with the row 15 above it.
    EXPECT_TRUE(near(shot.pixel(x, 1), shot.pixel(x, 16))) << "top, x " << x;
    EXPECT_TRUE(near(shot.pixel(x, shot.height() - 2), shot.pixel(x, shot.height() - 17))) << "bottom, x " << x;
  }
  flash.Finish();
}

} // namespace

namespace {

// How far a button's picture strays from its own background colour.
long Ink(const QImage& shot, const QRect& button) {
  // The background is the pixel one in from the top-left corner. Every pixel adds the sum of its
  // channel differences from it, so a pixel 30 away in each channel adds 90.
  const QRgb background = shot.pixel(button.left() + 1, button.top() + 1);
  long sum = 0;
  for (int y = button.top(); y <= button.bottom(); ++y)
    for (int x = button.left(); x <= button.right(); ++x) {
      const QRgb p = shot.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
             std::abs(qBlue(p) - qBlue(background));
    }
  return sum;
}

TEST(ToolBarScreenshot, DisabledRunButtonsArePlainlyFainterThanEnabledOnes) {
  TTestModelMaker maker;
  TFMain main({});
  // A new project is made through the test model maker, so the run buttons take their state from
  // before any run.
  main.SetModelWindowMaker(&maker);
  main.MINewClick();
  main.resize(900, 600);
  ShowOnScreen(&main);
  // Before a run only the start button may be pressed.
  ASSERT_TRUE(main.Actions().Bstart->isEnabled());
  ASSERT_FALSE(main.Actions().Bpause->isEnabled());
  ASSERT_FALSE(main.Actions().Bstop->isEnabled());
  // Each button against itself: pictured as the program left it, then enabled.
  const auto inkOf = [&](QAction* action) {
    QWidget* button = main.Actions().TBmodel->widgetForAction(action);
    // A fresh picture is taken for each measurement. The 1-pixel inset leaves out the button's
    // outer ring.
    return Ink(Picture(&main), InWindow(button, &main).adjusted(1, 1, -1, -1));
  };
  for (QAction* action : {main.Actions().Bpause, main.Actions().Bstop}) {
    const long faint = inkOf(action);
    // The action stays enabled for the rest of the test.
    action->setEnabled(true);
    PaintNow(&main);
    const long plain = inkOf(action);
    EXPECT_GT(plain, 0) << action->objectName().toStdString();
    // With integer division, a plain ink of 1000 means the disabled picture must measure below
    // 500.
    EXPECT_LT(faint, plain / 2) << action->objectName().toStdString();
  }
}

} // namespace
