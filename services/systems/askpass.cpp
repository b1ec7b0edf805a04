// frvaskpass: the askpass helper of the QRV SSH tunnel. The SSH client runs it with its prompt as
// the argument; it answers the password that the system manager wrote into the pipe that is the
// client's (and so its own) standard input: one line, at most 4 KiB. It never asks a person: a
// terminal or an empty pipe as input gives no answer and a failure status.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/usage.h"

int main(int argc, char** argv) {
  // --help and -h print the usage; an option it does not take is refused before anything is made.
  static const char kUsageText[] = "usage: frvaskpass [<prompt>]\n  ssh's askpass helper: copies the first line of its input (a pipe) to its output\n";
  if (const std::optional<int> end = platform::answer_usage(argc, argv, "frvaskpass", kUsageText))
    return *end;
  if (::isatty(STDIN_FILENO)) return 1;
  char buf[4097];
  size_t n = 0;
  while (n < sizeof buf - 1) {
    const ssize_t got = ::read(STDIN_FILENO, buf + n, 1);
    if (got < 0) return 1;
    if (got == 0 || buf[n] == '\n') break;
    ++n;
  }
  const bool answered = n > 0;
  buf[n++] = '\n';
  const bool written = ::write(STDOUT_FILENO, buf, n) == static_cast<ssize_t>(n);
  volatile char* p = buf;
  for (size_t i = 0; i < sizeof buf; ++i) p[i] = 0;
  return answered && written ? 0 : 1;
}
