// Tenants 1-4: the tenant list with the five tenant feature switches, one tenant by id, the
// tenant ids and the factory defaults.
#include <cstring>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/general_data.h"
#include "kfgr/helpers.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"

namespace {

using namespace ::kfgr::codes;
constexpr uint32_t kVariantRefused = 170;
// A tenant's call variants are numbered 0 to 9.
constexpr uint32_t kMaxVariant = 9;
// Default image: the default name (17 characters) of tenants 1-4, then their default variants.
constexpr size_t kImageNames = 8900, kImageVariants = 8968;

constexpr uint16_t kSeparation = 88, kDistribution = 89, kDialIn = 96, kRouteSelection = 95, kMusic = 97;

using Firma = uint8_t[KFGR_FIRMA_SIZE];

vs_id_t tenants_tenants_id_of(const uint8_t* firma) {
  vs_id_t id{};
  std::memcpy(id.id, firma + DBX__A07201_ID_OFFSET, 4);
  return id;
}

vs_bool_t flag(uint32_t on) { return on ? vs_bool_true : vs_bool_false; }

// Makes `variant` the tenant's active call variant. The operator consoles of a team variant are
// not switched in and out here; the variant itself is stored.
bool variant_switch(uint8_t tenant, uint8_t variant) {
  return dbv072__03_set_akt_vtel_var(&tenant, &variant, kfgr::client()) == DBV_OK;
}

}  // namespace

kfgr_result_t<vs_faidlist_t> kfgr__vs_faidlist_get() {
  static vs_id_t ids[4];
  kfgr_result_t<vs_faidlist_t> r;
  uint32_t count = 0;
  for (uint8_t t = 1; t <= 4; ++t) {
    Firma f;
    if (kfgr_firma_read(t, f) == DBV_OK) ids[count++] = tenants_tenants_id_of(f);
    if (t == 1 && count == 1) {
      uint32_t on = 0;
      if (kfgr_lm_get(kSeparation, &on) != DBV_OK || !on) break;
    }
  }
  if (count == 0) return kfgr_status_set_error(r, kViewFailed), r;
  r.value.vs_faidlist_t_len = count;
  r.value.vs_faidlist_t_val = ids;
  return r;
}

kfgr_result_t<vs_firm3_t> kfgr__vs_firm3_get() {
  kfgr_result_t<vs_firm3_t> r;
  vs_firm3_t& v = r.value;
  struct {
    uint16_t number;
    vs_bool_t* field;
  } features[] = {{kSeparation, &v.lm_firmentrennung},
                  {kDistribution, &v.lm_anrufvertjefirma},
                  {kDialIn, &v.lm_dwzrnrjefirma},
                  {kRouteSelection, &v.lm_arsjefirma},
                  {kMusic, &v.lm_mohjefirma}};
  for (auto& f : features) {
    uint32_t on = 0;
    if (kfgr_lm_get(f.number, &on) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
    *f.field = flag(on);
  }
  uint32_t n = 0;
  for (uint8_t t = 1; t <= 4; ++t) {
    Firma f;
    if (kfgr_firma_read(t, f) != DBV_OK) continue;
    vs_firminfo3_t& e = v.firms.firmarr[n++];
    e.firm_id = tenants_tenants_id_of(f);
    kfgr_copy_cleared(e.name, f + DBX__A07201_NAME_OFFSET, sizeof(e.name), DBX__A07201_NAME_LENGTH);
    e.name[sizeof(e.name) - 1] = 0;
    e.variante = f[DBX__A07201_AKT_VTEL_ANRUVAR_OFFSET];
    e.moh_kanal = static_cast<vs_acdgrpmoh_t>(f[DBX__A07201_MOH_KANAL_NR_OFFSET]);
  }
  if (n == 0) return kfgr_status_set_error(r, kViewFailed), r;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_firm3_set(vs_firm3_t firm3) {
  kfgr_result_t<vs_bool_t> r;
  const vs_firminfo3_t* firms = firm3.firms.firmarr;
  uint32_t checked = firm3.lm_firmentrennung ? 4 : 1;
  for (uint32_t i = 0; i < checked; ++i)
    if (firms[i].variante > kMaxVariant || static_cast<uint32_t>(firms[i].moh_kanal) > VS_ACDGRPMOH_K4)
      return kfgr_status_set_error(r, kBadInput), r;

  auto is1 = [](vs_bool_t b) { return static_cast<uint32_t>(b) == 1; };
  bool separated = is1(firm3.lm_firmentrennung) || is1(firm3.lm_anrufvertjefirma) || is1(firm3.lm_dwzrnrjefirma) ||
                   is1(firm3.lm_arsjefirma);
  struct {
    uint16_t number;
    bool on;
  } features[] = {{kSeparation, separated},
                  {kDistribution, separated && is1(firm3.lm_anrufvertjefirma)},
                  {kDialIn, separated && is1(firm3.lm_dwzrnrjefirma)},
                  {kRouteSelection, separated && is1(firm3.lm_arsjefirma)},
                  {kMusic, separated && is1(firm3.lm_mohjefirma)}};

  // Features, tenant records and variant switches change together or not at all.
  kfgr_transaction tx;
  if (!tx.active()) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  for (auto& f : features)
    if (kfgr_lm_switch(f.number, f.on) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  uint8_t tenants = separated ? 4 : 1;
  for (uint8_t t = 1; t <= tenants; ++t) {
    const vs_firminfo3_t& e = firms[t - 1];
    Firma f;
    if (kfgr_firma_read(t, f) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
    kfgr_copy_cleared(f + DBX__A07201_NAME_OFFSET, e.name, DBX__A07201_NAME_LENGTH - 1, sizeof(e.name));
    f[DBX__A07201_NAME_OFFSET + DBX__A07201_NAME_LENGTH - 1] = 0;
    f[DBX__A07201_MOH_KANAL_NR_OFFSET] = static_cast<uint8_t>(e.moh_kanal);
    if (kfgr_firma_write(f) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
    if (e.variante != f[DBX__A07201_AKT_VTEL_ANRUVAR_OFFSET] && !variant_switch(t, static_cast<uint8_t>(e.variante)))
      return kfgr_status_set_error(r, kVariantRefused), r;
  }
  if (tx.commit() != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_firmainfo_t> kfgr__vs_firmainfo_get(vs_id_t id) {
  kfgr_result_t<vs_firmainfo_t> r;
  Firma f = {};
  if (dbv072__01_get_firma_by_id(id.id, f, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, kViewFailed), r;
  r.value.faid = tenants_tenants_id_of(f);
  r.value.fanr = f[DBX__A07201_FIRMEN_NR_OFFSET];
  return r;
}

kfgr_result_t<vs_firminfo3arr_t> kfgr__vs_firminfo3_default() {
  kfgr_result_t<vs_firminfo3arr_t> r;
  const kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
  if (!image) return r;
  for (uint32_t i = 0; i < 4; ++i) {
    vs_firminfo3_t& e = r.value.firmarr[i];
    std::memcpy(e.name, image->bytes + kImageNames + 17 * i, 17);
    e.name[sizeof(e.name) - 1] = 0;
    e.variante = image->bytes[kImageVariants + i];
  }
  return r;
}
