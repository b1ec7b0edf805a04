#include "web/uploads.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "httpkit/static_files.h"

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

// What the files of a folder hold together, the uploads under way left out.
uint64_t folder_total(int dir) {
  uint64_t total = 0;
  int copy = ::dup(dir);
  if (copy < 0) return UINT64_MAX;
  DIR* listing = ::fdopendir(copy);
  if (!listing) {
    ::close(copy);
    return UINT64_MAX;
  }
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
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Creates `temp` in `dir` exclusively, without following a link; a stale one is replaced.
int create_temp(int dir, const std::string& temp) {
  int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(dir, temp.c_str(), flags, 0644);
  if (fd < 0 && errno == EEXIST && ::unlinkat(dir, temp.c_str(), 0) == 0) fd = ::openat(dir, temp.c_str(), flags, 0644);
  return fd;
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
    temp_ = ".~" + leaf_ + ".part";
    fd_ = leaf_[0] == '.' ? -1 : create_temp(dir_, temp_);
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
    bool ok = ::close(fd_) == 0;
    fd_ = -1;
    if (keep && ok) ok = ::renameat(dir_, temp_.c_str(), dir_, leaf_.c_str()) == 0;
    if (!keep || !ok) ::unlinkat(dir_, temp_.c_str(), 0);
    ::close(dir_);
    dir_ = -1;
    return keep && ok;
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
}

void Upload::stop(int result) {
  result_ = result;
  state_ = kFinished;
  if (file_fd_ >= 0) ::close(file_fd_);
  file_fd_ = -1;
  if (dest_dir_fd_ >= 0 && !temp_name_.empty()) ::unlinkat(dest_dir_fd_, temp_name_.c_str(), 0);
  temp_name_.clear();
  if (!spool_path_.empty()) ::unlink(spool_path_.c_str());
  spool_path_.clear();
  reader_.reset();  // drops a packaged file being written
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
  if (name.empty()) return stop(7);
  if (folder_text.empty() || folder_text == "_") {
    // No destination: the file stays in the spool for the page of this request.
    ::mkdir(settings_.spool_dir.c_str(), 0700);
    std::string path = settings_.spool_dir + "/upload.XXXXXX";
    file_fd_ = ::mkostemp(path.data(), O_CLOEXEC);
    if (file_fd_ < 0) return stop(7);
    spool_path_ = path;
  } else {
    const UploadSettings::Destination* row = destination(request, folder_text);
    if (!row) return stop(7);
    dest_dir_fd_ = open_folder(row->folder);
    if (dest_dir_fd_ < 0) return stop(7);
    // A file of that name stays unless the folder's page replaces; the folder keeps its bound.
    struct stat existing;
    if (!row->replaces && ::fstatat(dest_dir_fd_, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) return stop(7);
    const uint64_t held = folder_total(dest_dir_fd_);
    if (held >= row->max_total) return stop(7);
    file_cap_ = std::min(file_cap_, row->max_total - held);
    destination_ = row;
    temp_name_ = ".~" + name + ".upload";
    final_name_ = name;
    stored_path_ = row->folder + "/" + name;
    file_fd_ = create_temp(dest_dir_fd_, temp_name_);
    if (file_fd_ < 0) {
      temp_name_.clear();
      return stop(7);
    }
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
    if (settings_.spool_only && settings_.spool_only(request)) {
      folder.clear();
      file_cap_ = std::min(file_cap_, settings_.max_spool_file);
    }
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
    const UploadSettings::Destination* row = destination(request, folder);
    if (!row) return stop(7);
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
  if (file_bytes_ > file_cap_) return stop(7);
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
    if (dest_dir_fd_ >= 0 && !temp_name_.empty()) {
      // Put in place only within the folder's bound (uploads finish one at a time) and, where
      // the folder's page does not replace, only when the name is still free.
      if (destination_ && folder_total(dest_dir_fd_) + file_bytes_ > destination_->max_total) return stop(7);
      if (destination_ && !destination_->replaces) {
        if (::linkat(dest_dir_fd_, temp_name_.c_str(), dest_dir_fd_, final_name_.c_str(), 0) != 0) return stop(7);
        ::unlinkat(dest_dir_fd_, temp_name_.c_str(), 0);
      } else if (::renameat(dest_dir_fd_, temp_name_.c_str(), dest_dir_fd_, final_name_.c_str()) != 0) {
        return stop(7);
      }
      temp_name_.clear();
    }
    result_ = 1;
    state_ = kFinished;
  }
  if (kind_ == kUploadVoiceMail && result_ == 1 && reader_) request.set_var("language", reader_->language());
  // The page releases the bar it reports, also after a failed upload.
  if (lock_info_) request.set_var("lockinfo", std::to_string(lock_info_));
}

}  // namespace web
