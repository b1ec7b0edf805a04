// Files and folders that hold a user's data or secrets: readable and writable by their owner
// alone, whatever the umask. Every writer of such data makes its folders, opens its files and
// replaces them (platform/atomic_file.h, with kPrivateFileMode) through these.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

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
  std::string foreign_folder;  // then that folder: the one asked for or one above it
  // Why, for words in another language than the message's: the folder the message names
  // (`subject`) is another account's (`owner`), shared (sticky, like /tmp), one other accounts
  // may write or one holding their files; System: the system error `error` met on the way.
  enum class Why { System,
                   OtherAccount,
                   Shared,
                   OthersWrite,
                   OthersFiles };
  Why why = Why::System;
  std::string subject;
  uid_t owner = 0;
  bool ok() const { return error == 0; }
};

// Makes `path` a folder only the process's user may enter. Before anything is made, every folder
// already on the way (from the root, or from the working folder for a relative path) must belong
// to the user or to root: one of another account anywhere above could swap the user's folder
// for another, and is refused. Every missing folder is then created 0700. An existing `path` of
// the user's own whose mode lets group or others in is tightened to its owner's bits, and so are
// the files of the user's own directly in it; unless it is a shared folder (sticky, like
// /tmp, or holding other accounts' entries): that is no data folder of the program's own, and is
// refused and left as it is. One that is no folder or belongs to another user is refused too.
PrivateDirStatus make_private_dir(const std::string& path);

// The checks and tightening of make_private_dir for a folder that exists already, creating
// nothing: a reader's (ENOENT when it is missing).
PrivateDirStatus tighten_private_dir(const std::string& path);

// The checks of the way for a folder that exists already and is not the program's to change (a
// login session's runtime folder): every folder on the way as for make_private_dir, and the folder
// itself the user's or root's, written by nobody else (a sticky one, like /tmp, is refused too: any
// account may put a name in it first). Makes and changes nothing; ENOENT when it is missing.
PrivateDirStatus check_private_dir(const std::string& path);

// Drops the group's and the others' bits of the open file `fd` when it is the user's own; 0, or
// the error of fstat/fchmod. Another user's file is left as it is (0 too).
int tighten_private_file(int fd);
// The same for the file `path` (not following a last symbolic link): ENOENT when it is missing.
int tighten_private_file(const std::string& path);

// Creates the missing folder `path` 0700 (its parent must exist). True when it exists as a folder
// afterwards; a folder already there is left as it is.
bool make_private_subdir(const std::string& path);

// open(2) with O_CREAT | O_CLOEXEC added: a new file is made 0600; an existing one keeps its mode.
int open_private_file(const std::string& path, int flags);
int open_private_file_at(int dir_fd, const char* name, int flags);

// Writes `bytes` as the whole of the file `path`, made 0600 (one of the user's own there already
// is tightened to its owner's bits first); 0, or the system error number.
int write_private_file(const std::string& path, std::string_view bytes);

}  // namespace platform
