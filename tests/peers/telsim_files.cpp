// The simulator's file system: the folder "files" beside its database is the system's own file
// system. A new one holds the system's own folders on its volume "ide" and no file, release or
// backup until they are put there or made. Listings, item records, volume data, file access, the
// stored software releases and backups and the maintenance log are answered from what lies there
// and what was stored, never made up.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "backup_files.h"
#include "dbv/recaccess.h"
#include "kfgr/kfgr.h"
#include "platform/atomic_file.h"
#include "telsim_core.h"

namespace telsim {
namespace {

namespace fs = std::filesystem;

// Catalogue codes of the file system's refusals.
constexpr uint32_t kInvalidCookie = 27, kNoSuchFile = 28, kFileExists = 40, kNotADirectory = 46,
                   kInvalidArgument = 56, kReleaseNotFound = 62, kReleaseActive = 63, kBackupNotFound = 65,
                   kUnfitDataVersion = 84;

// The flash card the simulator's files are kept on.
constexpr uint32_t kFlashCardBytes = 512u * 1024u * 1024u;
constexpr uint32_t kBlockSize = 512;

// Where the system keeps its releases and its backups, as its special paths name them.
constexpr char kReleaseDir[] = "/ide/release/";
constexpr char kBackupDir[] = "/ide/backup/";

template <class E>
void refuse(int* ok, E* error, uint32_t code) {
  kfgr_status_t r;
  kfgr_status_set_error(r, code);
  *ok = 0;
  *error = r.errorinfo;
}

// The components of a system path ("/ide/var/x", "A:/x" or "ide/var"), or nothing when one of
// them would leave the simulator's folder.
std::optional<std::vector<std::string>> components(const char* path) {
  std::vector<std::string> out;
  std::string part;
  const std::string text = path ? path : "";
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '/' || text[i] == '\\') {
      if (part == "..") return std::nullopt;
      if (!part.empty() && part != ".") out.push_back(part);
      part.clear();
    } else {
      part += text[i];
    }
  }
  return out;
}

std::optional<fs::path> local(const char* path) {
  const auto parts = components(path);
  if (!parts) return std::nullopt;
  fs::path p = files_root();
  for (const std::string& c : *parts) p /= c;
  return p;
}

uint32_t clamp32(unsigned long long v) { return static_cast<uint32_t>(std::min<unsigned long long>(v, 0xFFFFFFFFu)); }

// The item record of a file as the system describes it: its mode bits (0x4000 a folder), name,
// the times it keeps and its size in bytes.
bool item_of(const fs::path& p, const std::string& name, vs_fsiteminfo_t* out) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return false;
  *out = vs_fsiteminfo_t{};
  out->attr = st.st_mode;
  std::memcpy(out->name, name.data(), std::min(name.size(), sizeof out->name - 1));
  out->atime = clamp32(static_cast<unsigned long long>(st.st_atime));
  out->ctime = clamp32(static_cast<unsigned long long>(st.st_ctime));
  out->mtime = clamp32(static_cast<unsigned long long>(st.st_mtime));
  out->size = S_ISDIR(st.st_mode) ? 0 : clamp32(static_cast<unsigned long long>(st.st_size));
  out->uid = st.st_uid;
  out->gid = st.st_gid;
  out->nlinks = static_cast<uint32_t>(st.st_nlink);
  return true;
}

// The names in a folder in byte order, without "." and "..".
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Searches under way: each cookie names one, whose items were taken when it began.
struct Search {
  std::vector<vs_fsiteminfo_t> items;
  size_t next = 0;
};
std::map<uint32_t, Search> g_searches;
std::map<uint32_t, std::vector<vs_maintenanceloginfo_t>::size_type> g_log_searches;
uint32_t g_last_cookie = 0;
char g_cookie_bytes[4];

void give_cookie(uint32_t id, vs_cookie_t* out) {
  std::memcpy(g_cookie_bytes, &id, sizeof id);
  out->cookie.cookie_len = sizeof g_cookie_bytes;
  out->cookie.cookie_val = g_cookie_bytes;
}

std::optional<uint32_t> cookie_id(const vs_cookie_t& c) {
  if (c.cookie.cookie_len != 4 || !c.cookie.cookie_val) return std::nullopt;
  uint32_t id;
  std::memcpy(&id, c.cookie.cookie_val, sizeof id);
  return id;
}

// Open files: the cookie names the descriptor's entry.
std::map<uint32_t, int> g_files;

// The bytes all files take on the card.
unsigned long long bytes_used() {
  unsigned long long used = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(files_root(), fs::directory_options::none, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->is_regular_file(ec)) used += it->file_size(ec);
  }
  return used;
}

// The maintenance log as stored since the start.
std::vector<vs_maintenanceloginfo_t> g_maintenance;

vs_time_t now_seconds() { return static_cast<vs_time_t>(std::time(nullptr)); }

}  // namespace

std::string files_root() { return database_folder() + "/files"; }

bool prepare_files() {
  std::error_code ec;
  for (const char* folder : {"ide/backup", "ide/codec", "ide/database", "ide/etc", "ide/release", "ide/var"}) {
    fs::create_directories(fs::path(files_root()) / folder, ec);
    if (ec) return false;
  }
  return true;
}

void not_served(int* ok, kfgr_errorinfo_t* error) { refuse(ok, error, 35); }

void own_fsitemsearch_begin(void* a, vs_cookie_res_t* out) {
  const auto folder = local(*static_cast<vs_lpstr_t*>(a));
  std::error_code ec;
  if (!folder || !fs::exists(*folder, ec)) return refuse(&out->ok, &out->vs_cookie_res_t_u.errorinfo, kNoSuchFile);
  if (!fs::is_directory(*folder, ec)) return refuse(&out->ok, &out->vs_cookie_res_t_u.errorinfo, kNotADirectory);
  Search s;
  for (const std::string& name : names_in(*folder)) {
    vs_fsiteminfo_t item;
    if (item_of(*folder / name, name, &item)) s.items.push_back(item);
  }
  g_searches[++g_last_cookie] = std::move(s);
  out->ok = 1;
  give_cookie(g_last_cookie, &out->vs_cookie_res_t_u.value);
}

void own_fsitemsearch_next(void* a, vs_fsitemsearchinfo_res_t* out) {
  const auto* args = static_cast<vs_fsitemsearch_next_args_t*>(a);
  const auto id = cookie_id(args->cookie);
  auto it = id ? g_searches.find(*id) : g_searches.end();
  if (it == g_searches.end()) return refuse(&out->ok, &out->vs_fsitemsearchinfo_res_t_u.errorinfo, kInvalidCookie);
  static std::vector<vs_fsiteminfo_t> batch;
  Search& s = it->second;
  const size_t n = std::min<size_t>(args->anz, s.items.size() - s.next);
  batch.assign(s.items.begin() + static_cast<long>(s.next), s.items.begin() + static_cast<long>(s.next + n));
  s.next += n;
  out->ok = 1;
  vs_fsitemsearchinfo_t& v = out->vs_fsitemsearchinfo_res_t_u.value;
  give_cookie(*id, &v.cookie);
  v.fsiteminfolist.vs_fsiteminfolist_t_len = static_cast<u_int>(batch.size());
  v.fsiteminfolist.vs_fsiteminfolist_t_val = batch.data();
}

void own_fsitemsearch_end(void* a, vs_bool_res_t* out) {
  const auto id = cookie_id(*static_cast<vs_cookie_t*>(a));
  if (!id || !g_searches.erase(*id)) return refuse(&out->ok, &out->vs_bool_res_t_u.errorinfo, kInvalidCookie);
  out->ok = 1;
  out->vs_bool_res_t_u.value = vs_bool_true;
}

void own_fsiteminfo_get(void* a, vs_fsiteminfo_res_t* out) {
  const char* path = *static_cast<vs_lpstr_t*>(a);
  const auto p = local(path);
  const auto parts = components(path);
  if (!p || !item_of(*p, parts->empty() ? "" : parts->back(), &out->vs_fsiteminfo_res_t_u.value))
    return refuse(&out->ok, &out->vs_fsiteminfo_res_t_u.errorinfo, kNoSuchFile);
  out->ok = 1;
}

// Renames the item to the record's name within its folder and takes its owner's permission bits
// (the system's files are the user's alone on this machine: the others' bits stay clear).
void own_fsiteminfo_set(void* a, vs_fsiteminfo_res_t* out) {
  const auto* args = static_cast<vs_fsiteminfo_set_args_t*>(a);
  const auto from = local(args->path);
  const std::string name(args->fsiteminfo.name, strnlen(args->fsiteminfo.name, sizeof args->fsiteminfo.name));
  const auto parts = components(name.c_str());
  std::error_code ec;
  // The root of the file system is no item of a folder: it is neither renamed nor changed.
  if (!from || !fs::exists(*from, ec) || *from == fs::path(files_root()))
    return refuse(&out->ok, &out->vs_fsiteminfo_res_t_u.errorinfo, kNoSuchFile);
  if (!parts || parts->size() != 1 || (*parts)[0] != name)
    return refuse(&out->ok, &out->vs_fsiteminfo_res_t_u.errorinfo, kInvalidArgument);
  const fs::path to = from->parent_path() / name;
  if (to != *from && fs::exists(to, ec)) return refuse(&out->ok, &out->vs_fsiteminfo_res_t_u.errorinfo, kFileExists);
  if (to != *from) fs::rename(*from, to, ec);
  if (!ec) ::chmod(to.c_str(), args->fsiteminfo.attr & 0700);
  if (ec || !item_of(to, name, &out->vs_fsiteminfo_res_t_u.value))
    return refuse(&out->ok, &out->vs_fsiteminfo_res_t_u.errorinfo, kNoSuchFile);
  out->ok = 1;
}

void own_fsitem_remove(void* a, vs_bool_res_t* out) {
  const auto p = local(*static_cast<vs_lpstr_t*>(a));
  std::error_code ec;
  if (!p || *p == fs::path(files_root()) || !fs::exists(fs::symlink_status(*p, ec)))
    return refuse(&out->ok, &out->vs_bool_res_t_u.errorinfo, kNoSuchFile);
  fs::remove_all(*p, ec);
  out->ok = 1;
  out->vs_bool_res_t_u.value = ec ? vs_bool_false : vs_bool_true;
}

// A new file or folder in the folder: under the record's name, or with an empty name under the
// first free "New folder" / "New file" name the system gives it.
void own_fsitem_create(void* a, vs_fsiteminfo_res_t* out) {
  const auto* args = static_cast<vs_fsitem_create_args_t*>(a);
  const auto folder = local(args->path);
  std::error_code ec;
  if (!folder || !fs::is_directory(*folder, ec))
    return refuse(&out->ok, &out->vs_fsiteminfo_res_t_u.errorinfo, kNoSuchFile);
  const bool directory = args->fsiteminfo.attr & 0x4000;
  std::string name(args->fsiteminfo.name, strnlen(args->fsiteminfo.name, sizeof args->fsiteminfo.name));
  if (name.empty()) {
    const std::string base = directory ? "New folder" : "New file";
    name = base;
    for (int n = 2; fs::exists(*folder / name, ec); ++n) name = base + " (" + std::to_string(n) + ")";
  }
  const auto parts = components(name.c_str());
  if (!parts || parts->size() != 1 || (*parts)[0] != name)
    return refuse(&out->ok, &out->vs_fsiteminfo_res_t_u.errorinfo, kInvalidArgument);
  const fs::path p = *folder / name;
  if (fs::exists(fs::symlink_status(p, ec))) return refuse(&out->ok, &out->vs_fsiteminfo_res_t_u.errorinfo, kFileExists);
  bool made;
  if (directory) {
    made = ::mkdir(p.c_str(), 0700) == 0;
  } else {
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    made = fd >= 0;
    if (made) ::close(fd);
  }
  if (!made || !item_of(p, name, &out->vs_fsiteminfo_res_t_u.value))
    return refuse(&out->ok, &out->vs_fsiteminfo_res_t_u.errorinfo, kNoSuchFile);
  out->ok = 1;
}

void own_fsitem_exists(void* a, vs_bool_res_t* out) {
  const auto p = local(*static_cast<vs_lpstr_t*>(a));
  std::error_code ec;
  out->ok = 1;
  out->vs_bool_res_t_u.value = p && fs::exists(fs::symlink_status(*p, ec)) ? vs_bool_true : vs_bool_false;
}

void own_fsitemspecial_get_path(void* a, vs_path_res_t* out) {
  static constexpr const char* kPaths[] = {
      nullptr, "/ide/", "/ide/database/", "/ide/var/", "/ide/etc/",
      "/ram/", "/ram/database/", "/ram/var/", "/ram/etc/", kReleaseDir,
      kBackupDir, "/ide/ini.sys", "/ide/var/errorlog.dat", "/ide/database/inuse"};
  const auto which = static_cast<uint32_t>(*static_cast<vs_fsitemspecial_t*>(a));
  if (which == 0 || which >= std::size(kPaths))
    return refuse(&out->ok, &out->vs_path_res_t_u.errorinfo, kInvalidArgument);
  out->ok = 1;
  std::memcpy(out->vs_path_res_t_u.value.path, kPaths[which], std::strlen(kPaths[which]) + 1);
}

// The volume of a path: the first folder of the simulator's files, on its flash card.
void own_fsvolumeinfo_get(void* a, vs_fsvolumeinfo_res_t* out) {
  const auto parts = components(*static_cast<vs_lpstr_t*>(a));
  std::error_code ec;
  const fs::path volume = parts && !parts->empty() ? fs::path(files_root()) / (*parts)[0] : fs::path();
  struct stat st {};
  if (volume.empty() || ::stat(volume.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return refuse(&out->ok, &out->vs_fsvolumeinfo_res_t_u.errorinfo, kNoSuchFile);
  vs_fsvolumeinfo_t& v = out->vs_fsvolumeinfo_res_t_u.value;
  v.bspdevice = vs_bool_false;
  v.unit = 0;
  v.loblock = 0;
  v.hiblock = kFlashCardBytes / kBlockSize - 1;
  v.blocksize = kBlockSize;
  v.freeblocks = clamp32((kFlashCardBytes - std::min<unsigned long long>(bytes_used(), kFlashCardBytes)) / kBlockSize);
  v.creationtime = clamp32(static_cast<unsigned long long>(st.st_ctime));
  v.modificationtime = clamp32(static_cast<unsigned long long>(st.st_mtime));
  v.access = 0x1B;  // read, write, random access, fixed, formatted
  const std::string& name = (*parts)[0];
  std::memcpy(v.volumename, name.data(), std::min(name.size(), sizeof v.volumename - 1));
  static const char kDevice[] = "/dev/flash0";
  std::memcpy(v.devicename, kDevice, sizeof kDevice);
  out->ok = 1;
}

// Opens a file: mode 1 to read, 2 to write it anew.
void own_file_open(void* a, vs_cookie_res_t* out) {
  const auto* args = static_cast<vs_file_open_args_t*>(a);
  const auto p = local(args->path);
  if (!p || (args->mode != 1 && args->mode != 2))
    return refuse(&out->ok, &out->vs_cookie_res_t_u.errorinfo, kInvalidArgument);
  const int fd = ::open(p->c_str(), (args->mode == 1 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC) | O_CLOEXEC | O_NOFOLLOW,
                        0600);
  if (fd < 0) return refuse(&out->ok, &out->vs_cookie_res_t_u.errorinfo, kNoSuchFile);
  g_files[++g_last_cookie] = fd;
  out->ok = 1;
  give_cookie(g_last_cookie, &out->vs_cookie_res_t_u.value);
}

void own_file_read(void* a, vs_cookiebytelist_res_t* out) {
  const auto* args = static_cast<vs_file_read_args_t*>(a);
  const auto id = cookie_id(args->cookie);
  auto it = id ? g_files.find(*id) : g_files.end();
  if (it == g_files.end()) return refuse(&out->ok, &out->vs_cookiebytelist_res_t_u.errorinfo, kInvalidCookie);
  static std::vector<char> bytes;
  bytes.assign(std::min<size_t>(args->anz, VS_MAXBYTES), 0);
  const ssize_t got = ::read(it->second, bytes.data(), bytes.size());
  if (got < 0) return refuse(&out->ok, &out->vs_cookiebytelist_res_t_u.errorinfo, kNoSuchFile);
  bytes.resize(static_cast<size_t>(got));
  out->ok = 1;
  vs_cookiebytelist_t& v = out->vs_cookiebytelist_res_t_u.value;
  give_cookie(*id, &v.cookie);
  v.bytelist.vs_bytelist_t_len = static_cast<u_int>(bytes.size());
  v.bytelist.vs_bytelist_t_val = bytes.data();
}

void own_file_write(void* a, vs_cookie_res_t* out) {
  const auto* args = static_cast<vs_file_write_args_t*>(a);
  const auto id = cookie_id(args->cookie);
  auto it = id ? g_files.find(*id) : g_files.end();
  if (it == g_files.end()) return refuse(&out->ok, &out->vs_cookie_res_t_u.errorinfo, kInvalidCookie);
  const char* at = args->bytelist.vs_bytelist_t_val;
  for (size_t left = args->bytelist.vs_bytelist_t_len; left > 0;) {
    const ssize_t put = ::write(it->second, at, left);
    if (put <= 0) return refuse(&out->ok, &out->vs_cookie_res_t_u.errorinfo, 54);  // no space left
    at += put;
    left -= static_cast<size_t>(put);
  }
  out->ok = 1;
  give_cookie(*id, &out->vs_cookie_res_t_u.value);
}

void own_file_close(void* a, vs_bool_res_t* out) {
  const auto id = cookie_id(*static_cast<vs_cookie_t*>(a));
  auto it = id ? g_files.find(*id) : g_files.end();
  if (it == g_files.end()) return refuse(&out->ok, &out->vs_bool_res_t_u.errorinfo, kInvalidCookie);
  const bool closed = ::close(it->second) == 0;
  g_files.erase(it);
  out->ok = 1;
  out->vs_bool_res_t_u.value = closed ? vs_bool_true : vs_bool_false;
}

namespace {

// The releases uploaded since the start: none of them runs before a restart. The release marked
// to be loaded at the next restart ("" for none).
std::set<std::string> g_uploaded_releases;
std::string g_designated_release;

// The name of a release's folder: its label, one that could not be a name in the release folder
// refused.
std::optional<std::string> release_name(const vs_releaselabel_t& label) {
  const std::string name(label.releaselabel, strnlen(label.releaselabel, sizeof label.releaselabel));
  const auto parts = components(name.c_str());
  if (!parts || parts->size() != 1 || (*parts)[0] != name) return std::nullopt;
  return name;
}

// The releases kept in the release folder, one folder each: its name is the label, its time the
// date; the newest that was not uploaded since the start is the one running.
std::vector<vs_releaseinfo_t> stored_releases() {
  std::vector<vs_releaseinfo_t> releases;
  const fs::path folder = *local(kReleaseDir);
  std::vector<vs_releaseinfo_t>::size_type running = 0;
  bool any_running = false;
  for (const std::string& name : names_in(folder)) {
    vs_fsiteminfo_t item;
    if (!item_of(folder / name, name, &item) || !(item.attr & 0x4000)) continue;
    vs_releaseinfo_t r{};
    std::memcpy(r.releaselabel.releaselabel, name.data(), std::min(name.size(), sizeof r.releaselabel.releaselabel));
    r.releasedate = item.mtime;
    r.designate = name == g_designated_release ? vs_bool_true : vs_bool_false;
    const std::string directory = std::string(kReleaseDir) + name + "/";
    std::memcpy(r.directory.path, directory.data(), std::min(directory.size(), sizeof r.directory.path - 1));
    if (!g_uploaded_releases.count(name) && (!any_running || r.releasedate > releases[running].releasedate))
      running = releases.size(), any_running = true;
    releases.push_back(r);
  }
  if (any_running) releases[running].active = vs_bool_true;
  return releases;
}

// The stored release of that label, or nothing.
std::optional<vs_releaseinfo_t> stored_release(const std::string& name) {
  for (const vs_releaseinfo_t& r : stored_releases())
    if (name == std::string(r.releaselabel.releaselabel, strnlen(r.releaselabel.releaselabel, sizeof r.releaselabel)))
      return r;
  return std::nullopt;
}

}  // namespace

void own_releaseinfolist_get(void*, vs_releaseinfolist_res_t* out) {
  static std::vector<vs_releaseinfo_t> releases;
  releases = stored_releases();
  out->ok = 1;
  out->vs_releaseinfolist_res_t_u.value.vs_releaseinfolist_t_len = static_cast<u_int>(releases.size());
  out->vs_releaseinfolist_res_t_u.value.vs_releaseinfolist_t_val = releases.data();
}

// The folder that receives the files of the release of that label: made where it is missing (a
// release made so runs only after a restart), kept with its files where it is there.
void own_release_prepare_upload(void* a, vs_path_res_t* out) {
  const auto name = release_name(*static_cast<vs_releaselabel_t*>(a));
  if (!name) return refuse(&out->ok, &out->vs_path_res_t_u.errorinfo, kInvalidArgument);
  const fs::path folder = *local(kReleaseDir) / *name;
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(folder, ec))) {
    if (fs::exists(fs::symlink_status(folder, ec)))
      return refuse(&out->ok, &out->vs_path_res_t_u.errorinfo, kFileExists);
    if (!fs::create_directory(folder, ec)) return refuse(&out->ok, &out->vs_path_res_t_u.errorinfo, 54);
    g_uploaded_releases.insert(*name);
  }
  const std::string directory = std::string(kReleaseDir) + *name + "/";
  std::memcpy(out->vs_path_res_t_u.value.path, directory.data(),
              std::min(directory.size(), sizeof out->vs_path_res_t_u.value.path - 1));
  out->ok = 1;
}

// Marks the release to be loaded at the next restart; the running release's label withdraws a
// change pending.
void own_release_set_active(void* a, vs_bool_res_t* out) {
  const auto name = release_name(*static_cast<vs_releaselabel_t*>(a));
  const auto release = name ? stored_release(*name) : std::nullopt;
  if (!release) return refuse(&out->ok, &out->vs_bool_res_t_u.errorinfo, kReleaseNotFound);
  g_designated_release = release->active ? std::string() : *name;
  out->ok = 1;
  out->vs_bool_res_t_u.value = vs_bool_true;
}

// Deletes a release with its folder; the running one is refused and stays.
void own_release_remove(void* a, vs_bool_res_t* out) {
  const auto name = release_name(*static_cast<vs_releaselabel_t*>(a));
  const auto release = name ? stored_release(*name) : std::nullopt;
  if (!release) return refuse(&out->ok, &out->vs_bool_res_t_u.errorinfo, kReleaseNotFound);
  if (release->active) return refuse(&out->ok, &out->vs_bool_res_t_u.errorinfo, kReleaseActive);
  std::error_code ec;
  fs::remove_all(*local(kReleaseDir) / *name, ec);
  if (ec) return refuse(&out->ok, &out->vs_bool_res_t_u.errorinfo, kNoSuchFile);
  g_uploaded_releases.erase(*name);
  if (g_designated_release == *name) g_designated_release.clear();
  out->ok = 1;
  out->vs_bool_res_t_u.value = vs_bool_true;
}

// The backups kept in the backup folder: each folder whose description file can be read.
void own_backupinfolist_get(void*, vs_backupinfolist_res_t* out) {
  static std::vector<vs_backupinfo_t> backups;
  backups.clear();
  const fs::path folder = *local(kBackupDir);
  for (const std::string& name : names_in(folder)) {
    std::ifstream in(folder / name / "backup.ini", std::ios::binary);
    if (!in) continue;
    std::stringstream text;
    text << in.rdbuf();
    vs_backupinfo_t b{};
    if (!telvo::ParseBackupIniText(text.str(), &b)) continue;
    const std::string directory = std::string(kBackupDir) + name + "/";
    std::memset(b.directory.path, 0, sizeof b.directory.path);
    std::memcpy(b.directory.path, directory.data(), std::min(directory.size(), sizeof b.directory.path - 1));
    b.offline = vs_bool_false;
    backups.push_back(b);
  }
  out->ok = 1;
  out->vs_backupinfolist_res_t_u.value.vs_backupinfolist_t_len = static_cast<u_int>(backups.size());
  out->vs_backupinfolist_res_t_u.value.vs_backupinfolist_t_val = backups.data();
}

namespace {

// The folder of the backup of that label: the label is its name, one that could not be a name in
// the backup folder is refused.
std::optional<fs::path> backup_folder(const vs_backuplabel_t& label) {
  const std::string name(label.backuplabel, strnlen(label.backuplabel, sizeof label.backuplabel));
  const auto parts = components(name.c_str());
  if (!parts || parts->size() != 1 || (*parts)[0] != name) return std::nullopt;
  return *local(kBackupDir) / name;
}

}  // namespace

namespace {

// What the simulator keeps of its own beside the system's files, in its database folder: the
// data version activated for the next start, the name of the backup whose work has not ended,
// and work folders (on the same file system, so that a folder made there is put in place by a
// rename). What a run left of them is tidied at the next start.
fs::path activated_folder() { return fs::path(database_folder()) / "telsim-activated"; }
fs::path backup_under_way_file() { return fs::path(database_folder()) / "telsim-backup-under-way"; }
constexpr char kWorkPrefix[] = ".telsim-work-";

std::optional<fs::path> work_folder() {
  std::string pattern = database_folder() + "/" + kWorkPrefix + "XXXXXX";
  if (!::mkdtemp(pattern.data())) return std::nullopt;
  return fs::path(pattern);
}

// Puts the folder `fresh` in the place of `target` in one step (a reader finds the old or the
// new one, never a part) and removes what was there.
bool replace_folder(const fs::path& fresh, const fs::path& target) {
  std::error_code ec;
  if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    fs::remove_all(fresh, ec);  // the old one, now under the work name
    return true;
  }
  return errno == ENOENT && ::rename(fresh.c_str(), target.c_str()) == 0;
}

// The system's long work (a backup, an activation, a save of its data): it is done when its call
// returns, and the progress the system reports then moves one step each time it is asked, so a
// caller that polls sees it run and end. A backup counts as made once its work has ended (or
// other work has begun): cancelled before, it is not kept, and one whose work was cut off by the
// end of the simulator is removed at its next start.
struct Job {
  uint32_t completed = 1, total = 1;
  fs::path backup;  // the backup it makes
  bool running() const { return completed < total; }
};
constexpr uint32_t kJobSteps = 2;
constexpr uint32_t kSecondsPerStep = 2;
Job g_job;

// The backup of the work is made: it is no longer the one under way.
void backup_made() {
  if (g_job.backup.empty()) return;
  std::error_code ec;
  fs::remove(backup_under_way_file(), ec);
  g_job.backup.clear();
}

void start_job(fs::path backup = {}) {
  backup_made();
  g_job = {0, kJobSteps, std::move(backup)};
}

// The database folder the engine works in, as the simulator opened it.
std::string working_path() { return database_folder() + "/"; }

// The record files a backup holds: its folder "dbx" (a backup file's layout), else the backup's
// folder itself (one made on the system).
std::optional<fs::path> records_of(const fs::path& backup) {
  std::error_code ec;
  for (const fs::path& p : {backup / "dbx", backup})
    if (fs::is_regular_file(p / "file_info.txt", ec)) return p;
  return std::nullopt;
}

// The engine's answer to a load of the records into a database of its own, made for the trial
// and removed; the database served is opened again after it. Nothing when that fails.
std::optional<uint32_t> trial_load(const fs::path& records) {
  char pattern[] = "/tmp/telsim-trial-XXXXXX";
  if (!::mkdtemp(pattern)) return 54;
  const fs::path scratch = pattern;
  dbv__win32_recstore_dump(kfgr_g1__get_dbinf_ptr(2));
  dbv__win32_recstore_close();
  const uint32_t status = dbv__win32_recstore_load(records.c_str(), (scratch / "db").string().append("/").c_str(),
                                                   kfgr_g1__get_dbinf_ptr(2));
  dbv__win32_recstore_close();
  std::error_code ec;
  fs::remove_all(scratch, ec);
  if (!reopen_database()) return std::nullopt;
  return status;
}

}  // namespace

bool save_system_data() {
  const auto work = work_folder();
  if (!work) return false;
  const bool saved = dbv__win32_recstore_dump(kfgr_g1__get_dbinf_ptr(2)) == 0 &&
                     dbv__win32_recstore_export(work->c_str(), kfgr_g1__get_dbinf_ptr(2)) == 0 &&
                     replace_folder(*work, *local("/ide/database"));
  std::error_code ec;
  if (!saved) fs::remove_all(*work, ec);
  return saved;
}

bool load_activated_data() {
  std::error_code ec;
  const fs::path activated = activated_folder();
  if (!fs::is_directory(fs::symlink_status(activated, ec))) return true;
  dbv__win32_recstore_dump(kfgr_g1__get_dbinf_ptr(2));
  dbv__win32_recstore_close();
  const std::string working = working_path();
  const uint32_t status = dbv__win32_recstore_load(activated.c_str(), working.c_str(), kfgr_g1__get_dbinf_ptr(2));
  fs::remove_all(activated, ec);  // loaded, or one that cannot be
  // A load that was refused leaves the previous database, which is served again.
  const bool reopened = reopen_database();
  if (status != 0)
    std::fprintf(stderr, "telsim: the data version activated could not be loaded (%u); the system's data stay\n",
                 status);
  return reopened;
}

void restart_system() {
  backup_made();
  g_job = Job{};
  if (!load_activated_data()) {
    std::fprintf(stderr, "telsim: the database could not be opened again at the restart\n");
    return;
  }
  if (!make_login_user()) std::fprintf(stderr, "telsim: the logon's user was not made again after the restart\n");
}

void tidy_after_last_run() {
  std::error_code ec;
  // A backup whose work never ended was reported as failed: it is not kept.
  std::ifstream under_way(backup_under_way_file());
  std::string name;
  if (under_way && std::getline(under_way, name)) {
    const auto parts = components(name.c_str());
    if (parts && parts->size() == 1 && (*parts)[0] == name) {
      fs::remove_all(*local(kBackupDir) / name, ec);
      std::fprintf(stderr, "telsim: the backup \"%s\" was cut off by the end of the last run and is removed\n",
                   name.c_str());
    }
  }
  fs::remove(backup_under_way_file(), ec);
  // Work folders of a run that ended in their midst; then what an earlier version (or another
  // umask) left readable by others is the user's alone again.
  for (const std::string& entry : names_in(database_folder()))
    if (entry.rfind(kWorkPrefix, 0) == 0) fs::remove_all(fs::path(database_folder()) / entry, ec);
  for (fs::recursive_directory_iterator it(database_folder(), ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && (st.st_mode & 077))
      ::chmod(it->path().c_str(), st.st_mode & 07700);
  }
}

// A backup of the configuration: the database exported into a folder of the label's name with
// its description, dated now; it is complete when the call returns, its progress runs after it.
void own_backup_create(void* a, vs_backupinfo_res_t* out) {
  const auto* args = static_cast<vs_backup_create_args_t*>(a);
  const auto folder = backup_folder(args->backuplabel);
  std::error_code ec;
  if (!folder) return refuse(&out->ok, &out->vs_backupinfo_res_t_u.errorinfo, kInvalidArgument);
  if (fs::exists(fs::symlink_status(*folder, ec)))
    return refuse(&out->ok, &out->vs_backupinfo_res_t_u.errorinfo, kFileExists);
  telvo::BackupIniContent c;
  c.type = args->backuptype;
  c.label = args->backuplabel;
  c.comment = args->backupcomment;
  c.creator = args->userinfo;
  c.date = now_seconds();
  // Named as the system's release: the same engine serves every release, so the version is the
  // release's own (its lowest where the engine's lies outside its range).
  uint32_t engine = 0;
  dbv__win32_recstore_get_versions(&engine, nullptr, nullptr, nullptr);
  const Release own = release();
  c.recstorever = telvo::ExportDbVersion(telvo::TelvoVersionOfRelease(own.major, own.minor), engine);
  c.release = std::to_string(own.major) + "." + std::to_string(own.minor);
  const auto customer = kfgr__vs_customerinfo_get();
  if (customer.ok) c.customer = customer.value;
  // Named as the backup under way before it is begun: a run that ends before its work has ended
  // leaves it to be removed at the next start. The export takes the database's last dump: the
  // changes since are dumped first.
  backup_made();
  const bool made = platform::write_file_atomically(backup_under_way_file().string(),
                                                    folder->filename().string() + "\n", 0600)
                        .ok() &&
                    fs::create_directory(*folder, ec) && dbv__win32_recstore_dump(kfgr_g1__get_dbinf_ptr(2)) == 0 &&
                    dbv__win32_recstore_export(folder->c_str(), kfgr_g1__get_dbinf_ptr(2)) == 0 &&
                    !telvo::BackupIniUnfitValue(c) &&
                    platform::write_file_atomically((*folder / "backup.ini").string(), telvo::FormatBackupIni(c), 0600).ok();
  if (!made) {
    fs::remove_all(*folder, ec);  // no half-made backup is left to be listed
    fs::remove(backup_under_way_file(), ec);
    return refuse(&out->ok, &out->vs_backupinfo_res_t_u.errorinfo, 54);
  }
  vs_backupinfo_t& b = out->vs_backupinfo_res_t_u.value;
  telvo::ParseBackupIniText(telvo::FormatBackupIni(c), &b);
  const std::string directory = std::string(kBackupDir) + folder->filename().string() + "/";
  std::memcpy(b.directory.path, directory.data(), std::min(directory.size(), sizeof b.directory.path - 1));
  b.offline = vs_bool_false;
  start_job(*folder);
  out->ok = 1;
}

void own_backup_remove(void* a, vs_bool_res_t* out) {
  const auto folder = backup_folder(*static_cast<vs_backuplabel_t*>(a));
  std::error_code ec;
  if (!folder || !fs::is_directory(fs::symlink_status(*folder, ec)))
    return refuse(&out->ok, &out->vs_bool_res_t_u.errorinfo, kBackupNotFound);
  fs::remove_all(*folder, ec);
  out->ok = 1;
  out->vs_bool_res_t_u.value = ec ? vs_bool_false : vs_bool_true;
}

// The folder that receives the files of an uploaded backup of that label, made empty.
void own_backup_prepare_upload(void* a, vs_path_res_t* out) {
  const auto folder = backup_folder(*static_cast<vs_backuplabel_t*>(a));
  std::error_code ec;
  if (!folder) return refuse(&out->ok, &out->vs_path_res_t_u.errorinfo, kInvalidArgument);
  fs::create_directories(*folder, ec);
  if (ec) return refuse(&out->ok, &out->vs_path_res_t_u.errorinfo, 54);
  const std::string directory = std::string(kBackupDir) + folder->filename().string() + "/";
  std::memcpy(out->vs_path_res_t_u.value.path, directory.data(),
              std::min(directory.size(), sizeof out->vs_path_res_t_u.value.path - 1));
  out->ok = 1;
}


void own_backup_get_progressinfo(void*, vs_progressinfo_res_t* out) {
  if (g_job.running() && ++g_job.completed == g_job.total) backup_made();
  out->ok = 1;
  out->vs_progressinfo_res_t_u.value = {g_job.completed, g_job.total, (g_job.total - g_job.completed) * kSecondsPerStep};
}

// Stops the work under way (a backup not ended goes again); false when none was running.
void own_backup_cancel(void*, vs_bool_res_t* out) {
  const bool running = g_job.running();
  std::error_code ec;
  if (running && !g_job.backup.empty()) {
    fs::remove_all(g_job.backup, ec);
    fs::remove(backup_under_way_file(), ec);
  }
  g_job = Job{};
  out->ok = 1;
  out->vs_bool_res_t_u.value = running ? vs_bool_true : vs_bool_false;
}

// Activates a stored backup: its system data (mask bit 1) are loaded at the system's next start
// (a restart, or the simulator's next run); until then the database served stays as it is. The
// records are tried first in a database of their own: records the engine cannot load (another
// release's, say) are refused, as are a label that names no backup, a mask without a type the
// backup holds and a backup whose records are missing; nothing is activated then.
void own_backup_restore(void* a, vs_bool_res_t* out) {
  const auto* args = static_cast<vs_backup_restore_args_t*>(a);
  const auto folder = backup_folder(args->backuplabel);
  std::error_code ec;
  if (!folder || !fs::is_directory(fs::symlink_status(*folder, ec)))
    return refuse(&out->ok, &out->vs_bool_res_t_u.errorinfo, kBackupNotFound);
  std::ifstream in(*folder / "backup.ini", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  vs_backupinfo_t info{};
  if (!in || !telvo::ParseBackupIniText(text.str(), &info))
    return refuse(&out->ok, &out->vs_bool_res_t_u.errorinfo, kBackupNotFound);
  if (args->type == 0 || (args->type & ~info.backuptype) != 0)
    return refuse(&out->ok, &out->vs_bool_res_t_u.errorinfo, kInvalidArgument);
  // Another release's data version does not match the system's database: refused before anything
  // is activated. One of an earlier build names no release and is tried as before.
  const Release own = release();
  if (const auto of = telvo::BackupRelease(info);
      of && telvo::TelvoVersionOfRelease(of->first, of->second) != telvo::TelvoVersionOfRelease(own.major, own.minor))
    return refuse(&out->ok, &out->vs_bool_res_t_u.errorinfo, kUnfitDataVersion);
  if (args->type & 1) {
    const auto records = records_of(*folder);
    if (!records) return refuse(&out->ok, &out->vs_bool_res_t_u.errorinfo, kNoSuchFile);
    const auto trial = trial_load(*records);
    if (!trial) return refuse(&out->ok, &out->vs_bool_res_t_u.errorinfo, 54);
    if (*trial != 0) return refuse(&out->ok, &out->vs_bool_res_t_u.errorinfo, kUnfitDataVersion);
    // A copy is kept for the start, so that the backup may go meanwhile; it replaces one activated
    // before.
    const auto work = work_folder();
    const bool kept = work && (fs::copy(*records, *work, fs::copy_options::recursive, ec), !ec) &&
                      replace_folder(*work, activated_folder());
    if (!kept) {
      if (work) fs::remove_all(*work, ec);
      return refuse(&out->ok, &out->vs_bool_res_t_u.errorinfo, 54);
    }
  }
  start_job();
  out->ok = 1;
  out->vs_bool_res_t_u.value = vs_bool_true;
}

// Saves the system's data onto its flash card: the database exported into the card's database
// folder, put in place of the one saved before in one step.
void own_systemdata_save(void*, vs_bool_res_t* out) {
  if (!save_system_data()) return refuse(&out->ok, &out->vs_bool_res_t_u.errorinfo, 54);
  start_job();
  out->ok = 1;
  out->vs_bool_res_t_u.value = vs_bool_true;
}

// Resets the system's data to the maker's defaults: a new database made as at a first start,
// exported and loaded in place of the one served. The database stays as it was until the new one
// is complete; the system's files (releases, backups, saved data) stay. The logon's user is made
// again, so that the technician who reset the system stays logged on with the same rights.
void own_systemdata_clear(void*, vs_bool_res_t* out) {
  char pattern[] = "/tmp/telsim-defaults-XXXXXX";
  if (!::mkdtemp(pattern)) return refuse(&out->ok, &out->vs_bool_res_t_u.errorinfo, 54);
  const fs::path scratch = pattern;
  const std::string fresh = (scratch / "db").string() + "/", defaults = (scratch / "defaults").string();
  std::error_code ec;
  fs::create_directories(fresh, ec);
  fs::create_directories(defaults, ec);
  dbv__win32_recstore_dump(kfgr_g1__get_dbinf_ptr(2));
  dbv__win32_recstore_close();
  bool made = !ec && dbv__win32_recstore_open(fresh.c_str()) == 0 && init_database() &&
              dbv__win32_recstore_export(defaults.c_str(), kfgr_g1__get_dbinf_ptr(2)) == 0;
  dbv__win32_recstore_close();
  const std::string working = working_path();
  if (made) made = dbv__win32_recstore_load(defaults.c_str(), working.c_str(), kfgr_g1__get_dbinf_ptr(2)) == 0;
  fs::remove_all(scratch, ec);
  // A load that was refused leaves the previous database, which is served again.
  if (!reopen_database()) return refuse(&out->ok, &out->vs_bool_res_t_u.errorinfo, 54);
  if (!made) return refuse(&out->ok, &out->vs_bool_res_t_u.errorinfo, 25);
  // The reset is done whatever follows: a logon's user that cannot be made again is told on the
  // simulator's error output.
  if (!make_login_user()) std::fprintf(stderr, "telsim: the logon's user was not made again after the reset\n");
  start_job();
  out->ok = 1;
  out->vs_bool_res_t_u.value = vs_bool_true;
}

namespace {

// The wake-up calls' announcement languages: one folder each in the folder below, named by the
// language's number, holding its files.
constexpr char kAwakeDir[] = "/ide/awake/";

bool awake_language(uint32_t language) { return language > VS_LANGUAGE_NONE && language < VS_LANGUAGE_MAX; }

vs_awakeivm_t awake_record(uint32_t language) {
  vs_awakeivm_t r{};
  r.language = static_cast<vs_language_t>(language);
  r.installed = VS_INSTALLED_AWAKE;
  const std::string directory = std::string(kAwakeDir) + std::to_string(language) + "/";
  std::memcpy(r.dir.path, directory.data(), std::min(directory.size(), sizeof r.dir.path - 1));
  return r;
}

fs::path awake_folder(uint32_t language) { return *local(kAwakeDir) / std::to_string(language); }

}  // namespace

void own_awakeivmlist_get(void*, vs_awakeivmlist_res_t* out) {
  static std::vector<vs_awakeivm_t> languages;
  languages.clear();
  std::error_code ec;
  for (const std::string& name : names_in(*local(kAwakeDir))) {
    char* end = nullptr;
    const unsigned long language = std::strtoul(name.c_str(), &end, 10);
    if (name.empty() || *end || !awake_language(static_cast<uint32_t>(language)) ||
        name != std::to_string(language) || !fs::is_directory(fs::symlink_status(awake_folder(language), ec)))
      continue;
    languages.push_back(awake_record(static_cast<uint32_t>(language)));
  }
  std::sort(languages.begin(), languages.end(), [](const auto& x, const auto& y) { return x.language < y.language; });
  out->ok = 1;
  out->vs_awakeivmlist_res_t_u.value.vs_awakeivmlist_t_len = static_cast<u_int>(languages.size());
  out->vs_awakeivmlist_res_t_u.value.vs_awakeivmlist_t_val = languages.data();
}

// A language of the wake-up announcements: its folder made empty, the stored record answered. A
// language that is no language, or one already held, is refused.
void own_awakeivm_create(void* a, vs_awakeivm_res_t* out) {
  const auto* in = static_cast<vs_awakeivm_t*>(a);
  const uint32_t language = static_cast<uint32_t>(in->language);
  if (!awake_language(language)) return refuse(&out->ok, &out->vs_awakeivm_res_t_u.errorinfo, kInvalidArgument);
  const fs::path folder = awake_folder(language);
  std::error_code ec;
  if (fs::exists(fs::symlink_status(folder, ec))) return refuse(&out->ok, &out->vs_awakeivm_res_t_u.errorinfo, kFileExists);
  fs::create_directories(folder, ec);
  if (ec) return refuse(&out->ok, &out->vs_awakeivm_res_t_u.errorinfo, 54);
  out->ok = 1;
  out->vs_awakeivm_res_t_u.value = awake_record(language);
}

// Deletes a language with its files: true when it was held, false when it was not.
void own_awakeivm_delete(void* a, vs_bool_res_t* out) {
  const uint32_t language = static_cast<uint32_t>(*static_cast<vs_language_t*>(a));
  if (!awake_language(language)) return refuse(&out->ok, &out->vs_bool_res_t_u.errorinfo, kInvalidArgument);
  std::error_code ec;
  const bool held = fs::is_directory(fs::symlink_status(awake_folder(language), ec));
  if (held && (fs::remove_all(awake_folder(language), ec), ec))
    return refuse(&out->ok, &out->vs_bool_res_t_u.errorinfo, kNoSuchFile);
  out->ok = 1;
  out->vs_bool_res_t_u.value = held ? vs_bool_true : vs_bool_false;
}

void own_maintenancelog_create(void* a, vs_maintenanceloginfo_res_t* out) {
  vs_maintenanceloginfo_t entry = *static_cast<vs_maintenanceloginfo_t*>(a);
  if (entry.date == 0 || entry.date == 0xFFFFFFFFu) entry.date = now_seconds();
  g_maintenance.push_back(entry);
  out->ok = 1;
  out->vs_maintenanceloginfo_res_t_u.value = entry;
}

void own_maintenancelogsearch_begin(void*, vs_cookie_res_t* out) {
  g_log_searches[++g_last_cookie] = 0;
  out->ok = 1;
  give_cookie(g_last_cookie, &out->vs_cookie_res_t_u.value);
}

void own_maintenancelogsearch_next(void* a, vs_maintenancelogsearchinfo_res_t* out) {
  const auto* args = static_cast<vs_maintenancelogsearch_next_args_t*>(a);
  const auto id = cookie_id(args->cookie);
  auto it = id ? g_log_searches.find(*id) : g_log_searches.end();
  if (it == g_log_searches.end())
    return refuse(&out->ok, &out->vs_maintenancelogsearchinfo_res_t_u.errorinfo, kInvalidCookie);
  const size_t n = std::min<size_t>(args->anz, g_maintenance.size() - it->second);
  vs_maintenancelogsearchinfo_t& v = out->vs_maintenancelogsearchinfo_res_t_u.value;
  v.maintenanceloginfolist.vs_maintenanceloginfolist_t_len = static_cast<u_int>(n);
  v.maintenanceloginfolist.vs_maintenanceloginfolist_t_val = g_maintenance.data() + it->second;
  it->second += n;
  out->ok = 1;
  give_cookie(*id, &v.cookie);
}

void own_maintenancelogsearch_end(void* a, vs_bool_res_t* out) {
  const auto id = cookie_id(*static_cast<vs_cookie_t*>(a));
  if (!id || !g_log_searches.erase(*id)) return refuse(&out->ok, &out->vs_bool_res_t_u.errorinfo, kInvalidCookie);
  out->ok = 1;
  out->vs_bool_res_t_u.value = vs_bool_true;
}

// The overview the system keeps: the last maintenance entry stored (date 0xFFFFFFFF when none
// is), the flash card's use and capacity in bytes.
vs_quickinfo_t quickinfo_records(uint32_t uptime) {
  vs_quickinfo_t q{};
  if (g_maintenance.empty())
    q.lastmaintenanceloginfo.date = 0xFFFFFFFFu;
  else
    q.lastmaintenanceloginfo = g_maintenance.back();
  q.uptime = uptime;
  q.flashcardcap = kFlashCardBytes;
  q.flashcardused = clamp32(std::min<unsigned long long>(bytes_used(), kFlashCardBytes));
  return q;
}

// A codec file is loaded from the system's file system: one that is not there is refused.
void own_codecfile_load(void* a, vs_bool_res_t* out) {
  const auto* args = static_cast<vs_codecfile_load_args_t*>(a);
  const std::string path(args->path.path, strnlen(args->path.path, sizeof args->path.path));
  const auto p = local(path.c_str());
  struct stat st {};
  if (path.empty() || !p || ::stat(p->c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return refuse(&out->ok, &out->vs_bool_res_t_u.errorinfo, kNoSuchFile);
  out->ok = 1;
  out->vs_bool_res_t_u.value = vs_bool_true;
}

}  // namespace telsim
