#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using platform::AtomicFile;
using platform::AtomicWriteStep;
using platform::testing::AtomicWriteFault;

namespace {

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/atomic_file_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    target_ = dir_ + "/systems.xml";
  }
  void TearDown() override {
    platform::testing::set_atomic_write_fault(AtomicWriteFault::None);
    fs::remove_all(dir_);
  }
  std::string read(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void put(const std::string& path, const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
  size_t entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }
  mode_t mode_of(const std::string& path) const {
    struct stat st{};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
  }

  std::string dir_;
  std::string target_;
};

TEST_F(AtomicFileTest, ReplacesTheTargetWithTheCallersMode) {
  put(target_, "old");
  ::chmod(target_.c_str(), 0644);
  auto status = platform::write_file_atomically(target_, "new content", 0600);
  EXPECT_TRUE(status.ok()) << status.message;
  EXPECT_EQ(read(target_), "new content");
  EXPECT_EQ(mode_of(target_), 0600u);  // the caller's mode, not the old file's or the umask's
  EXPECT_EQ(entries(), 1u);             // no temporary file left

  // A new file, written in pieces, with a wider mode.
  const std::string other = dir_ + "/fresh.g726";
  AtomicFile file(other, 0644);
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(fs::path(file.temp_path()).parent_path(), fs::path(dir_));
  EXPECT_TRUE(file.write("ab"));
  EXPECT_TRUE(file.write(std::string(100000, 'c')));
  EXPECT_FALSE(fs::exists(other));  // nothing visible before the commit
  EXPECT_TRUE(file.commit());
  EXPECT_EQ(read(other).size(), 100002u);
  EXPECT_EQ(mode_of(other), 0644u);
  EXPECT_TRUE(file.temp_path().empty());
}

// A file whose name is as long as a folder entry may be is replaced like any other: its temporary
// file beside it has a shortened name that fits.
TEST_F(AtomicFileTest, AFileOfTheLongestNameIsReplaced) {
  for (size_t length : {200u, 201u, 250u, 255u}) {
    SCOPED_TRACE(length);
    const std::string path = dir_ + "/" + std::string(length, 'n');
    put(path, "old");
    auto status = platform::write_file_atomically(path, "new", 0600);
    EXPECT_TRUE(status.ok()) << status.message;
    EXPECT_EQ(read(path), "new");
    fs::remove(path);
    EXPECT_EQ(entries(), 0u);
  }
}

// Every failing step leaves the old file as it was, removes the temporary file and names the
// step, the error and the file.
TEST_F(AtomicFileTest, AFailureAtAnyStepLeavesTheOldFile) {
  const struct {
    AtomicWriteFault fault;
    AtomicWriteStep step;
    int error;
    const char* words;
  } cases[] = {
      {AtomicWriteFault::Open, AtomicWriteStep::Create, EACCES, "cannot create a temporary file for"},
      {AtomicWriteFault::Write, AtomicWriteStep::Write, ENOSPC, "cannot write"},
      {AtomicWriteFault::Sync, AtomicWriteStep::Sync, EIO, "cannot flush"},
      {AtomicWriteFault::Rename, AtomicWriteStep::Replace, EXDEV, "cannot replace"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    put(target_, "old");
    platform::testing::set_atomic_write_fault(c.fault);
    auto status = platform::write_file_atomically(target_, std::string(4096, 'n'), 0600);
    EXPECT_EQ(status.step, c.step);
    EXPECT_EQ(status.error, c.error);
    EXPECT_EQ(status.message, std::string(c.words) + " " + target_ + ": " + std::strerror(c.error));
    EXPECT_EQ(read(target_), "old");
    EXPECT_EQ(entries(), 1u);

    // The same through the object, content written by name: later calls answer false.
    AtomicFile file;
    if (file.open(target_, 0600)) put(file.temp_path(), "by name");
    EXPECT_FALSE(file.commit());
    EXPECT_FALSE(file.write("x"));
    EXPECT_EQ(file.status().step, c.step);
    EXPECT_EQ(read(target_), "old");
    EXPECT_EQ(entries(), 1u);
  }
}

TEST_F(AtomicFileTest, RealFailuresAndAbandonedFilesLeaveTheOldFile) {
  put(target_, "old");
  {
    AtomicFile file(target_, 0600);
    file.write("half of it");
  }  // gone without a commit
  EXPECT_EQ(read(target_), "old");
  EXPECT_EQ(entries(), 1u);

  // A folder that does not exist, a name that is a folder, and no name at all.
  EXPECT_EQ(platform::write_file_atomically(dir_ + "/missing/file", "x", 0600).error, ENOENT);
  fs::create_directory(dir_ + "/folder");
  fs::create_directory(dir_ + "/folder/inner");
  auto status = platform::write_file_atomically(dir_ + "/folder", "x", 0600);
  EXPECT_EQ(status.step, AtomicWriteStep::Replace);
  EXPECT_TRUE(fs::is_directory(dir_ + "/folder/inner"));
  EXPECT_EQ(platform::write_file_atomically("", "x", 0600).step, AtomicWriteStep::Create);
  EXPECT_EQ(entries(), 2u);
}

// A library that writes by name may put its own file in place of the temporary one; the commit
// flushes and moves what is there under that name, with the caller's mode.
TEST_F(AtomicFileTest, ContentReplacedByNameIsWhatIsCommitted) {
  AtomicFile file(target_, 0640);
  ASSERT_TRUE(file.ok());
  const std::string own = dir_ + "/library-temp";
  put(own, "archive");
  ::chmod(own.c_str(), 0600);
  ASSERT_EQ(::rename(own.c_str(), file.temp_path().c_str()), 0);
  EXPECT_TRUE(file.commit()) << file.status().message;
  EXPECT_EQ(read(target_), "archive");
  EXPECT_EQ(mode_of(target_), 0640u);
}

std::vector<int>* g_steps = nullptr;
void record_step(int step) { g_steps->push_back(step); }

TEST_F(AtomicFileTest, StepsAreReportedInOrder) {
  std::vector<int> steps;
  g_steps = &steps;
  platform::testing::set_atomic_write_step_hook(record_step);
  EXPECT_TRUE(platform::write_file_atomically(target_, "x", 0600).ok());
  platform::testing::set_atomic_write_fault(AtomicWriteFault::Sync);
  EXPECT_FALSE(platform::write_file_atomically(target_, "y", 0600).ok());
  platform::testing::set_atomic_write_step_hook(nullptr);
  EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3, 0, 1}));
}

}  // namespace
