// Keys of a parallel set. The set's keys are stored on its main record (type 24); each part shows
// a main-set key through a key record of its own at the same key number, linked to the main-set
// key by DBX__F04101_SW_PAR_TASTE. A function key of the set is the main record's function key,
// and the parts hold copies of its program at the same key number.
#include <algorithm>
#include <cstring>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "keys_internal.h"
#include "kfgr/helpers.h"
#include "kfgr/keys.h"
#include "platform/bytes.h"

using platform::get_u32;

namespace kfgr::keys {

namespace {

// A function key without program and label (what a position read by id gets on first use).
bool fkey_empty(const uint8_t f[DBX__R04401_F_TASTE_SIZE]) {
  char text[32];
  uint8_t font = 0;
  return f[DBX__A04401_PROG_LAENGE_OFFSET] == 0 && label_get(f + DBX__A04401_RAHMENNR_OFFSET, true, text, &font) == 0;
}

}  // namespace

bool set_positions(const uint8_t pos[5], SetPositions& out) {
  dbv_client_t* c = kfgr::client();
  std::memset(&out, 0, sizeof out);
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (dbv040__01_get_endgeraet(pos, eg, c) != DBV_OK || get_u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET) == 0)
    return false;
  kfgr_eg_part_table_t parts = {};
  std::memcpy(parts[0], pos, 4);
  if (kfgr_eg_parts_get(parts, c) < 2) return false;
  // The walk fills slot 0 only when it meets the main record.
  uint8_t main[DBX__R04001_ENDGERAET_SIZE];
  if (dbv040__01_get_endgeraet(parts[0], main, c) != DBV_OK || main[DBX__A04001_TYP_OFFSET] != 24) return false;
  static const uint8_t empty[4] = {};
  for (int i = 0; i < 6; ++i) {
    if (std::memcmp(parts[i], empty, 4) == 0) continue;
    out.used[i] = true;
    std::memcpy(out.at[i], parts[i], 4);
    out.at[i][4] = pos[4];
  }
  out.on_main = std::memcmp(pos, out.at[0], 4) == 0;
  return true;
}

uint32_t fresh_key_id() {
  dbv_client_t* c = kfgr::client();
  // Ids come from the short pool; one that still names a key or function key is skipped.
  for (int tries = 0; tries < 64; ++tries) {
    uint32_t candidate = kfgr_freie_nummer_take(KFGR_IDKIND_SHORT);
    if (!candidate) return 0;
    uint8_t probe[DBX__R04101_TASTE_SIZE];
    if (dbv041__01_get_taste_by_id(&candidate, probe, c) == DBV_NOT_FOUND &&
        dbv044__02_get_f_taste_by_id(&candidate, probe, c) == DBV_NOT_FOUND)
      return candidate;
  }
  return 0;
}

uint32_t mirror_ids(uint32_t main_id, std::vector<uint32_t>& out, std::vector<std::array<uint8_t, 5>>* positions) {
  dbv_client_t* c = kfgr::client();
  out.clear();
  if (positions) positions->clear();
  uint8_t t[DBX__R04101_TASTE_SIZE];
  uint32_t v = dbv041__01_get_taste_by_id(&main_id, t, c);
  if (v == DBV_NOT_FOUND) return 0;
  if (v != DBV_OK) return 11;
  if (get_u32(t, DBX__A04101_SW_PAR_TASTE_OFFSET) != main_id) return 0;
  SetPositions s;
  if (!set_positions(t + DBX__A04101_RAHMENNR_OFFSET, s) || !s.on_main) return 0;
  for (int i = 1; i < 6; ++i) {
    if (!s.used[i]) continue;
    uint8_t m[DBX__R04101_TASTE_SIZE];
    v = dbv041__01_get_taste(s.at[i], m, c);
    if (v == DBV_NOT_FOUND) continue;
    if (v != DBV_OK) return 11;
    const uint32_t id = get_u32(m, DBX__A04101_ID_OFFSET);
    if (id == main_id || get_u32(m, DBX__A04101_SW_PAR_TASTE_OFFSET) != main_id) continue;
    out.push_back(id);
    if (positions) positions->push_back({s.at[i][0], s.at[i][1], s.at[i][2], s.at[i][3], s.at[i][4]});
  }
  return 0;
}

uint32_t parts_show(const uint8_t* main_key, uint32_t turning, const std::vector<uint32_t>& copies, bool check_only) {
  dbv_client_t* c = kfgr::client();
  SetPositions s;
  if (!set_positions(main_key + DBX__A04101_RAHMENNR_OFFSET, s) || !s.on_main) return 0;
  const uint32_t main_id = get_u32(main_key, DBX__A04101_ID_OFFSET);
  for (int i = 1; i < 6; ++i) {
    if (!s.used[i]) continue;
    const uint8_t* at = s.at[i];
    uint8_t probe[DBX__R04101_TASTE_SIZE];
    uint32_t v = dbv041__01_get_taste(at, probe, c);
    if (v == DBV_OK) {
      // A key that shows this main-set key already is refreshed by the layout update; a key of
      // the part's own keeps its position.
      if (get_u32(probe, DBX__A04101_SW_PAR_TASTE_OFFSET) == main_id) continue;
      return 69;
    }
    if (v != DBV_NOT_FOUND) return 11;
    uint32_t id = 0;
    uint8_t f[DBX__R04401_F_TASTE_SIZE];
    v = dbv044__01_get_f_taste(at, f, c);
    if (v == DBV_OK) {
      id = get_u32(f, DBX__A04401_ID_OFFSET);
      // The function key being turned into this key, an empty one, or a copy of the set's
      // function key gives way; a programmed function key of the part's own does not.
      const bool copy = std::find(copies.begin(), copies.end(), id) != copies.end();
      if (id != turning && !copy && !fkey_empty(f)) return 69;
      if (check_only) continue;
      if (!kfgr_ftaste_delete(f)) return 25;
    } else if (v != DBV_NOT_FOUND) {
      return 11;
    }
    if (check_only) continue;
    if (!id) id = fresh_key_id();
    if (!id) return 11;
    uint8_t m[DBX__R04101_TASTE_SIZE];
    std::memcpy(m, main_key, sizeof m);
    platform::put_u32(m, DBX__A04101_ID_OFFSET, id);
    platform::put_u32(m, DBX__A04101_SW_PAR_TASTE_OFFSET, main_id);
    platform::put_u32(m, DBX__A04101_DP_TASTE_OFFSET, 0);
    m[DBX__A04101_PAR_EG_INDEX_OFFSET] = static_cast<uint8_t>('0' + i);
    std::memcpy(m + DBX__A04101_RAHMENNR_OFFSET, at, 5);
    v = dbv041__01_crt_taste(m, c);
    if (v == 4) return 69;
    if (v != DBV_OK) return 25;
  }
  return 0;
}

uint32_t set_fkeys(const uint8_t f[DBX__R04401_F_TASTE_SIZE], SetFkeys& out) {
  dbv_client_t* c = kfgr::client();
  out = SetFkeys{};
  SetPositions s;
  if (!set_positions(f + DBX__A04401_RAHMENNR_OFFSET, s)) return 0;
  out.on_main = s.on_main;
  std::array<uint8_t, DBX__R04401_F_TASTE_SIZE> main;
  uint32_t v = dbv044__01_get_f_taste(s.at[0], main.data(), c);
  if (v == DBV_NOT_FOUND) return 0;  // no function key of the set: f is the part's own
  if (v != DBV_OK) return 11;
  out.records.push_back(main);
  // An empty function key of the main record has only empty copies; a programmed function key
  // of a part beside it is the part's own.
  const bool main_empty = fkey_empty(main.data());
  for (int i = 1; i < 6; ++i) {
    if (!s.used[i]) continue;
    std::array<uint8_t, DBX__R04401_F_TASTE_SIZE> r;
    v = dbv044__01_get_f_taste(s.at[i], r.data(), c);
    if (v == DBV_NOT_FOUND) continue;
    if (v != DBV_OK) return 11;
    if (!main_empty || fkey_empty(r.data())) out.records.push_back(r);
  }
  const uint32_t id = get_u32(f, DBX__A04401_ID_OFFSET);
  for (const auto& r : out.records)
    if (get_u32(r.data(), DBX__A04401_ID_OFFSET) == id) out.member = true;
  return 0;
}

}  // namespace kfgr::keys
