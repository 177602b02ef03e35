// What the program asks of a run while it is in the engine (a break between
// sweeps), and how the engine's last run call ended, per record.
#ifndef KORVANE_RUN_CONTROL_H
#define KORVANE_RUN_CONTROL_H

#include "korvane.h"

namespace korvane {

// How one potential solution ended.
enum class SolveOutcome { Converged, Diverged, Interrupted };

// A record's break poll as one solution holds it. The poll is asked only after
// so many cell updates, so that the sweeps of a small lattice, a microsecond
// each, do not pay for a call each; on the largest lattice it is asked after
// every sweep, a few milliseconds apart.
class BreakPoll {
public:
  static constexpr long long kCellsBetweenPolls = 1 << 20;

  // The poll the program set for the record, if any.
  static BreakPoll Of(const THeap& h);
  static void Set(const THeap& h, THeapBreakPoll poll, void* context);
  // The record is gone: a new one at its address starts without a poll.
  static void Forget(const THeap& h);

  // After a sweep over that many cells: true when the program asks for a break.
  bool AfterSweep(int cells);
  // False when the program set no poll: then nothing is ever broken off.
  bool CanBreak() const { return poll_ != nullptr; }

private:
  THeapBreakPoll poll_ = nullptr;
  void* context_ = nullptr;
  long long sweptCells_ = 0;
};

// The KORVANE_RUN_* value of the record's last THeapInitCalc or THeapGoTimeStep.
int LastRunStatus(const THeap& h);
void SetLastRunStatus(const THeap& h, int status);

} // namespace korvane

#endif // KORVANE_RUN_CONTROL_H
