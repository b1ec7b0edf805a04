// Hunt-group switching, a tenant's console team and the subscriber numbers of an H.323 domain.
#include <cstring>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "platform/bytes.h"

namespace {

using platform::get_u32;

// Within an entry the group id takes bytes 0 to 3, the position byte 4 and the switched-out mark
// byte 5.
constexpr size_t kSwitchingMembership = 12;  // {group id, position, switched out, authorisation}
// Sizes the two list buffers at 12 * 250 = 3000 bytes. The list calls are given no buffer length,
// so this must cover the longest list they deliver.
constexpr size_t kSwitchingMaxMemberships = 250;

// Writes the all-switched-out flag on every listed membership.
bool write_overall(const std::vector<uint8_t>& list, uint32_t count, uint8_t value) {
  // Stops at the first write that fails. An empty list writes nothing and counts as success.
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = list.data() + kSwitchingMembership * i;
    uint8_t key[8] = {};
    // Group id and position, the first five bytes of an entry, together name the membership.
    std::memcpy(key, e, 5);
    if (dbv061__02_set_ueberall_heraus(key, &value, kfgr::client()) != DBV_OK) return false;
  }
  return true;
}

}  // namespace

// Recomputes the flag that says whether a member is switched out of all its hunt groups, and
// writes it to each membership. Returns 1 on success and 0 on failure, not a number of members.
// With marks 1 and 0, switching out the second gives 1 and 1, so value 1 goes to both; switching
// either back in gives 0 for both.
uint32_t kfgr_eg_sastln_count(const kfgr_sastln_state_t& state) {
  dbv_client_t* client = kfgr::client();
  uint8_t key[8] = {};
  platform::put_u32(key, 0, state.group_id);
  key[4] = state.position;
  // The member is a terminal or a key; its memberships in all hunt groups decide the flag.
  uint8_t eg[8] = {}, taste[12] = {};
  if (dbv061__03_get_eg_reac(key, eg, client) != DBV_OK) return 0;
  if (dbv061__02_get_taste_react(key, taste, client) != DBV_OK) return 0;
  std::vector<uint8_t> eg_list(kSwitchingMembership * kSwitchingMaxMemberships), taste_list(kSwitchingMembership * kSwitchingMaxMemberships);
  uint32_t eg_count = 0, taste_count = 0;
  // The found word at 0 tells whether the position holds a terminal; the key lookup works the same
  // way. A kind that was not found keeps a count of 0 and is passed over below.
  if (get_u32(eg, 0) && !kfgr_eg_sastln_list(eg + 4, eg_list.data(), &eg_count)) return 0;
  if (get_u32(taste, 0) && !kfgr_taste_sastln_list(taste + 4, taste_list.data(), &taste_count)) return 0;
  // Starts as false when there are no memberships at all; a member in no group is not switched
  // out.
  bool all_out = eg_count + taste_count > 0;
  auto scan = [&](const std::vector<uint8_t>& list, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* e = list.data() + kSwitchingMembership * i;
      // The membership just switched counts with its new value.
      bool self = get_u32(e, 0) == state.group_id && e[4] == state.position;
      // One membership still switched in is enough to clear the flag, whichever of the two lists
      // it stands in.
      uint8_t out = self ? state.switched_out : e[5];
      if (out == 0) all_out = false;
    }
  };
  scan(eg_list, eg_count);
  scan(taste_list, taste_count);
  uint8_t value = all_out ? 1 : 0;
  return write_overall(eg_list, eg_count, value) && write_overall(taste_list, taste_count, value) ? 1 : 0;
}

// Goes from the tenant to its first console, from there to the console's terminal record, and then
// through that terminal's teams. Returns 1 with *team_id set and r marked ok, otherwise 0 with
// error 11 and *team_id at 0.
uint32_t kfgr_firma_vtel_list_get(kfgr_status_t& r, uint32_t tenant, uint32_t* team_id) {
  dbv_client_t* client = kfgr::client();
  *team_id = 0;
  uint8_t firmen_nr = static_cast<uint8_t>(tenant);
  // The check uses the full value; the one-byte copy is used only after it has passed.
  if (!kfgr_fanr_valid(tenant)) return kfgr_status_set_error(r, 11), 0;
  // The tenant's consoles: {terminal id, tenant, console mark}.
  std::vector<uint8_t> consoles(144, 0);
  platform::put_u16(consoles.data(), 0, static_cast<uint16_t>(consoles.size()));
  if (dbv072__03_get_firma_ass_vteleg(&firmen_nr, consoles.data(), client) != DBV_OK)
    return kfgr_status_set_error(r, 11), 0;
  uint32_t count = get_u32(consoles.data(), 8);
  uint32_t console_id = 0;
  for (uint32_t i = 0; i < count && !console_id; ++i) {
    const uint8_t* e = consoles.data() + sizeof(dbv_member_list_t) + 8 * i;
    // Only marks 2 and 3 count as a console. The loop ends with the first one that has a nonzero
    // id, so further consoles are not looked at.
    if (e[5] == 2 || e[5] == 3) console_id = get_u32(e, 0);
  }
  if (!console_id) return kfgr_status_set_error(r, 11), 0;
  uint8_t eg[DBX__R04001_ENDGERAET_SIZE];
  if (dbv040__01_get_endgeraet_by_id(&console_id, eg, client) != DBV_OK) return kfgr_status_set_error(r, 11), 0;
  // Its teams {team id, team kind}; the tenant's console team has kind 4 + tenant.
  std::vector<uint8_t> teams(2016, 0);
  platform::put_u16(teams.data(), 0, static_cast<uint16_t>(teams.size()));
  if (dbv040__10_get_eg_ass_team_div1(eg + 174, teams.data(), client) != DBV_OK)
    return kfgr_status_set_error(r, 11), 0;
  // The block names where its entries start, so the offset is read from it rather than assumed.
  uint32_t first = get_u32(teams.data(), 4), delivered = get_u32(teams.data(), 8);
  for (uint32_t i = 0; i < delivered; ++i) {
    size_t at = first + 8u * i;
    // Keeps the read inside the block even if the count promises more entries than fit.
    if (at + 8 > teams.size()) break;
    // For tenant 3 the team kind looked for is 7. The sum is formed as an int, so a high tenant
    // number does not wrap round.
    if (teams[at + 4] == 4 + firmen_nr) {
      *team_id = get_u32(teams.data(), at);
      kfgr_status_set_ok(r);
      return 1;
    }
  }
  return kfgr_status_set_error(r, 11), 0;
}

// Checks the hardware address first and the number second, and returns 0 or the code of the first
// conflict. Two numbers conflict not only when equal but also when one is the beginning of the
// other, because dialling the shorter would already match.
uint32_t kfgr_h323tln_rnr_check(const char* number, const vs_macaddr_t& mac, uint32_t subscriber_id,
                                uint32_t domain_id, uint32_t mode) {
  dbv_client_t* client = kfgr::client();
  bool mac_empty = mac.oui[0] == 0 && mac.no[0] == 0;
  // Mode 2 demands an address, so an empty one goes into the conversion as well. In the other
  // modes an empty address skips this block.
  if (mode == 2 || !mac_empty) {
    kfgr_convert_status_t st{0, 0};
    vs_macaddr_t text = mac;
    uint8_t bytes[6];
    if (!kfgr_macaddr_convert(st, text, bytes)) return 148;
    uint8_t entry[DBX__R30501_GK_TRANS_TAB_SIZE];
    uint32_t res = dbv305__01_get_gk_trans_tab(bytes, entry, client);
    // An address already in the table is accepted if it belongs to the same subscriber, so an
    // existing entry can be saved again.
    if (res == DBV_OK && get_u32(entry, DBX__A30501_ID_OFFSET) != subscriber_id) return 301;
    if (res != DBV_OK && res != DBV_NOT_FOUND) return 306;
  }
  // At most four characters are looked at, and the number need not be zero-terminated within them.
  size_t n = number ? strnlen(number, 4) : 0;
  // Mode 1 allows a subscriber without a number; in the other modes an empty one ends in 302
  // below.
  if (mode == 1 && n == 0) return 0;
  char given[5] = {};
  if (n) std::memcpy(given, number, n);
  for (size_t i = 0; i < n; ++i)
    if (given[i] < '0' || given[i] > '9') return 302;
  if (n == 0) return 302;
  // The domain's table, every entry of it (a block as large as a list can be): a conflict with
  // an entry the block could not hold would go unnoticed.
  constexpr size_t kEntry = DBX__R30501_GK_TRANS_TAB_SIZE;
  // Keeps the whole block at or below 0x7fff bytes, so that its length fits the 16-bit field at
  // its start.
  constexpr size_t kMaxEntries = (0x7fff - sizeof(dbv_member_list_t)) / kEntry;
  std::vector<uint8_t> list(sizeof(dbv_member_list_t) + kMaxEntries * kEntry, 0);
  platform::put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
  uint32_t res = dbv302__04_get_domain_gktt(&domain_id, list.data(), client);
  if (res == DBV_NOT_FOUND) return 281;
  if (res != DBV_OK) return 11;
  // A nonzero word at 4 means that entries were left over, so the comparison would be incomplete
  // and the check gives up.
  if (get_u32(list.data(), 4) != 0) return 19;
  uint32_t count = get_u32(list.data(), 8);
  for (uint32_t i = 0; i < count && i < kMaxEntries; ++i) {
    const uint8_t* e = list.data() + sizeof(dbv_member_list_t) + kEntry * i;
    // A subscriber's own entry is no conflict. With id 0 nothing is skipped.
    if (subscriber_id && get_u32(e, DBX__A30501_ID_OFFSET) == subscriber_id) continue;
    // The entry's own number: its call number behind the domain prefix.
    char rnr[DBX__A30501_RNR_LENGTH + 1] = {};
    std::memcpy(rnr, e + DBX__A30501_RNR_OFFSET, DBX__A30501_RNR_LENGTH);
    // The prefix length is capped at the length of the stored number, so other cannot point past
    // its end. With prefix length 2, "7712" is compared as "12".
    size_t skip = std::min<size_t>(e[DBX__A30501_BEL_KZ_LAENGE_OFFSET], strnlen(rnr, DBX__A30501_RNR_LENGTH));
    const char* other = rnr + skip;
    size_t m = std::strlen(other);
    if (m == 0) continue;
    // With "12" given, a stored "12" yields 303, a stored "1" yields 304 and a stored "123" yields
    // 305.
    if (m == n && std::memcmp(other, given, n) == 0) return 303;
    if (m < n && std::memcmp(other, given, m) == 0) return 304;
    if (n < m && std::memcmp(other, given, n) == 0) return 305;
  }
  return 0;
}
