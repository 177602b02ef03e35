/*
 * Runs the base model's life cycle across two threads. The user-interface thread calls Start,
 * Stop, Pause and Abort, and a TModelThread worker runs the cycle operations once events.runGate
 * is set. The worker reaches the user-interface thread through the sync channel, whose waker wakes
 * the message pump, and the pump calls Dispatch, which routes each message to a WMCalc handler.
 * Both threads share time, stepCount and stageCount with the worker. SetState keeps the state
 * before the last change in previousState, which Start uses to choose between resetting and
 * resuming.
 */
#include "model/FormModel.h"

#include "data/TimeConversion.h"
#include "data/TimeSerie.h"
#include "data/TimeSeries.h"
#include "model/ModelHost.h"
#include "model/ModelMessagePump.h"
#include "model/TimePlotUnits.h"
#include "model/worker/ModelThread.h"
#include "model/worker/SyncChannel.h"
#include "model/worker/TickClock.h"

namespace {

const char* const ThreadCaption = "Расчетный поток";
const char* const AbortedCaption = "Расчет прерван";

// Joins the thread caption, a colon, the error, a full stop, a blank line and the aborted caption
// into one text for OnCalcError.
std::string ComposeErrorText(const std::string& error) {
  return std::string(ThreadCaption) + ": " + error + ".\n\n" + AbortedCaption + ".";
}

} // namespace

// The series list starts with capacity 500, and seriesCapacity is set below to match it.
TFModel::TFModel()
    : seriesList(std::make_unique<TTimeSeries>(500)), channel(std::make_shared<TSyncChannel>()),
      clock(std::make_shared<TSteadyTickClock>()) {
  pump = new TModelMessagePump([this] { ServeMessages(); });
  // The waker captures the pump rather than this, so a message arriving from the worker only wakes
  // the pump, which then serves it on the user-interface thread.
  channel->SetWaker([p = pump] { p->Wake(); });
  seriesCapacity = 500;
  seriesList->SetCapacity(seriesCapacity);
  FillTimePlotTimeUnits();
}

TFModel::~TFModel() {
  // Concrete models end the worker themselves; this is the last resort, in
  // which the worker can only reach this class's own operations.
  if (worker)
    Abort(false);
  channel->Close();
  // Disconnecting the pump keeps it from calling ServeMessages on this model once the model is
  // gone.
  pump->Disconnect();
}

void TFModel::SetHost(TModelHost* h) { host = h; }

void TFModel::SetClock(std::shared_ptr<TTickClock> c) { clock = std::move(c); }

void TFModel::StartWorker() {
  if (!worker)
    CreateWorker();
}

// The worker shares this model's events, channel and clock, so requests, messages and tick counts
// reach it without copies.
void TFModel::CreateWorker() { worker = std::make_shared<TModelThread>(*this, events, channel, clock); }

std::uint64_t TFModel::WorkerId() const { return worker ? worker->Id() : 0; }

std::string TFModel::WorkerErrorText() const { return worker ? worker->GetErrorText() : std::string(); }

bool TFModel::IsWorkerHeld() const { return worker && worker->IsHeld(); }

// True while any of the three requests is set and not yet taken.
bool TFModel::IsBreakRequested() const {
  return events.pauseRequest.Peek() || events.stopRequest.Peek() || events.terminateRequest.Peek();
}

// Checking the gate before the worker matters because only this thread opens the gate.
bool TFModel::IsWorkerIdle() const {
  // The gate first: only this thread opens it, so a worker seen at the gate
  // afterwards cannot have passed it.
  return !events.runGate.Peek() && worker && worker->IsWaitingAtGate();
}

bool TFModel::IsWorkerWaitingInHold() const { return worker && worker->IsWaitingInHold(); }

bool TFModel::HasWorkerEnded(std::uint64_t id) const { return channel->HasEnded(id); }

// ---- cycle operations (worker thread) ----

void TFModel::InitCalculation() { modified = true; }

// Marks both output and refresh as NewStep, so the next FlushOutputs prepares and sends them.
void TFModel::CalculateStep() {
  outputState = NewStep;
  refreshState = NewStep;
  time = time + timeStep;
  stepCount = stepCount + 1;
  modified = true;
}

// With StopAfterDuration and runDuration 5, the run ends once time has grown by 5 * IntervalFactor
// since Start set runStartTime. StopOnEvent ends the run after one stage since the last save step.
// stopReached keeps the result for later readers.
bool TFModel::IsCalculationFinished() {
  bool finished = false;
  switch (stopMode) {
  case StopOnEvent: finished = stageCount - stageCountAtLastSave >= 1; break;
  case StopAtTime: finished = time >= stopTime * IntervalFactor; break;
  case StopAfterDuration: finished = time - runStartTime >= runDuration * IntervalFactor; break;
  default: break;
  }
  stopReached = finished;
  return finished;
}

// The time == startTime test makes the first step always due, whatever lastOutputTime holds.
bool TFModel::IsOutputDue() { return time - lastOutputTime >= outputInterval * IntervalFactor || time == startTime; }

void TFModel::PrepareOutput() { outputState = Prepared; }

bool TFModel::IsRefreshDue() { return time - lastRefreshTime >= refreshInterval * IntervalFactor || time == startTime; }

void TFModel::PrepareRefresh() { refreshState = Prepared; }

// A zero saveFlags never saves. With any flag set, the first step always saves, and after that
// either the time interval or the growth in stages since the last save step makes a save due.
bool TFModel::IsSaveStepDue() {
  const int flags = saveFlags;
  if (flags == 0)
    return false;
  if (time == startTime)
    return true;
  if ((flags & SaveOnTime) && time - lastSaveTime >= saveTimeInterval * IntervalFactor)
    return true;
  if ((flags & SaveOnGrowth) && stageCount - stageCountAtLastSave >= saveStageCount)
    return true;
  return false;
}

// Sends with wParam 1, so the handlers neither throttle nor move lastOutputTime or
// lastRefreshTime: a flush does not restart the regular intervals.
void TFModel::FlushOutputs() {
  if (outputState == NewStep)
    PrepareOutput();
  if (refreshState == NewStep)
    PrepareRefresh();
  if (outputState == Prepared)
    SendToSelf(WM_CALC_OUTPUT, 1);
  if (refreshState == Prepared)
    SendToSelf(WM_CALC_REFRESH, 1);
}

// ---- control (user-interface thread) ----

int TFModel::ResetRun() {
  // Sets time, the counters and the worker's clock back to the start, and sets the first-cycle
  // flag so that StatusText shows the initialization blink.
  time = startTime.load();
  lastOutputTime = 0.0;
  lastRefreshTime = 0.0;
  stepCount = 0;
  if (worker) {
    worker->SetCalculationTime(0.0);
    worker->SetFirstCycle(true);
  }
  stageCount = 0;
  stageCountAtLastSave = 0;
  lastSaveTime = startTime.load();
  outputState = NothingPending;
  refreshState = NothingPending;
  seriesList->Clear(1);
  SyncSeries();
  // Without a GIS the run is refused with -1, after the counters were reset but before any input
  // arrays are loaded.
  if (!gis)
    return -1;
  LoadInputArrays(true);
  if (host)
    host->PostRefreshViews();
  // A nonzero result refuses the run, and Start then restores the previous state.
  return CheckBeforeRun();
}

// Keeps time and every counter, so a paused run continues where it stopped; only the pending
// output and refresh are dropped.
int TFModel::PrepareResume() {
  outputState = NothingPending;
  refreshState = NothingPending;
  return CheckBeforeRun();
}

void TFModel::Start() {
  // A running model would have its state reset under the step in progress.
  if (state == StateRunning)
    return;
  // Notices of what came before, and requests left over from it, do not
  // belong to this run.
  channel->NewGeneration();
  events.pauseRequest.Reset();
  events.stopRequest.Reset();
  SetState(StateRunning);
  // previousState was set by SetState just above, so it holds the state before Start: a paused
  // model resumes, and any other state resets.
  const int refused = previousState != StatePaused ? ResetRun() : PrepareResume();
  if (refused != 0) {
    SetState(previousState);
    // The gate is still closed here, so Stop posts WM_CALC_STOPPED, and the model ends in
    // StateStopped.
    Stop();
    return;
  }
  stopReached = false;
  runStartTime = time.load();
  modified = true;
  // The gate opens last, so the worker only runs once the state and the counters are in place.
  events.runGate.Set();
}

void TFModel::Stop() {
  // A closed gate means the worker is not running cycles, so the notice goes out at once;
  // otherwise the request is left for the worker.
  if (!events.runGate.Peek())
    PostToSelf(WM_CALC_STOPPED);
  else
    events.stopRequest.Set();
}

void TFModel::Pause() {
  if (!events.runGate.Peek())
    PostToSelf(WM_CALC_PAUSED);
  else
    events.pauseRequest.Set();
}

void TFModel::Abort(bool recreate) {
  const auto ch = channel;
  // Setting the gate together with the terminate request wakes a worker waiting at the gate, which
  // then sees the request.
  events.terminateRequest.Set();
  events.runGate.Set();
  // The worker is moved out first, so it is null while messages are served during the wait, and a
  // worker created meanwhile is not replaced below.
  if (const auto old = std::move(worker)) {
    old->Terminate();
    // Inside a handler of this worker's own send the worker cannot end before
    // the handler returns: let it go instead of waiting for it.
    if (ch->IsServingSendOf(old->Id()))
      old->Detach();
    else
      old->WaitFor([this](const TCalcMessage& message) { Dispatch(message); });
    // A send served meanwhile may have closed the project and this model.
    if (ch->IsClosed())
      return;
  }
  // A new generation drops the notices the old worker left behind, and ResetAll clears the
  // requests and the gate.
  ch->NewGeneration();
  SetState(StateAborted);
  events.ResetAll();
  if (recreate && !worker)
    CreateWorker();
}

void TFModel::SuspendThread() {
  if (worker)
    worker->Hold();
}

void TFModel::ResumeThread() {
  if (worker)
    worker->LiftHold();
}

double TFModel::GetCalculationTime() const { return worker ? worker->GetCalculationTime() : 0.0; }

void TFModel::SetCalculationTime(double seconds) {
  if (worker)
    worker->SetCalculationTime(seconds);
}

// ---- state, texts, series ----

std::string TFModel::StatusText() {
  const double t = GetTime();
  if (state == StateSetup)
    return "расчет не запущен";
  // Each call during the first cycle alternates between the caption and an empty text.
  if (state == StateRunning && worker && worker->IsFirstCycle()) {
    blinkToggle = blinkToggle ? 0 : 1;
    return blinkToggle == 1 ? "инициализация" : "";
  }
  return DurationToText(t, 120, 0);
}

void TFModel::SetGIS(TGIS* g) {
  gis = g;
  if (autoSyncLayers)
    SyncArrayLayers();
}

void TFModel::SetState(int s) {
  previousState = state;
  state = s;
}

std::string TFModel::StateName() const { return StateName(state); }

std::string TFModel::StateName(int s) {
  switch (s) {
  case StateSetup: return "установка начальных данных";
  case StateRunning: return "производится расчет";
  case StatePaused: return "расчет приостановлен";
  case StateStopped: return "расчет завершен";
  case StateAborted: return "расчет прерван";
  default: return "";
  }
}

int TFModel::GetSeriesCount() const { return seriesList->Count(); }

TTimeSerie* TFModel::GetSeries(int index) const { return seriesList->Item(index); }

TTimeSerie* TFModel::FindSeries(int quantityId, int objectId) const { return seriesList->Find(quantityId, objectId); }

TTimeSerie* TFModel::FindSeriesByName(int quantityId, int objectType, const std::string& objectName) const {
  return seriesList->FindByName(quantityId, objectType, objectName);
}

void TFModel::AddSeries(std::unique_ptr<TTimeSerie> series) { seriesList->Add(std::move(series)); }

std::string TFModel::GetAxisName(int unitCode) const { return axes.Find(unitCode).name; }

std::string TFModel::GetAxisUnit(int unitCode) const { return axes.Find(unitCode).unit; }

void TFModel::SetTimeUnit(int capacity) {
  seriesCapacity = capacity;
  seriesList->SetCapacity(capacity);
}

// ---- messages ----

void TFModel::SendToSelf(int message, int wParam) {
  // A sender of 0 means the caller is the user-interface thread. The message is still marked as
  // sent, so a failure in its handler is treated like a failed send from the worker.
  const std::uint64_t sender = TModelThread::CurrentSender();
  if (sender == 0) {
    // From the user-interface thread a send is a plain call.
    Dispatch(TCalcMessage{message, wParam, 0, 0, true});
    return;
  }
  channel->Send(message, wParam, sender);
}

// Notices are not marked as sent, so a failure in one goes only to OnNoticeFailed.
void TFModel::PostToSelf(int notice) { channel->PostNotice(notice, 0); }

void TFModel::ServeMessages() {
  const auto ch = channel;
  ch->Serve([this](const TCalcMessage& message) { Dispatch(message); });
}

void TFModel::Dispatch(const TCalcMessage& message) {
  // Nothing may escape into the event loop. A failed handler of a worker's
  // send ends the run like a failed cycle; a failed notice changes nothing
  // further here, and the host is told.
  try {
    switch (message.id) {
    case WM_CALC_OUTPUT: WMCalcOutput(message.wParam); break;
    case WM_CALC_REFRESH: WMCalcRefresh(message.wParam); break;
    case WM_CALC_PAUSED: WMCalcPaused(); break;
    case WM_CALC_STOPPED: WMCalcStopped(); break;
    case WM_CALC_ERROR: WMCalcError(); break;
    case WM_CALC_SAVESTEP: WMCalcSaveStep(); break;
    default: break;
    }
  } catch (const std::exception& e) {
    HandlerFailed(message, e.what());
  } catch (...) {
    HandlerFailed(message, "неизвестная ошибка");
  }
}

void TFModel::HandlerFailed(const TCalcMessage& message, const std::string& what) {
  if (message.sent) {
    // WMCalcError has already aborted and reported, so a failure inside it does not lead to a
    // second abort and error report.
    if (message.id != WM_CALC_ERROR)
      FailInHandler(message.id);
    return;
  }
  // The host's exceptions are swallowed so that nothing escapes Dispatch.
  try {
    if (host)
      host->OnNoticeFailed(this, what);
  } catch (...) {
  }
}

void TFModel::FailInHandler(int message) {
  try {
    // Passes true so a fresh worker exists after the failed run.
    Abort(true);
    const char* error = message == WM_CALC_OUTPUT ? "неустранимая ошибка при обновлении даных модели"
                        : message == WM_CALC_REFRESH ? "неустранимая ошибка при обновлении интерфейса"
                                                     : "неустранимая ошибка";
    if (host)
      host->OnCalcError(this, ComposeErrorText(error));
  } catch (...) {
  }
}

void TFModel::WMCalcOutput(int wParam) {
  BeforeOutput();
  SampleOutputs(GetTime());
  outputState = Shown;
  if (wParam == 0)
    lastOutputTime = time.load();
}

void TFModel::WMCalcRefresh(int wParam) {
  const std::uint32_t now = clock->Ticks();
  // Flushes before a pause, a stop or an autosave always go through: the last
  // step's data must reach the layers then.
  if (wParam == 0 && static_cast<std::uint32_t>(now - refreshMark) < RefreshThrottleMs)
    return;
  RefreshData();
  UpdateArrayLayers();
  refreshState = Shown;
  if (wParam == 0) {
    if (host)
      host->PostRefreshViews();
    lastRefreshTime = time.load();
  }
  // The mark moves on forced refreshes too, so a throttled refresh counts from the last refresh of
  // either kind.
  refreshMark = now;
}

void TFModel::WMCalcPaused() {
  SetState(StatePaused);
  if (host)
    host->OnCalcPaused(this);
}

void TFModel::WMCalcStopped() {
  SetState(StateStopped);
  if (host)
    host->OnCalcStopped(this);
}

void TFModel::WMCalcError() {
  // The error text is read before Abort replaces the worker that holds it.
  const std::string error = WorkerErrorText();
  Abort(true);
  if (host)
    host->OnCalcError(this, ComposeErrorText(error));
}

void TFModel::WMCalcSaveStep() {
  // Resets the time and stage baselines that IsSaveStepDue and StopOnEvent measure from.
  lastSaveTime = time.load();
  stageCountAtLastSave = stageCount.load();
  if (host)
    host->OnCalcStep(this);
}
