// Export (command 19) and import (load, command 25) through the views' entry points and the
// database library's utilities.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "admin.h"
#include "admin_test_support.h"
#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "export_import.h"
#include "netdb/netdb.h"
#include "platform/bytes.h"
#include "platform/paths.h"
#include "recstore/test_support.h"

namespace fs = std::filesystem;

namespace {

struct ViewCreate {
  const char* record_name;
  int record_type;
  uint32_t (*create)(const void* image, dbv_client_t* client);
  int connect_offset;  // where the owner's key value lies in the new image; -1: no connect
  int connect_width;
};

const ViewCreate kViewCreates[] = {
#include "view_creates.inc"
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

netdb::Task& dbx() { return *recstore__instance(1)->connections[1].task; }

// Everything the database holds: per record type its address bound and records (address and
// the bytes of its fields; alignment padding, which belongs to no field, is not data), per set
// and owner its members in order.
std::string dump_database(netdb::Task& t) {
  const netdb::Dictionary& d = *t.dictionary();
  std::ostringstream out;
  for (size_t r = 0; r < d.records.size(); ++r) {
    const int type = 10000 + static_cast<int>(r);
    const netdb::RecordEntry& re = d.records[r];
    uint32_t last = 0;
    EXPECT_EQ(t.last_sequence(type, &last), 0);
    out << d.record_names[r] << " bound " << last << "\n";
    std::vector<uint8_t> image(re.slot_length - re.data_offset + 1);  // never empty
    std::vector<bool> data(image.size(), false);
    for (int f = re.first_field; f < re.first_field + re.field_count; ++f)
      if (d.fields[f].type != 'k')
        for (int i = 0; i < d.fields[f].length; ++i) data[d.fields[f].offset - re.data_offset + i] = true;
    for (netdb::Address a = 0; t.next_record(type, a, &a) == 0;) {
      EXPECT_EQ(t.make_current(a), 0);
      EXPECT_EQ(t.read_record(image.data()), 0);
      out << "  " << a << ":";
      for (size_t i = 0; i + 1 < image.size(); ++i) out << ' ' << (data[i] ? std::to_string(image[i]) : "-");
      out << "\n";
    }
  }
  for (size_t s = 0; s < d.sets.size(); ++s) {
    const int set = 20000 + static_cast<int>(s);
    for (netdb::Address o = 0; t.next_record(10000 + d.sets[s].owner, o, &o) == 0;) {
      EXPECT_EQ(t.set_current_owner(set, o), 0);
      std::string members;
      for (int st = t.first_member(set); st == 0; st = t.next_member(set)) {
        netdb::Address m = 0;
        t.current_address(&m);
        members += ' ' + std::to_string(m);
      }
      if (!members.empty()) out << d.set_names[s] << " " << o << ":" << members << "\n";
    }
  }
  return out.str();
}

// The first line where two dumps differ, empty when they are the same.
std::string first_difference(const std::string& actual, const std::string& expected) {
  std::istringstream a(actual), e(expected);
  std::string la, le;
  for (int line = 1;; ++line) {
    bool more_a = static_cast<bool>(std::getline(a, la)), more_e = static_cast<bool>(std::getline(e, le));
    if (!more_a && !more_e) return "";
    if (!more_a || !more_e || la != le)
      return "line " + std::to_string(line) + ": got \"" + la.substr(0, 200) + "\", expected \"" + le.substr(0, 200) + "\"";
  }
}

// The image a record type gets in the test: every byte set, except the bytes of key fields and
// key components and the owner key its create view connects by, which stay zero (the one owner
// of each type has key 0).
std::vector<uint8_t> record_image(const netdb::Dictionary& d, int record_type) {
  const int r = record_type - 10000;
  const netdb::RecordEntry& re = d.records[r];
  std::vector<uint8_t> image(re.slot_length - re.data_offset);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>((r * 7 + i) % 250 + 1);
  std::set<int> zero;
  for (int f = re.first_field; f < re.first_field + re.field_count; ++f)
    if (d.fields[f].key_kind != 'n') zero.insert(f);
  for (const netdb::KeyEntry& k : d.keys)
    if (d.fields[k.key_field].record == r) zero.insert(k.component);
  for (int f : zero) {
    const netdb::FieldEntry& fe = d.fields[f];
    if (fe.type == 'k') continue;
    std::memset(image.data() + (fe.offset - re.data_offset), 0, fe.length);
  }
  return image;
}

std::vector<uint8_t> test_image(const netdb::Dictionary& d, const ViewCreate& v) {
  std::vector<uint8_t> image = record_image(d, v.record_type);
  if (v.connect_offset >= 0) std::memset(image.data() + v.connect_offset, 0, v.connect_width);
  return image;
}

// A utility directory with fake dbexp and dbimp programs (shell scripts) for the failure paths.
std::string fake_utilities(const std::string& dir, const std::string& script) {
  fs::create_directories(dir);
  for (const char* name : {"dbexp", "dbimp"}) {
    write_file(dir + "/" + name, "#!/bin/sh\n" + script + "\n");
    ::chmod((dir + "/" + name).c_str(), 0755);
  }
  return dir;
}

class ExportImport : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv(RECSTORE_UTILITY_DIR_VARIABLE);
    recstore__reset_admin_for_tests();
    recstore__reset_for_tests();
    base_ = platform::make_temp_dir("export-");
    w1_ = base_ + "/w1";
    w2_ = base_ + "/w2";
    exported_ = base_ + "/exported";
    fs::create_directories(w1_);
    fs::create_directories(exported_);
    ASSERT_EQ(dbv__get_client_info(0, 0, &client_), 0u);
  }
  void TearDown() override {
    ::unsetenv(RECSTORE_UTILITY_DIR_VARIABLE);
    dbv__win32_recstore_close();
    dbv__free_client(&client_);
    recstore__reset_admin_for_tests();
    recstore__reset_for_tests();
    platform::remove_tree(base_);
  }

  // Opens w1, fills a record of every record type that has a create view (owners first, as
  // the views' connect steps find them) and of the change-notification records, saves it with
  // a dump and exports it. Returns the database as it was exported.
  std::string fill_and_export() {
    EXPECT_EQ(dbv__win32_recstore_open(w1_.c_str()), 0u);
    const netdb::Dictionary& d = *dbx().dictionary();
    // Owners whose own create views are hand-written (not in the generated list) are written
    // straight into the database, with their keys zero as the members' connect steps expect.
    for (int owner : {DBX__R35201_ROUTER, DBX__R24601_ACD_GRUPPE})
      EXPECT_EQ(dbx().create_record(owner, record_image(d, owner).data()), 0);
    std::vector<const ViewCreate*> left;
    for (const ViewCreate& v : kViewCreates) left.push_back(&v);
    for (bool progress = true; progress && !left.empty();) {
      progress = false;
      std::vector<const ViewCreate*> next;
      for (const ViewCreate* v : left) {
        std::vector<uint8_t> image = test_image(d, *v);
        if (v->create(image.data(), &client_) == 0)
          progress = true;
        else
          next.push_back(v);
      }
      left = next;
    }
    for (const ViewCreate* v : left) ADD_FAILURE() << v->record_name << " could not be created through its view";
    // The change-notification records have no views; the engine writes them.
    for (int32_t p : {7, 3, 9}) {
      int32_t instance[2] = {p, p * 10};
      EXPECT_EQ(dbx().create_record(DB__R00000_NOTIFY_INSTANCE, instance), 0);
      EXPECT_EQ(dbx().create_empty(DB__R00002_NOTIFY_REFERENCE), 0);
      int32_t attach[2] = {p, 1000 + p};
      EXPECT_EQ(dbx().create_record(DB__R00003_NOTIFY_ATTACH, attach), 0);
    }
    EXPECT_EQ(dbv__win32_recstore_dump(&client_), 0u);
    std::string before = dump_database(dbx());
    EXPECT_EQ(dbv__win32_recstore_export(exported_.c_str(), &client_), 0u);
    return before;
  }

  std::vector<std::string> record_files() { return recstore__db_records(1); }

  std::string base_, w1_, w2_, exported_;
  dbv_client_t client_{};
};

// ---- Round trip --------------------------------------------------------------------------------

TEST_F(ExportImport, ExportedDatabaseLoadsIntoANewWorkingPathRecordByRecordAndSetBySet) {
  const std::string before = fill_and_export();
  ASSERT_FALSE(HasFailure());
  // Every record type of the database, the notification records included, has a record file.
  recstore_file_info info;
  ASSERT_EQ(recstore__read_file_info(exported_ + "/", &info), 0);
  EXPECT_EQ(info.records.size(), static_cast<size_t>(DBX_RECORD_COUNT));
  for (const std::string& name : info.records) EXPECT_TRUE(fs::exists(exported_ + "/" + name)) << name;
  EXPECT_NE(read_file(exported_ + "/__r00003.txt").find(",1009\n"), std::string::npos);
  // The transfer directory keeps the staged files, but no record files.
  const std::string t = w1_ + "/transfer/";
  for (const char* name : {"dbx.d01", "dbx.k01", "dbx.dbd", "dbx.imp", "vista.ctb", "file_info.txt"})
    EXPECT_TRUE(fs::exists(t + name)) << name;
  for (const std::string& name : info.records) EXPECT_FALSE(fs::exists(t + name)) << name;

  ASSERT_EQ(dbv__win32_recstore_close(), 0u);
  ASSERT_EQ(dbv__win32_recstore_load(exported_.c_str(), w2_.c_str(), &client_), 0u);
  ASSERT_TRUE(dbx().is_open());
  EXPECT_EQ(first_difference(dump_database(dbx()), before), "");

  // Exported again from the new path, the record files are the same, byte for byte.
  const std::string again = base_ + "/again";
  fs::create_directories(again);
  ASSERT_EQ(dbv__win32_recstore_dump(&client_), 0u);
  ASSERT_EQ(dbv__win32_recstore_export(again.c_str(), &client_), 0u);
  for (const std::string& name : info.records)
    EXPECT_EQ(read_file(again + "/" + name), read_file(exported_ + "/" + name)) << name;
}

TEST_F(ExportImport, RecordFileNamesAreTheImportSpecificationsNames) {
  ASSERT_EQ(dbv__win32_recstore_open(w1_.c_str()), 0u);
  const std::string fspec = base_ + "/dbx.imp";
  ASSERT_EQ(recstore__write_embedded_file(3, fspec.c_str()), 0);
  std::istringstream in(read_file(fspec));
  std::vector<std::string> named;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("foreach \"", 0) == 0) named.push_back(line.substr(9, line.size() - 10));
  EXPECT_EQ(record_files(), named);
}

// ---- Failures ----------------------------------------------------------------------------------

TEST_F(ExportImport, DamagedSourcesAreRefusedAndThePreviousDatabaseStaysAsItWas) {
  const std::string before = fill_and_export();
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(dbv__win32_recstore_close(), 0u);
  ASSERT_EQ(dbv__win32_recstore_load(exported_.c_str(), w2_.c_str(), &client_), 0u);
  const std::string sentinel = w2_ + "/evil.txt";  // what "../evil.txt" names from W/transfer/
  write_file(sentinel, "keep me");

  const std::string info_bytes = read_file(exported_ + "/file_info.txt");
  const size_t first_record = 84 + 16 * static_cast<uint8_t>(info_bytes[79]);
  auto with_info = [&](size_t offset, const std::string& text, size_t room) {
    std::string bytes = info_bytes;
    bytes.replace(offset, room, std::string(room, '\0'));
    bytes.replace(offset, text.size(), text);
    return bytes;
  };
  const std::string service = read_file(exported_ + "/x_r00101.txt");
  struct Case {
    const char* what;
    const char* file;     // written into the source copy; "" removes `remove`
    std::string content;
    const char* remove;   // a file removed from the source copy, or null
    uint32_t status;
  } cases[] = {
      {"truncated record file", "x_r00101.txt", service.substr(0, service.size() / 2), nullptr, 13},
      {"record file without its end line", "x_r00101.txt", service.substr(0, service.rfind("#end")), nullptr, 13},
      {"missing record file", "", "", "x_r01201.txt", 13},
      {"unknown file name", "file_info.txt", with_info(first_record, "x_r99999.txt", 40), nullptr, 13},
      {"name with ../", "file_info.txt", with_info(first_record, "../evil.txt", 40), nullptr, 13},
      {"unknown data file name", "file_info.txt", with_info(84, "../dbx.d01", 14), nullptr, 13},
      {"other import description", "file_info.txt", with_info(64, "../x.imp", 15), nullptr, 13},
      // A file the version does have, but not its dictionary.
      {"other dictionary", "file_info.txt", with_info(40, "vista.ctb", 12), nullptr, 13},
      {"other database name", "file_info.txt", with_info(0, "dby", 15), nullptr, 13},
      {"unterminated record entry", "file_info.txt", with_info(first_record, std::string(40, 'x'), 40), nullptr, 13},
      {"file info cut short", "file_info.txt", info_bytes.substr(0, info_bytes.size() - 1), nullptr, 13},
      {"file info of database 0", "file_info.txt", with_info(15, std::string(1, '\0'), 1), nullptr, 16},
      {"other schema version", "file_info.txt", with_info(28, "db021002", 12), nullptr, 19},
      {"no file info", "", "", "file_info.txt", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = base_ + "/damaged";
    platform::remove_tree(source);
    fs::copy(exported_, source);
    if (c.remove) fs::remove(source + "/" + c.remove);
    if (*c.file) write_file(source + "/" + c.file, c.content);
    EXPECT_EQ(dbv__win32_recstore_load(source.c_str(), w2_.c_str(), &client_), c.status);
    ASSERT_TRUE(dbx().is_open());
    EXPECT_EQ(first_difference(dump_database(dbx()), before), "");
    EXPECT_EQ(read_file(sentinel), "keep me");
  }
  EXPECT_EQ(dbv__win32_recstore_load((base_ + "/nowhere").c_str(), w2_.c_str(), &client_), 18u);

  // An import utility that fails (or cannot be found) leaves the database as it was.
  for (const std::string& script : {std::string("exit 1"), std::string("kill -9 $$")}) {
    ::setenv(RECSTORE_UTILITY_DIR_VARIABLE, fake_utilities(base_ + "/fake", script).c_str(), 1);
    EXPECT_EQ(dbv__win32_recstore_load(exported_.c_str(), w2_.c_str(), &client_), 13u) << script;
    EXPECT_EQ(first_difference(dump_database(dbx()), before), "");
  }
  ::setenv(RECSTORE_UTILITY_DIR_VARIABLE, (base_ + "/empty").c_str(), 1);
  EXPECT_EQ(dbv__win32_recstore_load(exported_.c_str(), w2_.c_str(), &client_), 13u);
  EXPECT_EQ(first_difference(dump_database(dbx()), before), "");
  ::unsetenv(RECSTORE_UTILITY_DIR_VARIABLE);
  // And the good set still loads afterwards.
  EXPECT_EQ(dbv__win32_recstore_load(exported_.c_str(), w2_.c_str(), &client_), 0u);
  EXPECT_EQ(first_difference(dump_database(dbx()), before), "");
}

TEST_F(ExportImport, ExportFailuresAreReported) {
  ASSERT_EQ(dbv__win32_recstore_open(w1_.c_str()), 0u);
  ASSERT_EQ(dbv__win32_recstore_dump(&client_), 0u);
  const std::string t = w1_ + "/transfer/";
  // A target that does not exist: 18, and no utility runs.
  const std::string ran = base_ + "/ran";
  ::setenv(RECSTORE_UTILITY_DIR_VARIABLE, fake_utilities(base_ + "/fake", "touch " + ran + "; exit 0").c_str(), 1);
  EXPECT_EQ(dbv__win32_recstore_export((base_ + "/nowhere").c_str(), &client_), 18u);
  EXPECT_FALSE(fs::exists(ran));
  // A utility that writes no record files: the missing files are reported.
  EXPECT_EQ(dbv__win32_recstore_export(exported_.c_str(), &client_), 13u);
  EXPECT_TRUE(fs::exists(ran));
  EXPECT_FALSE(fs::exists(exported_ + "/file_info.txt"));
  // A utility that fails, or is not there.
  ::setenv(RECSTORE_UTILITY_DIR_VARIABLE, fake_utilities(base_ + "/failing", "exit 3").c_str(), 1);
  EXPECT_EQ(dbv__win32_recstore_export(exported_.c_str(), &client_), 13u);
  ::setenv(RECSTORE_UTILITY_DIR_VARIABLE, (base_ + "/empty").c_str(), 1);
  EXPECT_EQ(dbv__win32_recstore_export(exported_.c_str(), &client_), 13u);
  ::unsetenv(RECSTORE_UTILITY_DIR_VARIABLE);
  EXPECT_TRUE(fs::is_empty(exported_));

  // Backslashes and a missing closing slash name the same directory.
  std::string windows_form = exported_;
  std::replace(windows_form.begin(), windows_form.end(), '/', '\\');
  windows_form[0] = '/';
  EXPECT_EQ(dbv__win32_recstore_export(windows_form.c_str(), &client_), 0u);
  EXPECT_TRUE(fs::exists(exported_ + "/file_info.txt"));

  // A successful export releases the management database again.
  const std::string marker = w1_ + "/recstore/dbm/run/dbmfiles_in_use";
  EXPECT_FALSE(fs::exists(marker));

  dbv_client_t other = client_;
  for (uint32_t number : {0u, 2u, 0xFFFFFFFFu}) {
    other.database_number = number;
    EXPECT_EQ(dbv__win32_recstore_export(exported_.c_str(), &other), 16u) << number;
  }
  recstore__set_db_damaged(true);
  EXPECT_EQ(dbv__win32_recstore_export(exported_.c_str(), &client_), 13u);
  recstore__set_db_damaged(false);
}

TEST_F(ExportImport, AnImportAtTheBlockLimitAnswers20AndChangesNothing) {
  ASSERT_EQ(dbv__win32_recstore_open(w1_.c_str()), 0u);
  ASSERT_EQ(dbv__win32_recstore_dump(&client_), 0u);
  ASSERT_EQ(dbv__win32_recstore_export(exported_.c_str(), &client_), 0u);
  // More than 2,000 blocks of 4,096 bytes of routers.
  ASSERT_EQ(dbx().begin_transaction(), 0);
  for (int i = 1; i <= 14000; ++i) {
    uint8_t router[DBX__R35201_ROUTER_SIZE];
    std::memset(router, 'x', sizeof router);
    platform::put_u32(router, DBX__A35201_ID_OFFSET, static_cast<uint32_t>(i));
    router[DBX__A35201_RAHMENNR_OFFSET] = static_cast<uint8_t>(i & 0xFF);
    router[DBX__A35201_EINBAUPLATZ_OFFSET] = static_cast<uint8_t>(i >> 8);
    std::snprintf(reinterpret_cast<char*>(router + DBX__A35201_ROUTER_NAME_OFFSET), DBX__A35201_ROUTER_NAME_LENGTH,
                  "r%06d", i);
    ASSERT_EQ(dbx().create_record(DBX__R35201_ROUTER, router), 0);
  }
  ASSERT_EQ(dbx().commit_transaction(), 0);
  ASSERT_EQ(dbv__win32_recstore_dump(&client_), 0u);
  const std::string big = base_ + "/big";
  fs::create_directories(big);
  ASSERT_EQ(dbv__win32_recstore_export(big.c_str(), &client_), 0u);

  ASSERT_EQ(dbv__win32_recstore_close(), 0u);
  ASSERT_EQ(dbv__win32_recstore_load(exported_.c_str(), w2_.c_str(), &client_), 0u);
  const std::string small = dump_database(dbx());
  EXPECT_EQ(dbv__win32_recstore_load(big.c_str(), w2_.c_str(), &client_), 20u);
  ASSERT_TRUE(dbx().is_open());
  EXPECT_EQ(first_difference(dump_database(dbx()), small), "");
}

TEST_F(ExportImport, DirectoryTextMustEndInsideItsField) {
  ASSERT_EQ(dbv__win32_recstore_open(w1_.c_str()), 0u);
  ASSERT_EQ(dbv__win32_recstore_dump(&client_), 0u);
  // A directory whose name takes all 200 bytes of the block's field, and one a byte shorter.
  const std::string full = base_ + "/" + std::string(200 - base_.size() - 1, 'd');
  const std::string shorter = full.substr(0, 199);
  ASSERT_EQ(full.size(), 200u);
  fs::create_directories(full);
  fs::create_directories(shorter);
  auto export_to = [](const std::string& dir) {
    uint8_t block[208] = {};
    platform::put_u32(block, 4, 1);
    std::memcpy(block + 8, dir.data(), std::min<size_t>(dir.size(), 200));
    uint32_t length = 0;
    uint8_t* answer = recstore__cmd_export(block, sizeof block, &length);
    EXPECT_NE(answer, nullptr);
    const uint32_t status = answer ? platform::get_u32(answer, 0) : 99;
    std::free(answer);
    return status;
  };
  EXPECT_EQ(export_to(full), 18u);
  EXPECT_TRUE(fs::is_empty(full));
  EXPECT_EQ(export_to(shorter), 0u);
  EXPECT_TRUE(fs::exists(shorter + "/file_info.txt"));
}

TEST_F(ExportImport, TransferDirectoryKeepsNoStaleJournals) {
  ASSERT_EQ(dbv__win32_recstore_open(w1_.c_str()), 0u);
  ASSERT_EQ(dbv__win32_recstore_dump(&client_), 0u);
  const std::string t = w1_ + "/transfer/";
  auto plant = [&] {
    fs::create_directories(t);
    for (const std::string& name : recstore__db_files(1)) write_file(t + name + "-journal", "stale");
  };
  auto journals = [&] {
    std::vector<std::string> left;
    for (const std::string& name : recstore__db_files(1))
      if (fs::exists(t + name + "-journal")) left.push_back(name);
    return left;
  };
  ASSERT_FALSE(recstore__db_files(1).empty());
  plant();
  ASSERT_EQ(dbv__win32_recstore_export(exported_.c_str(), &client_), 0u);
  EXPECT_EQ(journals(), std::vector<std::string>{});
  plant();
  ASSERT_EQ(dbv__win32_recstore_close(), 0u);
  ASSERT_EQ(dbv__win32_recstore_load(exported_.c_str(), w1_.c_str(), &client_), 0u);
  EXPECT_EQ(journals(), std::vector<std::string>{});
}

TEST_F(ExportImport, ExportNeedsABackupAndAWorkingPath) {
  // Nothing open: no working path.
  EXPECT_EQ(dbv__win32_recstore_export(exported_.c_str(), &client_), 13u);
  EXPECT_TRUE(fs::is_empty(exported_));
  EXPECT_FALSE(fs::exists("/transfer/file_info.txt"));

  // A running version whose backups are all gone has nothing to export.
  ASSERT_EQ(dbv__win32_recstore_open(w1_.c_str()), 0u);
  netdb::Task& dbm = recstore__dbm_task();
  ASSERT_EQ(recstore__dbm_open(dbm), 0);
  ASSERT_EQ(recstore__find_supported_db(dbm, 1), 0);
  ASSERT_EQ(dbm.find_owner(DBM__S00401_RUNNING_VERSION), 0);
  ASSERT_EQ(dbm.set_owner_from_current(DBM__S00403_DB_BACKUP), 0);
  int deleted = 0;
  while (dbm.first_member(DBM__S00403_DB_BACKUP) == 0) {
    ASSERT_EQ(dbm.disconnect_and_delete(), 0);
    ++deleted;
  }
  EXPECT_GT(deleted, 0);
  recstore__dbm_close(dbm);
  EXPECT_EQ(dbv__win32_recstore_export(exported_.c_str(), &client_), 13u);
  EXPECT_TRUE(fs::is_empty(exported_));
}

// ---- File info ---------------------------------------------------------------------------------

// In a process started without a standard input the file info's first open gets descriptor 0:
// it is closed again like any other.
TEST(FileInfo, WrittenWithoutAStandardInputLeavesNoDescriptorOpen) {
  const std::string dir = platform::make_temp_dir("file-info-") + "/";
  recstore_file_info info;
  info.database_name = "dbx";
  const int saved = ::dup(0);  // -1 where the test itself runs without one
  ::close(0);
  const int written = recstore__write_file_info(info, dir);
  const bool left_open = ::fcntl(0, F_GETFD) != -1;
  if (saved >= 0) {
    ::dup2(saved, 0);
    ::close(saved);
  }
  EXPECT_EQ(written, 0);
  EXPECT_FALSE(left_open);
  platform::remove_tree(dir);
}

TEST(FileInfo, LayoutAndVersionNumbers) {
  const std::string dir = platform::make_temp_dir("file-info-") + "/";
  recstore_file_info info;
  info.database_name = "dbx";
  info.database_number = 1;
  info.sw_version = "sw021003";
  info.version_name = "db021003";
  info.dictionary = "dbx.dbd";
  info.collation = "vista.ctb";
  info.import_spec = "dbx.imp";
  info.files = {"dbx.d01", "dbx.k01"};
  info.records = {"__r00000.txt", "x_r00101.txt", "x_r38201.txt"};
  ASSERT_EQ(recstore__write_file_info(info, dir), 0);
  const std::string bytes = read_file(dir + "file_info.txt");
  ASSERT_EQ(bytes.size(), 84u + 2 * 16 + 3 * 40);
  EXPECT_EQ(bytes.substr(0, 4), std::string("dbx\0", 4));
  EXPECT_EQ(bytes[15], 1);
  EXPECT_EQ(bytes.substr(16, 9), std::string("sw021003\0", 9));
  EXPECT_EQ(bytes.substr(28, 9), std::string("db021003\0", 9));
  EXPECT_EQ(bytes.substr(52, 10), std::string("vista.ctb\0", 10));
  EXPECT_EQ(bytes.substr(64, 8), std::string("dbx.imp\0", 8));
  EXPECT_EQ(bytes[79], 2);
  EXPECT_EQ(bytes[83], 3);
  EXPECT_EQ(bytes.substr(84 + 16, 8), std::string("dbx.k01\0", 8));
  EXPECT_EQ(bytes.substr(84 + 32 + 40, 13), std::string("x_r00101.txt\0", 13));
  recstore_file_info back;
  ASSERT_EQ(recstore__read_file_info(dir, &back), 0);
  EXPECT_EQ(back.records, info.records);
  EXPECT_EQ(back.files, info.files);
  EXPECT_EQ(back.import_spec, "dbx.imp");
  // Names too long for their fields are refused rather than cut.
  info.records[0] = std::string(40, 'a');
  EXPECT_EQ(recstore__write_file_info(info, dir), -1);
  // A name that fills its whole field has no end inside it.
  struct Unterminated {
    size_t offset, room;
  } fields[] = {{0, 15}, {16, 12}, {28, 12}, {40, 12}, {52, 12}, {64, 15}, {84, 14}, {84 + 32, 40}, {84 + 32 + 80, 40}};
  for (const Unterminated& f : fields) {
    std::string cut = bytes;
    cut.replace(f.offset, f.room, std::string(f.room, 'n'));
    write_file(dir + "file_info.txt", cut);
    EXPECT_EQ(recstore__read_file_info(dir, &back), -2) << f.offset;
  }
  write_file(dir + "file_info.txt", bytes.substr(0, 83));
  EXPECT_EQ(recstore__read_file_info(dir, &back), -1);
  write_file(dir + "file_info.txt", bytes + "x");
  EXPECT_EQ(recstore__read_file_info(dir, &back), -2);
  platform::remove_tree(dir);

  EXPECT_EQ(recstore__version_of_name("db021003"), 21003u);
  EXPECT_EQ(recstore__version_of_name("db021002"), 21002u);
  EXPECT_EQ(recstore__version_of_name("db1021003"), 21003u);  // only six digits count
  EXPECT_EQ(recstore__version_of_name("db"), 0u);
}

}  // namespace
