// Database versions: creation, links to software versions, pruning of old software versions,
// version file copies, and the steps of a software version change (upgrade and downgrade).
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "admin.h"
#include "platform/private_files.h"

namespace {

// Cuts text longer than the field to N - 1 characters, so a stored field keeps its closing zero.
// Clearing the field first leaves zeros behind a short text: "ab" in an 8-byte field is two
// letters and six zeros.
template <size_t N>
void put_text(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::strncpy(field, text.c_str(), N - 1);
}

// Takes at most N characters, so a field filled to its last byte without a closing zero is read
// only up to its end.
template <size_t N>
std::string text_of(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

void make_dir(const std::string& path) { platform::make_private_subdir(path); }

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

// The id itself when it is a known database, otherwise -1. Callers test for > 0 to leave out the
// management database (0) as well, and for >= 0 to include it.
int tag_index(int32_t db_id) { return db_id >= 0 && db_id < RECSTORE_DATABASES ? db_id : -1; }

}  // namespace

// Gives the names in set order. An empty list can also mean that the version could not be reached.
// The call moves the current record, so callers select theirs again afterwards.
std::vector<std::string> recstore__version_files(netdb::Address version, netdb::Task& task) {
  std::vector<std::string> names;
  if (task.make_current(version) != 0 || task.set_owner_from_current(DBM__S00404_DB_FILES) != 0) return names;
  for (netdb::Address f : members(task, DBM__S00404_DB_FILES)) {
    dbm_db_files_image image{};
    task.make_current(f);
    if (task.read_record(&image) == 0) names.push_back(text_of(image.file_name));
  }
  return names;
}

// The records of a new version of database a: its supported-database record when missing, the
// version itself (running from now on), its link to this software version, its file and record
// type lists.
static int add_version_records(int a, netdb::Task& task) {
  const std::string db_path = recstore__db_path(a);
  const std::string version_name = recstore__db_version_name(a);
  netdb::Address supported = 0;
  if (recstore__find_supported_db(task, a, &supported) != 0) {
    int32_t instance = 1;
    if (task.key_find(DBM__A00101_RECSTORE_ID, &instance) != 0 ||
        task.set_owner_from_current(DBM__S00101_SUPPORTED_DB) != 0)
      return -1;
    dbm_supported_db_image s{};
    s.recstore_id = 1;
    s.db_id = a;
    put_text(s.db_path, db_path);
    if (task.create_record(DBM__R00201_SUPPORTED_DB, &s) != 0 || task.connect(DBM__S00101_SUPPORTED_DB) != 0 ||
        task.current_address(&supported) != 0)
      return -1;
  }
  // Makes this software version the owner in the stocklist set now; the link record created
  // further down is connected to that owner.
  if (recstore__dbm_find_sw_version(task) != 0 || task.set_owner_from_current(DBM__S00301_SW_STOCKLIST) != 0)
    return -1;

  const std::vector<std::string> files = recstore__db_files(a);
  const std::vector<std::string> records = recstore__db_records(a);
  dbm_db_version_image v{};
  // Stored as a signed 32-bit value. The key lookups in recstore__upgrade_versions cast the id the
  // same way, so an id above 2147483647 still matches.
  v.version_id = static_cast<int32_t>(recstore__db_version_id(a));
  v.db_id = a;
  put_text(v.version, version_name);
  put_text(v.db_path, db_path);
  v.no_of_files = static_cast<int32_t>(files.size());
  v.no_of_records = static_cast<int32_t>(records.size());
  if (task.create_record(DBM__R00401_DB_VERSION, &v) != 0) return -1;
  // The new version becomes the owner in all four sets while it is still the current record; the
  // connects below rely on this after other records have become current.
  for (int set : {DBM__S00302_DB_STOCKLIST, DBM__S00404_DB_FILES, DBM__S00405_DB_RECORDS, DBM__S00401_RUNNING_VERSION})
    if (task.set_owner_from_current(set) != 0) return -1;

  // A stocklist record holds no data of its own: as a member of both sets it ties one software
  // version to one database version, so either side can have many of the other.
  if (task.create_empty(DBM__R00302_STOCKLIST) != 0 || task.connect(DBM__S00301_SW_STOCKLIST) != 0 ||
      task.connect(DBM__S00302_DB_STOCKLIST) != 0)
    return -1;
  // The new version runs.
  if (task.make_current(supported) != 0 || task.connect(DBM__S00401_RUNNING_VERSION) != 0) return -1;

  for (const std::string& name : files) {
    dbm_db_files_image f{};
    put_text(f.file_name, name);
    if (task.create_record(DBM__R00601_DB_FILES, &f) != 0 || task.connect(DBM__S00404_DB_FILES) != 0) return -1;
  }
  for (const std::string& name : records) {
    dbm_db_record_image r{};
    put_text(r.record_name, name);
    if (task.create_record(DBM__R00701_DB_RECORD, &r) != 0 || task.connect(DBM__S00405_DB_RECORDS) != 0) return -1;
  }
  return 0;
}

// Runs `work` in one transaction of the management database: all of it or nothing.
template <typename F>
static int in_transaction(netdb::Task& task, F work) {
  if (task.begin_transaction() != 0) return -1;
  int status = work();
  if (status == 0 && task.commit_transaction() == 0) return 0;
  task.abort_transaction();
  return status == 0 ? -1 : status;
}

// The directories and files come first and the records last, so a failure while writing files
// leaves no record of a version that is not there. The dictionary has to be read before the
// records are added, since the file and record lists are stored with the version.
int recstore__create_db_version(int a, netdb::Task& task) {
  const std::string w = recstore__working_path();
  const std::string db_path = recstore__db_path(a);
  make_dir(w + "/recstore" + db_path);
  make_dir(recstore__wait_dir(a));
  make_dir(recstore__run_dir(a));

  // Run directory: the built-in files; the dictionary fills the descriptor's lists.
  if (recstore__write_builtin_files(a, recstore__run_dir(a), false) != 0) return -1;
  if (a != 0 && recstore__read_db_dictionary(a, recstore__run_dir(a)) != 0) return -1;

  const std::string version_name = recstore__db_version_name(a);
  make_dir(w + "/" + version_name);
  make_dir(w + "/" + version_name + db_path);
  if (recstore__write_builtin_files(a, w + "/" + version_name + db_path + "/", a != 0) != 0) return -1;
  if (in_transaction(task, [&] { return add_version_records(a, task); }) != 0) return -1;
  recstore__dbm_close(task);
  return recstore__dbm_open(task) == 0 ? 0 : -1;
}

// Both owners are set before the link record is created, because selecting them afterwards would
// make another record current. Call it once for a pair: it does not look for an existing link, and
// recstore__delete_sw_version counts links to tell whether a version is still used.
int recstore__link_sw_version(netdb::Address version, netdb::Task& task) {
  if (recstore__dbm_find_sw_version(task) != 0 || task.set_owner_from_current(DBM__S00301_SW_STOCKLIST) != 0 ||
      task.make_current(version) != 0 || task.set_owner_from_current(DBM__S00302_DB_STOCKLIST) != 0)
    return -1;
  if (task.create_empty(DBM__R00302_STOCKLIST) != 0 || task.connect(DBM__S00301_SW_STOCKLIST) != 0 ||
      task.connect(DBM__S00302_DB_STOCKLIST) != 0)
    return -1;
  return 0;
}

int recstore__prune_sw_versions(netdb::Task& task) {
  if (recstore__dbm_open(task) != 0) return -1;
  int status = 0;
  if (recstore__dbm_find_sw(task) == 0 && task.set_owner_from_current(DBM__S00801_SW_LIST) == 0) {
    std::vector<netdb::Address> list = members(task, DBM__S00801_SW_LIST);  // newest first
    // Keeps two software versions but removes at most one per call, the oldest: with three listed
    // the third goes, with five four remain.
    if (list.size() > 2)
      status = in_transaction(task, [&] { return recstore__delete_sw_version(list.back(), true, task); });
  }
  recstore__dbm_close(task);
  return status == 0 ? 0 : -1;
}

// With `remove` false only the records go and the files stay on disk.
int recstore__delete_sw_version(netdb::Address sw_version, bool remove, netdb::Task& task) {
  if (task.make_current(sw_version) != 0 || task.set_owner_from_current(DBM__S00301_SW_STOCKLIST) != 0) return -1;
  // The links are collected first: deleting them moves the set's position.
  for (netdb::Address link : members(task, DBM__S00301_SW_STOCKLIST)) {
    task.make_current(link);
    if (task.find_owner(DBM__S00302_DB_STOCKLIST) != 0) continue;
    netdb::Address version = 0;
    dbm_db_version_image v{};
    task.current_address(&version);
    task.read_record(&v);
    // Counted before the link is deleted, so 1 means that this link is the only one. With two
    // software versions on the same database version the count is 2 and only the link goes.
    // Starting from 0 keeps the version if no count is obtained.
    long users = 0;
    task.set_owner_from_current(DBM__S00302_DB_STOCKLIST);
    task.member_count(DBM__S00302_DB_STOCKLIST, &users);

    task.make_current(link);
    task.disconnect_and_delete();
    // A version only this software version used goes with it; the management database's
    // version is shared by all software versions and stays.
    if (users == 1 && v.db_id != 0) {
      // The members are reached through the version record, so they go before it. This step also
      // clears the backup directories ahead of the version's own, which matters because rmdir
      // removes only an empty directory.
      recstore__delete_version_members(version, remove, task);
      if (remove && tag_index(v.db_id) > 0) recstore__remove_version_dir(v.db_id, v.version);
      task.make_current(version);
      task.disconnect_and_delete();
    }
  }
  if (task.make_current(sw_version) != 0) return -1;
  return task.disconnect_and_delete();
}

int recstore__delete_version_members(netdb::Address version, bool remove, netdb::Task& task) {
  dbm_db_version_image v{};
  if (task.make_current(version) != 0 || task.read_record(&v) != 0) return -1;
  // The names are read before the file records are deleted below; they tell which files to remove
  // from each backup directory.
  const std::vector<std::string> files = recstore__version_files(version, task);
  task.make_current(version);
  task.set_owner_from_current(DBM__S00403_DB_BACKUP);
  std::vector<netdb::Address> backups = members(task, DBM__S00403_DB_BACKUP);
  for (auto it = backups.rbegin(); it != backups.rend(); ++it) {
    task.make_current(*it);
    dbm_db_backup_image b{};
    if (remove && task.read_record(&b) == 0 && tag_index(v.db_id) > 0)
      recstore__remove_backup_dir(v.db_id, v.version, b.backup_path, files);
    task.make_current(*it);
    task.disconnect_and_delete();
  }
  for (int set : {DBM__S00404_DB_FILES, DBM__S00405_DB_RECORDS}) {
    // The version is selected again for each set, since the loop before it ended on a record that
    // has been deleted.
    task.make_current(version);
    task.set_owner_from_current(set);
    std::vector<netdb::Address> list = members(task, set);
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      task.make_current(*it);
      task.disconnect_and_delete();
    }
  }
  return 0;
}

// Removes only the files named here. Anything else in the directory makes rmdir fail, so the
// directory stays with that content. A file that is already missing is no error.
int recstore__remove_version_dir(int a, const char* version) {
  const std::string dir = recstore__working_path() + std::string("/") + version + recstore__db_path(a) + "/";
  const std::string name = recstore__db_name(a);
  for (const std::string& file : {name + ".dbd", name + ".imp", std::string("vista.ctb"), std::string("dbwork.dbd")})
    ::unlink((dir + file).c_str());
  ::rmdir(dir.c_str());
  return 0;
}

int recstore__remove_backup_dir(int a, const char* version, const char* backup_path,
                                const std::vector<std::string>& files) {
  const std::string dir =
      recstore__working_path() + std::string("/") + version + recstore__db_path(a) + backup_path + "/";
  for (const std::string& file : files) ::unlink((dir + file).c_str());
  ::rmdir(dir.c_str());
  return 0;
}

// `source` and `destination` are put directly before the file names, so both must end in a slash.
// `budget` counts blocks of 4096 bytes, is shared by all files and is handed back reduced.
int recstore__copy_version_files(const std::string& source, const std::string& destination, int a, long* budget,
                                 netdb::Task& task) {
  netdb::Address running = 0;
  if (recstore__find_supported_db(task, a) != 0 || task.find_owner(DBM__S00401_RUNNING_VERSION) != 0 ||
      task.current_address(&running) != 0)
    return -1;
  for (const std::string& name : recstore__version_files(running, task)) {
    long n = recstore__copy_file(source + name, destination + name, nullptr, *budget);
    if (n < 0) return -1;
    // The total must stay below the budget. With 10 blocks, files of 4 and 5 leave 1; a further
    // file of 1 block reaches the limit and fails the call, although that file is already in
    // place. A budget of 0 tells the caller that the limit was the cause; after a copy error it
    // keeps what was left.
    if (n >= *budget) {
      *budget = 0;
      return -1;
    }
    *budget -= n;
  }
  return 0;
}

// ---- Software version changes ----------------------------------------------------------------

int recstore__upgrade_versions(netdb::Task& task) {
  // A version already on record is only linked to this software version; which version runs is not
  // changed. Otherwise the running one is retired before the new one is created, because the
  // supported-database record can belong to only one running version at a time.
  for (int a = 1; a < RECSTORE_DATABASES; ++a) {
    dbm_pair_key key{static_cast<int32_t>(recstore__db_version_id(a)), a};
    if (task.key_find(DBM__C00401_DB_VERSION, &key) == 0) {
      netdb::Address version = 0;
      task.current_address(&version);
      if (recstore__link_sw_version(version, task) != 0) return -1;
    } else {
      if (recstore__retire_running_version(a, task) != 0 || recstore__create_db_version(a, task) != 0) return -1;
    }
  }
  // The management database is handled apart: without a matching version its running one is
  // retired, but none is created here.
  dbm_pair_key key{static_cast<int32_t>(recstore__db_version_id(0)), 0};
  if (task.key_find(DBM__C00401_DB_VERSION, &key) == 0) {
    netdb::Address version = 0;
    task.current_address(&version);
    return recstore__link_sw_version(version, task);
  }
  return recstore__retire_running_version(0, task);
}

// Moves the supported-database record from the running version to the same version's old-running
// set. With A remembered as old and B running, A is forgotten, B becomes the old one and nothing
// runs until a new version is connected.
int recstore__retire_running_version(int a, netdb::Task& task) {
  netdb::Address s = 0;
  if (recstore__find_supported_db(task, a, &s) != 0) return -1;
  int32_t note = RECSTORE_NOTE_NEW_VERSION;
  task.write_field(DBM__A00201_REVISE_NOTE, &note);
  // A result of 0 means that the record is a member. The earlier old version has to be let go
  // before another can take its place.
  if (task.is_member(DBM__S00406_OLD_RUNNING_VERSION) == 0) {
    task.set_member_from_current(DBM__S00406_OLD_RUNNING_VERSION);
    task.disconnect(DBM__S00406_OLD_RUNNING_VERSION);
  }
  task.make_current(s);
  if (task.find_owner(DBM__S00401_RUNNING_VERSION) == 0) {
    task.set_owner_from_current(DBM__S00406_OLD_RUNNING_VERSION);
    task.make_current(s);
    task.connect(DBM__S00406_OLD_RUNNING_VERSION);
    task.make_current(s);
    task.set_member_from_current(DBM__S00401_RUNNING_VERSION);
    task.disconnect(DBM__S00401_RUNNING_VERSION);
  }
  recstore__dbm_close(task);
  return recstore__dbm_open(task) == 0 ? 0 : -1;
}

// Versions are compared by version id and database id together. If the newer software used (6, 1)
// and (5, 2) and this one has (5, 1) and (5, 2), only database 1 is reinstated. If the newer
// software version is not on record, nothing counts as shared and all of this engine's known
// databases are reinstated.
int recstore__downgrade_versions(uint32_t newer, netdb::Task& task) {
  // The versions the newer software version used.
  std::vector<dbm_db_version_image> newer_versions;
  int32_t id = static_cast<int32_t>(newer);
  if (task.key_find(DBM__A00301_VERSION_ID, &id) == 0 && task.set_owner_from_current(DBM__S00301_SW_STOCKLIST) == 0) {
    for (netdb::Address link : members(task, DBM__S00301_SW_STOCKLIST)) {
      dbm_db_version_image v{};
      task.make_current(link);
      if (task.find_owner(DBM__S00302_DB_STOCKLIST) == 0 && task.read_record(&v) == 0) newer_versions.push_back(v);
    }
  }
  // This engine's versions that the newer one did not share run again.
  if (recstore__dbm_find_sw_version(task) != 0 || task.set_owner_from_current(DBM__S00301_SW_STOCKLIST) != 0)
    return -1;
  // Collected in full before anything is changed, because recstore__reinstate_version moves the
  // current record and the set positions.
  std::vector<std::pair<netdb::Address, dbm_db_version_image>> own;
  for (netdb::Address link : members(task, DBM__S00301_SW_STOCKLIST)) {
    dbm_db_version_image x{};
    netdb::Address address = 0;
    task.make_current(link);
    if (task.find_owner(DBM__S00302_DB_STOCKLIST) == 0 && task.current_address(&address) == 0 &&
        task.read_record(&x) == 0)
      own.emplace_back(address, x);
  }
  for (const auto& [address, x] : own) {
    bool shared = false;
    for (const dbm_db_version_image& v : newer_versions)
      shared = shared || (v.version_id == x.version_id && v.db_id == x.db_id);
    if (!shared && tag_index(x.db_id) >= 0 && recstore__reinstate_version(address, x.db_id, task) != 0) return -1;
  }
  return 0;
}

// Swaps the roles: with B running and A passed in, A runs afterwards and B is remembered as the
// old running version. The supported-database record is taken out of each set before it is
// connected to a new owner there.
int recstore__reinstate_version(netdb::Address version, int d, netdb::Task& task) {
  netdb::Address s = 0;
  if (recstore__find_supported_db(task, d, &s) != 0) return -1;
  int32_t note = RECSTORE_NOTE_REINSTATED;
  task.write_field(DBM__A00201_REVISE_NOTE, &note);

  netdb::Address running = 0;
  task.make_current(s);
  bool has_running = task.find_owner(DBM__S00401_RUNNING_VERSION) == 0 && task.current_address(&running) == 0;
  if (has_running) {
    task.make_current(s);
    task.set_member_from_current(DBM__S00401_RUNNING_VERSION);
    task.disconnect(DBM__S00401_RUNNING_VERSION);
  }
  task.make_current(version);
  task.set_owner_from_current(DBM__S00401_RUNNING_VERSION);
  task.make_current(s);
  if (task.connect(DBM__S00401_RUNNING_VERSION) != 0) return -1;

  task.make_current(s);
  if (task.is_member(DBM__S00406_OLD_RUNNING_VERSION) == 0) {
    task.set_member_from_current(DBM__S00406_OLD_RUNNING_VERSION);
    task.disconnect(DBM__S00406_OLD_RUNNING_VERSION);
  }
  // `running` was noted before the disconnect, since the set no longer leads to it. Without a
  // previous running version no old one is remembered.
  if (has_running) {
    task.make_current(running);
    task.set_owner_from_current(DBM__S00406_OLD_RUNNING_VERSION);
    task.make_current(s);
    task.connect(DBM__S00406_OLD_RUNNING_VERSION);
  }

  dbm_db_version_image x{};
  task.make_current(version);
  task.read_record(&x);
  task.set_owner_from_current(DBM__S00403_DB_BACKUP);
  // The last member of the backup set is taken as the newest backup.
  dbm_db_backup_image newest{};
  bool has_backup = task.last_member(DBM__S00403_DB_BACKUP) == 0 && task.read_record(&newest) == 0;

  const std::string version_dir = recstore__version_dir(x.version, x.db_path) + "/";
  const std::string run_dir = recstore__run_dir(d);
  // Brings the run directory's dictionaries back to those of the reinstated version. The data
  // files are not copied here.
  recstore__copy_dictionaries(version_dir, run_dir, recstore__db_name(d));
  recstore__copy_work_dictionary(version_dir, run_dir);

  // Without a backup the version keeps its counter.
  if (has_backup) {
    // Reading the backup made it the current record, so the version is selected again before its
    // counter is written.
    task.make_current(version);
    task.write_field(DBM__A00401_BACKUP_COUNTER, &newest.counter);
  }
  return 0;
}

// Both directories are given with their closing slash. A file that cannot be copied leaves the one
// in `to` as it was, because recstore__copy_file renames only a complete copy into place, and the
// remaining files are still tried.
void recstore__copy_dictionaries(const std::string& from, const std::string& to, const std::string& name) {
  for (const std::string& file : {name + ".dbd", std::string("vista.ctb"), name + ".imp"})
    recstore__copy_file(from + file, to + file, nullptr, RECSTORE_COPY_LIMIT);
}

void recstore__copy_work_dictionary(const std::string& from, const std::string& to) {
  recstore__copy_file(from + "dbwork.dbd", to + "dbwork.dbd", nullptr, RECSTORE_COPY_LIMIT);
}
