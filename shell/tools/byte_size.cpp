#include "frvtools/byte_size.h"

#include <cstdio>

#include "frvtools/texts.h"
#include "ui/resources.h"

namespace {

constexpr uint32_t kIdsBytes = 29503;     // "%1 bytes"
constexpr uint32_t kIdsByte = 29517;      // "%1 byte", for one
constexpr uint32_t kIdsFirstUnit = 29504;  // "KB", then MB, GB, TB, PB, EB

}  // namespace

std::string FrvFormatByteSize(uint64_t size) {
  std::string text;
  if (size < 1024) {
    text = frvtools::load_text(size == 1 ? kIdsByte : kIdsBytes);
    if (auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, std::to_string(size));
    return text;
  }
  unsigned unit = 0;  // 0 = KB
  while (unit < 5 && (size >> (10 * (unit + 2))) != 0) ++unit;
  // hundredths of the unit, cut
  const unsigned __int128 hundredths = (static_cast<unsigned __int128>(size) * 100) >> (10 * (unit + 1));
  const uint64_t whole = static_cast<uint64_t>(hundredths / 100);
  const unsigned fraction = static_cast<unsigned>(hundredths % 100);
  const char point = platform::ui::language() == platform::ui::Lang::En ? '.' : ',';
  char number[32];
  if (whole < 10)
    std::snprintf(number, sizeof number, "%llu%c%02u", static_cast<unsigned long long>(whole), point, fraction);
  else if (whole < 100)
    std::snprintf(number, sizeof number, "%llu%c%u", static_cast<unsigned long long>(whole), point, fraction / 10);
  else
    std::snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(whole));
  return std::string(number) + " " + frvtools::load_text(kIdsFirstUnit + unit);
}
