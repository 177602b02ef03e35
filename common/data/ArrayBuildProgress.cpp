/*
 * Turns step, sub-step and percent into the two bar values and keeps the cancel flag; every
 * showing, asking and event pump goes through the virtual hooks.
 */
#include "data/ArrayBuildProgress.h"

namespace {

int AtLeastOne(int n) { return n < 1 ? 1 : n; }

} // namespace

void TArrayBuildProgress::SetName(const std::string& name) {
  ShowName(name);
  ProcessEvents();
}

void TArrayBuildProgress::SetStepCount(int n) {
  stepCount = n;
  subStepCount = 1;
  subStep = 0;
  cancelRequested = false;
}

void TArrayBuildProgress::SetStep(int k) {
  step = k;
  subStepCount = 1;
  subStep = 0;
}

void TArrayBuildProgress::SetSubStepCount(int n) { subStepCount = n; }

void TArrayBuildProgress::SetSubStep(int k) { subStep = k; }

void TArrayBuildProgress::SetProgress(int percent) {
  ShowPercents(ArrayPercent(subStep, subStepCount, percent), WholePercent(step, stepCount, percent));
}

// Example: sub-step 1 of 4 at 50 percent gives 100/4 + 50/4 = 25 + 12 = 37.
int TArrayBuildProgress::ArrayPercent(int subStep, int subStepCount, int percent) {
  int n = AtLeastOne(subStepCount);
  return subStep * 100 / n + percent / n;
}

// Example: step 2 of 5 at 50 percent gives (200 + 50) / 5 = 50.
int TArrayBuildProgress::WholePercent(int step, int stepCount, int percent) {
  return (step * 100 + percent) / AtLeastOne(stepCount);
}

void TArrayBuildProgress::CancelClicked() {
  if (Confirm(CancelQuestion, CancelCaption))
    cancelRequested = true;
}

// The flag is read before asking, so a Yes here marks the build cancelled, yet this call still
// refuses the close unless an earlier cancel had set it.
bool TArrayBuildProgress::CloseRequested() {
  bool mayClose = cancelRequested;
  if (Confirm(CancelQuestion, CancelCaption))
    cancelRequested = true;
  return mayClose;
}
