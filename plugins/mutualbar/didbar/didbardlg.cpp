#include "didbardlg.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ferovan/dialog_class.h"
#include "ferovan/search.h"
#include "frvdidbardlg_res.h"
#include "frvtools/enumtexts.h"
#include "frvtools/record_text.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "platform/com/runtime.h"
#include "ui/host.h"

namespace frvdidbardlg {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using com::S_FALSE;
using com::S_OK;

const ui::ModuleResources& module_resources() { return frvdidbardlg_resources(); }

namespace {

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }

bool SameRecord(const vs_dwsptlninfo_t& a, const vs_dwsptlninfo_t& b) {
  return a.grnr == b.grnr && std::memcmp(&a.tlnrnr, &b.tlnrnr, sizeof a.tlnrnr) == 0 &&
         std::memcmp(&a.name, &b.name, sizeof a.name) == 0 && a.dwsptlntyp.egtyphw == b.dwsptlntyp.egtyphw &&
         a.dwsptlntyp.egtyp == b.dwsptlntyp.egtyp && a.dwsptlntyp.tatyp == b.dwsptlntyp.tatyp;
}

}  // namespace

std::string TypeText(const vs_dwsptlntyp_t& type) {
  char text[256] = {};
  if (type.egtyphw != 0)
    FrvGetStringFromEgtyphw(text, sizeof text, type.egtyphw);
  else if (type.egtyp != 0)
    FrvGetStringFromEgtyp(text, sizeof text, type.egtyp);
  else if (type.tatyp != 0)
    FrvGetStringFromTatyp(text, sizeof text, type.tatyp);
  return text;
}

// ---- data

void CDwspDlgData::ReadSubscribers() {
  read.clear();
  try {
    frvtools::as_com_error([&] {
      frvtools::TelvoSession session(0, telvo::ITelvo2::iid);
      com::ComPtr<telvo::ITelvo2> t = session.as<telvo::ITelvo2>();
      vs_dwsptlnsearchfilter_t filter{0, 0};
      Ferovan::SearchRange<vs_dwsptlninfolistinfo_t> search(
          [&](vs_cookie_t** cookie) { return t->dwsptlnsearch_begin(&filter, cookie); },
          [&t](vs_cookie_t* cookie, vs_dwsptlninfolistinfo_t** batch) {
            vs_dwsptlnsearch_next_arg_t arg{*cookie, 10};
            return t->dwsptlnsearch_next(&arg, batch);
          },
          [&t](vs_cookie_t* cookie) {
            vs_bool_t* done = nullptr;
            const HRESULT hr = t->dwsptlnsearch_end(*cookie, &done);
            com::CoTaskMemFree(done);
            return hr;
          });
      for (auto batch : search)
        for (const vs_dwsptlninfo_t& r : batch) read[static_cast<int32_t>(read.size())] = r;
      frvtools::check_call(search.finish());
      session.end();
    });
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
  }
  working = read;
}

bool CDwspDlgData::WriteChanges() {
  try {
    frvtools::as_com_error([&] {
      std::unique_ptr<frvtools::TelvoSession> session;
      com::ComPtr<telvo::ITelvo2> t;
      for (auto& [key, record] : working) {
        auto old = read.find(key);
        if (old != read.end() && SameRecord(old->second, record)) continue;
        if (!session) {
          session = std::make_unique<frvtools::TelvoSession>(0, telvo::ITelvo2::iid);
          t = session->as<telvo::ITelvo2>();
        }
        vs_dwsptlninfo_t copy = record;
        vs_bool_t* done = nullptr;
        const HRESULT hr = t->dwsptlninfo_set(&copy, &done);
        com::CoTaskMemFree(done);
        frvtools::check_call(hr);
        read[key] = record;
      }
      if (session) session->end();
    });
    return true;
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    return false;
  }
}

void CDwspDlgData::MergeGroups(const std::map<int32_t, uint32_t>& groups) {
  for (auto& [key, record] : working) {
    auto it = groups.find(key);
    if (it != groups.end() && it->second != record.grnr) record.grnr = it->second;
  }
}

// ---- the grid

namespace {

constexpr int kCols = 4;

ui::SortKey Key(int col, int type, bool ascending = true) {
  return {col, ascending, type == 0 ? ui::number_less : ui::text_less};
}

}  // namespace

void CDwspTlnGrid::on_initial_update() {
  allow_resizing(false, false);
  set_col_count(kCols);
  const int n = static_cast<int>(data_.working.size());
  set_row_count(n);
  set_read_only_lock(false);
  int row = 1;
  for (const auto& [key, record] : data_.working) set_value(row++, 0, std::to_string(key));
  hide_cols(0, 0);
  const int widths[] = {0, 50, 100, 120, 60};
  const int titles[] = {0, IDS_CALL_NUMBER, IDS_NAME, IDS_TYPE, IDS_GROUP};
  for (int col = 1; col <= kCols; ++col) {
    set_col_width(col, widths[col]);
    style_cell(0, col, [&](ui::CellStyle& s) {
      s.value = ui::load_string(titles[col]);
      s.bold = false;
    });
  }
  if (n > 0) {
    style_range({1, 0, n, 3}, [](ui::CellStyle& s) {
      s.read_only = true;
      s.text_colour = ui::sys_colour(ui::COLOR_GRAYTEXT);
    });
    style_range({1, 4, n, 4}, [](ui::CellStyle& s) {
      s.control = ui::CellKind::DropList;
      s.choices = {"0", "1", "2"};
      s.choice_index = true;
    });
  }
  set_read_only_lock(true);
}

void CDwspTlnGrid::FillRows() {
  const int n = row_count();
  set_read_only_lock(false);
  for (int row = 1; row <= n; ++row) {
    auto it = data_.working.find(std::atoi(value(row, 0).c_str()));
    if (it == data_.working.end()) continue;
    const vs_dwsptlninfo_t& r = it->second;
    set_value(row, 1, frvtools::record_text(r.tlnrnr.tlnrnr));
    set_value(row, 2, frvtools::record_text(r.name.tlnname));
    set_value(row, 3, TypeText(r.dwsptlntyp));
    set_value(row, 4, std::to_string(r.grnr));
  }
  set_read_only_lock(true);
  if (n > 0) {
    ui::SortRequest request{1, n, {Key(1, 1), Key(2, 0), Key(3, 0), Key(4, 0)}};
    Grid::sort_rows(request);
  }
}

void CDwspTlnGrid::sort_rows(ui::SortRequest& request) {
  const int col = request.keys.empty() ? 1 : request.keys.front().col;
  const bool up = request.keys.empty() || request.keys.front().ascending;
  switch (col) {
    case 2: request.keys = {Key(2, 1, up), Key(3, 1), Key(4, 0), Key(1, 0)}; break;
    case 3: request.keys = {Key(3, 1, up), Key(2, 1), Key(4, 0), Key(1, 0)}; break;
    case 4: request.keys = {Key(4, 0, up), Key(2, 1), Key(3, 1), Key(1, 0)}; break;
    default: request.keys = {Key(1, 0, up), Key(2, 1), Key(3, 1), Key(4, 0)}; break;
  }
  const bool lock = read_only_lock();
  set_read_only_lock(false);
  Grid::sort_rows(request);
  set_read_only_lock(lock);
}

bool CDwspTlnGrid::on_validate_cell(int row, int col) {
  if (col == 4 && value(row, col) != control_text()) page_.set_modified();
  return true;
}

void CDwspTlnGrid::on_clicked_button(int, int col) {
  if (col == 4) page_.set_modified();
}

void CDwspTlnGrid::CollectGroups() {
  std::map<int32_t, uint32_t> groups;
  for (int row = 1; row <= row_count(); ++row)
    groups[std::atoi(value(row, 0).c_str())] = static_cast<uint32_t>(std::atoi(value(row, 4).c_str()));
  data_.MergeGroups(groups);
}

// ---- the sheet and its page

namespace {

class CDwspTlnPage final : public ui::PropertyPage {
 public:
  explicit CDwspTlnPage(CDwspDlgData& data) : PropertyPage(own(), IDD_GROUPS), grid_(*this, data) {}

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    set_icon(IDC_PAGE_ICON, own(), IDI_PAGE);
    if (grid_.attach(*this, IDC_GRID)) grid_.initialize();
    return true;
  }
  bool on_set_active() override {
    grid_.FillRows();
    return true;
  }
  bool on_kill_active() override { return grid_.transfer_current_cell(); }
  bool on_apply() override {
    if (!grid_.transfer_current_cell()) return false;
    grid_.CollectGroups();
    return true;
  }

 private:
  CDwspTlnGrid grid_;
};

class CDwspSheet final : public ui::PropertySheet {
 public:
  CDwspSheet() : PropertySheet(ui::load_string(IDS_CAPTION)) {
    set_help_button(false);
    data_.ReadSubscribers();
    add_page(std::make_shared<CDwspTlnPage>(data_));
  }
  bool Written() const { return written_; }

 protected:
  bool on_applied() override {
    ui::WaitCursor wait;
    if (!data_.WriteChanges()) return false;
    written_ = true;
    return true;
  }

 private:
  CDwspDlgData data_;
  bool written_ = false;
};

}  // namespace

HRESULT CDwspDialog::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvDwspDialog>(this)}, riid, ppv);
}

HRESULT CDwspDialog::create(com::IUnknown* outer, com::REFIID riid, void** ppv) { return create_instance(outer, riid, ppv); }

HRESULT CDwspDialog::DoModal(Ferovan::HWND owner) {
  ui::ModuleScope scope(module_resources());
  CDwspSheet sheet;
  const int code = sheet.do_modal(owner);
  return Ferovan::ModalAnswer(code, sheet.Written());
}

}  // namespace frvdidbardlg
