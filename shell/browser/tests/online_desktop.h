// The online road of the desktop tests that run jobs in the real window: the user's connection
// manager started as the program starts it (with a short idle time, so that it ends soon after
// the test), the simulator started as `scripts/run simulator` starts it and found through its
// port mapper, an online system made through New > System... at 127.0.0.1 and logged on to
// through the login dialog, and every system logged off before the window closes.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop_home.h"
#include "peers/rpc_peer.h"
#include "peers/telsim_process.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "qtui/frame_driver.h"
#include "systems/interfaces.h"
#include "telvorpc/test_support.h"

namespace zlt::testing {

// The simulator's login, as the tests start it.
inline constexpr char kSimulatorLogin[] = "admin";
inline constexpr char kSimulatorPassword[] = "Pl4n-B!";

// A port on 127.0.0.1 that nobody serves now.
inline uint16_t unserved_port() {
  peers::RpcPeer probe([](const peers::CallInfo&) { return peers::Reply{}; });
  if (!probe.start()) return 0;
  const uint16_t port = probe.udp_port();
  probe.stop();
  return port;
}

// The connection manager of `home` (a desktop home made by set_up_desktop_home or a copy of
// one), the hives of that home read again, RPC retries without pauses.
inline void use_connection_manager_of(const std::string& home) {
  const std::string daemon = home + "/frvsignond";
  std::ofstream(daemon) << "#!/bin/sh\nexec '" BUILD_DIR "/bin/frvsignond' --idle-ms 300 \"$@\"\n";
  ::chmod(daemon.c_str(), 0700);
  ::setenv("FRVSIGNOND", daemon.c_str(), 1);
  platform::registry::set_store(nullptr);
  telvorpc::testing::set_sleeper([](std::chrono::milliseconds) {});
}

// Stops the simulator and waits until the connection manager of `home` has ended (it holds its
// lock until then), so that the home can go.
inline void end_online_road(const std::string& home, peers::TelsimProcess& simulator) {
  simulator.stop();
  telvorpc::testing::reset_rpc_state();
  platform::registry::set_store(nullptr);
  const int fd = ::open((home + "/run/frvsignon/lock").c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0) {
    ::flock(fd, LOCK_EX);
    ::close(fd);
  }
  ::unsetenv("FRVSIGNOND");
}

// The home made by set_up_desktop_home goes, with the folders this process was pointed at.
inline void remove_desktop_home(const std::string& home) {
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "OSTIVA_MODULE_DIR", "OSTIVA_DATA_DIR"})
    ::unsetenv(name);
  // What a module writes back when it unloads at the process's end goes to a store of the
  // process's own, not the hive in the user's home.
  platform::registry::set_store(platform::registry::make_memory_store());
  if (!home.empty()) platform::remove_tree(home);
}

// Starts the simulator of `release` with interface versions `versions` ("10-15"), its database
// below `home`, and points the desktop at its logon port and port mapper.
inline void start_simulator(peers::TelsimProcess& simulator, const std::string& home, const char* release = "6.2",
                            const char* versions = "10-15", const std::vector<std::string>& more = {}) {
  namespace reg = platform::registry;
  std::vector<std::string> args{"--mode", "routines", "--db", home + "/simulator", "--versions", versions,
                                "--release", release, "--country", "49", "--language", "1", "--base", "10",
                                "--systype", "1", "--login", std::string(kSimulatorLogin) + ":" + kSimulatorPassword};
  args.insert(args.end(), more.begin(), more.end());
  ASSERT_TRUE(simulator.start(BUILD_DIR "/bin/telsim", args)) << simulator.error();
  ASSERT_NE(simulator.login(), 0);
  reg::store().set_value(reg::Hive::CurrentUser, std::string(reg::kRoot) + "\\TELVO", "OzkLoginPort",
                         reg::Value::string(std::to_string(simulator.login())));
  telvorpc::testing::set_portmapper_ports(simulator.pmap_udp(), unserved_port());
}

// In the root list: New > System... online at 127.0.0.1 named `name`; it then stands in the list.
inline void make_online_system(platform::qtui::testing::FrameDriver& window, const std::string& name) {
  using platform::qtui::testing::ModalWindow;
  window.handle_modal([&](ModalWindow& w) {
    EXPECT_TRUE(w.type("Name:", name));
    EXPECT_TRUE(w.press("Online"));
    ASSERT_TRUE(w.press_sheet("next")) << w.title() << ": " << ::testing::PrintToString(w.page_lines());
    EXPECT_TRUE(w.type_address("127.0.0.1"));
    EXPECT_TRUE(w.press_sheet("finish"));
  });
  ASSERT_TRUE(window.context_menu("", "Neu > Anlage...")) << ::testing::PrintToString(window.last_menu());
}

// make_online_system, the login dialog answered with the simulator's login and the quick info
// closed; the system is then opened, its folders listed.
inline void make_and_log_on(platform::qtui::testing::FrameDriver& window, const std::string& name) {
  using platform::qtui::testing::ModalWindow;
  make_online_system(window, name);
  window.handle_modal([&](ModalWindow& w) {
    EXPECT_TRUE(w.type("", kSimulatorLogin));
    EXPECT_TRUE(w.type_password(kSimulatorPassword));
    EXPECT_TRUE(w.press("OK"));
  });
  window.handle_modal([&](ModalWindow& w) { EXPECT_TRUE(w.press("OK")); });  // the quick info
  ASSERT_TRUE(window.double_click_list_row(name)) << ::testing::PrintToString(window.list_rows());
}

// The system's file `path` ("/ide/dect.ini") as the simulator started under `home` keeps it; ""
// when missing.
inline std::string system_file(const std::string& home, const std::string& path) {
  return read_file(home + "/simulator/files" + path);
}
// Puts a file on that system's file system, its folders made.
inline void put_system_file(const std::string& home, const std::string& path, const std::string& bytes) {
  const std::filesystem::path p = home + "/simulator/files" + path;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}
// A local file `name` of the test's home holding `bytes`; its path.
inline std::string local_file(const std::string& home, const std::string& name, const std::string& bytes) {
  const std::filesystem::path p = home + "/local/" + name;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
  return p.string();
}

// Logs every system off, as the program's end asks a person to, so that the window closes
// without its disconnect dialog; false when the catalogue could not be reached.
inline bool log_off_all_systems() {
  platform::com::ComPtr<systems::ISystemStore2> store;
  if (platform::com::CoCreateInstance(systems::CLSID_SystemStore, nullptr, platform::com::CLSCTX_ALL,
                                      systems::ISystemStore2::iid, store.put_void()) != platform::com::S_OK)
    return false;
  return store->DisconnectAllSystems(1, 0, 0) == platform::com::S_OK;
}

}  // namespace zlt::testing
