// The file-system folder: item ids, the item cache, the change switch and the folder itself.
#include "cardfiles.h"

#include <cstring>
#include <map>
#include <mutex>
#include <span>
#include <vector>

#include "ferovan/display_name.h"
#include "ferovan/folder_base.h"
#include "frvtools/addresses.h"
#include "frvtools/byte_size.h"
#include "frvtools/efs.h"
#include "frvtools/error.h"
#include "frvtools/notify.h"
#include "frvtools/record_text.h"
#include "frvtools/search_bound.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/system.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "platform/shell/folder.h"
#include "platform/shell/strret.h"
#include "platform/trace.h"
#include "frvcardfiles_res.h"

namespace frvcardfiles {

namespace com = platform::com;
namespace shell = platform::shell;
using com::ComError;
using com::S_OK;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;

namespace {

// Two size bytes, four of tag and version, 256 of name and one closing 0: 2 + 4 + 256 + 1 = 263.
// The payload handed to Create leaves out the size bytes, hence the kItemCb - 2 below.
constexpr uint16_t kItemCb = 263;


// Frees the blocks of one search answer.
void free_search_answer(vs_fsitemsearchinfo_t* answer) {
  if (!answer) return;
  com::CoTaskMemFree(answer->cookie.cookie.cookie_val);
  com::CoTaskMemFree(answer->fsiteminfolist.vs_fsiteminfolist_t_val);
  com::CoTaskMemFree(answer);
}
void free_cookie(vs_cookie_t* cookie) {
  if (!cookie) return;
  com::CoTaskMemFree(cookie->cookie.cookie_val);
  com::CoTaskMemFree(cookie);
}

}  // namespace

// ---- item ids ---------------------------------------------------------------------------------

bool CEFSPidl::IsEfsPidl(LPCITEMIDLIST pidl) {
  // The size is tested before bytes 2 to 5 are read, so a null list, an empty one or a shorter
  // foreign item is refused without reading past its end.
  if (!pidl || shell::item_cb(pidl) < 6) return false;
  const auto* b = reinterpret_cast<const uint8_t*>(pidl);
  return b[2] == 'e' && b[3] == 'f' && b[4] == 's' && b[5] == 1;
}

LPITEMIDLIST CEFSPidl::CreateItemId(const std::string& name) {
  uint8_t payload[kItemCb - 2] = {};
  std::memcpy(payload, "efs\x01", 4);
  uint16_t length = 5;  // the empty name: tag, version and the 0
  if (!name.empty() && name[0] != '\0') {
    // The name is cut at 256 bytes and the buffer starts zeroed, so payload byte 260 stays 0 even
    // for a full-length name, and equal names give identical bytes.
    std::memcpy(payload + 4, name.data(), std::min(name.size(), kNameChars));
    length = kItemCb - 2;
  }
  CPidl p;
  if (!p.Create(payload, length)) return nullptr;
  return p.Detach();
}

std::string CEFSPidl::NameOf(LPCITEMIDLIST pidl) {
  if (!IsEfsPidl(pidl)) throw Ferovan::CPidlContainer::e_unknown_pidl();
  // The subtraction cannot wrap because IsEfsPidl has already required a size of at least 6. A
  // full item gives min(257, 256) = 256; the 7-byte item of an empty name gives 1, and strnlen
  // stops at its 0.
  const size_t room = std::min<size_t>(shell::item_cb(pidl) - 6, kNameChars);
  const char* p = reinterpret_cast<const char*>(pidl) + 6;
  return std::string(p, ::strnlen(p, room));
}

std::string RecordName(const vs_fsiteminfo_t& info) {
  // A name may fill the whole array without a closing 0, so the length is bounded by the array and
  // not left to a terminator.
  return std::string(info.name, ::strnlen(info.name, sizeof info.name));
}

std::string RecordDisplayName(const vs_fsiteminfo_t& info) { return frvtools::record_text(info.name, sizeof info.name); }

bool PutRecordName(vs_fsiteminfo_t& info, const std::string& utf8, std::string* message) {
  const frvtools::RecordTextCheck check = frvtools::check_record_text(utf8, sizeof info.name);
  if (check.fault == frvtools::RecordTextFault::None && frvtools::put_record_text(info.name, utf8)) return true;
  if (message) *message = frvtools::record_text_message(check);
  return false;
}

// ---- the container ----------------------------------------------------------------------------

HRESULT CEFSPidlContainer::GetPidls(shell::HWND window, com::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  vs_cookie_t* cursor = nullptr;
  try {
    frvtools::TelvoSession session;
    telvo::ITelvo* server = session.telvo();
    // A search begun before a failure is ended while the session still stands.
    struct SearchEnd {
      telvo::ITelvo* server;
      // A reference, because the loop replaces the cursor after each answer and the destructor
      // must end the latest one. On a throw it runs before the catch block frees the cookie.
      vs_cookie_t*& cursor;
      ~SearchEnd() {
        if (cursor) server->fsitemsearch_end(cursor);
      }
    } search_end{server, cursor};
    std::string search = path_;
    // A bare drive such as "C:" is searched as "C:/"; longer paths and the empty root path go out
    // unchanged.
    if (search.size() == 2 && search[1] == ':') search += "/";
    frvtools::check_call(server->fsitemsearch_begin(search.c_str(), &cursor));
    // Entries of the empty path count as folders whatever their attribute bits say.
    const bool root = path_.empty();
    frvtools::SearchBound bound;
    for (;;) {
      vs_fsitemsearchinfo_t* answer = nullptr;
      frvtools::check_call(server->fsitemsearch_next(cursor, 4, &answer));
      if (!answer) break;
      const u_int count = answer->fsiteminfolist.vs_fsiteminfolist_t_val ? answer->fsiteminfolist.vs_fsiteminfolist_t_len : 0;
      // The check runs while the old cursor is still in place. If it fails, the answer is freed
      // together with its own cookie, and the old cursor is the one ended and freed.
      const HRESULT bounded =
          bound.check(cursor ? *cursor : vs_cookie_t{}, answer->cookie, answer->fsiteminfolist.vs_fsiteminfolist_t_val, count);
      if (com::FAILED(bounded)) {
        free_search_answer(answer);
        throw ComError(bounded);
      }
      // The answer's cursor replaces the one given.
      free_cookie(cursor);
      cursor = static_cast<vs_cookie_t*>(com::CoTaskMemAlloc(sizeof(vs_cookie_t)));
      *cursor = answer->cookie;
      // The buffer now belongs to the cursor; left in the answer, it would be freed by
      // free_search_answer while the next call still needs it.
      answer->cookie.cookie.cookie_val = nullptr;
      // With room for the whole answer reserved, push_back cannot reallocate and fail while a new
      // item has no owner yet.
      items.reserve(items.size() + count);
      for (u_int i = 0; i < count; ++i) {
        const vs_fsiteminfo_t& r = answer->fsiteminfolist.vs_fsiteminfolist_t_val[i];
        const std::string name = RecordName(r);
        const bool folder = root || (r.attr & 0x4000u);
        if (folder && (name == "." || name == "..")) continue;
        // An entry the flags leave out gets neither an item nor a record, so the listing's flags
        // also decide which names become known.
        if (!(flags & (folder ? shell::SHCONTF_FOLDERS : shell::SHCONTF_NONFOLDERS))) continue;
        LPITEMIDLIST item = CEFSPidl::CreateItemId(name);
        if (!item) {
          free_search_answer(answer);
          throw ComError(com::E_OUTOFMEMORY);
        }
        items.push_back(item);
        info_[name] = r;
      }
      free_search_answer(answer);
      if (count == 0) break;
    }
    // The result is held back until the cookie is freed and the cursor is null. Throwing sooner
    // would make SearchEnd end the same search a second time.
    HRESULT end = server->fsitemsearch_end(cursor);
    free_cookie(cursor);
    cursor = nullptr;  // ended
    frvtools::check_call(end);
    session.end();
    return S_OK;
  } catch (const ComError& e) {
    free_cookie(cursor);
    // A null window keeps the failure silent; the code is returned either way. Items added before
    // the failure stay in the vector.
    if (window) FrvReportError(window, e);
    return e.error();
  }
}

vs_fsiteminfo_t CEFSPidlContainer::GetItemInfo(const std::string& name) const {
  std::lock_guard hold(lock_);
  // The name is cut as CreateItemId cuts it, so a 300-byte name looks up the record of its first
  // 256 bytes.
  auto it = info_.find(name.substr(0, std::min(name.size(), kNameChars)));
  if (it == info_.end()) throw e_unknown_pidl();
  return it->second;
}

bool CEFSPidlContainer::Knows(const std::string& name) const {
  std::lock_guard hold(lock_);
  return info_.count(name) != 0;
}

void CEFSPidlContainer::AddItem(LPITEMIDLIST pidl, const vs_fsiteminfo_t& info) {
  std::lock_guard hold(lock_);
  items_.push_back(pidl);
  info_[RecordName(info)] = info;
}

// Only the record changes, since an item holds nothing but its name. An unknown name gains a
// record here but no item.
void CEFSPidlContainer::SetItemInfo(const vs_fsiteminfo_t& info) {
  std::lock_guard hold(lock_);
  info_[RecordName(info)] = info;
}

void CEFSPidlContainer::Invalidate() {
  std::lock_guard hold(lock_);
  Clear();
  info_.clear();
}

// ---- the cache --------------------------------------------------------------------------------

namespace {

struct Cache {
  std::map<com::GUID, std::map<std::string, std::unique_ptr<CEFSPidlContainer>>, Ferovan::GuidBytesLess> systems;
};
// Built on first use and without a lock of its own: callers hold EfsCacheLock.
Cache& cache() {
  static Cache c;
  return c;
}

// Runs the body with the cache locked, so the container cannot be cleared under it, and turns an
// unknown or foreign item into E_FAIL. Other exceptions pass through to the caller.
template <class Body>
HRESULT with_container(const std::string& path, Body&& body) {
  std::lock_guard hold(EfsCacheLock());
  try {
    return body(EfsGetContainer(path));
  } catch (const Ferovan::CPidlContainer::e_unknown_pidl&) {
    return com::E_FAIL;
  }
}

}  // namespace

// Recursive because with_container holds it while EfsGetContainer takes it again on the same
// thread.
std::recursive_mutex& EfsCacheLock() {
  static std::recursive_mutex lock;
  return lock;
}

CEFSPidlContainer& EfsGetContainer(const std::string& path) {
  std::lock_guard hold(EfsCacheLock());
  com::GUID id{};
  // A failed query does not fail the lookup: the id is reset, so nothing the call left in it
  // serves as a key.
  if (com::FAILED(FrvGetCurrentSystemId(id))) id = com::GUID{};
  auto& slot = cache().systems[id][path];
  if (!slot) slot = std::make_unique<CEFSPidlContainer>(path);
  return *slot;
}

HRESULT EfsGetItemInfo(const std::string& path, const std::string& name, vs_fsiteminfo_t* out) {
  return with_container(path, [&](CEFSPidlContainer& c) {
    // Fetched before `out` is touched, so an unknown name leaves the caller's record as it was.
    const vs_fsiteminfo_t found = c.GetItemInfo(name);
    if (out) *out = found;
    return S_OK;
  });
}

HRESULT EfsIsKnownItem(const std::string& path, LPCITEMIDLIST pidl) {
  return with_container(path, [&](CEFSPidlContainer& c) {
    return c.Knows(CEFSPidl::NameOf(pidl)) ? S_OK : com::E_FAIL;
  });
}

HRESULT EfsAddItem(const std::string& path, const vs_fsiteminfo_t& info, LPCITEMIDLIST* out) {
  return with_container(path, [&](CEFSPidlContainer& c) {
    LPITEMIDLIST item = CEFSPidl::CreateItemId(RecordName(info));
    if (!item) return com::E_OUTOFMEMORY;
    c.AddItem(item, info);
    if (out) *out = item;
    return S_OK;
  });
}

HRESULT EfsRemoveItem(const std::string& path, LPCITEMIDLIST pidl) {
  return with_container(path, [&](CEFSPidlContainer& c) { return c.Remove(pidl) ? S_OK : com::E_FAIL; });
}

HRESULT EfsUpdateItemInfo(const std::string& path, const vs_fsiteminfo_t& info) {
  return with_container(path, [&](CEFSPidlContainer& c) {
    c.SetItemInfo(info);
    return S_OK;
  });
}

// ---- the change switch ------------------------------------------------------------------------

namespace {

std::mutex& switch_lock() {
  static std::mutex lock;
  return lock;
}
// Changes stay disabled until EfsLoadChangesSwitch or EfsSetChangesDisabled says otherwise.
bool g_disabled = true;
bool g_key_held = false;
const std::string& settings_key() {
  static const std::string key = std::string(platform::registry::kRoot) + "\\Embedded File System";
  return key;
}

}  // namespace

bool EfsChangesDisabled() {
  std::lock_guard hold(switch_lock());
  return g_disabled;
}

void EfsSetChangesDisabled(bool disabled) {
  std::lock_guard hold(switch_lock());
  g_disabled = disabled;
}

void EfsLoadChangesSwitch() {
  namespace reg = platform::registry;
  bool disabled = true;
  bool held = reg::store().create_key(reg::Hive::CurrentUser, settings_key()) == reg::Status::Ok;
  if (held) {
    std::optional<reg::Value> value = reg::store().get_value(reg::Hive::CurrentUser, settings_key(), "ReadOnly");
    // Only a stored number 0 enables changes. A missing key, a missing value or another type
    // leaves the default of true.
    if (value && value->type == reg::ValueType::Dword) disabled = value->number != 0;
  }
  // The registry is read before the lock is taken, so readers of the switch never wait for it, and
  // both flags change together.
  std::lock_guard hold(switch_lock());
  g_disabled = disabled;
  g_key_held = held;
}

void EfsSaveChangesSwitch() {
  namespace reg = platform::registry;
  bool disabled = true, held = false;
  {
    std::lock_guard hold(switch_lock());
    disabled = g_disabled;
    held = g_key_held;
  }
  // Written only if the last load could open or create the key; the flags were copied so that the
  // lock is free during the write.
  if (held) reg::store().set_value(reg::Hive::CurrentUser, settings_key(), "ReadOnly", reg::Value::dword(disabled ? 1 : 0));
}

HRESULT EfsChildPath(const std::string& parent, const std::string& name, std::string* out) {
  std::string path = parent;
  // "C:/a" and "b" give "C:/a/b", "C:/" and "b" give "C:/b", and an empty parent gives the bare
  // name.
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  // The separator counts too: 256 bytes pass, 257 are refused, and `*out` is then left untouched.
  if (path.size() > kNameChars) return com::E_INVALIDARG;
  *out = path;
  return S_OK;
}

}  // namespace frvcardfiles

namespace frvcardfiles {
const platform::ui::ModuleResources& module_resources() { return frvcardfiles_resources(); }
}  // namespace frvcardfiles

namespace frvcardfiles {
// References from EfsGetContainer and ids borrowed from EfsAddItem are invalid afterwards; the
// next lookup builds an empty container.
void EfsClearCache() {
  std::lock_guard hold(EfsCacheLock());
  cache().systems.clear();
}
}  // namespace frvcardfiles
