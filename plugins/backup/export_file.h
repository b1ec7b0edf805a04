// The export's last step: the packed archive written onto the file the person chose, a piece at
// a time, so that a Cancel stops it at the next piece.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace frvbackup {

enum class WriteEnd { Written,
                      Stopped,
                      Failed };

// Writes the file `source` onto `target`. A new name or a regular file is written to a temporary
// file beside it, flushed and renamed over it after the last piece, keeping an existing file's
// permissions (0600 for a new one): a stop or a failure leaves the target as it was and nothing
// beside it. A pipe or a device at that name is written into (a pipe needs its reader; one that
// holds the writing back is waited for, `stop` asked meanwhile). `stop` is asked before each
// piece, never after the last one: a stop asked then comes too late and the file is written.
// `report` gets the bytes written so far and the whole size after each piece. A failure leaves
// its system error number in `error` (when given): the one of the step that failed, so that a
// pipe that cannot be opened is told as that and not as a later write.
WriteEnd WriteInPieces(const std::string& source, const std::string& target, const std::function<bool()>& stop,
                       const std::function<void(uint64_t written, uint64_t total)>& report = {},
                       int* error = nullptr);

}  // namespace frvbackup
