#include "web/texts.h"

#include <utility>

#include "texts_data.h"

namespace web {

namespace {

const char* pick(const char* const* english, const char* const* german, const char* const* french, int count,
                 uint32_t language, int number) {
  if (number < 0 || number >= count) return "";
  const char* const* table = language == kLanguageGerman ? german : language == kLanguageFrench ? french : english;
  const char* text = table[number];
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

std::string config_error_text(uint32_t language, uint32_t code) {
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
  std::string text = page_text(language, 285);
  size_t at = text.find("%u");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(code));
  return text;
}

}  // namespace web
