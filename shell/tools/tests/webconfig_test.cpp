#include "frvtools/webconfig.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <csignal>
#include <fstream>
#include <sstream>

#include "frvtools/system.h"
#include "frvtools/testing/fake_systems.h"
#include "frvtools/testing/scripted.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/proc.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"
#include "webconfig_support.h"

namespace com = platform::com;
namespace reg = platform::registry;

namespace {

const com::GUID kSystemA = com::make_guid("11111111-2222-3333-4444-555555555555");
const com::GUID kSystemB = com::make_guid("AAAAAAAA-2222-3333-4444-555555555555");

using com::HRESULT;
using namespace webconfig_testing;

class WebConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reg::testing::use_memory_store();
    frvtools::testing::reset_web_servers();
  }
  void TearDown() override {
    FrvEndWebServers();
    FrvSetCurrentSystem(nullptr);
    frvtools::testing::reset_web_servers();
  }
  // Makes a system of release 4.0 (interface version 10) the current system.
  void use(const com::GUID& id, bool offline = true) {
    auto system = frvtools::testing::make_fake<frvtools::testing::FakeSystem>(
        frvtools::testing::make_system_info(id, u"PBX", offline, 4, 0));
    FrvSetCurrentSystem(system.get());
  }
  void no_system() { FrvSetCurrentSystem(nullptr); }
};

// Points the application-data folder (where the offline databases lie) at `dir` for one scope.
class DataHome {
 public:
  explicit DataHome(const std::string& dir) {
    const char* old = std::getenv("XDG_DATA_HOME");
    if (old) saved_ = old;
    had_ = old != nullptr;
    ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
  }
  ~DataHome() {
    if (had_) ::setenv("XDG_DATA_HOME", saved_.c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
  }

 private:
  std::string saved_;
  bool had_ = false;
};

TEST_F(WebConfigTest, PortsAreReservedPerSystemAndNeverGivenOutTwice) {
  int port = 0;
  use(kSystemA);
  EXPECT_EQ(FrvCreateWebServer(port), com::S_OK);
  EXPECT_EQ(port, 8000);
  use(kSystemB);
  EXPECT_EQ(FrvCreateWebServer(port), com::S_OK);
  EXPECT_EQ(port, 8010);
  use(kSystemA);
  EXPECT_EQ(FrvCreateWebServer(port), com::S_FALSE);
  EXPECT_EQ(port, 8000);
  // Ending the web configurators (as closing the connections does) forgets the records, not
  // the counter.
  FrvEndWebServers();
  EXPECT_EQ(FrvCreateWebServer(port), com::S_OK);
  EXPECT_EQ(port, 8020);
}

TEST_F(WebConfigTest, OnlineOrMissingSystemsAndUnreservedStartsAreRefused) {
  int port = 0;
  no_system();
  EXPECT_EQ(thrown([&] { FrvCreateWebServer(port); }), com::E_FAIL);
  EXPECT_EQ(thrown([&] { FrvStartWebServer(); }), com::E_FAIL);
  use(kSystemA, false);
  EXPECT_EQ(thrown([&] { FrvCreateWebServer(port); }), com::E_FAIL);
  use(kSystemB);
  EXPECT_EQ(thrown([&] { FrvStartWebServer(); }), com::E_FAIL);  // no port reserved yet
  EXPECT_EQ(frvtools::testing::last_web_server_pid(), -1);
}

std::vector<std::string> command_line_of(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(in, arg, '\0')) args.push_back(arg);
  return args;
}

TEST_F(WebConfigTest, TheStartedProgramAnswersOnItsPortAndEndsOnTheCloseSignal) {
  std::string scratch = platform::make_temp_dir("webcfg");
  // A folder name with a space and quotes reaches the program as one argument.
  DataHome home(scratch + "/my \"data\" folder");
  std::string db = scratch + "/my \"data\" folder/Halbrick/Tessavo/" + com::guid_to_string(kSystemA);
  frvtools::testing::reset_web_servers(free_port());
  use(kSystemA);
  int port = 0;
  ASSERT_EQ(FrvCreateWebServer(port), com::S_OK);

  std::string line = start_and_read_address();
  int pid = frvtools::testing::last_web_server_pid();
  ASSERT_GT(pid, 0);
  EXPECT_NE(line.find("http://127.0.0.1:" + std::to_string(port) + "/"), std::string::npos) << line;
  EXPECT_EQ(http_get(port, "/css/halbrick.css").rfind("HTTP/1.1 200", 0), 0u);

  std::vector<std::string> args = command_line_of(pid);
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(args[0].substr(args[0].rfind('/') + 1), kWebConfiguratorProgram);
  EXPECT_EQ(args[1], "/port:" + std::to_string(port));
  EXPECT_EQ(args[2].rfind("/closeevent:", 0), 0u);
  EXPECT_NE(args[2].find(com::guid_to_string(kSystemA)), std::string::npos);
  EXPECT_EQ(args[3].substr(args[3].size() - 10), "/share/web");
  EXPECT_EQ(args[4], "/dbpath:" + db);

  // A second start leaves the running program alone.
  EXPECT_EQ(FrvStartWebServer(), com::S_OK);
  EXPECT_EQ(frvtools::testing::last_web_server_pid(), pid);

  FrvEndWebServers();
  platform::ProcessResult end = platform::wait_process(pid);
  if (end.started) {
    EXPECT_EQ(end.exit_code, 0);
  } else {
    // The program ended before the call returned, and the call collected it itself: it is gone.
    EXPECT_NE(end.error.find("No child processes"), std::string::npos) << end.error;
    EXPECT_EQ(::kill(pid, 0), -1) << "the program still runs";
  }
  platform::remove_tree(scratch);
}

TEST_F(WebConfigTest, ThePageFolderSettingIsHandedOver) {
  std::string scratch = platform::make_temp_dir("webcfg");
  platform::make_directories(scratch + "/pages");
  const std::string key = std::string(reg::kRoot) + "\\webs10";
  reg::store().create_key(reg::Hive::CurrentUser, key);
  reg::store().set_value(reg::Hive::CurrentUser, key, "WebRoot", reg::Value::string(scratch + "/pages"));
  DataHome home(scratch);
  frvtools::testing::reset_web_servers(free_port());
  use(kSystemB);
  int port = 0;
  ASSERT_EQ(FrvCreateWebServer(port), com::S_OK);
  EXPECT_NE(start_and_read_address().find("http://"), std::string::npos);
  int pid = frvtools::testing::last_web_server_pid();
  std::vector<std::string> args = command_line_of(pid);
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(args[3], "/webroot:" + scratch + "/pages");
  FrvEndWebServers();
  EXPECT_EQ(platform::wait_process(pid).exit_code, 0);
  platform::remove_tree(scratch);
}

}  // namespace
