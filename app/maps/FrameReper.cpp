/*
 * A reper frame is the sign-point frame with the reper layout and one set of kept values shared by
 * every reper frame; filling and applying go straight to the point code.
 */
#include "maps/FrameReper.h"

#include "gis/GReper.h"

namespace {
constexpr std::int32_t kReperKeptColor = 0xFF0000;
const TFmSignPoint::TDesign kReperDesign{"Обозначение", "показывать", false};
} // namespace

TKeptSignValues& TFmReper::Kept() {
  // Built on the first call, so values applied in one reper frame carry over to the next frame
  // filled from kept values.
  static TKeptSignValues kept{{}, false, {}, InitialKeptFont(kReperKeptColor)};
  return kept;
}

TFmReper::TFmReper(TGReper* reper, bool fromKeptValues, bool multiple, QWidget* owner)
    : TFmSignPoint(kReperDesign, Kept(), owner) {
  setObjectName("FmReper");
  if (reper)
    FillFrom(*reper, fromKeptValues, multiple);
}

void TFmReper::FillFrom(TGReper& reper, bool fromKeptValues, bool multiple) {
  FillPoint(reper, fromKeptValues, multiple);
}

void TFmReper::ApplyTo(TGReper& reper) { ApplyToPoint(reper); }
