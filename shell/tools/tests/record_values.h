// Small values the dialog and folder tests build their server records from: an answer copied
// into task memory as a fake server hands it out, object ids from numbers, and text fields.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frvtools/testing/fake_telvo.h"
#include "platform/com/runtime.h"

namespace frvtools_test {

// A copy of `value` in task memory, which the caller (the code under test) frees.
template <class T>
T* task_copy(const T& value) {
  auto* p = static_cast<T*>(platform::com::CoTaskMemAlloc(sizeof(T)));
  std::memcpy(static_cast<void*>(p), &value, sizeof(T));
  return p;
}
// A counted list block (length, elements) in task memory as a fake server hands it out: the
// block and its elements each in a block of their own, one element's room when there are none.
template <class List, class T>
List* task_list(const std::vector<T>& items) {
  auto* list = static_cast<List*>(platform::com::CoTaskMemAlloc(sizeof(List)));
  std::memset(static_cast<void*>(list), 0, sizeof(List));
  auto* val = static_cast<T*>(platform::com::CoTaskMemAlloc(sizeof(T) * (items.empty() ? 1 : items.size())));
  if (!items.empty()) std::memcpy(static_cast<void*>(val), items.data(), sizeof(T) * items.size());
  struct Raw {
    u_int len;
    T* val;
  };
  static_assert(sizeof(Raw) == sizeof(List));
  reinterpret_cast<Raw*>(list)->len = static_cast<u_int>(items.size());
  reinterpret_cast<Raw*>(list)->val = val;
  return list;
}
// The object id whose first bytes are `n`, and back.
inline vs_id_t id_of(uint32_t n) {
  vs_id_t id;
  std::memcpy(&id, &n, sizeof id);
  return id;
}
inline uint32_t number_of(const vs_id_t& id) {
  uint32_t n;
  std::memcpy(&n, &id, sizeof n);
  return n;
}
// `text` in a fixed field, zero-filled behind it (not terminated when it fills the field).
template <size_t N>
void put(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, std::min(N, std::strlen(text)));
}

}  // namespace frvtools_test
