// The two music-on-hold folders: CMusicFolder (interface 4 and earlier) and CMusicFolder2
// (interface 5 and later), read-only label/setting rows with one menu (Install files,
// Properties) for the folder and its rows.
#include <span>

#include "ferovan/row_folder.h"
#include "ferovan/tagged_item.h"
#include "frvtools/server_choice.h"
#include "frvtools/system.h"
#include "frvtools/service_calls.h"
#include "frvonhold_classes.h"
#include "music.h"
#include "platform/shell/constants.h"
#include "platform/shell/folder.h"

namespace frvonhold {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::E_INVALIDARG;
using com::S_OK;
using Ferovan::CPidl;
using Ferovan::FolderColumn;

namespace {

// Presents the rows of two item lists as shell folders and runs their menu commands. The base
// template holds the texts, attributes and ordering common to both; each final class adds its
// columns, icons and command handling. A row travels as an item that carries only a tag and a
// number, so label, setting and kind are looked up in the folder's list. A finished Properties
// sheet ends in Refresh, which tells the shell that the contents have changed. The newer folder
// hands a decision from menu_of to adjust_menu through a member, so menu_of must run first.
class MusicItem : public CPidl {
 public:
  using CPidl::CPidl;
};

struct MusicTraits {
  static const ui::ModuleResources& module_resources() { return frvonhold::module_resources(); }
  static platform::TraceChannel trace_channel() { return frvonhold::trace_channel(); }
  using NotHeld = frvonhold::NotHeld;
  static constexpr unsigned kExploreCommand = ID_MUSIC_EXPLORE;
  static constexpr unsigned kOpenCommand = ID_MUSIC_OPEN;
  static constexpr const char* kViewGroup = "MusicOnHold";
  static constexpr bool kAttributesWithoutItems = true;
};

constexpr Ferovan::MenuVerb kVerbs[] = {{"properties", ID_MUSIC_PROPERTIES}};
const int kIcons[] = {IDI_MUSIC, IDI_MUSIC_OPEN};

int Order(long a, long b) { return a < b ? -1 : a > b ? 1 : 0; }

// Reads the row number out of an item; an item with another tag throws NotHeld before the key is
// touched, so a foreign item is never read as a number.
uint16_t NumberOf(LPCITEMIDLIST item) {
  if (!Ferovan::IsTaggedItem(item, kTag, 2)) throw NotHeld();
  return Ferovan::TaggedItemKey<uint16_t>(item, kTag);
}

// What both folders share: the columns' texts, the attributes, the menu and its enabling.
template <class Self, class List>
class MusicFolderBase : public Ferovan::RowFolder<Self, MusicItem, List, MusicTraits> {
 public:
  static constexpr Ferovan::ListViewStyle kListViewStyle{0, 0x8005}, kListViewExStyle{0, 0x20};
  static std::span<const int> icons() { return kIcons; }
  static std::span<const Ferovan::MenuVerb> item_verbs() { return kVerbs; }

  // Returns a copy of the row and throws NotHeld for an item the list does not hold, so
  // column_text, name_of and the other callers need no check of their own.
  Row row_of(LPCITEMIDLIST item) { return this->GetContainer().Find(item); }
  std::string column_text(const MusicItem& item, int column) {
    // One lookup serves both columns, so label and setting come from the same reading; every
    // column but 0 shows the setting.
    const Row r = row_of(item.list());
    return column == 0 ? r.label : r.setting;
  }
  std::string name_of(LPCITEMIDLIST item) { return row_of(item).label; }
  // Rows in their number order whatever the column, held or not.
  static constexpr bool kCompareAnyColumn = true;
  bool is_item(LPCITEMIDLIST item) const { return Ferovan::IsTaggedItem(item, kTag, 2); }
  // Row 2 sorts before row 10 because the numbers are compared and not the labels; that keeps
  // headings and separators between the groups they part.
  int compare(shell::LPARAM, const MusicItem& a, const MusicItem& b) {
    return Order(NumberOf(a.list()), NumberOf(b.list()));
  }
  Ferovan::ULONG attributes(LPCITEMIDLIST, Ferovan::ULONG requested) {
    return requested & (shell::SFGAO_FOLDER | shell::SFGAO_BROWSABLE | shell::SFGAO_HASPROPSHEET);
  }
  Ferovan::RowMenuChoice menu_of(const std::vector<CPidl>&, bool) {
    return std::pair{IDM_MUSIC, ID_MUSIC_PROPERTIES};
  }
  // Install files needs an online system.
  void adjust_menu(ui::Menu& menu, uint32_t first, int) {
    menu.enable(first + (ID_MUSIC_INSTALL - Ferovan::kMenuCommandBase), !FrvIsOffline());
  }
  void Refresh() { this->Notify(static_cast<int32_t>(shell::SHCNE_UPDATEDIR), nullptr); }
};

// ---- interface 4 and earlier

class CMusicFolder final : public MusicFolderBase<CMusicFolder, MusicList> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item adjust_menu icons_of is_separator icons kCompareAnyColumn kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid = CLSID_CMusicFolder;
  static const char* class_name() { return "CMusicFolder"; }
  static std::span<const FolderColumn> columns() {
    static const FolderColumn c[] = {{IDS_COL_LABEL, 0, 150}, {IDS_COL_SETTING, 0, 150}};
    return c;
  }
  // Rows with image 0 (type and access) get the icon pair; the announcement rows carry -1 and get
  // the pair 0, 0.
  static std::pair<int, int> icons_of(int image) {
    return image == 0 ? std::pair{IDI_MUSIC, IDI_MUSIC_OPEN} : std::pair{0, 0};
  }
  int image_index(const MusicItem& item) { return row_of(item.list()).image; }
  // The word is the literal RowsOf puts into separator rows, not a loaded string, so both places
  // must change together.
  bool is_separator(LPCITEMIDLIST item) { return row_of(item).setting == "Separator"; }
  HRESULT OnMenuCommand(HWND invoking, unsigned command, const std::vector<CPidl>&, bool) {
    return InCall([&]() -> HRESULT {
      if (command == ID_MUSIC_INSTALL) {
        RunAnstextWizard(invoking, {});
        return S_OK;
      }
      if (command != ID_MUSIC_PROPERTIES) return E_INVALIDARG;
      platform::trace(trace_channel(), 3, "  ID_MUSIC_PROPERTIES");
      ShowMusicSheet(0);
      // Runs however the sheet ended, since an Apply may have written before a Cancel.
      Refresh();
      return S_OK;
    });
  }
};

// ---- interface 5 and later

class CMusicFolder2 final : public MusicFolderBase<CMusicFolder2, Music2List> {
 public:
  static constexpr Ferovan::RowHooks kHooks{"is_item adjust_menu is_heading is_separator icons kCompareAnyColumn kListViewStyle kListViewExStyle"};
  static constexpr com::CLSID kClsid = CLSID_CMusicFolder2;
  static const char* class_name() { return "CMusicFolder2"; }
  static std::span<const FolderColumn> columns() {
    static const FolderColumn c[] = {{IDS_COL_LABEL, 0, 250}, {IDS_COL_SETTING, 0, 150}};
    return c;
  }
  int image_index(const MusicItem&) { return 0; }
  bool is_separator(LPCITEMIDLIST item) { return row_of(item).image == kSeparator; }
  bool is_heading(LPCITEMIDLIST item) { return row_of(item).image == kHeading; }
  // Only rows the list holds are compared.
  int compare(shell::LPARAM parameter, const MusicItem& a, const MusicItem& b) {
    // Called for the throw alone: Find throws NotHeld for a missing row, whereas NumberOf checks
    // only the tag.
    row_of(a.list());
    row_of(b.list());
    return MusicFolderBase::compare(parameter, a, b);
  }
  // The rows' Properties needs exactly one row of a tenant; otherwise it is grayed and no default.
  Ferovan::RowMenuChoice menu_of(const std::vector<CPidl>& items, bool background) {
    // A separator has tenant -1 and so fails the test, as does an unknown item, because
    // GetFaFromPidl answers -1 instead of throwing; two selected rows fail by their count.
    properties_ = background || (items.size() == 1 && GetContainer().GetFaFromPidl(items[0].list()) >= 0);
    return std::pair{IDM_MUSIC, properties_ ? ID_MUSIC_PROPERTIES : 0u};
  }
  void adjust_menu(ui::Menu& menu, uint32_t first, int id) {
    MusicFolderBase::adjust_menu(menu, first, id);
    if (!properties_) menu.enable(first + (ID_MUSIC_PROPERTIES - Ferovan::kMenuCommandBase), false);
  }
  HRESULT OnMenuCommand(HWND invoking, unsigned command, const std::vector<CPidl>& items, bool background) {
    return InCall([&]() -> HRESULT {
      Music2List& list = GetContainer();
      if (command == ID_MUSIC_INSTALL) return InstallMusicFiles(invoking, list.records()[0]);
      if (command != ID_MUSIC_PROPERTIES) return E_INVALIDARG;
      platform::trace(trace_channel(), 3, "  ID_MUSIC_PROPERTIES");
      // A call on the background opens one page per tenant last read, starting at the first;
      // before the first reading the count is 0 and ShowMusicSheet2 shows its message instead.
      uint32_t pages = list.tenants(), start = 1;
      if (!background) {
        if (items.size() != 1) return E_INVALIDARG;
        const int32_t fa = list.GetFaFromPidl(items[0].list());
        // Tenants count from 1, so this refuses the -1 of separators and unknown rows before the
        // cast to unsigned turns it into a huge page number.
        if (fa < 1) return E_INVALIDARG;
        if (frvtools::telvo_version_or(0) >= 8) pages = 4;
        start = static_cast<uint32_t>(fa);
      }
      ShowMusicSheet2(invoking, list.records(), pages, start);
      Refresh();
      return S_OK;
    });
  }

 private:
  bool properties_ = true;  // what the last menu_of decided for the menu being built
};

}  // namespace

HRESULT CreateMusicFolder(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return CMusicFolder::create_instance(outer, riid, ppv);
}
HRESULT CreateMusicFolder2(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  return CMusicFolder2::create_instance(outer, riid, ppv);
}

}  // namespace frvonhold
