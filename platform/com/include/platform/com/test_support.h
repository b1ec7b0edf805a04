// Test hooks of the component runtime.
#pragma once

#include <cstddef>

namespace platform::com::testing {

// Forgets the modules loaded by path (the next creation loads them again) and the calling
// thread's error object, and ends allocation failures. Class tables of linked modules stay
// registered; a test removes its own with unregister_classes.
void reset_com_state();

// Makes the next `count` CoTaskMemAlloc calls fail (null), to reach out-of-memory paths.
void fail_next_task_allocs(size_t count);

// Lets `successes` CoTaskMemAlloc calls through and makes the one after them fail (the Nth
// allocation of a call fails with successes = N - 1).
void fail_task_alloc_after(size_t successes);

}  // namespace platform::com::testing
