// Administration commands: open (23), close (24), load (25), version list (16) and dump (17),
// and the instance owner they register.
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "admin.h"
#include "admin_test_support.h"
#include "export_import.h"
#include "handlers.h"
#include "platform/bytes.h"

namespace {

constexpr size_t kPathOffset = 208;
constexpr size_t kOpenBlock = 360;
constexpr size_t kCloseBlock = 12;
constexpr size_t kDumpBlock = 12;
constexpr size_t kVersionWords = 3;  // status, software version, count; then one word per database

void set_status(uint8_t* answer, uint32_t status) {
  if (answer) platform::put_u32(answer, 0, status);
}

// The working path of an open or load block: NUL-terminated within bytes 208-359 of what the
// request really holds; false when it is not.
bool block_path(const uint8_t* block, size_t size, std::string* path) {
  size_t end = size < kOpenBlock ? size : kOpenBlock;
  if (end <= kPathOffset) return false;
  const char* text = reinterpret_cast<const char*>(block + kPathOffset);
  size_t n = strnlen(text, end - kPathOffset);
  if (n == end - kPathOffset) return false;
  *path = std::string(text, n);
  return true;
}

// Forgets the instance's owner in the table only.
void abandon_instance(int instance) {
  recstore_connection& owner = recstore__instance(instance)->connections[0];
  owner.owning_process = 0;
  owner.opened = 0;
}

// Starts the instance and opens the served databases; on failure leaves them closed.
bool start_and_open() {
  if (recstore__start_instance(1, 3) != 0) return false;
  if (recstore__open_started_dbs(1) == 0) return true;
  recstore__close_served_dbs(1);
  return false;
}

}  // namespace

uint8_t* recstore__admin_answer(const uint8_t* block, size_t size, size_t copy) {
  auto* answer = static_cast<uint8_t*>(std::calloc(1, RECSTORE_ADMIN_ANSWER));
  if (answer && block) std::memcpy(answer, block, size < copy ? size : copy);
  return answer;
}

void recstore__claim_instance(int instance, const dbv_client_t& client) {
  recstore_connection& owner = recstore__instance(instance)->connections[0];
  owner.owning_process = client.process_id;
  owner.opened = 1;
}

int recstore__release_instance(int instance, netdb::Task& task) {
  abandon_instance(instance);
  // The record holds the closed state already: nothing to open, nothing to write.
  if (recstore__owner_record_closed(instance)) return 0;
  const uint64_t commits = netdb::commits_made();
  if (recstore__dbm_open(task) == 0) recstore__store_owner(instance, task);
  recstore__dbm_close(task);
  // The record was written after the start saved the management database: it is saved again,
  // so that between operations the saved copy is the run copy.
  if (netdb::commits_made() == commits) return 0;
  recstore__dbm_mark_in_use();
  return recstore__dbm_release();
}

uint8_t* recstore__cmd_open(const uint8_t* block, size_t size, const dbv_client_t& client, uint32_t* answer_length) {
  *answer_length = RECSTORE_ADMIN_ANSWER_LENGTH;
  uint8_t* answer = recstore__admin_answer(block, size, kOpenBlock);
  if (!answer) return nullptr;
  std::string path;
  if (recstore__connection(0)->opened) {
    set_status(answer, RECSTORE_ADMIN_IN_USE);
    return answer;
  }
  if (!block_path(block, size, &path) || !recstore__set_working_path(path.c_str())) {
    set_status(answer, RECSTORE_ADMIN_PATH_REFUSED);
    return answer;
  }
  // Another live process working on this path holds its lock: refused at once, nothing touched.
  int lock = recstore__lock_working_path(recstore__working_path());
  if (lock != 0) {
    set_status(answer, lock > 0 ? RECSTORE_ADMIN_IN_USE : RECSTORE_ADMIN_PATH_REFUSED);
    return answer;
  }
  recstore__unlock_previous_working_path();
  recstore__claim_instance(1, client);
  uint32_t status = RECSTORE_ADMIN_OK;
  // A database that fails to open without having been checked at this start (no marker told of
  // an unclean end) is checked as after one, and its newest good backup restored, once.
  const bool checked = recstore__check_pending();
  bool opened = start_and_open();
  if (!opened && !checked && !recstore__damage_found()) {
    recstore__check_at_next_start();
    opened = start_and_open();
  }
  if (!opened) {
    status = RECSTORE_ADMIN_FAILED;
    recstore__release_instance(1, recstore__dbm_task());
    recstore__unlock_working_path();
  }
  set_status(answer, status);
  return answer;
}

uint8_t* recstore__cmd_close(const uint8_t* block, size_t size, uint32_t* answer_length) {
  *answer_length = RECSTORE_ADMIN_ANSWER_LENGTH;
  uint8_t* answer = recstore__admin_answer(block, size, kCloseBlock);
  if (!answer) return nullptr;
  recstore__close_served_dbs(1);
  // Only an instance this process opened writes its owner record: the working path of a closed
  // instance may belong to another process.
  if (recstore__connection(0)->opened) recstore__release_instance(1, recstore__dbm_task());
  else abandon_instance(1);
  recstore__unlock_working_path();
  set_status(answer, RECSTORE_ADMIN_OK);
  return answer;
}

uint8_t* recstore__cmd_load(const uint8_t* block, size_t size, const dbv_client_t& client, uint32_t* answer_length) {
  *answer_length = RECSTORE_ADMIN_ANSWER_LENGTH;
  uint8_t* answer = recstore__admin_answer(block, size, kOpenBlock);
  if (!answer) return nullptr;
  std::string path;
  struct stat st;
  if (!block_path(block, size, &path) || path.size() >= RECSTORE_PATH_SIZE ||
      (recstore__file_exists(path) == 0 &&
       (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ::access(path.c_str(), X_OK) != 0))) {
    set_status(answer, RECSTORE_ADMIN_PATH_REFUSED);
    return answer;
  }
  // The new path's lock first (a path that does not exist yet is made): a path another live
  // process works on refuses the load before anything changes.
  int lock = recstore__lock_working_path(path);
  if (lock != 0) {
    set_status(answer, lock > 0 ? RECSTORE_ADMIN_IN_USE : RECSTORE_ADMIN_PATH_REFUSED);
    return answer;
  }
  const bool was_open = recstore__connection(0)->opened != 0;
  if (was_open) recstore__close_served_dbs(1);  // on the previous path, where its marker is
  recstore__unlock_previous_working_path();
  recstore__set_working_path(path.c_str());

  bool started = true;
  if (!was_open) {
    recstore__claim_instance(1, client);
    started = recstore__start_instance(1, 3) == 0;
  }
  uint32_t import_length = 0;
  uint8_t* result = started ? recstore__import(block, size, recstore__dbm_task(), &import_length) : nullptr;
  if (result) {
    std::free(answer);
    answer = result;
  } else {
    set_status(answer, RECSTORE_ADMIN_FAILED);
  }
  // The start puts the imported content into the run directory; after a failed import it
  // carries on with the database there was.
  if (!start_and_open()) {
    set_status(answer, RECSTORE_ADMIN_FAILED);
    recstore__release_instance(1, recstore__dbm_task());
    recstore__unlock_working_path();
  }
  return answer;
}

uint8_t* recstore__cmd_versions(uint32_t* answer_length) {
  *answer_length = RECSTORE_ADMIN_ANSWER_LENGTH;
  auto* answer = static_cast<uint8_t*>(std::calloc(1, RECSTORE_ADMIN_ANSWER));
  if (!answer) return nullptr;
  netdb::Task& dbm = recstore__dbm_task();
  dbm_sw_image sw{};
  int32_t instance = 1;
  // Without a readable management database the client is told so instead of getting words
  // that mean nothing.
  if (recstore__dbm_open(dbm) != 0 || recstore__dbm_find_sw(dbm) != 0 || dbm.read_record(&sw) != 0 ||
      dbm.key_find(DBM__A00101_RECSTORE_ID, &instance) != 0 ||
      dbm.set_owner_from_current(DBM__S00101_SUPPORTED_DB) != 0) {
    recstore__dbm_close(dbm);
    set_status(answer, RECSTORE_ADMIN_FAILED);
    return answer;
  }
  platform::put_u32(answer, 4, static_cast<uint32_t>(sw.version_id));
  uint32_t count = 0;
  size_t i = 0;
  const size_t room = (RECSTORE_ADMIN_ANSWER_LENGTH / 4) - kVersionWords;
  for (int s = dbm.first_member(DBM__S00101_SUPPORTED_DB); s == 0 && i < room;
       s = dbm.next_member(DBM__S00101_SUPPORTED_DB), ++i) {
    int32_t version_id = 255;
    if (dbm.find_owner(DBM__S00401_RUNNING_VERSION) == 0 && dbm.read_field(DBM__A00401_VERSION_ID, &version_id) == 0)
      ++count;
    else
      version_id = 255;
    platform::put_u32(answer, 4 * (kVersionWords + i), static_cast<uint32_t>(version_id));
  }
  platform::put_u32(answer, 8, count);
  recstore__dbm_close(dbm);
  set_status(answer, RECSTORE_ADMIN_OK);
  return answer;
}

uint8_t* recstore__cmd_dump(const uint8_t* block, size_t size, uint32_t* answer_length) {
  *answer_length = RECSTORE_ADMIN_ANSWER_LENGTH;
  uint8_t* answer = recstore__admin_answer(block, size, kDumpBlock);
  if (!answer) return nullptr;
  set_status(answer, RECSTORE_ADMIN_OK);
  if (!recstore__dump_pending()) return answer;
  if (recstore__db_damaged()) {
    set_status(answer, RECSTORE_ADMIN_FAILED);
    return answer;
  }
  const int32_t database = static_cast<int32_t>(platform::get_u32(answer, 4));
  if (database <= 0 || database >= RECSTORE_DATABASES) {
    set_status(answer, RECSTORE_ADMIN_WRONG_DATABASE);
    return answer;
  }

  // The served databases are closed so that their files are complete, saved into a new backup
  // of the running version, and opened again.
  netdb::Task& dbm = recstore__dbm_task();
  uint32_t status = RECSTORE_ADMIN_FAILED;
  recstore__close_served_dbs(1);
  if (recstore__dbm_check_in_use() == 0 && recstore__dbm_open(dbm) == 0) {
    netdb::Address s = 0;
    netdb::Address version = 0;
    dbm_db_version_image v{};
    dbm_db_backup_image newest{};
    if (recstore__find_supported_db(dbm, database, &s) == 0 && dbm.find_owner(DBM__S00401_RUNNING_VERSION) == 0 &&
        dbm.current_address(&version) == 0 && dbm.read_record(&v) == 0 &&
        dbm.set_owner_from_current(DBM__S00404_DB_FILES) == 0 &&
        dbm.set_owner_from_current(DBM__S00403_DB_BACKUP) == 0) {
      bool has_backup = dbm.last_member(DBM__S00403_DB_BACKUP) == 0 && dbm.read_record(&newest) == 0;
      dbm.make_current(version);
      dbm.set_owner_from_current(DBM__S00403_DB_BACKUP);
      if (!recstore__create_backup(RECSTORE_BACKUP_START, v, has_backup ? &newest : nullptr, dbm).empty() &&
          dbm.make_current(version) == 0 && dbm.write_record(&v) == 0 && recstore__save_to_backup(database, dbm) == 0)
        status = RECSTORE_ADMIN_OK;
    }
  }
  recstore__dbm_close(dbm);
  if (status == RECSTORE_ADMIN_OK && recstore__dbm_release() != 0) status = RECSTORE_ADMIN_FAILED;
  if (recstore__open_served_dbs(1) != 0) status = RECSTORE_ADMIN_FAILED;
  set_status(answer, status);
  return answer;
}

// ---- Dispatch --------------------------------------------------------------------------------

namespace {

uint8_t* handle_open(const recstore_request& r, uint32_t* length) {
  return recstore__cmd_open(r.payload, r.payload_size, *r.client, length);
}
uint8_t* handle_close(const recstore_request& r, uint32_t* length) {
  return recstore__cmd_close(r.payload, r.payload_size, length);
}
uint8_t* handle_load(const recstore_request& r, uint32_t* length) {
  return recstore__cmd_load(r.payload, r.payload_size, *r.client, length);
}
uint8_t* handle_export(const recstore_request& r, uint32_t* length) {
  return recstore__cmd_export(r.payload, r.payload_size, length);
}
uint8_t* handle_versions(const recstore_request&, uint32_t* length) { return recstore__cmd_versions(length); }
uint8_t* handle_dump(const recstore_request& r, uint32_t* length) {
  return recstore__cmd_dump(r.payload, r.payload_size, length);
}

}  // namespace

recstore_handler recstore__admin_handler(uint32_t command) {
  switch (command) {
    case RECSTORE_CMD_VERSION_LIST: return handle_versions;
    case RECSTORE_CMD_DUMP: return handle_dump;
    case RECSTORE_CMD_EXPORT: return handle_export;
    case RECSTORE_CMD_OPEN: return handle_open;
    case RECSTORE_CMD_CLOSE: return handle_close;
    case RECSTORE_CMD_LOAD: return handle_load;
    default: return nullptr;
  }
}

void recstore__reset_admin_for_tests() {
  recstore__unlock_working_path();
  recstore__close_admin_tasks();
  recstore__forget_starts();
  recstore__set_dump_pending(false);
  recstore__set_db_damaged(false);
  recstore__set_sw_version_for_tests(0);
  recstore__set_copy_fault_for_tests(RECSTORE_COPY_FAULT_NONE, 0);
  recstore__set_copy_hook_for_tests(nullptr);
  recstore__reset_descriptors();
}
