// Keys of SIP telephones and the terminal services the web configurator's key pages call.
// Results follow the routines' convention: ok 1 and the value, or ok 0 and the error block.
#pragma once

#include <cstdint>

#include "kfgr/kfgr.h"

// One key of a SIP telephone (1076 bytes). Text fields are padded with zero bytes and are not
// terminated when they fill their width.
struct vs_sipphonekeyinfo_t {
  uint32_t taid;      // key id; 0 on a write: a new key (or the key already at the position)
  uint32_t sipphid;   // the IP telephone
  uint32_t word8;     // carried through
  uint32_t position;  // 1..251, global per telephone
  uint32_t word16;    // carried through
  uint32_t line;      // line slot + 4 for keys bound to a line
  uint32_t kind;      // 0..21, or 23 (a forwarding key whose line could not be read)
  char label[24];
  char value[1024];
};
static_assert(sizeof(vs_sipphonekeyinfo_t) == 1076, "SIP telephone key record");

// The key by id: 12 when no SIP key has the id, 11 when a view fails.
kfgr_result_t<vs_sipphonekeyinfo_t> kfgr__vs_sipphonekeyinfo_get(vs_id_t taid);
// Stores a whole key and answers it as stored (with its id when new). 12 for an unknown
// telephone or key id, a key id of another telephone, a position outside 1..251 or a kind
// outside the table; 380 / 381 for an empty / non-numeric call number of a speed-dial or
// busy-lamp key; 11 when a view fails. A key given without id at a position that holds a key
// replaces that key.
kfgr_result_t<vs_sipphonekeyinfo_t> kfgr__vs_sipphonekeyinfo_set(vs_sipphonekeyinfo_t info);
// Deletes every key of an IP telephone (its id then goes back to the pool). 0 or 11.
uint32_t kfgr_sipphonekeys_delete(uint32_t sipphid);
// The key ids of an IP telephone in position order, into `ids` (at most `max`); 0 with the
// count, 20 when no IP telephone has the id, 11 when a view fails.
uint32_t kfgr_sipphonekey_ids(uint32_t sipphid, uint32_t* ids, uint32_t max, uint32_t* count);

// ---- terminal services ---------------------------------------------------------------------
// A terminal's address: frame, slot, port and its index at the port + 3.
struct kfgr_ts_address_t {
  uint8_t bytes[4];
};

// The ACD groups a terminal belongs to: at most 5 entries, the first word of each the hunt-group
// id of the group.
struct kfgr_ts_acd_entry_t {
  uint32_t sas_id;
  uint32_t position;  // the terminal's place in the hunt group
  uint32_t excluded;  // 1: switched out of the group
  uint32_t spare;
};
constexpr uint32_t KFGR_TS_ACD_MAX = 5;
struct kfgr_ts_acd_list_t {
  uint32_t count;
  kfgr_ts_acd_entry_t entries[KFGR_TS_ACD_MAX];
};
// 20 when no terminal has the address, 11 when a view fails.
kfgr_result_t<kfgr_ts_acd_list_t> kfgr__ts_eg_acd_liste_get(kfgr_ts_address_t address);

// An ACD group by its hunt-group id.
struct kfgr_ts_acd_group_t {
  uint32_t sas_id;
  uint32_t gid;     // the user group that carries the name
  char rnr[4];      // the group's call number
  uint32_t index;   // the ACD group number
  char name[20];    // zero-terminated
};
// 20 when the id names no ACD group, 11 when a view fails.
kfgr_result_t<kfgr_ts_acd_group_t> kfgr__ts_acd_group_get(uint32_t sas_id);

// The feature record of a terminal (136 bytes, kept whole; all zero until first written).
struct kfgr_ts_eg_lm_t {
  uint8_t bytes[136];
};
// 20 when no terminal has the address, 11 when a view fails.
kfgr_result_t<kfgr_ts_eg_lm_t> kfgr__ts_eg_lm_get(kfgr_ts_address_t address);
kfgr_result_t<kfgr_ts_eg_lm_t> kfgr__ts_eg_lm_set(kfgr_ts_address_t address, kfgr_ts_eg_lm_t record);
