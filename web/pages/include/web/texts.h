// Page texts: numbered tables in German, English and French, generated at build time from
// texts/*.tsv. Language codes are those of user records: 1 German, 3 French; every other code
// shows English. A text without a translation shows the English text.
#pragma once

#include <cstdint>
#include <string>

namespace web {

constexpr uint32_t kLanguageGerman = 1;
constexpr uint32_t kLanguageEnglish = 2;
constexpr uint32_t kLanguageFrench = 3;

// The page text `number` (0-1402) in `language`; "" for a number outside the table.
const char* page_text(uint32_t language, int number);
// The portal text `number` (0-20) of the top bar, framesets and notices.
const char* portal_text(uint32_t language, int number);
// The text for a configuration routine's error code, formatted (text 285 with the code for
// codes without a text of their own).
std::string config_error_text(uint32_t language, uint32_t code);

// The product model shown as every page's title.
constexpr const char* kProductModel = "Tessavo 400";

}  // namespace web
