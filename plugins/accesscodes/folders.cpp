/*
 * Implements the shell folders of the PIN-code plug-in and the containers that cache what they
 * show. A container's GetPidls reads records from the telephone system, makes one tagged item for
 * each row and keeps the record under the item's key; the folders then turn an item back into its
 * key and fetch a copy of the record for texts, sorting and menus. The root folder lists three
 * subfolders and some settings, and creates the matching folder when a row is opened. Menu
 * commands open property sheets or delete codes, and report changes through shell notifications.
 * Since items carry only a tag and a key, rows have to be loaded before an item can be shown.
 */
#include "folders.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <span>

#include "accesscodes.h"
#include "ferovan/display_name.h"
#include "ferovan/folder_base.h"
#include "ferovan/folder_icons.h"
#include "ferovan/item_menu.h"
#include "ferovan/row_folder.h"
#include "ferovan/tagged_item.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/environment.h"
#include "frvtools/menu.h"
#include "frvtools/notify.h"
#include "frvtools/service_calls.h"
#include "pages.h"
#include "platform/com/stream.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/idlist.h"
#include "service.h"
#include "ui/host.h"
#include "ui/menu.h"

namespace frvaccesscodes {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_NOTIMPL;
using com::E_POINTER;
using com::REFIID;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::FolderColumn;
using frvtools::check_call;
using namespace telvo;

// ---- items

namespace {

std::string load(int id) { return ui::load_string(id); }
// The limit n counts a terminating zero, as a C buffer size does: with n = 50 a text of 60
// characters is cut to 49, and one of 49 stays whole. n has to be at least 1, because n - 1 would
// wrap round for 0.
std::string load_cut(int id, size_t n) {
  std::string s = load(id);
  if (s.size() >= n) s.resize(n - 1);
  return s;
}

// Adapts the converters that write into a caller's buffer, so that their result can be used as a
// string.
template <class F, class V>
std::string TextOf(F f, V value) {
  // Zeroed first, so a converter that writes nothing yields an empty string. The size passed on is
  // 256, terminator included.
  char buffer[256] = {};
  f(buffer, sizeof buffer, value);
  return buffer;
}

}  // namespace

// The key is two bytes wide here and four in MakeKeyItem. ItemKey checks for exactly these widths,
// so widening the parameter would make the root's items unrecognisable to it.
LPITEMIDLIST MakeRootItem(uint16_t kind) { return Ferovan::MakeTaggedItem(kRootTag, kind); }
LPITEMIDLIST MakeKeyItem(const char* tag, uint32_t key) { return Ferovan::MakeTaggedItem(tag, key); }

// Reads the key back out of an item, or gives nullopt when tag or key size do not fit. The
// two-byte root key is widened to 32 bits, so callers handle one type for all four folders.
std::optional<uint32_t> ItemKey(LPCITEMIDLIST list, const char* tag) {
  const bool root = std::strcmp(tag, kRootTag) == 0;
  if (!Ferovan::IsTaggedItem(list, tag, root ? 2 : 4)) return std::nullopt;
  if (root) return Ferovan::TaggedItemKey<uint16_t>(list, tag);
  return Ferovan::TaggedItemKey<uint32_t>(list, tag);
}

namespace {

// The key of an item of `tag`; an item of another kind throws e_unknown_pidl.
uint32_t KeyOf(LPCITEMIDLIST list, const char* tag) {
  std::optional<uint32_t> key = ItemKey(list, tag);
  if (!key) throw Ferovan::CPidlContainer::e_unknown_pidl();
  return *key;
}

// A null item means that making it failed, so it becomes E_OUTOFMEMORY and never enters the list.
// Once added, the item belongs to the list and the caller keeps no claim on it.
HRESULT Append(std::vector<LPITEMIDLIST>& items, LPITEMIDLIST item) {
  if (!item) return com::E_OUTOFMEMORY;
  items.push_back(item);
  return S_OK;
}

}  // namespace

// ---- containers

HRESULT RootContainer::GetPidls(HWND, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  // Both reads come before the first row is made, so a failed read returns with no items added.
  // The folder rows come first and the settings rows follow only on request.
  platform::trace(trace_channel(), 4, "CPinCodeAllgPidlContainer::GetPidls()");
  order_.clear();
  try {
    const com::ULONG version = frvtools::telvo_version();
    number_ = ReadAppNumber(version).record;
    parameters_ = ReadPinParameters(version);
  } catch (const com::ComError& e) {
    // The window parameter is unnamed in this method, so the failure is reported with 0 where the
    // other containers pass their window.
    return frvtools::report_failure(trace_channel(), 0, e);
  }
  HRESULT hr = S_OK;
  // After a first failure each further call does nothing, which lets the calls below follow one
  // another without checks. The kind is recorded only once its item is in the list, so order_
  // names no row that has no item.
  auto put = [&](uint16_t kind, std::string label, std::string setting, int image) {
    if (com::FAILED(hr)) return;
    hr = Append(items, MakeRootItem(kind));
    if (com::FAILED(hr)) return;
    order_.push_back(kind);
    rows_[kind] = RootRow{std::move(label), std::move(setting), image};
  };
  put(0, load_cut(IDS_PARAMETERS, 200), "", 0);
  put(1, load_cut(IDS_ACCOUNTS, 200), "", 1);
  put(2, load_cut(IDS_INDIVIDUAL, 200), "", 2);
  // A caller that wants folders alone stops here with kinds 0, 1 and 2.
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return hr;
  // Kinds from 10 up are settings rows, and they are numbered as they are added. With an
  // application number the rows are 10 separator, 11 number, 12 post-charging; without one
  // post-charging moves to 11. Code must therefore not take 11 for a fixed row; only the split at
  // 10 is stable.
  uint16_t kind = 10;
  put(kind++, kSeparator, kSeparator, -1);
  if (number_.mitrnr) {
    const std::string number = FieldText(number_.rnr.tlnrnr), label = FieldText(number_.label.tlnname);
    // A labelled number reads like "20 (Desk)"; without a label the number stands alone, with no
    // empty brackets. The image -1 marks a row that has no subfolder behind it.
    put(kind++, load_cut(IDS_APP_NUMBER, 200), label.empty() ? number : number + " (" + label + ")", -1);
  }
  put(kind, load_cut(IDS_POST_CHARGING, 200), load(parameters_.verbin2minuten ? IDS_POST_POSSIBLE : IDS_POST_NOT_POSSIBLE),
      -1);
  return hr;
}

RootRow RootContainer::row(uint16_t kind) const {
  // The row is copied while the lock is held, so the caller can use it after a reload has changed
  // the map. The other lookups in this file return copies for the same reason.
  std::lock_guard hold(lock_);
  auto it = rows_.find(kind);
  if (it == rows_.end()) throw NotHeld();
  return it->second;
}

std::vector<uint16_t> RootContainer::kinds() const {
  std::lock_guard hold(lock_);
  // Until the container is filled the answer is an empty list, even if order_ already has entries
  // from a load under way.
  return filled_ ? order_ : std::vector<uint16_t>{};
}

HRESULT PinContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  // The rows here are no folders for the shell, so a request for folders alone succeeds with an
  // empty list and no call to the telephone system.
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  // Stays personal when there are no codes; otherwise the type of the last code found remains.
  last_type_ = VS_PINTYP_PERSONAL;
  HRESULT hr = S_OK;
  try {
    // The codes and the charge settings their limits are shown in: one session.
    ui::WaitCursor wait;
    frvtools::TelvoSession session;
    SearchPinCodes(session.telvo(), [&](const vs_apppincode_t& code) {
      // The callback returns nothing and so cannot end the search; after a failure it merely skips
      // the remaining codes, and hr is looked at once the search is over.
      if (com::FAILED(hr)) return;
      hr = Append(items, MakeKeyItem(kPinTag, code.pinid));
      records_[code.pinid] = code;
      last_type_ = code.pintyp;
    });
    if (com::FAILED(hr)) return hr;
    // Kept beside the codes because the limit column needs these settings to format each amount;
    // reading them per cell would mean a call for every row.
    general_ = ReadGeneralCharges(session, frvtools::telvo_version());
  } catch (const com::ComError& e) {
    return frvtools::report_failure(trace_channel(), window, e);
  }
  return S_OK;
}

vs_apppincode_t PinContainer::record(uint32_t pinid) const {
  std::lock_guard hold(lock_);
  auto it = records_.find(pinid);
  if (it == records_.end()) throw NotHeld();
  return it->second;
}

// Replaces a record that is already held and reports false for one that is not, without adding it.
// The item needs no change, since it holds only the pinid; a new code has to go through AddRecord
// to get an item.
bool PinContainer::UpdateRecord(const vs_apppincode_t& record) {
  std::lock_guard hold(lock_);
  auto it = records_.find(record.pinid);
  if (it == records_.end()) return false;
  it->second = record;
  return true;
}

// Adds item and record under one lock, so no reader meets an item whose record is not there yet.
// The result is the very pointer stored in items_, not a copy, so the caller must not free it.
// Null means the item could not be made, and then nothing was added.
LPCITEMIDLIST PinContainer::AddRecord(const vs_apppincode_t& record) {
  std::lock_guard hold(lock_);
  LPITEMIDLIST item = MakeKeyItem(kPinTag, record.pinid);
  if (!item) return nullptr;
  items_.push_back(item);
  records_[record.pinid] = record;
  return item;
}

void PinContainer::Forget(uint32_t pinid) {
  std::lock_guard hold(lock_);
  // This item serves only to describe which entry to remove. It is a separate allocation from the
  // one in the list, so it is freed here.
  LPITEMIDLIST item = MakeKeyItem(kPinTag, pinid);
  if (item) {
    Remove(item);
    shell::free_list(item);
  }
}

// Goes by the items and not the record map, so the ids come in the order of the list. An item
// without the PIN tag is passed over.
std::vector<uint32_t> PinContainer::ids() const {
  std::lock_guard hold(lock_);
  std::vector<uint32_t> out;
  for (LPCITEMIDLIST item : items_)
    if (auto key = ItemKey(item, kPinTag)) out.push_back(*key);
  return out;
}

uint32_t PinContainer::last_type() const {
  std::lock_guard hold(lock_);
  return last_type_;
}

vs_geballg2_t PinContainer::general() const {
  std::lock_guard hold(lock_);
  return general_;
}

HRESULT AccountContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  std::vector<vs_gebktodef_t> accounts;
  try {
    accounts = ReadStandardAccounts(false);
  } catch (const com::ComError& e) {
    return frvtools::report_failure(trace_channel(), window, e);
  }
  for (const vs_gebktodef_t& account : accounts) {
    // Account types that map to none of the known kinds get no row, as there would be no name to
    // show for them.
    if (KindOfType(account.pintyp) < 0) continue;
    // The account type is the key of both item and record, so the folder counts on one standard
    // account per type; a second of the same type would replace the first one's record.
    HRESULT hr = Append(items, MakeKeyItem(kAccountTag, account.pintyp));
    if (com::FAILED(hr)) return hr;
    records_[account.pintyp] = account;
  }
  return S_OK;
}

vs_gebktodef_t AccountContainer::record(uint32_t pintyp) const {
  std::lock_guard hold(lock_);
  auto it = records_.find(pintyp);
  if (it == records_.end()) throw NotHeld();
  return it->second;
}

bool AccountContainer::UpdateRecord(const vs_gebktodef_t& record) {
  std::lock_guard hold(lock_);
  auto it = records_.find(record.pintyp);
  if (it == records_.end()) return false;
  it->second = record;
  return true;
}

HRESULT ParameterContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  try {
    whole_ = ReadPinParameters(frvtools::telvo_version());
  } catch (const com::ComError& e) {
    return frvtools::report_failure(trace_channel(), window, e);
  }
  // The three kinds are fixed parts of one parameter block, so there are three rows whatever the
  // values are. The index doubles as item key, map key and argument to KindAt.
  for (uint32_t index = 0; index < 3; ++index) {
    HRESULT hr = Append(items, MakeKeyItem(kParameterTag, index));
    if (com::FAILED(hr)) return hr;
    rows_[index] = ParameterRow{*KindAt(whole_, index), index};
  }
  return S_OK;
}

ParameterRow ParameterContainer::row(uint32_t index) const {
  std::lock_guard hold(lock_);
  auto it = rows_.find(index);
  if (it == rows_.end()) throw NotHeld();
  return it->second;
}

// The values are held twice, once per row and once inside the whole block, and both are changed
// under one lock. If only the row were updated, whole() would go on returning the old values for
// that kind. An index that KindAt does not know leaves the block alone.
void ParameterContainer::UpdateRow(const ParameterRow& row) {
  std::lock_guard hold(lock_);
  rows_[row.index] = row;
  if (vs_pinpar2_t* kind = KindAt(whole_, row.index)) *kind = row.values;
}

vs_apppinpar2_t ParameterContainer::whole() const {
  std::lock_guard hold(lock_);
  return whole_;
}

namespace {

// ---- the folders

class PinItem : public CPidl {
 public:
  using CPidl::CPidl;
};

// The plug-in's names for the shared row-folder code.
struct PinTraits {
  static const ui::ModuleResources& module_resources() { return frvaccesscodes::module_resources(); }
  static platform::TraceChannel trace_channel() { return frvaccesscodes::trace_channel(); }
  using NotHeld = frvaccesscodes::NotHeld;
  static constexpr unsigned kExploreCommand = ID_EXPLORE;
  static constexpr unsigned kOpenCommand = ID_OPEN;
  static constexpr const char* kViewGroup = "Pincode";
  static constexpr bool kAttributesWithoutItems = false;
};

// What the four folders share. `Self` supplies kTag, class_name, columns, column_text (throws
// NotHeld), compare, name_of (the display text of an item), attributes, menu_of, OnMenuCommand,
// item_verbs and, for a view state, kViewKey.
template <class Self, class Container>
using PinFolder = Ferovan::RowFolder<Self, PinItem, Container, PinTraits>;

using MenuChoice = Ferovan::RowMenuChoice;

std::string YesIf(bool on) { return on ? load(IDS_YES) : std::string(); }

// Gives exactly -1, 0 or 1. Comparing instead of subtracting avoids overflow, and the wide
// parameters hold 32-bit values, signed or unsigned, unchanged. With 0 as second argument it also
// reduces the result of a string compare, for example -7 to -1.
int Order(long long a, long long b) { return a < b ? -1 : a > b ? 1 : 0; }

// ---- PIN parameters

const FolderColumn kParameterColumns[] = {{IDS_PAR_COL_TYPE, 0, 100},       {IDS_PAR_COL_DIGITS, 2, 100},
                                          {IDS_PAR_COL_PROCESSING, 2, 100}, {IDS_PAR_COL_MONITORING, 2, 100},
                                          {IDS_PAR_COL_HIDDEN, 2, 100},     {IDS_PAR_COL_DISCONNECT, 2, 100}};
const int kParameterIcons[] = {IDI_PARAMETER_ROW};
constexpr Ferovan::MenuVerb kPropertiesVerbs[] = {{"properties", ID_SUB_PROPERTIES}};

// Index 1 loads string 178. An index past the third kind gives an empty name and no string lookup.
std::string KindName(uint32_t index) { return index < 3 ? load_cut(IDS_PERSONAL_PIN + static_cast<int>(index), 50) : ""; }

class CPinCodeParFolder final : public PinFolder<CPinCodeParFolder, ParameterContainer> {
 public:
  // Each word names a member that this class defines, so the text has to change along with those
  // members. The same holds for kHooks in the other folders.
  static constexpr Ferovan::RowHooks kHooks{"icons kNoClassId kNoChild kViewKey kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid{};
  static constexpr const char* kViewKey = "PinParameter";
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 0x8005}, kListViewExStyle{0, 0x20};
  static const char* class_name() { return "CPinCodeParFolder"; }
  static std::span<const int> icons() { return kParameterIcons; }
  static std::span<const Ferovan::MenuVerb> item_verbs() { return kPropertiesVerbs; }
  // Below interface version 5 the disconnect column is not offered.
  static std::span<const FolderColumn> columns() {
    // Only the last column can be dropped this way, so the disconnect column has to stay at the
    // end of the table: version 4 gets five columns, version 5 all six.
    return std::span<const FolderColumn>(kParameterColumns).first(frvtools::telvo_version() >= 5 ? 6 : 5);
  }

  // Two different failures can come out of here: an item with another tag throws e_unknown_pidl,
  // while a proper item whose row is not loaded throws NotHeld.
  ParameterRow row_of(LPCITEMIDLIST item) { return GetContainer().row(KeyOf(item, kParameterTag)); }
  std::string column_text(const PinItem& item, int column) {
    const ParameterRow r = row_of(item.list());
    // The case numbers are positions in kParameterColumns, not string ids, so reordering the table
    // means reordering the cases.
    switch (column) {
      case 0: return KindName(r.index);
      case 1: return std::to_string(r.values.stellen);
      case 2: return load(r.values.verarbeitung ? IDS_PAR_INTERNAL : IDS_PAR_EXTERNAL);
      case 3: return YesIf(r.values.ueberwachung);
      case 4: return YesIf(r.values.pinverdeckt);
      case 5: return YesIf(r.values.trennen);
      default: return {};
    }
  }
  int image_index(const PinItem&) { return 0; }
  // All rows compare equal: the list keeps the order personal, project, patient.
  int compare(shell::LPARAM, const PinItem&, const PinItem&) { return 0; }
  // The name is the row index as digits, such as "0" for the first kind, and so does not depend on
  // the language.
  std::string name_of(LPCITEMIDLIST item) { return std::to_string(row_of(item).index); }
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) {
    // Only attributes the caller asked about may be in the answer, hence the mask with the
    // request.
    return requested & (shell::SFGAO_FOLDER | shell::SFGAO_BROWSABLE | shell::SFGAO_HASPROPSHEET);
  }
  MenuChoice menu_of(const std::vector<CPidl>& items, bool background) {
    if (background || items.empty()) return std::nullopt;
    return std::pair{IDM_PAR_ROW, ID_SUB_PROPERTIES};
  }
  HRESULT OnMenuCommand(HWND invoking, unsigned command, const std::vector<CPidl>& items, bool background) {
    if (background || command != ID_SUB_PROPERTIES || items.empty()) return E_INVALIDARG;
    return InCall([&]() -> HRESULT {
      return Traced("ShowProperties", [&]() -> HRESULT {
        const ParameterRow r = row_of(items[0].list());
        const bool written = ShowParameterSheet(invoking, r.index);
        // The refresh is sent only if the sheet reports that it wrote something, so cancelling
        // leaves the view as it is. Only the first selected row is edited.
        if (written) Notify(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), items[0].list());
        return S_OK;
      });
    });
  }
  static constexpr HRESULT kNoChild = com::E_UNEXPECTED;
  static constexpr HRESULT kNoClassId = com::E_UNEXPECTED;
};

// ---- standard accounts

const FolderColumn kAccountColumns[] = {
    {212, 0, 100}, {213, 0, 100}, {214, 0, 100}, {215, 0, 100}, {216, 2, 100}, {217, 2, 100},
    {218, 2, 100}, {219, 2, 100}, {220, 2, 100}, {221, 2, 100}, {222, 2, 100}};
const int kAccountIcons[] = {IDI_ACCOUNT_ROW};

std::string AccountName(uint32_t pintyp) {
  const int kind = KindOfType(pintyp);
  return kind < 0 ? "" : load_cut(IDS_PERSONAL_ACCOUNT + kind, 50);
}

class CPinCodeKontoFolder final : public PinFolder<CPinCodeKontoFolder, AccountContainer> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item icons kCompareAnyColumn kNoClassId kNoChild kViewKey kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid{};
  static constexpr const char* kViewKey = "Konto";
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 0x8005}, kListViewExStyle{0, 0x20};
  static const char* class_name() { return "CPinCodeKontoFolder"; }
  static std::span<const FolderColumn> columns() { return kAccountColumns; }
  static std::span<const int> icons() { return kAccountIcons; }
  static std::span<const Ferovan::MenuVerb> item_verbs() { return kPropertiesVerbs; }

  vs_gebktodef_t record_of(LPCITEMIDLIST item) { return GetContainer().record(KeyOf(item, kAccountTag)); }
  std::string column_text(const PinItem& item, int column) {
    const vs_gebktodef_t r = record_of(item.list());
    // Refers into the local copy r, so r has to be held by value for as long as k is used.
    const vs_gebkto_t& k = r.ktopar;
    switch (column) {
      case 0: return AccountName(r.pintyp);
      case 1: return FieldText(k.kstnr.kstnr);
      case 2: return TextOf(FrvGetStringFromGebKurve, k.kurvennr);
      case 3: return TextOf(FrvGetStringFromGebEzFormat, k.format);
      case 4: return TextOf(FrvGetStringFromLanguage, k.sprache);
      case 5: return k.zeitzaehlung ? "x" : "";
      case 6: return k.gehend ? "x" : "";
      case 7: return k.kommend ? "x" : "";
      case 8: return k.untbilliggsp == VS_KTOUNTGSP_JA ? " " : "x";
      case 9: return TextOf(FrvGetStringFromGebUntALnr, k.untalnrdienst);
      case 10: return TextOf(FrvGetStringFromGebUntALnr, k.untalnrprivat);
      default: return {};
    }
  }
  int image_index(const PinItem&) { return 0; }
  // An account item is known by its size alone; rows order by account type in every column.
  bool is_item(LPCITEMIDLIST item) const { return item && shell::item_cb(item) == 10; }
  static constexpr bool kCompareAnyColumn = true;
  int compare(shell::LPARAM, const PinItem& a, const PinItem& b) {
    // Orders through the records and not the bare keys, so an item whose account is not loaded
    // throws NotHeld instead of being given a place in the list.
    return Order(GetContainer().record(KeyAt(a.list())).pintyp, GetContainer().record(KeyAt(b.list())).pintyp);
  }
  std::string name_of(LPCITEMIDLIST item) { return std::to_string(record_of(item).pintyp); }
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) {
    return requested & (shell::SFGAO_FOLDER | shell::SFGAO_BROWSABLE | shell::SFGAO_HASPROPSHEET);
  }
  MenuChoice menu_of(const std::vector<CPidl>& items, bool background) {
    if (background || items.empty()) return std::nullopt;
    return std::pair{IDM_KTO_ROW, ID_SUB_PROPERTIES};
  }
  HRESULT OnMenuCommand(HWND invoking, unsigned command, const std::vector<CPidl>& items, bool background) {
    if (background || command != ID_SUB_PROPERTIES || items.empty()) return E_INVALIDARG;
    return InCall([&]() -> HRESULT {
      return Traced("ShowProperties", [&]() -> HRESULT {
        const vs_gebktodef_t r = record_of(items[0].list());
        if (ShowAccountSheet(invoking, r.pintyp)) Notify(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), items[0].list());
        return S_OK;
      });
    });
  }
  static constexpr HRESULT kNoChild = com::E_UNEXPECTED;
  static constexpr HRESULT kNoClassId = com::E_UNEXPECTED;

 private:
  // The key of an account item; the tag is not looked at, only the size.
  static uint32_t KeyAt(LPCITEMIDLIST item) {
    // Throws NotHeld for a wrong size, where KeyOf would throw e_unknown_pidl; compare therefore
    // reports a misfit item just like an account that is not loaded.
    if (!item || shell::item_cb(item) != 10) throw NotHeld();
    uint32_t key;
    // The key starts at byte 6, which need not be aligned for a 32-bit read, so it is copied out
    // bytewise.
    std::memcpy(&key, reinterpret_cast<const uint8_t*>(item) + 6, 4);
    return key;
  }
};

// ---- individual PIN codes

const FolderColumn kPinColumns[] = {{IDS_COL_PIN, 0, 100},        {IDS_COL_TYPE, 2, 100}, {IDS_COL_ACCOUNT, 2, 100},
                                    {IDS_COL_PROCESSING, 2, 100}, {IDS_COL_LINK, 2, 100}, {IDS_COL_LINKED, 2, 150},
                                    {IDS_COL_LIMIT, 1, 100}};
const int kPinIcons[] = {IDI_PIN_ROW};
constexpr Ferovan::MenuVerb kPinVerbs[] = {{"new", ID_PIN_NEW}, {"properties", ID_PIN_PROPERTIES}, {"delete", ID_PIN_DELETE}};

// Fills the column when the record carries no readable PIN. It is for display only: name_of
// returns the plain field, which is then empty.
std::string PinText(const vs_apppincode_t& c) {
  const std::string pin = FieldText(c.pinnr.pinnr);
  return pin.empty() ? "******" : pin;
}

// The text a link compares by: the call number of a number or line link, the speed-dial number.
std::optional<std::string> LinkKey(const vs_apppincode_t& c) {
  // An absent key differs from an empty one: codes without such a link give nullopt and tie with
  // every other row, while a link with an empty number still takes part in the ordering.
  if (c.bindung == VS_BINDUNG_RNR || c.bindung == VS_BINDUNG_AMT) return FieldText(c.egrnr.tlnrnr);
  if (c.bindung == VS_BINDUNG_KW) return FieldText(c.kw.kw);
  return std::nullopt;
}

class CPinCodeIndivFolder final : public PinFolder<CPinCodeIndivFolder, PinContainer> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item sort_key row_cells icons kNoClassId kNoChild kViewKey kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid{};
  static constexpr const char* kViewKey = "PinIndiv";
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 1}, kListViewExStyle{0, 0x20};
  static const char* class_name() { return "CPinCodeIndivFolder"; }
  static std::span<const FolderColumn> columns() { return kPinColumns; }
  static std::span<const int> icons() { return kPinIcons; }
  static std::span<const Ferovan::MenuVerb> item_verbs() { return kPinVerbs; }

  vs_apppincode_t record_of(LPCITEMIDLIST item) { return GetContainer().record(KeyOf(item, kPinTag)); }
  std::string column_text(const PinItem& item, int column) { return CellText(record_of(item.list()), column); }
  // A row's texts from one read of its record.
  template <class Cell>
  void row_cells(const PinItem& item, int columns, Cell&& cell) {
    // One lookup, one lock and one copy of the record serve all cells, and the cells of a row
    // cannot come from two different states of the record.
    const vs_apppincode_t c = record_of(item.list());
    for (int column = 0; column < columns; ++column) cell(column, CellText(c, column));
  }
  std::string CellText(const vs_apppincode_t& c, int column) {
    switch (column) {
      case 0: return PinText(c);
      case 1: return TextOf(FrvGetStringFromPinTyp, c.pintyp);
      case 2: return FieldText(c.ktonr.ktonr);
      case 3: return load(c.verarbeitung ? IDS_INTERNAL : IDS_EXTERNAL);
      case 4: return TextOf(FrvGetStringFromPinBindung, c.bindung);
      case 5: return LinkedText(c, TextOf(FrvGetStringFromEgtyp, c.egtyp));
      // The raw limit means an amount only below kLimitBound; from there on the text for no limit
      // is shown. The general charge settings are needed to turn the amount into text.
      case 6: return c.limite < kLimitBound ? LimitAmountText(c.limite, GetContainer().general()) : load(IDS_NO_LIMIT);
      default: return {};
    }
  }
  int image_index(const PinItem&) { return 0; }
  // Items of another folder answer E_FAIL without a trace; a code the cache does not hold is
  // traced. Ties keep the list's order.
  bool is_item(LPCITEMIDLIST item) const { return ItemKey(item, kPinTag).has_value(); }
  int compare(shell::LPARAM parameter, const PinItem& a, const PinItem& b) {
    // The shell passes the column in the low 16 bits and may set flags above them, so 0x10000002
    // still means column 2.
    return CompareColumn(static_cast<unsigned>(parameter) & 0xFFFF, record_of(a.list()), record_of(b.list()));
  }
  // One key per row, ordering the rows as CompareColumn orders a pair; the linked object's
  // column (and a column past the folder's) is compared only pairwise.
  Ferovan::FrvSortKey sort_key(shell::LPARAM parameter, const PinItem& item) {
    const vs_apppincode_t c = record_of(item.list());
    Ferovan::FrvSortKey key;
    switch (static_cast<unsigned>(parameter) & 0xFFFF) {
      // Compared as a number, so "9" comes before "10", and "0012" ties with "12". An empty PIN
      // counts as 0. CompareColumn has to use the same rule.
      case 0: key.number = std::atoi(FieldText(c.pinnr.pinnr).c_str()); break;
      case 1: key.text = TextOf(FrvGetStringFromPinTyp, c.pintyp); break;
      case 2: key.number = std::atoi(FieldText(c.ktonr.ktonr).c_str()); break;
      case 3: key.number = static_cast<int>(c.verarbeitung); break;
      case 4: key.text = TextOf(FrvGetStringFromPinBindung, c.bindung); break;
      // The raw value is the key, so codes without a limit, at or above kLimitBound, sort after
      // all those with an amount.
      case 6: key.number = c.limite; break;
      // The linked column cannot be put into one key. A row without a link ties with both "20" and
      // "30", though these two differ from each other, and speed-dial links switch a pair from
      // numeric to text order. The exception tells the caller that there is no key.
      default: throw com::ComError(com::E_NOTIMPL);
    }
    return key;
  }
  // Any change to the order of a column has to be made here and in sort_key together, or the list
  // would depend on which of the two was used. Texts are compared as displayed, so their order
  // follows the language of the interface.
  static int CompareColumn(unsigned column, const vs_apppincode_t& x, const vs_apppincode_t& y) {
    switch (column) {
      case 0: return Order(std::atoi(FieldText(x.pinnr.pinnr).c_str()), std::atoi(FieldText(y.pinnr.pinnr).c_str()));
      case 1: return Order(TextOf(FrvGetStringFromPinTyp, x.pintyp).compare(TextOf(FrvGetStringFromPinTyp, y.pintyp)), 0);
      case 2: return Order(std::atoi(FieldText(x.ktonr.ktonr).c_str()), std::atoi(FieldText(y.ktonr.ktonr).c_str()));
      case 3: return Order(static_cast<int>(x.verarbeitung), static_cast<int>(y.verarbeitung));
      case 4:
        return Order(TextOf(FrvGetStringFromPinBindung, x.bindung).compare(TextOf(FrvGetStringFromPinBindung, y.bindung)), 0);
      case 5: {
        const auto lx = LinkKey(x), ly = LinkKey(y);
        if (!lx || !ly) return 0;
        // Two call numbers compare as numbers, giving "9" before "10". As soon as one side is a
        // speed-dial number both are compared as text, which puts "10" before "9".
        if (x.bindung != VS_BINDUNG_KW && y.bindung != VS_BINDUNG_KW)
          return Order(std::atoi(lx->c_str()), std::atoi(ly->c_str()));
        return Order(lx->compare(*ly), 0);
      }
      default: return Order(x.limite, y.limite);
    }
  }
  std::string name_of(LPCITEMIDLIST item) { return FieldText(record_of(item).pinnr.pinnr); }
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) {
    return requested & (shell::SFGAO_CANDELETE | shell::SFGAO_HASPROPSHEET);
  }
  MenuChoice menu_of(const std::vector<CPidl>& items, bool background) {
    // The background menu offers a new code even when the list is empty, while a row menu needs at
    // least one selected item.
    if (background) return std::pair{IDM_PIN_FOLDER, ID_PIN_NEW};
    if (items.empty()) return std::nullopt;
    return std::pair{IDM_PIN_ROWS, ID_PIN_PROPERTIES};
  }
  HRESULT OnMenuCommand(HWND invoking, unsigned command, const std::vector<CPidl>& items, bool background) {
    // With the background clicked there is no row to act on, so properties and delete are refused
    // before any sheet opens.
    if (background && command != ID_PIN_NEW) return E_INVALIDARG;
    return InCall([&]() -> HRESULT {
      // The sheets and the delete routine get this callback instead of the folder itself, so each
      // can report its own changes item by item. It captures the folder, and so is meant for use
      // during the call.
      auto notify = [this](int32_t event, LPCITEMIDLIST item) { Notify(event, item); };
      switch (command) {
        case ID_PIN_NEW: return ShowNewPinSheet(invoking, notify);
        // The whole selection is passed on here and to the delete routine, unlike in the parameter
        // and account folders, which use the first item alone.
        case ID_PIN_PROPERTIES: return Traced("ShowProperties", [&] { return ShowPinSheet(invoking, items, notify); });
        case ID_PIN_DELETE: return Traced("DeletePinCodes", [&] { return DeletePinCodes(invoking, items, notify); });
        default: return E_INVALIDARG;
      }
    });
  }
  static constexpr HRESULT kNoChild = com::E_UNEXPECTED;
  static constexpr HRESULT kNoClassId = com::E_UNEXPECTED;
};

// ---- the root

const FolderColumn kRootColumns[] = {{IDS_COL_LABEL, 0, 150}, {IDS_COL_SETTING, 0, 180}};
// A position here is the image number that RootContainer stores in the row: 0 parameters, 1
// accounts, 2 individual codes.
const int kRootIcons[] = {IDI_PARAMETERS, IDI_ACCOUNTS, IDI_INDIVIDUAL};
constexpr Ferovan::MenuVerb kRootVerbs[] = {{"explore", ID_EXPLORE}, {"open", ID_OPEN}, {"properties", ID_ROOT_PROPERTIES}};

template <class Folder>
HRESULT MakeSubFolder(LPCITEMIDLIST absolute, REFIID riid, void** ppv) {
  // Holds the first reference for the length of this function. If Initialize or the query fails,
  // the new folder is released on return; on success the caller's reference from the query keeps
  // it alive.
  ComPtr<shell::IPersistFolder> folder;
  HRESULT hr = Folder::create_instance(nullptr, shell::IPersistFolder::iid, folder.put_void());
  if (com::FAILED(hr)) return hr;
  // The folder has to learn its place in the shell's tree before anyone else gets a pointer to it,
  // so this comes before the query for the wanted interface.
  hr = folder->Initialize(absolute);
  return com::FAILED(hr) ? hr : folder->QueryInterface(riid, ppv);
}

class CPinCodeAllgFolder final : public PinFolder<CPinCodeAllgFolder, RootContainer> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item bind_child icons_of is_separator icons kForeignItem kCompareAnyColumn kEnsureFolders kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid = CLSID_OstivaConfigurePinCode;
  static constexpr bool kEnsureFolders = true;
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 0x8005}, kListViewExStyle{0, 0x20};
  static const char* class_name() { return "CPinCodeAllgFolder"; }
  static std::span<const FolderColumn> columns() { return kRootColumns; }
  static std::span<const int> icons() { return kRootIcons; }
  static std::span<const Ferovan::MenuVerb> item_verbs() { return kRootVerbs; }
  // Closed icon first, open icon second. Settings rows carry image -1 and end in the default with
  // no icon.
  static std::pair<int, int> icons_of(int image) {
    switch (image) {
      case 0: return {IDI_PARAMETERS, IDI_PARAMETERS_OPEN};
      case 1: return {IDI_ACCOUNTS, IDI_ACCOUNTS_OPEN};
      case 2: return {IDI_INDIVIDUAL, IDI_INDIVIDUAL_OPEN};
      default: return {0, 0};
    }
  }

  // The key was widened from 16 bits by ItemKey, so the cast back loses nothing.
  RootRow row_of(LPCITEMIDLIST item) { return GetContainer().row(static_cast<uint16_t>(KeyOf(item, kRootTag))); }
  std::string column_text(const PinItem& item, int column) {
    const RootRow r = row_of(item.list());
    return column == 0 ? r.label : r.setting;
  }
  int image_index(const PinItem& item) { return row_of(item.list()).image; }
  // The separator is recognised by its setting text, not its kind, so the marker kSeparator must
  // not be used as the setting of an ordinary row.
  bool is_separator(LPCITEMIDLIST item) { return item && row_of(item).setting == kSeparator; }
  // Rows order by kind in every column; an item of another kind, or a kind this system does not
  // list, is refused as invalid.
  bool is_item(LPCITEMIDLIST item) const { return ItemKey(item, kRootTag).has_value(); }
  static constexpr HRESULT kForeignItem = E_INVALIDARG;
  static constexpr bool kCompareAnyColumn = true;
  int compare(shell::LPARAM, const PinItem& a, const PinItem& b) {
    const auto listed = [this](const PinItem& item) {
      try {
        // Called only for its exception: the row itself is not needed, but a kind that is not
        // loaded has to be refused before the kinds are compared. NotHeld is turned into an
        // invalid-argument error here.
        row_of(item.list());
      } catch (const NotHeld&) {
        throw com::ComError(E_INVALIDARG);
      }
      return KeyOf(item.list(), kRootTag);
    };
    // Ordering by kind keeps the folders 0 to 2 above the settings from 10 up, whichever column
    // header is chosen.
    return Order(listed(a), listed(b));
  }
  std::string name_of(LPCITEMIDLIST item) { return row_of(item).label; }
  Ferovan::ULONG attributes(LPCITEMIDLIST item, Ferovan::ULONG requested) {
    // The kind comes from the item alone, so this works without the rows being loaded. Asked for
    // folder and property sheet together, kind 1 reports only the folder bit and kind 11 only the
    // property sheet.
    const uint32_t kind = KeyOf(item, kRootTag);
    Ferovan::ULONG out = requested & shell::SFGAO_HASSUBFOLDER;
    if (kind < 10) out |= requested & shell::SFGAO_FOLDER;
    if (kind >= 10) out |= requested & shell::SFGAO_HASPROPSHEET;
    return out;
  }
  MenuChoice menu_of(const std::vector<CPidl>& items, bool background) {
    // From version 10 on, the properties command is no longer the menu's default. The fallback
    // value 0 counts as an old version and so keeps it as the default.
    const unsigned properties_default = frvtools::telvo_version_or(0) < 10 ? ID_ROOT_PROPERTIES : 0;
    if (background) return std::pair{IDM_ROOT, properties_default};
    if (items.empty()) return std::nullopt;
    // The first selected item decides the menu for the whole selection.
    if (KeyOf(items[0].list(), kRootTag) < 10) return std::pair{IDM_SUBFOLDER, ID_EXPLORE};
    return std::pair{IDM_ROOT, properties_default};
  }
  HRESULT OnMenuCommand(HWND invoking, unsigned command, const std::vector<CPidl>&, bool background) {
    if (command != ID_ROOT_PROPERTIES) return E_INVALIDARG;
    return InCall([&]() -> HRESULT {
      ShowCentralSheet(invoking, background ? IDS_ROOT_SHEET : IDS_CENTRAL_SHEET);
      // Sent after the sheet closes whatever the outcome, since the call's result is not looked
      // at. No item is named, because the change may touch several rows of this folder.
      Notify(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr);
      return S_OK;
    });
  }

  HRESULT CreateSubFolder(LPCITEMIDLIST item, REFIID riid, void** ppv) {
    const RootRow r = row_of(item);
    // The child's place is this folder's absolute list with the row's item added at the end; a
    // copy is extended, so the folder's own list stays as it was.
    CPidl absolute(AbsoluteList());
    absolute.AppendItem(reinterpret_cast<const shell::SHITEMID*>(item));
    // The image number also selects the folder class, so renumbering the images would change what
    // a row opens. Settings rows have -1 and give E_FAIL.
    switch (r.image) {
      case 0: return MakeSubFolder<CPinCodeParFolder>(absolute.list(), riid, ppv);
      case 1: return MakeSubFolder<CPinCodeKontoFolder>(absolute.list(), riid, ppv);
      case 2: return MakeSubFolder<CPinCodeIndivFolder>(absolute.list(), riid, ppv);
      default: return E_FAIL;
    }
  }
  // A row opens its folder, the rows listed first.
  HRESULT bind_child(LPCITEMIDLIST pidl, ComPtr<shell::IShellFolder>& child) {
    // CreateSubFolder looks the row up in the container and would throw NotHeld if nothing had
    // listed the rows yet, as when a path is opened directly. The flags are 0 because the folder
    // rows are enough for this.
    HRESULT hr = GetContainer().EnsureItemsLoaded(AsShellFolder(), 0);
    if (com::FAILED(hr)) return hr;
    return CreateSubFolder(pidl, shell::IShellFolder::iid, child.put_void());
  }

  static HRESULT create(com::IUnknown* outer, REFIID riid, void** ppv) { return create_instance(outer, riid, ppv); }
};

}  // namespace

// The way in from outside: the folder classes are local to this file, and the three subfolders are
// reached only through the root.
HRESULT CreateRootFolder(com::IUnknown* outer, REFIID riid, void** ppv) { return CPinCodeAllgFolder::create(outer, riid, ppv); }

// These four give other code, such as the pages, the same cached containers that the folders read
// from, so a record updated there shows up in the rows. Each belongs to the current system, and
// the caller gets a reference without ownership.
RootContainer& CurrentRootContainer() { return Ferovan::GetCurrentSystemContainer<RootContainer>(); }
PinContainer& CurrentPinContainer() { return Ferovan::GetCurrentSystemContainer<PinContainer>(); }
AccountContainer& CurrentAccountContainer() { return Ferovan::GetCurrentSystemContainer<AccountContainer>(); }
ParameterContainer& CurrentParameterContainer() { return Ferovan::GetCurrentSystemContainer<ParameterContainer>(); }

}  // namespace frvaccesscodes
