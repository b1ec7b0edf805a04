// Text fields of the service records (names, locations, labels) hold the system's 8-bit text,
// Windows-1252: what the web configurator, the configuration routines and the telephone system
// store. The desktop shows and edits UTF-8. These are the one conversion between the two, for
// every plug-in: a text is stored only whole, never cut, and only with characters the code page
// holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace frvtools {

// The text of a field of `width` bytes (up to its first zero byte) as UTF-8. A field whose bytes
// are UTF-8 with at least one character beyond ASCII, as earlier desktop versions wrote names, is
// taken as it stands.
std::string record_text(const char* field, size_t width);
template <size_t N>
std::string record_text(const char (&field)[N]) {
  return record_text(field, N);
}

// Why a UTF-8 text cannot be stored in a field.
enum class RecordTextFault {
  None,
  TooLong,       // more characters than the field has bytes
  NotInCodePage  // a character the system's code page does not hold
};
struct RecordTextCheck {
  RecordTextFault fault = RecordTextFault::None;
  std::string character;  // the first character that has no place (NotInCodePage)
  size_t fits = 0;        // characters that fit (TooLong)
};
RecordTextCheck check_record_text(std::string_view utf8, size_t width);

// Stores `utf8` into the field (the rest zero-filled) when it fits whole; false, with the field
// unchanged, when it does not.
bool put_record_text(char* field, size_t width, std::string_view utf8);
template <size_t N>
bool put_record_text(char (&field)[N], std::string_view utf8) {
  return put_record_text(field, N, utf8);
}

// The user's message for a fault (in the interface language), empty for none.
std::string record_text_message(const RecordTextCheck& check);

}  // namespace frvtools
