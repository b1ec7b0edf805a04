// Charge curves 0-15: general-data records 80 to 95, curve 0 mirrored into every tenant.
#include <cstring>

#include "charges.h"
#include "dbx_schema.h"
#include "kfgr/general_data.h"
#include "kfgr/helpers.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"

namespace {

using namespace kfgr::charges;

constexpr uint16_t kFirstRecord = 80;
constexpr uint32_t kCurves = 16;
constexpr size_t kDigit = 4;
constexpr u_int kLargestValue = 9999;    // each value is stored in four decimal digits
constexpr uint32_t kOutOfRange = 327;     // "Parameter value is out of range."

// The nine values of a curve in the order they are stored.
u_int* fields(vs_gebkurve_t& c, size_t i) {
  u_int* all[] = {&c.sockelbetrag, &c.steigung1, &c.steigung2, &c.steigung3, &c.steigung4,
                  &c.bereich1,     &c.bereich2,  &c.bereich3};
  return all[i];
}

// Curve `number` from its text (digit at `text[0]`, fields behind it). A record never written
// has no digit; its place gives its number all the same.
vs_gebkurve_t parse(const uint8_t* text, uint32_t number) {
  vs_gebkurve_t c{};
  c.kurvennr = number;
  for (size_t i = 0; i < 8; ++i) *fields(c, i) = kfgr_gp_get_dec(text, 1 + 4 * i, 4);
  return c;
}

}  // namespace

namespace kfgr::charges {

uint32_t gebkurve_write(const vs_gebkurve_t& curve) {
  if (curve.kurvennr >= kCurves) return kMissing;
  vs_gebkurve_t checked = curve;
  for (size_t i = 0; i < 8; ++i)
    if (*fields(checked, i) > kLargestValue) return kOutOfRange;
  uint16_t number = static_cast<uint16_t>(kFirstRecord + curve.kurvennr);
  uint8_t data[KFGR_GP_DATA_SIZE];
  if (kfgr_gp_read(number, data) != 0) return kViewFailed;
  vs_gebkurve_t c = curve;
  data[kDigit] = static_cast<uint8_t>(kfgr_digit_char(c.kurvennr));
  for (size_t i = 0; i < 8; ++i) kfgr_gp_put_dec(data, kDigit + 1 + 4 * i, 4, *fields(c, i));
  return kfgr_gp_write(number, data) == 0 ? 0 : kViewFailed;
}

}  // namespace kfgr::charges

kfgr_result_t<vs_gebkurvelist_t> kfgr__vs_gebkurvelist_get() {
  static vs_gebkurve_t list[kCurves];
  kfgr_result_t<vs_gebkurvelist_t> r;
  for (uint32_t n = 0; n < kCurves; ++n) {
    uint8_t data[KFGR_GP_DATA_SIZE];
    if (kfgr_gp_read(static_cast<uint16_t>(kFirstRecord + n), data) != 0)
      return kfgr_status_set_error(r, kViewFailed), r;
    list[n] = parse(data + kDigit, n);
  }
  r.value.vs_gebkurvelist_t_len = kCurves;
  r.value.vs_gebkurvelist_t_val = list;
  return r;
}

kfgr_result_t<vs_gebkurvelist_t> kfgr__vs_gebkurvelist_default() {
  static vs_gebkurve_t list[kCurves];
  kfgr_result_t<vs_gebkurvelist_t> r;
  const kfgr_default_image_t* image = kfgr_g1__get_fsptr(2);
  for (uint32_t n = 0; n < kCurves; ++n) {
    uint8_t text[kCurveText] = {};
    if (image) std::memcpy(text, image->bytes + kImageCurves + n * kCurveText, kCurveText);
    list[n] = parse(text, n);
  }
  r.value.vs_gebkurvelist_t_len = kCurves;
  r.value.vs_gebkurvelist_t_val = list;
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_gebkurve_set(vs_gebkurve_t gebkurve) {
  kfgr_result_t<vs_bool_t> r;
  if (gebkurve.kurvennr >= kCurves) return kfgr_status_set_error(r, kMissing), r;
  // The curve and the tenants' copy of curve 0's base amount change together.
  kfgr_transaction tx;
  if (!tx.active()) return kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result())), r;
  if (uint32_t code = gebkurve_write(gebkurve)) return kfgr_status_set_error(r, code), r;
  if (gebkurve.kurvennr == 0) {
    for (uint8_t t = 1; t <= 4; ++t) {
      uint8_t firma[KFGR_FIRMA_SIZE];
      if (kfgr_firma_read(t, firma) != 0) return kfgr_status_set_error(r, kViewFailed), r;
      platform::put_u32(firma, DBX__A07201_SOCKEL_OFFSET, gebkurve.sockelbetrag);
      if (kfgr_firma_write(firma) != 0) return kfgr_status_set_error(r, kViewFailed), r;
    }
  }
  if (tx.commit() != 0) return kfgr_status_set_error(r, kViewFailed), r;
  r.value = vs_bool_true;
  return r;
}
