// Multiple-line key groups: the mode of a group.
#include "dbv/recaccess.h"
#include "internal.h"
#include "keys_internal.h"

using namespace kfgr::keys;

kfgr_result_t<vs_bool_t> kfgr__vs_mfsinfo_set(vs_mfsinfo_t mfsinfo) {
  kfgr_result_t<vs_bool_t> r;
  uint32_t group = id_of(mfsinfo.mfsid);
  const uint32_t mode = mfsinfo.mfstyp;
  if ((mode != 1 && mode != 2) || group == 0) return kfgr_status_set_error(r, 12), r;
  uint8_t value = static_cast<uint8_t>(mode);
  if (dbv064__04_set_mfs_typ_by_id(&group, &value, kfgr::client()) != DBV_OK) return kfgr_status_set_error(r, 11), r;
  return r;
}
