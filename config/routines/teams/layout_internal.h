// What the key-layout engine shares with the number keys and member removal: the free-key search
// and the planned key records.
#pragma once

#include <initializer_list>
#include <set>
#include <vector>

#include "teams_internal.h"

namespace kfgr::teams {

constexpr uint32_t kNoClass = 0xFF;
// Whether v is one of the values.
bool in(uint32_t v, std::initializer_list<uint32_t> set);
// Hardware class 0-8 of a hardware type, kNoClass when it has none.
uint32_t hw_class(uint32_t hw);
// Hardware types with eight keys, whose fourth key is reserved.
bool eight_key_type(uint32_t hw);
// Key positions that never take team keys.
bool position_reserved(uint32_t hw, uint32_t pos);
// The start of a key search past the reserved positions, by team kind and hardware type.
uint32_t start_shift(uint32_t kind, uint32_t hw, uint32_t a);
// The console mark of a terminal (0 when unreadable).
uint32_t console_mark(uint32_t egid);
// Free keys of a telephone: its key count less its key records beyond the first.
kfgr_result_t<uint32_t> free_key_count(const vs_eginfo2_t& eg);

// A planned team key: the key record to write (its function entries owned here) and, for a
// direct key of a manager/secretary or console team, the partner it is linked to.
struct Placed {
  vs_tainfo2_t info{};
  std::vector<vs_talminfo2_t> entries;
};

// State of one handler's key searches: the shift counter s and the start-shift flag f.
struct Search {
  uint32_t s = 0;
  bool f = false;
};

// The free-key search: from `start` (shifted past the reserved positions unless st.f is set)
// the first position whose key is empty or a function key the member's console mark allows,
// not claimed before in this run. found with the key in out and st.s grown by the steps made.
// With create an empty position gets its function key (commit mode); without, nothing is
// written. 0, or a status.
uint32_t free_taste_find(Search& st, uint32_t kind, uint32_t start, const vs_eginfo2_t& m, bool create,
                         std::set<uint32_t>& claimed, Placed& out, bool& found);

// Writes planned keys and links them to the team (types other than 0 and 9). 0, or a status;
// the caller's transaction takes back what was written on failure.
uint32_t team_taste_commit(uint32_t team_id, std::vector<Placed>& keys);

// Key label "prefix + name part": the other terminal's user name, else its number.
void label_with(char out[32], const char* prefix, const vs_eginfo2_t& other);
// Label of a team number key: its name, else the team-number prefix and the number.
void number_label(char out[32], const vs_teamrnrinfo_t& number);

}  // namespace kfgr::teams
