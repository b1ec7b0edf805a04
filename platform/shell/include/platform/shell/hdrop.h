// The file-name block of drag and drop and the clipboard (CF_HDROP): a 20-byte header
// {pFiles, pt.x, pt.y, fNC, fWide} and, from offset pFiles, the names each ended by a zero and
// the list by one more; UTF-16 names when fWide is set, 8-bit names otherwise. Files dragged in
// from outside arrive as such a block, built here from their paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/data_object.h"

namespace platform::shell {

inline constexpr CLIPFORMAT CF_HDROP = 15;
inline constexpr size_t kDropFilesHeader = 20;

// The bytes of a block naming `paths` (UTF-8 in, UTF-16 names out, fWide set, the drop point
// 0,0, fNC 0). Nothing for an empty path or one holding a zero character.
std::optional<std::vector<uint8_t>> BuildHdropBytes(const std::vector<std::string>& paths);
// The same in a new memory block for a storage medium (GlobalAlloc); null on failure.
HGLOBAL BuildHdrop(const std::vector<std::string>& paths);

// The names of a block from outside, as UTF-8: nothing when the header does not fit, pFiles
// points before the header's end or outside the block, a name or the list runs past the block's
// end, or a wide name is not valid UTF-16. The bytes are only read within `size`.
std::optional<std::vector<std::string>> ReadHdropBytes(const void* block, size_t size);
// The same over a memory block (locked while read).
std::optional<std::vector<std::string>> ReadHdrop(HGLOBAL block);

}  // namespace platform::shell
