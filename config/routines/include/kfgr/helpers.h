// Shared helpers of the configuration routines: the free-id pool, the in-memory number tables,
// request marks, key numbering, field validators and converters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kfgr/kfgr.h"

// ---- free-id pool ------------------------------------------------------------------------
// Kind 1: ids below 65,536; kind 4: 32-bit ids (never below 65,536, so the two never meet).
constexpr uint8_t KFGR_IDKIND_SHORT = 1;
constexpr uint8_t KFGR_IDKIND_LONG = 4;

// Takes an id of kind 1 or 4: a given-back id of that kind when the pool holds one, else the
// kind's counter raised by one. Returns the id, or 0 on failure (other kind, view failure,
// counter exhausted).
uint32_t kfgr_freie_nummer_take(uint8_t kind);
// Two-argument form: stores the id in *id and returns 0, or non-zero on failure.
uint32_t kfgr_freie_nummer_take(uint8_t kind, uint32_t* id);
// Gives an id back to the pool. The kind follows the id (below 65,536: 1, else 4) whatever the
// caller passes, so that a 32-bit id never lands in the 16-bit pool. Returns 1, or 0 on failure.
uint32_t kfgr_freie_nummer_put(uint8_t kind, uint32_t id);

// ---- in-memory number tables -------------------------------------------------------------
// A table is an array of 4-character call numbers; a zero slot is unused, a slot whose first
// byte is 1 was freed. Operation 1 allocates a table zeroed (null when it exists), 2 returns it.
using kfgr_rnrslot_t = char[4];
kfgr_rnrslot_t* kfgr_rnrtab1(uint8_t op);
kfgr_rnrslot_t* kfgr_rnrtab2(uint8_t op);
kfgr_rnrslot_t* kfgr_rnrtab3(uint8_t op);
kfgr_rnrslot_t* kfgr_rnrtab4(uint8_t op);
kfgr_rnrslot_t* kfgr_rnrtab5(uint8_t op);
kfgr_rnrslot_t* kfgr_rnrtab14(uint8_t op);
kfgr_rnrslot_t* kfgr_rnrtab15(uint8_t op);
kfgr_rnrslot_t* kfgr_rnrtab16(uint8_t op);
kfgr_rnrslot_t* kfgr_rnrtab17(uint8_t op);
kfgr_rnrslot_t* kfgr_rnrtab18(uint8_t op);
// Slots of the table of a kind (1-5, 14-18), 0 for other kinds.
uint32_t kfgr_rnrtab_size(uint32_t kind);
// Puts a number (4 characters, first a digit, '#' or '*') into the first free or freed slot of
// the kind's table. Returns 1, or 0 for a bad number or kind or a full table.
uint32_t kfgr_rnrtab_add(const char number[4], uint32_t kind);
// Marks the slot holding the number free (cleared, first byte 1). Numbers whose first character
// is above '9' are ignored; a number not in the table changes nothing.
void kfgr_rnrtab_remove(const char number[4], uint32_t kind);
// 1 when the kind's table holds the number.
uint32_t kfgr_rnrtab_contains(const char number[4], uint32_t kind);

// ---- system counters and marks -----------------------------------------------------------
// DECT kind byte of the system DECT record (1, 2, 0 none); 0 when it cannot be read.
uint32_t kfgr_anlage_dect_kind_get();
// The system type of the system record (1, or 2 for the other first frame and controller).
uint32_t kfgr_anlage_typ_get();
// Slot of the system module (the main controller) in frame 1: 17, or 1 in a frame whose
// controller slot is 1; 0 when frame 1 has none.
uint32_t kfgr_system_slot_get();
// Sets the port's service-request mark unless it is set. 1 on success, 0 when unreadable.
uint32_t kfgr_anschluss_serv_anfo_set(const uint8_t port_key[3]);
// {operation 0 clear / 1 set, object kind, id}: writes the object's service-request mark (kinds
// 1 frame, 2 module, 3 external line, 4 terminal with its parts, 5 key, 7 DECT base station,
// 8 subrack by id; 6 and 9 port by its address {frame, slot, port} in the id's low bytes).
// Clearing also clears the lock-request reason of modules and ports. 1 on success, 0 on failure
// or for an operation above 1, an id of 0 or another kind.
struct kfgr_serv_anfo_req_t {
  uint32_t operation;
  uint32_t kind;
  uint32_t id;
};
uint32_t kfgr_serv_anfo_set(kfgr_serv_anfo_req_t req);
// 1 when id is not 0, else 0 with code 66 in the status.
uint32_t kfgr_id_required(kfgr_status_t& status, uint32_t id);

// ---- call-number helpers -----------------------------------------------------------------
// Right-aligns a number of up to 4 characters in 4 blank-padded characters.
void kfgr_rnr_pad(char out[4], const char* text);
// Reads a 4-character number back without blanks, 'F' and 0xFF into out (5 bytes, terminated).
void kfgr_rnr_unpad(char out[5], const char in[4]);
// Right-aligns a text of up to 6 characters in 6 blank-padded characters.
void kfgr_rnr6_pad(char out[6], const char* text);
// {ok, next}: the decimal number plus one for 1 to 4 digits; ok 0 for empty, non-digit, "9999".
struct kfgr_rnr_text_t {
  char text[10];
};
kfgr_result_t<kfgr_rnr_text_t> kfgr_rnr_next(const char* number);

// ---- validators and converters -----------------------------------------------------------
// 1 when every character of text is allowed for the number kind (see the table in the source);
// an empty text is 0. *bad_pos (when given) receives the position of the first bad character.
uint32_t kfgr_digits_valid(uint32_t kind, const char* text, uint32_t* bad_pos = nullptr);
// 1 when the tenant number's low byte is 1-4.
uint32_t kfgr_fanr_valid(uint32_t tenant);
// Digit character of 0-15 ('0'-'9', 'A'-'F'); '?' for others.
char kfgr_digit_char(uint32_t value);
// Value of a digit character in base 2-16, or -1 when it is none.
int kfgr_hexdigit_value(char c, uint32_t base);
// Value of `count` characters read in `base`; a character that is no digit of the base counts 0.
uint16_t kfgr_str_to_ushort(uint32_t base, uint32_t count, const char* text);
uint32_t kfgr_str_to_uint(uint32_t base, uint32_t count, const char* text);
// Writes the value as exactly `width` digits in `base` (leading zeros), no terminator.
void kfgr_ushort_to_str(uint32_t base, uint32_t width, uint16_t value, char* out);
void kfgr_uint_to_str(uint32_t base, uint32_t width, uint32_t value, char* out);
// Packs up to 6 hexadecimal characters into a 32-bit value (15 for missing characters), and back.
uint32_t kfgr_digits_pack(const char* text);
void kfgr_digits_unpack(uint32_t packed, char out[7]);
// Copies min(dst_size, src_size) bytes without clearing.
void kfgr_copy_bounded(void* dst, const void* src, size_t dst_size, size_t src_size);
// Clears dst, then copies min(dst_size, src_size) bytes.
void kfgr_copy_cleared(void* dst, const void* src, size_t dst_size, size_t src_size);
// Clears dst, then copies the string up to its terminator, at most min(dst_size, src_size).
void kfgr_strcopy_cleared(char* dst, const char* src, size_t dst_size, size_t src_size);

// Interface operating state (vs_btzus_t) of a service-request mark and stored operating state.
int32_t kfgr_btzus_map(uint8_t service_mark, uint8_t state);
// Stored port number of an interface port number of a controller module.
uint8_t kfgr_egtyp_map(uint8_t port);
// Port number shown to the user for a terminal type and stored port.
uint32_t kfgr_egtyphw_map(uint8_t type, uint8_t port);
// Port count of a module type.
uint32_t kfgr_bgtyp_port_count(uint32_t module_type);
// 1 when two line types belong to the same trunk-group class.
uint32_t kfgr_bndl_nr_allowed(uint32_t type1, uint32_t type2);
// Default dial-evaluation mask of a seizure code kind: 0x61 for kind 5, else 0x21.
uint32_t kfgr_default_wahlbewmask(uint32_t kind);

// IPv4 and MAC conversions. The status block carries the direction (1 bytes to text, 0 text to
// bytes) and receives the code on failure (164 invalid address, 148 invalid MAC, 162 no
// direction). Return 1 on success, 0 on failure.
struct kfgr_convert_status_t {
  uint32_t direction;
  uint32_t code;
};
uint32_t kfgr_ipaddr_convert(kfgr_convert_status_t& st, char text[16], uint8_t bytes[4]);
uint32_t kfgr_ipaddr_convert2(kfgr_convert_status_t& st, char text[16], uint8_t bytes[4]);
uint32_t kfgr_macaddr_convert(kfgr_convert_status_t& st, vs_macaddr_t& text, uint8_t bytes[6]);

// Splits "cc#area#number#" style text with exactly three '#' into 4, 8 and 12 characters; all
// parts empty otherwise. Joins them back with '#' between the parts.
struct kfgr_name_parts_t {
  char country[4];
  char area[8];
  char number[12];
};
void kfgr_name_split(kfgr_name_parts_t& out, const char* text);
void kfgr_name_join(char out[28], const char country[4], const char area[8], const char number[12]);

// ---- default image cells -----------------------------------------------------------------
// Offsets of the default-image cells the routines read.
namespace kfgr_image {
constexpr size_t kLanguage = 3004;          // default user language
constexpr size_t kStartNumber = 4952;       // 4 characters: first number proposed for terminals
constexpr size_t kKeyProgLock = 3557;       // key programming lock
constexpr size_t kKeyServiceMark = 4069;    // key service request
constexpr size_t kDectAccessCode = 4904;    // 8 characters
constexpr size_t kDectEnrolState = 4932;
constexpr size_t kCodecList1 = 12280;       // 32-bit values
constexpr size_t kCodecList2 = 12320;
constexpr size_t kCodecList4 = 12360;
}  // namespace kfgr_image
uint8_t kfgr_default_u8(size_t offset);
uint16_t kfgr_default_u16(size_t offset);
// {1, number} with the first call number at or after the image's start number that is free in
// every number table a terminal needs; ok 0 with code 14 when none is free.
kfgr_result_t<kfgr_rnr_text_t> kfgr_default_rnr_free_get();

// ---- numbering plan ----------------------------------------------------------------------
// Answer of kfgr_rnp_check: code 0 invalid request, 1 free, 2 exists, 3 too short (a longer
// number begins with it), 4 leads to over-dialling (it begins with an existing number), 5 error;
// for 2 the first 24 bytes of the existing call-number record.
struct kfgr_rnp_check_t {
  uint32_t code;
  uint8_t record[24];
};
static_assert(sizeof(kfgr_rnp_check_t) == 28, "numbering-plan answer");
// Asks the numbering plan about a number of up to 8 characters in a digit-evaluation group 1-7
// for a purpose 0-13. Returns out.code.
uint32_t kfgr_rnp_check(kfgr_rnp_check_t& out, const char* number, uint32_t group, uint32_t purpose);
// The status of a numbering-plan answer for a number a caller wants to use: 0 free, 18 exists,
// 108 too short, 107 leads to over-dialling, 12 invalid request, 11 otherwise.
uint32_t kfgr_rnp_status(uint32_t answer);
// {1, the first number at or after `start` (same width) free in group 1}, or ok 0 with 14.
kfgr_result_t<kfgr_rnr_text_t> kfgr_rnr_find_free(const char* start);
// The same, free in groups 1, 6 and 7 (every kind a terminal number needs).
kfgr_result_t<kfgr_rnr_text_t> kfgr_rnr_find_free_all(const char* start);

// ---- frames and subracks -----------------------------------------------------------------
// The subrack class serving a slot of a frame (17, 18, 19, 9, 1), 0 when none or no frame.
uint32_t kfgr_rahmen_kind_get(uint8_t slot, uint8_t frame);
// Item kinds counted on a subrack and the system, one meaning for every helper below: 1 a
// terminal item (a DECT handset counts here: one item in the system's and the subrack's
// portable-part counts), 2 a DECT base-station item (the DECT count and two of the subrack's
// portable-part ports).
// 1 when one more item of the kind fits (the current count in the high word), else 0.
uint32_t kfgr_stab_capacity_check(uint8_t frame, uint8_t slot, uint8_t kind);
// Count one item on / off the serving subrack and the system. 1 on success, else 0.
uint32_t kfgr_stab_item_count_inc(uint8_t frame, uint8_t slot, uint8_t kind);
uint32_t kfgr_stab_item_count_dec(uint8_t frame, uint8_t slot, uint8_t kind);
// 1 when one more port of the kind (1 external, 2 internal) fits on the serving subrack.
uint32_t kfgr_stab_port_free(uint8_t frame, uint8_t slot, uint8_t kind);
uint32_t kfgr_stab_port_count_inc(uint8_t frame, uint8_t slot, uint8_t kind);
uint32_t kfgr_stab_port_count_dec(uint8_t frame, uint8_t slot, uint8_t kind);
// 1 when one more terminal fits: fewer than 1000 on frames 1-4 / fewer than 256 (512 on
// controllers 35 and 23) terminal ports.
uint32_t kfgr_eg_count_check(uint8_t frame, uint8_t slot);
uint32_t kfgr_eg_port_count_check(uint8_t frame, uint8_t slot);

// ---- objects ---------------------------------------------------------------------------
// Id of the tenant a terminal (key: frame, slot, port, part) belongs to; 0 when none.
uint32_t kfgr_eg_firma_get(const uint8_t key[4]);
// {1, lowest trunk-group number 1-255 not in use}, or ok 0 when all are used.
kfgr_result_t<uint32_t> kfgr_bndl_nr_free_get();
// {ok, id of the built-in user group with role 2, id of the one with role 1}.
struct kfgr_usergrp_ids_t {
  uint32_t role2;
  uint32_t role1;
};
kfgr_result_t<kfgr_usergrp_ids_t> kfgr_usergrp_default_ids_get();

// The line settings of a controller's free V.24 port (9600 baud, service use), into its
// 100-byte serial-interface record: what a new controller's ports hold and what a port given
// back by an interface returns to.
void kfgr_v24_line_defaults(uint8_t* record);

// ---- MAC translation table ---------------------------------------------------------------
// Creates the entry of a VoIP device: new 32-bit id, object reference `refid`, MAC and IP
// address, IP server `ncid` (0: none), hardware type. 1 on success, else 0 with the code in the
// status: 148 invalid MAC, 164 invalid IP address, 151 address already assigned, 7 no id, 11 a
// view failed.
uint32_t kfgr_mactt_create(kfgr_status_t& status, const vs_voipinfo_t& info);
// Deletes the entry of a MAC address and gives its id back. 1, else 0 with 148 (invalid MAC),
// 66 (no entry) or 11.
// With `settings_too` the device's stored settings and picture directory go with its entry (a
// device being deleted, not moved to another address).
uint32_t kfgr_mactt_delete(kfgr_status_t& status, const vs_macaddr_t& mac, bool settings_too = false);

// ---- terminal parts and keys -------------------------------------------------------------
// A terminal with parallel parts is a ring of up to six records (part codes '0' to '5'),
// linked by their parallel id; part '0' is the main part.
using kfgr_eg_part_table_t = uint8_t[6][5];
// Entry 0 holds a port key {frame, slot, port, channel}; fills the entry of each part's code
// with its key (entries 1-5 cleared first). Returns the parts found, 0 when unreadable.
uint32_t kfgr_eg_parts_get(kfgr_eg_part_table_t& parts, dbv_client_t* client);
// Walks the ring from the terminal at key (fourth byte = part); stores each record's 48-byte
// summary (when summaries is given) in the slot of its part code. Returns records visited.
uint32_t kfgr_eg_parts_read(const uint8_t key[4], uint8_t part, uint8_t (*summaries)[48], dbv_client_t* client);
// Replaces the port key by that of the main part when the terminal has parts. Returns 1.
uint32_t kfgr_eg_master_id_get(uint8_t key[4]);
// Summary of a terminal record: key, ids, part code, types, marks and settings (48 bytes).
void kfgr_endg_summary_get(uint8_t summary[48], const uint8_t record[180]);
// Copies identity, types and the option word from a summary into a record; with `flag` also
// the marks and settings, without it clears the marks the summary does not carry.
void kfgr_endg_summary_put(uint8_t record[180], const uint8_t summary[48], uint32_t flag);
// Writes the record at key and the same settings into each parallel part (each keeps its
// identity). Returns 0 or the view result of the first failing write.
uint32_t kfgr_endg_chain_update(const uint8_t key[4], const uint8_t record[180]);
// Writes one field (width bytes) on every part of a terminal. 0, the first view failure, or 13
// when the terminal has no part.
uint32_t kfgr_eg_attr_set_all(uint32_t key_field, const uint8_t key[5], uint32_t field, const void* value,
                              dbv_client_t* client, uint32_t width = 1);
// Key numbers of a terminal's keys (at most 40). 1, or 0 when the read fails.
uint32_t kfgr_eg_taste_pos_list(const uint8_t key[4], uint8_t* numbers, uint32_t* count);
// Position {frame, slot, port, part, key number} of the key that carries the terminal's number.
uint32_t kfgr_eg_first_rnr_get(const uint8_t key[4], uint8_t position[5]);
// The key id to operate on: the main-set key of a terminal with more than two parts, else the
// key's own id.
uint32_t kfgr_taste_master_id_get(uint32_t key_id);
// Writes a key record at a position and on the same key of every part (each keeps its ids,
// references, part code and position). 0 or the first failing view result.
uint32_t kfgr_taste_set_all(const uint8_t position[5], const uint8_t record[96], dbv_client_t* client);
// Writes one key field on the key (found by id, 64000, or position, 64043) and on the same key of
// every part. 0 or the view result.
uint32_t kfgr_taste_attr_set_all(uint32_t key_field, const void* key, uint32_t field, const void* value,
                                 uint32_t width = 1);
// The first number linked to a key (through its main-set key): {digit-evaluation group, number}.
struct kfgr_taste_rnr_t {
  uint8_t group;
  char number[9];
  uint8_t spare[2];
};
// 0, 2 when the key has no number, or the view result.
uint32_t kfgr_taste_rnr_get(const uint8_t position[5], kfgr_taste_rnr_t& out, dbv_client_t* client);
// No effect.
void kfgr_noop();

// ---- call-number records -----------------------------------------------------------------
// The terminal that owns a number {digit-evaluation group, number}, directly or through one of
// its keys: its port key and found 1; found 0 when neither owns it. 1, or 0 when a view fails.
uint32_t kfgr_rnr_owner_get(uint8_t group, const char* number, uint8_t port_key[4], uint32_t* found);
// {found, terminal id, terminal record} of the terminal that owns a number of group 1.
struct kfgr_rnr_eginfo_t {
  uint32_t found;
  uint32_t egid;
  vs_eginfo2_t eginfo;
};
kfgr_result_t<kfgr_rnr_eginfo_t> kfgr_rnr_eginfo_get(const char* number);
// The user name of that terminal alone (its eginfo username), without the rest of its record:
// empty when no terminal owns the number.
kfgr_result_t<vs_tlnname_t> kfgr_rnr_username_get(const char* number);
// The same for a number whose record's owner kind is known: a key's number (kind 2) is looked up
// on its key alone, any other as above.
kfgr_result_t<vs_tlnname_t> kfgr_rnr_username_get(const char* number, uint8_t kind);
// The first number at or after `start` that is free in `group`, or ok 0 with 14.
kfgr_result_t<kfgr_rnr_text_t> kfgr_rnr_find_free2(const char* start, uint32_t group);
// Splits digits into a leading trunk seizure code (up to 8) and the rest (up to 24).
struct kfgr_rnr_split_t {
  char lead[9];
  char rest[25];
};
void kfgr_rnr_prefix_split(kfgr_rnr_split_t& out, const char* digits);
// Creates the records of a number in groups 1, 6 and 7 where it is free and links them to the
// terminal at key (or, with to_key, to the terminal's key of that number: 1 its first key). 1 when
// at least one link was made.
uint32_t kfgr_rnr_create_linked(const char* number, const uint8_t terminal_key[4], uint32_t to_key);
// Deletes a number record and gives its id back. 0, 5 while it is still linked, or the view
// result.
uint32_t kfgr_rnr_delete(uint8_t group, const char* number);
// Walks from a route back to the head of its chain: 0 with the head's route number, 8 when the
// route does not exist, 7 when a route on the way is missing (or the chain loops), 6 otherwise.
uint32_t kfgr_leitweg_check(uint8_t route, uint8_t* head);

// ---- groups and teams --------------------------------------------------------------------
// Hunt-group memberships of a terminal (port key) or key (position) as their 12-byte records
// (group id at 0, position at 4, switched-out at 5, switched-out everywhere at 6, authorisation at
// 7), at most 250. 1, or 0 when the read fails.
uint32_t kfgr_eg_sastln_list(const uint8_t key[4], uint8_t* entries, uint32_t* count);
uint32_t kfgr_taste_sastln_list(const uint8_t position[5], uint8_t* entries, uint32_t* count);
// Team membership kind of a terminal into *kind: 0 none, 1 member of teams, 2 member of a team of
// kind 1, 4 member of a team of kinds 5-8 (wins over 2). Returns 0 (a failed read stores 0).
uint32_t kfgr_eg_team_kind_get(uint32_t* kind, const uint8_t key[4]);
// The first trunk group in number order whose time synchronisation is on.
struct kfgr_bndl_found_t {
  uint32_t found;
  uint32_t id;
};
kfgr_result_t<kfgr_bndl_found_t> kfgr_bndl_main_find();
// The line keys of a terminal (keys whose tenant byte is 1-4) as 104-byte entries {port key 4,
// key number 1, 3 spare, key record 96}, at most 40. 1, or 0 when a read fails.
uint32_t kfgr_eg_line_keys_get(const uint8_t key[4], uint8_t* entries, uint32_t* count);
// *member 1 when the terminal (port key) belongs to the hunt group. 1, or 0 when a read fails.
uint32_t kfgr_eg_sas_member_check(uint32_t group_id, const uint8_t key[4], uint32_t* member);
// ok when a hunt group has the number (up to 4 characters); its type as the value.
kfgr_result_t<uint32_t> kfgr_sas_typ_get(const char* number);
// Writes a hunt group's forwarding destination (digits of up to 24 characters) as its pair of
// relations, for the evaluation result of the number the destination belongs to (owner 1-13)
// and the flag telling that external digits begin with a trunk seizure code. 0, or the status
// (12 refused, 20 no external destination behind the number, 11 a view failed).
uint32_t kfgr_sas_umleitziel_set(const char digits[25], uint32_t group_id, uint8_t owner, uint8_t trunk_code);
// Makes the member {kind 1 terminal (its id) / 2 key (its position)} a member of the hunt group
// at `new_pos` (old 0: adds it), moves it from `old_pos`, or removes it (new 0); the positions
// stay consecutive from 1 (a wanted position beyond the end becomes the end). Positions are
// bounded by the 40 members a group holds. ok with the position stored, or the status.
struct kfgr_sas_member_t {
  uint8_t kind;
  uint8_t switched_out;
  uint8_t may_switch_out;
  uint8_t key[5];
};
kfgr_result_t<uint32_t> kfgr_sas_tln_pos_update(const kfgr_sas_member_t& member, uint32_t group_id, uint32_t old_pos,
                                                uint32_t new_pos);
// 1 when a user is linked to the number (group 1) and bit 0 of its property byte is set.
uint32_t kfgr_rnr_user_flag_get(const char* number);
// The tenant's own hunt group: the first hunt group of type VS_SASTYP_TLN among the tenant's
// numbers of group 1 with evaluation result 3, type 1 and a number starting with 'c'.
// 1 with *group_id, else 0.
uint32_t kfgr_firma_rnr_list_get(uint32_t* group_id, uint8_t tenant);
// Moves a call number (up to 4 characters) to a new number: kind 1 a terminal's own number, kind
// 2 a key's number; new_clip becomes the caller-identity number. The new number must be free
// (taken 18, too short 108, leads to over-dialling 107, invalid 12); the old one must exist (12).
// View failures give 11.
kfgr_result_t<kfgr_none_t> kfgr_rnr_assign(const char* old_number, const char* new_number, uint32_t kind,
                                           const char* new_clip);
// Puts a terminal's call number into the number tables its terminal type and stored hardware
// type call for: 1 always; 14 and 17 for every telephone; 15 for system, analogue, DECT and IP
// telephones; 16 and 18 for the handset and telephone models that carry them. Returns 1, or 0
// when a table refused the number.
uint32_t kfgr_rnrtab_add_terminal(const char number[4], uint8_t type, uint8_t hw_type);

// ---- forms by terminal id ----------------------------------------------------------------
// The same helpers for callers that hold a terminal id rather than its port key; a terminal
// that cannot be read gives 0 (no tenant, failure).
uint32_t kfgr_eg_firma_get(uint32_t egid);
uint32_t kfgr_eg_line_keys_get(uint32_t egid, uint8_t* entries, uint32_t* count);
uint32_t kfgr_eg_taste_pos_list(uint32_t egid, uint8_t* numbers, uint32_t* count);
// Record form of giving an id back: {id, kind}.
struct kfgr_freie_nummer_t {
  uint32_t id;
  uint32_t kind;
};
uint32_t kfgr_freie_nummer_put(kfgr_freie_nummer_t rec);

// ---- telephone-book names and external destinations --------------------------------------
// Statuses: 0 done, 3 a view failed, 4 exists or still in use, 5 none, 6 invalid or unknown,
// 7 no id, 8 number conflict, 10 a deletion failed.
// Key of an external destination: {carrier id (0 for telephone-book destinations), digits (up to
// 24), seizure code (up to 4)}.
struct kfgr_extziel_key_t {
  uint32_t carrier;
  char digits[25];
  char belkz[5];
};
// Request of kfgr_extziel_create: digits (number kind 5), seizure code, destination kind,
// speed-dial group (counter, at most 49) and the create flag.
struct kfgr_extziel_req_t {
  char digits[25];
  char belkz[4];
  uint8_t kind;
  uint8_t counter;
  uint8_t create;
};
// Makes or finds the destination {0, digits, seizure code}; with the create flag and no seizure
// code, a code the digits begin with (numbering plan) becomes the seizure code. out receives the
// 40-byte record. 0 created, 4 found with the same or no counter, 6 invalid digits or counter,
// or found with another counter, 7 no id, 3 a view failed.
uint32_t kfgr_extziel_create(const kfgr_extziel_req_t& req, uint8_t out[40]);
// Deletes a destination no name refers to and gives its id back. 0, 4 when a name or number
// still refers to it, 6 unknown, 10 the delete failed.
uint32_t kfgr_extziel_delete(const kfgr_extziel_key_t& key);
// The one name (28-byte record) of a destination: 0, 5 none, 6 unknown destination, 3 several
// or a view failed.
uint32_t kfgr_extziel_name_get(const kfgr_extziel_key_t& key, uint8_t out[28]);
// Rewrites the destination at key with the entry's digits, seizure code and, with mask bit
// 0x40, speed-dial group (at most 49). 0, 6 invalid digits or group or refused, 3 otherwise.
uint32_t kfgr_extziel_set(const vs_tbeinfo_t& entry, const kfgr_extziel_key_t& key);
// What the destination at key shares with entries other than the speed-dial number kw (its
// number records in any group): destination, when another number leads to it or it has a name of
// its own (type 8); name, when the name record name_id (0: none) is that name or another number's
// name. group is the destination's speed-dial group. 0, 6 unknown destination, 3 a read failed.
struct kfgr_extziel_sharing_t {
  bool destination;
  bool name;
  uint8_t group;
};
uint32_t kfgr_extziel_sharing(const kfgr_extziel_key_t& key, const char* kw, uint32_t name_id,
                              kfgr_extziel_sharing_t& out);
// Creates the name record {new id, name, type} of an entry (empty name 6, no id 7, view 3),
// stores the id in tbeid and copies the name to the user owning the dial number. 0 on success.
uint32_t kfgr_name_create(vs_tbeinfo_t& entry);
// Copies the entry's name into the user that owns {group 1-4 (1 when not given), dial number};
// when no user owns it and the number is a distribution hunt group's (type 10), into the user
// group of its ACD group (same id). Failures are ignored.
void kfgr_name_user_update(const vs_tbeinfo_t& entry);
// Links the entry's name (tbeid) to its speed-dial number {group, tbekw}. 0, or 3.
uint32_t kfgr_name_rnr_conn(const vs_tbeinfo_t& entry);
// Checks a speed-dial number (kind 6, else 6) against the numbering plan: 0 free, 8 taken, too
// short or leading to over-dialling, 3 when the engine cannot be asked.
uint32_t kfgr_name_rnr_check(const vs_tbeinfo_t& entry);
// Finds the trunk owner of a seizure code: kind 2 the code itself, 3 digits that begin with it.
struct kfgr_name_find_req_t {
  uint32_t kind;
  uint8_t group;
  char digits[25];
};
// {owner kind 4 (trunk group), length of the code, trunk-group id}.
struct kfgr_name_owner_t {
  uint32_t kind;
  uint32_t length;
  uint32_t id;
};
// 0 found (a route gives its first trunk group), 5 none or no trunk owner, 6 another kind, 3
// the engine cannot be asked.
uint32_t kfgr_name_find(const kfgr_name_find_req_t& req, kfgr_name_owner_t& out);
// Moves a seizure code at the start of the dial number into tbebelkz (mask bit 0x80), looking in
// the entry's group (bit 0x1000, 1-7) or in groups 1 to 7 in turn. 0, or the last find status.
uint32_t kfgr_name_find_any(vs_tbeinfo_t& entry);
// Deletes the name of a destination and the destination, unless numbers still lead to it (then
// nothing is deleted). 0, 6 unknown destination, 10 the name could not be deleted, or 3.
uint32_t kfgr_name_delete(const kfgr_extziel_key_t& key);
// Makes or finds the destination of an entry (mode 0, or 1 which needs mask bit 0x1000) and gives
// it the entry's name: 0 (tbeid set, also when it has that name already), 4 it has another name,
// 6 bad mode, the destination's or the name's failure (what this call made is removed again;
// 10 when that fails). out receives the destination record.
uint32_t kfgr_name_entry_create(uint32_t mode, vs_tbeinfo_t& entry, uint8_t out[40]);

// ---- keys: pick-up groups and shared layout -----------------------------------------------
// The pick-up group of a key (through its main-set key): out {found (32-bit), group record of 8
// bytes}. Returns the view result.
uint32_t kfgr_taste_pgrp_get(uint32_t key_id, uint8_t out[12], dbv_client_t* client);
// Links the key (through its main-set key) to a pick-up group / unlinks it. The view result.
uint32_t kfgr_taste_pgrp_conn(uint32_t key_id, uint32_t pgrp_id, dbv_client_t* client);
uint32_t kfgr_taste_pgrp_disc(uint32_t key_id, dbv_client_t* client);
// Position {frame, slot, port, part, key number}: on the main set of a terminal with more than
// two parts, copies the key to the same key of every other part (each keeps its ids, references,
// part code and position). 0, also when nothing is to be copied, or the first failing view result.
uint32_t kfgr_eg_taste_layout_update(const uint8_t position[5]);

// ---- trunk-group access codes ------------------------------------------------------------
// One access code reachable over a trunk group: the number (the first 4 characters are those
// callers use), its digit-evaluation group, its seizure kind (4 trunk group, 5 route) and its
// dial-evaluation mask (kfgr_default_wahlbewmask of the kind: 0x40 marks route codes).
struct kfgr_bndl_rnr_entry_t {
  char number[9];
  uint8_t group;
  uint8_t kind;
  uint8_t mask;
  uint8_t spare[4];
};
static_assert(sizeof(kfgr_bndl_rnr_entry_t) == 16, "access-code entry");
constexpr uint16_t KFGR_BNDL_RNR_MAX = 512;
struct kfgr_bndl_rnr_list_t {
  uint16_t count;
  const kfgr_bndl_rnr_entry_t* entries;
};
// The codes of a trunk group: with routes those of its first route and of every route before it
// in its chain, without routes its own; each once, at most 512, in a shared table that the next
// collection overwrites. ok 0 with the view's catalogue code when a read fails.
kfgr_result_t<kfgr_bndl_rnr_list_t> kfgr_bndl_lw_rnr_collect(uint32_t trunk_id);
// {found, number}: the preferred code of a trunk group (the shortest, then numerically lowest,
// of at most 4 digits): mark 5 takes only route codes (mask 0x40), mark 4 none of them, other
// marks prefer them when there are any. ok 0 (code 0) when the group has none, or ok 0 with the
// catalogue code of a failing read.
struct kfgr_bndl_rnr_t {
  uint32_t found;
  char number[10];
};
kfgr_result_t<kfgr_bndl_rnr_t> kfgr_bndl_rnr_lowest_get(uint32_t trunk_id, uint32_t mark);
kfgr_result_t<kfgr_bndl_rnr_t> kfgr_bndl_rnr_lowest_get(const uint8_t trunk_record[160], uint32_t mark);
// The preferred code of a category (the mark of kfgr_bndl_rnr_lowest_get: 0 defaults, 4
// creation) over all trunk groups. ok 0 (code 0) when there is none, or with the catalogue code of
// a failing read.
kfgr_result_t<kfgr_bndl_rnr_t> kfgr_bndl_rnr_defaults_get(uint32_t category);

// ---- hunt-group switching, console teams, H.323 subscriber numbers -------------------------
// A membership {hunt-group id, position} that was just switched in (0) or out (1).
struct kfgr_sastln_state_t {
  uint32_t group_id;
  uint8_t position;
  uint8_t switched_out;
};
// Recomputes whether the member (terminal or key) of that membership is switched out of all its
// hunt groups and writes that flag to every membership of the member's terminal and key. 1, or 0
// when a view fails. (Distribution-group status is not kept here.)
uint32_t kfgr_eg_sastln_count(const kfgr_sastln_state_t& state);
// The console team of a tenant (1-4): among the teams of the tenant's first console with console
// mark 2 or 3, the one of kind 4 + tenant. 1 with *team_id, else 0 with status 11 in r.
uint32_t kfgr_firma_vtel_list_get(kfgr_status_t& r, uint32_t tenant, uint32_t* team_id);
// Checks a subscriber number (up to 4 digits) and MAC address of an H.323 domain: the MAC in mode
// 2 always, in mode 1 when not empty (invalid 148, used by another entry 301, unreadable 306); in
// mode 1 an empty number passes; an empty or non-digit number 302; against the own numbers (the
// call number behind the prefix) of every entry of the domain other than the subscriber's (id 0:
// new): equal 303, an entry begins the number 304, the number begins an entry 305; domain missing
// 281, other read failure 11. 0 when free.
uint32_t kfgr_h323tln_rnr_check(const char* number, const vs_macaddr_t& mac, uint32_t subscriber_id,
                                uint32_t domain_id, uint32_t mode);
// The name of a number: {count of names, name id, name, type}.
struct kfgr_name_rec_t {
  uint32_t count;
  uint32_t id;
  char name[17];
  uint8_t type;
  uint8_t spare[2];
};
static_assert(sizeof(kfgr_name_rec_t) == 28, "name record");
// The name linked to an entry's number (the speed-dial number for type 1, else the dial number):
// needs mask bit 0x2 and a type other than 8 (else 6); in the entry's group (bit 0x1000, 1-7),
// else in any group. 0 found, 5 none, 3 a read failed.
uint32_t kfgr_name_get(const vs_tbeinfo_t& entry, kfgr_name_rec_t& out);
// Writes a speed-dial entry: the external destination (with the entry's name when it has one,
// also linked to the speed-dial number {group, tbekw}) and the link from the speed-dial number
// to the destination; needs mask bit 0x1000 (else 6). 0 on success; on a failure the speed-dial
// number record (evaluation result 9) and the name and destination this call made are removed
// again and the failure's status returned, or 10 when that removal fails.
uint32_t kfgr_name_entry_set(vs_tbeinfo_t& entry);

// ---- remote-service access ---------------------------------------------------------------
// Value 1 when the 4-byte address is the remote-service-access address (record key 1; an unset
// 0.0.0.0 matches nothing) or a client's address, else 0; ok 0 with 11 when a read fails.
kfgr_result_t<uint32_t> kfgr_rsa_ip_check(const uint8_t address[4]);

// ---- call variants -----------------------------------------------------------------------
// 1 for call types other than 6 and 7; for 6 and 7, 1 when an entry of another call type of the
// same tenant (record id) and variant leads to the same key, else 0 (also when the entries cannot
// be read).
uint32_t kfgr_vav_variant_check(uint32_t key_id, uint32_t tenant_id, uint32_t call_type, uint32_t variant);

// ---- connection configurations -----------------------------------------------------------
// A source/destination relation by its key {source id, second word: connection kind and
// call-back variant in its low bytes}.
struct kfgr_tvc_key_t {
  uint32_t id;
  uint32_t word2;
};
// Deletes the relation (unlinked from all its owners) and then the external destinations it
// led from or to, where no name or number still uses them. 1, or 0 when the relation cannot be
// read or deleted.
uint32_t kfgr_tvc_delete(const kfgr_tvc_key_t& relation);

// ---- terminal records --------------------------------------------------------------------
// Writes a terminal record (180 bytes) at its port key through the engine's record access,
// keeping the stored adapter, operating-state, busy-state, permission, list-read and
// reachability fields. 0 on success, else the access status (2 terminal not found) or the view
// result.
uint32_t kfgr_endg_user_function(const uint8_t key[4], const uint8_t record[180], dbv_client_t* client);

// ---- IP trunks ---------------------------------------------------------------------------
// Settings carried to the IP trunks of a trunk group: bandwidth (kbit/s) with its limit flag,
// partner IPv4 address (4 bytes), codec, packet time (ms), VAD and codec-obligatory tristates.
struct kfgr_ip_trunk_settings_t {
  uint32_t bandwidth;
  uint8_t limit;
  uint8_t partner[4];
  uint8_t codec;
  uint16_t packet;
  uint8_t vad;
  uint8_t vif;
};
// Fills an IP trunk-group settings record with the Q.SIG-over-IP defaults (the trunk-group number
// the lowest free one, 0 when none is free). Returns 1.
uint32_t kfgr_ipbndlinfo_default_fill(vs_ipbndlinfo_t& info);
// Writes the settings into every IP trunk of the trunk group (at most 5). 1, or 0 when the group
// has none, more than the list holds, or a read or write fails (earlier trunks keep the values).
uint32_t kfgr_bndl_ip_trunks_update(uint32_t trunk_id, const kfgr_ip_trunk_settings_t& settings);
// Writes the settings into the IP trunks of the other trunk groups on the trunk group's route
// chain, forward then backward; the starting group's own trunks are not touched. 1 (also without
// a route), or 0 at the first failure.
uint32_t kfgr_route_chain_ip_update(uint32_t trunk_id, const kfgr_ip_trunk_settings_t& settings);

// ---- VoIP bandwidth ----------------------------------------------------------------------
// One bandwidth rule for every caller, from the bit rate of a codec and packet time (bit/s per
// connection): kind 1 (value = connections) gives the bandwidth in kbit/s they need, rounded up
// to a whole kbit/s; kind 2 (value = bandwidth in kbit/s) gives the connections that fit into
// it, rounded down. Computed in 64 bits; a combination without a rate or another kind gives 0,
// a result beyond 32 bits gives 0xFFFFFFFF.
uint32_t kfgr_voip_bandwidth_calc(uint32_t codec, uint32_t packet, uint32_t value, uint32_t kind);
// The RTP payload type a codec (1 G.711 A-law, 2 and 3 G.723, 4 G.729, 5 G.711 mu-law) is sent
// with; 0 for the others, which have none of their own.
inline uint32_t kfgr_rtp_payload_type(uint32_t codec) {
  switch (codec) {
    case 1: return 8;
    case 2:
    case 3: return 4;
    case 4: return 18;
    default: return 0;
  }
}

// ---- countries -----------------------------------------------------------------------------
// The country (1 to 25, as the service record numbers them) a value names: the number itself, or
// the country's international dialling code (49 for Germany); 0 for anything else.
uint32_t kfgr_country_number(uint32_t code);
