// Where the student finds the windows: a project saved on a larger screen
// opens with its main window and its views where they can be reached, chart
// windows stored too small open large enough to be read, new views open
// wholly inside the MDI area, tiling keeps every window there and paints each
// tile at once, and the status line never asks for more than the window's
// width.
#include "support/MenuPath.h"
#include "shell/actions/MainActions.h"
#include "support/ProjectTestSupport.h"
#include "support/SectionWindow.h"

#include "plots/ChartPanel.h"
#include "plots/FormDimPlot.h"
#include "plots/FormTreePlot.h"
#include "plots/info/FormModelInfo.h"
#include "plots/info/FormTreeInfo.h"
#include "shell/PlotWindowMakers.h"
#include "shell/ViewMakers.h"
#include "gis/GIS.h"
#include "gis/GObj.h"
#include "views3d/FormBit3DView.h"
#include "views3d/FormSectionView.h"
#include "views3d/FrameCubuiqe.h"
#include "views3d/FrameSectionView.h"

#include <QAbstractAxis>
#include <QChart>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGuiApplication>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace projecttest;

namespace {

QRect Available(const QWidget& window) { return window.screen()->availableGeometry(); }

QRect ViewArea(TFMain& main) { return main.MdiArea()->viewport()->rect(); }

QMdiSubWindow* SubOf(TFSimpleView* view) { return qobject_cast<QMdiSubWindow*>(view->parentWidget()); }

class WindowsOnScreen : public ProjectWindowTest {
protected:
  void SetUp() override {
    ProjectWindowTest::SetUp();
    RegisterPlotWindows(store.Views());
    main->SetViewFactory(&store.Views());
  }

  // Every kind of window, each through its item of "Окна" → "Новое окно"
  // (extended menus), and the tree information window as a pick in the 3D
  // view opens it. Each new window must open wholly inside the visible area.
  void OpenEveryKind() {
    RegisterViewMakers(store.Views());
    main->SetViewFactory(&store.Views());
    TMainActions& a = main->Actions();
    for (QAction* item : {a.MINewCubuiqe, a.MINewPlot, a.MINewTreePlot, a.MIDimension, a.MIInfo, a.MINewPlot,
                          a.MINewCubuiqe, a.MIDimension}) {
      ASSERT_TRUE(menupath::TriggerThroughMenus(*main, item)) << item->text().toStdString();
      ProcessPostedEvents();
      ExpectInside(SubOf(main->Views().back()), item->text());
    }
    auto* info = new TFTreeInfo(main.get(), nullptr, main->Model());
    info->SetGIS(main->Gis());
    main->MdiArea()->addSubWindow(info);
    info->show();
    info->Refresh();
    ProcessPostedEvents();
  }

  void ExpectInside(QMdiSubWindow* sub, const QString& what) {
    const QRect area = ViewArea(*main);
    EXPECT_TRUE(area.contains(sub->geometry()))
        << what.toStdString() << ": " << sub->geometry().x() << "," << sub->geometry().y() << " " << sub->width() << "x"
        << sub->height() << " in " << area.width() << "x" << area.height();
  }

  // Saved through "Сохранить как", then opened through "Открыть" in a main
  // window of another size.
  void SaveAndOpenAgain(const QString& name) {
    const QString path = dir.filePath(name);
    calls.fileAnswers.push_back(path);
    ASSERT_TRUE(menupath::TriggerThroughMenus(*main, main->Actions().MISaveAs));
    main->setGeometry(Available(*main).topLeft().x() + 30, Available(*main).top() + 30, 500, 400);
    ProcessPostedEvents();
    calls.fileAnswers.push_back(path);
    ASSERT_TRUE(menupath::TriggerThroughMenus(*main, main->Actions().MIOpen));
    ProcessPostedEvents();
    ASSERT_EQ(main->ProjectFileName(), QFileInfo(path).canonicalFilePath());
  }
};

struct TStoredMain {
  const char* name;
  QPoint offset; // from the top left of the available area
  QSize grow;    // added to the available size; negative: smaller than it
};

class StoredMainWindow : public WindowsOnScreen, public ::testing::WithParamInterface<TStoredMain> {};

TEST_P(StoredMainWindow, OpensWhollyOnTheScreenKeepingTheSizeThatFits) {
  const TStoredMain& c = GetParam();
  main->MINewClick();
  TFakeView* view = AddFakeView(*main, 9, "plot", 1);
  const QRect available = Available(*main);
  const QSize stored = available.size() + c.grow;
  main->move(available.topLeft() + c.offset);
  main->resize(stored);
  ProcessPostedEvents();
  // The view in the far corner of the large window.
  QMdiSubWindow* sub = SubOf(view);
  const QSize viewSize = sub->size();
  sub->move(ViewArea(*main).bottomRight() - QPoint(viewSize.width(), viewSize.height()) + QPoint(1, 1));
  const QRect before = main->frameGeometry();

  ASSERT_NO_FATAL_FAILURE(SaveAndOpenAgain(QString(c.name) + ".vzt"));

  EXPECT_TRUE(available.contains(main->frameGeometry()))
      << main->frameGeometry().x() << "," << main->frameGeometry().width();
  EXPECT_EQ(main->size(), stored.boundedTo(available.size() - (before.size() - stored)));
  if (available.contains(before)) {
    EXPECT_EQ(main->frameGeometry(), before);
  }
  ASSERT_EQ(main->Views().size(), 1);
  QMdiSubWindow* loaded = SubOf(main->Views().front());
  EXPECT_TRUE(ViewArea(*main).contains(loaded->geometry()));
  EXPECT_EQ(loaded->size(), viewSize);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredMainWindow,
                         ::testing::Values(TStoredMain{"largerThanTheScreen", {0, 0}, {320, 40}},
                                           TStoredMain{"pastTheRightAndLowerEdge", {300, 200}, {-200, -100}},
                                           TStoredMain{"fitsAsItIs", {20, 20}, {-300, -200}}),
                         [](const ::testing::TestParamInfo<TStoredMain>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(WindowsOnScreen, NewViewsOpenInsideTheAreaAndTilingKeepsThemThere) {
  main->MINewClick();
  // Extended menus: "Информационное" has a fixed width that a tile may not give it.
  ASSERT_TRUE(menupath::TriggerThroughMenus(*main, main->Actions().MIextended));
  main->resize(640, 560);
  ProcessPostedEvents();
  const QList<QAction*> items = {main->Actions().MINewPlot, main->Actions().MIDimension, main->Actions().MINewTreePlot,
                                 main->Actions().MINewPlot, main->Actions().MIDimension, main->Actions().MIInfo};
  for (QAction* item : items) {
    ASSERT_TRUE(menupath::TriggerThroughMenus(*main, item)) << item->text().toStdString();
    ProcessPostedEvents();
    QMdiSubWindow* sub = SubOf(main->Views().back());
    EXPECT_TRUE(ViewArea(*main).contains(sub->geometry()))
        << item->text().toStdString() << " at " << sub->geometry().y() << " + " << sub->height();
  }
  ASSERT_TRUE(menupath::TriggerThroughMenus(*main, main->Actions().WindowTileItem));
  ProcessPostedEvents();
  for (TFSimpleView* view : main->Views())
    EXPECT_TRUE(ViewArea(*main).contains(SubOf(view)->geometry())) << view->metaObject()->className();
}

// A new window of any kind opens wholly inside the visible MDI area, which
// has no scroll bars: also in a large main window with windows open already.
TEST_F(WindowsOnScreen, EveryKindOfNewWindowOpensInsideALargeMainWindow) {
  main->MINewClick();
  ASSERT_TRUE(menupath::TriggerThroughMenus(*main, main->Actions().MIextended));
  main->resize(1280, 1024);
  ProcessPostedEvents();
  ASSERT_NO_FATAL_FAILURE(OpenEveryKind());
  for (TFSimpleView* view : main->Views())
    ExpectInside(SubOf(view), view->metaObject()->className());
}

// "Черепицей" on a maximised main window with every kind of window open, the
// fixed-width information windows among them: the main window stays
// maximised and no wider than the screen, and every tile stays in the area,
// which shows no scroll bar.
TEST_F(WindowsOnScreen, TilingEveryKindKeepsTheMaximisedWindowOnTheScreen) {
  main->MINewClick();
  ASSERT_TRUE(menupath::TriggerThroughMenus(*main, main->Actions().MIextended));
  main->showMaximized();
  ProcessPostedEvents();
  ASSERT_TRUE(main->isMaximized());
  const QRect available = Available(*main);
  const int maximisedWidth = main->frameGeometry().width();
  ASSERT_NO_FATAL_FAILURE(OpenEveryKind());

  ASSERT_TRUE(menupath::TriggerThroughMenus(*main, main->Actions().WindowTileItem));
  ProcessPostedEvents();

  EXPECT_TRUE(main->isMaximized());
  EXPECT_EQ(main->frameGeometry().width(), maximisedWidth);
  EXPECT_LE(main->minimumSizeHint().width(), available.width());
  EXPECT_LE(main->statusBar()->minimumSizeHint().width(), main->width());
  EXPECT_TRUE(available.contains(main->frameGeometry()))
      << main->frameGeometry().x() << " + " << main->frameGeometry().width() << " on " << available.width();
  EXPECT_FALSE(main->MdiArea()->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(main->MdiArea()->verticalScrollBar()->isVisible());
  for (TFSimpleView* view : main->Views())
    ExpectInside(SubOf(view), view->metaObject()->className());
}

// A text as a chart shows it: rich text, where line breaks and runs of
// blanks come out as single blanks.
QString AsShown(const QString& richText) {
  QTextDocument document;
  document.setHtml(richText);
  return document.toPlainText().simplified();
}

// The texts of a chart as it shows them, the legend's apart.
struct TChartTexts {
  QStringList legend;
  std::vector<std::pair<QString, QRectF>> others; // with their place in the chart
};

TChartTexts ChartTexts(TFSimplePlot& plot) {
  // Qt Charts lays its items out on a request it posts to itself.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  TChartTexts texts;
  for (QGraphicsItem* item : plot.Chart()->scene()->items()) {
    auto* text = dynamic_cast<QGraphicsTextItem*>(item);
    if (!text || !text->isVisible())
      continue;
    if (plot.Chart()->legend()->isAncestorOf(text))
      texts.legend << text->toPlainText().simplified();
    else
      texts.others.emplace_back(text->toPlainText().simplified(), text->sceneBoundingRect());
  }
  return texts;
}

// The chart's title whole, its X title whole and below the plot area, every
// legend entry whole, and, unless told not to look, its Y titles whole.
void ExpectReadable(TFSimplePlot& plot, bool yTitles = true) {
  const QString kind = plot.metaObject()->className();
  const TChartTexts texts = ChartTexts(plot);
  // The title on one line where it fits, else wrapped at blanks; every line
  // fits and the label is high enough for all of them.
  const QLabel* title = plot.ChartPanel()->TitleLabel();
  ASSERT_FALSE(title->isHidden()) << kind.toStdString();
  const QStringList lines = title->text().split('\n');
  EXPECT_EQ(lines.join(' '), plot.LastBuild().title.text) << kind.toStdString();
  for (const QString& line : lines)
    EXPECT_LE(title->fontMetrics().horizontalAdvance(line), title->contentsRect().width())
        << kind.toStdString() << ": " << line.toStdString();
  EXPECT_GE(title->height(), title->sizeHint().height()) << kind.toStdString();
  const QList<QAbstractAxis*> bottom = plot.Chart()->axes(Qt::Horizontal);
  ASSERT_FALSE(bottom.isEmpty());
  const QString xTitle = AsShown(bottom.front()->titleText());
  const auto x =
      std::find_if(texts.others.begin(), texts.others.end(), [&](const auto& t) { return t.first == xTitle; });
  ASSERT_NE(x, texts.others.end()) << kind.toStdString() << ": " << xTitle.toStdString();
  EXPECT_GE(x->second.top(), plot.Chart()->plotArea().bottom()) << kind.toStdString();
  // The Y titles whole, as the chart was given them (wrapped at blanks where
  // they need it), beside the plot area.
  for (const QAbstractAxis* axis : yTitles ? plot.Chart()->axes(Qt::Vertical) : QList<QAbstractAxis*>()) {
    const QString yTitle = AsShown(axis->titleText());
    if (!axis->isVisible() || yTitle.isEmpty())
      continue;
    const auto y =
        std::find_if(texts.others.begin(), texts.others.end(), [&](const auto& t) { return t.first == yTitle; });
    ASSERT_NE(y, texts.others.end()) << kind.toStdString() << ": " << yTitle.toStdString();
    EXPECT_FALSE(y->second.intersects(plot.Chart()->plotArea().adjusted(1, 1, -1, -1))) << kind.toStdString();
  }
  ASSERT_TRUE(plot.Chart()->legend()->isVisible());
  for (const QLegendMarker* marker : plot.Chart()->legend()->markers())
    EXPECT_TRUE(!marker->isVisible() || texts.legend.contains(AsShown(marker->label())))
        << kind.toStdString() << ": " << marker->label().toStdString();
}

// The pixels of the widget as its window shows them now, without painting it afresh.
QImage OnScreen(const QWidget& widget) {
  const QWidget* window = widget.window();
  const QPoint at = widget.mapTo(window, QPoint(0, 0));
  return window->screen()
      ->grabWindow(window->winId(), at.x(), at.y(), widget.width(), widget.height())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

int DifferingPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size())
    return a.width() * a.height();
  int count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
  return count;
}

// "Черепицей" on a maximised main window: the section window grows from the
// size it opened with to its tile, and the tile shows the section's whole
// picture at once, with nothing of the area's grey left until a click.
TEST_F(WindowsOnScreen, TilingPaintsTheSectionWindowsWholeTileAtOnce) {
  main->MINewClick();
  RegisterViewMakers(store.Views());
  main->SetViewFactory(&store.Views());
  main->showMaximized();
  ProcessPostedEvents();
  ASSERT_TRUE(main->isMaximized());
  ASSERT_TRUE(menupath::TriggerThroughMenus(*main, main->Actions().MINewCubuiqe));
  ProcessPostedEvents();
  auto* cube = qobject_cast<TFBit3DView*>(main->Views().back());
  ASSERT_NE(cube, nullptr);
  OpenPotentialSection(*main, *cube);
  auto* section = qobject_cast<TFSectionView*>(main->Views().back());
  ASSERT_NE(section, nullptr);
  const QSize opened = section->Viewer->size();

  ASSERT_TRUE(menupath::TriggerThroughMenus(*main, main->Actions().WindowTileItem));
  ProcessPostedEvents();

  ASSERT_GT(section->Viewer->height(), opened.height());
  const QImage picture = section->Viewer->PictureImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(picture.size(), section->Viewer->size());
  EXPECT_EQ(DifferingPixels(OnScreen(*section->Viewer), picture), 0);
}

// A project that stores its "Каналы" and "Размерность" windows at the least
// size a chart window can be given opens them large enough for their titles,
// axes and legends to read; a chart window stored larger keeps its size.
TEST_F(WindowsOnScreen, ChartWindowsStoredTooSmallOpenLargeEnoughToRead) {
  main->MINewClick();
  main->Model()->SetStopMode(TFModel::StopOnEvent);
  main->BStartClick();
  ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcPaused; }));
  TMainActions& a = main->Actions();
  for (QAction* item : {a.MINewTreePlot, a.MIDimension, a.MIDimension})
    ASSERT_TRUE(menupath::TriggerThroughMenus(*main, item)) << item->text().toStdString();
  // Two quantities along the channel, from the popup menu's "Графики".
  auto* tree = qobject_cast<TFTreePlot*>(main->Views().front());
  ASSERT_NE(tree, nullptr);
  for (int k = 0; k < 2; ++k) {
    emit tree->PMGraphic->aboutToShow();
    QMenu* graphs = tree->PMGraphic->actions().front()->menu();
    ASSERT_NE(graphs, nullptr);
    ASSERT_GT(graphs->actions().size(), k);
    graphs->actions()[k]->trigger();
  }
  struct {
    QPoint at;
    QSize stored;
    bool tooSmall;
  } windows[] = {{{10, 10}, {120, 100}, true}, {{300, 10}, {120, 100}, true}, {{300, 130}, {480, 340}, false}};
  for (int k = 0; k < 3; ++k) {
    QWidget* sub = SubOf(main->Views()[k]);
    sub->move(windows[k].at);
    sub->resize(windows[k].stored);
  }
  ProcessPostedEvents();
  const QString path = dir.filePath("small charts.vzt");
  calls.fileAnswers.push_back(path);
  ASSERT_TRUE(menupath::TriggerThroughMenus(*main, a.MISaveAs));
  calls.fileAnswers.push_back(path);
  ASSERT_TRUE(menupath::TriggerThroughMenus(*main, a.MIOpen));
  ASSERT_EQ(main->ProjectFileName(), QFileInfo(path).canonicalFilePath());

  ASSERT_EQ(main->Views().size(), 3);
  // The views show the model at the next tick of the main window's timer.
  ASSERT_TRUE(WaitForEvents([&] {
    const QList<TFSimpleView*> views = main->Views();
    return std::all_of(views.begin(), views.end(),
                       [](TFSimpleView* view) { return static_cast<TFSimplePlot*>(view)->LastBuild().built; });
  }));
  ProcessPostedEvents();
  for (int k = 0; k < 3; ++k) {
    auto* plot = static_cast<TFSimplePlot*>(main->Views()[k]);
    SCOPED_TRACE(plot->metaObject()->className());
    QMdiSubWindow* sub = SubOf(plot);
    if (windows[k].tooSmall) {
      EXPECT_GT(sub->width(), windows[k].stored.width());
      EXPECT_GT(sub->height(), windows[k].stored.height());
    } else {
      EXPECT_EQ(sub->size(), windows[k].stored);
    }
    ExpectInside(sub, plot->metaObject()->className());
    ExpectReadable(*plot);
  }
}

struct TTiledChannels {
  const char* name;
  int windows; // the "Каналы" chart and as many others
  bool yTitles;
};

class TiledChannelsChart : public WindowsOnScreen, public ::testing::WithParamInterface<TTiledChannels> {};

// "Черепицей" in the main window's first size, 800 x 600, with the "Каналы"
// chart of two quantities (one on each Y axis) among other windows: the
// chart's title, its axis titles and its legend stay whole, wrapped at blanks
// where they need it. Among six windows the chart is 258 pixels wide, and Qt
// Charts gives its two Y axes together at most 40 % of that: no wrap of two
// long Y titles fits there, so only the rest is looked at.
TEST_P(TiledChannelsChart, KeepsItsTextsWhole) {
  const TTiledChannels& c = GetParam();
  main->resize(800, 600);
  main->MINewClick();
  main->Model()->SetStopMode(TFModel::StopOnEvent);
  main->BStartClick();
  ASSERT_TRUE(WaitForEvents([&] { return main->CalcState() == CalcPaused; }));
  RegisterViewMakers(store.Views());
  main->SetViewFactory(&store.Views());
  TMainActions& a = main->Actions();
  const QList<QAction*> items = {a.MINewTreePlot, a.MIDimension, a.MIDimension,
                                 a.MINewCubuiqe,  a.MINewPlot,   a.MINewPlot};
  for (QAction* item : items.mid(0, c.windows))
    ASSERT_TRUE(menupath::TriggerThroughMenus(*main, item)) << item->text().toStdString();
  auto* channels = qobject_cast<TFTreePlot*>(main->Views().front());
  ASSERT_NE(channels, nullptr);
  // Two quantities along the channel, from the popup menu's "Графики".
  for (int k = 0; k < 2; ++k) {
    emit channels->PMGraphic->aboutToShow();
    QMenu* graphs = channels->PMGraphic->actions().front()->menu();
    ASSERT_NE(graphs, nullptr);
    ASSERT_GT(graphs->actions().size(), k);
    graphs->actions()[k]->trigger();
  }
  ProcessPostedEvents();

  ASSERT_TRUE(menupath::TriggerThroughMenus(*main, a.WindowTileItem));
  ProcessPostedEvents();

  ASSERT_EQ(SubOf(channels)->height(), ViewArea(*main).height() / 2);
  ExpectReadable(*channels, c.yTitles);
}

INSTANTIATE_TEST_SUITE_P(Cases, TiledChannelsChart,
                         ::testing::Values(TTiledChannels{"withTheTwoDimensionWindows", 3, true},
                                           TTiledChannels{"amongSixWindows", 6, false}),
                         [](const ::testing::TestParamInfo<TTiledChannels>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(WindowsOnScreen, TheStatusLineFitsTheWindowAtEverySize) {
  main->MINewClick();
  for (int width : {1000, 640, 1280}) {
    SCOPED_TRACE(width);
    main->resize(width, 600);
    ProcessPostedEvents();
    main->UpdateStatus();
    QStatusBar* bar = main->statusBar();
    EXPECT_LE(bar->minimumSizeHint().width(), main->width());
    for (QLabel* panel : bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
      EXPECT_LE(panel->geometry().right(), bar->rect().right()) << panel->objectName().toStdString();
  }
}

} // namespace
