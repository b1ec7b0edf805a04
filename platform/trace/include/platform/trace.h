// Trace channels: each module registers a named channel and writes leveled records
// (1 errors ... 3 details). Tracing is off unless the environment turns it on:
//   FRV_TRACE="channel:level,other:level" (or "*:level" for every channel)
//   FRV_TRACE_FILE=<path> appends there instead of stderr.
// Traces never carry secrets; callers pass no passwords or keys.
#pragma once

#include <cstdarg>

namespace platform {

using TraceChannel = int;

// Registers `name` and returns its channel; the same name gives the same channel.
TraceChannel trace_register(const char* name);

// True when `level` is on for `channel`; guards costly trace arguments.
bool trace_enabled(TraceChannel channel, int level);

// Writes one record when the level is on: "<channel> <level> <text>\n".
void trace(TraceChannel channel, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Re-reads the environment settings (tests change them at run time).
void trace_reload_settings();

}  // namespace platform
