// The computer-interface voice setting: one character of general-data record 32.
#include "kfgr/general_data.h"
#include "internal.h"

namespace {

constexpr uint16_t kRecord = 32;
constexpr size_t kPos = 13;

uint8_t to_char(vs_appcivoiceart_t art) {
  switch (art) {
    case VS_CIVOICEART_FIRSTRNR: return 'N';
    case VS_CIVOICEART_DIVERT: return 'U';
    case VS_CIVOICEART_FIRSTRNR_DIVERT: return 'B';
    default: return 'J';  // the last number, also for none and unknown values
  }
}

vs_appcivoiceart_t from_char(uint8_t c) {
  switch (c) {
    case 'N': return VS_CIVOICEART_FIRSTRNR;
    case 'U': return VS_CIVOICEART_DIVERT;
    case 'B': return VS_CIVOICEART_FIRSTRNR_DIVERT;
    default: return VS_CIVOICEART_LASTRNR;
  }
}

}  // namespace

kfgr_result_t<vs_appcivoice2_t> kfgr__vs_appcivoice2_get() {
  kfgr_result_t<vs_appcivoice2_t> r;
  uint8_t data[KFGR_GP_DATA_SIZE];
  if (kfgr_gp_read(kRecord, data) != 0) return kfgr_status_set_error(r, kfgr::codes::kViewFailed), r;
  r.value.civoiceart = from_char(data[kPos]);
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_appcivoice2_set(vs_appcivoice2_t appcivoice2) {
  kfgr_result_t<vs_bool_t> r;
  uint8_t data[KFGR_GP_DATA_SIZE];
  if (kfgr_gp_read(kRecord, data) != 0) return kfgr_status_set_error(r, kfgr::codes::kViewFailed), r;
  data[kPos] = to_char(appcivoice2.civoiceart);
  if (kfgr_gp_write(kRecord, data) != 0) return kfgr_status_set_error(r, kfgr::codes::kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}
