// Shared parts of the IP telephony routines: SIP providers and accounts, codec settings and the
// SIP bandwidth. Providers are trunk groups whose channels are IP trunks on controller ports
// 187 to 240.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../trunks/trunk.h"

namespace kfgr::ip {

using namespace ::kfgr::trunk;

constexpr uint32_t kNotImplemented = 35;
constexpr size_t kIpTrunkSize = DBX__R30001_IP_TRUNK_SIZE;
constexpr size_t kPortSize = DBX__R01301_ANSCHLUSS_SIZE;
constexpr size_t kModuleSize = DBX__R01201_BAUGRUPPE_SIZE;
constexpr size_t kProviderSize = DBX__R38001_SIP_PROVIDER_SIZE;
constexpr size_t kAccountSize = DBX__R38101_SIP_ACCOUNT_SIZE;
constexpr size_t kRuleSize = DBX__R38201_SIP_OUTG_RULE_SIZE;
constexpr uint8_t kFirstIpPort = 187;
constexpr uint8_t kLastIpPort = 240;
constexpr uint8_t kLineKindSip = 13;
constexpr uint8_t kLineKindH323 = 8;
constexpr uint8_t kPortTypeSip = 25;

// Factory codec values: codec, packet time per codec (index = codec), VAD, obligatory.
constexpr uint8_t kFactoryCodec = VS_VOIPCODEC_G711;
constexpr uint16_t kFactoryPacket[5] = {0, 20, 60, 60, 60};
constexpr uint8_t kFactoryVad = 0;

// Bit rate of one connection in bit/s; 0 for a combination without a rate.
uint32_t bitrate(uint32_t codec, uint32_t packet);
// Packet time allowed for the codec (1 to 4).
bool packet_allowed(uint32_t codec, int32_t packet);
// Codec record check: context (exactly `only_context` when not 0, else 1 to 5), codec with its
// packet time, vad and oblig 0 to 2.
bool codec_valid(const vs_codecinfo_t& c, uint32_t only_context);
// The factory values of a context with id 0.
vs_codecinfo_t codec_factory(vs_codeccontext_t context);

// IP trunks of a trunk group (3-byte port keys); the view result.
uint32_t trunk_ip_trunks(uint32_t trunk_id, std::vector<uint8_t>& list, uint32_t* count);

// Every IP-trunk record in key order, calling f(record) for each; stops early when f returns
// false. The view result of a failing download (DBV_NOT_FOUND at the end is not a failure).
template <class F>
uint32_t for_each_ip_trunk(F f) {
  std::vector<uint8_t> list(sizeof(dbv_list_t) + 10 * kIpTrunkSize);
  uint8_t after[3] = {};
  for (int mode = 0;; mode = 1) {
    std::fill(list.begin(), list.end(), 0);
    put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
    uint32_t res = dbv300__01_dld_ip_trunk(after, list.data(), 10, mode, client());
    if (res == DBV_NOT_FOUND) return DBV_OK;
    if (res != DBV_OK) return res;
    uint32_t n = std::min<uint32_t>(get_u32(list.data(), 4), 10);
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* rec = list.data() + sizeof(dbv_list_t) + i * kIpTrunkSize;
      std::memcpy(after, rec + DBX__A30001_RAHMENNR_OFFSET, 3);
      if (!f(rec)) return DBV_OK;
    }
    if (n < 10) return DBV_OK;
  }
}

// Copies a fixed-width interface text into a record field of `width` bytes (cut to width - 1,
// terminated), and back (at most `out_size` characters, the rest cleared).
inline void text_put(uint8_t* field, size_t width, const char* in, size_t in_size) {
  std::memset(field, 0, width);
  std::memcpy(field, in, std::min(strnlen(in, in_size), width - 1));
}
inline void text_get(char* out, size_t out_size, const uint8_t* field, size_t width) {
  std::memset(out, 0, out_size);
  const char* f = reinterpret_cast<const char*>(field);
  std::memcpy(out, f, std::min(strnlen(f, width), out_size));
}

// Cookie of the searches: a byte image the routine owns, copied into the value.
struct Cookie {
  uint8_t bytes[20] = {};
};

}  // namespace kfgr::ip
