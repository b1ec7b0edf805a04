#include "platform/shell/idlist.h"

namespace platform::shell {

bool pidl_check(const void* bytes, size_t size, size_t* list_size) {
  if (!bytes) return false;
  const auto* b = static_cast<const uint8_t*>(bytes);
  size_t pos = 0;
  for (;;) {
    if (size - pos < 2) return false;  // no room for the next cb
    size_t cb = static_cast<size_t>(b[pos] | (b[pos + 1] << 8));
    if (cb == 0) break;
    if (cb < 2 || cb > size - pos) return false;
    pos += cb;
  }
  if (list_size) *list_size = pos + 2;
  return true;
}

}  // namespace platform::shell
