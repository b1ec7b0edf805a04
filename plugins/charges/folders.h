// The charge folders: the registered root "Call data" (general settings and, by the recording
// type, the terminal and central sub-folders), the terminal charge folder and the central charge
// folder. Each lists label/setting rows from an item map kept per system; rows open the sheets
// of pages.h, sub-folder items open the folders below.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "charges.h"
#include "ferovan/folder_base.h"
#include "ferovan/row_folder.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/strret.h"

namespace frvcharges {

using platform::com::HRESULT;
using platform::shell::HWND;
using platform::shell::LPCITEMIDLIST;
using platform::shell::LPITEMIDLIST;

// The plug-in's row folders: their own menus with ID_EXPLORE and ID_OPEN opening the selection,
// no attributes asked without items; the folders keep their view states themselves.
struct ChargesTraits {
  static const platform::ui::ModuleResources& module_resources() { return frvcharges::module_resources(); }
  static platform::TraceChannel trace_channel() { return frvcharges::trace_channel(); }
  struct NotHeld : Ferovan::CPidlContainer::e_unknown_pidl {};
  static constexpr unsigned kExploreCommand = ID_EXPLORE, kOpenCommand = ID_OPEN;
  static constexpr const char* kViewGroup = "frvcharges";
  static constexpr bool kAttributesWithoutItems = false;
};

// The text a separator row carries in both columns; it is drawn as a rule.
inline constexpr const char* kSeparator = "Separator";

// Kinds of rows: sub-folder items carry their image index, setting rows -1.
inline constexpr int kKindRow = -1;

// One item of a charge folder: 8 bytes, a 3-letter tag, version 1 and the item number.
struct ChargeItemBytes {
  uint16_t cb;
  char tag[3];
  uint8_t version;
  uint16_t number;
};
static_assert(sizeof(ChargeItemBytes) == 8);

// The number of the first item of `list` when it carries `tag` and version 1 in 8 bytes;
// throws e_unknown_pidl otherwise.
uint16_t ItemNumber(LPCITEMIDLIST list, const char* tag);
// A new one-item list (the caller frees it), or null when memory fails.
LPITEMIDLIST MakeItem(const char* tag, uint16_t number);

// An item's display name in `name` (a STRRET_CSTR, cut to fit): `item_name` alone with
// SHGDN_INFOLDER, otherwise behind the name the parent of the folder at the absolute list
// `folder` gives it and a backslash (alone when that parent does not answer).
HRESULT ItemNameInFolder(LPCITEMIDLIST folder, platform::com::DWORD flags, const std::string& item_name,
                         platform::shell::STRRET* name);

struct ChargeRow {
  std::string label;
  std::string setting;
  int kind = kKindRow;
};

// The rows a charge folder produced for one system: its items in order and the map from item
// number to row, kept while the library lives.
class RowContainer : public Ferovan::CPidlContainer {
 public:
  // The row of item `number`; throws e_unknown_pidl when no fill produced it.
  ChargeRow row(uint16_t number) const;
  // The numbers of the last fill's items, in order.
  std::vector<uint16_t> numbers() const;
  // The widest text of column `column` (0 label, 1 setting) among the rows, by `width_of`.
  template <class F>
  int widest(int column, F&& width_of) const {
    std::lock_guard hold(lock_);
    int out = 0;
    for (const auto& [number, row] : rows_)
      if (row.setting != kSeparator) out = std::max(out, width_of(column == 0 ? row.label : row.setting));
    return out;
  }

 protected:
  HRESULT add(std::vector<LPITEMIDLIST>& items, const char* tag, uint16_t number, std::string label,
              std::string setting, int kind = kKindRow);
  std::map<uint16_t, ChargeRow> rows_;
  std::vector<uint16_t> order_;
};

class GeneralContainer final : public RowContainer {
 public:
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
};
class TerminalContainer final : public RowContainer {
 public:
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
};
class CentralContainer final : public RowContainer {
 public:
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;
};

// The containers of the current system (tests read their rows).
GeneralContainer& CurrentGeneralContainer();
TerminalContainer& CurrentTerminalContainer();
CentralContainer& CurrentCentralContainer();

// The stream that keeps a charge folder's list-view state: value "View" of `stream_key` below
// the plug-in's key "Gebuehren" and the keys `keys` (made when missing), in `mode` (1 write).
HRESULT OpenViewStream(std::initializer_list<const char*> keys, const char* stream_key, uint32_t mode,
                       platform::com::IStream** out);

// Creates the root charge folder (the class factory of CLSID_OstivaConfigureGebuehren).
HRESULT CreateGeneralFolder(platform::com::IUnknown* outer, platform::com::REFIID riid, void** ppv);
// Creates the terminal or central charge folder for the absolute list `list`.
HRESULT CreateTerminalFolder(LPCITEMIDLIST list, platform::com::REFIID riid, void** ppv);
HRESULT CreateCentralFolder(LPCITEMIDLIST list, platform::com::REFIID riid, void** ppv);

}  // namespace frvcharges
