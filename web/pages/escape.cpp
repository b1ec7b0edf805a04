#include "web/escape.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace web {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool alnum(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  html_escape_into(out, text);
  return out;
}

namespace {

// The character reference of each byte html_escape() replaces (empty for the others).
struct HtmlEntities {
  std::array<std::string_view, 256> of{};
  constexpr HtmlEntities() {
    of['&'] = "&amp;";
    of['<'] = "&lt;";
    of['>'] = "&gt;";
    of['"'] = "&quot;";
    of['\''] = "&#39;";
  }
};
constexpr HtmlEntities kHtmlEntities;
static_assert(kHtmlEntities.of['"'].size() == kHtmlEscapeGrowth, "the longest reference");

}  // namespace

void html_escape_into(std::string& out, std::string_view text) {
  // Runs without a special character are copied whole; the test is one table look-up a byte.
  size_t from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const std::string_view entity = kHtmlEntities.of[static_cast<unsigned char>(text[i])];
    if (entity.empty()) continue;
    out.append(text.data() + from, i - from);
    out += entity;
    from = i + 1;
  }
  out.append(text.data() + from, text.size() - from);
}

namespace {

// True when one of the eight bytes of `word` is a byte html_escape() replaces.
bool word_has_special(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
  // A byte of x is zero exactly when this has its high bit set (and some byte is zero when it is not 0).
  const auto zero_byte = [](uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  return (zero_byte(word ^ (kOnes * '&')) | zero_byte(word ^ (kOnes * '<')) | zero_byte(word ^ (kOnes * '>')) |
          zero_byte(word ^ (kOnes * '"')) | zero_byte(word ^ (kOnes * '\''))) != 0;
}

}  // namespace

char* html_escape_to(char* out, std::string_view text) {
  // Most texts hold no special character: eight bytes at a time are tested with a few word
  // operations and copied, the bytes of a word that holds one through the table.
  const char* in = text.data();
  size_t left = text.size();
  while (left) {
    if (left >= 8) {
      uint64_t word;
      std::memcpy(&word, in, 8);
      if (!word_has_special(word)) {
        std::memcpy(out, &word, 8);
        in += 8;
        out += 8;
        left -= 8;
        continue;
      }
    }
    const char c = *in++;
    --left;
    const std::string_view entity = kHtmlEntities.of[static_cast<unsigned char>(c)];
    if (entity.empty()) {
      *out++ = c;
    } else {
      std::memcpy(out, entity.data(), entity.size());
      out += entity.size();
    }
  }
  return out;
}

std::string js_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (alnum(c) || c == ' ' || c == '_' || c == '.' || c == ',' || c == '-' || c == '/' || c == ':' || c == '=' ||
        c == '?' || c == '%' || c == '#') {
      out += ch;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string url_component(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (alnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace web
