// Fuzz target: a VPN destination file (outside input) through the reader. A refused file brings
// no destinations; an accepted one brings only texts of its elements.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vpn_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const frvtunnels::VpnFileRead read =
      frvtunnels::ReadVpnFile(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!read.ok && !read.entries.empty()) std::abort();
  if (read.ok != read.error.empty()) std::abort();
  return 0;
}
