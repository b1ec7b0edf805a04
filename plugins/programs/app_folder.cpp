/*
 * Presents the applications of a telephone system as rows of a shell folder, headed by a row that
 * opens the interface folder and a separator. An item carries just a 16-bit key; cells, icons,
 * sorting and menus look the entry up in AppContainer, which GetPidls fills from the server. A
 * menu command runs from CAppContextMenu::OnCommand to CAppFolder::Properties and the sheet, and a
 * written application updates its entry and then makes the folder reload. g_interfaces_stale
 * carries the news of a change to the interface folder created next.
 */
#include "app_folder.h"

#include <cstring>
#include <span>

#include "app_sheet.h"
#include "app_interfaces.h"
#include "ferovan/folder_icons.h"
#include "ferovan/item_menu.h"
#include "ferovan/row_folder.h"
#include "ferovan/tagged_item.h"
#include "frvtools/enumtexts.h"
#include "frvtools/telvo_for.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/strret.h"
#include "ui/host.h"
#include "ui/menu.h"

namespace frvprograms {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::E_FAIL;
using com::E_INVALIDARG;
using com::E_NOTIMPL;
using com::E_POINTER;
using com::HRESULT;
using com::REFIID;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::CPidlContainer;
using frvtools::check_call;
using shell::HWND;
using shell::LPCITEMIDLIST;
using shell::LPITEMIDLIST;
using namespace telvo;

// The service fills these structures as they lie in memory, so a change in size has to stop the
// build instead of shifting fields at run time.
static_assert(sizeof(vs_app_t) == 64 && sizeof(vs_app2_t) == 76);
static_assert(sizeof(vs_cinetclient_t) == 12 && sizeof(vs_cinetserver_t) == 216);

namespace {

// Marks the items of this folder; AppKey throws e_unknown_pidl for an item that does not fit.
constexpr char kAppTag[] = "app";

// Set by InvalidateContent and by a created application, consumed by the next Interfaces folder.
bool g_interfaces_stale = false;

// Ties an application number to its picture and its purpose: image is an index into kIcons, bit
// the flag that an interface sets in applikationen when it serves the application.
struct TypeRow {
  uint32_t type;
  int image;
  uint32_t bit;
};
// Type 5, for example, has image 5, IDI_VOICE, and bit 0x004. Types 16 and 17 have bit 0, so no
// interface number is collected for them. Type 4 gets no row in GetPidls, but PurposeOfType still
// answers 0x200 for it.
constexpr TypeRow kTypes[] = {{1, 2, 0x002}, {4, 0, 0x200},  {5, 5, 0x004},  {6, 3, 0x008},
                              {8, 7, 0x010}, {11, 4, 0x020}, {12, 0, 0x040}, {13, 1, 0x080},
                              {14, 6, 0x400}, {15, 7, 0x800}, {16, 8, 0},    {17, 9, 0}};

const TypeRow* RowOf(uint32_t type) {
  for (const TypeRow& r : kTypes)
    if (r.type == type) return &r;
  return nullptr;
}

std::string TypeText(uint32_t type) { return TextOf(FrvGetStringFromApptyp, static_cast<vs_lizenz_t>(type)); }

}  // namespace

// Returns 0 both for an unknown type and for a known one without a bit; callers can't tell the two
// apart.
uint32_t PurposeOfType(uint32_t type) {
  const TypeRow* r = RowOf(type);
  return r ? r->bit : 0;
}

LPITEMIDLIST MakeAppItem(uint16_t key) { return Ferovan::MakeTaggedItem(kAppTag, key); }
uint16_t AppKey(LPCITEMIDLIST item) { return Ferovan::TaggedItemKey<uint16_t>(item, kAppTag); }

// Hands out a copy made under the lock, so the caller's entry stays valid when the table is
// reloaded. Throws e_unknown_pidl for a key that is not held.
AppEntry AppContainer::entry(uint16_t key) const {
  std::lock_guard hold(lock_);
  auto it = entries_.find(key);
  if (it == entries_.end()) throw e_unknown_pidl();
  return it->second;
}

// Replaces an entry that is held and does not add one: if the row has gone since the caller copied
// it, the result is false and the table stays unchanged.
bool AppContainer::update(const AppEntry& e) {
  std::lock_guard hold(lock_);
  auto it = entries_.find(e.key);
  if (it == entries_.end()) return false;
  it->second = e;
  return true;
}

std::vector<uint16_t> AppContainer::keys() const {
  std::lock_guard hold(lock_);
  std::vector<uint16_t> out;
  // Walks the item list and not the map, so the keys come in the order of the rows.
  for (LPITEMIDLIST item : items_) out.push_back(AppKey(item));
  return out;
}

// Builds the rows in a fixed order: interfaces, separator, applications. The application rows are
// gathered first and added after the session, so a failed server call leaves the two fixed rows
// and no part of the list.
HRESULT AppContainer::GetPidls(HWND window, Ferovan::DWORD flags, std::vector<LPITEMIDLIST>& items) {
  auto add = [&](const AppEntry& e) -> HRESULT {
    LPITEMIDLIST item = MakeAppItem(e.key);
    if (!item) return com::E_OUTOFMEMORY;
    items.push_back(item);
    entries_[e.key] = e;
    return S_OK;
  };
  HRESULT hr = add(AppEntry{kInterfacesKey, 0, {}});
  // Without SHCONTF_NONFOLDERS the interfaces row is the whole answer, and the server is not
  // asked.
  if (com::FAILED(hr) || !(flags & shell::SHCONTF_NONFOLDERS)) return hr;
  ui::WaitCursor wait;
  hr = add(AppEntry{kSeparatorKey, 0, {}});
  if (com::FAILED(hr)) return hr;
  std::vector<AppEntry> rows;
  try {
    // Failures inside become a ComError, which the handler below reports to the user's window.
    frvtools::as_com_error([&] {
      const com::ULONG version = frvtools::telvo_version();
      frvtools::TelvoSession session;
      ITelvo* server = session.telvo();
      if (version == 1) {
        // The holder frees the list and its array on leaving the block, also when check_call
        // throws.
        Ferovan::CAutoCoTaskMemFreeVarArray<vs_applist_t> list(nullptr);
        check_call(server->applist_get(&list.value));
        if (list.value && list.value->vs_applist_t_val)
          for (u_int i = 0; i < list.value->vs_applist_t_len; ++i) {
            const vs_app_t& a = list.value->vs_applist_t_val[i];
            if (a.applikation == 3 || a.applikation == 4) continue;
            // The application number doubles as the row's key, which is what lets an item find its
            // entry again.
            AppEntry e{static_cast<uint16_t>(a.applikation), 0, {}};
            // Version 1 delivers the 64-byte structure; the rest of the 76-byte one stays zero
            // from the initialiser.
            e.app.app = a;
            rows.push_back(e);
          }
      } else if (ComPtr<ITelvo2> telvo2 = session.as<ITelvo2>()) {
        Ferovan::CAutoCoTaskMemFreeVarArray<vs_applist2_t> list(nullptr);
        check_call(telvo2->applist2_get(&list.value));
        if (list.value && list.value->vs_applist2_t_val)
          for (u_int i = 0; i < list.value->vs_applist2_t_len; ++i) {
            const vs_app2_t& a = list.value->vs_applist2_t_val[i];
            const uint32_t t = a.app.applikation;
            // Besides 3 and 4, which are left out for version 1 too, this list drops 18, 19 and
            // 20.
            if (t == 3 || t == 4 || t == 18 || t == 19 || t == 20) continue;
            rows.push_back(AppEntry{static_cast<uint16_t>(t), 0, a});
          }
      }
      // From version 4 the server names the voice kind itself. Versions 2 and 3 give a mailrufzeit
      // instead, and the kind is derived from it: 0 gives 1, any other value gives 2. Version 1
      // leaves the member alone.
      if (version >= 4) {
        if (ComPtr<ITelvo4> telvo4 = session.as<ITelvo4>()) {
          frvtools::TaskBlock<vs_appcivoice2_t> voice;
          check_call(telvo4->appcivoice2_get(voice.out()));
          voice_kind = voice.get().civoiceart;
        }
      } else if (version >= 2) {
        frvtools::TaskBlock<vs_appcivoice_t> voice;
        check_call(server->appcivoice_get(voice.out()));
        voice_kind = voice.get().mailrufzeit ? 2 : 1;
      }
      // The map is filled by client_id, so without clearing, servers that no longer exist would
      // stay and be counted in the details cell.
      if (version >= 2) servers.clear();
      if (version >= 3) {
        if (ComPtr<ITelvo3> telvo3 = session.as<ITelvo3>()) {
          frvtools::TaskBlock<vs_cinetclient_t> c;
          check_call(telvo3->cinetclient_get(c.out()));
          client = c.get();
          Ferovan::CAutoCoTaskMemFreeVarArray<vs_cinetserverlist_t> list(nullptr);
          check_call(telvo3->cinetserverlist_get(&list.value));
          if (list.value && list.value->vs_cinetserverlist_t_val)
            for (u_int i = 0; i < list.value->vs_cinetserverlist_t_len; ++i)
              servers[list.value->vs_cinetserverlist_t_val[i].client_id] = list.value->vs_cinetserverlist_t_val[i];
        }
      }
      if (version >= 2) {
        const std::vector<frvifpar::Record> list = frvifpar::List(server, version);
        g_interface_count = static_cast<uint32_t>(list.size());
        // Keyed by interface id, because AppNumberText looks the interfaces up by number.
        for (const frvifpar::Record& r : list) interfaces[r.ifpar3.ifid] = r;
      }
      // Reached when the calls above have succeeded; after an exception, closing is left to the
      // session's destructor.
      session.end();
    });
  } catch (const com::ComError& e) {
    return frvtools::report_failure(trace_channel(), window, e);
  }
  for (const AppEntry& e : rows) {
    hr = add(e);
    if (com::FAILED(hr)) return hr;
  }
  return S_OK;
}

AppContainer& CurrentAppContainer() { return Ferovan::GetCurrentSystemContainer<AppContainer>(); }

// Gives the text of the number column. An application without numbers of its own shows "-", the
// two fixed rows show nothing. Otherwise the numbers of the interfaces serving it are joined in
// order of interface id: for type 5 with bit 0x004 set on interfaces 2 and 7, numbers 31 and 45
// give "31; 45".
std::string AppNumberText(const AppContainer& container, const AppEntry& e) {
  if (e.app.app.mitrnr != 1) return e.key == kInterfacesKey || e.key == kSeparatorKey ? "" : "-";
  const uint32_t bit = PurposeOfType(e.app.app.applikation);
  std::string text;
  // Covers interface ids 0 to 19. With a bit of 0 the loop does not run and the text stays empty.
  for (uint32_t n = 0; n < 20 && bit; ++n) {
    auto it = container.interfaces.find(n);
    if (it == container.interfaces.end() || !(it->second.ifpar3.applikationen & bit)) continue;
    const std::string number = FieldText(it->second.ifpar3.apprnr.tlnrnr);
    // Skipped before the separator is added, so an interface without a number leaves no stray ";
    // ".
    if (number.empty()) continue;
    if (!text.empty()) text += "; ";
    text += number;
  }
  return text;
}

namespace {

// ---- the folder

class AppItem : public CPidl {
 public:
  using CPidl::CPidl;
};

// The order is fixed by the column numbers used in column_text and compare.
constexpr Ferovan::FolderColumn kColumns[] = {
    {IDS_COL_APPLICATIONS, 0, 150}, {IDS_COL_APPL_NO, 2, 75}, {IDS_COL_DETAILS, 2, 150}};
// The position counts: TypeRow::image and the 10 for the interfaces row in image_index are indexes
// into this array, so a new icon belongs at the end.
constexpr int kIcons[] = {IDI_CALL_CENTRE, IDI_STATISTICS, IDI_BASIC,      IDI_HOTEL,      IDI_DIALLING,
                          IDI_VOICE,       IDI_OTHER,      IDI_TAPI,       IDI_NET_CLIENT, IDI_NET_SERVER,
                          IDI_INTERFACES,  IDI_NET_CLIENT, IDI_NET_SERVER};
constexpr Ferovan::MenuVerb kVerbs[] = {{"explore", ID_EXPLORE}, {"open", ID_OPEN}, {"properties", ID_APP_PROPERTIES}};

// Three types have details: 5 shows the voice kind, 16 how the client connects, 17 the number of
// servers loaded. Empty text means that there is nothing to show, not an error.
std::string DetailsText(const AppContainer& c, const AppEntry& e) {
  if (e.key == kInterfacesKey || e.key == kSeparatorKey) return {};
  switch (e.app.app.applikation) {
    case 5: return TextOf(FrvGetStringFromAppCIVoiceart, static_cast<vs_appcivoiceart_t>(c.voice_kind));
    case 16: {
      const std::string number = FieldText(c.client.client_rnr.tlnrnr);
      const int port = static_cast<int>(c.client.client_port);
      // What is needed depends on the channel. Type 1 needs a number and adds the port if it is
      // not 0, so number 45 and port 2 end in "45 (2)"; type 2 needs the number alone, type 3 the
      // port alone.
      switch (c.client.server_channeltype) {
        case 1:
          if (number.empty()) return {};
          if (port) return Printf("%s %s (%d)", load(IDS_B_CHANNEL_CLIENT).c_str(), number.c_str(), port);
          return Printf("%s %s", load(IDS_B_CHANNEL_CLIENT).c_str(), number.c_str());
        case 2: return number.empty() ? "" : Printf("%s %s", load(IDS_D_CHANNEL_CLIENT).c_str(), number.c_str());
        case 3: return port ? Printf("%s %d", load(IDS_IP_CLIENT_PORT).c_str(), port) : "";
        default: return {};
      }
    }
    case 17: return Printf("%s %d", load(IDS_NUMBER_OF_CLIENTS).c_str(), static_cast<int>(c.servers.size()));
    default: return {};
  }
}

std::string RowName(const AppEntry& e) {
  if (e.key == kInterfacesKey) return load(IDS_INTERFACES);
  if (e.key == kSeparatorKey) return "--";
  return TypeText(e.app.app.applikation);
}

// Orders by bytes, and on a common beginning the shorter text comes first: "12" precedes "120",
// but "10" also precedes "9". Numbers are therefore sorted as text, not by value.
int CompareBytes(const std::string& a, const std::string& b) {
  const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  if (c) return c;
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

class CAppFolder;

// Serves both the menu of a row and that of the folder's background. The background kind has no
// items and refuses commands.
class CAppContextMenu final : public Ferovan::CItemMenu<CAppContextMenu> {
 public:
  static std::span<const Ferovan::MenuVerb> verbs() { return kVerbs; }
  static const ui::ModuleResources& module_resources() { return frvprograms::module_resources(); }
  CAppContextMenu(CAppFolder* folder, bool background) : folder_(folder), background_(background) {
    platform::trace(trace_channel(), 4, "CAppContextMenu::CAppContextMenu()");
  }

  HRESULT QueryContextMenu(ui::Menu& menu, uint32_t index, uint32_t first, uint32_t last, uint32_t flags) override {
    platform::trace(trace_channel(), 4, "CAppContextMenu::QueryContextMenu(,%u,%u,%u,%x)", index, first, last, flags);
    if (background_ || Items().empty()) return S_OK;
    uint16_t key = 0;
    try {
      // The first selected item alone decides which menu is loaded.
      key = AppKey(Items()[0].list());
    } catch (const CPidlContainer::e_unknown_pidl&) {
      return E_INVALIDARG;
    }
    // Success without an entry: the separator row has no menu.
    if (key == kSeparatorKey) return S_OK;
    const bool interfaces = key == kInterfacesKey;
    HRESULT hr = FrvLoadAndInstallMenu(menu, index, true, ui::ResourceRef{&module_resources()},
                                       interfaces ? IDM_INTERFACES_ROW : IDM_APPLICATION_ROW, first,
                                       Ferovan::kMenuCommandBase);
    // The default is given as an id in the caller's range, first plus the command's offset from
    // kMenuCommandBase. It is left unset when the caller passes CMF_NODEFAULT.
    if (com::SUCCEEDED(hr) && !(flags & shell::CMF_NODEFAULT))
      menu.set_default(first + ((interfaces ? ID_EXPLORE : ID_APP_PROPERTIES) - Ferovan::kMenuCommandBase));
    return hr;
  }
  HRESULT OnCommand(HWND invoking, unsigned command);
  // The folder's own menu offers no command and names no verbs.
  HRESULT GetCommandString(uintptr_t offset, uint32_t type, uint32_t* reserved, char* name, uint32_t size) override {
    platform::trace(trace_channel(), 4, "CAppFolder::GetCommandString(%u,%u)", static_cast<unsigned>(offset), type);
    if (background_ && type == shell::GCS_VERBA) return E_FAIL;
    return CItemMenu::GetCommandString(offset, type, reserved, name, size);
  }

 private:
  CAppFolder* folder_;  // kept alive by the reference SetFolder holds
  bool background_;
};

inline constexpr char kProgramsTrace[] = "frvprograms";
using ProgramsTraits = Ferovan::OwnMenuRowTraits<&module_resources, kProgramsTrace>;

// Supplies the rows' texts, order, attributes and menus to RowFolder, which calls them as hooks.
// The entries live in the container and not in the folder object.
class CAppFolder final : public Ferovan::RowFolder<CAppFolder, AppItem, AppContainer, ProgramsTraits> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"bind_child create_item_menu create_background_menu item_icons clear_items is_separator icons kEnsureFolders kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid = CLSID_OstivaConfigureApplikationen;
  static constexpr bool kEnsureFolders = true;  // a saved list may name a row before the folder listed it
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 5};
  static constexpr Ferovan::ListViewStyle kListViewExStyle{0, 32};
  static const char* class_name() { return "CAppFolder"; }
  static std::span<const Ferovan::FolderColumn> columns() { return kColumns; }
  static std::span<const int> icons() { return kIcons; }

  // Throws e_unknown_pidl for a foreign item or a key not held; the members that use it without a
  // handler pass the exception on.
  AppEntry entry_of(LPCITEMIDLIST item) { return GetContainer().entry(AppKey(item)); }

  std::string column_text(const AppItem& item, int column) {
    const AppEntry e = entry_of(item.list());
    if (column == 0) return RowName(e);
    if (column == 1) return AppNumberText(GetContainer(), e);
    if (column == 2) return DetailsText(GetContainer(), e);
    return {};
  }
  int image_index(const AppItem& item) {
    const AppEntry e = entry_of(item.list());
    if (e.key == kInterfacesKey) return 10;
    if (e.key == kSeparatorKey) return 0;
    const TypeRow* r = RowOf(e.app.app.applikation);
    return r ? r->image : 0;
  }
  int compare(shell::LPARAM column, const AppItem& a, const AppItem& b) {
    const AppEntry x = entry_of(a.list()), y = entry_of(b.list());
    // The column number is in the low 16 bits; the rest is masked off before the range check,
    // which refuses 3 and above.
    const size_t c = static_cast<size_t>(column & 0xFFFF);
    if (c >= std::size(kColumns)) throw com::ComError(E_INVALIDARG);
    if (x.key == y.key) return 0;
    // The order of the two keys matters: interfaces come before the separator and both before the
    // applications, whichever column is compared.
    for (uint16_t first : {kInterfacesKey, kSeparatorKey}) {
      if (x.key == first) return -1;
      if (y.key == first) return 1;
    }
    if (c == 1) return CompareBytes(AppNumberText(GetContainer(), x), AppNumberText(GetContainer(), y));
    // The name column and the details column both sort by the application's name.
    return CompareBytes(TypeText(x.app.app.applikation), TypeText(y.app.app.applikation));
  }

  // The interfaces row opens and browses, the separator row has nothing, every other a sheet.
  Ferovan::ULONG attributes(LPCITEMIDLIST item, Ferovan::ULONG requested) {
    if (!item) return 0;
    const AppEntry e = entry_of(item);
    // The answer is cut down to the flags the caller asked for.
    if (e.key == kInterfacesKey) return requested & (shell::SFGAO_FOLDER | shell::SFGAO_BROWSABLE);
    return e.key != kSeparatorKey ? requested & shell::SFGAO_HASPROPSHEET : 0;
  }
  std::string name_of(LPCITEMIDLIST pidl) { return RowName(entry_of(pidl)); }
  std::pair<int, int> item_icons(LPCITEMIDLIST item) {
    const bool interfaces = entry_of(item).key == kInterfacesKey;
    return {interfaces ? IDI_INTERFACES : 0, interfaces ? IDI_INTERFACES_OPEN : 0};
  }
  // The separator row is drawn as a rule across its cells.
  bool is_separator(LPCITEMIDLIST item) { return entry_of(item).key == kSeparatorKey; }

  HRESULT create_item_menu(Ferovan::ULONG count, LPCITEMIDLIST* items, REFIID riid, void** ppv) {
    return MakeMenu(count, items, false, riid, ppv);
  }
  // The background menu offers no command.
  HRESULT create_background_menu(REFIID riid, void** ppv) { return MakeMenu(0, nullptr, true, riid, ppv); }

  // The interfaces row opens the interface folder.
  HRESULT bind_child(LPCITEMIDLIST pidl, ComPtr<shell::IShellFolder>& child) {
    // A list saved earlier may name the row before this process listed the folder.
    HRESULT loaded = GetContainer().EnsureItemsLoaded(AsShellFolder(), 0);
    if (com::FAILED(loaded)) return loaded;
    try {
      // Two checks: the item must carry the interfaces key, and the table must hold that entry.
      // For a key not held, entry_of throws, which the handler turns into E_FAIL.
      if (AppKey(pidl) != kInterfacesKey || entry_of(pidl).key != kInterfacesKey) return E_FAIL;
    } catch (const CPidlContainer::e_unknown_pidl&) {
      platform::trace(trace_channel(), 1, "CreateSubFolder: unknown pidl");
      return E_FAIL;
    }
    // The child folder needs its full position, so the row's item is appended to a copy of this
    // folder's own list.
    CPidl absolute(AbsoluteList());
    absolute.AppendItem(reinterpret_cast<const shell::SHITEMID*>(pidl));
    const bool stale = g_interfaces_stale;
    // Cleared before the folder is created, so one change makes one interface folder start afresh
    // and later ones are not told again.
    g_interfaces_stale = false;
    return CreateAppIfFolder(absolute.list(), stale, shell::IShellFolder::iid, child.put_void());
  }

  HRESULT clear_items() {
    GetContainer().Clear();
    g_interfaces_stale = true;
    return S_OK;
  }

  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST) override {
    platform::trace(trace_channel(), 4, "CRootFolder::OnChange(%ld)", static_cast<long>(event));
    switch (static_cast<uint32_t>(event)) {
      // A new application leaves the loaded rows in place and marks the interfaces as stale; a
      // deletion or a directory update drops the content first. The two item events below are just
      // announced.
      case shell::SHCNE_CREATE:
        g_interfaces_stale = true;
        return AnnounceFolderChange();
      case shell::SHCNE_DELETE:
      case shell::SHCNE_UPDATEDIR:
        InvalidateContent();
        return AnnounceFolderChange();
      case shell::SHCNE_MKDIR:
      case shell::SHCNE_UPDATEITEM: return AnnounceItemChange(event, item1);
      default: return E_INVALIDARG;
    }
  }

  // The application sheet of the first selected row; afterwards the folder reads its rows again.
  HRESULT Properties(HWND owner, uint16_t key) {
    auto call = EnterCall();
    ui::ModuleScope module(module_resources());
    AppContainer& container = GetContainer();
    AppEntry e;
    try {
      e = container.entry(key);
    } catch (const CPidlContainer::e_unknown_pidl&) {
      platform::trace(trace_channel(), 1, "GetAppFromPidl: unknown pidl");
      return E_FAIL;
    }
    // The sheet starts from the values loaded with the rows, so it agrees with what the cells
    // show.
    AppSheetStart start{e, container.voice_kind, container.client, container.servers};
    // Runs when the sheet has written. The entry is updated before OnChange drops the content; the
    // other way round, update would find no row. The callback uses this, so the folder has to
    // outlive the sheet.
    return RunAppSheet(owner, start, [this](const AppEntry& written) {
      GetContainer().update(written);
      OnChange(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr, nullptr);
    });
  }

  static HRESULT create(com::IUnknown* outer, REFIID riid, void** ppv) { return create_instance(outer, riid, ppv); }

 private:
  HRESULT MakeMenu(Ferovan::ULONG count, LPCITEMIDLIST* items, bool background, REFIID riid, void** ppv) {
    ComPtr<shell::IContextMenu> menu;
    HRESULT hr = CAppContextMenu::create_instance(nullptr, shell::IContextMenu::iid, menu.put_void(), this, background);
    if (com::FAILED(hr)) return hr;
    // The downcast holds because create_instance has just made an object of this class.
    auto* impl = static_cast<CAppContextMenu*>(menu.get());
    impl->SetFolder(AsShellFolder(), AbsoluteList().list());
    // A background menu keeps an empty item list, which QueryContextMenu and OnCommand both test
    // for.
    if (count) impl->SetItems(count, items);
    // The caller gets a reference of its own in the interface it asked for; the local one is
    // released on return.
    return menu->QueryInterface(riid, ppv);
  }
};

HRESULT CAppContextMenu::OnCommand(HWND invoking, unsigned command) {
  platform::trace(trace_channel(), 4, "CAppContextMenu::InvokeCommand()");
  if (background_ || Items().empty()) return E_INVALIDARG;
  if (command == ID_EXPLORE || command == ID_OPEN) {
    // Open and explore differ in this flag alone and work on the selected items; the properties
    // command below takes the first item.
    OpenItems(invoking, command == ID_EXPLORE);
    return S_OK;
  }
  if (command != ID_APP_PROPERTIES) return E_INVALIDARG;
  platform::trace(trace_channel(), 4, "  ID_APP_PROPERTIES");
  try {
    // A foreign item makes AppKey throw, answered with E_INVALIDARG; an item of this folder whose
    // row is gone gets E_FAIL from Properties.
    return folder_->Properties(invoking, AppKey(Items()[0].list()));
  } catch (const CPidlContainer::e_unknown_pidl&) {
    return E_INVALIDARG;
  }
}

}  // namespace

HRESULT CreateAppFolder(com::IUnknown* outer, REFIID riid, void** ppv) { return CAppFolder::create(outer, riid, ppv); }

}  // namespace frvprograms
