// State of the current system shared inside the utilities library: the session lock, which
// also serialises the permission cache, and the release of every held system.
#pragma once

#include <mutex>

namespace frvtools::detail {

// The process's session lock (recursive). Held only while references are taken or caches
// are read and written; nothing is called on a system or server while it is held.
std::recursive_mutex& session_lock();

// Releases the set system and every entry of the calling thread's stack (the close of all
// connections and library shutdown).
void release_current_systems();

}  // namespace frvtools::detail
