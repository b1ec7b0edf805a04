// Documents and addresses handed to the browser program of `FRV_BROWSER`: it gets the address as
// its one argument, as it stands (no shell sees it), and a program that cannot be started is
// answered false.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/paths.h"
#include "qtui/frame_driver.h"
#include "qtui/qt_host.h"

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

}  // namespace
