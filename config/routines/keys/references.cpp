// Function-key references: the keys of a terminal that a function key with a feature may point at.
#include <cstring>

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
  // References to hunt groups, ACD groups and call variants are not listed offline yet.
  if (lm == VS_TALM_RUMLSAS || lm == VS_TALM_SAS_FREMD || lm == VS_TALM_ACD_HERAUS ||
      lm == VS_TALM_RUMLSAS_FREMD || lm == VS_TALM_ANRVAR_UMST)
    return kfgr_status_set_error(r, 35), r;
  if (!ringing && !deputy && !own) return r;
  const uint32_t tenant = kfgr_eg_firma_get(eg + DBX__A04001_RAHMENNR_OFFSET);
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
