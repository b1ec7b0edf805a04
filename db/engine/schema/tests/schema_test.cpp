/*
 * Checks the engine's embedded files in three ways: writing them to disk by number, reading the
 * configuration dictionary back into a descriptor, and comparing header counts and generated
 * constants with pinned values. The tests on the fixture work in a temporary directory and start
 * from reset descriptors, since descriptors are reached by number and outlive a single test. The
 * dictionary counts are read straight from the image bytes, and the constant tests touch no image
 * at all. A change in the order or layout of the schema tables shows up as a changed number here.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "dbm_schema.h"
#include "dbx_schema.h"
#include "descriptors.h"
#include "platform/bytes.h"
#include "platform/paths.h"
#include "schema/embedded.h"

namespace {

// A file that cannot be opened reads as an empty string, so it shows up as a content mismatch and
// not as an error of its own.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_all(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Valid for numbers 1 to 5 only: the null that any other number gives is not checked here. The
// explicit size keeps zero bytes inside the image.
std::string image(int number) {
  const recstore_schema::EmbeddedImage* e = recstore_schema::embedded_image(number);
  return std::string(reinterpret_cast<const char*>(e->data), e->size);
}

// The 16-bit counts start at byte 8 of the header: index 0 files, 1 record types, 2 fields, 3
// sets, 6 key components. Index 6 is read at 8 + 2 * 6 = 20, just before the first file name at
// byte 22.
uint16_t count(const std::string& dbd, int index) {
  return platform::get_u16(dbd.data(), 8 + 2 * static_cast<size_t>(index));
}

class BuiltInFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears what an earlier test's dictionary read left in the descriptors; TearDown does the
    // same for the next test.
    recstore__reset_descriptors();
    dir_ = platform::make_temp_dir("schema-");
  }
  void TearDown() override {
    recstore__reset_descriptors();
    platform::remove_tree(dir_);
  }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  std::string dir_;
};

TEST_F(BuiltInFiles, EachNumberWritesItsImageExactly) {
  struct Case {
    int number;
    const char* name;
  } cases[] = {{1, "dbm.dbd"}, {2, "dbx.dbd"}, {3, "dbx.imp"}, {4, "vista.ctb"}, {5, "dbwork.dbd"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(recstore_schema::embedded_image(c.number)->name, c.name);
    ASSERT_EQ(recstore__write_embedded_file(c.number, path(c.name).c_str()), 0);
    EXPECT_EQ(read_all(path(c.name)), image(c.number));
  }
  EXPECT_EQ(image(4).size(), 604u);
  EXPECT_EQ(image(5).size(), 717u);
  // With position 0, rfind can match only at the very start, which makes this a prefix check.
  EXPECT_EQ(image(3).rfind("database dbx;", 0), 0u);
}

TEST_F(BuiltInFiles, UnknownNumbersCreateNoFile) {
  for (int number : {0, 6, -1}) {
    // One path per number, so a file made for one number cannot be mistaken for another's.
    std::string p = path("unknown") + std::to_string(number);
    EXPECT_EQ(recstore__write_embedded_file(number, p.c_str()), 1);
    EXPECT_FALSE(exists(p));
  }
}

TEST_F(BuiltInFiles, WritingOverALongerFileTruncatesIt) {
  std::string p = path("vista.ctb");
  // 5000 bytes against an image of 604: without truncation, 4396 old bytes would remain behind the
  // new content.
  write_all(p, std::string(5000, 'x'));
  ASSERT_EQ(recstore__write_embedded_file(4, p.c_str()), 0);
  EXPECT_EQ(read_all(p), image(4));
}

// Status 2 means the target could not be opened, whether its parent directory is absent or the
// path is itself a directory.
TEST_F(BuiltInFiles, FileThatCannotBeCreated) {
  EXPECT_EQ(recstore__write_embedded_file(2, path("missing/dbx.dbd").c_str()), 2);
  EXPECT_EQ(recstore__write_embedded_file(2, dir_.c_str()), 2);  // a directory
}

// The device opens normally but refuses written data, which separates status 3 from the open
// failure's 2.
TEST_F(BuiltInFiles, FailingWriteReportsThree) {
  if (!exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(recstore__write_embedded_file(2, "/dev/full"), 3);
}

TEST_F(BuiltInFiles, ReaderListsFilesAndRecordTypesOfTheConfigurationDictionary) {
  ASSERT_EQ(recstore__write_embedded_file(2, path("dbx.dbd").c_str()), 0);
  ASSERT_EQ(recstore__read_dictionary(path("dbx.dbd").c_str(), 1), 0);
  const recstore_descriptor* d = recstore__descriptor(1);
  std::string dbd = image(2);
  // The counts are asserted, not merely expected, because the lines below index into the lists.
  ASSERT_EQ(d->file_count, count(dbd, 0));
  ASSERT_EQ(d->file_count, static_cast<uint32_t>(DBX_FILE_COUNT));
  EXPECT_STREQ(d->files[0], "dbx.d01");
  EXPECT_STREQ(d->files[1], "dbx.k01");
  ASSERT_EQ(d->record_count, static_cast<uint32_t>(DBX_RECORD_COUNT));
  EXPECT_EQ(d->record_count, count(dbd, 1));

  // Record constants start at 10000, so subtracting that gives the list index: 10004 - 10000 = 4,
  // the entry checked literally on the next line.
  EXPECT_STREQ(d->records[DBX__R00101_ANLAGE_SERVICE - 10000], "x_r00101.txt");
  EXPECT_STREQ(d->records[4], "x_r00101.txt");
  EXPECT_STREQ(d->records[DBX__R01201_BAUGRUPPE - 10000], "x_r01201.txt");
  EXPECT_STREQ(d->records[DBX__R38201_SIP_OUTG_RULE - 10000], "x_r38201.txt");
  // The notification records get the import description's names, so that an export and
  // import carries them too.
  EXPECT_STREQ(d->records[DB__R00000_NOTIFY_INSTANCE - 10000], "__r00000.txt");
  EXPECT_STREQ(d->records[DB__R00003_NOTIFY_ATTACH - 10000], "__r00003.txt");
  // Behind the short name the entry keeps the bytes of the lowered long name.
  const char* long_name = "dbx__r00101_anlage_service.txt";
  // The short name's 12 characters and its null fill bytes 0 to 12, so the comparison starts at
  // 13. The long name has 30 characters, which leaves 30 - 13 + 1 = 18 bytes, the ending null
  // included.
  EXPECT_EQ(std::memcmp(d->records[4] + 13, long_name + 13, std::strlen(long_name) - 13 + 1), 0);
  // The fixed fields stay as they were.
  EXPECT_STREQ(d->name, "xdb021003");
  EXPECT_EQ(d->version_id, 21003u);
}

TEST_F(BuiltInFiles, ReaderRefusalsLeaveTheDescriptorUntouched) {
  std::string dbd = image(2);
  std::string too_many_files = dbd;
  // Bytes 8 and 10 hold the file and record type counts; each is set one above its list's
  // capacity.
  platform::put_u16(too_many_files.data(), 8, RECSTORE_DESCRIPTOR_FILES + 1);
  std::string too_many_records = dbd;
  platform::put_u16(too_many_records.data(), 10, RECSTORE_DESCRIPTOR_RECORDS + 1);
  std::string long_file_name = dbd;
  // Byte 22 starts the first file name; the 15 bytes are 14 characters and the null.
  std::memcpy(long_file_name.data() + 22, "dbx_anlage.d01", 15);  // 14 characters
  // The header still announces its record types, but the bytes end where their names would begin.
  std::string no_names = dbd.substr(0, dbd.find("DB__R00000"));
  // 15 bytes end halfway through the set count at bytes 14 and 15.
  std::string short_header = dbd.substr(0, 15);
  struct Case {
    const char* name;
    std::string bytes;
    int database;
  } cases[] = {
      {"more files than the list holds", too_many_files, 1},
      {"more record types than the list holds", too_many_records, 1},
      {"file name longer than 12 characters", long_file_name, 1},
      {"name list cut off", no_names, 1},
      {"header cut off", short_header, 1},
      {"no such database", dbd, 2},
  };
  recstore_descriptor before;
  // Copied as raw bytes, padding included, so that memcmp can later compare the whole structure.
  std::memcpy(&before, recstore__descriptor(1), sizeof before);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_all(path("bad.dbd"), c.bytes);
    EXPECT_EQ(recstore__read_dictionary(path("bad.dbd").c_str(), c.database), -1);
    EXPECT_EQ(std::memcmp(&before, recstore__descriptor(1), sizeof before), 0);
  }
  EXPECT_EQ(recstore__read_dictionary(path("absent.dbd").c_str(), 1), -1);
  EXPECT_EQ(std::memcmp(&before, recstore__descriptor(1), sizeof before), 0);
}

// No dictionary is read first: descriptor 0 has these values straight after the reset, and number
// 2 gives null.
TEST_F(BuiltInFiles, ManagementDescriptorIsFixed) {
  const recstore_descriptor* d = recstore__descriptor(0);
  EXPECT_STREQ(d->name, "mdb000001");
  EXPECT_EQ(d->version_id, 1u);
  EXPECT_EQ(d->file_count, 2u);
  EXPECT_EQ(d->record_count, 0u);
  EXPECT_STREQ(d->files[0], "dbm.d01");
  EXPECT_STREQ(d->files[1], "dbm.k01");
  EXPECT_EQ(recstore__descriptor(2), nullptr);
}

TEST(Dictionaries, CountsOfTheManagementAndWorkDictionaries) {
  std::string dbm = image(1);
  // The signature is compared by explicit length, as it ends in a control byte and not in a null.
  ASSERT_EQ(dbm.compare(0, 6, std::string("V3.00\x1a", 6)), 0);
  EXPECT_EQ(platform::get_u16(dbm.data(), 6), 1024);
  EXPECT_EQ(count(dbm, 0), 2);   // files
  EXPECT_EQ(count(dbm, 1), 9);   // record types
  EXPECT_EQ(count(dbm, 2), 27);  // fields
  EXPECT_EQ(count(dbm, 3), 10);  // sets
  EXPECT_EQ(count(dbm, 6), 4);   // key components
  EXPECT_EQ(std::string(dbm.data() + 22), "dbm.d01");
  // File entries are 60 bytes apart: the second name is at 22 + 60 = 82.
  EXPECT_EQ(std::string(dbm.data() + 82), "dbm.k01");

  std::string work = image(5);
  EXPECT_EQ(platform::get_u16(work.data(), 6), 1024);
  EXPECT_EQ(count(work, 0), 3);
  EXPECT_EQ(count(work, 1), 3);
  EXPECT_EQ(count(work, 2), 14);
  EXPECT_EQ(count(work, 3), 1);
  EXPECT_EQ(count(work, 6), 5);

  std::string dbx = image(2);
  EXPECT_EQ(platform::get_u16(dbx.data(), 6), 2048);
  EXPECT_EQ(count(dbx, 1), DBX_RECORD_COUNT);
  EXPECT_EQ(count(dbx, 3), DBX_SET_COUNT);
}

// Records count from 10000 and sets from 20000. A field is its record's index times 1000 plus its
// position: record 10004 has index 4, so its field 8 is 4008. Inserting a record type therefore
// shifts the constants of those after it.
TEST(Constants, FollowFromTheDictionaryOrder) {
  EXPECT_EQ(DB__R00000_NOTIFY_INSTANCE, 10000);
  EXPECT_EQ(DB__N00000_NOTIFY, 20000);
  EXPECT_EQ(DBX__R00101_ANLAGE_SERVICE, 10004);
  EXPECT_EQ(DBX__A00101_ANLAGEN_KEY, 4008);
  EXPECT_EQ(DBX__R00801_USER, 10034);
  EXPECT_EQ(DBX__R01201_BAUGRUPPE, 10038);
  EXPECT_EQ(DBX__C01201_RE, 38022);
  EXPECT_EQ(DBX__C04001_REAC, 63137);
  EXPECT_EQ(DBX__C09201_RNR, 110013);
  EXPECT_EQ(DBX__A09201_RNR, 110001);
  EXPECT_EQ(DBX__R38201_SIP_OUTG_RULE, 10173);
  EXPECT_EQ(DBX__S00102_ANLAGE__BGE_TIMER, 20001);
  EXPECT_EQ(DBX__S01201_BAUGR_TO_ANSCHL, 20024);
  // The highest index, 164, belongs to the last of the 165 sets.
  EXPECT_EQ(DBX__S37101_IPR_FACTORY_SETTING, 20164);
  EXPECT_EQ(DBX_RECORD_COUNT, 183);
  EXPECT_EQ(DBX_SET_COUNT, 165);

  EXPECT_EQ(DBM__R00101_RECSTORE, 10000);
  EXPECT_EQ(DBM__A00101_RECSTORE_ID, 0);
  EXPECT_EQ(DBM__C00201_SUPPORTED_DB, 1006);
  EXPECT_EQ(DBM__A00201_REVISE_NOTE, 1003);
  EXPECT_EQ(DBM__A00301_VERSION_ID, 2000);
  EXPECT_EQ(DBM__A00401_BACKUP_COUNTER, 4004);
  EXPECT_EQ(DBM__C00401_DB_VERSION, 4007);
  EXPECT_EQ(DBM__S00801_SW_LIST, 20009);
}

TEST(Constants, ImageSizesOffsetsAndKeyWidths) {
  // Fill bytes before an aligned field, padding to the widest integer, texts only.
  EXPECT_EQ(DBX__A02201_KABELLAENGE_OFFSET, 32);
  EXPECT_EQ(DBX__R02201_FIXED_PART_SIZE, 40);
  EXPECT_EQ(DBX__R05201_TEAM_SIZE, 12);
  EXPECT_EQ(DBX__R35101_ROUTING_SIZE, 6);
  // An odd size shows that a record of texts gets no padding at its end, unlike the 40 and 12
  // above.
  EXPECT_EQ(DBX__R05601_NOTIZ_SIZE, 49);
  EXPECT_EQ(DBX__R07301_FIRMA_LW_REF_SIZE, 0);
  EXPECT_EQ(DBX__A01301_RAHMENNR_OFFSET, 95);
  EXPECT_EQ(DBX__A00101_ANLAGEN_KEY_OFFSET, 92);
  EXPECT_EQ(DBX__A00101_ANLAGEN_KEY_LENGTH, 2);
  // Compound keys carry the padded width of their components.
  EXPECT_EQ(DBX__C00119_MUSIK_KANAL_LENGTH, 4);
  EXPECT_EQ(DBX__C09301_ZRNR_LW_BNDL_ID_LENGTH, 36);
  EXPECT_EQ(DBX__C38201_PROVIDER_RNR_LENGTH, 16);
  EXPECT_EQ(DBX__C04001_PAR_ID_RNR_LENGTH, 6);
  EXPECT_EQ(DBM__R00101_RECSTORE_SIZE, 176);
}

}  // namespace
