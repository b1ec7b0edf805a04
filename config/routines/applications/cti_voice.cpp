// The computer-interface voice setting: one character of general-data record 32.
#include <cstring>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/app_settings.h"
#include "kfgr/general_data.h"
#include "kfgr/transaction.h"

namespace {

constexpr uint16_t kRecord = 32;
// Zero-based, so this is the fourteenth character of the record's data.
constexpr size_t kPos = 13;

uint8_t to_char(vs_appcivoiceart_t art) {
  switch (art) {
    case VS_CIVOICEART_FIRSTRNR: return 'N';
    case VS_CIVOICEART_DIVERT: return 'U';
    case VS_CIVOICEART_FIRSTRNR_DIVERT: return 'B';
    default: return 'J';  // the last number, also for none and unknown values
  }
}

// Inverse of to_char for its four letters. Anything else, such as the blank of a newly created
// record, reads as the last number, so a stored "none" comes back as that too.
vs_appcivoiceart_t from_char(uint8_t c) {
  switch (c) {
    case 'N': return VS_CIVOICEART_FIRSTRNR;
    case 'U': return VS_CIVOICEART_DIVERT;
    case 'B': return VS_CIVOICEART_FIRSTRNR_DIVERT;
    default: return VS_CIVOICEART_LASTRNR;
  }
}

}  // namespace

// Creates the record only when the first read reports it missing; any other result, success or
// error, goes straight back. The new record holds its number and blanks, and the second read fills
// the caller's buffer from it.
uint32_t kfgr_gp_read_for_write(uint16_t number, uint8_t data[KFGR_GP_DATA_SIZE]) {
  uint32_t r = kfgr_gp_read(number, data);
  if (r != DBV_NOT_FOUND) return r;
  uint8_t image[DBX__R21101_ALLG_GP_DATEN_SIZE] = {};
  std::memcpy(image + DBX__A21101_ID_OFFSET, &number, 2);
  std::memset(image + DBX__A21101_DATEN_OFFSET, ' ', KFGR_GP_DATA_SIZE);
  if ((r = dbv211__01_crt_allg_gp_daten(image, kfgr::client())) != DBV_OK) return r;
  return kfgr_gp_read(number, data);
}

// Unlike the setter, this never creates the record: a missing one gives kViewFailed.
kfgr_result_t<vs_appcivoice2_t> kfgr__vs_appcivoice2_get() {
  kfgr_result_t<vs_appcivoice2_t> r;
  uint8_t data[KFGR_GP_DATA_SIZE];
  if (kfgr_gp_read(kRecord, data) != 0) return kfgr_status_set_error(r, kfgr::codes::kViewFailed), r;
  r.value.civoiceart = from_char(data[kPos]);
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_appcivoice2_set(vs_appcivoice2_t appcivoice2) {
  kfgr_result_t<vs_bool_t> r;
  auto fail = [&r](uint32_t code) { return kfgr_status_set_error(r, code), r; };
  // Opened before the read because that read may already create the record; creation and change
  // then share one commit.
  kfgr_transaction tx;
  if (!tx_usable(tx)) return fail(kfgr_dbv_error_map(tx.begin_result()));
  uint8_t data[KFGR_GP_DATA_SIZE];
  if (kfgr_gp_read_for_write(kRecord, data) != 0) return fail(kfgr::codes::kViewFailed);
  // Replaces one character; the rest of the record is written back as read.
  data[kPos] = to_char(appcivoice2.civoiceart);
  if (kfgr_gp_write(kRecord, data) != 0) return fail(kfgr::codes::kViewFailed);
  if (uint32_t c = tx.commit()) return fail(kfgr_dbv_error_map(c));
  r.value = vs_bool_true;
  return r;
}
