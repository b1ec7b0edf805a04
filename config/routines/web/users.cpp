// The web pages' user and user-group records over the user and group routines: each routine
// converts its record, calls the routine of the same family and converts the answer back.
#include <cstddef>
#include <cstring>

#include "kfgr/web_later.h"

namespace {

kfgr_userinfo2_t to_user(const kfgr_web_userinfo_t& w) {
  kfgr_userinfo2_t u{};
  u.uid = w.uid;
  u.gid = w.gid;
  std::memcpy(u.loginname, w.loginname, sizeof u.loginname);
  std::memcpy(u.pwcrypted, w.pwcrypted, sizeof u.pwcrypted);
  std::memcpy(u.firstname, w.firstname, sizeof u.firstname);
  std::memcpy(u.lastname, w.lastname, sizeof u.lastname);
  std::memcpy(u.dept, w.dept, sizeof u.dept);
  std::memcpy(u.email, w.email, sizeof u.email);
  u.language = w.language;
  std::memcpy(u.rnr, w.rnr, sizeof u.rnr);
  u.eigenschaft = w.password_locked == 1 ? 1 : 0;
  return u;
}

kfgr_web_userinfo_t from_user(const kfgr_userinfo2_t& u) {
  kfgr_web_userinfo_t w{};
  w.uid = u.uid;
  w.gid = u.gid;
  std::memcpy(w.loginname, u.loginname, sizeof w.loginname);
  std::memcpy(w.pwcrypted, u.pwcrypted, sizeof w.pwcrypted);
  std::memcpy(w.firstname, u.firstname, sizeof w.firstname);
  std::memcpy(w.lastname, u.lastname, sizeof w.lastname);
  std::memcpy(w.dept, u.dept, sizeof w.dept);
  std::memcpy(w.email, u.email, sizeof w.email);
  w.language = u.language;
  std::memcpy(w.rnr, u.rnr, sizeof w.rnr);
  w.application_user = u.pnp;
  w.password_locked = u.eigenschaft;
  return w;
}

kfgr_usergrpinfo2_t to_group(const kfgr_web_usergrpinfo_t& w) {
  kfgr_usergrpinfo2_t g{};
  // The records agree field for field up to the central phone-book right.
  static_assert(offsetof(kfgr_web_usergrpinfo_t, konf_ztb) == offsetof(kfgr_usergrpinfo2_t, max_pers_tbuch));
  std::memcpy(&g, &w, offsetof(kfgr_web_usergrpinfo_t, konf_ztb));
  g.max_pers_tbuch = w.max_pers_tbuch;
  return g;
}

kfgr_web_usergrpinfo_t from_group(const kfgr_usergrpinfo2_t& g) {
  kfgr_web_usergrpinfo_t w{};
  std::memcpy(&w, &g, offsetof(kfgr_web_usergrpinfo_t, konf_ztb));
  w.konf_ztb = 2;
  w.max_pers_tbuch = g.max_pers_tbuch;
  return w;
}

// The answer of a routine of the other record kind: the status as it is, the value converted
// when it is good.
template <class Out, class In, class Convert>
kfgr_result_t<Out> web_users_convert(const kfgr_result_t<In>& in, Convert c) {
  kfgr_result_t<Out> out;
  static_cast<kfgr_status_t&>(out) = in;
  if (in.ok) out.value = c(in.value);
  return out;
}

kfgr_web_userinfo_t g_users[10];
kfgr_web_usergrpinfo_t g_groups[10];

}  // namespace

kfgr_result_t<kfgr_web_userinfo_t> kfgr__vs_userinfo3_get(uint32_t uid) {
  return web_users_convert<kfgr_web_userinfo_t>(kfgr__vs_userinfo2_get(uid), from_user);
}

kfgr_result_t<kfgr_web_userinfo_t> kfgr__vs_userinfo3_set2(uint32_t acting_uid, kfgr_web_userinfo_t info) {
  return web_users_convert<kfgr_web_userinfo_t>(kfgr__vs_userinfo2_set2(acting_uid, to_user(info)), from_user);
}

kfgr_result_t<kfgr_web_userinfo_t> kfgr__vs_userinfo3_default2() {
  return web_users_convert<kfgr_web_userinfo_t>(kfgr__vs_userinfo2_default2(), from_user);
}

kfgr_result_t<kfgr_web_userinfo_t> kfgr__vs_user_create3(uint32_t acting_uid, kfgr_web_userinfo_t info) {
  return web_users_convert<kfgr_web_userinfo_t>(kfgr__vs_user_create2(acting_uid, to_user(info)), from_user);
}

kfgr_result_t<kfgr_web_usersearch_result_t> kfgr__vs_usersearch2_next(vs_cookie_t cookie, uint32_t count) {
  auto in = kfgr__vs_usersearch_next(cookie, count);
  kfgr_result_t<kfgr_web_usersearch_result_t> out;
  static_cast<kfgr_status_t&>(out) = in;
  if (!in.ok) return out;
  for (uint32_t i = 0; i < in.value.count && i < 10; ++i) g_users[i] = from_user(in.value.users[i]);
  out.value.cookie = in.value.cookie;
  out.value.count = in.value.count;
  out.value.users = g_users;
  return out;
}

kfgr_result_t<kfgr_web_usergrpinfo_t> kfgr__vs_usergrp3_create(kfgr_web_usergrpinfo_t info) {
  return web_users_convert<kfgr_web_usergrpinfo_t>(kfgr__vs_usergrp2_create(to_group(info)), from_group);
}

kfgr_result_t<kfgr_web_usergrpinfo_t> kfgr__vs_usergrpinfo3_get(uint32_t gid) {
  return web_users_convert<kfgr_web_usergrpinfo_t>(kfgr__vs_usergrpinfo2_get(gid), from_group);
}

kfgr_result_t<kfgr_web_usergrpinfo_t> kfgr__vs_usergrpinfo3_set(kfgr_web_usergrpinfo_t info) {
  return web_users_convert<kfgr_web_usergrpinfo_t>(kfgr__vs_usergrpinfo2_set(to_group(info)), from_group);
}

kfgr_result_t<kfgr_web_usergrpinfo_t> kfgr__vs_usergrpinfo3_default(uint32_t template_gid) {
  return web_users_convert<kfgr_web_usergrpinfo_t>(kfgr__vs_usergrpinfo2_default(template_gid), from_group);
}

kfgr_result_t<uint32_t> kfgr__vs_usergrpinfo_check4(uint32_t acting_uid, uint32_t mode, kfgr_web_usergrpinfo_t info) {
  return kfgr__vs_usergrpinfo_check3(acting_uid, mode, to_group(info));
}

kfgr_result_t<kfgr_web_usergrpsearch_result_t> kfgr__vs_usergrpsearch3_next(vs_cookie_t cookie, uint32_t count) {
  auto in = kfgr__vs_usergrpsearch2_next(cookie, count);
  kfgr_result_t<kfgr_web_usergrpsearch_result_t> out;
  static_cast<kfgr_status_t&>(out) = in;
  if (!in.ok) return out;
  for (uint32_t i = 0; i < in.value.count && i < 10; ++i) g_groups[i] = from_group(in.value.groups[i]);
  out.value.cookie = in.value.cookie;
  out.value.count = in.value.count;
  out.value.groups = g_groups;
  return out;
}
