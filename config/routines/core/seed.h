// The seed builder of a new configuration database.
#pragma once

#include <cstdint>

namespace kfgr {

struct SeedContext {
  uint32_t country;
  uint32_t language;
  const char* base_number;  // up to 4 characters
  uint32_t system_type;
  uint32_t records = 0;           // out: records written
  const char* failed_step = nullptr;  // out: the step that failed
};

// Writes the initial records in one transaction. Returns 0, or the view result of the first
// failing write; then none of the initial records stays and `records` is 0 (the caller reports it).
uint32_t seed_build(SeedContext& s);

}  // namespace kfgr
