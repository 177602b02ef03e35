#include "base/WindowPlacement.h"

#include "data/ByteOrder.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

const char* const NormalRectProperty = "kestovarNormalRect";
const char* const TrackedProperty = "kestovarNormalRectTracked";

bool IsNormalState(Qt::WindowStates state) { return !(state & (Qt::WindowMinimized | Qt::WindowMaximized)); }

// Sub-windows have no normal geometry of their own in Qt: remember the last
// rectangle they had while neither minimised nor maximised.
class TNormalRectTracker : public QObject {
public:
  explicit TNormalRectTracker(QObject* parent) : QObject(parent) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
      auto* w = static_cast<QWidget*>(watched);
      if (IsNormalState(w->windowState()))
        w->setProperty(NormalRectProperty, w->geometry());
    }
    return false;
  }
};

void TrackNormalRect(QWidget* w) {
  if (w->isWindow() || w->property(TrackedProperty).toBool())
    return;
  w->setProperty(TrackedProperty, true);
  w->installEventFilter(new TNormalRectTracker(w));
  if (IsNormalState(w->windowState()))
    w->setProperty(NormalRectProperty, w->geometry());
}

QRect NormalRectOf(QWidget* w) {
  if (w->isWindow())
    return w->normalGeometry().isValid() ? w->normalGeometry() : w->geometry();
  if (IsNormalState(w->windowState()))
    return w->geometry();
  QVariant stored = w->property(NormalRectProperty);
  return stored.isValid() ? stored.toRect() : w->geometry();
}

// What the window manager adds around a top-level window's client area, as
// far as it is known (nothing before the window was first shown).
QMargins FrameMargins(const QWidget* window) {
  const QRect frame = window->frameGeometry();
  const QRect client = window->geometry();
  return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                  frame.bottom() - client.bottom());
}

// The room a window whose frame is to be at the rectangle may take: the
// available area of the screen under it, else of the window's own screen.
QRect AvailableArea(const QWidget* window, const QRect& frame) {
  QScreen* screen = QGuiApplication::screenAt(frame.center());
  if (!screen)
    screen = window->screen();
  return screen ? screen->availableGeometry() : QRect();
}

// The client rectangle of a top-level window moved and shrunk so that its
// frame lies in the available area of its screen.
QRect FitOnScreen(const QWidget* window, const QRect& client) {
  const QMargins frame = FrameMargins(window);
  const QRect wanted = client.marginsAdded(frame);
  const QRect area = AvailableArea(window, wanted);
  if (area.isEmpty())
    return client;
  const QSize least = window->minimumSize() + QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
  return FitInside(wanted, area, least).marginsRemoved(frame);
}

// The rectangle of a sub-window's MDI area that the user sees. It is taken
// from the area itself: a hidden area's view follows its size only when shown.
QRect VisibleArea(const QWidget* widget) {
  const auto* sub = qobject_cast<const QMdiSubWindow*>(widget);
  const QMdiArea* area = sub ? sub->mdiArea() : nullptr;
  return area ? QRect(QPoint(0, 0), area->maximumViewportSize()) : QRect();
}

void PutInt(std::vector<uint8_t>& bytes, int32_t v) {
  uint8_t b[4];
  PutInt32LE(b, v);
  bytes.insert(bytes.end(), b, b + 4);
}

} // namespace

void TWindowPlacement::SetNormalRect(const QRect& r) {
  left = r.left();
  top = r.top();
  right = r.left() + r.width();
  bottom = r.top() + r.height();
}

std::vector<uint8_t> TWindowPlacement::ToBytes() const {
  std::vector<uint8_t> bytes;
  bytes.reserve(Size);
  for (int32_t v : {length, flags, showCmd, minX, minY, maxX, maxY, left, top, right, bottom})
    PutInt(bytes, v);
  return bytes;
}

bool TWindowPlacement::FromBytes(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < static_cast<size_t>(Size))
    return false;
  int32_t* fields[] = {&length, &flags, &showCmd, &minX, &minY, &maxX, &maxY, &left, &top, &right, &bottom};
  for (size_t i = 0; i < 11; ++i)
    *fields[i] = GetInt32LE(bytes.data() + 4 * i);
  return true;
}

int32_t ShowCommandOf(Qt::WindowStates state) {
  if (state & Qt::WindowMinimized)
    return ShowMinimized;
  if (state & Qt::WindowMaximized)
    return ShowMaximized;
  return ShowNormal;
}

void TrackWindowPlacement(QWidget* widget) { TrackNormalRect(PlacedWidget(widget)); }

QWidget* PlacedWidget(QWidget* widget) {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(widget->parentWidget()))
    return sub;
  return widget;
}

TWindowPlacement GetWindowPlacement(QWidget* widget) {
  QWidget* w = PlacedWidget(widget);
  TrackNormalRect(w);
  TWindowPlacement p;
  p.SetNormalRect(NormalRectOf(w));
  p.showCmd = ShowCommandOf(w->windowState());
  return p;
}

void SetWindowPlacement(QWidget* widget, const TWindowPlacement& placement) {
  QWidget* w = PlacedWidget(widget);
  TrackNormalRect(w);
  QRect r = placement.NormalRect();
  if (r.width() > 0 && r.height() > 0) {
    w->setWindowState(w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    if (w->isWindow()) {
      r = FitOnScreen(w, r);
      w->setGeometry(r);
    } else {
      // A project from a larger screen must not leave windows where the
      // student cannot reach them: the MDI area has no scroll bars.
      const QRect area = VisibleArea(w);
      if (!area.isEmpty())
        r = FitInside(r, area, w->minimumSize());
      w->setGeometry(r);
    }
    w->setProperty(NormalRectProperty, r);
  }
  switch (placement.showCmd) {
  case ShowHide: w->hide(); break;
  case ShowMinimized: w->showMinimized(); break;
  case ShowMaximized: w->showMaximized(); break;
  default: w->showNormal(); break;
  }
}

QRect FitInside(const QRect& wanted, const QRect& area, const QSize& least) {
  const QSize size = wanted.size().boundedTo(area.size()).expandedTo(least);
  const int x = std::max(area.left(), std::min(wanted.left(), area.left() + area.width() - size.width()));
  const int y = std::max(area.top(), std::min(wanted.top(), area.top() + area.height() - size.height()));
  return QRect(QPoint(x, y), size);
}

void PlaceOnScreen(QWidget* window, const QPoint& framePos, const QSize& clientSize) {
  const QMargins frame = FrameMargins(window);
  window->setGeometry(FitOnScreen(window, QRect(framePos + QPoint(frame.left(), frame.top()), clientSize)));
}

void KeepInsideArea(QWidget* widget) {
  QWidget* w = PlacedWidget(widget);
  if (w->isWindow() || !IsNormalState(w->windowState()))
    return;
  const QRect area = VisibleArea(w);
  if (area.isEmpty() || area.contains(w->geometry()))
    return;
  w->setGeometry(FitInside(w->geometry(), area, w->minimumSize()));
}

void GrowClientTo(QWidget* widget, const QSize& least) {
  QWidget* w = PlacedWidget(widget);
  if (!IsNormalState(w->windowState()))
    return;
  // The frame around the view: the sub-window's title bar and borders.
  const QSize frame = w == widget ? QSize(0, 0) : w->size() - w->contentsRect().size();
  const QSize wanted = w->size().expandedTo(least + frame);
  if (wanted == w->size())
    return;
  QRect r(w->geometry().topLeft(), wanted);
  if (w->isWindow()) {
    r = FitOnScreen(w, r);
  } else {
    const QRect area = VisibleArea(w);
    if (!area.isEmpty())
      r = FitInside(r, area, w->minimumSize());
  }
  w->setGeometry(r);
}

void TileInsideArea(QMdiArea& area) {
  QList<QMdiSubWindow*> windows;
  for (QMdiSubWindow* sub : area.subWindowList(QMdiArea::CreationOrder))
    if (sub->isVisible() && !sub->isMinimized())
      windows.append(sub);
  if (windows.isEmpty())
    return;
  // A grid as close to square as the count allows, filled row by row. The
  // area's own tiling would widen the main window (out of its maximised
  // state, past the screen) until every tile could take the largest window's
  // least width; here a window that cannot be made as small as its tile keeps
  // its least size and overlaps its neighbour instead.
  const int count = static_cast<int>(windows.size());
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
  const int rows = (count + columns - 1) / columns;
  const QRect domain(QPoint(0, 0), area.viewport()->size());
  for (int i = 0; i < count; ++i) {
    QMdiSubWindow* sub = windows[i];
    const int row = i / columns;
    const int column = i % columns;
    // The last row's windows share its whole width.
    const int inRow = row == rows - 1 ? count - row * columns : columns;
    const int left = domain.width() * column / inRow;
    const int right = domain.width() * (column + 1) / inRow;
    const int top = domain.height() * row / rows;
    const int bottom = domain.height() * (row + 1) / rows;
    if (sub->isMaximized())
      sub->showNormal();
    const QSize least = sub->minimumSizeHint().expandedTo(sub->minimumSize());
    sub->setGeometry(FitInside(QRect(left, top, right - left, bottom - top), domain, least));
  }
}
