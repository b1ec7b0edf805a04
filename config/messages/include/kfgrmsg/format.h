// Insert formatting of message texts: "%1" to "%99", each optionally followed by a format
// between exclamation marks ("%1!d!", "%1!s!", "%2!5u!"). The escapes %% %n %r %t %. %! and
// "% " stand for the character, %0 ends the text. An insert is formatted by what it holds:
// an integer offered for a text format is written in decimal and a text offered for a number
// format is written as it stands, so no format can make an insert be read as something else.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kfgrmsg {

struct Insert {
  enum class Kind { Empty, Integer, Text };
  Kind kind = Kind::Empty;
  int32_t value = 0;
  std::string text;

  static Insert integer(int32_t v) { return {Kind::Integer, v, {}}; }
  static Insert of_text(std::string t) { return {Kind::Text, 0, std::move(t)}; }
};

// Formats `pattern` with `inserts` (inserts[0] fills %1). Returns nullopt when the pattern
// names an insert that is missing or empty, or holds a malformed insert or format.
std::optional<std::string> format_message(std::string_view pattern, std::span<const Insert> inserts);

}  // namespace kfgrmsg
