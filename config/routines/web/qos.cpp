// Connection limits of voice over IP: the limit record (key 1), the connection count groups and
// the per-trunk-group records. Every multi-record write is one transaction.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "kfgr/transaction.h"
#include "kfgr/web_qos.h"
#include "platform/bytes.h"

namespace {

using platform::get_u16;
using platform::get_u32;
using platform::put_u16;
using platform::put_u32;

// Record sizes come from the schema because they serve both as buffer sizes and as the step from
// one record to the next in a list; a size that differed from the view's layout would shift each
// record after the first.
constexpr size_t kQosGroup = DBX__R38301_CC_GROUP_SIZE;
constexpr size_t kLink = DBX__R38401_BNDL_CC_SIZE;
constexpr size_t kLimit = DBX__R38501_VOIP_LIMIT_SIZE;
// Callers see 12 for a bad argument or an unknown id, 14 when no further group fits, and 11 when a
// view call fails for a reason other than a missing record.
constexpr uint32_t kQosBadInput = 12, kFull = 14, kQosViewFailed = 11;

// Every CC group record (at most 100; 0 when none, else the view's failure).
uint32_t qos_all_groups(std::vector<uint8_t>& records, uint32_t* count) {
  *count = 0;
  // The list buffer is a 12-byte header followed by the records, with the record count read from
  // offset 4. The buffer's own size goes into the first two bytes, so the total has to fit in 16
  // bits: with room for 101 records, a record may be at most 648 bytes.
  records.assign(12 + (KFGR_CC_GROUPS + 1) * kQosGroup, 0);
  put_u16(records.data(), 0, static_cast<uint16_t>(records.size()));
  uint32_t v = dbv383__01_dld_cc_group(nullptr, records.data(), KFGR_CC_GROUPS + 1, 0, kfgr::client());
  if (v == DBV_NOT_FOUND) return 0;
  if (v != DBV_OK) return kQosViewFailed;
  *count = get_u32(records.data(), 4);
  return 0;
}
// The index must be below the count that qos_all_groups returned; there is no range check here.
// The pointer goes stale once the vector is resized or destroyed.
const uint8_t* group_at(const std::vector<uint8_t>& records, uint32_t i) { return records.data() + 12 + i * kQosGroup; }

// The stored name fills up to 16 bytes and need not end in a zero, hence the fixed-length copy
// into a zeroed struct. Any nonzero counting byte is read as 1.
vs_conncountgrpinfo_t group_from(const uint8_t* rec) {
  vs_conncountgrpinfo_t g{};
  g.id = get_u32(rec, DBX__A38301_ID_OFFSET);
  std::memcpy(g.name, rec + DBX__A38301_NAME_OFFSET, 16);
  g.counting = rec[DBX__A38301_COUNTING_OFFSET] ? 1 : 0;
  g.max_conn = get_u16(rec, DBX__A38301_MAX_CONN_OFFSET);
  return g;
}

// Builds the whole record anew: clearing it first pads a short name with zeros and leaves no stale
// stack bytes in what gets stored. Bytes outside the four fields end up zero, even if the record
// was read beforehand.
void group_to(const vs_conncountgrpinfo_t& g, uint8_t* rec) {
  std::memset(rec, 0, kQosGroup);
  put_u32(rec, DBX__A38301_ID_OFFSET, g.id);
  std::memcpy(rec + DBX__A38301_NAME_OFFSET, g.name, strnlen(g.name, 16));
  rec[DBX__A38301_COUNTING_OFFSET] = g.counting ? 1 : 0;
  put_u16(rec, DBX__A38301_MAX_CONN_OFFSET, g.max_conn);
}

// The name rule: not empty, at most 16 characters, no other group of that name.
uint32_t qos_name_check(const vs_conncountgrpinfo_t& g, uint32_t* count) {
  size_t length = strnlen(g.name, sizeof g.name);
  // A leading blank is refused as well, so a name of blanks alone cannot get in.
  if (length == 0 || length > 16 || g.name[0] == ' ') return kQosBadInput;
  std::vector<uint8_t> records;
  if (uint32_t st = qos_all_groups(records, count)) return st;
  for (uint32_t i = 0; i < *count; ++i) {
    vs_conncountgrpinfo_t other = group_from(group_at(records, i));
    // Skipping the group's own id lets a group be saved under its present name. The comparison is
    // case-sensitive and stops at 16 characters, since a full-length stored name has no terminator
    // within its field.
    if (other.id != g.id && std::strncmp(other.name, g.name, 16) == 0) return kQosBadInput;
  }
  return 0;
}

// Turns a trunk group id into its number and doubles as the existence check. An unknown id and a
// failed read both give false, and the number is written only on success.
bool trunk_group(uint32_t bndl_id, uint8_t* number) {
  uint8_t rec[DBX__R07001_BUENDEL_SIZE];
  if (dbv070__01_get_buendel_by_id(&bndl_id, rec, kfgr::client()) != DBV_OK) return false;
  *number = rec[DBX__A07001_BUENDEL_NR_OFFSET];
  return true;
}

}  // namespace

kfgr_result_t<vs_voiplimitinfo_t> kfgr_web__voiplimitinfo_get() {
  kfgr_result_t<vs_voiplimitinfo_t> r;
  uint16_t key = 1;
  uint8_t rec[kLimit] = {};
  uint32_t v = dbv385__01_get_voip_limit(&key, rec, kfgr::client());
  if (v == DBV_NOT_FOUND) return r;  // never set: off, no maximum
  // The comma expression marks r as failed and then returns that same r; the functions below leave
  // early in the same way.
  if (v != DBV_OK) return kfgr_status_set_error(r, kQosViewFailed), r;
  r.value.on = rec[DBX__A38501_LIMIT_ON_OFFSET] ? 1 : 0;
  r.value.max_conn = get_u16(rec, DBX__A38501_MAX_CONN_OFFSET);
  return r;
}

kfgr_result_t<vs_voiplimitinfo_t> kfgr_web__voiplimitinfo_set(vs_voiplimitinfo_t info) {
  kfgr_result_t<vs_voiplimitinfo_t> r;
  // Checked before the cast to one byte below, so that only 0 or 1 is stored.
  if (info.on > 1) return kfgr_status_set_error(r, kQosBadInput), r;
  uint16_t key = 1;
  uint8_t rec[kLimit] = {};
  uint32_t v = dbv385__01_get_voip_limit(&key, rec, kfgr::client());
  if (v != DBV_OK && v != DBV_NOT_FOUND) return kfgr_status_set_error(r, kQosViewFailed), r;
  put_u16(rec, DBX__A38501_LIMIT_KEY_OFFSET, key);
  rec[DBX__A38501_LIMIT_ON_OFFSET] = static_cast<uint8_t>(info.on);
  put_u16(rec, DBX__A38501_MAX_CONN_OFFSET, info.max_conn);
  // The right-hand side still sees the result of the read: DBV_OK means the record exists and is
  // overwritten, otherwise it is created. Reading first also keeps those bytes of an existing
  // record that are not set here.
  v = v == DBV_OK ? dbv385__01_set_voip_limit(&key, rec, kfgr::client()) : dbv385__01_crt_voip_limit(rec, kfgr::client());
  if (v != DBV_OK) return kfgr_status_set_error(r, kQosViewFailed), r;
  r.value = info;
  r.value.spare = 0;
  return r;
}

kfgr_result_t<vs_conncountbndlinfo_t> kfgr_web__conncountbndlinfo_get(const uint32_t* bndl_id) {
  kfgr_result_t<vs_conncountbndlinfo_t> r;
  uint8_t number = 0;
  if (!bndl_id || !trunk_group(*bndl_id, &number)) return kfgr_status_set_error(r, kQosBadInput), r;
  r.value.bndl_id = *bndl_id;
  // The name shown is just the trunk group number in decimal, so group 7 is named "7"; one byte
  // gives three digits at most.
  std::snprintf(r.value.name, sizeof r.value.name, "%u", number);
  uint8_t rec[kLink] = {};
  uint32_t id = *bndl_id;
  uint32_t v = dbv384__01_get_bndl_cc(&id, rec, kfgr::client());
  // A trunk group without a record of its own is no error: the reply carries its id and name, and
  // the group id and maximum stay as in a fresh result.
  if (v == DBV_NOT_FOUND) return r;
  if (v != DBV_OK) return kfgr_status_set_error(r, kQosViewFailed), r;
  r.value.cc_group_id = get_u32(rec, DBX__A38401_CC_GROUP_ID_OFFSET);
  r.value.max_conn = get_u16(rec, DBX__A38401_MAX_CONN_OFFSET);
  return r;
}

kfgr_result_t<vs_conncountbndlinfo_t> kfgr_web__conncountbndlinfo_set(vs_conncountbndlinfo_t info) {
  kfgr_result_t<vs_conncountbndlinfo_t> r;
  uint8_t number = 0;
  if (!trunk_group(info.bndl_id, &number)) return kfgr_status_set_error(r, kQosBadInput), r;
  // Group id 0 means the trunk group counts in no group, so only a nonzero id has to name an
  // existing one. The record read here serves that check alone.
  if (info.cc_group_id) {
    uint8_t group[kQosGroup];
    uint32_t id = info.cc_group_id;
    uint32_t v = dbv383__01_get_cc_group(&id, group, kfgr::client());
    if (v == DBV_NOT_FOUND) return kfgr_status_set_error(r, kQosBadInput), r;
    if (v != DBV_OK) return kfgr_status_set_error(r, kQosViewFailed), r;
  }
  uint8_t rec[kLink] = {};
  uint32_t id = info.bndl_id;
  uint32_t v = dbv384__01_get_bndl_cc(&id, rec, kfgr::client());
  if (v != DBV_OK && v != DBV_NOT_FOUND) return kfgr_status_set_error(r, kQosViewFailed), r;
  put_u32(rec, DBX__A38401_BNDL_ID_OFFSET, info.bndl_id);
  put_u32(rec, DBX__A38401_CC_GROUP_ID_OFFSET, info.cc_group_id);
  put_u16(rec, DBX__A38401_MAX_CONN_OFFSET, info.max_conn);
  v = v == DBV_OK ? dbv384__01_set_bndl_cc(&id, rec, kfgr::client()) : dbv384__01_crt_bndl_cc(rec, kfgr::client());
  if (v != DBV_OK) return kfgr_status_set_error(r, kQosViewFailed), r;
  r.value = info;
  // The caller's name is not stored; the reply replaces it with the one derived from the number,
  // as the getter does.
  std::snprintf(r.value.name, sizeof r.value.name, "%u", number);
  return r;
}

kfgr_result_t<vs_conncountgrplist_t> kfgr_web__conncountgrplist_get() {
  kfgr_result_t<vs_conncountgrplist_t> r;
  std::vector<uint8_t> records;
  uint32_t count = 0;
  if (uint32_t st = qos_all_groups(records, &count)) return kfgr_status_set_error(r, st), r;
  // The list buffer has room for one record more than KFGR_CC_GROUPS, so the loop is bounded by
  // that constant as well as by the count.
  for (uint32_t i = 0; i < count && i < KFGR_CC_GROUPS; ++i) r.value.ids[r.value.count++] = get_u32(group_at(records, i), 0);
  return r;
}

kfgr_result_t<vs_conncountgrpinfo_t> kfgr_web__conncountgrpinfo_get(const uint32_t* id) {
  kfgr_result_t<vs_conncountgrpinfo_t> r;
  if (!id) return kfgr_status_set_error(r, kQosBadInput), r;
  uint8_t rec[kQosGroup];
  uint32_t key = *id;
  uint32_t v = dbv383__01_get_cc_group(&key, rec, kfgr::client());
  if (v == DBV_NOT_FOUND) return kfgr_status_set_error(r, kQosBadInput), r;
  if (v != DBV_OK) return kfgr_status_set_error(r, kQosViewFailed), r;
  r.value = group_from(rec);
  return r;
}

kfgr_result_t<vs_conncountgrpinfo_t> kfgr_web__conncountgrpinfo_set(vs_conncountgrpinfo_t info) {
  kfgr_result_t<vs_conncountgrpinfo_t> r;
  uint8_t rec[kQosGroup];
  uint32_t key = info.id;
  uint32_t v = dbv383__01_get_cc_group(&key, rec, kfgr::client());
  // Changing a group never creates it: an unknown id is bad input.
  if (v == DBV_NOT_FOUND) return kfgr_status_set_error(r, kQosBadInput), r;
  if (v != DBV_OK) return kfgr_status_set_error(r, kQosViewFailed), r;
  uint32_t count = 0;
  if (uint32_t st = qos_name_check(info, &count)) return kfgr_status_set_error(r, st), r;
  group_to(info, rec);
  if (dbv383__01_set_cc_group(&key, rec, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kQosViewFailed), r;
  r.value = info;
  return r;
}

// Gives the starting values for a new group, with counting switched on; nothing is stored and no
// id is taken.
kfgr_result_t<vs_conncountgrpinfo_t> kfgr_web__conncountgrp_default() {
  kfgr_result_t<vs_conncountgrpinfo_t> r;
  r.value.counting = 1;
  return r;
}

kfgr_result_t<vs_conncountgrpinfo_t> kfgr_web__conncountgrp_create(vs_conncountgrpinfo_t info) {
  kfgr_result_t<vs_conncountgrpinfo_t> r;
  // The caller's id is dropped. With 0 the name check has no own record to skip, as 0 is not a
  // valid new id below.
  info.id = 0;
  uint32_t count = 0;
  if (uint32_t st = qos_name_check(info, &count)) return kfgr_status_set_error(r, st), r;
  // Uses the count that the name check delivered. Testing it before the transaction means a full
  // table takes no number.
  if (count >= KFGR_CC_GROUPS) return kfgr_status_set_error(r, kFull), r;
  kfgr_transaction tx;
  if (!tx.active()) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  // The number is taken inside the transaction that creates the record; 0 means none was
  // available.
  info.id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  if (info.id == 0) return kfgr_status_set_error(r, kQosViewFailed), r;
  uint8_t rec[kQosGroup];
  group_to(info, rec);
  if (dbv383__01_crt_cc_group(rec, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kQosViewFailed), r;
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, kQosViewFailed), r;
  r.value = info;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr_web__conncountgrp_delete(const uint32_t* id) {
  kfgr_result_t<vs_bool_t> r;
  if (!id) return kfgr_status_set_error(r, kQosBadInput), r;
  uint32_t key = *id;
  uint8_t rec[kQosGroup];
  uint32_t v = dbv383__01_get_cc_group(&key, rec, kfgr::client());
  if (v == DBV_NOT_FOUND) return kfgr_status_set_error(r, kQosBadInput), r;
  if (v != DBV_OK) return kfgr_status_set_error(r, kQosViewFailed), r;
  kfgr_transaction tx;
  if (!tx.active()) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  // The trunk groups of the group count in none afterwards; read in pages after the last id.
  uint32_t after = 0;
  bool first = true;
  for (;;) {
    std::vector<uint8_t> list(12 + 20 * kLink, 0);
    put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    // The first page starts without a key in mode 0; later pages pass the last id seen in mode 1.
    // With 45 records the reads bring 20, 20 and 5, and the short page ends the loop. With exactly
    // 40, a third read ends it with DBV_NOT_FOUND.
    v = dbv384__01_dld_bndl_cc(first ? nullptr : &after, list.data(), 20, first ? 0 : 1, kfgr::client());
    if (v == DBV_NOT_FOUND) break;
    if (v != DBV_OK) return kfgr_status_set_error(r, kQosViewFailed), r;
    uint32_t n = get_u32(list.data(), 4);
    for (uint32_t i = 0; i < n; ++i) {
      uint8_t* link = list.data() + 12 + i * kLink;
      // Moves on for each record, including those of other groups, because it is both the position
      // for the next page and the key of the update below.
      after = get_u32(link, DBX__A38401_BNDL_ID_OFFSET);
      if (get_u32(link, DBX__A38401_CC_GROUP_ID_OFFSET) != key) continue;
      // Only the group reference is cleared; the trunk group keeps its record and its own maximum.
      put_u32(link, DBX__A38401_CC_GROUP_ID_OFFSET, 0);
      if (dbv384__01_set_bndl_cc(&after, link, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kQosViewFailed), r;
    }
    first = false;
    if (n < 20) break;
  }
  // The group goes last, once no trunk group record refers to it.
  if (dbv383__01_del_cc_group(&key, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kQosViewFailed), r;
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, kQosViewFailed), r;
  // The number is given back only after the commit; earlier, a failed delete could leave it free
  // for reuse while the group still holds it.
  kfgr_freie_nummer_put(KFGR_IDKIND_LONG, key);
  r.value = vs_bool_true;
  return r;
}
