#include "platform/private_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Creates `path` and whatever is missing above it, each 0700. 0 when it exists afterwards (as
// anything: the caller looks at what it is), else the error.
int make_missing(const std::string& path) {
  if (::mkdir(path.c_str(), kPrivateDirMode) == 0 || errno == EEXIST) return 0;
  if (errno != ENOENT) return errno;
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return ENOENT;
  if (int error = make_missing(without_trailing_slashes(path.substr(0, slash)))) return error;
  if (::mkdir(path.c_str(), kPrivateDirMode) == 0 || errno == EEXIST) return 0;
  return errno;
}

PrivateDirStatus failed(int error, std::string message) {
  PrivateDirStatus status;
  status.error = error;
  status.message = std::move(message);
  return status;
}

PrivateDirStatus another_users(const std::string& path, uid_t uid) {
  PrivateDirStatus status = failed(EPERM, path + " belongs to another user (uid " + std::to_string(uid) +
                                              "): private data is kept only in a folder of the user's own");
  status.foreign = true;
  status.foreign_folder = path;
  return status;
}

// Every folder that exists above `path` (the working folder first for a relative one) belongs to
// the user or to root. The walk ends at the first part that is missing: what follows is made
// here.
PrivateDirStatus check_folders_above(const std::string& path) {
  const uid_t me = ::geteuid();
  std::string above = path[0] == '/' ? std::string() : std::string(".");
  size_t start = path[0] == '/' ? 1 : 0;
  for (;;) {
    if (!above.empty()) {
      struct stat st {};
      if (::stat(above.c_str(), &st) != 0) {
        if (errno == ENOENT) return {};
        const int error = errno;
        return failed(error, "cannot look at " + above + ": " + std::strerror(error));
      }
      if (S_ISDIR(st.st_mode) && st.st_uid != me && st.st_uid != 0) return another_users(above, st.st_uid);
    }
    const size_t slash = path.find('/', start);
    if (slash == std::string::npos) return {};
    const std::string part = path.substr(start, slash - start);
    start = slash + 1;
    if (part.empty()) continue;
    above = above.empty() ? "/" + part : above == "." ? part
                                                      : above + "/" + part;
  }
}

// Drops group and other bits from the files of the user's own directly in the open folder `fd`.
// Its sub-folders are left as they are (the closed folder keeps everyone else out of them, and a
// folder given as a data folder may hold the user's other work); so are other users' files and
// symbolic links. The first error is kept.
int tighten_files_in(int fd, uid_t me) {
  const int listing = ::dup(fd);
  if (listing < 0) return errno;
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    const int error = errno;
    ::close(listing);
    return error;
  }
  ::rewinddir(dir);  // the copy shares the offset of an earlier listing of the folder
  int first = 0;
  while (const dirent* entry = ::readdir(dir)) {
    struct stat st {};
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != me || !S_ISREG(st.st_mode))
      continue;
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmodat(fd, entry->d_name, st.st_mode & 07700, 0) != 0 &&
        first == 0)
      first = errno;
  }
  ::closedir(dir);
  return first;
}

// Whether the open folder `fd` holds an entry of another account.
bool holds_others_entries(int fd, uid_t me) {
  const int listing = ::dup(fd);
  if (listing < 0) return false;
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return false;
  }
  ::rewinddir(dir);
  bool others = false;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    struct stat st {};
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_uid != me) {
      others = true;
      break;
    }
  }
  ::closedir(dir);
  return others;
}

// The checks of the existing folder `path`, and its tightening.
PrivateDirStatus settle(const std::string& path) {
  // Looked at through a descriptor, so that the folder checked is the folder changed.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOTDIR) return failed(error, path + " is not a folder");
    return failed(error, "cannot open " + path + ": " + std::strerror(error));
  }
  struct stat st {};
  PrivateDirStatus status;
  const uid_t me = ::geteuid();
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    status = failed(error, "cannot read the mode of " + path + ": " + std::strerror(error));
  } else if (st.st_uid != me) {
    status = another_users(path, st.st_uid);
  } else if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    // A folder others may enter: the program's own from an earlier release or a loose umask is
    // tightened with what it holds; a shared one is not the program's to close.
    if ((st.st_mode & S_ISVTX) != 0) {
      status = failed(EPERM, path +
                                 " is a shared folder (sticky, like /tmp): private data is kept only in a "
                                 "folder of its own; name a new folder below it");
    } else if (holds_others_entries(fd, me)) {
      status = failed(EPERM, path +
                                 " holds files of other users: private data is kept only in a folder of its "
                                 "own; name a new folder below it");
    } else if (::fchmod(fd, st.st_mode & S_IRWXU) != 0) {
      const int error = errno;
      status = failed(error, "cannot make " + path + " private: " + std::strerror(error));
    } else if (const int error = tighten_files_in(fd, me); error != 0) {
      status = failed(error, "cannot make the files in " + path + " private: " + std::strerror(error));
    }
  }
  ::close(fd);
  return status;
}

}  // namespace

PrivateDirStatus make_private_dir(const std::string& given) {
  if (given.empty()) return failed(EINVAL, "no folder named for private data");
  const std::string path = without_trailing_slashes(given);
  if (PrivateDirStatus above = check_folders_above(path); !above.ok()) return above;
  if (int error = make_missing(path)) return failed(error, "cannot create " + path + ": " + std::strerror(error));
  return settle(path);
}

PrivateDirStatus tighten_private_dir(const std::string& given) {
  if (given.empty()) return failed(EINVAL, "no folder named for private data");
  const std::string path = without_trailing_slashes(given);
  if (PrivateDirStatus above = check_folders_above(path); !above.ok()) return above;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int error = errno;
    return failed(error, "cannot open " + path + ": " + std::strerror(error));
  }
  return settle(path);
}

int tighten_private_file(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (st.st_uid != ::geteuid() || (st.st_mode & (S_IRWXG | S_IRWXO)) == 0) return 0;
  return ::fchmod(fd, st.st_mode & 07700) == 0 ? 0 : errno;
}

int tighten_private_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = tighten_private_file(fd);
  ::close(fd);
  return error;
}

bool make_private_subdir(const std::string& path) {
  if (::mkdir(path.c_str(), kPrivateDirMode) == 0) return true;
  struct stat st {};
  return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int open_private_file(const std::string& path, int flags) {
  return ::open(path.c_str(), flags | O_CREAT | O_CLOEXEC, kPrivateFileMode);
}

int open_private_file_at(int dir_fd, const char* name, int flags) {
  return ::openat(dir_fd, name, flags | O_CREAT | O_CLOEXEC, kPrivateFileMode);
}

}  // namespace platform
