// Why a file could not be read or written, in words a person understands, in English, German or
// French: the reason a system error number stands for ("the disk is full", "it is a folder, not
// a file"), for the messages that name a failed file operation.
#pragma once

#include <string>

#include "platform/language.h"

namespace platform {

// What was being done with the file: the same number can mean something else for each (ENOENT
// reading: the file is not there; writing: its folder is not there).
enum class FileUse { Read,
                     Write };

// The reason for the system error number `error`, in `language`, without a full stop; an
// unknown number is named as "system error <n>".
std::string error_reason(int error, Language language, FileUse use = FileUse::Read);

}  // namespace platform
