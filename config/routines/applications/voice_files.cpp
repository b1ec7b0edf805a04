// Voice-mail files, languages and initialisation. These need the running voice mail; offline they
// check their arguments against the configuration and answer as an absent voice mail would.
#include "apps.h"
#include "voice.h"

using namespace kfgr::apps;
using namespace kfgr::voice;

namespace {

constexpr uint32_t kNotPlugged = 365;  // the voice mail's flash card is not plugged
constexpr uint8_t kVoiceModuleTypes[] = {1, 23, 24, 35};

// The module by id must be able to take a voice mail: 0, 12, or the view's catalogue code.
uint32_t voice_module(const vs_id_t& bgid) {
  uint32_t id = id_of(bgid);
  uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
  uint32_t v = dbv012__01_get_baugruppe_by_id(&id, module, kfgr::client());
  if (v != DBV_OK) return kfgr_dbv_error_map(v);
  for (uint8_t t : kVoiceModuleTypes)
    if (module[DBX__A01201_TYP_OFFSET] == t) return 0;
  return 12;
}

}  // namespace

kfgr_result_t<vs_path_t> kfgr__vs_ivm_backup(vs_id_t bgid) {
  kfgr_result_t<vs_path_t> r;
  if (uint32_t st = voice_module(bgid)) kfgr_status_set_error(r, st);
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_ivm_restore(vs_id_t bgid, vs_path_t) {
  kfgr_result_t<vs_bool_t> r;
  if (uint32_t st = voice_module(bgid)) return kfgr_status_set_error(r, st), r;
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_path_t> kfgr__vs_ivmpath_get(vs_id_t ivmid) {
  kfgr_result_t<vs_path_t> r;
  Ivm ivm;
  uint32_t st = ivm_locate(id_of(ivmid), ivm);
  if (st == 16) st = 12;
  if (st) kfgr_status_set_error(r, st);
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_ivmini_set(vs_id_t ivmid, uint32_t) {
  kfgr_result_t<vs_bool_t> r;
  kfgr_result_t<vs_ivminfo2_t> got = kfgr__vs_ivminfo2_get(ivmid);
  kfgr_status_set_error(r, got.ok ? kNotPlugged : got.errorinfo.code);
  return r;
}

kfgr_result_t<uint32_t> kfgr__vs_ivmlang_delete(vs_id_t ivmid, vs_language_t) {
  kfgr_result_t<uint32_t> r;
  kfgr_result_t<vs_ivminfo2_t> got = kfgr__vs_ivminfo2_get(ivmid);
  if (!got.ok) return kfgr_status_set_error(r, 11), r;
  if (got.value.btzus == VS_BTZUS_UNPLUGGED) return kfgr_status_set_error(r, kNotPlugged), r;
  if (got.value.btzus != 0) return kfgr_status_set_error(r, 312), r;
  r.value = 1;
  return r;
}

kfgr_result_t<kfgr_languagelist_t> kfgr__vs_ivmlanglist_get_valid() {
  static vs_language_t language;
  kfgr_result_t<kfgr_languagelist_t> r;
  language = static_cast<vs_language_t>(kfgr_default_u8(kfgr_image::kLanguage));
  r.value = {1, &language};
  return r;
}
