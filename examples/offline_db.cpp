// Opens (or creates) an offline configuration database in the user's data directory, seeds a new
// one with the factory defaults, and prints what it holds: frames, boards, tenants and trunk
// groups, read through the database views.
//
//   offline-db [directory]     default: <data dir>/Halbrick/Tessavo/example
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "kfgr/kfgr.h"
#include "platform/bytes.h"
#include "platform/paths.h"

namespace {

// Downloads up to `max` whole records in key order; returns the images back to back.
std::vector<uint8_t> download(uint32_t key_field, uint32_t key_length, uint32_t size, int max, uint32_t* count,
                              dbv_client_t* client) {
  std::vector<uint8_t> list(12 + size_t(size) * max);
  platform::put_u16(list.data(), 0, static_cast<uint16_t>(list.size()));
  uint8_t start[64] = {};
  uint32_t result = dbv000__01_gen_dld_get_recs(key_field, start, key_length, size, max, 0, list.data(), client);
  *count = (result == 0) ? platform::get_u32(list.data(), 4) : 0;
  return std::vector<uint8_t>(list.begin() + 12, list.end());
}

std::string text(const uint8_t* p, size_t n) {
  size_t len = strnlen(reinterpret_cast<const char*>(p), n);
  return std::string(reinterpret_cast<const char*>(p), len);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  try {
    dir = argc > 1 ? argv[1] : platform::app_data_dir() + "/Halbrick/Tessavo/example";
  } catch (const std::exception& e) {
    std::fprintf(stderr, "offline-db: %s\n", e.what());
    return 1;
  }
  if (!platform::make_directories(dir)) {
    std::fprintf(stderr, "offline-db: cannot create %s\n", dir.c_str());
    return 1;
  }
  uint32_t status = dbv__win32_recstore_open(dir.c_str());
  if (status != 0) {
    std::fprintf(stderr, "offline-db: the engine could not open %s (status %u)\n", dir.c_str(), status);
    return 1;
  }
  if (!kfgr__offline_init3(1, 1, "100", 1)) {
    std::fprintf(stderr, "offline-db: the database could not be prepared\n");
    kfgr_g1__get_dbinf_ptr(3);
    dbv__win32_recstore_close();
    return 1;
  }
  dbv_client_t* client = kfgr_g1__get_dbinf_ptr(2);
  std::printf("configuration database in %s\n", dir.c_str());

  uint32_t n = 0;
  auto frames = download(DBX__A01001_RAHMENNR, 1, DBX__R01001_RAHMEN_SIZE, 50, &n, client);
  std::printf("frames: %u\n", n);
  for (uint32_t i = 0; i < n; ++i)
    std::printf("  frame %u\n", frames[i * DBX__R01001_RAHMEN_SIZE + DBX__A01001_RAHMENNR_OFFSET]);

  auto boards = download(DBX__A01201_ID, 4, DBX__R01201_BAUGRUPPE_SIZE, 50, &n, client);
  std::printf("boards: %u\n", n);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* b = &boards[i * DBX__R01201_BAUGRUPPE_SIZE];
    std::printf("  frame %u slot %u type %u\n", b[DBX__A01201_RAHMENNR_OFFSET], b[DBX__A01201_EINBAUPLATZ_OFFSET],
                b[DBX__A01201_TYP_OFFSET]);
  }

  auto tenants = download(DBX__A07201_FIRMEN_NR, 1, DBX__R07201_FIRMA_SIZE, 40, &n, client);
  std::printf("tenants: %u\n", n);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* t = &tenants[i * DBX__R07201_FIRMA_SIZE];
    std::printf("  %u %s\n", t[DBX__A07201_FIRMEN_NR_OFFSET],
                text(t + DBX__A07201_NAME_OFFSET, DBX__A07201_NAME_LENGTH).c_str());
  }

  auto trunks = download(DBX__A07001_ID, 4, DBX__R07001_BUENDEL_SIZE, 50, &n, client);
  std::printf("trunk groups: %u\n", n);
  for (uint32_t i = 0; i < n; ++i)
    std::printf("  trunk group %u\n", trunks[i * DBX__R07001_BUENDEL_SIZE + DBX__A07001_BUENDEL_NR_OFFSET]);

  kfgr_g1__get_dbinf_ptr(3);  // releases the routines' client block
  return dbv__win32_recstore_close() == 0 ? 0 : 1;
}
