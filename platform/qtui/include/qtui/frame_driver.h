// Plays a person at a browser frame in tests, through the frame's own Qt widgets: mouse clicks
// and double clicks on the rows of the list and the tree, the tree's expanders, keys, the
// context menu and the menu bar. Each action delivers real Qt input events (QTest) to the widgets
// and then runs what they caused until the frame has drawn the new state, so what the test reads
// afterwards (rows, title) is what a person would see. Needs a qtui::Application and the
// offscreen platform (QT_QPA_PLATFORM=offscreen); no Qt type appears here.
//
// Modal windows met during an action (a popup menu, a message box, a dialog or sheet of the
// drawing host) are answered by what the test armed with pick_menu_entry / answer_modal; one
// nobody armed for is closed (Cancel) and listed in unexpected(), so a test never hangs.
#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::qtui {

class Frame;

namespace testing {

// The process's widget application (qtui::Application) on the offscreen platform, made on the
// first call under the program name `name` and kept for the process; later calls, and a process
// that made its application already, only set the platform.
void start_offscreen_application(const char* name);
// The drawing host's window timers stop firing from Qt's event loop (true) or fire again: what
// a test needs of them shows as its failure.
void cut_timer_road(bool cut);

// A modal window (dialog, sheet or wizard of the drawing host, message box) while a test's script
// runs inside it; see FrameDriver::handle_modal.
class ModalWindow {
 public:
  explicit ModalWindow(void* widget) : widget_(widget) {}
  std::string title() const;
  // The pages of a sheet (tab captions) or wizard (their count, captions empty); none for a dialog.
  std::vector<std::string> pages() const;
  int current_page() const;
  // Chooses the tab of page `index` as a person clicks it; false when there is none.
  bool select_page(int index);
  // The visible controls of the current page (of the dialog when it has none): labels, fields,
  // buttons and lists that are shown with a size.
  int visible_controls() const;
  // Texts of the visible labels, check boxes and radio buttons of the current page.
  std::vector<std::string> visible_texts() const;
  // The texts of the current page drawn cut: a label, check box, radio button, button, group or
  // read-only field whose text needs more room than it has ("label: text"), and the cells of its lists whose
  // painted text is cut although the list has room right of their column ("list r/c: text").
  std::vector<std::string> cut_texts() const;
  // Clicks the enabled, visible button with that caption (mnemonics ignored); false when none.
  bool press(const std::string& button);
  bool button_enabled(const std::string& button) const;
  // The captions of the visible push buttons of the current page (of the dialog when it has
  // none), greyed ones too, in the page's order (mnemonics dropped).
  std::vector<std::string> page_buttons() const;
  // A sheet's or wizard's own button, whatever its caption: "ok", "apply", "cancel", "back",
  // "next" or "finish".
  bool press_sheet(const std::string& which);
  bool sheet_button_enabled(const std::string& which) const;
  // Types a dotted address into the first visible address control of the current page.
  bool type_address(const std::string& dotted);
  // Types `text` into the input beside the label `label` of the current page (its buddy), or,
  // with an empty label, into its first visible empty line edit; false when there is none.
  bool type(const std::string& label, const std::string& text);
  // The text of a message box; "" for another window.
  std::string box_text() const;
  // Selects the first `count` rows of the first visible list (or list box that takes that many)
  // of the current page that has that many, as a person does (a click on the first, Ctrl+click
  // on the others); false when none has.
  bool select_list_rows(int count);
  // Types `text` over the first visible password field of the current page; false when none.
  bool type_password(const std::string& text);
  // The first column of the rows of the visible lists and trees of the current page, in order.
  std::vector<std::string> list_rows() const;
  // Clicks (with Ctrl: adds to the selection) or double-clicks the row whose first column is
  // `text` in a visible list or tree of the current page, at the middle of the row; false when
  // no such row is shown. An empty text is the empty space below the rows of the first list.
  bool click_list_row(const std::string& text, bool ctrl = false);
  bool double_click_list_row(const std::string& text);
  // Clicks the row and, after the double-click time, once more: the slow second click that opens
  // the editor of a selected row's label; then waits, a few seconds at most, for the editor.
  // False when there is no such row or no editor opened.
  bool slow_click_list_row(const std::string& text);
  // The text of the label editor open on a row of the current page's lists; nothing when none is.
  std::optional<std::string> label_editor_text() const;
  // Types `text` over the open label editor's text and presses "Return" or "Escape" in it;
  // false when no editor is open.
  bool edit_label(const std::string& text, const std::string& key = "Return");
  // Presses a key ("Delete", "Insert", "Space", "Down") in the list that has the row `text`.
  bool press_list_key(const std::string& text, const std::string& key);
  // Types `text` over the line edit that has the focus (where a refusal put it), or else into the
  // first visible empty one of the current page; false when there is neither.
  bool type_focused(const std::string& text);
  // Chooses the first entry of the first visible combo box of the current page that shows none,
  // with the Down key as a person does; false when every one shows an entry.
  bool choose_empty_combo();
  // Moves the first visible combo box of the current page that offers `entry` to it with the
  // arrow keys, as a person does; false when none offers it.
  bool choose_combo_entry(const std::string& entry);
  // The name of the field that has the focus, as fields() names it ("button <caption>" for a
  // button, "list" for a list); "" when nothing inside the window has it.
  std::string focused_field() const;
  // Presses a key where the focus is, as a person does: "Return", "Escape", "Space", "Tab",
  // "Down", "Up", "Home", "End", "PageUp", "PageDown", "Backspace", "F2", a letter or digit, each
  // also with "Alt+", "Ctrl+" or "Shift+" (or several) before it; false for a key it does not know.
  bool press_key(const std::string& key);
  // The same key `ms` from now, through the event loop, whatever the program is doing then (a
  // wait's own loop included), as a person's key comes; `pressed` says once it was pressed.
  void press_key_later(const std::string& key, int ms, std::shared_ptr<bool> pressed);
  // The same, and `then` right after the press (what the person's key is to come before).
  void press_key_later(const std::string& key, int ms, std::shared_ptr<bool> pressed, std::function<void()> then);
  // Types `text` where the focus is, key by key (each where the focus is then).
  void type_keys(const std::string& text);
  // Puts `text` on the clipboard and pastes it where the focus is with Ctrl+V, as a person does.
  void paste(const std::string& text);
  // Presses Enter as a person does to take a window's default button: where the focus is on a
  // field that takes Enter itself (a text of several lines, a grid's cell), Tab first.
  bool enter();
  // Turns a sheet to page `index` by keys (Ctrl+Tab, Ctrl+Shift+Tab, after Tab has brought the
  // focus into the pages); false when it is not shown then.
  bool page_by_keys(int index);
  // Presses Tab until the field fields() names `field` ("list" for a list) has the focus; false
  // when forty Tabs did not reach it.
  bool tab_to(const std::string& field);
  // Presses the enabled button with that caption by its access letter (Alt and the letter);
  // false when there is no such button or it has no letter.
  bool press_by_access_letter(const std::string& caption);
  // The access letters the current page (with the window's own buttons and tabs) shows on more
  // than one control, as "Alt+N: Name: | Online"; none when each is once.
  std::vector<std::string> repeated_access_letters() const;
  // Whether the window is still open.
  bool open() const;
  // Lets the window run, as a person waits in front of it, until `ready` says yes or `bound_ms`
  // of real time have passed: Qt's events are handled meanwhile (the window's timers, a job's
  // end, a box it asks, answered from the driver's queue). Whether `ready` said yes.
  bool wait_until(const std::function<bool()>& ready, int bound_ms = 60000);
  // Lets the window run for `ms` of real time with nothing looked at meanwhile: Qt's event loop
  // wakes only for the window's own events (for a count of how often the program wakes); the
  // driver answers no modal window meanwhile.
  void let_run(int ms);
  // Everything the current page shows as text, one line each, in its order: labels, check boxes
  // and radio buttons, the lines of its edits (single and multi-line) and of its lists, and each
  // progress bar as "progress <value>/<maximum>".
  std::vector<std::string> page_lines() const;
  // Whether some line of page_lines() contains `part`.
  bool shows(const std::string& part) const;
  // Whether some visible progress bar of the current page is drawn greyed (disabled).
  bool progress_greyed() const;
  // The visible fields of the current page as a person reads them, in the page's order: each
  // line edit, combo box, check box and radio button with the name it is known by (the label
  // whose buddy it is, else its own caption, else "#<n>", its place among the page's fields), what
  // it shows (a check box or radio button "[x]" or "[ ]", a check box neither "[-]"), its kind
  // and whether it takes typing.
  struct Field {
    std::string name, value;
    bool editable = false;
    bool enabled = true;  // not greyed
    std::string kind;     // "edit", "combo", "check" or "radio"
  };
  std::vector<Field> fields() const;
  // Types `text` over the line edit of the current page that fields() names `name`, as a person
  // does (focus, select all, keys); false when there is no such editable field.
  bool type_field(const std::string& name, const std::string& text);
  // Clicks cell (row, column) of the first visible grid of the current page (row 0 and column
  // 0 are the grid's own), as a person does; false when there is none or the cell is not in
  // sight. The keys then typed go to the cell (the first opens its editor).
  bool click_cell(int row, int column);
  // The text that cell of that grid shows; "" when there is no grid.
  std::string cell_text(int row, int column) const;
  // The texts of every cell of that grid, row by row and left to right (its own row 0 and
  // column 0 included); none when there is no grid.
  std::vector<std::string> grid_texts() const;
  // Scrolls the first visible grid of the current page to the right as a person does: "bar" a
  // click on its horizontal scroll bar right of the handle, "keys" Right from the current cell
  // until it scrolls. Whether it scrolled.
  bool scroll_grid(const std::string& how);
  // A fingerprint of what that grid paints over the place its columns first_column..last_column
  // take while it is not scrolled (column 0 is the grid's own), frozen panes included; "" when
  // there is no grid. The same picture gives the same text.
  std::string grid_picture(int first_column, int last_column) const;
  // How many colours that grid paints over that place: one for a place that shows nothing (its
  // background), more where cells show their texts.
  int grid_colours(int first_column, int last_column) const;
  // Clicks the field fields() names `name` with the mouse (a check box on its box, a line edit
  // such as an address control's first field `across` (0 to 1) of its width from its left edge,
  // half way down), where a person clicks: on what is drawn at that place, the field or what lies
  // over it; false when there is no such enabled field.
  bool click_field(const std::string& name, double across = 0.5);
  // The same click as the window system brings it: to the window at that place, where Qt's own
  // dispatch (and whatever watches the window) hands it on.
  bool click_field_in_window(const std::string& name, double across = 0.5);
  // Whether something else of the window (an open list) lies over the place where a person
  // clicks that field; false when there is no such field.
  bool covered(const std::string& name) const;
  // The rows of the drop-down list open under a field of the current page (an edit's list of
  // completions), empty when none is open; `under_its_field`, when given, tells whether it stands
  // right under a field of the page.
  std::vector<std::string> open_list(bool* under_its_field = nullptr) const;
  // The row drawn chosen in that list; "" when none is (or no list is open).
  std::string open_list_choice() const;
  // What a field's balloon says it refused now ("" when none).
  std::string refusal() const;
  // How often the fields' refusals have beeped in this process so far.
  static int refusal_beeps();

 private:
  void* widget_;  // the QWidget of the modal window
};

class FrameDriver {
 public:
  explicit FrameDriver(Frame& frame);

  // ---- What the frame shows.
  std::string title() const;
  std::string status() const;
  // The first column of the list, top to bottom.
  std::vector<std::string> list_rows() const;
  // The tree's rows in pre-order, each indented by two spaces per level ("Desktop", "  ZLT").
  std::vector<std::string> tree_rows() const;
  // The list's cells whose painted text is cut ("row/column: text (painted ...)") although the
  // window has room right of their column: the text the list's delegate paints into each cell.
  std::vector<std::string> cut_cells() const;
  // The list's column widths as drawn; set_column_width drags a column's edge to `width`.
  std::vector<int> column_widths() const;
  void set_column_width(int column, int width);
  // Whether the toolbar button with that name ("Properties", "Delete") is enabled; false when
  // there is none.
  bool toolbar_enabled(const std::string& name) const;
  // Clicks the toolbar button; false when it is missing or greyed.
  bool toolbar(const std::string& name);
  // The text of the tree's current (selected) row; "" when none.
  std::string tree_current() const;
  // Every cell of the list row whose first column is `text`, with the column headers first in
  // `headers` when given; empty when there is no such row.
  std::vector<std::string> list_row_cells(const std::string& text, std::vector<std::string>* headers = nullptr) const;
  // The menu bar's popups and the entries of popup `popup`, and the toolbar's buttons, as shown
  // (mnemonic marks dropped).
  std::vector<std::string> menu_bar_popups() const;
  std::vector<std::string> menu_bar_entries(const std::string& popup) const;
  std::vector<std::string> toolbar_buttons() const;

  // ---- What a person does. False (nothing done) when no row or entry has that text.
  bool click_list_row(const std::string& text);
  // The same click with keys held: "Ctrl", "Shift" or "Ctrl+Shift" (a person's multi-selection).
  bool click_list_row(const std::string& text, const std::string& held);
  // The same click on the list's row number `row` (0 the top), for rows that read alike.
  bool click_list_row_at(int row, const std::string& held = std::string());
  // A click into the empty space below the list's rows (with keys held, as above); false when
  // the rows leave none.
  bool click_list_space(const std::string& held = std::string());
  // A rubber band: the left button pressed in the empty space below the rows, dragged to the
  // middle of row `text` and released there (with keys held, as above); false when the row is
  // missing or the rows leave no space.
  bool rubber_band_to(const std::string& text, const std::string& held = std::string());
  bool double_click_list_row(const std::string& text);
  // Clicks the row and, after the double-click time, once more: the slow second click that
  // opens the editor of a selected row's label.
  bool slow_click_list_row(const std::string& text);
  // The text of the label editor open on a list row (or a tree row); nothing when none is open.
  std::optional<std::string> label_editor_text() const;
  // Types `text` over the open label editor's text and presses "Return" or "Escape" there;
  // false when no editor is open.
  bool edit_label(const std::string& text, const std::string& key = "Return");
  bool click_tree_row(const std::string& text);
  bool double_click_tree_row(const std::string& text);
  // Clicks the expander of the tree row (it opens or closes).
  bool toggle_tree_row(const std::string& text);
  // Presses Enter in the list (on the row clicked last) or, with `in_tree`, in the tree.
  void press_enter(bool in_tree = false);
  // Presses a key in the list (or, with `in_tree`, in the tree): "Return", "Alt+Return",
  // "Delete", "Shift+Delete", "F2", "F5", "Backspace", "Alt+Left", "Ctrl+A", "Up", "Down",
  // "Home", "End", "Space", each of the four arrows and Home and End with "Shift+" or "Ctrl+",
  // "Ctrl+Space" and "Menu" (the menu key, and the context-menu event the window system sends
  // after it, which Qt hands to the focus widget of the active window, else to the frame's
  // window). A menu the menu key opens is answered by `entry` as context_menu's.
  void press_key(const std::string& key, bool in_tree = false);
  bool menu_key(const std::string& entry, bool in_tree = false);
  // Where the person's keys go now: "list" or "tree" when the frame's window is the active one
  // and that widget has the focus, "window" when it is active with the focus elsewhere, and the
  // active window's title (or "none") when the frame's window is not the active one.
  std::string keys_go_to() const;
  // Clicks the header of column `column` of the list (its middle); false when there is none.
  bool click_header(int column);
  // Whether the list's header takes clicks (a list without a sort header takes none).
  bool header_clickable() const;
  // The sort mark the list's header shows: "<column> up" or "<column> down"; "" for none.
  std::string sort_mark() const;
  // The texts the list's header shows as the window paints it now, one per section in sight.
  std::vector<std::string> painted_heads() const;
  // The texts of column `column` of the list, top to bottom.
  std::vector<std::string> list_column(int column) const;
  // The texts the list's first column shows as the window paints it now (the viewport's own
  // painting read back), top to bottom, one per row in sight.
  std::vector<std::string> painted_names() const;
  // The first column of the list's selected rows, top to bottom, and of its current row.
  std::vector<std::string> selected_rows() const;
  std::string current_row() const;
  // Whether the list takes several selected rows (its folder did not ask for single selection).
  bool list_takes_several() const;
  // Where on the screen the middle of the list row `text` is (scrolled into view), or for ""
  // a point of the list's empty space below its rows: for a pointer moved by the window
  // system, as a drag from another program comes. False when there is no such row.
  bool list_screen_point(const std::string& text, int* x, int* y) const;
  // Where on the screen the middle of the tree row `text` is (scrolled into view); false when
  // there is no such row.
  bool tree_screen_point(const std::string& text, int* x, int* y) const;
  // Right-clicks the tree row `text` and chooses `entry` of the popup menu that opens, as
  // context_menu does on a list row; tree_menu_of gives its enabled entries unchosen.
  bool tree_context_menu(const std::string& text, const std::string& entry);
  std::vector<std::string> tree_menu_of(const std::string& text);
  // Right-clicks the list row `text` ("" for the empty space below the rows) and chooses
  // `entry` from the popup menu that opens. False when the row is missing, no menu opened, or
  // the menu had no such entry (it is then closed); the entries seen are in last_menu(). An entry
  // of a submenu is named by its path, "New > System". Where the rows leave no space below them,
  // "" clears the selection by Ctrl+clicks and opens the folder's menu by the menu key.
  bool context_menu(const std::string& text, const std::string& entry);
  // The enabled entries of the row's popup menu (right click), which is then closed unchosen.
  std::vector<std::string> menu_of(const std::string& text);
  // The default (bold) entry of the menu menu_of looked at last; "" when it had none.
  const std::string& default_entry() const { return default_entry_; }
  // Chooses `entry` of the menu bar's popup `popup` ("View", "Up One Level"); mnemonic marks
  // are ignored in both.
  bool menu_bar(const std::string& popup, const std::string& entry);
  // Chooses an entry of the menu bar by its access keys alone, as a person without a mouse:
  // Alt with the popup's letter, then each entry's letter ("Extras > ZLT-Systemprotokoll >
  // Exportieren..."; mnemonic marks ignored in the path). False when an entry is missing,
  // disabled or has no access letter.
  bool menu_bar_keys(const std::string& path);

  // ---- Modal windows.
  // The next modal window (message box, dialog or sheet) is answered by clicking its button
  // with that caption ("OK", "Cancel", "Yes"); queued in order.
  void answer_modal(const std::string& button);
  // The next modal window is handed to `script`, which runs inside its event loop and may page
  // through it and press its buttons; modals it opens in turn are answered from the queue. A
  // window the script leaves open is closed (Cancel) and listed in unexpected().
  void handle_modal(std::function<void(ModalWindow&)> script);
  // Drops the answers and scripts no modal window has taken.
  void forget_answers() { answers_.clear(); }
  // The entries of the last popup menu met, as shown.
  const std::vector<std::string>& last_menu() const { return last_menu_; }
  // The enabled entries of the submenus of the menu menu_of looked at last, by their paths
  // ("Neu > IP-Telefon...", "Neu > Endgerät > Systemtelefon" for a submenu's submenu).
  const std::vector<std::string>& submenu_entries() const { return submenu_entries_; }
  // Each modal window met, as "<title>: <text>" (the text of a message box; dialogs and sheets
  // give their title alone).
  const std::vector<std::string>& modals() const { return modals_; }
  // The buttons each modal window met showed (their captions), in the order of modals().
  const std::vector<std::vector<std::string>>& modal_buttons() const { return modal_buttons_; }
  // Modal windows and menus nobody armed for (closed with Cancel), and armed answers whose
  // button was missing.
  const std::vector<std::string>& unexpected() const { return unexpected_; }

  // The titles of the other windows shown now (modeless sheets, further browser windows), in
  // the order Qt keeps them; close_window closes the one with that title (false: none).
  std::vector<std::string> other_windows() const;
  bool close_window(const std::string& title);
  // The frame's own window asked to close as the window manager's close button asks (a close
  // event; the modals it opens are answered as armed); whether it closed (false: the program
  // kept it open). Once it closed, only modals(), modal_buttons() and unexpected() may be read.
  bool close_frame();
  // The frame's window becomes the active one again, as a person clicks its caption once another
  // window of the program has closed (no window system gives it back here); false when it is not
  // active within a few seconds.
  bool activate();
  // Moves the window to the screen point (x, y), as a person puts two windows side by side; false
  // when it is not there within a few seconds.
  [[nodiscard]] bool move_to(int x, int y);

  // Runs the events already posted (the frame's deferred handlers) until the frame has drawn.
  void settle();
  // The frame's idle timer fires now (FrameEvents::idle), with the modals it opens answered.
  void idle_tick();
  // How often the frame was drawn from the window's content, and how many idle looks it took.
  int drawings() const;
  int idle_looks() const;

  // While the next wait for a system runs (qtui/system_wait.h), a person opens the menu bar's
  // popup `popup` (and closes it again). menu_opened_ms() then tells how many milliseconds after
  // this call the popup was showing; -1 while no wait came or the popup did not open.
  void open_menu_during_wait(const std::string& popup);
  long menu_opened_ms() const { return *menu_opened_ms_; }
  // While the next wait for a system runs, a person reads the list: rows_during_wait() then
  // gives its first column as it was drawn then (empty while no wait came).
  void read_rows_during_wait();
  const std::vector<std::string>& rows_during_wait() const { return *rows_during_wait_; }
  // Once the box of the next wait for a system shows, a person reads it and presses its Cancel.
  // wait_box() then gives its caption and text ("caption: text"), empty while none showed.
  void cancel_wait_when_told();
  std::string wait_box() const { return *wait_box_; }
  // Once a progress window has been showing for `after_ms`, a person reads it and clicks its
  // Cancel. progress_seen() then gives its title and visible lines ("title: line | line"),
  // empty while none showed.
  void cancel_progress_when_shown(int after_ms);
  std::string progress_seen() const { return *progress_seen_; }
  // Lets the window run, as a person waits in front of it, until `ready` or `bound_ms` of real
  // time; modal windows met meanwhile are answered as in any action. Whether `ready` said yes.
  bool wait_until(const std::function<bool()>& ready, int bound_ms = 60000);

 private:
  void watch();  // answers the modal or popup open now
  // Runs `open` (which opens a popup menu) and answers the menu with `entry`; whether it was.
  bool run_menu(const std::function<void()>& open, const std::string& entry);
  // Runs `open` (which opens a popup menu) and gives the menu's enabled entries, choosing none.
  std::vector<std::string> peek_menu(const std::function<void()>& open);
  void watching(const std::function<void()>& f);  // runs f with modals answered
  Frame* frame_;
  std::string menu_entry_;  // armed for the next popup menu
  bool menu_armed_ = false;
  bool menu_done_ = false;
  bool menu_peek_ = false;  // the popup is only looked at
  bool menu_keys_ = false;  // the popups open are the keyboard's, not answered
  struct Answer {
    std::string button;
    std::function<void(ModalWindow&)> script;
  };
  std::deque<Answer> answers_;
  std::exception_ptr script_failure_;  // the first throw of a script, until its action ends
  std::vector<std::string> last_menu_, enabled_menu_, submenu_entries_, modals_, unexpected_;
  std::string default_entry_;
  std::vector<std::vector<std::string>> modal_buttons_;
  std::shared_ptr<long> menu_opened_ms_ = std::make_shared<long>(-1);
  std::shared_ptr<std::string> wait_box_ = std::make_shared<std::string>();
  std::shared_ptr<std::string> progress_seen_ = std::make_shared<std::string>();
  std::shared_ptr<std::vector<std::string>> rows_during_wait_ = std::make_shared<std::vector<std::string>>();
};

}  // namespace testing
}  // namespace platform::qtui
