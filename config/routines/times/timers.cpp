// System timers 1-63: stored in milliseconds, shown with a unit, some bounded by other timers.
#include <algorithm>
#include <cstring>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "platform/bytes.h"

namespace {

using namespace ::kfgr::codes;
constexpr uint32_t kMismatch = 17;
using kfgr::kImageTimers;
constexpr uint32_t kTimers = kfgr::kTimerCount;

constexpr uint64_t kMinute = 60000, kSecond = 1000;

using Timer = uint8_t[DBX__R00701_ZEITGEBER_SIZE];

uint32_t read_timer(uint8_t number, Timer& rec) {
  std::memset(rec, 0, sizeof(rec));
  return dbv007__01_get_zeitgeber(&number, rec, kfgr::client());
}

uint32_t read_ms(uint8_t number, uint32_t* ms) {
  Timer rec;
  uint32_t r = read_timer(number, rec);
  if (r == DBV_OK) *ms = platform::get_u32(rec, DBX__A00701_ZG_WERT_OFFSET);
  return r;
}

// Milliseconds of a value in a unit, in 64 bits so that no input wraps before it is checked.
uint64_t to_ms(vs_zeiteinheit_t unit, uint32_t value) {
  switch (unit) {
    case VS_ZEIT_MIN: return value * kMinute;
    case VS_ZEIT_SEC: return value * kSecond;
    default: return value;
  }
}

struct Shown {
  uint32_t value;
  vs_zeiteinheit_t unit;
};

// The unit a millisecond value is shown in, and the value in it.
Shown from_ms(uint32_t ms) {
  if (ms >= kMinute) {
    if (ms % kMinute == 0) return {static_cast<uint32_t>(ms / kMinute), VS_ZEIT_MIN};
    if (ms % kSecond == 0 || ms <= 9999000u) return {static_cast<uint32_t>(ms / kSecond), VS_ZEIT_SEC};
    return {static_cast<uint32_t>(ms / kMinute), VS_ZEIT_MIN};
  }
  if (ms < kSecond) return {ms, VS_ZEIT_MS};
  if (ms % kSecond == 0) return {static_cast<uint32_t>(ms / kSecond), VS_ZEIT_SEC};
  if (ms <= 9999) return {ms, VS_ZEIT_MS};
  return {static_cast<uint32_t>(ms / kSecond), VS_ZEIT_SEC};
}

void set_max(vs_zeitinfodef_t& d, uint32_t depend, uint32_t ms) {
  Shown s = from_ms(ms);
  d.tmaxdependtype = static_cast<vs_zeiten_t>(depend);
  d.tmaxvalue = s.value;
  d.tmaxunit = s.unit;
}
void set_min(vs_zeitinfodef_t& d, uint32_t depend, uint32_t ms) {
  Shown s = from_ms(ms);
  d.tmindependtype = static_cast<vs_zeiten_t>(depend);
  d.tminvalue = s.value;
  d.tminunit = s.unit;
}

// Bounds of a timer into d; false when a timer they depend on could not be read (the default
// bounds then stand for what could not be read).
bool limits_get(uint32_t number, vs_zeitinfodef_t& d) {
  d.tmaxdependtype = VS_ZEIT_NONE;
  d.tmaxvalue = 9999;
  d.tmaxunit = VS_ZEIT_MIN;
  d.tmindependtype = VS_ZEIT_NONE;
  d.tminvalue = 20;
  d.tminunit = VS_ZEIT_MS;
  uint32_t a = 0, b = 0;
  switch (number) {
    case 5:
      if (read_ms(16, &a) != DBV_OK) return false;
      set_min(d, 16, a);
      return true;
    case 10:
      if (read_ms(63, &a) != DBV_OK) return false;
      set_max(d, 63, a);
      return true;
    case 16:
      if (read_ms(5, &a) != DBV_OK || read_ms(19, &b) != DBV_OK) return false;
      if (a < b)
        set_max(d, 5, a);
      else
        set_max(d, 19, b);
      if (std::min(a, b) >= kMinute) set_max(d, 0, kMinute);
      return true;
    case 18:
      set_min(d, 0, 15 * kSecond);
      return true;
    case 19:
      if (read_ms(16, &a) != DBV_OK) return false;
      if (a > 15000)
        set_min(d, 0, 15000);
      else
        set_min(d, 16, a);
      return true;
    case 63:
      if (read_ms(10, &a) != DBV_OK) return false;
      set_min(d, 10, a);
      return true;
    default:
      return true;
  }
}

bool limits_check(uint32_t number, uint64_t ms) {
  vs_zeitinfodef_t d{};
  limits_get(number, d);
  return ms >= to_ms(d.tminunit, d.tminvalue) && ms <= to_ms(d.tmaxunit, d.tmaxvalue);
}

uint8_t timer_number(vs_zeiten_t t, bool* valid) {
  uint8_t n = static_cast<uint8_t>(static_cast<uint32_t>(t) & 0xff);
  *valid = n >= 1 && n <= kTimers;
  return n;
}

}  // namespace

kfgr_result_t<vs_zeitinfo_t> kfgr__vs_zeitinfo_get(vs_zeiten_t zeiten) {
  kfgr_result_t<vs_zeitinfo_t> r;
  bool valid = false;
  uint8_t n = timer_number(zeiten, &valid);
  if (!valid) return kfgr_status_set_error(r, kBadInput), r;
  Timer rec;
  uint32_t res = read_timer(n, rec);
  if (res == DBV_NOT_FOUND) return kfgr_status_set_error(r, kMissing), r;
  if (res != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  if (rec[DBX__A00701_ZG_ART_OFFSET] != n) return kfgr_status_set_error(r, kMismatch), r;
  Shown s = from_ms(platform::get_u32(rec, DBX__A00701_ZG_WERT_OFFSET));
  r.value.ttype = static_cast<vs_zeiten_t>(n);
  r.value.tvalue = s.value;
  r.value.tunit = s.unit;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_zeitinfo_set(vs_zeitinfo_t zeitinfo) {
  kfgr_result_t<vs_bool_t> r;
  bool valid = false;
  uint8_t n = timer_number(zeitinfo.ttype, &valid);
  if (!valid) return kfgr_status_set_error(r, kBadInput), r;
  Timer rec;
  if (read_timer(n, rec) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  if (rec[DBX__A00701_ZG_ART_OFFSET] != n) return kfgr_status_set_error(r, kMismatch), r;
  // Checked in 64 bits: minutes or seconds whose milliseconds pass 32 bits lie above every bound.
  uint64_t ms = to_ms(zeitinfo.tunit, zeitinfo.tvalue);
  if (ms > UINT32_MAX || !limits_check(n, ms)) return kfgr_status_set_error(r, kBadInput), r;
  platform::put_u32(rec, DBX__A00701_ZG_WERT_OFFSET, static_cast<uint32_t>(ms));
  if (dbv007__01_set_zeitgeber(&n, rec, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_zeitinfodef_t> kfgr__vs_zeitinfo_default(vs_zeiten_t zeiten) {
  kfgr_result_t<vs_zeitinfodef_t> r;
  bool valid = false;
  uint8_t n = timer_number(zeiten, &valid);
  if (!valid) return kfgr_status_set_error(r, kBadInput), r;
  const kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
  uint32_t ms = image ? platform::get_u32(image->bytes, kImageTimers + 4u * (n - 1u)) : 0;
  Shown s = from_ms(ms);
  r.value.ttype = static_cast<vs_zeiten_t>(n);
  r.value.tdefvalue = s.value;
  r.value.tdefunit = s.unit;
  if (!limits_get(n, r.value)) return kfgr_status_set_error(r, kViewFailed), r;
  return r;
}

kfgr_result_t<vs_zeitinfolist_t> kfgr__vs_zeitinfolist_get() {
  static vs_zeitinfo_t list[kTimers];
  kfgr_result_t<vs_zeitinfolist_t> r;
  uint32_t count = 0;
  for (uint32_t n = 1; n <= kTimers; ++n) {
    auto one = kfgr__vs_zeitinfo_get(static_cast<vs_zeiten_t>(n));
    if (one.ok) list[count++] = one.value;
  }
  r.value.vs_zeitinfolist_t_len = count;
  r.value.vs_zeitinfolist_t_val = list;
  return r;
}

kfgr_result_t<vs_zeitinfodeflist_t> kfgr__vs_zeitinfolist_default() {
  static vs_zeitinfodef_t list[kTimers];
  kfgr_result_t<vs_zeitinfodeflist_t> r;
  uint32_t count = 0;
  for (uint32_t n = 1; n <= kTimers; ++n) {
    auto one = kfgr__vs_zeitinfo_default(static_cast<vs_zeiten_t>(n));
    if (one.ok) list[count++] = one.value;
  }
  r.value.vs_zeitinfodeflist_t_len = count;
  r.value.vs_zeitinfodeflist_t_val = list;
  return r;
}
