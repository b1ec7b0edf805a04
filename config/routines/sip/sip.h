// Shared parts of the internal SIP routines: SIP users (software terminals with their SIP part),
// SIP user groups and the system-wide internal SIP settings.
#pragma once

#include <cstdint>
#include <cstring>

#include "later_data.h"

namespace kfgr::sip {

using namespace ::kfgr::later;

// The terminal type of a SIP user (a client that registers at the system itself, with no device
// of the MAC table) and the controller ports that take it.
constexpr uint32_t kSipUserType = VS_EGTYP_KEYTEL_SW;
constexpr uint32_t kSipUserPorts[] = {7, 8, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56};

// Length of a fixed character field that need not be terminated.
inline size_t text_len(const char* s, size_t width) { return strnlen(s, width); }
inline bool text_equal(const char* a, const char* b, size_t width) {
  const size_t n = text_len(a, width);
  return n == text_len(b, width) && std::memcmp(a, b, n) == 0;
}

// A system parameter of the service, or `fallback` when the system does not give it.
uint32_t sysparam(uint32_t number, uint32_t fallback);

// Reads a SIP user group; DBV_OK, DBV_NOT_FOUND or the view's result.
uint32_t group_read(uint32_t id, vs_sipusergroupinfo_t& g);

}  // namespace kfgr::sip
