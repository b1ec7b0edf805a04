#include "export_file.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

#include "backup.h"
#include "platform/atomic_file.h"
#include "platform/trace.h"

namespace frvbackup {

namespace {

constexpr size_t kPiece = 64 * 1024;
constexpr int kWaitMs = 50;  // how long a held-back pipe is waited for before `stop` is asked again

// A descriptor closed at the end of the scope.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// SIGPIPE held back on this thread while a pipe is written: a reader that went makes the write
// fail (EPIPE) instead of ending the program; a signal left pending by it is taken away.
class NoPipeSignal {
 public:
  NoPipeSignal() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &before_);
  }
  ~NoPipeSignal() {
    const timespec none{0, 0};
    while (sigtimedwait(&pipe_, nullptr, &none) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  NoPipeSignal(const NoPipeSignal&) = delete;
  NoPipeSignal& operator=(const NoPipeSignal&) = delete;

 private:
  sigset_t pipe_{}, before_{};
};

// A failed step: traced, its error number kept for the caller's words.
WriteEnd fail(const char* what, const std::string& path, int error, int* kept) {
  platform::trace(trace_channel(), 1, "cannot %s %s: %s", what, path.c_str(), std::strerror(error));
  if (kept) *kept = error;
  return WriteEnd::Failed;
}

WriteEnd fail(const platform::AtomicFile& file, int* kept) {
  platform::trace(trace_channel(), 1, "%s", file.status().message.c_str());
  if (kept) *kept = file.status().error;
  return WriteEnd::Failed;
}

// One piece into a pipe or device opened without blocking: waits while its reader holds it
// back, asking `stop` meanwhile.
WriteEnd write_through(int fd, const char* data, size_t size, const std::string& target,
                       const std::function<bool()>& stop, int* error) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return fail("write", target, errno, error);
    if (stop()) return WriteEnd::Stopped;
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, kWaitMs) < 0 && errno != EINTR) return fail("wait for", target, errno, error);
  }
  return WriteEnd::Written;
}

}  // namespace

WriteEnd WriteInPieces(const std::string& source, const std::string& target, const std::function<bool()>& stop,
                       const std::function<void(uint64_t, uint64_t)>& report, int* error) {
  if (error) *error = 0;
  Fd in{::open(source.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat from {};
  if (in.fd < 0 || ::fstat(in.fd, &from) != 0) return fail("read", source, errno, error);
  const uint64_t total = static_cast<uint64_t>(from.st_size);

  struct stat there {};
  const bool exists = ::stat(target.c_str(), &there) == 0;
  const bool through = exists && (S_ISFIFO(there.st_mode) || S_ISCHR(there.st_mode));
  std::optional<NoPipeSignal> no_signal;
  Fd out;
  platform::AtomicFile file;
  if (through) {
    no_signal.emplace();
    // Without blocking: a pipe nobody reads fails at once (ENXIO) instead of hanging the job.
    out.fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (out.fd < 0) return fail("open", target, errno, error);
  } else if (exists && S_ISDIR(there.st_mode)) {
    return fail("replace", target, EISDIR, error);  // a folder is no file to replace
  } else if (!file.open(target, exists && S_ISREG(there.st_mode) ? there.st_mode & 07777 : 0600)) {
    return fail(file, error);
  }

  std::vector<char> piece(kPiece);
  uint64_t written = 0;
  for (;;) {
    const ssize_t n = ::read(in.fd, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail("read", source, errno, error);
    if (n == 0) break;
    if (stop()) return WriteEnd::Stopped;  // the temporary file goes with `file`
    if (through) {
      if (const WriteEnd end = write_through(out.fd, piece.data(), static_cast<size_t>(n), target, stop, error);
          end != WriteEnd::Written)
        return end;
    } else if (!file.write(piece.data(), static_cast<size_t>(n))) {
      return fail(file, error);
    }
    written += static_cast<uint64_t>(n);
    if (report) report(written, total);
  }
  if (through) {
    const int fd = std::exchange(out.fd, -1);
    if (::close(fd) != 0) return fail("write", target, errno, error);
  } else if (!file.commit()) {
    return fail(file, error);
  }
  return WriteEnd::Written;
}

}  // namespace frvbackup
