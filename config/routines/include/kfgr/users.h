// Users, user groups and their permissions: the records the web configurator and the service
// API server exchange with the user routines, and the routines themselves.
#pragma once

#include <cstdint>

#include "kfgr/kfgr.h"

// A user as the user pages see it (140 bytes). Text fields are copied with at most their width
// and are not terminated when they fill it.
struct kfgr_userinfo2_t {
  uint32_t uid;
  uint32_t gid;
  char loginname[8];
  char pwcrypted[32];  // password digest, 32 hexadecimal characters, stored as given
  char firstname[16];
  char lastname[16];
  char dept[8];
  char email[32];
  int32_t language;
  char rnr[4];
  uint32_t pnp;  // read only: the login name is one of the default plug-and-play names
  uint32_t eigenschaft;
  uint32_t unused;
};
static_assert(sizeof(kfgr_userinfo2_t) == 140, "user record");

// A user group with its permission levels (92 bytes); each level is stored as one byte.
struct kfgr_usergrpinfo2_t {
  uint32_t gid;
  char gruppen_name[16];
  int32_t kind;
  int32_t konf_allg;
  int32_t konf_ivm;
  int32_t konf_acd;
  int32_t unused;
  int32_t konf_md;
  int32_t konf_email;
  int32_t konf_wml;
  int32_t konf_qos;
  int32_t konf_ipr;
  int32_t konf_zlt;
  int32_t konf_vdl;
  int32_t konf_vexa;
  int32_t konf_acdstat;
  int32_t konf_qixo;
  int32_t konf_aa;
  int32_t konf_rsa;
  uint32_t max_pers_tbuch;
};
static_assert(sizeof(kfgr_usergrpinfo2_t) == 92, "user-group record");

// The configuration-tool permission words of one level (2, 4, 5, 6 or 7).
struct kfgr_zltperminfo_t {
  uint32_t level;
  uint32_t perm1, perm2, perm3, perm4;
};

// Result of the user-action rule.
enum kfgr_user_action_t : uint32_t {
  KFGR_USER_ACTION_ALLOWED = 0,
  KFGR_USER_ACTION_FULL_GROUP = 1,  // the target group has full user-management rights
  KFGR_USER_ACTION_ZLT_GROUP = 2,   // the target group has full configuration-tool rights
  KFGR_USER_ACTION_UNREADABLE = 3,  // the acting user or a group could not be read
  KFGR_USER_ACTION_NO_RIGHT = 4,    // the acting user has no user-management rights
};

// Whether the acting user may act on users of the target group. Acting user 0 is no user and
// has no rights; only full administrators (konf_allg 1) and user managers (konf_allg 5) manage
// users, and a user manager never acts on a group with full user-management or
// configuration-tool rights.
uint32_t kfgr_user_action_allowed(uint32_t target_gid, uint32_t acting_uid);
// Whether the group's rights may be given by the acting user (the group's levels not above the
// acting user's own); same results as kfgr_user_action_allowed.
uint32_t kfgr_user_group_grant_allowed(const uint8_t group_record[44], uint32_t acting_uid);

kfgr_result_t<uint32_t> kfgr__vs_uid_get(const char loginname[8]);
kfgr_result_t<kfgr_userinfo2_t> kfgr__vs_user_create2(uint32_t acting_uid, kfgr_userinfo2_t info);
kfgr_result_t<kfgr_userinfo2_t> kfgr__vs_userinfo2_default2();
kfgr_result_t<kfgr_userinfo2_t> kfgr__vs_userinfo2_get(uint32_t uid);
kfgr_result_t<kfgr_userinfo2_t> kfgr__vs_userinfo2_set2(uint32_t acting_uid, kfgr_userinfo2_t info);
kfgr_result_t<vs_bool_t> kfgr__vs_user_delete2(uint32_t acting_uid, uint32_t uid);
kfgr_result_t<vs_cookie_t> kfgr__vs_usersearch_begin();
struct kfgr_usersearch_result_t {
  vs_cookie_t cookie;
  uint32_t count;
  const kfgr_userinfo2_t* users;  // static array of at most 10
};
kfgr_result_t<kfgr_usersearch_result_t> kfgr__vs_usersearch_next(vs_cookie_t cookie, uint32_t count);
kfgr_result_t<vs_bool_t> kfgr__vs_usersearch_end(vs_cookie_t cookie);

kfgr_result_t<kfgr_usergrpinfo2_t> kfgr__vs_usergrp2_create(kfgr_usergrpinfo2_t info);
kfgr_result_t<uint32_t> kfgr__vs_usergrpinfo_check3(uint32_t acting_uid, uint32_t mode, kfgr_usergrpinfo2_t info);
kfgr_result_t<kfgr_usergrpinfo2_t> kfgr__vs_usergrpinfo2_default(uint32_t template_gid);
kfgr_result_t<kfgr_usergrpinfo2_t> kfgr__vs_usergrpinfo2_get(uint32_t gid);
kfgr_result_t<kfgr_usergrpinfo2_t> kfgr__vs_usergrpinfo2_set(kfgr_usergrpinfo2_t info);
kfgr_result_t<vs_bool_t> kfgr__vs_usergrp_delete(uint32_t gid);
kfgr_result_t<vs_sessionperminfo_t> kfgr__vs_sessionperminfo_get(uint32_t uid, vs_apptyp_t apptyp);
kfgr_result_t<kfgr_zltperminfo_t> kfgr__vs_zltperminfo_get(uint32_t level);
kfgr_result_t<kfgr_zltperminfo_t> kfgr__vs_zltperminfo_set(kfgr_zltperminfo_t info);

// Shared by the user and group routines.
// The user's group record (first group of kind 1 or 3): 0 found, 1 none, 30/11 on failure.
uint32_t kfgr_user_group_read(uint32_t uid, uint8_t group_record[44]);
// Deletes a user with its dependants inside the caller's transaction, without the user-action
// rule (the caller has applied it). Status code, 0 done.
uint32_t kfgr_user_delete_records(uint32_t uid);
// Whether one of the user's numbers (up to six) has a voice box: 0 no, 1 yes, 11 on a view failure.
uint32_t kfgr_user_voice_box(uint32_t uid);
// Number of users in groups with full user-management rights (konf_allg 1); -1 on failure.
int32_t kfgr_full_admin_count();

// Gives the numbers first..last (or the single number first) to a group: a number with a user
// moves it there when `move` is 1; a number without one gets a new user with an empty password.
kfgr_result_t<vs_bool_t> kfgr__vs_userrange_set(const char first[4], const char last[4], uint32_t gid, uint32_t move);

// Group search: filter 1 lists only the groups the given user may see.
kfgr_result_t<vs_cookie_t> kfgr__vs_usergrpsearch_begin(uint32_t filter, uint32_t uid);
struct kfgr_usergrpsearch_result_t {
  vs_cookie_t cookie;
  uint32_t count;
  const kfgr_usergrpinfo2_t* groups;  // static array of at most 10
};
kfgr_result_t<kfgr_usergrpsearch_result_t> kfgr__vs_usergrpsearch2_next(vs_cookie_t cookie, uint32_t count);
kfgr_result_t<vs_bool_t> kfgr__vs_usergrpsearch_end(vs_cookie_t cookie);
