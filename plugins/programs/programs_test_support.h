// For tests: the module-wide state of frvprograms back to its start (the interface count and the
// interface limit); the per-system containers are cleared by their own Clear.
#pragma once

namespace frvprograms {
void ResetProgramsState();
}  // namespace frvprograms
