#pragma once

#include <korvane.h>

#include <vector>

// The generator's gap voltage and the potentials applied to the electrodes as
// a preparation or a step of the engine starts. The model stores them among
// its parameters, which hold numbers only: when the engine's work leaves one
// of them no number (that work has failed), they get these values back as the
// scope is left, so that the project still saves and opens.
class TSoundAppliedVoltages {
public:
  explicit TSoundAppliedVoltages(THeap& engine);
  ~TSoundAppliedVoltages();
  TSoundAppliedVoltages(const TSoundAppliedVoltages&) = delete;
  TSoundAppliedVoltages& operator=(const TSoundAppliedVoltages&) = delete;

  // Every one of them is a finite number in the engine now.
  bool Finite() const;

private:
  THeap& engine;
  const double gapVoltage;
  std::vector<double> codePotentials;
};
