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
  const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (c != 0) return c < 0 ? -1 : 1;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int sign_of_difference(unsigned a, unsigned b) { return a < b ? -1 : a > b ? 1 : 0; }

std::string type_text(vs_ratyp_t type) {
  char buffer[201] = {};
  FrvGetStringFromRatyp(buffer, sizeof buffer, type);
  return buffer;
}

std::string state_text(vs_btzus_t state) {
  char buffer[201] = {};
  FrvGetStringFromBtzus(buffer, sizeof buffer, state);
  return buffer;
}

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
  if (!(flags & shell::SHCONTF_FOLDERS)) return S_OK;
  try {
    frvtools::TelvoSession session;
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
    if (window) FrvReportError(window, e);
    return e.error();
  }
}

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

HRESULT CHardwarePidlContainer::RemoveFrameItem(LPCITEMIDLIST item) {
  CHardwarePidlContainer& c = current();
  std::lock_guard hold(c.lock_);
  return c.Remove(item) ? S_OK : E_FAIL;
}

void CHardwarePidlContainer::ClearAll() {
  CHardwarePidlContainer& c = current();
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

HRESULT CHardwareContextMenu::Delete(HWND invoking) {
  const auto& items = Items();
  if (items.empty()) return E_INVALIDARG;
  char text[512] = {}, caption[256] = {};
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
  try {
    frvtools::TelvoSession session;
    for (const CPidl& item : items) {
      vs_rainfo2_t record{};
      if (com::FAILED(CHardwarePidlContainer::GetFrameRecord(item.list(), record))) return E_FAIL;
      const HRESULT hr = session.telvo()->ra_delete(record.raid);
      frvtools::check_call(hr);
      if (hr != S_OK) return E_FAIL;
      if (com::FAILED(CHardwarePidlContainer::RemoveFrameItem(item.list()))) return E_FAIL;
    }
    session.end();
  } catch (const ComError& e) {
    FrvReportError(0, e);
    return e.error();
  }
  ComPtr<Ferovan::IFrvShellChangeNotify> notify;
  if (Folder()) Folder()->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void());
  if (notify)
    for (const CPidl& item : items) notify->OnChange(static_cast<int32_t>(shell::SHCNE_RMDIR), item.list(), nullptr);
  return S_OK;
}

// The folder's background menu: "New Frame...".
class CHardwareBackgroundMenu final : public Ferovan::CItemMenu<CHardwareBackgroundMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return {}; }
  static const ui::ModuleResources& module_resources() { return frvhardware::module_resources(); }

  explicit CHardwareBackgroundMenu(CHardwareFolder* folder) : owner_(folder) {}

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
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

std::span<const Ferovan::FolderColumn> CHardwareFolder::columns() { return kColumns; }
std::span<const int> CHardwareFolder::icons() { return kIcons; }

HRESULT CHardwareFolder::create(com::IUnknown* outer, REFIID riid, void** ppv) {
  return create_instance(outer, riid, ppv);
}

HRESULT CHardwareFolder::query(REFIID riid, void** ppv) {
  if (ppv && (riid == Ferovan::IFrvShellChangeNotify::iid || riid == Ferovan::IFrvNotificationHandler::iid)) {
    return com::qi_lookup({com::qi_entry<Ferovan::IFrvShellChangeNotify>(this),
                           com::qi_entry<Ferovan::IFrvNotificationHandler>(this)},
                          riid, ppv);
  }
  return Base::query(riid, ppv);
}

std::string CHardwareFolder::column_text(const CHardwarePidl& item, int column) {
  vs_rainfo2_t r{};
  if (com::FAILED(CHardwarePidlContainer::GetFrameRecordById(item.raid(), r))) throw CPidlContainer::e_unknown_pidl();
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
  switch (column & 0xFFFF) {
    case 1:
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
      return sign_of_difference(x.ranr, y.ranr);
  }
}

HRESULT CHardwareFolder::EnumObjects(HWND owner, Ferovan::DWORD flags, platform::shell::IEnumIDList** out) {
  HRESULT hr = Base::EnumObjects(owner, flags, out);
  if (com::SUCCEEDED(hr) && !registration_.active() && !registration_attempted_) {
    auto scope = Enter();
    RegisterNotification();
  }
  return hr;
}

// Once per folder object, after a successful enumeration: an online system with notifications
// switched on registers for the frame list (the client polls it); an offline system is tried
// again at the next enumeration, switched-off notifications never again.
void CHardwareFolder::RegisterNotification() {
  try {
    if (FrvIsOffline()) return;
  } catch (const ComError&) {
    return;
  }
  registration_attempted_ = true;
  registration_.Start(static_cast<Ferovan::IFrvNotificationHandler*>(this), {VS_NOTIFICATIONPROFILE_HWRA});
}

HRESULT CHardwareFolder::EnsureContent(HWND owner) {
  auto scope = Enter();
  return GetContainer().EnsureItemsLoaded(
      static_cast<shell::IShellFolder*>(static_cast<Ferovan::IFrvShellFolder*>(this)), owner);
}

// Binding a frame item opens its frame folder; a longer list goes on into that folder.
HRESULT CHardwareFolder::BindToObject(LPCITEMIDLIST pidl, com::IUnknown* bind, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  auto scope = Enter();
  auto frame = ReadFrameItem(pidl);
  if (!frame) return E_INVALIDARG;
  EnsureContent(0);
  vs_rainfo2_t record{};
  if (com::FAILED(CHardwarePidlContainer::GetFrameRecord(pidl, record))) return E_FAIL;
  CPidl absolute(AbsoluteList());
  std::vector<uint8_t> first(reinterpret_cast<const uint8_t*>(pidl), reinterpret_cast<const uint8_t*>(pidl) + sizeof(FrameItemBytes));
  first.push_back(0);
  first.push_back(0);
  absolute.Append(reinterpret_cast<LPCITEMIDLIST>(first.data()));
  LPCITEMIDLIST rest = shell::next_item(pidl);
  if (!rest) return CRahmenFolder::Create(record.raid, absolute.list(), riid, ppv);
  ComPtr<shell::IShellFolder> child;
  HRESULT hr = CRahmenFolder::Create(record.raid, absolute.list(), shell::IShellFolder::iid, child.put_void());
  if (com::FAILED(hr)) return hr;
  return child->BindToObject(rest, bind, riid, ppv);
}

HRESULT CHardwareFolder::CompareIDs(platform::shell::LPARAM column, LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2) {
  auto scope = Enter();
  if (!ReadFrameItem(pidl1) || !ReadFrameItem(pidl2)) return E_INVALIDARG;
  EnsureContent(0);
  vs_rainfo2_t x{}, y{};
  if (com::FAILED(CHardwarePidlContainer::GetFrameRecord(pidl1, x)) ||
      com::FAILED(CHardwarePidlContainer::GetFrameRecord(pidl2, y)))
    return E_FAIL;
  if ((column & 0xFFFF) > 5) return E_INVALIDARG;
  int order = 0;
  try {
    order = compare(column, CHardwarePidl(pidl1), CHardwarePidl(pidl2));
  } catch (const CPidlContainer::e_unknown_pidl&) {
    return E_FAIL;
  }
  if (order == 0 && (column & 0xFFFF) == 0) {
    // Equal frames: the frame itself sorts before a list that goes deeper; two deeper lists are
    // compared by the frame's own folder.
    LPCITEMIDLIST rest1 = shell::next_item(pidl1), rest2 = shell::next_item(pidl2);
    if (rest1 && rest2) {
      CPidl absolute(AbsoluteList());
      std::vector<uint8_t> first(reinterpret_cast<const uint8_t*>(pidl1),
                                 reinterpret_cast<const uint8_t*>(pidl1) + sizeof(FrameItemBytes));
      first.push_back(0);
      first.push_back(0);
      absolute.Append(reinterpret_cast<LPCITEMIDLIST>(first.data()));
      ComPtr<shell::IShellFolder> frame;
      HRESULT hr = CRahmenFolder::Create(x.raid, absolute.list(), shell::IShellFolder::iid, frame.put_void());
      return com::FAILED(hr) ? hr : frame->CompareIDs(column, rest1, rest2);
    }
    order = !rest1 == !rest2 ? 0 : rest1 ? 1 : -1;
  }
  // Answered through the clamp: the raw difference of two numbers could read as "equal" in
  // the low 16 bits the list view sorts by.
  return shell::make_compare_result(order);
}

HRESULT CHardwareFolder::CreateViewObject(HWND owner, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == shell::IContextMenu::iid) {
    auto scope = Enter();
    ComPtr<shell::IContextMenu> menu;
    HRESULT hr = CHardwareBackgroundMenu::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void(), this);
    if (com::FAILED(hr)) return hr;
    static_cast<CHardwareBackgroundMenu*>(menu.get())
        ->SetFolder(static_cast<shell::IShellFolder*>(static_cast<Ferovan::IFrvShellFolder*>(this)), AbsoluteList().list());
    return menu->QueryInterface(riid, ppv);
  }
  return Base::CreateViewObject(owner, riid, ppv);
}

HRESULT CHardwareFolder::GetAttributesOf(Ferovan::ULONG count, LPCITEMIDLIST* items, Ferovan::ULONG* in_out) {
  if (!in_out || (count && !items)) return E_POINTER;
  auto scope = Enter();
  EnsureContent(0);
  for (Ferovan::ULONG i = 0; i < count; ++i)
    if (!CHardwarePidlContainer::IsFrameItem(items[i])) return E_INVALIDARG;
  *in_out &= kFrameAttributes;
  return S_OK;
}

HRESULT CHardwareFolder::GetUIObjectOf(HWND owner, Ferovan::ULONG count, LPCITEMIDLIST* items, REFIID riid,
                                       Ferovan::ULONG*, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  auto scope = Enter();
  EnsureContent(owner);
  for (Ferovan::ULONG i = 0; i < count; ++i)
    if (!items || !CHardwarePidlContainer::IsFrameItem(items[i])) return E_INVALIDARG;
  if (riid == shell::IContextMenu::iid) {
    if (count == 0) {
      platform::trace(trace_channel(), 1, "  cidl must be greater than 0");
      return E_INVALIDARG;
    }
    return Ferovan::CreateItemMenu<CHardwareContextMenu>(static_cast<shell::IShellFolder*>(static_cast<Ferovan::IFrvShellFolder*>(this)), AbsoluteList().list(), count, items, riid, ppv, this);
  }
  if (riid == shell::IExtractIconA::iid) {
    if (count != 1) {
      platform::trace(trace_channel(), 1, "  cidl must be 1");
      return E_INVALIDARG;
    }
    return Ferovan::CreateExtractIcon(platform::com::GUID{}, IDI_FRAME, IDI_FRAME_OPEN, riid, ppv);
  }
  return com::E_NOINTERFACE;
}

HRESULT CHardwareFolder::GetDisplayNameOf(LPCITEMIDLIST pidl, Ferovan::DWORD flags, shell::STRRET* name) {
  if (!name) return E_POINTER;
  auto scope = Enter();
  EnsureContent(0);
  vs_rainfo2_t record{};
  if (!CHardwarePidlContainer::IsFrameItem(pidl) || com::FAILED(CHardwarePidlContainer::GetFrameRecord(pidl, record)))
    return E_INVALIDARG;
  std::string text;
  if (!(flags & shell::SHGDN_INFOLDER)) {
    // The folder's own name as its parent shows it, then a backslash.
    ComPtr<shell::IShellFolder> parent;
    LPCITEMIDLIST last = nullptr;
    if (com::SUCCEEDED(FrvSHBindToParent(AbsoluteList().list(), shell::IShellFolder::iid, parent.put_void(), &last)) &&
        parent && last) {
      shell::STRRET own;
      char buffer[shell::MAX_PATH] = {};
      if (com::SUCCEEDED(parent->GetDisplayNameOf(last, flags, &own)) &&
          com::SUCCEEDED(shell::StrRetToBufA(&own, last, buffer, sizeof buffer)))
        text = std::string(buffer) + "\\";
    }
  }
  text += FrameText(record.ranr);
  if (text.size() >= sizeof name->cStr) text.resize(sizeof name->cStr - 1);
  name->uType = shell::STRRET_CSTR;
  std::memcpy(name->cStr, text.c_str(), text.size() + 1);
  return S_OK;
}

HRESULT CHardwareFolder::OnFolderCommand(HWND view, uint32_t command, platform::shell::LPARAM, bool*) {
  if (command != ID_NEW_FRAME) return E_INVALIDARG;
  return RunFrameWizard(view);
}

HRESULT CHardwareFolder::InvalidateContent() {
  auto scope = Enter();
  CHardwarePidlContainer::ClearAll();
  return S_OK;
}

HRESULT CHardwareFolder::GetToolbarButtons(Ferovan::TBBUTTON** buttons, uint32_t* count, int standard_offset, int,
                                           uint32_t command_base, uint32_t* offset) {
  if (!buttons || !count || !offset) return E_POINTER;
  auto* button = static_cast<Ferovan::TBBUTTON*>(com::CoTaskMemAlloc(sizeof(Ferovan::TBBUTTON)));
  if (!button) return com::E_OUTOFMEMORY;
  *button = Ferovan::TBBUTTON{};
  button->iBitmap = standard_offset + 11;  // the new-folder picture of the standard bitmaps
  button->idCommand = static_cast<int>(command_base + kOffsetNewFrame);
  button->fsState = shell::TBSTATE_ENABLED;
  button->fsStyle = shell::TBSTYLE_BUTTON;
  *buttons = button;
  *count = 1;
  *offset = Ferovan::kMenuCommandBase;
  return S_OK;
}

HRESULT CHardwareFolder::OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST) {
  auto scope = Enter();
  CPidl one(AbsoluteList());
  if (item1) one.Append(item1);
  FrvSHChangeNotify(event, shell::SHCNF_IDLIST | shell::SHCNF_FLUSH, item1 ? one.list() : nullptr, nullptr);
  return S_OK;
}

HRESULT CHardwareFolder::OnNotify(uint32_t code) { return HandleNotification(code, VS_NOTIFICATIONPROFILE_HWRA); }

HRESULT CHardwareFolder::RunFrameWizard(HWND owner) {
  auto scope = Enter();
  std::optional<vs_rainfo2_t> created = RunFrameSetupWizard(owner);
  if (!created) return S_OK;
  LPCITEMIDLIST item = nullptr;
  if (com::SUCCEEDED(CHardwarePidlContainer::AddFrameRecord(*created, &item)))
    OnChange(static_cast<int32_t>(shell::SHCNE_MKDIR), item, nullptr);
  return S_OK;
}

}  // namespace frvhardware
