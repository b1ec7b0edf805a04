// The numbering-plan folder: every call number of a system in one list of twelve columns, read
// through the call-number cache, with its number menu (lock, unlock, owner dialogs) and the
// table export of its background menu.
#include <clocale>
#include <cstring>
#include <mutex>
#include <optional>

#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/display_name.h"
#include "ferovan/folder_base.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/item_menu.h"
#include "ferovan/search.h"
#include "records.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "cell_texts.h"
#include "numplan.h"
#include "plan_cache.h"
#include "platform/shell/constants.h"
#include "ui/host.h"

namespace frvnumplan {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_NOTIMPL;
using com::E_POINTER;
using com::HRESULT;
using com::REFIID;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::CPidlContainer;
using Ferovan::FolderColumn;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;
using platform::shell::HWND;

namespace {

constexpr uint8_t kTag[4] = {0x52, 0x70, 0x61, 0x01};  // "Rpa" 1
constexpr unsigned kBatch = 5;

bool IsPlanItem(LPCITEMIDLIST pidl) {
  if (!pidl || shell::item_cb(pidl) != 10) return false;
  return std::memcmp(reinterpret_cast<const uint8_t*>(pidl) + 2, kTag, 4) == 0;
}
std::optional<EntryKey> ItemKey(LPCITEMIDLIST pidl) {
  if (!IsPlanItem(pidl)) return std::nullopt;
  EntryKey k{};
  std::memcpy(k.data(), reinterpret_cast<const uint8_t*>(pidl) + 6, 4);
  return k;
}
LPITEMIDLIST MakePlanItem(const EntryKey& key) {
  uint8_t payload[8];
  std::memcpy(payload, kTag, 4);
  std::memcpy(payload + 4, key.data(), 4);
  CPidl list;
  if (!list.Create(payload, sizeof payload)) return nullptr;
  return list.Detach();
}

class CRpAllPidl : public CPidl {
 public:
  using CPidl::CPidl;
};

// The cache of one system; GetPidls runs under the container's lock (CreateEnum), the other
// members take it themselves.
class CRpAllPidlContainer : public CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override;

  Entry Find(LPCITEMIDLIST item) const {
    const auto key = ItemKey(item);
    std::lock_guard hold(lock_);
    const Entry* e = key ? cache_.Find(*key) : nullptr;
    if (!e) throw e_unknown_pidl();
    return *e;
  }
  std::optional<Entry> FindByRnrId(const vs_id_t& id) const {
    std::lock_guard hold(lock_);
    const Entry* e = cache_.FindByRnrId(id);
    return e ? std::optional<Entry>(*e) : std::nullopt;
  }
  void Update(const Entry& e) {
    std::lock_guard hold(lock_);
    cache_.Update(e);
  }
  PlanCache Snapshot() const {
    std::lock_guard hold(lock_);
    return cache_;
  }
  void ClearAll() {
    std::lock_guard hold(lock_);
    Clear();
    cache_.Begin();
  }
  bool Empty() const {
    std::lock_guard hold(lock_);
    return cache_.entries().empty();
  }
  // "Access code additional information": shared by every folder of the system.
  TextContext Context() const {
    std::lock_guard hold(lock_);
    return context_;
  }
  void ToggleExpanded() {
    std::lock_guard hold(lock_);
    context_.expanded = !context_.expanded;
  }

 private:
  PlanCache cache_;
  TextContext context_;
};

HRESULT CRpAllPidlContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  ui::WaitCursor wait;
  try {
    frvtools::TelvoSession session;
    telvo::ITelvo* t = session.telvo();
    unsigned filter = 0xFFFFFF;
    Ferovan::SearchRange<vs_rnpsearchinfolistinfo_t> search(
        [&](vs_cookie_t** out) { return t->rnpsearch_begin(&filter, out); },
        [&](vs_cookie_t* cursor, vs_rnpsearchinfolistinfo_t** out) {
          vs_rnpsearch_next_arg_t arg{*cursor, kBatch};
          return t->rnpsearch_next(&arg, out);
        },
        [&](vs_cookie_t* cursor) {
          vs_bool_t* done = nullptr;
          const HRESULT hr = t->rnpsearch_end(cursor, &done);
          com::CoTaskMemFree(done);
          return hr;
        });
    PlanCache fill;
    fill.Begin();
    // Each record's second-number list is a block of its own; the cache keeps a copy.
    for (auto batch : search)
      for (const vs_rnpinfo_t& r : batch) {
        fill.Add(r);
        com::CoTaskMemFree(r.zweitrnrlist.vs_tlnrnrlist_t_val);
      }
    frvtools::check_call(search.finish());
    session.end();
    fill.Finish();
    for (const auto& [key, e] : fill.entries()) {
      LPITEMIDLIST item = MakePlanItem(key);
      if (!item) return com::E_OUTOFMEMORY;
      items.push_back(item);
    }
    cache_ = std::move(fill);
  } catch (const com::ComError& e) {
    FrvReportError(window, e);
    return e.error();
  }
  return S_OK;
}

CRpAllPidlContainer& Current() { return Ferovan::GetCurrentSystemContainer<CRpAllPidlContainer>(); }

const FolderColumn kColumns[] = {
    {IDS_COL_RNR, 0, 70},   {IDS_COL_PAR, 0, 70},    {IDS_COL_CLP, 0, 70}, {IDS_COL_EID, 0, 70},
    {IDS_COL_NAME, 0, 120}, {IDS_COL_TYPE, 0, 60},   {IDS_COL_INTERF, 0, 90}, {IDS_COL_FSA, 0, 70},
    {IDS_COL_STATE, 0, 70}, {IDS_COL_AMT, 0, 60},    {IDS_COL_FV, 0, 60},  {IDS_COL_NW, 0, 60}};

std::string Load(int id) { return ui::load_string(id); }

class CRpAllFolder;

class CRpAllBackgroundMenu final : public Ferovan::CItemMenu<CRpAllBackgroundMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() {
    static const Ferovan::MenuVerb table[] = {
        {"set_expand", ID_EXPAND}, {"export_table", ID_EXPORT}, {"print_table", ID_PRINT}};
    return table;
  }
  static const ui::ModuleResources& module_resources() { return frvnumplan::module_resources(); }
  explicit CRpAllBackgroundMenu(CRpAllFolder* folder) : owner_(folder) {}
  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    const HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_BACKGROUND,
                                             first, Ferovan::kMenuCommandBase);
    if (com::FAILED(hr)) return hr;
    auto at = [&](unsigned id) { return first + (id - Ferovan::kMenuCommandBase); };
    menu.check(at(ID_EXPAND), Current().Context().expanded);
    menu.enable(at(ID_EXPORT), !Current().Empty());
    menu.enable(at(ID_PRINT), false);
    return hr;
  }
  HRESULT OnCommand(HWND invoking, unsigned command);

 private:
  CRpAllFolder* owner_;  // kept alive by the reference SetFolder holds
};

// The menu of selected call numbers.
class CRpAllContextMenu final : public Ferovan::CItemMenu<CRpAllContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() {
    static const Ferovan::MenuVerb table[] = {{"open", ID_OPEN},          {"properties", ID_PROPERTIES},
                                              {"delete", ID_DELETE},      {"unlock_rnr", ID_UNLOCK},
                                              {"lock_rnr", ID_LOCK},      {"zbg_edit", ID_ZBG}};
    return table;
  }
  static const ui::ModuleResources& module_resources() { return frvnumplan::module_resources(); }

  // Classifies the selection; an item the cache does not know leaves every command off.
  void Classify() {
    entries_.clear();
    owners_.clear();
    lock_ = properties_ = true;
    try {
      for (const CPidl& item : Items()) entries_.push_back(Current().Find(item.list()));
    } catch (const CPidlContainer::e_unknown_pidl&) {
      entries_.clear();
      lock_ = properties_ = false;
      return;
    }
    for (const Entry& e : entries_) {
      const unsigned t = e.record.type;
      if ((t == 0) || (t >= 11 && t <= 18) || (t >= 20 && t <= 22) || t == 24 || t == 25 || (t >= 27 && t <= 30) || t == 33)
        lock_ = false;
      static constexpr unsigned kProps[] = {1, 2, 3, 6, 7, 8, 11, 12, 23, 31, 32, 37, 38, 39};
      if (std::find(std::begin(kProps), std::end(kProps), t) == std::end(kProps)) properties_ = false;
      bool seen = false;
      for (const vs_id_t& o : owners_) seen = seen || SameId(o, e.record.identifier);
      if (!seen) owners_.push_back(e.record.identifier);
    }
  }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    Classify();
    const HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_ITEMS_NODELETE,
                                             first, Ferovan::kMenuCommandBase);
    if (com::FAILED(hr)) return hr;
    auto at = [&](unsigned id) { return first + (id - Ferovan::kMenuCommandBase); };
    menu.enable(at(ID_LOCK), lock_);
    menu.enable(at(ID_UNLOCK), lock_);
    menu.enable(at(ID_PROPERTIES), properties_);
    menu.enable(at(ID_OPEN), OpenTarget() != Target::None);
    menu.enable(at(ID_ZBG), false);
    return hr;
  }
  HRESULT OnCommand(HWND invoking, unsigned command) {
    Classify();
    try {
      switch (command) {
        case ID_LOCK: return Lock(invoking, true);
        case ID_UNLOCK: return Lock(invoking, false);
        case ID_OPEN: return Open(invoking);
        case ID_PROPERTIES: return Properties(invoking);
        case ID_DELETE:
        case ID_ZBG: return S_OK;
        default: return E_INVALIDARG;
      }
    } catch (const com::ComError& e) {
      FrvReportError(invoking, e);
      return e.error();
    }
  }

 private:
  enum class Target { None, Terminal, Key, TrunkGroup };
  Target OpenTarget() const {
    if (entries_.empty()) return Target::None;
    Target found = Target::None;
    for (const Entry& e : entries_) {
      const unsigned t = e.record.type;
      Target c = Target::None;
      if (t == 1 || t == 2 || t == 3 || (t >= 6 && t <= 10) || t == 23 || t == 31 || t == 32 || t >= 36) c = Target::Terminal;
      else if (t == 4 || t == 5) c = Target::Key;
      else if (t == 18 && e.record.cri != 7) c = Target::TrunkGroup;
      if (c == Target::None || (found != Target::None && found != c)) return Target::None;
      found = c;
    }
    if (found == Target::TrunkGroup && owners_.size() != 1) return Target::None;
    return found;
  }

  HRESULT Lock(HWND, bool on) {
    if (entries_.empty()) return S_OK;
    frvtools::TelvoSession session;
    telvo::ITelvo* t = session.telvo();
    for (const Entry& e : entries_) {
      const vs_rnpinfo_t& r = e.record;
      const vs_lockobj_t obj = !SameId(r.identifier, r.rnrid) ? VS_LOCKOBJ_RNR
                               : (r.type == 4 || r.type == 5) ? VS_LOCKOBJ_TA
                                                              : VS_LOCKOBJ_EG;
      vs_bool_t* answer = nullptr;
      HRESULT hr;
      if (on) {
        vs_lockinfo_t info{obj, r.rnrid, VS_LOCKTYPE_USUAL};
        hr = t->lockinfo_set(&info, &answer);
      } else {
        vs_unlockinfo_t info{obj, r.rnrid, static_cast<vs_unlocktype_t>(VS_LOCKTYPE_USUAL)};
        hr = t->lockinfo_unset(&info, &answer);
      }
      Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(answer);
      frvtools::check_call(hr);
      if (!answer || !*answer) break;
    }
    session.end();
    Refresh();
    return S_OK;
  }

  HRESULT Open(HWND invoking) {
    switch (OpenTarget()) {
      case Target::Terminal:
      case Target::Key: {
        ComPtr<Ferovan::IFrvTlnDialog> dialog;
        HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_TlnDialog, &dialog);
        if (com::FAILED(hr)) return hr;
        const bool keys = OpenTarget() == Target::Key;
        if (keys) dialog->SetStartPage(2);
        hr = dialog->ShowModal(invoking, static_cast<uint32_t>(owners_.size()), owners_.data(), keys ? 1 : 0);
        Refresh();
        return hr;
      }
      case Target::TrunkGroup: {
        unsigned line_type = 0;
        {
          frvtools::TelvoSession session;
          auto t5 = session.as<telvo::ITelvo5>();
          if (!t5) return S_OK;
          vs_bndlinfo2_t* group = nullptr;
          vs_id_t id = owners_[0];
          const HRESULT hr = t5->bndlinfo2_get(id, &group);
          Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(group);
          frvtools::check_call(hr);
          if (!group) return E_FAIL;
          line_type = group->xltgtyp;
          session.end();
        }
        if (!((line_type >= 1 && line_type <= 6) || line_type == 9 || line_type == 11 || line_type == 12)) return S_OK;
        ComPtr<Ferovan::IFrvBndlDialog> dialog;
        HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_FrvBndlDialog, &dialog);
        if (com::FAILED(hr)) return hr;
        hr = dialog->SetBndlId(owners_[0]);
        if (com::FAILED(hr)) return hr;
        hr = dialog->DoModal(invoking);
        Refresh();
        return hr;
      }
      default: return S_OK;
    }
  }

  // The terminal dialog with the records of the selected numbers' terminals.
  HRESULT Properties(HWND invoking) {
    if (!properties_) return E_FAIL;
    std::vector<vs_eginfo5_t> records;
    std::vector<LPCITEMIDLIST> lists;
    {
      frvtools::TelvoSession session;
      for (size_t i = 0; i < entries_.size(); ++i) {
        records.push_back(frvhardware::ReadTerminalRecord(session.telvo(), entries_[i].record.identifier));
        lists.push_back(Items()[i].list());
      }
      session.end();
    }
    if (records.empty()) return E_FAIL;
    ComPtr<Ferovan::IFrvEgDialog5> dialog;
    HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_FrvEgDialog, &dialog);
    if (com::FAILED(hr)) return hr;
    hr = dialog->SetChangeNotify(Folder());
    if (com::FAILED(hr)) return hr;
    hr = dialog->SetEgInfo5(records.data(), lists.data(), static_cast<uint32_t>(records.size()));
    if (com::FAILED(hr)) return hr;
    hr = dialog->DoModal(invoking);
    Refresh();
    return hr;
  }

  // The folder reads the plan again after a change made here or in an owner dialog.
  void Refresh() {
    ComPtr<Ferovan::IFrvShellFolder> folder;
    if (Folder()) Folder()->QueryInterface(Ferovan::IFrvShellFolder::iid, folder.put_void());
    if (folder) folder->InvalidateContent();
    ComPtr<Ferovan::IFrvShellChangeNotify> notify;
    if (Folder()) Folder()->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void());
    if (notify) notify->OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr, nullptr);
  }

  std::vector<Entry> entries_;
  std::vector<vs_id_t> owners_;
  bool lock_ = false, properties_ = false;
};

class CRpAllFolder final : public Ferovan::FolderBase<CRpAllFolder, CRpAllPidl, CRpAllPidlContainer,
                                                      Ferovan::IFrvShellFolder, Ferovan::IFrvShellChangeNotify> {
  using Base = Ferovan::FolderBase<CRpAllFolder, CRpAllPidl, CRpAllPidlContainer, Ferovan::IFrvShellFolder,
                                   Ferovan::IFrvShellChangeNotify>;

 public:
  static constexpr com::CLSID kClsid = CLSID_OstivaConfigureIntRpAll;
  static const char* class_name() { return "CRpAllFolder"; }
  static const ui::ModuleResources& module_resources() { return frvnumplan::module_resources(); }
  static std::span<const FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kImageIcons; }

  // The type text of trunk and second numbers is built once and kept in the cache.
  std::string column_text(const CRpAllPidl& item, int column) {
    Entry e = GetContainer().Find(item.list());
    const TextContext ctx = GetContainer().Context();
    const int title = kColumns[column].title;
    std::string type;
    if (title == IDS_COL_TYPE) {
      bool changed = false;
      type = TypeText(e, ctx, &changed);
      if (changed) GetContainer().Update(e);
    }
    return CellText(title, e, type, ctx);
  }
  // A trunk number's icon shows its line type, read while the longer texts are on.
  int image_index(const CRpAllPidl& item) {
    Entry e = GetContainer().Find(item.list());
    if (GetContainer().Context().expanded && FetchLineType(e)) GetContainer().Update(e);
    return ImageIndex(e.record);
  }
  HRESULT ToggleExpanded() {
    GetContainer().ToggleExpanded();
    return AnnounceFolderChange();
  }
  int compare(shell::LPARAM lparam, const CRpAllPidl& a, const CRpAllPidl& b) {
    return CompareEntries(kColumns[lparam & 0xFFFF].title, GetContainer().Find(a.list()), GetContainer().Find(b.list()));
  }
  HRESULT CompareIDs(shell::LPARAM lparam, LPCITEMIDLIST a, LPCITEMIDLIST b) override {
    if (!IsPlanItem(a) || !IsPlanItem(b)) return E_FAIL;
    if ((lparam & 0xFFFF) >= 12) return E_INVALIDARG;
    return Base::CompareIDs(lparam, a, b);
  }

  HRESULT GetClassID(com::CLSID*) override { return E_NOTIMPL; }

  HRESULT GetAttributesOf(Ferovan::ULONG count, LPCITEMIDLIST* items, Ferovan::ULONG* in_out) override {
    if (!in_out) return E_POINTER;
    const Ferovan::ULONG asked = *in_out;
    *in_out = 0;
    auto scope = Enter();
    return Guarded([&]() -> HRESULT {
      if ((asked & shell::SFGAO_CANDELETE) && count == 1 && items) {
        static constexpr unsigned kDeletable[] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 23, 31, 32, 37, 38, 39};
        const unsigned t = GetContainer().Find(items[0]).record.type;
        if (std::find(std::begin(kDeletable), std::end(kDeletable), t) != std::end(kDeletable))
          *in_out |= shell::SFGAO_CANDELETE;
      }
      *in_out |= asked & (shell::SFGAO_BROWSABLE | shell::SFGAO_HASPROPSHEET);
      return S_OK;
    });
  }

  HRESULT CreateViewObject(HWND owner, REFIID riid, void** ppv) override {
    owner_ = owner;
    if (riid != shell::IContextMenu::iid) return Base::CreateViewObject(owner, riid, ppv);
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    auto scope = Enter();
    ComPtr<shell::IContextMenu> menu;
    HRESULT hr = CRpAllBackgroundMenu::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void(), this);
    if (com::FAILED(hr)) return hr;
    static_cast<CRpAllBackgroundMenu*>(menu.get())
        ->SetFolder(static_cast<shell::IShellFolder*>(this), AbsoluteList().list());
    return menu->QueryInterface(riid, ppv);
  }

  HRESULT GetUIObjectOf(HWND, Ferovan::ULONG count, LPCITEMIDLIST* items, REFIID riid, Ferovan::ULONG*,
                        void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    auto scope = Enter();
    if (riid == shell::IContextMenu::iid) {
      if (count == 0 || !items) return E_INVALIDARG;
      ComPtr<shell::IContextMenu> menu;
      HRESULT hr = CRpAllContextMenu::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void());
      if (com::FAILED(hr)) return hr;
      auto* own = static_cast<CRpAllContextMenu*>(menu.get());
      own->SetFolder(static_cast<shell::IShellFolder*>(this), AbsoluteList().list());
      own->SetItems(count, items);
      return menu->QueryInterface(riid, ppv);
    }
    if (riid == shell::IExtractIconA::iid) {
      if (count != 1 || !items) return E_INVALIDARG;
      return Ferovan::CreateExtractIcon(com::GUID{}, IDI_NUMBER, IDI_NUMBER, riid, ppv);
    }
    return com::E_NOINTERFACE;
  }

  HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, Ferovan::DWORD flags, shell::STRRET* out) override {
    if (!out) return E_POINTER;
    auto scope = Enter();
    return Guarded([&] {
      const Entry e = GetContainer().Find(pidl);
      return Ferovan::WideStrRet(Ferovan::ItemDisplayText(AbsoluteList().list(), flags, Stored(e.record.rnr.kw)), out);
    });
  }

  HRESULT InstallFolderMenus(Ferovan::HMENU, uint32_t, uint32_t, uint32_t*) override { return E_NOTIMPL; }
  HRESULT InvalidateContent() override {
    auto scope = Enter();
    GetContainer().ClearAll();
    return S_OK;
  }
  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    return AnnounceChange(event, item1, item2);
  }

  // The whole plan as a text table in a file the user names; the file is replaced in one step,
  // so a failed write leaves no partial file.
  HRESULT ExportTable(HWND invoking) {
    auto scope = Enter();
    const std::lconv* conv = std::localeconv();
    const char separator = ListSeparator(conv && conv->decimal_point ? conv->decimal_point[0] : '.');
    ui::FileDialogRequest request;
    request.save = true;
    request.owner = invoking ? invoking : owner_;
    request.filters = {{Load(IDS_FILTER_TEXT), "*.txt"}, {Load(IDS_FILTER_CSV), "*.csv"}, {Load(IDS_FILTER_ALL), "*.*"}};
    request.overwrite_prompt = true;
    std::optional<std::string> chosen = ui::host().file_dialog(request);
    if (!chosen || chosen->empty()) return S_OK;
    std::string path = *chosen;
    const std::string ext = request.filter_index == 2 ? "csv" : "txt";
    const size_t slash = path.find_last_of('/'), dot = path.find_last_of('.');
    if (!path.empty() && path.back() == '.') path += ext;
    else if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) path += "." + ext;
    ExportTexts texts{Load(IDS_EXPORT_TITLE),
                      {Load(IDS_COL_RNR), Load(IDS_COL_PAR), Load(IDS_COL_CLP), Load(IDS_COL_EID), Load(IDS_COL_NAME),
                       Load(IDS_COL_TYPE), Load(IDS_COL_REF), Load(IDS_COL_INTERF), Load(IDS_COL_FSA),
                       Load(IDS_COL_STATE), Load(IDS_COL_AMT), Load(IDS_COL_FV), Load(IDS_COL_NW)}};
    const PlanCache plan = GetContainer().Snapshot();
    const TextContext ctx = GetContainer().Context();
    const std::string text = ExportFile(plan, texts, separator, [&](const Entry& e) {
      Entry copy = e;
      bool changed = false;
      std::string type = TypeText(copy, ctx, &changed);
      if (changed) GetContainer().Update(copy);
      return type;
    });
    if (!WriteExportFile(path, text).empty())
      ui::host().message_box(invoking, Load(IDS_WRITE_FAILED), Load(IDS_NAME), ui::MB_OK | ui::MB_ICONWARNING);
    return S_OK;
  }

 private:
  HWND owner_ = 0;
};

HRESULT CRpAllBackgroundMenu::OnCommand(HWND invoking, unsigned command) {
  switch (command) {
    case ID_EXPAND: return owner_->ToggleExpanded();
    case ID_EXPORT: return owner_->ExportTable(invoking);
    case ID_PRINT: return S_OK;
    default: return E_INVALIDARG;
  }
}

}  // namespace

HRESULT CreateRpAllFolder(com::IUnknown* outer, REFIID riid, void** ppv) {
  return CRpAllFolder::create_instance(outer, riid, ppv);
}

}  // namespace frvnumplan
