// Test support: returns the engine's module-wide state to what it is after loading.
#pragma once

#include <cstdint>

extern "C" void recstore__reset_for_tests();

// Write faults: from this call on, the write requests of database `database_number` (0 dbm,
// 1 dbx) are counted, and the `fail_at`-th of them (1-based; 0 none) fails with an I/O error
// and changes nothing. A write request is one create, update, delete or disconnect entry of an
// operation list, or one record write of a user function. Inert until called.
extern "C" void recstore__write_faults_for_tests(uint32_t database_number, uint64_t fail_at);
// Stops counting and failing on both databases.
extern "C" void recstore__write_faults_off_for_tests();
// Write requests counted since the seam was last armed for `database_number`.
extern "C" uint64_t recstore__write_requests_for_tests(uint32_t database_number);
