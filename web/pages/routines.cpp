#include "web/routines.h"

namespace web {

namespace {

Routines& table() {
  static Routines current = kfgr_routines();
  return current;
}

}  // namespace

Routines kfgr_routines() {
  Routines r;
  r.uid_get = [](const char login[8]) { return kfgr__vs_uid_get(login); };
  r.userinfo3_get = [](uint32_t uid) { return kfgr__vs_userinfo3_get(uid); };
  r.sessionperminfo_get = [](uint32_t uid, uint32_t category) {
    return kfgr__vs_sessionperminfo_get(uid, static_cast<vs_apptyp_t>(category));
  };
  r.user_create3 = [](uint32_t acting, kfgr_web_userinfo_t info) { return kfgr__vs_user_create3(acting, info); };
  return r;
}

const Routines& routines() { return table(); }

void set_routines(Routines r) { table() = std::move(r); }

uint32_t session_permission(uint32_t uid, uint32_t category) {
  const Routines& r = routines();
  if (uid == 0 || !r.open() || !r.sessionperminfo_get) return 0;
  auto answer = r.sessionperminfo_get(uid, category);
  return answer.ok ? answer.value.perm1 : 0;
}

}  // namespace web
