// The system's 8-bit record text and the desktop's UTF-8.
#include "frvtools/record_text.h"

#include <cstring>

#include "frvtools_res.h"
#include "platform/com/types.h"
#include "ui/resources.h"

namespace frvtools {

namespace {

// Ids of the string resources that record_text_message loads. The character or the limit goes in
// where their text holds %1.
constexpr int kMsgNotInCodePage = 29510;
constexpr int kMsgTooLong = 29511;
constexpr int kMsgTooLongOne = 29518;  // for room for one character

// Valid UTF-8 with at least one sequence of more than one byte.
bool multibyte_utf8(std::string_view s) {
  // Pure ASCII ends up false here, so record_text sends it through the code page conversion. The
  // bytes C3 A9 give true, while a lone E9 asks for three bytes and gives false.
  bool multibyte = false;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    if (n == 2 && c < 0xC2) return false;  // an over-long form
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    multibyte = multibyte || n > 1;
    i += n;
  }
  return multibyte;
}

// The first UTF-8 character of `s`.
std::string_view first_character(std::string_view s) {
  if (s.empty()) return s;
  const auto c = static_cast<unsigned char>(s[0]);
  // A stray continuation byte counts as one character, so the loop in check_record_text moves
  // forward on bad input too.
  const size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  return s.substr(0, std::min(n, s.size()));
}

}  // namespace

std::string record_text(const char* field, size_t width) {
  // A field filled to its full width has no terminating zero, so the search stops at the width.
  const std::string_view bytes(field, strnlen(field, width));
  if (multibyte_utf8(bytes)) return std::string(bytes);
  return platform::com::cp1252_to_utf8(bytes);
}

RecordTextCheck check_record_text(std::string_view utf8, size_t width) {
  RecordTextCheck check;
  size_t characters = 0;
  for (size_t i = 0; i < utf8.size();) {
    const std::string_view one = first_character(utf8.substr(i));
    if (!platform::com::utf8_to_cp1252(one)) {
      check.fault = RecordTextFault::NotInCodePage;
      check.character = std::string(one);
      return check;
    }
    ++characters;
    i += one.size();
  }
  // Length is judged only after every character has converted, so a character outside the code
  // page is reported ahead of excess length. Characters are counted, not UTF-8 bytes: "né" takes
  // three bytes but counts as two.
  if (characters > width) {
    check.fault = RecordTextFault::TooLong;
    check.fits = width;
  }
  return check;
}

bool put_record_text(char* field, size_t width, std::string_view utf8) {
  // Conversion and length check come before the first write, so a false result leaves the field as
  // it was.
  const auto narrow = platform::com::utf8_to_cp1252(utf8);
  if (!narrow || narrow->size() > width) return false;
  // Zeros fill the rest of the field. Text of exactly the full width is stored without a
  // terminator, which record_text allows for.
  std::memset(field, 0, width);
  std::memcpy(field, narrow->data(), narrow->size());
  return true;
}

std::string record_text_message(const RecordTextCheck& check) {
  const platform::ui::ResourceRef module{&frvtools_resources()};
  std::string text;
  switch (check.fault) {
    case RecordTextFault::None: return text;
    case RecordTextFault::NotInCodePage:
      text = platform::ui::load_string(module, kMsgNotInCodePage);
      if (auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, check.character);
      return text;
    case RecordTextFault::TooLong:
      // One character has its own string, for the singular wording.
      text = platform::ui::load_string(module, check.fits == 1 ? kMsgTooLongOne : kMsgTooLong);
      if (auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, std::to_string(check.fits));
      return text;
  }
  return text;
}

}  // namespace frvtools
