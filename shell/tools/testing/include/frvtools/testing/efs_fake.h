// A telephone system's file system in memory, answering the file calls of a FakeTelvo: folders
// and files by full path, their item records, the volumes and the special paths, cookies that
// change with every call (a call with a stale cookie fails), and failures that a test can
// arrange per path.
//
// What lives on the file system beside files (releases, data versions, announcement files, the
// clock) comes in areas: each area is a class of its own header, made over the fake on first use
// with `area<A>()` and kept as long as the fake, so that a new area needs no line of this file.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <typeindex>
#include <set>
#include <string>
#include <vector>

#include "frvtools/system.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_systems.h"
#include "frvtools/testing/fake_telvo.h"
#include "platform/com/runtime.h"

namespace frvtools::testing {

// An offline system made current for the length of a test, whose service sessions on `telvo`
// open and close (the calls are counted by the fake).
class CurrentOfflineSystem {
 public:
  explicit CurrentOfflineSystem(FakeTelvo& telvo)
      : system_(make_fake<FakeSystem>(make_system_info(
            platform::com::GUID{0x0FF11E00, 0x1234, 0x4567, {0x89, 0xAB, 0, 0, 0, 0, 0, 7}}, u"Offline", true))) {
    FrvSetCurrentSystem(system_.get());
    telvo.answer<&ITelvo::OpenSession>(platform::com::S_OK);
    telvo.answer<&ITelvo5::OpenSession2>(platform::com::S_OK);
    telvo.answer<&ITelvo::CloseSession>(platform::com::S_OK);
  }
  ~CurrentOfflineSystem() { reset_current_systems(); }
  CurrentOfflineSystem(const CurrentOfflineSystem&) = delete;
  CurrentOfflineSystem& operator=(const CurrentOfflineSystem&) = delete;

 private:
  platform::com::ComPtr<FakeSystem> system_;
};

class EfsFake {
 public:
  // Scripts the file calls of `telvo`; the fake must outlive its use.
  explicit EfsFake(FakeTelvo& telvo) : telvo_(telvo) {
    folders_.insert("/");
    using T = ITelvo;
    telvo.on<&T::file_open>([this](const char* p, unsigned mode, vs_cookie_t** out) { return open(p, mode, out); });
    telvo.on<&T::file_read>([this](vs_cookie_t* c, unsigned n, vs_cookiebytelist_t** out) { return read(c, n, out); });
    telvo.on<&T::file_write>([this](vs_cookie_t* c, vs_bytelist_t* b, vs_cookie_t** out) { return write(c, b, out); });
    telvo.on<&T::file_close>([this](vs_cookie_t* c) { return close(c); });
    telvo.on<&T::fsitemsearch_begin>([this](const char* p, vs_cookie_t** out) { return search_begin(p, out); });
    telvo.on<&T::fsitemsearch_next>(
        [this](vs_cookie_t* c, unsigned n, vs_fsitemsearchinfo_t** out) { return search_next(c, n, out); });
    telvo.on<&T::fsitemsearch_end>([this](vs_cookie_t* c) { return search_end(c); });
    telvo.on<&T::fsitem_exists>([this](const char* p) { return exists(p); });
    telvo.on<&T::fsitem_create>(
        [this](const char* p, vs_fsiteminfo_t* i, vs_fsiteminfo_t** out) { return create(p, i, out); });
    telvo.on<&T::fsitem_remove>([this](const char* p) { return remove(p); });
    telvo.on<&T::fsiteminfo_get>([this](const char* p, vs_fsiteminfo_t** out) { return item_get(p, out); });
    telvo.on<&T::fsiteminfo_set>(
        [this](const char* p, vs_fsiteminfo_t* i, vs_fsiteminfo_t** out) { return item_set(p, i, out); });
    telvo.on<&ITelvo2::fsvolumeinfo_get>([this](const char* p, vs_fsvolumeinfo_t** out) { return volume_get(p, out); });
    telvo.on<&T::fsitemspecial_get_path>(
        [this](vs_fsitemspecial_t which, vs_path_t** out) { return special_get(which, out); });
  }
  EfsFake(const EfsFake&) = delete;
  EfsFake& operator=(const EfsFake&) = delete;

  // The telvo the fake answers, for areas that script further calls.
  FakeTelvo& telvo() { return telvo_; }

  // An area of the fake (A(EfsFake&) scripts its calls), made on first use.
  template <class A>
  A& area() {
    auto& slot = areas_[std::type_index(typeid(A))];
    if (!slot) slot = std::make_unique<Holder<A>>(*this);
    return static_cast<Holder<A>&>(*slot).area;
  }

  // Where fsitemspecial_get_path points (the folders exist once something is put there).
  const std::string& special_path(vs_fsitemspecial_t which) const { return special_.at(which); }
  void set_special_path(vs_fsitemspecial_t which, const std::string& path) { special_[which] = path; }
  // A volume answered by fsvolumeinfo_get for `name`, its root folder made with it.
  void add_volume(const std::string& name, unsigned block_size, unsigned blocks, unsigned free_blocks) {
    vs_fsvolumeinfo_t v{};
    v.loblock = 0;
    v.hiblock = blocks;
    v.freeblocks = free_blocks;
    v.blocksize = block_size;
    v.creationtime = kStartTime;
    v.modificationtime = kStartTime;
    std::memcpy(v.volumename, name.data(), std::min(name.size(), sizeof v.volumename - 1));
    volumes_[norm(name)] = v;
    add_folder(norm(name));
  }
  // The record of a volume add_volume made, for tests that set its other fields.
  vs_fsvolumeinfo_t& volume(const std::string& name) { return volumes_.at(norm(name)); }
  // The item record of a file or folder (attr 0x4000 folder, 0x8000 file; size of a file's data).
  vs_fsiteminfo_t item(const std::string& path) const {
    std::string p = norm(path);
    vs_fsiteminfo_t i{};
    auto it = items_.find(p);
    if (it != items_.end()) i = it->second;
    else i.mtime = i.ctime = i.atime = kStartTime;
    std::string name = p == "/" ? "/" : p.substr(p.find_last_of('/') + 1);
    std::memset(i.name, 0, sizeof i.name);
    std::memcpy(i.name, name.data(), std::min(name.size(), sizeof i.name - 1));
    bool file = files_.count(p) != 0;
    i.attr = (i.attr & ~0xF000u) | (file ? 0x8000u : 0x4000u);
    i.size = file ? static_cast<unsigned>(files_.at(p).size()) : 0;
    return i;
  }
  // Removes a file or a folder with everything below it (as the system does for a release).
  void remove_tree(const std::string& path) {
    std::string p = norm(path), prefix = p + "/";
    for (auto it = files_.begin(); it != files_.end();)
      it = it->first == p || it->first.rfind(prefix, 0) == 0 ? files_.erase(it) : std::next(it);
    for (auto it = folders_.begin(); it != folders_.end();)
      it = *it == p || it->rfind(prefix, 0) == 0 ? folders_.erase(it) : std::next(it);
    for (auto it = items_.begin(); it != items_.end();)
      it = it->first == p || it->first.rfind(prefix, 0) == 0 ? items_.erase(it) : std::next(it);
  }
  static constexpr unsigned kStartTime = 1700000000;

  // A copy in task memory of one record, as the service hands out its answers.
  template <class T>
  static T* task_copy(const T& value) {
    auto* p = static_cast<T*>(platform::com::CoTaskMemAlloc(sizeof(T)));
    std::memcpy(static_cast<void*>(p), &value, sizeof(T));
    return p;
  }
  static vs_path_t path_record(const std::string& path) {
    vs_path_t p{};
    std::memcpy(p.path, path.data(), std::min(path.size(), sizeof p.path - 1));
    return p;
  }
  // Calls of an area on `path` fail as arranged with fail_on (S_OK when not arranged).
  HRESULT failure_for(const std::string& path) { return fail(path); }

  void add_folder(const std::string& path) {
    for (size_t at = 1; at != std::string::npos; at = path.find('/', at + 1)) folders_.insert(path.substr(0, at));
    folders_.insert(path);
  }
  void add_file(const std::string& path, const std::string& data) {
    add_folder(parent(path));
    files_[path] = data;
  }
  bool has_file(const std::string& path) const { return files_.count(path) != 0; }
  bool has_folder(const std::string& path) const { return folders_.count(path) != 0; }
  const std::string& file(const std::string& path) { return files_[path]; }
  const std::map<std::string, std::string>& files() const { return files_; }
  // Calls on `path` (open, create, exists, remove) fail with `hr` and an error description.
  void fail_on(const std::string& path, HRESULT hr = platform::com::E_FAIL) { failing_[path] = hr; }
  void clear_failures() { failing_.clear(); }
  // The largest count asked of one file_read, and the number of file_write calls.
  unsigned largest_read() const { return largest_read_; }
  unsigned writes() const { return writes_; }
  size_t open_files() const { return handles_.size(); }
  size_t open_searches() const { return searches_.size(); }

  static std::string parent(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
  }

 private:
  struct Handle {
    std::string path;
    bool write = false;
    size_t position = 0;
    unsigned turn = 0;
  };
  struct Search {
    std::vector<vs_fsiteminfo_t> items;
    size_t position = 0;
    unsigned turn = 0;
  };

  // A path without its leading "/" names the same item (a volume as the root lists it).
  static std::string norm(std::string p) {
    if (!p.empty() && p[0] != '/') p = std::string(1, '/') + p;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p.empty() ? "/" : p;
  }
  static vs_cookie_t* new_cookie(const std::string& text) {
    auto* c = static_cast<vs_cookie_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_cookie_t)));
    fill_cookie(*c, text);
    return c;
  }
  static void fill_cookie(vs_cookie_t& c, const std::string& text) {
    c.cookie.cookie_len = static_cast<u_int>(text.size());
    c.cookie.cookie_val = static_cast<char*>(platform::com::CoTaskMemAlloc(text.size()));
    std::memcpy(c.cookie.cookie_val, text.data(), text.size());
  }
  static std::string text_of(const vs_cookie_t* c) {
    return c ? std::string(c->cookie.cookie_val, c->cookie.cookie_len) : std::string();
  }
  static std::string cookie_text(unsigned id, unsigned turn) { return std::to_string(id) + ":" + std::to_string(turn); }
  // The id of a cookie that is the latest one handed out for it, else 0.
  template <class M>
  static unsigned live(M& map, const vs_cookie_t* c) {
    std::string t = text_of(c);
    size_t colon = t.find(':');
    if (colon == std::string::npos) return 0;
    unsigned id = static_cast<unsigned>(std::stoul(t.substr(0, colon)));
    auto it = map.find(id);
    if (it == map.end() || std::to_string(it->second.turn) != t.substr(colon + 1)) return 0;
    return id;
  }
  HRESULT fail(const std::string& path) {
    auto it = failing_.find(norm(path));
    if (it == failing_.end()) return platform::com::S_OK;
    set_thread_error(u"The telephone system refused the file operation.", u"telvo");
    return it->second;
  }
  HRESULT refuse() {
    set_thread_error(u"Invalid cookie", u"telvo");
    return platform::com::E_FAIL;
  }

  HRESULT open(const char* p, unsigned mode, vs_cookie_t** out) {
    std::string path = norm(p);
    if (HRESULT hr = fail(path)) return hr;
    if (mode == 1 && !files_.count(path)) return fail_missing();
    if (mode == 2) {
      if (!folders_.count(parent(path))) return fail_missing();
      files_[path].clear();
    }
    unsigned id = ++next_id_;
    handles_[id] = Handle{path, mode == 2, 0, 0};
    *out = new_cookie(cookie_text(id, 0));
    return platform::com::S_OK;
  }
  // Moves a file or a folder with everything below it from `from` to `to`.
  void move_tree(const std::string& from, const std::string& to) {
    const std::string prefix = from + "/";
    auto moved = [&](const std::string& p) { return p == from ? to : to + p.substr(from.size()); };
    std::map<std::string, std::string> files;
    for (auto& [p, data] : files_) files[p == from || p.rfind(prefix, 0) == 0 ? moved(p) : p] = std::move(data);
    files_ = std::move(files);
    std::set<std::string> folders;
    for (const auto& p : folders_) folders.insert(p == from || p.rfind(prefix, 0) == 0 ? moved(p) : p);
    folders_ = std::move(folders);
    std::map<std::string, vs_fsiteminfo_t> items;
    for (auto& [p, i] : items_) items[p == from || p.rfind(prefix, 0) == 0 ? moved(p) : p] = i;
    items_ = std::move(items);
  }
  HRESULT fail_missing() {
    set_thread_error(u"No such file", u"telvo");
    return platform::com::E_FAIL;
  }
  HRESULT read(vs_cookie_t* c, unsigned n, vs_cookiebytelist_t** out) {
    unsigned id = live(handles_, c);
    if (!id) return refuse();
    largest_read_ = std::max(largest_read_, n);
    Handle& h = handles_[id];
    const std::string& data = files_[h.path];
    size_t take = std::min<size_t>(n, data.size() - std::min(h.position, data.size()));
    auto* r = static_cast<vs_cookiebytelist_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_cookiebytelist_t)));
    fill_cookie(r->cookie, cookie_text(id, ++h.turn));
    r->bytelist.vs_bytelist_t_len = static_cast<u_int>(take);
    r->bytelist.vs_bytelist_t_val = static_cast<char*>(platform::com::CoTaskMemAlloc(take));
    std::memcpy(r->bytelist.vs_bytelist_t_val, data.data() + h.position, take);
    h.position += take;
    *out = r;
    return platform::com::S_OK;
  }
  HRESULT write(vs_cookie_t* c, vs_bytelist_t* b, vs_cookie_t** out) {
    unsigned id = live(handles_, c);
    if (!id) return refuse();
    ++writes_;
    Handle& h = handles_[id];
    if (HRESULT hr = fail(h.path)) return hr;
    files_[h.path].append(b->vs_bytelist_t_val, b->vs_bytelist_t_len);
    *out = new_cookie(cookie_text(id, ++h.turn));
    return platform::com::S_OK;
  }
  HRESULT close(vs_cookie_t* c) {
    unsigned id = live(handles_, c);
    if (!id) return refuse();
    handles_.erase(id);
    return platform::com::S_OK;
  }
  HRESULT search_begin(const char* p, vs_cookie_t** out) {
    std::string folder = norm(p);
    if (HRESULT hr = fail(folder)) return hr;
    if (!folders_.count(folder)) return fail_missing();
    Search s;
    // The permission bits a set call kept are listed too.
    auto item = [this, &folder](const std::string& name, unsigned attr, unsigned size) {
      vs_fsiteminfo_t i{};
      std::memcpy(i.name, name.data(), std::min(name.size(), sizeof i.name));
      auto kept = items_.find(folder == "/" ? "/" + name : folder + "/" + name);
      i.attr = attr | (kept != items_.end() ? kept->second.attr & 0x0FFFu : 0u);
      i.size = size;
      i.mtime = 1700000000;
      return i;
    };
    s.items.push_back(item(".", 0x4000, 0));
    s.items.push_back(item("..", 0x4000, 0));
    std::string prefix = folder == "/" ? "/" : folder + "/";
    // A volume is listed with the volume bit beside the folder bit.
    for (const std::string& f : folders_)
      if (f.size() > prefix.size() && f.rfind(prefix, 0) == 0 && f.find('/', prefix.size()) == std::string::npos)
        s.items.push_back(item(f.substr(prefix.size()), volumes_.count(f) ? 0x10004000u : 0x4000u, 0));
    for (const auto& [f, data] : files_)
      if (f.rfind(prefix, 0) == 0 && f.find('/', prefix.size()) == std::string::npos)
        s.items.push_back(item(f.substr(prefix.size()), 0x8000, static_cast<unsigned>(data.size())));
    unsigned id = ++next_id_;
    searches_[id] = s;
    *out = new_cookie(cookie_text(id, 0));
    return platform::com::S_OK;
  }
  HRESULT search_next(vs_cookie_t* c, unsigned n, vs_fsitemsearchinfo_t** out) {
    unsigned id = live(searches_, c);
    if (!id) return refuse();
    Search& s = searches_[id];
    size_t take = std::min<size_t>(n, s.items.size() - s.position);
    auto* r = static_cast<vs_fsitemsearchinfo_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_fsitemsearchinfo_t)));
    fill_cookie(r->cookie, cookie_text(id, ++s.turn));
    r->fsiteminfolist.vs_fsiteminfolist_t_len = static_cast<u_int>(take);
    r->fsiteminfolist.vs_fsiteminfolist_t_val =
        static_cast<vs_fsiteminfo_t*>(platform::com::CoTaskMemAlloc(take * sizeof(vs_fsiteminfo_t)));
    for (size_t i = 0; i < take; ++i) r->fsiteminfolist.vs_fsiteminfolist_t_val[i] = s.items[s.position + i];
    s.position += take;
    *out = r;
    return platform::com::S_OK;
  }
  HRESULT search_end(vs_cookie_t* c) {
    unsigned id = live(searches_, c);
    if (!id) return refuse();
    searches_.erase(id);
    return platform::com::S_OK;
  }
  HRESULT exists(const char* p) {
    std::string path = norm(p);
    if (HRESULT hr = fail(path)) return hr;
    return folders_.count(path) || files_.count(path) ? platform::com::S_OK : platform::com::S_FALSE;
  }
  HRESULT create(const char* p, vs_fsiteminfo_t* info, vs_fsiteminfo_t** out) {
    std::string folder = norm(p);
    std::string name(info->name, ::strnlen(info->name, sizeof info->name));
    std::string path = folder == "/" ? "/" + name : folder + "/" + name;
    if (HRESULT hr = fail(path)) return hr;
    if (!folders_.count(folder)) return fail_missing();
    if (info->attr & 0x4000) folders_.insert(path);
    else files_[path];
    created_.push_back(path);
    *out = static_cast<vs_fsiteminfo_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_fsiteminfo_t)));
    **out = *info;
    return platform::com::S_OK;
  }
  HRESULT item_get(const char* p, vs_fsiteminfo_t** out) {
    std::string path = norm(p);
    if (HRESULT hr = fail(path)) return hr;
    if (!folders_.count(path) && !files_.count(path)) return fail_missing();
    *out = task_copy(item(path));
    return platform::com::S_OK;
  }
  // Keeps the times, owner and permission bits; the kind, name and size stay the item's own.
  HRESULT item_set(const char* p, vs_fsiteminfo_t* info, vs_fsiteminfo_t** out) {
    std::string path = norm(p);
    if (HRESULT hr = fail(path)) return hr;
    if (!folders_.count(path) && !files_.count(path)) return fail_missing();
    // A record naming another item renames it within its folder (folders with what is below).
    const std::string wanted(info->name, strnlen(info->name, sizeof info->name));
    if (path != "/" && !wanted.empty() && wanted != path.substr(path.find_last_of('/') + 1)) {
      if (wanted.find('/') != std::string::npos || wanted == "." || wanted == "..") return refuse();
      const std::string to = (parent(path) == "/" ? std::string() : parent(path)) + "/" + wanted;
      if (folders_.count(to) || files_.count(to)) return refuse();
      if (HRESULT hr = fail(to)) return hr;
      move_tree(path, to);
      path = to;
    }
    vs_fsiteminfo_t& kept = items_[path];
    kept = *info;
    kept.attr &= 0x0FFFu;
    *out = task_copy(item(path));
    return platform::com::S_OK;
  }
  HRESULT volume_get(const char* p, vs_fsvolumeinfo_t** out) {
    std::string name = norm(p);
    if (HRESULT hr = fail(name)) return hr;
    // A path on a volume answers the volume's record (the deepest volume holding it).
    auto it = volumes_.find(name);
    for (std::string at = name; it == volumes_.end() && at != "/";) {
      at = parent(at);
      it = volumes_.find(at);
      if (at == "/") break;
    }
    if (it == volumes_.end() || (it->first != name && !folders_.count(name) && !files_.count(name))) return fail_missing();
    *out = task_copy(it->second);
    return platform::com::S_OK;
  }
  HRESULT special_get(vs_fsitemspecial_t which, vs_path_t** out) {
    auto it = special_.find(which);
    if (it == special_.end()) {
      set_thread_error(u"Unknown special item", u"telvo");
      return platform::com::E_INVALIDARG;
    }
    *out = task_copy(path_record(it->second));
    return platform::com::S_OK;
  }
  HRESULT remove(const char* p) {
    std::string path = norm(p);
    if (HRESULT hr = fail(path)) return hr;
    if (!files_.count(path) && !folders_.count(path)) return fail_missing();
    // A folder goes with everything below it, as the system removes a release's folder.
    remove_tree(path);  // an item made again under the name starts with its own record
    removed_.push_back(path);
    return platform::com::S_OK;
  }

 public:
  std::vector<std::string> created_;  // paths made by fsitem_create, in order
  std::vector<std::string> removed_;  // paths removed, in order

 private:
  struct AreaBase {
    virtual ~AreaBase() = default;
  };
  template <class A>
  struct Holder : AreaBase {
    explicit Holder(EfsFake& efs) : area(efs) {}
    A area;
  };

  FakeTelvo& telvo_;
  std::set<std::string> folders_;
  std::map<std::string, std::string> files_;
  std::map<std::string, vs_fsiteminfo_t> items_;
  std::map<std::string, vs_fsvolumeinfo_t> volumes_;
  std::map<vs_fsitemspecial_t, std::string> special_ = {
      {VS_FSITEMSPECIAL_HD_ROOT, "/hd"},
      {VS_FSITEMSPECIAL_HD_DATABASE_DIR, "/hd/db"},
      {VS_FSITEMSPECIAL_HD_VAR_DIR, "/hd/var"},
      {VS_FSITEMSPECIAL_HD_ETC_DIR, "/hd/etc"},
      {VS_FSITEMSPECIAL_RD_ROOT, "/rd"},
      {VS_FSITEMSPECIAL_RD_DATABASE_DIR, "/rd/db"},
      {VS_FSITEMSPECIAL_RD_VAR_DIR, "/rd/var"},
      {VS_FSITEMSPECIAL_RD_ETC_DIR, "/rd/etc"},
      {VS_FSITEMSPECIAL_RELEASE_DIR, "/hd/releases"},
      {VS_FSITEMSPECIAL_BACKUP_DIR, "/hd/backups"},
      {VS_FSITEMSPECIAL_INIT_FILE, "/hd/etc/init.ini"},
      {VS_FSITEMSPECIAL_ERRORLOG_FILE, "/hd/var/errorlog.dat"},
      {VS_FSITEMSPECIAL_DB_IN_USE_FILE, "/hd/db/inuse"},
  };
  // last, so that areas go before the file system they work on
  std::map<std::type_index, std::unique_ptr<AreaBase>> areas_;
  std::map<unsigned, Handle> handles_;
  std::map<unsigned, Search> searches_;
  std::map<std::string, HRESULT> failing_;
  unsigned next_id_ = 0;
  unsigned largest_read_ = 0;
  unsigned writes_ = 0;
};

}  // namespace frvtools::testing
