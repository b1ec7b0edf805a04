// Internal SIP items and caches: the root's children (the fixed folders and the registered
// classes), the users' and groups' records per system, their column texts and orders.
#include <cstdio>
#include <cstring>

#include "ferovan/gathering.h"
#include "ferovan/search.h"
#include "ferovan/tagged_item.h"
#include "frvlocalusers_res.h"
#include "frvtools/codes.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/permissions.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/telvo_for.h"
#include "localusers.h"
#include "platform/shell/constants.h"
#include "ui/host.h"

namespace frvlocalusers {

namespace com = platform::com;
namespace shell = platform::shell;
using com::S_OK;
using Ferovan::CPidlContainer;

const platform::ui::ModuleResources& module_resources() { return frvlocalusers_resources(); }

// The records hold fixed-width character arrays, and a full one has no terminating null. strnlen
// stops at the width: a field of 4 holding 1234 gives four characters, one holding 12 and two
// nulls gives two.
std::string FieldText(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// ---- root items

namespace {
// The size counts its own 2 bytes: 2 for the size, 3 for the tag, 1 for a byte that is 1, 4 for
// the kind and 16 for the class id make 26. IsRootItem, ReadRootItem and MakeRootItem all depend
// on this layout.
constexpr uint16_t kRootItemSize = 26;
// Three characters without a terminating null, so the tag has to be compared and copied by length.
constexpr char kRootTag[3] = {'S', 'I', 'N'};
}  // namespace

bool RootItem::has_clsid() const {
  static const CLSID zero{};
  return std::memcmp(&clsid, &zero, sizeof clsid) != 0;
}

bool IsRootItem(LPCITEMIDLIST pidl) {
  // The size is tested before the bytes are read, so the tag and the fields ReadRootItem takes lie
  // inside the item.
  if (!pidl || shell::item_cb(pidl) != kRootItemSize) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(pidl);
  return std::memcmp(bytes + 2, kRootTag, 3) == 0 && bytes[5] == 1;
}

RootItem ReadRootItem(LPCITEMIDLIST pidl) {
  if (!IsRootItem(pidl)) throw CPidlContainer::e_unknown_pidl();
  const auto* bytes = reinterpret_cast<const uint8_t*>(pidl);
  RootItem r;
  // Copied bytewise, because an item list promises no alignment for the fields within it.
  std::memcpy(&r.kind, bytes + 6, sizeof r.kind);
  std::memcpy(&r.clsid, bytes + 10, sizeof r.clsid);
  return r;
}

LPITEMIDLIST MakeRootItem(uint32_t kind, const CLSID& clsid) {
  // The payload starts after the size, so its offsets are 2 lower than those in ReadRootItem: the
  // kind at 4 is read at 6, the class id at 8 is read at 10.
  uint8_t payload[kRootItemSize - 2];
  std::memcpy(payload, kRootTag, 3);
  payload[3] = 1;
  std::memcpy(payload + 4, &kind, sizeof kind);
  std::memcpy(payload + 8, &clsid, sizeof clsid);
  Ferovan::CPidl list;
  if (!list.Create(payload, sizeof payload)) return nullptr;
  // Detach passes the list on to the caller, who owns it from then on.
  return list.Detach();
}

namespace {
// The length is given explicitly because a class id may contain zero bytes, at which a plain C
// string would end.
std::string ClsidKey(const CLSID& clsid) { return std::string(reinterpret_cast<const char*>(&clsid), sizeof clsid); }
std::string Cut255(std::string text) {
  if (text.size() > 255) text.resize(255);
  return text;
}
}  // namespace

// The fixed folders rest on the root's own permission; the registered classes follow in the
// registry's order, each admitted by the list's rule.
HRESULT CSipInternPidlContainer::GetPidls(HWND, com::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  // All children of the root are folders, so a listing that does not ask for folders is empty and
  // succeeds.
  if (!(flags & shell::SHCONTF_FOLDERS)) return S_OK;
  std::lock_guard hold(lock_);
  items.reserve(10);
  const auto append = [&](uint32_t kind, const CLSID& clsid) {
    LPITEMIDLIST item = MakeRootItem(kind, clsid);
    if (!item) return false;
    items.push_back(item);
    return true;
  };
  const auto fixed = [&](uint32_t kind, int name, int description) {
    SipInternChildInfo& e = by_kind_[kind];
    // The index is the row the item is about to get, so it has to be taken before append makes the
    // list longer. A repeated listing overwrites the same entry.
    e.index = static_cast<int>(items.size());
    e.name = Cut255(platform::ui::load_string(name));
    e.description = Cut255(platform::ui::load_string(description));
    e.attributes = shell::SFGAO_FOLDER;
    return append(kind, CLSID{});
  };
  // Without the permission both fixed folders are left out and the registered classes move up: the
  // first of them gets index 0 in place of 2.
  if (FrvIsAuthorized(CLSID_SipInternFolder) == S_OK) {
    if (!fixed(kKindGroups, IDS_GROUPS, IDS_GROUPS_DESCRIPTION)) return com::E_OUTOFMEMORY;
    if (!fixed(kKindUsers, IDS_USERS, IDS_USERS_DESCRIPTION)) return com::E_OUTOFMEMORY;
  }
  std::vector<Ferovan::GatheredFolder> registered;
  const HRESULT hr = Ferovan::GatherSipInternFolders(registered);
  if (com::FAILED(hr)) return hr;
  for (const auto& g : registered) {
    SipInternChildInfo& e = by_clsid_[ClsidKey(g.clsid)];
    e.index = static_cast<int>(items.size());
    e.name = Cut255(g.name);
    e.description = Cut255(g.description);
    e.attributes = g.attributes;
    if (!append(kKindRegistered, g.clsid)) return com::E_OUTOFMEMORY;
  }
  return S_OK;
}

// Returns a copy, because the lock is released on return and a later listing may rewrite the
// entry. An item of the right form that has not been listed yet throws just like a foreign one.
SipInternChildInfo CSipInternPidlContainer::Find(LPCITEMIDLIST item) const {
  const RootItem r = ReadRootItem(item);
  std::lock_guard hold(lock_);
  if (r.has_clsid()) {
    auto it = by_clsid_.find(ClsidKey(r.clsid));
    if (it != by_clsid_.end()) return it->second;
  } else {
    auto it = by_kind_.find(r.kind);
    if (it != by_kind_.end()) return it->second;
  }
  throw CPidlContainer::e_unknown_pidl();
}

// ---- user and group records

namespace {
template <class Record>
uint32_t RecordKey(const Record& r) {
  return frvtools::id_value(r.id);
}
template <class Record>
const char* TagOf() {
  // Every type but the user record gets the group tag, so a third record type needs its own branch
  // here.
  if constexpr (std::is_same_v<Record, vs_sipuserinfo_t>)
    return kUserTag;
  else
    return kGroupTag;
}
}  // namespace

template <class Record>
Record CRecordContainer<Record>::Find(LPCITEMIDLIST item) const {
  const uint32_t key = Ferovan::TaggedItemKey<uint32_t>(item, TagOf<Record>());
  std::lock_guard hold(lock_);
  auto it = records_.find(key);
  if (it == records_.end()) throw e_unknown_pidl();
  return it->second;
}

// Meant for a record that is not listed yet: the same id a second time replaces the record but
// appends another item. The container keeps the item and the caller borrows it. When no item can
// be made, null comes back and nothing has changed.
template <class Record>
LPCITEMIDLIST CRecordContainer<Record>::AddItem(const Record& record) {
  LPITEMIDLIST item = Ferovan::MakeTaggedItem(TagOf<Record>(), RecordKey(record));
  if (!item) return nullptr;
  std::lock_guard hold(lock_);
  items_.push_back(item);
  records_[RecordKey(record)] = record;
  return item;
}

// Replaces a known record only. The items stay as they are, since they carry just the tag and the
// key, and the key is the same.
template <class Record>
void CRecordContainer<Record>::UpdateItem(const Record& record) {
  std::lock_guard hold(lock_);
  auto it = records_.find(RecordKey(record));
  if (it == records_.end()) throw e_unknown_pidl();
  it->second = record;
}

// Inserts or replaces the record without making an item. GetPidls uses it because there the items
// go into the caller's list.
template <class Record>
void CRecordContainer<Record>::Store(const Record& record) {
  std::lock_guard hold(lock_);
  records_[RecordKey(record)] = record;
}

// The member bodies are in this source file, so other sources can link only against the types
// instantiated here. A new record type needs its own line.
template class CRecordContainer<vs_sipuserinfo_t>;
template class CRecordContainer<vs_sipusergroupinfo_t>;

namespace {
constexpr unsigned kBatch = 10;

template <class Record>
void Append(std::vector<LPITEMIDLIST>& items, const Record& r) {
  LPITEMIDLIST item = Ferovan::MakeTaggedItem(TagOf<Record>(), RecordKey(r));
  // Thrown and not returned, so that an allocation failure in the middle of a search reaches the
  // same handler as a failed server call.
  if (!item) throw com::ComError(com::E_OUTOFMEMORY);
  items.push_back(item);
}
}  // namespace

HRESULT CSipUserPidlContainer::GetPidls(HWND window, com::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  try {
    frvtools::TelvoSession session;
    com::ComPtr<telvo::ITelvo11> t11;
    // The result is checked, so for the users a server without ITelvo11 is an error, while the
    // groups' listing just skips the search.
    frvtools::check_call(frvtools::TelvoFor(session.telvo(), &t11));
    vs_sipusersearchfilter_t all{};
    all.kind = 1;
    Ferovan::SearchRange<vs_sipusersearchinfolistinfo_t> search(
        [&](vs_cookie_t** out) { return t11->sipusersearch_begin(&all, out); },
        [&](vs_cookie_t* c, vs_sipusersearchinfolistinfo_t** out) { return t11->sipusersearch_next(c, kBatch, out); },
        [&](vs_cookie_t* c) { return t11->sipusersearch_end(c); });
    for (auto batch : search)
      for (const auto& r : batch) {
        // The item comes first: if it can't be made, no record is stored for it.
        Append(items, r);
        Store(r);
      }
    // The end of the loop alone does not tell whether the search ran through, so the code from
    // finish() is checked. This has to happen before t11 is reset, because the search's functions
    // hold t11 by reference and call through it.
    frvtools::check_call(search.finish());
    t11.reset();
    session.end();
    return S_OK;
  } catch (const com::ComError& e) {
    FrvReportError(window, e);
    return e.error();
  }
}

// A server without ITelvo11 lists no groups and reports nothing.
HRESULT CSipUserGroupPidlContainer::GetPidls(HWND window, com::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  try {
    frvtools::TelvoSession session;
    auto t11 = session.as<telvo::ITelvo11>();
    if (t11) {
      Ferovan::SearchRange<vs_sipusergroupsearchinfolistinfo_t> search(
          [&](vs_cookie_t** out) { return t11->sipusergroupsearch_begin(out); },
          [&](vs_cookie_t* c, vs_sipusergroupsearchinfolistinfo_t** out) {
            return t11->sipusergroupsearch_next(c, kBatch, out);
          },
          [&](vs_cookie_t* c) { return t11->sipusergroupsearch_end(c); });
      for (auto batch : search)
        for (const auto& r : batch) {
          Append(items, r);
          Store(r);
        }
      frvtools::check_call(search.finish());
    }
    t11.reset();
    session.end();
    return S_OK;
  } catch (const com::ComError& e) {
    FrvReportError(window, e);
    return e.error();
  }
}

CSipUserPidlContainer& CurrentUsers() { return Ferovan::GetCurrentSystemContainer<CSipUserPidlContainer>(); }
CSipUserGroupPidlContainer& CurrentGroups() { return Ferovan::GetCurrentSystemContainer<CSipUserGroupPidlContainer>(); }

// ---- texts and orders

std::string UserColumnText(const vs_sipuserinfo_t& u, int column) {
  // The case numbers are positions in kUserColumns, and CompareUsers uses the same ones. A new
  // column in the middle changes the table, both switches and the limit in the folder's compare.
  char text[256] = {};
  switch (column) {
    case 0:
      return FieldText(u.rnr.tlnrnr);
    case 1:
      return FieldText(u.sipid.name);
    case 2:
      return FieldText(u.username.name);
    case 3:
      return FieldText(u.usergroupname.tlnname);
    case 4: {
      char port[64] = {};
      FrvGetStringFromRea(port, sizeof port, u.rea);
      // The number shown is 3 higher than the stored one: a cri of 1 appears as /4 behind the
      // port.
      std::snprintf(text, sizeof text, "%s/%d", port, static_cast<int>(u.cri + 3));
      return text;
    }
    case 5:
      return std::to_string(static_cast<int>(u.maxreg));
    case 6:
      return std::to_string(static_cast<int>(u.curreg));
    case 7:
      return std::to_string(static_cast<int>(u.maxcalls));
    case 8:
      FrvGetStringFromBtzus(text, sizeof text, u.lockstate);
      return text;
    default:
      return {};
  }
}

std::string GroupColumnText(const vs_sipusergroupinfo_t& g, int column) {
  switch (column) {
    case 0:
      return FieldText(g.name.tlnname);
    case 1:
      return FieldText(g.domain.domainname);
    case 2: {
      char text[64] = {};
      // An r of 1 and an e of 2 give 1/2. CompareGroups orders this column by r alone.
      std::snprintf(text, sizeof text, "%d/%d", static_cast<int>(g.bg.r), static_cast<int>(g.bg.e));
      return text;
    }
    case 3:
      return std::to_string(static_cast<int>(g.minregtime));
    case 4:
      return std::to_string(static_cast<int>(g.maxregtime));
    default:
      return {};
  }
}

namespace {
template <class T>
int Order(T a, T b) {
  // Compares instead of subtracting, since a difference can overflow or, for unsigned values,
  // wrap: 2 - 5 would come out as a large positive number.
  return a < b ? -1 : a > b ? 1 : 0;
}
int OrderText(const char* a, const char* b, size_t width) {
  // Bounded by the width for the same reason as FieldText. Upper and lower case differ here,
  // unlike in the root's order by name.
  const int c = std::strncmp(a, b, width);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}
}  // namespace

int CompareUsers(const vs_sipuserinfo_t& a, const vs_sipuserinfo_t& b, int column) {
  switch (column) {
    case 0: {
      // By the numbers' hexadecimal reading, then by their four characters: a strict order.
      const std::string x = FieldText(a.rnr.tlnrnr), y = FieldText(b.rnr.tlnrnr);
      // LessHex4 only answers whether one is less, so it is asked both ways; if neither is less,
      // the two are equal.
      return frvtools::LessHex4(x, y) ? -1 : frvtools::LessHex4(y, x) ? 1 : 0;
    }
    case 1:
      return OrderText(a.sipid.name, b.sipid.name, sizeof a.sipid.name);
    case 3:
      return OrderText(a.usergroupname.tlnname, b.usergroupname.tlnname, sizeof a.usergroupname.tlnname);
    case 4:
      // The first field that differs decides: 1, 2, 9 comes before 1, 3, 0 because of the second
      // field.
      if (int c = Order(a.rea.r, b.rea.r)) return c;
      if (int c = Order(a.rea.e, b.rea.e)) return c;
      return Order(a.rea.a, b.rea.a);
    case 6:
      return Order(a.curreg, b.curreg);
    case 8:
      return Order(static_cast<int>(a.lockstate), static_cast<int>(b.lockstate));
    default:
      return 0;  // user name, registrations and sessions keep the list's order
  }
}

int CompareGroups(const vs_sipusergroupinfo_t& a, const vs_sipusergroupinfo_t& b, int column) {
  switch (column) {
    case 0:
      return OrderText(a.name.tlnname, b.name.tlnname, sizeof a.name.tlnname);
    case 1:
      return OrderText(a.domain.domainname, b.domain.domainname, sizeof a.domain.domainname);
    case 2:
      return Order(a.bg.r, b.bg.r);
    case 3:
      return Order(a.minregtime, b.minregtime);
    default:
      // Stands for column 4. Higher numbers would land here as well, but the folder's compare
      // refuses them beforehand.
      return Order(a.maxregtime, b.maxregtime);
  }
}

namespace testing {
void reset_state() {
  // Clears the containers of the current system only, so that a later test does not find the
  // records of an earlier one.
  CurrentUsers().Clear();
  CurrentGroups().Clear();
  Ferovan::GetCurrentSystemContainer<CSipInternPidlContainer>().Clear();
}
}  // namespace testing

}  // namespace frvlocalusers
