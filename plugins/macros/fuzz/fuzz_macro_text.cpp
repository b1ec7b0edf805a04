// Fuzz target: a macro record's text (from the telephone system) through the reader, and its code
// back through the edit lines. Checks what the folder and the page rely on: terminated fields,
// a code text that survives the edit lines unchanged, and readings that never outgrow the field.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "macro_text.h"

namespace frvmacros {
// Texts with every placeholder the readings use, so each filling path runs.
std::string MacroString(int id) {
  if (id == 158) return "hangs up";
  if (id == 159) return "occupied";
  return "T" + std::to_string(id) + " %s %s %d %s";
}
}  // namespace frvmacros

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace frvmacros;
  if (size < 2) return 0;
  const uint32_t nr = data[0] * 8u;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  EGMakroEntry e;
  ParseEGMakro(e, nr, text);
  if (strnlen(e.szAnzeige, sizeof e.szAnzeige) == sizeof e.szAnzeige) std::abort();
  if (strnlen(e.szCode, sizeof e.szCode) == sizeof e.szCode) std::abort();
  if (strnlen(e.szText, sizeof e.szText) == sizeof e.szText) std::abort();
  if ((nr >= kEventBase) != (e.bEvent == 1)) std::abort();
  // Code text consists of whole tokens with their marks, so the edit lines give it back.
  const std::string code(e.szCode);
  if (!code.empty()) {
    const auto back = EditToEGMakroText(EGMakroTextToEdit(code), sizeof e.szCode + 1);
    if (code.find_first_of("\r\n") == std::string::npos && (!back || *back != code)) std::abort();
  }
  std::string name, number;
  ParseEGMakroEvent(e.szAnzeige, name, number);
  if (number.size() > 4) std::abort();
  return 0;
}
