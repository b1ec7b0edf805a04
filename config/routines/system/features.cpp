// System features: feature n is on while the feature table holds a record with key n. Feature 2
// carries its option as feature 3; features 91, 98 and 99 exclude or imply one another.
#include <cstring>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/general_data.h"
#include "kfgr/transaction.h"

namespace {

using namespace ::kfgr::codes;
constexpr uint16_t kFeatureCount = 107;
constexpr uint16_t kListCopy = 108;

uint32_t create_lm(uint16_t number) {
  uint32_t res = dbv005__01_crt_lm(&number, kfgr::client());
  return res == DBV_DUPLICATE_KEY ? static_cast<uint32_t>(DBV_OK) : res;
}

uint32_t delete_lm(uint16_t number) {
  uint32_t res = dbv005__01_del_lm(&number, kfgr::client());
  return res == DBV_NOT_FOUND ? static_cast<uint32_t>(DBV_OK) : res;
}

// One feature as the interface shows it; 0 or the failing view result.
uint32_t read_feature(uint16_t number, vs_lminfo_t& out) {
  out = {};
  out.lm = static_cast<vs_lm_t>(number);
  uint32_t on = 0;
  if (uint32_t res = kfgr_lm_get(number, &on)) return res;
  out.enabled = on ? vs_bool_true : vs_bool_false;
  if (number == VS_LM_AMT_DURCHW_ABWURF && on) {
    uint32_t option = 0;
    if (uint32_t res = kfgr_lm_get(VS_LM_ABWEI_PLATZ, &option)) return res;
    out.lmzusatz = option ? VS_ZUSATZ_2 : VS_ZUSATZ_1;
  }
  return DBV_OK;
}

// Switches one feature with its dependants; 0 or the failing view result. A dependant that is
// already as it should be counts as done; a dependant whose write fails fails the switch, so
// that features that exclude one another are never left on together.
uint32_t write_feature(const vs_lminfo_t& info) {
  uint16_t number = static_cast<uint16_t>(info.lm);
  if (info.enabled != vs_bool_true) {
    if (uint32_t res = delete_lm(number)) return res;
    if (number == VS_LM_ABHOEREN_MITSPRECHEN) return delete_lm(VS_LM_STILLES_ABHOEREN);
    return DBV_OK;
  }
  if (uint32_t res = create_lm(number)) return res;
  switch (number) {
    case VS_LM_AMT_DURCHW_ABWURF:
      if (info.lmzusatz == VS_ZUSATZ_2) return create_lm(VS_LM_ABWEI_PLATZ);
      break;
    case VS_LM_NUTZVER_OHNE_PCMV_WEGE_ERL:
      if (uint32_t res = delete_lm(VS_LM_STILLES_ABHOEREN)) return res;
      return delete_lm(VS_LM_ABHOEREN_MITSPRECHEN);
    case VS_LM_STILLES_ABHOEREN:
      if (uint32_t res = create_lm(VS_LM_ABHOEREN_MITSPRECHEN)) return res;
      return delete_lm(VS_LM_NUTZVER_OHNE_PCMV_WEGE_ERL);
    case VS_LM_ABHOEREN_MITSPRECHEN:
      return delete_lm(VS_LM_NUTZVER_OHNE_PCMV_WEGE_ERL);
    default:
      break;
  }
  return DBV_OK;
}

// Feature numbers of the table (1 to 107).
bool known(uint32_t number) { return number >= 1 && number <= kFeatureCount; }

}  // namespace

kfgr_result_t<vs_lminfo_t> kfgr__vs_lminfo_get(vs_lm_t lm) {
  kfgr_result_t<vs_lminfo_t> r;
  if (!known(static_cast<uint32_t>(lm))) return kfgr_status_set_error(r, kBadInput), r;
  if (read_feature(static_cast<uint16_t>(lm), r.value) != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    r.value = {};
  }
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_lminfo_set(vs_lminfo_t lminfo) {
  kfgr_result_t<vs_bool_t> r;
  if (!known(static_cast<uint32_t>(lminfo.lm))) return kfgr_status_set_error(r, kBadInput), r;
  kfgr_transaction tx;
  if (!tx.active()) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  if (write_feature(lminfo) != DBV_OK || tx.commit() != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_lminfolist_t> kfgr__vs_lminfolist_get() {
  static vs_lminfo_t list[kFeatureCount];
  kfgr_result_t<vs_lminfolist_t> r;
  std::memset(list, 0, sizeof(list));
  r.value.vs_lminfolist_t_val = list;
  for (uint16_t n = 1; n <= kFeatureCount; ++n)
    if (read_feature(n, list[n - 1]) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value.vs_lminfolist_t_len = kFeatureCount;
  return r;
}

// Every entry is tried; the ones that could be switched stay switched (one commit), and any
// failure is reported.
kfgr_result_t<vs_bool_t> kfgr__vs_lminfolist_set(vs_lminfolist_t lminfolist) {
  kfgr_result_t<vs_bool_t> r;
  static vs_lminfo_t copy[kListCopy];
  uint32_t count = lminfolist.vs_lminfolist_t_len;
  if (count > kListCopy) count = kListCopy;
  if (count != 0 && lminfolist.vs_lminfolist_t_val == nullptr) return kfgr_status_set_error(r, kBadInput), r;
  if (count != 0) std::memcpy(copy, lminfolist.vs_lminfolist_t_val, count * sizeof(vs_lminfo_t));
  kfgr_transaction tx;
  if (!tx.active()) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  bool failed = false;
  for (uint32_t i = 0; i < count; ++i) {
    kfgr_transaction entry;
    if (!known(static_cast<uint32_t>(copy[i].lm)) || !entry.active() || write_feature(copy[i]) != DBV_OK || entry.commit() != DBV_OK) failed = true;
  }
  if (tx.commit() != DBV_OK || failed) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}
