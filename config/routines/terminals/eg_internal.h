// Shared pieces of the terminal routines' source files.
#pragma once

#include <cstdint>
#include <cstring>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "kfgr/terminals.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"
#include "records.h"

namespace kfgr::eg {

constexpr size_t kEg = DBX__R04001_ENDGERAET_SIZE;
constexpr size_t kKeyAt = DBX__A04001_RAHMENNR_OFFSET;  // frame, slot, port, part
constexpr size_t kPortKind = DBX__A01301_TYP_OFFSET;     // port kind byte of the port record

inline uint32_t id_of(const vs_id_t& id) { return platform::get_u32(id.id, 0); }
inline vs_id_t make_id(uint32_t value) {
  vs_id_t id{};
  platform::put_u32(id.id, 0, value);
  return id;
}

inline bool is_controller(uint8_t module_type) {
  return module_type == 1 || module_type == 23 || module_type == 24 || module_type == 35;
}
inline bool is_dect(uint32_t t) {
  return (t >= 9 && t <= 12) || (t >= 25 && t <= 27) || (t >= 30 && t <= 33) || t == 39;
}
inline bool is_analog(uint32_t t) {
  return t == 13 || t == 15 || t == 29 || (t >= 34 && t <= 38) || t == 40 || t == 41;
}
inline bool is_virtual(uint32_t t) { return t == 6 || t == 8 || t == 23 || t == 28; }

// A call number of up to 4 characters as the 9-character key text (zero-filled) and as the
// terminated 5-character text.
inline void number9(char out[9], const char* text, size_t max) {
  std::memset(out, 0, 9);
  std::memcpy(out, text, strnlen(text, max));
}

// The routine's transaction. Writes need it; where the engine serves no routine transactions
// to this client (begin answers 6), the routine writes step by step as before.

// Reads a terminal by id / key; view result.
inline uint32_t read_by_id(uint32_t id, uint8_t* eg) { return dbv040__01_get_endgeraet_by_id(&id, eg, client()); }
inline uint32_t read_by_key(const uint8_t key[4], uint8_t* eg) { return dbv040__01_get_endgeraet(key, eg, client()); }

// Terminals of a port as {frame, slot, port, part, type} entries (at most `max`); -1 when the
// list cannot be read.
int32_t port_terminals(const uint8_t port_key[3], uint8_t (*entries)[5], uint32_t max);

// Removes a number from every in-memory table a terminal's number can be in (a creation that
// failed part way, a deleted terminal).
void rnrtab_forget(const char number[4]);

// Creates key `key_nr` of the terminal at key with a key type and the call number. 0, or 11.
uint32_t key_create(const uint8_t key[4], uint8_t key_nr, uint8_t key_type, const char number[5]);

// Whether a terminal may take `number` as its own new number, as a creation checks it in the
// number groups 1, 6 and 7: 0 free, else the refusal (309 a subscriber's or other number, 319
// a central number, 108 too short, 107 over-dialling, 12 invalid, 11 a view failure).
uint32_t number_free(const char number[5]);

// The default label of key 1 of a new own number, for the system telephone and handset types
// that show one. 0, or 11.
uint32_t own_key_label_create(const uint8_t key[4], uint32_t type);

// Joins the terminal `joiner_id` into the parallel connection of the terminal that owns the
// call key `key_id`. 0, or a status code.
uint32_t parallel_join(uint32_t key_id, uint32_t joiner_id);

// A member leaving a parallel connection hands its keys that carry a number (all such keys, or
// with only_number those of that number) to the member `to` where it has no key at that key
// number, so the number keeps its key. 0, or a status code.
uint32_t keys_hand_over(const uint8_t* leaving, const uint8_t* to, const char* only_number = nullptr);

// A ring left with its main record (type 24) and one member dissolves: the main record goes
// with its dependants (the connection's numbers stay with the member), its virtual port too when
// no other terminal is on it, and the member is a terminal of its own again. 0, or a status.
uint32_t ring_dissolve(uint32_t member_id);

// The member `id` leaves its parallel connection and goes on alone with the number `number`,
// which must be free: the others keep the connection's number and keys. 0, or a status code.
uint32_t parallel_leave(uint32_t id, const char number[5]);

// Dependants removal of a terminal (shared by deletion and the parallel removal).
uint32_t dependants_remove(const uint8_t key[4], uint32_t id, uint8_t type, uint32_t keep_hardware);

}  // namespace kfgr::eg
