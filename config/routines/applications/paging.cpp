// Paging: the general setting (the paging application's number in general-data record 192, in
// the entry that starts at position 28, number at 38-41) and the paging attributes of terminals.
//
// A terminal pages when its hardware type is that of a display telephone; it has a paging key
// when its key number 61 exists (an internal-number key with a number counted up from "C000").
// Writes that touch more than one record run in one transaction.
#include <cstring>
#include <initializer_list>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/app_settings.h"
#include "kfgr/applications.h"
#include "kfgr/general_data.h"
#include "kfgr/helpers.h"
#include "kfgr/keys.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"
#include "records.h"

namespace {

using kfgr::codes::kBadInput;
using kfgr::codes::kMaximum;
using kfgr::codes::kViewFailed;
using platform::get_u32;
using platform::put_u32;

constexpr uint16_t kPagingRecord = 192;
constexpr size_t kEntry = 28;            // the paging application's entry
constexpr size_t kNumber = kEntry + 10;  // its application number, 4 characters
constexpr uint32_t kProgramError = 19;
constexpr uint32_t kKeyLinked = 105;
constexpr uint32_t kParallel = 210;
constexpr uint8_t kPagingKey = 61;
constexpr uint32_t kSearchMax = 20;
constexpr uint32_t kCountLimit = 1000;
constexpr size_t kPagingEg = DBX__R04001_ENDGERAET_SIZE;
constexpr size_t kApplicationsPagingKey = DBX__R04101_TASTE_SIZE;

using Eg = uint8_t[kPagingEg];

// Hardware types of telephones that page, as the terminal record holds them.
bool pages_up_to(uint32_t hw, uint32_t last) {
  switch (hw) {
    case 4: case 5: case 6: case 9: case 11: case 12: case 17: case 18: return true;
    default: return hw >= 21 && hw <= last;
  }
}
bool pages(uint32_t hw) { return pages_up_to(hw, 28); }
// Hardware types a write accepts.
bool pages_written(uint32_t hw) { return pages_up_to(hw, 44); }

// The terminal by id: 0, 12 when none has the id, 11.
uint32_t terminal_read(uint32_t egid, Eg& eg) {
  uint32_t r = dbv040__01_get_endgeraet_by_id(&egid, eg, kfgr::client());
  return r == DBV_OK ? 0 : r == DBV_NOT_FOUND ? kBadInput : kViewFailed;
}
bool in_parallel(const Eg& eg) { return get_u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET) != 0; }

struct PagingKey {
  uint8_t position[5];
  bool found = false;
  uint32_t id = 0;
  char number[5] = {};
};

// Looks the terminal's paging key up: 0 (found or not), or 11.
uint32_t paging_key_get(const uint8_t reac[4], PagingKey& k) {
  std::memcpy(k.position, reac, 4);
  k.position[4] = kPagingKey;
  uint8_t t[kApplicationsPagingKey];
  uint32_t r = dbv041__01_get_taste(k.position, t, kfgr::client());
  if (r == DBV_NOT_FOUND) return 0;
  if (r != DBV_OK) return kViewFailed;
  k.found = true;
  k.id = get_u32(t, DBX__A04101_ID_OFFSET);
  kfgr_taste_rnr_t rnr{};
  uint32_t n = kfgr_taste_rnr_get(k.position, rnr, kfgr::client());
  if (n == 0) std::memcpy(k.number, rnr.number, strnlen(rnr.number, 4));
  else if (n != 2) return kViewFailed;
  return 0;
}

// The number records of a new paging key in the groups 1, 6 and 7 where the number is free,
// linked to the key. 0, or 11 when none could be made.
uint32_t key_number_create(const char* number, const uint8_t position[5]) {
  char k[9] = {};
  std::memcpy(k, number, strnlen(number, 4));
  uint32_t linked = 0;
  for (uint8_t group : {1, 6, 7}) {
    kfgr_rnp_check_t check;
    if (kfgr_rnp_check(check, k, group, 1) != 1) continue;
    uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
    if (!id) return kViewFailed;
    uint8_t rnr[DBX__R09201_RNR_SIZE] = {};
    put_u32(rnr, DBX__A09201_ID_OFFSET, id);
    std::memcpy(rnr + DBX__A09201_RNR_OFFSET, k, 9);
    rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] = group;
    rnr[DBX__A09201_RNR_BEW_ERG_OFFSET] = 2;  // a key's number
    rnr[DBX__A09201_RNR_TYP_OFFSET] = 1;
    rnr[DBX__A09201_RNR_UR_GRP_OFFSET] = group;
    if (dbv092__01_crt_rnr(rnr, kfgr::client()) != DBV_OK) return kViewFailed;
    const kfgr::rec::RnrKey key(group, k);
    if (dbv092__01_conn_rnr_to_taste(key.bytes, position, kfgr::client()) != DBV_OK) return kViewFailed;
    if (group == 1) kfgr_rnrtab_add(k, 1);
    ++linked;
  }
  return linked ? 0 : kViewFailed;
}

// Creates key 61 with the first free number from "C000". 0, 14 or 11; k receives the key.
uint32_t paging_key_create(const uint8_t reac[4], PagingKey& k) {
  kfgr_result_t<kfgr_rnr_text_t> free = kfgr_rnr_find_free2("C000", 1);
  if (!free.ok) return free.errorinfo.code == kViewFailed ? kViewFailed : kMaximum;
  kfgr_taste_create_t req{};
  std::memcpy(req.terminal, reac, 4);
  req.key_nr = kPagingKey;
  req.type = VS_TATYP_I;
  req.ring_on_terminal = 1;
  std::memcpy(req.number, free.value.text, strnlen(free.value.text, 4));
  if (!kfgr_taste_create(req, &k.id)) return kViewFailed;
  std::memcpy(k.position, reac, 4);
  k.position[4] = kPagingKey;
  if (uint32_t st = key_number_create(free.value.text, k.position)) return st;
  k.found = true;
  std::memcpy(k.number, free.value.text, strnlen(free.value.text, 4));
  return 0;
}

// Removes the paging key: its number, then the key; the id goes back to the pool.
uint32_t paging_key_remove(const PagingKey& k) {
  if (k.number[0]) {
    vs_rnpdependencies_arg_t arg{};
    put_u32(arg.identifier.id, 0, k.id);
    arg.rnpidtype = VS_RNPIDTYP_TASTE;
    kfgr_result_t<vs_bool_t> gone = kfgr__vs_rnprnr_delete(arg);
    if (!gone.ok) return gone.errorinfo.code;
  }
  uint32_t r = dbv041__01_del_taste(k.position, kfgr::client());
  if (r == 5) return kKeyLinked;
  if (r == DBV_NOT_FOUND) return 0;
  if (r != DBV_OK) return kViewFailed;
  if (!kfgr_freie_nummer_put(k.id < 65536 ? KFGR_IDKIND_SHORT : KFGR_IDKIND_LONG, k.id)) return kViewFailed;
  return 0;
}

void number_copy(vs_tlnrnr_t& out, const char* number) {
  std::memset(out.tlnrnr, 0, sizeof out.tlnrnr);
  std::memcpy(out.tlnrnr, number, strnlen(number, 4));
}

}  // namespace

// ---- general setting ---------------------------------------------------------------------------

kfgr_result_t<vs_pagingallg_t> kfgr__vs_pagingallg_get() {
  kfgr_result_t<vs_pagingallg_t> r;
  uint8_t d[KFGR_GP_DATA_SIZE];
  if (kfgr_gp_read(kPagingRecord, d) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  vs_pagingallg_t& v = r.value;
  v.systemtyp = VS_PAGINGTYP_MULTITONE;
  v.mitrnr = vs_bool_true;
  char number[5];
  kfgr_rnr_unpad(number, reinterpret_cast<const char*>(d + kNumber));
  number_copy(v.apprnr, number);
  if (number[0]) {
    vs_tbeinfo_t look{};
    look.tbemask = 0x2;
    look.tbetype = VS_TBETYPE_INTERN;
    std::memcpy(look.tbedialnr.tbedialnr, number, strnlen(number, 4));
    kfgr_name_rec_t name;
    if (kfgr_name_get(look, name) == 0) std::memcpy(v.appname.tlnname, name.name, sizeof v.appname.tlnname);
  }
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_pagingallg_set(vs_pagingallg_t pagingallg) {
  kfgr_result_t<vs_bool_t> r;
  auto fail = [&r](uint32_t code) { return kfgr_status_set_error(r, code), r; };
  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  uint8_t d[KFGR_GP_DATA_SIZE];
  uint8_t service[DBX__R00101_ANLAGE_SERVICE_SIZE];
  const uint8_t system_key[2] = {1, 0};
  if (kfgr_gp_read_for_write(kPagingRecord, d) != DBV_OK ||
      dbv001__01_get_anlage_service(system_key, service, kfgr::client()) != DBV_OK)
    return fail(kViewFailed);
  char stored[5], wanted[5] = {};
  kfgr_rnr_unpad(stored, reinterpret_cast<const char*>(d + kNumber));
  std::memcpy(wanted, pagingallg.apprnr.tlnrnr, strnlen(pagingallg.apprnr.tlnrnr, 4));
  if (wanted[0]) {
    // The paging application interface: set up, or moved to the new number. A number that leads
    // to a hunt group already is linked as it is.
    kfgr_appl_if_t a{};
    std::memcpy(a.number, wanted, 4);
    std::memcpy(a.old_number, stored, 4);
    std::memcpy(a.name, pagingallg.appname.tlnname, strnlen(pagingallg.appname.tlnname, 16));
    auto made = kfgr_appl_if_set(a);
    if (!made.ok && !kfgr_sas_typ_get(wanted).ok) return fail(made.errorinfo.code);
    kfgr_rnr_pad(reinterpret_cast<char*>(d + kNumber), wanted);
  } else {
    // The number goes with the interface's hunt group and terminal; a hunt group of another kind
    // (one the user set up for other calls) stays.
    if (stored[0]) {
      auto gone = kfgr_sas_delete_with_eg(stored);
      if (!gone.ok && gone.errorinfo.code != 20 && gone.errorinfo.code != 12) return fail(gone.errorinfo.code);
    }
    std::memset(d + kNumber, ' ', 4);
  }
  if (kfgr_gp_write(kPagingRecord, d) != DBV_OK) return fail(kViewFailed);
  if (uint32_t c = tx.commit()) return fail(kfgr_dbv_error_map(c));
  r.value = vs_bool_true;
  return r;
}

// Clearing the general setting is setting it without an application number: the entry is
// blanked and the paging application interface goes with it.
kfgr_result_t<vs_bool_t> kfgr__vs_pagingallg_erase() { return kfgr__vs_pagingallg_set(vs_pagingallg_t{}); }

// ---- paging terminals --------------------------------------------------------------------------

kfgr_result_t<vs_pgeginfo_t> kfgr__vs_pgeginfo_get(vs_id_t egid) {
  kfgr_result_t<vs_pgeginfo_t> r;
  auto fail = [&r](uint32_t code) { return kfgr_status_set_error(r, code), r; };
  const uint32_t id = get_u32(egid.id, 0);
  Eg eg;
  if (uint32_t st = terminal_read(id, eg)) return fail(st);
  vs_pgeginfo_t& v = r.value;
  if (pages(eg[DBX__A04001_HW_EG_TYP_OFFSET])) {
    v.pgtyp = 1;
    v.pgtypmask = 1;
    PagingKey k;
    if (uint32_t st = paging_key_get(eg + DBX__A04001_RAHMENNR_OFFSET, k)) return fail(st);
    if (k.found) {
      v.pgtyp |= 2;
      number_copy(v.pgrnr, k.number);
    }
    if (!in_parallel(eg)) v.pgtypmask |= 2;
  }
  kfgr_result_t<vs_eginfo2_t> info = kfgr__vs_eginfo2_get(egid);
  if (!info.ok) return fail(info.errorinfo.code);
  v.eginfo2 = info.value;
  return r;
}

kfgr_result_t<vs_pgeginfo_t> kfgr__vs_pgeginfo_set(vs_pgeginfo_t pgeginfo) {
  kfgr_result_t<vs_pgeginfo_t> r;
  auto fail = [&r](uint32_t code) { return kfgr_status_set_error(r, code), r; };
  if (!pages_written(pgeginfo.eginfo2.egtyphw)) return fail(kBadInput);
  Eg eg;
  if (uint32_t st = terminal_read(get_u32(pgeginfo.eginfo2.egid.id, 0), eg)) return fail(st);
  if ((pgeginfo.pgtyp & 3) == 0) return fail(kBadInput);
  const uint8_t* reac = eg + DBX__A04001_RAHMENNR_OFFSET;
  const bool parallel = in_parallel(eg);
  if ((pgeginfo.pgtyp & 2) && parallel) return fail(kParallel);
  PagingKey k;
  if (uint32_t st = paging_key_get(reac, k)) return fail(st);
  char wanted[5] = {};
  std::memcpy(wanted, pgeginfo.pgrnr.tlnrnr, strnlen(pgeginfo.pgrnr.tlnrnr, 4));
  // An empty number keeps the key's own.
  const bool renumber = (pgeginfo.pgtyp & 2) && k.found && wanted[0] && std::strcmp(wanted, k.number) != 0;
  if (renumber && !kfgr_digits_valid(4, wanted)) return fail(kBadInput);

  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  vs_pgeginfo_t out{};
  out.pgtyp = pgeginfo.pgtyp;
  if (pgeginfo.pgtyp & 2) {
    if (!k.found) {
      if (uint32_t st = paging_key_create(reac, k)) return fail(st);
    } else if (renumber) {
      kfgr_result_t<kfgr_none_t> moved = kfgr_rnr_assign(k.number, wanted, 2, nullptr);
      if (!moved.ok) return fail(moved.errorinfo.code);
      std::memcpy(k.number, wanted, sizeof k.number);
    }
    number_copy(out.pgrnr, k.number);
    out.pgtypmask = 3;
  } else {
    if (k.found)
      if (uint32_t st = paging_key_remove(k)) return fail(st);
    out.pgtypmask = parallel ? 1 : 3;
  }
  kfgr_result_t<vs_eginfo2_t> written = kfgr__vs_eginfo2_set(pgeginfo.eginfo2);
  if (!written.ok) return fail(written.errorinfo.code);
  if (uint32_t c = tx.commit()) return fail(kfgr_dbv_error_map(c));
  out.eginfo2 = written.value;
  r.value = out;
  return r;
}

// ---- search ------------------------------------------------------------------------------------
// One paging search at a time. Filter bit 1 lists the terminals with a paging key, bit 0 the
// paging terminals without one. A cookie is {kind, generation}: kind 8 from begin, 12 from next;
// one that does not name the current search answers 19.

namespace {

struct PagingSearch {
  uint32_t generation = 0;
  uint32_t filter = 0;
  bool first = true;
  uint32_t last = 0;
};
PagingSearch g_search;
uint8_t g_paging_begin_cookie[8];
uint8_t g_paging_next_cookie[8];
vs_pgeginfo_t g_paging_found[kSearchMax];
kfgr_result_t<vs_pgegsearchinfo_t> g_paging_next;

bool cookie_holds_state(const vs_cookie_t& c) {
  if (!c.cookie.cookie_val || c.cookie.cookie_len != 8 || g_search.generation == 0) return false;
  const uint32_t kind = get_u32(c.cookie.cookie_val, 0);
  return (kind == 8 || kind == 12) && get_u32(c.cookie.cookie_val, 4) == g_search.generation;
}

// Fills one result for a terminal of the download: 0 listed, 1 skipped, or a status.
uint32_t search_entry(const uint8_t* e, vs_pgeginfo_t& out) {
  out = {};
  PagingKey k;
  if (g_search.filter & 3) {
    Eg eg;
    if (uint32_t st = terminal_read(get_u32(e, 0), eg)) return st;
    if (uint32_t st = paging_key_get(eg + DBX__A04001_RAHMENNR_OFFSET, k)) return st;
  }
  if (k.found && (g_search.filter & 2)) {
    out.pgtyp = 3;
    number_copy(out.pgrnr, k.number);
  } else if (!k.found && (g_search.filter & 1)) {
    out.pgtyp = 1;
  } else {
    return 1;
  }
  out.pgtypmask = get_u32(e, 4) ? 1 : 3;
  vs_id_t egid{};
  std::memcpy(egid.id, e, 4);
  kfgr_result_t<vs_eginfo2_t> info = kfgr__vs_eginfo2_get(egid);
  if (!info.ok) return info.errorinfo.code;
  out.eginfo2 = info.value;
  return 0;
}

}  // namespace

kfgr_result_t<vs_cookie_t> kfgr__vs_pgegsearch_begin(unsigned int value) {
  kfgr_result_t<vs_cookie_t> r;
  if (++g_search.generation == 0) g_search.generation = 1;
  g_search.filter = value;
  g_search.first = true;
  g_search.last = 0;
  put_u32(g_paging_begin_cookie, 0, 8);
  put_u32(g_paging_begin_cookie, 4, g_search.generation);
  r.value.cookie.cookie_len = sizeof g_paging_begin_cookie;
  r.value.cookie.cookie_val = reinterpret_cast<char*>(g_paging_begin_cookie);
  return r;
}

kfgr_result_t<vs_pgegsearchinfo_t> kfgr__vs_pgegsearch_next(vs_cookie_t cookie, unsigned int value) {
  g_paging_next = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_paging_next, code), g_paging_next; };
  if (value > kCountLimit) return fail(kBadInput);
  if (!cookie_holds_state(cookie)) return fail(kProgramError);
  const uint32_t want = value < kSearchMax ? value : kSearchMax;
  uint32_t n = 0;
  static uint8_t block[12 + kSearchMax * 20];
  while (n < want) {
    std::memset(block, 0, sizeof block);
    platform::put_u16(block, 0, sizeof block);
    uint32_t v = dbv040__02_dld_eg_div1(g_search.first ? nullptr : &g_search.last, block,
                                        static_cast<int32_t>(want - n), g_search.first ? 0 : 1, kfgr::client());
    if (v == DBV_NOT_FOUND) break;
    // A failing download is reported, never taken for the end of the list; what this call
    // gathered before it is returned, and the next call starts after it.
    if (v != DBV_OK) {
      if (n == 0) return fail(kViewFailed);
      break;
    }
    const uint32_t got = get_u32(block, 4);
    if (got == 0) break;
    for (uint32_t i = 0; i < got && i < want - n; ++i) {
      const uint8_t* e = block + 12 + i * 20;
      if (e[13] != 24 && pages(e[14])) {
        uint32_t st = search_entry(e, g_paging_found[n]);
        if (st > 1) return fail(st);
        if (st == 0) ++n;
      }
      g_search.last = get_u32(e, 0);
      g_search.first = false;
    }
  }
  put_u32(g_paging_next_cookie, 0, 12);
  put_u32(g_paging_next_cookie, 4, g_search.generation);
  g_paging_next.value.cookie.cookie.cookie_len = sizeof g_paging_next_cookie;
  g_paging_next.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(g_paging_next_cookie);
  g_paging_next.value.pgeginfolist.vs_pgeginfolist_t_len = n;
  g_paging_next.value.pgeginfolist.vs_pgeginfolist_t_val = g_paging_found;
  return g_paging_next;
}
