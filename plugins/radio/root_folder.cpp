// The DECT root of a system: "Fixed Parts", "Radio-Part ports" (interface version 3 and later),
// "Portable Parts" and the plain item "Central DECT data" (online systems, or version 10 and
// later), with the item menu that opens them and the folder menu that starts the DECT
// initialisation-file wizard.
#include <algorithm>
#include <cstring>
#include <map>
#include <span>
#include <strings.h>

#include "ferovan/display_name.h"
#include "ferovan/folder_icons.h"
#include "ferovan/item_menu.h"
#include "ferovan/tagged_item.h"
#include "folders.h"
#include "frvtools/error.h"
#include "frvtools/service_calls.h"
#include "frvtools/menu.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/folder.h"
#include "platform/shell/malloc.h"
#include "radio.h"
#include "ui/host.h"
#include "ui/menu.h"
#include "frvradio_res.h"

namespace frvradio {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComError;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_NOINTERFACE;
using com::REFIID;
using com::S_OK;
using Ferovan::CPidlContainer;
using Ferovan::FolderColumn;
using shell::HWND;

const ui::ModuleResources& module_resources() { return frvradio_resources(); }

// ---- items

// A plug-in tag is its three letters and its version byte.
static Ferovan::ItemHead RadioItemHead(const char (&tag)[4]) { return Ferovan::TagHead(tag, static_cast<uint8_t>(tag[3])); }

// The four key bytes follow the four head bytes (three tag letters and the version byte), which is
// why KeyOf and CDectPidl::Child read at abID + 4. GetPidls treats a null result as out of memory.
LPITEMIDLIST MakeItem(const char (&tag)[4], const Key& key) { return Ferovan::MakeTaggedItem(RadioItemHead(tag), key.data(), 4); }

bool IsItem(LPCITEMIDLIST pidl, const char (&tag)[4]) { return Ferovan::IsTaggedItem(pidl, RadioItemHead(tag), 4); }

// Reads the bytes without looking at the tag, so the caller has to know through IsItem that the
// item is one of this plug-in's. The key is copied bytewise because an item list promises no
// alignment.
Key KeyOf(LPCITEMIDLIST pidl) {
  Key k;
  std::memcpy(k.data(), pidl->mkid.abID + 4, 4);
  return k;
}

int AskBox(ui::Handle owner, const std::string& text, const std::string& caption, unsigned mb) {
  return ui::message_box(owner, text, caption, mb);
}

namespace {

class CDectPidl : public Ferovan::CPidl {
 public:
  using CPidl::CPidl;
  // Like KeyOf, this does not check the tag: on a foreign item it would return whatever four bytes
  // stand there. The methods below that may meet such items therefore test is_item or IsItem
  // first.
  uint32_t Child() const {
    uint32_t id = 0;
    std::memcpy(&id, list()->mkid.abID + 4, 4);
    return id;
  }
};

uint32_t child_of(LPCITEMIDLIST pidl) { return CDectPidl(pidl).Child(); }

// The first item of `pidl` followed by a terminator.
Ferovan::CPidl first_item(LPCITEMIDLIST pidl) {
  // An item takes 10 bytes: 2 for its size field, 4 for the head and 4 for the key. The last 2 of
  // the 12 bytes stay zero and form the terminator. Items behind the first one are cut off. The
  // length is fixed, so a longer key needs new numbers here.
  uint8_t bytes[12] = {};
  std::memcpy(bytes, pidl, 10);
  Ferovan::CPidl copy;
  copy.Assign(reinterpret_cast<LPCITEMIDLIST>(bytes));
  return copy;
}

// The children's texts by child id; filling overwrites the entries it lists, clearing keeps them.
class CDectPidlContainer : public CPidlContainer {
 public:
  struct Entry {
    // Position of the child's icon in kIcons, handed out by image_index. The initial value stands
    // only until GetPidls fills the entry.
    uint32_t kind = 0xFFFFFFFF;
    std::string name, description;
  };

  HRESULT GetPidls(HWND, com::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    // Both facts are fetched before anything is listed, so a server that cannot answer gives an
    // error with no item added.
    unsigned long version = 0;
    bool offline = false;
    try {
      version = frvtools::telvo_version();
      offline = FrvIsOffline();
    } catch (const ComError& e) {
      return e.error();
    } catch (HRESULT hr) {
      return hr;
    }
    items.reserve(4);
    auto add = [&](uint32_t child, uint32_t kind, int description) {
      // The entry is written before its item exists, so Lookup finds the texts of each item handed
      // out. Listing again overwrites the same map entry instead of adding a second one.
      Entry& e = entries_[child];
      e.kind = kind;
      // The child id doubles as the string resource id of the name, so a new child needs a string
      // under its own id.
      e.name = ui::load_string(static_cast<int>(child));
      e.description = ui::load_string(description);
      LPITEMIDLIST item = MakeItem(kRootTag, KeyOfId(child));
      if (!item) throw ComError(com::E_OUTOFMEMORY);
      items.push_back(item);
    };
    try {
      // The order of the calls is the order in the list. With both flags set, version 2 online
      // gives Fixed Parts, Portable Parts and the data item; version 9 offline gives the three
      // folders without the data item; version 10 offline gives all four.
      if (flags & shell::SHCONTF_FOLDERS) {
        add(kChildFixedParts, 0, IDS_FIXED_PARTS_TEXT);
        if (version >= 3) add(kChildRadioPartPorts, 3, IDS_RP_PORTS_TEXT);
        add(kChildPortableParts, 1, IDS_PORTABLE_PARTS_TEXT);
      }
      if ((flags & shell::SHCONTF_NONFOLDERS) && (!offline || version >= 10))
        add(kChildCentralData, 2, IDS_CENTRAL_DATA_TEXT);
    } catch (const ComError& e) {
      return e.error();
    }
    return S_OK;
  }

  // Returns a copy, so the caller can use the texts after the lock is released. An id that has not
  // been listed throws, so the children have to be loaded before names, icons or sort order are
  // asked for.
  Entry Lookup(uint32_t child) const {
    std::lock_guard hold(lock_);
    auto it = entries_.find(child);
    if (it == entries_.end()) throw e_unknown_pidl();
    return it->second;
  }

 private:
  std::map<uint32_t, Entry> entries_;
};

const FolderColumn kColumns[] = {{IDS_NAME, 0, 100}, {IDS_DESCRIPTION, 0, 300}};
// The order must match the kind numbers given in GetPidls: 0 fixed parts, 1 portable parts, 2
// central data, 3 radio-part ports. It differs from the order of the rows, where the ports come
// second.
constexpr int kIcons[] = {IDI_FIXED_PARTS, IDI_PORTABLE_PARTS, IDI_CENTRAL_DATA, IDI_RP_PORTS};
const Ferovan::MenuVerb kRootVerbs[] = {{"explore", ID_EXPLORE}, {"open", ID_OPEN}};

// The menu of selected root children.
class CDectContextMenu final : public Ferovan::CItemMenu<CDectContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return kRootVerbs; }
  static const ui::ModuleResources& module_resources() { return frvradio::module_resources(); }

  // Only the first selected item counts, and an empty selection gives false. The tag test stands
  // before child_of because child_of reads the bytes unchecked.
  bool FirstIsData() const {
    return !Items().empty() && IsItem(Items().front().list(), kRootTag) &&
           child_of(Items().front().list()) == kChildCentralData;
  }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    auto call = EnterCall();
    ui::ModuleScope scope(module_resources());
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_ROOT_ITEM, first,
                                       Ferovan::kMenuCommandBase);
    if (com::FAILED(hr)) return hr;
    // Turns a resource command into the id it has in the installed menu. With first = 0x1000, the
    // command kMenuCommandBase + 2 becomes 0x1002.
    auto id = [&](unsigned command) { return first + (command - Ferovan::kMenuCommandBase); };
    // The data item has no folder to explore, so Explore goes and Open, which shows its sheet,
    // becomes the default. For folders the default follows the view: Explore where the caller sets
    // CMF_EXPLORE, otherwise Open.
    if (FirstIsData()) {
      menu.remove_command(id(ID_EXPLORE));
      menu.set_default(id(ID_OPEN));
    } else {
      menu.set_default(id((flags & shell::CMF_EXPLORE) ? ID_EXPLORE : ID_OPEN));
    }
    try {
      // The number is not used here; the call matters for its failure, which is returned in place
      // of the menu's result.
      frvtools::telvo_version();
    } catch (const ComError& e) {
      return e.error();
    }
    // Passed on unchanged, because the shell reads the success value of QueryContextMenu as the
    // range of command ids used.
    return hr;
  }

  // Takes the resource command, not the menu offset. Open on a selection that starts with the data
  // item shows the sheet and ignores the other items; the remaining cases of Open and Explore go
  // to OpenItems for the whole selection.
  HRESULT OnCommand(HWND invoking, unsigned command) {
    switch (command) {
      case ID_EXPLORE:
      case ID_OPEN:
        if (command == ID_OPEN && FirstIsData()) return ShowCentralDataSheet(invoking);
        OpenItems(invoking, command == ID_EXPLORE);
        return S_OK;
      case ID_INSTALL_INI:
        return RunIniWizard(invoking, static_cast<shell::IContextMenu*>(this), FolderList());
      default:
        return E_INVALIDARG;
    }
  }
};

// The folder is its own background menu (IContextMenu).
class CDectFolder final
    : public Ferovan::RowFolder<CDectFolder, CDectPidl, CDectPidlContainer, RadioTraits, shell::IContextMenu> {
  using Base = Ferovan::RowFolder<CDectFolder, CDectPidl, CDectPidlContainer, RadioTraits, shell::IContextMenu>;

 public:
  // The names listed are members of this class, so a member that is added, renamed or removed has
  // to be changed here too.
  static constexpr Ferovan::RowHooks kHooks{"is_item bind_child create_item_menu item_icons attributes_of icons kForeignItem kEnsureItems kOtherObject kNoBackgroundMenu kNoClassId kListViewStyle"};
  static constexpr com::CLSID kClsid = CLSID_OstivaConfigureDECT;
  static constexpr HRESULT kNoClassId = com::E_NOTIMPL;
  static constexpr bool kEnsureItems = true;             // every item call lists the children first
  static constexpr HRESULT kForeignItem = E_INVALIDARG;  // CompareIDs of another kind of item
  static constexpr HRESULT kOtherObject = E_NOINTERFACE;
  static constexpr bool kNoBackgroundMenu = true;
  static const char* class_name() { return "CDectFolder"; }
  static const ui::ModuleResources& module_resources() { return frvradio::module_resources(); }
  static std::span<const FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kIcons; }
  // Single selection, no sort header.
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 0x8004};

  // Column 1 is the description; any other number gives the name.
  std::string column_text(const CDectPidl& item, int column) {
    const auto e = GetContainer().Lookup(item.Child());
    return column == 1 ? e.description : e.name;
  }
  int image_index(const CDectPidl& item) { return static_cast<int>(GetContainer().Lookup(item.Child()).kind); }

  bool is_item(LPCITEMIDLIST item) const { return IsItem(item, kRootTag); }
  // Names or descriptions without regard to case; equal names of deeper lists are compared by the
  // sub-folder.
  int compare(shell::LPARAM lparam, const CDectPidl& a, const CDectPidl& b) {
    const auto x = GetContainer().Lookup(a.Child()), y = GetContainer().Lookup(b.Child());
    // The low 16 bits of lparam carry the column to sort by: 1 compares descriptions, anything
    // else names.
    if ((lparam & 0xFFFF) == 1) return strcasecmp(x.description.c_str(), y.description.c_str());
    return strcasecmp(x.name.c_str(), y.name.c_str());
  }
  std::string name_of(LPCITEMIDLIST pidl) {
    if (!is_item(pidl)) throw CPidlContainer::e_unknown_pidl();
    return GetContainer().Lookup(child_of(pidl)).name;
  }
  // The three sub-folders are folders; "Central DECT data" is a plain item.
  com::ULONG attributes_of(com::ULONG count, LPCITEMIDLIST* items, com::ULONG asked) {
    // The folder bit is the only attribute reported here, so a question about others gets 0.
    // Foreign items are skipped, and a null array gives 0 as well.
    if (!(asked & shell::SFGAO_FOLDER)) return 0;
    for (com::ULONG i = 0; items && i < count; ++i) {
      if (!is_item(items[i])) continue;
      const uint32_t c = child_of(items[i]);
      if (c == kChildFixedParts || c == kChildRadioPartPorts || c == kChildPortableParts) return shell::SFGAO_FOLDER;
    }
    return 0;
  }
  HRESULT create_item_menu(com::ULONG count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
    return Ferovan::CreateItemMenu<CDectContextMenu>(AsShellFolder(), AbsoluteList().list(), count, items, riid, ppv);
  }
  std::pair<int, int> item_icons(LPCITEMIDLIST item) {
    // Tested first, since the default branch below would otherwise give a foreign item the icon
    // meant for the data item.
    if (!is_item(item)) throw ComError(E_INVALIDARG);
    switch (child_of(item)) {
      case kChildFixedParts: return {IDI_FIXED_PARTS, IDI_FIXED_PARTS_OPEN};
      case kChildRadioPartPorts: return {IDI_RP_PORTS, IDI_RP_PORTS_OPEN};
      case kChildPortableParts: return {IDI_PORTABLE_PARTS, IDI_PORTABLE_PARTS_OPEN};
      default: return {0, 0};  // "Central DECT data": the module's first icon
    }
  }

  HRESULT GetListViewItem(LPCITEMIDLIST item, Ferovan::LVITEMA* out, uintptr_t control) override {
    if (!IsItem(item, kRootTag)) return E_FAIL;
    return Base::GetListViewItem(item, out, control);
  }

  // A child opens its sub-folder, initialised with its absolute list.
  HRESULT bind_child(LPCITEMIDLIST pidl, ComPtr<shell::IShellFolder>& child) {
    // Creates the sub-folder for the child id, asks it for IPersistFolder and tells it where it
    // lies. Each step needs the one before, and the first failure is returned as it is.
    HRESULT hr = Ensure();
    if (com::FAILED(hr)) return hr;
    hr = CreateSubFolder(child_of(pidl), shell::IShellFolder::iid, child.put_void());
    if (com::FAILED(hr)) return hr;
    ComPtr<shell::IPersistFolder> persist;
    hr = child->QueryInterface(shell::IPersistFolder::iid, persist.put_void());
    if (com::FAILED(hr)) return hr;
    Ferovan::CPidl absolute(AbsoluteList());
    // Only the first item is appended, because pidl may lead deeper: the sub-folder's place ends
    // at the child itself, and what follows belongs below it.
    absolute.Append(first_item(pidl).list());
    return persist->Initialize(absolute.list());
  }

  // ---- IContextMenu: the background menu with "install dect.ini"
  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    // The background menu sets no default command, so a caller that wants only the default gets an
    // unchanged menu.
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    auto scope = Enter();
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_ROOT_BACKGROUND,
                                       first, Ferovan::kMenuCommandBase);
    if (com::FAILED(hr)) return hr;
    try {
      const unsigned long version = frvtools::telvo_version();
      // Below version 3 the wizard is not offered, from 3 to 9 only online, and from 10 on offline
      // too. The command is then greyed, not removed, so the menu keeps its shape.
      const bool offered = version >= 3 && (!FrvIsOffline() || version >= 10);
      if (!offered) menu.enable(first + (ID_INSTALL_INI - Ferovan::kMenuCommandBase), false);
    } catch (const ComError& e) {
      return e.error();
    }
    return hr;
  }
  HRESULT InvokeCommand(shell::CMINVOKECOMMANDINFO* info) override {
    if (!info) return E_INVALIDARG;
    // The empty table means that this menu defines no verb names of its own. A command other than
    // the wizard's is refused before the module scope is entered.
    auto command = Ferovan::CommandOfVerb({}, info->lpVerb);
    if (!command || *command != ID_INSTALL_INI) return E_INVALIDARG;
    auto scope = Enter();
    return RunIniWizard(info->hwnd, AsShellFolder(), AbsoluteList().list());
  }
  HRESULT GetCommandString(uintptr_t offset, uint32_t type, uint32_t*, char* name, uint32_t size) override {
    return Ferovan::MenuCommandString({}, module_resources(), offset, type, name, size);
  }

 private:
  // Fills the container, so that a later Lookup knows the child ids.
  HRESULT Ensure() { return GetContainer().EnsureItemsLoaded(AsShellFolder(), 0); }
};

}  // namespace

HRESULT CreateDectFolder(com::IUnknown* outer, REFIID riid, void** ppv) {
  // Cleared before the aggregation test, so a refused caller finds null and not an old pointer.
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return CDectFolder::create_instance(nullptr, riid, ppv);
}

}  // namespace frvradio
