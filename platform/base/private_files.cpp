#include "platform/private_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstring>
#include <deque>
#include <vector>

namespace platform {
namespace {

std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

PrivateDirStatus failed(int error, std::string message) {
  PrivateDirStatus status;
  status.error = error;
  status.message = std::move(message);
  return status;
}

// A refusal of the folder `path` for another reason than a system error.
PrivateDirStatus refused(PrivateDirStatus::Why why, const std::string& path, std::string message) {
  PrivateDirStatus status = failed(EPERM, std::move(message));
  status.why = why;
  status.subject = path;
  return status;
}

PrivateDirStatus another_users(const std::string& path, uid_t uid, const char* what = "") {
  PrivateDirStatus status =
      refused(PrivateDirStatus::Why::OtherAccount, path,
              path + " belongs to another user (uid " + std::to_string(uid) + ")" + what +
                  ": private data is kept only in a folder of the user's own");
  status.foreign = true;
  status.foreign_folder = path;
  status.owner = uid;
  return status;
}

// Whether an account other than the user (or root) may rename or replace what the folder holds:
// one that others or a group other than the user's may write, unless it is sticky (there only an
// entry's owner, the folder's and root may). A sticky folder's entries are checked by their owners.
bool others_may_change(const struct stat& st) {
  if ((st.st_mode & S_ISVTX) != 0) return false;
  if ((st.st_mode & S_IWOTH) != 0) return true;
  return (st.st_mode & S_IWGRP) != 0 && st.st_gid != ::getegid();
}

// Links followed on one path at most, as the kernel counts them.
constexpr int kMostLinks = 40;

// One folder reached on the way: opened without following a link, so that what was checked is
// what is used.
struct Reached {
  int fd = -1;
  std::string shown;  // the way it was reached, for messages
  std::string name;   // its name in the folder before it on the way ("" for the root)
  struct stat st {};
};

// The walk of a path as the kernel takes it: every folder on the way, and every link on it with the
// folders its target leads through, must belong to the user or to root, and none may let another
// account change what it holds. It ends at the first name that is missing: those below are the
// ones to make (in a folder of the way, so of the user's or root's).
class Walk {
 public:
  Walk() = default;
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;
  ~Walk() {
    for (const Reached& r : folders_) ::close(r.fd);
  }

  PrivateDirStatus run(const std::string& path) {
    std::deque<std::string> names;
    std::string absolute = path;
    if (path[0] != '/') {
      // A relative path is taken from the working folder: the folders above it decide too.
      char here[PATH_MAX];
      if (!::getcwd(here, sizeof here)) {
        const int error = errno;
        return failed(error, "cannot look at the working folder for " + path + ": " + std::strerror(error));
      }
      absolute = std::string(here) + "/" + path;
    }
    split(absolute, names);
    const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
      const int error = errno;
      return failed(error, std::string("cannot look at /: ") + std::strerror(error));
    }
    folders_.push_back({root, "/", "", {}});
    if (::fstat(root, &folders_.back().st) != 0) {
      const int error = errno;
      return failed(error, "cannot look at /: " + std::string(std::strerror(error)));
    }
    int links = 0;
    while (!names.empty()) {
      const std::string name = std::move(names.front());
      names.pop_front();
      if (name.empty() || name == ".") continue;
      if (name == "..") {
        if (!missing_.empty())
          missing_.pop_back();
        else if (folders_.size() > 1) {
          ::close(folders_.back().fd);
          folders_.pop_back();
        }
        continue;
      }
      if (!missing_.empty()) {
        missing_.push_back(name);
        continue;
      }
      const Reached& at = folders_.back();
      const std::string shown = below(at.shown, name);
      if (others_may_change(at.st))
        return refused(PrivateDirStatus::Why::OthersWrite, at.shown,
                       at.shown +
                           " may be changed by other accounts (written by its group or by all, not sticky): "
                           "private data is kept only below folders of the user's own");
      struct stat st {};
      if (::fstatat(at.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        if (error == ENOENT) {
          missing_.push_back(name);
          continue;
        }
        return failed(error, "cannot look at " + shown + ": " + std::strerror(error));
      }
      const uid_t me = ::geteuid();
      if (S_ISLNK(st.st_mode)) {
        // The link counts by its own owner (another could put another in its place) and its
        // target by the folders it leads through.
        if (st.st_uid != me && st.st_uid != 0) return another_users(shown, st.st_uid, ", a link on the way");
        if (++links > kMostLinks) return failed(ELOOP, "cannot follow " + shown + ": " + std::strerror(ELOOP));
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(at.fd, name.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) {
          const int error = n < 0 ? errno : ENAMETOOLONG;
          return failed(error, "cannot read the link " + shown + ": " + std::strerror(error));
        }
        target.resize(static_cast<size_t>(n));
        if (target[0] == '/')
          while (folders_.size() > 1) {
            ::close(folders_.back().fd);
            folders_.pop_back();
          }
        std::deque<std::string> leads;
        split(target, leads);
        names.insert(names.begin(), leads.begin(), leads.end());
        continue;
      }
      if (!S_ISDIR(st.st_mode)) {
        if (names_left(names)) return failed(ENOTDIR, "cannot create " + path + ": " + std::strerror(ENOTDIR));
        return failed(ENOTDIR, path + " is not a folder");
      }
      if (st.st_uid != me && st.st_uid != 0) return another_users(shown, st.st_uid);
      if (PrivateDirStatus pushed = enter(name, shown, st); !pushed.ok()) return pushed;
    }
    return {};
  }

  // Makes the missing folders 0700, one below the other.
  PrivateDirStatus make_missing(const std::string& path) {
    while (!missing_.empty()) {
      const std::string name = std::move(missing_.front());
      missing_.pop_front();
      const Reached& at = folders_.back();
      const std::string shown = below(at.shown, name);
      if (::mkdirat(at.fd, name.c_str(), kPrivateDirMode) != 0 && errno != EEXIST) {
        const int error = errno;
        return failed(error, "cannot create " + path + ": " + std::strerror(error));
      }
      // One made meanwhile by someone else is taken only as a folder of the user's own.
      struct stat st {};
      if (::fstatat(at.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
        return failed(EEXIST, "cannot create " + path + ": " + shown + " was made meanwhile as something else");
      if (st.st_uid != ::geteuid()) return another_users(shown, st.st_uid);
      if (PrivateDirStatus pushed = enter(name, shown, st); !pushed.ok()) return pushed;
    }
    return {};
  }

  bool complete() const { return missing_.empty(); }

  // The folder the path leads to, opened for reading its entries and changing its mode.
  int open_last(std::string* shown) const {
    const Reached& last = folders_.back();
    *shown = last.shown;
    const int fd = folders_.size() == 1 ? ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                        : ::openat(folders_[folders_.size() - 2].fd, last.name.c_str(),
                                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_dev != last.st.st_dev || st.st_ino != last.st.st_ino) {
      ::close(fd);
      errno = ESTALE;
      return -1;
    }
    return fd;
  }

 private:
  static void split(const std::string& path, std::deque<std::string>& names) {
    size_t start = 0;
    for (;;) {
      const size_t slash = path.find('/', start);
      names.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
      if (slash == std::string::npos) return;
      start = slash + 1;
    }
  }
  static bool names_left(const std::deque<std::string>& names) {
    for (const std::string& n : names)
      if (!n.empty() && n != ".") return true;
    return false;
  }
  static std::string below(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
  }
  PrivateDirStatus enter(const std::string& name, const std::string& shown, const struct stat& seen) {
    const int fd = ::openat(folders_.back().fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      return failed(error, "cannot look at " + shown + ": " + std::strerror(error));
    }
    Reached reached{fd, shown, name, {}};
    if (::fstat(fd, &reached.st) != 0 || reached.st.st_dev != seen.st_dev || reached.st.st_ino != seen.st_ino) {
      ::close(fd);
      return failed(ESTALE, shown + " was changed while it was looked at");
    }
    folders_.push_back(std::move(reached));
    return {};
  }

  std::vector<Reached> folders_;
  std::deque<std::string> missing_;
};

// What the open folder `fd` holds, as far as its tightening goes: whether an entry is another
// account's, and the user's own files directly in it (symbolic links and sub-folders are left: the
// closed folder keeps everyone else out of them, and a folder given as a data folder may hold the
// user's other work). 0, or the error of listing it.
int list_entries(int fd, uid_t me, bool* others, std::vector<std::string>* loose_files) {
  const int listing = ::dup(fd);
  if (listing < 0) return errno;
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    const int error = errno;
    ::close(listing);
    return error;
  }
  ::rewinddir(dir);  // the copy shares the offset of an earlier listing of the folder
  *others = false;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    struct stat st {};
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    if (st.st_uid != me) {
      *others = true;
    } else if (S_ISREG(st.st_mode) && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
      loose_files->push_back(entry->d_name);
    }
    errno = 0;
  }
  const int error = errno;
  ::closedir(dir);
  return error;
}

// The checks of the folder the path led to (open as `fd`), and its tightening.
PrivateDirStatus settle(int fd, const std::string& path) {
  struct stat st {};
  const uid_t me = ::geteuid();
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    return failed(error, "cannot read the mode of " + path + ": " + std::strerror(error));
  }
  if (st.st_uid != me) return another_users(path, st.st_uid);
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) == 0) return {};
  // A folder others may enter: the program's own from an earlier release or a loose umask is
  // tightened with what it holds; a shared one is not the program's to close.
  if ((st.st_mode & S_ISVTX) != 0)
    return refused(PrivateDirStatus::Why::Shared, path,
                   path +
                       " is a shared folder (sticky, like /tmp): private data is kept only in a "
                       "folder of its own; name a new folder below it");
  bool others = false;
  std::vector<std::string> loose_files;
  if (const int error = list_entries(fd, me, &others, &loose_files); error != 0)
    return failed(error, "cannot read what " + path + " holds, to make it private: " + std::strerror(error));
  if (others)
    return refused(PrivateDirStatus::Why::OthersFiles, path,
                   path +
                       " holds files of other users: private data is kept only in a folder of its "
                       "own; name a new folder below it");
  if (::fchmod(fd, st.st_mode & S_IRWXU) != 0) {
    const int error = errno;
    return failed(error, "cannot make " + path + " private: " + std::strerror(error));
  }
  int first = 0;
  for (const std::string& name : loose_files) {
    struct stat file {};
    if (::fstatat(fd, name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(file.st_mode) || file.st_uid != me)
      continue;
    if (::fchmodat(fd, name.c_str(), file.st_mode & 07700, 0) != 0 && first == 0) first = errno;
  }
  if (first != 0) return failed(first, "cannot make the files in " + path + " private: " + std::strerror(first));
  return {};
}

PrivateDirStatus prepare(const std::string& given, bool make) {
  if (given.empty()) return failed(EINVAL, "no folder named for private data");
  const std::string path = without_trailing_slashes(given);
  Walk walk;
  if (PrivateDirStatus walked = walk.run(path); !walked.ok()) return walked;
  if (!walk.complete()) {
    if (!make) return failed(ENOENT, "cannot open " + path + ": " + std::strerror(ENOENT));
    if (PrivateDirStatus made = walk.make_missing(path); !made.ok()) return made;
  }
  std::string shown;
  const int fd = walk.open_last(&shown);
  if (fd < 0) {
    const int error = errno;
    return failed(error, "cannot open " + path + ": " + std::strerror(error));
  }
  PrivateDirStatus status = settle(fd, path);
  ::close(fd);
  return status;
}

}  // namespace

PrivateDirStatus make_private_dir(const std::string& path) { return prepare(path, true); }

PrivateDirStatus check_private_dir(const std::string& given) {
  if (given.empty()) return failed(EINVAL, "no folder named for private data");
  const std::string path = without_trailing_slashes(given);
  Walk walk;
  if (PrivateDirStatus walked = walk.run(path); !walked.ok()) return walked;
  if (!walk.complete()) return failed(ENOENT, "cannot open " + path + ": " + std::strerror(ENOENT));
  std::string shown;
  const int fd = walk.open_last(&shown);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    return failed(error, "cannot open " + path + ": " + std::strerror(error));
  }
  ::close(fd);
  if (st.st_uid != ::geteuid() && st.st_uid != 0) return another_users(path, st.st_uid);
  if ((st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && st.st_gid != ::getegid())) {
    const bool sticky = (st.st_mode & S_ISVTX) != 0;
    const char* why = sticky ? " is a shared folder (sticky, like /tmp)"
                             : " may be changed by other accounts (written by its group or by all)";
    return refused(sticky ? PrivateDirStatus::Why::Shared : PrivateDirStatus::Why::OthersWrite, path,
                   path + why + ": private data is kept only in a folder of the user's own");
  }
  return {};
}

PrivateDirStatus tighten_private_dir(const std::string& path) { return prepare(path, false); }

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

int write_private_file(const std::string& path, std::string_view bytes) {
  const int fd = open_private_file(path, O_WRONLY | O_TRUNC);
  if (fd < 0) return errno;
  int error = tighten_private_file(fd);
  for (size_t done = 0; error == 0 && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      error = n < 0 ? errno : EIO;
    else
      done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace platform
