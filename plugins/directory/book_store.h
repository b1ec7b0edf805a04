// The telephone-book file with the display texts of the user-interface language, and writing it.
#pragma once

#include <span>
#include <string>

#include "book_file.h"
#include "platform/atomic_file.h"

namespace frvdirectory {

BookTexts UserBookTexts();

// Replaces the file at `path` with one line per entry, with permissions `mode`: the old file
// stays whole when any write fails. A pipe or a device at that name is written into (a pipe
// needs its reader); a folder is refused (EISDIR).
platform::AtomicWriteStatus WriteBookFile(const std::string& path, std::span<const vs_tbeinfo_t> entries,
                                          char separator, const BookTexts& texts, mode_t mode = 0600);

}  // namespace frvdirectory
