// frvsignond: the user's connection manager process. Started by the first client that finds
// none; it detaches itself (a session of its own, standard input, output and error on /dev/null)
// and tells its starter once its socket takes clients (or another manager of the user was there
// first); it ends after its idle time.
//   frvsignond [--idle-ms N] [--frame-ms N] [--foreground]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "signon/remote.h"

namespace {

// The descriptor on which the manager tells its starter that it runs.
constexpr int kReadyFd = 3;

// Makes the manager a daemon of its own: a session of its own (no terminal, no signals of the
// starting program's group), standard input, output and error on /dev/null and no other
// descriptor of the program that started it, so that the pipes of that program (a script that
// captures its output, say) close when that program ends, not when the manager does. The
// manager writes nothing there: what it has to say goes to the event log. Only the ready pipe
// stays, as descriptor 3.
void Detach(int ready) {
  ::setsid();
  if (ready != kReadyFd) {
    ::dup2(ready, kReadyFd);
    ::close(ready);
  }
  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0)
    for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
  ::close_range(kReadyFd + 1, ~0u, 0);
}

}  // namespace

int main(int argc, char** argv) {
  static const char kUsage[] =
      "usage: frvsignond [--idle-ms N] [--frame-ms N] [--foreground]\n"
      "  the user's connection manager; the programs start it on their first online logon\n";
  signon::DaemonOptions options;
  bool foreground = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--idle-ms") == 0 && i + 1 < argc) options.idle_ms = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--frame-ms") == 0 && i + 1 < argc) options.frame_ms = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--foreground") == 0) foreground = true;
    else {
      std::fprintf(stderr, "frvsignond: unknown option %s\n%s", argv[i], kUsage);
      return 2;
    }
  }
  std::string problem;
  options.folder = signon::SignonFolder(&problem);
  if (options.folder.empty()) {
    std::fprintf(stderr, "frvsignond: %s\n", problem.c_str());
    return 1;
  }
  options.end_on_signals = true;
  if (foreground) return signon::RunDaemon(options);

  // The parent waits until the manager takes clients or has ended, and ends with 0, or with the
  // manager's own exit status (1 failed, 2 another manager of the user runs): one byte says which.
  int ready[2];
  if (::pipe(ready) != 0) return 1;
  const pid_t child = ::fork();
  if (child < 0) return 1;
  if (child == 0) {
    ::close(ready[0]);
    Detach(ready[1]);
    bool told = false;
    options.ready = [fd = kReadyFd, &told] {
      const char byte = 0;
      (void)!::write(fd, &byte, 1);
      ::close(fd);
      told = true;
    };
    const int status = signon::RunDaemon(options);
    if (!told) {
      const char byte = static_cast<char>(status == 0 ? 1 : status);
      (void)!::write(kReadyFd, &byte, 1);
    }
    std::_Exit(status);
  }
  ::close(ready[1]);
  char byte = 1;
  const bool read = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  return read ? byte : 1;
}
