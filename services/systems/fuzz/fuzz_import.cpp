// Fuzz target of the catalogue's importers: store documents (validated and not), ini lists and
// CSV lists. The first byte chooses the reader, the rest is the file. A reader must answer every
// input with records or a CatalogueError, and what it read must survive being written and read
// again unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "systems/catalogue_files.h"

namespace {

using namespace systems;

void require(bool ok) {
  if (!ok) std::abort();
}

bool same(const SYSTEMINFO& a, const SYSTEMINFO& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void xml(std::string_view bytes, bool validate) {
  StoreDocument doc;
  try {
    doc = ParseStoreDocument(bytes, "fuzz.xml", validate);
  } catch (const CatalogueError&) {
    return;
  }
  // Written back, the document reads the same (names are written even when absent, so the
  // name flag may be added).
  StoreDocument back = ParseStoreDocument(FormatStoreDocument(doc), "again.xml", false);
  require(back.systems.size() == doc.systems.size() && back.groups.size() == doc.groups.size());
  for (size_t i = 0; i < doc.systems.size(); ++i) {
    require(back.systems[i].parent == doc.systems[i].parent);
    require(back.systems[i].info.id == doc.systems[i].info.id);
    require(back.systems[i].info.conntype == doc.systems[i].info.conntype);
  }
}

void csv(std::string_view bytes, char16_t separator) {
  for (const SYSTEMINFO& s : ParseCsvSystems(bytes, separator)) {
    // After an empty line, so that a leading U+FEFF is not taken for a byte-order mark.
    const std::string row = "\n" + platform::com::utf16_to_utf8(FormatCsvRow(s, separator)) + "\n";
    auto back = ParseCsvSystems(row, separator);
    require(back.size() == 1);
    require(same(back[0], s));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 5) {
    case 0: xml(bytes, true); break;
    case 1: xml(bytes, false); break;
    case 2: ParseIniSystems(bytes); break;
    case 3: csv(bytes, u','); break;
    default: csv(bytes, u';'); break;
  }
  return 0;
}
