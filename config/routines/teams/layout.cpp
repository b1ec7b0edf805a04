// The team key-layout engine: whether a terminal may join a team at given positions, the free
// keys its team keys and those of the other members go to, and (commit mode) the keys, their team
// links and the membership written together.
#include <algorithm>
#include <initializer_list>
#include <set>

#include "layout_internal.h"

using platform::get_u32;

namespace kfgr::teams {

bool in(uint32_t v, std::initializer_list<uint32_t> set) {
  return std::find(set.begin(), set.end(), v) != set.end();
}

namespace {

// The same eight types get 6 from kfgr_eg_taste_count_get, so a type added here has to be added
// there too, or the reserved positions and the key count disagree.
bool six_key_type(uint32_t hw) { return in(hw, {4, 22, 23, 26, 31, 34, 39, 42}); }

}  // namespace

bool eight_key_type(uint32_t hw) { return in(hw, {5, 11, 24, 27, 29, 32, 35, 37, 40, 43}); }

// Six-key types are split between classes 3 and 6, eight-key types between 4 and 7. Apart from 0,
// the types with a class are exactly those with a nonzero key count.
uint32_t hw_class(uint32_t hw) {
  if (hw == 0) return 0;
  if (hw == 2) return 1;
  if (hw == 3) return 2;
  if (in(hw, {4, 22, 31, 34})) return 3;
  if (in(hw, {5, 11, 29, 32, 35})) return 4;
  if (in(hw, {6, 9, 12, 17, 18, 21, 30, 33, 36})) return 5;
  if (in(hw, {23, 26, 39, 42})) return 6;
  if (in(hw, {24, 27, 37, 40, 43})) return 7;
  if (in(hw, {25, 28, 38, 41, 44})) return 8;
  return kNoClass;
}

// Positions no team key may take. Types 2 and 3 reserve none, and the last list has to cover the
// same types that reach the position 10 rule in start_shift.
bool position_reserved(uint32_t hw, uint32_t pos) {
  if (six_key_type(hw)) return pos >= 2 && pos <= 4;
  if (eight_key_type(hw)) return pos == 4;
  if (in(hw, {6, 9, 12, 17, 18, 21, 25, 28, 30, 33, 36, 38, 41, 44})) return pos == 10;
  return false;
}

// Moves a wanted start past the reserved positions. Kind 1 moves only a start that lies on one;
// the other kinds count as if the reserved positions did not exist, so every start from there on
// moves. On a six-key type, start 5 stays 5 for kind 1 but becomes 8 for kind 2.
uint32_t start_shift(uint32_t kind, uint32_t hw, uint32_t a) {
  if (six_key_type(hw)) {
    if (kind == 1) return a >= 2 && a <= 4 ? a + 3 : a;
    return a >= 2 ? a + 3 : a;
  }
  if (eight_key_type(hw)) {
    if (kind == 1) return a == 4 ? 5 : a;
    return a >= 4 ? a + 1 : a;
  }
  if (hw < 4 || hw > 44 || in(hw, {7, 8, 10, 13, 14, 15, 16, 19, 20})) return a;
  if (kind == 1) return a == 10 ? 11 : a;
  return a >= 10 ? a + 1 : a;
}

// An unreadable terminal gives 0, the same as an unmarked one; free_taste_find then applies its
// feature test.
uint32_t console_mark(uint32_t egid) {
  uint8_t eg[kEg];
  if (dbv040__01_get_endgeraet_by_id(&egid, eg, client()) != DBV_OK) return 0;
  return eg[DBX__A04001_VTEL_KENNZEICHEN_OFFSET];
}

namespace {

// The key or function key at a position of a terminal, its function key made first when
// `create` is set: 0 with the key (typ 0 and taid 0 for an empty position), or a status.
uint32_t key_at(const vs_eginfo2_t& m, uint32_t pos, bool create, vs_tainfo2_t& out, uint8_t& record_type) {
  out = vs_tainfo2_t{};
  record_type = 0;
  uint32_t egid = id_of(m.egid);
  uint8_t eg[kEg];
  if (dbv040__01_get_endgeraet_by_id(&egid, eg, client()) != DBV_OK) return codes::kViewFailed;
  // The lookup key is four bytes from the terminal record plus the position in one byte, which is
  // why positions must not exceed 255.
  uint8_t at[5];
  std::memcpy(at, eg + DBX__A04001_RAHMENNR_OFFSET, 4);
  at[4] = static_cast<uint8_t>(pos);
  uint8_t f[DBX__R04401_F_TASTE_SIZE];
  uint8_t t[kTaste];
  uint32_t taid = 0;
  if (dbv044__01_get_f_taste(at, f, client()) == DBV_OK) {
    taid = get_u32(f, DBX__A04401_ID_OFFSET);
    record_type = 9;
  } else if (dbv041__01_get_taste(at, t, client()) == DBV_OK) {
    taid = get_u32(t, DBX__A04101_ID_OFFSET);
    record_type = t[DBX__A04101_TYP_OFFSET];
    // Key records the key family does not read (key 0 and its kin) are never team keys.
    if (record_type > 8) return 0;
  } else if (create) {
    kfgr_result_t<vs_id_t> made = kfgr__vs_taid_get({m.egid, pos});
    if (!made.ok) return made.errorinfo.code;
    taid = id_of(made.value);
    record_type = 9;
  } else {
    // Without `create` nothing is written: the empty position is described by terminal and
    // position alone, and record_type stays 0, which the caller takes as free.
    out.egid = m.egid;
    out.pos = pos;
    return 0;
  }
  kfgr_result_t<vs_tainfo2_t> k = kfgr__vs_tainfo2_get(make_id(taid));
  if (!k.ok) return k.errorinfo.code;
  out = k.value;
  return 0;
}

}  // namespace

// Finds the first usable position from `start` on. Running out of positions is not an error: the
// result is 0 with `found` false, while a nonzero result is a status. `claimed` holds positions
// without their terminal, so one set serves one terminal only.
uint32_t free_taste_find(Search& st, uint32_t kind, uint32_t start, const vs_eginfo2_t& m, bool create,
                         std::set<uint32_t>& claimed, Placed& out, bool& found) {
  found = false;
  out = Placed{};
  const uint32_t hw = static_cast<uint32_t>(m.egtyphw);
  uint32_t a = start;
  // Once a start has really been moved, st.f stops later calls with the same state from shifting
  // again.
  if (!st.f) {
    uint32_t shifted = start_shift(kind, hw, a);
    if (shifted != a) st.f = true;
    a = shifted;
  }
  const uint32_t count = kfgr_eg_taste_count_get(m);
  const uint32_t mark = console_mark(id_of(m.egid));
  for (uint32_t steps = 0, pos = a; steps < count && pos <= 255; ++steps, ++pos) {
    if (position_reserved(hw, pos) || claimed.count(pos)) continue;
    vs_tainfo2_t k;
    uint8_t record_type = 0;
    if (uint32_t e = key_at(m, pos, create, k, record_type)) return e;
    // Types 1 to 8 are keys already in use. Only an empty position (0) or a function key (9)
    // passes both tests.
    if (record_type >= 1 && record_type <= 8) continue;
    if (record_type > 9) continue;
    if (mark == 2 || mark == 3) {
      if (pos >= 7 && pos <= 11) continue;
    } else if (mark == 4) {
      if (pos >= 7 && pos <= 10) continue;
    } else {
      // A function key carrying lm 128 or 132 is left alone; other contents are given up to the
      // team key.
      bool kept_feature = false;
      for (uint32_t i = 0; i < k.ftaattr.infolist.vs_talminfo2list_t_len; ++i) {
        const uint32_t lm = k.ftaattr.infolist.vs_talminfo2list_t_val[i].lm;
        kept_feature |= lm == 128 || lm == 132;
      }
      if (kept_feature) continue;
    }
    // Counts the positions skipped after the shift, not the shift itself: start 4 moved to 5 with
    // a key found at 7 adds 2.
    st.s += pos - a;
    out.info = k;
    // The team key replaces whatever program the function key had.
    out.info.ftaattr = vs_fkttaattr2_t{};
    out.info.talabel = vs_talabel_t{};
    // Without `create` the database does not change, so this entry alone keeps the next search off
    // the position.
    claimed.insert(pos);
    found = true;
    return 0;
  }
  return 0;
}

}  // namespace kfgr::teams

using namespace kfgr::teams;
namespace codes = kfgr::codes;

uint32_t kfgr_eg_taste_count_get(const vs_eginfo2_t& eg) {
  const uint32_t hw = static_cast<uint32_t>(eg.egtyphw);
  if (hw == 2) return 10;
  if (in(hw, {3, 6, 9, 12, 17, 18, 21, 30, 33, 36})) return 39;
  if (in(hw, {4, 22, 23, 26, 31, 34, 39, 42})) return 6;
  if (in(hw, {5, 11, 24, 27, 29, 32, 35, 37, 40, 43})) return 8;
  if (in(hw, {25, 28, 38, 41, 44})) return 59;
  return 0;
}

uint32_t kfgr_eg_team_suit_check(const vs_eginfo2_t& eg) {
  if (!in(static_cast<uint32_t>(eg.egtyp), {1, 20, 24, 26, 31, 32, 39})) return KFGR_TEAMCAP_TYPE;
  const uint32_t hw = static_cast<uint32_t>(eg.egtyphw);
  // Accepts exactly the types for which kfgr_eg_taste_count_get returns a nonzero count; keep the
  // two in step.
  if (!((hw >= 2 && hw <= 6) || hw == 9 || hw == 11 || hw == 12 || hw == 17 || hw == 18 || (hw >= 21 && hw <= 44)))
    return KFGR_TEAMCAP_HW_TYPE;
  return KFGR_TEAMCAP_FITS;
}

kfgr_result_t<uint32_t> kfgr_team_pos_max_get(uint32_t kind) {
  kfgr_result_t<uint32_t> r;
  switch (kind) {
    case 0: return kfgr_status_set_error(r, 24), r;
    case 1: r.value = 6; return r;
    case 2: case 3: case 4: r.value = 30; return r;
    case 5: r.value = 16; return r;
    default: return kfgr_status_set_error(r, codes::kBadInput), r;
  }
}

kfgr_result_t<uint32_t> kfgr_eg_team_capacity_check(const vs_eginfo2_t& eg, uint32_t members, uint32_t numbers,
                                                    uint32_t kind) {
  kfgr_result_t<uint32_t> r;
  uint32_t c = 0, b = 0;
  // Keys needed are c per member plus b for the whole team. Kind 4 with 5 members and 3 numbers
  // needs 5 + 3 = 8, and exactly 8 free keys still fit. An unlisted kind needs none.
  switch (kind) {
    case 1: c = 2; break;
    case 2: b = numbers; break;
    case 3: c = 1; break;
    case 4: c = 1; b = numbers; break;
    case 5: c = 1; b = 10; break;
    default: break;
  }
  kfgr_result_t<uint32_t> free = free_key_count(eg);
  if (!free.ok) return free;
  r.value = c * members + b > free.value ? KFGR_TEAMCAP_NO_KEYS : KFGR_TEAMCAP_FITS;
  return r;
}

namespace kfgr::teams {

kfgr_result_t<uint32_t> free_key_count(const vs_eginfo2_t& eg) {
  kfgr_result_t<uint32_t> r;
  uint32_t egid = id_of(eg.egid);
  uint8_t rec[kEg];
  if (dbv040__01_get_endgeraet_by_id(&egid, rec, client()) != DBV_OK) return kfgr_status_set_error(r, codes::kViewFailed), r;
  const int32_t records = terminal_key_records(rec + DBX__A04001_RAHMENNR_OFFSET);
  if (records < 0) return kfgr_status_set_error(r, codes::kViewFailed), r;
  const int32_t count = static_cast<int32_t>(kfgr_eg_taste_count_get(eg));
  // One record is left out of the used keys: 39 positions with 5 records leave 39 - 4 = 35.
  const int32_t free = count - (records - 1);
  r.value = static_cast<uint32_t>(free < 0 ? count : free);
  return r;
}

}  // namespace kfgr::teams
