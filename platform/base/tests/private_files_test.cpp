#include "platform/private_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>

#include <filesystem>
#include <fstream>

#include "private_folder_fixture.h"

namespace fs = std::filesystem;

namespace {

using private_folder_testing::mode_of;

class PrivateFilesTest : public private_folder_testing::FolderTest {
 protected:
  // Another user's folder: one made and given away when this is root (for root the root folder
  // is its own, and would be tightened), else the root folder.
  std::string foreign_folder() {
    if (::geteuid() != 0) return "/";
    const std::string foreign = dir_ + "/theirs";
    fs::create_directory(foreign);
    ::chmod(foreign.c_str(), 0755);
    return ::chown(foreign.c_str(), 65534, 65534) == 0 ? foreign : std::string();
  }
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

// Another account's folder anywhere above the data folder could swap it for one of its own:
// refused before anything is made, whether the data folder exists already or not.
TEST_F(PrivateFilesTest, AFolderOfAnotherAccountAboveIsRefusedAndNothingIsMadeBelowIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
  const std::string theirs = foreign_folder();
  ASSERT_FALSE(theirs.empty());
  fs::create_directories(theirs + "/made/data");
  ::chmod((theirs + "/made").c_str(), 0755);
  for (const std::string& path : {theirs + "/new", theirs + "/made/data", theirs + "/made/new/deep"}) {
    SCOPED_TRACE(path);
    for (const bool create : {true, false}) {
      const auto status = create ? platform::make_private_dir(path) : platform::tighten_private_dir(path);
      EXPECT_FALSE(status.ok());
      EXPECT_TRUE(status.foreign);
      EXPECT_EQ(status.message.rfind(theirs + " belongs to another user (uid 65534)", 0), 0u) << status.message;
      EXPECT_EQ(status.foreign_folder, theirs);
    }
  }
  EXPECT_FALSE(fs::exists(theirs + "/new"));
  EXPECT_FALSE(fs::exists(theirs + "/made/new"));
  EXPECT_EQ(mode_of(theirs + "/made"), 0755u);
  // The same account's folder below root's folders is the user's as before.
  EXPECT_TRUE(platform::make_private_dir(dir_ + "/mine/data").ok());
}

// A loose folder of the user's own (an earlier release, a copy made under umask 022) is closed
// with the user's files in it (its sub-folders are behind it, and left); a shared folder is no
// program's own and stays open.
TEST_F(PrivateFilesTest, ALooseDataFolderIsClosedWithItsFilesASharedOneIsRefused) {
  const std::string data = dir_ + "/data";
  fs::create_directories(data + "/sub");
  std::ofstream(data + "/hive.reg") << "x";
  std::ofstream(data + "/sub/db") << "x";
  ::symlink("/etc/hostname", (data + "/link").c_str());
  for (const char* p : {"", "/sub"}) ::chmod((data + p).c_str(), 0755);
  for (const char* p : {"/hive.reg", "/sub/db"}) ::chmod((data + p).c_str(), 0644);
  const mode_t outside = mode_of("/etc/hostname");
  ASSERT_TRUE(platform::tighten_private_dir(data).ok());
  EXPECT_EQ(mode_of(data), 0700u);
  EXPECT_EQ(mode_of(data + "/hive.reg"), 0600u);
  EXPECT_EQ(mode_of(data + "/sub"), 0755u);
  EXPECT_EQ(mode_of(data + "/sub/db"), 0644u);
  EXPECT_EQ(mode_of("/etc/hostname"), outside);

  const std::string sticky = dir_ + "/tmp";
  fs::create_directory(sticky);
  ::chmod(sticky.c_str(), 01777);
  auto status = platform::make_private_dir(sticky);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.message.find("is a shared folder (sticky, like /tmp)"), std::string::npos) << status.message;
  EXPECT_EQ(mode_of(sticky), 01777u);
  // Below it, a folder of its own is made as ever.
  EXPECT_TRUE(platform::make_private_dir(sticky + "/mine").ok());

  if (::geteuid() == 0) {
    const std::string shared = dir_ + "/shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 0775);
    std::ofstream(shared + "/theirs") << "x";
    ASSERT_EQ(::chown((shared + "/theirs").c_str(), 65534, 65534), 0);
    status = platform::make_private_dir(shared);
    EXPECT_FALSE(status.ok());
    EXPECT_NE(status.message.find(shared + " holds files of other users"), std::string::npos) << status.message;
    EXPECT_EQ(mode_of(shared), 0775u);
  }
}

TEST_F(PrivateFilesTest, AReaderTightensWhatExistsAndMakesNothing) {
  EXPECT_EQ(platform::tighten_private_dir(dir_ + "/missing").error, ENOENT);
  EXPECT_EQ(platform::tighten_private_file(dir_ + "/missing"), ENOENT);
  EXPECT_FALSE(fs::exists(dir_ + "/missing"));
  const std::string file = dir_ + "/systems.xml";
  std::ofstream(file) << "x";
  ::chmod(file.c_str(), 0644);
  EXPECT_EQ(platform::tighten_private_file(file), 0);
  EXPECT_EQ(mode_of(file), 0600u);
  // Also in a program started with its standard input closed, the file opened as descriptor 0
  // (and closed again).
  ::chmod(file.c_str(), 0644);
  const int input = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
  ::close(0);
  const int error = platform::tighten_private_file(file);
  const bool left_open = ::fcntl(0, F_GETFD) != -1;
  if (input >= 0) {
    ::dup2(input, 0);
    ::close(input);
  }
  EXPECT_EQ(error, 0);
  EXPECT_FALSE(left_open);
  EXPECT_EQ(mode_of(file), 0600u);
}

// A relative folder whose first part is gone (the working folder removed meanwhile) ends with
// ENOENT at once.
TEST_F(PrivateFilesTest, ARelativeFolderInARemovedWorkingFolderIsMissing) {
  const std::string gone = dir_ + "/gone";
  fs::create_directory(gone);
  const fs::path before = fs::current_path();
  ASSERT_EQ(::chdir(gone.c_str()), 0);
  ::rmdir(gone.c_str());
  const auto status = platform::make_private_dir("first/second");
  fs::current_path(before);
  EXPECT_EQ(status.error, ENOENT) << status.message;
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

// write_private_file(path, bytes) in a child process of its own, its files held to `limit` bytes
// (a write beyond fails with EFBIG, where one that went on for ever would fill the disk), with
// `input_closed` its standard input closed, and errno set as an earlier call may leave it: the
// error it returned, or -1 (a failure said) when it had not returned within 5 s.
int write_in_child(const std::string& path, const std::string& bytes, rlim_t limit = 1 << 20,
                   bool input_closed = false) {
  const pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << "no child process: " << std::strerror(errno);
    return -1;
  }
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit lowered{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &lowered) != 0) ::_exit(255);
    if (input_closed) ::close(0);
    ::alarm(5);
    errno = EBADF;
    ::_exit(platform::write_private_file(path, bytes));
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) {
    ADD_FAILURE() << "the child process was lost: " << std::strerror(errno);
    return -1;
  }
  if (WIFSIGNALED(status)) {
    ADD_FAILURE() << (WTERMSIG(status) == SIGALRM ? "writing " + path + " went on for 5 s without an end"
                                                  : "the child ended by signal " + std::to_string(WTERMSIG(status)));
    return -1;
  }
  return WEXITSTATUS(status);
}

// A whole file written privately: made 0600 without a umask, one left open to all tightened and
// its longer content replaced, each a success whatever errno an earlier call left; a file in a
// folder that is not there is the system's error.
TEST_F(PrivateFilesTest, AFileWrittenWholeIsTheOwnersAloneAndHoldsOnlyWhatWasWritten) {
  ::umask(0);
  const std::string bytes(100000, 'x');
  EXPECT_EQ(write_in_child(dir_ + "/new", bytes), 0);
  EXPECT_EQ(mode_of(dir_ + "/new"), 0600u);
  std::ofstream(dir_ + "/open") << std::string(200000, 'y');
  ::chmod((dir_ + "/open").c_str(), 0666);
  EXPECT_EQ(write_in_child(dir_ + "/open", "short"), 0);
  EXPECT_EQ(mode_of(dir_ + "/open"), 0600u);
  std::ifstream in(dir_ + "/open");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "short");
  EXPECT_EQ(fs::file_size(dir_ + "/new"), bytes.size());
  EXPECT_EQ(write_in_child(dir_ + "/one", "1"), 0);
  EXPECT_EQ(fs::file_size(dir_ + "/one"), 1u);
  EXPECT_EQ(write_in_child(dir_ + "/missing/file", "x"), ENOENT);
}

// A file that can take no more (the process's file size limit met part way, one byte in or many)
// is the system's error, said at once: never a success, never a write tried again for ever; one
// written whole is a success also with the standard input closed (the file is then descriptor 0).
TEST_F(PrivateFilesTest, AFileThatCanTakeNoMoreIsTheSystemsErrorAndAWholeWriteASuccess) {
  struct Case {
    const char* what;
    rlim_t limit;  // of the file's size, bytes
    size_t size;   // of what is written
    bool input_closed;
    int error;
    uintmax_t kept;  // the file's size then
  };
  const Case cases[] = {
      {"one byte over the limit", 1, 2, false, EFBIG, 1},
      {"many bytes over the limit", 4096, 100000, false, EFBIG, 4096},
      {"below the limit, the standard input closed", 1 << 20, 3, true, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_ + "/limited";
    const int error = write_in_child(path, std::string(c.size, 'z'), c.limit, c.input_closed);
    EXPECT_EQ(error, c.error) << std::strerror(error);
    EXPECT_EQ(fs::file_size(path), c.kept);
    EXPECT_EQ(mode_of(path), 0600u);
    fs::remove(path);
  }
}

// At the edge of the descriptor limit each step that cannot open what it needs says so in its own
// words: a loose folder of the user's own is never taken for one holding other users' files, and
// nothing is changed by a step that failed. Each limit in a child process of its own.
TEST_F(PrivateFilesTest, AtTheDescriptorLimitAFailureToOpenSaysSo) {
  const std::string loose = dir_ + "/loose";
  fs::create_directory(loose);
  std::ofstream(loose + "/hive.reg") << "x";
  bool listing_refused = false, taken = false;
  for (rlim_t limit = 3; limit < 64 && !taken; ++limit) {
    ::chmod(loose.c_str(), 0755);
    ::chmod((loose + "/hive.reg").c_str(), 0644);
    int said[2];
    ASSERT_EQ(::pipe(said), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(said[0]);
      if (::dup2(said[1], 63) < 0) ::_exit(3);  // above every limit tried: the answer's way out
      ::close(said[1]);
      const rlimit lowered{limit, limit};
      if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) ::_exit(3);
      const platform::PrivateDirStatus status = platform::make_private_dir(loose);
      const std::string text = status.ok() ? "ok" : status.message;
      (void)!::write(63, text.data(), text.size());
      ::_exit(0);
    }
    ::close(said[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(said[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(said[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "limit " << limit;
    SCOPED_TRACE("limit " + std::to_string(limit) + ": " + text);
    if (text == "ok") {
      taken = true;
      EXPECT_EQ(mode_of(loose), 0700u);
      EXPECT_EQ(mode_of(loose + "/hive.reg"), 0600u);
      continue;
    }
    EXPECT_EQ(text.find("holds files of other users"), std::string::npos);
    EXPECT_NE(text.find(std::strerror(EMFILE)), std::string::npos);
    EXPECT_EQ(mode_of(loose), 0755u);
    EXPECT_EQ(mode_of(loose + "/hive.reg"), 0644u);
    if (text.rfind("cannot read what " + loose + " holds", 0) == 0) listing_refused = true;
  }
  EXPECT_TRUE(taken) << "no limit below 64 was enough";
  EXPECT_TRUE(listing_refused) << "no limit stopped the listing of the folder";
}

// The links on the way count by their owners and by the folders their targets lie in: a link of
// the user's own into a folder below another account's, and another account's link in a sticky
// folder, are refused naming them, with nothing made or changed; a link of the user's own to a
// folder of the user's own is followed.
TEST_F(PrivateFilesTest, ALinkOnTheWayCountsByItsOwnerAndTheFoldersAboveItsTarget) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give folders and links away";
  const std::string theirs = foreign_folder();
  ASSERT_FALSE(theirs.empty());
  fs::create_directories(theirs + "/kept");
  ::chmod((theirs + "/kept").c_str(), 0755);
  const std::string sticky = dir_ + "/tmp";
  fs::create_directories(sticky);
  ::chmod(sticky.c_str(), 01777);
  const std::string mine = dir_ + "/mine";
  fs::create_directories(mine);
  ::chmod(mine.c_str(), 0755);
  ASSERT_EQ(::symlink((theirs + "/kept").c_str(), (dir_ + "/to-theirs").c_str()), 0);
  ASSERT_EQ(::symlink(mine.c_str(), (sticky + "/web").c_str()), 0);
  ASSERT_EQ(::lchown((sticky + "/web").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::symlink(mine.c_str(), (dir_ + "/to-mine").c_str()), 0);
  struct Case {
    std::string path;
    std::string refused;  // the start of the refusal, "" when taken
  };
  const Case cases[] = {
      {dir_ + "/to-theirs", theirs + " belongs to another user (uid 65534)"},
      {dir_ + "/to-theirs/data", theirs + " belongs to another user (uid 65534)"},
      {sticky + "/web", sticky + "/web belongs to another user (uid 65534), a link on the way"},
      {sticky + "/web/data", sticky + "/web belongs to another user (uid 65534), a link on the way"},
      {dir_ + "/to-mine", ""},
      {dir_ + "/to-mine/data", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto status = platform::make_private_dir(c.path);
    if (c.refused.empty()) {
      EXPECT_TRUE(status.ok()) << status.message;
      continue;
    }
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.message.rfind(c.refused, 0), 0u) << status.message;
    EXPECT_EQ(mode_of(mine), 0755u);
    EXPECT_FALSE(fs::exists(mine + "/data"));
  }
  EXPECT_FALSE(fs::exists(theirs + "/kept/data"));
  EXPECT_EQ(mode_of(theirs + "/kept"), 0755u);
  EXPECT_EQ(mode_of(mine), 0700u);  // taken through the user's own link only, and closed
  EXPECT_EQ(mode_of(mine + "/data"), 0700u);
}

}  // namespace

// A long-running server makes (or checks) its folders again at every start of a part: whatever the
// answer, no descriptor is left open behind it.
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
    (void)platform::check_private_dir(path);
    EXPECT_EQ(open_descriptors(), before) << "checked: " << path;
  }
}

namespace {

// A folder that is not the program's to change (a session's runtime folder) is checked as it is:
// the user's own and written by nobody else is taken; one others may write, sticky or not, one
// below another account's folder and one missing are refused; nothing is made or changed.
TEST_F(PrivateFilesTest, AFolderCheckedAsItIsIsTakenOnlyWhereNobodyElseMayWriteAndIsLeftAsItIs) {
  using Why = platform::PrivateDirStatus::Why;
  struct Case {
    const char* name;
    mode_t mode;  // 0: not made
    int error;
    const char* words;
    Why why;  // what words in another language are made of, the folder named as the subject
  };
  const Case cases[] = {
      {"own", 0700, 0, "", Why::System},
      {"own-readable", 0755, 0, "", Why::System},
      {"open", 0777, EPERM, " may be changed by other accounts", Why::OthersWrite},
      {"sticky", 01777, EPERM, " is a shared folder (sticky, like /tmp)", Why::Shared},
      {"missing", 0, ENOENT, "cannot open ", Why::System},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_ + "/" + c.name;
    if (c.mode) {
      ASSERT_TRUE(fs::create_directory(path));
      ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    }
    const platform::PrivateDirStatus status = platform::check_private_dir(path);
    EXPECT_EQ(status.error, c.error) << status.message;
    EXPECT_NE(status.message.find(c.words), std::string::npos) << status.message;
    EXPECT_EQ(status.why, c.why) << status.message;
    if (c.why != Why::System) EXPECT_EQ(status.subject, path);
    if (c.mode) EXPECT_EQ(mode_of(path), static_cast<unsigned>(c.mode)) << "the folder was changed";
    if (!c.mode) EXPECT_FALSE(fs::exists(path)) << "a missing folder was made";
  }
  if (::geteuid() == 0) {
    const std::string theirs = foreign_folder();
    ASSERT_FALSE(theirs.empty());
    fs::create_directories(theirs + "/mine");
    ::chmod((theirs + "/mine").c_str(), 0700);
    const platform::PrivateDirStatus below = platform::check_private_dir(theirs + "/mine");
    EXPECT_FALSE(below.ok());
    EXPECT_NE(below.message.find(theirs + " belongs to another user (uid 65534)"), std::string::npos) << below.message;
    // The reason's parts, for words in another language: the account's folder and its owner.
    EXPECT_EQ(below.why, Why::OtherAccount);
    EXPECT_EQ(below.subject, theirs);
    EXPECT_EQ(below.owner, 65534u);
  }
}

}  // namespace
