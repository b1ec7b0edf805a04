// Trunk-group record: read as the interface record, proposal for a new trunk group, id lists.
#include <algorithm>

#include "trunk.h"

using namespace kfgr::trunk;

namespace {

constexpr uint32_t kIdListMax = 100;
vs_bndlinfo2_t g_record_info;
vs_id_t g_ids[kIdListMax];

uint32_t effective_type(uint32_t type) { return (type == 11 || type == 12) ? 3 : type; }

// Bandwidth of one call of a codec at a packet size; 0 outside the table.
uint32_t call_bandwidth(uint32_t codec, int32_t packet) {
  switch (codec) {
    case VS_VOIPCODEC_G711:
      return packet == 10 ? 116800 : packet == 20 ? 90400 : packet == 30 ? 81600 : 0;
    case VS_VOIPCODEC_G723_53: return packet == 30 ? 22940 : packet == 60 ? 21600 : 0;
    case VS_VOIPCODEC_G723_63: return packet == 30 ? 24000 : packet == 60 ? 15200 : 0;
    case VS_VOIPCODEC_G729: {
      static const int32_t sizes[] = {10, 20, 30, 40, 50, 60, 70, 80};
      static const uint32_t rates[] = {60800, 34400, 25600, 21200, 18560, 16800, 15550, 14600};
      for (size_t i = 0; i < 8; ++i)
        if (sizes[i] == packet) return rates[i];
      return 0;
    }
    default: return 0;
  }
}

uint32_t iptr_channels(uint32_t trunk_id) {
  std::vector<uint8_t> list;
  uint32_t count = 0;
  if (member_list_b(dbv070__12_get_bndl_ass_iptr, &trunk_id, 3, 1, list, &count) != DBV_OK || count == 0) return 0;
  uint8_t iptr[DBX__R30001_IP_TRUNK_SIZE];
  if (dbv300__03_get_ip_trunk(member_at(list, 3, 0), iptr, client()) != DBV_OK) return 0;
  uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
  if (dbv012__01_get_baugruppe(iptr + DBX__A30001_RAHMENNR_OFFSET, module, client()) != DBV_OK) return 0;
  auto sbg = kfgr__vs_sbginfo3_get(make_id(get_u32(module, DBX__A01201_ID_OFFSET)));
  if (!sbg.ok) return 0;
  uint32_t per_call = call_bandwidth(sbg.value.sbgipinfo2.codec, sbg.value.sbgipinfo2.packetsize);
  if (per_call == 0) return 0;
  return static_cast<uint32_t>(uint64_t{get_u32(iptr, DBX__A30001_BANDBREITE_OFFSET)} * 1000 / per_call);
}

// The overflow trunk-group number of a trunk group: the trunk group of the next route of its
// first route that has one. 0 or the status.
uint32_t ubndlnr_get(uint32_t trunk_id, uint32_t* out) {
  *out = 0;
  std::vector<uint8_t> list;
  uint32_t count = 0;
  if (trunk_routes(trunk_id, list, &count) != DBV_OK) return kViewFailed;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* route = member_at(list, kRouteSize, i);
    if (!r_next(route)) continue;
    Route next;
    Trunk t;
    if (read_route(r_next(route), next) != DBV_OK || route_trunk(r_id(next), t) != DBV_OK) return kViewFailed;
    *out = t_nr(t);
    return 0;
  }
  return 0;
}

// First trunk group (number order) of a line type; with chain_free also not incoming-only and
// without route. found 0 when none.
uint32_t find_by_type(uint32_t type, bool chain_free, uint8_t* found_trunk, bool* found) {
  *found = false;
  std::vector<uint8_t> all;
  uint32_t count = 0;
  uint32_t res = all_trunks(all, &count);
  if (res == DBV_NOT_FOUND) return 0;
  if (res != DBV_OK) return kViewFailed;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* t = all.data() + i * kTrunkSize;
    if (effective_type(t_type(t)) != type) continue;
    if (chain_free) {
      if (t[DBX__A07001_RICHTUNG_OFFSET] == VS_VERK_KOM) continue;
      std::vector<uint8_t> routes;
      uint32_t n = 0;
      if (trunk_routes(t_id(t), routes, &n) != DBV_OK) return kViewFailed;
      if (n) continue;
    }
    std::memcpy(found_trunk, t, kTrunkSize);
    *found = true;
    return 0;
  }
  return 0;
}

uint32_t default_ubndlnr(uint32_t type) {
  static const uint8_t for2[] = {2, 9, 1}, for4[] = {4, 2, 9, 1}, for9[] = {9, 2, 1}, for1[] = {1};
  const uint8_t* order = nullptr;
  size_t n = 0;
  switch (type) {
    case 1: order = for1; n = 1; break;
    case 2: order = for2; n = 3; break;
    case 4: order = for4; n = 4; break;
    case 9: order = for9; n = 3; break;
    default: return 0;
  }
  for (size_t i = 0; i < n; ++i) {
    Trunk t;
    bool found = false;
    if (find_by_type(order[i], true, t, &found) != 0) return 0;
    if (found) return t_nr(t);
  }
  return 0;
}

// Line types whose seizure codes a new trunk group of a type may share, in the order tried.
size_t compat_list(uint32_t type, uint8_t out[4]) {
  switch (type) {
    case 1: out[0] = 1; out[1] = 2; out[2] = 4; out[3] = 9; return 4;
    case 2: out[0] = 2; out[1] = 4; out[2] = 9; out[3] = 1; return 4;
    case 4: out[0] = 4; out[1] = 2; out[2] = 9; out[3] = 1; return 4;
    case 9: out[0] = 9; out[1] = 2; out[2] = 4; out[3] = 1; return 4;
    case 3: out[0] = 3; out[1] = 5; return 2;
    case 5: out[0] = 5; out[1] = 3; return 2;
    default: return 0;
  }
}

// The trunk group's first reverse seizure code, or the given code when it has none.
void rbelkz_first(uint32_t trunk_id, const char* code, char out[10]) {
  std::memset(out, 0, 10);
  std::vector<uint8_t> list;
  uint32_t count = 0;
  if (member_list(dbv070__03_get_bndl_ass_ruebel, &trunk_id, 7, 1, list, &count) == DBV_OK && count)
    std::memcpy(out, member_at(list, 7, 0), 5);
  else
    std::memcpy(out, code, strnlen(code, 9));
}

}  // namespace

namespace kfgr::trunk {

bool belkz_default_get(uint32_t type, char code[10], char rcode[10]) {
  type = effective_type(type);
  uint8_t compat[4];
  size_t n = compat_list(type, compat);
  const char* dflt = defaults::kSeizureCode;
  bool seen_as_code = false;
  for (uint8_t group = 1; group <= 7; ++group) {
    RnrKey key(group, dflt);
    Rnr rec;
    uint32_t res = dbv092__01_get_rnr(key.bytes, rec, client());
    if (res == DBV_NOT_FOUND) continue;
    if (res != DBV_OK) return false;
    uint8_t erg = rec[DBX__A09201_RNR_BEW_ERG_OFFSET];
    Trunk t;
    bool have = false;
    if (erg == 4) {
      uint8_t out[4 + kTrunkSize] = {};
      have = dbv092__03_get_rnr_ass_bndl(key.bytes, out, client()) == DBV_OK && get_u32(out, 0);
      if (have) std::memcpy(t, out + 4, kTrunkSize);
    } else if (erg == 5) {
      uint8_t out[4 + kRouteSize] = {};
      have = dbv092__02_get_rnr_ass_lw(key.bytes, out, client()) == DBV_OK && get_u32(out, 0) &&
             route_trunk(r_id(out + 4), t) == DBV_OK;
    }
    seen_as_code = seen_as_code || erg == 4 || erg == 5;
    if (have && std::find(compat, compat + n, effective_type(t_type(t))) != compat + n) {
      std::memset(code, 0, 10);
      std::memcpy(code, dflt, std::min<size_t>(std::strlen(dflt), 9));
      rbelkz_first(t_id(t), code, rcode);
      return true;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    Trunk t;
    bool found = false;
    if (find_by_type(compat[i], false, t, &found) != 0) return false;
    if (!found) continue;
    std::vector<uint8_t> list;
    uint32_t count = 0;
    if (trunk_numbers(t_id(t), list, &count) != DBV_OK) return false;
    if (count == 0) {
      std::vector<uint8_t> routes;
      uint32_t rn = 0;
      if (trunk_routes(t_id(t), routes, &rn) != DBV_OK) return false;
      if (rn && route_numbers(r_id(member_at(routes, kRouteSize, 0)), list, &count) != DBV_OK) return false;
    }
    for (uint32_t k = 0; k < count; ++k) {
      const uint8_t* key = member_at(list, 10, k);
      Rnr rec;
      if (dbv092__01_get_rnr(key, rec, client()) != DBV_OK || rec[DBX__A09201_RNR_BEW_ERG_OFFSET] == 9) continue;
      std::memset(code, 0, 10);
      std::memcpy(code, key + 1, 9);
      rbelkz_first(t_id(t), code, rcode);
      return true;
    }
  }
  if (seen_as_code) {
    auto free_number = kfgr_rnr_find_free(dflt);
    if (!free_number.ok) return false;
    std::memset(code, 0, 10);
    std::memcpy(code, free_number.value.text, strnlen(free_number.value.text, 9));
    std::memcpy(rcode, code, 10);
    return true;
  }
  std::memset(code, 0, 10);
  std::memcpy(code, dflt, std::min<size_t>(std::strlen(dflt), 9));
  std::memcpy(rcode, code, 10);
  return true;
}

}  // namespace kfgr::trunk

kfgr_result_t<vs_bndlinfo2_t> kfgr__vs_bndlinfo2_get(vs_id_t id) {
  kfgr_result_t<vs_bndlinfo2_t> r;
  Trunk t;
  uint32_t res = read_trunk_by_id(id_of(id), t);
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : kViewFailed);
    return r;
  }
  vs_bndlinfo2_t& v = g_record_info;
  v = vs_bndlinfo2_t{};
  uint8_t type = t_type(t);
  v.bndlid = id;
  v.xltgtyp = static_cast<vs_xltgtyp_t>(type);
  v.vkr = static_cast<vs_verkehrsrichtung_t>(t[DBX__A07001_RICHTUNG_OFFSET]);
  v.bndlnr = t_nr(t);
  const uint8_t* layers = t + DBX__A07001_LAYER1_OFFSET;
  bool ip = type == 7 || type == 8 || type == 13;
  if (ip) v.fvlayer = layers[2] == 1 ? VS_FVLAYER_XXM : VS_FVLAYER_XXS;
  else v.fvlayer = static_cast<vs_fvlayer_t>(fvlayer_compose(layers));
  if (type == 1 || type == 2 || type == 4 || type == 9) {
    intrnr_split(v.intrnr, reinterpret_cast<const char*>(t + DBX__A07001_ANSCHLUSS_RNR_OFFSET));
  } else {
    std::memcpy(v.gegenanlage.standort, t + DBX__A07001_ANSCHLUSS_RNR_OFFSET, 24);
  }
  if (ip) {
    v.antyp = VS_ANTYP_FV;
    v.anzxltg = iptr_channels(t_id(t));
  } else {
    uint8_t nr = t_nr(t);
    std::vector<uint8_t> lines;
    uint32_t count = 0;
    if (member_list(dbv070__06_get_bndl_ass_ltg, &nr, 5, 240, lines, &count) != DBV_OK) {
      kfgr_status_set_error(r, kViewFailed);
      return r;
    }
    v.anzxltg = count;
    v.antyp = (type == 1 || type == 2 || type == 4) ? VS_ANTYP_AS
              : (type == 3 || type == 5)            ? VS_ANTYP_FV
              : type == 9                           ? VS_ANTYP_S0MSN
                                                    : VS_ANTYP_NONE;
    v.reserve1 = VS_TRISTATE_OFF;
    if (count) {
      uint8_t port[DBX__R01301_ANSCHLUSS_SIZE];
      if (dbv013__01_get_anschluss(member_at(lines, 5, 0) + 1, port, client()) == DBV_OK &&
          port[DBX__A01301_L1_CRC4_CHECK_OFFSET])
        v.reserve1 = VS_TRISTATE_ON;
    }
  }
  v.reserve3 = t[DBX__A07001_BER_JVK_OFFSET] == 1 ? VS_TRISTATE_ON : VS_TRISTATE_OFF;
  if (!ip && ubndlnr_get(t_id(t), &v.ubndlnr) != 0) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  uint32_t rcount = 0;
  if (uint32_t st = rbelkz_merge(t_id(t), &rcount, false)) {
    kfgr_status_set_error(r, st);
    return r;
  }
  v.anzrbelkz = rcount;
  for (uint32_t i = 0; i < rcount && i < 3; ++i) v.arrrbelkz[i] = rbelkz_merged()[i].rbelkz;
  auto codes = kfgr_bndl_lw_rnr_collect(t_id(t));
  if (!codes.ok) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  // A code valid in several digit-evaluation groups is one seizure code.
  uint32_t distinct = 0;
  for (uint16_t i = 0; i < codes.value.count; ++i) {
    const char* number = codes.value.entries[i].number;
    bool seen = false;
    for (uint16_t j = 0; j < i && !seen; ++j) seen = std::memcmp(codes.value.entries[j].number, number, 9) == 0;
    if (seen) continue;
    if (distinct < 3) std::memcpy(v.arrbelkz[distinct].tlnrnr, number, 4);
    ++distinct;
  }
  v.anzbelkz = distinct;
  v.durchwahl = t[DBX__A07001_DURCHWAHL_OFFSET] == 2 ? VS_TRISTATE_OFF : VS_TRISTATE_ON;
  v.nonip2ip = t[kNonIp2IpOffset] ? VS_TRISTATE_ON : VS_TRISTATE_OFF;
  v.reserve2 = t[DBX__A07001_TIME_SYNC_OFFSET] ? VS_TRISTATE_ON : VS_TRISTATE_OFF;
  v.rruebergabe = t[kRrUebergabeOffset] == 1 ? VS_TRISTATE_ON : VS_TRISTATE_OFF;
  v.reserve4 = display_state(t[kDisplayOffset]);
  r.value = v;
  return r;
}

kfgr_result_t<vs_bndlinfo2_t> kfgr__vs_bndlinfo2_default(vs_xltgtyp_t in) {
  kfgr_result_t<vs_bndlinfo2_t> r;
  uint32_t type = effective_type(in);
  vs_bndlinfo2_t& v = g_record_info;
  v = vs_bndlinfo2_t{};
  v.xltgtyp = static_cast<vs_xltgtyp_t>(type);
  v.antyp = (type == 1 || type == 2 || type == 4) ? VS_ANTYP_AS
            : (type == 3 || type == 5)            ? VS_ANTYP_FV
            : type == 9                           ? VS_ANTYP_S0MSN
                                                  : VS_ANTYP_NONE;
  v.vkr = type == 1                                  ? VS_VERK_GEH_KOM
          : (type == 2 || type == 4 || type == 9)    ? VS_VERK_GEH_KOM_F
          : (type == 3 || type == 5)                 ? VS_VERK_GEH_KOM_E
                                                     : VS_VERK_NONE;
  char code[10] = {}, rcode[10] = {};
  if (belkz_default_get(type, code, rcode)) {
    v.anzbelkz = 1;
    std::memcpy(v.arrbelkz[0].tlnrnr, code, strnlen(code, 4));
    v.anzrbelkz = 1;
    std::memcpy(v.arrrbelkz[0].tlnrnr, rcode, strnlen(rcode, 4));
  }
  v.ubndlnr = default_ubndlnr(type);
  auto free_nr = kfgr_bndl_nr_free_get();
  v.bndlnr = free_nr.ok ? free_nr.value : 0;
  v.fvlayer = (type == 3 || type == 5) ? VS_FVLAYER_MMM : VS_FVLAYER_NONE;
  v.durchwahl = (type == 1 || type == 9) ? VS_TRISTATE_OFF : VS_TRISTATE_ON;
  v.nonip2ip = defaults::kNonIp2Ip ? VS_TRISTATE_ON : VS_TRISTATE_OFF;
  v.reserve1 = VS_TRISTATE_ON;
  v.reserve2 = VS_TRISTATE_OFF;
  if (type == 2 || type == 3 || type == 4 || type == 5 || type == 9) {
    auto holder = kfgr_bndl_main_find();
    if (holder.ok && !holder.value.found) v.reserve2 = VS_TRISTATE_ON;
  }
  r.value = v;
  return r;
}

kfgr_result_t<vs_bndlidlist_t> kfgr__vs_bndlidlist_get(vs_xltgtyp_t in) {
  kfgr_result_t<vs_bndlidlist_t> r;
  uint32_t type = effective_type(in);
  std::vector<uint8_t> all;
  uint32_t count = 0;
  uint32_t res = all_trunks(all, &count);
  if (res != DBV_OK && res != DBV_NOT_FOUND) {
    // A failing download is a failure, not an empty list.
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  uint32_t n = 0;
  for (uint32_t i = 0; i < count && n < kIdListMax; ++i) {
    const uint8_t* t = all.data() + i * kTrunkSize;
    if (type == 0 || t_type(t) == type) g_ids[n++] = make_id(t_id(t));
  }
  r.value.vs_bndlidlist_t_len = n;
  r.value.vs_bndlidlist_t_val = g_ids;
  return r;
}

kfgr_result_t<vs_bndlidlist_t> kfgr__vs_bndlidlist_get_valid(vs_xltgidlist_t lines) {
  kfgr_result_t<vs_bndlidlist_t> r;
  int32_t type = -1;
  for (u_int i = 0; i < lines.vs_xltgidlist_t_len; ++i) {
    uint32_t id = id_of(lines.vs_xltgidlist_t_val[i]);
    uint8_t line[DBX__R02401_EXTLTG_BKANAL_SIZE];
    if (dbv024__04_get_extltg_by_id(&id, line, client()) != DBV_OK) {
      kfgr_status_set_error(r, kViewFailed);
      return r;
    }
    int32_t t = line[DBX__A02401_LTG_KANAL_TYP_OFFSET];
    if (type >= 0 && t != type) {
      r.value.vs_bndlidlist_t_len = 0;
      r.value.vs_bndlidlist_t_val = g_ids;
      return r;
    }
    type = t;
  }
  return kfgr__vs_bndlidlist_get(static_cast<vs_xltgtyp_t>(type < 0 ? 0 : type));
}

kfgr_result_t<vs_bndldepinfo_t> kfgr__vs_bndldepinfo_get(vs_id_t) {
  kfgr_result_t<vs_bndldepinfo_t> r;
  kfgr_status_set_error(r, 35);
  return r;
}
