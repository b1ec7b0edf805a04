// Radio-part ports: subscriber ports given over to DECT radio parts, their location texts and
// lock requests, listed and searched by port address.
#include <algorithm>

#include "hw.h"

using namespace kfgr::hw;

namespace {

constexpr uint32_t kNoApproval = 166;
constexpr uint32_t kSearchCap = 10;
constexpr uint8_t kRadioPartPort = 21;

vs_rpportinfo_t g_rp_list[1];
vs_rpportinfo_t g_rp_search[kSearchCap];
uint8_t g_rp_cookie[5];

// Id of a radio-part port: byte 1 frame, byte 2 slot, byte 3 port.
vs_id_t rp_id(uint8_t frame, uint8_t slot, uint8_t port) {
  vs_id_t id{};
  id.id[1] = static_cast<char>(frame);
  id.id[2] = static_cast<char>(slot);
  id.id[3] = static_cast<char>(port);
  return id;
}

uint32_t rp_module(uint32_t id, uint8_t* m) {
  uint32_t res = read_module_by_id(id, m);
  if (res != DBV_OK) return res == DBV_NOT_FOUND ? kNoSuperior : kViewFailed;
  return fp_module_ports(m[DBX__A01201_TYP_OFFSET]) ? 0 : kSuperiorMismatch;
}

void location(uint8_t frame, uint8_t slot, uint8_t port, vs_standort_t& out) {
  out = vs_standort_t{};
  uint8_t key[3] = {frame, slot, port};
  uint8_t rec[DBX__R01801_STANDORT_SIZE];
  if (port != 0 && dbv018__01_get_standort(key, rec, client()) == DBV_OK)
    std::memcpy(out.standort, rec + DBX__A01801_ORTSBESCHREIBUNG_OFFSET, 24);
}

// The interface record of a radio-part port (its port record given).
vs_rpportinfo_t rp_info(const uint8_t* port, uint32_t module_id) {
  uint8_t fr = port[DBX__A01301_RAHMENNR_OFFSET], slot = port[DBX__A01301_EINBAUPLATZ_OFFSET];
  uint8_t nr = port[DBX__A01301_ANSCHLUSSNR_OFFSET], partner = port[DBX__A01301_VERB_ANR_OFFSET];
  if (partner == nr) partner = 0;
  vs_rpportinfo_t v{};
  v.rpportid = rp_id(fr, slot, nr);
  v.bgid = make_id(module_id);
  v.rea = {fr, slot, nr};
  location(fr, slot, nr, v.standort);
  location(fr, slot, partner, v.standort2);
  v.vannr = partner;
  v.status.btzus = static_cast<vs_btzus_t>(
      kfgr_btzus_map(port[DBX__A01301_SERVICE_ANFO_OFFSET], port[DBX__A01301_BT_ZUSTAND_OFFSET]));
  v.status.vtzus = static_cast<vs_vtzus_t>(-1);
  v.flags = 0x2E;
  if (partner) v.flags |= 0x50;
  uint8_t rp[DBX__R02601_RADIO_PART_SIZE];
  uint8_t key[3] = {fr, slot, nr}, pkey[3] = {fr, slot, partner};
  if (dbv026__01_get_rp(key, rp, client()) == DBV_OK || (partner && dbv026__01_get_rp(pkey, rp, client()) == DBV_OK)) {
    v.rpnr = rp[DBX__A02601_RPNR_OFFSET];
    v.active = static_cast<vs_tristate_t>(rp[DBX__A02601_BT_ZUSTAND_OFFSET]);
    v.flags |= 0x81;
  }
  return v;
}

}  // namespace

kfgr_result_t<vs_rpportinfo_t> kfgr__vs_rpportinfo_default(vs_id_t bgid, unsigned int port) {
  kfgr_result_t<vs_rpportinfo_t> r;
  Module m;
  if (uint32_t code = rp_module(id_of(bgid), m)) {
    kfgr_status_set_error(r, code);
    return r;
  }
  uint8_t fr = m[DBX__A01201_RAHMENNR_OFFSET], slot = m[DBX__A01201_EINBAUPLATZ_OFFSET];
  r.value.rpportid = rp_id(fr, slot, static_cast<uint8_t>(port));
  r.value.bgid = bgid;
  r.value.rea = {fr, slot, port};
  r.value.status.btzus = VS_BTZUS_NONE;
  r.value.flags = 0x2E;
  return r;
}

kfgr_result_t<vs_rpportinfo_t> kfgr__vs_rpport_create(vs_rpportinfo_t info) {
  kfgr_result_t<vs_rpportinfo_t> r;
  r.value = info;
  Module m;
  if (uint32_t code = rp_module(id_of(info.bgid), m)) {
    kfgr_status_set_error(r, code);
    return r;
  }
  uint8_t fr = m[DBX__A01201_RAHMENNR_OFFSET], slot = m[DBX__A01201_EINBAUPLATZ_OFFSET];
  if (info.rea.a < 1 || info.rea.a > fp_module_ports(m[DBX__A01201_TYP_OFFSET])) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  uint8_t port = static_cast<uint8_t>(info.rea.a);
  uint8_t key[3] = {fr, slot, port};
  Port image;
  uint8_t eg[16] = {};
  put_u16(eg, 0, sizeof(eg));
  uint32_t members = dbv013__01_get_anschl_ass_endg(key, eg, client());
  bool free_port = read_port(fr, slot, port, image) == DBV_OK &&
                   (image[DBX__A01301_TYP_OFFSET] == 5 || image[DBX__A01301_TYP_OFFSET] == 0) &&
                   (members == DBV_NOT_FOUND || (members == DBV_OK && get_u32(eg, 4) + get_u32(eg, 8) == 0));
  if (!free_port) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  uint16_t sys = 1;
  uint8_t dect[DBX__R00103_ANLAGE_DECT_SIZE];
  if (dbv001__03_get_anlage_dect(&sys, dect, client()) != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  if (set_port_type(fr, slot, port, kRadioPartPort, 0) != DBV_OK) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  uint8_t l2key[4] = {fr, slot, port, 0};
  uint8_t process[2];
  put_u16(process, 0, 5);
  bool ok = dbv021__02_set_l3_process(l2key, process, client()) == DBV_OK;
  if (ok && dect[DBX__A00103_DECT_RAHMENNR_OFFSET] == 0) ok = dbv001__03_set_anl_dect_rahnr(&sys, &fr, client()) == DBV_OK;
  if (!ok || tx.commit() != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  r.value.rea = {fr, slot, port};
  r.value.rpportid = rp_id(fr, slot, port);
  r.value.status.btzus = VS_BTZUS_FREIGABE;
  r.value.status.vtzus = static_cast<vs_vtzus_t>(-1);
  r.value.flags = 0x2E;
  return r;
}

kfgr_result_t<vs_rpportinfo_t> kfgr__vs_rpportinfo_set(vs_rpportinfo_t info) {
  kfgr_result_t<vs_rpportinfo_t> r;
  bool lock = (info.flags & 0x20) && (info.status.btzus == VS_BTZUS_GESPERRT || info.status.btzus == VS_BTZUS_NICHT_GESPERRT);
  if (lock && info.status.btzus == VS_BTZUS_NICHT_GESPERRT) {
    uint32_t kind = kfgr_anlage_dect_kind_get();
    if (kind != 0 && kind != 2) {
      kfgr_status_set_error(r, kNoApproval);
      return r;
    }
  }
  uint8_t fr = static_cast<uint8_t>(info.rpportid.id[1]), slot = static_cast<uint8_t>(info.rpportid.id[2]);
  uint8_t nr = static_cast<uint8_t>(info.rpportid.id[3]);
  uint8_t key[3] = {fr, slot, nr};
  Port image;
  Module m;
  if (read_port(fr, slot, nr, image) != DBV_OK || image[DBX__A01301_TYP_OFFSET] != kRadioPartPort ||
      read_module(fr, slot, m) != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  bool ok = true;
  if (lock) {
    uint8_t mark = info.status.btzus == VS_BTZUS_GESPERRT ? 1 : 0;
    ok = dbv013__15_set_serv_anfo(key, &mark, client()) == DBV_OK;
  }
  if (ok && (info.flags & 0x08)) {
    uint8_t rec[DBX__R01801_STANDORT_SIZE] = {fr, slot, nr};
    bool has_text = info.standort.standort[0] != 0;
    bool exists = dbv018__01_get_standort(key, rec, client()) == DBV_OK;
    if (!has_text) {
      ok = !exists || dbv018__01_del_standort(key, client()) == DBV_OK;
    } else {
      std::memset(rec, 0, sizeof(rec));
      rec[DBX__A01801_RAHMENNR_OFFSET] = fr;
      rec[DBX__A01801_EINBAUPLATZ_OFFSET] = slot;
      rec[DBX__A01801_ANSCHLUSSNR_OFFSET] = nr;
      std::memcpy(rec + DBX__A01801_ORTSBESCHREIBUNG_OFFSET, info.standort.standort, 20);
      ok = exists ? dbv018__01_set_beschreibung(key, rec + DBX__A01801_ORTSBESCHREIBUNG_OFFSET, client()) == DBV_OK
                  : dbv018__01_crt_standort(rec, client()) == DBV_OK;
    }
  }
  if (!ok || tx.commit() != DBV_OK || read_port(fr, slot, nr, image) != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  r.value = rp_info(image, get_u32(m, DBX__A01201_ID_OFFSET));
  return r;
}

kfgr_result_t<vs_rpportinfolist_t> kfgr__vs_rpportinfolist_get(vs_id_t bgid, unsigned int port) {
  kfgr_result_t<vs_rpportinfolist_t> r;
  r.value.vs_rpportinfolist_t_val = g_rp_list;
  Module m;
  if (uint32_t code = rp_module(id_of(bgid), m)) {
    kfgr_status_set_error(r, code);
    return r;
  }
  Port image;
  if (port > 255 ||
      read_port(m[DBX__A01201_RAHMENNR_OFFSET], m[DBX__A01201_EINBAUPLATZ_OFFSET], static_cast<uint8_t>(port), image) !=
          DBV_OK ||
      image[DBX__A01301_TYP_OFFSET] != kRadioPartPort)
    return r;
  g_rp_list[0] = rp_info(image, id_of(bgid));
  r.value.vs_rpportinfolist_t_len = 1;
  return r;
}

kfgr_result_t<vs_cookie_t> kfgr__vs_rpportsearch_begin() {
  kfgr_result_t<vs_cookie_t> r;
  g_rp_cookie[0] = 1;
  r.value.cookie.cookie_len = 1;
  r.value.cookie.cookie_val = reinterpret_cast<char*>(g_rp_cookie);
  return r;
}

kfgr_result_t<vs_rpportsearchinfo_t> kfgr__vs_rpportsearch_next(vs_cookie_t cookie, unsigned int count) {
  kfgr_result_t<vs_rpportsearchinfo_t> r;
  r.value.rpportinfolist.vs_rpportinfolist_t_val = g_rp_search;
  count = std::min(count, kSearchCap);
  const auto* c = reinterpret_cast<const uint8_t*>(cookie.cookie.cookie_val);
  uint32_t len = c ? cookie.cookie.cookie_len : 0;
  bool start = len >= 1 && c[0] == 1;
  if (!start && len < 5) return r;
  uint8_t after[3] = {};
  if (!start) std::memcpy(after, c + 2, 3);
  uint32_t n = 0;
  bool looked = false;
  for (int mode = start ? 0 : 1; n < count; mode = 1) {
    uint8_t list[12 + kSearchCap * 7] = {};
    put_u16(list, 0, sizeof(list));
    if (dbv013__02_dld_anschluss_div(after, list, kSearchCap, mode, client()) != DBV_OK) break;
    uint32_t got = std::min<uint32_t>(get_u32(list, 4), kSearchCap);
    for (uint32_t i = 0; i < got && n < count; ++i) {
      const uint8_t* e = list + 12 + i * 7;
      std::memcpy(after, e, 3);
      looked = true;
      if (e[3] != kRadioPartPort) continue;
      Port image;
      Module m;
      if (read_port(e[0], e[1], e[2], image) != DBV_OK || read_module(e[0], e[1], m) != DBV_OK) {
        kfgr_status_set_error(r, kViewFailed);
        return r;
      }
      g_rp_search[n++] = rp_info(image, get_u32(m, DBX__A01201_ID_OFFSET));
    }
    if (got < kSearchCap) break;
  }
  r.value.rpportinfolist.vs_rpportinfolist_t_len = n;
  if (!looked || n == 0) return r;
  g_rp_cookie[0] = 0;
  g_rp_cookie[1] = 0;
  std::memcpy(g_rp_cookie + 2, after, 3);
  r.value.cookie.cookie.cookie_len = 5;
  r.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(g_rp_cookie);
  return r;
}
