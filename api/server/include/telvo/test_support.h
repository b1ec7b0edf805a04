// Test hooks of the service API server.
#pragma once

#include <cstddef>

namespace telvo::testing {

// Releases every loaded hook and sets the count of service objects to zero.
void reset_telvo_state();

// Frees the offline session lock with its default timing, sets the process's offline session
// count to zero and restores the calls below the offline class (part of reset_telvo_state).
void reset_offline_sessions();

// The slot that last answered through a placeholder on this thread (0 none), and its reset.
unsigned last_not_served();
void clear_not_served();

// How many decoded RPC results the online operations released on this thread.
size_t freed_rpc_results();

// Task-memory allocations of the server on this thread: count_task_allocs starts counting,
// task_allocs tells how many were made, fail_task_alloc_at(n) starts counting and makes the
// allocation with index n fail (SIZE_MAX: none).
void count_task_allocs();
size_t task_allocs();
void fail_task_alloc_at(size_t n);

}  // namespace telvo::testing
