/*
 * Reads the rows of one module from the server, keeps them in a container per system and module,
 * and answers lookups and edits on them. GetPidls fills a container's map with a record for each
 * list it hands out; later calls find that record through a key read from the list's own bytes.
 * Containers, trunk groups and portable part types sit in one process-wide registry, which the
 * functions here use under ModuleRegistryLock(). The show-accesses switch has its own lock and is
 * kept in the user's registry, so it outlives the process. Server failures arrive as ComError and
 * become result codes, shown to the user where there is a window.
 */
#include "module_items.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "ferovan/guards.h"
#include "frame_folder.h"
#include "frvtools/environment.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/system.h"
#include "platform/registry/registry.h"
#include "platform/shell/desktop.h"
#include "platform/shell/idlist.h"
#include "records.h"

namespace frvhardware {

namespace com = platform::com;
namespace reg = platform::registry;
using com::ComError;
using com::E_FAIL;
using com::E_UNEXPECTED;
using com::S_FALSE;
using com::S_OK;
using Ferovan::CPidlContainer;

namespace {

// A failed query gives the zero GUID, so callers always have a key to file under and need no error
// path of their own.
com::GUID current_system() {
  com::GUID id{};
  if (com::FAILED(FrvGetCurrentSystemId(id))) id = com::GUID{};
  return id;
}

uint32_t u32(const vs_id_t& id) { return frvtools::id_value(id); }

// The converters each bridge particular record versions, so the record climbs 2, 3, 4, 5. Every
// terminal row thus holds the version 5 form, whichever interface supplied it.
vs_eginfo5_t widen(const vs_eginfo2_t& r2) {
  vs_eginfo3_t r3{};
  CopyEgInfoRecord(r2, r3);
  vs_eginfo4_t r4{};
  EgInfo4FromEgInfo3(r3, r4);
  return EgInfo5FromEgInfo4(r4);
}

vs_eginfo5_t widen(const vs_eginfo_t& r1) {
  vs_eginfo3_t r3{};
  EgInfo3FromEgInfo(r1, r3);
  vs_eginfo4_t r4{};
  EgInfo4FromEgInfo3(r3, r4);
  return EgInfo5FromEgInfo4(r4);
}

// The copy relies on the old record being a leading part of the new one; fields beyond it stay
// zero. Bit 0x100 is cleared whatever the old record held there.
vs_rpportinfo2_t widen(const vs_rpportinfo_t& r) {
  vs_rpportinfo2_t out{};
  std::memcpy(static_cast<void*>(&out), &r, sizeof r);
  out.flags &= ~0x100u;
  return out;
}

// The outer key of each map is the system, so switching systems neither mixes nor discards what
// was read. Containers are held by pointer and stay at one address until ResetModuleRegistry()
// clears them.
struct Registry {
  std::map<com::GUID, std::map<ModuleKey, std::unique_ptr<CBaugruppenPidlContainer>>, Ferovan::GuidBytesLess> modules;
  std::map<com::GUID, std::map<uint32_t, vs_bndlinfo_t>, Ferovan::GuidBytesLess> trunk_groups;
  std::map<com::GUID, std::vector<vs_egtyp_t>, Ferovan::GuidBytesLess> portable_types;
};
// Built on first use. It takes no lock itself, so ModuleRegistryLock() must be held for as long as
// the returned reference is used.
Registry& registry() {
  static Registry r;
  return r;
}

// Guards show_accesses alone and is held just for the read or write of the flag, with no other
// lock or registry access inside. That lets GetPidls call ShowAccesses() while holding its
// container's lock.
std::mutex switch_lock;
bool show_accesses = true;

// The user's Hardware key, or nothing when it cannot be opened.
std::optional<std::string> hardware_key() {
  // Loading the switch comes through here as well as storing it, so even a read asks for full
  // access and goes through create_key.
  FrvRegistryKey key;
  if (com::FAILED(FrvOpenRegistry(KEY_ALL_ACCESS, &key))) return std::nullopt;
  const std::string path = reg::join(key.path, "Hardware");
  if (reg::store().create_key(reg::Hive::CurrentUser, path) != reg::Status::Ok) return std::nullopt;
  return path;
}

}  // namespace

// Characters other than digits are skipped and the result wraps at 16 bits: "12a3" gives 123,
// "70000" gives 4464 (70000 - 65536), and an empty number gives 0. Different call numbers can
// therefore share a value, as "012" and "12" do, so it serves for ordering and must not identify a
// terminal by itself.
uint16_t CallNumberValue(const vs_tlnrnr_t& rnr) {
  uint16_t value = 0;
  for (char c : rnr.tlnrnr) {
    if (c == '\0') break;
    if (c < '0' || c > '9') continue;
    value = static_cast<uint16_t>(value * 10 + (c - '0'));
  }
  return value;
}

// Sets the list, kind and module; the records are left for the caller to fill in to match the
// kind.
CBaugruppenItem::CBaugruppenItem(LPCITEMIDLIST item, uint32_t kind_, vs_id_t module_) : kind(kind_), module(module_) {
  Assign(item);
}

uint32_t GetPortNumber(const CBaugruppenItem& row) {
  switch (row.kind) {
    case kKindTerminal:
      return row.records.terminal.annr;
    case kKindExternalLine:
      return row.records.line.annr;
    case kKindFixedPart:
      return row.records.fixed_part.rea.a;
    case kKindV24First:
    case kKindV24Second:
    case kKindUsb:
    case kKindEthernet:
      // Depends on the numeric values of the kinds: kind 4 gives port 1, kind 5 gives port 2.
      // Renumbering them would break the match with the ports 1 to 4 that GetPidls writes into
      // these items.
      return row.kind - 3;
    case kKindRadioPartPort:
      return row.records.radio_part_port.rea.a;
    default:
      return row.records.port;
  }
}

// The row's rank within its port, agreeing with the second number stored in its list. A header has
// 0 and a separator 0xFFFF, the two ends of the 16-bit range, so the port's other rows fall
// between them. The masks cut the record numbers just as the casts in the item builders do.
uint32_t GetItemNumber(const CBaugruppenItem& row) {
  switch (row.kind) {
    case kKindTerminal:
      return CallNumberValue(row.records.terminal.rnr);
    case kKindExternalLine:
      return row.records.line.knr & 0xFFFF;
    case kKindFixedPart:
      return row.records.fixed_part.fpnr & 0xFFFF;
    case kKindPortHeader:
      return 0;
    case kKindPortSeparator:
      return 0xFFFF;
    case kKindRadioPartPort:
      return row.records.radio_part_port.rpnr & 0xFFFF;
    default:
      return 1;
  }
}

// ---- item builders

LPITEMIDLIST CBaugruppenPidl::CreatePortItem(uint16_t kind, uint32_t first, uint32_t second) {
  // These rows have no server id, and the kind is not part of the container's key, so the two
  // numbers alone must tell them apart. On port 1 the header is (1, 0), the first V.24 row (1, 1)
  // and the separator (1, 0xFFFF). A new kind without an id needs a pair that is still free.
  return CreateModulePidl(kind, vs_id_t{}, static_cast<uint16_t>(first), static_cast<uint16_t>(second));
}
LPITEMIDLIST CBaugruppenPidl::CreateKind1(const vs_eginfo5_t& r) {
  // Port and call number go into the list and so into the key: a list built after either has
  // changed no longer finds the row stored under the old one.
  return CreateModulePidl(kKindTerminal, r.egid, static_cast<uint16_t>(r.annr), CallNumberValue(r.rnr));
}
LPITEMIDLIST CBaugruppenPidl::CreateKind2(const vs_xltginfo_t& r) {
  return CreateModulePidl(kKindExternalLine, r.xltgid, static_cast<uint16_t>(r.annr), static_cast<uint16_t>(r.knr));
}
LPITEMIDLIST CBaugruppenPidl::CreateKind3(const vs_fpinfo_t& r) {
  return CreateModulePidl(kKindFixedPart, r.fpid, static_cast<uint16_t>(r.rea.a), static_cast<uint16_t>(r.fpnr));
}
LPITEMIDLIST CBaugruppenPidl::CreateKind10(const vs_rpportinfo2_t& r) {
  return CreateModulePidl(kKindRadioPartPort, r.rpportid, static_cast<uint16_t>(r.rea.a), static_cast<uint16_t>(r.rpnr));
}

// ---- container

CBaugruppenPidlContainer::ItemKey CBaugruppenPidlContainer::KeyOf(LPCITEMIDLIST item) {
  // Throws for a list that is not a module item. GetModuleItem and UpdateModuleItem turn that into
  // E_UNEXPECTED.
  auto bytes = ReadModuleItem(item);
  if (!bytes) throw CPidlContainer::e_unknown_pidl();
  return {frvtools::id_value(bytes->id), bytes->first, bytes->second};
}

// Returns a copy, so the caller can go on using the row after the lock is released and the map has
// changed.
CBaugruppenItem CBaugruppenPidlContainer::FindItem(LPCITEMIDLIST item) const {
  std::lock_guard hold(lock_);
  auto it = map_.find(KeyOf(item));
  if (it == map_.end()) throw CPidlContainer::e_unknown_pidl();
  return it->second;
}

void CBaugruppenPidlContainer::InsertItem(LPITEMIDLIST item, const CBaugruppenItem& row) {
  std::lock_guard hold(lock_);
  // The key is worked out before anything is stored, so an unreadable item throws with both the
  // list and the map unchanged.
  const ItemKey key = KeyOf(item);
  // The pointer itself is kept, not a copy, so the caller must not free the item afterwards.
  items_.push_back(item);
  map_[key] = row;
}

// Looks the row up by the list it carries, not by its records. A row whose record has a new call
// number still replaces its old entry, and its key stays as it was.
bool CBaugruppenPidlContainer::ReplaceItem(const CBaugruppenItem& row) {
  std::lock_guard hold(lock_);
  auto it = map_.find(KeyOf(row.list()));
  if (it == map_.end()) return false;
  it->second = row;
  return true;
}

// Lists and records have to go together, or FindItem would still answer for rows that are no
// longer listed.
void CBaugruppenPidlContainer::ClearAll() {
  std::lock_guard hold(lock_);
  Clear();
  map_.clear();
}

// The caller must hold lock_. The list goes to the caller's vector, while the map gets the row
// that later lookups find.
void CBaugruppenPidlContainer::Store(LPITEMIDLIST item, uint32_t kind, vs_id_t module, const ModuleRowRecords& records,
                                     std::vector<LPITEMIDLIST>& items) {
  if (!item) throw ComError(com::E_OUTOFMEMORY);
  // Done before the steps that may throw, so the caller's vector already holds the list if one of
  // them does.
  items.push_back(item);
  CBaugruppenItem row(item, kind, module);
  row.records = records;
  map_[KeyOf(item)] = std::move(row);
}

// Rebuilds the map from the server and adds one list per row to `items`. Rows are added by kind,
// not in display order: headers and separators first, then controller ports, terminals, fixed
// parts, radio part ports and external lines.
HRESULT CBaugruppenPidlContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  // No row is a folder, so a request without non-folders gets nothing and the stored rows stay as
  // they are.
  if (!(flags & platform::shell::SHCONTF_NONFOLDERS)) return S_OK;
  std::lock_guard hold(lock_);
  vs_bginfo3_t module{};
  // Checked before the map is cleared, so a slot that cannot be loaded leaves the earlier records
  // in place.
  if (com::FAILED(LoadModuleRecord(key_.raid, static_cast<uint16_t>(key_.slot & 0xFFFF), module))) return E_FAIL;
  map_.clear();
  // An empty slot is a valid module with no rows, not an error.
  if (module.bgtyp == VS_BGTYP_NONE) return S_OK;
  // A capacity hint only, bounded so that odd counts cannot ask for huge blocks.
  items.reserve(std::min<size_t>((static_cast<size_t>(module.sizean) + 1) * module.anzan, 4096));
  const vs_id_t bgid = module.bgid;
  if (ShowAccesses()) {
    for (u_int p = 1; p <= module.anzan; ++p) {
      ModuleRowRecords r{};
      r.port = p;
      Store(CBaugruppenPidl::CreatePortItem(kKindPortHeader, p, 0), kKindPortHeader, bgid, r, items);
      // Separators stand between ports, so the last port gets none: 4 ports give 4 headers and 3
      // separators.
      if (p != module.anzan) Store(CBaugruppenPidl::CreatePortItem(kKindPortSeparator, p, 0xFFFF), kKindPortSeparator, bgid, r, items);
    }
  }
  try {
    frvtools::TelvoSession session;
    telvo::ITelvo* t = session.telvo();
    // A controller's four interfaces come from one record and take the fixed ports 1 to 4. The
    // records are reset before each row so that it carries only its own parameters.
    if (IsControllerType(module.bgtyp)) {
      const vs_sbginfo4_t c = ReadControllerRecord(t, bgid);
      ModuleRowRecords r{};
      r.v24 = c.v24param1;
      Store(CBaugruppenPidl::CreatePortItem(kKindV24First, 1, 1), kKindV24First, bgid, r, items);
      r = ModuleRowRecords{};
      r.v24 = c.v24param2;
      Store(CBaugruppenPidl::CreatePortItem(kKindV24Second, 2, 1), kKindV24Second, bgid, r, items);
      r = ModuleRowRecords{};
      r.usb = c.usbparam;
      Store(CBaugruppenPidl::CreatePortItem(kKindUsb, 3, 1), kKindUsb, bgid, r, items);
      r = ModuleRowRecords{};
      r.ethernet = c.ethernetparam;
      Store(CBaugruppenPidl::CreatePortItem(kKindEthernet, 4, 1), kKindEthernet, bgid, r, items);
    }
    // Each capability bit tested from here on adds its own kind of row, and the tests are
    // independent, so one module can show several kinds.
    if (module.bgcap & 0x4) {
      auto t3 = session.as<telvo::ITelvo3>();
      for (u_int p = 1; p <= module.anzan; ++p) {
        std::vector<vs_eginfo5_t> terminals;
        // Without ITelvo3 the first-version list is read instead. Both branches end in the same
        // widened records, so the code that stores the rows need not know which one ran.
        if (t3) {
          vs_eginfo2list_t* list = nullptr;
          frvtools::check_call(t3->eginfo2list_get(bgid, p, &list));
          // Frees the server's list when the branch ends, which is why the records are copied into
          // `terminals` before that.
          Ferovan::CAutoCoTaskMemFreeVarArray<vs_eginfo2list_t> guard(list);
          for (u_int i = 0; list && i < list->vs_eginfo2list_t_len; ++i) terminals.push_back(widen(list->vs_eginfo2list_t_val[i]));
        } else {
          vs_eginfolist_t* list = nullptr;
          frvtools::check_call(t->eginfolist_get(bgid, p, &list));
          Ferovan::CAutoCoTaskMemFreeVarArray<vs_eginfolist_t> guard(list);
          for (u_int i = 0; list && i < list->vs_eginfolist_t_len; ++i) terminals.push_back(widen(list->vs_eginfolist_t_val[i]));
        }
        for (const vs_eginfo5_t& e : terminals) {
          ModuleRowRecords r{};
          r.terminal = e;
          Store(CBaugruppenPidl::CreateKind1(e), kKindTerminal, e.bgid, r, items);
        }
      }
    }
    if (module.bgcap & 0x1) {
      for (u_int p = 1; p <= module.anzan; ++p) {
        vs_fpinfolist_t* list = nullptr;
        frvtools::check_call(t->fpinfolist_get(bgid, p, &list));
        Ferovan::CAutoCoTaskMemFreeVarArray<vs_fpinfolist_t> guard(list);
        for (u_int i = 0; list && i < list->vs_fpinfolist_t_len; ++i) {
          ModuleRowRecords r{};
          r.fixed_part = list->vs_fpinfolist_t_val[i];
          Store(CBaugruppenPidl::CreateKind3(r.fixed_part), kKindFixedPart, r.fixed_part.bgid, r, items);
        }
      }
    }
    if (module.bgcap & 0x10) {
      auto t12 = session.as<telvo::ITelvo12>();
      auto t3 = session.as<telvo::ITelvo3>();
      // When the server offers neither interface the loop does not run, and the module simply
      // shows no radio part ports.
      for (u_int p = 1; (t12 || t3) && p <= module.anzan; ++p) {
        std::vector<vs_rpportinfo2_t> ports;
        if (t12) {
          vs_rpportinfo2list_t* list = nullptr;
          frvtools::check_call(t12->rpportinfo2list_get(bgid, p, &list));
          Ferovan::CAutoCoTaskMemFreeVarArray<vs_rpportinfo2list_t> guard(list);
          for (u_int i = 0; list && i < list->vs_rpportinfo2list_t_len; ++i) ports.push_back(list->vs_rpportinfo2list_t_val[i]);
        } else {
          vs_rpportinfolist_t* list = nullptr;
          frvtools::check_call(t3->rpportinfolist_get(bgid, p, &list));
          Ferovan::CAutoCoTaskMemFreeVarArray<vs_rpportinfolist_t> guard(list);
          for (u_int i = 0; list && i < list->vs_rpportinfolist_t_len; ++i) ports.push_back(widen(list->vs_rpportinfolist_t_val[i]));
        }
        for (const vs_rpportinfo2_t& rp : ports) {
          ModuleRowRecords r{};
          r.radio_part_port = rp;
          Store(CBaugruppenPidl::CreateKind10(rp), kKindRadioPartPort, rp.bgid, r, items);
        }
      }
    }
    if (module.bgcap & 0x2) {
      for (u_int p = 1; p <= module.anzan; ++p) {
        vs_xltginfolist_t* list = nullptr;
        frvtools::check_call(t->xltginfolist_get(bgid, p, &list));
        Ferovan::CAutoCoTaskMemFreeVarArray<vs_xltginfolist_t> guard(list);
        for (u_int i = 0; list && i < list->vs_xltginfolist_t_len; ++i) {
          ModuleRowRecords r{};
          r.line = list->vs_xltginfolist_t_val[i];
          Store(CBaugruppenPidl::CreateKind2(r.line), kKindExternalLine, r.line.bgid, r, items);
          // The group itself is dropped here; the call is made to fill the cache, so that a later
          // request for it needs no server call. Lines sharing a group cost one read, and passing
          // `t` reuses the open session. An id of 0 means there is no group to fetch.
          if (u32(r.line.bndlid) != 0) {
            vs_bndlinfo_t group{};
            const HRESULT hr = GetTrunkGroupRecord(window, r.line.bndlid, group, t);
            // One unreadable group ends the whole listing with its error.
            if (com::FAILED(hr)) return hr;  // shown already
          }
        }
      }
    }
    session.end();
    return S_OK;
  } catch (const ComError& e) {
    // Without a window the failure is not shown and reaches the caller only as the result code.
    if (window) FrvReportError(window, e);
    return e.error();
  }
}

// ---- registry

CBaugruppenPidlContainer& GetModuleContainer(const ModuleKey& key) {
  // Makes an empty container the first time a module is asked for, so the result is always usable.
  // It does not lock: hold ModuleRegistryLock() for the call and while using the reference.
  auto& modules = registry().modules[current_system()];
  auto& slot = modules[key];
  if (!slot) slot = std::make_unique<CBaugruppenPidlContainer>(key);
  return *slot;
}

namespace {
// Common part of the Add functions, for any record type with a bgid. A null item, meaning the list
// could not be made, gives E_OUTOFMEMORY and a null *out.
template <class Record>
HRESULT add_row(const ModuleKey& key, const Record& record, LPITEMIDLIST item, uint32_t kind, ModuleRowRecords records,
                LPCITEMIDLIST* out) {
  if (out) *out = nullptr;
  if (!item) return com::E_OUTOFMEMORY;
  std::lock_guard hold(ModuleRegistryLock());
  CBaugruppenItem row(item, kind, record.bgid);
  row.records = records;
  GetModuleContainer(key).InsertItem(item, row);
  // The caller gets the very list the container now holds, so it is borrowed and must not be
  // freed.
  if (out) *out = item;
  return S_OK;
}
}  // namespace

HRESULT AddTerminalItem(const ModuleKey& key, const vs_eginfo5_t& r, LPCITEMIDLIST* item) {
  ModuleRowRecords records{};
  records.terminal = r;
  return add_row(key, r, CBaugruppenPidl::CreateKind1(r), kKindTerminal, records, item);
}
HRESULT AddFixedPartItem(const ModuleKey& key, const vs_fpinfo_t& r, LPCITEMIDLIST* item) {
  ModuleRowRecords records{};
  records.fixed_part = r;
  return add_row(key, r, CBaugruppenPidl::CreateKind3(r), kKindFixedPart, records, item);
}
HRESULT AddRadioPartPortItem(const ModuleKey& key, const vs_rpportinfo2_t& r, LPCITEMIDLIST* item) {
  ModuleRowRecords records{};
  records.radio_part_port = r;
  return add_row(key, r, CBaugruppenPidl::CreateKind10(r), kKindRadioPartPort, records, item);
}
HRESULT AddExternalLineItem(const ModuleKey& key, const vs_xltginfo_t& r, LPCITEMIDLIST* item) {
  ModuleRowRecords records{};
  records.line = r;
  return add_row(key, r, CBaugruppenPidl::CreateKind2(r), kKindExternalLine, records, item);
}

// E_FAIL means that the container did not hold the item.
HRESULT RemoveModuleItem(const ModuleKey& key, LPCITEMIDLIST item) {
  std::lock_guard hold(ModuleRegistryLock());
  return GetModuleContainer(key).Remove(item) ? S_OK : E_FAIL;
}

// The lookup throws before the assignment, so `row` keeps its old content when the item is
// unknown.
HRESULT GetModuleItem(const ModuleKey& key, LPCITEMIDLIST item, CBaugruppenItem& row) {
  std::lock_guard hold(ModuleRegistryLock());
  try {
    row = GetModuleContainer(key).FindItem(item);
    return S_OK;
  } catch (const CPidlContainer::e_unknown_pidl&) {
    return E_UNEXPECTED;
  }
}

// S_FALSE tells a readable item that is not in the container from an unreadable one, which gives
// E_UNEXPECTED.
HRESULT UpdateModuleItem(const ModuleKey& key, const CBaugruppenItem& row) {
  std::lock_guard hold(ModuleRegistryLock());
  try {
    return GetModuleContainer(key).ReplaceItem(row) ? S_OK : S_FALSE;
  } catch (const CPidlContainer::e_unknown_pidl&) {
    return E_UNEXPECTED;
  }
}

// Answers from the cache if it can, otherwise asks `server`, or a session of its own when that is
// null. Errors are shown here if there is an owner, so callers should not show them again.
HRESULT GetTrunkGroupRecord(HWND owner, vs_id_t bndlid, vs_bndlinfo_t& record, telvo::ITelvo* server) {
  // Read once, so the answer is stored under the system the lookup was made for even if the
  // current system changes during the call.
  const com::GUID system = current_system();
  {
    // This block releases its lock before the server is asked. Two threads may then read the same
    // group, and the later one just overwrites the entry.
    std::lock_guard hold(ModuleRegistryLock());
    auto& groups = registry().trunk_groups[system];
    auto it = groups.find(u32(bndlid));
    if (it != groups.end()) {
      record = it->second;
      return S_OK;
    }
  }
  try {
    vs_bndlinfo_t* answer = nullptr;
    if (server) {
      frvtools::check_call(server->bndlinfo_get(bndlid, &answer));
    } else {
      frvtools::TelvoSession session;
      frvtools::check_call(session.telvo()->bndlinfo_get(bndlid, &answer));
      session.end();
    }
    // A call that succeeds without a record counts as a failure, so nothing empty gets into the
    // cache.
    if (!answer) throw ComError(E_FAIL);
    record = *answer;
    com::CoTaskMemFree(answer);
    std::lock_guard hold(ModuleRegistryLock());
    registry().trunk_groups[system][u32(bndlid)] = record;
    return S_OK;
  } catch (const ComError& e) {
    if (owner) FrvReportError(owner, e);
    return e.error();
  }
}

// Replaces or adds the cached record, and GetTrunkGroupRecord returns it from then on without
// asking the server.
void StoreTrunkGroupRecord(const vs_bndlinfo_t& record) {
  std::lock_guard hold(ModuleRegistryLock());
  registry().trunk_groups[current_system()][u32(record.bndlid)] = record;
}

// Drops the groups of the current system only; those read for other systems stay.
void ClearTrunkGroupCache() {
  std::lock_guard hold(ModuleRegistryLock());
  registry().trunk_groups[current_system()].clear();
}

// A lookup that may miss: any failure, exceptions included, gives false, shows no message and
// leaves `record` unchanged.
bool ReadCachedTerminalRecord(vs_id_t egid, vs_eginfo2_t& record) {
  try {
    com::ComPtr<com::IUnknown> unknown;
    if (com::FAILED(com::CoCreateInstance(FrvGetBestTelvoCacheCLSID(), nullptr, com::CLSCTX_ALL, com::IUnknown::iid,
                                          unknown.put_void())) ||
        !unknown)
      return false;
    com::ComPtr<telvo::ITelvoCache2> cache;
    if (com::FAILED(unknown->QueryInterface(telvo::ITelvoCache2::iid, cache.put_void())) || !cache) return false;
    vs_eginfo2_t* answer = nullptr;
    // Compared with S_OK rather than tested with FAILED, so other success codes such as S_FALSE
    // count as a miss too.
    if (cache->eginfo2_get(egid, &answer) != S_OK || !answer) {
      com::CoTaskMemFree(answer);
      return false;
    }
    record = *answer;
    com::CoTaskMemFree(answer);
    return true;
  } catch (...) {
    return false;
  }
}

// Refreshes a row from the terminal cache. Other kinds and cache misses return false with the row
// untouched.
bool ReloadTerminalItem(uint32_t kind, vs_id_t egid, CBaugruppenItem& row) {
  if (kind != kKindTerminal) return false;
  vs_eginfo2_t cached{};
  if (!ReadCachedTerminalRecord(egid, cached)) return false;
  const vs_eginfo5_t r = widen(cached);
  row.kind = kKindTerminal;
  row.module = r.bgid;
  // Cleared first so that nothing from the row's former record remains beside the new terminal.
  row.records = ModuleRowRecords{};
  row.records.terminal = r;
  // A row that already has a list keeps it, and with it the key under which its container knows
  // it; only an empty row gets a new one.
  if (row.empty()) {
    LPITEMIDLIST item = CBaugruppenPidl::CreateKind1(r);
    row.Assign(item);
    // The temporary list is freed at once, so this relies on Assign having made the row's own
    // copy.
    platform::shell::free_list(item);
  }
  return true;
}

// Reads the type list once per system and then answers from the cached copy. The lock is not held
// by this function during the server call.
bool IsPortablePartType(vs_egtyp_t type, telvo::ITelvo* server) {
  const com::GUID system = current_system();
  std::vector<vs_egtyp_t> types;
  {
    std::lock_guard hold(ModuleRegistryLock());
    types = registry().portable_types[system];
  }
  // Empty stands for "not read yet", so a server that reports no types is asked again on each
  // call.
  if (types.empty()) {
    try {
      auto read = [&](telvo::ITelvo* t) {
        com::ComPtr<telvo::ITelvo3> t3;
        t->QueryInterface(telvo::ITelvo3::iid, t3.put_void());
        if (!t3) {
          // Without ITelvo3 the server cannot be asked for the list, so these five types stand in
          // for it and are cached like an answer.
          types = {VS_EGTYP_PP_STIMULUS, VS_EGTYP_PP_GAP, VS_EGTYP_PP_CAP, VS_EGTYP_PP_CAP_PLUS, VS_EGTYP_PP_QZ42};
          return;
        }
        vs_egtyplist_t* list = nullptr;
        frvtools::check_call(t3->egtyplist_get_cand2(vs_id_t{}, 0, 1, &list));
        Ferovan::CAutoCoTaskMemFreeVarArray<vs_egtyplist_t> guard(list);
        for (u_int i = 0; list && i < list->vs_egtyplist_t_len; ++i) types.push_back(list->vs_egtyplist_t_val[i]);
      };
      if (server) {
        read(server);
      } else {
        frvtools::TelvoSession session;
        read(session.telvo());
        session.end();
      }
    } catch (const ComError& e) {
      FrvReportError(0, e);
      // Nothing is cached after a failure, so the next call tries the server again.
      return false;
    }
    std::lock_guard hold(ModuleRegistryLock());
    registry().portable_types[system] = types;
  }
  return std::find(types.begin(), types.end(), type) != types.end();
}

// The switch stays on if the key cannot be opened or the value is missing or not a DWORD. Any
// non-zero number also means on.
void LoadShowAccesses() {
  bool on = true;
  if (auto path = hardware_key()) {
    auto value = reg::store().get_value(reg::Hive::CurrentUser, *path, "ShowAccesses");
    if (value && value->type == reg::ValueType::Dword) on = value->number != 0;
  }
  std::lock_guard hold(switch_lock);
  show_accesses = on;
}

bool ShowAccesses() {
  std::lock_guard hold(switch_lock);
  return show_accesses;
}

// The switch is stored when it changes: the module stays loaded until the program ends, so
// waiting for an unload would lose the choice whenever the program does not end cleanly.
void SetShowAccesses(bool on) {
  {
    std::lock_guard hold(switch_lock);
    show_accesses = on;
  }
  // Written after the lock is released. If the key cannot be opened, the new setting still holds
  // until the program ends.
  if (auto path = hardware_key())
    reg::store().set_value(reg::Hive::CurrentUser, *path, "ShowAccesses", reg::Value::dword(on ? 1 : 0));
}

// Clears the data of all systems, unlike ClearTrunkGroupCache(). References from
// GetModuleContainer() are invalid afterwards. The switch goes back to on in memory only, and the
// stored value is left alone.
void ResetModuleRegistry() {
  {
    std::lock_guard hold(ModuleRegistryLock());
    registry().modules.clear();
    registry().trunk_groups.clear();
    registry().portable_types.clear();
  }
  std::lock_guard hold(switch_lock);
  show_accesses = true;
}

}  // namespace frvhardware
