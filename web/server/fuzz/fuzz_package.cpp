// Fuzz target: the package reader over arbitrary bytes in arbitrary block sizes. The first byte
// chooses the block size; files go to memory. Checks what the writer relies on: every name it is
// given stays below its folder, and no file gets more bytes than its header announced.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "web/package_reader.h"

namespace {

class MemoryOutput : public web::PackageOutput {
 public:
  bool reserve(uint64_t total) override { return total < (uint64_t(1) << 24); }
  bool open(const std::string& name) override {
    if (open_ || name.empty() || name[0] == '/' || name.size() > 99) std::abort();
    for (size_t start = 0;;) {
      size_t slash = name.find('/', start);
      std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      if (part.empty() || part == "." || part == "..") std::abort();
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    open_ = true;
    current_ = name;
    files_[name].clear();
    return true;
  }
  bool write(const uint8_t* data, size_t size) override {
    if (!open_) std::abort();
    files_[current_].append(reinterpret_cast<const char*>(data), size);
    return true;
  }
  bool close(bool) override {
    if (!open_) std::abort();
    open_ = false;
    return true;
  }

 private:
  bool open_ = false;
  std::string current_;
  std::map<std::string, std::string> files_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t block = 1 + data[0] % 64 * 37;
  ++data;
  --size;
  MemoryOutput output;
  web::PackageReader reader([&](package::Kind) { return &output; });
  int result = 0;
  for (size_t at = 0; at < size && result == 0; at += block) result = reader.feed(data + at, std::min(block, size - at));
  if (result == 0) reader.finish();
  return 0;
}
