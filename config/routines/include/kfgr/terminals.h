// Terminals and the system telephone book: creation, deletion, record write, parallel
// connections, settings, type lists, DECT data and handsets, and the book's entries.
#pragma once

#include <cstdint>

#include "kfgr/kfgr.h"

// ---- creation and deletion ---------------------------------------------------------------
kfgr_result_t<vs_eginfo2_t> kfgr__vs_eg_create2(vs_eginfo2_t info);
kfgr_result_t<vs_eginfo2_t> kfgr__vs_eg_default2(vs_id_t bgid, uint32_t annr, vs_egtyp_t egtyp);
kfgr_result_t<vs_bool_t> kfgr__vs_eg_delete(vs_id_t egid);

// ---- record write and parallel connections -----------------------------------------------
kfgr_result_t<vs_eginfo2_t> kfgr__vs_eginfo2_set(vs_eginfo2_t info);
kfgr_result_t<uint32_t> kfgr__vs_eg_parallelable(vs_eg_parallelable_arg_t arg);
kfgr_result_t<uint32_t> kfgr__vs_pareg_get_cand();
kfgr_result_t<vs_eginfo2list_t> kfgr__vs_pareginfolist_find(vs_tlnrnr_t rnr);
kfgr_result_t<vs_bool_t> kfgr__vs_tln2grp_set(vs_tln2grp_arg_t arg);
kfgr_result_t<uint32_t> kfgr__vs_tlnhwappl_get2(vs_tlnhwappl_get2_arg_t arg);

// ---- settings and add-on devices ---------------------------------------------------------
kfgr_result_t<vs_egeinst5_t> kfgr__vs_egeinst5_get(vs_id_t egid);
kfgr_result_t<vs_egeinst5_t> kfgr__vs_egeinst5_set(vs_egeinst5_t info);
kfgr_result_t<vs_egbeistinfo_t> kfgr__vs_egbeistinfo_get(vs_id_t egid);
kfgr_result_t<vs_egbeistinfo_t> kfgr__vs_egbeistinfo_set(vs_egbeistinfo_t info);
kfgr_result_t<uint32_t> kfgr__vs_egadapter_get_cand(vs_egtyphw_t egtyphw);
// Capabilities are not kept offline: answers "not implemented" (35) and no data.
kfgr_result_t<uint32_t> kfgr__vs_egcap_get(vs_id_t egid);

// ---- type lists --------------------------------------------------------------------------
kfgr_result_t<vs_egtyplist_t> kfgr__vs_egtyplist_get_cand2(vs_id_t bgid, uint32_t annr, uint32_t dect);
kfgr_result_t<vs_egtyplist_t> kfgr__vs_egtyplist_get_valid(vs_egidlist_t ids);
kfgr_result_t<vs_egtyphwlist_t> kfgr__vs_egtyphwlist_get_cand(vs_id_t egid);

// ---- DECT data and handsets --------------------------------------------------------------
kfgr_result_t<vs_dectinfo2_t> kfgr__vs_dectinfo2_get();
kfgr_result_t<vs_dectinfo2_t> kfgr__vs_dectinfo2_set(vs_dectinfo2_t info);
kfgr_result_t<vs_cookie_t> kfgr__vs_ppsearch_begin();
kfgr_result_t<vs_ppsearchinfo2_t> kfgr__vs_ppsearch_next2(vs_cookie_t cookie, uint32_t n);

// ---- system telephone book ---------------------------------------------------------------
kfgr_result_t<vs_bool_t> kfgr__vs_tbeinfo_add(vs_tbeinfo_t entry);
kfgr_result_t<vs_bool_t> kfgr__vs_tbeinfo_set(vs_tbeinfo_t entry);
kfgr_result_t<vs_bool_t> kfgr__vs_tbeinfo_clear(vs_tbeinfo_t entry);
kfgr_result_t<vs_bool_t> kfgr__vs_tb_clear();
kfgr_result_t<vs_tbeinfolist_t> kfgr__vs_tbesearchbykw(vs_tbesearchbykw_arg_t arg);
kfgr_result_t<vs_tbenamelist_t> kfgr__vs_tbesearchbyname(vs_tbesearchbyname_arg_t arg);
kfgr_result_t<vs_tbernrlist_t> kfgr__vs_tbesearchbyrnr(vs_tbesearchbyrnr_arg_t arg);
kfgr_result_t<vs_tbinfo_t> kfgr__vs_tbinfo_get();
kfgr_result_t<vs_tbinfo_t> kfgr__vs_tbinfo_set(vs_tbinfo_t info);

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
// Music-on-hold ports of the system (ports of kind 15); -1 when they cannot be read.
int32_t kfgr_musik_port_count();
