// Documents and addresses handed to the browser program of `FRV_BROWSER`: it gets the address as
// its one argument, as it stands (no shell sees it), and a program that cannot be started is
// answered false.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "qtui/frame_driver.h"
#include "qtui/qt_host.h"
#include "testing/bounded_wait.h"

namespace {

using namespace platform;

std::string contents(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(QtHostDocuments, TheBrowserProgramGetsTheAddressAsItsOneArgument) {
  qtui::testing::start_offscreen_application("platform_qtui_tests");
  const std::string dir = make_temp_dir("qtui-browser");
  const std::string program = dir + "/browser", got = dir + "/got";
  std::ofstream(program) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << got << "'\n";
  ::chmod(program.c_str(), 0700);
  ::setenv("FRV_BROWSER", program.c_str(), 1);
  qtui::QtHost host;
  const std::string address = "http://127.0.0.1:8000/um/users/deepeg.html?userid=1&sipphid=2 $(touch x)";
  EXPECT_TRUE(host.open_document(address));
  EXPECT_TRUE(host.open_document("/a/second document"));  // the first one's end collected meanwhile
  // The two programs run side by side: each writes its line when it runs, in either order.
  const std::string first = "1|" + address + "\n", second = "1|/a/second document\n";
  std::string lines;
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       std::chrono::steady_clock::now() < end && (lines = contents(got)).size() < first.size() + second.size();)
    ::poll(nullptr, 0, 10);
  EXPECT_TRUE(lines == first + second || lines == second + first) << lines;
  ::setenv("FRV_BROWSER", (dir + "/missing").c_str(), 1);
  EXPECT_FALSE(host.open_document(address));
  ::unsetenv("FRV_BROWSER");
  remove_tree(dir);
}

// The state letter of a process of ours ('Z': ended, not collected), 0 when there is none.
char state_of(int pid) {
  const std::string stat = contents("/proc/" + std::to_string(pid) + "/stat");
  const size_t end = stat.rfind(')');
  return end == std::string::npos || end + 2 >= stat.size() ? 0 : stat[end + 2];
}

// Waits (within 20 s) until `done` holds; false when it did not.
template <typename Done>
bool within_bound(Done done) {
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20); !done();) {
    if (std::chrono::steady_clock::now() >= end) return false;
    ::poll(nullptr, 0, 10);
  }
  return true;
}

// A browser program that has ended is collected at the next start, none left behind ended and
// uncollected; one still running then is left to run and collected at a later start.
TEST(QtHostDocuments, EndedBrowserProgramsAreCollectedAtTheNextStart) {
  qtui::testing::start_offscreen_application("platform_qtui_tests");
  const std::string dir = make_temp_dir("qtui-browser");
  const std::string program = dir + "/browser", got = dir + "/got", hold = dir + "/hold";
  ASSERT_EQ(::mkfifo(hold.c_str(), 0600), 0);
  // Kept open here: the held browser reads a line from it, or its end once this process ends.
  const int release = ::open(hold.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(release, 0);
  std::ofstream(program) << "#!/bin/sh\necho $$ >> '" << got << "'\n[ \"$1\" = held ] && read line < '" << hold << "'\nexit 0\n";
  ::chmod(program.c_str(), 0700);
  ::setenv("FRV_BROWSER", program.c_str(), 1);
  const auto pids = [&] {
    std::vector<int> started;
    std::istringstream lines(contents(got));
    for (int pid; lines >> pid;) started.push_back(pid);
    return started;
  };
  qtui::QtHost host;
  ASSERT_TRUE(host.open_document("held"));
  ASSERT_TRUE(within_bound([&] { return pids().size() == 1; })) << "the first browser did not start";
  ASSERT_TRUE(host.open_document("quick"));
  ASSERT_TRUE(within_bound([&] { return pids().size() == 2 && state_of(pids()[1]) == 'Z'; }))
      << "the second browser did not end";
  const int held = pids()[0], quick = pids()[1];
  EXPECT_NE(state_of(held), 'Z') << "the held browser ended before it was let go";
  ASSERT_EQ(::write(release, "\n", 1), 1);
  ASSERT_TRUE(within_bound([&] { return state_of(held) == 'Z'; })) << "the held browser did not end once let go";
  ASSERT_TRUE(host.open_document("third"));
  for (const int pid : {held, quick}) {
    EXPECT_EQ(state_of(pid), 0) << "the ended browser " << pid << " was not collected at the next start";
    ::waitpid(pid, nullptr, WNOHANG);
  }
  ASSERT_TRUE(within_bound([&] { return pids().size() == 3 && state_of(pids()[2]) == 'Z'; }));
  ::waitpid(pids()[2], nullptr, 0);
  ::close(release);
  ::unsetenv("FRV_BROWSER");
  remove_tree(dir);
}

// Without FRV_BROWSER (unset, or set empty) the desktop's opener gets the address. It runs in a
// child process with a mount namespace of its own, where a script of the test's stands in for
// the opener: the machine's own is never started.
TEST(QtHostDocuments, WithoutABrowserSetTheDesktopsOpenerGetsTheAddress) {
  qtui::testing::start_offscreen_application("platform_qtui_tests");
  const char* const opener = "/usr/bin/xdg-open";
  if (::access(opener, F_OK) != 0) GTEST_SKIP() << "no opener at " << opener << " to stand in for";
  const std::string dir = make_temp_dir("qtui-opener");
  const std::string program = dir + "/opener", got = dir + "/got";
  std::ofstream(program) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << got << "'\n";
  ::chmod(program.c_str(), 0700);
  qtui::QtHost host;
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // (Root needs no user namespace; the mounts stay in the child's namespace either way.)
    if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(program.c_str(), opener, nullptr, MS_BIND, nullptr) != 0)
      ::_exit(77);
    ::unsetenv("FRV_BROWSER");
    if (!host.open_document("http://127.0.0.1/unset")) ::_exit(10);
    ::setenv("FRV_BROWSER", "", 1);
    if (!host.open_document("http://127.0.0.1/empty")) ::_exit(11);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_TRUE(testing_wait::wait_child_within(pid, &status)) << "the child that opens the addresses did not end";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
    remove_tree(dir);
    GTEST_SKIP() << "no mount namespace of the test's own here";
  }
  EXPECT_TRUE(WIFEXITED(status)) << "opening an address without a browser set ended the program (signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0)
      << "10: the opener was not started with FRV_BROWSER unset, 11: with it empty";
  // The two openers run side by side: each writes its line when it runs, in either order.
  const std::string unset = "1|http://127.0.0.1/unset\n", empty = "1|http://127.0.0.1/empty\n";
  std::string lines;
  EXPECT_TRUE(within_bound([&] { return (lines = contents(got)).size() >= unset.size() + empty.size(); })) << lines;
  EXPECT_TRUE(lines == unset + empty || lines == empty + unset) << lines;
  remove_tree(dir);
}

}  // namespace
