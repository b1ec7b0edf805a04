// Least-cost routing: traffic areas of level 2 with their numbers and their one rule, the time
// zones of that rule (three time entries of one start time and day mask, one per provider rank),
// the providers and the holidays.
#include <algorithm>
#include <string>

#include "routing.h"

using namespace ::kfgr::routing;

namespace {

// Limits the entries of one area and sizes the static list that returns them.
constexpr uint32_t kLcrMaxNumbers = 110;
// Counts entries, not time zones: with three entries per zone, 45 entries make 15 zones.
constexpr uint32_t kMaxTimeEntries = 45;
constexpr uint32_t kMaxProviders = 20;
constexpr uint32_t kMaxHolidays = 20;
constexpr uint8_t kLcrGroup = 1;
constexpr size_t kHolidaySize = DBX__R00301_FEIERTAG_SIZE;

// Reads a fixed-width field that may lack a terminating zero: the text ends at the first zero byte
// or after n characters.
std::string lcr_field(const char* text, size_t n) { return std::string(text, strnlen(text, n)); }

// An empty string is refused too; std::all_of alone would accept it.
bool lcr_digits_only(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Key {number (25), group, tenant index} of an area-number entry.
struct EntryKey {
  uint8_t bytes[DBX__C10101_ROUTING_RNR_LENGTH] = {};
  explicit EntryKey(const std::string& number) {
    // At most 24 digits are copied, so byte 24 stays zero as the terminator and the group follows
    // at index 25. For "0049", bytes 0 to 3 hold the digits, 4 to 24 are zero and byte 25 is 1.
    std::memcpy(bytes, number.data(), std::min<size_t>(number.size(), 24));
    bytes[25] = kLcrGroup;
  }
};

// Runs inside the caller's transaction. The entry has to exist before it can be connected to its
// area, and the area must have been created by then.
uint32_t lcr_entry_create(uint32_t area, const std::string& number) {
  uint32_t id = 0;
  if (kfgr_freie_nummer_take(KFGR_IDKIND_LONG, &id) != 0) return kViewFailed;
  uint8_t rec[kEntrySize] = {};
  put_u32(rec, DBX__A10101_ID_OFFSET, id);
  std::memcpy(rec + DBX__A10101_ARS_RNR_OFFSET, number.data(), std::min<size_t>(number.size(), 24));
  rec[DBX__A10101_ZIFF_BEW_GRP_OFFSET] = kLcrGroup;
  rec[DBX__A10101_ARS_STUFE_OFFSET] = kLevelLcr;
  if (dbv101__01_crt_ars_eintrag(rec, kfgr::client()) != DBV_OK) return kViewFailed;
  if (dbv101__01_conn_aeintr_to_averk(&id, &area, kfgr::client()) != DBV_OK) return kViewFailed;
  return 0;
}

// The level-2 entries of an area as their numbers; the view result or 0.
uint32_t area_entries(uint32_t area, std::vector<std::string>& numbers) {
  numbers.clear();
  std::vector<uint32_t> ids;
  // A missing area comes back as the view's status with numbers empty; kfgr__vs_lcrarearnr_delete
  // relies on telling this apart from an area without numbers.
  if (uint32_t res = member_ids(dbv104__03_get_vb_ass_eintrag, area, ids)) return res;
  for (uint32_t id : ids) {
    uint8_t e[kEntrySize];
    if (uint32_t res = dbv101__01_get_ars_eintrag(&id, e, kfgr::client())) return res;
    // Entries of another level are left out, so numbers can be shorter than the id list.
    if (e[DBX__A10101_ARS_STUFE_OFFSET] == kLevelLcr)
      numbers.push_back(lcr_field(reinterpret_cast<const char*>(e + DBX__A10101_ARS_RNR_OFFSET), 25));
  }
  return DBV_OK;
}

// The area's first rule: 0 with its id, 20 when the area or its rule is missing, 11 otherwise.
uint32_t first_rule(uint32_t area, uint32_t& rule) {
  uint8_t a[kAreaSize];
  uint32_t res = dbv104__01_get_ars_verk_bereich(&area, a, kfgr::client());
  if (res != DBV_OK) return res == DBV_NOT_FOUND ? kMissing : kViewFailed;
  std::vector<uint32_t> ids;
  // A failed read of the rule list is reported as kMissing, just like an area without a rule.
  if (member_ids(dbv104__02_get_vb_ass_regel, area, ids) != DBV_OK || ids.empty()) return kMissing;
  rule = ids.back();  // the set keeps the newest first; an area has one rule
  return 0;
}

// One row of a time zone: von is the start time, days the day mask, and rank the index into the
// zone's provider list. Entries of a rule with equal von and days belong to one zone.
struct TimeEntry {
  uint32_t id, von, rank;
  uint8_t days;
};

uint32_t time_entries(uint32_t rule, std::vector<TimeEntry>& out) {
  out.clear();
  std::vector<uint32_t> ids;
  if (uint32_t res = member_ids(dbv102__02_get_regel_ass_zeiten, rule, ids)) return res;
  // The set keeps the newest first, so walking it backward returns the entries in the order they
  // were created.
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    uint8_t z[kTimeSize];
    if (uint32_t res = dbv105__01_get_ars_zeiten(&*it, z, kfgr::client())) return res;
    out.push_back({*it, get_u32(z, DBX__A10501_VON_OFFSET), get_u32(z, DBX__A10501_ARS_PRIORITAET_OFFSET),
                   z[DBX__A10501_TAGE_OFFSET]});
  }
  return DBV_OK;
}

// Unlinks a time entry from its provider and its rule, deletes it and gives its id back.
bool time_entry_delete(uint32_t id) {
  uint32_t res = dbv105__01_disc_azeit_from_aprov(&id, kfgr::client());
  // An entry without a provider is normal, as time_create permits it and deleting a provider
  // leaves such entries behind. A missing link is therefore accepted here and for the rule, while
  // the delete below must succeed.
  if (res != DBV_OK && res != DBV_NOT_CONNECTED && res != DBV_NOT_FOUND) return false;
  res = dbv105__02_disc_azeit_from_aregel(&id, kfgr::client());
  if (res != DBV_OK && res != DBV_NOT_CONNECTED && res != DBV_NOT_FOUND) return false;
  if (dbv105__01_del_ars_zeiten(&id, kfgr::client()) != DBV_OK) return false;
  // The id is given back after the delete, so it can't be reused while the entry still exists.
  id_put(id);
  return true;
}

uint32_t time_create(const vs_lcrtimeinfo_t& info) {
  uint32_t rule = 0;
  if (uint32_t code = first_rule(id_of(info.lcrtimeareaid), rule)) return code;
  std::vector<TimeEntry> entries;
  if (time_entries(rule, entries) != DBV_OK) return kViewFailed;
  // The three new entries must still fit: with 42 present the zone is accepted and makes 45, with
  // 43 it is refused.
  if (entries.size() + 3 > kMaxTimeEntries) return kMaximum;
  // Three entries are written even when fewer providers are given, so that each zone has ranks 0,
  // 1 and 2.
  for (uint32_t rank = 0; rank < 3; ++rank) {
    uint32_t id = 0;
    if (kfgr_freie_nummer_take(KFGR_IDKIND_LONG, &id) != 0) return kBadInput;
    uint8_t z[kTimeSize] = {};
    put_u32(z, DBX__A10501_ID_OFFSET, id);
    put_u32(z, DBX__A10501_VON_OFFSET, info.lcrtime);
    put_u32(z, DBX__A10501_ARS_PRIORITAET_OFFSET, rank);
    z[DBX__A10501_TAGE_OFFSET] = static_cast<uint8_t>(info.lcrvaliddays);
    if (dbv105__01_crt_ars_zeiten(z, kfgr::client()) != DBV_OK) return kViewFailed;
    uint32_t provider = id_of(info.lcrprovidlist[rank]);
    uint8_t p[kProviderSize];
    // Provider id 0 or an unknown provider is no error: the entry is created without a provider. A
    // provider that exists but can't be connected stops the write.
    if (provider != 0 && dbv103__01_get_ars_provider(&provider, p, kfgr::client()) == DBV_OK &&
        dbv105__01_conn_azeit_to_aprov(&id, &provider, kfgr::client()) != DBV_OK)
      return kViewFailed;
    if (dbv105__02_conn_azeit_to_aregel(&id, &rule, kfgr::client()) != DBV_OK) return kViewFailed;
  }
  return 0;
}

uint32_t time_delete(const vs_lcrtimeinfo_t& info) {
  uint32_t rule = 0;
  if (uint32_t code = first_rule(id_of(info.lcrtimeareaid), rule)) return code;
  std::vector<TimeEntry> entries;
  // A rule without any entries gives kMissing, but a rule whose entries don't match returns 0 with
  // nothing deleted.
  if (time_entries(rule, entries) != DBV_OK || entries.empty()) return kMissing;
  // There is no stop at the first match, because a zone consists of several entries with the same
  // start time and day mask.
  for (const TimeEntry& e : entries)
    if (e.von == info.lcrtime && e.days == static_cast<uint8_t>(info.lcrvaliddays) && !time_entry_delete(e.id))
      return kViewFailed;
  return 0;
}

}  // namespace

kfgr_result_t<vs_lcrareaidinfolist_t> kfgr__vs_lcrareaidinfolist_get() {
  // The result points into this static list, so it holds until the next call of the function.
  static vs_lcrareaidinfo_t list[kMaxAreas];
  kfgr_result_t<vs_lcrareaidinfolist_t> r;
  std::vector<vs_lcrareaidinfo_t> areas;
  areas_of_level(kLevelLcr, areas);
  // The copy has no bound of its own and relies on areas_of_level giving at most kMaxAreas areas.
  std::copy(areas.begin(), areas.end(), list);
  r.value.vs_lcrareaidinfolist_t_len = static_cast<u_int>(areas.size());
  r.value.vs_lcrareaidinfolist_t_val = list;
  return r;
}

kfgr_result_t<vs_lcrarearnrinfo_t> kfgr__vs_lcrarearnr_create(vs_lcrarearnrinfo_t info) {
  kfgr_result_t<vs_lcrarearnrinfo_t> r;
  std::string number = lcr_field(info.lcrarearnr.tbedialnr, sizeof(info.lcrarearnr.tbedialnr));
  // The length is checked here because lcr_entry_create would otherwise cut a longer number to 24
  // digits.
  if (!lcr_digits_only(number) || number.size() > 24) return kfgr_status_set_error(r, kBadInput), r;
  uint32_t area = id_of(info.lcrareaid);
  // Area id 0 asks for a new area, so the limit on areas matters in that case alone.
  if (area == 0 && area_count() >= kMaxAreas) return kfgr_status_set_error(r, kMaximum), r;
  // From here on a return without commit gives up the changes made in the transaction, so the
  // error paths need no cleanup of their own.
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  if (area != 0) {
    std::vector<uint32_t> ids;
    uint32_t res = member_ids(dbv104__03_get_vb_ass_eintrag, area, ids);
    if (res != DBV_OK) return kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : kViewFailed), r;
    // Counts the linked entries of all levels, whereas the duplicate check below compares level-2
    // numbers of this area.
    if (ids.size() >= kLcrMaxNumbers) return kfgr_status_set_error(r, kMaximum), r;
    std::vector<std::string> numbers;
    if (area_entries(area, numbers) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
    if (std::find(numbers.begin(), numbers.end(), number) != numbers.end()) return kfgr_status_set_error(r, kExists), r;
  } else {
    // A new area is built in the order area, rule, link between them; the number follows after the
    // branch. Without the rule first_rule would answer kMissing, and time zones could be neither
    // created nor deleted.
    if (kfgr_freie_nummer_take(KFGR_IDKIND_LONG, &area) != 0) return kfgr_status_set_error(r, kViewFailed), r;
    uint8_t a[kAreaSize] = {};
    put_u32(a, DBX__A10401_ID_OFFSET, area);
    // The name may fill all 16 bytes without a terminating zero; a shorter one is padded by the
    // zeroed record.
    std::memcpy(a + DBX__A10401_BEREICHSNAME_OFFSET, info.lcrareaname.tlnname, strnlen(info.lcrareaname.tlnname, 16));
    a[DBX__A10401_ARS_STUFE_OFFSET] = kLevelLcr;
    uint32_t rule = 0;
    if (dbv104__01_crt_ars_verk_bereich(a, kfgr::client()) != DBV_OK ||
        kfgr_freie_nummer_take(KFGR_IDKIND_LONG, &rule) != 0)
      return kfgr_status_set_error(r, kViewFailed), r;
    uint8_t rec[kRuleSize] = {};
    put_u32(rec, DBX__A10201_ID_OFFSET, rule);
    std::memcpy(rec + DBX__A10201_REGEL_OFFSET, "fixme", 5);
    rec[DBX__A10201_ARS_STUFE_OFFSET] = kLevelLcr;
    rec[DBX__A10201_ARS_FOLGE_STUFE_OFFSET] = kLevelArs;
    if (dbv102__01_crt_ars_regel(rec, kfgr::client()) != DBV_OK ||
        dbv102__02_conn_aregel_to_averk(&rule, &area, kfgr::client()) != DBV_OK)
      return kfgr_status_set_error(r, kViewFailed), r;
  }
  // Both branches meet here with area holding the id of an existing area, whether passed in or
  // just created.
  if (uint32_t code = lcr_entry_create(area, number)) return kfgr_status_set_error(r, code), r;
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = info;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_lcrarearnr_delete(vs_lcrarearnrinfo_t info) {
  kfgr_result_t<vs_bool_t> r;
  std::string number = lcr_field(info.lcrarearnr.tbedialnr, sizeof(info.lcrarearnr.tbedialnr));
  // The number is not checked for digits here: one that matches no entry is simply not found.
  EntryKey key(number);
  uint32_t area = id_of(info.lcrareaid);
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  uint8_t found[4] = {};
  uint32_t res = dbv101__02_get_ars_id_by_rnr(key.bytes, found, kfgr::client());
  // A number that does not exist is no error. The code goes on to look at the area, so a repeated
  // delete succeeds when the area still has numbers or is gone itself.
  if (res != DBV_OK && res != DBV_NOT_FOUND) return kfgr_status_set_error(r, kViewFailed), r;
  if (res == DBV_OK) {
    uint32_t id = get_u32(found, 0);
    uint8_t e[kEntrySize];
    uint8_t owner[8] = {};
    // Only an entry of least-cost routing is removed here; an alternate-route entry of the same
    // number stays.
    if (dbv101__01_get_ars_eintrag(&id, e, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
    if (e[DBX__A10101_ARS_STUFE_OFFSET] == kLevelLcr) {
      // The entry's real area replaces the one the caller named, so the emptiness check below
      // looks at the area that lost the number. The view returns a count in the first four bytes
      // and the area id in the next four.
      if (dbv101__03_get_eintr_ass_vber_id(&id, owner, kfgr::client()) == DBV_OK && get_u32(owner, 0) != 0)
        area = get_u32(owner, 4);
      if (dbv101__02_del_ars_eintr_by_rnr(key.bytes, kfgr::client()) != DBV_OK)
        return kfgr_status_set_error(r, kViewFailed), r;
      // Only an entry deleted here gives its id back; one of another level keeps it.
      id_put(id);
    }
  }
  std::vector<std::string> left;
  uint32_t listed = area_entries(area, left);
  if (listed != DBV_OK && listed != DBV_NOT_FOUND) return kfgr_status_set_error(r, kViewFailed), r;
  // An area that is missing altogether leaves nothing to clean up. An area that had no level-2
  // numbers before this call is removed as well.
  if (listed == DBV_OK && left.empty()) {
    // The last number takes its area with it: the rule's time entries, the rule, the area.
    uint32_t rule = 0;
    // The rule is looked up through the area and the time entries through the rule, so everything
    // is collected from the top and deleted from the bottom. An area without a rule ends the call
    // with kMissing and no change.
    if (uint32_t code = first_rule(area, rule)) return kfgr_status_set_error(r, code), r;
    std::vector<TimeEntry> entries;
    if (time_entries(rule, entries) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
    for (const TimeEntry& e : entries)
      if (!time_entry_delete(e.id)) return kfgr_status_set_error(r, kViewFailed), r;
    if (dbv102__01_del_ars_regel(&rule, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
    id_put(rule);
    if (dbv104__01_del_ars_verk_bereich(&area, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
    id_put(area);
  }
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_lcrarearnrinfolist_t> kfgr__vs_lcrarearnrinfolist_get(vs_id_t id) {
  static vs_lcrarearnrinfo_t list[kLcrMaxNumbers];
  kfgr_result_t<vs_lcrarearnrinfolist_t> r;
  // The list is static, so leftovers of an earlier call are cleared; this also terminates numbers
  // shorter than their field.
  std::memset(list, 0, sizeof(list));
  r.value.vs_lcrarearnrinfolist_t_val = list;
  uint32_t area = id_of(id);
  uint8_t a[kAreaSize];
  // The area is read first, both to report a missing one as kMissing and because its name goes
  // into every row.
  uint32_t res = dbv104__01_get_ars_verk_bereich(&area, a, kfgr::client());
  if (res != DBV_OK) return kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : kViewFailed), r;
  std::vector<std::string> numbers;
  if (area_entries(area, numbers) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  uint32_t count = 0;
  // Entries come newest first, so the backward walk lists the numbers in the order they were
  // added, up to the size of the list.
  for (auto it = numbers.rbegin(); it != numbers.rend() && count < kLcrMaxNumbers; ++it, ++count) {
    std::memcpy(list[count].lcrarearnr.tbedialnr, it->data(), it->size());
    list[count].lcrareaid = id;
    std::memcpy(list[count].lcrareaname.tlnname, a + DBX__A10401_BEREICHSNAME_OFFSET, 16);
  }
  r.value.vs_lcrarearnrinfolist_t_len = count;
  return r;
}

// ---- holidays ----

kfgr_result_t<vs_bool_t> kfgr__vs_lcrholi_create(vs_lcrholiinfo_t info) {
  kfgr_result_t<vs_bool_t> r;
  std::vector<uint8_t> recs;
  uint32_t res = download_all(dbv003__01_dld_feiertag, kHolidaySize, kMaxHolidays + 1, recs);
  // DBV_NOT_FOUND stands for an empty table and is the normal state before the first holiday.
  if (res != DBV_OK && res != DBV_NOT_FOUND) return kfgr_status_set_error(r, kViewFailed), r;
  // With 19 holidays stored one more is accepted; with 20 the answer is kMaximum.
  if (recs.size() / kHolidaySize >= kMaxHolidays) return kfgr_status_set_error(r, kMaximum), r;
  // A second holiday on the same date is refused with kViewFailed, not with kExists as for area
  // numbers.
  for (size_t off = 0; off < recs.size(); off += kHolidaySize)
    if (get_u32(recs.data(), off + DBX__A00301_FEIERTAG_DATUM_OFFSET) == info.lcrholidate)
      return kfgr_status_set_error(r, kViewFailed), r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  uint32_t id = 0;
  uint8_t rec[kHolidaySize] = {};
  if (kfgr_freie_nummer_take(KFGR_IDKIND_LONG, &id) != 0) return kfgr_status_set_error(r, kViewFailed), r;
  put_u32(rec, DBX__A00301_ID_OFFSET, id);
  put_u32(rec, DBX__A00301_FEIERTAG_DATUM_OFFSET, info.lcrholidate);
  if (dbv003__01_crt_feiertag(rec, kfgr::client()) != DBV_OK || tx.commit() != DBV_OK)
    return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_lcrholi_delete(vs_lcrholiinfo_t info) {
  kfgr_result_t<vs_bool_t> r;
  uint32_t date = info.lcrholidate;
  uint8_t found[4] = {};
  // The id is fetched before the delete, since it can't be looked up by date afterwards and has to
  // go back to the pool. An unknown date is a success and needs no transaction.
  uint32_t res = dbv003__01_get_feiertag_id_by_date(&date, found, kfgr::client());
  if (res == DBV_NOT_FOUND) return r.value = vs_bool_true, r;
  if (res != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  res = dbv003__01_del_feiertag(&date, kfgr::client());
  if (res != DBV_OK && res != DBV_NOT_FOUND) return kfgr_status_set_error(r, kViewFailed), r;
  // If the holiday vanished between lookup and delete, its id is not given back a second time.
  if (res == DBV_OK) id_put(get_u32(found, 0));
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_lcrholiinfolist_t> kfgr__vs_lcrholiinfolist_get() {
  static vs_lcrholiinfo_t list[kMaxHolidays];
  kfgr_result_t<vs_lcrholiinfolist_t> r;
  std::memset(list, 0, sizeof(list));
  r.value.vs_lcrholiinfolist_t_val = list;
  std::vector<uint8_t> recs;
  // The download is limited to the size of the static list; the loop below has no check of its own
  // and depends on this limit.
  uint32_t res = download_all(dbv003__01_dld_feiertag, kHolidaySize, kMaxHolidays, recs);
  if (res != DBV_OK && res != DBV_NOT_FOUND) return kfgr_status_set_error(r, kViewFailed), r;
  uint32_t count = 0;
  for (size_t off = 0; off < recs.size(); off += kHolidaySize)
    list[count++].lcrholidate = get_u32(recs.data(), off + DBX__A00301_FEIERTAG_DATUM_OFFSET);
  r.value.vs_lcrholiinfolist_t_len = count;
  return r;
}

// ---- providers ----

kfgr_result_t<vs_lcrprovinfo_t> kfgr__vs_lcrprov_create(vs_lcrprovinfo_t info) {
  kfgr_result_t<vs_lcrprovinfo_t> r;
  std::vector<uint8_t> recs;
  uint32_t res = download_all(dbv103__01_dld_ars_provider, kProviderSize, kMaxProviders + 1, recs);
  if (res != DBV_OK && res != DBV_NOT_FOUND) return kfgr_status_set_error(r, kViewFailed), r;
  if (recs.size() / kProviderSize >= kMaxProviders) return kfgr_status_set_error(r, kMaximum), r;
  // The name is cut to 24 characters before it is compared and stored, so two names that differ
  // only from the 25th character on count as the same provider.
  std::string name = lcr_field(info.provname.lcrprovname, 24);
  for (size_t off = 0; off < recs.size(); off += kProviderSize)
    if (lcr_field(reinterpret_cast<const char*>(recs.data() + off + DBX__A10301_PROVIDER_NAME_OFFSET), 25) == name)
      return kfgr_status_set_error(r, kViewFailed), r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  uint32_t id = 0;
  if (kfgr_freie_nummer_take(KFGR_IDKIND_LONG, &id) != 0) return kfgr_status_set_error(r, kViewFailed), r;
  // The zeroed record terminates the name and the prefix when they are shorter than their fields.
  uint8_t rec[kProviderSize] = {};
  put_u32(rec, DBX__A10301_ID_OFFSET, id);
  std::memcpy(rec + DBX__A10301_PROVIDER_NAME_OFFSET, name.data(), name.size());
  std::string prefix = lcr_field(info.provrnr.tbedialnr, 24);
  std::memcpy(rec + DBX__A10301_RNR_OFFSET, prefix.data(), prefix.size());
  rec[DBX__A10301_ARS_STUFE_OFFSET] = kLevelLcr;
  if (dbv103__01_crt_ars_provider(rec, kfgr::client()) != DBV_OK || tx.commit() != DBV_OK)
    return kfgr_status_set_error(r, kViewFailed), r;
  r.value = info;
  // The caller needs this id to name the provider in a time zone or to delete it.
  r.value.provid = make_id(id);
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_lcrprov_delete(vs_lcrprovinfo_t info) {
  kfgr_result_t<vs_bool_t> r;
  uint32_t id = id_of(info.provid);
  std::vector<uint32_t> times;
  uint32_t res = member_ids(dbv103__02_get_prov_ass_zeiten, id, times);
  // An unknown provider counts as deleted already.
  if (res == DBV_NOT_FOUND) return r.value = vs_bool_true, r;
  if (res != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  // The time entries stay, without provider.
  for (uint32_t t : times)
    if (dbv105__01_disc_azeit_from_aprov(&t, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  res = dbv103__01_del_ars_provider(&id, kfgr::client());
  if (res != DBV_OK && res != DBV_NOT_FOUND) return kfgr_status_set_error(r, kViewFailed), r;
  // The id is given back only when this call removed the provider, not when it was gone already.
  if (res == DBV_OK) id_put(id);
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_lcrprovinfolist_t> kfgr__vs_lcrprovinfolist_get() {
  static vs_lcrprovinfo_t list[kMaxProviders];
  kfgr_result_t<vs_lcrprovinfolist_t> r;
  std::memset(list, 0, sizeof(list));
  r.value.vs_lcrprovinfolist_t_val = list;
  std::vector<uint8_t> recs;
  // Asks for no more records than the static list can take, which is what keeps count within
  // bounds below.
  uint32_t res = download_all(dbv103__01_dld_ars_provider, kProviderSize, kMaxProviders, recs);
  if (res != DBV_OK && res != DBV_NOT_FOUND) return kfgr_status_set_error(r, kViewFailed), r;
  uint32_t count = 0;
  for (size_t off = 0; off < recs.size(); off += kProviderSize, ++count) {
    const uint8_t* p = recs.data() + off;
    list[count].provid = make_id(get_u32(p, DBX__A10301_ID_OFFSET));
    std::memcpy(list[count].provrnr.tbedialnr, p + DBX__A10301_RNR_OFFSET, 24);
    std::memcpy(list[count].provname.lcrprovname, p + DBX__A10301_PROVIDER_NAME_OFFSET, 24);
  }
  r.value.vs_lcrprovinfolist_t_len = count;
  return r;
}

// ---- time zones ----

namespace {
// A time-zone write in one transaction: the old entry goes (`remove`), the new one comes (`add`);
// a failing step keeps everything as it was.
kfgr_result_t<vs_bool_t> time_write(const vs_lcrtimeinfo_t& info, bool remove, bool add) {
  kfgr_result_t<vs_bool_t> r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  // Removing first matters for a full rule: of 45 entries a zone's three go, and 42 plus 3 new
  // ones just pass the limit in time_create. The old entries are found by the start time and day
  // mask in info, so a set exchanges the providers of that zone. For a rule without any entries
  // the remove step gives kMissing and nothing is added.
  if (remove)
    if (uint32_t code = time_delete(info)) return kfgr_status_set_error(r, code), r;
  if (add)
    if (uint32_t code = time_create(info)) return kfgr_status_set_error(r, code), r;
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}
}  // namespace

kfgr_result_t<vs_bool_t> kfgr__vs_lcrtime_create(vs_lcrtimeinfo_t info) { return time_write(info, false, true); }

kfgr_result_t<vs_bool_t> kfgr__vs_lcrtime_delete(vs_lcrtimeinfo_t info) { return time_write(info, true, false); }

// The old time zone goes and the new one comes in one write: a failing create keeps the old one.
kfgr_result_t<vs_bool_t> kfgr__vs_lcrtime_set(vs_lcrtimeinfo_t info) { return time_write(info, true, true); }

kfgr_result_t<vs_lcrtimeinfolist_t> kfgr__vs_lcrtimeinfolist_get(vs_id_t id) {
  static vs_lcrtimeinfo_t list[kMaxTimeEntries];
  kfgr_result_t<vs_lcrtimeinfolist_t> r;
  std::memset(list, 0, sizeof(list));
  r.value.vs_lcrtimeinfolist_t_val = list;
  uint32_t rule = 0;
  uint32_t code = first_rule(id_of(id), rule);
  uint8_t a[kAreaSize];
  // When no rule was found, the area itself decides: if it exists the result is an empty list, if
  // it doesn't the result is kMissing.
  if (code != 0 && dbv104__01_get_ars_verk_bereich(id.id, a, kfgr::client()) != DBV_OK)
    return kfgr_status_set_error(r, kMissing), r;
  std::vector<TimeEntry> entries;
  // A failed read of the time entries also returns the empty list without an error.
  if (code != 0 || time_entries(rule, entries) != DBV_OK) return r;
  // Marks entries already gathered into a zone, so that each zone appears once although it has
  // several entries.
  std::vector<bool> used(entries.size());
  uint32_t count = 0;
  for (size_t i = 0; i < entries.size() && count < kMaxTimeEntries; ++i) {
    if (used[i]) continue;
    vs_lcrtimeinfo_t& zone = list[count++];
    zone.lcrtimeareaid = id;
    zone.lcrvaliddays = entries[i].days;
    zone.lcrtime = entries[i].von;
    // Starts at i itself, so the entry that opened the zone adds its own provider too. Three
    // entries with start 480, day mask 31 and ranks 0, 1 and 2 become one zone with up to three
    // providers; an entry with start 480 and mask 96 opens another.
    for (size_t j = i; j < entries.size(); ++j) {
      if (used[j] || entries[j].von != entries[i].von || entries[j].days != entries[i].days) continue;
      used[j] = true;
      // Room for a four-byte count and the provider record behind it. A count of 0 means no
      // provider, and that place in the zeroed list stays 0.
      uint8_t owner[4 + kProviderSize] = {};
      // The rank is an index into the three provider places, so an entry with a higher rank is
      // marked as used but adds no provider.
      if (entries[j].rank < 3 && dbv105__02_get_azeit_ass_aprov(&entries[j].id, owner, kfgr::client()) == DBV_OK &&
          get_u32(owner, 0) != 0)
        zone.lcrprovidlist[entries[j].rank] = make_id(get_u32(owner, 4 + DBX__A10301_ID_OFFSET));
    }
  }
  r.value.vs_lcrtimeinfolist_t_len = count;
  return r;
}
