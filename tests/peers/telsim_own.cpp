// The simulator's own answers to the rows the generated table gives no routine: the user id of
// a login name through the users' routine, and what only a running system has (its clock and
// time zone, its address and variant, the folder its codec file is uploaded to, its live
// state), answered plausibly and consistently: a stored time, zone or address is what the next
// read gives.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "kfgr/applications.h"
#include "kfgr/users.h"
#include "telsim_core.h"

namespace telsim {
namespace {

using Clock = std::chrono::system_clock;
const std::chrono::steady_clock::time_point g_own_started = std::chrono::steady_clock::now();

// The clock as stored: an offset to this machine's time, the zone and the time server.
struct SystemClock {
  long long offset = 0;  // seconds
  vs_timeinfo_t info = [] {
    vs_timeinfo_t t{};
    // Central European time: daylight time from the last Sunday of March, 2:00, to the last
    // Sunday of October, 3:00.
    t.timezone.zone = 60;
    t.timezone.bias = -60;
    t.timezone.daylightbias = -60;
    const unsigned standard[7] = {0, 10, 0, 5, 3, 0, 0}, daylight[7] = {0, 3, 0, 5, 2, 0, 0};
    std::memcpy(t.timezone.standardstart, standard, sizeof standard);
    std::memcpy(t.timezone.daylightstart, daylight, sizeof daylight);
    return t;
  }();
};
SystemClock g_own_clock;

vs_time_t own_now() {
  const long long now = std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
  return static_cast<vs_time_t>(now + g_own_clock.offset);
}

vs_timeinfo_t own_time_record() {
  vs_timeinfo_t t = g_own_clock.info;
  t.time = own_now();
  if (t.timeserver) t.lastsync = t.time - 600, t.nextsync = t.time + 3000;
  return t;
}

uint32_t own_uptime() {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - g_own_started).count());
}

// The system's address and variant as it reports them: on the loopback network, in the country
// its database records (the version record's) and the language it was made in.
vs_systeminfo_t g_own_system = [] {
  vs_systeminfo_t s{};
  std::memcpy(s.ipaddr.ipaddr, "127.0.0.1", 9);
  std::memcpy(s.mask.ipaddr, "255.0.0.0", 9);
  return s;
}();
bool g_own_system_set = false;

vs_systeminfo_t own_system_record() {
  if (g_own_system_set) return g_own_system;
  vs_systeminfo_t s = g_own_system;
  const Variant v = variant();
  const auto version = kfgr__vs_versioninfo_get();
  s.country = version.ok ? version.value.country : VS_COUNTRY_NONE;
  s.language = v.language < VS_LANGUAGE_MAX ? static_cast<vs_language_t>(v.language) : VS_LANGUAGE_NONE;
  std::memcpy(s.base_number.tlnrnr, v.base_number, std::min(std::strlen(v.base_number), sizeof s.base_number.tlnrnr));
  return s;
}

}  // namespace

void own_systeminfo_get(void*, vs_systeminfo_res_t* out) {
  out->ok = 1;
  out->vs_systeminfo_res_t_u.value = own_system_record();
}

void own_systeminfo_set(void* a, vs_systeminfo_res_t* out) {
  g_own_system = *static_cast<vs_systeminfo_t*>(a);
  g_own_system_set = true;
  own_systeminfo_get(nullptr, out);
}

void out_of_memory(int* ok, kfgr_errorinfo_t* error) {
  kfgr_status_t r;
  kfgr_status_set_error(r, 30);
  *ok = 0;
  *error = r.errorinfo;
}

void own_userid_get(void* a, vs_id_res_t* out) {
  const char* name = *static_cast<vs_lpstr_t*>(a);
  char login[8] = {};
  const size_t length = name ? std::strlen(name) : 0;
  if (length > sizeof login) {  // never shortened into another user's name
    kfgr_status_t r;
    kfgr_status_set_error(r, 11);
    out->ok = 0;
    out->vs_id_res_t_u.errorinfo = r.errorinfo;
    return;
  }
  if (length) std::memcpy(login, name, length);
  const auto r = kfgr__vs_uid_get(login);
  out->ok = r.ok ? 1 : 0;
  if (!r.ok) {
    out->vs_id_res_t_u.errorinfo = r.errorinfo;
    return;
  }
  for (int i = 0; i < 4; ++i) out->vs_id_res_t_u.value.id[i] = static_cast<char>(r.value >> (8 * i));
}

// The rights of a logged-on user in an application, through the users' routine: what its group
// allows (the offline class serves no logon and so no such row).
void own_sessionperminfo_get(void* a, vs_sessionperminfo_res_t* out) {
  const auto* args = static_cast<vs_sessionperminfo_get_args_t*>(a);
  uint32_t uid = 0;
  for (int i = 0; i < 4; ++i) uid |= static_cast<uint32_t>(static_cast<unsigned char>(args->uid.id[i])) << (8 * i);
  const auto r = kfgr__vs_sessionperminfo_get(uid, args->apptyp);
  out->ok = r.ok ? 1 : 0;
  if (r.ok)
    out->vs_sessionperminfo_res_t_u.value = r.value;
  else
    out->vs_sessionperminfo_res_t_u.errorinfo = r.errorinfo;
}

void own_timeinfo_get(void*, vs_timeinfo_res_t* out) {
  out->ok = 1;
  out->vs_timeinfo_res_t_u.value = own_time_record();
}

void own_timeinfo_set(void* a, vs_timeinfo_res_t* out) {
  const auto* args = static_cast<vs_timeinfo_set_args_t*>(a);
  const vs_timeinfo_t& t = args->timeinfo;
  // The time is taken unless the system's time server sets it.
  if (!t.timeserver) {
    const long long now = std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
    g_own_clock.offset = static_cast<long long>(t.time) - now;
  }
  g_own_clock.info = t;
  out->ok = 1;
  out->vs_timeinfo_res_t_u.value = own_time_record();
}

// The clock as local time of the system's zone (daylight time left out).
void own_time_get(void*, vs_uint_res_t* out) {
  out->ok = 1;
  out->vs_uint_res_t_u.value = own_now() - static_cast<vs_time_t>(g_own_clock.info.timezone.bias * 60);
}

void own_time_set(void* a, vs_bool_res_t* out) {
  const long long local = *static_cast<u_int*>(a);
  const long long now = std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
  g_own_clock.offset = local + g_own_clock.info.timezone.bias * 60LL - now;
  out->ok = 1;
  out->vs_bool_res_t_u.value = vs_bool_true;
}

void own_timeinfo_check(void*, vs_uint_res_t* out) {
  out->ok = 1;
  out->vs_uint_res_t_u.value = 0;  // the time server is reachable
}

void own_codecfile_get_path(void*, vs_path_res_t* out) {
  out->ok = 1;
  static const char kFolder[] = "/ide/codec/";
  std::memcpy(out->vs_path_res_t_u.value.path, kFolder, sizeof kFolder);
}

void own_quickinfo_get(void*, vs_quickinfo_res_t* out) {
  out->ok = 1;
  out->vs_quickinfo_res_t_u.value = quickinfo_records(own_uptime());
}

// The restrictions its overview gives (no read-only flash card, no redundancy mode).
void own_sysrestrictions_get(void*, vs_uint_res_t* out) {
  out->ok = 1;
  out->vs_uint_res_t_u.value = quickinfo_records(own_uptime()).systemrestrictions;
}

// The overview with the scheduled reset: none is scheduled (0).
void own_quickinfo2_get(void*, vs_quickinfo2_res_t* out) {
  out->ok = 1;
  out->vs_quickinfo2_res_t_u.value.quickinfo = quickinfo_records(own_uptime());
  out->vs_quickinfo2_res_t_u.value.resettime = 0;
}

void own_quickinfo3_get(void*, vs_quickinfo3_res_t* out) {
  out->ok = 1;
  vs_quickinfo2_t& q = out->vs_quickinfo3_res_t_u.value.quickinfo2;
  q.quickinfo = quickinfo_records(own_uptime());
  q.resettime = 0;
}

void own_ivmsearch_begin(void*, vs_cookie_res_t* out) {
  from_routine(kfgr__vs_ivmsearch_begin(), out, &out->vs_cookie_res_t_u.value, &out->vs_cookie_res_t_u.errorinfo);
}

void own_ivmsearch_next2(void* a, vs_ivmsearchinfolistinfo2_res_t* out) {
  const auto* args = static_cast<vs_ivmsearch_next2_args_t*>(a);
  from_routine(kfgr__vs_ivmsearch2_next(args->cookie, args->anz), out, &out->vs_ivmsearchinfolistinfo2_res_t_u.value,
               &out->vs_ivmsearchinfolistinfo2_res_t_u.errorinfo);
}

void own_ivmsearch_end(void* a, vs_bool_res_t* out) {
  from_routine(kfgr__vs_ivmsearch_end(*static_cast<vs_cookie_t*>(a)), out, &out->vs_bool_res_t_u.value,
               &out->vs_bool_res_t_u.errorinfo);
}

namespace {
// The switch of each notification profile (VS_NOTIFICATIONSTATE_OFF until switched on).
vs_notificationstate_t g_notifications[VS_NOTIFICATIONPROFILE_PIK_CHG + 1];
}  // namespace

// Switches a profile's change notifications on or off; a profile or state that is none is
// refused and changes nothing.
void own_notification_set(void* a, vs_bool_res_t* out) {
  const auto* arg = static_cast<vs_notification_set_arg_t*>(a);
  const auto profile = static_cast<uint32_t>(arg->profile);
  if (profile == VS_NOTIFICATIONPROFILE_NONE || profile > VS_NOTIFICATIONPROFILE_PIK_CHG ||
      (arg->state != VS_NOTIFICATIONSTATE_ON && arg->state != VS_NOTIFICATIONSTATE_OFF)) {
    kfgr_status_t r;
    kfgr_status_set_error(r, 56);
    out->ok = 0;
    out->vs_bool_res_t_u.errorinfo = r.errorinfo;
    return;
  }
  g_notifications[profile] = arg->state;
  out->ok = 1;
  out->vs_bool_res_t_u.value = vs_bool_true;
}

namespace {
// An auto-attendant search: a cookie of one byte, which names the empty list of them.
char g_attendant_cookie = 1;
}  // namespace

void own_aattsearch_begin(void*, vs_cookie_res_t* out) {
  out->ok = 1;
  out->vs_cookie_res_t_u.value.cookie = {1, &g_attendant_cookie};
}

void own_aattsearch_next(void* a, vs_aattsearchinfolistinfo_res_t* out) {
  const auto* args = static_cast<vs_aattsearch_next_args_t*>(a);
  if (args->cookie.cookie.cookie_len != 1) {  // not one of its cookies
    kfgr_status_t r;
    kfgr_status_set_error(r, 27);
    out->ok = 0;
    out->vs_aattsearchinfolistinfo_res_t_u.errorinfo = r.errorinfo;
    return;
  }
  out->ok = 1;
  out->vs_aattsearchinfolistinfo_res_t_u.value.cookie.cookie = {1, &g_attendant_cookie};
}

void own_aattsearch_end(void*, vs_bool_res_t* out) {
  out->ok = 1;
  out->vs_bool_res_t_u.value = vs_bool_true;
}

}  // namespace telsim
