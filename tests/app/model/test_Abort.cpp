#include "ModelTestSupport.h"

#include <gtest/gtest.h>
#include "../../support/CaseName.h"

using namespace modeltest;

namespace {

class AbortTest : public testing::Test {
protected:
  void SetUp() override { Make(); }
  // Both latches are opened before the reset so that a worker still parked in a step or init can
  // pass, and destroying the model does not wait on a held worker.
  void TearDown() override {
    if (model) {
      model->stepLatch.Open();
      model->initLatch.Open();
    }
    model.reset();
    FlushDeferredDeletes();
  }
  void Make() {
    model = std::make_unique<TFakeModel>(clock);
    model->SetHost(&host);
    model->SetGIS(GisStandIn());
  }

  // The clock is shared so a released worker can keep it alive after the model is gone; one test
  // counts its owners to see when that worker has ended.
  std::shared_ptr<TFakeTickClock> clock = std::make_shared<TFakeTickClock>();
  TTestHost host;
  std::unique_ptr<TFakeModel> model;
};

struct TErrorCase {
  TFailAt failAt;
  const char* error;
};

// The same scenario runs once per entry of the instantiation below, each failing at a different
// stage with its own message.
class WorkerError : public AbortTest, public testing::WithParamInterface<TErrorCase> {};

TEST_P(WorkerError, ReportsItsStageAndLeavesAFreshIdleWorker) {
  model->failAt = GetParam().failAt;
  const auto firstWorker = model->WorkerId();
  model->Start();
  ASSERT_TRUE(WaitForEvents([&] { return !host.errors.empty(); })) << "no deadlock";
  ASSERT_TRUE(WaitUntilIdle(*model)) << "the fresh worker waits for a start";
  ASSERT_EQ(host.errors.size(), 1u);
  // The host text is a fixed prefix, then the stage's message from the case, then a fixed suffix.
  EXPECT_EQ(host.errors[0], std::string("Расчетный поток: ") + GetParam().error + ".\n\nРасчет прерван.");
  EXPECT_EQ(model->GetState(), 4);
  EXPECT_TRUE(model->HasWorker());
  EXPECT_NE(model->WorkerId(), firstWorker);
  EXPECT_EQ(host.paused + host.stopped, 0);

  // The fresh worker runs the next start normally.
  model->failAt = TFailAt::Nothing;
  model->SetStopMode(TFModel::StopAtTime);
  model->SetStopTime(0.02);
  model->Start();
  // resets counts across both starts, so 2 means the failed run and this one each began with a
  // reset.
  EXPECT_EQ(model->resets.load(), 2) << "a start after an abort is a fresh run";
  ASSERT_TRUE(WaitForEvents([&] { return host.paused == 1; }));
  EXPECT_EQ(model->GetState(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Stages, WorkerError,
    testing::Values(TErrorCase{TFailAt::Init, "неустранимая ошибка инициализации модели"},
                    TErrorCase{TFailAt::Step, "неустранимая ошибка при расчете временного шага модели"},
                    TErrorCase{TFailAt::OutputDue, "неустранимая ошибка при обновлении даных модели"},
                    TErrorCase{TFailAt::PrepareRefresh, "неустранимая ошибка при обновлении интерфейса"},
                    TErrorCase{TFailAt::StopTest, "неустранимая ошибка"}),
    CaseName());

// Abort(true) on an idle model returns at once and swaps in a new worker, while Abort(false)
// leaves the model with none.
TEST_F(AbortTest, IdleAbortReturnsAtOnceWithAFreshWorker) {
  const auto before = model->WorkerId();
  model->Abort(true);
  EXPECT_EQ(model->GetState(), 4);
  EXPECT_NE(model->WorkerId(), before);
  model->Abort(false);
  EXPECT_FALSE(model->HasWorker());
}

// The step is held on stepLatch, and the helper opens it only after Abort posted its terminate
// request, so opened is true only if Abort was still waiting when the step resumed.
TEST_F(AbortTest, AbortDuringAStepReturnsAfterItServingItsSends) {
  model->SetOutputInterval(0.0);
  model->Start();
  ASSERT_TRUE(WaitForEvents([&] { return model->steps.load() >= 1; }));
  model->stepLatch.Close();
  ASSERT_TRUE(PumpUntilEntered(model->stepLatch));
  const size_t samplesBefore = model->Samples().size();
  std::atomic<bool> opened{false};
  // The raw pointer is captured by value so the thread never touches the unique_ptr the test
  // thread owns.
  std::thread opener([&, latched = model.get()] {
    WaitFor([latched] { return latched->TerminateRequested(); }, Nap);
    opened = true;
    latched->stepLatch.Open();
  });
  model->Abort(true);
  opener.join();
  EXPECT_TRUE(opened.load()) << "the step in progress is never cut short";
  EXPECT_EQ(model->Samples().size(), samplesBefore + 1) << "the step's output was served while Abort waited";
  EXPECT_EQ(model->GetState(), 4);
  ASSERT_TRUE(WaitUntilIdle(*model));
  EXPECT_EQ(host.paused + host.stopped, 0);
  EXPECT_EQ(model->GetState(), 4);
}

// Abort is called from the host's error handler, which the model's own error path reaches; the
// test finishes only if that call returns without waiting on the reporting worker.
TEST_F(AbortTest, AbortFromTheErrorCallbackDoesNotWait) {
  model->failAt = TFailAt::Step;
  host.onError = [&] { model->Abort(true); };
  model->Start();
  ASSERT_TRUE(WaitForEvents([&] { return !host.errors.empty(); }));
  EXPECT_EQ(model->GetState(), 4);
  EXPECT_TRUE(model->HasWorker());
}

TEST_F(AbortTest, AbortFromTheSaveStepHandlerDoesNotWait) {
  model->SetSaveFlags(TFModel::SaveOnTime);
  model->SetSaveTimeInterval(0.02);
  std::uint64_t aborted = 0;
  host.onStep = [&] {
    if (host.steps == 2) {
      aborted = model->WorkerId();
      model->Abort(true);
    }
  };
  model->Start();
  ASSERT_TRUE(WaitForEvents([&] { return host.steps >= 2; }));
  // HasWorkerEnded gets the id saved before the abort, so this waits for the released worker, not
  // its replacement.
  ASSERT_TRUE(WaitForEvents([&] { return model->HasWorkerEnded(aborted); }));
  ASSERT_TRUE(WaitUntilIdle(*model));
  EXPECT_EQ(host.steps, 2) << "the released worker does not go on";
  EXPECT_EQ(model->GetState(), 4);
  EXPECT_NE(model->WorkerId(), aborted);
  EXPECT_EQ(host.paused + host.stopped, 0);
}

TEST_F(AbortTest, StaleNoticeCannotUndoAnAbort) {
  model->Stop();
  model->Abort(true);
  // Stop left a notice queued; serving it after the abort must neither change the state nor count
  // a stop.
  ServePending();
  EXPECT_EQ(model->GetState(), 4);
  EXPECT_EQ(host.stopped, 0);

  // A worker's own notice, posted while the abort waits for the worker.
  model->SetStopMode(TFModel::StopAtTime);
  model->SetStopTime(0.01);
  // The closed latch holds the worker in its flush after it paused at 0.01, so its pause notice is
  // posted while Abort waits.
  model->flushLatch.Close();
  model->Start();
  ASSERT_TRUE(PumpUntilEntered(model->flushLatch)); // the pause is taken, the gate closed
  model->flushLatch.Open();
  model->Abort(true);
  ASSERT_TRUE(WaitUntilIdle(*model));
  EXPECT_EQ(model->GetState(), 4);
  EXPECT_EQ(host.paused, 0);
  // Exactly one flush ran: the one held at the latch.
  EXPECT_EQ(model->flushes.load(), 1);
}

TEST_F(AbortTest, DestroyingARunningModelWaitsForItsStep) {
  model->Start();
  ASSERT_TRUE(WaitForEvents([&] { return model->steps.load() >= 1; }));
  model->stepLatch.Close();
  ASSERT_TRUE(PumpUntilEntered(model->stepLatch));
  std::atomic<bool> opened{false};
  std::thread opener([&opened, latched = model.get()] {
    WaitFor([latched] { return latched->TerminateRequested(); }, Nap);
    opened = true;
    latched->stepLatch.Open();
  });
  // reset runs the destructor on this thread; it returns only after the helper opened the latch,
  // which the next check shows.
  model.reset();
  EXPECT_TRUE(opened.load()) << "the destructor waited for the step";
  opener.join();
  EXPECT_EQ(host.errors.size(), 0u);
}

// The model is destroyed mid-run with no latch held, and ServePending then handles what the worker
// posted before it ended.
TEST_F(AbortTest, DestroyingAFreeRunningModel) {
  model->SetOutputInterval(0.0);
  model->Start();
  ASSERT_TRUE(WaitForEvents([&] { return model->steps.load() >= 3; }));
  model.reset();
  ServePending();
}

TEST_F(AbortTest, DestroyingTheModelInsideItsSaveStepHandlerReleasesTheWorker) {
  model->SetSaveFlags(TFModel::SaveOnTime);
  model->SetSaveTimeInterval(0.01);
  host.onStep = [&] {
    if (host.steps == 3)
      model.reset(); // closes the project from inside the step-file write
  };
  model->Start();
  ASSERT_TRUE(WaitForEvents([&] { return model == nullptr; }));
  // The released worker shares the clock until it has ended.
  ASSERT_TRUE(WaitForEvents([&] { return clock.use_count() == 1; })) << "the released worker ends";
  EXPECT_EQ(host.steps, 3);
  FlushDeferredDeletes();
}

TEST_F(AbortTest, DestroyingTheModelWhileAbortServesASend) {
  model->SetOutputInterval(0.0);
  model->SetSaveFlags(TFModel::SaveOnTime);
  model->SetSaveTimeInterval(0.0);
  model->Start();
  ASSERT_TRUE(WaitForEvents([&] { return model->steps.load() >= 1; }));
  model->stepLatch.Close();
  ASSERT_TRUE(PumpUntilEntered(model->stepLatch));
  // The step's autosave arrives while Abort waits; its handler closes the project.
  host.onStep = [&] { model.reset(); };
  std::thread opener([latched = model.get()] {
    WaitFor([latched] { return latched->TerminateRequested(); }, Nap);
    latched->stepLatch.Open();
  });
  // Abort is called through a raw pointer because the save-step handler resets model during the
  // call.
  TFakeModel* raw = model.get();
  raw->Abort(true);
  opener.join();
  EXPECT_EQ(model, nullptr);
  FlushDeferredDeletes();
}

} // namespace
