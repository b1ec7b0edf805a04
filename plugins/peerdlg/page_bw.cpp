#include <cstdio>

#include "frvpeerdlg/pages.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "frvtools/telvo_for.h"
#include "page_util.h"
#include "ui/data_exchange.h"

namespace frvpeerdlg {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

constexpr int IDD_BW = 104, IDD_BW_REL5 = 248, IDD_WIZ_BW = 247;
// Controls the second generation has under the same ids in the sheet and the wizard.
constexpr int IDC_KBITS = 259, IDC_CALC = 264, IDC_LEAST_LABEL = 260, IDC_LEAST = 258, IDC_LEAST_UNIT = 263,
              IDC_MOST_LABEL = 261, IDC_MOST_UNIT = 262;

const BwPageIds kSheetIds{123, 230, 209, 231, 216, 113, 279, 274, 259};
const BwPageIds kWizardIds{234, 261, 217, 262, 212, 260, 261, 258, 255};

// The topics of both generations: the first generation's template and controls.
const std::pair<uint32_t, uint32_t> kHelp[] = {
    {209, 0x80680000 + 209}, {216, 0x80680000 + 216}, {123, 0x80680000 + 123}, {230, 0x80680000 + 230},
    {231, 0x80680000 + 231}};
const std::pair<uint32_t, uint32_t> kWizardHelp[] = {
    {217, 0x80F70000 + 217}, {212, 0x80F70000 + 212}, {234, 0x80F70000 + 234}, {261, 0x80F70000 + 261},
    {262, 0x80F70000 + 262}};
const std::pair<uint32_t, uint32_t> kWizardHelp2[] = {
    {217, 0x80F70000 + 217}, {212, 0x80F70000 + 212}, {234, 0x80F70000 + 234}};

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

bool ActivateBandwidthManagement(QsigipPage& page, int text, int caption) {
  if (ui::message_box(page.handle(), ui::load_string(page.module(), text), ui::load_string(page.module(), caption),
                      ui::MB_YESNO | ui::MB_ICONWARNING) != ui::IDYES)
    return false;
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
    : CQsigipPageBwLimit(Res(), IDD_BW, kSheetIds, "QsigipPageBwLimit.txt", kHelp, entry, false) {
  (void)sheet;
}

CQsigipPageBwLimit::CQsigipPageBwLimit(ui::ResourceRef module, int template_id, const BwPageIds& ids, const char* topic,
                                       HelpMap map, QsigipEntry* entry, bool wizard)
    : QsigipPage(module, template_id, nullptr, topic, map), ids_(ids), wizard_(wizard), entry_(entry) {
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
  enable(ids_.connections, false);
  set_check(ids_.by_connections, 0);
  enable(ids_.bandwidth, true);
  by_bandwidth_ = true;
  by_connections_ = false;
  set_modified(true);
}

void CQsigipPageBwLimit::ConnectionsMode() {
  enable(ids_.bandwidth, false);
  set_check(ids_.by_bandwidth, 0);
  enable(ids_.connections, true);
  by_bandwidth_ = false;
  by_connections_ = true;
  set_modified(true);
}

bool CQsigipPageBwLimit::on_init_dialog() {
  PropertyPage::on_init_dialog();
  return Open();
}

bool CQsigipPageBwLimit::Open() {
  loading_ = true;
  limit_text(ids_.bandwidth, 6);
  limit_text(ids_.connections, 6);
  if (check_ == 2) ctl(ids_.limit).style |= ui::kStyleTriState;
  set_check(ids_.limit, check_);
  bool ok = true;
  // The dialog's page opens in one guarded block; the wizard's shows every error and goes on.
  auto guarded = [&](auto&& step) {
    try {
      frvtools::as_com_error(step);
      return true;
    } catch (const com::ComError& e) {
      if (!wizard_) throw;
      FrvReportError(0, e);
      return false;
    }
  };
  try {
    frvtools::as_com_error([&] {
      frvtools::TelvoSession session;
      if (!guarded([&] {
            if (frvtools::telvo_version() < 6) {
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
          })) {
        max_connections_ = 9999;
      }
      max_known_ = true;
      const unsigned kind = entry_->info.guetekontext;
      if (kind == 4 || kind == 0) {
        set_check(ids_.by_bandwidth, 1);
        set_check(ids_.by_connections, 0);
        for (int id : {ids_.by_bandwidth, ids_.by_connections, ids_.bandwidth, ids_.connections}) enable(id, false);
      } else if (kind == 1) {
        set_check(ids_.by_bandwidth, 1);
        BandwidthMode();
      } else if (kind == 2) {
        set_check(ids_.by_connections, 1);
        ConnectionsMode();
      }
      guarded([&] {
        com::ComPtr<telvo::ITelvo5> t5;
        com::check(frvtools::TelvoFor<telvo::ITelvo5>(session.telvo(), &t5));
        feature_ = feature_of(session.telvo());
      });
      session.end();
    });
  } catch (const com::ComError& e) {
    // The dialog's page opens without its maximum and feature state; the wizard's says why.
    if (wizard_) FrvReportError(0, e);
    ok = false;
  }
  loading_ = false;
  return ok;
}

void CQsigipPageBwLimit::LimitChanged() {
  ctl(ids_.limit).style &= ~ui::kStyleTriState;
  const int state = check_state(ids_.limit);
  const bool on = state != 0;
  enable(ids_.by_bandwidth, on);
  enable(ids_.by_connections, on);
  enable(ids_.bandwidth, on && by_bandwidth_);
  enable(ids_.connections, on && by_connections_);
  if (state == 1 && feature_ == 0 && ActivateBandwidthManagement(*this, ids_.activate, ids_.activate_caption))
    feature_ = 1;
  set_modified(true);
}

void CQsigipPageBwLimit::Compute(bool from_bandwidth) {
  const auto typed = static_cast<unsigned>(Number(text(from_bandwidth ? ids_.bandwidth : ids_.connections)));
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
  set_text(from_bandwidth ? ids_.connections : ids_.bandwidth, std::to_string(from_bandwidth ? r.maxipconn : r.bandbreite));
  loading_ = was;
}

bool CQsigipPageBwLimit::on_command(int id, unsigned code) {
  if (loading_) return false;
  if (id == ids_.by_bandwidth && code == ui::BN_CLICKED) {
    BandwidthMode();
    return true;
  }
  if (id == ids_.by_connections && code == ui::BN_CLICKED) {
    ConnectionsMode();
    return true;
  }
  if (id == ids_.limit && code == ui::BN_CLICKED) {
    LimitChanged();
    return true;
  }
  if ((id == ids_.bandwidth || id == ids_.connections) && code == ui::EN_CHANGE) {
    // Only the edit the user types in computes; the other one only shows the result.
    if (focus() == id) {
      Compute(id == ids_.bandwidth);
      set_modified(true);
    }
    return true;
  }
  return false;
}

void CQsigipPageBwLimit::do_data_exchange(ui::DataExchange& dx) {
  dx.text(ids_.bandwidth, bandwidth_);
  dx.text(ids_.connections, connections_);
  if (!dx.saving()) return;
  if (is_enabled(ids_.bandwidth)) dx.max_chars(ids_.bandwidth, bandwidth_, 6);
  if (is_enabled(ids_.connections)) dx.max_chars(ids_.connections, connections_, 6);
  const int state = check_state(ids_.limit);
  vs_qsigipinfo3_t& r = entry_->info;
  r.guetekontext = state == 0 ? 4 : state == 2 ? 0 : by_connections_ ? 2 : 1;
  r.bandbreite = static_cast<unsigned>(Number(bandwidth_));
  r.maxipconn = static_cast<unsigned>(Number(connections_));
  // Without a known maximum there is nothing to compare with.
  if (max_known_ && r.maxipconn > max_connections_) {
    dx.prepare(ids_.connections);
    ui::message_box(handle(),
                    FormatText(ui::load_string(module(), ids_.too_many), {connections_, std::to_string(max_connections_)}),
                    ui::load_string(module(), ids_.too_many_caption), ui::MB_OK);
    dx.fail();
  }
}

CQsigipWizBwLimitPage::CQsigipWizBwLimitPage(ui::ResourceRef module, QsigipEntry* entry)
    : CQsigipPageBwLimit(module, IDD_WIZ_BW, kWizardIds, "QsigipWizBwLimitPage.txt", kWizardHelp, entry, true) {}

bool CQsigipWizBwLimitPage::on_init_dialog() { return PropertyPage::on_init_dialog(); }

bool CQsigipWizBwLimitPage::on_set_active() {
  if (!opened_) {
    Open();
    opened_ = true;
  } else {
    update_data(false);
  }
  if (sheet()) sheet()->set_wizard_buttons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
  return true;
}

// ---- second generation

QsigipPageBwLimitRel5::QsigipPageBwLimitRel5(CQsigipSheet*, uint32_t, QsigipEntry* entry)
    : QsigipPageBwLimitRel5(Res(), kSheetIds, "QsigipPageBwLimit.txt", kHelp, entry) {}

QsigipPageBwLimitRel5::QsigipPageBwLimitRel5(ui::ResourceRef module, const BwPageIds& ids, const char* topic,
                                             HelpMap map, QsigipEntry* entry)
    : QsigipPage(module, IDD_BW_REL5, nullptr, topic, map), ids_(ids), entry_(entry) {
  const unsigned kind = entry_->info.guetekontext;
  check_ = kind == 1 ? 1 : kind == 0 || kind == 4 ? 0 : 2;
  bandwidth_ = std::to_string(entry_->info.bandbreite);
}

void QsigipPageBwLimitRel5::SetEnabling() {
  const bool on = check_state(ids_.limit) == 1;
  for (int id : {ids_.bandwidth, IDC_KBITS, IDC_CALC, IDC_LEAST_LABEL, IDC_MOST_LABEL, IDC_LEAST_UNIT, IDC_MOST_UNIT})
    enable(id, on);
}

void QsigipPageBwLimitRel5::Calculate() {
  try {
    frvtools::as_com_error([&] {
      frvtools::TelvoSession session(0, telvo::ITelvo11::iid);
      auto t11 = session.as<telvo::ITelvo11>();
      vs_qsigipinfo3_t copy = entry_->info;
      copy.guetekontext = 1;
      copy.bandbreite = static_cast<unsigned>(Number(text(ids_.bandwidth)));
      vs_qsigipinfo3_t* answer = nullptr;
      const com::HRESULT hr = t11->qsigipbw2_get(&copy, &answer);
      if (com::SUCCEEDED(hr) && answer) {
        set_text(IDC_LEAST, std::to_string(answer->minipconn));
        set_text(ids_.connections, std::to_string(answer->maxipconn));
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
  limit_text(ids_.bandwidth, 6);
  if (check_ == 2) ctl(ids_.limit).style |= ui::kStyleTriState;
  set_check(ids_.limit, check_);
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
  if (id == ids_.limit && code == ui::BN_CLICKED) {
    ctl(ids_.limit).style &= ~ui::kStyleTriState;
    SetEnabling();
    if (check_state(ids_.limit) == 1 && feature_ == 0 &&
        ActivateBandwidthManagement(*this, ids_.activate, ids_.activate_caption))
      feature_ = 1;
    set_modified(true);
    return true;
  }
  if (id == ids_.bandwidth && code == ui::EN_CHANGE) {
    set_modified(true);
    return true;
  }
  return false;
}

void QsigipPageBwLimitRel5::do_data_exchange(ui::DataExchange& dx) {
  dx.text(ids_.bandwidth, bandwidth_);
  if (!dx.saving()) return;
  const int state = check_state(ids_.limit);
  entry_->info.guetekontext = state == 0 ? 4 : state == 2 ? 0 : 1;
  entry_->info.bandbreite = static_cast<unsigned>(Number(bandwidth_));
}

QsigipWizBwLimitRel5Page::QsigipWizBwLimitRel5Page(ui::ResourceRef module, QsigipEntry* entry)
    : QsigipPageBwLimitRel5(module, kWizardIds, "QsigipWizBwLimitPage.txt", kWizardHelp2, entry) {}

bool QsigipWizBwLimitRel5Page::on_set_active() {
  if (sheet()) sheet()->set_wizard_buttons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
  return true;
}

}  // namespace frvpeerdlg
