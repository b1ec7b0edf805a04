// System-wide charge settings: charge mode, currencies, central parameters, surcharge and the
// print format, kept at fixed positions of general-data records 32, 48 and 64-66, in three
// features, in every tenant record and in the system service record.
#include <cstring>

#include "charges.h"
#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/app_settings.h"
#include "kfgr/general_data.h"
#include "kfgr/helpers.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"

namespace {

using namespace kfgr::charges;
using platform::get_u32;
using platform::put_u32;

// One record serves several settings. Record 32 holds the language digit, both currency texts and
// the page size. Record 48 holds pulse, accuracy, surcharge, format codes and central parameters,
// each at its own positions. A setter therefore reads the whole record, changes its own bytes and
// writes it back; starting from an empty buffer would wipe its neighbours.
constexpr uint16_t kPrint = 32, kCentral = 48, kHeaders[3] = {64, 65, 66};
// The first three features together encode the charge mode: the setter turns recording on from
// mode 2 up, the printer for mode 3 and data recording for mode 4. The fourth feature belongs to
// the central parameters.
constexpr uint16_t kLmRecording = 64, kLmPrinter = 65, kLmDataRecording = 66, kLmSwitchOnFault = 60;
constexpr size_t kImageCharges = kfgr_image::kCharges;
const uint8_t kSystemKey[2] = {1, 0};

// The tenant record fields that carry the charge settings.
constexpr size_t kTenantRecall = DBX__A07201_MIN_GEB_KENN_OFFSET;
constexpr size_t kTenantPulse = DBX__A07201_WERT_EINH_OFFSET;

// Holds nothing meaningful until kfgr_gp_read has filled it, so a failed read has to end the
// function before the bytes are used.
struct Gp {
  uint8_t d[KFGR_GP_DATA_SIZE];
};

// Accuracy exists in three forms: the interface value 1 to 4, the tenant code 0 to 3, and the
// factor 1, 10, 100 or 1000 in record 48. Interface value 3, for example, is tenant code 2 and
// factor 100. An unknown tenant code reads as 1.
vs_geb_genauigkeit_t accuracy_of_code(uint8_t code) {
  switch (code) {
    case 1: return static_cast<vs_geb_genauigkeit_t>(2);
    case 2: return static_cast<vs_geb_genauigkeit_t>(3);
    case 3: return static_cast<vs_geb_genauigkeit_t>(4);
    default: return static_cast<vs_geb_genauigkeit_t>(1);
  }
}
uint32_t accuracy_value(uint32_t g) { return g == 2 ? 10 : g == 3 ? 100 : g == 4 ? 1000 : 1; }
// Inverse of accuracy_of_code; 1 and values outside 2 to 4 become code 0.
uint8_t accuracy_code(uint32_t g) { return g >= 2 && g <= 4 ? static_cast<uint8_t>(g - 1) : 0; }

// Copies up to 3 characters of a currency text, blank-padded.
void put_currency(uint8_t* d, size_t pos, const char (&text)[4]) {
  // Blanks go in first so that a shorter text leaves nothing of the old one: "AB" is stored as
  // "AB" and one blank. The text's fourth character is never read.
  std::memset(d + pos, ' ', 3);
  for (size_t i = 0; i < 3 && text[i]; ++i) d[pos + i] = static_cast<uint8_t>(text[i]);
}

// The interfaces' charge applications follow the charge mode; interfaces that cannot be read,
// are not in use or refuse the change are passed over. A failing store write (status 11) is
// returned, so that the charge settings are not reported as stored without it.
uint32_t ifpar_adjust(uint32_t mode) {
  // Only status 11 counts as a failure here; another refusal lets the loop go on to the next
  // interface.
  auto failed = [](const kfgr_status_t& s) { return !s.ok && s.errorinfo.code == kViewFailed; };
  for (uint32_t n = 1; n <= 9; ++n) {
    vs_ifpar3_t key{};
    key.ifid = n;
    auto got = kfgr__vs_ifpar3_get(key);
    if (!got.ok || got.value.ifstate == VS_IFSTATE_NONE || got.value.ifstate == VS_IFSTATE_GESPERRT) continue;
    vs_ifpar3_t p = got.value;
    // Modes 1 and 2 have no interface output, so both application bits are handed to the delete
    // call.
    if (mode == 1 || mode == 2) {
      p.applikationen = 0x1001;
      if (failed(kfgr__vs_ifpar3_delete(p))) return kViewFailed;
    } else if (mode == 3 && (p.applikationen & 0x0001)) {
      p.applikationen = (p.applikationen & ~0x0001u) | 0x1000u;
      p.summenzaehlung = static_cast<vs_ifbetrieb_t>(1);
      p.monatsreport = static_cast<vs_ifbetrieb_t>(1);
      if (failed(kfgr__vs_ifpar3_set(p))) return kViewFailed;
    } else if (mode == 4 && (p.applikationen & 0x1000)) {
      p.applikationen = (p.applikationen & ~0x1000u) | 0x0001u;
      if (failed(kfgr__vs_ifpar3_set(p))) return kViewFailed;
    }
  }
  return 0;
}

}  // namespace

namespace {

// Pulse value, decimal places and accuracy into record 48.
uint32_t geb_central_pulse_store(const vs_geballg2_t& v) {
  Gp central;
  if (kfgr_gp_read(kCentral, central.d)) return kViewFailed;
  kfgr_gp_put_dec(central.d, 23, 4, v.steigung);
  kfgr_gp_put_dec(central.d, 27, 4, v.kommastellen);
  // Stored as the factor, not as the tenant code: accuracy 4 is written as 1000 here and as 3 in
  // the tenant records.
  kfgr_gp_put_dec(central.d, 39, 4, accuracy_value(v.genauigkeit));
  return kfgr_gp_write(kCentral, central.d) ? kViewFailed : 0;
}

// The tenants' copies of the settings; the base amount only when `base` is given.
uint32_t geb_tenants_pulse_store(const vs_geballg2_t& v, const uint32_t* base) {
  // Tenants are written one after the other, so a failure at tenant 3 returns with 1 and 2 already
  // written. The function opens no transaction; the mode setter calls it inside its own.
  for (uint8_t t = 1; t <= 4; ++t) {
    uint8_t firma[KFGR_FIRMA_SIZE];
    if (kfgr_firma_read(t, firma)) return kViewFailed;
    // A null base keeps the amount just read from the tenant record.
    if (base) put_u32(firma, DBX__A07201_SOCKEL_OFFSET, *base);
    firma[DBX__A07201_KOMMA_STELLEN_OFFSET] = static_cast<uint8_t>(v.kommastellen);
    put_u32(firma, kTenantPulse, v.steigung);
    put_u32(firma, kTenantRecall, v.gebrueckrufab);
    firma[DBX__A07201_GENAUIGKEIT_OFFSET] = accuracy_code(v.genauigkeit);
    if (kfgr_firma_write(firma)) return kViewFailed;
  }
  return 0;
}

}  // namespace

// Opens no transaction itself and returns at the first failing step, with the steps before it
// already written.
uint32_t kfgr::charges::settings_seed() {
  const vs_geballg2_t v = kfgr__vs_geballg2_default().value;
  if (uint32_t st = geb_central_pulse_store(v)) return st;
  // Without a base pointer the tenants keep their base amounts.
  if (uint32_t st = geb_tenants_pulse_store(v, nullptr)) return st;
  // The factory currencies: the printed texts and the one shown on terminals, which a charge
  // mode with amounts needs.
  Gp print;
  if (kfgr_gp_read(kPrint, print.d)) return kViewFailed;
  put_currency(print.d, 5, v.waehrung1);
  put_currency(print.d, 12, v.waehrung2);
  if (kfgr_gp_write(kPrint, print.d)) return kViewFailed;
  // A default currency outside 1 to 25 is not stored; the seeding still counts as successful.
  if (v.egwaehrung < 1 || v.egwaehrung > 25) return 0;
  uint8_t service[DBX__R00101_ANLAGE_SERVICE_SIZE] = {};
  if (dbv001__01_get_anlage_service(kSystemKey, service, kfgr::client())) return kViewFailed;
  service[DBX__A00101_ANL_WAEHRUNG_OFFSET] = static_cast<uint8_t>(v.egwaehrung);
  return dbv001__01_set_anlage_service(kSystemKey, service, kfgr::client()) ? kViewFailed : 0;
}

kfgr_result_t<vs_geballg2_t> kfgr__vs_geballg2_get() {
  kfgr_result_t<vs_geballg2_t> r;
  vs_geballg2_t& v = r.value;
  uint32_t f64 = 0, f65 = 0, f66 = 0;
  Gp print, central;
  if (kfgr_lm_get(kLmRecording, &f64) || kfgr_lm_get(kLmPrinter, &f65) || kfgr_lm_get(kLmDataRecording, &f66) ||
      kfgr_gp_read(kPrint, print.d) || kfgr_gp_read(kCentral, central.d))
    return kfgr_status_set_error(r, kViewFailed), r;
  // The order of the tests matters: without recording the other two features are ignored, and the
  // printer wins over data recording. Recording alone means charges to terminals.
  v.gebtyp = !f64 ? VS_GEB_OHNE : f65 ? VS_GEB_DRUCKER : f66 ? VS_GEB_ERFASSUNG : VS_GEB_EG;
  std::memcpy(v.waehrung1, print.d + 5, 3);
  std::memcpy(v.waehrung2, print.d + 12, 3);
  v.steigung = kfgr_gp_get_dec(central.d, 23, 4);
  v.kommastellen = kfgr_gp_get_dec(central.d, 27, 4);
  // The base amount is looked up only for charges to terminals, where it is curve 0's; in the
  // other modes the field is not filled in.
  if (v.gebtyp == VS_GEB_EG) {
    auto curves = kfgr__vs_gebkurvelist_get();
    if (!curves.ok) return kfgr_status_set_error(r, curves.errorinfo.code), r;
    v.sockelbetrag = curves.value.vs_gebkurvelist_t_val[0].sockelbetrag;
  }
  uint8_t firma[KFGR_FIRMA_SIZE], service[DBX__R00101_ANLAGE_SERVICE_SIZE] = {};
  // Tenant 1 stands for all four, because the setter writes the same values to each. The recall
  // threshold is kept only in the tenant records, so it cannot come from record 48.
  if (kfgr_firma_read(1, firma) || dbv001__01_get_anlage_service(kSystemKey, service, kfgr::client()))
    return kfgr_status_set_error(r, kViewFailed), r;
  v.gebrueckrufab = get_u32(firma, kTenantRecall);
  v.genauigkeit = accuracy_of_code(firma[DBX__A07201_GENAUIGKEIT_OFFSET]);
  v.egwaehrung = static_cast<vs_eg_waehrung_t>(service[DBX__A00101_ANL_WAEHRUNG_OFFSET]);
  return r;
}

kfgr_result_t<vs_geballg2_t> kfgr__vs_geballg2_default() {
  kfgr_result_t<vs_geballg2_t> r;
  const kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
  // Without a default image the result goes back as constructed, with no error set.
  if (!image) return r;
  const uint8_t* b = image->bytes + kImageCharges;
  vs_geballg2_t& v = r.value;
  // The image has one flag byte per mode and the first one set wins, data recording before printer
  // before terminals. With none set there are no charges.
  v.gebtyp = b[0] ? VS_GEB_ERFASSUNG : b[1] ? VS_GEB_DRUCKER : b[2] ? VS_GEB_EG : VS_GEB_OHNE;
  v.kommastellen = platform::get_u16(b, 4);
  v.steigung = platform::get_u16(b, 6);
  v.gebrueckrufab = get_u32(b, 8);
  std::memcpy(v.waehrung1, b + 12, 3);
  std::memcpy(v.waehrung2, b + 16, 3);
  v.egwaehrung = static_cast<vs_eg_waehrung_t>(b[20]);
  uint16_t accuracy = platform::get_u16(b, 22);
  // The image holds the factor, so 100 becomes interface value 3; an unknown factor becomes 1.
  v.genauigkeit = static_cast<vs_geb_genauigkeit_t>(accuracy == 10 ? 2 : accuracy == 100 ? 3 : accuracy == 1000 ? 4 : 1);
  v.sockelbetrag = kfgr__vs_gebkurvelist_default().value.vs_gebkurvelist_t_val[0].sockelbetrag;
  return r;
}

// Mode 0 reports success and changes nothing. Mode 1 only switches the features off and adjusts
// the interfaces, leaving amounts, currencies and tenant records as they are. Modes 2 to 4 store
// everything. Every return before the commit leaves the changes uncommitted.
kfgr_result_t<vs_bool_t> kfgr__vs_geballg2_set(vs_geballg2_t geballg2) {
  kfgr_result_t<vs_bool_t> r;
  const vs_geballg2_t& v = geballg2;
  uint32_t mode = v.gebtyp;
  if (mode > 4) return kfgr_status_set_error(r, kBadInput), r;
  r.value = vs_bool_true;
  if (mode == 0) return r;
  // Checked before anything is written, so that a refused currency changes nothing.
  if (mode >= 2 && (v.egwaehrung < 1 || v.egwaehrung > 25)) return kfgr_status_set_error(r, kBadInput), r;

  kfgr_transaction tx;
  if (!tx.active()) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  if (kfgr_lm_switch(kLmRecording, mode >= 2) || kfgr_lm_switch(kLmPrinter, mode == 3) ||
      kfgr_lm_switch(kLmDataRecording, mode == 4))
    return kfgr_status_set_error(r, kViewFailed), r;
  if (uint32_t code = ifpar_adjust(mode)) return kfgr_status_set_error(r, code), r;
  if (mode >= 2) {
    Gp print;
    if (kfgr_gp_read(kPrint, print.d)) return kfgr_status_set_error(r, kViewFailed), r;
    put_currency(print.d, 5, v.waehrung1);
    put_currency(print.d, 12, v.waehrung2);
    if (kfgr_gp_write(kPrint, print.d) || geb_central_pulse_store(v)) return kfgr_status_set_error(r, kViewFailed), r;

    // Base amount: with charges to terminals the given one, which becomes curve 0's; else curve 0's.
    bool base_known = true;
    uint32_t base = v.sockelbetrag;
    if (mode == 2) {
      // Curve 0 is rebuilt from the default image and only its base amount comes from the caller,
      // so slopes and ranges set earlier for curve 0 are replaced. A base amount above 9999 ends
      // the call with 327.
      vs_gebkurve_t curve0 = kfgr__vs_gebkurvelist_default().value.vs_gebkurvelist_t_val[0];
      curve0.kurvennr = 0;
      curve0.sockelbetrag = v.sockelbetrag;
      if (uint32_t code = gebkurve_write(curve0)) return kfgr_status_set_error(r, code), r;
    } else {
      auto curves = kfgr__vs_gebkurvelist_get();
      // If the curves cannot be read, the call goes on and the tenants keep their present base
      // amounts.
      base_known = curves.ok != 0;
      if (base_known) base = curves.value.vs_gebkurvelist_t_val[0].sockelbetrag;
    }
    if (geb_tenants_pulse_store(v, base_known ? &base : nullptr)) return kfgr_status_set_error(r, kViewFailed), r;
    // The service record is read whole and only its currency byte changes before it is written
    // back.
    uint8_t service[DBX__R00101_ANLAGE_SERVICE_SIZE] = {};
    if (dbv001__01_get_anlage_service(kSystemKey, service, kfgr::client())) return kfgr_status_set_error(r, kViewFailed), r;
    service[DBX__A00101_ANL_WAEHRUNG_OFFSET] = static_cast<uint8_t>(v.egwaehrung);
    if (dbv001__01_set_anlage_service(kSystemKey, service, kfgr::client())) return kfgr_status_set_error(r, kViewFailed), r;
  }
  if (tx.commit()) return kfgr_status_set_error(r, kViewFailed), r;
  return r;
}

kfgr_result_t<vs_gebzentral2_t> kfgr__vs_gebzentral2_get() {
  kfgr_result_t<vs_gebzentral2_t> r;
  Gp c;
  uint32_t fault = 0;
  if (kfgr_gp_read(kCentral, c.d) || kfgr_lm_get(kLmSwitchOnFault, &fault)) return kfgr_status_set_error(r, kViewFailed), r;
  vs_gebzentral2_t& v = r.value;
  v.abtaximp = kfgr_gp_get_dec(c.d, 7, 4);
  v.kennzabimpulse = kfgr_gp_get_dec(c.d, 35, 4);
  // This letter is inverted against the alarm flag below: 'N' means true here, 'J' means true
  // there. Another character reads as false in both.
  v.ezohnerufzeit = c.d[22] == 'N' ? vs_bool_true : vs_bool_false;
  v.intervallgeh = kfgr_gp_get_dec(c.d, 13, 3);
  v.intervallkom = kfgr_gp_get_dec(c.d, 16, 3);
  v.alarmsofort = c.d[20] == 'J' ? vs_bool_true : vs_bool_false;
  uint32_t rounding = kfgr_gp_get_dec(c.d, 31, 4);
  // Stored as 1, 10 or 100 for the values 1, 2 and 3; anything else reads as 1.
  v.rundung = static_cast<vs_geb_rundung_t>(rounding == 100 ? 3 : rounding == 10 ? 2 : 1);
  v.amtumschbeistoer = fault ? vs_bool_true : vs_bool_false;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_gebzentral2_set(vs_gebzentral2_t gebzentral2) {
  kfgr_result_t<vs_bool_t> r;
  const vs_gebzentral2_t& v = gebzentral2;
  Gp c;
  // All edits go into this copy, so a refused interval leaves the database untouched.
  if (kfgr_gp_read(kCentral, c.d)) return kfgr_status_set_error(r, kViewFailed), r;
  if (v.intervallgeh > 4095 || v.intervallkom > 4095) return kfgr_status_set_error(r, kBadInput), r;
  kfgr_gp_put_dec(c.d, 7, 4, v.abtaximp);
  c.d[12] = '1';
  kfgr_gp_put_dec(c.d, 35, 4, v.kennzabimpulse);
  // Inverted to match the getter: true is stored as 'N'.
  c.d[22] = v.ezohnerufzeit ? 'N' : 'J';
  kfgr_gp_put_dec(c.d, 13, 3, v.intervallgeh);  // 1,000 to 4,095 are stored as 999
  kfgr_gp_put_dec(c.d, 16, 3, v.intervallkom);
  c.d[20] = v.alarmsofort ? 'J' : 'N';
  kfgr_gp_put_dec(c.d, 31, 4, v.rundung == 2 ? 10 : v.rundung == 3 ? 100 : 1);
  kfgr_transaction tx;
  if (!tx.active()) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  // The order is needed: the commit is reached only when the record write and the feature switch
  // have both returned 0.
  if (kfgr_gp_write(kCentral, c.d) || kfgr_lm_switch(kLmSwitchOnFault, v.amtumschbeistoer == 1) || tx.commit())
    return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_gebzuschlag_t> kfgr__vs_gebzuschlag_get() {
  kfgr_result_t<vs_gebzuschlag_t> r;
  Gp c;
  if (kfgr_gp_read(kCentral, c.d)) return kfgr_status_set_error(r, kViewFailed), r;
  r.value.zuabtax = kfgr_gp_get_dec(c.d, 11, 1);
  int digit = kfgr_hexdigit_value(static_cast<char>(c.d[21]), 16);
  // 1 stands for no curve, stored as '*', and 2 to 17 stand for curves 0 to 15. Stored digit 'A'
  // is 10 and gives 12. A character that is no hexadecimal digit also reads as 1.
  r.value.krvprivat = static_cast<vs_kurve_t>(c.d[21] == '*' || digit < 0 ? 1 : digit + 2);
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_gebzuschlag_set(vs_gebzuschlag_t gebzuschlag) {
  kfgr_result_t<vs_bool_t> r;
  Gp c;
  if (kfgr_gp_read(kCentral, c.d)) return kfgr_status_set_error(r, kViewFailed), r;
  uint32_t curve = gebzuschlag.krvprivat;
  // The surcharge has a single decimal digit in the record, hence the limit of 9.
  if (gebzuschlag.zuabtax > 9 || curve < 1 || curve > 17) return kfgr_status_set_error(r, kBadInput), r;
  // The reverse mapping: 12 gives digit value 10, which is curve 10.
  c.d[21] = curve == 1 ? '*' : static_cast<uint8_t>(kfgr_digit_char(curve - 2));
  c.d[11] = static_cast<uint8_t>('0' + gebzuschlag.zuabtax);
  if (kfgr_gp_write(kCentral, c.d)) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_gebformat_t> kfgr__vs_gebformat_get() {
  kfgr_result_t<vs_gebformat_t> r;
  vs_gebformat_t& v = r.value;
  char* lines[3] = {v.zeile1, v.zeile2, v.zeile3};
  for (int i = 0; i < 3; ++i) {
    Gp h;
    if (kfgr_gp_read(kHeaders[i], h.d)) return kfgr_status_set_error(r, kViewFailed), r;
    kfgr_strcopy_cleared(lines[i], reinterpret_cast<const char*>(h.d + 5), sizeof(v.zeile1), sizeof(v.zeile1));
    // A stored line may fill the whole field, so the last byte is forced to zero to keep the text
    // terminated.
    lines[i][sizeof(v.zeile1) - 1] = 0;
  }
  Gp c, p;
  if (kfgr_gp_read(kCentral, c.d) || kfgr_gp_read(kPrint, p.d)) return kfgr_status_set_error(r, kViewFailed), r;
  static const vs_szformat_t kRecordFormat[4] = {VS_SZFORMAT_FIRMA, VS_SZFORMAT_HOTEL, VS_SZFORMAT_ZST, VS_SZFORMAT_TICKET};
  // The character at position 4 becomes an index into the four-entry table below, so it has to be
  // checked first. An unexpected code is reported as a mismatch, not replaced by a default.
  if (c.d[4] < '0' || c.d[4] > '3' || c.d[5] < '0' || c.d[5] > '3' || (c.d[6] != 'J' && c.d[6] != 'N'))
    return kfgr_status_set_error(r, kMismatch), r;
  v.szformat = kRecordFormat[c.d[4] - '0'];
  v.mrformat = static_cast<vs_mrformat_t>(c.d[5] - '0' + 1);
  v.zaehlergemeinsam = c.d[6] == 'J' ? vs_bool_true : vs_bool_false;
  v.seitengroesse = kfgr_gp_get_dec(p.d, 8, 3);
  // A character that is no digit reads as language 0.
  v.sprache = static_cast<vs_language_t>(p.d[4] >= '0' && p.d[4] <= '9' ? p.d[4] - '0' : 0);
  return r;
}

// Header lines, format codes, page size and language lie in five records and change in one
// transaction. Records 48 and 32 are read, edited and written in turn after the headers.
kfgr_result_t<vs_bool_t> kfgr__vs_gebformat_set(vs_gebformat_t gebformat) {
  kfgr_result_t<vs_bool_t> r;
  const vs_gebformat_t& v = gebformat;
  // Formats are checked before the header lines are written.
  if (v.szformat < 1 || v.szformat > 4 || v.mrformat < 1 || v.mrformat > 4) return kfgr_status_set_error(r, kBadInput), r;
  kfgr_transaction tx;
  if (!tx.active()) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  const char* lines[3] = {v.zeile1, v.zeile2, v.zeile3};
  for (int i = 0; i < 3; ++i) {
    Gp h;
    if (kfgr_gp_read(kHeaders[i], h.d)) return kfgr_status_set_error(r, kViewFailed), r;
    kfgr_strcopy_cleared(reinterpret_cast<char*>(h.d + 5), lines[i], sizeof(v.zeile1), sizeof(v.zeile1));
    // The last byte of the stored line is kept zero, so a text that fills the field loses its
    // final character.
    h.d[5 + sizeof(v.zeile1) - 1] = 0;
    if (kfgr_gp_write(kHeaders[i], h.d)) return kfgr_status_set_error(r, kViewFailed), r;
  }
  // Inverse of the getter's table, indexed by the interface value: format 1 is stored as '2',
  // which reads back as VS_SZFORMAT_ZST. Entry 0 is never used, since the check above admits only
  // 1 to 4. Both tables have to change together.
  static const char kRecordCode[5] = {0, '2', '0', '1', '3'};
  Gp c, p;
  if (kfgr_gp_read(kCentral, c.d)) return kfgr_status_set_error(r, kViewFailed), r;
  c.d[4] = static_cast<uint8_t>(kRecordCode[v.szformat]);
  c.d[5] = static_cast<uint8_t>('0' + v.mrformat - 1);
  c.d[6] = v.zaehlergemeinsam ? 'J' : 'N';
  if (kfgr_gp_write(kCentral, c.d) || kfgr_gp_read(kPrint, p.d)) return kfgr_status_set_error(r, kViewFailed), r;
  kfgr_gp_put_dec(p.d, 8, 3, v.seitengroesse);
  // The remainder keeps the language to the one character it has in the record.
  p.d[4] = static_cast<uint8_t>('0' + static_cast<uint32_t>(v.sprache) % 10);
  if (kfgr_gp_write(kPrint, p.d) || tx.commit()) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}
