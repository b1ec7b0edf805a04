#include "platform/private_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

mode_t mode_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

class PrivateFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_mask_ = ::umask(022);
    char tmpl[] = "/tmp/private_files_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    ::umask(old_mask_);
    fs::remove_all(dir_);
  }
  // Another user's folder: one made and given away when this is root (for root the root folder
  // is its own, and would be tightened), else the root folder.
  std::string foreign_folder() {
    if (::geteuid() != 0) return "/";
    const std::string foreign = dir_ + "/theirs";
    fs::create_directory(foreign);
    ::chmod(foreign.c_str(), 0755);
    return ::chown(foreign.c_str(), 65534, 65534) == 0 ? foreign : std::string();
  }
  std::string dir_;
  mode_t old_mask_ = 022;
};

TEST_F(PrivateFilesTest, MissingFoldersAreMadePrivateUnderALooseUmask) {
  const auto status = platform::make_private_dir(dir_ + "/a/b/c/");
  ASSERT_TRUE(status.ok()) << status.message;
  for (const char* folder : {"/a", "/a/b", "/a/b/c"}) EXPECT_EQ(mode_of(dir_ + folder), 0700u) << folder;
  // Ready already: nothing to do, and no complaint.
  EXPECT_TRUE(platform::make_private_dir(dir_ + "/a/b/c").ok());
}

TEST_F(PrivateFilesTest, ALooserFolderOfTheUsersOwnIsTightenedItsParentsLeft) {
  fs::create_directories(dir_ + "/home/data");
  ::chmod((dir_ + "/home").c_str(), 0755);
  // 0701: no more than the others' search bit.
  for (const mode_t loose : {mode_t{02775}, mode_t{0701}}) {
    SCOPED_TRACE(loose);
    ::chmod((dir_ + "/home/data").c_str(), loose);
    const auto status = platform::make_private_dir(dir_ + "/home/data");
    ASSERT_TRUE(status.ok()) << status.message;
    EXPECT_EQ(mode_of(dir_ + "/home/data"), 0700u);
    EXPECT_EQ(mode_of(dir_ + "/home"), 0755u);
  }
}

TEST_F(PrivateFilesTest, AFolderOfAnotherUserOrAFileIsRefusedInWordsAndLeftAsItIs) {
  const std::string foreign = foreign_folder();
  ASSERT_FALSE(foreign.empty());
  const mode_t before = mode_of(foreign);
  auto status = platform::make_private_dir(foreign);
  EXPECT_FALSE(status.ok());
  EXPECT_TRUE(status.foreign);
  EXPECT_NE(status.message.find("belongs to another user"), std::string::npos) << status.message;
  EXPECT_EQ(mode_of(foreign), before);

  const std::string file = dir_ + "/plain";
  std::ofstream(file) << "x";
  ::chmod(file.c_str(), 0644);
  status = platform::make_private_dir(file);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(status.message, file + " is not a folder");
  EXPECT_FALSE(status.foreign);
  EXPECT_EQ(mode_of(file), 0644u);
  // Nor can a folder be made below a file.
  status = platform::make_private_dir(file + "/below");
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message.find("cannot create " + file + "/below"), std::string::npos) << status.message;
  EXPECT_FALSE(platform::make_private_dir("").ok());
}

TEST_F(PrivateFilesTest, NewFilesAndSubfoldersArePrivateEvenWithoutAUmask) {
  ::umask(0);
  int fd = platform::open_private_file(dir_ + "/new", O_WRONLY);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(mode_of(dir_ + "/new"), 0600u);
  EXPECT_TRUE(platform::make_private_subdir(dir_ + "/sub"));
  EXPECT_TRUE(platform::make_private_subdir(dir_ + "/sub"));
  EXPECT_EQ(mode_of(dir_ + "/sub"), 0700u);
  EXPECT_FALSE(platform::make_private_subdir(dir_ + "/new"));
  const int dir = ::open((dir_ + "/sub").c_str(), O_RDONLY | O_DIRECTORY);
  fd = platform::open_private_file_at(dir, "inner", O_WRONLY | O_EXCL);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ::close(dir);
  EXPECT_EQ(mode_of(dir_ + "/sub/inner"), 0600u);
}

}  // namespace

// A long-running server makes its folders again at every start of a part: whatever the answer, no
// descriptor is left open behind it.
TEST_F(PrivateFilesTest, NoAnswerLeavesADescriptorOpen) {
  const auto open_descriptors = [] {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
  };
  fs::create_directories(dir_ + "/loose");
  ::chmod((dir_ + "/loose").c_str(), 0775);
  std::ofstream(dir_ + "/plain") << "x";
  const std::string foreign = foreign_folder();
  ASSERT_FALSE(foreign.empty());
  const size_t before = open_descriptors();
  for (const std::string& path : {dir_ + "/new/one", dir_ + "/new/one", dir_ + "/loose", foreign, dir_ + "/plain"}) {
    (void)platform::make_private_dir(path);
    EXPECT_EQ(open_descriptors(), before) << path;
  }
}
