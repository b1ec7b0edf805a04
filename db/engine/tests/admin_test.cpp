// The engine's administration: working tree, management database, versions and backups, the
// instance start and the administration commands, driven through the message entry point.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sqlite3.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "admin.h"
#include "admin_test_support.h"
#include "dbv/recaccess.h"
#include "recstore/recstore.h"
#include "dbx_schema.h"
#include "netdb/dictionary.h"
#include "platform/bytes.h"
#include "platform/eventlog.h"
#include "platform/eventlog_test_support.h"
#include "platform/paths.h"
#include "recstore/recstore.h"
#include "recstore/test_support.h"
#include "testing/bounded_wait.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool exists(const std::string& path) { return fs::exists(path); }

void reset_engine() {
  recstore__reset_admin_for_tests();
  recstore__reset_for_tests();
}

// Sends one administration command through the engine's message entry point; returns the
// answer block (the status in word 0), empty when the engine answered nothing.
std::vector<uint8_t> send(uint32_t command, const std::vector<uint8_t>& block, uint32_t process = 4711,
                          uint32_t database = 1) {
  auto* m = static_cast<uint8_t*>(std::calloc(1, RECSTORE_MESSAGE_HEAD + block.size()));
  platform::put_u32(m, 0, command);
  dbv_client_t client{};
  client.process_id = process;
  client.database_number = database;
  std::memcpy(m + 4, &client, sizeof client);
  std::memcpy(m + RECSTORE_MESSAGE_HEAD, block.data(), block.size());
  auto* answer = static_cast<uint8_t*>(recstore__win32_interface(m));
  if (!answer) return {};
  std::vector<uint8_t> out(answer + RECSTORE_MESSAGE_HEAD, answer + RECSTORE_MESSAGE_HEAD + 400);
  std::free(answer);
  return out;
}

uint32_t word(const std::vector<uint8_t>& answer, size_t i) { return platform::get_u32(answer.data(), 4 * i); }

std::vector<uint8_t> path_block(const std::string& path, uint32_t database = 0) {
  std::vector<uint8_t> block(360, 0);
  platform::put_u32(block.data(), 4, database);
  std::memcpy(block.data() + 208, path.data(), path.size() < 151 ? path.size() : 151);
  return block;
}

uint32_t open_engine(const std::string& w) { return word(send(RECSTORE_CMD_OPEN, path_block(w)), 0); }
uint32_t close_engine() { return word(send(RECSTORE_CMD_CLOSE, std::vector<uint8_t>(12, 0)), 0); }
uint32_t load_engine(const std::string& w) { return word(send(RECSTORE_CMD_LOAD, path_block(w, 1)), 0); }
uint32_t dump(uint32_t database) {
  std::vector<uint8_t> block(12, 0);
  platform::put_u32(block.data(), 4, database);
  return word(send(RECSTORE_CMD_DUMP, block), 0);
}
std::vector<uint8_t> versions() { return send(RECSTORE_CMD_VERSION_LIST, std::vector<uint8_t>(20, 0)); }

// Records in the configuration database, written and read on the engine's own task context.
netdb::Task& dbx() { return *recstore__instance(1)->connections[1].task; }

int add_record(int32_t id) {
  int32_t image[2] = {id, 0};
  return dbx().create_record(DB__R00000_NOTIFY_INSTANCE, image);
}

bool has_record(int32_t id) { return dbx().key_find(DB__A00000_PROCESS_ID, &id) == 0; }

class Admin : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_engine();
    base_ = platform::make_temp_dir("admin-");
    w_ = base_ + "/w";
    fs::create_directory(w_);
  }
  void TearDown() override {
    close_engine();
    reset_engine();
    platform::remove_tree(base_);
  }

  std::string run_dir() const { return w_ + "/recstore/dbx/run/"; }
  std::string backup(int n) const {
    char name[16];
    std::snprintf(name, sizeof name, "/b%07d/", n);
    return w_ + "/db021003/dbx" + name;
  }

  // The newest backup directory of the served database (the highest name).
  std::string newest_backup() const {
    std::string newest;
    for (const auto& f : fs::directory_iterator(w_ + "/db021003/dbx"))
      if (f.path().filename().string()[0] == 'b') newest = std::max(newest, f.path().string());
    return newest + "/";
  }
  // Another writer, outside the engine, adds record `id` to the closed engine's run files.
  void another_writer_adds_record(int32_t id) {
    netdb::Task other;
    other.set_dictionary_dir(run_dir());
    other.set_data_dir(run_dir());
    ASSERT_EQ(other.open("dbx", "o"), 0);
    int32_t image[2] = {id, 0};
    ASSERT_EQ(other.create_record(DB__R00000_NOTIFY_INSTANCE, image), 0);
    other.close();
  }

  // Inspects the management database of the closed engine on a task of its own.
  template <typename F>
  void with_dbm(F f) {
    netdb::Task task;
    std::string dir = w_ + "/recstore/dbm/run/";
    task.set_dictionary_dir(dir);
    task.set_data_dir(dir);
    ASSERT_EQ(task.open("dbm", "o"), 0);
    f(task);
    task.close();
  }

  // Whether the backup in `dir` holds record `id`: its files are copied beside the dictionary
  // into a scratch directory and opened there.
  bool backup_has_record(const std::string& dir, int32_t id) {
    std::string scratch = base_ + "/scratch/";
    platform::remove_tree(scratch);
    fs::create_directories(scratch);
    fs::copy_file(dir + "../../dbx/dbx.dbd", scratch + "dbx.dbd");
    fs::copy_file(dir + "dbx.d01", scratch + "dbx.d01");
    fs::copy_file(dir + "dbx.k01", scratch + "dbx.k01");
    netdb::Task check;
    check.set_dictionary_dir(scratch);
    check.set_data_dir(scratch);
    if (check.open("dbx", "o") != 0) return false;
    bool found = check.key_find(DB__A00000_PROCESS_ID, &id) == 0;
    check.close();
    return found;
  }

  std::string base_;
  std::string w_;
};

// ---- File copies ----------------------------------------------------------------------------

TEST_F(Admin, CopyFileCountsBlocksAndRefusesWhatItCannotCopyWhole) {
  struct Case {
    size_t size;
    long limit;
    long result;
    bool installed;
  } cases[] = {
      {0, 65535, 0, true},        {4096, 65535, 1, true}, {4097, 65535, 2, true},
      {5 * 4096, 2, 3, false},  // over the limit: counted, never installed
      {2 * 4096, 2, 2, true},
  };
  for (const Case& c : cases) {
    std::string src = base_ + "/src";
    std::string dst = base_ + "/dst";
    write_file(src, std::string(c.size, 'a'));
    write_file(dst, "old");
    int opened = -1;
    EXPECT_EQ(recstore__copy_file(src, dst, &opened, c.limit), c.result) << c.size;
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(read_file(dst), c.installed ? std::string(c.size, 'a') : "old") << c.size;
  }
  int opened = -1;
  EXPECT_EQ(recstore__copy_file(base_ + "/missing", base_ + "/dst", &opened, 10), -1);
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(recstore__copy_file(base_ + "/src", base_ + "/no/such/dir/dst", &opened, 10), -1);
  EXPECT_EQ(opened, 1);
}

TEST_F(Admin, CopyFileFaultsReportAnErrorAndKeepTheDestination) {
  std::string src = base_ + "/src";
  std::string dst = base_ + "/dst";
  write_file(src, std::string(3 * 4096 + 10, 'n'));
  // A real read error: the source is a directory.
  write_file(dst, "old");
  EXPECT_EQ(recstore__copy_file(w_, dst, nullptr, 65535), -1);
  EXPECT_EQ(read_file(dst), "old");
  for (recstore_copy_fault fault : {RECSTORE_COPY_FAULT_READ, RECSTORE_COPY_FAULT_SHORT_WRITE}) {
    recstore__set_copy_fault_for_tests(fault, 2);
    EXPECT_EQ(recstore__copy_file(src, dst, nullptr, 65535), -1) << fault;
    EXPECT_EQ(read_file(dst), "old") << fault;
  }
  recstore__set_copy_fault_for_tests(RECSTORE_COPY_FAULT_NONE, 0);
  // Nothing half-written is left beside the destination.
  size_t entries = 0;
  for (auto& e : fs::directory_iterator(base_)) entries += e.path().filename().string().rfind("dst", 0) == 0;
  EXPECT_EQ(entries, 1u);
}

TEST_F(Admin, FileSetIsCopiedAllOrNothing) {
  std::string from = base_ + "/from/";
  std::string to = base_ + "/to/";
  fs::create_directories(from);
  fs::create_directories(to);
  write_file(from + "a", "new a");
  write_file(to + "a", "old a");
  write_file(to + "a-journal", "stale");
  EXPECT_EQ(recstore__copy_file_set(from, to, {"a", "b"}), -1);  // b is missing
  EXPECT_EQ(read_file(to + "a"), "old a");
  write_file(from + "b", "new b");
  EXPECT_EQ(recstore__copy_file_set(from, to, {"a", "b"}), 0);
  EXPECT_EQ(read_file(to + "a"), "new a");
  EXPECT_EQ(read_file(to + "b"), "new b");
  EXPECT_FALSE(exists(to + "a-journal"));

  // A set already holding the same bytes is left in place (no new files); one changed byte of
  // the same size, or a journal beside a file, makes it copy again.
  struct stat before{}, after{};
  ::stat((to + "a").c_str(), &before);
  EXPECT_EQ(recstore__copy_file_set(from, to, {"a", "b"}), 0);
  ::stat((to + "a").c_str(), &after);
  EXPECT_EQ(before.st_ino, after.st_ino);
  write_file(from + "b", "nEw b");
  EXPECT_FALSE(recstore__same_file_set(from, to, {"a", "b"}));
  EXPECT_EQ(recstore__copy_file_set(from, to, {"a", "b"}), 0);
  EXPECT_EQ(read_file(to + "b"), "nEw b");
  EXPECT_TRUE(recstore__same_file_set(from, to, {"a", "b"}));
  // Only the changed file was copied: the unchanged one is still the same file.
  ::stat((to + "a").c_str(), &after);
  EXPECT_EQ(before.st_ino, after.st_ino);
  write_file(to + "b-journal", "hot");
  EXPECT_FALSE(recstore__same_file_set(from, to, {"a", "b"}));
}

// Two files are the same when they hold the same bytes, whatever their sizes in pages: files of
// several pages and of part of one, empty ones, a file missing or beside a journal, and files
// the kernel reports as empty that still read bytes (compared by reading).
TEST_F(Admin, SameFileComparesEveryByte) {
  const std::string big(3 * 1024 * 1024 + 123, 'x');
  std::string last_differs = big, first_differs = big;
  last_differs.back() = 'y';
  first_differs.front() = 'y';
  struct Case {
    const char* what;
    std::string a, b;
    bool same;
  } cases[] = {
      {"equal pages", big, big, true},
      {"the last byte differs", big, last_differs, false},
      {"the first byte differs", big, first_differs, false},
      {"one byte longer", big, big + "x", false},
      {"a prefix", "abc", "ab", false},
      {"equal, within a page", "abc", "abc", true},
      {"both empty", "", "", true},
      {"one empty", "", "a", false},
  };
  const std::string a = base_ + "/same-a", b = base_ + "/same-b";
  for (const Case& c : cases) {
    write_file(a, c.a);
    write_file(b, c.b);
    EXPECT_EQ(recstore__same_file(a, b), c.same) << c.what;
    EXPECT_EQ(recstore__same_file(b, a), c.same) << c.what << ", turned round";
  }
  write_file(a, "abc");
  write_file(b, "abc");
  write_file(b + "-journal", "hot");
  EXPECT_FALSE(recstore__same_file(a, b)) << "a journal beside one";
  EXPECT_FALSE(recstore__same_file(b, a)) << "a journal beside one";
  ::unlink((b + "-journal").c_str());
  EXPECT_TRUE(recstore__same_file(a, b));
  EXPECT_FALSE(recstore__same_file(a, base_ + "/none")) << "a missing file";
  EXPECT_FALSE(recstore__same_file(base_ + "/none", a)) << "a missing file";
  EXPECT_FALSE(recstore__same_file(base_, base_)) << "a directory";
  EXPECT_TRUE(recstore__same_file("/proc/self/cmdline", "/proc/self/cmdline"));
  EXPECT_FALSE(recstore__same_file("/proc/self/cmdline", "/proc/self/environ"));
}

TEST_F(Admin, BackupNames) {
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {{"/b0000000", "/b0000001"}, {"/b0000001", "/b0000002"}, {"/b0000009", "/b0000010"},
               {"/b0099999", "/b0100000"}, {"/b0999999", "/b0000000"}};
  for (const Case& c : cases) {
    char name[10];
    std::strcpy(name, c.before);
    recstore__next_backup_name(name);
    EXPECT_STREQ(name, c.after);
  }
}

TEST_F(Admin, VersionFilesAreCopiedWithinABlockBudget) {
  ASSERT_EQ(open_engine(w_), 0u);
  std::string from = base_ + "/from/";
  std::string to = base_ + "/to/";
  fs::create_directories(from);
  fs::create_directories(to);
  write_file(from + "dbx.d01", std::string(1500 * 4096, 'd'));
  write_file(from + "dbx.k01", std::string(600 * 4096, 'k'));
  netdb::Task& dbm = recstore__dbm_task();
  ASSERT_EQ(recstore__dbm_open(dbm), 0);
  long budget = 2000;
  EXPECT_EQ(recstore__copy_version_files(from, to, 1, &budget, dbm), -1);
  EXPECT_EQ(budget, 0);
  EXPECT_EQ(fs::file_size(to + "dbx.d01"), 1500u * 4096);
  EXPECT_FALSE(exists(to + "dbx.k01"));  // over the budget: not installed
  budget = 2101;
  EXPECT_EQ(recstore__copy_version_files(from, to, 1, &budget, dbm), 0);
  EXPECT_EQ(budget, 1);
  EXPECT_EQ(fs::file_size(to + "dbx.k01"), 600u * 4096);
  recstore__dbm_close(dbm);
}

// ---- Open, close, versions ------------------------------------------------------------------

TEST_F(Admin, FirstOpenBuildsTheTreeAndAUsableDatabase) {
  ASSERT_EQ(open_engine(w_), 0u);
  for (const char* dir : {"/transfer", "/prot", "/recstore/dbm/run", "/db000001/dbm", "/recstore/dbx/wait",
                          "/recstore/dbx/run", "/db021003/dbx"})
    EXPECT_TRUE(fs::is_directory(w_ + dir)) << dir;
  for (const char* file : {"dbm.dbd", "vista.ctb", "dbwork.dbd"}) {
    EXPECT_TRUE(exists(w_ + "/recstore/dbm/run/" + file)) << file;
    EXPECT_TRUE(exists(w_ + "/db000001/dbm/" + file)) << file;
  }
  for (const char* file : {"dbx.dbd", "dbx.imp", "vista.ctb", "dbwork.dbd"})
    EXPECT_TRUE(exists(w_ + "/db021003/dbx/" + file)) << file;
  // The saved copy of the management database matches the run copy; its marker is gone.
  EXPECT_EQ(read_file(w_ + "/recstore/dbm/run/dbm.d01"), read_file(w_ + "/db000001/dbm/dbm.d01"));
  EXPECT_FALSE(exists(w_ + "/recstore/dbm/run/dbmfiles_in_use"));
  EXPECT_TRUE(exists(run_dir() + "dbfiles_in_use"));
  // The first backup holds the new files, so that it can be restored from.
  EXPECT_TRUE(exists(backup(1) + "dbx.d01"));
  EXPECT_TRUE(exists(backup(1) + "dbx.k01"));

  ASSERT_TRUE(dbx().is_open());
  EXPECT_EQ(add_record(7), 0);
  EXPECT_TRUE(has_record(7));

  std::vector<uint8_t> v = versions();
  EXPECT_EQ(word(v, 0), 0u);
  EXPECT_EQ(word(v, 1), 21003u);
  EXPECT_EQ(word(v, 2), 2u);
  EXPECT_EQ(word(v, 3), 1u);
  EXPECT_EQ(word(v, 4), 21003u);

  EXPECT_EQ(close_engine(), 0u);
  EXPECT_FALSE(exists(run_dir() + "dbfiles_in_use"));
  with_dbm([](netdb::Task& t) {
    dbm_pair_key key{1, 0};
    dbm_supported_db_image s{};
    ASSERT_EQ(t.key_find(DBM__C00201_SUPPORTED_DB, &key), 0);
    t.read_record(&s);
    EXPECT_EQ(s.win32proc, 0);
    EXPECT_EQ(s.opened, 0);
    dbm_pair_key vkey{21003, 1};
    dbm_db_version_image v{};
    ASSERT_EQ(t.key_find(DBM__C00401_DB_VERSION, &vkey), 0);
    t.read_record(&v);
    EXPECT_STREQ(v.version, "db021003");
    EXPECT_STREQ(v.db_path, "/dbx");
    EXPECT_EQ(v.backup_counter, 1);
    EXPECT_EQ(v.no_of_files, 2);
    EXPECT_EQ(v.no_of_records, DBX_RECORD_COUNT);
  });
}

// The owner of an open instance is in the instance table (and the working path's lock); the
// owner record keeps the closed state, so that opening and closing write nothing.
TEST_F(Admin, OwnerIsInTheTableWhileOpenAndTheRecordStaysClosed) {
  ASSERT_EQ(open_engine(w_), 0u);
  ASSERT_EQ(close_engine(), 0u);
  ASSERT_EQ(open_engine(w_), 0u);
  EXPECT_EQ(recstore__connection(0)->owning_process, 4711u);
  EXPECT_EQ(recstore__connection(0)->opened, 1u);
  netdb::Task& dbm = recstore__dbm_task();
  ASSERT_EQ(recstore__dbm_open(dbm), 0);
  dbm_supported_db_image s{};
  ASSERT_EQ(recstore__find_supported_db(dbm, 0), 0);
  dbm.read_record(&s);
  recstore__dbm_close(dbm);
  EXPECT_EQ(s.win32proc, 0);
  EXPECT_EQ(s.opened, 0);
}

// The owner record in the management database's run files, written as `opened` by `process`
// (as an older engine or a killed one leaves it).
void set_owner_record(netdb::Task& dbm, int32_t process, int32_t opened) {
  dbm_supported_db_image s{};
  ASSERT_EQ(recstore__find_supported_db(dbm, 0), 0);
  ASSERT_EQ(dbm.read_record(&s), 0);
  s.win32proc = process;
  s.opened = opened;
  ASSERT_EQ(dbm.write_record(&s), 0);
}

// Whatever is made, written, moved or removed in a folder after the watch starts.
class FolderWatch {
 public:
  explicit FolderWatch(const std::vector<std::string>& folders) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (const std::string& folder : folders)
      if (inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_DELETE) >= 0) ++watched_;
  }
  ~FolderWatch() { ::close(fd_); }
  int watched() const { return watched_; }
  // The names changed so far, each once.
  std::vector<std::string> changed() {
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
      for (char* p = buffer; p < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(p);
        std::string name = event->len ? event->name : "";
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        p += sizeof(inotify_event) + event->len;
      }
    return names;
  }

 private:
  int fd_;
  int watched_ = 0;
};

// A close writes the owner record only where it does not hold the closed state, and saves the
// management database exactly then: a record left holding an owner is closed in the run copy
// and in the saved copy; a close that finds the record closed already writes nothing there.
TEST_F(Admin, ACloseSavesTheManagementDatabaseExactlyWhenItWroteTheOwnerRecord) {
  const std::string run = w_ + "/recstore/dbm/run/";
  const std::string saved = w_ + "/db000001/dbm/";
  ASSERT_EQ(open_engine(w_), 0u);
  ASSERT_EQ(close_engine(), 0u);
  with_dbm([](netdb::Task& t) { set_owner_record(t, 999, 1); });

  ASSERT_EQ(open_engine(w_), 0u);
  ASSERT_EQ(close_engine(), 0u);
  with_dbm([](netdb::Task& t) {
    dbm_supported_db_image s{};
    ASSERT_EQ(recstore__find_supported_db(t, 0), 0);
    ASSERT_EQ(t.read_record(&s), 0);
    EXPECT_EQ(s.win32proc, 0);
    EXPECT_EQ(s.opened, 0);
  });
  for (const char* file : {"dbm.d01", "dbm.k01"})
    EXPECT_TRUE(read_file(run + file) == read_file(saved + file)) << file << ": the closed owner was not saved";

  // The record held an owner when the instance started, and is closed (and saved) before the
  // close comes: the close has nothing to write and nothing to save.
  with_dbm([](netdb::Task& t) { set_owner_record(t, 999, 1); });
  ASSERT_EQ(open_engine(w_), 0u);
  netdb::Task& dbm = recstore__dbm_task();
  recstore__dbm_mark_in_use();
  ASSERT_EQ(recstore__dbm_open(dbm), 0);
  set_owner_record(dbm, 0, 0);
  recstore__dbm_close(dbm);
  ASSERT_EQ(recstore__dbm_release(), 0);
  FolderWatch watch({run, saved});
  ASSERT_EQ(watch.watched(), 2);
  ASSERT_EQ(close_engine(), 0u);
  EXPECT_EQ(watch.changed(), std::vector<std::string>{}) << "a close that committed nothing wrote there";
  for (const char* file : {"dbm.d01", "dbm.k01"}) EXPECT_TRUE(read_file(run + file) == read_file(saved + file)) << file;
}

// What an open and close that change nothing leave on disk: the management database, its saved
// copy, the configuration database and its backups as they were (same file, size and times), and
// the dictionaries not read again.
struct FileState {
  ino_t inode;
  off_t size;
  timespec modified;
  bool operator==(const FileState& o) const {
    return inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};

std::map<std::string, FileState> file_states(const std::string& root) {
  std::map<std::string, FileState> out;
  for (const auto& f : fs::recursive_directory_iterator(root)) {
    struct stat st;
    if (f.is_regular_file() && ::stat(f.path().c_str(), &st) == 0)
      out[f.path().string()] = FileState{st.st_ino, st.st_size, st.st_mtim};
  }
  return out;
}

int g_dictionary_reads = 0;

TEST_F(Admin, OpenAndCloseThatChangeNothingWriteNothing) {
  // The first open builds the tree; its close and one more session settle the backups.
  ASSERT_EQ(open_engine(w_), 0u);
  ASSERT_EQ(add_record(7), 0);
  ASSERT_EQ(close_engine(), 0u);
  ASSERT_EQ(open_engine(w_), 0u);
  ASSERT_EQ(close_engine(), 0u);
  const auto before = file_states(w_);
  g_dictionary_reads = 0;
  netdb::set_dictionary_read_counter_for_tests([](const std::string&) { ++g_dictionary_reads; });
  const uint64_t commits = netdb::commits_made();
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(open_engine(w_), 0u);
    EXPECT_TRUE(has_record(7));
    ASSERT_EQ(close_engine(), 0u);
  }
  netdb::set_dictionary_read_counter_for_tests(nullptr);
  EXPECT_EQ(g_dictionary_reads, 0);
  EXPECT_EQ(netdb::commits_made(), commits);
  const auto after = file_states(w_);
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [path, state] : before) {
    auto it = after.find(path);
    ASSERT_NE(it, after.end()) << path;
    EXPECT_TRUE(it->second == state) << path << " was written";
  }

  // A write still reaches the next start: a new backup, and the saved management database.
  ASSERT_EQ(open_engine(w_), 0u);
  ASSERT_EQ(add_record(8), 0);
  ASSERT_EQ(close_engine(), 0u);
  ASSERT_EQ(open_engine(w_), 0u);
  ASSERT_EQ(close_engine(), 0u);
  std::string newest;
  for (const auto& f : fs::directory_iterator(w_ + "/db021003/dbx"))
    if (f.path().filename().string()[0] == 'b') newest = std::max(newest, f.path().string());
  EXPECT_TRUE(backup_has_record(newest + "/", 8)) << newest;
}

// A start that found nothing to do is repeated from what it saw, without the management
// database, while none of the files it looked at changes; a change by another writer in between
// (of the run files, the management database or the newest backup) brings the full start back.
TEST_F(Admin, AStartThatFoundNothingToDoIsRepeatedUntilItsFilesChange) {
  auto settle = [&] {  // the first start after a write backs it up; the second finds nothing to do
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(open_engine(w_), 0u);
      ASSERT_EQ(close_engine(), 0u);
    }
  };
  ASSERT_EQ(open_engine(w_), 0u);
  ASSERT_EQ(add_record(7), 0);
  ASSERT_EQ(close_engine(), 0u);
  settle();
  uint64_t opens = recstore__dbm_use_count();
  ASSERT_EQ(open_engine(w_), 0u);
  EXPECT_TRUE(has_record(7));
  ASSERT_EQ(close_engine(), 0u);
  EXPECT_EQ(recstore__dbm_use_count(), opens) << "an unchanged tree needs no management database";

  struct Case {
    const char* what;
    std::function<void()> change;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"another writer adds a record to the run files",
       [&] { another_writer_adds_record(9); },
       [&] { EXPECT_TRUE(backup_has_record(newest_backup(), 9)); }},
      {"the management database notes a reinstated version",
       [&] {
         with_dbm([](netdb::Task& t) {
           dbm_supported_db_image s{};
           ASSERT_EQ(recstore__find_supported_db(t, 1), 0);
           ASSERT_EQ(t.read_record(&s), 0);
           s.revise_note = RECSTORE_NOTE_REINSTATED;
           ASSERT_EQ(t.write_record(&s), 0);
         });
       },
       [&] {
         with_dbm([](netdb::Task& t) {
           dbm_supported_db_image s{};
           ASSERT_EQ(recstore__find_supported_db(t, 1), 0);
           ASSERT_EQ(t.read_record(&s), 0);
           EXPECT_EQ(s.revise_note, RECSTORE_NOTE_NONE) << "the note is used up";
         });
       }},
      {"the newest backup loses a file",
       [&] { fs::remove(newest_backup() + "dbx.d01"); },
       [&] { EXPECT_TRUE(exists(newest_backup() + "dbx.d01")) << "a new backup is made"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    opens = recstore__dbm_use_count();
    ASSERT_EQ(open_engine(w_), 0u);
    EXPECT_TRUE(has_record(7));
    ASSERT_EQ(close_engine(), 0u);
    EXPECT_GT(recstore__dbm_use_count(), opens);
    c.check();
    settle();
  }
}

// The start of another process takes the last comparison of the run files with the newest
// backup while neither changed, without reading them; a change to either side, or a stamp that
// does not read right, brings the comparison back.
TEST_F(Admin, AnotherProcessReadsTheRunFilesOnlyWhenTheyOrTheBackupChanged) {
  static std::vector<std::string> compared_paths;
  compared_paths.clear();
  recstore__set_compare_hook_for_tests([](const std::string& a, const std::string&) { compared_paths.push_back(a); });
  struct Unhook {
    ~Unhook() { recstore__set_compare_hook_for_tests(nullptr); }
  } unhook;
  const std::string run = run_dir();
  auto run_files_compared = [&] {
    return std::count_if(compared_paths.begin(), compared_paths.end(),
                         [&](const std::string& p) { return p.rfind(run, 0) == 0; });
  };
  auto start_as_new_process = [&] {
    recstore__forget_starts();
    ASSERT_EQ(open_engine(w_), 0u);
    EXPECT_TRUE(has_record(7));
    ASSERT_EQ(close_engine(), 0u);
  };
  ASSERT_EQ(open_engine(w_), 0u);
  ASSERT_EQ(add_record(7), 0);
  ASSERT_EQ(close_engine(), 0u);
  start_as_new_process();  // backs the record up
  std::string backup = newest_backup();
  auto compared = run_files_compared();
  start_as_new_process();
  EXPECT_EQ(run_files_compared(), compared) << "unchanged files are not read again";
  EXPECT_EQ(newest_backup(), backup);

  struct Case {
    const char* what;
    std::function<void()> change;
    bool new_backup;  // the files differ from the backup afterwards
  };
  const Case cases[] = {
      {"another writer adds a record to the run files",
       [&] { another_writer_adds_record(9); },
       true},
      {"a byte of the newest backup is overwritten in place",
       [&] {
         const std::string file = newest_backup() + "dbx.d01";
         const int fd = ::open(file.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         const char byte = 0x5A;
         ASSERT_EQ(::pwrite(fd, &byte, 1, static_cast<off_t>(fs::file_size(file) - 1)), 1);
         ::close(fd);
       },
       true},
      {"the stamp is cut short",
       [&] {
         const std::string stamp = run + ".compared_with_backup";
         ASSERT_TRUE(exists(stamp));
         fs::resize_file(stamp, fs::file_size(stamp) / 2);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    backup = newest_backup();
    compared = run_files_compared();
    c.change();
    start_as_new_process();
    EXPECT_GT(run_files_compared(), compared) << "the files are compared again";
    EXPECT_EQ(newest_backup() != backup, c.new_backup);
    compared = run_files_compared();
    start_as_new_process();
    EXPECT_EQ(run_files_compared(), compared) << "the new comparison is kept";
  }
  EXPECT_TRUE(backup_has_record(newest_backup(), 9));
}

TEST_F(Admin, ThreeOpensKeepTheTwoNewestBackupsAndTheData) {
  ASSERT_EQ(open_engine(w_), 0u);
  ASSERT_EQ(add_record(1), 0);
  close_engine();
  ASSERT_EQ(open_engine(w_), 0u);
  EXPECT_TRUE(has_record(1));
  ASSERT_EQ(add_record(2), 0);
  close_engine();
  ASSERT_EQ(open_engine(w_), 0u);
  EXPECT_TRUE(has_record(1));
  EXPECT_TRUE(has_record(2));
  close_engine();
  // Files unchanged since the newest backup add no backup of the same state.
  ASSERT_EQ(open_engine(w_), 0u);
  close_engine();
  EXPECT_FALSE(exists(backup(1)));
  EXPECT_TRUE(exists(backup(2) + "dbx.d01"));
  EXPECT_TRUE(exists(backup(3) + "dbx.d01"));
  EXPECT_FALSE(exists(backup(4)));
  with_dbm([](netdb::Task& t) {
    dbm_pair_key key{21003, 1};
    ASSERT_EQ(t.key_find(DBM__C00401_DB_VERSION, &key), 0);
    int32_t counter = 0;
    t.read_field(DBM__A00401_BACKUP_COUNTER, &counter);
    EXPECT_EQ(counter, 3);
    long backups = 0;
    t.set_owner_from_current(DBM__S00403_DB_BACKUP);
    t.member_count(DBM__S00403_DB_BACKUP, &backups);
    EXPECT_EQ(backups, 2);
  });
}

// Every clean end leaves the saved copy of the management database as its run copy, byte for
// byte: after a write, after a delete in the served database, and after a start that removed an
// old backup's record.
TEST_F(Admin, EveryCleanEndLeavesTheSavedManagementDatabaseAsItsRunCopy) {
  auto same = [&](const char* step) {
    for (const char* file : {"dbm.d01", "dbm.k01"})
      EXPECT_TRUE(read_file(w_ + "/recstore/dbm/run/" + file) == read_file(w_ + "/db000001/dbm/" + file))
          << file << " after " << step;
  };
  ASSERT_EQ(open_engine(w_), 0u);
  ASSERT_EQ(add_record(1), 0);
  ASSERT_EQ(close_engine(), 0u);
  same("a write");
  for (int32_t id : {2, 3}) {
    ASSERT_EQ(open_engine(w_), 0u);
    ASSERT_EQ(add_record(id), 0);
    ASSERT_TRUE(has_record(id - 1));
    ASSERT_EQ(dbx().delete_record(), 0);
    ASSERT_EQ(close_engine(), 0u);
    same("a delete");
  }
  ASSERT_EQ(open_engine(w_), 0u);
  ASSERT_EQ(close_engine(), 0u);
  same("a start that pruned a backup");
  EXPECT_FALSE(exists(w_ + "/recstore/dbm/run/dbmfiles_in_use"));
}

TEST_F(Admin, OpenStatuses) {
  std::string file = base_ + "/plain-file";
  write_file(file, "x");
  EXPECT_EQ(open_engine(base_ + "/does-not-exist"), 17u);
  EXPECT_EQ(open_engine(file), 17u);
  EXPECT_EQ(recstore__connection(0)->opened, 0u);  // a refused open leaves the instance closed
  // A path that fills its field without an ending is refused, never read past.
  std::vector<uint8_t> unterminated(360, 'a');
  EXPECT_EQ(word(send(RECSTORE_CMD_OPEN, unterminated), 0), 17u);
  std::vector<uint8_t> short_block(100, 0);
  EXPECT_EQ(word(send(RECSTORE_CMD_OPEN, short_block), 0), 17u);

  ASSERT_EQ(open_engine(w_), 0u);
  std::string other = base_ + "/other";
  fs::create_directory(other);
  EXPECT_EQ(open_engine(other), 21u);
  EXPECT_EQ(std::string(recstore__working_path()), w_);
  EXPECT_FALSE(exists(other + "/recstore"));
  // Close answers 0 in any state.
  EXPECT_EQ(close_engine(), 0u);
  EXPECT_EQ(close_engine(), 0u);
}

TEST_F(Admin, VersionListFailsWithoutAManagementDatabase) {
  EXPECT_EQ(word(versions(), 0), 13u);
}

TEST_F(Admin, VersionListShowsADatabaseWithoutRunningVersion) {
  ASSERT_EQ(open_engine(w_), 0u);
  netdb::Task& dbm = recstore__dbm_task();
  ASSERT_EQ(recstore__dbm_open(dbm), 0);
  ASSERT_EQ(recstore__find_supported_db(dbm, 1), 0);
  ASSERT_EQ(dbm.set_member_from_current(DBM__S00401_RUNNING_VERSION), 0);
  ASSERT_EQ(dbm.disconnect(DBM__S00401_RUNNING_VERSION), 0);
  recstore__dbm_close(dbm);
  std::vector<uint8_t> v = versions();
  EXPECT_EQ(word(v, 0), 0u);
  EXPECT_EQ(word(v, 2), 1u);
  EXPECT_EQ(word(v, 3), 1u);
  EXPECT_EQ(word(v, 4), 255u);
}

// ---- Dump -----------------------------------------------------------------------------------

TEST_F(Admin, DumpSavesWhatWasCommittedIntoANewBackup) {
  EXPECT_EQ(dump(1), 0u);  // nothing open: nothing to save, nothing changed
  EXPECT_FALSE(exists(w_ + "/recstore"));

  ASSERT_EQ(open_engine(w_), 0u);
  ASSERT_EQ(add_record(11), 0);
  EXPECT_EQ(dump(1), 0u);
  EXPECT_TRUE(exists(backup(2) + "dbx.d01"));
  EXPECT_TRUE(exists(run_dir() + "dbfiles_in_use"));
  EXPECT_FALSE(exists(w_ + "/recstore/dbm/run/dbmfiles_in_use"));
  ASSERT_TRUE(dbx().is_open());  // the client carries on
  EXPECT_TRUE(has_record(11));

  EXPECT_TRUE(backup_has_record(backup(2), 11));

  EXPECT_EQ(dump(0), 16u);
  EXPECT_EQ(dump(9), 16u);
  recstore__set_db_damaged(true);
  EXPECT_EQ(dump(1), 13u);
  EXPECT_FALSE(exists(backup(3)));
}

// ---- Unclean ends -----------------------------------------------------------------------------

TEST_F(Admin, KilledOwnerRecoversFromTheNewestBackupAndALiveOwnerIsNeverRestoredOver) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    bool ok = open_engine(w_) == 0 && add_record(1) == 0 && dump(1) == 0 && add_record(2) == 0;
    char c = ok ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(2);
    for (;;) pause();  // killed here, with the database open
  }
  close(ready[1]);
  char c = 0;
  const bool told = testing_wait::read_within(ready[0], &c, 1);
  close(ready[0]);
  if (!told) testing_wait::kill_child(child);
  ASSERT_TRUE(told) << "the owner did not open the database and add its records within 20 s";
  ASSERT_EQ(c, 'y');

  // The owner is alive: its path is in use; nothing is restored over its files.
  std::string d01 = read_file(run_dir() + "dbx.d01");
  EXPECT_EQ(open_engine(w_), 21u);
  EXPECT_EQ(load_engine(w_), 21u);
  EXPECT_EQ(read_file(run_dir() + "dbx.d01"), d01);
  EXPECT_FALSE(exists(backup(3)));
  EXPECT_EQ(recstore__connection(0)->opened, 0u);

  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(exists(run_dir() + "dbfiles_in_use"));

  // The files passed their check: everything the killed owner finished is kept, and the start
  // backs the files up as after a clean end.
  ASSERT_EQ(open_engine(w_), 0u);
  EXPECT_TRUE(has_record(1));
  EXPECT_TRUE(has_record(2));
  close_engine();
  EXPECT_TRUE(backup_has_record(backup(3), 2));
}

TEST_F(Admin, DamagedRunFilesAfterAnUncleanEndComeBackFromTheBackupAndAreReported) {
  platform::eventlog::testing::use_memory_log();
  ASSERT_EQ(open_engine(w_), 0u);
  ASSERT_EQ(add_record(7), 0);
  close_engine();
  struct Case {
    const char* what;
    std::function<void()> damage;
  } cases[] = {
      {"garbage", [&] { write_file(run_dir() + "dbx.d01", std::string(8192, 'x')); }},
      {"page overwritten",
       [&] {
         // The store's second page overwritten: the database opens, its check fails.
         std::string bytes = read_file(run_dir() + "dbx.d01");
         ASSERT_GE(bytes.size(), 18u);
         const size_t page = size_t(uint8_t(bytes[16]) << 8 | uint8_t(bytes[17]));
         ASSERT_GE(bytes.size(), 2 * page);
         for (size_t i = page; i < 2 * page - 8; ++i) bytes[i] = char(0x5A);
         write_file(run_dir() + "dbx.d01", bytes);
       }},
      {"missing", [&] { fs::remove(run_dir() + "dbx.d01"); }},
      {"empty", [&] { write_file(run_dir() + "dbx.d01", ""); }},
      {"key file of another kind", [&] { write_file(run_dir() + "dbx.k01", std::string(4096, 'k')); }},
  };
  int32_t later = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(open_engine(w_), 0u);  // the newest backup holds record 7
    ASSERT_EQ(add_record(++later), 0);
    close_engine();
    c.damage();
    write_file(run_dir() + "dbfiles_in_use", "");
    ASSERT_EQ(open_engine(w_), 0u);
    EXPECT_TRUE(has_record(7));
    EXPECT_FALSE(has_record(later));  // written after the backup: gone with the damaged set
    close_engine();
  }
  std::vector<platform::eventlog::Event> events;
  ASSERT_TRUE(platform::eventlog::log().read_all(&events));
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].source, "recstore");
  EXPECT_EQ(events[0].id, RECSTORE_EVENT_RESTORED);
  EXPECT_EQ(events[0].texts.at(0), "dbx");
  EXPECT_EQ(events[1].texts.at(1), "dbx.d01");
  EXPECT_EQ(events[2].texts.at(1), "dbx.d01");
  EXPECT_NE(events[4].texts.at(1).find("dbx.k01"), std::string::npos);
  platform::eventlog::testing::reset_eventlog_state();
}

// A store damaged while the database was closed (no in-use marker: a kill between two uses): the
// open that fails checks it as after an unclean end and restores the newest backup that passes the
// check, the older one when the newest is damaged too; with none, the files stay as they were and
// the event and the report name the run folder and the backups tried.
TEST_F(Admin, ADamagedStoreWithoutTheMarkerComesBackFromTheNewestGoodBackup) {
  platform::eventlog::testing::use_memory_log();
  struct Case {
    const char* what;
    int damaged_backups;
    bool opens, has_5;
  };
  for (const Case& c : {Case{"newest good", 0, true, true}, Case{"newest damaged", 1, true, false},
                        Case{"none good", 2, false, false}}) {
    SCOPED_TRACE(c.what);
    close_engine();
    reset_engine();
    w_ = base_ + "/" + std::to_string(c.damaged_backups);
    fs::create_directory(w_);
    ASSERT_EQ(open_engine(w_), 0u);  // backup 1: the new, empty files
    ASSERT_EQ(add_record(5), 0);
    close_engine();
    ASSERT_EQ(open_engine(w_), 0u);  // backup 2 holds record 5
    ASSERT_EQ(add_record(6), 0);
    close_engine();
    ASSERT_FALSE(exists(run_dir() + "dbfiles_in_use"));
    write_file(run_dir() + "dbx.d01", std::string(8192, 'x'));
    for (int b = 2; b > 2 - c.damaged_backups; --b) write_file(backup(b) + "dbx.d01", std::string(8192, 'y'));
    char report[4096];
    recstore__recovery_report(report, sizeof report);  // earlier words forgotten
    EXPECT_EQ(open_engine(w_), c.opens ? 0u : 13u);
    recstore__recovery_report(report, sizeof report);
    const std::string words = report;
    if (c.opens) {
      EXPECT_EQ(has_record(5), c.has_5);
      EXPECT_FALSE(has_record(6));
      EXPECT_NE(words.find("was closed at the end of its last use, but its files dbx.d01"), std::string::npos) << words;
      EXPECT_NE(words.find("restored from the newest backup that passes the check (" + backup(c.has_5 ? 2 : 1)),
                std::string::npos)
          << words;
      close_engine();
    } else {
      EXPECT_EQ(read_file(run_dir() + "dbx.d01"), std::string(8192, 'x'));
      EXPECT_NE(words.find(run_dir()), std::string::npos) << words;
      EXPECT_NE(words.find("no backup passes the check (tried: " + backup(2) + ", " + backup(1) + ")"),
                std::string::npos)
          << words;
    }
  }
  std::vector<platform::eventlog::Event> events;
  ASSERT_TRUE(platform::eventlog::log().read_all(&events));
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].id, RECSTORE_EVENT_RESTORED);
  EXPECT_EQ(events[2].id, RECSTORE_EVENT_RESTORE_FAILED);
  platform::eventlog::testing::reset_eventlog_state();
}

// A check asked for is done at the next start, once. The fixture is a set that still opens but
// fails the check (its records gone, their keys kept) and matches its newest backup byte for
// byte, so that no start backs it up and checks it on its own: the start after the request
// restores it from the older good backup; the start after that checks only what is marked and
// leaves such a set as it is.
TEST_F(Admin, ACheckAskedForIsDoneAtTheNextStartOnly) {
  auto damaged_like_its_newest_backup = [&](int32_t id) {
    ASSERT_EQ(open_engine(w_), 0u);
    ASSERT_EQ(add_record(id), 0);
    close_engine();
    ASSERT_EQ(open_engine(w_), 0u);  // the newest backup holds record id
    close_engine();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((run_dir() + "dbx.d01").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "DELETE FROM rec", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    fs::copy_file(run_dir() + "dbx.d01", newest_backup() + "dbx.d01", fs::copy_options::overwrite_existing);
    ASSERT_FALSE(exists(run_dir() + "dbfiles_in_use"));
  };
  char report[4096];
  damaged_like_its_newest_backup(5);
  recstore__check_at_next_open();
  EXPECT_TRUE(recstore__check_pending());
  recstore__recovery_report(report, sizeof report);  // earlier words forgotten
  ASSERT_EQ(open_engine(w_), 0u);
  EXPECT_FALSE(recstore__check_pending()) << "the request is used up by the start";
  recstore__recovery_report(report, sizeof report);
  EXPECT_NE(std::string(report).find("restored from the newest backup that passes the check (" + backup(1)),
            std::string::npos)
      << report;
  close_engine();

  damaged_like_its_newest_backup(7);
  const std::string damaged = read_file(run_dir() + "dbx.d01");
  recstore__recovery_report(report, sizeof report);
  ASSERT_EQ(open_engine(w_), 0u);
  EXPECT_EQ(recstore__recovery_report(report, sizeof report), 0u) << report;
  EXPECT_TRUE(read_file(run_dir() + "dbx.d01") == damaged) << "an unmarked set is not checked again";
}

// A key file lost after an unclean end holds nothing: it is written again, the data stays.
TEST_F(Admin, LostKeyFileAfterAnUncleanEndKeepsTheData) {
  ASSERT_EQ(open_engine(w_), 0u);
  ASSERT_EQ(add_record(9), 0);
  close_engine();
  fs::remove(run_dir() + "dbx.k01");
  write_file(run_dir() + "dbfiles_in_use", "");
  ASSERT_EQ(open_engine(w_), 0u);
  EXPECT_TRUE(has_record(9));
  EXPECT_TRUE(exists(run_dir() + "dbx.k01"));
  platform::eventlog::testing::reset_eventlog_state();
}

// A child process writes through the views and reports every finished write through a pipe:
// single creates, and transactions of three creates reported after their commit. It is killed
// at a random point of its work (its start included). After the next open every reported write
// is there, earlier rounds' as well, and the transaction it was in is there completely or not
// at all.
TEST_F(Admin, KilledWriterLosesNoFinishedWrite) {
  auto lm_exists = [](dbv_client_t* c, uint16_t n) {
    uint16_t read = 0;
    return dbv005__01_get_lm(&n, &read, c) == DBV_OK;
  };
  auto is_transaction = [](uint16_t unit) { return unit % 2 == 0; };  // units step by 3
  std::mt19937 rng(20261217);
  std::vector<uint16_t> finished;
  uint16_t next = 1;
  for (int round = 0; round < 21; ++round) {
    SCOPED_TRACE(round);
    int reports[2];
    ASSERT_EQ(pipe(reports), 0);
    const uint16_t first = next;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(reports[0]);
      dbv_client_t c{};
      if (open_engine(w_) != 0 || dbv__get_client_info(1, 1, &c) != 0) _exit(2);
      for (uint16_t unit = first;; unit = uint16_t(unit + 3)) {
        bool ok;
        if (is_transaction(unit)) {
          ok = dbv__start_transaction(&c) == 0;
          for (uint16_t n = unit; ok && n < unit + 3; ++n) {
            uint16_t v = n;
            ok = dbv005__01_crt_lm(&v, &c) == 0;
          }
          ok = ok && dbv__commit_transaction(&c) == 0;
        } else {
          uint16_t v = unit;
          ok = dbv005__01_crt_lm(&v, &c) == 0;
        }
        if (!ok || write(reports[1], &unit, sizeof unit) != sizeof unit) _exit(3);
      }
    }
    close(reports[1]);
    const int wanted = int(rng() % 16);
    uint16_t unit = 0;
    bool in_time = true;
    for (int i = 0; i < wanted && (in_time = testing_wait::read_within(reports[0], &unit, sizeof unit)); ++i)
      finished.push_back(unit);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself: " << WEXITSTATUS(status);
    while (read(reports[0], &unit, sizeof unit) == sizeof unit) finished.push_back(unit);  // reported before it died
    close(reports[0]);
    ASSERT_TRUE(in_time) << "the writer reported no unit within 20 s (" << finished.size() << " so far)";

    ASSERT_EQ(open_engine(w_), 0u);
    dbv_client_t c{};
    ASSERT_EQ(dbv__get_client_info(1, 1, &c), 0u);
    for (uint16_t done : finished) {
      EXPECT_TRUE(lm_exists(&c, done)) << done;
      if (is_transaction(done)) {
        EXPECT_TRUE(lm_exists(&c, uint16_t(done + 1)) && lm_exists(&c, uint16_t(done + 2))) << done;
      }
    }
    // The unit the child was in when it died: a transaction is all or nothing.
    uint16_t open_unit = finished.empty() || finished.back() < first ? first : uint16_t(finished.back() + 3);
    if (is_transaction(open_unit)) {
      int present = lm_exists(&c, open_unit) + lm_exists(&c, uint16_t(open_unit + 1)) + lm_exists(&c, uint16_t(open_unit + 2));
      EXPECT_TRUE(present == 0 || present == 3) << present;
    }
    dbv__free_client(&c);
    close_engine();
    next = uint16_t(open_unit + 3);
  }
  EXPECT_GT(finished.size(), 60u);
}

int g_stop_pipe = -1;

// Copy hook of a child process: reports that a copy is under way, then waits to be killed.
void stop_in_copy(long) {
  char c = 'c';
  if (write(g_stop_pipe, &c, 1) == 1)
    for (;;) pause();
  _exit(3);
}

// Runs `setup` and then `work` in a child process that is killed at the first file copy of
// `work`. Fails the test when the child does not reach such a copy.
template <typename Setup, typename Work>
void kill_child_in_copy(Setup setup, Work work) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    if (!setup()) _exit(2);
    g_stop_pipe = ready[1];
    recstore__set_copy_hook_for_tests(stop_in_copy);
    work();
    _exit(4);
  }
  close(ready[1]);
  char c = 0;
  EXPECT_TRUE(testing_wait::read_within(ready[0], &c, 1)) << "the child did not reach a file copy within 20 s (it ended first or hangs)";
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(c, 'c');
}

TEST_F(Admin, KillDuringADumpLosesNothingThatWasCommitted) {
  kill_child_in_copy([&] { return open_engine(w_) == 0 && add_record(31) == 0; }, [] { dump(1); });
  ASSERT_EQ(open_engine(w_), 0u);
  EXPECT_TRUE(has_record(31));
  EXPECT_EQ(word(versions(), 4), 21003u);
  close_engine();
  EXPECT_TRUE(backup_has_record(backup(2), 31));
}

TEST_F(Admin, KillDuringARecoveryLeavesItToTheNextOpen) {
  ASSERT_EQ(open_engine(w_), 0u);
  ASSERT_EQ(add_record(41), 0);
  close_engine();
  ASSERT_EQ(open_engine(w_), 0u);  // backup 2 holds record 41
  ASSERT_EQ(add_record(42), 0);
  close_engine();
  write_file(run_dir() + "dbfiles_in_use", "");  // an unclean end that damaged a file
  write_file(run_dir() + "dbx.d01", std::string(4096, 'x'));
  kill_child_in_copy([] { return true; }, [&] { open_engine(w_); });
  EXPECT_TRUE(exists(run_dir() + "dbfiles_in_use"));
  ASSERT_EQ(open_engine(w_), 0u);
  EXPECT_TRUE(has_record(41));
  EXPECT_FALSE(has_record(42));
}

TEST_F(Admin, FailedRestoreReportsAndKeepsTheFiles) {
  ASSERT_EQ(open_engine(w_), 0u);
  ASSERT_EQ(add_record(5), 0);
  close_engine();
  // An unclean end that damaged a file, and a newest backup that cannot be read.
  write_file(run_dir() + "dbfiles_in_use", "");
  write_file(run_dir() + "dbx.d01", std::string(4096, 'x'));
  fs::remove(backup(1) + "dbx.k01");
  std::string d01 = read_file(run_dir() + "dbx.d01");
  std::string k01 = read_file(run_dir() + "dbx.k01");

  EXPECT_EQ(open_engine(w_), 13u);
  EXPECT_EQ(recstore__connection(0)->opened, 0u);
  EXPECT_EQ(read_file(run_dir() + "dbx.d01"), d01);
  EXPECT_EQ(read_file(run_dir() + "dbx.k01"), k01);
  EXPECT_TRUE(exists(run_dir() + "dbfiles_in_use"));
  // Nothing was rebuilt: the version still knows its backup.
  with_dbm([](netdb::Task& t) {
    dbm_pair_key key{21003, 1};
    ASSERT_EQ(t.key_find(DBM__C00401_DB_VERSION, &key), 0);
    int32_t counter = 0;
    t.read_field(DBM__A00401_BACKUP_COUNTER, &counter);
    EXPECT_EQ(counter, 1);
  });
}

TEST_F(Admin, OpenThatCannotOpenTheDatabaseReportsIt) {
  ASSERT_EQ(open_engine(w_), 0u);
  close_engine();
  write_file(run_dir() + "dbx.dbd", "not a dictionary");
  EXPECT_EQ(open_engine(w_), 13u);
  EXPECT_EQ(recstore__connection(0)->opened, 0u);
  EXPECT_FALSE(exists(run_dir() + "dbfiles_in_use"));
}

TEST_F(Admin, UncleanEndOfTheManagementDatabaseRestoresItsSavedCopy) {
  ASSERT_EQ(open_engine(w_), 0u);
  close_engine();
  write_file(w_ + "/recstore/dbm/run/dbm.d01", std::string(5000, 'x'));
  write_file(w_ + "/recstore/dbm/run/dbmfiles_in_use", "");
  ASSERT_EQ(open_engine(w_), 0u);
  EXPECT_EQ(word(versions(), 4), 21003u);
  EXPECT_FALSE(exists(w_ + "/recstore/dbm/run/dbmfiles_in_use"));
}

// ---- Load -----------------------------------------------------------------------------------

TEST_F(Admin, LoadStatuses) {
  std::string file = base_ + "/plain-file";
  write_file(file, "x");
  ASSERT_EQ(open_engine(w_), 0u);
  EXPECT_EQ(load_engine(file), 17u);
  EXPECT_EQ(std::string(recstore__working_path()), w_);
  close_engine();

  // A path that does not exist yet: the tree is built there; the import step reports its status
  // (the block names no source directory: 18).
  std::string fresh = base_ + "/fresh";
  EXPECT_EQ(load_engine(fresh), 18u);
  EXPECT_EQ(std::string(recstore__working_path()), fresh);
  EXPECT_TRUE(exists(fresh + "/recstore/dbx/run/dbfiles_in_use"));
  EXPECT_EQ(recstore__connection(0)->opened, 1u);
  ASSERT_TRUE(dbx().is_open());
}

// Whether another open file description could take the lock of `dir` now.
bool lockable(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (fd >= 0) ::close(fd);
  return free;
}

TEST_F(Admin, LoadOnAnOpenInstanceMovesTheDatabasesAndTheLock) {
  ASSERT_EQ(open_engine(w_), 0u);
  ASSERT_EQ(add_record(8), 0);
  EXPECT_FALSE(lockable(w_));
  // Same path: the served databases are closed around the import and opened again.
  EXPECT_EQ(load_engine(w_), 18u);
  ASSERT_TRUE(dbx().is_open());
  EXPECT_TRUE(has_record(8));
  EXPECT_FALSE(lockable(w_));

  std::string next = base_ + "/next";
  EXPECT_EQ(load_engine(next), 18u);
  EXPECT_FALSE(exists(run_dir() + "dbfiles_in_use"));  // closed where it was opened
  EXPECT_TRUE(exists(next + "/recstore/dbx/run/dbfiles_in_use"));
  EXPECT_TRUE(lockable(w_));
  EXPECT_FALSE(lockable(next));
  EXPECT_EQ(close_engine(), 0u);
  EXPECT_TRUE(lockable(next));
}

// ---- Software version changes ---------------------------------------------------------------

TEST_F(Admin, SoftwareVersionChangesUpgradeAndDowngradeTheStoredVersion) {
  recstore__set_sw_version_for_tests(21002);
  ASSERT_EQ(open_engine(w_), 0u);
  ASSERT_EQ(add_record(3), 0);
  EXPECT_EQ(word(versions(), 4), 21002u);
  close_engine();

  // A newer engine: a new running version with new, empty files; the old one is kept.
  recstore__set_sw_version_for_tests(0);
  ASSERT_EQ(open_engine(w_), 0u);
  std::vector<uint8_t> v = versions();
  EXPECT_EQ(word(v, 1), 21003u);
  EXPECT_EQ(word(v, 4), 21003u);
  EXPECT_FALSE(has_record(3));
  EXPECT_TRUE(exists(w_ + "/db021003/dbx/dbx.dbd"));
  EXPECT_TRUE(exists(w_ + "/db021002/dbx/dbx.dbd"));
  ASSERT_EQ(add_record(4), 0);
  close_engine();
  with_dbm([](netdb::Task& t) {
    ASSERT_EQ(recstore__find_supported_db(t, 1), 0);
    ASSERT_EQ(t.find_owner(DBM__S00406_OLD_RUNNING_VERSION), 0);
    int32_t old = 0;
    t.read_field(DBM__A00401_VERSION_ID, &old);
    EXPECT_EQ(old, 21002);
    ASSERT_EQ(t.key_first(DBM__A00301_VERSION_ID), 0);
    ASSERT_EQ(t.find_owner(DBM__S00801_SW_LIST), 0);
    ASSERT_EQ(t.first_member(DBM__S00801_SW_LIST), 0);
    int32_t newest = 0;
    t.read_field(DBM__A00301_VERSION_ID, &newest);
    EXPECT_EQ(newest, 21003);
  });

  // Back to the older engine: its version runs again, with its data from its newest backup,
  // which holds the last session's work (saved when its files left the run directory).
  recstore__set_sw_version_for_tests(21002);
  ASSERT_EQ(open_engine(w_), 0u);
  v = versions();
  EXPECT_EQ(word(v, 1), 21002u);
  EXPECT_EQ(word(v, 4), 21002u);
  EXPECT_TRUE(has_record(3));
  EXPECT_FALSE(has_record(4));
  ASSERT_EQ(add_record(5), 0);
  close_engine();

  // The newer engine once more: its earlier listing is dropped and its version made anew in the
  // same directories; the older engine's last work stays in the older version's backups.
  recstore__set_sw_version_for_tests(0);
  ASSERT_EQ(open_engine(w_), 0u);
  v = versions();
  EXPECT_EQ(word(v, 1), 21003u);
  EXPECT_EQ(word(v, 4), 21003u);
  EXPECT_FALSE(has_record(5));
  close_engine();
  EXPECT_TRUE(backup_has_record(w_ + "/db021002/dbx/b0000003/", 5));
  with_dbm([](netdb::Task& t) {
    ASSERT_EQ(recstore__find_supported_db(t, 1), 0);
    ASSERT_EQ(t.find_owner(DBM__S00406_OLD_RUNNING_VERSION), 0);
    int32_t old = 0;
    t.read_field(DBM__A00401_VERSION_ID, &old);
    EXPECT_EQ(old, 21002);
    long backups = 0;
    t.set_owner_from_current(DBM__S00403_DB_BACKUP);
    t.member_count(DBM__S00403_DB_BACKUP, &backups);
    EXPECT_EQ(backups, 2);
  });
}

TEST_F(Admin, AnOlderEngineOnATreeItNeverRanOnRebuildsTheManagementDatabase) {
  recstore__set_sw_version_for_tests(21004);
  ASSERT_EQ(open_engine(w_), 0u);
  close_engine();
  recstore__set_sw_version_for_tests(0);
  ASSERT_EQ(open_engine(w_), 0u);
  std::vector<uint8_t> v = versions();
  EXPECT_EQ(word(v, 1), 21003u);
  EXPECT_EQ(word(v, 4), 21003u);
  EXPECT_TRUE(exists(w_ + "/db021004/dbx/b0000001/dbx.d01"));  // left on disk, unlisted
  close_engine();
  with_dbm([](netdb::Task& t) {
    int32_t id = 21004;
    EXPECT_NE(t.key_find(DBM__A00301_VERSION_ID, &id), 0);
  });
}

TEST_F(Admin, ASelectedVersionRunsFromItsNewestBackup) {
  ASSERT_EQ(open_engine(w_), 0u);
  ASSERT_EQ(add_record(21), 0);
  close_engine();
  ASSERT_EQ(open_engine(w_), 0u);  // backup 2 holds record 21
  ASSERT_EQ(add_record(22), 0);
  close_engine();

  // What an import leaves: a new backup of the running version (kind 0) holding the imported
  // files, and the version selected.
  netdb::Task& dbm = recstore__dbm_task();
  ASSERT_EQ(recstore__dbm_check_in_use(), 0);
  ASSERT_EQ(recstore__dbm_open(dbm), 0);
  netdb::Address s = 0;
  netdb::Address version = 0;
  dbm_db_version_image v{};
  dbm_db_backup_image newest{};
  ASSERT_EQ(recstore__find_supported_db(dbm, 1, &s), 0);
  ASSERT_EQ(dbm.find_owner(DBM__S00401_RUNNING_VERSION), 0);
  dbm.current_address(&version);
  dbm.read_record(&v);
  dbm.set_owner_from_current(DBM__S00403_DB_BACKUP);
  dbm.set_owner_from_current(DBM__S00402_SELECTED_VERSION);
  ASSERT_EQ(dbm.last_member(DBM__S00403_DB_BACKUP), 0);
  dbm.read_record(&newest);
  dbm.make_current(version);
  std::string dir = recstore__create_backup(RECSTORE_BACKUP_IMPORT, v, &newest, dbm);
  ASSERT_EQ(dir, w_ + "/db021003/dbx/b0000003");
  dbm.make_current(version);
  dbm.write_record(&v);
  ASSERT_EQ(recstore__copy_file_set(backup(2), dir + "/", {"dbx.d01", "dbx.k01"}), 0);
  dbm.make_current(s);
  ASSERT_EQ(dbm.connect(DBM__S00402_SELECTED_VERSION), 0);
  recstore__dbm_close(dbm);
  ASSERT_EQ(recstore__dbm_release(), 0);

  ASSERT_EQ(open_engine(w_), 0u);
  EXPECT_TRUE(has_record(21));
  EXPECT_FALSE(has_record(22));
  EXPECT_FALSE(exists(backup(1)));  // the oldest of the three went
  EXPECT_TRUE(exists(backup(2) + "dbx.d01"));
  EXPECT_TRUE(exists(backup(3) + "dbx.d01"));
  close_engine();
  with_dbm([](netdb::Task& t) {
    ASSERT_EQ(recstore__find_supported_db(t, 1), 0);
    EXPECT_NE(t.is_member(DBM__S00402_SELECTED_VERSION), 0);  // the selection is used up
  });
}

TEST_F(Admin, AThirdSoftwareVersionPrunesTheOldest) {
  for (uint32_t sw : {21001u, 21002u, 21003u}) {
    recstore__set_sw_version_for_tests(sw);
    ASSERT_EQ(open_engine(w_), 0u) << sw;
    close_engine();
  }
  EXPECT_FALSE(exists(w_ + "/db021001/dbx"));
  EXPECT_TRUE(exists(w_ + "/db021002/dbx/dbx.dbd"));
  EXPECT_TRUE(exists(w_ + "/db021003/dbx/dbx.dbd"));
  EXPECT_TRUE(exists(w_ + "/db000001/dbm/dbm.d01"));  // shared by every software version
  with_dbm([](netdb::Task& t) {
    int32_t id = 21001;
    EXPECT_NE(t.key_find(DBM__A00301_VERSION_ID, &id), 0);
    dbm_pair_key key{21001, 1};
    EXPECT_NE(t.key_find(DBM__C00401_DB_VERSION, &key), 0);
    dbm_pair_key dbm_key{1, 0};
    EXPECT_EQ(t.key_find(DBM__C00401_DB_VERSION, &dbm_key), 0);
  });
}

}  // namespace
