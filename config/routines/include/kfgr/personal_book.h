// Personal telephone-book entries: each user of the system's user management owns entries of two
// names and up to four destination slots. The routines check, default, create, read, write,
// delete and search entries; the web configurator's pages and the service API server call them.
//
// An entry is stored as one record DBX__R09102_TB_ENTRY (320 bytes) linked under its user
// (set DBX__S24104_BEN_TO_TB_ENTRY):
//   0 id (32-bit, kind 4 of the free-id pool)    4 owning user id
//   8 first name (17)    25 second name (17)    42 slot types (4 x 1 byte)
//   46 slot texts (4 x 68: up to 67 characters and a terminating zero)
// Its key ben_entry {user id, id} lists a user's entries in id order. Each slot keeps its own type
// and text, so every slot reads back where it was written. The system-wide number of entries is
// kept in the system record (DBX__R00114_ANLAGE_SONST, ges_pers_anzahl) beside its limit
// (max_pers_anzahl); the per-user limit is the user group's max_pers_tbuch.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kfgr/kfgr.h"

constexpr uint32_t KFGR_PERSTB_SLOTS = 4;
constexpr size_t KFGR_PERSTB_TEXT = 68;  // 67 characters and a terminating zero
constexpr size_t KFGR_PERSTB_NAME = 17;  // 16 characters and a terminating zero

// Slot types: 0 no number, 1 no number (a write deletes the slot's stored number), 2 to 4 number
// kinds, 5 refused.
struct kfgr_perstbdest_t {
  uint32_t type;
  char text[KFGR_PERSTB_TEXT];
};
static_assert(sizeof(kfgr_perstbdest_t) == 72, "destination slot");

// A personal entry as the callers exchange it (332 bytes).
struct kfgr_perstbentry_t {
  uint32_t id;
  uint32_t uid;
  char firstname[KFGR_PERSTB_NAME];  // must not be empty
  char secondname[KFGR_PERSTB_NAME];
  uint8_t spare[2];
  kfgr_perstbdest_t dest[KFGR_PERSTB_SLOTS];
};
static_assert(sizeof(kfgr_perstbentry_t) == 332, "personal entry");

// Check: mode 1 checks a new entry, any other value a change.
struct kfgr_perstbcheck_arg_t {
  uint32_t mode;
  kfgr_perstbentry_t entry;
};
// Flags of the check: the user's group limit is reached, the system-wide limit is reached, the
// first name is empty, the slot `slot` has a number type but no text.
constexpr uint32_t KFGR_PERSTB_USER_FULL = 1;
constexpr uint32_t KFGR_PERSTB_SYSTEM_FULL = 2;
constexpr uint32_t KFGR_PERSTB_NO_NAME = 4;
constexpr uint32_t KFGR_PERSTB_NO_NUMBER = 8;
struct kfgr_perstbcheck_t {
  uint32_t flags;
  uint32_t slot;
};

// Search filter (28 bytes): the user (not 0), match mode (0 every entry, 2 entries whose first
// name begins with `name`, compared without case and accents).
struct kfgr_perstbfilter_t {
  uint32_t uid;
  uint32_t mode;
  char name[KFGR_PERSTB_NAME];
  uint8_t spare[3];
};
static_assert(sizeof(kfgr_perstbfilter_t) == 28, "search filter");

// The search cursor the cookie carries (40 bytes): start 1 until the first next, end 1 when no
// entries are left, the filter, the id of the last entry looked at.
struct kfgr_perstbcursor_t {
  uint32_t start;
  uint32_t end;
  kfgr_perstbfilter_t filter;
  uint32_t last_id;
};
static_assert(sizeof(kfgr_perstbcursor_t) == 40, "search cursor");

constexpr uint32_t KFGR_PERSTB_BATCH = 20;
struct kfgr_perstbsearch_result_t {
  vs_cookie_t cookie;                   // the updated cursor (static, overwritten by the next call)
  uint32_t count;
  const kfgr_perstbentry_t* entries;  // static array of KFGR_PERSTB_BATCH records
};

// ok 1 with the flags and slot index (both 0 when the entry may be stored); 12 for characters a
// name or slot text may not hold, a text without its terminator, slot type 5, or (mode 1) a user
// without a group; 11 or 30 when a read fails.
kfgr_result_t<kfgr_perstbcheck_t> kfgr__vs_perstbentryinfo_check(kfgr_perstbcheck_arg_t arg);
// A zero entry of the user with slot types 2, 4 and 3 in slots 0 to 2.
kfgr_result_t<kfgr_perstbentry_t> kfgr__vs_perstbentryinfo_default(uint32_t uid);
// Stores a new entry of entry.uid under a new id: the slots with a number type keep their type and
// text, the others are stored empty. Returns the stored entry. 12 when the check fails or raises a
// flag, 11 for a slot type above 5 or a failed write, 69 for a duplicate key.
kfgr_result_t<kfgr_perstbentry_t> kfgr__vs_perstbentry_create(kfgr_perstbentry_t entry);
// The stored entry; 12 when there is none, 11 when the read fails.
kfgr_result_t<kfgr_perstbentry_t> kfgr__vs_perstbentryinfo_get(uint32_t id);
// Changes an entry: slot type 1 empties a slot, type 0 leaves it as stored, a number type with a
// text stores both; both names are written. Slots 0 to 2 of type 1, with nothing left in slot 3,
// delete the whole entry. Returns the entry as given. 12 when the check fails or raises a flag
// or entry.uid names another user than the owner, 16 when the entry does not exist, 11 for a slot
// type above 5 or a failed write.
kfgr_result_t<kfgr_perstbentry_t> kfgr__vs_perstbentryinfo_set(kfgr_perstbentry_t entry);
// Deletes an entry and gives its id back. 16 when it does not exist, 11 when a write fails.
kfgr_result_t<vs_bool_t> kfgr__vs_perstbentry_delete(uint32_t id);
// The cookie of a new search (40 bytes of static storage); 12 for user 0, another match mode or a
// name without its terminator.
kfgr_result_t<vs_cookie_t> kfgr__vs_perstbentrysearch_begin(kfgr_perstbfilter_t filter);
// Up to `count` (at most 20) further entries of the search and the updated cookie; 27 for a
// cookie that is not a cursor of this search, 12 when its user cannot be read, 11 when a read fails.
kfgr_result_t<kfgr_perstbsearch_result_t> kfgr__vs_perstbentrysearch_next(vs_cookie_t cookie, uint32_t count);
// Ends a search: ok 1 and true.
kfgr_result_t<vs_bool_t> kfgr__vs_perstbentrysearch_end(vs_cookie_t cookie);

// Deletes every entry of a user inside the caller's transaction (the user's own deletion), gives
// their ids back and lowers the system-wide count. 0, or 11 when a read or write fails.
uint32_t kfgr_perstb_user_clear(uint32_t uid);
