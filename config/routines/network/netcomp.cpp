// Network components: the IP servers through which IP devices reach a controller's network
// segment (addresses, DNS, TFTP and DHCP servers, keep-alive time, codecs).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../sip/later_data.h"
#include "network.h"

using namespace kfgr::net;

namespace {

constexpr uint32_t kDuplicate = 69;
constexpr uint32_t kNoVoip = 152;
constexpr uint32_t kLinked = 154;
constexpr uint32_t kNetcompSearchCap = 16;
constexpr int32_t kMaxTtl = static_cast<int32_t>(0xFFFFFFFFu / 60);  // minutes that fit in seconds

using Server = uint8_t[DBX__R30701_IP_SERVER_SIZE];

uint32_t read_server(uint32_t id, uint8_t* out) { return dbv307__02_get_ip_server(&id, out, client()); }

// The component's record from the interface fields (id, module link and frame/slot are set by
// the caller): 0 or the status.
uint32_t fill_record(uint8_t* s, const vs_ncinfo3_t& in) {
  if (in.ttl < 0 || in.ttl > kMaxTtl) return kBadInput;
  const vs_codecinfo_t* codecs[2] = {&in.codecinfo_intern, &in.codecinfo_extern};
  for (const vs_codecinfo_t* c : codecs)
    if (c->packetsize < 0 || c->packetsize > 0xFFFF || static_cast<uint32_t>(c->codec) > 0xFF) return kBadInput;
  put_u32(s, DBX__A30701_KEEP_ALIVE_OFFSET, static_cast<uint32_t>(in.ttl) * 60u);
  struct Address {
    const vs_ipaddr_t* text;
    size_t offset;
  } addresses[] = {{&in.netmask, DBX__A30701_IP_NETZ_MASKE_OFFSET},
                   {&in.defgw, DBX__A30701_IP_DEFAULT_GW_OFFSET},
                   {&in.tftpipadr, DBX__A30701_IP_TFTP_SERVER_OFFSET},
                   {&in.dns1, DBX__A30701_IP_ADDR_1_OFFSET},
                   {&in.dns2, DBX__A30701_IP_ADDR_2_OFFSET}};
  for (const Address& a : addresses)
    if (uint32_t code = ip_bytes(*a.text, s + a.offset)) return code;
  std::memset(s + DBX__A30701_DNS_NAME_OFFSET, 0, 33);
  std::memcpy(s + DBX__A30701_DNS_NAME_OFFSET, in.dname.domainname, strnlen(in.dname.domainname, 32));
  std::memset(s + DBX__A30701_VERB_NAME_OFFSET, 0, 33);
  std::memcpy(s + DBX__A30701_VERB_NAME_OFFSET, in.name.ncname, strnlen(in.name.ncname, 32));
  put_u16(s, DBX__A30701_CODEC_PAKET_GR_INT_OFFSET, static_cast<uint16_t>(in.codecinfo_intern.packetsize));
  put_u16(s, DBX__A30701_CODEC_PAKET_GR_EXT_OFFSET, static_cast<uint16_t>(in.codecinfo_extern.packetsize));
  s[DBX__A30701_CODEC_INT_OFFSET] = static_cast<uint8_t>(in.codecinfo_intern.codec);
  s[DBX__A30701_CODEC_EXT_OFFSET] = static_cast<uint8_t>(in.codecinfo_extern.codec);
  s[DBX__A30701_VAD_INT_OFFSET] = static_cast<uint8_t>(in.codecinfo_intern.vad);
  s[DBX__A30701_VAD_EXT_OFFSET] = static_cast<uint8_t>(in.codecinfo_extern.vad);
  s[DBX__A30701_VIF_INT_OFFSET] = static_cast<uint8_t>(in.codecinfo_intern.oblig);
  s[DBX__A30701_VIF_EXT_OFFSET] = static_cast<uint8_t>(in.codecinfo_extern.oblig);
  return 0;
}

// The module that runs a DHCP server; the view result.
uint32_t dhcp_module(uint32_t dhcp_id, uint8_t* module) { return dbv308__02_get_dhcp_ass_bg(&dhcp_id, module, client()); }

// The controller of the component's frame and slot into sbg; false when the module cannot be read.
bool serving_module(const uint8_t* s, vs_bg_t& sbg) {
  sbg.r = s[DBX__A30701_RAHMENNR_OFFSET];
  sbg.e = s[DBX__A30701_EINBAUPLATZ_OFFSET];
  Module m;
  if (read_module(s[DBX__A30701_RAHMENNR_OFFSET], s[DBX__A30701_EINBAUPLATZ_OFFSET], m) != DBV_OK) return false;
  sbg.bgid = make_id(get_u32(m, DBX__A01201_ID_OFFSET));
  uint8_t type = m[DBX__A01201_TYP_OFFSET];
  sbg.typ = static_cast<vs_bgtyp_t>(is_controller(type) ? type : 0);
  return true;
}

// The DHCP id of the component's module link: 0 or the status.
uint32_t dhcp_of(const uint8_t* s, vs_id_t& out) {
  uint32_t module_id = get_u32(s, DBX__A30701_BOOTP_ID_OFFSET), dhcp_id = 0;
  out = make_id(0);
  if (!module_id) return 0;
  if (dbv012__04_get_bg_dhcp_id(&module_id, &dhcp_id, client()) != DBV_OK) return kNoVoip;
  out = make_id(dhcp_id);
  return 0;
}

// The fields every form of the record shares (vs_ncinfo2_t is the head of vs_ncinfo3_t).
void common_fields(const uint8_t* s, vs_ncinfo2_t& v) {
  v.ncid = make_id(get_u32(s, DBX__A30701_ID_OFFSET));
  shown_name(s, v.name.ncname, sizeof v.name.ncname);
  std::memcpy(v.dname.domainname, s + DBX__A30701_DNS_NAME_OFFSET, strnlen(reinterpret_cast<const char*>(s + DBX__A30701_DNS_NAME_OFFSET), 32));
  ip_text(v.dns1, s + DBX__A30701_IP_ADDR_1_OFFSET);
  ip_text(v.dns2, s + DBX__A30701_IP_ADDR_2_OFFSET);
  ip_text(v.netmask, s + DBX__A30701_IP_NETZ_MASKE_OFFSET);
  ip_text(v.defgw, s + DBX__A30701_IP_DEFAULT_GW_OFFSET);
  ip_text(v.tftpipadr, s + DBX__A30701_IP_TFTP_SERVER_OFFSET);
  v.ttl = static_cast<int>(get_u32(s, DBX__A30701_KEEP_ALIVE_OFFSET) / 60u);
}

vs_codecinfo_t codec_of(uint32_t id, vs_codeccontext_t context, uint8_t codec, uint16_t packet, uint8_t vad,
                        uint8_t oblig) {
  vs_codecinfo_t c{};
  c.id = make_id(id);
  c.context = context;
  c.codec = static_cast<vs_voipcodec_t>(codec);
  c.packetsize = packet;
  c.vad = static_cast<vs_tristate_t>(static_cast<int8_t>(vad));
  c.oblig = static_cast<vs_tristate_t>(oblig);
  return c;
}

// The TFTP server whose controller answers at the component's TFTP address; 0 when none. The
// record keeps no server id: a server of the system is stored as its controller's address, the
// address its entry is read with. No address (0.0.0.0) is no server's, so that an external
// server left without one stays external beside a controller that has no address yet.
uint32_t tftp_at_address(const uint8_t* address) {
  if (get_u32(address, 0) == 0) return 0;
  uint32_t ids[18];
  uint32_t n = tftp_ids(ids, 18);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t t[DBX__R30901_TFTP_SERVER_SIZE], voip[DBX__R03408_SBG_ZUSATZ_VOIP_SIZE];
    if (dbv309__02_get_tftp_by_id(&ids[i], t, client()) != DBV_OK) continue;
    if (read_voip(t[DBX__A30901_RAHMENNR_OFFSET], t[DBX__A30901_EINBAUPLATZ_OFFSET], voip) != DBV_OK) continue;
    if (std::memcmp(voip + DBX__A03408_IPA_CONTROL_OFFSET, address, 4) == 0) return ids[i];
  }
  return 0;
}

// The name a new component is proposed with: "LAN <n>" for the first n from the count of
// components on that no component bears, so that its row has a text to find it by.
void propose_name(vs_ncname_t& name) {
  std::vector<std::string> taken;
  uint32_t last = 0;
  for (bool first = true;; first = false) {
    constexpr int32_t kBatch = 16;
    std::vector<uint8_t> list(12 + static_cast<size_t>(kBatch) * DBX__R30701_IP_SERVER_SIZE);
    put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    if (dbv307__01_dld_ip_server(&last, list.data(), kBatch, first ? 0 : 1, client()) != DBV_OK) break;
    const uint32_t n = std::min<uint32_t>(get_u32(list.data(), 4), kBatch);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* s = list.data() + 12 + static_cast<size_t>(i) * DBX__R30701_IP_SERVER_SIZE;
      last = get_u32(s, DBX__A30701_ID_OFFSET);
      char text[sizeof(name.ncname)] = {};
      shown_name(s, text, sizeof text);
      taken.emplace_back(text, strnlen(text, sizeof text));
    }
    if (n < static_cast<uint32_t>(kBatch)) break;
  }
  for (size_t number = taken.size() + 1;; ++number) {
    char text[sizeof(name.ncname) + 1];
    std::snprintf(text, sizeof text, "LAN %zu", number);
    if (std::find(taken.begin(), taken.end(), text) != taken.end()) continue;
    std::memset(name.ncname, 0, sizeof(name.ncname));
    std::memcpy(name.ncname, text, strnlen(text, sizeof(name.ncname)));
    return;
  }
}

// The component as get answers it: 0 or the status.
uint32_t read_info(uint32_t id, vs_ncinfo3_t& v) {
  v = vs_ncinfo3_t{};
  if (!id) return kBadInput;
  Server s;
  if (uint32_t res = read_server(id, s)) return res == DBV_NOT_FOUND ? kBadInput : kViewFailed;
  vs_ncinfo2_t head{};
  common_fields(s, head);
  std::memcpy(&v, &head, sizeof(head));
  static_assert(offsetof(vs_ncinfo3_t, sbg) == offsetof(vs_ncinfo2_t, sbg), "vs_ncinfo2_t is the head of vs_ncinfo3_t");
  v.codecinfo_intern = codec_of(id, VS_CODECCONTEXT_NC_INT, s[DBX__A30701_CODEC_INT_OFFSET],
                                get_u16(s, DBX__A30701_CODEC_PAKET_GR_INT_OFFSET), s[DBX__A30701_VAD_INT_OFFSET],
                                s[DBX__A30701_VIF_INT_OFFSET]);
  v.codecinfo_extern = codec_of(id, VS_CODECCONTEXT_NC_EXT, s[DBX__A30701_CODEC_EXT_OFFSET],
                                get_u16(s, DBX__A30701_CODEC_PAKET_GR_EXT_OFFSET), s[DBX__A30701_VAD_EXT_OFFSET],
                                s[DBX__A30701_VIF_EXT_OFFSET]);
  if (serving_module(s, v.sbg)) v.tftpid = make_id(tftp_at_address(s + DBX__A30701_IP_TFTP_SERVER_OFFSET));
  return dhcp_of(s, v.dhcpid);
}

// The MAC-table entries linked to a component (20-byte images); the view result.
uint32_t linked_entries(uint32_t id, std::vector<uint8_t>& entries, uint32_t* count) {
  *count = 0;
  uint8_t head[16] = {};
  put_u16(head, 0, sizeof(head));
  uint32_t res = dbv307__01_get_ips_ass_mactt(&id, head, client());
  if (res == DBV_NOT_FOUND) return DBV_OK;
  if (res != DBV_OK) return res;
  uint32_t total = get_u32(head, 4) + get_u32(head, 8);
  if (!total) return DBV_OK;
  std::vector<uint8_t> list(16 + static_cast<size_t>(total) * DBX__R30601_MAC_TRANS_TAB_SIZE);
  put_u16(list.data(), 0, static_cast<uint16_t>(std::min<size_t>(list.size(), 0xFFFF)));
  if ((res = dbv307__01_get_ips_ass_mactt(&id, list.data(), client())) != DBV_OK) return res;
  *count = std::min<uint32_t>(get_u32(list.data(), 8), total);
  entries.assign(list.begin() + 16, list.begin() + 16 + static_cast<size_t>(*count) * DBX__R30601_MAC_TRANS_TAB_SIZE);
  return DBV_OK;
}

kfgr_result_t<vs_ncinfo3_t> g_netcomp_info;

kfgr_result_t<vs_ncinfo3_t>& netcomp_fail(uint32_t code) {
  g_netcomp_info = {};
  kfgr_status_set_error(g_netcomp_info, code);
  return g_netcomp_info;
}

// Search state: what next needs, carried whole by the cookie.
struct NetcompSearchState {
  uint8_t first;
  uint8_t discr;
  uint8_t frame;
  uint8_t slot;
  uint32_t id;
  uint32_t last_key;
  uint8_t spare[8];
};
static_assert(sizeof(NetcompSearchState) == 20, "cookie size");

NetcompSearchState g_netcomp_cookie;
vs_ncinfo2_t g_netcomp_found[kNetcompSearchCap];

}  // namespace

kfgr_result_t<vs_ncinfo3_t> kfgr__vs_ncinfo3_get(vs_id_t id) {
  g_netcomp_info = {};
  if (uint32_t code = read_info(id_of(id), g_netcomp_info.value)) return netcomp_fail(code);
  return g_netcomp_info;
}

kfgr_result_t<vs_ncinfo3_t> kfgr__vs_nc_create3(vs_ncinfo3_t in) {
  if (id_of(in.ncid) != 0 || in.codecinfo_intern.context != VS_CODECCONTEXT_NC_INT ||
      in.codecinfo_extern.context != VS_CODECCONTEXT_NC_EXT)
    return netcomp_fail(kBadInput);
  Server s = {};
  s[DBX__A30701_RAHMENNR_OFFSET] = static_cast<uint8_t>(in.sbg.r);
  s[DBX__A30701_EINBAUPLATZ_OFFSET] = static_cast<uint8_t>(in.sbg.e);
  if (in.sbg.r > 0xFF || in.sbg.e > 0xFF) return netcomp_fail(kBadInput);
  if (uint32_t code = fill_record(s, in)) return netcomp_fail(code);
  kfgr_transaction tx;
  if (!tx_usable(tx)) return netcomp_fail(kfgr_dbv_error_map(tx.begin_result()));
  if (uint32_t dhcp_id = id_of(in.dhcpid)) {
    Module m;
    if (dhcp_module(dhcp_id, m) != DBV_OK) return netcomp_fail(kBadInput);
    put_u32(s, DBX__A30701_BOOTP_ID_OFFSET, get_u32(m, DBX__A01201_ID_OFFSET));
  }
  uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  if (!id) return netcomp_fail(kViewFailed);
  put_u32(s, DBX__A30701_ID_OFFSET, id);
  uint32_t res = dbv307__01_crt_ip_server(s, client());
  if (res != DBV_OK) {
    if (!tx.active()) kfgr_freie_nummer_put(KFGR_IDKIND_LONG, id);
    return netcomp_fail(res == DBV_DUPLICATE_KEY ? kDuplicate : kViewFailed);
  }
  vs_ncinfo3_t out;
  if (uint32_t code = read_info(id, out)) return netcomp_fail(code);
  if (tx.commit() != DBV_OK) return netcomp_fail(kViewFailed);
  g_netcomp_info = {};
  g_netcomp_info.value = out;
  return g_netcomp_info;
}

kfgr_result_t<vs_bool_t> kfgr__vs_nc_delete(vs_id_t ncid) {
  kfgr_result_t<vs_bool_t> r;
  auto failed = [&](uint32_t code) {
    kfgr_status_set_error(r, code);
    return r;
  };
  uint32_t id = id_of(ncid);
  Server s;
  if (!id || read_server(id, s) != DBV_OK) return failed(kBadInput);
  if (uint32_t module_id = get_u32(s, DBX__A30701_BOOTP_ID_OFFSET)) {
    Module m;
    if (read_module_by_id(module_id, m) != DBV_OK) return failed(kBadInput);
  }
  std::vector<uint8_t> entries;
  uint32_t linked = 0;
  if (linked_entries(id, entries, &linked) != DBV_OK) return failed(kViewFailed);
  if (linked) return failed(kLinked);
  kfgr_transaction tx;
  if (!tx_usable(tx)) return failed(kfgr_dbv_error_map(tx.begin_result()));
  // The component's codec tables go with it: a later component of the same id starts without.
  if (dbv307__01_del_ip_server(&id, client()) != DBV_OK || !kfgr_freie_nummer_put(KFGR_IDKIND_LONG, id) ||
      kfgr::later::erase(kfgr::later::kCodecRows, id) != DBV_OK || tx.commit() != DBV_OK)
    return failed(kViewFailed);
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_ncinfo3_t> kfgr__vs_ncinfo3_default() {
  g_netcomp_info = {};
  vs_ncinfo3_t& v = g_netcomp_info.value;
  Module m;
  uint32_t res = read_module(1, 17, m);
  if (res == DBV_NOT_FOUND) res = read_module(1, 1, m);
  if (res != DBV_OK) return netcomp_fail(res == DBV_NOT_FOUND ? kMissing : kViewFailed);
  auto sbg = kfgr__vs_sbginfo3_get(make_id(get_u32(m, DBX__A01201_ID_OFFSET)));
  if (!sbg.ok) return netcomp_fail(sbg.errorinfo.code);
  v.netmask = sbg.value.sbgipinfo2.voipinfo.netmask;
  v.defgw = sbg.value.sbgipinfo2.voipinfo.defgw;
  v.dns1 = sbg.value.dnsinfo2.ipaddr;
  v.dns2 = sbg.value.dnsinfo2.ipaddr_alt;
  std::memcpy(v.dname.domainname, sbg.value.dnsinfo2.longdomainname.longdomainname,
              strnlen(sbg.value.dnsinfo2.longdomainname.longdomainname, sizeof(v.dname.domainname)));
  uint8_t codec;
  uint8_t packet[2];
  image_bytes(image::kVoipCodec, &codec, 1);
  image_bytes(image::kVoipPacket, packet, 2);
  v.codecinfo_intern = codec_of(0, VS_CODECCONTEXT_NC_INT, codec, get_u16(packet, 0), 0, 0);
  v.codecinfo_extern = codec_of(0, VS_CODECCONTEXT_NC_EXT, codec, get_u16(packet, 0), 0, 0);
  // A controller without DNS data proposes no server: the address every read gives for none.
  for (vs_ipaddr_t* a : {&v.dns1, &v.dns2, &v.netmask, &v.defgw, &v.tftpipadr})
    if (!a->ipaddr[0]) std::memcpy(a->ipaddr, "0.0.0.0", 8);
  // The first TFTP server is proposed with its address, so that a component made from the
  // proposal uses the server it was shown with.
  uint32_t first_tftp[1];
  if (tftp_ids(first_tftp, 1)) {
    v.tftpid = make_id(first_tftp[0]);
    const auto server = kfgr__vs_tftpinfo_get(v.tftpid);
    if (server.ok) v.tftpipadr = server.value.ipaddr;
  }
  propose_name(v.name);
  return g_netcomp_info;
}

kfgr_result_t<vs_ncinfo3_t> kfgr__vs_ncinfo3_set(vs_ncinfo3_t in) {
  uint32_t id = id_of(in.ncid);
  if (!id) return netcomp_fail(kBadInput);
  Server stored, s;
  if (uint32_t res = read_server(id, stored)) return netcomp_fail(res == DBV_NOT_FOUND ? kBadInput : kViewFailed);
  std::memcpy(s, stored, sizeof(s));
  bool changed = false;
  uint32_t old_module = get_u32(stored, DBX__A30701_BOOTP_ID_OFFSET), new_module = 0;
  if (uint32_t dhcp_id = id_of(in.dhcpid)) {
    Module m;
    if (dhcp_module(dhcp_id, m) != DBV_OK || m[DBX__A01201_RAHMENNR_OFFSET] != stored[DBX__A30701_RAHMENNR_OFFSET] ||
        m[DBX__A01201_EINBAUPLATZ_OFFSET] != stored[DBX__A30701_EINBAUPLATZ_OFFSET])
      return netcomp_fail(kBadInput);
    new_module = get_u32(m, DBX__A01201_ID_OFFSET);
  }
  changed = (old_module == 0) != (new_module == 0);
  put_u32(s, DBX__A30701_BOOTP_ID_OFFSET, new_module);
  if (uint32_t code = fill_record(s, in)) return netcomp_fail(code);
  for (size_t offset : {DBX__A30701_IP_NETZ_MASKE_OFFSET, DBX__A30701_IP_DEFAULT_GW_OFFSET, DBX__A30701_IP_TFTP_SERVER_OFFSET})
    changed = changed || std::memcmp(s + offset, stored + offset, 4) != 0;

  kfgr_transaction tx;
  if (!tx_usable(tx)) return netcomp_fail(kfgr_dbv_error_map(tx.begin_result()));
  if (dbv307__01_set_ip_server(&id, s, client()) != DBV_OK) return netcomp_fail(kViewFailed);
  // The Ethernet modules of a changed segment must restart to take the new addresses.
  if (changed) {
    std::vector<uint8_t> entries;
    uint32_t linked = 0;
    if (linked_entries(id, entries, &linked) != DBV_OK) return netcomp_fail(kViewFailed);
    for (uint32_t i = 0; i < linked; ++i) {
      const uint8_t* e = entries.data() + static_cast<size_t>(i) * DBX__R30601_MAC_TRANS_TAB_SIZE;
      if (e[DBX__A30601_TYPE_OFFSET] != VS_IPHWTYP_WS_ETH1_1) continue;
      Module m;
      if (read_module_by_id(get_u32(e, DBX__A30601_OBJECT_ID_OFFSET), m) != DBV_OK) return netcomp_fail(kViewFailed);
      uint8_t reset = 1;
      if (dbv012__06_set_reset_anfo(m + DBX__A01201_RAHMENNR_OFFSET, &reset, client()) != DBV_OK) return netcomp_fail(kViewFailed);
    }
  }
  vs_ncinfo3_t out;
  if (uint32_t code = read_info(id, out)) return netcomp_fail(code);
  if (tx.commit() != DBV_OK) return netcomp_fail(kViewFailed);
  g_netcomp_info = {};
  g_netcomp_info.value = out;
  return g_netcomp_info;
}

kfgr_result_t<vs_cookie_t> kfgr__vs_ncsearch_begin2(vs_ncsearchfilter2_t filter) {
  kfgr_result_t<vs_cookie_t> r;
  NetcompSearchState st{};
  st.first = 1;
  st.discr = static_cast<uint8_t>(filter.discr);
  st.id = id_of(filter.id);
  bool ok = true;
  switch (filter.discr) {
    case VS_NCSF2DISCR_NONE:
    case VS_NCSF2DISCR_IPHWID: break;
    case VS_NCSF2DISCR_SBGID:
    case VS_NCSF2DISCR_BGID: {
      Module m;
      ok = read_module_by_id(st.id, m) == DBV_OK;
      if (!ok) break;
      st.frame = m[DBX__A01201_RAHMENNR_OFFSET];
      st.slot = m[DBX__A01201_EINBAUPLATZ_OFFSET];
      if (filter.discr == VS_NCSF2DISCR_BGID) {
        st.slot = static_cast<uint8_t>(kfgr_rahmen_kind_get(st.slot, st.frame));
        ok = st.slot != 0;
      }
      break;
    }
    case VS_NCSF2DISCR_EGID: {
      uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
      ok = dbv040__01_get_endgeraet_by_id(&st.id, eg, client()) == DBV_OK;
      st.frame = eg[DBX__A04001_RAHMENNR_OFFSET];
      st.slot = eg[DBX__A04001_EINBAUPLATZ_OFFSET];
      break;
    }
    default: ok = false; break;
  }
  if (!ok) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  g_netcomp_cookie = st;
  r.value.cookie.cookie_len = sizeof(g_netcomp_cookie);
  r.value.cookie.cookie_val = reinterpret_cast<char*>(&g_netcomp_cookie);
  return r;
}

kfgr_result_t<vs_ncsearchinfo2listinfo_t> kfgr__vs_ncsearch_next2(vs_ncsearch_next2_arg_t arg) {
  kfgr_result_t<vs_ncsearchinfo2listinfo_t> r;
  if (arg.cookie.cookie.cookie_len == 0) return r;  // the search has ended
  if (arg.cookie.cookie.cookie_len != sizeof(NetcompSearchState) || !arg.cookie.cookie.cookie_val) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  NetcompSearchState st;
  std::memcpy(&st, arg.cookie.cookie.cookie_val, sizeof(st));
  const uint32_t wanted = std::min<uint32_t>(arg.n, kNetcompSearchCap);
  uint32_t found = 0;
  bool end = false;
  while (found < wanted && !end) {
    const uint32_t batch = wanted - found;
    std::vector<uint8_t> list(12 + static_cast<size_t>(batch) * DBX__R30701_IP_SERVER_SIZE);
    put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    uint32_t res = dbv307__01_dld_ip_server(&st.last_key, list.data(), static_cast<int32_t>(batch), st.first ? 0 : 1, client());
    if (res == DBV_NOT_FOUND) {
      end = true;
      break;
    }
    if (res != DBV_OK) {
      kfgr_status_set_error(r, kViewFailed);
      return r;
    }
    st.first = 0;
    uint32_t n = std::min(get_u32(list.data(), 4), batch);
    end = n < batch;
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* s = list.data() + 12 + static_cast<size_t>(i) * DBX__R30701_IP_SERVER_SIZE;
      st.last_key = get_u32(s, DBX__A30701_ID_OFFSET);
      uint8_t frame = s[DBX__A30701_RAHMENNR_OFFSET], slot = s[DBX__A30701_EINBAUPLATZ_OFFSET];
      if (slot == 19) continue;
      if (st.discr >= 1 && st.discr <= 3 && (frame != st.frame || slot != st.slot)) continue;
      // A component on no module (none named, or one since removed) is listed in the search over
      // all components, so that it can be seen, changed and deleted; a redundancy partner's
      // component is not.
      Module m;
      const bool on_module = read_module(frame, slot, m) == DBV_OK;
      if (on_module ? m[DBX__A01201_REDUNDANZ_OFFSET] == 1 : st.discr != VS_NCSF2DISCR_NONE) continue;
      vs_ncinfo2_t& v = g_netcomp_found[found];
      v = vs_ncinfo2_t{};
      common_fields(s, v);
      if (on_module) {
        serving_module(s, v.sbg);
        uint32_t module_id = get_u32(m, DBX__A01201_ID_OFFSET), tftp_id = 0;
        uint8_t control[4];
        uint8_t key[2] = {frame, slot};
        if (dbv012__05_get_bg_tftp_id(&module_id, &tftp_id, client()) == DBV_OK &&
            dbv034__08_get_sbg_ip_control(key, control, client()) == DBV_OK &&
            std::memcmp(control, s + DBX__A30701_IP_TFTP_SERVER_OFFSET, 4) == 0)
          v.tftpid = make_id(tftp_id);
      }
      if (uint32_t code = dhcp_of(s, v.dhcpid)) {
        kfgr_status_set_error(r, code);
        return r;
      }
      ++found;
    }
  }
  g_netcomp_cookie = st;
  r.value.n = found;
  r.value.ncinfo2list.vs_ncinfo2list_t_len = found;
  r.value.ncinfo2list.vs_ncinfo2list_t_val = g_netcomp_found;
  if (found || !end) {
    r.value.cookie.cookie.cookie_len = sizeof(g_netcomp_cookie);
    r.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(&g_netcomp_cookie);
  }
  return r;
}
