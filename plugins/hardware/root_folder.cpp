/*
 * Shows the frames of the current system as shell folder items and carries out what users do with
 * them. The container reads the frame list from the service and keeps two things side by side: the
 * items the shell sees, made from a frame id, and the full records, keyed by that id. Cell texts,
 * sorting, names, menus and child folders start from an item and look its record up, so the list
 * has to be loaded before they work. Deleting and adding frames change the container first and
 * then announce it to the shell.
 */
#include "root_folder.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "ferovan/folder_icons.h"
#include "ferovan/item_menu.h"
#include "frame_folder.h"
#include "frame_sheet.h"
#include "frame_wizard.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/notify.h"
#include "frvtools/options.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/system.h"
#include "platform/shell/constants.h"
#include "platform/shell/desktop.h"
#include "platform/shell/idlist.h"
#include "platform/shell/strret.h"
#include "platform/shell/toolbar.h"
#include "records.h"
#include "ui/host.h"

namespace frvhardware {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComError;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_POINTER;
using com::E_UNEXPECTED;
using com::REFIID;
using com::S_FALSE;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::CPidlContainer;

namespace {

const Ferovan::FolderColumn kColumns[] = {
    {IDS_COL_FRAME, 0, 100},  {IDS_COL_TYPE, 0, 100},  {IDS_COL_MODULES, 0, 100},
    {IDS_COL_TOWER, 0, 100},  {IDS_COL_FLOOR, 0, 100}, {IDS_COL_STATUS, 0, 100},
};
const int kIcons[] = {IDI_FRAME};

// The folder's attributes a frame item can have.
constexpr uint32_t kFrameAttributes = shell::SFGAO_HASSUBFOLDER | shell::SFGAO_CANDELETE | shell::SFGAO_FOLDER |
                                      shell::SFGAO_BROWSABLE | shell::SFGAO_DROPTARGET | shell::SFGAO_CANLINK |
                                      shell::SFGAO_HASPROPSHEET;

// Byte-wise comparison as unsigned characters: -1, 0 or 1.
int compare_texts(const std::string& a, const std::string& b) {
  // Covers the common length only, so a text that begins the other one still needs the length
  // test: "AB" against "ABC" gives 0 here and -1 below.
  const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (c != 0) return c < 0 ? -1 : 1;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Compares instead of subtracting, because unsigned 2 - 3 would wrap to a large positive number.
int sign_of_difference(unsigned a, unsigned b) { return a < b ? -1 : a > b ? 1 : 0; }

std::string type_text(vs_ratyp_t type) { return FrvEnumText(FrvGetStringFromRatyp, type); }

std::string state_text(vs_btzus_t state) { return FrvEnumText(FrvGetStringFromBtzus, state); }

}  // namespace

std::string FrameText(unsigned ranr) {
  char buffer[257] = {};
  Ferovan::FormatResourceString(buffer, sizeof buffer, IDS_FRAME_N, ranr);
  return buffer;
}

// ---- container

CHardwarePidlContainer& CHardwarePidlContainer::current() {
  return Ferovan::GetCurrentSystemContainer<CHardwarePidlContainer>();
}

HRESULT CHardwarePidlContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  // Frames are folders, so a caller that does not ask for folders gets success, no items, and the
  // records as they were.
  if (!(flags & shell::SHCONTF_FOLDERS)) return S_OK;
  try {
    frvtools::TelvoSession session;
    // The whole list is read before the old records are cleared; a failed read throws and leaves
    // them in place.
    std::vector<vs_rainfo2_t> frames = ReadFrameList(session.telvo());
    session.end();
    records_.clear();
    for (const vs_rainfo2_t& r : frames) {
      LPITEMIDLIST item = CreateFramePidl(r.raid);
      if (!item) return com::E_OUTOFMEMORY;
      items.push_back(item);
      records_[frvtools::id_value(r.raid)] = r;
    }
    return S_OK;
  } catch (const ComError& e) {
    // Without a window the error is not shown but just returned.
    if (window) FrvReportError(window, e);
    return e.error();
  }
}

// Looks up without loading anything: a container not yet filled answers E_UNEXPECTED just as for
// an unknown frame.
HRESULT CHardwarePidlContainer::GetFrameRecordById(vs_id_t raid, vs_rainfo2_t& record) {
  CHardwarePidlContainer& c = current();
  std::lock_guard hold(c.lock_);
  auto it = c.records_.find(frvtools::id_value(raid));
  if (it == c.records_.end()) return E_UNEXPECTED;
  record = it->second;
  return S_OK;
}

HRESULT CHardwarePidlContainer::GetFrameRecord(LPCITEMIDLIST item, vs_rainfo2_t& record) {
  auto bytes = ReadFrameItem(item);
  if (!bytes) return E_UNEXPECTED;
  return GetFrameRecordById(bytes->raid, record);
}

// A known record is not enough, because RemoveFrameItem leaves the record behind. The item itself
// must therefore match one of the container's items byte for byte; sizes are compared first, so
// that memcmp stays within both.
bool CHardwarePidlContainer::IsFrameItem(LPCITEMIDLIST item) {
  auto bytes = ReadFrameItem(item);
  if (!bytes) return false;
  CHardwarePidlContainer& c = current();
  std::lock_guard hold(c.lock_);
  if (!c.records_.count(frvtools::id_value(bytes->raid))) return false;
  for (LPITEMIDLIST own : c.items_)
    if (shell::item_cb(own) == shell::item_cb(item) && std::memcmp(own, item, shell::item_cb(item)) == 0) return true;
  return false;
}

HRESULT CHardwarePidlContainer::AddFrameRecord(const vs_rainfo2_t& record, LPCITEMIDLIST* item) {
  // Made before the lock is taken and before anything changes, so running out of memory leaves the
  // container as it was. Adding a frame twice would replace its record but append a second item.
  LPITEMIDLIST made = CreateFramePidl(record.raid);
  if (!made) return com::E_OUTOFMEMORY;
  CHardwarePidlContainer& c = current();
  std::lock_guard hold(c.lock_);
  c.items_.push_back(made);
  c.records_[frvtools::id_value(record.raid)] = record;
  if (item) *item = made;
  return S_OK;
}

HRESULT CHardwarePidlContainer::UpdateFrameRecord(const vs_rainfo2_t& record) {
  CHardwarePidlContainer& c = current();
  std::lock_guard hold(c.lock_);
  c.records_[frvtools::id_value(record.raid)] = record;
  return S_OK;
}

// Afterwards GetFrameRecord still finds the frame's record, while IsFrameItem no longer accepts
// the removed item.
HRESULT CHardwarePidlContainer::RemoveFrameItem(LPCITEMIDLIST item) {
  CHardwarePidlContainer& c = current();
  std::lock_guard hold(c.lock_);
  return c.Remove(item) ? S_OK : E_FAIL;
}

void CHardwarePidlContainer::ClearAll() {
  CHardwarePidlContainer& c = current();
  // One lock covers both steps, so that no other locked call sees records without their items.
  std::lock_guard hold(c.lock_);
  c.Clear();
  c.records_.clear();
}

// ---- menus

namespace {

constexpr unsigned kOffsetNewFrame = ID_NEW_FRAME - Ferovan::kMenuCommandBase;  // 13
constexpr unsigned kOffsetExplore = ID_EXPLORE - Ferovan::kMenuCommandBase;     // 18
constexpr unsigned kOffsetOpen = ID_OPEN - Ferovan::kMenuCommandBase;           // 19

const Ferovan::MenuVerb kFrameVerbs[] = {
    {"explore", ID_EXPLORE}, {"open", ID_OPEN}, {"delete", ID_DELETE}, {"properties", ID_PROPERTIES}};

// The menu of frame items: Explorer, Open, Delete, Properties.
class CHardwareContextMenu final : public Ferovan::CItemMenu<CHardwareContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return kFrameVerbs; }
  static const ui::ModuleResources& module_resources() { return frvhardware::module_resources(); }

  explicit CHardwareContextMenu(CHardwareFolder* folder) : owner_(folder) {}

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    auto call = EnterCall();
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_FRAME_ITEMS, first,
                                       Ferovan::kMenuCommandBase);
    if (com::SUCCEEDED(hr)) {
      // Menu ids are the caller's first id plus the command's offset: with first at 100, Explore
      // is 118 and Open is 119. The one that fits the way the window was opened becomes the
      // default entry.
      const unsigned wanted = first + ((flags & shell::CMF_EXPLORE) ? kOffsetExplore : kOffsetOpen);
      for (size_t i = 0; i < menu.count(); ++i)
        if (menu.at(i).id == wanted) menu.at(i).is_default = true;
    }
    return hr;
  }

  HRESULT OnCommand(HWND invoking, unsigned command) {
    switch (command) {
      case ID_DELETE:
        return Delete(invoking);
      case ID_PROPERTIES:
        ShowFrameSheet(static_cast<Ferovan::IFrvShellFolder*>(owner_), invoking, Items());
        return S_OK;
      case ID_EXPLORE:
      case ID_OPEN:
        OpenItems(invoking, command == ID_EXPLORE);
        return S_OK;
      default:
        return E_INVALIDARG;
    }
  }

 private:
  HRESULT Delete(HWND invoking);

  CHardwareFolder* owner_;  // kept alive by the reference SetFolder holds
};

// Asks once for the whole selection, then handles the frames one at a time: delete in the system,
// note it as gone, take the item out of the container. The first failure ends the loop. S_FALSE
// means the user declined, and nothing was touched.
HRESULT CHardwareContextMenu::Delete(HWND invoking) {
  // Held by reference, since the list of deleted frames below stores pointers to these entries.
  const auto& items = Items();
  if (items.empty()) return E_INVALIDARG;
  char text[512] = {}, caption[256] = {};
  // One frame is named by its number, which needs its record; several are just counted.
  if (items.size() == 1) {
    vs_rainfo2_t record{};
    if (com::FAILED(CHardwarePidlContainer::GetFrameRecord(items[0].list(), record))) return E_FAIL;
    Ferovan::FormatResourceString(text, sizeof text, IDS_DELETE_ONE, record.ranr);
    std::snprintf(caption, sizeof caption, "%s", ui::load_string(IDS_DELETE_ONE_CAPTION).c_str());
  } else {
    Ferovan::FormatResourceString(text, sizeof text, IDS_DELETE_MANY, static_cast<unsigned>(items.size()));
    std::snprintf(caption, sizeof caption, "%s", ui::load_string(IDS_DELETE_MANY_CAPTION).c_str());
  }
  if (ui::message_box(invoking, text, caption, ui::MB_ICONWARNING | ui::MB_YESNO) != ui::IDYES) return S_FALSE;
  // The frames deleted go from the list also when a later one fails (frame 1 is refused by the
  // system): the list shows what the system holds.
  std::vector<const CPidl*> gone;
  HRESULT result = S_OK;
  try {
    frvtools::TelvoSession session;
    for (const CPidl& item : items) {
      vs_rainfo2_t record{};
      if (com::FAILED(CHardwarePidlContainer::GetFrameRecord(item.list(), record))) {
        result = E_FAIL;
        break;
      }
      const HRESULT hr = session.telvo()->ra_delete(record.raid);
      frvtools::check_call(hr);
      // Only S_OK counts as deleted; another success code, such as S_FALSE, stops the loop too.
      if (hr != S_OK) {
        result = E_FAIL;
        break;
      }
      // Noted before the container is changed: the system has already deleted the frame, so it
      // must be announced even if removing its item fails.
      gone.push_back(&item);
      if (com::FAILED(CHardwarePidlContainer::RemoveFrameItem(item.list()))) {
        result = E_FAIL;
        break;
      }
    }
    // Ended explicitly only when every frame went through; after a break the session is left to
    // its destructor.
    if (result == S_OK) session.end();
  } catch (const ComError& e) {
    FrvReportError(0, e);
    result = e.error();
  }
  ComPtr<Ferovan::IFrvShellChangeNotify> notify;
  // Runs after a failure as well, so that views drop the frames deleted before it.
  if (!gone.empty() && Folder()) Folder()->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void());
  if (notify)
    for (const CPidl* item : gone) notify->OnChange(static_cast<int32_t>(shell::SHCNE_RMDIR), item->list(), nullptr);
  return result;
}

// The folder's background menu: "New Frame...".
class CHardwareBackgroundMenu final : public Ferovan::CItemMenu<CHardwareBackgroundMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return {}; }
  static const ui::ModuleResources& module_resources() { return frvhardware::module_resources(); }

  explicit CHardwareBackgroundMenu(CHardwareFolder* folder) : owner_(folder) {}

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    // This menu marks no default entry, so a request for just the default adds nothing.
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    return FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_FOLDER_BACKGROUND, first,
                                 Ferovan::kMenuCommandBase);
  }
  HRESULT OnCommand(HWND invoking, unsigned command) {
    if (command != ID_NEW_FRAME) return E_INVALIDARG;
    return owner_->RunFrameWizard(invoking);
  }

 private:
  CHardwareFolder* owner_;  // kept alive by the reference SetFolder holds
};

}  // namespace

// ---- folder

namespace {

// The absolute list of the frame folder of `frame` (the first item of a list of this folder).
CPidl FrameFolderList(const CPidl& folder, LPCITEMIDLIST frame) {
  CPidl absolute(folder);
  // Copies the first item alone; whatever follows it in a longer list does not belong to the frame
  // folder's path.
  std::vector<uint8_t> first(reinterpret_cast<const uint8_t*>(frame),
                             reinterpret_cast<const uint8_t*>(frame) + sizeof(FrameItemBytes));
  // An item list ends with an item of size zero, which takes these two bytes.
  first.push_back(0);
  first.push_back(0);
  absolute.Append(reinterpret_cast<LPCITEMIDLIST>(first.data()));
  return absolute;
}

}  // namespace

std::span<const Ferovan::FolderColumn> CHardwareFolder::columns() { return kColumns; }
std::span<const int> CHardwareFolder::icons() { return kIcons; }
std::span<const Ferovan::MenuVerb> CHardwareFolder::item_verbs() { return kFrameVerbs; }

HRESULT CHardwareFolder::create(com::IUnknown* outer, REFIID riid, void** ppv) {
  return create_instance(outer, riid, ppv);
}

std::string CHardwareFolder::column_text(const CHardwarePidl& item, int column) {
  vs_rainfo2_t r{};
  if (com::FAILED(CHardwarePidlContainer::GetFrameRecordById(item.raid(), r))) throw CPidlContainer::e_unknown_pidl();
  // Zero gives an empty cell, 3 gives "3". The module count does not go through here, so an empty
  // frame shows "0".
  auto number = [](unsigned n) { return n ? std::to_string(n) : std::string(); };
  switch (column) {
    case 0:
      return FrameText(r.ranr);
    case 1:
      return type_text(r.ratyp);
    case 2:
      return std::to_string(r.anzbg);
    case 3:
      return number(r.turmnr);
    case 4:
      return number(r.etagennr);
    case 5:
      return state_text(r.status.btzus);
    default:
      return {};
  }
}

int CHardwareFolder::compare(platform::shell::LPARAM column, const CHardwarePidl& a, const CHardwarePidl& b) {
  vs_rainfo2_t x{}, y{};
  if (com::FAILED(CHardwarePidlContainer::GetFrameRecordById(a.raid(), x)) ||
      com::FAILED(CHardwarePidlContainer::GetFrameRecordById(b.raid(), y)))
    throw CPidlContainer::e_unknown_pidl();
  // The shell may put flags into the high word: 0x10000002 still means column 2.
  switch (column & 0xFFFF) {
    case 1:
      // Type and status sort by the text shown, not by the enum value.
      return compare_texts(type_text(x.ratyp), type_text(y.ratyp));
    case 2:
      return sign_of_difference(x.anzbg, y.anzbg);
    case 3:
      return sign_of_difference(x.turmnr, y.turmnr);
    case 4:
      return sign_of_difference(x.etagennr, y.etagennr);
    case 5:
      return compare_texts(state_text(x.status.btzus), state_text(y.status.btzus));
    default:
      // The frame column sorts by number, which puts frame 2 before frame 10; as texts they would
      // come the other way round. Unknown columns sort like this too.
      return sign_of_difference(x.ranr, y.ranr);
  }
}

// Checks the item's form alone; whether the container has the frame is for holds to tell.
bool CHardwareFolder::is_item(LPCITEMIDLIST item) const { return ReadFrameItem(item).has_value(); }

std::string CHardwareFolder::name_of(LPCITEMIDLIST item) {
  vs_rainfo2_t record{};
  if (com::FAILED(CHardwarePidlContainer::GetFrameRecord(item, record))) throw CPidlContainer::e_unknown_pidl();
  return FrameText(record.ranr);
}

Ferovan::ULONG CHardwareFolder::attributes(LPCITEMIDLIST, Ferovan::ULONG requested) {
  // The same answer for every frame: a request for SFGAO_FOLDER and SFGAO_CANRENAME returns just
  // SFGAO_FOLDER.
  return requested & kFrameAttributes;
}

HRESULT CHardwareFolder::create_item_menu(Ferovan::ULONG count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
  return Ferovan::CreateItemMenu<CHardwareContextMenu>(AsShellFolder(), AbsoluteList().list(), count, items, riid, ppv,
                                                       this);
}

HRESULT CHardwareFolder::create_background_menu(REFIID riid, void** ppv) {
  ComPtr<shell::IContextMenu> menu;
  HRESULT hr = CHardwareBackgroundMenu::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void(), this);
  if (com::FAILED(hr)) return hr;
  // Has to happen before the menu is handed out, because the folder reference set here keeps the
  // menu's owner pointer valid. The cast fits, as the object was created as this class just above.
  static_cast<CHardwareBackgroundMenu*>(menu.get())->SetFolder(AsShellFolder(), AbsoluteList().list());
  return menu->QueryInterface(riid, ppv);
}

// A frame opens its frame folder; equal frames of two longer lists are compared by it.
HRESULT CHardwareFolder::bind_child(LPCITEMIDLIST item, ComPtr<shell::IShellFolder>& child) {
  // Loads without a window, so no message appears while binding. The lookup that follows decides
  // whether the frame can be opened.
  EnsureContent(0);
  vs_rainfo2_t record{};
  if (com::FAILED(CHardwarePidlContainer::GetFrameRecord(item, record))) return E_FAIL;
  return CRahmenFolder::Create(record.raid, FrameFolderList(AbsoluteList(), item).list(), shell::IShellFolder::iid,
                               child.put_void());
}

HRESULT CHardwareFolder::EnsureContent(HWND owner) {
  auto scope = Enter();
  return GetContainer().EnsureItemsLoaded(AsShellFolder(), owner);
}

HRESULT CHardwareFolder::OnFolderCommand(HWND view, uint32_t command, platform::shell::LPARAM, bool*) {
  if (command != ID_NEW_FRAME) return E_INVALIDARG;
  return RunFrameWizard(view);
}

HRESULT CHardwareFolder::GetToolbarButtons(Ferovan::TBBUTTON** buttons, uint32_t* count, int standard_offset, int,
                                           uint32_t command_base, uint32_t* offset) {
  if (!buttons || !count || !offset) return E_POINTER;
  // Allocated with the COM task allocator because the array passes to the caller, who frees it
  // with CoTaskMemFree.
  auto* button = static_cast<Ferovan::TBBUTTON*>(com::CoTaskMemAlloc(sizeof(Ferovan::TBBUTTON)));
  if (!button) return com::E_OUTOFMEMORY;
  *button = Ferovan::TBBUTTON{};
  button->iBitmap = standard_offset + 11;  // the new-folder picture of the standard bitmaps
  // The button's id is the caller's base plus 13. The offset returned below lets the caller turn
  // that back: 13 plus kMenuCommandBase is ID_NEW_FRAME, which OnFolderCommand expects.
  button->idCommand = static_cast<int>(command_base + kOffsetNewFrame);
  button->fsState = shell::TBSTATE_ENABLED;
  button->fsStyle = shell::TBSTYLE_BUTTON;
  *buttons = button;
  *count = 1;
  *offset = Ferovan::kMenuCommandBase;
  return S_OK;
}

HRESULT CHardwareFolder::RunFrameWizard(HWND owner) {
  auto scope = Enter();
  std::optional<vs_rainfo2_t> created = RunFrameSetupWizard(owner);
  if (!created) return S_OK;
  LPCITEMIDLIST item = nullptr;
  // The container comes first, since the announcement uses the item it now owns. If the item
  // cannot be made, the announcement is left out and the result is still S_OK.
  if (com::SUCCEEDED(CHardwarePidlContainer::AddFrameRecord(*created, &item)))
    Notify(static_cast<int32_t>(shell::SHCNE_MKDIR), item);
  return S_OK;
}

}  // namespace frvhardware
