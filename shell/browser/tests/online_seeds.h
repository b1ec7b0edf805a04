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
#include "frvtools/testing/task_memory.h"
#include "platform/com/runtime.h"

namespace catalogue_seeds {

using Seed = void (*)(frvtools::testing::FakeTelvo& telvo, frvtools::testing::EfsFake& efs);

// Seeds by name; a name given twice is a build mistake and stops the module at load.
std::map<std::string, Seed>& seeds();
bool add_seed(const char* name, Seed seed);

using frvtools::testing::cursor_at;
using frvtools::testing::cursor_index;
using frvtools::testing::task_zeroed;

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
