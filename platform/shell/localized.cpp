#include "platform/shell/localized.h"

#include <charconv>

#include "platform/com/runtime.h"
#include "platform/registry/registry.h"
#include "ui/resources.h"

namespace platform::shell {

namespace reg = platform::registry;

std::string indirect_string(const std::string& module_path, int id) {
  return "@" + module_path + ",-" + std::to_string(id);
}

std::optional<std::string> load_indirect_string(std::string_view value) {
  if (value.size() < 4 || value.front() != '@') return std::nullopt;
  const size_t comma = value.rfind(",-");
  if (comma == std::string_view::npos || comma < 2) return std::nullopt;
  int id = 0;
  const char* first = value.data() + comma + 2;
  const char* last = value.data() + value.size();
  if (auto [end, ec] = std::from_chars(first, last, id); ec != std::errc{} || end != last || id <= 0) return std::nullopt;
  using ResourcesFn = const platform::ui::ModuleResources* (*)();
  const std::string module(value.substr(1, comma - 1));
  auto fn = reinterpret_cast<ResourcesFn>(platform::com::module_symbol(module, "FrvModuleResources"));
  const platform::ui::ModuleResources* resources = fn ? fn() : nullptr;
  if (!resources) return std::nullopt;
  std::string text = platform::ui::load_string(platform::ui::ResourceRef{resources}, id);
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> localized_class_text(const std::string& class_key, const std::string& name) {
  const char* beside = name.empty() ? kLocalizedName : name == "Description" ? kLocalizedDescription : nullptr;
  if (!beside) return std::nullopt;
  auto reference = reg::get_string(reg::Hive::ClassesRoot, class_key, beside);
  return reference ? load_indirect_string(*reference) : std::nullopt;
}

}  // namespace platform::shell
