/*
 * Builds the three linked shell folders for charge settings: a general folder at the root, with a
 * terminal folder and a central folder beneath it. Each container's GetPidls reads the system's
 * records, turns them into numbered label and setting rows, and caches them; the folder classes
 * then answer the shell's questions about text, icons, menus and attributes from that cache
 * through row_of. Closing a settings sheet runs OnChange, which empties the cache so that the rows
 * are read again. Clearing a parent folder does not touch its sub-folders' caches directly but
 * sets shared stale flags, and the next creation of a sub-folder clears its container and resets
 * the flag. A fill therefore has to run before an item can be looked up, because an unread row
 * makes row_of throw.
 */
#include "folders.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "charge_data.h"
#include "accounts.h"
#include "curves.h"
#include "interfaces.h"
#include "ferovan/folder_icons.h"
#include "ferovan/item_menu.h"
#include "ferovan/row_folder.h"
#include "ferovan/tagged_item.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/environment.h"
#include "frvtools/menu.h"
#include "frvtools/notify.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/telvo_for.h"
#include "pages.h"
#include "service.h"
#include "platform/com/stream.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "platform/shell/idlist.h"
#include "platform/shell/strret.h"
#include "ui/host.h"
#include "ui/menu.h"

namespace frvcharges {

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
using Ferovan::FolderColumn;
using frvtools::check_call;
using namespace telvo;

// These checks stop the build when a record's layout shifts. For example, zeile3 starts at 186 and
// is 83 characters long, so it ends at 269 within the 272 bytes.
static_assert(sizeof(vs_lminfo_t) == 28 && offsetof(vs_lminfo_t, lm) == 12);
static_assert(sizeof(vs_gebformat_t) == 272 && offsetof(vs_gebformat_t, zeile3) == 186);
static_assert(sizeof(vs_gebzentral_t) == 32 && sizeof(vs_gebzentral2_t) == 32);

// The tag tells equal row numbers of different folders apart: a row 10 can exist under all three
// tags.
constexpr char kGeneralTag[] = "geb";
constexpr char kTerminalTag[] = "GEG";
constexpr char kCentralTag[] = "GeZ";

uint16_t ItemNumber(LPCITEMIDLIST list, const char* tag) { return Ferovan::TaggedItemKey<uint16_t>(list, tag); }

LPITEMIDLIST MakeItem(const char* tag, uint16_t number) { return Ferovan::MakeTaggedItem(tag, number); }

// Without SHGDN_INFOLDER the parent's display name and a backslash go in front, so a row "Title"
// below "Charges" becomes "Charges\Title". If the parent cannot be bound or named, the plain item
// name is returned and the call still succeeds.
HRESULT ItemNameInFolder(LPCITEMIDLIST folder, com::DWORD flags, const std::string& item_name, shell::STRRET* name) {
  std::string text;
  if (!(flags & shell::SHGDN_INFOLDER)) {
    com::ComPtr<shell::IShellFolder> parent;
    LPCITEMIDLIST last = nullptr;
    if (com::SUCCEEDED(FrvSHBindToParent(folder, shell::IShellFolder::iid, parent.put_void(), &last)) && parent &&
        last) {
      shell::STRRET own;
      char buffer[shell::MAX_PATH] = {};
      if (com::SUCCEEDED(parent->GetDisplayNameOf(last, flags, &own)) &&
          com::SUCCEEDED(shell::StrRetToBufA(&own, last, buffer, sizeof buffer)))
        text = std::string(buffer) + "\\";
    }
  }
  text += item_name;
  // The text must leave room for the terminating zero that the copy below includes in its size() +
  // 1 bytes; a longer text loses its end, not the parent's name at the front.
  if (text.size() >= sizeof name->cStr) text.resize(sizeof name->cStr - 1);
  name->uType = shell::STRRET_CSTR;
  std::memcpy(name->cStr, text.c_str(), text.size() + 1);
  return com::S_OK;
}

// Returns a copy made under the lock, so the caller may keep it after the container is cleared or
// refilled. A number that no fill has added throws e_unknown_pidl.
ChargeRow RowContainer::row(uint16_t number) const {
  std::lock_guard hold(lock_);
  auto it = rows_.find(number);
  if (it == rows_.end()) throw e_unknown_pidl();
  return it->second;
}

std::vector<uint16_t> RowContainer::numbers() const {
  std::lock_guard hold(lock_);
  // Until the container is marked as filled the answer is empty, even if order_ already holds some
  // numbers.
  return filled_ ? order_ : std::vector<uint16_t>{};
}

// Opens the "View" stream under "Gebuehren", below the given keys and stream_key. Mode 1 opens it
// for writing and every other value for reading. The output is set to null first, so an early
// failure leaves no stale pointer with the caller.
HRESULT OpenViewStream(std::initializer_list<const char*> keys, const char* stream_key, uint32_t mode,
                       com::IStream** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  FrvRegistryKey key;
  HRESULT hr = FrvOpenRegistry(KEY_ALL_ACCESS, &key);
  if (com::FAILED(hr)) return hr;
  std::string path = platform::registry::join(key.path, "Gebuehren");
  if (platform::registry::store().create_key(key.hive, path) != platform::registry::Status::Ok) return E_FAIL;
  // The path is created one level at a time, and each key becomes the parent of the next; with an
  // empty list the stream key sits directly below "Gebuehren".
  for (const char* below : keys) {
    path = platform::registry::join(path, below);
    if (platform::registry::store().create_key(key.hive, path) != platform::registry::Status::Ok) return E_FAIL;
  }
  hr = com::OpenRegistryStream(key.hive, path, stream_key, "View",
                               mode == 1 ? com::StreamMode::Write : com::StreamMode::Read, out);
  // A success code with a null stream counts as a failure too, so S_OK means that there is a
  // stream to use.
  if (com::FAILED(hr) || !*out) {
    platform::trace(trace_channel(), 1, "cannot create registry stream");
    return E_FAIL;
  }
  return S_OK;
}

// Adds one row in three places: the item for the caller's list, its number in order_, and its
// texts in rows_. A number added twice would appear twice in the list and in order_ while rows_
// kept just the last texts, so a fill has to give every row its own number.
HRESULT RowContainer::add(std::vector<LPITEMIDLIST>& items, const char* tag, uint16_t number, std::string label,
                          std::string setting, int kind) {
  LPITEMIDLIST item = MakeItem(tag, number);
  if (!item) return com::E_OUTOFMEMORY;
  items.push_back(item);
  order_.push_back(number);
  rows_[number] = ChargeRow{std::move(label), std::move(setting), kind};
  return S_OK;
}

namespace {

// ---- texts

std::string load(int id) { return ui::load_string(id); }
std::string yes_no(bool on) { return load(on ? IDS_YES : IDS_NO); }

// A count and its unit ("3   pulses"), the unit's singular for one ("1   pulse").
std::string count_with(uint32_t n, int unit, int one) { return std::to_string(n) + "   " + load(n == 1 ? one : unit); }

// Types 3 and 4 have the central folder, types 2 to 4 the terminal folder. Type 2 thus shows one
// sub-folder, types 3 and 4 show both, and type 1 shows none.
bool has_subfolders(uint32_t type) { return type == 3 || type == 4; }
bool has_terminal(uint32_t type) { return type >= 2 && type <= 4; }

// Set by the root's InvalidateContent, consumed by the first sub-folder it creates afterwards.
bool g_terminal_stale = false;
// Consumed by CGebZenFolder::Make, which clears the central container once and resets the flag.
bool g_central_stale = false;
// The curve folder's cache is read again after the central folder's content was invalidated.
bool g_curves_stale = false;
// This flag and the next are set when the general or the central folder is cleared, and consumed
// in CGebZenFolder::CreateSubFolder when the matching sub-folder is opened.
bool g_accounts_stale = false;
bool g_interfaces_stale = false;

}  // namespace

// ---- fills

HRESULT GeneralContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  platform::trace(trace_channel(), 4, "CGebAlgPidlContainer::GetPidls()");
  com::ULONG v = 0;
  try {
    // The version is asked for before order_ is cleared, so a failed connection returns with the
    // previous order still in place.
    v = frvtools::telvo_version();
  } catch (const com::ComError& e) {
    return frvtools::report_failure(trace_channel(), window, e);
  }
  order_.clear();
  CGebAlgData& holder = CGebAlgData::Instance();
  // The held record is dropped first so that this fill works with the system's present values; the
  // terminal and central fills call EnsureLoaded alone and share what is held.
  holder.Invalidate();
  holder.EnsureLoaded();
  const vs_geballg2_t r = holder.record();
  const uint32_t t = r.gebtyp;
  HRESULT hr = S_OK;
  // After the first failed add the remaining calls do nothing, and that first error is what the
  // fill returns.
  auto put = [&](uint16_t n, std::string label, std::string setting, int kind = kKindRow) {
    if (com::SUCCEEDED(hr)) hr = add(items, kGeneralTag, n, std::move(label), std::move(setting), kind);
  };
  const std::string type_text = TextOf(FrvGetStringFromGebtyp, r.gebtyp);
  // Numbers 0 and 1 are the sub-folders and equal their kinds, which serve as image indexes.
  // Setting rows start at 10, the border that menu_of uses to tell the two apart.
  if (has_terminal(t)) put(0, load(IDS_TERMINAL_FOLDER), "", 0);
  if (has_subfolders(t)) put(1, type_text, "", 1);
  if (flags & shell::SHCONTF_NONFOLDERS) {
    // The numbers run on without gaps, so a row's number depends on type and version. With type 4
    // and a version above 1 the separator is 10 and the amount per pulse 16; with version 1 two
    // rows drop out and the amount is 14. Code that needs a certain setting must not rely on a
    // fixed number here.
    uint16_t n = 10;
    if (has_terminal(t)) put(n++, kSeparator, kSeparator);
    put(n++, load(IDS_TYPE_OF_RECORDING), type_text);
    const std::string w1 = CurrencyText(r.waehrung1), w2 = CurrencyText(r.waehrung2);
    // Type 1 ends after the type row, since the currency and pulse rows are left out for it.
    if (t != 1) {
      if (v > 1) put(n++, load(IDS_CURRENCY_TERMINAL), TextOf(FrvGetStringFromGebWaehrungEG, r.egwaehrung));
      put(n++, load(IDS_CURRENCY_PRINTER), v > 1 ? w1 : w1 + " / " + w2);
      put(n++, load(IDS_DECIMAL_PLACES), std::to_string(r.kommastellen));
      if (v > 1) put(n++, load(IDS_ACCURACY), TextOf(FrvGetStringFromGebGenauigkeit, r.genauigkeit) + " " + w2);
      char amount[64];
      const std::string unit = w2 + load(IDS_PER_PULSE);
      // The accuracy places the decimal point in the whole number steigung. A value of 125 shows
      // as 12.5 for accuracy 2, 1.25 for 3 and 0.125 for 4; any other accuracy prints 125
      // unchanged.
      switch (r.genauigkeit) {
        case 2: std::snprintf(amount, sizeof amount, "%1.1f %s", r.steigung / 10.0, unit.c_str()); break;
        case 3: std::snprintf(amount, sizeof amount, "%1.2f %s", r.steigung / 100.0, unit.c_str()); break;
        case 4: std::snprintf(amount, sizeof amount, "%1.3f %s", r.steigung / 1000.0, unit.c_str()); break;
        default: std::snprintf(amount, sizeof amount, "%u %s", r.steigung, unit.c_str()); break;
      }
      put(n++, load(IDS_AMOUNT_PER_PULSE), amount);
    }
  }
  return hr;
}

HRESULT TerminalContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  platform::trace(trace_channel(), 4, "CGebEGPidlContainer::GetPidls()");
  order_.clear();
  // This folder has no sub-folders, so a caller asking for folders alone gets an empty list and
  // S_OK without a session being opened.
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  CGebAlgData& holder = CGebAlgData::Instance();
  holder.EnsureLoaded();
  const vs_geballg2_t r = holder.record();
  vs_lminfo_t clip{}, call{};
  try {
    ui::WaitCursor wait;
    frvtools::TelvoSession session;
    // Both features are copied inside one session. The rows are built after it has ended, so no
    // item has been added yet if a read fails.
    clip = ReadFeature(session.telvo(), VS_LM_GEB_FUER_CLIP);
    call = ReadFeature(session.telvo(), VS_LM_UNTERDR_GEB_ANRUF);
  } catch (const com::ComError& e) {
    return frvtools::report_failure(trace_channel(), window, e);
  }
  const std::string w2 = CurrencyText(r.waehrung2);
  HRESULT hr = S_OK;
  auto put = [&](uint16_t n, std::string label, std::string setting) {
    if (com::SUCCEEDED(hr)) hr = add(items, kTerminalTag, n, std::move(label), std::move(setting));
  };
  // Just type 2 shows the base amount as a number with its currency; the other types show a fixed
  // text pointing to curve 0.
  put(10, load(IDS_BASE_AMOUNT), r.gebtyp == 2 ? std::to_string(r.sockelbetrag) + " " + w2 : load(IDS_EXTRA_CURVE_0));
  put(11, FeatureText(clip.lm, " "), yes_no(clip.enabled != 0));
  // The numbers jump from 11 to 30 on purpose of order alone: compare sorts by number, so gaps do
  // not show and the second group stays below the first.
  put(30, kSeparator, kSeparator);
  put(31, load(IDS_CHARGE_CALL_AS_OF), std::to_string(r.gebrueckrufab) + " " + w2);
  put(32, FeatureText(call.lm, " "), yes_no(call.enabled != 0));
  return hr;
}

HRESULT CentralContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  platform::trace(trace_channel(), 4, "CGebZenPidlContainer::GetPidls()");
  order_.clear();
  ui::WaitCursor wait;
  CGebAlgData& holder = CGebAlgData::Instance();
  com::ULONG v = 0;
  vs_gebzentral2_t z{};
  vs_gebformat_t f{};
  try {
    v = frvtools::telvo_version();
    // The version is passed on, and the result has the vs_gebzentral2_t form whichever version
    // answered, so the code below reads one record type.
    z = ReadCentralRecord(v);
    frvtools::TelvoSession session;
    frvtools::TaskBlock<vs_gebformat_t> format;
    check_call(session.telvo()->gebformat_get(format.out()));
    // The record is copied out here because the block that holds it ends with this scope, while f
    // is used further down.
    f = format.get();
  } catch (const com::ComError& e) {
    return frvtools::report_failure(trace_channel(), window, e);
  }
  HRESULT hr = S_OK;
  auto put = [&](uint16_t n, std::string label, std::string setting, int kind = kKindRow) {
    if (com::SUCCEEDED(hr)) hr = add(items, kCentralTag, n, std::move(label), std::move(setting), kind);
  };
  // The third value is the kind. CreateSubFolder, icons_of_kind and the order of kCentralIcons
  // depend on 0 for curves, 1 for accounts and 2 for interfaces, so these have to change together.
  put(0, load(IDS_CURVES), "", 0);
  put(1, load(IDS_ACCOUNTS), "", 1);
  put(2, load(IDS_OUTPUT_INTERFACES), "", 2);
  // The three sub-folders are listed for every caller; the setting rows follow just when
  // non-folders are wanted.
  if (!(flags & shell::SHCONTF_NONFOLDERS) || com::FAILED(hr)) return hr;
  put(10, kSeparator, kSeparator);
  put(11, load(IDS_PRINT_OUT_AS_OF), count_with(z.abtaximp, IDS_PULSES, IDS_PULSE));
  put(12, load(IDS_MARKING_AS_OF), count_with(z.kennzabimpulse, IDS_PULSES, IDS_PULSE));
  put(13, load(IDS_SUPPRESS_RINGING), yes_no(z.ezohnerufzeit != 0));
  // From here the numbers depend on the version. With version 2 rounding is 14, the separator 15
  // and the two times 16 and 17; with version 1 everything moves down by one. Both stay below 30,
  // where the fixed numbers start.
  uint16_t n = 14;
  if (v >= 2) put(n++, load(IDS_ROUNDING), TextOf(FrvGetStringFromGebRundung, z.rundung));
  put(n++, kSeparator, kSeparator);
  holder.EnsureLoaded();
  const bool recording = holder.record().gebtyp == 4;
  if (recording) {
    put(n++, load(IDS_TIME_OUTGOING), count_with(z.intervallgeh, IDS_SECONDS, IDS_SECOND));
    put(n++, load(IDS_TIME_INCOMING), count_with(z.intervallkom, IDS_SECONDS, IDS_SECOND));
    put(30, kSeparator, kSeparator);
  }
  // For type 4 number 30 is taken by the separator above, so the print format rows begin at 31;
  // otherwise the separator at 14 or 15 comes directly before them and they begin at 30.
  const uint16_t l = recording ? 31 : 30;
  // A field that fills all 83 characters has no terminating zero, and strnlen stops the read at
  // the end of the field.
  auto line = [](const char (&field)[83]) { return std::string(field, strnlen(field, sizeof field)); };
  put(l, load(IDS_LANGUAGE), TextOf(FrvGetStringFromLanguage, f.sprache));
  put(l + 1, load(IDS_TITLE_LINE), "1: '" + line(f.zeile1) + "'");
  put(l + 2, "", "2: '" + line(f.zeile2) + "'");
  put(l + 3, "", "3: '" + line(f.zeile3) + "'");
  // A page length of 0 means that no form feed is sent, so it shows as a text instead of "0
  // lines".
  put(l + 4, load(IDS_PAGE_LENGTH), f.seitengroesse ? count_with(f.seitengroesse, IDS_LINES, IDS_LINE) : load(IDS_NO_FORM_FEED));
  holder.EnsureLoaded();
  if (holder.record().gebtyp == 4) {
    // Type 4 gives l = 31, so this group takes 36 to 39 and stays clear of the fixed separator at
    // 50. A new row has to fit into that gap.
    n = static_cast<uint16_t>(l + 5);
    put(n++, kSeparator, kSeparator);
    put(n++, load(IDS_SUM_FORMAT), TextOf(FrvGetStringFromSZFormat, f.szformat));
    put(n++, load(IDS_MONTHLY_FORMAT), TextOf(FrvGetStringFromMRFormat, f.mrformat));
    put(n++, load(IDS_DELETE_TOGETHER), yes_no(f.zaehlergemeinsam != 0));
  }
  put(50, kSeparator, kSeparator);
  vs_lminfo_t fault{};
  try {
    frvtools::TelvoSession session;
    // The feature is read for its label; the yes or no beside it comes from the central record's
    // amtumschbeistoer.
    fault = ReadFeature(session.telvo(), VS_LM_UM_ABER_DAS_STOER);
  } catch (const com::ComError& e) {
    return frvtools::report_failure(trace_channel(), window, e);
  }
  put(51, FeatureText(fault.lm, " "), yes_no(z.amtumschbeistoer != 0));
  put(52, load(IDS_V24_ALARM), yes_no(z.alarmsofort != 0));
  return hr;
}

GeneralContainer& CurrentGeneralContainer() { return Ferovan::GetCurrentSystemContainer<GeneralContainer>(); }
TerminalContainer& CurrentTerminalContainer() { return Ferovan::GetCurrentSystemContainer<TerminalContainer>(); }
CentralContainer& CurrentCentralContainer() { return Ferovan::GetCurrentSystemContainer<CentralContainer>(); }

namespace {

// ---- the folders

class ChargeItem : public CPidl {
 public:
  using CPidl::CPidl;
};

const FolderColumn kGeneralColumns[] = {{IDS_COL_LABEL, 0, 150}, {IDS_COL_SETTING, 0, 180}};
const FolderColumn kTerminalColumns[] = {{IDS_EG_COL_LABEL, 0, 800}, {IDS_EG_COL_SETTING, 0, 250}};
const FolderColumn kCentralColumns[] = {{IDS_ZEN_COL_LABEL, 0, 600}, {IDS_ZEN_COL_SETTING, 0, 250}};
// The position in this array is the row kind, because image_index returns the kind as the image
// index: 0 is the terminal folder and 1 the central folder.
const int kGeneralIcons[] = {IDI_TERMINAL, IDI_CENTRAL};
// These labels are used to measure the label column before any row has been read. A label missing
// here can leave the column too narrow on first display but has no effect on the rows.
const int kGeneralLabels[] = {IDS_TERMINAL_FOLDER, IDS_TYPE_OF_RECORDING, IDS_CURRENCY_TERMINAL, IDS_CURRENCY_PRINTER,
                              IDS_DECIMAL_PLACES, IDS_ACCURACY, IDS_AMOUNT_PER_PULSE};
const int kTerminalLabels[] = {IDS_BASE_AMOUNT, IDS_CHARGE_CALL_AS_OF};
const int kCentralLabels[] = {IDS_CURVES, IDS_PRINT_OUT_AS_OF, IDS_SUPPRESS_RINGING, IDS_ROUNDING, IDS_TIME_OUTGOING,
                              IDS_TIME_INCOMING, IDS_SUM_FORMAT, IDS_MONTHLY_FORMAT, IDS_DELETE_TOGETHER,
                              IDS_V24_ALARM};
// Ordered by kind like the general icons: curves 0, accounts 1, interfaces 2.
const int kCentralIcons[] = {IDI_CURVES, IDI_ACCOUNTS, IDI_OUTPUTS};

// What the three folders share. `Self` supplies kTag, class_name, columns, icons, the container,
// attributes(row, requested), CreateSubFolder, the menus and the sheets.
template <class Self, class Container>
class ChargeFolder : public Ferovan::RowFolder<Self, ChargeItem, Container, ChargesTraits> {
  using Row = Ferovan::RowFolder<Self, ChargeItem, Container, ChargesTraits>;
  using Base = typename Row::FolderBaseType;

 public:
  // Report view, one row at a time, headers that do not sort; full-row selection.
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 0x8005}, kListViewExStyle{0, 0x20};

  // Throws e_unknown_pidl when the container holds no row of that number, so callers that do not
  // run guarded have to catch it or load the rows first.
  ChargeRow row_of(LPCITEMIDLIST item) { return this->GetContainer().row(ItemNumber(item, Self::kTag)); }

  std::string column_text(const ChargeItem& item, int column) {
    const ChargeRow r = row_of(item.list());
    return column == 0 ? r.label : r.setting;
  }
  // Sub-folder items show the image of their kind, setting rows none.
  int image_index(const ChargeItem& item) { return row_of(item.list()).kind; }
  // Columns as wide as their longest text in the interface language, at least their width.
  // The columns are asked for before the rows are read: the label column takes the room of the
  // folder's longest label, the other that of the rows read so far.
  int column_width(int column, int width) {
    // The 16 added to the text width is padding. A longest text of 190 gives 206, which wins over
    // a column width of 150 but not over one of 250.
    auto width_of = [](const std::string& s) { return ui::host().text_width("default", s) + 16; };
    int text = this->GetContainer().widest(column, width_of);
    if (column == 0)
      for (int id : Self::label_strings()) text = std::max(text, width_of(load(id)));
    return std::max(width, text);
  }
  // Whatever the column: the row order. Equal rows of longer lists are compared by the
  // sub-folder.
  int compare(shell::LPARAM, const ChargeItem& a, const ChargeItem& b) {
    // The two lookups are made for their exception: an item without a row must not be ordered by
    // its bare number.
    row_of(a.list());
    row_of(b.list());
    const uint16_t x = ItemNumber(a.list(), Self::kTag), y = ItemNumber(b.list(), Self::kTag);
    return x < y ? -1 : x > y ? 1 : 0;
  }
  HRESULT bind_child(LPCITEMIDLIST item, ComPtr<shell::IShellFolder>& child) {
    return self().CreateSubFolder(item, shell::IShellFolder::iid, child.put_void());
  }
  std::pair<int, int> item_icons(LPCITEMIDLIST item) { return Self::icons_of_kind(row_of(item).kind); }
  // A row's label; display names read the rows first.
  std::string name_of(LPCITEMIDLIST pidl) { return row_of(pidl).label; }
  static constexpr bool kEnsureFolders = true;

  // The folder's own menu; a row's (numbers from 10) or a sub-folder item's.
  Ferovan::RowMenuChoice menu_of(const std::vector<CPidl>& items, bool background) {
    if (background) return std::pair<int, unsigned>{Self::kOwnMenu, Self::kOwnCommand};
    // An empty selection counts as number 0 and so gets the sub-folder item's menu.
    const uint16_t number = items.empty() ? 0 : ItemNumber(items[0].list(), Self::kTag);
    if (number >= 10) return std::pair<int, unsigned>{Self::kRowMenu, Self::kRowCommand};
    return std::pair<int, unsigned>{Self::kFolderItemMenu, ID_EXPLORE};
  }
  HRESULT OnMenuCommand(HWND invoking, unsigned command, const std::vector<CPidl>& items, bool background) {
    // The background menu opens the sheet with number 0, and a row passes its own number. A
    // command that does not belong to the menu in question is refused with E_INVALIDARG.
    if (background) return command == Self::kOwnCommand ? OpenSheet(invoking, 0) : E_INVALIDARG;
    if (command != Self::kRowCommand || items.empty()) return E_INVALIDARG;
    try {
      return OpenSheet(invoking, ItemNumber(items[0].list(), Self::kTag));
    } catch (const CPidlContainer::e_unknown_pidl&) {
      return E_INVALIDARG;
    }
  }

  // ---- IFrvShellFolder2
  // Separator rows are drawn as a rule across their cells.
  HRESULT OnCustomDraw(Ferovan::NMLVCUSTOMDRAW* draw, LPCITEMIDLIST item, intptr_t* result) override {
    if (!draw || !result) return E_POINTER;
    auto scope = this->Enter();
    // The control sends cell notifications only if it is asked to at the whole-list stage and
    // again at the item stage, so both get the same answer. Without it the rule below would never
    // be drawn.
    if (draw->dwDrawStage == Ferovan::CDDS_PREPAINT || draw->dwDrawStage == Ferovan::CDDS_ITEMPREPAINT) {
      *result = Ferovan::CDRF_NOTIFYITEMDRAW;
      return S_OK;
    }
    if (draw->dwDrawStage != (Ferovan::CDDS_ITEMPREPAINT | Ferovan::CDDS_SUBITEM) || !item) return S_FALSE;
    return Base::Guarded([&]() -> HRESULT {
      // A separator is recognised by its setting text, which is why the fills put kSeparator there
      // as well as in the label. Skipping the default drawing keeps the marker text itself off the
      // screen.
      if (row_of(item).setting == kSeparator) {
        draw->fDrawRule = true;
        *result = Ferovan::CDRF_SKIPDEFAULT;
      } else {
        *result = Ferovan::CDRF_DODEFAULT;
      }
      return S_OK;
    });
  }
  HRESULT GetViewStateStream(uint32_t mode, com::IStream** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // A folder without kViewKey, such as the general one, compiles to the E_NOTIMPL branch and
    // stores no view of its own.
    if constexpr (requires { Self::kViewKey; }) {
      auto scope = this->Enter();
      return OpenViewStream({}, Self::kViewKey, mode, out);
    } else {
      return E_NOTIMPL;
    }
  }

  // ---- IFrvShellChangeNotify
  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    if (static_cast<uint32_t>(event) == shell::SHCNE_UPDATEDIR) {
      // The call goes through self() so that a folder with its own OnFolderUpdated is reached; the
      // general folder uses this to invalidate its sub-folders too. The cache must be emptied
      // before the announcement, or views would read the old rows again.
      self().OnFolderUpdated();
      return this->AnnounceFolderChange();
    }
    return this->AnnounceChange(event, item1, item2);
  }

  // The sheet of the folder's own menu, or of a row (`number`, 0 from the folder's own menu);
  // afterwards the folder reads its rows again and its views hear of it.
  HRESULT OpenSheet(HWND owner, uint16_t number) {
    auto call = this->EnterCall();
    ui::ModuleScope module(module_resources());
    HRESULT hr = self().RunSheet(owner, number);
    // Runs whatever the sheet returned, because settings may have been written before a failure or
    // a cancel.
    OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr, nullptr);
    // Success codes other than S_OK, such as S_FALSE, are turned into S_OK; failures are passed on
    // unchanged.
    return com::FAILED(hr) ? hr : S_OK;
  }

  void OnFolderUpdated() { this->GetContainer().Clear(); }

 private:
  // The cast is valid because each folder class names itself as Self when it derives from this
  // template.
  Self& self() { return static_cast<Self&>(*this); }
};

// In all three tables "properties" leads to the folder's kRowCommand, the one row command that
// OnMenuCommand accepts.
constexpr Ferovan::MenuVerb kGeneralVerbs[] = {
    {"explore", ID_EXPLORE}, {"open", ID_OPEN}, {"properties", ID_GENERAL_PROPERTIES}};
constexpr Ferovan::MenuVerb kTerminalVerbs[] = {{"properties", ID_TERMINAL_PROPERTIES}};
constexpr Ferovan::MenuVerb kCentralVerbs[] = {
    {"explore", ID_EXPLORE}, {"open", ID_OPEN}, {"properties", ID_RECORDING_PROPERTIES}};

std::pair<int, int> no_icons() { return {0, 0}; }

// The lowest folder on the terminal side: it holds setting rows alone, so it has no images and no
// child folders. It is created through Make so that a pending stale flag is honoured.
class CGebEGFolder final : public ChargeFolder<CGebEGFolder, TerminalContainer> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"bind_child item_icons column_width kEnsureFolders kNoClassId kViewKey kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid{};
  static constexpr const char* kTag = kTerminalTag;
  static constexpr const char* kViewKey = "EG";
  static constexpr int kOwnMenu = IDM_RECORDING, kRowMenu = IDM_TERMINAL_ROWS, kFolderItemMenu = IDM_TERMINAL_FOLDERS;
  // The folder's own menu and its rows use different commands here, yet both end in
  // ShowTerminalSheet; the row number, or 0, is all that differs.
  static constexpr unsigned kOwnCommand = ID_RECORDING_PROPERTIES, kRowCommand = ID_TERMINAL_PROPERTIES;
  static const char* class_name() { return "CGebEGFolder"; }
  static std::span<const FolderColumn> columns() { return kTerminalColumns; }
  static std::span<const int> label_strings() { return kTerminalLabels; }
  static std::span<const Ferovan::MenuVerb> item_verbs() { return kTerminalVerbs; }
  static std::pair<int, int> icons_of_kind(int) { return no_icons(); }

  static constexpr HRESULT kNoClassId = E_NOTIMPL;
  HRESULT CreateImageList(Ferovan::HIMAGELIST* out, int) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) {
    return requested & (shell::SFGAO_FOLDER | shell::SFGAO_BROWSABLE | shell::SFGAO_HASPROPSHEET);
  }
  HRESULT CreateSubFolder(LPCITEMIDLIST item, REFIID, void**) {
    // An item without a row throws here; a known one gets E_FAIL, as no row of this folder can be
    // opened.
    row_of(item);
    return E_FAIL;
  }
  HRESULT RunSheet(HWND owner, uint16_t number) { return ShowTerminalSheet(owner, number); }

  static HRESULT Make(LPCITEMIDLIST list, REFIID riid, void** ppv) {
    ComPtr<shell::IPersistFolder> folder;
    HRESULT hr = create_instance(nullptr, shell::IPersistFolder::iid, folder.put_void());
    if (com::FAILED(hr)) return hr;
    // The flag is reset before clearing, so one invalidation causes one clearing and folders
    // created later share the refilled cache. This happens before Initialize, so the new folder
    // starts without old rows.
    if (g_terminal_stale) {
      g_terminal_stale = false;
      CurrentTerminalContainer().Clear();
    }
    hr = folder->Initialize(list);
    // The caller's reference comes from QueryInterface; the local pointer releases its own on
    // return.
    return com::FAILED(hr) ? hr : folder->QueryInterface(riid, ppv);
  }
};

// Holds the recording settings and leads to the curve, account and interface folders. It has no
// sheet for single rows: its row menu and its own menu share one command.
class CGebZenFolder final : public ChargeFolder<CGebZenFolder, CentralContainer> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"bind_child item_icons clear_items column_width icons kEnsureFolders kNoClassId kViewKey kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid{};
  static constexpr const char* kTag = kCentralTag;
  static constexpr const char* kViewKey = "Zentral";
  static constexpr int kOwnMenu = IDM_RECORDING, kRowMenu = IDM_RECORDING, kFolderItemMenu = IDM_CENTRAL_FOLDERS;
  static constexpr unsigned kOwnCommand = ID_RECORDING_PROPERTIES, kRowCommand = ID_RECORDING_PROPERTIES;
  static const char* class_name() { return "CGebZenFolder"; }
  static std::span<const FolderColumn> columns() { return kCentralColumns; }
  static std::span<const int> label_strings() { return kCentralLabels; }
  static std::span<const int> icons() { return kCentralIcons; }
  static std::span<const Ferovan::MenuVerb> item_verbs() { return kCentralVerbs; }
  static std::pair<int, int> icons_of_kind(int kind) {
    switch (kind) {
      case 0: return {IDI_CURVES, IDI_CURVES_OPEN};
      case 1: return {IDI_ACCOUNTS, IDI_ACCOUNTS_OPEN};
      case 2: return {IDI_OUTPUTS, IDI_OUTPUTS_OPEN};
      default:
        platform::trace(trace_channel(), 1, "CGebZenFolder::icons_of_kind: unknown Image");
        return no_icons();
    }
  }

  static constexpr HRESULT kNoClassId = com::E_UNEXPECTED;
  Ferovan::ULONG attributes(LPCITEMIDLIST item, Ferovan::ULONG requested) {
    // Setting rows report no attributes at all; the three sub-folder items report those of the
    // requested ones that apply.
    if (row_of(item).kind < 0) return 0;
    return requested & (shell::SFGAO_FOLDER | shell::SFGAO_BROWSABLE | shell::SFGAO_HASPROPSHEET);
  }
  // The curve, account and interface folders.
  HRESULT CreateSubFolder(LPCITEMIDLIST item, REFIID riid, void** ppv) {
    // The item may come from a stored path without this folder ever having been listed, and row_of
    // would then throw. Flags of 0 ask for no setting rows, which is enough to find the sub-folder
    // items.
    HRESULT hr = GetContainer().EnsureItemsLoaded(AsShellFolder(), 0);
    if (com::FAILED(hr)) return hr;
    const ChargeRow r = row_of(item);
    if (r.kind < 0) {
      platform::trace(trace_channel(), 1, "CGebZenFolder::CreateSubFolder: unknown Image");
      return E_FAIL;
    }
    if (r.kind > 2) return E_NOTIMPL;
    // The child needs its full path, so the item is appended to a copy of this folder's own
    // absolute list.
    CPidl absolute(AbsoluteList());
    absolute.AppendItem(reinterpret_cast<const shell::SHITEMID*>(item));
    if (r.kind == 2) {
      if (g_interfaces_stale) {
        g_interfaces_stale = false;
        CurrentInterfaceContainer().Clear();
      }
      return CreateInterfaceFolder(absolute.list(), riid, ppv);
    }
    if (r.kind == 1) {
      if (g_accounts_stale) {
        g_accounts_stale = false;
        CurrentAccountContainer().Clear();
      }
      return CreateAccountFolder(absolute.list(), riid, ppv);
    }
    if (g_curves_stale) {
      g_curves_stale = false;
      CurrentCurveContainer().Clear();
    }
    return CreateCurveFolder(absolute.list(), riid, ppv);
  }
  HRESULT RunSheet(HWND owner, uint16_t number) { return ShowCentralSheet(owner, number); }
  HRESULT clear_items() {
    GetContainer().Clear();
    // Marks just the three folders below this one; the terminal folder is a sibling and keeps its
    // cache.
    g_curves_stale = g_accounts_stale = g_interfaces_stale = true;
    return S_OK;
  }

  static HRESULT Make(LPCITEMIDLIST list, REFIID riid, void** ppv) {
    ComPtr<shell::IPersistFolder> folder;
    HRESULT hr = create_instance(nullptr, shell::IPersistFolder::iid, folder.put_void());
    if (com::FAILED(hr)) return hr;
    // Same order as in CGebEGFolder::Make: reset the flag, clear the container, then initialise
    // the folder.
    if (g_central_stale) {
      g_central_stale = false;
      CurrentCentralContainer().Clear();
    }
    hr = folder->Initialize(list);
    return com::FAILED(hr) ? hr : folder->QueryInterface(riid, ppv);
  }
};

// The root of the charge folders, and the one that is created from outside by its class
// identifier. Clearing it invalidates everything beneath it.
class CGebAlgFolder final : public ChargeFolder<CGebAlgFolder, GeneralContainer> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"bind_child item_icons clear_items column_width icons kEnsureFolders kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid = CLSID_OstivaConfigureGebuehren;
  static constexpr const char* kTag = kGeneralTag;
  static constexpr int kOwnMenu = IDM_GENERAL, kRowMenu = IDM_GENERAL, kFolderItemMenu = IDM_SUBFOLDER;
  static constexpr unsigned kOwnCommand = ID_GENERAL_PROPERTIES, kRowCommand = ID_GENERAL_PROPERTIES;
  static const char* class_name() { return "CGebAlgFolder"; }
  static std::span<const FolderColumn> columns() { return kGeneralColumns; }
  static std::span<const int> label_strings() { return kGeneralLabels; }
  static std::span<const int> icons() { return kGeneralIcons; }
  static std::span<const Ferovan::MenuVerb> item_verbs() { return kGeneralVerbs; }
  static std::pair<int, int> icons_of_kind(int kind) {
    if (kind == 0) return {IDI_TERMINAL, IDI_TERMINAL_OPEN};
    if (kind == 1) return {IDI_CENTRAL, IDI_CENTRAL_OPEN};
    platform::trace(trace_channel(), 1, "CGebAlgFolder::icons_of_kind: unknown Image");
    return no_icons();
  }

  Ferovan::ULONG attributes(LPCITEMIDLIST item, Ferovan::ULONG requested) {
    const ChargeRow r = row_of(item);
    Ferovan::ULONG out = 0;
    // The record is loaded just when this attribute is asked for. With type 2 there is only the
    // terminal item of kind 0, so nothing is reported; with types 3 and 4 the central item of kind
    // 1 reports sub-folders.
    if (requested & shell::SFGAO_HASSUBFOLDER) {
      CGebAlgData::Instance().EnsureLoaded();
      if (r.kind == 1 && has_terminal(CGebAlgData::Instance().record().gebtyp)) out |= shell::SFGAO_HASSUBFOLDER;
    }
    out |= requested & shell::SFGAO_FOLDER;
    // The central item is browsable and the terminal item of kind 0 is not; setting rows offer a
    // property sheet instead.
    if (r.kind > 0) out |= requested & shell::SFGAO_BROWSABLE;
    if (r.kind < 0) out |= requested & shell::SFGAO_HASPROPSHEET;
    return out;
  }

  HRESULT CreateSubFolder(LPCITEMIDLIST item, REFIID riid, void** ppv) {
    const uint16_t number = ItemNumber(item, kTag);
    // Here the number itself selects the sub-folder, which works because numbers 0 and 1 equal the
    // kinds given in the fill. Setting rows, from 10 up, are refused.
    if (number > 1) {
      platform::trace(trace_channel(), 1, "CGebAlgFolder::CreateSubFolder: unknown Image");
      return E_FAIL;
    }
    row_of(item);
    CPidl absolute(AbsoluteList());
    absolute.AppendItem(reinterpret_cast<const shell::SHITEMID*>(item));
    if (number == 0) return CGebEGFolder::Make(absolute.list(), riid, ppv);
    HRESULT hr = GetContainer().EnsureItemsLoaded(AsShellFolder(), 0);
    if (com::FAILED(hr)) return hr;
    return CGebZenFolder::Make(absolute.list(), riid, ppv);
  }

  HRESULT clear_items() {
    GetContainer().Clear();
    // All five flags are set because a change of the recording type or currency can alter what any
    // of the folders below displays.
    g_terminal_stale = g_central_stale = g_curves_stale = g_accounts_stale = g_interfaces_stale = true;
    return S_OK;
  }
  // Replaces the template's version, which would clear this container alone, so closing the
  // general sheet also makes the sub-folders read again.
  void OnFolderUpdated() { InvalidateContent(); }
  // The row number is ignored, since every row of this folder opens the same sheet.
  HRESULT RunSheet(HWND owner, uint16_t) { return ShowGeneralSheet(owner); }

  static HRESULT create(com::IUnknown* outer, REFIID riid, void** ppv) { return create_instance(outer, riid, ppv); }
};

}  // namespace

HRESULT CreateGeneralFolder(com::IUnknown* outer, REFIID riid, void** ppv) {
  return CGebAlgFolder::create(outer, riid, ppv);
}
// Goes through Make like the path from the general folder, so a pending stale flag is consumed
// here as well.
HRESULT CreateTerminalFolder(LPCITEMIDLIST list, REFIID riid, void** ppv) { return CGebEGFolder::Make(list, riid, ppv); }
HRESULT CreateCentralFolder(LPCITEMIDLIST list, REFIID riid, void** ppv) { return CGebZenFolder::Make(list, riid, ppv); }

}  // namespace frvcharges
