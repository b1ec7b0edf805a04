// Trunk-group record write: direction, numbers, tie-line layers, flags, number and overflow, and
// a change of access type carried to every trunk group, port and line sharing the trunk group's
// ports. Everything is checked first and written in one transaction.
#include "trunk.h"

using namespace kfgr::trunk;

namespace {

constexpr uint8_t kWriteTenant1 = 1;

using WritePort = uint8_t[DBX__R01301_ANSCHLUSS_SIZE];
using WriteLine = uint8_t[DBX__R02401_EXTLTG_BKANAL_SIZE];
using WriteL2 = uint8_t[DBX__R02101_L2_SERVICES_SIZE];

// The result holds only when *status is 0, since a failed list read sets kViewFailed; callers look
// at the status before they act on the answer.
bool has_route(uint32_t trunk_id, uint32_t* status) {
  std::vector<uint8_t> list;
  uint32_t count = 0;
  *status = trunk_routes(trunk_id, list, &count) == DBV_OK ? 0 : kViewFailed;
  return count != 0;
}

// 0 or the status of the first refused field.
uint32_t set_check(const vs_bndlinfo2_t& in, const uint8_t* t) {
  // All type rules below use the stored line type, not the type in the input, because the stored
  // one decides which conversions changed_type can make.
  uint8_t stored = t_type(t);
  if ((stored == VS_XLTGTYP_ASH || stored == VS_XLTGTYP_S0MSN) && in.antyp == VS_ANTYP_FV) return kBadInput;
  uint8_t module = 0, l2 = 0;
  // The group's first line stands for the hardware as a whole: its port supplies the module type
  // and layer-2 setting for the checks that follow.
  if (!first_bg_info(t_nr(t), &module, &l2)) return kBadInput;
  // Modules 7 and 9 refuse exchange access with any layer-2 setting, while 31 and 36 refuse it
  // only with setting 1.
  if (in.antyp == VS_ANTYP_AS && (module == 7 || module == 9 || ((module == 31 || module == 36) && l2 == 1)))
    return kBadInput;
  // Access type and layers must agree: exchange access takes no tie-line layers, tie-line access
  // needs some.
  if (in.antyp == VS_ANTYP_AS && in.fvlayer != VS_FVLAYER_NONE) return kBadInput;
  if (in.antyp == VS_ANTYP_FV && in.fvlayer == VS_FVLAYER_NONE) return kBadInput;
  // The IP forms XXS and XXM have no meaning for the trunk groups written here (the read never
  // gives them for these types) and are refused with every other value outside the table.
  if (!layers_fit_module(in.fvlayer, module)) return kBadInput;
  switch (stored) {
    case VS_XLTGTYP_ASH: case VS_XLTGTYP_S0MSN: break;
    case VS_XLTGTYP_S0AS: case VS_XLTGTYP_S2MAS: case VS_XLTGTYP_S0FV: case VS_XLTGTYP_S2MFV: {
      // Only a switch between exchange and tie line is barred while the group has a route, that
      // is, while it belongs to an overflow chain. A change between types 2 and 9 does not set
      // either flag.
      bool to_tie = (stored == 2 || stored == 4) && in.antyp == VS_ANTYP_FV;
      bool to_exchange = (stored == 3 || stored == 5) && in.antyp == VS_ANTYP_AS;
      if (to_tie || to_exchange) {
        uint32_t st = 0;
        bool route = has_route(t_id(t), &st);
        if (st) return st;
        if (route) return kOverflowRelations;
      }
      break;
    }
    default: return kBadInput;
  }
  // Testing the stored type is enough although the type may change in this same write: 2, 3 and 9
  // convert only among themselves, as do 4 and 5, and each of these sets has the same direction
  // rules.
  switch (in.vkr) {
    case VS_VERK_NONE: return kBadInput;
    case VS_VERK_KOM: case VS_VERK_GEH:
      if (stored == 2 || stored == 3 || stored == 9) return kBadInput;
      break;
    case VS_VERK_GEH_KOM:
      if (stored != VS_XLTGTYP_ASH) return kBadInput;
      break;
    case VS_VERK_GEH_KOM_E: case VS_VERK_GEH_KOM_F:
      if (stored == VS_XLTGTYP_ASH) return kBadInput;
      break;
    default: break;
  }
  // Both numbers are later cast to uint8_t, so larger values must stop here; 256 would otherwise
  // turn into 0. An overflow number of 0 means no overflow group.
  if (in.bndlnr < 1 || in.bndlnr > 255 || in.ubndlnr > 255) return kBadInput;
  Trunk other;
  // An unchanged number skips the lookup, which would find the group itself and report kExists.
  // For a new number, DBV_NOT_FOUND is the wanted answer.
  if (in.bndlnr != t_nr(t)) {
    // Another trunk group's number cannot be taken over.
    uint32_t res = read_trunk(static_cast<uint8_t>(in.bndlnr), other);
    if (res == DBV_OK) return kExists;
    if (res != DBV_NOT_FOUND) return kViewFailed;
  }
  // The overflow group must be a different, existing group whose type is allowed for this one, and
  // its direction must not be VS_VERK_KOM.
  if (in.ubndlnr != 0) {
    if (in.ubndlnr == t_nr(t)) return kBadInput;
    uint32_t res = read_trunk(static_cast<uint8_t>(in.ubndlnr), other);
    if (res == DBV_NOT_FOUND) return kMissing;
    if (res != DBV_OK) return kViewFailed;
    if (!kfgr_bndl_nr_allowed(t_type(other), stored)) return kBadInput;
    if (other[DBX__A07001_RICHTUNG_OFFSET] == VS_VERK_KOM) return kOverflowRelations;
  }
  return 0;
}

// The line type a trunk group or line of type `type` takes for the access type; 0 for no change.
uint8_t changed_type(uint8_t type, uint32_t antyp) {
  // Type 2 becomes 3 for tie-line access and 9 for S0MSN, type 4 becomes 5, and exchange access
  // leads back to 2 or 4. A type that already fits gives 0, so a repeated write converts nothing.
  if (antyp == VS_ANTYP_FV) return type == 2 ? 3 : type == 4 ? 5 : 0;
  if (antyp == VS_ANTYP_S0MSN) return type == 2 ? 9 : 0;
  if (antyp == VS_ANTYP_AS) return (type == 3 || type == 9) ? 2 : type == 5 ? 4 : 0;
  return 0;
}

uint32_t msn_clear(uint32_t trunk_id) {
  // The ids are copied out before the first delete, so the deleting loop does not depend on the
  // list it came from. An empty list counts as success.
  auto list = kfgr__vs_msnzielinfolist_get(make_id(trunk_id));
  if (!list.ok) return kViewFailed;
  std::vector<vs_id_t> ids;
  for (u_int i = 0; i < list.value.vs_msnziellist_t_len; ++i) ids.push_back(list.value.vs_msnziellist_t_val[i].msnid);
  for (const vs_id_t& id : ids)
    if (!kfgr__vs_msnziel_delete(id).ok) return kViewFailed;
  return 0;
}

// Carries the change to every collected group. All of them follow the type and layers, while
// direction, overall flags and display state go only to the first entry, the group being edited.
// Each record is read inside the loop, so a later group is seen with whatever the earlier steps
// wrote to it.
uint32_t write_groups(const vs_bndlinfo2_t& in, const Collected& c, const uint8_t layers[3], const char joined[28]) {
  for (uint8_t nr : c.trunks) {
    Trunk g;
    if (read_trunk(nr, g) != DBV_OK) return kViewFailed;
    bool changed = nr == c.trunks.front();
    uint8_t type = t_type(g);
    if (type != VS_XLTGTYP_ASH) {
      // ASH groups never get here and keep their type and layers. For the others a result of 0
      // means the type stays, but the layers are still rewritten below.
      if (uint8_t to = changed_type(type, in.antyp)) {
        if (to == 3 || to == 9 || to == 5) {
          g[DBX__A07001_BER_CF_PR_OFFSET] = 0;
          g[DBX__A07001_PROT_ZUSATZ_OFFSET] = 0;
        } else {
          // Leaving S0MSN for exchange access drops the group's MSN targets; this has to be tested
          // on the old type, before type is overwritten.
          if (type == VS_XLTGTYP_S0MSN && msn_clear(t_id(g)) != 0) return kViewFailed;
          g[DBX__A07001_BER_CF_PR_OFFSET] = defaults::kBerCfPr;
        }
        // The local copy must follow the record, because the flag rules and the switch below work
        // on the type after conversion.
        type = to;
        g[DBX__A07001_LEITUNGS_TYP_OFFSET] = to;
      }
      std::memcpy(g + DBX__A07001_LAYER1_OFFSET, layers, 3);
    }
    if (changed) {
      g[DBX__A07001_RICHTUNG_OFFSET] = static_cast<uint8_t>(in.vkr);
      bool sync_type = type == 2 || type == 4 || type == 9 || type == 3 || type == 5;
      // One group at a time holds time synchronisation, so the present holder is cleared before
      // the flag is set here. The clearing is skipped when this group already holds it.
      if (sync_type && in.reserve2 == VS_TRISTATE_ON && in.vkr != VS_VERK_KOM && g[DBX__A07001_TIME_SYNC_OFFSET] != 1) {
        if (time_sync_clear() != DBV_OK) return kViewFailed;
        g[DBX__A07001_TIME_SYNC_OFFSET] = 1;
      }
      // A group just converted to a tie line passes this test too, since type is already the new
      // one.
      if (type == 3 || type == 5) {
        if (in.reserve3 == VS_TRISTATE_ON) {
          if (g[DBX__A07001_BER_JVK_OFFSET] != 1 && ber_jvk_clear() != DBV_OK) return kViewFailed;
          g[DBX__A07001_BER_JVK_OFFSET] = 1;
        } else {
          g[DBX__A07001_BER_JVK_OFFSET] = 0;
        }
        g[kRrUebergabeOffset] = in.rruebergabe == VS_TRISTATE_ON ? 1 : 0;
      }
    }
    // The group kind follows the new type: 1 for ASH, 3 for exchange types, 2 for tie lines. ASH
    // groups all take the joined number, the other types only when they are the edited group.
    switch (type) {
      case VS_XLTGTYP_ASH:
        g[DBX__A07001_BUENDEL_ART_OFFSET] = 1;
        std::memcpy(g + DBX__A07001_EURO_RNR_OFFSET, joined, 28);
        std::memcpy(g + DBX__A07001_ANSCHLUSS_RNR_OFFSET, joined, 28);
        break;
      case 2: case 4: case 9:
        g[DBX__A07001_BUENDEL_ART_OFFSET] = 3;
        if (changed) {
          std::memcpy(g + DBX__A07001_EURO_RNR_OFFSET, joined, 28);
          std::memcpy(g + DBX__A07001_ANSCHLUSS_RNR_OFFSET, joined, 28);
        }
        break;
      case 3: case 5:
        g[DBX__A07001_BUENDEL_ART_OFFSET] = 2;
        if (changed) {
          // All 28 bytes are zeroed first because the location text fills only 24; the last 4
          // would otherwise keep the tail of an earlier number.
          std::memset(g + DBX__A07001_ANSCHLUSS_RNR_OFFSET, 0, 28);
          std::memcpy(g + DBX__A07001_ANSCHLUSS_RNR_OFFSET, in.gegenanlage.standort, 24);
        }
        break;
      default: return kViewFailed;
    }
    // Only type 9 follows the input here: OFF stores 2, any other state 1. Type 1 always stores 2,
    // and the remaining types 1.
    g[DBX__A07001_DURCHWAHL_OFFSET] = type == 9 ? (in.durchwahl == VS_TRISTATE_OFF ? 2 : 1) : type == 1 ? 2 : 1;
    // An indeterminate state counts as on here, unlike rruebergabe above, where only
    // VS_TRISTATE_ON stores 1.
    g[kNonIp2IpOffset] = in.nonip2ip != VS_TRISTATE_OFF ? 1 : 0;
    if (changed) g[kDisplayOffset] = display_byte(in.reserve4);
    if (write_trunk(g) != DBV_OK) return kViewFailed;
  }
  return 0;
}

uint32_t write_ports(const vs_bndlinfo2_t& in, const Collected& c, const uint8_t layers[3], const char joined[28]) {
  // One 4-byte key serves both records: three bytes name the port, and the fourth adds the service
  // id for the layer-2 record.
  for (uint32_t packed : c.ports) {
    uint8_t key[4];
    std::memcpy(key, &packed, 3);
    key[3] = kL2ServiceId;
    WritePort p;
    WriteL2 l2;
    if (dbv013__01_get_anschluss(key, p, client()) != DBV_OK) return kViewFailed;
    uint8_t type = p[DBX__A01301_TYP_OFFSET];
    // For a type 2 port l2 is left unset. The branch that writes such a port and continues must
    // therefore stay ahead of every use of l2.
    if (type != 2 && dbv021__01_get_l2_services(key, l2, client()) != DBV_OK) return kViewFailed;
    if (type == 2 || type == 3 || type == 6) std::memcpy(p + DBX__A01301_EURO_RNR_OFFSET, joined, 28);
    else if (type != 8 && type != 9) return kViewFailed;
    if (type == 2) {
      if (dbv013__01_set_anschluss(key, p, client()) != DBV_OK) return kViewFailed;
      continue;
    }
    uint8_t& msn = p[DBX__A01301_SPERR_ANFO_GRUND_OFFSET + 1];  // msn_durchwahl follows sperr_anfo_grund
    // Port types are numbered apart from line types: tie-line access turns 3 into 8 and 6 into 9,
    // exchange access turns them back. S0MSN keeps port type 3 and shows only in the msn byte, 2
    // for durchwahl off and 1 otherwise.
    if (type == 3 && in.antyp == VS_ANTYP_FV) {
      type = 8;
      p[DBX__A01301_PROT_ZUSATZ_OFFSET] = 0;
      msn = 1;
    } else if (type == 3 && in.antyp == VS_ANTYP_S0MSN) {
      p[DBX__A01301_PROT_ZUSATZ_OFFSET] = 0;
      msn = in.durchwahl == VS_TRISTATE_OFF ? 2 : 1;
    } else if (type == 3 && in.antyp == VS_ANTYP_AS) {
      msn = 1;
    } else if (type == 6 && in.antyp == VS_ANTYP_FV) {
      type = 9;
      p[DBX__A01301_PROT_ZUSATZ_OFFSET] = 0;
    } else if (type == 8 && in.antyp == VS_ANTYP_AS) {
      type = 3;
    } else if (type == 9 && in.antyp == VS_ANTYP_AS) {
      type = 6;
    }
    // From here on the converted type counts, so these steps must follow the chain above; a port
    // going from 6 to 9 still gets its CRC4 setting.
    if (type == 6 || type == 8 || type == 9) msn = 1;
    p[DBX__A01301_TYP_OFFSET] = type;
    p[DBX__A01301_LAYER_3_OFFSET] = layers[2];
    p[DBX__A01301_L1_S2M_TYPE_OFFSET] = s2m_type(layers, type);
    if (type == 6 || type == 9) p[DBX__A01301_L1_CRC4_CHECK_OFFSET] = in.reserve1 == VS_TRISTATE_ON ? 1 : 0;
    // Only a second layer of 1 gives relation 1; with no layers the bytes are 0, 0, 0 and the
    // relation is 2.
    l2[DBX__A02101_RELATION_OFFSET] = layers[1] == 1 ? 1 : 2;
    if (dbv013__01_set_anschluss(key, p, client()) != DBV_OK || dbv021__01_set_l2_services(key, l2, client()) != DBV_OK)
      return kViewFailed;
  }
  return 0;
}

// Lines convert through the same changed_type as their groups, which keeps both on one type. ASH
// lines keep type and layers but still get the number.
uint32_t write_lines(const vs_bndlinfo2_t& in, const Collected& c, const uint8_t layers[3], const char joined[28]) {
  for (uint32_t reac : c.lines) {
    uint8_t key[4];
    std::memcpy(key, &reac, 4);
    WriteLine l;
    if (dbv024__01_get_extltg_bkanal(key, l, client()) != DBV_OK) return kViewFailed;
    uint8_t type = l[DBX__A02401_LTG_KANAL_TYP_OFFSET];
    if (type != VS_XLTGTYP_ASH) {
      if (uint8_t to = changed_type(type, in.antyp)) type = to;
      l[DBX__A02401_LTG_KANAL_TYP_OFFSET] = type;
      std::memcpy(l + DBX__A02401_LAYER1_OFFSET, layers, 3);
    }
    std::memset(l + DBX__A02401_ANSCHLUSS_RNR_OFFSET, 0, 28);
    // Tie lines store the location text of the far system, types 1, 2, 4 and 9 the joined number;
    // any other type fails the whole write.
    if (type == 3 || type == 5) std::memcpy(l + DBX__A02401_ANSCHLUSS_RNR_OFFSET, in.gegenanlage.standort, 24);
    else if (type >= 1 && type <= 9 && type != 6 && type != 7 && type != 8) std::memcpy(l + DBX__A02401_ANSCHLUSS_RNR_OFFSET, joined, 28);
    else return kViewFailed;
    if (dbv024__01_set_extltg_bkanal(key, l, client()) != DBV_OK) return kViewFailed;
  }
  return 0;
}

// Moves every code of a route back to the route's trunk group (rnr_bew_erg 4).
uint32_t lw_belkz_back(const uint8_t* route) {
  Trunk t;
  if (route_trunk(r_id(route), t) != DBV_OK) return DBV_ERROR;
  uint32_t tid = t_id(t);
  std::vector<uint8_t> list;
  uint32_t count = 0;
  // The route must still exist and be linked to its group, since both the group and the codes are
  // found through the route id. Callers therefore run this before route_delete.
  if (uint32_t res = route_numbers(r_id(route), list, &count)) return res;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* key = member_at(list, 10, i);
    Rnr rec;
    if (uint32_t res = dbv092__01_get_rnr(key, rec, client())) return res;
    // The code is taken off the route before it is tied to the group, and its record, read
    // beforehand, is then marked to match the new link.
    if (uint32_t res = dbv071__02_disc_lw_from_rnr(key, client())) return res;
    if (uint32_t res = dbv070__02_conn_buendel_to_rnr(&tid, key, client())) return res;
    rec[DBX__A09201_RNR_BEW_ERG_OFFSET] = 4;
    if (uint32_t res = dbv092__01_set_rnr(key, rec, client())) return res;
  }
  return 0;
}

uint32_t route_delete(const uint8_t* route) {
  uint8_t nr = r_nr(route);
  if (uint32_t res = dbv071__01_del_leitweg(&nr, client())) return res;
  // The id goes back to the pool only once the record is gone, so a failed delete cannot release
  // an id still in use.
  kfgr_freie_nummer_put(KFGR_IDKIND_LONG, r_id(route));
  return 0;
}

// A route for the trunk group with its codes moved onto it and linked to tenant 1.
uint32_t chain_start(uint8_t trunk_nr, uint8_t* route) {
  Trunk t;
  if (uint32_t res = read_trunk(trunk_nr, t)) return res;
  uint32_t id = 0;
  // Callers make sure the group has no route yet; this always creates one.
  if (uint32_t res = route_for_trunk(trunk_nr, route, &id)) return res;
  if (uint32_t res = bndl_belkz_to_lw(t_id(t), id)) return res;
  uint8_t tenant = kWriteTenant1;
  return dbv071__01_conn_lw_to_fa(route, &tenant, client());
}

uint32_t ubndl_link(uint8_t u, uint8_t after) {
  Route r;
  Trunk ut;
  if (uint32_t res = read_route(after, r)) return res;
  if (uint32_t res = read_trunk(u, ut)) return res;
  uint32_t st = 0;
  // A group that already has a route is left where it is and the call succeeds without linking.
  // Only a failed read becomes DBV_ERROR.
  if (has_route(t_id(ut), &st) || st) return st ? DBV_ERROR : 0;
  uint8_t ur = 0;
  if (uint32_t res = chain_start(u, &ur)) return res;
  // The new route goes between `after` and its old successor: with 5 at the end of a chain and new
  // route 7, this is leitweg_insert(5, 7, 0).
  return leitweg_insert(after, ur, r_next(r));
}

// Splits the chain behind route `at` and removes any route left alone, handing its codes back to
// its group. Cutting 3-5-8 at 3 deletes 3 and keeps 5-8; cutting it at 5 keeps 3-5 and deletes 8;
// cutting 3-5 at 3 deletes both.
uint32_t ubndl_cut(uint8_t at) {
  Route r, n;
  if (uint32_t res = read_route(at, r)) return res;
  if (!r_next(r)) return 0;
  if (uint32_t res = read_route(r_next(r), n)) return res;
  if (r_prev(r)) {
    r[DBX__A07101_LW_NR_VORWAERTS_OFFSET] = 0;
    if (uint32_t res = write_route(r)) return res;
  } else {
    if (uint32_t res = lw_belkz_back(r)) return res;
    if (uint32_t res = route_delete(r)) return res;
  }
  n[DBX__A07101_LW_NR_RUECKWAERTS_OFFSET] = 0;
  if (uint32_t res = write_route(n)) return res;
  if (!r_next(n)) {
    if (uint32_t res = lw_belkz_back(n)) return res;
    if (uint32_t res = route_delete(n)) return res;
  }
  return 0;
}

uint32_t ubndl_set(uint32_t trunk_id, uint8_t u) {
  Trunk t;
  // Read again by id, because the group's number may have changed earlier in the same transaction
  // and chain_start needs the current one.
  if (uint32_t res = read_trunk_by_id(trunk_id, t)) return res;
  std::vector<uint8_t> list;
  uint32_t count = 0;
  if (uint32_t res = trunk_routes(trunk_id, list, &count)) return res;
  if (u && count == 0) {
    Trunk ut;
    if (uint32_t res = read_trunk(u, ut)) return res;
    uint32_t st = 0;
    if (has_route(t_id(ut), &st) || st) return st ? DBV_ERROR : 0;
    uint8_t r = 0;
    if (uint32_t res = chain_start(t_nr(t), &r)) return res;
    return ubndl_link(u, r);
  }
  if (u) {
    // Stops at the first route that already has a successor, leaving that link as it is. Once one
    // link is made, u has a route and ubndl_link changes nothing for the rest.
    for (uint32_t i = 0; i < count; ++i) {
      Route r;
      if (uint32_t res = read_route(r_nr(member_at(list, kRouteSize, i)), r)) return res;
      if (r_next(r)) break;
      if (uint32_t res = ubndl_link(u, r_nr(r))) return res;
    }
    return 0;
  }
  // With u 0 only the first listed route is cut, and only if something follows it.
  if (count && r_next(member_at(list, kRouteSize, 0))) return ubndl_cut(r_nr(member_at(list, kRouteSize, 0)));
  return 0;
}

}  // namespace

kfgr_result_t<vs_bool_t> kfgr__vs_bndlinfo2_set(vs_bndlinfo2_t in) {
  kfgr_result_t<vs_bool_t> r;
  Trunk t;
  // This copy keeps the state before the write; its number is later compared with the requested
  // one to detect renumbering.
  if (read_trunk_by_id(id_of(in.bndlid), t) != DBV_OK) {
    kfgr_status_set_error(r, kMissing);
    return r;
  }
  Collected c;
  uint32_t st = collect(t, c);
  if (!st) st = set_check(in, t);
  uint8_t layers[3] = {};
  uint32_t type = in.xltgtyp;
  // Goes by the type in the input. For these types layers stays 0, 0, 0; for the others fvlayer
  // must be in the table.
  bool no_layers = type == 0 || type == 1 || type == 2 || type == 4 || type == 9;
  if (!st && !no_layers && !fvlayer_bytes(in.fvlayer, layers)) st = kBadInput;
  if (st) {
    kfgr_status_set_error(r, st);
    return r;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  char joined[28] = {};
  intrnr_join(joined, in.intrnr);
  // The collected groups are held by their old numbers, so renumbering has to wait until
  // write_groups has read and written them. The overflow chain comes last and works on the final
  // number and types.
  st = write_groups(in, c, layers, joined);
  if (!st) st = write_ports(in, c, layers, joined);
  if (!st) st = write_lines(in, c, layers, joined);
  if (!st && in.bndlnr != t_nr(t)) {
    uint8_t nr = static_cast<uint8_t>(in.bndlnr);
    uint32_t id = t_id(t);
    uint32_t res = dbv070__02_set_bndl_nr(&id, &nr, client());
    if (res) st = res == DBV_NOT_FOUND ? kMissing : kViewFailed;
  }
  if (!st) {
    uint32_t res = ubndl_set(t_id(t), static_cast<uint8_t>(in.ubndlnr));
    if (res) st = res == DBV_NOT_FOUND ? kMissing : kViewFailed;
  }
  if (!st && tx.commit() != DBV_OK) st = kViewFailed;
  // Any failure, a failed commit included, ends in one abort that takes back all earlier writes;
  // true is returned only after a successful commit.
  if (st) {
    tx.abort();
    kfgr_status_set_error(r, st);
    return r;
  }
  r.value = vs_bool_true;
  return r;
}
