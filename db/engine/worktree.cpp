// The working tree below the working path: path composition, file copies between its
// directories, the in-use markers, the base tree and the advisory lock of the working path.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "admin.h"
#include "admin_test_support.h"
#include "platform/private_files.h"

namespace {

constexpr size_t kBlock = 4096;
constexpr const char* kDbmMarker = "dbmfiles_in_use";

// The advisory lock of the working path: an exclusive flock on its directory, released by the
// kernel when the process ends, however it ends.
struct Lock {
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
};
Lock g_lock;
Lock g_previous;

void release(Lock& lock) {
  if (lock.fd < 0) return;
  ::flock(lock.fd, LOCK_UN);
  ::close(lock.fd);
  lock = Lock{};
}

// Injected copy fault for tests: kind and the block after which it strikes.
recstore_copy_fault g_fault = RECSTORE_COPY_FAULT_NONE;
long g_fault_block = 0;
void (*g_copy_hook)(long block) = nullptr;
void (*g_compare_hook)(const std::string& a, const std::string& b) = nullptr;

std::string W() { return recstore__working_path(); }

void make_dir(const std::string& path) { platform::make_private_subdir(path); }

// Reads up to kBlock bytes; -1 on a read error.
ssize_t read_block(int fd, char* buffer, long block_number) {
  if (g_copy_hook) g_copy_hook(block_number);
  if (g_fault == RECSTORE_COPY_FAULT_READ && block_number >= g_fault_block) return -1;
  size_t got = 0;
  while (got < kBlock) {
    ssize_t n = ::read(fd, buffer + got, kBlock - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

// Writes all of `size` bytes, repeating partial writes; false when a write fails or stalls.
bool write_block(int fd, const char* buffer, size_t size, long block_number) {
  if (g_fault == RECSTORE_COPY_FAULT_SHORT_WRITE && block_number >= g_fault_block) size /= 2;
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, buffer + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return g_fault != RECSTORE_COPY_FAULT_SHORT_WRITE || block_number < g_fault_block;
}

// Copies `source` into a new temporary file beside `destination`. Returns the block count and
// the temporary's name, or -1 (nothing left behind); a source over the limit yields limit + 1
// and no temporary.
long copy_to_temporary(const std::string& source, const std::string& destination, int* opened, long limit,
                       std::string* temporary) {
  if (opened) *opened = 0;
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return -1;
  if (opened) *opened = 1;
  std::string temp = destination + ".copy-XXXXXX";
  int out = ::mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    ::close(in);
    return -1;
  }
  char buffer[kBlock];
  long n = 0;
  bool ok = true;
  for (;;) {
    ssize_t got = read_block(in, buffer, n);
    if (got < 0) {
      ok = false;
      break;
    }
    if (got == 0) break;
    if (n >= limit) {  // over the limit: counted, never installed
      ++n;
      ok = false;
      break;
    }
    if (!write_block(out, buffer, static_cast<size_t>(got), n)) {
      ok = false;
      break;
    }
    ++n;
    if (static_cast<size_t>(got) < kBlock) break;
  }
  if (ok && ::fsync(out) != 0) ok = false;
  if (::close(out) != 0) ok = false;
  ::close(in);
  if (!ok) {
    ::unlink(temp.c_str());
    return n > limit ? n : -1;
  }
  *temporary = temp;
  return n;
}

// Removes what a killed database library may have left beside a file that was replaced: its
// rollback journal (which would otherwise be played back into the new file).
void remove_journals(const std::string& file) { ::unlink((file + "-journal").c_str()); }

}  // namespace

void recstore__set_copy_fault_for_tests(recstore_copy_fault fault, long after_blocks) {
  g_fault = fault;
  g_fault_block = after_blocks;
}

void recstore__set_copy_hook_for_tests(void (*hook)(long block)) { g_copy_hook = hook; }

void recstore__set_compare_hook_for_tests(void (*hook)(const std::string& a, const std::string& b)) {
  g_compare_hook = hook;
}

std::string recstore__make_run_path(const std::string& name, const std::string& sub) {
  return W() + "/recstore/" + name + "/" + sub + "/";
}

std::string recstore__run_dir(int a) { return W() + "/recstore" + recstore__db_path(a) + "/run/"; }
std::string recstore__wait_dir(int a) { return W() + "/recstore" + recstore__db_path(a) + "/wait/"; }
std::string recstore__version_dir(const char* version, const char* db_path) {
  return W() + "/" + version + db_path;
}

int recstore__file_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? 0 : -1;
}

long recstore__copy_file(const std::string& source, const std::string& destination, int* opened, long limit) {
  std::string temp;
  long n = copy_to_temporary(source, destination, opened, limit, &temp);
  if (temp.empty()) return n;
  if (::rename(temp.c_str(), destination.c_str()) != 0) {
    ::unlink(temp.c_str());
    return -1;
  }
  return n;
}

bool recstore__same_file(const std::string& a, const std::string& b) {
  // A file beside a rollback journal may not hold what it will hold after the journal is played
  // back: never taken as settled.
  if (recstore__file_exists(a + "-journal") == 0 || recstore__file_exists(b + "-journal") == 0) return false;
  int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
  if (fa < 0) return false;
  int fb = ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
  if (fb < 0) {
    ::close(fa);
    return false;
  }
  if (g_compare_hook) g_compare_hook(a, b);
  struct stat sa, sb;
  bool same = ::fstat(fa, &sa) == 0 && ::fstat(fb, &sb) == 0 && S_ISREG(sa.st_mode) && S_ISREG(sb.st_mode) &&
              sa.st_size == sb.st_size;
  // Compared byte for byte: sizes and times cannot tell two states of a database file apart.
  static thread_local std::vector<char> ba(1 << 16), bb(1 << 16);
  while (same) {
    ssize_t na = ::read(fa, ba.data(), ba.size());
    if (na <= 0) {
      same = na == 0;
      break;
    }
    ssize_t got = 0;
    while (got < na) {
      ssize_t nb = ::read(fb, bb.data() + got, static_cast<size_t>(na - got));
      if (nb <= 0) break;
      got += nb;
    }
    same = got == na && std::memcmp(ba.data(), bb.data(), static_cast<size_t>(na)) == 0;
  }
  ::close(fa);
  ::close(fb);
  return same;
}

bool recstore__same_file_set(const std::string& from, const std::string& to, const std::vector<std::string>& names) {
  for (const std::string& name : names)
    if (!recstore__same_file(from + name, to + name)) return false;
  return true;
}

int recstore__copy_file_set(const std::string& from, const std::string& to, const std::vector<std::string>& names) {
  // A file the destination holds already unchanged needs no second copy (nor its sync); the
  // others are copied beside their places first and renamed into them together.
  std::vector<std::string> changed;
  for (const std::string& name : names)
    if (!recstore__same_file(from + name, to + name)) changed.push_back(name);
  std::vector<std::string> temps;
  bool ok = true;
  for (const std::string& name : changed) {
    std::string temp;
    if (copy_to_temporary(from + name, to + name, nullptr, RECSTORE_COPY_LIMIT, &temp) < 0 || temp.empty()) {
      ok = false;
      break;
    }
    temps.push_back(temp);
  }
  for (size_t i = 0; ok && i < temps.size(); ++i) {
    if (::rename(temps[i].c_str(), (to + changed[i]).c_str()) != 0) ok = false;
    else temps[i].clear();
    remove_journals(to + changed[i]);
  }
  for (const std::string& temp : temps)
    if (!temp.empty()) ::unlink(temp.c_str());
  return ok ? 0 : -1;
}

namespace {

std::string dbm_marker() { return recstore__run_dir(0) + kDbmMarker; }
std::string dbm_saved_dir() { return recstore__dbm_saved_dir(); }

bool create_empty_file(const std::string& path) {
  int fd = platform::open_private_file(path, O_WRONLY | O_TRUNC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

}  // namespace

std::string recstore__dbm_saved_dir() {
  return W() + "/" + recstore__db_version_name(0) + recstore__db_path(0) + "/";
}

bool recstore__dbm_in_use() { return recstore__file_exists(dbm_marker()) == 0; }

int recstore__dbm_mark_in_use() {
  create_empty_file(dbm_marker());
  return 0;
}

int recstore__dbm_check_in_use() {
  recstore__count_dbm_use();
  if (recstore__file_exists(dbm_marker()) != 0) return create_empty_file(dbm_marker()) ? 0 : -1;
  // Not released at the end of its last use: the saved copy is the last consistent state.
  return recstore__copy_file_set(dbm_saved_dir(), recstore__run_dir(0), recstore__db_files(0));
}

int recstore__dbm_release() {
  if (recstore__copy_file_set(recstore__run_dir(0), dbm_saved_dir(), recstore__db_files(0)) != 0) return -1;
  return ::unlink(dbm_marker().c_str()) == 0 ? 0 : -1;
}

int recstore__create_work_tree(netdb::Task& task) {
  const std::string w = W();
  for (const char* sub : {"", "/transfer", "/prot", "/recstore", "/recstore/dbm", "/recstore/dbm/run"})
    make_dir(w + sub);
  const std::string saved_parent = w + "/" + recstore__db_version_name(0);
  make_dir(saved_parent);
  make_dir(saved_parent + recstore__db_path(0));
  if (recstore__write_builtin_files(0, recstore__run_dir(0), false) != 0) return -1;
  if (recstore__write_builtin_files(0, dbm_saved_dir(), false) != 0) return -1;
  if (recstore__dbm_open(task) != 0) return -1;
  if (recstore__dbm_initialise(task) != 0) return -1;
  return recstore__dbm_fill(task) == 0 ? 0 : -1;
}

int recstore__lock_working_path(const std::string& path) {
  make_dir(path);
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return -1;
  }
  if (g_lock.fd >= 0 && g_lock.device == st.st_dev && g_lock.inode == st.st_ino) {
    ::close(fd);
    return 0;  // held already
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? 1 : -1;
  }
  release(g_previous);
  g_previous = g_lock;
  g_lock = Lock{fd, st.st_dev, st.st_ino};
  return 0;
}

void recstore__unlock_previous_working_path() { release(g_previous); }

void recstore__unlock_working_path() {
  release(g_previous);
  release(g_lock);
}
