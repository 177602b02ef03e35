// The engine's default thread count on a machine that others share, or whose
// processors share cores unseen. A wavefront stops wherever one of its threads
// loses its processor or runs slower than the rest, so on such a machine fewer
// threads may sweep faster than more, and no count of waits tells that as
// plainly as the clock.
#ifndef KORVANE_COUNTTUNER_H
#define KORVANE_COUNTTUNER_H

#include <atomic>
#include <bitset>
#include <mutex>
#include <vector>

namespace korvane {

constexpr int kMostWorkerThreads = 256;
// Workers by number (1, 2, ...; 0 is the caller's thread).
using WorkerSet = std::bitset<kMostWorkerThreads>;

// After kTunerFewerEvery windows of kTunerWindowSweeps sweeps the tuner tries
// fewer threads for a window: without the slowest worker when that one swept
// its cells more than kSlowWorker times slower than the median thread, else
// half the threads. It keeps them when they swept a cell in less than
// kTunerGain of the time the threads it had took (the median of their last
// kTunerReferenceWindows windows: one window that a solution's start or
// another program slowed must not pass for the kept threads' pace). After
// kTunerMoreEvery windows at a lowered count it tries the threads it had
// before its last step down, and keeps them when they are faster at all: one
// thread more among seven gains less than kTunerGain asks, and the count
// would stay below the best one. A trial that loses doubles the wait before
// the next of its kind, up to kTunerLongestInterval windows.
constexpr int kTunerWindowSweeps = 8;
constexpr int kTunerReferenceWindows = 3;
constexpr int kTunerFewerEvery = 4;
constexpr int kTunerMoreEvery = 8;
constexpr int kTunerLongestInterval = 32;
constexpr double kTunerGain = 0.9;
constexpr double kSlowWorker = 1.3;

class CountTuner {
public:
  // The most threads that the default count may use now.
  int Limit() const { return limit_.load(std::memory_order_relaxed); }
  // The workers that the default count passes over now, and a number that
  // changes whenever that set does.
  WorkerSet LeftOut();
  unsigned Version() const { return version_.load(std::memory_order_acquire); }

  // A sweep's seconds per cell on the given number of threads.
  void Note(int threads, double secondsPerCell);
  // The same sweep's seconds per cell of each part, waits for other parts left
  // out; workers[t] runs part t. Noted before the sweep's Note.
  void NotePaces(int parts, const int* workers, const double* secondsPerCell);

private:
  // The limit and the workers left out before a step down.
  struct Setting {
    int limit;
    WorkerSet leftOut;
  };

  void StartWindow();
  void NoteKeptWindow(double mean);
  double KeptPace() const;
  int SlowestWorker() const;
  void StartNextTrial(int threads, int slowest);
  void StartTrial(int threads, int* interval, const WorkerSet& leftOut);
  void EndTrial(bool kept, double mean);
  // The trial (or the last one) goes back up a step.
  bool Climbing() const { return trialInterval_ == &moreEvery_; }
  void SetLeftOut(const WorkerSet& leftOut);

  std::mutex mutex_;
  std::atomic<int> limit_{kMostWorkerThreads};
  std::atomic<unsigned> version_{0};
  WorkerSet leftOut_, keptLeftOut_;
  // The settings before each step down that was kept, the latest last.
  std::vector<Setting> stepsDown_;
  bool trial_ = false, trialCounted_ = false;
  int counted_ = 0, keptLimit_ = kMostWorkerThreads, sweeps_ = 0;
  int sinceFewer_ = 0, sinceMore_ = 0, fewerEvery_ = kTunerFewerEvery, moreEvery_ = kTunerMoreEvery;
  int* trialInterval_ = &fewerEvery_;
  double sum_ = 0;
  // The kept threads' last keptWindows_ windows on keptCount_ threads, the
  // next one to go at nextKept_.
  double keptPaces_[kTunerReferenceWindows] = {};
  int keptWindows_ = 0, keptCount_ = 0, nextKept_ = 0;
  double paceSum_[kMostWorkerThreads] = {};
  int paceCount_[kMostWorkerThreads] = {};
};

} // namespace korvane

#endif // KORVANE_COUNTTUNER_H
