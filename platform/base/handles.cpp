#include "platform/handles.h"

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
  return h;
}

void* handle_resolve(uint32_t handle, HandleKind kind, size_t* size) {
  if (handle == 0) return nullptr;
  Table& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.entries.find(handle);
  if (it == t.entries.end() || it->second.kind != kind) return nullptr;
  if (size) *size = it->second.size;
  return it->second.object;
}

void handle_release(uint32_t handle) {
  Table& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  t.entries.erase(handle);
}

}  // namespace platform
