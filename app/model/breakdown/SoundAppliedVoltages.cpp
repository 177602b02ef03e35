/*
 * On construction, copies the gap voltage and the 2 × ElectrodeCount code potentials. On
 * destruction, if any of them is no longer finite, writes the saved values back. The potentials
 * are restored only if the engine still has as many as were saved.
 */
#include "model/breakdown/SoundAppliedVoltages.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Two codes an electrode: its surface and its inside.
std::size_t CodePotentialCount(const THeap& engine) {
  // Zero when the potential array is absent or there are no electrodes.
  return engine.CodePotentials && engine.ElectrodeCount > 0 ? 2 * static_cast<std::size_t>(engine.ElectrodeCount) : 0;
}

} // namespace

TSoundAppliedVoltages::TSoundAppliedVoltages(THeap& engine)
    : engine(engine), gapVoltage(engine.GapU),
      codePotentials(engine.CodePotentials, engine.CodePotentials + CodePotentialCount(engine)) {}

TSoundAppliedVoltages::~TSoundAppliedVoltages() {
  // When every value is finite, the engine keeps them even if they changed during the scope.
  if (Finite())
    return;
  engine.GapU = gapVoltage;
  if (CodePotentialCount(engine) == codePotentials.size())
    std::copy(codePotentials.begin(), codePotentials.end(), engine.CodePotentials);
}

bool TSoundAppliedVoltages::Finite() const {
  const double* codes = engine.CodePotentials;
  return std::isfinite(engine.GapU) &&
         std::all_of(codes, codes + CodePotentialCount(engine), [](double v) { return std::isfinite(v); });
}
