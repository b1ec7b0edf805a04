// Music on hold per tenant, and the factory values of the application settings' image cells.
//
// The tenant record `firma` holds the two timers (milliseconds), the music and the two
// announcement file names, the source (0 internal, 1 external, 255 none) and the frame, slot and
// port of an external source. The directories are system-wide in `anlage_moh` (key 1) and always
// those of the default image. The directory record and the tenant record are written in one
// transaction.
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

using kfgr::codes::kBadInput;
using kfgr::codes::kViewFailed;
using platform::get_u32;
using platform::put_u16;
using platform::put_u32;

constexpr size_t kMoh = DBX__R00124_ANLAGE_MOH_SIZE;
constexpr size_t kFile = 49;
constexpr uint32_t kMaxSeconds = 0xFFFFFFFFu / 1000;

using Moh = uint8_t[kMoh];

uint8_t source_code(vs_musiconhold_select_t s) { return s == VS_MOH_INTERN ? 0 : s == VS_MOH_EXTERN ? 1 : 255; }
vs_musiconhold_select_t source_of(uint8_t code) {
  return code == 0 ? VS_MOH_INTERN : code == 1 ? VS_MOH_EXTERN : VS_MOH_NONE;
}

const uint8_t* image_at(size_t offset) {
  const kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
  return image ? image->bytes + offset : nullptr;
}

void text_from(char* out, size_t out_size, const uint8_t* from, size_t width) {
  std::memset(out, 0, out_size);
  if (from) kfgr_strcopy_cleared(out, reinterpret_cast<const char*>(from), out_size - 1, width);
}

// The directory record the image calls for.
void moh_build(Moh& m) {
  std::memset(m, 0, kMoh);
  put_u16(m, DBX__A00124_ANLAGEN_KEY_OFFSET, 1);
  text_from(reinterpret_cast<char*>(m + DBX__A00124_MUSIC_DIR_OFFSET), 256, image_at(kfgr_image::kMusicDir), 256);
  text_from(reinterpret_cast<char*>(m + DBX__A00124_ANNOUNCE_DIR_OFFSET), 256, image_at(kfgr_image::kAnnounceDir),
            256);
}

// A module that can feed an external source: its type must be 2, 3, 4 or 25 and the port within
// the type's ports.
bool external_source_valid(const vs_rea_t& rea) {
  if (rea.r > 0xFF || rea.e > 0xFF || rea.a == 0) return false;
  uint8_t key[2] = {static_cast<uint8_t>(rea.r), static_cast<uint8_t>(rea.e)};
  uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
  if (dbv012__01_get_baugruppe(key, module, kfgr::client()) != DBV_OK) return false;
  const uint8_t type = module[DBX__A01201_TYP_OFFSET];
  if (type != 2 && type != 3 && type != 4 && type != 25) return false;
  return rea.a <= kfgr_bgtyp_port_count(type);
}

}  // namespace

void kfgr_app_settings_image_fill(uint8_t* b) {
  using namespace kfgr_image;
  auto text = [b](size_t offset, const char* t) { std::memcpy(b + offset, t, std::strlen(t)); };
  // Wake-up: three repetitions a minute apart, 30 s ringing, 60 s call, first call after 5 s.
  platform::put_u16(b, kWakeRepeat, 3);
  platform::put_u16(b, kWakePause, 1);  // minutes
  platform::put_u16(b, kWakeRing, 30);
  platform::put_u16(b, kWakeCall, 60);
  put_u32(b, kWakeStartMs, 5000);
  put_u32(b, kWakeRepeatTimer, 60);
  b[kWakeAnnounceCount] = 1;
  b[kWakeClock] = 0;
  // PINs of four digits; personal PINs hidden from display.
  for (int kind = 0; kind < 3; ++kind) b[kPinParams + 5 * kind] = 4;
  b[kPinParams + 3] = 1;
  b[kPinTwoMinutes] = 0;
  // Music on hold from the internal file, announcements after 30 s and 60 s.
  b[kMohSelect] = VS_MOH_INTERN;
  put_u32(b, kMohTimer1Ms, 30000);
  put_u32(b, kMohTimer2Ms, 60000);
  text(kDefaultFile, "default.wav");
  text(kMusicDir, "/ide/music");
  text(kAnnounceDir, "/ide/announce");
  // Charges: no charge mode set, one unit per pulse at an accuracy of 1, amounts in euro (the
  // currency a charge mode with amounts needs on terminals and printers).
  platform::put_u16(b, kCharges + 6, 1);
  platform::put_u16(b, kCharges + 22, 1);
  text(kCharges + 12, "EUR");
  text(kCharges + 16, "Ct.");
  b[kCharges + 20] = static_cast<uint8_t>(VS_GEB_EUR_EG_WAEHRUNG);
  // DECT: the access code handsets subscribe with until the technician sets the system's own.
  text(kHandsetAccessCode, "0000");
  // Message dialer: up to 100 mails queued while the line is down.
  put_u32(b, kMessageDialer + DBX__A00121_MAX_ANZ_QUEUED_OFFSET, 100);
}

kfgr_result_t<vs_musiconhold2_t> kfgr__vs_musiconhold2_default() {
  kfgr_result_t<vs_musiconhold2_t> r;
  vs_musiconhold2_t& v = r.value;
  v.fanr = 1;
  const uint8_t* b = image_at(0);
  if (!b) return r;
  v.select = static_cast<vs_musiconhold_select_t>(b[kfgr_image::kMohSelect]);
  text_from(v.music_filename.filename, sizeof v.music_filename.filename, b + kfgr_image::kDefaultFile, kFile);
  text_from(v.announce1_filename.filename, sizeof v.announce1_filename.filename, b + kfgr_image::kMohAnnounce1, kFile);
  text_from(v.announce2_filename.filename, sizeof v.announce2_filename.filename, b + kfgr_image::kMohAnnounce2, kFile);
  text_from(v.music_dir.path, sizeof v.music_dir.path, b + kfgr_image::kMusicDir, 256);
  text_from(v.announce_dir.path, sizeof v.announce_dir.path, b + kfgr_image::kAnnounceDir, 256);
  v.timer1 = get_u32(b, kfgr_image::kMohTimer1Ms) / 1000;
  v.timer2 = get_u32(b, kfgr_image::kMohTimer2Ms) / 1000;
  return r;
}

kfgr_result_t<vs_musiconhold2_t> kfgr__vs_musiconhold2_get(unsigned int value) {
  kfgr_result_t<vs_musiconhold2_t> r;
  vs_musiconhold2_t& v = r.value;
  Moh m;
  uint16_t key = 1;
  uint32_t res = dbv001__24_get_anlage_moh(&key, m, kfgr::client());
  if (res == DBV_NOT_FOUND) moh_build(m);
  else if (res != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  text_from(v.music_dir.path, sizeof v.music_dir.path, m + DBX__A00124_MUSIC_DIR_OFFSET, 256);
  text_from(v.announce_dir.path, sizeof v.announce_dir.path, m + DBX__A00124_ANNOUNCE_DIR_OFFSET, 256);
  uint8_t f[KFGR_FIRMA_SIZE];
  if (value > 0xFF || kfgr_firma_read(static_cast<uint8_t>(value), f) != DBV_OK)
    return kfgr_status_set_error(r, kViewFailed), r;
  v.fanr = value;
  v.timer1 = get_u32(f, DBX__A07201_MOH_TIMER1_OFFSET) / 1000;
  v.timer2 = get_u32(f, DBX__A07201_MOH_TIMER2_OFFSET) / 1000;
  text_from(v.music_filename.filename, sizeof v.music_filename.filename, f + DBX__A07201_MOH_MUSIC_FNAME_OFFSET, kFile);
  text_from(v.announce1_filename.filename, sizeof v.announce1_filename.filename,
            f + DBX__A07201_MOH_ANNOUNCE1_FNAME_OFFSET, kFile);
  text_from(v.announce2_filename.filename, sizeof v.announce2_filename.filename,
            f + DBX__A07201_MOH_ANNOUNCE2_FNAME_OFFSET, kFile);
  v.select = source_of(f[DBX__A07201_MOH_SELECT_OFFSET]);
  v.rea = {f[DBX__A07201_MOH_RAHMENNR_OFFSET], f[DBX__A07201_MOH_EINBAUPLATZ_OFFSET],
           f[DBX__A07201_MOH_ANSCHLUSSNR_OFFSET]};
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_musiconhold2_set(vs_musiconhold2_t musiconhold2) {
  kfgr_result_t<vs_bool_t> r;
  auto fail = [&r](uint32_t code) { return kfgr_status_set_error(r, code), r; };
  const vs_musiconhold2_t& v = musiconhold2;
  if (v.fanr < 1 || v.fanr > 4) return fail(kBadInput);
  if (v.select == VS_MOH_EXTERN && !external_source_valid(v.rea)) return fail(kBadInput);
  // Timers are stored in milliseconds: one that does not fit is refused, not wrapped.
  if (v.timer1 > kMaxSeconds || v.timer2 > kMaxSeconds) return fail(kBadInput);

  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  Moh want, stored;
  moh_build(want);
  uint16_t key = 1;
  uint32_t res = dbv001__24_get_anlage_moh(&key, stored, kfgr::client());
  if (res == DBV_OK) {
    if (std::memcmp(want, stored, kMoh) != 0) res = dbv001__24_set_anlage_moh(&key, want, kfgr::client());
  } else if (res == DBV_NOT_FOUND) {
    res = dbv001__24_crt_anlage_moh(want, kfgr::client());
  }
  if (res != DBV_OK) return fail(kViewFailed);

  uint8_t f[KFGR_FIRMA_SIZE], before[KFGR_FIRMA_SIZE];
  if (kfgr_firma_read(static_cast<uint8_t>(v.fanr), f) != DBV_OK) return fail(kViewFailed);
  std::memcpy(before, f, sizeof f);
  put_u32(f, DBX__A07201_MOH_TIMER1_OFFSET, v.timer1 * 1000);
  put_u32(f, DBX__A07201_MOH_TIMER2_OFFSET, v.timer2 * 1000);
  kfgr_strcopy_cleared(reinterpret_cast<char*>(f + DBX__A07201_MOH_MUSIC_FNAME_OFFSET), v.music_filename.filename,
                       kFile, kFile - 1);
  kfgr_strcopy_cleared(reinterpret_cast<char*>(f + DBX__A07201_MOH_ANNOUNCE1_FNAME_OFFSET),
                       v.announce1_filename.filename, kFile, kFile - 1);
  kfgr_strcopy_cleared(reinterpret_cast<char*>(f + DBX__A07201_MOH_ANNOUNCE2_FNAME_OFFSET),
                       v.announce2_filename.filename, kFile, kFile - 1);
  f[DBX__A07201_MOH_SELECT_OFFSET] = source_code(v.select);
  f[DBX__A07201_MOH_RAHMENNR_OFFSET] = static_cast<uint8_t>(v.rea.r);
  f[DBX__A07201_MOH_EINBAUPLATZ_OFFSET] = static_cast<uint8_t>(v.rea.e);
  f[DBX__A07201_MOH_ANSCHLUSSNR_OFFSET] = static_cast<uint8_t>(v.rea.a);
  if (std::memcmp(f, before, sizeof f) != 0 && kfgr_firma_write(f) != DBV_OK) return fail(kViewFailed);
  if (uint32_t c = tx.commit()) return fail(kfgr_dbv_error_map(c));
  r.value = vs_bool_true;
  return r;
}
