/*
 * Keeps a headless report list as rows, columns, a display order and at most one label edit, and
 * reports changes and user actions to the control's owner as WM_NOTIFY blocks. Text, images and
 * looks a row does not hold itself are asked of the owner when needed. State changes end in
 * change_state, which tells the owner only about real differences. Inserting, deleting, sorting
 * and reordering rows also keep the index of the edited row right or end the edit. Notifications
 * run synchronously, so the owner's handler has finished before the calling method goes on.
 */
#include "ui/list_control.h"

#include <algorithm>
#include <stdexcept>

#include "ui/host.h"

namespace platform::ui {

// ---- ImageList ----

int ImageList::add(IconRef icon) {
  icons_.push_back(icon);
  return count() - 1;
}

// Index -1 appends and returns the new index; any other index outside the list returns -1 and
// changes nothing.
int ImageList::replace_icon(int index, IconRef icon) {
  if (index == -1) return add(icon);
  if (index < 0 || index >= count()) return -1;
  icons_[static_cast<size_t>(index)] = icon;
  return index;
}

// Icons behind the removed one move down by one, so with three icons, removing 0 turns former
// index 2 into 1. Image numbers held by list rows are not adjusted here.
bool ImageList::remove(int index) {
  if (index < 0 || index >= count()) return false;
  icons_.erase(icons_.begin() + index);
  return true;
}

// ---- ListControl ----

intptr_t ListControl::notify(int code, NotifyBase& block) { return control_.owner().notify_from(control_, code, block); }

// Turns a bad row number into std::out_of_range. The returned reference points into rows_, so it
// must be fetched again after rows are inserted, removed or moved.
ListRow& ListControl::checked_row(int index) {
  check_gui_thread("a list");
  if (index < 0 || index >= count()) {
    throw std::out_of_range("list " + std::to_string(control_.id()) + " has no row " + std::to_string(index));
  }
  return rows_[static_cast<size_t>(index)];
}

// A position out of range appends. Returns the position really used.
int ListControl::insert_column(int pos, ListColumn column) {
  check_gui_thread("a list");
  if (pos < 0 || pos > column_count()) pos = column_count();
  columns_.insert(columns_.begin() + pos, std::move(column));
  // order_ holds column indexes in display order and must stay a permutation of
  // 0..column_count()-1. With order {2,0,1}, inserting at 1 first renumbers to {3,0,2}, then
  // places the new column at display place 1: {3,1,0,2}.
  for (int& o : order_) {
    if (o >= pos) ++o;
  }
  order_.insert(order_.begin() + std::min<int>(pos, static_cast<int>(order_.size())), pos);
  // Rows may hold fewer texts than there are columns, and a missing text reads as empty. Only rows
  // that reach past pos need a gap, so that their later texts stay under their columns.
  for (auto& r : rows_) {
    if (static_cast<int>(r.texts.size()) > pos) r.texts.insert(r.texts.begin() + pos, std::string());
  }
  return pos;
}

bool ListControl::delete_column(int index) {
  if (index < 0 || index >= column_count()) return false;
  columns_.erase(columns_.begin() + index);
  // Relies on order_ naming each column exactly once. Deleting column 0 from {2,0,1} leaves {2,1},
  // which the loop below renumbers to {1,0}.
  order_.erase(std::find(order_.begin(), order_.end(), index));
  for (int& o : order_) {
    if (o > index) --o;
  }
  for (auto& r : rows_) {
    if (static_cast<int>(r.texts.size()) > index) r.texts.erase(r.texts.begin() + index);
  }
  return true;
}

// Accepts nothing but a full permutation of the column indexes, since insert_column and
// delete_column depend on it. The old order stays when a number is missing, doubled or out of
// range.
bool ListControl::set_column_order(const std::vector<int>& order) {
  if (static_cast<int>(order.size()) != column_count()) return false;
  std::vector<bool> seen(order.size(), false);
  for (int o : order) {
    if (o < 0 || o >= column_count() || seen[static_cast<size_t>(o)]) return false;
    seen[static_cast<size_t>(o)] = true;
  }
  order_ = order;
  return true;
}

int ListControl::insert_item(int pos, ListRow row) {
  check_gui_thread("a list");
  if (pos < 0 || pos > count()) pos = count();
  // State image 1 is the unchecked box and 2 the checked one (see set_check). A row that arrives
  // without either starts unchecked.
  if (style.check_boxes && state_image_of(row.state) == 0) row.state |= index_to_state_image_mask(1);
  rows_.insert(rows_.begin() + pos, std::move(row));
  // The edit follows its row: with row 3 being edited, an insert at 3 makes it row 4. The idle
  // value -1 is below every pos and stays as it is.
  if (editing_ >= pos) ++editing_;
  return pos;
}

bool ListControl::delete_item(int index) {
  check_gui_thread("a list");
  if (index < 0 || index >= count()) return false;
  NotifyListView n;
  n.item = index;
  n.data = &rows_[static_cast<size_t>(index)].data;
  // Sent while the row still exists, so the owner can reach the row's data word through the block
  // and release what it refers to.
  notify(LVN_DELETEITEM, n);
  // Must come before the erase, and leaves editing_ at -1, so the adjustment below applies only to
  // an edit in a later row.
  if (editing_ == index) drop_edit();
  rows_.erase(rows_.begin() + index);
  if (editing_ > index) --editing_;
  return true;
}

void ListControl::delete_all() {
  check_gui_thread("a list");
  NotifyListView all;
  // A nonzero answer means the owner wants no LVN_DELETEITEM for the single rows; otherwise each
  // row is announced before any is removed.
  const bool quiet = notify(LVN_DELETEALLITEMS, all) != 0;
  if (!quiet) {
    for (int i = 0; i < count(); ++i) {
      NotifyListView n;
      n.item = i;
      n.data = &rows_[static_cast<size_t>(i)].data;
      notify(LVN_DELETEITEM, n);
    }
  }
  drop_edit();
  rows_.clear();
}

void ListControl::ask_text(ListRow& r, int item, int subitem, NotifyDispInfo& n) {
  n.item = item;
  n.subitem = subitem;
  n.mask = LVIF_TEXT;
  n.data = &r.data;
  notify(LVN_GETDISPINFOA, n);
}

std::string ListControl::item_text(int item, int subitem) { return std::string(item_text_view(item, subitem)); }

// The view is short-lived: it points at text the owner keeps, at text_scratch_, which the next
// answer given by value overwrites, or at the row's own string. Callers that hold the text longer
// use item_text, which copies. A subitem without stored text gives an empty view.
std::string_view ListControl::item_text_view(int item, int subitem) {
  check_gui_thread("a list");
  ListRow& r = checked_row(item);
  if (r.text_callback) {
    NotifyDispInfo n;
    ask_text(r, item, subitem, n);
    if (n.kept) return *n.kept;
    text_scratch_ = std::move(n.text);
    return text_scratch_;
  }
  return subitem >= 0 && subitem < static_cast<int>(r.texts.size()) ? std::string_view(r.texts[static_cast<size_t>(subitem)])
                                                                    : std::string_view();
}

// Lets the owner prepare a range of rows before their texts are asked one by one. The range is
// inclusive and clamped to the list; nothing is sent when it is empty or no row in it uses the
// text callback.
void ListControl::cache_hint(int from, int to) {
  check_gui_thread("a list");
  from = std::max(from, 0);
  to = std::min(to, count() - 1);
  if (from > to) return;
  if (std::none_of(rows_.begin() + from, rows_.begin() + to + 1, [](const ListRow& r) { return r.text_callback; })) return;
  NotifyCacheHint n;
  n.from = from;
  n.to = to;
  notify(LVN_ODCACHEHINT, n);
}

// Returns a flat table, row by row: with from 2 and two columns, cell 5 is row 4, column 1. The
// owner is first asked to point at all its texts in one notification, and only cells it left out
// are asked singly. The views and the vector itself are reused by the next call.
const std::vector<std::string_view>& ListControl::item_texts(int from, int to, int columns) {
  check_gui_thread("a list");
  texts_.clear();
  from = std::max(from, 0);
  to = std::min(to, count() - 1);
  if (from > to || columns <= 0) return texts_;
  const size_t rows = static_cast<size_t>(to - from + 1), width = static_cast<size_t>(columns);
  // A cell the owner does not point at keeps this text, which no answer can be.
  static constexpr char kUnanswered[] = "";
  // Recognised by its address and not its content, so an empty text given by the owner still
  // counts as an answer.
  const std::string_view unanswered(kUnanswered, 0);
  auto is_unanswered = [&](std::string_view text) { return text.data() == kUnanswered; };
  const auto first = rows_.begin() + from, last = rows_.begin() + to + 1;
  const bool asks = std::any_of(first, last, [](const ListRow& r) { return r.text_callback; });
  auto ask_kept = [&] {
    NotifyCacheHint n;
    n.from = from;
    n.to = to;
    n.columns = columns;
    n.kept = &texts_;
    notify(LVN_ODCACHEHINT, n);
  };
  // The rows' own texts, over whatever the owner pointed at.
  auto own_texts = [&] {
    for (size_t k = 0; k < rows * width; ++k) {
      const ListRow& row = rows_[static_cast<size_t>(from) + k / width];
      const size_t c = k % width;
      if (!row.text_callback) texts_[k] = c < row.texts.size() ? std::string_view(row.texts[c]) : std::string_view();
    }
  };
  texts_.assign(rows * width, unanswered);
  if (asks) ask_kept();
  own_texts();
  copied_texts_.clear();
  std::vector<size_t> copied;  // the cells whose texts were asked on their own
  for (size_t k = 0; k < rows * width; ++k) {
    if (!rows_[static_cast<size_t>(from) + k / width].text_callback || !is_unanswered(texts_[k])) continue;
    // Copied because the next single answer may overwrite text_scratch_. The views onto these
    // copies are set only after the loop, as a growing copied_texts_ may move its strings.
    copied_texts_.emplace_back(item_text_view(from + static_cast<int>(k / width), static_cast<int>(k % width)));
    copied.push_back(k);
  }
  if (copied.empty()) return texts_;
  // An answer asked on its own may move what the owner keeps: its texts are pointed at anew,
  // then the rows' own texts and the copies put back.
  ask_kept();
  own_texts();
  for (size_t j = 0; j < copied.size(); ++j) texts_[copied[j]] = copied_texts_[j];
  return texts_;
}

// Storing a text switches the whole row from the callback to its own texts, so its other columns
// then show what is stored for them too. Subitem 0 is accepted even in a list without columns.
bool ListControl::set_item_text(int item, int subitem, std::string text) {
  check_gui_thread("a list");
  if (item < 0 || item >= count() || subitem < 0 || subitem >= std::max(1, column_count())) return false;
  ListRow& r = rows_[static_cast<size_t>(item)];
  if (static_cast<int>(r.texts.size()) <= subitem) r.texts.resize(static_cast<size_t>(subitem) + 1);
  r.texts[static_cast<size_t>(subitem)] = std::move(text);
  r.text_callback = false;
  return true;
}

int ListControl::item_image(int item) {
  ListRow& r = checked_row(item);
  if (r.image != kImageCallback) return r.image;
  NotifyDispInfo n;
  n.item = item;
  n.mask = LVIF_IMAGE;
  n.data = &r.data;
  notify(LVN_GETDISPINFOA, n);
  return n.image;
}

// Changes only the bits in mask, and stays silent when the result equals the old state. Callers
// can therefore clear bits on every row without flooding the owner. The index must already be
// checked.
void ListControl::change_state(int index, unsigned state, unsigned mask) {
  ListRow& r = rows_[static_cast<size_t>(index)];
  const unsigned old = r.state;
  r.state = (r.state & ~mask) | (state & mask);
  if (r.state == old) return;
  NotifyListView n;
  n.item = index;
  n.old_state = old;
  n.new_state = r.state;
  n.data = &r.data;
  notify(LVN_ITEMCHANGED, n);
}

bool ListControl::set_item_state(int item, unsigned state, unsigned mask) {
  check_gui_thread("a list");
  if (item < 0 || item >= count()) return false;
  // The other rows give up the selection before this one gains it, so the owner never hears of two
  // selected rows in a single-selection list. Focus belongs to one row in every style, hence the
  // second loop has no style test.
  if ((state & mask & LVIS_SELECTED) && style.single_sel) {
    for (int i = 0; i < count(); ++i) {
      if (i != item) change_state(i, 0, LVIS_SELECTED);
    }
  }
  if (state & mask & LVIS_FOCUSED) {
    for (int i = 0; i < count(); ++i) {
      if (i != item) change_state(i, 0, LVIS_FOCUSED);
    }
  }
  change_state(item, state, mask);
  return true;
}

// The search begins after start, so -1 finds the first selected row and passing each result back
// walks through them all.
int ListControl::next_selected(int start) const {
  for (int i = std::max(start + 1, 0); i < count(); ++i) {
    if (rows_[static_cast<size_t>(i)].state & LVIS_SELECTED) return i;
  }
  return -1;
}

// Index -1 clears selection and focus everywhere; other indexes outside the list return false
// without a change.
bool ListControl::select_only(int index) {
  if (index < -1 || index >= count()) return false;
  for (int i = 0; i < count(); ++i) {
    if (i != index) change_state(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
  }
  if (index >= 0) change_state(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  return true;
}

void ListControl::sort(const std::function<bool(const ListRow&, const ListRow&)>& less) {
  // The comparison gives no record of where a row went, so an open edit is cancelled before its
  // index could name another row. reorder, which knows the moves, keeps it.
  drop_edit();
  std::stable_sort(rows_.begin(), rows_.end(), less);
}

void ListControl::drop_edit() {
  if (editing_ < 0) return;
  // Cleared before the notification, so a nested call from the owner's handler finds no edit and
  // returns.
  editing_ = -1;
  if (ending_) return;  // the end under way tells the owner itself
  // The edit goes with its row, as cancelled.
  NotifyLabel n;
  n.item = -1;
  notify(LVN_ENDLABELEDITA, n);
}

// order[k] is the old index of the row that goes to place k. It is checked completely before any
// row is moved, so a refused order leaves the list intact.
bool ListControl::reorder(const std::vector<int>& order) {
  if (order.size() != rows_.size()) return false;
  std::vector<bool> seen(rows_.size());
  for (int i : order) {
    if (i < 0 || static_cast<size_t>(i) >= rows_.size() || seen[static_cast<size_t>(i)]) return false;
    seen[static_cast<size_t>(i)] = true;
  }
  std::vector<ListRow> moved;
  moved.reserve(rows_.size());
  for (int i : order) moved.push_back(std::move(rows_[static_cast<size_t>(i)]));
  rows_ = std::move(moved);
  // With order {2,0,1} and row 0 being edited, 0 is found at place 1, so the edit continues on row
  // 1.
  if (editing_ >= 0) editing_ = static_cast<int>(std::find(order.begin(), order.end(), editing_) - order.begin());
  return true;
}

int ListControl::string_width(std::string_view text) const { return host().text_width(font, text); }

intptr_t ListControl::custom_draw(unsigned stage, int item, int subitem, NotifyCustomDraw& out) {
  out.stage = stage;
  out.item = item;
  out.subitem = subitem;
  // Stages that concern the whole list pass item -1 and carry no data word.
  out.data = (item >= 0 && item < count()) ? &rows_[static_cast<size_t>(item)].data : nullptr;
  return notify(NM_CUSTOMDRAW, out);
}

namespace {

// What one custom-draw answer changes of a cell's look.
void take_look(CellLook& look, const NotifyCustomDraw& n, intptr_t answer) {
  // Colours and font flags count only when the answer says they were changed. A rule is only ever
  // switched on, so a cell cannot remove one its row has set.
  if (answer & CDRF_NEWFONT) {
    look.text_colour = n.text_colour;
    look.back_colour = n.back_colour;
    look.bold = n.bold;
    look.italic = n.italic;
  }
  if ((answer & CDRF_SKIPDEFAULT) && n.rule) look.rule = true;
}

}  // namespace

// Each cell starts from the row's look. Its own block is fresh, however, so a cell that answers
// CDRF_NEWFONT replaces both colours and both font flags together, not just those it set.
void ListControl::row_cell_looks(int item, int first_subitem, int columns, std::vector<CellLook>& out) {
  NotifyCustomDraw row;
  const intptr_t answer = custom_draw(CDDS_ITEMPREPAINT, item, 0, row);
  CellLook base;
  take_look(base, row, answer);
  for (int col = first_subitem; col < first_subitem + columns; ++col) {
    CellLook look = base;
    if (answer & CDRF_NOTIFYSUBITEMDRAW) {
      NotifyCustomDraw cell;
      take_look(look, cell, custom_draw(CDDS_ITEMPREPAINT | CDDS_SUBITEM, item, col, cell));
    }
    out.push_back(look);
  }
}

CellLook ListControl::cell_look(int item, int subitem) {
  NotifyCustomDraw pre;
  if (!(custom_draw(CDDS_PREPAINT, -1, 0, pre) & CDRF_NOTIFYITEMDRAW)) return CellLook{};
  std::vector<CellLook> one;
  row_cell_looks(item, subitem, 1, one);
  return one.front();
}

std::vector<CellLook> ListControl::cell_looks(int item, int columns) {
  columns = std::max(columns, 0);
  NotifyCustomDraw pre;
  if (!(custom_draw(CDDS_PREPAINT, -1, 0, pre) & CDRF_NOTIFYITEMDRAW))
    return std::vector<CellLook>(static_cast<size_t>(columns));
  std::vector<CellLook> looks;
  looks.reserve(static_cast<size_t>(columns));
  row_cell_looks(item, 0, columns, looks);
  return looks;
}

// Looks lie row by row, the one for row r and column c at r * columns + c. The list-wide stage is
// asked once for all rows, where calling cell_looks per row would repeat it.
std::vector<CellLook> ListControl::row_looks(int columns) {
  columns = std::max(columns, 0);
  std::vector<CellLook> looks;
  NotifyCustomDraw pre;
  const bool per_item = custom_draw(CDDS_PREPAINT, -1, 0, pre) & CDRF_NOTIFYITEMDRAW;
  if (!per_item) return std::vector<CellLook>(static_cast<size_t>(count()) * static_cast<size_t>(columns));
  looks.reserve(static_cast<size_t>(count()) * static_cast<size_t>(columns));
  for (int r = 0; r < count(); ++r) row_cell_looks(r, 0, columns, looks);
  return looks;
}

bool ListControl::set_check(int item, bool on) {
  if (item < 0 || item >= count()) return false;
  // The mask confines the change to the check box image, leaving selection and focus alone.
  set_item_state(item, index_to_state_image_mask(on ? 2 : 1), LVIS_STATEIMAGEMASK);
  return true;
}

void ListControl::click_check(int index) {
  const bool on = !checked(index);
  set_check(index, on);
  NotifyListView n;
  n.item = index;
  n.data = &checked_row(index).data;
  notify(NM_CLICK, n);
}

void ListControl::user_select(int index) {
  // Called for its range check: select_only would take -1 as a request to clear everything.
  checked_row(index);
  select_only(index);
  NotifyListView n;
  n.item = index;
  n.data = &rows_[static_cast<size_t>(index)].data;
  notify(NM_CLICK, n);
}

// Makes rows the whole selection and moves the focus to focused; a negative focused leaves the
// focus where it is. All indexes are checked before the first change, and duplicates do no harm
// because they only set a flag.
void ListControl::user_select(const std::vector<int>& rows, int focused) {
  check_gui_thread("a list");
  if (focused >= count()) checked_row(focused);
  std::vector<char> want(static_cast<size_t>(count()));
  int first = -1;
  for (int r : rows) {
    checked_row(r);
    want[static_cast<size_t>(r)] = 1;
    if (first < 0 || r < first) first = r;
  }
  const bool focused_wanted = focused >= 0 && want[static_cast<size_t>(focused)];
  // A single-selection list keeps the focused row if it is among those asked for, else the lowest
  // one: {4,2} with focus 4 selects 4, with focus 1 selects 2.
  if (style.single_sel && first >= 0) {
    std::fill(want.begin(), want.end(), 0);
    want[static_cast<size_t>(focused_wanted ? focused : first)] = 1;
  }
  // What each row loses, then what each gains, each row's change told once.
  bool changed = false;
  for (int i = 0; i < count(); ++i) {
    const bool selected = rows_[static_cast<size_t>(i)].state & LVIS_SELECTED;
    const unsigned lose = (!want[static_cast<size_t>(i)] && selected ? LVIS_SELECTED : 0u) |
                          (focused >= 0 && i != focused ? LVIS_FOCUSED : 0u);
    // Only selection counts as a change here, so moving just the focus raises LVN_ITEMCHANGED but
    // no NM_CLICK.
    changed = changed || (lose & LVIS_SELECTED);
    if (lose) change_state(i, 0, lose);
  }
  for (int i = 0; i < count(); ++i) {
    const bool selected = rows_[static_cast<size_t>(i)].state & LVIS_SELECTED;
    const unsigned gain = (want[static_cast<size_t>(i)] && !selected ? LVIS_SELECTED : 0u) | (i == focused ? LVIS_FOCUSED : 0u);
    changed = changed || (gain & LVIS_SELECTED);
    if (gain) change_state(i, gain, gain);
  }
  if (!changed) return;
  NotifyListView n;
  // The click is reported on the focused row when it ended up selected, else on the first selected
  // row. When the selection was emptied the item is -1 and no data word is given.
  n.item = focused >= 0 && want[static_cast<size_t>(focused)] ? focused : next_selected(-1);
  if (n.item >= 0) n.data = &rows_[static_cast<size_t>(n.item)].data;
  notify(NM_CLICK, n);
}

// Reports the click without touching the selection; a negative index stands for a click on no row.
void ListControl::click(int index) {
  NotifyListView n;
  n.item = index;
  if (index >= 0) n.data = &checked_row(index).data;
  notify(NM_CLICK, n);
}

void ListControl::double_click(int index) {
  NotifyListView n;
  n.item = index;
  if (index >= 0) {
    n.data = &checked_row(index).data;
    select_only(index);
  }
  notify(NM_DBLCLK, n);
}

// Only tells the owner, which does any sorting itself. The column is checked first, so a bad one
// throws even where header clicks are switched off.
void ListControl::column_click(int column) {
  if (column < 0 || column >= column_count()) throw std::out_of_range("no column " + std::to_string(column));
  if (style.no_sort_header) return;
  NotifyListView n;
  n.subitem = column;
  notify(LVN_COLUMNCLICK, n);
}

bool ListControl::begin_label_edit(int index) {
  checked_row(index);
  if (!style.edit_labels) return false;
  if (editing_ >= 0 && editing_ != index) end_label_edit(editing_, std::nullopt);  // one edit at a time
  // Fetched only now, because ending the other edit runs the owner's handler, which may have
  // changed the rows.
  ListRow& r = checked_row(index);
  NotifyLabel n;
  n.item = index;
  n.data = &r.data;
  n.text = item_text(index, 0);
  // A nonzero answer forbids the edit, and editing_ then stays unset.
  if (notify(LVN_BEGINLABELEDITA, n) != 0) return false;
  editing_ = index;
  return true;
}

// No text means cancel: the edit closes and the result is false. A text the owner accepts closes
// the edit and gives true; a refused one gives false and leaves the edit open.
bool ListControl::end_label_edit(int index, std::optional<std::string> text) {
  ListRow& r = checked_row(index);
  NotifyLabel n;
  n.item = index;
  n.data = &r.data;
  n.text = text;
  // While this is set drop_edit sends no LVN_ENDLABELEDITA of its own, so one end is not told
  // twice.
  ending_ = true;
  const bool accepted = notify(LVN_ENDLABELEDITA, n) != 0;
  ending_ = false;
  if (accepted || !text) editing_ = -1;
  if (!accepted || !text) return false;
  // A callback row's text belongs to the owner; storing it here would turn the callback off.
  if (!r.text_callback) set_item_text(index, 0, *text);
  return true;
}

// Gives an empty text when tips are switched off or the owner supplies none; a bad index throws
// either way.
std::string ListControl::info_tip(int index) {
  ListRow& r = checked_row(index);
  if (!style.info_tip) return {};
  NotifyLabel n;
  n.item = index;
  n.data = &r.data;
  notify(LVN_GETINFOTIPA, n);
  return n.text.value_or(std::string());
}

void ListControl::begin_drag(int index) {
  NotifyListView n;
  n.item = index;
  n.data = &checked_row(index).data;
  notify(LVN_BEGINDRAG, n);
}

}  // namespace platform::ui
