// The record fields and system parameters that the SIP user and user-group dialogs and wizards
// read and write alike.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include <telvoidl/telvo.h>

#include "frvtools/error.h"
#include "frvtools/service_session.h"
#include "frvtools/sysparams.h"

namespace frvmember {

// A fixed-width text field, up to its first NUL.
inline std::string Field(const char* f, size_t n) { return std::string(f, strnlen(f, n)); }

// `text` into a field of `n` characters, cut to it, the rest cleared.
inline void Put(char* field, size_t n, const std::string& text) {
  std::memset(field, 0, n);
  std::memcpy(field, text.data(), std::min(n, text.size()));
}
template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  Put(field, N, text);
}

// A user group's codec table lies in the record's reserve at offset 480.
inline constexpr size_t kGroupCodecTableOffset = 480;
static_assert(kGroupCodecTableOffset + sizeof(vs_codectable_t) <= sizeof(vs_sipusergroupinfo_t));

inline vs_codectable_t CodecsOf(const vs_sipusergroupinfo_t& g) {
  vs_codectable_t t{};
  std::memcpy(&t, reinterpret_cast<const char*>(&g) + kGroupCodecTableOffset, sizeof t);
  return t;
}
inline void PutCodecs(vs_sipusergroupinfo_t& g, const vs_codectable_t& t) {
  std::memcpy(reinterpret_cast<char*>(&g) + kGroupCodecTableOffset, &t, sizeof t);
}

// A system parameter read through `server` (`fallback` unless the server gives one); throws the
// service's error.
inline unsigned SysParam(telvo::ITelvo* server, vs_sysparam_t p, unsigned fallback = 0) {
  unsigned v = fallback;
  frvtools::check_call(FrvGetTelvoSysParamEx(p, &v, server));
  return v;
}
// The same in a service session of its own.
inline unsigned SysParam(vs_sysparam_t p, unsigned fallback = 0) {
  frvtools::TelvoSession session;
  const unsigned v = SysParam(session.telvo(), p, fallback);
  session.end();
  return v;
}

}  // namespace frvmember
