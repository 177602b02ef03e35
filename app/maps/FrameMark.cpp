/*
 * A mark frame is the sign-point frame with the mark layout and one set of kept values that every
 * mark frame shares; filling and applying go straight to the point code.
 */
#include "maps/FrameMark.h"

#include "gis/GMark.h"

namespace {
constexpr std::int32_t kMarkKeptColor = 0x0000FF;
const TFmSignPoint::TDesign kMarkDesign{"Название:", "Показывать", true};
} // namespace

TKeptSignValues& TFmMark::Kept() {
  // Built on the first call and shared from then on, so the values one mark frame applies are
  // those the next frame filled from kept values shows.
  static TKeptSignValues kept{{}, false, {}, InitialKeptFont(kMarkKeptColor)};
  return kept;
}

TFmMark::TFmMark(TGMark* mark, bool fromKeptValues, bool multiple, QWidget* owner)
    : TFmSignPoint(kMarkDesign, Kept(), owner) {
  setObjectName("FmMark");
  if (mark)
    FillFrom(*mark, fromKeptValues, multiple);
}

void TFmMark::FillFrom(TGMark& mark, bool fromKeptValues, bool multiple) { FillPoint(mark, fromKeptValues, multiple); }

void TFmMark::ApplyTo(TGMark& mark) { ApplyToPoint(mark); }
