// The main of every test program: Google Test's, with the usage a person asks for (--help, -h)
// and a refusal of an option it does not know (which Google Test would pass over, running every
// test). A case still running after its bound (a wait or a loop of the code under test that
// never ends) fails with its name, before ctest's time-out would end it without one.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The running case's words for its end by its bound, made when it starts: the alarm's handler
// only writes them (a handler may call no more than write and _exit).
char g_overdue[1024];
size_t g_overdue_size = 0;

void overdue(int) {
  (void)!::write(2, g_overdue, g_overdue_size);
  ::_exit(1);
}

// Each case has `bound` seconds from its start (the process's alarm, so the test's own threads
// and children are left as they are): a case still running then ends the program with status 1
// after naming it. PROJECT_TEST_CASE_BOUND_S sets the bound (0: none).
class CaseBound : public testing::EmptyTestEventListener {
 public:
  explicit CaseBound(unsigned bound) : bound_(bound) {
    struct sigaction action = {};
    action.sa_handler = overdue;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
  }
  void OnTestStart(const testing::TestInfo& info) override {
    const int size = std::snprintf(g_overdue, sizeof g_overdue,
                                   "%s.%s: still running after %u s: a wait or a loop under test did not end\n",
                                   info.test_suite_name(), info.name(), bound_);
    g_overdue_size = std::min(sizeof g_overdue - 1, static_cast<size_t>(std::max(size, 0)));
    ::alarm(bound_);
  }
  void OnTestEnd(const testing::TestInfo&) override { ::alarm(0); }

 private:
  const unsigned bound_;
};

// Below ctest's time-out of the slowest configuration a script gives (300 s).
constexpr long kDefaultBoundS = 280;
// alarm()'s seconds are an unsigned int; a longer bound is no bound in practice.
constexpr long kLongestBoundS = 1'000'000;

}  // namespace

int main(int argc, char** argv) {
  const char* name = std::strrchr(argv[0], '/') ? std::strrchr(argv[0], '/') + 1 : argv[0];
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      std::printf(
          "usage: %s [--gtest_filter=<pattern>] [<Google Test option>...]\n"
          "  runs this program's tests (--gtest_list_tests lists them); Google Test's options:\n\n",
          name);
      std::fflush(stdout);
      char help[] = "--help";
      char* args[] = {argv[0], help, nullptr};
      int count = 2;
      testing::InitGoogleTest(&count, args);
      return 0;
    }
    if (arg[0] == '-' && std::strncmp(arg, "--gtest_", 8) != 0) {
      std::fprintf(stderr, "%s: unknown option %s (--help lists the options)\n", name, arg);
      return 2;
    }
  }
  testing::InitGoogleTest(&argc, argv);
  long bound = kDefaultBoundS;
  if (const char* set = std::getenv("PROJECT_TEST_CASE_BOUND_S"); set && *set) {
    char* end = nullptr;
    bound = std::strtol(set, &end, 10);
    if (*end || bound < 0 || bound > kLongestBoundS) {
      std::fprintf(stderr, "%s: PROJECT_TEST_CASE_BOUND_S must be a number of seconds (0: none; at most 1000000), not \"%s\"\n", name, set);
      return 2;
    }
  }
  if (bound == 0) return RUN_ALL_TESTS();
  CaseBound watch{static_cast<unsigned>(bound)};
  testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
  listeners.Append(&watch);
  const int status = RUN_ALL_TESTS();
  listeners.Release(&watch);
  return status;
}
