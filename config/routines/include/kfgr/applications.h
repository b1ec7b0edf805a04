// Voice applications: call-distribution (ACD) groups and agents, voice-mail modules, voice boxes
// and the voice mail's files and languages. The records the web configurator exchanges with these
// routines and the routines that no service slot calls.
#pragma once

#include <cstdint>

#include "kfgr/kfgr.h"

// A list of enumeration values in a static table of the routine.
struct kfgr_enumlist_t {
  uint32_t count;
  const uint32_t* values;
};

// ---- ACD groups ----------------------------------------------------------------------------
kfgr_result_t<vs_acdgrpinfo2_t> kfgr__vs_acdgrp_create2(vs_acdgrpinfo2_t info);
kfgr_result_t<vs_bool_t> kfgr__vs_acdgrp_delete(vs_id_t grpid);
// Mode 1 a new group, 2 an existing one: the bit mask of the failing fields (0 valid).
kfgr_result_t<uint32_t> kfgr__vs_acdgrpinfo2_check(uint32_t mode, vs_acdgrpinfo2_t info);
kfgr_result_t<vs_acdgrpinfo2_t> kfgr__vs_acdgrpinfo2_default();
kfgr_result_t<vs_acdgrpinfo2_t> kfgr__vs_acdgrpinfo2_set(vs_acdgrpinfo2_t info);
kfgr_result_t<kfgr_enumlist_t> kfgr__vs_acdgrpautoherauslist_get_cand();
kfgr_result_t<kfgr_enumlist_t> kfgr__vs_acdgrpmohlist_get_cand();

// ---- ACD agents ----------------------------------------------------------------------------
// One membership of an agent (48 bytes).
struct kfgr_acdagentgrp_t {
  uint32_t grpid;
  char grpname[8];  // 7 characters and a terminating 0
  uint32_t acdagst;    // switched out of the group's hunt group (0 in)
  char grprnr[4];
  uint32_t acdagacsw;  // may switch itself in and out
  uint32_t acdagrol;   // 1 agent, 2 supervisor, 3 both
  uint32_t ordinal;    // position in a linear search order; 21 otherwise
  uint32_t acdagmon;   // may listen in
  uint32_t acdagprot;  // protected against listening in
  uint32_t acdagtalk;  // may speak in
  uint32_t acdagpwa;   // acoustic waiting-call signal
};
static_assert(sizeof(kfgr_acdagentgrp_t) == 48, "agent membership");

constexpr uint32_t KFGR_ACDAGENT_GROUPS = 40;
// An agent (2000 bytes): a user reached through an internal number, with its memberships.
struct kfgr_acdagentinfo2_t {
  uint32_t uid;
  char name[64];
  char rnr[4];
  kfgr_acdagentgrp_t grp[KFGR_ACDAGENT_GROUPS];
  uint32_t egart;        // hardware type of the agent's terminal (0 without one)
  uint32_t nextordinal;  // written by the default routine only
};
static_assert(sizeof(kfgr_acdagentinfo2_t) == 2000, "agent record");

kfgr_result_t<kfgr_acdagentinfo2_t> kfgr__vs_acdagent_create2(kfgr_acdagentinfo2_t info, uint32_t grpid);
kfgr_result_t<vs_bool_t> kfgr__vs_acdagent_delete(uint32_t uid, uint32_t grpid);
kfgr_result_t<kfgr_acdagentinfo2_t> kfgr__vs_acdagentinfo2_default(uint32_t grpid);
kfgr_result_t<kfgr_acdagentinfo2_t> kfgr__vs_acdagentinfo2_get(uint32_t uid);
kfgr_result_t<kfgr_acdagentinfo2_t> kfgr__vs_acdagentinfo2_set(kfgr_acdagentinfo2_t info);
// Filter kind 0 every agent, 1 the agents and supervisors of one group.
kfgr_result_t<vs_cookie_t> kfgr__vs_acdagentsearch_begin(uint32_t kind, uint32_t grpid);
struct kfgr_acdagentsearch_result_t {
  vs_cookie_t cookie;
  uint32_t count;
  const kfgr_acdagentinfo2_t* agents;  // static array of at most 10
};
kfgr_result_t<kfgr_acdagentsearch_result_t> kfgr__vs_acdagentsearch_next2(vs_cookie_t cookie, uint32_t n);
kfgr_result_t<vs_bool_t> kfgr__vs_acdagentsearch_end(vs_cookie_t cookie);

// ---- voice-mail modules --------------------------------------------------------------------
kfgr_result_t<vs_ivminfo2_t> kfgr__vs_ivm2_create(vs_ivminfo2_t info);
kfgr_result_t<vs_bool_t> kfgr__vs_ivm_delete(vs_id_t ivmid);
kfgr_result_t<uint32_t> kfgr__vs_ivminfo2_check(uint32_t mode, vs_ivminfo2_t info);
kfgr_result_t<vs_ivminfo2_t> kfgr__vs_ivminfo2_default();
kfgr_result_t<vs_ivminfo2_t> kfgr__vs_ivminfo2_get(vs_id_t ivmid);
kfgr_result_t<vs_ivminfo2_t> kfgr__vs_ivminfo2_set(vs_ivminfo2_t info);
kfgr_result_t<vs_cookie_t> kfgr__vs_ivmsearch_begin();
kfgr_result_t<vs_ivmsearchinfolistinfo2_t> kfgr__vs_ivmsearch2_next(vs_cookie_t cookie, uint32_t n);
kfgr_result_t<vs_bool_t> kfgr__vs_ivmsearch_end(vs_cookie_t cookie);
// A module that can take a voice mail (32 bytes).
struct kfgr_ivmbginfo_t {
  uint32_t bgid;
  uint8_t spare[16];
  uint32_t bgtyp;
  uint32_t r;
  uint32_t e;
};
static_assert(sizeof(kfgr_ivmbginfo_t) == 32, "voice-mail module entry");
struct kfgr_ivmbginfolist_t {
  uint32_t count;
  const kfgr_ivmbginfo_t* modules;  // static array of at most 18
};
kfgr_result_t<kfgr_ivmbginfolist_t> kfgr__vs_ivmbginfolist_get_valid();

// The voice application of a module, shared with the auto attendant: its hunt group (type 9) with
// number and telephone-book name, and its terminals on the module's application port 127.
// Creates them: the hunt group's id, or ok 0 with 18 (number taken) or 11.
kfgr_result_t<uint32_t> kfgr_voice_sas_create(const char* number, const char* name, uint8_t frame, uint8_t slot);
// Deletes the hunt group, the application terminal and the port when no terminal is left on it;
// module address: frame in the low byte, slot in the high byte. A missing hunt group is no error.
kfgr_result_t<vs_bool_t> kfgr_voice_sas_delete(uint16_t module_address, uint32_t sas_id);
// Renumbers (a new number that is not empty and differs: 12 invalid, 18 taken) and renames (a new
// name that is not empty and differs: 4 when the telephone book refuses it) the hunt group of the
// old number.
kfgr_result_t<vs_bool_t> kfgr_voice_sas_update(const char old_number[4], const char new_number[9], const char old_name[16],
                                               const char new_name[16]);

// The application hunt group of a service number (kind 23): a hunt group of type 4 with the
// number and its application terminal of type 23 at the first free position from 4 of the system
// module's port 129. The hunt group's id, or ok 0 with 12 (bad number or kind), 18 (number
// taken), 14 (no free position) or 11; nothing stays on failure.
kfgr_result_t<uint32_t> kfgr_appl_sas_create(const char* number, uint32_t kind);

// An application interface: its hunt group (type 2) with the number and the name in the
// telephone book, and its application terminal (type 6) on the system module's port 128, linked
// to the tenant. A number whose interface exists keeps it (a new name is written); with an old
// number whose interface exists, that interface moves to the new number; else one is made.
// The hunt group's id, or ok 0 with 12 (bad number), 18 (the number belongs to something else),
// 108, 107, 4 (name refused) or 11; nothing stays on failure.
struct kfgr_appl_if_t {
  char number[5];
  char old_number[5];
  uint32_t tenant;  // 1-4; anything else is tenant 1
  char name[17];
};
kfgr_result_t<uint32_t> kfgr_appl_if_set(const kfgr_appl_if_t& in);
// Deletes the application interface's hunt group (type 2) of a number with its member terminals
// (those no other hunt group holds). ok 1, or 20 (no hunt group), 12 (a hunt group of another
// type, which stays) or 11; nothing stays on failure.
kfgr_result_t<vs_bool_t> kfgr_sas_delete_with_eg(const char* number);
// The stored port of the first terminal member of the number's hunt group; 0 when none.
uint32_t kfgr_appl_if_port(const char* number);

// ---- voice boxes ---------------------------------------------------------------------------
// One number of a box (52 bytes); a forwarding value 1-3 is the connection type of a forwarding
// of that kind to the box, 0 none.
struct kfgr_ivmboxrnr_t {
  char rnr[32];
  uint32_t ruml_sof;
  uint32_t ruml_nz;
  uint32_t ruml_bes;
  uint32_t ruml_4;
  uint32_t primary;  // 1 for the box's first number
};
static_assert(sizeof(kfgr_ivmboxrnr_t) == 52, "voice-box number");
constexpr uint32_t KFGR_IVMBOX_NUMBERS = 40;

struct kfgr_ivmboxinfo_t {
  uint32_t boxid;
  char boxname[24];  // at most 17 characters accepted, 16 stored
  uint32_t boxtyp;   // 1-7; 4 the box of a hunt group, 6 of an ACD group
  uint32_t ivmid;
  char ivmname[16];  // read only
  uint32_t boxsprache;
  uint32_t maxanznachr;
  uint32_t maxlennachr;
  char boxpin[12];  // at most 10 digits; never logged or traced
  uint32_t umschanrhinw;
  uint32_t sigmw;
  uint32_t siganr;
  uint8_t unused[28];
  uint32_t sigemail;
  char sigemailadr[32];
  uint32_t anstimestamp;
  uint32_t ansanrrnr;
  uint32_t ansanrname;
  uint32_t begrdiranw;
  uint32_t begrnormanw;
  uint32_t begrhinw;
  uint32_t begr4;
  uint32_t verabnormanw;
  uint32_t verab2;
  uint32_t rnr_count;
  const kfgr_ivmboxrnr_t* rnr_list;
};

kfgr_result_t<kfgr_ivmboxinfo_t> kfgr__vs_ivmbox_create(kfgr_ivmboxinfo_t info);
kfgr_result_t<vs_bool_t> kfgr__vs_ivmbox_delete(uint32_t boxid);
// The bit mask of the failing fields; for a failing number the status's aux carries its index.
kfgr_result_t<uint32_t> kfgr__vs_ivmboxinfo_check(uint32_t mode, kfgr_ivmboxinfo_t info);
kfgr_result_t<kfgr_ivmboxinfo_t> kfgr__vs_ivmboxinfo_default();
kfgr_result_t<kfgr_ivmboxinfo_t> kfgr__vs_ivmboxinfo_get(uint32_t boxid);
kfgr_result_t<kfgr_ivmboxinfo_t> kfgr__vs_ivmboxinfo_set(kfgr_ivmboxinfo_t info);
// Filter kind 0 every box, 1 the box of one user.
kfgr_result_t<vs_cookie_t> kfgr__vs_ivmboxsearch_begin(uint32_t kind, uint32_t uid);
struct kfgr_ivmboxsearch_result_t {
  vs_cookie_t cookie;
  uint32_t count;
  const kfgr_ivmboxinfo_t* boxes;  // at most one
};
kfgr_result_t<kfgr_ivmboxsearch_result_t> kfgr__vs_ivmboxsearch_next(vs_cookie_t cookie, uint32_t n);
kfgr_result_t<vs_bool_t> kfgr__vs_ivmboxsearch_end(vs_cookie_t cookie);
kfgr_result_t<kfgr_enumlist_t> kfgr__vs_ivmboxtyplist_get_cand(uint32_t unused, uint32_t boxid);
kfgr_result_t<kfgr_enumlist_t> kfgr__vs_ivmboxanstextauswlist_get_cand(uint32_t unused);

// ---- voice-mail files, languages and initialisation --------------------------------------
kfgr_result_t<vs_path_t> kfgr__vs_ivm_backup(vs_id_t bgid);
kfgr_result_t<vs_bool_t> kfgr__vs_ivm_restore(vs_id_t bgid, vs_path_t path);
kfgr_result_t<vs_path_t> kfgr__vs_ivmpath_get(vs_id_t ivmid);
kfgr_result_t<vs_bool_t> kfgr__vs_ivmini_set(vs_id_t ivmid, uint32_t value);
kfgr_result_t<uint32_t> kfgr__vs_ivmlang_delete(vs_id_t ivmid, vs_language_t language);
struct kfgr_languagelist_t {
  uint32_t count;
  const vs_language_t* languages;
};
kfgr_result_t<kfgr_languagelist_t> kfgr__vs_ivmlanglist_get_valid();
