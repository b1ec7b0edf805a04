#include "platform/shell/hdrop.h"

#include <cstring>

#include "platform/bytes.h"
#include "platform/com/types.h"
#include "platform/shell/global_memory.h"

namespace platform::shell {

std::optional<std::vector<uint8_t>> BuildHdropBytes(const std::vector<std::string>& paths) {
  std::vector<uint8_t> out(kDropFilesHeader, 0);
  put_u32(out.data(), 0, static_cast<uint32_t>(kDropFilesHeader));  // pFiles
  put_u32(out.data(), 16, 1);                                        // fWide
  auto put16 = [&out](char16_t c) {
    out.push_back(static_cast<uint8_t>(c & 0xFF));
    out.push_back(static_cast<uint8_t>(c >> 8));
  };
  for (const std::string& path : paths) {
    if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
    for (char16_t c : platform::com::utf8_to_utf16(path)) put16(c);
    put16(0);
  }
  put16(0);
  return out;
}

HGLOBAL BuildHdrop(const std::vector<std::string>& paths) {
  auto bytes = BuildHdropBytes(paths);
  if (!bytes) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes->size());
  if (!block) return nullptr;
  std::memcpy(GlobalLock(block), bytes->data(), bytes->size());
  GlobalUnlock(block);
  return block;
}

namespace {

bool valid_utf16(std::u16string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::vector<std::string>> ReadHdropBytes(const void* block, size_t size) {
  if (!block || size < kDropFilesHeader) return std::nullopt;
  const auto* bytes = static_cast<const uint8_t*>(block);
  const uint32_t first = get_u32(bytes, 0);
  const bool wide = get_u32(bytes, 16) != 0;
  if (first < kDropFilesHeader || first >= size) return std::nullopt;
  std::vector<std::string> names;
  size_t at = first;
  if (wide) {
    for (;;) {
      std::u16string name;
      for (;;) {
        if (at + 2 > size) return std::nullopt;  // runs past the block
        const char16_t c = static_cast<char16_t>(get_u16(bytes, at));
        at += 2;
        if (c == 0) break;
        name.push_back(c);
      }
      if (name.empty()) break;  // the list's end
      if (!valid_utf16(name)) return std::nullopt;
      names.push_back(platform::com::utf16_to_utf8(name));
    }
  } else {
    for (;;) {
      const void* end = std::memchr(bytes + at, 0, size - at);
      if (!end) return std::nullopt;
      const size_t n = static_cast<size_t>(static_cast<const uint8_t*>(end) - (bytes + at));
      if (n == 0) break;
      names.emplace_back(reinterpret_cast<const char*>(bytes + at), n);
      at += n + 1;
      if (at >= size) return std::nullopt;  // no room for the list's end
    }
  }
  return names;
}

std::optional<std::vector<std::string>> ReadHdrop(HGLOBAL block) {
  const void* bytes = GlobalLock(block);
  if (!bytes) return std::nullopt;
  auto names = ReadHdropBytes(bytes, GlobalSize(block));
  GlobalUnlock(block);
  return names;
}

}  // namespace platform::shell
