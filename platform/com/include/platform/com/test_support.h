// Test hooks of the component runtime.
#pragma once

#include <cstddef>

namespace platform::com::testing {

// Forgets every registered class table, every loaded module and the calling thread's error
// object, and ends allocation failures.
void reset_com_state();

// Makes the next `count` CoTaskMemAlloc calls fail (null), to reach out-of-memory paths.
void fail_next_task_allocs(size_t count);

}  // namespace platform::com::testing
