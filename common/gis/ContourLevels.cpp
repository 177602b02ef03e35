/*
 * Computes the contour levels of an array's value range under one of several level schemes, and
 * spreads colours and transparencies across a table of levels. ComputeContourValues first clamps
 * the scheme in place; for the decimal kind it turns line counts into steps, then merges the thin
 * and bold step sequences between the range ends. When a walk yields more than MaxContourValues
 * levels, or the scheme kind is not a step, decimal or logarithmic one, it falls back to equally
 * spaced levels.
 */
#include "gis/ContourLevels.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "gis/ArrayNumeric.h"
#include "melisco.h"

namespace {

// The natural logarithm of 10, used by PowerOfTen.
constexpr double Ln10 = 2.302585092994046;
constexpr double Unbounded = std::numeric_limits<double>::infinity();

// Writes each setting back into its allowed range, and makes sure at least one step and at least
// one decimal line count is positive so that later divisions and walks have something to work
// with.
void ClampScheme(TLevelScheme& s) {
  if (s.requestedCount < 1)
    s.requestedCount = 1;
  if (s.requestedCount > 100)
    s.requestedCount = 100;
  if (s.thinStep <= 0 && s.boldStep <= 0)
    s.thinStep = 10.0;
  auto clampCount = [](double& v) {
    if (v < 0)
      v = 0;
    if (v > 30)
      v = 20;
  };
  clampCount(s.decimalThinCount);
  clampCount(s.decimalBoldCount);
  if (s.decimalThinCount <= 0 && s.decimalBoldCount <= 0)
    s.decimalThinCount = 10;
  clampCount(s.logThinCount);
  if (s.logPower < 0)
    s.logPower = 0;
  if (s.logPower > 10)
    s.logPower = 10;
}

// The decimal scheme turns its line counts into the bold and thin steps.
void DeriveDecimalSteps(TLevelScheme& s, double rangeMin, double rangeMax) {
  // Bold lines set the step when there are any. For example, a range of 0 to 100 with 10 thin
  // lines and no bold lines gives a raw step of 100 / 11 = 9.09, which RoundDecimalStep turns into
  // 10.
  const double lines = s.decimalBoldCount != 0 ? s.decimalBoldCount : s.decimalThinCount;
  double step = (rangeMax - rangeMin) / (lines + 1);
  // A step below 1e-10 of either range end cannot change a value at double precision, so it is
  // treated as no step.
  if ((rangeMax != 0 && std::fabs(step / rangeMax) < 1e-10) || (rangeMin != 0 && std::fabs(step / rangeMin) < 1e-10))
    step = 0;
  // A range with infinities or NaN has no step to round either.
  if (!(step > 0) || !std::isfinite(step)) {
    s.boldStep = 0;
    s.thinStep = 1.0;
    return;
  }
  step = RoundDecimalStep(step);
  if (s.decimalBoldCount == 0) {
    s.boldStep = 0;
    s.thinStep = step;
  } else {
    s.boldStep = step;
    // Thin lines split each bold interval; for example, bold step 10 with 4 thin lines gives a
    // thin step of 2.
    s.thinStep = s.decimalThinCount != 0 ? step / (s.decimalThinCount + 1) : 0;
  }
}

// Walks the thin and the bold sequence from lo up to hi and hands out every
// level in ascending order; a value on both sequences is one bold level. Stops
// once more than `limit` levels were found, which also ends a walk whose step
// no longer moves its value (a step far below the rounding of the values).
template <class TTake>
int MergeSequences(double lo, double hi, double thinStep, double boldStep, int limit, TTake take) {
  // The 1e-5 nudge skips a level lying exactly on lo. For example, lo = 0 with step 10 starts at
  // 10. A step that is not positive turns its sequence off by starting it at infinity.
  double t = thinStep > 0 ? std::ceil(lo / thinStep + 1e-5) * thinStep : Unbounded;
  double b = boldStep > 0 ? std::ceil(lo / boldStep + 1e-5) * boldStep : Unbounded;
  // Levels within 1% of a thin step below hi are dropped. For 0 to 100 with step 10 the walk gives
  // 10, 20 and so on up to 90.
  const double end = hi - 0.01 * thinStep;
  const double tolerance = 0.01 * thinStep;
  int count = 0;
  while ((t < end || b < end) && count <= limit) {
    if (std::fabs(b - t) >= tolerance) {
      if (t <= b) {
        take(t, ContourLineThin);
        t += thinStep;
      } else {
        take(b, ContourLineBold);
        b += boldStep;
      }
    } else {
      take(b, ContourLineBold);
      t += thinStep;
      b += boldStep;
    }
    ++count;
  }
  return count;
}

// Places count levels strictly inside the range, splitting it into count + 1 equal parts. For
// example, 4 levels on 0 to 10 gives 2, 4, 6 and 8.
std::vector<TLevelValue> EqualIntervals(int count, double rangeMin, double rangeMax) {
  std::vector<TLevelValue> values;
  values.reserve(count);
  const int entries = count + 1;
  for (int k = 0; k < count; ++k)
    values.push_back({rangeMin + (k + 1) * (rangeMax - rangeMin) / entries, ContourLineThin});
  return values;
}

// x is a base-10 exponent. The result is 10^x rounded to one significant digit; for example, x =
// 0.4 gives 2.51, which becomes 3, and x = -0.3 gives 0.501, which becomes 0.5.
double OneSignificantDigit(double x) {
  const double magnitude = PowerOfTen(std::floor(x));
  return arraynum::RoundHalfUp(PowerOfTen(x) / magnitude) * magnitude;
}

// Steps in log10 of the values; mostly negative ranges are mirrored so that
// the table still ascends.
std::vector<TLevelValue> LogarithmicLevels(const TLevelScheme& s, double rangeMin, double rangeMax, bool& overflow) {
  // The bold step is logPower decades, and the thin lines split it into logThinCount + 1 parts.
  const double bold = s.logPower;
  const double thin = s.logPower / (s.logThinCount + 1);
  const bool mirrored = rangeMin < 0 && std::fabs(rangeMax) < std::fabs(rangeMin);
  double lo, hi;
  if (mirrored) {
    const double top = rangeMax > 0 ? 0 : rangeMax;
    // A range end at or across zero has no logarithm, so the walk starts three decades below 1, at
    // 0.001.
    lo = top == 0 ? -3 : std::log10(std::fabs(top));
    hi = std::log10(std::fabs(rangeMin));
  } else {
    const double bottom = rangeMin < 0 ? 0 : rangeMin;
    lo = bottom == 0 ? -3 : std::log10(std::fabs(bottom));
    hi = rangeMax == 0 ? 0 : std::log10(std::fabs(rangeMax));
  }
  if (hi < lo)
    lo = hi - 3;
  std::vector<TLevelValue> values;
  const int found = MergeSequences(lo, hi, thin, bold, MaxContourValues, [&](double x, std::int32_t kind) {
    values.push_back({OneSignificantDigit(x), kind});
  });
  overflow = found > MaxContourValues;
  if (mirrored) {
    for (auto& level : values)
      level.value = -level.value;
    std::vector<TLevelValue> ascending(values.rbegin(), values.rend());
    values.swap(ascending);
  }
  return values;
}

} // namespace

// 10^x computed as e^(x ln 10).
double PowerOfTen(double x) { return std::exp(x * Ln10); }

double RoundDecimalStep(double step) {
  auto distance = [](double v) {
    const double l = std::log10(v);
    return std::fabs(l - arraynum::RoundHalfUp(l));
  };
  const double da = distance(step);
  const double db = distance(0.5 * step);
  const double dc = distance(0.2 * step);
  if (da < db && da < dc)
    return PowerOfTen(arraynum::RoundHalfUp(std::log10(step)));
  if ((da < db && dc <= da) || (db <= da && dc <= db))
    return 5 * PowerOfTen(arraynum::RoundHalfUp(std::log10(0.2 * step)));
  return 2 * PowerOfTen(arraynum::RoundHalfUp(std::log10(0.5 * step)));
}

// The scheme is changed in place: the clamped settings and the derived decimal steps remain in the
// caller's scheme.
std::vector<TLevelValue> ComputeContourValues(TLevelScheme& scheme, double rangeMin, double rangeMax) {
  ClampScheme(scheme);
  if (scheme.kind == LevelSchemeDecimal)
    DeriveDecimalSteps(scheme, rangeMin, rangeMax);
  bool overflow = false;
  std::vector<TLevelValue> values;
  switch (scheme.kind) {
  case LevelSchemeStep:
  case LevelSchemeDecimal: {
    const int found = MergeSequences(rangeMin, rangeMax, scheme.thinStep, scheme.boldStep, MaxContourValues,
                                     [&](double v, std::int32_t kind) {
                                       values.push_back({v, kind});
                                     });
    overflow = found > MaxContourValues;
    break;
  }
  case LevelSchemeLog: values = LogarithmicLevels(scheme, rangeMin, rangeMax, overflow); break;
  default: return EqualIntervals(scheme.requestedCount, rangeMin, rangeMax);
  }
  if (overflow)
    return EqualIntervals(scheme.requestedCount, rangeMin, rangeMax);
  return values;
}

// Only the first count - 1 levels get a line colour, with weights running from 0 to 65536. For
// example, count 5 gives 0, 21845, 43690 and 65536. With fewer than 3 levels, only level 0 is set,
// to the halfway mix.
void SpreadLineColors(TContourLevel* levels, int count, COLORREF first, COLORREF second, int mixMode) {
  if (levels == nullptr || count <= 0)
    return;
  if (count < 3) {
    levels[0].lineColor = MixColor(first, second, 0x8000, mixMode);
    return;
  }
  for (int k = 0; k <= count - 2; ++k) {
    const int weight = static_cast<int>((static_cast<std::int64_t>(k) * 65536) / (count - 2));
    levels[k].lineColor = MixColor(first, second, weight, mixMode);
  }
}

// Every level gets a fill colour; for example, count 3 gives weights 0, 32768 and 65536 from first
// to second.
void SpreadFillColors(TContourLevel* levels, int count, COLORREF first, COLORREF second, int mixMode) {
  if (levels == nullptr || count <= 0)
    return;
  if (count == 1) {
    levels[0].fillColor = MixColor(first, second, 0x8000, mixMode);
    return;
  }
  for (int k = 0; k < count; ++k) {
    const int weight = static_cast<int>((static_cast<std::int64_t>(k) * 65536) / (count - 1));
    levels[k].fillColor = MixColor(first, second, weight, mixMode);
  }
}

// Each level gets the middle of its band in count equal bands from first to second, truncated. For
// example, 0 to 100 over 4 levels gives 12, 37, 62 and 87. The span is 64-bit so extreme ends
// cannot overflow.
void SpreadTransparencies(TContourLevel* levels, int count, int first, int second) {
  if (levels == nullptr || count <= 0)
    return;
  const std::int64_t span = static_cast<std::int64_t>(second) - first;
  if (count == 1) {
    levels[0].transparency = static_cast<std::int32_t>(first + span / 2);
    return;
  }
  for (int k = 0; k < count; ++k)
    levels[k].transparency = arraynum::Trunc(static_cast<double>(span) * (k + 0.5) / count + first);
}
