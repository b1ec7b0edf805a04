/*
 * Keeps the seeds in one map that add_seed fills.
 */
#include "online_seeds.h"

#include <cstdio>
#include <cstdlib>

namespace catalogue_seeds {

std::map<std::string, Seed>& seeds() {
  // Built on first call, so static initializers in other files can add seeds in any order.
  static std::map<std::string, Seed> all;
  return all;
}

bool add_seed(const char* name, Seed seed) {
  if (!seeds().emplace(name, seed).second) {
    std::fprintf(stderr, "online seed %s is defined twice\n", name);
    std::abort();
  }
  return true;
}

}  // namespace catalogue_seeds
