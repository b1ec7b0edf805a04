// The descriptor table of the served databases.
#include "descriptors.h"

#include <cstring>

namespace {

recstore_descriptor descriptors[RECSTORE_DATABASES];

void set_name(char* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  std::strncpy(field, text, size - 1);
}

}  // namespace

void recstore__reset_descriptors() {
  std::memset(descriptors, 0, sizeof descriptors);
  recstore_descriptor& dbm = descriptors[0];
  dbm.database_number = 0;
  set_name(dbm.name, sizeof dbm.name, "mdb000001");
  dbm.version_id = 1;
  dbm.file_count = 2;
  dbm.record_count = 0;
  set_name(dbm.files[0], RECSTORE_FILE_NAME_SIZE, "dbm.d01");
  set_name(dbm.files[1], RECSTORE_FILE_NAME_SIZE, "dbm.k01");
  recstore_descriptor& dbx = descriptors[1];
  dbx.database_number = 1;
  set_name(dbx.name, sizeof dbx.name, "xdb021003");
  dbx.version_id = 21003;
}

recstore_descriptor* recstore__descriptor(uint32_t database_number) {
  static const bool initialised = (recstore__reset_descriptors(), true);
  (void)initialised;
  if (database_number >= RECSTORE_DATABASES) return nullptr;
  return &descriptors[database_number];
}
