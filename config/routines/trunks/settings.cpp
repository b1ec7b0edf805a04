// Trunk-group settings that live partly on the trunk group and partly on its ports and lines:
// analogue exchange settings, ISDN settings and the software switches. A write reaches every
// trunk group, port and line that shares the trunk group's ports, in one transaction.
#include <algorithm>

#include "trunk.h"

using namespace kfgr::trunk;

namespace {



// Static reply buffers, one per settings family, each overwritten by the next call of that family.
vs_hkzbndlinfoex_t g_hkz;
vs_sxxbndlinfoex3_t g_sxx;
vs_swschalter3_t g_sw;

using Port = uint8_t[DBX__R01301_ANSCHLUSS_SIZE];
using Line = uint8_t[DBX__R02401_EXTLTG_BKANAL_SIZE];
using L2 = uint8_t[DBX__R02101_L2_SERVICES_SIZE];

void trunks_settings_key_of(uint32_t packed, uint8_t* key, size_t n) { std::memcpy(key, &packed, n); }

// The port buffer must hold a whole Port record. The write counterpart stores a whole record too,
// so callers read, modify and write back to keep the fields they do not set.
uint32_t trunks_settings_read_port(uint32_t packed, uint8_t* port) {
  uint8_t key[3];
  trunks_settings_key_of(packed, key, 3);
  return dbv013__01_get_anschluss(key, port, client());
}
uint32_t trunks_settings_write_port(uint32_t packed, const uint8_t* port) {
  uint8_t key[3];
  trunks_settings_key_of(packed, key, 3);
  return dbv013__01_set_anschluss(key, port, client());
}
// The layer 2 service record of a port is keyed by the three port bytes plus a fixed service id.
// The return value is constantly 0 and carries no status.
uint32_t l2_key(uint32_t packed, uint8_t key[4]) {
  trunks_settings_key_of(packed, key, 3);
  key[3] = kL2ServiceId;
  return 0;
}

// The trunk group's first tenant id (0 when none); false when the read fails.
bool first_tenant(uint8_t nr, uint32_t* id) {
  // Tells a failed read (false) from a trunk group without tenant (true with id 0), so callers can
  // report the first and accept the second.
  std::vector<uint8_t> list;
  uint32_t count = 0;
  *id = 0;
  if (member_list(dbv070__07_get_bndl_ass_firma_id, &nr, 4, 4, list, &count) != DBV_OK) return false;
  if (count) *id = get_u32(member_at(list, 4, 0), 0);
  return true;
}

// Links the trunk group to the tenant with that id only. 0 or the status.
uint32_t firma_set(uint8_t nr, uint32_t tenant) {
  // The new tenant is read before any link is cut, so an unknown id changes nothing. After that
  // the old links go one by one and the new one is made; a failure midway leaves links cut, so
  // this must run inside the caller's transaction.
  uint8_t rec[DBX__R07201_FIRMA_SIZE];
  uint32_t res = dbv072__01_get_firma_by_id(&tenant, rec, client());
  if (res != DBV_OK) return res == DBV_NOT_FOUND ? kMissing : kViewFailed;
  std::vector<uint8_t> list;
  uint32_t count = 0;
  if (member_list(dbv070__07_get_bndl_ass_firma_id, &nr, 4, 4, list, &count) != DBV_OK) return kViewFailed;
  for (uint32_t i = 0; i < count; ++i) {
    // The list yields tenant ids, but the unlink call takes the tenant number, hence the extra
    // read of each linked tenant.
    uint32_t id = get_u32(member_at(list, 4, i), 0);
    uint8_t other[DBX__R07201_FIRMA_SIZE];
    if (dbv072__01_get_firma_by_id(&id, other, client()) != DBV_OK) return kViewFailed;
    if (dbv070__01_disc_buendel_from_fa(&nr, other + DBX__A07201_FIRMEN_NR_OFFSET, client()) != DBV_OK)
      return kViewFailed;
  }
  // Runs even if the trunk group was already linked to this tenant, because the loop above has
  // removed that link as well.
  if (dbv070__01_conn_buendel_to_fa(&nr, rec + DBX__A07201_FIRMEN_NR_OFFSET, client()) != DBV_OK) return kViewFailed;
  return 0;
}

// Lets 1 to 12 and 15 through and replaces everything else by dflt: 12 stays 12, while 0, 13, 14,
// 16 and 40 become the default.
uint8_t exchange_protocol(uint32_t p, uint8_t dflt) { return (p > 16 || p == 0 || p == 13 || p == 14 || p == 16) ? dflt : static_cast<uint8_t>(p); }

}  // namespace

// ---- analogue exchange settings --------------------------------------------------------------

kfgr_result_t<vs_hkzbndlinfoex_t> kfgr__vs_hkzbndlinfoex_default() {
  kfgr_result_t<vs_hkzbndlinfoex_t> r;
  // The proposal names the tenant stored under number 1; without that record no defaults are
  // returned.
  uint8_t one = 1, rec[DBX__R07201_FIRMA_SIZE];
  uint32_t res = dbv072__01_get_firma(&one, rec, client());
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : kViewFailed);
    return r;
  }
  g_hkz = vs_hkzbndlinfoex_t{};
  g_hkz.pegelvar = static_cast<vs_pegelvar_t>(defaults::kPegel);
  g_hkz.amtsber = static_cast<vs_amtsber_t>(defaults::kAmtsber);
  g_hkz.gganr = defaults::kGrpGasperre;
  g_hkz.amtlerd = defaults::kAlErden ? vs_bool_true : vs_bool_false;
  g_hkz.mfvwahl = defaults::kMfv ? vs_bool_true : vs_bool_false;
  g_hkz.hterk = defaults::kHterk ? vs_bool_true : vs_bool_false;
  g_hkz.faid = make_id(get_u32(rec, DBX__A07201_ID_OFFSET));
  r.value = g_hkz;
  return r;
}

// Level, barring and earthing come from the trunk group record, the two dialling settings from its
// first port, and the tenant from its links.
kfgr_result_t<vs_hkzbndlinfoex_t> kfgr__vs_hkzbndlinfoex_get(vs_id_t id) {
  kfgr_result_t<vs_hkzbndlinfoex_t> r;
  Trunk t;
  uint32_t res = read_trunk_by_id(id_of(id), t);
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : kViewFailed);
    return r;
  }
  // Filled step by step through the reference and copied to the reply only at the end, so an error
  // return carries no half-filled settings.
  vs_hkzbndlinfoex_t& v = g_hkz;
  v = vs_hkzbndlinfoex_t{};
  v.bndlid = id;
  v.pegelvar = static_cast<vs_pegelvar_t>(t[DBX__A07001_PEGELVARIANTE_OFFSET]);
  v.amtsber = static_cast<vs_amtsber_t>(t[DBX__A07001_BER_AMT_OFFSET]);
  v.gganr = t[DBX__A07001_GRP_NR_GASPERRE_OFFSET];
  v.amtlerd = t[DBX__A07001_AL_ERDEN_OFFSET] ? vs_bool_true : vs_bool_false;
  uint8_t nr = t_nr(t);
  std::vector<uint8_t> list;
  uint32_t count = 0;
  if (member_list(dbv070__08_get_bndl_ass_ltg1, &nr, 4, 1, list, &count) != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  // The first port stands for all of them, as the setter writes the same values to each port. With
  // no port both settings keep their zeroed value.
  if (count) {
    Port port;
    if (dbv013__01_get_anschluss(member_at(list, 4, 0), port, client()) != DBV_OK) {
      kfgr_status_set_error(r, kViewFailed);
      return r;
    }
    v.hterk = port[DBX__A01301_ERKENNE_HOERTON_OFFSET] ? vs_bool_true : vs_bool_false;
    // The stored dialling method is 2 for true; the setter writes 1 for false, so a plain non-zero
    // test would be wrong here.
    v.mfvwahl = port[DBX__A01301_ANALOG_WAHLVERF_OFFSET] == 2 ? vs_bool_true : vs_bool_false;
  }
  uint32_t tenant = 0;
  if (!first_tenant(nr, &tenant)) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  // Without a linked tenant the id stays zeroed. A linked id whose record cannot be read is an
  // error.
  if (tenant) {
    uint8_t rec[DBX__R07201_FIRMA_SIZE];
    res = dbv072__01_get_firma_by_id(&tenant, rec, client());
    if (res != DBV_OK) {
      kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : kViewFailed);
      return r;
    }
    v.faid = make_id(tenant);
  }
  r.value = v;
  return r;
}

// Writes trunk groups, then ports, then lines, then the tenant link, all in one transaction. The
// first failing step sets st, which stops the later loops and leads to the abort.
kfgr_result_t<vs_bool_t> kfgr__vs_hkzbndlinfoex_set(vs_hkzbndlinfoex_t in) {
  kfgr_result_t<vs_bool_t> r;
  Trunk t;
  uint32_t res = read_trunk_by_id(id_of(in.bndlid), t);
  if (res != DBV_OK) {
    kfgr_status_set_error(r, kMissing);
    return r;
  }
  // Gathers the trunk groups, ports and lines to be written before the transaction opens, so a
  // failure here needs no rollback.
  Collected c;
  if (uint32_t st = collect(t, c)) {
    kfgr_status_set_error(r, st);
    return r;
  }
  uint32_t tenant = id_of(in.faid);
  uint8_t rec[DBX__R07201_FIRMA_SIZE];
  // The tenant is checked early to refuse a wrong id before anything is written; firma_set reads
  // it again when it makes the link.
  if (dbv072__01_get_firma_by_id(&tenant, rec, client()) != DBV_OK) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  // Encoded once so that trunk groups, ports and lines receive identical bytes: dialling method 2
  // or 1, the other two 1 or 0.
  uint8_t mfv = in.mfvwahl ? 2 : 1, hterk = in.hterk ? 1 : 0, erd = in.amtlerd ? 1 : 0;
  uint32_t st = 0;
  for (uint8_t nr : c.trunks) {
    Trunk g;
    if (read_trunk(nr, g) != DBV_OK) { st = kViewFailed; break; }
    g[DBX__A07001_BER_AMT_OFFSET] = static_cast<uint8_t>(in.amtsber);
    // Values above 16 leave the stored barring group as it is, and the rest of the request is
    // still applied.
    if (in.gganr <= 16) g[DBX__A07001_GRP_NR_GASPERRE_OFFSET] = static_cast<uint8_t>(in.gganr);
    g[DBX__A07001_AL_ERDEN_OFFSET] = erd;
    g[DBX__A07001_PEGELVARIANTE_OFFSET] = static_cast<uint8_t>(in.pegelvar);
    if (write_trunk(g) != DBV_OK) { st = kViewFailed; break; }
  }
  for (size_t i = 0; !st && i < c.ports.size(); ++i) {
    Port p;
    if (trunks_settings_read_port(c.ports[i], p) != DBV_OK) {
      st = kViewFailed;
      break;
    }
    p[DBX__A01301_ERKENNE_HOERTON_OFFSET] = hterk;
    p[DBX__A01301_ANALOG_WAHLVERF_OFFSET] = mfv;
    if (trunks_settings_write_port(c.ports[i], p) != DBV_OK) st = kViewFailed;
  }
  for (size_t i = 0; !st && i < c.lines.size(); ++i) {
    uint8_t key[4];
    trunks_settings_key_of(c.lines[i], key, 4);
    Line l;
    if (dbv024__01_get_extltg_bkanal(key, l, client()) != DBV_OK) { st = kViewFailed; break; }
    // A line record holds its own copies of level, earthing, dialling method and tone detection,
    // so it must be updated along with the trunk group and the port.
    l[DBX__A02401_PEGEL_VARIANTE_OFFSET] = static_cast<uint8_t>(in.pegelvar);
    l[DBX__A02401_AL_ERDEN_OFFSET] = erd;
    l[DBX__A02401_ANALOG_WAHLVERF_OFFSET] = mfv;
    l[DBX__A02401_ERKENNE_HOERTON_OFFSET] = hterk;
    if (dbv024__01_set_extltg_bkanal(key, l, client()) != DBV_OK) st = kViewFailed;
  }
  // Only the addressed trunk group changes tenant; the others sharing its ports keep their links.
  if (!st) st = firma_set(t_nr(t), tenant);
  if (!st && tx.commit() != DBV_OK) st = kViewFailed;
  if (st) {
    tx.abort();
    kfgr_status_set_error(r, st);
    return r;
  }
  r.value = vs_bool_true;
  return r;
}

// ---- ISDN settings ---------------------------------------------------------------------------

kfgr_result_t<vs_sxxbndlinfoex3_t> kfgr__vs_sxxbndlinfoex3_default(vs_xltgtyp_t type) {
  kfgr_result_t<vs_sxxbndlinfoex3_t> r;
  if (type == 0) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  uint8_t one = 1, rec[DBX__R07201_FIRMA_SIZE];
  uint32_t res = dbv072__01_get_firma(&one, rec, client());
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : kViewFailed);
    return r;
  }
  vs_sxxbndlinfoex3_t& v = g_sxx;
  v = vs_sxxbndlinfoex3_t{};
  // Copies at most 12 characters into the zeroed structure, so a longer default number is cut.
  std::memcpy(v.eurornr.natrnr.rnr.rnr, defaults::kNumber, std::min<size_t>(std::strlen(defaults::kNumber), 12));
  // Types 1, 2, 4 and 9 get the exchange protocol, all others the tie-line protocol. The setter
  // uses the same two defaults when it replaces an invalid protocol.
  bool exchange = type == 1 || type == 2 || type == 4 || type == 9;
  v.protokoll = static_cast<vs_protokoll_t>(exchange ? defaults::kProtocol : defaults::kTieProtocol);
  v.protokollex = static_cast<vs_protokollex_t>(defaults::kProtocolEx);
  v.konfig = static_cast<vs_konfig_t>(defaults::kKonfig);
  v.tei = defaults::kTei;
  v.betriebsart = static_cast<vs_betriebsart_t>(defaults::kLayer12);
  v.amtsber = static_cast<vs_amtsber_t>(defaults::kBerAmt);
  v.gganr = defaults::kGrpGasperre;
  v.partial_rerouting = defaults::kBerCfPr ? vs_bool_true : vs_bool_false;
  v.fvlayer = static_cast<vs_fvlayer_t>(fvlayer_compose(defaults::kLayers));
  v.faid_default = make_id(get_u32(rec, DBX__A07201_ID_OFFSET));
  r.value = v;
  return r;
}

// Apart from the tenant, everything is read from the trunk group record alone; ports and lines are
// not consulted.
kfgr_result_t<vs_sxxbndlinfoex3_t> kfgr__vs_sxxbndlinfoex3_get(vs_id_t id) {
  kfgr_result_t<vs_sxxbndlinfoex3_t> r;
  Trunk t;
  uint32_t res = read_trunk_by_id(id_of(id), t);
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : kViewFailed);
    return r;
  }
  vs_sxxbndlinfoex3_t& v = g_sxx;
  v = vs_sxxbndlinfoex3_t{};
  v.bndlid = id;
  intrnr_split(v.eurornr, reinterpret_cast<const char*>(t + DBX__A07001_EURO_RNR_OFFSET));
  v.protokoll = static_cast<vs_protokoll_t>(t[DBX__A07001_PROT_STANDARD_OFFSET]);
  v.protokollex = static_cast<vs_protokollex_t>(t[DBX__A07001_PROT_ZUSATZ_OFFSET]);
  v.konfig = static_cast<vs_konfig_t>(t[DBX__A07001_KONF_PTP_PTMP_OFFSET]);
  // Only the first 32 bytes of the switch text fit here, while kfgr__vs_swschalter3_get returns
  // 64. The setter below does not write this field.
  std::memcpy(v.swschalter2.swschalter2, t + DBX__A07001_SW_SCHALTER_OFFSET, 32);
  v.tei = t[DBX__A07001_TEI_OFFSET];
  v.betriebsart = static_cast<vs_betriebsart_t>(t[DBX__A07001_LAYER_12_OFFSET]);
  v.amtsber = static_cast<vs_amtsber_t>(t[DBX__A07001_BER_AMT_OFFSET]);
  v.gganr = t[DBX__A07001_GRP_NR_GASPERRE_OFFSET];
  v.partial_rerouting = t[DBX__A07001_BER_CF_PR_OFFSET] ? vs_bool_true : vs_bool_false;
  // Read as the trunk-group record is: a layer byte 0 means the layers are not set.
  v.fvlayer = static_cast<vs_fvlayer_t>(fvlayer_compose(t + DBX__A07001_LAYER1_OFFSET));
  uint32_t tenant = 0;
  if (!first_tenant(t_nr(t), &tenant)) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  // A trunk group without tenant yields the id made from 0.
  v.faid_default = make_id(tenant);
  r.value = v;
  return r;
}

// Works in three stages: refuse what does not fit the trunk type, the module or the tenant; adjust
// the input to the type; then write trunk groups, ports with their layer 2 records, lines and the
// tenant link in one transaction.
kfgr_result_t<vs_bool_t> kfgr__vs_sxxbndlinfoex3_set(vs_sxxbndlinfoex3_t in) {
  kfgr_result_t<vs_bool_t> r;
  Trunk t;
  if (read_trunk_by_id(id_of(in.bndlid), t) != DBV_OK) {
    kfgr_status_set_error(r, kMissing);
    return r;
  }
  Collected c;
  if (uint32_t st = collect(t, c)) {
    kfgr_status_set_error(r, st);
    return r;
  }
  uint8_t type = t_type(t);
  // A trunk group stored with configuration 1 may not be switched to point-to-multipoint unless
  // its type is S0MSN. Other stored values do not trigger this refusal.
  if (type != VS_XLTGTYP_S0MSN && t[DBX__A07001_KONF_PTP_PTMP_OFFSET] == 1 && in.konfig == VS_KONFIG_PTMP) {
    kfgr_status_set_error(r, kPtmpNotAllowed);
    return r;
  }
  bool tie = type == 3 || type == 5;
  // Types 6, 7, 8 and those above 9 have no ISDN settings here. Tie lines, types 3 and 5, must
  // state their layers, whereas the other types may leave them out.
  if (type > 9 || type == 6 || type == 7 || type == 8 || (tie && in.fvlayer == VS_FVLAYER_NONE)) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  uint8_t module_type = 0, l2 = 0;
  uint32_t tenant = id_of(in.faid_default);
  uint8_t tenant_rec[DBX__R07201_FIRMA_SIZE];
  // The order matters: first_bg_info fills module_type, which layers_fit_module then needs, and
  // the || stops at the first failure.
  if (!first_bg_info(t_nr(t), &module_type, &l2) || !layers_fit_module(in.fvlayer, module_type) ||
      dbv072__01_get_firma_by_id(&tenant, tenant_rec, client()) != DBV_OK) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  // Adjusts the input instead of refusing it. Types 2, 4 and 9 lose any layers the caller sent,
  // and types 2 and 4 also get the default configuration. Type 1 matches neither branch and keeps
  // its values as sent.
  if (type == 2 || type == 4 || type == 9) {
    in.protokoll = static_cast<vs_protokoll_t>(exchange_protocol(in.protokoll, defaults::kProtocol));
    in.fvlayer = VS_FVLAYER_NONE;
    if (type == 9) {
      in.protokollex = VS_PROTOKOLLEX_NONE;
      // Type 9 keeps the configuration the caller chose but needs a non-zero TEI, so 0 becomes 1.
      if (in.tei == 0) in.tei = 1;
    } else {
      in.konfig = static_cast<vs_konfig_t>(defaults::kKonfig);
    }
  } else if (tie) {
    in.protokoll = static_cast<vs_protokoll_t>(exchange_protocol(in.protokoll, defaults::kTieProtocol));
    in.protokollex = VS_PROTOKOLLEX_NONE;
    in.konfig = static_cast<vs_konfig_t>(defaults::kKonfig);
  }
  uint8_t layers[3];
  // Must follow the adjustment above, because the bytes written later have to reflect the layers
  // after types 2, 4 and 9 were reset.
  if (!fvlayer_bytes(in.fvlayer, layers)) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  // Zero-filled so that the fixed 28-byte copies into trunk groups and ports carry no leftover
  // bytes behind a short number.
  char joined[28] = {};
  intrnr_join(joined, in.eurornr);
  uint8_t perm = in.betriebsart == VS_BETRIEBSART_DAUERAKTIV ? 1 : 0;
  uint32_t st = 0;
  for (uint8_t nr : c.trunks) {
    Trunk g;
    if (read_trunk(nr, g) != DBV_OK) { st = kViewFailed; break; }
    // Each trunk group sharing the ports is treated by its own type, which can differ from that of
    // the addressed one.
    uint8_t gt = t_type(g);
    g[DBX__A07001_PROT_STANDARD_OFFSET] = static_cast<uint8_t>(in.protokoll);
    g[DBX__A07001_PROT_ZUSATZ_OFFSET] = static_cast<uint8_t>(in.protokollex);
    g[DBX__A07001_KONF_PTP_PTMP_OFFSET] = static_cast<uint8_t>(in.konfig);
    g[DBX__A07001_TEI_OFFSET] = static_cast<uint8_t>(in.tei);
    g[DBX__A07001_LAYER_12_OFFSET] = static_cast<uint8_t>(in.betriebsart);
    if (in.gganr <= 16) g[DBX__A07001_GRP_NR_GASPERRE_OFFSET] = static_cast<uint8_t>(in.gganr);
    // The three layer bytes lie side by side in the record, starting at layer 1.
    std::memcpy(g + DBX__A07001_LAYER1_OFFSET, layers, 3);
    // Unlike the analogue setter, which writes the exchange authorisation to every collected trunk
    // group, this one changes it only for the addressed group.
    if (nr == t_nr(t)) g[DBX__A07001_BER_AMT_OFFSET] = static_cast<uint8_t>(in.amtsber);
    // Only tie lines store the joined number, and their rerouting flag is cleared. Types 2 and 4
    // take the flag from the caller; types 1 and 9 have it cleared.
    if (gt == 3 || gt == 5) {
      std::memcpy(g + DBX__A07001_EURO_RNR_OFFSET, joined, 28);
      g[DBX__A07001_BER_CF_PR_OFFSET] = 0;
    } else if (gt == 2 || gt == 4) {
      g[DBX__A07001_BER_CF_PR_OFFSET] = in.partial_rerouting ? 1 : 0;
    } else if (gt == 1 || gt == 9) {
      g[DBX__A07001_BER_CF_PR_OFFSET] = 0;
    } else {
      // A sharing trunk group of any other type stops the loop, and the abort takes back the
      // groups already written.
      st = kViewFailed;
      break;
    }
    if (write_trunk(g) != DBV_OK) { st = kViewFailed; break; }
  }
  for (size_t i = 0; !st && i < c.ports.size(); ++i) {
    Port p;
    uint8_t key[4];
    // The four-byte key addresses the layer 2 record; its first three bytes are the port key, so
    // both records belong to the same port.
    l2_key(c.ports[i], key);
    L2 l2rec;
    if (trunks_settings_read_port(c.ports[i], p) != DBV_OK || dbv021__01_get_l2_services(key, l2rec, client()) != DBV_OK) {
      st = kViewFailed;
      break;
    }
    uint8_t pt = p[DBX__A01301_TYP_OFFSET];
    // A port of a kind outside this list fails the whole request before either of its records is
    // written.
    if (pt != 2 && pt != 3 && pt != 6 && pt != 8 && pt != 9) { st = kViewFailed; break; }
    if (pt == 8 || pt == 9) std::memcpy(p + DBX__A01301_EURO_RNR_OFFSET, joined, 28);
    p[DBX__A01301_LAYER_12_OFFSET] = static_cast<uint8_t>(in.betriebsart);
    p[DBX__A01301_PROT_STD_OFFSET] = static_cast<uint8_t>(in.protokoll);
    p[DBX__A01301_PROT_ZUSATZ_OFFSET] = static_cast<uint8_t>(in.protokollex);
    p[DBX__A01301_TERM_END_ID_OFFSET] = static_cast<uint8_t>(in.tei);
    p[DBX__A01301_KONF_PTP_PTMP_OFFSET] = static_cast<uint8_t>(in.konfig);
    // The port stores layer 3 directly, while layer 1 goes through s2m_type together with the port
    // kind and layer 2 ends up in the relation below.
    p[DBX__A01301_LAYER_3_OFFSET] = layers[2];
    p[DBX__A01301_L1_S2M_TYPE_OFFSET] = s2m_type(layers, pt);
    // Only layer byte 1 gives relation 1; both 2 and the unset value 0 give 2.
    l2rec[DBX__A02101_RELATION_OFFSET] = layers[1] == 1 ? 1 : 2;
    // Other configuration values leave the stored layer 2 setting untouched, although the port
    // record above receives the value as it is.
    if (in.konfig == 1 || in.konfig == 2) l2rec[DBX__A02101_CONFIGURE_OFFSET] = static_cast<uint8_t>(in.konfig);
    l2rec[DBX__A02101_ADDR2_OFFSET] = static_cast<uint8_t>(in.tei);
    // Permanent activation drives three fields together; for any other operating mode all three
    // are cleared.
    l2rec[DBX__A02101_PERM_ACTIVE_OFFSET] = perm;
    l2rec[DBX__A02101_SELF_ACTIVATION_OFFSET] = perm;
    l2rec[DBX__A02101_STATE_MSG_OFFSET] = perm;
    if (trunks_settings_write_port(c.ports[i], p) != DBV_OK || dbv021__01_set_l2_services(key, l2rec, client()) != DBV_OK)
      st = kViewFailed;
  }
  for (size_t i = 0; !st && i < c.lines.size(); ++i) {
    uint8_t key[4];
    trunks_settings_key_of(c.lines[i], key, 4);
    Line l;
    if (dbv024__01_get_extltg_bkanal(key, l, client()) != DBV_OK) { st = kViewFailed; break; }
    // Lines that already carry these layer bytes are skipped, which saves a write and changes
    // nothing in the result.
    if (std::memcmp(l + DBX__A02401_LAYER1_OFFSET, layers, 3) == 0) continue;
    std::memcpy(l + DBX__A02401_LAYER1_OFFSET, layers, 3);
    if (dbv024__01_set_extltg_bkanal(key, l, client()) != DBV_OK) st = kViewFailed;
  }
  // Comes last and only if all records were written; like them it is undone by the abort if it or
  // the commit fails.
  if (!st) st = firma_set(t_nr(t), tenant);
  if (!st && tx.commit() != DBV_OK) st = kViewFailed;
  if (st) {
    tx.abort();
    kfgr_status_set_error(r, st);
    return r;
  }
  r.value = vs_bool_true;
  return r;
}

// ---- software switches -----------------------------------------------------------------------

kfgr_result_t<vs_swschalter3_t> kfgr__vs_swschalter3_get(vs_id_t id) {
  kfgr_result_t<vs_swschalter3_t> r;
  Trunk t;
  uint32_t res = read_trunk_by_id(id_of(id), t);
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : kViewFailed);
    return r;
  }
  // Copies a fixed 64 bytes without the terminator that follows in the record, so a text of full
  // length arrives unterminated.
  std::memcpy(g_sw.swschalter, t + DBX__A07001_SW_SCHALTER_OFFSET, 64);
  r.value = g_sw;
  return r;
}

// The text goes to the trunk group and, for ISDN and IP trunk groups, to their ports. A trunk
// group of another kind keeps its own text written and reports 19, as the text cannot reach its
// ports.
kfgr_result_t<vs_swschalter3_t> kfgr__vs_swschalter3_set(vs_id_t id, vs_swschalter3_t sw) {
  kfgr_result_t<vs_swschalter3_t> r;
  Trunk t;
  uint32_t res = read_trunk_by_id(id_of(id), t);
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : kViewFailed);
    return r;
  }
  uint8_t art = t[DBX__A07001_BUENDEL_ART_OFFSET];
  Collected c;
  // Only kinds 2 and 3 use the collected set. For other kinds c stays empty, and the IP ports are
  // looked up later inside the transaction.
  if (art == 2 || art == 3) {
    if (uint32_t st = collect(t, c)) {
      kfgr_status_set_error(r, st);
      return r;
    }
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  // Writes 65 bytes: the 64 of the text and a closing zero. Every field passed in must have room
  // for that extra byte.
  auto put_text = [&](uint8_t* field) {
    std::memcpy(field, sw.swschalter, 64);
    field[64] = 0;
  };
  uint32_t st = 0;
  // The addressed trunk group is written first for every kind; the branches below only decide how
  // far the text spreads from there.
  put_text(t + DBX__A07001_SW_SCHALTER_OFFSET);
  if (write_trunk(t) != DBV_OK) st = kViewFailed;
  if (!st && (art == 2 || art == 3)) {
    for (uint8_t nr : c.trunks) {
      Trunk g;
      // Each record is read afresh inside the transaction, so only the text changes and the
      // group's other fields are kept.
      if (read_trunk(nr, g) != DBV_OK) { st = kViewFailed; break; }
      put_text(g + DBX__A07001_SW_SCHALTER_OFFSET);
      if (write_trunk(g) != DBV_OK) { st = kViewFailed; break; }
    }
    for (size_t i = 0; !st && i < c.ports.size(); ++i) {
      Port p;
      if (trunks_settings_read_port(c.ports[i], p) != DBV_OK) {
        st = kViewFailed;
        break;
      }
      put_text(p + DBX__A01301_SW_SCHALTER_OFFSET);
      if (trunks_settings_write_port(c.ports[i], p) != DBV_OK) st = kViewFailed;
    }
  } else if (!st && (art == 4 || art == 7)) {
    uint32_t tid = t_id(t);
    std::vector<uint8_t> list;
    uint32_t count = 0;
    // An IP trunk group without any IP trunk counts as a failure, and the abort then takes back
    // the text written to the trunk group above.
    if (member_list_b(dbv070__12_get_bndl_ass_iptr, &tid, 3, 54, list, &count) != DBV_OK || count == 0) st = kViewFailed;
    for (uint32_t i = 0; !st && i < count; ++i) {
      // Must start at 0, because only three of the four bytes are filled by the copy.
      uint32_t packed = 0;
      std::memcpy(&packed, member_at(list, 3, i), 3);
      Port p;
      // A port that cannot be read is passed over here and the loop goes on, whereas the loop for
      // kinds 2 and 3 gives up with an error.
      if (trunks_settings_read_port(packed, p) != DBV_OK) continue;
      put_text(p + DBX__A01301_SW_SCHALTER_OFFSET);
      if (trunks_settings_write_port(packed, p) != DBV_OK) st = kViewFailed;
    }
  } else if (!st) {
    // The trunk group's own text stays written; the kind has no ports to carry it.
    if (tx.commit() != DBV_OK) {
      kfgr_status_set_error(r, kViewFailed);
      return r;
    }
    kfgr_status_set_error(r, kProgramError);
    return r;
  }
  if (!st && tx.commit() != DBV_OK) st = kViewFailed;
  if (st) {
    tx.abort();
    kfgr_status_set_error(r, st);
    return r;
  }
  // The reply buffer is refreshed only after the commit, so it never shows a text that was rolled
  // back.
  std::memcpy(g_sw.swschalter, sw.swschalter, 64);
  r.value = g_sw;
  return r;
}
