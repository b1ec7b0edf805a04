// Answers of fake servers as the service hands them out: zeroed task memory, and one-byte search
// cursors that hold the index of the next record.
#pragma once

#include <cstddef>
#include <cstring>

#include <telvoidl/telvo.h>

#include "platform/com/runtime.h"

namespace frvtools::testing {

// Zeroed task memory for `count` records.
template <class T>
T* task_zeroed(size_t count = 1) {
  void* p = platform::com::CoTaskMemAlloc(sizeof(T) * count);
  std::memset(p, 0, sizeof(T) * count);
  return static_cast<T*>(p);
}

// A search cursor of one byte: the index of the next record (at most 255).
inline vs_cookie_t cursor_at(size_t index) {
  vs_cookie_t c{};
  c.cookie.cookie_len = 1;
  c.cookie.cookie_val = task_zeroed<char>();
  c.cookie.cookie_val[0] = static_cast<char>(index);
  return c;
}
inline size_t cursor_index(const vs_cookie_t* c) {
  return c && c->cookie.cookie_len == 1 ? static_cast<unsigned char>(c->cookie.cookie_val[0]) : 0;
}

}  // namespace frvtools::testing
