/*
 * Removes directory trees and replaces single files on disk, reporting removal failures in Win32
 * terms. The tree removal works through open directory descriptors: the entry point opens the
 * root, a recursive helper empties it entry by entry relative to that descriptor, and the root
 * itself goes last, by its path. A failure below the root is noted in a shared result that is not
 * set back to success, and the work goes on.
 */
#include "backup_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/private_files.h"
#include "telvo/callframe.h"

namespace telvo {
namespace {

// Removes what directory `fd` holds (shown as `path` in reports); `result` collects failures.
void delete_contents(int fd, const std::string& path, HRESULT* result) {
  // closedir also closes the descriptor its stream was made from, so the listing runs on a
  // duplicate and `fd` stays open for the unlinkat and openat calls.
  int listing = ::dup(fd);
  DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
  if (!dir) {
    if (listing >= 0) ::close(listing);
    *result = ReportWin32Error("FindFirstFile", CLSID_Telvo10Offline);
    return;
  }
  // Subdirectories wait until the listing is closed, so the recursion holds one descriptor per
  // level and not two.
  std::vector<std::string> directories;
  directories.reserve(10);
  while (dirent* e = ::readdir(dir)) {
    const char* name = e->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    struct stat st;
    // A symbolic link to a directory is not S_ISDIR here, so it falls through to unlinkat and its
    // target is left alone.
    if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
      directories.emplace_back(name);
      continue;
    }
    if (::unlinkat(fd, name, 0) != 0) *result = ReportWin32Error("DeleteFile", CLSID_Telvo10Offline);
  }
  ::closedir(dir);
  for (const std::string& name : directories) {
    const std::string sub = JoinPath(path, name.c_str());
    int subfd = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (subfd >= 0) {
      struct stat st;
      // A directory we may not write into is made writable first, as its read-only flag is cleared.
      if (::fstat(subfd, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU) ::fchmod(subfd, st.st_mode | S_IRWXU);
      delete_contents(subfd, sub, result);
      ::close(subfd);
    } else if (errno == EACCES) {
      ::fchmodat(fd, name.c_str(), S_IRWXU, 0);  // not a link: opened with O_NOFOLLOW above
      subfd = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (subfd >= 0) {
        delete_contents(subfd, sub, result);
        ::close(subfd);
      }
    }
    // Tried even when the directory could not be opened: an empty one can still go, and one with
    // remains fails here and is reported.
    if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0) *result = ReportWin32Error("RemoveDirectory", CLSID_Telvo10Offline);
  }
}

}  // namespace

std::string JoinPath(const std::string& directory, const char* name) {
  if (directory.empty() || directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

bool ReplaceFile(const std::string& path, const std::string& bytes) {
  const platform::AtomicWriteStatus status = platform::write_file_atomically(path, bytes, platform::kPrivateFileMode);
  if (status.ok()) return true;
  errno = status.error;
  return false;
}

HRESULT DeleteDirectoryTree(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) {
    struct stat st;
    // lstat keeps the chmod to a real directory, for chmod itself would follow a link.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ::chmod(path.c_str(), st.st_mode | S_IRWXU);
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd < 0) return ReportWin32Error("FindFirstFile", CLSID_Telvo10Offline);
  struct stat st;
  if (::fstat(fd, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU) ::fchmod(fd, st.st_mode | S_IRWXU);
  HRESULT result = S_OK;
  delete_contents(fd, path, &result);
  ::close(fd);
  if (::rmdir(path.c_str()) != 0) return ReportWin32Error("RemoveDirectory", CLSID_Telvo10Offline);
  return result;
}

namespace testing {
void set_replace_step_hook(void (*hook)(int)) { platform::testing::set_atomic_write_step_hook(hook); }
}  // namespace testing

}  // namespace telvo
