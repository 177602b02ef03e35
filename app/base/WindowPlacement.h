#pragma once
// A window's placement in the layout the project file and the settings store:
// eleven int32 values, the first being the record's length (44).

#include <QRect>

#include <cstdint>
#include <vector>

class QMdiArea;
class QWidget;

enum TShowCommand : int32_t {
  ShowHide = 0,
  ShowNormal = 1,
  ShowMinimized = 2,
  ShowMaximized = 3,
};

struct TWindowPlacement {
  static constexpr int32_t Size = 44;

  int32_t length = Size;
  int32_t flags = 0;
  int32_t showCmd = ShowNormal;
  int32_t minX = -1;
  int32_t minY = -1;
  int32_t maxX = -1;
  int32_t maxY = -1;
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  QRect NormalRect() const { return QRect(left, top, right - left, bottom - top); }
  void SetNormalRect(const QRect& r);

  // 44 bytes, little-endian, in the field order above.
  std::vector<uint8_t> ToBytes() const;
  // False (and nothing changed) when fewer than 44 bytes are given.
  bool FromBytes(const std::vector<uint8_t>& bytes);

  bool operator==(const TWindowPlacement&) const = default;
};

// The show command that gives a window the state.
int32_t ShowCommandOf(Qt::WindowStates state);

// The widget that is placed for a view: its MDI sub-window when it has one.
QWidget* PlacedWidget(QWidget* widget);
// Starts remembering the normal rectangle of the widget's window (its MDI
// sub-window), so that a later placement of a maximised window still knows it.
void TrackWindowPlacement(QWidget* widget);
// The placement of the widget's window (its MDI sub-window, or itself), with the
// normal rectangle it returns to from the minimised or maximised state.
TWindowPlacement GetWindowPlacement(QWidget* widget);
// Places the window at the normal rectangle and applies the show command. A
// rectangle that reaches out of the screen (or, for a view, out of its MDI
// area) is moved in, and shrunk only where it is larger than the room there.
void SetWindowPlacement(QWidget* widget, const TWindowPlacement& placement);

// The rectangle moved, and where it is larger than the area shrunk (never
// below least), so that as much of it as can lies in the area.
QRect FitInside(const QRect& wanted, const QRect& area, const QSize& least = QSize(0, 0));
// Moves a top-level window's frame to framePos and gives it the client size,
// both fitted into the available area of the screen the window lands on.
void PlaceOnScreen(QWidget* window, const QPoint& framePos, const QSize& clientSize);
// Moves (and if need be shrinks) a view's MDI sub-window into the visible
// part of its area; windows that are minimised or maximised stay as they are.
void KeepInsideArea(QWidget* widget);
// Grows the window of a view in the normal state until the view (its client
// area) is at least the size, keeping it inside the visible part of its MDI
// area or on the screen; a window that is minimised or maximised, or large
// enough, stays as it is.
void GrowClientTo(QWidget* widget, const QSize& least);
// Tiles the area's windows that are neither hidden nor minimised in a grid
// over the visible area; a window larger than its tile keeps its least size
// inside the area. The main window's size is left as it is.
void TileInsideArea(QMdiArea& area);
