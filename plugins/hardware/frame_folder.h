// The frame folder: the slots of one frame (its modules and free slots) from the frame registry,
// a per-system, per-frame cache of the modules' records; the slot menu that creates, deletes,
// resets and switches modules and opens the module sheet; and the frame's own Properties.
//
// Locks, always taken in this order and never the reverse: the module registry lock (the module
// folders' rows), a container's own lock, the frame registry lock. The frame registry lock
// guards the registry and every frame's slot map; it is held across a whole read-modify-write of
// an entry and across a fill. All three are recursive.
#pragma once

#include <map>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include <telvoidl/telvo.h>

#include "ferovan/row_folder.h"
#include "frvnfclient/nfclient.h"
#include "hardware.h"
#include "items.h"
#include "row_traits.h"

namespace frvhardware {

using platform::com::HRESULT;
using platform::shell::HWND;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

// A recursive lock with a place in the order above. Taking it on a thread that holds a lock of
// a later place breaks the order: that is counted and traced as an error (the lock is still
// taken, as the thread owns the later lock anyway).
class OrderedLock {
 public:
  explicit OrderedLock(int place) : place_(place) {}
  OrderedLock(const OrderedLock&) = delete;
  OrderedLock& operator=(const OrderedLock&) = delete;
  void lock();
  bool try_lock();
  void unlock();

 private:
  std::recursive_mutex mutex_;
  int place_;
};

OrderedLock& ModuleRegistryLock();  // first place
OrderedLock& FrameRegistryLock();   // last place
// How often a lock of the order was taken against it since the module was loaded.
size_t LockOrderViolations();

// The controller types, the only modules with a controller record.
bool IsControllerType(vs_bgtyp_t type);

// A slot item of the frame folder (not owned when made from a borrowed list).
class CRahmenPidl : public Ferovan::CPidl {
 public:
  using CPidl::CPidl;
  ~CRahmenPidl() override = default;
  // The slot number; throws e_unknown_pidl for any other item.
  uint16_t slot() const;
};

// The cache of one frame: one item per module (service order), then one per free slot, and each
// slot's module record (all zero but `ebplnr` for a free slot) and controller record.
class CRahmenPidlContainer : public Ferovan::CPidlContainer {
 public:
  CRahmenPidlContainer() = default;
  explicit CRahmenPidlContainer(vs_id_t raid) : raid_(raid) {}
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;

  bool GetModuleRecord(uint16_t slot, vs_bginfo3_t& record) const;
  // Throws e_unknown_pidl when the item's slot is not cached.
  vs_bginfo3_t GetItemRecord(LPCITEMIDLIST item) const;
  bool GetControllerRecord(uint16_t slot, vs_sbginfo4_t& record) const;
  // Replaces the module record (and the controller record when given) of a cached slot; false
  // for a slot that is not cached (nothing is added).
  bool SetModuleRecord(const vs_bginfo3_t& record, const vs_sbginfo4_t* controller);
  // Empties the items and the slot map.
  void ClearAll();
  std::recursive_mutex& own_lock() { return lock_; }

 private:
  struct Entry {
    vs_bginfo3_t module{};
    vs_sbginfo4_t controller{};
  };
  vs_id_t raid_{};
  std::map<uint16_t, Entry> slots_;
};

// The container of frame `raid` of the current system, made on first use (caller holds the
// frame registry lock).
CRahmenPidlContainer& GetFrameContainer(vs_id_t raid);
// Each takes the frame registry lock. S_OK, or E_FAIL when the slot is not cached.
HRESULT CheckFrameItem(vs_id_t raid, LPCITEMIDLIST item);
HRESULT LoadModuleRecord(vs_id_t raid, uint16_t slot, vs_bginfo3_t& record);
HRESULT LoadControllerRecord(vs_id_t raid, LPCITEMIDLIST item, vs_sbginfo4_t& record);
HRESULT StoreModuleRecord(vs_id_t raid, const vs_bginfo3_t& record, const vs_sbginfo4_t* controller);

class CRahmenFolder final : public Ferovan::RowFolder<CRahmenFolder, CRahmenPidl, CRahmenPidlContainer,
                                                      HardwareRowTraits, Ferovan::IFrvNotificationHandler> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item holds bind_child create_item_menu create_background_menu icons_of name_in_folder ensure_items with_items clear_items registration icons kForeignItem kHeldItemsOnly kEnsureWithOwner kOtherObject kPassChanges kNoClassId kNotificationProfile"};
  static constexpr platform::com::CLSID kClsid{};
  // Every item call loads the frame's slots first (over its window where it has one) and
  // refuses a slot the frame's container does not hold; another folder's item is no slot.
  static constexpr bool kEnsureWithOwner = true, kHeldItemsOnly = true;
  static constexpr HRESULT kForeignItem = platform::com::E_INVALIDARG, kOtherObject = platform::com::E_NOINTERFACE;
  // The menus announce module changes below the slot they touched; the cache keeps its records.
  static constexpr bool kPassChanges = true;
  static constexpr HRESULT kNoClassId = platform::com::E_UNEXPECTED;  // made by the root folder
  static constexpr vs_notificationprofile_t kNotificationProfile = VS_NOTIFICATIONPROFILE_HWBG;
  static const char* class_name() { return "CRahmenFolder"; }
  static std::span<const Ferovan::FolderColumn> columns();
  static std::span<const int> icons();
  static std::pair<int, int> icons_of(int image);

  // A new frame folder of frame `raid` with the absolute list `absolute`, answering `riid`.
  static HRESULT Create(vs_id_t raid, LPCITEMIDLIST absolute, platform::com::REFIID riid, void** ppv);

  // Cell texts, the comparison of one column (-1, 0, 1; equal slots: a longer list after) and
  // the image; throw e_unknown_pidl for a slot the frame's container does not hold.
  std::string column_text(const CRahmenPidl& item, int column);
  int compare(platform::shell::LPARAM column, const CRahmenPidl& a, const CRahmenPidl& b);
  int image_index(const CRahmenPidl& item);

  // The row folder's hooks: a slot item, held by the frame's container; its names (the slot
  // behind the frame's name, the module inside the folder), attributes and menus.
  bool is_item(LPCITEMIDLIST item) const;
  bool holds(LPCITEMIDLIST item) const;
  HRESULT ensure_items(HWND owner) { return EnsureContent(owner); }
  std::string name_of(LPCITEMIDLIST item);
  std::string name_in_folder(LPCITEMIDLIST item);
  Ferovan::ULONG attributes(LPCITEMIDLIST item, Ferovan::ULONG requested);
  HRESULT create_item_menu(Ferovan::ULONG count, LPCITEMIDLIST* items, platform::com::REFIID riid, void** ppv);
  HRESULT create_background_menu(platform::com::REFIID riid, void** ppv);
  // A slot opens its module folder.
  HRESULT bind_child(LPCITEMIDLIST item, platform::com::ComPtr<platform::shell::IShellFolder>& child);
  // The frame's container, under the frame registry lock (held across the fill).
  template <class Body>
  HRESULT with_items(Body&& body) {
    std::lock_guard hold(FrameRegistryLock());
    return body(GetFrameContainer(raid_));
  }
  // The frame's slots and their records.
  HRESULT clear_items();
  frvnfclient::NotificationRegistration& registration() { return registration_; }

  vs_id_t raid() const { return raid_; }
  HRESULT EnsureContent(HWND owner);

 private:
  vs_id_t raid_{};
  frvnfclient::NotificationRegistration registration_;
};

}  // namespace frvhardware
