// Test hooks of the service API server.
#pragma once

namespace telvo::testing {

// Releases every loaded hook and sets the count of service objects to zero.
void reset_telvo_state();

}  // namespace telvo::testing
