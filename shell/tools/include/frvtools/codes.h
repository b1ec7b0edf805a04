// Access codes and call numbers of four characters: their order, the removal of repeats, and the
// records the access-code dialogs read back from their fields.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <telvoidl/telvo.h>

namespace frvtools {

// The value of a code read as a base-16 number: at most its first four characters, reading
// stops at the first character that is no hexadecimal digit ("*1" and "#" are 0).
unsigned long Hex4Value(std::string_view code);

// A strict order of codes: by Hex4Value, codes of one value ("9" and "09", "*1" and "#") by
// their first four characters, and those by the whole text, so that equal codes sort next to
// each other and the order never depends on where a code stood before.
bool LessHex4(std::string_view a, std::string_view b);

// Removes from a range sorted by LessHex4 the codes whose first four characters equal those of
// the code before; answers the new end.
template <class It>
It UniqueCodes4(It first, It last) {
  return std::unique(first, last, [](const auto& a, const auto& b) {
    return std::string_view(a).substr(0, 4) == std::string_view(b).substr(0, 4);
  });
}
inline void UniqueCodes4(std::vector<std::string>& codes) {
  codes.erase(UniqueCodes4(codes.begin(), codes.end()), codes.end());
}

// A four-character code field from a text: its first four characters, zero-filled.
vs_tlnrnr_t Code4(std::string_view text);

// The access-code dialog's record after OK: the code from the code text, the seizure type from
// the line-type text, the dial-rights mask from the seven boxes (1, 2, 4, 8, 16, 32, 64 for the
// ticked ones; nothing above), the trunk group as `before` had it.
vs_belkzinfo_t ReadFields(const vs_belkzinfo_t& before, std::string_view code, const std::string& line_type,
                          const std::array<bool, 7>& boxes);
// The backward-seizure dialog's record after OK: the code from the code text and the four
// firms' connection types from their texts; the trunk group as `before` had it.
vs_rbelkzinfo_t ReadFields(const vs_rbelkzinfo_t& before, std::string_view code,
                           const std::array<std::string, 4>& firms);

}  // namespace frvtools
