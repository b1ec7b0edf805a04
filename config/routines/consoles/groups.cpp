// A tenant's console group and the system-wide console option mask.
#include <cstring>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/consoles.h"
#include "platform/bytes.h"

using platform::get_u32;
using platform::put_u32;

kfgr_result_t<vs_vtelgrpinfo_t> kfgr__vs_vtelgrpinfo_get(unsigned int tenant) {
  kfgr_result_t<vs_vtelgrpinfo_t> r;
  if (tenant < 1 || tenant > 4) {
    kfgr_status_set_error(r, 32);
    return r;
  }
  uint32_t standby = 0, grouped = 0;
  if (uint32_t code = kfgr_vtel_count_get(tenant, &standby, &grouped)) {
    kfgr_status_set_error(r, code);
    return r;
  }
  r.value = {tenant, grouped};
  return r;
}

kfgr_result_t<vs_vtoptionmask_t> kfgr__vs_vtoptionmask_get2() {
  kfgr_result_t<vs_vtoptionmask_t> r;
  uint16_t key = 1;
  uint8_t sonst[DBX__R00114_ANLAGE_SONST_SIZE];
  if (dbv001__14_get_anlage_sonst(&key, sonst, kfgr::client()) != DBV_OK) {
    kfgr_status_set_error(r, 11);
    return r;
  }
  r.value.optionmask1 = get_u32(sonst, DBX__A00114_ZSTVT_SW_VAR_OFFSET);
  r.value.optionmask2 = get_u32(sonst, DBX__A00114_ZSTVT_SW_VAR2_OFFSET);
  r.value.optionmask3 = get_u32(sonst, DBX__A00114_ZSTVT_SW_VAR3_OFFSET);
  r.value.optionmask4 = get_u32(sonst, DBX__A00114_ZSTVT_SW_VAR4_OFFSET);
  return r;
}

kfgr_result_t<vs_bool_t> kfgr__vs_vtoptionmask_set2(vs_vtoptionmask_t mask) {
  kfgr_result_t<vs_bool_t> r;
  uint16_t key = 1;
  uint8_t values[16];
  put_u32(values, 0, mask.optionmask1);
  put_u32(values, 4, mask.optionmask2);
  put_u32(values, 8, mask.optionmask3);
  put_u32(values, 12, mask.optionmask4);
  if (dbv001__14_set_zstvt_sw_var(&key, values, kfgr::client()) != DBV_OK) {
    kfgr_status_set_error(r, 11);
    return r;
  }
  r.value = vs_bool_true;
  return r;
}
