#include "platform/shell/malloc.h"

#include <atomic>
#include <cstdlib>

#include "platform/com/runtime.h"

namespace platform::shell {

namespace {

using platform::com::ULONG;

// One allocator for the process; it holds no state, so its references are not counted.
class ShellMalloc final : public IMalloc {
 public:
  HRESULT QueryInterface(platform::com::REFIID riid, void** ppv) override {
    if (!ppv) return platform::com::E_POINTER;
    if (riid == IMalloc::iid || riid == platform::com::IUnknown::iid) {
      *ppv = static_cast<IMalloc*>(this);
      return platform::com::S_OK;
    }
    *ppv = nullptr;
    return platform::com::E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

  void* Alloc(size_t size) override { return platform::com::CoTaskMemAlloc(size); }
  // Task memory is the C heap (platform/com), so a task block can grow in place.
  void* Realloc(void* block, size_t size) override {
    if (!block) return Alloc(size);
    if (size == 0) {
      Free(block);
      return nullptr;
    }
    return std::realloc(block, size);
  }
  void Free(void* block) override { platform::com::CoTaskMemFree(block); }
  size_t GetSize(void*) override { return static_cast<size_t>(-1); }
  int DidAlloc(void*) override { return -1; }
  void HeapMinimize() override {}
};

ShellMalloc g_malloc;
std::atomic<size_t> g_failing{0};
std::atomic<HRESULT> g_failure{platform::com::E_FAIL};

}  // namespace

HRESULT SHGetMalloc(IMalloc** out) {
  if (!out) return platform::com::E_POINTER;
  *out = nullptr;
  size_t pending = g_failing.load();
  while (pending > 0)
    if (g_failing.compare_exchange_weak(pending, pending - 1)) return g_failure.load();
  g_malloc.AddRef();
  *out = &g_malloc;
  return platform::com::S_OK;
}

namespace testing {
void fail_next_shgetmalloc(size_t count, HRESULT hr) {
  g_failure.store(hr);
  g_failing.store(count);
}
}  // namespace testing

}  // namespace platform::shell
