// The grid model: cells as rows of styles, the current cell's edit, selection, sorting and the
// user input that drawing hosts and tests send.
#include "ui/grid.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <stdexcept>

#include "ui/host.h"
#include "ui/window.h"
#include "ui_strings.h"

namespace platform::ui {

namespace {

constexpr int kDefaultWidth = 64;

std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The number a text holds in full (sign and digits), if any.
std::optional<long long> whole_number(std::string_view s) {
  s = trim(s);
  if (s.empty()) return std::nullopt;
  size_t i = s[0] == '-' || s[0] == '+' ? 1 : 0;
  if (i == s.size() || s.size() - i > 18) return std::nullopt;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return s[0] == '-' ? -v : v;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace

bool text_less(std::string_view a, std::string_view b) { return a < b; }

bool number_less(std::string_view a, std::string_view b) {
  const auto x = whole_number(a), y = whole_number(b);
  if (x && y) return *x < *y;
  if (x || y) return x.has_value();
  return a < b;
}

std::vector<std::string> split_choices(std::string_view list) {
  std::vector<std::string> out;
  while (!list.empty()) {
    const size_t end = list.find('\n');
    out.emplace_back(list.substr(0, end));
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
  return out;
}

Grid* grid_of(const Window& window, int id) {
  const Control* c = window.find(id);
  return c ? c->grid : nullptr;
}

// ---- layout ----

Grid::Grid() {
  cells_.assign(1, {});
  set_col_count(0);
}

Grid::~Grid() {
  if (control_) control_->grid = nullptr;
}

bool Grid::attach(Window& dialog, int id) {
  Control* c = dialog.find(id);
  if (!c || c->kind() != Kind::Grid || (c->grid && c->grid != this)) return false;
  if (control_ && control_ != c) control_->grid = nullptr;
  c->grid = this;
  control_ = c;
  return true;
}

void Grid::initialize() {
  on_initial_update();
  touch();
}

Handle Grid::handle() const { return control_ ? control_->handle() : 0; }

CellStyle Grid::default_style(int row, int col) const {
  CellStyle s;
  if (row == 0 || col == 0) s.control = CellKind::Static;
  return s;
}

void Grid::set_row_count(int rows) {
  check_gui_thread("a grid");
  rows = std::max(rows, 0);
  const int old = row_count();
  cells_.resize(static_cast<size_t>(rows) + 1);
  for (int r = old + 1; r <= rows; ++r) {
    auto& line = cells_[static_cast<size_t>(r)];
    line.clear();
    for (int c = 0; c <= cols_; ++c) line.push_back(default_style(r, c));
  }
  if (cur_row_ > rows) cur_row_ = 0, editing_ = false;
  selection_.clear();
  touch();
}

void Grid::set_col_count(int cols) {
  check_gui_thread("a grid");
  cols = std::max(cols, 0);
  for (size_t r = 0; r < cells_.size(); ++r) {
    auto& line = cells_[r];
    const int old = static_cast<int>(line.size()) - 1;
    line.resize(static_cast<size_t>(cols) + 1);
    for (int c = old + 1; c <= cols; ++c) line[static_cast<size_t>(c)] = default_style(static_cast<int>(r), c);
  }
  widths_.resize(static_cast<size_t>(cols) + 1, kDefaultWidth);
  hidden_.resize(static_cast<size_t>(cols) + 1, false);
  cols_ = cols;
  if (cur_col_ > cols) cur_col_ = 0, editing_ = false;
  selection_.clear();
  touch();
}

bool Grid::insert_rows(int at, int count) {
  check_gui_thread("a grid");
  if (at < 1 || at > row_count() + 1 || count < 0) return false;
  std::vector<std::vector<CellStyle>> added(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    for (int c = 0; c <= cols_; ++c) added[static_cast<size_t>(i)].push_back(default_style(at + i, c));
  cells_.insert(cells_.begin() + at, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
  if (cur_row_ >= at) cur_row_ += count;
  selection_.clear();
  touch();
  return true;
}

bool Grid::remove_rows(int first, int last) {
  check_gui_thread("a grid");
  first = std::max(first, 1);
  last = std::min(last, row_count());
  if (first > last) return false;
  cells_.erase(cells_.begin() + first, cells_.begin() + last + 1);
  if (cur_row_ > last) {
    cur_row_ -= last - first + 1;
  } else if (cur_row_ >= first) {
    cur_row_ = std::min(first, row_count());  // the row that moved up, or the new last row
  }
  if (cur_row_ < 1 && row_count() < 1) cur_row_ = 0, editing_ = false;
  selection_.clear();
  touch();
  return true;
}

void Grid::set_col_width(int col, int px) {
  if (col < 0 || col > cols_) return;
  widths_[static_cast<size_t>(col)] = std::max(px, 0);
  touch();
}

int Grid::col_width(int col) const { return col >= 0 && col <= cols_ ? widths_[static_cast<size_t>(col)] : 0; }

void Grid::fit_col_widths(int first, int last) {
  constexpr int kMargin = 8;
  for (int c = std::max(first, 0); c <= std::min(last, cols_); ++c) {
    int width = 0;
    for (int r = 0; r <= row_count(); ++r) {
      const std::string text = display_text(r, c);
      for (std::string_view line : split_choices(text))
        width = std::max(width, host().text_width(cell(r, c).bold ? "bold" : "default", line));
    }
    widths_[static_cast<size_t>(c)] = width + kMargin;
  }
  touch();
}

void Grid::hide_cols(int first, int last, bool hide) {
  for (int c = std::max(first, 0); c <= std::min(last, cols_); ++c) hidden_[static_cast<size_t>(c)] = hide;
  touch();
}

bool Grid::col_hidden(int col) const { return col >= 0 && col <= cols_ && hidden_[static_cast<size_t>(col)]; }

void Grid::set_frozen_rows(int frozen, int headers) {
  frozen_rows_ = std::max(frozen, 0);
  header_rows_ = std::clamp(headers, 0, frozen_rows_);
  touch();
}

void Grid::set_frozen_cols(int frozen, int headers) {
  frozen_cols_ = std::max(frozen, 0);
  header_cols_ = std::clamp(headers, 0, frozen_cols_);
  touch();
}

void Grid::cover(const Range& block) {
  covers_.push_back(block);
  touch();
}

// ---- cells ----

const CellStyle& Grid::cell(int row, int col) const {
  check_gui_thread("a grid");
  if (!valid(row, col)) throw std::out_of_range("no grid cell " + std::to_string(row) + "," + std::to_string(col));
  return cells_[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

CellStyle& Grid::at(int row, int col) { return const_cast<CellStyle&>(cell(row, col)); }

void Grid::style_range(const Range& block, const std::function<void(CellStyle&)>& change) {
  for (int r = std::max(block.top, 0); r <= std::min(block.bottom, row_count()); ++r)
    for (int c = std::max(block.left, 0); c <= std::min(block.right, cols_); ++c) change(at(r, c));
  touch();
}

bool Grid::set_value(int row, int col, std::string_view value) {
  check_gui_thread("a grid");
  if (!valid(row, col)) return false;
  CellStyle& s = at(row, col);
  if (s.read_only && lock_) return false;
  s.value = value;
  touch();
  return true;
}

void Grid::set_value_range(const Range& block, std::string_view value) {
  for (int r = std::max(block.top, 0); r <= std::min(block.bottom, row_count()); ++r)
    for (int c = std::max(block.left, 0); c <= std::min(block.right, cols_); ++c) set_value(r, c, value);
}

std::string Grid::display_text(int row, int col) const {
  const CellStyle& s = cell(row, col);
  if (s.control == CellKind::DropList && s.choice_index) {
    const auto index = whole_number(s.value);
    if (index && *index >= 0 && static_cast<size_t>(*index) < s.choices.size()) return s.choices[static_cast<size_t>(*index)];
    return {};
  }
  return s.value;
}

// ---- current cell and editing ----

bool Grid::set_current_cell(int row, int col) {
  if (!data_cell(row, col)) return false;
  cur_row_ = row, cur_col_ = col;
  editing_ = false;
  touch();
  return true;
}

std::string Grid::control_text() const {
  if (editing_) return edit_;
  return valid(cur_row_, cur_col_) ? cell(cur_row_, cur_col_).value : std::string();
}

void Grid::set_control_text(std::string_view text) { begin_edit(std::string(text)); }

void Grid::begin_edit(std::string text) {
  edit_ = std::move(text);
  editing_ = true;
  touch();
}

bool Grid::transfer_current_cell() {
  if (!editing_) return true;
  const int row = cur_row_, col = cur_col_;
  warning_.clear();
  if (!on_validate_cell(row, col)) {
    if (!warning_.empty()) message_box(handle(), warning_, {}, MB_OK | MB_ICONWARNING);
    editing_ = true;  // the cell stays in edit; its stored value is the old one
    touch();
    return false;
  }
  if (editing_ && valid(cur_row_, cur_col_)) at(cur_row_, cur_col_).value = edit_;
  editing_ = false;
  touch();
  on_end_editing(cur_row_, cur_col_);
  return true;
}

bool Grid::reset_current_cell(bool store) {
  if (store && !transfer_current_cell()) return false;
  editing_ = false;
  touch();
  return true;
}

bool Grid::move_current_cell(int row, int col, unsigned /*mods*/) {
  if (!data_cell(row, col)) return false;
  if (!transfer_current_cell()) return false;
  cur_row_ = row, cur_col_ = col;
  touch();
  return true;
}

// ---- selection ----

void Grid::select_range(const Range& block, bool add) {
  if (!add) selection_.clear();
  selection_.push_back(block);
  touch();
}

void Grid::clear_selection() {
  if (selection_.empty()) return;
  selection_.clear();
  touch();
}

std::vector<int> Grid::selected_rows() const {
  std::vector<int> rows;
  for (const Range& r : selection_)
    if (r.left <= 0 && r.right >= cols_)
      for (int row = std::max(r.top, 1); row <= std::min(r.bottom, row_count()); ++row) rows.push_back(row);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

std::vector<int> Grid::selected_cols() const {
  std::vector<int> cols;
  for (const Range& r : selection_)
    if (r.top <= 0 && r.bottom >= row_count())
      for (int col = std::max(r.left, 1); col <= std::min(r.right, cols_); ++col) cols.push_back(col);
  std::sort(cols.begin(), cols.end());
  cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
  return cols;
}

// ---- sorting ----

void Grid::sort_rows(SortRequest& request) {
  const int first = std::max(request.first_row, frozen_rows_ + 1);
  const int last = std::min(request.last_row, row_count());
  if (first >= last || request.keys.empty()) return;
  for (const SortKey& k : request.keys)
    if (k.col < 0 || k.col > cols_ || !k.less) throw std::invalid_argument("sort key names no column or comparison");
  std::vector<int> order(static_cast<size_t>(last - first + 1));
  std::iota(order.begin(), order.end(), first);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    for (const SortKey& k : request.keys) {
      const std::string& x = cell(a, k.col).value;
      const std::string& y = cell(b, k.col).value;
      if (k.ascending ? k.less(x, y) : k.less(y, x)) return true;
      if (k.ascending ? k.less(y, x) : k.less(x, y)) return false;
    }
    return false;
  });
  std::vector<std::vector<CellStyle>> sorted;
  sorted.reserve(order.size());
  for (int r : order) sorted.push_back(std::move(cells_[static_cast<size_t>(r)]));
  std::move(sorted.begin(), sorted.end(), cells_.begin() + first);
  touch();
}

// ---- user input ----

void Grid::refused() { host().beep(); }

bool Grid::go_to(int row, int col, unsigned mods) {
  if (row == cur_row_ && col == cur_col_) return true;
  return move_current_cell(row, col, mods);
}

bool Grid::click_cell(int row, int col, unsigned mods) {
  if (!valid(row, col)) return false;
  if (on_left_click(row, col, mods)) return true;
  if (!data_cell(row, col)) return false;
  if (!go_to(row, col, mods)) return false;
  if (row_select_) {
    const bool extend = multi_select_ && (mods & FSHIFT) && anchor_row_ >= 1;
    const bool add = multi_select_ && (mods & FCONTROL);
    const Range rows{extend ? std::min(anchor_row_, row) : row, 0, extend ? std::max(anchor_row_, row) : row, cols_};
    if (!extend) anchor_row_ = row;
    select_range(rows, add);
    on_changed_selection();
  }
  return true;
}

bool Grid::double_click(int row, int col) {
  if (!valid(row, col)) return false;
  if (row == 0 && col >= 1) {
    if (!transfer_current_cell()) return false;
    sort_ascending_ = sort_col_ == col ? !sort_ascending_ : true;
    sort_col_ = col;
    SortRequest request{frozen_rows_ + 1, row_count(), {SortKey{col, sort_ascending_, text_less}}};
    sort_rows(request);
    return true;
  }
  if (!data_cell(row, col) || !go_to(row, col, 0)) return false;
  on_double_click(row, col);
  return true;
}

std::optional<std::string> Grid::accept_text(const CellStyle& s, std::string_view text, bool typed) const {
  switch (s.control) {
    case CellKind::Edit:
    case CellKind::ComboBox:
      if (!s.accepts.empty() && text.find_first_not_of(s.accepts) != std::string_view::npos) return std::nullopt;
      return s.max_length && utf8_length(text) > s.max_length ? utf8_prefix(text, s.max_length) : std::string(text);
    case CellKind::Masked: {
      std::string digits;
      for (char ch : text)
        if (ch >= '0' && ch <= '9' && static_cast<int>(digits.size()) < s.mask_digits) digits.push_back(ch);
      if (!typed && digits.empty() && !trim(text).empty()) return std::nullopt;
      return digits;
    }
    case CellKind::Spin: {
      const auto n = whole_number(text);
      if (!n) return std::nullopt;
      return std::to_string(std::clamp<long long>(*n, s.lo, s.hi));
    }
    case CellKind::DropList:
      for (size_t i = 0; i < s.choices.size(); ++i)
        if (same_text(trim(s.choices[i]), trim(text))) return s.choice_index ? std::to_string(i) : s.choices[i];
      return std::nullopt;
    case CellKind::Check: {
      const std::string_view t = trim(text);
      if (t == "0" || t == "1" || (t == "2" && s.tri_state)) return std::string(t);
      return std::nullopt;
    }
    case CellKind::Static:
    case CellKind::Progress:
      break;
  }
  return std::nullopt;
}

bool Grid::type(int row, int col, std::string_view text) {
  if (!data_cell(row, col)) return false;
  const CellStyle& s = cell(row, col);
  const bool typeable = s.control == CellKind::Edit || s.control == CellKind::Masked ||
                        s.control == CellKind::ComboBox || s.control == CellKind::Spin;
  if (!s.editable() || !typeable) {
    refused();
    return false;
  }
  // Leaving the previous cell runs its validation, which may change the rows.
  if (!go_to(row, col, 0) || !data_cell(row, col)) return false;
  const CellStyle& target = cell(row, col);
  std::optional<std::string> taken = accept_text(target, text, true);
  if (!taken && target.control == CellKind::Spin && trim(text).empty()) taken = std::to_string(target.lo);
  if (!taken) {
    refused();
    return false;
  }
  if (target.control == CellKind::Masked && *taken != std::string(text)) refused();  // dropped characters
  begin_edit(std::move(*taken));
  on_modify_cell(row, col);
  return true;
}

bool Grid::choose(int row, int col, int index) {
  if (!data_cell(row, col)) return false;
  const CellStyle& s = cell(row, col);
  if (!s.editable() || (s.control != CellKind::DropList && s.control != CellKind::ComboBox) || index < 0 ||
      static_cast<size_t>(index) >= s.choices.size()) {
    refused();
    return false;
  }
  if (!go_to(row, col, 0) || !data_cell(row, col)) return false;
  on_clicked_button(row, col);  // the drop-down opens
  const CellStyle& list = cell(row, col);
  if (static_cast<size_t>(index) >= list.choices.size()) return false;
  begin_edit(list.control == CellKind::DropList && list.choice_index ? std::to_string(index)
                                                                      : list.choices[static_cast<size_t>(index)]);
  on_modify_cell(row, col);
  on_list_closed(row, col);
  return true;
}

bool Grid::choose(int row, int col, std::string_view entry) {
  if (!valid(row, col)) return false;
  const auto& choices = cell(row, col).choices;
  for (size_t i = 0; i < choices.size(); ++i)
    if (choices[i] == entry) return choose(row, col, static_cast<int>(i));
  refused();
  return false;
}

bool Grid::tick(int row, int col) {
  if (!data_cell(row, col)) return false;
  if (!cell(row, col).editable() || cell(row, col).control != CellKind::Check) {
    refused();
    return false;
  }
  if (!go_to(row, col, 0) || !data_cell(row, col)) return false;
  CellStyle& s = at(row, col);
  const bool checked = editing_ ? edit_ == "1" : s.value == "1";
  s.tri_state = false;  // the indeterminate state is left for good
  begin_edit(checked ? "0" : "1");
  on_modify_cell(row, col);
  on_clicked_button(row, col);
  return transfer_current_cell();
}

bool Grid::key(unsigned vk, unsigned mods) {
  if (on_key(vk, mods)) return true;
  if (!data_cell(cur_row_, cur_col_)) return false;
  const CellStyle& s = cell(cur_row_, cur_col_);
  switch (vk) {
    case VK_RETURN:
      return transfer_current_cell();
    case VK_ESCAPE:
      return reset_current_cell(false);
    case VK_SPACE:
      return s.control == CellKind::Check && tick(cur_row_, cur_col_);
    case VK_DELETE:
      return (s.control == CellKind::Edit || s.control == CellKind::ComboBox || s.control == CellKind::Masked) &&
             type(cur_row_, cur_col_, "");
    case VK_UP:
    case VK_DOWN:
      if (s.control == CellKind::Spin && s.editable()) {
        const auto n = whole_number(control_text()).value_or(s.lo);
        return type(cur_row_, cur_col_, std::to_string(n + (vk == VK_UP ? 1 : -1)));
      }
      return move_current_cell(cur_row_ + (vk == VK_UP ? -1 : 1), cur_col_, mods);
    case VK_LEFT:
      return move_current_cell(cur_row_, cur_col_ - 1, mods);
    case VK_RIGHT:
    case VK_TAB:
      return move_current_cell(cur_row_, cur_col_ + ((mods & FSHIFT) && vk == VK_TAB ? -1 : 1), mods);
    default:
      return false;
  }
}

int Grid::paste(int row, int col, std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  int taken = 0;
  bool refusal = false;
  int r = row;
  for (std::string_view line : split_choices(text)) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    int c = col;
    while (true) {
      const size_t tab = line.find('\t');
      const std::string_view piece = line.substr(0, tab);
      if (data_cell(r, c) && cell(r, c).editable()) {
        if (auto value = accept_text(cell(r, c), piece, false)) {
          if (!go_to(r, c, 0) || !data_cell(r, c)) return taken;
          if (cell(r, c).control == CellKind::Check) at(r, c).tri_state = false;
          begin_edit(std::move(*value));
          on_modify_cell(r, c);
          if (!transfer_current_cell()) return taken;
          ++taken;
        } else {
          refused();
          refusal = true;
        }
      }
      if (tab == std::string_view::npos) break;
      line.remove_prefix(tab + 1);
      ++c;
    }
    ++r;
  }
  if (taken) set_current_cell(row, col);
  // A paste that no cell took says so: a beep alone leaves the user guessing.
  if (!taken && refusal) message_box(handle(), ui_string(kStrPasteRefused), {}, MB_OK | MB_ICONWARNING);
  return taken;
}

bool Grid::fill(const Range& source, const Range& target, bool series) {
  if (!fill_flags_ || !target.contains(source.top, source.left) || !target.contains(source.bottom, source.right))
    return false;
  if (!transfer_current_cell()) return false;
  unsigned flags = series ? kFillSeries : kFillCopy;
  on_start_auto_fill(flags);
  if (!can_change_auto_fill(target, source)) return false;
  do_auto_fill(source, target, flags);
  return true;
}

void Grid::do_auto_fill(const Range& source, const Range& reached, unsigned flags) {
  const bool down = reached.bottom > source.bottom;
  for (int line = down ? source.left : source.top; line <= (down ? source.right : source.bottom); ++line) {
    const std::string& from = down ? cell(source.bottom, line).value : cell(line, source.right).value;
    const auto base = whole_number(from);
    const int end = down ? reached.bottom : reached.right;
    for (int k = (down ? source.bottom : source.right) + 1, step = 1; k <= end; ++k, ++step) {
      const int r = down ? k : line, c = down ? line : k;
      if (!valid(r, c) || !cell(r, c).editable()) continue;
      const std::string v = (flags & kFillSeries) && base ? std::to_string(*base + step) : from;
      if (set_value(r, c, v)) on_modify_cell(r, c);
    }
  }
}

}  // namespace platform::ui
