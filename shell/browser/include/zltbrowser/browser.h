// The host of the namespace: browser windows that show a tree of folders beside the view of the
// selected folder, with the menu bar, toolbar and status bar the views merge into.
//
// Everything here runs on the window model of platform/ui, so it works (and is tested) without
// drawing; the program draws it with Qt.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/stream.h"
#include "platform/com/unknown.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/data_object.h"
#include "platform/shell/folder.h"
#include "platform/shell/view.h"
#include "ui/list_control.h"
#include "ui/menu.h"
#include "ui/window.h"

namespace zlt {

using platform::com::HRESULT;
using platform::shell::HWND;
using platform::shell::LPCITEMIDLIST;

// The browser's own commands (in the browser's range of the shared menu).
inline constexpr unsigned kCmdUp = 0xA010;
inline constexpr unsigned kCmdRefresh = 0xA011;
inline constexpr unsigned kCmdNewWindow = 0xA012;
inline constexpr unsigned kCmdClose = 0xA013;
inline constexpr unsigned kCmdBack = 0xA014;

// Where the browser keeps the view state of folders whose views ask it (HKCU), one sub-key per
// folder list named by a hash of its bytes, value "View".
inline constexpr const char* kViewStateKey = "Software\\Halbrick\\Ostiva Configure\\CurrentVersion\\Browser\\Streams";

// The view-state key of the folder `list`: kViewStateKey\<16 hex digits of its hash>.
std::string view_state_key(LPCITEMIDLIST list);

// What a person is told when folder `name` cannot be opened: "<name> cannot be opened: <the
// error's text> (0x<code>)".
std::string open_failure_text(const std::string& name, HRESULT hr);

// The icon an icon location names ("file,index" as IExtractIconA::GetIconLocation gives it) at
// `size` pixels: a module of ours (loaded as class modules are, from the module folder only)
// and, for index n >= 0, the n-th icon of its table, for n < 0 its icon -n. Id 0 when the
// location names no icon of a module of ours.
platform::ui::IconRef icon_at_location(const std::string& file, int index, int size = 16);

// The closed and open icon of item `child` of `folder` through its IExtractIconA (the open one is
// the closed one when the item gives none of its own); ids 0 when it has none.
std::pair<platform::ui::IconRef, platform::ui::IconRef> item_icons(platform::shell::IShellFolder* folder,
                                                                   LPCITEMIDLIST child);

// One folder of the tree pane.
struct TreeNode {
  std::vector<uint8_t> list;  // absolute list with its terminator
  std::string name;
  platform::ui::IconRef icon, open_icon;  // as the parent folder gives them; id 0: none
  bool has_children = true;  // SFGAO_HASSUBFOLDER (the expander is shown)
  bool expanded = false;     // children read
  TreeNode* parent = nullptr;
  std::vector<std::unique_ptr<TreeNode>> children;

  LPCITEMIDLIST pidl() const { return reinterpret_cast<LPCITEMIDLIST>(list.data()); }
};

// The tree pane: the desktop and, below it, folders read on expansion.
class TreePane {
 public:
  explicit TreePane(platform::shell::IShellFolder* desktop);

  TreeNode& root() { return root_; }
  // Reads the node's sub-folders once (EnumObjects(SHCONTF_FOLDERS) on its folder); names by
  // GetDisplayNameOf(SHGDN_INFOLDER), expanders by SFGAO_HASSUBFOLDER. A failure leaves the
  // node collapsed and is returned.
  HRESULT expand(TreeNode& node);
  // Reads the node's sub-folders again (a later expansion reads them anew).
  void collapse(TreeNode& node);
  // The loaded node for an absolute list, or null.
  TreeNode* find(LPCITEMIDLIST list);
  // Expands every node on the way to `list` and returns its node (null when a step is missing).
  TreeNode* reveal(LPCITEMIDLIST list);
  // Applies a change of the namespace: a new, removed or renamed folder, or a folder whose
  // content changed, updates the loaded nodes it concerns.
  void apply_change(int32_t event, LPCITEMIDLIST item1, LPCITEMIDLIST item2);

  // The folder object of an absolute list (the desktop for the empty list).
  HRESULT bind(LPCITEMIDLIST list, platform::shell::IShellFolder** out) const;

 private:
  HRESULT read_children(TreeNode& node, std::vector<std::unique_ptr<TreeNode>>& out);
  platform::com::ComPtr<platform::shell::IShellFolder> desktop_;
  TreeNode root_;
};

class BrowserApp;

// The one bound of what a person's action in a window (a click, a key, a command, a step of
// --open) may wait for a telephone system, all its connections together (30 s unless set).
std::chrono::milliseconds action_bound();
void set_action_bound(std::chrono::milliseconds bound);

// One browser window. It is the IShellBrowser of the view it hosts.
class Browser final : public platform::com::ComObject<Browser, platform::shell::IShellBrowser> {
 public:
  HRESULT query(platform::com::REFIID riid, void** ppv);

  // ---- IOleWindow
  HRESULT GetWindow(HWND* window) override;
  HRESULT ContextSensitiveHelp(platform::com::BOOL enter) override;
  // ---- IShellBrowser
  HRESULT InsertMenusSB(platform::shell::HMENU shared, platform::shell::OLEMENUGROUPWIDTHS* widths) override;
  HRESULT SetMenuSB(platform::shell::HMENU shared, void* ole_menu, HWND active_object) override;
  HRESULT RemoveMenusSB(platform::shell::HMENU shared) override;
  HRESULT SetStatusTextSB(const platform::com::WCHAR* text) override;
  HRESULT EnableModelessSB(platform::com::BOOL enable) override;
  HRESULT TranslateAcceleratorSB(platform::shell::MSG* msg, uint16_t id) override;
  HRESULT BrowseObject(LPCITEMIDLIST pidl, uint32_t flags) override;
  HRESULT GetViewStateStream(platform::com::DWORD mode, platform::com::IStream** stream) override;
  HRESULT GetControlWindow(uint32_t id, HWND* window) override;
  HRESULT SendControlMsg(uint32_t id, uint32_t msg, platform::shell::WPARAM wparam, platform::shell::LPARAM lparam,
                         platform::shell::LPARAM* result) override;
  HRESULT QueryActiveShellView(platform::shell::IShellView** view) override;
  HRESULT OnViewWindowActive(platform::shell::IShellView* view) override;
  HRESULT SetToolbarItems(platform::shell::TBBUTTON* buttons, uint32_t count, uint32_t flags) override;

  // ---- What the window shows (for the drawing and for tests).
  platform::ui::Window& frame() { return frame_; }
  const std::string& title() const { return frame_.title(); }
  // The menu bar: the view's merged menu while one is set, else the browser's own.
  const platform::ui::Menu& menu_bar() const;
  const std::vector<platform::shell::TBBUTTON>& toolbar() const { return toolbar_; }
  // The view's status; for a system shown while it is not logged on (its folders list nothing
  // then), followed by how to log on.
  std::string status_text() const;
  // The logon of the shown system as the connection manager holds it, looked at again. A logon
  // that ended or began meanwhile without the window hearing of it (another program logged the
  // system off or on, the keep-alive to it was lost) has the status bar built again; with
  // `tell`, the text of the one box that says a held logon was lost is given back. A manager
  // that does not answer changes nothing. Nothing for an offline system or a window whose view
  // is not the current.
  std::optional<std::string> check_logon(bool tell);
  // Whether this window shows a system whose logon check_logon looks at (one not offline, in
  // the view that is the current one).
  bool watches_logon() const;
  // The next check shows the logon as it then is, telling nothing: the action that just ended
  // said what happened to it.
  void forget_logon() {
    if (logon_seen_) logon_seen_->quiet = true;
  }
  TreePane& tree() { return tree_; }
  // The folder shown (absolute list) and its view (null when the folder has none).
  LPCITEMIDLIST current() const { return reinterpret_cast<LPCITEMIDLIST>(current_.data()); }
  platform::shell::IShellView* view() const { return view_.get(); }
  platform::shell::IShellFolder* folder() const { return folder_.get(); }
  HWND view_window() const { return view_window_; }
  bool is_open() const { return open_; }
  // The rectangle the view pane has (the view window is created with it).
  platform::ui::Rect view_rect() const { return view_rect_; }
  void set_view_rect(platform::ui::Rect r) { view_rect_ = r; }

  // ---- What a person does.
  // Shows the folder `list` (absolute) in this window: the new view is created before the old
  // one is saved and destroyed, so that the last open view never goes away while browsing.
  HRESULT navigate(LPCITEMIDLIST list);
  // Selects a tree node: navigates to it.
  HRESULT select(TreeNode& node) { return navigate(node.pidl()); }
  // A menu or toolbar command: the browser's own, else sent to the view window as WM_COMMAND.
  void command(unsigned id);
  // A key pressed in the window (VK_* code; FSHIFT | FCONTROL | FALT): the view's accelerators
  // first (Enter opens, Alt+Enter shows properties, ...), then the browser's own: Backspace goes
  // up, Alt+Left back, F5 refreshes. False when nobody took it.
  bool key(unsigned vk, unsigned mods);
  // Double-clicks row `row` of the view's list: the view runs the row's default command. A
  // folder that command explores opens in this window (as a tree click or --open opens it),
  // not in a new one; Explore chosen from the context menu still opens a new window.
  void double_click(int row);
  // A tree node's item as a row of its parent folder's list answers it: its menu (at `at` on the
  // screen; null: the view pane's corner), the entry of its menu that names
  // `verb` ("delete", "properties"; for Properties also the menu's own properties command;
  // nothing where the menu names its verbs but not this one, else the verb itself), and its name
  // edited in place (false while the parent refuses renaming; a refused name gives its failure).
  // The desktop's node has none. False when nothing was run.
  // Where a drag of the window's rows is let go: the target of the list row `row`'s item where
  // the folder shown gives one (a group of the catalogue, a folder of the file system), else
  // null; a tree node's folder's, as its parent gives it, else the folder's own.
  platform::com::ComPtr<platform::shell::IDropTarget> row_drop_target(int row);
  platform::com::ComPtr<platform::shell::IDropTarget> node_drop_target(TreeNode& node);
  bool node_menu(TreeNode& node, const platform::ui::Point* at);
  bool node_verb(TreeNode& node, const char* verb);
  bool can_rename(TreeNode& node);
  HRESULT rename_node(TreeNode& node, const std::string& name);
  // A folder this window was asked to show through shell execution (a view's Open or Explore,
  // a double click) that could not be shown, once: its name and the failure. The asking view
  // hears only that it failed; the host tells the person.
  struct OpenFailure {
    std::string name;
    HRESULT hr;
  };
  std::optional<OpenFailure> take_open_failure() { return std::exchange(open_failure_, std::nullopt); }
  // The name of the folder `list` (absolute) in its parent folder; "" when it cannot be read.
  std::string name_of(LPCITEMIDLIST list) const;
  // Whether Back has a folder to return to (the folders shown before, newest last).
  bool can_go_back() const { return !back_.empty(); }
  // Opens the menu bar's popup at `position`: the view window hears WM_INITMENUPOPUP first, so
  // that it can check and enable its items. Null when there is no such popup.
  const platform::ui::Menu* open_popup(size_t position);
  // Closes the window: the view saves its state and is destroyed. Without `force` a window with
  // a modal step open refuses (false).
  bool close(bool force);

 private:
  friend class platform::com::ComObject<Browser, platform::shell::IShellBrowser>;
  friend class BrowserApp;
  Browser(BrowserApp& app, platform::shell::IShellFolder* desktop);
  ~Browser() override;

  void update_title();
  void end_view();
  // The parent folder of `node` and its item there; false for the desktop's node.
  bool node_parent(TreeNode& node, platform::com::ComPtr<platform::shell::IShellFolder>& parent, LPCITEMIDLIST& item);
  platform::com::ComPtr<platform::shell::IContextMenu> node_handler(TreeNode& node);
  platform::com::ComPtr<Browser> self_ref() {
    AddRef();
    return platform::com::ComPtr<Browser>::attach(this);
  }

  BrowserApp* app_;
  platform::ui::Window frame_{"ZltBrowser"};
  platform::ui::Window tree_window_{"ZltTree", &frame_};
  platform::ui::Window toolbar_window_{"ZltToolbar", &frame_};
  platform::ui::Window status_window_{"ZltStatus", &frame_};
  TreePane tree_;
  std::vector<uint8_t> current_{0, 0};
  std::vector<std::vector<uint8_t>> back_;  // folders shown before (Back), newest last
  bool shown_once_ = false;                  // a folder was shown (the first is no step to go back to)
  bool going_back_ = false;
  bool in_place_ = false;  // a double click runs: the folder it explores opens here
  std::optional<OpenFailure> open_failure_;
  platform::com::ComPtr<platform::shell::IShellFolder> folder_;
  platform::com::ComPtr<platform::shell::IShellView> view_;
  HWND view_window_ = 0;
  platform::ui::Rect view_rect_{0, 0, 600, 400};
  std::shared_ptr<platform::ui::Menu> own_menu_;
  platform::ui::Menu* shared_menu_ = nullptr;  // the view's merged menu while set
  std::vector<platform::shell::TBBUTTON> toolbar_;
  int next_bitmap_ = 0;  // first image of the next custom bitmap
  std::string status_;
  // The system whose logon was looked at last, whether it was held then (as the status bar
  // shows it), and whether a change found next is told.
  struct LogonSeen {
    platform::com::GUID system;
    bool held;
    bool quiet = false;
  };
  std::optional<LogonSeen> logon_seen_;
  // A connection object of the shown online system, kept while the window shows it, so that
  // its looks reach the connection manager over the one channel the process has open.
  platform::com::ComPtr<platform::com::IUnknown> logon_object_;
  int modal_depth_ = 0;
  bool open_ = true;
  uint32_t window_cookie_ = 0;
};

// The browser windows of the process (one application per process: what it installs is
// process-wide). Creating the application installs the desktop folder, the shell-execute
// handler, the change listener and the closers of namespace windows; destroying it closes every
// window (forced) and removes them.
class BrowserApp {
 public:
  BrowserApp();
  ~BrowserApp();
  BrowserApp(const BrowserApp&) = delete;
  BrowserApp& operator=(const BrowserApp&) = delete;

  // Opens a new window on `list` (the desktop for null). Null when the window could not show
  // the folder (the window is then closed again); *result gets the failure.
  Browser* open_window(LPCITEMIDLIST list, HRESULT* result = nullptr);
  // Open windows in the order they were opened.
  std::vector<Browser*> windows() const;
  platform::shell::IShellFolder* desktop() const { return desktop_.get(); }
  // The window that owns window `h` (its frame or any window below it), or null.
  Browser* owner_of(HWND h) const;

  // Told of every window that opens (before it shows its folder) and of every window that
  // closes; the drawing host makes and drops its frames here. Closed windows stay valid objects
  // until the application goes.
  std::function<void(Browser*)> on_open;
  std::function<void(Browser*)> on_close;
  // Told when a window shows another folder (also its first), whoever asked for it.
  std::function<void(Browser*)> on_navigated;

 private:
  friend class Browser;
  void closed(Browser* browser);

  platform::com::ComPtr<platform::shell::IShellFolder> desktop_;
  std::vector<platform::com::ComPtr<Browser>> windows_;
  std::vector<platform::com::ComPtr<Browser>> closed_;  // released when the app goes
  uint32_t listener_ = 0;
  int closer_ = 0;
};

}  // namespace zlt
