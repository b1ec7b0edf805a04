// The main of every test program: Google Test's, with the usage a person asks for (--help, -h)
// and a refusal of an option it does not know (which Google Test would pass over, running every
// test). A case still running after its bound (a wait or a loop of the code under test that
// never ends) fails with its name, before ctest's time-out would end it without one.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace {

// Watches the running case from a thread of its own; a case past `bound` ends the program with
// status 1 after naming it. PROJECT_TEST_CASE_BOUND_S sets the bound (0: none).
class CaseBound : public testing::EmptyTestEventListener {
 public:
  explicit CaseBound(std::chrono::seconds bound) : bound_(bound), watch_(unsignalled([this] { watch(); })) {}
  ~CaseBound() override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
    }
    moved_.notify_all();
    watch_.join();
  }
  void OnTestStart(const testing::TestInfo& info) override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      name_ = std::string(info.test_suite_name()) + "." + info.name();
      due_ = std::chrono::steady_clock::now() + bound_;
      ++started_;
      running_ = true;
    }
    moved_.notify_all();
  }
  void OnTestEnd(const testing::TestInfo&) override {
    std::lock_guard<std::mutex> hold(lock_);
    running_ = false;
  }

 private:
  // A thread that takes no signal: one sent to the process goes to the threads of the test.
  template <class F>
  static std::thread unsignalled(F run) {
    sigset_t all, was;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &was);
    std::thread thread(std::move(run));
    pthread_sigmask(SIG_SETMASK, &was, nullptr);
    pthread_setname_np(thread.native_handle(), "test-bound");
    return thread;
  }
  void watch() {
    std::unique_lock<std::mutex> hold(lock_);
    while (!stop_) {
      if (!running_) {
        moved_.wait(hold);
        continue;
      }
      const unsigned long long watched = started_;
      if (moved_.wait_until(hold, due_, [&] { return stop_ || !running_ || started_ != watched; })) continue;
      std::fprintf(stderr, "%s: still running after %lld s: a wait or a loop under test did not end\n", name_.c_str(),
                   static_cast<long long>(bound_.count()));
      std::fflush(stdout);
      std::fflush(stderr);
      std::_Exit(1);
    }
  }

  const std::chrono::seconds bound_;
  std::mutex lock_;
  std::condition_variable moved_;
  std::string name_;
  std::chrono::steady_clock::time_point due_;
  unsigned long long started_ = 0;
  bool running_ = false, stop_ = false;
  std::thread watch_;  // last: starts once the rest is made
};

// Below ctest's time-out of the slowest configuration a script gives (300 s).
constexpr long kDefaultBoundS = 280;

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
    if (*end || bound < 0) {
      std::fprintf(stderr, "%s: PROJECT_TEST_CASE_BOUND_S must be a number of seconds (0: none), not \"%s\"\n", name, set);
      return 2;
    }
  }
  if (bound == 0) return RUN_ALL_TESTS();
  CaseBound watch{std::chrono::seconds(bound)};
  testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
  listeners.Append(&watch);
  const int status = RUN_ALL_TESTS();
  listeners.Release(&watch);
  return status;
}
