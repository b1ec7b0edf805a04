// Terminal settings (volumes, ringing, display, add-on equipment, serial port), the labels of
// the add-on key modules, the add-on candidates of a hardware type and the capability query.
#include <algorithm>

#include "eg_internal.h"

namespace {

using platform::get_u32;
using namespace kfgr::eg;

bool terminals_settings_in(uint32_t v, std::initializer_list<uint32_t> s) { return std::find(s.begin(), s.end(), v) != s.end(); }
// Splits the headset level between two places: hardware 23 to 28 keeps it in the low nibble of
// byte 103, other hardware in the top two bits of byte 139. Getter and setter both ask here, so
// they agree on the place.
bool hw_headset_nibble(uint8_t hw) { return hw >= 23 && hw <= 28; }

// Field codes of the generic attribute views and the record bytes they name.
constexpr uint32_t F_HANDAPP = 63068, F_LAUTSPR = 63067, F_TONRUF = 63064, F_HEADSET = 63069, F_KLANG = 63063,
                   F_MELOD = 63065, F_KONTR = 63066, F_ANZDISP = 63083, F_ZUSGER = 63105, F_SPRACHE = 63074,
                   F_PROGSP = 63075, F_BLOCK = 63081, F_TEAM = 63078, F_ANRUFVAR = 63114, F_MFV = 63080,
                   F_V24MODE = 63084, F_BAUD = 63002, F_PARITY = 63087, F_DATA = 63086, F_STOP = 63085;

struct TerminalsSettingsBaud {
  vs_baudrate_t code;
  uint32_t rate;
};
// Searched in both directions: the getter looks up the code for a stored rate, the setter the rate
// for a given code. A rate not listed here reads as VS_BAUD_NONE, and a code not listed is stored
// as rate 0.
constexpr TerminalsSettingsBaud kBauds[] = {{VS_BAUD_1200, 1200}, {VS_BAUD_2400, 2400}, {VS_BAUD_4800, 4800}, {VS_BAUD_9600, 9600}, {VS_BAUD_19200, 19200}, {VS_BAUD_38400, 38400}, {VS_BAUD_115200, 115200}, {VS_BAUD_300, 300}, {VS_BAUD_600, 600}};

// Returns the mask of settings a terminal has. The bits are the ones the setter tests in flags, so
// a new bit has to be given the same meaning in both. Examples: hardware 5 and 6 alone get
// 0x20000, the serial port group, and hardware 23 to 28 differ from 9, 11 and 22 (0x1FEF7) only by
// 0x8, the separate headset field. An unlisted type gets 0, meaning no settings.
uint32_t settings_flags(uint8_t type, uint8_t hw) {
  if (type == 1 || type == 20) {
    if (hw == 4) return 0x1FEB7;
    if (hw == 5 || hw == 6) return 0x3FFFF;
    if (hw == 9 || hw == 11 || hw == 22) return 0x1E6B7 | 0x1840;
    if (hw >= 23 && hw <= 28) return 0x1FEFF;
    return 0x1E6F7;
  }
  if (type == 24) return 0x1E6F7;
  if (type == 2) return 0x7B7;
  if (is_dect(type)) return 0x6F5;
  return 0;
}

// Melody candidates of a terminal: the 13 melodies of the telephones that play them, else the
// single melody 0 when the settings allow a melody, else none. -1 when unreadable.
int32_t melody_candidates(uint32_t egid, uint8_t* eg) {
  uint8_t hw = eg[DBX__A04001_HW_EG_TYP_OFFSET];
  // The hardware decides before the type does, so these numbers give 13 even for a type whose mask
  // is 0.
  if (terminals_settings_in(hw, {4, 5, 6, 9, 11, 22, 23, 24, 25, 26, 27, 28})) return 13;
  (void)egid;
  return settings_flags(eg[DBX__A04001_TYP_OFFSET], hw) & 0x20 ? 1 : 0;
}

// Writes a one-byte field and turns any database failure into 25. The baud rate is four bytes wide
// and cannot go through here.
uint32_t write_byte(const uint8_t key[4], uint32_t field, uint8_t value) {
  return dbv040__01_gen_set_eg_attr(DBX__C04001_REAC, key, field, &value, kfgr::client()) == DBV_OK ? 0 : 25;
}

}  // namespace

kfgr_result_t<vs_egeinst5_t> kfgr__vs_egeinst5_get(vs_id_t egid) {
  kfgr_result_t<vs_egeinst5_t> r;
  uint8_t eg[kEg];
  if (read_by_id(id_of(egid), eg) != DBV_OK) return kfgr_status_set_error(r, 20), r;
  vs_egeinst5_t& s = r.value;
  s.egid = egid;
  uint8_t hw = eg[DBX__A04001_HW_EG_TYP_OFFSET];
  s.lshandapp = eg[102];
  s.lslautspr = eg[101];
  s.lstonruf = eg[98];
  // Byte 139 is shared: 0x84 yields headset level 2 from its top two bits, and its low six bits,
  // 0x04, yield zusger 3 below.
  s.lsheadset = hw_headset_nibble(hw) ? eg[103] & 0x0F : eg[139] >> 6;
  s.trklang = eg[97] & 0x0F;
  s.trmelod = eg[99] & 0x0F;
  s.kontrdisp = eg[100];
  s.anzdisp = static_cast<vs_anzdisp_t>(eg[117]);
  uint8_t bits = eg[139] & 0x3F;
  uint32_t zusger = 0;
  // The low six bits count only when exactly one is set, and its position gives 1 to 6. With none
  // or several set, such as 0x05, nothing matches and zusger stays 0.
  for (uint32_t k = 1; k <= 6; ++k)
    if (bits == 1u << (k - 1)) zusger = k;
  s.zusger = static_cast<vs_zusger_t>(zusger);
  s.dispsprache = static_cast<vs_language_t>(eg[108]);
  s.progsp = static_cast<vs_bool_t>(eg[109]);
  // Bytes 97 and 99 each hold two settings. With 0x35 in byte 97, trmext is 3 and trklang is 5.
  s.trmext = static_cast<vs_trmel_t>(eg[97] >> 4);
  s.trmint = static_cast<vs_trmel_t>(eg[99] >> 4);
  s.blockwahl = static_cast<vs_bool_t>(eg[115]);
  s.teamanruf = static_cast<vs_bool_t>(eg[112]);
  s.anrufvar = static_cast<vs_bool_t>(eg[148]);
  s.mfvauto = static_cast<vs_bool_t>(eg[114]);
  uint8_t mode = eg[118];
  s.v24einst.v24mode = mode == 2 ? VS_V24MODE_TAPI : mode == 1 ? VS_V24MODE_DRUCKER : VS_V24MODE_OFF;
  uint32_t rate = get_u32(eg, DBX__A04001_BAUD_RATE_OFFSET);
  s.v24einst.baudrate = VS_BAUD_NONE;
  for (const TerminalsSettingsBaud& b : kBauds)
    if (b.rate == rate) s.v24einst.baudrate = b.code;
  s.v24einst.parity = eg[121] == 2 ? VS_PARITY_EVEN : eg[121] == 1 ? VS_PARITY_ODD : VS_PARITY_NOPARITY;
  // Stored values other than 0 and 1 read as NONE. The setter writes 255 for that case, here and
  // for the stop bits.
  s.v24einst.databits = eg[120] == 0 ? VS_DATABITS_7 : eg[120] == 1 ? VS_DATABITS_8 : VS_DATABITS_NONE;
  s.v24einst.stopbits = eg[119] == 0 ? VS_STOPBITS_1 : eg[119] == 1 ? VS_STOPBITS_2 : VS_STOPBITS_NONE;
  // The mask tells the caller which of the fields above apply. Handing the struct back to the
  // setter unchanged selects those same fields for writing.
  s.flags = settings_flags(eg[DBX__A04001_TYP_OFFSET], hw);
  return r;
}

kfgr_result_t<vs_egeinst5_t> kfgr__vs_egeinst5_set(vs_egeinst5_t s) {
  kfgr_result_t<vs_egeinst5_t> r;
  r.value = s;
  uint8_t eg[kEg];
  if (read_by_id(id_of(s.egid), eg) != DBV_OK) return kfgr_status_set_error(r, 20), r;
  // The range checks look at values whether or not their flag bit is set, so a field that is not
  // to be written must still be in range. They come before the transaction, so a refused value
  // leaves nothing half written. The limits 9 and 11 also keep trklang and trmelod within their
  // nibbles.
  if (s.lstonruf > 9 || s.trmelod > 11 || s.trklang > 9) return kfgr_status_set_error(r, 32), r;
  if (s.lslautspr > 5 || s.lshandapp > 5 || s.lsheadset > 5 || s.kontrdisp > 9 || s.dispsprache > 10 ||
      s.anzdisp > 2 || s.zusger > 6 || s.progsp > 1)
    return kfgr_status_set_error(r, 32), r;
  // Either bit, 0x800 for trmext or 0x1000 for trmint, brings in the melody count. A terminal with
  // no candidates is refused with 32.
  if (s.flags & 0x1800) {
    int32_t n = melody_candidates(id_of(s.egid), eg);
    if (n <= 0 || (static_cast<int32_t>(s.trmext) >= n && static_cast<int32_t>(s.trmint) >= n))
      return kfgr_status_set_error(r, 32), r;
  }
  if (s.blockwahl > 1 || s.teamanruf > 1 || s.anrufvar > 1 || s.mfvauto > 1) return kfgr_status_set_error(r, 32), r;
  const vs_v24einst_t& v = s.v24einst;
  if (v.v24mode > 3) return kfgr_status_set_error(r, 418), r;
  if (v.baudrate > 9) return kfgr_status_set_error(r, 419), r;
  if (v.parity > 5) return kfgr_status_set_error(r, 420), r;
  if (v.databits > 2) return kfgr_status_set_error(r, 421), r;
  if (v.stopbits > 3) return kfgr_status_set_error(r, 422), r;

  const uint8_t* key = eg + kKeyAt;
  const uint8_t hw = eg[DBX__A04001_HW_EG_TYP_OFFSET];
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, 25), r;
  // Nibble fields keep their other half; the record read above is current inside the
  // transaction and is kept current as fields are written.
  uint32_t st = 0;
  // Writes only when the field's flag bit is set and nothing has failed yet. The first error stays
  // in st and turns the later calls into no-ops, which is why they need no checks of their own.
  auto put = [&](uint32_t bit, uint32_t field, uint8_t value) {
    if (!st && (s.flags & bit)) st = write_byte(key, field, value);
  };
  put(0x1, F_HANDAPP, static_cast<uint8_t>(s.lshandapp));
  put(0x2, F_LAUTSPR, static_cast<uint8_t>(s.lslautspr));
  put(0x4, F_TONRUF, static_cast<uint8_t>(s.lstonruf));
  put(0x10, F_KLANG, static_cast<uint8_t>((eg[97] & 0xF0) | s.trklang));
  // The write of trmext further down builds on this byte. Say it holds 0x35, with trklang 7 and
  // trmext 2 to be set: 0x37 is written first, then 0x27. Without this update the second write
  // would give 0x25 and bring back the old trklang 5. Byte 99 is treated alike.
  if (s.flags & 0x10) eg[97] = static_cast<uint8_t>((eg[97] & 0xF0) | s.trklang);
  put(0x20, F_MELOD, static_cast<uint8_t>((eg[99] & 0xF0) | s.trmelod));
  if (s.flags & 0x20) eg[99] = static_cast<uint8_t>((eg[99] & 0xF0) | s.trmelod);
  put(0x40, F_KONTR, static_cast<uint8_t>(s.kontrdisp));
  put(0x80, F_ANZDISP, static_cast<uint8_t>(s.anzdisp));
  if (s.flags & 0x100) {
    // Reverses the getter's search: zusger 3 becomes 1 << 2, that is 0x04, and 0 clears the six
    // bits.
    uint8_t bits = s.zusger ? static_cast<uint8_t>(1u << (s.zusger - 1)) : 0;
    // The byte is written whole, so its top two bits must be supplied too. Hardware 23 to 28 keeps
    // the stored ones. Elsewhere they carry the headset level, capped at 3 because two bits hold
    // no more: level 5 with zusger 3 gives 0xC4. There flag 0x100 writes the level and 0x8 has no
    // effect.
    uint8_t headset = hw_headset_nibble(hw) ? static_cast<uint8_t>(eg[139] & 0xC0)
                                            : static_cast<uint8_t>(std::min<uint32_t>(s.lsheadset, 3) << 6);
    put(0x100, F_ZUSGER, static_cast<uint8_t>(headset | bits));
  }
  if (hw_headset_nibble(hw)) put(0x8, F_HEADSET, static_cast<uint8_t>((eg[103] & 0xF0) | s.lsheadset));
  put(0x200, F_SPRACHE, static_cast<uint8_t>(s.dispsprache));
  put(0x400, F_PROGSP, static_cast<uint8_t>(s.progsp));
  put(0x800, F_KLANG, static_cast<uint8_t>((eg[97] & 0x0F) | (s.trmext << 4)));
  put(0x1000, F_MELOD, static_cast<uint8_t>((eg[99] & 0x0F) | (s.trmint << 4)));
  put(0x2000, F_BLOCK, static_cast<uint8_t>(s.blockwahl));
  put(0x4000, F_TEAM, static_cast<uint8_t>(s.teamanruf));
  put(0x8000, F_ANRUFVAR, static_cast<uint8_t>(s.anrufvar));
  put(0x10000, F_MFV, static_cast<uint8_t>(s.mfvauto));
  if (!st && (s.flags & 0x20000)) {
    if (v.v24mode == VS_V24MODE_TAPI) put(0x20000, F_V24MODE, 2);
    if (v.v24mode == VS_V24MODE_DRUCKER) put(0x20000, F_V24MODE, 1);
    uint32_t rate = 0;
    for (const TerminalsSettingsBaud& b : kBauds)
      if (b.code == v.baudrate) rate = b.rate;
    // Passes the four-byte rate directly, so it has to test and set st itself, as put does for the
    // single bytes.
    if (!st && dbv040__01_gen_set_eg_attr(DBX__C04001_REAC, key, F_BAUD, &rate, kfgr::client()) != DBV_OK) st = 25;
    put(0x20000, F_PARITY, v.parity == VS_PARITY_EVEN ? 2 : v.parity == VS_PARITY_ODD ? 1 : 0);
    put(0x20000, F_DATA, v.databits == VS_DATABITS_7 ? 0 : v.databits == VS_DATABITS_8 ? 1 : 255);
    put(0x20000, F_STOP, v.stopbits == VS_STOPBITS_1 ? 0 : v.stopbits == VS_STOPBITS_2 ? 1 : 255);
  }
  // The commit is reached only when no write failed, so the chosen settings take effect together.
  // A failed commit is reported as 25 too.
  if (!st && tx.commit() != DBV_OK) st = 25;
  if (st) return kfgr_status_set_error(r, st), r;
  return r;
}

kfgr_result_t<vs_egbeistinfo_t> kfgr__vs_egbeistinfo_get(vs_id_t egid) {
  kfgr_result_t<vs_egbeistinfo_t> r;
  uint8_t eg[kEg];
  if (read_by_id(id_of(egid), eg) != DBV_OK) return kfgr_status_set_error(r, 20), r;
  r.value.egid = egid;
  uint8_t rec[DBX__R04601_BEISTELLUNG_SIZE];
  // A terminal whose label record cannot be read still gives a successful result, with egid filled
  // in and no labels copied.
  if (dbv046__01_get_beistellung(eg + kKeyAt, rec, kfgr::client()) != DBV_OK) return r;
  vs_beistinfo_t* b[3] = {&r.value.beist1, &r.value.beist2, &r.value.beist3};
  // The record has a 7-byte head, then 18 labels of 11 bytes, six for each module. The third label
  // of the second module (m = 1, l = 2) starts at 7 + 11 * 8 = 95. No terminator is added to a
  // label.
  for (int m = 0; m < 3; ++m)
    for (int l = 0; l < 6; ++l) std::memcpy(b[m]->lbl[l], rec + 7 + 11 * (6 * m + l), 11);
  return r;
}

kfgr_result_t<vs_egbeistinfo_t> kfgr__vs_egbeistinfo_set(vs_egbeistinfo_t info) {
  kfgr_result_t<vs_egbeistinfo_t> r;
  r.value = info;
  uint8_t eg[kEg];
  if (read_by_id(id_of(info.egid), eg) != DBV_OK) return kfgr_status_set_error(r, 20), r;
  const uint8_t* key = eg + kKeyAt;
  uint8_t rec[DBX__R04601_BEISTELLUNG_SIZE] = {};
  uint32_t res = dbv046__01_get_beistellung(key, rec, kfgr::client());
  // Not found is a normal answer here and leads to the create path. Other failures end the call,
  // so they are not mistaken for a missing record.
  if (res != DBV_OK && res != DBV_NOT_FOUND) return kfgr_status_set_error(r, 11), r;
  const bool exists = res == DBV_OK;
  if (!exists) {
    // Builds the 7-byte head of a new record: three default bytes, then the terminal key. The
    // create call below gets no separate key, so the key must be in the record. An existing record
    // keeps the head it was read with.
    for (size_t i = 0; i < 3; ++i) rec[i] = kfgr_default_u8(4167 + i);
    std::memcpy(rec + 3, key, 4);
  }
  const vs_beistinfo_t* b[3] = {&info.beist1, &info.beist2, &info.beist3};
  bool labelled = false;
  for (int m = 0; m < 3; ++m)
    for (int l = 0; l < 6; ++l) {
      std::memcpy(rec + 7 + 11 * (6 * m + l), b[m]->lbl[l], 11);
      for (int c = 0; c < 11; ++c) labelled = labelled || b[m]->lbl[l][c] != 0;
    }
  // A terminal without add-on labels reads as one without the record: none is made for it.
  if (!exists && !labelled) return r;
  // An existing record is updated even when the new labels are all empty; it is blanked, not
  // deleted.
  res = exists ? dbv046__02_set_beistellung(key, rec, kfgr::client()) : dbv046__01_crt_beistellung(rec, kfgr::client());
  if (res != DBV_OK) return kfgr_status_set_error(r, 11), r;
  return r;
}

// The masks use the bit positions of the adapter field in the terminal record write. That code
// takes 0x1000 and 0x2000 as alternatives: for hardware 25, 28, 38, 41 and 44 either may be
// chosen, but an adapter value with both set stores neither.
kfgr_result_t<uint32_t> kfgr__vs_egadapter_get_cand(vs_egtyphw_t egtyphw) {
  kfgr_result_t<uint32_t> r;
  uint32_t h = egtyphw;
  if (h == 3) r.value = 0x200;
  else if (h == 6 || h == 9) r.value = 0x1E00;
  else if (terminals_settings_in(h, {12, 17, 18, 21}))
    r.value = 0xE00;
  else if (terminals_settings_in(h, {24, 27, 37, 40, 43}))
    r.value = 0x2E00;
  else if (terminals_settings_in(h, {25, 28, 38, 41, 44}))
    r.value = 0x3E00;
  return r;
}

kfgr_result_t<uint32_t> kfgr__vs_egcap_get(vs_id_t) {
  // Capabilities are reported by a running system only: offline there is nothing to hand
  // out, and the caller is told so rather than handed an answer it never got.
  kfgr_result_t<uint32_t> r;
  // The id is not looked up, so an unknown terminal also gets 35 and not the 20 that the settings
  // calls return.
  kfgr_status_set_error(r, 35);
  return r;
}
