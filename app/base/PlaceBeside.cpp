/*
 * Places a window of the given size beside an owner rectangle, right side first, then clamps the
 * spot onto the screen rectangle.
 */
#include "base/PlaceBeside.h"

#include <algorithm>

QPoint KeptOnScreen(const QPoint& topLeft, const QSize& size, const QRect& screen) {
  const auto clamped = [](int value, int low, int high) { return std::max(low, std::min(value, high)); };
  return {clamped(topLeft.x(), screen.left(), screen.right() + 1 - size.width()),
          clamped(topLeft.y(), screen.top(), screen.bottom() + 1 - size.height())};
}

QPoint PlaceBeside(const QRect& owner, const QSize& size, const QRect& screen) {
  int x = owner.right() + 1;
  if (x + size.width() - 1 > screen.right()) {
    const int left = owner.left() - size.width();
    // No room on the left either: align with the owner's right edge, overlapping it, and let the
    // clamp settle the rest.
    x = left >= screen.left() ? left : owner.right() + 1 - size.width();
  }
  return KeptOnScreen({x, owner.top()}, size, screen);
}
