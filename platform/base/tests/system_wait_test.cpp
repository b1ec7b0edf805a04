// The process's wait runner and a person's action bound, on an injected clock.
#include "platform/system_wait.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/language.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Checks how actions, waits, cancels and dialogs share one time bound, on a clock that moves only
// when a test adds to now_. The fixture installs that clock before each test and afterwards
// removes it together with the wait runner, so neither reaches the next test. The tests open
// nested ActionDeadline scopes, move time or cancel, then read what is left through action_end and
// action_left.
class SystemWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda reads now_ at every call, so a plain now_ += in a test is at once the time the
    // deadlines see.
    platform::set_action_clock([this] { return now_; });
  }
  void TearDown() override {
    platform::set_action_clock(nullptr);
    // Runners set by a test may capture its locals by reference, which are gone by now, so no
    // later wait may call them.
    platform::set_wait_runner(nullptr);
  }
  Clock::time_point now_ = Clock::time_point(100s);
};

TEST_F(SystemWaitTest, AnActionsWaitsShareOneBoundAndANestedActionKeepsTheEarlierEnd) {
  EXPECT_FALSE(platform::action_end());
  EXPECT_EQ(platform::action_left(25000ms, platform::action_end()), 25000ms) << "no action: the wait's own bound";
  {
    platform::ActionDeadline action(1000ms);
    now_ += 400ms;
    // The smaller value wins: 1000 - 400 = 600 ms are left of the action, less than the 25000
    // asked. The next line asks for 200 and gets all of it.
    EXPECT_EQ(platform::action_left(25000ms, platform::action_end()), 600ms);
    EXPECT_EQ(platform::action_left(200ms, platform::action_end()), 200ms);
    {
      // Alone this would end 5400 ms after the outer start; the outer end at 1000 ms is earlier
      // and stays in force.
      platform::ActionDeadline longer(5000ms);
      EXPECT_EQ(platform::action_left(25000ms, platform::action_end()), 600ms);
    }
    // 400 + 700 = 1100 ms, 100 ms past the end; the time left is then given as 1 ms, not as zero
    // or a negative number.
    now_ += 700ms;
    EXPECT_TRUE(platform::action_spent(platform::action_end()));
    EXPECT_EQ(platform::action_left(25000ms, platform::action_end()), 1ms) << "a failure of its own, never unbounded";
  }
  EXPECT_FALSE(platform::action_end());
}

TEST_F(SystemWaitTest, TheRunnerRunsEachWaitAndACancelSpendsTheRestOfTheAction) {
  int ran = 0, cancelled = 0;
  platform::run_wait([&] { ++ran; }, [&] { ++cancelled; });  // no runner: here
  EXPECT_EQ(ran, 1);
  bool cancel_now = false;
  std::thread::id worker_id;
  platform::set_wait_runner([&](const std::function<void()>& job, const std::function<void()>& cancel) {
    std::thread worker([&] {
      worker_id = std::this_thread::get_id();
      job();
    });
    // Runs on the calling thread while the job may still be running on the worker. The join below
    // must come before the return, because the job refers to the test's locals.
    if (cancel_now) cancel();
    worker.join();
  });
  // The clock stands still in this test, so only the cancel can make this action spent.
  platform::ActionDeadline action(30s);
  platform::run_wait([&] { ++ran; }, [&] { ++cancelled; });
  EXPECT_EQ(ran, 2);
  EXPECT_NE(worker_id, std::this_thread::get_id());
  EXPECT_FALSE(platform::action_spent(platform::action_end()));
  cancel_now = true;
  platform::run_wait([&] { ++ran; }, [&] { ++cancelled; });
  // The count covers all three waits, so it also shows that the first two called no cancel.
  EXPECT_EQ(cancelled, 1);
  EXPECT_TRUE(platform::action_spent(platform::action_end())) << "the person gave up the action";
}

TEST_F(SystemWaitTest, APersonsTimeInADialogIsNotTakenFromTheActionsBound) {
  platform::ActionDeadline action(30s);
  now_ += 25s;  // the program's own waits
  {
    platform::PersonWait dialog;
    now_ += 60s;  // the person reads the dialog
    EXPECT_TRUE(platform::action_spent(platform::action_end())) << "the bound is not stretched during the dialog";
  }
  // Closing the dialog at 85 s moves the end to 115 s; without that the action would have ended at
  // 30 s.
  EXPECT_EQ(platform::action_left(60s, platform::action_end()), 30s) << "the whole bound again after it";
  EXPECT_EQ(platform::action_length(), 30s);
  {
    platform::ActionDeadline inner(5s);
    now_ += 2s;
    {
      platform::PersonWait box;
      now_ += 120s;
    }
    // The box closes at 207 s, so the inner action now ends at 212 s and the outer at 237 s.
    EXPECT_EQ(platform::action_left(60s, platform::action_end()), 5s) << "each action starts again, the earlier end kept";
    EXPECT_EQ(platform::action_length(), 5s);
  }
  // The outer action was renewed too, although the box opened inside the inner one.
  EXPECT_EQ(platform::action_left(60s, platform::action_end()), 30s);
  now_ += 30s;
  EXPECT_TRUE(platform::action_spent(platform::action_end()));
  EXPECT_FALSE(platform::action_cancelled()) << "the bound ran out; nobody cancelled";
}

TEST_F(SystemWaitTest, ACancelSpendsTheWholeActionAndAPersonsAnswerDoesNotRenewIt) {
  platform::set_wait_runner([](const std::function<void()>& job, const std::function<void()>& cancel) {
    // Cancelling before the job, on the same thread, gives a fixed order without a second thread.
    cancel();
    job();
  });
  platform::ActionDeadline action(30s);
  {
    platform::ActionDeadline inner(10s);
    platform::run_wait([] {}, [] {});
    EXPECT_TRUE(platform::action_cancelled());
  }
  EXPECT_TRUE(platform::action_spent(platform::action_end())) << "the outer action is given up too";
  { platform::PersonWait box_about_it; }
  // A dialog renews a bound that merely ran down, as in the test before, but not a cancelled one.
  EXPECT_TRUE(platform::action_spent(platform::action_end())) << "what follows the Cancel does not wait again";
  EXPECT_TRUE(platform::action_cancelled());
}

// A sheet's press inside an action that gave up (its system said to be unreachable) or was
// cancelled: the press has its own whole bound and may wait again; what it spends or gives up
// stays in it, and the action around it is as it was afterwards.
TEST_F(SystemWaitTest, AnOwnActionIsNeitherReachedByNorReachesTheActionsAroundIt) {
  for (const bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled ? "cancelled" : "given up");
    platform::ActionDeadline outer(1000ms);
    if (cancelled)
      platform::set_wait_runner([](const std::function<void()>&, const std::function<void()>& cancel) { cancel(); });
    if (cancelled)
      platform::run_wait([] {}, [] {});
    else
      platform::give_up_action();
    platform::set_wait_runner(nullptr);
    ASSERT_TRUE(platform::action_given_up());
    // Kept for comparison after the press, whose dialog and give-up must not move this end.
    const auto outer_end = platform::action_end();
    {
      // Without the OwnAction tag a nested action would keep the earlier end around it.
      platform::ActionDeadline press(1000ms, platform::ActionDeadline::OwnAction{});
      EXPECT_FALSE(platform::action_given_up());
      EXPECT_FALSE(platform::action_cancelled());
      EXPECT_EQ(platform::action_left(25000ms, platform::action_end()), 1000ms);
      {
        platform::PersonWait login;  // the login dialog within the press
        now_ += 600ms;
      }
      EXPECT_EQ(platform::action_left(25000ms, platform::action_end()), 1000ms) << "the press's bound starts again";
      platform::give_up_action();
      EXPECT_TRUE(platform::action_given_up());
    }
    EXPECT_TRUE(platform::action_given_up());
    EXPECT_EQ(platform::action_end(), outer_end) << "the press changed nothing of the action around it";
    // On the first pass this is false: giving up an action does not count as cancelling it.
    EXPECT_EQ(platform::action_cancelled(), cancelled);
  }
  // Nor does what the press gives up reach an action that had not given up.
  platform::ActionDeadline outer(1000ms);
  {
    platform::ActionDeadline press(500ms, platform::ActionDeadline::OwnAction{});
    platform::give_up_action();
  }
  EXPECT_FALSE(platform::action_given_up());
  EXPECT_EQ(platform::action_left(25000ms, platform::action_end()), 1000ms);
}

TEST_F(SystemWaitTest, ABoundIsNamedAsAPersonReadsIt) {
  struct Case {
    std::chrono::milliseconds bound;
    platform::Language language;
    const char* text;
  };
  // The decimal mark follows the language, 1960 ms rounds to 2 s with no decimal shown, and 250 ms
  // stays in milliseconds.
  for (const Case& c : {Case{30000ms, platform::Language::German, "30 s"}, Case{1500ms, platform::Language::German, "1,5 s"},
                        Case{1500ms, platform::Language::English, "1.5 s"}, Case{1960ms, platform::Language::French, "2 s"},
                        Case{250ms, platform::Language::English, "250 ms"}}) {
    platform::set_process_language(c.language);
    EXPECT_EQ(platform::duration_text(c.bound), c.text) << c.bound.count();
  }
  platform::set_process_language(std::nullopt);
}

// The person's actions: none while no host counts them (each call is an action of its own then);
// once a host counts, each press it counts is a new action.
TEST(PersonActions, NoneUntilAHostCountsThemThenEachPressIsANewOne) {
  // Must come before count_person_actions, which starts the counting.
  EXPECT_EQ(platform::person_action(), std::nullopt);
  platform::count_person_actions();
  const std::optional<uint64_t> first = platform::person_action();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(platform::person_action(), first) << "no press, the same action";
  platform::count_person_action();
  // Compared with the first number read, so the test does not depend on where counting starts.
  EXPECT_EQ(platform::person_action(), *first + 1);
}

}  // namespace
