#include "platform/paths.h"
#include "platform/trace.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <vector>

TEST(Trace, OffByDefaultAndLevelsPerChannel) {
  unsetenv("FRV_TRACE");
  platform::trace_reload_settings();
  auto engine = platform::trace_register("engine");
  auto views = platform::trace_register("views");
  EXPECT_EQ(platform::trace_register("engine"), engine);
  EXPECT_FALSE(platform::trace_enabled(engine, 1));

  std::string dir = platform::make_temp_dir("trace-");
  setenv("FRV_TRACE", "engine:2,*:1", 1);
  setenv("FRV_TRACE_FILE", (dir + "/t.log").c_str(), 1);
  platform::trace_reload_settings();
  EXPECT_TRUE(platform::trace_enabled(engine, 2));
  EXPECT_FALSE(platform::trace_enabled(engine, 3));
  EXPECT_TRUE(platform::trace_enabled(views, 1));
  EXPECT_FALSE(platform::trace_enabled(views, 2));
  platform::trace(engine, 2, "opened %s", "dbx");
  platform::trace(engine, 3, "hidden");
  std::ifstream in(dir + "/t.log");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "engine 2 opened dbx\n");
  // A file left where it is is written through the one descriptor held, not opened anew per line.
  const auto holding = [](const std::string& path) {
    std::vector<std::string> fds;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      if (std::filesystem::read_symlink(entry.path(), error) == path) fds.push_back(entry.path().filename());
    }
    return fds;
  };
  const auto first = holding(dir + "/t.log");
  ASSERT_FALSE(first.empty()) << "the trace does not hold its file";
  platform::trace(engine, 1, "again");
  EXPECT_EQ(holding(dir + "/t.log"), first) << "the file in place was opened again for a line";
  // The trace names the user's paths: its file is the user's alone under any umask, and an
  // older one left open to others is closed at the first line.
  struct stat st {};
  ASSERT_EQ(::stat((dir + "/t.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  const std::string older = dir + "/older.log";
  std::ofstream(older) << "kept\n";
  ::chmod(older.c_str(), 0644);
  setenv("FRV_TRACE_FILE", older.c_str(), 1);
  platform::trace_reload_settings();
  platform::trace(engine, 1, "more");
  ASSERT_EQ(::stat(older.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // A program started with its standard input closed traces too: its file, opened when the
  // settings are read, is held above the standard descriptors, and descriptor 0 stays free.
  const int input = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
  ::close(0);
  platform::trace_reload_settings();
  platform::trace(engine, 1, "without input");
  const bool left_open = ::fcntl(0, F_GETFD) != -1;
  if (input >= 0) {
    ::dup2(input, 0);
    ::close(input);
  }
  EXPECT_FALSE(left_open);
  std::ifstream again(older);
  std::stringstream kept;
  kept << again.rdbuf();
  EXPECT_EQ(kept.str(), "kept\nengine 1 more\nengine 1 without input\n");
  // With no descriptor left to open a file (when a line is most worth writing) the line is
  // written all the same.
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lowest, 0);
  ::close(lowest);
  rlimit low = files;
  low.rlim_cur = static_cast<rlim_t>(lowest + 8);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> taken;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
  platform::trace(engine, 1, "out of descriptors");
  for (int fd : taken) ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
  std::ifstream last(older);
  std::stringstream all;
  all << last.rdbuf();
  EXPECT_NE(all.str().find("engine 1 out of descriptors\n"), std::string::npos) << all.str();
  // A file removed (or moved away) since is followed by a new one at its path, in place of the
  // one held before.
  auto descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  const auto held = descriptors();
  ASSERT_EQ(::unlink(older.c_str()), 0);
  platform::trace(engine, 1, "anew");
  EXPECT_EQ(descriptors(), held) << "the removed file is still held";
  std::ifstream renewed(older);
  std::stringstream fresh;
  fresh << renewed.rdbuf();
  EXPECT_EQ(fresh.str(), "engine 1 anew\n");
  // Its folder moved away, so that no new file can be made at its path: the line goes on into
  // the file held, now in the moved folder.
  const std::string folder = dir + "/held", moved = dir + "/moved";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  setenv("FRV_TRACE_FILE", (folder + "/t.log").c_str(), 1);
  platform::trace_reload_settings();
  platform::trace(engine, 1, "before");
  ASSERT_EQ(::rename(folder.c_str(), moved.c_str()), 0);
  platform::trace(engine, 1, "after the move");
  std::ifstream followed(moved + "/t.log");
  std::stringstream both;
  both << followed.rdbuf();
  EXPECT_EQ(both.str(), "engine 1 before\nengine 1 after the move\n") << "a line lost when no file could be made";
  unsetenv("FRV_TRACE");
  unsetenv("FRV_TRACE_FILE");
  platform::trace_reload_settings();
  platform::remove_tree(dir);
}
