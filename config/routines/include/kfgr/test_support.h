// Test support of the configuration routines.
#pragma once

#include <cstddef>
#include <cstdint>

// Forgets all module-wide state: client block, default image, number tables, search cursors.
void kfgr_reset_for_tests();

// One row of the initial records a new database receives: what it makes and how many records
// (for a row made through other routines, how many objects those routines create).
struct kfgr_seed_row_t {
  const char* what;
  uint32_t records;
};
// The seed's rows, in the order they are written.
const kfgr_seed_row_t* kfgr_seed_rows(size_t* count);
