#include "frvtools/codes.h"

#include <cstring>

#include "frvtools/enumtexts.h"
#include "frvtools/tokens.h"

namespace frvtools {

unsigned long Hex4Value(std::string_view code) {
  unsigned long v = 0;
  for (char c : code.substr(0, 4)) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      break;
    v = v * 16 + static_cast<unsigned long>(d);
  }
  return v;
}

bool LessHex4(std::string_view a, std::string_view b) {
  const unsigned long x = Hex4Value(a), y = Hex4Value(b);
  if (x != y) return x < y;
  if (a.substr(0, 4) != b.substr(0, 4)) return a.substr(0, 4) < b.substr(0, 4);
  return a < b;
}

vs_tlnrnr_t Code4(std::string_view text) {
  vs_tlnrnr_t code{};
  const std::string_view first = text.substr(0, sizeof code.tlnrnr);
  std::memcpy(code.tlnrnr, first.data(), first.size());
  return code;
}

vs_belkzinfo_t ReadFields(const vs_belkzinfo_t& before, std::string_view code, const std::string& line_type,
                          const std::array<bool, 7>& boxes) {
  vs_belkzinfo_t r = before;
  r.belkz = Code4(code);
  r.belegungsart = FrvGetBelegungsartFromString(line_type.c_str());
  r.wahlbewmask = 0;
  for (size_t i = 0; i < boxes.size(); ++i)
    if (boxes[i]) r.wahlbewmask |= 1u << i;
  return r;
}

vs_rbelkzinfo_t ReadFields(const vs_rbelkzinfo_t& before, std::string_view code,
                           const std::array<std::string, 4>& firms) {
  vs_rbelkzinfo_t r = before;
  r.rbelkz = Code4(code);
  unsigned* fields[] = {&r.vbfirma1, &r.vbfirma2, &r.vbfirma3, &r.vbfirma4};
  for (size_t i = 0; i < firms.size(); ++i) *fields[i] = FrvGetVerbart(FrvGetVerbindungsartFromString(firms[i].c_str()));
  return r;
}

}  // namespace frvtools
