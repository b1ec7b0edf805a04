// Test hooks of the event logger.
#pragma once

#include <cstdint>
#include <string>

namespace frvjournal::testing {

// Replaces the clock (seconds since 1970 UTC) used for record times and file months.
void set_clock(uint32_t (*now)());

// Replaces the computer and user names written into records.
void set_identity(std::string computer, std::string user);

// Restores the real clock and names.
void reset_journal_state();

}  // namespace frvjournal::testing
