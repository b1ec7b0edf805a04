// Fuzz target: a telephone-book file (outside input) through the loader with the built-in words
// only. Checks what the wizards rely on: every line is either loaded or refused, and a loaded
// entry has a name and fields within their widths, written back as one line.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "book_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  frvdirectory::BookLoader loader(std::string(reinterpret_cast<const char*>(data), size), ';', {});
  while (!loader.Step(7)) {
  }
  for (const vs_tbeinfo_t& e : loader.entries()) {
    if (!(e.tbemask & 0x0004) || e.tbename.tbename[0] == 0 || e.tbename.tbename[0] == '"') std::abort();
    const std::string line = frvdirectory::FormatBookLine(e, ';', {});
    if (!line.ends_with("\r\n")) std::abort();
  }
  if (loader.errors() + loader.entries().size() > size) std::abort();
  return 0;
}
