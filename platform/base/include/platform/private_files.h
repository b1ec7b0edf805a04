// Files and folders that hold a user's data or secrets: readable and writable by their owner
// alone, whatever the umask. Every writer of such data makes its folders, opens its files and
// replaces them (platform/atomic_file.h, with kPrivateFileMode) through these.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

inline constexpr mode_t kPrivateFileMode = 0600;
inline constexpr mode_t kPrivateDirMode = 0700;

// What preparing a private folder came to: `error` 0 when it is ready, otherwise the system error
// number and a message naming the folder ("cannot create /a/b: Permission denied", "/a/b belongs
// to another user (uid 1001); ...").
struct PrivateDirStatus {
  int error = 0;
  std::string message;
  bool foreign = false;  // refused because the folder belongs to another user
  bool ok() const { return error == 0; }
};

// Makes `path` a folder only the process's user may enter: every missing folder on the way is
// created 0700; an existing `path` of the user's own whose mode lets group or others in is
// tightened to its owner's bits. One that is no folder or belongs to another user is refused in
// words and left as it is.
PrivateDirStatus make_private_dir(const std::string& path);

// Creates the missing folder `path` 0700 (its parent must exist). True when it exists as a folder
// afterwards; a folder already there is left as it is.
bool make_private_subdir(const std::string& path);

// open(2) with O_CREAT | O_CLOEXEC added: a new file is made 0600; an existing one keeps its mode.
int open_private_file(const std::string& path, int flags);
int open_private_file_at(int dir_fd, const char* name, int flags);

}  // namespace platform
