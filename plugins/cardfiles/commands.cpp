// The commands on items of the file-system folder: copy to a local folder, delete, and new
// empty files and folders.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "cardfiles.h"
#include "frvtools/efs.h"
#include "frvtools/error.h"
#include "frvtools/file_names.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/zip_transfer.h"
#include "platform/shell/constants.h"
#include "ui/host.h"

namespace frvcardfiles {

namespace com = platform::com;
using com::ComError;
using com::ComPtr;
using com::S_OK;

uint64_t EfsVolumeBytes(const vs_fsvolumeinfo_t& volume) {
  if (volume.hiblock < volume.loblock) return 0;
  return (static_cast<uint64_t>(volume.hiblock) - volume.loblock + 1) * volume.blocksize;
}

namespace {

vs_path_t path_record(const std::string& text) {
  vs_path_t p{};
  std::memcpy(p.path, text.data(), std::min(text.size(), sizeof p.path));
  return p;
}
std::string path_text(const vs_path_t& p) { return std::string(p.path, ::strnlen(p.path, sizeof p.path)); }

// An item id of one name, freed on every way out.
class shell_item {
 public:
  explicit shell_item(const std::string& name) : item_(CEFSPidl::CreateItemId(name)) {}
  ~shell_item() { com::CoTaskMemFree(item_); }
  shell_item(const shell_item&) = delete;
  shell_item& operator=(const shell_item&) = delete;
  platform::shell::LPCITEMIDLIST get() const { return item_; }

 private:
  platform::shell::LPITEMIDLIST item_;
};

bool make_directories(const std::string& path) {
  for (size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at) ::mkdir(path.substr(0, at).c_str(), 0700);
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

HRESULT EfsCollectEntries(telvo::ITelvo* server, const std::string& path, const std::vector<std::string>& names,
                          IFrvProgressNotify* sink, std::vector<EfsEntry>* out, uint64_t* total) {
  std::vector<EfsEntry>& entries = *out;
  for (const std::string& name : names) {
    vs_fsiteminfo_t item{};
    if (EfsGetItemInfo(path, name, &item) != S_OK) return com::E_FAIL;
    const bool folder = path.empty() || FrvEfsIsFolder(item);
    entries.push_back({name, item, folder});
    if (!folder) {
      *total += item.size;
      continue;
    }
    std::string top;
    if (com::FAILED(EfsChildPath(path, name, &top))) return com::E_INVALIDARG;
    ComPtr<IFrvEfsCollector2> collector;
    frvtools::check_call(FrvCreateEfsCollector(collector.put()));
    const vs_path_t top_record = path_record(top);
    frvtools::check_call(collector->Collect(&top_record, 0, nullptr, 0, server, sink));
    ComPtr<IFrvEnumEfsItem> list;
    frvtools::check_call(collector->EnumItems(list.put()));
    FRVEFSITEM found{};
    com::ULONG fetched = 0;
    while (list->Next(1, &found, &fetched) == S_OK && fetched == 1) {
      vs_path_t relative{};
      const vs_path_t base = path_record(path);
      FrvEfsRelativize(&relative, &base, &found.path);
      std::string rel = path_text(relative);
      if (path.empty()) rel = path_text(found.path);
      while (!rel.empty() && rel.back() == '/') rel.pop_back();
      const std::string item_name(found.item.name, ::strnlen(found.item.name, sizeof found.item.name));
      entries.push_back({rel + "/" + item_name, found.item, FrvEfsIsFolder(found.item)});
      if (!FrvEfsIsFolder(found.item)) *total += found.item.size;
    }
  }
  // Every name that is made into a path below the receiving folder must stay below it, and each
  // remote path must fit the system's 256 characters.
  for (const EfsEntry& e : entries) {
    std::string remote;
    if (!frvtools::is_confined_name(e.relative) || com::FAILED(EfsChildPath(path, e.relative, &remote)))
      return com::E_INVALIDARG;
  }
  return S_OK;
}

HRESULT EfsCopyItems(platform::ui::Handle owner, const std::string& path, const std::vector<std::string>& names,
                     const std::string& destination, IFrvProgressNotify* sink) {
  std::vector<EfsEntry> entries;
  try {
    frvtools::TelvoSession session;
    uint64_t total = 0;
    if (HRESULT hr = EfsCollectEntries(session.telvo(), path, names, sink, &entries, &total); hr != S_OK) return hr;
    uint64_t done = 0;
    for (const EfsEntry& e : entries) {
      const std::string local = destination + "/" + e.relative;
      if (e.folder) {
        struct stat st{};
        if (::stat(local.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? com::S_FALSE : com::E_FAIL;
        if (!make_directories(local)) return com::E_FAIL;
        continue;
      }
      const size_t slash = local.find_last_of('/');
      if (slash != std::string::npos && !make_directories(local.substr(0, slash))) return com::E_FAIL;
      std::string remote;
      EfsChildPath(path, e.relative, &remote);
      const vs_path_t remote_record = path_record(remote);
      FILEDESCRIPTORA descriptor{};
      FrvMakeFileDescriptorFromFsItemInfo(&descriptor, &e.item, nullptr);
      const uint32_t base = static_cast<uint32_t>(std::min<uint64_t>(done, UINT32_MAX));
      HRESULT hr = FrvDownload(local.c_str(), &remote_record, &descriptor, owner, session.telvo(), sink, base,
                               static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX)));
      if (hr != S_OK) return hr;
      done += e.item.size;
    }
    session.end();
    return S_OK;
  } catch (const ComError& e) {
    if (owner) FrvReportError(owner, e);
    return e.error();
  }
}

HRESULT EfsDeleteItems(platform::ui::Handle owner, const std::string& path, const std::vector<std::string>& names) {
  // The command is greyed while changes are disabled; a direct call is refused as well.
  if (EfsChangesDisabled() || names.empty()) return com::E_FAIL;
  try {
    frvtools::TelvoSession session;
    for (const std::string& name : names) {
      vs_fsiteminfo_t item{};
      if (EfsGetItemInfo(path, name, &item) != S_OK) return com::E_FAIL;
      std::string remote;
      if (com::FAILED(EfsChildPath(path, name, &remote))) return com::E_INVALIDARG;
      frvtools::check_call(session.telvo()->fsitem_remove(remote.c_str()));
      shell_item item_id(name);
      if (EfsRemoveItem(path, item_id.get()) != S_OK) return com::E_FAIL;
    }
    session.end();
    return S_OK;
  } catch (const ComError& e) {
    if (owner) FrvReportError(owner, e);
    return e.error();
  }
}

HRESULT EfsCreateNewItem(platform::ui::Handle owner, const std::string& path, bool folder, std::string* name) {
  if (EfsChangesDisabled()) return com::E_FAIL;
  if (path.empty()) return com::E_INVALIDARG;  // no new volumes
  const std::string stem = platform::ui::load_string(folder ? IDS_NEW_FOLDER : IDS_NEW_FILE);
  std::string chosen = stem;
  for (int n = 2; EfsGetItemInfo(path, chosen, nullptr) == S_OK; ++n) chosen = stem + " (" + std::to_string(n) + ")";
  try {
    frvtools::TelvoSession session;
    vs_fsiteminfo_t record{};
    std::memcpy(record.name, chosen.data(), std::min(chosen.size(), sizeof record.name - 1));
    record.attr = folder ? 0x41EDu : 0x81A4u;
    vs_fsiteminfo_t* made = nullptr;
    frvtools::check_call(session.telvo()->fsitem_create(path.c_str(), &record, &made));
    record = *made;
    com::CoTaskMemFree(made);
    session.end();
    if (com::FAILED(EfsAddItem(path, record, nullptr))) return com::E_OUTOFMEMORY;
    if (name) *name = RecordName(record);
    return S_OK;
  } catch (const ComError& e) {
    if (owner) FrvReportError(owner, e);
    return e.error();
  }
}

namespace {

// The remote paths of a local tree below `remote`, checked before anything is sent.
bool fits(const std::string& local, const std::string& remote) {
  if (remote.size() > kNameChars) return false;
  struct stat st{};
  if (::stat(local.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return true;
  DIR* dir = ::opendir(local.c_str());
  if (!dir) return true;
  bool ok = true;
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!(ok = fits(local + "/" + name, remote + "/" + name))) break;
  }
  ::closedir(dir);
  return ok;
}

// Sends one local file or folder tree to `remote` (whose parent is `parent`).
HRESULT upload_one(platform::ui::Handle owner, const std::string& local, const std::string& parent,
                   const std::string& name, telvo::ITelvo* server, IFrvProgressNotify* sink) {
  struct stat st{};
  if (::stat(local.c_str(), &st) != 0) return com::E_FAIL;
  std::string remote;
  if (com::FAILED(EfsChildPath(parent, name, &remote))) return com::E_INVALIDARG;
  if (!S_ISDIR(st.st_mode)) {
    const vs_path_t target = path_record(remote);
    return FrvUpload(local.c_str(), &target, owner, server, sink);
  }
  vs_fsiteminfo_t record{};
  std::memcpy(record.name, name.data(), std::min(name.size(), sizeof record.name - 1));
  record.attr = 0x41EDu;
  vs_fsiteminfo_t* made = nullptr;
  if (server->fsitem_exists(remote.c_str()) != S_OK) {
    frvtools::check_call(server->fsitem_create(parent.c_str(), &record, &made));
    com::CoTaskMemFree(made);
  }
  DIR* dir = ::opendir(local.c_str());
  if (!dir) return com::E_FAIL;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir)) {
    const std::string child = e->d_name;
    if (child != "." && child != "..") names.push_back(child);
  }
  ::closedir(dir);
  for (const std::string& child : names) {
    HRESULT hr = upload_one(owner, local + "/" + child, remote, child, server, sink);
    if (hr != S_OK) return hr;
  }
  return S_OK;
}

}  // namespace

uint64_t EfsLocalBytes(const std::vector<std::string>& locals) {
  uint64_t total = 0;
  for (const std::string& local : locals) {
    struct stat st{};
    if (::lstat(local.c_str(), &st) != 0) continue;  // a link is not followed: no loops
    if (!S_ISDIR(st.st_mode)) {
      total += static_cast<uint64_t>(st.st_size);
      continue;
    }
    std::vector<std::string> children;
    if (DIR* dir = ::opendir(local.c_str())) {
      while (const dirent* e = ::readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) children.push_back(local + "/" + e->d_name);
      ::closedir(dir);
    }
    total += EfsLocalBytes(children);
  }
  return total;
}

HRESULT EfsUploadItems(platform::ui::Handle owner, const std::string& path, const std::vector<std::string>& locals,
                       IFrvProgressNotify* sink, std::vector<std::string>* uploaded) {
  if (EfsChangesDisabled() || path.empty()) return com::E_FAIL;
  std::vector<std::string> names;
  for (const std::string& local : locals) {
    std::string trimmed = local;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const std::string name = trimmed.substr(trimmed.find_last_of('/') + 1);
    std::string remote;
    // A path the system cannot hold is refused, never cut.
    if (name.empty() || com::FAILED(EfsChildPath(path, name, &remote)) || !fits(trimmed, remote)) return com::E_INVALIDARG;
    names.push_back(name);
  }
  try {
    frvtools::TelvoSession session;
    for (size_t i = 0; i < locals.size(); ++i) {
      HRESULT hr = upload_one(owner, locals[i], path, names[i], session.telvo(), sink);
      // A cancelled or failed item is not added, and nothing after it is sent.
      if (hr != S_OK) return hr;
      std::string remote;
      EfsChildPath(path, names[i], &remote);
      vs_fsiteminfo_t* record = nullptr;
      frvtools::check_call(session.telvo()->fsiteminfo_get(remote.c_str(), &record));
      const vs_fsiteminfo_t kept = *record;
      com::CoTaskMemFree(record);
      if (EfsGetItemInfo(path, names[i], nullptr) == S_OK) EfsUpdateItemInfo(path, kept);
      else EfsAddItem(path, kept, nullptr);
      if (uploaded) uploaded->push_back(names[i]);
    }
    session.end();
    return S_OK;
  } catch (const ComError& e) {
    if (owner) FrvReportError(owner, e);
    return e.error();
  }
}

}  // namespace frvcardfiles
