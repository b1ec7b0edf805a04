// The scriptable methods of the fake service objects, compiled once for every test.
#include "frvtools/testing/fake_telvo.h"

namespace frvtools::testing {

#include "fake_telvo_chain_defs.inc"
#include "fake_telvo_init_defs.inc"
#include "fake_telvo_database_defs.inc"
#include "fake_telvo_cache_defs.inc"

}  // namespace frvtools::testing
