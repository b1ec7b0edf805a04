// The view's list control: columns from the folder, rows holding one item each with callback
// cells, sorting through the folder, row updates from change notifications, label editing and
// the folder's part in drawing.
#include <algorithm>
#include <cstring>
#include <utility>

#include "frvlistpane/module.h"
#include "frvlistpane/view.h"
#include "frvlistpane/view_state.h"
#include "platform/shell/constants.h"
#include "platform/system_wait.h"
#include "ui/host.h"

namespace frvlistpane {

namespace com = platform::com;
namespace sh = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::FAILED;
using com::S_OK;
using com::SUCCEEDED;

namespace {

// The list control takes one of two ids: a new one is built beside the old one.
constexpr int kListIds[2] = {1, 2};
constexpr size_t kCellText = 260;  // text buffer of one cell

// The bytes of the last item of `list` with a terminator; empty for a null or empty list.
std::vector<uint8_t> last_item(LPCITEMIDLIST list) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(list);
  const uint8_t* last = nullptr;
  for (; p && sh::item_cb(reinterpret_cast<LPCITEMIDLIST>(p)) != 0; p += sh::item_cb(reinterpret_cast<LPCITEMIDLIST>(p)))
    last = p;
  if (!last) return {};
  const uint16_t cb = sh::item_cb(reinterpret_cast<LPCITEMIDLIST>(last));
  std::vector<uint8_t> bytes(last, last + cb);
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

ui::ListRow make_row(std::vector<uint8_t> item) {
  ui::ListRow row;
  row.data = std::move(item);
  row.text_callback = true;
  row.image = ui::kImageCallback;
  return row;
}

LPCITEMIDLIST as_item(const std::vector<uint8_t>& bytes) { return reinterpret_cast<LPCITEMIDLIST>(bytes.data()); }
LPCITEMIDLIST as_item(const std::vector<uint8_t>* bytes) { return bytes ? as_item(*bytes) : nullptr; }

ui::ListViewType view_type(uint32_t style) {
  switch (style & LVS_TYPEMASK) {
    case LVS_ICON:
      return ui::ListViewType::Icon;
    case LVS_SMALLICON:
      return ui::ListViewType::SmallIcon;
    case LVS_LIST:
      return ui::ListViewType::List;
    default:
      return ui::ListViewType::Report;
  }
}

void apply_styles(ui::ListStyle& s, uint32_t style, uint32_t ex_style) {
  s.view = view_type(style);
  s.single_sel = style & LVS_SINGLESEL;
  s.show_sel_always = style & LVS_SHOWSELALWAYS;
  s.auto_arrange = style & LVS_AUTOARRANGE;
  s.edit_labels = style & LVS_EDITLABELS;
  s.align_left = style & LVS_ALIGNLEFT;
  s.no_sort_header = style & LVS_NOSORTHEADER;
  s.header_drag_drop = ex_style & LVS_EX_HEADERDRAGDROP;
  s.full_row_select = ex_style & LVS_EX_FULLROWSELECT;
  s.info_tip = ex_style & LVS_EX_INFOTIP;
}

}  // namespace

bool CShellListView::CreateControl() {
  if (!window_ || !folder_) return false;
  uint32_t style = kListWindowStyle;
  if (settings_.fFlags & sh::FWF_AUTOARRANGE) style |= LVS_AUTOARRANGE;
  if (settings_.fFlags & sh::FWF_SINGLESEL) style |= LVS_SINGLESEL;
  if (settings_.fFlags & sh::FWF_SHOWSELALWAYS) style |= LVS_SHOWSELALWAYS;
  if (settings_.fFlags & sh::FWF_ALIGNLEFT) style |= LVS_ALIGNLEFT;
  switch (settings_.ViewMode) {
    case sh::FVM_ICON:
      style |= LVS_ICON;
      break;
    case sh::FVM_SMALLICON:
      style |= LVS_SMALLICON;
      break;
    case sh::FVM_LIST:
      style |= LVS_LIST;
      break;
    case sh::FVM_DETAILS:
      style |= LVS_REPORT;
      break;
    default:
      platform::trace(ListPaneTrace(), 1, "unknown view mode: %u", settings_.ViewMode);
      settings_.ViewMode = sh::FVM_DETAILS;
      style |= LVS_REPORT;
      break;
  }
  style |= LVS_SHOWSELALWAYS;
  style &= ~style_remove_;
  style |= style_add_;
  const uint32_t ex_style = (LVS_EX_HEADERDRAGDROP & ~ex_style_remove_) | ex_style_add_;

  // The new control is built whole beside the old one, which goes only when the new one stands.
  const int id = list_ && list_->id() == kListIds[0] ? kListIds[1] : kListIds[0];
  ui::Control* control = &window_->add(id, ui::Kind::ListView);
  ui::ListControl& list = *control->list;
  apply_styles(list.style, style, ex_style);

  ComPtr<com::IStream> stream;
  int stored_count = 0;
  std::vector<int> widths, order;
  bool stored = false;
  if (SUCCEEDED(OpenStream(kStgmRead, stream.put())) && stream)
    stored = ReadColumnState(stream.get(), &stored_count, widths, order) == S_OK;

  SystemScope scope(system_.get());
  Ferovan::LVCOLUMNA column{};
  char text[200];
  int count = 0;
  for (;; ++count) {
    text[0] = '\0';
    column.pszText = text;
    column.cchTextMax = sizeof text;
    if (folder_->GetListViewColumn(count, &column) != S_OK) break;
    text[sizeof text - 1] = '\0';
    ui::ListColumn c;
    if (column.mask & Ferovan::LVCF_TEXT) c.text = text;
    if (column.mask & Ferovan::LVCF_FMT) c.fmt = static_cast<unsigned>(column.fmt) & 3;
    if (column.mask & Ferovan::LVCF_WIDTH) c.width = column.cx;
    list.insert_column(count, std::move(c));
  }
  if (count == 0) {
    // Nothing to show: the new control goes and the old one (if any) stays the view's.
    platform::trace(ListPaneTrace(), 1, "CShellListView::CreateControl(): no columns");
    window_->remove(id);
    return false;
  }
  if (stored) ApplyColumnState(list, stored_count, widths, order);

  Ferovan::HIMAGELIST images = nullptr;
  if (SUCCEEDED(folder_->CreateImageList(&images, Ferovan::kImageListSmall)) && images)
    list.small_images.reset(images);
  images = nullptr;
  if (SUCCEEDED(folder_->CreateImageList(&images, Ferovan::kImageListLarge)) && images)
    list.normal_images.reset(images);

  ui::Control* old = list_;
  // A list made again (a refresh, a changed folder) keeps the order a person chose and the rows
  // they selected, by their items; a new folder's list starts by the first column, unmarked.
  std::vector<std::vector<uint8_t>> selected;
  int focused = -1;
  if (old && old->list) selected = SelectedItems(*old->list, &focused);
  if (!old || sort_column_ >= count) {
    sort_column_ = 0;
    sort_direction_ = 1;
    sort_marked_ = false;
  }
  const uint32_t old_style = list_style_, old_ex_style = list_ex_style_;
  const int old_count = column_count_;
  list_ = control;
  list_style_ = style;
  list_ex_style_ = ex_style;
  column_count_ = count;
  if (sort_marked_) MarkSortColumn(list, -1);
  kept_selection_ = std::move(selected);
  kept_focus_ = focused;
  // A read the person cancelled leaves the list made before, with what it showed.
  if (!FillList() && platform::action_cancelled() && old && old->list && old->list->count() > 0) {
    list_ = old;
    list_style_ = old_style;
    list_ex_style_ = old_ex_style;
    column_count_ = old_count;
    window_->remove(id);
    return true;
  }
  if (old) window_->remove(old->id());
  UpdateToolbarButtons();
  return true;
}

std::vector<std::vector<uint8_t>> CShellListView::SelectedItems(const ui::ListControl& control, int* focused) {
  std::vector<std::vector<uint8_t>> items;
  for (int i = control.next_selected(-1); i >= 0; i = control.next_selected(i)) {
    if (focused && (control.item_state(i) & ui::LVIS_FOCUSED)) *focused = static_cast<int>(items.size());
    items.push_back(control.row(i).data);
  }
  return items;
}

void CShellListView::Reselect(ui::ListControl& control, const std::vector<std::vector<uint8_t>>& items, int focused) {
  if (items.empty() || control.count() == 0) return;
  // The rows by their items, so that a long list with a long selection is searched once.
  std::vector<int> rows(static_cast<size_t>(control.count()));
  for (int i = 0; i < control.count(); ++i) rows[static_cast<size_t>(i)] = i;
  auto less = [&control](int a, int b) { return control.row(a).data < control.row(b).data; };
  std::sort(rows.begin(), rows.end(), less);
  for (size_t k = 0; k < items.size(); ++k) {
    auto at = std::lower_bound(rows.begin(), rows.end(), items[k],
                               [&control](int r, const std::vector<uint8_t>& item) { return control.row(r).data < item; });
    if (at == rows.end() || control.row(*at).data != items[k]) continue;
    const unsigned state = ui::LVIS_SELECTED | (static_cast<int>(k) == focused ? ui::LVIS_FOCUSED : 0u);
    control.set_item_state(*at, state, state);
  }
}

void CShellListView::MarkSortColumn(ui::ListControl& control, int previous) {
  if (previous >= 0 && previous != sort_column_ && previous < control.column_count()) {
    ui::ListColumn& old = control.column(previous);
    old.fmt &= ~(ui::HDF_BITMAP | ui::HDF_BITMAP_ON_RIGHT);
    old.bitmap = 0;
  }
  if (sort_column_ < 0 || sort_column_ >= control.column_count()) return;
  ui::ListColumn& sorted = control.column(sort_column_);
  sorted.fmt |= ui::HDF_BITMAP | ui::HDF_BITMAP_ON_RIGHT;
  sorted.bitmap = sort_direction_ > 0 ? IDB_SORT_UP : IDB_SORT_DOWN;
}

bool CShellListView::FillList() {
  ui::ListControl* control = list();
  if (!control || !folder_) return false;
  ui::WaitCursor wait;
  ComPtr<sh::IEnumIDList> items;
  if (FAILED(folder_->EnumObjects(window_ ? window_->handle() : 0, sh::SHCONTF_FOLDERS | sh::SHCONTF_NONFOLDERS,
                                  items.put())))
    return false;
  // The rows selected stay selected, by their items (those the list was made again for, when
  // it was).
  std::vector<std::vector<uint8_t>> selected = std::move(kept_selection_);
  int focused = std::exchange(kept_focus_, -1);
  kept_selection_.clear();
  // The items are read whole before the list changes: a read the person cancelled in the box of
  // a wait for the system keeps what the list showed.
  std::vector<std::vector<uint8_t>> read;
  if (items) {
    constexpr sh::ULONG kBatch = 30;
    sh::LPITEMIDLIST batch[kBatch];
    for (;;) {
      sh::ULONG fetched = 0;
      if (FAILED(items->Next(kBatch, batch, &fetched)) || fetched == 0) break;
      if (fetched > kBatch) fetched = kBatch;
      for (sh::ULONG i = 0; i < fetched; ++i) {
        const size_t size = sh::idlist_size(batch[i]);
        if (size != 0) {
          const auto* bytes = reinterpret_cast<const uint8_t*>(batch[i]);
          read.emplace_back(bytes, bytes + size);
        }
        Ferovan::ShellFree(batch[i]);
      }
    }
  }
  if (platform::action_cancelled()) return false;  // the list keeps what it showed
  if (selected.empty()) selected = SelectedItems(*control, &focused);
  control->delete_all();
  ForgetCells();
  for (auto& item : read) control->insert_item(control->count(), make_row(std::move(item)));
  SortRows();
  Reselect(*control, selected, focused);
  return true;
}

int CShellListView::CompareRows(LPCITEMIDLIST a, LPCITEMIDLIST b) {
  const HRESULT hr = folder_->CompareIDs(sort_column_, a, b);
  // A failed comparison leaves the two rows as they are.
  if (FAILED(hr)) return 0;
  return sh::compare_result(hr) * sort_direction_;
}

void CShellListView::SortRows() {
  ui::ListControl* control = list();
  if (!control || !folder_) return;
  SystemScope scope(system_.get());
  const int n = control->count();
  auto item = [control](int i) { return as_item(control->row(i).data); };
  // A folder that makes one sort key per row is asked once for all of them; the rows are then
  // compared by their keys. Without keys (or where making them fails) the folder compares pairs.
  std::vector<Ferovan::FrvSortKey> keys;
  ComPtr<Ferovan::IFrvSortKeys> keyed;
  if (n > 1 && SUCCEEDED(folder_->QueryInterface(Ferovan::IFrvSortKeys::iid, keyed.put_void())) && keyed) {
    std::vector<LPCITEMIDLIST> items(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) items[static_cast<size_t>(i)] = item(i);
    keys.resize(items.size());
    if (keyed->GetSortKeys(sort_column_, static_cast<uint32_t>(n), items.data(), keys.data()) != S_OK) keys.clear();
  }
  auto compare = [&](int a, int b) {
    if (keys.empty()) return CompareRows(item(a), item(b));
    const auto order = keys[static_cast<size_t>(a)] <=> keys[static_cast<size_t>(b)];
    return (order < 0 ? -1 : order > 0 ? 1
                                       : 0) *
           sort_direction_;
  };
  // The rows as they stand fall into runs that are in order, or in strictly reverse order (a
  // list sorted the other way), found with about one comparison per row; a list already in
  // order is left as it is. The runs are then merged pairwise, which asks the folder for few
  // comparisons where the rows come nearly in order (as most folders list them).
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  std::vector<int> ends;  // where each run ends (exclusive)
  bool reversed = false;
  for (int start = 0; start < n;) {
    int end = start + 1;
    if (end < n) {
      const bool down = compare(end, end - 1) < 0;
      for (++end; end < n && (compare(end, end - 1) < 0) == down;) ++end;
      if (down) {
        std::reverse(order.begin() + start, order.begin() + end);
        reversed = true;
      }
    }
    ends.push_back(end);
    start = end;
  }
  if (ends.size() <= 1 && !reversed) return;
  // A stable merge: on equal rows the earlier run's row comes first.
  auto less = [&](int a, int b) { return compare(a, b) < 0; };
  std::vector<int> merged(order.size());
  while (ends.size() > 1) {
    std::vector<int> next;
    for (size_t r = 0; r < ends.size(); r += 2) {
      const int begin = r == 0 ? 0 : ends[r - 1];
      if (r + 1 == ends.size()) {
        next.push_back(ends[r]);
        break;
      }
      const int middle = ends[r], last = ends[r + 1];
      std::merge(order.begin() + begin, order.begin() + middle, order.begin() + middle, order.begin() + last,
                 merged.begin() + begin, less);
      std::copy(merged.begin() + begin, merged.begin() + last, order.begin() + begin);
      next.push_back(last);
    }
    ends = std::move(next);
  }
  control->reorder(order);
}

int CShellListView::FindRow(LPCITEMIDLIST absolute) {
  ui::ListControl* control = list();
  if (!control || control->count() == 0 || !absolute) return -1;
  // The absolute list is the folder's list followed by the row's one item.
  const size_t folder_size = sh::idlist_size(folder_list_.list());
  const size_t prefix = folder_size ? folder_size - 2 : 0;
  const size_t total = sh::idlist_size(absolute);
  if (total <= prefix + 2) return -1;
  const auto* bytes = reinterpret_cast<const uint8_t*>(absolute);
  if (prefix && std::memcmp(bytes, folder_list_.list(), prefix) != 0) return -1;
  const size_t rest = total - prefix;
  for (int i = 0; i < control->count(); ++i) {
    const auto& data = control->row(i).data;
    if (data.size() == rest && std::memcmp(data.data(), bytes + prefix, rest) == 0) return i;
  }
  return -1;
}

bool CShellListView::AddItem(LPCITEMIDLIST absolute) {
  ui::ListControl* control = list();
  if (!control) return false;
  std::vector<uint8_t> item = last_item(absolute);
  if (item.empty()) return false;
  int index = control->count();
  if (sorted_insert_ && folder_) {
    SystemScope scope(system_.get());
    for (int i = 0; i < control->count(); ++i) {
      if (CompareRows(as_item(item), as_item(control->row(i).data)) < 0) {
        index = i;
        break;
      }
    }
  }
  control->insert_item(index, make_row(std::move(item)));
  return true;
}

bool CShellListView::RemoveItem(LPCITEMIDLIST absolute) {
  const int row = FindRow(absolute);
  if (row < 0) return false;
  if (!list()->delete_item(row)) {
    platform::trace(ListPaneTrace(), 1, "ListView_DeleteItem() failed");
    return false;
  }
  UpdateToolbarButtons();  // the row may have been the selection
  return true;
}

bool CShellListView::RenameItem(LPCITEMIDLIST old_absolute, LPCITEMIDLIST new_absolute) {
  const int row = FindRow(old_absolute);
  if (row < 0) return false;
  std::vector<uint8_t> item = last_item(new_absolute);
  if (item.empty()) {
    platform::trace(ListPaneTrace(), 1, "ListView_SetItem() failed");
    return false;
  }
  // The row keeps its place and state; only its item changes.
  ui::ListControl& control = *list();
  ui::ListRow replaced = control.row(row);
  replaced.data = std::move(item);
  control.delete_item(row);
  control.insert_item(row, std::move(replaced));
  return true;
}

bool CShellListView::RedrawItem(LPCITEMIDLIST absolute) {
  // The row's cells are asked afresh at the next drawing.
  ForgetCells();
  return FindRow(absolute) >= 0;
}

bool CShellListView::GetSelectedPidls(std::vector<LPCITEMIDLIST>& out) {
  out.clear();
  ui::ListControl* control = list();
  if (!control) return true;
  out.reserve(static_cast<size_t>(control->count()));
  for (int i = control->next_selected(-1); i >= 0; i = control->next_selected(i)) out.push_back(as_item(control->row(i).data));
  return true;
}

void CShellListView::SelectAll() {
  ui::ListControl* control = list();
  // (A list of single selection keeps its one row.)
  if (!control || control->style.single_sel) return;
  for (int i = 0; i < control->count(); ++i) control->set_item_state(i, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  UpdateToolbarButtons();
}

HRESULT CShellListView::EditItemLabel(LPCITEMIDLIST item) {
  ui::ListControl* control = list();
  if (!control || control->count() == 0 || !item) return com::E_FAIL;
  const Ferovan::CPidl wanted(item);
  for (int i = 0; i < control->count(); ++i) {
    if (wanted.IsEqual(as_item(control->row(i).data))) {
      // The row whose name is edited is the one selected (a new folder's, say), so that the
      // keys and commands after the edit act on it.
      control->select_only(i);
      control->begin_label_edit(i);
      return S_OK;
    }
  }
  return com::E_FAIL;
}

void CShellListView::SetViewMode(unsigned command) {
  uint32_t mode = sh::FVM_DETAILS;
  uint32_t type = LVS_REPORT;
  switch (command) {
    case ID_VIEW_LARGEICONS:
      mode = sh::FVM_ICON;
      type = LVS_ICON;
      break;
    case ID_VIEW_SMALLICONS:
      mode = sh::FVM_SMALLICON;
      type = LVS_SMALLICON;
      break;
    case ID_VIEW_LIST:
      mode = sh::FVM_LIST;
      type = LVS_LIST;
      break;
    default:
      break;
  }
  settings_.ViewMode = mode;
  if (list() && (list_style_ & LVS_TYPEMASK) != type) {
    list_style_ = (list_style_ & ~LVS_TYPEMASK) | type;
    list()->style.view = view_type(list_style_);
  }
}

void CShellListView::OnColumnClick(int column) {
  ui::ListControl* control = list();
  if (!control || column < 0 || column >= control->column_count()) return;
  const int previous = sort_column_;
  if (column == sort_column_) {
    sort_direction_ = -sort_direction_;
  } else {
    sort_column_ = column;
    sort_direction_ = 1;
  }
  SortRows();
  sort_marked_ = true;
  MarkSortColumn(*control, previous);
}

intptr_t CShellListView::OnBeginLabelEdit(const ui::NotifyLabel& n) {
  if (!folder_ || !n.data) return 1;
  LPCITEMIDLIST item = as_item(n.data);
  sh::ULONG attributes = sh::SFGAO_CANRENAME;
  SystemScope scope(system_.get());
  if (FAILED(folder_->GetAttributesOf(1, &item, &attributes)) || !(attributes & sh::SFGAO_CANRENAME)) return 1;
  label_editing_ = true;
  return 0;
}

intptr_t CShellListView::OnEndLabelEdit(const ui::NotifyLabel& n) {
  if (!folder_ || !n.text || !n.data) {
    label_editing_ = false;
    return 0;
  }
  // Labels are UTF-8 in the control; the folder takes UTF-16.
  const std::u16string name = com::utf8_to_utf16(*n.text);
  SystemScope scope(system_.get());
  const HRESULT hr = folder_->SetNameOf(window_ ? window_->handle() : 0, as_item(n.data), name.c_str(),
                                        sh::SHGDN_INFOLDER, nullptr);
  // A name the folder refused (it said why) leaves the edit open for another.
  label_editing_ = FAILED(hr);
  return SUCCEEDED(hr) ? 1 : 0;
}

intptr_t CShellListView::OnCustomDraw(const ui::NotifyCustomDraw& n) {
  if (!folder2_) return 0;
  auto& out = const_cast<ui::NotifyCustomDraw&>(n);
  Ferovan::NMLVCUSTOMDRAW draw;
  draw.hwndFrom = n.from;
  draw.code = static_cast<uint32_t>(n.code);
  draw.dwDrawStage = n.stage;
  draw.dwItemSpec = static_cast<uintptr_t>(n.item < 0 ? 0 : n.item);
  draw.lItemlParam = reinterpret_cast<LPARAM>(as_item(n.data));
  draw.uItemState = (list() && n.item >= 0 && n.item < list()->count()) ? list()->item_state(n.item) : 0;
  draw.clrText = n.text_colour;
  draw.clrTextBk = n.back_colour;
  draw.iSubItem = n.subitem;
  SystemScope scope(system_.get());
  intptr_t result = ui::CDRF_DODEFAULT;
  auto finish = [&](intptr_t answer) {
    out.text_colour = draw.clrText;
    out.back_colour = draw.clrTextBk;
    out.bold = draw.lfWeight >= Ferovan::FW_BOLD;
    out.italic = draw.lfItalic;
    out.rule = draw.fDrawRule;
    return answer;
  };
  if (n.stage == ui::CDDS_PREPAINT) {
    return folder2_->OnCustomDraw(&draw, nullptr, &result) == S_OK ? finish(result) : ui::CDRF_NOTIFYITEMDRAW;
  }
  LPCITEMIDLIST item = as_item(n.data);
  if (n.stage == ui::CDDS_ITEMPREPAINT) {
    if (folder2_->OnCustomDraw(&draw, item, &result) == S_OK) return finish(result);
    if (folder3_ && SUCCEEDED(folder3_->GetSubItemColors(item, n.item, n.subitem, draw.uItemState, &draw.clrText,
                                                         &draw.clrTextBk)))
      return finish(ui::CDRF_NEWFONT);
    if (SUCCEEDED(folder2_->GetItemColors(item, n.subitem, &draw.clrText, &draw.clrTextBk)))
      return finish(ui::CDRF_NEWFONT);
    return 0;
  }
  return folder2_->OnCustomDraw(&draw, item, &result) == S_OK ? finish(result) : 0;
}

CShellListView::AnsweredRow* CShellListView::HeldRow(int row, const std::vector<uint8_t>& item) {
  if (row < 0 || static_cast<size_t>(row) >= answered_.size()) return nullptr;
  AnsweredRow& held = answered_[static_cast<size_t>(row)];
  if (!held.held || held.item_size != item.size() ||
      std::memcmp(answered_bytes_.data() + held.item_at, item.data(), item.size()) != 0)
    return nullptr;
  return &held;
}

void CShellListView::KeepText(AnsweredCell& cell, std::string_view text) {
  cell.at = static_cast<uint32_t>(answered_bytes_.size());
  cell.size = static_cast<uint32_t>(text.size()) & 0x7FFFFFFFu;
  cell.answered = 1;
  answered_bytes_.append(text);
}

void CShellListView::KeptTexts(const ui::NotifyCacheHint& n) {
  ui::ListControl* control = list();
  if (!control || n.columns <= 0) return;
  const int from = std::max(n.from, 0), to = std::min(n.to, control->count() - 1);
  const auto columns = static_cast<size_t>(n.columns);
  for (int r = from; r <= to; ++r) {
    const AnsweredRow* held = HeldRow(r, control->row(r).data);
    if (!held) continue;
    const size_t at = static_cast<size_t>(r - n.from) * columns;
    for (size_t c = 0; c < columns && c < held->cells && at + c < n.kept->size(); ++c)
      if (const AnsweredCell& cell = answered_cells_[held->first_cell + c]; cell.answered)
        (*n.kept)[at + c] = HeldText(cell);
  }
}

void CShellListView::AskRows(int from, int to) {
  ui::ListControl* control = list();
  if (!control || !folder_) return;
  from = std::max(from, 0);
  to = std::min(to, control->count() - 1);
  if (from > to) return;
  if (answered_.size() < static_cast<size_t>(control->count())) answered_.resize(static_cast<size_t>(control->count()));
  const size_t columns = static_cast<size_t>(std::clamp(column_count_, 1, 0xFFFF));
  // The rows not held yet, each with room for its cells.
  std::vector<int> rows;
  std::vector<LPCITEMIDLIST> items;
  const auto wanted = static_cast<size_t>(to - from + 1);
  rows.reserve(wanted);
  items.reserve(wanted);
  if (const size_t need = answered_cells_.size() + wanted * columns; need > answered_cells_.capacity())
    answered_cells_.reserve(std::max(need, 2 * answered_cells_.capacity()));
  // Room for the items and a short text per cell.
  if (const size_t need = answered_bytes_.size() + wanted * (32 + 16 * columns); need > answered_bytes_.capacity())
    answered_bytes_.reserve(std::max(need, 2 * answered_bytes_.capacity()));
  for (int r = from; r <= to; ++r) {
    const std::vector<uint8_t>& data = control->row(r).data;
    if (HeldRow(r, data)) continue;
    AnsweredRow& held = answered_[static_cast<size_t>(r)];
    held.item_at = static_cast<uint32_t>(answered_bytes_.size());
    held.item_size = static_cast<uint32_t>(data.size());
    answered_bytes_.append(reinterpret_cast<const char*>(data.data()), data.size());
    held.first_cell = static_cast<uint32_t>(answered_cells_.size());
    held.cells = static_cast<uint16_t>(columns);
    held.has_image = false;
    held.held = true;
    answered_cells_.resize(answered_cells_.size() + columns);
    rows.push_back(r);
    items.push_back(as_item(data));
  }
  if (rows.empty()) return;
  const auto id = static_cast<uintptr_t>(list_->id());
  SystemScope scope(system_.get());
  struct Sink final : Ferovan::FrvRowCellSink {
    CShellListView& view;
    const std::vector<int>& rows;
    Sink(CShellListView& v, const std::vector<int>& r) : view(v), rows(r) {}
    AnsweredRow& row(uint32_t k) { return view.answered_[static_cast<size_t>(rows[k])]; }
    void cell(uint32_t k, int column, std::string_view text) override {
      if (k >= rows.size() || column < 0 || static_cast<size_t>(column) >= row(k).cells) return;
      view.KeepText(view.answered_cells_[row(k).first_cell + static_cast<size_t>(column)], text);
    }
    void image(uint32_t k, int image) override {
      if (k >= rows.size()) return;
      row(k).image = image;
      row(k).has_image = true;
    }
  } sink(*this, rows);
  if (row_cells_ && SUCCEEDED(row_cells_->GetRowCells(static_cast<uint32_t>(items.size()), items.data(),
                                                      static_cast<int>(columns), kCellText, id, &sink)))
    return;
  char text[kCellText];
  for (size_t k = 0; k < rows.size(); ++k)
    for (size_t column = 0; column < columns; ++column) {
      // The first cell is drawn with the row's image: the two are asked in one call.
      Ferovan::LVITEMA item;
      text[0] = '\0';
      item.mask = Ferovan::LVIF_TEXT | (column == 0 ? Ferovan::LVIF_IMAGE : 0);
      item.iItem = rows[k];
      item.iSubItem = static_cast<int>(column);
      item.pszText = text;
      item.cchTextMax = sizeof text;
      item.lParam = reinterpret_cast<LPARAM>(items[k]);
      // Only answers are kept: a failed cell is asked again when it is wanted.
      if (FAILED(folder_->GetListViewItem(items[k], &item, id))) continue;
      text[sizeof text - 1] = '\0';
      sink.cell(static_cast<uint32_t>(k), static_cast<int>(column), text);
      if (column == 0) sink.image(static_cast<uint32_t>(k), item.iImage);
    }
}

intptr_t CShellListView::OnNotify(int, const ui::NotifyBase& block) {
  if (!list_ || block.from != list_->handle()) return 0;
  // What a person does in the list (a key, a double click, a label edit, a drag) may change what
  // a row shows; asking for cells, focus, selection and sorting do not.
  switch (block.code) {
    case ui::LVN_GETDISPINFOA:
    case ui::LVN_ODCACHEHINT:
    case ui::NM_CUSTOMDRAW:
    case ui::LVN_GETINFOTIPA:
    case ui::NM_SETFOCUS:
    case ui::NM_KILLFOCUS:
    case ui::NM_CLICK:
    case ui::LVN_ITEMCHANGED:
    case ui::LVN_DELETEITEM:
    case ui::LVN_DELETEALLITEMS:
    case ui::LVN_BEGINLABELEDITA:
    case ui::LVN_COLUMNCLICK:
      break;
    default:
      ForgetCells();
  }
  switch (block.code) {
    case ui::LVN_GETDISPINFOA: {
      auto& n = const_cast<ui::NotifyDispInfo&>(dynamic_cast<const ui::NotifyDispInfo&>(block));
      if (!folder_ || !n.data) return 0;
      const bool want_text = (n.mask & ui::LVIF_TEXT) && n.subitem >= 0, want_image = n.mask & ui::LVIF_IMAGE;
      AnsweredRow* held = HeldRow(n.item, *n.data);
      // A row is drawn, mirrored and pictured whole: its first asked cell asks all of them.
      const bool row_asked = !held;
      if (!held) {
        AskRows(n.item, n.item);
        held = HeldRow(n.item, *n.data);
      }
      const auto sub = static_cast<size_t>(n.subitem);
      AnsweredCell* cell = held && want_text && sub < held->cells ? &answered_cells_[held->first_cell + sub] : nullptr;
      if (held && (!want_text || (cell && cell->answered)) && (!want_image || held->has_image)) {
        if (want_text) n.kept = HeldText(*cell);
        if (want_image) n.image = held->image;
        return 0;
      }
      // The row's cells were just asked: what failed then is not asked twice in one go.
      if (held && row_asked && (!want_text || sub < held->cells)) return 0;
      // A cell the folder failed (asked again each time), or one outside the row's columns.
      char text[kCellText] = "";
      Ferovan::LVITEMA item;
      item.mask = (n.mask & ui::LVIF_TEXT ? Ferovan::LVIF_TEXT : 0) | (want_image ? Ferovan::LVIF_IMAGE : 0);
      item.iItem = n.item;
      item.iSubItem = n.subitem;
      item.pszText = text;
      item.cchTextMax = sizeof text;
      item.lParam = reinterpret_cast<LPARAM>(as_item(n.data));
      SystemScope scope(system_.get());
      if (SUCCEEDED(folder_->GetListViewItem(as_item(n.data), &item, static_cast<uintptr_t>(block.id)))) {
        text[sizeof text - 1] = '\0';
        if (n.mask & ui::LVIF_TEXT) n.text = text;
        if (want_image) n.image = item.iImage;
        if (cell) KeepText(*cell, n.text);
        if (held && want_image) held->image = item.iImage, held->has_image = true;
      }
      return 0;
    }
    case ui::LVN_ODCACHEHINT: {
      const auto& n = dynamic_cast<const ui::NotifyCacheHint&>(block);
      AskRows(n.from, n.to);
      if (n.kept) KeptTexts(n);
      return 0;
    }
    case ui::LVN_DELETEITEM:
      return 0;  // the row's item goes with the row
    case ui::LVN_COLUMNCLICK:
      OnColumnClick(dynamic_cast<const ui::NotifyListView&>(block).subitem);
      return 0;
    case ui::LVN_BEGINLABELEDITA:
      return OnBeginLabelEdit(dynamic_cast<const ui::NotifyLabel&>(block));
    case ui::LVN_ENDLABELEDITA:
      return OnEndLabelEdit(dynamic_cast<const ui::NotifyLabel&>(block));
    case ui::LVN_GETINFOTIPA: {
      auto& n = const_cast<ui::NotifyLabel&>(dynamic_cast<const ui::NotifyLabel&>(block));
      if (!folder4_ || !n.data) return 0;
      char tip[1024] = "";
      SystemScope scope(system_.get());
      if (SUCCEEDED(folder4_->GetInfoTip(as_item(n.data), tip, sizeof tip))) {
        tip[sizeof tip - 1] = '\0';
        n.text = tip;
      }
      return 0;
    }
    case ui::NM_CUSTOMDRAW:
      return OnCustomDraw(dynamic_cast<const ui::NotifyCustomDraw&>(block));
    case ui::LVN_BEGINDRAG:
      OnBeginDrag();
      return 0;
    case ui::NM_CLICK:
      UpdateToolbarButtons();
      return 0;
    case ui::NM_DBLCLK: {
      SystemScope scope(system_.get());
      DoContextMenu(nullptr, true);
      return 0;
    }
    case ui::NM_SETFOCUS:
      if (!destroying_) {
        platform::trace(ListPaneTrace(), 3, "%p: OnSetFocus", static_cast<void*>(this));
        if (browser_) browser_->OnViewWindowActive(static_cast<Ferovan::IFrvShellView*>(this));
      }
      return 0;
    case ui::NM_KILLFOCUS:
      if (!destroying_) platform::trace(ListPaneTrace(), 3, "%p: OnKillFocus", static_cast<void*>(this));
      return 0;
    default:
      return 0;
  }
}

}  // namespace frvlistpane
