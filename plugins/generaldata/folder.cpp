// The general-data folder: its rows from the customer, version and (online) system records, the
// per-system container and the row folder with its Properties command.
#include <algorithm>
#include <cstdio>
#include <span>
#include <strings.h>

#include "ferovan/dialog_opener.h"
#include "ferovan/row_folder.h"
#include "frvgeneraldata_res.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/system.h"
#include "frvtop/system_info_dialog.h"
#include "generaldata.h"
#include "platform/shell/constants.h"
#include "rows/keyed_rows.h"

namespace frvgeneraldata {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::E_INVALIDARG;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::LPCITEMIDLIST;
using Ferovan::LPITEMIDLIST;

const ui::ModuleResources& module_resources() { return frvgeneraldata_resources(); }

// The channel is registered by the first call and kept in a function-local static, so later calls
// return the same one. It can therefore be used by initialisers in other source files, whatever
// order they run in; module.cpp makes such a call while the module loads.
platform::TraceChannel trace_channel() {
  static const platform::TraceChannel channel = platform::trace_register("frvgeneraldata");
  return channel;
}

namespace {

std::string load(int id) { return ui::load_string(ui::ResourceRef{&module_resources()}, id); }

// Case-insensitive order of two texts.
int CompareNoCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()); }

}  // namespace

// Works only on the records passed in and opens no session. The list behind version.details is
// read, not freed, and must stay valid during the call. Without `system` there are 15 fixed rows
// plus the modules: 8 for the customer group with its separator, 5 for the system group with its
// separator, 2 above the modules. With `system` there are 7 more. Rows are known by position, so
// inserting one shifts all that follow.
std::vector<Row> BuildRows(const vs_customerinfo_t& customer, const vs_versioninfo_t& version,
                           const std::optional<vs_systeminfo_t>& system) {
  using frvtools::record_text;
  std::vector<Row> rows;
  auto data = [&](int label, std::string value) { rows.push_back({load(label), std::move(value), RowKind::Data}); };
  auto heading = [&](int label) { rows.push_back({load(label), " ", RowKind::Heading}); };
  // Both columns carry the same marker text, but drawing goes by the kind, not by the text.
  auto separator = [&] { rows.push_back({kSeparator, kSeparator, RowKind::Separator}); };

  heading(IDS_CUSTOMER_DATA);
  data(IDS_CUSTOMER_NAME, record_text(customer.name));
  data(IDS_CUSTOMER_NO, record_text(customer.custno));
  data(IDS_STREET, record_text(customer.street));
  // Zip code "1010" and city "Vienna" give "1010 - Vienna"; if both are empty the dash still
  // stands.
  data(IDS_CITY, record_text(customer.zipcode) + " - " + record_text(customer.city));
  data(IDS_TELEPHONE, record_text(customer.telephone));
  data(IDS_BRANCH_NO, record_text(customer.branchno));
  separator();

  heading(IDS_SYSTEM_DATA);
  data(IDS_SYSTEM_TYPE, FrvEnumText(FrvGetStringFromAnlagentyp, version.typ));
  // Zero-filled with one place beyond the longest number, so the text is terminated even if the
  // converter writes nothing.
  char serial[kFrvAnlagensernoChars + 1] = {};
  FrvGetStringFromAnlagenserno(serial, sizeof serial, version.serialno);
  data(IDS_SERIAL_NO, serial);
  data(IDS_RELEASE, record_text(version.release));
  // The country comes from the version record, which is there offline too, but the language only
  // from the system record; the combined row therefore needs `system`.
  if (system) {
    data(IDS_BASE_NUMBER, record_text(system->base_number.tlnrnr));
    data(IDS_REGION_LANGUAGE, FrvEnumText(FrvGetStringFromCountry, version.country, 50) + " / " +
                                  FrvEnumText(FrvGetStringFromLanguage, system->language, 50));
  }
  separator();

  heading(IDS_SOFTWARE_VERSIONS);
  data(IDS_VERSION_DETAILS, "    ");
  std::vector<Row> modules;
  const vs_versionlist_t& list = version.details;
  // A null list counts as empty, whatever its length field says.
  if (list.vs_versionlist_t_val) {
    for (u_int i = 0; i < list.vs_versionlist_t_len; ++i) {
      const vs_bg_version_t& entry = list.vs_versionlist_t_val[i];
      // The leading blanks indent the modules below the version details row. They are the same for
      // each module, so they do not affect the sort.
      modules.push_back({"          " + FrvEnumText(FrvGetStringFromBgtyp, entry.bg.bgtyp),
                         record_text(entry.bgversion.versionstr), RowKind::Data});
    }
  }
  // Labels "CPU" and "cpu" count as equal here, and the value then decides. The sort has to come
  // before the removal of repeats, because std::unique compares neighbours only.
  std::stable_sort(modules.begin(), modules.end(), [](const Row& a, const Row& b) {
    const int by_label = CompareNoCase(a.label, b.label);
    return by_label != 0 ? by_label < 0 : CompareNoCase(a.value, b.value) < 0;
  });
  // Equality here is Row's own, which is exact: of two rows "V1" and "V1" one goes, while "V1" and
  // "v1" both stay.
  modules.erase(std::unique(modules.begin(), modules.end()), modules.end());
  rows.insert(rows.end(), modules.begin(), modules.end());

  if (system) {
    separator();
    heading(IDS_TCPIP);
    data(IDS_IP_ADDRESS, record_text(system->ipaddr.ipaddr));
    data(IDS_SUBNET_MASK, record_text(system->mask.ipaddr));
    data(IDS_GATEWAY, record_text(system->gateway.ipaddr));
  }
  return rows;
}

namespace {

// An empty type that serves only as a name: KeyedRows takes it as a parameter and Traits passes on
// the same one.
class NotHeld {};

// The rows of one system as read by the last fill.
class RowContainer : public plugin_rows::KeyedRows<Row, NotHeld> {
 public:
  RowContainer() : KeyedRows(kTag) {}
  HRESULT GetPidls(Ferovan::HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    // Each row is a non-folder item, so a caller that wants only folders gets none, and no session
    // is opened for it.
    if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
    std::vector<Row> rows;
    try {
      const bool offline = FrvIsOffline();
      vs_customerinfo_t customer{};
      vs_versioninfo_t version{};
      std::optional<vs_systeminfo_t> system;
      // Holds a copy of the module list, because the service's own block is freed before BuildRows
      // reads the list.
      std::vector<vs_bg_version_t> details;
      {
        frvtools::TelvoSession session;
        frvtools::TaskBlock<vs_customerinfo_t> c;
        frvtools::check_call(session.telvo()->customerinfo_get(c.out()));
        if (c) customer = *c;
        frvtools::TaskBlock<vs_versioninfo_t> v;
        frvtools::check_call(session.telvo()->versioninfo_get(v.out()));
        if (v) {
          version = *v;
          if (v->details.vs_versionlist_t_val)
            details.assign(v->details.vs_versionlist_t_val,
                           v->details.vs_versionlist_t_val + v->details.vs_versionlist_t_len);
          // The list is a separate allocation beside the record and needs its own free; a null
          // pointer does no harm. From here until the list is set again below, `version` still
          // holds the old address and must not be used for reading the modules.
          com::CoTaskMemFree(v->details.vs_versionlist_t_val);
        }
        // Offline, or when no record comes back, `system` stays empty and BuildRows leaves out the
        // base number, the region and the TCP/IP group.
        if (!offline) {
          frvtools::TaskBlock<vs_systeminfo_t> s;
          frvtools::check_call(session.telvo()->systeminfo_get(s.out()));
          if (s) system = *s;
        }
      }
      // Points the record at the local copy, which outlives the BuildRows call.
      version.details.vs_versionlist_t_len = static_cast<u_int>(details.size());
      version.details.vs_versionlist_t_val = details.empty() ? nullptr : details.data();
      rows = BuildRows(customer, version, system);
    } catch (const com::ComError& e) {
      // Store is not reached after an error, so this fill does not replace the rows of the
      // previous one.
      FrvReportError(window, e);
      return e.error();
    }
    return Store(std::move(rows), items);
  }
};

class Item : public CPidl {
 public:
  using CPidl::CPidl;
};

struct Traits {
  // The qualified name is needed: a plain module_resources() would find this member first and call
  // itself without end. The same holds for trace_channel below.
  static const ui::ModuleResources& module_resources() { return frvgeneraldata::module_resources(); }
  static platform::TraceChannel trace_channel() { return frvgeneraldata::trace_channel(); }
  using NotHeld = frvgeneraldata::NotHeld;
  static constexpr unsigned kExploreCommand = 0;
  static constexpr unsigned kOpenCommand = 0;
  static constexpr const char* kViewGroup = "";
  static constexpr bool kAttributesWithoutItems = false;
};

const Ferovan::FolderColumn kColumns[] = {{IDS_COLUMN_LABEL, 0, 150}, {IDS_COLUMN_VALUE, 0, 150}};
// The verb leads to the same command id that menu_of returns and OnMenuCommand accepts.
constexpr Ferovan::MenuVerb kVerbs[] = {{"properties", ID_PROPERTIES}};

class CAllgDatFolder final : public Ferovan::RowFolder<CAllgDatFolder, Item, RowContainer, Traits> {
 public:
  // The string names members declared in this class; when one of them is renamed, added or
  // removed, the string has to follow.
  static constexpr Ferovan::RowHooks kHooks{"is_heading is_separator kNoItemIcon kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid = CLSID_OstivaConfigureGeneralData;
  static constexpr bool kNoItemIcon = true;
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 0x8005}, kListViewExStyle{0, 0x20};
  static const char* class_name() { return "CAllgDatFolder"; }
  static std::span<const Ferovan::FolderColumn> columns() { return kColumns; }
  static std::span<const Ferovan::MenuVerb> item_verbs() { return kVerbs; }

  std::string column_text(const Item& item, int column) {
    const Row r = GetContainer().row(item.list());
    return column == 0 ? r.label : r.value;
  }
  int image_index(const Item&) { return 0; }
  // The sort parameter is ignored, so the rows keep their key order whichever column is asked for,
  // and each heading stays above its data. Keys 3 and 7 give -1, 7 and 3 give 1.
  int compare(shell::LPARAM, const Item& a, const Item& b) {
    const uint16_t x = GetContainer().key(a.list()), y = GetContainer().key(b.list());
    return x < y ? -1 : x > y ? 1 : 0;
  }
  // A row names no place of its own: GetDisplayNameOf answers E_NOTIMPL.
  std::string name_of(LPCITEMIDLIST) { throw com::ComError(com::E_NOTIMPL); }
  // The item is not looked at, so all rows answer alike: of the requested bits only these two can
  // come back, and a request for others yields 0.
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) {
    return requested & (shell::SFGAO_FOLDER | shell::SFGAO_HASSUBFOLDER);
  }
  // Rows and background share one menu, so both arguments are ignored.
  Ferovan::RowMenuChoice menu_of(const std::vector<CPidl>&, bool) { return std::pair{IDM_PROPERTIES, ID_PROPERTIES}; }
  HRESULT OnMenuCommand(Ferovan::HWND, unsigned command, const std::vector<CPidl>& items, bool background) {
    // An empty selection is valid only for the background menu, where the command concerns the
    // folder itself.
    if (command != ID_PROPERTIES || (!background && items.empty())) return E_INVALIDARG;
    return InCall([&]() -> HRESULT {
      com::ComPtr<IFrvSystemInfoDialog> dialog;
      HRESULT hr = Ferovan::CreateDialogObject(CLSID_FrvSystemInfoDialog, &dialog);
      if (com::FAILED(hr)) return hr;
      // The root module's dialog takes no start page: its start-page slot is called as it stands.
      if (!background) dialog->Reserved();
      hr = dialog->DoModal(0);
      // From the background the view is refreshed however the dialog ended, from a row only after
      // S_OK. The dialog's result serves this choice alone: once the dialog object exists, the
      // command answers S_OK.
      if (background || hr == S_OK) Notify(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr);
      return S_OK;
    });
  }

  // Drawn by the row folder: headings bold, separators as rules.
  bool is_heading(LPCITEMIDLIST item) {
    // Decided by the stored kind, so a customer whose name happens to be "Separator" is still
    // drawn as data.
    const Row r = GetContainer().row(item);
    return r.kind == RowKind::Heading;
  }
  bool is_separator(LPCITEMIDLIST item) {
    const Row r = GetContainer().row(item);
    return r.kind == RowKind::Separator;
  }
};

}  // namespace

HRESULT CreateGeneralDataFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return CAllgDatFolder::create_instance(outer, riid, ppv);
}

}  // namespace frvgeneraldata
