/*
 * Drives TModelThread against TFakeCycle, with a fake clock and a TSyncChannel served by the test
 * thread. This pins down the worker's loop: it waits at events.runGate and checks terminate, stop
 * and pause requests in that order. It then runs either a preparation first cycle or an ordinary
 * step, and delivers output, refresh, autosave, error and pause messages through the channel.
 * Sends block until served, so every test serves the channel while it waits, through
 * ServeUntilNotice or TModelThread::WaitFor. TearDown ends any worker still alive, so tests may
 * stop mid-run.
 */
#include "model/worker/ModelThread.h"

#include "WorkerTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include "../../../support/CaseName.h"

using namespace std::chrono_literals;

namespace {

class ModelThreadTest : public testing::Test {
protected:
  void SetUp() override {
    channel = std::make_shared<TSyncChannel>();
    clock = std::make_shared<TFakeTickClock>();
    model.clock = clock.get();
  }
  // Besides Terminate, the request is set and the gate opened so that a worker waiting at the gate
  // can see it; WaitFor then serves the worker's sends until it has ended.
  void TearDown() override {
    if (thread && !thread->HasEnded()) {
      thread->Terminate();
      events.terminateRequest.Set();
      events.runGate.Set();
      thread->WaitFor(Handler());
    }
    // Reset leaves thread null, so a second TearDown, as one test performs, finds nothing to end.
    thread.reset();
  }

  // firstCycle picks whether the worker starts with the preparation cycle or with ordinary steps.
  void StartThread(bool firstCycle = true) {
    thread = std::make_unique<TModelThread>(model, events, channel, clock);
    thread->SetFirstCycle(firstCycle);
  }
  // Records every handled message; onMessage lets a test act from inside the handler, on the
  // serving thread.
  TSyncChannel::THandler Handler() {
    return [this](const TCalcMessage& m) {
      handled.push_back(m);
      if (onMessage)
        onMessage(m);
    };
  }
  // Serves the channel until a message with sent false has been handled, that is a posted notice
  // rather than a blocking send; in these tests such a notice ends the cycle.
  bool ServeUntilNotice() {
    return WaitFor(
        [this] {
          for (const auto& m : handled)
            if (!m.sent)
              return true;
          return false;
        },
        Serving(*channel, Handler()));
  }
  std::vector<int> HandledIds() const {
    std::vector<int> ids;
    for (const auto& m : handled)
      ids.push_back(m.id);
    return ids;
  }

  TCalcEvents events;
  std::shared_ptr<TSyncChannel> channel;
  std::shared_ptr<TFakeTickClock> clock;
  TFakeCycle model{events};
  std::unique_ptr<TModelThread> thread;
  std::vector<TCalcMessage> handled;
  std::function<void(const TCalcMessage&)> onMessage;
};

struct TRequestCase {
  bool terminate, stop, pause;
  int notice; // 0: the thread ends instead
  bool pauseLeft;
};

class RequestPrecedence : public ModelThreadTest, public testing::WithParamInterface<TRequestCase> {};

TEST_P(RequestPrecedence, TerminateThenStopThenPause) {
  const TRequestCase c = GetParam();
  StartThread();
  if (c.terminate)
    events.terminateRequest.Set();
  if (c.stop)
    events.stopRequest.Set();
  if (c.pause)
    events.pauseRequest.Set();
  // The requests are set before the gate opens, so the worker takes them before any cycle and
  // never initialises the model.
  events.runGate.Set();
  if (c.notice == 0) {
    // Terminate outranks both other requests: the worker ends without messages and without
    // flushing.
    thread->WaitFor(Handler());
    EXPECT_TRUE(thread->HasEnded());
    EXPECT_TRUE(events.finished.Peek());
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(model.flushes.load(), 0);
  } else {
    ASSERT_TRUE(ServeUntilNotice());
    EXPECT_EQ(HandledIds(), std::vector<int>{c.notice});
    // A stop or a pause flushes the model's outputs once.
    EXPECT_EQ(model.flushes.load(), 1);
    EXPECT_FALSE(events.runGate.Peek()) << "taking a request closes the gate";
    // A stop leaves a pending pause request set, while a pause alone consumes it.
    EXPECT_EQ(events.pauseRequest.Peek(), c.pauseLeft);
  }
  EXPECT_EQ(model.inits.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RequestPrecedence,
                         testing::Values(TRequestCase{true, true, true, 0, false},
                                         TRequestCase{true, false, false, 0, false},
                                         TRequestCase{false, true, true, WM_CALC_STOPPED, true},
                                         TRequestCase{false, true, false, WM_CALC_STOPPED, false},
                                         TRequestCase{false, false, true, WM_CALC_PAUSED, false}),
                         CaseName());

TEST_F(ModelThreadTest, FirstCyclePreparesBothButSendsOnlyWhatIsDue) {
  // finished makes this cycle the last one before a pause.
  model.finished = true;
  StartThread();
  events.runGate.Set();
  ASSERT_TRUE(ServeUntilNotice());
  EXPECT_EQ(model.inits.load(), 1);
  EXPECT_EQ(model.steps.load(), 0);
  // The first cycle prepares output and refresh even though neither is due, yet sends neither, so
  // only the pause notice arrives.
  EXPECT_EQ(model.outputsPrepared.load(), 1);
  EXPECT_EQ(model.refreshesPrepared.load(), 1);
  EXPECT_EQ(HandledIds(), std::vector<int>{WM_CALC_PAUSED});
  EXPECT_FALSE(thread->IsFirstCycle());
}

TEST_F(ModelThreadTest, StopConditionStillDeliversTheCycleThenPauses) {
  model.finished = true;
  model.outputDue = true;
  model.refreshDue = true;
  model.saveDue = true;
  // This is not a first cycle, so one step runs, and each due item is sent in the order output,
  // refresh, autosave, then the pause.
  StartThread(false);
  events.runGate.Set();
  ASSERT_TRUE(ServeUntilNotice());
  EXPECT_EQ(HandledIds(), (std::vector<int>{WM_CALC_OUTPUT, WM_CALC_REFRESH, WM_CALC_SAVESTEP, WM_CALC_PAUSED}));
  EXPECT_EQ(model.steps.load(), 1);
  EXPECT_EQ(model.pauses.load(), 1);
  EXPECT_EQ(model.flushes.load(), 2) << "one before the autosave, one at the pause";
}

struct TStageCase {
  TFailAt failAt;
  bool firstCycle;
  const char* text;
  bool threadEnds;
  // What an error that ends the thread leaves delivered before it.
  std::vector<int> endIds = {WM_CALC_ERROR};
};

class ErrorStage : public ModelThreadTest, public testing::WithParamInterface<TStageCase> {};

TEST_P(ErrorStage, GivesItsTextAndNoOtherMessageOfThatCycle) {
  const TStageCase c = GetParam();
  model.failAt = c.failAt;
  // For errors that leave the worker alive, finished is set so that the cycle ends in a pause
  // after the error.
  model.finished = !c.threadEnds;
  model.outputDue = true;
  model.refreshDue = true;
  model.saveDue = true;
  StartThread(c.firstCycle);
  std::string text;
  // The error text is read from inside the handler of the error message.
  onMessage = [&](const TCalcMessage& m) {
    if (m.id == WM_CALC_ERROR)
      text = thread->GetErrorText();
  };
  events.runGate.Set();
  if (c.threadEnds) {
    thread->WaitFor(Handler());
    EXPECT_TRUE(events.finished.Peek());
    // Errors in the finished or autosave checks end the worker; the autosave case has already
    // delivered output and refresh by then.
    EXPECT_EQ(HandledIds(), c.endIds);
  } else {
    ASSERT_TRUE(ServeUntilNotice());
    EXPECT_EQ(HandledIds(), (std::vector<int>{WM_CALC_ERROR, WM_CALC_PAUSED}));
    EXPECT_EQ(thread->IsFirstCycle(), c.firstCycle) << "a failed cycle keeps the first-cycle flag";
  }
  EXPECT_EQ(text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, ErrorStage,
    testing::Values(TStageCase{TFailAt::Init, true, "неустранимая ошибка инициализации модели", false},
                    TStageCase{TFailAt::Step, false, "неустранимая ошибка при расчете временного шага модели", false},
                    TStageCase{TFailAt::OutputDue, false, "неустранимая ошибка при обновлении даных модели", false},
                    TStageCase{TFailAt::PrepareOutput, true, "неустранимая ошибка при обновлении даных модели", false},
                    TStageCase{TFailAt::RefreshDue, false, "неустранимая ошибка при обновлении интерфейса", false},
                    TStageCase{TFailAt::PrepareRefresh, false, "неустранимая ошибка при обновлении интерфейса", false},
                    TStageCase{TFailAt::Finished, false, "неустранимая ошибка", true},
                    TStageCase{TFailAt::SaveStepDue,
                               false,
                               "неустранимая ошибка",
                               true,
                               {WM_CALC_OUTPUT, WM_CALC_REFRESH, WM_CALC_ERROR}}),
    CaseName());

TEST_F(ModelThreadTest, WorkThatGivesWayToAPauseEndsItsCycleQuietly) {
  for (const bool firstCycle : {true, false}) {
    SCOPED_TRACE(firstCycle ? "preparation" : "step");
    handled.clear();
    // Each piece of work sets a pause request and throws ECalcInterrupted, so the cycle gives way
    // in InitCalculation on the first pass and in CalculateStep on the second.
    model.pausedInTheMiddle = true;
    model.outputDue = true;
    model.refreshDue = true;
    model.saveDue = true;
    // The count carries over between the two passes, so it is taken before each start.
    const int prepared = model.outputsPrepared;
    StartThread(firstCycle);
    events.runGate.Set();
    ASSERT_TRUE(ServeUntilNotice());
    EXPECT_EQ(HandledIds(), std::vector<int>{WM_CALC_PAUSED}) << "no output, refresh, autosave or error";
    EXPECT_EQ(thread->IsFirstCycle(), firstCycle) << "a preparation that gave way is made again";
    EXPECT_EQ(thread->GetErrorText(), "");
    // Output was neither prepared again nor sent, and the busy event is left clear.
    EXPECT_EQ(model.outputsPrepared, prepared);
    EXPECT_FALSE(events.busy.Peek());
    // Ends this worker and clears every event, so that the second pass starts afresh.
    TearDown();
    events.ResetAll();
  }
}

struct TClockCase {
  std::uint32_t start;
  std::uint32_t stepMs;
  double seconds;
};

class CalculationTime : public ModelThreadTest, public testing::WithParamInterface<TClockCase> {
protected:
  // The worker reads the clock once as it starts and, in every cycle, once
  // before it waits at the gate and once after: the test moves the clock only
  // when the worker has reached the gate, whatever the speed of the threads.
  void WaitAtGateOfCycle(int cycle) {
    // For cycle 3, for example, this waits for 6 reads, serving any sends meanwhile.
    ASSERT_TRUE(WaitFor([&] { return clock->Reads() >= 2 * cycle; }, Serving(*channel, Handler())));
  }
};

TEST_P(CalculationTime, CountsCyclesNotTheWaitAtTheGate) {
  const double seconds = GetParam().seconds;
  clock->Set(GetParam().start);
  model.stepMs = GetParam().stepMs;
  model.finished = true;
  StartThread();
  WaitAtGateOfCycle(1);
  clock->Advance(5000); // waiting at the closed gate
  events.runGate.Set(); // the first cycle prepares (one step's time), then pauses
  WaitAtGateOfCycle(3);
  // Only the preparation's step time counts: a start of 1000 plus 250 ms gives 0.25 s, and the
  // 5000 ms at the gate adds nothing. In the wrapping case 0xFFFFFF00 plus 0x200 passes 2^32, yet
  // the unsigned difference is still 512 ms, or 0.512 s.
  EXPECT_DOUBLE_EQ(thread->GetCalculationTime(), seconds);
  clock->Advance(7000); // paused
  events.runGate.Set(); // one step, then the pause again
  WaitAtGateOfCycle(5);
  // The 7000 ms spent paused is skipped again, and the one step adds the same time, doubling the
  // total.
  EXPECT_DOUBLE_EQ(thread->GetCalculationTime(), 2 * seconds);
  EXPECT_EQ(model.steps.load(), 1);
}

// A worker whose thread took its time to reach the gate has calculated
// nothing while the gate stays shut: a model never run shows no time.
TEST_F(CalculationTime, StartsWhenTheGateFirstOpens) {
  // Every read moves the clock by 7 ms, so time passes between start and gate even though no work
  // is done.
  clock->AdvanceOnEveryRead(7);
  StartThread();
  ASSERT_TRUE(WaitFor([&] { return thread->IsWaitingAtGate(); }, Serving(*channel, Handler())));
  EXPECT_EQ(thread->GetCalculationTime(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Ticks, CalculationTime,
                         testing::Values(TClockCase{1000, 250, 0.25}, TClockCase{0xFFFFFF00u, 0x200, 0.512}),
                         CaseName()); // the counter wraps in the step

TEST_F(ModelThreadTest, HoldStopsTheWorkerAtItsNextCheckPoint) {
  model.finished = true;
  StartThread();
  // The hold is set before the gate opens, so the worker stops at its next check point instead of
  // starting the cycle.
  thread->Hold();
  EXPECT_TRUE(thread->IsHeld());
  events.runGate.Set();
  ASSERT_TRUE(WaitFor([&] { return thread->IsWaitingInHold(); }, Nap));
  EXPECT_FALSE(thread->IsWaitingAtGate());
  EXPECT_EQ(model.inits.load(), 0);
  // Lifting the hold lets the held cycle run, so init happens and the pause notice follows.
  thread->LiftHold();
  ASSERT_TRUE(ServeUntilNotice());
  EXPECT_EQ(model.inits.load(), 1);
}

TEST_F(ModelThreadTest, TerminateLiftsAHold) {
  StartThread();
  thread->Hold();
  events.runGate.Set();
  ASSERT_TRUE(WaitFor([&] { return thread->IsWaitingInHold(); }, Nap));
  // Terminate releases the held worker, which ends without running the cycle.
  thread->Terminate();
  events.terminateRequest.Set();
  thread->WaitFor(Handler());
  EXPECT_TRUE(thread->HasEnded());
  EXPECT_EQ(model.inits.load(), 0);
}

TEST_F(ModelThreadTest, WaitForServesTheSendsOfTheStepInProgress) {
  model.outputDue = true;
  StartThread(false);
  // The latch holds the worker inside its step, before the output it is due to send.
  model.stepLatch.Close();
  events.runGate.Set();
  ASSERT_TRUE(WaitFor([&] { return model.stepLatch.Entered(); }, Nap));
  thread->Terminate();
  events.terminateRequest.Set();
  std::atomic<bool> waiting{false}, opened{false};
  // Opens the latch only once the main thread is about to call WaitFor, so the step's output send
  // has to be served by WaitFor itself.
  std::thread opener([&] {
    WaitFor([&] { return waiting.load(); }, Nap);
    opened = true;
    model.stepLatch.Open();
  });
  waiting = true;
  thread->WaitFor(Handler());
  opener.join();
  EXPECT_TRUE(opened.load()) << "the step in progress is never cut short";
  EXPECT_TRUE(thread->HasEnded());
  EXPECT_EQ(model.steps.load(), 1);
  // Terminate lets the step finish and its output through, but no further cycle or notice follows.
  EXPECT_EQ(HandledIds(), std::vector<int>{WM_CALC_OUTPUT});
}

TEST_F(ModelThreadTest, DetachFromInsideItsSendLetsTheWorkerLeaveQuietly) {
  model.outputDue = true;
  StartThread(false);
  onMessage = [&](const TCalcMessage& m) {
    if (m.id == WM_CALC_OUTPUT) {
      // Terminate and Detach are called from inside the handler of the output send, while the
      // worker is still blocked in it.
      thread->Terminate();
      thread->Detach();
    }
  };
  events.runGate.Set();
  ASSERT_TRUE(WaitFor([&] { return thread->HasEnded(); }, Serving(*channel, Handler())));
  EXPECT_EQ(HandledIds(), std::vector<int>{WM_CALC_OUTPUT});
  EXPECT_FALSE(events.finished.Peek()) << "a released worker leaves its events to its successor";
  // Nothing of the released worker is left queued, not even a pause notice.
  EXPECT_EQ(channel->QueuedCount(), 0);
}

TEST_F(ModelThreadTest, DestroyingARunningThreadWaitsForTheStep) {
  StartThread(false);
  // Holds the step open, so the worker is mid-step when the unique_ptr is reset.
  model.stepLatch.Close();
  events.runGate.Set();
  ASSERT_TRUE(WaitFor([&] { return model.stepLatch.Entered(); }, Nap));
  std::atomic<bool> destroying{false}, opened{false};
  std::thread opener([&] {
    WaitFor([&] { return destroying.load(); }, Nap);
    opened = true;
    model.stepLatch.Open();
  });
  destroying = true;
  // Destroying the thread blocks until the opener lets the step return.
  thread.reset();
  EXPECT_TRUE(opened.load()) << "the destructor waited for the step";
  opener.join();
  EXPECT_EQ(model.steps.load(), 1);
}

} // namespace
