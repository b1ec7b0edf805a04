// The instance start with the pending action of every served database, and the opening and
// closing of the served databases with their in-use markers.
#include <cerrno>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "admin.h"
#include "admin_test_support.h"
#include "handlers.h"
#include "platform/atomic_file.h"
#include "platform/private_files.h"

namespace {

constexpr const char* kMarker = "dbfiles_in_use";
// An empty file kept beside the marker: the marker is made as a second name of it.
constexpr const char* kMarkerSource = ".dbfiles_in_use";

int g_cache_count = 256;
long g_import_budget = 2000;
bool g_dump_pending = false;
std::string g_wait_dir;  // remembered by move_to_wait for clear_wait
// The served databases' records as the last instance start left them, valid after a start that
// succeeded.
std::vector<dbm_supported_db_image> g_started;
bool g_started_valid = false;

// The state of a file as far as a later start needs to tell whether it changed: which file it
// is, its size and times, a rollback journal beside it, and for a database file the change
// counter that every commit raises (the times alone can miss a write within one clock tick).
struct FileState {
  bool known = false;  // false when it could not be looked at: equal to nothing
  bool exists = false;
  bool journal = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long modified = 0, changed = 0;  // nanoseconds
  uint32_t counter = 0;

  bool operator==(const FileState& o) const {
    return known && o.known && exists == o.exists && journal == o.journal && device == o.device &&
           inode == o.inode && size == o.size && modified == o.modified && changed == o.changed &&
           counter == o.counter;
  }
};

long long nanoseconds(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; }

FileState state_of(const std::string& path) {
  FileState f;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    f.known = errno == ENOENT;
  } else {
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      f.known = f.exists = true;
      f.device = st.st_dev;
      f.inode = st.st_ino;
      f.size = st.st_size;
      f.modified = nanoseconds(st.st_mtim);
      f.changed = nanoseconds(st.st_ctim);
      // The database header: its change counter (bytes 24-27) is raised by every commit.
      unsigned char head[100];
      if (::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
          std::memcmp(head, "SQLite format 3", 16) == 0)
        std::memcpy(&f.counter, head + 24, sizeof f.counter);
    }
    ::close(fd);
  }
  f.journal = ::access((path + "-journal").c_str(), F_OK) == 0;
  return f;
}

using FileStates = std::vector<std::pair<std::string, FileState>>;

FileStates states_of(const std::vector<std::string>& paths) {
  FileStates out;
  for (const std::string& path : paths) out.emplace_back(path, state_of(path));
  return out;
}

bool unchanged(const FileStates& states) {
  for (const auto& [path, state] : states)
    if (!(state_of(path) == state)) return false;
  return !states.empty();
}

// The management database's files: its run files with the dictionary, and its saved copy.
std::vector<std::string> dbm_paths() {
  std::vector<std::string> paths{recstore__run_dir(0) + "dbm.dbd"};
  for (const std::string& name : recstore__db_files(0)) {
    paths.push_back(recstore__run_dir(0) + name);
    paths.push_back(recstore__dbm_saved_dir() + name);
  }
  return paths;
}

// No marker tells of an unclean end: neither the management database's nor a served one's.
bool clean_end() {
  if (recstore__dbm_in_use()) return false;
  for (int a = 1; a < RECSTORE_DATABASES; ++a)
    if (recstore__file_exists(recstore__run_dir(a) + kMarker) == 0) return false;
  return true;
}

// What the last start that found nothing to do looked at. While none of these files changed and
// no marker tells of an unclean end, the next start would find nothing to do again: it takes the
// served databases' records from here and leaves the management database closed. The working
// path's lock keeps other processes out while an instance is open; a process that worked on
// the tree in between changed one of these files if it changed anything that a start reads.
struct QuietStart {
  bool valid = false;
  std::string working_path;
  int instance = 0;
  uint32_t sw_version = 0;
  FileStates files;
  std::vector<dbm_supported_db_image> served;
};
QuietStart g_quiet;
// The files that the running start found equal to their newest backups.
std::vector<std::string> g_compared;

// The owner record as the last start left it: whether it holds the closed state (no owner), and
// the management database's files then. While they are unchanged, the close has nothing to write.
// While this process has not used the management database since (and holds the working path's
// lock), they are unchanged without a look.
struct OwnerRecord {
  bool closed = false;
  std::string working_path;
  int instance = 0;
  FileStates files;
  uint64_t dbm_uses = 0;
};
OwnerRecord g_owner;

enum Action { kNone = -1, kInitialise = 0, kNewVersion = 1, kCopy = 2, kSelected = 3, kReinstated = 5, kDbm = 6 };

template <size_t N>
std::string text_of(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// The served database's name from its DB_PATH ("/dbx" gives "dbx").
std::string name_of(const dbm_supported_db_image& s) { return text_of(s.db_path).substr(1); }

int db_number(int32_t db_id) { return db_id > 0 && db_id < RECSTORE_DATABASES ? db_id : -1; }

// The members of the current owner of `set`, first to last.
std::vector<netdb::Address> members(netdb::Task& task, int set) {
  std::vector<netdb::Address> out;
  for (int s = task.first_member(set); s == 0; s = task.next_member(set)) {
    netdb::Address a = 0;
    task.current_member(set, &a);
    out.push_back(a);
  }
  return out;
}

// Makes the instance record the owner of the supported databases and lists them.
int supported_dbs(netdb::Task& task, int instance, std::vector<netdb::Address>* list) {
  int32_t id = instance;
  if (task.key_find(DBM__A00101_RECSTORE_ID, &id) != 0 || task.set_owner_from_current(DBM__S00101_SUPPORTED_DB) != 0)
    return -1;
  *list = members(task, DBM__S00101_SUPPORTED_DB);
  return 0;
}

// The old running version of database d, made current.
int find_old_running(netdb::Task& task, int d, netdb::Address* version, dbm_db_version_image* image) {
  if (recstore__find_supported_db(task, d) != 0 || task.find_owner(DBM__S00406_OLD_RUNNING_VERSION) != 0) return -1;
  return task.current_address(version) == 0 && task.read_record(image) == 0 ? 0 : -1;
}

// Saves the run files of database d into a new backup of its old running version before they
// leave the run directory for a new version: the old version's backups then hold its last
// state, including the work of the session since the last start.
int save_old_running(int d, netdb::Task& dbm) {
  netdb::Address old = 0;
  dbm_db_version_image o{};
  if (find_old_running(dbm, d, &old, &o) != 0) return -1;
  dbm.set_owner_from_current(DBM__S00404_DB_FILES);
  dbm.set_owner_from_current(DBM__S00403_DB_BACKUP);
  dbm_db_backup_image newest{};
  bool has_backup = dbm.last_member(DBM__S00403_DB_BACKUP) == 0 && dbm.read_record(&newest) == 0;
  dbm.make_current(old);
  dbm.set_owner_from_current(DBM__S00403_DB_BACKUP);
  std::string dir = recstore__create_backup(RECSTORE_BACKUP_START, o, has_backup ? &newest : nullptr, dbm);
  if (dir.empty() || dbm.make_current(old) != 0 || dbm.write_record(&o) != 0) return -1;
  return recstore__copy_file_set(recstore__run_dir(d), dir + "/", recstore__version_files(old, dbm));
}

// Beside the run files: the states of each run file and of its copy in the newest backup when a
// start last found the two the same byte for byte. While every listed state holds, the pairs are
// still the same (a write gives a file a new size, time or change counter, a copy a new inode),
// so the start of another process only looks at the files instead of reading them all again.
constexpr const char* kComparedStamp = ".compared_with_backup";

std::string stamp_path(int d) { return recstore__run_dir(d) + kComparedStamp; }

// Each file's run path followed by its path in the backup directory `dir`.
std::vector<std::string> pair_paths(const std::string& run, const std::string& dir,
                                    const std::vector<std::string>& files) {
  std::vector<std::string> paths;
  paths.reserve(2 * files.size());
  for (const std::string& name : files) {
    paths.push_back(run + name);
    paths.push_back(dir + name);
  }
  return paths;
}

std::string stamp_text(const FileStates& states) {
  std::string out;
  for (const auto& [path, f] : states) {
    out += std::to_string(path.size()) + ' ' + path;
    for (long long n : {static_cast<long long>(f.known), static_cast<long long>(f.exists),
                        static_cast<long long>(f.journal), static_cast<long long>(f.device),
                        static_cast<long long>(f.inode), static_cast<long long>(f.size), f.modified, f.changed,
                        static_cast<long long>(f.counter)})
      out += ' ' + std::to_string(n);
    out += '\n';
  }
  return out;
}

// Whether the stamp at `path` lists exactly `states` (a stamp that cannot be read lists nothing).
bool stamp_holds(const std::string& path, const FileStates& states) {
  for (const auto& [name, f] : states)
    if (!f.known || !f.exists || f.journal) return false;
  const std::string want = stamp_text(states);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string have(want.size() + 1, '\0');
  size_t got = 0;
  for (ssize_t n; got < have.size() && (n = ::read(fd, have.data() + got, have.size() - got)) > 0;)
    got += static_cast<size_t>(n);
  ::close(fd);
  return got == want.size() && have.compare(0, got, want) == 0;
}

// Replaces the stamp whole; a stamp that cannot be written is left out (the next start compares).
void write_stamp(const std::string& path, const FileStates& states) {
  (void)platform::write_file_atomically(path, stamp_text(states), platform::kPrivateFileMode);
}

// Runs the work of `action` for database d; 0, or -1 when a step failed.
int run_action(int action, int d, netdb::Task& dbm, bool* prune) {
  recstore_connection& slot = recstore__instance(1)->connections[d];
  switch (action) {
    case kInitialise: {
      dbm_supported_db_image s{};
      if (recstore__find_supported_db(dbm, d) != 0 || dbm.read_record(&s) != 0) return -1;
      // New, empty files; saved at once so that the version's first backup can restore them.
      if (recstore__open_db(s, 64, slot) != 0) return -1;
      int status = recstore__initialise_db(slot);
      if (recstore__close_db(slot) != 0 || status != 0) return -1;
      return recstore__save_to_backup(d, dbm);
    }
    case kNewVersion: {
      *prune = true;
      if (save_old_running(d, dbm) != 0) return -1;
      if (recstore__move_to_wait(d, dbm) != 0 || recstore__rebuild_db_files(d) != 0) return -1;
      if (recstore__save_to_backup(d, dbm) != 0) return -1;
      return recstore__clear_wait(d, dbm);
    }
    case kCopy: {
      // The new backup holds the run files' bytes: noted as compared, so that the next start
      // need not read them.
      std::string dir;
      std::vector<std::string> files;
      if (recstore__save_to_backup(d, dbm, &dir, &files) != 0) return -1;
      if (!files.empty()) write_stamp(stamp_path(d), states_of(pair_paths(recstore__run_dir(d), dir, files)));
      return 0;
    }
    case kSelected: {
      std::string version_dir;
      if (recstore__restore_running(d, &version_dir, dbm) != 0) return -1;
      netdb::Address version = 0;
      dbm_db_version_image v{};
      if (recstore__find_supported_db(dbm, d) != 0 || dbm.find_owner(DBM__S00401_RUNNING_VERSION) != 0 ||
          dbm.current_address(&version) != 0 || dbm.read_record(&v) != 0)
        return -1;
      dbm.set_owner_from_current(DBM__S00403_DB_BACKUP);
      dbm.set_owner_from_current(DBM__S00404_DB_FILES);
      recstore__delete_oldest_backup(version_dir, dbm);
      return 0;
    }
    case kReinstated:
      return recstore__restore_running(d, nullptr, dbm);
    default:
      return 0;
  }
}

// True when the run files of served database s hold the same bytes as the newest backup of its
// running version (at `version`).
bool unchanged_since_backup(const dbm_supported_db_image& s, netdb::Address version, const dbm_db_version_image& v,
                            const dbm_db_backup_image& newest, netdb::Task& task) {
  int d = db_number(s.db_id);
  if (d <= 0) return false;
  const std::vector<std::string> files = recstore__version_files(version, task);
  const std::string dir =
      recstore__version_dir(text_of(v.version).c_str(), text_of(v.db_path).c_str()) + text_of(newest.backup_path) + "/";
  if (files.empty()) return false;
  const std::string run = recstore__run_dir(d);
  const std::vector<std::string> paths = pair_paths(run, dir, files);
  const FileStates states = states_of(paths);
  if (!stamp_holds(stamp_path(d), states)) {
    if (!recstore__same_file_set(run, dir, files)) return false;
    // Noted only when nothing changed while the files were read: the states are then those of
    // the bytes compared.
    if (unchanged(states)) write_stamp(stamp_path(d), states);
  }
  g_compared.insert(g_compared.end(), paths.begin(), paths.end());
  return true;
}

// Whether the owner record of `instance` holds the closed state; the management database open.
bool owner_closed(netdb::Task& dbm, int instance) {
  dbm_pair_key key{instance, 0};
  dbm_supported_db_image s{};
  return dbm.key_find(DBM__C00201_SUPPORTED_DB, &key) == 0 && dbm.read_record(&s) == 0 && s.win32proc == 0 &&
         s.opened == 0;
}

bool quiet_start_holds(int instance) {
  return g_quiet.valid && g_quiet.instance == instance && g_quiet.working_path == recstore__working_path() &&
         g_quiet.sw_version == recstore__sw_version_id() && clean_end() && unchanged(g_quiet.files);
}

bool create_empty(const std::string& path) {
  int fd = platform::open_private_file(path, O_WRONLY | O_TRUNC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Writes the in-use marker of the run directory `dir`. It is made as a second name of an empty
// file kept beside it: a new file would take a new inode on every open, which on a busy file
// system costs as much as the database's open itself.
void mark_in_use(const std::string& dir) {
  const std::string marker = dir + kMarker, source = dir + kMarkerSource;
  if (::link(source.c_str(), marker.c_str()) == 0 || errno == EEXIST) return;
  if (errno == ENOENT && create_empty(source) && (::link(source.c_str(), marker.c_str()) == 0 || errno == EEXIST))
    return;
  create_empty(marker);  // a file system without links
}

// Opens the listed served databases (the management database's own entry is passed over).
int open_listed(int instance, const std::vector<dbm_supported_db_image>& served) {
  int result = 0;
  for (const dbm_supported_db_image& s : served) {
    int d = db_number(s.db_id);
    if (d < 0) continue;
    if (recstore__open_db(s, g_cache_count, recstore__instance(instance)->connections[d]) != 0) result = -1;
  }
  return result;
}

}  // namespace

bool recstore__dump_pending() { return g_dump_pending; }
void recstore__set_dump_pending(bool pending) { g_dump_pending = pending; }

int recstore__pending_action(dbm_supported_db_image& s, netdb::Address s_address, int* action, netdb::Task& task) {
  *action = kNone;
  if (s.db_id == 0) {
    *action = kDbm;
    return 0;
  }
  task.make_current(s_address);
  if (task.is_member(DBM__S00402_SELECTED_VERSION) == 0) {
    // A client selected a version: it runs from its newest backup.
    *action = kSelected;
    task.set_member_from_current(DBM__S00402_SELECTED_VERSION);
    task.disconnect(DBM__S00402_SELECTED_VERSION);
  } else {
    task.make_current(s_address);
    if (task.find_owner(DBM__S00401_RUNNING_VERSION) != 0) return -1;
    netdb::Address version = 0;
    dbm_db_version_image v{};
    task.current_address(&version);
    task.read_record(&v);
    task.set_owner_from_current(DBM__S00404_DB_FILES);
    task.set_owner_from_current(DBM__S00403_DB_BACKUP);
    dbm_db_backup_image newest{};
    bool has_backup = task.last_member(DBM__S00403_DB_BACKUP) == 0 && task.read_record(&newest) == 0;
    if (s.revise_note == RECSTORE_NOTE_REINSTATED) {
      *action = kReinstated;
    } else if (s.revise_note == RECSTORE_NOTE_NONE && has_backup &&
               unchanged_since_backup(s, version, v, newest, task)) {
      // The newest backup holds these very files already: a second one would only repeat it,
      // and the management database keeps its state (no write, no commit).
      return 0;
    } else {
      *action = s.revise_note == RECSTORE_NOTE_NEW_VERSION ? kNewVersion : has_backup ? kCopy : kInitialise;
      // Files about to be backed up are checked first: a damaged set is restored from the newest
      // good backup, never backed up over it.
      if (*action == kCopy && recstore__check_before_backup(db_number(s.db_id), task) != 0) return -1;
      task.make_current(version);
      task.set_owner_from_current(DBM__S00403_DB_BACKUP);
      if (recstore__create_backup(RECSTORE_BACKUP_START, v, has_backup ? &newest : nullptr, task).empty()) return -1;
    }
    task.make_current(version);
    if (task.write_record(&v) != 0) return -1;
  }
  s.revise_note = RECSTORE_NOTE_NONE;
  task.make_current(s_address);
  return task.write_record(&s) == 0 ? 0 : -1;
}

int recstore__start_instance(int instance, int /*mode*/) {
  recstore_instance* inst = recstore__instance(instance);
  netdb::Task& dbm = recstore__dbm_task();
  g_dump_pending = false;
  recstore__set_db_damaged(false);
  recstore__forget_checks();
  inst->connections[0].task = &dbm;
  inst->connections[1].task = &recstore__dbx_task();
  inst->connections[0].start_flag = inst->connections[1].start_flag = 1;
  g_cache_count = 256;
  g_import_budget = 2000;

  g_started.clear();
  g_started_valid = false;
  if (quiet_start_holds(instance)) {
    g_started = g_quiet.served;
    g_started_valid = true;
    // The quiet start's files are the owner record's (both were taken at its end).
    g_owner.dbm_uses = recstore__dbm_use_count();
    return 0;
  }
  g_quiet = QuietStart{};
  g_owner = OwnerRecord{};
  g_compared.clear();
  const bool clean = recstore__file_exists(recstore__run_dir(0) + "dbm.dbd") == 0 && clean_end();
  const uint64_t commits = netdb::commits_made();

  if (recstore__dbm_startup(dbm) != 0) return -1;
  // The start check leaves it open; a step that rebuilt it may have closed it.
  if (!dbm.is_open() && recstore__dbm_open(dbm) != 0) return -1;

  int result = 0;
  bool prune = false;
  std::vector<netdb::Address> list;
  if (supported_dbs(dbm, instance, &list) != 0) result = -1;
  for (netdb::Address address : list) {
    dbm_supported_db_image s{};
    int action = kNone;
    if (dbm.make_current(address) != 0 || dbm.read_record(&s) != 0 ||
        recstore__pending_action(s, address, &action, dbm) != 0) {
      result = -1;
      break;
    }
    int d = db_number(s.db_id);
    if (d > 0 && run_action(action, d, dbm, &prune) != 0) {
      result = -1;
      break;
    }
  }
  // The served databases' records as this start leaves them: the open that follows needs no
  // second look into the management database.
  if (result == 0) {
    for (netdb::Address address : list) {
      dbm_supported_db_image s{};
      if (dbm.make_current(address) != 0 || dbm.read_record(&s) != 0) {
        result = -1;
        break;
      }
      g_started.push_back(s);
    }
  }
  const bool closed_owner = result == 0 && owner_closed(dbm, instance);
  recstore__dbm_close(dbm);
  if (prune) recstore__prune_sw_versions(dbm);
  // The run copy of the management database is saved even after a failed action, so that the
  // bookkeeping done so far matches the files.
  if (recstore__dbm_release() != 0) result = -1;
  g_started_valid = result == 0;
  if (result != 0) return result;
  const std::vector<std::string> dbm_files = dbm_paths();
  g_owner = OwnerRecord{closed_owner, recstore__working_path(), instance, states_of(dbm_files),
                        recstore__dbm_use_count()};
  // Nothing written (no commit) on a tree that ended cleanly: the next start may repeat this one
  // while its files stay as they are.
  if (clean && !prune && netdb::commits_made() == commits) {
    std::vector<std::string> files = dbm_files;
    files.insert(files.end(), g_compared.begin(), g_compared.end());
    g_quiet = QuietStart{true, recstore__working_path(), instance, recstore__sw_version_id(), states_of(files), g_started};
  }
  return result;
}

bool recstore__owner_record_closed(int instance) {
  if (!g_owner.closed || g_owner.instance != instance || g_owner.working_path != recstore__working_path())
    return false;
  return g_owner.dbm_uses == recstore__dbm_use_count() || unchanged(g_owner.files);
}

void recstore__forget_starts() {
  g_quiet = QuietStart{};
  g_owner = OwnerRecord{};
  g_started.clear();
  g_started_valid = false;
  g_compared.clear();
}

int recstore__open_served_dbs(int instance) {
  netdb::Task& dbm = recstore__dbm_task();
  if (recstore__dbm_open(dbm) != 0) return -1;
  std::vector<netdb::Address> list;
  int result = supported_dbs(dbm, instance, &list);
  std::vector<dbm_supported_db_image> served;
  for (netdb::Address address : list) {
    dbm_supported_db_image s{};
    if (dbm.make_current(address) != 0 || dbm.read_record(&s) != 0) {
      result = -1;
      continue;
    }
    served.push_back(s);
  }
  recstore__dbm_close(dbm);
  if (open_listed(instance, served) != 0) result = -1;
  // Once clients work on the databases, a dump has something to save.
  if (result == 0) g_dump_pending = true;
  return result;
}

int recstore__open_started_dbs(int instance) {
  if (!g_started_valid) return -1;
  int result = open_listed(instance, g_started);
  if (result == 0) g_dump_pending = true;
  return result;
}

int recstore__open_db(const dbm_supported_db_image& s, int cache_count, recstore_connection& slot) {
  if (!slot.task) return -1;
  netdb::Task& task = *slot.task;
  const std::string name = name_of(s);
  const std::string dir = recstore__make_run_path(name, "run");
  if (task.is_open()) task.close();
  recstore__reset_transactions(&slot);
  task.set_dictionary_dir(dir);
  task.set_data_dir(dir);
  task.set_work_dir(dir);
  task.set_tuning(cache_count, 3);
  recstore__install_error_callback(task);
  if (task.open(name, "o") != 0) return -1;
  mark_in_use(dir);
  return 0;
}

int recstore__initialise_db(recstore_connection& slot) { return slot.task ? slot.task->initialize() : -1; }

int recstore__close_served_dbs(int instance) {
  recstore_connection& slot = recstore__instance(instance)->connections[1];
  if (!slot.task || !slot.task->is_open()) return 0;
  return recstore__close_db(slot);
}

int recstore__close_db(recstore_connection& slot) {
  if (!slot.task) return -1;
  if (slot.task->is_open() && slot.task->close() != 0) return -1;  // the marker stays
  recstore__reset_transactions(&slot);  // the close aborted what was open
  ::unlink((recstore__make_run_path(slot.name, "run") + kMarker).c_str());
  return 0;
}

int recstore__move_to_wait(int d, netdb::Task& task) {
  netdb::Address old = 0;
  dbm_db_version_image o{};
  if (find_old_running(task, d, &old, &o) != 0) return -1;
  g_wait_dir = recstore__wait_dir(d);
  const std::string run = recstore__run_dir(d);
  for (const std::string& name : recstore__version_files(old, task))
    if (recstore__copy_file(run + name, g_wait_dir + name, nullptr, RECSTORE_COPY_LIMIT) >= 0)
      ::unlink((run + name).c_str());
  const std::string dictionary = recstore__db_name(d) + ".dbd";
  recstore__copy_file(recstore__version_dir(text_of(o.version).c_str(), text_of(o.db_path).c_str()) + "/" + dictionary,
                      g_wait_dir + dictionary, nullptr, RECSTORE_COPY_LIMIT);
  return 0;
}

int recstore__rebuild_db_files(int d) {
  netdb::Task& task = recstore__rebuild_task();
  const std::string run = recstore__run_dir(d);
  if (task.is_open()) task.close();
  task.set_dictionary_dir(run);
  task.set_data_dir(run);
  task.set_work_dir(run);
  int status = task.open(recstore__db_name(d), "o");
  if (status == 0) status = task.initialize();
  int closed = task.is_open() ? task.close() : 0;
  return status == 0 && closed == 0 ? 0 : -1;
}

int recstore__clear_wait(int d, netdb::Task& task) {
  netdb::Address old = 0;
  dbm_db_version_image o{};
  if (find_old_running(task, d, &old, &o) != 0) return -1;
  for (const std::string& name : recstore__version_files(old, task)) ::unlink((g_wait_dir + name).c_str());
  ::unlink((g_wait_dir + recstore__db_name(d) + ".dbd").c_str());
  return 0;
}

long recstore__import_budget() { return g_import_budget; }
