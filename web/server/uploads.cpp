#include "web/uploads.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "httpkit/static_files.h"
#include "platform/private_files.h"
#include "web/controls.h"
#include "web/request_db.h"
#include "web/texts.h"

namespace web {

namespace {

constexpr char kIvmMarker[] = "__ivm_upload";
constexpr char kHelpMarker[] = "__hlp_upload";
constexpr char kFileMarker[] = "__file_upload";
constexpr char kAnnouncementMarker[] = "__aatt_upload";

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Upload result of a package reader code.
int reader_result(int code) {
  switch (code) {
    case 6: return 10;
    case 3: return 12;
    case 2: return 13;
    case 4: return 14;
    case 5: return 15;
    case 7: return 17;
    case 8: return 18;
    case 9: return 19;
    default: return 16;
  }
}

// The client's name without its path.
std::string base_name(const std::string& client_name) {
  size_t cut = client_name.find_last_of("/\\");
  return cut == std::string::npos ? client_name : client_name.substr(cut + 1);
}

// What the uploads under way have reserved, per folder.
struct Reservations {
  std::mutex lock;
  std::map<std::string, uint64_t> bytes;
};

Reservations& reservations() {
  static Reservations r;
  return r;
}

// What the files of a folder hold together, the uploads under way left out (their files have no
// name yet, or a hidden one).
uint64_t folder_total(int dir) {
  // A listing from the start each time: the folder opened afresh (a duplicate descriptor would
  // share the position an earlier listing left at its end).
  const int fresh = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fresh < 0) return UINT64_MAX;
  DIR* listing = ::fdopendir(fresh);
  if (!listing) {
    ::close(fresh);
    return UINT64_MAX;
  }
  uint64_t total = 0;
  while (const dirent* entry = ::readdir(listing)) {
    if (entry->d_name[0] == '.') continue;  // ".", "..", and the uploads' temporary files
    struct stat st;
    if (::fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      total += static_cast<uint64_t>(st.st_size);
  }
  ::closedir(listing);
  return total;
}

int open_folder(const std::string& folder) {
  // The folders below the data folder are the user's alone too, also one made again while the
  // server runs (a help folder removed from outside).
  if (!platform::make_private_dir(folder).ok()) return -1;
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// A hidden name no other file of the folder has: ".~upload." and 16 random hexadecimal digits.
std::string fresh_temp_name() {
  static std::atomic<uint64_t> counter{0};
  uint64_t token = 0;
  if (::getrandom(&token, sizeof token, 0) != static_cast<ssize_t>(sizeof token))
    token = (uint64_t(::getpid()) << 32) ^ ++counter;
  char name[32];
  std::snprintf(name, sizeof name, ".~upload.%016llx", static_cast<unsigned long long>(token));
  return name;
}

// Creates the file an upload writes in `dir`: one without a name, put in place when it is whole
// (*temp empty), or, where the file system makes no such files, one under a fresh hidden name in
// *temp. Never follows a link, never opens a file that exists.
int create_temp(int dir, std::string* temp) {
  temp->clear();
  int fd = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, platform::kPrivateFileMode);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)) return fd;
  for (int attempt = 0; attempt < 16; ++attempt) {
    *temp = fresh_temp_name();
    fd = platform::open_private_file_at(dir, temp->c_str(), O_WRONLY | O_EXCL | O_NOFOLLOW);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  temp->clear();
  return -1;
}

// Gives the unnamed file `fd` the name `name` in `dir`; fails with EEXIST when the name is taken.
bool link_unnamed(int fd, int dir, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno == EEXIST) return false;
  return ::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0;
}

// Puts a whole file in place as `name` in `dir`: the file of `fd` when `temp` is empty, else the
// file named `temp`. Without `replace` a file of that name stays and the call fails (EEXIST);
// with it the new file takes the name in one step.
bool place_file(int dir, int fd, const std::string& temp, const std::string& name, bool replace) {
  if (!temp.empty()) {
    if (replace) return ::renameat(dir, temp.c_str(), dir, name.c_str()) == 0;
    if (::linkat(dir, temp.c_str(), dir, name.c_str(), 0) != 0) return false;
    ::unlinkat(dir, temp.c_str(), 0);
    return true;
  }
  if (!replace) return link_unnamed(fd, dir, name);
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string hidden = fresh_temp_name();
    if (!link_unnamed(fd, dir, hidden)) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (::renameat(dir, hidden.c_str(), dir, name.c_str()) == 0) return true;
    const int error = errno;
    ::unlinkat(dir, hidden.c_str(), 0);
    errno = error;
    return false;
  }
  return false;
}

bool write_all(int fd, const void* data, size_t size, bool* short_write) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      *short_write = true;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

class FolderOutput : public PackageOutput {
 public:
  FolderOutput(int base, uint64_t max_total) : base_(base), max_total_(max_total) {}
  ~FolderOutput() override {
    close(false);
    if (base_ >= 0) ::close(base_);
  }
  bool reserve(uint64_t total) override {
    struct statvfs fs;
    if (total > max_total_ || ::fstatvfs(base_, &fs) != 0) return false;
    return uint64_t(fs.f_bavail) * fs.f_frsize >= total;
  }
  bool open(const std::string& name) override {
    size_t slash = name.rfind('/');
    std::string folder = slash == std::string::npos ? "" : name.substr(0, slash);
    leaf_ = slash == std::string::npos ? name : name.substr(slash + 1);
    dir_ = httpkit::open_directory_below(base_, folder, true);
    if (dir_ < 0) return false;
    fd_ = leaf_[0] == '.' ? -1 : create_temp(dir_, &temp_);
    if (fd_ < 0) {
      ::close(dir_);
      dir_ = -1;
      return false;
    }
    return true;
  }
  bool write(const uint8_t* data, size_t size) override {
    bool short_write = false;
    return fd_ >= 0 && write_all(fd_, data, size, &short_write);
  }
  bool close(bool keep) override {
    if (fd_ < 0) return false;
    bool ok = keep && place_file(dir_, fd_, temp_, leaf_, true);
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    if (!ok && !temp_.empty()) ::unlinkat(dir_, temp_.c_str(), 0);
    temp_.clear();
    ::close(dir_);
    dir_ = -1;
    return ok;
  }

 private:
  int base_;
  uint64_t max_total_;
  int dir_ = -1, fd_ = -1;
  std::string leaf_, temp_;
};

}  // namespace

std::unique_ptr<PackageOutput> make_folder_output(const std::string& folder, uint64_t max_total) {
  int base = open_folder(folder);
  if (base < 0) return nullptr;
  return std::make_unique<FolderOutput>(base, max_total);
}

std::string reduce_file_name(const std::string& client_name) {
  std::string name = base_name(client_name);
  for (char& c : name) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
                c == '-';
    if (!keep) c = '_';
  }
  size_t dots = name.find_first_not_of('.');
  return dots == std::string::npos ? std::string() : name.substr(dots);
}

Upload::Upload(const UploadSettings& settings) : settings_(settings) {}

Upload::~Upload() {
  if (file_fd_ >= 0) ::close(file_fd_);
  if (dest_dir_fd_ >= 0) {
    if (!temp_name_.empty()) ::unlinkat(dest_dir_fd_, temp_name_.c_str(), 0);
    ::close(dest_dir_fd_);
  }
  if (!spool_path_.empty()) ::unlink(spool_path_.c_str());
  release();
}

void Upload::stop(int result, UploadRefusal why) {
  result_ = result;
  state_ = kFinished;
  if (to_folder_ && result != 1) refusal_ = why;
  if (!to_folder_ && kind_ == kUploadFile && result != 1) spool_refusal_ = why;
  // A file without a name goes with its descriptor; a named one is removed.
  if (file_fd_ >= 0) ::close(file_fd_);
  file_fd_ = -1;
  if (dest_dir_fd_ >= 0 && !temp_name_.empty()) ::unlinkat(dest_dir_fd_, temp_name_.c_str(), 0);
  temp_name_.clear();
  if (!spool_path_.empty()) ::unlink(spool_path_.c_str());
  spool_path_.clear();
  reader_.reset();  // drops a packaged file being written
  release();
}

bool Upload::reserve(const std::string& folder, int dir, uint64_t bound, uint64_t cap, httpkit::Request& request) {
  // The body's declared size, of which the file takes all but its part headers and the form's
  // other fields (a few kilobytes at most); without one the reservation grows as data arrives.
  constexpr uint64_t kFormRoom = 64 * 1024;
  const std::string length = request.header("Content-Length");
  const uint64_t declared = length.empty() ? 0 : std::strtoull(length.c_str(), nullptr, 10);
  Reservations& all = reservations();
  std::lock_guard<std::mutex> hold(all.lock);
  // The folder's files listed under the lock, so that an upload put in place meanwhile is either
  // listed or still reserved.
  const uint64_t held = dir >= 0 ? folder_total(dir) : 0;
  uint64_t& taken = all.bytes[folder];
  if (held == UINT64_MAX || held + taken >= bound) return false;
  uint64_t room = bound - held - taken;
  for (const auto& [key, most] : accounts_) {
    const uint64_t used = all.bytes[key];
    room = std::min(room, most > used ? most - used : 0);
  }
  if (room == 0 || declared > room + kFormRoom) return false;
  reserved_ = std::min({declared, cap, room});
  taken += reserved_;
  for (const auto& account : accounts_) all.bytes[account.first] += reserved_;
  reserved_folder_ = folder;
  reserved_bound_ = bound;
  reserved_held_ = held;
  capped_by_room_ = room < file_cap_;
  file_cap_ = std::min(file_cap_, room);
  return true;
}

UploadRefusal Upload::reserve_spool(httpkit::Request& request) {
  UploadSettings::SpoolPrincipal who;
  if (settings_.spool_principal) who = settings_.spool_principal(request);
  const uint64_t share = who.upload_right ? settings_.spool_share : settings_.spool_share_no_right;
  const std::string& spool = settings_.spool_dir;
  accounts_ = {{spool + "\nshare\n" + who.name, share}};
  if (!who.upload_right) accounts_.emplace_back(spool + "\npool", settings_.spool_pool_no_right);
  // A file larger than the share could never be taken, whatever else is under way.
  const std::string length = request.header("Content-Length");
  const uint64_t declared = length.empty() ? 0 : std::strtoull(length.c_str(), nullptr, 10);
  constexpr uint64_t kFormRoom = 64 * 1024;
  if (declared > share + kFormRoom) {
    accounts_.clear();
    return kUploadTooLarge;
  }
  if (reserve(spool, -1, settings_.max_spool_total, file_cap_, request)) return kUploadStoredOrNone;
  // Which bound had no room: the principal's own share, or what the others hold.
  UploadRefusal why = kUploadSpoolBusy;
  {
    Reservations& all = reservations();
    std::lock_guard<std::mutex> hold(all.lock);
    const auto room = [&](const std::string& key, uint64_t most) {
      auto used = all.bytes.find(key);
      const uint64_t taken = used == all.bytes.end() ? 0 : used->second;
      return most > taken ? most - taken : 0;
    };
    uint64_t others = room(spool, settings_.max_spool_total);
    if (accounts_.size() > 1) others = std::min(others, room(accounts_[1].first, accounts_[1].second));
    if (room(accounts_.front().first, share) <= others) why = kUploadShareInUse;
  }
  accounts_.clear();
  return why;
}

bool Upload::reserve_more(uint64_t more) {
  // Grown a megabyte at a time, not for every piece.
  constexpr uint64_t kStep = 1 << 20;
  Reservations& all = reservations();
  std::lock_guard<std::mutex> hold(all.lock);
  uint64_t& taken = all.bytes[reserved_folder_];
  const uint64_t held = dest_dir_fd_ >= 0 ? folder_total(dest_dir_fd_) : reserved_held_;
  if (held == UINT64_MAX || held + taken >= reserved_bound_) return false;
  uint64_t room = reserved_bound_ - held - taken;
  for (const auto& [key, most] : accounts_) {
    const uint64_t used = all.bytes[key];
    room = std::min(room, most > used ? most - used : 0);
  }
  if (more > room) return false;
  const uint64_t step = std::min(std::max(more, kStep), room);
  taken += step;
  for (const auto& account : accounts_) all.bytes[account.first] += step;
  reserved_ += step;
  return true;
}

void Upload::release() {
  if (reserved_folder_.empty()) return;
  Reservations& all = reservations();
  std::lock_guard<std::mutex> hold(all.lock);
  for (const std::string* key : {&reserved_folder_}) {
    auto found = all.bytes.find(*key);
    if (found == all.bytes.end()) continue;
    found->second -= std::min(found->second, reserved_);
    if (found->second == 0) all.bytes.erase(found);
  }
  for (const auto& account : accounts_) {
    auto found = all.bytes.find(account.first);
    if (found == all.bytes.end()) continue;
    found->second -= std::min(found->second, reserved_);
    if (found->second == 0) all.bytes.erase(found);
  }
  accounts_.clear();
  reserved_folder_.clear();
  reserved_ = 0;
}

bool Upload::put_in_place(bool replace) {
  // Within the folder's bound, counted from a fresh listing with the other uploads under way; the
  // check, the new name and the release of this upload's reservation in one step.
  Reservations& all = reservations();
  std::lock_guard<std::mutex> hold(all.lock);
  const uint64_t held = folder_total(dest_dir_fd_);
  const uint64_t taken = all.bytes[reserved_folder_];
  const uint64_t others = taken - std::min(taken, reserved_);
  if (held == UINT64_MAX || held + others + file_bytes_ > destination_->max_total) {
    refusal_ = kUploadFolderFull;
    return false;
  }
  if (!place_file(dest_dir_fd_, file_fd_, temp_name_, final_name_, replace)) {
    refusal_ = errno == EEXIST ? kUploadNameTaken : kUploadFailed;
    return false;
  }
  temp_name_.clear();
  auto found = all.bytes.find(reserved_folder_);
  if (found != all.bytes.end()) {
    found->second -= std::min(found->second, reserved_);
    if (found->second == 0) all.bytes.erase(found);
  }
  reserved_folder_.clear();
  reserved_ = 0;
  return true;
}

void answer_upload_refusal(httpkit::Request& request, UploadRefusal refusal) {
  const uint32_t language = answer_language(request);
  if (refusal == kUploadStoredOrNone) return;
  request.error(upload_refusal_status(refusal), "%s", upload_refusal_text(language, refusal));
}

const char* upload_refusal_text(uint32_t language, UploadRefusal refusal) {
  switch (refusal) {
    case kUploadNameTaken: return portal_text(language, kPortalTextUploadNameTaken);
    case kUploadFolderFull: return portal_text(language, kPortalTextUploadFolderFull);
    case kUploadSpoolBusy: return portal_text(language, kPortalTextUploadSpoolBusy);
    case kUploadShareInUse: return portal_text(language, kPortalTextUploadShareInUse);
    case kUploadTooLarge: return portal_text(language, kPortalTextUploadTooLarge);
    case kUploadNoFile: return portal_text(language, kPortalTextUploadNoFile);
    case kUploadStoredOrNone:
    case kUploadNotAllowed:
    case kUploadFailed: break;
  }
  return portal_text(language, kPortalTextUploadNotStored);
}

int upload_refusal_status(UploadRefusal refusal) {
  switch (refusal) {
    case kUploadNameTaken: return 409;
    case kUploadFolderFull:
    case kUploadTooLarge: return 413;
    case kUploadSpoolBusy:
    case kUploadShareInUse: return 503;
    case kUploadNotAllowed: return 403;
    case kUploadNoFile: return 400;
    case kUploadStoredOrNone:
    case kUploadFailed: break;
  }
  return 500;
}

std::string prepare_spool(const std::string& dir) {
  const platform::PrivateDirStatus status = platform::make_private_dir(dir);
  return status.ok() ? std::string() : status.message;
}

uint64_t upload_reserved(const std::string& folder) {
  Reservations& all = reservations();
  std::lock_guard<std::mutex> hold(all.lock);
  auto found = all.bytes.find(folder);
  return found == all.bytes.end() ? 0 : found->second;
}

const UploadSettings::Destination* Upload::destination(httpkit::Request& request,
                                                       const std::string& folder_text) const {
  auto row = settings_.destinations.find(folder_text);
  if (row == settings_.destinations.end()) return nullptr;
  const UploadSettings::Destination& d = row->second;
  if (d.pages.empty() || request.path().rfind(d.pages, 0) != 0) return nullptr;  // not through its pages
  return d.may_store && d.may_store(request) ? &d : nullptr;
}

void Upload::begin_plain(httpkit::Request& request, const std::string& folder_text, const std::string& name) {
  const bool spool = folder_text.empty() || folder_text == "_";
  to_folder_ = !spool;
  if (name.empty()) return stop(7, spool ? kUploadNoFile : kUploadNotAllowed);
  if (spool) {
    // No destination: the file stays in the spool for the page of this request, within the
    // spool's bound shared by the uploads under way.
    file_cap_ = std::min(file_cap_, settings_.max_spool_file);
    if (!prepare_spool(settings_.spool_dir).empty()) return stop(7);
    if (const UploadRefusal why = reserve_spool(request)) return stop(7, why);
    // A name of its own that nobody else's file has, the file its owner's alone.
    for (int attempt = 0; attempt < 16 && file_fd_ < 0; ++attempt) {
      const std::string path = settings_.spool_dir + "/" + fresh_temp_name();
      file_fd_ = platform::open_private_file(path, O_WRONLY | O_EXCL | O_NOFOLLOW);
      if (file_fd_ >= 0) {
        spool_path_ = path;
      } else if (errno != EEXIST) {
        break;
      }
    }
    if (file_fd_ < 0) return stop(7);
  } else {
    const UploadSettings::Destination* row = destination(request, folder_text);
    if (!row) return stop(7, kUploadNotAllowed);
    dest_dir_fd_ = open_folder(row->folder);
    if (dest_dir_fd_ < 0) return stop(7);
    // A file of that name stays unless the folder's page replaces; the folder keeps its bound,
    // the uploads under way counted at their declared sizes.
    struct stat existing;
    if (!row->replaces && ::fstatat(dest_dir_fd_, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
      return stop(7, kUploadNameTaken);
    if (!reserve(row->folder, dest_dir_fd_, row->max_total, file_cap_, request))
      return stop(7, kUploadFolderFull);
    destination_ = row;
    final_name_ = name;
    stored_path_ = row->folder + "/" + name;
    file_fd_ = create_temp(dest_dir_fd_, &temp_name_);
    if (file_fd_ < 0) return stop(7);
  }
  kind_ = kUploadFile;
  state_ = kInData;
}

PackageOutput* Upload::output_for(package::Kind kind) {
  std::string folder;
  if (kind == package::kOnlineHelp) folder = settings_.help_dir;
  if (kind == package::kVoiceMail && !ivm_id_.empty() && settings_.voice_mail_folder)
    folder = settings_.voice_mail_folder(ivm_id_);
  if (kind == package::kAnnouncement) folder = announcement_dir_;
  if (folder.empty()) return nullptr;
  output_ = make_folder_output(folder, settings_.max_package);
  return output_.get();
}

void Upload::begin_package(httpkit::Request& request, UploadKind kind, const std::string& folder) {
  if (!settings_.may_upload || !settings_.may_upload(request, kind, true)) return stop(7);
  kind_ = kind;
  announcement_dir_ = folder;
  reader_ = std::make_unique<PackageReader>([this](package::Kind k) { return output_for(k); });
  state_ = kInData;
}

void Upload::file_begin(httpkit::Request& request, const std::string& field, const std::string& filename) {
  if (state_ != kLooking) return;  // only the first file part of a body is taken
  if (starts_with(field, kIvmMarker)) {
    ivm_id_ = request.get_var("IvmId").substr(0, 9);
    kind_ = kUploadVoiceMail;
    if (ivm_id_.empty()) return stop(12);
    if (!settings_.may_upload || !settings_.may_upload(request, kUploadVoiceMail, true)) return stop(7);
    lock_info_ = settings_.ivm_lock ? settings_.ivm_lock(ivm_id_, 1) : 2;
    return begin_package(request, kUploadVoiceMail, "");
  }
  if (starts_with(field, kHelpMarker)) return begin_package(request, kUploadHelp, "");
  if (starts_with(field, kFileMarker)) {
    kind_ = kUploadFile;
    if (!settings_.may_upload || !settings_.may_upload(request, kUploadFile, false)) return stop(7);
    std::string folder = field.substr(sizeof kFileMarker - 1);
    if (settings_.spool_only && settings_.spool_only(request)) folder.clear();
    return begin_plain(request, folder, reduce_file_name(filename));
  }
  if (starts_with(field, kAnnouncementMarker)) {
    kind_ = kUploadAnnouncement;
    std::string name = base_name(filename);
    if (name.empty()) return stop(7);
    if (name.size() > 35) return stop(26);
    size_t dot = name.find('.');
    std::string ending = dot == std::string::npos ? "" : name.substr(dot);
    if (ending != ".ziv" && ending != ".726") return stop(25);
    const std::string folder = field.substr(sizeof kAnnouncementMarker - 1);
    to_folder_ = true;
    const UploadSettings::Destination* row = destination(request, folder);
    if (!row) return stop(7, kUploadNotAllowed);
    if (ending == ".ziv") return begin_package(request, kUploadAnnouncement, row->folder);
    if (!settings_.may_upload || !settings_.may_upload(request, kUploadAnnouncement, false)) return stop(7);
    return begin_plain(request, folder, escape_file_name(name.substr(0, dot)) + ".726");
  }
}

void Upload::file_data(httpkit::Request&, const char* data, size_t size) {
  if (state_ != kInData) return;
  if (reader_) {
    int code = reader_->feed(reinterpret_cast<const uint8_t*>(data), size);
    if (code) stop(reader_result(code));
    return;
  }
  file_bytes_ += size;
  // Past the room left: the folder is full, or the spool's room is held by others; past the
  // largest file the page reads: too large.
  const UploadRefusal no_room = to_folder_ ? kUploadFolderFull : kUploadSpoolBusy;
  const UploadRefusal too_large = to_folder_ ? kUploadFolderFull : kUploadTooLarge;
  if (file_bytes_ > file_cap_) return stop(7, capped_by_room_ ? no_room : too_large);
  if (file_bytes_ > reserved_ && !reserve_more(file_bytes_ - reserved_)) return stop(7, no_room);
  bool short_write = false;
  if (!write_all(file_fd_, data, size, &short_write)) stop(short_write ? 9 : 7);
}

void Upload::file_end(httpkit::Request&) {
  if (state_ != kInData) return;
  // The first file part is over: what comes later in the body is form text, not data. Nothing
  // is put in place before the whole body has arrived.
  if (reader_) {
    int code = reader_->finish();
    if (code) return stop(reader_result(code));
  } else if (destination_ && temp_name_.empty()) {
    // A file without a name is put in place through its descriptor, when the body has ended.
    if (::fdatasync(file_fd_) != 0 && errno != EINVAL) return stop(7);
  } else {
    bool closed = ::close(file_fd_) == 0;
    file_fd_ = -1;
    if (!closed) return stop(7);
  }
  state_ = kDataDone;
}

void Upload::finish(httpkit::Request& request, bool complete) {
  if (state_ == kLooking) {
    // A part named as an announcement but without a file name arrives as a form field.
    bool nameless = false;
    for (const auto& [name, value] : request.variables().all()) nameless |= starts_with(name, kAnnouncementMarker);
    stop(nameless ? 25 : 7);
  } else if (state_ == kInData || (state_ == kDataDone && !complete)) {
    stop(7);  // the body ended inside the file part, or was cut after it
  } else if (state_ == kDataDone) {
    if (destination_) {
      // Put in place whole, within the folder's bound and, where the folder's page does not
      // replace, only when the name is still free (a file stored meanwhile under it stays).
      if (!put_in_place(destination_->replaces)) return stop(7, refusal_ ? refusal_ : kUploadFailed);
      const bool closed = ::close(file_fd_) == 0;
      file_fd_ = -1;
      if (!closed) return stop(7);
    }
    result_ = 1;
    state_ = kFinished;
  }
  if (kind_ == kUploadVoiceMail && result_ == 1 && reader_) request.set_var("language", reader_->language());
  // The page releases the bar it reports, also after a failed upload.
  if (lock_info_) request.set_var("lockinfo", std::to_string(lock_info_));
}

}  // namespace web
