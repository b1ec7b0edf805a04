// The test programs' shared main: a case that never ends fails with its name once its bound has
// passed, and a case that ends in time is not touched by it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "testing/bounded_wait.h"

namespace {

// This program again, running the cases `filter` names with a bound of `bound` seconds: its
// status and its error output, or nullopt when it did not end within 20 s.
struct ChildRun {
  bool ended = false;
  int status = 0;
  std::string errors;
};
ChildRun run_self(const std::string& filter, const char* bound) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 2);
    ::setenv("PROJECT_TEST_CASE_BOUND_S", bound, 1);
    const std::string arg = "--gtest_filter=" + filter;
    ::execl("/proc/self/exe", "test_main_tests", arg.c_str(), "--gtest_also_run_disabled_tests", nullptr);
    ::_exit(127);
  }
  ::close(out[1]);
  ChildRun run;
  run.ended = testing_wait::wait_child_within(child, &run.status);
  if (!run.ended) testing_wait::kill_child(child);
  char buffer[4096];
  ::fcntl(out[0], F_SETFL, O_NONBLOCK);
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) run.errors.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  return run;
}

}  // namespace

// Run by the tests below only: one waits for ever, one ends after a moment.
TEST(TestMainProbe, DISABLED_WaitsForEver) {
  std::mutex lock;
  std::condition_variable never;
  std::unique_lock<std::mutex> hold(lock);
  never.wait(hold, [] { return false; });
}
TEST(TestMainProbe, DISABLED_EndsInTime) { SUCCEED(); }

TEST(TestMain, ACaseThatNeverEndsFailsWithItsNameOnceItsBoundHasPassed) {
  const auto started = std::chrono::steady_clock::now();
  const ChildRun run = run_self("TestMainProbe.DISABLED_EndsInTime:TestMainProbe.DISABLED_WaitsForEver", "1");
  ASSERT_TRUE(run.ended) << "the case waiting for ever was not ended by its bound of 1 s";
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
  ASSERT_TRUE(WIFEXITED(run.status)) << run.errors;
  EXPECT_EQ(WEXITSTATUS(run.status), 1) << run.errors;
  EXPECT_NE(run.errors.find("TestMainProbe.DISABLED_WaitsForEver: still running after 1 s"), std::string::npos)
      << run.errors;
  // The case before it ended in time and is not named.
  EXPECT_EQ(run.errors.find("DISABLED_EndsInTime"), std::string::npos) << run.errors;
}

TEST(TestMain, ABoundIsANumberOfSeconds) {
  struct Case {
    const char* bound;
    int status;
  } cases[] = {{"0", 0}, {"30", 0}, {"soon", 2}, {"-1", 2}, {"5s", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bound);
    const ChildRun run = run_self("TestMainProbe.DISABLED_EndsInTime", c.bound);
    ASSERT_TRUE(run.ended);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), c.status) << run.errors;
    if (c.status == 2) EXPECT_NE(run.errors.find("must be a number of seconds"), std::string::npos) << run.errors;
  }
}
