#include <cstdio>
#include <cstring>

#include "frvpeerdlg/pages.h"
#include "frvtools/addresses.h"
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

constexpr int IDD_GENERAL = 101;
constexpr int IDC_ICON = 229, IDC_NAME = 220, IDC_BARRED = 129, IDC_PARTNER_IP = 225, IDC_MODULE = 152,
              IDC_PORT = 149, IDC_PARTNER_PORT = 180, IDC_INIT = 115, IDC_HIDDEN_IP = 223;
constexpr int IDS_PORT_CONFIRM = 112, IDS_INIT_CONFIRM = 114, IDS_NO_VOIP = 275, IDS_PORT_CAPTION = 278,
              IDS_INIT_CAPTION = 280, IDS_NO_VOIP_CAPTION = 282;
constexpr int ICON_PAGE = 109;
const std::pair<uint32_t, uint32_t> kHelp[] = {{229, 0x806500E5}, {201, 0x806500C9}, {225, 0x806500E1}, {220, 0x806500DC}, {152, 0x80650098}, {149, 0x80650095}, {180, 0x806500B4}, {129, 0x80650081}};

unsigned name_limit(bool report) {
  unsigned n = 16;
  try {
    com::check(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_QSIGIPNAME_LEN, &n));
  } catch (const com::ComError& e) {
    if (report) FrvReportError(0, e);
    n = 16;
  }
  return n;
}

std::string u(unsigned v) { return std::to_string(v); }

}  // namespace

CQsigipPageAllg::CQsigipPageAllg(CQsigipSheet* sheet, uint32_t count, QsigipEntry* entry)
    : QsigipPage(IDD_GENERAL, sheet, "QsigipPageAllg.txt", kHelp), count_(count), entry_(entry) {
  const vs_qsigipinfo3_t& r = entry_->info;
  name_ = FieldText(r.name.qsigipname);
  ref_port_ = r.portnr;
  ref_partner_port_ = r.partner_portnr;
  barred_ = r.status.btzus == VS_BTZUS_GESPERRT ? 1 : r.status.btzus == VS_BTZUS_NICHT_GESPERRT ? 0 : 2;
}

bool CQsigipPageAllg::CollectModules() {
  modules_.clear();
  frvtools::TelvoSession session;
  std::vector<vs_bg_t> all;
  auto take = [&](vs_bglist_t* list) {
    if (!list) return;
    for (u_int i = 0; i < list->vs_bglist_t_len; ++i) all.push_back(list->vs_bglist_t_val[i]);
    com::CoTaskMemFree(list->vs_bglist_t_val);
    com::CoTaskMemFree(list);
  };
  if (auto t6 = session.as<telvo::ITelvo6>()) {
    vs_bglist_t* list = nullptr;
    const com::HRESULT hr = t6->bglist_get2(vs_bgmask2_t{0x202003, 3}, &list);
    take(list);
    frvtools::check_call(hr);
  } else if (auto t2 = session.as<telvo::ITelvo2>()) {
    vs_bglist_t* list = nullptr;
    const com::HRESULT hr = t2->bglist_get(0x202003, &list);
    take(list);
    frvtools::check_call(hr);
  }
  if (auto t5 = session.as<telvo::ITelvo5>()) {
    for (const vs_bg_t& bg : all) {
      static const vs_id_t zero{};
      if (std::memcmp(&bg.bgid, &zero, sizeof zero) == 0) continue;
      vs_sbginfo3_t* info = nullptr;
      const com::HRESULT hr = t5->sbginfo3_get(bg.bgid, &info);
      if (com::SUCCEEDED(hr) && info && (info->sbgflags & 1))
        modules_.emplace(static_cast<int>(modules_.size()), VoipModule{bg, info->sbgipinfo2.voipinfo.ipaddr});
      com::CoTaskMemFree(info);
      frvtools::check_call(hr);
    }
  }
  session.end();
  return !modules_.empty();
}

bool CQsigipPageAllg::on_init_dialog() {
  loading_ = true;
  PropertyPage::on_init_dialog();
  set_icon(IDC_ICON, Res(), ICON_PAGE);
  vs_qsigipinfo3_t& r = entry_->info;
  try {
    if (r.partner_ipaddr.ipaddr[0]) {
      const uint32_t a = FrvParseIPAddress(r.partner_ipaddr);
      set_address(IDC_PARTNER_IP, {uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a)});
    }
    limit_text(IDC_NAME, name_limit(false));
    if (count_ > 1) {
      for (int id : {IDC_NAME, IDC_PORT, IDC_PARTNER_PORT, IDC_INIT}) enable(id, false);
    }
    if (!CollectModules()) {
      Message(handle(), Str(IDS_NO_VOIP), IDS_NO_VOIP_CAPTION, ui::MB_OK);
      if (Sheet()) Sheet()->end_sheet(ui::IDCANCEL);
      loading_ = false;
      return false;
    }
    char type[200] = {};
    ui::Control& modules = ctl(IDC_MODULE);
    modules.reset_content();
    int selected = -1;
    for (const auto& [index, m] : modules_) {
      FrvGetStringFromBgtyp(type, sizeof type, m.bg.typ);
      char line[320];
      std::snprintf(line, sizeof line, "%s (Frame:%u/Slot:%u), %s", type, m.bg.r, m.bg.e, FieldText(m.ip.ipaddr).c_str());
      modules.add_string(line);
      if (std::memcmp(&m.bg.bgid, &r.bg.bgid, sizeof r.bg.bgid) == 0) selected = index;
    }
    if (selected >= 0) set_cur_sel(IDC_MODULE, selected);
    enable(IDC_MODULE, false);
    frvtools::TelvoSession session;
    // Several resources share no module (the merged entry names none) and their port lists are
    // greyed: the candidates are read for one resource only.
    if (auto t5 = session.as<telvo::ITelvo5>(); t5 && count_ == 1) {
      auto fill = [&](int id, unsigned kontext, const unsigned* first) {
        vs_portaddrlist_get_cand_arg_t arg{kontext, r.bg.bgid};
        vs_ulist_t* list = nullptr;
        const com::HRESULT hr = t5->portaddrlist_get_cand(&arg, &list);
        ui::Control& c = ctl(id);
        c.reset_content();
        if (first) c.add_string(u(*first));
        if (list) {
          for (u_int i = 0; i < list->vs_ulist_t_len; ++i) c.add_string(u(list->vs_ulist_t_val[i]));
          com::CoTaskMemFree(list->vs_ulist_t_val);
          com::CoTaskMemFree(list);
        }
        frvtools::check_call(hr);
      };
      fill(IDC_PORT, 2, &r.portnr);
      set_cur_sel(IDC_PORT, ctl(IDC_PORT).find_string_exact(u(r.portnr)));
      fill(IDC_PARTNER_PORT, 4, nullptr);
      set_cur_sel(IDC_PARTNER_PORT, ctl(IDC_PARTNER_PORT).find_string_exact(u(r.partner_portnr)));
    }
    if (barred_ == 2) ctl(IDC_BARRED).style |= ui::kStyleTriState;
    set_check(IDC_BARRED, barred_);
    session.end();
  } catch (const com::ComError& e) {
    FrvReportError(0, e);
    loading_ = false;
    return false;
  }
  loading_ = false;
  return true;
}

void CQsigipPageAllg::do_data_exchange(ui::DataExchange& dx) {
  dx.text(IDC_NAME, name_);
  dx.max_chars(IDC_NAME, name_, name_limit(true));
  if (!dx.saving()) return;
  vs_qsigipinfo3_t& r = entry_->info;
  StoreText(r.name.qsigipname, name_);
  const int sel = cur_sel(IDC_MODULE);
  if (sel >= 0 && modules_.count(sel)) {
    r.bg = modules_[sel].bg;
    r.bg_ipaddr = modules_[sel].ip;
  }
  r.portnr = static_cast<unsigned>(Number(text(IDC_PORT)));
  r.partner_portnr = static_cast<unsigned>(Number(text(IDC_PARTNER_PORT)));
  const uint32_t a = ctl(IDC_PARTNER_IP).address();
  // Over several connections without a common partner address the empty control sets none.
  if (count_ > 1 && a == 0 && !r.partner_ipaddr.ipaddr[0]) return;
  char ip[20];
  std::snprintf(ip, sizeof ip, "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
  StoreText(r.partner_ipaddr.ipaddr, ip);
}

bool CQsigipPageAllg::on_command(int id, unsigned code) {
  if (loading_) return false;
  switch (id) {
    case IDC_NAME:
      if (code != ui::EN_CHANGE) return false;
      set_modified(true);
      return true;
    case IDC_PARTNER_IP:
    case IDC_HIDDEN_IP:
      set_modified(true);
      return true;
    case IDC_PARTNER_PORT:
      if (code != ui::CBN_SELCHANGE) return false;
      set_modified(true);
      return true;
    case IDC_PORT: {
      if (code != ui::CBN_SELCHANGE) return false;
      if (port_confirmed_) {
        set_modified(true);
        return true;
      }
      if (static_cast<unsigned>(Number(text(IDC_PORT))) == ref_port_) return true;
      if (Message(handle(), Str(IDS_PORT_CONFIRM), IDS_PORT_CAPTION, ui::MB_YESNO | ui::MB_ICONWARNING) == ui::IDYES) {
        port_confirmed_ = true;
        set_modified(true);
      } else {
        set_cur_sel(IDC_PORT, ctl(IDC_PORT).find_string_exact(u(ref_port_)));
      }
      return true;
    }
    case IDC_INIT:
      if (code != ui::BN_CLICKED) return false;
      if (Message(handle(), Str(IDS_INIT_CONFIRM), IDS_INIT_CAPTION, ui::MB_YESNO | ui::MB_ICONWARNING) == ui::IDYES) {
        set_cur_sel(IDC_PORT, ctl(IDC_PORT).find_string_exact(u(ref_port_)));
        set_cur_sel(IDC_PARTNER_PORT, ctl(IDC_PARTNER_PORT).find_string_exact(u(ref_partner_port_)));
      }
      set_modified(true);
      return true;
    case IDC_BARRED: {
      if (code != ui::BN_CLICKED) return false;
      ctl(IDC_BARRED).style &= ~ui::kStyleTriState;
      const int state = check_state(IDC_BARRED);
      entry_->info.status.btzus = state == 1 ? VS_BTZUS_GESPERRT : state == 2 ? VS_BTZUS_NONE : VS_BTZUS_NICHT_GESPERRT;
      set_modified(true);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace frvpeerdlg
