// "Collect systems...": finds telephone systems on the local network by one UDP broadcast and
// adds a catalogue entry (an Ethernet system) for every new system that answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "systems/interfaces.h"
#include "ui/types.h"

namespace frvtop {

// The UDP port the systems listen on, unless HKCU <root>\NUV\CollectSystems "Port" names another.
inline constexpr uint16_t kLanSearchDefaultPort = 31111;
uint16_t LanSearchPort();

// How long and how much one search may take. Waits run on the host's clock; `poll_ms` is the
// real time the socket is watched before each step of `step_ms` on that clock.
struct LanSearchLimits {
  int reply_wait_ms = 4000;   // quiet time that ends the pass
  int pause_ms = 1000;        // pause after the pass
  int total_ms = 30000;       // the whole search
  size_t max_entries = 64;    // new catalogue entries per search
  int step_ms = 200;
  int poll_ms = 20;
};

// The system name a reply carries: the text after an optional leading "SystemID=", without
// control characters and trailing blanks, cut to 63 characters (UTF-16 for the catalogue).
// Nothing for a reply that carries no name or exceeds 4096 bytes.
std::optional<std::u16string> ParseLanReply(std::string_view reply);

// One search over `address` (dotted IPv4) on `port`: adds the systems that answer to group
// `group` of `store` and saves the catalogue once. Replies from an address already in the
// group (or already answered) are skipped. `created` is told each new system's id after the
// save. Socket failures and an invalid address raise a ComError E_FAIL, catalogue failures
// their own error; entries made before are kept (and saved).
void SearchLan(systems::ISystemStore* store, const platform::com::GUID& group, const std::string& address,
               uint16_t port, const std::function<void(const platform::com::GUID&)>& created,
               const LanSearchLimits& limits = {});

// The command: the collect-systems dialog (263), then the search on the configured port with a
// wait cursor.
void CollectSystems(platform::ui::Handle window, systems::ISystemStore* store, const platform::com::GUID& group,
                    const std::function<void(const platform::com::GUID&)>& created);

}  // namespace frvtop
