// Shared pieces of the number family: key images, record reads and the list blocks of the
// member views, so the number routines read the database one way.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "platform/bytes.h"
#include "records.h"

namespace kfgr::num {

using platform::get_u16;
using platform::get_u32;
using platform::put_u16;
using platform::put_u32;

// The 9 digit bytes of a number key: the text up to `width` characters, zero-padded.
inline void digits9(char out[9], const char* text, size_t width) {
  std::memset(out, 0, 9);
  if (text) std::memcpy(out, text, strnlen(text, width < 9 ? width : 9));
}

// Key image {group, digits zero-padded} of a number given as up to `width` characters.
inline kfgr::rec::RnrKey rnr_key(uint8_t group, const char* text, size_t width = 9) {
  char d[9];
  digits9(d, text, width);
  return kfgr::rec::RnrKey(group, d);
}

// Key image of a stored number record.
inline kfgr::rec::RnrKey rnr_key_of(const uint8_t* rnr) {
  return kfgr::rec::RnrKey(rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET],
                           reinterpret_cast<const char*>(rnr + DBX__A09201_RNR_OFFSET));
}

// Length of a 4-character interface number (no terminator needed).
inline size_t len4(const char n[4]) { return strnlen(n, 4); }

// Copies the first `width` characters of stored digits into an interface field.
inline void copy_digits(char* out, size_t out_width, const uint8_t* digits, size_t width) {
  std::memset(out, 0, out_width);
  size_t n = strnlen(reinterpret_cast<const char*>(digits), width);
  std::memcpy(out, digits, n < out_width ? n : out_width);
}

// The telephone-book name of a number (17 characters, terminated): true when it has one.
inline bool name_of(const uint8_t key[10], char out[17]) {
  std::memset(out, 0, 17);
  uint8_t block[4 + DBX__R09101_TBUCH_SIZE] = {};
  if (dbv091__01_get_name_ass_rnr(key, block, kfgr::client()) != DBV_OK || !get_u32(block, 0)) return false;
  std::memcpy(out, block + 4 + DBX__A09101_TB_NAME_OFFSET, 16);
  return out[0] != 0;
}

// The terminal's sub-type byte; false when it has none or it cannot be read.
inline bool subtype_of(const uint8_t reac[4], uint8_t* subtype) {
  uint8_t sub[DBX__R04001_ENDGERAET_SIZE + 4 + 90] = {};
  if (dbv040__01_get_endg_untertyp(reac, sub, kfgr::client()) != DBV_OK ||
      !get_u32(sub, DBX__R04001_ENDGERAET_SIZE))
    return false;
  *subtype = sub[DBX__R04001_ENDGERAET_SIZE + 4 + 11];
  return true;
}

// A member list block (16-byte head) with room for `items` elements of `size` bytes.
struct MemberList {
  std::vector<uint8_t> block;
  size_t size;
  MemberList(size_t items, size_t item_size) : block(16 + items * item_size), size(item_size) {
    size_t cap = block.size() > 0x7FFF ? 0x7FFF : block.size();
    put_u16(block.data(), 0, static_cast<uint16_t>(cap));
  }
  // Head order A: delivered count at 8, elements at 16.
  uint32_t count() const { return get_u32(block.data(), 8); }
  const uint8_t* at(uint32_t i) const { return block.data() + 16 + i * size; }
  uint8_t* data() { return block.data(); }
};

// The numbers of a terminal (port key), a key (position) or a hunt group (id) as whole records.
inline uint32_t eg_numbers(const uint8_t reac[4], MemberList& list) {
  return dbv040__05_get_eg_ass_rnr(reac, list.data(), kfgr::client());
}
inline uint32_t sas_numbers(uint32_t sas_id, MemberList& list) {
  return dbv060__02_get_sas_ass_rnr(&sas_id, list.data(), kfgr::client());
}
// A key's numbers: {count, first} of the numbers in `block` (key view layout: delivered at 104,
// first number at 112).
struct KeyNumbers {
  std::vector<uint8_t> block;
  explicit KeyNumbers(size_t items = 64) : block(112 + items * DBX__R09201_RNR_SIZE) {
    put_u16(block.data(), 0, static_cast<uint16_t>(block.size()));
  }
  uint32_t read(const uint8_t position[5]) { return dbv041__01_get_taste_ass_rnr(position, block.data(), kfgr::client()); }
  uint32_t count() const { return get_u32(block.data(), 104); }
  const uint8_t* at(uint32_t i) const { return block.data() + 112 + i * DBX__R09201_RNR_SIZE; }
};

// Gives an id back to its pool (kind by the id).
inline void id_put(uint32_t id) { kfgr_freie_nummer_put(id < 0x10000 ? 1 : 4, id); }

// Catalogue code of a numbering-plan answer for a number a caller wants to use.
inline uint32_t check_code(uint32_t answer) { return kfgr_rnp_status(answer); }

}  // namespace kfgr::num
