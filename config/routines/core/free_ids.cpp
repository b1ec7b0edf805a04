// The free-id pool: given-back ids per kind, and one counter per kind for new ids.
#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "platform/bytes.h"
#include "records.h"

namespace {
// Kind-1 ids stay below 65,536; kind-4 ids start above them.
constexpr uint32_t kShortLimit = 0xFFFFu;
}  // namespace

uint32_t kfgr_freie_nummer_take(uint8_t kind) {
  if (kind != KFGR_IDKIND_SHORT && kind != KFGR_IDKIND_LONG) return 0;
  uint8_t rec[8] = {};
  uint32_t res = kfgr::rec::first_freie_nummer(kind, rec);
  if (res == DBV_OK) {
    uint32_t id = platform::get_u32(rec, DBX__A08501_NUMMER_OFFSET);
    uint8_t key[DBX__C08501_FREIE_NUMMER_LENGTH] = {kind};
    platform::put_u32(key, 4, id);
    return dbv085__01_del_freie_nummer(key, kfgr::client()) == DBV_OK ? id : 0;
  }
  if (res != DBV_NOT_FOUND) return 0;
  uint8_t head[8] = {};
  if (dbv086__01_get_freie_nr_liste(&kind, head, kfgr::client()) != DBV_OK) return 0;
  uint32_t last = platform::get_u32(head, DBX__A08601_LETZT_BELEGT_OFFSET);
  // A counter never runs into the other kind's range, and never wraps to 0.
  if (kind == KFGR_IDKIND_SHORT && last >= kShortLimit) return 0;
  if (kind == KFGR_IDKIND_LONG && last == 0xFFFFFFFFu) return 0;
  uint32_t next = last + 1;
  if (kind == KFGR_IDKIND_LONG && next <= kShortLimit) next = kShortLimit + 1;
  platform::put_u32(head, DBX__A08601_LETZT_BELEGT_OFFSET, next);
  return dbv086__01_set_freie_nr_liste(&kind, head, kfgr::client()) == DBV_OK ? next : 0;
}

uint32_t kfgr_freie_nummer_take(uint8_t kind, uint32_t* id) {
  uint32_t taken = kfgr_freie_nummer_take(kind);
  if (id) *id = taken;
  return taken == 0 ? 1 : 0;
}

uint32_t kfgr_freie_nummer_put(uint8_t, uint32_t id) {
  if (id == 0) return 0;
  uint8_t rec[8] = {};
  platform::put_u32(rec, DBX__A08501_NUMMER_OFFSET, id);
  rec[DBX__A08501_LISTENART_OFFSET] = id <= kShortLimit ? KFGR_IDKIND_SHORT : KFGR_IDKIND_LONG;
  const uint32_t res = dbv085__01_crt_freie_nummer(rec, kfgr::client());
  if (res == DBV_OK) return 1;
  if (res == DBV_DUPLICATE_KEY) return 0;  // the pool holds it already: nothing is lost
  // Most callers give ids back without looking: the routine's transaction fails instead, so
  // that the record whose id this was is not gone while its id is lost.
  kfgr::transactions_spoil();
  return 0;
}

uint32_t kfgr_freie_nummer_put(kfgr_freie_nummer_t rec) {
  return kfgr_freie_nummer_put(static_cast<uint8_t>(rec.kind), rec.id);
}
