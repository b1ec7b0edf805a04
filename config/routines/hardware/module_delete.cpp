// Module deletion: the module with everything that hangs on its ports, its IP records and its
// system-module records, in one transaction. Any failure part way leaves the database as it was.
#include <algorithm>

#include "hw.h"

using namespace kfgr::hw;


namespace {

constexpr uint32_t kRouterLinked = 308;
constexpr uint32_t kNotDeletable = 415;
constexpr uint32_t kQsigAndH323 = 317;
constexpr uint32_t kH323First = 316;
constexpr uint32_t kQsigFirst = 315;

uint32_t module_delete_give_back(uint32_t id) {
  return kfgr_freie_nummer_put(id < 65536 ? KFGR_IDKIND_SHORT : KFGR_IDKIND_LONG, id);
}

struct Deleter {
  uint8_t frame, slot;
  kfgr_status_t& status;

  bool fail(uint32_t code) {
    kfgr_status_set_error(status, code);
    return false;
  }
  bool tolerate_missing(uint32_t res) { return res == DBV_OK || res == DBV_NOT_FOUND ? true : fail(kViewFailed); }

  // Everything that hangs on one port.
  bool port_dependents(uint8_t port) {
    uint8_t key[3] = {frame, slot, port};
    Port image;
    uint32_t res = dbv013__01_get_anschluss(key, image, client());
    if (res == DBV_NOT_FOUND) return true;
    if (res != DBV_OK) return fail(kViewFailed);

    // Layer-2 records: owner image, then 20-byte member images from 136.
    for (;;) {
      uint8_t block[136 + 8 * DBX__R02101_L2_SERVICES_SIZE] = {};
      put_u16(block, 0, sizeof(block));
      res = dbv013__01_get_anschl_ass_l2(key, block, client());
      if (res == DBV_NOT_FOUND) break;
      if (res != DBV_OK) return fail(kViewFailed);
      uint32_t n = get_u32(block, 128), more = get_u32(block, 124);
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* l2 = block + 136 + i * DBX__R02101_L2_SERVICES_SIZE;
        if (dbv021__01_del_l2_services(l2 + DBX__A02101_RAHMENNR_OFFSET, client()) != DBV_OK)
          return fail(kViewFailed);
      }
      if (n == 0 || more == 0) break;
    }
    // DECT base stations on the port.
    uint8_t fps[16 + 4 * 4] = {};
    put_u16(fps, 0, sizeof(fps));
    res = dbv013__01_get_anschl_ass_fp(key, fps, client());
    if (res != DBV_OK && res != DBV_NOT_FOUND) return fail(kViewFailed);
    for (uint32_t i = 0; res == DBV_OK && i < std::min<uint32_t>(get_u32(fps, 8), 4); ++i) {
      kfgr_result_t<vs_bool_t> d = kfgr__vs_fp_delete(make_id(get_u32(fps, 16 + i * 4)));
      if (!d.ok) return fail(d.errorinfo.code);
    }
    if (image[DBX__A01301_TYP_OFFSET] == 21) {
      uint32_t rp = static_cast<uint32_t>(frame) << 8 | static_cast<uint32_t>(slot) << 16 |
                    static_cast<uint32_t>(port) << 24;
      kfgr_result_t<vs_bool_t> d = kfgr__vs_rpport_delete(make_id(rp));
      if (!d.ok) return fail(d.errorinfo.code);
    }
    // Terminals and external lines through their own families' deletions, read again after each
    // (a deletion may take more than one member with it: an S0 line goes with both channels).
    for (int guard = 0; guard < 1024; ++guard) {
      uint8_t block[28 + 2 * 4] = {};
      put_u16(block, 0, sizeof(block));
      res = dbv013__01_get_anschl_ass_eg_l(key, block, client());
      if (res == DBV_NOT_FOUND) break;
      if (res != DBV_OK) return fail(kViewFailed);
      uint32_t eg = get_u32(block, 4) + get_u32(block, 8), lines = get_u32(block, 16) + get_u32(block, 20);
      if (eg == 0 && lines == 0) break;
      if (get_u32(block, 8) > 0) {
        kfgr_result_t<vs_bool_t> d = kfgr__vs_eg_delete(make_id(get_u32(block, get_u32(block, 12))));
        if (!d.ok) return fail(d.errorinfo.code);
      } else if (get_u32(block, 20) > 0) {
        kfgr_result_t<vs_bool_t> d = kfgr__vs_xltg_delete(make_id(get_u32(block, get_u32(block, 24))));
        if (!d.ok) return fail(d.errorinfo.code);
      } else {
        return fail(kViewFailed);
      }
    }
    return tolerate_missing(dbv023__01_del_drucker(key, client()));
  }

  bool controller_ip_records(uint32_t module_id) {
    for (int guard = 0; guard < 64; ++guard) {
      uint32_t server = first_ip_server(frame, slot);
      if (server == 0) break;
      for (;;) {
        uint8_t list[16 + 16 * DBX__R30601_MAC_TRANS_TAB_SIZE] = {};
        put_u16(list, 0, sizeof(list));
        uint32_t res = dbv307__01_get_ips_ass_mactt(&server, list, client());
        if (res == DBV_NOT_FOUND) break;
        if (res != DBV_OK) return fail(kViewFailed);
        uint32_t n = get_u32(list, 8), more = get_u32(list, 4), removed = 0;
        for (uint32_t i = 0; i < n; ++i) {
          const uint8_t* e = list + 16 + i * DBX__R30601_MAC_TRANS_TAB_SIZE;
          uint8_t t = e[DBX__A30601_TYPE_OFFSET];
          if (t == 3 || t == 14 || t == 15) {
            uint32_t ext = get_u32(e, DBX__A30601_OBJECT_ID_OFFSET);
            if (!tolerate_missing(dbv313__01_del_ip_obj_ext(&ext, client()))) return false;
            if (ext && !module_delete_give_back(ext)) return fail(kViewFailed);
          }
          if (t == 3 || t == 14 || t == 15 || t == 4 || t == 5 || t == 6 || t == 10) {
            if (!tolerate_missing(dbv306__01_del_mac_trans_tab(e + DBX__A30601_MAC_ADDRESS_OFFSET, client())))
              return false;
            if (!module_delete_give_back(get_u32(e, DBX__A30601_ID_OFFSET))) return fail(kViewFailed);
            ++removed;
          }
        }
        if (more == 0 || removed == 0) break;
      }
      // Entries of other objects still under the server refuse its deletion (5): reported.
      if (dbv307__01_del_ip_server(&server, client()) != DBV_OK || !module_delete_give_back(server)) return fail(kViewFailed);
    }
    uint8_t key[2] = {frame, slot};
    uint32_t tftp_id = 0, dhcp_id = 0;
    if (dbv012__05_get_bg_tftp_id(&module_id, &tftp_id, client()) != DBV_OK) tftp_id = 0;
    if (dbv012__04_get_bg_dhcp_id(&module_id, &dhcp_id, client()) != DBV_OK) dhcp_id = 0;
    if (!tolerate_missing(dbv309__01_del_tftp_server(key, client())) ||
        !tolerate_missing(dbv308__01_del_dhcp_server(key, client())) ||
        !tolerate_missing(dbv034__08_del_sbg_zusatz_voip(key, client())))
      return false;
    if ((tftp_id && !module_delete_give_back(tftp_id)) || (dhcp_id && !module_delete_give_back(dhcp_id))) return fail(kViewFailed);
    return true;
  }

  bool ethernet_ip_records(uint8_t type, uint32_t module_id) {
    if (type == 21 || type == 28) {
      uint8_t key[3] = {frame, slot, 1};
      if (!tolerate_missing(dbv301__01_del_media_gw(key, client()))) return false;
    }
    uint8_t objref[8] = {};  // {object id, type}, padded to the key width
    put_u32(objref, 0, module_id);
    objref[4] = type == 21 ? 7 : type == 28 ? 11 : 12;
    uint8_t entry[DBX__R30601_MAC_TRANS_TAB_SIZE];
    uint32_t res = dbv306__04_get_mactt_by_objref(objref, entry, client());
    if (res == DBV_NOT_FOUND) return true;
    if (res != DBV_OK || dbv306__01_del_mac_trans_tab(entry + DBX__A30601_MAC_ADDRESS_OFFSET, client()) != DBV_OK ||
        !module_delete_give_back(get_u32(entry, DBX__A30601_ID_OFFSET)))
      return fail(kViewFailed);
    return true;
  }
};

}  // namespace

bool kfgr::hw::port_range(uint32_t type, uint32_t* first, uint32_t* last) {
  *first = 1;
  if (is_controller(type)) {
    *first = 127;
    *last = 254;
    return true;
  }
  switch (type) {
    case 2: case 5: case 7: case 8: case 12: case 16: case 33: *last = 4; return true;
    case 3: case 9: case 18: case 25: case 26: case 27: case 31: case 34: case 36: case 37: *last = 8; return true;
    case 4: case 10: case 11: case 20: *last = 16; return true;
    case 6: case 15: *last = 2; return true;
    case 14: case 21: case 28: case 29: case 30: *last = 1; return true;
    case 32: *last = 5; return true;
    default: return false;
  }
}

kfgr_result_t<vs_bool_t> kfgr__vs_bg_delete(vs_id_t bgid) {
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  Module m;
  uint32_t id = id_of(bgid);
  uint32_t res = read_module_by_id(id, m);
  if (res == DBV_NOT_FOUND) return r;
  if (res != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  uint8_t type = m[DBX__A01201_TYP_OFFSET], fr = m[DBX__A01201_RAHMENNR_OFFSET], slot = m[DBX__A01201_EINBAUPLATZ_OFFSET];
  uint8_t key[2] = {fr, slot};
  if (type == 29 || type == 23) {
    uint8_t router[DBX__R35201_ROUTER_SIZE];
    if (dbv352__01_get_router(key, router, client()) == DBV_OK) {
      kfgr_status_set_error(r, kRouterLinked);
      return r;
    }
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  if (is_controller(type)) {
    if (m[DBX__A01201_REDUNDANZ_OFFSET] == 1 || m[DBX__A01201_REDUNDANZ_RE_1_OFFSET] ||
        m[DBX__A01201_REDUNDANZ_RE_2_OFFSET]) {
      kfgr_status_set_error(r, kNotDeletable);
      return r;
    }
    bool ip_port = false;
    for (uint32_t p = 187; p <= 240 && !ip_port; ++p) {
      Port image;
      res = read_port(fr, slot, static_cast<uint8_t>(p), image);
      if (res == DBV_NOT_FOUND) continue;
      if (res != DBV_OK) {
        kfgr_status_set_error(r, kViewFailed);
        return r;
      }
      ip_port = image[DBX__A01301_TYP_OFFSET] == 19 || image[DBX__A01301_TYP_OFFSET] == 25;
    }
    uint8_t dom[DBX__R30201_H323_DOM_SERVER_SIZE];
    bool h323 = dbv302__01_get_h323_dom_server(key, dom, client()) == DBV_OK;
    if (h323 || ip_port) {
      kfgr_status_set_error(r, h323 && ip_port ? kQsigAndH323 : h323 ? kH323First : kQsigFirst);
      return r;
    }
    uint8_t list[16 + 21 * 2] = {};
    put_u16(list, 0, sizeof(list));
    res = dbv020__02_get_bg_re(key, list, client());
    if (res != DBV_OK && res != DBV_NOT_FOUND) {
      kfgr_status_set_error(r, kViewFailed);
      return r;
    }
    uint32_t n = res == DBV_OK ? std::min<uint32_t>(get_u32(list, 8), 21) : 0;
    for (uint32_t i = 0; i < n; ++i) {
      Module eth;
      const uint8_t* k = list + 16 + i * 2;
      if (read_module(k[0], k[1], eth) != DBV_OK || !is_ethernet(eth[DBX__A01201_TYP_OFFSET])) continue;
      kfgr_result_t<vs_bool_t> d = kfgr__vs_bg_delete(make_id(get_u32(eth, DBX__A01201_ID_OFFSET)));
      if (!d.ok) return d;
    }
  }
  Deleter del{fr, slot, r};
  uint32_t first = 0, last = 0;
  bool has_ports = port_range(type, &first, &last);
  if (has_ports) {
    for (uint32_t p = first; p <= last; ++p)
      if (!del.port_dependents(static_cast<uint8_t>(p))) return r;
    if (is_controller(type) && !del.controller_ip_records(id)) return r;
    if (is_ethernet(type) && !del.ethernet_ip_records(type, id)) return r;
    for (uint32_t p = first; p <= last; ++p) {
      uint8_t pkey[3] = {fr, slot, static_cast<uint8_t>(p)};
      if (!del.tolerate_missing(dbv013__01_del_anschluss(pkey, client()))) return r;
    }
  }
  if (is_controller(type) && (!del.tolerate_missing(dbv012__02_del_all_sbg_member(key, client())) ||
                              !del.tolerate_missing(dbv012__03_del_all_hdlc_kanal(key, client()))))
    return r;
  if (dbv012__01_del_baugruppe(key, client()) != DBV_OK || !module_delete_give_back(id) || tx.commit() != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  return r;
}
