// Release and backup descriptions read from real archives, and the CRC.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <zip.h>

#include "frvtools/description_files.h"

namespace com = platform::com;
namespace fs = std::filesystem;

namespace {

// Each test gets a folder of its own that holds both its archives and the temporary files of the
// extraction, so counting the entries shows whether the parser cleaned up.
class DescriptionFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/frvdescXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // Temporary files of the extraction go here, so a test sees what is left behind.
    setenv("TMPDIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TMPDIR");
    fs::remove_all(dir_);
  }

  // A zip archive holding the given (name, content) entries.
  std::string archive(const std::vector<std::pair<std::string, std::string>>& entries) {
    // The counter gives every archive of a test a new name, so a later one does not replace an
    // earlier one.
    std::string path = dir_ + "/a" + std::to_string(count_++) + ".zip";
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(z, nullptr);
    for (const auto& [name, content] : entries) {
      // The 0 leaves the content with the caller and libzip does not copy it. It is read only in
      // zip_close, so the entries must live until then; a temporary passed as the argument does,
      // up to the end of the call.
      zip_source_t* src = zip_source_buffer(z, content.data(), content.size(), 0);
      EXPECT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE), 0);
    }
    EXPECT_EQ(zip_close(z), 0);
    return path;
  }
  // Counts the direct entries of the folder: the archives made so far plus anything left behind.
  size_t files_in_dir() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }

  std::string dir_;
  int count_ = 0;
};

TEST_F(DescriptionFiles, ReleaseDescription) {
  std::string a = archive({{"release.ini",
                            "; package description\r\n"
                            "[neutral]\r\ndate=1234567890\r\ntype=2\r\n"
                            "[en]\r\nlabel=English label\r\n"
                            "[DE]\r\n  Label =  \"R 7.1 Sonder\"  \r\ncomment=" +
                                std::string(80, 'c') + "\r\ninfofile=info\\liesmich.txt\r\n"
                                "[de]\r\nlabel=second section is not read\r\n"}});
  vs_releaseinfo_t info;
  // The pattern makes untouched fields recognisable; zeros could not be told from a zero written
  // by the parser.
  std::memset(&info, 0xAB, sizeof info);
  vs_anlagentyp_t type = VS_ANLAGENTYP_NONE;
  // Date and type come from [neutral], the texts from the first [de] section. Section and key
  // names match in any case ("DE", "Label"), blanks around a value and its quotes are removed, and
  // the [en] label is ignored.
  ASSERT_EQ(FrvParseReleaseIni2(a.c_str(), &info, &type), com::S_OK);
  EXPECT_EQ(info.releasedate, 1234567890u);
  EXPECT_STREQ(info.releaselabel.releaselabel, "R 7.1 Sonder");
  // The 80 characters are cut to 59, which leaves the last byte of the field for the terminating
  // zero.
  EXPECT_EQ(std::string(info.releasecomment.releasecomment), std::string(59, 'c'));
  EXPECT_STREQ(info.infofile.path, "info\\liesmich.txt");
  EXPECT_EQ(type, VS_ANLAGENTYP_MODEL2);
  // Fields the description does not fill stay as the caller set them.
  EXPECT_EQ(info.recstorever, 0xABABABABu);
  EXPECT_EQ(files_in_dir(), 1u);  // only the archive: the extracted file is gone
}

TEST_F(DescriptionFiles, ReleaseSystemTypeAndEmptyLabel) {
  const std::pair<const char*, vs_anlagentyp_t> types[] = {
      {"1", VS_ANLAGENTYP_MODEL1}, {"2", VS_ANLAGENTYP_MODEL2}, {"3", VS_ANLAGENTYP_NONE}, {"x", VS_ANLAGENTYP_NONE}};
  for (const auto& [text, want] : types) {
    std::string a = archive({{"release.ini", std::string("[neutral]\ntype=") + text + "\n[de]\nlabel=L\n"}});
    vs_releaseinfo_t info{};
    // Starting from a valid type shows that an unknown one ("3" or "x") is actively set to NONE,
    // while the call still succeeds.
    vs_anlagentyp_t type = VS_ANLAGENTYP_MODEL1;
    EXPECT_EQ(FrvParseReleaseIni2(a.c_str(), &info, &type), com::S_OK);
    EXPECT_EQ(type, want) << text;
    // The form without a type accepts the same archives, whatever their type entry says.
    EXPECT_EQ(FrvParseReleaseIni(a.c_str(), &info), com::S_OK);
  }
  // An empty label fails with the date already stored.
  std::string a = archive({{"release.ini", "[neutral]\ndate=77\n[de]\nlabel=\ncomment=kept out\n"}});
  vs_releaseinfo_t info{};
  vs_anlagentyp_t type = VS_ANLAGENTYP_MODEL1;
  // The date is stored before the label is checked, the comment after it; on this failure a caller
  // therefore finds the record partly filled, and the type as it was.
  EXPECT_EQ(FrvParseReleaseIni2(a.c_str(), &info, &type), com::E_FAIL);
  EXPECT_EQ(info.releasedate, 77u);
  EXPECT_STREQ(info.releasecomment.releasecomment, "");
  EXPECT_EQ(type, VS_ANLAGENTYP_MODEL1);
}

TEST_F(DescriptionFiles, BackupDescription) {
  std::string a = archive({{"backup.ini",
                            "[neutral]\ntype=3\nlabel=Wochensicherung\ncomment=vor Umbau\ndate=1700000000\n"
                            "creator.name=" + std::string(40, 'u') + "\ncreator.computer=PC-7\n"
                            "customer.name=M\xFCller GmbH\ncustomer.number=123456789012\n"
                            "releaselabel=R 7.1\nrecstorever=34500\noffline=true\n"}});
  vs_backupinfo_t info{};
  // The directory does not come from the description, so the value set by the caller must survive
  // the call.
  std::strcpy(info.directory.path, "/kept");
  ASSERT_EQ(FrvParseBackupIni(a.c_str(), &info), com::S_OK);
  EXPECT_EQ(info.backuptype, 3u);
  EXPECT_EQ(info.backupdate, 1700000000u);
  EXPECT_STREQ(info.backuplabel.backuplabel, "Wochensicherung");
  EXPECT_STREQ(info.backupcomment.backupcomment, "vor Umbau");
  // Forty characters are cut to 31 plus the terminating zero.
  EXPECT_EQ(std::string(info.creator.username.username), std::string(31, 'u'));
  EXPECT_STREQ(info.creator.computername.computername, "PC-7");
  // The byte 0xFC comes through as it is: the text is not converted to another encoding.
  EXPECT_STREQ(info.customername.customername, "M\xFCller GmbH");
  // Exactly the field's size loses the last character.
  EXPECT_STREQ(info.customernumber.customernumber, "12345678901");
  EXPECT_STREQ(info.releaselabel.releaselabel, "R 7.1");
  EXPECT_EQ(info.recstorever, 34500u);
  EXPECT_EQ(info.offline, vs_bool_true);
  EXPECT_STREQ(info.directory.path, "/kept");

  // Only the value "true" in lower case counts, though the key matches in any case and blanks
  // around both are ignored.
  const std::pair<const char*, vs_bool_t> offline[] = {
      {"offline=True\n", vs_bool_false}, {"offline=TRUE\n", vs_bool_false}, {"offline=1\n", vs_bool_false},
      {"", vs_bool_false}, {"Offline = true \n", vs_bool_true}};
  for (const auto& [line, want] : offline) {
    std::string b = archive({{"backup.ini", std::string("[neutral]\ndate=5\n") + line}});
    vs_backupinfo_t i{};
    // Starting from true shows that false is written, also when the key is missing.
    i.offline = vs_bool_true;
    EXPECT_EQ(FrvParseBackupIni(b.c_str(), &i), com::S_OK);
    EXPECT_EQ(i.offline, want) << line;
  }
}

// The system an export names: each key read when present, unset when missing (a language 0
// is a language, not a missing one).
TEST_F(DescriptionFiles, BackupSystemKeysAreReadOnlyWhenNamed) {
  struct Case {
    const char* keys;
    std::optional<uint32_t> country, language;
    std::optional<std::string> base;
  };
  // The base number stays text, since the zero in front of "0711" would be lost in a number.
  const Case cases[] = {
      {"country=49\nlanguage=7\nbasecallnum=0711\n", 49u, 7u, "0711"},
      {"country=49\n", 49u, std::nullopt, std::nullopt},
      {"language=0\n", std::nullopt, 0u, std::nullopt},
      {"", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string a = archive({{"backup.ini", std::string("[neutral]\ndate=5\n") + c.keys}});
    FrvBackupSystem named;
    named.language = 99u;  // what was there before is not kept
    // The second and fourth rows name no language, so they pass only if the 99 is cleared; the
    // third must give 0 and not an unset value.
    ASSERT_EQ(FrvParseBackupSystem(a.c_str(), &named), com::S_OK) << c.keys;
    EXPECT_EQ(named.country, c.country) << c.keys;
    EXPECT_EQ(named.language, c.language) << c.keys;
    EXPECT_EQ(named.base_number, c.base) << c.keys;
  }
}

TEST_F(DescriptionFiles, Failures) {
  // No date, or date 0: E_FAIL and nothing written.
  for (const char* text : {"[neutral]\nlabel=x\n", "[neutral]\ndate=0\nlabel=x\n", "[other]\ndate=9\n"}) {
    std::string a = archive({{"backup.ini", text}});
    vs_backupinfo_t info{};
    EXPECT_EQ(FrvParseBackupIni(a.c_str(), &info), com::E_FAIL) << text;
    // The label is in the first two texts, yet it is not copied: the date is checked before
    // anything is stored.
    EXPECT_STREQ(info.backuplabel.backuplabel, "");
  }
  // An archive without the entry, and no archive at all: the extraction's failure, no file left.
  std::string a = archive({{"other.txt", "x"}});
  // Counted after the archive was made, so that only files left by the three failing calls would
  // raise the number.
  size_t before = files_in_dir();
  vs_backupinfo_t info{};
  // Only failure as such is checked, because the code is the one the extraction reports.
  EXPECT_TRUE(com::FAILED(FrvParseBackupIni(a.c_str(), &info)));
  vs_releaseinfo_t release{};
  EXPECT_TRUE(com::FAILED(FrvParseReleaseIni(a.c_str(), &release)));
  EXPECT_TRUE(com::FAILED(FrvParseReleaseIni((dir_ + "/missing.qys").c_str(), &release)));
  EXPECT_EQ(files_in_dir(), before);
}

TEST(Crc, KnownValuesAndChaining) {
  struct Case {
    uint16_t start;
    const char* data;
    uint16_t crc;
  };
  // Empty data returns the start value unchanged: nothing is applied to the result at the end,
  // which is what lets one call continue another.
  const Case cases[] = {{0, "123456789", 0x2189}, {0xFFFF, "abc", 0x61DA}, {0, "abc", 0x58E9}, {0x1234, "", 0x1234}};
  for (const Case& c : cases) EXPECT_EQ(FrvCalcCRC(c.start, c.data, std::strlen(c.data)), c.crc) << c.data;
  // Chained over several buffers as the flash-card assistant does.
  uint16_t crc = FrvCalcCRC(0xFFFF, "12345", 5);
  // The result of the first part is the start value of the second, and the split must not change
  // the sum.
  EXPECT_EQ(FrvCalcCRC(crc, "6789", 4), FrvCalcCRC(0xFFFF, "123456789", 9));
}

}  // namespace
