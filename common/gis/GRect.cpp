/*
 * Gives a rectangle its hit tests, corner handles and outline, all in relative coordinates. dx and
 * dy may be negative, so containment uses the min and max of each axis. Distance to the rectangle
 * is zero inside and otherwise the shortest distance to its four sides; handle distance picks the
 * nearest of the four corners named by GetHandle. The rectangle draws nothing itself.
 */
#include "gis/GRect.h"

#include <algorithm>
#include <cmath>

#include "data/PlaneGeometry.h"
#include "data/SLine.h"

namespace {
// Start value for the minimum searches, larger than any real distance.
constexpr double kFarAway = 1e300;
constexpr int kHandleCount = 4;
// Handles are tried in this order; on a tie the earlier one wins.
constexpr int kHandleOrder[kHandleCount] = {0, 3, 1, 2};
} // namespace

TGRect::TGRect(TGIS* owner) : TGObj(owner) {
  SetTypeCode(ObjectTypeRect);
  SetShapeKind(ShapeRect);
  SetKindNames("Прямоугольник", "Прямоугольники");
}

void TGRect::Draw(double, double, double, double, TMemBitmap*) {}

std::string TGRect::GetKindName() const { return "Прямоугольник"; }

void TGRect::GetHandle(int handle, double& u, double& v) const {
  u = handle >= 2 ? x + dx : x;
  v = handle == 1 || handle == 2 ? y + dy : y;
}

bool TGRect::ContainsPoint(double u, double v) const {
  // Inclusive on all sides; with x = 3 and dx = -2 the accepted u range is 1 to 3.
  return std::min(x, x + dx) <= u && u <= std::max(x, x + dx) && std::min(y, y + dy) <= v && v <= std::max(y, y + dy);
}

double TGRect::RelativeDistanceTo(double u, double v, double& nearestU, double& nearestV) const {
  if (ContainsPoint(u, v)) {
    nearestU = u;
    nearestV = v;
    return 0.0;
  }
  struct Side {
    double sx, sy, sdx, sdy;
  };
  const Side sides[] = {
      {x, y, 0, dy},      // left side
      {x, y, dx, 0},      // through the origin along x
      {x + dx, y, 0, dy}, // right side
      {x, y + dy, dx, 0}, // through the far corner along x
  };
  double best = kFarAway;
  for (const Side& side : sides) {
    double nu, nv;
    const double d = PointSegmentDistance(side.sx, side.sy, side.sdx, side.sdy, u, v, nu, nv);
    // Strict comparison keeps the earlier side on equal distances.
    if (d < best) {
      best = d;
      nearestU = nu;
      nearestV = nv;
    }
  }
  return best;
}

double TGRect::RelativeHandleDistanceTo(double u, double v, double& nearestU, double& nearestV, int& handle) const {
  double best = kFarAway;
  // For a rectangle with dx = dy = 0 all four corners coincide and handle 0 is returned.
  for (int candidate : kHandleOrder) {
    double hu, hv;
    GetHandle(candidate, hu, hv);
    const double d = std::hypot(u - hu, v - hv);
    if (d < best) {
      best = d;
      handle = candidate;
      nearestU = hu;
      nearestV = hv;
    }
  }
  return best;
}

void TGRect::GetOutline(TSLine& outline) const {
  // Emits the corners in handle order 0, 1, 2, 3, which walks the perimeter as origin, (x, y +
  // dy), far corner, (x + dx, y), closed back to the origin.
  outline.SetCount(kHandleCount);
  for (int handle = 0; handle < kHandleCount; ++handle) {
    TSPoint& point = *outline.Item(handle);
    GetHandle(handle, point.x, point.y);
    point.z = 0;
  }
  outline.SetClosed(true);
}
