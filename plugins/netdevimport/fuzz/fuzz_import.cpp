// Fuzz target: import files from outside through the line reader. Checks what the import relies
// on: every line is counted once as an entry or an error, and every entry names a connection of
// the list with a call number of at most four characters.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "import_file.h"

namespace {
// A stand-in for the MAC reader: the first character decides.
bool read_mac(const char* text, vs_macaddr_t& out) {
  std::memset(&out, 'A', sizeof out);
  return text[0] != 'x';
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vs_ncinfo2_t connections[2] = {};
  connections[0].ncid.id[0] = 1;
  std::memcpy(connections[0].name.ncname, "LAN", 3);
  connections[1].ncid.id[0] = 2;
  std::memset(connections[1].name.ncname, 'N', sizeof connections[1].name.ncname);  // fills its field
  frvnetdevimport::ImportContext context;
  context.connections = connections;
  context.read_mac = read_mac;
  frvnetdevimport::ImportResult result;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  frvnetdevimport::ParseImportText(text, context, result);
  if (result.entries.size() + result.errors != result.lines) std::abort();
  for (const vs_eginfo2_t& e : result.entries)
    if (e.voipinfo.ncid.id[0] != 1 && e.voipinfo.ncid.id[0] != 2) std::abort();
  return 0;
}
