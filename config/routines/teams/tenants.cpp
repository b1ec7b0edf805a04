// Console teams and tenants: every member of a tenant's console team belongs to that tenant.
#include <algorithm>

#include "teams_internal.h"

using platform::get_u32;

using namespace kfgr::teams;

// Brings terminals into the tenant of their console teams. The first overload reads the teams of
// one port key and reconnects all members of each console team, not just the given terminal; the
// second turns terminal ids into port keys and runs the first on each inside its own transaction.
// Both return 1 for success and 0 for failure, and leave at the first failure without a commit.
uint32_t kfgr_eg_team_firma_update(const uint8_t port_key[4]) {
  dbv_client_t* c = kfgr::client();
  // The terminal's teams: {team id, kind} per membership.
  constexpr size_t kItem = 8, kMax = 64;
  uint8_t teams[16 + kMax * kItem] = {};
  platform::put_u16(teams, 0, sizeof(teams));
  if (dbv040__10_get_eg_ass_team_div1(port_key, teams, c) != DBV_OK) return 0;
  kfgr_transaction tx;
  if (!tx_usable(tx)) return 0;
  const uint32_t count = std::min<uint32_t>(get_u32(teams, 8), kMax);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* t = teams + 16 + i * kItem;
    const uint8_t kind = t[4];
    if (kind < 5 || kind > 8) continue;
    // Kind 7, for example, gives tenant 3.
    uint8_t tenant_nr = static_cast<uint8_t>(kind - 4);
    uint8_t firma[DBX__R07201_FIRMA_SIZE];
    if (dbv072__01_get_firma(&tenant_nr, firma, c) != DBV_OK) return 0;
    const uint32_t tenant_id = get_u32(firma, DBX__A07201_ID_OFFSET);
    Members members;
    if (members_get(get_u32(t, 0), true, members)) return 0;
    for (const Member& m : members.list) {
      const uint32_t current = kfgr_eg_firma_get(m.key);
      if (current == tenant_id) continue;
      // A current tenant of 0 means none is connected, so there is nothing to disconnect; a
      // different tenant has to go before the new one is connected.
      if (current && dbv072__01_disc_firma_from_endg(m.key, c) != DBV_OK) return 0;
      if (dbv072__01_conn_firma_to_endg(&tenant_nr, m.key, c) != DBV_OK) return 0;
    }
  }
  return tx.commit() == 0 ? 1 : 0;
}

uint32_t kfgr_eg_team_firma_update(const uint32_t* egids, uint32_t count) {
  kfgr_transaction tx;
  if (!tx_usable(tx)) return 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t egid = egids[i];
    uint8_t eg[kEg];
    if (dbv040__01_get_endgeraet_by_id(&egid, eg, kfgr::client()) != DBV_OK) return 0;
    if (!kfgr_eg_team_firma_update(eg + DBX__A04001_RAHMENNR_OFFSET)) return 0;
  }
  return tx.commit() == 0 ? 1 : 0;
}
