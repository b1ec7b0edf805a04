#include "datafile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace frvwakeup {

namespace {

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The value of `key` in `section`, the first one given; nothing when it is not there.
std::optional<std::string_view> Value(std::string_view text, std::string_view section, std::string_view key) {
  bool inside = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = Trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      inside = close != std::string_view::npos && SameText(Trimmed(line.substr(1, close - 1)), section);
      continue;
    }
    const size_t eq = line.find('=');
    if (!inside || eq == std::string_view::npos) continue;
    if (SameText(Trimmed(line.substr(0, eq)), key)) return Trimmed(line.substr(eq + 1));
  }
  return std::nullopt;
}

template <size_t N>
void Keep(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N));
}

}  // namespace

WeckenDataFileInfo ParseDataFileIni(std::string_view text) {
  WeckenDataFileInfo info{};
  const std::string_view application = Value(text, "neutral", "application").value_or("").substr(0, kApplicationChars);
  if (SameText(application, "awake")) info.application = kDataFileWakeUp;
  if (SameText(application, "ivm")) info.application = kDataFileIvm;
  Keep(info.language, Value(text, "neutral", "language").value_or(""));
  if (auto date = Value(text, "neutral", "date")) {
    // Leading digits (with a sign) as an integer; anything else is 0.
    const std::string digits(date->substr(0, std::min<size_t>(date->size(), 20)));
    info.date = static_cast<uint32_t>(std::strtoll(digits.c_str(), nullptr, 10));
  }
  Keep(info.note, Value(text, "de", "comment").value_or(""));
  return info;
}

std::string LanguageText(const WeckenDataFileInfo& info) {
  return std::string(info.language, strnlen(info.language, sizeof info.language));
}

std::string NoteText(const WeckenDataFileInfo& info) {
  return std::string(info.note, strnlen(info.note, sizeof info.note));
}

}  // namespace frvwakeup
