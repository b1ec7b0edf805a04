// Reading a software package: its archive directory and the descriptions of its SW parts
// ("pkgmgr/<part>.pkg", ini texts), the parts' requirement, size on the flash card and tree.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "description.h"
#include "software.h"

namespace frvsoftware {

// The cluster size of a flash card of `capacity` bytes (2,048 up to 128 MiB ... 16,384 above 512 MiB).
uint32_t ClusterBytes(uint32_t capacity);
// `size` rounded up to whole clusters (0 stays 0).
uint64_t SizeOnCard(uint64_t size, uint32_t cluster);

// What reading a package needs of the system, so that it can be answered by a test.
struct PackageContext {
  vs_releaseinfo_t release{};                  // its `directory` is set for a release on the system
  uint32_t cluster = 4096;
  std::function<bool(const std::string&)> exists;   // fsitem_exists of a path (S_OK)
  std::function<std::set<int32_t>()> module_types;  // the module types in the system, read once
  std::function<void(const std::string&, unsigned icon)> message;
};

// Fills `parts` and `entries` from the archive. A failure has been shown through `message` and
// is returned; a service error is thrown.
HRESULT ReadPackages(const std::string& archive, PackageContext& context, std::map<std::string, PackagePart>& parts,
                     std::map<std::string, FRVZIPENTRY>& entries);
// One description text of part `name` into `parts` (the entry name in messages).
HRESULT ReadPackage(const std::string& entry, const std::string& name, const std::string& text,
                    PackageContext& context, const std::map<std::string, FRVZIPENTRY>& entries,
                    std::map<std::string, PackagePart>& parts, std::optional<std::set<int32_t>>& types);

}  // namespace frvsoftware
