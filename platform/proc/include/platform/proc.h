// Process creation: a program started with an argument vector (never through a shell), waited
// for or left running.
#pragma once

#include <optional>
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

// Starts `program` like run_process but does not wait: returns the child's id (> 0), or -1 with
// *error saying why it could not be started (and errno set to the cause). The child inherits the caller's descriptors that
// are not close-on-exec. The caller collects its end with wait_process or reap_process.
int start_process(const std::string& program, const std::vector<std::string>& args,
                  const std::string& directory, std::string* error);

// What a started child gets besides its arguments: variables set ("NAME=value", replacing one of
// the same name) or removed from the caller's environment, and descriptors for its standard
// input, output and error (-1: the caller's).
struct SpawnOptions {
  std::vector<std::string> set_environment;
  std::vector<std::string> unset_environment;
  int stdin_fd = -1, stdout_fd = -1, stderr_fd = -1;
};
int start_process(const std::string& program, const std::vector<std::string>& args,
                  const std::string& directory, const SpawnOptions& options, std::string* error);

// Asks the child `pid` to end (SIGTERM); false when there is no such child.
bool terminate_process(int pid);

// Waits for the child `pid` to end and reports its status as run_process does.
ProcessResult wait_process(int pid);

// Collects the child `pid` if it has ended; true when it has (or is not a child any more).
bool reap_process(int pid);

// The process whose flock() holds the file or folder `path`, as /proc/locks lists it: its command
// name ("?" where it cannot be read) and its process id; nothing when no process holds it or that
// cannot be told.
struct LockHolder {
  std::string name;
  std::string pid;
};
std::optional<LockHolder> flock_holder(const std::string& path);

}  // namespace platform
