#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <functional>

#include "frvpeerdlg/pages.h"
#include "frvtools/enumtexts.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "page_util.h"
#include "ui/data_exchange.h"

namespace frvpeerdlg {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

constexpr int IDD_BNDL = 103, IDD_WIZ_BNDL = 213;
// country, location, access, vkr, mode, gganr, keepalive, switch, protocol, protocolex, konfig,
// amtsber, tei, fvlayer, timesync, show, shown, linked, rr_cf, rr_ho, busy, prefix1, prefix2, icon
const BndlPageIds kSheetIds{214, 218, 208, 200, 151, 165, 166, 221, 191, 192, 167, 148,
                            222, 164, 134, 258, 216, 213, 132, 133, 135, 211, 212, 229};
const BndlPageIds kWizardIds{207, 208, 209, 212, 225, 202, 201, 210, 220, 221, 222, 226,
                             211, 224, 256, 0,   0,   219, 227, 228, 0,   213, 215, 0};
constexpr int ICON_PAGE = 109;

// A text limit from a system parameter; the fallback after a failed read (shown when `report`).
unsigned limit_of(vs_sysparam_t p, unsigned fallback, bool report = true) {
  unsigned n = fallback;
  try {
    com::check(FrvGetTelvoSysParam(p, &n));
  } catch (const com::ComError& e) {
    if (report) FrvReportError(0, e);
    n = fallback;
  }
  return n;
}

template <class T>
std::string text_of(char* (*to_text)(char*, size_t, T), T value) {
  char buf[200] = {};
  to_text(buf, sizeof buf, value);
  return buf;
}

}  // namespace

CQsigipPageBndl::CQsigipPageBndl(CQsigipSheet* sheet, uint32_t, QsigipEntry* entry, vs_swschalter3_t* switch_text)
    : CQsigipPageBndl(Res(), IDD_BNDL, kSheetIds, entry, switch_text, false) {
  (void)sheet;
}

CQsigipWizBndlPage::CQsigipWizBndlPage(ui::ResourceRef module, QsigipEntry* entry, vs_swschalter3_t* switch_text)
    : CQsigipPageBndl(module, IDD_WIZ_BNDL, kWizardIds, entry, switch_text, true) {}

CQsigipPageBndl::CQsigipPageBndl(ui::ResourceRef module, int template_id, const BndlPageIds& ids, QsigipEntry* entry,
                                 vs_swschalter3_t* switch_text, bool wizard)
    : QsigipPage(module, template_id, nullptr, nullptr, {}), ids_(ids), wizard_(wizard), entry_(entry),
      switch_(switch_text) {
  const vs_ipbndlinfo_t& b = entry_->info.ipbndlinfo;
  country_ = FieldText(b.eurornr.lkz.lkz);
  location_ = FieldText(b.eurornr.natrnr.onkz.onkz);
  access_ = FieldText(b.eurornr.natrnr.rnr.rnr);
  keepalive_ = std::to_string(b.keepalive / 60);
  switch_text_ = switch_ ? FieldText(switch_->swschalter) : FieldText(b.swschalter2.swschalter2);
  tei_ = std::to_string(b.tei);
  linked_ = FieldText(b.gegenanlage.standort);
  shown_ = linked_;
  rerouting_cf_ = CheckOf(b.rrrufuml);
  rerouting_ho_ = CheckOf(b.rruebergabe);
  busy_ = CheckOf(b.reserve3);
  try {
    version_ = frvtools::telvo_version();
    time_sync_ = version_ >= 8 ? CheckOf(b.reserve1) : 0;
    show_ = version_ >= 13 ? CheckOf(b.reserve4) : 0;
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
  }
}

void CQsigipPageBndl::FillLists() {
  vs_ipbndlinfo_t& b = entry_->info.ipbndlinfo;
  frvtools::TelvoSession session;
  telvo::ITelvo* t = session.telvo();
  auto t5 = session.as<telvo::ITelvo5>();
  // Fills a list from one candidate request, or from the fallback texts when it fails; then
  // selects the record's value.
  auto fill = [&](int id, const std::function<std::vector<std::string>()>& request, std::vector<std::string> fallback,
                  const std::string& current) {
    ui::Control& c = ctl(id);
    c.reset_content();
    std::vector<std::string> texts;
    try {
      texts = frvtools::as_com_error(request);
    } catch (const com::ComError& e) {
      FrvReportError(0, e);
      texts = std::move(fallback);
    }
    for (auto& s : texts) c.add_string(s);
    if (!current.empty() && !c.items.empty()) set_cur_sel(id, c.find_string(current));
  };
  // The entries of a counted candidate list of enumeration values.
  auto values = [](auto* list, auto len, auto val, auto to_text) {
    std::vector<std::string> out;
    if (!list) return out;
    for (u_int i = 0; i < list->*len; ++i) out.push_back(text_of(to_text, (list->*val)[i]));
    com::CoTaskMemFree(list->*val);
    com::CoTaskMemFree(list);
    return out;
  };
  auto numbers = [](vs_ulist_t* list, unsigned divisor) {
    std::vector<std::string> out;
    if (!list) return out;
    for (u_int i = 0; i < list->vs_ulist_t_len; ++i) out.push_back(std::to_string(list->vs_ulist_t_val[i] / divisor));
    com::CoTaskMemFree(list->vs_ulist_t_val);
    com::CoTaskMemFree(list);
    return out;
  };
  std::vector<std::string> groups, minutes, levels;
  for (int i = 1; i <= 16; ++i) groups.push_back(std::to_string(i));
  for (int i = 1; i <= 6; ++i) minutes.push_back(std::to_string(i));
  for (int i = VS_AMTSBER_STUFE0; i <= VS_AMTSBER_STUFE7; ++i)
    levels.push_back(text_of(FrvGetStringFromAmtsber, static_cast<vs_amtsber_t>(i)));
  const vs_xltgtyp_t q = VS_XLTGTYP_QSIGIP;
  if (t5) {
    fill(ids_.gganr, [&] {
      vs_gganrlist_get_cand_arg_t arg{};
      arg.kontext = 2;
      vs_ulist_t* l = nullptr;
      const com::HRESULT hr = t5->gganrlist_get_cand(&arg, &l);
      auto out = numbers(l, 1);
      frvtools::check_call(hr);
      return out;
    }, groups, std::to_string(b.gganr));
    fill(ids_.keepalive, [&] {
      vs_keepalivelist_get_cand_arg_t arg{};
      arg.kontext = 2;
      vs_ulist_t* l = nullptr;
      const com::HRESULT hr = t5->keepalivelist_get_cand(&arg, &l);
      auto out = numbers(l, 60);
      frvtools::check_call(hr);
      return out;
    }, minutes, {});
  }
  set_text(ids_.keepalive, std::to_string(b.keepalive / 60));
  fill(ids_.vkr, [&] {
    vs_verkehrsrichtunglist_t* l = nullptr;
    const com::HRESULT hr = t->verkehrsrichtunglist_get_cand(q, &l);
    auto out = values(l, &vs_verkehrsrichtunglist_t::vs_verkehrsrichtunglist_t_len,
                      &vs_verkehrsrichtunglist_t::vs_verkehrsrichtunglist_t_val, FrvGetStringFromVerkehrsrichtung);
    frvtools::check_call(hr);
    return out;
  }, {text_of(FrvGetStringFromVerkehrsrichtung, VS_VERK_GEH_KOM_E), text_of(FrvGetStringFromVerkehrsrichtung, VS_VERK_GEH_KOM_F)},
       text_of(FrvGetStringFromVerkehrsrichtung, b.vkr));
  fill(ids_.protocol, [&] {
    vs_protokolllist_t* l = nullptr;
    const com::HRESULT hr = t->protokolllist_get_cand(q, &l);
    auto out = values(l, &vs_protokolllist_t::vs_protokolllist_t_len, &vs_protokolllist_t::vs_protokolllist_t_val,
                      FrvGetStringFromProtokoll);
    frvtools::check_call(hr);
    return out;
  }, {text_of(FrvGetStringFromProtokoll, VS_PROTOKOLL_PTN_QSIG)}, text_of(FrvGetStringFromProtokoll, b.protokoll));
  if (t5)
    fill(ids_.protocolex, [&] {
      vs_protokollexlist_t* l = nullptr;
      const com::HRESULT hr = t5->protokollexlist_get_cand(q, &l);
      auto out = values(l, &vs_protokollexlist_t::vs_protokollexlist_t_len,
                        &vs_protokollexlist_t::vs_protokollexlist_t_val, FrvGetStringFromProtokollex);
      frvtools::check_call(hr);
      return out;
    }, {text_of(FrvGetStringFromProtokollex, VS_PROTOKOLLEX_VPN1)}, text_of(FrvGetStringFromProtokollex, b.protokollex));
  fill(ids_.konfig, [&] {
    vs_konfiglist_t* l = nullptr;
    const com::HRESULT hr = t->konfiglist_get_cand(q, &l);
    auto out = values(l, &vs_konfiglist_t::vs_konfiglist_t_len, &vs_konfiglist_t::vs_konfiglist_t_val,
                      FrvGetStringFromKonfig);
    frvtools::check_call(hr);
    return out;
  }, {text_of(FrvGetStringFromKonfig, VS_KONFIG_PTP)}, text_of(FrvGetStringFromKonfig, b.konfig));
  if (t5) {
    fill(ids_.mode, [&] {
      vs_betriebsartlist_t* l = nullptr;
      const com::HRESULT hr = t5->betriebsartlist_get_cand(q, &l);
      auto out = values(l, &vs_betriebsartlist_t::vs_betriebsartlist_t_len,
                        &vs_betriebsartlist_t::vs_betriebsartlist_t_val, FrvGetStringFromBetriebsart);
      frvtools::check_call(hr);
      return out;
    }, {text_of(FrvGetStringFromBetriebsart, VS_BETRIEBSART_DAUERAKTIV),
        text_of(FrvGetStringFromBetriebsart, VS_BETRIEBSART_NICHT_DAUERAKTIV)},
         text_of(FrvGetStringFromBetriebsart, b.betriebsart));
    fill(ids_.amtsber, [&] {
      vs_amtsberlist_t* l = nullptr;
      const com::HRESULT hr = t5->amtsberlist_get_cand(q, &l);
      auto out = values(l, &vs_amtsberlist_t::vs_amtsberlist_t_len, &vs_amtsberlist_t::vs_amtsberlist_t_val,
                        FrvGetStringFromAmtsber);
      frvtools::check_call(hr);
      return out;
    }, levels, text_of(FrvGetStringFromAmtsber, b.amtsber));
  }
  fill(ids_.fvlayer, [&] {
    vs_fvlayerlist_t* l = nullptr;
    const com::HRESULT hr = t->fvlayerlist_get_cand(q, &l);
    auto out = values(l, &vs_fvlayerlist_t::vs_fvlayerlist_t_len, &vs_fvlayerlist_t::vs_fvlayerlist_t_val,
                      FrvGetStringFromFvlayer);
    frvtools::check_call(hr);
    return out;
  }, {text_of(FrvGetStringFromFvlayer, VS_FVLAYER_XXS), text_of(FrvGetStringFromFvlayer, VS_FVLAYER_XXM)},
       text_of(FrvGetStringFromFvlayer, b.fvlayer));
  session.end();
}

void CQsigipPageBndl::EnableMonitoring() {
  enable(ids_.keepalive, FrvGetBetriebsartFromString(text(ids_.mode).c_str()) == VS_BETRIEBSART_DAUERAKTIV);
}

void CQsigipPageBndl::SelectValues() {
  const vs_ipbndlinfo_t& b = entry_->info.ipbndlinfo;
  auto select = [&](int id, const std::string& value) {
    if (!value.empty() && !ctl(id).items.empty()) set_cur_sel(id, ctl(id).find_string(value));
  };
  select(ids_.gganr, std::to_string(b.gganr));
  select(ids_.vkr, text_of(FrvGetStringFromVerkehrsrichtung, b.vkr));
  select(ids_.protocol, text_of(FrvGetStringFromProtokoll, b.protokoll));
  select(ids_.protocolex, text_of(FrvGetStringFromProtokollex, b.protokollex));
  select(ids_.konfig, text_of(FrvGetStringFromKonfig, b.konfig));
  select(ids_.mode, text_of(FrvGetStringFromBetriebsart, b.betriebsart));
  select(ids_.amtsber, text_of(FrvGetStringFromAmtsber, b.amtsber));
  select(ids_.fvlayer, text_of(FrvGetStringFromFvlayer, b.fvlayer));
  set_text(ids_.keepalive, std::to_string(b.keepalive / 60));
}

bool CQsigipPageBndl::on_set_active() {
  if (!wizard_) return true;
  loading_ = true;
  // The lists were filled once, when the page was first shown; the selections follow the record.
  SelectValues();
  update_data(false);
  loading_ = false;
  if (sheet()) sheet()->set_wizard_buttons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
  return true;
}

bool CQsigipPageBndl::on_init_dialog() {
  loading_ = true;
  PropertyPage::on_init_dialog();
  if (ids_.icon) set_icon(ids_.icon, Res(), ICON_PAGE);
  limit_text(ids_.country, limit_of(VS_SYSPARAM_MAX_LKZ_LEN, 3));
  limit_text(ids_.location, limit_of(VS_SYSPARAM_MAX_ONKZ_LEN, 3));
  limit_text(ids_.access, limit_of(VS_SYSPARAM_MAX_RNR_LEN, 12));
  limit_text(ids_.linked, limit_of(VS_SYSPARAM_MAX_STANDORT_LEN, 24));
  if (version_ >= 13 && ids_.shown) limit_text(ids_.shown, limit_of(static_cast<vs_sysparam_t>(207), 16));
  limit_text(ids_.switch_text, limit_of(VS_SYSPARAM_MAX_SWSCHALTER_LEN, 32));
  limit_text(ids_.tei, limit_of(VS_SYSPARAM_MAX_TEI_LEN, 4));
  limit_text(ids_.prefix1, limit_of(VS_SYSPARAM_MAX_TLNRNR_LEN, 4));
  limit_text(ids_.prefix2, limit_of(VS_SYSPARAM_MAX_TLNRNR_LEN, 4));
  if (time_sync_ == 2) ctl(ids_.timesync).style |= ui::kStyleTriState;
  set_check(ids_.timesync, time_sync_);
  if (ids_.show) {
    if (show_ == 2) ctl(ids_.show).style |= ui::kStyleTriState;
    set_check(ids_.show, show_);
  }
  try {
    FillLists();
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
  }
  show(ids_.timesync, version_ >= 8);
  if (entry_->info.ipbndlinfo.reserve1 == VS_TRISTATE_ON) enable(ids_.timesync, false);
  if (wizard_) {
    // The monitoring box keeps its state until an operating mode is chosen.
    loading_ = false;
    return true;
  }
  show(ids_.show, version_ >= 13);
  show(ids_.shown, version_ >= 13);
  EnableMonitoring();
  // The page counts as modified as soon as it is open.
  set_modified(true);
  if (version_ >= 15) show(ids_.busy, true);
  loading_ = false;
  return true;
}

void CQsigipPageBndl::do_data_exchange(ui::DataExchange& dx) {
  dx.text(ids_.country, country_);
  dx.text(ids_.location, location_);
  dx.text(ids_.access, access_);
  dx.text(ids_.linked, linked_);
  if (ids_.shown) dx.text(ids_.shown, shown_);
  dx.text(ids_.switch_text, switch_text_);
  dx.text(ids_.tei, tei_);
  dx.check(ids_.timesync, time_sync_);
  if (ids_.show) dx.check(ids_.show, show_);
  dx.check(ids_.rr_cf, rerouting_cf_);
  dx.check(ids_.rr_ho, rerouting_ho_);
  if (ids_.busy) dx.check(ids_.busy, busy_);
  if (!dx.saving()) return;
  keepalive_ = text(ids_.keepalive);
  dx.max_chars(ids_.country, country_, limit_of(VS_SYSPARAM_MAX_LKZ_LEN, 3));
  dx.max_chars(ids_.location, location_, limit_of(VS_SYSPARAM_MAX_ONKZ_LEN, 4));
  dx.max_chars(ids_.access, access_, limit_of(VS_SYSPARAM_MAX_RNR_LEN, 12));
  if (wizard_) dx.max_chars(ids_.linked, linked_, limit_of(VS_SYSPARAM_MAX_STANDORT_LEN, 24));
  dx.max_chars(ids_.switch_text, switch_text_, limit_of(VS_SYSPARAM_MAX_SWSCHALTER_LEN, 32));
  dx.max_chars(ids_.tei, tei_, limit_of(VS_SYSPARAM_MAX_TEI_LEN, 4));
  vs_ipbndlinfo_t& b = entry_->info.ipbndlinfo;
  StoreText(b.eurornr.lkz.lkz, country_);
  StoreText(b.eurornr.natrnr.onkz.onkz, location_);
  StoreText(b.eurornr.natrnr.rnr.rnr, access_);
  b.vkr = FrvGetVerkehrsrichtungFromString(text(ids_.vkr).c_str());
  b.keepalive = static_cast<unsigned>(Number(keepalive_)) * 60;
  b.gganr = static_cast<unsigned>(Number(text(ids_.gganr)));
  StoreText(b.gegenanlage.standort, linked_);
  b.protokoll = FrvGetProtokollFromString(text(ids_.protocol).c_str());
  b.protokollex = FrvGetProtokollexFromString(text(ids_.protocolex).c_str());
  b.konfig = FrvGetKonfigFromString(text(ids_.konfig).c_str());
  b.betriebsart = FrvGetBetriebsartFromString(text(ids_.mode).c_str());
  b.amtsber = FrvGetAmtsberFromString(text(ids_.amtsber).c_str());
  if (switch_)
    StoreText(switch_->swschalter, switch_text_);
  else
    StoreText(b.swschalter2.swschalter2, switch_text_);
  b.tei = static_cast<unsigned>(Number(tei_));
  b.fvlayer = FrvGetFvlayerFromString(text(ids_.fvlayer).c_str());
  b.rrrufuml = TristateOf(rerouting_cf_);
  b.rruebergabe = TristateOf(rerouting_ho_);
  if (!wizard_) b.reserve3 = TristateOf(busy_);
  b.reserve1 = TristateOf(time_sync_);
  if (version_ >= 13 && !wizard_) {
    b.reserve4 = TristateOf(show_);
    StoreText(b.gegenanlage.standort, shown_);
  }
}

bool CQsigipPageBndl::on_command(int id, unsigned code) {
  if (loading_ || id == 0) return false;
  auto any = [id](std::initializer_list<int> ids) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  if (any({ids_.country, ids_.location, ids_.access, ids_.linked, ids_.switch_text, ids_.tei, ids_.prefix1, ids_.prefix2, ids_.shown})) {
    if (code != ui::EN_CHANGE) return false;
    set_modified(true);
    return true;
  }
  if (id == ids_.mode) {
    if (code != ui::CBN_SELCHANGE) return false;
    EnableMonitoring();
    set_modified(true);
    return true;
  }
  if (any({ids_.vkr, ids_.gganr, ids_.keepalive, ids_.protocol, ids_.protocolex, ids_.konfig, ids_.amtsber, ids_.fvlayer})) {
    if (code != ui::CBN_SELCHANGE) return false;
    set_modified(true);
    return true;
  }
  if (any({ids_.rr_cf, ids_.rr_ho, ids_.busy})) {
    if (code != ui::BN_CLICKED) return false;
    set_modified(true);
    return true;
  }
  if (any({ids_.timesync, ids_.show})) {
    if (code != ui::BN_CLICKED) return false;
    ctl(id).style &= ~ui::kStyleTriState;
    set_modified(true);
    return true;
  }
  return false;
}

}  // namespace frvpeerdlg
