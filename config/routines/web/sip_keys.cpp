// Keys of SIP telephones (one record per configured position of an IP telephone) and the
// terminal services of the key pages: the ACD groups of a terminal, an ACD group's name and
// number, and the terminal's feature record.
#include <algorithm>
#include <cstring>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "kfgr/kfgr_vs.h"
#include "kfgr/transaction.h"
#include "kfgr/web_keys.h"
#include "kfgr/web_terminals.h"
#include "platform/bytes.h"

namespace {

using platform::get_u16;
using platform::get_u32;
using platform::put_u16;
using platform::put_u32;
using kfgr::codes::kBadInput;
using kfgr::codes::kMissing;
using kfgr::codes::kViewFailed;

constexpr size_t kKey = DBX__R38901_SIP_PHONE_KEY_SIZE;
constexpr size_t kLm = DBX__R38902_EG_LM_SIZE;
constexpr uint32_t kNoNumber = 380, kBadNumber = 381;
// Highest position a key may be stored at; the set routine accepts 1 to 251. It also sizes the id
// block below: 252 slots of 4 bytes after a 16-byte header make 1024 bytes, which must stay within
// the 16-bit length field.
constexpr uint32_t kPositionMax = 251;
// A telephone has at most one key per position.
constexpr uint32_t kKeysMax = kPositionMax + 1;

// Joins the four id bytes with the lowest first, whatever the host's byte order: bytes 1, 2, 0, 0
// give 1 + 2 * 256 = 513. The cast to uint8_t keeps a byte of 0x80 or more from being
// sign-extended over the higher bits.
uint32_t from_id(const vs_id_t& id) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(static_cast<uint8_t>(id.id[i])) << (8 * i);
  return v;
}

// The accepted kinds have a gap: 22 is refused, as is anything above 23.
bool kind_valid(uint32_t kind) { return kind <= 21 || kind == 23; }

// Label and value are copied at full width, so a text that fills its array arrives without a
// terminator. Code that reads them must bound the length, as key_to and number_check do with
// strnlen.
vs_sipphonekeyinfo_t key_from(const uint8_t* rec) {
  vs_sipphonekeyinfo_t k{};
  k.taid = get_u32(rec, DBX__A38901_ID_OFFSET);
  k.sipphid = get_u32(rec, DBX__A38901_PHONE_ID_OFFSET);
  k.word8 = get_u32(rec, DBX__A38901_WORD8_OFFSET);
  k.position = get_u32(rec, DBX__A38901_POSITION_OFFSET);
  k.word16 = get_u32(rec, DBX__A38901_WORD16_OFFSET);
  k.line = get_u32(rec, DBX__A38901_LINE_OFFSET);
  k.kind = get_u32(rec, DBX__A38901_KIND_OFFSET);
  std::memcpy(k.label, rec + DBX__A38901_LABEL_OFFSET, sizeof k.label);
  std::memcpy(k.value, rec + DBX__A38901_VALUE_OFFSET, sizeof k.value);
  return k;
}

// Inverse of key_from, except that texts are copied up to their first NUL. Whatever the caller
// left behind a terminator does not reach the record, because the record is cleared first.
void key_to(const vs_sipphonekeyinfo_t& k, uint8_t* rec) {
  std::memset(rec, 0, kKey);
  put_u32(rec, DBX__A38901_ID_OFFSET, k.taid);
  put_u32(rec, DBX__A38901_PHONE_ID_OFFSET, k.sipphid);
  put_u32(rec, DBX__A38901_WORD8_OFFSET, k.word8);
  put_u32(rec, DBX__A38901_POSITION_OFFSET, k.position);
  put_u32(rec, DBX__A38901_WORD16_OFFSET, k.word16);
  put_u32(rec, DBX__A38901_LINE_OFFSET, k.line);
  put_u32(rec, DBX__A38901_KIND_OFFSET, k.kind);
  std::memcpy(rec + DBX__A38901_LABEL_OFFSET, k.label, strnlen(k.label, sizeof k.label));
  std::memcpy(rec + DBX__A38901_VALUE_OFFSET, k.value, strnlen(k.value, sizeof k.value));
}

// Reads one key into `rec`, which must hold kKey bytes. An unknown id counts as the caller's bad
// input, not as a missing object, and the get and set routines pass that status straight on.
uint32_t key_read(uint32_t taid, uint8_t* rec) {
  uint32_t v = dbv389__01_get_sip_phone_key(&taid, rec, kfgr::client());
  return v == DBV_OK ? 0 : v == DBV_NOT_FOUND ? kBadInput : kViewFailed;
}

// The ids of a telephone's keys through its key (unsorted). 0 or 11.
uint32_t phone_key_ids(uint32_t phone, std::vector<uint32_t>& ids) {
  ids.clear();
  // Layout used here: total length in the first two bytes, number of ids at byte 4, ids from byte
  // 16 on. The length has to be filled in before the call.
  std::vector<uint8_t> block(16 + 4 * kKeysMax, 0);
  put_u16(block.data(), 0, static_cast<uint16_t>(block.size()));
  uint32_t v = dbv389__01_fgt_sip_phone_key(&phone, block.data(), 1, kfgr::client());
  // A telephone without keys is a normal case: the list stays empty and the status is 0.
  if (v == DBV_NOT_FOUND) return 0;
  if (v != DBV_OK) return kViewFailed;
  const uint32_t delivered = get_u32(block.data(), 4);
  // The second bound keeps the reads inside the block even if the reported count is larger than
  // the slots it has.
  for (uint32_t i = 0; i < delivered && i < kKeysMax; ++i) ids.push_back(get_u32(block.data(), 16 + 4 * i));
  return 0;
}

// A device of the MAC table or a SIP telephone kept in the telephone record.
bool phone_exists(uint32_t phone) { return phone && kfgr__vs_iphwinfo4_get(phone).ok; }

// The call number of a speed-dial or busy-lamp key: not empty, digits only.
uint32_t number_check(const vs_sipphonekeyinfo_t& k) {
  // An empty value gives 380; more than 25 characters or any non-digit gives 381. So "0123"
  // passes, while "+49" is refused for its plus sign.
  size_t n = strnlen(k.value, sizeof k.value);
  if (n == 0) return kNoNumber;
  if (n > 25 || !std::all_of(k.value, k.value + n, [](char c) { return c >= '0' && c <= '9'; })) return kBadNumber;
  return 0;
}

// The key get and set routines build their answer here and return a copy. Each path resets it
// first, so that no value or error of an earlier call shows through.
kfgr_result_t<vs_sipphonekeyinfo_t> g_key;

kfgr_result_t<vs_sipphonekeyinfo_t>& key_fail(uint32_t code) {
  g_key = {};
  kfgr_status_set_error(g_key, code);
  return g_key;
}

// Fills `eg` with the terminal's record, from which the feature-record routines take the
// terminal's id. Any result but DBV_OK counts as no terminal, and the callers then answer
// kMissing.
bool terminal_at(const kfgr_ts_address_t& address, uint8_t* eg) {
  return dbv040__01_get_endgeraet(address.bytes, eg, kfgr::client()) == DBV_OK;
}

}  // namespace

// Hands out key ids in order of position, not of id. At most `max` are written and the rest are
// dropped without an error: keys at positions 5, 1 and 3 with a `max` of 2 give the ids at 1 and
// 3. The count is cleared first, so it is 0 on the error returns too.
uint32_t kfgr_sipphonekey_ids(uint32_t sipphid, uint32_t* ids, uint32_t max, uint32_t* count) {
  *count = 0;
  if (!phone_exists(sipphid)) return kMissing;
  std::vector<uint32_t> list;
  if (phone_key_ids(sipphid, list)) return kViewFailed;
  std::vector<std::pair<uint32_t, uint32_t>> by_position;
  for (uint32_t id : list) {
    uint8_t rec[kKey];
    // The id list carries no positions, so each key's record is read for its own. A key that
    // cannot be read is left out.
    if (key_read(id, rec) == 0) by_position.push_back({get_u32(rec, DBX__A38901_POSITION_OFFSET), id});
  }
  std::sort(by_position.begin(), by_position.end());
  for (const auto& [position, id] : by_position)
    if (*count < max) ids[(*count)++] = id;
  return 0;
}

// Does not check that the telephone exists; one without keys succeeds without a transaction being
// opened. The commit is reached after every key is deleted and its id handed back, and any failure
// on the way returns before it.
uint32_t kfgr_sipphonekeys_delete(uint32_t sipphid) {
  std::vector<uint32_t> ids;
  if (phone_key_ids(sipphid, ids)) return kViewFailed;
  if (ids.empty()) return 0;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kViewFailed;
  // The ids go back to the pool in the same transaction as the keys.
  for (uint32_t id : ids)
    if (dbv389__01_del_sip_phone_key(&id, kfgr::client()) != DBV_OK || !kfgr_freie_nummer_put(KFGR_IDKIND_LONG, id))
      return kViewFailed;
  if (tx.commit() != DBV_OK) return kViewFailed;
  return 0;
}

kfgr_result_t<vs_sipphonekeyinfo_t> kfgr__vs_sipphonekeyinfo_get(vs_id_t taid) {
  uint8_t rec[kKey];
  if (uint32_t st = key_read(from_id(taid), rec)) return key_fail(st);
  g_key = {};
  g_key.value = key_from(rec);
  return g_key;
}

// Creates or overwrites one key, depending on `taid` and on who holds the position. Say key 40 is
// at position 5: a call with taid 0 for position 5 overwrites key 40, one with taid 41 is refused,
// and one with taid 40 updates it. With taid 0 and a free position a new id is taken.
kfgr_result_t<vs_sipphonekeyinfo_t> kfgr__vs_sipphonekeyinfo_set(vs_sipphonekeyinfo_t info) {
  if (!phone_exists(info.sipphid) || info.position == 0 || info.position > kPositionMax || !kind_valid(info.kind))
    return key_fail(kBadInput);
  // For these two kinds the value is a number to call; the other kinds store their value
  // unchecked.
  if (info.kind == 3 || info.kind == 5)
    if (uint32_t st = number_check(info)) return key_fail(st);
  // The key at the position, if any: a new key there takes its place.
  std::vector<uint32_t> ids;
  if (phone_key_ids(info.sipphid, ids)) return key_fail(kViewFailed);
  uint32_t at_position = 0;
  for (uint32_t id : ids) {
    uint8_t rec[kKey];
    if (key_read(id, rec) == 0 && get_u32(rec, DBX__A38901_POSITION_OFFSET) == info.position) at_position = id;
  }
  bool exists = false;
  if (info.taid) {
    uint8_t rec[kKey];
    if (uint32_t st = key_read(info.taid, rec)) return key_fail(st);
    // A key stays on its telephone, and no other key may share its position.
    if (get_u32(rec, DBX__A38901_PHONE_ID_OFFSET) != info.sipphid) return key_fail(kBadInput);
    // Equal ids mean the key stays where it is. A move to a free position leaves at_position at 0
    // and passes as well.
    if (at_position && at_position != info.taid) return key_fail(kBadInput);
    exists = true;
  } else if (at_position) {
    // Taking over the old key's id turns the create into an overwrite, so the position never holds
    // two keys and no new id is used up.
    info.taid = at_position;
    exists = true;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) return key_fail(kfgr_dbv_error_map(tx.begin_result()));
  bool taken = false;
  if (!exists) {
    // Zero is the pool's answer when it gives no id, and it can never be a key's id here, since a
    // taid of 0 means "new".
    info.taid = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
    if (info.taid == 0) return key_fail(kViewFailed);
    taken = true;
  }
  uint8_t rec[kKey];
  key_to(info, rec);
  uint32_t key = info.taid;
  uint32_t v = exists ? dbv389__01_set_sip_phone_key(&key, rec, kfgr::client())
                      : dbv389__01_crt_sip_phone_key(rec, kfgr::client());
  // The commit result goes into the same variable, so a failed write and a failed commit share one
  // error path.
  if (v == DBV_OK) v = tx.commit();
  if (v != DBV_OK) {
    if (taken) kfgr_freie_nummer_put(KFGR_IDKIND_LONG, info.taid);
    return key_fail(kViewFailed);
  }
  g_key = {};
  // Built from the record just written, so the caller sees the id that was assigned and the texts
  // as they were stored.
  g_key.value = key_from(rec);
  return g_key;
}

// ---- terminal services -----------------------------------------------------------------------

kfgr_result_t<kfgr_ts_acd_list_t> kfgr__ts_eg_acd_liste_get(kfgr_ts_address_t address) {
  kfgr_result_t<kfgr_ts_acd_list_t> r;
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (!terminal_at(address, eg)) return kfgr_status_set_error(r, kMissing), r;
  constexpr size_t kMembership = DBX__R06101_SAS_TLN_SIZE;
  // The list call is not told the buffer's size, so this must have room for as many memberships as
  // it can deliver.
  std::vector<uint8_t> entries(250 * kMembership);
  uint32_t count = 0;
  if (!kfgr_eg_sastln_list(address.bytes, entries.data(), &count)) return kfgr_status_set_error(r, kViewFailed), r;
  for (uint32_t i = 0; i < count && i < 250 && r.value.count < KFGR_TS_ACD_MAX; ++i) {
    const uint8_t* m = entries.data() + i * kMembership;
    uint32_t sas_id = get_u32(m, DBX__A06101_SAS_ID_OFFSET);
    uint8_t acd[DBX__R24601_ACD_GRUPPE_SIZE];
    uint32_t v = dbv246__01_get_acd_gruppe(&sas_id, acd, kfgr::client());
    if (v == DBV_NOT_FOUND) continue;  // a hunt group that is no ACD group
    if (v != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
    kfgr_ts_acd_entry_t& e = r.value.entries[r.value.count++];
    e.sas_id = sas_id;
    e.position = m[DBX__A06101_POSITION_OFFSET];
    e.excluded = m[DBX__A06101_HERAUSGESCHALTET_OFFSET] ? 1 : 0;
  }
  return r;
}

// Combines three records: the ACD group and its hunt group must both exist, otherwise the answer
// is kMissing. The assigned user group is optional; without one the call still succeeds, and gid
// and name keep their initial values.
kfgr_result_t<kfgr_ts_acd_group_t> kfgr__ts_acd_group_get(uint32_t sas_id) {
  kfgr_result_t<kfgr_ts_acd_group_t> r;
  uint8_t acd[DBX__R24601_ACD_GRUPPE_SIZE];
  uint32_t v = dbv246__01_get_acd_gruppe(&sas_id, acd, kfgr::client());
  if (v == DBV_NOT_FOUND) return kfgr_status_set_error(r, kMissing), r;
  if (v != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  uint8_t sas[DBX__R06001_SAS_GRP_SIZE];
  v = dbv060__04_get_sas_by_id(&sas_id, sas, kfgr::client());
  if (v == DBV_NOT_FOUND) return kfgr_status_set_error(r, kMissing), r;
  if (v != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  uint8_t group[DBX__R24001_BENUTZER_GRUPPE_SIZE + 4] = {};
  // The group number is passed as the raw bytes of the ACD record, not as a converted integer.
  v = dbv246__02_get_acd_ass_grp(acd + DBX__A24601_ACD_GRP_NR_OFFSET, group, kfgr::client());
  if (v != DBV_OK && v != DBV_NOT_FOUND) return kfgr_status_set_error(r, kViewFailed), r;
  r.value.sas_id = sas_id;
  r.value.index = get_u16(acd, DBX__A24601_ACD_GRP_NR_OFFSET);
  std::memcpy(r.value.rnr, sas + DBX__A06001_SAS_RNR_OFFSET, 4);
  if (v == DBV_OK) {
    r.value.gid = get_u32(group, DBX__A24001_ID_OFFSET);
    const char* name = reinterpret_cast<const char*>(group + DBX__A24001_GRUPPEN_NAME_OFFSET);
    // Takes at most 16 characters, or fewer if the target is shorter, leaving room for a
    // terminator. The copy writes none itself and relies on the array starting out zeroed.
    std::memcpy(r.value.name, name, strnlen(name, std::min<size_t>(16, sizeof r.value.name - 1)));
  }
  return r;
}

kfgr_result_t<kfgr_ts_eg_lm_t> kfgr__ts_eg_lm_get(kfgr_ts_address_t address) {
  kfgr_result_t<kfgr_ts_eg_lm_t> r;
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (!terminal_at(address, eg)) return kfgr_status_set_error(r, kMissing), r;
  uint32_t id = get_u32(eg, DBX__A04001_ID_OFFSET);
  uint8_t rec[kLm];
  uint32_t v = dbv389__02_get_eg_lm(&id, rec, kfgr::client());
  // A terminal with no stored record is not an error: the caller gets the initial, unfilled value
  // with a good status.
  if (v == DBV_NOT_FOUND) return r;
  if (v != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  std::memcpy(r.value.bytes, rec + DBX__A38902_LM_DATA_OFFSET, sizeof r.value.bytes);
  return r;
}

kfgr_result_t<kfgr_ts_eg_lm_t> kfgr__ts_eg_lm_set(kfgr_ts_address_t address, kfgr_ts_eg_lm_t record) {
  kfgr_result_t<kfgr_ts_eg_lm_t> r;
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (!terminal_at(address, eg)) return kfgr_status_set_error(r, kMissing), r;
  uint32_t id = get_u32(eg, DBX__A04001_ID_OFFSET);
  uint8_t rec[kLm];
  // This read only decides between create and overwrite; its contents are cleared below, so the
  // stored record is replaced whole and nothing of the old one is merged in.
  uint32_t v = dbv389__02_get_eg_lm(&id, rec, kfgr::client());
  if (v != DBV_OK && v != DBV_NOT_FOUND) return kfgr_status_set_error(r, kViewFailed), r;
  const bool exists = v == DBV_OK;
  std::memset(rec, 0, kLm);
  put_u32(rec, DBX__A38902_EG_ID_OFFSET, id);
  std::memcpy(rec + DBX__A38902_LM_DATA_OFFSET, record.bytes, sizeof record.bytes);
  v = exists ? dbv389__02_set_eg_lm(&id, rec, kfgr::client()) : dbv389__02_crt_eg_lm(rec, kfgr::client());
  if (v != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = record;
  return r;
}
