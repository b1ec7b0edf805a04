// Module records: read one module or all modules of a frame, and change a module's lock request
// and, for an Ethernet module, its MAC table entry.
#include <algorithm>

#include "hw.h"

using namespace kfgr::hw;

namespace {

constexpr uint32_t kRedundancyOffline = 413;
constexpr uint32_t kInvalidMac = 148;

vs_bginfo3_t g_module_value;
vs_bginfo3_t g_module_list[19];

bool redundant(const uint8_t* m) {
  uint8_t t = m[DBX__A01201_TYP_OFFSET];
  return (t == 35 || t == 23) && m[DBX__A01201_REDUNDANZ_OFFSET] != 0;
}

// Members of a port: terminals by their position byte, lines, base stations. False when a read
// other than "nothing there" fails.
struct PortObjects {
  uint32_t terminals_at0 = 0, terminals_4_11 = 0, lines = 0, fps = 0;
};
bool port_objects(uint8_t frame, uint8_t slot, uint8_t port, PortObjects* o) {
  uint8_t key[3] = {frame, slot, port};
  uint8_t list[16 + 64 * 5] = {};
  put_u16(list, 0, sizeof(list));
  uint32_t res = dbv013__01_get_anschl_ass_endg(key, list, client());
  if (res != DBV_OK && res != DBV_NOT_FOUND) return false;
  uint32_t n = res == DBV_OK ? std::min<uint32_t>(get_u32(list, 8), 64) : 0;
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t cri = list[16 + i * 5 + 3];
    if (cri == 0) ++o->terminals_at0;
    if (cri >= 4 && cri <= 11) ++o->terminals_4_11;
  }
  uint8_t block[28] = {};
  put_u16(block, 0, sizeof(block));
  res = dbv013__01_get_anschl_ass_eg_l(key, block, client());
  if (res != DBV_OK && res != DBV_NOT_FOUND) return false;
  if (res == DBV_OK) o->lines = get_u32(block, 16) + get_u32(block, 20);
  uint8_t fp[16] = {};
  put_u16(fp, 0, sizeof(fp));
  res = dbv013__01_get_anschl_ass_fp(key, fp, client());
  if (res != DBV_OK && res != DBV_NOT_FOUND) return false;
  if (res == DBV_OK) o->fps = get_u32(fp, 4) + get_u32(fp, 8);
  return true;
}

// The IP server a MAC table entry belongs to (0 for none): {found, entry, server} answer.
uint32_t entry_server(uint32_t entry_id, uint32_t* server) {
  uint8_t block[4 + DBX__R30601_MAC_TRANS_TAB_SIZE + DBX__R30701_IP_SERVER_SIZE] = {};
  uint32_t res = dbv306__03_get_mactt_ips_by_id(&entry_id, block, client());
  if (res != DBV_OK) return res;
  *server = get_u32(block, 0) ? get_u32(block, 4 + DBX__R30601_MAC_TRANS_TAB_SIZE + DBX__A30701_ID_OFFSET) : 0;
  return DBV_OK;
}

}  // namespace

bool kfgr::hw::read_values(uint32_t type, bool redundant_mark, PortValues* v) {
  if ((type == 23 || type == 35) && redundant_mark) {
    *v = {0, 0, 0};
    return true;
  }
  if (type == 7) {
    *v = {4, 18, 6};
    return true;
  }
  if (type == 32) {
    *v = {5, 1, 4};
    return true;
  }
  return creation_values(type, v);
}

int32_t kfgr_bg_btzus_get(uint8_t service_mark, uint8_t state, uint32_t module_id) {
  Module m;
  if (read_module_by_id(module_id, m) != DBV_OK) return VS_BTZUS_NONE;
  uint8_t t = m[DBX__A01201_TYP_OFFSET];
  uint8_t role = m[DBX__A01201_RED_STATE_OFFSET];
  if ((t == 35 || t == 23) && (m[DBX__A01201_REDUNDANZ_OFFSET] == 1 || role != 0)) {
    uint8_t fr = m[DBX__A01201_RAHMENNR_OFFSET], slot = m[DBX__A01201_EINBAUPLATZ_OFFSET];
    if (fr == 1 && slot == 17) {
      Module partner;
      if (read_module(m[DBX__A01201_REDUNDANZ_RE_1_OFFSET], m[DBX__A01201_REDUNDANZ_RE_2_OFFSET], partner) != DBV_OK)
        return VS_BTZUS_NONE;
      if (partner[DBX__A01201_RED_STATE_OFFSET] == 2) return VS_BTZUS_FREIGABE;
    } else {
      bool ready = m[DBX__A01201_RED_SYNC_OFFSET] != 0;
      if (!ready) return role == 2 ? VS_BTZUS_RED_AUS_VORB : VS_BTZUS_RED_PASSIV_VORB;
      if (role == 2) return VS_BTZUS_RED_AKTIV;
      if (role != 1) return VS_BTZUS_NONE;
      int32_t plain = kfgr_btzus_map(service_mark, state);
      if (plain == VS_BTZUS_FREIGABE) return VS_BTZUS_RED_PASSIV_GESPERRT;
      if (plain == VS_BTZUS_GESPERRT) return VS_BTZUS_RED_PASSIV_GESPERRT_DURCH_SERVICE;
      return VS_BTZUS_RED_PASSIV;
    }
  }
  return kfgr_btzus_map(service_mark, state);
}

// Objects connected to a module's ports; false for a type that has no count.
bool kfgr_bg_totalobj_count(const uint8_t* m, uint32_t* total) {
  uint8_t t = m[DBX__A01201_TYP_OFFSET];
  *total = 0;
  if (is_ethernet(t) || redundant(m)) return true;
  if (is_controller(t)) {
    *total = 56;
    return true;
  }
  uint32_t first, last;
  if (!port_range(t, &first, &last)) return false;
  uint8_t fr = m[DBX__A01201_RAHMENNR_OFFSET], slot = m[DBX__A01201_EINBAUPLATZ_OFFSET];
  for (uint32_t p = first; p <= last; ++p) {
    Port image;
    if (read_port(fr, slot, static_cast<uint8_t>(p), image) != DBV_OK) continue;
    PortObjects o;
    if (!port_objects(fr, slot, static_cast<uint8_t>(p), &o)) return false;
    switch (t) {
      case 2: case 3: case 4: case 11: case 25: case 32: *total += std::min(o.terminals_at0, 1u); break;
      case 5: case 6: case 33: case 34: case 37: *total += std::min(o.lines, 1u); break;
      case 7: case 9: case 31: case 36: *total += o.terminals_4_11 + std::min(o.lines, 2u); break;
      case 12: *total += std::min(o.lines, 2u); break;
      case 14: case 15: case 16: case 30: *total += std::min(o.lines, 30u); break;
      default:  // UP0 and UPN
        if (image[DBX__A01301_TYP_OFFSET] == 21) *total += 1;
        else *total += o.terminals_4_11 + std::min(o.fps, 1u);
        break;
    }
  }
  return true;
}

kfgr_result_t<vs_bginfo3_t> kfgr__vs_bginfo3_get(vs_id_t bgid) {
  kfgr_result_t<vs_bginfo3_t> r;
  Module m;
  if (read_module_by_id(id_of(bgid), m) != DBV_OK) {
    kfgr_status_set_error(r, kMissing);
    return r;
  }
  vs_bginfo3_t& v = g_module_value;
  v = vs_bginfo3_t{};
  uint8_t t = m[DBX__A01201_TYP_OFFSET];
  v.bgid = bgid;
  v.ebplnr = m[DBX__A01201_EINBAUPLATZ_OFFSET];
  v.bgtyp = static_cast<vs_bgtyp_t>(t);
  v.bgtypist = static_cast<vs_bgtyp_t>(m[DBX__A01201_IST_TYP_OFFSET]);
  std::memcpy(v.versionstr.versionstr, m + DBX__A01201_SW_VERS_OFFSET, 20);
  std::memcpy(v.serno.serno, m + DBX__A01201_BGE_BG_SER_NR_OFFSET, 9);
  v.status.btzus = static_cast<vs_btzus_t>(
      kfgr_bg_btzus_get(m[DBX__A01201_SERVICE_ANFO_OFFSET], m[DBX__A01201_BT_ZUSTAND_OFFSET], id_of(bgid)));
  v.flags = m[DBX__A01201_REDUNDANZ_OFFSET] ? 0x31F : 0x3FF;
  if (!kfgr_bg_totalobj_count(m, &v.totalobj)) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  PortValues values;
  if (!read_values(t, m[DBX__A01201_REDUNDANZ_OFFSET] != 0, &values)) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  v.anzan = values.anzan;
  v.sizean = values.sizean;
  v.bgcap = values.bgcap;
  if (t == 21 || t == 28) {
    uint8_t hwtyp = t == 21 ? 7 : 11;
    uint8_t objref[8] = {};  // {object id, type}, padded to the key width
    put_u32(objref, 0, id_of(bgid));
    objref[4] = hwtyp;
    uint8_t entry[DBX__R30601_MAC_TRANS_TAB_SIZE];
    kfgr_convert_status_t conv{1, 0};
    v.voipinfo.hwtyp = static_cast<vs_iphwtyp_t>(hwtyp);
    if (dbv306__04_get_mactt_by_objref(objref, entry, client()) != DBV_OK) {
      std::memcpy(v.voipinfo.ipaddr.ipaddr, "0.0.0.0", 8);
    } else {
      kfgr_macaddr_convert(conv, v.voipinfo.mac, entry + DBX__A30601_MAC_ADDRESS_OFFSET);
      uint8_t key[3] = {m[DBX__A01201_RAHMENNR_OFFSET], m[DBX__A01201_EINBAUPLATZ_OFFSET], 1};
      uint8_t mgw[DBX__R30101_MEDIA_GATEWAY_SIZE] = {};
      char text[16] = "0.0.0.0";
      if (dbv301__01_get_media_gw(key, mgw, client()) == DBV_OK)
        kfgr_ipaddr_convert(conv, text, mgw + DBX__A30101_IP_ADDRESS_OFFSET);
      std::memcpy(v.voipinfo.ipaddr.ipaddr, text, sizeof(text));
      v.voipinfo.hwtyp = static_cast<vs_iphwtyp_t>(entry[DBX__A30601_TYPE_OFFSET]);
      v.voipinfo.refid = make_id(get_u32(entry, DBX__A30601_OBJECT_ID_OFFSET));
      uint32_t entry_id = get_u32(entry, DBX__A30601_ID_OFFSET);
      uint32_t server = 0;
      uint32_t res = entry_server(entry_id, &server);
      if (res == DBV_OK) {
        v.voipinfo.ncid = make_id(server);
      } else {
        kfgr_status_set_error(r, kViewFailed);
        return r;
      }
    }
  }
  r.value = v;
  return r;
}

kfgr_result_t<vs_bginfo3_t> kfgr__vs_bginfo3_set(vs_bginfo3_t info) {
  kfgr_result_t<vs_bginfo3_t> r;
  Module m;
  uint32_t id = id_of(info.bgid);
  uint32_t res = read_module_by_id(id, m);
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : kViewFailed);
    return r;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  uint8_t t = m[DBX__A01201_TYP_OFFSET], fr = m[DBX__A01201_RAHMENNR_OFFSET], slot = m[DBX__A01201_EINBAUPLATZ_OFFSET];
  if (is_ethernet(t)) {
    uint8_t hwtyp = t == 21 ? 7 : t == 28 ? 11 : 12;
    uint8_t objref[8] = {};  // {object id, type}, padded to the key width
    put_u32(objref, 0, id);
    objref[4] = hwtyp;
    uint8_t entry[DBX__R30601_MAC_TRANS_TAB_SIZE];
    kfgr_convert_status_t to_text{1, 0};
    if (dbv306__04_get_mactt_by_objref(objref, entry, client()) != DBV_OK) {
      if (!kfgr_mactt_record(fr, slot)) {
        kfgr_status_set_error(r, kInvalidMac);
        return r;
      }
      if (dbv306__04_get_mactt_by_objref(objref, entry, client()) != DBV_OK) {
        kfgr_status_set_error(r, kViewFailed);
        return r;
      }
      kfgr_macaddr_convert(to_text, info.voipinfo.mac, entry + DBX__A30601_MAC_ADDRESS_OFFSET);
    }
    uint32_t entry_id = get_u32(entry, DBX__A30601_ID_OFFSET);
    uint32_t old_server = 0;
    if (entry_server(entry_id, &old_server) != DBV_OK) {
      kfgr_status_set_error(r, kViewFailed);
      return r;
    }
    char ip[16];
    kfgr_ipaddr_convert(to_text, ip, entry + DBX__A30601_IP_ADDRESS_OFFSET);
    std::memcpy(info.voipinfo.ipaddr.ipaddr, ip, sizeof(ip));
    // The new address must convert before anything is written.
    vs_macaddr_t new_mac = info.voipinfo.mac;
    uint8_t mac_bytes[6];
    kfgr_convert_status_t to_bytes{0, 0};
    if (!kfgr_macaddr_convert(to_bytes, new_mac, mac_bytes)) {
      kfgr_status_set_error(r, to_bytes.code ? to_bytes.code : kInvalidMac);
      return r;
    }
    // Replace the entry in the same transaction: a failure leaves the old entry in place.
    vs_macaddr_t old_mac;
    kfgr_macaddr_convert(to_text, old_mac, entry + DBX__A30601_MAC_ADDRESS_OFFSET);
    if (!kfgr_mactt_delete(r, old_mac)) return r;
    info.voipinfo.refid = info.bgid;
    info.voipinfo.hwtyp = static_cast<vs_iphwtyp_t>(hwtyp);
    if (!kfgr_mactt_create(r, info.voipinfo)) return r;
    m[DBX__A01201_RESET_ANFO_OFFSET] = old_server != id_of(info.voipinfo.ncid) ? 1 : 0;
  }
  uint8_t key[2] = {fr, slot};
  res = dbv012__01_set_baugruppe(key, m, client());
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : kViewFailed);
    return r;
  }
  int32_t state = kfgr_bg_btzus_get(m[DBX__A01201_SERVICE_ANFO_OFFSET], m[DBX__A01201_BT_ZUSTAND_OFFSET], id);
  bool red = state == 8 || state == 9 || state == 11;
  bool plain = state == 0 || state == 1;
  int mark = -1;
  bool refused = false;
  switch (info.status.btzus) {
    case VS_BTZUS_GESPERRT: refused = red; mark = 1; break;
    case VS_BTZUS_NICHT_GESPERRT: refused = red; mark = 0; break;
    case VS_BTZUS_RED_PASSIV: refused = plain; mark = state == 9 ? 0 : -1; break;
    case VS_BTZUS_RED_PASSIV_GESPERRT_DURCH_SERVICE: refused = plain; mark = 1; break;
    default: break;
  }
  if (!refused && mark >= 0 && !kfgr_serv_anfo_set({static_cast<uint32_t>(mark), 2, id})) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  if (tx.commit() != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  // The record write stays; only the redundancy switch is refused.
  if (refused) {
    kfgr_status_set_error(r, kRedundancyOffline);
    return r;
  }
  return kfgr__vs_bginfo3_get(info.bgid);
}

kfgr_result_t<vs_bginfo3list_t> kfgr__vs_bginfo3list_get(vs_id_t raid) {
  kfgr_result_t<vs_bginfo3list_t> r;
  Frame f;
  r.value.vs_bginfo3list_t_val = g_module_list;
  if (read_frame_by_id(id_of(raid), f) != DBV_OK) {
    kfgr_status_set_error(r, kMissing);
    return r;
  }
  FrameModule modules[19];
  uint32_t count = 0;
  if (frame_modules(id_of(raid), modules, 19, &count) != DBV_OK) return r;
  std::sort(modules, modules + count, [](const FrameModule& a, const FrameModule& b) { return a.slot < b.slot; });
  uint32_t n = 0;
  // A module that cannot be read is left out of the list.
  for (uint32_t i = 0; i < count; ++i) {
    kfgr_result_t<vs_bginfo3_t> one = kfgr__vs_bginfo3_get(make_id(modules[i].id));
    if (one.ok) g_module_list[n++] = one.value;
  }
  r.value.vs_bginfo3list_t_len = n;
  return r;
}
