// Record access of the routines for the record families whose views the views library does not
// carry yet: each function is one view row, built on the views' own pattern, and named after the
// view it stands for. A function goes once its family's generated view lands in recaccess.
// Every function takes the library's client block and returns the view's result word.
#pragma once

#include <cstdint>

#include "dbv/wire.h"

namespace kfgr::rec {

// Terminal (180 bytes): by id, by its 4-byte key {frame, slot, port, part}.
uint32_t get_endgeraet_by_id(uint32_t id, void* image);
uint32_t get_endgeraet(const uint8_t key[4], void* image);
// Creates a terminal under the port named by its key bytes 174-176.
uint32_t crt_endgeraet(const void* image);
// Key-order download of terminal ids (8-byte elements: id, then the 4 key bytes) after
// `after_id` (0: from the first). `list` is a dbv_list_t with its capacity set.
uint32_t dld_eg_keys1(uint32_t after_id, void* list, int32_t count);
// The IP sub-record {mac 6, ip 4, reg 1, client kind 1} of a terminal; 1 when it has none.
uint32_t get_endg_ip(const uint8_t key[4], uint8_t out[12]);
uint32_t crt_endg_ip(const uint8_t key[4], const uint8_t image[12]);
// The second-generation DECT sub-record (90 bytes); 1 when it has none.
uint32_t get_endg_dect2(const uint8_t key[4], uint8_t out[90]);
// Id of the tenant the terminal belongs to (0 when none).
uint32_t get_endg_ass_firma(const uint8_t key[4], uint32_t* tenant_id);
uint32_t conn_endg_to_firma(const uint8_t key[4], uint8_t tenant_number);

// Call numbers (24 bytes), key {digit-evaluation group, number of 9 characters}.
uint32_t get_rnr(uint8_t group, const char number[9], void* image);
uint32_t crt_rnr(const void* image);
uint32_t dld_rnr(const uint8_t* after_key, void* list, int32_t count);
uint32_t conn_rnr_to_endg(uint8_t group, const char number[9], uint32_t terminal_id);
uint32_t conn_rnr_to_bndl(uint8_t group, const char number[9], uint32_t trunk_group_id);
uint32_t conn_rnr_to_firma(uint8_t group, const char number[9], uint8_t tenant_number);
// Terminal linked to a number (found flag and image); 1 when the number does not exist.
uint32_t get_rnr_ass_eg(uint8_t group, const char number[9], uint32_t* found, void* terminal_image);

// Telephone-book names (28 bytes).
uint32_t crt_name(const void* image);
uint32_t conn_name_to_rnr(uint32_t name_id, uint8_t group, const char number[9]);
// The 16-character name linked to a number; *found 0 when none.
uint32_t get_name_ass_rnr(uint8_t group, const char number[9], uint32_t* found, char name[17]);

// Free-id pool: list heads (8 bytes {last taken, kind}) and free numbers (8 bytes {id, kind}).
uint32_t crt_freie_nr_liste(const void* image);
uint32_t get_freie_nr_liste(uint8_t kind, void* image);
uint32_t set_freie_nr_liste(uint8_t kind, uint32_t last_taken);
uint32_t crt_freie_nummer(const void* image);
uint32_t del_freie_nummer(uint8_t kind, uint32_t id);
// The first free number of a kind (8-byte image); 1 when the kind has none.
uint32_t first_freie_nummer(uint8_t kind, void* image);

// Tenants (332 bytes), trunk groups (160), user groups (44), console call variants (19).
uint32_t crt_firma(const void* image);
uint32_t get_firma(uint8_t tenant_number, void* image);
uint32_t dld_firma(void* list, int32_t count);
uint32_t crt_buendel(const void* image);
uint32_t crt_benutzer_gruppe(const void* image);
uint32_t crt_vtel_anrufvar(const void* image);
uint32_t dld_benutzer_gruppe(void* list, int32_t count);

}  // namespace kfgr::rec

namespace kfgr::rec {
// The first-generation DECT sub-record (56 bytes: pp_nr, ac, ..., ipui at 38); 1 when none.
uint32_t get_endg_dect(const uint8_t key[4], uint8_t out[56]);
// The key (96 bytes) that owns a number; *found 0 when none.
uint32_t get_rnr_ass_taste(uint8_t group, const char number[9], uint32_t* found, void* key_image);
uint32_t crt_taste(const void* image);
uint32_t conn_rnr_to_taste(uint8_t group, const char number[9], const uint8_t key_key[5]);
// Trunk groups in number order from `after` (0: the first); 160-byte images.
uint32_t dld_buendel(uint8_t after, void* list, int32_t count);
}  // namespace kfgr::rec

namespace kfgr::rec {
// MAC translation table (20 bytes): by MAC address with the IP server it belongs to (found flag,
// entry, server image; *server_id 0 when it belongs to none), by IP address, create, delete.
uint32_t get_mactt_ass_ipserv(const uint8_t mac[6], uint8_t entry[20], uint32_t* server_id);
uint32_t get_mactt_by_ip(const uint8_t ip[4], uint8_t entry[20]);
uint32_t crt_mactt(const uint8_t entry[20]);
uint32_t conn_mactt_to_ipserv(const uint8_t mac[6], uint32_t server_id);
uint32_t del_mactt(const uint8_t mac[6]);
}  // namespace kfgr::rec

namespace kfgr::rec {
// Writes a terminal's whole record at its key.
uint32_t set_endgeraet(const uint8_t key[4], const void* image);
// Keys (96 bytes): by id, by position {frame, slot, port, part, key number}, write at position.
uint32_t get_taste_by_id(uint32_t id, void* image);
uint32_t get_taste(const uint8_t key[5], void* image);
uint32_t set_taste(const uint8_t key[5], const void* image);
// Key numbers of a terminal's keys (at most `max`); *count receives how many.
uint32_t get_endg_ass_taste(const uint8_t key[4], uint8_t* numbers, uint32_t max, uint32_t* count);
// The first number linked to a key (24-byte image); *found 0 when none.
uint32_t get_taste_ass_rnr(const uint8_t key[5], uint32_t* found, void* rnr_image);
}  // namespace kfgr::rec

namespace kfgr::rec {
// Deletes a number record; refused (5) while it still owns relations or MSN entries.
uint32_t del_rnr(uint8_t group, const char number[9]);
// Route (8 bytes) by its route number.
uint32_t get_leitweg(uint8_t route, void* image);
uint32_t crt_leitweg(const void* image);
}  // namespace kfgr::rec

namespace kfgr::rec {
// Teams (12 bytes) and team memberships (2 bytes {position, member kind}) linked to their team
// and terminal.
uint32_t crt_team(const void* image);
uint32_t crt_team_eg(uint32_t team_id, const uint8_t terminal_key[4], uint8_t position, uint8_t kind);
// The memberships of a team in position order, at most `max`, as {terminal id, kind}.
struct TeamMember {
  uint32_t egid;
  uint8_t kind;
};
uint32_t get_team_ass_eg(uint32_t team_id, TeamMember* out, uint32_t max, uint32_t* count);
}  // namespace kfgr::rec

namespace kfgr::rec {
// Hunt-group memberships of a terminal or key as 12-byte entries {group id, position,
// switched-out, authorisation, 5 spare}, at most `max`.
uint32_t get_endg_ass_sastln(const uint8_t key[4], uint8_t* out, uint32_t max, uint32_t* count);
uint32_t get_taste_ass_sastln(const uint8_t key[5], uint8_t* out, uint32_t max, uint32_t* count);
// Kinds (team_art) of the teams a terminal is a member of, at most `max`.
uint32_t get_eg_ass_team_art(const uint8_t key[4], uint8_t* kinds, uint32_t max, uint32_t* count);
}  // namespace kfgr::rec

namespace kfgr::rec {
// Hunt groups (28 bytes) and their terminal memberships (12 bytes).
uint32_t crt_sas_grp(const void* image);
uint32_t crt_sas_tln_eg(const uint8_t image[12], const uint8_t terminal_key[4]);
}  // namespace kfgr::rec

namespace kfgr::rec {
// Hunt group (28 bytes) by its 5-character number.
uint32_t get_sas_by_rnr(const char number[5], void* image);
// The user (72 bytes) linked to a number; *found 0 when none.
uint32_t get_rnr_ass_benutzer(uint8_t group, const char number[9], uint32_t* found, void* user_image);
uint32_t crt_benutzer(const void* image);
uint32_t conn_rnr_to_benutzer(uint8_t group, const char number[9], uint32_t user_id);
// A tenant's numbers with the hunt group each belongs to: {number record, found, group image}.
struct TenantNumber {
  uint8_t rnr[24];
  uint32_t has_group;
  uint8_t group[28];
};
uint32_t get_firma_ass_rnr_sas(uint8_t tenant_number, TenantNumber* out, uint32_t max, uint32_t* count);
uint32_t conn_rnr_to_sas(uint8_t group, const char number[9], uint32_t sas_id);
}  // namespace kfgr::rec

namespace kfgr::rec {
// Writes a number record (its key may change with it).
uint32_t set_rnr(uint8_t group, const char number[9], const void* image);
}  // namespace kfgr::rec
