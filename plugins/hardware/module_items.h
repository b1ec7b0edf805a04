// The rows of a module folder and their cache. A module (frame id and slot number: the module
// key) has numbered ports; its folder shows one row per object on a port (terminal, external
// line, DECT fixed part, radio-part port), on a controller its V.24, USB and Ethernet
// interfaces, and, while the show-accesses switch is on, a header row per port with a separator
// row between two ports. Each row is kept with the service record of its object, so that naming,
// sorting, drawing and the commands need no service call.
//
// The module registry holds one container per system and module key; the trunk-group cache the
// trunk groups the external-line rows name. Both are guarded by the module registry lock
// (ModuleRegistryLock, first in the lock order of frame_folder.h). Containers live until the
// module goes; InvalidateContent empties them.
#pragma once

#include <cstdint>
#include <map>
#include <tuple>

#include <telvoidl/telvo.h>
#include <telvoidl/telvo_interfaces.h>

#include "ferovan/container.h"
#include "ferovan/pidl.h"
#include "items.h"

namespace frvhardware {

using platform::com::HRESULT;
using platform::shell::HWND;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

// Frame id and slot number (the slot item's 16 bits, zero-extended).
struct ModuleKey {
  vs_id_t raid{};
  uint32_t slot = 0;
  bool operator<(const ModuleKey& o) const {
    return std::make_tuple(frvtools::id_value(raid), slot) < std::make_tuple(frvtools::id_value(o.raid), o.slot);
  }
};

// The records a row carries, one field per kind (only the row's own is set, the rest zero).
struct ModuleRowRecords {
  uint32_t port;                       // kinds 8 and 9
  vs_eginfo5_t terminal;               // 1
  vs_fpinfo_t fixed_part;              // 3
  vs_rpportinfo2_t radio_part_port;    // 10
  vs_xltginfo_t line;                  // 2
  vs_v24param_t v24;                   // 4, 5
  vs_usbparam_t usb;                   // 6
  vs_ethernetparam_t ethernet;         // 7
};
static_assert(sizeof(vs_eginfo5_t) == 308 && sizeof(vs_fpinfo_t) == 88 && sizeof(vs_rpportinfo2_t) == 96 &&
              sizeof(vs_xltginfo_t) == 44 && sizeof(vs_v24param_t) == 20 && sizeof(vs_usbparam_t) == 8 &&
              sizeof(vs_ethernetparam_t) == 20);
static_assert(sizeof(ModuleRowRecords) == 588, "one record area with no gaps");

// The call-number value of a terminal: the decimal digits among the first four characters of
// its number, up to a zero character, in 16-bit arithmetic ("12" and "*12" give 12).
uint16_t CallNumberValue(const vs_tlnrnr_t& rnr);

// One row: an owned copy of its item, its kind, the module's bgid and its record.
class CBaugruppenItem : public Ferovan::CPidl {
 public:
  CBaugruppenItem() = default;
  // Takes an owned copy of `item`.
  CBaugruppenItem(LPCITEMIDLIST item, uint32_t kind, vs_id_t module);

  uint32_t kind = 0;
  vs_id_t module{};
  ModuleRowRecords records{};
};

// The port a row belongs to (the record's port, 1 to 4 for the interfaces, the kept number for
// headers and separators) and the row's item number (the second number of its item).
uint32_t GetPortNumber(const CBaugruppenItem& row);
uint32_t GetItemNumber(const CBaugruppenItem& row);

// The module folder's item builders: new one-item lists the caller owns (null when memory fails).
class CBaugruppenPidl : public Ferovan::CPidl {
 public:
  using CPidl::CPidl;
  ~CBaugruppenPidl() override = default;
  static LPITEMIDLIST CreatePortItem(uint16_t kind, uint32_t first, uint32_t second);
  static LPITEMIDLIST CreateKind1(const vs_eginfo5_t& r);
  static LPITEMIDLIST CreateKind2(const vs_xltginfo_t& r);
  static LPITEMIDLIST CreateKind3(const vs_fpinfo_t& r);
  static LPITEMIDLIST CreateKind10(const vs_rpportinfo2_t& r);
};

// The rows of one module of one system.
class CBaugruppenPidlContainer : public Ferovan::CPidlContainer {
 public:
  CBaugruppenPidlContainer() = default;
  explicit CBaugruppenPidlContainer(ModuleKey key) : key_(key) {}

  // Fills the rows: nothing without SHCONTF_NONFOLDERS; E_FAIL when the frame's cache does not
  // hold the module; a service failure is shown over `window` (when given) and returned.
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;

  // The row of `item` (by object id and numbers); throws e_unknown_pidl when not held.
  CBaugruppenItem FindItem(LPCITEMIDLIST item) const;
  // Appends `item` (the container owns it from now on) and stores `row` under its key.
  void InsertItem(LPITEMIDLIST item, const CBaugruppenItem& row);
  // Overwrites the held row with `row`'s key; false when none is held (nothing added).
  bool ReplaceItem(const CBaugruppenItem& row);
  // Empties the rows and the item map.
  void ClearAll();
  const ModuleKey& key() const { return key_; }

 private:
  using ItemKey = std::tuple<uint32_t, uint16_t, uint16_t>;
  static ItemKey KeyOf(LPCITEMIDLIST item);
  void Store(LPITEMIDLIST item, uint32_t kind, vs_id_t module, const ModuleRowRecords& records,
             std::vector<LPITEMIDLIST>& items);

  ModuleKey key_{};
  std::map<ItemKey, CBaugruppenItem> map_;
};

// The registry operations; each takes the module registry lock (GetModuleContainer expects the
// caller to hold it).
CBaugruppenPidlContainer& GetModuleContainer(const ModuleKey& key);
// Adds a created object's row; *item is the list now held by the container (not to be freed).
HRESULT AddTerminalItem(const ModuleKey& key, const vs_eginfo5_t& r, LPCITEMIDLIST* item);
HRESULT AddFixedPartItem(const ModuleKey& key, const vs_fpinfo_t& r, LPCITEMIDLIST* item);
HRESULT AddRadioPartPortItem(const ModuleKey& key, const vs_rpportinfo2_t& r, LPCITEMIDLIST* item);
HRESULT AddExternalLineItem(const ModuleKey& key, const vs_xltginfo_t& r, LPCITEMIDLIST* item);
// S_OK when the row was listed and is removed, E_FAIL when it was not.
HRESULT RemoveModuleItem(const ModuleKey& key, LPCITEMIDLIST item);
// S_OK and a copy of the row; E_UNEXPECTED (row untouched) when it is not held.
HRESULT GetModuleItem(const ModuleKey& key, LPCITEMIDLIST item, CBaugruppenItem& row);
// S_OK when replaced, S_FALSE when the row is not held.
HRESULT UpdateModuleItem(const ModuleKey& key, const CBaugruppenItem& row);

// The trunk group `bndlid` of the current system: from the cache, else read with `server` (or
// a session of its own when null) and cached. A failure is shown over `owner` when given and
// returned; nothing is cached then.
HRESULT GetTrunkGroupRecord(HWND owner, vs_id_t bndlid, vs_bndlinfo_t& record, telvo::ITelvo* server = nullptr);
// Replaces the cached trunk group `record.bndlid` of the current system.
void StoreTrunkGroupRecord(const vs_bndlinfo_t& record);
// Forgets the current system's trunk groups.
void ClearTrunkGroupCache();

// The terminal `egid` from the service cache class; false when it is not there or on any error.
bool ReadCachedTerminalRecord(vs_id_t egid, vs_eginfo2_t& record);
// For kind 1: `row` becomes the cached terminal (widened), with an item when it had none; false
// for any other kind or when the cache does not answer (row unchanged).
bool ReloadTerminalItem(uint32_t kind, vs_id_t egid, CBaugruppenItem& row);

// Whether `type` is a DECT portable-part type of the current system: the service's list of
// portable-part types (read once per system, with `server` or a session of its own), or the
// five classic types from a server without ITelvo3. False when the list cannot be read.
bool IsPortablePartType(vs_egtyp_t type, telvo::ITelvo* server = nullptr);

// The show-accesses switch, process-wide. Load reads "ShowAccesses" (a REG_DWORD) of the user's
// Hardware key (true when missing or of another type); Set changes the switch and stores it.
void LoadShowAccesses();
bool ShowAccesses();
void SetShowAccesses(bool on);

// Tests: forgets every module container, trunk group and portable-part list, and turns the
// switch on without touching the registry.
void ResetModuleRegistry();

}  // namespace frvhardware
