// Test hooks of the event log.
#pragma once

#include <cstdint>
#include <functional>

namespace platform::eventlog::testing {

// Puts a fresh in-memory log (stamped by `now`, or the real clock when null) in place of the
// process's log.
void use_memory_log(uint32_t (*now)() = nullptr);

// Restores the system log (and drops the read hook).
void reset_eventlog_state();

// The stages of a read of the system log's copy: its live file opened and held, before the
// older generation is read; the older generation read, before the live file is.
enum class ReadStage { LiveFileHeld,
                       OlderGenerationRead };

// Runs `at` at each stage while the system log's copy is read back (null: nothing).
void set_read_hook(std::function<void(ReadStage)> at);

}  // namespace platform::eventlog::testing
