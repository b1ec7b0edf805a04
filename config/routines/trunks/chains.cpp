// Trunk groups: record access, route chains, seizure-code numbers and reverse seizure codes that
// the trunk-group routines are built from.
#include <algorithm>

#include "trunk.h"

namespace kfgr::trunk {

namespace {
constexpr uint8_t kTenant1 = 1;
// Route numbers fit in one byte and 0 stands for "no route" in the links, so 255 entries cover
// every possible route.
constexpr uint32_t kMaxRoutes = 255;
constexpr uint32_t kMaxNumbers = 512;
}  // namespace

namespace {
// Reads a member list; the count is taken from the head at `count_at` (order A keeps the total at
// 8, order B the delivered count at 4).
uint32_t read_members(uint32_t (*view)(const void*, void*, dbv_client_t*), const void* key, size_t elem, size_t max,
                      std::vector<uint8_t>& out, uint32_t* count, size_t count_at) {
  // The buffer is zeroed and sized for the list head plus max elements, so member_at can address
  // each index below the clamped count.
  out.assign(sizeof(dbv_member_list_t) + elem * max, 0);
  // The view reads the buffer size from the first two bytes, so it has to be set before the call;
  // it is capped at 32767.
  put_u16(out.data(), 0, static_cast<uint16_t>(std::min<size_t>(out.size(), 0x7fff)));
  *count = 0;
  uint32_t res = view(key, out.data(), client());
  // No members is a normal result here: the caller gets DBV_OK with a count of 0 and has to test
  // the count itself.
  if (res == DBV_NOT_FOUND) return DBV_OK;
  if (res != DBV_OK) return res;
  *count = std::min<uint32_t>(get_u32(out.data(), count_at), static_cast<uint32_t>(max));
  return DBV_OK;
}
}  // namespace

// Reads up to max members of elem bytes each. A stored total above max is cut to max, so the count
// never runs past the buffer, but a longer list is then shortened without an error.
uint32_t member_list(uint32_t (*view)(const void*, void*, dbv_client_t*), const void* key, size_t elem, size_t max,
                     std::vector<uint8_t>& out, uint32_t* count) {
  return read_members(view, key, elem, max, out, count, 8);
}

uint32_t member_list_b(uint32_t (*view)(const void*, void*, dbv_client_t*), const void* key, size_t elem, size_t max,
                       std::vector<uint8_t>& out, uint32_t* count) {
  return read_members(view, key, elem, max, out, count, 4);
}

uint32_t trunk_routes(uint32_t trunk_id, std::vector<uint8_t>& list, uint32_t* count) {
  return member_list(dbv070__04_get_bndl_ass_lw, &trunk_id, kRouteSize, kMaxRoutes, list, count);
}
uint32_t trunk_numbers(uint32_t trunk_id, std::vector<uint8_t>& list, uint32_t* count) {
  return member_list(dbv070__02_get_bndl_ass_rnr, &trunk_id, 10, kMaxNumbers, list, count);
}
uint32_t route_numbers(uint32_t route_id, std::vector<uint8_t>& list, uint32_t* count) {
  return member_list(dbv071__02_get_lw_ass_rnr, &route_id, 10, kMaxNumbers, list, count);
}

// Fetches the one trunk group tied to a route. Unlike the list readers it turns an empty list into
// DBV_NOT_FOUND, and trunk is left untouched on any failure.
uint32_t route_trunk(uint32_t route_id, uint8_t* trunk) {
  std::vector<uint8_t> list;
  uint32_t count = 0;
  uint32_t res = member_list(dbv071__04_get_lw_ass_bndl, &route_id, kTrunkSize, 1, list, &count);
  if (res != DBV_OK) return res;
  if (count == 0) return DBV_NOT_FOUND;
  std::memcpy(trunk, member_at(list, kTrunkSize, 0), kTrunkSize);
  return DBV_OK;
}

// Downloads the whole trunk-group table in pages of ten and appends the raw records to out,
// kTrunkSize bytes each. If a later page fails, out and count still hold the pages read before it.
uint32_t all_trunks(std::vector<uint8_t>& out, uint32_t* count) {
  out.clear();
  *count = 0;
  std::vector<uint8_t> list(sizeof(dbv_list_t) + 10 * kTrunkSize);
  uint8_t after = 0;
  // The first call uses mode 0 and the following ones mode 1, with after holding the last number
  // received so that each page continues behind the previous one.
  for (int mode = 0;; mode = 1) {
    std::fill(list.begin(), list.end(), 0);
    put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    uint32_t res = dbv070__01_dld_get_all_bndl(&after, list.data(), 10, mode, client());
    if (res == DBV_NOT_FOUND) break;
    if (res != DBV_OK) return res;
    uint32_t n = std::min<uint32_t>(get_u32(list.data(), 4), 10);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* t = list.data() + sizeof(dbv_list_t) + i * kTrunkSize;
      out.insert(out.end(), t, t + kTrunkSize);
      after = t_nr(t);
      ++*count;
    }
    // A short page is the last one: 23 trunk groups arrive as 10, 10 and 3. With exactly 20, a
    // third call is needed to see the end. Number 255 also ends the loop, since no one-byte number
    // can follow it.
    if (n < 10 || after == 255) break;
  }
  // An empty table is reported as DBV_NOT_FOUND, not as an empty success as in the member lists;
  // clear_flag depends on this.
  return *count ? DBV_OK : DBV_NOT_FOUND;
}

// ---- route chains --------------------------------------------------------------------------

uint32_t leitweg_nr_free_get(uint8_t* nr) {
  Route r;
  // The counter is wider than the route number because a uint8_t could never exceed 255 and the
  // loop would not end.
  for (uint32_t n = 1; n <= 255; ++n) {
    uint32_t res = read_route(static_cast<uint8_t>(n), r);
    // A number is free exactly when its record is missing. Nothing is reserved here; the number is
    // only taken once the caller creates the record.
    if (res == DBV_NOT_FOUND) {
      *nr = static_cast<uint8_t>(n);
      return DBV_OK;
    }
    if (res != DBV_OK) return res;
  }
  return DBV_NOT_FOUND;
}

// Creates a route with the lowest free number and a fresh id. Both outputs may already be filled
// when the final create call fails, so they count only if the result is DBV_OK.
uint32_t leitweg_create(uint8_t* nr, uint32_t* id) {
  if (uint32_t res = leitweg_nr_free_get(nr)) return res;
  *id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  if (*id == 0) return DBV_ERROR;
  // The zeroed record leaves both links at 0, so a new route starts as a chain of its own until it
  // is inserted or linked.
  Route r = {};
  put_u32(r, DBX__A07101_ID_OFFSET, *id);
  r[DBX__A07101_LW_NR_OFFSET] = *nr;
  return dbv071__01_crt_leitweg(r, client());
}

namespace {
// Rewrites one link byte of a stored route and keeps the rest of the record. The record is read
// afresh, so earlier writes to the same route are not lost.
uint32_t set_link(uint8_t route, size_t offset, uint8_t value) {
  Route r;
  if (uint32_t res = read_route(route, r)) return res;
  r[offset] = value;
  return write_route(r);
}
}  // namespace

// Places route between prev and next, where 0 means no neighbour on that side. For a chain 3, 7,
// inserting 5 with prev 3 and next 7 gives 3, 5, 7. The caller must pass routes that really are
// adjacent, because their old links are overwritten without a check.
uint32_t leitweg_insert(uint8_t prev, uint8_t route, uint8_t next) {
  if (prev == 0 && next == 0) return DBV_OK;
  Route r;
  if (uint32_t res = read_route(route, r)) return res;
  r[DBX__A07101_LW_NR_VORWAERTS_OFFSET] = next;
  r[DBX__A07101_LW_NR_RUECKWAERTS_OFFSET] = prev;
  if (uint32_t res = write_route(r)) return res;
  if (prev)
    if (uint32_t res = set_link(prev, DBX__A07101_LW_NR_VORWAERTS_OFFSET, route)) return res;
  if (next)
    if (uint32_t res = set_link(next, DBX__A07101_LW_NR_RUECKWAERTS_OFFSET, route)) return res;
  return DBV_OK;
}

// Closes the gap around a route: in 3, 5, 7, removing 5 makes 3 and 7 neighbours. The record of
// the removed route is not written, so it still names its old neighbours afterwards.
uint32_t leitweg_unlink(uint8_t route) {
  Route r;
  if (uint32_t res = read_route(route, r)) return res;
  uint8_t prev = r_prev(r), next = r_next(r);
  if (prev)
    if (uint32_t res = set_link(prev, DBX__A07101_LW_NR_VORWAERTS_OFFSET, next)) return res;
  if (next)
    if (uint32_t res = set_link(next, DBX__A07101_LW_NR_RUECKWAERTS_OFFSET, prev)) return res;
  return DBV_OK;
}

// Joins two routes so that b follows a. Only these two records change; a former successor of a or
// predecessor of b keeps its own link. Both are read before either is written, so a missing route
// changes nothing.
uint32_t leitweg_link(uint8_t a, uint8_t b) {
  Route ra, rb;
  if (uint32_t res = read_route(a, ra)) return res;
  if (uint32_t res = read_route(b, rb)) return res;
  ra[DBX__A07101_LW_NR_VORWAERTS_OFFSET] = b;
  rb[DBX__A07101_LW_NR_RUECKWAERTS_OFFSET] = a;
  if (uint32_t res = write_route(ra)) return res;
  return write_route(rb);
}

uint32_t leitweg_chain_find_bndl(uint8_t head, uint8_t nr, uint8_t* route, bool* found) {
  *found = false;
  uint8_t start = 0;
  // The walk begins at the start route this check delivers, which need not be head itself; a
  // non-zero result ends the search as DBV_NOT_FOUND.
  if (kfgr_leitweg_check(head, &start) != 0) return DBV_NOT_FOUND;
  uint8_t at = start;
  Route r;
  Trunk t;
  // A chain can hold at most 255 different routes, so the step limit only matters when the links
  // form a ring, which would otherwise be walked forever.
  for (uint32_t step = 0; at && step < 256; ++step) {
    if (uint32_t res = read_route(at, r)) return res;
    uint32_t res = route_trunk(r_id(r), t);
    if (res == DBV_OK && t_nr(t) == nr) {
      *found = true;
      *route = at;
      return DBV_OK;
    }
    // A route without a trunk group is passed over and the walk goes on; other read errors end it.
    if (res != DBV_OK && res != DBV_NOT_FOUND) return res;
    at = r_next(r);
  }
  // Reaching the end without a match is still DBV_OK, so callers must look at found.
  return DBV_OK;
}

// Moves the numbers that select a trunk group directly over to a route, so that dialling them
// enters the route chain. It stops at the first failure with earlier numbers already moved;
// kfgr__vs_bndl_create2 relies on its transaction to undo that.
uint32_t bndl_belkz_to_lw(uint32_t trunk_id, uint32_t route_id) {
  std::vector<uint8_t> list;
  uint32_t count = 0;
  // The list is read in full before the loop, because the loop removes the very relations it
  // lists.
  if (uint32_t res = trunk_numbers(trunk_id, list, &count)) return res;
  for (uint32_t i = 0; i < count; ++i) {
    RnrKey key;
    std::memcpy(key.bytes, member_at(list, 10, i), 10);
    // Numbers of group 5 stay tied to the trunk group; belkz_rnr_create never creates any in that
    // group either.
    if (key.group() == 5) continue;
    Rnr rec;
    if (uint32_t res = dbv092__01_get_rnr(key.bytes, rec, client())) return res;
    if (uint32_t res = dbv070__02_disc_buendel_from_rnr(key.bytes, client())) return res;
    if (uint32_t res = dbv071__02_conn_lw_to_rnr(&route_id, key.bytes, client())) return res;
    // The selection byte must match the relation just made: 4 means trunk group and 5 means route.
    // belkz_classify uses it to choose which relation to read.
    rec[DBX__A09201_RNR_BEW_ERG_OFFSET] = 5;
    if (uint32_t res = dbv092__01_set_rnr(key.bytes, rec, client())) return res;
  }
  return DBV_OK;
}

// Creates a route and ties it to a trunk group. The route gets no tenant and no chain links here;
// callers add these.
uint32_t route_for_trunk(uint8_t trunk_nr, uint8_t* nr, uint32_t* id) {
  if (uint32_t res = leitweg_create(nr, id)) return res;
  return dbv071__01_conn_lw_to_buendel(nr, &trunk_nr, client());
}

// Hangs the chain of trunk group u behind route a. Any previous forward link of a is replaced, so
// a is expected to be the end of its chain.
uint32_t leitweg_append_bndl(uint8_t a, uint8_t u) {
  Trunk t;
  if (uint32_t res = read_trunk(u, t)) return res;
  std::vector<uint8_t> list;
  uint32_t count = 0;
  if (uint32_t res = trunk_routes(t_id(t), list, &count)) return res;
  uint8_t head = 0;
  for (uint32_t i = 0; i < count && !head; ++i) {
    const uint8_t* r = member_at(list, kRouteSize, i);
    // Only a route without a predecessor qualifies, because linking to one from the middle of a
    // chain would take it away from the route before it.
    if (r_prev(r) == 0) head = r_nr(r);
  }
  // Reached when the trunk group has no routes and also when all its routes have a predecessor. It
  // then gets a new route, its directly tied numbers move to that route, and the route is given
  // its tenant.
  if (!head) {
    uint32_t id = 0;
    if (uint32_t res = route_for_trunk(u, &head, &id)) return res;
    if (uint32_t res = bndl_belkz_to_lw(t_id(t), id)) return res;
    uint8_t tenant = kTenant1;
    if (uint32_t res = dbv071__01_conn_lw_to_fa(&head, &tenant, client())) return res;
  }
  return leitweg_link(a, head);
}

// ---- seizure-code numbers ------------------------------------------------------------------

uint32_t belkz_rnr_create(const char* code, uint8_t selection, uint32_t owner_id, uint32_t mask, uint8_t zusatz,
                          uint8_t typ, bool keep_existing, uint32_t* created) {
  *created = 0;
  uint8_t first_group = 0;
  for (uint8_t group = 1; group <= 7; ++group) {
    // Bit group - 1 of mask selects a group, so 0x41 means groups 1 and 7. Group 5 is skipped even
    // when its bit is set.
    if (group == 5 || !(mask & (1u << (group - 1)))) continue;
    RnrKey key(group, code);
    Rnr rec;
    uint32_t res = dbv092__01_get_rnr(key.bytes, rec, client());
    if (res == DBV_OK) {
      // With keep_existing an existing number stays as it is; otherwise only its type and zusatz
      // change, and its relation to an owner is untouched. Neither case counts as created.
      if (keep_existing) continue;
      rec[DBX__A09201_RNR_TYP_OFFSET] = typ;
      rec[DBX__A09201_RNR_ZUSATZ_OFFSET] = zusatz;
      if ((res = dbv092__01_set_rnr(key.bytes, rec, client()))) return res;
      continue;
    }
    if (res != DBV_NOT_FOUND) return res;
    kfgr_rnp_check_t check{};
    // A number the check does not accept is skipped without an error, so the call can succeed with
    // created at 0. path_new_code treats that as a failure.
    if (kfgr_rnp_check(check, code, group, 4) != 1) continue;
    uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
    if (id == 0) return DBV_ERROR;
    // All numbers created in one call carry the first created group as their origin. With mask
    // 0x41 both get 1, but if group 1 is skipped, the number in group 7 gets 7.
    if (!first_group) first_group = group;
    std::memset(rec, 0, sizeof(rec));
    put_u32(rec, DBX__A09201_ID_OFFSET, id);
    // At most 8 characters are copied without a terminator; the cleared record pads shorter codes
    // with zeros.
    std::memcpy(rec + DBX__A09201_RNR_OFFSET, code, strnlen(code, 8));
    rec[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] = group;
    rec[DBX__A09201_GESPRAECHS_ART_OFFSET] = 16;
    rec[DBX__A09201_SPERRE_OFFSET] = 15;
    rec[DBX__A09201_RNR_BEW_ERG_OFFSET] = selection;
    rec[DBX__A09201_RNR_TYP_OFFSET] = typ;
    rec[DBX__A09201_RNR_UR_GRP_OFFSET] = first_group;
    rec[DBX__A09201_RNR_KURZW_GRP_OFFSET] = 255;
    rec[DBX__A09201_RNR_ZUSATZ_OFFSET] = zusatz;
    if ((res = dbv092__01_crt_rnr(rec, client()))) return res;
    // owner_id has to be a trunk-group id for selection 4 and a route id for any other value,
    // since the relation is made by that id.
    res = selection == 4 ? dbv070__02_conn_buendel_to_rnr(&owner_id, key.bytes, client())
                         : dbv071__02_conn_lw_to_rnr(&owner_id, key.bytes, client());
    if (res) return res;
    ++*created;
  }
  return DBV_OK;
}

// The relation is removed before the number itself. If the disconnect fails, the number is left in
// place and the error is returned.
uint32_t belkz_rnr_delete(const RnrKey& key, uint8_t selection) {
  uint32_t res = selection == 4 ? dbv070__02_disc_buendel_from_rnr(key.bytes, client())
                                : dbv071__02_disc_lw_from_rnr(key.bytes, client());
  if (res != DBV_OK) return res;
  return kfgr_rnr_delete(key.group(), key.number());
}

// Tells what a code selects, from the first of groups 1 to 4 in which it can be read: kind 1 a
// route, 2 a trunk group, 3 something else, 4 a trunk group or route whose relation cannot be
// resolved. If no group has the code, the result is returned as constructed.
Classified belkz_classify(const char* code) {
  Classified c;
  for (uint8_t group = 1; group <= 4; ++group) {
    RnrKey key(group, code);
    Rnr rec;
    if (dbv092__01_get_rnr(key.bytes, rec, client()) != DBV_OK) continue;
    c.group = group;
    c.zusatz = rec[DBX__A09201_RNR_ZUSATZ_OFFSET];
    uint8_t erg = rec[DBX__A09201_RNR_BEW_ERG_OFFSET];
    if (erg == 4) {
      uint8_t out[4 + kTrunkSize] = {};
      // The first four bytes of the answer are zero when nothing is connected, so a successful
      // call alone does not prove that a trunk group follows.
      if (dbv092__03_get_rnr_ass_bndl(key.bytes, out, client()) == DBV_OK && get_u32(out, 0)) {
        c.kind = 2;
        c.trunk_nr = t_nr(out + 4);
        c.type = t_type(out + 4);
      } else {
        c.kind = 4;
      }
    } else if (erg == 5) {
      uint8_t out[4 + kRouteSize] = {};
      Trunk t;
      // Both steps must succeed: from the number to its route and from the route to its trunk
      // group. A route without a trunk group is therefore kind 4.
      if (dbv092__02_get_rnr_ass_lw(key.bytes, out, client()) == DBV_OK && get_u32(out, 0) &&
          route_trunk(r_id(out + 4), t) == DBV_OK) {
        c.kind = 1;
        c.head_route = r_nr(out + 4);
        c.trunk_nr = t_nr(t);
        c.type = t_type(t);
      } else {
        c.kind = 4;
      }
    } else {
      c.kind = 3;
    }
    return c;
  }
  return c;
}

// ---- reverse seizure codes -----------------------------------------------------------------

uint32_t rbelkz_record_tie(const char* code, uint8_t tenant, uint8_t kind, uint8_t system, uint8_t trunk_nr) {
  uint8_t rec[DBX__R07701_RUECKW_BELEGUNG_SIZE] = {};
  std::memcpy(rec + DBX__A07701_RUECK_BEL_RNR_OFFSET, code, strnlen(code, 5));
  rec[DBX__A07701_ZIFF_BEW_GRP_OFFSET] = tenant;
  rec[DBX__A07701_VERB_ART_OFFSET] = kind;
  rec[DBX__A07701_RNR_SYSTEM_OFFSET] = system;
  uint32_t res = dbv077__01_crt_ruebel(rec, client());
  // An existing record is as good as a new one here, because the tie to the trunk group below
  // still has to be made.
  if (res != DBV_OK && res != DBV_DUPLICATE_KEY) return res;
  return dbv077__01_conn_rueb_to_bndl(rec, &trunk_nr, client());
}

// Makes the reverse code for trunk_nr, but derives the record's values from the trunk group that
// code leads to, which may be a different one. The code must therefore already select a route or a
// trunk group.
uint32_t rbelkz_create(uint8_t trunk_nr, const char* code) {
  Classified c = belkz_classify(code);
  if (c.kind != 1 && c.kind != 2) return DBV_NOT_FOUND;
  uint8_t t = c.type;
  uint8_t kind = (t == 1 || t == 2 || t == 4 || t == 9) ? 2 : 1;
  uint8_t system = (c.zusatz == 2 || c.zusatz == 4 || c.zusatz == 6) ? 2 : 1;
  // For types 3 and 5, kind is 1 at this point, and the branch below adds the second record with
  // kind 2. Other types get a single record.
  uint32_t first = rbelkz_record_tie(code, 1, kind, system, trunk_nr);
  if (t == 3 || t == 5) {
    // Both records or neither: a failed write of one fails the call, which undoes the other.
    if (first != DBV_OK && first != DBV_DUPLICATE_KEY) return first;
    uint32_t second = rbelkz_record_tie(code, 1, 2, system, trunk_nr);
    if (second != DBV_OK && second != DBV_DUPLICATE_KEY) return second;
    return DBV_OK;
  }
  return first;
}

// ---- fields --------------------------------------------------------------------------------

void intrnr_join(char out[28], const vs_intrnr_t& in) {
  kfgr_name_join(out, in.lkz.lkz, in.natrnr.onkz.onkz, in.natrnr.rnr.rnr);
}

void intrnr_split(vs_intrnr_t& out, const char* text) {
  // The stored text may fill all 28 bytes without a terminator, so the extra zero byte ends it for
  // the split. The source must have 28 readable bytes.
  char copy[29] = {};
  std::memcpy(copy, text, 28);
  kfgr_name_parts_t parts{};
  kfgr_name_split(parts, copy);
  out = vs_intrnr_t{};
  std::memcpy(out.lkz.lkz, parts.country, sizeof(parts.country));
  std::memcpy(out.natrnr.onkz.onkz, parts.area, sizeof(parts.area));
  std::memcpy(out.natrnr.rnr.rnr, parts.number, sizeof(parts.number));
}

// Turns a layer combination into three bytes, one hex digit per layer: a set digit gives 1, a
// clear one 2. 0x101 becomes 1, 2, 1. An unknown value returns false and leaves out unchanged, so
// the caller must fill it.
bool fvlayer_bytes(int32_t fvlayer, uint8_t out[3]) {
  switch (fvlayer) {
    case VS_FVLAYER_NONE: out[0] = out[1] = out[2] = 0; return true;
    case VS_FVLAYER_SSS: case VS_FVLAYER_SSM: case VS_FVLAYER_SMS: case VS_FVLAYER_SMM:
    case VS_FVLAYER_MSS: case VS_FVLAYER_MSM: case VS_FVLAYER_MMS: case VS_FVLAYER_MMM:
      out[0] = (fvlayer & 0x100) ? 1 : 2;
      out[1] = (fvlayer & 0x10) ? 1 : 2;
      out[2] = (fvlayer & 0x1) ? 1 : 2;
      return true;
    default: return false;
  }
}

int32_t fvlayer_compose(const uint8_t* layers) {
  // A zero byte means the layer is not set: the combination has no meaning (not MSS and the like).
  if (layers[0] == 0 || layers[1] == 0 || layers[2] == 0) return VS_FVLAYER_NONE;
  // Reverses fvlayer_bytes: 1, 2, 1 gives 256 + 0 + 1 = 0x101. Any non-zero byte other than 1
  // counts like 2.
  return (layers[0] == 1 ? 256 : 0) + (layers[1] == 1 ? 16 : 0) + (layers[2] == 1 ? 1 : 0);
}

namespace {
// Clears a flag that at most one trunk group is meant to hold, which is why it returns after the
// first match. record_create calls it before writing a new record with the flag set. No trunk
// groups, or none with the flag, is a success.
uint32_t clear_flag(size_t offset, uint32_t (*view)(const void*, const void*, dbv_client_t*)) {
  std::vector<uint8_t> all;
  uint32_t count = 0;
  uint32_t res = all_trunks(all, &count);
  if (res == DBV_NOT_FOUND) return DBV_OK;
  if (res != DBV_OK) return res;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* t = all.data() + i * kTrunkSize;
    if (t[offset] != 1) continue;
    uint32_t id = t_id(t);
    uint8_t zero = 0;
    return view(&id, &zero, client());
  }
  return DBV_OK;
}
}  // namespace

uint32_t time_sync_clear() { return clear_flag(DBX__A07001_TIME_SYNC_OFFSET, dbv070__03_set_time_sync); }
uint32_t ber_jvk_clear() { return clear_flag(DBX__A07001_BER_JVK_OFFSET, dbv070__04_set_ber_jvk); }

uint32_t tenant_id(uint8_t tenant_nr) {
  uint8_t rec[DBX__R07201_FIRMA_SIZE];
  // Every read failure becomes 0, so callers cannot tell a missing tenant from a failed view.
  if (dbv072__01_get_firma(&tenant_nr, rec, client()) != DBV_OK) return 0;
  return get_u32(rec, DBX__A07201_ID_OFFSET);
}

// ---- the records a change of a trunk group touches -----------------------------------------

uint32_t collect(const uint8_t* trunk, Collected& out) {
  out = Collected{};
  uint8_t nr = t_nr(trunk);
  std::vector<uint8_t> list;
  uint32_t count = 0;
  if (member_list(dbv070__08_get_bndl_ass_ltg1, &nr, 4, 240, list, &count)) return kViewFailed;
  if (count == 0) return kMissing;
  auto add_line = [&](uint32_t reac) {
    if (std::find(out.lines.begin(), out.lines.end(), reac) == out.lines.end()) out.lines.push_back(reac);
  };
  for (uint32_t i = 0; i < count; ++i) add_line(get_u32(member_at(list, 4, i), 0));
  for (size_t i = 0; i < out.lines.size(); ++i) {
    // The low 24 bits of a line name its port and the top byte the line on it: 0x01000005 and
    // 0x02000005 share port 5, which is then listed once.
    uint32_t port = out.lines[i] & 0xffffff;
    if (std::find(out.ports.begin(), out.ports.end(), port) == out.ports.end()) out.ports.push_back(port);
  }
  if (out.ports.size() > 240) return kProgramError;
  for (uint32_t port : out.ports) {
    uint8_t key[3];
    // On a little-endian host the first three bytes of port are its low 24 bits, which form the
    // view's key.
    std::memcpy(key, &port, 3);
    if (member_list(dbv013__06_get_ans_ass_extltg, key, 4, 240, list, &count)) return kViewFailed;
    // Adds the other lines on the same ports, even those of other trunk groups; this is how
    // further trunk groups enter the result. The loop runs over ports, so growing lines does not
    // disturb it.
    for (uint32_t i = 0; i < count; ++i) add_line(get_u32(member_at(list, 4, i), 0));
  }
  if (out.lines.size() > 239) return kProgramError;
  // The trunk group asked for goes in first, ahead of those found through shared ports.
  out.trunks.push_back(nr);
  for (uint32_t reac : out.lines) {
    uint8_t key[4];
    std::memcpy(key, &reac, 4);
    uint8_t rec[4 + DBX__R02401_EXTLTG_BKANAL_SIZE + kTrunkSize] = {};
    if (dbv024__02_get_extltg_ass_bndl(key, rec, client()) != DBV_OK) return kViewFailed;
    // A zero leading word means the line belongs to no trunk group, which is not an error.
    if (!get_u32(rec, 0)) continue;
    uint8_t other = t_nr(rec + 4 + DBX__R02401_EXTLTG_BKANAL_SIZE);
    if (std::find(out.trunks.begin(), out.trunks.end(), other) == out.trunks.end()) out.trunks.push_back(other);
  }
  if (out.trunks.size() > 100) return kProgramError;
  return 0;
}

// Module type and layer-2 setting of the port of the trunk group's first line; false when unreadable.
bool first_bg_info(uint8_t nr, uint8_t* module_type, uint8_t* l2_setting) {
  std::vector<uint8_t> list;
  uint32_t count = 0;
  if (member_list(dbv070__08_get_bndl_ass_ltg1, &nr, 4, 1, list, &count) != DBV_OK || count == 0) return false;
  const uint8_t* reac = member_at(list, 4, 0);
  uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
  if (dbv012__01_get_baugruppe(reac, module, client()) != DBV_OK) return false;
  *module_type = module[DBX__A01201_TYP_OFFSET];
  *l2_setting = 0;
  // The layer-2 record is addressed by the line's first three bytes plus a fixed service id in
  // place of the fourth.
  uint8_t key[4] = {reac[0], reac[1], reac[2], kL2ServiceId};
  uint8_t l2[DBX__R02101_L2_SERVICES_SIZE];
  // A missing layer-2 record is accepted: the setting stays 0 and the function still returns true.
  if (dbv021__01_get_l2_services(key, l2, client()) == DBV_OK) *l2_setting = l2[DBX__A02101_RELATION_OFFSET];
  return true;
}

// The module rules of the tie-line layers.
bool layers_fit_module(int32_t fvlayer, uint8_t module_type) {
  // Only the first layer matters to the module: the combinations beginning with S exclude module
  // types 7 and 9, those beginning with M exclude type 12.
  switch (fvlayer) {
    case VS_FVLAYER_NONE: return true;
    case VS_FVLAYER_SSS: case VS_FVLAYER_SSM: case VS_FVLAYER_SMS: case VS_FVLAYER_SMM:
      return module_type != 7 && module_type != 9;
    case VS_FVLAYER_MSS: case VS_FVLAYER_MSM: case VS_FVLAYER_MMS: case VS_FVLAYER_MMM:
      return module_type != 12;
    default: return false;
  }
}

// The first layer alone decides, with the values swapped: 1 gives 2 and 2 gives 1. The port type
// counts only when that layer is not set.
uint8_t s2m_type(const uint8_t layers[3], uint8_t port_type) {
  if (layers[0] == 1) return 2;
  if (layers[0] == 2) return 1;
  return (port_type == 6 || port_type == 9) ? 1 : 0;
}

}  // namespace kfgr::trunk
