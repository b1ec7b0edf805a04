// The names of the archives that "Copy to folder" writes into a folder of the PC: the text cut at
// its width, each of < > : ' " / \ | and every control character replaced by an underscore, then
// the extension. A name that would be empty, "." or ".." (it would name the folder itself or its
// parent) is refused: nullopt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace frvbackup {

std::optional<std::string> MakeBackupFileName(const std::string& label);       // 60 characters, ".qyb"
std::optional<std::string> MakeIvmFileName(const std::string& module_name);    // 16 characters, ".ivb"
std::string MakeAattFileName(uint32_t f, uint32_t s);                           // "aatt-f-s.aab"

// Whether a data version's label can name its folder on the telephone system: not empty, no "/"
// or "\\", no control character, and neither "." nor "..".
bool IsFolderLabel(const std::string& label);

}  // namespace frvbackup
