// Terminals and the system telephone book: the exports no service slot calls and the routines
// the terminal family shares.
#pragma once

#include <cstdint>

#include "kfgr/kfgr.h"

// The routines the service slots call are declared in the generated contract (kfgr/kfgr_vs.h,
// through kfgr.h); these are the family's exports no slot calls.

// Capabilities are not kept offline: answers "not implemented" (35) and no data.
kfgr_result_t<uint32_t> kfgr__vs_egcap_get(vs_id_t egid);
// The members of the parallel connection that owns a call number.
kfgr_result_t<vs_eginfo2list_t> kfgr__vs_pareginfolist_find(vs_tlnrnr_t rnr);
// The telephone book's character set and language: written, read back and returned.
kfgr_result_t<vs_tbinfo_t> kfgr__vs_tbinfo_set(vs_tbinfo_t info);

// Writes (non-empty name) or clears (empty name) the internal telephone-book name of a call
// number of up to 4 characters. 1 on success, 0 on failure.
uint32_t kfgr_tbe_rnr_update(const char number[5], const char name[17]);

// ---- shared terminal routines ------------------------------------------------------------
// Capacity counters per frame 1-4 and subrack class (1/9/17 share one, 18, 19): terminals
// (below 1000) and terminal ports (below 256, 512 under controllers 35 and 23); software
// terminals system-wide (below 1024). They are process state, counted from the database on first
// use after start-up; a routine that fails part way forgets them so the next use counts again.
uint32_t kfgr_eg_counter_check(uint8_t frame, uint8_t slot);
uint32_t kfgr_eg_port_counter_check(uint8_t frame, uint8_t slot);
uint32_t kfgr_eg_sw_count_check();
// +1 for value 1, -1 for any other value.
void kfgr_eg_count_adjust(uint8_t frame, uint8_t slot, uint32_t value);
void kfgr_eg_port_count_adjust(uint8_t frame, uint8_t slot, uint32_t value);
void kfgr_eg_total_adjust(uint32_t value);
// Forgets the counters (start-up, tests, a routine that failed part way).
void kfgr_eg_counters_forget();

// The first free terminal index on a port for a module and terminal type: answer 0, 1 or 2 with
// *index; 3 the module cannot carry the type, 4 the type is not allowed there, 5 full, 6 the
// port's terminals cannot be read.
uint32_t kfgr_eg_index_find(const uint8_t port_key[3], uint8_t module_type, uint8_t type, uint32_t flag,
                            uint8_t* index);
// The system telephone that carries an analogue adapter on a port of kind 5: 1 with the free
// index and the telephone's key, else 0.
uint32_t kfgr_eg_adapter_find(const uint8_t port_key[3], uint8_t* index, uint8_t phone_key[4]);
// The next free current-generation handset number after the number marker; 0 when none.
uint32_t kfgr_dect_ppnr_next();
// Ports of the system whose port kind is `kind`, walked in key order; -1 when they cannot be read.
int32_t kfgr_port_kind_count(uint8_t kind);
// Music-on-hold ports of the system (ports of kind 15); -1 when they cannot be read.
int32_t kfgr_musik_port_count();
