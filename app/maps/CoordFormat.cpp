/*
 * Formats coordinate numbers as fixed-point text and converts between decimal degrees and separate
 * degrees, minutes and seconds.
 */
#include "maps/CoordFormat.h"

#include "data/TextConversion.h"

#include <cmath>

std::string CoordNumberText(double value, int precision) { return FloatToStrSep(value, ffFixed, precision, 1); }

// Works on the magnitude and keeps the sign apart: -12.5 gives Negative, 12 degrees, 30 minutes
// and 0 seconds.
TSexagesimal SplitDegrees(double value) {
  TSexagesimal parts;
  parts.Negative = value < 0;
  const double v = std::fabs(value);
  parts.Degrees = std::floor(v);
  const double m = (v - parts.Degrees) * 60;
  parts.Minutes = std::floor(m);
  parts.Seconds = (m - parts.Minutes) * 60;
  return parts;
}

double JoinDegrees(double degrees, double minutes, double seconds, bool negative) {
  const double v = (seconds * (1.0 / 60) + minutes) * (1.0 / 60) + degrees;
  return negative ? -v : v;
}
