/*
 * Finds the distance from a point to a segment by projecting the point onto the segment's
 * direction, and finds where a segment crosses an unbounded line by solving for the segment's own
 * parameter.
 */
#include "data/PlaneGeometry.h"

#include <cmath>

double PointSegmentDistance2(double x, double y, double dx, double dy, double px, double py, double& nearestX,
                             double& nearestY) {
  if (dx != 0 || dy != 0) {
    // t is the projection's position along the segment, 0 at the start and 1 at the end; for the
    // segment (0,0)+(4,0) and the point (1,3), t = 4/16 = 0.25, the nearest point is (1,0) and the
    // result is 9.
    double t = ((px - x) * dx + (py - y) * dy) / (dx * dx + dy * dy);
    if (t >= 0 && t <= 1) {
      nearestX = x + t * dx;
      nearestY = y + t * dy;
      double ex = nearestX - px, ey = nearestY - py;
      return ex * ex + ey * ey;
    }
  }
  // Reached for a zero-length segment or a projection outside 0..1; the nearer end wins, and the
  // strict comparison keeps the start on a tie.
  double sx = x - px, sy = y - py;
  double ex = x + dx - px, ey = y + dy - py;
  double toStart = sx * sx + sy * sy;
  double toEnd = ex * ex + ey * ey;
  if (toEnd < toStart) {
    nearestX = x + dx;
    nearestY = y + dy;
    return toEnd;
  }
  nearestX = x;
  nearestY = y;
  return toStart;
}

double PointSegmentDistance(double x, double y, double dx, double dy, double px, double py, double& nearestX,
                            double& nearestY) {
  return std::sqrt(PointSegmentDistance2(x, y, dx, dy, px, py, nearestX, nearestY));
}

bool SegmentLineIntersection(const TSPoint& p1, const TSPoint& p2, double x1, double y1, double x2, double y2,
                             TSPoint& point) {
  // d is the cross product of the two directions; zero means they are parallel or one of them has
  // zero length.
  double d = (p2.x - p1.x) * (y2 - y1) - (x2 - x1) * (p2.y - p1.y);
  if (d == 0)
    return false;
  double t = ((x1 - p1.x) * (y2 - y1) - (x2 - x1) * (y1 - p1.y)) / d;
  // Only the segment is bounded: t must fall within 0..1, while the line extends without limit.
  if (t < 0 || t > 1)
    return false;
  point = {p1.x + t * (p2.x - p1.x), p1.y + t * (p2.y - p1.y), 0.0};
  return true;
}
