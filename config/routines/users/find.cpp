// The user of a call number: the web configurator's user whose number it is (kind 3, the number
// of a SIP telephone's first line). A number no user has is refused with 562, naming it.
#include <cstring>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "platform/bytes.h"
#include "records.h"

using namespace kfgr::codes;

namespace {
constexpr uint32_t kNoUserOfNumber = 562;  // no user of the web configurator has the number
}

kfgr_result_t<vs_userfindinfo_t> kfgr__vs_userinfo_find(vs_userinfo_find_arg_t arg) {
  kfgr_result_t<vs_userfindinfo_t> r;
  r.value.kind = arg.kind;
  const size_t len = strnlen(arg.rnr.tlnrnr, sizeof arg.rnr.tlnrnr);
  if (arg.kind != 3 || len == 0) return kfgr_status_set_error(r, kBadInput), r;
  char number[9] = {};
  std::memcpy(number, arg.rnr.tlnrnr, len);
  static kfgr_msgparam_t named;
  const auto failed = [&](uint32_t res) {
    if (res != DBV_NOT_FOUND) return kfgr_status_set_error(r, kViewFailed), r;
    kfgr_status_set_error(r, kNoUserOfNumber);
    named = kfgr_msgparam_t{1, KFGR_MSGPARAM_TEXT, 0, {}};
    std::memcpy(named.text, number, len);
    r.errorinfo.params.params_len = 1;
    r.errorinfo.params.params_val = &named;
    return r;
  };
  kfgr::rec::RnrKey key(1, number);
  uint8_t rec[DBX__R09201_RNR_SIZE];
  uint32_t res = dbv092__01_get_rnr(key.bytes, rec, kfgr::client());
  if (res != DBV_OK) return failed(res);
  uint32_t rid = platform::get_u32(rec, DBX__A09201_ID_OFFSET);
  uint8_t user[DBX__R24101_BENUTZER_SIZE];
  res = dbv241__05_get_ben_by_rnr_id(&rid, user, kfgr::client());
  if (res != DBV_OK) return failed(res);
  r.value.usernr = platform::get_u32(user, 0);
  return r;
}
