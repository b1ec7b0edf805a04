// The registry keys of the service API server, below the installation's root.
#pragma once

#include <string>

#include "platform/registry/registry.h"

namespace telvo {

// HKLM: hook classes as value names (CLSIDs in braces).
inline const std::string kHooksKey = std::string(platform::registry::kRoot) + "\\TELVO\\Hooks";
// HKCU: host names (REG_SZ values) of soft-kernel systems.
inline const std::string kSfkHostsKey = std::string(platform::registry::kRoot) + "\\TELVO\\SfkHosts";
// HKCU: registry streams; the cache's names are stream "Cache", value "tlnname".
inline const std::string kStreamsKey = std::string(platform::registry::kRoot) + "\\TELVO\\Streams";

}  // namespace telvo
