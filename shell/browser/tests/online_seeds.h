// What the test catalogue's online system holds, seeded per plug-in: each file of
// shell/browser/tests/seeds/ defines its seeds with ONLINE_SEED and is built into the catalogue
// module, which runs every seed once, in name order, on the online system's server and file
// system when the server is first made. A plug-in adds its objects with a file of its own.
#pragma once

#include <cstring>
#include <map>
#include <string>

#include "frvtools/testing/efs_fake.h"
#include "frvtools/testing/fake_telvo.h"
#include "platform/com/runtime.h"

namespace catalogue_seeds {

using Seed = void (*)(frvtools::testing::FakeTelvo& telvo, frvtools::testing::EfsFake& efs);

// Seeds by name; a name given twice is a build mistake and stops the module at load.
std::map<std::string, Seed>& seeds();
bool add_seed(const char* name, Seed seed);

// Zeroed task memory for `count` records, as the service hands out its answers.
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

}  // namespace catalogue_seeds

#define ONLINE_SEED_JOIN2(a, b) a##b
#define ONLINE_SEED_JOIN(a, b) ONLINE_SEED_JOIN2(a, b)
// ONLINE_SEED(name) { ...telvo.on<...>(...); efs.add_file(...); } seeds the online system.
#define ONLINE_SEED(name)                                                                             \
  static void ONLINE_SEED_JOIN(seed_, name)(frvtools::testing::FakeTelvo & telvo,                    \
                                            frvtools::testing::EfsFake & efs);                        \
  [[maybe_unused]] static const bool ONLINE_SEED_JOIN(seeded_, name) =                               \
      catalogue_seeds::add_seed(#name, &ONLINE_SEED_JOIN(seed_, name));                               \
  static void ONLINE_SEED_JOIN(seed_, name)([[maybe_unused]] frvtools::testing::FakeTelvo & telvo, \
                                            [[maybe_unused]] frvtools::testing::EfsFake & efs)
