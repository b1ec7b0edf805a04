// Stops a child process as a system that no longer answers, or lets it go on.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>

namespace peers {

// Sends SIGSTOP or SIGCONT to the child `pid` and waits until the whole process has changed:
// a stop signal only marks the process, its threads stop when each is next scheduled, and
// until then a serving thread may still answer. `was_stopped` is its state before (no change
// to wait for when it is the one asked). Whether the process is now as asked.
inline bool set_child_stopped(pid_t pid, bool stopped, bool was_stopped) {
  if (pid <= 0 || ::kill(pid, stopped ? SIGSTOP : SIGCONT) != 0) return false;
  if (stopped == was_stopped) return true;
  int status = 0;
  for (;;) {
    if (::waitpid(pid, &status, stopped ? WUNTRACED : WCONTINUED) != pid) {
      if (errno == EINTR) continue;
      return false;
    }
    if (stopped ? WIFSTOPPED(status) : WIFCONTINUED(status)) return true;
  }
}

}  // namespace peers
