// Routines of the web configurator's user and user-group pages: the records the pages exchange
// (144-byte user, 96-byte user group) over the user and group routines, with the same result
// convention (ok 1 and the value, or ok 0 and the error block) and searches of _begin/_next/_end.
// The user searches begin and end with kfgr__vs_usersearch_begin/_end, the group searches with
// kfgr__vs_usergrpsearch_begin/_end.
#pragma once

#include <cstdint>

#include "kfgr/kfgr.h"
#include "kfgr/users.h"

// A user as the web pages see it (144 bytes). Text fields are padded with zero bytes and are not
// terminated when they fill their width.
struct kfgr_web_userinfo_t {
  uint32_t uid;
  uint32_t gid;
  char loginname[8];
  char pwcrypted[32];  // MD5 digest of the password in hexadecimal; empty on a write: unchanged
  char firstname[16];
  char lastname[16];
  char dept[8];
  char email[32];
  int32_t language;
  char rnr[4];
  uint32_t application_user;  // read only: the user belongs to an application
  uint32_t password_locked;   // 1: the user cannot change his password
  uint32_t unused;
  uint32_t desk_phone;  // not stored yet: always answered 0
};
static_assert(sizeof(kfgr_web_userinfo_t) == 144, "web user record");

// A user group as the web pages see it (96 bytes): the group record with the central
// phone-book right before the phone-book maximum.
struct kfgr_web_usergrpinfo_t {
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
  int32_t konf_ztb;  // not stored yet: always answered 2 (off)
  uint32_t max_pers_tbuch;
};
static_assert(sizeof(kfgr_web_usergrpinfo_t) == 96, "web user-group record");

kfgr_result_t<kfgr_web_userinfo_t> kfgr__vs_userinfo3_get(uint32_t uid);
kfgr_result_t<kfgr_web_userinfo_t> kfgr__vs_userinfo3_set2(uint32_t acting_uid, kfgr_web_userinfo_t info);
kfgr_result_t<kfgr_web_userinfo_t> kfgr__vs_userinfo3_default2();
kfgr_result_t<kfgr_web_userinfo_t> kfgr__vs_user_create3(uint32_t acting_uid, kfgr_web_userinfo_t info);
struct kfgr_web_usersearch_result_t {
  vs_cookie_t cookie;
  uint32_t count;
  const kfgr_web_userinfo_t* users;  // static array of at most 10
};
kfgr_result_t<kfgr_web_usersearch_result_t> kfgr__vs_usersearch2_next(vs_cookie_t cookie, uint32_t count);

kfgr_result_t<kfgr_web_usergrpinfo_t> kfgr__vs_usergrp3_create(kfgr_web_usergrpinfo_t info);
kfgr_result_t<kfgr_web_usergrpinfo_t> kfgr__vs_usergrpinfo3_get(uint32_t gid);
kfgr_result_t<kfgr_web_usergrpinfo_t> kfgr__vs_usergrpinfo3_set(kfgr_web_usergrpinfo_t info);
kfgr_result_t<kfgr_web_usergrpinfo_t> kfgr__vs_usergrpinfo3_default(uint32_t template_gid);
kfgr_result_t<uint32_t> kfgr__vs_usergrpinfo_check4(uint32_t acting_uid, uint32_t mode, kfgr_web_usergrpinfo_t info);
struct kfgr_web_usergrpsearch_result_t {
  vs_cookie_t cookie;
  uint32_t count;
  const kfgr_web_usergrpinfo_t* groups;  // static array of at most 10
};
kfgr_result_t<kfgr_web_usergrpsearch_result_t> kfgr__vs_usergrpsearch3_next(vs_cookie_t cookie, uint32_t count);
