// Shared parts of the IP telephony routines: SIP providers and accounts, H.323 domains, codec
// settings and the SIP bandwidth. Providers and domains are trunk groups whose channels are IP
// trunks on controller ports 187 to 240.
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

// ---- IP channels: IP-trunk records on controller ports 187 to 240 --------------------------
// A port is free for a channel when its port record has type 0 or no IP-trunk record exists for
// it. 0, or 11 when a port record cannot be read.
uint32_t ip_port_free(uint8_t frame, uint8_t slot, uint8_t port, bool* free);
uint32_t ip_free_port_count(uint8_t frame, uint8_t slot, uint32_t* count);
// The first free port from 187 upwards; `none` when there is none.
uint32_t ip_first_free_port(uint8_t frame, uint8_t slot, uint8_t* port, uint32_t none);
// The first of 241 + 30 k (k = 0 .. last_k) that no IP-trunk record bears; 0 when none.
uint16_t ip_trunk_nr_free(uint32_t last_k);

// One channel to create: the port settings written to the first free port, and the IP-trunk
// record (addresses, UDP ports, bandwidth, codec and line kind filled by the caller; the trunk
// number and the port key are filled here).
struct IpChannel {
  uint8_t frame = 0, slot = 0;
  uint8_t trunk_group_nr = 0;
  uint32_t last_k = 333;  // trunk numbers 241 + 30 k up to this k
  uint32_t none = 0;      // status when no port or no trunk number is free
  uint8_t port_type = 0, layer_12 = 1, prot_std = 0, term_end_id = 0, konfig = 1, layer_3 = 1;
  bool set_prot_zusatz = false;
  uint8_t prot_zusatz = 0;
  const char* euro = nullptr;  // 28 characters written to the port, or null to leave it
  uint8_t trunk[kIpTrunkSize] = {};
  uint8_t port = 0;  // out: the port taken
};
// Configures the first free port, creates its IP trunk, clears the port's service request and
// links the IP trunk to the trunk group. 0, `none`, or 11 for a failing view.
uint32_t ip_channel_create(IpChannel& c);

// Removes every IP trunk of a trunk group: the port's service request set, the IP trunk
// unlinked and deleted, the port type back to 0. 0 (also when the trunk group has none), 11 when
// the list cannot be read, kChannelNotRemoved when a port step fails.
constexpr uint32_t kChannelNotRemoved = 0xFFFF;
uint32_t ip_channels_remove(uint32_t trunk_id);

// ---- H.323 domains and their gatekeeper entries -----------------------------------------
constexpr size_t kDomainSize = DBX__R30201_H323_DOM_SERVER_SIZE;
constexpr size_t kEntrySize = DBX__R30501_GK_TRANS_TAB_SIZE;
constexpr uint32_t kNoDomain = 281;

// Every gatekeeper entry of a domain (32-byte records, list order). 0, 281 when the domain is
// missing, 11 when the list cannot be read, 19 when it does not hold every entry.
uint32_t h323_domain_entries(uint32_t domain_id, std::vector<uint8_t>& list, uint32_t* count);
inline const uint8_t* entry_at(const std::vector<uint8_t>& list, uint32_t i) {
  return list.data() + sizeof(dbv_member_list_t) + kEntrySize * i;
}
// The subscriber's own number of an entry: the characters of its call number behind the
// domain prefix (at most 13, terminated).
void h323_entry_number(const uint8_t* entry, char out[14]);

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

// The first cookie of a trunk-group search over one kind and module: {1 (start), kind, module
// id} in the family's cookie block of at least 12 bytes.
inline vs_cookie_t search_cookie_begin(uint8_t* block, size_t size, uint32_t kind, uint32_t module_id) {
  std::memset(block, 0, size);
  platform::put_u32(block, 0, 1);
  platform::put_u32(block, 4, kind);
  platform::put_u32(block, 8, module_id);
  vs_cookie_t c{};
  c.cookie.cookie_len = 12;
  c.cookie.cookie_val = reinterpret_cast<char*>(block);
  return c;
}

// Where a search stands: {first (1 = start), kind, scope id (module, provider or domain), then
// the family's key bytes after which the walk goes on}, kept in the family's cookie block.
struct SearchCursor {
  bool first = true;
  uint32_t kind = 0;
  uint32_t scope = 0;
  uint8_t after[16] = {};
};

// Reads a cookie of the family's block size, or of 12 bytes when `short_first` (the first cookie
// of search_cookie_begin); false when it is missing or of another length.
inline bool search_cookie_read(const vs_cookie_t& c, size_t size, SearchCursor& cur, bool short_first = false) {
  size_t len = c.cookie.cookie_len;
  if (!c.cookie.cookie_val || size < 12 || size > 12 + sizeof(cur.after) ||
      (len != size && !(short_first && len == 12)))
    return false;
  uint8_t in[12 + sizeof(cur.after)] = {};
  std::memcpy(in, c.cookie.cookie_val, len);
  cur.first = platform::get_u32(in, 0) != 0;
  cur.kind = platform::get_u32(in, 4);
  cur.scope = platform::get_u32(in, 8);
  std::memcpy(cur.after, in + 12, sizeof(cur.after));
  return true;
}

// Writes the cursor into the family's block and answers the cookie naming it.
inline vs_cookie_t search_cookie_write(uint8_t* block, size_t size, const SearchCursor& cur) {
  std::memset(block, 0, size);
  platform::put_u32(block, 0, cur.first ? 1 : 0);
  platform::put_u32(block, 4, cur.kind);
  platform::put_u32(block, 8, cur.scope);
  std::memcpy(block + 12, cur.after, std::min(size - 12, sizeof(cur.after)));
  vs_cookie_t c{};
  c.cookie.cookie_len = static_cast<u_int>(size);
  c.cookie.cookie_val = reinterpret_cast<char*>(block);
  return c;
}

}  // namespace kfgr::ip
