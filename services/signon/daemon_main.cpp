// frvsignond: the user's connection manager process. Started by the first client that finds
// none; it detaches itself once its socket takes clients (or another manager of the user was
// there first) and ends after its idle time.
//   frvsignond [--idle-ms N] [--foreground]
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "signon/remote.h"

int main(int argc, char** argv) {
  signon::DaemonOptions options;
  options.folder = signon::SignonFolder();
  bool foreground = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--idle-ms") == 0 && i + 1 < argc) options.idle_ms = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--foreground") == 0) foreground = true;
  }
  if (options.folder.empty()) return 1;
  if (foreground) return signon::RunDaemon(options);

  // The parent waits until the manager takes clients (one byte) or has ended, then returns.
  int ready[2];
  if (::pipe(ready) != 0) return 1;
  const pid_t child = ::fork();
  if (child < 0) return 1;
  if (child == 0) {
    ::close(ready[0]);
    ::setsid();
    options.ready = [fd = ready[1]] {
      const char byte = 1;
      (void)!::write(fd, &byte, 1);
      ::close(fd);
    };
    std::_Exit(signon::RunDaemon(options));
  }
  ::close(ready[1]);
  char byte = 0;
  const bool started = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  return started ? 0 : 2;
}
