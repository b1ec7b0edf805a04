// Zip archives over libzip.
//
// Writing: FrvZip builds the archive in a temporary file ("<folder>/.nuv<random>") beside the
// target, flushes it and renames it over the target, so a failure at any point leaves an
// existing archive untouched and no partial file behind. Files are read through a source of
// our own, which is where a test can inject a failing read.
//
// Reading: names are checked before anything is unpacked; an archive holding an absolute name
// or a ".." component is refused as a whole, and entries are written below the target folder one
// component at a time without following symbolic links. An entry stream decompresses on the caller's
// thread as it is read; one process-wide slot keeps to one entry stream at a time, which
// callers (uploads from archives) rely on.
#include "frvtools/zip.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "file_util.h"
#include "frvtools/error.h"
#include "frvtools/zip_testing.h"
#include "platform/atomic_file.h"
#include "platform/trace.h"
#include "telvo_calls.h"
#include "frvtools/startup.h"

namespace com = platform::com;
using com::DWORD;
using com::E_FAIL;
using com::E_NOTIMPL;
using com::E_POINTER;
using com::FAILED;
using com::HRESULT;
using com::REFIID;
using com::S_FALSE;
using com::S_OK;
using com::SUCCEEDED;
using com::ULONG;
using frvtools::files::hresult_from_errno;

namespace {

// Size of the path buffers that callers hand in, the terminating zero included, so the longest
// path that fits has 259 characters.
constexpr size_t kPathSize = 260;
constexpr const char* kZipFailed = "The archive file could not be created.";

platform::TraceChannel zip_channel() {
  static const platform::TraceChannel ch = platform::trace_register("frvtools.zip");
  return ch;
}
platform::TraceChannel unzip_channel() {
  static const platform::TraceChannel ch = platform::trace_register("frvtools.unzip");
  return ch;
}
// Guards g_read_fault, which a test may replace while an archive is being written.
std::mutex g_fault_mu;
std::function<bool(const std::string&)> g_read_fault;

// The hook runs with the lock held, so it must not call set_zip_read_fault itself: the mutex is
// not recursive. With no hook set, no fault is reported.
bool read_fault(const std::string& entry) {
  std::lock_guard lock(g_fault_mu);
  return g_read_fault && g_read_fault(entry);
}

std::string join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Turns "a\b" into "a/b", so that the code after it has one separator to split on.
std::string slashes(std::string name) {
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

// ---- Writing -------------------------------------------------------------------------------

// A libzip source reading one file of the folder being packed.
struct FileSource {
  std::string path;
  std::string entry;
  // The attributes lstat gave when the file was listed. ZIP_SOURCE_STAT answers from them, because
  // libzip may ask for them while the file is not open.
  struct stat st{};
  int fd = -1;
  zip_error_t error{};

  // libzip drives the object through this one function. A command that fails returns -1, after
  // which libzip fetches the stored cause with ZIP_SOURCE_ERROR. ZIP_SOURCE_FREE deletes the
  // object, so it has to come from new.
  static zip_int64_t callback(void* user, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    auto* self = static_cast<FileSource*>(user);
    switch (cmd) {
      case ZIP_SOURCE_OPEN: {
        // The file was a regular one when it was listed; it may have been replaced since. A link
        // is not followed and a FIFO or device does not block the writer: only a regular file is
        // read.
        self->fd = ::open(self->path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (self->fd < 0) return self->fail(ZIP_ER_OPEN, errno);
        struct stat now{};
        // The check is made on the open descriptor and not on the path, so it concerns the very
        // file that the reads will use.
        if (::fstat(self->fd, &now) != 0 || !S_ISREG(now.st_mode)) {
          ::close(self->fd);
          self->fd = -1;
          return self->fail(ZIP_ER_OPEN, EINVAL);
        }
        return 0;
      }
      case ZIP_SOURCE_READ: {
        if (read_fault(self->entry)) return self->fail(ZIP_ER_READ, EIO);
        ssize_t n = ::read(self->fd, data, length);
        if (n < 0) return self->fail(ZIP_ER_READ, errno);
        // A short count is passed on as it is, and 0 tells libzip that the data has ended.
        return n;
      }
      case ZIP_SOURCE_CLOSE:
        if (self->fd >= 0) ::close(self->fd);
        // Forgetting the number keeps ZIP_SOURCE_FREE from closing it a second time, when it could
        // already belong to another file.
        self->fd = -1;
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = static_cast<zip_uint64_t>(self->st.st_size);
        st->mtime = self->st.st_mtime;
        // libzip uses just the fields flagged here. The others stay as zip_stat_init left them.
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(*st);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&self->error, data, length);
      case ZIP_SOURCE_FREE:
        if (self->fd >= 0) ::close(self->fd);
        zip_error_fini(&self->error);
        delete self;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        // The argument list is variadic and ends at the -1, which has to stay last when a command
        // is added.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
      default:
        return self->fail(ZIP_ER_OPNOTSUPP, 0);
    }
  }

  // Keeps the cause for the later ZIP_SOURCE_ERROR and returns -1, so a command can fail in one
  // return statement.
  zip_int64_t fail(int ze, int sys) {
    zip_error_set(&error, ze, sys);
    return -1;
  }
};

// Adds the file or folder `name` (relative to root) and, for a folder, everything below it.
// False with a trace when something cannot be read or added.
bool add_item(zip_t* za, const std::string& root, const std::string& name, std::set<std::string>& added) {
  std::string path = join(root, name);
  struct stat st{};
  // With lstat a symbolic link is seen as the link itself. It is then neither a folder nor a
  // regular file and is left out below, so a link to a parent folder cannot make the recursion
  // endless.
  if (::lstat(path.c_str(), &st) != 0) {
    platform::trace(zip_channel(), 1, "cannot read %s: %s", path.c_str(), std::strerror(errno));
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    // "docs" and "docs/" both become "docs/", so the set sees them as one folder. The slash is
    // also what marks a folder entry in a zip, and it serves as the prefix of the children, as in
    // "docs/a.txt".
    std::string dir_entry = name.back() == '/' ? name : name + "/";
    // A folder named twice is added once but still walked again; the files met the second time are
    // dropped by the same set further down.
    if (added.insert(dir_entry).second && zip_dir_add(za, dir_entry.c_str(), ZIP_FL_ENC_UTF_8) < 0) {
      platform::trace(zip_channel(), 1, "cannot add %s: %s", dir_entry.c_str(), zip_strerror(za));
      return false;
    }
    DIR* d = ::opendir(path.c_str());
    if (!d) {
      platform::trace(zip_channel(), 1, "cannot list %s: %s", path.c_str(), std::strerror(errno));
      return false;
    }
    // The names are collected and the folder closed before the recursion, so the depth of the tree
    // does not add open descriptors. Sorting makes the order of the entries independent of the
    // order in which the file system lists them.
    std::vector<std::string> children;
    while (dirent* e = ::readdir(d)) {
      std::string child = e->d_name;
      if (child != "." && child != "..") children.push_back(child);
    }
    ::closedir(d);
    std::sort(children.begin(), children.end());
    for (const std::string& child : children)
      if (!add_item(za, root, dir_entry + child, added)) return false;
    return true;
  }
  if (!S_ISREG(st.st_mode)) return true;  // links and devices are not packed
  // Packing "docs" and then "docs/a.txt" meets the file twice; the second meeting counts as
  // success and adds nothing.
  if (!added.insert(name).second) return true;
  // Owned here until zip_source_function succeeds. From then on the source owns it and deletes it
  // through ZIP_SOURCE_FREE, which is why it is deleted by hand just in the branch where no source
  // was made.
  auto* src_state = new FileSource{path, name, st};
  zip_error_init(&src_state->error);
  zip_source_t* src = zip_source_function(za, FileSource::callback, src_state);
  if (!src) {
    zip_error_fini(&src_state->error);
    delete src_state;
    return false;
  }
  // This registers the file without reading its contents. libzip opens and reads the sources
  // during zip_close, so a file that cannot be read makes write_archive fail there and not here.
  zip_int64_t index = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (index < 0) {
    // A failed zip_file_add leaves the source with the caller. Freeing it also deletes src_state,
    // so src_state must not be deleted here as well.
    zip_source_free(src);
    platform::trace(zip_channel(), 1, "cannot add %s: %s", name.c_str(), zip_strerror(za));
    return false;
  }
  zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
  return true;
}

// Packs into the temporary file `temp` (an empty file libzip replaces on close).
bool write_archive(const std::string& temp, const std::string& root, int count, const char* const* names) {
  int err = 0;
  zip_t* za = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!za) {
    platform::trace(zip_channel(), 1, "cannot create %s (libzip error %d)", temp.c_str(), err);
    return false;
  }
  // Shared by all the names of one call, so that overlapping names do not add an entry twice.
  std::set<std::string> added;
  for (int i = 0; i < count; ++i) {
    if (!add_item(za, root, slashes(names[i]), added)) {
      // Drops the archive with the sources added so far and writes nothing.
      zip_discard(za);
      return false;
    }
  }
  // The packing itself happens here. On success the handle is gone; on failure it is still valid,
  // which allows its error text to be read and requires the zip_discard.
  if (zip_close(za) != 0) {
    platform::trace(zip_channel(), 1, "cannot write %s: %s", temp.c_str(), zip_strerror(za));
    zip_discard(za);
    return false;
  }
  return true;
}

// Does the work for both FrvZip and FrvZip2, which differ in how they report a failure. A null
// `names` is accepted when count is 0.
HRESULT zip_folder(const char* archive, const char* root, int count, const char* const* names) {
  if (!archive || !root || count < 0 || (count > 0 && !names)) return E_POINTER;
  // The names are all checked before the temporary file is made, so one refused name means that
  // nothing is packed.
  for (int i = 0; i < count; ++i) {
    if (!names[i] || !frvtools::files::is_confined_name(names[i])) {
      platform::trace(zip_channel(), 1, "refusing to pack %s", names[i] ? names[i] : "(null)");
      return E_FAIL;
    }
  }
  // Written beside the target and renamed over it when complete, so a failed or killed writer
  // leaves the old archive.
  platform::AtomicFile file(archive, 0600);
  if (!file.ok()) {
    platform::trace(zip_channel(), 1, "%s", file.status().message.c_str());
    return E_FAIL;
  }
  // Leaving without commit keeps the existing archive as it was.
  if (!write_archive(file.temp_path(), root, count, names)) return E_FAIL;
  if (!file.commit()) {
    platform::trace(zip_channel(), 1, "%s", file.status().message.c_str());
    return E_FAIL;
  }
  return S_OK;
}

// ---- Reading -------------------------------------------------------------------------------

// An archive opened for reading, closed at the end of the scope.
struct Reader {
  zip_t* za = nullptr;
  int error = 0;
  // When the open fails, za stays null and error holds the libzip code, so users must test za
  // before anything else.
  explicit Reader(const char* path) { za = zip_open(path, ZIP_RDONLY, &error); }
  ~Reader() {
    if (za) zip_discard(za);
  }
  // A copy would discard the same handle a second time.
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
};

// Gives the wall-clock time as a FILETIME: an entry whose time is 12:30:46 in the local zone
// becomes 12:30:00, whatever the zone, because timegm reads the local fields as if they were UTC.
FILETIME filetime_of_local(time_t t) {
  struct tm local{};
  localtime_r(&t, &local);
  local.tm_sec = 0;
  // The local fields taken as they are, without a zone change.
  int64_t seconds = static_cast<int64_t>(timegm(&local));
  // FILETIME counts steps of 100 ns from 1601, and 11644473600 is the number of seconds from there
  // to 1970. Local fields of 1970-01-01 00:00 give 116444736000000000, split into the low half
  // 0xD53E8000 and the high half 0x019DB1DE.
  uint64_t ticks = static_cast<uint64_t>(seconds + 11644473600LL) * 10000000ULL;
  return FILETIME{static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
}

// The components of an entry name, without empty and "." ones.
std::vector<std::string> components(const std::string& name) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Equality is let in for a name ending in a slash. For "a/" the second round starts at 2, the
  // size, finds an empty part, drops it and moves start to 3, which ends the loop. "a//b/./c"
  // gives a, b and c.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

// The folder of the first `count` components below the open folder `dir`, each made where it is
// missing and entered without following a symbolic link, so that no link planted in the target
// leads the unpacking out of it. A new descriptor, or -1 with errno set.
int enter_folders(int dir, const std::vector<std::string>& parts, size_t count) {
  // Works on a duplicate, because each step closes the folder it leaves while the caller's
  // descriptor must stay open. With a count of 0 the duplicate itself is the result.
  int fd = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
  for (size_t i = 0; i < count && fd >= 0; ++i) {
    // EEXIST is accepted whatever the existing object is; the openat below then fails unless it is
    // a real folder.
    if (::mkdirat(fd, parts[i].c_str(), 0700) != 0 && errno != EEXIST) {
      int e = errno;
      ::close(fd);
      errno = e;
      return -1;
    }
    int next = ::openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // close may change errno, so the value from openat is put back for the caller. If openat
    // failed, fd becomes -1 and the loop ends.
    int e = errno;
    ::close(fd);
    errno = e;
    fd = next;
  }
  return fd;
}

// Copies the entry `index` into the file `leaf` of the open folder `dir` (created or truncated,
// never through a symbolic link, and only a regular file: a FIFO or device planted there is
// refused rather than waited on). 0, or a libzip or system error code for the trace.
int extract_entry(zip_t* za, zip_uint64_t index, int dir, const std::string& leaf) {
  // The entry is opened before the file, so an entry that cannot be opened leaves an existing file
  // of that name untouched.
  zip_file_t* zf = zip_fopen_index(za, index, 0);
  if (!zf) return zip_error_code_zip(zip_get_error(za));
  // O_TRUNC is left out on purpose of the order: the file is emptied by ftruncate once fstat has
  // shown that it is a regular one. O_NONBLOCK makes the open of a FIFO without a reader fail at
  // once.
  int fd = ::openat(dir, leaf.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  struct stat st{};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0)) {
    // A file of the wrong type sets no errno, so EINVAL stands in for it. A failed fstat ends
    // there too, because the zeroed st does not count as regular.
    int e = S_ISREG(st.st_mode) ? errno : EINVAL;
    ::close(fd);
    fd = -1;
    errno = e;
  }
  if (fd < 0) {
    int e = errno;
    zip_fclose(zf);
    return e;
  }
  char buffer[8192];
  int result = 0;
  for (;;) {
    zip_int64_t n = zip_fread(zf, buffer, sizeof buffer);
    if (n < 0) {
      result = zip_error_code_zip(zip_file_get_error(zf));
      break;
    }
    if (n == 0) break;
    // A short write counts as a failure as well. EIO is the fallback because a result of 0 would
    // be taken for success.
    if (::write(fd, buffer, static_cast<size_t>(n)) != n) {
      result = errno ? errno : EIO;
      break;
    }
  }
  zip_fclose(zf);
  // Some file systems report a failed write as late as close. An earlier error keeps precedence.
  if (::close(fd) != 0 && result == 0) result = errno;
  return result;
}

// Works in two passes: names first, contents second. names[i] belongs to the archive's entry i, so
// the same index serves both passes; skipping an entry in the first would break that.
int unzip_entries(zip_t* za, int root) {
  zip_int64_t count = zip_get_num_entries(za, 0);
  std::vector<std::string> names;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), 0);
    if (!name || !frvtools::files::is_confined_name(name)) {
      platform::trace(unzip_channel(), 1, "refusing entry %s: it leaves the target folder", name ? name : "(null)");
      return ZIP_ER_INVAL;
    }
    names.push_back(slashes(name));
  }
  for (size_t i = 0; i < names.size(); ++i) {
    const std::vector<std::string> parts = components(names[i]);
    // "a/b/c.txt" has three components: a and b are entered and c.txt is the file. For "a/b/" both
    // are entered, which already creates the folder, so there is nothing to extract.
    const bool folder = names[i].back() == '/';
    int dir = enter_folders(root, parts, folder ? parts.size() : parts.size() - 1);
    if (dir < 0) return errno ? errno : EIO;
    int e = folder ? 0 : extract_entry(za, i, dir, parts.back());
    ::close(dir);
    // The first failure ends the unpacking; entries written before it stay in the folder.
    if (e) return e;
  }
  return 0;
}

int unzip_all(const char* archive, const std::string& folder) {
  Reader r(archive);
  if (!r.za) return r.error ? r.error : ZIP_ER_OPEN;
  // The target folder has to exist already. Its descriptor is the base from which the entries are
  // reached.
  int root = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return errno ? errno : EIO;
  int e = unzip_entries(r.za, root);
  ::close(root);
  return e;
}

// ---- Enumerator ----------------------------------------------------------------------------

class ZipEntryEnum final : public com::ComObject<ZipEntryEnum, IFrvEnumZipEntry> {
 public:
  // Holds its own list, so the archive need not stay open while it is enumerated. The position is
  // a parameter so that Clone can start where the original stands.
  ZipEntryEnum(std::vector<FRVZIPENTRY> entries, size_t position)
      : entries_(std::move(entries)), position_(position) {}
  HRESULT query(REFIID riid, void** ppv) { return com::qi_lookup({com::qi_entry<IFrvEnumZipEntry>(this)}, riid, ppv); }

  HRESULT Next(ULONG count, FRVZIPENTRY* out, ULONG* fetched) override {
    if (!out && count) return E_POINTER;
    ULONG n = 0;
    while (n < count && position_ < entries_.size()) out[n++] = entries_[position_++];
    if (fetched) *fetched = n;
    // S_FALSE means that fewer entries than requested were left, not that none were delivered.
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    size_t left = entries_.size() - position_;
    // Moving by no more than what is left keeps position_ within the list, so the subtraction
    // above cannot wrap. Skip(5) with 3 left goes to the end and returns S_FALSE.
    position_ += std::min<size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT Clone(IFrvEnumZipEntry** out) override {
    return create_instance(nullptr, IFrvEnumZipEntry::iid, reinterpret_cast<void**>(out), entries_, position_);
  }

 private:
  std::vector<FRVZIPENTRY> entries_;
  size_t position_;
};

std::mutex g_list_mu;  // listing is serialised process-wide

// ---- Entry stream --------------------------------------------------------------------------

std::mutex g_slot_mu;
const void* g_slot = nullptr;  // the entry stream alive in the process, if any

// Must be opened with success before Read is called, since Read uses zf_ without testing it.
// Releasing the object closes the archive and frees the slot.
class UnzipStream final : public com::ComObject<UnzipStream, com::IStream> {
 public:
  HRESULT query(REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<com::IStream>(this), com::qi_entry<com::ISequentialStream>(this)}, riid, ppv);
  }

  // Takes the process-wide slot and opens the entry. E_FAIL when the slot is taken or the entry
  // cannot be opened.
  HRESULT open(const char* archive, const char* entry) {
    {
      std::lock_guard lock(g_slot_mu);
      // Reached while another entry stream has not been released yet, also when that one was
      // already read to its end.
      if (g_slot) {
        platform::trace(unzip_channel(), 1, "cannot create worker thread; race condition?");
        return E_FAIL;
      }
      // Taken before the archive is opened. The failures below do not give it back themselves; the
      // destructor does, once the caller releases the object.
      g_slot = this;
      holds_slot_ = true;
    }
    platform::trace(unzip_channel(), 3, "starting unzip");
    int err = 0;
    za_ = zip_open(archive, ZIP_RDONLY, &err);
    if (!za_) {
      platform::trace(unzip_channel(), 1, "unzip returns error code %d", err);
      return E_FAIL;
    }
    zf_ = zip_fopen(za_, entry, 0);
    if (!zf_) {
      platform::trace(unzip_channel(), 1, "unzip returns error code %d", zip_error_code_zip(zip_get_error(za_)));
      return E_FAIL;
    }
    return S_OK;
  }

  ~UnzipStream() override {
    // The entry is closed while its archive still exists, and the slot is freed last, so the next
    // stream starts after these handles are gone.
    if (zf_) zip_fclose(zf_);
    if (za_) zip_discard(za_);
    // A stream that was refused the slot must not clear it here, because it belongs to another
    // one.
    if (holds_slot_) {
      std::lock_guard lock(g_slot_mu);
      g_slot = nullptr;
    }
  }

  HRESULT Read(void* buffer, ULONG count, ULONG* done) override {
    if (done) *done = 0;
    if (count == 0) return S_OK;
    if (!buffer) return E_POINTER;
    std::lock_guard lock(mu_);
    ULONG total = 0;
    // Goes on until the buffer is full or the entry ends, so a count below the requested one means
    // the end. FrvUnzipToFile2 relies on this.
    while (total < count && !ended_) {
      zip_int64_t n = zip_fread(zf_, static_cast<char*>(buffer) + total, count - total);
      if (n < 0) {
        platform::trace(unzip_channel(), 1, "unzip returns error code %d", zip_error_code_zip(zip_file_get_error(zf_)));
        return E_FAIL;
      }
      if (n == 0) {
        // Remembered so that later reads return S_OK with 0 bytes without asking libzip again.
        ended_ = true;
        platform::trace(unzip_channel(), 3, "unzip completed");
      }
      total += static_cast<ULONG>(n);
    }
    if (done) *done = total;
    return S_OK;
  }
  HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  HRESULT Seek(int64_t, DWORD, uint64_t*) override { return E_NOTIMPL; }
  HRESULT SetSize(uint64_t) override { return E_NOTIMPL; }
  HRESULT Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT Stat(uint64_t*) override { return E_NOTIMPL; }

 private:
  std::mutex mu_;
  zip_t* za_ = nullptr;
  zip_file_t* zf_ = nullptr;
  bool ended_ = false;
  bool holds_slot_ = false;
};

}  // namespace

namespace frvtools::testing {
// An empty function switches the injected fault off.
void set_zip_read_fault(std::function<bool(const std::string& entry)> fail) {
  std::lock_guard lock(g_fault_mu);
  g_read_fault = std::move(fail);
}
}  // namespace frvtools::testing

HRESULT FrvZip(const char* archive, const char* root, int count, const char* const* names) {
  HRESULT hr = zip_folder(archive, root, count, names);
  if (FAILED(hr)) frvtools::files::set_error(hr, kZipFailed);
  return hr;
}

void FrvZip2(const char* archive, const char* root, int count, const char* const* names) {
  HRESULT hr = zip_folder(archive, root, count, names);
  if (FAILED(hr)) {
    FrvError(hr, kZipFailed);
    frvtools::files::raise_error(hr, kZipFailed);  // only when no error object could be made
  }
}

// `folder` is both input and output: an empty string is replaced by the path of a new temporary
// folder, so the buffer needs room for kPathSize characters.
HRESULT FrvUnzip(const char* archive, char* folder) {
  if (!archive || !folder) return E_POINTER;
  bool made_here = false;
  if (folder[0] == '\0') {
    HRESULT hr = FrvCreateTempDirectory(folder);
    if (FAILED(hr)) return hr;
    made_here = true;
  }
  std::string target(folder, ::strnlen(folder, kPathSize));
  int code = unzip_all(archive, target);
  if (code != 0) {
    platform::trace(unzip_channel(), 1, "unzip returns error code %d", code);
    // Just a folder made by this call is removed. A folder given by the caller stays, with the
    // entries unpacked so far.
    if (made_here) FrvRemoveDirectory(target.c_str());
    return E_FAIL;
  }
  return S_OK;
}

HRESULT FrvUnzipToFile2(const char* archive, const char* entry, char* file, bool binary) {
  (void)binary;  // this platform writes text and binary files alike
  if (!archive || !entry || !file) return E_POINTER;
  // An empty string asks for a new temporary file, whose path is written back into the caller's
  // buffer of kPathSize characters.
  if (file[0] == '\0') {
    HRESULT hr = FrvGetTempFileName(file);
    if (FAILED(hr)) return hr;
  }
  com::IStream* stream = nullptr;
  // Opened before the output file, so a missing entry does not empty an existing file. It takes
  // the process-wide slot, so the call fails while another entry stream is alive.
  HRESULT hr = FrvOpenZipStream(archive, entry, 0, &stream);
  if (FAILED(hr)) return hr;
  std::string path(file, ::strnlen(file, kPathSize));
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    platform::trace(unzip_channel(), 1, "cannot open %s for writing", path.c_str());
    stream->Release();
    return E_FAIL;
  }
  std::vector<char> buffer(8192);
  for (;;) {
    ULONG got = 0;
    hr = stream->Read(buffer.data(), 8192, &got);
    if (FAILED(hr)) break;
    if (got > 0 && ::write(fd, buffer.data(), got) != static_cast<ssize_t>(got)) {
      platform::trace(unzip_channel(), 1, "cannot write %s: %s", path.c_str(), std::strerror(errno));
      hr = E_FAIL;
      break;
    }
    // Read fills the buffer unless the entry ends. 20000 bytes arrive as 8192, 8192 and 3616;
    // 16384 bytes arrive as 8192, 8192 and 0.
    if (got < 8192) break;
  }
  // A failed close turns success into E_FAIL but does not replace an earlier error.
  if (::close(fd) != 0 && SUCCEEDED(hr)) hr = E_FAIL;
  stream->Release();
  return hr;
}

HRESULT FrvUnzipToFile(const char* archive, const char* entry, char* file) {
  return FrvUnzipToFile2(archive, entry, file, true);
}

HRESULT FrvEnumZipEntries(const char* archive, IFrvEnumZipEntry** out) {
  if (!archive || !out) return E_POINTER;
  *out = nullptr;
  // Held until the enumerator has been made, so two listings never run at the same time.
  std::lock_guard lock(g_list_mu);
  std::vector<FRVZIPENTRY> entries;
  {
    Reader r(archive);
    if (!r.za) {
      platform::trace(unzip_channel(), 1, "unzip returns error code %d", r.error);
      return E_FAIL;
    }
    zip_int64_t count = zip_get_num_entries(r.za, 0);
    entries.reserve(static_cast<size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
      zip_stat_t st;
      // One entry that cannot be described fails the whole listing; no partial list is returned.
      if (zip_stat_index(r.za, static_cast<zip_uint64_t>(i), 0, &st) != 0) {
        platform::trace(unzip_channel(), 1, "unzip returns error code %d", zip_error_code_zip(zip_get_error(r.za)));
        return E_FAIL;
      }
      FRVZIPENTRY e{};
      if (!frvtools::files::copy_out(st.name, e.szName, sizeof e.szName)) {
        platform::trace(unzip_channel(), 1, "entry name longer than 259 characters: %.60s...", st.name);
        return E_FAIL;
      }
      e.dwSize = static_cast<uint32_t>(st.size);
      e.dwCompressedSize = static_cast<uint32_t>(st.comp_size);
      e.ftTime = filetime_of_local(st.mtime);
      entries.push_back(e);
    }
  }
  HRESULT hr = ZipEntryEnum::create_instance(nullptr, IFrvEnumZipEntry::iid, reinterpret_cast<void**>(out),
                                             std::move(entries), size_t{0});
  if (FAILED(hr)) platform::trace(frvtools::trace_channel(), 1, "cannot create CZipEntryEnum object");
  return hr;
}

HRESULT FrvOpenZipStream(const char* archive, const char* entry, DWORD mode, com::IStream** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (mode != 0) return E_NOTIMPL;
  if (!archive || !entry) return E_POINTER;
  UnzipStream* stream = nullptr;
  HRESULT hr = UnzipStream::create_instance(nullptr, com::IStream::iid, reinterpret_cast<void**>(&stream));
  if (FAILED(hr)) {
    platform::trace(frvtools::trace_channel(), 1, "cannot create CUnzipStream object");
    return hr;
  }
  hr = stream->open(archive, entry);
  if (FAILED(hr)) {
    // Destroys the stream, which also returns the slot if it had been taken. *out is still null at
    // this point.
    stream->Release();
    return hr;
  }
  *out = stream;
  // The caller now owns the stream and has to release it before another entry stream can be
  // opened.
  return S_OK;
}

// Adds up the unpacked sizes, not the compressed ones, of the entries listed by FrvEnumZipEntries.
HRESULT FrvCalcZipSize(const char* archive, uint32_t* size) {
  if (!size) return E_POINTER;
  *size = 0;
  IFrvEnumZipEntry* list = nullptr;
  HRESULT hr = FrvEnumZipEntries(archive, &list);
  if (FAILED(hr)) return hr;
  FRVZIPENTRY batch[20];
  for (;;) {
    ULONG got = 0;
    hr = list->Next(20, batch, &got);
    if (FAILED(hr)) break;
    for (ULONG i = 0; i < got; ++i) *size += batch[i].dwSize;
    // Tested after the batch is added, since S_FALSE can come with entries. 45 entries arrive as
    // 20, 20 and 5; 40 arrive as 20, 20 and 0.
    if (hr == S_FALSE) {
      hr = S_OK;
      break;
    }
  }
  list->Release();
  return hr;
}

HRESULT FrvGetTempFileName(char* name) {
  if (!name) return E_POINTER;
  std::string folder = frvtools::files::temp_folder();
  if (folder.empty()) {
    platform::trace(unzip_channel(), 1, "no temporary directory");
    return hresult_from_errno(ENOENT);
  }
  std::string tmpl = join(folder, "nuvXXXXXX");
  // The 1 is for the terminating zero. A folder of 249 characters without a final slash gives 249
  // + 1 + 9 = 259 and passes; one of 250 is refused.
  if (tmpl.size() + 1 > kPathSize) return hresult_from_errno(ENAMETOOLONG);
  // mkstemp writes the chosen name over the six X characters, so it needs a writable,
  // zero-terminated buffer.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  int fd = ::mkstemp(buf.data());
  if (fd < 0) {
    // Saved first, because the trace call may change errno.
    int e = errno;
    platform::trace(unzip_channel(), 1, "GetTempFileName() failed");
    return hresult_from_errno(e);
  }
  ::close(fd);
  // Cannot be too long, as the length was checked above and mkstemp does not change it. The empty
  // file stays on disk, which keeps the name reserved.
  frvtools::files::copy_out(buf.data(), name, kPathSize);
  return S_OK;
}

// The folder is made with access for its owner alone, as mkdtemp does, and the caller has to
// remove it. `folder` needs room for kPathSize characters.
HRESULT FrvCreateTempDirectory(char* folder) {
  if (!folder) return E_POINTER;
  std::string base = frvtools::files::temp_folder();
  if (base.empty()) {
    platform::trace(unzip_channel(), 1, "no temporary directory");
    return hresult_from_errno(ENOENT);
  }
  std::string tmpl = join(base, "nuvXXXXXX");
  if (tmpl.size() + 1 > kPathSize) return hresult_from_errno(ENAMETOOLONG);
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) {
    int e = errno;
    frvtools::telvo_calls::report_event("CreateDirectory", e);
    return hresult_from_errno(e);
  }
  frvtools::files::copy_out(buf.data(), folder, kPathSize);
  return S_OK;
}

namespace {
// Removes the contents of the open folder `dfd` and then `name` in `parent`.
int remove_below(int parent, const char* name, const std::string& shown) {
  // A symbolic link given as the folder is not entered: the open fails and nothing behind the link
  // is removed.
  int dfd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dfd < 0) {
    int e = errno;
    frvtools::telvo_calls::report_event("FindFirstFile", e);
    return e;
  }
  // On success the directory stream owns dfd, and closedir closes it. Just the failure branch
  // closes it directly.
  DIR* d = ::fdopendir(dfd);
  if (!d) {
    int e = errno;
    ::close(dfd);
    return e;
  }
  // The listing is finished before anything is deleted, because deleting during readdir leaves
  // open which of the remaining entries it still reports.
  std::vector<std::pair<std::string, bool>> items;
  while (dirent* e = ::readdir(d)) {
    std::string child = e->d_name;
    if (child == "." || child == "..") continue;
    struct stat st{};
    // A link to a folder does not count as a folder here, so the link is unlinked and its target
    // left alone. An item that cannot be examined is also treated as a file, and unlinkat then
    // reports the cause.
    bool is_dir = ::fstatat(dfd, child.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
    items.emplace_back(child, is_dir);
  }
  int result = 0;
  for (const auto& [child, is_dir] : items) {
    if (is_dir) continue;
    if (::unlinkat(dfd, child.c_str(), 0) != 0) {
      result = errno;
      frvtools::telvo_calls::report_event("DeleteFile", result);
      break;
    }
  }
  for (const auto& [child, is_dir] : items) {
    // After a failure the remaining folders are passed over, so the first error is the one
    // returned. What was removed before it stays removed.
    if (result || !is_dir) continue;
    // The child is reached through dfd and not by a path, so renaming a folder higher up does not
    // lead the removal elsewhere. `shown` serves the trace alone.
    result = remove_below(dfd, child.c_str(), shown + "/" + child);
  }
  ::closedir(d);
  if (result) return result;
  // Works on an empty folder, hence its place after the contents are gone.
  if (::unlinkat(parent, name, AT_REMOVEDIR) != 0) {
    result = errno;
    platform::trace(zip_channel(), 1, "cannot remove %s\n", shown.c_str());
    frvtools::telvo_calls::report_event("RemoveDirectory", result);
  }
  return result;
}
}  // namespace

HRESULT FrvRemoveDirectory(const char* folder) {
  if (!folder || !*folder) return E_POINTER;
  // AT_FDCWD resolves a relative path against the current directory; an absolute path ignores it.
  int e = remove_below(AT_FDCWD, folder, folder);
  return e ? hresult_from_errno(e) : S_OK;
}
