// Process creation: a program started with an argument vector (never through a shell) and
// waited for.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct ProcessResult {
  bool started = false;  // false: the program could not be started (error says why)
  int exit_code = -1;    // the exit status; 128 + signal number when a signal ended it
  std::string error;
};

// Runs `program` (a path; it is not looked up in PATH) with argv[0] = `program` followed by
// `args`, in `directory` (empty: the caller's current directory), with the caller's environment,
// and waits for it to end without a time limit. The caller's current directory is not changed.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const std::string& directory);

}  // namespace platform
