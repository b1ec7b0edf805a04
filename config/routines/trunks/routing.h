// Shared record access of alternate route selection and least-cost routing. Both keep their
// traffic areas, area-number entries and rules in the same tables; the level byte tells them
// apart (1 alternate route selection, 2 least-cost routing).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "trunk.h"

namespace kfgr::routing {

using namespace ::kfgr::codes;
using ::kfgr::trunk::id_of;
using ::kfgr::trunk::make_id;
using platform::get_u32;
using platform::put_u32;

constexpr uint8_t kLevelArs = 1;
constexpr uint8_t kLevelLcr = 2;
constexpr uint32_t kMaxAreas = 300;
constexpr uint32_t kNoAllocation = 30;

constexpr size_t kAreaSize = DBX__R10401_ARS_VERK_BEREICH_SIZE;
constexpr size_t kEntrySize = DBX__R10101_ARS_EINTRAG_SIZE;
constexpr size_t kRuleSize = DBX__R10201_ARS_REGEL_SIZE;
constexpr size_t kTimeSize = DBX__R10501_ARS_ZEITEN_SIZE;
constexpr size_t kProviderSize = DBX__R10301_ARS_PROVIDER_SIZE;

using MemberView = uint32_t (*)(const void*, void*, dbv_client_t*);

// The ids of the members an owner's set holds, in list order. Returns the view result (1 when
// the owner is missing).
inline uint32_t member_ids(MemberView view, uint32_t owner, std::vector<uint32_t>& ids) {
  ids.clear();
  uint32_t capacity = 64;
  for (;;) {
    std::vector<uint8_t> block(sizeof(dbv_member_list_t) + 4 * capacity);
    platform::put_u16(block.data(), 0, static_cast<uint16_t>(block.size()));
    if (uint32_t res = view(&owner, block.data(), kfgr::client())) return res;
    uint32_t missing = get_u32(block.data(), 4), delivered = get_u32(block.data(), 8);
    if (missing != 0 && capacity < 8000) {
      capacity = delivered + missing;
      continue;
    }
    for (uint32_t i = 0; i < delivered; ++i) ids.push_back(get_u32(block.data(), 16 + 4 * i));
    return DBV_OK;
  }
}

// Every record of a download view (keyed by a 32-bit id at offset 0 of each record), in key
// order, at most `limit`. Returns the view result of the first download (1: none), or 0.
inline uint32_t download_all(uint32_t (*view)(const void*, void*, int32_t, int32_t, dbv_client_t*), size_t size,
                             uint32_t limit, std::vector<uint8_t>& records) {
  constexpr int32_t kBatch = 20;
  records.clear();
  std::vector<uint8_t> block(sizeof(dbv_list_t) + kBatch * size);
  uint32_t after = 0;
  for (bool first = true; records.size() / size < limit; first = false) {
    std::memset(block.data(), 0, sizeof(dbv_list_t));
    platform::put_u16(block.data(), 0, static_cast<uint16_t>(block.size()));
    uint32_t res = view(&after, block.data(), kBatch, first ? 0 : 1, kfgr::client());
    if (res == DBV_NOT_FOUND && !first) break;
    if (res != DBV_OK) return res;
    uint32_t got = get_u32(block.data(), 4);
    for (uint32_t i = 0; i < got && records.size() / size < limit; ++i)
      records.insert(records.end(), block.begin() + 12 + i * size, block.begin() + 12 + (i + 1) * size);
    if (got == 0) break;
    after = get_u32(block.data(), 12 + (got - 1) * size);
    if (got < static_cast<uint32_t>(kBatch)) break;
  }
  return DBV_OK;
}

// The traffic areas of a level as {id, name} in download order, at most 300; a failing or
// empty download gives none.
inline void areas_of_level(uint8_t level, std::vector<vs_lcrareaidinfo_t>& out) {
  out.clear();
  std::vector<uint8_t> recs;
  if (download_all(dbv104__01_dld_verkehrs_bereich, kAreaSize, kMaxAreas, recs) != DBV_OK) return;
  for (size_t off = 0; off < recs.size(); off += kAreaSize) {
    const uint8_t* a = recs.data() + off;
    if (a[DBX__A10401_ARS_STUFE_OFFSET] != level) continue;
    vs_lcrareaidinfo_t info{};
    info.lcrareaid = make_id(get_u32(a, DBX__A10401_ID_OFFSET));
    std::memcpy(info.lcrareaname.tlnname, a + DBX__A10401_BEREICHSNAME_OFFSET, 16);
    out.push_back(info);
  }
}

// Number of traffic areas of both levels, or of one level; 0 when they cannot be read (and then
// *read false when given).
inline uint32_t area_count(uint8_t only_level = 0, bool* read = nullptr) {
  std::vector<uint8_t> recs;
  const uint32_t res = download_all(dbv104__01_dld_verkehrs_bereich, kAreaSize, 100000, recs);
  const bool ok = res == DBV_OK || res == DBV_NOT_FOUND;  // none at all: an empty table
  if (read) *read = ok;
  if (!ok) return 0;
  uint32_t n = 0;
  for (size_t off = 0; off < recs.size(); off += kAreaSize) {
    uint8_t level = recs[off + DBX__A10401_ARS_STUFE_OFFSET];
    if (only_level ? level == only_level : level == kLevelArs || level == kLevelLcr) ++n;
  }
  return n;
}

// Gives a deleted record's id back to the pool.
inline void id_put(uint32_t id) { kfgr_freie_nummer_put(id < 65536 ? KFGR_IDKIND_SHORT : KFGR_IDKIND_LONG, id); }

}  // namespace kfgr::routing
