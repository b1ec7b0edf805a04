#include "platform/handles.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

struct Entry {
  void* object;
  size_t size;
  HandleKind kind;
};

struct Table {
  std::mutex lock;
  std::unordered_map<uint32_t, Entry> entries;
  uint32_t next = 0x1000;  // small values are never handed out, so stray integers rarely match
};

// Changes with every registration and release: a thread's last resolved handle is reused only
// while the table is as it was when that handle was looked up. Constant-initialised, so that
// reading it needs no guard.
constinit std::atomic<uint64_t> g_epoch{0};

// The handle a thread resolved last (the same few handles are resolved on every database call).
struct LastResolved {
  uint64_t epoch = ~uint64_t{0};
  uint32_t handle = 0;
  HandleKind kind{};
  Entry entry{};
};
constinit thread_local LastResolved t_last;

Table& table() {
  static Table t;
  return t;
}

}  // namespace

uint32_t handle_register(void* object, size_t size, HandleKind kind) {
  Table& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  uint32_t h = t.next++;
  if (h == 0) h = t.next++;  // wrapped after four billion registrations; 0 stays "none"
  t.entries[h] = Entry{object, size, kind};
  g_epoch.fetch_add(1, std::memory_order_release);
  return h;
}

void* handle_resolve(uint32_t handle, HandleKind kind, size_t* size) {
  if (handle == 0) return nullptr;
  LastResolved& last = t_last;
  if (last.handle == handle && last.kind == kind && last.epoch == g_epoch.load(std::memory_order_acquire)) {
    if (size) *size = last.entry.size;
    return last.entry.object;
  }
  Table& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.entries.find(handle);
  if (it == t.entries.end() || it->second.kind != kind) return nullptr;
  last = LastResolved{g_epoch.load(std::memory_order_relaxed), handle, kind, it->second};
  if (size) *size = it->second.size;
  return it->second.object;
}

void handle_release(uint32_t handle) {
  Table& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  t.entries.erase(handle);
  g_epoch.fetch_add(1, std::memory_order_release);
}

}  // namespace platform
