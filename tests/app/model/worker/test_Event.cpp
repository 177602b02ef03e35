/*
 * Checks TEvent, a signal with manual or automatic reset. Peek reads the state without consuming
 * it. Wait, with or without a timeout, consumes the signal only under automatic reset. Set
 * releases every waiter of a manual event but only one waiter per Set of an automatic one.
 */
#include "model/worker/Event.h"

#include "../../../support/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include "../../../support/CaseName.h"

using namespace std::chrono_literals;

namespace {

struct TResetCase {
  TEvent::TResetKind kind;
  bool stillSetAfterWait;
};

class EventReset : public testing::TestWithParam<TResetCase> {};

TEST_P(EventReset, WaitTakesTheSignalOnlyForAutomaticReset) {
  TEvent event(GetParam().kind);
  EXPECT_FALSE(event.Peek());
  // A zero timeout polls, returning false while the event is unset.
  EXPECT_FALSE(event.Wait(0ms));
  event.Set();
  EXPECT_TRUE(event.Peek());
  EXPECT_TRUE(event.Peek()) << "peeking never consumes";
  EXPECT_TRUE(event.Wait(0ms));
  // Under automatic reset the successful wait consumes the signal; a manual event stays set until
  // Reset.
  EXPECT_EQ(event.Peek(), GetParam().stillSetAfterWait);
  event.Set();
  event.Wait();
  EXPECT_EQ(event.Peek(), GetParam().stillSetAfterWait);
  event.Reset();
  EXPECT_FALSE(event.Peek());
}

INSTANTIATE_TEST_SUITE_P(Kinds, EventReset,
                         testing::Values(TResetCase{TEvent::ManualReset, true}, TResetCase{TEvent::AutoReset, false}),
                         CaseName());

TEST(Event, TimedWaitRunsOutWhenNothingSignals) {
  TEvent event(TEvent::ManualReset);
  EXPECT_FALSE(event.Wait(20ms));
  EXPECT_FALSE(event.Peek());
}

TEST(Event, ManualEventReleasesEveryWaiterAutomaticOnlyOne) {
  TEvent manual(TEvent::ManualReset);
  std::thread a([&] { manual.Wait(); });
  std::thread b([&] { manual.Wait(); });
  manual.Set();
  a.join();
  b.join();

  TEvent automatic(TEvent::AutoReset);
  std::atomic<int> passed{0};
  const auto passOnce = [&] {
    automatic.Wait();
    ++passed;
  };
  std::thread c(passOnce);
  std::thread d(passOnce);
  automatic.Set();
  // Waits until one waiter has passed, then checks that the other is still held, so one Set let
  // exactly one through.
  EXPECT_TRUE(WaitFor([&] { return passed.load() >= 1; }, Nap));
  EXPECT_FALSE(automatic.Peek()) << "the waiter that passed took the signal";
  EXPECT_EQ(passed.load(), 1);
  automatic.Set();
  c.join();
  d.join();
  EXPECT_EQ(passed.load(), 2);
}

TEST(Event, InitiallySignalled) {
  TEvent event(TEvent::AutoReset, true);
  // Constructed signalled, so the first wait succeeds at once and, under automatic reset, clears
  // the event.
  EXPECT_TRUE(event.Wait(0ms));
  EXPECT_FALSE(event.Peek());
}

} // namespace
