// The free-id pool: given-back ids per kind, and one counter per kind for new ids.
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
    uint32_t id = platform::get_u32(rec, 0);
    return kfgr::rec::del_freie_nummer(kind, id) == DBV_OK ? id : 0;
  }
  if (res != DBV_NOT_FOUND) return 0;
  uint8_t head[8] = {};
  if (kfgr::rec::get_freie_nr_liste(kind, head) != DBV_OK) return 0;
  uint32_t last = platform::get_u32(head, 0);
  // A counter never runs into the other kind's range, and never wraps to 0.
  if (kind == KFGR_IDKIND_SHORT && last >= kShortLimit) return 0;
  if (kind == KFGR_IDKIND_LONG && last == 0xFFFFFFFFu) return 0;
  uint32_t next = last + 1;
  if (kind == KFGR_IDKIND_LONG && next <= kShortLimit) next = kShortLimit + 1;
  return kfgr::rec::set_freie_nr_liste(kind, next) == DBV_OK ? next : 0;
}

uint32_t kfgr_freie_nummer_take(uint8_t kind, uint32_t* id) {
  uint32_t taken = kfgr_freie_nummer_take(kind);
  if (id) *id = taken;
  return taken == 0 ? 1 : 0;
}

uint32_t kfgr_freie_nummer_put(uint8_t, uint32_t id) {
  if (id == 0) return 0;
  uint8_t rec[8] = {};
  platform::put_u32(rec, 0, id);
  rec[4] = id <= kShortLimit ? KFGR_IDKIND_SHORT : KFGR_IDKIND_LONG;
  return kfgr::rec::crt_freie_nummer(rec) == DBV_OK ? 1 : 0;
}

uint32_t kfgr_freie_nummer_put(kfgr_freie_nummer_t rec) {
  return kfgr_freie_nummer_put(static_cast<uint8_t>(rec.kind), rec.id);
}
