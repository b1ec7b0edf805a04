// Fuzz target: labels and module names of the telephone system (outside input) turned into the
// names of archives written into a PC folder. Checks what keeps the archives inside the folder:
// no separator, no control character, never "." or "..", the text cut at its width.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "names.h"

namespace {

void check(const std::optional<std::string>& name, size_t width, const char* extension) {
  if (!name) return;
  const std::string ext(extension);
  if (name->size() <= ext.size() || name->size() > width + ext.size()) std::abort();
  if (name->compare(name->size() - ext.size(), ext.size(), ext) != 0) std::abort();
  const std::string stem = name->substr(0, name->size() - ext.size());
  if (stem == "." || stem == "..") std::abort();
  for (unsigned char c : *name)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '<' || c == '>' || c == '|' || c == '"' ||
        c == '\'')
      std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  check(frvbackup::MakeBackupFileName(text), 60, ".qyb");
  check(frvbackup::MakeIvmFileName(text), 16, ".ivb");
  return 0;
}
