// The call-variant folder: the overview's rows per tenant section, their per-system container
// and the row folder whose Properties opens the call-variant dialog at the row's tenant.
#include <mutex>
#include <span>

#include "callvariants.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/row_folder.h"
#include "frvcallvariants_res.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/service_calls.h"
#include "platform/shell/constants.h"
#include "rows/keyed_rows.h"

namespace frvcallvariants {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::E_INVALIDARG;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::LPCITEMIDLIST;
using Ferovan::LPITEMIDLIST;
using frvtools::check_call;
using namespace telvo;

const ui::ModuleResources& module_resources() { return frvcallvariants_resources(); }

platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvcallvariants");
  return channel;
}

namespace {

std::string load(int id) { return ui::load_string(ui::ResourceRef{&module_resources()}, id); }

// Header, call rows and separator of one tenant's section, appended to `rows`.
void ReadSection(ITelvo* telvo, com::ULONG version, uint32_t section, vs_id_t tenant, const std::string& name,
                 uint32_t active, std::vector<OverviewRow>& rows) {
  OverviewRow header;
  header.activeVariant = active;
  header.numberText = name;
  header.variantNames = ReadVariantNames(telvo, tenant);
  header.shaded = true;
  header.header = true;
  rows.push_back(header);
  bool shaded = true;
  TableOptions options;
  options.tenantNo = section;
  options.internalText = load(IDS_INTERNAL);
  options.chargesText = load(IDS_CHARGES);
  ReadCallRows(telvo, version, tenant, options, [&](CallRow call) {
    if (call.firstOfBlock) shaded = !shaded;
    OverviewRow row;
    row.activeVariant = active;
    row.typeText = std::move(call.typeText);
    row.numberText = std::move(call.numberText);
    row.callKind = call.callKind;
    row.destinations = call.destinations;
    row.shaded = shaded;
    rows.push_back(std::move(row));
  });
  // ReadCallRows ends with the charge row, so the separator is a copy of that row with only
  // typeText replaced. Its shading, call kind and destinations stay those of the charge row. The
  // copy is taken before push_back, which may reallocate the vector.
  OverviewRow separator = rows.back();
  separator.typeText = kSeparator;
  rows.push_back(std::move(separator));
}

}  // namespace

// section_ends is indexed from 1 to 4, with element 0 unused, and sections that are not read stay
// 0. If a read throws, the rows gathered so far go with the local vector, so a caller gets a whole
// overview or none.
std::vector<OverviewRow> ReadOverview(com::ULONG version, std::array<uint16_t, 5>& section_ends) {
  section_ends = {};
  std::vector<OverviewRow> rows;
  // Has to run right after ReadSection, when the last row is that section's separator. With five
  // internal rows and no trunk group, section 1 is a header, five rows, the charge row and the
  // separator, which makes section_ends[1] 7.
  auto end_section = [&](uint32_t n) { section_ends[n] = static_cast<uint16_t>(rows.size() - 1); };
  if (version > 2) {
    frvtools::TelvoSession session(300000, ITelvo3::iid);
    vs_firm_t* firm = nullptr;
    check_call(session.as<ITelvo3>()->firm_get(&firm));
    // The record is copied so that the service's block can be freed before the long reads below. A
    // null block becomes a zeroed record: both flags are then off and a single unnamed section is
    // read.
    const vs_firm_t record = firm ? *firm : vs_firm_t{};
    com::CoTaskMemFree(firm);
    // Four sections need both flags set. With either one off, only the first tenant's entry is
    // read.
    const uint32_t sections = record.lm_firmentrennung && record.lm_anrufvertjefirma ? 4 : 1;
    for (uint32_t n = 1; n <= sections; ++n) {
      const vs_firminfo_t& t = record.firms.firmarr[n - 1];
      ReadSection(session.telvo(), version, n, t.firm_id, frvtools::record_text(t.name), t.variante, rows);
      end_section(n);
    }
  } else {
    frvtools::TelvoSession session(300000);
    // Up to interface version 2 the first id in the list is the tenant, or the zero id when the
    // list is empty. The inner array is freed before the block that points to it. The section gets
    // no name, and kNoActiveVariant stands in for the active variant.
    vs_faidlist_t* list = nullptr;
    check_call(session.telvo()->faidlist_get(&list));
    vs_id_t tenant{};
    if (list && list->vs_faidlist_t_val && list->vs_faidlist_t_len) tenant = list->vs_faidlist_t_val[0];
    if (list) com::CoTaskMemFree(list->vs_faidlist_t_val);
    com::CoTaskMemFree(list);
    ReadSection(session.telvo(), version, 1, tenant, "", kNoActiveVariant, rows);
    end_section(1);
  }
  return rows;
}

// Compares the key, taken as a row index, with the separators' indexes and returns a section
// number counted from 0, as the dialog's start page is. With ends 7 and 14, key 5 gives 0 and key
// 8 gives 1, as it lies between the two. A separator's own key lies in no range and gives 0, as do
// keys past the last section. With a single section the later ends are 0 and match nothing.
uint32_t SectionOf(uint16_t key, const std::array<uint16_t, 5>& ends) {
  if (key < ends[1]) return 0;
  for (uint32_t n = 1; n <= 3; ++n)
    if (key > ends[n] && key < ends[n + 1]) return n;
  return 0;
}

// Kinds without a number give their enum text alone, and VTEL adds its number. External and
// internal destinations show just the number, so "0891" appears without a word for its kind. Other
// kinds, among them the zeroed entry of a variant the service did not send, give an empty cell.
std::string DestinationText(const vs_anrufvarziel_t& d) {
  const std::string number = FixedText(d.tlnrnr.tlnrnr);
  switch (d.zielart) {
    case VS_ANRUFVARZIELART_AUSL:
    case VS_ANRUFVARZIELART_ALLGAF:
    case VS_ANRUFVARZIELART_VTELGROUP: return FrvEnumText(FrvGetStringFromAnrufvarZielArt, d.zielart);
    case VS_ANRUFVARZIELART_VTEL: return FrvEnumText(FrvGetStringFromAnrufvarZielArt, d.zielart) + " " + number;
    case VS_ANRUFVARZIELART_EXTERN:
    case VS_ANRUFVARZIELART_INTERN: return number;
    default: return {};
  }
}

namespace {

class NotHeld {};

// The overview of one system as read by the last fill, its rows by key.
class OverviewContainer : public plugin_rows::KeyedRows<OverviewRow, NotHeld> {
 public:
  OverviewContainer() : KeyedRows(kTag) {}
  HRESULT GetPidls(Ferovan::HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    section_ends_ = {};
    // The rows are offered as non-folder items only. An enumeration that does not ask for those
    // succeeds with no items and does not contact the service.
    if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
    std::vector<OverviewRow> rows;
    try {
      rows = ReadOverview(frvtools::telvo_version(), section_ends_);
    } catch (const com::ComError& e) {
      FrvReportError(window, e);
      return e.error();
    }
    return Store(std::move(rows), items);
  }
  // The result of row() is dropped, and the call is made before lock_ is taken. The lock covers
  // only the lookup in section_ends_.
  uint32_t section(LPCITEMIDLIST item) const {
    row(item);
    std::lock_guard hold(lock_);
    return SectionOf(key(item), section_ends_);
  }

 private:
  std::array<uint16_t, 5> section_ends_{};
};

class Item : public CPidl {
 public:
  using CPidl::CPidl;
};

struct Traits {
  static const ui::ModuleResources& module_resources() { return frvcallvariants::module_resources(); }
  static platform::TraceChannel trace_channel() { return frvcallvariants::trace_channel(); }
  using NotHeld = frvcallvariants::NotHeld;
  static constexpr unsigned kExploreCommand = 0;
  static constexpr unsigned kOpenCommand = 0;
  static constexpr const char* kViewGroup = "Anrufziele";
  static constexpr bool kAttributesWithoutItems = false;
};

// Both column sets need thirteen entries in the same order, because column_text goes by position
// and not by id. They differ only in the last entry, 115 or 118, and that column shows variant 0
// in either set.
constexpr Ferovan::FolderColumn kColumns[] = {
    {103, 0, 100}, {104, 0, 80}, {105, 0, 100}, {106, 0, 60}, {107, 0, 60}, {108, 0, 60}, {109, 0, 60},
    {110, 0, 60},  {111, 0, 60}, {112, 0, 60},  {113, 0, 60}, {114, 0, 60}, {115, 0, 60}};
constexpr Ferovan::FolderColumn kColumnsForward[] = {
    {103, 0, 100}, {104, 0, 80}, {105, 0, 100}, {106, 0, 60}, {107, 0, 60}, {108, 0, 60}, {109, 0, 60},
    {110, 0, 60},  {111, 0, 60}, {112, 0, 60},  {113, 0, 60}, {114, 0, 60}, {118, 0, 60}};
constexpr Ferovan::MenuVerb kVerbs[] = {{"properties", ID_PROPERTIES}};

class CAnrufvarFolder final : public Ferovan::RowFolder<CAnrufvarFolder, Item, OverviewContainer, Traits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_heading is_separator kNoItemIcon kViewKey kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid = CLSID_OstivaConfigureCallVariants;
  static constexpr bool kNoItemIcon = true;
  static constexpr const char* kViewKey = "Streams";
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 0x8004}, kListViewExStyle{0, 0x20};
  static const char* class_name() { return "CAnrufvarFolder"; }
  // From interface version 5 on the last column is the forwarding variant.
  static std::span<const Ferovan::FolderColumn> columns() {
    // The fallback 0 is below 5, so the plain columns are used when no version is available.
    com::ULONG version = frvtools::telvo_version_or(0);
    return version >= 5 ? std::span<const Ferovan::FolderColumn>(kColumnsForward) : kColumns;
  }
  static std::span<const Ferovan::MenuVerb> item_verbs() { return kVerbs; }

  std::string column_text(const Item& item, int column) {
    const OverviewRow r = GetContainer().row(item.list());
    if (column < 0 || column > 12) return {};
    if (column >= 3) {
      // Names are stored in display order but destinations by variant number, hence two indexes.
      // Column 3 is slot 0 and variant 1, column 11 is slot 8 and variant 9, and column 12 is slot
      // 9 and variant 0. In a header the active variant's name gets "***" appended: with variant 1
      // active, "Day" in column 3 reads "Day***".
      const size_t slot = static_cast<size_t>(column - 3);  // display order: variants 1..9, 0
      const uint32_t variant = column == 12 ? 0 : static_cast<uint32_t>(column - 2);
      if (r.header) return r.variantNames[slot] + (r.activeVariant == variant ? "***" : "");
      return DestinationText(r.destinations[variant]);
    }
    if (r.header) {
      // The threshold matches ReadOverview, which has a tenant name to show only from version 3
      // on. Below that, the header's first two cells stay blank.
      const bool named = frvtools::telvo_version_or(0) >= 3;
      if (column == 0) return named ? load(IDS_TENANT) : "";
      if (column == 1) return named ? r.numberText : "";
      return load(IDS_VARIANT_NAME);
    }
    if (column == 0) return r.typeText;
    if (column == 1) return r.numberText;
    return FrvEnumText(FrvGetStringFromAnrufArt, r.callKind);
  }
  // Every row is equal: the list keeps the order of the sections.
  int compare(shell::LPARAM, const Item&, const Item&) { return 0; }
  int image_index(const Item&) { return 0; }
  // A row names no place of its own: GetDisplayNameOf answers E_NOTIMPL.
  std::string name_of(LPCITEMIDLIST) { throw com::ComError(com::E_NOTIMPL); }
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) {
    return requested & (shell::SFGAO_FOLDER | shell::SFGAO_HASSUBFOLDER);
  }
  Ferovan::RowMenuChoice menu_of(const std::vector<CPidl>& items, bool background) {
    if (background || items.empty()) return std::nullopt;
    return std::pair{IDM_ROW, ID_PROPERTIES};
  }
  HRESULT OnMenuCommand(Ferovan::HWND, unsigned command, const std::vector<CPidl>& items, bool background) {
    // Accepts just what menu_of offers: a command on at least one row, not on the background.
    if (background || command != ID_PROPERTIES || items.empty()) return E_INVALIDARG;
    return InCall([&]() -> HRESULT {
      return Traced("OpenCallVariantDialog", [&]() -> HRESULT {
        // With several rows selected, the first one decides the page. The start page has to be set
        // before DoModal, which runs the dialog to its end.
        const uint32_t page = GetContainer().section(items[0].list());
        com::ComPtr<Ferovan::IFrvAnrufvarDialog> dialog;
        HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_FrvAnrufvarDialog, &dialog);
        if (com::FAILED(hr)) return hr;
        dialog->SetStartPage(page);
        // DoModal returns S_OK when the dialog is left with OK and S_FALSE on Cancel. Only S_OK
        // sends the notification that the folder's contents changed. Cancelling still counts as a
        // command carried out.
        if (dialog->DoModal(0) == S_OK) Notify(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr);
        return S_OK;
      });
    });
  }

  // Drawn by the row folder: headings bold, separators as rules.
  bool is_heading(LPCITEMIDLIST item) {
    const OverviewRow r = GetContainer().row(item);
    return r.header;
  }
  // Separators have no flag of their own and are known by the typeText that ReadSection gives
  // them. No call row may therefore use kSeparator as its type text.
  bool is_separator(LPCITEMIDLIST item) {
    const OverviewRow r = GetContainer().row(item);
    return r.typeText == kSeparator;
  }
};

}  // namespace

HRESULT CreateCallVariantFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return CAnrufvarFolder::create_instance(outer, riid, ppv);
}

}  // namespace frvcallvariants
