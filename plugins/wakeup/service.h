// What the wake-up folders and pages share about the service interface: answers in task memory,
// the interface version, the report of a failed call, the application's settings record in its
// two generations and the listing of a folder on the telephone system.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "ferovan/guards.h"
#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/service_calls.h"
#include "platform/com/runtime.h"
#include "ui/types.h"
#include "wakeup.h"

namespace frvwakeup {

using Settings = ::vs_appwecken2_t;
static_assert(sizeof(Settings) == 1028);
static_assert(sizeof(::vs_appwecken_t) == 32);

// The settings in the 1028-byte form: appwecken2 from interface version 5, the 32-byte
// appwecken below (the rest zero). Each opens its own session; throws the ComError of a call.
Settings ReadSettings(platform::com::ULONG version);
Settings DefaultSettings(platform::com::ULONG version);
// Writes the whole record from version 5, its first 32 bytes below.
void WriteSettings(platform::com::ULONG version, const Settings& record);

// The text of a fixed character field, read up to its first zero byte or its full width.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
// Puts at most N-1 bytes of `text` into the field (a file name keeps its terminator), the rest
// zero.
template <size_t N>
void SetTerminated(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The names of the G.726 files (".726" after the first character) in `directory` on the
// telephone system, in the order the system lists them; none when the folder does not exist.
// A drive name ("C:") gets its separator first. Throws the ComError of a call.
std::vector<std::string> ListAudioFiles(const std::string& directory);

// The type text of the terminal with call number `number` as the rows and the alarm page show
// it: by `rnrinfo_get` from interface version 4 (`fallback_egtyp` for a terminal whose hardware
// type is 0), else the text of `fallback_egtyp`. Throws the ComError of a call.
struct NumberInfo {
  std::string type, name;
  bool known = false;  // the number belongs to something
};
NumberInfo LookUpNumber(platform::com::ULONG version, const std::string& number, uint32_t fallback_egtyp);

// The text of an enumeration value through a frvtools text function.
template <class F, class V>
std::string TextOf(F f, V value) {
  char buffer[256] = {};
  f(buffer, sizeof buffer, value);
  return buffer;
}

}  // namespace frvwakeup
