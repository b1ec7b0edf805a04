/*
 * Finds the text for a number or a code in the reader's language and turns a text sent back by a
 * form into its code. Lookups go through pick, which falls back to English, and the code-to-text
 * functions mostly reach it by way of by_ranges and page_text. The parse functions run the
 * matching lookup over the codes they accept and compare, so a text reads back only in the
 * language it was shown in. Nothing here changes after start, so calls need no order.
 */
#include "web/texts.h"

#include <utility>

#include "texts_data.h"

namespace web {

namespace {

// A language other than German or French reads the English table, so an unknown language number
// still gives a text.
const char* pick(const char* const* english, const char* const* german, const char* const* french, int count,
                 uint32_t language, int number) {
  // Numbers come from tables and from callers, so one outside the array gives an empty text
  // instead of a read past its end.
  if (number < 0 || number >= count) return "";
  const char* const* table = language == kLanguageGerman ? german : language == kLanguageFrench ? french : english;
  const char* text = table[number];
  // A null German or French entry shows the English text of the same number.
  return text ? text : english[number];
}

}  // namespace

const char* page_text(uint32_t language, int number) {
  using namespace texts_data;
  return pick(kPageEnglish, kPageGerman, kPageFrench, kPageCount, language, number);
}

const char* portal_text(uint32_t language, int number) {
  using namespace texts_data;
  return pick(kPortalEnglish, kPortalGerman, kPortalFrench, kPortalCount, language, number);
}

// Replaces the first %u only and does no printf formatting, so another percent sign in the text
// stays as it is. A text without %u comes back unchanged.
std::string page_text_with(uint32_t language, int number, uint32_t value) {
  std::string text = page_text(language, number);
  size_t at = text.find("%u");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(value));
  return text;
}

std::string config_error_text(uint32_t language, uint32_t code) {
  // Error codes with a text of their own. Code 14 gives text 789, while code 15 is not listed and
  // gives the general text with 15 put in.
  static const std::pair<uint32_t, int> kOwn[] = {
      {11, 744},  {14, 789},  {22, 442},  {80, 443},  {334, 368}, {335, 369}, {336, 370},  {337, 371},
      {338, 372}, {339, 373}, {340, 374}, {341, 436}, {342, 375}, {345, 437}, {346, 376},  {348, 1362},
      {350, 739}, {351, 377}, {361, 438}, {363, 439}, {364, 444}, {365, 445}, {366, 446},  {367, 447},
      {377, 790}, {379, 791}, {380, 379}, {381, 380}, {382, 381}, {398, 607}, {399, 608},  {401, 738},
      {402, 743}, {427, 792}, {428, 793}, {429, 794}, {430, 795}, {431, 796}, {448, 748},  {518, 749},
      {527, 382}, {540, 1363}};
  for (const auto& [own, number] : kOwn)
    if (own == code) return page_text(language, number);
  // Text 285 holds one %u for the code.
  return page_text_with(language, 285, code);
}

namespace {

// Code ranges mapped to consecutive text numbers.
struct Range {
  // Both ends belong to the range, and text is the number for first.
  uint32_t first, last;
  int text;
};

// The first range that holds the code wins, and the ranges need not be sorted. With {23, 45, 67},
// code 25 gives 67 + 2 = 69.
int text_number(std::initializer_list<Range> ranges, uint32_t code, int otherwise) {
  for (const Range& r : ranges)
    if (code >= r.first && code <= r.last) return r.text + static_cast<int>(code - r.first);
  return otherwise;
}

// A negative fallback means that an unknown code shows nothing; otherwise it names the text shown
// for codes outside the ranges.
const char* by_ranges(uint32_t language, std::initializer_list<Range> ranges, uint32_t code, int otherwise = -1) {
  int number = text_number(ranges, code, otherwise);
  return number < 0 ? "" : page_text(language, number);
}

// The first code of [first, last] whose text equals `text`, or `otherwise`.
template <class Text>
int64_t parse(const std::string& text, int64_t first, int64_t last, Text text_of, int64_t otherwise) {
  // The lowest code wins when two codes share a text. The comparison is exact in case and spaces,
  // and text_of must not return null.
  for (int64_t code = first; code <= last; ++code)
    if (text == text_of(code)) return code;
  return otherwise;
}

}  // namespace

const char* terminal_type_text(uint32_t language, uint32_t type) {
  // Types 0, 22, 49 and those above 50 fall outside the ranges and show text 104.
  return by_ranges(language, {{1, 19, 42}, {20, 20, 66}, {21, 21, 61}, {23, 45, 67}, {46, 48, 62}, {50, 50, 65}}, type, 104);
}

const char* sip_phone_model_text(uint32_t language, char model) {
  // An unlisted character gives an empty text, not a fallback label.
  static const std::pair<char, int> kModels[] = {{'$', 93}, {'%', 94}, {'&', 96}, {'\'', 98}, {'(', 91},
                                                 {')', 92}, {'*', 99}, {'-', 95}, {'.', 97},  {'/', 100}};
  for (const auto& [c, number] : kModels)
    if (c == model) return page_text(language, number);
  return "";
}

const char* ivm_box_type_text(uint32_t language, uint32_t type) { return by_ranges(language, {{1, 7, 126}}, type); }

const char* sip_key_function_text(uint32_t language, uint32_t function) {
  // From 14 on the texts do not follow the order of the codes, hence the ranges of one code: 15
  // gives 1002 but 16 gives 1000. Function 0 and those above 21 show text 986.
  return by_ranges(language,
                   {{1, 13, 987}, {14, 14, 1003}, {15, 15, 1002}, {16, 16, 1000}, {17, 17, 1001}, {18, 18, 1004},
                    {19, 19, 1005}, {20, 20, 1007}, {21, 21, 1006}},
                   function, 986);
}

const char* feature_key_function_text(uint32_t language, uint32_t feature) {
  // Features 0, 134 to 136 and those above 137 show text 1226. Feature 50 gives 1227 + 10 = 1237.
  return by_ranges(language,
                   {{1, 10, 1314}, {11, 11, 1348}, {12, 35, 1324}, {36, 39, 1301}, {40, 96, 1227}, {97, 112, 1285},
                    {113, 119, 1306}, {120, 125, 1349}, {126, 126, 1305}, {127, 133, 1355}, {137, 137, 1284}},
                   feature, 1226);
}

const char* terminal_country_text(uint32_t language, uint32_t variant) {
  return by_ranges(language, {{0, 8, 1035}}, variant);
}

const char* date_format_text(uint32_t language, uint32_t format) {
  return by_ranges(language, {{0, 0, 1056}, {1, 8, 1044}, {9, 9, 1055}, {10, 12, 1052}}, format);
}

const char* time_zone_text(uint32_t language, uint32_t zone) {
  // The ranges cover 0 to 163 without a gap; a higher zone gives an empty text. Zone 20 gives 1125
  // + 6 = 1131.
  return by_ranges(language,
                   {{0, 13, 1071}, {14, 61, 1125}, {62, 69, 1085}, {70, 70, 1057}, {71, 83, 1112}, {84, 99, 1173},
                    {100, 101, 1058}, {102, 104, 1093}, {105, 107, 1060}, {108, 123, 1096}, {124, 155, 1189},
                    {156, 163, 1063}},
                   zone);
}

const char* dst_mode_text(uint32_t language, uint32_t mode) {
  return by_ranges(language, {{0, 0, 1221}, {1, 1, 1225}, {2, 4, 1222}}, mode);
}

const char* language_text(uint32_t language, uint32_t code) { return by_ranges(language, {{0, 12, 133}}, code); }

const char* phonebook_number_kind_text(uint32_t language, uint32_t kind) {
  return by_ranges(language, {{2, 5, 855}}, kind, 854);
}

const char* forwarding_kind_text(uint32_t language, uint32_t kind) { return by_ranges(language, {{0, 3, 294}}, kind); }

const char* int_ext_mode_text(uint32_t language, uint32_t mode) { return by_ranges(language, {{0, 3, 230}}, mode); }

const char* lock_state_text(uint32_t language, int state) {
  // -1 is a state with its own text, so it is handled before the cast to unsigned. Other negative
  // states and those above 5 give an empty text.
  if (state == -1) return page_text(language, 286);
  return state >= 0 ? by_ranges(language, {{0, 5, 287}}, static_cast<uint32_t>(state)) : "";
}

uint32_t yes_no_parse(uint32_t language, const std::string& text) {
  // Whatever is not exactly the text 111 counts as no, an empty text included.
  return text == page_text(language, 111) ? 1 : 0;
}

uint32_t sip_key_function_parse(uint32_t language, const std::string& text) {
  // Function 0 is not searched, because 0 is already the answer for an unknown text.
  return static_cast<uint32_t>(parse(
      text, 1, 21, [language](int64_t c) { return sip_key_function_text(language, static_cast<uint32_t>(c)); }, 0));
}

uint32_t ivm_box_type_parse(uint32_t language, const std::string& text) {
  return static_cast<uint32_t>(
      parse(text, 1, 7, [language](int64_t c) { return ivm_box_type_text(language, static_cast<uint32_t>(c)); }, 0));
}

uint32_t language_parse(uint32_t language, const std::string& text) {
  // Codes 0, 11 and 12 have texts but are not searched, so those texts read as 0.
  return static_cast<uint32_t>(
      parse(text, 1, 10, [language](int64_t c) { return language_text(language, static_cast<uint32_t>(c)); }, 0));
}

uint32_t int_ext_mode_parse(uint32_t language, const std::string& text) {
  // Mode 0 is also the answer for an unknown text, so a caller can't tell the two apart.
  return static_cast<uint32_t>(
      parse(text, 0, 3, [language](int64_t c) { return int_ext_mode_text(language, static_cast<uint32_t>(c)); }, 0));
}

uint32_t standard_personal_parse(uint32_t language, const std::string& text) {
  if (text == page_text(language, 192)) return 1;
  if (text == page_text(language, 193)) return 2;
  return 0;
}

int lock_state_parse(uint32_t language, const std::string& text) {
  // State 2 has a text but is never read back.
  for (int state : {0, 1, 3, 4, 5})
    if (text == lock_state_text(language, state)) return state;
  // The same value as the state shown with text 286, so a caller can't tell that state from an
  // unknown text.
  return -1;
}

}  // namespace web
