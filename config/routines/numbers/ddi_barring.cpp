// Direct-dial-in barring groups of subscribers: set one, list them page by page.
#include <cstring>

#include "kfgr/transaction.h"
#include "numbers.h"

using namespace kfgr::num;

namespace {

// Writes the barring group of one subscriber number to its key or terminal, and lists subscribers
// with their groups in pages. A search runs begin, then next until a page is empty, then end. Its
// position travels in the cookie: phase at byte 0, filter mask at 4, group at 8, last key id at
// 12, last terminal at 16. key_phase walks the keys first, and terminal_phase takes over once they
// yield nothing, so no page mixes the two. Results point into the static g_cookie and g_entries,
// which later calls overwrite.
constexpr uint32_t kMaxEntries = 100;
uint8_t g_cookie[20];
vs_dwsptlninfo_t g_entries[kMaxEntries];

// Accepts 1 to 41 without 3-8, 34-38 and the values in the switch: 2 and 9 pass, 8 and 14 do not.
// The setter and key_phase share it, so both judge a key's terminal alike.
bool terminal_type_qualifies(uint32_t t) {
  if (t < 1 || t > 41) return false;
  if ((t >= 3 && t <= 8) || (t >= 34 && t <= 38)) return false;
  switch (t) {
    case 14: case 16: case 18: case 19: case 23: case 28: case 30: return false;
    default: return true;
  }
}

bool key_type_qualifies(uint32_t t) { return t == VS_TATYP_I || t == VS_TATYP_IX || t == VS_TATYP_EX; }

template <class T>
kfgr_result_t<T> fail(uint32_t code) {
  kfgr_result_t<T> r;
  kfgr_status_set_error(r, code);
  return r;
}

// Reads the sub-type just for the six hardware values in the table; others come back as stored.
// With hardware 9, sub-type 2 gives 33 and an unreadable one gives 9, while 22 falls back to 0.
uint32_t refined_hw(const uint8_t* eg) {
  uint8_t hw = eg[DBX__A04001_HW_EG_TYP_OFFSET], sub = 0;
  struct Row {
    uint8_t hw, s1, s2, s3, other;
  };
  static const Row rows[] = {{9, 30, 33, 36, 9},  {11, 29, 32, 35, 11}, {22, 22, 31, 34, 0},
                             {26, 26, 39, 42, 0}, {27, 37, 40, 43, 27}, {28, 38, 41, 44, 28}};
  for (const Row& r : rows)
    if (r.hw == hw) {
      bool has = subtype_of(eg + DBX__A04001_RAHMENNR_OFFSET, &sub);
      if (!has) sub = 0;
      return sub == 1 ? r.s1 : sub == 2 ? r.s2 : sub == 3 ? r.s3 : r.other;
    }
  return hw;
}

// The number needs no terminator, as rnr_key stops at width 4. Without a stored name the field is
// left untouched, so callers clear the entry first.
void set_name(vs_dwsptlninfo_t& e) {
  char name[17];
  if (name_of(rnr_key(1, e.tlnrnr.tlnrnr, 4).bytes, name)) std::memcpy(e.name.tlnname, name, 16);
}

// Keys after the last one looked at: 0 entries made (phase done when `*done`), or a status.
uint32_t key_phase(uint8_t* cookie, uint32_t n, uint32_t* made, bool* done) {
  const uint32_t mask = get_u32(cookie, 4), group = get_u32(cookie, 8);
  std::vector<uint8_t> block(12 + kMaxEntries * 16);
  *done = false;
  while (*made < n) {
    std::memset(block.data(), 0, 12);
    put_u16(block.data(), 0, static_cast<uint16_t>(block.size()));
    uint32_t after = get_u32(cookie, 12);
    bool from_start = (cookie[0] == 0);
    uint32_t res = dbv041__02_dld_get_taste_duwasp(&after, block.data(), static_cast<int32_t>(n - *made),
                                                   from_start ? 0 : 1, kfgr::client());
    uint32_t count = res == DBV_OK ? get_u32(block.data(), 4) : 0;
    if (res == DBV_NOT_FOUND || (res == DBV_OK && count == 0)) {
      *done = true;
      return 0;
    }
    if (res != DBV_OK) return 11;
    cookie[0] = 2;
    for (uint32_t i = 0; i < count && *made < n; ++i) {
      const uint8_t* k = block.data() + 12 + i * 16;
      // The cursor moves before the filters run, so a skipped key is not fetched again. When the
      // page fills in mid-block, the next call resumes behind the last key looked at.
      put_u32(cookie, 12, get_u32(k, 0));
      if (mask == 1 && k[15] != group) continue;
      uint32_t id = get_u32(k, 0);
      uint8_t t[DBX__R04101_TASTE_SIZE];
      if (dbv041__01_get_taste_by_id(&id, t, kfgr::client()) != DBV_OK) return 11;
      if (!key_type_qualifies(t[DBX__A04101_TYP_OFFSET])) continue;
      uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
      if (dbv040__01_get_endgeraet(t + DBX__A04101_RAHMENNR_OFFSET, eg, kfgr::client()) != DBV_OK) return 11;
      char first = static_cast<char>(t[DBX__A04101_TASTEN_RNR_OFFSET]);
      // A terminal with a parallel id counts only when its index is the character '1'. The digit
      // test also drops keys whose number is empty.
      if (!terminal_type_qualifies(eg[DBX__A04001_TYP_OFFSET]) ||
          (get_u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET) && eg[DBX__A04001_PAR_EG_INDEX_OFFSET] != '1') ||
          first < '0' || first > '9')
        continue;
      vs_dwsptlninfo_t& e = g_entries[(*made)++];
      // Entries are reused from page to page; without this reset an unnamed subscriber would show
      // an earlier name.
      e = vs_dwsptlninfo_t{};
      e.grnr = t[DBX__A04101_DUWA_SPERR_GRP_OFFSET];
      copy_digits(e.tlnrnr.tlnrnr, 4, t + DBX__A04101_TASTEN_RNR_OFFSET, 4);
      set_name(e);
      e.dwsptlntyp.tatyp = static_cast<vs_tatyp_t>(t[DBX__A04101_TYP_OFFSET]);
      e.dwsptlntyp.egtyp = static_cast<vs_egtyp_t>(eg[DBX__A04001_TYP_OFFSET]);
      e.dwsptlntyp.egtyphw = static_cast<vs_egtyphw_t>(refined_hw(eg));
    }
  }
  return 0;
}

uint32_t terminal_phase(uint8_t* cookie, uint32_t n, uint32_t* made) {
  const uint32_t mask = get_u32(cookie, 4), group = get_u32(cookie, 8);
  std::vector<uint8_t> block(12 + kMaxEntries * 16);
  while (*made < n) {
    std::memset(block.data(), 0, 12);
    put_u16(block.data(), 0, static_cast<uint16_t>(block.size()));
    uint32_t after = get_u32(cookie, 16);
    bool from_start = cookie[0] == 1;
    // Set before the read, so later calls continue behind the terminal at offset 16 instead of
    // starting over.
    cookie[0] = 3;
    uint32_t res = dbv040__03_dld_eg_duwasp(&after, block.data(), static_cast<int32_t>(n - *made),
                                            from_start ? 0 : 1, kfgr::client());
    uint32_t count = res == DBV_OK ? get_u32(block.data(), 4) : 0;
    if (res == DBV_NOT_FOUND || (res == DBV_OK && count == 0)) return 0;
    if (res != DBV_OK) return 11;
    for (uint32_t i = 0; i < count && *made < n; ++i) {
      const uint8_t* t = block.data() + 12 + i * 16;
      put_u32(cookie, 16, get_u32(t, 0));
      // The block elements already carry number, type, hardware and group at bytes 8, 13, 14 and
      // 15, so no terminal record is read.
      if ((mask == 1 && t[15] != group) || t[13] != VS_EGTYP_MSN) continue;
      vs_dwsptlninfo_t& e = g_entries[(*made)++];
      e = vs_dwsptlninfo_t{};
      e.grnr = t[15];
      copy_digits(e.tlnrnr.tlnrnr, 4, t + 8, 4);
      set_name(e);
      e.dwsptlntyp.egtyp = VS_EGTYP_MSN;
      e.dwsptlntyp.egtyphw = static_cast<vs_egtyphw_t>(t[14]);
    }
  }
  return 0;
}

}  // namespace

// Looks up the owner of an existing number and writes the group, at most 2, to it: kind 2 leads to
// a key, kind 1 to a terminal.
kfgr_result_t<vs_bool_t> kfgr__vs_dwsptlninfo_set(vs_dwsptlninfo_t info) {
  char number[5] = {};
  std::memcpy(number, info.tlnrnr.tlnrnr, len4(info.tlnrnr.tlnrnr));
  kfgr_rnp_check_t check;
  uint8_t kind = 0;
  // The order matters: kind is read only after answer 2, because the check fills its record just
  // for a number that exists.
  if (kfgr_rnp_check(check, number, 1, 0) != 2 ||
      ((kind = check.record[DBX__A09201_RNR_BEW_ERG_OFFSET]) != 1 && kind != 2))
    return fail<vs_bool_t>(12);
  if (number[0] < '0' || number[0] > '9') return fail<vs_bool_t>(11);
  const auto key = rnr_key(1, number, 4);
  uint8_t owner[12] = {};
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  uint8_t group = static_cast<uint8_t>(info.grnr);
  kfgr_transaction tx;
  if (!tx.active()) return fail<vs_bool_t>(kfgr_dbv_error_map(tx.begin_result()));
  if (kind == 2) {
    if (dbv092__05_get_rnr_ass_taste(key.bytes, owner, kfgr::client()) != DBV_OK) return fail<vs_bool_t>(11);
    if (!get_u32(owner, 0)) return fail<vs_bool_t>(12);
    uint8_t t[DBX__R04101_TASTE_SIZE];
    if (dbv041__01_get_taste(owner + 4, t, kfgr::client()) != DBV_OK) return fail<vs_bool_t>(11);
    if (!key_type_qualifies(t[DBX__A04101_TYP_OFFSET])) return fail<vs_bool_t>(12);
    if (dbv040__01_get_endgeraet(owner + 4, eg, kfgr::client()) != DBV_OK) return fail<vs_bool_t>(11);
    // The test uses the full info.grnr and not the narrowed group, since 258 would narrow to 2 and
    // pass.
    if (!terminal_type_qualifies(eg[DBX__A04001_TYP_OFFSET]) || info.grnr > 2) return fail<vs_bool_t>(12);
    if (kfgr_taste_attr_set_all(DBX__C04101_REACT, owner + 4, DBX__A04101_DUWA_SPERR_GRP, &group) != 0)
      return fail<vs_bool_t>(11);
  } else {
    if (dbv092__04_get_rnr_ass_eg(key.bytes, owner, kfgr::client()) != DBV_OK) return fail<vs_bool_t>(11);
    if (!get_u32(owner, 0)) return fail<vs_bool_t>(12);
    if (dbv040__01_get_endgeraet(owner + 4, eg, kfgr::client()) != DBV_OK) return fail<vs_bool_t>(11);
    if (eg[DBX__A04001_TYP_OFFSET] != VS_EGTYP_MSN || info.grnr > 2) return fail<vs_bool_t>(12);
    uint8_t k5[5] = {owner[4], owner[5], owner[6], owner[7], 0};
    if (kfgr_eg_attr_set_all(DBX__C04001_REAC, k5, DBX__A04001_DUWA_SPERR_GRP, &group, kfgr::client()) != 0)
      return fail<vs_bool_t>(11);
  }
  if (uint32_t res = tx.commit()) return fail<vs_bool_t>(kfgr_dbv_error_map(res));
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  return r;
}

// Zeroing the cookie sets phase 0, so the search starts with the keys. Length 16 leaves out the
// terminal cursor, which next supplies as zero.
kfgr_result_t<vs_cookie_t> kfgr__vs_dwsptlnsearch_begin(vs_dwsptlnsearchfilter_t filter) {
  kfgr_result_t<vs_cookie_t> r;
  std::memset(g_cookie, 0, sizeof(g_cookie));
  put_u32(g_cookie, 4, filter.dwsptlnsearchmask);
  put_u32(g_cookie, 8, filter.grnr);
  r.value.cookie.cookie_len = 16;
  r.value.cookie.cookie_val = reinterpret_cast<char*>(g_cookie);
  return r;
}

kfgr_result_t<vs_dwsptlninfolistinfo_t> kfgr__vs_dwsptlnsearch_next(vs_dwsptlnsearch_next_arg_t arg) {
  using R = vs_dwsptlninfolistinfo_t;
  const auto& c = arg.cookie.cookie;
  if (!c.cookie_val || (c.cookie_len != 16 && c.cookie_len != 20)) return fail<R>(27);
  if (arg.n > 1000) return fail<R>(12);
  // Up to 100 entries are honoured as asked; 101 to 1000 gives pages of 20.
  uint32_t n = arg.n > kMaxEntries ? 20 : arg.n;
  uint8_t cookie[20] = {};
  std::memcpy(cookie, c.cookie_val, c.cookie_len);
  uint32_t made = 0;
  if (cookie[0] > 3) return fail<R>(27);
  if (cookie[0] == 0 || cookie[0] == 2) {
    bool done = false;
    if (uint32_t code = key_phase(cookie, n, &made, &done)) return fail<R>(code);
    // An empty key page moves on to the terminals within the same call, so the caller does not
    // take it for the end of the list.
    if (made == 0) cookie[0] = 1;
  }
  if (made == 0 && (cookie[0] == 1 || cookie[0] == 3)) {
    if (uint32_t code = terminal_phase(cookie, n, &made)) return fail<R>(code);
  }
  // The work ran on a local copy, so a failed call leaves g_cookie at the previous position.
  std::memcpy(g_cookie, cookie, 20);
  kfgr_result_t<R> r;
  r.value.cookie.cookie.cookie_len = 20;
  r.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(g_cookie);
  r.value.dwsptlninfolist.vs_dwsptlninfolist_t_len = made;
  r.value.dwsptlninfolist.vs_dwsptlninfolist_t_val = made ? g_entries : nullptr;
  return r;
}

// There is nothing to release: the search state is the cookie itself and the buffers are static.
kfgr_result_t<vs_bool_t> kfgr__vs_dwsptlnsearch_end(vs_cookie_t) {
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  return r;
}
