// Fuzz target: SW-part descriptions from a package (outside input) through the reader. Checks what
// the wizard relies on: texts and paths within their limits, no empty file name, and entry names
// of descriptions without a folder below "pkgmgr/".
#include <cstdint>
#include <cstdlib>
#include <string>

#include "description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const frvsoftware::PartDescription d = frvsoftware::ParseDescription(text);
  if (d.display_name.size() > frvsoftware::kDescriptionText || d.description.size() > frvsoftware::kDescriptionText ||
      d.parent.size() > frvsoftware::kDescriptionText)
    std::abort();
  for (const std::string& p : d.file_list)
    if (p.empty() || p.size() > frvsoftware::kDescriptionPath) std::abort();
  for (const std::string& f : d.files)
    if (f.empty() || f.size() > frvsoftware::kDescriptionFile) std::abort();
  if (auto part = frvsoftware::PartOfEntry(text))
    if (part->find('/') != std::string::npos || part->find('\\') != std::string::npos) std::abort();
  return 0;
}
