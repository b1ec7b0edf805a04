// Fuzz target: an LCR import file (outside input) through the reader. Checks what the writes rely
// on: nothing is kept from a refused file, and every text fits its field.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "lcr_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const frvcheaproute::LcrParse parse = frvcheaproute::ParseLcrFile(text);
  const frvcheaproute::LcrFile& f = parse.file;
  if (!parse.ok() && (!f.holidays.empty() || !f.providers.empty() || !f.areas.empty() || !f.times.empty())) std::abort();
  for (const auto& p : f.providers)
    if (p.prefix.size() >= frvcheaproute::kPrefixField || p.name.size() >= frvcheaproute::kProviderNameField) std::abort();
  for (const auto& a : f.areas)
    if (a.prefix.size() >= frvcheaproute::kPrefixField || a.name.size() >= frvcheaproute::kAreaNameField) std::abort();
  for (const auto& t : f.times)
    if (t.time >= 24 * 3600 || (t.days != frvcheaproute::kWeekdays && t.days != frvcheaproute::kWeekend)) std::abort();
  return 0;
}
