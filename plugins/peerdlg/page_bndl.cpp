#include <cstdio>
#include <functional>

#include "frvpeerdlg/pages.h"
#include "frvtools/enumtexts.h"
#include "frvtools/report.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"
#include "page_util.h"
#include "ui/data_exchange.h"

namespace frvpeerdlg {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

constexpr int IDD_BNDL = 103;
constexpr int IDC_ICON = 229, IDC_COUNTRY = 214, IDC_LOCATION = 218, IDC_ACCESS = 208, IDC_VKR = 200, IDC_MODE = 151,
              IDC_GGANR = 165, IDC_KEEPALIVE = 166, IDC_SWITCH = 221, IDC_PROTOCOL = 191, IDC_PROTOCOLEX = 192,
              IDC_KONFIG = 167, IDC_AMTSBER = 148, IDC_TEI = 222, IDC_FVLAYER = 164, IDC_TIMESYNC = 134,
              IDC_SHOW = 258, IDC_SHOWN = 216, IDC_LINKED = 213, IDC_RR_CF = 132, IDC_RR_HO = 133, IDC_BUSY = 135,
              IDC_PREFIX1 = 211, IDC_PREFIX2 = 212;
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
    : QsigipPage(IDD_BNDL, sheet), entry_(entry), switch_(switch_text) {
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
    version_ = Version();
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
    fill(IDC_GGANR, [&] {
      vs_gganrlist_get_cand_arg_t arg{};
      arg.kontext = 2;
      vs_ulist_t* l = nullptr;
      const com::HRESULT hr = t5->gganrlist_get_cand(&arg, &l);
      auto out = numbers(l, 1);
      frvtools::check_call(hr);
      return out;
    }, groups, std::to_string(b.gganr));
    fill(IDC_KEEPALIVE, [&] {
      vs_keepalivelist_get_cand_arg_t arg{};
      arg.kontext = 2;
      vs_ulist_t* l = nullptr;
      const com::HRESULT hr = t5->keepalivelist_get_cand(&arg, &l);
      auto out = numbers(l, 60);
      frvtools::check_call(hr);
      return out;
    }, minutes, {});
  }
  set_text(IDC_KEEPALIVE, std::to_string(b.keepalive / 60));
  fill(IDC_VKR, [&] {
    vs_verkehrsrichtunglist_t* l = nullptr;
    const com::HRESULT hr = t->verkehrsrichtunglist_get_cand(q, &l);
    auto out = values(l, &vs_verkehrsrichtunglist_t::vs_verkehrsrichtunglist_t_len,
                      &vs_verkehrsrichtunglist_t::vs_verkehrsrichtunglist_t_val, FrvGetStringFromVerkehrsrichtung);
    frvtools::check_call(hr);
    return out;
  }, {text_of(FrvGetStringFromVerkehrsrichtung, VS_VERK_GEH_KOM_E), text_of(FrvGetStringFromVerkehrsrichtung, VS_VERK_GEH_KOM_F)},
       text_of(FrvGetStringFromVerkehrsrichtung, b.vkr));
  fill(IDC_PROTOCOL, [&] {
    vs_protokolllist_t* l = nullptr;
    const com::HRESULT hr = t->protokolllist_get_cand(q, &l);
    auto out = values(l, &vs_protokolllist_t::vs_protokolllist_t_len, &vs_protokolllist_t::vs_protokolllist_t_val,
                      FrvGetStringFromProtokoll);
    frvtools::check_call(hr);
    return out;
  }, {text_of(FrvGetStringFromProtokoll, VS_PROTOKOLL_PTN_QSIG)}, text_of(FrvGetStringFromProtokoll, b.protokoll));
  if (t5)
    fill(IDC_PROTOCOLEX, [&] {
      vs_protokollexlist_t* l = nullptr;
      const com::HRESULT hr = t5->protokollexlist_get_cand(q, &l);
      auto out = values(l, &vs_protokollexlist_t::vs_protokollexlist_t_len,
                        &vs_protokollexlist_t::vs_protokollexlist_t_val, FrvGetStringFromProtokollex);
      frvtools::check_call(hr);
      return out;
    }, {text_of(FrvGetStringFromProtokollex, VS_PROTOKOLLEX_VPN1)}, text_of(FrvGetStringFromProtokollex, b.protokollex));
  fill(IDC_KONFIG, [&] {
    vs_konfiglist_t* l = nullptr;
    const com::HRESULT hr = t->konfiglist_get_cand(q, &l);
    auto out = values(l, &vs_konfiglist_t::vs_konfiglist_t_len, &vs_konfiglist_t::vs_konfiglist_t_val,
                      FrvGetStringFromKonfig);
    frvtools::check_call(hr);
    return out;
  }, {text_of(FrvGetStringFromKonfig, VS_KONFIG_PTP)}, text_of(FrvGetStringFromKonfig, b.konfig));
  if (t5) {
    fill(IDC_MODE, [&] {
      vs_betriebsartlist_t* l = nullptr;
      const com::HRESULT hr = t5->betriebsartlist_get_cand(q, &l);
      auto out = values(l, &vs_betriebsartlist_t::vs_betriebsartlist_t_len,
                        &vs_betriebsartlist_t::vs_betriebsartlist_t_val, FrvGetStringFromBetriebsart);
      frvtools::check_call(hr);
      return out;
    }, {text_of(FrvGetStringFromBetriebsart, VS_BETRIEBSART_DAUERAKTIV),
        text_of(FrvGetStringFromBetriebsart, VS_BETRIEBSART_NICHT_DAUERAKTIV)},
         text_of(FrvGetStringFromBetriebsart, b.betriebsart));
    fill(IDC_AMTSBER, [&] {
      vs_amtsberlist_t* l = nullptr;
      const com::HRESULT hr = t5->amtsberlist_get_cand(q, &l);
      auto out = values(l, &vs_amtsberlist_t::vs_amtsberlist_t_len, &vs_amtsberlist_t::vs_amtsberlist_t_val,
                        FrvGetStringFromAmtsber);
      frvtools::check_call(hr);
      return out;
    }, levels, text_of(FrvGetStringFromAmtsber, b.amtsber));
  }
  fill(IDC_FVLAYER, [&] {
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
  enable(IDC_KEEPALIVE, FrvGetBetriebsartFromString(text(IDC_MODE).c_str()) == VS_BETRIEBSART_DAUERAKTIV);
}

bool CQsigipPageBndl::on_init_dialog() {
  loading_ = true;
  PropertyPage::on_init_dialog();
  set_icon(IDC_ICON, Res(), ICON_PAGE);
  limit_text(IDC_COUNTRY, limit_of(VS_SYSPARAM_MAX_LKZ_LEN, 3));
  limit_text(IDC_LOCATION, limit_of(VS_SYSPARAM_MAX_ONKZ_LEN, 3));
  limit_text(IDC_ACCESS, limit_of(VS_SYSPARAM_MAX_RNR_LEN, 12));
  limit_text(IDC_LINKED, limit_of(VS_SYSPARAM_MAX_STANDORT_LEN, 24));
  if (version_ >= 13) limit_text(IDC_SHOWN, limit_of(static_cast<vs_sysparam_t>(207), 16));
  limit_text(IDC_SWITCH, limit_of(VS_SYSPARAM_MAX_SWSCHALTER_LEN, 32));
  limit_text(IDC_TEI, limit_of(VS_SYSPARAM_MAX_TEI_LEN, 4));
  limit_text(IDC_PREFIX1, limit_of(VS_SYSPARAM_MAX_TLNRNR_LEN, 4));
  limit_text(IDC_PREFIX2, limit_of(VS_SYSPARAM_MAX_TLNRNR_LEN, 4));
  if (time_sync_ == 2) ctl(IDC_TIMESYNC).style |= ui::kStyleTriState;
  if (show_ == 2) ctl(IDC_SHOW).style |= ui::kStyleTriState;
  set_check(IDC_TIMESYNC, time_sync_);
  set_check(IDC_SHOW, show_);
  try {
    FillLists();
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
  }
  show(IDC_TIMESYNC, version_ >= 8);
  if (entry_->info.ipbndlinfo.reserve1 == VS_TRISTATE_ON) enable(IDC_TIMESYNC, false);
  show(IDC_SHOW, version_ >= 13);
  show(IDC_SHOWN, version_ >= 13);
  EnableMonitoring();
  // The page counts as modified as soon as it is open.
  set_modified(true);
  if (version_ >= 15) show(IDC_BUSY, true);
  loading_ = false;
  return true;
}

void CQsigipPageBndl::do_data_exchange(ui::DataExchange& dx) {
  dx.text(IDC_COUNTRY, country_);
  dx.text(IDC_LOCATION, location_);
  dx.text(IDC_ACCESS, access_);
  dx.text(IDC_LINKED, linked_);
  dx.text(IDC_SHOWN, shown_);
  dx.text(IDC_SWITCH, switch_text_);
  dx.text(IDC_TEI, tei_);
  dx.check(IDC_TIMESYNC, time_sync_);
  dx.check(IDC_SHOW, show_);
  dx.check(IDC_RR_CF, rerouting_cf_);
  dx.check(IDC_RR_HO, rerouting_ho_);
  dx.check(IDC_BUSY, busy_);
  if (!dx.saving()) return;
  keepalive_ = text(IDC_KEEPALIVE);
  dx.max_chars(IDC_COUNTRY, country_, limit_of(VS_SYSPARAM_MAX_LKZ_LEN, 3));
  dx.max_chars(IDC_LOCATION, location_, limit_of(VS_SYSPARAM_MAX_ONKZ_LEN, 4));
  dx.max_chars(IDC_ACCESS, access_, limit_of(VS_SYSPARAM_MAX_RNR_LEN, 12));
  dx.max_chars(IDC_SWITCH, switch_text_, limit_of(VS_SYSPARAM_MAX_SWSCHALTER_LEN, 32));
  dx.max_chars(IDC_TEI, tei_, limit_of(VS_SYSPARAM_MAX_TEI_LEN, 4));
  vs_ipbndlinfo_t& b = entry_->info.ipbndlinfo;
  StoreText(b.eurornr.lkz.lkz, country_);
  StoreText(b.eurornr.natrnr.onkz.onkz, location_);
  StoreText(b.eurornr.natrnr.rnr.rnr, access_);
  b.vkr = FrvGetVerkehrsrichtungFromString(text(IDC_VKR).c_str());
  b.keepalive = static_cast<unsigned>(Number(keepalive_)) * 60;
  b.gganr = static_cast<unsigned>(Number(text(IDC_GGANR)));
  StoreText(b.gegenanlage.standort, linked_);
  b.protokoll = FrvGetProtokollFromString(text(IDC_PROTOCOL).c_str());
  b.protokollex = FrvGetProtokollexFromString(text(IDC_PROTOCOLEX).c_str());
  b.konfig = FrvGetKonfigFromString(text(IDC_KONFIG).c_str());
  b.betriebsart = FrvGetBetriebsartFromString(text(IDC_MODE).c_str());
  b.amtsber = FrvGetAmtsberFromString(text(IDC_AMTSBER).c_str());
  if (switch_)
    StoreText(switch_->swschalter, switch_text_);
  else
    StoreText(b.swschalter2.swschalter2, switch_text_);
  b.tei = static_cast<unsigned>(Number(tei_));
  b.fvlayer = FrvGetFvlayerFromString(text(IDC_FVLAYER).c_str());
  b.rrrufuml = TristateOf(rerouting_cf_);
  b.rruebergabe = TristateOf(rerouting_ho_);
  b.reserve3 = TristateOf(busy_);
  b.reserve1 = TristateOf(time_sync_);
  if (version_ >= 13) {
    b.reserve4 = TristateOf(show_);
    StoreText(b.gegenanlage.standort, shown_);
  }
}

bool CQsigipPageBndl::on_command(int id, unsigned code) {
  if (loading_) return false;
  switch (id) {
    case IDC_COUNTRY: case IDC_LOCATION: case IDC_ACCESS: case IDC_LINKED: case IDC_SWITCH: case IDC_TEI:
    case IDC_PREFIX1: case IDC_PREFIX2: case IDC_SHOWN:
      if (code != ui::EN_CHANGE) return false;
      set_modified(true);
      return true;
    case IDC_MODE:
      if (code != ui::CBN_SELCHANGE) return false;
      EnableMonitoring();
      set_modified(true);
      return true;
    case IDC_VKR: case IDC_GGANR: case IDC_KEEPALIVE: case IDC_PROTOCOL: case IDC_PROTOCOLEX: case IDC_KONFIG:
    case IDC_AMTSBER: case IDC_FVLAYER:
      if (code != ui::CBN_SELCHANGE) return false;
      set_modified(true);
      return true;
    case IDC_RR_CF: case IDC_RR_HO: case IDC_BUSY:
      if (code != ui::BN_CLICKED) return false;
      set_modified(true);
      return true;
    case IDC_TIMESYNC: case IDC_SHOW:
      if (code != ui::BN_CLICKED) return false;
      ctl(id).style &= ~ui::kStyleTriState;
      set_modified(true);
      return true;
    default:
      return false;
  }
}

}  // namespace frvpeerdlg
