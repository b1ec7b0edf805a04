// Shared parts of the network routines: IP devices (the MAC translation table), network
// components (IP servers), the DHCP and TFTP server entries and the system limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../hardware/hw.h"
#include "kfgr/kfgr_vs.h"

namespace kfgr::net {

using namespace ::kfgr::hw;

// Default-image cells of the network family (zero until the image holds them).
namespace image {
constexpr size_t kDhcpName = 11800;      // 32 characters
constexpr size_t kDhcpActive = 11832;    // 1 byte
constexpr size_t kTftpName = 11840;      // 32 characters
constexpr size_t kTftpActive = 11872;    // 1 byte
constexpr size_t kTftpMaxTrans = 11873;  // 1 byte
constexpr size_t kVoipCodec = 11876;     // 1 byte, vs_voipcodec_t
constexpr size_t kVoipPacket = 11878;    // 16 bits, ms
constexpr size_t kMacPrefix = 11880;     // 3 bytes: the maker's MAC prefix of new IP terminals
}  // namespace image

// The default image's bytes at an offset (zeros when there is no image).
void image_bytes(size_t offset, void* out, size_t size);

// The name of an IP-server record as the routines show it, in `out` (`size` bytes, not
// terminated when it fills them): the stored one; a connection stored without a name (made
// before connections were named) shows the name of its controller's position.
void shown_name(const uint8_t* server, char* out, size_t size);

// Address text of four stored bytes ("0.0.0.0" for zeros); false when it cannot be made.
bool ip_text(vs_ipaddr_t& out, const uint8_t bytes[4]);
// Four bytes of an address text; 0, or the converter's code (164).
uint32_t ip_bytes(const vs_ipaddr_t& text, uint8_t bytes[4]);
// Six bytes of a MAC text; 0, or the converter's code (148).
uint32_t mac_bytes(const vs_macaddr_t& text, uint8_t bytes[6]);
// MAC text of six stored bytes.
bool mac_text(vs_macaddr_t& out, const uint8_t bytes[6]);

// Ids of the TFTP servers in key order (at most 18): the list kfgr__vs_tftpidlist_get answers.
uint32_t tftp_ids(uint32_t* out, uint32_t room);
// The VoIP record of the controller at frame and slot; the view result.
inline uint32_t read_voip(uint8_t frame, uint8_t slot, uint8_t* out) {
  uint8_t key[2] = {frame, slot};
  return dbv034__08_get_sbg_zusatz_voip(key, out, client());
}

}  // namespace kfgr::net
