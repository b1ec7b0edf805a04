/*
 * Turns a message pattern and its inserts into text in one pass from left to right. Plain
 * characters are copied and escapes replaced, while the format after an insert number goes through
 * parse_spec into a Spec, from which apply builds a printf format that suits what the insert
 * holds. A malformed piece gives nullopt and drops the text built so far. No state is kept between
 * calls.
 */
#include "kfgrmsg/format.h"

#include <cstdio>

namespace kfgrmsg {
namespace {

constexpr size_t kMaxWidth = 1024;  // bounds the output of one insert

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A printf-style format between exclamation marks, reduced to what is safe to pass on.
struct Spec {
  std::string flags;
  size_t width = 0;
  // Unset and 0 differ: "%1!.0s!" writes nothing of a text, "%1!s!" writes it whole. A "." with no
  // digits counts as 0.
  std::optional<size_t> precision;
  char conversion = 's';
};

// Parses "[flags][width][.precision][length]conversion"; nullopt for anything else.
std::optional<Spec> parse_spec(std::string_view s) {
  Spec fspec;
  size_t i = 0;
  while (i < s.size() && std::string_view("-+ #0").find(s[i]) != std::string_view::npos) fspec.flags += s[i++];
  // Reads a run of digits at i. The limit is checked after each digit, so a long run cannot
  // overflow: 1024 passes, 99999 fails at its fourth digit.
  auto number = [&](size_t& out) {
    if (i >= s.size() || !is_digit(s[i])) return false;
    out = 0;
    while (i < s.size() && is_digit(s[i])) {
      out = out * 10 + static_cast<size_t>(s[i++] - '0');
      if (out > kMaxWidth) return false;
    }
    return true;
  };
  if (i < s.size() && is_digit(s[i]) && !number(fspec.width)) return std::nullopt;
  if (i < s.size() && s[i] == '.') {
    ++i;
    size_t p = 0;
    if (i < s.size() && is_digit(s[i]) && !number(p)) return std::nullopt;
    fspec.precision = p;
  }
  // Length modifiers carry no meaning here: every integer insert is 32-bit.
  for (std::string_view len : {"I64", "I32", "ll", "hh", "l", "h", "w", "I"}) {
    // The list holds longer modifiers before their own beginnings; with "I" ahead of "I64", the
    // "64" would be left over and the format refused.
    if (s.substr(i).starts_with(len)) {
      i += len.size();
      break;
    }
  }
  // Exactly one character must be left, the conversion. This refuses an empty format as well as
  // trailing text such as "ld x".
  if (i + 1 != s.size()) return std::nullopt;
  fspec.conversion = s[i];
  if (std::string_view("diuxXocsS").find(fspec.conversion) == std::string_view::npos) return std::nullopt;
  return fspec;
}

std::string apply(const Spec& fspec, const Insert& ins) {
  std::string fmt = "%" + fspec.flags;
  if (fspec.width) fmt += std::to_string(fspec.width);
  if (fspec.precision) fmt += "." + std::to_string(*fspec.precision);
  char conv = fspec.conversion;
  bool number_format = std::string_view("diuxXo").find(conv) != std::string_view::npos;
  // Width and precision are at most kMaxWidth, so the 64 spare bytes take a sign or "0x" prefix
  // and the NUL.
  std::string out(kMaxWidth + 64, '\0');
  int n;
  if (ins.kind == Insert::Kind::Integer && number_format) {
    fmt += conv;
    if (conv == 'd' || conv == 'i')
      n = std::snprintf(out.data(), out.size(), fmt.c_str(), static_cast<int>(ins.value));
    else
      n = std::snprintf(out.data(), out.size(), fmt.c_str(), static_cast<unsigned>(static_cast<uint32_t>(ins.value)));
  } else if (ins.kind == Insert::Kind::Integer && conv == 'c') {
    fmt += 'c';
    // Only the low byte counts: 321 gives 'A', as 65 does.
    n = std::snprintf(out.data(), out.size(), fmt.c_str(), static_cast<int>(static_cast<unsigned char>(ins.value)));
  } else {
    // A text, or an integer for a text format: written as text, in decimal for an integer.
    std::string text = ins.kind == Insert::Kind::Integer ? std::to_string(ins.value) : ins.text;
    std::string f = "%";
    // Of the flags only '-' has a defined meaning for %s.
    for (char c : fspec.flags)
      if (c == '-') f += c;
    if (fspec.width) f += std::to_string(fspec.width);
    // A number's precision must not cut a text: "%1!.3d!" with "R1-E2-A3" writes all of it,
    // "%1!.3s!" only "R1-".
    if (fspec.precision && !number_format) f += "." + std::to_string(*fspec.precision);
    f += 's';
    // A text has no length limit, so a first call measures it and the second writes into a buffer
    // of that size plus the NUL.
    n = std::snprintf(nullptr, 0, f.c_str(), text.c_str());
    if (n < 0) return {};
    out.assign(static_cast<size_t>(n) + 1, '\0');
    n = std::snprintf(out.data(), out.size(), f.c_str(), text.c_str());
  }
  if (n < 0) return {};
  out.resize(static_cast<size_t>(n) < out.size() ? static_cast<size_t>(n) : out.size() - 1);
  return out;
}

}  // namespace

std::optional<std::string> format_message(std::string_view pattern, std::span<const Insert> inserts) {
  std::string out;
  size_t i = 0;
  while (i < pattern.size()) {
    char c = pattern[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i >= pattern.size()) return std::nullopt;
    char e = pattern[i];
    if (!is_digit(e)) {
      switch (e) {
        case '%': out += '%'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '.': out += '.'; break;
        case '!': out += '!'; break;
        case ' ': out += ' '; break;
        default: return std::nullopt;
      }
      ++i;
      continue;
    }
    if (e == '0') return out;  // %0 ends the text
    size_t number = static_cast<size_t>(e - '0');
    ++i;
    // At most two digits are taken: "%123" is insert 12 followed by a plain "3".
    if (i < pattern.size() && is_digit(pattern[i])) number = number * 10 + static_cast<size_t>(pattern[i++] - '0');
    Spec fspec;
    if (i < pattern.size() && pattern[i] == '!') {
      size_t end = pattern.find('!', i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      auto parsed = parse_spec(pattern.substr(i + 1, end - i - 1));
      if (!parsed) return std::nullopt;
      fspec = *parsed;
      i = end + 1;
    }
    // The number is at least 1, as a leading 0 has returned above, so number - 1 cannot wrap.
    if (number > inserts.size() || inserts[number - 1].kind == Insert::Kind::Empty) return std::nullopt;
    out += apply(fspec, inserts[number - 1]);
  }
  return out;
}

}  // namespace kfgrmsg
