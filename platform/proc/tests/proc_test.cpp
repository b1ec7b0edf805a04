/*
 * Runs real programs such as /bin/sh to check exit codes, argument passing, the working directory,
 * failed starts and a child left running. Tests that need files make a temporary folder, look
 * there for what the child did, and remove it at their end.
 */
#include "platform/proc.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/paths.h"

namespace {

TEST(RunProcess, ReportsExitCodesAndSignals) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
  } cases[] = {
      {{"-c", "exit 0"}, 0},
      {{"-c", "exit 7"}, 7},
      {{"-c", "kill -9 $$"}, 128 + 9},
  };
  for (const Case& c : cases) {
    platform::ProcessResult r = platform::run_process("/bin/sh", c.args, "");
    EXPECT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[1];
  }
}

TEST(RunProcess, ArgumentsAreNeverInterpretedByAShell) {
  // One argument with shell syntax in it reaches the program as it stands.
  std::string dir = platform::make_temp_dir("proc");
  platform::ProcessResult r =
      platform::run_process("/bin/touch", {"a; touch b", "$(touch c)"}, dir);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(::access((dir + "/a; touch b").c_str(), F_OK), 0);
  EXPECT_EQ(::access((dir + "/$(touch c)").c_str(), F_OK), 0);
  // Had a shell split the first argument at the semicolon or run the $( ) part, b or c would exist
  // here.
  EXPECT_NE(::access((dir + "/b").c_str(), F_OK), 0);
  EXPECT_NE(::access((dir + "/c").c_str(), F_OK), 0);
  platform::remove_tree(dir);
}

TEST(RunProcess, RunsInTheGivenDirectoryWithoutChangingOurs) {
  std::string dir = platform::make_temp_dir("proc");
  char before[4096];
  ASSERT_NE(::getcwd(before, sizeof before), nullptr);
  platform::ProcessResult r = platform::run_process("/bin/sh", {"-c", "pwd > here.txt"}, dir);
  ASSERT_TRUE(r.started);
  std::ifstream in(dir + "/here.txt");
  std::string line;
  std::getline(in, line);
  char real[4096];
  // The temporary folder may lie behind a symbolic link, so the line from pwd is compared with the
  // resolved path.
  ASSERT_NE(::realpath(dir.c_str(), real), nullptr);
  EXPECT_EQ(line, real);
  char after[4096];
  ASSERT_NE(::getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after);
  platform::remove_tree(dir);
}

TEST(RunProcess, AProgramThatCannotStartIsReported) {
  // No PATH lookup: a bare name is not found, nor is a missing file or a missing directory.
  for (auto [program, dir] : {std::pair<std::string, std::string>{"sh", ""},
                              {"/no/such/program", ""},
                              {"/bin/true", "/no/such/directory"}}) {
    platform::ProcessResult r = platform::run_process(program, {}, dir);
    // posix_spawn itself reports the failed chdir or exec, so started stays false and there is no
    // child to wait for.
    EXPECT_FALSE(r.started) << program;
    EXPECT_FALSE(r.error.empty());
  }
}

TEST(StartProcess, ReturnsWhileTheChildRunsAndItsEndIsCollectedLater) {
  // The child blocks on a FIFO until we write to it, so it must still run when start returns.
  std::string dir = platform::make_temp_dir("proc");
  std::string fifo = dir + "/gate";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string error;
  // The path after the script becomes its $0. The shell blocks opening the FIFO until a writer
  // appears, then reads a line and exits with 3.
  int pid = platform::start_process("/bin/sh", {"-c", "read x < \"$0\"; exit 3", fifo}, "", &error);
  ASSERT_GT(pid, 0) << error;
  // This must not collect the child: its status would be lost and the wait_process below would
  // fail.
  EXPECT_FALSE(platform::reap_process(pid));
  // Opening for writing blocks in turn until the child has opened its end, so the write has a
  // reader.
  int fd = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "\n", 1), 1);
  ::close(fd);
  platform::ProcessResult r = platform::wait_process(pid);
  EXPECT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exit_code, 3);

  // The bare name fails without a PATH lookup, and the message begins with the program as given,
  // which the next check looks for.
  EXPECT_EQ(platform::start_process("sh", {}, "", &error), -1);
  EXPECT_NE(error.find("sh"), std::string::npos);
  platform::remove_tree(dir);
}

}  // namespace
