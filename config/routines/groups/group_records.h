// Record access shared by the hunt-group, pick-up-group and group-barring routines.
#pragma once

#include <cstdint>
#include <cstring>

#include "kfgr/kfgr.h"
#include "kfgr/transaction.h"

namespace kfgr::groups {

// A call number of at most `max` characters taken from a fixed-width interface field,
// terminated, zero-padded to the 9 characters of a number key.
struct Number {
  char text[10] = {};
  Number() = default;
  Number(const char* field, size_t max) {
    if (field) std::memcpy(text, field, strnlen(field, max < 9 ? max : 9));
  }
  bool empty() const { return text[0] == 0; }
  size_t size() const { return strnlen(text, 9); }
  bool operator==(const Number& o) const { return std::strncmp(text, o.text, 9) == 0; }
};

// Key image {digit-evaluation group, 9 characters} of a number.
struct NumberKey {
  uint8_t bytes[10] = {};
  NumberKey(uint8_t group, const Number& n) {
    bytes[0] = group;
    std::memcpy(bytes + 1, n.text, 9);
  }
};

// Switches a system feature without dependent features on or off: 0, or 11 when a view fails.
uint32_t feature_switch(uint16_t feature, bool on);
// 1 when the system feature is on, 0 when off, 2 when it cannot be read.
uint32_t feature_state(uint16_t feature);

// The telephone-book name of the number key {1, number} (16 characters, terminated): 0 found,
// 1 none, or the view result.
uint32_t number_name(const Number& number, char name[17]);

// Status of a numbering-plan answer for a number that must be free (1): 0 invalid request gives
// 12, 2 exists 18, 3 too short 108, 4 leads to over-dialling 107, anything else 11.
uint32_t plan_status(uint32_t answer);

}  // namespace kfgr::groups
