// IP telephones of the web pages: the device (MAC-table device or SIP telephone) with its
// settings record, searches over them, SIP users (terminals), generic object texts and the
// language candidates of a model. Every write is one transaction.
#include <algorithm>
#include <cstring>
#include <vector>

#include "../network/network.h"
#include "kfgr/transaction.h"
#include "kfgr/web_terminals.h"

using namespace kfgr::net;

namespace {

constexpr size_t kPhone = DBX__R38601_IP_PHONE_SIZE;
constexpr size_t kGeneric = DBX__R38701_GENERIC_SIZE;
constexpr uint32_t kNoTerminal = 20;
constexpr uint32_t kTerminalsCap = 10;
constexpr uint32_t kLineUserTaken = 561;  // a SIP user on another telephone's line
using Phone = uint8_t[kPhone];

bool sip_model(uint32_t t) {
  return (t >= KFGR_SIPPHONE_FIRST && t <= 42) || (t >= 45 && t <= KFGR_SIPPHONE_LAST);
}

// The lines a telephone of the type uses: nine for every SIP model but the 9400i (a handset
// base without lines of its own), none for other types.
uint32_t sip_lines(uint32_t t) { return sip_model(t) && t != KFGR_SIPPHONE_LAST ? KFGR_SIPPHONE_LINES : 0; }

uint32_t read_phone(uint32_t id, uint8_t* rec) { return dbv386__01_get_ip_phone(&id, rec, client()); }

// The telephone records when the table holds few of them (it holds one per device with settings
// of its own and per SIP telephone), read by key-order downloads: a batch of devices then looks
// each one's settings up here instead of a point read per device that mostly finds nothing.
struct TerminalsFewPhones {
  static constexpr uint32_t kMost = 3 * kTerminalsCap;
  std::vector<uint8_t> records;  // whole records, kPhone bytes each
  bool whole = false;            // the table is all here

  void load() {
    std::vector<uint8_t> list(12 + kTerminalsCap * kPhone);
    for (uint32_t after = 0, first = 1;; first = 0) {
      std::fill(list.begin(), list.end(), 0);
      put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
      const uint32_t res = dbv386__01_dld_ip_phone(&after, list.data(), kTerminalsCap, first ? 0 : 1, client());
      if (res == DBV_NOT_FOUND) break;
      if (res != DBV_OK) return;
      const uint32_t n = std::min(get_u32(list.data(), 4), kTerminalsCap);
      records.insert(records.end(), list.begin() + 12, list.begin() + 12 + n * kPhone);
      if (n < kTerminalsCap) break;
      if (records.size() / kPhone >= kMost) return;  // many: each device reads its own
      after = get_u32(list.data(), 12 + (n - 1) * kPhone + DBX__A38601_ID_OFFSET);
    }
    whole = true;
  }
  // A point read's answer from the records held: DBV_OK with `rec` filled, or DBV_NOT_FOUND.
  uint32_t read(uint32_t id, uint8_t* rec) const {
    for (size_t at = 0; at < records.size(); at += kPhone)
      if (get_u32(records.data() + at, DBX__A38601_ID_OFFSET) == id) return std::memcpy(rec, records.data() + at, kPhone), DBV_OK;
    return DBV_NOT_FOUND;
  }
};

// Settings of a device that has none stored yet.
void default_settings(vs_iphwinfo4_t& v) {
  v.toneset = 2;
  v.time24 = 1;
  v.dateformat = 1;
  v.timezone = 1;
  v.dstoffset = 1;
}

void settings_from(const uint8_t* rec, vs_iphwinfo4_t& v) {
  v.language = static_cast<vs_language_t>(rec[DBX__A38601_LANGUAGE_OFFSET]);
  v.toneset = rec[DBX__A38601_TONESET_OFFSET];
  v.ringtone = rec[DBX__A38601_RINGTONE_OFFSET];
  v.time24 = rec[DBX__A38601_TIME24_OFFSET];
  v.dateformat = rec[DBX__A38601_DATEFORMAT_OFFSET];
  v.dstoffset = rec[DBX__A38601_DST_OFFSET];
  v.timezone = get_u16(rec, DBX__A38601_TIMEZONE_OFFSET);
  v.keymodule = rec[DBX__A38601_KEYMODULES_OFFSET];
  // The flags byte: bit 0 the telephone is a template, bit 1 its own web service is allowed.
  v.istemplate = rec[DBX__A38601_SPARE_OFFSET] & 1;
  v.phoneweb = (rec[DBX__A38601_SPARE_OFFSET] >> 1) & 1;
  for (uint32_t i = 0; i < KFGR_SIPPHONE_LINES; ++i)
    v.lines[i].sipuserid = make_id(get_u32(rec, DBX__A38601_LINES_OFFSET + 4 * i));
}

void settings_to(const vs_iphwinfo4_t& v, uint8_t* rec) {
  rec[DBX__A38601_LANGUAGE_OFFSET] = static_cast<uint8_t>(v.language);
  rec[DBX__A38601_TONESET_OFFSET] = static_cast<uint8_t>(v.toneset);
  rec[DBX__A38601_RINGTONE_OFFSET] = static_cast<uint8_t>(v.ringtone);
  rec[DBX__A38601_TIME24_OFFSET] = static_cast<uint8_t>(v.time24);
  rec[DBX__A38601_DATEFORMAT_OFFSET] = static_cast<uint8_t>(v.dateformat);
  rec[DBX__A38601_DST_OFFSET] = static_cast<uint8_t>(v.dstoffset);
  put_u16(rec, DBX__A38601_TIMEZONE_OFFSET, static_cast<uint16_t>(v.timezone));
  rec[DBX__A38601_KEYMODULES_OFFSET] = static_cast<uint8_t>(v.keymodule);
  // Bit 2: a SIP telephone kept whole uses its fixed IP address (a MAC-table device keeps that in
  // its entry).
  const bool fixed = rec[DBX__A38601_OWN_OFFSET] && v.statipaddr;
  rec[DBX__A38601_SPARE_OFFSET] = static_cast<uint8_t>((v.istemplate ? 1 : 0) | (v.phoneweb ? 2 : 0) | (fixed ? 4 : 0));
  for (uint32_t i = 0; i < KFGR_SIPPHONE_LINES; ++i) put_u32(rec, DBX__A38601_LINES_OFFSET + 4 * i, id_of(v.lines[i].sipuserid));
}

// A SIP telephone kept whole in its record.
void own_from(const uint8_t* rec, vs_iphwinfo4_t& v) {
  vs_iphwinfo4_t& b = v;
  b.iphwid = make_id(get_u32(rec, DBX__A38601_ID_OFFSET));
  std::memcpy(b.name.iphwname, rec + DBX__A38601_NAME_OFFSET,
              strnlen(reinterpret_cast<const char*>(rec + DBX__A38601_NAME_OFFSET), sizeof b.name.iphwname));
  std::memcpy(b.rnr.tlnrnr, rec + DBX__A38601_RNR_OFFSET,
              strnlen(reinterpret_cast<const char*>(rec + DBX__A38601_RNR_OFFSET), sizeof b.rnr.tlnrnr));
  b.voipinfo.hwtyp = static_cast<vs_iphwtyp_t>(rec[DBX__A38601_HWTYP_OFFSET]);
  mac_text(b.voipinfo.mac, rec + DBX__A38601_MAC_ADDRESS_OFFSET);
  ip_text(b.ipaddr, rec + DBX__A38601_IP_ADDRESS_OFFSET);
  b.voipinfo.ipaddr = b.ipaddr;
  settings_from(rec, v);
  v.statipaddr = static_cast<vs_bool_t>((rec[DBX__A38601_SPARE_OFFSET] >> 2) & 1);
  v.linecount = sip_lines(b.voipinfo.hwtyp);
}

// 0 or 12: the device fields of a SIP telephone into its record.
uint32_t own_to(const vs_iphwinfo4_t& v, uint8_t* rec) {
  const vs_iphwinfo4_t& b = v;
  uint8_t mac[6] = {}, ip[4] = {};
  if (b.voipinfo.mac.oui[0] && mac_bytes(b.voipinfo.mac, mac)) return kBadInput;
  if (b.ipaddr.ipaddr[0] && ip_bytes(b.ipaddr, ip)) return kBadInput;
  rec[DBX__A38601_OWN_OFFSET] = 1;
  rec[DBX__A38601_HWTYP_OFFSET] = static_cast<uint8_t>(b.voipinfo.hwtyp);
  std::memset(rec + DBX__A38601_NAME_OFFSET, 0, 33);
  std::memcpy(rec + DBX__A38601_NAME_OFFSET, b.name.iphwname, strnlen(b.name.iphwname, sizeof b.name.iphwname));
  std::memset(rec + DBX__A38601_RNR_OFFSET, 0, 5);
  std::memcpy(rec + DBX__A38601_RNR_OFFSET, b.rnr.tlnrnr, strnlen(b.rnr.tlnrnr, sizeof b.rnr.tlnrnr));
  std::memcpy(rec + DBX__A38601_MAC_ADDRESS_OFFSET, mac, 6);
  std::memcpy(rec + DBX__A38601_IP_ADDRESS_OFFSET, ip, 4);
  return 0;
}

// The record of a telephone: 0, 20 when there is none, 11 when a view failed. `known`, when
// given, is the device's MAC-table record as a search has just read it, not read again;
// `phones`, when it holds the whole table, answers for the telephone record.
uint32_t terminals_read_info(uint32_t id, vs_iphwinfo4_t& v, const vs_iphwinfo3_t* known = nullptr,
                             const TerminalsFewPhones* phones = nullptr) {
  v = vs_iphwinfo4_t{};
  if (id == 0) return kNoTerminal;
  Phone rec;
  uint32_t res = phones && phones->whole ? phones->read(id, rec) : read_phone(id, rec);
  if (res != DBV_OK && res != DBV_NOT_FOUND) return kViewFailed;
  if (res == DBV_OK && rec[DBX__A38601_OWN_OFFSET]) {
    own_from(rec, v);
    return 0;
  }
  if (known) {
    set_iphwinfo3(v, *known);
  } else {
    auto device = kfgr__vs_iphwinfo3_get(make_id(id));
    if (!device.ok) return kNoTerminal;
    set_iphwinfo3(v, device.value);
  }
  // Ids come back to the free pool: settings left by a removed device whose id was given again
  // do not carry over, for they name another MAC address.
  uint8_t mac[6] = {};
  bool same = res == DBV_OK && mac_bytes(v.voipinfo.mac, mac) == 0 &&
              std::memcmp(mac, rec + DBX__A38601_MAC_ADDRESS_OFFSET, 6) == 0;
  if (same)
    settings_from(rec, v);
  else
    default_settings(v);
  return 0;
}

uint32_t check_settings(const vs_iphwinfo4_t& v) {
  auto in = [](int32_t x, int32_t lo, int32_t hi) { return x >= lo && x <= hi; };
  if (!in(v.language, 0, 12) || !in(v.toneset, 1, 8) || !in(v.ringtone, 0, 5) || !in(v.time24, 0, 1) ||
      !in(v.dateformat, 1, 12) || !in(v.timezone, 1, 163) || !in(v.dstoffset, 1, 4) || !in(v.keymodule, 0, 6) ||
      !in(v.istemplate, 0, 1) || !in(static_cast<int32_t>(v.phoneweb), 0, 1))
    return kBadInput;
  for (const vs_iphwline_t& line : v.lines)
    if (id_of(line.sipuserid) && !kfgr__vs_eginfo2_get(line.sipuserid).ok) return kBadInput;
  return 0;
}

// Every SIP telephone record, in pages: `visit`(record, writable) for each, until one answers a
// status other than 0. 0, that status, or 11 when the list fails.
template <class Visit>
uint32_t each_phone(Visit visit) {
  std::vector<uint8_t> list(12 + kTerminalsCap * kPhone);
  for (uint32_t after = 0, first = 1;; first = 0) {
    std::fill(list.begin(), list.end(), 0);
    put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    const uint32_t res = dbv386__01_dld_ip_phone(&after, list.data(), kTerminalsCap, first ? 0 : 1, client());
    if (res == DBV_NOT_FOUND) return 0;
    if (res != DBV_OK) return kViewFailed;
    const uint32_t n = std::min(get_u32(list.data(), 4), kTerminalsCap);
    for (uint32_t i = 0; i < n; ++i) {
      uint8_t* rec = list.data() + 12 + i * kPhone;
      after = get_u32(rec, DBX__A38601_ID_OFFSET);
      if (const uint32_t st = visit(rec)) return st;
    }
    if (n < kTerminalsCap) return 0;
  }
}

// Every telephone's lines but those of `except_phone`: `seen`(telephone, SIP user) for each line
// that names a user. 0, or 11 when the list fails.
template <class Seen>
uint32_t each_line_user(uint32_t except_phone, Seen seen) {
  return each_phone([&](const uint8_t* rec) {
    const uint32_t phone = get_u32(rec, DBX__A38601_ID_OFFSET);
    if (phone == except_phone) return 0u;
    for (uint32_t line = 0; line < KFGR_SIPPHONE_LINES; ++line)
      if (const uint32_t user = get_u32(rec, DBX__A38601_LINES_OFFSET + 4 * line)) seen(phone, user);
    return 0u;
  });
}

// The inserts of the last refusal of a line whose user another telephone has: the user's call
// number, then the telephone's name in two parts (an insert holds 24 characters, a name 32).
kfgr_msgparam_t g_taken_inserts[3];

kfgr_msgparam_t text_insert(uint32_t number, const char* text, size_t length) {
  kfgr_msgparam_t p{};
  p.number = number;
  p.type = KFGR_MSGPARAM_TEXT;
  std::memcpy(p.text, text, std::min(length, sizeof p.text));
  return p;
}

// A SIP user is on the lines of one telephone only: 0, or kLineUserTaken with the inserts naming
// the first of the record's SIP users that another telephone's line has and that telephone. (A
// line naming another kind of terminal, as the web pages' devices of a subscriber do, is free.)
uint32_t line_users_free(const vs_iphwinfo4_t& in) {
  std::vector<uint32_t> wanted;
  for (const vs_iphwline_t& line : in.lines)
    if (kfgr_sipuser_stored(id_of(line.sipuserid))) wanted.push_back(id_of(line.sipuserid));
  if (wanted.empty()) return 0;
  std::sort(wanted.begin(), wanted.end());
  uint32_t holder = 0, user = 0;
  const uint32_t res = each_line_user(id_of(in.iphwid), [&](uint32_t phone, uint32_t u) {
    if (!holder && std::binary_search(wanted.begin(), wanted.end(), u)) holder = phone, user = u;
  });
  if (res || !holder) return res;
  vs_iphwinfo4_t other{};
  auto eg = kfgr__vs_eginfo2_get(make_id(user));
  if (terminals_read_info(holder, other) || !eg.ok) return kViewFailed;
  const char* name = other.name.iphwname;
  const size_t name_length = strnlen(name, sizeof other.name.iphwname);
  const size_t part = sizeof g_taken_inserts[0].text;
  g_taken_inserts[0] = text_insert(1, eg.value.rnr.tlnrnr, strnlen(eg.value.rnr.tlnrnr, sizeof eg.value.rnr.tlnrnr));
  g_taken_inserts[1] = text_insert(2, name, std::min(name_length, part));
  g_taken_inserts[2] = text_insert(3, name + std::min(name_length, part), name_length - std::min(name_length, part));
  return kLineUserTaken;
}

// The failure of a write: its code, with the inserts of a taken line user.
template <class R>
R& write_failed(R& r, uint32_t code) {
  kfgr_status_set_error(r, code);
  if (code == kLineUserTaken) {
    r.errorinfo.params.params_len = 3;
    r.errorinfo.params.params_val = g_taken_inserts;
  }
  return r;
}

uint32_t write_phone(bool exists, uint8_t* rec) {
  uint32_t id = get_u32(rec, DBX__A38601_ID_OFFSET);
  uint32_t res = exists ? dbv386__01_set_ip_phone(&id, rec, client()) : dbv386__01_crt_ip_phone(rec, client());
  return res == DBV_OK ? 0 : kViewFailed;
}

// The writes of a set, inside the caller's transaction: 0 or the status; the stored id out.
uint32_t store(const vs_iphwinfo4_t& in, uint32_t* id_out) {
  if (uint32_t code = check_settings(in)) return code;
  if (uint32_t code = line_users_free(in)) return code;
  uint32_t id = id_of(in.iphwid);
  Phone rec = {};
  if (id == 0) {
    if (!sip_model(in.voipinfo.hwtyp)) return kBadInput;
    id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
    if (!id) return kViewFailed;
    put_u32(rec, DBX__A38601_ID_OFFSET, id);
    if (uint32_t code = own_to(in, rec)) return code;
    settings_to(in, rec);
    *id_out = id;
    return write_phone(false, rec);
  }
  uint32_t res = read_phone(id, rec);
  if (res != DBV_OK && res != DBV_NOT_FOUND) return kViewFailed;
  const bool exists = res == DBV_OK;
  if (exists && rec[DBX__A38601_OWN_OFFSET]) {
    if (!sip_model(in.voipinfo.hwtyp)) return kBadInput;
    if (uint32_t code = own_to(in, rec)) return code;
  } else {
    auto device = kfgr__vs_iphwinfo3_set(iphwinfo3_of(in));
    if (!device.ok) return device.errorinfo.code ? device.errorinfo.code : kViewFailed;
    // The device's entry is written again and may take a new id; the settings follow it.
    if (exists && id_of(device.value.iphwid) != id && dbv386__01_del_ip_phone(&id, client()) != DBV_OK)
      return kViewFailed;
    const bool moved = id_of(device.value.iphwid) != id;
    id = id_of(device.value.iphwid);
    std::memset(rec, 0, kPhone);
    put_u32(rec, DBX__A38601_ID_OFFSET, id);
    uint8_t mac[6] = {};
    mac_bytes(device.value.voipinfo.mac, mac);
    std::memcpy(rec + DBX__A38601_MAC_ADDRESS_OFFSET, mac, 6);
    rec[DBX__A38601_HWTYP_OFFSET] = static_cast<uint8_t>(device.value.voipinfo.hwtyp);
    settings_to(in, rec);
    *id_out = id;
    return write_phone(exists && !moved, rec);
  }
  settings_to(in, rec);
  *id_out = id;
  return write_phone(true, rec);
}

// Search state, carried whole by the cookie.
struct TerminalsSearchState {
  uint8_t kind;
  uint8_t phase;  // 0 the MAC table, 1 the SIP telephones
  uint8_t first;  // the next download starts at the beginning
  uint8_t spare;
  uint32_t refid;
  uint32_t last_id;
  uint8_t inner[16];  // the MAC-table search's cookie
};
static_assert(sizeof(TerminalsSearchState) == 28, "cookie size");

TerminalsSearchState g_terminals_cookie;
vs_iphwinfo4_t g_terminals_found[kTerminalsCap];
const uint32_t kLanguages[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

bool has_line(const vs_iphwinfo4_t& v, uint32_t refid) {
  for (const vs_iphwline_t& line : v.lines)
    if (id_of(line.sipuserid) == refid) return true;
  return false;
}

// Telephone records after the cookie's last id into g_found (up to `wanted`): 0 or 11; *end
// when there are no more. Kinds 0 and 2 take the SIP telephones (2 the templates only), kind 3
// every record with the line.
uint32_t next_records(TerminalsSearchState& st, uint32_t wanted, uint32_t* found, bool* end) {
  std::vector<uint8_t> list(12 + kTerminalsCap * kPhone);
  while (*found < wanted) {
    std::fill(list.begin(), list.end(), 0);
    put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    uint32_t after = st.last_id;
    uint32_t res = dbv386__01_dld_ip_phone(&after, list.data(), kTerminalsCap, st.first ? 0 : 1, client());
    st.first = 0;
    if (res == DBV_NOT_FOUND) break;
    if (res != DBV_OK) return kViewFailed;
    uint32_t n = std::min(get_u32(list.data(), 4), kTerminalsCap);
    for (uint32_t i = 0; i < n && *found < wanted; ++i) {
      const uint8_t* rec = list.data() + 12 + i * kPhone;
      uint32_t id = get_u32(rec, DBX__A38601_ID_OFFSET);
      st.last_id = id;
      if (st.kind != 3 && !rec[DBX__A38601_OWN_OFFSET]) continue;
      vs_iphwinfo4_t v;
      uint32_t code = terminals_read_info(id, v);
      if (code == kNoTerminal) continue;  // settings of a removed device
      if (code) return code;
      if (st.kind == 3 && !has_line(v, st.refid)) continue;
      if (st.kind == 2 && v.istemplate != 1) continue;
      g_terminals_found[(*found)++] = v;
    }
    if (n < kTerminalsCap) break;
  }
  *end = *found < wanted;
  return 0;
}

// Devices of the MAC table through their own search: 0 or the status; *end when it has ended.
uint32_t next_devices(TerminalsSearchState& st, uint32_t wanted, uint32_t* found, bool* end) {
  *end = false;
  while (*found < wanted) {
    vs_iphwsearch_next3_arg_t arg{};
    arg.cookie.cookie.cookie_len = sizeof st.inner;
    arg.cookie.cookie.cookie_val = reinterpret_cast<char*>(st.inner);
    arg.n = wanted - *found;
    auto r = kfgr__vs_iphwsearch_next3(arg);
    if (!r.ok) return r.errorinfo.code ? r.errorinfo.code : kViewFailed;
    TerminalsFewPhones phones;
    if (r.value.n > 1) phones.load();
    for (uint32_t i = 0; i < r.value.n; ++i) {
      const vs_iphwinfo3_t& device = r.value.iphwinfo3list.vs_iphwinfo3list_t_val[i];
      vs_iphwinfo4_t v;
      if (terminals_read_info(id_of(device.iphwid), v, &device, &phones)) set_iphwinfo3(v, device);
      if (st.kind == 2 && v.istemplate != 1) continue;
      g_terminals_found[(*found)++] = v;
    }
    if (r.value.cookie.cookie.cookie_len != sizeof st.inner || r.value.n == 0) {
      *end = true;
      return 0;
    }
    std::memcpy(st.inner, r.value.cookie.cookie.cookie_val, sizeof st.inner);
  }
  return 0;
}

}  // namespace

uint32_t kfgr_iphw_lines_release(uint32_t sipuser_id) {
  if (sipuser_id == 0) return 0;
  return each_phone([&](uint8_t* rec) {
    bool named = false;
    for (uint32_t line = 0; line < KFGR_SIPPHONE_LINES; ++line) {
      if (get_u32(rec, DBX__A38601_LINES_OFFSET + 4 * line) != sipuser_id) continue;
      put_u32(rec, DBX__A38601_LINES_OFFSET + 4 * line, 0);
      named = true;
    }
    uint32_t id = get_u32(rec, DBX__A38601_ID_OFFSET);
    return named && dbv386__01_set_ip_phone(&id, rec, client()) != DBV_OK ? kViewFailed : 0u;
  });
}

uint32_t kfgr_iphw_lines_taken(uint32_t except_phone, std::vector<uint32_t>& taken) {
  taken.clear();
  if (uint32_t res = each_line_user(except_phone, [&](uint32_t, uint32_t user) { taken.push_back(user); })) return res;
  std::sort(taken.begin(), taken.end());
  taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
  return 0;
}

kfgr_result_t<vs_iphwinfo4_t> kfgr__vs_iphwinfo4_get(uint32_t iphwid) {
  kfgr_result_t<vs_iphwinfo4_t> r;
  if (uint32_t code = terminals_read_info(iphwid, r.value)) {
    r.value = vs_iphwinfo4_t{};
    kfgr_status_set_error(r, code);
  }
  return r;
}

kfgr_result_t<vs_iphwinfo4_t> kfgr__vs_iphwinfo4_set(vs_iphwinfo4_t info) {
  kfgr_result_t<vs_iphwinfo4_t> r;
  r.value = info;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  uint32_t id = 0;
  if (uint32_t code = store(info, &id)) return write_failed(r, code);
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  if (uint32_t code = terminals_read_info(id, r.value)) kfgr_status_set_error(r, code);
  return r;
}

kfgr_result_t<vs_cookie_t> kfgr__vs_iphwsearch_begin2(vs_iphwsearchfilter2_t filter) {
  kfgr_result_t<vs_cookie_t> r;
  // Masks 0 and 1 list every telephone, 2 the templates, 3 those with a line of SIP user refid.
  if (filter.mask > 3) return kfgr_status_set_error(r, kBadInput), r;
  if (filter.mask == 1) filter.mask = 0;
  g_terminals_cookie = TerminalsSearchState{};
  g_terminals_cookie.kind = static_cast<uint8_t>(filter.mask);
  g_terminals_cookie.refid = id_of(filter.refid);
  g_terminals_cookie.first = 1;
  g_terminals_cookie.phase = filter.mask == 3 ? 1 : 0;
  if (filter.mask != 3) {
    auto inner = kfgr__vs_iphwsearch_begin(VS_IPHWSEARCHMASK_ALL);
    if (!inner.ok || inner.value.cookie.cookie_len != sizeof g_terminals_cookie.inner)
      return kfgr_status_set_error(r, kViewFailed), r;
    std::memcpy(g_terminals_cookie.inner, inner.value.cookie.cookie_val, sizeof g_terminals_cookie.inner);
  }
  r.value.cookie.cookie_len = sizeof g_terminals_cookie;
  r.value.cookie.cookie_val = reinterpret_cast<char*>(&g_terminals_cookie);
  return r;
}

kfgr_result_t<vs_iphwsearchinfo4list_t> kfgr_iphwsearch_next4_batch(vs_cookie_t cookie, uint32_t count) {
  kfgr_result_t<vs_iphwsearchinfo4list_t> r;
  r.value.devices = g_terminals_found;
  if (cookie.cookie.cookie_len == 0) return r;  // the search has ended
  if (cookie.cookie.cookie_len != sizeof(TerminalsSearchState) || !cookie.cookie.cookie_val)
    return kfgr_status_set_error(r, kBadInput), r;
  TerminalsSearchState st;
  std::memcpy(&st, cookie.cookie.cookie_val, sizeof st);
  const uint32_t wanted = std::min(count, kTerminalsCap);
  uint32_t found = 0;
  bool end = false;
  if (st.phase == 0) {
    if (uint32_t code = next_devices(st, wanted, &found, &end)) return kfgr_status_set_error(r, code), r;
    if (end) st.phase = 1, end = false;
  }
  if (st.phase == 1 && found < wanted)
    if (uint32_t code = next_records(st, wanted, &found, &end)) return kfgr_status_set_error(r, code), r;
  g_terminals_cookie = st;
  r.value.count = found;
  if (!end || found) {
    r.value.cookie.cookie.cookie_len = sizeof g_terminals_cookie;
    r.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(&g_terminals_cookie);
  }
  return r;
}

kfgr_result_t<vs_sipuserinfo_t> kfgr__vs_sipuserinfo_get(uint32_t id) {
  kfgr_result_t<vs_sipuserinfo_t> r;
  if (!id) return kfgr_status_set_error(r, kNoTerminal), r;
  return kfgr__vs_sipuserinfo_get(make_id(id));
}

kfgr_result_t<vs_genericinfo_t> kfgr__vs_genericinfo_get(uint32_t kind, uint32_t objid) {
  kfgr_result_t<vs_genericinfo_t> r;
  r.value.kind = kind;
  r.value.objid = objid;
  uint8_t key[8], rec[kGeneric];
  put_u32(key, 0, kind);
  put_u32(key, 4, objid);
  uint32_t res = dbv387__01_get_generic(key, rec, client());
  if (res == DBV_NOT_FOUND) return r;
  if (res != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  std::memcpy(r.value.parts, rec + DBX__A38701_TEXT_OFFSET, sizeof r.value.parts);
  return r;
}

kfgr_result_t<vs_genericinfo_t> kfgr__vs_genericinfo_set(vs_genericinfo_t info) {
  kfgr_result_t<vs_genericinfo_t> r;
  r.value = info;
  if (!info.kind || !info.objid) return kfgr_status_set_error(r, kBadInput), r;
  if (info.kind == KFGR_GENERIC_PICTURE_DIR) {
    vs_iphwinfo4_t phone;
    if (terminals_read_info(info.objid, phone)) return kfgr_status_set_error(r, kBadInput), r;
  }
  uint8_t key[8], rec[kGeneric] = {};
  put_u32(key, 0, info.kind);
  put_u32(key, 4, info.objid);
  bool empty = true;
  for (const auto& part : info.parts) empty = empty && part[0] == 0;
  uint8_t old[kGeneric];
  uint32_t res = dbv387__01_get_generic(key, old, client());
  if (res != DBV_OK && res != DBV_NOT_FOUND) return kfgr_status_set_error(r, kViewFailed), r;
  if (empty) {
    r.value = vs_genericinfo_t{};
    r.value.kind = info.kind;
    r.value.objid = info.objid;
    if (res == DBV_OK && dbv387__01_del_generic(key, client()) != DBV_OK) kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  put_u32(rec, DBX__A38701_KIND_OFFSET, info.kind);
  put_u32(rec, DBX__A38701_OBJ_ID_OFFSET, info.objid);
  std::memcpy(rec + DBX__A38701_TEXT_OFFSET, info.parts, sizeof info.parts);
  res = res == DBV_OK ? dbv387__01_set_generic(key, rec, client()) : dbv387__01_crt_generic(rec, client());
  if (res != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  std::memset(r.value.spare, 0, sizeof r.value.spare);
  return r;
}

kfgr_result_t<vs_languagelist_t> kfgr__vs_languagelist_get_cand(uint32_t context, uint32_t, uint32_t hwtyp) {
  kfgr_result_t<vs_languagelist_t> r;
  r.value.codes = kLanguages;
  if (context != 1 || !sip_model(hwtyp)) return kfgr_status_set_error(r, kBadInput), r;
  r.value.count = sizeof kLanguages / sizeof kLanguages[0];
  return r;
}

uint32_t kfgr_sipphone_remove(uint32_t iphwid) {
  uint8_t rec[kPhone];
  uint32_t res = read_phone(iphwid, rec);
  if (res == DBV_NOT_FOUND || (res == DBV_OK && !rec[DBX__A38601_OWN_OFFSET])) return kNoTerminal;
  if (res != DBV_OK) return kViewFailed;
  return kfgr_iphw_settings_remove(iphwid);
}

uint32_t kfgr_iphw_settings_remove(uint32_t iphwid) {
  uint8_t rec[kPhone];
  uint32_t res = read_phone(iphwid, rec);
  if (res != DBV_OK && res != DBV_NOT_FOUND) return kViewFailed;
  if (res == DBV_OK && dbv386__01_del_ip_phone(&iphwid, client()) != DBV_OK) return kViewFailed;
  uint8_t key[8], generic[kGeneric];
  put_u32(key, 0, KFGR_GENERIC_PICTURE_DIR);
  put_u32(key, 4, iphwid);
  res = dbv387__01_get_generic(key, generic, client());
  if (res == DBV_OK) res = dbv387__01_del_generic(key, client());
  return res == DBV_OK || res == DBV_NOT_FOUND ? 0 : kViewFailed;
}

// The service rows of the IP telephones: the same routines in the form the service class calls
// them (ids as vs_id_t, the search answer as a counted list). The SIP users' row is served by the
// SIP-user routines.

kfgr_result_t<vs_iphwinfo4_t> kfgr__vs_iphwinfo4_get(vs_id_t id) { return kfgr__vs_iphwinfo4_get(id_of(id)); }

kfgr_result_t<vs_iphwsearchinfo4listinfo_t> kfgr__vs_iphwsearch_next4(vs_cookie_t cookie, unsigned int value) {
  kfgr_result_t<vs_iphwsearchinfo4listinfo_t> r;
  auto batch = kfgr_iphwsearch_next4_batch(cookie, value);
  if (!batch.ok) {
    static_cast<kfgr_status_t&>(r) = batch;
    return r;
  }
  r.value.cookie = batch.value.cookie;
  r.value.n = batch.value.count;
  r.value.iphwinfo4list.vs_iphwinfo4list_t_len = batch.value.count;
  r.value.iphwinfo4list.vs_iphwinfo4list_t_val = const_cast<vs_iphwinfo4_t*>(batch.value.devices);
  return r;
}

kfgr_result_t<vs_languagecandlist_t> kfgr__vs_languagelist_get_cand(vs_iphwtyp_t iphwtyp) {
  static vs_language_t languages[sizeof kLanguages / sizeof kLanguages[0]];
  kfgr_result_t<vs_languagecandlist_t> r;
  auto l = kfgr__vs_languagelist_get_cand(1, 0, static_cast<uint32_t>(iphwtyp));
  if (!l.ok) {
    static_cast<kfgr_status_t&>(r) = l;
    return r;
  }
  for (uint32_t i = 0; i < l.value.count; ++i) languages[i] = static_cast<vs_language_t>(l.value.codes[i]);
  r.value.vs_languagecandlist_t_len = l.value.count;
  r.value.vs_languagecandlist_t_val = languages;
  return r;
}

// The proposal for a new IP telephone of a type, or after a template telephone (a telephone
// id; 0 none): the template's settings and key module without its identity, lines or template
// mark. 12 for a type that is neither a SIP model nor a device type, 20 for an unknown template.
kfgr_result_t<vs_iphwinfo4_t> kfgr__vs_iphwinfo4_default(vs_iphwtyp_t type, vs_id_t templ) {
  kfgr_result_t<vs_iphwinfo4_t> r;
  if (id_of(templ) != 0) {
    vs_iphwinfo4_t t;
    if (uint32_t code = terminals_read_info(id_of(templ), t)) return kfgr_status_set_error(r, code), r;
    vs_iphwinfo4_t& v = r.value;
    v.voipinfo.hwtyp = static_cast<uint32_t>(type) ? type : t.voipinfo.hwtyp;
    v.language = t.language;
    v.toneset = t.toneset;
    v.ringtone = t.ringtone;
    v.time24 = t.time24;
    v.dateformat = t.dateformat;
    v.timezone = t.timezone;
    v.dstoffset = t.dstoffset;
    v.keymodule = t.keymodule;
    v.phoneweb = t.phoneweb;
    v.linecount = sip_lines(v.voipinfo.hwtyp);
    return r;
  }
  if (!sip_model(type)) {
    auto d = kfgr__vs_iphwinfo3_default(type);
    if (!d.ok) return kfgr_status_set_error(r, d.errorinfo.code), r;
    set_iphwinfo3(r.value, d.value);
  } else {
    r.value.voipinfo.hwtyp = type;
    r.value.linecount = sip_lines(type);
  }
  default_settings(r.value);
  return r;
}

// As kfgr__vs_iphwinfo4_default, for the network component `ncid`; with none named (0) the
// proposal keeps the component the default gives, as kfgr__vs_iphwinfo4_default does.
kfgr_result_t<vs_iphwinfo4_t> kfgr__vs_iphwinfo4_default2(vs_iphwtyp_t type, vs_id_t templ, vs_id_t ncid) {
  auto r = kfgr__vs_iphwinfo4_default(type, templ);
  if (r.ok && id_of(ncid) != 0) r.value.voipinfo.ncid = ncid;
  return r;
}

// A new IP telephone with its settings in one transaction: a SIP telephone in its own record,
// any other type as a device of the MAC table first.
kfgr_result_t<vs_iphwinfo4_t> kfgr__vs_iphw_create4(vs_iphwinfo4_t info) {
  kfgr_result_t<vs_iphwinfo4_t> r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  vs_iphwinfo4_t wanted = info;
  wanted.iphwid = make_id(0);
  if (!sip_model(info.voipinfo.hwtyp)) {
    auto device = kfgr__vs_iphw_create3(iphwinfo3_of(wanted));
    if (!device.ok) return kfgr_status_set_error(r, device.errorinfo.code ? device.errorinfo.code : kViewFailed), r;
    set_iphwinfo3(wanted, device.value);
  }
  uint32_t id = 0;
  if (uint32_t code = store(wanted, &id)) return write_failed(r, code);
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  if (uint32_t code = terminals_read_info(id, r.value)) kfgr_status_set_error(r, code);
  return r;
}
