// Hunt-group memberships, team kinds and the main trunk group.
#include <cstring>

#include "dbx_schema.h"
#include "kfgr/helpers.h"
#include "platform/bytes.h"
#include "records.h"

uint32_t kfgr_eg_sastln_list(const uint8_t key[4], uint8_t* entries, uint32_t* count) {
  return kfgr::rec::get_endg_ass_sastln(key, entries, 250, count) == DBV_OK ? 1 : 0;
}

uint32_t kfgr_taste_sastln_list(const uint8_t position[5], uint8_t* entries, uint32_t* count) {
  return kfgr::rec::get_taste_ass_sastln(position, entries, 250, count) == DBV_OK ? 1 : 0;
}

uint32_t kfgr_eg_team_kind_get(uint32_t* kind, const uint8_t key[4]) {
  *kind = 0;
  uint8_t kinds[64];
  uint32_t count = 0;
  if (kfgr::rec::get_eg_ass_team_art(key, kinds, sizeof(kinds), &count) != DBV_OK || count == 0) return 0;
  uint32_t k = 1;
  for (uint32_t i = 0; i < count; ++i) {
    if (kinds[i] >= 5 && kinds[i] <= 8) k = 4;
    else if (kinds[i] == 1 && k != 4) k = 2;
  }
  *kind = k;
  return 0;
}

kfgr_result_t<kfgr_bndl_found_t> kfgr_bndl_main_find() {
  kfgr_result_t<kfgr_bndl_found_t> r;
  static uint8_t list[12 + 10 * DBX__R07001_BUENDEL_SIZE];
  uint8_t after = 0;
  for (;;) {
    std::memset(list, 0, 12);
    platform::put_u16(list, 0, sizeof(list));
    uint32_t res = kfgr::rec::dld_buendel(after, list, 10);
    if (res == DBV_NOT_FOUND) return r;
    if (res != DBV_OK) {
      kfgr_status_set_error(r, 11);
      return r;
    }
    uint32_t count = platform::get_u32(list, 4);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* b = list + 12 + i * DBX__R07001_BUENDEL_SIZE;
      if (b[DBX__A07001_TIME_SYNC_OFFSET] == 1) {
        r.value = {1, platform::get_u32(b, DBX__A07001_ID_OFFSET)};
        return r;
      }
      after = b[DBX__A07001_BUENDEL_NR_OFFSET];
    }
    if (count < 10) return r;
  }
}
