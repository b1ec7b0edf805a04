// IP trunks and IP trunk-group settings: the channels of IP trunk groups are IP-trunk records on
// controller ports 187 to 240; their settings are carried along a trunk group's route chain.
#include "trunk.h"

using namespace kfgr::trunk;

namespace {

constexpr uint32_t kNotImplemented = 35;
// Sizes the member buffer below and is also the highest count accepted from it.
constexpr uint32_t kIpTrunksMax = 5;
constexpr size_t kIpTrunkSize = DBX__R30001_IP_TRUNK_SIZE;

// Each default or get call overwrites its buffer and then copies the struct into its result.
vs_ipbndlinfo_t g_ip_trunks_default, g_ip_trunks_info;

}  // namespace

uint32_t kfgr_ipbndlinfo_default_fill(vs_ipbndlinfo_t& v) {
  // Clears the whole struct first, so the fields not set below are zero. Without a free
  // trunk-group number the fill still succeeds, with bndlnr 0.
  v = vs_ipbndlinfo_t{};
  auto nr = kfgr_bndl_nr_free_get();
  v.bndlnr = nr.ok ? nr.value : 0;
  v.xltgtyp = VS_XLTGTYP_QSIGIP;
  v.antyp = VS_ANTYP_FV;
  v.vkr = VS_VERK_GEH_KOM_E;
  v.protokoll = VS_PROTOKOLL_PTN_QSIG;
  v.protokollex = static_cast<vs_protokollex_t>(0);
  v.konfig = VS_KONFIG_PTP;
  v.swschalter2.swschalter2[0] = '0';
  v.betriebsart = VS_BETRIEBSART_DAUERAKTIV;
  v.amtsber = VS_AMTSBER_STUFE7;
  v.fvlayer = VS_FVLAYER_XXM;
  v.keepalive = 120;
  return 1;
}

// Returns 1 on success and 0 on failure, the reverse of the status codes used elsewhere in these
// routines. It opens no transaction, so undoing the trunks written before a failure is up to the
// caller.
uint32_t kfgr_bndl_ip_trunks_update(uint32_t trunk_id, const kfgr_ip_trunk_settings_t& s) {
  uint8_t list[sizeof(dbv_member_list_t) + 3 * kIpTrunksMax] = {};
  // The view is told the buffer size in the first two bytes: the list header plus five 3-byte
  // keys.
  put_u16(list, 0, sizeof(list));
  if (dbv070__12_get_bndl_ass_iptr(&trunk_id, list, client()) != DBV_OK) return 0;
  uint32_t count = get_u32(list, 4);
  // A trunk group without IP trunks is a failure here, not an empty success, and it also ends a
  // chain update that meets one.
  if (count == 0 || count > kIpTrunksMax || get_u32(list, 8) != 0) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* key = list + sizeof(dbv_member_list_t) + 3 * i;
    uint8_t rec[kIpTrunkSize];
    if (dbv300__03_get_ip_trunk(key, rec, client()) != DBV_OK) return 0;
    // The address block is 12 bytes: own address (4), own port (2), partner address (4), partner
    // port (2). The view takes it whole, so the three unchanged parts are copied from the record
    // and just the partner address is new.
    uint8_t addr[12];
    std::memcpy(addr, rec + DBX__A30001_IP_ADDRESS_OFFSET, 4);
    std::memcpy(addr + 4, rec + DBX__A30001_IP_PORTNR_OFFSET, 2);
    std::memcpy(addr + 6, s.partner, 4);
    std::memcpy(addr + 10, rec + DBX__A30001_PARTNER_IP_PORT_OFFSET, 2);
    uint8_t bb[5];
    put_u32(bb, 0, s.bandwidth);
    bb[4] = s.limit;
    uint8_t codec[5];
    put_u16(codec, 0, s.packet);
    codec[2] = s.codec;
    codec[3] = s.vad;
    codec[4] = s.vif;
    // The address is written under the trunk number from the record, the other two settings under
    // the 3-byte key from the list.
    if (dbv300__04_set_ip_tr_addr(rec + DBX__A30001_TRUNK_NR_OFFSET, addr, client()) != DBV_OK ||
        dbv300__05_set_ip_trunk_bb(key, bb, client()) != DBV_OK ||
        dbv300__06_set_codec_vad_vif(key, codec, client()) != DBV_OK)
      return 0;
  }
  return 1;
}

uint32_t kfgr_route_chain_ip_update(uint32_t trunk_id, const kfgr_ip_trunk_settings_t& s) {
  Trunk t;
  if (read_trunk_by_id(trunk_id, t) != DBV_OK) return 0;
  std::vector<uint8_t> routes;
  uint32_t count = 0;
  if (trunk_routes(trunk_id, routes, &count) != DBV_OK) return 0;
  // A trunk group without routes has no chain to update, which is a success.
  if (count == 0) return 1;
  // The walk starts beside this route, so its own trunk group is not written by this step. In a
  // chain A-B-C starting at B, the forward pass updates the trunk group of C and the backward pass
  // that of A. start points into routes, which must stay unchanged until the loops end.
  const uint8_t* start = member_at(routes, kRouteSize, 0);
  // Forward along the next-route links, then backward along the previous-route links; a chain
  // holds at most 255 routes, so a loop in broken links ends there.
  for (int direction = 0; direction < 2; ++direction) {
    uint8_t nr = direction == 0 ? r_next(start) : r_prev(start);
    for (int step = 0; nr && step < 255; ++step) {
      Route r;
      Trunk owner;
      if (read_route(nr, r) != DBV_OK || route_trunk(r_id(r), owner) != DBV_OK) return 0;
      if (!kfgr_bndl_ip_trunks_update(t_id(owner), s)) return 0;
      nr = direction == 0 ? r_next(r) : r_prev(r);
    }
  }
  return 1;
}

// The requested type is ignored: the defaults are those of a QSIGIP trunk group.
kfgr_result_t<vs_ipbndlinfo_t> kfgr__vs_ipbndlinfo_default(vs_xltgtyp_t) {
  kfgr_result_t<vs_ipbndlinfo_t> r;
  kfgr_ipbndlinfo_default_fill(g_ip_trunks_default);
  r.value = g_ip_trunks_default;
  return r;
}

kfgr_result_t<vs_ipbndlinfo_t> kfgr__vs_ipbndlinfo_get(vs_id_t id) {
  kfgr_result_t<vs_ipbndlinfo_t> r;
  auto q = kfgr__vs_qsigipinfo2_get(id);
  // Whatever error the lookup gives is reported as kMissing.
  if (!q.ok) {
    kfgr_status_set_error(r, kMissing);
    return r;
  }
  g_ip_trunks_info = q.value.ipbndlinfo;
  r.value = g_ip_trunks_info;
  return r;
}

kfgr_result_t<vs_ipbndlinfo_t> kfgr__vs_ipbndlinfo_set(vs_ipbndlinfo_t) {
  kfgr_result_t<vs_ipbndlinfo_t> r;
  kfgr_status_set_error(r, kNotImplemented);
  return r;
}
