// Shared parts of the external-line routines: what a module type offers for lines, the line-type
// rules and the record access of B channels, D channels, ports and layer-2 services.
#pragma once

#include "trunk.h"

namespace kfgr::trunk::line {

constexpr uint32_t kNoSuperior = 16;
constexpr uint32_t kMismatch = 17;
constexpr uint32_t kNotExecuted = 25;
constexpr uint32_t kNoPorts = 31;

using Line = uint8_t[DBX__R02401_EXTLTG_BKANAL_SIZE];
using Port = uint8_t[DBX__R01301_ANSCHLUSS_SIZE];
using Module = uint8_t[DBX__R01201_BAUGRUPPE_SIZE];
using L2 = uint8_t[DBX__R02101_L2_SERVICES_SIZE];

enum class Kind { none, analogue, s0, s2m };

// Ports, channel limit, B channels per line and channel kind of a module type.
struct Capacity {
  uint32_t ports = 0;
  uint32_t channel_limit = 0;
  uint32_t channels = 0;
  Kind kind = Kind::none;
};
inline Capacity capacity(uint32_t module_type) {
  switch (module_type) {
    case 14: case 30: return {1, 30, 1, Kind::s2m};
    case 15: return {2, 30, 1, Kind::s2m};
    case 16: return {4, 30, 1, Kind::s2m};
    case 6: return {2, 1, 1, Kind::analogue};
    case 5: case 33: return {4, 1, 1, Kind::analogue};
    case 37: case 34: return {8, 1, 1, Kind::analogue};
    case 7: case 12: return {4, 2, 2, Kind::s0};
    case 9: case 36: case 31: return {8, 2, 2, Kind::s0};
    default: return {};
  }
}

inline bool is_analogue_module(uint32_t t) { return t == 5 || t == 6 || t == 33 || t == 34 || t == 37; }
inline bool is_s2m_module(uint32_t t) { return t == 14 || t == 15 || t == 16 || t == 30; }
inline bool is_subscriber_s0(uint32_t t) { return t == 7 || t == 9; }
inline bool is_mixed_s0(uint32_t t) { return t == 31 || t == 36; }
// Trunk modules: analogue, S0 exchange (12) and S2M.
inline bool is_trunk_module(uint32_t t) { return is_analogue_module(t) || t == 12 || is_s2m_module(t); }

// The type a trunk group stores for a line type.
inline uint8_t base_type(uint32_t type) {
  return static_cast<uint8_t>(type == VS_XLTGTYP_S0FV_S || type == VS_XLTGTYP_S0FV_M ? uint32_t{VS_XLTGTYP_S0FV} : type);
}
inline bool is_s0_type(uint32_t type) {
  return type == VS_XLTGTYP_S0AS || type == VS_XLTGTYP_S0FV || type == VS_XLTGTYP_S0MSN ||
         type == VS_XLTGTYP_S0FV_S || type == VS_XLTGTYP_S0FV_M;
}

// Module compatibility of a new line (module m, line type t) with the module k of the trunk
// group's first line (0: the group has no line).
inline bool module_fits(uint32_t m, uint32_t k, uint32_t t) {
  if (is_trunk_module(m)) return !is_subscriber_s0(k) && !(is_mixed_s0(k) && t == VS_XLTGTYP_S0FV_S);
  if (is_subscriber_s0(m)) return k == 0 || is_subscriber_s0(k) || (is_mixed_s0(k) && t == VS_XLTGTYP_S0FV_M);
  if (is_mixed_s0(m)) {
    if (t == VS_XLTGTYP_S0FV_S || t == VS_XLTGTYP_S0AS) return !is_subscriber_s0(k);
    return k == 0 || is_subscriber_s0(k) || is_mixed_s0(k);
  }
  return false;
}

// Factory values the lines take (the default image's line and layer-2 cells).
namespace factory {
constexpr uint8_t kBerSummeAmt = 1;
constexpr uint8_t kAnalogWahlverf = 1;  // tone dialling
constexpr uint8_t kErkenneHoerton = 0;
constexpr uint8_t kRelation = 2;        // user side
constexpr uint8_t kConfigure = 1;       // point to point
constexpr uint8_t kInterfaceSlave = 2;
constexpr uint8_t kInterfaceMaster = 1;
constexpr uint8_t kS2mType = 1;
}  // namespace factory

inline uint32_t read_module(uint8_t frame, uint8_t slot, uint8_t* m) {
  uint8_t key[2] = {frame, slot};
  return dbv012__01_get_baugruppe(key, m, client());
}
inline uint32_t read_module_by_id(uint32_t id, uint8_t* m) { return dbv012__01_get_baugruppe_by_id(&id, m, client()); }
inline uint32_t read_port(const uint8_t key[3], uint8_t* p) { return dbv013__01_get_anschluss(key, p, client()); }
inline uint32_t write_port(const uint8_t* p) {
  return dbv013__01_set_anschluss(p + DBX__A01301_RAHMENNR_OFFSET, p, client());
}
inline uint32_t read_l2(const uint8_t key[3], uint8_t* l2) {
  uint8_t k[4] = {key[0], key[1], key[2], kL2ServiceId};
  return dbv021__01_get_l2_services(k, l2, client());
}
inline uint32_t write_l2(const uint8_t* l2) {
  return dbv021__01_set_l2_services(l2 + DBX__A02101_RAHMENNR_OFFSET, l2, client());
}
inline uint32_t read_line(const uint8_t reac[4], uint8_t* l) { return dbv024__01_get_extltg_bkanal(reac, l, client()); }
inline uint32_t read_line_by_id(uint32_t id, uint8_t* l) { return dbv024__04_get_extltg_by_id(&id, l, client()); }
inline const uint8_t* reac_of(const uint8_t* l) { return l + DBX__A02401_RAHMENNR_OFFSET; }
inline uint8_t m_type(const uint8_t* m) { return m[DBX__A01201_TYP_OFFSET]; }
inline uint32_t m_id(const uint8_t* m) { return get_u32(m, DBX__A01201_ID_OFFSET); }

// The keys {frame, slot, port, channel} of the lines on a port (at most 30). View result.
uint32_t port_lines(const uint8_t key[3], std::vector<uint8_t>& list, uint32_t* count);
// The trunk group a B channel is linked to: 0 with *linked, or the view result.
uint32_t line_trunk(const uint8_t reac[4], uint8_t* trunk, bool* linked);

}  // namespace kfgr::trunk::line
