// The external system-features folder: the system features that matter for external traffic
// under the two register headings (bold rows), each with its feature code and whether it is on;
// Properties opens the system-feature dialog at the register and row of the selection. Also the
// external-lines folder, which lists nothing yet.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/guards.h"
#include "ferovan/item_menu.h"
#include "ferovan/row_folder.h"
#include "ferovan/tagged_item.h"
#include "frvtools/converters.h"
#include "frvtools/error.h"
#include "frvtools/feature_tables.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/service_calls.h"
#include "lines.h"
#include "platform/shell/constants.h"

namespace frvlines {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_NOTIMPL;
using com::E_POINTER;
using com::REFIID;
using com::S_FALSE;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::CPidlContainer;

namespace {

// A heading row holds this single space as its number. is_heading and GetListViewItem both compare
// against it to tell headings from feature rows, so a feature's code text must never equal it.
constexpr char kHeadingText[] = " ";

// An item carries only the tag and a 16-bit row number, not the feature. It has meaning only
// together with the rows_ map filled by the listing that made it.
bool is_row_item(LPCITEMIDLIST pidl) { return Ferovan::IsTaggedItem(pidl, "Lme", sizeof(uint16_t)); }
uint16_t row_of(LPCITEMIDLIST pidl) { return Ferovan::TaggedItemKey<uint16_t>(pidl, "Lme"); }
LPITEMIDLIST make_row(uint16_t row) { return Ferovan::MakeTaggedItem("Lme", row); }

// The features of the system listed last, and the row of the second register heading; shared by
// every system's folder (they describe the system whose folder was filled last).
struct FeatureList {
  // Each pair is the on/off state, then the feature.
  std::vector<std::pair<bool, vs_lm_t>> features;
  // The start value lies above every 16-bit row number, so until a listing sets it each row counts
  // as belonging to the first register.
  unsigned second_heading = 99999;
};
FeatureList& feature_list() {
  static FeatureList list;
  return list;
}

std::string code_text(vs_lm_t lm) {
  char text[64] = {};
  FrvGetNrStringFromLm(text, sizeof text, lm);
  return text;
}
// The sort value of a feature-code text: longer than 3 characters its value times 100, else times 10.
long long code_value(const std::string& text) {
  // By this rule "1.5" gives 15, "2.1" gives 21 and "1.05" gives 105, so within a register the
  // short codes come before the long ones. A text that does not start with a number gives 0.
  const double v = std::strtod(text.c_str(), nullptr);
  return static_cast<long long>(v * (text.size() > 3 ? 100 : 10));
}

class CLmextPidl : public CPidl {
 public:
  using CPidl::CPidl;
};

class CLmextPidlContainer : public CPidlContainer {
 public:
  struct Texts {
    std::string number, name, third;
  };

  // Works in two stages: the server's list is filtered into the shared feature list and sorted by
  // code, then each register's heading and its features become numbered rows. Row number, rows_
  // key and display position are the same value.
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    // Rows count as non-folders. A request for folders alone succeeds with nothing added and
    // leaves the rows of the previous listing in place.
    if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
    rows_.clear();
    FeatureList& shared = feature_list();
    try {
      frvtools::TelvoSession session;
      vs_lminfolist_t* list = nullptr;
      frvtools::check_call(session.telvo()->lminfolist_get(&list));
      // Frees the server's list when the try block is left, by an exception too; the loop below
      // copies what it needs before that.
      Ferovan::CAutoCoTaskMemFreeVarArray<vs_lminfolist_t> guard(list);
      // With the fallback 0 the version test below also drops VS_LM_AL_ERDEN.
      com::ULONG version = frvtools::telvo_version_or(0);
      session.end();
      // Cleared only after the call has succeeded, so a failed call leaves the earlier shared
      // features as they were.
      shared.features.clear();
      for (u_int i = 0; list && i < list->vs_lminfolist_t_len; ++i) {
        const vs_lminfo_t& r = list->vs_lminfolist_t_val[i];
        if (r.lm == VS_LM_NONE || r.lm == VS_LM_AS_HKZ_NACH_TLN_SAS) continue;
        if (version < 5 && r.lm == VS_LM_AL_ERDEN) continue;
        shared.features.emplace_back(r.enabled != 0, r.lm);
      }
    } catch (const com::ComError& e) {
      // The user has been told here, so the listing itself succeeds, as an empty folder.
      FrvReportError(window, e);
      return S_OK;
    }
    // Stable, so features with the same sort value keep the order in which the server sent them.
    std::stable_sort(shared.features.begin(), shared.features.end(), [](const auto& a, const auto& b) {
      return code_value(code_text(a.second)) < code_value(code_text(b.second));
    });
    uint16_t next = 0;
    auto add = [&](Texts texts) {
      LPITEMIDLIST item = make_row(next);
      // The item is made before anything is stored, so a failed allocation adds no row and uses up
      // no number.
      if (!item) return false;
      rows_[next++] = std::move(texts);
      items.push_back(item);
      return true;
    };
    // With three features shown in register 1, its heading is row 0, the features are rows 1 to 3,
    // and the heading of register 2 is row 4.
    for (int reg : {1, 2}) {
      char heading[128] = {};
      FrvGetRegisterNameFromID(heading, sizeof heading, reg);
      // Must be read before add() advances next, so that it names the heading itself and not the
      // row after it.
      if (reg == 2) shared.second_heading = next;
      if (!add({kHeadingText, heading, ""})) return com::E_OUTOFMEMORY;
      for (const auto& [enabled, lm] : shared.features) {
        const std::string code = code_text(lm);
        // atoi stops at the first non-digit, so "1.05" belongs to register 1. A feature left out
        // here gets no row but stays in the shared list.
        if (std::atoi(code.c_str()) != reg || !FrvIsImportantLM(lm)) continue;
        char name[256] = {};
        FrvGetStringFromAnlagenLM(name, sizeof name, lm);
        if (!add({code, name, ""})) return com::E_OUTOFMEMORY;
      }
    }
    return S_OK;
  }

  // Returns a copy, so the caller can use the texts after the lock is released. A row number that
  // the last listing did not make throws.
  Texts Find(LPCITEMIDLIST pidl) const {
    const uint16_t row = row_of(pidl);
    std::lock_guard hold(lock_);
    auto it = rows_.find(row);
    if (it == rows_.end()) throw e_unknown_pidl();
    return it->second;
  }
  void ClearAll() {
    std::lock_guard hold(lock_);
    Clear();
    rows_.clear();
  }

 private:
  std::map<uint16_t, Texts> rows_;
};

// Opens the system-feature dialog: from a row at its register and position, from the folder
// background (no row) at the first register's start; refreshes the folder after OK.
HRESULT open_feature_dialog(HWND invoking, std::optional<uint16_t> row, shell::IShellFolder* folder) {
  ComPtr<Ferovan::IFrvLmDialog> dialog;
  HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_LmDialog, &dialog);
  if (com::FAILED(hr)) return hr;
  // The position counts from the register's heading, so 1 is the first feature. If the second
  // heading is row 4, row 6 gives page 1, position 2, and row 3 gives page 0, position 3. Row 0,
  // the first heading, is raised to position 1; without a row both values stay 0.
  uint16_t page = 0, position = 0;
  if (row) {
    const unsigned second = feature_list().second_heading;
    if (*row > second) {
      page = 1;
      position = static_cast<uint16_t>(*row - second);
    } else {
      position = *row > 0 ? *row : 1;
    }
  }
  try {
    // The list is fetched anew, so the dialog starts from the server's present state and not from
    // what the folder last showed.
    frvtools::TelvoSession session;
    vs_lminfolist_t* list = nullptr;
    frvtools::check_call(session.telvo()->lminfolist_get(&list));
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_lminfolist_t> guard(list);
    // Ended before the modal dialog runs, so no session stays open while the user is thinking.
    session.end();
    vs_lminfolist_t empty{};
    hr = dialog->SetLmInfoList(list ? list : &empty, 1, 1, position, page);
    // Thrown so that a refusal by the dialog is reported by the same handler as a failed server
    // call.
    if (com::FAILED(hr)) throw FrvComError::from_thread(hr);
  } catch (const com::ComError& e) {
    FrvReportError(invoking, e);
    return e.error();
  }
  hr = dialog->DoModal(invoking);
  // Any result but S_OK, success codes included, goes back to the caller without a refresh.
  if (hr != S_OK) return hr;
  ComPtr<Ferovan::IFrvShellChangeNotify> notify;
  // The refresh is optional: without a folder, or with one that lacks this interface, the result
  // is still S_OK.
  if (folder) folder->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void());
  if (notify) notify->OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr, nullptr);
  return S_OK;
}

const Ferovan::MenuVerb kFeatureVerbs[] = {{"print", ID_PRINT}, {"properties", ID_FEATURE_PROPERTIES}};

// The menu of selected rows (and, without rows, of the folder background).
class CLmextContextMenu final : public Ferovan::CItemMenu<CLmextContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return kFeatureVerbs; }
  static const ui::ModuleResources& module_resources() { return frvlines::module_resources(); }
  explicit CLmextContextMenu(bool background) : background_(background) {}

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    // When only the default command is wanted, as on a double-click, a row offers none, and
    // success with an untouched menu says so.
    if (!background_ && (flags & shell::CMF_DEFAULTONLY)) return S_OK;
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_FEATURES, first,
                                       Ferovan::kMenuCommandBase);
    // Shifts the resource's command id into the range the caller reserved, which starts at first.
    if (com::SUCCEEDED(hr) && background_) menu.set_default(first + ID_FEATURE_PROPERTIES - Ferovan::kMenuCommandBase);
    return hr;
  }
  HRESULT OnCommand(HWND invoking, unsigned command) {
    if (command == ID_PRINT) return S_OK;
    if (command != ID_FEATURE_PROPERTIES) return E_INVALIDARG;
    std::optional<uint16_t> row;
    // Only the first selected item counts. In the background menu, or with an item of another
    // kind, row stays empty.
    if (!background_ && !Items().empty() && is_row_item(Items()[0].list())) row = row_of(Items()[0].list());
    return open_feature_dialog(invoking, row, Folder());
  }
  HRESULT GetCommandString(uintptr_t, uint32_t, uint32_t*, char*, uint32_t) override { return E_NOTIMPL; }

 private:
  bool background_;
};

const Ferovan::FolderColumn kFeatureColumns[] = {{IDS_COL_LM_NUMBER, 0, 80}, {IDS_COL_LM_FEATURE, 0, 150}};
// The order matters: GetListViewItem uses 0 for off and 1 for on as indexes into this list.
const int kFeatureIcons[] = {IDI_FEATURE_OFF, IDI_FEATURE_ON};

class CLmextFolder final : public Ferovan::RowFolder<CLmextFolder, CLmextPidl, CLmextPidlContainer, LinesFolderTraits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"create_item_menu create_background_menu clear_items is_heading icons kNoItemIcon kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid = com::make_guid("A307136E-06BD-11D3-AD86-00E02935D8C8");
  static constexpr bool kNoItemIcon = true;
  static const char* class_name() { return "CLmextFolder"; }
  static std::span<const Ferovan::FolderColumn> columns() { return kFeatureColumns; }
  static std::span<const int> icons() { return kFeatureIcons; }
  // Report view, single selection, a header that does not sort; full-row selection.
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 0x8005};
  static constexpr Ferovan::ListViewStyle kListViewExStyle{0, 0x20};

  std::string column_text(const CLmextPidl& item, int column) {
    const auto texts = GetContainer().Find(item.list());
    return column == 0 ? texts.number : column == 1 ? texts.name : std::string();
  }
  int image_index(const CLmextPidl&) { return 0; }  // GetListViewItem below draws the rows
  int compare(platform::shell::LPARAM, const CLmextPidl&, const CLmextPidl&) { return 0; }  // rows stay in list order
  // The register headings are drawn bold.
  bool is_heading(LPCITEMIDLIST item) { return GetContainer().Find(item).number == kHeadingText; }
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) {
    return requested & (shell::SFGAO_FOLDER | shell::SFGAO_HASSUBFOLDER);
  }
  std::string name_of(LPCITEMIDLIST) { throw com::ComError(E_NOTIMPL); }  // the rows have no names

  HRESULT create_item_menu(Ferovan::ULONG count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
    return Ferovan::CreateItemMenu<CLmextContextMenu>(AsShellFolder(), AbsoluteList().list(), count, items, riid, ppv, false);
  }
  HRESULT create_background_menu(REFIID riid, void** ppv) {
    // The final true marks the background menu, which has no items, makes Properties its default
    // and opens the dialog without a row.
    return Ferovan::CreateItemMenu<CLmextContextMenu>(AsShellFolder(), AbsoluteList().list(), 0, nullptr, riid, ppv, true);
  }

  HRESULT GetListViewItem(LPCITEMIDLIST item, Ferovan::LVITEMA* out, uintptr_t) override {
    if (!out) return E_POINTER;
    auto scope = Enter();
    return Guarded([&] {
      const auto texts = GetContainer().Find(item);
      // Heading rows leave iImage as the caller set it.
      if ((out->mask & Ferovan::LVIF_IMAGE) && texts.number != kHeadingText) {
        // A row stores no feature value, so the feature is found again from its displayed name.
        // The name must therefore stay exactly as FrvGetStringFromAnlagenLM wrote it in GetPidls.
        const vs_lm_t lm = FrvGetAnlagenLMFromString(texts.name.c_str());
        out->iImage = 0;
        // The state comes from the shared list, not from the row; a feature missing there keeps
        // the "off" image.
        for (const auto& [enabled, feature] : feature_list().features)
          if (feature == lm) {
            out->iImage = enabled ? 1 : 0;
            break;
          }
      }
      if ((out->mask & Ferovan::LVIF_TEXT) && out->cchTextMax > 0) {
        const std::string& text = out->iSubItem == 0 ? texts.number : out->iSubItem == 1 ? texts.name : texts.third;
        Ferovan::CopyTextTo(text, out->pszText, static_cast<size_t>(out->cchTextMax));
      }
      return S_OK;
    });
  }

  HRESULT InstallFolderMenus(Ferovan::HMENU, uint32_t, uint32_t, uint32_t*) override { return S_OK; }

  // The rows go with the system's feature list they were made from.
  HRESULT clear_items() {
    GetContainer().ClearAll();
    feature_list().features.clear();
    return S_OK;
  }

  HRESULT OnChange(int32_t event, LPCITEMIDLIST, LPCITEMIDLIST) override {
    // The event open_feature_dialog sends after OK is the one accepted here; the item lists are
    // ignored, since the whole folder is announced as changed.
    if (static_cast<uint32_t>(event) != shell::SHCNE_UPDATEDIR) return E_INVALIDARG;
    return AnnounceFolderChange();
  }
};

}  // namespace

// Reached through CExternFolder::ChildOf for the built-in features folder; no outer object is
// passed on.
HRESULT CreateLmextFolder(REFIID riid, void** ppv) { return CLmextFolder::create_instance(nullptr, riid, ppv); }

}  // namespace frvlines
