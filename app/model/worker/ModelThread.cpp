/*
 * Runs a model's calculation on a thread of its own, one cycle at a time, and reports to the
 * user-interface thread through a TSyncChannel. The TModelThread object holds only a shared
 * TState, and Run keeps its own shared_ptr copy, so the state outlives the object when the thread
 * is detached. Each cycle waits at the run gate and then the hold, and takes a terminate, stop or
 * pause request. Otherwise it runs the first or the next step, prepares output and refresh, and
 * sends the output, refresh, save-step or error messages. An EWorkerReleased raised by a send
 * unwinds out of the loop, and the thread ends without touching the events.
 */
#include "model/worker/ModelThread.h"

#include <string>

#include "model/worker/CalcCycle.h"
#include "model/worker/CalcError.h"
#include "model/worker/CalcEvents.h"
#include "model/worker/TickClock.h"
#include "model/worker/WorkerReleased.h"

#include <chrono>

namespace {

// Ids start at 1, so 0 can mean "no worker", which CurrentSender returns on other threads; the
// atomic counter keeps ids unique across workers.
std::atomic<std::uint64_t> lastWorkerId{0};
// Set by Run on the worker's thread, so code the model calls during a cycle can tell which worker
// it runs under.
thread_local std::uint64_t currentSender = 0;

constexpr std::chrono::milliseconds NoWait{0};

enum TErrorStage { NoError = 0, InitStage = 1, StepStage = 2, OutputStage = 3, RefreshStage = 4 };

// Used for failures outside any stage and as StageText's fallback.
const char* const FatalErrorText = "неустранимая ошибка";

const char* StageText(int stage) {
  switch (stage) {
  case InitStage: return "неустранимая ошибка инициализации модели";
  case StepStage: return "неустранимая ошибка при расчете временного шага модели";
  case OutputStage: return "неустранимая ошибка при обновлении даных модели";
  case RefreshStage: return "неустранимая ошибка при обновлении интерфейса";
  default: return FatalErrorText;
  }
}

} // namespace

struct TModelThread::TState {
  std::uint64_t id = 0;
  TCalcCycle* model = nullptr;
  TCalcEvents* events = nullptr;
  std::shared_ptr<TSyncChannel> channel;
  std::shared_ptr<TTickClock> clock;

  std::atomic<bool> terminated{false};
  std::atomic<bool> ended{false};
  std::atomic<double> calculationTime{0.0};
  std::atomic<bool> firstCycle{true};
  std::atomic<bool> waitingAtGate{false};
  // The start of the current measured span, in the clock's 32-bit ticks.
  std::uint32_t tickMark = 0; // worker thread only
  bool gatePassed = false;    // worker thread only

  mutable std::mutex textMutex;
  std::string errorText;

  mutable std::mutex holdMutex;
  std::condition_variable holdChanged;
  // held and waitingInHold are guarded by holdMutex; waitingInHold is true only while the worker
  // stands in WaitWhileHeld.
  bool held = false;
  bool waitingInHold = false;

  void SetErrorText(const std::string& text) {
    std::lock_guard<std::mutex> lock(textMutex);
    errorText = text;
  }
  // Blocks until the user-interface thread has handled the message, and throws EWorkerReleased
  // once this worker is released or the channel is closed.
  void Send(int message) { channel->Send(message, 0, id); }
};

TModelThread::TModelThread(TCalcCycle& model, TCalcEvents& events, std::shared_ptr<TSyncChannel> channel,
                           std::shared_ptr<TTickClock> clock, bool createSuspended)
    : state(std::make_shared<TState>()) {
  state->id = ++lastWorkerId;
  state->model = &model;
  state->events = &events;
  state->channel = std::move(channel);
  state->clock = std::move(clock);
  if (!createSuspended)
    Resume();
}

// Release makes a blocked Send throw, and runGate.Set wakes a wait at the gate; without either of
// them, join could wait forever on a worker that never gets to check terminated.
TModelThread::~TModelThread() {
  if (!thread.joinable())
    return;
  Terminate();
  state->channel->Release(state->id);
  state->events->runGate.Set();
  thread.join();
}

void TModelThread::Resume() {
  if (started)
    return;
  started = true;
  // The thread gets a copy of the shared state, not this, so it stays valid after Detach and
  // destruction.
  thread = std::thread(&TModelThread::Run, state);
}

void TModelThread::Terminate() {
  state->terminated = true;
  // Notifying under holdMutex ensures that a worker checking its predicate in WaitWhileHeld either
  // sees terminated or is already waiting, so the wake-up is not lost.
  std::lock_guard<std::mutex> lock(state->holdMutex);
  state->holdChanged.notify_all();
}

bool TModelThread::IsTerminated() const { return state->terminated; }

// Peek leaves the request in place for the worker's own Wait(NoWait) in RunCycle.
bool TModelThread::IsTerminateRequested() const { return state->events->terminateRequest.Peek(); }

void TModelThread::Hold() {
  std::lock_guard<std::mutex> lock(state->holdMutex);
  state->held = true;
}

void TModelThread::LiftHold() {
  std::lock_guard<std::mutex> lock(state->holdMutex);
  state->held = false;
  state->holdChanged.notify_all();
}

bool TModelThread::IsHeld() const {
  std::lock_guard<std::mutex> lock(state->holdMutex);
  return state->held;
}

bool TModelThread::IsWaitingAtGate() const { return state->waitingAtGate; }

bool TModelThread::IsWaitingInHold() const {
  std::lock_guard<std::mutex> lock(state->holdMutex);
  return state->waitingInHold;
}

double TModelThread::GetCalculationTime() const { return state->calculationTime; }
void TModelThread::SetCalculationTime(double seconds) { state->calculationTime = seconds; }
bool TModelThread::IsFirstCycle() const { return state->firstCycle; }
void TModelThread::SetFirstCycle(bool first) { state->firstCycle = first; }

std::string TModelThread::GetErrorText() const {
  std::lock_guard<std::mutex> lock(state->textMutex);
  return state->errorText;
}

std::uint64_t TModelThread::Id() const { return state->id; }
bool TModelThread::HasEnded() const { return state->ended; }
std::uint64_t TModelThread::CurrentSender() { return currentSender; }

void TModelThread::WaitFor(const TSyncChannel::THandler& serve) {
  if (!thread.joinable())
    return;
  // True only after MarkEnded, which Run calls last, so the join waits at most for Run to return.
  if (state->channel->ServeSendsUntilEnded(state->id, serve))
    thread.join();
  else
    Detach();
}

void TModelThread::Detach() {
  // Releasing first makes a current or later send of the worker throw, so the detached thread
  // leaves instead of waiting on a user-interface thread that no longer serves it.
  state->channel->Release(state->id);
  if (thread.joinable())
    thread.detach();
}

void TModelThread::WaitWhileHeld(TState& s) {
  std::unique_lock<std::mutex> lock(s.holdMutex);
  s.waitingInHold = true;
  s.holdChanged.wait(lock, [&] { return !s.held || s.terminated; });
  s.waitingInHold = false;
}

void TModelThread::Run(std::shared_ptr<TState> state) {
  TState& s = *state;
  // Set before the model runs anything on this thread.
  currentSender = s.id;
  bool released = false;
  try {
    s.tickMark = s.clock->Ticks();
    while (!s.terminated)
      RunCycle(s);
  } catch (const EWorkerReleased&) {
    released = true;
  } catch (...) {
    s.SetErrorText(FatalErrorText);
    try {
      s.Send(WM_CALC_ERROR);
    } catch (...) {
      released = true;
    }
  }
  // A released worker's events may already serve its successor.
  if (!released)
    s.events->finished.Set();
  // ended is set before MarkEnded, so a waiter woken by the channel already sees HasEnded true.
  s.ended = true;
  s.channel->MarkEnded(s.id);
}

void TModelThread::RunCycle(TState& s) {
  TCalcCycle& model = *s.model;
  TCalcEvents& events = *s.events;
  int stage = NoError;
  std::string why; // what the model said of a failed step, if anything
  bool outputDue = false;
  bool refreshDue = false;

  // Unsigned 32-bit difference: a wrap of the tick counter adds the true time.
  // Only time since the gate first opened counts: a worker that was started
  // and never let through has not calculated, however slowly its thread began.
  const std::uint32_t elapsed = s.clock->Ticks() - s.tickMark;
  // The span runs from the previous gate pass to here, so it includes the previous cycle and its
  // sends but not the gate or hold wait; e.g. tickMark 4294967000 and Ticks 200 give 496 ms,
  // adding 0.496 s.
  if (s.gatePassed)
    s.calculationTime = s.calculationTime + elapsed * 0.001;
  s.waitingAtGate = true;
  events.runGate.Wait();
  s.waitingAtGate = false;
  WaitWhileHeld(s);
  s.tickMark = s.clock->Ticks();
  s.gatePassed = true;

  // Terminate lifts a hold; the worker must then end, not start a cycle before
  // the terminate request that follows the flag is raised.
  if (s.terminated || events.terminateRequest.Wait(NoWait)) {
    s.terminated = true;
    return;
  }
  // Stop is checked before pause; either one resets the gate, so the next cycle waits until the
  // gate is opened again, and the outputs are flushed before the notice is posted.
  if (events.stopRequest.Wait(NoWait)) {
    events.runGate.Reset();
    model.FlushOutputs();
    s.channel->PostNotice(WM_CALC_STOPPED, s.id);
    return;
  }
  if (events.pauseRequest.Wait(NoWait)) {
    events.runGate.Reset();
    model.FlushOutputs();
    s.channel->PostNotice(WM_CALC_PAUSED, s.id);
    return;
  }

  events.busy.Set();
  const bool first = s.firstCycle;
  try {
    if (first)
      model.InitCalculation();
    else
      model.CalculateStep();
  } catch (const EWorkerReleased&) {
    throw;
  } catch (const ECalcInterrupted&) {
    events.busy.Reset();
    return;
  } catch (const ECalcError& e) {
    stage = first ? InitStage : StepStage;
    why = e.what();
  } catch (...) {
    stage = first ? InitStage : StepStage;
  }
  // Read even after a failed step, so a finished model still gets its pause.
  const bool finished = model.IsCalculationFinished();
  try {
    outputDue = model.IsOutputDue();
    // The first cycle always prepares output and refresh, though their messages go only when due.
    if (outputDue || first)
      model.PrepareOutput();
  } catch (const EWorkerReleased&) {
    throw;
  } catch (...) {
    // A later failing stage replaces the stage recorded earlier in the cycle.
    stage = OutputStage;
  }
  try {
    refreshDue = model.IsRefreshDue();
    if (refreshDue || first)
      model.PrepareRefresh();
  } catch (const EWorkerReleased&) {
    throw;
  } catch (...) {
    stage = RefreshStage;
  }
  events.busy.Reset();

  // The pause is only requested here and taken after the gate next cycle, so
  // that this cycle's output, refresh and autosave are still delivered.
  if (finished)
    model.Pause();

  // firstCycle is cleared only after an error-free cycle, so a failed first cycle repeats
  // InitCalculation.
  if (stage == NoError) {
    s.firstCycle = false;
    if (outputDue)
      s.Send(WM_CALC_OUTPUT);
    if (refreshDue)
      s.Send(WM_CALC_REFRESH);
    if (model.IsSaveStepDue()) {
      model.FlushOutputs();
      s.Send(WM_CALC_SAVESTEP);
    }
  } else {
    // For example, a step that throws ECalcError("x") gives the step stage's text followed by ":
    // x".
    s.SetErrorText(why.empty() ? std::string(StageText(stage)) : StageText(stage) + (": " + why));
    s.Send(WM_CALC_ERROR);
  }
}
