// The private_dir tool as the scripts run it: its status and words are all a script goes by.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/run_captured.h"
#include "private_folder_fixture.h"

namespace fs = std::filesystem;

namespace private_dir_tool {
namespace {

using platform::testing::CapturedRun;

CapturedRun private_dir(const std::vector<std::string>& args) {
  return platform::testing::run_captured(PRIVATE_DIR_PROGRAM, args);
}

using private_folder_testing::mode_of;
using PrivateDirTool = private_folder_testing::FolderTest;

// A missing folder and a loose one of the user's own: made or tightened to 0700, status 0, silent.
TEST_F(PrivateDirTool, MakesOrTightensTheFolderAndSaysNothing) {
  const std::string made = dir_ + "/a/b";
  CapturedRun run = private_dir({made});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(mode_of(made), 0700u);

  const std::string loose = dir_ + "/loose";
  fs::create_directory(loose);
  ::chmod(loose.c_str(), 0755);
  run = private_dir({loose});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(mode_of(loose), 0700u);
}

// What it refuses: status 2, words on its error output, nothing made; its usage on --help.
TEST_F(PrivateDirTool, RefusalsSayWhyWithStatusTwoAndMakeNothing) {
  const std::string file = dir_ + "/file";
  std::ofstream(file) << "x";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out_has, err_has;
  };
  const std::vector<Case> cases = {
      {{file + "/below"}, 2, "", file},
      {{"-x"}, 2, "", "unknown option -x"},
      {{}, 2, "", "usage: private_dir"},
      {{dir_ + "/one", dir_ + "/two"}, 2, "", "usage: private_dir"},
      {{"--help"}, 0, "usage: private_dir", ""},
      {{"-h"}, 0, "usage: private_dir", ""},
  };
  for (const Case& c : cases) {
    const CapturedRun run = private_dir(c.args);
    const std::string said = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(run.status, c.status) << said;
    EXPECT_NE(run.out.find(c.out_has), std::string::npos) << said << ": " << run.out;
    EXPECT_NE(run.err.find(c.err_has), std::string::npos) << said << ": " << run.err;
    if (c.status == 0) EXPECT_EQ(run.err, "") << said;
  }
  EXPECT_FALSE(fs::exists(file + "/below"));
  EXPECT_FALSE(fs::exists(dir_ + "/one"));
  EXPECT_FALSE(fs::exists(dir_ + "/two"));
}

}  // namespace
}  // namespace private_dir_tool
