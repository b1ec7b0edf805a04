// Output interfaces 1 to 9 (call-charge records, wake-up protocols, application data to a
// printer or a computer): each is the 128-character text of general-data record 111 + n, with
// its settings at fixed positions:
//
//   0-3 "0225"   5 interface digit   7 kind (' ' none, 'B' module V.24, 'E' terminal V.24,
//   'I' Ethernet)   8-11 frame, slot ('E': 8-15 the terminal's key)   13 module port '0'/'1'
//   16 state ('0' free, '1' created, '2' OK, '3' not OK)   17 art   18 baud code
//   19-26 recording, curve, format, outgoing, incoming, cheap calls, digit suppression
//   29, 30 blanks and blank lines   33 totals   35 monthly report   37-40 message number
//   41-42 wake-up output   45-48 application number   51-52 application port
//   54-61 applications (hex)   62-77 IP address   78-82 TCP port (hex)
//
// A module V.24 interface keeps the module port's V.24 record in step; a terminal V.24 printer
// the terminal's line settings.
#include <cstdio>
#include <cstring>
#include <string>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/applications.h"
#include "kfgr/general_data.h"
#include "kfgr/helpers.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"

namespace {

using namespace ::kfgr::codes;
using platform::get_u32;
using platform::put_u32;

constexpr uint32_t kInterfaces = 9;
constexpr uint16_t kInterfacesFirstRecord = 111;
constexpr size_t kCompared = 83;
constexpr uint32_t kTerminalTypeRefused = 221;
constexpr size_t kV24Size = DBX__R03201_SBG_INETV24_SIZE;
constexpr size_t kEgSize = DBX__R04001_ENDGERAET_SIZE;

using Text = uint8_t[KFGR_GP_DATA_SIZE];

uint16_t record_of(uint32_t ifid) { return static_cast<uint16_t>(kInterfacesFirstRecord + ifid); }

// ---- codes of single positions ----

struct InterfacesCode {
  char c;
  uint32_t value;
};
template <size_t N>
uint32_t decode(const InterfacesCode (&table)[N], uint8_t c, uint32_t otherwise) {
  for (const InterfacesCode& e : table)
    if (e.c == static_cast<char>(c)) return e.value;
  return otherwise;
}
template <size_t N>
char encode(const InterfacesCode (&table)[N], uint32_t value, char otherwise) {
  for (const InterfacesCode& e : table)
    if (e.value == value) return e.c;
  return otherwise;
}

constexpr InterfacesCode kArt[] = {{'C', VS_IFART_COMPUTER}, {'D', VS_IFART_DRUCKER}, {'N', VS_IFART_OHNE}};
constexpr InterfacesCode kBetrieb[] = {{'H', 2}, {'R', 3}, {'K', 4}, {'N', 1}};
constexpr InterfacesCode kAusgabe[] = {{'*', 1}, {'J', 2}, {'N', 3}};
constexpr InterfacesCode kUntAmt[] = {{'*', 4}, {'J', 3}, {'T', 2}, {'N', 1}};

uint32_t curve_of(uint8_t c) {
  if (c == '*') return 1;
  int d = kfgr_hexdigit_value(static_cast<char>(c), 16);
  return d < 0 ? 0 : static_cast<uint32_t>(d) + 2;
}
char curve_char(uint32_t v) { return v >= 2 && v <= 17 ? kfgr_digit_char(v - 2) : '*'; }

// Baud rate of a V.24 record or terminal in the interface's code.
uint32_t baud_code(uint32_t bits, bool terminal) {
  const uint32_t rates[] = {1200, 2400, 4800, 9600, 19200, 38400, 115200};
  for (uint32_t i = 0; i < (terminal ? 4u : 7u); ++i)
    if (rates[i] == bits) return i + 1;
  return 0;
}

// Line settings of a baud code: position 18, bits per second, the module record's data bits,
// stop bits and parity, and the terminal's stop bits, data bits and parity.
struct Baud {
  char pos18;
  uint32_t bits;
  uint8_t m_data, m_stop, m_parity;
  uint8_t t_stop, t_data, t_parity;
};
// False for a code above 7 or one the art does not allow.
bool baud_of(uint32_t code, uint32_t art, Baud& b) {
  bool printer = art == VS_IFART_DRUCKER;
  switch (code) {
    case 0:
    case 1: b = {'1', 1200, 4, 3, 4, 1, 0, 1}; return true;
    case 2: b = {'2', 2400, 4, 1, 4, 0, 0, 1}; return printer;
    case 3: b = {'3', 4800, 4, 1, 4, 0, 0, 1}; return printer;
    case 4:
      b = printer ? Baud{'4', 9600, 5, 1, 3, 0, 1, 0} : Baud{'A', 9600, 5, 1, 4, 0, 1, 0};
      return true;
    case 5: b = {'B', 19200, 5, 1, 3, 0, 0, 0}; return art == VS_IFART_COMPUTER;
    case 6: b = {'C', 38400, 5, 1, 3, 0, 0, 0}; return art == VS_IFART_COMPUTER;
    case 7: b = {'D', 115200, 5, 1, 3, 0, 0, 0}; return art == VS_IFART_COMPUTER;
    default: return false;
  }
}

// ---- records behind an interface ----

struct V24Key {
  uint8_t bytes[4];
  V24Key(uint32_t frame, uint32_t slot, uint32_t port)
      : bytes{static_cast<uint8_t>(frame), static_cast<uint8_t>(slot), 0, static_cast<uint8_t>(port)} {}
};

uint32_t read_v24(const V24Key& k, uint8_t* rec) { return dbv032__01_get_sbg_inetv24(k.bytes, rec, kfgr::client()); }
uint32_t write_v24(const V24Key& k, const uint8_t* rec) { return dbv032__01_set_sbg_inetv24(k.bytes, rec, kfgr::client()); }

// Gives a module port back: default line settings and usage.
uint32_t v24_reset(const V24Key& k) {
  uint8_t rec[kV24Size];
  if (read_v24(k, rec) != DBV_OK) return kViewFailed;
  kfgr_v24_line_defaults(rec);
  return write_v24(k, rec) == DBV_OK ? 0 : kViewFailed;
}

void terminal_key(const Text t, uint8_t key[4]) {
  for (size_t i = 0; i < 4; ++i) key[i] = static_cast<uint8_t>(kfgr_gp_get_dec(t, 8 + 2 * i, 2));
}

// The free record of an interface.
void free_text(uint32_t ifid, Text t) {
  std::memset(t, ' ', KFGR_GP_DATA_SIZE);
  std::memcpy(t, "0225", 4);
  t[5] = static_cast<uint8_t>('0' + ifid);
  t[16] = '0';
  t[17] = 'N';
  t[18] = 'A';
  t[19] = 'N';
  std::memset(t + 20, '*', 7);
  t[29] = '0';
  t[30] = '2';
  t[33] = 'N';
  t[35] = 'N';
  t[41] = 'N';
  t[42] = 'N';
  t[65] = t[69] = t[73] = '.';
  t[83] = 0;
}

// Reads interface ifid into v (and its text into t): 0 or a catalogue code.
uint32_t read_interface(uint32_t ifid, vs_ifpar3_t& v, Text t) {
  v = {};
  v.ifid = ifid;
  // An interface without a record is free.
  const uint32_t res = kfgr_gp_read(record_of(ifid), t);
  if (res == DBV_NOT_FOUND) {
    free_text(ifid, t);
  } else if (res != DBV_OK) {
    return kViewFailed;
  }
  uint8_t state = t[16];
  if (state == ' ' || state == '0') {
    v.ifstate = VS_IFSTATE_GESPERRT;
    return 0;
  }
  if (state < '1' || state > '3') return kViewFailed;
  v.ifstate = static_cast<vs_ifstate_t>(state - '1' + VS_IFSTATE_KREIERT);
  switch (t[7]) {
    case 'B': {
      v.ra = kfgr_gp_get_dec(t, 8, 2);
      v.eb = kfgr_gp_get_dec(t, 10, 2);
      v.typ = t[13] == '0' ? VS_IFTYP_V24_1 : VS_IFTYP_V24_2;
      uint8_t rec[kV24Size];
      if (read_v24(V24Key(v.ra, v.eb, t[13] == '0' ? 0 : 1), rec) == DBV_OK)
        v.baudrate = static_cast<vs_baudrate_t>(baud_code(get_u32(rec, DBX__A03201_SBG_V24_BAUDRATE_OFFSET), false));
      break;
    }
    case 'E': {
      v.typ = VS_IFTYP_EGV24;
      v.ra = kfgr_gp_get_dec(t, 8, 2);
      v.eb = kfgr_gp_get_dec(t, 10, 2);
      uint8_t key[4], eg[kEgSize];
      terminal_key(t, key);
      if (dbv040__01_get_endgeraet(key, eg, kfgr::client()) == DBV_OK) {
        vs_id_t id{};
        std::memcpy(id.id, eg + DBX__A04001_ID_OFFSET, 4);
        auto info = kfgr__vs_eginfo2_get(id);
        if (info.ok) {
          v.egrnr = info.value.rnr;
          v.egname = info.value.username;
        }
        v.baudrate = static_cast<vs_baudrate_t>(baud_code(get_u32(eg, DBX__A04001_BAUD_RATE_OFFSET), true));
      }
      break;
    }
    case 'I':
      v.typ = VS_IFTYP_ETHERNET;
      kfgr_gp_get_text(v.ipaddr.ipaddr, sizeof(v.ipaddr.ipaddr), t, 62, 16);
      v.port = kfgr_gp_get_hex(t, 78, 5);
      break;
    case ' ':
      v.typ = VS_IFTYP_NONE;
      break;
    default:
      return kViewFailed;
  }
  v.art = static_cast<vs_ifart_t>(decode(kArt, t[17], VS_IFART_NONE));
  v.einzelzaehlung = static_cast<vs_ifbetrieb_t>(decode(kBetrieb, t[19], 0));
  v.kurve = static_cast<vs_kurve_t>(curve_of(t[20]));
  v.format = static_cast<vs_ezformat_t>(curve_of(t[21]));
  v.gehend = static_cast<vs_ausgabe_t>(decode(kAusgabe, t[22], 0));
  v.kommend = static_cast<vs_ausgabe_t>(decode(kAusgabe, t[23], 0));
  v.untbilliggsp = static_cast<vs_ifuntgsp_t>(decode(kAusgabe, t[24], 0));
  v.untalrnrdienst = static_cast<vs_ifuntamt_t>(decode(kUntAmt, t[25], 0));
  v.untalrnrprivat = static_cast<vs_ifuntamt_t>(decode(kUntAmt, t[26], 0));
  v.leerzeichen = kfgr_gp_get_hex(t, 29, 1);
  v.leerzeilen = kfgr_gp_get_hex(t, 30, 1);
  v.summenzaehlung = static_cast<vs_ifbetrieb_t>(decode(kBetrieb, t[33], 0));
  v.monatsreport = static_cast<vs_ifbetrieb_t>(t[35] == 'H' ? 2 : t[35] == 'N' ? 1 : 0);
  char number[5];
  kfgr_rnr_unpad(number, reinterpret_cast<const char*>(t + 37));
  std::memcpy(v.messagernr.tlnrnr, number, 4);
  if (number[0]) {
    auto info = kfgr__vs_rnrinfo_get(v.messagernr);
    if (info.ok) {
      std::memcpy(v.messagename.tlnname, info.value.bez.bez, sizeof(v.messagename.tlnname));
      v.messagetyp = info.value.egtyp;
    }
  }
  v.formwecken = static_cast<vs_ifwecken_t>((t[41] == 'H' ? 2 : 0) | (t[42] == 'H' ? 1 : 0));
  kfgr_rnr_unpad(number, reinterpret_cast<const char*>(t + 45));
  std::memcpy(v.apprnr.tlnrnr, number, 4);
  v.belegungintern = number[0] ? vs_bool_true : vs_bool_false;
  v.applikationen = kfgr_gp_get_hex(t, 54, 8);
  return 0;
}

bool in_use(const vs_ifpar3_t& v) { return v.ifstate != VS_IFSTATE_NONE && v.ifstate != VS_IFSTATE_GESPERRT; }

bool same_address(const vs_ifpar3_t& a, const vs_ifpar3_t& b) {
  switch (a.typ) {
    case VS_IFTYP_ETHERNET: return std::memcmp(a.ipaddr.ipaddr, b.ipaddr.ipaddr, 16) == 0 && a.port == b.port;
    case VS_IFTYP_V24_1:
    case VS_IFTYP_V24_2: return a.ra == b.ra && a.eb == b.eb;
    case VS_IFTYP_EGV24: return std::memcmp(a.egrnr.tlnrnr, b.egrnr.tlnrnr, 4) == 0;
    default: return false;
  }
}

vs_ifpar3_t defaults(uint32_t ifid, vs_iftyp_t typ, vs_ifart_t art) {
  vs_ifpar3_t v{};
  v.ifid = ifid;
  v.ra = 1;
  v.eb = kfgr_anlage_typ_get();
  v.ifstate = VS_IFSTATE_GESPERRT;
  v.kurve = static_cast<vs_kurve_t>(1);
  v.leerzeilen = 2;
  v.gehend = v.kommend = static_cast<vs_ausgabe_t>(1);
  v.untbilliggsp = static_cast<vs_ifuntgsp_t>(1);
  v.untalrnrdienst = v.untalrnrprivat = static_cast<vs_ifuntamt_t>(4);
  v.einzelzaehlung = v.summenzaehlung = v.monatsreport = static_cast<vs_ifbetrieb_t>(1);
  v.appfirma = 1;
  auto code = kfgr_bndl_rnr_defaults_get(0);
  if (code.ok && code.value.found)
    std::memcpy(v.belegung.tlnrnr, code.value.number, strnlen(code.value.number, 4));
  else
    v.belegung.tlnrnr[0] = '0';
  v.typ = typ;
  if (typ == VS_IFTYP_ETHERNET) {
    v.art = VS_IFART_COMPUTER;
    v.format = static_cast<vs_ezformat_t>(12);
    v.port = 8888;
  } else if (typ == VS_IFTYP_EGV24) {
    v.art = VS_IFART_NONE;
    v.format = static_cast<vs_ezformat_t>(1);
  } else if (art == VS_IFART_DRUCKER) {
    v.art = VS_IFART_DRUCKER;
    v.baudrate = static_cast<vs_baudrate_t>(1);
    v.format = static_cast<vs_ezformat_t>(1);
  } else {
    v.art = VS_IFART_COMPUTER;
    v.baudrate = static_cast<vs_baudrate_t>(4);
    v.format = static_cast<vs_ezformat_t>(12);
  }
  return v;
}

bool interfaces_module_exists(uint32_t frame, uint32_t slot) {
  uint8_t f = static_cast<uint8_t>(frame), rahmen[DBX__R01001_RAHMEN_SIZE], bg[DBX__R01201_BAUGRUPPE_SIZE];
  uint8_t key[2] = {static_cast<uint8_t>(frame), static_cast<uint8_t>(slot)};
  return frame <= 0xFF && slot <= 0xFF && dbv010__01_get_rahmen(&f, rahmen, kfgr::client()) == DBV_OK &&
         dbv012__01_get_baugruppe(key, bg, kfgr::client()) == DBV_OK;
}

uint32_t validate(const vs_ifpar3_t& v) {
  if (v.ifid < 1 || v.ifid > kInterfaces || static_cast<uint32_t>(v.typ) > VS_IFTYP_EGV24) return kBadInput;
  switch (v.typ) {
    case VS_IFTYP_ETHERNET:
      return v.port >= 8800 && v.port <= 8900 ? 0 : kBadInput;
    case VS_IFTYP_EGV24: {
      char number[5] = {};
      std::memcpy(number, v.egrnr.tlnrnr, 4);
      return kfgr_digits_valid(1, number) ? 0 : kBadInput;
    }
    case VS_IFTYP_V24_1:
    case VS_IFTYP_V24_2:
      return interfaces_module_exists(v.ra, v.eb) ? 0 : kBadInput;
    default:
      return 0;
  }
}

// Writes an interface (validated) into its text and the records behind it: 0 or a code.
uint32_t write_interface(const vs_ifpar3_t& in) {
  vs_ifpar3_t v = in;
  if (uint32_t code = validate(v)) return code;
  Text t;
  if (kfgr_gp_read(record_of(v.ifid), t) != DBV_OK) return kViewFailed;
  uint8_t before[kCompared];
  std::memcpy(before, t, kCompared);
  t[5] = static_cast<uint8_t>('0' + v.ifid);
  uint32_t stored_apps = kfgr_gp_get_hex(t, 54, 8);

  // 1. Charge recording switched on with the first application bit.
  if (!(stored_apps & 1) && (v.applikationen & 1)) {
    uint32_t f65 = 0, f66 = 0;
    if (kfgr_lm_get(65, &f65) || kfgr_lm_get(66, &f66)) return kViewFailed;
    if (!f65 && !f66 && (kfgr_lm_switch(64, 1) || kfgr_lm_switch(65, 1))) return kViewFailed;
    v.einzelzaehlung = static_cast<vs_ifbetrieb_t>(2);
    if (v.art == VS_IFART_COMPUTER) v.format = static_cast<vs_ezformat_t>(12);
  }
  // 2. A module port no longer used goes back to its defaults.
  if (t[7] == 'B' && (v.typ == VS_IFTYP_ETHERNET || v.typ == VS_IFTYP_EGV24))
    if (uint32_t code = v24_reset(V24Key(kfgr_gp_get_dec(t, 8, 2), kfgr_gp_get_dec(t, 10, 2), t[13] == '0' ? 0 : 1)))
      return code;
  // 3. Connection kind and address.
  uint8_t v24[kV24Size];
  bool v24_read = false;
  uint8_t eg_key[4] = {};
  switch (v.typ) {
    case VS_IFTYP_NONE:
      t[7] = ' ';
      t[13] = ' ';
      t[16] = '0';
      break;
    case VS_IFTYP_ETHERNET:
      t[7] = 'I';
      kfgr_gp_put_text(t, 62, 16, v.ipaddr.ipaddr, 15);
      kfgr_gp_put_hex(t, 78, 5, v.port);
      break;
    case VS_IFTYP_V24_1:
    case VS_IFTYP_V24_2:
      t[7] = 'B';
      kfgr_gp_put_dec(t, 8, 2, v.ra);
      kfgr_gp_put_dec(t, 10, 2, v.eb);
      for (size_t i = 8; i < 12; ++i)
        if (t[i] == ' ') t[i] = '0';
      t[13] = v.typ == VS_IFTYP_V24_1 ? '0' : '1';
      v24_read = read_v24(V24Key(v.ra, v.eb, v.typ == VS_IFTYP_V24_1 ? 0 : 1), v24) == DBV_OK;
      break;
    case VS_IFTYP_EGV24: {
      char number[5] = {};
      std::memcpy(number, v.egrnr.tlnrnr, 4);
      uint32_t found = 0;
      if (!kfgr_rnr_owner_get(1, number, eg_key, &found) || !found) return kViewFailed;
      kfgr_eg_master_id_get(eg_key);
      uint8_t eg[kEgSize];
      if (dbv040__01_get_endgeraet(eg_key, eg, kfgr::client()) != DBV_OK) return kViewFailed;
      if (eg[DBX__A04001_TYP_OFFSET] != 5 && eg[DBX__A04001_TYP_OFFSET] != 6) return kTerminalTypeRefused;
      t[7] = 'E';
      for (size_t i = 0; i < 4; ++i) {
        kfgr_gp_put_dec(t, 8 + 2 * i, 2, eg_key[i]);
        if (t[8 + 2 * i] == ' ') t[8 + 2 * i] = '0';
      }
      break;
    }
    default:
      return kBadInput;
  }
  // 4. Settings.
  Baud baud{};
  if (!baud_of(v.baudrate, v.art, baud)) return kBadInput;
  t[17] = static_cast<uint8_t>(encode(kArt, v.art, 'N'));
  t[18] = static_cast<uint8_t>(baud.pos18);
  t[19] = static_cast<uint8_t>(encode(kBetrieb, v.einzelzaehlung, 'N'));
  t[20] = static_cast<uint8_t>(curve_char(v.kurve));
  t[21] = static_cast<uint8_t>(curve_char(v.format));
  t[22] = static_cast<uint8_t>(encode(kAusgabe, v.gehend, '*'));
  t[23] = static_cast<uint8_t>(encode(kAusgabe, v.kommend, '*'));
  t[24] = static_cast<uint8_t>(encode(kAusgabe, v.untbilliggsp, '*'));
  t[25] = static_cast<uint8_t>(encode(kUntAmt, v.untalrnrdienst, '*'));
  t[26] = static_cast<uint8_t>(encode(kUntAmt, v.untalrnrprivat, '*'));
  kfgr_gp_put_hex(t, 29, 1, v.leerzeichen & 0xF);
  kfgr_gp_put_hex(t, 30, 1, v.leerzeilen & 0xF);
  t[33] = static_cast<uint8_t>(v.summenzaehlung == 2 ? 'H' : v.summenzaehlung == 4 ? 'K' : 'N');
  t[35] = static_cast<uint8_t>(v.monatsreport == 2 && v.art == VS_IFART_DRUCKER ? 'H' : 'N');
  char number[5] = {};
  std::memcpy(number, v.messagernr.tlnrnr, 4);
  if (number[0] == '\0') std::memcpy(t + 37, "FFFF", 4);
  else if (kfgr_digits_valid(1, number)) kfgr_rnr_pad(reinterpret_cast<char*>(t + 37), number);
  uint32_t wake = static_cast<uint32_t>(v.formwecken) & 3;
  t[41] = wake & 2 ? 'H' : 'N';
  t[42] = wake & 1 ? 'H' : 'N';
  kfgr_gp_put_hex(t, 54, 8, v.applikationen);
  // 5. The application interface: set up (or moved to the new number), then the port of its
  // terminal noted; an emptied number takes the interface's hunt group and terminal with it.
  char app[5] = {}, stored_app[5];
  std::memcpy(app, v.apprnr.tlnrnr, 4);
  kfgr_rnr_unpad(stored_app, reinterpret_cast<const char*>(t + 45));
  if (app[0] != '\0') {
    kfgr_appl_if_t a{};
    std::memcpy(a.number, app, 4);
    std::memcpy(a.old_number, stored_app, 4);
    a.tenant = v.appfirma;
    std::memcpy(a.name, v.appname.tlnname, strnlen(v.appname.tlnname, 16));
    auto made = kfgr_appl_if_set(a);
    if (!made.ok) {
      auto kind = kfgr_sas_typ_get(app);
      if (!kind.ok || kind.value != 2) return made.errorinfo.code;
    }
    if (uint32_t port = kfgr_appl_if_port(app)) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", port & 0xFF);
      std::memcpy(t + 51, hex, 2);
    }
    kfgr_rnr_pad(reinterpret_cast<char*>(t + 45), app);
  } else if (stored_app[0] != '\0') {
    auto gone = kfgr_sas_delete_with_eg(stored_app);
    if (!gone.ok && gone.errorinfo.code != 20 && gone.errorinfo.code != 12) return gone.errorinfo.code;
    std::memcpy(t + 45, "FFFF", 4);
    t[51] = t[52] = ' ';
  }
  // 6. The text, when it changed.
  if (std::memcmp(before, t, kCompared) != 0) {
    std::memcpy(t, "0225", 4);
    if (v.typ != VS_IFTYP_NONE) t[16] = '1';
    if (kfgr_gp_write(record_of(v.ifid), t) != DBV_OK) return kViewFailed;
  }
  // 7. The module port's line settings.
  if (v24_read) {
    uint8_t usage = v.art == VS_IFART_COMPUTER ? 2 : v.art == VS_IFART_DRUCKER ? 3 : 0;
    if (v24[DBX__A03201_SBG_V24_PROTOKOLL_OFFSET] != 4 || v24[DBX__A03201_SBG_V24_FUNKTION_OFFSET] != usage ||
        get_u32(v24, DBX__A03201_SBG_V24_BAUDRATE_OFFSET) != baud.bits || v24[DBX__A03201_SBG_V24_DATABITS_OFFSET] != baud.m_data ||
        v24[DBX__A03201_SBG_V24_STOPBITS_OFFSET] != baud.m_stop || v24[DBX__A03201_SBG_V24_PARITAET_OFFSET] != baud.m_parity) {
      v24[DBX__A03201_SBG_V24_PROTOKOLL_OFFSET] = 4;
      v24[DBX__A03201_SBG_V24_FUNKTION_OFFSET] = usage;
      put_u32(v24, DBX__A03201_SBG_V24_BAUDRATE_OFFSET, baud.bits);
      v24[DBX__A03201_SBG_V24_DATABITS_OFFSET] = baud.m_data;
      v24[DBX__A03201_SBG_V24_STOPBITS_OFFSET] = baud.m_stop;
      v24[DBX__A03201_SBG_V24_PARITAET_OFFSET] = baud.m_parity;
      if (write_v24(V24Key(v.ra, v.eb, v.typ == VS_IFTYP_V24_1 ? 0 : 1), v24) != DBV_OK) return kViewFailed;
    }
  }
  // 8. A terminal's printer port.
  if (v.typ == VS_IFTYP_EGV24 && v.art == VS_IFART_DRUCKER) {
    uint8_t eg[kEgSize];
    if (dbv040__01_get_endgeraet(eg_key, eg, kfgr::client()) != DBV_OK) return kViewFailed;
    if (get_u32(eg, DBX__A04001_BAUD_RATE_OFFSET) != baud.bits || eg[DBX__A04001_STOP_BITS_OFFSET] != baud.t_stop ||
        eg[DBX__A04001_DATA_BITS_OFFSET] != baud.t_data || eg[DBX__A04001_PARITY_OFFSET] != baud.t_parity ||
        eg[DBX__A04001_BETRIEBS_ART_OFFSET] != 1) {
      uint8_t k5[5] = {eg_key[0], eg_key[1], eg_key[2], eg_key[3], 0};
      uint8_t usage = 1;
      if (kfgr_eg_attr_set_all(DBX__C04001_REAC, k5, DBX__A04001_BAUD_RATE, &baud.bits, kfgr::client(), 4) ||
          kfgr_eg_attr_set_all(DBX__C04001_REAC, k5, DBX__A04001_STOP_BITS, &baud.t_stop, kfgr::client()) ||
          kfgr_eg_attr_set_all(DBX__C04001_REAC, k5, DBX__A04001_DATA_BITS, &baud.t_data, kfgr::client()) ||
          kfgr_eg_attr_set_all(DBX__C04001_REAC, k5, DBX__A04001_PARITY, &baud.t_parity, kfgr::client()) ||
          kfgr_eg_attr_set_all(DBX__C04001_REAC, k5, DBX__A04001_BETRIEBS_ART, &usage, kfgr::client()))
        return kViewFailed;
    }
  }
  return 0;
}

// Reads interface ifid, making its free record when there is none.
// The record of a free interface about to be taken: written free when it has none yet.
uint32_t make_record(uint32_t ifid) {
  uint16_t number = record_of(ifid);
  uint8_t image[DBX__R21101_ALLG_GP_DATEN_SIZE] = {};
  const uint32_t res = dbv211__01_get_allg_gp_daten(&number, image, kfgr::client());
  if (res == DBV_OK) return 0;
  if (res != DBV_NOT_FOUND) return kViewFailed;
  std::memcpy(image + DBX__A21101_ID_OFFSET, &number, 2);
  free_text(ifid, image + DBX__A21101_DATEN_OFFSET);
  return dbv211__01_crt_allg_gp_daten(image, kfgr::client()) == DBV_OK ? 0 : kViewFailed;
}

template <class R>
bool begin(kfgr_transaction& tx, R& r) {
  if (tx.active()) return true;
  kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
  return false;
}

}  // namespace

kfgr_result_t<vs_ifpar3_t> kfgr__vs_ifpar3_get(vs_ifpar3_t ifpar3) {
  kfgr_result_t<vs_ifpar3_t> r;
  Text t;
  if (ifpar3.ifid > kInterfaces) return kfgr_status_set_error(r, kBadInput), r;
  if (ifpar3.ifid != 0) {
    if (uint32_t code = read_interface(ifpar3.ifid, r.value, t)) kfgr_status_set_error(r, code);
    return r;
  }
  if (ifpar3.typ < VS_IFTYP_ETHERNET || ifpar3.typ > VS_IFTYP_EGV24) return kfgr_status_set_error(r, kBadInput), r;
  for (uint32_t n = 1; n <= kInterfaces; ++n) {
    vs_ifpar3_t v;
    if (read_interface(n, v, t) == 0 && in_use(v) && v.typ == ifpar3.typ && same_address(ifpar3, v)) {
      r.value = v;
      return r;
    }
  }
  r.value = ifpar3;
  r.value.typ = VS_IFTYP_NONE;
  return r;
}

kfgr_result_t<vs_ifparlist3_t> kfgr__vs_ifparlist3_get() {
  static vs_ifpar3_t list[kInterfaces];
  kfgr_result_t<vs_ifparlist3_t> r;
  std::memset(list, 0, sizeof(list));
  r.value.vs_ifparlist3_t_val = list;
  uint32_t count = 0;
  Text t;
  for (uint32_t n = 1; n <= kInterfaces; ++n) {
    vs_ifpar3_t v;
    if (read_interface(n, v, t) == 0 && in_use(v)) list[count++] = v;
  }
  r.value.vs_ifparlist3_t_len = count;
  return r;
}

kfgr_result_t<vs_ifpar3_t> kfgr__vs_ifpar3_default(vs_ifpar3_t ifpar3) {
  kfgr_result_t<vs_ifpar3_t> r;
  r.value = defaults(ifpar3.ifid, ifpar3.typ, ifpar3.art);
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_ifpar3_set(vs_ifpar3_t ifpar3) {
  kfgr_result_t<vs_bool_t> r;
  kfgr_transaction tx;
  if (!begin(tx, r)) return r;
  if (uint32_t code = write_interface(ifpar3)) return kfgr_status_set_error(r, code), r;
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}

// The first free interface takes the record; a record that cannot be written leaves every
// interface as it was.
kfgr_result_t<vs_ifpar3_t> kfgr__vs_ifpar3_create(vs_ifpar3_t ifpar3) {
  kfgr_result_t<vs_ifpar3_t> r;
  kfgr_transaction tx;
  if (!begin(tx, r)) return r;
  uint32_t free_if = 0;
  bool conflict = false;
  Text t;
  for (uint32_t n = 1; n <= kInterfaces; ++n) {
    vs_ifpar3_t v;
    if (uint32_t code = read_interface(n, v, t)) return kfgr_status_set_error(r, code), r;
    if (in_use(v) && v.typ == ifpar3.typ && same_address(ifpar3, v)) conflict = true;
    if (!in_use(v) && free_if == 0) free_if = n;
  }
  if (conflict || free_if == 0) return kfgr_status_set_error(r, kBadInput), r;
  if (uint32_t code = make_record(free_if)) return kfgr_status_set_error(r, code), r;
  vs_ifpar3_t d = defaults(free_if, ifpar3.typ, ifpar3.art);
  vs_ifpar3_t wanted = ifpar3;
  wanted.ifid = free_if;
  if (wanted.art == VS_IFART_NONE) wanted.art = d.art;
  if (kfgr_gp_read(record_of(free_if), t) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  t[16] = '1';
  if (kfgr_gp_write(record_of(free_if), t) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  if (write_interface(wanted) != 0) return kfgr_status_set_error(r, kBadInput), r;
  if (uint32_t code = read_interface(free_if, r.value, t)) return kfgr_status_set_error(r, code), r;
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_ifpar3_delete(vs_ifpar3_t ifpar3) {
  kfgr_result_t<vs_bool_t> r;
  vs_ifpar3_t stored;
  Text t;
  if (ifpar3.ifid < 1 || ifpar3.ifid > kInterfaces) return kfgr_status_set_error(r, kBadInput), r;
  if (uint32_t code = read_interface(ifpar3.ifid, stored, t)) return kfgr_status_set_error(r, code), r;
  kfgr_transaction tx;
  if (!begin(tx, r)) return r;
  uint32_t left = stored.applikationen & ~ifpar3.applikationen;
  if (left != 0) {
    stored.applikationen = left;
    if (ifpar3.applikationen == 1) {
      stored.gehend = stored.kommend = static_cast<vs_ausgabe_t>(1);
      stored.untbilliggsp = static_cast<vs_ifuntgsp_t>(1);
    }
    if (uint32_t code = write_interface(stored)) return kfgr_status_set_error(r, code), r;
  } else {
    vs_ifpar3_t d = defaults(ifpar3.ifid, VS_IFTYP_NONE, VS_IFART_NONE);
    d.art = VS_IFART_NONE;
    if (uint32_t code = write_interface(d)) return kfgr_status_set_error(r, code), r;
    if (kfgr_gp_read(record_of(ifpar3.ifid), t) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
    if (t[16] < '0' || t[16] > '3') return kfgr_status_set_error(r, kBadInput), r;
    // The freed interface's record goes: an interface without one reads as free.
    uint16_t number = record_of(ifpar3.ifid);
    if (dbv211__01_del_allg_gp_daten(&number, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
    if (stored.typ == VS_IFTYP_V24_1 || stored.typ == VS_IFTYP_V24_2) {
      V24Key k(stored.ra, stored.eb, stored.typ == VS_IFTYP_V24_1 ? 0 : 1);
      uint8_t rec[kV24Size];
      if (read_v24(k, rec) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
      uint8_t usage = rec[DBX__A03201_SBG_V24_FUNKTION_OFFSET];
      if ((usage == 2 || usage == 3) && v24_reset(k) != 0) return kfgr_status_set_error(r, kViewFailed), r;
    }
  }
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}
