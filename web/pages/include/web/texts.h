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

// The page text `number` (0-1408) in `language`; "" for a number outside the table.
const char* page_text(uint32_t language, int number);
// The page text `number` with its one "%u" replaced by `value`.
std::string page_text_with(uint32_t language, int number, uint32_t value);
// The portal text `number` (0-32) of the top bar, framesets and notices.
const char* portal_text(uint32_t language, int number);
// The portal text of the answer to a request that found the database busy.
constexpr int kPortalTextDatabaseBusy = 21;
// The portal texts of a file not stored (its name taken, its folder full, another reason) and of
// a file posted to a page that takes none.
constexpr int kPortalTextUploadNameTaken = 22;
constexpr int kPortalTextUploadFolderFull = 23;
constexpr int kPortalTextUploadNotStored = 24;
constexpr int kPortalTextNoUploadHere = 25;
// The portal texts of a file not taken into the spool for its page: the room held by other
// uploads, the user's own share held by his other uploads, a file larger than the page reads, no
// file at all.
constexpr int kPortalTextUploadSpoolBusy = 26;
constexpr int kPortalTextUploadShareInUse = 27;
constexpr int kPortalTextUploadTooLarge = 28;
constexpr int kPortalTextUploadNoFile = 29;
// The telephone-book import's report of how its lines were read (each with one "%u"): lines
// read as UTF-8 and converted, lines read as single-byte text, lines whose characters the book
// cannot hold.
constexpr int kPortalTextImportUtf8Lines = 30;
constexpr int kPortalTextImportSingleByteLines = 31;
constexpr int kPortalTextImportUnheldLines = 32;
// The text for a configuration routine's error code, formatted (text 285 with the code for
// codes without a text of their own).
std::string config_error_text(uint32_t language, uint32_t code);

// Display texts: a code of a configuration record shown in `language` ("" for a code without a
// text unless noted).
const char* terminal_type_text(uint32_t language, uint32_t type);  // else "Unknown type of hardware device"
const char* sip_phone_model_text(uint32_t language, char model);
const char* ivm_box_type_text(uint32_t language, uint32_t type);
const char* sip_key_function_text(uint32_t language, uint32_t function);  // else "-"
const char* feature_key_function_text(uint32_t language, uint32_t feature);  // else "Function"
const char* terminal_country_text(uint32_t language, uint32_t variant);
const char* date_format_text(uint32_t language, uint32_t format);
const char* time_zone_text(uint32_t language, uint32_t zone);
const char* dst_mode_text(uint32_t language, uint32_t mode);
const char* language_text(uint32_t language, uint32_t code);
const char* phonebook_number_kind_text(uint32_t language, uint32_t kind);  // else "?"
const char* forwarding_kind_text(uint32_t language, uint32_t kind);        // 0-3
const char* int_ext_mode_text(uint32_t language, uint32_t mode);           // 0-3
const char* lock_state_text(uint32_t language, int state);                 // -1-5

// Texts back to codes: an exact, case-sensitive match with the texts of `language`.
uint32_t yes_no_parse(uint32_t language, const std::string& text);             // else 0
uint32_t sip_key_function_parse(uint32_t language, const std::string& text);   // else 0
uint32_t ivm_box_type_parse(uint32_t language, const std::string& text);       // else 0
uint32_t language_parse(uint32_t language, const std::string& text);           // 1-10, else 0
uint32_t int_ext_mode_parse(uint32_t language, const std::string& text);       // else 0
uint32_t standard_personal_parse(uint32_t language, const std::string& text);  // else 0
int lock_state_parse(uint32_t language, const std::string& text);              // else -1

// The product model shown as every page's title.
constexpr const char* kProductModel = "Tessavo 400";

}  // namespace web
