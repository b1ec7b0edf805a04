// Operator consoles: the operations the console routines share with each other and with the
// terminal family.
#pragma once

#include <cstdint>

#include "kfgr/kfgr.h"

// Counts the consoles of a tenant (1-4; 0 sums tenants 1 to 4): grouped consoles (marks 2 and 3)
// and standby consoles (mark 4). 0, 30 when memory runs out, 11 when a read fails.
uint32_t kfgr_vtel_count_get(uint32_t tenant, uint32_t* standby, uint32_t* grouped);
// Switches the console authorisations of a terminal (its 180-byte record, found again by its port
// key) on or off on every part; switching on also switches on the system's intrusion feature.
// 0 or 11.
uint32_t kfgr_vtel_mark_set(const uint8_t record[180], uint32_t on);
// Writes the console mark of a terminal (by id) on every part. 0 or 11.
uint32_t kfgr_vtel_kennz_set(uint32_t egid, uint8_t mark);
// The key ids of a terminal's key positions 1-9, 11, 12, ... (key number 10 skipped), `count` of
// them, 0 where a position has no key. 0, 20 when the terminal does not exist, or the key
// lookup's status.
uint32_t kfgr_eg_taid_list_get(uint32_t egid, uint32_t* ids, uint32_t count);
// Whether a hardware type is one of the eight console types (system telephones and the
// handsets that carry a console's keys).
bool kfgr_vtel_console_type(uint32_t hw_type);
// Key number of key index i (0-based) on a hardware type: the eight console types skip key
// number 10.
uint32_t kfgr_vtel_key_number(uint32_t hw_type, uint32_t index);
// Moves a terminal's internal key with its numbers, hunt-group memberships, pick-up group and
// barring group from one key (id) to another, which takes the label; the source keeps only its
// place. 0 or a status.
uint32_t kfgr_vtel_intkey_move(uint32_t source, uint32_t target, const char label[32]);
// Deletes a hunt group that no terminal or key is a member of any more; a group that cannot be
// read, or an application interface's group (type 2), stays. 0, 11 when the member count cannot
// be read, or the deletion's status.
uint32_t kfgr_sas_delete_if_unused(uint32_t sas_id);
// The key carrying a console's number (its position) joins the tenant hunt group at `position`,
// or, with position 0, leaves it (the others close up) and the group goes when no console is left
// in it. 0 or a status.
uint32_t kfgr_vtel_sasmember_set(uint32_t group_id, const uint8_t key[5], uint32_t position);
// Sets a failure status with one text insert (cut to 23 characters), held in a static block
// that the next such status overwrites.
kfgr_status_t& kfgr_status_set_error_text(kfgr_status_t& r, uint32_t code, const char* text);
