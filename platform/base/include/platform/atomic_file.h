// Replacing a file so that a reader, a crash or a full disk sees the old content or the new one,
// never a mix: the new content goes to a temporary file in the target's own folder, is flushed
// to the disk, renamed over the target, and the folder is flushed so the rename lasts too.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The step of a replacement that failed.
enum class AtomicWriteStep { None, Create, Write, Sync, Replace };

// What a replacement came to: `step` None when it succeeded, otherwise the failed step, the
// system error number and a message naming the file ("cannot write /a/b: No space left on
// device").
struct AtomicWriteStatus {
  AtomicWriteStep step = AtomicWriteStep::None;
  int error = 0;
  std::string message;
  bool ok() const { return step == AtomicWriteStep::None; }
};

// One replacement of `path`. open() makes the temporary file; the content is written through
// write() or by name through temp_path() (a library that writes files itself may even replace
// the temporary file by that name); commit() flushes it with `mode` as its permissions and
// renames it over `path`. On any failure, and when the object goes without a commit, the
// temporary file is removed and `path` is left as it was; the first failure is kept in status()
// and later calls do nothing and answer false.
class AtomicFile {
 public:
  AtomicFile() = default;
  AtomicFile(const std::string& path, mode_t mode) { open(path, mode); }
  ~AtomicFile() { discard(); }
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file beside `path`, with `mode` from the start. False on failure.
  bool open(const std::string& path, mode_t mode);
  // Appends bytes to the temporary file (a short write is retried). False on failure.
  bool write(const void* data, size_t size);
  bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
  // Flushes, sets the mode, renames over the target and flushes the folder. False on failure.
  bool commit();
  // Removes the temporary file of an uncommitted replacement; the target stays as it was.
  void discard();

  // The descriptor of the temporary file while it is open (-1 otherwise).
  int fd() const { return fd_; }
  // The name of the temporary file while it exists ("" otherwise).
  const std::string& temp_path() const { return temp_; }
  const std::string& path() const { return path_; }
  const AtomicWriteStatus& status() const { return status_; }
  bool ok() const { return status_.ok(); }

 private:
  bool fail(AtomicWriteStep step, int error);

  std::string path_;
  std::string temp_;
  mode_t mode_ = 0600;
  int fd_ = -1;
  AtomicWriteStatus status_;
};

// Replaces `path` with `bytes` in one go (see AtomicFile).
AtomicWriteStatus write_file_atomically(const std::string& path, std::string_view bytes, mode_t mode);

namespace testing {

// Makes every replacement of the process fail at one step until set back to None: Open fails
// creating the temporary file (EACCES), Write writes half of the first block and fails
// (ENOSPC; a replacement written by name fails at its commit), Sync fails the flush (EIO),
// Rename fails the rename (EXDEV).
enum class AtomicWriteFault { None, Open, Write, Sync, Rename };
void set_atomic_write_fault(AtomicWriteFault fault);

// Called at the steps of every replacement: 0 temporary file made, 1 content complete,
// 2 flushed, 3 renamed. Null for none.
void set_atomic_write_step_hook(void (*hook)(int step));

}  // namespace testing
}  // namespace platform
