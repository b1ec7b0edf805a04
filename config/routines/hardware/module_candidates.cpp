// Module candidate lists: module types per slot, free slots, modules by type mask, home
// controllers of IP resources, and what can be connected to a port.
#include <algorithm>
#include <vector>

#include "hw.h"

using namespace kfgr::hw;

namespace {

vs_bgtyp_t g_module_candidates_types[16];
uint32_t g_slots[19];
vs_bg_t g_modules[114];
vs_bg_t g_cand_modules[114];
vs_whatsit_t g_items[2];

// Controller slot of a frame type for a slot, and peripheral slots.
bool controller_slot(uint32_t ratyp, uint32_t slot) {
  if (ratyp >= 1 && ratyp <= 7) return slot == 17;
  if (ratyp == 8) return slot >= 17 && slot <= 19;
  if (ratyp == 9) return slot == 9;
  if (ratyp == 14 || ratyp == 15) return slot == 1;
  return false;
}
bool peripheral_slot(uint32_t ratyp, uint32_t slot) {
  switch (ratyp) {
    case 1: case 3: return slot >= 1 && slot <= 10;
    case 2: return slot >= 1 && slot <= 14;
    case 4: case 5: case 6: case 8: return slot >= 1 && slot <= 16;
    case 7: return slot >= 1 && slot <= 13;
    case 9: return slot >= 1 && slot <= 8;
    case 14: return slot >= 2 && slot <= 13;
    case 15: return slot >= 2 && slot <= 7;
    default: return false;
  }
}

// Bits of the type-mask table: {type, bits of mask 1, bits of mask 2}.
struct MaskRow {
  uint8_t type;
  uint32_t m1, m2;
};
constexpr MaskRow kMasks[] = {
    {1, 0x3, 0},          {23, 0x2001, 0},     {24, 0x200001, 0}, {35, 0, 0x3},        {2, 1u << 2, 0},
    {3, 1u << 3, 0},      {4, 1u << 4, 0},     {5, 1u << 5, 0},   {6, 1u << 6, 0},     {7, 1u << 7, 0},
    {8, 1u << 8, 0},      {9, 1u << 9, 0},     {18, 1u << 10, 0}, {10, 1u << 11, 0},   {11, 1u << 12, 0},
    {12, 1u << 14, 0},    {14, 1u << 15, 0},   {15, 1u << 16, 0}, {16, 1u << 17, 0},   {19, 1u << 18, 0},
    {20, 1u << 19, 0},    {21, 1u << 20, 0},   {32, 1u << 22, 0}, {25, 1u << 23, 0},   {33, (1u << 24) | (1u << 31), 0},
    {31, 1u << 25, 0},    {26, 1u << 26, 0},   {27, 1u << 27, 0}, {30, 1u << 28, 0},   {28, 1u << 29, 0},
    {37, 0, 1u << 2},     {36, 0, 1u << 3},
};

bool mask_matches(uint8_t type, uint32_t m1, uint32_t m2) {
  for (const MaskRow& row : kMasks)
    if (row.type == type) return (row.m1 & m1) || (row.m2 & m2);
  return false;
}

bool is_main_controller(uint8_t frame, uint8_t slot, uint8_t type) {
  if (frame != 1) return false;
  return ((type == 1 || type == 23 || type == 35) && slot == 17) || (type == 24 && slot == 1);
}

bool stab_has_map(uint8_t frame, uint8_t slot) {
  Stab stab;
  return read_stab(frame, slot, stab) == DBV_OK && get_u32(stab, DBX__A02001_BG_MAP_OFFSET) != 0;
}

bool has_h323_server(uint8_t frame, uint8_t slot) {
  uint8_t key[2] = {frame, slot};
  uint8_t rec[DBX__R30201_H323_DOM_SERVER_SIZE];
  return dbv302__01_get_h323_dom_server(key, rec, client()) == DBV_OK;
}

// A terminal connected to the port at one of the terminal positions.
bool port_has_terminal(uint8_t frame, uint8_t slot, uint8_t port) {
  uint8_t list[16 + 64 * 5] = {};
  put_u16(list, 0, sizeof(list));
  uint8_t key[3] = {frame, slot, port};
  if (dbv013__01_get_anschl_ass_endg(key, list, client()) != DBV_OK) return false;
  uint32_t n = std::min<uint32_t>(get_u32(list, 8), 64);
  for (uint32_t i = 0; i < n; ++i) {
    uint8_t cri = list[16 + i * 5 + 3];
    if ((cri >= 4 && cri <= 11) || (cri >= 128 && cri <= 137)) return true;
  }
  return false;
}

// The port has external lines connected (false also when that cannot be read).
bool module_candidates_port_lines(uint8_t frame, uint8_t slot, uint8_t port, bool* failed) {
  uint8_t block[28 + 32 * 4] = {};
  put_u16(block, 0, sizeof(block));
  uint8_t key[3] = {frame, slot, port};
  uint32_t res = dbv013__01_get_anschl_ass_eg_l(key, block, client());
  *failed = res != DBV_OK;
  return !*failed && (get_u32(block, 16) + get_u32(block, 20)) != 0;
}

// Radio-part ports may go on a module of this frame: the system's DECT frame is unset or this
// frame, and a radio-part port of this frame exists or the system has no port left to look at.
bool dect_frame_check(uint8_t frame) {
  uint16_t key = 1;
  uint8_t dect[DBX__R00103_ANLAGE_DECT_SIZE];
  if (dbv001__03_get_anlage_dect(&key, dect, client()) != DBV_OK) return false;
  uint8_t df = dect[DBX__A00103_DECT_RAHMENNR_OFFSET];
  if (df != 0 && df != frame) return false;
  uint8_t after[3] = {};
  for (int mode = 0;; mode = 1) {
    uint8_t list[12 + 10 * 7] = {};
    put_u16(list, 0, sizeof(list));
    uint32_t res = dbv013__02_dld_anschluss_div(after, list, 10, mode, client());
    if (res != DBV_OK) return false;
    uint32_t n = std::min<uint32_t>(get_u32(list, 4), 10);
    if (n == 0) return true;
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* e = list + 12 + i * 7;
      if (e[0] == frame && e[3] == 21) return true;
      std::memcpy(after, e, 3);
    }
  }
}

}  // namespace

// The module types a slot of a frame offers (count returned; the types into out, room 16).
uint32_t kfgr_bgtyp_candidates(const uint8_t* frame, uint32_t slot, vs_bgtyp_t* out) {
  uint8_t ratyp = frame[DBX__A01001_TYP_OFFSET];
  uint8_t nr = frame[DBX__A01001_RAHMENNR_OFFSET];
  static const uint8_t ctl_small[] = {1};
  static const uint8_t ctl_f[] = {1, 35, 23};
  static const uint8_t ctl_bp[] = {24};
  static const uint8_t per_f17[] = {4, 9, 36, 18, 10, 20, 11, 12, 5, 37, 14, 15, 16, 21};
  static const uint8_t per_f18[] = {4, 9, 36, 18, 10, 20, 12, 5, 37, 14, 15, 16, 21};
  static const uint8_t per_bp[] = {25, 26, 27, 28, 30, 33, 34, 31, 29};
  static const uint8_t per_small[] = {2, 3, 4, 7, 9, 8, 18, 11, 12, 14};
  const uint8_t* list = nullptr;
  size_t len = 0;
  auto use = [&](const auto& l) {
    list = l;
    len = std::size(l);
  };
  if (controller_slot(ratyp, slot)) {
    if (ratyp <= 7) use(ctl_small);
    else if (ratyp == 8 || ratyp == 9) use(ctl_f);
    else use(ctl_bp);
  } else if (peripheral_slot(ratyp, slot)) {
    uint32_t section = kfgr_rahmen_kind_get(static_cast<uint8_t>(slot), nr);
    if (section == 0) return 0;
    if (ratyp == 8) {
      if (section == 17) use(per_f17);
      else use(per_f18);
    } else if (ratyp == 9) {
      use(per_f17);
    } else if (ratyp == 14 || ratyp == 15) {
      use(per_bp);
    } else {
      use(per_small);
    }
  }
  for (size_t i = 0; i < len; ++i) out[i] = static_cast<vs_bgtyp_t>(list[i]);
  return static_cast<uint32_t>(len);
}

kfgr_result_t<vs_bgtyplist_t> kfgr__vs_bgtyplist_get_cand(vs_id_t raid, unsigned int slot) {
  kfgr_result_t<vs_bgtyplist_t> r;
  Frame f;
  if (read_frame_by_id(id_of(raid), f) != DBV_OK || slot < 1 || slot > 19) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  r.value.vs_bgtyplist_t_len = kfgr_bgtyp_candidates(f, slot, g_module_candidates_types);
  r.value.vs_bgtyplist_t_val = g_module_candidates_types;
  return r;
}

kfgr_result_t<vs_ulist_t> kfgr__vs_bgnrlist_get_cand(vs_id_t raid) {
  kfgr_result_t<vs_ulist_t> r;
  Frame f;
  if (read_frame_by_id(id_of(raid), f) != DBV_OK) {
    kfgr_status_set_error(r, kViewFailed);
    return r;
  }
  uint32_t n = 0, slots = kfgr_ratyp_slot_count(f[DBX__A01001_TYP_OFFSET]);
  for (uint32_t s = 1; s <= slots; ++s) {
    Module m;
    if (read_module(f[DBX__A01001_RAHMENNR_OFFSET], static_cast<uint8_t>(s), m) != DBV_OK) g_slots[n++] = s;
  }
  r.value.vs_ulist_t_len = n;
  r.value.vs_ulist_t_val = g_slots;
  return r;
}

kfgr_result_t<vs_bglist_t> kfgr__vs_bglist_get2(vs_bgmask2_t mask) {
  kfgr_result_t<vs_bglist_t> r;
  uint32_t n = 0;
  r.value.vs_bglist_t_val = g_modules;
  if (mask.bgmask1 == 0 && mask.bgmask2 == 0) return r;
  bool main_only = (mask.bgmask1 & 0x202003u) == 1u || (mask.bgmask2 & 0x3u) == 1u;
  for (uint8_t nr = 1; nr <= 6 && n < 114; ++nr) {
    Frame f;
    if (read_frame(nr, f) != DBV_OK) continue;
    uint32_t slots = kfgr_ratyp_slot_count(f[DBX__A01001_TYP_OFFSET]);
    for (uint8_t s = 1; s <= slots && n < 114; ++s) {
      Module m;
      if (read_module(nr, s, m) != DBV_OK || m[DBX__A01201_REDUNDANZ_OFFSET]) continue;
      uint8_t type = m[DBX__A01201_TYP_OFFSET];
      if (!mask_matches(type, mask.bgmask1, mask.bgmask2)) continue;
      bool master = is_main_controller(nr, s, type);
      if (main_only && is_controller(type) && !master) continue;
      g_modules[n++] = {make_id(get_u32(m, DBX__A01201_ID_OFFSET)), nr, s, static_cast<vs_bgtyp_t>(type),
                        master ? 1 : 0};
    }
  }
  r.value.vs_bglist_t_len = n;
  return r;
}

kfgr_result_t<vs_bglist_t> kfgr__vs_bglist_get_cand(vs_bgmask_cand_t mask) {
  kfgr_result_t<vs_bglist_t> r;
  uint32_t n = 0;
  r.value.vs_bglist_t_val = g_cand_modules;
  if (mask.mask == 0 || !(mask.mask & 0x7u)) return r;
  uint32_t first = id_of(mask.bgid);
  Module m;
  if (first && read_module_by_id(first, m) == DBV_OK && is_controller(m[DBX__A01201_TYP_OFFSET]) &&
      stab_has_map(m[DBX__A01201_RAHMENNR_OFFSET], m[DBX__A01201_EINBAUPLATZ_OFFSET]))
    g_cand_modules[n++] = {mask.bgid, m[DBX__A01201_RAHMENNR_OFFSET], m[DBX__A01201_EINBAUPLATZ_OFFSET],
                           static_cast<vs_bgtyp_t>(m[DBX__A01201_TYP_OFFSET]), 0};
  else
    first = 0;
  for (uint8_t nr = 1; nr <= 6 && n < 114; ++nr) {
    Frame f;
    if (read_frame(nr, f) != DBV_OK) continue;
    uint32_t slots = kfgr_ratyp_slot_count(f[DBX__A01001_TYP_OFFSET]);
    for (uint8_t s = 1; s <= slots && n < 114; ++s) {
      if (read_module(nr, s, m) != DBV_OK || m[DBX__A01201_REDUNDANZ_OFFSET]) continue;
      uint32_t id = get_u32(m, DBX__A01201_ID_OFFSET);
      if (!is_controller(m[DBX__A01201_TYP_OFFSET]) || id == first || !stab_has_map(nr, s)) continue;
      if ((mask.mask & 0x1u) && has_h323_server(nr, s)) continue;
      g_cand_modules[n++] = {make_id(id), nr, s, static_cast<vs_bgtyp_t>(m[DBX__A01201_TYP_OFFSET]), 0};
    }
  }
  r.value.vs_bglist_t_len = n;
  return r;
}

kfgr_result_t<vs_whatsitlist_t> kfgr__vs_bgitemtyplist_get_cand(vs_id_t bgid, unsigned int port) {
  kfgr_result_t<vs_whatsitlist_t> r;
  Module m;
  uint32_t res = read_module_by_id(id_of(bgid), m);
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? kMissing : kViewFailed);
    return r;
  }
  uint8_t type = m[DBX__A01201_TYP_OFFSET], fr = m[DBX__A01201_RAHMENNR_OFFSET], slot = m[DBX__A01201_EINBAUPLATZ_OFFSET];
  if (port > kfgr_bgtyp_port_count(type)) {
    kfgr_status_set_error(r, kBadInput);
    return r;
  }
  uint32_t n = 0;
  r.value.vs_whatsitlist_t_val = g_items;
  auto add = [&](vs_whatsit_t w) { g_items[n++] = w; };
  uint8_t p = static_cast<uint8_t>(port);
  Port image;
  switch (type) {
    case 1: case 23: case 24: case 35:
      add(VS_WHATSIT_EG);
      add(VS_WHATSIT_XLTG);
      break;
    case 2: case 3: case 4: case 11: case 25: case 32:
      add(VS_WHATSIT_EG);
      break;
    case 5: case 6: case 12: case 14: case 15: case 16: case 30: case 33: case 34: case 37:
      if (read_port(fr, slot, p, image) == DBV_OK) add(VS_WHATSIT_XLTG);
      break;
    case 7: case 8: case 9: case 10: case 18: case 20: case 26: case 27: case 31: case 36: {
      if (read_port(fr, slot, p, image) != DBV_OK) break;
      uint8_t pt = image[DBX__A01301_TYP_OFFSET];
      if (pt == 8 || pt == 10 || pt == 21) break;
      bool failed = false;
      if (module_candidates_port_lines(fr, slot, p, &failed) || failed) break;
      add(VS_WHATSIT_EG);
      if (port_has_terminal(fr, slot, p)) break;
      if (type == 7 || type == 9 || type == 31 || type == 36) {
        add(VS_WHATSIT_XLTG);
        break;
      }
      uint32_t kind = kfgr_anlage_dect_kind_get();
      if (kind == 1) {
        if ((p & 1u) && !port_has_terminal(fr, slot, static_cast<uint8_t>(p + 1))) add(VS_WHATSIT_FP);
      } else if (kind == 2 || kind == 0) {
        if (dect_frame_check(fr)) add(VS_WHATSIT_RPPORT);
      } else {
        n = 0;
      }
      break;
    }
    default:
      break;
  }
  r.value.vs_whatsitlist_t_len = n;
  return r;
}
