// The shell's file time: 100-ns ticks since 1601-01-01 00:00 UTC, split in two 32-bit words.
// One declaration for every header of the library that stores it.
#pragma once

#include <cstdint>

struct FILETIME {
  uint32_t dwLowDateTime;
  uint32_t dwHighDateTime;
};
static_assert(sizeof(FILETIME) == 8);
