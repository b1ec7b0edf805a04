// The numbering plan: whether a number is free, exists, is too short or leads to over-dialling.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "dbx_schema.h"
#include "kfgr/helpers.h"
#include "platform/bytes.h"
#include "records.h"

namespace {

// Purpose 0 is accepted in every group from 1 to 7, and group 5 takes no other. Purposes 1 to 3
// need group 1, 6 or 7, while purpose 8 is refused in 6 and 7, so group 6 passes with purpose 2
// and fails with 8.
bool request_valid(uint32_t group, uint32_t purpose) {
  if (group < 1 || group > 7 || purpose > 13) return false;
  if (purpose >= 1 && purpose <= 3 && group != 1 && group != 6 && group != 7) return false;
  if (purpose == 8 && (group == 6 || group == 7)) return false;
  if (purpose != 0 && group == 5) return false;
  return true;
}

// The first number record after {group, number} in key order, when it is in the same group.
bool next_in_group(uint8_t group, const char number[9], uint8_t* image) {
  uint8_t key[10] = {group};
  std::memcpy(key + 1, number, 9);
  // Room for a 12-byte list header and one record; the buffer's size goes in at 0 before the call,
  // and the number of records delivered is read at 4.
  uint8_t list[12 + DBX__R09201_RNR_SIZE] = {};
  platform::put_u16(list, 0, sizeof(list));
  if (kfgr::rec::dld_rnr(key, list, 1) != DBV_OK || platform::get_u32(list, 4) == 0) return false;
  std::memcpy(image, list + 12, DBX__R09201_RNR_SIZE);
  return image[DBX__A09201_RNR_ZIFF_BEW_GRP_OFFSET] == group;
}

kfgr_result_t<kfgr_rnr_text_t> find_free(const char* start, std::initializer_list<uint32_t> groups) {
  kfgr_result_t<kfgr_rnr_text_t> r;
  size_t width = start ? strnlen(start, 5) : 0;
  if (width == 0 || width > 4) {
    kfgr_status_set_error(r, 14);
    return r;
  }
  for (size_t i = 0; i < width; ++i)
    if (start[i] < '0' || start[i] > '9') {
      kfgr_status_set_error(r, 14);
      return r;
    }
  uint32_t limit = 1;
  for (size_t i = 0; i < width; ++i) limit *= 10;
  // The width of the start is kept and bounds the search: "0098" may run up to 9999, while from
  // "98" only 98 and 99 are tried before error 14.
  for (uint32_t v = kfgr_str_to_uint(10, static_cast<uint32_t>(width), start); v < limit; ++v) {
    char text[5] = {};
    kfgr_uint_to_str(10, static_cast<uint32_t>(width), v, text);
    bool free = true;
    for (uint32_t g : groups) {
      kfgr_rnp_check_t check;
      uint32_t code = kfgr_rnp_check(check, text, g, 0);
      if (code == 5) {
        kfgr_status_set_error(r, 11);
        return r;
      }
      // Every group is asked even after one has refused the number, so a failed read in a later
      // group still ends the search with 11.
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

// Tests run from the exact number to longer ones to shorter ones, and the first hit decides. With
// 1234 stored, 123 gives 3; with 12 stored it gives 4; with both stored it gives 3. The record is
// filled for code 2 alone and is zero otherwise.
uint32_t kfgr_rnp_check(kfgr_rnp_check_t& out, const char* number, uint32_t group, uint32_t purpose) {
  std::memset(&out, 0, sizeof(out));
  size_t n = number ? strnlen(number, 9) : 0;
  if (!request_valid(group, purpose) || n == 0 || n > 8) return out.code = 0;
  uint8_t g = static_cast<uint8_t>(group);
  char key[9] = {};
  std::memcpy(key, number, n);
  uint8_t image[DBX__R09201_RNR_SIZE];
  uint32_t res = kfgr::rec::get_rnr(g, key, image);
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
    res = kfgr::rec::get_rnr(g, prefix, image);
    if (res == DBV_OK) return out.code = 4;
    if (res != DBV_NOT_FOUND) return out.code = 5;
  }
  return out.code = 1;
}

kfgr_result_t<kfgr_rnr_text_t> kfgr_rnr_find_free(const char* start) { return find_free(start, {1}); }

kfgr_result_t<kfgr_rnr_text_t> kfgr_rnr_find_free_all(const char* start) { return find_free(start, {1, 6, 7}); }
