/*
 * Drives the scheduler by moving a local time point by hand, so due times, cancellation and
 * rescheduling are checked without sleeping.
 */
#include <gtest/gtest.h>

#include <vector>

#include "httpkit/scheduler.h"

using namespace std::chrono_literals;

TEST(Scheduler, RunsDueCallbacksInOrderOnTheInjectedClock) {
  auto now = std::chrono::steady_clock::time_point{};
  httpkit::Scheduler scheduler([&] { return now; });
  std::vector<int> ran;
  scheduler.schedule(60000ms, [&] { ran.push_back(60); });
  scheduler.schedule(1000ms, [&] { ran.push_back(1); });
  uint64_t dropped = scheduler.schedule(2000ms, [&] { ran.push_back(2); });
  EXPECT_EQ(scheduler.next_due_ms(), 1000);
  EXPECT_EQ(scheduler.run_due(), 0);
  scheduler.cancel(dropped);
  scheduler.cancel(12345);  // unknown: ignored
  now += 59999ms;
  // At 59999 ms the 1000 ms callback alone runs; the 2000 ms one would make this 2 had its cancel
  // not held.
  EXPECT_EQ(scheduler.run_due(), 1);
  EXPECT_EQ(scheduler.next_due_ms(), 1);
  now += 1ms;
  // A callback that schedules another: the new one waits for a later turn.
  scheduler.schedule(0ms, [&] { scheduler.schedule(0ms, [&] { ran.push_back(99); }); });
  // The 60000 ms callback and the outer 0 ms one; the inner stays pending, so 99 is not yet in
  // `ran`.
  EXPECT_EQ(scheduler.run_due(), 2);
  EXPECT_EQ((std::vector<int>{1, 60}), ran);
  EXPECT_EQ(scheduler.next_due_ms(), 0);
  EXPECT_EQ(scheduler.run_due(), 1);
  // With nothing left pending the result is -1, distinct from 0 for due now.
  EXPECT_EQ(scheduler.next_due_ms(), -1);
}
