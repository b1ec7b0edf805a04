// The list view object every folder of the namespace shows its records through: one view window
// ("NUV View") holding one list control, with the folder's columns, callback cells, merged menus
// and toolbar, the connection state in the status bar, change notifications and drag-out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ferovan/folder_interfaces.h"
#include "ferovan/pidl.h"
#include "platform/com/runtime.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/data_object.h"
#include "platform/shell/drag_drop.h"
#include "platform/shell/toolbar.h"
#include "platform/shell/view.h"
#include "systems/interfaces.h"
#include "ui/list_control.h"
#include "ui/window.h"

namespace frvlistpane {

using platform::com::HRESULT;
using platform::shell::HWND;
using platform::shell::LPARAM;
using platform::shell::LPCITEMIDLIST;
using platform::shell::WPARAM;

// List-control style words the folders pass to SetListViewStyle / SetListViewExStyle.
inline constexpr uint32_t LVS_ICON = 0x0000;
inline constexpr uint32_t LVS_REPORT = 0x0001;
inline constexpr uint32_t LVS_SMALLICON = 0x0002;
inline constexpr uint32_t LVS_LIST = 0x0003;
inline constexpr uint32_t LVS_TYPEMASK = 0x0003;
inline constexpr uint32_t LVS_SINGLESEL = 0x0004;
inline constexpr uint32_t LVS_SHOWSELALWAYS = 0x0008;
inline constexpr uint32_t LVS_AUTOARRANGE = 0x0100;
inline constexpr uint32_t LVS_EDITLABELS = 0x0200;
inline constexpr uint32_t LVS_ALIGNLEFT = 0x0800;
inline constexpr uint32_t LVS_NOSORTHEADER = 0x8000;
inline constexpr uint32_t LVS_EX_HEADERDRAGDROP = 0x0010;
inline constexpr uint32_t LVS_EX_FULLROWSELECT = 0x0020;
inline constexpr uint32_t LVS_EX_INFOTIP = 0x0400;
// The window style of the view window and of its list control.
inline constexpr uint32_t kViewWindowStyle = 0x56010000;
inline constexpr uint32_t kListWindowStyle = 0x56000000;

// CreateViewWindow3 flags.
inline constexpr uint32_t SV3CVW3_FORCEVIEWMODE = 0x2;
inline constexpr uint32_t SV3CVW3_FORCEFOLDERFLAGS = 0x4;
// GetView special values.
inline constexpr uint32_t SV2GV_CURRENTVIEW = 0xFFFFFFFF;
inline constexpr uint32_t SV2GV_DEFAULTVIEW = 0xFFFFFFFE;

// The shell's view identifiers VID_LargeIcons .. VID_ThumbStrip (view modes 1..7).
const platform::com::GUID& VidFromViewMode(uint32_t mode);
// The view mode of a view identifier; 4 (details) for an unknown one or none.
uint32_t ViewModeFromVid(const platform::com::GUID* vid);

// Resource ids of the module.
inline constexpr int IDS_VIEW_MENU = 101;
inline constexpr int IDM_VIEW_MODES = 207;
inline constexpr int IDA_VIEW = 208;
inline constexpr int IDB_SORT_UP = 210;
inline constexpr int IDB_SORT_DOWN = 211;
inline constexpr int IDM_VIEW_COMMANDS = 212;
inline constexpr unsigned ID_VIEW_LARGEICONS = 32776;
inline constexpr unsigned ID_VIEW_SMALLICONS = 32777;
inline constexpr unsigned ID_VIEW_LIST = 32778;
inline constexpr unsigned ID_VIEW_DETAILS = 32779;
inline constexpr unsigned ID_SELECT_ALL = 32782;
inline constexpr unsigned ID_DELETE = 32783;
inline constexpr unsigned ID_PROPERTIES = 32784;
inline constexpr unsigned ID_OPEN = 32785;
inline constexpr unsigned ID_UPDATE = 32786;
inline constexpr unsigned ID_PRINT = 32787;
inline constexpr int IDS_STATUS_OFFLINE = 32788;
inline constexpr int IDS_STATUS_DISCONNECTED = 32790;
inline constexpr int IDS_STATUS_CONNECTED = 32791;
inline constexpr unsigned ID_RENAME = 32792;
// Command-id ranges in the browser's menus and toolbar.
inline constexpr unsigned kViewIdOffset = 0x8000;
inline constexpr unsigned kFolderFirst = 0x1000;
inline constexpr unsigned kAppFirst = 0x2000;

// The view's own buttons: Print, Properties, Delete.
inline constexpr int kPrintButton = 19;
inline constexpr int kPropertiesButton = 16;
inline constexpr int kDeleteButton = 15;

// Messages of the view window beside the model's.
inline constexpr unsigned WM_SIZE = 0x0005;
inline constexpr unsigned WM_INITMENUPOPUP = 0x0117;
inline constexpr unsigned WM_MENUSELECT = 0x011F;
inline constexpr unsigned MF_POPUP = 0x0010;

// A new drag source (escape cancels, releasing the left button drops).
HRESULT CreateDropSource(platform::shell::IDropSource** out);

// The process-wide number of open view windows.
long OpenViewCount();

class CShellListView;

// The view window: routes the window's messages to its view object.
class ViewWindow : public platform::ui::Window {
 public:
  ViewWindow(CShellListView& view, platform::ui::Window* parent);
  platform::ui::Rect rect;  // in the parent's coordinates

 protected:
  bool on_command_from(int id, unsigned code, intptr_t lparam) override;
  intptr_t on_notify(int id, const platform::ui::NotifyBase& block) override;
  void on_context_menu(platform::ui::Handle window, platform::ui::Point screen) override;
  intptr_t on_message(unsigned msg, uintptr_t wp, intptr_t lp) override;

 private:
  CShellListView& view_;
};

// CLSID_FrvShellListView: one per folder window.
class CShellListView
    : public platform::com::ComObject<CShellListView, Ferovan::IFrvShellView, Ferovan::IFrvShellChangeNotify,
                                      platform::shell::IPersistIDList> {
 public:
  using REFIID = platform::com::REFIID;
  using GUID = platform::com::GUID;
  using BOOL = platform::com::BOOL;
  using DWORD = platform::com::DWORD;
  using ULONG = platform::com::ULONG;
  using IShellBrowser = platform::shell::IShellBrowser;
  using IShellView = platform::shell::IShellView;
  using FOLDERSETTINGS = platform::shell::FOLDERSETTINGS;
  using RECT = platform::shell::RECT;

  CShellListView();
  ~CShellListView() override;
  HRESULT query(REFIID riid, void** ppv);
  void final_release();

  // The class table's creator.
  static HRESULT Create(platform::com::IUnknown* outer, REFIID riid, void** ppv);

  // ---- IOleWindow
  HRESULT GetWindow(HWND* window) override;
  HRESULT ContextSensitiveHelp(BOOL enter) override;
  // ---- IShellView
  HRESULT TranslateAccelerator(platform::shell::MSG* msg) override;
  HRESULT EnableModeless(BOOL enable) override;
  HRESULT UIActivate(uint32_t state) override;
  HRESULT Refresh() override;
  HRESULT CreateViewWindow(IShellView* previous, const FOLDERSETTINGS* settings, IShellBrowser* browser, RECT* rect,
                           HWND* window) override;
  HRESULT DestroyViewWindow() override;
  HRESULT GetCurrentInfo(FOLDERSETTINGS* settings) override;
  HRESULT AddPropertySheetPages(DWORD reserved, const platform::shell::LPFNSVADDPROPSHEETPAGE& add_page,
                                LPARAM lparam) override;
  HRESULT SaveViewState() override;
  HRESULT SelectItem(LPCITEMIDLIST pidl, uint32_t flags) override;
  HRESULT GetItemObject(uint32_t item, REFIID riid, void** ppv) override;
  // ---- IShellView2
  HRESULT GetView(GUID* view_id, ULONG view) override;
  HRESULT CreateViewWindow2(platform::shell::SV2CVW2_PARAMS* params) override;
  HRESULT HandleRename(LPCITEMIDLIST pidl_new) override;
  HRESULT SelectAndPositionItem(LPCITEMIDLIST pidl, uint32_t flags, platform::ui::Point* point) override;
  // ---- IShellView3
  HRESULT CreateViewWindow3(IShellBrowser* browser, IShellView* previous, DWORD view_flags, DWORD mask, DWORD flags,
                            uint32_t view_mode, const GUID* view_id, const RECT* rect, HWND* window) override;
  // ---- IFrvShellView
  HRESULT Initialize(platform::shell::IShellFolder* folder, LPCITEMIDLIST list) override;
  HRESULT SetListViewStyle(uint32_t remove, uint32_t add) override;
  HRESULT SetListViewExStyle(uint32_t remove, uint32_t add) override;
  HRESULT EditItemLabel(LPCITEMIDLIST item) override;
  HRESULT SetSortedInsert(BOOL sorted) override;
  HRESULT GetShellBrowser(IShellBrowser** browser) override;
  HRESULT DeleteAllItems() override;
  // ---- IFrvShellChangeNotify
  HRESULT OnChange(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2) override;
  // ---- IPersist / IPersistIDList
  HRESULT GetClassID(platform::com::CLSID* clsid) override;
  HRESULT SetIDList(LPCITEMIDLIST pidl) override;
  HRESULT GetIDList(platform::shell::LPITEMIDLIST* pidl) override;

  // ---- The list control.
  bool CreateControl();
  bool RecreateControl() { return CreateControl(); }
  bool FillList();
  bool AddItem(LPCITEMIDLIST absolute);
  bool RemoveItem(LPCITEMIDLIST absolute);
  bool RenameItem(LPCITEMIDLIST old_absolute, LPCITEMIDLIST new_absolute);
  bool RedrawItem(LPCITEMIDLIST absolute);
  // The selected rows' items (owned by the rows; valid until the rows change).
  bool GetSelectedPidls(std::vector<LPCITEMIDLIST>& out);
  void SelectAll();
  void SetViewMode(unsigned command);
  HRESULT WriteViewState(platform::com::IStream* stream);

  // ---- Menus, toolbar, commands and status.
  HRESULT InstallViewMenu();
  HRESULT AddToolbarButtons(std::vector<platform::shell::TBBUTTON>& buttons, int std_offset, int view_offset);
  HRESULT InsertViewMenus(platform::ui::Menu& menu, unsigned position, unsigned id_first);
  void OnViewCommand(unsigned id);
  void InitViewMenu(platform::ui::Menu& menu);
  void ShowViewModeMenu();
  void UpdateToolbarButtons();
  // Whether the folder gives the selected rows a property sheet (SFGAO_HASPROPSHEET).
  bool SelectionHasSheet();
  bool DoContextMenu(const platform::ui::Point* point, bool default_only);
  bool InvokeVerb(const char* verb);
  // The selection's context menu with the verb of each entry that names one.
  struct SelectionMenu {
    struct Entry {
      std::string verb;
      unsigned offset = 0;  // the command's offset in the handler
      bool enabled = false;
    };
    platform::com::ComPtr<platform::shell::IContextMenu> handler;
    std::vector<Entry> entries;
    std::optional<Entry> find(std::string_view verb) const;
  };
  SelectionMenu BuildSelectionMenu();
  // Runs the entry of the selection's menu with that verb (nothing when it is greyed).
  bool InvokeMenuVerb(const char* verb);
  // The status text of the view's system ("" without one), at most `size` - 1 characters.
  std::u16string BuildStatusText(size_t size = 200);
  // WM_COMMAND with its lparam (non-zero: from a toolbar button).
  void OnCommandMessage(WPARAM wparam, LPARAM lparam);
  void OnMenuSelect(WPARAM wparam);
  void OnBeginDrag();

  // State for the host and the tests.
  ViewWindow* view_window() const { return window_.get(); }
  // The list control: the one list control among the view window's controls.
  platform::ui::Control* list_window() const { return list_; }
  platform::ui::ListControl* list() const { return list_ ? list_->list.get() : nullptr; }
  const FOLDERSETTINGS& folder_settings() const { return settings_; }
  uint32_t list_style() const { return list_style_; }
  uint32_t list_ex_style() const { return list_ex_style_; }
  int sort_column() const { return sort_column_; }
  int sort_direction() const { return sort_direction_; }
  systems::ISystem* system() const { return system_.get(); }
  platform::ui::Menu* merged_menu() const { return merged_menu_.get(); }
  bool label_editing() const { return label_editing_; }

  // Message handlers of the view window.
  void OnCreate();
  intptr_t OnNotify(int id, const platform::ui::NotifyBase& block);
  intptr_t OnMessage(unsigned msg, uintptr_t wp, intptr_t lp);
  void OnContextMenu(platform::ui::Point screen);

 private:
  // The view's system on the thread's stack for one call into the folder or the application.
  struct SystemScope {
    uint64_t token = 0;
    bool pushed = false;
    explicit SystemScope(systems::ISystem* system);
    ~SystemScope();
    SystemScope(const SystemScope&) = delete;
    SystemScope& operator=(const SystemScope&) = delete;
  };
  void OnColumnClick(int column);
  intptr_t OnBeginLabelEdit(const platform::ui::NotifyLabel& n);
  intptr_t OnEndLabelEdit(const platform::ui::NotifyLabel& n);
  intptr_t OnCustomDraw(const platform::ui::NotifyCustomDraw& n);
  void SortRows();
  // The cells the folder answered, kept until anything may have changed them (a change
  // notification, a command, a refill): a list is drawn, mirrored and pictured from one answer.
  void ForgetCells() {
    answered_.clear();
    answered_cells_.clear();
    answered_bytes_.clear();
  }
  int CompareRows(LPCITEMIDLIST a, LPCITEMIDLIST b);
  int FindRow(LPCITEMIDLIST absolute);
  void BuildToolbar();
  void ReleaseFolder();
  void RevokeDropTarget();
  HRESULT OpenStream(uint32_t mode, platform::com::IStream** out);

  std::unique_ptr<ViewWindow> window_;
  Ferovan::CPidl folder_list_;
  Ferovan::CPidl persisted_list_;
  void* notify_ = nullptr;  // change-notification registration; null = none
  platform::com::ComPtr<IShellBrowser> browser_;
  platform::com::ComPtr<Ferovan::IFrvShellFolder> folder_;
  platform::com::ComPtr<Ferovan::IFrvShellFolder2> folder2_;
  platform::com::ComPtr<Ferovan::IFrvShellFolder3> folder3_;
  platform::com::ComPtr<Ferovan::IFrvShellFolder4> folder4_;
  platform::com::ComPtr<Ferovan::IFrvAppUI> app_;
  platform::com::ComPtr<systems::ISystem> system_;
  bool drop_registered_ = false;
  bool sorted_insert_ = false;
  uint32_t ui_state_ = 0;
  uint32_t folder_id_offset_ = 0;
  uint32_t app_id_offset_ = 0;
  FOLDERSETTINGS settings_{};
  platform::ui::Control* list_ = nullptr;  // owned by the view window
  std::shared_ptr<platform::ui::Menu> merged_menu_;
  platform::shell::IContextMenu* menu_handler_ = nullptr;
  uint32_t style_remove_ = 0, style_add_ = 0;
  uint32_t ex_style_remove_ = 0, ex_style_add_ = 0;
  uint32_t list_style_ = 0, list_ex_style_ = 0;
  bool destroying_ = false;
  bool label_editing_ = false;
  bool counted_ = false;  // this view's window is one of the open view windows
  int column_count_ = 0;
  int sort_column_ = 0;
  int sort_direction_ = 1;
  bool sort_marked_ = false;  // a person chose the order: its column's header shows the mark
  // A person's command (a menu's entry, a verb, a folder's or the application's command) runs
  // inside BeginCommand/EndCommand: rows it added to the list (a New) are selected once it has
  // ended, the first of them focused, as a file manager selects what New made. The items the
  // list held when the outermost command began, for that comparison.
  void BeginCommand();
  void EndCommand();
  // (It holds the view: a command may end the view's window, and the browser's hold with it.)
  struct CommandScope {
    explicit CommandScope(CShellListView& view) : view_(view) {
      view_.AddRef();
      view_.BeginCommand();
    }
    ~CommandScope() {
      view_.EndCommand();
      view_.Release();
    }
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;
    CShellListView& view_;
  };
  int commanding_ = 0;
  std::vector<std::string> items_before_;  // sorted
  // The selection of the list a new one is made in place of, by items, for FillList.
  std::vector<std::vector<uint8_t>> kept_selection_;
  int kept_focus_ = -1;  // the index in kept_selection_ of the focused row
  static std::vector<std::vector<uint8_t>> SelectedItems(const platform::ui::ListControl& control, int* focused);
  static void Reselect(platform::ui::ListControl& control, const std::vector<std::vector<uint8_t>>& items, int focused);
  // Puts the sort mark on the sort column's header, taking it from column `previous`.
  void MarkSortColumn(platform::ui::ListControl& control, int previous);
  // The answers of one row: its item's bytes and its cells' texts lie in answered_bytes_, its
  // cells in answered_cells_ (a row asked again is put anew at the end).
  struct AnsweredRow {
    uint32_t item_at = 0, item_size = 0;  // in answered_bytes_
    uint32_t first_cell = 0;              // in answered_cells_
    uint16_t cells = 0;
    int32_t image = 0;
    bool has_image = false;
    bool held = false;
  };
  struct AnsweredCell {
    uint32_t at = 0;
    uint32_t size : 31 = 0;
    uint32_t answered : 1 = 0;  // only answers are kept: a failed cell is asked again when wanted
  };
  std::vector<AnsweredRow> answered_;  // by row; a row whose item differs is asked again
  std::vector<AnsweredCell> answered_cells_;
  std::string answered_bytes_;
  platform::com::ComPtr<Ferovan::IFrvRowCells> row_cells_;  // the folder's cells of many rows
  // The row's answers while they are for `item`; null otherwise.
  AnsweredRow* HeldRow(int row, const std::vector<uint8_t>& item);
  std::string_view HeldText(const AnsweredCell& cell) const {
    return std::string_view(answered_bytes_).substr(cell.at, cell.size);
  }
  void KeepText(AnsweredCell& cell, std::string_view text);
  // Asks the folder for every cell of the rows `from` to `to` not held yet, in one system scope
  // (and one call where the folder answers many rows at once), and keeps the answers.
  void AskRows(int from, int to);
  // Points the hint's kept texts at the held answers of its rows.
  void KeptTexts(const platform::ui::NotifyCacheHint& n);
};

}  // namespace frvlistpane
