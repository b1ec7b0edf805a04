// Registered texts in the reader's language. A class key keeps its default value and
// "Description" in the language the module was registered in, and beside them an indirect
// reference to the module's resource string ("@<module path>,-<string id>"): "LocalizedString"
// for the default value, "LocalizedDescription" for "Description". Readers resolve the reference
// in the interface language and fall back to the value itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::shell {

// The value name of the indirect reference beside `name` ("" or "Description").
inline constexpr const char* kLocalizedName = "LocalizedString";
inline constexpr const char* kLocalizedDescription = "LocalizedDescription";

// "@<module_path>,-<id>".
std::string indirect_string(const std::string& module_path, int id);

// The string an indirect reference names, in the interface language; nullopt when `value` is no
// reference, the module cannot be loaded (confined as class modules are) or has no such string.
std::optional<std::string> load_indirect_string(std::string_view value);

// The text the reference beside value `name` ("" or "Description") of HKCR\<class_key> names,
// in the interface language; nullopt when there is no reference or it cannot be resolved (the
// caller then shows the value as stored).
std::optional<std::string> localized_class_text(const std::string& class_key, const std::string& name);

}  // namespace platform::shell
