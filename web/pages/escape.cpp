#include "web/escape.h"

#include <array>
#include <cctype>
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

char* html_escape_to(char* out, std::string_view text) {
  // Most texts hold no special character: the run before the first one is found by a look-up
  // a byte and copied whole.
  static constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (size_t c = 0; c < plain.size(); ++c) plain[c] = kHtmlEntities.of[c].empty();
    return plain;
  }();
  size_t run = 0;
  while (run < text.size() && kPlain[static_cast<unsigned char>(text[run])]) ++run;
  if (run) std::memcpy(out, text.data(), run);
  out += run;
  for (char c : text.substr(run)) {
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
