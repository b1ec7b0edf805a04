// Frames: create, read, change, delete and list, with the frame-type rules and the station
// configuration (the slot masks of a frame's control sections).
#include <algorithm>
#include <iterator>

#include "hw.h"

using namespace kfgr::hw;

namespace {

constexpr uint32_t kFrameOneDelete = 146;
constexpr uint32_t kStabNotFound = 147;
constexpr uint32_t kNotExecuted = 25;

// Full slot mask of the single control section of a frame type (0 where there is none).
uint32_t full_mask(uint32_t ratyp) {
  // Bit 0 stands for slot 1, as in kfgr_stainfo_check: 0x03FF covers slots 1 to 10 and 0x1FFE
  // slots 2 to 13. Type 8 is absent because it can have several control sections and is checked by
  // its own rules.
  switch (ratyp) {
    case 1: case 3: return 0x03FF;
    case 2: return 0x3FFF;
    case 4: case 5: case 6: return 0xFFFF;
    case 7: return 0x1FFF;
    case 9: return 0x00FF;
    case 14: return 0x1FFE;
    case 15: return 0x007E;
    default: return 0;
  }
}

void copy_serno(vs_serno_t& out, const uint8_t* stored) {
  std::memset(out.serno, 0, sizeof(out.serno));
  // Nine bytes are stored; the field was cleared first, so whatever follows them in the interface
  // record is zero.
  std::memcpy(out.serno, stored, 9);
}

// Results of the list functions point into these buffers and last until the next call of the same
// function. The sizes match the loops that fill them: six frames, ten candidate types, three
// configurations. A new candidate needs a larger array.
vs_rainfo2_t g_frame_value;
vs_rainfo2_t g_frame_list[6];
uint32_t g_free_numbers[6];
vs_ratyp_t g_types[10];
vs_staconfig_t g_configs[3];

// The frame record to the interface record (without the station configuration).
vs_rainfo2_t frame_info(const uint8_t* f) {
  vs_rainfo2_t v{};
  v.raid = make_id(get_u32(f, DBX__A01001_ID_OFFSET));
  v.ranr = f[DBX__A01001_RAHMENNR_OFFSET];
  // The stored byte is read as signed, so 0xFF reaches the interface as -1 and not as 255.
  v.ratyp = static_cast<vs_ratyp_t>(static_cast<int8_t>(f[DBX__A01001_TYP_OFFSET]));
  v.maxbg = kfgr_ratyp_slot_count(f[DBX__A01001_TYP_OFFSET]);
  v.turmnr = f[DBX__A01001_POS_TURM_OFFSET];
  v.etagennr = f[DBX__A01001_POS_ETAGE_OFFSET];
  copy_serno(v.serno1, f + DBX__A01001_SER_NR_SUB_BG_1_OFFSET);
  copy_serno(v.serno2, f + DBX__A01001_SER_NR_SUB_BG_2_OFFSET);
  v.status.btzus = static_cast<vs_btzus_t>(kfgr_btzus_map(f[DBX__A01001_SERVICE_ANFO_OFFSET], 0));
  v.status.vtzus = static_cast<vs_vtzus_t>(0);
  // Base value only: kfgr__vs_rainfo2_get adds further bits for the slot masks that are in use.
  v.flags = 0x5FF;
  return v;
}

// The non-zero slot masks of a frame's control sections, ascending. False when the key
// download fails (the masks then stay 0).
void station_masks(uint8_t ranr, uint32_t masks[3]) {
  // Cleared first, so an early return and unused entries both leave 0.
  masks[0] = masks[1] = masks[2] = 0;
  // The download starts at the first control section of the system (mode 0, no start key).
  uint8_t list[12 + 30 * 4] = {};
  put_u16(list, 0, sizeof(list));
  uint8_t none[2] = {};
  if (dbv020__01_dld_stab_ext_ports(none, list, 30, 0, client()) != DBV_OK) return;
  uint32_t n = 0;
  uint32_t count = std::min<uint32_t>(get_u32(list, 4), 30);
  // Stops at three masks because the output has no room for more, and looks at no more than the 30
  // keys the buffer can hold.
  for (uint32_t i = 0; i < count && n < 3; ++i) {
    const uint8_t* key = list + 12 + i * 4;
    if (key[0] != ranr) continue;
    Stab stab;
    if (read_stab(key[0], key[1], stab) != DBV_OK) continue;
    uint32_t map = get_u32(stab, DBX__A02001_BG_MAP_OFFSET);
    if (map) masks[n++] = map;
  }
  // Sorts just the masks found, so zeros stay at the end: 0xFF00 and 0x00FF become 0x00FF, 0xFF00,
  // 0. kfgr_stainfo_check expects this order, and kfgr__vs_rainfo2_set assigns the masks to
  // positions 17 to 19 by it.
  std::sort(masks, masks + n);
}

// The frames 1 to 6: their types, or -1 where there is none.
void frame_types(int types[7]) {
  // The index is the frame number, so entry 0 stays unset and callers must start at 1.
  for (uint8_t nr = 1; nr <= 6; ++nr) {
    Frame f;
    types[nr] = read_frame(nr, f) == DBV_OK ? f[DBX__A01001_TYP_OFFSET] : -1;
  }
}

}  // namespace

uint32_t kfgr::hw::ratyp_slot_count(uint32_t ratyp) { return kfgr_ratyp_slot_count(ratyp); }

// Lists the modules of a frame, at most 20 whatever room is passed. The count is 0 after a
// failure, and DBV_NOT_FOUND is the answer for a frame without modules, so callers must decide
// whether that is an error.
uint32_t kfgr::hw::frame_modules(uint32_t frame_id, FrameModule* out, uint32_t room, uint32_t* count) {
  *count = 0;
  uint8_t list[16 + 20 * 8] = {};
  room = std::min<uint32_t>(room, 20);
  put_u16(list, 0, static_cast<uint16_t>(16 + room * 8));
  uint32_t res = dbv010__01_get_rah_ass_bg(&frame_id, list, client());
  if (res != DBV_OK) return res;
  uint32_t n = std::min(get_u32(list, 8), room);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* e = list + 16 + i * 8;
    out[i] = {get_u32(e, 0), e[4], e[5], e[6]};
  }
  *count = n;
  return DBV_OK;
}

uint32_t kfgr_ranr_valid(uint32_t ranr) { return ranr >= 1 && ranr <= 6 ? 1 : 0; }

uint32_t kfgr_ratyp_slot_count(uint32_t ratyp) {
  if (ratyp >= 1 && ratyp <= 7) return 17;
  switch (ratyp) {
    case 8: return 19;
    case 9: return 9;
    case 14: return 13;
    case 15: return 7;
    default: return 0;
  }
}

// The counterpart in kfgr_ra_fits is "large": whatever is above 7 counts as large there.
uint32_t kfgr_ratyp_is_small(uint32_t ratyp) { return ratyp <= 7 ? 1 : 0; }

// Tells whether one more frame of this type can join those present. The number is only tested for
// its range; whether it is still free shows when the record is created.
uint32_t kfgr_ra_fits(uint32_t ranr, uint32_t ratyp) {
  if (!kfgr_ranr_valid(ranr)) return 0;
  int types[7];
  frame_types(types);
  uint32_t small = 0, large = 0, bp = 0;
  for (int nr = 1; nr <= 6; ++nr) {
    if (types[nr] < 0) continue;
    if (kfgr_ratyp_is_small(static_cast<uint32_t>(types[nr]))) ++small;
    else ++large;
    if (types[nr] == 14 || types[nr] == 15) ++bp;
  }
  bool first_bp = types[1] == 14 || types[1] == 15;
  // A large frame takes two units, types 14 and 15 and small frames one, and with small frames
  // present the total must stay below 7. Two frames of type 8 and three small ones make 4 + 3 = 7,
  // so nothing more fits. Without small frames this limit does not apply.
  if (2 * large - bp + small >= 7 && small != 0) return 0;
  // Types 8 and 9 cannot join a system whose frame 1 is of type 14 or 15.
  if (ratyp == 8 || ratyp == 9) return large < 6 && !first_bp ? 1 : 0;
  // Types 14 and 15 do not mix with small frames, and at most two of them can exist.
  if (ratyp == 14 || ratyp == 15) return small == 0 && large < 6 && bp < 2 ? 1 : 0;
  // The remaining types need a large frame to be there already, and no more than five small ones
  // are possible.
  return large >= 1 && small < 5 && !first_bp ? 1 : 0;
}

// Gives the lowest free number, or 0 when all six are taken, so callers must test for 0 before
// using it.
uint32_t kfgr_ranr_free_get() {
  for (uint8_t nr = 1; nr <= 6; ++nr) {
    Frame f;
    if (read_frame(nr, f) != DBV_OK) return nr;
  }
  return 0;
}

uint32_t kfgr_raid_get(uint32_t ranr) {
  Frame f;
  if (!kfgr_ranr_valid(ranr) || read_frame(static_cast<uint8_t>(ranr), f) != DBV_OK) return 0;
  return get_u32(f, DBX__A01001_ID_OFFSET);
}

// Returns 1 when the three slot masks suit the frame and the modules fitted in it. s1, s2 and s3
// belong to the control sections at positions 17, 18 and 19.
uint32_t kfgr_stainfo_check(uint32_t s1, uint32_t s2, uint32_t s3, uint32_t ranr) {
  Frame f;
  if (s1 > 0xFFFF || s2 > 0xFFFF || s3 > 0xFFFF) return 0;
  if (!kfgr_ranr_valid(ranr) || read_frame(static_cast<uint8_t>(ranr), f) != DBV_OK) return 0;
  uint8_t type = f[DBX__A01001_TYP_OFFSET];
  // Other types have one fixed section: type 2 accepts exactly 0x3FFF, 0, 0. A type without a mask
  // in full_mask is refused whatever is passed.
  if (type != 8) {
    uint32_t full = full_mask(type);
    return full != 0 && s1 == full && s2 == 0 && s3 == 0 ? 1 : 0;
  }
  // Used masks must ascend and must not share a slot. 0x00FF, 0xFF00, 0 passes; 0xFF00, 0x00FF, 0
  // does not.
  if ((s1 > s2 && s2 != 0) || (s2 > s3 && s3 != 0)) return 0;
  if ((s1 & s2) || (s1 & s3) || (s2 & s3)) return 0;
  // The first section must contain slot 1, and a third one, if used, slot 16.
  if (s1 == 0 || !(s1 & 1u)) return 0;
  if (s3 != 0 && !(s3 & 0x8000u)) return 0;

  bool controlled[3] = {false, false, false};
  uint8_t controller17 = 0;
  uint8_t list[12 + 30 * 8];
  uint32_t after = 0;
  bool any = false;
  // Pages through the modules of the whole system, 30 at a time, with the last id as the next
  // start key. That key is updated before modules of other frames are skipped, or paging would
  // stall.
  for (int mode = 0;; mode = 1) {
    std::memset(list, 0, 12);
    put_u16(list, 0, sizeof(list));
    if (dbv012__01_dld_bg_keys1(&after, list, 30, mode, client()) != DBV_OK) break;
    uint32_t n = std::min<uint32_t>(get_u32(list, 4), 30);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* e = list + 12 + i * 8;
      after = get_u32(e, 0);
      any = true;
      uint8_t fr = e[4], slot = e[5], mt = e[6];
      if (fr != ranr) continue;
      // These module types control a section when they sit at 17, 18 or 19, and are then exempt
      // from the mask test. In another slot they are tested like ordinary modules.
      if (mt == 1 || mt == 35 || mt == 23) {
        if (slot == 17) {
          controlled[0] = true;
          controller17 = mt;
          continue;
        }
        if (slot == 18) {
          Module m;
          // At position 18 the type is not enough: the last byte of the module record must also be
          // 0 for the module to count as controller.
          if (read_module(fr, 18, m) == DBV_OK && m[DBX__R01201_BAUGRUPPE_SIZE - 1] == 0) controlled[1] = true;
          continue;
        }
        if (slot == 19) {
          controlled[2] = true;
          continue;
        }
      }
      uint32_t section = kfgr_rahmen_kind_get(slot, fr);
      uint32_t bit = slot >= 1 && slot <= 32 ? 1u << (slot - 1) : 0;
      uint32_t mask = section == 17 ? s1 : section == 18 ? s2 : section == 19 ? s3 : 0;
      // A fitted module must stay covered by the section it belongs to. One in slot 9 under
      // section 17 has bit 0x0100, so s1 = 0x00FF is refused.
      if (!(mask & bit)) return 0;
    }
    if (n < 30) break;
  }
  // Without a single module in the system there is nothing the masks could conflict with, so the
  // controller rules below are skipped.
  if (!any) return 1;
  // A section that is given slots needs a controller at its position.
  if ((s1 && !controlled[0]) || (s2 && !controlled[1]) || (s3 && !controlled[2])) return 0;
  // A controller of type 1 at position 17 cannot take all 16 slots alone.
  if (controller17 == 1 && s1 == 0xFFFF) return 0;
  return 1;
}

kfgr_result_t<vs_rainfo2_t> kfgr__vs_ra_default2() {
  kfgr_result_t<vs_rainfo2_t> r;
  int types[7];
  frame_types(types);
  uint32_t type = 8;
  for (int nr = 1; nr <= 6; ++nr) {
    // Empty numbers and types 8 to 13 do not influence the proposal. The first other frame
    // decides: a small one leads to type 4, type 14 or 15 to type 14, and with none the proposal
    // stays 8.
    if (types[nr] < 0 || (types[nr] >= 8 && types[nr] <= 13)) continue;
    type = kfgr_ratyp_is_small(static_cast<uint32_t>(types[nr])) ? 4 : 14;
    break;
  }
  uint32_t nr = kfgr_ranr_free_get();
  // The 1 merely satisfies the range test in kfgr_ra_fits, which does not use the number
  // otherwise.
  if (!kfgr_ra_fits(1, type) || nr == 0) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  r.value.ranr = nr;
  r.value.ratyp = static_cast<vs_ratyp_t>(type);
  r.value.maxbg = 19;
  std::memset(r.value.serno1.serno, 0xFF, sizeof(r.value.serno1.serno));
  std::memset(r.value.serno2.serno, 0xFF, sizeof(r.value.serno2.serno));
  r.value.status.btzus = VS_BTZUS_NONE;
  return r;
}

// Writes number, type and position of the new frame. Slot masks in the input are not used; they
// are set later through kfgr__vs_rainfo2_set.
kfgr_result_t<vs_rainfo2_t> kfgr__vs_ra_create2(vs_rainfo2_t info) {
  kfgr_result_t<vs_rainfo2_t> r;
  if (!kfgr_ra_fits(info.ranr, static_cast<uint32_t>(info.ratyp))) {
    kfgr_status_set_error(r, kMaximum);
    return r;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  uint32_t id = kfgr_freie_nummer_take(KFGR_IDKIND_LONG);
  if (id == 0) {
    kfgr_status_set_error(r, kMaximum);
    return r;
  }
  Frame f = {};
  put_u32(f, DBX__A01001_ID_OFFSET, id);
  f[DBX__A01001_RAHMENNR_OFFSET] = static_cast<uint8_t>(info.ranr);
  f[DBX__A01001_TYP_OFFSET] = static_cast<uint8_t>(info.ratyp);
  f[DBX__A01001_POS_TURM_OFFSET] = static_cast<uint8_t>(info.turmnr);
  f[DBX__A01001_POS_ETAGE_OFFSET] = static_cast<uint8_t>(info.etagennr);
  uint32_t res = dbv010__01_crt_rahmen(f, client());
  if (res != DBV_OK) {
    // kfgr_ra_fits does not look whether the number is taken, so a second frame with the same
    // number is caught here by the duplicate key.
    kfgr_status_set_error(r, res == DBV_DUPLICATE_KEY ? kExists : kViewFailed);
    return r;
  }
  if (tx.commit() != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  // Reading the frame back after the commit gives the caller the module count, masks and flags as
  // well, which this function does not work out.
  return kfgr__vs_rainfo2_get(make_id(id));
}

kfgr_result_t<vs_rainfo2_t> kfgr__vs_rainfo2_get(vs_id_t raid) {
  kfgr_result_t<vs_rainfo2_t> r;
  Frame f;
  uint32_t res = read_frame_by_id(id_of(raid), f);
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : kViewFailed);
    return r;
  }
  vs_rainfo2_t& v = g_frame_value;
  v = frame_info(f);
  FrameModule modules[19];
  uint32_t count = 0;
  // The result is not checked because a frame without modules answers with an error code; the
  // count is then 0, which is the right number.
  frame_modules(id_of(raid), modules, 19, &count);
  v.anzbg = count;
  uint32_t masks[3];
  station_masks(f[DBX__A01001_RAHMENNR_OFFSET], masks);
  v.stainfo1 = masks[0];
  v.stainfo2 = masks[1];
  v.stainfo3 = masks[2];
  // One flag bit for each mask in use, so a caller can tell which of the three values carry a
  // section.
  if (v.stainfo1) v.flags |= 0x800;
  if (v.stainfo2) v.flags |= 0x1000;
  if (v.stainfo3) v.flags |= 0x2000;
  r.value = v;
  return r;
}

kfgr_result_t<vs_rainfo2_t> kfgr__vs_rainfo2_set(vs_rainfo2_t info) {
  kfgr_result_t<vs_rainfo2_t> r;
  // The current state supplies the frame number and the masks to compare with. Number and type in
  // the input are ignored, so neither can be changed here.
  kfgr_result_t<vs_rainfo2_t> cur = kfgr__vs_rainfo2_get(info.raid);
  if (!cur.ok) return cur;
  Frame f;
  uint8_t nr = static_cast<uint8_t>(cur.value.ranr);
  if (read_frame(nr, f) != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  // The station configuration is checked and written only when it changes: a frame as made,
  // before its control sections are fitted, holds none that passes the check, and its rack or
  // floor must still be taken.
  const bool masks_change = info.stainfo1 != cur.value.stainfo1 || info.stainfo2 != cur.value.stainfo2 ||
                            info.stainfo3 != cur.value.stainfo3;
  // For other frame types a changed mask is passed over without an error, since their single
  // section has a fixed mask.
  if (f[DBX__A01001_TYP_OFFSET] == 8 && masks_change) {
    if (!kfgr_stainfo_check(info.stainfo1, info.stainfo2, info.stainfo3, nr)) {
      kfgr_status_set_error(r, kNotExecuted);
      return r;
    }
    const uint32_t masks[3] = {info.stainfo1, info.stainfo2, info.stainfo3};
    for (uint8_t pos = 17; pos <= 19; ++pos) {
      Stab stab;
      // A position without a control section is skipped. With 0x00FF, 0xFF00, 0 the first mask
      // goes to position 17 and the second to 18.
      if (read_stab(nr, pos, stab) != DBV_OK) continue;
      if (get_u32(stab, DBX__A02001_BG_MAP_OFFSET) == masks[pos - 17]) continue;
      put_u32(stab, DBX__A02001_BG_MAP_OFFSET, masks[pos - 17]);
      uint8_t key[2] = {nr, pos};
      if (dbv020__01_set_stab(key, stab, client()) != DBV_OK) {
        kfgr_status_set_error(r, kViewFailed);
        return r;
      }
    }
  }
  f[DBX__A01001_POS_TURM_OFFSET] = static_cast<uint8_t>(info.turmnr);
  f[DBX__A01001_POS_ETAGE_OFFSET] = static_cast<uint8_t>(info.etagennr);
  uint32_t res = dbv010__01_set_rahmen(&nr, f, client());
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : kViewFailed);
    return r;
  }
  // Other states leave the service request alone, so a caller who only changes the position does
  // not lock or unlock the frame.
  if (info.status.btzus == VS_BTZUS_GESPERRT || info.status.btzus == VS_BTZUS_NICHT_GESPERRT) {
    uint32_t mark = info.status.btzus == VS_BTZUS_GESPERRT ? 1 : 0;
    if (!kfgr_serv_anfo_set({mark, 1, id_of(info.raid)})) {
      kfgr_status_set_error(r, kViewFailed);
      return r;
    }
  }
  if (tx.commit() != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  return kfgr__vs_rainfo2_get(info.raid);
}

// Takes the frame apart from the inside out: modules, control sections, section ids, then the
// frame and its own id, all under one transaction. An error return before the commit leaves it
// uncommitted.
kfgr_result_t<vs_bool_t> kfgr__vs_ra_delete(vs_id_t raid) {
  kfgr_result_t<vs_bool_t> r;
  r.value = vs_bool_true;
  Frame f;
  if (read_frame_by_id(id_of(raid), f) != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  uint8_t nr = f[DBX__A01001_RAHMENNR_OFFSET];
  if (nr == 1) {
    kfgr_status_set_error(r, kFrameOneDelete);
    return r;
  }
  FrameModule modules[20];
  uint32_t count = 0;
  uint32_t res = frame_modules(id_of(raid), modules, 20, &count);
  // A frame without modules answers "missing": the control sections and the frame still go.
  if (res != DBV_OK && res != DBV_NOT_FOUND) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  uint8_t controller_slots[3] = {};
  uint32_t noted = 0;
  // The slots of the controllers are noted while the module list is at hand, because the control
  // sections are looked up by them after the modules are deleted.
  for (uint32_t i = 0; i < count && noted < 3; ++i)
    if (is_controller(modules[i].type)) controller_slots[noted++] = modules[i].slot;

  kfgr_transaction tx;
  if (!tx_usable(tx)) {
    kfgr_status_set_error(r, kfgr_dbv_error_map(tx.begin_result()));
    return r;
  }
  for (uint32_t i = 0; i < count; ++i) {
    // An error from the module deletion is passed on unchanged, so the caller learns the real
    // reason why the frame could not go.
    kfgr_result_t<vs_bool_t> d = kfgr__vs_bg_delete(make_id(modules[i].id));
    if (!d.ok) return d;
  }
  // The ids are collected before the next call deletes the control sections. Entries without a
  // section stay 0 and are skipped when the ids are given back.
  uint32_t stab_ids[3] = {};
  for (int i = 0; i < 3; ++i) {
    Stab stab;
    if (read_stab(nr, controller_slots[i], stab) == DBV_OK) stab_ids[i] = get_u32(stab, DBX__A02001_ID_OFFSET);
  }
  res = dbv010__02_del_rah_ass_stab(&nr, client());
  if (res != DBV_OK && res != DBV_NOT_FOUND) {
    kfgr_status_set_error(r, kStabNotFound);
    return r;
  }
  for (uint32_t id : stab_ids)
    if (id && !kfgr_freie_nummer_put(id < 65536 ? KFGR_IDKIND_SHORT : KFGR_IDKIND_LONG, id)) {
      kfgr_status_set_error(r, kViewFailed);
      return r;
    }
  res = dbv010__01_del_rahmen(&nr, client());
  if (res != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  uint32_t id = id_of(raid);
  // An id goes back to the pool its size belongs to: 500 to the short one, 70000 to the long one.
  // The section ids above follow the same split.
  if (!kfgr_freie_nummer_put(id < 65536 ? KFGR_IDKIND_SHORT : KFGR_IDKIND_LONG, id) || tx.commit() != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  return r;
}

kfgr_result_t<vs_rainfo2list_t> kfgr__vs_rainfo2list_get() {
  kfgr_result_t<vs_rainfo2list_t> r;
  uint32_t n = 0;
  for (uint32_t nr = 1; nr <= 6; ++nr) {
    uint32_t id = kfgr_raid_get(nr);
    if (!id) continue;
    kfgr_result_t<vs_rainfo2_t> one = kfgr__vs_rainfo2_get(make_id(id));
    // The record is copied because kfgr__vs_rainfo2_get reuses one buffer for each call. A frame
    // that cannot be read is left out, so n may be smaller than the number of frames.
    if (one.ok) g_frame_list[n++] = one.value;
  }
  r.value.vs_rainfo2list_t_len = n;
  r.value.vs_rainfo2list_t_val = g_frame_list;
  return r;
}

kfgr_result_t<vs_ulist_t> kfgr__vs_ranrlist_get_cand() {
  kfgr_result_t<vs_ulist_t> r;
  uint32_t n = 0;
  for (uint8_t nr = 1; nr <= 6; ++nr) {
    Frame f;
    if (read_frame(nr, f) != DBV_OK) g_free_numbers[n++] = nr;
  }
  r.value.vs_ulist_t_len = n;
  r.value.vs_ulist_t_val = g_free_numbers;
  return r;
}

kfgr_result_t<vs_ratyplist_t> kfgr__vs_ratyplist_get_cand(unsigned int ranr) {
  kfgr_result_t<vs_ratyplist_t> r;
  uint32_t n = 0;
  // Frame 1 gets a fixed choice without asking kfgr_ra_fits, while the other numbers get what fits
  // beside the frames present. A number outside 1 to 6 gives an empty list.
  if (ranr == 1) {
    for (vs_ratyp_t t : {VS_RATYP_F, VS_RATYP_F2, VS_RATYP_BPV}) g_types[n++] = t;
  } else {
    for (uint32_t t : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 14u})
      if (kfgr_ra_fits(ranr, t)) g_types[n++] = static_cast<vs_ratyp_t>(t);
  }
  r.value.vs_ratyplist_t_len = n;
  r.value.vs_ratyplist_t_val = g_types;
  return r;
}

// A configuration that does not suit is reported as the error kNotExecuted and not as a false
// value, so callers test the status.
kfgr_result_t<vs_bool_t> kfgr__vs_stainfo_is_candidate(vs_id_t raid, unsigned int s1, unsigned int s2,
                                                        unsigned int s3) {
  kfgr_result_t<vs_bool_t> r;
  Frame f;
  uint32_t res = read_frame_by_id(id_of(raid), f);
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : kViewFailed);
    return r;
  }
  if (!kfgr_stainfo_check(s1, s2, s3, f[DBX__A01001_RAHMENNR_OFFSET])) {
    kfgr_status_set_error(r, kNotExecuted);
    return r;
  }
  r.value = vs_bool_true;
  return r;
}

kfgr_result_t<vs_staconfiglist_t> kfgr__vs_staconfiglist_get_cand(vs_id_t raid) {
  kfgr_result_t<vs_staconfiglist_t> r;
  // Slots 1 to 8 and 9 to 16 under two sections, all 16 under one, or just the first eight. Those
  // that pass the check keep this order in the result; if the frame is missing, none passes and
  // the list is empty.
  static const uint32_t configs[3][3] = {{0x00FF, 0xFF00, 0}, {0xFFFF, 0, 0}, {0x00FF, 0, 0}};
  uint32_t n = 0;
  for (const auto& c : configs)
    if (kfgr__vs_stainfo_is_candidate(raid, c[0], c[1], c[2]).ok) g_configs[n++] = {raid, c[0], c[1], c[2]};
  r.value.vs_staconfiglist_t_len = n;
  r.value.vs_staconfiglist_t_val = g_configs;
  return r;
}
