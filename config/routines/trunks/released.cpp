// Released numbers of call barring (digit strings a station of an authorisation level may dial,
// on one trunk group or, with trunk-group id 0, on all of them) and, per tenant, the exchange
// authorisation of the operator console and of connected calls by level.
#include <algorithm>
#include <string>
#include <vector>

#include "kfgr/general_data.h"
#include "trunk.h"

using namespace ::kfgr::trunk;

namespace {

constexpr size_t kRecSize = DBX__R09401_WAHLKONTROLLE_SIZE;
constexpr uint32_t kReleasedMaxListed = 100;
constexpr int32_t kReleasedBatch = 10;
constexpr uint16_t kFeatureTenantSeparation = 88, kFeaturePerTenantDistribution = 89;

// Record key {trunk-group id, number (25), group} in the views' 32-byte key block.
struct ReleasedKey {
  uint8_t bytes[DBX__C09401_RNR_LENGTH] = {};
  ReleasedKey(uint32_t trunk, const std::string& number, uint8_t group) {
    put_u32(bytes, 0, trunk);
    std::memcpy(bytes + 4, number.data(), std::min<size_t>(number.size(), 24));
    bytes[29] = group;
  }
  explicit ReleasedKey(const uint8_t* rec) { std::memcpy(bytes, rec, 30); }
};

std::string released_number_of(const vs_extrnr_t& n) { return std::string(n.extrnr, strnlen(n.extrnr, 24)); }
std::string released_number_of(const uint8_t* rec) {
  return std::string(reinterpret_cast<const char*>(rec + DBX__A09401_RNR_OFFSET), strnlen(reinterpret_cast<const char*>(rec + DBX__A09401_RNR_OFFSET), 24));
}

bool exists(const ReleasedKey& key) {
  uint8_t rec[kRecSize];
  return dbv094__01_get_wahlkontrolle(key.bytes, rec, kfgr::client()) == DBV_OK;
}

uint32_t released_create(uint32_t trunk, const std::string& number, uint8_t group, uint8_t level) {
  uint8_t rec[kRecSize] = {};
  std::memcpy(rec, ReleasedKey(trunk, number, group).bytes, 30);
  rec[DBX__A09401_BERECHTIGUNG_OFFSET] = level;
  rec[DBX__A09401_RNR_KONTROLLE_OFFSET] = 1;
  return dbv094__01_crt_wahlkontrolle(rec, kfgr::client());
}

// Every released-number record in key order: 0, 1 when there are none, or the failing view
// result.
uint32_t download(std::vector<uint8_t>& recs) {
  recs.clear();
  std::vector<uint8_t> block(sizeof(dbv_list_t) + kReleasedBatch * kRecSize);
  uint8_t after[DBX__C09401_RNR_LENGTH] = {};
  for (bool first = true;; first = false) {
    std::memset(block.data(), 0, sizeof(dbv_list_t));
    put_u16(block.data(), 0, static_cast<uint16_t>(block.size()));
    uint32_t res = dbv094__01_dld_wahlkontrolle(after, block.data(), kReleasedBatch, first ? 0 : 1, kfgr::client());
    if (res == DBV_NOT_FOUND) return first ? res : static_cast<uint32_t>(DBV_OK);
    if (res != DBV_OK) return res;
    uint32_t got = get_u32(block.data(), 4);
    recs.insert(recs.end(), block.begin() + 12, block.begin() + 12 + got * kRecSize);
    if (got < static_cast<uint32_t>(kReleasedBatch)) return DBV_OK;
    std::memcpy(after, block.data() + 12 + (got - 1) * kRecSize, 30);
  }
}

// A record {trunk group, number, group, level} for every trunk group. True when there is no
// trunk group or at least one record was made.
bool spread(const std::string& number, uint8_t group, uint8_t level) {
  std::vector<uint8_t> block(sizeof(dbv_list_t) + kReleasedBatch * kTrunkSize);
  uint8_t after = 0;
  bool any_trunk = false, made = false;
  for (bool first = true;; first = false) {
    std::memset(block.data(), 0, sizeof(dbv_list_t));
    put_u16(block.data(), 0, static_cast<uint16_t>(block.size()));
    uint32_t res = dbv070__01_dld_get_all_bndl(&after, block.data(), kReleasedBatch, first ? 0 : 1, kfgr::client());
    if (res == DBV_NOT_FOUND) break;
    if (res != DBV_OK) return false;
    uint32_t got = get_u32(block.data(), 4);
    for (uint32_t i = 0; i < got; ++i) {
      const uint8_t* t = block.data() + 12 + i * kTrunkSize;
      any_trunk = true;
      const uint32_t res = released_create(t_id(t), number, group, level);
      if (res != DBV_OK && res != DBV_DUPLICATE_KEY) return false;  // a failed write fails it all
      made = true;
    }
    if (got < static_cast<uint32_t>(kReleasedBatch)) break;
    after = t_nr(block.data() + 12 + (got - 1) * kTrunkSize);
  }
  return !any_trunk || made;
}

bool valid(int level, int group) {
  return level >= VS_WK_STUFE1 && level <= VS_WK_STUFE7 && group >= 0 && group <= VS_WK_ZIFF_BEW_GRP_INTERN4;
}

// Result of append and delete: ok with true when every number was done (a failed write fails
// the whole call before); status 11 when none was.
kfgr_result_t<vs_bool_t> outcome(kfgr_transaction& tx, uint32_t done) {
  kfgr_result_t<vs_bool_t> r;
  if (done == 0 || tx.commit() != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}

}  // namespace

kfgr_result_t<vs_bool_t> kfgr__vs_wkfreigziff_append(vs_wkfreiginfo_t info) {
  kfgr_result_t<vs_bool_t> r;
  if (!valid(info.stufe, info.zifbwgrp)) return kfgr_status_set_error(r, kBadInput), r;
  uint32_t count = info.extrnrlist.vs_extrnrlist_t_len;
  if (count != 0 && !info.extrnrlist.vs_extrnrlist_t_val) return kfgr_status_set_error(r, kBadInput), r;
  std::vector<std::string> numbers;
  for (uint32_t i = 0; i < count; ++i) numbers.push_back(released_number_of(info.extrnrlist.vs_extrnrlist_t_val[i]));
  uint32_t trunk = id_of(info.buendel);
  uint8_t group = static_cast<uint8_t>(info.zifbwgrp);

  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  if (trunk == 0) {
    // A general release replaces the trunk-group records of the same numbers, whatever their
    // level and group.
    std::vector<uint8_t> recs;
    uint32_t res = download(recs);
    if (res != DBV_OK && res != DBV_NOT_FOUND) return kfgr_status_set_error(r, kViewFailed), r;
    for (size_t off = 0; off < recs.size(); off += kRecSize) {
      const uint8_t* rec = recs.data() + off;
      if (get_u32(rec, DBX__A09401_BUENDEL_ID_OFFSET) == 0) continue;
      if (std::find(numbers.begin(), numbers.end(), released_number_of(rec)) == numbers.end()) continue;
      res = dbv094__01_del_wahlkontrolle(ReleasedKey(rec).bytes, kfgr::client());
      if (res != DBV_OK && res != DBV_NOT_FOUND) return kfgr_status_set_error(r, kViewFailed), r;
    }
  }
  uint32_t done = 0;
  for (const std::string& n : numbers) {
    if (exists(ReleasedKey(0, n, group)) || exists(ReleasedKey(trunk, n, group))) {
      ++done;
      continue;
    }
    // A failed write fails the whole call: nothing of it stays.
    const uint32_t res = released_create(trunk, n, group, static_cast<uint8_t>(info.stufe));
    if (res != DBV_OK && res != DBV_DUPLICATE_KEY) return kfgr_status_set_error(r, kViewFailed), r;
    ++done;
  }
  return outcome(tx, done);
}

kfgr_result_t<vs_bool_t> kfgr__vs_wkfreigziff_delete(vs_wkfreiginfo_t info) {
  kfgr_result_t<vs_bool_t> r;
  uint32_t count = info.extrnrlist.vs_extrnrlist_t_len;
  if (count != 0 && !info.extrnrlist.vs_extrnrlist_t_val) return kfgr_status_set_error(r, kBadInput), r;
  uint32_t trunk = id_of(info.buendel);
  uint8_t group = static_cast<uint8_t>(info.zifbwgrp);
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  uint32_t done = 0;
  for (uint32_t i = 0; i < count; ++i) {
    std::string n = released_number_of(info.extrnrlist.vs_extrnrlist_t_val[i]);
    bool counted = false;
    uint8_t general[kRecSize];
    ReleasedKey general_key(0, n, group);
    if (trunk != 0 && dbv094__01_get_wahlkontrolle(general_key.bytes, general, kfgr::client()) == DBV_OK &&
        general[DBX__A09401_BERECHTIGUNG_OFFSET] == static_cast<uint8_t>(info.stufe)) {
      // Withdrawing a general release from one trunk group: every trunk group gets a record of
      // its own first. When that fails the general record stays.
      kfgr_transaction step;
      uint32_t res = dbv094__01_del_wahlkontrolle(general_key.bytes, kfgr::client());
      if (res == DBV_OK && spread(n, group, static_cast<uint8_t>(info.stufe)) && step.commit() == DBV_OK) {
        counted = true;
      } else if (res == DBV_NOT_FOUND) {
        counted = true;
      } else {
        return kfgr_status_set_error(r, kViewFailed), r;  // a failed write fails the whole call
      }
    }
    uint32_t res = dbv094__01_del_wahlkontrolle(ReleasedKey(trunk, n, group).bytes, kfgr::client());
    if (res == DBV_OK || res == DBV_NOT_FOUND) counted = true;
    else return kfgr_status_set_error(r, kViewFailed), r;
    if (counted) ++done;
  }
  return outcome(tx, done);
}

kfgr_result_t<vs_wklist_t> kfgr__vs_wkfreigzifflist_get(vs_wkfreigzifflist_get_arg_t arg) {
  static vs_extrnr_t list[kReleasedMaxListed];
  kfgr_result_t<vs_wklist_t> r;
  std::memset(list, 0, sizeof(list));
  r.value.vs_wklist_t_val = list;
  std::vector<uint8_t> recs;
  uint32_t res = download(recs);
  if (res == DBV_NOT_FOUND) return r;
  // A download that fails part way is reported, not passed off as a shorter list.
  if (res != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  uint32_t trunk = id_of(arg.bndlid), count = 0;
  for (size_t off = 0; off < recs.size() && count < kReleasedMaxListed; off += kRecSize) {
    const uint8_t* rec = recs.data() + off;
    uint32_t owner = get_u32(rec, DBX__A09401_BUENDEL_ID_OFFSET);
    if (rec[DBX__A09401_BERECHTIGUNG_OFFSET] != static_cast<uint8_t>(arg.berstufe) ||
        rec[DBX__A09401_ZIFF_BEW_GRP_OFFSET] != static_cast<uint8_t>(arg.zifbewgrp) || (owner != 0 && owner != trunk))
      continue;
    std::memcpy(list[count++].extrnr, rec + DBX__A09401_RNR_OFFSET, 25);
  }
  r.value.vs_wklist_t_len = count;
  return r;
}

kfgr_result_t<vs_wkvermamtsberinfo_t> kfgr__vs_wkvermamtsberinfo_get(unsigned int value) {
  kfgr_result_t<vs_wkvermamtsberinfo_t> r;
  uint8_t tenant = static_cast<uint8_t>(value);
  uint8_t rec[KFGR_FIRMA_SIZE];
  if (kfgr_firma_read(tenant, rec) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value.fanr = tenant;
  r.value.vtel = static_cast<vs_amtsber_t>(rec[DBX__A07201_BER_VTEL_AMT_OFFSET]);
  vs_amtsber_t* levels[7] = {&r.value.stufe1, &r.value.stufe2, &r.value.stufe3, &r.value.stufe4,
                             &r.value.stufe5, &r.value.stufe6, &r.value.stufe7};
  for (size_t n = 1; n <= 7; ++n) *levels[n - 1] = static_cast<vs_amtsber_t>(rec[DBX__A07201_BER_ZUTEILUNG_AL_OFFSET + n]);
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_wkvermamtsberinfo_set(vs_wkvermamtsberinfo_t info) {
  kfgr_result_t<vs_bool_t> r;
  uint8_t tenant = static_cast<uint8_t>(info.fanr);
  uint8_t rec[KFGR_FIRMA_SIZE];
  if (info.fanr > 0xFF || kfgr_firma_read(tenant, rec) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  // Level n is given at least its own level (n + 1); level 7 exactly its own.
  const int levels[7] = {info.stufe1, info.stufe2, info.stufe3, info.stufe4, info.stufe5, info.stufe6, info.stufe7};
  if (info.vtel < VS_AMTSBER_STUFE0 || info.vtel > VS_AMTSBER_STUFE7) return kfgr_status_set_error(r, kBadInput), r;
  for (int n = 1; n <= 7; ++n)
    if (levels[n - 1] < n + 1 || levels[n - 1] > VS_AMTSBER_STUFE7) return kfgr_status_set_error(r, kBadInput), r;

  std::vector<uint8_t> targets{tenant};
  uint32_t separated = 0, distributed = 0;
  if (kfgr_lm_get(kFeatureTenantSeparation, &separated) != DBV_OK ||
      kfgr_lm_get(kFeaturePerTenantDistribution, &distributed) != DBV_OK)
    return kfgr_status_set_error(r, kViewFailed), r;
  if (!(tenant == 1 && separated && distributed))
    for (uint8_t t : {2, 3, 4})
      if (t != tenant) targets.push_back(t);

  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  uint8_t vtel = static_cast<uint8_t>(info.vtel);
  if (vtel != rec[DBX__A07201_BER_VTEL_AMT_OFFSET])
    for (uint8_t t : targets)
      if (dbv072__06_set_ber_vtel_amt(&t, &vtel, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  uint8_t given[9] = {};
  for (size_t n = 1; n <= 7; ++n) given[n] = static_cast<uint8_t>(levels[n - 1]);
  if (std::memcmp(given + 1, rec + DBX__A07201_BER_ZUTEILUNG_AL_OFFSET + 1, 7) != 0)
    for (uint8_t t : targets)
      if (dbv072__05_set_ber_zuteilung_al(&t, given, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}
