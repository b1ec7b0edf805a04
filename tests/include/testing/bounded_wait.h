// For tests: waits on a pipe or a child process that end after a bound of their own, so that a
// product that never answers shows as a failed check within seconds (never as the runner's
// time-out). Each says whether what was waited for came in time; the caller says what did not.
#pragma once

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace testing_wait {

using Clock = std::chrono::steady_clock;

// The bound of a wait for real work on a loaded machine: generous, far below the runner's.
constexpr std::chrono::seconds kBound{20};

// Milliseconds left until `until` (0 once it has passed).
inline int left_ms(Clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until `fd` can be read (data or its end) or `until` passes; false when the time ran out.
inline bool readable_by(int fd, Clock::time_point until) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, left_ms(until));
    if (ready < 0 && errno == EINTR) continue;
    return ready > 0;
  }
}

// Reads exactly `size` bytes of `fd` into `buffer` within `bound`; false when the pipe ended or
// the time ran out first.
inline bool read_within(int fd, void* buffer, size_t size, std::chrono::milliseconds bound = kBound) {
  const auto until = Clock::now() + bound;
  auto* out = static_cast<char*>(buffer);
  for (size_t got = 0; got < size;) {
    if (!readable_by(fd, until)) return false;
    const ssize_t n = ::read(fd, out + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// What `fd` gives until its end or until `bound` has passed, whichever comes first.
inline std::string read_to_end(int fd, std::chrono::milliseconds bound = kBound) {
  const auto until = Clock::now() + bound;
  std::string text;
  char buffer[512];
  while (readable_by(fd, until)) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

// Collects the child `pid` with its wait status once it has ended, within `bound`; false (the
// child left running, for the caller to kill) when it has not ended by then.
inline bool wait_child_within(pid_t pid, int* status, std::chrono::milliseconds bound = kBound) {
  const auto until = Clock::now() + bound;
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    const bool ended = readable_by(pidfd, until);
    ::close(pidfd);
    if (!ended) return false;
  }
  for (;;) {
    const pid_t got = ::waitpid(pid, status, pidfd >= 0 ? 0 : WNOHANG);
    if (got == pid) return true;
    if (got < 0 && errno != EINTR) return false;
    if (got == 0 && left_ms(until) == 0) return false;
    if (got == 0) ::poll(nullptr, 0, 10);  // no pidfd here: looked at again shortly
  }
}

// Ends the child `pid` (SIGKILL) and collects it: after a wait that ran out.
inline void kill_child(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// What a child wrote on its pipe until it ended, and how it ended.
struct ChildEnd {
  std::string output;
  int status = 0;      // its wait status, once it ended
  bool ended = false;  // false: it was still running after the bound, and was killed
};

// Reads the child `pid`'s pipe `fd` to its end (and closes it), then collects the child within
// `bound`; one still running then is killed and collected.
inline ChildEnd collect_child(pid_t pid, int fd, std::chrono::milliseconds bound = kBound) {
  ChildEnd end;
  end.output = read_to_end(fd, bound);
  ::close(fd);
  end.ended = wait_child_within(pid, &end.status, bound);
  if (!end.ended) kill_child(pid);
  return end;
}

// Runs `work` on a thread of its own and joins it within `bound`. Work still running then (a
// wait of the product that never ends) cannot be left behind safely, as it uses the test's
// objects: the program says what did not end and exits at once, so the test fails in seconds.
template <typename Work>
void run_within(const char* what, Work&& work, std::chrono::milliseconds bound = kBound) {
  std::mutex m;
  std::condition_variable ended;
  bool done = false;
  std::thread worker([&] {
    work();
    std::lock_guard<std::mutex> hold(m);
    done = true;
    ended.notify_one();
  });
  std::unique_lock<std::mutex> hold(m);
  if (!ended.wait_for(hold, bound, [&] { return done; })) {
    std::fprintf(stderr, "FAILED: %s did not end within %lld ms\n", what, static_cast<long long>(bound.count()));
    std::fflush(stderr);
    std::_Exit(1);
  }
  hold.unlock();
  worker.join();
}

}  // namespace testing_wait
