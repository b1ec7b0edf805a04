// What the team family's source files share: team records, member associations, team keys and
// team call numbers as the engine stores them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <array>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "internal.h"
#include "kfgr/helpers.h"
#include "kfgr/keys.h"
#include "kfgr/teams.h"
#include "kfgr/transaction.h"
#include "platform/bytes.h"
#include "records.h"

namespace kfgr::teams {

constexpr size_t kTeam = DBX__R05201_TEAM_SIZE;
constexpr size_t kEg = DBX__R04001_ENDGERAET_SIZE;
constexpr size_t kTaste = DBX__R04101_TASTE_SIZE;

// Default-image slots (32 bytes each) of the team key labels and the team park time.
namespace image {
constexpr size_t kInternPrefix = 3589;   // "Internal: "
constexpr size_t kTeamNrPrefix = 3621;   // "External: "
constexpr size_t kPersonal = 3781;       // label of a moved personal key
constexpr size_t kCallCost = 3813;
constexpr size_t kCallVariant = 3845;
constexpr size_t kTransfer = 3877;
constexpr size_t kCallList = 3909;
constexpr size_t kConsole = 3941;
constexpr size_t kDirectPrefix = 4005;   // "Direct: "
constexpr size_t kParkTime = 11354;      // 16-bit default park time of broker and row teams
}  // namespace image

// Console teams: kinds 5 to 8, one per tenant 1 to 4. They share one key layout, that of kind 5.
inline bool console_team(uint32_t kind) { return kind >= 5 && kind <= 8; }
inline uint32_t layout_kind(uint32_t kind) { return console_team(kind) ? 5 : kind; }

inline uint32_t id_of(const vs_id_t& id) { return platform::get_u32(id.id, 0); }
inline vs_id_t make_id(uint32_t value) {
  vs_id_t id{};
  platform::put_u32(id.id, 0, value);
  return id;
}

// The routine's transaction: writes need it; an engine that serves no routine transactions to
// this client (begin answers 6) is written step by step.

// A text slot of the default image (32 bytes, terminated within the slot), "" without an image.
const char* image_text(size_t offset);

// The team record by id: view result.
uint32_t team_read(uint32_t team_id, uint8_t team[kTeam]);

// One member association as the team's membership view delivers it.
struct Member {
  uint8_t pos;
  uint8_t status;
  uint8_t key[4];  // the terminal's port key
  uint32_t egid;
};
struct Members {
  std::vector<Member> list;  // ascending position
  uint32_t chefs = 0;        // members with status 4 (among the kept entries)
  uint32_t secs = 0;         // members with status 5
};
// The team's member associations; with dedupe only the first entry of each terminal. 0, or 11.
uint32_t members_get(uint32_t team_id, bool dedupe, Members& out);

// The ids of the team's keys in the team's key order. 0, or 11.
uint32_t team_keys_get(uint32_t team_id, std::vector<uint32_t>& ids);

// The team's call numbers (read from the team keys of the member at the lowest position), at
// most `max`, behind the key id *cursor (0: from the start); *cursor moves to the last key used.
// 0, or a status.
uint32_t team_numbers_get(uint32_t team_id, uint32_t* cursor, uint32_t max, std::vector<vs_teamrnrinfo_t>& out);
inline uint32_t team_numbers_all(uint32_t team_id, std::vector<vs_teamrnrinfo_t>& out) {
  uint32_t cursor = 0;
  return team_numbers_get(team_id, &cursor, 30, out);
}

// The ids of a terminal's keys and function keys (a copy of the key family's shared list).
uint32_t terminal_keys_get(uint32_t egid, std::vector<uint32_t>& ids);

// Number of key records (keys, not function keys) of a terminal; -1 when unreadable.
int32_t terminal_key_records(const uint8_t port_key[4]);

// Empties a team key through the key family (kfgr_taste_clear_all on its main-set key) after
// unlinking it from its team: its numbers with their names, groups, call-distribution entries,
// label and record go, and an empty function key with the same id takes its position. A function
// key loses its program. 0, or a status.
uint32_t key_clear(uint32_t taid);

// Moves a terminal's personal key (type 1, with its numbers and settings) onto the empty or
// function key `to_taid` of the same terminal, which keeps its id; the old position gets an
// empty function key with the old id. 0, or a status.
uint32_t personal_key_move(uint32_t from_taid, uint32_t to_taid);
// False when the personal key has relations a move would not carry along (hunt groups, a pick-up
// group, a multiple-line group) or cannot be read: it then stays where it is.
bool personal_key_movable(uint32_t taid);

// Follows a parallel ring from the terminal `eg` (read by the caller) to its software main
// terminal (type 24), at most five steps, when the terminal is a parallel part (part index '1'
// or any part other than '0' when `any_part`); eg then holds the terminal reached. 0, or 11.
uint32_t ring_main_get(uint8_t eg[kEg], bool any_part);

// A personal key read back without a stored preference (terminal creation leaves it 0) is
// written with the factory preference of own keys, or with none when the image has none.
inline void preference_fill(vs_tainfo2_t& key) {
  if (key.gtaattr.vorzug >= VS_VORZUG_KEIN && key.gtaattr.vorzug <= VS_VORZUG_GK) return;
  const uint8_t image = kfgr_default_u8(3561);
  key.gtaattr.vorzug = image >= 1 && image <= 4 ? static_cast<vs_vorzug_t>(image) : VS_VORZUG_KEIN;
}

// The in-memory number tables know the numbers of line keys. A routine that changes team numbers
// declares one of these before its transaction: when the routine ends without having called
// done(), the tables are brought back in line with the database for every number it touched.
class NumberTableSync {
 public:
  NumberTableSync() = default;
  NumberTableSync(const NumberTableSync&) = delete;
  NumberTableSync& operator=(const NumberTableSync&) = delete;
  ~NumberTableSync();
  void touch(const char number[4]);
  void done() { done_ = true; }

 private:
  std::vector<std::array<char, 5>> numbers_;
  bool done_ = false;
};

// Compares 4-character call numbers.
inline bool same_number(const char a[4], const char b[4]) { return std::strncmp(a, b, 4) == 0; }

}  // namespace kfgr::teams
