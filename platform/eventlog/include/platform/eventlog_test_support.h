// Test hooks of the event log.
#pragma once

#include <cstdint>

namespace platform::eventlog::testing {

// Puts a fresh in-memory log (stamped by `now`, or the real clock when null) in place of the
// process's log.
void use_memory_log(uint32_t (*now)() = nullptr);

// Restores the system log.
void reset_eventlog_state();

}  // namespace platform::eventlog::testing
