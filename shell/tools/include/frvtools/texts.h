// Display texts of the service interface's enumeration values.
//
// Each enumeration has one or more constant tables of (value, text id) rows; the texts stand in
// the library's string table in German, English and French and are loaded in the interface
// language at every call (platform::ui::language()). A table ends with a row whose text id is 0;
// that row's value is what a reverse lookup gives for a text that no row has. In both directions
// the first matching row wins. The generated header frvtools/enumtexts.h holds the tables and
// the exported converters over them.
//
// Narrow texts are UTF-8. A text that does not fit a buffer is cut to the buffer's size less one
// byte, never inside a character, and always terminated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One row of an enumeration text table.
struct FRVENUMTEXT {
  int32_t nValue;
  uint32_t nTextId;
};

// Writes the text of `value` into `out` (at most cch - 1 bytes and a terminating zero) and returns
// `out`. A value that no row has gives the empty text, or with a fallback text id that text with
// "%1" replaced by the value in decimal. A buffer size of 0 (or a null buffer) writes nothing.
char* FrvGetStringFromEnum(char* out, size_t cch, int32_t value, const FRVENUMTEXT* table,
                           uint32_t fallback_text_id = 0);

// The value of the first row whose text equals `text` (whole string, case-sensitive, in the
// interface language); the table's not-found value when none does or `text` is null.
int32_t FrvGetEnumFromString(const char* text, const FRVENUMTEXT* table);

// The texts of all rows in table order, after one empty entry when `add_empty` is set. An entry's
// index is the row's position, not its value.
std::vector<std::string> FrvGetStringsOfEnum(const FRVENUMTEXT* table, bool add_empty);

namespace frvtools {

// The library's text `id` in the interface language: an enumeration text or a string of the
// library's resource table; empty when neither holds the id.
std::string load_text(uint32_t id);

// Copies `text` into `out` as FrvGetStringFromEnum does (cut to cch - 1 bytes at a character
// boundary, terminated; nothing for cch 0) and returns `out`.
char* copy_text(char* out, size_t cch, std::string_view text);

}  // namespace frvtools
