// Keys: the key layouts of the hardware types, the key-number rules, function-key programs and
// the key family's exports that no service slot calls.
#pragma once

#include <cstdint>

#include "kfgr/kfgr.h"

// ---- key layouts -------------------------------------------------------------------------
// An ordered list of key numbers in a shared table that the next call overwrites.
struct kfgr_tasten_layout_t {
  uint32_t count;
  const uint8_t* numbers;
};
// The keys of a hardware type: the telephone's own keys, then those of every fitted add-on
// module. Option bits 0x200, 0x400 and 0x800 mark modules 1 to 3; 0x2000 selects the 36-key
// modules on hardware types 25 and 28. Types without keys give count 0.
kfgr_tasten_layout_t kfgr_tasten_layout_get(uint32_t hw_type, uint32_t option_bits);
// The keys of one level (0 the telephone, 1-3 an add-on module) whatever is fitted; count 0 for
// a level the type does not have.
kfgr_tasten_layout_t kfgr_tasten_level_get(uint32_t hw_type, uint32_t option_bits, uint32_t level);
// 1 when key number n may carry a key / a function key on the hardware type (option: the
// terminal's option word). A key number with bit 7 set is refused for keys except on type 3.
uint32_t kfgr_taste_pos_valid(uint32_t hw_type, uint32_t n, uint32_t option_bits);
uint32_t kfgr_ftaste_pos_valid(uint32_t hw_type, uint32_t n, uint32_t option_bits);

// ---- keys ----------------------------------------------------------------------------------
// The ids of a terminal's keys and function keys that pass the key-number rule of its hardware
// type (shared table, as kfgr__vs_taidlist_get).
kfgr_result_t<vs_taidlist_t> kfgr_taidlist_get_valid(vs_id_t egid);

// Empties a key or function key (by id) in one transaction: its call-variant and hotline
// relations, the attendant call-distribution entries that lead to it, hunt-group memberships,
// pick-up group, multiple-line group (a group left without keys is deleted) and label go; with
// `numbers` its number records are unlinked, deleted and taken out of the in-memory tables, and
// the internal number's telephone-book name goes. With `replace` the key record gives way to an empty function-key record
// with the same id at the same position (none on terminals of types 6 and 23, whose id goes back to
// the pool); without it the key stays as a key of type 0. An id that names no key is taken as a
// function key, whose program and label go and whose record stays with an empty program. ok 1, or
// 12 (no such key or function key), 105 (a number is still used elsewhere), 11 (a view failed).
kfgr_result_t<kfgr_none_t> kfgr_taste_clear(uint32_t id, uint32_t numbers, uint32_t replace);
// kfgr_taste_clear with both options.
kfgr_result_t<kfgr_none_t> kfgr_taste_clear_all(uint32_t id);

// A new key record: terminal key, key number, key type, preference (0 takes the image's), ring on
// terminal, kind, the number (kept as the key's number for types 1 and 10 and as the terminal's
// number) and the presented number.
struct kfgr_taste_create_t {
  uint8_t terminal[4];
  uint8_t key_nr;
  uint8_t type;
  uint8_t preference;
  uint8_t ring_on_terminal;
  uint8_t kind;
  char number[5];
  char clip[5];
};
// Creates the key with a 16-bit id that names no key or function key yet, other bytes from the
// default image. 1 with *id_out, or 0 (no id, or the record could not be created).
uint32_t kfgr_taste_create(const kfgr_taste_create_t& req, uint32_t* id_out = nullptr);
// Whether a terminal may join the parallel set of a target whose team membership kind (as
// kfgr_eg_team_kind_get gives it) is team_kind: 0 allowed; 86 a console team (kind 4) and a joiner
// of another hardware type than 6, 9, 25, 28; 88 a target hardware type without keys or a handset
// already in a team; 90 a joiner of another key layout than a target in a team. The result is also
// stored in *result when given.
uint32_t kfgr_taste_typ_allowed(uint32_t joiner_type, uint32_t team_kind, uint32_t joiner_hw, uint32_t target_type,
                                uint32_t target_hw, uint32_t* result);

// ---- function-key programs -------------------------------------------------------------------
// Reads a function key (its 16-byte record) into pos, talabel and ftaattr; the feature entries
// lie in a shared table of 15 entries.
kfgr_result_t<vs_tainfo2_t> kfgr_fkey_program_decode(const uint8_t record[16]);
// Writes the program and the label of info into the existing function key (record read by the
// caller) and stores the record. ok 1 with value 1, else the status.
kfgr_result_t<uint32_t> kfgr_fkey_program_encode(uint8_t record[16], const vs_tainfo2_t& info);
// Deletes a function key: its program, label and record. 1 on success, 0 on failure.
uint32_t kfgr_ftaste_delete(const uint8_t record[16]);
// Reads the stored program of a function key at a position: 1 with the bytes and their count,
// 0 when it cannot be read.
uint32_t kfgr_fkey_program_read(const uint8_t position[5], uint8_t length, uint8_t* out);

// ---- key labels ----------------------------------------------------------------------------
// One key of a level as the label strip shows it.
struct kfgr_talabelinfo_t {
  vs_id_t taid;         // key or function key, 0 for an empty position
  uint32_t module;      // add-on module (0 the telephone)
  uint32_t column;
  uint32_t row;
  char label[32];
  uint32_t found;       // 1 when a key or function key is at the position
  uint8_t font;
  uint8_t spare[3];
};
static_assert(sizeof(kfgr_talabelinfo_t) == 60 || sizeof(kfgr_talabelinfo_t) == 56, "label record");
struct kfgr_talabelinfolist_t {
  uint32_t count;
  const kfgr_talabelinfo_t* records;
};
// The keys of a level (0 the telephone, 1-3 an add-on module) in display order with their place
// on the label strip, ids and labels; count 0 for a level the terminal has not got.
kfgr_result_t<kfgr_talabelinfolist_t> kfgr__vs_talabelinfolist_get(vs_id_t egid, uint32_t level);
