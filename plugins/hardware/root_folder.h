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

#include "ferovan/folder_base.h"
#include "frvnfclient/nfclient.h"
#include "hardware.h"
#include "items.h"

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

class CHardwareFolder final
    : public Ferovan::FolderBase<CHardwareFolder, CHardwarePidl, CHardwarePidlContainer, Ferovan::IFrvShellFolder,
                                 Ferovan::IFrvShellChangeNotify, Ferovan::IFrvNotificationHandler> {
  using Base = Ferovan::FolderBase<CHardwareFolder, CHardwarePidl, CHardwarePidlContainer, Ferovan::IFrvShellFolder,
                                   Ferovan::IFrvShellChangeNotify, Ferovan::IFrvNotificationHandler>;

 public:
  static constexpr platform::com::CLSID kClsid = CLSID_OstivaConfigureHardware;
  static const char* class_name() { return "CHardwareFolder"; }
  static const platform::ui::ModuleResources& module_resources() { return frvhardware::module_resources(); }
  static std::span<const Ferovan::FolderColumn> columns();
  static std::span<const int> icons();
  static HRESULT create(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);

  HRESULT query(platform::com::REFIID riid, void** ppv);

  // Cell texts and the comparison of one column (-1, 0, 1); throw e_unknown_pidl for an item
  // the container does not hold.
  std::string column_text(const CHardwarePidl& item, int column);
  int compare(platform::shell::LPARAM column, const CHardwarePidl& a, const CHardwarePidl& b);

  // ---- IShellFolder
  HRESULT EnumObjects(HWND owner, Ferovan::DWORD flags, platform::shell::IEnumIDList** out) override;
  HRESULT BindToObject(LPCITEMIDLIST pidl, platform::com::IUnknown* bind, platform::com::REFIID riid,
                       void** ppv) override;
  HRESULT CompareIDs(platform::shell::LPARAM column, LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2) override;
  HRESULT CreateViewObject(HWND owner, platform::com::REFIID riid, void** ppv) override;
  HRESULT GetAttributesOf(Ferovan::ULONG count, LPCITEMIDLIST* items, Ferovan::ULONG* in_out) override;
  HRESULT GetUIObjectOf(HWND owner, Ferovan::ULONG count, LPCITEMIDLIST* items, platform::com::REFIID riid,
                        Ferovan::ULONG* reserved, void** ppv) override;
  HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, Ferovan::DWORD flags, platform::shell::STRRET* name) override;

  // ---- IFrvShellFolder
  HRESULT OnFolderCommand(HWND view, uint32_t command, platform::shell::LPARAM lparam, bool* handled) override;
  HRESULT InvalidateContent() override;
  HRESULT GetToolbarButtons(Ferovan::TBBUTTON** buttons, uint32_t* count, int standard_offset, int view_offset,
                            uint32_t command_base, uint32_t* offset) override;

  // ---- IFrvShellChangeNotify, IFrvNotificationHandler
  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override;
  HRESULT OnNotify(uint32_t code) override;

  // Runs the frame setup wizard; on Finish the new frame is added and announced. S_OK also when
  // the wizard was cancelled.
  HRESULT RunFrameWizard(HWND owner);
  // Fills the current system's container (without showing errors unless `owner` is given).
  HRESULT EnsureContent(HWND owner);

  // Whether the folder holds a change-notification registration (tests).
  bool notifications_registered() const { return registration_.active(); }

 private:
  void RegisterNotification();

  frvnfclient::NotificationRegistration registration_;
  bool registration_attempted_ = false;
};

}  // namespace frvhardware
