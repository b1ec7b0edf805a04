// The management database: its task contexts, open and close, the initial content, the rebuild,
// the software version records and the start check.
#include <cstdio>
#include <cstring>
#include <memory>

#include "admin.h"
#include "admin_test_support.h"

namespace {

bool g_damaged = false;

std::unique_ptr<netdb::Task>& task_slot(int which) {
  static std::unique_ptr<netdb::Task> tasks[3];
  return tasks[which];
}

netdb::Task& task_of(int which) {
  auto& slot = task_slot(which);
  if (!slot) slot = std::make_unique<netdb::Task>();
  return *slot;
}

template <size_t N>
void put_text(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::strncpy(field, text.c_str(), N - 1);
}

// Runs `step` unless an earlier one failed; keeps the first failing status.
struct Steps {
  int status = 0;
  Steps& operator()(int result) {
    if (status == 0 && result != 0) status = result;
    return *this;
  }
};

}  // namespace

netdb::Task& recstore__dbm_task() { return task_of(0); }
netdb::Task& recstore__dbx_task() { return task_of(1); }
netdb::Task& recstore__rebuild_task() { return task_of(2); }

void recstore__close_admin_tasks() {
  for (int i = 0; i < 3; ++i)
    if (task_slot(i)) task_slot(i).reset();
}

void recstore__install_error_callback(netdb::Task& task) {
  task.set_error_callback([](int status, const char*) {
    if (status <= netdb::S_DAMAGED_FIRST) g_damaged = true;
  });
}

bool recstore__db_damaged() { return g_damaged; }
void recstore__set_db_damaged(bool damaged) { g_damaged = damaged; }

namespace {
uint64_t g_dbm_uses = 0;
}  // namespace

uint64_t recstore__dbm_use_count() { return g_dbm_uses; }
void recstore__count_dbm_use() { ++g_dbm_uses; }

int recstore__dbm_open(netdb::Task& task) {
  recstore__count_dbm_use();
  if (task.is_open()) task.close();
  const std::string dir = recstore__make_run_path("dbm", "run");
  task.set_dictionary_dir(dir);
  task.set_data_dir(dir);
  task.set_work_dir(dir);
  recstore__install_error_callback(task);
  int status = task.open("dbm", "o");
  // What is done between this open and the close is one transaction: one durable commit for an
  // instance start or a command instead of one per record written.
  if (status == 0 && (status = task.begin_transaction()) != 0) task.close();
  return status;
}

int recstore__dbm_initialise(netdb::Task& task) { return task.initialize(); }

int recstore__dbm_close(netdb::Task& task) {
  if (!task.is_open()) return 0;
  int status = 0;
  while (status == 0 && task.transaction_depth() > 0) status = task.commit_transaction();
  int closed = task.close();  // what could not be committed is rolled back
  return status != 0 ? status : closed;
}

int recstore__find_supported_db(netdb::Task& task, int a, netdb::Address* address) {
  dbm_pair_key key{1, a};
  int status = task.key_find(DBM__C00201_SUPPORTED_DB, &key);
  if (status == 0 && address) task.current_address(address);
  return status;
}

int recstore__dbm_fill(netdb::Task& task) {
  const recstore_connection* owner = recstore__connection(0);
  Steps step;
  netdb::Address supported = 0;

  dbm_recstore_image recstore{};
  recstore.recstore_id = 1;
  put_text(recstore.working_path, std::string(recstore__working_path()) + "/recstore");
  step(task.create_record(DBM__R00101_RECSTORE, &recstore))(task.set_owner_from_current(DBM__S00101_SUPPORTED_DB));

  dbm_supported_db_image s{};
  s.recstore_id = 1;
  s.db_id = 0;
  put_text(s.db_path, recstore__db_path(0));
  s.win32proc = static_cast<int32_t>(owner->owning_process);
  s.opened = static_cast<int32_t>(owner->opened);
  step(task.create_record(DBM__R00201_SUPPORTED_DB, &s))(task.connect(DBM__S00101_SUPPORTED_DB))(
      task.current_address(&supported));

  dbm_sw_image sw{static_cast<int32_t>(recstore__sw_version_id())};
  step(task.create_record(DBM__R00801_SW, &sw))(task.set_owner_from_current(DBM__S00801_SW_LIST));

  dbm_sw_version_image swv{};
  swv.version_id = static_cast<int32_t>(recstore__sw_version_id());
  put_text(swv.version, recstore__sw_version_name());
  step(task.create_record(DBM__R00301_SW_VERSION, &swv))(task.connect(DBM__S00801_SW_LIST))(
      task.set_owner_from_current(DBM__S00301_SW_STOCKLIST));

  const std::vector<std::string> files = recstore__db_files(0);
  dbm_db_version_image v{};
  v.version_id = static_cast<int32_t>(recstore__db_version_id(0));
  v.db_id = 0;
  put_text(v.version, recstore__db_version_name(0));
  put_text(v.db_path, recstore__db_path(0));
  v.no_of_files = static_cast<int32_t>(files.size());
  v.no_of_records = 0;
  step(task.create_record(DBM__R00401_DB_VERSION, &v))(task.set_owner_from_current(DBM__S00302_DB_STOCKLIST))(
      task.set_owner_from_current(DBM__S00404_DB_FILES))(task.set_owner_from_current(DBM__S00401_RUNNING_VERSION));

  step(task.create_empty(DBM__R00302_STOCKLIST))(task.connect(DBM__S00301_SW_STOCKLIST))(
      task.connect(DBM__S00302_DB_STOCKLIST));
  step(task.make_current(supported))(task.connect(DBM__S00401_RUNNING_VERSION));

  for (const std::string& name : files) {
    dbm_db_files_image f{};
    put_text(f.file_name, name);
    step(task.create_record(DBM__R00601_DB_FILES, &f))(task.connect(DBM__S00404_DB_FILES));
  }
  return step.status;
}

int recstore__dbm_rebuild(netdb::Task& task) {
  int status = recstore__create_work_tree(task);
  for (int a = 1; status == 0 && a < RECSTORE_DATABASES; ++a) status = recstore__create_db_version(a, task);
  recstore__dbm_mark_in_use();
  return status == 0 ? 0 : -1;
}

int recstore__dbm_find_sw(netdb::Task& task) {
  // The SW record heads the software list; every software version is a member of it.
  int status = task.key_first(DBM__A00301_VERSION_ID);
  if (status != 0) return status;
  return task.find_owner(DBM__S00801_SW_LIST);
}

uint32_t recstore__dbm_stored_sw_version(netdb::Task& task) {
  dbm_sw_image sw{};
  if (recstore__dbm_find_sw(task) != 0 || task.read_record(&sw) != 0) return 0;
  return static_cast<uint32_t>(sw.version_id);
}

int recstore__dbm_find_sw_version(netdb::Task& task) {
  int32_t id = static_cast<int32_t>(recstore__sw_version_id());
  return task.key_find(DBM__A00301_VERSION_ID, &id);
}

int recstore__dbm_set_sw_version(netdb::Task& task) {
  if (recstore__dbm_find_sw(task) != 0) return -1;
  dbm_sw_image sw{static_cast<int32_t>(recstore__sw_version_id())};
  Steps step;
  step(task.write_record(&sw))(task.set_owner_from_current(DBM__S00801_SW_LIST));
  dbm_sw_version_image swv{};
  swv.version_id = sw.version_id;
  put_text(swv.version, recstore__sw_version_name());
  step(task.create_record(DBM__R00301_SW_VERSION, &swv))(task.connect(DBM__S00801_SW_LIST));
  return step.status == 0 ? 0 : -1;
}

int recstore__dbm_promote_sw_version(netdb::Task& task) {
  if (recstore__dbm_find_sw(task) != 0) return -1;
  dbm_sw_image sw{static_cast<int32_t>(recstore__sw_version_id())};
  return task.write_record(&sw) == 0 ? 0 : -1;
}

int recstore__store_owner(int instance, netdb::Task& task) {
  const recstore_connection& owner = recstore__instance(instance)->connections[0];
  dbm_pair_key key{instance, 0};
  dbm_supported_db_image s{};
  int status = task.key_find(DBM__C00201_SUPPORTED_DB, &key);
  if (status == 0) status = task.read_record(&s);
  if (status != 0) return status;
  // A record that holds the owner already is not written again (no commit, no new copy).
  if (s.win32proc == static_cast<int32_t>(owner.owning_process) && s.opened == static_cast<int32_t>(owner.opened))
    return 0;
  s.win32proc = static_cast<int32_t>(owner.owning_process);
  s.opened = static_cast<int32_t>(owner.opened);
  return task.write_record(&s);
}

int recstore__dbm_startup(netdb::Task& task) {
  // A new working path: build the tree and the management database.
  if (recstore__file_exists(recstore__run_dir(0) + "dbm.dbd") != 0) {
    int status = recstore__dbm_rebuild(task);
    if (status == 0) recstore__store_owner(1, task);
    recstore__dbm_close(task);
    recstore__dbm_mark_in_use();
    return status;
  }
  // A marker left behind means the run files may be half written: they come back from the saved
  // copy. When that fails the files stay as they are and the start fails; nothing is rebuilt
  // over them.
  if (recstore__dbm_check_in_use() != 0) return -1;
  if (recstore__dbm_open(task) != 0) return -1;
  // The owner of an open instance is the instance table and the working path's lock; the owner
  // record keeps the closed state, so that an open and close that change nothing else leave the
  // management database and its saved copy as they are.

  const uint32_t own = recstore__sw_version_id();
  const uint32_t stored = recstore__dbm_stored_sw_version(task);
  int result = 0;
  if (stored == own) {
    result = recstore__recover_db_files(task);
  } else if (stored < own) {
    // This engine ran here before an older one took over: its listed versions are made anew
    // (their directories are reused).
    netdb::Address earlier = 0;
    if (recstore__dbm_find_sw_version(task) == 0 && task.current_address(&earlier) == 0)
      recstore__delete_sw_version(earlier, false, task);
    result = recstore__recover_db_files(task);
    if (result == 0) {
      recstore__dbm_set_sw_version(task);
      result = recstore__upgrade_versions(task);
    }
  } else if (recstore__dbm_find_sw_version(task) != 0) {
    // An older engine that never ran on this tree: the management database is made anew.
    recstore__dbm_close(task);
    result = recstore__dbm_rebuild(task);
  } else {
    result = recstore__recover_db_files(task);
    if (result == 0) {
      recstore__dbm_promote_sw_version(task);
      result = recstore__downgrade_versions(stored, task);
    }
  }
  // A start that went well keeps the management database open (in its transaction) for the
  // rest of the instance start: one open and one commit instead of one per step.
  if (result != 0) recstore__dbm_close(task);
  return result;
}
