// The numbering plan: whether a number is free, exists, is too short or leads to over-dialling.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "platform/bytes.h"
#include "records.h"

namespace {

// Decides whether a number may be used in a number group, and finds, links, renames and deletes
// number records. kfgr_rnp_check is the centre: searching, splitting, linking and renaming go by
// its codes 0 to 5. request_valid first rejects group and purpose pairs: purposes 1 to 3 need
// group 1, 6 or 7, and group 5 takes purpose 0 alone. Changes to group 1 numbers of up to four
// characters are repeated in the kfgr_rnrtab table, which must stay in step with the records. No
// transaction is opened here, so undoing a change that fails midway is up to the caller.
bool request_valid(uint32_t group, uint32_t purpose) {
  if (group < 1 || group > 7 || purpose > 13) return false;
  if (purpose >= 1 && purpose <= 3 && group != 1 && group != 6 && group != 7) return false;
  if (purpose == 8 && (group == 6 || group == 7)) return false;
  if (purpose != 0 && group == 5) return false;
  return true;
}

// The first number record after {group, number} in key order, when it is in the same group.
bool next_in_group(uint8_t group, const char number[9], uint8_t* image) {
  const kfgr::rec::RnrKey key(group, number);
  uint8_t list[12 + DBX__R09201_RNR_SIZE] = {};
  platform::put_u16(list, 0, sizeof(list));
  if (dbv092__01_dld_get_all_rnr(key.bytes, list, 1, 1, kfgr::client()) != DBV_OK || platform::get_u32(list, 4) == 0)
    return false;
  std::memcpy(image, list + 12, DBX__R09201_RNR_SIZE);
  // Key order runs on into the next group, so the record behind a group's last number can belong
  // to another group; image is filled even then.
  return image[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] == group;
}

// Counts up from start itself, keeping its width and leading letters, until a candidate answers 1
// in all the groups: "c100" is tried, then "c101", up to "c999". It does not wrap round to lower
// numbers.
kfgr_result_t<kfgr_rnr_text_t> find_free(const char* start, std::initializer_list<uint32_t> groups) {
  kfgr_result_t<kfgr_rnr_text_t> r;
  size_t width = start ? strnlen(start, 5) : 0;
  if (width == 0 || width > 4) {
    kfgr_status_set_error(r, 14);
    return r;
  }
  // Internal numbers such as "c000" keep their leading letters; the digits behind them count up.
  size_t lead = 0;
  while (lead < width && (start[lead] < '0' || start[lead] > '9')) ++lead;
  // A letter behind the first digit, as in "1a2", cannot be counted up and is refused.
  for (size_t i = lead; i < width; ++i)
    if (start[i] < '0' || start[i] > '9') {
      kfgr_status_set_error(r, 14);
      return r;
    }
  if (lead == width) {
    kfgr_status_set_error(r, 14);
    return r;
  }
  uint32_t digits = static_cast<uint32_t>(width - lead);
  // limit is ten to the power of digits, 1000 for three, so a candidate never outgrows the width
  // of start.
  uint32_t limit = 1;
  for (size_t i = 0; i < digits; ++i) limit *= 10;
  for (uint32_t v = kfgr_str_to_uint(10, digits, start + lead); v < limit; ++v) {
    char text[5] = {};
    std::memcpy(text, start, lead);
    kfgr_uint_to_str(10, digits, v, text + lead);
    bool free = true;
    for (uint32_t g : groups) {
      kfgr_rnp_check_t check;
      uint32_t code = kfgr_rnp_check(check, text, g, 0);
      if (code == 5) {
        kfgr_status_set_error(r, 11);
        return r;
      }
      free = free && code == 1;
    }
    if (free) {
      std::memcpy(r.value.text, text, width);
      return r;
    }
  }
  kfgr_status_set_error(r, 14);
  return r;
}

}  // namespace

// Returns and stores one code: 0 bad request, 1 free, 2 exists, 3 begins a longer number, 4
// continues a shorter one, 5 read failure. With 12 and 345 stored, 12 gives 2, 34 gives 3, 123
// gives 4 and 5 gives 1. out.record is filled for code 2 alone and is zero otherwise.
uint32_t kfgr_rnp_check(kfgr_rnp_check_t& out, const char* number, uint32_t group, uint32_t purpose) {
  std::memset(&out, 0, sizeof(out));
  // Looking at up to 9 characters tells an 8-character number from a longer one, which is refused;
  // the 9-byte key thus keeps a zero behind the digits.
  size_t n = number ? strnlen(number, 9) : 0;
  if (!request_valid(group, purpose) || n == 0 || n > 8) return out.code = 0;
  uint8_t g = static_cast<uint8_t>(group);
  char key[9] = {};
  std::memcpy(key, number, n);
  uint8_t image[DBX__R09201_RNR_SIZE];
  uint32_t res = dbv092__01_get_rnr(kfgr::rec::RnrKey(g, key).bytes, image, kfgr::client());
  if (res == DBV_OK) {
    std::memcpy(out.record, image, sizeof(out.record));
    return out.code = 2;
  }
  if (res != DBV_NOT_FOUND) return out.code = 5;
  // A longer number of the group that begins with this one sorts right behind it.
  if (next_in_group(g, key, image) &&
      std::strncmp(reinterpret_cast<const char*>(image + DBX__A09201_RNR_OFFSET), key, n) == 0)
    return out.code = 3;
  for (size_t len = 1; len < n; ++len) {
    char prefix[9] = {};
    std::memcpy(prefix, number, len);
    res = dbv092__01_get_rnr(kfgr::rec::RnrKey(g, prefix).bytes, image, kfgr::client());
    if (res == DBV_OK) return out.code = 4;
    if (res != DBV_NOT_FOUND) return out.code = 5;
  }
  return out.code = 1;
}

kfgr_result_t<kfgr_rnr_text_t> kfgr_rnr_find_free(const char* start) { return find_free(start, {1}); }

// Asks groups 1, 6 and 7, the same three in which kfgr_rnr_create_linked makes records.
kfgr_result_t<kfgr_rnr_text_t> kfgr_rnr_find_free_all(const char* start) { return find_free(start, {1, 6, 7}); }

namespace {
void key9(char out[9], const char* number) {
  std::memset(out, 0, 9);
  if (number) std::memcpy(out, number, strnlen(number, 9));
}
}  // namespace

// The return value tells whether the lookup worked, and found whether there is an owner: 1 with
// found 0 means the number is unknown or has no owner. port_key is written only with found 1.
uint32_t kfgr_rnr_owner_get(uint8_t group, const char* number, uint8_t port_key[4], uint32_t* found) {
  *found = 0;
  char k[9];
  key9(k, number);
  const kfgr::rec::RnrKey key(group, k);
  // Found word at 0, the owner's position at 4 (a key's position begins with its terminal's).
  uint8_t owner[12] = {};
  uint32_t res = dbv092__04_get_rnr_ass_eg(key.bytes, owner, kfgr::client());
  if (res == DBV_NOT_FOUND) return 1;
  if (res != DBV_OK) return 0;
  if (!platform::get_u32(owner, 0) && dbv092__05_get_rnr_ass_taste(key.bytes, owner, kfgr::client()) != DBV_OK)
    return 0;
  if (platform::get_u32(owner, 0)) {
    std::memcpy(port_key, owner + 4, 4);
    *found = 1;
  }
  return 1;
}

kfgr_result_t<kfgr_rnr_eginfo_t> kfgr_rnr_eginfo_get(const char* number) {
  kfgr_result_t<kfgr_rnr_eginfo_t> r;
  uint8_t key[4];
  uint32_t found = 0;
  if (!kfgr_rnr_owner_get(1, number, key, &found)) {
    kfgr_status_set_error(r, 11);
    return r;
  }
  if (!found) return r;
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (dbv040__01_get_endgeraet(key, eg, kfgr::client()) != DBV_OK) {
    kfgr_status_set_error(r, 11);
    return r;
  }
  vs_id_t id{};
  std::memcpy(id.id, eg + DBX__A04001_ID_OFFSET, 4);
  auto info = kfgr__vs_eginfo2_get(id);
  if (!info.ok) {
    kfgr_status_set_error(r, info.errorinfo.code);
    return r;
  }
  r.value.found = 1;
  r.value.egid = platform::get_u32(eg, DBX__A04001_ID_OFFSET);
  r.value.eginfo = info.value;
  return r;
}

kfgr_result_t<kfgr_rnr_text_t> kfgr_rnr_find_free2(const char* start, uint32_t group) {
  // Tested here because kfgr_rnp_check would answer 0 for each candidate of such a group, and the
  // search would run to its end and report 14 instead of 12.
  if (group < 1 || group > 7) {
    kfgr_result_t<kfgr_rnr_text_t> r;
    kfgr_status_set_error(r, 12);
    return r;
  }
  return find_free(start, {group});
}

// Splits dialled digits where a stored group 1 number ends. With 80 stored and result 4 or 5,
// 80123 is tried as 8 (code 3), then as 80 (code 2), giving lead 80 and rest 123. With another
// result the whole input goes to rest; when no prefix matches, both stay empty.
void kfgr_rnr_prefix_split(kfgr_rnr_split_t& out, const char* digits) {
  std::memset(&out, 0, sizeof(out));
  size_t n = digits ? strnlen(digits, 24) : 0;
  if (n == 0) return;
  size_t len = 1;
  kfgr_rnp_check_t check;
  // Grow the prefix while the plan calls it too short.
  while (len < n && len < 8 && kfgr_rnp_check(check, std::string(digits, len).c_str(), 1, 0) == 3) ++len;
  std::string prefix(digits, len);
  if (kfgr_rnp_check(check, prefix.c_str(), 1, 0) != 2) return;
  uint8_t result = check.record[DBX__A09201_RNR_BEW_ERG_OFFSET];
  if (result == 4 || result == 5) {
    std::memcpy(out.lead, digits, len);
    std::memcpy(out.rest, digits + len, n - len);
  } else {
    std::memcpy(out.rest, digits, n);
  }
}

// Meant for a number about to be created: free (1) is the one success, and an existing number is
// error 18. kfgr_rnr_assign repeats these codes in its own switch, so change both together.
uint32_t kfgr_rnp_status(uint32_t answer) {
  switch (answer) {
    case 1: return 0;
    case 2: return 18;
    case 3: return 108;
    case 4: return 107;
    case 0: return 12;
    default: return 11;
  }
}

// Creates the number in those of the groups 1, 6 and 7 where it is free and joins it to the
// terminal, or to its key to_key when that is not 0. One group made is enough for 1; a number free
// in none gives 0.
uint32_t kfgr_rnr_create_linked(const char* number, const uint8_t terminal_key[4], uint32_t to_key) {
  size_t n = number ? strnlen(number, 9) : 0;
  if (n == 0 || n > 8 || !terminal_key) return 0;
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (dbv040__01_get_endgeraet(terminal_key, eg, kfgr::client()) != DBV_OK) return 0;
  uint8_t key1[5] = {terminal_key[0], terminal_key[1], terminal_key[2], terminal_key[3], static_cast<uint8_t>(to_key)};
  char k[9];
  key9(k, number);
  uint32_t linked = 0;
  for (uint8_t group : {1, 6, 7}) {
    kfgr_rnp_check_t check;
    if (kfgr_rnp_check(check, k, group, 1) != 1) continue;
    // A write that fails here fails the whole link (the caller's transaction takes back what was
    // made): a number left out of one of its groups would pass for success.
    uint32_t id = kfgr_freie_nummer_take(4);
    if (!id) return 0;
    uint8_t rnr[DBX__R09201_RNR_SIZE] = {};
    platform::put_u32(rnr, DBX__A09201_ID_OFFSET, id);
    std::memcpy(rnr + DBX__A09201_RNR_OFFSET, k, 9);
    rnr[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] = group;
    rnr[DBX__A09201_RNR_BEW_ERG_OFFSET] = to_key ? 2 : 1;
    rnr[DBX__A09201_RNR_TYP_OFFSET] = 1;
    rnr[DBX__A09201_RNR_UR_GRP_OFFSET] = group;
    if (dbv092__01_crt_rnr(rnr, kfgr::client()) != DBV_OK) return 0;
    const kfgr::rec::RnrKey key(group, k);
    uint32_t res = to_key ? dbv092__01_conn_rnr_to_taste(key.bytes, key1, kfgr::client())
                          : dbv092__01_conn_rnr_to_endg(key.bytes, terminal_key, kfgr::client());
    if (res != DBV_OK) return 0;
    // A table slot holds four characters without a terminator, so longer numbers are left out.
    if (group == 1 && n <= 4) {
      char slot[4] = {};
      std::memcpy(slot, k, n);
      kfgr_rnrtab_add(slot, 1);
    }
    ++linked;
  }
  return linked ? 1 : 0;
}

uint32_t kfgr_rnr_delete(uint8_t group, const char* number) {
  char k[9];
  key9(k, number);
  uint8_t rnr[DBX__R09201_RNR_SIZE];
  // The record is read before it is deleted, since its id and result are needed afterwards.
  // Failures pass on the status of the failed call, not a catalogue code.
  if (uint32_t res = dbv092__01_get_rnr(kfgr::rec::RnrKey(group, k).bytes, rnr, kfgr::client())) return res;
  if (uint32_t res = kfgr::rec::del_rnr(group, k)) return res;
  uint32_t id = platform::get_u32(rnr, DBX__A09201_ID_OFFSET);
  kfgr_freie_nummer_put(id < 0x10000 ? 1 : 4, id);
  if (group == 1 && strnlen(k, 9) <= 4) {
    char slot[4] = {};
    std::memcpy(slot, k, strnlen(k, 4));
    uint8_t result = rnr[DBX__A09201_RNR_BEW_ERG_OFFSET];
    kfgr_rnrtab_remove(slot, result == 4 || result == 5 ? 3 : 1);
  }
  return 0;
}

// Follows the backward links from route to the start of its chain: if 7 points to 3 and 3 to 0,
// head becomes 3. Returns 8 for an unknown route, 7 for a missing predecessor or a loop, 6 for a
// read failure; head is written only on 0.
uint32_t kfgr_leitweg_check(uint8_t route, uint8_t* head) {
  uint8_t lw[DBX__R07101_LEITWEG_SIZE];
  uint32_t res = dbv071__01_get_leitweg(&route, lw, kfgr::client());
  if (res == DBV_NOT_FOUND) return 8;
  if (res != DBV_OK) return 6;
  // A chain has at most 255 routes: a longer walk is a loop.
  for (int steps = 0; steps < 256; ++steps) {
    uint8_t previous = lw[DBX__A07101_LW_NR_RUECKWAERTS_OFFSET];
    if (previous == 0) {
      *head = lw[DBX__A07101_LW_NR_OFFSET];
      return 0;
    }
    res = dbv071__01_get_leitweg(&previous, lw, kfgr::client());
    if (res == DBV_NOT_FOUND) return 7;
    if (res != DBV_OK) return 6;
  }
  return 7;
}

namespace {
// Copies a number of up to 4 characters into a 5-byte stored field.
void put_number5(uint8_t* field, const char* number) {
  std::memset(field, 0, 5);
  if (number) std::memcpy(field, number, strnlen(number, 4));
}
// Compares all five padded bytes, so 12 does not match a stored 123.
bool same_number5(const uint8_t* field, const char* number) {
  uint8_t n[5];
  put_number5(n, number);
  return std::memcmp(field, n, 5) == 0;
}
}  // namespace

// Renames a number held by a terminal (kind 1) or a key (kind 2), then updates the copies in the
// owner's records. The second copy takes new_clip, or the new number when that is null. With equal
// numbers the number record stays and just the copies are rewritten.
kfgr_result_t<kfgr_none_t> kfgr_rnr_assign(const char* old_number, const char* new_number, uint32_t kind,
                                           const char* new_clip) {
  kfgr_result_t<kfgr_none_t> r;
  size_t old_len = old_number ? strnlen(old_number, 5) : 0, new_len = new_number ? strnlen(new_number, 5) : 0;
  if (old_len == 0 || old_len > 4 || new_len == 0 || new_len > 4 || (kind != 1 && kind != 2)) {
    kfgr_status_set_error(r, 12);
    return r;
  }
  // An unchanged number skips the plan check, which would answer 2 for it.
  bool moves = std::strcmp(old_number, new_number) != 0;
  if (moves) {
    kfgr_rnp_check_t check;
    switch (kfgr_rnp_check(check, new_number, 1, kind)) {
      case 1: break;
      case 0: kfgr_status_set_error(r, 12); return r;
      case 2: kfgr_status_set_error(r, 18); return r;
      case 3: kfgr_status_set_error(r, 108); return r;
      case 4: kfgr_status_set_error(r, 107); return r;
      default: kfgr_status_set_error(r, 11); return r;
    }
  }
  char old_key[9];
  key9(old_key, old_number);
  const kfgr::rec::RnrKey key(1, old_key);
  uint8_t rnr[DBX__R09201_RNR_SIZE];
  uint32_t res = dbv092__01_get_rnr(key.bytes, rnr, kfgr::client());
  if (res != DBV_OK) {
    kfgr_status_set_error(r, res == DBV_NOT_FOUND ? 12 : 11);
    return r;
  }
  // The number record moves first: it is the step that can meet a taken key.
  auto move_record = [&]() {
    if (!moves) return true;
    // All 9 bytes are cleared first, or 56 written over 1234 would leave 5634.
    std::memset(rnr + DBX__A09201_RNR_OFFSET, 0, 9);
    std::memcpy(rnr + DBX__A09201_RNR_OFFSET, new_number, new_len);
    if (dbv092__01_set_rnr(key.bytes, rnr, kfgr::client()) != DBV_OK) return false;
    char slot[4] = {};
    std::memcpy(slot, old_number, old_len);
    // The table follows once the record is stored, so a refused write leaves it unchanged.
    kfgr_rnrtab_remove(slot, 1);
    std::memset(slot, 0, 4);
    std::memcpy(slot, new_number, new_len);
    kfgr_rnrtab_add(slot, 1);
    return true;
  };
  // Found word at 0, the owner's position at 4.
  uint8_t owner[12] = {};
  if (kind == 1) {
    uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
    // The owner is looked up before move_record because key holds the old number, which the record
    // no longer carries afterwards.
    if (dbv092__04_get_rnr_ass_eg(key.bytes, owner, kfgr::client()) != DBV_OK || !platform::get_u32(owner, 0) ||
        dbv040__01_get_endgeraet(owner + 4, eg, kfgr::client()) != DBV_OK) {
      kfgr_status_set_error(r, 11);
      return r;
    }
    if (!move_record()) {
      kfgr_status_set_error(r, 11);
      return r;
    }
    put_number5(eg + DBX__A04001_RNR_OFFSET, new_number);
    put_number5(eg + DBX__A04001_ID_RNR_OFFSET, new_clip ? new_clip : new_number);
    if (kfgr_endg_chain_update(eg + DBX__A04001_RAHMENNR_OFFSET, eg) != 0) {
      kfgr_status_set_error(r, 11);
      return r;
    }
  } else {
    if (dbv092__05_get_rnr_ass_taste(key.bytes, owner, kfgr::client()) != DBV_OK || !platform::get_u32(owner, 0)) {
      kfgr_status_set_error(r, 11);
      return r;
    }
    if (!move_record()) {
      kfgr_status_set_error(r, 11);
      return r;
    }
    // Every key of the terminal that shows the old number takes the new one.
    const uint8_t* pos = owner + 4;
    uint8_t numbers[40];
    uint32_t count = 0;
    if (!kfgr_eg_taste_pos_list(pos, numbers, &count)) {
      kfgr_status_set_error(r, 11);
      return r;
    }
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t at[5] = {pos[0], pos[1], pos[2], pos[3], numbers[i]};
      uint8_t t[DBX__R04101_TASTE_SIZE];
      if (dbv041__01_get_taste(at, t, kfgr::client()) != DBV_OK) {
        kfgr_status_set_error(r, 11);
        return r;
      }
      // The key that owns the number is rewritten whatever it shows; other keys change only in
      // fields equal to the old number.
      bool own = numbers[i] == pos[4];
      bool changed = false;
      if (own || same_number5(t + DBX__A04101_TASTEN_RNR_OFFSET, old_number)) {
        put_number5(t + DBX__A04101_TASTEN_RNR_OFFSET, new_number);
        changed = true;
      }
      if (own || same_number5(t + DBX__A04101_ID_RNR_OFFSET, old_number)) {
        // new_clip applies to the owning key alone; other keys get the new number here.
        put_number5(t + DBX__A04101_ID_RNR_OFFSET, own && new_clip ? new_clip : new_number);
        changed = true;
      }
      if (changed && dbv041__01_set_taste(at, t, kfgr::client()) != DBV_OK) {
        kfgr_status_set_error(r, 11);
        return r;
      }
    }
  }
  return r;
}
