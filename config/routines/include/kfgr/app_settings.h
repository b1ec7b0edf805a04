// Application settings: computer-interface voice setting and macros, PIN codes and their
// parameters, the wake-up application, music on hold and paging. The routines every service slot
// calls are declared in kfgr/kfgr_vs.h; this header adds what no slot names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kfgr/kfgr.h"

// The paging attributes of a terminal by id: ok 0 with 12 when no terminal has the id, 11 when it
// cannot be read, or the status of kfgr__vs_eginfo2_get.
kfgr_result_t<vs_pgeginfo_t> kfgr__vs_pgeginfo_get(vs_id_t egid);

// Reads general-data record `number` for a write; a database without the record gets a blank
// one first, so that a setting can be stored on a database that never held it. The view result.
uint32_t kfgr_gp_read_for_write(uint16_t number, uint8_t data[128]);

// Factory-default image cells of these settings (our own places in the image).
namespace kfgr_image {
// Wake-up: 16-bit repetitions, pause, ringing time and call time; 32-bit start timer in
// milliseconds and repeat timer in seconds; announcement count and time-announcement selection.
constexpr size_t kWakeRepeat = 11400;
constexpr size_t kWakePause = 11402;
constexpr size_t kWakeRing = 11404;
constexpr size_t kWakeCall = 11406;
constexpr size_t kWakeStartMs = 11408;
constexpr size_t kWakeRepeatTimer = 11412;
constexpr size_t kWakeAnnounceCount = 11416;
constexpr size_t kWakeClock = 11417;
// PIN parameters: per kind (personal, project, patient) 5 bytes {digits, monitoring, processing,
// hidden, disconnect}, then the two-minute connection switch.
constexpr size_t kPinParams = 11500;
constexpr size_t kPinTwoMinutes = 11515;
// Music on hold: the source (vs_musiconhold_select_t) and the two timers in milliseconds (32-bit).
constexpr size_t kMohSelect = 11520;
constexpr size_t kMohTimer1Ms = 11524;
constexpr size_t kMohTimer2Ms = 11528;
// File names of 49 bytes: the default file name, the first and second announcement.
constexpr size_t kDefaultFile = 11540;
constexpr size_t kMohAnnounce1 = 11590;
constexpr size_t kMohAnnounce2 = 11640;
// Directories of 256 bytes: music and announcements.
constexpr size_t kMusicDir = 11700;
constexpr size_t kAnnounceDir = 11956;
constexpr size_t kAppSettingsEnd = 12212;
// Charges: flags data recording, printer, terminals; decimal places and pulse value (16 bits
// each at +4, +6), charge recall threshold (32 bits at +8), the two currencies (4 characters each
// at +12, +16), the terminals' currency at +20, the accuracy number (16 bits at +22).
constexpr size_t kCharges = 9200;
// The access code of new handsets (8 characters, the cells at 4896 and 4900 that terminal
// creation reads), which a new system's DECT record holds.
constexpr size_t kHandsetAccessCode = 4896;
// The message dialer's factory record image (its record layout), then the error log's.
constexpr size_t kMessageDialer = 10400;
}  // namespace kfgr_image

// Writes the factory values of the cells above into a default image.
void kfgr_app_settings_image_fill(uint8_t* image);
