// The IP pages of the module sheet: the controller's IP page, its application address, DNS, DHCP
// and TFTP servers, and the IP board page. Each page edits a record the sheet holds in place and
// leaves the writing to the sheet's apply.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <telvoidl/telvo.h>
#include <telvoidl/telvo_interfaces.h>

#include "network_connections.h"
#include "ui/data_exchange.h"
#include "ui/property_sheet.h"

namespace frvhardware {

inline bool IsIpBoardType(vs_bgtyp_t type) { return type == VS_BGTYP_WS_ETH1_1 || type == VS_BGTYP_LWG_ETH1_1; }

// What the pages need of the module sheet that holds them.
class ControllerSheet {
 public:
  // Writes every change of every page; false when the user declined the module reset. A
  // service failure is thrown as a ComError.
  virtual bool ApplyChanges() = 0;
  // The state of the general page's Voice over IP box: 0, 1, or 2 (indeterminate, also when the
  // general page has no window yet).
  virtual int VoipState() const = 0;
  // The next write asks for the module reset (online) / is followed by the restart notice.
  virtual void RequestReset() = 0;
  virtual void RequestRestart() = 0;

 protected:
  ~ControllerSheet() = default;
};

// The DHCP record's fields behind the name and state, which the generated record carries as
// opaque bytes (40 to 387).
struct DhcpRange {
  vs_ipaddr_t from{};
  vs_ipaddr_t to{};
};
inline constexpr int kDhcpSlots = 10;
struct DhcpFields {
  int32_t dhcpcap = 0;  // 1: lease time and ranges apply; -1 in a record widened from the oldest
  uint32_t leasetime = 0;
  uint32_t maxleasetime = 0;
  std::array<DhcpRange, kDhcpSlots> ranges{};
  vs_ipaddr_t startaddr{};
};
DhcpFields GetDhcpFields(const vs_dhcpinfo3_t& record);
void SetDhcpFields(vs_dhcpinfo3_t& record, const DhcpFields& fields);

// x < y for two dotted quads; false when either is not four numbers below 256.
bool IsIPAddressLess(const char* x, const char* y);
// True for a network mask whose set bits are contiguous from the top (and at least one is set).
bool IsContiguousMask(uint32_t mask);

// Service reads of the pages, each in a session of its own; a failure is thrown as a ComError.
// The controller's IP defaults: sbgipinfo3_default, sbgipinfo2_default or sbgipinfo_default,
// widened (ipcaps 0x3FF and no ports for the older ones).
vs_sbgipinfo3_t ReadIpDefaults();
// The DHCP defaults: dhcpinfo3_default, dhcpinfo2_default or dhcpinfo_default widened. False
// (record untouched) when the server has no ITelvo3.
bool ReadDhcpDefaults(vs_dhcpinfo3_t& record);
bool ReadTftpDefaults(vs_tftpinfo_t& record);

// The pages.
std::unique_ptr<platform::ui::PropertyPage> MakeIpPage(ControllerSheet& sheet, vs_sbgipinfo3_t& record);
std::unique_ptr<platform::ui::PropertyPage> MakeIpAppPage(ControllerSheet& sheet, vs_sbginfo4_t& controller);
std::unique_ptr<platform::ui::PropertyPage> MakeDnsPage(ControllerSheet& sheet, vs_sbginfo4_t& controller);
std::unique_ptr<platform::ui::PropertyPage> MakeDhcpPage(ControllerSheet& sheet, vs_dhcpinfo3_t& record,
                                                         const vs_sbginfo4_t& controller);
std::unique_ptr<platform::ui::PropertyPage> MakeTftpPage(ControllerSheet& sheet, vs_tftpinfo_t& record);
std::unique_ptr<platform::ui::PropertyPage> MakeIpBoardPage(ControllerSheet& sheet, vs_voipinfo_t& voipinfo);

// Helpers shared by the pages.
namespace pages {
// Reads address control `id` into `field` as "a.b.c.d". A blank control keeps an empty field
// empty; over a stored address it is refused (message, exchange fails), as is a mask that is not
// contiguous when `mask` is set.
void ExchangeAddress(platform::ui::Window& page, platform::ui::DataExchange& dx, int id, vs_ipaddr_t& field,
                     bool mask = false);
// Puts a stored address into control `id` (nothing for an empty text).
void ShowAddress(platform::ui::Window& page, int id, const vs_ipaddr_t& field);
std::string Bounded(const char* text, size_t n);
void SetBounded(char* out, size_t n, const std::string& text);
unsigned long TelvoVersionOr(unsigned long fallback, bool report);
// Context help of a page: control id -> help topic of `topic` (the page's help file).
using HelpMap = std::vector<std::pair<uint32_t, uint32_t>>;
bool ShowHelp(platform::ui::Window& page, int control, const char* topic, const HelpMap& map);
void WhatsThis(platform::ui::Handle window, platform::ui::Point screen, const char* topic, const HelpMap& map);
}  // namespace pages

}  // namespace frvhardware
