#include <cstdio>

#include "frvpeerdlg/pages.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/telvo_for.h"
#include "frvtools/sysparams.h"
#include "page_util.h"
#include "ui/data_exchange.h"

namespace frvpeerdlg {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

constexpr int IDD_BW = 104, IDD_BW_REL5 = 248;
constexpr int IDC_LIMIT = 123, IDC_BY_BW = 230, IDC_BW = 209, IDC_BY_CONN = 231, IDC_CONN = 216;
constexpr int IDC_KBITS = 259, IDC_CALC = 264, IDC_LEAST_LABEL = 260, IDC_LEAST = 258, IDC_LEAST_UNIT = 263,
              IDC_MOST_LABEL = 261, IDC_MOST_UNIT = 262;
// Both generations share the first generation's topics.
const std::pair<uint32_t, uint32_t> kHelp[] = {{209, 0x806800D1}, {216, 0x806800D8}, {123, 0x8068007B}, {230, 0x806800E6}, {231, 0x806800E7}};
constexpr int IDS_ACTIVATE = 113, IDS_ACTIVATE_CAPTION = 279, IDS_TOO_MANY = 274, IDS_ERROR_CAPTION = 259;

// Whether bandwidth management is on (1) or off (0), read through `telvo`.
int feature_of(telvo::ITelvo* telvo) {
  vs_lm_t lm = VS_LM_BANDBREITENVERWALTUNG;
  vs_lminfo_t* info = nullptr;
  const com::HRESULT hr = telvo->lminfo_get(&lm, &info);
  const int on = com::SUCCEEDED(hr) && info && info->enabled == vs_bool_true ? 1 : 0;
  com::CoTaskMemFree(info);
  frvtools::check_call(hr);
  return on;
}

}  // namespace

bool ActivateBandwidthManagement(ui::Window& page, int text, int caption) {
  if (Message(page.handle(), Str(text), caption, ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES) return false;
  try {
    frvtools::as_com_error([&] {
      frvtools::TelvoSession session;
      vs_lminfo_t info{};
      info.enabled = vs_bool_true;
      info.lm = VS_LM_BANDBREITENVERWALTUNG;
      vs_bool_t* done = nullptr;
      const com::HRESULT hr = session.telvo()->lminfo_set(&info, &done);
      com::CoTaskMemFree(done);
      frvtools::check_call(hr);
      session.end();
    });
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    return false;
  }
  return true;
}

// ---- first generation

CQsigipPageBwLimit::CQsigipPageBwLimit(CQsigipSheet* sheet, uint32_t, QsigipEntry* entry)
    : QsigipPage(IDD_BW, sheet, "QsigipPageBwLimit.txt", kHelp), entry_(entry) {
  const vs_qsigipinfo3_t& r = entry_->info;
  switch (r.guetekontext) {
    case 1: check_ = 1; break;
    case 2: check_ = 1; by_bandwidth_ = false; by_connections_ = true; break;
    case 0: case 4: check_ = 0; break;
    default: check_ = 2; break;
  }
  bandwidth_ = std::to_string(r.bandbreite);
  connections_ = std::to_string(r.maxipconn);
}

void CQsigipPageBwLimit::BandwidthMode() {
  enable(IDC_CONN, false);
  set_check(IDC_BY_CONN, 0);
  enable(IDC_BW, true);
  by_bandwidth_ = true;
  by_connections_ = false;
  set_modified(true);
}

void CQsigipPageBwLimit::ConnectionsMode() {
  enable(IDC_BW, false);
  set_check(IDC_BY_BW, 0);
  enable(IDC_CONN, true);
  by_bandwidth_ = false;
  by_connections_ = true;
  set_modified(true);
}

bool CQsigipPageBwLimit::on_init_dialog() {
  loading_ = true;
  PropertyPage::on_init_dialog();
  limit_text(IDC_BW, 6);
  limit_text(IDC_CONN, 6);
  if (check_ == 2) ctl(IDC_LIMIT).style |= ui::kStyleTriState;
  set_check(IDC_LIMIT, check_);
  bool ok = true;
  try {
    frvtools::as_com_error([&] {
      frvtools::TelvoSession session;
      if (Version() < 6) {
        com::check(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_QSIGIPMAXIPCONN_VAL, &max_connections_));
      } else {
        com::ComPtr<telvo::ITelvo6> t6;
        com::check(frvtools::TelvoFor<telvo::ITelvo6>(session.telvo(), &t6));
        vs_sysparamex_get_arg_t arg{VS_SYSPARAM_MAX_QSIGIPMAXIPCONN_VAL, 1, entry_->info.bg.bgid};
        unsigned* max = nullptr;
        const com::HRESULT hr = t6->sysparamex_get(&arg, &max);
        if (com::SUCCEEDED(hr) && max) max_connections_ = *max;
        com::CoTaskMemFree(max);
        frvtools::check_call(hr);
      }
      max_known_ = true;
      const unsigned kind = entry_->info.guetekontext;
      if (kind == 4 || kind == 0) {
        set_check(IDC_BY_BW, 1);
        set_check(IDC_BY_CONN, 0);
        for (int id : {IDC_BY_BW, IDC_BY_CONN, IDC_BW, IDC_CONN}) enable(id, false);
      } else if (kind == 1) {
        set_check(IDC_BY_BW, 1);
        BandwidthMode();
      } else if (kind == 2) {
        set_check(IDC_BY_CONN, 1);
        ConnectionsMode();
      }
      com::ComPtr<telvo::ITelvo5> t5;
      com::check(frvtools::TelvoFor<telvo::ITelvo5>(session.telvo(), &t5));
      feature_ = feature_of(session.telvo());
      session.end();
    });
  } catch (const com::ComError&) {
    // The dialog page opens without its maximum and feature state.
    ok = false;
  }
  loading_ = false;
  return ok;
}

void CQsigipPageBwLimit::LimitChanged() {
  ctl(IDC_LIMIT).style &= ~ui::kStyleTriState;
  const int state = check_state(IDC_LIMIT);
  const bool on = state != 0;
  enable(IDC_BY_BW, on);
  enable(IDC_BY_CONN, on);
  enable(IDC_BW, on && by_bandwidth_);
  enable(IDC_CONN, on && by_connections_);
  if (state == 1 && feature_ == 0 && ActivateBandwidthManagement(*this, IDS_ACTIVATE, IDS_ACTIVATE_CAPTION)) feature_ = 1;
  set_modified(true);
}

void CQsigipPageBwLimit::Compute(bool from_bandwidth) {
  const auto typed = static_cast<unsigned>(Number(text(from_bandwidth ? IDC_BW : IDC_CONN)));
  vs_qsigipinfo2_t wide{};
  vs_qsigipinfo_t r{};
  ReduceQsigipRecord(r, ReduceQsigipRecordEx(wide, entry_->info));
  if (from_bandwidth) {
    r.guetekontext = 2;
    r.bandbreite = typed;
  } else {
    r.guetekontext = 1;
    r.maxipconn = typed;
  }
  r.voipcodec = entry_->info.codecinfo[0].codec;
  FrvGetTelvoQsigipBwVal(r);
  const bool was = loading_;
  loading_ = true;
  set_text(from_bandwidth ? IDC_CONN : IDC_BW, std::to_string(from_bandwidth ? r.maxipconn : r.bandbreite));
  loading_ = was;
}

bool CQsigipPageBwLimit::on_command(int id, unsigned code) {
  if (loading_) return false;
  switch (id) {
    case IDC_BY_BW:
      if (code != ui::BN_CLICKED) return false;
      BandwidthMode();
      return true;
    case IDC_BY_CONN:
      if (code != ui::BN_CLICKED) return false;
      ConnectionsMode();
      return true;
    case IDC_LIMIT:
      if (code != ui::BN_CLICKED) return false;
      LimitChanged();
      return true;
    case IDC_BW:
    case IDC_CONN:
      if (code != ui::EN_CHANGE) return false;
      // Only the edit the user types in computes; the other one only shows the result.
      if (focus() == id) {
        Compute(id == IDC_BW);
        set_modified(true);
      }
      return true;
    default:
      return false;
  }
}

void CQsigipPageBwLimit::do_data_exchange(ui::DataExchange& dx) {
  dx.text(IDC_BW, bandwidth_);
  dx.text(IDC_CONN, connections_);
  if (!dx.saving()) return;
  if (is_enabled(IDC_BW)) dx.max_chars(IDC_BW, bandwidth_, 6);
  if (is_enabled(IDC_CONN)) dx.max_chars(IDC_CONN, connections_, 6);
  const int state = check_state(IDC_LIMIT);
  vs_qsigipinfo3_t& r = entry_->info;
  r.guetekontext = state == 0 ? 4 : state == 2 ? 0 : by_connections_ ? 2 : 1;
  r.bandbreite = static_cast<unsigned>(Number(bandwidth_));
  r.maxipconn = static_cast<unsigned>(Number(connections_));
  // Without a known maximum there is nothing to compare with.
  if (max_known_ && r.maxipconn > max_connections_) {
    dx.prepare(IDC_CONN);
    ui::message_box(handle(), FormatStr(IDS_TOO_MANY, {connections_, std::to_string(max_connections_)}),
                    Str(IDS_ERROR_CAPTION), ui::MB_OK);
    dx.fail();
  }
}

// ---- second generation

QsigipPageBwLimitRel5::QsigipPageBwLimitRel5(CQsigipSheet* sheet, uint32_t, QsigipEntry* entry)
    : QsigipPage(IDD_BW_REL5, sheet, "QsigipPageBwLimit.txt", kHelp), entry_(entry) {
  const unsigned kind = entry_->info.guetekontext;
  check_ = kind == 1 ? 1 : kind == 0 || kind == 4 ? 0 : 2;
  bandwidth_ = std::to_string(entry_->info.bandbreite);
}

void QsigipPageBwLimitRel5::SetEnabling() {
  const bool on = check_state(IDC_LIMIT) == 1;
  for (int id : {IDC_BW, IDC_KBITS, IDC_CALC, IDC_LEAST_LABEL, IDC_MOST_LABEL, IDC_LEAST_UNIT, IDC_MOST_UNIT}) enable(id, on);
}

void QsigipPageBwLimitRel5::Calculate() {
  try {
    frvtools::as_com_error([&] {
      frvtools::TelvoSession session(0, telvo::ITelvo11::iid);
      auto t11 = session.as<telvo::ITelvo11>();
      vs_qsigipinfo3_t copy = entry_->info;
      copy.guetekontext = 1;
      copy.bandbreite = static_cast<unsigned>(Number(text(IDC_BW)));
      vs_qsigipinfo3_t* answer = nullptr;
      const com::HRESULT hr = t11->qsigipbw2_get(&copy, &answer);
      if (com::SUCCEEDED(hr) && answer) {
        set_text(IDC_LEAST, std::to_string(answer->minipconn));
        set_text(IDC_CONN, std::to_string(answer->maxipconn));
      }
      com::CoTaskMemFree(answer);
      frvtools::check_call(hr);
      session.end();
    });
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
  }
}

bool QsigipPageBwLimitRel5::on_init_dialog() {
  loading_ = true;
  PropertyPage::on_init_dialog();
  limit_text(IDC_BW, 6);
  if (check_ == 2) ctl(IDC_LIMIT).style |= ui::kStyleTriState;
  set_check(IDC_LIMIT, check_);
  try {
    frvtools::as_com_error([&] {
      frvtools::TelvoSession session(0, telvo::ITelvo11::iid);
      feature_ = feature_of(session.telvo());
      session.end();
    });
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
  }
  Calculate();
  SetEnabling();
  loading_ = false;
  return true;
}

bool QsigipPageBwLimitRel5::on_command(int id, unsigned code) {
  if (loading_) return false;
  if (id == IDC_CALC && code == ui::BN_CLICKED) {
    Calculate();
    return true;
  }
  if (id == IDC_LIMIT && code == ui::BN_CLICKED) {
    ctl(IDC_LIMIT).style &= ~ui::kStyleTriState;
    SetEnabling();
    if (check_state(IDC_LIMIT) == 1 && feature_ == 0 && ActivateBandwidthManagement(*this, IDS_ACTIVATE, IDS_ACTIVATE_CAPTION))
      feature_ = 1;
    set_modified(true);
    return true;
  }
  if (id == IDC_BW && code == ui::EN_CHANGE) {
    set_modified(true);
    return true;
  }
  return false;
}

void QsigipPageBwLimitRel5::do_data_exchange(ui::DataExchange& dx) {
  dx.text(IDC_BW, bandwidth_);
  if (!dx.saving()) return;
  const int state = check_state(IDC_LIMIT);
  entry_->info.guetekontext = state == 0 ? 4 : state == 2 ? 0 : 1;
  entry_->info.bandbreite = static_cast<unsigned>(Number(bandwidth_));
}

}  // namespace frvpeerdlg
