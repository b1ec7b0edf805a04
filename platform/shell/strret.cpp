#include "platform/shell/strret.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/com/runtime.h"

namespace platform::shell {

namespace {

using platform::com::E_INVALIDARG;
using platform::com::E_POINTER;
using platform::com::S_OK;

// Copies `text` into `buffer`, cut at a UTF-8 character boundary so that it fits with its
// terminating zero.
void copy_out(std::string_view text, char* buffer, size_t size) {
  size_t n = std::min(text.size(), size - 1);
  if (n < text.size())
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

}  // namespace

platform::com::HRESULT StrRetToBufA(STRRET* strret, LPCITEMIDLIST pidl, char* buffer, size_t size) {
  if (!strret || !buffer || size == 0) return E_POINTER;
  switch (strret->uType) {
    case STRRET_WSTR: {
      platform::com::WCHAR* wide = strret->pOleStr;
      std::string text = wide ? platform::com::utf16_to_utf8(
                                    std::u16string_view(wide, platform::com::wide_length(wide)))
                              : std::string();
      platform::com::CoTaskMemFree(wide);
      strret->pOleStr = nullptr;
      copy_out(text, buffer, size);
      return S_OK;
    }
    case STRRET_OFFSET: {
      uint16_t cb = item_cb(pidl);
      if (!pidl || strret->uOffset >= cb) return E_INVALIDARG;
      const char* start = reinterpret_cast<const char*>(pidl) + strret->uOffset;
      size_t room = cb - strret->uOffset;
      copy_out(std::string_view(start, strnlen(start, room)), buffer, size);
      return S_OK;
    }
    case STRRET_CSTR:
      copy_out(std::string_view(strret->cStr, strnlen(strret->cStr, sizeof strret->cStr)), buffer, size);
      return S_OK;
    default:
      return E_INVALIDARG;
  }
}

}  // namespace platform::shell
