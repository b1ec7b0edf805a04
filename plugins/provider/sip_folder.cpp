// The SIP root folder "External SIP": the SIP trunks and SIP tie lines of the current system
// read in batches of 20 through the newest provider search the server answers, kept per system
// with their 772-byte records; the item menu (explore, open, delete, properties) and the
// background menu with the two wizards.
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "ferovan/folder_icons.h"
#include "ferovan/item_menu.h"
#include "ferovan/row_folder.h"
#include "ferovan/search.h"
#include "frvnfclient/nfclient.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/notify.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/telvo_for.h"
#include "frvtools/server_choice.h"
#include "frvtools/system.h"
#include "frvtools/telvo13.h"
#include "frvtools/service_calls.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/toolbar.h"
#include "platform/trace.h"
#include "accounts.h"
#include "provider.h"
#include "sheets.h"
#include "ui/host.h"
#include "ui/menu.h"

namespace frvprovider {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_UNEXPECTED;
using com::S_OK;
using Ferovan::CPidlContainer;
using frvtools::check_call;
using shell::HWND;

namespace {

constexpr unsigned kBatch = 20;  // providers asked per call
constexpr uint32_t kAttributes = 0xA8000164;
constexpr unsigned kOffsetNewTrunk = ID_NEW_TRUNK - Ferovan::kMenuCommandBase;
constexpr unsigned kOffsetNewTieLine = ID_NEW_TIE_LINE - Ferovan::kMenuCommandBase;

}  // namespace

// ---- the cache

HRESULT CSIPPidlContainer::GetPidls(HWND window, com::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  if (!(flags & shell::SHCONTF_FOLDERS)) return S_OK;
  try {
    frvtools::TelvoSession session;
    com::ComPtr<telvo::ITelvo10> t10;
    check_call(frvtools::TelvoFor(session.telvo(), &t10));
    auto t15 = session.as<telvo::ITelvo15>();
    auto t11 = session.as<telvo::ITelvo11>();
    const auto add = [&](const ProviderRecord& record) {
      LPITEMIDLIST item = CSIPPidl::Create(record.id);
      if (!item) throw com::ComError(com::E_OUTOFMEMORY);
      items.push_back(item);
      records_[frvtools::id_value(record.id)] = record;
    };
    vs_sipprovidersearchfilter_t all{VS_SIPPROVIDERSEARCH_ALL, {}};
    const auto begin = [&](vs_cookie_t** out) { return t10->sipprovidersearch_begin(&all, out); };
    const auto end = [&](vs_cookie_t* cursor) { return t10->sipprovidersearch_end(cursor); };
    if (t15) {
      Ferovan::SearchRange<vs_sipprovidersearchinfo3listinfo_t> search(
          begin, [&](vs_cookie_t* c, vs_sipprovidersearchinfo3listinfo_t** out) { return t15->sipprovidersearch_next3(c, kBatch, out); },
          end);
      for (auto batch : search)
        for (const auto& r : batch) add(r);
      check_call(search.finish());
    } else if (t11) {
      Ferovan::SearchRange<vs_sipprovidersearchinfo2listinfo_t> search(
          begin, [&](vs_cookie_t* c, vs_sipprovidersearchinfo2listinfo_t** out) { return t11->sipprovidersearch_next2(c, kBatch, out); },
          end);
      for (auto batch : search)
        for (const auto& r : batch) add(WidenRecord(r));
      check_call(search.finish());
    } else {
      Ferovan::SearchRange<vs_sipprovidersearchinfolistinfo_t> search(
          begin, [&](vs_cookie_t* c, vs_sipprovidersearchinfolistinfo_t** out) { return t10->sipprovidersearch_next(c, kBatch, out); },
          end);
      for (auto batch : search)
        for (const auto& r : batch) add(WidenRecord(r));
      check_call(search.finish());
    }
    session.end();
    return S_OK;
  } catch (const com::ComError& e) {
    if (window) FrvReportError(window, e);
    return e.error();
  }
}

ProviderRecord CSIPPidlContainer::GetRecord(LPCITEMIDLIST item) const { return GetRecordById(CSIPPidl(item).ProviderId()); }

ProviderRecord CSIPPidlContainer::GetRecordById(uint32_t id) const {
  std::lock_guard hold(lock_);
  auto it = records_.find(id);
  if (it == records_.end()) throw e_unknown_pidl();
  return it->second;
}

void CSIPPidlContainer::AddItem(LPITEMIDLIST item, const ProviderRecord& record) {
  std::lock_guard hold(lock_);
  items_.push_back(item);
  records_[frvtools::id_value(record.id)] = record;
}

void CSIPPidlContainer::SetRecord(const ProviderRecord& record) {
  std::lock_guard hold(lock_);
  records_[frvtools::id_value(record.id)] = record;
}

void CSIPPidlContainer::Reset() {
  std::lock_guard hold(lock_);
  Clear();
  records_.clear();
}

CSIPPidlContainer& CurrentSipContainer() { return Ferovan::GetCurrentSystemContainer<CSIPPidlContainer>(); }

namespace {
template <class Body>
HRESULT OnCache(Body&& body) {
  try {
    body(CurrentSipContainer());
    return S_OK;
  } catch (const CPidlContainer::e_unknown_pidl&) {
    return E_UNEXPECTED;
  }
}
}  // namespace

HRESULT SipItemIsKnown(LPCITEMIDLIST item) {
  return OnCache([&](CSIPPidlContainer& c) { c.GetRecord(item); });
}
HRESULT SipRemoveItem(LPCITEMIDLIST item) {
  return OnCache([&](CSIPPidlContainer& c) { c.Remove(item); });
}
HRESULT SipAddProvider(const ProviderRecord& record, LPCITEMIDLIST* out) {
  LPITEMIDLIST item = CSIPPidl::Create(record.id);
  if (!item) return com::E_OUTOFMEMORY;
  if (out) *out = item;
  CurrentSipContainer().AddItem(item, record);
  return S_OK;
}
HRESULT SipUpdateProvider(const ProviderRecord& record) {
  CurrentSipContainer().SetRecord(record);
  return S_OK;
}
HRESULT SipGetProvider(LPCITEMIDLIST item, ProviderRecord* out) {
  return OnCache([&](CSIPPidlContainer& c) { *out = c.GetRecord(item); });
}
HRESULT SipGetProviderById(uint32_t id, ProviderRecord* out) {
  return OnCache([&](CSIPPidlContainer& c) { *out = c.GetRecordById(id); });
}

namespace {

const Ferovan::FolderColumn kColumns[] = {
    {IDS_NAME, 0, 100}, {IDS_FRAME_SLOT, 0, 100}, {IDS_SEIZURE, 0, 100}, {IDS_TRUNK_TYPE, 0, 100}, {IDS_UA_MODE, 0, 100}};
constexpr int kIcons[] = {IDI_TRUNK, IDI_TIE_LINE};

std::string TrunkTypeText(uint32_t t) {
  char text[200] = {};
  FrvGetStringFromTrunkType(text, sizeof text, static_cast<vs_trunktype_t>(t));
  return text;
}
std::string UaModeText(uint32_t m) {
  char text[200] = {};
  FrvGetStringFromUaMode(text, sizeof text, static_cast<vs_uamode_t>(m));
  return text;
}
int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

class CSipFolder;

// The menu of selected providers.
class CSipContextMenu final : public Ferovan::CItemMenu<CSipContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() {
    static const Ferovan::MenuVerb table[] = {
        {"explore", ID_EXPLORE}, {"open", ID_OPEN}, {"delete", ID_DELETE}, {"properties", ID_PROPERTIES}};
    return table;
  }
  static const ui::ModuleResources& module_resources() { return frvprovider::module_resources(); }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    auto call = EnterCall();
    const HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_ITEM, first,
                                             Ferovan::kMenuCommandBase);
    if (com::SUCCEEDED(hr)) menu.set_default(first + ((flags & shell::CMF_EXPLORE) ? 1 : 2));
    return hr;
  }
  HRESULT OnCommand(HWND invoking, unsigned command) {
    try {
      switch (command) {
        case ID_EXPLORE:
        case ID_OPEN:
          OpenItems(invoking, command == ID_EXPLORE);
          return S_OK;
        case ID_DELETE:
          return DeleteItems(invoking);
        case ID_PROPERTIES:
          ShowProperties(invoking);
          return S_OK;
        default:
          return E_INVALIDARG;
      }
    } catch (const com::ComError& e) {
      FrvReportError(invoking, e);
      return e.error();
    }
  }

 private:
  HRESULT DeleteItems(HWND invoking);
  void ShowProperties(HWND invoking) {
    ComPtr<Ferovan::IFrvShellChangeNotify> notify;
    if (Folder()) Folder()->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void());
    if (Items().empty()) return;
    ShowProviderSheet(invoking, notify.get(), Items().front().list());
  }
};

// Deletes the selected providers after one question. A delete the server refuses without an
// error of its own is told to the user by the provider's name; the providers deleted before a
// stop stay deleted.
HRESULT CSipContextMenu::DeleteItems(HWND invoking) {
  const auto& items = Items();
  if (items.empty()) return S_OK;
  char text[600];
  if (items.size() == 1) {
    ProviderRecord r{};
    if (com::FAILED(SipGetProvider(items.front().list(), &r))) return E_FAIL;
    Ferovan::FormatResourceString(text, sizeof text, IDS_DELETE_ONE, FieldText(r.name.sipprovidername, 32));
  } else {
    Ferovan::FormatResourceString(text, sizeof text, IDS_DELETE_MANY, static_cast<unsigned>(items.size()));
  }
  if (ui::message_box(invoking, text, ui::load_string(IDS_DELETE_CAPTION), ui::MB_YESNO | ui::MB_ICONWARNING) !=
      ui::IDYES)
    return com::S_FALSE;
  std::vector<size_t> deleted;
  HRESULT result = S_OK;
  {
    frvtools::TelvoSession session;
    com::ComPtr<telvo::ITelvo10> t10;
    check_call(frvtools::TelvoFor(session.telvo(), &t10));
    for (size_t i = 0; i < items.size(); ++i) {
      ProviderRecord r{};
      if (com::FAILED(SipGetProvider(items[i].list(), &r))) {
        result = E_FAIL;
        break;
      }
      HRESULT hr;
      {
        ui::WaitCursor wait;
        hr = t10->sipprovider_delete(r.id);
      }
      if (com::FAILED(hr)) frvtools::check_call(hr);
      if (hr != S_OK || com::FAILED(SipRemoveItem(items[i].list()))) {
        char failed[300];
        Ferovan::FormatResourceString(failed, sizeof failed, IDS_DELETE_FAILED, FieldText(r.name.sipprovidername, 32));
        FrvReportError(invoking, failed);
        result = E_FAIL;
        break;
      }
      deleted.push_back(i);
    }
    session.end();
  }
  ComPtr<Ferovan::IFrvShellChangeNotify> notify;
  if (Folder() && com::SUCCEEDED(Folder()->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void())))
    for (size_t i : deleted) notify->OnChange(static_cast<int32_t>(shell::SHCNE_RMDIR), items[i].list(), nullptr);
  return result;
}

// The folder's background menu: New SIP trunk and, from interface version 11 on, New SIP tie line.
class CSipBackgroundMenu final : public Ferovan::CItemMenu<CSipBackgroundMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return {}; }
  static const ui::ModuleResources& module_resources() { return frvprovider::module_resources(); }
  explicit CSipBackgroundMenu(CSipFolder* folder) : owner_(folder) {}

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    auto call = EnterCall();
    com::ULONG version = frvtools::telvo_version_or(10);
    const HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_BACKGROUND,
                                             first, Ferovan::kMenuCommandBase);
    if (com::SUCCEEDED(hr) && version < 11) menu.remove_command(first + kOffsetNewTieLine);
    return hr;
  }
  HRESULT OnCommand(HWND invoking, unsigned command);

 private:
  CSipFolder* owner_;  // kept alive by the reference SetFolder holds
};

inline constexpr char kSipFolderTrace[] = "frvprovider";  // the plug-in's trace channel
using ProviderTraits = Ferovan::OwnMenuRowTraits<&module_resources, kSipFolderTrace>;

class CSipFolder final
    : public Ferovan::RowFolder<CSipFolder, CSIPPidl, CSIPPidlContainer, ProviderTraits,
                                Ferovan::IFrvNotificationHandler> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item holds bind_child create_item_menu create_background_menu item_icons clear_items registration icons kForeignItem kCompareAnyColumn kHeldItemsOnly kEnsureItems kEnsureWithOwner kOtherObject kNotificationProfile"};
  static constexpr CLSID kClsid = CLSID_OstivaConfigureSIP;
  static constexpr bool kEnsureItems = true, kEnsureWithOwner = true;  // the providers are listed first
  static constexpr bool kHeldItemsOnly = true;       // every given item must be a listed provider
  static constexpr bool kCompareAnyColumn = true;    // the records are read before the column
  static constexpr HRESULT kForeignItem = E_INVALIDARG;
  static constexpr HRESULT kOtherObject = com::E_NOINTERFACE;
  static constexpr vs_notificationprofile_t kNotificationProfile = VS_NOTIFICATIONPROFILE_HWRA;
  static const char* class_name() { return "SIPFolder"; }
  static std::span<const Ferovan::FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kIcons; }

  std::string column_text(const CSIPPidl& item, int column) {
    const ProviderRecord r = GetContainer().GetRecord(item.list());
    switch (column) {
      case 0:
        return FieldText(r.name.sipprovidername, 32);
      case 1: {
        char text[40];
        std::snprintf(text, sizeof text, "%u/%u", r.bg.r, r.bg.e);
        return text;
      }
      case 2:
        return FormatSeizureCodes(r.anzbelkz, r.arrbelkz);
      case 3:
        return TrunkTypeText(r.trunktype);
      case 4:
        return UaModeText(r.uamode);
      default:
        return {};
    }
  }
  int image_index(const CSIPPidl& item) { return GetContainer().GetRecord(item.list()).trunktype == 1 ? 1 : 0; }

  int compare(shell::LPARAM lparam, const CSIPPidl& a, const CSIPPidl& b) {
    const ProviderRecord x = GetContainer().GetRecord(a.list()), y = GetContainer().GetRecord(b.list());
    switch (lparam & 0xFFFF) {
      case 0:
        return Sign(std::strncmp(x.name.sipprovidername, y.name.sipprovidername, 32));
      case 1: {
        const long long v = (static_cast<long long>(x.bg.r) - y.bg.r) * 100 + (static_cast<long long>(x.bg.e) - y.bg.e);
        return v < 0 ? -1 : v > 0 ? 1 : 0;
      }
      case 2:
        return Sign(FormatSeizureCodes(x.anzbelkz, x.arrbelkz).compare(FormatSeizureCodes(y.anzbelkz, y.arrbelkz)));
      case 3:
        return Sign(TrunkTypeText(x.trunktype).compare(TrunkTypeText(y.trunktype)));
      case 4:
        return Sign(UaModeText(x.uamode).compare(UaModeText(y.uamode)));
      default:
        throw com::ComError(E_INVALIDARG);
    }
  }

  bool is_item(LPCITEMIDLIST item) const { return CSIPPidl::IsSipPidl(item); }
  bool holds(LPCITEMIDLIST item) const { return com::SUCCEEDED(SipItemIsKnown(item)); }
  com::ULONG attributes(LPCITEMIDLIST, com::ULONG requested) { return requested & kAttributes; }
  std::string name_of(LPCITEMIDLIST pidl) {
    ProviderRecord r{};
    if (com::FAILED(SipGetProvider(pidl, &r))) throw com::ComError(E_INVALIDARG);
    return FieldText(r.name.sipprovidername, 32);
  }
  std::pair<int, int> item_icons(LPCITEMIDLIST item) {
    const bool tie = GetContainer().GetRecord(item).trunktype == 1;
    return {tie ? IDI_TIE_LINE : IDI_TRUNK, tie ? IDI_TIE_LINE_OPEN : IDI_TRUNK_OPEN};
  }
  HRESULT create_item_menu(com::ULONG count, LPCITEMIDLIST* items, com::REFIID riid, void** ppv) {
    ComPtr<shell::IContextMenu> menu;
    HRESULT hr = CSipContextMenu::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void());
    if (com::FAILED(hr)) return hr;
    auto* own = static_cast<CSipContextMenu*>(menu.get());
    own->SetItems(count, items);
    own->SetFolder(AsShellFolder(), AbsoluteList().list());
    return menu->QueryInterface(riid, ppv);
  }
  // The background menu.
  HRESULT create_background_menu(com::REFIID riid, void** ppv) {
    ComPtr<shell::IContextMenu> menu;
    HRESULT hr = CSipBackgroundMenu::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void(), this);
    if (com::FAILED(hr)) return hr;
    static_cast<CSipBackgroundMenu*>(menu.get())->SetFolder(AsShellFolder(), AbsoluteList().list());
    return menu->QueryInterface(riid, ppv);
  }

  // A provider opens as the folder of its accounts.
  HRESULT bind_child(LPCITEMIDLIST pidl, com::ComPtr<shell::IShellFolder>& child) {
    if (const HRESULT hr = EnsureLoaded(0); com::FAILED(hr)) return hr;
    if (com::FAILED(SipItemIsKnown(pidl))) return E_INVALIDARG;
    Ferovan::CPidl absolute(AbsoluteList());
    absolute.AppendItem(reinterpret_cast<const shell::SHITEMID*>(pidl));
    return CreateProviderFolder(CSIPPidl(pidl).ProviderId(), absolute.list(), shell::IShellFolder::iid,
                                child.put_void());
  }
  HRESULT clear_items() {
    GetContainer().Reset();
    return S_OK;
  }
  frvnfclient::NotificationRegistration& registration() { return registration_; }

  HRESULT GetToolbarButtons(Ferovan::TBBUTTON** buttons, uint32_t* count, int standard_offset, int,
                            uint32_t command_base, uint32_t* offset) override {
    if (!buttons || !count || !offset) return com::E_POINTER;
    auto* button = static_cast<Ferovan::TBBUTTON*>(com::CoTaskMemAlloc(sizeof(Ferovan::TBBUTTON)));
    if (!button) return com::E_OUTOFMEMORY;
    *button = Ferovan::TBBUTTON{};
    button->iBitmap = standard_offset + 11;  // the new-folder picture of the standard bitmaps
    button->idCommand = static_cast<int>(command_base + kOffsetNewTrunk);
    button->fsState = shell::TBSTATE_ENABLED;
    button->fsStyle = shell::TBSTYLE_BUTTON;
    *buttons = button;
    *count = 1;
    *offset = Ferovan::kMenuCommandBase;
    return S_OK;
  }

  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    auto scope = Enter();
    Ferovan::CPidl one(AbsoluteList()), two(AbsoluteList());
    if (item1) one.Append(item1);
    if (item2) two.Append(item2);
    FrvSHChangeNotify(event, shell::SHCNF_IDLIST | shell::SHCNF_FLUSH, item1 ? one.list() : nullptr,
                      item2 ? two.list() : nullptr);
    return S_OK;
  }

  // New SIP trunk (offset 6) or New SIP tie line (offset 8).
  HRESULT RunWizard(HWND invoking, unsigned command) {
    if (command != ID_NEW_TRUNK && command != ID_NEW_TIE_LINE) return E_INVALIDARG;
    auto scope = Enter();
    try {
      ProviderRecord created{};
      if (!RunProviderWizard(invoking, command == ID_NEW_TIE_LINE, created)) return S_OK;
      LPCITEMIDLIST item = nullptr;
      if (com::SUCCEEDED(SipAddProvider(created, &item)))
        OnChange(static_cast<int32_t>(shell::SHCNE_MKDIR), item, nullptr);
      return S_OK;
    } catch (const com::ComError& e) {
      FrvReportError(invoking, e);
      return e.error();
    }
  }

  bool notifications_registered() const { return registration_.active(); }

 private:
  HRESULT EnsureLoaded(HWND owner) { return PrepareItems(owner); }

  frvnfclient::NotificationRegistration registration_;
};

HRESULT CSipBackgroundMenu::OnCommand(HWND invoking, unsigned command) { return owner_->RunWizard(invoking, command); }

}  // namespace

HRESULT CreateSipFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return CSipFolder::create_instance(nullptr, riid, ppv);
}

}  // namespace frvprovider
