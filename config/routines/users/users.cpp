// Users of the telephone system's own user management: read, create, write, delete, search, and
// the rule deciding which user may act on which.
#include <cstdio>
#include <cstring>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "kfgr/personal_book.h"
#include "kfgr/terminals.h"
#include "kfgr/transaction.h"
#include "kfgr/users.h"
#include "platform/bytes.h"
#include "records.h"

namespace {

using kfgr::client;
using platform::get_u32;
using platform::put_u32;

// Sizes of the raw record images. Lists and joined answers are cut up with them, so they must
// agree with what the views deliver.
constexpr size_t kUser = DBX__R24101_BENUTZER_SIZE;        // 72
constexpr size_t kUsersUsersGroup = DBX__R24001_BENUTZER_GRUPPE_SIZE;  // 44
constexpr size_t kData = DBX__R24401_BENUTZER_DATEN_SIZE;    // 109
// Name, login, e-mail, department and first name have one byte more than their longest text: the
// name spans 10 to 26, which is 16 characters and a zero. The password spans 27 to 58, exactly 32
// bytes without a spare one.
constexpr size_t kUserFrnr = 4, kUserName = 10, kUserPw = 27, kUserLogin = 59, kUserLang = 68, kUserProp = 69;
constexpr size_t kDataEmail = 0, kDataDept = 33, kDataFirst = 42;
// Four names of 17 bytes each in the default image, one behind the other: 7296 + 17 = 7313, and so
// on.
constexpr size_t kPnpNames[4] = {7296, 7313, 7330, 7347};

// The login name as the 12-byte zero-padded key of the login-name view.
struct LoginKey {
  uint8_t bytes[12] = {};
  // At most 8 bytes are copied, so a name that fills its field without a terminator is read
  // correctly and at least four zero bytes remain. Equal names must give equal keys, which is why
  // the rest has to be zero.
  explicit LoginKey(const char name[8]) { std::memcpy(bytes, name, strnlen(name, 8)); }
};

bool users_users_text_empty(const char* t) { return t[0] == 0; }

const char* pnp_name(int i) {
  const kfgr_default_image_t* img = kfgr_g1__get_fsptr(2);
  return img ? reinterpret_cast<const char*>(img->bytes + kPnpNames[i]) : "";
}

// Whether the login name is the i-th plug-and-play name, over `width` characters.
bool is_pnp(const char login[8], int i, bool whole) {
  const char* name = pnp_name(i);
  if (!name[0]) return false;
  // The whole comparison also demands equal length. A stored name of 10 characters whose first 8
  // match the login passes the short comparison but fails this one, because 10 is not 8. Reading a
  // user applies the short form to all four names, deleting applies the whole form to the first
  // two.
  if (whole) return strnlen(name, 17) == strnlen(login, 8) && std::strncmp(name, login, 8) == 0;
  return std::strncmp(name, login, 8) == 0;
}

uint32_t group_get(uint32_t gid, uint8_t g[kUsersUsersGroup]) { return dbv240__01_get_benutzer_gruppe(&gid, g, client()); }
bool group_kind_ok(const uint8_t g[kUsersUsersGroup]) {
  return g[DBX__A24001_GRP_KENNZ_OFFSET] == 1 || g[DBX__A24001_GRP_KENNZ_OFFSET] == 3;
}

// Folds the outcome of the action rule into a status code. The reasons for a refusal (no right,
// group with full rights, group with konf_zlt 1) all become 401 here; just the group check routine
// keeps them apart.
uint32_t rule_status(uint32_t rule) {
  if (rule == KFGR_USER_ACTION_ALLOWED) return 0;
  return rule == KFGR_USER_ACTION_UNREADABLE ? 11 : 401;
}

// Checks a user's call number for create and write: 0, or 335, 18, 348, 11.
uint32_t users_users_rnr_check(const char rnr[4], uint32_t own_uid) {
  char number[9] = {};
  std::memcpy(number, rnr, strnlen(rnr, 4));
  kfgr::rec::RnrKey key(1, number);
  uint8_t rec[DBX__R09201_RNR_SIZE];
  if (dbv092__01_get_rnr(key.bytes, rec, client()) != DBV_OK) return 335;
  uint32_t rid = get_u32(rec, DBX__A09201_ID_OFFSET);
  uint8_t other[kUser];
  uint32_t res = dbv241__05_get_ben_by_rnr_id(&rid, other, client());
  if (res == DBV_OK && get_u32(other, 0) != own_uid) return 18;
  if (res != DBV_OK && res != DBV_NOT_FOUND) return 11;
  // The content of the owner record is not used; the reads just prove that the number has an
  // owner.
  uint8_t owner[512];
  switch (rec[DBX__A09201_RNR_BEW_ERG_OFFSET]) {
    case 1:
      if (dbv092__04_get_rnr_ass_eg(key.bytes, owner, client()) != DBV_OK) return 348;
      return 0;
    case 2:
      if (dbv092__05_get_rnr_ass_taste(key.bytes, owner, client()) != DBV_OK) return 348;
      return 0;
    default:
      return 348;
  }
}

// The id of the number record {1, rnr}; 0 when there is none.
uint32_t rnr_record_id(const char rnr[4]) {
  char number[9] = {};
  std::memcpy(number, rnr, strnlen(rnr, 4));
  kfgr::rec::RnrKey key(1, number);
  uint8_t rec[DBX__R09201_RNR_SIZE];
  if (dbv092__01_get_rnr(key.bytes, rec, client()) != DBV_OK) return 0;
  return get_u32(rec, DBX__A09201_ID_OFFSET);
}

// Returns the raw status of the view and not one of the interface codes, so callers compare it
// with DBV_OK.
uint32_t rnr_link(const char rnr[4], uint32_t uid) {
  char number[9] = {};
  std::memcpy(number, rnr, strnlen(rnr, 4));
  kfgr::rec::RnrKey key(1, number);
  return dbv092__12_conn_rnr_to_benutzer(key.bytes, &uid, client());
}

// Renames the telephone-book entry of the user's number when it has one.
// The system phone book's name of the user's number follows the user's name: 0, or 11 when
// the entry could not be written.
uint32_t book_name_update(const char rnr[4], const char lastname[16]) {
  if (users_users_text_empty(rnr) || users_users_text_empty(lastname)) return 0;
  char number[9] = {}, name[17] = {};
  std::memcpy(number, rnr, strnlen(rnr, 4));
  std::memcpy(name, lastname, strnlen(lastname, 16));
  kfgr::rec::RnrKey key(1, number);
  uint8_t entry[512];
  if (dbv091__01_get_name_ass_rnr(key.bytes, entry, client()) == DBV_OK && get_u32(entry, 0) &&
      !kfgr_tbe_rnr_update(number, name))
    return 11;
  return 0;
}

// A user's first call number (empty when none): 0, 30 or 11.
uint32_t user_first_rnr(uint32_t uid, char rnr[4]) {
  // Cleared first, so a user without a number gives an empty text with status 0. Four digits fill
  // the array completely and leave no terminator, which is why readers limit the length with
  // strnlen.
  std::memset(rnr, 0, 4);
  uint8_t list[16 + 24] = {};
  platform::put_u16(list, 0, sizeof(list));
  uint32_t res = dbv241__04_get_benutzer_ass_rnr(&uid, list, client());
  if (res == DBV_NOT_FOUND) return 0;
  if (res != DBV_OK) return 11;
  if (get_u32(list, 8) == 0) return 0;
  std::memcpy(rnr, list + 16 + DBX__A09201_RNR_OFFSET, strnlen(reinterpret_cast<char*>(list + 16 + 4), 4));
  return 0;
}

// Adds the header words at 8 and 4 and does not look at the entries, so the result is not bounded
// by the three places in the buffer. Callers just need to know whether there is more than one
// reference.
uint32_t ref_count(uint32_t uid, uint32_t* count) {
  uint8_t list[16 + 3 * 16] = {};
  platform::put_u16(list, 0, sizeof(list));
  uint32_t res = dbv241__06_get_ben_ass_refrec(&uid, list, client());
  if (res != DBV_OK) return 11;
  *count = get_u32(list, 8) + get_u32(list, 4);
  return 0;
}

// Reads a user; status code (0 done).
uint32_t user_read(uint32_t uid, kfgr_userinfo2_t& u) {
  u = {};
  uint8_t g[kUsersUsersGroup];
  // The group comes first because a user without a group of kind 1 or 3 does not belong to this
  // user management. Such a user is reported as 12, and the search leaves him out.
  uint32_t st = kfgr_user_group_read(uid, g);
  if (st == 1) return 12;
  if (st) return st;
  u.gid = get_u32(g, 0);
  uint8_t rec[kUser];
  uint32_t res = dbv241__01_get_benutzer(&uid, rec, client());
  if (res != DBV_OK) {
    uint32_t code = kfgr_recstore_error_code(res);
    // The translation may give 0, which callers would take for success, so 0 is replaced by 11.
    return code ? code : 11;
  }
  u.uid = uid;
  kfgr_copy_bounded(u.loginname, rec + kUserLogin, 8, 8);
  kfgr_copy_bounded(u.pwcrypted, rec + kUserPw, 32, 32);
  kfgr_copy_bounded(u.lastname, rec + kUserName, 16, 16);
  u.language = static_cast<int8_t>(rec[kUserLang]);
  // Just the lowest bit is shown to the interface. The write routine keeps the other seven.
  u.eigenschaft = rec[kUserProp] & 1;
  for (int i = 0; i < 4; ++i)
    if (is_pnp(u.loginname, i, false)) u.pnp = 1;
  if ((st = user_first_rnr(uid, u.rnr))) return st;
  // The view answers the 72-byte user record, then a 4-byte flag, then the additional data. If the
  // flag is 0 the user has no such data, and first name, department and e-mail stay empty.
  uint8_t data[kUser + 4 + kData] = {};
  res = dbv241__02_get_benutzer_ass_data(&uid, data, client());
  if (res != DBV_OK) {
    uint32_t code = kfgr_recstore_error_code(res);
    return code ? code : 11;
  }
  if (get_u32(data, kUser)) {
    const uint8_t* d = data + kUser + 4;
    kfgr_copy_bounded(u.firstname, d + kDataFirst, 16, 16);
    kfgr_copy_bounded(u.dept, d + kDataDept, 8, 8);
    kfgr_copy_bounded(u.email, d + kDataEmail, 32, 32);
  }
  return 0;
}

uint8_t group_allg(const uint8_t g[kUsersUsersGroup]) { return g[DBX__A24001_KONF_ALLG_OFFSET]; }

// Refuses (401) a change that leaves no user with full user-management rights: the user `uid`
// stops being one (deleted, or moved to a group without them).
uint32_t last_admin_check(const uint8_t old_group[kUsersUsersGroup], const uint8_t* new_group) {
  if (group_allg(old_group) != 1) return 0;
  if (new_group && group_allg(new_group) == 1) return 0;
  int32_t admins = kfgr_full_admin_count();
  if (admins < 0) return 11;
  return admins <= 1 ? 401 : 0;
}

// Asks for a single record, which is enough to know. A failed read counts as "there are users", so
// an error does not open the exception for the first user.
bool no_users_yet() {
  uint8_t list[12 + kUser] = {};
  platform::put_u16(list, 0, sizeof(list));
  uint32_t res = dbv241__01_dld_benutzer(nullptr, list, 1, 0, client());
  return res == DBV_NOT_FOUND || (res == DBV_OK && get_u32(list, 4) == 0);
}

// Cleared at the start of their routine and returned by copy. Being static, they can be used by
// the fail lambdas without a capture, and calls of the same routine must not overlap.
kfgr_result_t<kfgr_userinfo2_t> g_users_users_get, g_users_users_create, g_users_users_set, g_users_users_default;
kfgr_result_t<vs_bool_t> g_users_users_delete;

}  // namespace

// Level of user-management rights of a group: 2 full, 1 user manager, 0 none.
static uint32_t manager_rank(const uint8_t g[44]) {
  switch (g[DBX__A24001_KONF_ALLG_OFFSET]) {
    case 1: return 2;
    case 5: return 1;
    default: return 0;
  }
}

// Copies the user's first group of kind 1 or 3. The result is 0, 1 when there is no such group, or
// 11 when the read failed; callers rely on telling 1 and 11 apart.
uint32_t kfgr_user_group_read(uint32_t uid, uint8_t group_record[44]) {
  constexpr size_t kEntry = 60;
  static uint8_t list[2476];
  std::memset(list, 0, 16);
  platform::put_u16(list, 0, sizeof(list));
  uint32_t res = dbv241__03_get_benutzer_ass_grp(&uid, list, client());
  if (res == DBV_NOT_FOUND) return 1;
  if (res != DBV_OK) return 11;
  uint32_t count = get_u32(list, 8);
  // Each entry is a 16-byte reference followed by the 44-byte group, 60 bytes in all. The buffer
  // holds 16 + 41 * 60 = 2476 bytes, and the second condition stops at its end even if the header
  // reports more entries.
  for (uint32_t i = 0; i < count && 16 + (i + 1) * kEntry <= sizeof(list); ++i) {
    const uint8_t* g = list + 16 + i * kEntry + 16;
    if (group_kind_ok(g)) {
      std::memcpy(group_record, g, kUsersUsersGroup);
      return 0;
    }
  }
  return 1;
}

// Decides from the acting user's rank: full rights may act on any readable group, no rights on
// none, and a user manager is passed on to the check of the group's own rights. Both groups are
// read first, so a missing target gives "unreadable" even to a full administrator.
uint32_t kfgr_user_action_allowed(uint32_t target_gid, uint32_t acting_uid) {
  if (acting_uid == 0) return KFGR_USER_ACTION_NO_RIGHT;
  uint8_t acting[kUsersUsersGroup], target[kUsersUsersGroup];
  if (kfgr_user_group_read(acting_uid, acting) != 0) return KFGR_USER_ACTION_UNREADABLE;
  if (group_get(target_gid, target) != DBV_OK) return KFGR_USER_ACTION_UNREADABLE;
  uint32_t rank = manager_rank(acting);
  if (rank == 2) return KFGR_USER_ACTION_ALLOWED;
  if (rank == 0) return KFGR_USER_ACTION_NO_RIGHT;
  return kfgr_user_group_grant_allowed(target, acting_uid);
}

// Takes a record and not an id, so the group check routine can also test rights that are not
// stored yet.
uint32_t kfgr_user_group_grant_allowed(const uint8_t group_record[44], uint32_t acting_uid) {
  if (acting_uid == 0) return KFGR_USER_ACTION_NO_RIGHT;
  uint8_t acting[kUsersUsersGroup];
  if (kfgr_user_group_read(acting_uid, acting) != 0) return KFGR_USER_ACTION_UNREADABLE;
  uint32_t rank = manager_rank(acting);
  if (rank == 2) return KFGR_USER_ACTION_ALLOWED;
  if (rank == 0) return KFGR_USER_ACTION_NO_RIGHT;
  // A user manager must not hand out rights above his own. The order decides which reason is
  // reported: a group that has both konf_allg 1 and konf_zlt 1 is named as a full group.
  if (group_record[DBX__A24001_KONF_ALLG_OFFSET] == 1) return KFGR_USER_ACTION_FULL_GROUP;
  if (group_record[DBX__A24001_KONF_ZLT_OFFSET] == 1) return KFGR_USER_ACTION_ZLT_GROUP;
  return KFGR_USER_ACTION_ALLOWED;
}

// Walks through the groups 40 at a time and adds up the references of those with konf_allg 1. It
// returns -1 on a read error, so callers must test for a negative value before comparing.
int32_t kfgr_full_admin_count() {
  static uint8_t list[12 + 40 * kUsersUsersGroup];
  int32_t admins = 0;
  uint32_t after = 0;
  for (int mode = 0;; mode = 1) {
    std::memset(list, 0, 12);
    platform::put_u16(list, 0, sizeof(list));
    uint32_t res = dbv240__01_dld_benutzer_grp(mode ? &after : nullptr, list, 40, mode, client());
    if (res == DBV_NOT_FOUND) return admins;
    if (res != DBV_OK) return -1;
    uint32_t count = get_u32(list, 4);
    if (count == 0) return admins;
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* g = list + 12 + i * kUsersUsersGroup;
      // Set before the group is judged, so that skipped groups advance the paging as well.
      after = get_u32(g, 0);
      if (!group_kind_ok(g) || group_allg(g) != 1) continue;
      uint8_t refs[16 + 250 * 16] = {};
      platform::put_u16(refs, 0, sizeof(refs));
      uint32_t gid = after;
      if (dbv240__04_get_grp_ass_refrec(&gid, refs, client()) != DBV_OK) return -1;
      admins += static_cast<int32_t>(get_u32(refs, 8) + get_u32(refs, 4));
    }
    if (count < 40) return admins;
  }
}

// Answers 1 for a voice box, 0 for none and 11 for a failed read. Callers therefore have to
// compare with 1 and must not treat every value other than 0 as a box.
uint32_t kfgr_user_voice_box(uint32_t uid) {
  uint8_t numbers[16 + 6 * 24] = {};
  platform::put_u16(numbers, 0, sizeof(numbers));
  uint32_t res = dbv241__04_get_benutzer_ass_rnr(&uid, numbers, client());
  if (res == DBV_NOT_FOUND) return 0;
  if (res != DBV_OK) return 11;
  for (uint32_t i = 0; i < get_u32(numbers, 8) && i < 6; ++i) {
    const uint8_t* n = numbers + 16 + i * 24;
    // The key is the number group in one byte followed by nine bytes of number, taken straight
    // from the list entry. The list has room for six numbers, and the loop goes no further.
    uint8_t key[10];
    key[0] = n[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET];
    std::memcpy(key + 1, n + DBX__A09201_RNR_OFFSET, 9);
    // The view answers a found flag before the box's image.
    uint8_t box[4 + DBX__R24301_SPRACHBOX_SIZE] = {};
    res = dbv092__20_get_rnr_ass_ivmbox(key, box, client());
    if (res != DBV_OK && res != DBV_NOT_FOUND) return 11;
    if (res == DBV_OK && get_u32(box, 0)) return 1;
  }
  return 0;
}

// Removes a user inside a transaction that the caller has opened and commits. Rights and the last
// administrator are the caller's concern too. The refusals all come before the first write: 350
// for more than one reference or a voice box, 352 for one of the first two plug-and-play names.
uint32_t kfgr_user_delete_records(uint32_t uid) {
  uint8_t rec[kUser];
  if (dbv241__01_get_benutzer(&uid, rec, client()) != DBV_OK) return 11;
  uint32_t refs = 0;
  if (uint32_t st = ref_count(uid, &refs)) return st;
  if (refs > 1) return 350;
  if (is_pnp(reinterpret_cast<char*>(rec + kUserLogin), 0, true) ||
      is_pnp(reinterpret_cast<char*>(rec + kUserLogin), 1, true))
    return 352;
  // A user whose number has a voice box belongs to the voice-mail application.
  switch (kfgr_user_voice_box(uid)) {
    case 0: break;
    case 1: return 350;
    default: return 11;
  }
  char rnr[4];
  if (uint32_t st = user_first_rnr(uid, rnr)) return st;
  if (!users_users_text_empty(rnr)) {
    char number[9] = {};
    std::memcpy(number, rnr, strnlen(rnr, 4));
    kfgr::rec::RnrKey key(1, number);
    dbv092__12_disc_rnr_from_benutzer(key.bytes, client());
  }
  // The personal telephone book goes before the user record, as it is found by the user's id.
  if (uint32_t st = kfgr_perstb_user_clear(uid)) return st;
  if (dbv241__01_del_benutzer(&uid, client()) != DBV_OK) return 11;
  // The id returns to the pool before the caller's commit, unlike the id of a deleted group, which
  // is returned after it.
  kfgr_freie_nummer_put(KFGR_IDKIND_LONG, uid);
  return 0;
}

// A name that is not found and a failed read both give 0 without an error status. 0 is not a valid
// user id, since the pool uses it to say that no id was available.
kfgr_result_t<uint32_t> kfgr__vs_uid_get(const char loginname[8]) {
  kfgr_result_t<uint32_t> r;
  LoginKey key(loginname);
  uint32_t id = 0;
  if (dbv241__08_get_ben_id_by_lname(key.bytes, &id, client()) != DBV_OK) id = 0;
  r.value = id;
  return r;
}

kfgr_result_t<kfgr_userinfo2_t> kfgr__vs_userinfo2_default2() {
  g_users_users_default = {};
  // The language is the one preset in a new user's record; everything else stays empty. Users made
  // from a number range take the same default.
  g_users_users_default.value.language = static_cast<int8_t>(kfgr_default_u8(3004));
  return g_users_users_default;
}

kfgr_result_t<kfgr_userinfo2_t> kfgr__vs_userinfo2_get(uint32_t uid) {
  g_users_users_get = {};
  if (uint32_t st = user_read(uid, g_users_users_get.value)) {
    // Reading may stop halfway, so the value is emptied again and an error does not come with half
    // a user.
    g_users_users_get.value = {};
    kfgr_status_set_error(g_users_users_get, st);
  }
  return g_users_users_get;
}

// All checks run before the transaction: group, login name, call number, then the right of the
// acting user. The new id is taken inside it, and the caller's uid field is ignored.
kfgr_result_t<kfgr_userinfo2_t> kfgr__vs_user_create2(uint32_t acting_uid, kfgr_userinfo2_t info) {
  g_users_users_create = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_users_users_create, code), g_users_users_create; };
  uint8_t g[kUsersUsersGroup];
  if (group_get(info.gid, g) != DBV_OK || !group_kind_ok(g)) return fail(12);
  if (users_users_text_empty(info.loginname)) return fail(12);
  LoginKey lk(info.loginname);
  uint32_t other = 0;
  if (dbv241__08_get_ben_id_by_lname(lk.bytes, &other, client()) == DBV_OK) return fail(12);
  if (!users_users_text_empty(info.rnr))
    if (uint32_t st = users_users_rnr_check(info.rnr, 0)) return fail(st);
  // Acting user 0 has no rights, except to make the very first user of an empty system.
  if (acting_uid != 0 || !no_users_yet())
    if (uint32_t st = rule_status(kfgr_user_action_allowed(info.gid, acting_uid))) return fail(st);

  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  if (book_name_update(info.rnr, info.lastname)) return fail(11);
  uint32_t uid = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  if (!uid) return fail(11);
  uint8_t rec[kUser] = {};
  put_u32(rec, 0, uid);
  // The record holds the id of the number record, not its digits. Without a number the field stays
  // 0.
  if (!users_users_text_empty(info.rnr)) put_u32(rec, kUserFrnr, rnr_record_id(info.rnr));
  kfgr_copy_bounded(rec + kUserName, info.lastname, 16, 16);
  kfgr_copy_bounded(rec + kUserPw, info.pwcrypted, 32, 32);
  kfgr_copy_bounded(rec + kUserLogin, info.loginname, 8, 8);
  rec[kUserLang] = static_cast<uint8_t>(info.language);
  rec[kUserProp] = info.eigenschaft == 1 ? 1 : 0;
  uint8_t data[kData] = {};
  kfgr_copy_bounded(data + kDataEmail, info.email, 32, 32);
  kfgr_copy_bounded(data + kDataDept, info.dept, 8, 8);
  kfgr_copy_bounded(data + kDataFirst, info.firstname, 16, 16);
  // A membership is a 16-byte reference with the group id at 0 and the user id at 4; the rest is
  // zero. The same layout serves moving a user and assigning a range.
  uint8_t ref[16] = {};
  put_u32(ref, 0, info.gid);
  put_u32(ref, 4, uid);
  // The order counts: the user record is written first because the additional data, the number and
  // the membership all refer to its id. The first failure skips the remaining writes.
  bool ok = dbv241__01_crt_benutzer(rec, client()) == DBV_OK && dbv244__01_crt_benutzer_daten(data, &uid, client()) == DBV_OK &&
            (users_users_text_empty(info.rnr) || rnr_link(info.rnr, uid) == DBV_OK) &&
            dbv241__01_conn_benutzer_gruppe(ref, client()) == DBV_OK;
  if (!ok || tx.commit() != DBV_OK) {
    tx.abort();
    kfgr_freie_nummer_put(KFGR_IDKIND_LONG, uid);
    return fail(11);
  }
  g_users_users_create.value = info;
  g_users_users_create.value.uid = uid;
  return g_users_users_create;
}

// Works by comparing with the stored user. Empty login name, password and last name and language 0
// mean "keep", whereas first name, department and e-mail are written as given and an empty call
// number takes the number away.
kfgr_result_t<kfgr_userinfo2_t> kfgr__vs_userinfo2_set2(uint32_t acting_uid, kfgr_userinfo2_t info) {
  g_users_users_set = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_users_users_set, code), g_users_users_set; };
  kfgr_userinfo2_t old;
  if (user_read(info.uid, old) != 0) return fail(12);
  uint8_t new_group[kUsersUsersGroup], old_group[kUsersUsersGroup];
  if (group_get(info.gid, new_group) != DBV_OK) return fail(12);
  if (group_get(old.gid, old_group) != DBV_OK) return fail(11);
  const bool group_changed = info.gid != old.gid;
  if (group_changed && !group_kind_ok(new_group)) return fail(12);
  // A user may change his own data within his group; anything else needs the right to act on
  // both the stored and the new group.
  const bool own_data = acting_uid != 0 && acting_uid == info.uid && !group_changed;
  if (!own_data) {
    if (uint32_t st = rule_status(kfgr_user_action_allowed(old.gid, acting_uid))) return fail(st);
    if (group_changed)
      if (uint32_t st = rule_status(kfgr_user_action_allowed(info.gid, acting_uid))) return fail(st);
  }
  // A plug-and-play user keeps login name and group. This comparison does not know the rule that
  // empty means "keep", so such a user must be sent with his full login name or the change is
  // refused with 12.
  if (old.pnp && (std::strncmp(info.loginname, old.loginname, 8) != 0 || group_changed)) return fail(12);
  const bool login_changed = !users_users_text_empty(info.loginname) && std::strncmp(info.loginname, old.loginname, 8) != 0;
  if (login_changed) {
    LoginKey lk(info.loginname);
    uint32_t other = 0;
    // Finding the user himself under the name is no conflict; just another user's id is.
    if (dbv241__08_get_ben_id_by_lname(lk.bytes, &other, client()) == DBV_OK && other != info.uid) return fail(12);
  }
  const bool rnr_changed = std::strncmp(info.rnr, old.rnr, 4) != 0;
  if (rnr_changed && !users_users_text_empty(info.rnr))
    if (uint32_t st = users_users_rnr_check(info.rnr, info.uid)) return fail(st);
  uint32_t refs = 0;
  if (uint32_t st = ref_count(info.uid, &refs)) return fail(st);
  // With more than one reference, something besides this user management depends on the user, so
  // his number must stay. The same holds for plug-and-play users.
  if (rnr_changed && (refs > 1 || old.pnp)) return fail(350);
  if (group_changed)
    if (uint32_t st = last_admin_check(old_group, new_group)) return fail(st);

  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  uint32_t uid = info.uid;
  // Collects the writes so that each failure leaves through one place, before the commit. It needs
  // the comparisons made above, as they decide which views are called.
  auto write = [&]() -> uint32_t {
    if (login_changed) {
      LoginKey lk(info.loginname);
      if (dbv241__06_set_ben_loginname(&uid, lk.bytes, client()) != DBV_OK) return 11;
    }
    if (!users_users_text_empty(info.pwcrypted) && std::memcmp(info.pwcrypted, old.pwcrypted, 32) != 0) {
      if (dbv241__03_set_ben_passwort(&uid, info.pwcrypted, client()) != DBV_OK) return 11;
    }
    if (info.language != 0 && info.language != old.language) {
      uint8_t lang = static_cast<uint8_t>(info.language);
      if (dbv241__04_set_ben_sprache(&uid, &lang, client()) != DBV_OK) return 11;
    }
    // The stored data is fetched first so that fields not named here survive when the record is
    // written back as a whole.
    uint8_t data[kUser + 4 + kData] = {};
    if (dbv241__02_get_benutzer_ass_data(&uid, data, client()) != DBV_OK) return 11;
    uint8_t* d = data + kUser + 4;
    kfgr_copy_cleared(d + kDataFirst, info.firstname, 17, 16);
    kfgr_copy_cleared(d + kDataDept, info.dept, 9, 8);
    kfgr_copy_cleared(d + kDataEmail, info.email, 33, 32);
    // The flag behind the user record tells whether additional data exists. Users made from a
    // number range start without it, so their first change creates the record here.
    if (get_u32(data, kUser)) {
      if (dbv241__08_set_ben_ass_div1(&uid, d, client()) != DBV_OK) return 11;
    } else if (dbv244__01_crt_benutzer_daten(d, &uid, client()) != DBV_OK) {
      return 11;
    }
    uint8_t rec[kUser];
    if (dbv241__01_get_benutzer(&uid, rec, client()) != DBV_OK) return 11;
    // Replaces the lowest bit and keeps the others: a stored 6 with eigenschaft 1 becomes 7, and a
    // stored 7 with eigenschaft 0 becomes 6.
    uint8_t prop = static_cast<uint8_t>((rec[kUserProp] & ~1u) | (info.eigenschaft == 1 ? 1 : 0));
    if (dbv241__09_set_ben_eigenschaft(&uid, &prop, client()) != DBV_OK) return 11;
    if (rnr_changed) {
      // The old number is released before the new one is linked, so the user does not hold two at
      // the same time.
      if (!users_users_text_empty(old.rnr)) {
        char number[9] = {};
        std::memcpy(number, old.rnr, strnlen(old.rnr, 4));
        kfgr::rec::RnrKey key(1, number);
        if (dbv092__12_disc_rnr_from_benutzer(key.bytes, client()) != DBV_OK) return 11;
      }
      // An id of 0 skips the linking but is still written to the user record, which clears its
      // reference to the former number.
      uint32_t rid = users_users_text_empty(info.rnr) ? 0 : rnr_record_id(info.rnr);
      if (rid && rnr_link(info.rnr, uid) != DBV_OK) return 11;
      if (dbv241__07_set_ben_frnr_id(&uid, &rid, client()) != DBV_OK) return 11;
    }
    if (group_changed) {
      uint32_t old_gid = old.gid;
      // Leaving the old group comes before joining the new one, since the rest of the code takes
      // the first suitable group as the user's group.
      if (dbv241__01_disc_benutzer_gruppe(&uid, &old_gid, client()) != DBV_OK) return 11;
      uint8_t ref[16] = {};
      put_u32(ref, 0, info.gid);
      put_u32(ref, 4, uid);
      if (dbv241__01_conn_benutzer_gruppe(ref, client()) != DBV_OK) return 11;
    }
    if (!users_users_text_empty(info.lastname)) {
      // Uses the new number, so the book entry of the number the user now has gets the name. It
      // runs even if the name has not changed, which matters when just the number did.
      if (book_name_update(info.rnr, info.lastname)) return 11;
      uint8_t name[17] = {};
      std::memcpy(name, info.lastname, strnlen(info.lastname, 16));
      if (dbv241__05_set_ben_benname(&uid, name, client()) != DBV_OK) return 11;
    }
    return 0;
  };
  if (uint32_t st = write()) return fail(st);
  if (tx.commit() != DBV_OK) return fail(11);
  g_users_users_set.value = info;
  return g_users_users_set;
}

// Checks the right to act on the user's group and that another full administrator remains, then
// leaves the remaining refusals to kfgr_user_delete_records. Those come before its first write, so
// a refused deletion changes nothing.
kfgr_result_t<vs_bool_t> kfgr__vs_user_delete2(uint32_t acting_uid, uint32_t uid) {
  g_users_users_delete = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_users_users_delete, code), g_users_users_delete; };
  kfgr_userinfo2_t old;
  if (user_read(uid, old) != 0) return fail(12);
  if (uint32_t st = rule_status(kfgr_user_action_allowed(old.gid, acting_uid))) return fail(st);
  uint8_t g[kUsersUsersGroup];
  if (group_get(old.gid, g) != DBV_OK) return fail(11);
  if (uint32_t st = last_admin_check(g, nullptr)) return fail(st);
  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  if (uint32_t st = kfgr_user_delete_records(uid)) return fail(st);
  if (tx.commit() != DBV_OK) return fail(11);
  g_users_users_delete.value = vs_bool_true;
  return g_users_users_delete;
}

namespace {
// The start cookie is one word with the value 1. The follow-up cookie holds 0 and the id of the
// last user looked at. Cookies and the result list point into these buffers and are overwritten by
// later calls.
uint8_t g_search_begin[4];
uint8_t g_search_cursor[8];
kfgr_userinfo2_t g_search_users[10];
kfgr_result_t<kfgr_usersearch_result_t> g_users_users_search;
}  // namespace

kfgr_result_t<vs_cookie_t> kfgr__vs_usersearch_begin() {
  kfgr_result_t<vs_cookie_t> r;
  put_u32(g_search_begin, 0, 1);
  r.value.cookie.cookie_len = 4;
  r.value.cookie.cookie_val = reinterpret_cast<char*>(g_search_begin);
  return r;
}

kfgr_result_t<kfgr_usersearch_result_t> kfgr__vs_usersearch_next(vs_cookie_t cookie, uint32_t count) {
  g_users_users_search = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_users_users_search, code), g_users_users_search; };
  uint8_t state[8] = {};
  if (!cookie.cookie.cookie_val || cookie.cookie.cookie_len < 4) return fail(12);
  // A short cookie leaves the second word 0. That is right for a start, while a follow-up cookie
  // with position 0 is refused with 12.
  std::memcpy(state, cookie.cookie.cookie_val, cookie.cookie.cookie_len >= 8 ? 8 : 4);
  bool from_start = get_u32(state, 0) == 1;
  uint32_t after = get_u32(state, 4);
  if (!from_start && after == 0) return fail(12);
  if (count > 10) count = 10;
  std::memset(g_search_users, 0, sizeof(g_search_users));
  uint32_t found = 0;
  static uint8_t list[12 + 10 * kUser];
  while (found < count) {
    std::memset(list, 0, 12);
    platform::put_u16(list, 0, sizeof(list));
    uint32_t res = dbv241__01_dld_benutzer(from_start ? nullptr : &after, list, 10, from_start ? 0 : 1, client());
    if (res == DBV_NOT_FOUND) break;
    if (res != DBV_OK) return fail(11);
    uint32_t n = get_u32(list, 4);
    if (n == 0) break;
    from_start = false;
    for (uint32_t i = 0; i < n && found < count; ++i) {
      // Advances past users that cannot be read too, so one of them cannot hold up the search. If
      // the result fills up within a page, the next call resumes behind the last user looked at.
      after = get_u32(list + 12 + i * kUser, 0);
      kfgr_userinfo2_t u;
      // Reading a user in the middle of the page is possible because the nested reads use buffers
      // of their own and leave this list alone.
      if (user_read(after, u) == 0) {
        // A listing has no use for the password digest.
        std::memset(u.pwcrypted, 0, sizeof(u.pwcrypted));
        g_search_users[found++] = u;
      }
    }
    // A page shorter than the 10 asked for is the last one, which saves a further read.
    if (n < 10) break;
  }
  put_u32(g_search_cursor, 0, 0);
  put_u32(g_search_cursor, 4, after);
  g_users_users_search.value.cookie.cookie.cookie_len = 8;
  g_users_users_search.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(g_search_cursor);
  g_users_users_search.value.count = found;
  g_users_users_search.value.users = g_search_users;
  return g_users_users_search;
}

kfgr_result_t<vs_bool_t> kfgr__vs_usersearch_end(vs_cookie_t) {
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  return r;
}

namespace {

// Follows the number to its terminal and compares the type with those allowed to have such a user.
// The status is 0 with true, 11 if owner or terminal cannot be read, and 451 for another type.
bool terminal_type_ok(const char number[9], uint32_t* status) {
  uint8_t key[4];
  uint32_t found = 0;
  *status = 0;
  if (!kfgr_rnr_owner_get(1, number, key, &found) || !found) return *status = 11, false;
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (dbv040__01_get_endgeraet(key, eg, client()) != DBV_OK) return *status = 11, false;
  switch (eg[DBX__A04001_TYP_OFFSET]) {
    case 1: case 20: case 24: case 25: case 26: case 31: case 32: case 39: return true;
    default: return *status = 451, false;
  }
}

// A free login name for number N: N itself, else "N(k)" with N shortened so that the name keeps
// to its 8 characters; 0 when none is free among the first 99.
bool free_login(const char* number, char login[8]) {
  for (uint32_t k = 0; k < 100; ++k) {
    char name[16] = {};
    if (k == 0) {
      std::snprintf(name, sizeof(name), "%.8s", number);
    } else {
      // Length of the bracketed counter: three characters up to 9, four from 10 on. Number
      // 12345678 becomes 12345(1) and later 1234(10), both exactly 8 characters long.
      int suffix = k < 10 ? 3 : 4;
      std::snprintf(name, sizeof(name), "%.*s(%u)", 8 - suffix, number, k);
    }
    LoginKey lk(name);
    uint32_t other = 0;
    uint32_t res = dbv241__08_get_ben_id_by_lname(lk.bytes, &other, client());
    // Just a definite "not found" makes a name free. Another error ends the search, so a read
    // problem is not mistaken for a free name.
    if (res == DBV_NOT_FOUND) {
      std::memset(login, 0, 8);
      std::memcpy(login, name, strnlen(name, 8));
      return true;
    }
    // DBV_OK means that the name is taken, and the loop tries the next counter.
    if (res != DBV_OK) return false;
  }
  return false;
}

// Gives number N (its record read) to group G: moves its user there (move flag 1) or makes a
// user for it with an empty password, which cannot log in until one is set.
uint32_t rnr_assign(const uint8_t rnr_rec[DBX__R09201_RNR_SIZE], uint32_t gid, const uint8_t group[kUsersUsersGroup], uint32_t move) {
  uint32_t rid = get_u32(rnr_rec, DBX__A09201_ID_OFFSET);
  char number[10] = {};
  std::memcpy(number, rnr_rec + DBX__A09201_RNR_OFFSET, 9);
  uint8_t holder[kUser];
  uint32_t res = dbv241__05_get_ben_by_rnr_id(&rid, holder, client());
  if (res == DBV_OK) {
    if (move != 1) return 0;
    uint32_t uid = get_u32(holder, 0);
    uint8_t old[kUsersUsersGroup];
    uint32_t st = kfgr_user_group_read(uid, old);
    if (st == 1) return 12;
    if (st) return 11;
    if (get_u32(old, 0) == gid) return 0;
    // Moving can take away full rights just as a change of the user does, so the last
    // administrator is protected here as well.
    if ((st = last_admin_check(old, group))) return st;
    uint32_t old_gid = get_u32(old, 0);
    if (dbv241__01_disc_benutzer_gruppe(&uid, &old_gid, client()) != DBV_OK) return 11;
    uint8_t ref[16] = {};
    put_u32(ref, 0, gid);
    put_u32(ref, 4, uid);
    return dbv241__01_conn_benutzer_gruppe(ref, client()) == DBV_OK ? 0 : 11;
  }
  if (res != DBV_NOT_FOUND) return 11;
  uint8_t rec[kUser] = {};
  if (!free_login(number, reinterpret_cast<char*>(rec + kUserLogin))) return 11;
  uint32_t uid = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  if (!uid) return 11;
  put_u32(rec, 0, uid);
  put_u32(rec, kUserFrnr, rid);
  rec[kUserLang] = kfgr_default_u8(3004);
  kfgr::rec::RnrKey key(1, number);
  uint8_t entry[512];
  // The name comes from the telephone book if the number has an entry, whose record starts behind
  // the 4-byte found flag. Otherwise the number itself serves as the name, so the field is not
  // left empty.
  if (dbv091__01_get_name_ass_rnr(key.bytes, entry, client()) == DBV_OK && get_u32(entry, 0))
    kfgr_copy_bounded(rec + kUserName, entry + 4 + DBX__A09101_TB_NAME_OFFSET, 16, 16);
  if (rec[kUserName] == 0) std::memcpy(rec + kUserName, number, strnlen(number, 9) > 16 ? 16 : strnlen(number, 9));
  uint8_t ref[16] = {};
  put_u32(ref, 0, gid);
  put_u32(ref, 4, uid);
  if (dbv241__01_crt_benutzer(rec, client()) != DBV_OK || dbv241__01_conn_benutzer_gruppe(ref, client()) != DBV_OK ||
      dbv092__12_conn_rnr_to_benutzer(key.bytes, &uid, client()) != DBV_OK) {
    // Undone by hand because the range loop ignores the result of a single number and commits the
    // transaction afterwards. Without this, a half-made user would be stored and his id lost to
    // the pool.
    dbv241__01_del_benutzer(&uid, client());
    kfgr_freie_nummer_put(KFGR_IDKIND_LONG, uid);
    return 11;
  }
  return 0;
}

}  // namespace

// Works in two ways: a single number reports why it cannot be assigned, while a range skips
// unsuitable numbers and still succeeds. Missing group gives 16, a group of another kind 12, and
// an empty first number 380.
kfgr_result_t<vs_bool_t> kfgr__vs_userrange_set(const char first[4], const char last[4], uint32_t gid, uint32_t move) {
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  auto fail = [&r](uint32_t code) { return kfgr_status_set_error(r, code), r; };
  uint8_t g[kUsersUsersGroup];
  if (group_get(gid, g) != DBV_OK) return fail(16);
  if (!group_kind_ok(g)) return fail(12);
  size_t first_len = strnlen(first, 4), last_len = strnlen(last, 4);
  if (first_len == 0) return fail(380);
  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  if (last_len == 0 || std::strncmp(last, first, first_len) == 0) {
    char number[9] = {};
    std::memcpy(number, first, first_len);
    kfgr::rec::RnrKey key(1, number);
    uint8_t rec[DBX__R09201_RNR_SIZE];
    if (dbv092__01_get_rnr(key.bytes, rec, client()) != DBV_OK || rec[DBX__A09201_RNR_TYP_OFFSET] != 1 ||
        rec[DBX__A09201_RNR_BEW_ERG_OFFSET] != 2)
      return fail(381);
    uint32_t st = 0;
    if (!terminal_type_ok(number, &st)) return fail(st);
    if ((st = rnr_assign(rec, gid, g, move))) return fail(st);
  } else {
    uint32_t low = kfgr_str_to_ushort(10, static_cast<uint32_t>(first_len), first);
    uint32_t high = kfgr_str_to_ushort(10, static_cast<uint32_t>(last_len), last);
    // The limits are compared as numbers and not as texts, so 90 lies below 1000. A range in the
    // wrong order is refused before any number is touched.
    if (low > high) return fail(450);
    static uint8_t list[12 + 20 * DBX__R09201_RNR_SIZE];
    // Position for the paged download: the number group in one byte and nine bytes of number. It
    // is updated for every record looked at, including those that are skipped.
    uint8_t after[10] = {};
    for (int mode = 0;; mode = 1) {
      std::memset(list, 0, 12);
      platform::put_u16(list, 0, sizeof(list));
      uint32_t res = dbv092__01_dld_get_all_rnr(mode ? after : nullptr, list, 20, mode, client());
      if (res != DBV_OK) break;
      uint32_t n = get_u32(list, 4);
      bool done = false;
      for (uint32_t i = 0; i < n && !done; ++i) {
        const uint8_t* rec = list + 12 + i * DBX__R09201_RNR_SIZE;
        after[0] = rec[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET];
        std::memcpy(after + 1, rec + DBX__A09201_RNR_OFFSET, 9);
        // Numbers of interest are in group 1. The first record of a higher group ends the whole
        // walk, which relies on the download being sorted by group.
        if (rec[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] > 1) {
          done = true;
          break;
        }
        if (rec[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] != 1 || rec[DBX__A09201_RNR_BEW_ERG_OFFSET] != 2 ||
            rec[DBX__A09201_RNR_TYP_OFFSET] != 1)
          continue;
        const char* digits = reinterpret_cast<const char*>(rec + DBX__A09201_RNR_OFFSET);
        size_t len = strnlen(digits, 9);
        // Numbers of one to five digits take part. Texts with other characters are passed over,
        // since they have no value to compare with the limits.
        bool numeric = len > 0 && len <= 5;
        for (size_t k = 0; k < len && numeric; ++k) numeric = digits[k] >= '0' && digits[k] <= '9';
        if (!numeric) continue;
        uint32_t value = kfgr_str_to_ushort(10, static_cast<uint32_t>(len), digits);
        if (value < low || value > high) continue;
        char number[9] = {};
        std::memcpy(number, digits, len);
        uint32_t st = 0;
        // One number that cannot be assigned does not stop the others.
        if (terminal_type_ok(number, &st)) rnr_assign(rec, gid, g, move);
      }
      if (done || n < 20) break;
    }
  }
  // Reached after a range even if no number in it was suitable; the result is then still true.
  if (tx.commit() != DBV_OK) return fail(11);
  return r;
}
