#pragma once

#include "model/worker/CalcCycle.h"
#include "model/worker/CalcError.h"
#include "model/worker/CalcEvents.h"
#include "model/worker/SyncChannel.h"
#include "model/worker/TickClock.h"

#include "../../../support/WaitFor.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

// A clock that moves only when the test says so.
class TFakeTickClock : public TTickClock {
public:
  explicit TFakeTickClock(std::uint32_t start = 1000) : now(start) {}
  std::uint32_t Ticks() override {
    ++reads;
    return now.fetch_add(perRead);
  }
  void Advance(std::uint32_t ms) { now += ms; }
  // Time that passes between any two reads: a thread slower than the clock.
  void AdvanceOnEveryRead(std::uint32_t ms) { perRead = ms; }
  void Set(std::uint32_t ms) { now = ms; }
  // How often the clock was read: tells a test where a worker has got to.
  int Reads() const { return reads; }

private:
  std::atomic<std::uint32_t> now;
  std::atomic<std::uint32_t> perRead{0};
  std::atomic<int> reads{0};
};

// A gate the test opens by hand, to hold a worker inside a step.
class TLatch {
public:
  void Close() {
    std::lock_guard<std::mutex> lock(mutex);
    open = false;
    entered = false;
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex);
    open = true;
    changed.notify_all();
  }
  void Pass() {
    std::unique_lock<std::mutex> lock(mutex);
    entered = true;
    changed.notify_all();
    changed.wait(lock, [this] { return open; });
  }
  bool Entered() {
    std::lock_guard<std::mutex> lock(mutex);
    return entered;
  }

private:
  std::mutex mutex;
  std::condition_variable changed;
  bool open = true;
  bool entered = false;
};

// What a fake cycle should fail in.
enum class TFailAt { Nothing, Init, Step, Finished, OutputDue, PrepareOutput, RefreshDue, PrepareRefresh, SaveStepDue };

// A model as the worker sees it: counts the calls, answers what the test set
// and throws where asked.
class TFakeCycle : public TCalcCycle {
public:
  explicit TFakeCycle(TCalcEvents& events) : events(events) {}

  void InitCalculation() override {
    ++inits;
    Spend();
    Fail(TFailAt::Init);
    GiveWay();
  }
  void CalculateStep() override {
    ++steps;
    Spend();
    stepLatch.Pass();
    Fail(TFailAt::Step);
    GiveWay();
  }
  bool IsCalculationFinished() override {
    Fail(TFailAt::Finished);
    return finished;
  }
  bool IsOutputDue() override {
    Fail(TFailAt::OutputDue);
    return outputDue;
  }
  void PrepareOutput() override {
    ++outputsPrepared;
    Fail(TFailAt::PrepareOutput);
  }
  bool IsRefreshDue() override {
    Fail(TFailAt::RefreshDue);
    return refreshDue;
  }
  void PrepareRefresh() override {
    ++refreshesPrepared;
    Fail(TFailAt::PrepareRefresh);
  }
  bool IsSaveStepDue() override {
    Fail(TFailAt::SaveStepDue);
    return saveDue;
  }
  void FlushOutputs() override { ++flushes; }
  void Pause() override {
    ++pauses;
    events.pauseRequest.Set();
  }

  TCalcEvents& events;
  TLatch stepLatch;
  // Wall-clock time that a step takes, on the fake clock.
  TFakeTickClock* clock = nullptr;
  std::uint32_t stepMs = 0;
  std::atomic<TFailAt> failAt{TFailAt::Nothing};
  // A pause request arrives in the middle of the cycle's work, which gives
  // way to it.
  std::atomic<bool> pausedInTheMiddle{false};
  std::atomic<bool> finished{false}, outputDue{false}, refreshDue{false}, saveDue{false};
  std::atomic<int> inits{0}, steps{0}, outputsPrepared{0}, refreshesPrepared{0}, flushes{0}, pauses{0};

private:
  void Spend() {
    if (clock)
      clock->Advance(stepMs);
  }
  void GiveWay() {
    if (!pausedInTheMiddle)
      return;
    events.pauseRequest.Set();
    throw ECalcInterrupted();
  }
  void Fail(TFailAt where) const {
    if (failAt == where)
      throw std::runtime_error("fake failure");
  }
};

// Serves the channel on the calling thread while a test waits (WaitFor).
inline std::function<void()> Serving(TSyncChannel& channel, TSyncChannel::THandler handler) {
  return [&channel, handler = std::move(handler)] {
    channel.Serve(handler);
    Nap();
  };
}
