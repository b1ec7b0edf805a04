// The SIP settings dialog SIPDialog: the system's SIP bandwidth in a sheet of one page, the
// calculator of the guaranteed bandwidth (interface version 10 and earlier) or the bandwidth
// limiter (version 11 and later).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "candidates.h"
#include "ferovan/dialog_class.h"
#include "ferovan/dialog_classes.h"
#include "frvtools/codecs.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/telvo13.h"
#include "frvtools/telvo_for.h"
#include "provider.h"
#include "sip_dialog.h"
#include "ui/host.h"
#include "ui/property_sheet.h"

namespace frvprovider {

namespace com = platform::com;
namespace ui = platform::ui;
using frvtools::check_call;

namespace {

ui::ResourceRef Res() { return ui::ResourceRef{&module_resources()}; }

uint32_t Number(const std::string& text) { return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10)); }
std::string Text(uint32_t v) { return std::to_string(v); }

}  // namespace

// ---- the limiter record: five little-endian words

BandwidthLimit BandwidthLimit::From(const vs_sipbwinfo2_t& r) {
  uint32_t w[5];
  for (int i = 0; i < 5; ++i) {
    const auto* b = reinterpret_cast<const uint8_t*>(r.reserve) + 4 * i;
    w[i] = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  }
  return {w[0], w[1], w[2], w[3], w[4]};
}

vs_sipbwinfo2_t BandwidthLimit::Record() const {
  vs_sipbwinfo2_t r{};
  const uint32_t w[5] = {bwlimit, bwtieline, bandbreite, minsipconn, maxsipconn};
  for (int i = 0; i < 5; ++i)
    for (int k = 0; k < 4; ++k) r.reserve[4 * i + k] = static_cast<char>(w[i] >> (8 * k));
  return r;
}

namespace {

class SipSheet;

// The calculator of the guaranteed bandwidth (dialog 205).
class BandwidthPage final : public ui::PropertyPage {
 public:
  explicit BandwidthPage(SipSheet& sheet) : PropertyPage(Res(), IDD_SIP_BANDWIDTH), sheet_(sheet) {}

  // The record of the controls; `restrict` tells whether the restriction is on.
  vs_sipbwinfo_t ReadControls(bool& restrict) const {
    vs_sipbwinfo_t r{};
    r.guetekontext = check_state(IDC_BW_GIVEN) ? 2 : check_state(IDC_CALLS_GIVEN) ? 1 : 0;
    r.bandbreite = Number(text(IDC_BW_BANDWIDTH));
    r.maxsipipconn = Number(text(IDC_BW_CALLS));
    r.codecinfo.context = static_cast<vs_codeccontext_t>(5);
    int codec = 0, size = 0;
    if (GetComboCodec(*this, IDC_BW_CODEC, codec)) r.codecinfo.codec = static_cast<vs_voipcodec_t>(codec);
    if (GetComboNumber(*this, IDC_BW_PACKET, size)) r.codecinfo.packetsize = size;
    r.codecinfo.vad = static_cast<vs_tristate_t>(2);
    r.codecinfo.oblig = static_cast<vs_tristate_t>(2);
    restrict = check_state(IDC_BW_RESTRICT) != 0;
    return r;
  }
  bool dirty = false;

 protected:
  bool on_init_dialog() override {
    Recalculate(true);
    PropertyPage::on_init_dialog();
    set_check(IDC_BW_RESTRICT, restrict_ ? 1 : 0);
    FillCodecCombo(*this, IDC_BW_CODEC, DefaultCodecInfo().codec);
    OnCodecChanged();
    check_radio(IDC_BW_GIVEN, IDC_CALLS_GIVEN, IDC_BW_GIVEN);
    EnableInputs(restrict_);
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (id == IDC_BW_CODEC && code == ui::CBN_SELCHANGE) return OnCodecChanged(), true;
    if (id == IDC_BW_PACKET && code == ui::CBN_SELCHANGE) return Recalculate(false), Changed(), true;
    if ((id == IDC_BW_BANDWIDTH || id == IDC_BW_CALLS) && code == ui::EN_CHANGE) {
      if (busy_) return true;
      check_radio(IDC_BW_GIVEN, IDC_CALLS_GIVEN, id == IDC_BW_BANDWIDTH ? IDC_BW_GIVEN : IDC_CALLS_GIVEN);
      Recalculate(false);
      Changed();
      return true;
    }
    if (id == IDC_BW_RESTRICT && code == ui::BN_CLICKED) {
      EnableInputs(check_state(IDC_BW_RESTRICT) != 0);
      Changed();
      return true;
    }
    return false;
  }
  bool on_apply() override;

 private:
  void Changed() {
    dirty = true;
    set_modified(true);
  }
  void EnableInputs(bool on) {
    for (int id : {IDC_BW_GIVEN, IDC_CALLS_GIVEN, IDC_BW_BANDWIDTH, IDC_BW_CALLS}) enable(id, on);
  }
  void OnCodecChanged() {
    int codec = DefaultCodecInfo().codec;
    GetComboCodec(*this, IDC_BW_CODEC, codec);
    FillPacketSizeCombo(*this, IDC_BW_PACKET, codec, DefaultCodecInfo().packetsize);
    Recalculate(false);
    Changed();
  }
  // The system computes what is not given: with the bandwidth given the number of calls, with
  // the calls given the bandwidth; the first call reads the stored setting.
  void Recalculate(bool initial) {
    if (busy_) return;
    busy_ = true;
    try {
      frvtools::TelvoSession session;
      com::ComPtr<telvo::ITelvo10> t10;
      check_call(frvtools::TelvoFor(session.telvo(), &t10));
      vs_sipbwinfo_t in{};
      bool restrict = false;
      if (!initial) in = ReadControls(restrict);
      vs_sipbwinfo_t* out = nullptr;
      const vs_sipbwinfo_t got = frvtools::take_block(t10->sipbwinfo_get(&in, &out), out);
      session.end();
      if (initial) {
        restrict_ = got.guetekontext != 4;
      } else {
        if (!check_state(IDC_BW_GIVEN)) set_text(IDC_BW_BANDWIDTH, Text(got.bandbreite));
        if (!check_state(IDC_CALLS_GIVEN)) set_text(IDC_BW_CALLS, Text(got.maxsipipconn));
      }
    } catch (const com::ComError& e) {
      FrvReportError(handle(), e);
    }
    busy_ = false;
  }

  SipSheet& sheet_;
  bool busy_ = false;
  bool restrict_ = false;
};

// The bandwidth limiter (dialog 211).
class LimiterPage final : public ui::PropertyPage {
 public:
  explicit LimiterPage(SipSheet& sheet) : PropertyPage(Res(), IDD_SIP_LIMITER), sheet_(sheet) {}
  BandwidthLimit limit;
  bool dirty = false;

 protected:
  bool on_init_dialog() override {
    PropertyPage::on_init_dialog();
    limit_text(IDC_LIM_BANDWIDTH, 6);
    // A read that failed is shown, and the page stays unmarked so that OK writes no zeros over
    // the stored settings.
    try {
      Read();
      set_check(IDC_LIM_ON, limit.bwlimit == 1 ? 1 : 0);
      set_text(IDC_LIM_LEAST, Text(limit.minsipconn));
      set_text(IDC_LIM_MOST, Text(limit.maxsipconn));
      set_text(IDC_LIM_BANDWIDTH, Text(limit.bandbreite));  // counts as a change: OK writes once
      set_check(IDC_LIM_TIE_LINES, limit.bwtieline == 1 ? 1 : 0);
    } catch (const com::ComError& e) {
      FrvReportError(handle(), e);
    }
    UpdateControlStates();
    return true;
  }
  bool on_command(int id, unsigned code) override {
    if (id == IDC_LIM_ON && code == ui::BN_CLICKED) {
      limit.bwlimit = check_state(IDC_LIM_ON) ? 1 : 0;
      UpdateControlStates();
      return Changed(), true;
    }
    if (id == IDC_LIM_BANDWIDTH && code == ui::EN_CHANGE) {
      limit.bandbreite = Number(text(IDC_LIM_BANDWIDTH));
      return Changed(), true;
    }
    if (id == IDC_LIM_TIE_LINES && code == ui::BN_CLICKED) {
      limit.bwtieline = check_state(IDC_LIM_TIE_LINES) ? 1 : 0;
      return Changed(), true;
    }
    if (id == IDC_LIM_CALCULATE && code == ui::BN_CLICKED) {
      try {
        Read();
        set_text(IDC_LIM_LEAST, Text(limit.minsipconn));
        set_text(IDC_LIM_MOST, Text(limit.maxsipconn));
      } catch (const com::ComError& e) {
        FrvReportError(0, e);
      }
      return true;
    }
    return false;
  }
  bool on_apply() override;

 private:
  void Changed() {
    dirty = true;
    set_modified(true);
  }
  // The system's answer for the current record (all zeros: the stored settings).
  void Read() {
    frvtools::TelvoSession session;
    com::ComPtr<telvo::ITelvo11> t11;
    check_call(frvtools::TelvoFor(session.telvo(), &t11));
    vs_sipbwinfo2_t in = limit.Record();
    vs_sipbwinfo2_t* out = nullptr;
    limit = BandwidthLimit::From(frvtools::take_block(t11->sipbwinfo2_get(&in, &out), out));
    session.end();
  }
  void UpdateControlStates() {
    const bool on = check_state(IDC_LIM_ON) != 0;
    for (int id : {IDC_LIM_BANDWIDTH, IDC_LIM_UNIT, IDC_LIM_CALCULATE, IDC_LIM_LEAST_LABEL, IDC_LIM_MOST_LABEL,
                   IDC_LIM_MOST_UNIT, IDC_LIM_LEAST_UNIT, IDC_LIM_TIE_LINES})
      enable(id, on);
  }

  SipSheet& sheet_;
};

class SipSheet final : public ui::PropertySheet {
 public:
  SipSheet()
      : PropertySheet(ui::load_string(Res(), IDS_SIP_PROPERTIES)),
        classic_(std::make_shared<BandwidthPage>(*this)),
        limiter_(std::make_shared<LimiterPage>(*this)) {
    set_help_button(false);
    com::ULONG version = 1;
    try {
      version = frvtools::telvo_version();
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      version = 1;
    }
    later_ = version >= 11;
    if (later_) {
      add_page(limiter_);
    } else {
      frvtools::TelvoSession session;
      com::ComPtr<telvo::ITelvo10> t10;
      check_call(frvtools::TelvoFor(session.telvo(), &t10));
      LoadCodecCandidates(t10.get());
      session.end();
      add_page(classic_);
    }
  }

  // Writes the shown page's settings when it changed; a failure is shown and keeps the marks.
  bool Save() {
    if (!classic_->dirty && !limiter_->dirty) return true;
    try {
      frvtools::TelvoSession session;
      com::ComPtr<telvo::ITelvo10> t10;
      check_call(frvtools::TelvoFor(session.telvo(), &t10));
      if (auto t11 = session.as<telvo::ITelvo11>()) {
        vs_sipbwinfo2_t in = limiter_->limit.Record();
        frvtools::TaskBlock<vs_sipbwinfo2_t> out;
        check_call(t11->sipbwinfo2_set(&in, out.out()));
      } else {
        if (later_) throw com::ComError(com::E_NOINTERFACE);
        bool restrict = false;
        vs_sipbwinfo_t in = classic_->ReadControls(restrict);
        if (!restrict) in.guetekontext = 4;
        frvtools::TaskBlock<vs_sipbwinfo_t> out;
        check_call(t10->sipbwinfo_set(&in, out.out()));
      }
      session.end();
      classic_->dirty = limiter_->dirty = false;
      classic_->set_modified(false);
      limiter_->set_modified(false);
      wrote = true;
      return true;
    } catch (const com::ComError& e) {
      FrvReportError(handle(), e);
      return false;
    }
  }
  bool wrote = false;

 private:
  std::shared_ptr<BandwidthPage> classic_;
  std::shared_ptr<LimiterPage> limiter_;
  bool later_ = false;
};

bool BandwidthPage::on_apply() {
  if (is_created() && !update_data(true)) return false;
  sheet_.Save();
  return !dirty;
}

bool LimiterPage::on_apply() {
  if (is_created() && !update_data(true)) return false;
  sheet_.Save();
  return !dirty;
}

class CSipDialog final : public com::ComObject<CSipDialog, Ferovan::IFrvSIPDialog> {
 public:
  HRESULT query(com::REFIID riid, void** ppv) {
    return com::qi_lookup({com::qi_entry<Ferovan::IFrvSIPDialog>(this), com::qi_entry<Ferovan::IFrvDialog>(this)}, riid, ppv);
  }
  // S_OK when the settings were written (OK, or Cancel after an Apply that wrote).
  HRESULT DoModal(Ferovan::HWND owner) override {
    return Ferovan::RunDialog(module_resources(), [&] {
      SipSheet sheet;
      const int code = sheet.do_modal(owner);
      return Ferovan::ModalAnswer(code, sheet.wrote);
    }, {.shown = true, .owner = owner});
  }
};

}  // namespace

HRESULT CreateSipDialog(com::IUnknown* outer, com::REFIID riid, void** ppv) {
  if (ppv) *ppv = nullptr;
  if (outer) return com::CLASS_E_NOAGGREGATION;
  return CSipDialog::create_instance(nullptr, riid, ppv);
}

}  // namespace frvprovider
