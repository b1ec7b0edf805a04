// Procedure codes: call numbers that start a system procedure, one per procedure and group.
#include <cstring>

#include "kfgr/transaction.h"
#include "numbers.h"

using namespace kfgr::num;

namespace {

// Procedure numbers run from 1 to 42. Both result tables hold one element per number and each list
// loop adds at most one entry per number, so neither table can overflow.
constexpr uint32_t kProcedures = 42;
constexpr size_t kFactoryCodes = 7551;  // 42 slots of 3 characters in the default image
// The list functions hand out pointers into these two tables instead of copies. A later call of
// the same function overwrites what an earlier caller still holds, so the entries must be used or
// copied before that.
vs_prozinfo_t g_cand[kProcedures];
vs_prozinfo_t g_default[kProcedures];

// Nine numbers inside the range are held back, which leaves 33 of the 42.
bool offered(uint32_t p) {
  if (p == 0 || p > kProcedures) return false;
  switch (p) {
    case 1: case 2: case 7: case 24: case 25: case 26: case 27: case 36: case 37: return false;
    default: return true;
  }
}

// The only group a procedure may have a code in: 5 for the after-dialling procedures, else 1.
uint8_t allowed_group(uint32_t p) {
  switch (p) {
    case 15: case 16: case 28: case 40: case 41: return 5;
    default: return 1;
  }
}

// Reads e.typ, so the type has to be set before the call. Exactly one of int1 and nachwahl ends up
// set: type 15 gives nachwahl = 1 and int1 = 0, type 3 the reverse.
void group_flags(vs_prozinfo_t& e) {
  uint8_t g = allowed_group(e.typ);
  e.int1 = g == 1;
  e.int2 = e.int3 = e.int4 = e.amt = e.fv = 0;
  e.nachwahl = g == 5;
}

template <class T>
kfgr_result_t<T> fail(uint32_t code) {
  kfgr_result_t<T> r;
  kfgr_status_set_error(r, code);
  return r;
}

// The groups create and change handle, with the flag and id field of each.
struct Slot {
  uint8_t group;
  bool_t vs_proz_t::*flag;
  vs_id_t vs_proz_t::*id;
};
// Groups 6 and 7 are in the table although allowed_group never yields them. A record that already
// has an id there can still be removed by a change, while a request to create one ends in status
// 12.
constexpr Slot kSlots[] = {{1, &vs_proz_t::int1, &vs_proz_t::id_int1},
                           {5, &vs_proz_t::nachwahl, &vs_proz_t::id_nachwahl},
                           {6, &vs_proz_t::amt, &vs_proz_t::id_amt},
                           {7, &vs_proz_t::fv, &vs_proz_t::id_fv}};

// The five zeroed bytes leave a terminator behind a code of up to four characters. `out` is filled
// even when the answer is false.
bool code_valid(const vs_tlnrnr_t& rnr, char out[5]) {
  std::memset(out, 0, 5);
  std::memcpy(out, rnr.tlnrnr, len4(rnr.tlnrnr));
  return kfgr_digits_valid(3, out) == 1;
}

// Creates the code record {group, code} of a procedure linked to tenant 1. 0 or a status.
uint32_t create_code(const char code[5], uint8_t group, uint32_t proc, uint32_t tenant_id, uint32_t* id_out,
                     uint32_t given_id = 0) {
  // A given id is used again, so that a renumbered code keeps the id other records may know it by.
  // Without one, a fresh id is taken, and 174 means none was available.
  uint32_t id = given_id ? given_id : kfgr_freie_nummer_take(4);
  if (!id) return 174;
  uint8_t rec[DBX__R09201_RNR_SIZE] = {};
  put_u32(rec, DBX__A09201_ID_OFFSET, id);
  digits9(reinterpret_cast<char*>(rec + DBX__A09201_RNR_OFFSET), code, 4);
  rec[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] = group;
  rec[DBX__A09201_GESPRAECHS_ART_OFFSET] = 16;
  // This 8 is the mark by which create_codes and read_code later recognise a record as a procedure
  // code.
  rec[DBX__A09201_RNR_BEW_ERG_OFFSET] = 8;
  rec[DBX__A09201_RNR_TYP_OFFSET] = 1;
  rec[DBX__A09201_RNR_KURZW_GRP_OFFSET] = 255;
  rec[DBX__A09201_RNR_PROC_OFFSET] = static_cast<uint8_t>(proc);
  // The link to the tenant needs the record to exist, hence the order. If only the link fails, the
  // new record is already written, so callers must run this inside a transaction and leave without
  // committing.
  if (dbv092__01_crt_rnr(rec, kfgr::client()) != DBV_OK || dbv092__06_conn_rnr_to_firma(&id, &tenant_id, kfgr::client()) != DBV_OK) {
    // Only an id taken here goes back; a given one belongs to the caller.
    if (!given_id) id_put(id);
    return 11;
  }
  *id_out = id;
  return 0;
}

uint32_t tenant1_id(uint32_t* id) {
  uint8_t nr = 1, firma[DBX__R07201_FIRMA_SIZE];
  uint32_t res = dbv072__01_get_firma(&nr, firma, kfgr::client());
  // The id is written only on success. The raw view result is returned, and each caller turns it
  // into its own status.
  if (res == DBV_OK) *id = get_u32(firma, DBX__A07201_ID_OFFSET);
  return res;
}

// Creates the codes of the flagged groups 1, 5, 6, 7 into `proz`: 0, or the first group's failure.
uint32_t create_codes(vs_proz_t& proz, uint32_t tenant_id) {
  char code[5];
  if (!code_valid(proz.rnr, code)) return 12;
  uint32_t status = 12;  // no group asked for
  for (const Slot& s : kSlots) {
    if (!(proz.*s.flag)) continue;
    // As a procedure has a single allowed group, one wrong flag is enough to refuse. With type 3
    // and the flags for 1 and 5 both set, group 1 is created first and group 5 then returns 12, so
    // the caller must drop the work already done.
    if (!offered(proz.typ) || allowed_group(proz.typ) != s.group) return 12;
    uint8_t rec[DBX__R09201_RNR_SIZE];
    uint32_t res = dbv092__01_get_rnr(rnr_key(s.group, code, 4).bytes, rec, kfgr::client());
    if (res == DBV_OK) {
      // The code of this procedure is there already; a number of anything else is taken.
      if (rec[DBX__A09201_RNR_BEW_ERG_OFFSET] != 8 || rec[DBX__A09201_RNR_PROC_OFFSET] != proz.typ) return 18;
      status = 0;
      continue;
    }
    kfgr_rnp_check_t check;
    uint32_t a = kfgr_rnp_check(check, code, s.group, 0);
    // Result 1 lets the code be created. Results 2, 3 and 4 have their own status through
    // check_code, and everything else becomes 12.
    if (a != 1) return a == 2 || a == 3 || a == 4 ? check_code(a) : 12;
    uint32_t id = 0;
    if ((status = create_code(code, s.group, proz.typ, tenant_id, &id))) return status;
    put_u32((proz.*s.id).id, 0, id);
  }
  return status;
}

// Reads the code record with an id and checks it is a procedure code: 0 or a status (view
// failures through `map`).
template <class Map>
uint32_t read_code(uint32_t id, uint8_t rec[DBX__R09201_RNR_SIZE], Map map) {
  uint32_t res = dbv092__11_get_rnr_by_id(&id, rec, kfgr::client());
  if (res != DBV_OK) return map(res);
  // Refusing other records with 12 keeps a wrong id from deleting or renumbering an ordinary call
  // number.
  return rec[DBX__A09201_RNR_BEW_ERG_OFFSET] == 8 ? 0 : 12;
}

// The record is read first because the delete takes a key built from it, not the id. The id is
// given back only once the record is gone; otherwise it could be handed out while still in use.
template <class Map>
uint32_t remove_code(uint32_t id, Map map) {
  uint8_t rec[DBX__R09201_RNR_SIZE];
  if (uint32_t code = read_code(id, rec, map)) return code;
  uint32_t res = dbv092__01_del_rnr(rnr_key_of(rec).bytes, kfgr::client());
  if (res != DBV_OK) return map(res);
  id_put(id);
  return 0;
}

}  // namespace

kfgr_result_t<vs_prozinfolist_t> kfgr__vs_prozlist_cand() {
  kfgr_result_t<vs_prozinfolist_t> r;
  uint32_t n = 0;
  for (uint32_t p = 1; p <= kProcedures; ++p) {
    if (!offered(p)) continue;
    // Entries are packed without gaps: numbers 1 and 2 are not offered, so procedure 3 lands at
    // index 0.
    vs_prozinfo_t& e = g_cand[n++];
    e = vs_prozinfo_t{};
    e.typ = static_cast<vs_rnpproz_t>(p);
    group_flags(e);
  }
  r.value.vs_prozinfolist_t_len = n;
  r.value.vs_prozinfolist_t_val = g_cand;
  return r;
}

// The argument is ignored. Without an image the loop does not run, and the result is a successful
// empty list with a null pointer.
kfgr_result_t<vs_prozinfolist_t> kfgr__vs_prozlist_default(vs_prozinfo_t) {
  kfgr_result_t<vs_prozinfolist_t> r;
  const kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
  uint32_t n = 0;
  for (uint32_t p = 1; image && p <= kProcedures; ++p) {
    // Procedure 1 starts at offset 7551 and procedure 42 at 7551 + 41 * 3 = 7674.
    const uint8_t* slot = image->bytes + kFactoryCodes + (p - 1) * 3;
    if (std::memcmp(slot, "   ", 3) == 0 || slot[0] == 0) continue;
    vs_prozinfo_t& e = g_default[n++];
    e = vs_prozinfo_t{};
    std::memcpy(e.rnr.tlnrnr, slot, 3);
    // Short codes are padded with blanks at the end, so "12 " becomes "12". The scan stops at the
    // first other character.
    for (int i = 2; i >= 0 && (e.rnr.tlnrnr[i] == ' '); --i) e.rnr.tlnrnr[i] = 0;
    e.typ = static_cast<vs_rnpproz_t>(p);
    group_flags(e);
  }
  r.value.vs_prozinfolist_t_len = n;
  r.value.vs_prozinfolist_t_val = n ? g_default : nullptr;
  return r;
}

// Tells which group could take this code. The incoming flags are all overwritten, and a malformed
// code is no error: it comes back with every flag 0.
kfgr_result_t<vs_prozinfo_t> kfgr__vs_proz_cand(vs_prozinfo_t info) {
  if (!offered(info.typ)) return fail<vs_prozinfo_t>(12);
  kfgr_result_t<vs_prozinfo_t> r;
  r.value = info;
  char code[5] = {};
  std::memcpy(code, info.rnr.tlnrnr, len4(info.rnr.tlnrnr));
  const bool valid = kfgr_digits_valid(3, code) == 1;
  struct Flag {
    uint8_t group;
    bool_t vs_prozinfo_t::*flag;
  } flags[] = {{1, &vs_prozinfo_t::int1}, {2, &vs_prozinfo_t::int2}, {3, &vs_prozinfo_t::int3},
               {4, &vs_prozinfo_t::int4}, {5, &vs_prozinfo_t::nachwahl}, {6, &vs_prozinfo_t::amt},
               {7, &vs_prozinfo_t::fv}};
  for (const Flag& f : flags) {
    bool_t v = valid && allowed_group(info.typ) == f.group;
    if (v) {
      kfgr_rnp_check_t check;
      uint32_t a = kfgr_rnp_check(check, code, f.group, 0);
      // A code that is already present still counts when its record carries this same procedure
      // number, so a procedure's current code stays selectable.
      if (a == 2) {
        uint8_t rec[DBX__R09201_RNR_SIZE];
        v = dbv092__01_get_rnr(rnr_key(f.group, code, 4).bytes, rec, kfgr::client()) == DBV_OK &&
            rec[DBX__A09201_RNR_PROC_OFFSET] == info.typ;
      } else {
        v = a == 1;
      }
    }
    r.value.*f.flag = v;
  }
  return r;
}

kfgr_result_t<vs_proz_t> kfgr__vs_proz_create(vs_proz_t proz) {
  char code[5];
  if (!code_valid(proz.rnr, code)) return fail<vs_proz_t>(12);
  uint32_t tenant_id = 0;
  if (tenant1_id(&tenant_id) != DBV_OK) return fail<vs_proz_t>(11);
  kfgr_transaction tx;
  if (!tx.active()) return fail<vs_proz_t>(kfgr_dbv_error_map(tx.begin_result()));
  vs_proz_t out = proz;
  // A group that cannot take the code fails the whole call: no code of the other groups stays.
  if (uint32_t status = create_codes(out, tenant_id)) return fail<vs_proz_t>(status);
  if (uint32_t res = tx.commit()) return fail<vs_proz_t>(kfgr_dbv_error_map(res));
  kfgr_result_t<vs_proz_t> r;
  r.value = out;
  return r;
}

// Flag and id together choose the action for each group: a flag without id creates, an id without
// flag removes, both renumber if the digits differ, and neither does nothing.
kfgr_result_t<vs_proz_t> kfgr__vs_proz_set(vs_proz_t proz) {
  uint32_t tenant_id = 0;
  if (uint32_t res = tenant1_id(&tenant_id)) return fail<vs_proz_t>(kfgr_dbv_error_map(res));
  kfgr_transaction tx;
  if (!tx.active()) return fail<vs_proz_t>(kfgr_dbv_error_map(tx.begin_result()));
  auto map = [](uint32_t res) { return kfgr_dbv_error_map(res); };
  vs_proz_t out = proz;
  vs_proz_t fresh = proz;
  bool create = false;
  for (const Slot& s : kSlots) {
    uint32_t id = get_u32((proz.*s.id).id, 0);
    // `fresh` keeps flags only for groups without an id, so create_codes below does not touch
    // existing records. Creation waits until after the loop, when the removals and renumberings
    // are done.
    fresh.*s.flag = 0;
    if (!id) {
      if (proz.*s.flag) {
        fresh.*s.flag = 1;
        create = true;
      }
      continue;
    }
    if (!(proz.*s.flag)) {
      if (uint32_t code = remove_code(id, map)) return fail<vs_proz_t>(code);
      put_u32((out.*s.id).id, 0, 0);
      continue;
    }
    uint8_t rec[DBX__R09201_RNR_SIZE];
    if (uint32_t code = read_code(id, rec, map)) return fail<vs_proz_t>(code);
    char code[5] = {};
    std::memcpy(code, proz.rnr.tlnrnr, len4(proz.rnr.tlnrnr));
    char stored[10] = {};
    std::memcpy(stored, rec + DBX__A09201_RNR_OFFSET, 9);
    // An unchanged code skips both the validity check and the write.
    if (std::strcmp(stored, code) == 0) continue;
    if (kfgr_digits_valid(3, code) != 1) return fail<vs_proz_t>(12);
    kfgr_rnp_check_t check;
    uint32_t a = kfgr_rnp_check(check, code, s.group, 0);
    if (a != 1) return fail<vs_proz_t>(a == 2 || a == 3 || a == 4 ? check_code(a) : 12);
    // The old record must go before its id is used again. `rec` still holds the old contents, and
    // the procedure number is taken from there, not from the caller's type field.
    uint32_t res = dbv092__01_del_rnr(rnr_key_of(rec).bytes, kfgr::client());
    if (res != DBV_OK) return fail<vs_proz_t>(map(res));
    uint32_t kept = 0;
    if (create_code(code, s.group, rec[DBX__A09201_RNR_PROC_OFFSET], tenant_id, &kept, id))
      return fail<vs_proz_t>(11);
  }
  // Only newly created groups copy their id back; the others keep what the loop left in `out`.
  if (create) {
    if (uint32_t status = create_codes(fresh, tenant_id)) return fail<vs_proz_t>(status);
    for (const Slot& s : kSlots)
      if (fresh.*s.flag) out.*s.id = fresh.*s.id;
  }
  if (uint32_t res = tx.commit()) return fail<vs_proz_t>(kfgr_dbv_error_map(res));
  kfgr_result_t<vs_proz_t> r;
  r.value = out;
  return r;
}

// A group needs both its flag and an id to be removed, and others are skipped. With nothing to
// remove the call still answers true.
kfgr_result_t<vs_bool_t> kfgr__vs_proz_delete(vs_proz_t proz) {
  kfgr_transaction tx;
  if (!tx.active()) return fail<vs_bool_t>(kfgr_dbv_error_map(tx.begin_result()));
  struct Flag {
    bool_t vs_proz_t::*flag;
    vs_id_t vs_proz_t::*id;
  } flags[] = {{&vs_proz_t::int1, &vs_proz_t::id_int1}, {&vs_proz_t::int2, &vs_proz_t::id_int2},
               {&vs_proz_t::int3, &vs_proz_t::id_int3}, {&vs_proz_t::int4, &vs_proz_t::id_int4},
               {&vs_proz_t::nachwahl, &vs_proz_t::id_nachwahl}, {&vs_proz_t::amt, &vs_proz_t::id_amt},
               {&vs_proz_t::fv, &vs_proz_t::id_fv}};
  // View failures are all reported as 11 here, but a record that is no procedure code still gives
  // 12.
  auto map = [](uint32_t) { return 11u; };
  for (const Flag& f : flags) {
    uint32_t id = get_u32((proz.*f.id).id, 0);
    if (!(proz.*f.flag) || !id) continue;
    if (uint32_t code = remove_code(id, map)) return fail<vs_bool_t>(code);
  }
  if (uint32_t res = tx.commit()) return fail<vs_bool_t>(kfgr_dbv_error_map(res));
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  return r;
}
