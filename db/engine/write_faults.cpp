// Test seam: counts the write requests of a connection and makes a chosen one fail. Inert until
// a test arms it; every check is one flag test otherwise.
#include "write_faults.h"

#include "recstore/test_support.h"

namespace {

struct WriteFaults {
  bool counting = false;
  uint64_t writes = 0;   // write requests since the seam was armed
  uint64_t fail_at = 0;  // the request that fails (1-based), 0 none
};
WriteFaults g_faults[2];
// Set while an operation-list write entry runs: the library writes inside it are part of that
// one request and are not counted again.
bool g_inside_request = false;

}  // namespace

bool recstore__write_fault_due(const recstore_connection* conn) {
  if (!conn || conn->database_number > 1) return false;
  WriteFaults& f = g_faults[conn->database_number];
  if (!f.counting || g_inside_request) return false;
  return ++f.writes == f.fail_at;
}

void recstore__write_request_scope(bool inside) { g_inside_request = inside; }

extern "C" void recstore__write_faults_for_tests(uint32_t database_number, uint64_t fail_at) {
  if (database_number > 1) return;
  g_faults[database_number] = WriteFaults{true, 0, fail_at};
}

extern "C" void recstore__write_faults_off_for_tests() {
  for (WriteFaults& f : g_faults) f = WriteFaults{};
  g_inside_request = false;
}

extern "C" uint64_t recstore__write_requests_for_tests(uint32_t database_number) {
  return database_number > 1 ? 0 : g_faults[database_number].writes;
}
