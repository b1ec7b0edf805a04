#include "package.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "frvtools/zip.h"
#include "platform/com/runtime.h"
#include "ui/types.h"

namespace frvsoftware {

namespace com = platform::com;
namespace ui = platform::ui;
using com::S_OK;

namespace {

// A description is a small ini file; a larger entry is no description.
constexpr size_t kMaxDescription = 64 * 1024;
constexpr size_t kTextChars = 199;

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}
std::string value(const IniSections& ini, const char* section, const char* key, size_t chars = kTextChars) {
  auto s = ini.find(section);
  if (s == ini.end()) return {};
  auto k = s->second.find(key);
  return k == s->second.end() ? std::string() : k->second.substr(0, std::min(k->second.size(), chars));
}
std::string replaced(std::string text, const std::string& insert) {
  size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, insert);
  return text;
}

// The entry's bytes, bounded.
std::optional<std::string> read_entry(const std::string& archive, const std::string& entry) {
  com::IStream* stream = nullptr;
  if (com::FAILED(FrvOpenZipStream(archive.c_str(), entry.c_str(), 0, &stream)) || !stream) return std::nullopt;
  std::string out;
  char buffer[4096];
  for (;;) {
    com::ULONG got = 0;
    HRESULT hr = stream->Read(buffer, sizeof buffer, &got);
    if (com::FAILED(hr)) {
      stream->Release();
      return std::nullopt;
    }
    out.append(buffer, got);
    if (out.size() > kMaxDescription) {
      stream->Release();
      return std::nullopt;
    }
    if (got == 0 || hr != S_OK) break;
  }
  stream->Release();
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
    if (!out[section].count(key)) out[section][key] = trimmed(line.substr(eq + 1));  // the first key wins
  }
  return out;
}

std::optional<std::string> PartOfEntry(const std::string& entry) {
  if (entry.size() <= 11 || lower(entry.substr(0, 7)) != "pkgmgr/") return std::nullopt;
  std::string file = entry.substr(7);
  if (file.find('/') != std::string::npos || file.find('\\') != std::string::npos) return std::nullopt;
  if (lower(file.substr(file.size() - 4)) != ".pkg") return std::nullopt;
  return file.substr(0, file.size() - 4);
}

uint32_t ClusterBytes(uint32_t capacity) {
  const uint32_t sectors = capacity <= 134217728u ? 4 : capacity <= 268435456u ? 8 : capacity <= 536870912u ? 16 : 32;
  return 512 * sectors;
}

uint64_t SizeOnCard(uint64_t size, uint32_t cluster) { return (size + cluster - 1) / cluster * cluster; }

HRESULT ReadPackage(const std::string& entry, const std::string& name, const std::string& text, PackageContext& context,
                    const std::map<std::string, FRVZIPENTRY>& entries, std::map<std::string, PackagePart>& parts,
                    std::optional<std::set<int32_t>>& types) {
  const ui::ResourceRef module{&module_resources()};
  const IniSections ini = ParseIni(text);
  PackagePart part;
  part.name = name;
  part.display_name = value(ini, "ger", "displayname");
  part.description = value(ini, "ger", "description");
  {
    std::string list = value(ini, "hardware", "bgtyplist");
    for (char& c : list)
      if (c == ',') c = ' ';
    size_t at = 0;
    while ((at = list.find_first_not_of(' ', at)) != std::string::npos) {
      size_t end = list.find(' ', at);
      std::string token = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
      part.module_types.push_back(static_cast<int32_t>(std::strtol(token.c_str(), nullptr, 10)));
      at = end;
    }
  }
  {
    const std::string list = value(ini, "filesystem", "filelist");
    size_t at = 0;
    while (at <= list.size()) {
      size_t end = list.find(':', at);
      std::string p = list.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (!p.empty()) part.file_list.push_back(p.substr(0, std::min<size_t>(p.size(), 299)));
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
  const std::string folder(context.release.directory.path,
                           ::strnlen(context.release.directory.path, sizeof context.release.directory.path));
  for (int i = 1;; ++i) {
    const std::string file = value(ini, "files", ("file" + std::to_string(i)).c_str(), 32766);
    if (file.empty()) break;
    auto it = entries.find(file);
    if (it == entries.end()) {
      context.message(replaced(ui::load_string(module, 224), file), ui::MB_ICONWARNING);
      continue;
    }
    part.files.push_back(file);
    part.size += it->second.dwSize;
    part.size_on_card += SizeOnCard(it->second.dwSize, context.cluster);
    if (i == 1 && !folder.empty()) part.installed = context.exists(folder + "/" + file);
  }
  const std::string install = lower(value(ini, "general", "install"));
  if (install == "always") {
    part.state = 1;
  } else if (install.empty() || install == "auto" || install == "user") {
    if (!types) types = context.module_types();
    part.state = 2;
    for (int32_t t : part.module_types)
      if (types->count(t)) part.state = 1;
    for (size_t i = 0; part.state != 1 && i < part.file_list.size(); ++i)
      if (context.exists(part.file_list[i])) part.state = 1;
  } else {
    context.message(replaced(ui::load_string(module, 225), entry), ui::MB_ICONERROR);
    return com::E_INVALIDARG;
  }
  part.parent = value(ini, "general", "parent");
  parts[name] = std::move(part);
  return S_OK;
}

HRESULT ReadPackages(const std::string& archive, PackageContext& context, std::map<std::string, PackagePart>& parts,
                     std::map<std::string, FRVZIPENTRY>& entries) {
  const ui::ResourceRef module{&module_resources()};
  parts.clear();
  entries.clear();
  IFrvEnumZipEntry* list = nullptr;
  HRESULT hr = FrvEnumZipEntries(archive.c_str(), &list);
  while (com::SUCCEEDED(hr) && list) {
    FRVZIPENTRY batch[20];
    com::ULONG got = 0;
    hr = list->Next(20, batch, &got);
    for (com::ULONG i = 0; com::SUCCEEDED(hr) && i < got; ++i)
      entries[std::string(batch[i].szName, ::strnlen(batch[i].szName, sizeof batch[i].szName))] = batch[i];
    if (hr != S_OK) break;
  }
  if (list) list->Release();
  if (com::FAILED(hr)) {
    context.message(ui::load_string(module, 223), ui::MB_ICONERROR);
    return hr;
  }
  std::optional<std::set<int32_t>> types;
  for (const auto& [name, entry] : entries) {
    std::optional<std::string> part = PartOfEntry(name);
    if (!part) continue;
    std::optional<std::string> text = read_entry(archive, name);
    if (!text) {
      context.message(ui::load_string(module, 223), ui::MB_ICONERROR);
      return com::E_FAIL;
    }
    hr = ReadPackage(name, *part, *text, context, entries, parts, types);
    if (com::FAILED(hr)) return hr;
  }
  for (auto& [name, part] : parts) {
    if (part.parent.empty()) continue;
    if (part.parent == name || !parts.count(part.parent)) {
      context.message("Package logic error.", ui::MB_ICONERROR);
      return com::E_INVALIDARG;
    }
    parts[part.parent].children.push_back(name);
  }
  return S_OK;
}

}  // namespace frvsoftware
