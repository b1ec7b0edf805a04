#include "ui/access_letters.h"

#include <map>

namespace platform::ui {

namespace {

// One UTF-8 character at `at` (its length in `size`), as a code point.
char32_t decode(std::string_view s, size_t at, size_t& size) {
  const auto b = static_cast<unsigned char>(s[at]);
  size = b < 0x80 ? 1 : b < 0xE0 ? 2
                    : b < 0xF0   ? 3
                                 : 4;
  if (at + size > s.size()) return size = 1, b;
  char32_t c = size == 1 ? b : b & (0x7F >> size);
  for (size_t i = 1; i < size; ++i) c = (c << 6) | (static_cast<unsigned char>(s[at + i]) & 0x3F);
  return c;
}

void encode(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Lower case for the letters the interface languages use (ASCII and Latin-1).
char32_t lower(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  return c;
}

std::string shown(std::string_view caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += caption[i];
  }
  return out;
}

}  // namespace

std::string access_letter(std::string_view caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    size_t size = 0;
    const char32_t c = decode(caption, i + 1, size);
    std::string out;
    encode(lower(c), out);
    return out;
  }
  return {};
}

std::vector<std::string> repeated_access_letters(const std::vector<std::string>& captions) {
  std::map<std::string, std::vector<std::string>> by_letter;
  for (const std::string& caption : captions)
    if (std::string letter = access_letter(caption); !letter.empty() && letter != " ")
      by_letter[letter].push_back(shown(caption));
  std::vector<std::string> out;
  for (const auto& [letter, with] : by_letter) {
    if (with.size() < 2) continue;
    size_t size = 0;
    const char32_t c = decode(letter, 0, size);
    std::string upper;
    encode(c >= 'a' && c <= 'z' ? c - 0x20 : (c >= 0xE0 && c <= 0xFE && c != 0xF7) ? c - 0x20
                                                                                   : c,
           upper);
    std::string line = "Alt+" + upper + ":";
    for (size_t i = 0; i < with.size(); ++i) line += (i ? " | " : " ") + with[i];
    out.push_back(line);
  }
  return out;
}

}  // namespace platform::ui
