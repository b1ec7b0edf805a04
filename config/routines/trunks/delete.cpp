// Trunk-group deletion: the trunk group leaves every route chain (which stays whole for the
// other trunk groups), and its seizure codes, reverse seizure codes, tenant links, external lines
// and MSN destinations go with it, all in one transaction.
#include <vector>

#include "trunk.h"

using namespace kfgr::trunk;

namespace {

// Refusals by the data layer get codes of their own, so that a caller can tell "still linked
// elsewhere" from the general kViewFailed.
constexpr uint32_t kRouteLinked = 112;
constexpr uint32_t kNumberLinked = 113;
constexpr uint32_t kTrunkLinked = 114;

// Moves one number from a route to the route's trunk group (rnr_bew_erg 4).
uint32_t number_to_trunk(const RnrKey& key, uint32_t trunk_id) {
  // The record is read before any link changes and written back last, so the new field value is
  // stored only once the number hangs on the trunk group. The first failing view ends the function
  // with its status; undoing the earlier steps is left to the caller's transaction.
  Rnr rec;
  if (uint32_t res = dbv092__01_get_rnr(key.bytes, rec, client())) return res;
  if (uint32_t res = dbv071__02_disc_lw_from_rnr(key.bytes, client())) return res;
  if (uint32_t res = dbv070__02_conn_buendel_to_rnr(&trunk_id, key.bytes, client())) return res;
  rec[DBX__A09201_RNR_BEW_ERG_OFFSET] = 4;
  return dbv092__01_set_rnr(key.bytes, rec, client());
}

// Releases a route's codes: mode 0 moves them to next (or deletes them without next), mode 1
// gives them back to the route's own trunk group. 0 or the status.
uint32_t release_codes(const uint8_t* route, uint32_t mode, uint8_t next) {
  // next is a route number, but the link views want the route's id, hence the read. With mode 0
  // and next 0, next_id stays 0, and that selects the deleting branch in the loop.
  uint32_t next_id = 0;
  if (mode == 0 && next) {
    Route n;
    if (read_route(next, n) != DBV_OK) return kViewFailed;
    next_id = r_id(n);
  }
  uint32_t trunk_id = 0;
  // Mode 1 needs the route to exist still and to have its trunk group, so it must run before the
  // route is deleted.
  if (mode == 1) {
    Trunk t;
    if (route_trunk(r_id(route), t) != DBV_OK) return kViewFailed;
    trunk_id = t_id(t);
  }
  // The list is a copy of 10-byte number keys, so relinking or deleting numbers in the loop does
  // not disturb the walk.
  std::vector<uint8_t> list;
  uint32_t count = 0;
  if (route_numbers(r_id(route), list, &count) != DBV_OK) return kViewFailed;
  for (uint32_t i = 0; i < count; ++i) {
    RnrKey key;
    std::memcpy(key.bytes, member_at(list, 10, i), 10);
    uint32_t res = 0;
    if (mode == 1) {
      res = number_to_trunk(key, trunk_id);
    } else if (next_id) {
      res = dbv071__02_disc_lw_from_rnr(key.bytes, client());
      if (!res) res = dbv071__02_conn_lw_to_rnr(&next_id, key.bytes, client());
    } else {
      Rnr rec;
      // A number whose record can't be read, or whose field holds 9, is left alone and does not
      // count as a failure.
      if (dbv092__01_get_rnr(key.bytes, rec, client()) != DBV_OK || rec[DBX__A09201_RNR_BEW_ERG_OFFSET] == 9) continue;
      // Groups 1 to 4, 6 and 7 go on to the delete; 0, 5 or 8, for example, stop the whole
      // trunk-group deletion.
      if (key.group() == 5 || key.group() < 1 || key.group() > 7) return kViewFailed;
      res = belkz_rnr_delete(key, 5);
    }
    if (res) return kViewFailed;
  }
  return 0;
}

// The id goes back to the pool only after the delete has succeeded, so a route that still exists
// never has its id handed out again.
uint32_t delete_route(uint8_t nr, uint32_t id) {
  uint32_t res = dbv071__01_del_leitweg(&nr, client());
  if (res == DBV_DELETE_REFUSED) return kRouteLinked;
  if (res != DBV_OK) return kViewFailed;
  kfgr_freie_nummer_put(KFGR_IDKIND_LONG, id);
  return 0;
}

uint32_t delete_routes(uint32_t trunk_id) {
  std::vector<uint8_t> list;
  uint32_t count = 0;
  if (trunk_routes(trunk_id, list, &count) != DBV_OK) return kViewFailed;
  for (uint32_t i = 0; i < count; ++i) {
    // Read again: an earlier step may have changed this route's links.
    Route r;
    if (read_route(r_nr(member_at(list, kRouteSize, i)), r) != DBV_OK) return kViewFailed;
    // Both neighbours are noted from the copy read before leitweg_unlink, because they are still
    // needed after the route has left the chain.
    uint8_t next = r_next(r), prev = r_prev(r);
    // The codes leave the route while it still exists. The last route of a chain has next 0, so
    // its codes are deleted and not moved to the previous route.
    if (uint32_t st = release_codes(r, 0, next)) return st;
    if ((next || prev) && leitweg_unlink(r_nr(r)) != DBV_OK) return kViewFailed;
    // True when the route stood at one end of its chain. In a chain A-B, deleting A leaves B with
    // neither next nor previous, so B is dissolved too. In A-B-C, deleting A leaves B linked to C
    // and both stay; deleting B skips this check, since it has neighbours on both sides.
    if ((next != 0) != (prev != 0)) {
      uint8_t neighbour = next ? next : prev;
      Route n;
      if (read_route(neighbour, n) != DBV_OK) return kViewFailed;
      if (r_next(n) == 0 && r_prev(n) == 0) {
        // The neighbour's chain shrank to one route: its codes go back to its trunk group.
        if (uint32_t st = release_codes(n, 1, 0)) return st;
        if (uint32_t st = delete_route(neighbour, r_id(n))) return st;
      }
    }
    if (uint32_t st = delete_route(r_nr(r), r_id(r))) return st;
  }
  return 0;
}

uint32_t delete_own_codes(uint32_t trunk_id) {
  std::vector<uint8_t> list;
  uint32_t count = 0;
  if (trunk_numbers(trunk_id, list, &count) != DBV_OK) return kViewFailed;
  for (uint32_t i = 0; i < count; ++i) {
    RnrKey key;
    std::memcpy(key.bytes, member_at(list, 10, i), 10);
    // The link to the trunk group is cut before the number is deleted. A refused delete is
    // reported as kNumberLinked, other failures as kViewFailed.
    if (dbv070__02_disc_buendel_from_rnr(key.bytes, client()) != DBV_OK) return kViewFailed;
    uint32_t res = kfgr_rnr_delete(key.group(), key.number());
    if (res == DBV_DELETE_REFUSED) return kNumberLinked;
    if (res != DBV_OK) return kViewFailed;
  }
  return 0;
}

uint32_t delete_reverse_codes(uint32_t trunk_id) {
  std::vector<uint8_t> list;
  uint32_t count = 0;
  if (member_list(dbv070__03_get_bndl_ass_ruebel, &trunk_id, 7, 512, list, &count) != DBV_OK) return kViewFailed;
  for (uint32_t i = 0; i < count; ++i) {
    vs_rbelkzinfo_t info{};
    info.bndlid = make_id(trunk_id);
    // The first four bytes of the 7-byte member go into the request; the other three are not used.
    std::memcpy(info.rbelkz.tlnrnr, member_at(list, 7, i), 4);
    auto r = kfgr__vs_rbelkzinfo_unset(info);
    if (!r.ok) return r.errorinfo.code;
  }
  return 0;
}

uint32_t unlink_tenants(uint8_t nr) {
  std::vector<uint8_t> list;
  uint32_t count = 0;
  if (member_list(dbv070__07_get_bndl_ass_firma_id, &nr, 4, 4, list, &count) != DBV_OK) return kViewFailed;
  for (uint32_t i = 0; i < count; ++i) {
    // The member list gives tenant ids, while the disconnect wants the tenant number, so the
    // tenant record is read in between.
    uint32_t id = get_u32(member_at(list, 4, i), 0);
    uint8_t tenant[DBX__R07201_FIRMA_SIZE];
    if (dbv072__01_get_firma_by_id(&id, tenant, client()) != DBV_OK) return kViewFailed;
    if (dbv070__01_disc_buendel_from_fa(&nr, tenant + DBX__A07201_FIRMEN_NR_OFFSET, client()) != DBV_OK)
      return kViewFailed;
  }
  return 0;
}

uint32_t delete_lines(uint8_t nr) {
  std::vector<uint8_t> list;
  uint32_t count = 0;
  if (member_list(dbv070__08_get_bndl_ass_ltg1, &nr, 4, 240, list, &count) != DBV_OK) return kViewFailed;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t line[DBX__R02401_EXTLTG_BKANAL_SIZE];
    uint32_t res = dbv024__01_get_extltg_bkanal(member_at(list, 4, i), line, client());
    // A line that is already gone counts as done, both here and when the delete itself answers
    // kMissing. Other codes of that delete are passed on unchanged.
    if (res == DBV_NOT_FOUND) continue;
    if (res != DBV_OK) return kViewFailed;
    auto r = kfgr__vs_xltg_delete(make_id(get_u32(line, DBX__A02401_ID_OFFSET)));
    if (!r.ok && r.errorinfo.code != kMissing) return r.errorinfo.code;
  }
  return 0;
}

uint32_t delete_msn(uint32_t trunk_id) {
  auto list = kfgr__vs_msnzielinfolist_get(make_id(trunk_id));
  if (!list.ok) return kProgramError;
  // The result holds a pointer and a length, so the ids are copied first and the deletes below do
  // not depend on that memory.
  std::vector<vs_id_t> ids;
  for (u_int i = 0; i < list.value.vs_msnziellist_t_len; ++i) ids.push_back(list.value.vs_msnziellist_t_val[i].msnid);
  for (const vs_id_t& id : ids)
    if (!kfgr__vs_msnziel_delete(id).ok) return kProgramError;
  return 0;
}

}  // namespace

kfgr_result_t<vs_bool_t> kfgr__vs_bndl_delete(vs_id_t id) {
  kfgr_result_t<vs_bool_t> r;
  Trunk t;
  uint32_t res = read_trunk_by_id(id_of(id), t);
  // Deleting a trunk group that does not exist succeeds, so the call can be repeated.
  if (res == DBV_NOT_FOUND) {
    r.value = vs_bool_true;
    return r;
  }
  if (res != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  uint32_t trunk_id = t_id(t);
  uint8_t nr = t_nr(t), type = t_type(t);
  // The first non-zero status skips the remaining steps. Whatever hangs on the trunk group goes
  // before the trunk group itself, whose delete can be refused while links remain.
  uint32_t st = delete_routes(trunk_id);
  if (!st) st = delete_own_codes(trunk_id);
  if (!st) st = delete_reverse_codes(trunk_id);
  if (!st) st = unlink_tenants(nr);
  // The channels of IP trunk groups are IP-trunk records and not external lines, so this step is
  // left out for the three IP types.
  if (!st && type != VS_XLTGTYP_QSIGIP && type != VS_XLTGTYP_H323 && type != VS_XLTGTYP_SIP) st = delete_lines(nr);
  if (!st && type == VS_XLTGTYP_S0MSN) st = delete_msn(trunk_id);
  if (!st) {
    res = dbv070__01_del_buendel(&nr, client());
    if (res == DBV_DELETE_REFUSED) st = kTrunkLinked;
    else if (res != DBV_OK) st = kViewFailed;
  }
  if (!st) {
    // The pool is chosen by the size of the id: 65535 goes back to the short ids, 65536 to the
    // long ones.
    kfgr_freie_nummer_put(trunk_id < 65536 ? KFGR_IDKIND_SHORT : KFGR_IDKIND_LONG, trunk_id);
    if (tx.commit() != DBV_OK) st = kViewFailed;
  }
  if (st) {
    tx.abort();
    kfgr_status_set_error(r, st);
    return r;
  }
  r.value = vs_bool_true;
  return r;
}
