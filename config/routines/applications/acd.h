// Shared by the ACD group and agent routines.
#pragma once

#include <cstdint>
#include <vector>

#include "apps.h"

namespace kfgr::acd {

// An ACD group as stored: its user group, its ACD record and what they name.
struct Group {
  uint32_t gid = 0;
  uint32_t sas_id = 0;
  uint16_t index = 0;
  uint8_t user_group[kfgr::apps::kUserGroup] = {};
  uint8_t acd[kfgr::apps::kAcd] = {};
};
// 0, 20 when the id is no ACD group, or a status.
uint32_t group_read(uint32_t gid, Group& g);
// Every ACD record (20 bytes each from offset 12). 0 or 11.
uint32_t all_groups(std::vector<uint8_t>& records, uint32_t* count);
// The memberships of a user group (16 bytes each from offset 16). 0 or 11.
uint32_t member_refs(uint32_t gid, std::vector<uint8_t>& refs, uint32_t* count);
// Memberships of a group with the agent bit. 0 or 11.
uint32_t agent_count(uint32_t gid, uint32_t* agents);

}  // namespace kfgr::acd
