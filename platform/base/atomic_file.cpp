/*
 * Replaces a file so that its name leads to either the old content or the complete new content.
 * open makes a temporary file beside the target, write fills it, and commit closes it, flushes it
 * and renames it over the target. The flush must precede the rename, or a crash could leave the
 * name on incomplete data. A failure is recorded in the status, removes the temporary file and
 * blocks further writes until the next open. Test faults and the step hook are shared by the whole
 * process.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

std::atomic<testing::AtomicWriteFault> g_fault{testing::AtomicWriteFault::None};
std::atomic<void (*)(int)> g_step_hook{nullptr};

testing::AtomicWriteFault fault() { return g_fault.load(std::memory_order_relaxed); }

void step(int n) {
  if (auto hook = g_step_hook.load(std::memory_order_relaxed)) hook(n);
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// ".<name>.XXXXXX" beside the target; a long name is shortened so the temporary name still fits
// a folder entry.
std::string temp_template(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string prefix = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A 240-byte name is cut to 200; the leading dot and the seven-character suffix make 208, below
  // the usual 255-byte limit.
  if (name.size() > 200) name.resize(200);
  return prefix + "." + name + ".XXXXXX";
}

const char* verb(AtomicWriteStep s) {
  switch (s) {
    case AtomicWriteStep::Create: return "cannot create a temporary file for";
    case AtomicWriteStep::Write: return "cannot write";
    case AtomicWriteStep::Sync: return "cannot flush";
    case AtomicWriteStep::Replace: return "cannot replace";
    case AtomicWriteStep::None: break;
  }
  return "";
}

}  // namespace

bool AtomicFile::fail(AtomicWriteStep s, int error) {
  // The first failure is the one kept. The error number arrives by value, so the close and unlink
  // in discard cannot disturb it.
  if (status_.ok()) {
    status_.step = s;
    status_.error = error;
    status_.message = std::string(verb(s)) + " " + path_ + ": " + std::strerror(error);
  }
  discard();
  return false;
}

bool AtomicFile::open(const std::string& path, mode_t mode) {
  discard();
  path_ = path;
  mode_ = mode;
  status_ = AtomicWriteStatus{};
  if (path.empty() || path.back() == '/') return fail(AtomicWriteStep::Create, EINVAL);
  if (fault() == testing::AtomicWriteFault::Open) return fail(AtomicWriteStep::Create, EACCES);
  std::string name = temp_template(path);
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return fail(AtomicWriteStep::Create, errno);
  fd_ = fd;
  // Set only once the file exists, so a failed creation leaves discard nothing to unlink. mkostemp
  // has filled in the X characters of `name` by now.
  temp_ = name;
  // mkostemp creates the file for its owner alone; fchmod then sets the mode exactly, unaffected
  // by the umask.
  if (::fchmod(fd_, mode_) != 0) return fail(AtomicWriteStep::Create, errno);
  step(0);
  return true;
}

bool AtomicFile::write(const void* data, size_t size) {
  if (!status_.ok() || fd_ < 0) return false;
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  // The simulated full disk leaves partial data behind: of 10 bytes, 5 are written before ENOSPC
  // is reported.
  if (fault() == testing::AtomicWriteFault::Write) left /= 2;
  while (left > 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(AtomicWriteStep::Write, errno);
    }
    // write may accept only part: after 4 of 10 bytes, the next turn sends the remaining 6.
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (fault() == testing::AtomicWriteFault::Write) return fail(AtomicWriteStep::Write, ENOSPC);
  return true;
}

bool AtomicFile::commit() {
  if (!status_.ok() || temp_.empty()) return false;
  if (fault() == testing::AtomicWriteFault::Write) return fail(AtomicWriteStep::Write, ENOSPC);
  // A failed close of the written descriptor is a failed write (a delayed error of the disk).
  const int fd = fd_;
  // Cleared before the close, so that discard, called by fail, does not close the same number
  // again.
  fd_ = -1;
  if (::close(fd) != 0) return fail(AtomicWriteStep::Write, errno);
  step(1);
  // Opened again by name: a library that wrote by name may have put its own file there.
  const int sync_fd = ::open(temp_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (sync_fd < 0) return fail(AtomicWriteStep::Sync, errno);
  // Errors are collected here rather than returned at once, so that sync_fd is closed on each
  // path. The mode is set again because a file put there by name brings its own.
  int error = 0;
  if (::fchmod(sync_fd, mode_) != 0) error = errno;
  if (!error && fault() == testing::AtomicWriteFault::Sync) error = EIO;
  if (!error && ::fsync(sync_fd) != 0) error = errno;
  ::close(sync_fd);
  if (error) return fail(AtomicWriteStep::Sync, error);
  step(2);
  if (fault() == testing::AtomicWriteFault::Rename) return fail(AtomicWriteStep::Replace, EXDEV);
  if (::rename(temp_.c_str(), path_.c_str()) != 0) return fail(AtomicWriteStep::Replace, errno);
  // The temporary name is gone after the rename; forgetting it keeps a later discard from
  // unlinking that path, and makes a second commit return false.
  temp_.clear();
  step(3);
  // The rename lasts once the folder's entry is on the disk; the new content is in place
  // whether or not this flush succeeds, so it cannot fail the replacement.
  const int dir = ::open(folder_of(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

void AtomicFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

AtomicWriteStatus write_file_atomically(const std::string& path, std::string_view bytes, mode_t mode) {
  AtomicFile file;
  if (file.open(path, mode) && file.write(bytes)) file.commit();
  return file.status();
}

namespace testing {
void set_atomic_write_fault(AtomicWriteFault f) { g_fault.store(f, std::memory_order_relaxed); }
void set_atomic_write_step_hook(void (*hook)(int)) { g_step_hook.store(hook, std::memory_order_relaxed); }
}  // namespace testing

}  // namespace platform
