// The applications configured in the system: the computer-interface applications the system
// always serves, and what the database holds: the purposes of the output interfaces, the
// PIN-code application, wake-up, paging and the computer-interface network client and servers;
// and the PIN-code application's call number, label, tenant and outgoing-line settings. The call
// number and line settings are kept in the later-data record of kind 6, the label in the generic
// text record of kind KFGR_GENERIC_PIN_LABEL (object: the application type 3).
#include <algorithm>
#include <map>
#include <vector>

#include "../sip/later_data.h"
#include "kfgr/web_terminals.h"

using namespace kfgr::later;

namespace {

constexpr uint32_t kPinApplication = 3;
constexpr uint32_t kPinNumberKind = kPinNumber;
constexpr uint32_t kLabelKind = KFGR_GENERIC_PIN_LABEL;

// Application types by interface purpose bit.
struct Purpose {
  uint32_t bit, type;
};
constexpr Purpose kPurposes[] = {{0x002, 1},  {0x004, 5},  {0x008, 6},  {0x010, 8}, {0x020, 11}, {0x040, 12},
                                 {0x080, 13}, {0x200, 4},  {0x400, 14}, {0x800, 15}, {0x1000, 19}, {0x001, 20}};

// The basic setting, voice/paging, hotel/alarm, multi-user dialling aid, call centre, call
// statistics and call data recording (the further applications of type 14 have no name to be
// listed by: they come with an interface that carries them).
constexpr uint32_t kServed[] = {1, 5, 6, 11, 12, 13, 20};

bool has_text(const char* s, size_t width) { return strnlen(s, width) != 0; }

vs_app2_t entry(uint32_t type) {
  vs_app2_t a{};
  a.app.applikation = type;
  return a;
}

// Whether any PIN code is stored. 0, or 11.
uint32_t pins_exist(bool* any) {
  uint8_t list[12 + DBX__R21401_PIN_SIZE] = {};
  put_u16(list, 0, sizeof list);
  uint8_t from[DBX__C21401_PIN_KEY_LENGTH] = {};
  const uint32_t res = dbv214__01_dld_pin(from, list, 1, 0, client());
  *any = res == DBV_OK && get_u32(list, 4) > 0;
  return res == DBV_OK || res == DBV_NOT_FOUND ? 0 : kViewFailed;
}

// The stored PIN-application record (word0 and word1 zero); zeros when none is stored.
uint32_t pin_number_read(vs_apppinrnr_t& p) {
  const uint32_t res = read(kPinNumberKind, kPinApplication, p);
  if (res != DBV_OK && res != DBV_NOT_FOUND) return kViewFailed;
  if (res == DBV_NOT_FOUND) p.faid = 1;
  p.word0 = p.word1 = 0;
  std::memset(p.label.tlnname, 0, sizeof p.label.tlnname);
  auto label = kfgr__vs_genericinfo_get(kLabelKind, kPinApplication);
  if (!label.ok) return kViewFailed;
  std::memcpy(p.label.tlnname, label.value.parts[0], sizeof p.label.tlnname);
  return 0;
}

std::vector<vs_app2_t> g_apps;

}  // namespace

kfgr_result_t<vs_applist2_t> kfgr__vs_applist2_get() {
  kfgr_result_t<vs_applist2_t> r;
  std::map<uint32_t, vs_app2_t> apps;
  // Interfaces: the first interface (by number) that serves a purpose gives its application's
  // place, interface kind and number.
  auto ifs = kfgr__vs_ifparlist3_get();
  if (!ifs.ok) return static_cast<kfgr_status_t&>(r) = ifs, r;
  std::vector<vs_ifpar3_t> list(ifs.value.vs_ifparlist3_t_val, ifs.value.vs_ifparlist3_t_val + ifs.value.vs_ifparlist3_t_len);
  std::sort(list.begin(), list.end(), [](const vs_ifpar3_t& a, const vs_ifpar3_t& b) { return a.ifid < b.ifid; });
  for (const vs_ifpar3_t& i : list)
    for (const Purpose& p : kPurposes) {
      if (!(i.applikationen & p.bit) || apps.count(p.type)) continue;
      vs_app2_t a = entry(p.type);
      a.app.apprnr = i.apprnr;
      a.app.mitrnr = has_text(i.apprnr.tlnrnr, 4) ? vs_bool_true : vs_bool_false;
      a.app.egrnr = i.egrnr;
      a.app.egname = i.egname;
      a.app.ra = i.ra;
      a.app.eb = i.eb;
      a.app.typ = i.typ;
      a.app.mitboard = i.ra || i.eb ? vs_bool_true : vs_bool_false;
      a.app.miteg = has_text(i.egrnr.tlnrnr, 4) ? vs_bool_true : vs_bool_false;
      a.belegung = i.belegung;
      a.belegungintern = i.belegungintern;
      a.mitbelegung = has_text(i.belegung.tlnrnr, 4) ? vs_bool_true : vs_bool_false;
      apps[p.type] = a;
    }
  // The PIN-code application: a call number or stored codes.
  vs_apppinrnr_t pin;
  bool codes = false;
  if (pin_number_read(pin) || pins_exist(&codes)) return kfgr_status_set_error(r, kViewFailed), r;
  if (pin.mitrnr || codes) {
    vs_app2_t a = entry(kPinApplication);
    a.app.mitrnr = pin.mitrnr;
    a.app.apprnr = pin.rnr;
    a.mitbelegung = pin.mitbelegung;
    a.belegung = pin.belegung;
    a.belegungintern = pin.belegungintern;
    apps[kPinApplication] = a;
  }
  // Wake-up: an alarm number.
  auto wake = kfgr__vs_appwecken2_get();
  if (wake.ok && has_text(wake.value.alarmrnr.tlnrnr, 4) && !apps.count(4)) {
    vs_app2_t a = entry(4);
    a.app.apprnr = wake.value.alarmrnr;
    a.app.mitrnr = vs_bool_true;
    a.app.egname = wake.value.egname;
    apps[4] = a;
  }
  // Paging: a paging system or its number.
  auto paging = kfgr__vs_pagingallg_get();
  if (paging.ok && (paging.value.systemtyp || paging.value.mitrnr)) {
    vs_app2_t a = entry(18);
    a.app.mitrnr = paging.value.mitrnr;
    a.app.apprnr = paging.value.apprnr;
    a.app.egname = paging.value.appname;
    apps[18] = a;
  }
  // Computer-interface network client and servers.
  auto client_ci = kfgr__vs_cinetclient_get();
  if (client_ci.ok && client_ci.value.server_channeltype) {
    vs_app2_t a = entry(16);
    a.app.apprnr = client_ci.value.client_rnr;
    a.app.mitrnr = has_text(client_ci.value.client_rnr.tlnrnr, 4) ? vs_bool_true : vs_bool_false;
    apps[16] = a;
  }
  auto servers = kfgr__vs_cinetserverlist_get();
  if (servers.ok && servers.value.vs_cinetserverlist_t_len) apps[17] = entry(17);
  // The computer-interface applications the system software always serves, as a running system
  // lists them: offered for a new interface before any interface carries them.
  // All but the basic setting and call data recording may be reached by an application number.
  for (uint32_t type : kServed)
    if (!apps.count(type)) {
      apps[type] = entry(type);
      apps[type].app.mitrnr = type == 1 || type == 20 ? vs_bool_false : vs_bool_true;
    }

  g_apps.clear();
  for (const auto& [type, a] : apps) g_apps.push_back(a);
  r.value.vs_applist2_t_len = static_cast<u_int>(g_apps.size());
  r.value.vs_applist2_t_val = g_apps.data();
  return r;
}

kfgr_result_t<vs_apppinrnr_t> kfgr__vs_apppinrnr_get() {
  kfgr_result_t<vs_apppinrnr_t> r;
  if (uint32_t st = pin_number_read(r.value)) kfgr_status_set_error(r, st);
  return r;
}

// A record of the older forms carries the application kind 3 in its first word and its version
// (1 or 2) in the second: the fields that form lacks keep their stored values.
kfgr_result_t<vs_bool_t> kfgr__vs_apppinrnr_set(vs_apppinrnr_t in) {
  kfgr_result_t<vs_bool_t> r;
  vs_apppinrnr_t old;
  if (uint32_t st = pin_number_read(old)) return kfgr_status_set_error(r, st), r;
  if (in.word0 == kPinApplication) {
    in.label = old.label;
    in.faid = old.faid;
    if (in.word1 == 1) {
      in.mitbelegung = old.mitbelegung;
      in.belegungintern = old.belegungintern;
      in.belegung = old.belegung;
    }
  }
  auto number_ok = [](const char* s) {
    const size_t n = strnlen(s, 4);
    for (size_t i = 0; i < n; ++i)
      if (s[i] < '0' || s[i] > '9') return false;
    return true;
  };
  if (in.mitrnr > 1 || in.mitbelegung > 1 || in.belegungintern > 1 || in.faid < 1 || in.faid > 4 ||
      (in.mitrnr && !has_text(in.rnr.tlnrnr, 4)) || !number_ok(in.rnr.tlnrnr) || !number_ok(in.belegung.tlnrnr))
    return kfgr_status_set_error(r, kBadInput), r;
  vs_genericinfo_t label{};
  label.kind = kLabelKind;
  label.objid = kPinApplication;
  std::memcpy(label.parts[0], in.label.tlnname, sizeof in.label.tlnname);
  vs_apppinrnr_t stored = in;
  stored.word0 = stored.word1 = 0;
  std::memset(stored.label.tlnname, 0, sizeof stored.label.tlnname);
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  auto set = kfgr__vs_genericinfo_set(label);
  if (!set.ok) return static_cast<kfgr_status_t&>(r) = set, r;
  if (write(kPinNumberKind, kPinApplication, stored) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  if (uint32_t res = tx.commit()) return kfgr_status_set_error(r, kfgr_dbv_error_map(res)), r;
  r.value = vs_bool_true;
  return r;
}
