// The engine's own administration: the working tree below the working path, the management
// database "dbm", database versions and their backups, the instance start, and the
// administration commands (open, close, load, version list, dump).
//
// Everything here runs on the caller's thread, one request at a time (callers serialise their
// requests). Paths are returned as strings; the directory paths that end with a slash say so.
// On this platform the run directory handed to the database library uses slashes like every
// other path of the tree.
//
// Rules the administration keeps:
//
// - One process per working path. The open and load commands take an exclusive advisory lock
//   (flock) on the working path's directory and hold it until the close command; the kernel
//   drops it when the process ends, however it ends. A second process that opens or loads a
//   path held by a live process gets status 21 ("in use") at once, without waiting and without
//   touching the tree. So an in-use marker found by a start always belongs to a process that has
//   ended: only then is it an unclean end, and no restore ever runs over a live database.
//
// - Recovery after an unclean end. "dbfiles_in_use" left behind means the configuration
//   database was not closed; the next start restores its data and key files from the newest
//   backup of its running version. What was committed up to that backup is kept; what was
//   committed after it is given up. Backups are made at every start (the files as the last
//   session left them) and by the dump command. The first backup of a version holds its new,
//   empty files, so that every version can be restored. A restore that cannot be made completely
//   fails the open with status 13 and leaves every file as it was (the marker stays, so the next
//   open tries again); nothing is rebuilt or emptied over existing files.
//
// - The dump mark. It is set when the served databases are opened for clients and cleared by
//   the instance start: a dump (command 17) while the engine is open always closes the served
//   databases, saves their files into a new backup of the running version (two newest kept) and
//   opens them again, so that the backup holds everything committed before the dump. A dump
//   while the engine is not open does nothing and answers 0.
//
// - Every copy between run, wait, backup and version directories is written beside its
//   destination and takes its place only when complete; a group of files (a backup, a restore)
//   takes its place only when every file of it could be copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dbm_images.h"
#include "descriptors.h"
#include "instance.h"
#include "netdb/netdb.h"

// ------------------------------------------------------------------------------------------
// Engine identity and the served databases
// ------------------------------------------------------------------------------------------

constexpr uint32_t RECSTORE_SOFTWARE_VERSION = 21003;
constexpr long RECSTORE_COPY_LIMIT = 65535;    // block limit of every copy but the import's
constexpr size_t RECSTORE_ADMIN_ANSWER = 4096; // size of an administration answer buffer
constexpr uint32_t RECSTORE_ADMIN_ANSWER_LENGTH = 400;

// Status words of the administration commands.
enum : uint32_t {
  RECSTORE_ADMIN_OK = 0,
  RECSTORE_ADMIN_FAILED = 13,
  RECSTORE_ADMIN_WRONG_DATABASE = 16,
  RECSTORE_ADMIN_PATH_REFUSED = 17,
  RECSTORE_ADMIN_IN_USE = 21,
};

// This engine's software version id (21003; tests may pretend to be another engine) and its
// name "sw" + six digits.
uint32_t recstore__sw_version_id();
std::string recstore__sw_version_name();

// Database a's one-letter tag ('m' for 0, 'x' for 1).
char recstore__db_tag(int a);
// "db" + tag, "/db" + tag.
std::string recstore__db_name(int a);
std::string recstore__db_path(int a);
// The version id and version name ("db" + six digits) this engine creates for database a.
uint32_t recstore__db_version_id(int a);
std::string recstore__db_version_name(int a);
// Database a's data and key files and record types, as the descriptor table holds them (the
// configuration database's lists are filled by the dictionary reader).
std::vector<std::string> recstore__db_files(int a);
std::vector<std::string> recstore__db_records(int a);
// Writes the built-in files of database a into `dir` (ending with a slash): its dictionary,
// the import description when `with_import_spec` (configuration database only), the
// collation table and the work dictionary. Returns 0, or -1 when one could not be written.
int recstore__write_builtin_files(int a, const std::string& dir, bool with_import_spec);
// Reads database a's dictionary in `dir` into its descriptor (the configuration database's file
// and record lists). Returns 0, or -1 when it cannot be read.
int recstore__read_db_dictionary(int a, const std::string& dir);

// ------------------------------------------------------------------------------------------
// Working tree and in-use markers
// ------------------------------------------------------------------------------------------

// W + "/recstore/" + name + "/" + sub + "/": the directory the database library gets for a
// database's dictionary, data and key files.
std::string recstore__make_run_path(const std::string& name, const std::string& sub);
// Run and wait directories of database a, and its version directory (no trailing slash).
std::string recstore__run_dir(int a);
std::string recstore__wait_dir(int a);
std::string recstore__version_dir(const char* version, const char* db_path);

// 0 when the path names an existing entry of any kind, -1 otherwise.
int recstore__file_exists(const std::string& path);

// Copies `source` onto `destination` in blocks of 4,096 bytes and returns the number of blocks
// read (a last, partial block counts as one), or -1. `opened` (may be null) receives 1 when the
// source could be opened. The copy is written beside the destination and takes its place only
// when it is complete: a source that cannot be read, a destination that cannot be created, a
// read error and a short write all yield -1 and leave the destination as it was. A source longer
// than `limit` blocks yields limit + 1 and also leaves the destination as it was.
long recstore__copy_file(const std::string& source, const std::string& destination, int* opened, long limit);

// Copies the named files from directory `from` into directory `to` (both ending with a slash)
// all or nothing: every copy is made first, then all take their places. Stale journals of the
// replaced files are removed. Returns 0, or -1 with the destination unchanged.
int recstore__copy_file_set(const std::string& from, const std::string& to, const std::vector<std::string>& names);
// True when both files hold the same bytes (and neither has a rollback journal beside it).
bool recstore__same_file(const std::string& a, const std::string& b);
// True when every named file of `from` holds the same bytes as its namesake in `to`.
bool recstore__same_file_set(const std::string& from, const std::string& to, const std::vector<std::string>& names);

// The saved copy of the management database: W/db000001/dbm/ (with the closing slash).
std::string recstore__dbm_saved_dir();
// Whether "dbmfiles_in_use" is present: the management database was not released at the end of
// its last use.
bool recstore__dbm_in_use();
// Creates "dbmfiles_in_use" in the management database's run directory. Returns 0.
int recstore__dbm_mark_in_use();
// Before the management database is used: creates the marker when it is missing (0, or -1 when
// it cannot be created); when it is present, restores the run files from the saved copy in
// W/db000001/dbm (0, or -1 when that copy cannot be made; the run files then stay as they were).
int recstore__dbm_check_in_use();
// Saves the management database's run files into W/db000001/dbm and removes the marker.
// Returns 0, or -1 (marker kept) when the copy or the removal fails.
int recstore__dbm_release();
// Creates the base tree, writes the built-in files and builds a new, filled management
// database (left open on `task`). Returns 0, or -1 when the database cannot be built.
int recstore__create_work_tree(netdb::Task& task);

// Takes the advisory lock of working path `path` (creating the directory when it is missing).
// Returns 0 when this process holds it, 1 when another live process holds it, -1 when the
// directory cannot be made or locked. The lock of an earlier, different path is kept until
// recstore__unlock_previous_working_path.
int recstore__lock_working_path(const std::string& path);
// Gives back the lock of the earlier path taken over by the last lock; nothing when none.
void recstore__unlock_previous_working_path();
// Gives back every lock this process holds.
void recstore__unlock_working_path();

// ------------------------------------------------------------------------------------------
// Management database
// ------------------------------------------------------------------------------------------

// The task contexts of instance 1: management database, configuration database, and the
// separate one that rebuilds a database's files. Created on first use; live for the process.
netdb::Task& recstore__dbm_task();
netdb::Task& recstore__dbx_task();
netdb::Task& recstore__rebuild_task();

// Installs the engine's error callback on `task`: statuses at or below the library's damaged
// limit set the module-wide damaged flag.
void recstore__install_error_callback(netdb::Task& task);
// Whether the library reported a damaged file since the last instance start; set by tests.
bool recstore__db_damaged();
void recstore__set_db_damaged(bool damaged);

// Counts a use of the management database: its open, or the recovery of its files; and how many
// there were since the process started.
void recstore__count_dbm_use();
uint64_t recstore__dbm_use_count();
// Opens the management database from its run directory and begins the transaction that
// recstore__dbm_close commits. Returns the library's status.
int recstore__dbm_open(netdb::Task& task);
// Empties the open management database. Returns the library's status.
int recstore__dbm_initialise(netdb::Task& task);
// Commits what was done since the open and closes it, when open. Returns the library's status
// (0 when it was not open); what could not be committed is rolled back.
int recstore__dbm_close(netdb::Task& task);
// Creates the initial records of a new management database. Returns 0, or the first failing
// library status.
int recstore__dbm_fill(netdb::Task& task);
// New tree, new management database and new versions of the served databases (left open).
// Returns 0, or -1 when something could not be built.
int recstore__dbm_rebuild(netdb::Task& task);
// Makes the SW record current. Returns 0, or a nonzero status when there is none.
int recstore__dbm_find_sw(netdb::Task& task);
// The stored software version id, or 0 when there is no SW record.
uint32_t recstore__dbm_stored_sw_version(netdb::Task& task);
// Status of finding this engine's SW_VERSION by key (0: found and current).
int recstore__dbm_find_sw_version(netdb::Task& task);
// Records this engine as the newest software version (new SW_VERSION first in the list), or
// only rewrites the SW record's id (promote). 0, or -1 without an SW record.
int recstore__dbm_set_sw_version(netdb::Task& task);
int recstore__dbm_promote_sw_version(netdb::Task& task);
// The start check. Returns 0 with the management database open in its transaction (the
// instance start goes on in it), or -1 with it closed when the management database or a served
// database's run files could not be recovered (nothing is rebuilt over them then).
int recstore__dbm_startup(netdb::Task& task);

// Finds SUPPORTED_DB (1, a) by key and makes it current; 0 or the library's status.
int recstore__find_supported_db(netdb::Task& task, int a, netdb::Address* address = nullptr);
// Finds the owner record of instance `instance`; writes the table's owner and open flag into it.
int recstore__store_owner(int instance, netdb::Task& task);

// ------------------------------------------------------------------------------------------
// Database versions and software version changes
// ------------------------------------------------------------------------------------------

// All of these work on the open management database on `task`.
//
// Creates database a's directories and built-in files and, in one transaction, the version of
// this software version with its lists; it becomes the running version. The management database
// is closed and opened again. 0, or -1 when a file or a record could not be made.
int recstore__create_db_version(int a, netdb::Task& task);
// Links the existing version at `version` to this software version. 0 or -1.
int recstore__link_sw_version(netdb::Address version, netdb::Task& task);
// Keeps at most two software versions (opens and closes the management database).
int recstore__prune_sw_versions(netdb::Task& task);
// Deletes a software version with the versions only it uses (their backups, lists and, when
// `remove`, directories). Returns the status of deleting the software version's record.
int recstore__delete_sw_version(netdb::Address sw_version, bool remove, netdb::Task& task);
// Deletes a version's backups (and, when `remove`, their directories), file and record lists.
int recstore__delete_version_members(netdb::Address version, bool remove, netdb::Task& task);
// Removes W/version/db + tag with its built-in files, or a backup directory below it with the
// named files. Failures are ignored; 0.
int recstore__remove_version_dir(int a, const char* version);
int recstore__remove_backup_dir(int a, const char* version, const char* backup_path,
                                const std::vector<std::string>& files);
// Copies the running version's files of database a from `source` to `destination` (directories
// ending with a slash) within `*budget` blocks. 0, or -1 (budget 0 when it ran out).
int recstore__copy_version_files(const std::string& source, const std::string& destination, int a, long* budget,
                                 netdb::Task& task);
// The names of the DB_FILES members of the version at `version`.
std::vector<std::string> recstore__version_files(netdb::Address version, netdb::Task& task);

// A newer engine on the tree: every served database without a version of this software version
// gets one (the previous running version becomes the old running one, note 1); existing versions
// are linked. 0 or -1.
int recstore__upgrade_versions(netdb::Task& task);
// Makes database a's running version its old running version, leaving none running; note 1.
int recstore__retire_running_version(int a, netdb::Task& task);
// An older engine back on the tree after software version `newer`: its own versions that the
// newer one did not share run again (note 3). 0 or -1.
int recstore__downgrade_versions(uint32_t newer, netdb::Task& task);
// Makes the version at `version` database d's running version again and puts its dictionaries
// into the run directory; the version that ran becomes the old running one. 0 or -1.
int recstore__reinstate_version(netdb::Address version, int d, netdb::Task& task);
// Copy name.dbd, vista.ctb and name.imp (or dbwork.dbd) from one directory to another (both
// ending with a slash); copy failures are not reported.
void recstore__copy_dictionaries(const std::string& from, const std::string& to, const std::string& name);
void recstore__copy_work_dictionary(const std::string& from, const std::string& to);

// ------------------------------------------------------------------------------------------
// Backups
// ------------------------------------------------------------------------------------------

enum { RECSTORE_BACKUP_IMPORT = 0, RECSTORE_BACKUP_START = 1 };

// Raises the seven-digit number of a backup name ("/b0000001") by one, in place.
void recstore__next_backup_name(char* name);
// Creates the next backup of version `v` (current owner of set 20005, and of 20006 for kind 1);
// raises v's backup counter (the caller writes v back). Returns the new backup directory, or an
// empty string when the record could not be made.
std::string recstore__create_backup(int kind, dbm_db_version_image& v, const dbm_db_backup_image* newest,
                                    netdb::Task& task);
// Deletes the oldest backup of the current owner of 20005 and its files below `version_dir`.
int recstore__delete_oldest_backup(const std::string& version_dir, netdb::Task& task);
// Copies database a's run files into the newest backup of its running version. 0 or -1; on 0
// the backup's directory and the names of the files copied, where asked for.
int recstore__save_to_backup(int a, netdb::Task& task, std::string* saved_dir = nullptr,
                             std::vector<std::string>* saved_files = nullptr);
// Restores database a's run directory `run_dir` from the newest backup of its running version,
// unless a version is selected for a. 0, or -1 with the run files unchanged.
int recstore__restore_from_backup(std::string* backup_dir, const std::string& run_dir, int a, netdb::Task& task);
// Restores database a's run directory from the newest backup of its running version and hands
// out the version directory (no trailing slash). 0 or -1 as above.
int recstore__restore_running(int a, std::string* version_dir, netdb::Task& task);
// After an unclean end (marker present), and for every served database when a check was asked
// for (recstore__check_at_next_start), checks every file of each served database; a set with a
// file that fails is restored from the newest backup whose files pass the same check, and
// reported in the event log (and in the recovery report); a sound set is kept. 0, or -1 when no
// backup could restore a damaged set (its run files are left as they were).
int recstore__recover_db_files(netdb::Task& task);
// Makes the next instance start check every served database as after an unclean end (the quiet
// repetition of a start is forgotten).
void recstore__check_at_next_start();
// Whether the next start checks every served database; whether this start found a damaged set.
bool recstore__check_pending();
bool recstore__damage_found();
// The start's own checks: forgotten when a start begins; before the start backs up database a's
// run files (they differ from its newest backup), they are checked unless this start has checked
// them already, so that a damaged set (a store damaged while it was closed) is never backed up
// over a good backup but restored from the newest good one. 0, or -1 when no backup could restore
// it.
void recstore__forget_checks();
int recstore__check_before_backup(int a, netdb::Task& task);
// Event source and identifiers of the recovery's events.
#define RECSTORE_EVENT_SOURCE "recstore"
constexpr uint32_t RECSTORE_EVENT_RESTORED = 0x80000101u;
constexpr uint32_t RECSTORE_EVENT_RESTORE_FAILED = 0xC0000102u;

// ------------------------------------------------------------------------------------------
// Instance start and served databases
// ------------------------------------------------------------------------------------------

// Starts instance 1: start check, the pending action of every served database, release of the
// management database. Returns 0, or -1 when a step failed. A start that finds the files of the
// last start that had nothing to do unchanged repeats it without opening the management database.
int recstore__start_instance(int instance, int mode);
// True when the last start left the owner record of `instance` in the closed state and the
// management database has not changed since: a release has nothing to write.
bool recstore__owner_record_closed(int instance);
// Decides the action of the served database `s` (at `s_address`) for this start and does its
// bookkeeping: a new backup, the note reset, the selection used up. 0 or -1.
int recstore__pending_action(dbm_supported_db_image& s, netdb::Address s_address, int* action, netdb::Task& task);
// Opens the served databases of the instance and marks them in use. 0, or -1 when one failed.
int recstore__open_served_dbs(int instance);
// The same for the served databases as the last successful instance start left them, without
// opening the management database again. -1 when there was no such start.
int recstore__open_started_dbs(int instance);
// Opens the served database `s` on the slot's task context and writes its in-use marker. 0, or
// -1 (no marker) when it does not open.
int recstore__open_db(const dbm_supported_db_image& s, int cache_count, recstore_connection& slot);
// Empties the slot's open database. The library's status.
int recstore__initialise_db(recstore_connection& slot);
// Closes the configuration database of the instance (0 when it was not open).
int recstore__close_served_dbs(int instance);
// Closes the slot's database and removes its marker. 0, or -1 (marker kept) when it does not close.
int recstore__close_db(recstore_connection& slot);
// A new version's first start: the old running version's files leave the run directory for the
// wait directory, new empty files are made from the run directory's dictionary, and the wait
// directory is cleared afterwards. 0 or -1.
int recstore__move_to_wait(int d, netdb::Task& task);
int recstore__rebuild_db_files(int d);
int recstore__clear_wait(int d, netdb::Task& task);

// The block budget of an import, set by every instance start (2,000 blocks).
long recstore__import_budget();

// The dump-pending mark: set while the served databases are open for clients.
bool recstore__dump_pending();
void recstore__set_dump_pending(bool pending);

// ------------------------------------------------------------------------------------------
// Administration commands
// ------------------------------------------------------------------------------------------

void recstore__claim_instance(int instance, const dbv_client_t& client);
int recstore__release_instance(int instance, netdb::Task& task);

// Each returns a calloc'd 4,096-byte answer (null only when memory runs out) and sets
// *answer_length to 400.
uint8_t* recstore__cmd_open(const uint8_t* block, size_t size, const dbv_client_t& client, uint32_t* answer_length);
uint8_t* recstore__cmd_close(const uint8_t* block, size_t size, uint32_t* answer_length);
uint8_t* recstore__cmd_load(const uint8_t* block, size_t size, const dbv_client_t& client, uint32_t* answer_length);
uint8_t* recstore__cmd_versions(uint32_t* answer_length);
uint8_t* recstore__cmd_dump(const uint8_t* block, size_t size, uint32_t* answer_length);

// The import of a load block (export and import live elsewhere): a calloc'd 4,096-byte answer
// whose first word is the status; called with the served databases closed.
uint8_t* recstore__import(const uint8_t* block, size_t size, netdb::Task& dbm, uint32_t* answer_length);

// A calloc'd answer buffer holding the first `copy` bytes of the request block (fewer when the
// request holds fewer), or null when memory runs out.
uint8_t* recstore__admin_answer(const uint8_t* block, size_t size, size_t copy);
