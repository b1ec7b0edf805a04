// Reverse seizure codes of trunk groups: list (merged by code), proposal, set and unset.
#include <algorithm>
#include <vector>

#include "trunk.h"

using namespace kfgr::trunk;

namespace {

constexpr uint32_t kMergeMax = 8;
vs_rbelkzinfo_t g_reverse_list[kMergeMax];
vs_rbelkzinfo_t g_reverse_default;

unsigned int& tenant_field(vs_rbelkzinfo_t& e, uint8_t tenant) {
  switch (tenant) {
    case 2: return e.vbfirma2;
    case 3: return e.vbfirma3;
    case 4: return e.vbfirma4;
    default: return e.vbfirma1;
  }
}

}  // namespace

namespace kfgr::trunk {

// The reverse-seizure keys of a trunk group merged by code into at most 8 entries. 0, the status
// of a failing read, or 14 when the trunk group holds a ninth distinct code (listing it would
// drop codes without telling).
uint32_t rbelkz_merge(uint32_t trunk_id, uint32_t* entries, bool not_found_is_missing) {
  *entries = 0;
  std::vector<uint8_t> list;
  list.assign(sizeof(dbv_member_list_t) + 7 * 512, 0);
  put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
  uint32_t res = dbv070__03_get_bndl_ass_ruebel(&trunk_id, list.data(), client());
  if (res == DBV_NOT_FOUND) return not_found_is_missing ? kMissing : 0;
  if (res != DBV_OK) return kViewFailed;
  uint32_t count = std::min<uint32_t>(get_u32(list.data(), 8), 512);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* key = member_at(list, 7, i);
    uint32_t at = 0;
    while (at < *entries && std::memcmp(g_reverse_list[at].rbelkz.tlnrnr, key, 4) != 0) ++at;
    if (at == *entries) {
      if (*entries == kMergeMax) return kMaximum;
      g_reverse_list[at] = vs_rbelkzinfo_t{};
      g_reverse_list[at].bndlid = make_id(trunk_id);
      std::memcpy(g_reverse_list[at].rbelkz.tlnrnr, key, 4);
      ++*entries;
    }
    unsigned int& field = tenant_field(g_reverse_list[at], key[5]);
    uint8_t kind = key[6];
    if (field == 0) field = kind;
    else if (field != kind) field = 4;
  }
  return 0;
}

const vs_rbelkzinfo_t* rbelkz_merged() { return g_reverse_list; }

}  // namespace kfgr::trunk

kfgr_result_t<vs_rbelkzinfolist_t> kfgr__vs_rbelkzinfolist_get(vs_id_t id) {
  kfgr_result_t<vs_rbelkzinfolist_t> r;
  uint32_t n = 0;
  if (uint32_t st = rbelkz_merge(id_of(id), &n, true)) {
    kfgr_status_set_error(r, st);
    return r;
  }
  r.value.vs_rbelkzinfolist_t_len = n;
  r.value.vs_rbelkzinfolist_t_val = g_reverse_list;
  return r;
}

kfgr_result_t<vs_rbelkzinfo_t> kfgr__vs_rbelkzinfo_default(vs_xltgtyp_t type) {
  kfgr_result_t<vs_rbelkzinfo_t> r;
  g_reverse_default = vs_rbelkzinfo_t{};
  // A backward-seizure code must rest on an access code of its own trunk group: the proposal is
  // the access code that the access-code default proposes for the new group (a code of another
  // group, which a new one cannot take, would make the creation dialogs refuse their defaults).
  auto number = kfgr_default_rnr_free_get();
  if (number.ok) std::memcpy(g_reverse_default.rbelkz.tlnrnr, number.value.text, strnlen(number.value.text, 4));
  g_reverse_default.vbfirma1 = (type == VS_XLTGTYP_S0FV || type == VS_XLTGTYP_S2MFV) ? 4 : 2;
  r.value = g_reverse_default;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_rbelkzinfo_unset(vs_rbelkzinfo_t info) {
  kfgr_result_t<vs_bool_t> r;
  Trunk t;
  uint32_t trunk_id = id_of(info.bndlid);
  if (read_trunk_by_id(trunk_id, t) != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  std::vector<uint8_t> list;
  uint32_t count = 0;
  if (member_list(dbv070__03_get_bndl_ass_ruebel, &trunk_id, 7, 512, list, &count) != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  uint8_t nr = t_nr(t);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t key[7];
    std::memcpy(key, member_at(list, 7, i), 7);
    char keycode[6] = {};
    std::memcpy(keycode, key, 5);
    if (std::strcmp(keycode, Code(info.rbelkz.tlnrnr).text) != 0) continue;
    std::vector<uint8_t> owners;
    uint32_t n = 0;
    uint32_t res = member_list(dbv077__02_get_ruebel_ass_bndl, key, 4, 256, owners, &n);
    if (!res) res = n > 1 ? dbv077__01_disc_rueb_from_bndl(key, &nr, client()) : dbv077__01_del_ruebel(key, client());
    if (res) {
      kfgr_status_set_error(r, kViewFailed);
      return r;
    }
  }
  if (tx.commit() != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_rbelkzinfo_set(vs_rbelkzinfo_t info) {
  kfgr_result_t<vs_bool_t> r;
  Code code(info.rbelkz.tlnrnr);
  int32_t zusatz = -1;
  for (uint32_t group = 1; group <= 4 && zusatz < 0; ++group) {
    kfgr_rnp_check_t check{};
    if (kfgr_rnp_check(check, code.text, group, 0) != 2) continue;
    uint8_t erg = check.record[DBX__A09201_RNR_BEW_ERG_OFFSET];
    if (erg == 4 || erg == 5) zusatz = check.record[DBX__A09201_RNR_ZUSATZ_OFFSET];
  }
  if (zusatz < 0) {
    kfgr_status_set_error(r, kNoSuchCode);
    return r;
  }
  uint32_t trunk_id = id_of(info.bndlid);
  std::vector<uint8_t> list;
  uint32_t count = 0;
  if (member_list(dbv070__03_get_bndl_ass_ruebel, &trunk_id, 7, 512, list, &count) != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* key = member_at(list, 7, i);
    char other[6] = {};
    std::memcpy(other, key, 5);
    if (std::strcmp(other, code.text) == 0 || key[5] != 1) continue;
    if ((info.vbfirma1 != 0 && key[6] == info.vbfirma1) || info.vbfirma1 == 4) {
      kfgr_status_set_error(r, kTooManyKinds);
      return r;
    }
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  auto unset = kfgr__vs_rbelkzinfo_unset(info);
  Trunk t;
  if (!unset.ok || read_trunk_by_id(trunk_id, t) != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  uint8_t system = (zusatz == 2 || zusatz == 4 || zusatz == 6) ? 2 : 1;
  for (uint8_t kind : {uint8_t{1}, uint8_t{2}}) {
    if (info.vbfirma1 != kind && info.vbfirma1 != 4) continue;
    if (rbelkz_record_tie(code.text, 1, kind, system, t_nr(t)) != DBV_OK) {
      kfgr_status_set_error(r, kViewFailed);
      return r;
    }
  }
  if (tx.commit() != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  r.value = vs_bool_true;
  return r;
}
