/*
 * Checks that environment variables win over the fallbacks, and that a temporary tree is removed
 * without touching what its links point to. The lookup tests work by changing the process's own
 * environment, which the functions read at each call.
 */
#include "platform/paths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(Paths, AppDataPrefersXdgThenHome) {
  const char* old_xdg = std::getenv("XDG_DATA_HOME");
  // Copied before setenv, since the text getenv points to may not survive a change to that
  // variable.
  std::string saved = old_xdg ? old_xdg : "";
  setenv("XDG_DATA_HOME", "/x/data", 1);
  EXPECT_EQ(platform::app_data_dir(), "/x/data");
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(platform::app_data_dir(), "/home/u/.local/share");
  if (old_xdg) setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

TEST(Paths, InstallDataDirPrefersTheEnvironment) {
  const char* old = std::getenv("OSTIVA_DATA_DIR");
  std::string saved = old ? old : "";
  setenv("OSTIVA_DATA_DIR", "/x/share", 1);
  EXPECT_EQ(platform::install_data_dir(), "/x/share");
  unsetenv("OSTIVA_DATA_DIR");
  // Only the ending is compared, as the build can configure the part before it.
  EXPECT_TRUE(platform::install_data_dir().ends_with("/share/ostiva")) << platform::install_data_dir();
  if (old) setenv("OSTIVA_DATA_DIR", saved.c_str(), 1);
}

TEST(Paths, TempTreeIsMadeAndRemovedWithoutFollowingLinks) {
  std::string outside = platform::make_temp_dir("outside-");
  std::ofstream(outside + "/keep") << "x";
  std::string dir = platform::make_temp_dir("paths-");
  ASSERT_TRUE(platform::make_directories(dir + "/a/b/c"));
  // The link leads to a folder with a file in it: following it would delete keep, which the last
  // check would show.
  fs::create_directory_symlink(outside, dir + "/a/link");
  EXPECT_TRUE(platform::remove_tree(dir));
  EXPECT_FALSE(fs::exists(dir));
  EXPECT_TRUE(fs::exists(outside + "/keep"));
  platform::remove_tree(outside);
}
