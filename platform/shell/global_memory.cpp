#include "platform/shell/global_memory.h"

#include <cctype>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace platform::shell {

struct GlobalBlock {
  std::vector<uint8_t> bytes;
  uint32_t locks = 0;
};

HGLOBAL GlobalAlloc(uint32_t /*flags*/, size_t size) {
  // Every block is zeroed: handing out stale bytes is never wanted, so GMEM_ZEROINIT is implied.
  auto* block = new (std::nothrow) GlobalBlock;
  if (!block) return nullptr;
  try {
    block->bytes.assign(size, 0);
  } catch (const std::bad_alloc&) {
    delete block;
    return nullptr;
  }
  return block;
}

void* GlobalLock(HGLOBAL block) {
  if (!block) return nullptr;
  ++block->locks;
  // A block of 0 bytes still gives a non-null pointer, as the shell's does.
  static uint8_t empty;
  return block->bytes.empty() ? &empty : block->bytes.data();
}

bool GlobalUnlock(HGLOBAL block) {
  if (!block || block->locks == 0) return false;
  --block->locks;
  return true;
}

size_t GlobalSize(HGLOBAL block) { return block ? block->bytes.size() : 0; }

uint32_t GlobalLockCount(HGLOBAL block) { return block ? block->locks : 0; }

HGLOBAL GlobalFree(HGLOBAL block) {
  delete block;
  return nullptr;
}

void ReleaseStgMedium(STGMEDIUM* medium) {
  if (!medium) return;
  if (medium->pUnkForRelease) {
    medium->pUnkForRelease->Release();
  } else if (medium->tymed == TYMED_HGLOBAL) {
    GlobalFree(medium->hGlobal);
  } else if (medium->tymed == TYMED_ISTREAM && medium->pstm) {
    medium->pstm->Release();
  }
  medium->tymed = TYMED_NULL;
  medium->hGlobal = nullptr;
  medium->pUnkForRelease = nullptr;
}

namespace {

// The names registered in this process, numbered from 0xC000 in the order they came.
struct FormatNames {
  std::mutex lock;
  std::vector<std::string> names;
};
FormatNames& format_names() {
  static FormatNames held;
  return held;
}

}  // namespace

std::string ClipboardFormatName(CLIPFORMAT format) {
  FormatNames& held = format_names();
  std::lock_guard<std::mutex> hold(held.lock);
  if (format < 0xC000 || format - 0xC000u >= held.names.size()) return {};
  return held.names[format - 0xC000u];
}

CLIPFORMAT RegisterClipboardFormat(std::string_view name) {
  if (name.empty()) return 0;
  FormatNames& held = format_names();
  std::mutex& lock = held.lock;
  std::vector<std::string>& names = held.names;
  auto same = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
        return false;
    return true;
  };
  std::lock_guard<std::mutex> hold(lock);
  for (size_t i = 0; i < names.size(); ++i)
    if (same(names[i], name)) return static_cast<CLIPFORMAT>(0xC000 + i);
  names.emplace_back(name);
  return static_cast<CLIPFORMAT>(0xC000 + names.size() - 1);
}

}  // namespace platform::shell
