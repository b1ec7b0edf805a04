// Fuzz target: request targets and query or form text through decoding, path normalisation and
// variable splitting. Checks what the callers rely on: no NUL ever reaches a variable or a path,
// and a normalised path starts with '/' and has no run of '/'.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "httpkit/query.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string path, query, normal;
  httpkit::split_target(text, &path, &query);
  if (httpkit::normalise_path(path, &normal)) {
    if (normal.empty() || normal[0] != '/' || normal.find('\0') != std::string::npos ||
        normal.find("//") != std::string::npos)
      std::abort();
  }
  httpkit::Variables vars;
  httpkit::add_query_variables(query, &vars);
  for (const auto& [name, value] : vars.all())
    if (name.empty() || name.find('\0') != std::string::npos || value.find('\0') != std::string::npos) std::abort();
  return 0;
}
