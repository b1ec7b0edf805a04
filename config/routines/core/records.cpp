// Record access that no single view answers, composed of public views (see records.h).
#include "records.h"

#include "kfgr/features.h"

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "platform/bytes.h"

namespace kfgr::rec {

uint32_t first_freie_nummer(uint8_t kind, void* image) {
  // The free-number key is {kind, 3 pad bytes, id} and sorts by kind first: the first key after
  // {kind, 0} is the kind's lowest free id when it is of that kind (id 0 is never handed out).
  uint8_t after[DBX__C08501_FREIE_NUMMER_LENGTH] = {};
  after[0] = kind;
  uint8_t list[12 + DBX__C08501_FREIE_NUMMER_LENGTH] = {};
  platform::put_u16(list, 0, sizeof(list));
  uint32_t res = dbv085__01_dld_get_all_free_num(after, list, 1, 1, client());
  if (res != DBV_OK) return res;
  const uint8_t* key = list + 12;
  if (platform::get_u32(list, 4) == 0 || key[0] != kind) return DBV_NOT_FOUND;
  auto* out = static_cast<uint8_t*>(image);
  platform::put_u32(out, DBX__A08501_NUMMER_OFFSET, platform::get_u32(key, 4));
  out[DBX__A08501_LISTENART_OFFSET] = kind;
  return DBV_OK;
}

uint32_t del_rnr(uint8_t group, const char number[9]) {
  RnrKey k(group, number);
  // Blocks with room for the heads alone: the views report every member as one that did not fit.
  uint8_t tvc[28] = {};
  platform::put_u16(tvc, 0, sizeof(tvc));
  if (uint32_t res = dbv092__18_get_rnr_ass_tvc_all(k.bytes, tvc, client())) return res;
  uint8_t msn[16] = {};
  platform::put_u16(msn, 0, sizeof(msn));
  if (uint32_t res = dbv092__19_get_rnr_ass_msn(k.bytes, msn, client())) return res;
  if (platform::get_u32(tvc, 8) || platform::get_u32(tvc, 20) || platform::get_u32(msn, 8))
    return DBV_DELETE_REFUSED;
  if (uint32_t res = dbv092__01_del_rnr(k.bytes, client())) return res;
  // A subscriber number given out again starts without the old subscriber's live forwardings.
  return group == 1 ? kfgr_aktlmumltg_number_clear(number) : static_cast<uint32_t>(DBV_OK);
}

}  // namespace kfgr::rec
