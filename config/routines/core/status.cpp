// The status record: setters, view-result mappers and the shared search end.
#include "kfgr/kfgr.h"

// Works on any result's status part and leaves the value alone. The parameter pointer is
// overwritten, not freed. Returning the same record lets a caller set the error and return in one
// statement.
kfgr_status_t& kfgr_status_set_error(kfgr_status_t& r, uint32_t code) {
  r.ok = 0;
  r.errorinfo.code = code;
  r.errorinfo.params.params_len = 0;
  r.errorinfo.params.params_val = nullptr;
  r.aux = 0;
  return r;
}

kfgr_status_t& kfgr_status_set_error_at(kfgr_status_t& r, uint32_t code, uint8_t field_index) {
  r.ok = 0;
  r.errorinfo.code = code;
  r.errorinfo.params.params_len = 0;
  r.errorinfo.params.params_val = nullptr;
  // Only the low byte takes the field index; the higher bits keep what aux held before. With aux
  // 0x1234 and index 5 it becomes 0x1205.
  r.aux = (r.aux & ~0xFFu) | field_index;
  return r;
}

kfgr_status_t& kfgr_status_set_ok(kfgr_status_t& r) {
  r.ok = 1;
  r.errorinfo.code = 0;
  r.errorinfo.params.params_len = 0;
  r.errorinfo.params.params_val = nullptr;
  r.aux = 0;
  return r;
}

// Shifts 1 to 19 by 65, so 19 gives 84. Everything else except 21 falls to 11, including 0 and 20,
// so the answer is never 0.
uint32_t kfgr_dbv_error_map(uint32_t view_result) {
  if (view_result >= 1 && view_result <= 19) return 65 + view_result;
  if (view_result == 21) return 85;
  return 11;
}

// Differs from kfgr_dbv_error_map at four places: 2 gives 68 instead of 67, 20 gives 75 instead of
// 11, and both 0 and results from 22 up give 0 instead of 11.
uint32_t kfgr_recstore_error_code(uint32_t view_result) {
  static const uint8_t table[22] = {0,  66, 68, 68, 69, 70, 71, 72, 73, 74, 75,
                                    76, 77, 78, 79, 80, 81, 82, 83, 84, 75, 85};
  return view_result < 22 ? table[view_result] : 0;
}

namespace {
// Searches keep no memory between calls that an end would have to release.
kfgr_result_t<vs_bool_t> search_end() {
  // Only the value is filled in; the status stays as default construction left it.
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  return r;
}
}  // namespace

// The cookie parameter is unnamed because it is ignored: an unknown or already ended cookie gets
// the same answer.
#define KFGR_SEARCH_END(name) \
  kfgr_result_t<vs_bool_t> name(vs_cookie_t) { return search_end(); }
KFGR_SEARCH_END(kfgr__vs_xltgsearch_end)
KFGR_SEARCH_END(kfgr__vs_aktlmanrufesearch_end)
KFGR_SEARCH_END(kfgr__vs_aktlmschutzsearch_end)
KFGR_SEARCH_END(kfgr__vs_aktlmumltgsearch_end)
KFGR_SEARCH_END(kfgr__vs_apppincodesearch_end)
KFGR_SEARCH_END(kfgr__vs_belkzallsearch_end)
KFGR_SEARCH_END(kfgr__vs_egsearch_end)
KFGR_SEARCH_END(kfgr__vs_firmequipsearch_end)
KFGR_SEARCH_END(kfgr__vs_fpsearch_end)
KFGR_SEARCH_END(kfgr__vs_gebktosearch_end)
KFGR_SEARCH_END(kfgr__vs_ggatlnsearch_end)
KFGR_SEARCH_END(kfgr__vs_h323domsearch_end)
KFGR_SEARCH_END(kfgr__vs_iphwsearch_end)
KFGR_SEARCH_END(kfgr__vs_lock_end)
KFGR_SEARCH_END(kfgr__vs_ncsearch_end)
KFGR_SEARCH_END(kfgr__vs_pgegsearch_end)
KFGR_SEARCH_END(kfgr__vs_ppsearch_end)
KFGR_SEARCH_END(kfgr__vs_rnpreasearch_end)
KFGR_SEARCH_END(kfgr__vs_rnpsearch_end)
KFGR_SEARCH_END(kfgr__vs_rnrcompletionsearch_end)
KFGR_SEARCH_END(kfgr__vs_rpportsearch_end)
KFGR_SEARCH_END(kfgr__vs_sipprovidersearch_end)
KFGR_SEARCH_END(kfgr__vs_teamrnrsearch_end)
KFGR_SEARCH_END(kfgr__vs_teamsearch_end)
KFGR_SEARCH_END(kfgr__vs_vteldatsearch_end)
#undef KFGR_SEARCH_END

kfgr_result_t<kfgr_none_t> kfgr__vs_rnprnr_create() {
  kfgr_result_t<kfgr_none_t> r;
  // Fails unconditionally with code 35 and touches no record.
  kfgr_status_set_error(r, 35);
  return r;
}
