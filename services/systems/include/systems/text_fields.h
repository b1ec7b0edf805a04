// The fixed text fields of the catalogue's records (SYSTEMINFO, SYSTEMGROUPINFO): UTF-16 code
// units, zero-terminated inside their arrays. Header only, for the desktop as for the store.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "systems/interfaces.h"

namespace systems {

// Copies `text` into a fixed field, keeping at most `keep` UTF-16 units (never half of a
// surrogate pair) and zero-filling the rest.
inline void SetTextField(WCHAR* field, size_t field_units, std::u16string_view text, size_t keep) {
  if (field_units == 0) return;
  text = text.substr(0, std::min(text.find(u'\0'), text.size()));  // a field ends at its first zero
  size_t n = std::min({text.size(), keep, field_units - 1});
  // Never keep the first half of a surrogate pair without its second.
  if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  std::copy_n(text.data(), n, field);
  std::fill(field + n, field + field_units, 0);
}
template <size_t N>
void SetTextField(WCHAR (&field)[N], std::u16string_view text) {
  SetTextField(field, N, text, N - 1);
}
// The text of a fixed field up to its terminator (or its end).
inline std::u16string FieldText(const WCHAR* field, size_t field_units) {
  size_t n = 0;
  while (n < field_units && field[n]) ++n;
  return std::u16string(field, field + n);
}
template <size_t N>
std::u16string FieldText(const WCHAR (&field)[N]) {
  return FieldText(field, N);
}

}  // namespace systems
