// Fuzz target: CF_HDROP blocks from outside through the reader. Checks what the callers rely on:
// no name is empty or holds a zero, and the names of a wide block build a block that reads back
// to the same names.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/bytes.h"
#include "platform/shell/hdrop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto names = platform::shell::ReadHdropBytes(data, size);
  if (!names) return 0;
  for (const std::string& name : *names)
    if (name.empty() || name.find('\0') != std::string::npos) std::abort();
  if (platform::get_u32(data, 16) != 0) {
    auto rebuilt = platform::shell::BuildHdropBytes(*names);
    if (!rebuilt || platform::shell::ReadHdropBytes(rebuilt->data(), rebuilt->size()) != names) std::abort();
  }
  return 0;
}
