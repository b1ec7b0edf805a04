/*
 * Starts child processes with posix_spawn, collects them with waitpid, and reads /proc/locks to
 * name the holder of a flock. run_process and both start_process overloads go through spawn, which
 * answers a failure with -1 and a message. run_process then waits at once; a child from
 * start_process stays a zombie after its end until wait_process or reap_process collects it. An
 * end can be collected only once, so after a successful reap_process its exit status is gone.
 */
#include "platform/proc.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace platform {

namespace {

// Spawns the child; returns its id or -1 with *error set.
pid_t spawn(const std::string& program, const std::vector<std::string>& args, const std::string& directory,
            std::string* error, const SpawnOptions* options = nullptr) {
  std::vector<std::string> strings;
  strings.reserve(args.size() + 1);
  strings.push_back(program);
  strings.insert(strings.end(), args.begin(), args.end());
  // These pointers lead into strings, which therefore must not change or go away until posix_spawn
  // has returned.
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    *error = "cannot prepare the process";
    return -1;
  }
  if (!directory.empty() && posix_spawn_file_actions_addchdir_np(&actions, directory.c_str()) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    *error = "cannot prepare the working directory";
    return -1;
  }
  // The child's environment: the caller's, less the names removed or replaced.
  std::vector<char*> envp;
  std::vector<std::string> added;
  if (options) {
    // Names are compared up to the '=', so setting A=2 drops the caller's A=1 but keeps AB=1.
    auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    for (char** e = environ; e && *e; ++e) {
      const std::string_view name = name_of(*e);
      bool drop = false;
      for (const auto& u : options->unset_environment) drop = drop || name == u;
      for (const auto& a : options->set_environment) drop = drop || name == name_of(a);
      if (!drop) envp.push_back(*e);
    }
    // envp needs writable strings, so the options are copied; the copy is complete before pointers
    // into it are taken.
    added = options->set_environment;
    for (std::string& a : added) envp.push_back(a.data());
    envp.push_back(nullptr);
    const int targets[3] = {0, 1, 2};
    const int sources[3] = {options->stdin_fd, options->stdout_fd, options->stderr_fd};
    for (int i = 0; i < 3; ++i) {
      // With -1 no action is added and the child keeps the caller's descriptor. The copy dup2
      // makes is not close-on-exec, so a pipe end opened with O_CLOEXEC still reaches the child as
      // 0, 1 or 2.
      if (sources[i] >= 0 && posix_spawn_file_actions_adddup2(&actions, sources[i], targets[i]) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        *error = "cannot prepare the standard descriptors";
        return -1;
      }
    }
  }
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), options ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    *error = program + ": " + std::strerror(rc);
    // posix_spawn returns its error instead of setting errno. It is stored last, so the calls
    // before it cannot overwrite it.
    errno = rc;
    return -1;
  }
  return pid;
}

}  // namespace

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const std::string& directory) {
  ProcessResult result;
  pid_t pid = spawn(program, args, directory, &result.error);
  if (pid < 0) return result;
  return wait_process(pid);
}

int start_process(const std::string& program, const std::vector<std::string>& args,
                  const std::string& directory, std::string* error) {
  std::string message;
  pid_t pid = spawn(program, args, directory, &message);
  if (pid < 0 && error) *error = message;
  return pid;
}

int start_process(const std::string& program, const std::vector<std::string>& args,
                  const std::string& directory, const SpawnOptions& options, std::string* error) {
  std::string message;
  pid_t pid = spawn(program, args, directory, &message, &options);
  if (pid < 0 && error) *error = message;
  return pid;
}

// The test for a positive id matters: kill with 0 or a negative number signals whole groups of
// processes.
bool terminate_process(int pid) { return pid > 0 && ::kill(pid, SIGTERM) == 0; }

ProcessResult wait_process(int pid) {
  ProcessResult result;
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited < 0) {
    result.error = std::string("wait: ") + std::strerror(errno);
    return result;
  }
  result.started = true;
  if (WIFEXITED(status))
    result.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.exit_code = 128 + WTERMSIG(status);
  return result;
}

bool reap_process(int pid) {
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(pid, &status, WNOHANG);
  } while (waited < 0 && errno == EINTR);
  // 0 means the child still runs. Its id means it was collected just now and its status dropped;
  // -1, as for a child collected earlier, also counts as ended.
  return waited != 0;
}

std::optional<LockHolder> flock_holder(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  char device[64];
  // /proc/locks names a file as major:minor:inode, the device numbers in hex with at least two
  // digits: 8, 1 and 1234 give 08:01:1234.
  std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream words(line);
    std::string number, kind, mode, access, pid, where;
    // A process still waiting for a lock is listed with "->" as the second word, so kind differs
    // and only holders match.
    if (!(words >> number >> kind >> mode >> access >> pid >> where) || kind != "FLOCK" || where != device) continue;
    std::string name;
    std::ifstream("/proc/" + pid + "/comm") >> name;
    return LockHolder{name.empty() ? std::string("?") : name, pid};
  }
  return std::nullopt;
}

}  // namespace platform
