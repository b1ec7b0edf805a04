// Call-variant entries of a tenant's consoles.
#include <cstring>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "platform/bytes.h"

namespace {
// Decides whether a key may use a call variant. Call types other than 6 and 7 pass at once; for
// these two, the key must already own an entry of the same tenant and variant under another call
// type. Read entries are filtered in memory, then the owner of each remaining one is looked up.
// The result is 1 for a match, and 0 without one or when the list cannot be read.
constexpr size_t kVav = DBX__R07601_VTEL_ANRUFVERT_SIZE;
// Owner block of a call-variant entry: the key's found flag and image.
constexpr size_t kDivKeyFound = 184, kDivKey = 188, kDivSize = 656;
}  // namespace

uint32_t kfgr_vav_variant_check(uint32_t key_id, uint32_t tenant_id, uint32_t call_type, uint32_t variant) {
  if (call_type != 6 && call_type != 7) return 1;
  dbv_client_t* client = kfgr::client();
  // Every entry of the variant (head order B: delivered at 4), then those of the tenant.
  std::vector<uint8_t> list(sizeof(dbv_member_list_t) + 2000 * kVav, 0);
  platform::put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
  uint8_t var = static_cast<uint8_t>(variant);
  uint32_t r = dbv076__01_fgt_vav_by_var(&var, list.data(), 1, client);
  if (r != DBV_OK) return 0;
  uint32_t count = platform::get_u32(list.data(), 4);
  for (uint32_t i = 0; i < count && i < 2000; ++i) {
    const uint8_t* e = list.data() + sizeof(dbv_member_list_t) + kVav * i;
    if (platform::get_u32(e, DBX__A07601_FIRMEN_ID_OFFSET) != tenant_id) continue;
    // For call type 6, an entry of the variant with type 6 is skipped, while one with type 7 goes
    // on to the owner lookup.
    if (e[DBX__A07601_VTEL_ANRUF_VAR_OFFSET] != var || e[DBX__A07601_ANRUF_ART_OFFSET] == call_type) continue;
    uint8_t key[DBX__C07601_VTEL_LENGTH] = {};
    std::memcpy(key, e + DBX__A07601_FIRMEN_ID_OFFSET, 4);
    std::memcpy(key + 4, e + DBX__A07601_LTG_NR_OFFSET, 2);
    key[6] = e[DBX__A07601_BUENDEL_NR_OFFSET];
    key[7] = e[DBX__A07601_VTEL_ANRUF_VAR_OFFSET];
    key[8] = e[DBX__A07601_ANRUF_ART_OFFSET];
    uint8_t div[kDivSize];
    if (dbv076__02_get_vav_ass_div(key, div, client) != DBV_OK) continue;
    // The found flag comes first: the key image counts only when an owner was delivered.
    if (platform::get_u32(div, kDivKeyFound) && platform::get_u32(div, kDivKey + DBX__A04101_ID_OFFSET) == key_id)
      return 1;
  }
  return 0;
}
