#include "digitgroupsdlg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ferovan/dialog_class.h"
#include "frvdigitgroupsdlg_res.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "frvtools/tokens.h"
#include "platform/com/runtime.h"
#include "ui/host.h"

namespace frvdigitgroupsdlg {

namespace com = platform::com;
namespace ui = platform::ui;
using com::HRESULT;
using com::S_FALSE;
using com::S_OK;

const ui::ModuleResources& module_resources() { return frvdigitgroupsdlg_resources(); }

bool IdLess::operator()(const vs_id_t& a, const vs_id_t& b) const { return std::memcmp(&a, &b, 4) < 0; }

namespace {

ui::ResourceRef own() { return ui::ResourceRef{&module_resources()}; }

std::string NumberText(const vs_tlnrnr_t& n) { return std::string(n.tlnrnr, strnlen(n.tlnrnr, sizeof n.tlnrnr)); }

vs_tlnrnr_t NumberOf(const std::string& text) {
  vs_tlnrnr_t n{};
  std::memcpy(n.tlnrnr, text.data(), std::min(text.size(), sizeof n.tlnrnr));
  return n;
}

bool Same(const vs_tlnrnr_t& a, const vs_tlnrnr_t& b) { return std::memcmp(a.tlnrnr, b.tlnrnr, sizeof a.tlnrnr) == 0; }

std::string WithoutBlanks(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

}  // namespace

CZbgDlgData::CZbgDlgData(const std::vector<vs_rnrzbginfo_t>& records) {
  for (const vs_rnrzbginfo_t& r : records) {
    order.push_back(r.internid);
    stored[r.internid] = r;
    edited[r.internid] = r;
  }
}

bool CZbgDlgData::Apply() {
  bool ok = true;
  for (auto& [id, old] : stored) {
    vs_rnrzbginfo_t& now = edited[id];
    struct Field {
      vs_tlnrnr_t vs_rnrzbginfo_t::*member;
      vs_ziffbewertgrp_t group;
    };
    for (const Field f : {Field{&vs_rnrzbginfo_t::intern1rnr, VS_RNR_ZIFF_BEW_GRP_INTERN1},
                          Field{&vs_rnrzbginfo_t::amtrnr, VS_RNR_ZIFF_BEW_GRP_AMT},
                          Field{&vs_rnrzbginfo_t::fvrnr, VS_RNR_ZIFF_BEW_GRP_FVQS}}) {
      if (Same(old.*f.member, now.*f.member)) continue;
      vs_rnrzbginfo_set_arg_t arg{id, f.group, old.*f.member, now.*f.member};
      try {
        frvtools::as_com_error([&] {
          frvtools::TelvoSession session;
          vs_bool_t* done = nullptr;
          const HRESULT hr = session.telvo()->rnrzbginfo_set(&arg, &done);
          com::CoTaskMemFree(done);
          frvtools::check_call(hr);
          session.end();
        });
        old.*f.member = now.*f.member;
      } catch (const com::ComError& e) {
        FrvReportError(0, e);
        ok = false;
      }
    }
  }
  return ok;
}

// ---- the grid

void CZbgInfoGrid::on_initial_update() {
  allow_resizing(false, false);
  set_col_count(3);
  const int n = static_cast<int>(data_.order.size());
  set_row_count(n);
  const unsigned digits = digits_ >= 1 && digits_ <= 4 ? digits_ : 4;
  set_read_only_lock(false);
  for (int row = 1; row <= n; ++row) set_value(row, 0, std::to_string(row));
  hide_cols(0, 0);
  const int titles[] = {0, IDS_INTERNAL, IDS_EXCHANGE, IDS_TIE_LINE};
  for (int col = 1; col <= 3; ++col) {
    set_col_width(col, 80);
    style_cell(0, col, [&](ui::CellStyle& s) {
      s.value = ui::load_string(titles[col]);
      s.bold = false;
      if (col == 1) s.text_colour = ui::sys_colour(ui::COLOR_GRAYTEXT);
    });
  }
  if (n > 0) {
    style_range({1, 0, n, 3}, [](ui::CellStyle& s) { s.valign = ui::VAlign::Center; });
    style_range({1, 1, n, 1}, [](ui::CellStyle& s) {
      s.read_only = true;
      s.text_colour = ui::sys_colour(ui::COLOR_GRAYTEXT);
    });
    style_range({1, 2, n, 3}, [digits](ui::CellStyle& s) {
      s.control = ui::CellKind::Masked;
      s.mask_digits = static_cast<int>(digits);
    });
    set_current_cell(1, 2);
  }
  set_read_only_lock(true);
}

void CZbgInfoGrid::FillRows() {
  const int n = row_count();
  set_read_only_lock(false);
  for (int row = 1; row <= n; ++row) {
    const size_t index = static_cast<size_t>(std::atoi(value(row, 0).c_str()) - 1);
    if (index >= data_.order.size()) continue;
    const vs_rnrzbginfo_t& r = data_.edited[data_.order[index]];
    set_value(row, 1, NumberText(r.intern1rnr));
    set_value(row, 2, NumberText(r.amtrnr));
    set_value(row, 3, NumberText(r.fvrnr));
  }
  set_read_only_lock(true);
  if (n > 0) {
    ui::SortRequest request{1, n, {{1, true, ui::text_less}}};
    Grid::sort_rows(request);
  }
}

void CZbgInfoGrid::StoreRows() {
  for (int row = 1; row <= row_count(); ++row) {
    const size_t index = static_cast<size_t>(std::atoi(value(row, 0).c_str()) - 1);
    if (index >= data_.order.size()) continue;
    vs_rnrzbginfo_t& r = data_.edited[data_.order[index]];
    r.intern1rnr = NumberOf(value(row, 1));
    r.amtrnr = NumberOf(WithoutBlanks(value(row, 2)));
    r.fvrnr = NumberOf(WithoutBlanks(value(row, 3)));
  }
}

bool CZbgInfoGrid::on_validate_cell(int row, int) {
  const std::string entered = WithoutBlanks(control_text());
  const std::string internal = value(row, 1);
  if (!entered.empty() && entered != internal && frvtools::telvo_version() >= 6) {
    bool failed = false;
    const vs_rnrtypmask_t types =
        frvtools::rnrtyp_get(vs_rnrtyp_get2_arg_t{NumberOf(internal), kSpeedDialType, 0, 0, 0}, &failed, nullptr);
    if (!failed && (types.rnrtypmask & kSpeedDialType)) {
      ui::message_box(0, ui::load_string(IDS_SPEED_DIAL), ui::load_string(IDS_INPUT_ERROR),
                      ui::MB_OK | ui::MB_ICONWARNING);
      return false;
    }
  }
  page_.set_modified();
  return true;
}

// ---- the sheet and its page

namespace {

class CZbgInfoPage final : public ui::PropertyPage {
 public:
  explicit CZbgInfoPage(CZbgDlgData& data) : PropertyPage(own(), IDD_NUMBERS), grid_(*this, data) {}

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    set_icon(IDC_PAGE_ICON, own(), IDI_PAGE);
    // The masked cells take as many digits as the system's call numbers have.
    try {
      unsigned digits = 4;
      frvtools::as_com_error([&] { return FrvGetTelvoSysParam(VS_SYSPARAM_MAX_TLNRNR_LEN, &digits); });
      grid_.SetDigits(digits);
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      sheet()->end_sheet(ui::IDCANCEL);
      return true;
    }
    if (grid_.attach(*this, IDC_GRID)) grid_.initialize();
    return true;
  }
  bool on_set_active() override {
    if (!grid_.control()) return true;
    grid_.FillRows();
    return true;
  }
  bool on_kill_active() override { return grid_.transfer_current_cell(); }
  bool on_apply() override {
    if (!grid_.transfer_current_cell()) return false;
    grid_.StoreRows();
    return true;
  }

 private:
  CZbgInfoGrid grid_;
};

class CZbgSheet final : public ui::PropertySheet {
 public:
  explicit CZbgSheet(const std::vector<vs_rnrzbginfo_t>& records)
      : PropertySheet(ui::load_string(IDS_CAPTION)), data_(records) {
    set_help_button(false);
    add_page(std::make_shared<CZbgInfoPage>(data_));
  }
  bool Written() const { return written_; }

 protected:
  bool on_applied() override {
    ui::WaitCursor wait;
    if (!data_.Apply()) return false;
    written_ = true;
    return true;
  }

 private:
  CZbgDlgData data_;
  bool written_ = false;
};

}  // namespace

HRESULT CZbgDialog::query(com::REFIID riid, void** ppv) {
  return com::qi_lookup({com::qi_entry<Ferovan::IFrvZbgDialog>(this)}, riid, ppv);
}

HRESULT CZbgDialog::create(com::IUnknown* outer, com::REFIID riid, void** ppv) { return create_instance(outer, riid, ppv); }

HRESULT CZbgDialog::EditGroups(Ferovan::HWND, uint32_t count, const vs_rnrzbginfo_t* records) {
  if (count > 0 && !records) return com::E_POINTER;
  ui::ModuleScope scope(module_resources());
  CZbgSheet sheet(std::vector<vs_rnrzbginfo_t>(records, records + count));
  // The sheet has no owner window.
  const int code = sheet.do_modal(0);
  return Ferovan::ModalAnswer(code, sheet.Written());
}

}  // namespace frvdigitgroupsdlg
