// The system-wide internal SIP settings (roll-out of SIP telephones, their user group and image
// URL, the desk phones' directory and firmware URL), kept whole in the later-data record of kind
// 2, and the download-over-air status of kind 3. The older, shorter records are the leading part
// of the newest one: writing one of them keeps the rest as stored.
#include <cstring>
#include <vector>

#include "sip.h"

using namespace kfgr::sip;

namespace {

constexpr uint32_t kSettingsId = 1;
// Offsets in the 1000-byte record behind the 152 bytes of version 2.
constexpr size_t kLdapEnabled = 152 - sizeof(vs_sipinterninfo2_t);
constexpr size_t kLdapPort = 444 - sizeof(vs_sipinterninfo2_t);
constexpr size_t kLdapAuth = 640 - sizeof(vs_sipinterninfo2_t);
constexpr size_t kLdapExclusive = 740 - sizeof(vs_sipinterninfo2_t);
constexpr size_t kFirmwareUrl = 744 - sizeof(vs_sipinterninfo2_t);
// The desk phones' firmware comes from the system's TFTP server (the default entry's name) unless
// the technician names another; the sheet needs a URL.
constexpr char kDefaultFirmwareUrl[] = "tftp://TFTP-Server/";

uint32_t settings_read(vs_sipinterninfo3_t& s) {
  const uint32_t res = read(kSipIntern, kSettingsId, s);
  if (res == DBV_NOT_FOUND) {
    s = kfgr__vs_sipinterninfo3_default().value;
    return DBV_OK;
  }
  return res;
}

// The settings' own checks: switches 0 or 1, a roll-out group that exists, a port number.
uint32_t settings_check(const vs_sipinterninfo3_t& s) {
  auto flag = [&](size_t at) { return get_u32(s.reserve, at) <= 1; };
  if (s.sipinterninfo2.sipinterninfo.rollout > 1 || !flag(kLdapEnabled) || !flag(kLdapAuth) || !flag(kLdapExclusive) ||
      get_u32(s.reserve, kLdapPort) > 65535)
    return kBadInput;
  if (const uint32_t gid = id_of(s.sipinterninfo2.rolloutgroupid)) {
    vs_sipusergroupinfo_t g;
    const uint32_t res = group_read(gid, g);
    if (res == DBV_NOT_FOUND) return kBadInput;
    if (res != DBV_OK) return kViewFailed;
  }
  return 0;
}

// Stores the settings in one transaction and answers them as stored.
uint32_t settings_write(const vs_sipinterninfo3_t& s) {
  if (uint32_t st = settings_check(s)) return st;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_dbv_error_map(tx.begin_result());
  if (write(kSipIntern, kSettingsId, s) != DBV_OK) return kViewFailed;
  if (uint32_t res = tx.commit()) return kfgr_dbv_error_map(res);
  return 0;
}

// Reads, lets `change` put the caller's part in, writes and answers the stored settings.
template <class F>
kfgr_result_t<vs_sipinterninfo3_t> settings_update(F change) {
  kfgr_result_t<vs_sipinterninfo3_t> r;
  if (settings_read(r.value) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  change(r.value);
  if (uint32_t st = settings_write(r.value)) kfgr_status_set_error(r, st);
  return r;
}

}  // namespace

kfgr_result_t<vs_sipinterninfo3_t> kfgr__vs_sipinterninfo3_default() {
  kfgr_result_t<vs_sipinterninfo3_t> r;
  put_u32(r.value.reserve, kLdapPort, 389);
  std::memcpy(r.value.reserve + kFirmwareUrl, kDefaultFirmwareUrl, sizeof kDefaultFirmwareUrl - 1);
  return r;
}

kfgr_result_t<vs_sipinterninfo3_t> kfgr__vs_sipinterninfo3_get() {
  kfgr_result_t<vs_sipinterninfo3_t> r;
  if (settings_read(r.value) != DBV_OK) kfgr_status_set_error(r, kViewFailed);
  return r;
}

kfgr_result_t<vs_sipinterninfo3_t> kfgr__vs_sipinterninfo3_set(vs_sipinterninfo3_t in) {
  return settings_update([&](vs_sipinterninfo3_t& s) { s = in; });
}

kfgr_result_t<vs_sipinterninfo2_t> kfgr__vs_sipinterninfo2_get() {
  kfgr_result_t<vs_sipinterninfo2_t> r;
  auto s = kfgr__vs_sipinterninfo3_get();
  static_cast<kfgr_status_t&>(r) = s;
  r.value = s.value.sipinterninfo2;
  return r;
}

kfgr_result_t<vs_sipinterninfo2_t> kfgr__vs_sipinterninfo2_set(vs_sipinterninfo2_t in) {
  kfgr_result_t<vs_sipinterninfo2_t> r;
  auto s = settings_update([&](vs_sipinterninfo3_t& st) { st.sipinterninfo2 = in; });
  static_cast<kfgr_status_t&>(r) = s;
  r.value = s.ok ? s.value.sipinterninfo2 : in;
  return r;
}

kfgr_result_t<vs_sipinterninfo_t> kfgr__vs_sipinterninfo_get() {
  kfgr_result_t<vs_sipinterninfo_t> r;
  auto s = kfgr__vs_sipinterninfo3_get();
  static_cast<kfgr_status_t&>(r) = s;
  r.value = s.value.sipinterninfo2.sipinterninfo;
  return r;
}

kfgr_result_t<vs_sipinterninfo_t> kfgr__vs_sipinterninfo_set(vs_sipinterninfo_t in) {
  kfgr_result_t<vs_sipinterninfo_t> r;
  auto s = settings_update([&](vs_sipinterninfo3_t& st) { st.sipinterninfo2.sipinterninfo = in; });
  static_cast<kfgr_status_t&>(r) = s;
  r.value = s.ok ? s.value.sipinterninfo2.sipinterninfo : in;
  return r;
}

// Download over the air: the counters, the software versions and the state as the system last
// reported them; offline nothing has been reported, so the stored record or zeros.
kfgr_result_t<vs_doainfo2_t> kfgr__vs_doainfo2_get() {
  kfgr_result_t<vs_doainfo2_t> r;
  const uint32_t res = read(kDoa, 1, r.value);
  if (res != DBV_OK && res != DBV_NOT_FOUND) kfgr_status_set_error(r, kViewFailed);
  return r;
}

kfgr_result_t<vs_doainfo_t> kfgr__vs_doainfo_get() {
  kfgr_result_t<vs_doainfo_t> r;
  auto d = kfgr__vs_doainfo2_get();
  static_cast<kfgr_status_t&>(r) = d;
  if (!d.ok) return r;
  // Counters (32 bytes) as they are, the first 24 version characters, then state and error.
  const auto* in = reinterpret_cast<const uint8_t*>(&d.value);
  auto* out = reinterpret_cast<uint8_t*>(&r.value);
  std::memcpy(out, in, 32);
  std::memcpy(out + 32, in + 32, 24);
  std::memcpy(out + 56, in + 96, 8);
  return r;
}
