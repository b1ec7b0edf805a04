// Function-key references: the keys of a terminal that a function key with a feature may point at.
#include <algorithm>
#include <cstring>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "keys_internal.h"
#include "kfgr/helpers.h"
#include "kfgr/keys.h"
#include "platform/bytes.h"

using platform::get_u32;
using namespace kfgr::keys;

namespace {
constexpr uint32_t kMax = 250;
vs_fkttarefinfo_t g_refs[kMax];

bool listed(uint32_t n, uint32_t group) {
  for (uint32_t i = 0; i < n; ++i)
    if (id_of(g_refs[i].refid) == group) return true;
  return false;
}

// The hunt groups the terminal's keys ring in, read on the main set of a parallel set: for
// forwarding to a hunt group every group but ACD groups, for another hunt group the first group of
// each key, for leaving an ACD group the ACD groups (at most five) of the first own-number key.
uint32_t group_refs(const uint8_t* eg, vs_talm_t lm, vs_id_t tenant, uint32_t& n) {
  dbv_client_t* c = kfgr::client();
  uint8_t main[4];
  std::memcpy(main, eg + DBX__A04001_RAHMENNR_OFFSET, 4);
  if (get_u32(eg, DBX__A04001_PARALLEL_EG_ID_OFFSET) != 0 && !kfgr_eg_master_id_get(main)) return 20;
  kfgr_result_t<vs_taidlist_t> keys = kfgr__vs_taidlist_get(id_from(get_u32(eg, DBX__A04001_ID_OFFSET)));
  if (!keys.ok) return keys.errorinfo.code;
  // The list is shared: keep the ids before other calls.
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < keys.value.vs_taidlist_t_len; ++i) ids.push_back(id_of(keys.value.vs_taidlist_t_val[i]));
  constexpr size_t kMembership = DBX__R06101_SAS_TLN_SIZE;
  std::vector<uint8_t> entries(250 * kMembership, 0);
  for (uint32_t id : ids) {
    uint8_t t[DBX__R04101_TASTE_SIZE];
    if (dbv041__01_get_taste_by_id(&id, t, c) != DBV_OK) continue;
    if (lm == VS_TALM_ACD_HERAUS && t[DBX__A04101_TYP_OFFSET] != 1) continue;
    uint8_t pos[5];
    std::memcpy(pos, main, 4);
    pos[4] = t[DBX__A04101_TASTEN_NR_OFFSET];
    uint32_t count = 0;
    if (!kfgr_taste_sastln_list(pos, entries.data(), &count)) count = 0;
    uint32_t acd = 0;
    for (uint32_t i = 0; i < count && n < kMax; ++i) {
      uint32_t group = get_u32(entries.data(), i * kMembership);
      if (lm == VS_TALM_SAS_FREMD) {
        if (!listed(n, group)) g_refs[n++] = {static_cast<vs_fkttaref_t>(2), id_from(group), tenant};
        break;
      }
      uint8_t sas[DBX__R06001_SAS_GRP_SIZE];
      if (dbv060__04_get_sas_by_id(&group, sas, c) != DBV_OK) continue;
      const bool is_acd = sas[DBX__A06001_SAS_TYP_OFFSET] == 10;
      if (lm == VS_TALM_RUMLSAS && !is_acd && !listed(n, group))
        g_refs[n++] = {static_cast<vs_fkttaref_t>(2), id_from(group), tenant};
      if (lm == VS_TALM_ACD_HERAUS && is_acd && acd < 5) {
        g_refs[n++] = {static_cast<vs_fkttaref_t>(4), id_from(group), tenant};
        ++acd;
      }
    }
    if (lm == VS_TALM_ACD_HERAUS) break;
  }
  return 0;
}

// The call variants of a tenant a function key may switch to, in the order 1-9, 0: those that an
// attendant call-distribution entry of the tenant uses, and variant 2 whenever it exists. The
// entries of each variant come from one keyed download shared by the four tenants. False when
// the variants cannot be read.
struct VariantUse {
  std::vector<uint32_t> tenants[10];  // tenant ids with an entry of the variant
};

bool variant_use_get(VariantUse& use) {
  constexpr size_t kVav = DBX__R07601_VTEL_ANRUFVERT_SIZE, kMax = 2000;
  std::vector<uint8_t> list(sizeof(dbv_member_list_t) + kMax * kVav, 0);
  for (uint8_t v = 0; v < 10; ++v) {
    std::fill(list.begin(), list.end(), 0);
    platform::put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    uint32_t res = dbv076__01_fgt_vav_by_var(&v, list.data(), 1, kfgr::client());
    if (res == DBV_NOT_FOUND) continue;
    if (res != DBV_OK) return false;
    const uint32_t count = get_u32(list.data(), 4);
    for (uint32_t i = 0; i < count && i < kMax; ++i) {
      const uint8_t* e = list.data() + sizeof(dbv_member_list_t) + kVav * i;
      const uint8_t kind = e[DBX__A07601_ANRUF_ART_OFFSET];
      if (e[DBX__A07601_VTEL_ANRUF_VAR_OFFSET] != v || kind < 1 || kind > 7) continue;
      use.tenants[v].push_back(get_u32(e, DBX__A07601_FIRMEN_ID_OFFSET));
    }
  }
  return true;
}

// Appends the valid call variants of tenants 1-4 as references; a tenant that cannot be read
// empties the list.
void variant_refs(uint32_t& n) {
  VariantUse use;
  if (!variant_use_get(use)) return;
  dbv_client_t* c = kfgr::client();
  for (uint8_t tenant = 1; tenant <= 4; ++tenant) {
    uint8_t firma[DBX__R07201_FIRMA_SIZE];
    if (dbv072__01_get_firma(&tenant, firma, c) != DBV_OK) {
      n = 0;
      return;
    }
    const uint32_t tenant_id = get_u32(firma, DBX__A07201_ID_OFFSET);
    for (uint8_t v : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}) {
      uint8_t key[2] = {tenant, v};
      uint8_t var[DBX__R07401_VTEL_ANRUFVAR_SIZE];
      if (dbv074__01_get_vavar(key, var, c) != DBV_OK) continue;
      const auto& users = use.tenants[v];
      const bool used = std::find(users.begin(), users.end(), tenant_id) != users.end();
      if ((!used && v != 2) || n >= kMax) continue;
      g_refs[n++] = {static_cast<vs_fkttaref_t>(3), id_from(v), id_from(tenant_id)};
    }
  }
}

}  // namespace

kfgr_result_t<vs_fkttarefinfolist_t> kfgr__vs_fkttarefinfolist_get_valid(vs_fkttarefinfolist_get_valid_arg_t arg) {
  kfgr_result_t<vs_fkttarefinfolist_t> r;
  dbv_client_t* c = kfgr::client();
  std::memset(g_refs, 0, sizeof g_refs);
  r.value.vs_fkttarefinfolist_t_val = g_refs;
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (terminal_by_id(id_of(arg.egid), eg) != DBV_OK) return kfgr_status_set_error(r, 20), r;
  const vs_talm_t lm = arg.talm;
  const bool ringing = lm == VS_TALM_RUFZUSCHALTUNG;
  const bool deputy = lm == VS_TALM_VERTRETUNG || lm == VS_TALM_VERTRETUNGSP;
  const bool own = lm == VS_TALM_RUMLTASTE || lm == VS_TALM_ANRSCHTAST || lm == VS_TALM_RUFABLENKUNG;
  if (lm == VS_TALM_ANRVAR_UMST) {
    uint32_t n = 0;
    variant_refs(n);
    r.value.vs_fkttarefinfolist_t_len = n;
    return r;
  }
  const uint32_t tenant = kfgr_eg_firma_get(eg + DBX__A04001_RAHMENNR_OFFSET);
  if (lm == VS_TALM_RUMLSAS_FREMD) {
    kfgr_result_t<vs_sasidlist_t> all = kfgr__vs_sasidlist_get(static_cast<vs_sastyp_t>(1));
    uint32_t n = 0;
    for (uint32_t i = 0; all.ok && i < all.value.vs_sasidlist_t_len && n < kMax; ++i, ++n)
      g_refs[n] = {static_cast<vs_fkttaref_t>(2), all.value.vs_sasidlist_t_val[i], id_from(tenant)};
    r.value.vs_fkttarefinfolist_t_len = n;
    return r;
  }
  if (lm == VS_TALM_RUMLSAS || lm == VS_TALM_SAS_FREMD || lm == VS_TALM_ACD_HERAUS) {
    uint32_t n = 0;
    if (uint32_t e = group_refs(eg, lm, id_from(tenant), n)) return kfgr_status_set_error(r, e), r;
    r.value.vs_fkttarefinfolist_t_len = n;
    return r;
  }
  if (!ringing && !deputy && !own) return r;
  kfgr_result_t<vs_taidlist_t> keys = kfgr__vs_taidlist_get(arg.egid);
  if (!keys.ok) return kfgr_status_set_error(r, keys.errorinfo.code), r;
  uint32_t n = 0;
  for (uint32_t i = 0; i < keys.value.vs_taidlist_t_len && n < kMax; ++i) {
    uint32_t id = id_of(keys.value.vs_taidlist_t_val[i]);
    uint8_t t[DBX__R04101_TASTE_SIZE];
    if (dbv041__01_get_taste_by_id(&id, t, c) != DBV_OK) continue;
    const uint32_t type = t[DBX__A04101_TYP_OFFSET];
    const bool fixed = t[DBX__A04101_AKUSTIK_EIN_OFFSET] == 1;
    bool take = false;
    if (ringing) take = type >= 1 && type <= 5 && !fixed;
    if (own) take = type == 1 || type == 2 || type == 4;
    if (deputy && fixed) {
      if (type == 3 || type == 5) {
        take = true;
      } else if (type == 1 || type == 2 || type == 4) {
        uint8_t owner[4 + DBX__R06401_MEHRFACH_SCHALTG_SIZE] = {};
        take = dbv041__02_get_taste_ass_mfs(t + DBX__A04101_RAHMENNR_OFFSET, owner, c) == DBV_OK && get_u32(owner, 0);
      }
    }
    if (!take) continue;
    g_refs[n].fkttaref = static_cast<vs_fkttaref_t>(1);
    g_refs[n].refid = id_from(id);
    g_refs[n].faid = id_from(tenant);
    ++n;
  }
  r.value.vs_fkttarefinfolist_t_len = n;
  return r;
}
