/*
 * Turns the current system's feature list into rows of a shell folder, then answers the shell's
 * questions about them. A fill in GetPidls reads the features through a service session, filters
 * and sorts them, and writes three records that belong together: the container's rows, HeaderIds
 * and FeatureList. Each item carries just a 16-bit id, so text, image and bold drawing go from the
 * item through AlmId to the stored row. The image also needs FeatureList, and the dialog page
 * needs HeaderIds, both from the same fill as the rows. Menu commands change no rows themselves:
 * they send an update notice, and the next fill shows the result.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>

#include "alm_folder.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/folder_base.h"
#include "ferovan/pidl.h"
#include "ferovan/row_folder.h"
#include "frvfeatures_res.h"
#include "frvtools/converters.h"
#include "frvtools/feature_tables.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "platform/shell/constants.h"
#include "platform/shell/desktop.h"
#include "ui/host.h"

namespace frvfeatures {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::E_FAIL;
using com::REFIID;
using com::S_OK;
using Ferovan::CPidl;
using frvtools::check_call;

const ui::ModuleResources& module_resources() { return frvfeatures_resources(); }

platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvfeatures");
  return channel;
}

// The six payload bytes and the two-byte length in front make the cb of 8 that AlmId demands. Id
// 777 (0x0309), for example, is stored as 'A' 'l' 'm' 1 09 03 on a little-endian machine. The
// caller owns the result and frees it; null means that the item could not be created.
LPITEMIDLIST MakeAlmItem(uint16_t id) {
  uint8_t payload[6] = {'A', 'l', 'm', 1};
  std::memcpy(payload + 4, &id, 2);
  CPidl p;
  if (!p.Create(payload, sizeof payload)) return nullptr;
  return p.Detach();
}

// The length is tested first, so the fixed offsets below stay inside the item: 2 for the tag, 5
// for the version, 6 for the id. A null or foreign item gives nullopt, not an error.
std::optional<uint16_t> AlmId(LPCITEMIDLIST item) {
  if (!item || shell::item_cb(item) != 8) return std::nullopt;
  const auto* bytes = reinterpret_cast<const uint8_t*>(item);
  if (std::memcmp(bytes + 2, "Alm", 3) != 0 || bytes[5] != 1) return std::nullopt;
  uint16_t id;
  std::memcpy(&id, bytes + 6, 2);
  return id;
}

bool& ImportantOnly() {
  static bool on = true;
  return on;
}
// 99999 is above any 16-bit row id, so a group that has not been filled is never chosen by PageOf.
// Before the first fill every row therefore counts to group 1.
std::array<uint32_t, 6>& HeaderIds() {
  static std::array<uint32_t, 6> ids{0, 99999, 99999, 99999, 99999, 99999};
  return ids;
}
std::vector<vs_lminfo_t>& FeatureList() {
  static std::vector<vs_lminfo_t> list;
  return list;
}

// Searches from the last group down and relies on header ids that rise with the group. With
// headers at 0, 2 and 5, row 4 gives {1, 2}: second page, second place. The comparison is strict,
// so header row 2 itself gives {0, 2}.
std::pair<uint16_t, uint16_t> PageOf(uint16_t id) {
  for (int g = 5; g >= 0; --g)
    if (HeaderIds()[static_cast<size_t>(g)] < id)
      return {static_cast<uint16_t>(g), static_cast<uint16_t>(id - HeaderIds()[static_cast<size_t>(g)])};
  // Only row 0 comes here when the first header has id 0, because no id is below it; it opens the
  // first page at place 1.
  return {0, 1};
}

namespace {

// Applied once per fill, before sorting, so a hidden feature reaches neither FeatureList nor the
// rows, whatever ImportantOnly says. ShowDialog does not apply it.
bool Hidden(vs_lm_t lm) {
  static constexpr int kHidden[] = {0, 22, 24, 27, 49, 52, 56, 59, 61, 62, 63, 64, 65, 66, 70, 76, 77, 84};
  return std::find(std::begin(kHidden), std::end(kHidden), static_cast<int>(lm)) != std::end(kHidden);
}

// The result is empty when no number is written to the zeroed buffer; GetPidls leaves such
// features out. strnlen bounds the length even if all eight bytes are filled.
std::string NumberOf(vs_lm_t lm) {
  char text[8] = {};
  FrvGetNrStringFromLm(text, sizeof text, lm);
  return std::string(text, strnlen(text, sizeof text));
}

// The sort value of a number text: "2.05" 205, "2.10" 210.
int SortValue(const std::string& number) {
  const double v = std::atof(number.c_str());
  // The factors lie slightly above 100 and 10 because the cast truncates: 2.05 has no exact binary
  // form, and a product just under 205 would become 204. With 100.1 it is 205.205, which gives
  // 205. Texts shorter than four characters, such as "2.5", have one decimal and give 25.
  return static_cast<int>(v * (number.size() >= 4 ? 100.1 : 10.01));
}

// The features of the system: a session around lminfolist_get.
std::vector<vs_lminfo_t> ReadFeatures() {
  frvtools::TelvoSession session;
  vs_lminfolist_t* list = nullptr;
  const HRESULT hr = session.telvo()->lminfolist_get(&list);
  std::vector<vs_lminfo_t> out;
  if (list && list->vs_lminfolist_t_val)
    out.assign(list->vs_lminfolist_t_val, list->vs_lminfolist_t_val + list->vs_lminfolist_t_len);
  // The array and the list are separate allocations and both belong to the caller. They are
  // released before check_call, since a failed result leaves the function there by an exception.
  if (list) com::CoTaskMemFree(list->vs_lminfolist_t_val);
  com::CoTaskMemFree(list);
  check_call(hr);
  session.end();
  return out;
}

}  // namespace

HRESULT AlmContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  platform::trace(trace_channel(), 4, "CAlmPidlContainer::GetPidls()");
  // A request for folders alone ends here without a service call, as the rows are not folders.
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  ui::WaitCursor wait;
  const com::ULONG version = frvtools::telvo_version();
  std::vector<vs_lminfo_t>& features = FeatureList();
  // Emptied before the read, so that after a failure no features of an earlier system remain in
  // it.
  features.clear();
  try {
    frvtools::as_com_error([&] {
      for (const vs_lminfo_t& r : ReadFeatures())
        if (!Hidden(r.lm)) features.push_back(r);
    });
  } catch (const com::ComError& e) {
    FrvReportError(window, e);
    // The user has already been told, so the folder just appears empty instead of failing a second
    // time.
    return S_OK;
  }
  std::stable_sort(features.begin(), features.end(), [](const vs_lminfo_t& a, const vs_lminfo_t& b) {
    return SortValue(NumberOf(a.lm)) < SortValue(NumberOf(b.lm));
  });
  uint16_t id = 0;
  // The sixth group exists only from interface version 5 on; features numbered 6.xx get no row
  // below that.
  const int groups = version > 4 ? 6 : 5;
  // The id put into the item is also the key of its row, and it advances only after both are
  // stored. A later fill starts at 0 again and overwrites the rows under the same ids.
  auto append = [&](AlmRow row) {
    LPITEMIDLIST item = MakeAlmItem(id);
    if (!item) throw com::ComError(com::E_OUTOFMEMORY);
    items.push_back(item);
    rows_[id++] = std::move(row);
  };
  try {
    for (int g = 1; g <= groups; ++g) {
      // Noted before the header is appended, so it is the header's own id. Groups without features
      // get a header too, which keeps these ids strictly rising for PageOf.
      HeaderIds()[static_cast<size_t>(g - 1)] = id;
      std::string header = ui::load_string(IDS_GROUP_FIRST + g - 1);
      if (header.size() > 200) header.resize(200);
      append({" ", header, VS_LM_NONE});
      std::vector<AlmRow> group;
      for (const vs_lminfo_t& r : features) {
        const std::string number = NumberOf(r.lm);
        // atoi stops at the point, so "2.10" belongs to group 2.
        if (number.empty() || std::atoi(number.c_str()) != g) continue;
        if (ImportantOnly() && !FrvIsImportantLM(r.lm)) continue;
        char text[256] = {};
        FrvGetStringFromAnlagenLM(text, sizeof text, r.lm);
        group.push_back({number, text, r.lm});
      }
      // Compares the number texts, which puts "2.09" before "2.10" because the decimals have equal
      // width. Equal numbers keep their order from FeatureList.
      std::stable_sort(group.begin(), group.end(), [](const AlmRow& a, const AlmRow& b) { return a.number < b.number; });
      for (AlmRow& row : group) append(std::move(row));
    }
  } catch (const com::ComError& e) {
    return e.error();
  }
  return S_OK;
}

// Returns a copy, so the caller can go on using the row after the lock is released or Forget has
// run.
AlmRow AlmContainer::row(uint16_t id) const {
  std::lock_guard hold(lock_);
  auto it = rows_.find(id);
  if (it == rows_.end()) throw NotHeld();
  return it->second;
}

// Afterwards an item from the old fill raises NotHeld in row() until a new fill uses its id again.
void AlmContainer::Forget() {
  std::lock_guard hold(lock_);
  rows_.clear();
  Clear();
}

AlmContainer& CurrentAlmContainer() { return Ferovan::GetCurrentSystemContainer<AlmContainer>(); }

namespace {

class AlmItem : public CPidl {
 public:
  using CPidl::CPidl;
};

struct AlmTraits {
  static const ui::ModuleResources& module_resources() { return frvfeatures::module_resources(); }
  static platform::TraceChannel trace_channel() { return frvfeatures::trace_channel(); }
  using NotHeld = frvfeatures::NotHeld;
  static constexpr unsigned kExploreCommand = 0;  // the rows are no folders
  static constexpr unsigned kOpenCommand = 0;
  static constexpr const char* kViewGroup = "Alm";
  static constexpr bool kAttributesWithoutItems = true;
};

const Ferovan::FolderColumn kColumns[] = {{IDS_COL_NO, 0, 45}, {IDS_COL_FEATURE, 0, 150}};
// image_index returns positions in this array, not resource ids: 2 is IDI_OFF and 3 is IDI_ON.
// Reordering the entries changes the pictures of the rows.
const int kIcons[] = {IDI_FOLDER, IDI_FOLDER_OPEN, IDI_OFF, IDI_ON};
constexpr Ferovan::MenuVerb kVerbs[] = {{"properties", ID_PROPERTIES}, {"print", ID_PRINT}};

class CAlmFolder final : public Ferovan::RowFolder<CAlmFolder, AlmItem, AlmContainer, AlmTraits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"clear_items icons kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid = CLSID_AlmFolder;
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 0x8005}, kListViewExStyle{0, 0x20};
  static const char* class_name() { return "CAlmFolder"; }
  static std::span<const Ferovan::FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kIcons; }
  static std::span<const Ferovan::MenuVerb> item_verbs() { return kVerbs; }

  // A malformed item and an id without a row end in the same NotHeld, so the callers need not tell
  // them apart.
  AlmRow row_of(LPCITEMIDLIST item) {
    const std::optional<uint16_t> id = AlmId(item);
    if (!id) throw NotHeld();
    return GetContainer().row(*id);
  }
  std::string column_text(const AlmItem& item, int column) {
    const AlmRow r = row_of(item.list());
    return column == 0 ? r.number : column == 1 ? r.text : std::string();
  }
  // A feature row: 3 when the feature is on, 2 when off; a header row has no image.
  int image_index(const AlmItem& item) {
    const AlmRow r = row_of(item.list());
    if (r.header()) return -1;
    for (const vs_lminfo_t& f : FeatureList())
      if (f.lm == r.lm) return f.enabled != vs_bool_false ? 3 : 2;
    // A feature that the last fill did not record is shown as off.
    return 2;
  }
  // All rows compare equal: the list keeps the order of the fill.
  int compare(shell::LPARAM, const AlmItem&, const AlmItem&) { return 0; }
  std::string name_of(LPCITEMIDLIST item) { return row_of(item).text; }
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) {
    return requested & (shell::SFGAO_FOLDER | shell::SFGAO_HASSUBFOLDER);
  }
  // Rows and background get the same menu; only the current filter decides between the two
  // resources.
  Ferovan::RowMenuChoice menu_of(const std::vector<CPidl>&, bool) {
    return std::pair{ImportantOnly() ? IDM_IMPORTANT_SHOWN : IDM_ALL_SHOWN, ID_PROPERTIES};
  }

  // Header rows are drawn bold.
  HRESULT OnCustomDraw(Ferovan::NMLVCUSTOMDRAW* draw, LPCITEMIDLIST item, intptr_t* result) override {
    if (!draw || !result) return com::E_POINTER;
    auto scope = Enter();
    // Asking for further notices at both stages leads the list view on to the subitem stage, the
    // only one where the font is set. On Windows the item and subitem notification flags have the
    // same value, so one constant serves both.
    if (draw->dwDrawStage == Ferovan::CDDS_PREPAINT || draw->dwDrawStage == Ferovan::CDDS_ITEMPREPAINT) {
      *result = Ferovan::CDRF_NOTIFYITEMDRAW;
      return S_OK;
    }
    if (draw->dwDrawStage != (Ferovan::CDDS_ITEMPREPAINT | Ferovan::CDDS_SUBITEM)) return com::S_FALSE;
    if (!item) return com::S_FALSE;
    return Traced("OnCustomDraw", [&]() -> HRESULT {
      if (row_of(item).header()) {
        draw->lfWeight = Ferovan::FW_BOLD;
        *result = Ferovan::CDRF_NEWFONT;
      } else {
        *result = Ferovan::CDRF_DODEFAULT;
      }
      return S_OK;
    });
  }

  HRESULT OnMenuCommand(HWND invoking, unsigned command, const std::vector<CPidl>& items, bool background) {
    if (command == ID_PRINT) return S_OK;
    if (command == ID_SWITCH) {
      // The flag is shared by the process, so other folder windows follow it too at their next
      // fill.
      ImportantOnly() = !ImportantOnly();
      Notify(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr);
      return S_OK;
    }
    if (command != ID_PROPERTIES) return com::E_INVALIDARG;
    return InCall([&]() -> HRESULT {
      // {0, 0} stands for no particular row, used for the background menu or an empty selection.
      // With several rows selected, the first one decides page and position.
      std::pair<uint16_t, uint16_t> at{0, 0};
      if (!background && !items.empty()) {
        const std::optional<uint16_t> id = AlmId(items[0].list());
        at = id ? PageOf(*id) : std::pair<uint16_t, uint16_t>{0, 1};
      }
      return ShowDialog(invoking, at.first, at.second, background ? invoking : 0);
    });
  }

  HRESULT clear_items() {
    GetContainer().Forget();
    FeatureList().clear();
    return S_OK;
  }

  static HRESULT create(com::IUnknown* outer, REFIID riid, void** ppv) { return create_instance(outer, riid, ppv); }

 private:
  // Reads the features afresh instead of passing FeatureList, so the dialog gets current states
  // and the hidden features as well. Errors from reading or from SetLmInfoList are reported here
  // and become S_OK, while DoModal's own result goes back to the caller.
  HRESULT ShowDialog(HWND invoking, uint16_t page, uint16_t position, HWND error_owner) {
    com::ComPtr<Ferovan::IFrvLmDialog> dialog;
    HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_LmDialog, &dialog);
    if (com::FAILED(hr)) return hr;
    try {
      frvtools::as_com_error([&] {
        std::vector<vs_lminfo_t> features = ReadFeatures();
        vs_lminfolist_t list{static_cast<u_int>(features.size()), features.data()};
        check_call(dialog->SetLmInfoList(&list, ImportantOnly() ? 1 : 0, 0, position, page));
        // Runs inside the lambda because list only points into features, which must live until the
        // dialog has closed.
        hr = dialog->DoModal(invoking);
      });
    } catch (const com::ComError& e) {
      FrvReportError(error_owner, e);
      return S_OK;
    }
    // Any result other than S_OK, S_FALSE for example, skips the refresh and leaves the rows and
    // their ids as they are.
    if (hr != S_OK) return hr;
    Notify(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr);
    return S_OK;
  }
};

}  // namespace

HRESULT CreateAlmFolder(com::IUnknown* outer, REFIID riid, void** ppv) { return CAlmFolder::create(outer, riid, ppv); }

}  // namespace frvfeatures
