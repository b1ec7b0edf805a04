// Key layouts of the hardware types and the key-number rules.
#include <array>
#include <initializer_list>
#include <utility>

#include "kfgr/keys.h"

namespace {

using Range = std::pair<uint8_t, uint8_t>;

// Appends the numbers of the ranges (inclusive) to the table.
void append(std::array<uint8_t, 256>& table, uint32_t& count, std::initializer_list<Range> ranges) {
  // The counter is wider than the bounds, so even a range up to 255 would end; entries past the
  // table's 256 are dropped.
  for (auto [from, to] : ranges)
    for (uint32_t n = from; n <= to && count < table.size(); ++n) table[count++] = static_cast<uint8_t>(n);
}

bool keys_layout_in(uint32_t v, std::initializer_list<uint32_t> set) {
  for (uint32_t x : set)
    if (x == v) return true;
  return false;
}

bool in_ranges(uint32_t v, std::initializer_list<Range> ranges) {
  for (auto [from, to] : ranges)
    if (v >= from && v <= to) return true;
  return false;
}

// Adds the keys of one level of a hardware type; false when the type has no such level.
bool level_keys(std::array<uint8_t, 256>& t, uint32_t& n, uint32_t hw, uint32_t option, uint32_t level) {
  const bool modules36 = keys_layout_in(hw, {24, 27}) || (keys_layout_in(hw, {25, 28}) && (option & 0x2000));
  // The order of the ranges is the order of the places: on type 4, place 0 is key 1 and place 1 is
  // key 5.
  if (level == 0) {
    if (hw == 1) append(t, n, {{1, 4}});
    else if (keys_layout_in(hw, {2, 3, 7, 10}))
      append(t, n, {{1, 10}});
    else if (keys_layout_in(hw, {4, 22, 23, 26}))
      append(t, n, {{1, 1}, {5, 9}});
    else if (keys_layout_in(hw, {5, 11, 24, 27}))
      append(t, n, {{1, 3}, {5, 9}});
    else if (keys_layout_in(hw, {6, 9, 12, 17, 18, 21, 25, 28}))
      append(t, n, {{1, 9}});
    else if (keys_layout_in(hw, {15, 16, 20}))
      append(t, n, {{1, 1}});
    else return false;
    return true;
  }
  if (level > 3) return false;
  if (hw == 3) {
    if (level != 1) return false;
    append(t, n, {{11, 39}, {139, 167}});
  } else if (keys_layout_in(hw, {6, 9})) {
    // Each level takes the next ten numbers of three blocks: level 2 gives 21-30, 149-158 and
    // 213-222, which the label strip shows as three columns.
    const uint8_t k = static_cast<uint8_t>(level - 1);
    append(t, n, {{uint8_t(11 + 10 * k), uint8_t(20 + 10 * k)},
                  {uint8_t(139 + 10 * k), uint8_t(148 + 10 * k)},
                  {uint8_t(203 + 10 * k), uint8_t(212 + 10 * k)}});
  } else if (keys_layout_in(hw, {12, 17, 18, 21})) {
    const uint8_t k = static_cast<uint8_t>(level - 1);
    append(t, n, {{uint8_t(11 + 10 * k), uint8_t(20 + 10 * k)}});
  } else if (modules36) {
    // Each level has 36 keys, in place order rather than numeric order: on level 2, keys 100-105
    // come last, at places 30 to 35.
    if (level == 1) append(t, n, {{11, 46}});
    if (level == 2) append(t, n, {{47, 60}, {153, 158}, {213, 222}, {100, 105}});
    if (level == 3) append(t, n, {{203, 212}, {159, 168}, {223, 232}, {110, 115}});
  } else if (keys_layout_in(hw, {25, 28})) {
    // Each level has 60 keys, 20 to a column. Level 3 joins two runs of ten per column, so place
    // 10 is key 65, in column 0, row 11.
    if (level == 1) append(t, n, {{11, 30}, {139, 158}, {203, 222}});
    if (level == 2) append(t, n, {{31, 50}, {159, 178}, {223, 242}});
    if (level == 3) append(t, n, {{51, 60}, {65, 74}, {179, 188}, {129, 138}, {243, 252}, {193, 202}});
  } else {
    return false;
  }
  return true;
}

// Both getters below fill this one table, so a returned layout holds only until the next call of
// either.
std::array<uint8_t, 256> g_layout;

}  // namespace

kfgr_tasten_layout_t kfgr_tasten_level_get(uint32_t hw_type, uint32_t option_bits, uint32_t level) {
  uint32_t n = 0;
  if (!level_keys(g_layout, n, hw_type, option_bits, level)) n = 0;
  return {n, g_layout.data()};
}

kfgr_tasten_layout_t kfgr_tasten_layout_get(uint32_t hw_type, uint32_t option_bits) {
  uint32_t n = 0;
  // Enabled levels follow each other without gaps: type 12 with bits 0x200 and 0x800 gives 1-9,
  // 11-20 and 31-40, 29 keys in all.
  if (level_keys(g_layout, n, hw_type, option_bits, 0))
    for (uint32_t level = 1; level <= 3; ++level)
      if (option_bits & (0x100u << level)) level_keys(g_layout, n, hw_type, option_bits, level);
  return {n, g_layout.data()};
}

uint32_t kfgr_taste_pos_valid(uint32_t hw, uint32_t n, uint32_t option_bits) {
  (void)option_bits;
  if (n > 255) return 0;
  // Type 3 alone may have keys from 128 up; on other types level_keys lists such numbers too, but
  // only the function-key check accepts them.
  if ((n & 0x80) && hw != 3) return 0;
  // On type 3 this folds the second column onto the first: 139 is checked as 11 and 167 as 39.
  const uint32_t m = n & 0x3F;
  if (hw == 1) return m >= 1 && m <= 4;
  if (keys_layout_in(hw, {2, 7, 10})) return m >= 1 && m <= 10;
  if (hw == 3) return m >= 1 && m <= 39;
  if (keys_layout_in(hw, {4, 22, 23, 26})) return in_ranges(m, {{1, 1}, {5, 9}});
  if (keys_layout_in(hw, {5, 11})) return in_ranges(m, {{1, 3}, {5, 9}});
  if (keys_layout_in(hw, {6, 9, 12, 17, 18, 21})) return in_ranges(m, {{1, 9}, {11, 40}});
  // From here the full number is compared; masked, 65 would pass as 1.
  if (keys_layout_in(hw, {24, 27})) return in_ranges(n, {{1, 3}, {5, 9}, {11, 60}});
  if (keys_layout_in(hw, {25, 28})) return in_ranges(n, {{1, 9}, {11, 60}});
  return 0;
}

uint32_t kfgr_ftaste_pos_valid(uint32_t hw, uint32_t n, uint32_t option_bits) {
  if (n > 255) return 0;
  // Upper numbers are not refused here: on type 6, 139 and 203 both reduce to 11 and are accepted.
  const uint32_t m = n & 0x3F;
  if (hw == 1) return in_ranges(m, {{1, 4}, {49, 52}});
  if (hw == 2) return in_ranges(m, {{1, 10}, {52, 53}});
  if (hw == 3) return in_ranges(m, {{1, 39}, {49, 53}});
  if (keys_layout_in(hw, {7, 10})) return in_ranges(m, {{1, 10}, {49, 50}});
  if (keys_layout_in(hw, {4, 22, 23, 26})) return in_ranges(m, {{1, 1}, {5, 9}});
  if (keys_layout_in(hw, {5, 11})) return in_ranges(m, {{1, 3}, {5, 9}});
  if (keys_layout_in(hw, {6, 9, 12, 17, 18, 21})) return in_ranges(m, {{1, 9}, {11, 40}});
  if (keys_layout_in(hw, {24, 27}))
    return in_ranges(n, {{1, 3}, {5, 9}, {11, 60}, {100, 105}, {110, 115}, {153, 168}, {203, 232}});
  // Only the module variant is taken from the option bits, so a number on a level that is not
  // enabled still passes.
  if (keys_layout_in(hw, {25, 28})) {
    if (option_bits & 0x2000)
      return in_ranges(n, {{1, 9}, {11, 60}, {100, 105}, {110, 115}, {153, 168}, {203, 232}});
    return in_ranges(n, {{1, 9}, {11, 60}, {65, 74}, {129, 188}, {193, 252}});
  }
  return 0;
}
