// State of the current system shared inside the utilities library: the session lock, which
// also serialises the permission cache, and the release of every held system.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "platform/com/types.h"

namespace frvtools::detail {

// The process's session lock (recursive). Held only while references are taken or caches
// are read and written; nothing is called on a system or server while it is held.
std::recursive_mutex& session_lock();

// Releases the set system and every entry of the calling thread's stack (the close of all
// connections and library shutdown).
void release_current_systems();

// The backup-file lock (recursive) and the map it guards: backup file path (compared byte by
// byte) -> the temporary system made for it. Where both locks are held, this one comes first.
std::recursive_mutex& backup_file_lock();
std::map<std::string, platform::com::GUID>& backup_files();

// Forgets the permissions asked from every system (disconnecting, closing all connections):
// the next question asks the telephone system again.
void clear_permission_cache();

}  // namespace frvtools::detail
