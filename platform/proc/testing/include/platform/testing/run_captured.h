// For tests: a program run to its end with its output and error read, as a script sees it.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/proc.h"

namespace platform::testing {

struct CapturedRun {
  int status = -1;  // the exit status (128 + signal); -1 when it could not be started
  bool in_time = true;  // false: it had not ended within the bound and was killed
  std::string out, err, error;
};

// Reads `fd` to its end, or until `until`; false when the time ran out first.
inline bool read_to_end(int fd, std::string& text, std::chrono::steady_clock::time_point until) {
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return false;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return true;
    text.append(buffer, static_cast<size_t>(n));
  }
}

// Runs `program` with `args` (input from the caller's), reading its output and error to their
// ends (the error after the output: enough for programs that say little); a program still
// running after `bound` is killed and told as not in time.
inline CapturedRun run_captured(const std::string& program, const std::vector<std::string>& args,
                                std::chrono::milliseconds bound = std::chrono::seconds(60)) {
  CapturedRun run;
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return run;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return run;
  }
  SpawnOptions spawn;
  spawn.stdout_fd = out[1];
  spawn.stderr_fd = err[1];
  const int pid = start_process(program, args, "", spawn, &run.error);
  ::close(out[1]);
  ::close(err[1]);
  const auto until = std::chrono::steady_clock::now() + bound;
  run.in_time = pid > 0 && read_to_end(out[0], run.out, until) && read_to_end(err[0], run.err, until);
  ::close(out[0]);
  ::close(err[0]);
  if (pid > 0) {
    if (!run.in_time) ::kill(pid, SIGKILL);
    run.status = wait_process(pid).exit_code;
  }
  return run;
}

}  // namespace platform::testing
