// The channels of IP trunk groups (SIP providers, Q.SIG-over-IP connections, H.323 domains):
// IP-trunk records on free controller ports 187 to 240, linked to their trunk group.
#include "ip.h"

namespace kfgr::ip {

// The answer goes into `*free` and the return value is only the status; when the port record
// cannot be read, `*free` is left unset. A port of type 0 is free without a second lookup. One
// with a type is free only if the IP-trunk view answers DBV_NOT_FOUND, so another failure of that
// view counts the port as used.
uint32_t ip_port_free(uint8_t frame, uint8_t slot, uint8_t port, bool* free) {
  uint8_t key[3] = {frame, slot, port};
  uint8_t rec[kPortSize];
  if (dbv013__01_get_anschluss(key, rec, client()) != DBV_OK) return kViewFailed;
  uint8_t trunk[kIpTrunkSize];
  *free = rec[DBX__A01301_TYP_OFFSET] == 0 || dbv300__03_get_ip_trunk(key, trunk, client()) == DBV_NOT_FOUND;
  return 0;
}

// After a failure `*count` holds only the ports counted up to that point, so it is valid only with
// result 0.
uint32_t ip_free_port_count(uint8_t frame, uint8_t slot, uint32_t* count) {
  *count = 0;
  for (uint32_t p = kFirstIpPort; p <= kLastIpPort; ++p) {
    bool f = false;
    if (uint32_t st = ip_port_free(frame, slot, static_cast<uint8_t>(p), &f)) return st;
    *count += f;
  }
  return 0;
}

// Takes the lowest free port. `none` is the caller's own code for a module whose ports are all
// used; `*port` is then not written.
uint32_t ip_first_free_port(uint8_t frame, uint8_t slot, uint8_t* port, uint32_t none) {
  for (uint32_t p = kFirstIpPort; p <= kLastIpPort; ++p) {
    bool f = false;
    if (uint32_t st = ip_port_free(frame, slot, static_cast<uint8_t>(p), &f)) return st;
    if (f) {
      *port = static_cast<uint8_t>(p);
      return 0;
    }
  }
  return none;
}

// Tries 241, 271, 301 and so on in steps of 30, with `last_k` included: 2 gives three candidates,
// 0 still gives one. The result 0 means that no candidate is free.
uint16_t ip_trunk_nr_free(uint32_t last_k) {
  for (uint32_t k = 0; k <= last_k; ++k) {
    uint16_t nr = static_cast<uint16_t>(241 + 30 * k);
    uint8_t rec[kIpTrunkSize];
    if (dbv300__04_get_ip_trunk_by_nr(&nr, rec, client()) == DBV_NOT_FOUND) return nr;
  }
  return 0;
}

// Fills in `c.port` and the number and address inside `c.trunk` for the caller. No transaction is
// opened here, and the port record is already written when a later step fails, so undoing it is up
// to the caller.
uint32_t ip_channel_create(IpChannel& c) {
  if (uint32_t st = ip_first_free_port(c.frame, c.slot, &c.port, c.none)) return st;
  uint8_t key[3] = {c.frame, c.slot, c.port};
  uint8_t rec[kPortSize];
  if (dbv013__01_get_anschluss(key, rec, client()) != DBV_OK) return kViewFailed;
  // Without `euro` the port keeps the 28 bytes it has.
  if (c.euro) std::memcpy(rec + DBX__A01301_EURO_RNR_OFFSET, c.euro, 28);
  rec[DBX__A01301_TYP_OFFSET] = c.port_type;
  rec[DBX__A01301_ART_OFFSET] = 2;
  rec[DBX__A01301_BT_ZUSTAND_OFFSET] = 0;
  rec[DBX__A01301_LAYER_12_OFFSET] = c.layer_12;
  rec[DBX__A01301_PROT_STD_OFFSET] = c.prot_std;
  if (c.set_prot_zusatz) rec[DBX__A01301_PROT_ZUSATZ_OFFSET] = c.prot_zusatz;
  rec[DBX__A01301_TERM_END_ID_OFFSET] = c.term_end_id;
  rec[DBX__A01301_KONF_PTP_PTMP_OFFSET] = c.konfig;
  rec[DBX__A01301_LAYER_3_OFFSET] = c.layer_3;
  rec[DBX__A01301_VT_ERLAUBT_OFFSET] = 0;
  rec[DBX__A01301_VT_BEL_ZUSTAND_OFFSET] = 0;
  if (dbv013__01_set_anschluss(key, rec, client()) != DBV_OK) return kViewFailed;

  uint16_t nr = ip_trunk_nr_free(c.last_k);
  if (!nr) return c.none;
  put_u16(c.trunk, DBX__A30001_TRUNK_NR_OFFSET, nr);
  std::memcpy(c.trunk + DBX__A30001_RAHMENNR_OFFSET, key, 3);
  if (dbv300__01_crt_ip_trunk(c.trunk, client()) != DBV_OK) return kViewFailed;
  uint8_t zero = 0;
  if (dbv013__15_set_serv_anfo(key, &zero, client()) != DBV_OK) return kViewFailed;
  // Linking comes last, when the IP-trunk record exists under this key.
  if (dbv300__01_conn_ip_tr_to_bndl(key, &c.trunk_group_nr, client()) != DBV_OK) return kViewFailed;
  return 0;
}

// A trunk group without IP trunks is a success. The first failure ends the loop, with the channels
// before it already removed.
uint32_t ip_channels_remove(uint32_t trunk_id) {
  std::vector<uint8_t> list;
  uint32_t count = 0;
  uint32_t res = trunk_ip_trunks(trunk_id, list, &count);
  if (res == DBV_NOT_FOUND) return 0;
  if (res != DBV_OK) return kViewFailed;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t key[3];
    std::memcpy(key, member_at(list, 3, i), 3);
    uint8_t rec[kPortSize];
    // The port record is read after the other calls, so the write below starts from the state they
    // left.
    if (!kfgr_anschluss_serv_anfo_set(key) || dbv300__01_disc_ip_tr_from_bndl(key, client()) != DBV_OK ||
        dbv300__01_del_ip_trunk(key, client()) != DBV_OK || dbv013__01_get_anschluss(key, rec, client()) != DBV_OK)
      return kChannelNotRemoved;
    // The port goes back as the module has a free one: what the channel set is cleared.
    std::memset(rec + DBX__A01301_EURO_RNR_OFFSET, 0, 28);
    // Type 0 alone makes `ip_port_free` report the port as free again.
    for (size_t at : {DBX__A01301_TYP_OFFSET, DBX__A01301_BT_ZUSTAND_OFFSET, DBX__A01301_SERVICE_ANFO_OFFSET,
                      DBX__A01301_LAYER_12_OFFSET, DBX__A01301_PROT_STD_OFFSET, DBX__A01301_PROT_ZUSATZ_OFFSET,
                      DBX__A01301_TERM_END_ID_OFFSET, DBX__A01301_KONF_PTP_PTMP_OFFSET, DBX__A01301_VT_ERLAUBT_OFFSET,
                      DBX__A01301_VT_BEL_ZUSTAND_OFFSET, DBX__A01301_SPERR_ANFO_GRUND_OFFSET})
      rec[at] = 0;
    if (dbv013__01_set_anschluss(key, rec, client()) != DBV_OK) return kChannelNotRemoved;
  }
  return 0;
}

}  // namespace kfgr::ip
