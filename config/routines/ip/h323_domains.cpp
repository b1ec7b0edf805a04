// H.323 domains: the gatekeeper and gateway of one controller module. A domain is a domain
// record and a signalling-gateway record on the module, a trunk group of line type H.323 with
// four IP-trunk channels, and a prefix (the trunk group's seizure code) in front of the numbers
// of its subscribers. Creation, change and deletion are each one all-or-nothing write.
#include <cstdio>

#include "ip.h"

using namespace kfgr::ip;

namespace {

constexpr size_t kGatewaySize = DBX__R30301_SIGNAL_GATEWAY_SIZE;
constexpr uint32_t kChannels = 4;
constexpr uint32_t kNoFreeId = 174;
constexpr uint32_t kObjectGone = 214;
constexpr uint32_t kNotDeleted = 280;
constexpr uint32_t kBadState = 288;
constexpr uint32_t kNameExists = 295;
constexpr uint32_t kPrefixBad = 296;
constexpr uint32_t kPrefixExists = 297;
constexpr uint32_t kPrefixShort = 298;
constexpr uint32_t kPrefixLong = 299;
constexpr uint32_t kPrefixUnchecked = 300;
constexpr uint32_t kAllModulesTaken = 313;
constexpr uint8_t kPortTypeH323 = 20;
constexpr uint8_t kH323Protocol = VS_PROTOKOLL_PTN_QSIG;
constexpr uint16_t kFirstUdpPort = 8200;
constexpr uint32_t kH323DomainsListMax = 10;
constexpr size_t kModuleRedundancy = 45;
constexpr size_t kNameWidth = sizeof(vs_h323domname_t::h323domname);  // 64, no terminator
constexpr size_t kPrefixWidth = DBX__A30201_BELEGUNGS_KZ_LENGTH;

uint32_t h323_domains_read_by_id(uint32_t id, uint8_t* d) { return dbv302__03_get_h323_doms_by_id(&id, d, client()); }
const uint8_t* position(const uint8_t* d) { return d + DBX__A30201_RAHMENNR_OFFSET; }

// Every domain record in domain-number order, calling f(record) for each; stops when f returns
// false. The view result of a failing download.
template <class F>
uint32_t for_each_domain(F f) {
  std::vector<uint8_t> list(sizeof(dbv_list_t) + kH323DomainsListMax * kDomainSize);
  uint8_t after = 0;
  for (int mode = 0;; mode = 1) {
    std::fill(list.begin(), list.end(), 0);
    put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    uint32_t res = dbv302__02_dld_h323_domain_serv(&after, list.data(), kH323DomainsListMax, mode, client());
    if (res == DBV_NOT_FOUND) return DBV_OK;
    if (res != DBV_OK) return res;
    uint32_t n = std::min<uint32_t>(get_u32(list.data(), 4), kH323DomainsListMax);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* d = list.data() + sizeof(dbv_list_t) + i * kDomainSize;
      after = d[DBX__A30201_DOM_NR_OFFSET];
      if (!f(d)) return DBV_OK;
    }
    if (n < kH323DomainsListMax) return DBV_OK;
  }
}

// The domain number: frame number + slot, unless another domain bears it (1/18 and 2/17 would
// both give 19, and the number is a key); then the next number no domain bears.
uint32_t domain_number(uint8_t frame, uint8_t slot, uint8_t* nr) {
  bool used[256] = {};
  uint32_t res = for_each_domain([&](const uint8_t* d) {
    used[d[DBX__A30201_DOM_NR_OFFSET]] = true;
    return true;
  });
  if (res != DBV_OK) return kViewFailed;
  uint32_t want = frame + slot;
  for (uint32_t k = 0; k < 255; ++k) {
    uint32_t candidate = (want - 1 + k) % 255 + 1;  // 1 to 255
    if (!used[candidate]) {
      *nr = static_cast<uint8_t>(candidate);
      return 0;
    }
  }
  return kMaximum;
}

// The prefix text (at most 4 characters, terminated) and the stored prefix of a record.
Code prefix_of(const vs_h323domprefixinfo_t& p) { return Code(p.prefix.tlnrnr); }
Code stored_prefix(const uint8_t* d) {
  char text[kPrefixWidth + 1] = {};
  std::memcpy(text, d + DBX__A30201_BELEGUNGS_KZ_OFFSET, kPrefixWidth);
  return Code::from(text);
}
bool begins_with(const char* text, const char* start) { return std::strncmp(text, start, std::strlen(start)) == 0; }

// Name and prefix of a new (id 0) or existing domain: 0, or the status that refuses them.
uint32_t name_prefix_check(const vs_h323domname_t& name, const Code& prefix, uint32_t id) {
  if (!name.h323domname[0]) return kNameExists;
  bool clash = false, own = false;
  uint32_t res = for_each_domain([&](const uint8_t* d) {
    uint32_t did = get_u32(d, DBX__A30201_ID_OFFSET);
    if (did == id) own = true;
    if (std::strncmp(reinterpret_cast<const char*>(d + DBX__A30201_SERV_NAME_OFFSET), name.h323domname, kNameWidth) ==
            0 &&
        !(id != 0 && did == id))
      clash = true;
    return !clash;
  });
  if (res != DBV_OK) return id ? kNoDomain : kViewFailed;
  if (clash) return kNameExists;
  if (id && !own) return kNoDomain;
  if (prefix.empty() || kfgr_digits_valid(2, prefix.text) != 1) return kPrefixBad;
  for (const char* c = prefix.text; *c; ++c)
    if (*c < '0' || *c > '9') return kPrefixBad;

  kfgr_rnp_check_t plan{};
  uint32_t answer = kfgr_rnp_check(plan, prefix.text, 1, 4);
  if (answer == 1) return 0;
  if (answer < 2 || answer > 4) return kPrefixUnchecked;
  uint8_t d[kDomainSize];
  if (id == 0 || h323_domains_read_by_id(id, d) != DBV_OK) {
    if (id) return kNoDomain;
    return answer == 2 ? kPrefixExists : answer == 3 ? kPrefixShort : kPrefixLong;
  }
  Code stored = stored_prefix(d);
  switch (answer) {
    case 2: return std::strcmp(stored.text, prefix.text) == 0 ? 0 : kPrefixExists;
    case 3:
      for (char digit = '0'; digit <= '9'; ++digit) {
        char longer[10] = {};
        size_t len = std::strlen(prefix.text);  // at most 4 characters
        std::memcpy(longer, prefix.text, len);
        longer[len] = digit;
        if (begins_with(longer, stored.text)) continue;
        kfgr_rnp_check_t again{};
        if (kfgr_rnp_check(again, longer, 1, 4) != 1) return kPrefixShort;
      }
      return 0;
    default: return begins_with(prefix.text, stored.text) ? 0 : kPrefixLong;
  }
}

// The trunk group that owns the prefix number (directly, or through its route).
uint32_t prefix_trunk(const Code& prefix, uint32_t* trunk_id) {
  RnrKey key(1, prefix.text);
  uint8_t direct[4 + kTrunkSize] = {};
  if (dbv092__03_get_rnr_ass_bndl(key.bytes, direct, client()) == DBV_OK && get_u32(direct, 0)) {
    *trunk_id = t_id(direct + 4);
    return 0;
  }
  uint8_t route[4 + kRouteSize] = {};
  Trunk t;
  if (dbv092__02_get_rnr_ass_lw(key.bytes, route, client()) == DBV_OK && get_u32(route, 0) &&
      route_trunk(r_id(route + 4), t) == DBV_OK) {
    *trunk_id = t_id(t);
    return 0;
  }
  return kViewFailed;
}

// The digit-evaluation mask of a prefix: the group bit of each group whose number of it is a
// trunk-group (4) or route (5) number, and 0x40 for a route number.
uint32_t prefix_mask(const Code& prefix) {
  static constexpr uint32_t kGroupBit[8] = {0, 0x01, 0x02, 0x04, 0x08, 0, 0x10, 0x20};
  uint32_t mask = 0;
  for (uint8_t group = 1; group <= 7; ++group) {
    RnrKey key(group, prefix.text);
    Rnr rec;
    if (dbv092__01_get_rnr(key.bytes, rec, client()) != DBV_OK) continue;
    uint8_t result = rec[DBX__A09201_RNR_BEW_ERG_OFFSET];
    if (result != 4 && result != 5) continue;
    mask |= kGroupBit[group];
    if (result == 5) mask |= 0x40;
  }
  return mask;
}

// The seizure code of the domain's trunk group: the old one removed, the new one added with
// the given groups (group 1 always, so that the prefix stays dialable).
uint32_t prefix_codes_write(uint32_t trunk_id, const Code& old_prefix, const Code& prefix, uint32_t mask) {
  vs_belkzinfo_t code{};
  code.bndlid = make_id(trunk_id);
  std::memcpy(code.belkz.tlnrnr, old_prefix.text, strnlen(old_prefix.text, 4));
  code.belegungsart = VS_BELART_MIT_NACHWAHL_INTERN;
  auto removed = kfgr__vs_belkzinfo_set(code);
  if (!removed.ok) return removed.errorinfo.code;
  std::memset(code.belkz.tlnrnr, 0, 4);
  std::memcpy(code.belkz.tlnrnr, prefix.text, strnlen(prefix.text, 4));
  code.wahlbewmask = mask | 1;
  auto added = kfgr__vs_belkzinfo_set(code);
  return added.ok ? 0 : added.errorinfo.code;
}

// Codec values of new channels and domains: the system H.323 record, or the factory values
// while the system has none.
uint32_t system_codec(vs_codecinfo_t* out) {
  auto h = kfgr__vs_h323info_get();
  if (h.ok) {
    *out = h.value.codecinfo;
    return 0;
  }
  uint16_t key = 1;
  uint8_t rec[DBX__R00126_ANLAGE_H323_SIZE];
  if (dbv001__26_get_anlage_h323(&key, rec, client()) != DBV_NOT_FOUND) return kViewFailed;
  *out = codec_factory(VS_CODECCONTEXT_H323DOM);
  return 0;
}

struct Target {
  uint8_t frame = 0, slot = 0;
  uint8_t address[4] = {};  // the module's VoIP address from the input, for the channels
  vs_codecinfo_t codec{};
};

uint32_t create_steps(vs_h323dominfo_t& in, const Target& at, uint8_t* dom_nr) {
  Code prefix = prefix_of(in.h323domprefixinfo);
  vs_bndlinfo2_t b{};
  b.xltgtyp = VS_XLTGTYP_H323;
  b.antyp = VS_ANTYP_FV;
  b.vkr = VS_VERK_GEH_KOM_E;
  auto free_nr = kfgr_bndl_nr_free_get();
  b.bndlnr = free_nr.ok ? free_nr.value : 0;
  b.anzbelkz = 1;
  b.arrbelkz[0] = in.h323domprefixinfo.prefix;
  b.fvlayer = VS_FVLAYER_XXM;
  auto created = kfgr__vs_bndl_create2(b);
  if (!created.ok) return kViewFailed;
  uint32_t trunk_id = id_of(created.value.bndlid);
  Trunk t;
  if (read_trunk_by_id(trunk_id, t) != DBV_OK) return kViewFailed;
  if (prefix_codes_write(trunk_id, prefix, prefix, in.h323domprefixinfo.wahlbewmask)) return kViewFailed;
  if (read_trunk_by_id(trunk_id, t) != DBV_OK) return kViewFailed;
  t[DBX__A07001_BER_AMT_OFFSET] = static_cast<uint8_t>(in.ipbndlinfo.amtsber);
  put_u32(t, DBX__A07001_IP_KEEP_ALIVE_OFFSET, 120);
  t[DBX__A07001_GRP_NR_GASPERRE_OFFSET] = 0;
  t[DBX__A07001_LAYER_12_OFFSET] = 1;
  t[DBX__A07001_PROT_STANDARD_OFFSET] = kH323Protocol;
  t[DBX__A07001_TEI_OFFSET] = 0;
  t[DBX__A07001_KONF_PTP_PTMP_OFFSET] = 1;
  t[DBX__A07001_LAYER3_OFFSET] = 1;
  if (write_trunk(t) != DBV_OK) return kViewFailed;

  IpChannel c;
  c.frame = at.frame;
  c.slot = at.slot;
  c.trunk_group_nr = t_nr(t);
  c.none = kNoFreeId;
  c.port_type = kPortTypeH323;
  c.prot_std = kH323Protocol;
  for (uint32_t n = 1; n <= kChannels; ++n) {
    std::memset(c.trunk, 0, sizeof(c.trunk));
    std::memcpy(c.trunk + DBX__A30001_IP_ADDRESS_OFFSET, at.address, 4);
    std::memcpy(c.trunk + DBX__A30001_PARTNER_IP_ADDR_OFFSET, at.address, 4);
    put_u16(c.trunk, DBX__A30001_IP_PORTNR_OFFSET, static_cast<uint16_t>(kFirstUdpPort + 2 * (n - 1)));
    put_u16(c.trunk, DBX__A30001_PARTNER_IP_PORT_OFFSET, static_cast<uint16_t>(kFirstUdpPort + 2 * (n - 1) + 1));
    put_u16(c.trunk, DBX__A30001_CODEC_PAKET_GR_OFFSET, static_cast<uint16_t>(at.codec.packetsize));
    c.trunk[DBX__A30001_CODEC_OFFSET] = static_cast<uint8_t>(at.codec.codec);
    c.trunk[DBX__A30001_VAD_OFFSET] = static_cast<uint8_t>(at.codec.vad);
    c.trunk[DBX__A30001_VIF_OFFSET] = 1;
    c.trunk[DBX__A30001_LTG_KANAL_TYP_OFFSET] = kLineKindH323;
    if (uint32_t st = ip_channel_create(c)) return st;
  }

  uint8_t gw[kGatewaySize] = {at.frame, at.slot, 0, 0};
  if (dbv303__01_crt_sig_gw(gw, client()) != DBV_OK) return kViewFailed;
  uint8_t re[2] = {at.frame, at.slot};
  uint8_t voip[DBX__R03408_SBG_ZUSATZ_VOIP_SIZE];
  if (dbv034__08_get_sbg_zusatz_voip(re, voip, client()) != DBV_OK) return kViewFailed;
  uint32_t id = 0;
  if (kfgr_freie_nummer_take(KFGR_IDKIND_LONG, &id) != 0 || id == 0) return kViewFailed;
  if (uint32_t st = domain_number(at.frame, at.slot, dom_nr)) return st;
  uint8_t d[kDomainSize] = {};
  put_u32(d, DBX__A30201_ID_OFFSET, id);
  d[DBX__A30201_RAHMENNR_OFFSET] = at.frame;
  d[DBX__A30201_EINBAUPLATZ_OFFSET] = at.slot;
  d[DBX__A30201_DOM_NR_OFFSET] = *dom_nr;
  std::memcpy(d + DBX__A30201_IP_ADDRESS_OFFSET, voip + DBX__A03408_IPA_APPLICATION_OFFSET, 4);
  std::memcpy(d + DBX__A30201_BELEGUNGS_KZ_OFFSET, prefix.text, strnlen(prefix.text, 4));
  std::memcpy(d + DBX__A30201_SERV_NAME_OFFSET, in.name.h323domname, strnlen(in.name.h323domname, kNameWidth));
  put_u16(d, DBX__A30201_CODEC_PAKET_GR_OFFSET, static_cast<uint16_t>(at.codec.packetsize));
  d[DBX__A30201_CODEC_OFFSET] = static_cast<uint8_t>(at.codec.codec);
  d[DBX__A30201_VAD_OFFSET] = static_cast<uint8_t>(at.codec.vad);
  d[DBX__A30201_VIF_OFFSET] = 1;
  if (dbv302__01_crt_h323_dom_server(d, client()) != DBV_OK) return kViewFailed;
  in.h323domid = in.h323domprefixinfo.h323domid = make_id(id);
  in.ipbndlinfo.bndlid = make_id(trunk_id);
  return 0;
}

uint32_t read_domain(uint32_t id, vs_h323dominfo_t& v) {
  v = vs_h323dominfo_t{};
  uint8_t d[kDomainSize];
  uint32_t res = h323_domains_read_by_id(id, d);
  if (res != DBV_OK) return res == DBV_NOT_FOUND ? kMissing : kViewFailed;
  v.h323domid = make_id(id);
  v.domnr = d[DBX__A30201_DOM_NR_OFFSET];
  std::memcpy(v.name.h323domname, d + DBX__A30201_SERV_NAME_OFFSET, kNameWidth);

  uint8_t m[kModuleSize];
  res = dbv012__01_get_baugruppe(position(d), m, client());
  if (res != DBV_OK) return res == DBV_NOT_FOUND ? kMissing : kViewFailed;
  v.bg.bgid = make_id(get_u32(m, DBX__A01201_ID_OFFSET));
  v.bg.r = m[DBX__A01201_RAHMENNR_OFFSET];
  v.bg.e = m[DBX__A01201_EINBAUPLATZ_OFFSET];
  v.bg.typ = static_cast<vs_bgtyp_t>(m[DBX__A01201_TYP_OFFSET]);
  v.bg.master = 0;
  auto sbg = kfgr__vs_sbginfo3_get(v.bg.bgid);
  if (!sbg.ok) return sbg.errorinfo.code;
  v.bg_ipaddr = sbg.value.sbgipinfo2.voipinfo.ipaddr;

  uint8_t gw[kGatewaySize];
  res = dbv303__01_get_sig_gw(position(d), gw, client());
  if (res != DBV_OK) return res == DBV_NOT_FOUND ? kMissing : kViewFailed;
  uint8_t mark = d[DBX__A30201_SERVICE_ANFO_OFFSET];
  v.status.btzus = static_cast<vs_btzus_t>(kfgr_btzus_map(mark, d[DBX__A30201_BT_ZUSTAND_OFFSET]));
  v.h323domsperrart = VS_H323DOMSPERRART_NONE;
  if (gw[DBX__A30301_SERVICE_ANFO_OFFSET] == 1) {
    if (mark != 0) {
      v.h323domsperrart = VS_H323DOMSPERRART_ALL;
    } else {
      v.h323domsperrart = VS_H323DOMSPERRART_EXTERN;
      v.status.btzus = static_cast<vs_btzus_t>(kfgr_btzus_map(1, gw[DBX__A30301_BT_ZUSTAND_OFFSET]));
    }
  }

  Code prefix = stored_prefix(d);
  std::memcpy(v.h323domprefixinfo.prefix.tlnrnr, prefix.text, strnlen(prefix.text, 4));
  v.h323domprefixinfo.h323domid = v.h323domid;
  v.h323domprefixinfo.wahlbewmask = prefix_mask(prefix);
  uint32_t trunk_id = 0;
  if (uint32_t st = prefix_trunk(prefix, &trunk_id)) return st;
  v.ipbndlinfo.bndlid = make_id(trunk_id);
  return 0;
}

// Every subscriber of the domain gets the new prefix in front of its own number.
uint32_t subscribers_reprefix(uint32_t id, const Code& prefix) {
  std::vector<uint8_t> list;
  uint32_t count = 0;
  if (uint32_t st = h323_domain_entries(id, list, &count)) return st;
  size_t len = std::strlen(prefix.text);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = entry_at(list, i);
    char own[14];
    h323_entry_number(e, own);
    if (len + std::strlen(own) > DBX__A30501_RNR_LENGTH) return kNotDeleted;
    uint8_t value[DBX__A30501_RNR_LENGTH + 1] = {};
    std::memcpy(value, prefix.text, len);
    std::memcpy(value + len, own, std::strlen(own));
    value[DBX__A30501_RNR_LENGTH] = static_cast<uint8_t>(len);
    if (dbv305__04_set_gtt_rnr(e + DBX__A30501_MAC_ADDRESS_OFFSET, value, client()) != DBV_OK) return kNotDeleted;
  }
  return 0;
}

uint32_t change_steps(const vs_h323dominfo_t& in, const vs_h323dominfo_t& now, const uint8_t* d) {
  uint32_t id = id_of(now.h323domid);
  Code prefix = prefix_of(in.h323domprefixinfo), old_prefix = prefix_of(now.h323domprefixinfo);
  if (std::strncmp(in.name.h323domname, now.name.h323domname, kNameWidth) != 0) {
    if (uint32_t st = name_prefix_check(in.name, prefix, id)) return st;
    uint8_t name[kNameWidth] = {};
    std::memcpy(name, in.name.h323domname, strnlen(in.name.h323domname, kNameWidth));
    if (dbv302__05_set_h323_dom_serv_name(position(d), name, client()) != DBV_OK) return kViewFailed;
  }
  uint32_t trunk_id = id_of(now.ipbndlinfo.bndlid);
  uint32_t mask = in.h323domprefixinfo.wahlbewmask | 1;
  if (std::strcmp(prefix.text, old_prefix.text) != 0) {
    if (uint32_t st = name_prefix_check(in.name, prefix, id)) return st;
    if (uint32_t st = subscribers_reprefix(id, prefix)) return st;
    uint8_t code[kPrefixWidth] = {};
    std::memcpy(code, prefix.text, std::strlen(prefix.text));
    if (dbv302__04_set_h323_dom_bel_kz(position(d), code, client()) != DBV_OK) return kViewFailed;
    if (uint32_t st = prefix_codes_write(trunk_id, old_prefix, prefix, mask)) return st;
  } else if (mask != now.h323domprefixinfo.wahlbewmask) {
    if (uint32_t st = prefix_codes_write(trunk_id, old_prefix, prefix, mask)) return st;
  }
  if (in.status.btzus != now.status.btzus || in.h323domsperrart != now.h323domsperrart) {
    uint8_t domain_mark = 0, gateway_mark = 0;
    if (in.status.btzus == VS_BTZUS_GESPERRT) {
      gateway_mark = 1;
      domain_mark = in.h323domsperrart == VS_H323DOMSPERRART_ALL ? 1 : 0;
    }
    if (dbv302__02_set_h323_dom_serv_anfo(position(d), &domain_mark, client()) != DBV_OK ||
        dbv303__02_set_sig_gw_serv_anfo(position(d), &gateway_mark, client()) != DBV_OK)
      return kBadState;
  }
  return 0;
}

uint32_t delete_steps(uint32_t id, const uint8_t* d) {
  uint32_t trunk_id = 0;
  if (prefix_trunk(stored_prefix(d), &trunk_id)) return kViewFailed;
  std::vector<uint8_t> list;
  uint32_t count = 0;
  if (uint32_t st = h323_domain_entries(id, list, &count)) return st == kNoDomain ? kNotDeleted : st;
  for (uint32_t i = 0; i < count; ++i) {
    auto gone = kfgr__vs_h323tln_delete(make_id(get_u32(entry_at(list, i), DBX__A30501_ID_OFFSET)));
    if (!gone.ok) return kNotDeleted;
  }
  if (dbv302__01_del_h323_dom_server(position(d), client()) != DBV_OK ||
      dbv303__01_del_sig_gw(position(d), client()) != DBV_OK)
    return kNotDeleted;
  uint32_t st = ip_channels_remove(trunk_id);
  if (st) return st == kChannelNotRemoved ? kNotDeleted : st;
  auto removed = kfgr__vs_bndl_delete(make_id(trunk_id));
  if (!removed.ok) return kNotDeleted;
  kfgr_freie_nummer_put(KFGR_IDKIND_LONG, id);
  return 0;
}

vs_h323dominfo_t g_h323_domains_created, g_h323_domains_info, g_h323_domains_default;
vs_h323dominfocheck_t g_check;
vs_h323dominfo_t g_h323_domains_list[kH323DomainsListMax];
uint8_t g_h323_domains_cookie[16];

}  // namespace

namespace kfgr::ip {

uint32_t h323_domain_entries(uint32_t domain_id, std::vector<uint8_t>& list, uint32_t* count) {
  constexpr size_t kMaxEntries = (0x7fff - sizeof(dbv_member_list_t)) / kEntrySize;
  list.assign(sizeof(dbv_member_list_t) + kMaxEntries * kEntrySize, 0);
  put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
  *count = 0;
  uint32_t res = dbv302__04_get_domain_gktt(&domain_id, list.data(), client());
  if (res == DBV_NOT_FOUND) return kNoDomain;
  if (res != DBV_OK) return kViewFailed;
  if (get_u32(list.data(), 4) != 0) return kProgramError;  // entries the block could not hold
  *count = std::min<uint32_t>(get_u32(list.data(), 8), static_cast<uint32_t>(kMaxEntries));
  return 0;
}

void h323_entry_number(const uint8_t* entry, char out[14]) {
  std::memset(out, 0, 14);
  const char* rnr = reinterpret_cast<const char*>(entry + DBX__A30501_RNR_OFFSET);
  size_t len = strnlen(rnr, DBX__A30501_RNR_LENGTH);
  size_t skip = std::min<size_t>(entry[DBX__A30501_BEL_KZ_LAENGE_OFFSET], len);
  std::memcpy(out, rnr + skip, len - skip);
}

}  // namespace kfgr::ip

kfgr_result_t<vs_h323dominfocheck_t> kfgr__vs_h323dominfo_check(vs_h323dominfo_check_arg_t arg) {
  kfgr_result_t<vs_h323dominfocheck_t> r;
  const vs_h323dominfo_t& in = arg.h323dominfo;
  uint32_t st = name_prefix_check(in.name, prefix_of(in.h323domprefixinfo), id_of(in.h323domid));
  g_check = vs_h323dominfocheck_t{};
  if (st == kNameExists) {
    g_check.h323checkerrorcode = 1;
  } else if (st >= kPrefixBad && st <= kPrefixUnchecked) {
    g_check.h323checkerrorcode = 2;
  } else if (st) {
    kfgr_status_set_error(r, st);
    return r;
  }
  r.value = g_check;
  return r;
}

kfgr_result_t<vs_h323dominfo_t> kfgr__vs_h323dom_create(vs_h323dominfo_t in) {
  kfgr_result_t<vs_h323dominfo_t> r;
  Target at;
  uint32_t st = system_codec(&at.codec);
  uint32_t bgid = id_of(in.bg.bgid);
  uint8_t m[kModuleSize];
  if (!st && (bgid == 0 || dbv012__01_get_baugruppe_by_id(&bgid, m, client()) != DBV_OK)) st = kBadInput;
  if (!st) {
    at.frame = m[DBX__A01201_RAHMENNR_OFFSET];
    at.slot = m[DBX__A01201_EINBAUPLATZ_OFFSET];
    uint8_t re[2] = {at.frame, at.slot}, d[kDomainSize];
    uint32_t res = dbv302__01_get_h323_dom_server(re, d, client());
    if (res == DBV_OK) st = kBadInput;
    else if (res != DBV_NOT_FOUND) st = kViewFailed;
  }
  uint32_t ports = 0;
  if (!st) st = ip_free_port_count(at.frame, at.slot, &ports);
  if (!st && ports < kChannels) st = kNoFreeId;
  if (!st && name_prefix_check(in.name, prefix_of(in.h323domprefixinfo), 0)) st = kBadInput;
  if (!st) {
    char text[16] = {};
    std::memcpy(text, in.bg_ipaddr.ipaddr, strnlen(in.bg_ipaddr.ipaddr, 15));
    kfgr_convert_status_t cs{0, 0};
    if (!kfgr_ipaddr_convert(cs, text, at.address)) st = kProgramError;
  }
  if (st) {
    kfgr_status_set_error(r, st);
    return r;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  vs_h323dominfo_t out = in;
  bool code_known = kfgr_rnrtab_contains(in.h323domprefixinfo.prefix.tlnrnr, 3);
  uint8_t dom_nr = 0;
  st = create_steps(out, at, &dom_nr);
  if (!st && tx.commit() != DBV_OK) st = kViewFailed;
  if (st) {
    tx.abort();
    if (!code_known) kfgr_rnrtab_remove(in.h323domprefixinfo.prefix.tlnrnr, 3);
    kfgr_status_set_error(r, st);
    return r;
  }
  out.domnr = dom_nr;
  out.status.btzus = static_cast<vs_btzus_t>(kfgr_btzus_map(0, 0));
  g_h323_domains_created = out;
  r.value = g_h323_domains_created;
  return r;
}

kfgr_result_t<vs_h323dominfo_t> kfgr__vs_h323dominfo_get(vs_id_t id) {
  kfgr_result_t<vs_h323dominfo_t> r;
  vs_h323dominfo_t v;
  if (uint32_t st = read_domain(id_of(id), v)) {
    kfgr_status_set_error(r, st);
    return r;
  }
  g_h323_domains_info = v;
  r.value = g_h323_domains_info;
  return r;
}

kfgr_result_t<vs_h323dominfo_t> kfgr__vs_h323dominfo_set(vs_h323dominfo_t in) {
  kfgr_result_t<vs_h323dominfo_t> r;
  uint32_t id = id_of(in.h323domid);
  vs_h323dominfo_t now;
  uint8_t d[kDomainSize];
  uint32_t st = read_domain(id, now);
  if (!st && h323_domains_read_by_id(id, d) != DBV_OK) st = kViewFailed;
  if (st) {
    kfgr_status_set_error(r, st);
    return r;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  const char* old_code = now.h323domprefixinfo.prefix.tlnrnr;
  bool code_known = kfgr_rnrtab_contains(in.h323domprefixinfo.prefix.tlnrnr, 3);
  bool old_known = kfgr_rnrtab_contains(old_code, 3);
  st = change_steps(in, now, d);
  if (!st && tx.commit() != DBV_OK) st = kViewFailed;
  if (st) {
    tx.abort();
    // The number table follows the seizure codes back to what is stored.
    if (!code_known) kfgr_rnrtab_remove(in.h323domprefixinfo.prefix.tlnrnr, 3);
    if (old_known && !kfgr_rnrtab_contains(old_code, 3)) kfgr_rnrtab_add(old_code, 3);
    kfgr_status_set_error(r, st);
    return r;
  }
  return kfgr__vs_h323dominfo_get(in.h323domid);
}

kfgr_result_t<vs_bool_t> kfgr__vs_h323dom_delete(vs_id_t id_in) {
  kfgr_result_t<vs_bool_t> r;
  uint32_t id = id_of(id_in);
  uint8_t d[kDomainSize];
  if (h323_domains_read_by_id(id, d) != DBV_OK) {
    kfgr_status_set_error(r, kObjectGone);
    return r;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  char code[4] = {};
  std::memcpy(code, d + DBX__A30201_BELEGUNGS_KZ_OFFSET, 4);
  bool code_known = kfgr_rnrtab_contains(code, 3);
  uint32_t st = delete_steps(id, d);
  if (!st && tx.commit() != DBV_OK) st = kViewFailed;
  if (st) {
    tx.abort();
    if (code_known && !kfgr_rnrtab_contains(code, 3)) kfgr_rnrtab_add(code, 3);
    kfgr_status_set_error(r, st);
    return r;
  }
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_h323dominfo_t> kfgr__vs_h323dominfo_default(vs_h323dominfo_default_arg_t) {
  kfgr_result_t<vs_h323dominfo_t> r;
  vs_h323dominfo_t v{};
  uint32_t count = 0;
  if (for_each_domain([&](const uint8_t*) { return ++count, true; }) != DBV_OK) count = 0;
  v.domnr = count + 1;
  std::snprintf(v.name.h323domname, sizeof(v.name.h323domname), "H323-Domain %u", count + 1);

  static const vs_bgmask2_t masks[] = {{3, 0}, {0x2001, 0}, {0x200001, 0}, {0, 3}};
  bool found = false;
  for (const vs_bgmask2_t& mask : masks) {
    auto bgs = kfgr__vs_bglist_get2(mask);
    if (!bgs.ok) continue;
    std::vector<vs_bg_t> entries(bgs.value.vs_bglist_t_val, bgs.value.vs_bglist_t_val + bgs.value.vs_bglist_t_len);
    for (const vs_bg_t& e : entries) {
      uint8_t re[2] = {static_cast<uint8_t>(e.r), static_cast<uint8_t>(e.e)};
      uint8_t m[kModuleSize], d[kDomainSize];
      if (dbv302__01_get_h323_dom_server(re, d, client()) != DBV_NOT_FOUND ||
          dbv012__01_get_baugruppe(re, m, client()) != DBV_OK || m[kModuleRedundancy] != 0)
        continue;
      found = true;
      v.bg = e;
    }
    if (found) break;
  }
  if (!found) {
    kfgr_status_set_error(r, kAllModulesTaken);
    return r;
  }
  std::strcpy(v.bg_ipaddr.ipaddr, "000.000.000.000");
  uint8_t re[2] = {static_cast<uint8_t>(v.bg.r), static_cast<uint8_t>(v.bg.e)};
  uint8_t voip[DBX__R03408_SBG_ZUSATZ_VOIP_SIZE];
  if (dbv034__08_get_sbg_zusatz_voip(re, voip, client()) == DBV_OK) {
    kfgr_convert_status_t cs{1, 0};
    char text[16] = {};
    if (kfgr_ipaddr_convert(cs, text, voip + DBX__A03408_IPA_APPLICATION_OFFSET)) std::memcpy(v.bg_ipaddr.ipaddr, text, 16);
  }
  v.status.btzus = VS_BTZUS_GESPERRT;
  v.status.vtzus = VS_VTZUS_BELEGT;
  v.h323domsperrart = VS_H323DOMSPERRART_ALL;
  v.h323domprefixinfo.wahlbewmask = kfgr_default_wahlbewmask(4);

  kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
  char start[5] = {};
  if (image) std::memcpy(start, image->bytes + kfgr_image::kStartNumber, 4);
  if (!start[0]) std::memcpy(start, "100", 3);
  auto number = kfgr_rnr_find_free_all(start);
  if (!number.ok) {
    kfgr_status_set_error(r, kMaximum);
    return r;
  }
  std::memcpy(v.h323domprefixinfo.prefix.tlnrnr, number.value.text, strnlen(number.value.text, 4));
  v.ipbndlinfo.vkr = VS_VERK_GEH_KOM;
  v.ipbndlinfo.betriebsart = VS_BETRIEBSART_DAUERAKTIV;
  v.ipbndlinfo.protokoll = VS_PROTOKOLL_PTN_QSIG;
  v.ipbndlinfo.konfig = VS_KONFIG_PTP;
  v.ipbndlinfo.amtsber = VS_AMTSBER_STUFE7;
  v.ipbndlinfo.fvlayer = VS_FVLAYER_XXM;
  g_h323_domains_default = v;
  r.value = g_h323_domains_default;
  return r;
}

kfgr_result_t<vs_cookie_t> kfgr__vs_h323domsearch_begin(vs_h323domsearchfilter_t filter) {
  kfgr_result_t<vs_cookie_t> r;
  r.value = kfgr::ip::search_cookie_begin(g_h323_domains_cookie, sizeof(g_h323_domains_cookie), filter.h323domsearch, id_of(filter.bgid));
  return r;
}

kfgr_result_t<vs_h323domsearchinfolistinfo_t> kfgr__vs_h323domsearch_next(vs_h323domsearch_next_arg_t arg) {
  kfgr_result_t<vs_h323domsearchinfolistinfo_t> r;
  kfgr::ip::SearchCursor cur;
  if (!kfgr::ip::search_cookie_read(arg.cookie, sizeof(g_h323_domains_cookie), cur, true)) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  bool first = cur.first;
  uint32_t kind = cur.kind, bgid = cur.scope;
  uint8_t after = first ? 0 : cur.after[0];
  uint32_t want = std::min<uint32_t>(arg.n, kH323DomainsListMax);
  // With a module given, only the domain on that module is listed.
  if (kind == VS_H323DOMSEARCH_SBG) {
    uint8_t m[kModuleSize];
    if (dbv012__01_get_baugruppe_by_id(&bgid, m, client()) != DBV_OK) want = 0;
  }
  uint32_t delivered = 0;
  std::vector<uint8_t> list(sizeof(dbv_list_t) + kH323DomainsListMax * kDomainSize);
  bool more = want > 0;
  while (more && delivered < want) {
    std::fill(list.begin(), list.end(), 0);
    put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    uint32_t batch = want - delivered;
    uint32_t res = dbv302__02_dld_h323_domain_serv(&after, list.data(), static_cast<int32_t>(batch), first ? 0 : 1,
                                                   client());
    if (res != DBV_OK) break;
    first = false;
    uint32_t n = std::min<uint32_t>(get_u32(list.data(), 4), batch);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* d = list.data() + sizeof(dbv_list_t) + i * kDomainSize;
      after = d[DBX__A30201_DOM_NR_OFFSET];
      vs_h323dominfo_t v;
      if (read_domain(get_u32(d, DBX__A30201_ID_OFFSET), v) != 0) continue;  // only domains read whole
      if (kind == VS_H323DOMSEARCH_SBG && id_of(v.bg.bgid) != bgid) continue;
      g_h323_domains_list[delivered++] = v;
    }
    more = n == batch;
  }
  cur.first = first;
  std::memset(cur.after, 0, sizeof(cur.after));
  cur.after[0] = after;
  r.value.cookie = kfgr::ip::search_cookie_write(g_h323_domains_cookie, sizeof(g_h323_domains_cookie), cur);
  r.value.n = delivered;
  r.value.h323dominfolist.vs_h323dominfolist_t_len = delivered;
  r.value.h323dominfolist.vs_h323dominfolist_t_val = g_h323_domains_list;
  return r;
}
