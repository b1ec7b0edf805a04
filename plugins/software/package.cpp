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

uint32_t ClusterBytes(uint32_t capacity) {
  const uint32_t sectors = capacity <= 134217728u ? 4 : capacity <= 268435456u ? 8 : capacity <= 536870912u ? 16 : 32;
  return 512 * sectors;
}

uint64_t SizeOnCard(uint64_t size, uint32_t cluster) { return (size + cluster - 1) / cluster * cluster; }

HRESULT ReadPackage(const std::string& entry, const std::string& name, const std::string& text, PackageContext& context,
                    const std::map<std::string, FRVZIPENTRY>& entries, std::map<std::string, PackagePart>& parts,
                    std::optional<std::set<int32_t>>& types) {
  const ui::ResourceRef module{&module_resources()};
  const PartDescription d = ParseDescription(text);
  PackagePart part;
  part.name = name;
  part.display_name = d.display_name;
  part.description = d.description;
  part.module_types = d.module_types;
  part.file_list = d.file_list;
  const std::string folder(context.release.directory.path,
                           ::strnlen(context.release.directory.path, sizeof context.release.directory.path));
  for (size_t i = 0; i < d.files.size(); ++i) {
    const std::string& file = d.files[i];
    auto it = entries.find(file);
    if (it == entries.end()) {
      context.message(replaced(ui::load_string(module, 224), file), ui::MB_ICONWARNING);
      continue;
    }
    part.files.push_back(file);
    part.size += it->second.dwSize;
    part.size_on_card += SizeOnCard(it->second.dwSize, context.cluster);
    if (i == 0 && !folder.empty()) part.installed = context.exists(folder + "/" + file);
  }
  const std::string& install = d.install;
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
  part.parent = d.parent;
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
