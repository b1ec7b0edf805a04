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

uint32_t kfgr_eg_line_keys_get(const uint8_t key[4], uint8_t* entries, uint32_t* count) {
  *count = 0;
  uint8_t numbers[40];
  uint32_t n = 0;
  if (!kfgr_eg_taste_pos_list(key, numbers, &n)) return 0;
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t position[5] = {key[0], key[1], key[2], key[3], numbers[i]};
    uint8_t taste[DBX__R04101_TASTE_SIZE];
    if (kfgr::rec::get_taste(position, taste) != DBV_OK) return 0;
    uint8_t tenant = taste[DBX__A04101_ART_OFFSET];
    if (tenant < 1 || tenant > 4) continue;
    uint8_t* e = entries + 104 * (*count)++;
    std::memset(e, 0, 104);
    std::memcpy(e, position, 5);
    std::memcpy(e + 8, taste, DBX__R04101_TASTE_SIZE);
  }
  return 1;
}

uint32_t kfgr_eg_sas_member_check(uint32_t group_id, const uint8_t key[4], uint32_t* member) {
  *member = 0;
  static uint8_t entries[250 * 12];
  uint32_t count = 0;
  if (!kfgr_eg_sastln_list(key, entries, &count)) return 0;
  for (uint32_t i = 0; i < count && !*member; ++i) *member = platform::get_u32(entries, i * 12) == group_id;
  return 1;
}

kfgr_result_t<uint32_t> kfgr_sas_typ_get(const char* number) {
  kfgr_result_t<uint32_t> r;
  char key[5] = {};
  if (number) std::memcpy(key, number, strnlen(number, 4));
  uint8_t grp[DBX__R06001_SAS_GRP_SIZE];
  uint32_t res = kfgr::rec::get_sas_by_rnr(key, grp);
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? 20 : 11);
    return r;
  }
  r.value = grp[DBX__A06001_SAS_TYP_OFFSET];
  return r;
}

uint32_t kfgr_rnr_user_flag_get(const char* number) {
  char key[9] = {};
  if (number) std::memcpy(key, number, strnlen(number, 4));
  uint32_t found = 0;
  uint8_t user[DBX__R24101_BENUTZER_SIZE];
  if (kfgr::rec::get_rnr_ass_benutzer(1, key, &found, user) != DBV_OK || !found) return 0;
  return user[DBX__A24101_EIGENSCHAFT_OFFSET] & 1u;
}

uint32_t kfgr_firma_rnr_list_get(uint32_t* group_id, uint8_t tenant) {
  *group_id = 0;
  static kfgr::rec::TenantNumber numbers[64];
  uint32_t count = 0;
  if (kfgr::rec::get_firma_ass_rnr_sas(tenant, numbers, 64, &count) != DBV_OK) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* n = numbers[i].rnr;
    if (!numbers[i].has_group || n[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] != 1 ||
        n[DBX__A09201_RNR_BEW_ERG_OFFSET] != 3 || n[DBX__A09201_RNR_TYP_OFFSET] != 1 ||
        n[DBX__A09201_RNR_OFFSET] != 'c' || numbers[i].group[DBX__A06001_SAS_TYP_OFFSET] != VS_SASTYP_TLN)
      continue;
    *group_id = platform::get_u32(numbers[i].group, DBX__A06001_ID_OFFSET);
    return 1;
  }
  return 0;
}

namespace {
bool key_of(uint32_t egid, uint8_t key[4]) {
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (kfgr::rec::get_endgeraet_by_id(egid, eg) != DBV_OK) return false;
  std::memcpy(key, eg + DBX__A04001_RAHMENNR_OFFSET, 4);
  return true;
}
}  // namespace

uint32_t kfgr_eg_firma_get(uint32_t egid) {
  uint8_t key[4];
  return key_of(egid, key) ? kfgr_eg_firma_get(key) : 0;
}

uint32_t kfgr_eg_line_keys_get(uint32_t egid, uint8_t* entries, uint32_t* count) {
  uint8_t key[4];
  *count = 0;
  return key_of(egid, key) ? kfgr_eg_line_keys_get(key, entries, count) : 0;
}

uint32_t kfgr_eg_taste_pos_list(uint32_t egid, uint8_t* numbers, uint32_t* count) {
  uint8_t key[4];
  *count = 0;
  return key_of(egid, key) ? kfgr_eg_taste_pos_list(key, numbers, count) : 0;
}
