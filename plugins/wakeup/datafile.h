// The description of a wake-up data file (".qyd": a zip archive of announcement files whose
// entry "language.ini" names the application, language, creation date and a note). Standard
// library only, so that the fuzz target builds the reader on its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace frvwakeup {

// The fixed fields as the property page holds them: the language code and the note are not
// terminated when they use their whole width, so they are read with LanguageText and NoteText.
struct WeckenDataFileInfo {
  char language[4];
  uint32_t application;  // 0 none, 1 wake-up, 2 voice mail
  uint32_t date;         // seconds since 1970
  char note[60];
};

inline constexpr uint32_t kDataFileNone = 0, kDataFileWakeUp = 1, kDataFileIvm = 2;
inline constexpr size_t kApplicationChars = 199;  // "application" is read into 200 characters
// The most of "language.ini" that is read; a longer entry is refused.
inline constexpr size_t kDataFileIniLimit = 64 * 1024;

// The fields of the ini text (sections and keys compared without regard to case, values with
// blanks trimmed, the first of a key given twice wins): "application", "language" and "date" of
// [neutral], "comment" of [de]. Missing keys leave the field zero.
WeckenDataFileInfo ParseDataFileIni(std::string_view text);

std::string LanguageText(const WeckenDataFileInfo& info);
std::string NoteText(const WeckenDataFileInfo& info);

}  // namespace frvwakeup
