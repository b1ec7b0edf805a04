// Trunk-group creation: the trunk-group record and, with a seizure code, a new code, a place in
// the route chain of an existing code, an overflow trunk group and a reverse seizure code; the
// first trunk group of a database also gets the application-interface terminal.
#include "trunk.h"

using namespace kfgr::trunk;

namespace {

constexpr uint8_t kTrunksCreateTenant1 = 1;
vs_bndlinfo2_t g_trunks_create_created;
// Whether this call put its new code into the number table (taken out again on failure).
bool g_code_added = false;

bool antyp_fits(uint32_t type, uint32_t antyp) {
  switch (type) {
    case 1: case 2: case 4: return antyp == VS_ANTYP_AS;
    case 3: case 5: case 6: case 7: case 8: case 13: return antyp == VS_ANTYP_FV;
    case 9: return antyp == VS_ANTYP_S0MSN;
    default: return false;
  }
}

uint8_t buendel_art(uint32_t type) {
  switch (type) {
    case 1: return 1;
    case 2: case 4: case 9: return 3;
    case 7: return 4;
    case 8: return 5;
    case 6: return 6;
    case 13: return 7;
    default: return 2;
  }
}

uint8_t new_code_zusatz(uint32_t type) {
  switch (type) {
    case 1: case 2: case 4: case 9: case 13: return 0;
    case 7: return 6;
    case 8: return 2;
    default: return defaults::kSeizureKind;
  }
}

// Status of a chain write: a missing route is a program error, anything else a view failure.
uint32_t chain_status(uint32_t res) { return res == DBV_NOT_FOUND ? kProgramError : kViewFailed; }

// The input check; 0 or the status.
uint32_t create_check(const vs_bndlinfo2_t& in) {
  uint32_t type = in.xltgtyp;
  if (!antyp_fits(type, in.antyp)) return kBadInput;
  if (in.antyp == VS_ANTYP_AS && in.fvlayer != VS_FVLAYER_NONE) return kBadInput;
  if (in.antyp == VS_ANTYP_FV && in.fvlayer == VS_FVLAYER_NONE) return kBadInput;
  if (in.vkr == VS_VERK_KOM && in.anzbelkz != 0) return kBadInput;
  Code code(in.arrbelkz[0].tlnrnr);
  if (in.anzbelkz != 0) {
    if (!kfgr_digits_valid(2, code.text)) return kBadInput;
    Classified c = belkz_classify(code.text);
    if (c.kind == 3) return kBadInput;
    if (c.kind == 4) return kRelationError;
  }
  if (in.anzrbelkz != 0) {
    Code rcode(in.arrrbelkz[0].tlnrnr);
    if (std::strcmp(rcode.text, code.text) != 0 || in.anzbelkz == 0) {
      Classified c = belkz_classify(rcode.text);
      if (c.kind == 0 || c.kind == 3) return kBadInput;
      if (c.kind == 4) return kRelationError;
    }
  }
  if (in.bndlnr < 1 || in.bndlnr > 255) return kBadInput;
  Trunk t;
  uint32_t res = read_trunk(static_cast<uint8_t>(in.bndlnr), t);
  if (res == DBV_OK) return kExists;
  if (res != DBV_NOT_FOUND) return kViewFailed;
  if (in.ubndlnr != 0 && in.ubndlnr <= 255) {
    if (in.anzbelkz == 0) return kBadInput;
    res = read_trunk(static_cast<uint8_t>(in.ubndlnr), t);
    if (res == DBV_NOT_FOUND) return kMissing;
    if (res != DBV_OK) return kViewFailed;
    if (t[DBX__A07001_RICHTUNG_OFFSET] == VS_VERK_KOM) return kOverflowRelations;
    if (!kfgr_bndl_nr_allowed(t_type(t), type)) return kBadInput;
  }
  return 0;
}

// Layer bytes of a new trunk group: the tie-line table plus the IP forms XXS and XXM.
void create_layers(int32_t fvlayer, uint8_t out[3]) {
  if (fvlayer == VS_FVLAYER_XXS) {
    out[0] = out[1] = out[2] = 2;
  } else if (fvlayer == VS_FVLAYER_XXM) {
    out[0] = out[1] = out[2] = 1;
  } else if (!fvlayer_bytes(fvlayer, out)) {
    out[0] = out[1] = out[2] = 0;
  }
}

// True when a terminal of type 6 among positions 4 to 63 has a key whose number equals its
// destination number: the application interface is there already.
bool appl_key_present(uint8_t slot, uint8_t port) {
  for (uint8_t pos = 4; pos <= 63; ++pos) {
    uint8_t key[4] = {1, slot, port, pos};
    uint8_t type = 0;
    if (dbv040__01_get_eg_typ(key, &type, client()) != DBV_OK || type != 6) continue;
    uint8_t numbers[40] = {};
    uint32_t count = 0;
    if (!kfgr_eg_taste_pos_list(key, numbers, &count)) continue;
    for (uint32_t i = 0; i < count && i < 40; ++i) {
      uint8_t position[5] = {1, slot, port, pos, numbers[i]};
      uint8_t taste[DBX__R04101_TASTE_SIZE];
      if (dbv041__01_get_taste(position, taste, client()) != DBV_OK) continue;
      if (std::memcmp(taste + DBX__A04101_ID_RNR_OFFSET, taste + DBX__A04101_ENDG_RNR_OFFSET, 5) == 0) return true;
    }
  }
  return false;
}

// The application-interface terminal (type 6) at the first free position of the controller's
// application port, with the first free number at or after "c000". 0 or a failure.
uint32_t appl_eg_create() {
  uint8_t slot = static_cast<uint8_t>(kfgr_system_slot_get());
  uint8_t port = kfgr_egtyp_map(5);
  if (appl_key_present(slot, port)) return 0;
  auto number = kfgr_rnr_find_free2("c000", 1);
  if (!number.ok) return number.errorinfo.code;
  for (uint8_t pos = 4; pos <= 63; ++pos) {
    uint8_t key[4] = {1, slot, port, pos};
    uint8_t type = 0;
    uint32_t res = dbv040__01_get_eg_typ(key, &type, client());
    if (res == DBV_OK) continue;
    if (res != DBV_NOT_FOUND) return res;
    uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
    if (!id) return DBV_ERROR;
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE] = {};
    put_u32(eg, DBX__A04001_ID_OFFSET, id);
    size_t len = strnlen(number.value.text, 5);
    std::memcpy(eg + DBX__A04001_RNR_OFFSET, number.value.text, len);
    std::memcpy(eg + DBX__A04001_ID_RNR_OFFSET, number.value.text, len);
    eg[DBX__A04001_PAR_EG_INDEX_OFFSET] = '0';
    eg[DBX__A04001_TYP_OFFSET] = 6;
    eg[DBX__A04001_BT_ZUSTAND_OFFSET] = 1;
    std::memcpy(eg + DBX__A04001_RAHMENNR_OFFSET, key, 4);
    if ((res = dbv040__01_crt_endgeraet(eg, client()))) return res;
    if (!kfgr_rnr_create_linked(number.value.text, key, 0)) return DBV_ERROR;
    if (!kfgr_serv_anfo_set({1, 4, id})) return DBV_ERROR;
    return 0;
  }
  return DBV_NOT_FOUND;
}

// Step A: the trunk-group record. 0 or the status; *nr and *id receive the new trunk group.
uint32_t record_create(const vs_bndlinfo2_t& in, uint8_t* nr, uint32_t* id) {
  uint32_t type = in.xltgtyp;
  *nr = static_cast<uint8_t>(in.bndlnr);  // checked free; the caller's number is kept
  *id = kfgr_freie_nummer_take(KFGR_IDKIND_SHORT);
  if (!*id) return kViewFailed;
  // Whether any trunk group exists yet: a download of one record.
  uint8_t list[sizeof(dbv_list_t) + kTrunkSize] = {};
  put_u16(list, 0, sizeof(list));
  uint8_t after = 0;
  uint32_t res = dbv070__01_dld_get_all_bndl(&after, list, 1, 0, client());
  if (res != DBV_OK && res != DBV_NOT_FOUND) return kViewFailed;
  bool first = res == DBV_NOT_FOUND || get_u32(list, 4) == 0;

  Trunk t = {};
  put_u32(t, DBX__A07001_ID_OFFSET, *id);
  put_u16(t, DBX__A07001_BELEGT_REF_OFFSET, static_cast<uint16_t>(*id));
  t[DBX__A07001_BUENDEL_NR_OFFSET] = *nr;
  t[DBX__A07001_BUENDEL_ART_OFFSET] = buendel_art(type);
  t[DBX__A07001_LEITUNGS_TYP_OFFSET] = static_cast<uint8_t>(type);
  t[DBX__A07001_RICHTUNG_OFFSET] = static_cast<uint8_t>(in.vkr);
  char joined[28] = {};
  intrnr_join(joined, in.intrnr);
  std::memcpy(t + DBX__A07001_EURO_RNR_OFFSET, joined, 28);
  t[DBX__A07001_BER_AMT_OFFSET] = defaults::kBerAmt;
  t[DBX__A07001_ZIFF_BEW_GRP_OFFSET] = defaults::kZiffBewGrp;
  t[DBX__A07001_GRP_NR_GASPERRE_OFFSET] = defaults::kGrpGasperre;
  t[DBX__A07001_LAYER_12_OFFSET] = defaults::kLayer12;
  t[DBX__A07001_TEI_OFFSET] = defaults::kTei;
  t[DBX__A07001_KONF_PTP_PTMP_OFFSET] = defaults::kKonfig;
  t[DBX__A07001_PROT_STANDARD_OFFSET] = (type == 3 || type == 5) ? 13 : defaults::kProtocol;
  if (type == 2 || type == 4) t[DBX__A07001_BER_CF_PR_OFFSET] = defaults::kBerCfPr;
  if (type == 9) {
    t[DBX__A07001_TEI_OFFSET] = 1;
    t[DBX__A07001_KONF_PTP_PTMP_OFFSET] = 2;
  }
  if (type == 1) {
    t[DBX__A07001_AL_ERDEN_OFFSET] = defaults::kAlErden;
    t[DBX__A07001_PEGELVARIANTE_OFFSET] = defaults::kPegel;
  }
  bool tie = type == 3 || type == 5 || type == 10 || type == 11 || type == 12;
  if (tie && in.rruebergabe == VS_TRISTATE_ON) t[kRrUebergabeOffset] = 1;
  int32_t fvlayer = in.fvlayer;
  if (type == 1 || type == 2 || type == 4 || type == 9) {
    std::memcpy(t + DBX__A07001_ANSCHLUSS_RNR_OFFSET, joined, 28);
    fvlayer = VS_FVLAYER_NONE;
  } else if (type == 3 || type == 5 || type == 7) {
    std::memcpy(t + DBX__A07001_ANSCHLUSS_RNR_OFFSET, in.gegenanlage.standort, 24);
  }
  create_layers(fvlayer, t + DBX__A07001_LAYER1_OFFSET);
  if (type == 9) {
    t[DBX__A07001_DURCHWAHL_OFFSET] = in.durchwahl == VS_TRISTATE_OFF ? 2 : 1;
  } else {
    t[DBX__A07001_DURCHWAHL_OFFSET] = type == 1 ? defaults::kAnalogDurchwahl : 1;
  }
  bool sync_types = type == 2 || type == 4 || type == 7 || type == 9 || type == 3 || type == 5;
  if (sync_types && in.reserve2 == VS_TRISTATE_ON && in.vkr != VS_VERK_KOM) {
    if (time_sync_clear() != DBV_OK) return kViewFailed;
    t[DBX__A07001_TIME_SYNC_OFFSET] = 1;
  }
  if ((type == 3 || type == 5) && in.reserve3 == VS_TRISTATE_ON) {
    if (ber_jvk_clear() != DBV_OK) return kViewFailed;
    t[DBX__A07001_BER_JVK_OFFSET] = 1;
  }
  t[kNonIp2IpOffset] = in.nonip2ip != VS_TRISTATE_OFF ? 1 : 0;
  t[kDisplayOffset] = display_byte(in.reserve4);
  if (dbv070__01_crt_buendel(t, client()) != DBV_OK) return kViewFailed;

  g_trunks_create_created = in;
  g_trunks_create_created.bndlid = make_id(*id);
  g_trunks_create_created.vkr = in.vkr;
  g_trunks_create_created.bndlnr = *nr;
  g_trunks_create_created.anzxltg = 0;

  if (first && appl_eg_create() != 0) {
    // The application terminal is a convenience of the first trunk group; its failure does not
    // fail the trunk group.
  }
  return 0;
}

uint32_t link_tenant(uint8_t nr) {
  uint8_t tenant = kTrunksCreateTenant1;
  return dbv070__01_conn_buendel_to_fa(&nr, &tenant, client());
}
uint32_t link_route_tenant(uint8_t route) {
  uint8_t tenant = kTrunksCreateTenant1;
  return dbv071__01_conn_lw_to_fa(&route, &tenant, client());
}

// The seizure code is free: the code selects the new trunk group or, with an overflow trunk
// group, the chain new -> overflow.
uint32_t path_new_code(const vs_bndlinfo2_t& in, const char* code) {
  uint8_t nr = 0;
  uint32_t id = 0;
  if (uint32_t st = record_create(in, &nr, &id)) return st;
  uint8_t selection = 4;
  uint32_t owner = id;
  uint8_t route = 0;
  bool overflow = in.ubndlnr != 0 && in.ubndlnr <= 255;
  if (overflow) {
    uint32_t route_id = 0;
    if (route_for_trunk(nr, &route, &route_id) != DBV_OK) return kViewFailed;
    if (uint32_t res = leitweg_append_bndl(route, static_cast<uint8_t>(in.ubndlnr))) return chain_status(res);
    selection = 5;
    owner = route_id;
  }
  uint32_t created = 0;
  if (belkz_rnr_create(code, selection, owner, 0x41, new_code_zusatz(in.xltgtyp), 4, true, &created) != DBV_OK ||
      created == 0)
    return kViewFailed;
  char four[4] = {};
  std::memcpy(four, code, strnlen(code, 4));
  g_code_added = kfgr_rnrtab_add(four, 3) != 0;
  if (link_tenant(nr) != DBV_OK) return kViewFailed;
  if (selection == 5 && link_route_tenant(route) != DBV_OK) return kViewFailed;
  if (in.anzrbelkz != 0 && rbelkz_create(nr, Code(in.arrrbelkz[0].tlnrnr).text) != DBV_OK) return kViewFailed;
  return 0;
}

// Puts U after route rn in a chain that does not hold U yet.
uint32_t overflow_after(uint8_t rn, uint8_t head, uint8_t u) {
  uint8_t found_route = 0;
  bool found = false;
  if (uint32_t res = leitweg_chain_find_bndl(head, u, &found_route, &found)) return chain_status(res);
  if (found) return 0;
  Trunk ut;
  if (read_trunk(u, ut) != DBV_OK) return kViewFailed;
  std::vector<uint8_t> list;
  uint32_t count = 0;
  if (trunk_routes(t_id(ut), list, &count) != DBV_OK) return kViewFailed;
  Route rn_rec;
  if (read_route(rn, rn_rec) != DBV_OK) return kViewFailed;
  uint8_t ur = 0;
  uint32_t ur_id = 0;
  if (count == 0) {
    if (route_for_trunk(u, &ur, &ur_id) != DBV_OK || bndl_belkz_to_lw(t_id(ut), ur_id) != DBV_OK ||
        link_route_tenant(ur) != DBV_OK)
      return kViewFailed;
    if (uint32_t res = leitweg_insert(rn, ur, r_next(rn_rec))) return chain_status(res);
    return 0;
  }
  const uint8_t* first = member_at(list, kRouteSize, 0);
  if (r_prev(first) == 0 && r_next(rn_rec) == 0) {
    if (uint32_t res = leitweg_link(rn, r_nr(first))) return chain_status(res);
    return 0;
  }
  if (route_for_trunk(u, &ur, &ur_id) != DBV_OK || link_route_tenant(ur) != DBV_OK) return kViewFailed;
  if (uint32_t res = leitweg_insert(rn, ur, r_next(rn_rec))) return chain_status(res);
  return 0;
}

// The seizure code selects a route chain whose head route is head.
uint32_t path_chain(const vs_bndlinfo2_t& in, const Classified& c) {
  if (!kfgr_bndl_nr_allowed(in.xltgtyp, c.type)) return kBadInput;
  Route h;
  if (read_route(c.head_route, h) != DBV_OK) return kViewFailed;
  uint8_t m = r_next(h);
  uint8_t nr = 0;
  uint32_t id = 0;
  if (uint32_t st = record_create(in, &nr, &id)) return st;
  uint8_t rn = 0;
  uint32_t rn_id = 0;
  if (route_for_trunk(nr, &rn, &rn_id) != DBV_OK || link_route_tenant(rn) != DBV_OK) return kViewFailed;
  if (uint32_t res = leitweg_insert(c.head_route, rn, m)) return chain_status(res);
  if (in.ubndlnr != 0 && in.ubndlnr <= 255)
    if (uint32_t st = overflow_after(rn, c.head_route, static_cast<uint8_t>(in.ubndlnr))) return st;
  if (in.anzrbelkz != 0 && rbelkz_create(nr, Code(in.arrrbelkz[0].tlnrnr).text) != DBV_OK) return kViewFailed;
  if (link_tenant(nr) != DBV_OK) return kViewFailed;
  return 0;
}

// True when the existing trunk group of type t_type stays in front of a new one of type n_type.
bool existing_first(uint32_t n_type, uint32_t t_type) {
  return n_type == VS_XLTGTYP_ASH || (n_type == VS_XLTGTYP_S0AS && t_type == VS_XLTGTYP_S2MAS) ||
         (n_type == VS_XLTGTYP_S0FV && t_type == VS_XLTGTYP_S2MFV);
}

// The seizure code selects trunk group T directly: T and the new trunk group N form a chain.
uint32_t path_trunk(const vs_bndlinfo2_t& in, const Classified& c) {
  if (!kfgr_bndl_nr_allowed(in.xltgtyp, c.type)) return kBadInput;
  uint8_t nr = 0;
  uint32_t id = 0;
  if (uint32_t st = record_create(in, &nr, &id)) return st;
  uint8_t rn = 0, rt = 0;
  uint32_t rn_id = 0, rt_id = 0;
  Trunk tt;
  if (route_for_trunk(nr, &rn, &rn_id) != DBV_OK || read_trunk(c.trunk_nr, tt) != DBV_OK ||
      route_for_trunk(c.trunk_nr, &rt, &rt_id) != DBV_OK)
    return kViewFailed;
  bool t_first = existing_first(in.xltgtyp, c.type);
  uint8_t u = (in.ubndlnr != 0 && in.ubndlnr <= 255) ? static_cast<uint8_t>(in.ubndlnr) : 0;
  uint32_t res = 0;
  if (u && u != c.trunk_nr && !t_first) {
    uint8_t ru = 0;
    uint32_t ru_id = 0;
    if (route_for_trunk(u, &ru, &ru_id) != DBV_OK || link_route_tenant(ru) != DBV_OK) return kViewFailed;
    res = leitweg_link(rn, ru);
    if (!res) res = leitweg_link(ru, rt);  // N, U, T
  } else if (u && u != c.trunk_nr) {
    res = leitweg_link(rt, rn);  // T, N, U
    if (!res) res = leitweg_append_bndl(rn, u);
  } else if (!t_first) {
    res = leitweg_link(rn, rt);  // N, T
  } else {
    res = leitweg_link(rt, rn);  // T, N
  }
  if (res) return chain_status(res);
  if (link_tenant(nr) != DBV_OK) return kViewFailed;
  uint32_t head_id = t_first ? rt_id : rn_id;
  if (bndl_belkz_to_lw(t_id(tt), head_id) != DBV_OK) return kViewFailed;
  if (link_route_tenant(t_first ? rt : rn) != DBV_OK || link_route_tenant(t_first ? rn : rt) != DBV_OK)
    return kViewFailed;
  if (in.anzrbelkz != 0 && rbelkz_create(nr, Code(in.arrrbelkz[0].tlnrnr).text) != DBV_OK) return kViewFailed;
  return 0;
}

}  // namespace

kfgr_result_t<vs_bndlinfo2_t> kfgr__vs_bndl_create2(vs_bndlinfo2_t in) {
  kfgr_result_t<vs_bndlinfo2_t> r;
  if (uint32_t st = create_check(in)) {
    kfgr_status_set_error(r, st);
    return r;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  uint32_t st = 0;
  g_code_added = false;
  if (in.anzbelkz == 0) {
    uint8_t nr = 0;
    uint32_t id = 0;
    st = record_create(in, &nr, &id);
    if (!st && in.anzrbelkz != 0 && rbelkz_create(nr, Code(in.arrrbelkz[0].tlnrnr).text) != DBV_OK)
      st = kViewFailed;
    if (!st && link_tenant(nr) != DBV_OK) st = kViewFailed;
  } else {
    Classified c = belkz_classify(Code(in.arrbelkz[0].tlnrnr).text);
    switch (c.kind) {
      case 0: st = path_new_code(in, Code(in.arrbelkz[0].tlnrnr).text); break;
      case 1: st = path_chain(in, c); break;
      case 2: st = path_trunk(in, c); break;
      default: st = kProgramError; break;
    }
  }
  if (!st && tx.commit() != DBV_OK) st = kViewFailed;
  if (st) {
    tx.abort();
    if (g_code_added) kfgr_rnrtab_remove(in.arrbelkz[0].tlnrnr, 3);
    kfgr_status_set_error(r, st);
    return r;
  }
  r.value = g_trunks_create_created;
  return r;
}
