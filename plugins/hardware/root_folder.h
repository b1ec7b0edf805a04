// The hardware root folder: the frames of the current telephone system, one folder item each,
// with six list-view columns, delete after confirmation, open, the frame sheet and the frame
// setup wizard. Its per-system container keeps the frames' records for the sheet, the wizard
// and the deeper folders; an online system's folder listens to the frame-list notifications.
#pragma once

#include <map>
#include <optional>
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

// "Frame <ranr>" in the interface language.
std::string FrameText(unsigned ranr);

// The frames of one system: the folder items (one per frame, in service order) and each
// frame's record under its id. Every function works on the current system's container under
// its lock and hands out copies.
class CHardwarePidlContainer : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;

  // S_OK and the record of the frame the first item of `item` names; E_UNEXPECTED when the
  // container does not hold that frame.
  static HRESULT GetFrameRecord(LPCITEMIDLIST item, vs_rainfo2_t& record);
  static HRESULT GetFrameRecordById(vs_id_t raid, vs_rainfo2_t& record);
  static bool IsFrameItem(LPCITEMIDLIST item);
  // Adds the frame (new item appended, record stored); *item points at the container's own item
  // (not to be freed). E_OUTOFMEMORY when the item cannot be made.
  static HRESULT AddFrameRecord(const vs_rainfo2_t& record, LPCITEMIDLIST* item);
  // Replaces (or inserts) the record under its frame id; the items stay.
  static HRESULT UpdateFrameRecord(const vs_rainfo2_t& record);
  // Removes the item equal to `item`; the record stays. E_FAIL when there is none.
  static HRESULT RemoveFrameItem(LPCITEMIDLIST item);
  // Frees the items, marks the container unfilled and forgets the records.
  static void ClearAll();

 private:
  static CHardwarePidlContainer& current();
  std::map<uint32_t, vs_rainfo2_t> records_;  // by the id value of the frame id
};

class CHardwareFolder final : public Ferovan::RowFolder<CHardwareFolder, CHardwarePidl, CHardwarePidlContainer,
                                                        HardwareRowTraits, Ferovan::IFrvNotificationHandler> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item holds bind_child create_item_menu create_background_menu icons_of ensure_items clear_items registration icons kForeignItem kHeldItemsOnly kEnsureWithOwner kOtherObject kNotificationProfile"};
  static constexpr platform::com::CLSID kClsid = CLSID_OstivaConfigureHardware;
  // Every item call loads the frames first (over its window where it has one) and refuses an
  // item the folder does not hold; another folder's item is no frame.
  static constexpr bool kEnsureWithOwner = true, kHeldItemsOnly = true;
  static constexpr HRESULT kForeignItem = platform::com::E_INVALIDARG, kOtherObject = platform::com::E_NOINTERFACE;
  // An online system's folder listens to the frame list.
  static constexpr vs_notificationprofile_t kNotificationProfile = VS_NOTIFICATIONPROFILE_HWRA;
  static const char* class_name() { return "CHardwareFolder"; }
  static std::span<const Ferovan::FolderColumn> columns();
  static std::span<const int> icons();
  static std::pair<int, int> icons_of(int) { return {IDI_FRAME, IDI_FRAME_OPEN}; }
  static HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

  // Cell texts and the comparison of one column (-1, 0, 1); throw e_unknown_pidl for an item
  // the container does not hold.
  std::string column_text(const CHardwarePidl& item, int column);
  int compare(platform::shell::LPARAM column, const CHardwarePidl& a, const CHardwarePidl& b);
  int image_index(const CHardwarePidl&) { return 0; }

  // The row folder's hooks: a frame item, held by the container; its name, attributes, menus
  // and frame folder.
  bool is_item(LPCITEMIDLIST item) const;
  bool holds(LPCITEMIDLIST item) const { return CHardwarePidlContainer::IsFrameItem(item); }
  HRESULT ensure_items(HWND owner) { return EnsureContent(owner); }
  std::string name_of(LPCITEMIDLIST item);
  Ferovan::ULONG attributes(LPCITEMIDLIST item, Ferovan::ULONG requested);
  HRESULT create_item_menu(Ferovan::ULONG count, LPCITEMIDLIST* items, platform::com::REFIID riid, void** ppv);
  HRESULT create_background_menu(platform::com::REFIID riid, void** ppv);
  HRESULT bind_child(LPCITEMIDLIST item, platform::com::ComPtr<platform::shell::IShellFolder>& child);
  // The frames' items and records.
  HRESULT clear_items() {
    CHardwarePidlContainer::ClearAll();
    return platform::com::S_OK;
  }
  frvnfclient::NotificationRegistration& registration() { return registration_; }
  static std::span<const Ferovan::MenuVerb> item_verbs();

  // ---- IFrvShellFolder
  HRESULT OnFolderCommand(HWND view, uint32_t command, platform::shell::LPARAM lparam, bool* handled) override;
  HRESULT GetToolbarButtons(Ferovan::TBBUTTON** buttons, uint32_t* count, int standard_offset, int view_offset,
                            uint32_t command_base, uint32_t* offset) override;

  // Runs the frame setup wizard; on Finish the new frame is added and announced. S_OK also when
  // the wizard was cancelled.
  HRESULT RunFrameWizard(HWND owner);
  // Fills the current system's container (without showing errors unless `owner` is given).
  HRESULT EnsureContent(HWND owner);

  // Whether the folder holds a change-notification registration (tests).
  bool notifications_registered() const { return registration_.active(); }

 private:
  frvnfclient::NotificationRegistration registration_;
};

}  // namespace frvhardware
