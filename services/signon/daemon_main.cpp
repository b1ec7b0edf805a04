// frvsignond: the user's connection manager process. Started by the first client that finds
// none; it detaches itself once its socket takes clients (or another manager of the user was
// there first) and ends after its idle time.
//   frvsignond [--idle-ms N] [--frame-ms N] [--foreground]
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
    else if (std::strcmp(argv[i], "--frame-ms") == 0 && i + 1 < argc) options.frame_ms = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--foreground") == 0) foreground = true;
  }
  if (options.folder.empty()) return 1;
  if (foreground) return signon::RunDaemon(options);

  // The parent waits until the manager takes clients or has ended, and ends with 0, or with the
  // manager's own exit status (1 failed, 2 another manager of the user runs): one byte says which.
  int ready[2];
  if (::pipe(ready) != 0) return 1;
  const pid_t child = ::fork();
  if (child < 0) return 1;
  if (child == 0) {
    ::close(ready[0]);
    ::setsid();
    bool told = false;
    options.ready = [fd = ready[1], &told] {
      const char byte = 0;
      (void)!::write(fd, &byte, 1);
      ::close(fd);
      told = true;
    };
    const int status = signon::RunDaemon(options);
    if (!told) {
      const char byte = static_cast<char>(status == 0 ? 1 : status);
      (void)!::write(ready[1], &byte, 1);
    }
    std::_Exit(status);
  }
  ::close(ready[1]);
  char byte = 1;
  const bool read = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  return read ? byte : 1;
}
