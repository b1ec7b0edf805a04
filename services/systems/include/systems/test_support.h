// Test seams of the system manager's catalogue.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/com/types.h"

namespace systems::testing {

// Forgets the catalogue and every process-wide flag (validation, load error), as after the
// module was loaded.
void ResetCatalogueState();

// Where the next safe writes fail: opening the temporary file, writing it (after half of the
// bytes), syncing it or renaming it over the target. None writes normally.
enum class WriteFault { None, Open, Write, Sync, Rename };
void SetWriteFault(WriteFault fault);

// Replaces the random id source (nullopt answers stand for a failing source); null restores it.
void SetIdSource(std::function<std::optional<platform::com::GUID>()> source);

// Replaces the millisecond tick of the hold-off after a failed logon; null restores the clock.
void SetTickSource(std::function<uint32_t()> source);

}  // namespace systems::testing
