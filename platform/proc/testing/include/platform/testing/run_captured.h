// For tests: a program run to its end with its output and error read, as a script sees it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/proc.h"

namespace platform::testing {

struct CapturedRun {
  int status = -1;  // the exit status (128 + signal); -1 when it could not be started
  std::string out, err, error;
};

inline std::string read_to_end(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  return text;
}

// Runs `program` with `args` (input from the caller's), reading its output and error to their
// ends (the error after the output: enough for programs that say little).
inline CapturedRun run_captured(const std::string& program, const std::vector<std::string>& args) {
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
  run.out = read_to_end(out[0]);
  run.err = read_to_end(err[0]);
  if (pid > 0) run.status = wait_process(pid).exit_code;
  return run;
}

}  // namespace platform::testing
