// The folder "Service parameter": the service number, the time-out for service connections and,
// when the system admits service calls only from listed numbers, a separator row and those
// numbers. Its menus open the properties, password and message-dialer sheets.
#include <cstring>
#include <map>
#include <mutex>
#include <span>
#include <utility>

#include "ferovan/container.h"
#include "ferovan/row_folder.h"
#include "ferovan/tagged_item.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/service_calls.h"
#include "platform/shell/constants.h"
#include "serviceparams.h"
#include "ui/host.h"

namespace frvserviceparams {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::REFIID;
using com::S_OK;
using Ferovan::CPidl;
using shell::HWND;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;

// ---- items

LPITEMIDLIST MakeItem(uint16_t number) { return Ferovan::MakeTaggedItem(kTag, number); }

// The tag and size are tested before the key is read, so an item of another kind gives nothing
// instead of a number taken from foreign bytes.
std::optional<uint16_t> ItemNumber(LPCITEMIDLIST item) {
  if (!Ferovan::IsTaggedItem(item, kTag, sizeof(uint16_t))) return std::nullopt;
  return Ferovan::TaggedItemKey<uint16_t>(item, kTag);
}

// Maps a list row back to its slot among the sixteen entries. Rows count the enabled entries only,
// so the two differ once a slot is disabled: with slots 0, 3 and 5 enabled, item kItemSeparator +
// 2 starts with wanted 2, slot 0 lowers it to 1, slot 3 to 0, and 3 is returned. Items up to the
// separator and items past the last enabled entry give 0, so a result of 0 does not prove that
// slot 0 was meant.
int EntryOfItem(const vs_servicernrinfovec_t& numbers, uint16_t item) {
  if (item <= kItemSeparator) return 0;
  int wanted = item - kItemSeparator;  // the wanted-th enabled entry
  for (int i = 0; i < 16; ++i)
    if (numbers.srnr[i].enabled && --wanted == 0) return i;
  return 0;
}

namespace {

// Thrown when the container does not hold an item of its own kind.
class NotHeld : public Ferovan::CPidlContainer::e_unknown_pidl {};

struct Row {
  std::string name, contents;
};

// An item carries only its number; the texts stay here under that number. A row can therefore be
// drawn only while rows_ still has its entry.
class SpmContainer final : public Ferovan::CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    platform::trace(trace_channel(), 4, "CSpmPidlContainer::GetPidls()");
    // A look for sub-folders only (the tree's) lists none and keeps the rows the list shows.
    if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
    {
      // The lock ends with this block: the system is read without it, and Add takes it again for
      // each row. Until a row is added again, row() throws NotHeld for it.
      std::lock_guard hold(lock_);
      rows_.clear();
    }
    ui::WaitCursor wait;
    try {
      frvtools::as_com_error([&] {
        const com::ULONG version = frvtools::telvo_version();
        const ServiceParameters params = ReadServiceParameters();
        std::string number = FieldText(params.record.srnr.tlnrnr, 4);
        if (version >= 13 && (params.record.activemodem & 1))
          number += " (" + ui::load_string(IDS_DTMF) + ")";
        Add(items, 0, ui::load_string(IDS_SERVICE_NUMBER), number);
        Add(items, 1, ui::load_string(IDS_TIMEOUT), std::to_string(params.record.timeout / 60));
        // This return leaves only the lambda, so the listing still succeeds with the first two
        // rows. The version is tested first, so ReadServiceCheck is not called below version 2.
        if (version < 2 || !ReadServiceCheck().enabled) return;
        const vs_servicernrinfovec_t numbers = ReadServiceNumbers();
        Add(items, kItemSeparator, "-", "-");
        // Numbers run on without gaps over the enabled entries, in table order; EntryOfItem relies
        // on exactly this.
        uint16_t next = kItemSeparator + 1;
        for (const vs_servicernrinfo_t& entry : numbers.srnr) {
          if (!entry.enabled) continue;
          // Only the first listed number carries the caption; the rows below it have an empty
          // name.
          Add(items, next, next == kItemSeparator + 1 ? ui::load_string(IDS_CALL_ID) : std::string(),
              FieldText(entry.rnr.zielrnr, sizeof entry.rnr.zielrnr));
          ++next;
        }
        // An unchanged counter means that no entry was enabled. The placeholder then takes the
        // number the first entry would have had.
        if (next == kItemSeparator + 1)
          Add(items, next, ui::load_string(IDS_CALL_ID), ui::load_string(IDS_NO_NUMBER));
      });
    } catch (const com::ComError& e) {
      return frvtools::report_failure(trace_channel(), window, e);
    }
    return S_OK;
  }

  // Returns a copy, since a reference into the map could dangle once the lock is released and
  // GetPidls clears the rows.
  Row row(uint16_t number) const {
    std::lock_guard hold(lock_);
    auto it = rows_.find(number);
    if (it == rows_.end()) throw NotHeld();
    return it->second;
  }

 private:
  void Add(std::vector<LPITEMIDLIST>& items, uint16_t number, std::string name, std::string contents) {
    LPITEMIDLIST item = MakeItem(number);
    if (!item) throw com::ComError(com::E_OUTOFMEMORY);
    items.push_back(item);
    std::lock_guard hold(lock_);
    rows_[number] = {std::move(name), std::move(contents)};
  }

  std::map<uint16_t, Row> rows_;
};

class SpmItem : public CPidl {
 public:
  using CPidl::CPidl;
};

struct SpmTraits {
  static const ui::ModuleResources& module_resources() { return frvserviceparams::module_resources(); }
  static platform::TraceChannel trace_channel() { return frvserviceparams::trace_channel(); }
  using NotHeld = frvserviceparams::NotHeld;
  static constexpr unsigned kExploreCommand = 0;  // the rows are no folders
  static constexpr unsigned kOpenCommand = 0;
  static constexpr const char* kViewGroup = "Spm";
  static constexpr bool kAttributesWithoutItems = true;
};

const Ferovan::FolderColumn kColumns[] = {{IDS_COL_NAME, 0, 180}, {IDS_COL_CONTENTS, 0, 180}};
constexpr Ferovan::MenuVerb kVerbs[] = {
    {"print", ID_PRINT}, {"password", ID_PASSWORD}, {"msgdialer", ID_MSGDIALER}, {"properties", ID_PROPERTIES}};

class CSpmFolder final : public Ferovan::RowFolder<CSpmFolder, SpmItem, SpmContainer, SpmTraits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_separator kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid = CLSID_OstivaConfigureServiceparameter;
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 0x8004};
  static constexpr Ferovan::ListViewStyle kListViewExStyle{0, 0x20};
  static const char* class_name() { return "CSpmFolder"; }
  static std::span<const Ferovan::FolderColumn> columns() { return kColumns; }
  static std::span<const Ferovan::MenuVerb> item_verbs() { return kVerbs; }

  // Both an item of another kind and a number without a stored row end in NotHeld.
  Row row_of(LPCITEMIDLIST item) {
    const std::optional<uint16_t> number = ItemNumber(item);
    if (!number) throw NotHeld();
    return GetContainer().row(*number);
  }
  std::string column_text(const SpmItem& item, int column) {
    const Row r = row_of(item.list());
    if (is_separator(item.list())) return {};  // drawn as a rule
    return column == 0 ? r.name : r.contents;
  }
  // The lookup is made only for its exception: an item that is not held throws, and every held row
  // has image 0.
  int image_index(const SpmItem& item) {
    row_of(item.list());
    return 0;
  }
  // Decided by the stored name, not by the item number, so the "-" given to the separator in
  // GetPidls must stay as it is.
  bool is_separator(LPCITEMIDLIST item) { return row_of(item).name == "-"; }
  // Ordering by item number alone keeps the sequence in which GetPidls numbered the rows, with the
  // listed numbers after the separator. An item of another kind counts as 0.
  int compare(shell::LPARAM, const SpmItem& a, const SpmItem& b) {
    const uint16_t x = ItemNumber(a.list()).value_or(0), y = ItemNumber(b.list()).value_or(0);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  std::string name_of(LPCITEMIDLIST item) { return row_of(item).name; }
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) {
    return requested & (shell::SFGAO_FOLDER | shell::SFGAO_HASSUBFOLDER | shell::SFGAO_HASPROPSHEET);
  }
  Ferovan::RowMenuChoice menu_of(const std::vector<CPidl>&, bool) { return std::pair{IDM_FOLDER, ID_PROPERTIES}; }

  HRESULT OnMenuCommand(HWND invoking, unsigned command, const std::vector<CPidl>& items, bool background) {
    if (command == ID_PRINT) return S_OK;
    if (command != ID_PASSWORD && command != ID_MSGDIALER && command != ID_PROPERTIES) return E_INVALIDARG;
    return InCall([&]() -> HRESULT {
      // Handled before the version is read, so this sheet opens even when that read fails.
      if (command == ID_MSGDIALER) {
        ShowMessageDialerSheet();
        return S_OK;
      }
      com::ULONG version = 0;
      try {
        version = frvtools::telvo_version();
      } catch (const com::ComError& e) {
        // Only Properties called from the background goes through FrvReportError; otherwise the
        // caller just gets the error code.
        if (background && command == ID_PROPERTIES) return FrvReportError(invoking, e);
        return e.error();
      }
      if (command == ID_PASSWORD) {
        ShowPasswordSheet(version);
        return S_OK;
      }
      std::optional<uint16_t> focus;
      // Only the first selected item counts. The background, or an empty selection, leaves the
      // focus unset, which differs from 0, the service number's row.
      if (!background && !items.empty()) focus = ItemNumber(items[0].list()).value_or(0);
      ShowPropertiesSheet(version, focus);
      // Sent after the properties sheet returns, whatever its result, so that views list the
      // folder again; the other two sheets return without it.
      Notify(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr);
      return S_OK;
    });
  }

  static HRESULT create(com::IUnknown* outer, REFIID riid, void** ppv) { return create_instance(outer, riid, ppv); }
};

}  // namespace

void ClearRows() { Ferovan::GetCurrentSystemContainer<SpmContainer>().Clear(); }

// CSpmFolder sits in an unnamed namespace, so other files can create it only through a function
// such as this.
HRESULT CreateSpmFolder(com::IUnknown* outer, REFIID riid, void** ppv) { return CSpmFolder::create(outer, riid, ppv); }

}  // namespace frvserviceparams
