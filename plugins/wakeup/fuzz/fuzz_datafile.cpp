// Fuzz target: the "language.ini" of a data file (outside input) through the reader. Checks what
// the page relies on: a known application kind and texts within their fields.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "datafile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const frvwakeup::WeckenDataFileInfo info = frvwakeup::ParseDataFileIni(text);
  if (info.application > frvwakeup::kDataFileIvm) std::abort();
  if (frvwakeup::LanguageText(info).size() > sizeof info.language) std::abort();
  if (frvwakeup::NoteText(info).size() > sizeof info.note) std::abort();
  return 0;
}
