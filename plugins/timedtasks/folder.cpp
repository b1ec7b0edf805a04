// The timed-task folder: the report rows of report.cpp kept per system beside their items, drawn
// with bold headings and rules, and the commands that open the dialogs fitting a row's kind.
#include <map>
#include <span>
#include <vector>

#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/guards.h"
#include "ferovan/row_folder.h"
#include "ferovan/tagged_item.h"
#include "frvtimedtasks_res.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/system.h"
#include "frvtools/service_calls.h"
#include "frvtop/system_info_dialog.h"
#include "platform/shell/constants.h"
#include "timedtasks.h"
#include "ui/host.h"

namespace frvtimedtasks {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::S_FALSE;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::FolderColumn;
using shell::HWND;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;

const ui::ModuleResources& module_resources() { return frvtimedtasks_resources(); }

// The channel is registered on the first call and kept for later ones. Being local to the
// function, it is ready when module.cpp asks for it during static initialisation, whatever order
// the files are initialised in.
platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvtimedtasks");
  return channel;
}

namespace {

// GetPidls writes this tag into an item and RowNumber checks it. The key beside it is a uint16_t
// in both places, so the two must change together.
constexpr char kTag[] = "ZTG";

// Thrown when the container holds no row for an item of this folder.
class NotHeld : public Ferovan::CPidlContainer::e_unknown_pidl {};

// A null item, or one that does not carry this folder's tag, is refused before a row number is
// read from it.
uint16_t RowNumber(LPCITEMIDLIST item) {
  if (!item || !Ferovan::IsTaggedItem(item, kTag, sizeof(uint16_t))) throw NotHeld();
  return Ferovan::TaggedItemKey<uint16_t>(item, kTag);
}

// With `exactly_one` set, vs_bool_true alone counts as on; otherwise every value but vs_bool_false
// does. A call that succeeds without an answer counts as off.
bool FeatureOn(telvo::ITelvo* telvo, vs_lm_t feature, bool exactly_one) {
  vs_lminfo_t* info = nullptr;
  const HRESULT hr = telvo->lminfo_get(&feature, &info);
  // The guard takes the answer before check_call can throw, so the memory is freed on failure too.
  Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(info);
  frvtools::check_call(hr);
  if (!info) return false;
  return exactly_one ? info->enabled == vs_bool_true : info->enabled != vs_bool_false;
}

// The reads of one filling, each in a session of its own; a failure is thrown.
ReportInput ReadReport() {
  ReportInput in;
  const com::ULONG version = frvtools::telvo_version_or(0);
  in.version = version;
  in.offline = FrvIsOffline();
  if (version > 2) {
    frvtools::TelvoSession session;
    // The second feature is asked for only when the first is on. Both must be on for the report to
    // look at tenants 1 to 4 instead of tenant 1 alone.
    in.tenant_mode = FeatureOn(session.telvo(), VS_LM_FIRMENTRENNUNG, true) &&
                     FeatureOn(session.telvo(), VS_LM_ANRUFVERT_JE_FIRMA, false);
    session.end();
  }
  if (!in.offline) {
    frvtools::TelvoSession session;
    unsigned int* clock = nullptr;
    const HRESULT hr = session.telvo()->time_get(&clock);
    Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(clock);
    frvtools::check_call(hr);
    // The clock is taken as a signed 32-bit value before it is widened, so 4294967295 becomes -1.
    // A missing answer becomes 0.
    in.clock = clock ? static_cast<int64_t>(static_cast<int32_t>(*clock)) : 0;
    session.end();
  }
  frvtools::TelvoSession session;
  // This one sequence serves all sections: BuildReport looks up its trunk, DDI, variant and reset
  // tasks in it.
  in.tasks = frvtimedtaskdlg::ReadTimedTasks(session, VS_ZTRGTYP_NONE, nullptr);
  session.end();
  return in;
}

// Holds the rows of the last successful filling under their position in the report. An item
// carries just that position, so after a refill it stands for the row now at its number, or for
// none if the list has become shorter.
class CZtrgPidlContainer final : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, com::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
    ui::WaitCursor wait;
    std::vector<TaskRow> rows;
    try {
      // The report goes into a local vector first, so a failed read leaves rows_ as it was.
      frvtools::as_com_error([&] { rows = BuildReport(ReadReport()); });
    } catch (const com::ComError& e) {
      return frvtools::report_failure(trace_channel(), window, e);
    }
    rows_.clear();
    for (uint16_t n = 0; n < rows.size(); ++n) {
      // Item n and rows_[n] are made in the same pass; the shared number is the whole link between
      // them.
      LPITEMIDLIST item = Ferovan::MakeTaggedItem(kTag, n);
      if (!item) return com::E_OUTOFMEMORY;
      items.push_back(item);
      rows_[n] = std::move(rows[n]);
    }
    return S_OK;
  }

  // Returns a copy, so the caller can go on using the row after the lock is released or the map
  // refilled.
  TaskRow Row(uint16_t number) const {
    std::lock_guard hold(lock_);
    auto it = rows_.find(number);
    if (it == rows_.end()) throw NotHeld();
    return it->second;
  }

 private:
  std::map<uint16_t, TaskRow> rows_;
};

class ZtrgItem : public CPidl {
 public:
  using CPidl::CPidl;
};

struct ZtrgTraits {
  static const ui::ModuleResources& module_resources() { return frvtimedtasks::module_resources(); }
  static platform::TraceChannel trace_channel() { return frvtimedtasks::trace_channel(); }
  using NotHeld = frvtimedtasks::NotHeld;
  static constexpr unsigned kExploreCommand = 0;  // the rows open nothing by themselves
  static constexpr unsigned kOpenCommand = 0;
  static constexpr const char* kViewGroup = "";
  static constexpr bool kAttributesWithoutItems = false;
};

// The position in this table is the column number that column_text switches on; a new column needs
// its case there.
const FolderColumn kColumns[] = {
    {IDS_COL_TASK, 0, 200}, {IDS_COL_TIME, 0, 50}, {IDS_COL_FROM, 0, 120}, {IDS_COL_TO, 0, 120}};
constexpr Ferovan::MenuVerb kVerbs[] = {{"groups", ID_GROUPS}, {"properties", ID_PROPERTIES}};

// S_FALSE is itself a success code, so FAILED would not separate OK and Cancel from other success
// codes. Those others are handed back to the caller without a refresh.
bool IsDialogResult(HRESULT hr) { return hr == S_OK || hr == S_FALSE; }

// Texts, drawing and menus go from an item through row_of to the current TaskRow. The row's kind
// chooses the menu in menu_of and, when a command runs, the dialog in OnMenuCommand. The time and
// timed-task dialogs end in SHCNE_UPDATEDIR, the one event OnChange passes on to the base.
class CZtrgFolder final : public Ferovan::RowFolder<CZtrgFolder, ZtrgItem, CZtrgPidlContainer, ZtrgTraits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_heading is_separator kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid = CLSID_ZtrgFolder;
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 0x8005}, kListViewExStyle{0, 0x20};
  static const char* class_name() { return "CZtrgFolder"; }
  static std::span<const FolderColumn> columns() { return kColumns; }
  static std::span<const Ferovan::MenuVerb> item_verbs() { return kVerbs; }

  TaskRow row_of(LPCITEMIDLIST item) { return GetContainer().Row(RowNumber(item)); }

  std::string column_text(const ZtrgItem& item, int column) {
    const TaskRow r = row_of(item.list());
    switch (column) {
      case 0: return r.name;
      case 1: return r.time;
      case 2: return r.from;
      default: return r.to;
    }
  }
  int image_index(const ZtrgItem& item) {
    // The row is fetched just for the exception: an item the list no longer holds must fail here
    // as it does for its texts.
    row_of(item.list());
    return 0;
  }
  // The report keeps its order whatever column is sorted: row numbers only.
  int compare(shell::LPARAM, const ZtrgItem& a, const ZtrgItem& b) {
    // The numbers are compared without a lookup, so two items can be ordered even after their rows
    // are gone. Row 5 against row 3 gives 1.
    const uint16_t x = RowNumber(a.list()), y = RowNumber(b.list());
    return x < y ? -1 : x > y ? 1 : 0;
  }
  std::string name_of(LPCITEMIDLIST item) { return row_of(item).name; }
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) { return requested & shell::SFGAO_FOLDER; }

  // The pair names a menu and its default command; nullopt offers none. When several items are
  // selected, the first one decides.
  Ferovan::RowMenuChoice menu_of(const std::vector<CPidl>& items, bool background) {
    if (background) return std::pair{IDM_ITEM, ID_PROPERTIES};
    if (items.empty()) return std::nullopt;
    // The lookup stands outside the try block below, which is meant for a failing version query.
    const uint32_t kind = row_of(items[0].list()).kind;
    com::ULONG version = 0;
    try {
      version = frvtools::telvo_version();
    } catch (const com::ComError& e) {
      FrvReportError(0, e);  // shown; the row then offers no command
      return std::nullopt;
    }
    // Below version 2 the kind plays no part, and 0 stands where the other answers name a default
    // command.
    if (version < 2) return std::pair{IDM_ITEM, 0u};
    switch (kind) {
      case kDateTime:
        if (FrvIsOffline()) return std::nullopt;
        return std::pair{IDM_ITEM, ID_PROPERTIES};
      case kTrunk:
      // Tenants 1 to 4 have four consecutive kinds. The same range is written out in OpenTasks and
      // produced by variants() in report.cpp, so the three must agree.
      case kVariantTenant1:
      case kVariantTenant1 + 1:
      case kVariantTenant1 + 2:
      case kVariantTenant1 + 3:
      case kReset:
        return std::pair{IDM_ITEM, ID_PROPERTIES};
      case kDdi:
        return std::pair{IDM_ITEM_GROUPS, ID_GROUPS};
      default:
        return std::nullopt;
    }
  }

  HRESULT OnMenuCommand(HWND invoking, unsigned command, const std::vector<CPidl>& items, bool background) {
    return InCall([&]() -> HRESULT {
      // The folder's own menu has no row to go by, so kTrunk is passed to get start page 0,
      // whatever the command.
      if (background) return OpenTasks(invoking, kTrunk);
      if (items.empty()) return E_INVALIDARG;
      // An item the list no longer holds (refilled after the menu was built) opens nothing.
      uint32_t kind = 0;
      try {
        kind = row_of(items[0].list()).kind;
      } catch (const Ferovan::CPidlContainer::e_unknown_pidl&) {
        platform::trace(trace_channel(), 1, "CZtrgContextMenu::InvokeCommand: unknown pidl");
        return E_FAIL;
      }
      if (command == ID_GROUPS) return OpenGroups(invoking);
      if (command != ID_PROPERTIES) return E_INVALIDARG;
      if (kind == kDateTime) {
        // Offline the dialog is skipped, yet the refresh is still sent and the command succeeds.
        if (!FrvIsOffline()) {
          com::ComPtr<com::IUnknown> unknown;
          com::ComPtr<Ferovan::IFrvDialog> dialog;
          if (com::FAILED(com::CoCreateInstance(CLSID_FrvTimeDialog, nullptr, com::CLSCTX_INPROC_SERVER,
                                                com::IUnknown::iid, unknown.put_void())) ||
              !unknown || com::FAILED(unknown->QueryInterface(Ferovan::IFrvDialog::iid, dialog.put_void())) || !dialog)
            return E_FAIL;
          // A failing dialog returns before Notify, so the list is not refreshed for it.
          const HRESULT hr = dialog->DoModal(invoking);
          if (!IsDialogResult(hr)) return hr;
        }
        Notify(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr);
        return S_OK;
      }
      return OpenTasks(invoking, kind);
    });
  }

  bool is_heading(LPCITEMIDLIST item) { return IsHeading(row_of(item)); }
  bool is_separator(LPCITEMIDLIST item) { return IsSeparator(row_of(item)); }

  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    if (static_cast<uint32_t>(event) != shell::SHCNE_UPDATEDIR) return E_INVALIDARG;
    return RowFolder::OnChange(event, item1, item2);
  }

  static HRESULT create(com::IUnknown* outer, com::REFIID riid, void** ppv) { return create_instance(outer, riid, ppv); }

 private:
  // The timed-task dialog on the page and tenant of `kind`; the list is refreshed after OK and
  // Cancel alike.
  HRESULT OpenTasks(HWND owner, uint32_t kind) {
    com::ComPtr<Ferovan::IFrvZtrgDialog> dialog;
    HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_FrvZtrgDialog, &dialog);
    if (com::FAILED(hr)) return hr;
    // Translates the kind into a start page, and for call variants into a tenant: kVariantTenant1
    // + 2 opens page 2 with tenant 3. A kind outside these branches leaves both unset.
    if (kind == kTrunk) {
      dialog->SetStartPage(0);
    } else if (kind == kDdi) {
      dialog->SetStartPage(1);
    } else if (kind >= kVariantTenant1 && kind <= kVariantTenant1 + 3) {
      dialog->SetStartPage(2);
      dialog->SetTenant(static_cast<int32_t>(kind - kVariantTenant1 + 1));
    } else if (kind == kReset) {
      dialog->SetStartPage(3);
    }
    hr = dialog->DoModal(owner);
    if (!IsDialogResult(hr)) return hr;
    Notify(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr);
    return S_OK;
  }
  // The DDI-barring groups dialog; its answer unchanged, no refresh.
  HRESULT OpenGroups(HWND owner) {
    com::ComPtr<Ferovan::IFrvDwspDialog> dialog;
    const HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_DwspDialog, &dialog);
    if (com::FAILED(hr)) return hr;
    return dialog->DoModal(owner);
  }
};

}  // namespace

HRESULT CreateZtrgFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  // The result is cleared first, so a caller refused for aggregation finds null there and no stale
  // pointer.
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return CZtrgFolder::create(outer, riid, ppv);
}

}  // namespace frvtimedtasks
