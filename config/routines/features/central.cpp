// Central active-feature settings (direct-dial-in barring of barring groups 1 and 2, trunk
// access-class switch-over of groups 1 and 2) and a subscriber's hunt-group memberships.
#include <cstring>
#include <vector>

#include "common.h"
#include "kfgr/kfgr_vs.h"
#include "kfgr/transaction.h"

using namespace kfgr::features;

namespace {

constexpr uint16_t kFeaturesCentralSystemKey = 1;

struct Bytes {
  uint8_t barring[2];
  uint8_t switch_over[2];
};

uint32_t read_bytes(Bytes& b) {
  dbv_client_t* c = kfgr::client();
  if (dbv001__14_get_anl_sperre_grp(&kFeaturesCentralSystemKey, b.barring, c) != DBV_OK) return 11;
  if (dbv001__14_get_amtsberum_grp1(&kFeaturesCentralSystemKey, &b.switch_over[0], c) != DBV_OK) return 11;
  if (dbv001__14_get_amtsberum_grp2(&kFeaturesCentralSystemKey, &b.switch_over[1], c) != DBV_OK) return 11;
  return 0;
}

}  // namespace

kfgr_result_t<vs_aktlmzentreinstinfo_t> kfgr__vs_aktlmzentreinstinfo_get() {
  kfgr_result_t<vs_aktlmzentreinstinfo_t> r;
  Bytes b{};
  if (uint32_t code = read_bytes(b)) return kfgr_status_set_error(r, code), r;
  auto barring = [](uint8_t v) { return static_cast<vs_ztrgdwsp_t>(v ? 1 : 2); };
  auto switch_over = [](uint8_t v) { return static_cast<vs_ztrgschalt_t>(v ? 2 : 1); };
  r.value.dwspgr1 = barring(b.barring[0]);
  r.value.dwspgr2 = barring(b.barring[1]);
  r.value.schalt1 = switch_over(b.switch_over[0]);
  r.value.schalt2 = switch_over(b.switch_over[1]);
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_aktlmzentreinstinfo_set(vs_aktlmzentreinstinfo_t in) {
  kfgr_result_t<vs_bool_t> r;
  dbv_client_t* c = kfgr::client();
  kfgr_transaction tx;
  if (!tx_usable(tx)) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  Bytes b{};
  if (uint32_t code = read_bytes(b)) return kfgr_status_set_error(r, code), r;
  const uint8_t barring1 = in.dwspgr1 == 1 ? 1 : 0, barring2 = in.dwspgr2 == 1 ? 1 : 0;
  const uint8_t switch1 = in.schalt1 == 1 ? 0 : 1, switch2 = in.schalt2 == 1 ? 0 : 1;
  // Each byte is written only when it changes.
  if (barring1 != b.barring[0] && dbv001__14_set_anl_sperre_grp1(&kFeaturesCentralSystemKey, &barring1, c) != DBV_OK)
    return kfgr_status_set_error(r, 11), r;
  if (barring2 != b.barring[1] && dbv001__14_set_anl_sperre_grp2(&kFeaturesCentralSystemKey, &barring2, c) != DBV_OK)
    return kfgr_status_set_error(r, 11), r;
  if (switch1 != b.switch_over[0] && dbv001__14_set_amtsberum_grp1(&kFeaturesCentralSystemKey, &switch1, c) != DBV_OK)
    return kfgr_status_set_error(r, 11), r;
  if (switch2 != b.switch_over[1] && dbv001__14_set_amtsberum_grp2(&kFeaturesCentralSystemKey, &switch2, c) != DBV_OK)
    return kfgr_status_set_error(r, 11), r;
  if (uint32_t v = tx.commit()) return kfgr_status_set_error(r, kfgr_dbv_error_map(v)), r;
  r.value = static_cast<vs_bool_t>(1);
  return r;
}

// ---- hunt-group memberships -----------------------------------------------------------------

namespace {

vs_aktlmsasinfo_t g_sas[kMaxMemberships];

}  // namespace

kfgr_result_t<vs_aktlmsaslist_t> kfgr__vs_aktlmsaslist_get(vs_aktlmid_t in) {
  kfgr_result_t<vs_aktlmsaslist_t> r;
  r.value.vs_aktlmsaslist_t_val = g_sas;
  const uint32_t type = in.type;
  if (type < 1 || type > 7) return kfgr_status_set_error(r, 11), r;
  uint8_t position[5] = {};
  if (is_key_kind(type)) {
    uint8_t t[kTaste];
    if (read_taste_by_id(id_of(in.objectid), t) != DBV_OK) return kfgr_status_set_error(r, 11), r;
    std::memcpy(position, t + DBX__A04101_RAHMENNR_OFFSET, 5);
  } else {
    uint8_t eg[kEg];
    uint32_t res = read_eg_by_id(id_of(in.objectid), eg);
    if (res != DBV_OK) return kfgr_status_set_error(r, res == DBV_NOT_FOUND ? 20 : 11), r;
    std::memcpy(position, eg + DBX__A04001_RAHMENNR_OFFSET, 4);
  }
  std::vector<uint8_t> list(kMaxMemberships * kMembership);
  uint32_t count = 0;
  if (!memberships(is_key_kind(type), position, list.data(), &count)) count = 0;
  uint32_t n = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = list.data() + i * kMembership;
    uint8_t sas[kSas];
    if (read_sas_by_id(u32(e, DBX__A06101_SAS_ID_OFFSET), sas) != DBV_OK) continue;
    const uint8_t styp = sas[DBX__A06001_SAS_TYP_OFFSET];
    if (styp != 1 && styp != 7 && styp != 8) continue;
    vs_aktlmsasinfo_t& s = g_sas[n++];
    s = vs_aktlmsasinfo_t{};
    s.sasid = id_from(u32(e, DBX__A06101_SAS_ID_OFFSET));
    number_field(s.sasrnr.tlnrnr, sas, DBX__A06001_SAS_RNR_OFFSET);
    name_of(Digits(reinterpret_cast<const char*>(sas + DBX__A06001_SAS_RNR_OFFSET), 5), s.sasname.sasname);
    s.sastlntyp = static_cast<vs_sastlntyp_t>(styp);
    s.hs_zust = static_cast<vs_tristate_t>(e[DBX__A06101_HERAUSGESCHALTET_OFFSET]);
    s.hs = static_cast<vs_bool_t>(e[DBX__A06101_BER_HERAUSSCH_OFFSET]);
  }
  r.value.vs_aktlmsaslist_t_len = n;
  return r;
}
