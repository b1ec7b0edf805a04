#include "mutualbardlg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ferovan/dialog_class.h"
#include "ferovan/folder_icons.h"
#include "ferovan/guards.h"
#include "ferovan/search.h"
#include "frvmutualbardlg_res.h"
#include "frvtools/converters.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "platform/com/runtime.h"
#include "ui/host.h"

namespace frvmutualbardlg {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using com::S_FALSE;
using com::S_OK;

const ui::ModuleResources& module_resources() { return frvmutualbardlg_resources(); }

int GroupColumnString(uint32_t k) {
  static constexpr int kIds[kGroups] = {103, 104, 105, 106, 107, 108, 110, 111, 112, 113, 114, 115, 116, 117, 119};
  return k >= 1 && k <= kGroups ? kIds[k - 1] : 0;
}

namespace {

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }

bool SameMember(const vs_ggatlninfo_t& a, const vs_ggatlninfo_t& b) {
  return std::memcmp(a.tlnrnr.tlnrnr, b.tlnrnr.tlnrnr, sizeof a.tlnrnr.tlnrnr) == 0 && a.zifbewgrp == b.zifbewgrp;
}

void HeaderCell(ui::Grid& grid, int col, const std::string& text) {
  grid.style_cell(0, col, [&](ui::CellStyle& s) {
    s.value = text;
    s.bold = false;
  });
}

}  // namespace

// ---- data

bool CGGADlgData::InitGroups() {
  try {
    std::vector<vs_ggainfo_t> out;
    frvtools::with_session<telvo::ITelvo>([&](telvo::ITelvo* t) {
      vs_ggainfolist_t* list = nullptr;
      const HRESULT hr = t->ggainfolist_get(&list);
      Ferovan::CAutoCoTaskMemFreeVarArray<vs_ggainfolist_t> guard(list);
      frvtools::check_call(hr);
      if (list)
        for (u_int i = 0; i < list->vs_ggainfolist_t_len; ++i)
          if (list->vs_ggainfolist_t_val[i].gr != 0) out.push_back(list->vs_ggainfolist_t_val[i]);
    });
    read_groups = groups = std::move(out);
    return true;
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    return false;
  }
}

bool CGGADlgData::InitMembers() {
  try {
    std::vector<vs_ggatlninfo_t> out;
    frvtools::with_session<telvo::ITelvo>([&](telvo::ITelvo* t) {
      vs_ggatlnsearchfilter_t filter{0, 0};
      Ferovan::SearchRange<vs_ggatlninfolistinfo_t> search(
          [&](vs_cookie_t** cookie) { return t->ggatlnsearch_begin(&filter, cookie); },
          [t](vs_cookie_t* cookie, vs_ggatlninfolistinfo_t** batch) {
            vs_ggatlnsearch_next_arg_t arg{*cookie, 10};
            return t->ggatlnsearch_next(&arg, batch);
          },
          [t](vs_cookie_t* cookie) {
            vs_bool_t* done = nullptr;
            const HRESULT hr = t->ggatlnsearch_end(cookie, &done);
            com::CoTaskMemFree(done);
            return hr;
          });
      for (auto batch : search) out.insert(out.end(), batch.begin(), batch.end());
      frvtools::check_call(search.finish());
    });
    read_members = members = std::move(out);
    return true;
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    return false;
  }
}

bool CGGADlgData::Apply() {
  bool ok = true;
  for (vs_ggainfo_t& read : read_groups) {
    auto edited = std::find_if(groups.begin(), groups.end(), [&](const vs_ggainfo_t& g) { return g.gr == read.gr; });
    if (edited == groups.end() || edited->ggamask == read.ggamask) continue;
    try {
      vs_ggainfo_t record = *edited;
      frvtools::with_session<telvo::ITelvo>([&](telvo::ITelvo* t) {
        vs_ggainfo_t* answer = nullptr;
        const HRESULT hr = t->ggainfo_set(&record, &answer);
        com::CoTaskMemFree(answer);
        frvtools::check_call(hr);
      });
      read = record;
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      ok = false;
    }
  }
  for (vs_ggatlninfo_t& read : read_members) {
    auto edited = std::find_if(members.begin(), members.end(), [&](const vs_ggatlninfo_t& m) { return SameMember(m, read); });
    if (edited == members.end() || edited->grnr == read.grnr) continue;
    try {
      vs_ggatlninfo_t record = *edited;
      frvtools::with_session<telvo::ITelvo>([&](telvo::ITelvo* t) {
        vs_bool_t* answer = nullptr;
        const HRESULT hr = t->ggatlninfo_set(&record, &answer);
        com::CoTaskMemFree(answer);
        frvtools::check_call(hr);
      });
      read = record;
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      ok = false;
    }
  }
  return ok;
}

// ---- the matrix grid

void CGGAGrid::on_initial_update() {
  allow_resizing(false, false);
  set_col_count(1 + static_cast<int>(kGroups));
  set_row_count(static_cast<int>(kGroups));
  hide_cols(0, 0);
  set_col_width(0, 80);
  set_col_width(1, 165);
  for (uint32_t k = 1; k <= kGroups; ++k) {
    const int col = static_cast<int>(k) + 1;
    HeaderCell(*this, col, ui::load_string(GroupColumnString(k)));
    set_col_width(col, 20);
  }
  HeaderCell(*this, 1, "");
  style_range({1, 0, static_cast<int>(kGroups), 1}, [](ui::CellStyle& s) { s.read_only = true; });
  style_range({1, 2, static_cast<int>(kGroups), 1 + static_cast<int>(kGroups)}, [](ui::CellStyle& s) {
    s.control = ui::CellKind::Check;
    s.valign = ui::VAlign::Center;
    s.align = ui::HAlign::Center;
    s.value.assign(1, '0');
  });
  set_current_cell(1, 2);
}

void CGGAGrid::Fill(const std::vector<vs_ggainfo_t>& groups) {
  groups_ = groups;
  set_read_only_lock(false);
  for (int row = 1; row <= static_cast<int>(kGroups); ++row) {
    set_value(row, 0, "");
    set_value(row, 1, "");
    for (uint32_t k = 1; k <= kGroups; ++k) set_value(row, static_cast<int>(k) + 1, "0");
  }
  // Row g shows group g, whatever order the service listed the groups in.
  for (const vs_ggainfo_t& g : groups_) {
    if (g.gr < 1 || g.gr > kGroups) continue;
    const int row = static_cast<int>(g.gr);
    char label[128] = {};
    Ferovan::FormatResourceString(label, sizeof label, IDS_GROUP_LABEL, g.gr);
    set_value(row, 0, std::to_string(g.gr));
    set_value(row, 1, label);
    for (uint32_t k = 1; k <= kGroups; ++k) set_value(row, static_cast<int>(k) + 1, (g.ggamask >> k) & 1 ? "0" : "1");
  }
  set_read_only_lock(true);
  needs_refill = false;
}

std::vector<vs_ggainfo_t> CGGAGrid::Stored() const {
  std::vector<vs_ggainfo_t> out = groups_;
  for (vs_ggainfo_t& g : out) {
    if (g.gr < 1 || g.gr > kGroups) continue;
    uint32_t bits = 0;
    for (uint32_t k = 1; k <= kGroups; ++k)
      if (value(static_cast<int>(g.gr), static_cast<int>(k) + 1) != "1") bits |= 1u << k;
    g.ggamask = (g.ggamask & ~kGroupBits) | bits;
  }
  return out;
}

void CGGAGrid::on_clicked_button(int, int) {
  modified = true;
  page_.set_modified();
}

// ---- the members grid

namespace {

constexpr int kMemberCols = 4;

std::vector<std::string> GroupChoices() {
  std::vector<std::string> out{""};
  for (uint32_t k = 1; k <= kGroups; ++k) out.push_back(std::to_string(k) + " ");
  return out;
}

// The group cell's value of a member: its group 1..15, else the empty entry.
std::string GroupValue(uint32_t grnr) { return grnr >= 1 && grnr <= kGroups ? std::to_string(grnr) : ""; }

ui::SortKey Key(int col, int type) { return {col, true, type == 0 ? ui::number_less : ui::text_less}; }

}  // namespace

void CGGATlnGrid::on_initial_update() {
  allow_resizing(false, false);
  set_col_count(kMemberCols);
  hide_cols(0, 0);
  const int widths[] = {80, 80, 135, 135, 80};
  for (int col = 0; col <= kMemberCols; ++col) set_col_width(col, widths[col]);
  HeaderCell(*this, 1, ui::load_string(IDS_CALL_NUMBER));
  HeaderCell(*this, 2, ui::load_string(IDS_NAME));
  HeaderCell(*this, 3, ui::load_string(IDS_TYPE));
  HeaderCell(*this, 4, ui::load_string(IDS_GROUP));
}

void CGGATlnGrid::Fill(const std::vector<vs_ggatlninfo_t>& members) {
  members_ = members;
  set_row_count(static_cast<int>(members_.size()));
  const int n = row_count();
  if (n > 0) {
    style_range({1, 0, n, 3}, [](ui::CellStyle& s) {
      s.read_only = true;
      s.text_colour = ui::sys_colour(ui::COLOR_GRAYTEXT);
    });
    style_range({1, 4, n, 4}, [](ui::CellStyle& s) {
      s.control = ui::CellKind::DropList;
      s.choices = GroupChoices();
      s.choice_index = true;
      s.valign = ui::VAlign::Center;
    });
  }
  set_read_only_lock(false);
  for (int row = 1; row <= n; ++row) {
    const vs_ggatlninfo_t& m = members_[static_cast<size_t>(row - 1)];
    char type[64] = {};
    FrvGetStringFromGGATlnTyp(type, sizeof type, m.ggatlntyp);
    set_value(row, 0, std::to_string(static_cast<unsigned>(m.zifbewgrp)));
    // The cell's user word keeps the member's place in the list, through any sort.
    style_cell(row, 0, [row](ui::CellStyle& s) { s.user = static_cast<uint32_t>(row - 1); });
    set_value(row, 1, frvtools::record_text(m.tlnrnr.tlnrnr));
    set_value(row, 2, frvtools::record_text(m.name.tlnname));
    set_value(row, 3, type);
    set_value(row, 4, GroupValue(m.grnr));
  }
  set_read_only_lock(true);
  if (n > 0) {
    ui::SortRequest request{1, n, {Key(1, 1), Key(2, 0), Key(3, 0), Key(4, 1)}};
    Grid::sort_rows(request);
    set_current_cell(1, 4);
  }
  needs_refill = false;
}

void CGGATlnGrid::sort_rows(ui::SortRequest& request) {
  const int col = request.keys.empty() ? 1 : request.keys.front().col;
  switch (col) {
    case 2: request.keys = {Key(2, 1), Key(2, 0), Key(3, 0), Key(4, 1)}; break;
    case 3: request.keys = {Key(3, 0), Key(1, 1), Key(2, 0), Key(4, 1)}; break;
    case 4: request.keys = {Key(4, 1), Key(1, 1), Key(2, 0), Key(3, 0)}; break;
    default: request.keys = {Key(1, 0), Key(1, 1), Key(3, 0), Key(4, 1)}; break;
  }
  const bool lock = read_only_lock();
  set_read_only_lock(false);
  Grid::sort_rows(request);
  set_read_only_lock(lock);
}

bool CGGATlnGrid::on_validate_cell(int, int) {
  modified = true;
  page_.set_modified();
  return true;
}

std::vector<vs_ggatlninfo_t> CGGATlnGrid::Stored() const {
  std::vector<vs_ggatlninfo_t> out;
  for (int row = 1; row <= row_count(); ++row) {
    const size_t index = cell(row, 0).user;
    if (index >= members_.size()) continue;
    vs_ggatlninfo_t m = members_[index];
    // Only a changed cell changes the group: a group outside 1..15 that shows empty stays.
    if (value(row, 4) != GroupValue(m.grnr)) m.grnr = static_cast<uint32_t>(std::atoi(value(row, 4).c_str()));
    out.push_back(m);
  }
  return out;
}

// ---- the sheet and its pages

namespace {

class CGGASheet;

class CGGAPageGroup final : public ui::PropertyPage {
 public:
  explicit CGGAPageGroup(CGGADlgData& data) : PropertyPage(own(), IDD_BARRING), data_(data), grid_(*this) {}
  CGGAGrid& Grid() { return grid_; }

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    set_icon(IDC_PAGE_ICON, own(), IDI_PAGE);
    if (grid_.attach(*this, IDC_MATRIX_GRID)) grid_.initialize();
    grid_.Fill(data_.groups);
    return true;
  }
  bool on_set_active() override {
    if (grid_.needs_refill) grid_.Fill(data_.groups);
    return true;
  }
  bool on_kill_active() override { return grid_.transfer_current_cell(); }
  bool on_apply() override {
    if (!grid_.transfer_current_cell()) return false;
    if (grid_.modified) {
      data_.groups = grid_.Stored();
      grid_.modified = false;
      grid_.needs_refill = true;
    }
    return true;
  }

 private:
  CGGADlgData& data_;
  CGGAGrid grid_;
};

class CGGAPageTln final : public ui::PropertyPage {
 public:
  explicit CGGAPageTln(CGGADlgData& data) : PropertyPage(own(), IDD_GROUPS), data_(data), grid_(*this) {}
  CGGATlnGrid& Grid() { return grid_; }

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    set_icon(IDC_PAGE_ICON, own(), IDI_PAGE);
    if (grid_.attach(*this, IDC_MEMBER_GRID)) grid_.initialize();
    grid_.Fill(data_.members);
    return true;
  }
  bool on_set_active() override {
    if (grid_.needs_refill) grid_.Fill(data_.members);
    return true;
  }
  bool on_kill_active() override { return grid_.transfer_current_cell(); }
  bool on_apply() override {
    if (!grid_.transfer_current_cell()) return false;
    if (grid_.modified) {
      data_.members = grid_.Stored();
      grid_.modified = false;
      grid_.needs_refill = true;
    }
    return true;
  }

 private:
  CGGADlgData& data_;
  CGGATlnGrid grid_;
};

class CGGASheet final : public ui::PropertySheet {
 public:
  explicit CGGASheet(CGGADlgData& data)
      : PropertySheet(ui::load_string(IDS_CAPTION)), data_(data), barring_(std::make_shared<CGGAPageGroup>(data)),
        groups_(std::make_shared<CGGAPageTln>(data)) {
    set_help_button(false);
    add_page(barring_);
    add_page(groups_);
  }
  bool Written() const { return written_; }

 protected:
  bool on_applied() override {
    ui::WaitCursor wait;
    if (!data_.Apply()) return false;
    written_ = true;
    // The matrix shows what was written at once; the members page at its next activation.
    if (barring_->is_created()) barring_->Grid().Fill(data_.groups);
    return true;
  }

 private:
  CGGADlgData& data_;
  std::shared_ptr<CGGAPageGroup> barring_;
  std::shared_ptr<CGGAPageTln> groups_;
  bool written_ = false;
};

}  // namespace

// ---- the dialog object

HRESULT CGGADialog::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvGegeneinanderAnrufsperreDialog>(this)}, riid, ppv);
}

HRESULT CGGADialog::create(com::IUnknown* outer, com::REFIID riid, void** ppv) { return create_instance(outer, riid, ppv); }

HRESULT CGGADialog::DoModal(Ferovan::HWND owner) {
  ui::ModuleScope scope(module_resources());
  {
    ui::WaitCursor wait;
    if (!data_.InitGroups() || !data_.InitMembers()) return S_FALSE;
  }
  CGGASheet sheet(data_);
  const int code = sheet.do_modal(owner);
  return Ferovan::ModalAnswer(code, sheet.Written());
}

HRESULT CGGADialog::GetGroups(vs_ggainfo_t** records, int32_t* count) {
  if (!records) return com::E_POINTER;
  const size_t n = data_.groups.size();
  *records = static_cast<vs_ggainfo_t*>(com::CoTaskMemAlloc(std::max<size_t>(n, 1) * sizeof(vs_ggainfo_t)));
  if (!*records) return S_OK;
  if (n) std::memcpy(*records, data_.groups.data(), n * sizeof(vs_ggainfo_t));
  if (count) *count = static_cast<int32_t>(n);
  return S_OK;
}

}  // namespace frvmutualbardlg
