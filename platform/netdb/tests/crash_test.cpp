// A process killed at any moment loses no returned write and leaves every file readable.
#include <dirent.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <algorithm>
#include <set>
#include <unistd.h>

#include "fixture.h"

namespace netdb::test {
namespace {

// Child: creates an owner with a unique key and a note connected to the root owner, then writes
// the id to the pipe once both have returned; forever, until it is killed.
[[noreturn]] void writer(const std::string& dict_dir, const std::string& data_dir, int fd,
                         int32_t first_id) {
  Task t;
  t.set_dictionary_dir(dict_dir);
  t.set_data_dir(data_dir);
  if (t.open("test", "o") != S_OKAY) _exit(2);
  int32_t root_id = 0;
  if (t.key_find(OWNER_ID, &root_id) != S_OKAY) _exit(3);
  if (t.set_owner_from_current(NOTES_FIRST) != S_OKAY) _exit(4);
  for (int32_t id = first_id;; ++id) {
    OwnerImage o = owner_image(id, "written before the kill");
    if (t.create_record(OWNER, &o) != S_OKAY) _exit(5);
    NoteImage n{id, "note"};
    if (t.create_record(NOTE, &n) != S_OKAY) _exit(6);
    if (t.connect(NOTES_FIRST) != S_OKAY) _exit(7);
    int32_t done = id;
    if (write(fd, &done, sizeof done) != sizeof done) _exit(8);
  }
}

std::set<std::string> list_dir(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

bool file_is_sound(const std::string& path) {
  sqlite3* db = nullptr;
  bool ok = false;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      ok = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return ok;
}

TEST_F(TempDb, KilledWriterLosesNoReturnedWrite) {
  {
    Task t;
    open(t);
    ASSERT_EQ(t.initialize(), S_OKAY);
    OwnerImage root = owner_image(0, "root");
    ASSERT_EQ(t.create_record(OWNER, &root), S_OKAY);
  }
  std::vector<int32_t> logged;
  // Several rounds, each killed after a different number of returned writes.
  for (int round = 0; round < 8; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int32_t first_id = logged.empty() ? 1 : logged.back() + 1000;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      writer(dict_dir_, data_dir_, fds[1], first_id);
    }
    close(fds[1]);
    const size_t wanted = 5 + 7 * round;
    size_t got = 0;
    int32_t id;
    while (got < wanted && read(fds[0], &id, sizeof id) == sizeof id) {
      logged.push_back(id);
      ++got;
    }
    ASSERT_EQ(got, wanted) << "the writer stopped early";
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    while (read(fds[0], &id, sizeof id) == sizeof id) logged.push_back(id);  // written before death
    close(fds[0]);

    std::vector<std::string> damaged;
    EXPECT_EQ(check_database(dict_dir_, data_dir_, "test", &damaged), S_OKAY) << "round " << round;
    EXPECT_TRUE(damaged.empty());
    Task t;
    open(t);
    for (int32_t want : logged) {
      ASSERT_EQ(t.key_find(OWNER_ID, &want), S_OKAY) << "round " << round << " id " << want;
      OwnerImage o{};
      ASSERT_EQ(t.read_record(&o), S_OKAY);
      EXPECT_EQ(o.id, want);
    }
    // Every logged note is connected, newest first, each exactly once.
    int32_t root_id = 0;
    ASSERT_EQ(t.key_find(OWNER_ID, &root_id), S_OKAY);
    ASSERT_EQ(t.set_owner_from_current(NOTES_FIRST), S_OKAY);
    std::vector<int32_t> notes;
    for (int st = t.first_member(NOTES_FIRST); st == S_OKAY; st = t.next_member(NOTES_FIRST)) {
      NoteImage n{};
      ASSERT_EQ(t.read_record(&n), S_OKAY);
      notes.insert(notes.begin(), n.val);
    }
    // Logged notes appear in order; a note whose log was not written yet may be there as well.
    auto at = notes.begin();
    for (int32_t want : logged) {
      at = std::find(at, notes.end(), want);
      ASSERT_NE(at, notes.end()) << "note " << want << " lost in round " << round;
    }
    EXPECT_EQ(std::set<int32_t>(notes.begin(), notes.end()).size(), notes.size());
    ASSERT_EQ(t.close(), S_OKAY);
    // Recovery leaves no journal behind: the database is its listed files.
    EXPECT_EQ(list_dir(data_dir_), (std::set<std::string>{"test.d01", "test.k01"}));
    for (const char* f : {"test.d01", "test.k01"})
      EXPECT_TRUE(file_is_sound(data_dir_ + "/" + f)) << f << " round " << round;
    EXPECT_TRUE(errors_.empty());
  }
}

// The check before a damaged database is opened for work: it names the files that fail and
// creates nothing.
TEST_F(TempDb, CheckDatabaseNamesTheFilesThatFail) {
  {
    Task t;
    open(t);
    ASSERT_EQ(t.initialize(), S_OKAY);
    for (int32_t id = 1; id <= 200; ++id) {
      OwnerImage o = owner_image(id, "checked");
      ASSERT_EQ(t.create_record(OWNER, &o), S_OKAY);
    }
    std::vector<std::string> damaged;
    EXPECT_EQ(t.check_integrity(&damaged), S_OKAY);
    EXPECT_TRUE(damaged.empty());
  }
  const std::string d01 = data_dir_ + "/test.d01", k01 = data_dir_ + "/test.k01";
  const std::string data = read_bytes(d01), keys = read_bytes(k01);
  auto check = [&](std::vector<std::string>* damaged) { return check_database(dict_dir_, data_dir_, "test", damaged); };
  std::vector<std::string> damaged;
  EXPECT_EQ(check(&damaged), S_OKAY);
  EXPECT_TRUE(damaged.empty());

  // The store's second page overwritten: the database opens, its check fails.
  std::string broken = data;
  const size_t page = size_t(uint8_t(data[16]) << 8 | uint8_t(data[17]));
  ASSERT_GE(broken.size(), 2 * page);
  std::fill(broken.begin() + long(page), broken.begin() + long(2 * page) - 8, char(0x5A));
  write_file(d01, broken);
  EXPECT_EQ(check(&damaged), S_CORRUPT);
  EXPECT_EQ(damaged, std::vector<std::string>{"test.d01"});

  // A store that is no database at all, or a companion of another kind: nothing opens, every
  // file is named.
  for (const std::string& path : {d01, k01}) {
    write_file(d01, data);
    write_file(k01, keys);
    damaged.clear();
    write_file(path, std::string(4096, 'x'));
    EXPECT_NE(check(&damaged), S_OKAY) << path;
    EXPECT_EQ(damaged, (std::vector<std::string>{"test.d01", "test.k01"})) << path;
  }
  write_file(k01, keys);

  // A missing or empty store fails without being created; a missing companion holds nothing.
  damaged.clear();
  ::unlink(d01.c_str());
  EXPECT_EQ(check(&damaged), S_NOFILE);
  EXPECT_EQ(damaged, std::vector<std::string>{"test.d01"});
  EXPECT_NE(::access(d01.c_str(), F_OK), 0);
  damaged.clear();
  write_file(d01, "");
  EXPECT_EQ(check(&damaged), S_NOFILE);
  EXPECT_EQ(damaged, std::vector<std::string>{"test.d01"});
  ::unlink(k01.c_str());

  write_file(d01, data);
  damaged.clear();
  EXPECT_EQ(check(&damaged), S_OKAY);
  EXPECT_EQ(check_database(dict_dir_, data_dir_, "missing", &damaged), S_BADDICT);
}

// A record gone from a damaged store while its key entries stay: key walks pass over them in
// order, a find of such an entry fails its read, and the check names the store.
TEST_F(TempDb, KeyEntryWithoutRecordIsFoundByTheCheck) {
  Address gone = 0;
  {
    Task t;
    open(t);
    for (int32_t id = 1; id <= 5; ++id) {
      OwnerImage o = owner_image(id, id == 3 ? "gone" : "kept");
      ASSERT_EQ(t.create_record(OWNER, &o), S_OKAY);
      if (id == 3) {
        ASSERT_EQ(t.current_address(&gone), S_OKAY);
      }
    }
  }
  std::vector<std::string> damaged;
  ASSERT_EQ(check_database(dict_dir_, data_dir_, "test", &damaged), S_OKAY);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((data_dir_ + "/test.d01").c_str(), &db), SQLITE_OK);
  const std::string sql = "DELETE FROM rec WHERE addr=" + std::to_string(gone);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  {
    Task t;
    open(t);
    for (int field : {OWNER_ID, OWNER_NAME}) {
      std::vector<int32_t> seen;
      for (int st = t.key_first(field); st == S_OKAY; st = t.key_next(field)) {
        OwnerImage o{};
        ASSERT_EQ(t.read_record(&o), S_OKAY);
        seen.push_back(o.id);
      }
      EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 4, 5})) << field;
    }
    int32_t id = 3;
    OwnerImage o{};
    EXPECT_EQ(t.key_find(OWNER_ID, &id), S_OKAY);
    EXPECT_EQ(t.read_record(&o), S_INVADDR);
  }
  EXPECT_EQ(check_database(dict_dir_, data_dir_, "test", &damaged), S_CORRUPT);
  EXPECT_EQ(damaged, std::vector<std::string>{"test.d01"});
}

// An image of the wrong length in a damaged store: a walk handing out images stops before it
// (the usual read then reports it) and goes on past it with the next move.
TEST_F(TempDb, WalkImagesStopsAtAnImageOfTheWrongLength) {
  Address bad = 0;
  {
    Task t;
    open(t);
    for (int32_t id = 1; id <= 5; ++id) {
      OwnerImage o = owner_image(id, "kept");
      ASSERT_EQ(t.create_record(OWNER, &o), S_OKAY);
      if (id == 3) {
        ASSERT_EQ(t.current_address(&bad), S_OKAY);
      }
    }
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((data_dir_ + "/test.d01").c_str(), &db), SQLITE_OK);
  const std::string sql = "UPDATE rec SET image=x'0300' WHERE addr=" + std::to_string(bad);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  Task t;
  open(t);
  std::vector<int32_t> seen;
  auto take = [](void* context, const void* image, size_t length) {
    int32_t id = 0;
    if (length >= sizeof id) std::memcpy(&id, image, sizeof id);
    static_cast<std::vector<int32_t>*>(context)->push_back(id);
  };
  uint32_t taken = 0;
  ASSERT_EQ(t.key_first(OWNER_ID), S_OKAY);
  EXPECT_EQ(t.key_walk_images(OWNER_ID, true, 10, take, &seen, &taken), S_OKAY);
  EXPECT_EQ(taken, 2u);
  Address here = 0;
  ASSERT_EQ(t.current_address(&here), S_OKAY);
  EXPECT_EQ(here, bad);
  OwnerImage o{};
  EXPECT_NE(t.read_record(&o), S_OKAY);
  ASSERT_EQ(t.key_next(OWNER_ID), S_OKAY);
  EXPECT_EQ(t.key_walk_images(OWNER_ID, true, 10, take, &seen, &taken), S_EOS);
  EXPECT_EQ(taken, 2u);
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 4, 5}));
}

}  // namespace
}  // namespace netdb::test
