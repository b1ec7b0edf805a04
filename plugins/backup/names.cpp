// The names of the archives that "Copy to folder" writes into a folder of the PC, made from texts
// of the telephone system (labels and module names).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "names.h"

namespace frvbackup {

namespace {

// The text as a file name in a PC folder: characters that a file system refuses or reads as a
// path become underscores; "." and ".." would name a folder, not a file.
std::optional<std::string> FileNameOf(std::string text, const char* extension) {
  for (char& c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || std::strchr("<>:'\"/\\|", c)) c = '_';
  }
  if (text.empty() || text == "." || text == "..") return std::nullopt;
  return text + extension;
}

}  // namespace

std::optional<std::string> MakeBackupFileName(const std::string& label) {
  return FileNameOf(label.substr(0, std::min<size_t>(label.size(), 60)), ".qyb");
}

std::optional<std::string> MakeIvmFileName(const std::string& module_name) {
  return FileNameOf(module_name.substr(0, std::min<size_t>(module_name.size(), 16)), ".ivb");
}

bool IsFolderLabel(const std::string& label) {
  if (label.empty() || label == "." || label == "..") return false;
  return std::none_of(label.begin(), label.end(), [](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F || c == '/' || c == '\\';
  });
}

std::string MakeAattFileName(uint32_t f, uint32_t s) {
  char name[64];
  std::snprintf(name, sizeof name, "aatt-%u-%u.aab", f, s);
  return name;
}

}  // namespace frvbackup
