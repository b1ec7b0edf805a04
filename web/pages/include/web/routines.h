// The configuration routines the pages call, through a table that tests fill with fakes. Every
// entry is called after `open` (the per-request database of the program); the program installs
// the table, the default entries are the routines' exports.
#pragma once

#include <cstdint>
#include <functional>

#include "kfgr/personal_book.h"
#include "kfgr/web_later.h"
#include "kfgr/web_terminals.h"

namespace web {

struct Routines {
  // Opens the database for the request (1), 0 when it cannot be opened.
  std::function<int()> open = [] { return 1; };
  std::function<kfgr_result_t<uint32_t>(const char login[8])> uid_get;
  std::function<kfgr_result_t<kfgr_web_userinfo_t>(uint32_t uid)> userinfo3_get;
  // Who a user is, for the check made on every request: only the id, group, login name,
  // password digest and language are set (no call number, no extra data). Unset: userinfo3_get.
  std::function<kfgr_result_t<kfgr_web_userinfo_t>(uint32_t uid)> user_identity_get;
  std::function<kfgr_result_t<vs_sessionperminfo_t>(uint32_t uid, uint32_t category)> sessionperminfo_get;
  std::function<kfgr_result_t<kfgr_web_userinfo_t>(uint32_t acting_uid, kfgr_web_userinfo_t info)> user_create3;
  // Users and user groups of the user-management pages.
  std::function<kfgr_result_t<kfgr_web_userinfo_t>(uint32_t acting_uid, kfgr_web_userinfo_t info)> userinfo3_set2;
  std::function<kfgr_result_t<kfgr_web_userinfo_t>()> userinfo3_default2;
  std::function<kfgr_result_t<vs_bool_t>(uint32_t acting_uid, uint32_t uid)> user_delete2;
  std::function<kfgr_result_t<vs_cookie_t>()> usersearch_begin;
  std::function<kfgr_result_t<kfgr_web_usersearch_result_t>(vs_cookie_t cookie, uint32_t count)> usersearch2_next;
  std::function<kfgr_result_t<vs_bool_t>(vs_cookie_t cookie)> usersearch_end;
  std::function<kfgr_result_t<vs_bool_t>(const char first[4], const char last[4], uint32_t gid, uint32_t move)>
      userrange_set;
  std::function<kfgr_result_t<vs_cookie_t>(uint32_t filter, uint32_t uid)> usergrpsearch_begin;
  std::function<kfgr_result_t<kfgr_web_usergrpsearch_result_t>(vs_cookie_t cookie, uint32_t count)> usergrpsearch3_next;
  std::function<kfgr_result_t<vs_bool_t>(vs_cookie_t cookie)> usergrpsearch_end;
  std::function<kfgr_result_t<kfgr_web_usergrpinfo_t>(uint32_t gid)> usergrpinfo3_get;
  std::function<kfgr_result_t<kfgr_web_usergrpinfo_t>(uint32_t template_gid)> usergrpinfo3_default;
  std::function<kfgr_result_t<uint32_t>(uint32_t acting_uid, uint32_t mode, kfgr_web_usergrpinfo_t info)>
      usergrpinfo_check4;
  std::function<kfgr_result_t<kfgr_web_usergrpinfo_t>(kfgr_web_usergrpinfo_t info)> usergrp3_create;
  std::function<kfgr_result_t<kfgr_web_usergrpinfo_t>(kfgr_web_usergrpinfo_t info)> usergrpinfo3_set;
  std::function<kfgr_result_t<vs_bool_t>(uint32_t gid)> usergrp_delete;
  // Personal telephone books.
  std::function<kfgr_result_t<kfgr_perstbcheck_t>(kfgr_perstbcheck_arg_t arg)> perstbentryinfo_check;
  std::function<kfgr_result_t<kfgr_perstbentry_t>(uint32_t uid)> perstbentryinfo_default;
  std::function<kfgr_result_t<kfgr_perstbentry_t>(kfgr_perstbentry_t entry)> perstbentry_create;
  std::function<kfgr_result_t<kfgr_perstbentry_t>(uint32_t id)> perstbentryinfo_get;
  std::function<kfgr_result_t<kfgr_perstbentry_t>(kfgr_perstbentry_t entry)> perstbentryinfo_set;
  std::function<kfgr_result_t<vs_bool_t>(uint32_t id)> perstbentry_delete;
  std::function<kfgr_result_t<vs_cookie_t>(kfgr_perstbfilter_t filter)> perstbentrysearch_begin;
  std::function<kfgr_result_t<kfgr_perstbsearch_result_t>(vs_cookie_t cookie, uint32_t count)> perstbentrysearch_next;
  std::function<kfgr_result_t<vs_bool_t>(vs_cookie_t cookie)> perstbentrysearch_end;
  // The terminals of a call number, the pick-up settings of a SIP account and the user languages
  // of the user data pages.
  std::function<kfgr_result_t<vs_eginfo2list_t>(vs_tlnrnr_t rnr)> pareginfolist_find;
  std::function<kfgr_result_t<vs_aktlmanrufeinfo2_t>(vs_aktlmid_t key)> aktlmanrufeinfo2_get;
  std::function<kfgr_result_t<vs_bool_t>(vs_aktlmanrufeinfo2_t info)> aktlmanrufeinfo2_set;
  std::function<kfgr_result_t<vs_ulist_t>()> userlanglist_get_cand;
  // IP telephones, SIP users, generic texts and languages of the terminal pages.
  std::function<kfgr_result_t<vs_cookie_t>(vs_iphwsearchfilter2_t filter)> iphwsearch_begin2;
  std::function<kfgr_result_t<vs_iphwsearchinfo4list_t>(vs_cookie_t cookie, uint32_t count)> iphwsearch_next4;
  std::function<kfgr_result_t<vs_iphwinfo4_t>(uint32_t iphwid)> iphwinfo4_get;
  std::function<kfgr_result_t<vs_iphwinfo4_t>(vs_iphwinfo4_t info)> iphwinfo4_set;
  std::function<kfgr_result_t<vs_sipuserinfo_t>(uint32_t id)> sipuserinfo_get;
  std::function<kfgr_result_t<vs_genericinfo_t>(uint32_t kind, uint32_t objid)> genericinfo_get;
  std::function<kfgr_result_t<vs_genericinfo_t>(vs_genericinfo_t info)> genericinfo_set;
  std::function<kfgr_result_t<vs_languagelist_t>(uint32_t context, uint32_t spare, uint32_t hwtyp)>
      languagelist_get_cand;
};

// The routines' exports.
Routines kfgr_routines();
// The table the pages use (the exports until the program sets another).
const Routines& routines();
void set_routines(Routines table);

// Permission categories of the session permission look-up.
constexpr uint32_t kCategoryUserManagement = 11;
constexpr uint32_t kCategoryPortal = 17;

// The permission word of `uid` for `category`: the answer's first word, 0 when the look-up
// fails or the database cannot be opened.
uint32_t session_permission(uint32_t uid, uint32_t category);

}  // namespace web
