// Test hooks of the utilities library.
#pragma once

namespace frvtools::testing {

// Forgets the options read or set in this process: the next FrvGetOptions reads the registry
// again, as a new process would.
void reset_options_cache();

// Releases the set system and the calling thread's stack of pushed systems.
void reset_current_systems();

// Forgets the permissions asked from every system.
void reset_permission_cache();

// Forgets the codec names fetched from every system.
void reset_codec_cache();

}  // namespace frvtools::testing
