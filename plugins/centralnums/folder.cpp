/*
 * Lists a telephone system's central numbers as rows of a shell folder and opens the dialog that
 * edits them. A fill in GetPidls counts rows from 0, and each row number ties together a shell
 * item, the texts kept in the container and an entry in a process-wide table of kinds. The folder
 * class goes the other way: it decodes an item to its number, looks the row up and answers texts,
 * images and menu commands from it. Items therefore carry no text and mean something only together
 * with the container that was filled with them. After the dialog answers S_OK, a change notice
 * makes the folder read its rows again.
 */
#include "folder.h"

#include <cstring>
#include <span>

#include "centralnums.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/folder_base.h"
#include "ferovan/row_folder.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/telvo_for.h"
#include "frvtools/service_calls.h"
#include "platform/com/runtime.h"
#include "platform/shell/constants.h"
#include "platform/shell/idlist.h"
#include "ui/host.h"

namespace frvcentralnums {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::REFIID;
using com::S_OK;
using Ferovan::CPidl;
using frvtools::check_call;
using namespace telvo;

// ---- items

LPITEMIDLIST MakeRowItem(uint16_t row) {
  // Four tag bytes without the terminator, one version byte and two bytes of row number; with the
  // two-byte length in front this makes the 9 that RowNumber insists on.
  uint8_t payload[7];
  std::memcpy(payload, kTag, 4);
  payload[4] = 1;
  std::memcpy(payload + 5, &row, 2);
  CPidl p;
  if (!p.Create(payload, sizeof payload)) return nullptr;
  return p.Detach();
}

std::optional<uint16_t> RowNumber(LPCITEMIDLIST item) {
  // The exact length is checked first, because the reads below reach up to byte 8 of the item.
  // Null, a foreign length, another tag or another version all give an empty result instead of an
  // error.
  if (!item || shell::item_cb(item) != 9) return std::nullopt;
  const auto* bytes = reinterpret_cast<const uint8_t*>(item);
  if (std::memcmp(bytes + 2, kTag, 4) != 0 || bytes[6] != 1) return std::nullopt;
  uint16_t row;
  // The number sits at odd offset 7, so it is copied out and not read through a uint16_t pointer.
  std::memcpy(&row, bytes + 7, 2);
  return row;
}

// ---- process-wide tables

std::map<int, vs_zrnrtyp_t>& RowKinds() {
  static std::map<int, vs_zrnrtyp_t> kinds;
  return kinds;
}

std::array<uint16_t, 4>& TenantEnds() {
  static std::array<uint16_t, 4> ends{};
  return ends;
}

// With ends {1, 4, 5, 6}, row 0 gives page 0 and row 3 gives page 1, since 1 < 3 < 4. Row 4 is
// itself a separator and fails both strict comparisons, and row 7 lies past the last end, so both
// give 0.
uint32_t StartPageOf(uint16_t row) {
  const auto& t = TenantEnds();
  if (row < t[0]) return 0;
  for (uint32_t k = 1; k < 4; ++k)
    if (t[k - 1] < row && row < t[k]) return k;
  return 0;
}

// ---- the fill

namespace {

// Returns the vector by value, so it outlives the answer block that is released on return.
vs_zrnrinfovec_t ReadVector(ITelvo* service, vs_id_t tenant, vs_zrnrtyp_t typ) {
  vs_zrnrinfovec_get_arg_t arg{};
  arg.faid = tenant;
  arg.typ = typ;
  frvtools::TaskBlock<vs_zrnrinfovec_t> answer;
  check_call(service->zrnrinfovec_get(&arg, answer.out()));
  return answer.get(com::E_POINTER);
}

// A field filled to its last byte has no terminator, so the length search stops at n.
std::string FieldText(const void* field, size_t n) {
  const char* text = static_cast<const char*>(field);
  return std::string(text, strnlen(text, n));
}

}  // namespace

void ZRnrContainer::Add(std::vector<LPITEMIDLIST>& items, const vs_zrnrinfovec_t& vector, vs_zrnrtyp_t typ) {
  const bool internal = typ == VS_ZRNRTYP_INTERN;
  const std::string type = ui::load_string(internal ? IDS_INTERNAL : IDS_EMERGENCY);
  for (const vs_zrnrinfo_t& entry : vector.info) {
    std::string number = FieldText(entry.rnr.tlnrnr, sizeof entry.rnr.tlnrnr);
    if (number.empty()) continue;  // an empty place takes no row number
    // Item, cached row and kind must all use the same next_, which moves on only after the three
    // are stored.
    LPITEMIDLIST item = MakeRowItem(next_);
    if (!item) throw com::ComError(com::E_OUTOFMEMORY);
    items.push_back(item);
    // Assignment, not insertion: numbering restarts with each fill, so a row left under this
    // number by an earlier fill has to be replaced.
    rows_[next_] = {internal ? RowKind::Internal : RowKind::Emergency, type, std::move(number),
                    FieldText(entry.name, sizeof entry.name)};
    RowKinds()[next_] = typ;
    ++next_;
  }
}

// A separator uses up a row number like any other row; that is why StartPageOf can recognise it by
// its number alone.
void ZRnrContainer::AddSeparator(std::vector<LPITEMIDLIST>& items) {
  LPITEMIDLIST item = MakeRowItem(next_);
  if (!item) throw com::ComError(com::E_OUTOFMEMORY);
  items.push_back(item);
  rows_[next_] = {RowKind::Separator, ui::load_string(IDS_SEPARATOR), {}, {}};
  RowKinds()[next_] = VS_ZRNRTYP_INTERN;
  ++next_;
}

HRESULT ZRnrContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  platform::trace(trace_channel(), 4, "CZRnrPidlContainer::GetPidls()");
  // No row is a folder, so a request for folders alone succeeds with an empty list and the service
  // is not asked.
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  ui::WaitCursor wait;
  next_ = 0;
  try {
    frvtools::as_com_error([&] {
      const com::ULONG version = frvtools::telvo_version();
      frvtools::TelvoSession session(300000);
      ITelvo* service = session.telvo();
      if (version >= 3) {
        com::ComPtr<ITelvo3> t3;
        check_call(frvtools::TelvoFor<ITelvo3>(service, &t3));
        frvtools::TaskBlock<vs_firm_t> firm;
        check_call(t3->firm_get(firm.out()));
        const vs_firm_t f = firm.get(com::E_POINTER);
        const auto& tenants = f.firms.firmarr;
        // Without tenant separation this first tenant supplies both vectors. With it, the loop
        // leaves the fourth tenant here, and the emergency numbers are read from that one.
        vs_id_t last = tenants[0].firm_id;
        // Both switches must be on. In the other branch TenantEnds is not touched and keeps the
        // values of an earlier separated fill.
        if (f.lm_firmentrennung && f.lm_anrufvertjefirma) {
          for (size_t k = 0; k < 4; ++k) {
            last = tenants[k].firm_id;
            Add(items, ReadVector(service, last, VS_ZRNRTYP_INTERN), VS_ZRNRTYP_INTERN);
            // Must come before AddSeparator: next_ is now the number the separator will get, which
            // is the exclusive end of this tenant's rows.
            TenantEnds()[k] = next_;
            AddSeparator(items);
          }
        } else {
          Add(items, ReadVector(service, last, VS_ZRNRTYP_INTERN), VS_ZRNRTYP_INTERN);
        }
        Add(items, ReadVector(service, last, VS_ZRNRTYP_NOTRNR), VS_ZRNRTYP_NOTRNR);
      } else {
        frvtools::TaskBlock<vs_faidlist_t> tenants;
        check_call(service->faidlist_get(tenants.out()));
        const vs_faidlist_t& list = tenants.get(com::E_POINTER);
        const bool any = list.vs_faidlist_t_len > 0 && list.vs_faidlist_t_val;
        // The first id is copied out before the array is freed below; list refers into the block,
        // so its array may not be read after that.
        const vs_id_t first = any ? list.vs_faidlist_t_val[0] : vs_id_t{};
        com::CoTaskMemFree(list.vs_faidlist_t_val);
        // Cleared so that no freed address stays behind in the block.
        tenants->vs_faidlist_t_val = nullptr;
        // This leaves the lambda only, so GetPidls still answers S_OK with no rows.
        if (!any) return;  // a system without tenants has no central numbers to list
        Add(items, ReadVector(service, first, VS_ZRNRTYP_INTERN), VS_ZRNRTYP_INTERN);
        Add(items, ReadVector(service, first, VS_ZRNRTYP_NOTRNR), VS_ZRNRTYP_NOTRNR);
      }
      session.end();
    });
  } catch (const com::ComError& e) {
    return frvtools::report_failure(trace_channel(), window, e);
  }
  return S_OK;
}

// Hands out a copy made under the lock, so the caller may keep using it while another fill
// replaces the row.
Row ZRnrContainer::row(uint16_t number) const {
  std::lock_guard hold(lock_);
  auto it = rows_.find(number);
  if (it == rows_.end()) throw NotHeld();
  return it->second;
}

ZRnrContainer& CurrentContainer() { return Ferovan::GetCurrentSystemContainer<ZRnrContainer>(); }

// ---- the folder

namespace {

class ZRnrItem : public CPidl {
 public:
  using CPidl::CPidl;
};

struct ZRnrTraits {
  static const ui::ModuleResources& module_resources() { return frvcentralnums::module_resources(); }
  static platform::TraceChannel trace_channel() { return frvcentralnums::trace_channel(); }
  using NotHeld = frvcentralnums::NotHeld;
  static constexpr unsigned kExploreCommand = 0;  // the rows are no folders
  static constexpr unsigned kOpenCommand = 0;
  static constexpr const char* kViewGroup = "ZRnr";
  static constexpr bool kAttributesWithoutItems = true;
};

const Ferovan::FolderColumn kColumns[] = {{IDS_COL_TYPE, 0, 200}, {IDS_COL_NUMBER, 0, 100}, {IDS_COL_NAME, 0, 200}};
// The order matters: image_index answers 0 for the first icon and 1 for the second.
const int kIcons[] = {IDI_INTERNAL, IDI_EMERGENCY};
constexpr Ferovan::MenuVerb kVerbs[] = {{"properties", ID_PROPERTIES}, {"print", ID_PRINT}};

class CZRnrFolder final : public Ferovan::RowFolder<CZRnrFolder, ZRnrItem, ZRnrContainer, ZRnrTraits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_separator icons kListViewStyle"};
  static constexpr com::CLSID kClsid = CLSID_ZRnrFolder;
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 0x8004};
  static const char* class_name() { return "CZRnrFolder"; }
  static std::span<const Ferovan::FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kIcons; }
  static std::span<const Ferovan::MenuVerb> item_verbs() { return kVerbs; }

  // Both failures look the same to callers: an item that is no row item and a number the container
  // does not hold each throw NotHeld.
  Row row_of(LPCITEMIDLIST item) {
    const std::optional<uint16_t> number = RowNumber(item);
    if (!number) throw NotHeld();
    return GetContainer().row(*number);
  }
  std::string column_text(const ZRnrItem& item, int column) {
    const Row r = row_of(item.list());
    // Column 0 is answered before the separator test, so a separator shows its type text and
    // leaves the other two cells empty.
    if (column == 0) return r.type;
    if (r.kind == RowKind::Separator) return {};
    return column == 1 ? r.number : r.name;
  }
  int image_index(const ZRnrItem& item) {
    // Called for its exception only. Once it returns, RowNumber is known to have a value, which
    // the dereference in the next line relies on.
    row_of(item.list());
    auto it = RowKinds().find(*RowNumber(item.list()));
    return it == RowKinds().end() || it->second == VS_ZRNRTYP_INTERN ? 0 : 1;
  }
  bool is_separator(LPCITEMIDLIST item) { return row_of(item).kind == RowKind::Separator; }
  // All rows compare equal: the list keeps the order of the fill.
  int compare(shell::LPARAM, const ZRnrItem&, const ZRnrItem&) { return 0; }
  std::string name_of(LPCITEMIDLIST item) { return row_of(item).number; }
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) {
    return requested & (shell::SFGAO_FOLDER | shell::SFGAO_HASSUBFOLDER);
  }
  Ferovan::RowMenuChoice menu_of(const std::vector<CPidl>&, bool) { return std::pair{IDM_ROWS, 0u}; }

  HRESULT OnMenuCommand(HWND invoking, unsigned command, const std::vector<CPidl>& items, bool background) {
    if (command == Ferovan::kMenuCommandBase) return S_OK;
    if (command == ID_PRINT && background) return S_OK;
    return InCall([&]() -> HRESULT {
      // Stays empty for the folder's own menu, and then the dialog gets no start page at all. With
      // several rows selected the first one decides.
      std::optional<uint32_t> page;
      if (!background && !items.empty()) {
        const std::optional<uint16_t> row = RowNumber(items[0].list());
        page = row ? StartPageOf(*row) : 0;
      }
      return ShowDialog(invoking, page);
    });
  }

  static HRESULT create(com::IUnknown* outer, REFIID riid, void** ppv) { return create_instance(outer, riid, ppv); }

 private:
  // Opens the central-number dialog (on `page` when given); after S_OK the folder reads its rows
  // again.
  HRESULT ShowDialog(HWND invoking, std::optional<uint32_t> page) {
    com::ComPtr<Ferovan::IFrvCentralNumberDialog> dialog;
    HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_CentralNumberDialog, &dialog);
    if (com::FAILED(hr)) return hr;
    if (page) dialog->SetStartPage(*page);
    hr = dialog->DoModal(invoking);
    // Compared with S_OK and not tested with FAILED, because S_FALSE from the dialog must also
    // skip the refresh.
    if (hr != S_OK) return hr;
    Notify(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr);
    return S_OK;
  }
};

}  // namespace

HRESULT CreateZRnrFolder(com::IUnknown* outer, REFIID riid, void** ppv) { return CZRnrFolder::create(outer, riid, ppv); }

}  // namespace frvcentralnums
