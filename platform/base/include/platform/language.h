// The process's interface language, chosen as Linux programs choose it: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty decides; "de..." is German, "fr..." French,
// "en..." English, anything else ("C", "POSIX", "es_ES") English. Every text the host, the Qt
// layer, the plug-ins and the message catalogue show is in this one language.
#pragma once

#include <optional>
#include <string_view>

namespace platform {

// The values are the column order of the resource tables (English, German, French).
enum class Language { English = 0, German = 1, French = 2 };

// The language a locale name stands for ("de_DE.UTF-8", "fr", "en_GB"); nullopt when it names
// none of the three (also "C", "POSIX", "deutsch").
std::optional<Language> language_of_locale(std::string_view locale);

// The language the environment asks for now (not kept).
Language language_from_environment();

// The process's language: the one set by set_process_language, else the environment's, read
// once and kept for the rest of the process.
Language process_language();

// Sets the process's language (a test, a switch); nullopt reads the environment again on the
// next call.
void set_process_language(std::optional<Language> language);

// For a scope that switches the language (a test's): at its end the environment's again.
struct ProcessLanguageReset {
  ProcessLanguageReset() = default;
  ProcessLanguageReset(const ProcessLanguageReset&) = delete;
  ProcessLanguageReset& operator=(const ProcessLanguageReset&) = delete;
  ~ProcessLanguageReset() { set_process_language(std::nullopt); }
};

}  // namespace platform
