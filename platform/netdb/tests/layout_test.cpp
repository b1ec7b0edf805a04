// Storage layout: every table in the data file, the key file a companion that no commit touches,
// databases of the earlier layout converted when opened, and record images read together with
// their keys that follow every write and abort.
#include <sqlite3.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <set>

#include "fixture.h"

namespace netdb::test {
namespace {

struct FileFacts {
  std::set<std::string> tables;
  int64_t version = -1;
};

FileFacts facts(const std::string& path) {
  FileFacts f;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type='table'", -1, &st, nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW) f.tables.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      f.version = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return f;
}

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void exec(sqlite3* db, const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db); }

std::string name_of(Task& t) {
  OwnerImage o{};
  EXPECT_EQ(t.read_record(&o), S_OKAY);
  return o.name;
}

// Owners 1..3 (names "a", "b", "c"), one deleted owner 9, item 7 connected to owner 1.
void fill(Task& t) {
  for (int32_t id : {1, 2, 3, 9}) {
    const char name[2] = {static_cast<char>(id == 9 ? 'z' : 'a' + id - 1), 0};
    OwnerImage o = owner_image(id, name);
    ASSERT_EQ(t.create_record(OWNER, &o), S_OKAY);
  }
  ASSERT_EQ(t.delete_record(), S_OKAY);  // owner 9
  int32_t one = 1;
  ASSERT_EQ(t.key_find(OWNER_ID, &one), S_OKAY);
  ASSERT_EQ(t.set_owner_from_current(ITEMS_LAST), S_OKAY);
  ItemImage item = item_image(7, "x", 5);
  ASSERT_EQ(t.create_record(ITEM, &item), S_OKAY);
  ASSERT_EQ(t.connect(ITEMS_LAST), S_OKAY);
}

// What fill() wrote can be found by every key and walked.
void expect_filled(Task& t) {
  for (int32_t id : {1, 2, 3}) {
    ASSERT_EQ(t.key_find(OWNER_ID, &id), S_OKAY) << id;
    EXPECT_EQ(name_of(t), std::string(1, static_cast<char>('a' + id - 1)));
  }
  int32_t gone = 9;
  EXPECT_EQ(t.key_find(OWNER_ID, &gone), S_NOTFOUND);
  char name[20] = "b";
  ASSERT_EQ(t.key_find(OWNER_NAME, name), S_OKAY);  // a key with duplicates
  int32_t one = 1;
  ASSERT_EQ(t.key_find(OWNER_ID, &one), S_OKAY);
  ASSERT_EQ(t.set_owner_from_current(ITEMS_LAST), S_OKAY);
  ASSERT_EQ(t.first_member(ITEMS_LAST), S_OKAY);
  ItemImage item{};
  ASSERT_EQ(t.read_record(&item), S_OKAY);
  EXPECT_EQ(item.num, 7);
  TagNum tn = tag_num("x", 7);
  EXPECT_EQ(t.key_find(ITEM_TAGNUM, &tn), S_OKAY);
}

TEST_F(TempDb, EveryTableLivesInTheDataFileAndNoCommitTouchesTheKeyFile) {
  {
    Task t;
    open(t);
    fill(t);
  }
  const std::string data = data_dir_ + "/test.d01", key = data_dir_ + "/test.k01";
  EXPECT_EQ(facts(data).tables, (std::set<std::string>{"rec", "seq", "mem", "ukey", "dkey"}));
  EXPECT_EQ(facts(data).version, 2000 + 'd');
  EXPECT_TRUE(facts(key).tables.empty());
  EXPECT_EQ(facts(key).version, 2000 + 'k');
  const std::string key_bytes = read_bytes(key);
  {
    Task t;
    open(t);
    expect_filled(t);
    OwnerImage o = owner_image(4, "d");
    ASSERT_EQ(t.create_record(OWNER, &o), S_OKAY);
    ASSERT_EQ(t.begin_transaction(), S_OKAY);
    char e[20] = "e";
    ASSERT_EQ(t.write_field(OWNER_NAME, e), S_OKAY);
    ASSERT_EQ(t.commit_transaction(), S_OKAY);
    ASSERT_EQ(t.initialize(), S_OKAY);
  }
  EXPECT_EQ(read_bytes(key), key_bytes);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(TempDb, EarlierLayoutIsConvertedWhenOpened) {
  {
    Task t;
    open(t);
    fill(t);
  }
  // Spread the tables as the earlier layout kept them: keys in the key file.
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data_dir_ + "/test.d01").c_str(), &db), SQLITE_OK);
    exec(db, ("ATTACH DATABASE '" + data_dir_ + "/test.k01' AS k").c_str());
    exec(db,
         "BEGIN;"
         "CREATE TABLE k.ukey(field INTEGER NOT NULL, kval BLOB NOT NULL, addr INTEGER NOT NULL,"
         " PRIMARY KEY(field, kval)) WITHOUT ROWID;"
         "CREATE TABLE k.dkey(field INTEGER NOT NULL, kval BLOB NOT NULL, addr INTEGER NOT NULL,"
         " PRIMARY KEY(field, kval, addr)) WITHOUT ROWID;"
         "INSERT INTO k.ukey SELECT * FROM main.ukey; INSERT INTO k.dkey SELECT * FROM main.dkey;"
         "DROP TABLE main.ukey; DROP TABLE main.dkey;"
         "PRAGMA main.user_version=1100; PRAGMA k.user_version=1107; COMMIT;");
    sqlite3_close(db);
  }
  ASSERT_EQ(facts(data_dir_ + "/test.k01").tables, (std::set<std::string>{"ukey", "dkey"}));
  Task t;
  open(t);
  expect_filled(t);
  EXPECT_EQ(facts(data_dir_ + "/test.d01").version, 2000 + 'd');
  EXPECT_TRUE(facts(data_dir_ + "/test.k01").tables.empty());
  EXPECT_EQ(facts(data_dir_ + "/test.k01").version, 2000 + 'k');
  // Addresses are still never handed out twice: the deleted owner's is above the others.
  uint32_t last = 0;
  ASSERT_EQ(t.last_sequence(OWNER, &last), S_OKAY);
  EXPECT_EQ(last, 4u);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(TempDb, KeyFileMissingOrCutToNothingIsWrittenAgain) {
  {
    Task t;
    open(t);
    fill(t);
  }
  for (bool remove : {true, false}) {
    if (remove)
      ASSERT_EQ(::unlink((data_dir_ + "/test.k01").c_str()), 0);
    else
      ASSERT_EQ(::truncate((data_dir_ + "/test.k01").c_str(), 0), 0);
    Task t;
    open(t);
    expect_filled(t);
    EXPECT_EQ(facts(data_dir_ + "/test.k01").version, 2000 + 'k') << remove;
  }
  // A key file of another kind is refused.
  write_file(data_dir_ + "/test.k01", read_bytes(data_dir_ + "/test.d01"));
  Task t;
  configure(t);
  EXPECT_EQ(t.open("test", "o"), S_CORRUPT);
}

// A store cut to nothing (a creation killed before its rename leaves it so, with the half-built
// file beside it) is built again, whole, and the half-built file goes.
TEST_F(TempDb, EmptyStoreIsBuiltAgainWhole) {
  {
    Task t;
    open(t);
    fill(t);
  }
  ASSERT_EQ(::truncate((data_dir_ + "/test.d01").c_str(), 0), 0);
  write_file(data_dir_ + "/test.d01-new", "half");
  {
    Task t;
    open(t);
    EXPECT_EQ(t.key_first(OWNER_ID), S_EOS);
    OwnerImage o = owner_image(7, "again");
    ASSERT_EQ(t.create_record(OWNER, &o), S_OKAY);
  }
  EXPECT_NE(::access((data_dir_ + "/test.d01-new").c_str(), F_OK), 0);
  EXPECT_EQ(facts(data_dir_ + "/test.d01").tables, (std::set<std::string>{"rec", "seq", "mem", "ukey", "dkey"}));
  EXPECT_EQ(facts(data_dir_ + "/test.d01").version, 2000 + 'd');
  Task t;
  open(t);
  int32_t id = 7;
  EXPECT_EQ(t.key_find(OWNER_ID, &id), S_OKAY);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(TempDb, ImagesReadWithTheirKeysFollowWritesAndAborts) {
  Task t;
  open(t);
  for (int32_t id = 1; id <= 40; ++id) {
    OwnerImage o = owner_image(id, "old");
    ASSERT_EQ(t.create_record(OWNER, &o), S_OKAY);
  }
  int32_t one = 1;
  ASSERT_EQ(t.key_find(OWNER_ID, &one), S_OKAY);
  EXPECT_EQ(name_of(t), "old");
  ASSERT_EQ(t.begin_transaction(), S_OKAY);
  char inside[20] = "inside";
  ASSERT_EQ(t.write_field(OWNER_NAME, inside), S_OKAY);
  EXPECT_EQ(name_of(t), "inside");
  ASSERT_EQ(t.abort_transaction(), S_OKAY);
  EXPECT_EQ(name_of(t), "old");

  // A key walk reads ahead with the images; a write in the middle of the walk is seen.
  ASSERT_EQ(t.key_first(OWNER_ID), S_OKAY);
  ASSERT_EQ(t.key_next(OWNER_ID), S_OKAY);  // 2, with 3.. read ahead
  Address second = 0;
  ASSERT_EQ(t.current_address(&second), S_OKAY);
  int32_t three = 3;
  ASSERT_EQ(t.key_find(ITEM_NUM, &three), S_NOTFOUND);  // another key keeps the walk's position
  OwnerImage changed = owner_image(3, "new");
  ASSERT_EQ(t.make_current(second + 1), S_OKAY);
  ASSERT_EQ(t.write_record(&changed), S_OKAY);
  ASSERT_EQ(t.key_next(OWNER_ID), S_OKAY);
  EXPECT_EQ(name_of(t), "new");
  for (int32_t id = 4; id <= 40; ++id) {
    ASSERT_EQ(t.key_next(OWNER_ID), S_OKAY);
    OwnerImage o{};
    ASSERT_EQ(t.read_record(&o), S_OKAY);
    EXPECT_EQ(o.id, id);
  }
  EXPECT_EQ(t.key_next(OWNER_ID), S_EOS);
  EXPECT_TRUE(errors_.empty());
}

}  // namespace
}  // namespace netdb::test
