// Record access of the routines that no single view of recaccess answers, built from the public
// views only, and the key image of a call number as the number views take it. Every function
// uses the library's client block and returns a view result word.
#pragma once

#include <cstdint>
#include <cstring>

#include "dbv/wire.h"

namespace kfgr::rec {

// Key image {digit-evaluation group, 9 characters} of a call number (`DBX__C09201_RNR`).
struct RnrKey {
  uint8_t bytes[10];
  RnrKey(uint8_t group, const char number[9]) {
    bytes[0] = group;
    std::memcpy(bytes + 1, number, 9);
  }
};

// The lowest free id of a kind (its 8-byte record {id, kind}); 1 when the kind has none.
uint32_t first_freie_nummer(uint8_t kind, void* image);

// Deletes a number record; refused (5) while connection configurations or multiple subscriber
// numbers still hang on it, since the plain delete would leave them behind without their number.
uint32_t del_rnr(uint8_t group, const char number[9]);

}  // namespace kfgr::rec
