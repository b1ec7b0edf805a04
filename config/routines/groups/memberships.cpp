// Hunt-group memberships, team kinds and the main trunk group.
#include <cstring>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "platform/bytes.h"
#include "records.h"

namespace {

// Upper bound of one member list. A caller's entries buffer needs room for this many records, as
// the copy goes by the list's own count.
constexpr uint32_t kMembershipsMaxMemberships = 250;
constexpr size_t kMembershipsMembership = DBX__R06101_SAS_TLN_SIZE;

// Copies the membership records of a member list (order A) to `entries`.
template <class View>
uint32_t sastln_list(View view, const uint8_t* key, uint8_t* entries, uint32_t* count) {
  *count = 0;
  static uint8_t list[16 + kMembershipsMaxMemberships * kMembershipsMembership];
  std::memset(list, 0, 16);
  platform::put_u16(list, 0, sizeof(list));
  // A status other than DBV_OK, not found included, gives 0; a return of 1 with count 0 means the
  // list was read and is empty.
  if (view(key, list, kfgr::client()) != DBV_OK) return 0;
  *count = platform::get_u32(list, 8);
  std::memcpy(entries, list + 16, *count * kMembershipsMembership);
  return 1;
}

}  // namespace

uint32_t kfgr_eg_sastln_list(const uint8_t key[4], uint8_t* entries, uint32_t* count) {
  return sastln_list(dbv040__09_get_eg_ass_sastln, key, entries, count);
}

uint32_t kfgr_taste_sastln_list(const uint8_t position[5], uint8_t* entries, uint32_t* count) {
  return sastln_list(dbv041__09_get_taste_ass_sastln, position, entries, count);
}

// Reduces a terminal's teams to one value: 0 when the view fails or there is no team, 4 when a
// team of kind 5 to 8 is among them, else 2 when one of kind 1 is, else 1. The return value is 0
// on each path, so the answer is in *kind alone.
uint32_t kfgr_eg_team_kind_get(uint32_t* kind, const uint8_t key[4]) {
  *kind = 0;
  // The terminal's teams in a block of its own head order: offset of the first item at 4, count
  // delivered at 8; items of 8 bytes {team id, team kind at 4}.
  constexpr size_t kItem = 8, kMax = 250;
  static uint8_t block[16 + kMax * kItem];
  std::memset(block, 0, 16);
  platform::put_u16(block, 0, sizeof(block));
  if (dbv040__10_get_eg_ass_team_div1(key, block, kfgr::client()) != DBV_OK) return 0;
  uint32_t first = platform::get_u32(block, 4), count = platform::get_u32(block, 8);
  if (count == 0) return 0;
  uint32_t k = 1;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t team_kind = block[first + i * kItem + 4];
    // 4 outranks 2 in either order: kinds 1, 6 go from 2 to 4, and 6, 1 stay at 4.
    if (team_kind >= 5 && team_kind <= 8) k = 4;
    else if (team_kind == 1 && k != 4) k = 2;
  }
  *kind = k;
  return 0;
}

// Walks the trunk groups in blocks of ten until one has its time-sync field at 1. Finding none
// sets no error status.
kfgr_result_t<kfgr_bndl_found_t> kfgr_bndl_main_find() {
  kfgr_result_t<kfgr_bndl_found_t> r;
  static uint8_t list[12 + 10 * DBX__R07001_BUENDEL_SIZE];
  uint8_t after = 0;
  for (;;) {
    std::memset(list, 0, 12);
    platform::put_u16(list, 0, sizeof(list));
    uint32_t res = dbv070__01_dld_get_all_bndl(&after, list, 10, after ? 1 : 0, kfgr::client());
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
    // A short block is the last one: 23 trunk groups arrive as 10, 10 and 3.
    if (count < 10) return r;
  }
}

// Collects the terminal's keys whose ART field is 1 to 4, as entries of 104 bytes with the
// position at 0 and the key record at 8. If a key cannot be read, 0 is returned while *count still
// holds the entries written before it, so check the return value first.
uint32_t kfgr_eg_line_keys_get(const uint8_t key[4], uint8_t* entries, uint32_t* count) {
  *count = 0;
  uint8_t numbers[40];
  uint32_t n = 0;
  if (!kfgr_eg_taste_pos_list(key, numbers, &n)) return 0;
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t position[5] = {key[0], key[1], key[2], key[3], numbers[i]};
    uint8_t taste[DBX__R04101_TASTE_SIZE];
    if (dbv041__01_get_taste(position, taste, kfgr::client()) != DBV_OK) return 0;
    uint8_t tenant = taste[DBX__A04101_ART_OFFSET];
    if (tenant < 1 || tenant > 4) continue;
    uint8_t* e = entries + 104 * (*count)++;
    std::memset(e, 0, 104);
    std::memcpy(e, position, 5);
    std::memcpy(e + 8, taste, DBX__R04101_TASTE_SIZE);
  }
  return 1;
}

// The return value tells whether the memberships could be read, *member whether the group is among
// them; with a return of 0, *member says nothing.
uint32_t kfgr_eg_sas_member_check(uint32_t group_id, const uint8_t key[4], uint32_t* member) {
  *member = 0;
  static uint8_t entries[250 * 12];
  uint32_t count = 0;
  if (!kfgr_eg_sastln_list(key, entries, &count)) return 0;
  for (uint32_t i = 0; i < count && !*member; ++i) *member = platform::get_u32(entries, i * 12) == group_id;
  return 1;
}

// At most four characters of the number are used, and null becomes an empty key. A missing group
// gives 20, other database failures 11.
kfgr_result_t<uint32_t> kfgr_sas_typ_get(const char* number) {
  kfgr_result_t<uint32_t> r;
  char key[5] = {};
  if (number) std::memcpy(key, number, strnlen(number, 4));
  uint8_t grp[DBX__R06001_SAS_GRP_SIZE];
  uint32_t res = dbv060__01_get_sas(key, grp, kfgr::client());
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? 20 : 11);
    return r;
  }
  r.value = grp[DBX__A06001_SAS_TYP_OFFSET];
  return r;
}

// A failed lookup and a number without a user give 0 as well, so the caller cannot tell them from
// an unset flag.
uint32_t kfgr_rnr_user_flag_get(const char* number) {
  char key[9] = {};
  if (number) std::memcpy(key, number, strnlen(number, 4));
  // Found word at 0, the user's record at 4.
  uint8_t user[4 + DBX__R24101_BENUTZER_SIZE];
  if (dbv092__21_get_rnr_ass_benutzer(kfgr::rec::RnrKey(1, key).bytes, user, kfgr::client()) != DBV_OK ||
      !platform::get_u32(user, 0))
    return 0;
  return user[4 + DBX__A24101_EIGENSCHAFT_OFFSET] & 1u;
}

// The first number that fits the shape and leads to a group of type VS_SASTYP_TLN wins; the return
// is 1 only then.
uint32_t kfgr_firma_rnr_list_get(uint32_t* group_id, uint8_t tenant) {
  *group_id = 0;
  // The tenant's numbers (whole records, a member list as large as a block can be); the hunt
  // group of a candidate number is read only for the numbers that fit the tenant group's shape.
  constexpr size_t kRnr = DBX__R09201_RNR_SIZE;
  // The bound leaves 32767 - 16 = 32751 bytes for records and keeps the length within its 16-bit
  // field.
  constexpr size_t kMax = (0x7FFF - 16) / kRnr;
  std::vector<uint8_t> list(16 + kMax * kRnr);
  platform::put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
  if (dbv072__07_get_firma_ass_rnr(&tenant, list.data(), kfgr::client()) != DBV_OK) return 0;
  uint32_t count = platform::get_u32(list.data(), 8);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* n = list.data() + 16 + i * kRnr;
    if (n[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] != 1 || n[DBX__A09201_RNR_BEW_ERG_OFFSET] != 3 ||
        n[DBX__A09201_RNR_TYP_OFFSET] != 1 || n[DBX__A09201_RNR_OFFSET] != 'c')
      continue;
    // Found word at 0, the group's record at 4.
    uint8_t group[4 + DBX__R06001_SAS_GRP_SIZE];
    kfgr::rec::RnrKey number_key(1, reinterpret_cast<const char*>(n + DBX__A09201_RNR_OFFSET));
    // A failing lookup ends the search, whereas a number without a group or with another group
    // type is passed over.
    if (dbv092__15_get_rnr_ass_sas(number_key.bytes, group, kfgr::client()) != DBV_OK) return 0;
    if (!platform::get_u32(group, 0) || group[4 + DBX__A06001_SAS_TYP_OFFSET] != VS_SASTYP_TLN) continue;
    *group_id = platform::get_u32(group, 4 + DBX__A06001_ID_OFFSET);
    return 1;
  }
  return 0;
}

namespace {
// Turns a terminal id into its four-byte port key for the overloads below; key is not written when
// it returns false.
bool memberships_key_of(uint32_t egid, uint8_t key[4]) {
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (dbv040__01_get_endgeraet_by_id(&egid, eg, kfgr::client()) != DBV_OK) return false;
  std::memcpy(key, eg + DBX__A04001_RAHMENNR_OFFSET, 4);
  return true;
}
}  // namespace

// The array argument selects the overload by port key, so this does not call itself.
uint32_t kfgr_eg_firma_get(uint32_t egid) {
  uint8_t key[4];
  return memberships_key_of(egid, key) ? kfgr_eg_firma_get(key) : 0;
}

// The count is cleared here because the overload by port key does not run when the id lookup
// fails.
uint32_t kfgr_eg_line_keys_get(uint32_t egid, uint8_t* entries, uint32_t* count) {
  uint8_t key[4];
  *count = 0;
  return memberships_key_of(egid, key) ? kfgr_eg_line_keys_get(key, entries, count) : 0;
}

uint32_t kfgr_eg_taste_pos_list(uint32_t egid, uint8_t* numbers, uint32_t* count) {
  uint8_t key[4];
  *count = 0;
  return memberships_key_of(egid, key) ? kfgr_eg_taste_pos_list(key, numbers, count) : 0;
}
