// What the SIP telephone sheet and the SIP telephone wizard share: the texts of types and key
// modules, the types the system offers with their key modules, the SIP users offered for the
// lines, and the checks of the MAC address and the name.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <telvoidl/telvo.h>

#include "ui/data_exchange.h"
#include "ui/window.h"

namespace frvtools {
class TelvoSession;
}

namespace frvlan::sip {

// The type a telephone without Settings and Lines pages has.
inline constexpr uint32_t kSoftClient = 47;

std::string TypeText(uint32_t type);
std::string KeyModuleText(int module);
// A record's fixed text field, read up to `width` characters.
std::string Field(const char* text, size_t width);

// The key modules offered for each type; a type listed twice keeps the later list.
using KeyModules = std::map<uint32_t, std::vector<int>>;
// The SIP telephone types the system offers, in the order received, and their key modules, read
// in `session`. Throws a ComError; `modules` keeps what was read until then.
std::vector<uint32_t> ReadTypes(frvtools::TelvoSession& session, KeyModules& modules);

// An entry of the line lists: the user's id (null for the "none" entry) and its text.
struct SipUser {
  vs_id_t id{};
  std::string text;
};
// The "none" entry, then the SIP users the system offers for the lines of `phone` (null: a new
// telephone), in the order received. A service error is shown; the list keeps what it holds.
std::vector<SipUser> ReadUsers(const vs_id_t& phone);

// The checks of a page being left: the MAC text (when not empty) first, then the name; a
// failure is shown, the focus put on the field and the exchange failed.
void CheckMacAndName(platform::ui::Window& page, platform::ui::DataExchange& dx, int mac_id, const std::string& mac,
                     int name_id, const std::string& name);

}  // namespace frvlan::sip
