// Test hooks of the service API server.
#pragma once

namespace telvo::testing {

// Releases every loaded hook and sets the count of service objects to zero.
void reset_telvo_state();

// The slot that last answered through a placeholder on this thread (0 none), and its reset.
unsigned last_not_served();
void clear_not_served();

}  // namespace telvo::testing
