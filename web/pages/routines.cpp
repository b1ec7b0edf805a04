/*
 * Gives the pages one replaceable table of calls into the configuration routines. kfgr_routines
 * fills a table whose entries mostly forward their arguments unchanged; user_identity is the
 * exception and reads the database records itself. One current table lives in table(), is read
 * through routines() and is exchanged as a whole by set_routines. session_permission shows how an
 * entry is used: test that it can be called, call it, then look at ok before the value.
 */
#include "web/routines.h"

#include <cstring>

#include "dbv/views.h"
#include "dbx_schema.h"
#include "kfgr/hardware.h"
#include "kfgr/kfgr.h"
#include "kfgr/terminals.h"
#include "kfgr/users.h"
#include "platform/bytes.h"

namespace web {

namespace {

// The user's group and his own record only: two reads.
kfgr_result_t<kfgr_web_userinfo_t> user_identity(uint32_t uid) {
  // Fills uid, gid, login name, password field and language; the other fields of the value are not
  // set from the records.
  kfgr_result_t<kfgr_web_userinfo_t> r;
  uint8_t group[DBX__R24001_BENUTZER_GRUPPE_SIZE];
  uint8_t user[DBX__R24101_BENUTZER_SIZE];
  // The second read runs only when the first succeeded. Either failure gives the same code 11, so
  // a caller cannot tell which record was missing, and neither buffer is looked at before both
  // reads are done.
  if (kfgr_user_group_read(uid, group) != 0 ||
      dbv241__01_get_benutzer(&uid, user, kfgr_g1__get_dbinf_ptr(2)) != DBV_OK) {
    r.ok = 0;
    r.errorinfo.code = 11;
    return r;
  }
  r.value.uid = uid;
  r.value.gid = platform::get_u32(group, 0);
  // The copies below take the size of the destination. These checks stop the build if a
  // destination ever grows beyond the record's field, where the copy would run on into the
  // neighbouring field.
  static_assert(sizeof r.value.loginname <= DBX__A24101_LOGINNAME_LENGTH);
  static_assert(sizeof r.value.pwcrypted <= DBX__A24101_PASSWORT_LENGTH);
  std::memcpy(r.value.loginname, user + DBX__A24101_LOGINNAME_OFFSET, sizeof r.value.loginname);
  std::memcpy(r.value.pwcrypted, user + DBX__A24101_PASSWORT_OFFSET, sizeof r.value.pwcrypted);
  // The byte is read as signed: 0xFF becomes -1, not 255.
  r.value.language = static_cast<int8_t>(user[DBX__A24101_SPRACHE_OFFSET]);
  return r;
}

// The table is built at the first call, so it is ready even for code that runs during static
// initialisation.
Routines& table() {
  static Routines current = kfgr_routines();
  return current;
}

}  // namespace

// Returns a fresh table each time. A caller can change single entries of it and install the result
// with set_routines without touching the current table.
Routines kfgr_routines() {
  Routines r;
  // The 8 in the parameter is not enforced: the lambda receives a plain pointer, as with the 4 of
  // userrange_set, so the caller must see to the length.
  r.uid_get = [](const char login[8]) { return kfgr__vs_uid_get(login); };
  r.userinfo3_get = [](uint32_t uid) { return kfgr__vs_userinfo3_get(uid); };
  r.user_identity_get = user_identity;
  r.sessionperminfo_get = [](uint32_t uid, uint32_t category) {
    return kfgr__vs_sessionperminfo_get(uid, static_cast<vs_apptyp_t>(category));
  };
  r.user_create3 = [](uint32_t acting, kfgr_web_userinfo_t info) { return kfgr__vs_user_create3(acting, info); };
  r.userinfo3_set2 = [](uint32_t acting, kfgr_web_userinfo_t info) { return kfgr__vs_userinfo3_set2(acting, info); };
  r.userinfo3_default2 = [] { return kfgr__vs_userinfo3_default2(); };
  r.user_delete2 = [](uint32_t acting, uint32_t uid) { return kfgr__vs_user_delete2(acting, uid); };
  // A search is spread over three entries: begin, next, which takes a cookie and a count, and end,
  // which takes the cookie. The group, phone book and hardware searches follow the same pattern.
  r.usersearch_begin = [] { return kfgr__vs_usersearch_begin(); };
  r.usersearch2_next = [](vs_cookie_t cookie, uint32_t count) { return kfgr__vs_usersearch2_next(cookie, count); };
  r.usersearch_end = [](vs_cookie_t cookie) { return kfgr__vs_usersearch_end(cookie); };
  r.userrange_set = [](const char first[4], const char last[4], uint32_t gid, uint32_t move) {
    return kfgr__vs_userrange_set(first, last, gid, move);
  };
  r.usergrpsearch_begin = [](uint32_t filter, uint32_t uid) { return kfgr__vs_usergrpsearch_begin(filter, uid); };
  r.usergrpsearch3_next = [](vs_cookie_t cookie, uint32_t count) {
    return kfgr__vs_usergrpsearch3_next(cookie, count);
  };
  r.usergrpsearch_end = [](vs_cookie_t cookie) { return kfgr__vs_usergrpsearch_end(cookie); };
  r.usergrpinfo3_get = [](uint32_t gid) { return kfgr__vs_usergrpinfo3_get(gid); };
  r.usergrpinfo3_default = [](uint32_t gid) { return kfgr__vs_usergrpinfo3_default(gid); };
  r.usergrpinfo_check4 = [](uint32_t acting, uint32_t mode, kfgr_web_usergrpinfo_t info) {
    return kfgr__vs_usergrpinfo_check4(acting, mode, info);
  };
  r.usergrp3_create = [](kfgr_web_usergrpinfo_t info) { return kfgr__vs_usergrp3_create(info); };
  r.usergrpinfo3_set = [](kfgr_web_usergrpinfo_t info) { return kfgr__vs_usergrpinfo3_set(info); };
  r.usergrp_delete = [](uint32_t gid) { return kfgr__vs_usergrp_delete(gid); };
  r.perstbentryinfo_check = [](kfgr_perstbcheck_arg_t arg) { return kfgr__vs_perstbentryinfo_check(arg); };
  r.perstbentryinfo_default = [](uint32_t uid) { return kfgr__vs_perstbentryinfo_default(uid); };
  r.perstbentry_create = [](kfgr_perstbentry_t e) { return kfgr__vs_perstbentry_create(e); };
  r.perstbentryinfo_get = [](uint32_t id) { return kfgr__vs_perstbentryinfo_get(id); };
  r.perstbentryinfo_set = [](kfgr_perstbentry_t e) { return kfgr__vs_perstbentryinfo_set(e); };
  r.perstbentry_delete = [](uint32_t id) { return kfgr__vs_perstbentry_delete(id); };
  r.perstbentrysearch_begin = [](kfgr_perstbfilter_t f) { return kfgr__vs_perstbentrysearch_begin(f); };
  r.perstbentrysearch_next = [](vs_cookie_t cookie, uint32_t count) {
    return kfgr__vs_perstbentrysearch_next(cookie, count);
  };
  r.perstbentrysearch_end = [](vs_cookie_t cookie) { return kfgr__vs_perstbentrysearch_end(cookie); };
  r.pareginfolist_find = [](vs_tlnrnr_t rnr) { return kfgr__vs_pareginfolist_find(rnr); };
  r.aktlmanrufeinfo2_get = [](vs_aktlmid_t key) { return kfgr__vs_aktlmanrufeinfo2_get(key); };
  r.aktlmanrufeinfo2_set = [](vs_aktlmanrufeinfo2_t info) { return kfgr__vs_aktlmanrufeinfo2_set(info); };
  r.userlanglist_get_cand = [] { return kfgr__vs_userlanglist_get_cand(); };
  r.iphwsearch_begin2 = [](vs_iphwsearchfilter2_t filter) { return kfgr__vs_iphwsearch_begin2(filter); };
  // This entry goes to a batch function, not to a kfgr__vs_ routine like its neighbours.
  r.iphwsearch_next4 = [](vs_cookie_t cookie, uint32_t count) { return kfgr_iphwsearch_next4_batch(cookie, count); };
  r.iphwinfo4_get = [](uint32_t id) { return kfgr__vs_iphwinfo4_get(id); };
  r.iphwinfo4_set = [](vs_iphwinfo4_t info) { return kfgr__vs_iphwinfo4_set(info); };
  r.sipuserinfo_get = [](uint32_t id) { return kfgr__vs_sipuserinfo_get(id); };
  r.genericinfo_get = [](uint32_t kind, uint32_t objid) { return kfgr__vs_genericinfo_get(kind, objid); };
  r.genericinfo_set = [](vs_genericinfo_t info) { return kfgr__vs_genericinfo_set(info); };
  r.languagelist_get_cand = [](uint32_t context, uint32_t spare, uint32_t hwtyp) {
    return kfgr__vs_languagelist_get_cand(context, spare, hwtyp);
  };
  return r;
}

// The reference stays valid after set_routines, but then shows the new entries, because the one
// table is assigned in place.
const Routines& routines() { return table(); }

// Replaces the whole table, not single entries: whatever is empty in r is empty afterwards.
void set_routines(Routines r) { table() = std::move(r); }

// Returns 0 when there is no user, the table is not open, the entry is empty or the lookup fails,
// so callers cannot tell a failure from a user without permissions. The tests stand in this order
// because an empty entry must not be called.
uint32_t session_permission(uint32_t uid, uint32_t category) {
  const Routines& r = routines();
  if (uid == 0 || !r.open() || !r.sessionperminfo_get) return 0;
  auto answer = r.sessionperminfo_get(uid, category);
  return answer.ok ? answer.value.perm1 : 0;
}

}  // namespace web
