#include "description.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace frvsoftware {

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}
std::string value(const IniSections& ini, const char* section, const std::string& key, size_t chars) {
  auto s = ini.find(section);
  if (s == ini.end()) return {};
  auto k = s->second.find(key);
  return k == s->second.end() ? std::string() : k->second.substr(0, std::min(k->second.size(), chars));
}
// The pieces of `list` between the separators, empty pieces left out.
std::vector<std::string> split(const std::string& list, const std::string& separators) {
  std::vector<std::string> out;
  size_t at = 0;
  while ((at = list.find_first_not_of(separators, at)) != std::string::npos) {
    size_t end = list.find_first_of(separators, at);
    out.push_back(list.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end;
  }
  return out;
}

}  // namespace

IniSections ParseIni(const std::string& text) {
  IniSections out;
  std::string section;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = trimmed(text.substr(at, end - at));
    at = end + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      if (close != std::string::npos) section = lower(trimmed(line.substr(1, close - 1)));
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    std::string key = lower(trimmed(line.substr(0, eq)));
    out[section].emplace(key, trimmed(line.substr(eq + 1)));
  }
  return out;
}

PartDescription ParseDescription(const std::string& text) {
  const IniSections ini = ParseIni(text);
  PartDescription d;
  d.display_name = value(ini, "ger", "displayname", kDescriptionText);
  d.description = value(ini, "ger", "description", kDescriptionText);
  for (const std::string& t : split(value(ini, "hardware", "bgtyplist", kDescriptionText), ", \t"))
    d.module_types.push_back(static_cast<int32_t>(std::strtol(t.c_str(), nullptr, 10)));
  for (const std::string& p : split(value(ini, "filesystem", "filelist", kDescriptionText), ":"))
    d.file_list.push_back(p.substr(0, std::min(p.size(), kDescriptionPath)));
  for (size_t i = 1;; ++i) {
    std::string file = value(ini, "files", "file" + std::to_string(i), kDescriptionFile);
    if (file.empty()) break;
    d.files.push_back(std::move(file));
  }
  d.install = lower(value(ini, "general", "install", kDescriptionText));
  d.parent = value(ini, "general", "parent", kDescriptionText);
  return d;
}

std::optional<std::string> PartOfEntry(const std::string& entry) {
  if (entry.size() <= 11 || lower(entry.substr(0, 7)) != "pkgmgr/") return std::nullopt;
  std::string file = entry.substr(7);
  if (file.find('/') != std::string::npos || file.find('\\') != std::string::npos) return std::nullopt;
  if (lower(file.substr(file.size() - 4)) != ".pkg") return std::nullopt;
  return file.substr(0, file.size() - 4);
}

}  // namespace frvsoftware
