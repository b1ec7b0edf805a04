// A local file's properties as zltbrowser --properties shows them: the page of each file type's
// handler (package, backup, announcement data) in one sheet titled with the file's name, and a
// file no handler reads, or of no registered type, refused in words with no sheet.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../file_properties.h"
#include "browser_test_support.h"
#include "frvtools/zip.h"

namespace {

namespace ui = platform::ui;

class FilePropertiesTest : public zlt::testing::ModuleTest {
 protected:
  void SetUp() override {
    use_module_directory_of(SOFTWARE_MODULE_PATH);
    start("zlt-file-properties");
    register_modules({SOFTWARE_MODULE_PATH, BACKUP_MODULE_PATH, WAKEUP_MODULE_PATH});
  }
  // The archive `name` in the test's folder holding the description `entry` with `text`.
  std::string archive(const std::string& name, const char* entry, const std::string& text) {
    const std::string dir = data_ + "/" + name + ".d";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/" + entry) << text;
    const std::string path = data_ + "/" + name;
    const char* names[] = {entry};
    EXPECT_EQ(FrvZip(path.c_str(), dir.c_str(), 1, names), platform::com::S_OK);
    return path;
  }
};

TEST_F(FilePropertiesTest, EachFileTypeShowsItsPageUnderTheFilesName) {
  const struct {
    std::string file;
  } cases[] = {
      {archive("parts.qys", "release.ini", "[neutral]\ndate=1700000000\ntype=0\n[de]\nlabel=R2.4100\n")},
      {archive("monday.qyb", "backup.ini", "[neutral]\ndate=1700000000\nlabel=Monday\n")},
      {archive("de.qyd", "language.ini", "[neutral]\napplication=awake\nlanguage=de\n")},
  };
  for (const auto& c : cases) {
    const std::string name = std::filesystem::path(c.file).filename().string();
    int pages = 0, page_template = 0;
    std::string title;
    host.expect_sheet(name, [&](ui::PropertySheet& sheet) {
      pages = sheet.page_count();
      page_template = sheet.page(0).template_id();
      title = sheet.title();
      EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
    });
    EXPECT_EQ(zlt::show_file_properties(c.file), 0) << name;
    EXPECT_EQ(pages, 1) << name;
    EXPECT_EQ(page_template, 203) << name;
    EXPECT_EQ(title, name + " Properties");
  }
}

TEST_F(FilePropertiesTest, AFileNoPageReadsIsRefusedWithoutASheet) {
  std::ofstream(data_ + "/broken.qys") << "no archive";
  std::ofstream(data_ + "/notes.txt") << "text";
  std::ofstream(data_ + "/README") << "text";
  std::ofstream(data_ + "/.qys") << "text";  // a hidden file's name, not a type
  const struct {
    std::string file;
    std::string reason;
  } cases[] = {
      {data_ + "/broken.qys", "no page of Tessavo.Software shows this file"},
      {data_ + "/notes.txt", "no file type .txt is registered"},
      {data_ + "/README", "the file has no file type"},
      {data_ + "/.qys", "the file has no file type"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(zlt::show_file_properties(c.file), 1) << c.file;
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
  }
  // (The scripted host fails the test on any sheet it was not told to expect.)
}

}  // namespace
