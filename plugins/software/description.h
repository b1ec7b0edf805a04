// The SW-part description of a package ("pkgmgr/<part>.pkg", an ini text) read into its fields.
// Standard library only, so that the fuzz target builds it on its own.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace frvsoftware {

// An ini text as sections of keys (both lower case), values with their blanks trimmed; the
// first of a key given twice wins. Lines that are neither a section, a key nor a comment are
// skipped.
using IniSections = std::map<std::string, std::map<std::string, std::string>>;
IniSections ParseIni(const std::string& text);

struct PartDescription {
  std::string display_name, description;  // at most 199 characters each
  std::vector<int32_t> module_types;      // "bgtyplist": decimal, separated by commas or blanks
  std::vector<std::string> file_list;     // "filelist": paths separated by ":", 299 characters each
  std::vector<std::string> files;         // "file1", "file2", ... up to the first missing or empty
  std::string install;                    // lower case; empty when not given
  std::string parent;
};
inline constexpr size_t kDescriptionText = 199;
inline constexpr size_t kDescriptionPath = 299;
inline constexpr size_t kDescriptionFile = 32766;
PartDescription ParseDescription(const std::string& text);

// The part an archive entry describes ("pkgmgr/voice.pkg" -> "voice", directory and extension
// compared without regard to case, no sub-folders), or nothing.
std::optional<std::string> PartOfEntry(const std::string& entry);

}  // namespace frvsoftware
