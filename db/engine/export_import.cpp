// Export (command 19) and import (load, command 25) of the configuration database through the
// database library's utilities, with "file_info.txt" describing the set of files.
#include "export_import.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "admin.h"
#include "platform/bytes.h"
#include "platform/private_files.h"
#include "platform/proc.h"

namespace {

constexpr size_t kExportBlock = 208;
constexpr size_t kLoadBlock = 360;
constexpr size_t kDirectoryOffset = 8;
constexpr size_t kDirectoryRoom = 200;
constexpr size_t kHead = 84;
constexpr size_t kFileEntry = 16;
constexpr size_t kFileNameRoom = 14;
constexpr size_t kRecordEntry = 40;
constexpr const char* kCollation = "vista.ctb";

template <size_t N>
std::string text_of(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

void set_status(uint8_t* answer, uint32_t status) {
  if (answer) platform::put_u32(answer, 0, status);
}

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The directory of a command block (bytes 8 on, NUL-terminated within 200 bytes), with forward
// slashes and a closing slash; false when the request holds no such text.
bool block_directory(const uint8_t* block, size_t size, std::string* dir) {
  if (size <= kDirectoryOffset) return false;
  const size_t room = std::min(size - kDirectoryOffset, kDirectoryRoom);
  const char* text = reinterpret_cast<const char*>(block + kDirectoryOffset);
  const size_t n = strnlen(text, room);
  if (n == room || n == 0) return false;
  *dir = std::string(text, n);
  std::replace(dir->begin(), dir->end(), '\\', '/');
  if (dir->back() != '/') *dir += '/';
  return true;
}

// The running version of database d in the open management database: its lists, its directory
// and its newest backup.
struct RunningVersion {
  netdb::Address address = 0;
  dbm_db_version_image image{};
  std::string dir;  // W/VERSION/db + tag/
  std::vector<std::string> files;
  std::vector<std::string> records;
  bool has_backup = false;
  dbm_db_backup_image newest{};
};

std::vector<std::string> version_records(netdb::Address version, netdb::Task& dbm) {
  std::vector<std::string> names;
  if (dbm.make_current(version) != 0 || dbm.set_owner_from_current(DBM__S00405_DB_RECORDS) != 0) return names;
  for (int s = dbm.first_member(DBM__S00405_DB_RECORDS); s == 0; s = dbm.next_member(DBM__S00405_DB_RECORDS)) {
    dbm_db_record_image image{};
    if (dbm.read_record(&image) == 0) names.push_back(text_of(image.record_name));
  }
  return names;
}

bool find_running_version(netdb::Task& dbm, int d, RunningVersion* v) {
  if (recstore__find_supported_db(dbm, d) != 0 || dbm.find_owner(DBM__S00401_RUNNING_VERSION) != 0 ||
      dbm.current_address(&v->address) != 0 || dbm.read_record(&v->image) != 0)
    return false;
  v->dir = recstore__version_dir(text_of(v->image.version).c_str(), text_of(v->image.db_path).c_str()) + "/";
  v->files = recstore__version_files(v->address, dbm);
  v->records = version_records(v->address, dbm);
  v->has_backup = dbm.make_current(v->address) == 0 && dbm.set_owner_from_current(DBM__S00403_DB_BACKUP) == 0 &&
                  dbm.last_member(DBM__S00403_DB_BACKUP) == 0 && dbm.read_record(&v->newest) == 0;
  return !v->files.empty() && !v->records.empty();
}

std::string transfer_dir() { return std::string(recstore__working_path()) + "/transfer/"; }

// The file info of database d's running version, as this engine writes it.
recstore_file_info file_info_of(int d, const RunningVersion& v) {
  recstore_file_info info;
  info.database_name = recstore__db_name(d);
  info.database_number = static_cast<uint8_t>(v.image.db_id);
  info.sw_version = recstore__sw_version_name();
  info.version_name = recstore__db_version_name(d);
  info.dictionary = info.database_name + ".dbd";
  info.collation = kCollation;
  info.import_spec = info.database_name + ".imp";
  info.files = v.files;
  info.records = v.records;
  return info;
}

// Whether a file info may steer this engine's copies, removals and utilities: it names database
// d of this engine's schema version and only the file names of d's own lists. Status 0, 16 (another
// database), 19 (another schema version) or 13 (a name that is not one of the database's own).
uint32_t check_file_info(const recstore_file_info& info, int d, const RunningVersion& v) {
  if (info.database_number != static_cast<uint8_t>(d)) return RECSTORE_ADMIN_WRONG_DATABASE;
  if (recstore__version_of_name(info.version_name) != recstore__db_version_id(d)) return RECSTORE_ADMIN_SCHEMA_DIFFERS;
  const recstore_file_info own = file_info_of(d, v);
  if (info.database_name != own.database_name || info.dictionary != own.dictionary ||
      info.collation != own.collation || info.import_spec != own.import_spec)
    return RECSTORE_ADMIN_FAILED;
  // Exactly the version's lists, each name once (an entry may stand anywhere in its list).
  auto same_names = [](std::vector<std::string> a, std::vector<std::string> b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b && std::adjacent_find(a.begin(), a.end()) == a.end();
  };
  if (!same_names(info.files, own.files) || !same_names(info.records, own.records)) return RECSTORE_ADMIN_FAILED;
  return RECSTORE_ADMIN_OK;
}

void remove_record_files(const std::string& dir, const std::vector<std::string>& records) {
  for (const std::string& name : records) ::unlink((dir + name).c_str());
}

// Stale journals beside data files would be played back by the next open of those files.
void remove_journals(const std::string& dir, const std::vector<std::string>& files) {
  for (const std::string& name : files) ::unlink((dir + name + "-journal").c_str());
}

// Copies each named file from one directory to another; a missing or failed one ends the copy.
bool copy_named(const std::string& from, const std::string& to, const std::vector<std::string>& names) {
  for (const std::string& name : names)
    if (recstore__copy_file(from + name, to + name, nullptr, RECSTORE_COPY_LIMIT) < 0) return false;
  return true;
}

// Runs a utility in the transfer directory; true when it ran and reported success.
bool run_utility(const char* program, const std::vector<std::string>& args, const std::string& dir) {
  const std::string path = recstore__utility_path(program);
  if (path.empty()) {
    std::fprintf(stderr, "recstore: the database utility %s was not found\n", program);
    return false;
  }
  platform::ProcessResult r = platform::run_process(path, args, dir);
  if (!r.started) std::fprintf(stderr, "recstore: %s could not be started: %s\n", program, r.error.c_str());
  return r.started && r.exit_code == 0;
}

// Puts the files of database d's newest backup, its dictionaries and the file info into T.
uint32_t stage_export(int d, const std::string& t, RunningVersion* v) {
  netdb::Task& dbm = recstore__dbm_task();
  uint32_t status = RECSTORE_ADMIN_FAILED;
  if (recstore__dbm_open(dbm) == 0 && find_running_version(dbm, d, v) && v->has_backup) {
    long budget = RECSTORE_COPY_LIMIT;
    const std::string backup = v->dir.substr(0, v->dir.size() - 1) + text_of(v->newest.backup_path) + "/";
    const recstore_file_info info = file_info_of(d, *v);
    if (recstore__copy_version_files(backup, t, d, &budget, dbm) == 0 &&
        copy_named(v->dir, t, {info.dictionary, info.collation, info.import_spec}) &&
        recstore__write_file_info(info, t) == 0) {
      remove_journals(t, v->files);
      status = RECSTORE_ADMIN_OK;
    }
  }
  recstore__dbm_close(dbm);
  return status;
}

// Copies the record text files and then the file info from one directory to another. Every
// record file must be there: a missing one would lose a record type.
uint32_t copy_record_files(const std::string& from, const std::string& to, const std::vector<std::string>& records) {
  for (const std::string& name : records) {
    if (recstore__copy_file(from + name, to + name, nullptr, RECSTORE_COPY_LIMIT) < 0) {
      std::fprintf(stderr, "recstore: record file %s%s is missing or cannot be copied\n", from.c_str(), name.c_str());
      return RECSTORE_ADMIN_FAILED;
    }
  }
  return recstore__copy_file(from + RECSTORE_FILE_INFO, to + RECSTORE_FILE_INFO, nullptr, RECSTORE_COPY_LIMIT) < 0
             ? RECSTORE_ADMIN_FAILED
             : RECSTORE_ADMIN_OK;
}

// New, empty data and key files of database `name` in T, then the import utility over them.
uint32_t build_import(const recstore_file_info& info, const RunningVersion& v, const std::string& t) {
  if (!copy_named(v.dir, t, {info.dictionary, info.import_spec, info.collation})) return RECSTORE_ADMIN_FAILED;
  for (const std::string& name : v.files) ::unlink((t + name).c_str());
  remove_journals(t, v.files);
  {
    netdb::Task task;
    task.set_dictionary_dir(t);
    task.set_data_dir(t);
    task.set_work_dir(t);
    if (task.open(info.database_name, "o") != 0 || task.initialize() != 0 || task.close() != 0)
      return RECSTORE_ADMIN_FAILED;
  }
  return run_utility("dbimp", {info.import_spec}, t) ? RECSTORE_ADMIN_OK : RECSTORE_ADMIN_FAILED;
}

// Puts the imported files into a new backup of the running version and selects the version, so
// that the next instance start runs on them.
uint32_t install_import(int d, const std::string& t) {
  netdb::Task& dbm = recstore__dbm_task();
  RunningVersion v;
  netdb::Address s = 0;
  if (recstore__dbm_open(dbm) != 0 || recstore__find_supported_db(dbm, d, &s) != 0 ||
      !find_running_version(dbm, d, &v)) {
    recstore__dbm_close(dbm);
    return RECSTORE_ADMIN_FAILED;
  }
  // The files go into a new backup first; only when all of them are there does the version
  // count the backup and become selected.
  uint32_t status = RECSTORE_ADMIN_FAILED;
  dbm.make_current(v.address);
  dbm.set_owner_from_current(DBM__S00403_DB_BACKUP);
  dbm_db_backup_image created{};
  if (!recstore__create_backup(RECSTORE_BACKUP_IMPORT, v.image, v.has_backup ? &v.newest : nullptr, dbm).empty() &&
      dbm.last_member(DBM__S00403_DB_BACKUP) == 0 && dbm.read_record(&created) == 0) {
    const std::string backup = v.dir.substr(0, v.dir.size() - 1) + text_of(created.backup_path) + "/";
    long budget = recstore__import_budget();
    if (recstore__copy_version_files(t, backup, d, &budget, dbm) != 0)
      status = budget == 0 ? RECSTORE_ADMIN_IMPORT_TOO_LARGE : RECSTORE_ADMIN_FAILED;
    else if (dbm.make_current(v.address) == 0 && dbm.write_record(&v.image) == 0 &&
             dbm.set_owner_from_current(DBM__S00402_SELECTED_VERSION) == 0 && dbm.make_current(s) == 0 &&
             (dbm.is_member(DBM__S00402_SELECTED_VERSION) == 0 || dbm.connect(DBM__S00402_SELECTED_VERSION) == 0))
      status = RECSTORE_ADMIN_OK;
  }
  recstore__dbm_close(dbm);
  return status;
}

// The served database a command block names: its number when it is a served configuration
// database, else -1.
int block_database(const uint8_t* answer) {
  const int32_t d = static_cast<int32_t>(platform::get_u32(answer, 4));
  return d >= 1 && d < RECSTORE_DATABASES ? d : -1;
}

}  // namespace

// ---- File info ----------------------------------------------------------------------------------

uint32_t recstore__version_of_name(const std::string& name) {
  uint32_t number = 0;
  uint32_t weight = 1;
  for (size_t i = name.size(); i > 2 && weight <= 100000; --i, weight *= 10)
    number += static_cast<uint32_t>(name[i - 1] - '0') * weight;
  return number;
}

int recstore__write_file_info(const recstore_file_info& info, const std::string& dir) {
  if (info.files.size() > 255 || info.records.size() > 255) return -1;
  std::string bytes(kHead + kFileEntry * info.files.size() + kRecordEntry * info.records.size(), '\0');
  auto put = [&](size_t offset, size_t room, const std::string& text) {
    if (text.size() >= room) return false;
    std::memcpy(&bytes[offset], text.data(), text.size());
    return true;
  };
  bool ok = put(0, 15, info.database_name) && put(16, 12, info.sw_version) && put(28, 12, info.version_name) &&
            put(40, 12, info.dictionary) && put(52, 12, info.collation) && put(64, 15, info.import_spec);
  bytes[15] = static_cast<char>(info.database_number);
  bytes[79] = static_cast<char>(info.files.size());
  bytes[83] = static_cast<char>(info.records.size());
  size_t at = kHead;
  for (const std::string& name : info.files) ok = put(at, kFileNameRoom, name) && ok, at += kFileEntry;
  for (const std::string& name : info.records) ok = put(at, kRecordEntry, name) && ok, at += kRecordEntry;
  if (!ok) return -1;
  // Written beside its place and renamed, so that a reader never sees half of it.
  const std::string path = dir + RECSTORE_FILE_INFO;
  const std::string temporary = path + ".new";
  {
    if (const int made = platform::open_private_file(temporary, O_WRONLY | O_TRUNC); made >= 0) ::close(made);
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      ::unlink(temporary.c_str());
      return -1;
    }
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return -1;
  }
  return 0;
}

int recstore__read_file_info(const std::string& dir, recstore_file_info* info) {
  std::ifstream in(dir + RECSTORE_FILE_INFO, std::ios::binary);
  if (!in) return -1;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || bytes.size() < kHead) return -1;
  bool ok = true;
  auto get = [&](size_t offset, size_t room) {
    const size_t n = strnlen(bytes.data() + offset, room);
    if (n == room) ok = false;
    return std::string(bytes.data() + offset, n);
  };
  info->database_name = get(0, 15);
  info->database_number = static_cast<uint8_t>(bytes[15]);
  info->sw_version = get(16, 12);
  info->version_name = get(28, 12);
  info->dictionary = get(40, 12);
  info->collation = get(52, 12);
  info->import_spec = get(64, 15);
  const size_t files = static_cast<uint8_t>(bytes[79]);
  const size_t records = static_cast<uint8_t>(bytes[83]);
  if (bytes.size() != kHead + kFileEntry * files + kRecordEntry * records) return -2;
  info->files.clear();
  info->records.clear();
  size_t at = kHead;
  for (size_t i = 0; i < files; ++i, at += kFileEntry) info->files.push_back(get(at, kFileNameRoom));
  for (size_t i = 0; i < records; ++i, at += kRecordEntry) info->records.push_back(get(at, kRecordEntry));
  return ok ? 0 : -2;
}

std::string recstore__utility_path(const char* program) {
  std::vector<std::string> dirs;
  const char* configured = std::getenv(RECSTORE_UTILITY_DIR_VARIABLE);
  if (configured && *configured) {
    dirs.push_back(configured);
  } else {
    Dl_info where{};
    if (::dladdr(reinterpret_cast<void*>(&recstore__utility_path), &where) != 0 && where.dli_fname) {
      std::string library = where.dli_fname;
      const size_t slash = library.rfind('/');
      const std::string dir = slash == std::string::npos ? std::string(".") : library.substr(0, slash);
      dirs.push_back(dir + "/../bin");
      dirs.push_back(dir);
    }
  }
  for (const std::string& dir : dirs) {
    const std::string path = dir + "/" + program;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0) return path;
  }
  return std::string();
}

// ---- Commands -----------------------------------------------------------------------------------

// The checks export and import share before they touch anything: an undamaged engine with a
// working path, a served database number, an existing directory named by the block, and the
// management database's in-use check. Returns RECSTORE_ADMIN_OK with the database number and the
// directory, else the status to answer.
static uint32_t admit_transfer(const uint8_t* block, size_t size, const uint8_t* answer, int* database, std::string* dir) {
  if (recstore__db_damaged() || recstore__working_path()[0] == '\0') return RECSTORE_ADMIN_FAILED;
  *database = block_database(answer);
  if (*database < 0) return RECSTORE_ADMIN_WRONG_DATABASE;
  if (!block_directory(block, size, dir) || !is_directory(*dir)) return RECSTORE_ADMIN_DIRECTORY_MISSING;
  if (recstore__dbm_check_in_use() != 0) return RECSTORE_ADMIN_FAILED;
  return RECSTORE_ADMIN_OK;
}

uint8_t* recstore__cmd_export(const uint8_t* block, size_t size, uint32_t* answer_length) {
  *answer_length = RECSTORE_ADMIN_ANSWER_LENGTH;
  uint8_t* answer = recstore__admin_answer(block, size, kExportBlock);
  if (!answer) return nullptr;
  int d = -1;
  std::string target;
  if (uint32_t refused = admit_transfer(block, size, answer, &d, &target); refused != RECSTORE_ADMIN_OK) {
    set_status(answer, refused);
    return answer;
  }
  const std::string t = transfer_dir();
  platform::make_private_subdir(t);
  RunningVersion v;
  uint32_t status = stage_export(d, t, &v);
  if (status == RECSTORE_ADMIN_OK) {
    remove_record_files(t, v.records);
    if (!run_utility("dbexp", {"-r", "-m", "-o", recstore__db_name(d)}, t)) status = RECSTORE_ADMIN_FAILED;
  }
  if (status == RECSTORE_ADMIN_OK) status = copy_record_files(t, target, v.records);
  remove_record_files(t, v.records);
  if (status == RECSTORE_ADMIN_OK && recstore__dbm_release() != 0) status = RECSTORE_ADMIN_FAILED;
  set_status(answer, status);
  return answer;
}

uint8_t* recstore__import(const uint8_t* block, size_t size, netdb::Task& dbm, uint32_t* answer_length) {
  *answer_length = RECSTORE_ADMIN_ANSWER_LENGTH;
  uint8_t* answer = recstore__admin_answer(block, size, kLoadBlock);
  if (!answer) return nullptr;
  int d = -1;
  std::string source;
  if (uint32_t refused = admit_transfer(block, size, answer, &d, &source); refused != RECSTORE_ADMIN_OK) {
    set_status(answer, refused);
    return answer;
  }

  // The source's file info is checked against the running version's own lists before any of its
  // names is used.
  RunningVersion v;
  recstore_file_info info;
  uint32_t status = RECSTORE_ADMIN_FAILED;
  if (recstore__dbm_open(dbm) == 0 && find_running_version(dbm, d, &v)) {
    const int read = recstore__read_file_info(source, &info);
    status = read == -1 ? RECSTORE_ADMIN_WRONG_DATABASE
                        : read == -2 ? (info.database_number != static_cast<uint8_t>(d) ? RECSTORE_ADMIN_WRONG_DATABASE
                                                                                       : RECSTORE_ADMIN_FAILED)
                                     : check_file_info(info, d, v);
  }
  recstore__dbm_close(dbm);

  const std::string t = transfer_dir();
  if (status == RECSTORE_ADMIN_OK) {
    platform::make_private_subdir(t);
    remove_record_files(t, v.records);
    status = copy_record_files(source, t, v.records);
  }
  if (status == RECSTORE_ADMIN_OK) status = build_import(info, v, t);
  if (status == RECSTORE_ADMIN_OK) status = install_import(d, t);
  if (!v.records.empty()) remove_record_files(t, v.records);
  if (status == RECSTORE_ADMIN_OK && recstore__dbm_release() != 0) status = RECSTORE_ADMIN_FAILED;
  set_status(answer, status);
  return answer;
}
