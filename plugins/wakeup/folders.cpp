/*
 * Shows the wake-up settings and the output interfaces as shell folders, and describes a data file
 * on a property page. A container's GetPidls fills a view: it reads from the system, hands out
 * small items that carry just a key, and keeps the row or record behind that key. The folder
 * classes turn an item back into its key and ask the container for texts, icons and sort order, so
 * a fill has to come first; a key without an entry ends in NotHeld. Menu commands open dialogs and
 * send change notifications. For a data file, Initialize must succeed before AddPages.
 */
#include "folders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <span>

#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/display_name.h"
#include "ferovan/folder_base.h"
#include "ferovan/folder_icons.h"
#include "ferovan/item_menu.h"
#include "ferovan/row_folder.h"
#include "ferovan/tagged_item.h"
#include "frvtools/enumtexts.h"
#include "frvtools/environment.h"
#include "frvtools/menu.h"
#include "frvtools/system.h"
#include "frvtools/zip.h"
#include "frvtools/service_calls.h"
#include "pages.h"
#include "platform/com/stream.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/desktop.h"
#include "platform/shell/global_memory.h"
#include "platform/shell/hdrop.h"
#include "platform/shell/idlist.h"
#include "ui/host.h"
#include "ui/menu.h"

namespace frvwakeup {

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
using frvifpar::Record;
using namespace telvo;

namespace {

// The result has at most n - 1 bytes, as many as a field of n holds beside its terminator: with
// the default of 200, a text of 250 bytes comes back with 199.
std::string load_cut(int id, size_t n = 200) {
  std::string s = ui::load_string(id);
  if (s.size() >= n) s.resize(n - 1);
  return s;
}

// Output beyond 255 bytes is cut, and the buffer stays terminated. The values go through C
// varargs, so strings must be passed as c_str() and each number in the type its format expects.
std::string Printf(const char* format, auto... values) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

// Compares instead of subtracting, because a difference could overflow or lose its sign when
// narrowed to int. Order(3, 7) is -1 and Order(7, 7) is 0.
int Order(long long a, long long b) { return a < b ? -1 : a > b ? 1 : 0; }

// Takes the result of a Make function directly; a null item counts as a failed allocation and is
// not put into the list.
HRESULT Append(std::vector<LPITEMIDLIST>& items, LPITEMIDLIST item) {
  if (!item) return com::E_OUTOFMEMORY;
  items.push_back(item);
  return S_OK;
}

}  // namespace

// ---- items

LPITEMIDLIST MakeRootItem(uint16_t number) { return Ferovan::MakeTaggedItem(kRootTag, number); }
LPITEMIDLIST MakeInterfaceItem(uint32_t ifid) { return Ferovan::MakeTaggedItem(kInterfaceTag, ifid); }

// Tag and key size must both match, so an item of the interface folder gives nullopt here instead
// of a wrong row number.
std::optional<uint32_t> RootNumber(LPCITEMIDLIST item) {
  if (!Ferovan::IsTaggedItem(item, kRootTag, 2)) return std::nullopt;
  return Ferovan::TaggedItemKey<uint16_t>(item, kRootTag);
}
std::optional<uint32_t> InterfaceNumber(LPCITEMIDLIST item) {
  if (!Ferovan::IsTaggedItem(item, kInterfaceTag, 4)) return std::nullopt;
  return Ferovan::TaggedItemKey<uint32_t>(item, kInterfaceTag);
}

// ---- the root container

HRESULT RootContainer::GetPidls(HWND, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  platform::trace(trace_channel(), 4, "CWeckenPidlContainer::GetPidls()");
  ui::WaitCursor wait;
  // When no version can be had, 0 is used; the fill still runs, but the rows that need version 5
  // are left out.
  com::ULONG version = frvtools::telvo_version_or(0);
  // Rows are collected here first and handed out after the try block, so a ComError while reading
  // adds no item and changes no stored row.
  std::vector<std::pair<uint16_t, RootRow>> rows;
  try {
    settings_ = ReadSettings(version);
    const Settings& s = settings_;
    rows.push_back({0, {load_cut(IDS_OUTPUT_INTERFACES), "", 0, kSubFolder}});
    if (flags & shell::SHCONTF_NONFOLDERS) {
      // Setting rows count from 10, which lets menu_of tell them from the sub-folder by number
      // alone. The numbers depend on what is shown: below version 5 the alarm terminal is row 15
      // (10 and 11 separators, 12 and 13 redial, 14 separator); from version 5 without language
      // rows it is row 23. Identify a setting by its kind, not by a fixed number.
      uint16_t number = 10;
      auto put = [&](int designation, std::string setting, RowKind kind) {
        rows.push_back({number++, {load_cut(designation), std::move(setting), -1, kind}});
      };
      // Separators use up a number as well, since each needs an item with a key of its own to keep
      // its place in the sort order.
      auto separator = [&] { rows.push_back({number++, {"-", "-", -1, kSeparator}}); };
      const std::string minutes = load_cut(IDS_MINUTES), seconds = load_cut(IDS_SECONDS);
      separator();
      separator();
      put(IDS_REDIAL_ATTEMPTS, Printf("%d", static_cast<int>(s.rufwieder)), kGeneral);
      put(IDS_REDIAL_PAUSE, Printf("%d  %s", static_cast<int>(s.rufpause), minutes.c_str()), kGeneral);
      if (version >= 5) {
        put(IDS_CALL_DURATION, Printf("%d  %s", static_cast<int>(s.rufzeit), seconds.c_str()), kGeneral);
        put(IDS_CONNECTION_DURATION, Printf("%d  %s", static_cast<int>(s.gespraechszeit), seconds.c_str()), kGeneral);
        put(IDS_MUSIC_FILE, FieldText(s.music_awake_filename.filename), kGeneral);
        separator();
        put(IDS_FIRST_ANNOUNCEMENT, Printf("%d %s", static_cast<int>(s.start_timer), seconds.c_str()), kAnnouncement);
        put(IDS_ANNOUNCEMENT_INTERVAL, Printf("%d %s", static_cast<int>(s.repeat_timer), seconds.c_str()),
            kAnnouncement);
        put(IDS_TIME_ANNOUNCEMENT, TextOf(FrvGetStringFromWeckenUhrSelect, s.uhr_select), kAnnouncement);
        // The language rows follow the selected mode: VS_WECKUHR_EINE shows one, VS_WECKUHR_ZWEI
        // both, and another mode none. Each one shown moves the later rows up by one number.
        if (s.uhr_select == VS_WECKUHR_EINE || s.uhr_select == VS_WECKUHR_ZWEI)
          put(IDS_FIRST_LANGUAGE, TextOf(FrvGetStringFromLanguage, s.uhr_sprache1), kAnnouncement);
        if (s.uhr_select == VS_WECKUHR_ZWEI)
          put(IDS_SECOND_LANGUAGE, TextOf(FrvGetStringFromLanguage, s.uhr_sprache2), kAnnouncement);
        put(IDS_ANNOUNCEMENT_FILE, FieldText(s.announce_awake_filename.filename), kAnnouncement);
      }
      separator();
      const std::string alarm = FieldText(s.alarmrnr.tlnrnr), name = FieldText(s.egname.tlnname);
      std::string type = LookUpNumber(version, alarm, s.egtyp).type;
      // Number "200" with name "Desk" gives "200 Desk", and "200 Desk/X" when the look-up finds a
      // type "X". The slash is left out when there is no type.
      std::string setting = type.empty() ? alarm + " " + name : alarm + " " + name + "/" + type;
      if (setting.size() > 199) setting.resize(199);
      put(IDS_ALARM_TERMINAL, std::move(setting), kAlarm);
    }
  } catch (const com::ComError& e) {
    return frvtools::report_failure(trace_channel(), 0, e);
  }
  // The item is appended before its row is stored, so a failed allocation ends the fill with the
  // items made so far still in the list and no row stored for the failed one.
  for (auto& [number, row] : rows) {
    HRESULT hr = Append(items, MakeRootItem(number));
    if (com::FAILED(hr)) return hr;
    rows_[number] = std::move(row);
  }
  return S_OK;
}

// Returns a copy made under the lock, so the caller can go on using the row while a later fill
// replaces the stored one.
RootRow RootContainer::row(uint16_t number) const {
  std::lock_guard hold(lock_);
  auto it = rows_.find(number);
  if (it == rows_.end()) throw NotHeld();
  return it->second;
}

Settings RootContainer::settings() const {
  std::lock_guard hold(lock_);
  return settings_;
}

// ---- the interface container

namespace {
// The map for a container comes into being on its first access. References to it stay valid when
// other containers are added, because std::map does not move its nodes.
std::map<uint32_t, Record>& Records(const InterfaceContainer* c) {
  // One record map per container (the containers live as long as the module).
  static std::map<const InterfaceContainer*, std::map<uint32_t, Record>> maps;
  return maps[c];
}
}  // namespace

// A single value shared by all interface containers; returning a reference lets callers adjust it
// in place.
uint32_t& InterfaceCount() {
  static uint32_t count = 0;
  return count;
}
uint32_t& InterfaceMaximum() {
  static uint32_t maximum = 0;
  return maximum;
}

HRESULT InterfaceContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  // This folder has no sub-folders, so a request without SHCONTF_NONFOLDERS, such as one that
  // lists only folders, succeeds with no items and without opening a session.
  if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
  ui::WaitCursor wait;
  std::vector<Record> list;
  try {
    // The complete list is fetched before anything is stored, so a ComError leaves the count, the
    // records and the items as they were.
    frvtools::as_com_error([&] {
      const com::ULONG version = frvtools::telvo_version();
      frvtools::TelvoSession session;
      list = frvifpar::List(session.telvo(), version);
    });
  } catch (const com::ComError& e) {
    return frvtools::report_failure(trace_channel(), window, e);
  }
  // Counted before the filter below: if five interfaces arrive and two serve wake-up, the count is
  // 5 while two items are listed.
  InterfaceCount() = static_cast<uint32_t>(list.size());
  auto& records = Records(this);
  for (const Record& r : list) {
    if (!frvifpar::HasPurpose(r, frvifpar::kPurposeWakeUp)) continue;
    HRESULT hr = Append(items, MakeInterfaceItem(r.ifpar3.ifid));
    if (com::FAILED(hr)) return hr;
    records[r.ifpar3.ifid] = r;
  }
  return S_OK;
}

Record InterfaceContainer::record(uint32_t ifid) const {
  std::lock_guard hold(lock_);
  const auto& records = Records(this);
  // Uses find rather than the index operator, which would create an empty record for an unknown
  // number instead of letting NotHeld be thrown.
  auto it = records.find(ifid);
  if (it == records.end()) throw NotHeld();
  return it->second;
}

// Replaces a record that is already held and never adds one; false tells the caller that the
// number is unknown here. The item list needs no change, because an item carries only the
// interface number.
bool InterfaceContainer::Update(const Record& record) {
  std::lock_guard hold(lock_);
  auto& records = Records(this);
  auto it = records.find(record.ifpar3.ifid);
  if (it == records.end()) return false;
  it->second = record;
  return true;
}

void InterfaceContainer::Add(const Record& record) {
  std::lock_guard hold(lock_);
  // The item is appended without a search for one of the same number, whereas the record below
  // replaces an earlier one. If the item cannot be allocated, only the record is stored.
  if (LPITEMIDLIST item = MakeInterfaceItem(record.ifpar3.ifid)) items_.push_back(item);
  Records(this)[record.ifpar3.ifid] = record;
}

void InterfaceContainer::Remove(uint32_t ifid) {
  std::lock_guard hold(lock_);
  // The item made here serves only to find the listed one and is freed again straight after. The
  // record is not touched, so record() can still answer for this number.
  if (LPITEMIDLIST item = MakeInterfaceItem(ifid)) {
    CPidlContainer::Remove(item);
    shell::free_list(item);
  }
}

// Reads the item list and not the record map, so an interface taken out by Remove no longer
// appears even though its record is still held.
std::vector<uint32_t> InterfaceContainer::numbers() const {
  std::lock_guard hold(lock_);
  std::vector<uint32_t> out;
  for (LPCITEMIDLIST item : items_)
    if (auto key = InterfaceNumber(item)) out.push_back(*key);
  return out;
}

RootContainer& CurrentRootContainer() { return Ferovan::GetCurrentSystemContainer<RootContainer>(); }
InterfaceContainer& CurrentInterfaceContainer() { return Ferovan::GetCurrentSystemContainer<InterfaceContainer>(); }

// ---- data files and the music-file dialog

HRESULT ReadDataFileInfo(const std::string& path, WeckenDataFileInfo& out) {
  // Cleared first, so every failure below leaves the caller with zeroed fields rather than those
  // of an earlier file.
  out = WeckenDataFileInfo{};
  char file[260] = {};
  HRESULT hr = FrvUnzipToFile(path.c_str(), "language.ini", file);
  // Deletes the temporary file on every way out, including a failed unpack that had already filled
  // in a name; an empty name means there is nothing to delete. It must be declared before the
  // stream: destruction runs in reverse, so the stream is closed before the file is removed, and
  // Windows normally refuses to delete a file that is still open.
  struct Remove {
    const char* name;
    ~Remove() {
      if (*name) std::remove(name);
    }
  } remove{file};
  if (hr != S_OK) return E_FAIL;
  std::ifstream in(file, std::ios::binary);
  // One byte more than the limit is requested so that an oversized entry shows itself: 65536 bytes
  // read is accepted, 65537 means the entry is too long. Without the extra byte a longer entry
  // would be cut silently.
  std::string text(kDataFileIniLimit + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A short read sets the stream's fail state, which is normal here; the byte count alone decides.
  // If the file cannot be opened the count is 0 and an empty text is parsed.
  const size_t got = static_cast<size_t>(in.gcount());
  if (got > kDataFileIniLimit) {
    platform::trace(trace_channel(), 1, "language.ini of %s is larger than %zu bytes", path.c_str(), kDataFileIniLimit);
    return E_FAIL;
  }
  text.resize(got);
  out = ParseDataFileIni(text);
  return S_OK;
}

HRESULT InstallFiles(ui::Handle owner, const Settings& s) {
  ComPtr<Ferovan::IFrvMOHDatDialog> dialog;
  // The dialog is created before the directories are looked at, so a creation failure is returned
  // even when there would be nothing to show.
  HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_FrvMOHDatDialog, &dialog);
  if (com::FAILED(hr)) return hr;
  const std::string music = FieldText(s.music_dir.path), announcements = FieldText(s.announce_dir.path),
                    clock = FieldText(s.uhr_dir.path);
  // The clock directory is not tested; an empty one is passed on to the dialog.
  if (music.empty() || announcements.empty()) return S_OK;
  dialog->SetDirectories(music.c_str(), announcements.c_str(), clock.c_str());
  return dialog->DoModal(owner);
}

namespace {

// ---- the folders

class WakeItem : public CPidl {
 public:
  using CPidl::CPidl;
};

using MenuChoice = Ferovan::RowMenuChoice;

// The plug-in's names for the shared row-folder code.
struct WakeTraits {
  static const ui::ModuleResources& module_resources() { return frvwakeup::module_resources(); }
  static platform::TraceChannel trace_channel() { return frvwakeup::trace_channel(); }
  using NotHeld = frvwakeup::NotHeld;
  static constexpr unsigned kExploreCommand = ID_WECKEN_EXPLORE;
  static constexpr unsigned kOpenCommand = ID_WECKEN_OPEN;
  static constexpr const char* kViewGroup = "Wecken";
  static constexpr bool kAttributesWithoutItems = true;
};

// What the two folders share. `Self` supplies class_name, columns, column_text (throws NotHeld),
// image_index, name_of, attributes, menu_of, adjust_menu, OnMenuCommand, item_verbs, CompareIDs
// and, for a view state, kViewKey.
template <class Self, class Container, class... Extra>
using WakeFolder = Ferovan::RowFolder<Self, WakeItem, Container, WakeTraits, Extra...>;

// ---- the output-interface folder

const FolderColumn kInterfaceColumns[] = {{IDS_IF_COL_NO, 0, 20},      {IDS_IF_COL_INTERFACE, 0, 100},
                                          {IDS_IF_COL_OUTPUT, 2, 150}, {IDS_IF_COL_CHARS, 2, 100},
                                          {IDS_IF_COL_LINES, 2, 100},  {IDS_IF_COL_STATUS, 2, 100}};
const int kInterfaceIcons[] = {IDI_IF_OK, IDI_IF_CREATED, IDI_IF_OTHER};
constexpr Ferovan::MenuVerb kInterfaceVerbs[] = {
    {"new", ID_IF_NEW}, {"properties", ID_IF_PROPERTIES}, {"delete", ID_IF_DELETE}};

// The 10 bytes are the 2-byte size, the 3-letter tag, the version byte and the 4-byte key, which
// puts the key at offset 6. A root item with its 16-bit key has 8 bytes and is refused. The key is
// copied with memcpy because an item inside a list need not be aligned for a 32-bit read.
uint32_t KeyOf(LPCITEMIDLIST item) {
  if (!item || shell::item_cb(item) != 10) throw NotHeld();
  uint32_t key;
  std::memcpy(&key, reinterpret_cast<const uint8_t*>(item) + 6, 4);
  return key;
}

class CWeckenIfFolder final : public WakeFolder<CWeckenIfFolder, InterfaceContainer> {
 public:
  // The names listed are members of this class that the shared row-folder code is told about; keep
  // the list in step with them.
  static constexpr Ferovan::RowHooks kHooks{"is_item icons kNoClassId kNoChild kViewKey kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid{};
  static constexpr const char* kViewKey = "Schnittstellen";
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 5}, kListViewExStyle{0, 0x20};
  static const char* class_name() { return "CWeckenIfFolder"; }
  static std::span<const FolderColumn> columns() { return kInterfaceColumns; }
  static std::span<const int> icons() { return kInterfaceIcons; }
  static std::span<const Ferovan::MenuVerb> item_verbs() { return kInterfaceVerbs; }

  Record record_of(LPCITEMIDLIST item) { return GetContainer().record(KeyOf(item)); }
  std::string column_text(const WakeItem& item, int column) {
    const Record r = record_of(item.list());
    const auto& h = r.ifpar3;
    // Answered before the kind test, because this column has a text for every interface; the other
    // columns stay blank unless the interface is a computer or a printer.
    if (column == 1) return InterfaceText(r, true);
    if (h.art != VS_IFART_COMPUTER && h.art != VS_IFART_DRUCKER) return {};
    const bool printer = h.art == VS_IFART_DRUCKER;
    switch (column) {
      case 0: return std::to_string(h.ifid);
      case 2: return TextOf(FrvGetStringFromIfWecken, h.formwecken);
      // Blank characters and lines are shown for printers only; a computer gets "-" in both
      // columns.
      case 3: return printer ? std::to_string(h.leerzeichen) : "-";
      case 4: return printer ? std::to_string(h.leerzeilen) : "-";
      case 5: return TextOf(FrvGetStringFromIfState, h.ifstate);
      default: return {};
    }
  }
  // The result is an index into kInterfaceIcons, so the order of that array and these numbers must
  // change together.
  int image_index(const WakeItem& item) {
    const auto state = record_of(item.list()).ifpar3.ifstate;
    return state == VS_IFSTATE_OK ? 0 : state == VS_IFSTATE_KREIERT ? 1 : 2;
  }
  bool is_item(LPCITEMIDLIST item) const { return InterfaceNumber(item).has_value(); }
  int compare(shell::LPARAM parameter, const WakeItem& a, const WakeItem& b) {
    // The column is in the low 16 bits of the parameter; the shell may set flags above them, so
    // 0x10000003 still means column 3.
    return CompareColumn(static_cast<unsigned>(parameter) & 0xFFFF, record_of(a.list()).ifpar3,
                         record_of(b.list()).ifpar3);
  }
  static int CompareColumn(unsigned column, const vs_ifpar3_t& x, const vs_ifpar3_t& y) {
    switch (column) {
      case 0: return Order(x.ifid, y.ifid);
      case 1: {
        const bool tx = x.typ == VS_IFTYP_EGV24, ty = y.typ == VS_IFTYP_EGV24;
        // Interfaces of type VS_IFTYP_EGV24 come after all others. The two groups have different
        // sort keys, so they are separated before either key is compared.
        if (tx != ty) return tx ? 1 : -1;
        if (tx) {
          const auto number = [](const vs_ifpar3_t& h) {
            // The length is bounded because the number may fill its field without a terminator.
            // Comparing as integers puts "9" before "10"; a text that does not start with a number
            // counts as 0.
            return std::atoi(std::string(h.egrnr.tlnrnr, strnlen(h.egrnr.tlnrnr, sizeof h.egrnr.tlnrnr)).c_str());
          };
          return Order(number(x), number(y));
        }
        // Zero padding makes the text comparison follow the numeric order: ra 2 and eb 13 give
        // "000002000013", which sorts before ra 10. This holds for non-negative values of up to
        // six digits. Equal pairs are ordered by the text of their type.
        const std::string px = Printf("%06d%06d", static_cast<int>(x.ra), static_cast<int>(x.eb)),
                          py = Printf("%06d%06d", static_cast<int>(y.ra), static_cast<int>(y.eb));
        if (int c = px.compare(py)) return c;
        return TextOf(FrvGetStringFromIfTyp, x.typ).compare(TextOf(FrvGetStringFromIfTyp, y.typ));
      }
      case 2: return TextOf(FrvGetStringFromIfWecken, x.formwecken).compare(TextOf(FrvGetStringFromIfWecken, y.formwecken));
      case 3: return Order(x.leerzeichen, y.leerzeichen);
      case 4: return Order(x.leerzeilen, y.leerzeilen);
      // Takes the state column and also any column number not handled above, so an unexpected
      // column still yields a defined order.
      default: return Order(static_cast<int>(x.ifstate), static_cast<int>(y.ifstate));
    }
  }
  // The row's part of its display name: its interface number.
  std::string name_of(LPCITEMIDLIST item) { return std::to_string(record_of(item).ifpar3.ifid); }
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) {
    return requested & (shell::SFGAO_CANDELETE | shell::SFGAO_HASPROPSHEET | shell::SFGAO_BROWSABLE | shell::SFGAO_FOLDER);
  }
  MenuChoice menu_of(const std::vector<CPidl>& items, bool background) {
    if (background) return std::pair{IDM_IF_BACKGROUND, ID_IF_NEW};
    if (items.empty()) return std::nullopt;
    return std::pair{IDM_IF_ROWS, ID_IF_PROPERTIES};
  }
  HRESULT OnMenuCommand(HWND invoking, unsigned command, const std::vector<CPidl>& items, bool background) {
    // The folder's own menu offers only the creation of an interface; the other commands need
    // selected rows.
    if (background && command != ID_IF_NEW) return E_INVALIDARG;
    return InCall([&]() -> HRESULT {
      // Handed to the sheets so that they can report a change by interface number alone. The item
      // lives just for the one Notify call and is freed here.
      auto notify = [this](int32_t event, uint32_t ifid) {
        LPITEMIDLIST item = MakeInterfaceItem(ifid);
        Notify(event, item);
        shell::free_list(item);
      };
      std::vector<uint32_t> numbers;
      // Keys are taken from all selected items before any sheet opens, so a malformed item ends
      // the command before something has been changed.
      for (const CPidl& item : items) numbers.push_back(KeyOf(item.list()));
      switch (command) {
        case ID_IF_NEW: return ShowNewInterfaceSheet(invoking, notify);
        case ID_IF_PROPERTIES: return Traced("OnProperties", [&] { return ShowInterfaceSheet(invoking, numbers, notify); });
        case ID_IF_DELETE: return Traced("OnDelete", [&] { return DeleteInterfaces(invoking, numbers, notify); });
        default: return E_INVALIDARG;
      }
    });
  }
  static constexpr HRESULT kNoChild = com::E_UNEXPECTED;
  static constexpr HRESULT kNoClassId = com::E_UNEXPECTED;
};

// ---- the root

const FolderColumn kRootColumns[] = {{IDS_COL_DESIGNATION, 0, 250}, {IDS_COL_SETTING, 0, 150}};
const int kRootIcons[] = {IDI_INTERFACES, IDI_DATA_FILE};
constexpr Ferovan::MenuVerb kRootVerbs[] = {
    {"explore", ID_WECKEN_EXPLORE}, {"open", ID_WECKEN_OPEN}, {"properties", ID_WECKEN_PROPERTIES}};

class CWeckenFolder final
    : public WakeFolder<CWeckenFolder, RootContainer, shell::IShellExtInit, shell::IShellPropSheetExt> {
  using Shared = WakeFolder<CWeckenFolder, RootContainer, shell::IShellExtInit, shell::IShellPropSheetExt>;

 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item bind_child adjust_menu icons_of is_separator icons kForeignItem kCompareAnyColumn kEnsureFolders kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid = CLSID_OstivaConfigureWakeUp;
  static constexpr bool kEnsureFolders = true;
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 0x8005}, kListViewExStyle{0, 0x20};
  static const char* class_name() { return "CWeckenFolder"; }
  static std::span<const FolderColumn> columns() { return kRootColumns; }
  static std::span<const int> icons() { return kRootIcons; }
  static std::span<const Ferovan::MenuVerb> item_verbs() { return kRootVerbs; }
  // Only the sub-folder row, with image 0, has a closed and an open icon; a pair of zeros stands
  // for no icons, as for the rows with image -1.
  static std::pair<int, int> icons_of(int image) {
    return image == 0 ? std::pair{IDI_INTERFACES, IDI_INTERFACES_OPEN} : std::pair{0, 0};
  }

  HRESULT query(REFIID riid, void** ppv) {
    // The two property-sheet interfaces exist only on this folder and are answered here;
    // everything else goes to the shared folder code.
    if (riid == shell::IShellExtInit::iid || riid == shell::IShellPropSheetExt::iid)
      return com::qi_lookup({com::qi_entry<shell::IShellExtInit>(this), com::qi_entry<shell::IShellPropSheetExt>(this)},
                            riid, ppv);
    return Shared::query(riid, ppv);
  }

  // ---- the property-sheet handler of one data file
  HRESULT Initialize(LPCITEMIDLIST, shell::IDataObject* data, shell::HKEY) override {
    auto scope = Enter();
    if (!data) return E_FAIL;
    shell::FORMATETC format;
    format.cfFormat = shell::CF_HDROP;
    shell::STGMEDIUM medium;
    HRESULT hr = data->GetData(&format, &medium);
    if (com::FAILED(hr)) return hr;
    std::optional<std::vector<std::string>> files =
        medium.tymed == shell::TYMED_HGLOBAL ? shell::ReadHdrop(medium.hGlobal) : std::nullopt;
    // Released as soon as the names have been copied out and before they are checked, so the
    // refusal below cannot leak the medium.
    shell::ReleaseStgMedium(&medium);
    // The page describes a single file, so a selection of several is refused. A path may have at
    // most 259 characters, which with its terminator fills a 260-character buffer.
    if (!files || files->size() != 1 || files->front().size() >= 260) return E_FAIL;
    // Reset before reading, because ReadDataFileInfo overwrites data_file_ even when it fails;
    // AddPages must not show the description of an earlier file.
    has_data_file_ = false;
    hr = ReadDataFileInfo(files->front(), data_file_);
    has_data_file_ = hr == S_OK;
    return hr;
  }
  HRESULT AddPages(const shell::AddPropSheetPageProc& add_page, shell::LPARAM) override {
    auto scope = Enter();
    // Without a successful Initialize there is no description to show, so no page is made.
    if (!has_data_file_ || !add_page) return E_FAIL;
    // The callback passed to the page gives this reference back, so the two must stay paired;
    // without it the folder could be destroyed while the callback still points to it.
    AddRef();  // the page holds the folder until it is released
    return add_page(MakeDataFilePage(data_file_, [this] { Release(); })) ? S_OK : E_FAIL;
  }
  HRESULT ReplacePage(uint32_t, const shell::AddPropSheetPageProc&, shell::LPARAM) override { return E_NOTIMPL; }

  RootRow row_of(LPCITEMIDLIST item) {
    const std::optional<uint32_t> number = RootNumber(item);
    if (!number) throw NotHeld();
    // Narrowing loses nothing, because RootNumber accepts only items with a 16-bit key.
    return GetContainer().row(static_cast<uint16_t>(*number));
  }
  std::string column_text(const WakeItem& item, int column) {
    const RootRow r = row_of(item.list());
    // A separator is stored with "-" in both texts, but its cells are returned empty.
    if (r.kind == kSeparator) return {};
    return column == 0 ? r.designation : r.setting;
  }
  int image_index(const WakeItem& item) { return row_of(item.list()).image; }
  bool is_separator(LPCITEMIDLIST item) { return row_of(item).kind == kSeparator; }
  // Rows in their number order whatever the column; another kind of item, or a row the list does
  // not hold, is E_INVALIDARG.
  static constexpr bool kCompareAnyColumn = true;
  static constexpr HRESULT kForeignItem = E_INVALIDARG;
  bool is_item(LPCITEMIDLIST item) const { return RootNumber(item).has_value(); }
  int compare(shell::LPARAM, const WakeItem& a, const WakeItem& b) {
    // The two look-ups serve only as a check that the container holds both rows. They also make
    // the dereferences below valid, since row_of throws for an item without a root number.
    const HRESULT held = Traced("CompareIDs", [&]() -> HRESULT {
      row_of(a.list());
      row_of(b.list());
      return S_OK;
    });
    if (com::FAILED(held)) throw com::ComError(E_INVALIDARG);
    // Row numbers follow the order in which GetPidls built the rows, so each separator stays
    // between its groups whichever column is clicked; sorting by text would scatter them.
    return Order(*RootNumber(a.list()), *RootNumber(b.list()));
  }
  std::string name_of(LPCITEMIDLIST item) { return row_of(item).designation; }
  Ferovan::ULONG attributes(LPCITEMIDLIST item, Ferovan::ULONG requested) {
    Ferovan::ULONG out = requested & shell::SFGAO_BROWSABLE;
    // A null item is allowed and gets no more than the browsable flag. The answer comes from the
    // number alone, without a container look-up, so it works before the first fill as well.
    const std::optional<uint32_t> number = item ? RootNumber(item) : std::nullopt;
    if (number && *number == 0) out |= requested & shell::SFGAO_FOLDER;
    if (number && *number != 0) out |= requested & shell::SFGAO_HASPROPSHEET;
    return out;
  }
  MenuChoice menu_of(const std::vector<CPidl>& items, bool background) {
    if (background) return std::pair{IDM_SETTINGS, ID_WECKEN_PROPERTIES};
    if (items.empty()) return std::nullopt;
    const std::optional<uint32_t> number = RootNumber(items[0].list());
    if (!number) throw NotHeld();
    // Only the first selected item decides the menu. Separators have numbers from 10 up too and
    // therefore get the settings menu.
    if (*number < 10) return std::pair{IDM_SUBFOLDER, ID_WECKEN_EXPLORE};
    return std::pair{IDM_SETTINGS, ID_WECKEN_PROPERTIES};
  }
  // "Install files" of the settings menu needs an online system of interface version 5 or later.
  void adjust_menu(ui::Menu& menu, uint32_t first, int menu_id) {
    if (menu_id != IDM_SETTINGS) return;
    com::ULONG version = frvtools::telvo_version_or(0);
    // Menu entries are numbered from `first`, so a command three above kMenuCommandBase is entry
    // first + 3. The fallback version 0 leaves the entry disabled.
    menu.enable(first + (ID_WECKEN_INSTALLFILES - Ferovan::kMenuCommandBase), !FrvIsOffline() && version >= 5);
  }
  HRESULT OnMenuCommand(HWND invoking, unsigned command, const std::vector<CPidl>& items, bool background) {
    return InCall([&]() -> HRESULT {
      // A copy of the record from the last fill; the sheet and the install dialog work on this
      // state and do not read the system again here.
      const Settings settings = GetContainer().settings();
      if (command == ID_WECKEN_INSTALLFILES) return InstallFiles(invoking, settings);
      // The explore and open commands are refused here; they are named to the shared folder code
      // through WakeTraits.
      if (command != ID_WECKEN_PROPERTIES) return E_INVALIDARG;
      platform::trace(trace_channel(), 3, "  ID_WECKEN_PROPERTIES");
      // The value used for the folder's own menu, for an empty selection and for a row that is no
      // longer held.
      uint32_t kind = kSubFolder;
      if (!background && !items.empty()) {
        try {
          // NotHeld derives from e_unknown_pidl, so a stale row is caught below and the sheet
          // still opens with the default kind.
          kind = row_of(items[0].list()).kind;
        } catch (const Ferovan::CPidlContainer::e_unknown_pidl&) {
          platform::trace(trace_channel(), 1, "GetPageFromPidl: unknown pidl");
        }
      }
      const int answer = ShowSettingsSheet(invoking, settings, kind);
      // The item menus refresh the folder after Cancel too; the folder's own menu after OK only.
      if (!background || answer == ui::IDOK) Notify(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr);
      return S_OK;
    });
  }

  // A row opens the folder of the output interfaces.
  HRESULT bind_child(LPCITEMIDLIST pidl, ComPtr<shell::IShellFolder>& child) {
    if (!pidl) return E_INVALIDARG;
    // The child must know its full place in the namespace, so it is initialised with this folder's
    // absolute list plus the row's item; the relative item alone would not do.
    CPidl absolute(AbsoluteList());
    absolute.AppendItem(reinterpret_cast<const shell::SHITEMID*>(pidl));
    ComPtr<shell::IPersistFolder> folder;
    HRESULT hr = CWeckenIfFolder::create_instance(nullptr, shell::IPersistFolder::iid, folder.put_void());
    if (com::FAILED(hr)) return hr;
    // Initialize has to come before the folder is handed out. On a failure here the ComPtr
    // releases the new folder and `child` is not set.
    hr = folder->Initialize(absolute.list());
    if (com::FAILED(hr)) return hr;
    return folder->QueryInterface(shell::IShellFolder::iid, child.put_void());
  }

  static HRESULT create(com::IUnknown* outer, REFIID riid, void** ppv) { return create_instance(outer, riid, ppv); }

 private:
  // Meaningful only while has_data_file_ is true; after a failed read it holds zeros.
  WeckenDataFileInfo data_file_{};
  bool has_data_file_ = false;
};

}  // namespace

HRESULT CreateRootFolder(com::IUnknown* outer, REFIID riid, void** ppv) { return CWeckenFolder::create(outer, riid, ppv); }

}  // namespace frvwakeup
