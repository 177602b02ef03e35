// The level table of a regular array and the settings that steer its drawing.
#include <algorithm>

#include "data/SLine.h"
#include "gis/ArrayNumeric.h"
#include "gis/GArray.h"

// settings keeps a raw pointer into levels together with a count. Any step that may reallocate or
// resize levels must call this afterwards, or the drawing settings keep pointing at freed storage.
// An empty table gives null and 0.
void TGArray::SyncLevelPointer() {
  settings.levels = levels.empty() ? nullptr : levels.data();
  settings.levelCount = static_cast<std::int32_t>(levels.size());
}

void TGArray::SetFillType(int type) {
  settings.fillType = type;
  // Only the three transparency fill types re-spread the alpha over the table: the ramp runs from
  // 0 to 0x10000, one transparency uses transparency1 at both ends, two use transparency1 then
  // transparency2. Other types leave the entries' transparencies as they are.
  switch (type) {
  case FillTransparencyRamp: ApplyAlpha(0, 0x10000); break;
  case FillOneTransparency: ApplyAlpha(settings.transparency1, settings.transparency1); break;
  case FillTwoTransparencies: ApplyAlpha(settings.transparency1, settings.transparency2); break;
  default: break;
  }
}

void TGArray::SetContourColors(COLORREF first, COLORREF second) {
  settings.contourColor1 = first;
  settings.contourColor2 = second;
  // The colours are kept in settings as well as spread over the entries, so a rebuilt table can
  // start from them when it has no old ends.
  SpreadLineColors(levels.data(), GetLevelCount(), first, second, settings.contourMix);
}

void TGArray::SetFillColors(COLORREF first, COLORREF second) {
  settings.fillColor1 = first;
  settings.fillColor2 = second;
  SpreadFillColors(levels.data(), GetLevelCount(), first, second, settings.fillMix);
}

void TGArray::SetAlpha(int first, int second) {
  settings.transparency1 = first;
  settings.transparency2 = second;
  ApplyAlpha(first, second);
}

void TGArray::ApplyAlpha(int first, int second) {
  // The pair is recorded so that EndsFollowRamp can later tell whether the table still holds this
  // ramp.
  rampAlpha = {first, second};
  SpreadTransparencies(levels.data(), GetLevelCount(), first, second);
}

// The entries hold the ramp's values a little inside its ends; taken as the
// new ends they would pull the ramp together at every rebuild. While the end
// entries are still those of the last ramp, that ramp's own ends are kept.
bool TGArray::EndsFollowRamp() const {
  // The ramp is recomputed on a copy, and only its two end entries are compared. The result is
  // false when no ramp has been recorded or the table has fewer than two entries.
  if (!rampAlpha || levels.size() < 2)
    return false;
  std::vector<TContourLevel> ramp(levels);
  SpreadTransparencies(ramp.data(), static_cast<int>(ramp.size()), rampAlpha->first, rampAlpha->second);
  return ramp.front().transparency == levels.front().transparency &&
         ramp.back().transparency == levels.back().transparency;
}

void TGArray::SetMixModes(int fillMix, int contourMix) {
  settings.fillMix = fillMix;
  settings.contourMix = contourMix;
}

void TGArray::SetLabels(bool onThin, bool onBold, int spacing, int firstOffset, double factor, double subtrahend) {
  settings.labelThin = onThin ? 1 : 0;
  settings.labelBold = onBold ? 1 : 0;
  settings.labelSpacing = spacing;
  settings.labelStart = firstOffset;
  settings.labelFactor = factor;
  settings.labelSubtrahend = subtrahend;
}

void TGArray::SetGrid(bool on, COLORREF color) {
  settings.gridOn = on ? 1 : 0;
  settings.gridColor = color;
}

void TGArray::SetRange(double minimum, double maximum) {
  settings.rangeMin = minimum;
  settings.rangeMax = maximum;
}

void TGArray::SetLevel(int index, const TContourLevel& level) {
  // An index outside the table is ignored.
  if (index >= 0 && index < GetLevelCount())
    levels[static_cast<size_t>(index)] = level;
}

void TGArray::SetLevelScheme(int kind, int count, double boldStep, double thinStep, int decimalBoldCount,
                             int decimalThinCount, int logPower, int logThinCount) {
  scheme.kind = kind;
  scheme.requestedCount = count;
  scheme.boldStep = boldStep;
  scheme.thinStep = thinStep;
  scheme.decimalBoldCount = decimalBoldCount;
  scheme.decimalThinCount = decimalThinCount;
  scheme.logPower = logPower;
  scheme.logThinCount = logThinCount;
  BuildLevels();
}

void TGArray::AutoScaleRange() {
  // AutoScaleRange does nothing unless the scheme's range is automatic; otherwise the range
  // becomes the data minimum and maximum and the table is rebuilt.
  if (!scheme.automaticRange)
    return;
  settings.rangeMin = dataMin;
  settings.rangeMax = dataMax;
  BuildLevels();
}

void TGArray::FreeLevels() {
  levels.clear();
  // shrink_to_fit gives the storage back, and the settings pointer is then synced to null.
  levels.shrink_to_fit();
  SyncLevelPointer();
}

// A new table keeps only the colours and transparencies at its two ends.
void TGArray::SetLevelCount(int count) {
  if (count < 1)
    return;
  const int old = GetLevelCount();
  COLORREF fill1 = settings.fillColor1, fill2 = settings.fillColor2;
  int alpha1 = settings.transparency1, alpha2 = settings.transparency2;
  if (old >= 2) {
    fill1 = levels.front().fillColor;
    fill2 = levels.back().fillColor;
    alpha1 = levels.front().transparency;
    alpha2 = levels.back().transparency;
    if (EndsFollowRamp()) {
      alpha1 = rampAlpha->first;
      alpha2 = rampAlpha->second;
    }
  }
  COLORREF line1 = settings.contourColor1, line2 = settings.contourColor2;
  // The last entry's line is never drawn, so the upper line colour is taken from the entry before
  // it, at old - 2. With fewer than three entries, the colours in settings are used instead.
  if (old >= 3) {
    line1 = levels[0].lineColor;
    line2 = levels[static_cast<size_t>(old - 2)].lineColor;
  }
  // All entries are reset to defaults, so values and line kinds must be filled in by the caller,
  // as BuildLevels does.
  levels.assign(static_cast<size_t>(count), TContourLevel{});
  SyncLevelPointer();
  SetContourColors(line1, line2);
  SetFillColors(fill1, fill2);
  ApplyAlpha(alpha1, alpha2);
}

void TGArray::BuildLevels() {
  const std::vector<TLevelValue> found = ComputeContourValues(scheme, settings.rangeMin, settings.rangeMax);
  // The table gets one entry more than the levels found. For example, 5 levels give 6 entries:
  // entries 0 to 4 take the levels and entry 5 takes rangeMax.
  SetLevelCount(static_cast<int>(found.size()) + 1);
  for (size_t k = 0; k < found.size(); ++k) {
    levels[k].value = found[k].value;
    levels[k].lineKind = found[k].lineKind;
  }
  // The last entry paints what lies above the highest level; its own value and
  // line are never drawn.
  levels.back().value = settings.rangeMax;
  levels.back().lineKind = ContourLineThin;
}

void TGArray::SetClipOutline(std::unique_ptr<TSLine> outline) { clipOutline = std::move(outline); }
