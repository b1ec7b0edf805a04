// Live call forwardings of subscribers and the call-protection writer, shared by the active
// features and the distribution-group and voice-box routines.
#pragma once

#include <cstdint>

#include "kfgr/kfgr.h"

// Forwarding kinds: 1 when busy, 2 after a time, 3 immediate, 4 immediate fixed; 5 and 6 are
// the further kinds distribution groups use.
constexpr uint32_t KFGR_UMLTG_BUSY = 1;
constexpr uint32_t KFGR_UMLTG_AFTER_TIME = 2;
constexpr uint32_t KFGR_UMLTG_IMMEDIATE = 3;
constexpr uint32_t KFGR_UMLTG_IMMEDIATE_FIXED = 4;
constexpr uint32_t KFGR_UMLTG_KIND_MAX = 6;

// Read request: the forwarding kind, the key flag (1 when the subscriber is a key), the number
// flag (1) and the subscriber's call number (group 1, up to 8 digits used).
struct kfgr_umltg_get_req_t {
  uint32_t kind;
  uint32_t key_flag;
  uint32_t number_flag;
  char number[25];
};
// The forwarding read: connection kind (vs_verbindungsart_t; 0 = no forwarding of that kind)
// and the destination number.
struct kfgr_umltg_t {
  uint32_t verbart;
  char ziel[26];
};
// Reads one live forwarding. ok with verbart 0 when the subscriber has none of that kind; a bad
// request gives 12 with the field index (1 kind, 3 number flag or number).
kfgr_result_t<kfgr_umltg_t> kfgr_aktlmumltg_ziel_get(const kfgr_umltg_get_req_t& req);

// Write request: action (1 set, 2 clear), forwarding kind (with action 2, 0 clears every kind),
// key flag, connection kind (1 internal, 2 external, 3 both), destination flag and destination,
// number flag (1) and the subscriber's call number.
struct kfgr_umltg_set_req_t {
  uint32_t action;
  uint32_t kind;
  uint32_t key_flag;
  uint32_t verbart;
  uint32_t ziel_flag;
  char ziel[25];
  uint32_t number_flag;
  char number[25];
};
// Writes or clears live forwardings. Setting needs the subscriber's number in group 1 (else 20
// at field 7), a destination of digits (an operator-console number may begin with a to f; else
// 12 at field 5), a connection kind 1-3 (12 at field 4) and the system features: 26 always, 28
// for a destination behind a trunk access code, 29 after a time, 30 immediate (22 at field 2).
// Clearing a forwarding that does not exist succeeds. Writes only one record per kind and no
// transaction of its own: callers that make several writes hold one.
kfgr_result_t<kfgr_none_t> kfgr_aktlmumltg_ziel_set(const kfgr_umltg_set_req_t& req);

// The port address behind a number of group 1 (kind 1): {frame, slot, port, channel} of the
// terminal that owns it directly or through one of its keys. Status 20 when nothing owns it,
// 12 for another kind, 11 when a view fails.
struct kfgr_umltg_rea_t {
  uint8_t port_key[4];
};
kfgr_result_t<kfgr_umltg_rea_t> kfgr_aktlmumltg_ziel_rea_get(uint32_t kind, const char* number);

// Deletes every live forwarding of a subscriber number (terminal and key subjects, every kind).
// 0, or the first failing view result. Number removal calls it so that a number given out again
// does not inherit forwardings.
uint32_t kfgr_aktlmumltg_number_clear(const char* number);

// Call-protection request: the terminal's port key; action 1 set, 2 clear, 3 and 4 no change;
// key flag with the key number (a key of that terminal given directly); protection kind 0-3
// (1 internal, 2 external, 3 both); number flag with a number of 1-24 characters (the
// subscriber is found through its number, a hunt group's number protects the group).
struct kfgr_anrufschutz_req_t {
  uint8_t port_key[4];
  uint32_t action;
  uint32_t key_flag;
  uint8_t key_nr;
  uint32_t typ;
  uint32_t number_flag;
  char number[25];
};
// Writes call protection. Failures carry the field index: 32 a bad request, 22 system feature 54
// missing, 23 the terminal has no call-protection authorisation, 20 no such hunt group, 11 a view
// failed.
kfgr_result_t<kfgr_none_t> kfgr_anrufschutz_set(const kfgr_anrufschutz_req_t& req);

// Switch request: the subscriber's port key; action 1 in, 2 out, 3 and 4 no change; number
// flag with the subscriber's number (up to 4 characters, found from the port key's terminal);
// group flag with a group number (up to 4 characters); scope 1 every group, 2 the given group,
// 3 distribution groups (type 10), 4 groups of other types, 5 the distribution groups that
// switch their members out themselves (automatic switch-out set; never on an operator console).
struct kfgr_sas_switch_req_t {
  uint8_t port_key[4];
  uint32_t action;
  uint32_t number_flag;
  char number[5];
  uint32_t group_flag;
  char group[5];
  uint32_t scope;
};
// Switches the memberships of a subscriber's terminal and keys in or out and brings the
// switched-out-everywhere flags up to date. Failures carry the field index: 32 a bad request
// (a distribution group with a number given, scope 5), 20 no owner of the number, 400 switching
// out without the authorisation, 24 no membership found, 11 a view failed.
kfgr_result_t<kfgr_none_t> kfgr_sas_switch(const kfgr_sas_switch_req_t& req);
