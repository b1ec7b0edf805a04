// Version backups: naming, creation (two newest kept), saving run files into the newest backup,
// restoring them from it, and the recovery of served databases after an unclean end.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <utility>
#include <unistd.h>

#include "admin.h"
#include "admin_test_support.h"
#include "recstore/recstore.h"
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

std::string backup_dir(const dbm_db_version_image& v, const dbm_db_backup_image& b) {
  return recstore__version_dir(text_of(v.version).c_str(), text_of(v.db_path).c_str()) + text_of(b.backup_path) + "/";
}

bool g_check_all = false;                 // the next start checks every served database
bool g_checked[RECSTORE_DATABASES] = {};  // the databases this start has checked
bool g_damage_found = false;              // the last start found a damaged set
std::string g_report;                     // the words of the recoveries since the report was last taken

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

// Event (and the report's words) of a damaged database found at a start: which files failed the
// check, and from which backup they came back, or the backups tried.
void report_damaged_files(const std::string& database, const std::string& run_dir, const std::vector<std::string>& files,
                          int status, bool marked, bool restored, const std::string& used,
                          const std::vector<std::string>& tried) {
  std::string names = joined(files);
  if (names.empty()) names = "dictionary";
  platform::eventlog::Event e;
  e.source = RECSTORE_EVENT_SOURCE;
  e.severity = restored ? platform::eventlog::Severity::Warning : platform::eventlog::Severity::Error;
  e.id = restored ? RECSTORE_EVENT_RESTORED : RECSTORE_EVENT_RESTORE_FAILED;
  e.texts = {database, names, std::to_string(status)};
  e.message = "Database " + database + (marked ? " was not closed at the end of its last use and its files " : " was closed at the end of its last use, but its files ") +
              names + " in " + run_dir + " failed the integrity check (status " + std::to_string(status) + "); ";
  if (restored)
    e.message += "they were restored from the newest backup that passes the check" +
                 (used.empty() ? std::string(".") : " (" + used + ").");
  else
    e.message += "no backup passes the check (tried: " + (tried.empty() ? std::string("none") : joined(tried)) +
                 "); the files were left as they were.";
  platform::eventlog::log().write(e);
  g_report += (g_report.empty() ? "" : "\n") + e.message;
}

// The directories of the backups of database a's running version, newest first, and the names of
// the files of a set.
int backups_newest_first(netdb::Task& task, int a, std::vector<std::string>* dirs, std::vector<std::string>* files) {
  netdb::Address version = 0;
  dbm_db_version_image v{};
  if (find_running(task, a, &version, &v) != 0) return -1;
  if (task.make_current(version) != 0 || task.set_owner_from_current(DBM__S00403_DB_BACKUP) != 0) return -1;
  for (int s = task.last_member(DBM__S00403_DB_BACKUP); s == 0; s = task.prev_member(DBM__S00403_DB_BACKUP)) {
    dbm_db_backup_image b{};
    if (task.read_record(&b) != 0) return -1;
    dirs->push_back(backup_dir(v, b));
  }
  *files = recstore__version_files(version, task);
  return 0;
}

// Restores database a's run directory from the newest backup whose files pass the check (each is
// checked in a folder of its own beside the run files, so that neither a backup nor the run files
// change until one passes). 0, or -1 with the run files unchanged; the backups tried and the one
// used are told back.
int restore_newest_good(netdb::Task& task, int a, const std::string& run_dir, std::vector<std::string>* tried,
                        std::string* used) {
  if (recstore__find_supported_db(task, a) != 0) return -1;
  if (task.is_member(DBM__S00402_SELECTED_VERSION) == 0) return 0;  // the selected version's action restores it
  std::vector<std::string> dirs, files;
  if (backups_newest_first(task, a, &dirs, &files) != 0) return -1;
  const std::string checking = run_dir + "checking/";
  platform::make_private_subdir(checking);
  int result = -1;
  for (const std::string& dir : dirs) {
    tried->push_back(dir);
    if (recstore__copy_file_set(dir, checking, files) != 0) continue;
    std::vector<std::string> damaged;
    if (netdb::check_database(run_dir, checking, recstore__db_name(a), &damaged) != netdb::S_OKAY) continue;
    if (recstore__copy_file_set(checking, run_dir, files) == 0) {
      *used = dir;
      result = 0;
    }
    break;
  }
  std::error_code ignored;
  std::filesystem::remove_all(checking, ignored);
  return result;
}

}  // namespace

void recstore__check_at_next_start() {
  recstore__forget_starts();
  g_check_all = true;
}

bool recstore__check_pending() { return g_check_all; }
bool recstore__damage_found() { return g_damage_found; }

extern "C" uint32_t recstore__recovery_report(char* out, uint32_t size) {
  const uint32_t length = static_cast<uint32_t>(g_report.size());
  if (out && size > 0) {
    const size_t n = std::min<size_t>(g_report.size(), size - 1);
    std::memcpy(out, g_report.data(), n);
    out[n] = '\0';
  }
  g_report.clear();
  return length;
}

extern "C" void recstore__check_at_next_open(void) { recstore__check_at_next_start(); }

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

namespace {

// Checks database a's run files; a damaged set comes back from the newest backup that passes the
// same check, as a whole, since a database's files belong together, and is reported. 0 when the
// files are sound or restored, -1 when no backup could restore them (they are left as they were).
int check_and_restore(int a, bool marked, netdb::Task& task) {
  g_checked[a] = true;
  const std::string run_dir = recstore__run_dir(a);
  std::vector<std::string> damaged;
  int status = netdb::check_database(run_dir, run_dir, recstore__db_name(a), &damaged);
  if (status == netdb::S_OKAY) return 0;
  g_damage_found = true;
  std::vector<std::string> tried;
  std::string used;
  int restored = restore_newest_good(task, a, run_dir, &tried, &used);
  report_damaged_files(recstore__db_name(a), run_dir, damaged, status, marked, restored == 0, used, tried);
  return restored == 0 ? 0 : -1;
}

}  // namespace

void recstore__forget_checks() {
  for (bool& checked : g_checked) checked = false;
  g_damage_found = false;
}

int recstore__check_before_backup(int a, netdb::Task& task) {
  if (a <= 0 || a >= RECSTORE_DATABASES || g_checked[a]) return 0;
  return check_and_restore(a, false, task);
}

int recstore__recover_db_files(netdb::Task& task) {
  const bool all = std::exchange(g_check_all, false);
  for (int a = 1; a < RECSTORE_DATABASES; ++a) {
    const bool marked = recstore__file_exists(recstore__run_dir(a) + "dbfiles_in_use") == 0;
    if (!marked && !all) continue;
    // The database was not closed at the end of its last use (or its user found it unusable).
    // Every finished request is in its files, which the library keeps consistent through a
    // crash: files that pass the integrity check stay as they are (the start then backs them up
    // like after a clean end). The marker stays: the next open writes it again, the close
    // removes it.
    if (check_and_restore(a, marked, task) != 0) return -1;
  }
  return 0;
}
