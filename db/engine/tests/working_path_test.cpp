/*
 * Pins down how the engine stores the working path it is given: one form with forward slashes, one
 * spelled as the caller wrote it. The setter's result tells only whether the path is an existing
 * directory, so a null result does not mean that nothing was stored. Each test starts from a reset
 * engine and its own temporary directory, because the stored path outlives a single call.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "instance.h"
#include "platform/paths.h"
#include "recstore/test_support.h"

namespace {

class WorkingPath : public ::testing::Test {
 protected:
  void SetUp() override {
    recstore__reset_for_tests();
    dir_ = platform::make_temp_dir("wp-");
  }
  void TearDown() override { platform::remove_tree(dir_); }
  std::string dir_;
};

TEST_F(WorkingPath, FormsOfTheStoredPath) {
  struct Case {
    const char* given;
    const char* slash_form;
    const char* native_form;
  } cases[] = {
      {"C:\\data\\", "C:/data", "C:\\data"},
      {"C:/data", "C:/data", "C:/data"},
      {"C:\\data", "C:/data", "C:\\data"},
      {"/srv/db/", "/srv/db/", "/srv/db/"},  // only backslashes count as the trailing separator
  };
  for (const Case& c : cases) {
    // None of these directories exist: the path is refused but stored anyway.
    EXPECT_EQ(recstore__set_working_path(c.given), nullptr) << c.given;
    EXPECT_STREQ(recstore__working_path(), c.slash_form) << c.given;
    EXPECT_STREQ(recstore__working_path_native(), c.native_form) << c.given;
  }
}

TEST_F(WorkingPath, ExistingDirectoryIsAcceptedAndCurrentDirectoryKept) {
  auto before = std::filesystem::current_path();
  EXPECT_NE(recstore__set_working_path(dir_.c_str()), nullptr);
  EXPECT_EQ(recstore__working_path(), dir_);
  EXPECT_EQ(std::filesystem::current_path(), before);
  // A regular file is no working path.
  std::string file = dir_ + "/f";
  fclose(fopen(file.c_str(), "w"));
  EXPECT_EQ(recstore__set_working_path(file.c_str()), nullptr);
}

TEST_F(WorkingPath, ShorterPathReplacesLongerOne) {
  recstore__set_working_path("C:\\a\\much\\longer\\path");
  // The second path has 4 characters against 21 before it, so a copy that failed to end the string
  // would show the old tail.
  recstore__set_working_path("C:\\b");
  EXPECT_STREQ(recstore__working_path(), "C:/b");
  EXPECT_STREQ(recstore__working_path_native(), "C:\\b");
}

TEST_F(WorkingPath, LengthLimit) {
  recstore__set_working_path("C:\\before");
  std::string p255(255, 'a');
  recstore__set_working_path(p255.c_str());
  EXPECT_EQ(std::string(recstore__working_path()), p255);
  // 255 characters is the longest path stored. At 256 the call changes nothing, and both forms
  // keep the previous value.
  std::string p256(256, 'b');
  EXPECT_EQ(recstore__set_working_path(p256.c_str()), nullptr);
  EXPECT_EQ(std::string(recstore__working_path()), p255);
  EXPECT_EQ(std::string(recstore__working_path_native()), p255);
}

}  // namespace
