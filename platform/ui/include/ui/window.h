// Windows and controls of the headless model.
//
// A Window is a node with a checked handle, a class name, a title, a parent, a user-data word
// and its controls addressed by numeric id. A Control is itself a Window whose notifications go
// to its parent (the owner) as WM_COMMAND codes or WM_NOTIFY blocks.
//
// Programmatic changes follow the platform's rules: setting an edit's text raises EN_UPDATE and
// EN_CHANGE; selecting a list item, checking a button, setting an address or a date-time raise
// nothing. User actions (type, click, select, set_ip, set_time, key), issued by a drawing host
// or a test, raise the notification of the control's kind. Whether a page counts as modified
// depends on exactly this difference.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/types.h"

namespace platform::ui {

class DataExchange;
class Grid;
class ListControl;
class TreeControl;

// Control style bits (kept in templates and in Control::style).
inline constexpr unsigned kStyleReadOnly = 0x0001;
inline constexpr unsigned kStylePassword = 0x0002;
inline constexpr unsigned kStyleNumber = 0x0004;
inline constexpr unsigned kStyleMultiline = 0x0008;
inline constexpr unsigned kStyleSorted = 0x0010;
inline constexpr unsigned kStyleGroup = 0x0020;     // first control of a group (radio buttons)
inline constexpr unsigned kStyleTriState = 0x0040;  // check box with an indeterminate state
inline constexpr unsigned kStyleDisabled = 0x0080;
inline constexpr unsigned kStyleHidden = 0x0100;
inline constexpr unsigned kStyleDefault = 0x0200;   // default push button
inline constexpr unsigned kStyleTimeFormat = 0x0400;  // date-time picker showing a time with a spin
inline constexpr unsigned kStyleExtendedSel = 0x0800;  // list box: several items may be selected
inline constexpr unsigned kStyleCheckBoxes = 0x1000;   // tree or list view: items show check boxes

// The header of every WM_NOTIFY block.
struct NotifyBase {
  Handle from = 0;
  int id = 0;
  int code = 0;
  virtual ~NotifyBase() = default;
};

struct NotifyIpAddress : NotifyBase {
  int field = 0;  // 0..3
  int value = 0;  // new value of the field
};

struct NotifyDateTime : NotifyBase {
  bool valid = true;
  int64_t time = 0;  // UTC seconds
};

struct NotifyKey : NotifyBase {
  unsigned vk = 0;
  unsigned mods = 0;  // FSHIFT | FCONTROL | FALT
};

struct ComboItem {
  std::string text;
  uintptr_t data = 0;
  bool selected = false;  // list box with extended selection: the item is selected
};

// UDN_DELTAPOS: the position before the change and the change asked for; a nonzero answer
// keeps the position.
struct NotifyUpDown : NotifyBase {
  int pos = 0;
  int delta = 0;
};

// TCN_SELCHANGING (a nonzero answer keeps the current tab) and TCN_SELCHANGE.
struct NotifyTab : NotifyBase {
  int from = -1;
  int to = -1;
};

// The font a control's text is drawn in: the dialog's own, or the wizard's title font (bold,
// 12 points, on the welcome and completion pages).
enum class FontHint { Normal, Title };

class Window;

// A control: only the state the system's dialogs use.
class Control;

// The drop-down list a control (an edit with input completion) shows directly under itself:
// its rows, the selected row (-1 none) and the first row in view. A drawing host shows it while
// `visible` and sizes it to its rows; a click on a row is the owner's `pick` (none: the list
// only shows its rows).
struct PopupList {
  bool visible = false;
  std::vector<std::string> rows;
  int selected = -1;
  int top = 0;
  int max_rows = 8;  // rows shown at once; more scroll
  std::function<void(int row)> pick;
};

// Thrown by DataExchange::fail; update_data catches it.
class ExchangeFailed : public std::exception {
 public:
  const char* what() const noexcept override { return "data exchange failed"; }
};

class Window {
 public:
  // Creates a top-level window (parent null) or a child window of `parent`.
  explicit Window(std::string class_name = "Window", Window* parent = nullptr);
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // 0 before creation and after destruction.
  Handle handle() const { return handle_; }
  bool is_created() const { return handle_ != 0; }
  Window* parent() const { return parent_; }
  void set_parent(Window* p) { parent_ = p; }
  const std::string& class_name() const { return class_name_; }
  const std::string& title() const { return title_; }
  void set_title(std::string_view utf8) { title_ = utf8; }
  uintptr_t user_data = 0;
  unsigned style = 0;

  // Controls by id. `add` throws std::logic_error on a duplicate id; `ctl` throws
  // std::out_of_range for an unknown id; `find` returns null.
  Control& add(int id, Kind kind, std::string text = {}, unsigned style = 0);
  Control& ctl(int id);
  const Control& ctl(int id) const;
  Control* find(int id);
  const Control* find(int id) const;
  // Destroys control `id` and forgets it (a view replacing its list control); false when there
  // is none.
  bool remove(int id);
  // Control ids in creation (tab) order.
  const std::vector<int>& control_ids() const { return order_; }

  // Programmatic changes.
  void set_text(int id, std::string_view utf8);  // an edit raises EN_UPDATE, EN_CHANGE
  std::string text(int id) const;
  void set_check(int id, int state);
  int check_state(int id) const;
  // Checks `id` and clears the others of [first, last]; raises nothing.
  void check_radio(int first, int last, int id);
  int set_cur_sel(int id, int index);  // returns the index, or -1 (nothing selected) when out of range
  int cur_sel(int id) const;
  void enable(int id, bool on);
  bool is_enabled(int id) const;
  void show(int id, bool on);
  void limit_text(int id, size_t n);  // 0: no limit of our own
  // The characters edit `id` takes as a person types (empty: any); see Control::accepts.
  void accept_only(int id, std::string chars);
  // Moves the focus; edits raise EN_KILLFOCUS/EN_SETFOCUS, lists NM_KILLFOCUS/NM_SETFOCUS.
  void set_focus(int id);
  int focus() const { return focus_; }  // id of the focused control, 0 when none
  void set_address(int id, std::array<uint8_t, 4> fields);
  // Confines field `field` (0..3) of an address control to [lo, hi]: what the user enters
  // outside is taken as the nearest bound (IPM_SETRANGE). Raises nothing.
  void set_ip_range(int id, int field, uint8_t lo, uint8_t hi);
  void clear_address(int id);
  void set_datetime(int id, int64_t utc_seconds);
  // Edit selection (end -1: to the end) and modify flag; progress range, step and position
  // (the position is kept inside the range); an icon static's picture.
  void set_sel(int id, int start, int end);
  void set_modify(int id, bool on);
  void set_range(int id, int lo, int hi);
  void set_step(int id, int step);
  int set_pos(int id, int pos);  // returns the previous position
  int step_it(int id);           // advances by the step, wrapping to the start past the end
  void set_icon(int id, ResourceRef module, int icon);
  // List box: selects or clears item `index` (-1: every item) of an extended-selection list
  // (LB_SETSEL), or makes it the one selection of a single-selection list; raises nothing.
  // Returns false when the index names no item.
  bool set_sel_item(int id, int index, bool on);
  // Indexes of the selected items (a single-selection list: its current item, if any).
  std::vector<int> selected_items(int id) const;
  // List box tab stops in dialog units; texts split at '\t' are drawn in those columns.
  void set_tab_stops(int id, std::vector<int> stops);
  // Up-down control: the edit it keeps its position in (its text follows the position).
  void set_buddy(int id, int buddy_id);
  // Up-down control: the position; read back from the buddy's text when it has one (a text
  // that is no number in range gives the nearest end of the range).
  int get_pos(int id) const;
  void set_font(int id, FontHint font);

  // User actions: the control must exist, be enabled and visible (else std::logic_error).
  // Each focuses the control and raises its kind's notification to this window. `type`
  // replaces the whole text (as after select-all), keeps the text limit (EN_MAXTEXT when it
  // cut) and drops non-digits from number-only edits with a beep; `set_ip` raises
  // IPN_FIELDCHANGED per changed field, then EN_CHANGE.
  void type(int id, std::string_view utf8);
  void click(int id);
  void select(int id, int index);
  void set_ip(int id, std::array<uint8_t, 4> fields, bool blank = false);
  void set_time(int id, int64_t utc_seconds);
  void key(int id, unsigned vk, unsigned mods = 0);
  // Extended-selection list box: the user's selection becomes `indexes` (as clicks with Ctrl and
  // Shift leave it); LBN_SELCHANGE.
  void select_items(int id, const std::vector<int>& indexes);
  // List box: LBN_DBLCLK on item `index` (selecting it first).
  void double_click(int id, int index);
  // Up-down control: a click on the arrows (delta -1 down, +1 up) or several; UDN_DELTAPOS, then
  // the new position (kept in the range) goes to the buddy's text, which raises its EN_CHANGE.
  void spin(int id, int delta);
  // A right click on control `id` (0: the window itself) at `screen`: WM_CONTEXTMENU.
  void context_menu(int id, Point screen);

  // Exchanges data with the controls; false when a validator failed (the focus then is on the
  // control it was checking). Load (save = false) never fails unless a hook calls fail().
  bool update_data(bool save = true);

  // Delivers a message synchronously; 0 when the window is not created.
  intptr_t send_message(unsigned msg, uintptr_t wp = 0, intptr_t lp = 0);
  // Destroys the window: WM_DESTROY, then its controls and handle go. Idempotent.
  void destroy();

  // The window a handle names while it exists; null for any other handle.
  static Window* from_handle(Handle h);

 protected:
  struct DeferCreate {};
  // For windows created later from a template (dialogs, pages): no handle until create().
  Window(DeferCreate, std::string class_name);
  // Registers the handle; windows built with DeferCreate call this on creation.
  void create_handle();

  virtual void do_data_exchange(DataExchange&) {}
  virtual bool on_init_dialog() { return true; }
  virtual bool on_command(int /*id*/, unsigned /*code*/) { return false; }
  // WM_COMMAND with its lparam (the sending control's handle, or a toolbar's); the default
  // hands id and code to on_command.
  virtual bool on_command_from(int id, unsigned code, intptr_t /*lparam*/) { return on_command(id, code); }
  virtual intptr_t on_notify(int /*id*/, const NotifyBase&) { return 0; }
  virtual void on_timer(unsigned /*id*/) {}
  virtual bool on_help(int /*control*/) { return false; }
  virtual void on_context_menu(Handle /*window*/, Point /*screen*/) {}
  virtual intptr_t on_message(unsigned /*msg*/, uintptr_t /*wp*/, intptr_t /*lp*/) { return 0; }
  virtual void on_destroy() {}
  // Runs when on_command leaves a command unhandled (dialogs map IDOK/IDCANCEL here).
  virtual bool default_command(int /*id*/, unsigned /*code*/) { return false; }

  // Raises WM_COMMAND(id, code) or WM_NOTIFY from control `c` to this window.
  void command_from(const Control& c, unsigned code);
  intptr_t notify_from(const Control& c, int code, NotifyBase& block);

 private:
  friend class Control;
  friend class ListControl;
  friend class TreeControl;
  Control& user_target(int id);

  Handle handle_ = 0;
  Window* parent_ = nullptr;
  std::string class_name_;
  std::string title_;
  std::map<int, std::unique_ptr<Control>> controls_;
  std::vector<int> order_;
  int focus_ = 0;
};

class Control : public Window {
 public:
  Control(Window& owner, int id, Kind kind, std::string text, unsigned style);
  ~Control() override;

  int id() const { return id_; }
  Kind kind() const { return kind_; }
  Window& owner() const { return *owner_; }

  std::string text;
  size_t limit = 0;  // edit text limit in characters; 0 = none
  // What an edit takes as a person types, for a drawing host to refuse the rest in words at the
  // key: the characters it takes (empty: any), and a call number's rule (a text that starts with
  // a digit takes only digits).
  std::string accepts;
  bool call_number = false;
  int check = 0;     // 0 unchecked, 1 checked, 2 indeterminate
  bool enabled = true;
  bool visible = true;
  bool modified = false;  // the edit's modify flag (set by typing, cleared by set_text)
  std::pair<int, int> selection{0, 0};  // edit selection (start, end)
  // Lists (drop-down, combo box).
  std::vector<ComboItem> items;
  int cur_sel = -1;
  // IP-address control.
  std::array<uint8_t, 4> ip{0, 0, 0, 0};
  std::array<std::pair<uint8_t, uint8_t>, 4> ip_ranges{{{0, 255}, {0, 255}, {0, 255}, {0, 255}}};
  bool ip_blank = true;
  // Date-time picker (UTC seconds).
  int64_t datetime = 0;
  // Progress bar.
  int range_lo = 0, range_hi = 100, pos = 0, step = 10;
  // Icon static: resource id in `icon_module`.
  int icon = 0;
  ResourceRef icon_module;
  // Report-mode list control; set for Kind::ListView.
  std::unique_ptr<ListControl> list;
  // The drop-down list shown under this control (see PopupList).
  PopupList popup;
  // Kind::Grid: the grid that took the control over (not owned; it lets go when either goes).
  Grid* grid = nullptr;
  // Set for Kind::Tree.
  std::unique_ptr<TreeControl> tree;
  // List box tab stops (dialog units).
  std::vector<int> tab_stops;
  // Up-down control: id of its buddy edit, 0 none.
  int buddy = 0;
  // Drop-down lists: rows the open list shows at once (0: the drawing host's default).
  int drop_rows = 0;
  FontHint font = FontHint::Normal;

  bool read_only() const { return (style & kStyleReadOnly) != 0; }

  // Lists: adds an item (sorted lists keep text order); returns its index.
  int add_string(std::string text_utf8, uintptr_t data = 0);
  int insert_string(int index, std::string text_utf8, uintptr_t data = 0);
  bool delete_string(int index);
  void reset_content();
  // First item whose text equals `text` (ASCII case-insensitive) from `start`+1 on, wrapping; -1.
  int find_string_exact(std::string_view text, int start = -1) const;
  // First item whose text starts with `prefix` (ASCII case-insensitive); -1.
  int find_string(std::string_view prefix, int start = -1) const;
  // Address as one word a.b.c.d = a<<24 | b<<16 | c<<8 | d.
  uint32_t address() const;

 private:
  int id_;
  Kind kind_;
  Window* owner_;
};

// True while `h` names an existing window.
bool is_window(Handle h);
// Delivers to the window `h` names; 0 when it names none.
intptr_t send_message(Handle h, unsigned msg, uintptr_t wp = 0, intptr_t lp = 0);

// WM_COMMAND's wparam: id in the low word, code in the high word.
inline uintptr_t make_wparam(unsigned low, unsigned high) {
  return static_cast<uintptr_t>((low & 0xFFFF) | ((high & 0xFFFF) << 16));
}

// Number of characters (code points) of UTF-8 text.
size_t utf8_length(std::string_view s);
// The first `n` characters of UTF-8 text.
std::string utf8_prefix(std::string_view s, size_t n);
// `s` with every byte that is no part of a well-formed UTF-8 character replaced by U+FFFD, so
// that text from elsewhere (a system's 8-bit text, say) can go where UTF-8 is required.
std::string utf8_valid(std::string_view s);

}  // namespace platform::ui
