// User groups and their permissions, the session permission words derived from them, the
// configuration-tool permission table and the two service passwords of the system.
#include <cstring>
#include <initializer_list>
#include <utility>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "kfgr/transaction.h"
#include "kfgr/users.h"
#include "platform/bytes.h"

namespace {

using kfgr::client;
using platform::get_u16;
using platform::get_u32;
using platform::put_u16;
using platform::put_u32;

// These offsets address raw record images as the views deliver them. Name, kind, permission bytes
// and book limit are read and written in place, so a change of record layout reaches this code
// through the schema constants.
constexpr size_t kUsersGroupsGroup = DBX__R24001_BENUTZER_GRUPPE_SIZE;
constexpr size_t kUsersGroupsName = DBX__A24001_GRUPPEN_NAME_OFFSET;
constexpr size_t kKind = DBX__A24001_GRP_KENNZ_OFFSET;
constexpr size_t kMaxBook = DBX__A24001_MAX_PERS_TBUCH_OFFSET;

// One permission field: its place in the interface record, in the group record, its accepted
// range on write and its write view. Listed in the order the fields are written.
struct Field {
  // The pointer to member lets one loop serve all permissions: ranges_ok, both record converters
  // and the write loop of the set routine walk this table, so a permission added as a row is
  // checked, converted and stored without further code.
  int32_t kfgr_usergrpinfo2_t::*member;
  size_t offset;
  int32_t low, high;
  // Takes the group id and a pointer to one byte holding the new value. The set routine calls it
  // just for values that differ from the stored byte.
  uint32_t (*write)(const void*, const void*, dbv_client_t*);
};
const Field kFields[] = {
    {&kfgr_usergrpinfo2_t::konf_allg, DBX__A24001_KONF_ALLG_OFFSET, 1, 5, dbv240__02_set_konf_allg},
    {&kfgr_usergrpinfo2_t::konf_ivm, DBX__A24001_KONF_IVM_OFFSET, 1, 5, dbv240__03_set_konf_ivm},
    {&kfgr_usergrpinfo2_t::konf_acd, DBX__A24001_KONF_ACD_OFFSET, 1, 5, dbv240__04_set_konf_acd},
    {&kfgr_usergrpinfo2_t::konf_md, DBX__A24001_KONF_MD_OFFSET, 1, 2, dbv240__05_set_konf_md},
    {&kfgr_usergrpinfo2_t::konf_email, DBX__A24001_KONF_EMAIL_OFFSET, 1, 2, dbv240__06_set_konf_email},
    {&kfgr_usergrpinfo2_t::konf_wml, DBX__A24001_KONF_WML_OFFSET, 1, 2, dbv240__07_set_konf_wml},
    {&kfgr_usergrpinfo2_t::konf_qos, DBX__A24001_KONF_QOS_OFFSET, 1, 2, dbv240__08_set_konf_qos},
    {&kfgr_usergrpinfo2_t::konf_ipr, DBX__A24001_KONF_IPR_OFFSET, 1, 2, dbv240__09_set_konf_ipr},
    {&kfgr_usergrpinfo2_t::konf_aa, DBX__A24001_KONF_AA_OFFSET, 1, 2, dbv240__15_set_konf_aa},
    {&kfgr_usergrpinfo2_t::konf_acdstat, DBX__A24001_KONF_ACDSTAT_OFFSET, 1, 5, dbv240__14_set_konf_acdstat},
    {&kfgr_usergrpinfo2_t::konf_zlt, DBX__A24001_KONF_ZLT_OFFSET, 0, 7, dbv240__10_set_konf_zlt},
    {&kfgr_usergrpinfo2_t::konf_vdl, DBX__A24001_KONF_VDL_OFFSET, 1, 4, dbv240__11_set_konf_vdl},
    {&kfgr_usergrpinfo2_t::konf_vexa, DBX__A24001_KONF_VEXA_OFFSET, 1, 4, dbv240__12_set_konf_vexa},
    {&kfgr_usergrpinfo2_t::konf_qixo, DBX__A24001_KONF_QIXO_OFFSET, 1, 4, dbv240__13_set_konf_qixo},
    {&kfgr_usergrpinfo2_t::konf_rsa, DBX__A24001_KONF_RSA_OFFSET, 1, 4, dbv240__16_set_konf_rsa},
};

// Groups of other kinds may sit in the same table, so each download loop here has to test this
// itself. Kind 3 can be read but is refused with 349 on change and delete.
bool kind_visible(const uint8_t g[kUsersGroupsGroup]) { return g[kKind] == 1 || g[kKind] == 3; }

// Zero means that the caller gave no value: with konf_allg 1 it becomes 1, otherwise 2. It has to
// run before ranges_ok, whose lower bound for this field is 1 and which would refuse the 0.
void vdl_default(kfgr_usergrpinfo2_t& info) {
  if (info.konf_vdl == 0) info.konf_vdl = info.konf_allg == 1 ? 1 : 2;
}

// Whether every permission field lies in its range; creating needs konf_zlt 1 to 7.
bool ranges_ok(const kfgr_usergrpinfo2_t& info, bool create) {
  // The test works on the 32-bit values, before they are narrowed to one byte for the record. A
  // value of 257 would narrow to 1 and look valid, but here it fails against the upper bound.
  for (const Field& f : kFields) {
    int32_t v = info.*f.member;
    int32_t low = (create && f.member == &kfgr_usergrpinfo2_t::konf_zlt) ? 1 : f.low;
    if (v < low || v > f.high) return false;
  }
  return true;
}

// Bytes outside the fields handled here stay untouched, so callers pass a zeroed record. The
// create routine adds the company id afterwards because this conversion does not set it.
void users_groups_to_record(const kfgr_usergrpinfo2_t& info, uint8_t g[kUsersGroupsGroup]) {
  put_u32(g, 0, info.gid);
  kfgr_copy_bounded(g + kUsersGroupsName, info.gruppen_name, 16, 16);
  g[kKind] = static_cast<uint8_t>(info.kind);
  for (const Field& f : kFields) g[f.offset] = static_cast<uint8_t>(info.*f.member);
  put_u16(g, kMaxBook, static_cast<uint16_t>(info.max_pers_tbuch));
}

void users_groups_from_record(const uint8_t g[kUsersGroupsGroup], kfgr_usergrpinfo2_t& info) {
  info = {};
  info.gid = get_u32(g, 0);
  kfgr_copy_bounded(info.gruppen_name, g + kUsersGroupsName, 16, 16);
  info.kind = static_cast<int8_t>(g[kKind]);
  // The cast to a signed byte comes first, so a stored 0xFF arrives as -1 and not as 255. Code
  // that tests for a value above zero, such as access_mask, treats it as not set.
  for (const Field& f : kFields) info.*f.member = static_cast<int8_t>(g[f.offset]);
  info.max_pers_tbuch = get_u16(g, kMaxBook);
}

// Reads a visible group: 0, 16 not found, 12 another application's group.
uint32_t users_groups_group_read(uint32_t gid, uint8_t g[kUsersGroupsGroup]) {
  if (dbv240__01_get_benutzer_gruppe(&gid, g, client()) != DBV_OK) return 16;
  return kind_visible(g) ? 0 : 12;
}

// Whether another visible group has the name: 0 free, 351 taken, 11 download failure. Every
// group is compared, not only the first ten.
uint32_t users_groups_name_taken(const char name[16], uint32_t own_gid) {
  // The buffer holds a 12-byte header and 40 records. The header carries the buffer size in its
  // first two bytes and, after the call, the number of records at offset 4.
  static uint8_t list[12 + 40 * kUsersGroupsGroup];
  uint32_t after = 0;
  // Mode 0 starts at the beginning and mode 1 continues behind the id in after. With 45 groups the
  // first pass gets 40 and the second 5, and a page shorter than 40 ends the search.
  for (int mode = 0;; mode = 1) {
    std::memset(list, 0, 12);
    put_u16(list, 0, sizeof(list));
    uint32_t res = dbv240__01_dld_benutzer_grp(mode ? &after : nullptr, list, 40, mode, client());
    if (res == DBV_NOT_FOUND) return 0;
    if (res != DBV_OK) return 11;
    uint32_t n = get_u32(list, 4);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* g = list + 12 + i * kUsersGroupsGroup;
      // The position moves on before the group is judged, so a group that is skipped still
      // advances the paging. Passing own_gid lets a group keep its name, while create passes 0.
      after = get_u32(g, 0);
      if (after != own_gid && kind_visible(g) && std::strncmp(reinterpret_cast<const char*>(g + kUsersGroupsName), name, 16) == 0)
        return 351;
    }
    if (n < 40) return 0;
  }
}

// The limit is held once for the whole system, in the record with key 1. It is the upper bound for
// max_pers_tbuch in the set and check routines.
uint32_t system_book_max(uint16_t* max) {
  uint16_t key = 1;
  uint8_t rec[DBX__R00114_ANLAGE_SONST_SIZE];
  if (dbv001__14_get_anlage_sonst(&key, rec, client()) != DBV_OK) return 11;
  *max = get_u16(rec, DBX__A00114_MAX_PERS_ANZAHL_OFFSET);
  return 0;
}

// These reference lists have a 16-byte header, unlike the 12 bytes of the downloads. The result is
// the sum of the header words at 8 and 4, not a count of the entries in the buffer.
// kfgr_full_admin_count adds the same two words, which keeps both figures comparable.
uint32_t group_user_count(uint32_t gid, uint32_t* count) {
  static uint8_t refs[16 + 250 * 16];
  std::memset(refs, 0, 16);
  put_u16(refs, 0, sizeof(refs));
  if (dbv240__04_get_grp_ass_refrec(&gid, refs, client()) != DBV_OK) return 11;
  *count = get_u32(refs, 8) + get_u32(refs, 4);
  return 0;
}

// Refuses (401) taking full user-management rights from a group whose users are the last full
// administrators.
uint32_t last_admin_group_check(const uint8_t stored[kUsersGroupsGroup]) {
  // A group without full rights has none to lose, so the costly counting is skipped. An empty
  // group is let through below for the same reason: no administrator disappears with it.
  if (stored[DBX__A24001_KONF_ALLG_OFFSET] != 1) return 0;
  uint32_t here = 0;
  if (group_user_count(get_u32(stored, 0), &here)) return 11;
  if (here == 0) return 0;
  int32_t all = kfgr_full_admin_count();
  if (all < 0) return 11;
  // All users of this group would lose their rights at once. With 2 users here and 5
  // administrators in all, 3 remain and the change passes; with 2 here and 2 in all nobody remains
  // and the answer is 401.
  return static_cast<uint32_t>(all) <= here ? 401 : 0;
}

// One result object for each routine, cleared on entry and returned by copy. Their static storage
// is what lets the fail lambdas work without a capture. They are shared by all calls, so two calls
// of one routine must not overlap.
kfgr_result_t<kfgr_usergrpinfo2_t> g_users_groups_create, g_users_groups_get, g_users_groups_set, g_users_groups_default;

}  // namespace

kfgr_result_t<kfgr_usergrpinfo2_t> kfgr__vs_usergrpinfo2_get(uint32_t gid) {
  g_users_groups_get = {};
  uint8_t g[kUsersGroupsGroup];
  if (uint32_t st = users_groups_group_read(gid, g)) return kfgr_status_set_error(g_users_groups_get, st), g_users_groups_get;
  users_groups_from_record(g, g_users_groups_get.value);
  return g_users_groups_get;
}

// The template's rights come back with a blank name, ready to be edited for a new group. The id is
// still that of the template; the create routine replaces it. An error of the inner read is passed
// on unchanged.
kfgr_result_t<kfgr_usergrpinfo2_t> kfgr__vs_usergrpinfo2_default(uint32_t template_gid) {
  g_users_groups_default = kfgr__vs_usergrpinfo2_get(template_gid);
  if (g_users_groups_default.ok) std::memset(g_users_groups_default.value.gruppen_name, 0, sizeof(g_users_groups_default.value.gruppen_name));
  return g_users_groups_default;
}

kfgr_result_t<kfgr_usergrpinfo2_t> kfgr__vs_usergrp2_create(kfgr_usergrpinfo2_t info) {
  g_users_groups_create = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_users_groups_create, code), g_users_groups_create; };
  // Works on the routine's own copy of info, and that copy becomes the result, so the caller gets
  // to see the value that was filled in.
  vdl_default(info);
  // Just kind 1 can be made here. Create also refuses konf_zlt 0, which the set routine accepts.
  if (info.gruppen_name[0] == 0 || info.kind != 1 || !ranges_ok(info, true)) return fail(12);
  if (uint32_t st = users_groups_name_taken(info.gruppen_name, 0)) return fail(st);
  uint8_t key = 1;
  uint8_t firma[DBX__R07201_FIRMA_SIZE];
  // The company record is read before the transaction opens, so that a failure here costs no id.
  // Its first four bytes go into the new group record.
  if (dbv072__01_get_firma(&key, firma, client()) != DBV_OK) return fail(11);
  // The id leaves the pool and the group is made together, or neither happens.
  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  // An id of 0 means that none could be taken. That is why 0 can stand for "no group of its own"
  // in the name check above.
  uint32_t gid = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  if (!gid) return fail(11);
  info.gid = gid;
  uint8_t g[kUsersGroupsGroup] = {};
  users_groups_to_record(info, g);
  std::memcpy(g + DBX__A24001_FIRMEN_ID_OFFSET, firma, 4);
  if (dbv240__01_crt_benutzer_gruppe(g, client()) != DBV_OK) return fail(11);
  if (tx.commit() != DBV_OK) return fail(11);
  g_users_groups_create.value = info;
  return g_users_groups_create;
}

// An empty name keeps the stored one, and values equal to the stored ones are not written. Missing
// groups and groups of another kind both give 12, whereas the get routine tells them apart as 16
// and 12.
kfgr_result_t<kfgr_usergrpinfo2_t> kfgr__vs_usergrpinfo2_set(kfgr_usergrpinfo2_t info) {
  g_users_groups_set = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_users_groups_set, code), g_users_groups_set; };
  uint8_t stored[kUsersGroupsGroup];
  if (users_groups_group_read(info.gid, stored) != 0) return fail(12);
  if (stored[kKind] == 3) return fail(349);
  // Everything is checked before the first write, so a refused change leaves the group as it was.
  uint16_t max = 0;
  if (system_book_max(&max)) return fail(11);
  if (info.max_pers_tbuch > max) return fail(12);
  const bool rename = info.gruppen_name[0] != 0 && std::strncmp(info.gruppen_name, reinterpret_cast<char*>(stored + kUsersGroupsName), 16) != 0;
  if (rename)
    if (uint32_t st = users_groups_name_taken(info.gruppen_name, info.gid)) return fail(st);
  vdl_default(info);
  if (!ranges_ok(info, false)) return fail(12);
  // Compares the new rights: if the group keeps konf_allg 1 no administrator is lost and no
  // counting is needed. The check uses the stored record, since that shows whether there are full
  // rights to lose.
  if (info.konf_allg != 1)
    if (uint32_t st = last_admin_group_check(stored)) return fail(st);

  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  uint32_t gid = info.gid;
  if (rename) {
    // Seventeen bytes leave a zero behind a name that fills all 16 characters, which the interface
    // field may hold without a terminator.
    uint8_t name[17] = {};
    std::memcpy(name, info.gruppen_name, strnlen(info.gruppen_name, 16));
    if (dbv240__01_set_gruppen_name(&gid, name, client()) != DBV_OK) return fail(11);
  }
  for (const Field& f : kFields) {
    uint8_t v = static_cast<uint8_t>(info.*f.member);
    // The comparison is made on the byte that would be stored. The first write that fails ends the
    // routine before the commit, so the earlier writes are not committed either.
    if (v != stored[f.offset] && f.write(&gid, &v, client()) != DBV_OK) return fail(11);
  }
  uint16_t book = static_cast<uint16_t>(info.max_pers_tbuch);
  if (book != get_u16(stored, kMaxBook) && dbv240__17_set_max_pers_tbuch(&gid, &book, client()) != DBV_OK) return fail(11);
  if (tx.commit() != DBV_OK) return fail(11);
  // The result echoes the request and is not read back. After a change with an empty name the
  // returned name is therefore empty, although the group still has its old one.
  g_users_groups_set.value = info;
  return g_users_groups_set;
}

// Checks without writing and answers a bit mask: 1 name, 2 and 4 rights the acting user may not
// give, 8 personal book above the system limit. A refusal by rule is a normal result with bits
// set; an error status means that something could not be read.
kfgr_result_t<uint32_t> kfgr__vs_usergrpinfo_check3(uint32_t acting_uid, uint32_t mode, kfgr_usergrpinfo2_t info) {
  kfgr_result_t<uint32_t> r;
  uint16_t max = 0;
  if (system_book_max(&max)) return kfgr_status_set_error(r, 11), r;
  uint32_t mask = 0;
  if (info.max_pers_tbuch > max) mask |= 8;
  auto rule_bits = [&](uint32_t rule) -> bool {
    if (rule == KFGR_USER_ACTION_UNREADABLE) return false;
    // A missing right sets both bits. With a book limit that is too high as well, the mask becomes
    // 2 + 4 + 8 = 14.
    if (rule == KFGR_USER_ACTION_FULL_GROUP || rule == KFGR_USER_ACTION_NO_RIGHT) mask |= 2;
    if (rule == KFGR_USER_ACTION_ZLT_GROUP || rule == KFGR_USER_ACTION_NO_RIGHT) mask |= 4;
    return true;
  };
  uint8_t g[kUsersGroupsGroup] = {};
  if (mode == 2) {
    uint8_t stored[kUsersGroupsGroup];
    if (users_groups_group_read(info.gid, stored) != 0) return kfgr_status_set_error(r, 12), r;
    // Both the stored rights and the new ones must be within the acting user's reach.
    if (!rule_bits(kfgr_user_group_grant_allowed(stored, acting_uid))) return kfgr_status_set_error(r, 12), r;
    users_groups_to_record(info, g);
    if (!rule_bits(kfgr_user_group_grant_allowed(g, acting_uid))) return kfgr_status_set_error(r, 12), r;
    // An unchanged name would pass the name test only by way of the own id, so the routine ends
    // here and leaves bit 1 clear.
    if (std::strncmp(info.gruppen_name, reinterpret_cast<char*>(stored + kUsersGroupsName), 16) == 0) {
      r.value = mask;
      return r;
    }
  } else {
    // A new group has no id yet. With 0 the name search spares no existing group, just as in the
    // create routine.
    info.gid = 0;
    users_groups_to_record(info, g);
    if (!rule_bits(kfgr_user_group_grant_allowed(g, acting_uid))) return kfgr_status_set_error(r, 12), r;
  }
  const char* name = info.gruppen_name;
  // Any result of the name search other than 0 sets the bit, so a download failure shows up here
  // as an unusable name and not as an error.
  if (name[0] == 0 || name[0] == ' ' || name[15] == ' ' || users_groups_name_taken(name, info.gid) != 0) mask |= 1;
  r.value = mask;
  return r;
}

// Deletes the group together with its users. A group that does not exist counts as deleted, so
// repeating the call succeeds.
kfgr_result_t<vs_bool_t> kfgr__vs_usergrp_delete(uint32_t gid) {
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  uint8_t g[kUsersGroupsGroup];
  uint32_t res = dbv240__01_get_benutzer_gruppe(&gid, g, client());
  if (res == DBV_NOT_FOUND) return r;
  if (res != DBV_OK) return kfgr_status_set_error(r, 11), r;
  if (g[kKind] == 3) return kfgr_status_set_error(r, 349), r;
  if (uint32_t st = last_admin_group_check(g)) return kfgr_status_set_error(r, st), r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  // The buffer has room for one user, so each pass fetches the first one left, deletes it and asks
  // again until the list is empty. The loop ends because a user that cannot be deleted returns its
  // code at once, before the commit.
  for (;;) {
    uint8_t users[16 + 72] = {};
    put_u16(users, 0, sizeof(users));
    if (dbv240__03_get_grp_ass_benutzer(&gid, users, client()) != DBV_OK) return kfgr_status_set_error(r, 11), r;
    if (get_u32(users, 8) == 0) break;
    if (uint32_t st = kfgr_user_delete_records(get_u32(users, 16))) return kfgr_status_set_error(r, st), r;
  }
  if (dbv240__01_del_benutzer_gruppe(&gid, client()) != DBV_OK) return kfgr_status_set_error(r, 11), r;
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, 11), r;
  // The id goes back to the pool after the commit. Returned earlier, it could be given out again
  // while a failed commit leaves the group in place.
  kfgr_freie_nummer_put(KFGR_IDKIND_LONG, gid);
  return r;
}

namespace {

// A value without an entry gives 0, meaning no permission bits. For example konf_ivm 3 is not
// listed for application type 9 and yields 0.
uint32_t map_value(int32_t v, std::initializer_list<std::pair<int32_t, uint32_t>> table) {
  for (const auto& [from, to] : table)
    if (v == from) return to;
  return 0;
}

uint32_t access_mask(const kfgr_usergrpinfo2_t& g) {
  // The position in this list is the bit number, so the order must not change. The second number
  // is the value that gives no bit: konf_ivm 2 sets bit 0, konf_ivm 3 or 0 leaves it clear.
  const std::pair<int32_t, int32_t> fields[] = {
      {g.konf_ivm, 3},  {g.konf_acd, 3},     {g.konf_allg, 4}, {g.konf_email, 2}, {g.konf_md, 2},
      {g.konf_ipr, 2},  {g.konf_qos, 2},     {g.konf_wml, 2},  {g.konf_aa, 2},    {g.konf_acdstat, 3},
      {g.konf_vexa, 4}, {g.konf_qixo, 3},    {g.konf_rsa, 1}};
  uint32_t mask = 0;
  for (uint32_t bit = 0; bit < 13; ++bit)
    if (fields[bit].first > 0 && fields[bit].first != fields[bit].second) mask |= 1u << bit;
  return mask;
}

// The position of a level is its entry in the stored table of five entries with four 32-bit words
// each. Level 5 has index 2 and starts 32 bytes into the table. Levels 1 and 3 have no entry.
constexpr uint32_t kZltLevels[5] = {2, 4, 5, 6, 7};
constexpr size_t kZltTable = DBX__A00101_KONF_ZLT_PERS_1_OFFSET;

int zlt_index(uint32_t level) {
  for (int i = 0; i < 5; ++i)
    if (kZltLevels[i] == level) return i;
  return -1;
}

uint32_t service_read(uint8_t rec[DBX__R00101_ANLAGE_SERVICE_SIZE]) {
  uint16_t key = 1;
  return dbv001__01_get_anlage_service(&key, rec, client());
}

}  // namespace

// Turns one permission field of the user's group into the bit words of the application asked for.
// A user whose group cannot be read gets a result without an error status, and an unknown type
// gets two zero words.
kfgr_result_t<vs_sessionperminfo_t> kfgr__vs_sessionperminfo_get(uint32_t uid, vs_apptyp_t apptyp) {
  kfgr_result_t<vs_sessionperminfo_t> r;
  put_u32(r.value.uid.id, 0, uid);
  r.value.apptyp = apptyp;
  uint8_t rec[kUsersGroupsGroup];
  if (kfgr_user_group_read(uid, rec) != 0) return r;
  kfgr_usergrpinfo2_t g;
  users_groups_from_record(rec, g);
  uint32_t p1 = 0, p2 = 0;
  switch (static_cast<uint32_t>(apptyp)) {
    case 9: p1 = map_value(g.konf_ivm, {{1, 1}, {2, 6267904}, {4, 0xFFFFFE}, {5, 0xFFFFF8}}); break;
    case 10: p1 = map_value(g.konf_acd, {{1, 98}, {2, 64}, {4, 126}, {5, 1}}); break;
    case 11: p1 = map_value(g.konf_allg, {{1, 32766}, {2, 1}, {3, 6144}, {4, 1}, {5, 15018}}); break;
    case 12: p1 = g.konf_email == 1 ? 2 : 0; break;
    case 13: p1 = g.konf_md == 1 ? 2 : 0; break;
    case 14: p1 = g.konf_ipr == 1 ? 2 : 0; break;
    case 15: p1 = g.konf_qos == 1 ? 2 : 0; break;
    case 16: p1 = g.konf_wml == 1 ? 2 : 0; break;
    case 17:
    case 23: p1 = access_mask(g); break;
    case 18:
      // Level 1 stands for every bit and needs no table. Other levels take the first two words of
      // their entry; if the level has no entry or the record cannot be read, both words stay 0.
      // This is the one case that fills the second word.
      if (g.konf_zlt == 1) {
        p1 = p2 = 0xFFFFFFFF;
      } else if (int i = zlt_index(static_cast<uint32_t>(g.konf_zlt)); i >= 0) {
        uint8_t svc[DBX__R00101_ANLAGE_SERVICE_SIZE];
        if (service_read(svc) == DBV_OK) {
          p1 = get_u32(svc, kZltTable + i * 16);
          p2 = get_u32(svc, kZltTable + i * 16 + 4);
        }
      }
      break;
    case 19: p1 = map_value(g.konf_vdl, {{1, 3}, {3, 1}, {4, 2}}); break;
    case 20: p1 = map_value(g.konf_qixo, {{1, 1}, {2, 3}, {4, 7}}); break;
    case 21: p1 = map_value(g.konf_vexa, {{1, 7}, {2, 3}, {3, 1}}); break;
    case 22: p1 = map_value(g.konf_acdstat, {{1, 7}, {2, 3}, {4, 15}, {5, 1}}); break;
    case 24: p1 = g.konf_aa == 1 ? 2 : 0; break;
    case 25: p1 = map_value(g.konf_rsa, {{2, 3}, {3, 7}, {4, 15}}); break;
    default: break;
  }
  r.value.perm1 = p1;
  r.value.perm2 = p2;
  return r;
}

kfgr_result_t<kfgr_zltperminfo_t> kfgr__vs_zltperminfo_get(uint32_t level) {
  kfgr_result_t<kfgr_zltperminfo_t> r;
  uint8_t svc[DBX__R00101_ANLAGE_SERVICE_SIZE];
  if (service_read(svc) != DBV_OK) return kfgr_status_set_error(r, 11), r;
  int i = zlt_index(level);
  if (i < 0) return kfgr_status_set_error(r, 12), r;
  const size_t at = kZltTable + i * 16;
  r.value = {level, get_u32(svc, at), get_u32(svc, at + 4), get_u32(svc, at + 8), get_u32(svc, at + 12)};
  return r;
}

// Replaces the four words of one level. The view writes the whole table, so the record is read
// first to carry the other four levels over unchanged. Level 6 has index 3 and occupies bytes 48
// to 63.
kfgr_result_t<kfgr_zltperminfo_t> kfgr__vs_zltperminfo_set(kfgr_zltperminfo_t info) {
  kfgr_result_t<kfgr_zltperminfo_t> r;
  uint8_t svc[DBX__R00101_ANLAGE_SERVICE_SIZE];
  if (service_read(svc) != DBV_OK) return kfgr_status_set_error(r, 11), r;
  int i = zlt_index(info.level);
  if (i < 0) return kfgr_status_set_error(r, 12), r;
  const size_t at = kZltTable + i * 16;
  put_u32(svc, at, info.perm1);
  put_u32(svc, at + 4, info.perm2);
  put_u32(svc, at + 8, info.perm3);
  put_u32(svc, at + 12, info.perm4);
  uint16_t key = 1;
  if (dbv001__01_set_konf_zlt_pers(&key, svc + kZltTable, client()) != DBV_OK) return kfgr_status_set_error(r, 11), r;
  r.value = info;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_pw_set(vs_pw_set_arg_t arg) {
  kfgr_result_t<vs_bool_t> r;
  uint8_t svc[DBX__R00101_ANLAGE_SERVICE_SIZE];
  uint32_t res = service_read(svc);
  if (res == DBV_NOT_FOUND) return kfgr_status_set_error(r, 20), r;
  if (res != DBV_OK) return kfgr_status_set_error(r, 11), r;
  size_t at;
  switch (static_cast<uint32_t>(arg.whichpw)) {
    case 1: at = DBX__A00101_TLN_PW_KEYTEL_OFFSET; break;
    case 2: at = DBX__A00101_PASSWD_VUDARE_OFFSET; break;
    default: return kfgr_status_set_error(r, 12), r;
  }
  // The length is capped at 5, so a value that fills the field needs no terminator. The whole
  // record is written back afterwards, which keeps its other fields as they were read.
  kfgr_copy_cleared(svc + at, arg.pw.pwcrypted, 5, strnlen(arg.pw.pwcrypted, 5));
  uint16_t key = 1;
  if (dbv001__01_set_anlage_service(&key, svc, client()) != DBV_OK) return kfgr_status_set_error(r, 11), r;
  r.value = vs_bool_true;
  return r;
}

namespace {

// The start cookie holds three words: 1, filter and user id. The follow-up cookie holds 0, filter,
// user id and the last group id looked at. Cookies and result list point into these buffers, so
// their contents last until the next search call.
uint8_t g_grp_begin[12];
uint8_t g_grp_cursor[16];
kfgr_usergrpinfo2_t g_grp_list[10];
kfgr_result_t<kfgr_usergrpsearch_result_t> g_grp_search;

// The groups the user U may see in the filtered list.
struct Visibility {
  bool own_only = false;
  uint32_t own_gid = 0;
  bool voice_box = false;
  uint16_t roles = 0;
  // The own-group rule overrides the others. Next, a user with a voice box sees groups with
  // konf_ivm 2, 4 or 5. Last come the two low role bits: 1 admits konf_acd 1, 2 and 4, while 2 and
  // 3 admit 1 and 4.
  bool shows(const kfgr_usergrpinfo2_t& g) const {
    if (own_only) return g.gid == own_gid;
    if (voice_box && g.konf_ivm != 2 && g.konf_ivm != 4 && g.konf_ivm != 5) return false;
    const bool acd_1_4 = g.konf_acd == 1 || g.konf_acd == 4;
    switch (roles & 3) {
      case 3: return acd_1_4;
      case 1: return acd_1_4 || g.konf_acd == 2;
      case 2: return acd_1_4;
      default: return true;
    }
  }
};

}  // namespace

kfgr_result_t<vs_cookie_t> kfgr__vs_usergrpsearch_begin(uint32_t filter, uint32_t uid) {
  kfgr_result_t<vs_cookie_t> r;
  // Filter 1 depends on a user, because the next routine reads that user's record and group to set
  // the limits.
  if (filter == 1 && uid == 0) return kfgr_status_set_error(r, 12), r;
  put_u32(g_grp_begin, 0, 1);
  put_u32(g_grp_begin, 4, filter);
  put_u32(g_grp_begin, 8, uid);
  r.value.cookie.cookie_len = sizeof(g_grp_begin);
  r.value.cookie.cookie_val = reinterpret_cast<char*>(g_grp_begin);
  return r;
}

kfgr_result_t<kfgr_usergrpsearch_result_t> kfgr__vs_usergrpsearch2_next(vs_cookie_t cookie, uint32_t count) {
  g_grp_search = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_grp_search, code), g_grp_search; };
  uint8_t state[16] = {};
  if (!cookie.cookie.cookie_val || cookie.cookie.cookie_len < 12) return fail(12);
  // The cookie is copied before the cursor buffer is rewritten below, since it may be that same
  // buffer. A start cookie of 12 bytes leaves the fourth word 0.
  std::memcpy(state, cookie.cookie.cookie_val, cookie.cookie.cookie_len >= 16 ? 16 : 12);
  bool from_start = get_u32(state, 0) == 1;
  const uint32_t filter = get_u32(state, 4), uid = get_u32(state, 8);
  uint32_t after = get_u32(state, 12);
  Visibility vis;
  // The limits are worked out anew on every call, as the cookie carries just the user id. A change
  // to the user between two pages therefore takes effect on the next page.
  if (filter == 1) {
    uint8_t user[DBX__R24101_BENUTZER_SIZE];
    if (dbv241__01_get_benutzer(&uid, user, client()) != DBV_OK) return fail(12);
    uint8_t own[kUsersGroupsGroup];
    if (kfgr_user_group_read(uid, own) != 0) return fail(11);
    vis.own_gid = get_u32(own, 0);
    const kfgr_default_image_t* img = kfgr_g1__get_fsptr(2);
    const char* login = reinterpret_cast<const char*>(user + 59);
    for (size_t at : {size_t{7296}, size_t{7313}})
      if (img && img->bytes[at] && std::strncmp(reinterpret_cast<const char*>(img->bytes + at), login, 17) == 0)
        vis.own_only = true;
    vis.voice_box = kfgr_user_voice_box(uid) == 1;
    vis.roles = get_u16(user, 8);
  }
  // Ten is the size of the result list.
  if (count > 10) count = 10;
  std::memset(g_grp_list, 0, sizeof(g_grp_list));
  uint32_t found = 0;
  static uint8_t list[12 + 10 * kUsersGroupsGroup];
  while (found < count) {
    std::memset(list, 0, 12);
    put_u16(list, 0, sizeof(list));
    uint32_t res = dbv240__01_dld_benutzer_grp(from_start ? nullptr : &after, list, 10, from_start ? 0 : 1, client());
    if (res != DBV_OK) break;
    uint32_t n = get_u32(list, 4);
    if (n == 0) break;
    from_start = false;
    uint32_t i = 0;
    for (; i < n && found < count; ++i) {
      const uint8_t* g = list + 12 + i * kUsersGroupsGroup;
      // Moves on for hidden and filtered groups too. If the result is full in the middle of a
      // page, the next call resumes right behind the last group looked at and reads the rest of
      // the page again.
      after = get_u32(g, 0);
      if (!kind_visible(g)) continue;
      kfgr_usergrpinfo2_t info;
      users_groups_from_record(g, info);
      if (filter != 1 || vis.shows(info)) g_grp_list[found++] = info;
    }
    if (n < 10) break;
  }
  put_u32(g_grp_cursor, 0, 0);
  put_u32(g_grp_cursor, 4, filter);
  put_u32(g_grp_cursor, 8, uid);
  put_u32(g_grp_cursor, 12, after);
  g_grp_search.value.cookie.cookie.cookie_len = sizeof(g_grp_cursor);
  g_grp_search.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(g_grp_cursor);
  // Fewer groups than asked for means that the download ended; there is no separate end mark.
  g_grp_search.value.count = found;
  g_grp_search.value.groups = g_grp_list;
  return g_grp_search;
}

kfgr_result_t<vs_bool_t> kfgr__vs_usergrpsearch_end(vs_cookie_t) {
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  return r;
}
