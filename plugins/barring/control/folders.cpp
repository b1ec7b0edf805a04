// The three folders of the call-barring plug-in, their caches and their item menus.
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "control.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "ferovan/group_msn.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/item_menu.h"
#include "ferovan/row_folder.h"
#include "frvnfclient/nfclient.h"
#include "frvtools/converters.h"
#include "frvtools/enumtexts.h"
#include "frvtools/error.h"
#include "frvtools/notify.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/system.h"
#include "frvtools/tokens.h"
#include "frvtools/service_calls.h"
#include "platform/shell/constants.h"
#include "platform/trace.h"
#include "ui/host.h"

namespace frvbarring {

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

namespace {

// The channel is registered on the first call and kept in a function-local static, so every later
// trace reuses the same registration.
platform::TraceChannel channel() {
  static const platform::TraceChannel c = platform::trace_register("frvbarring");
  return c;
}

// Three-way comparison without subtraction, since the difference of two unsigned values would
// wrap: for 1 and 2 it returns -1, where 1 - 2 would be a huge number.
int order(uint64_t a, uint64_t b) { return a < b ? -1 : a > b ? 1 : 0; }
// Signed variant for enumeration values: passed through the unsigned one, a value of -1 would turn
// into the largest number and sort behind 1.
int order_signed(int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }
// The service's text fields are fixed-size arrays; strnlen stops at the array's end, so a field
// filled to its last byte without a terminator is still read within bounds.
std::string bounded(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }
// std::string::compare may return any negative or positive number; the result is brought to -1, 0
// or 1 so that it matches the other order functions.
int order_text(const std::string& a, const std::string& b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::string load(int id) { return ui::load_string(id); }

// The number is put into the resource text, so with "Trunk group %1!u!" the number 7 gives "Trunk
// group 7".
std::string group_name(uint32_t number) {
  char text[256] = {};
  Ferovan::FormatResourceString(text, sizeof text, IDS_TRUNK_GROUP_N, number);
  return text;
}

// Builds an item from a tag, a version byte and a little-endian key. N counts the literal's
// terminator, whose place the version byte takes. "wkbnd" (N = 6) with a 2-byte key gives a
// payload of 8 bytes, 10 with the length prefix; key 0x0102 is stored as 02 01. N + key_size must
// stay within the 16-byte payload. Returns null when the item cannot be created; otherwise the
// caller owns it.
template <size_t N>
LPITEMIDLIST make_item(const char (&tag)[N], uint8_t version, uint32_t key, size_t key_size) {
  uint8_t payload[16] = {};
  std::memcpy(payload, tag, N - 1);
  payload[N - 1] = version;
  for (size_t i = 0; i < key_size; ++i) payload[N + i] = static_cast<uint8_t>(key >> (8 * i));
  CPidl item;
  if (!item.Create(payload, static_cast<uint16_t>(N + key_size))) return nullptr;
  return item.Detach();
}

// The key of the first item of `pidl` when it is `cb` bytes long with `tag` and `version`.
template <size_t N>
std::optional<uint32_t> item_key(LPCITEMIDLIST pidl, const char (&tag)[N], uint8_t version, size_t key_size) {
  // The length is compared before any content is read, so the tag, version and key bytes below lie
  // inside the item. For "wkbnd" with a 2-byte key it must be 2 + 5 + 1 + 2 = 10. Changing a tag,
  // version or key size in make_item calls makes items built earlier unreadable here.
  if (!pidl || shell::item_cb(pidl) != 2 + (N - 1) + 1 + key_size) return std::nullopt;
  const auto* b = reinterpret_cast<const uint8_t*>(pidl) + 2;
  if (std::memcmp(b, tag, N - 1) != 0 || b[N - 1] != version) return std::nullopt;
  uint32_t key = 0;
  for (size_t i = 0; i < key_size; ++i) key |= uint32_t{b[N + i]} << (8 * i);
  return key;
}

// The three item classes add nothing to CPidl; they are separate types so that each folder's row
// methods take their own kind of item. What an item really is gets decided at run time by the tag
// check in item_key.
class CListPidl : public CPidl {
 public:
  using CPidl::CPidl;
};
class CWkPidl : public CPidl {
 public:
  using CPidl::CPidl;
};
class CWkAllgPidl : public CPidl {
 public:
  using CPidl::CPidl;
};

// Sends a change through the folder's IFrvShellChangeNotify (nothing when it has none).
HRESULT notify_folder(shell::IShellFolder* folder, uint32_t event, LPCITEMIDLIST item) {
  if (!folder) return S_OK;
  ComPtr<Ferovan::IFrvShellChangeNotify> notify;
  folder->QueryInterface(Ferovan::IFrvShellChangeNotify::iid, notify.put_void());
  return notify ? notify->OnChange(static_cast<int32_t>(event), item, nullptr) : S_OK;
}

// Opens the digit-release dialog for `ids` (all: the list stands for every trunk group).
HRESULT open_release_dialog(HWND owner, const std::vector<vs_id_t>& ids, bool all) {
  ComPtr<Ferovan::IFrvWahlkontrolleDialog> dialog;
  HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_FrvWahlkontrolleDialog, &dialog);
  if (com::FAILED(hr)) return hr;
  // The caller must pass at least one id, even with `all` set, because the list itself is handed
  // to the dialog.
  if (ids.empty()) return E_FAIL;
  hr = dialog->AddTrunkGroups(ids.data(), static_cast<int32_t>(ids.size()), all ? 1 : 0, VS_WK_ZIFF_BEW_GRP_INTERN1);
  // Anything but S_OK ends the call, success codes such as S_FALSE included. The callers treat the
  // result of DoModal the same way and announce a change just when it is S_OK.
  if (hr != S_OK) return hr;
  return dialog->DoModal(owner);
}

// Opens the general dialog on `tenant`'s page (count 0: the dialog asks the system).
HRESULT open_general_dialog(HWND owner, uint32_t count, uint32_t tenant) {
  ComPtr<Ferovan::IFrvbarringgeneraldlg> dialog;
  HRESULT hr = Ferovan::CreateDialogObject(Ferovan::CLSID_Frvbarringgeneraldlg, &dialog);
  if (com::FAILED(hr)) return hr;
  hr = dialog->SetTenants(count, tenant);
  if (hr != S_OK) return hr;
  return dialog->DoModal(owner);
}

// A folder's own menu (the view's background): its menu template with "&Properties", which
// runs the folder's FolderProperties.
template <class FolderT>
class CBackgroundMenu final : public Ferovan::CItemMenu<CBackgroundMenu<FolderT>> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return {}; }
  static const ui::ModuleResources& module_resources() { return frvbarring::module_resources(); }

  explicit CBackgroundMenu(FolderT* folder) : owner_(folder) {}

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t) override {
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, FolderT::kFolderMenu,
                                       first, Ferovan::kMenuCommandBase);
    if (com::SUCCEEDED(hr)) menu.set_default(first + 2);
    return hr;
  }
  HRESULT OnCommand(HWND invoking, unsigned command) {
    return command == ID_PROPERTIES ? owner_->FolderProperties(invoking) : E_INVALIDARG;
  }

 private:
  // A typed pointer is needed beside the folder that SetFolder stores, because FolderProperties is
  // a method of the concrete folder class and not of the shell interface.
  FolderT* owner_;  // kept alive by the reference SetFolder holds
};

// A folder's own background menu, asked for as `riid`.
template <class FolderT>
HRESULT BackgroundMenuOf(FolderT& folder, REFIID riid, void** ppv) {
  ComPtr<shell::IContextMenu> menu;
  HRESULT hr = CBackgroundMenu<FolderT>::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void(), &folder);
  if (com::FAILED(hr)) return hr;
  // The cast is valid because create_instance has just made an object of exactly this class.
  // SetFolder must come before the menu is handed out, since owner_ relies on the reference it
  // takes.
  static_cast<CBackgroundMenu<FolderT>*>(menu.get())->SetFolder(folder.AsShellFolder(), folder.AbsoluteList().list());
  return menu->QueryInterface(riid, ppv);
}

// A named array is required because a string literal cannot be a template argument. Its text must
// stay the same as the name registered in channel().
inline constexpr char kBarringTrace[] = "frvbarring";  // the channel of channel()
using BarringTraits = Ferovan::OwnMenuRowTraits<&module_resources, kBarringTrace>;

}  // namespace

// ============================================================ trunk-group list cache

bool IsListItem(LPCITEMIDLIST pidl) { return item_key(pidl, "wkbnd", 3, 2).has_value(); }

// Reads the trunk groups type by type and numbers them as they arrive; the keys are valid just for
// this fill, since the next one starts again at 1. With three trunk groups, keys 1 to 3 are the
// groups, 4 is "All trunk groups" and 5 is "General". A call without SHCONTF_FOLDERS leaves the
// records as they are and adds no items.
HRESULT CBndlListPidlContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  if (!(flags & shell::SHCONTF_FOLDERS)) return S_OK;
  records_.clear();
  uint16_t key = 1;
  // The record is stored under the key before its item is built, and the key advances even when no
  // item could be made, so keys and records cannot get out of step.
  auto add = [&](ListRecord record) {
    records_[key] = record;
    if (LPITEMIDLIST item = make_item("wkbnd", 3, key, 2)) items.push_back(item);
    ++key;
  };
  try {
    frvtools::as_com_error([&] {
      frvtools::TelvoSession session;
      for (vs_xltgtyp_t type : kListedTypes) {
        vs_bndlidlist_t* ids = nullptr;
        vs_xltgtyp_t t = type;
        HRESULT hr = session.telvo()->bndlidlist_get(t, &ids);
        // The guard takes the list before the result is checked: check_call leaves by exception on
        // a failure, and the memory must be released on that path too. The same order is used for
        // each info block below.
        Ferovan::CAutoCoTaskMemFreeVarArray<vs_bndlidlist_t> guard(ids);
        frvtools::check_call(hr);
        // A type without trunk groups may come back as a null list; it is skipped and the next
        // type is read.
        if (!ids) continue;
        for (u_int i = 0; i < ids->vs_bndlidlist_t_len; ++i) {
          vs_id_t id = ids->vs_bndlidlist_t_val[i];
          vs_bndlinfo_t* info = nullptr;
          hr = session.telvo()->bndlinfo_get(id, &info);
          Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> info_guard(info);
          frvtools::check_call(hr);
          // An id for which the service returns no info gets no key, so the numbering has no gaps.
          if (info) add({ItemKind::Group, 0, *info});
        }
      }
      session.end();
    });
  } catch (const com::ComError& e) {
    return frvtools::report_failure(channel(), window, e);
  }
  // A key still at 1 means that no trunk group was read, and then "All trunk groups" is left out.
  // The image numbers 2 and 1 are positions in kListIcons, where 0 is the trunk group's icon.
  // "General" is added last here, but compare() sorts it first.
  if (key > 1) add({ItemKind::All, 2, {}});
  add({ItemKind::General, 1, {}});
  return S_OK;
}

// The record is returned by value, so the caller can go on using it after the lock is released and
// the cache has been filled again.
ListRecord CBndlListPidlContainer::Find(LPCITEMIDLIST item) const {
  std::lock_guard hold(lock_);
  const auto key = item_key(item, "wkbnd", 3, 2);
  if (!key) throw e_unknown_pidl();
  auto it = records_.find(static_cast<uint16_t>(*key));
  if (it == records_.end()) throw e_unknown_pidl();
  return it->second;
}

std::vector<vs_id_t> CBndlListPidlContainer::TrunkGroupIds() const {
  std::lock_guard hold(lock_);
  std::vector<vs_id_t> out;
  // This method does not fill the cache itself. Until the list has been read it returns an empty
  // vector, which the property commands turn into E_FAIL. Otherwise the map's ascending keys give
  // the reading order.
  if (!filled_) return out;
  for (const auto& [key, r] : records_)
    if (r.kind == ItemKind::Group) out.push_back(r.group.bndlid);
  return out;
}

CBndlListPidlContainer& CurrentListContainer() { return Ferovan::GetCurrentSystemContainer<CBndlListPidlContainer>(); }

// ============================================================ barred digits

std::string BarredDigits(int level, const std::map<int, std::vector<std::string>>& released,
                         const std::string& throughout) {
  if (level == VS_WK_STUFE1) return " " + throughout;
  // Holds for each string the highest level that still bars it, despite the name. The single
  // digits start at 8, barred on every level unless a release below says otherwise; longer strings
  // enter the map when some level releases them.
  std::map<std::string, int> lowest;
  for (char d = '0'; d <= '9'; ++d) lowest[std::string(1, d)] = 8;
  // Going from the highest level down lets a lower level overwrite a higher one, so the lowest
  // releasing level wins. If "0" is released on levels 6 and 4, it is set to 5 and then to 3:
  // level 3 lists it as barred, level 4 does not. Reversing the loop would leave 5 and show "0" as
  // barred on level 4.
  for (int l = VS_WK_STUFE7; l >= VS_WK_STUFE2; --l) {
    auto it = released.find(l);
    // A level missing from the map means it was not read, and no text is given at all rather than
    // one based on part of the data. A level that was read but releases nothing has an empty
    // vector and passes.
    if (it == released.end()) return {};
    for (const std::string& s : it->second) {
      // An empty string ends the level's list; strings behind it are not taken into account.
      if (s.empty()) break;
      lowest[s] = l - 1;
    }
  }
  std::string out;
  // The first string is preceded by a space and the others by commas, as in " 0,1,9". When nothing
  // is barred the result is empty, without the space.
  for (const auto& [s, n] : lowest)
    if (n >= level) out += (out.empty() ? " " : ",") + s;
  return out;
}

// ============================================================ call-barring control folder

namespace {

// The seven levels of one trunk group (0: all) of one system, with every released string.
class CWkPidlContainer : public CPidlContainer {
 public:
  // Numeric form of bndlid and part of the key under which WkContainer files this object; both are
  // set once, when the container is created.
  uint32_t bndl_key = 0;
  vs_id_t bndlid{};

  // Reads the levels one after the other, each in a session of its own. An item is added when its
  // level has been read successfully; the first failure is reported to the user and its code
  // returned, and the remaining levels are not asked for.
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
    levels_.clear();
    for (int level = VS_WK_STUFE1; level <= VS_WK_STUFE7; ++level) {
      std::vector<std::string> strings;
      try {
        frvtools::as_com_error([&] {
          frvtools::TelvoSession session;
          // For the container that stands for all trunk groups, bndlid is the zero id and is sent
          // to the service in that form.
          vs_wkfreigzifflist_get_arg_t arg{bndlid, static_cast<vs_wkberstufe_t>(level), VS_WK_ZIFF_BEW_GRP_INTERN1};
          vs_wklist_t* list = nullptr;
          const HRESULT hr = session.telvo()->wkfreigzifflist_get(&arg, &list);
          // Owns the list from here on, so it is released both when check_call throws and after
          // the strings have been copied out.
          Ferovan::CAutoCoTaskMemFreeVarArray<vs_wklist_t> guard(list);
          frvtools::check_call(hr);
          // Every string is kept, however many the level releases.
          if (list)
            for (u_int i = 0; i < list->vs_wklist_t_len; ++i)
              strings.push_back(bounded(list->vs_wklist_t_val[i].extrnr, sizeof list->vs_wklist_t_val[i].extrnr));
          session.end();
        });
      } catch (const com::ComError& e) {
        FrvReportError(window, e);
        return e.error();
      }
      // The key is the level value itself and not a running number, so LevelOf can read the level
      // from an item without consulting the cache. The strings are moved into levels_ under the
      // same value.
      if (LPITEMIDLIST item = make_item("wk", 3, static_cast<uint32_t>(level), 4)) items.push_back(item);
      levels_[level] = std::move(strings);
    }
    return S_OK;
  }

  // The released strings of `level`; throws e_unknown_pidl when the level was not read.
  const std::vector<std::string>& Released(int level) const {
    auto it = levels_.find(level);
    if (it == levels_.end()) throw e_unknown_pidl();
    return it->second;
  }
  const std::map<int, std::vector<std::string>>& Levels() const { return levels_; }

 private:
  std::map<int, std::vector<std::string>> levels_;
};

// Finds or creates the container for the current system and trunk group. The map is static and
// nothing is removed from it, and each container sits behind a unique_ptr, so a returned reference
// stays valid while further entries are added. The mutex covers just the map, not the contents of
// the container.
CWkPidlContainer& WkContainer(uint32_t bndl_key, const vs_id_t& bndlid) {
  static std::mutex lock;
  static std::map<std::pair<std::array<uint8_t, 16>, uint32_t>, std::unique_ptr<CWkPidlContainer>> map;
  com::GUID system{};
  // Without a current system id the zero GUID is used, so such calls share one set of containers.
  if (com::FAILED(FrvGetCurrentSystemId(system))) system = com::GUID{};
  std::array<uint8_t, 16> bytes{};
  // The GUID is copied into a byte array because std::array brings the ordering that a map key
  // needs.
  std::memcpy(bytes.data(), &system, 16);
  std::lock_guard hold(lock);
  auto& slot = map[{bytes, bndl_key}];
  // The id is stored on the first request; later requests with the same key get the existing
  // container, and their bndlid argument is not used.
  if (!slot) {
    slot = std::make_unique<CWkPidlContainer>();
    slot->bndl_key = bndl_key;
    slot->bndlid = bndlid;
  }
  return *slot;
}

// Checks the item's form but not the range of the level; a value that was not read is caught by
// Released().
int LevelOf(LPCITEMIDLIST item) {
  const auto key = item_key(item, "wk", 3, 4);
  if (!key) throw CPidlContainer::e_unknown_pidl();
  return static_cast<int>(*key);
}

// The position in this table is the column number that column_text receives: 0 level, 1 released,
// 2 barred. Reordering the table requires reordering the switch there.
const FolderColumn kLevelColumns[] = {{IDS_COL_LEVEL, 0, 120}, {IDS_COL_RELEASED, 0, 200}, {IDS_COL_BARRED, 0, 600}};
const int kLevelIcons[] = {IDI_GENERAL};

class CWkFolder;

// The menu of the levels: Explorer, Open and the dialog of the folder's trunk group.
class CWkContextMenu final : public Ferovan::CItemMenu<CWkContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() {
    static const Ferovan::MenuVerb table[] = {{"explore", ID_EXPLORE}, {"open", ID_OPEN}, {"delete", ID_DELETE}};
    return table;
  }
  static constexpr unsigned kPropertiesCommand = ID_PROPERTIES;
  static const ui::ModuleResources& module_resources() { return frvbarring::module_resources(); }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t) override {
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_LEVELS, first,
                                       Ferovan::kMenuCommandBase);
    if (com::SUCCEEDED(hr)) menu.set_default(first + 2);
    return hr;
  }
  HRESULT OnCommand(HWND invoking, unsigned command);

  // Copied from the folder by create_item_menu. The zero id stands for all trunk groups and makes
  // the Properties command take its ids from the trunk-group list.
  vs_id_t bndlid{};
};

class CWkFolder final : public Ferovan::RowFolder<CWkFolder, CWkPidl, CWkPidlContainer, BarringTraits,
                                                   Ferovan::IFrvNotificationHandler> {
 public:
  // The names in the string are those of members defined below; keep both in step when a member is
  // renamed or removed.
  static constexpr Ferovan::RowHooks kHooks{"create_item_menu create_background_menu icons_of with_items clear_items icons kPlainNames kOtherObject kNotificationProfile kListViewExStyle"};
  static constexpr com::CLSID kClsid{};
  static constexpr Ferovan::ListViewStyle kListViewExStyle{0, 0x20};
  static constexpr int kFolderMenu = IDM_LEVELS;
  static constexpr bool kPlainNames = true;
  static constexpr HRESULT kOtherObject = com::E_NOINTERFACE;
  static constexpr vs_notificationprofile_t kNotificationProfile = VS_NOTIFICATIONPROFILE_BNDL;
  static const char* class_name() { return "CWkFolder"; }
  static std::span<const FolderColumn> columns() { return kLevelColumns; }
  static std::span<const int> icons() { return kLevelIcons; }
  static std::pair<int, int> icons_of(int) { return {IDI_GENERAL, IDI_GENERAL_OPEN}; }

  // Selects the container, so it has to be set before Initialize, which clears that container. If
  // it were set afterwards, Initialize would clear the one for all trunk groups, and this group's
  // cached levels would stay.
  vs_id_t bndlid{};

  CWkPidlContainer& Container() { return WkContainer(frvtools::id_value(bndlid), bndlid); }

  std::string column_text(const CWkPidl& item, int column) {
    const int level = LevelOf(item.list());
    CWkPidlContainer& c = Container();
    // Held while the reference from Released() is in use; clear_items of this folder takes the
    // same lock, so it cannot clear the container in between.
    std::lock_guard hold(lock_);
    const std::vector<std::string>& released = c.Released(level);
    switch (column) {
      case 0: {
        char text[200] = {};
        // The level value is passed on unchanged as a vs_amtsber_t, so both enumerations have to
        // number the levels alike.
        FrvGetStringFromAmtsber(text, sizeof text, static_cast<vs_amtsber_t>(level));
        return text;
      }
      case 1: {
        // Tells a level that was read and releases nothing from a cell without text.
        if (released.empty()) return " -";
        std::string out;
        for (const std::string& s : released) out += (out.empty() ? " " : ",") + s;
        return out;
      }
      default:
        // The barred text depends on the releases of the lower levels as well, which is why the
        // whole map is passed and not just this level's strings.
        return BarredDigits(level, c.Levels(), load(IDS_THROUGHOUT));
    }
  }
  int image_index(const CWkPidl&) { return 0; }

  int compare(platform::shell::LPARAM, const CWkPidl& a, const CWkPidl& b) {
    const int x = LevelOf(a.list()), y = LevelOf(b.list());
    // The results are not needed; the calls throw e_unknown_pidl for a level that was not read, so
    // a foreign or stale item raises an error and gets no place in the order. The rows are sorted
    // by level whatever the column.
    Container().Released(x);
    Container().Released(y);
    return order_signed(x, y);
  }

  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) { return requested & shell::SFGAO_CANDELETE; }

  // The item stands for a level; its name is the level's text.
  std::string name_of(LPCITEMIDLIST pidl) {
    char text[200] = {};
    FrvGetStringFromAmtsber(text, sizeof text, static_cast<vs_amtsber_t>(LevelOf(pidl)));
    return text;
  }

  HRESULT create_item_menu(Ferovan::ULONG count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
    ComPtr<shell::IContextMenu> menu;
    HRESULT hr = CWkContextMenu::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void());
    if (com::FAILED(hr)) return hr;
    auto* own = static_cast<CWkContextMenu*>(menu.get());
    // Folder, items and id are set before QueryInterface passes the menu on, so the caller
    // receives it complete. The local ComPtr then drops its own reference and the caller's keeps
    // the menu alive.
    own->SetFolder(AsShellFolder(), AbsoluteList().list());
    own->SetItems(count, items);
    own->bndlid = bndlid;
    return menu->QueryInterface(riid, ppv);
  }
  HRESULT create_background_menu(REFIID riid, void** ppv) { return BackgroundMenuOf(*this, riid, ppv); }

  HRESULT Initialize(LPCITEMIDLIST pidl) override {
    HRESULT hr = RowFolder::Initialize(pidl);
    if (com::SUCCEEDED(hr)) {
      auto scope = Enter();
      // The container outlives the folder objects, so opening a folder clears it; otherwise the
      // levels read for an earlier folder of the same trunk group would be shown again.
      Container().Clear();
    }
    return hr;
  }
  // The trunk group's levels.
  template <class Body>
  HRESULT with_items(Body&& body) {
    return body(Container());
  }
  HRESULT clear_items() {
    std::lock_guard hold(lock_);
    Container().Clear();
    return S_OK;
  }
  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    return AnnounceChange(event, item1, item2);
  }

  // The dialog of the folder's trunk group, or of every trunk group the list holds.
  HRESULT FolderProperties(HWND owner) {
    // An id value of 0 marks the folder of all trunk groups. Its ids come from the list's cache,
    // so while that cache is empty the command ends with E_FAIL and no dialog opens.
    const bool all = frvtools::id_value(bndlid) == 0;
    const std::vector<vs_id_t> ids = all ? CurrentListContainer().TrunkGroupIds() : std::vector<vs_id_t>{bndlid};
    if (ids.empty()) return E_FAIL;
    HRESULT hr = open_release_dialog(owner, ids, all);
    return hr != S_OK ? hr : AnnounceFolderChange();
  }

 private:
  std::recursive_mutex lock_;
};

HRESULT CWkContextMenu::OnCommand(HWND invoking, unsigned command) {
  switch (command) {
    case ID_EXPLORE:
    case ID_OPEN:
      OpenItems(invoking, command == ID_EXPLORE);
      return S_OK;
    case ID_PROPERTIES: {
      // Same choice of ids as in CWkFolder::FolderProperties, made from the menu's copy of the id.
      // The change is sent through notify_folder because the menu knows its folder just by the
      // shell interface.
      std::vector<vs_id_t> ids;
      bool all = false;
      if (frvtools::id_value(bndlid) != 0) {
        ids.push_back(bndlid);
      } else {
        ids = CurrentListContainer().TrunkGroupIds();
        all = true;
      }
      if (ids.empty()) return E_FAIL;
      HRESULT hr = open_release_dialog(invoking, ids, all);
      if (hr != S_OK) return hr;
      return notify_folder(Folder(), shell::SHCNE_UPDATEDIR, nullptr);
    }
    default:
      return E_INVALIDARG;
  }
}

// ============================================================ general folder

enum class RowKind : uint32_t { Setting = 0, Heading = 1, Separator = 2 };

// One finished table line. The tenant counts from 1 and is also set on separators, which belong to
// the tenant below them; the item menu uses it to choose the dialog's page.
struct GeneralRow {
  std::string label, setting;
  RowKind kind = RowKind::Setting;
  uint32_t tenant = 1;
};

// Turns the permission records of one or four tenants into a flat list of rows. One tenant gives 8
// rows: the attendant and seven levels. Four tenants give 4 x 8 rows, 4 headings and 3 separators,
// 39 in all.
class CWkAllgPidlContainer : public CPidlContainer {
 public:
  HRESULT GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) override {
    if (!(flags & shell::SHCONTF_NONFOLDERS)) return S_OK;
    ui::WaitCursor wait;
    uint32_t count = 1;
    try {
      frvtools::as_com_error([&] {
        frvtools::TelvoSession session;
        // Without ITelvo6 nothing is read: the count stays 1 and the rows are built from what
        // tenants_ already holds, which is zeroed at first.
        if (auto t6 = session.as<telvo::ITelvo6>()) {
          auto feature = [&](int lm) {
            vs_lm_t f = static_cast<vs_lm_t>(lm);
            vs_lminfo_t* info = nullptr;
            const HRESULT hr = t6->lminfo_get(&f, &info);
            Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(info);
            frvtools::check_call(hr);
            // No info block counts as a feature that is switched off; a failed call is an error
            // and has already left through check_call.
            return info && info->enabled == vs_bool_true;
          };
          const bool separated = feature(88), distributed = feature(89);
          // Four tenants are shown when both features are on; with one of them missing, just the
          // first tenant is read.
          if (separated && distributed) count = 4;
          for (uint32_t t = 0; t < 4; ++t) {
            // Every slot is reset, including those above the count, so no values from an earlier
            // fill with four tenants remain. The service numbers the tenants from 1 and the array
            // from 0, hence t + 1.
            tenants_[t] = {};
            if (t < count) {
              vs_wkvermamtsberinfo_t* info = nullptr;
              const HRESULT hr = t6->wkvermamtsberinfo_get(t + 1, &info);
              Ferovan::CAutoDestroy<void*, Ferovan::CCoTaskMemFree> guard(info);
              frvtools::check_call(hr);
              if (info) tenants_[t] = *info;
            } else {
              tenants_[t].fanr = t + 1;
            }
          }
        }
        session.end();
      });
    } catch (const com::ComError& e) {
      FrvReportError(window, e);
      return e.error();
    }
    // Count and rows are replaced after all reads have succeeded, so a failed refresh keeps the
    // previous rows and their keys usable through Row().
    count_ = count;
    rows_.clear();
    uint16_t key = 1;
    auto add = [&](GeneralRow row) {
      rows_[key] = std::move(row);
      if (LPITEMIDLIST item = make_item("WkA", 1, key, 2)) items.push_back(item);
      ++key;
    };
    auto permission = [](vs_amtsber_t v) {
      char text[200] = {};
      // A value outside the range from VS_AMTSBER_STUFE0 to VS_AMTSBER_STUFE7 is not looked up and
      // gives an empty cell.
      if (v >= VS_AMTSBER_STUFE0 && v <= VS_AMTSBER_STUFE7) FrvGetStringFromAmtsber(text, sizeof text, v);
      return std::string(text);
    };
    for (uint32_t t = 1; t <= count_; ++t) {
      const vs_wkvermamtsberinfo_t& r = tenants_[t - 1];
      if (t > 1) add({"-", "-", RowKind::Separator, t});
      // The heading names the tenant by fanr from the record, while the row's tenant field holds
      // its position t. With a single tenant there is no heading.
      if (count_ > 1) add({load(IDS_TENANT), std::to_string(r.fanr), RowKind::Heading, t});
      add({load(IDS_ATTENDANT), permission(r.vtel), RowKind::Setting, t});
      // The record has seven separate fields; putting them in an array lets the loop pair field n
      // with the label resource IDS_LEVEL_1 + n, 151 to 157. The order of the fields must
      // therefore follow the order of the resources.
      const vs_amtsber_t levels[7] = {r.stufe1, r.stufe2, r.stufe3, r.stufe4, r.stufe5, r.stufe6, r.stufe7};
      for (int n = 0; n < 7; ++n) add({load(IDS_LEVEL_1 + n), permission(levels[n]), RowKind::Setting, t});
    }
    return S_OK;
  }

  GeneralRow Row(LPCITEMIDLIST item) const {
    std::lock_guard hold(lock_);
    const auto key = item_key(item, "WkA", 1, 2);
    if (!key) throw e_unknown_pidl();
    auto it = rows_.find(static_cast<uint16_t>(*key));
    if (it == rows_.end()) throw e_unknown_pidl();
    return it->second;
  }
  // Is 1 until a fill has found four tenants.
  uint32_t TenantCount() const { return count_; }

 private:
  std::map<uint16_t, GeneralRow> rows_;
  std::array<vs_wkvermamtsberinfo_t, 4> tenants_{};
  uint32_t count_ = 1;
};

const FolderColumn kGeneralColumns[] = {{IDS_COL_LABEL, 0, 400}, {IDS_COL_SETTING, 0, 150}};
const int kGeneralIcons[] = {IDI_GENERAL};

class CWkAllgContextMenu final : public Ferovan::CItemMenu<CWkAllgContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() {
    static const Ferovan::MenuVerb table[] = {{"properties", ID_PROPERTIES}};
    return table;
  }
  static const ui::ModuleResources& module_resources() { return frvbarring::module_resources(); }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t) override {
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_GENERAL, first,
                                       Ferovan::kMenuCommandBase);
    if (com::SUCCEEDED(hr)) menu.set_default(first + 2);
    return hr;
  }
  HRESULT OnCommand(HWND invoking, unsigned command) {
    if (command != ID_PROPERTIES || Items().empty()) return E_INVALIDARG;
    CWkAllgPidlContainer& c = Ferovan::GetCurrentSystemContainer<CWkAllgPidlContainer>();
    uint32_t tenant = 0;
    try {
      // The first selected row decides the page; further selected rows have no influence.
      tenant = c.Row(Items()[0].list()).tenant;
    } catch (const CPidlContainer::e_unknown_pidl&) {
      // A row that is no longer in the cache is just traced. The tenant stays 0 and the dialog is
      // opened with it.
      platform::trace(channel(), 1, "GetFaFromPidl: unknown pidl");
    }
    HRESULT hr = open_general_dialog(invoking, c.TenantCount(), tenant);
    if (hr != S_OK) return hr;
    return notify_folder(Folder(), shell::SHCNE_UPDATEDIR, nullptr);
  }
};

class CWkAllgFolder final : public Ferovan::RowFolder<CWkAllgFolder, CWkAllgPidl, CWkAllgPidlContainer, BarringTraits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"create_item_menu create_background_menu is_heading is_separator icons kNoItemIcon kOtherObject kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid{};
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 0x8005};
  static constexpr Ferovan::ListViewStyle kListViewExStyle{0, 0x20};
  static constexpr int kFolderMenu = IDM_GENERAL;
  static constexpr bool kNoItemIcon = true;
  static constexpr HRESULT kOtherObject = E_NOTIMPL;
  static const char* class_name() { return "CWkAllgFolder"; }
  static std::span<const FolderColumn> columns() { return kGeneralColumns; }
  static std::span<const int> icons() { return kGeneralIcons; }

  std::string column_text(const CWkAllgPidl& item, int column) {
    const GeneralRow row = GetContainer().Row(item.list());
    return column == 0 ? row.label : row.setting;
  }
  int image_index(const CWkAllgPidl&) { return 0; }
  int compare(platform::shell::LPARAM, const CWkAllgPidl& a, const CWkAllgPidl& b) {
    // Both calls throw for an item with a foreign form or an unknown key, so the optional keys
    // dereferenced below do hold a value. Sorting by key keeps the rows as they were built, with
    // every heading above its own tenant's rows, whatever column is chosen.
    GetContainer().Row(a.list());
    GetContainer().Row(b.list());
    return order(*item_key(a.list(), "WkA", 1, 2), *item_key(b.list(), "WkA", 1, 2));
  }
  // Tenant headings are drawn bold, separators as a rule.
  bool is_heading(LPCITEMIDLIST item) { return GetContainer().Row(item).kind == RowKind::Heading; }
  bool is_separator(LPCITEMIDLIST item) { return GetContainer().Row(item).kind == RowKind::Separator; }

  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) {
    return requested & (shell::SFGAO_FOLDER | shell::SFGAO_BROWSABLE | shell::SFGAO_HASPROPSHEET);
  }
  std::string name_of(LPCITEMIDLIST) { throw com::ComError(E_NOTIMPL); }  // the rows have no names

  HRESULT create_item_menu(Ferovan::ULONG count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
    return Ferovan::CreateItemMenu<CWkAllgContextMenu>(AsShellFolder(), AbsoluteList().list(), count, items, riid, ppv);
  }
  HRESULT create_background_menu(REFIID riid, void** ppv) { return BackgroundMenuOf(*this, riid, ppv); }

  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    return AnnounceChange(event, item1, item2);
  }

  // The general dialog on the first tenant's page.
  HRESULT FolderProperties(HWND owner) {
    // The count comes from the filled cache here, unlike the trunk-group list's menu, which passes
    // 0.
    HRESULT hr = open_general_dialog(owner, GetContainer().TenantCount(), 1);
    return hr != S_OK ? hr : AnnounceFolderChange();
  }
};

// ============================================================ trunk-group list folder

const FolderColumn kListColumns[] = {{IDS_COL_BNDLNR, 0, 100},  {IDS_COL_BELKZ, 0, 120},    {IDS_COL_INTRNR, 0, 140},
                                     {IDS_COL_XLTGTYP, 0, 80},  {IDS_COL_OVERFLOW, 0, 80},  {IDS_COL_VKR, 0, 100},
                                     {IDS_COL_NUMBER, 0, 100}};
// The image numbers stored in the list records are positions in this array: 0 trunk group, 1
// general, 2 all. A new icon belongs at the end, or the numbers in GetPidls have to follow.
const int kListIcons[] = {IDI_GROUP, IDI_GENERAL, IDI_ALL};

std::string seizure_text(const vs_bndlinfo_t& g) {
  if (g.anzbelkz == 0) return {};
  char text[256] = {};
  // At most three entries are passed on, whatever count the record states: with anzbelkz 5 the
  // text is made from the first three.
  FrvMakeStringFromTlnrnrArray(g.arrbelkz, 3, std::min<size_t>(g.anzbelkz, 3), text);
  return text;
}

std::string intrnr_text(const vs_intrnr_t& number) {
  char text[kFrvIntrnrChars] = {};
  FrvGetStringFromIntrnr(text, sizeof text, number);
  return text;
}

// The MSN shown beside an S0 MSN trunk group's number: the default entry's, else the first's;
// nothing without ITelvo5 (the cell stays empty then).
std::optional<std::string> msn_text(const vs_bndlinfo_t& g) {
  frvtools::TelvoSession session;
  auto t5 = session.as<telvo::ITelvo5>();
  if (!t5) return std::nullopt;
  const std::optional<std::string> msn = Ferovan::DefaultGroupMsn(t5.get(), g.bndlid);
  // The session is finished before the text is put together, since the rest needs just the record
  // and the resources.
  session.end();
  const std::string number = intrnr_text(g.intrnr);
  // With no MSN found the cell still shows the number and the label, which tells it from the empty
  // cell on a system without ITelvo5.
  if (!msn) return number + " " + load(IDS_MSN);
  return number + " " + load(IDS_MSN) + " " + *msn;
}

class CBndlListFolder;

class CBndlListContextMenu final : public Ferovan::CItemMenu<CBndlListContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() {
    static const Ferovan::MenuVerb table[] = {{"explore", ID_EXPLORE}, {"open", ID_OPEN}, {"delete", ID_DELETE}};
    return table;
  }
  static constexpr unsigned kPropertiesCommand = ID_PROPERTIES;
  static const ui::ModuleResources& module_resources() { return frvbarring::module_resources(); }

  // Set by create_item_menu when the number of selected items equals the size of the list's cache;
  // it is passed to the dialog as its "all" flag when the first item is a trunk group.
  bool all_selected = false;

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t, uint32_t flags) override {
    // This menu is offered for a single item; with none or several the call is refused before
    // anything is added to the menu.
    if (Items().size() != 1) return E_INVALIDARG;
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()}, IDM_LIST_ITEM, first,
                                       Ferovan::kMenuCommandBase);
    // The default entry depends on the window: Explore when the shell passes CMF_EXPLORE,
    // otherwise Open. Subtracting the command base and adding `first` converts the resource's
    // command id into the id the entry has in the installed menu.
    if (com::SUCCEEDED(hr))
      menu.set_default(first + ((flags & shell::CMF_EXPLORE) ? ID_EXPLORE : ID_OPEN) - Ferovan::kMenuCommandBase);
    return hr;
  }

  HRESULT OnCommand(HWND invoking, unsigned command) {
    switch (command) {
      case ID_EXPLORE:
      case ID_OPEN:
        OpenItems(invoking, command == ID_EXPLORE);
        return S_OK;
      case ID_PROPERTIES:
        return Properties(invoking);
      default:
        return E_INVALIDARG;
    }
  }

 private:
  // The first item decides which dialog opens: "General" the general one, "All trunk groups" the
  // release dialog for every cached group, and a trunk group the release dialog for the groups
  // among the selected items.
  HRESULT Properties(HWND invoking) {
    if (Items().empty()) return E_INVALIDARG;
    CBndlListPidlContainer& cache = CurrentListContainer();
    ListRecord first;
    try {
      first = cache.Find(Items()[0].list());
    } catch (const CPidlContainer::e_unknown_pidl&) {
      // The item is no longer in the cache: nothing is opened and nothing announced, and S_FALSE
      // does not count as an error.
      return S_FALSE;
    }
    HRESULT hr = S_OK;
    if (first.kind == ItemKind::General) {
      // This menu has no tenant count at hand, so it passes 0 and starts on page 1.
      hr = open_general_dialog(invoking, 0, 1);
    } else {
      std::vector<vs_id_t> ids;
      bool all = first.kind == ItemKind::All;
      if (all) {
        ids = cache.TrunkGroupIds();
      } else {
        all = all_selected;
        // Items that have vanished from the cache or are not trunk groups are left out without a
        // message; when none remains, the check below returns E_FAIL.
        for (const CPidl& item : Items()) {
          try {
            const ListRecord r = cache.Find(item.list());
            if (r.kind == ItemKind::Group) ids.push_back(r.group.bndlid);
          } catch (const CPidlContainer::e_unknown_pidl&) {
          }
        }
      }
      if (ids.empty()) return E_FAIL;
      hr = open_release_dialog(invoking, ids, all);
    }
    if (hr != S_OK) return hr;
    // Just the first item is announced as changed, not the whole folder, because the list itself
    // stays the same.
    return notify_folder(Folder(), shell::SHCNE_UPDATEITEM, Items()[0].list());
  }
};

class CBndlListFolder final : public Ferovan::RowFolder<CBndlListFolder, CListPidl, CBndlListPidlContainer,
                                                         BarringTraits, Ferovan::IFrvNotificationHandler> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item bind_child create_item_menu item_icons registration icons kCompareAnyColumn kEnsureItems kOtherObject kNoBackgroundMenu kNoClassId kNotificationProfile kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid = CLSID_OstivaConfigureWahlkontrolle;
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 0x4};
  static constexpr Ferovan::ListViewStyle kListViewExStyle{0, 0x20};
  static constexpr bool kEnsureItems = true;       // every item call lists the trunk groups first
  static constexpr bool kCompareAnyColumn = true;  // items of different kinds are ordered by kind whatever the column
  static constexpr bool kNoBackgroundMenu = true;
  static constexpr HRESULT kOtherObject = com::E_NOINTERFACE;
  static constexpr HRESULT kNoClassId = com::E_NOTIMPL;
  static constexpr vs_notificationprofile_t kNotificationProfile = VS_NOTIFICATIONPROFILE_BNDL;
  static const char* class_name() { return "CBndlListFolder"; }
  static std::span<const FolderColumn> columns() { return kListColumns; }
  static std::span<const int> icons() { return kListIcons; }

  std::string column_text(const CListPidl& item, int column) {
    const ListRecord r = GetContainer().Find(item.list());
    // "General" and "All trunk groups" have a name in column 0 and leave the other cells blank, so
    // the code below can rely on a filled group record.
    if (r.kind != ItemKind::Group) return column == 0 ? load(r.kind == ItemKind::General ? IDS_GENERAL : IDS_ALL_GROUPS) : "";
    const vs_bndlinfo_t& g = r.group;
    switch (column) {
      case 0:
        return group_name(g.bndlnr);
      case 1:
        return seizure_text(g);
      case 2:
        if (g.xltgtyp == VS_XLTGTYP_S0FV || g.xltgtyp == VS_XLTGTYP_S2MFV || g.xltgtyp == VS_XLTGTYP_QSIGIP)
          return bounded(g.gegenanlage.standort, sizeof g.gegenanlage.standort);
        // This cell needs a call to the service each time its text is asked for; the other columns
        // are answered from the record. A failure is reported to the user here and passed on as
        // E_FAIL, while a missing ITelvo5 just leaves the cell empty.
        if (g.xltgtyp == VS_XLTGTYP_S0MSN) {
          try {
            return frvtools::as_com_error([&] { return msn_text(g).value_or(""); });
          } catch (const com::ComError& e) {
            FrvReportError(0, e);
            throw com::ComError(E_FAIL);
          }
        }
        return intrnr_text(g.intrnr);
      case 3: {
        char text[200] = {};
        FrvGetStringFromXltgtyp(text, sizeof text, g.xltgtyp);
        return text;
      }
      case 4:
        // 0 means that no overflow group is set and is shown as an empty cell.
        return g.ubndlnr ? std::to_string(g.ubndlnr) : std::string();
      case 5: {
        char text[200] = {};
        FrvGetStringFromVerkehrsrichtung(text, sizeof text, g.vkr);
        return text;
      }
      default:
        return std::to_string(g.anzxltg);
    }
  }

  int image_index(const CListPidl& item) { return static_cast<int>(GetContainer().Find(item.list()).image); }

  // "General" before "All trunk groups" before the trunk groups; trunk groups by the column,
  // every comparison a strict order.
  bool is_item(LPCITEMIDLIST item) const { return IsListItem(item); }
  int compare(platform::shell::LPARAM lparam, const CListPidl& a, const CListPidl& b) {
    const ListRecord x = GetContainer().Find(a.list()), y = GetContainer().Find(b.list());
    // The kinds are compared by their enumeration values, 1 to 3, before the column is looked at.
    // "General" therefore stays above "All trunk groups" and the groups even for a column number
    // that the next line would refuse.
    if (x.kind != y.kind) return order(static_cast<uint32_t>(x.kind), static_cast<uint32_t>(y.kind));
    // The column is in the low 16 bits of lparam; the shell uses the upper bits for flags, which
    // must be masked off.
    if ((lparam & 0xFFFF) >= columns().size()) throw com::ComError(E_INVALIDARG);
    if (x.kind != ItemKind::Group) return 0;
    const vs_bndlinfo_t &g = x.group, &h = y.group;
    switch (lparam & 0xFFFF) {
      case 0:
        return order(g.bndlnr, h.bndlnr);
      case 1:
        // The number of entries is compared first and the text just for equal counts, so a group
        // with one entry precedes a group with two whatever the digits. Two groups without entries
        // are equal and need no text.
        if (int c = order(g.anzbelkz, h.anzbelkz); c != 0 || g.anzbelkz == 0) return c;
        return order_text(seizure_text(g), seizure_text(h));
      case 2:
        // The connection type comes first, so location texts and phone numbers are not compared
        // with each other. All parts are compared as text, which puts "10" before "9". The MSN
        // shown in the cell plays no part, so sorting needs no call to the service.
        if (int c = order_signed(g.antyp, h.antyp); c != 0) return c;
        if (g.antyp == VS_ANTYP_FV)
          return order_text(bounded(g.gegenanlage.standort, sizeof g.gegenanlage.standort),
                            bounded(h.gegenanlage.standort, sizeof h.gegenanlage.standort));
        // Country code, area code, number, each compared as text.
        if (int c = order_text(bounded(g.intrnr.lkz.lkz, sizeof g.intrnr.lkz.lkz),
                               bounded(h.intrnr.lkz.lkz, sizeof h.intrnr.lkz.lkz));
            c != 0)
          return c;
        if (int c = order_text(bounded(g.intrnr.natrnr.onkz.onkz, sizeof g.intrnr.natrnr.onkz.onkz),
                               bounded(h.intrnr.natrnr.onkz.onkz, sizeof h.intrnr.natrnr.onkz.onkz));
            c != 0)
          return c;
        return order_text(bounded(g.intrnr.natrnr.rnr.rnr, sizeof g.intrnr.natrnr.rnr.rnr),
                          bounded(h.intrnr.natrnr.rnr.rnr, sizeof h.intrnr.natrnr.rnr.rnr));
      case 3:
        return order_signed(g.xltgtyp, h.xltgtyp);
      case 4:
        return order(g.ubndlnr, h.ubndlnr);
      case 5:
        return order_signed(g.vkr, h.vkr);
      default:
        return order(g.anzxltg, h.anzxltg);
    }
  }

  // The general item opens the general settings, the all-groups and group items the levels.
  HRESULT bind_child(LPCITEMIDLIST pidl, ComPtr<shell::IShellFolder>& child) {
    // The shell may bind to an item before this folder has been listed; the records have to be
    // there before Find can resolve the key.
    HRESULT hr = PrepareItems();
    if (com::FAILED(hr)) return hr;
    const ListRecord r = GetContainer().Find(pidl);
    if (r.kind == ItemKind::General) {
      hr = CWkAllgFolder::create_instance(nullptr, shell::IShellFolder::iid, child.put_void());
    } else if (r.kind == ItemKind::All || r.kind == ItemKind::Group) {
      ComPtr<shell::IShellFolder> made;
      hr = CWkFolder::create_instance(nullptr, shell::IShellFolder::iid, made.put_void());
      if (com::SUCCEEDED(hr)) {
        // The id must be set before Initialize below, which clears the container chosen by it.
        // "All trunk groups" gets the zero id.
        static_cast<CWkFolder*>(static_cast<Ferovan::IFrvShellFolder*>(made.get()))->bndlid =
            r.kind == ItemKind::Group ? r.group.bndlid : vs_id_t{};
        child = made;
      }
    } else {
      return E_FAIL;
    }
    if (com::FAILED(hr)) return hr;
    CPidl absolute(AbsoluteList());
    // The pidl may have further items behind the first, so a single item is rebuilt from its key
    // and appended to this folder's own list. Find has accepted the item above, so the key is
    // present.
    CPidl first(make_item("wkbnd", 3, *item_key(pidl, "wkbnd", 3, 2), 2));
    absolute.Append(first.list());
    Ferovan::ShellFree(first.Detach());
    if (auto persist = child.as<shell::IPersistFolder>()) persist->Initialize(absolute.list());
    return S_OK;
  }
  frvnfclient::NotificationRegistration& registration() { return registration_; }

  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) {
    return requested & (shell::SFGAO_FOLDER | shell::SFGAO_BROWSABLE);
  }

  std::string name_of(LPCITEMIDLIST pidl) {
    ListRecord r;
    try {
      r = GetContainer().Find(pidl);
    } catch (const CPidlContainer::e_unknown_pidl&) {
      // A name request for an unknown item is answered as an invalid argument and not with the
      // cache's own exception.
      throw com::ComError(E_INVALIDARG);
    }
    return r.kind == ItemKind::General ? load(IDS_GENERAL)
           : r.kind == ItemKind::All   ? load(IDS_ALL_GROUPS)
                                       : group_name(r.group.bndlnr);
  }

  // An item the list no longer holds shows a trunk group's icons.
  std::pair<int, int> item_icons(LPCITEMIDLIST item) {
    ItemKind kind = ItemKind::Group;
    try {
      kind = GetContainer().Find(item).kind;
    } catch (const CPidlContainer::e_unknown_pidl&) {
    }
    // These are resource ids for the closed and the open icon, not positions in kListIcons as in
    // image_index.
    if (kind == ItemKind::General) return {IDI_GENERAL, IDI_GENERAL_OPEN};
    if (kind == ItemKind::All) return {IDI_ALL, IDI_ALL_OPEN};
    return {IDI_GROUP, IDI_GROUP_OPEN};
  }

  HRESULT create_item_menu(Ferovan::ULONG count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
    ComPtr<shell::IContextMenu> menu;
    HRESULT hr = CBndlListContextMenu::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void());
    if (com::FAILED(hr)) return hr;
    auto* own = static_cast<CBndlListContextMenu*>(menu.get());
    own->SetItems(count, items);
    // The comparison covers the whole cache, in which "General" and, if there are trunk groups,
    // "All trunk groups" have records too.
    own->all_selected = count == GetContainer().size();
    own->SetFolder(AsShellFolder(), AbsoluteList().list());
    return menu->QueryInterface(riid, ppv);
  }

  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override {
    auto scope = Enter();
    return AnnounceChange(event, item1, item2);
  }

 private:
  // Signed up once per folder object on an online system with notifications switched on in the
  // user's options; without the client the folder works on without refresh.
  frvnfclient::NotificationRegistration registration_;
};

}  // namespace

HRESULT CreateListFolder(com::IUnknown* outer, REFIID riid, void** ppv) {
  return CBndlListFolder::create_instance(outer, riid, ppv);
}

}  // namespace frvbarring
