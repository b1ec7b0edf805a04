// Timed tasks: time of day and weekdays of the switch-overs the system runs by itself, and the
// three features that decide how the switch-overs are done.
#include <cstdio>
#include <cstring>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/general_data.h"
#include "kfgr/transaction.h"
#include "kfgr/web_terminals.h"

namespace {

using namespace ::kfgr::codes;
// Capacity of both static result lists below. The list with moments copies from the plain one
// without a bounds check of its own, so the two must share this limit.
constexpr uint32_t kMaxTasks = 50;
// Records fetched per download. The buffer size is handed over as a 16-bit signed number, so
// header plus batch must stay below 32768 bytes.
constexpr int32_t kTimedTasksBatch = 10;
constexpr size_t kTask = DBX__R00601_ZEITAUFTRAG_SIZE;

// Key image of a task: type, group, direction, interval number.
struct TaskKey {
  // These bytes address the record in the view calls, mark where a listing resumes and are packed
  // into the object id of the task's moment.
  uint8_t bytes[DBX__C00601_ZAUF_LENGTH];
};

TaskKey key_of_record(const uint8_t* rec) {
  return {{rec[DBX__A00601_ZA_AUFTRAG_OFFSET], rec[DBX__A00601_ZA_BU_GRUPPE_OFFSET],
           rec[DBX__A00601_ZA_RICHTUNG_OFFSET], rec[DBX__A00601_ZA_INTERVALL_NR_OFFSET]}};
}

// The key of a task by its type (the interface fields that make it up); false for a type
// outside 1-5 or a trunk-permission task with another direction than up or down.
bool timed_tasks_key_of(const vs_ztrginfo_t& t, TaskKey& key) {
  // Bytes that a type doesn't use stay 0, so the same task gets the same key whatever the caller
  // left in the unused fields.
  std::memset(&key, 0, sizeof(key));
  key.bytes[0] = static_cast<uint8_t>(t.ztrgtyp);
  switch (t.ztrgtyp) {
    case VS_ZTRGTYP_AMTSBERECHTIGUNG:
      if (t.schalt != VS_ZTRGSCHALT_HOCH && t.schalt != VS_ZTRGSCHALT_RUNTER) return false;
      key.bytes[1] = static_cast<uint8_t>(t.grp);
      key.bytes[2] = static_cast<uint8_t>(t.schalt);
      return true;
    case VS_ZTRGTYP_DURCHWAHLSPERRE:
      key.bytes[1] = static_cast<uint8_t>(t.grp);
      key.bytes[2] = static_cast<uint8_t>(t.dwsp);
      key.bytes[3] = static_cast<uint8_t>(t.dwspnum);
      return true;
    case VS_ZTRGTYP_ANRUFVARIANTE:
      // The call variant itself is not part of the key: setting another variant for the same
      // number and direction changes the same record.
      key.bytes[1] = static_cast<uint8_t>(t.fanr);
      key.bytes[2] = static_cast<uint8_t>(t.schalt);
      return true;
    case VS_ZTRGTYP_RRUFLOESCHEN:
    case VS_ZTRGTYP_RESET:
      // The type alone is the key, so there is one record for each of these two types.
      return true;
    default:
      return false;
  }
}

// One task record as the interface shows it; false for an unknown task type.
bool timed_tasks_convert(const uint8_t* rec, vs_ztrginfo_t& t) {
  t = {};
  uint32_t type = rec[DBX__A00601_ZA_AUFTRAG_OFFSET];
  uint16_t minutes = 0;
  // Copied bytewise because the field may lie unaligned in the record. It holds minutes since
  // midnight: 1350 becomes 22:30.
  std::memcpy(&minutes, rec + DBX__A00601_ZA_UHRZEIT_OFFSET, 2);
  t.ztrgtyp = static_cast<vs_ztrgtyp_t>(type);
  t.intervall.uhrzeit.std = minutes / 60u;
  t.intervall.uhrzeit.min = minutes % 60u;
  t.intervall.von = static_cast<vs_wday_t>(rec[DBX__A00601_ZA_VON_WOCHENTAG_OFFSET]);
  t.intervall.bis = static_cast<vs_wday_t>(rec[DBX__A00601_ZA_BIS_WOCHENTAG_OFFSET]);
  uint8_t group = rec[DBX__A00601_ZA_BU_GRUPPE_OFFSET], dir = rec[DBX__A00601_ZA_RICHTUNG_OFFSET];
  switch (type) {
    case VS_ZTRGTYP_AMTSBERECHTIGUNG:
      t.grp = group;
      t.schalt = static_cast<vs_ztrgschalt_t>(dir);
      return true;
    case VS_ZTRGTYP_DURCHWAHLSPERRE:
      t.grp = group;
      t.dwsp = static_cast<vs_ztrgdwsp_t>(dir);
      t.dwspnum = rec[DBX__A00601_ZA_INTERVALL_NR_OFFSET];
      return true;
    case VS_ZTRGTYP_ANRUFVARIANTE:
      t.fanr = group;
      t.schalt = static_cast<vs_ztrgschalt_t>(dir);
      t.var = rec[DBX__A00601_ZA_ANRUF_VAR_OFFSET];
      return true;
    case VS_ZTRGTYP_RRUFLOESCHEN:
    case VS_ZTRGTYP_RESET:
      return true;
    default:
      return false;
  }
}

// Ties a feature number to its bit in the interface mask: a mask of 0x5 means features 5 and 60
// are on and 6 is off.
struct Feature {
  uint16_t number;
  uint32_t bit;
};
constexpr Feature kFeatures[] = {{5, 0x1}, {6, 0x2}, {60, 0x4}};

}  // namespace

// Reads the record, changes time, weekdays and, for a call-variant task, the variant, then writes
// it back. The remaining bytes keep their stored values, and a task whose record can't be read is
// refused.
kfgr_result_t<vs_ztrginfo_t> kfgr__vs_ztrginfo_set(vs_ztrginfo_t ztrginfo) {
  kfgr_result_t<vs_ztrginfo_t> r;
  TaskKey key;
  if (!timed_tasks_key_of(ztrginfo, key)) return kfgr_status_set_error(r, kBadInput), r;
  uint8_t rec[kTask] = {};
  if (dbv006__01_get_zeitauftrag(key.bytes, rec, kfgr::client()) != DBV_OK)
    return kfgr_status_set_error(r, kViewFailed), r;
  uint16_t minutes = 0;
  uint8_t from = 0, to = 0;
  // Without both weekdays the task has no interval, and time and days are all stored as 0.
  // Otherwise 22:30 is stored as 22 * 60 + 30 = 1350.
  if (ztrginfo.intervall.von != 0 && ztrginfo.intervall.bis != 0) {
    minutes = static_cast<uint16_t>(ztrginfo.intervall.uhrzeit.std * 60u + ztrginfo.intervall.uhrzeit.min);
    from = static_cast<uint8_t>(ztrginfo.intervall.von);
    to = static_cast<uint8_t>(ztrginfo.intervall.bis);
  }
  std::memcpy(rec + DBX__A00601_ZA_UHRZEIT_OFFSET, &minutes, 2);
  rec[DBX__A00601_ZA_VON_WOCHENTAG_OFFSET] = from;
  rec[DBX__A00601_ZA_BIS_WOCHENTAG_OFFSET] = to;
  if (ztrginfo.ztrgtyp == VS_ZTRGTYP_ANRUFVARIANTE) rec[DBX__A00601_ZA_ANRUF_VAR_OFFSET] = static_cast<uint8_t>(ztrginfo.var);
  if (uint32_t res = dbv006__01_set_zeitauftrag(key.bytes, rec, kfgr::client()))
    return kfgr_status_set_error(r, kfgr_dbv_error_map(res)), r;
  // Echoes the argument; the record is not read again.
  r.value = ztrginfo;
  return r;
}

// Collects the tasks batch by batch. The answer points into static storage that the next call
// overwrites, so a caller must use or copy it before calling again.
kfgr_result_t<vs_ztrginfolist_t> kfgr__vs_ztrginfolist_get(vs_ztrgtyp_t ztrgtyp) {
  static vs_ztrginfo_t list[kMaxTasks];
  kfgr_result_t<vs_ztrginfolist_t> r;
  std::memset(list, 0, sizeof(list));
  r.value.vs_ztrginfolist_t_val = list;
  std::vector<uint8_t> block(sizeof(dbv_list_t) + kTimedTasksBatch * kTask);
  TaskKey after{};
  bool first = true;
  uint32_t count = 0;
  while (count < kMaxTasks) {
    std::memset(block.data(), 0, sizeof(dbv_list_t));
    int16_t size = static_cast<int16_t>(block.size());
    std::memcpy(block.data(), &size, 2);
    // A failed download ends the list; what was collected before it is kept.
    if (dbv006__01_dld_zeitauftrag(after.bytes, block.data(), kTimedTasksBatch, first ? 0 : 1, kfgr::client()) != DBV_OK) break;
    first = false;
    uint32_t got = 0;
    // The number of records delivered is read at offset 4 of the list header; the records follow
    // directly behind the header.
    std::memcpy(&got, block.data() + 4, 4);
    if (got == 0) break;
    for (uint32_t i = 0; i < got && i < static_cast<uint32_t>(kTimedTasksBatch) && count < kMaxTasks; ++i) {
      const uint8_t* rec = block.data() + sizeof(dbv_list_t) + i * kTask;
      // Moved on before the filter, so that skipped records count as read too. Otherwise a full
      // batch of other types would be fetched again without end.
      after = key_of_record(rec);
      // Type 0 lists every type. Filtering happens before counting, so the limit of 50 applies to
      // matching tasks only.
      if (ztrgtyp != 0 && rec[DBX__A00601_ZA_AUFTRAG_OFFSET] != static_cast<uint32_t>(ztrgtyp)) continue;
      // One record of unknown type fails the whole listing; it is not left out silently.
      if (!timed_tasks_convert(rec, list[count])) return kfgr_status_set_error(r, kBadInput), r;
      ++count;
    }
    // A short batch is the last one. With 23 tasks the downloads give 10, 10 and 3 and the loop
    // ends here; with 20, a third download gives 0 and ends it above.
    if (got < static_cast<uint32_t>(kTimedTasksBatch)) break;
  }
  r.value.vs_ztrginfolist_t_len = count;
  return r;
}

kfgr_result_t<vs_ztrginfoex_t> kfgr__vs_ztrginfoex_get() {
  kfgr_result_t<vs_ztrginfoex_t> r;
  for (const Feature& f : kFeatures) {
    uint32_t on = 0;
    // One unreadable feature fails the call, so a partial mask is never answered as success.
    if (kfgr_lm_get(f.number, &on) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
    if (on) r.value.ztrginfoexmask |= f.bit;
  }
  return r;
}

kfgr_result_t<vs_ztrginfoex_t> kfgr__vs_ztrginfoex_set(vs_ztrginfoex_t ztrginfoex) {
  kfgr_result_t<vs_ztrginfoex_t> r;
  // All the features are switched in one transaction; a failing switch returns before the commit.
  kfgr_transaction tx;
  if (!tx.active()) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  for (const Feature& f : kFeatures)
    if (kfgr_lm_switch(f.number, ztrginfoex.ztrginfoexmask & f.bit) != DBV_OK)
      return kfgr_status_set_error(r, kViewFailed), r;
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  // Bits without a feature are dropped from the answer: 0xF comes back as 0x7. The constant is the
  // union of the bits in kFeatures and has to grow with that table.
  r.value.ztrginfoexmask = ztrginfoex.ztrginfoexmask & 0x7;
  return r;
}

// Timed tasks with their one-time moment, as the later service records carry it: the moment is
// kept as decimal text in the generic record of the task (keyed by the task's key bytes); 0 is
// no moment and keeps no record.
namespace {

// Packs the key bytes into one number, the first byte lowest: key bytes 2, 3, 1, 4 give
// 0x04010302. When ok is set to false the number means nothing and must not be used.
uint32_t moment_object(const vs_ztrginfo_t& t, bool* ok) {
  TaskKey key;
  *ok = timed_tasks_key_of(t, key);
  uint32_t id = 0;
  for (size_t i = 0; i < sizeof key.bytes && i < 4; ++i) id |= static_cast<uint32_t>(key.bytes[i]) << (8 * i);
  return id;
}

bool read_moment(const vs_ztrginfo_t& t, uint32_t* moment) {
  *moment = 0;
  bool ok = false;
  const uint32_t object = moment_object(t, &ok);
  if (!ok) return true;  // a task without a key has no moment
  auto g = kfgr__vs_genericinfo_get(KFGR_GENERIC_TIMER_MOMENT, object);
  if (!g.ok) return false;
  // Reads digits up to the first other character or the end of the field, so empty text gives 0
  // and an unterminated field is not overrun.
  for (size_t i = 0; i < sizeof g.value.parts[0] && g.value.parts[0][i] >= '0' && g.value.parts[0][i] <= '9'; ++i)
    *moment = *moment * 10 + static_cast<uint32_t>(g.value.parts[0][i] - '0');
  return true;
}

}  // namespace

kfgr_result_t<vs_ztrginfo2list_t> kfgr__vs_ztrginfo2list_get(vs_ztrgtyp_t ztrgtyp) {
  // Separate from the static list of the plain listing, which is still being read while this one
  // is filled.
  static vs_ztrginfo2_t list[kMaxTasks];
  kfgr_result_t<vs_ztrginfo2list_t> r;
  auto tasks = kfgr__vs_ztrginfolist_get(ztrgtyp);
  if (!tasks.ok) {
    // Copies only the status part, as the two results carry different value types.
    static_cast<kfgr_status_t&>(r) = tasks;
    return r;
  }
  const uint32_t count = tasks.value.vs_ztrginfolist_t_len;
  for (uint32_t i = 0; i < count; ++i) {
    list[i] = vs_ztrginfo2_t{};
    list[i].ztrginfo = tasks.value.vs_ztrginfolist_t_val[i];
    if (!read_moment(list[i].ztrginfo, &list[i].einmaldatum)) return kfgr_status_set_error(r, kViewFailed), r;
  }
  r.value.vs_ztrginfo2list_t_len = count;
  r.value.vs_ztrginfo2list_t_val = list;
  return r;
}

kfgr_result_t<vs_ztrginfo2_t> kfgr__vs_ztrginfo2_set(vs_ztrginfo2_t ztrginfo2) {
  kfgr_result_t<vs_ztrginfo2_t> r;
  bool ok = false;
  // Worked out before the transaction opens, so a task without a valid key is refused before
  // anything is written.
  const uint32_t object = moment_object(ztrginfo2.ztrginfo, &ok);
  if (!ok) return kfgr_status_set_error(r, kBadInput), r;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  // Runs inside the transaction opened here, so that task and moment are committed together; a
  // failure of either returns before the commit.
  auto set = kfgr__vs_ztrginfo_set(ztrginfo2.ztrginfo);
  if (!set.ok) {
    static_cast<kfgr_status_t&>(r) = set;
    return r;
  }
  vs_genericinfo_t g{};
  g.kind = KFGR_GENERIC_TIMER_MOMENT;
  g.objid = object;
  // For moment 0 the text stays empty from the initialisation, and the write still takes place so
  // that an earlier moment doesn't survive.
  if (ztrginfo2.einmaldatum != 0)
    std::snprintf(g.parts[0], sizeof g.parts[0], "%u", ztrginfo2.einmaldatum);
  if (!kfgr__vs_genericinfo_set(g).ok) return kfgr_status_set_error(r, kViewFailed), r;
  if (uint32_t v = tx.commit()) return kfgr_status_set_error(r, kfgr_dbv_error_map(v)), r;
  r.value.ztrginfo = set.value;
  r.value.einmaldatum = ztrginfo2.einmaldatum;
  return r;
}
