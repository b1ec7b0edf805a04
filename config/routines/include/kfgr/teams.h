// Teams: the team family's routines that no service slot calls, used by terminals, consoles, the
// numbering plan and the start-up upgrade. The exports are declared in kfgr/kfgr_vs.h.
#pragma once

#include <cstdint>

#include "kfgr/kfgr.h"

// Capability codes of a terminal for a team (one per member in a capability list).
enum : uint32_t {
  KFGR_TEAMCAP_FITS = 1,
  KFGR_TEAMCAP_TAKEN = 2,         // the number is a member's or a position is taken
  KFGR_TEAMCAP_FULL = 4,
  KFGR_TEAMCAP_SHIFTED = 8,       // fits, a key lies beyond its standard position
  KFGR_TEAMCAP_NO_KEYS = 16,
  KFGR_TEAMCAP_TYPE = 32,         // the terminal type cannot be in a team
  KFGR_TEAMCAP_HW_TYPE = 64,      // the hardware type cannot be in a team
  KFGR_TEAMCAP_GENERATION = 0x4000,
  KFGR_TEAMCAP_OLD_IN_TEAM = 0x8000,
  KFGR_TEAMCAP_CONSOLE = 0x10000,
};

// The proposal of a team number: the lowest number 1-249 not in use (console 0), or 250 + the
// tenant's number for the console team of a tenant (console 1, tenant 1-4). 14 when every number
// is taken, 11 or 30 on failure.
kfgr_result_t<uint32_t> kfgr_team_nr_propose(uint32_t console, uint32_t tenant);

// 1 when the low byte of the kind is 1-5.
uint32_t kfgr_teamtyp_valid(uint32_t kind);
// Highest position and member limit of a team kind: 6 (kind 1), 30 (2-4), 16 (5); ok 0 with 24
// for kind 0 and 12 for others.
kfgr_result_t<uint32_t> kfgr_team_pos_max_get(uint32_t kind);
// Whether a terminal can be in a team at all: 1, 32 (terminal type) or 64 (hardware type).
uint32_t kfgr_eg_team_suit_check(const vs_eginfo2_t& eg);
// Keys of a telephone by hardware type (0 for types without team keys).
uint32_t kfgr_eg_taste_count_get(const vs_eginfo2_t& eg);
// 1 when the telephone has room for the team keys of a team of `kind` with `members` existing
// members and `numbers` team call numbers, else 16; ok 0 with a status when it cannot be read.
kfgr_result_t<uint32_t> kfgr_eg_team_capacity_check(const vs_eginfo2_t& eg, uint32_t members, uint32_t numbers,
                                                    uint32_t kind);

// The team key-layout engine: checks the join request and finds the keys of every member; with
// trial 0 it also writes the keys, links them to the team and records the membership. Success
// with one capability entry per member (the joining terminal last), or the single refusal entry;
// the list lies in a shared table the next run overwrites. Commit mode writes all or nothing.
kfgr_result_t<vs_eg_teamcaplist_t> kfgr_team_layout_build(vs_teamtlninfo2_arg_t* request, uint32_t trial);

// Puts a team call number on the keys of every member (or renames it where the team has it).
kfgr_result_t<vs_bool_t> kfgr_team_rnr_key_set(const vs_teamrnrinfo_t& info);
// Takes a terminal out of a team with every team key that belongs to it or points to it.
kfgr_result_t<vs_bool_t> kfgr_team_member_remove(uint32_t team_id, uint32_t egid);
// Removes the team's keys carrying a number: kind 0 the multiple keys, kind 1 the line keys.
kfgr_result_t<vs_bool_t> kfgr_team_taste_remove(uint32_t team_id, uint32_t kind, const char number[4]);
// The outgoing number of team keys: the first access code of the best-ranked trunk group;
// value empty when there is none.
kfgr_result_t<vs_tlnrnr_t> kfgr_bndl_first_rnr_get();

// Brings the tenant links of the members of the terminal's console teams (kinds 5-8) in line with
// the team's tenant (kind - 4). 1 on success, 0 on failure.
uint32_t kfgr_eg_team_firma_update(const uint8_t port_key[4]);
// The same for each terminal of a list of terminal ids; 0 when one cannot be read.
uint32_t kfgr_eg_team_firma_update(const uint32_t* egids, uint32_t count);
