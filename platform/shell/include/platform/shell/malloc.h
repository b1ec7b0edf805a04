// The shell allocator: an IMalloc over task memory, so that lists built here can be freed by
// any module with CoTaskMemFree or the allocator, and the other way round.
#pragma once

#include <cstddef>

#include "platform/com/unknown.h"

namespace platform::shell {

using platform::com::HRESULT;
using platform::com::IID;

struct IMalloc : platform::com::IUnknown {
  static constexpr IID iid = platform::com::make_guid("00000002-0000-0000-C000-000000000046");
  virtual void* Alloc(size_t size) = 0;
  virtual void* Realloc(void* block, size_t size) = 0;
  virtual void Free(void* block) = 0;
  // The block's size; (size_t)-1 when the allocator cannot tell.
  virtual size_t GetSize(void* block) = 0;
  // 1 allocated here, 0 not, -1 cannot tell.
  virtual int DidAlloc(void* block) = 0;
  virtual void HeapMinimize() = 0;
};

// The process's shell allocator with a reference for the caller; E_POINTER for a null out.
HRESULT SHGetMalloc(IMalloc** out);

namespace testing {
// Makes the next `count` SHGetMalloc calls fail with `hr` (E_FAIL unless given); 0 ends it.
void fail_next_shgetmalloc(size_t count, HRESULT hr = platform::com::E_FAIL);
}  // namespace testing

}  // namespace platform::shell
