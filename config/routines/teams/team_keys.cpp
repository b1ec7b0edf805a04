// Team keys leaving a telephone: a team key emptied back to a function key with its id, and the
// personal key moved to the position a team layout wants it at.
#include "teams_internal.h"

using platform::get_u32;
using platform::put_u32;

namespace kfgr::teams {

namespace {

// Default-image cells of a new function key.
constexpr size_t kImageFkeyProgLock = 3563;
constexpr size_t kImageFkeyServiceMark = 3564;

// The numbers linked to a key, as {group, 9 characters} number keys.
uint32_t key_numbers(const uint8_t pos[5], std::vector<rec::RnrKey>& out) {
  out.clear();
  // The key at 4, the triple of its numbers at 100 (delivered at 104), the numbers from 112.
  constexpr size_t kFirst = 112, kMax = 16;
  uint8_t block[kFirst + kMax * DBX__R09201_RNR_SIZE] = {};
  platform::put_u16(block, 0, sizeof(block));
  if (dbv041__01_get_taste_ass_rnr(pos, block, client()) != DBV_OK) return codes::kViewFailed;
  const uint32_t delivered = get_u32(block, 104);
  for (uint32_t i = 0; i < delivered && i < kMax; ++i) {
    const uint8_t* rnr = block + kFirst + i * DBX__R09201_RNR_SIZE;
    out.emplace_back(rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET],
                     reinterpret_cast<const char*>(rnr + DBX__A09201_RNR_OFFSET));
  }
  return 0;
}

// An empty function key with the given id at a position.
uint32_t empty_fkey_create(uint32_t id, const uint8_t pos[5]) {
  uint8_t f[DBX__R04401_F_TASTE_SIZE] = {};
  put_u32(f, DBX__A04401_ID_OFFSET, id);
  std::memcpy(f + DBX__A04401_RAHMENNR_OFFSET, pos, 5);
  f[DBX__A04401_PROG_SPERRE_OFFSET] = kfgr_default_u8(kImageFkeyProgLock);
  f[DBX__A04401_SERVICE_ANFO_OFFSET] = kfgr_default_u8(kImageFkeyServiceMark);
  return dbv044__01_crt_f_taste(f, client()) == DBV_OK ? 0 : codes::kViewFailed;
}

}  // namespace

uint32_t key_clear(uint32_t taid) {
  // The key family's emptying: numbers with their names and tables, groups, call-distribution
  // entries, label; an empty function key with the same id takes the key's place.
  // The key may be out of its team already; any other failure fails the call.
  const uint32_t res = dbv041__04_disc_tasteid_fr_team(&taid, client());
  if (res != DBV_OK && res != DBV_NOT_FOUND && res != DBV_NOT_CONNECTED) return codes::kViewFailed;
  kfgr_result_t<kfgr_none_t> r = kfgr_taste_clear_all(kfgr_taste_master_id_get(taid));
  return r.ok ? 0 : r.errorinfo.code;
}

bool personal_key_movable(uint32_t taid) {
  dbv_client_t* c = client();
  uint8_t t[kTaste];
  if (dbv041__01_get_taste_by_id(&taid, t, c) != DBV_OK) return false;
  const uint8_t* pos = t + DBX__A04101_RAHMENNR_OFFSET;
  std::vector<uint8_t> entries(250 * 12);
  uint32_t count = 0;
  if (!kfgr_taste_sastln_list(pos, entries.data(), &count) || count) return false;
  uint8_t pickup[12] = {};
  if (kfgr_taste_pgrp_get(taid, pickup, c) != DBV_OK || get_u32(pickup, 0)) return false;
  uint8_t mfs[4 + DBX__R06401_MEHRFACH_SCHALTG_SIZE] = {};
  const uint32_t v = dbv041__02_get_taste_ass_mfs(pos, mfs, c);
  return v == DBV_NOT_FOUND || (v == DBV_OK && get_u32(mfs, 0) == 0);
}

uint32_t personal_key_move(uint32_t from_taid, uint32_t to_taid) {
  dbv_client_t* c = client();
  uint8_t t[kTaste];
  if (dbv041__01_get_taste_by_id(&from_taid, t, c) != DBV_OK) return codes::kViewFailed;
  uint8_t from[5];
  std::memcpy(from, t + DBX__A04101_RAHMENNR_OFFSET, 5);
  uint8_t f[DBX__R04401_F_TASTE_SIZE];
  if (dbv044__02_get_f_taste_by_id(&to_taid, f, c) != DBV_OK) return codes::kBadInput;
  uint8_t to[5];
  std::memcpy(to, f + DBX__A04401_RAHMENNR_OFFSET, 5);
  if (std::memcmp(from, to, 4) != 0) return codes::kBadInput;
  std::vector<rec::RnrKey> numbers;
  if (uint32_t e = key_numbers(from, numbers)) return e;
  for (const rec::RnrKey& k : numbers)
    if (dbv092__01_disc_rnr_from_taste(k.bytes, c) != DBV_OK) return codes::kViewFailed;
  if (uint32_t l = dbv042__01_del_beschriftung(from, c); l != DBV_OK && l != DBV_NOT_FOUND) return codes::kViewFailed;
  if (dbv041__01_del_taste(from, c) != DBV_OK) return codes::kViewFailed;
  if (uint32_t e = empty_fkey_create(from_taid, from)) return e;
  if (!kfgr_ftaste_delete(f)) return codes::kViewFailed;
  // The personal key at its new place: the same settings under the position's own id.
  put_u32(t, DBX__A04101_ID_OFFSET, to_taid);
  platform::put_u16(t, DBX__A04101_RUF_REF_OFFSET, static_cast<uint16_t>(to_taid));
  platform::put_u16(t, DBX__A04101_BEL_REF_OFFSET, static_cast<uint16_t>(to_taid));
  std::memcpy(t + DBX__A04101_RAHMENNR_OFFSET, to, 5);
  if (dbv041__01_crt_taste(t, c) != DBV_OK) return codes::kViewFailed;
  for (const rec::RnrKey& k : numbers)
    if (dbv092__01_conn_rnr_to_taste(k.bytes, to, c) != DBV_OK) return codes::kViewFailed;
  return 0;
}

void NumberTableSync::touch(const char number[4]) {
  std::array<char, 5> n{};
  std::memcpy(n.data(), number, strnlen(number, 4));
  if (n[0]) numbers_.push_back(n);
}

NumberTableSync::~NumberTableSync() {
  if (done_) return;
  for (const auto& n : numbers_) {
    char k[9] = {};
    std::memcpy(k, n.data(), 4);
    uint8_t owner[12] = {};
    const uint32_t v = dbv092__05_get_rnr_ass_taste(rec::RnrKey(1, k).bytes, owner, client());
    uint32_t type = 0;
    if (v == DBV_OK && get_u32(owner, 0)) {
      uint8_t t[kTaste];
      if (dbv041__01_get_taste(owner + 4, t, client()) != DBV_OK) continue;
      type = t[DBX__A04101_TYP_OFFSET];
    } else if (v == DBV_OK) {
      continue;  // the number belongs to something other than a key: not ours to correct
    } else if (v != DBV_NOT_FOUND) {
      continue;
    }
    if (type != 0 && type != 2 && type != 4) continue;
    for (uint32_t kind : {1u, 2u, 14u, 15u, 17u}) kfgr_rnrtab_remove(n.data(), kind);
    if (type == 0) continue;
    for (uint32_t kind : {14u, 15u, 17u, type == 2 ? 1u : 2u}) kfgr_rnrtab_add(n.data(), kind);
  }
}

}  // namespace kfgr::teams
