// Version backups: naming, creation (two newest kept), saving run files into the newest backup,
// restoring them from it, and the recovery of served databases after an unclean end.
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "admin.h"
#include "platform/eventlog.h"
#include "platform/private_files.h"

namespace {

template <size_t N>
std::string text_of(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// The running version of database a, made current; its address and image.
int find_running(netdb::Task& task, int a, netdb::Address* version, dbm_db_version_image* image) {
  if (recstore__find_supported_db(task, a) != 0) return -1;
  if (task.find_owner(DBM__S00401_RUNNING_VERSION) != 0) return -1;
  if (task.current_address(version) != 0 || task.read_record(image) != 0) return -1;
  return 0;
}

// The newest backup of the version at `version`; -1 when it has none.
int find_newest_backup(netdb::Task& task, netdb::Address version, dbm_db_backup_image* image) {
  if (task.make_current(version) != 0 || task.set_owner_from_current(DBM__S00403_DB_BACKUP) != 0) return -1;
  if (task.last_member(DBM__S00403_DB_BACKUP) != 0) return -1;
  return task.read_record(image) == 0 ? 0 : -1;
}

// Event of a damaged database found after an unclean end: which files failed the check, and
// whether they came back from the backup.
void report_damaged_files(const std::string& database, const std::vector<std::string>& files, int status,
                          bool restored) {
  std::string names;
  for (const std::string& f : files) names += (names.empty() ? "" : ", ") + f;
  if (names.empty()) names = "dictionary";
  platform::eventlog::Event e;
  e.source = RECSTORE_EVENT_SOURCE;
  e.severity = restored ? platform::eventlog::Severity::Warning : platform::eventlog::Severity::Error;
  e.id = restored ? RECSTORE_EVENT_RESTORED : RECSTORE_EVENT_RESTORE_FAILED;
  e.texts = {database, names, std::to_string(status)};
  e.message = "Database " + database + " was not closed at the end of its last use and its files " + names +
              " failed the integrity check (status " + std::to_string(status) + "); " +
              (restored ? "they were restored from the newest backup." : "the restore from the backup failed.");
  platform::eventlog::log().write(e);
}

std::string backup_dir(const dbm_db_version_image& v, const dbm_db_backup_image& b) {
  return recstore__version_dir(text_of(v.version).c_str(), text_of(v.db_path).c_str()) + text_of(b.backup_path) + "/";
}

}  // namespace

void recstore__next_backup_name(char* name) {
  for (int i = 8; i >= 3; --i) {
    if (name[i] < '9') {
      ++name[i];
      return;
    }
    name[i] = '0';
  }
}

std::string recstore__create_backup(int kind, dbm_db_version_image& v, const dbm_db_backup_image* newest,
                                    netdb::Task& task) {
  dbm_db_backup_image b{};
  std::strcpy(b.backup_path, "/b0000000");
  if (v.backup_counter != 0 && newest) std::memcpy(b.backup_path, newest->backup_path, sizeof b.backup_path - 1);
  recstore__next_backup_name(b.backup_path);
  v.backup_counter += 1;
  b.counter = v.backup_counter;

  const std::string version_dir = recstore__version_dir(text_of(v.version).c_str(), text_of(v.db_path).c_str());
  const std::string dir = version_dir + b.backup_path;
  platform::make_private_subdir(dir);
  if (task.create_record(DBM__R00501_DB_BACKUP, &b) != 0 || task.connect(DBM__S00403_DB_BACKUP) != 0) return "";
  // Two backups stay: the oldest goes once a third is listed (a version whose counter says more
  // than it lists never loses its last good backup this way).
  long listed = 0;
  if (kind == RECSTORE_BACKUP_START && v.backup_counter > 2 && task.member_count(DBM__S00403_DB_BACKUP, &listed) == 0 &&
      listed > 2)
    recstore__delete_oldest_backup(version_dir, task);
  return dir;
}

int recstore__delete_oldest_backup(const std::string& version_dir, netdb::Task& task) {
  dbm_db_backup_image b{};
  netdb::Address oldest = 0;
  netdb::Address version = 0;
  if (task.current_owner(DBM__S00403_DB_BACKUP, &version) != 0) return -1;
  if (task.first_member(DBM__S00403_DB_BACKUP) != 0 || task.read_record(&b) != 0 || task.current_address(&oldest) != 0)
    return -1;
  const std::string dir = version_dir + text_of(b.backup_path);
  for (const std::string& name : recstore__version_files(version, task)) ::unlink((dir + "/" + name).c_str());
  ::rmdir(dir.c_str());
  task.make_current(oldest);
  int status = task.disconnect_and_delete();
  // Leave the version as the owner of its backups for the caller.
  task.make_current(version);
  task.set_owner_from_current(DBM__S00403_DB_BACKUP);
  return status;
}

int recstore__save_to_backup(int a, netdb::Task& task, std::string* saved_dir, std::vector<std::string>* saved_files) {
  netdb::Address version = 0;
  dbm_db_version_image v{};
  dbm_db_backup_image newest{};
  if (find_running(task, a, &version, &v) != 0 || find_newest_backup(task, version, &newest) != 0) return -1;
  const std::string dir = backup_dir(v, newest);
  std::vector<std::string> files = recstore__version_files(version, task);
  if (recstore__copy_file_set(recstore__run_dir(a), dir, files) != 0) return -1;
  if (saved_dir) *saved_dir = dir;
  if (saved_files) *saved_files = std::move(files);
  return 0;
}

int recstore__restore_from_backup(std::string* out, const std::string& run_dir, int a, netdb::Task& task) {
  if (recstore__find_supported_db(task, a) != 0) return -1;
  if (task.is_member(DBM__S00402_SELECTED_VERSION) == 0) return 0;  // the selected version's action restores it
  netdb::Address version = 0;
  dbm_db_version_image v{};
  dbm_db_backup_image newest{};
  // A version that was never backed up has nothing to restore from: refused.
  if (find_running(task, a, &version, &v) != 0 || find_newest_backup(task, version, &newest) != 0) return -1;
  const std::string dir = backup_dir(v, newest);
  if (out) *out = dir;
  return recstore__copy_file_set(dir, run_dir, recstore__version_files(version, task));
}

int recstore__restore_running(int a, std::string* version_dir, netdb::Task& task) {
  std::string backup;
  int status = recstore__restore_from_backup(&backup, recstore__run_dir(a), a, task);
  // The backup directory without its name ("/b" + seven digits) and closing slash.
  if (version_dir) *version_dir = backup.size() >= 10 ? backup.substr(0, backup.size() - 10) : std::string();
  return status;
}

int recstore__recover_db_files(netdb::Task& task) {
  for (int a = 1; a < RECSTORE_DATABASES; ++a) {
    const std::string run_dir = recstore__run_dir(a);
    if (recstore__file_exists(run_dir + "dbfiles_in_use") != 0) continue;
    // The database was not closed at the end of its last use. Every finished request is in its
    // files, which the library keeps consistent through a crash: files that pass the integrity
    // check stay as they are (the start then backs them up like after a clean end). Only a
    // damaged set comes back from the newest backup, as a whole, since a database's files belong
    // together. The marker stays: the next open writes it again, the close removes it.
    std::vector<std::string> damaged;
    int status = netdb::check_database(run_dir, run_dir, recstore__db_name(a), &damaged);
    if (status == netdb::S_OKAY) continue;
    int restored = recstore__restore_from_backup(nullptr, run_dir, a, task);
    report_damaged_files(recstore__db_name(a), damaged, status, restored == 0);
    if (restored != 0) return -1;
  }
  return 0;
}
