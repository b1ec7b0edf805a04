// The software folder: one item per release on the telephone system's mass storage, the running
// release drawn bold and the one loaded at the next restart in italics; the release menu
// (activate, deactivate, delete) and the drop target for package files.
#include <cstdio>
#include <cstring>
#include <map>
#include <span>
#include <vector>

#include "ferovan/display_name.h"
#include "ferovan/file_drop_target.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/item_menu.h"
#include "ferovan/row_folder.h"
#include "frvtools/addresses.h"
#include "frvtools/closing.h"
#include "frvtools/description_files.h"
#include "frvtools/error.h"
#include "frvtools/menu.h"
#include "frvtools/notify.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/system.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/folder.h"
#include "ui/property_sheet.h"
#include "platform/shell/global_memory.h"
#include "platform/shell/hdrop.h"
#include "platform/shell/strret.h"
#include "software.h"
#include "ui/dialog.h"
#include "ui/host.h"
#include "ui/list_control.h"
#include "ui/menu.h"

namespace frvsoftware {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComError;
using com::ComPtr;
using com::S_FALSE;
using com::S_OK;
using Ferovan::CPidlContainer;
using Ferovan::FolderColumn;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;

namespace {

constexpr uint8_t kTag[4] = {'s', 'w', ' ', 1};
constexpr size_t kLabelChars = sizeof(vs_releaselabel_t::releaselabel);

// The item of a release: cb = 7 + L, "sw " with version 1, the label and its terminator.
class CSoftwarePidl : public Ferovan::CPidl {
 public:
  using CPidl::CPidl;
  static bool IsSoftwarePidl(LPCITEMIDLIST pidl) {
    if (!pidl || shell::item_cb(pidl) < 6) return false;
    return std::memcmp(reinterpret_cast<const uint8_t*>(pidl) + 2, kTag, 4) == 0;
  }
  static LPITEMIDLIST CreateFromLabel(const std::string& label) {
    std::string text = label.substr(0, std::min(label.size(), kLabelChars));
    std::vector<uint8_t> payload(kTag, kTag + 4);
    payload.insert(payload.end(), text.begin(), text.end());
    payload.push_back(0);
    CPidl made;
    if (!made.Create(payload.data(), static_cast<uint16_t>(payload.size()))) return nullptr;
    return made.Detach();
  }
  // The label the item holds, read within the item's bytes.
  std::string Label() const {
    if (!IsSoftwarePidl(list())) throw CPidlContainer::e_unknown_pidl();
    const char* p = reinterpret_cast<const char*>(list()) + 6;
    size_t room = shell::item_cb(list()) - 6;
    return std::string(p, ::strnlen(p, std::min(room, kLabelChars)));
  }
};

// The releases of one system: the items and the records by label.
class CSoftwarePidlContainer : public CPidlContainer {
 public:
  HRESULT GetPidls(shell::HWND, com::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
    releases_.clear();
    frvtools::TelvoSession session;
    CleanUpReleaseDirectory(session.telvo());
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_releaseinfolist_t> list(nullptr);
    frvtools::check_call(session.telvo()->releaseinfolist_get(&list.value));
    for (u_int i = 0; list.value && i < list.value->vs_releaseinfolist_t_len; ++i) {
      const vs_releaseinfo_t& r = list.value->vs_releaseinfolist_t_val[i];
      const std::string label = LabelOf(r);
      if (!releases_.count(label)) {
        LPITEMIDLIST item = CSoftwarePidl::CreateFromLabel(label);
        if (!item) throw ComError(com::E_OUTOFMEMORY);
        items.push_back(item);
      }
      releases_[label] = r;  // a later record of the same label wins
    }
    session.end();
    return S_OK;
  }

  vs_releaseinfo_t GetReleaseInfo(const CSoftwarePidl& item) const {
    std::lock_guard hold(lock_);
    auto it = releases_.find(item.Label());
    if (it == releases_.end()) throw e_unknown_pidl();
    return it->second;
  }
  void SetReleaseInfo(const vs_releaseinfo_t& r) {
    std::lock_guard hold(lock_);
    auto it = releases_.find(LabelOf(r));
    if (it == releases_.end()) throw e_unknown_pidl();
    it->second = r;
  }
  std::optional<vs_releaseinfo_t> Active() const { return first([](const vs_releaseinfo_t& r) { return r.active != 0; }); }
  std::optional<vs_releaseinfo_t> Designated() const {
    return first([](const vs_releaseinfo_t& r) { return r.designate != 0; });
  }
  void ClearAll() {
    std::lock_guard hold(lock_);
    Clear();
    releases_.clear();
  }

 private:
  template <class P>
  std::optional<vs_releaseinfo_t> first(P&& p) const {
    std::lock_guard hold(lock_);
    for (const auto& [label, r] : releases_)
      if (p(r)) return r;
    return std::nullopt;
  }
  std::map<std::string, vs_releaseinfo_t> releases_;
};

CSoftwarePidlContainer& Releases() { return Ferovan::GetCurrentSystemContainer<CSoftwarePidlContainer>(); }

// ---- the change of release: restart now or at the next restart

class CSwitchReleaseDlg final : public ui::Dialog {
 public:
  CSwitchReleaseDlg() : Dialog(ui::ResourceRef{&module_resources()}, IDD_SWITCH_RELEASE) {}
  int restart = 0;

 protected:
  bool on_init_dialog() override {
    Dialog::on_init_dialog();
    ctl(IDC_RESTART).add_string(ui::load_string(module(), IDS_NO_RESTART));
    ctl(IDC_RESTART).add_string(ui::load_string(module(), IDS_RESTART));
    set_cur_sel(IDC_RESTART, restart);
    show_info();
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (id != IDC_RESTART || code != ui::CBN_SELCHANGE) return false;
    restart = std::max(0, cur_sel(IDC_RESTART));
    show_info();
    return true;
  }
  void on_ok() override {
    restart = std::max(0, cur_sel(IDC_RESTART));
    Dialog::on_ok();
  }

 private:
  void show_info() { set_text(IDC_RESTART_INFO, ui::load_string(module(), restart ? IDS_RESTART_INFO : IDS_NO_RESTART_INFO)); }
};

// Disconnects the current system with a restart after the user agreed in the disconnect dialog.
HRESULT RestartSystem(shell::HWND window, LPCITEMIDLIST folder_list) {
  int choice = 2;
  HRESULT hr = FrvDisconnectDialog(window, true, true, choice);
  if (hr != S_OK) return hr;
  com::GUID system{};
  FrvGetCurrentSystemId(system);
  FrvDisconnectSystem(system, true, false, true, choice != 0);
  LPITEMIDLIST group = nullptr;
  if (com::SUCCEEDED(FrvGetFQSystemGroupPidl(folder_list, &group))) {
    FrvCollapseFolder(group, window);
    com::CoTaskMemFree(group);
  }
  return S_OK;
}

// ---- the release menu

const Ferovan::MenuVerb kVerbs[] = {{"delete", ID_DELETE}};

class CSoftwareContextMenu final : public Ferovan::CItemMenu<CSoftwareContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return kVerbs; }
  static const ui::ModuleResources& module_resources() { return frvsoftware::module_resources(); }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t) override {
    auto call = EnterCall();
    ui::ModuleScope scope(module_resources());
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_RELEASE, first,
                                       Ferovan::kMenuCommandBase);
    if (com::FAILED(hr)) return hr;
    try {
      auto id = [first](unsigned command) { return first + (command - Ferovan::kMenuCommandBase); };
      const bool any_designated = Releases().Designated().has_value();
      bool restricted = false;
      const com::ULONG version = frvtools::telvo_version();
      if (version >= 9) {
        frvtools::TelvoSession session;
        auto telvo3 = session.as<telvo::ITelvo3>();
        unsigned* mask = nullptr;
        if (telvo3) frvtools::check_call(telvo3->sysrestrictions_get(&mask));
        restricted = mask && (*mask & 0x4);
        com::CoTaskMemFree(mask);
      }
      bool designated = false, locked = false, switchable = true;
      for (const Ferovan::CPidl& item : Items()) {
        const vs_releaseinfo_t r = Releases().GetReleaseInfo(CSoftwarePidl(item.list()));
        designated = designated || r.designate;
        locked = locked || (r.active && !any_designated);
        if (switchable) switchable = CanSwitchRelease(LabelOf(r));
      }
      if (designated || locked) {
        menu.enable(id(ID_DELETE), false);
        menu.enable(id(ID_ACTIVATE), false);
        if (!(designated && Items().size() == 1)) menu.enable(id(ID_DEACTIVATE), false);
      } else if (Items().size() == 1 && !restricted && switchable) {
        menu.set_default(id(ID_ACTIVATE));
        menu.enable(id(ID_DEACTIVATE), false);
      } else {
        menu.enable(id(ID_ACTIVATE), false);
        menu.enable(id(ID_DEACTIVATE), false);
      }
    } catch (const ComError& e) {
      return e.error();
    } catch (...) {
      return com::E_FAIL;
    }
    return hr;
  }

  HRESULT OnCommand(shell::HWND invoking, unsigned command) {
    try {
      switch (command) {
        case ID_ACTIVATE: return OnActivate(invoking);
        case ID_DEACTIVATE: return OnDeactivate();
        case ID_DELETE: return OnDelete(invoking);
        default: return com::E_INVALIDARG;
      }
    } catch (const ComError& e) {
      if (invoking) FrvReportError(invoking, e);
      return e.error();
    } catch (const CPidlContainer::e_unknown_pidl&) {
      return com::E_FAIL;
    }
  }

 private:
  void Announce(int32_t event, const std::string& label) {
    ComPtr<Ferovan::IFrvShellChangeNotify> notify;
    if (!Folder() || com::FAILED(Folder()->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void()))) return;
    LPITEMIDLIST made = CSoftwarePidl::CreateFromLabel(label);
    if (!made) return;
    notify->OnChange(event, made, nullptr);
    com::CoTaskMemFree(made);
  }

  HRESULT OnActivate(shell::HWND invoking) {
    int restart = 0;
    if (AskReleaseChange(invoking, restart) != ui::IDOK) return S_FALSE;
    frvtools::TelvoSession session;
    std::optional<vs_releaseinfo_t> before = Releases().Designated();
    vs_releaseinfo_t chosen = Releases().GetReleaseInfo(CSoftwarePidl(Items().front().list()));
    vs_releaselabel_t label = chosen.releaselabel;
    frvtools::check_call(session.telvo()->release_set_active(&label));
    if (before) {
      before->designate = vs_bool_false;
      Releases().SetReleaseInfo(*before);
    }
    chosen.designate = vs_bool_true;
    Releases().SetReleaseInfo(chosen);
    if (before) Announce(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), LabelOf(*before));
    Announce(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), LabelOf(chosen));
    session.end();
    if (restart > 0) return RestartSystem(invoking, FolderList());
    return S_OK;
  }

  HRESULT OnDeactivate() {
    frvtools::TelvoSession session;
    std::optional<vs_releaseinfo_t> designated = Releases().Designated();
    std::optional<vs_releaseinfo_t> running = Releases().Active();
    if (!running) return S_OK;
    vs_releaselabel_t label = running->releaselabel;
    frvtools::check_call(session.telvo()->release_set_active(&label));
    if (designated) {
      designated->designate = vs_bool_false;
      Releases().SetReleaseInfo(*designated);
      Announce(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), LabelOf(*designated));
    }
    session.end();
    return S_OK;
  }

  HRESULT OnDelete(shell::HWND invoking) {
    const ui::ResourceRef module{&module_resources()};
    char question[512] = {};
    std::string caption;
    if (Items().size() == 1) {
      const std::string label = CSoftwarePidl(Items().front().list()).Label();
      Ferovan::FormatResourceString(question, sizeof question, IDS_CONFIRM_DELETE, label.c_str());
      caption = ui::load_string(module, IDS_CAPTION_DELETE);
    } else {
      Ferovan::FormatResourceString(question, sizeof question, IDS_CONFIRM_DELETE_MANY,
                                    static_cast<unsigned>(Items().size()));
      caption = ui::load_string(module, IDS_CAPTION_DELETE_MANY);
    }
    if (ui::message_box(invoking, question, caption, ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES) return S_FALSE;
    const bool any_designated = Releases().Designated().has_value();
    frvtools::TelvoSession session;
    for (const Ferovan::CPidl& item : Items()) {
      const vs_releaseinfo_t r = Releases().GetReleaseInfo(CSoftwarePidl(item.list()));
      if (r.designate || (r.active && !any_designated)) {
        ui::message_box(invoking, ui::load_string(module, IDS_ACTIVE_NOT_DELETED), ui::load_string(module, IDS_APP_TITLE),
                        ui::MB_ICONERROR);
        return com::E_FAIL;
      }
      vs_releaselabel_t label = r.releaselabel;
      frvtools::check_call(session.telvo()->release_remove(&label));
      Releases().Remove(item.list());
      Announce(static_cast<int32_t>(shell::SHCNE_DELETE), LabelOf(r));
    }
    session.end();
    return S_OK;
  }
};

// ---- the drop target: package files dropped on the list view become new releases

class CDropTarget final : public Ferovan::FileDropTarget<CDropTarget> {
 public:
  static const ui::ModuleResources& module_resources() { return frvsoftware::module_resources(); }
  static bool Accepts(const std::string& file) {
    vs_releaseinfo_t info{};
    return FrvParseReleaseIni(file.c_str(), &info) == S_OK;
  }
  HRESULT Upload(const std::vector<std::string>& files) { return UploadPackages(files, owner()); }
};

// ---- the page of a package file (the folder class as the file type's property-sheet handler)

class CPackagePage final : public ui::PropertyPage {
 public:
  explicit CPackagePage(const vs_releaseinfo_t& package)
      : PropertyPage(ui::ResourceRef{&module_resources()}, IDD_PACKAGE), package_(package) {}

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    set_text(IDC_PACKAGE_NAME, LabelOf(package_));
    set_text(IDC_PACKAGE_COMMENT, CommentOf(package_));
    if (package_.releasedate) {
      char text[128] = {};
      FrvGetStringFromTimet(text, sizeof text, package_.releasedate, false);
      set_text(IDC_PACKAGE_DATE, text);
    }
    return true;
  }

 private:
  vs_releaseinfo_t package_;
};

// ---- the folder

const FolderColumn kColumns[] = {
    {IDS_COL_LABEL, ui::LVCFMT_LEFT, 100},
    {IDS_COL_DATE, ui::LVCFMT_RIGHT, 100},
    {IDS_COL_COMMENT, ui::LVCFMT_LEFT, 100},
};
const int kIcons[] = {IDI_RELEASE};

inline constexpr char kSoftwareTrace[] = "frvsoftware";
using SoftwareTraits =
    Ferovan::RowTraitsAt<Ferovan::OwnMenuRowTraits<&module_resources, kSoftwareTrace>, Ferovan::IFrvShellFolder4>;

class CSoftwareFolder final
    : public Ferovan::RowFolder<CSoftwareFolder, CSoftwarePidl, CSoftwarePidlContainer, SoftwareTraits,
                                shell::IShellExtInit, shell::IShellPropSheetExt> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item create_item_menu listing_failed clear_items icons OnBackgroundCommand DropTarget kForeignItem kNoBackgroundMenu kListViewExStyle"};
  static constexpr com::CLSID kClsid = CLSID_OstivaConfigureSoftware;
  static constexpr HRESULT kForeignItem = com::E_INVALIDARG;
  static constexpr bool kNoBackgroundMenu = true;  // menu 202 through OnBackgroundCommand
  static const char* class_name() { return "CSoftwareFolder"; }
  static std::span<const FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kIcons; }
  static constexpr Ferovan::ListViewStyle kListViewExStyle{0, 0x400};  // info tips

  HRESULT query(com::REFIID riid, void** ppv) {
    if (riid == Ferovan::IFrvShellChangeNotify::iid || riid == shell::IShellExtInit::iid ||
        riid == shell::IShellPropSheetExt::iid)
      return com::qi_lookup({com::qi_entry<Ferovan::IFrvShellChangeNotify>(this), com::qi_entry<shell::IShellExtInit>(this),
                             com::qi_entry<shell::IShellPropSheetExt>(this)},
                            riid, ppv);
    return FolderBaseType::query(riid, ppv);
  }

  // ---- the property-sheet handler of one package file
  HRESULT Initialize(LPCITEMIDLIST, shell::IDataObject* data, shell::HKEY) override {
    auto scope = Enter();
    if (!data) return com::E_FAIL;
    shell::FORMATETC format;
    format.cfFormat = shell::CF_HDROP;
    shell::STGMEDIUM medium;
    HRESULT hr = data->GetData(&format, &medium);
    if (com::FAILED(hr)) return hr;
    std::optional<std::vector<std::string>> files =
        medium.tymed == shell::TYMED_HGLOBAL ? shell::ReadHdrop(medium.hGlobal) : std::nullopt;
    shell::ReleaseStgMedium(&medium);
    if (!files || files->size() != 1 || files->front().size() >= 260) return com::E_FAIL;
    vs_releaseinfo_t package{};
    hr = FrvParseReleaseIni(files->front().c_str(), &package);
    if (hr != S_OK) return com::FAILED(hr) ? hr : com::E_FAIL;
    package_ = package;
    package_file_ = files->front();
    return S_OK;
  }
  HRESULT AddPages(const shell::AddPropSheetPageProc& add_page, shell::LPARAM) override {
    auto scope = Enter();
    if (package_file_.empty() || !add_page) return com::E_FAIL;
    AddRef();  // the page holds the folder until it is released
    ui::PageHandle page = ui::make_page_handle(std::make_unique<CPackagePage>(package_), [this] { Release(); });
    return add_page(std::move(page)) ? S_OK : com::E_FAIL;
  }
  HRESULT ReplacePage(uint32_t, const shell::AddPropSheetPageProc&, shell::LPARAM) override { return com::E_NOTIMPL; }

  std::string column_text(const CSoftwarePidl& item, int column) {
    const vs_releaseinfo_t r = GetContainer().GetReleaseInfo(item);
    if (column == 0) return LabelOf(r);
    if (column == 2) return CommentOf(r);
    if (column != 1 || r.releasedate == 0) return {};
    char text[128] = {};
    FrvGetStringFromTimet(text, sizeof text, r.releasedate, true);
    return text;
  }

  int compare(shell::LPARAM lparam, const CSoftwarePidl& a, const CSoftwarePidl& b) {
    const vs_releaseinfo_t x = GetContainer().GetReleaseInfo(a), y = GetContainer().GetReleaseInfo(b);
    switch (lparam & 0xFFFF) {
      case 0: return std::strncmp(x.releaselabel.releaselabel, y.releaselabel.releaselabel, kLabelChars);
      case 1: return x.releasedate < y.releasedate ? -1 : x.releasedate > y.releasedate ? 1 : 0;
      default:
        return std::strncmp(x.releasecomment.releasecomment, y.releasecomment.releasecomment,
                            sizeof x.releasecomment.releasecomment);
    }
  }

  bool is_item(LPCITEMIDLIST item) { return CSoftwarePidl::IsSoftwarePidl(item); }

  // A listing that cannot be read is shown over its window.
  HRESULT listing_failed(shell::HWND owner, const ComError& e) {
    if (owner) FrvReportError(owner, e);
    return e.error();
  }

  // Release files dropped on the list are installed.
  using DropTarget = CDropTarget;

  int image_index(const CSoftwarePidl&) { return 0; }
  com::ULONG attributes(LPCITEMIDLIST, com::ULONG requested) { return requested & shell::SFGAO_CANDELETE; }
  HRESULT create_item_menu(com::ULONG count, LPCITEMIDLIST* items, com::REFIID riid, void** ppv) {
    return Ferovan::CreateItemMenu<CSoftwareContextMenu>(AsShellFolder(), AbsoluteList().list(), count, items, riid,
                                                         ppv);
  }
  std::string name_of(LPCITEMIDLIST pidl) { return LabelOf(GetContainer().GetReleaseInfo(CSoftwarePidl(pidl))); }

  HRESULT clear_items() {
    GetContainer().ClearAll();
    return S_OK;
  }

  // The running release bold, the one loaded at the next restart in italics, on every column.
  HRESULT OnCustomDraw(Ferovan::NMLVCUSTOMDRAW* draw, LPCITEMIDLIST item, intptr_t* result) override {
    if (!draw || !result) return com::E_POINTER;
    if (draw->dwDrawStage != (Ferovan::CDDS_ITEMPREPAINT | Ferovan::CDDS_SUBITEM))
      return Ferovan::CommonOnCustomDraw(draw, result);
    auto scope = Enter();
    return Guarded([&] {
      const vs_releaseinfo_t r = GetContainer().GetReleaseInfo(CSoftwarePidl(item));
      if (!r.active && !r.designate) {
        *result = Ferovan::CDRF_DODEFAULT;
        return S_OK;
      }
      if (r.active) draw->lfWeight = Ferovan::FW_BOLD;
      else draw->lfItalic = true;
      *result = Ferovan::CDRF_NEWFONT;
      return S_OK;
    });
  }
  HRESULT GetSubItemColors(LPCITEMIDLIST, int, int, uint32_t, Ferovan::COLORREF*, Ferovan::COLORREF*) override {
    return com::E_NOTIMPL;
  }

  HRESULT GetInfoTip(LPCITEMIDLIST item, char* buffer, uint32_t size) override {
    auto scope = Enter();
    return Guarded([&] {
      const vs_releaseinfo_t r = GetContainer().GetReleaseInfo(CSoftwarePidl(item));
      const std::string tip =
          ui::load_string(r.designate ? IDS_TIP_DESIGNATED : r.active ? IDS_TIP_ACTIVE : IDS_TIP_INVALID);
      if (!buffer || tip.size() + 1 > size) return com::E_FAIL;
      std::memcpy(buffer, tip.c_str(), tip.size() + 1);
      return S_OK;
    });
  }

  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    return AnnounceChange(event, item1, item2);
  }

  // "Installation Wizard...": the wizard for this folder; after a successful upload the folder
  // reads its releases again, and a designated release is started by a restart when asked.
  HRESULT OnBackgroundCommand(shell::HWND invoking, unsigned command);

 private:
  vs_releaseinfo_t package_{};
  std::string package_file_;
};

HRESULT CSoftwareFolder::OnBackgroundCommand(shell::HWND invoking, unsigned command) {
  if (command != ID_INSTALL) return com::E_INVALIDARG;
  try {
    InstallOutcome outcome = RunInstallWizard(invoking, "", AsShellFolder());
    if (!outcome.finished || outcome.failed || outcome.cancelled) return S_OK;
    GetContainer().ClearAll();
    AnnounceFolderChange();
    if (outcome.restart) return RestartSystem(invoking, AbsoluteList().list());
    return S_OK;
  } catch (const ComError& e) {
    if (invoking) FrvReportError(invoking, e);
    return e.error();
  }
}

}  // namespace

int AskReleaseChange(ui::Handle owner, int& restart) {
  ui::ModuleScope scope(module_resources());
  CSwitchReleaseDlg dialog;
  const int end = dialog.do_modal(owner);
  restart = dialog.restart;
  return end;
}

HRESULT CreateSoftwareFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return CSoftwareFolder::create_instance(nullptr, riid, ppv);
}

bool CanSwitchRelease(const std::string& label_in) {
  const std::string label = label_in.substr(0, std::min(label_in.size(), kLabelChars));
  const size_t dot = label.find_last_of('.');
  if (dot == std::string::npos) return false;
  const char* start = label.c_str() + dot + 1;
  char* end = nullptr;
  const long number = std::strtol(start, &end, 10);
  if (end == start || !(std::isdigit(static_cast<unsigned char>(*start)) || *start == '-' || *start == '+')) return false;
  if (number < 4000) return true;
  const com::ULONG version = frvtools::telvo_version();
  if (version < 2) return false;
  frvtools::TelvoSession session;
  Ferovan::CAutoCoTaskMemFreeVarArray<vs_bglist_t> list(nullptr);
  if (version >= 6) {
    auto telvo6 = session.as<telvo::ITelvo6>();
    if (!telvo6) throw ComError(com::E_NOINTERFACE);
    frvtools::check_call(telvo6->bglist_get2(vs_bgmask2_t{0x202001, 3}, &list.value));
  } else {
    auto telvo2 = session.as<telvo::ITelvo2>();
    if (!telvo2) throw ComError(com::E_NOINTERFACE);
    frvtools::check_call(telvo2->bglist_get(0x202001, &list.value));
  }
  bool master = false;
  for (u_int i = 0; list.value && i < list.value->vs_bglist_t_len; ++i) master = master || list.value->vs_bglist_t_val[i].master;
  session.end();
  return master;
}

}  // namespace frvsoftware
