// STRRET: how a folder hands back a display name (wide text in task memory, an offset into
// the item, or an inline narrow text), and the conversion to a narrow UTF-8 buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/com/types.h"
#include "platform/shell/idlist.h"

namespace platform::shell {

inline constexpr uint32_t STRRET_WSTR = 0;
inline constexpr uint32_t STRRET_OFFSET = 1;
inline constexpr uint32_t STRRET_CSTR = 2;
inline constexpr size_t MAX_PATH = 260;

struct STRRET {
  uint32_t uType = STRRET_CSTR;
  union {
    platform::com::WCHAR* pOleStr;  // STRRET_WSTR: task memory, freed by the receiver
    uint32_t uOffset;               // STRRET_OFFSET: narrow text at this offset in the item
    char cStr[MAX_PATH];            // STRRET_CSTR: narrow text
  };
  STRRET() : cStr{} {}
};
static_assert(sizeof(STRRET) == 272, "STRRET: type word, padding, 260-byte union (pointer aligned)");

// Writes the text of `strret` into `buffer` (`size` bytes, zero-terminated, UTF-8). A longer
// text is cut at a character boundary. A STRRET_WSTR text is freed. `pidl` is needed for
// STRRET_OFFSET; an offset outside its first item gives E_INVALIDARG. E_INVALIDARG for an
// unknown type, E_POINTER for null arguments or a zero size.
platform::com::HRESULT StrRetToBufA(STRRET* strret, LPCITEMIDLIST pidl, char* buffer, size_t size);

}  // namespace platform::shell
