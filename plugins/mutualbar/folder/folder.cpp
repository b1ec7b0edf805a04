// The group-barring folder: one row per barring group the system lists (group 0 never), the
// group's name and 15 mark columns; odd rows have the alternate background. Properties opens
// the group-barring dialog and, after OK, the folder is read again.
#include <map>
#include <mutex>
#include <span>
#include <vector>

#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/display_name.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/item_menu.h"
#include "ferovan/row_folder.h"
#include "ferovan/tagged_item.h"
#include "frvmutualbar_res.h"
#include "frvtools/environment.h"
#include "frvtools/menu.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "mutualbar.h"
#include "platform/shell/constants.h"
#include "platform/shell/strret.h"
#include "ui/menu.h"

namespace frvmutualbar {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_POINTER;
using com::HRESULT;
using com::S_OK;
using com::ULONG;
using Ferovan::CPidl;
using Ferovan::CPidlContainer;
using Ferovan::FolderColumn;
using shell::HWND;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;

const ui::ModuleResources& module_resources() { return frvmutualbar_resources(); }

std::string MarkText(const vs_ggainfo_t& group, int k) { return (group.ggamask >> k) & 1 ? " " : "X"; }

namespace {

constexpr char kTag[3] = {'g', 'g', 'a'};
constexpr uint32_t kAttributes =
    shell::SFGAO_HASSUBFOLDER | shell::SFGAO_CANDELETE | shell::SFGAO_BROWSABLE | shell::SFGAO_HASPROPSHEET;

class CGgaPidl : public CPidl {
 public:
  using CPidl::CPidl;
  static LPITEMIDLIST Create(uint32_t group) { return Ferovan::MakeTaggedItem(kTag, group); }
  // The group number; throws e_unknown_pidl for a list that is not one of this folder's items.
  uint32_t Group() const { return Ferovan::TaggedItemKey<uint32_t>(list(), kTag); }
};

// The folder's cache of one system: the items and the record of each group.
class CGgaPidlContainer : public CPidlContainer {
 public:
  HRESULT GetPidls(HWND, com::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
    std::map<uint32_t, vs_ggainfo_t> groups;
    try {
      frvtools::as_com_error([&] {
        frvtools::TelvoSession session;
        vs_ggainfolist_t* list = nullptr;
        const HRESULT hr = session.telvo()->ggainfolist_get(&list);
        Ferovan::CAutoCoTaskMemFreeVarArray<vs_ggainfolist_t> guard(list);
        frvtools::check_call(hr);
        for (u_int i = 0; list && i < list->vs_ggainfolist_t_len; ++i) {
          const vs_ggainfo_t& g = list->vs_ggainfolist_t_val[i];
          if (g.gr == 0) continue;
          LPITEMIDLIST item = CGgaPidl::Create(g.gr);
          if (!item) throw com::ComError(com::E_OUTOFMEMORY);
          items.push_back(item);
          groups[g.gr] = g;
        }
        session.end();
      });
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      return e.error();
    }
    groups_ = std::move(groups);
    return S_OK;
  }

  // The record of `group`; throws e_unknown_pidl when none is kept.
  vs_ggainfo_t Find(uint32_t group) const {
    std::lock_guard hold(lock_);
    auto it = groups_.find(group);
    if (it == groups_.end()) throw e_unknown_pidl();
    return it->second;
  }

 private:
  std::map<uint32_t, vs_ggainfo_t> groups_;
};

constexpr FolderColumn kColumns[] = {
    {IDS_COLUMN_GROUP_NO, 0, 170}, {107, 0, 30}, {108, 0, 30}, {109, 0, 30}, {110, 0, 30}, {111, 0, 30},
    {112, 0, 30},  {113, 0, 30},  {114, 0, 30}, {115, 0, 30}, {116, 0, 30}, {117, 0, 30},
    {118, 0, 30},  {119, 0, 30},  {120, 0, 30}, {121, 0, 30}};
constexpr int kIcons[] = {1, 2, 208};

std::string ItemName(uint32_t group) {
  char text[128] = {};
  return Ferovan::FormatResourceString(text, sizeof text, IDS_ITEM_NAME, group) ? text : std::string();
}

class CGgaContextMenu final : public Ferovan::CItemMenu<CGgaContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() {
    static const Ferovan::MenuVerb kVerbs[] = {{"explore", 32769}, {"open", 32770}, {"delete", 32781}};
    return kVerbs;
  }
  static constexpr unsigned kPropertiesCommand = ID_PROPERTIES;
  static const ui::ModuleResources& module_resources() { return frvmutualbar::module_resources(); }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t) override {
    const HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_ITEM, first,
                                             Ferovan::kMenuCommandBase);
    if (com::SUCCEEDED(hr)) menu.set_default(first + (ID_PROPERTIES - Ferovan::kMenuCommandBase));
    return hr;
  }
  HRESULT OnCommand(HWND invoking, unsigned command);
};

inline constexpr char kMutualbarTrace[] = "frvmutualbar";
using MutualbarTraits =
    Ferovan::RowTraitsAt<Ferovan::OwnMenuRowTraits<&module_resources, kMutualbarTrace>, Ferovan::IFrvShellFolder3>;

class CGgaFolder final : public Ferovan::RowFolder<CGgaFolder, CGgaPidl, CGgaPidlContainer, MutualbarTraits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"create_item_menu item_icons icons kNoBackgroundMenu"};
  static constexpr com::CLSID kClsid = CLSID_OstivaConfigureGegeneinanderAnrufsperre;
  static constexpr bool kNoBackgroundMenu = true;
  static const char* class_name() { return "CGgaFolder"; }
  static std::span<const FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kIcons; }
  int image_index(const CGgaPidl&) { return 2; }

  std::string column_text(const CGgaPidl& item, int column) {
    const vs_ggainfo_t g = GetContainer().Find(item.Group());
    return column == 0 ? ItemName(g.gr) : MarkText(g, column);
  }
  // "Grp. No." orders by group number; the mark columns leave the order as it is.
  int compare(shell::LPARAM lparam, const CGgaPidl& a, const CGgaPidl& b) {
    const uint32_t x = GetContainer().Find(a.Group()).gr, y = GetContainer().Find(b.Group()).gr;
    const int column = static_cast<int>(lparam & 0xFFFF);
    if (column > 15) throw com::ComError(E_INVALIDARG);
    if (column != 0) return 0;
    return x < y ? -1 : x > y ? 1 : 0;
  }

  ULONG attributes(LPCITEMIDLIST, ULONG requested) { return requested & kAttributes; }
  std::string name_of(LPCITEMIDLIST pidl) { return ItemName(GetContainer().Find(CGgaPidl(pidl).Group()).gr); }
  // Every item shows the folder's icons (resources 1 and 2).
  std::pair<int, int> item_icons(LPCITEMIDLIST) { return {1, 2}; }
  HRESULT create_item_menu(ULONG count, LPCITEMIDLIST* items, com::REFIID riid, void** ppv) {
    return Ferovan::CreateItemMenu<CGgaContextMenu>(AsShellFolder(), AbsoluteList().list(), count, items, riid, ppv);
  }

  // ---- IFrvShellFolder3: odd rows get the alternate background.
  HRESULT GetSubItemColors(LPCITEMIDLIST, int index, int, uint32_t, Ferovan::COLORREF*,
                           Ferovan::COLORREF* background) override {
    if (background && (index % 2) != 0) FrvGetListViewAlternateBgColor(*background);
    return S_OK;
  }

  // ---- IFrvShellChangeNotify
  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST) override {
    const uint32_t e = static_cast<uint32_t>(event);
    if (e == shell::SHCNE_UPDATEDIR) return AnnounceFolderChange();
    if (e == shell::SHCNE_UPDATEITEM) return AnnounceItemChange(event, item1);
    return E_INVALIDARG;
  }
};

HRESULT CGgaContextMenu::OnCommand(HWND invoking, unsigned command) {
  switch (command) {
    case 32769:
      return OpenItems(invoking, true);
    case 32770:
      return OpenItems(invoking, false);
    case ID_PROPERTIES: {
      com::ComPtr<Ferovan::IFrvGegeneinanderAnrufsperreDialog> dialog;
      HRESULT hr = Ferovan::CreateDialogObject<Ferovan::IFrvGegeneinanderAnrufsperreDialog>(
          Ferovan::CLSID_FrvGegeneinanderAnrufsperreDialog, &dialog);
      if (com::FAILED(hr)) return hr;
      hr = dialog->Init();
      if (hr != S_OK) return hr;
      hr = dialog->DoModal(invoking);
      if (hr != S_OK) return hr;
      com::ComPtr<Ferovan::IFrvShellFolder> folder;
      if (com::SUCCEEDED(Folder()->QueryInterface(Ferovan::IFrvShellFolder::iid, folder.put_void())))
        folder->InvalidateContent();
      com::ComPtr<Ferovan::IFrvShellChangeNotify> notify;
      if (com::SUCCEEDED(Folder()->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void())))
        notify->OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr, nullptr);
      return S_OK;
    }
    default:
      return E_INVALIDARG;
  }
}

}  // namespace

HRESULT CreateGgaFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return CGgaFolder::create_instance(nullptr, riid, ppv);
}

}  // namespace frvmutualbar
