// The active-feature folders: the registered root with its four items, the three object folders
// (calls, protection, forwarding) that share one pattern, and the Central folder.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <span>

#include "active.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/display_name.h"
#include "ferovan/folder_base.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/item_menu.h"
#include "ferovan/row_folder.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/environment.h"
#include "frvtools/error.h"
#include "frvtools/menu.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "platform/shell/constants.h"
#include "platform/shell/idlist.h"
#include "ui/host.h"
#include "ui/menu.h"

namespace frvactive {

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
using Ferovan::CPidlContainer;
using Ferovan::FolderColumn;
using namespace telvo;

namespace {

constexpr int kLeft = 0;  // LVCFMT_LEFT

// strcasecmp and string::compare promise the sign of their result, not its size; this brings both
// to -1, 0 or 1.
int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }
int CompareNoCase(const std::string& a, const std::string& b) { return Sign(strcasecmp(a.c_str(), b.c_str())); }
int CompareBytes(const std::string& a, const std::string& b) { return Sign(a.compare(b)); }

std::string Tristate(vs_tristate_t v) {
  char text[256] = {};
  FrvGetStringFromTristate(text, sizeof text, v);
  return text;
}
class PlainItem : public CPidl {
 public:
  using CPidl::CPidl;
};

// ============================================================ object folders

// What distinguishes the calls, protection and forwarding folders.
struct CallsKind {
  using Record = vs_aktlmanrufeinfo2_t;
  using Container = CallsContainer;
  using Dialog = Ferovan::IFrvactivecallsdlg;
  static constexpr const char (&kTag)[3] = kCallsTag;
  static constexpr int kItemMenu = IDM_CALLS_ITEM, kFolderMenu = IDM_CALLS_FOLDER;
  static const com::CLSID& dialog_class() { return Ferovan::CLSID_ActLmAnrufeDialog; }
  // A reference to the kind's own switch: ObjectFolderMenu shows it as the tick of "all" and
  // toggles it.
  static ShowAll& show_all() { return CallsShowAll(); }
  // The order matters: column_count() cuts this list to a prefix, so a column that depends on the
  // version has to stand behind the ones shown everywhere. Version 9 ends with
  // IDS_COL_EXCLUDED_FROM at index 8, version 10 adds the last three.
  static constexpr int kColumns[] = {IDS_COL_CALL_NO,       IDS_COL_TYPE,         IDS_COL_NAME,
                                     IDS_COL_TEAM_RINGING,  IDS_COL_SECRETARIAL,  IDS_COL_SECRETARIAL_OFF,
                                     IDS_COL_NO_RINGER,     IDS_COL_EXCLUDED,     IDS_COL_EXCLUDED_FROM,
                                     IDS_COL_PICKUP,        IDS_COL_PICKUP_SIGNAL, IDS_COL_A_NUMBER};
  // Fifteen icons, addressed by the position that image() returns: its highest result is 14, for
  // type 12, and 10 and 11 are the two plain-key icons. A change here has to go together with
  // image().
  static constexpr int kIcons[] = {1047, 1049, 1050, 1051, 1052, 1053, 1054, 1055, 1056, 1057, 1059, 1060, 1062, 1063, 1064};
  // 9 columns below version 10, all 12 from it.
  static size_t column_count(com::ULONG version) { return version < 10 ? 9 : 12; }
  // The part of the record that holds rnr, name, type and infostruct, which ObjectFolder reads for
  // all kinds. For calls and forwarding that is the record itself, for protection a structure
  // inside it.
  static const vs_aktlmanrufeinfo2_t& base(const Record& r) { return r; }

  // Reached for the columns after the first three; ObjectFolder::cell answers number, type and
  // name before it gets here.
  static std::string cell(const Record& r, int title) {
    switch (title) {
      case IDS_COL_TEAM_RINGING: return Tristate(r.rufzusch);
      // The number appears while the function is on; a number still stored with the function off
      // gives an empty cell.
      case IDS_COL_SECRETARIAL: return r.vertretung == VS_TRISTATE_ON ? frvtools::record_text(r.vertretungrnr.tlnrnr) : "";
      case IDS_COL_SECRETARIAL_OFF: return Tristate(r.vertretungsperren);
      case IDS_COL_NO_RINGER: return Tristate(r.messageohneton);
      case IDS_COL_EXCLUDED: return Tristate(r.sasheraus);
      case IDS_COL_EXCLUDED_FROM: return HuntGroupText(r);
      case IDS_COL_PICKUP: return Tristate(r.pickupdisplay.state);
      case IDS_COL_PICKUP_SIGNAL: return Tristate(r.pickupakustik.state);
      case IDS_COL_A_NUMBER: return Tristate(r.ee_oad);
      default: return {};
    }
  }
  // Keys show their key type: multiple and direct keys as keys, the others as plain keys.
  static int image(const Record& r) {
    const unsigned type = r.type;
    // tatyp chooses between two images for types 6 and 7 alone: type 6 with tatyp 5 gives 6, with
    // tatyp 4 it gives 10. The other types ignore it.
    const bool key_like = r.infostruct.tatyp == 3 || r.infostruct.tatyp == 5 || r.infostruct.tatyp == 6 ||
                          r.infostruct.tatyp == 7;
    if ((type >= 1 && type <= 5) || type == 8 || type == 9) return static_cast<int>(type);
    if (type == 6) return key_like ? 6 : 10;
    if (type == 7) return key_like ? 7 : 11;
    // Types 10 to 12 move up by two, to 12 to 14, because positions 10 and 11 are taken by the
    // plain keys.
    if (type >= 10 && type <= 12) return static_cast<int>(type) + 2;
    return 0;
  }
  // Name and number ignore case; the other cells compare by their bytes.
  static int compare(int, const std::string& a, const std::string& b) { return CompareBytes(a, b); }
};

// The record wraps the basic protection data and carries the recording state and number beside
// them. Common fields are therefore reached through base(), and in cell() just the recording
// column reads the outer record.
struct ProtectionKind {
  using Record = vs_aktlmschutzinfoX_t;
  using Container = ProtectionContainer;
  using Dialog = Ferovan::IFrvactiveguarddlg;
  static constexpr const char (&kTag)[3] = kProtectionTag;
  static constexpr int kItemMenu = IDM_PROTECTION_ITEM, kFolderMenu = IDM_PROTECTION_FOLDER;
  static const com::CLSID& dialog_class() { return Ferovan::CLSID_ActLmSchutzDialog; }
  static ShowAll& show_all() { return ProtectionShowAll(); }
  // Twelve columns and then the recording column, which must stay last: below version 15
  // column_count() drops it by shortening the list. The bare numbers are string ids of the titles
  // and also the case labels in cell().
  static constexpr int kColumns[] = {IDS_COL_CALL_NO, IDS_COL_TYPE, IDS_COL_NAME, 1036, 1037, 1038, 1039,
                                     1040,            1041,         1042,         1043, 1044, IDS_COL_RECORDING};
  static constexpr int kIcons[] = {1047, 1049, 1050, 1051, 1052, 1053, 1054, 1055, 1056, 1057, 1062, 1063, 1064};
  // 12 columns below version 15, the recording column from it.
  static size_t column_count(com::ULONG version) { return version < 15 ? 12 : 13; }
  static const vs_aktlmschutzinfo_t& base(const Record& r) { return r.aktlmschutzinfo; }

  static std::string cell(const Record& x, int title) {
    const vs_aktlmschutzinfo_t& r = x.aktlmschutzinfo;
    switch (title) {
      case 1036: return FrvEnumText(FrvGetStringFromAnrufschutztyp, r.anrufschutz.typ);
      case 1037: return Tristate(r.anklopfschutz);
      case 1038: return Tristate(r.aufschaltschutz);
      case 1039: return Tristate(r.wahleinschr);
      case 1040: return Tristate(r.gegensprechen);
      // Type text and target number are joined directly, without a separator, and the cell is
      // empty unless the hotline is on.
      case 1041:
        return r.hotline.state == VS_TRISTATE_ON
                   ? FrvEnumText(FrvGetStringFromHotline, r.hotline.hotlinetyp) + frvtools::record_text(r.hotline.zielrnr.zielrnr)
                   : "";
      case 1042: return Tristate(r.raumueberwach);
      case 1043: return Tristate(r.tlnservicepwfrei);
      case 1044: return Tristate(r.systemservicepwfrei);
      case IDS_COL_RECORDING: return x.mitschneiden == VS_TRISTATE_ON ? frvtools::record_text(x.mitschneidenrnr.zielrnr) : "";
      default: return {};
    }
  }
  // There are thirteen icons and no split between keys and plain keys as for calls, so the type is
  // its own position; 0 covers types outside 1 to 12.
  static int image(const Record& r) {
    const unsigned type = r.aktlmschutzinfo.type;
    return type >= 1 && type <= 12 ? static_cast<int>(type) : 0;
  }
  static int compare(int, const std::string& a, const std::string& b) { return CompareNoCase(a, b); }
};

// Four forwardings per object, each turned into one cell by ForwardingText. The columns do not
// depend on the version, so column_set() asks no server for this kind.
struct ForwardingKind {
  using Record = vs_aktlmumltginfo_t;
  using Container = ForwardingContainer;
  using Dialog = Ferovan::IFrvactiveforwarddlg;
  static constexpr const char (&kTag)[3] = kForwardingTag;
  static constexpr int kItemMenu = IDM_FORWARDING_ITEM, kFolderMenu = IDM_FORWARDING_FOLDER;
  static const com::CLSID& dialog_class() { return Ferovan::CLSID_ActLmUmltgDialog; }
  static ShowAll& show_all() { return ForwardingShowAll(); }
  static constexpr int kColumns[] = {IDS_COL_CALL_NO,      IDS_COL_TYPE,    IDS_COL_NAME, IDS_COL_IMMEDIATELY,
                                     IDS_COL_NO_REPLY,     IDS_COL_ON_BUSY, IDS_COL_FIXED};
  static constexpr int kIcons[] = {1047, 1049, 1050, 1051, 1052, 1053, 1054, 1055, 1056, 1057, 1062, 1063, 1064};
  static size_t column_count(com::ULONG) { return 7; }
  static const vs_aktlmumltginfo_t& base(const Record& r) { return r; }

  static std::string cell(const Record& r, int title) {
    switch (title) {
      case IDS_COL_IMMEDIATELY: return ForwardingText(r.umltgsofort);
      case IDS_COL_NO_REPLY: return ForwardingText(r.umltgnzeit);
      case IDS_COL_ON_BUSY: return ForwardingText(r.umltgbbesetzt);
      case IDS_COL_FIXED: return ForwardingText(r.umltgsofortfest);
      default: return {};
    }
  }
  static int image(const Record& r) {
    const unsigned type = r.type;
    return type >= 1 && type <= 12 ? static_cast<int>(type) : 0;
  }
  // The type compares by its bytes, every other cell ignoring case.
  static int compare(int title, const std::string& a, const std::string& b) {
    return title == IDS_COL_TYPE ? CompareBytes(a, b) : CompareNoCase(a, b);
  }
};

template <class Kind>
class ObjectFolder;

// The menu of selected objects: "Properties" opens the folder's dialog for them.
template <class Kind>
class ObjectItemMenu final : public Ferovan::CItemMenu<ObjectItemMenu<Kind>> {
 public:
  static constexpr Ferovan::MenuVerb kVerbs[] = {{"properties", ID_PROPERTIES}};
  static std::span<const Ferovan::MenuVerb> verbs() { return kVerbs; }
  static const ui::ModuleResources& module_resources() { return frvactive::module_resources(); }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t) override {
    return FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, Kind::kItemMenu, first,
                                 Ferovan::kMenuCommandBase);
  }

  // The dialog for the selected objects' keys; after any answer that is not a failure the
  // folder reads its rows again and each selected item is announced as changed.
  HRESULT OnCommand(HWND invoking, unsigned command) {
    if (command != ID_PROPERTIES) return E_INVALIDARG;
    ComPtr<typename Kind::Dialog> dialog;
    HRESULT hr = Ferovan::CreateDialogObject<typename Kind::Dialog>(Kind::dialog_class(), &dialog);
    if (com::FAILED(hr)) return hr;
    // The keys are copied out with memcpy since an item list promises no alignment for the
    // structure. Items without a key of this kind are left out, so `keys` can be shorter than the
    // selection.
    std::vector<vs_aktlmid_t> keys;
    for (const CPidl& item : this->Items()) {
      const uint8_t* payload = ItemPayload(item.list(), Kind::kTag, sizeof(vs_aktlmid_t));
      if (!payload) continue;
      vs_aktlmid_t id;
      std::memcpy(&id, payload, sizeof id);
      keys.push_back(id);
    }
    hr = dialog->DoModalForObjects(invoking, static_cast<uint32_t>(keys.size()), keys.data(), 0);
    // A failed dialog leaves the folder's rows alone. S_FALSE, the answer to Cancel or to records
    // that could not be read, is no failure and goes on to the refresh.
    if (com::FAILED(hr)) return hr;
    ComPtr<Ferovan::IFrvShellFolder> folder;
    if (com::SUCCEEDED(this->Folder()->QueryInterface(Ferovan::IFrvShellFolder::iid, folder.put_void())) &&
        com::SUCCEEDED(folder->InvalidateContent())) {
      // The rows are read again now, once, so that the announced items show what was written.
      ComPtr<shell::IEnumIDList> again;
      // The enumerator itself is dropped; having the container filled again is what counts. This
      // has to happen before the loop below, since a view that reacts to OnChange gets its text
      // through record_of().
      this->Folder()->EnumObjects(invoking, shell::SHCONTF_NONFOLDERS, again.put());
    }
    // Asked for separately from the refresh, so the items are announced even when the rows could
    // not be read again.
    ComPtr<Ferovan::IFrvShellChangeNotify> notify;
    if (com::SUCCEEDED(this->Folder()->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void())))
      for (const CPidl& item : this->Items()) notify->OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), item.list(), nullptr);
    return hr;
  }
};

// The folder's own menu: "all", ticked while every object is listed.
template <class Kind>
class ObjectFolderMenu final : public Ferovan::CItemMenu<ObjectFolderMenu<Kind>> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return {}; }
  static const ui::ModuleResources& module_resources() { return frvactive::module_resources(); }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    if (flags & shell::CMF_DEFAULTONLY) return S_OK;
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, Kind::kFolderMenu,
                                       first, Ferovan::kMenuCommandBase);
    // Installed commands keep their distance from kMenuCommandBase, counted from `first`. With
    // `first` at 100 and ID_ALL two above the base, the tick would go to command 102.
    if (com::SUCCEEDED(hr)) menu.check(first + (ID_ALL - Ferovan::kMenuCommandBase), Kind::show_all().get());
    return hr;
  }
  // "all" toggles the switch; the folder then reads its rows again and its views hear of it.
  HRESULT OnCommand(HWND, unsigned command) {
    if (command != ID_ALL) return E_INVALIDARG;
    // The switch is toggled before the refresh, so that the rows read afterwards follow the new
    // setting.
    Kind::show_all().toggle();
    ComPtr<Ferovan::IFrvShellFolder> folder;
    // The views are told once the cached rows are invalidated; otherwise they would fetch the old
    // list again.
    if (com::SUCCEEDED(this->Folder()->QueryInterface(Ferovan::IFrvShellFolder::iid, folder.put_void())) &&
        com::SUCCEEDED(folder->InvalidateContent())) {
      ComPtr<Ferovan::IFrvShellChangeNotify> notify;
      if (com::SUCCEEDED(this->Folder()->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void())))
        notify->OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr, nullptr);
    }
    return S_OK;
  }
};

// A named array at namespace scope, because a string literal cannot be a template argument.
inline constexpr char kActiveTrace[] = "frvactive";
using ActiveTraits =
    Ferovan::RowTraitsAt<Ferovan::OwnMenuRowTraits<&module_resources, kActiveTrace>, Ferovan::IFrvShellFolder3>;

// One folder for the three kinds: Kind supplies the record, columns, icons and menus, and
// RowFolder calls the hooks below. An item carries the object's key; text, image, order and name
// each look up the record in the container through record_of(), so the rows must have been read
// first.
template <class Kind>
class ObjectFolder final
    : public Ferovan::RowFolder<ObjectFolder<Kind>, PlainItem, typename Kind::Container, ActiveTraits> {
  using Row = Ferovan::RowFolder<ObjectFolder<Kind>, PlainItem, typename Kind::Container, ActiveTraits>;
  using Base = typename Row::FolderBaseType;
  using Record = typename Kind::Record;

 public:
  static constexpr Ferovan::RowHooks kHooks{"create_item_menu create_background_menu icons kNoClassId kNoChild"};
  static constexpr com::CLSID kClsid{};
  static const char* class_name() { return "CAktLmObjectFolder"; }
  // No fixed columns: which ones exist can depend on the server, so column_text(), compare() and
  // GetListViewColumn() use column_set() instead.
  static std::span<const FolderColumn> columns() { return {}; }
  static std::span<const int> icons() { return Kind::kIcons; }

  // The record of an item of this folder; E_FAIL (thrown) for any other item or one not cached.
  Record record_of(LPCITEMIDLIST item) {
    const uint8_t* payload = ItemPayload(item, Kind::kTag, sizeof(vs_aktlmid_t));
    if (!payload) throw CPidlContainer::e_unknown_pidl();
    ObjectKey key;
    std::memcpy(key.data(), payload, key.size());
    return this->GetContainer().record(key);
  }

  std::string column_text(const PlainItem& item, int column) {
    // The record is looked up before the column is checked: an unknown item throws even for a
    // column that does not exist, while a known one gives empty text there.
    const Record r = record_of(item.list());
    const auto set = column_set();
    if (column < 0 || static_cast<size_t>(column) >= set.size()) return {};
    return cell(r, set[static_cast<size_t>(column)]);
  }
  int image_index(const PlainItem& item) { return Kind::image(record_of(item.list())); }

  int compare(shell::LPARAM lparam, const PlainItem& a, const PlainItem& b) {
    const Record x = record_of(a.list()), y = record_of(b.list());
    const auto set = column_set();
    // The low 16 bits of the sort parameter are the column; the bits above them are masked off, so
    // 0x10000002 sorts by column 2.
    const size_t column = static_cast<size_t>(lparam & 0xFFFF);
    if (column >= set.size()) throw com::ComError(E_INVALIDARG);
    const int title = set[column];
    // Name and number are compared here, ignoring case, for all kinds; Kind::compare() sees the
    // rest. That is how the calls folder, whose own compare() goes by bytes, still ignores case
    // for these two.
    if (title == IDS_COL_NAME)
      return CompareNoCase(frvtools::record_text(Kind::base(x).name.tlnname), frvtools::record_text(Kind::base(y).name.tlnname));
    if (title == IDS_COL_CALL_NO)
      return CompareNoCase(frvtools::record_text(Kind::base(x).rnr.tlnrnr), frvtools::record_text(Kind::base(y).rnr.tlnrnr));
    return Kind::compare(title, cell(x, title), cell(y, title));
  }

  HRESULT GetListViewColumn(int column, Ferovan::LVCOLUMNA* out) override {
    auto scope = this->Enter();
    if (!out) return E_POINTER;
    return Base::Guarded([&]() -> HRESULT {
      const auto set = column_set();
      // S_FALSE instead of an error says that there is no such column. On a version 9 server the
      // calls folder answers index 8 and gives S_FALSE for 9.
      if (column < 0 || static_cast<size_t>(column) >= set.size()) return com::S_FALSE;
      const std::string title = ui::load_string(set[static_cast<size_t>(column)]);
      if (title.empty()) return E_FAIL;
      out->mask = Ferovan::LVCF_FMT | Ferovan::LVCF_WIDTH | Ferovan::LVCF_TEXT;
      out->fmt = kLeft;
      out->cx = 100;
      // A text room of zero or less is left alone; cast to size_t, a negative length would turn
      // into a huge one.
      if (out->cchTextMax > 0) Ferovan::CopyTextTo(title, out->pszText, static_cast<size_t>(out->cchTextMax));
      return S_OK;
    });
  }

  static constexpr HRESULT kNoClassId = com::E_UNEXPECTED;
  static constexpr HRESULT kNoChild = com::E_UNEXPECTED;
  // Objects are neither folders nor have capabilities.
  com::ULONG attributes(LPCITEMIDLIST, com::ULONG) { return 0; }
  HRESULT create_item_menu(com::ULONG count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
    return MakeMenu<ObjectItemMenu<Kind>>(count, items, riid, ppv);
  }
  HRESULT create_background_menu(REFIID riid, void** ppv) {
    return MakeMenu<ObjectFolderMenu<Kind>>(0, nullptr, riid, ppv);
  }
  // The object's call number, behind the folder's name unless asked for in the folder.
  std::string name_of(LPCITEMIDLIST pidl) { return frvtools::record_text(Kind::base(record_of(pidl)).rnr.tlnrnr); }

  // Odd rows get the alternate background.
  HRESULT GetSubItemColors(LPCITEMIDLIST, int index, int, uint32_t, Ferovan::COLORREF*,
                           Ferovan::COLORREF* background) override {
    if (background && (index % 2) != 0) FrvGetListViewAlternateBgColor(*background);
    return S_OK;
  }

  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    return this->AnnounceChange(event, item1, item2);
  }

 private:
  // The folder's columns: the calls folder chooses once, the protection folder at each call.
  std::span<const int> column_set() {
    size_t count = std::size(Kind::kColumns);
    if constexpr (std::is_same_v<Kind, CallsKind>) {
      // Asked once and then kept, so the folder's columns stay the same while it lives. If
      // telvo_version() throws, count_ stays empty and the next call asks again.
      if (!count_) count_ = Kind::column_count(frvtools::telvo_version());
      count = *count_;
    } else if constexpr (std::is_same_v<Kind, ProtectionKind>) {
      // With 0 the count is 12, so a folder whose version query fails still has its columns, apart
      // from the recording one.
      count = Kind::column_count(frvtools::telvo_version_or(0));  // a failed query counts as 0
    }
    return std::span<const int>(Kind::kColumns, count);
  }
  // Number, type and name come from the common part and read the same for all kinds; other titles
  // go on to the kind.
  static std::string cell(const Record& r, int title) {
    const auto& b = Kind::base(r);
    switch (title) {
      case IDS_COL_CALL_NO: return frvtools::record_text(b.rnr.tlnrnr);
      case IDS_COL_TYPE: return TypeText(b.type, b.infostruct);
      case IDS_COL_NAME: return frvtools::record_text(b.name.tlnname);
      default: return Kind::cell(r, title);
    }
  }

  template <class Menu>
  HRESULT MakeMenu(com::ULONG count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
    return Ferovan::CreateItemMenu<Menu>(this->AsShellFolder(), this->AbsoluteList().list(), count, items, riid, ppv);
  }

  std::optional<size_t> count_;
};

// ============================================================ Central

std::optional<uint32_t> CentralNumber(LPCITEMIDLIST item) {
  const uint8_t* payload = ItemPayload(item, kCentralTag, 4);
  if (!payload) return std::nullopt;
  uint32_t number;
  std::memcpy(&number, payload, 4);
  // Rows are numbered 0 to 3. A payload with a larger number counts as no Central item, so callers
  // can switch on the result without a range check.
  if (number >= 4) return std::nullopt;
  return number;
}

// The four Central rows share one record: GetPidls() fetches it and then makes items that carry
// just their row number. CentralFolder::column_text() later combines that number with a copy from
// record().
class CentralContainer final : public CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, com::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    // The rows are not folders, so a request for folders alone gets an empty list without asking
    // the server.
    if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
    try {
      frvtools::as_com_error([&] {
        frvtools::TelvoSession session(0, ITelvo8::iid);
        auto server = session.as<ITelvo8>();
        vs_aktlmzentreinstinfo_t* answer = nullptr;
        const HRESULT hr = server->aktlmzentreinstinfo_get(&answer);
        // Takes the answer before hr is checked, so that it is freed on every way out, the
        // throwing ones included.
        Ferovan::CAutoDestroy<vs_aktlmzentreinstinfo_t*, Ferovan::CCoTaskMemFree> hold(answer);
        if (com::FAILED(hr)) throw FrvComError::from_thread(hr);
        if (!answer) throw com::ComError(com::E_UNEXPECTED);
        // Locked after the server has answered, so record() does not have to wait for the service
        // call.
        std::lock_guard lock(lock_);
        record_ = *answer;
        session.end();
      });
    } catch (const com::ComError& e) {
      FrvReportError(window, e);
      return e.error();
    }
    for (uint32_t n = 0; n < 4; ++n) {
      LPITEMIDLIST item = MakeItem(kCentralTag, &n, 4);
      if (!item) return com::E_OUTOFMEMORY;
      items.push_back(item);
    }
    return S_OK;
  }
  // Hands out a copy made under the lock, so that a new reading cannot change it while the caller
  // uses it.
  vs_aktlmzentreinstinfo_t record() const {
    std::lock_guard lock(lock_);
    return record_;
  }

 private:
  vs_aktlmzentreinstinfo_t record_{};
};

std::string CentralName(uint32_t number) {
  char text[300];
  // The loaded text is the format and has to take exactly one unsigned argument. Rows 0 and 2 give
  // group 1, rows 1 and 3 give group 2; a result over 299 characters is cut.
  std::snprintf(text, sizeof text, ui::load_string(IDS_GROUP).c_str(), static_cast<unsigned>(number % 2 + 1));
  return text;
}

class CentralFolder;

// The item menu (menu 1020) and the folder menu (1019) of Central: "Properties" opens the
// central-settings dialog for the first selected row, or for all of them from the folder's menu.
class CentralMenu final : public Ferovan::CItemMenu<CentralMenu> {
 public:
  static constexpr Ferovan::MenuVerb kItemVerbs[] = {{"properties", ID_PROPERTIES}};
  static std::span<const Ferovan::MenuVerb> verbs() { return kItemVerbs; }
  static const ui::ModuleResources& module_resources() { return frvactive::module_resources(); }

  // True for the folder's own menu, false for the menu of selected rows. The flag decides the menu
  // resource, the accepted verbs and how the dialog is opened.
  explicit CentralMenu(bool background) : background_(background) {}

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    if (background_ && (flags & shell::CMF_DEFAULTONLY)) return S_OK;
    return FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()},
                                 background_ ? IDM_CENTRAL_FOLDER : IDM_CENTRAL_ITEM, first, Ferovan::kMenuCommandBase);
  }
  // A verb whose pointer is a real string is refused for the folder's menu; a number, a null verb
  // or a null info goes on to the base class.
  HRESULT InvokeCommand(shell::CMINVOKECOMMANDINFO* info) override {
    // The folder's own menu knows its command only by number.
    if (background_ && info && info->lpVerb && !shell::is_intresource(info->lpVerb)) return E_INVALIDARG;
    return CItemMenu::InvokeCommand(info);
  }

  HRESULT OnCommand(HWND invoking, unsigned command) {
    if (command != ID_PROPERTIES) return E_INVALIDARG;
    // The central-settings dialog is no part of this system: without a module that provides it
    // the person is told so in a box.
    ComPtr<Ferovan::IFrvActLmZentralDialog> dialog;
    const ui::ResourceRef module{&module_resources()};
    HRESULT hr = Ferovan::OpenDialogObject(Ferovan::CLSID_ActLmZentralDialog, &dialog, invoking,
                                           ui::load_string(module, IDS_NO_CENTRAL_DIALOG), ui::load_string(module, IDS_CENTRAL));
    if (com::FAILED(hr)) return hr;
    ComPtr<Ferovan::IFrvShellFolder> folder;
    ComPtr<Ferovan::IFrvShellChangeNotify> notify;
    // The results are not checked: a failed query leaves its pointer null, and both pointers are
    // tested before use.
    this->Folder()->QueryInterface(Ferovan::IFrvShellFolder::iid, folder.put_void());
    this->Folder()->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void());
    // For the folder as a whole the dialog gets no row, one UPDATEDIR is sent if the rows were
    // invalidated, and the answer is S_OK whatever the dialog returned.
    if (background_) {
      hr = dialog->DoModal(invoking);
      if (com::SUCCEEDED(hr) && folder && com::SUCCEEDED(folder->InvalidateContent()) && notify)
        notify->OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr, nullptr);
      return S_OK;
    }
    // The dialog gets the first selected row, while all selected ones are announced afterwards. No
    // selection, or a first item that is no Central row, opens row 0.
    const std::optional<uint32_t> first = Items().empty() ? std::nullopt : CentralNumber(Items()[0].list());
    hr = dialog->DoModalForItem(invoking, first.value_or(0));
    if (com::SUCCEEDED(hr)) {
      if (folder) folder->InvalidateContent();
      if (notify)
        for (const CPidl& item : Items()) notify->OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEITEM), item.list(), nullptr);
    }
    return hr;
  }

 private:
  bool background_;
};

const FolderColumn kCentralColumns[] = {{IDS_COL_NAME, kLeft, 100}, {IDS_COL_TYPE, kLeft, 100}, {IDS_COL_STATE, kLeft, 100}};

class CentralFolder final : public Ferovan::RowFolder<CentralFolder, PlainItem, CentralContainer, ActiveTraits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"create_item_menu create_background_menu kNoClassId kNoChild"};
  static constexpr com::CLSID kClsid{};
  static const char* class_name() { return "CZentralFolder"; }
  static std::span<const FolderColumn> columns() { return kCentralColumns; }

  static uint32_t number_of(LPCITEMIDLIST item) {
    auto n = CentralNumber(item);
    if (!n) throw CPidlContainer::e_unknown_pidl();
    return *n;
  }
  std::string column_text(const PlainItem& item, int column) {
    const uint32_t n = number_of(item.list());
    if (column == 0) return CentralName(n);
    // Together with CentralName() this makes rows 0 and 1 the DDI barring of groups 1 and 2, and
    // rows 2 and 3 the trunk switching of groups 1 and 2.
    if (column == 1) return ui::load_string(n < 2 ? IDS_DDI_BARRING : IDS_TRUNK_SWITCHING);
    const vs_aktlmzentreinstinfo_t r = GetContainer().record();
    switch (n) {
      case 0: return FrvEnumText(FrvGetStringFromZtrgdwsp, r.dwspgr1);
      case 1: return FrvEnumText(FrvGetStringFromZtrgdwsp, r.dwspgr2);
      case 2: return FrvEnumText(FrvGetStringFromZtrgschalt, r.schalt1);
      default: return FrvEnumText(FrvGetStringFromZtrgschalt, r.schalt2);
    }
  }
  // Whatever the column: the row order.
  int compare(shell::LPARAM, const PlainItem& a, const PlainItem& b) {
    // Compared, not subtracted: with unsigned numbers 0 - 1 would wrap to a large positive value.
    const uint32_t x = number_of(a.list()), y = number_of(b.list());
    return x < y ? -1 : x > y ? 1 : 0;
  }

  HRESULT GetListViewItem(LPCITEMIDLIST item, Ferovan::LVITEMA* out, uintptr_t control) override {
    // A foreign item is answered with E_INVALIDARG here, before the base class sees it and could
    // reach number_of(), which throws.
    if (!CentralNumber(item)) return E_INVALIDARG;
    return RowFolder::GetListViewItem(item, out, control);
  }
  static constexpr HRESULT kNoClassId = com::E_UNEXPECTED;
  static constexpr HRESULT kNoChild = com::E_UNEXPECTED;
  int image_index(const PlainItem&) { return 0; }
  com::ULONG attributes(LPCITEMIDLIST, com::ULONG) { return 0; }
  HRESULT create_item_menu(com::ULONG count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
    return MakeMenu(false, count, items, riid, ppv);
  }
  HRESULT create_background_menu(REFIID riid, void** ppv) { return MakeMenu(true, 0, nullptr, riid, ppv); }
  std::string name_of(LPCITEMIDLIST pidl) { return CentralName(number_of(pidl)); }

  HRESULT GetSubItemColors(LPCITEMIDLIST, int index, int, uint32_t, Ferovan::COLORREF*,
                           Ferovan::COLORREF* background) override {
    if (background && (index % 2) != 0) FrvGetListViewAlternateBgColor(*background);
    return S_OK;
  }
  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    return AnnounceChange(event, item1, item2);
  }

 private:
  HRESULT MakeMenu(bool background, com::ULONG count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
    return Ferovan::CreateItemMenu<CentralMenu>(AsShellFolder(), AbsoluteList().list(), count, items, riid, ppv,
                                                background);
  }
};

// ============================================================ root

struct RootRow {
  // Both the string id of the row's name and the value stored in its item. bind_child() switches
  // on it to choose the sub-folder.
  uint32_t id;
  int index;
  int description;
  // The icons of the closed and the opened folder, which item_icons() hands out as a pair.
  int icon, open_icon;
};
// In the order of the list: Calls, Protection and special functions, Forwarding, Central.
constexpr RootRow kRootRows[] = {{IDS_CALLS, 0, 1019, 1003, 1007},
                                 {IDS_PROTECTION, 1, 1020, 1004, 1008},
                                 {IDS_FORWARDING, 2, 1021, 1005, 1009},
                                 {IDS_CENTRAL, 3, IDS_CENTRAL_DESCRIPTION, 1006, 1010}};

// Null for an item of another kind and for an id that is not in the table; row_of() turns both
// into a throw.
const RootRow* RootRowOf(LPCITEMIDLIST item) {
  const uint8_t* payload = ItemPayload(item, kRootTag, 4);
  if (!payload) return nullptr;
  uint32_t id;
  std::memcpy(&id, payload, 4);
  for (const RootRow& row : kRootRows)
    if (row.id == id) return &row;
  return nullptr;
}
// Looks at the layout alone: two bytes of size, three of tag, then a byte that must be 1, six in
// all. The size is checked first, so the later bytes are read from items long enough to have them.
// Unlike RootRowOf() it accepts an id that is not in the table.
bool IsRootItem(LPCITEMIDLIST item) {
  return item && shell::item_cb(item) >= 6 &&
         std::memcmp(reinterpret_cast<const uint8_t*>(item) + 2, kRootTag, 3) == 0 &&
         reinterpret_cast<const uint8_t*>(item)[5] == 1;
}

class RootContainer final : public CPidlContainer {
 public:
  HRESULT GetPidls(HWND, com::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    // The opposite of the Central container: these rows are folders, so a request for non-folders
    // alone gets none.
    if (!(flags & shell::SHCONTF_FOLDERS)) return S_OK;
    items.reserve(4);
    for (const RootRow& row : kRootRows) {
      LPITEMIDLIST item = MakeItem(kRootTag, &row.id, 4);
      if (!item) return com::E_OUTOFMEMORY;
      items.push_back(item);
    }
    return S_OK;
  }
};

// The menu of root items; the root itself offers no commands (opening what is open already
// would show nothing).
class RootMenu final : public Ferovan::CItemMenu<RootMenu> {
 public:
  static constexpr Ferovan::MenuVerb kVerbs[] = {{"explore", ID_EXPLORE}, {"open", ID_OPEN}};
  static std::span<const Ferovan::MenuVerb> verbs() { return kVerbs; }
  static const ui::ModuleResources& module_resources() { return frvactive::module_resources(); }

  explicit RootMenu(bool background) : background_(background) {}

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    if (background_) return S_OK;
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_ROOT, first,
                                       Ferovan::kMenuCommandBase);
    // The default follows the view: the first command when exploring, the second otherwise. This
    // counts on IDM_ROOT numbering explore first and open directly after it.
    if (!background_ && com::SUCCEEDED(hr)) menu.set_default((flags & shell::CMF_EXPLORE) ? first : first + 1);
    return hr;
  }
  HRESULT OnCommand(HWND invoking, unsigned command) {
    if (background_) return S_OK;
    if (command != ID_EXPLORE && command != ID_OPEN) return E_INVALIDARG;
    OpenItems(invoking, command == ID_EXPLORE);
    return S_OK;
  }

 private:
  bool background_;
};

const FolderColumn kRootColumns[] = {{IDS_COL_NAME, kLeft, 100}, {IDS_COL_DESCRIPTION, kLeft, 300}};
constexpr int kRootIcons[] = {1003, 1004, 1005, 1006};

// Creates a folder, gives it its place and returns the interface asked for. Initialize() has to
// come before the caller gets the object, since the folder's menus use AbsoluteList(). On a
// failure the local pointer releases the new folder; on success the reference from QueryInterface
// keeps it alive.
template <class Folder>
HRESULT MakeSubFolder(LPCITEMIDLIST absolute, REFIID riid, void** ppv) {
  ComPtr<shell::IPersistFolder> folder;
  HRESULT hr = Folder::create_instance(nullptr, shell::IPersistFolder::iid, folder.put_void());
  if (com::FAILED(hr)) return hr;
  hr = folder->Initialize(absolute);
  return com::FAILED(hr) ? hr : folder->QueryInterface(riid, ppv);
}

using RootTraits = Ferovan::OwnMenuRowTraits<&module_resources, kActiveTrace>;

// The registered entry to the other folders. Its four rows come from a constant table and need no
// server; bind_child() turns a row into its sub-folder, which then reads its own data.
class RootFolder final : public Ferovan::RowFolder<RootFolder, PlainItem, RootContainer, RootTraits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item bind_child create_item_menu create_background_menu item_icons attributes_of icons kForeignItem kEnsureItems kEnsureWithOwner kOtherObject kListViewStyle"};
  static constexpr com::CLSID kClsid = CLSID_OstivaConfigureAktLm;
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 0x8004};
  static constexpr bool kEnsureItems = true;  // this system's root cache is filled first
  static constexpr bool kEnsureWithOwner = true;
  static constexpr HRESULT kForeignItem = E_INVALIDARG;  // CompareIDs of another kind of item
  static constexpr HRESULT kOtherObject = com::E_NOINTERFACE;
  static const char* class_name() { return "CAktLmFolder"; }
  static const ui::ModuleResources& module_resources() { return frvactive::module_resources(); }
  static std::span<const FolderColumn> columns() { return kRootColumns; }
  static std::span<const int> icons() { return kRootIcons; }

  // The reference points into the constant table, so it stays valid for as long as the module is
  // loaded.
  static const RootRow& row_of(LPCITEMIDLIST item) {
    const RootRow* row = RootRowOf(item);
    if (!row) throw CPidlContainer::e_unknown_pidl();
    return *row;
  }
  std::string column_text(const PlainItem& item, int column) {
    const RootRow& row = row_of(item.list());
    return ui::load_string(column == 0 ? static_cast<int>(row.id) : row.description);
  }
  int image_index(const PlainItem& item) { return row_of(item.list()).index; }

  bool is_item(LPCITEMIDLIST item) const { return IsRootItem(item); }
  // Names or descriptions without regard to case; equal names of deeper lists are compared by the
  // sub-folder.
  int compare(shell::LPARAM lparam, const PlainItem& a, const PlainItem& b) {
    const RootRow &x = row_of(a.list()), &y = row_of(b.list());
    if ((lparam & 0xFFFF) == 1) return CompareNoCase(ui::load_string(x.description), ui::load_string(y.description));
    return CompareNoCase(ui::load_string(static_cast<int>(x.id)), ui::load_string(static_cast<int>(y.id)));
  }
  std::string name_of(LPCITEMIDLIST pidl) { return ui::load_string(static_cast<int>(row_of(pidl).id)); }
  // Folder for the root's items, when asked for.
  com::ULONG attributes_of(com::ULONG count, LPCITEMIDLIST* items, com::ULONG asked) {
    // SFGAO_FOLDER is the one attribute reported; anything else asked for comes back as not set.
    com::ULONG out = 0;
    if (asked & shell::SFGAO_FOLDER)
      for (com::ULONG i = 0; i < count; ++i)
        if (RootRowOf(items[i])) out |= shell::SFGAO_FOLDER;
    return out;
  }
  std::pair<int, int> item_icons(LPCITEMIDLIST item) {
    const RootRow& row = row_of(item);
    return {row.icon, row.open_icon};
  }
  HRESULT create_item_menu(com::ULONG count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
    return MakeMenu(false, count, items, riid, ppv);
  }
  HRESULT create_background_menu(REFIID riid, void** ppv) { return MakeMenu(true, 0, nullptr, riid, ppv); }

  // A row opens its sub-folder: the calls, protection or forwarding objects, or the central data.
  HRESULT bind_child(LPCITEMIDLIST pidl, ComPtr<shell::IShellFolder>& child) {
    HRESULT hr = GetContainer().EnsureItemsLoaded(AsShellFolder(), 0);
    if (com::FAILED(hr)) return hr;
    // RootRowOf() and not row_of(): an unknown item ends in an E_FAIL return here, without a
    // throw.
    const RootRow* row = RootRowOf(pidl);
    if (!row) return E_FAIL;
    // The child's absolute list is a copy of this folder's list with the row's item appended; this
    // folder's own list stays unchanged.
    CPidl absolute(AbsoluteList());
    absolute.AppendItem(reinterpret_cast<const shell::SHITEMID*>(pidl));
    REFIID wanted = shell::IShellFolder::iid;
    // Central is the default branch: a row added to kRootRows without a case here would open the
    // Central folder.
    switch (row->id) {
      case IDS_CALLS: return MakeSubFolder<ObjectFolder<CallsKind>>(absolute.list(), wanted, child.put_void());
      case IDS_PROTECTION: return MakeSubFolder<ObjectFolder<ProtectionKind>>(absolute.list(), wanted, child.put_void());
      case IDS_FORWARDING: return MakeSubFolder<ObjectFolder<ForwardingKind>>(absolute.list(), wanted, child.put_void());
      default: return MakeSubFolder<CentralFolder>(absolute.list(), wanted, child.put_void());
    }
  }

 private:
  HRESULT MakeMenu(bool background, com::ULONG count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
    return Ferovan::CreateItemMenu<RootMenu>(AsShellFolder(), AbsoluteList().list(), count, items, riid, ppv,
                                             background);
  }
};

}  // namespace

// The out pointer is cleared first, so that a refused aggregation leaves null behind and not an
// old value.
HRESULT CreateRootFolder(com::IUnknown* outer, REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return RootFolder::create_instance(nullptr, riid, ppv);
}

}  // namespace frvactive
