// The system's identity in a private corporate network (a short number and a name) and its VPN
// destinations. A destination is kept like a telephone-book entry: call-number records of kinds
// 1, 7 and 6 for the VPN number (VPN id followed by the dialled digits), a name, and the external
// destination (number and one extension digit) reached over a seizure code.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"
#include "records.h"
#include "recstore/user_functions.h"

namespace {

using namespace ::kfgr::codes;
using platform::get_u32;
using platform::put_u32;

// The get, set and delete routines for the system's identity all use this one key, so they work on
// the same single record.
constexpr uint16_t kVpnSystemKey = 1;
// Size of the static array in the list getter, and the number at which that getter stops asking
// the book for more.
constexpr uint32_t kMaxDestinations = 50;
// create_kind writes this value into each new record, and book_search drops entries that carry a
// different one.
constexpr uint8_t kVpnResult = 10;
// Creation and change follow this order; delete_destination has its own, with kind 1 last.
constexpr uint8_t kVpnKinds[3] = {1, 7, 6};
// Telephone-book statuses.
constexpr uint32_t kBookFailed = 3, kNoId = 7, kNumberConflict = 8, kDeleteFailed = 10;
// entry_of combines these bits in tbemask; the name bit goes in only when there is a name.
constexpr uint32_t kMaskName = 0x2, kMaskBelkz = 0x80, kMaskGroup = 0x1000;

// Reads fixed-width text that may fill its whole field without a closing zero: strnlen stops at n,
// so a full four-byte field gives four characters and nothing beyond it is read.
std::string field(const char* text, size_t n) { return std::string(text, strnlen(text, n)); }

// One VPN destination as the book holds it.
struct VpnDestination {
  std::string number;  // VPN id and dialled digits
  // book_search keeps this at number.size() or less, which vpn_to_info needs when it splits the
  // number here.
  size_t id_digits = 0;
  std::string digits;  // external destination, extension digit included
  // How many of the last characters of digits form the extension; book_search keeps it at
  // digits.size() or less.
  size_t extension = 0;
  std::string belkz;
  std::string name;
};

// Up to `wanted` destinations of kind 1 after `after` (exact: the one with that number).
uint32_t book_search(const std::string& after, uint32_t wanted, std::vector<VpnDestination>& out) {
  // The request holds the wanted count in its first four bytes, then up to nine characters of the
  // number, and kind 1 and the result value at bytes 20 and 21. The other bytes stay zero.
  uint8_t in[24] = {};
  put_u32(in, 0, wanted);
  std::memcpy(in + 4, after.data(), std::min<size_t>(after.size(), 9));
  in[20] = 1;
  in[21] = kVpnResult;
  std::vector<uint8_t> a(RECSTORE_UF_OUTPUT_ROOM, 0);
  // Goes in as the size of the request and is read after the call as the length of the reply.
  uint32_t length = sizeof(in);
  if (dbv__user_function(kfgr::client(), RECSTORE_UF_LIST_NUMBERS, in, a.data(), &length) != DBV_OK || length < 4)
    return kBookFailed;
  // The count comes from the reply, so it is capped before it drives the loop and the entry
  // pointer.
  uint32_t got = std::min<uint32_t>(get_u32(a.data(), UF5_COUNT), UF5_MAX_ENTRIES);
  for (uint32_t i = 0; i < got; ++i) {
    const uint8_t* en = a.data() + UF5_ENTRIES + i * UF5_ENTRY;
    const uint8_t* rnr = en + UF5_E_RNR;
    if (rnr[DBX__A09201_RNR_BEW_ERG_OFFSET] != kVpnResult) continue;
    VpnDestination d;
    // Bit 4 tells that a name is present and bit 2 an external destination. An entry without them
    // is still returned, with those strings empty.
    uint32_t flags = get_u32(en, UF5_E_FLAGS);
    d.number = field(reinterpret_cast<const char*>(rnr + DBX__A09201_RNR_OFFSET), 9);
    // A count beyond the number's length would make substr in vpn_to_info throw, so a stored 4
    // with the number "12" becomes 2.
    d.id_digits = std::min<size_t>(rnr[DBX__A09201_ANZ_VPN_DIGITS_OFFSET], d.number.size());
    d.extension = rnr[DBX__A09201_ANZ_DURCHWAHL_OFFSET];
    if (flags & 4) d.name = field(reinterpret_cast<const char*>(en + UF5_E_TBUCH + DBX__A09101_TB_NAME_OFFSET), 16);
    if (flags & 2) {
      d.digits = field(reinterpret_cast<const char*>(en + UF5_E_EXT_ZIEL + DBX__A09301_ZIEL_RNR_OFFSET), 25);
      d.belkz = field(reinterpret_cast<const char*>(en + UF5_E_EXT_ZIEL + DBX__A09301_BELKZ_OFFSET), 4);
    }
    // Must follow the reading of digits. Without an external destination digits is empty and the
    // extension falls to 0, so the subtraction in vpn_to_info cannot wrap.
    d.extension = std::min(d.extension, d.digits.size());
    out.push_back(d);
  }
  return 0;
}

// Undoes the joining done on creation. Number "9912" with two id digits gives id "99" and dialled
// "12"; digits "0891235" with one extension digit gives number "089123" and extension "5". The
// result starts zeroed, so short texts end in zeros.
vs_vpnzielinfo_t vpn_to_info(const VpnDestination& d) {
  vs_vpnzielinfo_t v{};
  std::memcpy(v.vpnid.tlnrnr, d.number.data(), std::min<size_t>(d.id_digits, 4));
  std::string rest = d.number.substr(d.id_digits);
  std::memcpy(v.vpnwahl.tlnrnr, rest.data(), std::min<size_t>(rest.size(), 4));
  std::memcpy(v.vpnname.tlnname, d.name.data(), std::min<size_t>(d.name.size(), 16));
  std::memcpy(v.belegung.tlnrnr, d.belkz.data(), std::min<size_t>(d.belkz.size(), 4));
  size_t keep = d.digits.size() - d.extension;
  std::memcpy(v.rnr.tbedialnr, d.digits.data(), std::min<size_t>(keep, 24));
  std::memcpy(v.dw1.tlnrnr, d.digits.data() + keep, std::min<size_t>(d.extension, 4));
  return v;
}

// The book key of a destination: id and dialled digits joined and cut to seven characters, so
// "1234" and "5678" give "1234567". Create, set and delete all build it here and so reach the same
// records.
std::string vpn_number(const vs_tlnrnr_t& id, const vs_tlnrnr_t& dialled) {
  return (field(id.tlnrnr, 4) + field(dialled.tlnrnr, 4)).substr(0, 7);
}

// The destination of a VPN number: 0, 3 when the book cannot be asked, 8 when there is none.
uint32_t find(const std::string& number, VpnDestination& d) {
  std::vector<VpnDestination> found;
  if (book_search(number, 1, found)) return kBookFailed;
  // The search result is compared in full, so an entry with another number is not taken for the
  // wanted one.
  if (found.empty() || found[0].number != number) return kNumberConflict;
  d = found[0];
  return 0;
}

// The seizure code must lead to a trunk group or route.
uint32_t check_belkz(const vs_vpnzielinfo_t& v) {
  kfgr_name_find_req_t req{};
  req.kind = 2;
  req.group = 1;
  std::memcpy(req.digits, v.belegung.tlnrnr, strnlen(v.belegung.tlnrnr, 4));
  kfgr_name_owner_t owner{};
  // The finder's status is handed on as it is: 0 lets the caller go on, any other value becomes
  // the caller's error.
  return kfgr_name_find(req, owner);
}

// Turns a destination into the telephone-book form that the name and destination routines take.
// The VPN number goes into tbekw and the record kind into tbezifbwgrp.
vs_tbeinfo_t entry_of(const vs_vpnzielinfo_t& v, const std::string& number, uint8_t kind) {
  vs_tbeinfo_t e{};
  e.tbemask = kMaskGroup | kMaskBelkz | (strnlen(v.vpnname.tlnname, 16) ? kMaskName : 0);
  e.tbetype = static_cast<vs_tbetype_t>(10);
  std::memcpy(e.tbename.tbename, v.vpnname.tlnname, strnlen(v.vpnname.tlnname, 16));
  // Only one extension digit is taken: "089123" with extension "5" is stored as "0891235".
  std::string digits = field(v.rnr.tbedialnr, 24) + field(v.dw1.tlnrnr, 1);
  std::memcpy(e.tbedialnr.tbedialnr, digits.data(), std::min<size_t>(digits.size(), 24));
  std::memcpy(e.tbebelkz.tlnrnr, v.belegung.tlnrnr, strnlen(v.belegung.tlnrnr, 4));
  e.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(kind);
  std::memcpy(e.tbekw.kw, number.data(), std::min<size_t>(number.size(), 7));
  return e;
}

// Makes one of the three records of a destination. The number is checked before an id is taken, so
// a refused number uses up none.
uint32_t create_kind(const vs_vpnzielinfo_t& v, const std::string& number, uint8_t kind) {
  vs_tbeinfo_t e = entry_of(v, number, kind);
  if (uint32_t st = kfgr_name_rnr_check(e)) return st;
  uint32_t id = 0;
  if (kfgr_freie_nummer_take(KFGR_IDKIND_LONG, &id) != 0) return kNoId;
  uint8_t rec[DBX__R09201_RNR_SIZE] = {};
  put_u32(rec, DBX__A09201_ID_OFFSET, id);
  std::memcpy(rec + DBX__A09201_RNR_OFFSET, number.data(), number.size());
  rec[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] = kind;
  rec[DBX__A09201_GESPRAECHS_ART_OFFSET] = 22;
  rec[DBX__A09201_SPERRE_OFFSET] = 15;
  rec[DBX__A09201_ANZ_DURCHWAHL_OFFSET] = static_cast<uint8_t>(strnlen(v.dw1.tlnrnr, 1));
  // This count lets book_search find the border between id and dialled digits again, since the
  // record holds them as one string.
  rec[DBX__A09201_ANZ_VPN_DIGITS_OFFSET] = static_cast<uint8_t>(std::min<size_t>(strnlen(v.vpnid.tlnrnr, 4), number.size()));
  rec[DBX__A09201_RNR_BEW_ERG_OFFSET] = kVpnResult;
  if (dbv092__01_crt_rnr(rec, kfgr::client()) != DBV_OK) return kBookFailed;
  // Runs for each kind with the same name and destination; only the kind in the entry differs.
  return kfgr_name_entry_set(e);
}

// Kind 1 goes last. It is the kind that book_search asks for and the only one that must exist.
uint32_t delete_destination(const VpnDestination& d) {
  for (uint8_t kind : {uint8_t{7}, uint8_t{6}, uint8_t{1}}) {
    char digits[9] = {};
    std::memcpy(digits, d.number.data(), std::min<size_t>(d.number.size(), 9));
    kfgr::rec::RnrKey key(kind, digits);
    uint8_t rec[DBX__R09201_RNR_SIZE];
    // The record is read before it is deleted because its id has to go back to the pool of free
    // ids.
    uint32_t res = dbv092__01_get_rnr(key.bytes, rec, kfgr::client());
    // A missing record of kind 7 or 6 is passed over; a missing kind 1 ends in kDeleteFailed.
    if (res == DBV_NOT_FOUND && kind != 1) continue;
    if (res != DBV_OK || dbv092__01_del_rnr(key.bytes, kfgr::client()) != DBV_OK) return kDeleteFailed;
    kfgr_freie_nummer_put(KFGR_IDKIND_LONG, get_u32(rec, DBX__A09201_ID_OFFSET));
  }
  // The name goes with the destination, so that neither is left behind.
  kfgr_extziel_key_t key{};
  std::memcpy(key.digits, d.digits.data(), std::min<size_t>(d.digits.size(), 24));
  std::memcpy(key.belkz, d.belkz.data(), std::min<size_t>(d.belkz.size(), 4));
  uint32_t st = kfgr_name_delete(key);
  // Statuses 4 and 6 of the name deletion count as success here; other non-zero values go back to
  // the caller.
  return st == 0 || st == 4 || st == 6 ? 0 : st;
}

template <class R>
bool vpn_begin(kfgr_transaction& tx, R& r) {
  if (tx.active()) return true;
  // On false the error is already in r, so callers return r at once.
  kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
  return false;
}

}  // namespace

kfgr_result_t<vs_vpninfo_t> kfgr__vs_vpn_get() {
  kfgr_result_t<vs_vpninfo_t> r;
  uint16_t key = kVpnSystemKey;
  uint8_t rec[DBX__R00115_ANLAGE_VPN_SIZE];
  // The comma expression first sets the error in r and then returns r; the same form is used
  // throughout.
  if (dbv001__15_get_anlage_vpn(&key, rec, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  std::memcpy(r.value.vpnid.tlnrnr, rec + DBX__A00115_VPN_PINX_NR_OFFSET, 4);
  std::memcpy(r.value.vpnname.tlnname, rec + DBX__A00115_VPN_NAME_IM_NETZ_OFFSET, 16);
  return r;
}

// Reads the record, changes three fields and writes it back, so its other contents are kept.
kfgr_result_t<vs_bool_t> kfgr__vs_vpn_set(vs_vpninfo_t vpninfo) {
  kfgr_result_t<vs_bool_t> r;
  uint16_t key = kVpnSystemKey;
  uint8_t rec[DBX__R00115_ANLAGE_VPN_SIZE];
  if (dbv001__15_get_anlage_vpn(&key, rec, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  // The field is cleared first, or a shorter id would keep the tail of the old one: "45" over
  // "123" would read "453".
  std::memset(rec + DBX__A00115_VPN_PINX_NR_OFFSET, 0, DBX__A00115_VPN_PINX_NR_LENGTH);
  std::memcpy(rec + DBX__A00115_VPN_PINX_NR_OFFSET, vpninfo.vpnid.tlnrnr, strnlen(vpninfo.vpnid.tlnrnr, 3));
  rec[DBX__A00115_VPN_ANL_IM_NETZ_OFFSET] = 1;
  std::memset(rec + DBX__A00115_VPN_NAME_IM_NETZ_OFFSET, 0, DBX__A00115_VPN_NAME_IM_NETZ_LENGTH);
  std::memcpy(rec + DBX__A00115_VPN_NAME_IM_NETZ_OFFSET, vpninfo.vpnname.tlnname, strnlen(vpninfo.vpnname.tlnname, 15));
  if (dbv001__15_set_anlage_vpn(&key, rec, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}

// The record itself stays; only the three fields written by the set routine are cleared.
kfgr_result_t<vs_bool_t> kfgr__vs_vpn_delete() {
  kfgr_result_t<vs_bool_t> r;
  uint16_t key = kVpnSystemKey;
  uint8_t rec[DBX__R00115_ANLAGE_VPN_SIZE];
  if (dbv001__15_get_anlage_vpn(&key, rec, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  std::memset(rec + DBX__A00115_VPN_PINX_NR_OFFSET, 0, DBX__A00115_VPN_PINX_NR_LENGTH);
  std::memset(rec + DBX__A00115_VPN_NAME_IM_NETZ_OFFSET, 0, DBX__A00115_VPN_NAME_IM_NETZ_LENGTH);
  rec[DBX__A00115_VPN_ANL_IM_NETZ_OFFSET] = 0;
  if (dbv001__15_set_anlage_vpn(&key, rec, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_vpnzielinfolist_t> kfgr__vs_vpnzielinfolist_get() {
  // The result points into this static array, so the caller must use it before the next call
  // overwrites it, and must not free it.
  static vs_vpnzielinfo_t list[kMaxDestinations];
  kfgr_result_t<vs_vpnzielinfolist_t> r;
  std::memset(list, 0, sizeof(list));
  r.value.vs_vpnzielinfolist_t_val = list;
  std::vector<VpnDestination> found;
  std::string after;
  while (found.size() < kMaxDestinations) {
    size_t before = found.size();
    if (book_search(after, UF5_MAX_ENTRIES, found)) return kfgr_status_set_error(r, kBookFailed), r;
    // A round that adds nothing ends the loop; without this test it would ask the same question
    // forever.
    if (found.size() == before) break;
    after = found.back().number;
  }
  uint32_t count = 0;
  // The last round may take found past 50, so the surplus is dropped here.
  for (const VpnDestination& d : found)
    if (count < kMaxDestinations) list[count++] = vpn_to_info(d);
  r.value.vs_vpnzielinfolist_t_len = count;
  return r;
}

// The three number records, the name and the destination are made together or not at all.
kfgr_result_t<vs_bool_t> kfgr__vs_vpnziel_create(vs_vpnzielinfo_t vpnzielinfo) {
  kfgr_result_t<vs_bool_t> r;
  // Checked before the transaction starts, so a bad seizure code is refused without touching the
  // book.
  if (uint32_t st = check_belkz(vpnzielinfo)) return kfgr_status_set_error(r, st), r;
  std::string number = vpn_number(vpnzielinfo.vpnid, vpnzielinfo.vpnwahl);
  kfgr_transaction tx;
  if (!vpn_begin(tx, r)) return r;
  for (uint8_t kind : kVpnKinds)
    if (uint32_t st = create_kind(vpnzielinfo, number, kind)) return kfgr_status_set_error(r, st), r;
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, kBookFailed), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_vpnziel_set(vs_vpnzielinfo_t vpnzielinfo) {
  kfgr_result_t<vs_bool_t> r;
  if (uint32_t st = check_belkz(vpnzielinfo)) return kfgr_status_set_error(r, st), r;
  std::string number = vpn_number(vpnzielinfo.vpnid, vpnzielinfo.vpnwahl);
  VpnDestination d;
  // The VPN number serves as the key here, so this routine changes name, destination and extension
  // but not the number; an unknown number gives 8.
  if (uint32_t st = find(number, d)) return kfgr_status_set_error(r, st), r;
  kfgr_transaction tx;
  if (!vpn_begin(tx, r)) return r;
  // The key is built from the destination as stored, while the entry below carries the new one;
  // both are needed when digits or seizure code change.
  kfgr_extziel_key_t key{};
  std::memcpy(key.digits, d.digits.data(), std::min<size_t>(d.digits.size(), 24));
  std::memcpy(key.belkz, d.belkz.data(), std::min<size_t>(d.belkz.size(), 4));
  vs_tbeinfo_t e = entry_of(vpnzielinfo, number, 1);
  if (uint32_t st = kfgr_extziel_set(e, key)) return kfgr_status_set_error(r, st), r;
  // The extension length is kept in all three records and must agree. Unlike in deletion, a
  // missing record of any kind is an error here.
  for (uint8_t kind : kVpnKinds) {
    char digits[9] = {};
    std::memcpy(digits, number.data(), number.size());
    kfgr::rec::RnrKey rk(kind, digits);
    uint8_t rec[DBX__R09201_RNR_SIZE];
    if (dbv092__01_get_rnr(rk.bytes, rec, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kBookFailed), r;
    rec[DBX__A09201_ANZ_DURCHWAHL_OFFSET] = static_cast<uint8_t>(strnlen(vpnzielinfo.dw1.tlnrnr, 1));
    if (dbv092__01_set_rnr(rk.bytes, rec, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kBookFailed), r;
  }
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, kBookFailed), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_vpnziel_delete(vs_vpnzielidwahl_t vpnzielidwahl) {
  kfgr_result_t<vs_bool_t> r;
  VpnDestination d;
  // The stored destination is fetched first because deletion needs its external digits and seizure
  // code, which the caller does not supply.
  if (uint32_t st = find(vpn_number(vpnzielidwahl.vpnid, vpnzielidwahl.vpnwahl), d)) return kfgr_status_set_error(r, st), r;
  kfgr_transaction tx;
  if (!vpn_begin(tx, r)) return r;
  if (uint32_t st = delete_destination(d)) return kfgr_status_set_error(r, st), r;
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, kDeleteFailed), r;
  r.value = vs_bool_true;
  return r;
}
