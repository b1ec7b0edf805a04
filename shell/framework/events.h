// Event reporting of the framework's allocation and enumerator paths.
#pragma once

#include <cstddef>

namespace Ferovan::detail {

// The error event "function failed" with the function's name.
void ReportFunctionFailed(const char* function) noexcept;
// The out-of-memory event with the requested size.
void ReportOutOfMemory(size_t bytes) noexcept;

}  // namespace Ferovan::detail
