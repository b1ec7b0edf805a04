// The wake-up application's system-wide settings.
//
// General-data record 144, as characters: 6-7 pause, 8-9 repetitions, 10-13 alarm number
// (right-aligned, blank-padded), 16-18 ringing time, 19-21 call time, 22 a NUL. The system record
// `anlage_wecken` holds the two timers in milliseconds, the image's music and announcement
// directories, the four file names, the time-announcement selection, the announcement count and
// the two languages. Both records are written in one transaction.
#include <cstring>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/app_settings.h"
#include "kfgr/general_data.h"
#include "kfgr/helpers.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"

namespace {

using kfgr::codes::kViewFailed;
using platform::get_u16;
using platform::get_u32;
using platform::put_u16;
using platform::put_u32;

constexpr uint16_t kWakeupRecord = 144;
constexpr size_t kWake = DBX__R00125_ANLAGE_WECKEN_SIZE;
constexpr char kClockDir[] = "/ide/ivm/help/v";
constexpr uint32_t kWakeupMaxSeconds = 0xFFFFFFFFu / 1000;

using Wake = uint8_t[kWake];

uint32_t wake_read(Wake& w) {
  uint16_t key = 1;
  return dbv001__25_get_anlage_wecken(&key, w, kfgr::client());
}

void file_put(Wake& w, size_t offset, const vs_filename_t& f) {
  kfgr_strcopy_cleared(reinterpret_cast<char*>(w + offset), f.filename, 49, sizeof f.filename - 1);
}
void file_get(vs_filename_t& f, const Wake& w, size_t offset) {
  kfgr_strcopy_cleared(f.filename, reinterpret_cast<const char*>(w + offset), sizeof f.filename, 48);
}

// Copies a text cell of the default image (cut to the target, terminated).
void wakeup_image_text(char* out, size_t out_size, size_t offset, size_t width) {
  std::memset(out, 0, out_size);
  const kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
  if (image) kfgr_strcopy_cleared(out, reinterpret_cast<const char*>(image->bytes + offset), out_size - 1, width);
}

void directories_fill(vs_appwecken2_t& v) {
  wakeup_image_text(v.music_dir.path, sizeof v.music_dir.path, kfgr_image::kMusicDir, 256);
  wakeup_image_text(v.announce_dir.path, sizeof v.announce_dir.path, kfgr_image::kAnnounceDir, 256);
  std::memset(v.uhr_dir.path, 0, sizeof v.uhr_dir.path);
  std::memcpy(v.uhr_dir.path, kClockDir, sizeof kClockDir - 1);
}

}  // namespace

kfgr_result_t<vs_appwecken2_t> kfgr__vs_appwecken2_default() {
  kfgr_result_t<vs_appwecken2_t> r;
  vs_appwecken2_t& v = r.value;
  directories_fill(v);
  const kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
  if (!image) return r;
  const uint8_t* b = image->bytes;
  v.rufwieder = get_u16(b, kfgr_image::kWakeRepeat);
  v.rufpause = get_u16(b, kfgr_image::kWakePause);
  v.rufzeit = get_u16(b, kfgr_image::kWakeRing);
  v.gespraechszeit = get_u16(b, kfgr_image::kWakeCall);
  v.start_timer = get_u32(b, kfgr_image::kWakeStartMs) / 1000;
  v.repeat_timer = get_u32(b, kfgr_image::kWakeRepeatTimer);
  v.announce_count = b[kfgr_image::kWakeAnnounceCount];
  v.uhr_select = static_cast<vs_wecken_uhrselect_t>(b[kfgr_image::kWakeClock]);
  wakeup_image_text(v.music_awake_filename.filename, sizeof v.music_awake_filename.filename, kfgr_image::kDefaultFile, 49);
  v.announce_awake_filename = v.music_awake_filename;
  return r;
}

kfgr_result_t<vs_appwecken2_t> kfgr__vs_appwecken2_get() {
  kfgr_result_t<vs_appwecken2_t> r;
  vs_appwecken2_t& v = r.value;
  uint8_t d[KFGR_GP_DATA_SIZE];
  if (kfgr_gp_read(kWakeupRecord, d) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  v.rufpause = kfgr_gp_get_dec(d, 6, 2);
  v.rufwieder = kfgr_gp_get_dec(d, 8, 2);
  v.rufzeit = kfgr_gp_get_dec(d, 16, 3);
  v.gespraechszeit = kfgr_gp_get_dec(d, 19, 3);
  char number[5];
  kfgr_rnr_unpad(number, reinterpret_cast<const char*>(d + 10));
  std::memcpy(v.alarmrnr.tlnrnr, number, strnlen(number, 4));
  if (number[0]) {
    kfgr_result_t<kfgr_rnr_eginfo_t> eg = kfgr_rnr_eginfo_get(number);
    if (eg.ok && eg.value.found) {
      v.egname = eg.value.eginfo.username;
      v.egtyp = eg.value.eginfo.egtyp;
    }
  }
  Wake w;
  uint32_t res = wake_read(w);
  if (res == DBV_OK) {
    file_get(v.music_awake_filename, w, DBX__A00125_MUSIC_AWAKE_FILENAME_OFFSET);
    file_get(v.music_appoint_filename, w, DBX__A00125_MUSIC_APPOINT_FILENAME_OFFSET);
    file_get(v.announce_awake_filename, w, DBX__A00125_ANNOUNCE_AWAKE_FILENAME_OFFSET);
    file_get(v.announce_appoint_filename, w, DBX__A00125_ANNOUNCE_APPOINT_FILENAME_OFFSET);
    v.start_timer = get_u32(w, DBX__A00125_START_TIMER_OFFSET) / 1000;
    v.repeat_timer = get_u32(w, DBX__A00125_REPEAT_TIMER_OFFSET) / 1000;
    v.announce_count = w[DBX__A00125_ANNOUNCE_COUNT_OFFSET];
    v.uhr_select = static_cast<vs_wecken_uhrselect_t>(w[DBX__A00125_UHR_SELECT_OFFSET]);
    v.uhr_sprache1 = static_cast<vs_language_t>(w[DBX__A00125_UHR_SPRACHE1_OFFSET]);
    v.uhr_sprache2 = static_cast<vs_language_t>(w[DBX__A00125_UHR_SPRACHE2_OFFSET]);
  } else if (res != DBV_NOT_FOUND) {
    return kfgr_status_set_error(r, kViewFailed), r;
  }
  directories_fill(v);
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_appwecken2_set(vs_appwecken2_t appwecken2) {
  kfgr_result_t<vs_bool_t> r;
  auto fail = [&r](uint32_t code) { return kfgr_status_set_error(r, code), r; };
  const vs_appwecken2_t& v = appwecken2;
  // Timers are stored in milliseconds: one that does not fit is refused, not wrapped.
  if (v.start_timer > kWakeupMaxSeconds || v.repeat_timer > kWakeupMaxSeconds) return fail(kfgr::codes::kBadInput);
  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  uint8_t d[KFGR_GP_DATA_SIZE];
  if (kfgr_gp_read_for_write(kWakeupRecord, d) != DBV_OK) return fail(kViewFailed);
  for (size_t i = 6; i <= 21; ++i)
    if (d[i] == 0) d[i] = ' ';
  kfgr_gp_put_dec(d, 6, 2, v.rufpause);
  kfgr_gp_put_dec(d, 8, 2, v.rufwieder);
  char number[5] = {};
  std::memcpy(number, v.alarmrnr.tlnrnr, strnlen(v.alarmrnr.tlnrnr, 4));
  kfgr_rnr_pad(reinterpret_cast<char*>(d + 10), number);
  kfgr_gp_put_dec(d, 16, 3, v.rufzeit);
  kfgr_gp_put_dec(d, 19, 3, v.gespraechszeit);
  d[22] = 0;
  if (kfgr_gp_write(kWakeupRecord, d) != DBV_OK) return fail(kViewFailed);

  Wake w = {};
  put_u16(w, DBX__A00125_ANLAGEN_KEY_OFFSET, 1);
  put_u32(w, DBX__A00125_START_TIMER_OFFSET, v.start_timer * 1000);
  put_u32(w, DBX__A00125_REPEAT_TIMER_OFFSET, v.repeat_timer * 1000);
  if (const kfgr_default_image_t* image = kfgr_g1__get_fsptr(2)) {
    kfgr_strcopy_cleared(reinterpret_cast<char*>(w + DBX__A00125_MUSIC_DIR_OFFSET),
                         reinterpret_cast<const char*>(image->bytes + kfgr_image::kMusicDir), 255, 256);
    kfgr_strcopy_cleared(reinterpret_cast<char*>(w + DBX__A00125_ANNOUNCE_DIR_OFFSET),
                         reinterpret_cast<const char*>(image->bytes + kfgr_image::kAnnounceDir), 255, 256);
  }
  file_put(w, DBX__A00125_MUSIC_AWAKE_FILENAME_OFFSET, v.music_awake_filename);
  file_put(w, DBX__A00125_MUSIC_APPOINT_FILENAME_OFFSET, v.music_appoint_filename);
  file_put(w, DBX__A00125_ANNOUNCE_AWAKE_FILENAME_OFFSET, v.announce_awake_filename);
  file_put(w, DBX__A00125_ANNOUNCE_APPOINT_FILENAME_OFFSET, v.announce_appoint_filename);
  w[DBX__A00125_UHR_SELECT_OFFSET] = static_cast<uint8_t>(v.uhr_select);
  w[DBX__A00125_ANNOUNCE_COUNT_OFFSET] = static_cast<uint8_t>(v.announce_count);
  w[DBX__A00125_UHR_SPRACHE1_OFFSET] = static_cast<uint8_t>(v.uhr_sprache1);
  w[DBX__A00125_UHR_SPRACHE2_OFFSET] = static_cast<uint8_t>(v.uhr_sprache2);
  Wake stored;
  uint32_t res = wake_read(stored);
  uint16_t key = 1;
  if (res == DBV_OK) res = dbv001__25_set_anlage_wecken(&key, w, kfgr::client());
  else if (res == DBV_NOT_FOUND) res = dbv001__25_crt_anlage_wecken(w, kfgr::client());
  if (res != DBV_OK) return fail(kViewFailed);
  if (uint32_t c = tx.commit()) return fail(kfgr_dbv_error_map(c));
  r.value = vs_bool_true;
  return r;
}
