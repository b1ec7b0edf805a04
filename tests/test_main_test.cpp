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

// This program again with `args` and a bound of `bound` seconds: whether it ended within 20 s,
// its status and its output (standard and error).
struct ChildRun {
  bool ended = false;
  int status = 0;
  std::string errors;
};
ChildRun run_self(std::vector<std::string> args, const char* bound) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::setenv("PROJECT_TEST_CASE_BOUND_S", bound, 1);
    std::vector<char*> argv{const_cast<char*>("test_main_tests")};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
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
// A case that takes 0.6 s.
TEST(TestMainProbe, DISABLED_TakesAMoment) {
  std::mutex lock;
  std::condition_variable never;
  std::unique_lock<std::mutex> hold(lock);
  EXPECT_FALSE(never.wait_for(hold, std::chrono::milliseconds(600), [] { return false; }));
}
TEST(TestMain, ACaseThatNeverEndsFailsWithItsNameOnceItsBoundHasPassed) {
  const auto started = std::chrono::steady_clock::now();
  const ChildRun run = run_self({"--gtest_filter=TestMainProbe.DISABLED_EndsInTime:TestMainProbe.DISABLED_WaitsForEver",
                                 "--gtest_also_run_disabled_tests"},
                                "1");
  ASSERT_TRUE(run.ended) << "the case waiting for ever was not ended by its bound of 1 s";
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
  ASSERT_TRUE(WIFEXITED(run.status)) << run.errors;
  EXPECT_EQ(WEXITSTATUS(run.status), 1) << run.errors;
  EXPECT_NE(run.errors.find("TestMainProbe.DISABLED_WaitsForEver: still running after 1 s"), std::string::npos)
      << run.errors;
  // The case before it ended in time and is not named.
  EXPECT_EQ(run.errors.find("DISABLED_EndsInTime: still running"), std::string::npos) << run.errors;
}

TEST(TestMain, ABoundIsANumberOfSeconds) {
  struct Case {
    const char* bound;
    int status;
  } cases[] = {{"0", 0}, {"30", 0}, {"1000000", 0}, {"soon", 2}, {"-1", 2}, {"5s", 2}, {"1000001", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bound);
    const ChildRun run = run_self({"--gtest_filter=TestMainProbe.DISABLED_EndsInTime", "--gtest_also_run_disabled_tests"}, c.bound);
    ASSERT_TRUE(run.ended);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), c.status) << run.errors;
    if (c.status == 2) EXPECT_NE(run.errors.find("must be a number of seconds"), std::string::npos) << run.errors;
  }
}

TEST(TestMain, EachCaseHasItsBoundFromItsOwnStart) {
  // Two cases of 0.6 s under a bound of 1 s: each within it, both together past it.
  const ChildRun run = run_self(
      {"--gtest_filter=TestMainProbe.DISABLED_TakesAMoment", "--gtest_also_run_disabled_tests", "--gtest_repeat=2"}, "1");
  ASSERT_TRUE(run.ended);
  ASSERT_TRUE(WIFEXITED(run.status)) << run.errors;
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.errors;
  EXPECT_EQ(run.errors.find("still running"), std::string::npos) << run.errors;
}
TEST(TestMain, ItsUsageIsAskedByHelpAndAnUnknownOptionIsRefused) {
  struct Case {
    const char* arg;
    int status;
    const char* says;
  } cases[] = {{"--help", 0, "usage: test_main_tests [--gtest_filter=<pattern>]"},
               {"-h", 0, "usage: test_main_tests [--gtest_filter=<pattern>]"},
               {"--filter=x", 2, "test_main_tests: unknown option --filter=x (--help lists the options)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    const ChildRun run = run_self({c.arg}, "30");
    ASSERT_TRUE(run.ended);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), c.status) << run.errors;
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
    // No test ran for either.
    EXPECT_EQ(run.errors.find("[ RUN      ]"), std::string::npos) << run.errors;
  }
}
