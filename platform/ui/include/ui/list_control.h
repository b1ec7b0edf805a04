// The report-mode list control model and image lists.
//
// Rows own their item data (bytes, e.g. an item-identifier list) and a state; their texts and
// images are stored or, when marked as callbacks, asked from the owner with LVN_GETDISPINFOA at
// every read. Notifications go to the window holding the control, as WM_NOTIFY blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/types.h"
#include "ui/window.h"

namespace platform::ui {

// Item states.
inline constexpr unsigned LVIS_FOCUSED = 0x1;
inline constexpr unsigned LVIS_SELECTED = 0x2;
inline constexpr unsigned LVIS_CUT = 0x4;
inline constexpr unsigned LVIS_DROPHILITED = 0x8;
inline constexpr unsigned LVIS_STATEIMAGEMASK = 0xF000;
// The state image (1 unchecked, 2 checked with check boxes) as state bits.
inline constexpr unsigned index_to_state_image_mask(unsigned i) { return i << 12; }
inline constexpr unsigned state_image_of(unsigned state) { return (state & LVIS_STATEIMAGEMASK) >> 12; }
// Display-info masks.
inline constexpr unsigned LVIF_TEXT = 0x1;
inline constexpr unsigned LVIF_IMAGE = 0x2;
// Column format bits.
inline constexpr unsigned LVCFMT_LEFT = 0x0;
inline constexpr unsigned LVCFMT_RIGHT = 0x1;
inline constexpr unsigned LVCFMT_CENTER = 0x2;
inline constexpr unsigned HDF_BITMAP = 0x2000;
inline constexpr unsigned HDF_BITMAP_ON_RIGHT = 0x1000;
// Custom-draw stages and answers.
inline constexpr unsigned CDDS_PREPAINT = 0x1;
inline constexpr unsigned CDDS_POSTPAINT = 0x2;
inline constexpr unsigned CDDS_ITEM = 0x10000;
inline constexpr unsigned CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
inline constexpr unsigned CDDS_SUBITEM = 0x20000;
inline constexpr intptr_t CDRF_DODEFAULT = 0x0;
inline constexpr intptr_t CDRF_NEWFONT = 0x2;
inline constexpr intptr_t CDRF_SKIPDEFAULT = 0x4;
inline constexpr intptr_t CDRF_NOTIFYITEMDRAW = 0x20;
inline constexpr intptr_t CDRF_NOTIFYSUBITEMDRAW = 0x20;
inline constexpr uint32_t CLR_DEFAULT = 0xFF000000;

inline constexpr int kImageCallback = -1;  // the row's image comes from LVN_GETDISPINFOA

struct IconRef {
  ResourceRef module;
  int id = 0;
  int size = 16;  // 16 or 32
  bool operator==(const IconRef& o) const { return module.module == o.module.module && id == o.id && size == o.size; }
};

class ImageList {
 public:
  explicit ImageList(int size = 16) : size_(size) {}
  int size() const { return size_; }
  int count() const { return static_cast<int>(icons_.size()); }
  int add(IconRef icon);
  // Replaces icon `index`; -1 appends. Returns the icon's index, or -1 when `index` names none.
  int replace_icon(int index, IconRef icon);
  bool remove(int index);
  const IconRef& at(int index) const { return icons_.at(static_cast<size_t>(index)); }

 private:
  int size_;
  std::vector<IconRef> icons_;
};

enum class ListViewType { Icon, Report, SmallIcon, List };

struct ListStyle {
  ListViewType view = ListViewType::Report;
  bool single_sel = false;
  bool edit_labels = false;
  bool no_sort_header = false;
  bool show_sel_always = false;
  bool auto_arrange = false;
  bool align_left = false;
  // Extended styles.
  bool header_drag_drop = false;
  bool full_row_select = false;
  bool info_tip = false;
  // Check boxes as state images: new rows start unchecked (image 1), checked rows show image 2.
  bool check_boxes = false;
};

struct ListColumn {
  std::string text;
  unsigned fmt = LVCFMT_LEFT;  // with HDF_BITMAP | HDF_BITMAP_ON_RIGHT for the header bitmaps
  int width = 100;
  int bitmap = 0;  // header bitmap resource id, 0 = none
};

struct ListRow {
  std::vector<uint8_t> data;             // the row's own item data
  std::vector<std::string> texts;        // by column; unused when text_callback
  bool text_callback = false;
  int image = 0;                         // kImageCallback asks the owner
  unsigned state = 0;
};

// LVN_ITEMCHANGED, LVN_DELETEITEM, LVN_COLUMNCLICK, LVN_BEGINDRAG, NM_CLICK, NM_DBLCLK.
struct NotifyListView : NotifyBase {
  int item = -1;
  int subitem = 0;
  unsigned new_state = 0, old_state = 0;
  const std::vector<uint8_t>* data = nullptr;
};

// LVN_GETDISPINFOA: the owner fills text and image for what `mask` asks. In place of `text` the
// owner may point `kept` at a text of its own that stays as it is until the list or its rows
// change (no copy is made for a caller that only reads it).
struct NotifyDispInfo : NotifyBase {
  int item = 0, subitem = 0;
  unsigned mask = 0;
  const std::vector<uint8_t>* data = nullptr;
  std::string text;
  std::optional<std::string_view> kept;
  int image = 0;
};

// LVN_ODCACHEHINT: rows `from` to `to` (both included) are about to be read whole; the owner
// may answer their cells in one go and keep them. With `kept`, the owner also points
// (*kept)[(row - from) * columns + column] at each text of columns 0..columns-1 it keeps, as
// NotifyDispInfo's `kept` would; a cell it leaves as it stands is asked on its own.
struct NotifyCacheHint : NotifyBase {
  int from = 0, to = -1;
  int columns = 0;
  std::vector<std::string_view>* kept = nullptr;
};

// LVN_BEGINLABELEDITA / LVN_ENDLABELEDITA (text empty on cancel); LVN_GETINFOTIPA (text out).
struct NotifyLabel : NotifyBase {
  int item = 0;
  const std::vector<uint8_t>* data = nullptr;
  std::optional<std::string> text;
};

// NM_CUSTOMDRAW: the owner may set colours and a font override and answers CDRF_* bits. A
// report row may be drawn in the bold or the italic font (`bold`, `italic` with CDRF_NEWFONT) or
// as a rule: a line across the cell at half its height and no text (`rule` with
// CDRF_SKIPDEFAULT).
struct NotifyCustomDraw : NotifyBase {
  unsigned stage = 0;
  int item = -1, subitem = 0;
  const std::vector<uint8_t>* data = nullptr;
  uint32_t text_colour = CLR_DEFAULT;
  uint32_t back_colour = CLR_DEFAULT;
  std::string font;  // empty: no override
  bool bold = false;
  bool italic = false;
  bool rule = false;
};

// How one cell of a report list is drawn, as the owner's custom draw answered.
struct CellLook {
  uint32_t text_colour = CLR_DEFAULT;
  uint32_t back_colour = CLR_DEFAULT;
  bool bold = false;
  bool italic = false;
  bool rule = false;  // a line at half height instead of the text
};

class ListControl {
 public:
  explicit ListControl(Control& control) : control_(control) {}

  ListStyle style;
  std::shared_ptr<ImageList> small_images, normal_images;
  std::string font = "default";

  // Columns.
  int insert_column(int pos, ListColumn column);  // past the end appends; returns the index
  bool delete_column(int index);
  int column_count() const { return static_cast<int>(columns_.size()); }
  const ListColumn& column(int index) const { return columns_.at(static_cast<size_t>(index)); }
  ListColumn& column(int index) { return columns_.at(static_cast<size_t>(index)); }
  std::vector<int> column_order() const { return order_; }
  // False (nothing changed) unless `order` is a permutation of the column indexes.
  bool set_column_order(const std::vector<int>& order);

  // Rows.
  int count() const { return static_cast<int>(rows_.size()); }
  int insert_item(int pos, ListRow row);  // past the end appends; returns the index
  // Raises LVN_DELETEITEM; false when there is no such row.
  bool delete_item(int index);
  // LVN_DELETEALLITEMS, then (unless the owner answered nonzero) LVN_DELETEITEM per row.
  void delete_all();
  const ListRow& row(int index) const { return rows_.at(static_cast<size_t>(index)); }
  // Text of (item, column): stored, or asked from the owner.
  std::string item_text(int item, int subitem = 0);
  // The same text as a view, valid until the next call into the list or a change of its rows
  // or of their owner: no copy where the list or the owner keeps the text.
  std::string_view item_text_view(int item, int subitem = 0);
  // Tells the owner that rows `from` to `to` are about to be read whole (LVN_ODCACHEHINT), when
  // any of them asks the owner for its texts.
  void cache_hint(int from, int to);
  // The texts of columns 0..columns-1 of rows `from` to `to`, each as item_text_view gives it,
  // row r's cell c at (r - from) * columns + c: an owner that keeps its texts answers them all
  // with one hint. Valid until the next call into the list or a change of its rows or owner.
  const std::vector<std::string_view>& item_texts(int from, int to, int columns);
  bool set_item_text(int item, int subitem, std::string text);
  int item_image(int item);
  // Changes the bits of `mask`; raises LVN_ITEMCHANGED when they change.
  bool set_item_state(int item, unsigned state, unsigned mask);
  unsigned item_state(int item) const { return rows_.at(static_cast<size_t>(item)).state; }
  // Next row after `start` (-1: from the top) with the selected state; -1 when none.
  int next_selected(int start) const;
  // Selects `index` only (focus too); -1 clears. False when the index names no row.
  bool select_only(int index);
  // Sorts rows by `less` over their item data (stable).
  void sort(const std::function<bool(const ListRow&, const ListRow&)>& less);
  // Puts the rows in the order `order` gives (row `order[k]` becomes row k); false (nothing
  // moved) unless it is a permutation of the rows.
  bool reorder(const std::vector<int>& order);
  // Width of `text` in the list's font, through the host's measure.
  int string_width(std::string_view text) const;
  // Runs the custom-draw stage for (item, subitem) and returns the owner's block and answer.
  intptr_t custom_draw(unsigned stage, int item, int subitem, NotifyCustomDraw& out);
  // Runs the custom-draw stages a painter runs for cell (item, subitem): pre-paint, item
  // pre-paint and, when asked for, sub-item pre-paint; returns the look the owner chose.
  CellLook cell_look(int item, int subitem);
  // The looks of the cells 0..columns-1 of row `item`, as cell_look gives each, asked with one
  // pre-paint and one item pre-paint stage for the row.
  std::vector<CellLook> cell_looks(int item, int columns);
  // The looks of the cells 0..columns-1 of every row, as one paint of the whole list asks them:
  // the pre-paint stage once, the item pre-paint once per row, the sub-item stage per cell.
  // Row r's cell c is at r * columns + c.
  std::vector<CellLook> row_looks(int columns);

  // Check boxes (style.check_boxes): a row's check state and its programmatic change, which
  // raises LVN_ITEMCHANGED with the old and new state image as the platform does.
  bool checked(int item) const { return state_image_of(item_state(item)) == 2; }
  bool set_check(int item, bool on);

  // User actions (a drawing host or a test).
  void user_select(int index);  // LVN_ITEMCHANGED for the changes, then NM_CLICK
  // A selection a person made (Ctrl and Shift clicks, Shift+arrows, a rubber band): exactly
  // `rows` selected and `focused` the focused row (-1: the focus stays). LVN_ITEMCHANGED for each
  // change (the rows that lose the selection first), then, when the selection changed, NM_CLICK
  // on the focused row (the first selected where it is not selected, -1 when none is). A list
  // of single selection keeps only the focused row of them (else the first). Throws
  // std::out_of_range for an index that names no row.
  void user_select(const std::vector<int>& rows, int focused);
  // A click that has ended, after whatever selection it made: NM_CLICK on row `index` (-1: the
  // empty space below the rows).
  void click(int index);
  void double_click(int index);
  void column_click(int column);  // LVN_COLUMNCLICK unless no_sort_header
  // LVN_BEGINLABELEDITA; false when labels are not editable or the owner refused. Otherwise the
  // row's label edit is open (editing()) until it ends.
  bool begin_label_edit(int index);
  // LVN_ENDLABELEDITA with the new text (nothing: cancelled); the stored label changes when the
  // owner answered nonzero. Returns whether it changed. A text the owner refused leaves the
  // edit open, so that the person can correct it; a cancel or an accepted text closes it.
  bool end_label_edit(int index, std::optional<std::string> text);
  // The row whose label edit is open; -1 when none is. The edit follows its row as rows are
  // inserted and deleted before it, and ends with its row or a sort (LVN_ENDLABELEDITA without
  // a text, item -1).
  int editing() const { return editing_; }
  std::string info_tip(int index);  // LVN_GETINFOTIPA; empty unless info tips are on
  void begin_drag(int index);
  // A click on the row's check box: flips it (LVN_ITEMCHANGED), then NM_CLICK.
  void click_check(int index);

 private:
  ListRow& checked_row(int index);
  // The item pre-paint of `item` and, when it asks for them, the sub-item stages of `columns`
  // cells from `first_subitem`, appended to `out`.
  void row_cell_looks(int item, int first_subitem, int columns, std::vector<CellLook>& out);
  intptr_t notify(int code, NotifyBase& block);
  void change_state(int index, unsigned state, unsigned mask);
  // Asks the owner for (item, subitem)'s text; `n` holds the answer.
  void ask_text(ListRow& r, int item, int subitem, NotifyDispInfo& n);

  Control& control_;
  std::string text_scratch_;  // item_text_view's copy of a text the owner did not keep
  // item_texts' answer and copies of the texts the owner did not keep.
  std::vector<std::string_view> texts_;
  std::vector<std::string> copied_texts_;
  std::vector<ListColumn> columns_;
  std::vector<int> order_;
  // Ends the open label edit as cancelled (LVN_ENDLABELEDITA without a text) when its row goes.
  void drop_edit();

  std::vector<ListRow> rows_;
  int editing_ = -1;
  bool ending_ = false;  // inside end_label_edit's notification
};

}  // namespace platform::ui
