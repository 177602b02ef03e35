/*
 * Drives a fake model's run control from the test thread and checks the state numbers it reaches:
 * 1 while running, 2 after a pause, 3 after a stop and 4 after an abort. Pause and Stop on an idle
 * model post notices, so the state changes only once WaitForEvents or ServePending has handled
 * them. The fake model's stepLatch and initLatch let a test hold the worker inside a step or its
 * first cycle, so that requests can be made while the worker is known to be busy. Tests that hold
 * the worker open the latch and end it with Abort(true) before returning.
 */
#include "ModelTestSupport.h"

#include "data/TimeSerie.h"
#include "model/ThreadHold.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

class CalcControlTest : public testing::Test {
protected:
  void SetUp() override {
    model = std::make_unique<TFakeModel>(clock);
    model->SetHost(&host);
    model->SetGIS(GisStandIn());
  }
  void TearDown() override {
    // Both latches are opened before the model is destroyed, so a worker still blocked in a step
    // or its first cycle can run on. Deferred deletes are flushed only after the model is gone.
    model->stepLatch.Open();
    model->initLatch.Open();
    model.reset();
    FlushDeferredDeletes();
  }
  // Stop mode 2 at the given model time with 0.01 s steps.
  void StopAt(double t) {
    model->SetStopMode(TFModel::StopAtTime);
    model->SetStopTime(t);
  }

  std::shared_ptr<TFakeTickClock> clock = std::make_shared<TFakeTickClock>();
  TTestHost host;
  std::unique_ptr<TFakeModel> model;
};

TEST_F(CalcControlTest, PausingAnIdleModelNotifiesOnce) {
  model->Pause();
  EXPECT_EQ(model->GetState(), 0) << "the state changes only when the notice arrives";
  ASSERT_TRUE(WaitForEvents([&] { return host.paused > 0; }));
  ServePending();
  EXPECT_EQ(model->GetState(), 2);
  EXPECT_EQ(host.paused, 1);
}

// Four requests made while idle, before any notice is served, end as a single stop notice. The
// stop outranks the pauses around it, so the host counts no pause and the state ends at 3.
TEST_F(CalcControlTest, IdleNoticesMergeIntoOne) {
  model->Pause();
  model->Pause();
  model->Stop();
  model->Pause();
  ServePending();
  EXPECT_EQ(host.paused, 0);
  EXPECT_EQ(host.stopped, 1);
  EXPECT_EQ(model->GetState(), 3);
}

TEST_F(CalcControlTest, RunEndsPausedAtItsStopConditionWithTheLastStepFlushed) {
  model->SetOutputInterval(0.02);
  model->SetRefreshInterval(0.0);
  StopAt(0.05);
  model->Start();
  // Start is partly synchronous: the state becomes 1 and the reset and input load each run once
  // before it returns.
  EXPECT_EQ(model->GetState(), 1);
  EXPECT_EQ(model->resets.load(), 1);
  EXPECT_EQ(model->inputLoads.load(), 1);
  EXPECT_GE(host.refreshViews, 1) << "a fresh run asks for a view refresh";
  ASSERT_TRUE(WaitForEvents([&] { return host.paused > 0; }));
  EXPECT_EQ(model->GetState(), 2);
  EXPECT_TRUE(model->StopConditionReached());
  EXPECT_EQ(model->steps.load(), 5);
  EXPECT_EQ(model->inits.load(), 1);
  const auto samples = model->Samples();
  ASSERT_EQ(samples.size(), 4u);
  EXPECT_DOUBLE_EQ(samples[0], 0.0);
  EXPECT_DOUBLE_EQ(samples[1], 0.02);
  EXPECT_DOUBLE_EQ(samples[2], 0.04);
  EXPECT_DOUBLE_EQ(samples[3], 0.05) << "the pause flushed the last step";
  EXPECT_NEAR(model->GetLastOutputTime(), 0.04, 1e-12) << "the flush kept the sampling grid";
  EXPECT_EQ(model->GetStepCount(), 5);
  EXPECT_TRUE(model->IsModified());
}

// A Start from state 2 resumes: there is no second reset or init, and a series added during the
// pause stays. A Start from state 3 is a fresh run: it resets, drops the model's series and runs
// from 0 to the 0.06 s stop time still set.
TEST_F(CalcControlTest, ResumeKeepsTheRunAFreshStartResetsIt) {
  StopAt(0.03);
  model->Start();
  ASSERT_TRUE(WaitForEvents([&] { return host.paused == 1; }));
  const double pausedAt = model->GetTime();
  model->AddSeries(std::make_unique<TTimeSerie>()); // a series of the model's own group

  StopAt(0.06);
  model->Start(); // from 2: a resume
  EXPECT_EQ(model->resets.load(), 1);
  ASSERT_TRUE(WaitForEvents([&] { return host.paused == 2; }));
  EXPECT_GT(model->GetTime(), pausedAt);
  EXPECT_EQ(model->inits.load(), 1);
  EXPECT_EQ(model->GetSeriesCount(), 1) << "a resume keeps the series";

  model->Stop();
  ASSERT_TRUE(WaitForEvents([&] { return host.stopped == 1; }));
  EXPECT_EQ(model->GetState(), 3);
  model->Start(); // from 3: a fresh run
  EXPECT_EQ(model->resets.load(), 2);
  EXPECT_EQ(model->GetSeriesCount(), 0) << "a fresh run drops the model's series";
  ASSERT_TRUE(WaitForEvents([&] { return host.paused == 3; }));
  EXPECT_EQ(model->inits.load(), 2);
  EXPECT_NEAR(model->GetTime(), 0.06, 1e-12);
}

// Without a GIS, Start leaves the state at 0, the refusal arrives as a stop notice, and init never
// runs.
TEST_F(CalcControlTest, StartWithoutGisIsRefusedAndEndsStopped) {
  model->SetGIS(nullptr);
  model->Start();
  EXPECT_EQ(model->GetState(), 0);
  ASSERT_TRUE(WaitForEvents([&] { return host.stopped == 1; }));
  EXPECT_EQ(model->GetState(), 3);
  EXPECT_EQ(model->inits.load(), 0);
}

// While the worker is held inside a step, a second Start neither resets nor changes the state.
TEST_F(CalcControlTest, StartWhileRunningDoesNothing) {
  model->stepLatch.Close();
  model->Start();
  ASSERT_TRUE(PumpUntilEntered(model->stepLatch));
  model->Start();
  EXPECT_EQ(model->resets.load(), 1);
  EXPECT_EQ(model->GetState(), 1);
  model->stepLatch.Open();
  model->Abort(true);
}

// A Pause and a Stop raised during the same step give one flush and one stop notice, with no pause
// notice.
TEST_F(CalcControlTest, StopWinsOverPauseAndTheNextStartDoesNotPauseAtOnce) {
  model->stepLatch.Close();
  model->Start();
  ASSERT_TRUE(PumpUntilEntered(model->stepLatch));
  model->Pause();
  model->Stop();
  model->stepLatch.Open();
  ASSERT_TRUE(WaitForEvents([&] { return host.stopped == 1; }));
  ASSERT_TRUE(WaitUntilIdle(*model));
  EXPECT_EQ(model->GetState(), 3);
  EXPECT_EQ(host.paused, 0);
  EXPECT_EQ(model->flushes.load(), 1) << "one flush, one notice";

  // The pause request raised with the stop must not end the next run.
  model->stepLatch.Close();
  model->Start();
  ASSERT_TRUE(PumpUntilEntered(model->stepLatch));
  ServePending();
  EXPECT_EQ(host.paused, 0);
  EXPECT_EQ(model->GetState(), 1);
  model->stepLatch.Open();
  model->Abort(true);
}

// The stop notice posted while paused is still queued when Start resumes. Serving it after the
// start must not end the new run, so the host counts no stop and the state stays 1.
TEST_F(CalcControlTest, ANoticeFromBeforeAStartIsDropped) {
  StopAt(0.02);
  model->Start();
  ASSERT_TRUE(WaitForEvents([&] { return host.paused == 1; }));
  model->Stop(); // idle: posts a stop notice
  StopAt(1.0);
  model->stepLatch.Close();
  model->Start(); // resumes before the notice arrives
  ASSERT_TRUE(PumpUntilEntered(model->stepLatch));
  ServePending();
  EXPECT_EQ(host.stopped, 0);
  EXPECT_EQ(model->GetState(), 1);
  model->stepLatch.Open();
  model->Abort(true);
}

// While the first cycle is held in its init, successive StatusText calls alternate between the
// init text and an empty string.
TEST_F(CalcControlTest, StatusTextBlinksWhileTheFirstCycleRuns) {
  model->initLatch.Close();
  model->Start();
  ASSERT_TRUE(PumpUntilEntered(model->initLatch));
  const std::string first = model->StatusText();
  const std::string second = model->StatusText();
  EXPECT_EQ(first, "инициализация");
  EXPECT_EQ(second, "");
  EXPECT_EQ(model->StatusText(), "инициализация");
  model->initLatch.Open();
  model->Abort(true);
}

// A TThreadHold holds the worker for its scope. After Keep, the hold outlasts the object until
// Abort(true) lifts it.
TEST_F(CalcControlTest, ThreadHoldHoldsTheWorkerForItsScopeOrPastItWhenKept) {
  model->Start();
  ASSERT_TRUE(WaitForEvents([&] { return model->steps.load() > 0; }));
  {
    const TThreadHold hold(*model);
    EXPECT_TRUE(model->IsWorkerHeld());
  }
  EXPECT_FALSE(model->IsWorkerHeld());
  {
    TThreadHold kept(*model);
    kept.Keep();
  }
  EXPECT_TRUE(model->IsWorkerHeld());
  model->Abort(true);
  EXPECT_FALSE(model->IsWorkerHeld());
}

// SuspendThread marks the worker held at once, but the worker stops only at its next check point,
// after the step in progress. Once it waits there, serving pending notices runs no further step.
TEST_F(CalcControlTest, SuspendHoldsTheWorkerAtItsNextCheckPoint) {
  model->Start();
  ASSERT_TRUE(WaitForEvents([&] { return model->steps.load() > 2; }));
  model->SuspendThread();
  EXPECT_TRUE(model->IsWorkerHeld());
  // The step in progress finishes and its sends go through first.
  ASSERT_TRUE(WaitForEvents([&] { return model->IsWorkerWaitingInHold(); }));
  const int held = model->steps.load();
  ServePending();
  EXPECT_TRUE(model->IsWorkerWaitingInHold());
  EXPECT_EQ(model->steps.load(), held);
  model->ResumeThread();
  ASSERT_TRUE(WaitForEvents([&] { return model->steps.load() > held; }));
  model->SuspendThread();
  model->Abort(true); // lifts the hold
  EXPECT_EQ(model->GetState(), 4);
  EXPECT_FALSE(model->IsWorkerHeld());
}

// The calculation time can be set while paused, and a Start after a stop sets it back to 0 before
// the run begins.
TEST_F(CalcControlTest, CalculationTimeCountsOnlyTheRun) {
  StopAt(0.02);
  model->Start();
  ASSERT_TRUE(WaitForEvents([&] { return host.paused == 1; }));
  EXPECT_GE(model->GetCalculationTime(), 0.0);
  model->SetCalculationTime(12.5);
  EXPECT_EQ(model->GetCalculationTime(), 12.5);
  model->Stop();
  ASSERT_TRUE(WaitForEvents([&] { return host.stopped == 1; }));
  model->Start();
  EXPECT_EQ(model->GetCalculationTime(), 0.0) << "a fresh run starts from 0";
  ASSERT_TRUE(WaitForEvents([&] { return host.paused == 2; }));
}

} // namespace
