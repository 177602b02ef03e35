#pragma once

#include <stdexcept>

// Thrown by a model's cycle operation that finds its calculation cannot go
// on; the worker's error text for that stage then says why. Other failures
// give the stage's text alone.
class ECalcError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Thrown by a model's cycle operation that gave way to a pause, stop or
// terminate request in its middle and left nothing to show: the cycle ends
// without its outputs or an error, keeps the first-cycle flag as it was, and
// the request is taken at the next cycle as usual.
class ECalcInterrupted : public std::exception {
public:
  const char* what() const noexcept override { return "calculation interrupted"; }
};
