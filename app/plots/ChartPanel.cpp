#include "plots/ChartPanel.h"

#include "plots/LinesAtBlanks.h"

#include <QAbstractAxis>
#include <QApplication>
#include <QChart>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsTextItem>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QResizeEvent>
#include <QScreen>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

// A text as the chart shows it: rich text, where line breaks and runs of
// blanks come out as single blanks.
QString Shown(const QString& richText) {
  QTextDocument document;
  document.setHtml(richText);
  return document.toPlainText().simplified();
}

// The least value from least to most for which whole() holds, most when none
// below it does; whole() is taken to hold above every value for which it holds.
int LeastWhole(int least, int most, const std::function<bool(int)>& whole) {
  if (least >= most || whole(least))
    return least;
  int cut = least;
  while (most - cut > 1) {
    const int middle = cut + (most - cut) / 2;
    (whole(middle) ? most : cut) = middle;
  }
  return most;
}

} // namespace

TPlotChartView::TPlotChartView(QChart* chart, QWidget* parent) : QChartView(chart, parent) {
  setRubberBand(QChartView::RectangleRubberBand);
  setBackgroundBrush(Qt::NoBrush);
  setFrameShape(QFrame::NoFrame);
  setStyleSheet("background: transparent");
  viewport()->setAutoFillBackground(false);
}

void TPlotChartView::mousePressEvent(QMouseEvent* event) {
  // Qt Charts zooms out on the right button; here it belongs to the popup menu
  // and to panning.
  FJustPanned = false;
  if (event->button() == Qt::RightButton) {
    FRightDown = true;
    FPanning = false;
    FMenuPending = false;
    FPanFrom = event->position().toPoint();
    event->accept();
    return;
  }
  if (onMouseDown && onMouseDown(event->position().toPoint(), event->buttons())) {
    event->accept();
    return;
  }
  FPressPos = event->position().toPoint();
  FZooming = event->button() == Qt::LeftButton && rubberBand() != QChartView::NoRubberBand;
  QChartView::mousePressEvent(event);
}

void TPlotChartView::PanStep(QPoint pos) {
  // A tremble of the hand is no drag.
  if (!FPanning && FPanningAllowed && (pos - FPanFrom).manhattanLength() >= QApplication::startDragDistance())
    FPanning = true;
  if (!FPanning)
    return;
  if (onPan && pos != FPanFrom)
    onPan(FPanFrom, pos);
  FPanFrom = pos;
}

void TPlotChartView::mouseMoveEvent(QMouseEvent* event) {
  if (FRightDown && event->buttons().testFlag(Qt::RightButton)) {
    PanStep(event->position().toPoint());
    event->accept();
    return;
  }
  if (onMouseMove && onMouseMove(event->position().toPoint(), event->buttons())) {
    event->accept();
    return;
  }
  QChartView::mouseMoveEvent(event);
}

void TPlotChartView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    if (FRightDown)
      PanStep(event->position().toPoint());
    FRightDown = false;
    FJustPanned = FPanning;
    FPanning = false;
    if (std::exchange(FMenuPending, false) && !FJustPanned && onContextMenu)
      onContextMenu(FMenuAt);
    event->accept();
    return;
  }
  // A rubber band drawn from right to left undoes the zoom.
  if (FZooming && event->button() == Qt::LeftButton && event->position().toPoint().x() < FPressPos.x()) {
    FZooming = false;
    QChartView::mouseReleaseEvent(event);
    chart()->zoomReset();
    return;
  }
  FZooming = false;
  QChartView::mouseReleaseEvent(event);
}

void TPlotChartView::contextMenuEvent(QContextMenuEvent* event) {
  // A right press may become a drag: its popup waits for the release, and a
  // popup that comes after a drag's release is not shown.
  if (event->reason() == QContextMenuEvent::Mouse) {
    if (FRightDown) {
      FMenuPending = true;
      FMenuAt = event->globalPos();
      event->accept();
      return;
    }
    if (std::exchange(FJustPanned, false)) {
      event->accept();
      return;
    }
  }
  if (onContextMenu)
    onContextMenu(event->globalPos());
  event->accept();
}

TChartPanel::TChartPanel(QWidget* parent) : QWidget(parent), FChart(new QChart) {
  FChart->setBackgroundVisible(false);
  FChart->setMargins(QMargins(0, 2, 0, 1));
  // The chart's own background is not drawn (the panel paints it), so the
  // room its layout keeps around the chart by default only takes height and
  // width from the plot area, and with them the length and the thickness a
  // Y title may have in a small window.
  FChart->layout()->setContentsMargins(3, 0, 3, 0);
  FChart->legend()->setAlignment(Qt::AlignBottom);
  FView = new TPlotChartView(FChart, this);
  FTitle = new QLabel(this);
  FFoot = new QLabel(this);
  for (QLabel* label : {FTitle, FFoot}) {
    label->setVisible(false);
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(4, 2, 4, 2);
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FTitle);
  layout->addWidget(FView, 1);
  layout->addWidget(FFoot);
  // Over the view, outside the layout; the mouse goes through it to the chart,
  // whose right button opens the menu the hint speaks of.
  FHint = new QLabel(this);
  FHint->setObjectName("ChartHint");
  FHint->setAlignment(Qt::AlignCenter);
  FHint->setWordWrap(true);
  FHint->setContentsMargins(8, 8, 8, 8);
  FHint->setAttribute(Qt::WA_TransparentForMouseEvents);
  FHint->setVisible(false);
}

void TChartPanel::SetTitleText(QLabel* label, const QString& text) {
  (label == FFoot ? FFootText : FTitleText) = text;
  FitTitles();
}

// A title wider than the panel would be cut at both ends (or at one, when it
// is aligned to a side): it is wrapped at blanks instead.
void TChartPanel::FitTitles() {
  for (const auto& [label, text] : {std::pair(FTitle, &FTitleText), std::pair(FFoot, &FFootText)}) {
    const qreal room = width() - label->contentsMargins().left() - label->contentsMargins().right();
    const QString shown = LinesAtBlanks(*text, QFontMetricsF(label->font()), room, 0).join('\n');
    if (label->text() != shown)
      label->setText(shown);
  }
}

void TChartPanel::SetHint(const QString& text) {
  FHint->setText(text);
  FHint->setVisible(!text.isEmpty());
  FHint->setGeometry(rect());
  FHint->raise();
}

QSize TChartPanel::ReadableSize() {
  // What the chart takes besides its plot area (the axes with their labels
  // and titles, the legend, the margins) is the least it can be. From there
  // the chart is laid out at trial sizes on the way to its present size, and
  // on from there to the screen's, for the first at which it shows everything
  // whole.
  const QSizeF laidOut = FChart->size();
  const QSizeF besidePlot =
      (laidOut - FChart->plotArea().size()).expandedTo(FChart->effectiveSizeHint(Qt::MinimumSize));
  const QSize least(static_cast<int>(std::ceil(besidePlot.width())), static_cast<int>(std::ceil(besidePlot.height())));
  const QSize present = least.expandedTo(laidOut.toSize());
  const QSize largest = screen() ? present.expandedTo(screen()->availableGeometry().size()) : present;
  QSize chart = largest;
  for (const auto& [from, to] : {std::pair(least, present), std::pair(present, largest)}) {
    const int steps = std::max({to.width() - from.width(), to.height() - from.height(), 1});
    // Each capture by name: clang 14 captures no structured binding implicitly.
    auto at = [&from = from, &to = to, steps](int step) {
      return QSize(from.width() + (to.width() - from.width()) * step / steps,
                   from.height() + (to.height() - from.height()) * step / steps);
    };
    if (WholeAt(to)) {
      chart = at(LeastWhole(0, steps, [&](int step) { return WholeAt(at(step)); }));
      break;
    }
  }
  LayOutAt(laidOut);
  // The chart fills the view; the title and the foot stand above and below it.
  QSize readable = chart + (size() - FView->size());
  // Its title on one line.
  for (const auto& [label, text] : {std::pair(FTitle, &FTitleText), std::pair(FFoot, &FFootText)})
    if (!label->isHidden())
      readable.setWidth(std::max(readable.width(),
                                 static_cast<int>(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(*text))) +
                                     label->contentsMargins().left() + label->contentsMargins().right()));
  return readable;
}

void TChartPanel::LayOutAt(const QSizeF& size) {
  FChart->resize(size);
  // Qt Charts lays its items out on a request it posts to itself.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

bool TChartPanel::WholeAt(const QSizeF& size) {
  LayOutAt(size);
  // Qt Charts cuts a text short that has no room; an axis title that finds
  // none beside the plot area lands on it.
  const QRectF plot = FChart->plotArea().adjusted(1, 1, -1, -1);
  const QLegend* legend = FChart->legend();
  QStringList entries;
  QStringList titles;
  for (QGraphicsItem* item : FChart->scene()->items()) {
    auto* text = dynamic_cast<QGraphicsTextItem*>(item);
    if (!text || !text->isVisible())
      continue;
    if (legend->isAncestorOf(text))
      entries << text->toPlainText().simplified();
    else if (!text->sceneBoundingRect().intersects(plot))
      titles << text->toPlainText().simplified();
  }
  const QList<QAbstractAxis*> axes = FChart->axes();
  const bool titlesWhole = std::all_of(axes.begin(), axes.end(), [&](const QAbstractAxis* axis) {
    return !axis->isVisible() || !axis->isTitleVisible() || axis->titleText().isEmpty() ||
           titles.contains(Shown(axis->titleText()));
  });
  const QList<QLegendMarker*> markers = legend->markers();
  return titlesWhole &&
         (!legend->isVisible() || std::all_of(markers.begin(), markers.end(), [&](const QLegendMarker* m) {
           return !m->isVisible() || entries.contains(Shown(m->label()));
         }));
}

void TChartPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (event->size().width() != event->oldSize().width())
    FitTitles();
  FHint->setGeometry(rect());
}

void TChartPanel::SetBackground(bool gradient, int direction, QColor start, QColor end) {
  FGradient = gradient;
  FDirection = direction;
  FStart = start;
  FEnd = end;
  update();
}

void TChartPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF r = rect();
  if (!FGradient) {
    painter.fillRect(r, Qt::white);
    return;
  }
  if (FDirection == 4) { // from the centre
    QRadialGradient radial(r.center(), std::max(r.width(), r.height()) / 2);
    radial.setColorAt(0, FEnd);
    radial.setColorAt(1, FStart);
    painter.fillRect(r, radial);
    return;
  }
  QPointF from = r.topLeft();
  QPointF to = r.bottomLeft();
  switch (FDirection) {
  case 1:
    from = r.bottomLeft();
    to = r.topLeft();
    break;
  case 2:
    from = r.topLeft();
    to = r.topRight();
    break;
  case 3:
    from = r.topRight();
    to = r.topLeft();
    break;
  case 5:
    from = r.topLeft();
    to = r.bottomRight();
    break;
  case 6:
    from = r.bottomLeft();
    to = r.topRight();
    break;
  default: break;
  }
  QLinearGradient linear(from, to);
  linear.setColorAt(0, FStart);
  linear.setColorAt(1, FEnd);
  painter.fillRect(r, linear);
}
