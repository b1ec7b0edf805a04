// Test seams of the engine's administration.
#pragma once

#include <cstdint>
#include <string>

enum recstore_copy_fault { RECSTORE_COPY_FAULT_NONE, RECSTORE_COPY_FAULT_READ, RECSTORE_COPY_FAULT_SHORT_WRITE };

// Makes every file copy fail from block `after_blocks` on (0: the first block), with a read
// error or a short write; RECSTORE_COPY_FAULT_NONE turns it off.
void recstore__set_copy_fault_for_tests(recstore_copy_fault fault, long after_blocks);

// Calls `hook` (null: none) before every block that a file copy reads, with the block's number;
// lets a test stop a process in the middle of a copy.
void recstore__set_copy_hook_for_tests(void (*hook)(long block));

// Calls `hook` (null: none) before two files are compared byte for byte, with their paths.
void recstore__set_compare_hook_for_tests(void (*hook)(const std::string& a, const std::string& b));

// Makes the engine behave as software version `id` (0: back to its own), creating configuration
// database versions "db" + six digits of that id.
void recstore__set_sw_version_for_tests(uint32_t id);

// Closes and forgets the administration's task contexts.
void recstore__close_admin_tasks();

// Returns the administration's module-wide state (lock, tasks, marks) to its state after loading.
void recstore__reset_admin_for_tests();

// Forgets what earlier instance starts left for the next start and close to reuse.
void recstore__forget_starts();
