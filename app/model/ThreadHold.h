#pragma once

#include "model/FormModel.h"

// Holds a model's worker at its next check point for as long as it lives, so
// that a reader of the engine record or a question to the user sees one
// moment of the run. Keep() leaves the worker held past the guard, for a
// caller that is about to end the run anyway.
class TThreadHold {
public:
  explicit TThreadHold(TFModel& model) : model(&model) { model.SuspendThread(); }
  ~TThreadHold() {
    if (model)
      model->ResumeThread();
  }
  TThreadHold(const TThreadHold&) = delete;
  TThreadHold& operator=(const TThreadHold&) = delete;

  void Keep() { model = nullptr; }

private:
  TFModel* model;
};
