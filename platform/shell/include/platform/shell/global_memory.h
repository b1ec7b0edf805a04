// Movable memory blocks of storage media (HGLOBAL) and the process's clipboard formats.
//
// A block is allocated with its exact size and counts its locks; GlobalLock hands out the bytes,
// GlobalUnlock gives one lock back. Formats registered by name are numbered from 0xC000, one
// number per name for the life of the process (names compare without case).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/shell/data_object.h"

namespace platform::shell {

inline constexpr uint32_t GMEM_MOVEABLE = 0x0002;
inline constexpr uint32_t GMEM_ZEROINIT = 0x0040;
inline constexpr uint32_t GMEM_DDESHARE = 0x2000;

// A block of `size` bytes (zeroed with GMEM_ZEROINIT), or null when memory fails.
HGLOBAL GlobalAlloc(uint32_t flags, size_t size);
// The block's bytes, counting one lock; null for a null block.
void* GlobalLock(HGLOBAL block);
// Gives back one lock; false when the block was not locked (or is null).
bool GlobalUnlock(HGLOBAL block);
// The block's size in bytes (0 for null).
size_t GlobalSize(HGLOBAL block);
// The block's current lock count (0 for null).
uint32_t GlobalLockCount(HGLOBAL block);
// Frees the block; null is ignored. Returns null, as the shell's function does on success.
HGLOBAL GlobalFree(HGLOBAL block);

// Frees what the medium holds (a memory block, or releases a stream) unless it names an owner
// to release instead, and leaves the medium empty.
void ReleaseStgMedium(STGMEDIUM* medium);

// The format number of `name` (0xC000 and up); 0 for an empty name.
CLIPFORMAT RegisterClipboardFormat(std::string_view name);
// The name `format` was registered with in this process; empty for a format no name registered
// (the predefined ones, CF_HDROP among them).
std::string ClipboardFormatName(CLIPFORMAT format);

}  // namespace platform::shell
