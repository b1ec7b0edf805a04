// PIN codes and PIN parameters.
//
// Parameters: general-data record 128 holds three groups of six characters at positions 6
// (personal), 16 (project) and 26 (patient): the digit count in two decimal characters, then "J"
// or "N" for monitoring, processing, hidden and disconnect; general-data record 48 holds the
// two-minute connection switch at position 21.
// PINs: records `pin` (36 bytes) keyed by {packed code, kind} and by id. The code is packed one
// nibble per character into 12 bytes filled with 0xFF; the account number into 32 bits.
// PIN codes are secrets: nothing here logs or traces them, and a read returns the code only when
// neither the kind's parameter nor the record hides it.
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
using platform::put_u32;

constexpr uint32_t kProgramError = 19;
constexpr uint16_t kParamRecord = 128;
constexpr uint16_t kSwitchRecord = 48;
constexpr size_t kSwitchPos = 21;
constexpr size_t kGroupPos[3] = {6, 16, 26};

constexpr size_t kRec = DBX__R21401_PIN_SIZE;
constexpr size_t kCode = DBX__A21401_PIN_CODE_LENGTH;  // 12
constexpr size_t kKey = DBX__C21401_PIN_KEY_LENGTH;    // 13: packed code, kind
constexpr size_t kMaxCodeChars = 12;
constexpr uint32_t kNoLimit = 10000;
constexpr uint32_t kSearchMax = 20;

using Pin = uint8_t[kRec];

// ---- parameters ------------------------------------------------------------------------------

vs_pinpar2_t& kind_params(vs_apppinpar2_t& p, int kind) {
  return kind == 1 ? p.personal_pin : kind == 2 ? p.projekt_pin : p.patienten_pin;
}
const vs_pinpar2_t& kind_params(const vs_apppinpar2_t& p, int kind) {
  return kind == 1 ? p.personal_pin : kind == 2 ? p.projekt_pin : p.patienten_pin;
}

vs_bool_t yes(uint8_t c) { return c == 'J' ? vs_bool_true : vs_bool_false; }
uint8_t yn(vs_bool_t b) { return b ? 'J' : 'N'; }

uint32_t params_read(vs_apppinpar2_t& p) {
  p = {};
  uint8_t d[KFGR_GP_DATA_SIZE];
  if (kfgr_gp_read(kParamRecord, d) != DBV_OK) return kViewFailed;
  for (int kind = 1; kind <= 3; ++kind) {
    const size_t at = kGroupPos[kind - 1];
    vs_pinpar2_t& k = kind_params(p, kind);
    k.stellen = kfgr_gp_get_dec(d, at, 2);
    k.ueberwachung = yes(d[at + 2]);
    k.verarbeitung = yes(d[at + 3]);
    k.pinverdeckt = yes(d[at + 4]);
    k.trennen = yes(d[at + 5]);
  }
  if (kfgr_gp_read(kSwitchRecord, d) != DBV_OK) return kViewFailed;
  p.verbin2minuten = yes(d[kSwitchPos]);
  return 0;
}

// ---- codes -----------------------------------------------------------------------------------

// Nibble of a code character; -1 for a character a code cannot hold.
int nibble_of(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  switch (c) {
    case '*': case 'A': case 'a': return 10;
    case '#': case 'B': case 'b': return 11;
    case 'C': case 'c': return 12;
    case 'D': case 'd': case '/': return 13;
    case 'E': case 'e': case '-': return 14;
    default: return -1;
  }
}

void code_pack(const char* text, size_t text_size, uint8_t out[kCode]) {
  std::memset(out, 0xFF, kCode);
  size_t n = 0;
  for (size_t i = 0; i < text_size && i < kMaxCodeChars && text[i]; ++i) {
    int v = nibble_of(text[i]);
    if (v < 0) continue;
    uint8_t& b = out[n / 2];
    b = n % 2 == 0 ? static_cast<uint8_t>((v << 4) | 0x0F) : static_cast<uint8_t>((b & 0xF0) | v);
    ++n;
  }
}

void code_unpack(const uint8_t packed[kCode], char out[13]) {
  std::memset(out, 0, 13);
  size_t n = 0;
  for (size_t i = 0; i < 12; ++i) {
    uint8_t v = (packed[i / 2] >> (i % 2 == 0 ? 4 : 0)) & 0x0F;
    if (v != 15) out[n++] = "0123456789*#CDE"[v];
  }
}

// A code is valid for a kind when it has exactly `digits` characters (at most 12), each one a
// code character, and at least one decimal digit.
bool code_valid(const vs_pinnr_t& code, uint32_t digits) {
  const size_t n = strnlen(code.pinnr, sizeof code.pinnr);
  if (n == 0 || n > kMaxCodeChars || n != digits) return false;
  bool digit = false;
  for (size_t i = 0; i < n; ++i) {
    if (nibble_of(code.pinnr[i]) < 0) return false;
    digit = digit || (code.pinnr[i] >= '0' && code.pinnr[i] <= '9');
  }
  return digit;
}

// ---- enumerations ----------------------------------------------------------------------------

// Stored kind 1-3 of a PIN type; 0 when refused.
uint8_t kind_of(vs_pintyp_t t) {
  switch (t) {
    case VS_PINTYP_PERSONAL: return 1;
    case VS_PINTYP_PROJEKT: return 2;
    case VS_PINTYP_PATIENT: return 3;
    default: return 0;
  }
}
vs_pintyp_t type_of(uint8_t kind) { return static_cast<vs_pintyp_t>(kind + 1); }

// Stored binding 1-4; 0 when refused.
uint8_t binding_of(vs_bindung_t b) {
  switch (b) {
    case VS_BINDUNG_FREI: return 4;
    case VS_BINDUNG_RNR: return 2;
    case VS_BINDUNG_KW: return 3;
    case VS_BINDUNG_AMT: return 1;
    default: return 0;
  }
}
vs_bindung_t bindung_of(uint8_t stored) {
  switch (stored) {
    case 4: return VS_BINDUNG_FREI;
    case 2: return VS_BINDUNG_RNR;
    case 3: return VS_BINDUNG_KW;
    case 1: return VS_BINDUNG_AMT;
    default: return VS_BINDUNG_NONE;
  }
}

// ---- records ---------------------------------------------------------------------------------

struct Key {
  uint8_t b[kKey];
  Key(const uint8_t code[kCode], uint8_t kind) {
    std::memcpy(b, code, kCode);
    b[kCode] = kind;
  }
  explicit Key(const Pin& p) : Key(p + DBX__A21401_PIN_CODE_OFFSET, p[DBX__A21401_PIN_TYP_OFFSET]) {}
};

uint32_t read_by_id(uint32_t id, Pin& p) { return dbv214__03_get_pin_by_id(&id, p, kfgr::client()); }
bool key_exists(const Key& k) {
  Pin p;
  return dbv214__01_get_pin(k.b, p, kfgr::client()) == DBV_OK;
}

// Fills every field but the id and the code from the interface record (the kind's hidden
// parameter copied in).
void fill(Pin& p, const vs_apppincode_t& info, uint8_t kind, uint8_t binding, const vs_apppinpar2_t& params) {
  vs_apppinpar2_t copy = params;
  const bool limited = info.limite < kNoLimit;
  put_u32(p, DBX__A21401_KREDIT_LIMIT_OFFSET, limited ? info.limite : 0);
  p[DBX__A21401_KONTO_ART_OFFSET] = limited ? 1 : 0;
  p[DBX__A21401_INT_VERARBEITUNG_OFFSET] = info.verarbeitung ? 1 : 0;
  p[DBX__A21401_PIN_VERDECKT_OFFSET] = kind_params(copy, kind).pinverdeckt ? 1 : 0;
  p[DBX__A21401_PIN_TYP_OFFSET] = kind;
  p[DBX__A21401_BINDUNG_OFFSET] = binding;
  char account[7] = {};
  std::memcpy(account, info.ktonr.ktonr, strnlen(info.ktonr.ktonr, 6));
  put_u32(p, DBX__A21401_KONTO_NR_OFFSET, kfgr_digits_pack(account));
  char* text = reinterpret_cast<char*>(p + DBX__A21401_RNR_BINDUNG_OFFSET);
  std::memset(text, 0, DBX__A21401_RNR_BINDUNG_LENGTH);
  if (binding == 3) std::memcpy(text, info.kw.kw, strnlen(info.kw.kw, 5));
  else if (binding != 4) std::memcpy(text, info.egrnr.tlnrnr, strnlen(info.egrnr.tlnrnr, 4));
  std::memset(p + 34, 0, 2);
}

// Creates the record with a new 32-bit id (taken by the caller) and the given packed code.
uint32_t create_record(uint32_t id, const uint8_t code[kCode], const vs_apppincode_t& info, uint8_t kind,
                       uint8_t binding, const vs_apppinpar2_t& params) {
  Pin p = {};
  put_u32(p, DBX__A21401_ID_OFFSET, id);
  std::memcpy(p + DBX__A21401_PIN_CODE_OFFSET, code, kCode);
  fill(p, info, kind, binding, params);
  return dbv214__01_crt_pin(p, kfgr::client()) == DBV_OK ? 0 : kViewFailed;
}

// Deletes the PIN of an id and gives the id back (inside the caller's transaction).
uint32_t erase(uint32_t id) {
  Pin p, again;
  if (read_by_id(id, p) != DBV_OK) return kViewFailed;
  Key k(p);
  if (dbv214__01_get_pin(k.b, again, kfgr::client()) != DBV_OK) return kViewFailed;
  if (dbv214__01_del_pin(k.b, kfgr::client()) != DBV_OK) return kViewFailed;
  if (!kfgr_freie_nummer_put(id < 65536 ? KFGR_IDKIND_SHORT : KFGR_IDKIND_LONG, id)) return kViewFailed;
  return 0;
}

// The interface record of a stored PIN. 0, 11 (missing or unreadable), 12 (stored values
// outside the tables).
// The record `p` as read, with the PIN parameters `params` (read once for a whole batch).
uint32_t record_to_info(const uint8_t* p, const vs_apppinpar2_t& params, vs_apppincode_t& out) {
  out = {};
  const uint8_t kind = p[DBX__A21401_PIN_TYP_OFFSET];
  const vs_bindung_t binding = bindung_of(p[DBX__A21401_BINDUNG_OFFSET]);
  if (kind < 1 || kind > 3 || binding == VS_BINDUNG_NONE) return kBadInput;
  out.pinid = get_u32(p, DBX__A21401_ID_OFFSET);
  out.pintyp = type_of(kind);
  out.bindung = binding;
  out.verarbeitung = p[DBX__A21401_INT_VERARBEITUNG_OFFSET] ? vs_bool_true : vs_bool_false;
  out.limite = p[DBX__A21401_KONTO_ART_OFFSET] ? get_u32(p, DBX__A21401_KREDIT_LIMIT_OFFSET) : 0xFFFFFFFFu;
  if (!kind_params(params, kind).pinverdeckt && !p[DBX__A21401_PIN_VERDECKT_OFFSET])
    code_unpack(p + DBX__A21401_PIN_CODE_OFFSET, out.pinnr.pinnr);
  kfgr_digits_unpack(get_u32(p, DBX__A21401_KONTO_NR_OFFSET), out.ktonr.ktonr);
  const char* text = reinterpret_cast<const char*>(p + DBX__A21401_RNR_BINDUNG_OFFSET);
  if (binding == VS_BINDUNG_KW) {
    std::memcpy(out.kw.kw, text, strnlen(text, 5));
    return 0;
  }
  std::memcpy(out.egrnr.tlnrnr, text, strnlen(text, 4));
  char number[5] = {};
  std::memcpy(number, text, strnlen(text, 4));
  if (number[0]) {
    kfgr_result_t<kfgr_rnr_eginfo_t> eg = kfgr_rnr_eginfo_get(number);
    if (eg.ok && eg.value.found) {
      out.egname = eg.value.eginfo.username;
      out.egtyp = eg.value.eginfo.egtyp;
    }
  }
  return 0;
}

uint32_t to_info(uint32_t id, vs_apppincode_t& out) {
  out = {};
  Pin p;
  if (read_by_id(id, p) != DBV_OK) return kViewFailed;
  vs_apppinpar2_t params;
  if (uint32_t st = params_read(params)) return st;
  return record_to_info(p, params, out);
}

}  // namespace

// ---- parameter routines ----------------------------------------------------------------------

kfgr_result_t<vs_apppinpar2_t> kfgr__vs_apppinpar2_default() {
  kfgr_result_t<vs_apppinpar2_t> r;
  const kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
  if (!image) return r;
  for (int kind = 1; kind <= 3; ++kind) {
    const uint8_t* b = image->bytes + kfgr_image::kPinParams + 5 * (kind - 1);
    vs_pinpar2_t& k = kind_params(r.value, kind);
    k.stellen = b[0];
    k.ueberwachung = b[1] ? vs_bool_true : vs_bool_false;
    k.verarbeitung = b[2] ? vs_bool_true : vs_bool_false;
    k.pinverdeckt = b[3] ? vs_bool_true : vs_bool_false;
    k.trennen = b[4] ? vs_bool_true : vs_bool_false;
  }
  r.value.verbin2minuten = image->bytes[kfgr_image::kPinTwoMinutes] ? vs_bool_true : vs_bool_false;
  return r;
}

kfgr_result_t<vs_apppinpar2_t> kfgr__vs_apppinpar2_get() {
  kfgr_result_t<vs_apppinpar2_t> r;
  if (uint32_t st = params_read(r.value)) return kfgr_status_set_error(r, st), r;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_apppinpar2_set(vs_apppinpar2_t apppinpar2) {
  kfgr_result_t<vs_bool_t> r;
  auto fail = [&r](uint32_t code) { return kfgr_status_set_error(r, code), r; };
  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  uint8_t d[KFGR_GP_DATA_SIZE];
  if (kfgr_gp_read_for_write(kParamRecord, d) != DBV_OK) return fail(kViewFailed);
  for (int kind = 1; kind <= 3; ++kind) {
    const size_t at = kGroupPos[kind - 1];
    const vs_pinpar2_t& k = kind_params(apppinpar2, kind);
    kfgr_gp_put_dec(d, at, 2, k.stellen & 0xFF);
    d[at + 2] = yn(k.ueberwachung);
    d[at + 3] = yn(k.verarbeitung);
    d[at + 4] = yn(k.pinverdeckt);
    d[at + 5] = yn(k.trennen);
  }
  if (kfgr_gp_write(kParamRecord, d) != DBV_OK) return fail(kViewFailed);
  if (kfgr_gp_read_for_write(kSwitchRecord, d) != DBV_OK) return fail(kViewFailed);
  d[kSwitchPos] = yn(apppinpar2.verbin2minuten);
  if (kfgr_gp_write(kSwitchRecord, d) != DBV_OK) return fail(kViewFailed);
  if (uint32_t v = tx.commit()) return fail(kfgr_dbv_error_map(v));
  r.value = vs_bool_true;
  return r;
}

// ---- PIN routines ----------------------------------------------------------------------------

kfgr_result_t<vs_apppincode_t> kfgr__vs_apppincode_create(vs_apppincode_t apppincode) {
  kfgr_result_t<vs_apppincode_t> r;
  auto fail = [&r](uint32_t code) { return kfgr_status_set_error(r, code), r; };
  vs_apppinpar2_t params;
  if (uint32_t st = params_read(params)) return fail(st);
  const uint8_t kind = kind_of(apppincode.pintyp);
  if (!kind) return fail(kBadInput);
  if (!code_valid(apppincode.pinnr, kind_params(params, kind).stellen)) return fail(kBadInput);
  uint8_t code[kCode];
  code_pack(apppincode.pinnr.pinnr, sizeof apppincode.pinnr.pinnr, code);
  if (key_exists(Key(code, kind))) return fail(kViewFailed);
  const uint8_t binding = binding_of(apppincode.bindung);
  if (!binding) return fail(kBadInput);
  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  if (!id) return fail(kViewFailed);
  if (uint32_t st = create_record(id, code, apppincode, kind, binding, params)) return fail(st);
  if (uint32_t v = tx.commit()) return fail(kfgr_dbv_error_map(v));
  r.value = apppincode;
  r.value.pinid = id;
  return r;
}

kfgr_result_t<vs_apppincode_t> kfgr__vs_apppincode_get(vs_apppincode_t apppincode) {
  kfgr_result_t<vs_apppincode_t> r;
  if (uint32_t st = to_info(apppincode.pinid, r.value)) return kfgr_status_set_error(r, st), r;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_apppincode_set(vs_apppincode_t apppincode) {
  kfgr_result_t<vs_bool_t> r;
  auto fail = [&r](uint32_t code) { return kfgr_status_set_error(r, code), r; };
  // Every test comes before the first write.
  Pin stored;
  if (read_by_id(apppincode.pinid, stored) != DBV_OK) return fail(kViewFailed);
  const uint8_t old_kind = stored[DBX__A21401_PIN_TYP_OFFSET];
  if (old_kind < 1 || old_kind > 3) return fail(kViewFailed);
  vs_apppinpar2_t params;
  if (uint32_t st = params_read(params)) return fail(st);
  const uint8_t kind = kind_of(apppincode.pintyp);
  if (!kind) return fail(kBadInput);
  // The code changes when one is given whose packed form differs from the stored one (so "12a4"
  // is the stored "12*4", not a new code); an empty code keeps the stored one.
  uint8_t code[kCode];
  std::memcpy(code, stored + DBX__A21401_PIN_CODE_OFFSET, kCode);
  bool code_changed = false;
  if (apppincode.pinnr.pinnr[0]) {
    uint8_t given[kCode];
    code_pack(apppincode.pinnr.pinnr, sizeof apppincode.pinnr.pinnr, given);
    code_changed = std::memcmp(given, code, kCode) != 0;
    if (code_changed) {
      if (!code_valid(apppincode.pinnr, kind_params(params, kind).stellen)) return fail(kBadInput);
      std::memcpy(code, given, kCode);
    }
  }
  const bool renew = code_changed || kind != old_kind;
  if (renew && key_exists(Key(code, kind))) return fail(kViewFailed);
  const uint8_t binding = binding_of(apppincode.bindung);
  if (!binding) return fail(kBadInput);

  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  if (renew) {
    // The new id is taken before the old one goes back, so that the PIN gets a new id; the erase
    // and the new record stand or fall together.
    uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
    if (!id) return fail(kViewFailed);
    if (uint32_t st = erase(apppincode.pinid)) return fail(st);
    if (uint32_t st = create_record(id, code, apppincode, kind, binding, params)) return fail(st);
  } else {
    Pin p;
    std::memcpy(p, stored, kRec);
    fill(p, apppincode, kind, binding, params);
    if (dbv214__01_set_pin(Key(p).b, p, kfgr::client()) != DBV_OK) return fail(kViewFailed);
  }
  if (uint32_t v = tx.commit()) return fail(kfgr_dbv_error_map(v));
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_apppincode_erase(vs_apppincode_t apppincode) {
  kfgr_result_t<vs_bool_t> r;
  auto fail = [&r](uint32_t code) { return kfgr_status_set_error(r, code), r; };
  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  if (uint32_t st = erase(apppincode.pinid)) return fail(st);
  if (uint32_t v = tx.commit()) return fail(kfgr_dbv_error_map(v));
  r.value = vs_bool_true;
  return r;
}

// ---- search ----------------------------------------------------------------------------------
// One PIN search at a time: the library-wide state below. A cookie is {kind, generation}: kind 4
// from begin, 20 from next; it holds the state only while its generation is the current one, so
// a forged cookie, or one of a search that a later begin replaced, answers 19.

namespace {

struct PinSearch {
  uint32_t generation = 0;
  bool first = true;
  uint8_t last[kKey] = {};
};
PinSearch g_search;
uint8_t g_begin_cookie[8];
uint8_t g_next_cookie[8];
vs_apppincode_t g_found[kSearchMax];
kfgr_result_t<vs_apppincodesearchlistinfo_t> g_next;

bool cookie_holds_state(const vs_cookie_t& c) {
  if (!c.cookie.cookie_val || c.cookie.cookie_len != 8 || g_search.generation == 0) return false;
  const uint32_t kind = get_u32(c.cookie.cookie_val, 0);
  return (kind == 4 || kind == 20) && get_u32(c.cookie.cookie_val, 4) == g_search.generation;
}

}  // namespace

kfgr_result_t<vs_cookie_t> kfgr__vs_apppincodesearch_begin() {
  kfgr_result_t<vs_cookie_t> r;
  ++g_search.generation;
  if (g_search.generation == 0) g_search.generation = 1;
  g_search.first = true;
  std::memset(g_search.last, 0, kKey);
  put_u32(g_begin_cookie, 0, 4);
  put_u32(g_begin_cookie, 4, g_search.generation);
  r.value.cookie.cookie_len = sizeof g_begin_cookie;
  r.value.cookie.cookie_val = reinterpret_cast<char*>(g_begin_cookie);
  return r;
}

kfgr_result_t<vs_apppincodesearchlistinfo_t> kfgr__vs_apppincodesearch_next(vs_cookie_t cookie, unsigned int value) {
  g_next = {};
  auto fail = [](uint32_t code) { return kfgr_status_set_error(g_next, code), g_next; };
  if (!cookie_holds_state(cookie)) return fail(kProgramError);
  const uint32_t want = value < kSearchMax ? value : kSearchMax;
  put_u32(g_next_cookie, 0, 20);
  put_u32(g_next_cookie, 4, g_search.generation);
  g_next.value.cookie.cookie.cookie_len = sizeof g_next_cookie;
  g_next.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(g_next_cookie);
  g_next.value.apppincodelist.vs_apppincodelist_t_val = g_found;
  if (want == 0) return g_next;
  static uint8_t block[12 + kSearchMax * kRec];
  std::memset(block, 0, sizeof block);
  platform::put_u16(block, 0, sizeof block);
  uint32_t v = dbv214__01_dld_pin(g_search.first ? nullptr : g_search.last, block, static_cast<int32_t>(want),
                                  g_search.first ? 0 : 1, kfgr::client());
  // The end of the list answers an empty batch; a failing download is reported, not taken for
  // the end.
  if (v != DBV_OK && v != DBV_NOT_FOUND) return fail(kViewFailed);
  const uint32_t got = v == DBV_OK ? get_u32(block, 4) : 0;
  // The downloaded records are the stored ones: each is unpacked as it stands, against the
  // parameters read once for the batch.
  vs_apppinpar2_t params;
  if (got > 0)
    if (uint32_t st = params_read(params)) return fail(st);
  uint32_t n = 0;
  for (uint32_t i = 0; i < got && i < want; ++i) {
    const uint8_t* p = block + 12 + i * kRec;
    if (uint32_t st = record_to_info(p, params, g_found[n])) return fail(st);
    std::memcpy(g_search.last, p + DBX__A21401_PIN_CODE_OFFSET, kCode);
    g_search.last[kCode] = p[DBX__A21401_PIN_TYP_OFFSET];
    g_search.first = false;
    ++n;
  }
  g_next.value.n = n;
  g_next.value.apppincodelist.vs_apppincodelist_t_len = n;
  return g_next;
}
