// The online road a newcomer takes, in the real window and in German: the simulator started as
// `scripts/run simulator` starts it (its database, its login "admin", the logon port the
// desktop asks, its port mapper), a system made through New > System... online at 127.0.0.1,
// the login dialog answered with that login, and the system's folders listed. Once through the
// port mapper the desktop asks by default, once through one on another port that is typed into
// the system's properties. And where no XDG_RUNTIME_DIR is set.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "desktop_home.h"
#include "peers/rpc_peer.h"
#include "peers/telsim_process.h"
#include "platform/language.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "platform/com/runtime.h"
#include "qtui/qt_host.h"
#include "systems/interfaces.h"
#include "telvorpc/test_support.h"
#include "ui/host.h"
#include "window_test_support.h"
#include "zltbrowser/browser.h"
#include "zltbrowser/frames.h"

namespace online_road {

namespace reg = platform::registry;
using platform::qtui::testing::ModalWindow;

constexpr char kPassword[] = "Pl4n-B!";

// A port on 127.0.0.1 that nobody serves now.
uint16_t free_port() {
  peers::RpcPeer probe([](const peers::CallInfo&) { return peers::Reply{}; });
  if (!probe.start()) return 0;
  const uint16_t port = probe.udp_port();
  probe.stop();
  return port;
}

bool contains(const std::vector<std::string>& rows, const std::string& row) {
  return std::find(rows.begin(), rows.end(), row) != rows.end();
}

class OnlineRoadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { zlt::testing::start_offscreen_application(); }

  void SetUp() override {
    home_ = platform::make_temp_dir("zlt-online-road");
    ASSERT_FALSE(home_.empty());
    zlt::testing::set_up_desktop_home(home_);
    if (HasFatalFailure()) return;
    const std::string daemon = home_ + "/frvsignond";
    std::ofstream(daemon) << "#!/bin/sh\nexec '" BUILD_DIR "/bin/frvsignond' --idle-ms 300 \"$@\"\n";
    ::chmod(daemon.c_str(), 0700);
    ::setenv("FRVSIGNOND", daemon.c_str(), 1);
    reg::set_store(nullptr);  // the hive files the set-up wrote
    telvorpc::testing::set_sleeper([](std::chrono::milliseconds) {});
    scope_ = std::make_unique<platform::ui::HostScope>(drawing_host_);
  }
  void TearDown() override {
    scope_.reset();
    simulator_.stop();
    telvorpc::testing::reset_rpc_state();
    reg::set_store(nullptr);
    for (const std::string& folder : {home_ + "/run", other_runtime_}) {
      const int fd = folder.empty() ? -1 : ::open((folder + "/frvsignon/lock").c_str(), O_RDWR | O_CLOEXEC);
      if (fd >= 0) {
        ::flock(fd, LOCK_EX);  // the manager holds its lock until it ends
        ::close(fd);
      }
    }
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "OSTIVA_MODULE_DIR",
                             "OSTIVA_DATA_DIR", "FRVSIGNOND"})
      ::unsetenv(name);
    // What a module writes back when it unloads at the process's end goes to a store of the
    // process's own, not the hive in the user's home.
    reg::set_store(reg::make_memory_store());
    if (!home_.empty()) platform::remove_tree(home_);
  }

  // The simulator of release 6.2 as the run script starts it; its logon on a port of its own,
  // which the user's login-port setting names (the desktop asks 3100 without it).
  void start_simulator(std::vector<std::string> mapper, const char* release = "6.2",
                       const char* versions = "10-15") {
    std::vector<std::string> args{"--mode", "routines", "--db", home_ + "/simulator", "--versions", versions,
                                  "--release", release, "--country", "49", "--language", "1",
                                  "--base", "10", "--systype", "1", "--login",
                                  std::string("admin:") + kPassword};
    args.insert(args.end(), mapper.begin(), mapper.end());
    ASSERT_TRUE(simulator_.start(BUILD_DIR "/bin/telsim", args)) << simulator_.error();
    ASSERT_NE(simulator_.login(), 0);
    reg::store().set_value(reg::Hive::CurrentUser, std::string(reg::kRoot) + "\\TELVO", "OzkLoginPort",
                           reg::Value::string(std::to_string(simulator_.login())));
  }

  // New > System..., online, Ethernet at 127.0.0.1, named `name`.
  static void make_online_system(zlt::testing::WindowDriver& window, const std::string& name) {
    window.handle_modal([&](ModalWindow& w) {
      EXPECT_TRUE(w.type("Name:", name));
      EXPECT_TRUE(w.press("Online"));
      ASSERT_TRUE(w.press_sheet("next"));
      EXPECT_TRUE(w.type_address("127.0.0.1"));
      EXPECT_TRUE(w.press_sheet("finish"));
    });
    ASSERT_TRUE(window.context_menu("", "Neu > Anlage...")) << ::testing::PrintToString(window.last_menu());
    ASSERT_TRUE(contains(window.list_rows(), name)) << ::testing::PrintToString(window.list_rows());
  }

  // Opens the system: the login dialog takes the simulator's login, the quick info after it is
  // closed; the system's folders are then listed.
  static std::vector<std::string> log_on_and_list(zlt::testing::WindowDriver& window, const std::string& name) {
    bool asked = false;
    window.handle_modal([&](ModalWindow& w) {
      asked = true;
      EXPECT_TRUE(w.type("", "admin"));
      EXPECT_TRUE(w.type_password(kPassword));
      EXPECT_TRUE(w.press("OK"));
    });
    window.handle_modal([&](ModalWindow& w) { EXPECT_TRUE(w.press("OK")); });
    EXPECT_TRUE(window.double_click_list_row(name));
    EXPECT_TRUE(asked) << "the login dialog";
    return window.list_rows();
  }

  // Logs every system off, as the program's end asks a person to (so the window closes without
  // its disconnect dialog).
  static void log_off() {
    platform::com::ComPtr<systems::ISystemStore2> store;
    ASSERT_EQ(platform::com::CoCreateInstance(systems::CLSID_SystemStore, nullptr, platform::com::CLSCTX_ALL,
                                              systems::ISystemStore2::iid, store.put_void()),
              platform::com::S_OK);
    EXPECT_EQ(store->DisconnectAllSystems(1, 0, 0), platform::com::S_OK);
  }

  static void expect_system_folders(const std::vector<std::string>& rows) {
    // The folders of a system, and those only an online one has.
    for (const char* folder : {"Hardware", "Netzwerk", "Rufnummernplan", "Dateisystem", "Datensicherung", "Software"})
      EXPECT_TRUE(contains(rows, folder)) << folder << " in " << ::testing::PrintToString(rows);
  }

  std::string home_;
  std::string other_runtime_;  // the manager's folder where it is not home_/run
  peers::TelsimProcess simulator_;
  platform::qtui::QtHost drawing_host_;
  std::unique_ptr<platform::ui::HostScope> scope_;
};

// The port mapper the desktop asks for 127.0.0.1 (the machine's, which the test's own stands in
// for at its port).
struct Release {
  const char* release;
  const char* versions;  // as scripts/run simulator gives them
};
class OnlineRoadReleaseTest : public OnlineRoadTest, public ::testing::WithParamInterface<Release> {};

TEST_P(OnlineRoadReleaseTest, ANewOnlineSystemAt127001LogsOnWithTheSimulatorsLoginAndListsItsFolders) {
  start_simulator({}, GetParam().release, GetParam().versions);
  if (HasFatalFailure()) return;
  telvorpc::testing::set_portmapper_ports(simulator_.pmap_udp(), free_port());
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  zlt::testing::RootWindow root;
  auto& window = root.window;
  make_online_system(window, "Simulator");
  if (HasFatalFailure()) return;
  const auto rows = log_on_and_list(window, "Simulator");
  expect_system_folders(rows);
  ASSERT_TRUE(window.double_click_list_row("Hardware"));
  EXPECT_TRUE(contains(window.list_rows(), "Rahmen 1")) << ::testing::PrintToString(window.list_rows());
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  log_off();
}

INSTANTIATE_TEST_SUITE_P(Releases, OnlineRoadReleaseTest,
                         ::testing::Values(Release{"6.2", "10-15"}, Release{"4.0", "10-10"}, Release{"2.1", "4-4"}),
                         [](const ::testing::TestParamInfo<Release>& info) {
                           return std::string("Release") + info.param.release[0] + info.param.release[2];
                         });

// A system whose port mapper listens elsewhere: the port typed into its properties (Verbindung)
// is kept with the system and asked by the logon's session, where the default port has none.
TEST_F(OnlineRoadTest, APortMapperPortTypedIntoTheSystemsPropertiesIsTheOneAsked) {
  start_simulator({});
  if (HasFatalFailure()) return;
  const uint16_t port = simulator_.pmap_udp();                        // its own port mapper, on a port of its own
  telvorpc::testing::set_portmapper_ports(free_port(), free_port());  // nobody at the default ports
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  zlt::testing::RootWindow root;
  auto& window = root.window;
  make_online_system(window, "Filiale");
  if (HasFatalFailure()) return;

  std::vector<std::string> box;
  window.handle_modal([&](ModalWindow& w) {
    ASSERT_TRUE(w.select_page(2)) << ::testing::PrintToString(w.pages());
    EXPECT_EQ(w.pages()[2], "Verbindung");
    // A number no port has is refused with its reason, and the sheet stays open.
    EXPECT_TRUE(w.type("RPC-Portmapper:", "70000"));
    EXPECT_TRUE(w.press("OK"));
    EXPECT_TRUE(w.open());
    EXPECT_TRUE(w.type("RPC-Portmapper:", std::to_string(port)));
    EXPECT_TRUE(w.press("OK"));
  });
  window.handle_modal([&](ModalWindow& w) {
    box.push_back(w.box_text());
    EXPECT_TRUE(w.press("OK"));
  });
  ASSERT_TRUE(window.context_menu("Filiale", "Eigenschaften")) << ::testing::PrintToString(window.last_menu());
  ASSERT_EQ(box.size(), 1u);
  EXPECT_NE(box[0].find("Zahl von 1 bis 65535"), std::string::npos) << box[0];

  const auto rows = log_on_and_list(window, "Filiale");
  expect_system_folders(rows);
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  log_off();
}

// Where no XDG_RUNTIME_DIR is set (a root shell without a login session, a container), the logon
// goes through a connection manager in the user's own runtime-<user> folder of the temporary
// folder (the words where that folder is another account's: the connection manager's tests).
TEST_F(OnlineRoadTest, WithoutXdgRuntimeDirTheLogonUsesAFolderOfTheUsersOwn) {
  start_simulator({});
  if (HasFatalFailure()) return;
  telvorpc::testing::set_portmapper_ports(simulator_.pmap_udp(), free_port());
  const char* tmpdir_was = std::getenv("TMPDIR");
  const std::string tmpdir_before = tmpdir_was ? tmpdir_was : "";
  struct RestoreTmpdir {
    bool had;
    std::string value;
    ~RestoreTmpdir() {
      if (had)
        ::setenv("TMPDIR", value.c_str(), 1);
      else
        ::unsetenv("TMPDIR");
    }
  } restore{tmpdir_was != nullptr, tmpdir_before};
  const std::string tmp = home_ + "/tmp";
  ASSERT_EQ(::mkdir(tmp.c_str(), 0755), 0);
  ::unsetenv("XDG_RUNTIME_DIR");
  ::setenv("TMPDIR", tmp.c_str(), 1);
  std::string user = std::to_string(::getuid());
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name) user = entry->pw_name;
  const std::string runtime = tmp + "/runtime-" + user;
  other_runtime_ = runtime;  // its manager is waited for at the end

  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  {
    zlt::testing::RootWindow root;
    auto& window = root.window;
    make_online_system(window, "Simulator");
    if (HasFatalFailure()) return;
    expect_system_folders(log_on_and_list(window, "Simulator"));
    struct stat st {};
    ASSERT_EQ(::lstat(runtime.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(::lstat((runtime + "/frvsignon/socket").c_str(), &st), 0);
    EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
    log_off();
  }
}

}  // namespace online_road
