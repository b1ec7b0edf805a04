// Frames and subracks: which subrack serves a slot, and the item and port counts that limit
// what a subrack and the system can carry.
#include <cstring>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "platform/bytes.h"

namespace {

using platform::get_u16;
using platform::get_u32;
using platform::put_u16;

constexpr size_t kStabSize = DBX__R02001_STEUERABSCHNITT_SIZE;

bool subracks_read_stab(uint8_t frame, uint8_t cls, uint8_t* stab) {
  uint8_t key[2] = {frame, cls};
  return dbv020__01_get_stab(key, stab, kfgr::client()) == DBV_OK;
}

bool stab_exists(uint8_t frame, uint8_t cls) {
  uint8_t stab[kStabSize];
  return subracks_read_stab(frame, cls, stab);
}

// Type of the module in the slot the subrack class names (0 when there is none).
uint8_t controller_type(uint8_t frame, uint8_t cls) {
  uint8_t key[2] = {frame, cls};
  uint8_t module[DBX__R01201_BAUGRUPPE_SIZE];
  if (dbv012__01_get_baugruppe(key, module, kfgr::client()) != DBV_OK) return 0;
  return module[DBX__A01201_TYP_OFFSET];
}

// The serving subrack of a slot, read; false when there is none.
bool serving_stab(uint8_t frame, uint8_t slot, uint8_t* cls, uint8_t* stab) {
  *cls = static_cast<uint8_t>(kfgr_rahmen_kind_get(slot, frame));
  return *cls != 0 && subracks_read_stab(frame, *cls, stab);
}

bool subracks_read_system(uint8_t* sonst) {
  uint16_t key = 1;
  return dbv001__14_get_anlage_sonst(&key, sonst, kfgr::client()) == DBV_OK;
}

// Writes the subrack's four counts {internal, external, portable-part, fixed-part ports}.
bool write_stab_counts(uint8_t frame, uint8_t cls, const uint8_t* stab) {
  uint8_t key[2] = {frame, cls};
  uint8_t values[8];
  std::memcpy(values, stab + DBX__A02001_INTERN_PORTS_IST_OFFSET, 8);
  return dbv020__02_set_port_anz(key, values, kfgr::client()) == DBV_OK;
}

bool write_system_counts(uint16_t items, uint16_t dect) {
  uint16_t key = 1;
  uint8_t values[4];
  put_u16(values, 0, items);
  put_u16(values, 2, dect);
  return dbv001__14_set_port_anz(&key, values, kfgr::client()) == DBV_OK;
}

}  // namespace

uint32_t kfgr_rahmen_kind_get(uint8_t slot, uint8_t frame_nr) {
  uint8_t frame[DBX__R01001_RAHMEN_SIZE];
  if (dbv010__01_get_rahmen(&frame_nr, frame, kfgr::client()) != DBV_OK) return 0;
  uint8_t type = frame[DBX__A01001_TYP_OFFSET];
  if (type >= 1 && type <= 7) return 17;
  if (type == 8) {
    if (slot >= 17 && slot <= 19) return slot;
    for (uint8_t cls = 17; cls <= 19; ++cls) {
      uint8_t stab[kStabSize];
      // Bit n-1 of the slot mask stands for slot n.
      if (slot >= 1 && slot <= 32 && subracks_read_stab(frame_nr, cls, stab) &&
          (get_u32(stab, DBX__A02001_BG_MAP_OFFSET) >> (slot - 1) & 1u))
        return cls;
    }
    return 0;
  }
  if (type == 9) return stab_exists(frame_nr, 9) ? 9 : 0;
  if (type == 14 || type == 15) return stab_exists(frame_nr, 1) ? 1 : 0;
  return 0;
}

uint32_t kfgr_stab_capacity_check(uint8_t frame, uint8_t slot, uint8_t kind) {
  uint8_t cls, stab[kStabSize], sonst[DBX__R00114_ANLAGE_SONST_SIZE];
  if ((kind != 1 && kind != 2) || !serving_stab(frame, slot, &cls, stab) || !subracks_read_system(sonst)) return 0;
  uint8_t ctl = controller_type(frame, cls);
  uint32_t ports = get_u16(stab, DBX__A02001_PP_PORTS_IST_OFFSET);
  if (kind == 1) {
    uint32_t system = get_u16(sonst, DBX__A00114_PP_PORTS_IST_OFFSET);
    uint32_t limit = ctl == 35 || ctl == 23 ? 512 : ctl == 24 ? 256 : 128;
    return system < 1024 && ports < limit ? (1u | system << 16) : 0;
  }
  uint32_t system = get_u16(sonst, DBX__A00114_FP_PORTS_IST_OFFSET);
  uint32_t dect = get_u16(stab, DBX__A02001_FP_PORTS_IST_OFFSET);
  uint32_t dect_limit = ctl == 24 ? 48 : 64;
  uint32_t port_limit = ctl == 35 || ctl == 23 ? 256 : 128;
  return system < 255 && dect < dect_limit && ports + 2 <= port_limit ? (1u | system << 16) : 0;
}

uint32_t kfgr_stab_item_count_inc(uint8_t frame, uint8_t slot, uint8_t kind) {
  if (!kfgr_stab_capacity_check(frame, slot, kind)) return 0;
  uint8_t cls, stab[kStabSize], sonst[DBX__R00114_ANLAGE_SONST_SIZE];
  if (!serving_stab(frame, slot, &cls, stab) || !subracks_read_system(sonst)) return 0;
  uint16_t items = get_u16(sonst, DBX__A00114_PP_PORTS_IST_OFFSET);
  uint16_t dect = get_u16(sonst, DBX__A00114_FP_PORTS_IST_OFFSET);
  uint16_t pp = get_u16(stab, DBX__A02001_PP_PORTS_IST_OFFSET);
  if (kind == 1) {
    ++items;
    ++pp;
  } else {
    ++dect;
    pp = static_cast<uint16_t>(pp + 2);
    put_u16(stab, DBX__A02001_FP_PORTS_IST_OFFSET, static_cast<uint16_t>(get_u16(stab, DBX__A02001_FP_PORTS_IST_OFFSET) + 1));
  }
  put_u16(stab, DBX__A02001_PP_PORTS_IST_OFFSET, pp);
  // The subrack first: a failed system write leaves both counts as they were.
  if (!write_stab_counts(frame, cls, stab)) return 0;
  if (!write_system_counts(items, dect)) {
    uint8_t old[kStabSize];
    if (subracks_read_stab(frame, cls, old)) {
      put_u16(old, DBX__A02001_PP_PORTS_IST_OFFSET, static_cast<uint16_t>(pp - (kind == 1 ? 1 : 2)));
      if (kind == 2)
        put_u16(old, DBX__A02001_FP_PORTS_IST_OFFSET, static_cast<uint16_t>(get_u16(old, DBX__A02001_FP_PORTS_IST_OFFSET) - 1));
      write_stab_counts(frame, cls, old);
    }
    return 0;
  }
  return 1;
}

uint32_t kfgr_stab_item_count_dec(uint8_t frame, uint8_t slot, uint8_t kind) {
  uint8_t cls, stab[kStabSize], sonst[DBX__R00114_ANLAGE_SONST_SIZE];
  if ((kind != 1 && kind != 2) || !serving_stab(frame, slot, &cls, stab) || !subracks_read_system(sonst)) return 0;
  auto down = [](uint16_t v, uint16_t by) { return static_cast<uint16_t>(v > by ? v - by : 0); };
  uint16_t items = get_u16(sonst, DBX__A00114_PP_PORTS_IST_OFFSET);
  uint16_t dect = get_u16(sonst, DBX__A00114_FP_PORTS_IST_OFFSET);
  uint16_t pp = get_u16(stab, DBX__A02001_PP_PORTS_IST_OFFSET);
  if (kind == 1) {
    items = down(items, 1);
    pp = down(pp, 1);
  } else {
    dect = down(dect, 1);
    pp = down(pp, 2);
    put_u16(stab, DBX__A02001_FP_PORTS_IST_OFFSET, down(get_u16(stab, DBX__A02001_FP_PORTS_IST_OFFSET), 1));
  }
  put_u16(stab, DBX__A02001_PP_PORTS_IST_OFFSET, pp);
  return write_system_counts(items, dect) && write_stab_counts(frame, cls, stab) ? 1 : 0;
}

uint32_t kfgr_stab_port_free(uint8_t frame, uint8_t slot, uint8_t kind) {
  uint8_t cls, stab[kStabSize];
  if (!serving_stab(frame, slot, &cls, stab)) return 0;
  if (kind == 2) {
    uint8_t frame_rec[DBX__R01001_RAHMEN_SIZE];
    uint32_t limit = 128;
    uint8_t ctl = controller_type(frame, cls);
    if (ctl == 35 || ctl == 23) limit = 256;
    if (dbv010__01_get_rahmen(&frame, frame_rec, kfgr::client()) == DBV_OK && frame_rec[DBX__A01001_TYP_OFFSET] == 7)
      limit = 176;
    return get_u16(stab, DBX__A02001_INTERN_PORTS_IST_OFFSET) + 1u <= limit ? 1 : 0;
  }
  return get_u16(stab, DBX__A02001_EXTERN_PORTS_IST_OFFSET) + 1u <= 120 ? 1 : 0;
}

uint32_t kfgr_stab_port_count_inc(uint8_t frame, uint8_t slot, uint8_t kind) {
  if (!kfgr_stab_port_free(frame, slot, kind)) return 0;
  uint8_t cls, stab[kStabSize];
  if (!serving_stab(frame, slot, &cls, stab)) return 0;
  size_t at = kind == 2 ? DBX__A02001_INTERN_PORTS_IST_OFFSET : DBX__A02001_EXTERN_PORTS_IST_OFFSET;
  put_u16(stab, at, static_cast<uint16_t>(get_u16(stab, at) + 1));
  return write_stab_counts(frame, cls, stab) ? 1 : 0;
}

uint32_t kfgr_stab_port_count_dec(uint8_t frame, uint8_t slot, uint8_t kind) {
  uint8_t cls, stab[kStabSize];
  if (!serving_stab(frame, slot, &cls, stab)) return 0;
  size_t at = kind == 1 ? DBX__A02001_EXTERN_PORTS_IST_OFFSET : DBX__A02001_INTERN_PORTS_IST_OFFSET;
  uint16_t v = get_u16(stab, at);
  if (v == 0) return 1;
  put_u16(stab, at, static_cast<uint16_t>(v - 1));
  return write_stab_counts(frame, cls, stab) ? 1 : 0;
}

uint32_t kfgr_eg_count_check(uint8_t frame, uint8_t slot) {
  if (frame < 1 || frame > 4) return 1;
  uint8_t cls, stab[kStabSize];
  if (!serving_stab(frame, slot, &cls, stab)) return 1;
  return get_u16(stab, DBX__A02001_PP_PORTS_IST_OFFSET) >= 1000 ? 0 : 1;
}

uint32_t kfgr_eg_port_count_check(uint8_t frame, uint8_t slot) {
  uint8_t cls, stab[kStabSize];
  if (!serving_stab(frame, slot, &cls, stab)) return 1;
  uint8_t ctl = controller_type(frame, cls);
  uint32_t limit = ctl == 35 || ctl == 23 ? 512 : 256;
  return get_u16(stab, DBX__A02001_INTERN_PORTS_IST_OFFSET) >= limit ? 0 : 1;
}

uint32_t kfgr_eg_firma_get(const uint8_t key[4]) {
  // A member list of at most one tenant record, whose id comes first.
  uint8_t list[16 + DBX__R07201_FIRMA_SIZE] = {};
  put_u16(list, 0, sizeof(list));
  if (dbv040__01_get_endg_ass_firma(key, list, kfgr::client()) != DBV_OK || get_u32(list, 8) == 0) return 0;
  return get_u32(list, 16 + DBX__A07201_ID_OFFSET);
}

kfgr_result_t<uint32_t> kfgr_bndl_nr_free_get() {
  kfgr_result_t<uint32_t> r;
  // Numbers come in ascending order: the first gap is the answer.
  uint32_t expected = 1;
  uint8_t after = 0;
  static uint8_t list[12 + 10 * DBX__R07001_BUENDEL_SIZE];
  for (;;) {
    std::memset(list, 0, 12);
    put_u16(list, 0, sizeof(list));
    uint32_t res = dbv070__01_dld_get_all_bndl(&after, list, 10, after ? 1 : 0, kfgr::client());
    if (res == DBV_NOT_FOUND) break;
    if (res != DBV_OK) {
      kfgr_status_set_error(r, 11);
      return r;
    }
    uint32_t count = get_u32(list, 4);
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t nr = list[12 + i * DBX__R07001_BUENDEL_SIZE + DBX__A07001_BUENDEL_NR_OFFSET];
      if (nr > expected) {
        r.value = expected;
        return r;
      }
      if (nr == expected) ++expected;
      after = nr;
    }
    if (count < 10) break;
  }
  if (expected > 255) {
    kfgr_status_set_error(r, 14);
    return r;
  }
  r.value = expected;
  return r;
}

kfgr_result_t<kfgr_usergrp_ids_t> kfgr_usergrp_default_ids_get() {
  kfgr_result_t<kfgr_usergrp_ids_t> r;
  static uint8_t list[12 + 64 * DBX__R24001_BENUTZER_GRUPPE_SIZE];
  std::memset(list, 0, 12);
  put_u16(list, 0, sizeof(list));
  if (dbv240__01_dld_benutzer_grp(nullptr, list, 64, 0, kfgr::client()) != DBV_OK) {
    kfgr_status_set_error(r, 11);
    return r;
  }
  uint32_t count = get_u32(list, 4);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* g = list + 12 + i * DBX__R24001_BENUTZER_GRUPPE_SIZE;
    if (g[DBX__A24001_GRP_KENNZ_OFFSET] != 3) continue;
    uint8_t role = g[DBX__A24001_KONF_ALLG_OFFSET];
    if (role == 2 && !r.value.role2) r.value.role2 = get_u32(g, 0);
    if (role == 1 && !r.value.role1) r.value.role1 = get_u32(g, 0);
  }
  if (!r.value.role1 || !r.value.role2) kfgr_status_set_error(r, 11);
  return r;
}
