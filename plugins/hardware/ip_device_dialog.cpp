#include "ip_device_dialog.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "controller_pages.h"
#include "ferovan/guards.h"
#include "ferovan/search.h"
#include "frvtools/addresses.h"
#include "frvtools/enumtexts.h"
#include "frvtools/report.h"
#include "frvtools/service_calls.h"
#include "frvtools/service_session.h"
#include "frvtools/server_choice.h"
#include "frvtools/sysparams.h"
#include "hardware.h"
#include "network_connections.h"
#include "ui/data_exchange.h"
#include "ui/host.h"

namespace frvhardware {

namespace com = platform::com;
namespace ui = platform::ui;

namespace {

constexpr int IDD_NEW_IP_DEVICE = 339;
constexpr int IDC_NUMBER = 340, IDC_HWTYPE = 352, IDC_CONNECTION = 359, IDC_MAC = 333, IDC_IP_LABEL = 392,
              IDC_IP = 366, IDC_IP_NOTE = 394;
constexpr int IDS_NO_NUMBER = 57348, IDS_BAD_MAC = 57345, IDS_MAC_IN_USE = 57365;
constexpr size_t kMacChars = 17;

// The maker's IP system telephones: IP hardware type, its place in the candidate list the
// service offers in context 2, and the terminal hardware type of the telephone.
struct IpTelephone {
  unsigned hwtyp;
  int position;
  unsigned egtyphw;
};
constexpr IpTelephone kTelephones[] = {{1, 0, 11}, {2, 1, 9}, {16, 2, 27}, {17, 3, 28}, {8, 4, 15}, {9, 5, 16}, {13, 6, 20}};

const IpTelephone* telephone_of(unsigned hwtyp) {
  for (const IpTelephone& t : kTelephones)
    if (t.hwtyp == hwtyp) return &t;
  return nullptr;
}

void warn(ui::Handle owner, int text) {
  ui::message_box(owner, ui::load_string(text), ui::load_string(IDS_APP_TITLE), ui::MB_OK | ui::MB_ICONWARNING);
}

// The terminal hardware type of an IP hardware type; `fallback` for any other type.
vs_egtyphw_t EgtyphwOfIphwtyp(vs_iphwtyp_t hwtyp, vs_egtyphw_t fallback) {
  const IpTelephone* t = telephone_of(static_cast<unsigned>(hwtyp));
  return t ? static_cast<vs_egtyphw_t>(t->egtyphw) : fallback;
}

// The MAC address as its twelve digits in capitals, whatever separators and case it came with.
std::string MacDigits(const vs_macaddr_t& mac) {
  char buffer[40] = {};
  std::string digits;
  for (const char* c = FrvGetStringFromMacAddr(buffer, mac, true); c && *c; ++c)
    if (std::isxdigit(static_cast<unsigned char>(*c))) digits += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  return digits;
}

// Whether an IP device the system lists has `mac` already. A system without the search (or a
// failed search) answers false: the service refuses such an address on creation in any case.
bool MacInUse(const vs_macaddr_t& mac) {
  const std::string wanted = MacDigits(mac);
  try {
    frvtools::TelvoSession session;
    auto t8 = session.as<telvo::ITelvo8>();
    if (!t8) return false;
    bool found = false;
    Ferovan::SearchRange<vs_iphwsearchinfo3listinfo_t> search(
        [&](vs_cookie_t** out) {
          vs_iphwsearchfilter_t filter = VS_IPHWSEARCHMASK_ALL;
          return t8->iphwsearch_begin(&filter, out);
        },
        [&](vs_cookie_t* cursor, vs_iphwsearchinfo3listinfo_t** out) {
          vs_iphwsearch_next3_arg_t arg{};
          arg.cookie = *cursor;
          arg.n = 10;
          return t8->iphwsearch_next3(&arg, out);
        },
        [&](vs_cookie_t* cursor) {
          vs_bool_t* done = nullptr;
          const com::HRESULT hr = t8->iphwsearch_end(*cursor, &done);
          com::CoTaskMemFree(done);
          return hr;
        });
    for (auto batch : search) {
      for (const auto& device : batch) found = found || MacDigits(device.voipinfo.mac) == wanted;
      if (found) break;
    }
    const com::HRESULT hr = search.finish();
    if (com::FAILED(hr)) {
      platform::trace(trace_channel(), 1, "IP device search failed: 0x%08x", static_cast<unsigned>(hr));
      return false;
    }
    session.end();
    return found;
  } catch (const com::ComError& e) {
    platform::trace(trace_channel(), 1, "%s", e.what());
    return false;
  }
}

}  // namespace

CNewIpDeviceDialog::CNewIpDeviceDialog() : Dialog(ui::ResourceRef{&module_resources()}, IDD_NEW_IP_DEVICE) {}

bool CNewIpDeviceDialog::on_init_dialog() {
  // Bound first, so that OK can check the field even when the set-up below stops early.
  number_edit_.Attach(*this, IDC_NUMBER);
  char buffer[40] = {};
  mac_ = FrvGetStringFromMacAddr(buffer, voipinfo.mac, true);
  if (const IpTelephone* t = telephone_of(static_cast<unsigned>(voipinfo.hwtyp))) hwtyp_position_ = t->position;

  // The IP hardware types the system offers for a new IP telephone.
  try {
    frvtools::TelvoSession session;
    if (auto t3 = session.as<telvo::ITelvo3>()) {
      vs_iphwtyplist_get_cand_arg_t arg{};
      arg.kontext = 2;
      vs_iphwtyplist_t* list = nullptr;
      frvtools::check_call(t3->iphwtyplist_get_cand(&arg, &list));
      Ferovan::CAutoCoTaskMemFreeVarArray<vs_iphwtyplist_t> guard(list);
      char text[201] = {};
      for (u_int i = 0; list && i < list->vs_iphwtyplist_t_len; ++i)
        ctl(IDC_HWTYPE).add_string(FrvGetStringFromIphwtyp(text, sizeof text, list->vs_iphwtyplist_t_val[i]));
    }
    session.end();
  } catch (const com::ComError& e) {
    frvtools::report_failure(trace_channel(), 0, e);
    return false;
  }

  // The network connections of the port's module (all of them before interface 5).
  version_ = pages::TelvoVersionOr(1, false);
  vs_ncsearchfilter2_t filter{};
  filter.discr = VS_NCSF2DISCR_NONE;
  if (version_ >= 5) {
    filter.discr = VS_NCSF2DISCR_SBGID;
    filter.id = module;
  }
  connections_.clear();
  if (LoadNetworkConnections(filter, connections_)) {
    for (const auto& [index, nc] : connections_) ctl(IDC_CONNECTION).add_string(pages::Bounded(nc.name.ncname, sizeof nc.name.ncname));
    if (!connections_.empty()) set_cur_sel(IDC_CONNECTION, 0);
  }

  // The call number takes no more than the system allows, and never more than its record field.
  unsigned int longest = sizeof rnr.tlnrnr;
  if (com::FAILED(FrvGetTelvoSysParam(VS_SYSPARAM_MAX_TLNRNR_LEN, &longest)) || longest == 0 || longest > sizeof rnr.tlnrnr)
    longest = sizeof rnr.tlnrnr;
  limit_text(IDC_NUMBER, longest);
  number_edit_.Init(VS_RNRCANDTYP_TLN_FREI, 0, call_number, nullptr);
  limit_text(IDC_MAC, kMacChars);
  // The address is set by the system's DHCP server from interface 5 to 9.
  if (version_ >= 5 && version_ <= 9) {
    show(IDC_IP_LABEL, false);
    show(IDC_IP_NOTE, false);
    show(IDC_IP, false);
  }
  Dialog::on_init_dialog();
  initialised_ = true;
  return true;
}

void CNewIpDeviceDialog::do_data_exchange(ui::DataExchange& dx) {
  dx.text(IDC_NUMBER, call_number);
  dx.text(IDC_MAC, mac_);
  dx.cb_index(IDC_HWTYPE, hwtyp_position_);
  dx.max_chars(IDC_MAC, mac_, kMacChars);
  if (!dx.saving()) return;

  dx.prepare(IDC_NUMBER);
  bool valid = !call_number.empty();
  if (valid) {
    try {
      valid = frvtools::telvo_version() < 6 || number_edit_.IsValid();
    } catch (const com::ComError& e) {
      // Without the version the number cannot be checked: the dialog stays open, so that what
      // the user entered is neither dropped nor stored unchecked.
      FrvReportError(0, e);
      dx.fail();
    }
  }
  if (!valid) {
    warn(handle(), IDS_NO_NUMBER);
    dx.fail();
  }

  // Everything is worked out first and taken over only when every field passed, so that a
  // refused OK leaves the caller's record as it was.
  vs_voipinfo_t chosen = voipinfo;
  const std::string type = text(IDC_HWTYPE);
  chosen.hwtyp = FrvGetIphwtypFromString(type.c_str());
  const int at = cur_sel(IDC_CONNECTION);
  if (at >= 0 && static_cast<size_t>(at) < connections_.size()) chosen.ncid = std::next(connections_.begin(), at)->second.ncid;
  const vs_egtyphw_t hardware = EgtyphwOfIphwtyp(chosen.hwtyp, egtyphw);

  dx.prepare(IDC_MAC);
  if (!FrvParseMacAddress(mac_.c_str(), chosen.mac)) {
    warn(handle(), IDS_BAD_MAC);
    dx.fail();
  }
  // Refused here rather than by the creation after the dialog has closed, so that what was typed
  // stays to be mended.
  if (MacInUse(chosen.mac)) {
    warn(handle(), IDS_MAC_IN_USE);
    dx.fail();
  }
  // The address control is read even when hidden: an untouched one gives 0.0.0.0.
  uint32_t address = 0;
  bool blank = true;
  dx.ip(IDC_IP, address, blank);
  if (blank) address = 0;
  FrvGetTelvoIPAddress(chosen.ipaddr, address, false);

  std::memset(rnr.tlnrnr, 0, sizeof rnr.tlnrnr);
  std::memcpy(rnr.tlnrnr, call_number.data(), std::min(sizeof rnr.tlnrnr, call_number.size()));
  voipinfo = chosen;
  egtyphw = hardware;
}

bool CNewIpDeviceDialog::on_command(int id, unsigned code) {
  if (id == IDC_NUMBER && initialised_) {
    if (code == ui::EN_UPDATE) {
      number_edit_.OnChange();
      return true;
    }
    if (code == ui::EN_KILLFOCUS) {
      number_edit_.OnKillFocus();
      return true;
    }
    if (code == ui::EN_CHANGE) {
      // From interface 6 on OK is offered only for a number the system offers.
      if (version_ >= 6) enable(ui::IDOK, number_edit_.IsValid());
      return true;
    }
  }
  return Dialog::on_command(id, code);
}

}  // namespace frvhardware
