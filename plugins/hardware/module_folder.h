// The module folder: the rows of one module of a frame (module_items.h) in the shared list view,
// with columns per module type, row names, icons, the sort order, the drawing of port header
// and separator rows, and the folder's own menu (the show-accesses switch, the module's
// property sheet, the import of IP devices). The frame folder makes it when a slot is opened.
#pragma once

#include <span>
#include <string>

#include <telvoidl/telvo.h>

#include "ferovan/row_folder.h"
#include "frame_folder.h"
#include "hardware.h"
#include "module_items.h"
#include "platform/shell/context_menu.h"
#include "row_traits.h"

namespace frvhardware {

// The columns a module type shows (the default table for a type without one of its own).
std::span<const Ferovan::FolderColumn> ModuleColumns(vs_bgtyp_t type);

class CBaugruppenFolder final : public Ferovan::RowFolder<CBaugruppenFolder, CBaugruppenPidl, CBaugruppenPidlContainer,
                                                          ModuleRowTraits, platform::shell::IContextMenu> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item create_item_menu other_object attributes_of with_items clear_items view_key shown_columns icons kForeignItem kCompareAnyColumn kPlainNames kNoBackgroundMenu kNoClassId kNoChild"};
  static constexpr platform::com::CLSID kClsid{};
  static constexpr HRESULT kForeignItem = platform::com::E_INVALIDARG;
  static constexpr bool kCompareAnyColumn = true;  // the module's table decides
  static constexpr bool kNoBackgroundMenu = true;  // the folder is its own menu
  // Made by the frame folder; its rows open nothing.
  static constexpr HRESULT kNoClassId = platform::com::E_UNEXPECTED, kNoChild = platform::com::E_UNEXPECTED;
  static const char* class_name() { return "CBaugruppenFolder"; }
  static std::span<const Ferovan::FolderColumn> columns();  // the default table
  static std::span<const int> icons();

  // A new module folder of slot `slot` of frame `raid` with the absolute list `absolute` (the
  // frame folder's list followed by the slot item), answering `riid`.
  static HRESULT Create(vs_id_t raid, uint32_t slot, LPCITEMIDLIST absolute, platform::com::REFIID riid, void** ppv);

  HRESULT query(platform::com::REFIID riid, void** ppv);
  // The cell text of `item` in column `column` of the module's table; throws e_unknown_pidl.
  std::string column_text(const CBaugruppenPidl& item, int column);
  int compare(platform::shell::LPARAM column, const CBaugruppenPidl& a, const CBaugruppenPidl& b);
  int image_index(const CBaugruppenPidl& item);
  bool is_item(LPCITEMIDLIST item);
  Ferovan::ULONG attributes_of(Ferovan::ULONG count, LPCITEMIDLIST* items, Ferovan::ULONG asked);
  HRESULT create_item_menu(Ferovan::ULONG count, LPCITEMIDLIST* items, platform::com::REFIID riid, void** ppv);
  HRESULT other_object(HWND, Ferovan::ULONG, LPCITEMIDLIST*, platform::com::REFIID, void**);
  // A row's name, whatever the flags; throws the ComError of a failed read.
  std::string name_of(LPCITEMIDLIST pidl);
  static constexpr bool kPlainNames = true;
  // The module's container, under the module registry lock.
  template <class Body>
  HRESULT with_items(Body&& body) {
    std::lock_guard hold(ModuleRegistryLock());
    return body(GetModuleContainer(key()));
  }
  // The module's rows and the trunk groups read for them; E_FAIL for a slot the frame no longer
  // holds.
  HRESULT clear_items();
  // The columns of the module's type; throws ComError(E_FAIL) for a slot the frame no longer
  // holds.
  std::span<const Ferovan::FolderColumn> shown_columns();
  // The key of the view state of the module's type; throws ComError(E_FAIL) for a slot the frame
  // no longer holds.
  std::string view_key();

  // IShellFolder: its own, as the view inserts new rows at their sorted place (no kit view does)
  // and the folder object is the view's menu.
  HRESULT CreateViewObject(HWND owner, platform::com::REFIID riid, void** ppv) override;
  // IFrvShellFolder
  HRESULT GetListViewItem(LPCITEMIDLIST item, Ferovan::LVITEMA* out, uintptr_t control) override;
  // IFrvShellFolder2..4
  HRESULT OnCustomDraw(Ferovan::NMLVCUSTOMDRAW* draw, LPCITEMIDLIST item, intptr_t* result) override;
  // IFrvShellChangeNotify
  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override;
  // IContextMenu: the folder's own menu
  HRESULT QueryContextMenu(platform::ui::Menu& menu, uint32_t index, uint32_t first, uint32_t last,
                           uint32_t flags) override;
  HRESULT InvokeCommand(platform::shell::CMINVOKECOMMANDINFO* info) override;
  HRESULT GetCommandString(uintptr_t offset, uint32_t type, uint32_t* reserved, char* name, uint32_t size) override;

  ModuleKey key() const { return {raid_, slot_}; }

 private:
  HRESULT ModuleRecord(vs_bginfo3_t& record) const;
  std::string DisplayName(const CBaugruppenItem& row, const vs_bginfo3_t& module, unsigned long version);
  std::string CellText(const CBaugruppenItem& row, int title, const vs_bginfo3_t& module, unsigned long version,
                       bool for_sorting);
  HRESULT Refresh();
  HRESULT ShowModuleProperties(HWND invoking);
  HRESULT RunImport(HWND invoking);

  vs_id_t raid_{};
  uint32_t slot_ = 0;
};

// The image a row shows (-1 for none), in the order of CBaugruppenFolder::icons().
int ModuleRowImage(const CBaugruppenItem& row);

}  // namespace frvhardware
