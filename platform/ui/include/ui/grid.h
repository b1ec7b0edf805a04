// The grid control of the window model: a table of styled cells that takes over a dialog control
// of kind Grid (window class "GXWND" in a template).
//
// Cells are addressed (row, column) as the dialogs count them: row 0 is the header row and
// column 0 the header column; data rows and columns start at 1. Every cell has a style (value,
// control kind, choice list, read-only, enabled, alignment, colours, bold, a user word, and the
// limits of its control). A dialog class derives its grid from Grid, overrides the events it
// handles (validate cell, cell modified, end edit, selection changed, clicks, keys, moving the
// current cell, sorting, auto fill, initial update) and subclasses its template's control with
// attach() and initialize().
//
// Editing follows the dialogs' expectations: a user change goes into the current cell's control
// text (the cell keeps its stored value) and raises on_modify_cell; leaving the cell, Enter or
// transfer_current_cell() validates it. A refused validation keeps the cell in edit with its old
// stored value and shows the refusal text (set_warning_text) through the Host. Programmatic value
// writes respect the read-only lock: while it is on (the default), a read-only cell keeps its
// value. Sorting is stable, uses the caller's strict comparison, and never moves the header rows
// and frozen rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/types.h"

namespace platform::ui {

class Window;
class Control;

// What a cell shows and edits with.
enum class CellKind {
  Static,    // text only (header cells)
  Edit,      // text edit; max_length limits it
  Masked,    // digits only, at most mask_digits of them
  Check,     // check box: "0", "1" and, while tri_state, "2" (indeterminate)
  DropList,  // drop-down list: only the choices; the value is the entry or its index
  ComboBox,  // drop-down combo box: any text (max_length) or a choice
  Spin,      // number kept inside [lo, hi]
  Progress,  // progress bar showing the number inside [lo, hi]; never edited
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

// Colours are 0x00BBGGRR words; kColourDefault leaves the drawing's own colour, and
// sys_colour(n) names a system colour by its index.
inline constexpr uint32_t kColourDefault = 0xFF000000;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_GRAYTEXT = 17;
constexpr uint32_t rgb(unsigned r, unsigned g, unsigned b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }
constexpr uint32_t sys_colour(int index) { return 0x40000000u | static_cast<uint32_t>(index); }
constexpr bool is_sys_colour(uint32_t c) { return (c & 0xFF000000u) == 0x40000000u; }

struct CellStyle {
  std::string value;
  CellKind control = CellKind::Edit;
  std::vector<std::string> choices;  // DropList, ComboBox
  bool choice_index = false;         // a DropList stores the chosen entry's index, not its text
  bool read_only = false;
  bool enabled = true;
  bool tri_state = false;  // Check: offers the indeterminate state until its first click
  bool bold = false;
  HAlign align = HAlign::Left;
  VAlign valign = VAlign::Top;
  uint32_t text_colour = kColourDefault;
  uint32_t back_colour = kColourDefault;
  uint32_t user = 0;      // the caller's own word
  size_t max_length = 0;  // Edit, ComboBox: characters kept; 0 = no limit
  std::string accepts;    // Edit: the characters a person may type (empty: any)
  int mask_digits = 0;    // Masked: digit places
  int lo = 0, hi = 100;   // Spin, Progress: range
  int bottom_border = 0;  // not 0: a line of this pen width under the cell (it separates groups of rows)

  // The user may change the cell.
  bool editable() const { return enabled && !read_only && control != CellKind::Static && control != CellKind::Progress; }
};

// A block of cells, bounds included.
struct Range {
  int top = 0, left = 0, bottom = 0, right = 0;
  static Range cell(int row, int col) { return {row, col, row, col}; }
  bool contains(int row, int col) const { return row >= top && row <= bottom && col >= left && col <= right; }
  bool operator==(const Range&) const = default;
};

// A strict order of two cell values (true when a sorts before b).
using CellLess = std::function<bool(std::string_view a, std::string_view b)>;
// Byte order of the texts.
bool text_less(std::string_view a, std::string_view b);
// Numbers (an optional sign and digits, blanks around them allowed) by value, before texts that
// are no number, which sort by their bytes.
bool number_less(std::string_view a, std::string_view b);

struct SortKey {
  int col = 1;
  bool ascending = true;
  CellLess less = text_less;
};

struct SortRequest {
  int first_row = 1, last_row = 0;  // rows taking part; header and frozen rows never move
  std::vector<SortKey> keys;
};

// Auto-fill flags (dragging a selection's fill handle).
inline constexpr unsigned kFillCopy = 0x1;    // copies the source values
inline constexpr unsigned kFillSeries = 0x8;  // continues a number series

// "a\nb\n" -> {"a", "b"}: one entry per line; a last line break ends the list.
std::vector<std::string> split_choices(std::string_view list);

class Grid {
 public:
  Grid();
  virtual ~Grid();
  Grid(const Grid&) = delete;
  Grid& operator=(const Grid&) = delete;

  // Takes over control `id` of `dialog`, which must be of kind Grid; false otherwise. The grid
  // lets go when the control is destroyed or the grid is.
  bool attach(Window& dialog, int id);
  // Runs the initial update (on_initial_update) once the grid is attached.
  void initialize();
  Control* control() const { return control_; }
  Handle handle() const;

  // ---- layout ----
  // Data rows 1..n and columns 1..n (row 0 and column 0 always exist).
  void set_row_count(int rows);
  void set_col_count(int cols);
  int row_count() const { return static_cast<int>(cells_.size()) - 1; }
  int col_count() const { return cols_; }
  // Inserts `count` data rows before row `at` (1..row_count()+1) with default styles; false when
  // `at` is out of range.
  bool insert_rows(int at, int count);
  // Removes rows first..last (data rows only); false when the range names none.
  bool remove_rows(int first, int last);
  // Widths in pixels of the dialogs' design; the drawing scales them to its font.
  void set_col_width(int col, int px);
  int col_width(int col) const;
  // Sets the widths of columns first..last to their widest shown text (the host measures it).
  void fit_col_widths(int first, int last);
  void hide_cols(int first, int last, bool hide = true);
  bool col_hidden(int col) const;
  // Rows 1..frozen (columns 1..frozen) stay in view when the grid scrolls; the first `headers` of
  // them are drawn as headers. Row 0 and column 0 are headers always.
  void set_frozen_rows(int frozen, int headers = 0);
  void set_frozen_cols(int frozen, int headers = 0);
  int frozen_rows() const { return frozen_rows_; }
  int frozen_cols() const { return frozen_cols_; }
  int header_rows() const { return header_rows_; }
  int header_cols() const { return header_cols_; }
  bool is_header(int row, int col) const { return row <= header_rows_ || col <= header_cols_; }
  // One cell drawn over a block (a header over several columns or rows).
  void cover(const Range& block);
  const std::vector<Range>& covers() const { return covers_; }
  // Whether the user may change column widths and row heights (drawing only).
  void allow_resizing(bool cols, bool rows) { resize_cols_ = cols, resize_rows_ = rows, touch(); }
  bool user_resizes_cols() const { return resize_cols_; }
  // Clicks select whole rows (several with Ctrl and Shift when `multi`).
  void set_row_selection(bool on, bool multi = true) { row_select_ = on, multi_select_ = multi; }
  void enable_auto_fill(unsigned flags) { fill_flags_ = flags; }

  // ---- cells ----
  const CellStyle& cell(int row, int col) const;  // throws std::out_of_range
  // Applies `change` to every cell of `block` (clipped to the grid).
  void style_range(const Range& block, const std::function<void(CellStyle&)>& change);
  void style_cell(int row, int col, const std::function<void(CellStyle&)>& change) {
    style_range(Range::cell(row, col), change);
  }
  // Writes a value; false (nothing changed) outside the grid or for a read-only cell while the
  // read-only lock is on.
  bool set_value(int row, int col, std::string_view value);
  void set_value_range(const Range& block, std::string_view value);
  const std::string& value(int row, int col) const { return cell(row, col).value; }
  // The text a cell shows: a list cell storing an index shows its entry.
  std::string display_text(int row, int col) const;
  void set_read_only_lock(bool on) { lock_ = on; }
  bool read_only_lock() const { return lock_; }

  // ---- current cell and editing ----
  // Moves the current cell without validation and ends any edit without storing; false when the
  // cell is a header cell or outside the grid.
  bool set_current_cell(int row, int col);
  int current_row() const { return cur_row_; }
  int current_col() const { return cur_col_; }
  bool editing() const { return editing_; }
  // The current cell's control text: the edit while editing, else the stored value.
  std::string control_text() const;
  // Replaces the current cell's control text (the cell is then in edit).
  void set_control_text(std::string_view text);
  // Validates and stores the current edit; false when validation refused (the cell stays in edit).
  bool transfer_current_cell();
  // Ends the edit: stores it first when `store` (false when that is refused), else drops it.
  bool reset_current_cell(bool store);
  // Text the grid shows through the Host when on_validate_cell refuses (cleared before each call).
  void set_warning_text(std::string text) { warning_ = std::move(text); }

  // ---- selection ----
  void select_range(const Range& block, bool add = false);
  void clear_selection();
  const std::vector<Range>& selection() const { return selection_; }
  // Rows of whole-row selections (all columns), ascending, without duplicates.
  std::vector<int> selected_rows() const;
  // Columns of whole-column selections (all rows), ascending, without duplicates.
  std::vector<int> selected_cols() const;

  // ---- sorting ----
  // Sorts rows [first_row, last_row] stably by the keys (each its own strict comparison); header
  // and frozen rows never move and columns keep their places. The user's sort requests come here.
  virtual void sort_rows(SortRequest& request);

  // ---- user input (a drawing host or a test) ----
  // Each answers whether the grid took it; a refusal changes nothing (a beep where a person
  // would hear one). Moving to another cell first validates the current edit.
  bool click_cell(int row, int col, unsigned mods = 0);
  // Moves the current cell as the keyboard does (through move_current_cell, no click).
  bool move_to(int row, int col, unsigned mods = 0) { return data_cell(row, col) && go_to(row, col, mods); }
  // A double click on a header cell of row 0 sorts by its column (ascending, then descending);
  // on a data cell it raises on_double_click.
  bool double_click(int row, int col);
  // Types `text` into the cell (an edit, masked edit, combo box or spin), replacing its text.
  bool type(int row, int col, std::string_view text);
  // Chooses entry `index` (or the entry reading `entry`) of a list cell's drop-down.
  bool choose(int row, int col, int index);
  bool choose(int row, int col, std::string_view entry);
  // Clicks a check box cell: two-state toggles; a three-state box becomes two-state.
  bool tick(int row, int col);
  // A key on the current cell: Enter stores, Escape drops the edit, arrows and Tab move, space
  // ticks a check box, Up and Down step a spin, Delete empties an editable text cell. The grid's
  // on_key sees it first.
  bool key(unsigned vk, unsigned mods = 0);
  // Pastes tab-separated lines from (row, col) on; each cell takes its piece through its
  // control's rules (a list cell only one of its entries) and validation. Returns the number of
  // cells that took a piece; stops at a refused validation, which leaves that cell in edit.
  int paste(int row, int col, std::string_view text);
  // Drags the fill handle from `source` over `target` (which includes it); false when refused.
  bool fill(const Range& source, const Range& target, bool series = false);

  // Changes with each change of what the grid shows (drawing hosts compare it).
  uint64_t revision() const { return revision_; }

 protected:
  // Events; the defaults do what the grid does by itself.
  virtual void on_initial_update() {}
  virtual bool on_validate_cell(int /*row*/, int /*col*/) { return true; }
  virtual void on_modify_cell(int /*row*/, int /*col*/) {}
  virtual bool on_end_editing(int /*row*/, int /*col*/) { return true; }
  virtual void on_changed_selection() {}
  // A click on a cell; true when handled (nothing further happens).
  virtual bool on_left_click(int /*row*/, int /*col*/, unsigned /*mods*/) { return false; }
  virtual void on_double_click(int /*row*/, int /*col*/) {}
  // A click on a cell's button: a check box, or a list's drop-down.
  virtual void on_clicked_button(int /*row*/, int /*col*/) {}
  // A list cell's drop-down closed after the user chose an entry (the control text holds it).
  virtual void on_list_closed(int /*row*/, int /*col*/) {}
  // A key before the grid's own handling; true when handled.
  virtual bool on_key(unsigned /*vk*/, unsigned /*mods*/) { return false; }
  // Moves the current cell for the user: validates the edit, then moves. Overrides may clear the
  // selection first.
  virtual bool move_current_cell(int row, int col, unsigned mods);
  // Auto fill: the start (flags may be changed), the check of the range the drag reaches, and the
  // fill itself (default: copies the source's last row, or continues its numbers, into the
  // writable cells of the range outside the source).
  virtual void on_start_auto_fill(unsigned& /*flags*/) {}
  virtual bool can_change_auto_fill(const Range& /*reached*/, const Range& /*source*/) { return true; }
  virtual void do_auto_fill(const Range& source, const Range& reached, unsigned flags);

 private:
  friend class Control;
  void detach() { control_ = nullptr; }
  CellStyle& at(int row, int col);
  CellStyle default_style(int row, int col) const;
  void touch() { ++revision_; }
  bool valid(int row, int col) const { return row >= 0 && col >= 0 && row <= row_count() && col <= cols_; }
  // A cell the user can make current: inside the grid and no header.
  bool data_cell(int row, int col) const { return valid(row, col) && !is_header(row, col); }
  bool go_to(int row, int col, unsigned mods);
  void begin_edit(std::string text);
  std::optional<std::string> accept_text(const CellStyle& s, std::string_view text, bool typed) const;
  void refused();

  Control* control_ = nullptr;
  std::vector<std::vector<CellStyle>> cells_;  // rows 0..row_count, each columns 0..cols_
  int cols_ = 0;
  std::vector<int> widths_;
  std::vector<bool> hidden_;
  int frozen_rows_ = 0, frozen_cols_ = 0, header_rows_ = 0, header_cols_ = 0;
  std::vector<Range> covers_;
  bool resize_cols_ = true, resize_rows_ = true;
  bool row_select_ = false, multi_select_ = true;
  unsigned fill_flags_ = 0;
  bool lock_ = true;
  int cur_row_ = 0, cur_col_ = 0;
  bool editing_ = false;
  std::string edit_;
  std::string warning_;
  std::vector<Range> selection_;
  int anchor_row_ = 0;
  int sort_col_ = 0;
  bool sort_ascending_ = true;
  uint64_t revision_ = 0;
};

// The grid attached to control `id` of `window`; null when none is.
Grid* grid_of(const Window& window, int id);

}  // namespace platform::ui
