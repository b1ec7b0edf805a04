// Trunk groups: the access codes reachable over a trunk group and the preferred one.
#include <cstring>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "platform/bytes.h"

namespace {

using platform::get_u32;

constexpr size_t kRoute = DBX__R07101_LEITWEG_SIZE;
constexpr size_t kTrunk = DBX__R07001_BUENDEL_SIZE;
constexpr size_t kRnrKey = 10;  // {digit-evaluation group, number (9)}
constexpr uint32_t kMaxRoutesOfTrunk = 255;
constexpr uint32_t kMaxNumbersOfOwner = 512;

// The collected codes; a later collection overwrites them.
kfgr_bndl_rnr_entry_t g_codes[KFGR_BNDL_RNR_MAX];

// Reads a member list (head order A); *count gets the delivered count.
uint32_t members(uint32_t (*view)(const void*, void*, dbv_client_t*), const void* key, size_t elem, size_t max,
                 std::vector<uint8_t>& buf, uint32_t* count) {
  buf.assign(sizeof(dbv_member_list_t) + elem * max, 0);
  platform::put_u16(buf.data(), 0, static_cast<uint16_t>(buf.size()));
  *count = 0;
  uint32_t r = view(key, buf.data(), kfgr::client());
  if (r == DBV_OK) *count = get_u32(buf.data(), 8);
  return r;
}

// Adds the numbers of a member list of number keys, each once, up to the table's end.
void add_codes(const std::vector<uint8_t>& buf, uint32_t count, uint8_t kind, uint16_t* n) {
  for (uint32_t i = 0; i < count && *n < KFGR_BNDL_RNR_MAX; ++i) {
    const uint8_t* key = buf.data() + sizeof(dbv_member_list_t) + kRnrKey * i;
    kfgr_bndl_rnr_entry_t e{};
    std::memcpy(e.number, key + 1, 9);
    e.group = key[0];
    e.kind = kind;
    e.mask = static_cast<uint8_t>(kfgr_default_wahlbewmask(kind));
    bool seen = false;
    for (uint16_t j = 0; j < *n && !seen; ++j)
      seen = g_codes[j].group == e.group && std::memcmp(g_codes[j].number, e.number, 9) == 0;
    if (!seen) g_codes[(*n)++] = e;
  }
}

// True when a (shorter, then numerically lower) than b.
bool preferred(const char* a, const char* b) {
  size_t la = strnlen(a, 9), lb = strnlen(b, 9);
  if (la != lb) return la < lb;
  return std::memcmp(a, b, la) < 0;
}

bool all_digits(const char* s) {
  size_t n = strnlen(s, 9);
  if (n == 0) return false;
  for (size_t i = 0; i < n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

}  // namespace

kfgr_result_t<kfgr_bndl_rnr_list_t> kfgr_bndl_lw_rnr_collect(uint32_t trunk_id) {
  kfgr_result_t<kfgr_bndl_rnr_list_t> r;
  std::memset(g_codes, 0, sizeof(g_codes));
  uint16_t n = 0;
  std::vector<uint8_t> routes, numbers;
  uint32_t count = 0;
  uint32_t res = members(dbv070__04_get_bndl_ass_lw, &trunk_id, kRoute, kMaxRoutesOfTrunk, routes, &count);
  if (res != DBV_OK) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(res));
    return r;
  }
  if (count == 0) {
    // No routes: the trunk group's own codes.
    res = members(dbv070__02_get_bndl_ass_rnr, &trunk_id, kRnrKey, kMaxNumbersOfOwner, numbers, &count);
    if (res != DBV_OK) {
      kfgr_status_set_error(r, kfgr_dbv_error_map(res));
      return r;
    }
    add_codes(numbers, count, 4, &n);
  } else {
    // The first route and every route before it in its chain; a chain holds at most 255 routes,
    // so a longer walk is a loop and ends.
    uint8_t route[kRoute];
    std::memcpy(route, routes.data() + sizeof(dbv_member_list_t), kRoute);
    for (uint32_t step = 0; step < 256; ++step) {
      uint32_t route_id = get_u32(route, DBX__A07101_ID_OFFSET);
      res = members(dbv071__02_get_lw_ass_rnr, &route_id, kRnrKey, kMaxNumbersOfOwner, numbers, &count);
      if (res != DBV_OK) {
        kfgr_status_set_error(r, kfgr_dbv_error_map(res));
        return r;
      }
      add_codes(numbers, count, 5, &n);
      uint8_t previous = route[DBX__A07101_LW_NR_RUECKWAERTS_OFFSET];
      if (previous == 0 || n >= KFGR_BNDL_RNR_MAX) break;
      res = dbv071__01_get_leitweg(&previous, route, kfgr::client());
      if (res != DBV_OK) {
        kfgr_status_set_error(r, kfgr_dbv_error_map(res));
        return r;
      }
    }
  }
  r.value = {n, g_codes};
  return r;
}

kfgr_result_t<kfgr_bndl_rnr_t> kfgr_bndl_rnr_lowest_get(uint32_t trunk_id, uint32_t mark) {
  kfgr_result_t<kfgr_bndl_rnr_t> r;
  auto codes = kfgr_bndl_lw_rnr_collect(trunk_id);
  if (!codes.ok) {
    kfgr_status_set_error(r, codes.errorinfo.code);
    return r;
  }
  const kfgr_bndl_rnr_entry_t* e = codes.value.entries;
  bool any_flagged = false;
  for (uint16_t i = 0; i < codes.value.count; ++i) any_flagged = any_flagged || (e[i].mask & 0x40);
  char best[10] = "9999";
  bool found = false;
  for (uint16_t i = 0; i < codes.value.count; ++i) {
    bool flagged = e[i].mask & 0x40;
    if (mark == 5 && !flagged) continue;
    if (mark == 4 && flagged) continue;
    if (mark != 4 && mark != 5 && any_flagged && !flagged) continue;
    char number[10] = {};
    std::memcpy(number, e[i].number, 9);
    if (!all_digits(number) || !preferred(number, best)) continue;
    std::memcpy(best, number, sizeof(best));
    found = true;
    if (std::strcmp(best, "0") == 0) break;  // nothing is shorter or lower
  }
  if (!found) {
    r.ok = 0;
    return r;
  }
  r.value.found = 1;
  std::memcpy(r.value.number, best, sizeof(best));
  return r;
}

kfgr_result_t<kfgr_bndl_rnr_t> kfgr_bndl_rnr_lowest_get(const uint8_t trunk_record[DBX__R07001_BUENDEL_SIZE],
                                                         uint32_t mark) {
  return kfgr_bndl_rnr_lowest_get(get_u32(trunk_record, DBX__A07001_ID_OFFSET), mark);
}

kfgr_result_t<kfgr_bndl_rnr_t> kfgr_bndl_rnr_defaults_get(uint32_t category) {
  kfgr_result_t<kfgr_bndl_rnr_t> r;
  std::vector<uint8_t> list(sizeof(dbv_list_t) + 10 * kTrunk);
  uint8_t after = 0;
  bool found = false;
  for (;;) {
    std::memset(list.data(), 0, sizeof(dbv_list_t));
    platform::put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    uint32_t res = dbv070__01_dld_get_all_bndl(&after, list.data(), 10, after ? 1 : 0, kfgr::client());
    if (res == DBV_NOT_FOUND) break;
    if (res != DBV_OK) {
      kfgr_status_set_error(r, kfgr_dbv_error_map(res));
      return r;
    }
    uint32_t count = get_u32(list.data(), 4);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* trunk = list.data() + sizeof(dbv_list_t) + i * kTrunk;
      after = trunk[DBX__A07001_BUENDEL_NR_OFFSET];
      auto lowest = kfgr_bndl_rnr_lowest_get(trunk, category);
      if (!lowest.ok) {
        if (lowest.errorinfo.code != 0) {
          kfgr_status_set_error(r, lowest.errorinfo.code);
          return r;
        }
        continue;
      }
      if (!found || preferred(lowest.value.number, r.value.number)) r.value = lowest.value;
      found = true;
    }
    if (count < 10) break;
  }
  if (!found) r.ok = 0;
  return r;
}
