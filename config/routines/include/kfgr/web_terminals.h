// IP telephones, SIP users, generic object data and language candidates for the web
// configurator's terminal pages. Results follow the routines' convention: ok 1 and the value, or
// ok 0 and the error block (12 bad input, 11 a view failed, 20 no such terminal or device).
//
// An IP telephone is either a device of the MAC table (its first 136 bytes are then those of
// kfgr__vs_iphwinfo3_get) or a SIP telephone (models 36-47), which has no MAC-table entry and is
// kept whole in the telephone record. Both carry the settings below; a SIP user is a terminal,
// named by its terminal id in the line slots of a telephone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kfgr/kfgr.h"

// The SIP telephone models (device type, also the model code character of the texts).
constexpr uint32_t KFGR_SIPPHONE_FIRST = 36;
constexpr uint32_t KFGR_SIPPHONE_LAST = 47;
constexpr uint32_t KFGR_SIPPHONE_LINES = 9;

// The IP telephone record vs_iphwinfo4_t (268 bytes, the first 136 those of vs_iphwinfo3_t,
// lines of vs_iphwline_t {sipuserid, ringtone}), the SIP user record vs_sipuserinfo_t and the
// search filter vs_iphwsearchfilter2_t are records of the service type library (telvo.x).
static_assert(sizeof(vs_iphwinfo4_t) == 268, "IP telephone record");
static_assert(offsetof(vs_iphwinfo4_t, language) == sizeof(vs_iphwinfo3_t), "device part first");

// A 32-bit id as the records carry it (four bytes, little-endian) and back.
inline uint32_t kfgr_id_value(const vs_id_t& id) {
  const auto* b = reinterpret_cast<const unsigned char*>(id.id);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}
inline vs_id_t kfgr_id_make(uint32_t value) {
  vs_id_t id;
  for (int i = 0; i < 4; ++i) id.id[i] = static_cast<char>(value >> (8 * i));
  return id;
}

// The device part of an IP telephone record (its first 136 bytes), and the record with it.
inline vs_iphwinfo3_t iphwinfo3_of(const vs_iphwinfo4_t& v) {
  vs_iphwinfo3_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}
inline void set_iphwinfo3(vs_iphwinfo4_t& v, const vs_iphwinfo3_t& b) { std::memcpy(&v, &b, sizeof b); }

static_assert(sizeof(vs_sipuserinfo_t) == 352, "SIP user record");

constexpr uint32_t KFGR_GENERIC_PICTURE_DIR = 8;
// The texts that only the later service records carry, kept by object id: the name of a team
// and of a pick-up group (32 characters), of an interface (32), and the one-time moment of a
// timed task; and the label of the PIN-code application's number.
constexpr uint32_t KFGR_GENERIC_TEAM_NAME = 9;
constexpr uint32_t KFGR_GENERIC_PICKUP_NAME = 10;
constexpr uint32_t KFGR_GENERIC_INTERFACE_NAME = 11;
constexpr uint32_t KFGR_GENERIC_TIMER_MOMENT = 12;
constexpr uint32_t KFGR_GENERIC_PIN_LABEL = 13;
// The label of a macro of the computer interface (object: the macro's number + 1).
constexpr uint32_t KFGR_GENERIC_MACRO_LABEL = 14;
struct vs_genericinfo_t {
  uint32_t kind;
  uint32_t objid;
  char parts[4][32];  // the text in four parts, each zero-padded and not terminated when full
  uint8_t spare[16];
};
static_assert(sizeof(vs_genericinfo_t) == 152, "generic record");

// Search filter (vs_iphwsearchfilter2_t): mask 0 or 1 every IP telephone, 2 the templates
// (istemplate 1), 3 the telephones with a line of SIP user `refid`.
static_assert(sizeof(vs_iphwsearchfilter2_t) == 12, "IP telephone search filter");
struct vs_iphwsearchinfo4list_t {
  vs_cookie_t cookie;  // empty once the search has ended
  uint32_t count;
  const vs_iphwinfo4_t* devices;  // static array of at most 10, valid until the next call
};

kfgr_result_t<vs_cookie_t> kfgr__vs_iphwsearch_begin2(vs_iphwsearchfilter2_t filter);
// At most min(count, 10) telephones after those the cookie has seen; count 0 at the end (the
// service row kfgr__vs_iphwsearch_next4 answers the same as a counted list).
kfgr_result_t<vs_iphwsearchinfo4list_t> kfgr_iphwsearch_next4_batch(vs_cookie_t cookie, uint32_t count);
// 20 for an id that names no telephone.
kfgr_result_t<vs_iphwinfo4_t> kfgr__vs_iphwinfo4_get(uint32_t iphwid);
// Writes the whole record in one transaction: the device through kfgr__vs_iphwinfo3_set (MAC
// table devices) and the settings. Id 0 with a SIP model creates a SIP telephone and answers it
// with its new id. 12 for a value out of range or a line naming no terminal.
kfgr_result_t<vs_iphwinfo4_t> kfgr__vs_iphwinfo4_set(vs_iphwinfo4_t info);

// The SIP user of a terminal id; 20 when no terminal has it.
kfgr_result_t<vs_sipuserinfo_t> kfgr__vs_sipuserinfo_get(uint32_t id);

// The generic record of (kind, object); one that was never written answers empty parts.
kfgr_result_t<vs_genericinfo_t> kfgr__vs_genericinfo_get(uint32_t kind, uint32_t objid);
// Stores the record (all parts empty: removes it); 12 for kind 0 or object 0.
kfgr_result_t<vs_genericinfo_t> kfgr__vs_genericinfo_set(vs_genericinfo_t info);

struct vs_languagelist_t {
  uint32_t count;
  const uint32_t* codes;  // static list
};
// The languages a device offers: context 1 with the device type (SIP telephones 36-47); 12 for
// another context or type.
kfgr_result_t<vs_languagelist_t> kfgr__vs_languagelist_get_cand(uint32_t context, uint32_t spare, uint32_t hwtyp);

// Clears every telephone line that names the SIP user `sipuser_id` (a terminal id), inside the
// caller's transaction, so that nothing refers to a deleted user: 0, or 11 when a view failed.
uint32_t kfgr_iphw_lines_release(uint32_t sipuser_id);

// The SIP users (terminal ids) on the lines of every telephone but `except_phone` (0: of every
// telephone), sorted and each once, into `taken`: 0, or 11 when a view failed.
uint32_t kfgr_iphw_lines_taken(uint32_t except_phone, std::vector<uint32_t>& taken);
// Whether the terminal `id` is a SIP user (its SIP part is stored).
bool kfgr_sipuser_stored(uint32_t id);

// Removes a SIP telephone kept in its own record (no entry of the MAC table) with its stored
// settings and picture directory, inside the caller's transaction: 0 done, 20 when the id names
// no such telephone, else the failure code.
uint32_t kfgr_sipphone_remove(uint32_t iphwid);

// Removes the stored settings and picture directory of the IP device `iphwid` (an entry of the
// MAC table being deleted), inside the caller's transaction: 0 (also when it has none), else the
// failure code.
uint32_t kfgr_iphw_settings_remove(uint32_t iphwid);

// Removes the stored name (generic kind KFGR_GENERIC_TEAM_NAME or KFGR_GENERIC_PICKUP_NAME) of a
// team or pick-up group being deleted, inside the caller's transaction; false when it failed.
bool kfgr_later_name_remove(uint32_t kind, uint32_t objid);
