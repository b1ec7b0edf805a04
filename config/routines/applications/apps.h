// Shared by the voice-application routines: member lists, call numbers, the application hunt
// groups, function-key placement and the users the applications create.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/applications.h"
#include "kfgr/helpers.h"
#include "platform/bytes.h"

namespace kfgr::apps {

using platform::get_u16;
using platform::get_u32;
using platform::put_u16;
using platform::put_u32;

constexpr size_t kUserGroup = DBX__R24001_BENUTZER_GRUPPE_SIZE;  // 44
constexpr size_t kUser = DBX__R24101_BENUTZER_SIZE;              // 72
constexpr size_t kRef = DBX__R24201_BEN_GRP_REF_SIZE;            // 16
constexpr size_t kAcd = DBX__R24601_ACD_GRUPPE_SIZE;             // 20
constexpr size_t kSave = DBX__R24701_ACD_RUML_SAVE_SIZE;         // 32
constexpr size_t kBox = DBX__R24301_SPRACHBOX_SIZE;              // 116
constexpr size_t kIvm = DBX__R24302_SBG_ZUSATZ_IVM_SIZE;         // 14
constexpr size_t kSas = DBX__R06001_SAS_GRP_SIZE;                // 28
constexpr size_t kRnr = DBX__R09201_RNR_SIZE;                    // 24
constexpr size_t kEg = DBX__R04001_ENDGERAET_SIZE;               // 180

inline uint32_t id_of(const vs_id_t& v) { return get_u32(v.id, 0); }
inline vs_id_t id_from(uint32_t v) {
  vs_id_t i{};
  put_u32(i.id, 0, v);
  return i;
}
// Length of a fixed-width text that may fill its field.
inline size_t text_len(const char* t, size_t width) { return strnlen(t, width); }
inline bool text_empty(const char* t) { return t[0] == 0; }
// A 4-character call number as a terminated text.
struct Number {
  char text[10] = {};
  Number() = default;
  Number(const char* t, size_t width) { std::memcpy(text, t, text_len(t, width < 9 ? width : 9)); }
  bool empty() const { return text[0] == 0; }
};

// Reads a member list view (head order A) into `out` (elem bytes each, at most `max`). Returns
// the view result; DBV_NOT_FOUND is answered as an empty list with 0.
using MemberView = uint32_t (*)(const void*, void*, dbv_client_t*);
uint32_t member_list(MemberView view, const void* key, size_t elem, uint32_t max, std::vector<uint8_t>& out,
                     uint32_t* count);

// The call-number record {group, number}: the view result.
uint32_t rnr_get(uint8_t group, const char* number, uint8_t rec[kRnr]);

// ---- application hunt groups -----------------------------------------------------------------
// Application hunt groups through the hunt-group routines (numbers in groups 1, 6 and 7, the name
// in the telephone book), and their terminal members by the terminal's address (application
// terminals have no number of their own).
struct SasNew {
  Number number;
  uint8_t type = 0;
  char name[17] = {};
  uint16_t timer = 0;
};
// 0 with *id, 18 when the number exists, else 11.
uint32_t sas_create(const SasNew& s, uint32_t* id);
// Deletes the hunt group, its members, its numbers and their names. 0, 20 when it is missing, or
// the hunt-group routine's status.
uint32_t sas_delete(uint32_t id);
// The hunt group by id: 0, 1 missing, 11.
uint32_t sas_get(uint32_t id, uint8_t sas[kSas]);
// The hunt group's first number (empty when none): 0, or 11.
uint32_t sas_number(uint32_t id, Number& out);
// Moves the hunt group's numbers to a new number, its telephone-book name along when
// `keep_name` (else the name is cleared for the caller to write). 0 or 11.
uint32_t sas_renumber(uint32_t id, const Number& old_number, const Number& new_number, bool keep_name);
// The hunt group's telephone-book name; empty when it has none.
void sas_name(const Number& number, char name[17]);
// A terminal's membership of the hunt group: 1 with its position, 0 none.
uint32_t sas_member_find(uint32_t sas_id, const uint8_t reac[4], uint8_t* position);
// Terminal members of the hunt group {reac 4, position, switched out, may switch, signal}.
struct SasMember {
  uint8_t reac[4];
  uint8_t position, switched_out, may_switch, signal;
};
uint32_t sas_members(uint32_t sas_id, std::vector<SasMember>& out);
// Joins the terminal at `position` (1-20; 0 or beyond the end: the end). 0, 11.
uint32_t sas_member_add(uint32_t sas_id, const uint8_t reac[4], uint8_t position, uint8_t switched_out,
                        uint8_t may_switch, uint8_t signal);
// Removes the terminal's membership; 0 also when it had none.
uint32_t sas_member_remove(uint32_t sas_id, const uint8_t reac[4]);

// ---- terminals and keys ------------------------------------------------------------------------
// The terminal that owns a number of group 1 (directly or through a key): 1 with its record.
uint32_t number_terminal(const char* number, uint8_t eg[kEg]);
// Places a function key with one function (`function` 132: the ACD group key, reference the hunt
// group; 128: the voice-box key, destination the box's number) on the first free function key
// of the terminal behind `number`, unless one with that function and reference is there. The
// position lists follow the terminal's hardware type; `voice_box` selects the voice-box lists.
// 0 placed or already there or no key for the type, else a status.
uint32_t key_place(const char* number, uint32_t function, uint32_t ref, const char* destination, const char* label,
                   bool voice_box);
// Resets, through the key family, the function keys of the terminal behind `number` and its
// parallel terminals that hold `function` (for 132 only those that refer to `ref`); the positions
// stay as empty function keys. 0, or the status of the first reset that failed.
uint32_t key_remove(const char* number, uint32_t function, uint32_t ref);

// ---- users made for numbers --------------------------------------------------------------------
// A user for the number: the number's telephone-book name (else the number) as name, the number
// as login name (or "%s(%d)" of the number and 1, 2, ... while it is taken), the default language,
// role word `role` and no password, so that it cannot log in until one is set. Linked to the
// number. 0 with *uid, or 11.
uint32_t auto_user_create(const char* number, uint16_t role, uint32_t* uid);

// The tenant id of the tenant record 1; 0 when unreadable.
uint32_t tenant1_id();

}  // namespace kfgr::apps
