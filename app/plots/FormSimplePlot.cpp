/*
 * Hosts the chart panel of a plot window and turns the window's settings and a derived plot's data
 * into a chart. Refresh asks the virtual data methods for input only once the window is marked
 * ready, builds a chart description, keeps it in FLast and hands it to the adapter. Menus,
 * read-outs, pictures and panning all work from FLast. The popup is rebuilt each time it is shown,
 * and while inspector mode is on the inspector shows the values under the mouse. Two free
 * functions copy the settings to and from the options dialog.
 */
#include "plots/FormSimplePlot.h"

#include "base/Utf8Text.h"

#include "plots/ChartPanel.h"
#include "plots/FormSimplePlotLook.h"
#include "plots/FormSimplePlotOptions.h"
#include "plots/ReadOut.h"
#include "plots/SeriesDataView.h"

#include "base/BitmapFile.h"
#include "base/ModalCalls.h"
#include "base/PlaceBeside.h"
#include "base/WindowPlacement.h"
#include "data/TextConversion.h"

#include <QAction>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGraphicsLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The client size a chart window is made with: its chart gives the axes and
// the legend their full room there.
constexpr QSize DesignClientSize(400, 250);

QString Number(double value) { return QString::fromStdString(FloatToStrSep(value, ffGeneral, 6, 0)); }

// The number of an edit into a setting; one too large for a double leaves the
// setting as it was and names the field in refused (the first one only).
void ReadNumber(const QLineEdit* edit, const char* caption, double& setting, QString& refused) {
  if (!TryStrToFloatAny(edit->text().toStdString(), setting) && refused.isEmpty())
    refused = QString::fromUtf8(caption);
}

// Text that is not a strict integer reads as 0.
int32_t ReadInteger(const QLineEdit* edit) {
  try {
    return StrToIntStrict(edit->text().toStdString());
  } catch (const EConvertError&) {
    return 0;
  }
}

// The data series a read-out lists, by title and axis: when they change, the
// values shown belong to a chart that is gone.
bool SameReadOutSeries(const TChartDescription& a, const TChartDescription& b) {
  // An unbuilt description lists nothing, so two unbuilt ones compare equal.
  std::vector<std::pair<QString, int>> listed[2];
  const TChartDescription* both[] = {&a, &b};
  for (int k = 0; k < 2; ++k)
    if (both[k]->built)
      for (const TChartSeries& s : both[k]->series)
        if (s.tag == SeriesTagData)
          listed[k].emplace_back(s.title, s.axis);
  return listed[0] == listed[1];
}

} // namespace

TFSimplePlot::TFSimplePlot(TFMain* mainWindow, QWidget* owner) : TFGisView(mainWindow, owner) {
  SetTag(WindowKindSimplePlot);
  setMinimumSize(120, 100);
  FPanel = new TChartPanel(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FPanel);
  FAdapter = std::make_unique<TChartAdapter>(FPanel);

  TPlotChartView* view = FPanel->View();
  // The press and move handlers return whether a read-out was made.
  view->onMouseDown = [this](QPoint pos, Qt::MouseButtons buttons) { return ChartMouseDown(pos, buttons); };
  view->onMouseMove = [this](QPoint pos, Qt::MouseButtons buttons) { return ChartMouseMove(pos, buttons); };
  view->onContextMenu = [this](QPoint globalPos) { PMGraphic->popup(globalPos); };
  view->onPan = [this](QPoint from, QPoint to) { ChartPan(from, to); };

  // The popup, in the order the user sees it; "Заголовок окна" comes from the base.
  PMGraphic = PMSimpleView;
  PMGraphic->setObjectName("PMGraphic");
  PMIdata = new QMenu(Text("Просмотр данных"), PMGraphic);
  PMIdata->setObjectName("PMIdata");
  // Inserted before PMICaption, followed by the inspector and settings items, so all three precede
  // the caption item. "Обновить" goes to the end.
  PMGraphic->insertMenu(PMICaption, PMIdata);
  PMIlook = new QAction(Text("Инспектор"), PMGraphic);
  PMIlook->setObjectName("PMIlook");
  PMIlook->setCheckable(true);
  PMIOptions = new QAction(Text("Настройки"), PMGraphic);
  PMIOptions->setObjectName("PMIOptions");
  PMGraphic->insertAction(PMICaption, PMIlook);
  PMGraphic->insertAction(PMICaption, PMIOptions);
  PMIRedraw = PMGraphic->addAction(Text("Обновить"));
  PMIRedraw->setObjectName("PMIRedraw");
  // Each showing rebuilds the data submenus from the latest chart.
  connect(PMGraphic, &QMenu::aboutToShow, this, &TFSimplePlot::PMGraphicPopup);
  connect(PMIlook, &QAction::triggered, this, [this] { PMIlookClick(PMIlook); });
  connect(PMIOptions, &QAction::triggered, this, &TFSimplePlot::PMIOptionsClick);
  connect(PMIRedraw, &QAction::triggered, this, &TFSimplePlot::PMIRedrawClick);

  OptionsForm = FSimplePlotOptions();
  // Only a window that is neither maximised nor minimised gets the design size.
  if (!isMaximized() && !isMinimized())
    resize(DesignClientSize);
  Look = new TFSimplePlotLook(this);
  Look->setWindowTitle(Text("Инспектор"));
  Look->hide();
  // Closing the inspector also hides the cursor lines on the chart.
  Look->OnClosed = [this] { HideCursorLines(); };
}

TFSimplePlot::~TFSimplePlot() = default;

QChart* TFSimplePlot::Chart() const { return FPanel->Chart(); }

void TFSimplePlot::SaveToStream(TTagStream* stream) {
  TFGisView::SaveToStream(stream);
  // Outside a settings image the settings are written as they are.
  if (!WritingSettingsImage()) {
    SavePlotSettings(*stream, Settings, UserCaption());
    return;
  }
  // Automatic axis limits follow the data shown (another step, other limits):
  // only limits the user typed are settings.
  TPlotSettings chosen = Settings;
  // For example, with AutoXMin set and XMin 3.5 the image stores XMin 0; a limit whose auto flag
  // is off is kept.
  if (chosen.AutoXMin)
    chosen.XMin = 0;
  if (chosen.AutoXMax)
    chosen.XMax = 0;
  for (int k = 0; k < 2; ++k)
    if (chosen.AutoY[k])
      chosen.YMin[k] = chosen.YMax[k] = 0;
  SavePlotSettings(*stream, chosen, UserCaption());
}

void TFSimplePlot::LoadFromStream(TTagStream* stream) {
  TFGisView::LoadFromStream(stream);
  // The current user caption goes in and is set back after loading.
  QString caption = UserCaption();
  LoadPlotSettings(*stream, Settings, caption);
  SetUserCaption(caption);
  // The stored size may be smaller than the chart can be read at; what the
  // chart needs is known once it shows its data.
  FGrowToReadable = true;
}

void TFSimplePlot::GetDefaultTitles(QString& title, QString& caption) {
  title = Text("Нажмите правую кнопку мыши для выбора данных");
  caption = Text("График");
}

void TFSimplePlot::Refresh() {
  // Returns early until the constructor has made the adapter.
  if (!FAdapter)
    return;
  TPlotInput input;
  // The data methods are called only when the ready marker matches; before that the chart is built
  // with hasData false.
  input.ready = ReadyMarker == PlotReadyMarker;
  input.hasData = input.ready && HasData();
  if (input.hasData) {
    GetDefaultTitles(input.defaultTitle, input.defaultCaption);
    input.xAxis = GetXAxis();
    input.axisTitles = GetAxisTitles();
    input.series = GetSeriesData();
  }
  TChartDescription built = BuildChart(Settings, std::move(input), {width(), height()});
  if (Look && !SameReadOutSeries(FLast, built))
    Look->Clear();
  FLast = std::move(built);
  if (FLast.built) {
    // A built chart's settings and axis state replace the window's, so the window keeps what the
    // builder returned.
    Settings = FLast.settings;
    AxisState = FLast.axisState;
  }
  FAdapter->Apply(FLast);
  const bool shown = std::any_of(FLast.series.begin(), FLast.series.end(),
                                 [](const TChartSeries& s) { return s.tag == SeriesTagData; });
  // The hint shows only when no data series is on the chart.
  FPanel->SetHint(shown ? QString() : EmptyChartHint());
  if (FLast.built) {
    SetAutoCaption(FLast.autoCaption);
    TFSimpleView::Refresh();
    // Not from inside this build: it may run in a resize of the window.
    if (std::exchange(FGrowToReadable, false))
      QMetaObject::invokeMethod(this, &TFSimplePlot::GrowToReadableSize, Qt::QueuedConnection);
  }
}

void TFSimplePlot::GrowToReadableSize() {
  // A minimised or maximised window keeps its size.
  if (PlacedWidget(this)->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
    return;
  QSize readable;
  {
    // Measured from a layout that gives the axes and the legend their full room.
    TTemporarySize laidOut(this, size().expandedTo(DesignClientSize));
    SettleLayout();
    // The readable size of the panel plus what the window adds around it. For example, a 400×250
    // window whose panel is 400×230 adds 0×20, so a panel needing 450×260 asks for 450×280.
    readable = FPanel->ReadableSize() + (size() - FPanel->size());
  }
  GrowClientTo(this, readable);
}

void TFSimplePlot::SettleLayout() {
  // Qt Charts places the legend and the axes on a layout request it posts to
  // itself after a rebuild: a picture taken before shows neither.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

QImage TFSimplePlot::ChartImage(int scale) {
  SettleLayout();
  // The image has scale times the panel's pixels, with a matching device pixel ratio, so rendering
  // at the panel's logical size fills it: a 400×250 panel at scale 2 gives 800×500. The ratio is
  // reset to 1 before returning so the image reports its true pixel size.
  QImage image(FPanel->size() * scale, QImage::Format_RGB32);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::white);
  // The hint speaks to the user at the screen, not to the reader of a picture.
  QLabel* hint = FPanel->HintLabel();
  const bool hinted = !hint->isHidden();
  // The hint label is hidden for the render and then restored to its former visibility.
  hint->hide();
  FPanel->render(&image);
  hint->setVisible(hinted);
  image.setDevicePixelRatio(1);
  return image.convertToFormat(QImage::Format_RGB888);
}

QImage TFSimplePlot::Picture() { return ChartImage(1); }

QImage TFSimplePlot::PrintPicture(QSize clientSize, int scale) {
  // Laid out as at that size (the builder spaces the markers by the width),
  // then drawn finer: text and lines keep their share of the picture.
  TTemporarySize laidOut(this, clientSize);
  return ChartImage(scale);
}

void TFSimplePlot::CopyToClipboard() { ModalCalls().SetClipboardImage(ChartImage(1)); }

bool TFSimplePlot::SaveBitmap(const QString& fileName, QString& why) {
  return WriteBitmapFile(ChartImage(1), fileName, why);
}

void TFSimplePlot::BuildDataViewMenu() {
  // Data view items are disabled when no viewer is installed.
  const bool viewer = static_cast<bool>(SeriesDataViewer());
  int added = 0;
  for (size_t i = 0; i < FLast.series.size(); ++i) {
    const TChartSeries& s = FLast.series[i];
    if (s.tag != SeriesTagData)
      continue;
    QAction* item = PMIdata->addAction(s.title);
    // An item's data is its index in FLast.series, which also counts non-data series, so the
    // indices may skip.
    item->setData(static_cast<int>(i));
    item->setEnabled(viewer);
    connect(item, &QAction::triggered, this, [this, i] { PMIdataClick(static_cast<int>(i)); });
    ++added;
  }
  // The "все ..." item, with data -1, is added only when there are two or more data items.
  if (added >= 2) {
    QAction* all = PMIdata->addAction(Text("все ..."));
    all->setData(-1);
    all->setEnabled(viewer);
    connect(all, &QAction::triggered, this, [this] { PMIdataClick(-1); });
  }
}

void TFSimplePlot::ClearDataViewMenu() { PMIdata->clear(); }

void TFSimplePlot::PMGraphicPopup() {
  // Both data submenus are emptied before being rebuilt from FLast and the current GIS, and the
  // inspector item's check is matched to LookOn.
  ClearDataViewMenu();
  ClearDataMenu(PMGraphic);
  BuildDataMenu(PMGraphic);
  BuildDataViewMenu();
  PMIlook->setChecked(LookOn);
}

void TFSimplePlot::PMIdataClick(int tag) {
  if (!SeriesDataViewer())
    return;
  std::vector<int> indices;
  for (QAction* item : PMIdata->actions()) {
    int t = item->data().toInt();
    // Indices are taken from the menu items, skipping "все ...". Tag -1 collects every item; any
    // other tag collects only its own item.
    if (t != -1 && (tag == -1 || t == tag))
      indices.push_back(t);
  }
  TSeriesDataRequest request = MakeSeriesDataRequest(FLast, indices, FLast.bottom.title);
  SeriesDataViewer()(this, request);
}

void TFSimplePlot::SettingsToDialog() { PlotSettingsToDialog(Settings, *OptionsForm); }

void TFSimplePlot::DialogToSettings() {
  const QString refused = DialogToPlotSettings(*OptionsForm, Settings);
  // Only the first refused field is named; all the other fields are still applied.
  if (!refused.isEmpty())
    ShowErrorMessage(this, Text("Недопустимое значение поля \"%1\".").arg(refused));
}

void TFSimplePlot::PMIOptionsClick() {
  SettingsToDialog();
  // The settings change only when the dialog is accepted.
  if (ModalCalls().ExecDialog(OptionsForm) == QDialog::Accepted) {
    DialogToSettings();
    Refresh();
  }
}

// Toggles inspector mode. While it is on, panning is disabled and there is no rubber band. Turning
// it off from the menu (sender set) also hides the inspector and the cursor lines, while a null
// sender from the Shift key leaves them shown.
void TFSimplePlot::PMIlookClick(QObject* sender) {
  LookOn = !LookOn;
  PMIlook->setChecked(LookOn);
  FPanel->View()->SetPanningAllowed(!LookOn);
  if (LookOn) {
    FPanel->View()->setRubberBand(QChartView::NoRubberBand);
    return;
  }
  if (sender) {
    if (Look)
      Look->hide();
    HideCursorLines();
  }
  FPanel->View()->setRubberBand(QChartView::RectangleRubberBand);
}

void TFSimplePlot::HideCursorLines() {
  FAdapter->CursorLine(0)->setVisible(false);
  FAdapter->CursorLine(1)->setVisible(false);
}

bool TFSimplePlot::ReadOut(QPoint pos, bool activate) {
  // Reads nothing unless the inspector exists, inspector mode is on and the chart has series.
  if (!Look || !LookOn || FAdapter->Series().empty())
    return false;
  QChart* chart = Chart();
  const QPointF at = chart->mapFromScene(FPanel->View()->mapToScene(pos));
  TReadOutPoint mouse;
  // The mouse point is mapped through each axis's probe series. x comes from the first probe; y is
  // taken per axis, since the two Y axes have their own ranges.
  for (int k = 0; k < 2; ++k) {
    QPointF value = chart->mapToValue(at, FAdapter->Probe(k));
    if (k == 0)
      mouse.x = value.x();
    mouse.y[k] = value.y();
  }
  Look->ShowValues(
      ReadOutRows(FLast.series, mouse, FLast.bottom.title, {FLast.y[0].title, FLast.y[1].title}, AxisState));
  FAdapter->PlaceCursorLines(mouse.x, mouse.y[0]);
  // The inspector is placed only when it appears; while it stays shown its position is left alone.
  if (Look->isHidden()) {
    PlaceLook();
    Look->show();
    if (activate)
      activateWindow();
  }
  return true;
}

void TFSimplePlot::PlaceLook() {
  // Beside the sub-window with its frame, so the title bar stays free too.
  QWidget* frame = qobject_cast<QMdiSubWindow*>(parentWidget()) ? parentWidget() : this;
  const QRect chart(frame->mapToGlobal(QPoint(0, 0)), frame->size());
  Look->move(PlaceBeside(chart, Look->frameGeometry().size(), frame->screen()->availableGeometry()));
}

// A left press reads values without activating the window. A left drag (ChartMouseMove) reads them
// and calls activateWindow after showing the inspector.
bool TFSimplePlot::ChartMouseDown(QPoint pos, Qt::MouseButtons buttons) {
  return buttons.testFlag(Qt::LeftButton) && ReadOut(pos, false);
}

bool TFSimplePlot::ChartMouseMove(QPoint pos, Qt::MouseButtons buttons) {
  return buttons.testFlag(Qt::LeftButton) && ReadOut(pos, true);
}

bool TFSimplePlot::PanBy(double dx, std::array<double, 2> dy) {
  const QRectF area = Chart()->plotArea();
  // Does nothing without a built chart, or with a plot area of zero size, which the scaling below
  // divides by.
  if (!FLast.built || area.width() <= 0 || area.height() <= 0)
    return false;
  // The adapter's current axis ranges are read into FLast before they are used.
  FAdapter->ReadAxisRanges(FLast);
  std::array<double, 2> valueDy{};
  for (int k = 0; k < 2; ++k)
    valueDy[k] = dy[k] * (FLast.y[k].max - FLast.y[k].min) / area.height();
  // Pixel offsets become value offsets by range ÷ plot-area size, and x is negated so the data
  // follow the mouse. For example, an x range of 0–100 over 200 pixels and a 20-pixel drag shift x
  // by −10.
  PanChart(FLast, -dx * (FLast.bottom.max - FLast.bottom.min) / area.width(), valueDy, {width(), height()});
  FAdapter->ApplyAxes(FLast);
  // Labels of another width move the plot area at once, not at the next event.
  Chart()->layout()->activate();
  return true;
}

void TFSimplePlot::ChartPan(QPoint from, QPoint to) {
  QChart* chart = Chart();
  // The layout is activated first, so the scene-to-value mapping uses the current plot area.
  chart->layout()->activate();
  TPlotChartView* view = FPanel->View();
  const QPointF start = chart->mapFromScene(view->mapToScene(from));
  const QPointF target = chart->mapFromScene(view->mapToScene(to));
  std::array<QPointF, 2> held;
  for (int k = 0; k < 2; ++k)
    held[k] = chart->mapToValue(start, FAdapter->Probe(k));
  QPointF step = target - start;
  std::array<double, 2> dy{step.y(), step.y()};
  // When the new labels moved the plot area, a second step puts the values
  // back under the mouse.
  for (int pass = 0; pass < 2 && PanBy(step.x(), dy); ++pass) {
    step.rx() = target.x() - chart->mapToPosition(held[0], FAdapter->Probe(0)).x();
    for (int k = 0; k < 2; ++k)
      dy[k] = target.y() - chart->mapToPosition(held[k], FAdapter->Probe(k)).y();
    // Stops once all three remaining offsets are under a quarter pixel, after two passes, or when
    // PanBy declines.
    if (std::abs(step.x()) < 0.25 && std::abs(dy[0]) < 0.25 && std::abs(dy[1]) < 0.25)
      break;
  }
}

void TFSimplePlot::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
  TFGisView::FormKeyDown(key, modifiers);
  // Ctrl+C and Ctrl+Insert copy the chart picture.
  if (modifiers.testFlag(Qt::ControlModifier) && (key == Qt::Key_C || key == Qt::Key_Insert)) {
    CopyToClipboard();
  } else if (key == Qt::Key_Shift) {
    // Shift forces inspector mode on while held: LookOn is cleared so that the toggle turns it on.
    LookOn = false;
    PMIlookClick(nullptr);
  }
}

void TFSimplePlot::keyReleaseEvent(QKeyEvent* event) {
  // Auto-repeated releases are ignored. The release sets LookOn so that the toggle turns inspector
  // mode off again.
  if (event->key() == Qt::Key_Shift && !event->isAutoRepeat()) {
    LookOn = true;
    PMIlookClick(nullptr);
  }
  TFGisView::keyReleaseEvent(event);
}

void TFSimplePlot::resizeEvent(QResizeEvent* event) {
  TFGisView::resizeEvent(event);
  // The chart is rebuilt on every resize, since BuildChart is given the window's width and height.
  Refresh();
}

void PlotSettingsToDialog(const TPlotSettings& s, TFSimplePlotOptions& d) {
  // Combo index 0 means hidden, otherwise position + 1: a shown legend with alignment 2 selects
  // index 3. The title and gradient combos follow the same rule.
  d.CBlegendpos->setCurrentIndex(s.ShowLegend ? s.LegendAlignment + 1 : 0);
  d.CBbmonochrome->setChecked(s.Monochrome);
  d.Etitle->setText(s.ChartTitle);
  d.CBgradstyle->setCurrentIndex(s.Gradient ? s.GradientDirection + 1 : 0);
  TFSimplePlotOptions::SetShapeColour(d.Sgradcol1, s.GradientStart);
  TFSimplePlotOptions::SetShapeColour(d.Sgradcol2, s.GradientEnd);
  d.CBtitleUpDown->setCurrentIndex(s.ShowTitle ? s.TitlePosition + 1 : 0);
  d.CBtitleAlign->setCurrentIndex(s.TitleAlignment);
  d.HeldFonts = {s.TitleFont, s.LegendFont, s.AxisTitleFont, s.AxisLabelFont};

  d.Etitlex->setText(s.XTitle);
  d.CBbgridx->setChecked(s.XGrid);
  QRadioButton* shift[] = {d.Bshiftxno, d.Bshiftxfirst, d.Bshiftxvalue};
  // The mode is clamped between XShiftNone and XShiftAllByValue before it indexes the three
  // buttons.
  shift[std::clamp<int32_t>(s.XShiftMode, XShiftNone, XShiftAllByValue)]->setChecked(true);
  d.Eshiftx->setText(Number(s.XShift));
  d.CBautoscalexmin->setChecked(s.AutoXMin);
  d.CBautoscalexmax->setChecked(s.AutoXMax);
  d.Eminx->setText(Number(s.XMin));
  d.Emaxx->setText(Number(s.XMax));

  for (int k = 0; k < 2; ++k) {
    d.Etitley[k]->setText(s.YTitle[k]);
    d.CBbgridy[k]->setChecked(s.YGrid[k]);
    d.CBautoscaley[k]->setChecked(s.AutoY[k]);
    d.Eminy[k]->setText(Number(s.YMin[k]));
    d.Emaxy[k]->setText(Number(s.YMax[k]));
    d.CBblogy[k]->setChecked(s.LogY[k]);
    d.Emargin[k]->setText(QString::number(s.YLabelsSize[k]));
  }
  d.UpdateEnabled();
}

QString DialogToPlotSettings(const TFSimplePlotOptions& d, TPlotSettings& s) {
  QString refused;
  const int title = d.CBtitleUpDown->currentIndex();
  s.ShowTitle = title != 0;
  // TitlePosition becomes −1 when the title is off. Legend alignment and gradient direction, by
  // contrast, keep their old values when turned off.
  s.TitlePosition = title - 1;
  s.TitleAlignment = d.CBtitleAlign->currentIndex();
  s.Monochrome = d.CBbmonochrome->isChecked();
  const int legend = d.CBlegendpos->currentIndex();
  s.ShowLegend = legend != 0;
  if (s.ShowLegend)
    s.LegendAlignment = legend - 1;
  s.ChartTitle = d.Etitle->text();
  const int gradient = d.CBgradstyle->currentIndex();
  s.Gradient = gradient != 0;
  if (s.Gradient)
    s.GradientDirection = gradient - 1;
  s.GradientStart = TFSimplePlotOptions::ShapeColour(d.Sgradcol1);
  s.GradientEnd = TFSimplePlotOptions::ShapeColour(d.Sgradcol2);
  s.TitleFont = d.HeldFonts[TFSimplePlotOptions::TitleFontIndex];
  s.LegendFont = d.HeldFonts[TFSimplePlotOptions::LegendFontIndex];
  s.AxisTitleFont = d.HeldFonts[TFSimplePlotOptions::AxisTitleFontIndex];
  s.AxisLabelFont = d.HeldFonts[TFSimplePlotOptions::AxisLabelFontIndex];

  s.XTitle = d.Etitlex->text();
  s.XGrid = d.CBbgridx->isChecked();
  s.AutoXMin = d.CBautoscalexmin->isChecked();
  s.AutoXMax = d.CBautoscalexmax->isChecked();
  ReadNumber(d.Eminx, "мин.", s.XMin, refused);
  ReadNumber(d.Emaxx, "макс.", s.XMax, refused);
  ReadNumber(d.Eshiftx, "указанное", s.XShift, refused);
  s.XShiftMode = XShiftNone;
  if (d.Bshiftxfirst->isChecked())
    s.XShiftMode = XShiftEachByItsFirst;
  if (d.Bshiftxvalue->isChecked())
    s.XShiftMode = XShiftAllByValue;

  for (int k = 0; k < 2; ++k) {
    s.YTitle[k] = d.Etitley[k]->text();
    s.YGrid[k] = d.CBbgridy[k]->isChecked();
    s.LogY[k] = d.CBblogy[k]->isChecked();
    s.AutoY[k] = d.CBautoscaley[k]->isChecked();
    ReadNumber(d.Eminy[k], "минимум", s.YMin[k], refused);
    ReadNumber(d.Emaxy[k], "максимум", s.YMax[k], refused);
    // An invalid label size becomes 0.
    s.YLabelsSize[k] = ReadInteger(d.Emargin[k]);
  }
  return refused;
}
