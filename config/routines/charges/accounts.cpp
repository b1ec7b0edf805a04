// Charge accounts (up to 4,000 account records) and the four standard accounts per PIN type.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "charges.h"
#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/general_data.h"
#include "kfgr/helpers.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"

namespace {

using namespace kfgr::charges;
using platform::get_u16;
using platform::get_u32;
using platform::put_u32;

constexpr uint32_t kMaxAccounts = 4000;
constexpr uint32_t kMaxBatch = 20;
constexpr size_t kAccount = DBX__R20501_KONTO_SIZE;
constexpr uint16_t kStandardRecords[4] = {176, 180, 181, 182};
// Default image: per PIN type 1-4 a 20-byte block {account number 6, cost centre 6, curve,
// ticket format, outgoing, incoming, cheap-rate flag, full suppression flag, time counting,
// rebooking}, then the country code.
constexpr size_t kImageStandard = 9100, kImageStandardSize = 20, kImageCountry = 9180;

using Account = uint8_t[kAccount];

// The first up to 6 characters of a number field, terminated.
struct Digits {
  char text[7] = {};
};
Digits digits_of(const char* field) {
  Digits d;
  std::memcpy(d.text, field, 6);
  d.text[strnlen(d.text, 6)] = 0;
  return d;
}

bool has_digit(const char* field) {
  for (size_t i = 0; i < 6 && field[i]; ++i)
    if (field[i] >= '0' && field[i] <= '9') return true;
  return false;
}

bool numbers_valid(const vs_gebkto_t& k) { return has_digit(k.kstnr.kstnr) && has_digit(k.ktonr.ktonr); }

bool curve_and_format_valid(const vs_gebkto_t& k) {
  return k.kurvennr >= 2 && k.kurvennr <= 17 && k.format >= 2 && k.format <= 17;
}

struct Key {
  uint8_t bytes[DBX__C20501_KONTO_LENGTH];
};
Key key_of(uint32_t kst, uint32_t kto) {
  Key k;
  std::memcpy(k.bytes, &kst, 4);
  std::memcpy(k.bytes + 4, &kto, 4);
  return k;
}

void build(const vs_gebkto_t& k, Account& rec) {
  std::memset(rec, 0, sizeof(rec));
  put_u32(rec, DBX__A20501_KST_NR_OFFSET, kfgr_digits_pack(digits_of(k.kstnr.kstnr).text));
  put_u32(rec, DBX__A20501_KONTO_NR_OFFSET, kfgr_digits_pack(digits_of(k.ktonr.ktonr).text));
  rec[DBX__A20501_ZUSCHLAGSKURVE_OFFSET] = static_cast<uint8_t>(k.kurvennr - 2);
  rec[DBX__A20501_TICKET_FORMAT_OFFSET] = static_cast<uint8_t>(k.format - 2);
  rec[DBX__A20501_TICKET_SPRACHE_OFFSET] = static_cast<uint8_t>(k.sprache);
  rec[DBX__A20501_TICKET_GEHEND_OFFSET] = static_cast<uint8_t>(k.gehend);
  rec[DBX__A20501_TICKET_KOMMEND_OFFSET] = static_cast<uint8_t>(k.kommend);
  rec[DBX__A20501_UNTERDR_BILLIG_OFFSET] = k.untbilliggsp != VS_KTOUNTGSP_NEIN ? 1 : 0;
  rec[DBX__A20501_UNTERDR_AMTSRNR_OFFSET] =
      static_cast<uint8_t>(((static_cast<uint32_t>(k.untalnrprivat) & 0xf) << 4) | (static_cast<uint32_t>(k.untalnrdienst) & 0xf));
  rec[DBX__A20501_ZEIT_ZAEHLUNG_OFFSET] = static_cast<uint8_t>(k.zeitzaehlung);
  rec[DBX__A20501_NACHVERBUNDEN_OFFSET] = static_cast<uint8_t>(k.nachverbuchen);
}

// The number part of a group-1 number key: the text, zero-filled, in the key's byte order.
using AccountsPlanNumber = std::array<uint8_t, DBX__A09201_RNR_LENGTH>;

AccountsPlanNumber accounts_plan_number_of(const vs_ktonr_t& number) {
  AccountsPlanNumber n{};
  std::memcpy(n.data(), number.ktonr, strnlen(number.ktonr, std::min(n.size(), sizeof number.ktonr)));
  return n;
}

// A number of the plan with its record's owner kind.
struct AccountsPlanEntry {
  AccountsPlanNumber number;
  uint8_t kind;
  bool operator<(const AccountsPlanEntry& o) const { return number < o.number; }
};

// Which of a batch's account numbers stand in the numbering plan (group 1), learnt from a few
// key-order downloads of number records: an account whose number the plan lacks (most of them)
// then costs no read of its own, where a point read of a missing number is the dearest read of
// all. `wanted` is sorted and distinct; the numbers found go into `present` in the same order.
uint32_t accounts_plan_numbers_present(const std::vector<AccountsPlanNumber>& wanted, std::vector<AccountsPlanEntry>& present) {
  constexpr int32_t kWindow = 32;
  constexpr size_t kRec = DBX__R09201_RNR_SIZE;
  std::vector<uint8_t> list(12 + kWindow * kRec);
  // Every group-1 number from the last download's start up to `seen` is known.
  AccountsPlanNumber seen{};
  bool known = false, to_end = false;
  for (const AccountsPlanNumber& n : wanted) {
    if (to_end || (known && n <= seen)) continue;
    // The download lists the keys after its start key: start at the greatest key below n.
    uint8_t start[DBX__C09201_RNR_LENGTH];
    std::memset(start, 0, sizeof start);
    start[0] = 1;
    std::memcpy(start + 1, n.data(), n.size());
    size_t last = n.size();
    while (last > 0 && start[last] == 0) --last;
    if (last == 0) continue;  // an empty number is in no plan
    --start[last];
    std::memset(start + last + 1, 0xff, sizeof start - last - 1);
    std::fill(list.begin(), list.end(), 0);
    platform::put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    uint32_t res = dbv092__01_dld_get_all_rnr(start, list.data(), kWindow, 1, kfgr::client());
    if (res == DBV_NOT_FOUND) {
      to_end = true;
      continue;
    }
    if (res != DBV_OK) return res;
    const uint32_t got = std::min<uint32_t>(get_u32(list.data(), 4), kWindow);
    to_end = got < static_cast<uint32_t>(kWindow);
    for (uint32_t i = 0; i < got; ++i) {
      const uint8_t* rec = list.data() + 12 + i * kRec;
      if (rec[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] != 1) {
        to_end = true;
        break;
      }
      std::memcpy(seen.data(), rec + DBX__A09201_RNR_OFFSET, seen.size());
      present.push_back({seen, rec[DBX__A09201_RNR_BEW_ERG_OFFSET]});
    }
    known = true;
  }
  return DBV_OK;
}

// The name of the terminal that owns an account's number (left empty when none does); `plan`,
// when given, holds the batch's numbers that exist with their owner kinds, so a number outside
// it needs no lookup and a key's number is looked up on its key alone.
void accounts_owner_name_of(vs_gebkto_t& k, const std::vector<AccountsPlanEntry>* plan) {
  if (strnlen(k.ktonr.ktonr, 7) > 4) return;
  if (!plan) {
    auto name = kfgr_rnr_username_get(k.ktonr.ktonr);
    if (name.ok) k.egname = name.value;
    return;
  }
  const AccountsPlanEntry wanted{accounts_plan_number_of(k.ktonr), 0};
  const auto at = std::lower_bound(plan->begin(), plan->end(), wanted);
  if (at == plan->end() || at->number != wanted.number) return;
  auto name = kfgr_rnr_username_get(k.ktonr.ktonr, at->kind);
  if (name.ok) k.egname = name.value;
}

vs_gebkto_t convert(const Account& rec, const std::vector<AccountsPlanEntry>* plan = nullptr) {
  vs_gebkto_t k{};
  uint32_t kto = get_u32(rec, DBX__A20501_KONTO_NR_OFFSET);
  k.ktoid = kto;
  kfgr_digits_unpack(kto, k.ktonr.ktonr);
  kfgr_digits_unpack(get_u32(rec, DBX__A20501_KST_NR_OFFSET), k.kstnr.kstnr);
  accounts_owner_name_of(k, plan);
  k.kurvennr = static_cast<vs_kurve_t>(rec[DBX__A20501_ZUSCHLAGSKURVE_OFFSET] + 2);
  k.format = static_cast<vs_ezformat_t>(rec[DBX__A20501_TICKET_FORMAT_OFFSET] + 2);
  k.sprache = static_cast<vs_language_t>(rec[DBX__A20501_TICKET_SPRACHE_OFFSET]);
  k.gehend = static_cast<vs_bool_t>(rec[DBX__A20501_TICKET_GEHEND_OFFSET]);
  k.kommend = static_cast<vs_bool_t>(rec[DBX__A20501_TICKET_KOMMEND_OFFSET]);
  k.untbilliggsp = rec[DBX__A20501_UNTERDR_BILLIG_OFFSET] ? VS_KTOUNTGSP_JA : VS_KTOUNTGSP_NEIN;
  uint8_t sup = rec[DBX__A20501_UNTERDR_AMTSRNR_OFFSET];
  k.untalnrdienst = static_cast<vs_ktountamt_t>(sup & 0xf);
  k.untalnrprivat = static_cast<vs_ktountamt_t>(sup >> 4);
  k.zeitzaehlung = static_cast<vs_bool_t>(rec[DBX__A20501_ZEIT_ZAEHLUNG_OFFSET]);
  k.nachverbuchen = static_cast<vs_bool_t>(rec[DBX__A20501_NACHVERBUNDEN_OFFSET]);
  return k;
}

kfgr_result_t<vs_gebkto_t> read_account(uint32_t kst, uint32_t kto) {
  kfgr_result_t<vs_gebkto_t> r;
  Key key = key_of(kst, kto);
  Account rec = {};
  if (dbv205__01_get_konto(key.bytes, rec, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = convert(rec);
  return r;
}

const uint8_t kSystemKey[2] = {1, 0};

uint32_t account_count(uint16_t* count) {
  uint8_t sonst[DBX__R00114_ANLAGE_SONST_SIZE] = {};
  uint32_t res = dbv001__14_get_anlage_sonst(kSystemKey, sonst, kfgr::client());
  if (res == DBV_OK) *count = get_u16(sonst, DBX__A00114_ANZAHL_KONTEN_OFFSET);
  return res;
}

uint32_t account_count_set(uint16_t count) { return dbv001__14_set_anl_anz_konten(kSystemKey, &count, kfgr::client()); }

// Search cursor: start flag, last account number, last cost-centre number.
struct Cursor {
  uint32_t start;
  uint32_t konto_nr;
  uint32_t kst_nr;
};
Cursor g_cursor;

char yes_no(uint32_t v) { return v ? 'J' : 'N'; }
char suppression_char(uint32_t v) { return v == VS_KTOUNTAMT_VOLL ? 'J' : v == VS_KTOUNTAMT_TEIL ? 'T' : 'N'; }
vs_ktountamt_t suppression_of(uint8_t c) {
  return c == 'J' ? VS_KTOUNTAMT_VOLL : c == 'T' ? VS_KTOUNTAMT_TEIL : VS_KTOUNTAMT_NEIN;
}

vs_language_t language_of_country(uint32_t country) {
  switch (country) {
    case 1: case 3: case 11: return static_cast<vs_language_t>(1);
    case 4: return static_cast<vs_language_t>(5);
    case 5: case 8: return static_cast<vs_language_t>(3);
    case 6: return static_cast<vs_language_t>(4);
    case 7: return static_cast<vs_language_t>(9);
    case 9: return static_cast<vs_language_t>(7);
    case 12: return static_cast<vs_language_t>(6);
    case 14: return static_cast<vs_language_t>(8);
    case 24: return static_cast<vs_language_t>(10);
    default: return static_cast<vs_language_t>(2);
  }
}

}  // namespace

kfgr_result_t<vs_gebkto_t> kfgr__vs_gebkto_create(vs_gebkto_t gebkto) {
  kfgr_result_t<vs_gebkto_t> r;
  Digits kto = digits_of(gebkto.ktonr.ktonr);
  if (!numbers_valid(gebkto) || kfgr_str_to_uint(16, static_cast<uint32_t>(strnlen(kto.text, 6)), kto.text) == 0 ||
      !curve_and_format_valid(gebkto))
    return kfgr_status_set_error(r, kBadInput), r;
  Account rec;
  build(gebkto, rec);
  Key key = key_of(get_u32(rec, DBX__A20501_KST_NR_OFFSET), get_u32(rec, DBX__A20501_KONTO_NR_OFFSET));
  Account found = {};
  if (dbv205__01_get_konto(key.bytes, found, kfgr::client()) == DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  uint16_t count = 0;
  if (account_count(&count) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  if (count >= kMaxAccounts) return kfgr_status_set_error(r, kMaximum), r;
  kfgr_transaction tx;
  if (!tx.active()) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  if (dbv205__01_crt_konto(rec, kfgr::client()) != DBV_OK || account_count_set(static_cast<uint16_t>(count + 1)) != DBV_OK ||
      tx.commit() != DBV_OK)
    return kfgr_status_set_error(r, kViewFailed), r;
  r.value = gebkto;
  r.value.ktoid = get_u32(rec, DBX__A20501_KONTO_NR_OFFSET);
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_gebkto_delete(vs_gebkto_t gebkto) {
  kfgr_result_t<vs_bool_t> r;
  uint32_t kto = gebkto.ktoid;
  kfgr_transaction tx;
  if (!tx.active()) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  if (dbv205__02_del_konto_nr(&kto, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  uint16_t count = 0;
  if (account_count(&count) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  if (count > 0 && account_count_set(static_cast<uint16_t>(count - 1)) != DBV_OK)
    return kfgr_status_set_error(r, kViewFailed), r;
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_gebkto_t> kfgr__vs_gebkto_get(vs_gebkto_t gebkto) {
  if (!numbers_valid(gebkto)) {
    kfgr_result_t<vs_gebkto_t> r;
    return kfgr_status_set_error(r, kBadInput), r;
  }
  return read_account(kfgr_digits_pack(digits_of(gebkto.kstnr.kstnr).text),
                      kfgr_digits_pack(digits_of(gebkto.ktonr.ktonr).text));
}

kfgr_result_t<vs_bool_t> kfgr__vs_gebkto_set(vs_gebkto_t gebkto) {
  kfgr_result_t<vs_bool_t> r;
  if (!numbers_valid(gebkto)) return kfgr_status_set_error(r, kBadInput), r;
  Account rec;
  build(gebkto, rec);
  uint32_t kst = get_u32(rec, DBX__A20501_KST_NR_OFFSET), kto = get_u32(rec, DBX__A20501_KONTO_NR_OFFSET);
  Key key = key_of(kst, kto);
  Account stored = {};
  bool renumber = kto != gebkto.ktoid || dbv205__01_get_konto(key.bytes, stored, kfgr::client()) != DBV_OK;
  if (renumber) {
    // A new account or cost-centre number: the stored account is rewritten under its new key in
    // one write, so that a refused change leaves it as it was.
    Digits number = digits_of(gebkto.ktonr.ktonr);
    if (kfgr_str_to_uint(16, static_cast<uint32_t>(strnlen(number.text, 6)), number.text) == 0)
      return kfgr_status_set_error(r, kBadInput), r;
    uint32_t old = gebkto.ktoid;
    if (dbv205__02_get_konto_nr(&old, stored, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
    Account other = {};
    if (kto != old && dbv205__02_get_konto_nr(&kto, other, kfgr::client()) == DBV_OK)
      return kfgr_status_set_error(r, kViewFailed), r;
    key = key_of(get_u32(stored, DBX__A20501_KST_NR_OFFSET), old);
  }
  if (!curve_and_format_valid(gebkto)) return kfgr_status_set_error(r, kBadInput), r;
  if (dbv205__01_set_konto(key.bytes, rec, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_cookie_t> kfgr__vs_gebktosearch_begin() {
  kfgr_result_t<vs_cookie_t> r;
  g_cursor = {1, 0, 0};
  r.value.cookie.cookie_len = sizeof(g_cursor);
  r.value.cookie.cookie_val = reinterpret_cast<char*>(&g_cursor);
  return r;
}

kfgr_result_t<vs_gebktosearchlistinfo_t> kfgr__vs_gebktosearch_next(vs_cookie_t cookie, unsigned int value) {
  static vs_gebkto_t list[kMaxBatch];
  kfgr_result_t<vs_gebktosearchlistinfo_t> r;
  r.value.gebktolist.vs_gebktolist_t_val = list;
  if (cookie.cookie.cookie_val == nullptr || cookie.cookie.cookie_len != sizeof(Cursor))
    return kfgr_status_set_error(r, kProgramError), r;
  Cursor cursor;
  std::memcpy(&cursor, cookie.cookie.cookie_val, sizeof(cursor));
  uint32_t want = value > kMaxBatch ? kMaxBatch : value;
  if (want == 0) want = 1;
  std::vector<uint8_t> block(sizeof(dbv_list_t) + want * kAccount);
  int16_t size = static_cast<int16_t>(block.size());
  std::memcpy(block.data(), &size, 2);
  uint32_t after = cursor.konto_nr;
  uint32_t res = dbv205__01_dld_konto_by_nr(&after, block.data(), static_cast<int32_t>(want), cursor.start ? 0 : 1,
                                            kfgr::client());
  uint32_t got = res == DBV_OK ? get_u32(block.data(), 4) : 0;
  if (got == 0) {
    r.value.cookie.cookie.cookie_len = 0;
    r.value.cookie.cookie.cookie_val = nullptr;
    return r;
  }
  got = std::min(got, want);
  // The batch's short numbers, looked up in the plan together.
  std::vector<AccountsPlanNumber> wanted;
  std::vector<AccountsPlanEntry> plan;
  for (uint32_t i = 0; i < got; ++i) {
    vs_ktonr_t number{};
    kfgr_digits_unpack(get_u32(block.data() + sizeof(dbv_list_t) + i * kAccount, DBX__A20501_KONTO_NR_OFFSET),
                       number.ktonr);
    if (strnlen(number.ktonr, 7) <= 4) wanted.push_back(accounts_plan_number_of(number));
  }
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  // Should the downloads fail, each number is looked up on its own, as a single read does.
  const bool planned = accounts_plan_numbers_present(wanted, plan) == DBV_OK;
  uint32_t n = 0;
  for (uint32_t i = 0; i < got; ++i) {
    const uint8_t* rec = block.data() + sizeof(dbv_list_t) + i * kAccount;
    g_cursor = {0, get_u32(rec, DBX__A20501_KONTO_NR_OFFSET), get_u32(rec, DBX__A20501_KST_NR_OFFSET)};
    Account a;
    std::memcpy(a, rec, kAccount);
    list[n++] = convert(a, planned ? &plan : nullptr);
  }
  r.value.cookie.cookie.cookie_len = sizeof(g_cursor);
  r.value.cookie.cookie.cookie_val = reinterpret_cast<char*>(&g_cursor);
  r.value.n = n;
  r.value.gebktolist.vs_gebktolist_t_len = n;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_gebktostandard_set(vs_gebktodef_t gebktodef) {
  kfgr_result_t<vs_bool_t> r;
  if (gebktodef.pintyp < 1 || gebktodef.pintyp > 4) return kfgr_status_set_error(r, kBadInput), r;
  uint16_t number = kStandardRecords[gebktodef.pintyp - 1];
  uint8_t d[KFGR_GP_DATA_SIZE];
  if (kfgr_gp_read(number, d) != 0) return kfgr_status_set_error(r, kViewFailed), r;
  const vs_gebkto_t& k = gebktodef.ktopar;
  if (!curve_and_format_valid(k)) return kfgr_status_set_error(r, kBadInput), r;
  char kst[6];
  kfgr_rnr6_pad(kst, digits_of(k.kstnr.kstnr).text);
  std::memcpy(d + 10, kst, 6);
  d[16] = static_cast<uint8_t>(kfgr_digit_char(k.kurvennr - 2));
  d[17] = static_cast<uint8_t>(kfgr_digit_char(k.format - 2));
  d[18] = static_cast<uint8_t>(kfgr_digit_char(static_cast<uint32_t>(k.sprache) % 10));
  d[19] = yes_no(k.gehend);
  d[20] = yes_no(k.kommend);
  d[21] = k.untbilliggsp == VS_KTOUNTGSP_JA ? 'J' : 'N';
  d[22] = suppression_char(k.untalnrdienst);
  d[23] = yes_no(k.zeitzaehlung);
  d[24] = yes_no(k.nachverbuchen);
  d[25] = suppression_char(k.untalnrprivat);
  if (kfgr_gp_write(number, d) != 0) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_gebktodeflist_t> kfgr__vs_gebktostandardlist_get() {
  static vs_gebktodef_t list[4];
  kfgr_result_t<vs_gebktodeflist_t> r;
  for (uint32_t i = 0; i < 4; ++i) {
    uint8_t d[KFGR_GP_DATA_SIZE];
    if (kfgr_gp_read(kStandardRecords[i], d) != 0) return kfgr_status_set_error(r, kViewFailed), r;
    vs_gebktodef_t& e = list[i];
    e = {};
    e.pintyp = static_cast<vs_pintyp_t>(i + 1);
    vs_gebkto_t& k = e.ktopar;
    size_t n = 0;
    for (size_t p = 10; p < 16; ++p)
      if (d[p] != ' ' && d[p] != 0) k.kstnr.kstnr[n++] = static_cast<char>(d[p]);
    int curve = kfgr_hexdigit_value(static_cast<char>(d[16]), 16), format = kfgr_hexdigit_value(static_cast<char>(d[17]), 16);
    k.kurvennr = static_cast<vs_kurve_t>((curve < 0 ? 0 : curve) + 2);
    k.format = static_cast<vs_ezformat_t>((format < 0 ? 0 : format) + 2);
    k.sprache = static_cast<vs_language_t>(d[18] >= '0' && d[18] <= '9' ? d[18] - '0' : 0);
    k.gehend = d[19] == 'J' ? vs_bool_true : vs_bool_false;
    k.kommend = d[20] == 'J' ? vs_bool_true : vs_bool_false;
    k.untbilliggsp = d[21] == 'J' ? VS_KTOUNTGSP_JA : VS_KTOUNTGSP_NEIN;
    k.untalnrdienst = suppression_of(d[22]);
    k.zeitzaehlung = d[23] == 'J' ? vs_bool_true : vs_bool_false;
    k.nachverbuchen = d[24] == 'J' ? vs_bool_true : vs_bool_false;
    k.untalnrprivat = suppression_of(d[25]);
  }
  r.value.vs_gebktodeflist_t_len = 4;
  r.value.vs_gebktodeflist_t_val = list;
  return r;
}

kfgr_result_t<vs_gebktodeflist_t> kfgr__vs_gebktostandardlist_default() {
  static vs_gebktodef_t list[4];
  kfgr_result_t<vs_gebktodeflist_t> r;
  const kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
  static const uint8_t kZero[kImageCountry + 1] = {};
  const uint8_t* b = image ? image->bytes : kZero;
  for (uint32_t i = 0; i < 4; ++i) {
    const uint8_t* s = b + kImageStandard + i * kImageStandardSize;
    vs_gebktodef_t& e = list[i];
    e = {};
    e.pintyp = static_cast<vs_pintyp_t>(i + 1);
    vs_gebkto_t& k = e.ktopar;
    std::memcpy(k.ktonr.ktonr, s, 6);
    std::memcpy(k.kstnr.kstnr, s + 6, 6);
    k.kurvennr = static_cast<vs_kurve_t>(s[12] + 2);
    k.format = static_cast<vs_ezformat_t>(s[13] + 2);
    k.gehend = s[14] ? vs_bool_true : vs_bool_false;
    k.kommend = s[15] ? vs_bool_true : vs_bool_false;
    k.untbilliggsp = s[16] ? VS_KTOUNTGSP_JA : VS_KTOUNTGSP_NEIN;
    k.untalnrdienst = s[17] ? VS_KTOUNTAMT_VOLL : VS_KTOUNTAMT_NEIN;
    k.untalnrprivat = s[17] ? VS_KTOUNTAMT_NONE : VS_KTOUNTAMT_TEIL;
    k.zeitzaehlung = s[18] ? vs_bool_true : vs_bool_false;
    k.nachverbuchen = s[19] ? vs_bool_true : vs_bool_false;
    k.sprache = language_of_country(b[kImageCountry]);
  }
  r.value.vs_gebktodeflist_t_len = 4;
  r.value.vs_gebktodeflist_t_val = list;
  return r;
}
