// For the folder tests: a temporary folder of the test's own, made under umask 022 as a person's
// shell has it, and the mode of a path.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace private_folder_testing {

inline mode_t mode_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_mask_ = ::umask(022);
    char tmpl[] = "/tmp/private_files_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    ::umask(old_mask_);
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
  mode_t old_mask_ = 022;
};

}  // namespace private_folder_testing
