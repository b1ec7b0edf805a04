// Terminal parts (parallel connections) and keys: walking the ring of a terminal's parts and
// writing settings on all of them.
#include <cstring>
#include <utility>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "platform/bytes.h"
#include "records.h"

namespace {

using platform::get_u32;
constexpr size_t kPartsEg = DBX__R04001_ENDGERAET_SIZE;
constexpr size_t kPartsKey = DBX__A04001_RAHMENNR_OFFSET;  // the 4 key bytes

// Summary layout.
constexpr size_t S_KEY = 0, S_ID = 4, S_PAR_ID = 8, S_INDEX = 12, S_TYP = 13, S_HW = 14, S_OPTION = 16,
                 S_BAUD = 20, S_MARKS = 24;
// Record bytes carried as marks and settings, in summary order from S_MARKS.
constexpr uint8_t kMarkBytes[] = {89, 95, 97, 98, 99, 100, 101, 102, 103, 106, 107, 108,
                                  109, 110, 114, 115, 118, 119, 120, 121, 131, 132};
static_assert(S_MARKS + sizeof(kMarkBytes) <= 48, "summary size");

// Walks the ring from a record; calls f(record) for each record, at most six.
template <class F>
uint32_t walk_ring(const uint8_t* first, F f) {
  uint8_t rec[kPartsEg];
  std::memcpy(rec, first, kPartsEg);
  uint32_t start = get_u32(first, DBX__A04001_ID_OFFSET);
  uint32_t visited = 0;
  for (;;) {
    ++visited;
    if (!f(rec)) break;
    uint32_t next = get_u32(rec, DBX__A04001_PARALLEL_EG_ID_OFFSET);
    if (next == 0 || next == start || visited == 6) break;
    if (dbv040__01_get_endgeraet_by_id(&next, rec, kfgr::client()) != DBV_OK) break;
  }
  return visited;
}

}  // namespace

void kfgr_noop() {}

uint32_t kfgr_eg_parts_get(kfgr_eg_part_table_t& parts, dbv_client_t*) {
  for (int i = 1; i < 6; ++i) std::memset(parts[i], 0, 5);
  uint8_t rec[kPartsEg];
  if (dbv040__01_get_endgeraet(parts[0], rec, kfgr::client()) != DBV_OK) return 0;
  uint32_t found = 0;
  walk_ring(rec, [&](const uint8_t* r) {
    uint8_t code = r[DBX__A04001_PAR_EG_INDEX_OFFSET];
    if (code >= '0' && code <= '5') std::memcpy(parts[code - '0'], r + kPartsKey, 4);
    ++found;
    return true;
  });
  return found;
}

uint32_t kfgr_eg_parts_read(const uint8_t key[4], uint8_t part, uint8_t (*summaries)[48], dbv_client_t*) {
  uint8_t k[4] = {key[0], key[1], key[2], part};
  uint8_t rec[kPartsEg];
  if (dbv040__01_get_endgeraet(k, rec, kfgr::client()) != DBV_OK) return 0;
  return walk_ring(rec, [&](const uint8_t* r) {
    uint8_t code = r[DBX__A04001_PAR_EG_INDEX_OFFSET];
    bool valid = code >= '0' && code <= '5';
    if (summaries) kfgr_endg_summary_get(summaries[valid ? code - '0' : 0], r);
    return valid;
  });
}

uint32_t kfgr_eg_master_id_get(uint8_t key[4]) {
  kfgr_eg_part_table_t parts = {};
  std::memcpy(parts[0], key, 4);
  if (kfgr_eg_parts_get(parts, kfgr::client()) > 1) std::memcpy(key, parts[0], 4);
  return 1;
}

void kfgr_endg_summary_get(uint8_t s[48], const uint8_t rec[180]) {
  std::memset(s, 0, 48);
  std::memcpy(s + S_KEY, rec + kPartsKey, 4);
  std::memcpy(s + S_ID, rec + DBX__A04001_ID_OFFSET, 4);
  std::memcpy(s + S_PAR_ID, rec + DBX__A04001_PARALLEL_EG_ID_OFFSET, 4);
  s[S_INDEX] = rec[DBX__A04001_PAR_EG_INDEX_OFFSET];
  s[S_TYP] = rec[DBX__A04001_TYP_OFFSET];
  s[S_HW] = rec[DBX__A04001_HW_EG_TYP_OFFSET];
  std::memcpy(s + S_OPTION, rec + DBX__A04001_BEISTELLUNG_SOLL_OFFSET, 2);
  std::memcpy(s + S_BAUD, rec + DBX__A04001_BAUD_RATE_OFFSET, 4);
  for (size_t i = 0; i < sizeof(kMarkBytes); ++i) s[S_MARKS + i] = rec[kMarkBytes[i]];
}

void kfgr_endg_summary_put(uint8_t rec[180], const uint8_t s[48], uint32_t flag) {
  std::memcpy(rec + kPartsKey, s + S_KEY, 4);
  std::memcpy(rec + DBX__A04001_ID_OFFSET, s + S_ID, 4);
  std::memcpy(rec + DBX__A04001_PARALLEL_EG_ID_OFFSET, s + S_PAR_ID, 4);
  rec[DBX__A04001_PAR_EG_INDEX_OFFSET] = s[S_INDEX];
  rec[DBX__A04001_TYP_OFFSET] = s[S_TYP];
  rec[DBX__A04001_HW_EG_TYP_OFFSET] = s[S_HW];
  std::memcpy(rec + DBX__A04001_BEISTELLUNG_SOLL_OFFSET, s + S_OPTION, 2);
  if (flag) {
    for (size_t i = 0; i < sizeof(kMarkBytes); ++i) rec[kMarkBytes[i]] = s[S_MARKS + i];
    std::memcpy(rec + DBX__A04001_BAUD_RATE_OFFSET, s + S_BAUD, 4);
  } else {
    for (size_t at : {95, 131, 155, 156}) rec[at] = 0;
    std::memset(rec + DBX__A04001_BETR_ADAPTER_OFFSET, 0, 4);
  }
}

uint32_t kfgr_endg_chain_update(const uint8_t key[4], const uint8_t record[180]) {
  if (uint32_t r = dbv040__01_set_endgeraet(key, record, kfgr::client())) return r;
  uint32_t start = get_u32(record, DBX__A04001_ID_OFFSET);
  uint32_t next = get_u32(record, DBX__A04001_PARALLEL_EG_ID_OFFSET);
  for (int i = 1; i < 6 && next != 0 && next != start; ++i) {
    uint8_t part[kPartsEg];
    if (uint32_t r = dbv040__01_get_endgeraet_by_id(&next, part, kfgr::client())) return r;
    uint8_t merged[kPartsEg];
    std::memcpy(merged, record, kPartsEg);
    // Each part keeps who it is: id, ring link, part code, type, number and position.
    for (auto [at, n] : {std::pair<size_t, size_t>{DBX__A04001_ID_OFFSET, 8},
                         {DBX__A04001_PAR_EG_INDEX_OFFSET, 1},
                         {DBX__A04001_TYP_OFFSET, 1},
                         {DBX__A04001_HW_EG_TYP_OFFSET, 1},
                         {kPartsKey, 4}})
      std::memcpy(merged + at, part + at, n);
    if (uint32_t r = dbv040__01_set_endgeraet(part + kPartsKey, merged, kfgr::client())) return r;
    next = get_u32(part, DBX__A04001_PARALLEL_EG_ID_OFFSET);
  }
  return 0;
}

uint32_t kfgr_eg_attr_set_all(uint32_t key_field, const uint8_t key[5], uint32_t field, const void* value,
                              dbv_client_t* client, uint32_t width) {
  kfgr_eg_part_table_t parts = {};
  std::memcpy(parts[0], key, 4);
  if (kfgr_eg_parts_get(parts, client) == 0) return 13;
  static const uint8_t empty[5] = {};
  for (auto& p : parts) {
    if (std::memcmp(p, empty, 4) == 0) continue;
    if (uint32_t r = dbv000__01_gen_set_one_attr(key_field, 4, p, field, width, value, 40, 98, 0, client)) return r;
  }
  return 0;
}

uint32_t kfgr_eg_taste_pos_list(const uint8_t key[4], uint8_t* numbers, uint32_t* count) {
  // The terminal at 4, then the triples of its keys (184) and function keys (196), the key
  // numbers from 208: room for 40 key numbers and no function-key numbers.
  constexpr size_t kNumbers = 208, kMax = 40;
  uint8_t block[kNumbers + kMax] = {};
  platform::put_u16(block, 0, sizeof(block));
  *count = 0;
  if (dbv040__01_get_endg_ass_taste(key, block, kfgr::client()) != DBV_OK) return 0;
  uint32_t n = get_u32(block, 188);
  std::memcpy(numbers, block + kNumbers, n);
  *count = n;
  return 1;
}

uint32_t kfgr_eg_first_rnr_get(const uint8_t key[4], uint8_t position[5]) {
  uint8_t rec[kPartsEg];
  if (dbv040__01_get_endgeraet(key, rec, kfgr::client()) != DBV_OK) return 0;
  char number[9] = {};
  std::memcpy(number, rec + DBX__A04001_RNR_OFFSET, strnlen(reinterpret_cast<char*>(rec + DBX__A04001_RNR_OFFSET), 5));
  // Found word at 0, the key's position at 4.
  uint8_t owner[12] = {};
  if (dbv092__05_get_rnr_ass_taste(kfgr::rec::RnrKey(1, number).bytes, owner, kfgr::client()) != DBV_OK ||
      !get_u32(owner, 0))
    return 0;
  std::memcpy(position, owner + 4, 5);
  return 1;
}

uint32_t kfgr_taste_master_id_get(uint32_t key_id) {
  uint8_t taste[DBX__R04101_TASTE_SIZE];
  if (dbv041__01_get_taste_by_id(&key_id, taste, kfgr::client()) != DBV_OK) return key_id;
  uint32_t main_key = get_u32(taste, DBX__A04101_SW_PAR_TASTE_OFFSET);
  if (main_key == 0) return key_id;
  kfgr_eg_part_table_t parts = {};
  std::memcpy(parts[0], taste + DBX__A04101_RAHMENNR_OFFSET, 4);
  return kfgr_eg_parts_get(parts, kfgr::client()) > 2 ? main_key : key_id;
}

uint32_t kfgr_taste_set_all(const uint8_t position[5], const uint8_t record[96], dbv_client_t* client) {
  if (get_u32(record, DBX__A04101_SW_PAR_TASTE_OFFSET) == 0)
    return dbv041__01_set_taste(position, record, kfgr::client());
  kfgr_eg_part_table_t parts = {};
  std::memcpy(parts[0], position, 4);
  if (kfgr_eg_parts_get(parts, client) == 0) return DBV_NOT_FOUND;
  static const uint8_t empty[5] = {};
  for (auto& p : parts) {
    if (std::memcmp(p, empty, 4) == 0) continue;
    uint8_t at[5] = {p[0], p[1], p[2], p[3], position[4]};
    uint8_t own[DBX__R04101_TASTE_SIZE];
    if (dbv041__01_get_taste(at, own, kfgr::client()) != DBV_OK) continue;  // this part has no such key
    uint8_t merged[DBX__R04101_TASTE_SIZE];
    std::memcpy(merged, record, sizeof(merged));
    for (auto [off, n] : {std::pair<size_t, size_t>{DBX__A04101_ID_OFFSET, 4},
                          {DBX__A04101_SW_PAR_TASTE_OFFSET, 4},
                          {DBX__A04101_DP_TASTE_OFFSET, 4},
                          {DBX__A04101_RUF_REF_OFFSET, 2},
                          {DBX__A04101_BEL_REF_OFFSET, 2},
                          {DBX__A04101_PAR_EG_INDEX_OFFSET, 1},
                          {DBX__A04101_RAHMENNR_OFFSET, 5}})
      std::memcpy(merged + off, own + off, n);
    if (uint32_t r = dbv041__01_set_taste(at, merged, kfgr::client())) return r;
  }
  return 0;
}

uint32_t kfgr_taste_attr_set_all(uint32_t key_field, const void* key, uint32_t field, const void* value,
                                 uint32_t width) {
  uint8_t taste[DBX__R04101_TASTE_SIZE];
  uint32_t res = key_field == DBX__A04101_ID ? dbv041__01_get_taste_by_id(key, taste, kfgr::client())
                                             : dbv041__01_get_taste(key, taste, kfgr::client());
  if (res != DBV_OK) return res;
  uint8_t number = taste[DBX__A04101_TASTEN_NR_OFFSET];
  kfgr_eg_part_table_t parts = {};
  std::memcpy(parts[0], taste + DBX__A04101_RAHMENNR_OFFSET, 4);
  if (kfgr_eg_parts_get(parts, kfgr::client()) == 0) std::memcpy(parts[0], taste + DBX__A04101_RAHMENNR_OFFSET, 4);
  static const uint8_t empty[5] = {};
  for (auto& p : parts) {
    if (std::memcmp(p, empty, 4) == 0) continue;
    uint8_t at[5] = {p[0], p[1], p[2], p[3], number};
    uint8_t own[DBX__R04101_TASTE_SIZE];
    if (dbv041__01_get_taste(at, own, kfgr::client()) != DBV_OK) continue;
    if (uint32_t r = dbv000__01_gen_set_one_attr(DBX__C04101_REACT, 5, at, field, width, value, 41, 98, 0,
                                                 kfgr::client()))
      return r;
  }
  return 0;
}

uint32_t kfgr_taste_rnr_get(const uint8_t position[5], kfgr_taste_rnr_t& out, dbv_client_t*) {
  std::memset(&out, 0, sizeof(out));
  uint8_t taste[DBX__R04101_TASTE_SIZE];
  if (uint32_t r = dbv041__01_get_taste(position, taste, kfgr::client())) return r;
  uint8_t at[5];
  std::memcpy(at, position, 5);
  uint32_t main_key = get_u32(taste, DBX__A04101_SW_PAR_TASTE_OFFSET);
  if (main_key && dbv041__01_get_taste_by_id(&main_key, taste, kfgr::client()) == DBV_OK)
    std::memcpy(at, taste + DBX__A04101_RAHMENNR_OFFSET, 5);
  // The key at 4, the triple of its numbers at 100 (delivered at 104) and the numbers from 112.
  // A key carries its number once per digit-evaluation group: the first internal one counts.
  constexpr size_t kFirst = 112, kRoom = 16;
  uint8_t block[kFirst + kRoom * DBX__R09201_RNR_SIZE] = {};
  platform::put_u16(block, 0, sizeof(block));
  if (uint32_t r = dbv041__01_get_taste_ass_rnr(at, block, kfgr::client())) return r;
  uint32_t delivered = get_u32(block, 104);
  for (uint32_t i = 0; i < delivered && i < kRoom; ++i) {
    const uint8_t* rnr = block + get_u32(block, 108) + i * DBX__R09201_RNR_SIZE;
    uint8_t group = rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET];
    if (group < 1 || group > 4) continue;
    out.group = group;
    std::memcpy(out.number, rnr + DBX__A09201_RNR_OFFSET, 9);
    return 0;
  }
  return 2;
}
