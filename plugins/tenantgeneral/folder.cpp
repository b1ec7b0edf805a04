// The tenant general-settings folder: two columns over one separation record. Rows in item-number
// order: the separation features (two below interface version 5, five from 5 on), a separator
// row drawn as a rule, tenant 1 and, while separation is on, tenants 2 to 4. The texts are kept
// per system beside the items; Properties opens the separation sheet and re-reads the folder.
#include <cstring>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "ferovan/folder_icons.h"
#include "ferovan/item_menu.h"
#include "ferovan/row_folder.h"
#include "ferovan/tagged_item.h"
#include "frvtools/converters.h"
#include "frvtools/environment.h"
#include "frvtools/error.h"
#include "frvtools/menu.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/service_calls.h"
#include "frvtenantgeneral_res.h"
#include "platform/com/stream.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "platform/shell/strret.h"
#include "tenantgeneral.h"
#include "ui/menu.h"

namespace frvtenantgeneral {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_POINTER;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::CPidlContainer;
using Ferovan::FolderColumn;
using shell::HWND;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;

const ui::ModuleResources& module_resources() { return frvtenantgeneral_resources(); }

platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvtenantgeneral");
  return channel;
}

namespace {

constexpr char kTag[3] = {'F', 'a', 'a'};
// The setting text of the separator row; the row draws a rule and never shows it.
constexpr char kSeparator[] = "Separator";
constexpr size_t kTextChars = 200;
constexpr uint32_t kAttributes = shell::SFGAO_FOLDER | shell::SFGAO_BROWSABLE | shell::SFGAO_HASPROPSHEET;


class CFaAlgPidl : public CPidl {
 public:
  using CPidl::CPidl;
  static bool IsFaAlgPidl(LPCITEMIDLIST pidl) { return Ferovan::IsTaggedItem(pidl, kTag, sizeof(uint16_t)); }
  static LPITEMIDLIST Create(uint16_t number) { return Ferovan::MakeTaggedItem(kTag, number); }
  // The item number; throws e_unknown_pidl for a list that is not one of this folder's items.
  uint16_t Number() const { return Ferovan::TaggedItemKey<uint16_t>(list(), kTag); }
};

std::string Load(int id) { return ui::load_string(id); }

std::string Format(int id, unsigned number) {
  char text[kTextChars + 1];
  return Ferovan::FormatResourceString(text, sizeof text, id, number) ? text : std::string();
}

std::string Format(int id, const std::string& name) {
  char text[kTextChars + 1];
  return Ferovan::FormatResourceString(text, sizeof text, id, name) ? text : std::string();
}

std::string Format(int id, const std::string& name, unsigned number) {
  char text[kTextChars + 1];
  return Ferovan::FormatResourceString(text, sizeof text, id, name, number) ? text : std::string();
}

// "<number>   <text>" of a system feature, cut to 200 characters.
std::string FeatureText(vs_lm_t feature) {
  char number[kTextChars + 1] = {}, text[kTextChars + 1] = {};
  FrvGetNrStringFromLm(number, sizeof number, feature);
  FrvGetStringFromAnlagenLM(text, sizeof text, feature);
  std::string joined = std::string(number) + "   " + text;
  return ui::utf8_prefix(joined, kTextChars);
}

std::string YesNo(vs_bool_t on) { return Load(on != vs_bool_false ? IDS_YES : IDS_NO); }

// The folder's cache of one system: the items, their texts by item number and the record read.
class CFaAlgPidlContainer : public CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, com::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    platform::trace(trace_channel(), 4, "CFaAlgPidlContainer::GetPidls()");
    ULONG version = 0;
    try {
      version = frvtools::telvo_version();
      record_ = ReadSeparationList(version);
    } catch (const com::ComError& e) {
      return frvtools::report_failure(trace_channel(), 0, e);
    }
    if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
    (void)window;
    uint16_t next = 0;
    auto add = [&](std::string name, std::string setting) {
      LPITEMIDLIST item = CFaAlgPidl::Create(next);
      if (!item) throw com::ComError(com::E_OUTOFMEMORY);
      items.push_back(item);
      texts_[next++] = {std::move(name), std::move(setting)};
    };
    try {
      add(FeatureText(VS_LM_FIRMENTRENNUNG), YesNo(record_.lm_firmentrennung));
      add(FeatureText(VS_LM_ANRUFVERT_JE_FIRMA), YesNo(record_.lm_anrufvertjefirma));
      if (version >= 5) {
        add(FeatureText(VS_LM_DWA_ZRNR_JE_FIRMA), YesNo(record_.lm_dwzrnrjefirma));
        add(FeatureText(VS_LM_ARS_JE_FIRMA), YesNo(record_.lm_arsjefirma));
        add(FeatureText(VS_LM_MOH_JE_FIRMA), YesNo(record_.lm_mohjefirma));
      }
      add(kSeparator, kSeparator);
      for (unsigned tenant = 1; tenant <= 4; ++tenant) {
        if (tenant > 1 && record_.lm_firmentrennung == vs_bool_false) break;
        const vs_firminfo_t& firm = record_.firms.firmarr[tenant - 1];
        const std::string name = TenantName(firm.name);
        const bool variant = tenant == 1 || record_.lm_anrufvertjefirma != vs_bool_false;
        add(Format(IDS_TENANT_ROW, tenant),
            variant ? Format(IDS_TENANT_VARIANT, name, firm.variante) : Format(IDS_TENANT_NAME_ONLY, name));
      }
    } catch (const com::ComError& e) {
      return e.error();
    }
    return S_OK;
  }

  // The texts of item `number`; throws e_unknown_pidl when none are kept.
  std::pair<std::string, std::string> Texts(uint16_t number) const {
    std::lock_guard hold(lock_);
    auto it = texts_.find(number);
    if (it == texts_.end()) throw e_unknown_pidl();
    return it->second;
  }

 private:
  std::map<uint16_t, std::pair<std::string, std::string>> texts_;
  vs_firm2_t record_{};
};

const FolderColumn kColumns[] = {{IDS_COLUMN_NAME, 0, 150}, {IDS_COLUMN_SETTING, 0, 150}};

class CFaAlgFolder;

// The menu of the folder itself (no items) and of selected items: Properties; an item menu
// also explores and opens its items.
class CFaAlgContextMenu final : public Ferovan::CItemMenu<CFaAlgContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() {
    static const Ferovan::MenuVerb kVerbs[] = {{"properties", ID_FAALG_PROPERTIES}};
    return kVerbs;
  }
  static const ui::ModuleResources& module_resources() { return frvtenantgeneral::module_resources(); }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t) override {
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_PROPERTIES, first,
                                       Ferovan::kMenuCommandBase);
    if (com::SUCCEEDED(hr)) menu.set_default(first);
    return hr;
  }
  HRESULT GetCommandString(uintptr_t offset, uint32_t type, uint32_t* reserved, char* name, uint32_t size) override {
    if (type == shell::GCS_VERBA) return E_FAIL;
    return CItemMenu::GetCommandString(offset, type, reserved, name, size);
  }
  HRESULT OnCommand(HWND invoking, unsigned command);
};

inline constexpr char kTenantGeneralTrace[] = "frvtenantgeneral";
// The folder keeps its view state below Firma\FaAlg.
struct TenantGeneralTraits : Ferovan::OwnMenuRowTraits<&module_resources, kTenantGeneralTrace> {
  static constexpr const char* kViewGroup = "Firma";
};

class CFaAlgFolder final
    : public Ferovan::RowFolder<CFaAlgFolder, CFaAlgPidl, CFaAlgPidlContainer, TenantGeneralTraits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"create_item_menu create_background_menu is_separator kNoItemIcon kOtherObject kViewKey kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid = CLSID_FaAlgFolder;
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 0x8005};
  static constexpr Ferovan::ListViewStyle kListViewExStyle{0, 0x20};
  static constexpr bool kNoItemIcon = true;
  static constexpr HRESULT kOtherObject = com::E_NOTIMPL;
  static constexpr const char* kViewKey = "FaAlg";
  static const char* class_name() { return "CFaAlgFolder"; }
  static std::span<const FolderColumn> columns() { return kColumns; }

  // The name column shows the item's name, every other its setting.
  std::string column_text(const CFaAlgPidl& item, int column) {
    auto texts = GetContainer().Texts(item.Number());
    return column == 0 ? texts.first : texts.second;
  }
  int image_index(const CFaAlgPidl&) { return 0; }
  // Every column sorts by item number.
  int compare(shell::LPARAM, const CFaAlgPidl& a, const CFaAlgPidl& b) {
    const uint16_t x = a.Number(), y = b.Number();
    GetContainer().Texts(x);
    GetContainer().Texts(y);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  // The separator row's setting cell is a rule across its middle.
  bool is_separator(LPCITEMIDLIST item) { return GetContainer().Texts(CFaAlgPidl(item).Number()).second == kSeparator; }

  ULONG attributes(LPCITEMIDLIST, ULONG requested) { return requested & kAttributes; }
  std::string name_of(LPCITEMIDLIST pidl) { return GetContainer().Texts(CFaAlgPidl(pidl).Number()).first; }

  HRESULT create_item_menu(ULONG count, LPCITEMIDLIST* items, com::REFIID riid, void** ppv) {
    return MakeMenu(count, items, riid, ppv);
  }
  HRESULT create_background_menu(com::REFIID riid, void** ppv) { return MakeMenu(0, nullptr, riid, ppv); }

  // ---- IFrvShellChangeNotify
  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST) override {
    const uint32_t e = static_cast<uint32_t>(event);
    if (e == shell::SHCNE_UPDATEDIR) return AnnounceFolderChange();
    if (e == shell::SHCNE_MKDIR || e == shell::SHCNE_RMDIR || e == shell::SHCNE_UPDATEITEM)
      return AnnounceItemChange(event, item1);
    return E_INVALIDARG;
  }

 private:
  HRESULT MakeMenu(ULONG count, LPCITEMIDLIST* items, com::REFIID riid, void** ppv) {
    com::ComPtr<shell::IContextMenu> menu;
    HRESULT hr = CFaAlgContextMenu::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void());
    if (com::FAILED(hr)) return hr;
    auto* impl = static_cast<CFaAlgContextMenu*>(menu.get());
    impl->SetFolder(AsShellFolder(), AbsoluteList().list());
    impl->SetItems(count, items);
    return menu->QueryInterface(riid, ppv);
  }
};

HRESULT CFaAlgContextMenu::OnCommand(HWND invoking, unsigned command) {
  const bool items = !Items().empty();
  switch (command - Ferovan::kMenuCommandBase) {
    case 0: {
      platform::trace(trace_channel(), 4, "  ID_FAALG_PROPERTIES");
      RunSeparationSheet(invoking);
      // The sheet's end is not looked at: the folder is read again after OK and Cancel alike.
      com::ComPtr<Ferovan::IFrvShellChangeNotify> notify;
      if (Folder() && com::SUCCEEDED(Folder()->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void())))
        notify->OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr, nullptr);
      return S_OK;
    }
    case 1:
      return items ? OpenItems(invoking, true) : E_INVALIDARG;
    case 2:
      return items ? OpenItems(invoking, false) : E_INVALIDARG;
    default:
      return E_INVALIDARG;
  }
}

}  // namespace

HRESULT CreateFaAlgFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return CFaAlgFolder::create_instance(nullptr, riid, ppv);
}

}  // namespace frvtenantgeneral
