#include "platform/private_files.h"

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

PrivateDirStatus failed(int error, std::string message) { return {error, std::move(message)}; }

}  // namespace

PrivateDirStatus make_private_dir(const std::string& given) {
  if (given.empty()) return failed(EINVAL, "no folder named for private data");
  const std::string path = without_trailing_slashes(given);
  if (int error = make_missing(path)) return failed(error, "cannot create " + path + ": " + std::strerror(error));
  // Looked at through a descriptor, so that the folder checked is the folder changed.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOTDIR) return failed(error, path + " is not a folder");
    return failed(error, "cannot open " + path + ": " + std::strerror(error));
  }
  struct stat st {};
  PrivateDirStatus status;
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    status = failed(error, "cannot read the mode of " + path + ": " + std::strerror(error));
  } else if (st.st_uid != ::geteuid()) {
    status = failed(EPERM, path + " belongs to another user (uid " + std::to_string(st.st_uid) +
                               "): private data is kept only in a folder of the user's own");
    status.foreign = true;
  } else if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(fd, st.st_mode & S_IRWXU) != 0) {
    const int error = errno;
    status = failed(error, "cannot make " + path + " private: " + std::strerror(error));
  }
  ::close(fd);
  return status;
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
