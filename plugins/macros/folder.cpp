#include "folder.h"

#include <cstring>
#include <span>

#include "ferovan/folder_icons.h"
#include "ferovan/row_folder.h"
#include "ferovan/tagged_item.h"
#include "macros.h"
#include "platform/shell/constants.h"
#include "platform/shell/desktop.h"
#include "platform/shell/idlist.h"
#include "service.h"
#include "sheet.h"
#include "ui/host.h"
#include "ui/menu.h"

namespace frvmacros {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::REFIID;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::FolderColumn;

LPITEMIDLIST MakeMacroItem(uint32_t number) { return Ferovan::MakeTaggedItem(kMacroTag, number); }

std::optional<uint32_t> MacroNumber(LPCITEMIDLIST list) {
  if (!Ferovan::IsTaggedItem(list, kMacroTag, 4)) return std::nullopt;
  return Ferovan::TaggedItemKey<uint32_t>(list, kMacroTag);
}

namespace {

uint32_t NumberOf(LPCITEMIDLIST list) {
  std::optional<uint32_t> n = MacroNumber(list);
  if (!n) throw Ferovan::CPidlContainer::e_unknown_pidl();
  return *n;
}

}  // namespace

// ---- the cache

HRESULT MacroContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  platform::trace(trace_channel(), 4, "CEGMakroPidlContainer::GetPidls()");
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  entries_.clear();
  try {
    ui::WaitCursor wait;
    frvtools::TelvoSession session;
    for (const EGMakroEntry& e : ReadMacros(MacroRoad(session))) {
      if (entries_.count(e.nr)) {  // one item per number: the first record of a number is listed
        platform::trace(trace_channel(), 1, "GetPidls: number %u is used twice, record %u not listed", e.nr,
                        RecordNumber(e));
        continue;
      }
      LPITEMIDLIST item = MakeMacroItem(e.nr);
      if (!item) return com::E_OUTOFMEMORY;
      items.push_back(item);
      entries_[e.nr] = e;
    }
  } catch (const com::ComError& e) {
    entries_.clear();
    return frvtools::report_failure(trace_channel(), window, e);
  }
  return S_OK;
}

EGMakroEntry MacroContainer::entry(uint32_t number) const {
  std::lock_guard hold(lock_);
  auto it = entries_.find(number);
  if (it == entries_.end()) throw NotHeld();
  return it->second;
}

bool MacroContainer::SetEntry(const EGMakroEntry& entry) {
  std::lock_guard hold(lock_);
  auto it = entries_.find(entry.nr);
  if (it == entries_.end()) return false;
  it->second = entry;
  return true;
}

LPCITEMIDLIST MacroContainer::AddEntry(const EGMakroEntry& entry) {
  std::lock_guard hold(lock_);
  if (entries_.count(entry.nr)) return nullptr;
  LPITEMIDLIST item = MakeMacroItem(entry.nr);
  if (!item) return nullptr;
  items_.push_back(item);
  entries_[entry.nr] = entry;
  return item;
}

bool MacroContainer::Used(uint32_t number) const {
  std::lock_guard hold(lock_);
  return entries_.count(number) != 0;
}

void MacroContainer::Forget(uint32_t number) {
  std::lock_guard hold(lock_);
  entries_.erase(number);
  LPITEMIDLIST item = MakeMacroItem(number);
  if (item) {
    Remove(item);
    shell::free_list(item);
  }
}

std::optional<uint32_t> MacroContainer::FreeNumber(uint32_t from, uint32_t max) const {
  std::lock_guard hold(lock_);
  for (uint32_t n = from; n < max; ++n)
    if (!entries_.count(n)) return n;
  return std::nullopt;
}

std::vector<uint32_t> MacroContainer::numbers() const {
  std::lock_guard hold(lock_);
  std::vector<uint32_t> out;
  for (LPCITEMIDLIST item : items_)
    if (auto n = MacroNumber(item)) out.push_back(*n);
  return out;
}

MacroContainer& CurrentMacroContainer() { return Ferovan::GetCurrentSystemContainer<MacroContainer>(); }

// ---- the commands

HRESULT NewMacro(ui::Handle owner, const Notifier& notify) {
  EGMakroEntry entry;
  entry.nr = kNewMacro;
  ShowMacroSheet(owner, ui::load_string(IDS_NEW_SHEET), {}, entry, notify);
  return S_OK;
}

HRESULT MacroProperties(ui::Handle owner, const std::vector<CPidl>& items, const Notifier& notify) {
  if (items.empty()) return E_INVALIDARG;
  const EGMakroEntry entry = CurrentMacroContainer().entry(NumberOf(items[0].list()));
  ShowMacroSheet(owner, ui::load_string(IDS_SHEET), items, entry, notify);
  return S_OK;
}

HRESULT DeleteMacros(ui::Handle owner, const std::vector<CPidl>& items, const Notifier& notify) {
  if (items.empty()) return E_INVALIDARG;
  MacroContainer& cache = CurrentMacroContainer();
  std::string text;
  if (items.size() == 1) {
    const EGMakroEntry first = cache.entry(NumberOf(items[0].list()));
    text = Format(IDS_DELETE_ONE, static_cast<int>(first.nr), std::string(first.szAnzeige));
  } else {
    text = Format(IDS_DELETE_MANY, static_cast<int>(items.size()));
  }
  if (ui::message_box(owner, text, ui::load_string(IDS_CONFIRM_DELETE), ui::MB_YESNO | ui::MB_ICONWARNING) !=
      ui::IDYES)
    return com::S_FALSE;
  try {
    ui::WaitCursor wait;
    frvtools::TelvoSession session;
    const MacroRoad road(session);
    for (const CPidl& item : items) {
      const EGMakroEntry entry = cache.entry(NumberOf(item.list()));
      DeleteMacro(road, entry);
      cache.Forget(entry.nr);
      if (notify) notify(static_cast<int32_t>(shell::SHCNE_DELETE), item.list());
    }
  } catch (const com::ComError& e) {
    return frvtools::report_failure(trace_channel(), owner, e);
  }
  return S_OK;
}

// ---- the folder

namespace {

class MacroItem : public CPidl {
 public:
  using CPidl::CPidl;
};

struct MacroTraits {
  static const ui::ModuleResources& module_resources() { return frvmacros::module_resources(); }
  static platform::TraceChannel trace_channel() { return frvmacros::trace_channel(); }
  using NotHeld = frvmacros::NotHeld;
  static constexpr unsigned kExploreCommand = 0;
  static constexpr unsigned kOpenCommand = 0;
  static constexpr const char* kViewGroup = "EGMakros";
  static constexpr bool kAttributesWithoutItems = false;
};

const FolderColumn kColumns[] = {{IDS_COL_NUMBER, 0, 100},
                                 {IDS_COL_DISPLAY, 0, 150},
                                 {IDS_COL_EVENT, 0, 150},
                                 {IDS_COL_FUNCTION, 0, 600},
                                 {IDS_COL_CODE, 0, 300}};
const int kIcons[] = {IDI_TERMINAL, IDI_EVENT};
constexpr Ferovan::MenuVerb kVerbs[] = {{"properties", ID_EGMAKROS_PROPERTIES}, {"delete", ID_EGMAKROS_DELETE}};

int Order(int a, int b) { return a < b ? -1 : a > b ? 1 : 0; }
int Bytes(const char* a, const char* b) { return Order(std::strcmp(a, b), 0); }  // unsigned bytes

std::string EventText(const EGMakroEntry& e) {
  std::string name, number;
  ParseEGMakroEvent(e.szAnzeige, name, number);
  return number.empty() ? name : number + " " + name;
}

}  // namespace

class CEGMakroFolder final : public Ferovan::RowFolder<CEGMakroFolder, MacroItem, MacroContainer, MacroTraits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item adjust_menu icons_of icons kNoChild kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid = CLSID_EGMakroFolder;
  static constexpr HRESULT kNoChild = com::E_UNEXPECTED;  // macros are no folders
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 1}, kListViewExStyle{0, 32};
  static const char* class_name() { return "CEGMakroFolder"; }
  static std::span<const FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kIcons; }
  static std::span<const Ferovan::MenuVerb> item_verbs() { return kVerbs; }
  static std::pair<int, int> icons_of(int) { return {IDI_FOLDER, IDI_FOLDER_OPEN}; }

  EGMakroEntry entry_of(LPCITEMIDLIST item) { return GetContainer().entry(NumberOf(item)); }
  std::string column_text(const MacroItem& item, int column) {
    const EGMakroEntry e = entry_of(item.list());
    switch (column) {
      case 0: return std::to_string(e.nr);
      case 1: return e.bEvent ? std::string() : std::string(e.szAnzeige);
      case 2: return e.bEvent ? EventText(e) : std::string();
      case 3: return e.szText;
      case 4: return e.szCode;
      default: return {};
    }
  }
  int image_index(const MacroItem& item) { return entry_of(item.list()).bEvent ? 1 : 0; }
  // A text longer than the list's buffer ends in "...".
  HRESULT GetListViewItem(LPCITEMIDLIST item, Ferovan::LVITEMA* out, uintptr_t parameter) override {
    const HRESULT hr = RowFolder::GetListViewItem(item, out, parameter);
    if (hr != S_OK || !(out->mask & Ferovan::LVIF_TEXT) || out->cchTextMax < 4 || !out->pszText) return hr;
    const size_t room = static_cast<size_t>(out->cchTextMax) - 1;
    if (std::strlen(out->pszText) < room) return hr;
    auto scope = Enter();
    return Traced("GetListViewItem", [&]() -> HRESULT {
      if (column_text(MacroItem(item), out->iSubItem).size() > room) std::memcpy(out->pszText + room - 3, "...", 3);
      return S_OK;
    });
  }
  bool is_item(LPCITEMIDLIST item) const { return MacroNumber(item).has_value(); }
  int compare(shell::LPARAM parameter, const MacroItem& a, const MacroItem& b) {
    return CompareColumn(static_cast<unsigned>(parameter) & 0xFFFF, entry_of(a.list()), entry_of(b.list()));
  }
  static int CompareColumn(unsigned column, const EGMakroEntry& x, const EGMakroEntry& y) {
    switch (column) {
      case 0: return Order(static_cast<int>(x.nr), static_cast<int>(y.nr));
      case 1:
        if (x.bEvent != y.bEvent) return x.bEvent ? 1 : -1;
        return x.bEvent ? 0 : Bytes(x.szAnzeige, y.szAnzeige);
      case 2:
        if (x.bEvent != y.bEvent) return x.bEvent ? -1 : 1;
        return x.bEvent ? Bytes(EventText(x).c_str(), EventText(y).c_str()) : 0;
      case 3: return Bytes(x.szText, y.szText);
      default: return Bytes(x.szCode, y.szCode);
    }
  }
  std::string name_of(LPCITEMIDLIST item) { return std::to_string(entry_of(item).nr); }
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) {
    return requested & (shell::SFGAO_CANDELETE | shell::SFGAO_HASPROPSHEET | shell::SFGAO_BROWSABLE |
                        shell::SFGAO_FOLDER);
  }
  Ferovan::RowMenuChoice menu_of(const std::vector<CPidl>& items, bool background) {
    selected_ = background ? 0 : items.size();
    const bool room = Room();
    if (background) return std::pair{IDM_BACKGROUND, room ? ID_EGMAKROS_NEW : 0u};
    if (items.empty()) return std::nullopt;
    return std::pair{IDM_ITEMS, items.size() < 2 ? ID_EGMAKROS_PROPERTIES : 0u};
  }
  void adjust_menu(ui::Menu& menu, uint32_t first, int menu_id) {
    menu.enable(first + (ID_EGMAKROS_NEW - Ferovan::kMenuCommandBase), Room());
    if (menu_id == IDM_ITEMS)
      menu.enable(first + (ID_EGMAKROS_PROPERTIES - Ferovan::kMenuCommandBase), selected_ < 2);
  }
  HRESULT OnMenuCommand(HWND invoking, unsigned command, const std::vector<CPidl>& items, bool background) {
    if (background && command != ID_EGMAKROS_NEW) return E_INVALIDARG;
    platform::trace(trace_channel(), 4, background ? "CEGMakroFolder::InvokeCommand()" : "CEGMakroContextMenu::InvokeCommand()");
    return InCall([&]() -> HRESULT {
      auto notify = [this](int32_t event, LPCITEMIDLIST item) { Notify(event, item); };
      switch (command) {
        case ID_EGMAKROS_NEW: return NewMacro(invoking, notify);
        case ID_EGMAKROS_PROPERTIES:
          platform::trace(trace_channel(), 4, "  ID_EGMAKROS_PROPERTIES");
          return Traced("GetEGMakroFromPidl", [&] { return MacroProperties(invoking, items, notify); });
        case ID_EGMAKROS_DELETE:
          platform::trace(trace_channel(), 4, "  ID_EGMAKROS_DELETE");
          return Traced("GetEGMakroFromPidl", [&] { return DeleteMacros(invoking, items, notify); });
        default: return E_INVALIDARG;
      }
    });
  }
  static HRESULT create(com::IUnknown* outer, REFIID riid, void** ppv) { return create_instance(outer, riid, ppv); }

 private:
  // New is offered while the system has room for another macro.
  bool Room() { return GetContainer().size() < MaxMacros(); }
  size_t selected_ = 0;
};

HRESULT CreateMacroFolder(com::IUnknown* outer, REFIID riid, void** ppv) { return CEGMakroFolder::create(outer, riid, ppv); }

}  // namespace frvmacros
