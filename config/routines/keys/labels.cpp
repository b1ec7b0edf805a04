// Key labels: the keys of one level of a terminal as its label strip shows them.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "keys_internal.h"
#include "kfgr/keys.h"
#include "platform/bytes.h"

using platform::get_u32;
using namespace kfgr::keys;

namespace {

// Builds the label strip of one terminal level, one record per key position. The key numbers come
// from the layout table; each is looked up as a key and then as a function key, and a hit fills in
// id, coordinates and label. The result points into this array, which the next call clears, so one
// list must be used up before another is requested.
kfgr_talabelinfo_t g_labels[64];

bool labels_in(uint32_t v, std::initializer_list<uint32_t> set) {
  for (uint32_t x : set)
    if (x == v) return true;
  return false;
}

// Module, column and row of the place-th key of a level.
void coordinates(kfgr_talabelinfo_t& rec, uint32_t hw, uint32_t option, uint32_t level, uint32_t place, uint8_t nr) {
  // The same test in layout.cpp decides the order of the key numbers, so the two must stay in
  // step.
  const bool modules36 = labels_in(hw, {24, 27}) || (labels_in(hw, {25, 28}) && (option & 0x2000));
  if (level == 0 && !labels_in(hw, {12, 17, 18, 21})) {
    rec.row = place;
    return;
  }
  rec.module = level;
  if (hw == 3) {
    rec.module = 1;
    // Two columns of 29 keys: place 28 is column 0, row 29, and place 29 is column 1, row 1.
    rec.column = place < 29 ? 0 : 1;
    rec.row = place - 29 * rec.column + 1;
  } else if (labels_in(hw, {6, 9})) {
    rec.column = place / 10;
    rec.row = place - 10 * rec.column + 1;
  } else if (labels_in(hw, {12, 17, 18, 21})) {
    rec.module = 0;
    rec.row = nr;
  } else if (modules36) {
    rec.row = place + 1;
  } else {
    rec.column = place / 20;
    rec.row = place - 20 * rec.column + 1;
  }
}

}  // namespace

kfgr_result_t<kfgr_talabelinfolist_t> kfgr__vs_talabelinfolist_get(vs_id_t egid, uint32_t level) {
  kfgr_result_t<kfgr_talabelinfolist_t> r;
  dbv_client_t* c = kfgr::client();
  std::memset(g_labels, 0, sizeof g_labels);
  r.value.records = g_labels;
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (terminal_by_id(id_of(egid), eg) != DBV_OK) return kfgr_status_set_error(r, 20), r;
  const uint32_t hw = eg[DBX__A04001_HW_EG_TYP_OFFSET], option = option_word(eg);
  const bool levels_ok = level == 0 || (hw == 3 && level == 1) ||
                         (labels_in(hw, {6, 9, 12, 17, 18, 21, 24, 25, 27, 28}) && level <= 3);
  // Levels 1 to 3 need option bits 0x200, 0x400 and 0x800; without the bit no error is set.
  if (!levels_ok || (level > 0 && !(option & (0x100u << level)))) return r;
  kfgr_tasten_layout_t layout = kfgr_tasten_level_get(hw, option, level);
  // Handsets and single-key terminals have no label strip.
  if (labels_in(hw, {7, 10, 15, 16, 20})) layout.count = 0;
  uint8_t numbers[256];
  // The layout points into a buffer that the next layout call refills, so the numbers are copied
  // out first.
  std::memcpy(numbers, layout.numbers, layout.count);
  for (uint32_t place = 0; place < layout.count && place < 64; ++place) {
    kfgr_talabelinfo_t& rec = g_labels[place];
    uint8_t pos[5];
    position_of(eg, numbers[place], pos);
    uint8_t t[DBX__R04101_TASTE_SIZE];
    if (dbv041__01_get_taste(pos, t, c) == DBV_OK) {
      rec.taid = id_from(get_u32(t, DBX__A04101_ID_OFFSET));
      coordinates(rec, hw, option, level, place, numbers[place]);
      label_get(pos, false, rec.label, &rec.font);
      rec.found = 1;
    }
    uint8_t f[DBX__R04401_F_TASTE_SIZE];
    if (dbv044__01_get_f_taste(pos, f, c) == DBV_OK) {
      rec.taid = id_from(get_u32(f, DBX__A04401_ID_OFFSET));
      coordinates(rec, hw, option, level, place, numbers[place]);
      const uint32_t labels = label_get(pos, true, rec.label, &rec.font);
      const uint8_t length = f[DBX__A04401_PROG_LAENGE_OFFSET];
      uint8_t p[256];
      // Without a label of its own, a single-feature program lends its entry's label.
      if (labels == 0 && length >= 4 && kfgr_fkey_program_read(pos, length, p) && p[0] == 0x24 && p[1] == 0x11 &&
          (p[3] & 0x0F) == 1) {
        const size_t end = std::min<size_t>(7 + p[6], length);
        for (size_t el = 7; el + 1 < end;) {
          const uint8_t tag = p[el];
          // Tags from 0xA1 up stand alone; the others are followed by a length byte.
          if (tag >= 0xA1) {
            ++el;
            continue;
          }
          // The first content byte is skipped: a length of 6 gives at most 5 characters.
          if (tag == 0x03 && p[el + 1] > 1)
            std::memcpy(rec.label, p + el + 3, std::min<size_t>({size_t(p[el + 1]) - 1, 32, end - el - 3}));
          el += 2 + p[el + 1];
        }
      }
      rec.found = 1;
    }
  }
  // Positions without a key or function key are counted too, with found left at 0, so a record's
  // index is its place. The largest level has 60 keys.
  r.value.count = layout.count;
  return r;
}
