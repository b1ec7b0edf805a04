// An online system of release 6.2 of the real catalogue, served for real: the user's connection
// manager process logs on at the login peer (which answers release 6.2), and the service class
// of that release (the online class of interface version 15, as the service module registers
// it) speaks to the telephone-system simulator on its own configuration database. The user opens
// the system, "Hardware" and "Frame 1": the frame lists the modules the simulator's database
// holds, and the simulator has answered procedures of the later interfaces on the way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "offline_session.h"
#include "peers/login_peer.h"
#include "peers/rpc_peer.h"
#include "peers/telsim_process.h"
#include "platform/com/runtime.h"
#include "platform/language.h"
#include "platform/paths.h"
#include "qtui/system_wait.h"
#include "platform/registry/registry.h"
#include "platform/system_wait.h"
#include "signon/interfaces.h"
#include "systems/interfaces.h"
#include "telvorpc/connection.h"
#include "telvorpc/test_support.h"
#include "ui/dialog.h"
#include "ui/noninteractive_host.h"
#include "ui/scripted_host.h"
#include "window_test_support.h"
#include "zltbrowser/browser.h"
#include "zltbrowser/texts.h"

namespace {

namespace reg = platform::registry;
namespace ui = platform::ui;
using platform::com::ComPtr;
using platform::com::HRESULT;
using platform::com::GUID;
using platform::com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::TreeNode;

constexpr platform::com::CLSID kTelvo10Online = platform::com::make_guid("A3071472-06BD-11D3-AD86-00E02935D8C8");

const std::string kStore = std::string(zlt::testing::kSystemStoreHead) + R"(<systemstore id="_00000000-0000-0000-0000-000000000000">
  <system id="_7E570001-0000-4000-8000-000000000003" conntype="ethernet" parent="_00000000-0000-0000-0000-000000000000">
    <name>Branch</name>
    <ethernetparam><ipaddr>127.0.0.1</ipaddr></ethernetparam>
    <isdnparam><callnum>0301234</callnum></isdnparam>
  </system>
</systemstore>
)";

class OnlineBrowserTest : public ::testing::Test {
 protected:
  ui::ScriptedHost host;
  std::unique_ptr<ui::HostScope> scope;
  std::string home_;
  peers::TelsimProcess simulator_;

  static void SetUpTestSuite() {
    const std::string dir = std::filesystem::path(SYSTEMS_MODULE_PATH).parent_path().string();
    ::setenv("OSTIVA_MODULE_DIR", dir.c_str(), 1);
  }

  void SetUp() override {
    reg::set_store(reg::make_memory_store());
    scope = std::make_unique<ui::HostScope>(host);
    home_ = platform::make_temp_dir("zlt-online");
    zlt::testing::make_user_world(home_, kStore, FRVSIGNOND_PATH);
    // Every right for the program, as a system answers its administrator (the simulator's own
    // answer to this procedure is made up).
    std::ofstream(home_ + "/rights.script") << "1010 000000010102030400000012ffffffffffffffff\n";
    const std::vector<std::string> args{"--mode",     "routines", "--versions", "10-15", "--db",
                                        home_ + "/telsim", "--country", "49", "--language", "1",
                                        "--base",     "10",       "--systype", "1", "--script",
                                        home_ + "/rights.script"};
    ASSERT_TRUE(simulator_.start(TELSIM_PATH, args)) << simulator_.error();
    // The simulator's port mapper listens on a port of its own.
    telvorpc::testing::set_portmapper_ports(simulator_.pmap_udp(), simulator_.pmap_udp());
    zlt::testing::register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, SYSTEMS_MODULE_PATH,
                                    SIGNON_MODULE_PATH, HARDWARE_PATH});
    // The user has turned the quick info of a logged-on system off.
    reg::store().set_value(reg::Hive::CurrentUser,
                           std::string(reg::kRoot) + "\\SystemManager\\Systems\\{7E570001-0000-4000-8000-000000000003}",
                           "QuickInfo", reg::Value::string("0"));
  }
  void TearDown() override {
    scope.reset();
    simulator_.stop();
    telvorpc::testing::reset_rpc_state();
    reg::set_store(nullptr);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "OSTIVA_DATA_DIR", "FRVSIGNOND"})
      ::unsetenv(name);
    manager_ended();
    platform::remove_tree(home_);
  }
  void manager_ended() const {
    const int fd = ::open((home_ + "/runtime/frvsignon/lock").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return;
    ::flock(fd, LOCK_EX);
    ::close(fd);
  }

  static HRESULT step(Browser& browser, const std::string& name) {
    TreeNode* node = browser.tree().find(browser.current());
    if (!node || browser.tree().expand(*node) != S_OK) return platform::com::E_FAIL;
    for (auto& c : node->children)
      if (c->name == name) return browser.select(*c);
    ADD_FAILURE() << name << " not among " << ::testing::PrintToString(zlt::testing::names(*node));
    return platform::com::E_FAIL;
  }

  // A session of its own on the simulator through the online class `clsid` of interface
  // `version`; `body` gets the server.
  template <class I, class Body>
  void on_the_simulator(const platform::com::CLSID& clsid, unsigned version, Body&& body) {
    ComPtr<I> online;
    ASSERT_EQ(platform::com::CoCreateInstance(clsid, nullptr, platform::com::CLSCTX_ALL, I::iid, online.put_void()),
              S_OK);
    telvo::TELVOSESSION2 session{};
    std::snprintf(session.szHostName, sizeof session.szHostName, "127.0.0.1");
    session.uTelvoVersion = version;
    session.uCountry = 49;
    session.uLanguage = 1;
    std::memcpy(session.szBaseNum, "10", 2);
    session.uSystemType = 1;
    ASSERT_EQ(online->OpenSession2(&session), S_OK);
    body(online.get());
    EXPECT_EQ(online->CloseSession(), S_OK);
  }

  // The slots of the first frame's modules, read from the simulator by a program of release 4.0.
  std::vector<std::string> modules_of_the_simulator() {
    std::vector<std::string> out;
    on_the_simulator<telvo::ITelvo10>(kTelvo10Online, 10, [&](telvo::ITelvo10* online) {
      vs_rainfo2list_t* frames = nullptr;
      ASSERT_EQ(online->rainfo2list_get(&frames), S_OK);
      ASSERT_GT(frames->vs_rainfo2list_t_len, 0u);
      vs_bginfo3list_t* list = nullptr;
      EXPECT_EQ(online->bginfo3list_get(frames->vs_rainfo2list_t_val[0].raid, &list), S_OK);
      for (u_int i = 0; list && i < list->vs_bginfo3list_t_len; ++i)
        out.push_back("M" + std::to_string(list->vs_bginfo3list_t_val[i].ebplnr));
      zlt::testing::free_list_answer(list);
      zlt::testing::free_list_answer(frames);
    });
    std::sort(out.begin(), out.end());
    return out;
  }

  long later_calls() {
    const std::string answer = simulator_.command("calls 3000 3999");
    return answer.rfind("calls ", 0) == 0 ? std::stol(answer.substr(6)) : -1;
  }
};

TEST_F(OnlineBrowserTest, ARelease62SystemListsItsHardwareThroughTheLaterOnlineClass) {
  peers::LoginPeer peer({.password = "S3cr3t!"});  // release 6.2
  ComPtr<systems::ISystemStore2> store;
  ASSERT_EQ(platform::com::CoCreateInstance(systems::CLSID_SystemStore, nullptr, platform::com::CLSCTX_ALL,
                                            systems::ISystemStore2::iid, store.put_void()),
            S_OK);
  ComPtr<systems::ISystem> branch;
  GUID id = platform::com::make_guid("7E570001-0000-4000-8000-000000000003");
  ASSERT_EQ(store->GetSystem(&id, branch.put()), S_OK);
  ASSERT_EQ(branch.as<systems::ISystem3>()->SetPort(systems::LoginPort, peer.port()), S_OK);
  const auto expected = modules_of_the_simulator();
  ASSERT_FALSE(expected.empty());
  const long before = later_calls();

  BrowserApp app;
  Browser* browser = zlt::testing::open_root(app);
  ASSERT_NE(browser, nullptr);
  host.expect_dialog(202, [](ui::Dialog& d) {
    d.type(217, "Admin");
    d.type(212, "S3cr3t!");
    d.click(ui::IDOK);
  });
  ASSERT_EQ(step(*browser, "Branch"), S_OK);
  ASSERT_EQ(step(*browser, "Hardware"), S_OK);
  EXPECT_EQ(zlt::testing::rows(*browser), std::vector<std::string>{"Frame 1"});
  ASSERT_EQ(step(*browser, "Frame 1"), S_OK);
  std::vector<std::string> shown;
  for (const std::string& row : zlt::testing::rows(*browser))
    if (row.rfind("M", 0) == 0) shown.push_back(row);
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, expected);
  EXPECT_GT(later_calls(), before) << "the simulator answered procedures of the later interfaces";
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(store->DisconnectAllSystems(1, 0, 0), S_OK);
}

// The same system in the real window, in German, and the simulator stopped (as a system that no
// longer answers) while a frame is open.
class OnlineWindowTest : public OnlineBrowserTest {
 protected:
  static void SetUpTestSuite() {
    OnlineBrowserTest::SetUpTestSuite();
    zlt::testing::start_offscreen_application();
  }
  void SetUp() override {
    ::setenv("LANG", "de_DE.UTF-8", 1);
    platform::set_process_language(std::nullopt);
    OnlineBrowserTest::SetUp();
    drawing_ = std::make_unique<ui::HostScope>(drawing_host_);
    platform::qtui::set_system_wait_box_delay(std::chrono::milliseconds(200));
    // Actions are measured on a clock the test moves on as a person's minutes pass.
    platform::set_action_clock([this] { return std::chrono::steady_clock::now() + std::chrono::seconds(person_.load()); });
  }
  void TearDown() override {
    simulator_.hold(false);  // a simulator a test stopped answers the closing steps below
    // The catalogue is the module's, for the whole process: the next test reads its own, and a
    // logon that failed here (a stopped system past the bound) holds off no logon of the next.
    if (store_) store_->Reset();
    store_ = nullptr;
    drawing_.reset();
    zlt::set_action_bound(std::chrono::milliseconds(30000));
    platform::qtui::set_system_wait_box_delay(std::chrono::milliseconds(1000));
    OnlineBrowserTest::TearDown();
    ::unsetenv("LANG");
    platform::set_process_language(std::nullopt);
  }
  // While it is stopped each action may wait one second in all.
  void stop_simulator(bool stop) {
    ASSERT_TRUE(simulator_.hold(stop));
    zlt::set_action_bound(std::chrono::milliseconds(stop ? 1000 : 30000));
  }
  static void log_on(zlt::testing::WindowDriver& window) {
    window.handle_modal([](platform::qtui::testing::ModalWindow& w) {
      EXPECT_TRUE(w.type("", "Admin"));
      EXPECT_TRUE(w.type("", "S3cr3t!"));
      EXPECT_TRUE(w.press("OK"));
    });
  }
  // Logs on as the person does and opens the system's "Hardware".
  static void open_hardware(zlt::testing::WindowDriver& window) {
    log_on(window);
    ASSERT_TRUE(window.double_click_list_row("Branch")) << ::testing::PrintToString(window.list_rows());
    ASSERT_TRUE(window.double_click_list_row("Hardware")) << ::testing::PrintToString(window.list_rows());
  }
  // The logins the peer was asked for. Its connections would count the logout of a logon that
  // ended before as well, which the connection manager sends on its own time.
  static size_t logins(const peers::LoginPeer& peer) {
    size_t n = 0;
    for (const peers::LoginPeerMessage& m : peer.messages()) n += m.type == 1 || m.type == 9;
    return n;
  }
  static std::vector<std::string> modules(const std::vector<std::string>& rows) {
    std::vector<std::string> out;
    for (const std::string& row : rows)
      if (row.rfind("M", 0) == 0) out.push_back(row);
    std::sort(out.begin(), out.end());
    return out;
  }

  // The catalogue's "Branch" system, which logs on through the login peer at `port`.
  void log_on_through(uint16_t port, ComPtr<systems::ISystem>& branch) {
    ASSERT_EQ(platform::com::CoCreateInstance(systems::CLSID_SystemStore, nullptr, platform::com::CLSCTX_ALL,
                                              systems::ISystemStore2::iid, store_.put_void()),
              S_OK);
    GUID id = platform::com::make_guid("7E570001-0000-4000-8000-000000000003");
    ASSERT_EQ(store_->GetSystem(&id, branch.put()), S_OK);
    ASSERT_EQ(branch.as<systems::ISystem3>()->SetPort(systems::LoginPort, port), S_OK);
  }
  // At the test's end: what closing asks (disconnect?) gets the answer of a program without a
  // person, and the manager ends once nothing is logged on.
  struct Closing {
    BrowserApp& app;
    systems::ISystemStore2* store;
    std::function<void()> first = {};
    ~Closing() {
      if (first) first();
      ui::NonInteractiveHost quiet;
      ui::HostScope scope(quiet);
      for (Browser* b : std::vector<Browser*>(app.windows())) b->close(true);
      store->DisconnectAllSystems(1, 0, 0);
    }
  };

  // The program's root window, which at its end closes as a program without a person does.
  struct Program {
    explicit Program(systems::ISystemStore2* store, std::function<void()> first = {})
        : closing{root.app, store, std::move(first)} {}
    zlt::testing::RootWindow root;
    Closing closing;
  };
  // The program logged on to "Branch" through the login peer at `port`, its window showing the
  // system's "Hardware"; after a failure (fatal) the window is where the failure left it.
  std::unique_ptr<Program> hardware_through(uint16_t port, ComPtr<systems::ISystem>& branch) {
    log_on_through(port, branch);
    if (HasFatalFailure()) return nullptr;
    auto program = std::make_unique<Program>(store_.get());
    open_hardware(program->root.window);
    return program;
  }

  // A person reads what is shown for `seconds` before answering.
  void person_reads(int seconds) { person_ += seconds; }
  // Answers the next modal (a box, the quick info) with `button` once the person read it a minute.
  void answer_after_a_minute(zlt::testing::WindowDriver& window, const std::string& button) {
    window.handle_modal([this, button](platform::qtui::testing::ModalWindow& w) {
      person_reads(60);
      EXPECT_TRUE(w.press(button)) << w.title();
    });
  }
  // The pid of the user's connection manager process, asked of its socket; -1 when none answers.
  pid_t manager_pid() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/runtime/frvsignon/socket", home_.c_str());
    ucred peer{};
    socklen_t size = sizeof peer;
    const bool asked = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    ::close(fd);
    return asked ? peer.pid : -1;
  }

  platform::qtui::QtHost drawing_host_;
  std::unique_ptr<ui::HostScope> drawing_;
  ComPtr<systems::ISystemStore2> store_;
  std::atomic<int> person_{0};  // the seconds the person has spent reading, on the action clock
};

TEST_F(OnlineWindowTest, AStoppedSystemKeepsTheMenusOpenIsToldOnceAndF5LogsOnAgain) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  ComPtr<systems::ISystem> branch;
  log_on_through(peer.port(), branch);
  if (HasFatalFailure()) return;
  systems::ISystemStore2* store = store_.get();
  const auto expected = modules_of_the_simulator();
  ASSERT_FALSE(expected.empty());

  Program program(store);
  auto& window = program.root.window;
  log_on(window);
  for (const char* row : {"Branch", "Hardware", "Rahmen 1"})
    ASSERT_TRUE(window.double_click_list_row(row)) << row << " not among " << ::testing::PrintToString(window.list_rows())
                                                   << ::testing::PrintToString(window.unexpected());
  ASSERT_EQ(modules(window.list_rows()), expected);
  const std::string title = window.title();
  EXPECT_NE(title.find("Rahmen 1"), std::string::npos) << title;
  EXPECT_NE(window.status().find("verbunden ["), std::string::npos) << window.status();

  // The system stops answering: while F5 waits for it the menu opens at once, F5 ends within
  // the action's bound, and one box says so in German.
  stop_simulator(true);
  window.answer_modal("OK");
  window.open_menu_during_wait("Ansicht");
  window.read_rows_during_wait();
  const auto start = std::chrono::steady_clock::now();
  window.press_key("F5");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
  EXPECT_GE(window.menu_opened_ms(), 0) << "the menu opened during the wait";
  EXPECT_LT(window.menu_opened_ms(), 1000);
  EXPECT_EQ(modules(window.rows_during_wait()), expected)
      << "the rows keep their text while F5 waits: " << ::testing::PrintToString(window.rows_during_wait());
  ASSERT_EQ(window.modals().size(), 2u) << ::testing::PrintToString(window.modals());  // the logon, the box
  // The program's own bound ended the wait: the box names it, not a system that cannot be reached.
  EXPECT_NE(window.modals()[1].find("Die TK-Anlage „Branch“ (127.0.0.1) hat innerhalb von 1 s nicht geantwortet"),
            std::string::npos)
      << window.modals()[1];
  EXPECT_NE(window.status().find(": getrennt"), std::string::npos) << window.status();
  EXPECT_EQ(window.title(), title);

  // F5 again offers to log on; the system still does not answer, which was said already.
  log_on(window);
  window.press_key("F5");
  EXPECT_EQ(window.modals().size(), 3u) << ::testing::PrintToString(window.modals());  // the logon only
  EXPECT_NE(window.status().find(": getrennt"), std::string::npos) << window.status();
  EXPECT_EQ(window.title(), title);

  // Once the simulator is back, F5 logs on again and lists the frame.
  stop_simulator(false);
  log_on(window);
  window.press_key("F5");
  EXPECT_EQ(window.modals().size(), 4u) << ::testing::PrintToString(window.modals());
  EXPECT_EQ(modules(window.list_rows()), expected);
  EXPECT_EQ(window.title(), title);
  EXPECT_NE(window.status().find("verbunden ["), std::string::npos) << window.status();
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  window.forget_answers();
}

// A picture run's steps (zltbrowser --open ... --screenshot) against a system that stopped
// answering: each step waits at most the action's bound, and the run ends with a failure
// instead of waiting for the system.
TEST_F(OnlineWindowTest, APictureRunAgainstAStoppedSystemEndsWithinItsStepsBounds) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  ComPtr<systems::ISystem> branch;
  log_on_through(peer.port(), branch);
  if (HasFatalFailure()) return;
  systems::ISystemStore2* store = store_.get();

  Program program(store);
  auto& window = program.root.window;
  log_on(window);
  ASSERT_TRUE(window.double_click_list_row("Branch")) << ::testing::PrintToString(window.unexpected());
  stop_simulator(true);  // one second for each step
  // No person answers a picture run's boxes.
  ui::NonInteractiveHost quiet;
  ui::HostScope scope(quiet);
  const auto start = std::chrono::steady_clock::now();
  const int status = zlt::open_steps(*program.root.browser, {"Hardware", "Rahmen 1"}, false);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_NE(status, 0);
  EXPECT_LT(took, std::chrono::seconds(4)) << "two steps of one second each";
  window.forget_answers();
}

// The login peer, a process of its own, stopped while the person logs on and while the person
// disconnects: the window's menu opens during the wait, a box says that the system is not
// answering and its Cancel ends the logon; Disconnect on a connection whose system no longer
// answers still succeeds, within the action's bound.
TEST_F(OnlineWindowTest, AStoppedLoginPeerKeepsTheMenusOpenCancelEndsTheLogonAndDisconnectStillSucceeds) {
  peers::LoginPeerProcess peer({.password = "S3cr3t!"});
  ASSERT_NE(peer.port(), 0);
  ComPtr<systems::ISystem> branch;
  log_on_through(peer.port(), branch);
  if (HasFatalFailure()) return;
  systems::ISystemStore2* store = store_.get();

  Program program(store, [&peer] { peer.stop(false); });
  auto& window = program.root.window;

  // The logon waits for the stopped peer: the menu opens, the box says so, Cancel ends it
  // quietly (the person's own Cancel is nothing to be told).
  ASSERT_TRUE(peer.stop(true));
  window.handle_modal([](platform::qtui::testing::ModalWindow& w) {
    EXPECT_TRUE(w.type("", "Admin"));
    EXPECT_TRUE(w.type("", "S3cr3t!"));
    EXPECT_TRUE(w.press("OK"));
    EXPECT_FALSE(w.open()) << "the Cancel ended the logon";
  });
  window.open_menu_during_wait("Ansicht");
  window.cancel_wait_when_told();
  auto start = std::chrono::steady_clock::now();
  window.double_click_list_row("Branch");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "not the action's 30 s";
  EXPECT_GE(window.menu_opened_ms(), 0) << "the menu opened during the wait";
  EXPECT_LT(window.menu_opened_ms(), 1000);
  EXPECT_NE(window.wait_box().find("antwortet nicht"), std::string::npos) << window.wait_box();
  EXPECT_EQ(window.modals(), std::vector<std::string>{"Anmeldung"}) << "the logon, no failure";

  // The peer answers again: F5 logs on with what the person gave and lists the system's folders.
  ASSERT_TRUE(peer.stop(false));
  window.press_key("F5");
  EXPECT_NE(window.status().find("verbunden ["), std::string::npos) << window.status();
  EXPECT_EQ(window.list_rows(), std::vector<std::string>{"Hardware"});
  EXPECT_EQ(window.modals().size(), 1u) << ::testing::PrintToString(window.modals());

  // The peer stops again; Disconnect in the disconnect dialog succeeds within the bound.
  window.press_key("Alt+Left");
  ASSERT_TRUE(peer.stop(true));
  zlt::set_action_bound(std::chrono::milliseconds(1000));
  window.answer_modal("Trennen");
  start = std::chrono::steady_clock::now();
  EXPECT_TRUE(window.context_menu("Branch", "Trennen")) << ::testing::PrintToString(window.list_rows());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  ASSERT_EQ(window.modals().size(), 2u) << ::testing::PrintToString(window.modals());  // the dialog, no failure
  EXPECT_EQ(window.modals()[1], "Trennen");
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  ASSERT_TRUE(peer.stop(false));
  platform::ActionDeadline action(std::chrono::seconds(5));
  EXPECT_EQ(branch->IsConnected(1, 0), platform::com::S_FALSE);
}

// A person who reads the login dialog and the quick info for a minute each, on the action clock,
// still opens the system: the bound of the double click covers the program's own waits and starts
// again after each answer, so the port mapper is asked and the system's folders are listed after
// one logon; the same after three wrong passwords, each box read for a minute too.
TEST_F(OnlineWindowTest, APersonsMinutesInTheLoginDialogAndTheQuickInfoAreNotTheNetworksBound) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  ComPtr<systems::ISystem> branch;
  log_on_through(peer.port(), branch);
  if (HasFatalFailure()) return;
  // A port mapper of the test's own in front of the simulator, to see that it is asked.
  peers::PortMapperPeer mapper;
  for (uint32_t version = 10; version <= 15; ++version)
    mapper.set(telvorpc::kTelvoProgram, version, IPPROTO_TCP, simulator_.program());
  ASSERT_TRUE(mapper.start());
  telvorpc::testing::set_portmapper_ports(mapper.udp_port(), mapper.udp_port());
  reg::store().set_value(reg::Hive::CurrentUser,
                         std::string(reg::kRoot) + "\\SystemManager\\Systems\\{7E570001-0000-4000-8000-000000000003}",
                         "QuickInfo", reg::Value::string("1"));

  for (const int wrong : {0, 3}) {
    SCOPED_TRACE(::testing::Message() << wrong << " wrong passwords first");
    const size_t asked = mapper.getports().size();
    const size_t logons = logins(peer);
    Program program(store_.get());
    auto& window = program.root.window;
    window.handle_modal([this, wrong](platform::qtui::testing::ModalWindow& w) {
      for (int i = 0; i <= wrong; ++i) {
        EXPECT_TRUE(w.type("Benutzername (ab Release 3.3):", "Admin"));
        EXPECT_TRUE(w.type_password(i < wrong ? "falsch" : "S3cr3t!"));
        person_reads(60);
        EXPECT_TRUE(w.press("OK"));
      }
    });
    // Each "Verbindung nicht möglich", then the quick info.
    for (int i = 0; i < wrong; ++i) answer_after_a_minute(window, "OK");
    answer_after_a_minute(window, "OK");
    ASSERT_TRUE(window.double_click_list_row("Branch")) << ::testing::PrintToString(window.list_rows());
    EXPECT_EQ(window.list_rows(), std::vector<std::string>{"Hardware"}) << ::testing::PrintToString(window.modals());
    EXPECT_NE(window.status().find("verbunden ["), std::string::npos) << window.status();
    ASSERT_EQ(window.modals().size(), static_cast<size_t>(wrong + 2)) << ::testing::PrintToString(window.modals());
    EXPECT_EQ(window.modals().front(), "Anmeldung");
    for (int i = 1; i <= wrong; ++i)
      EXPECT_NE(window.modals()[static_cast<size_t>(i)].find("Verbindung nicht möglich"), std::string::npos)
          << window.modals()[static_cast<size_t>(i)];
    EXPECT_EQ(window.modals().back(), "Kurzinfo");
    EXPECT_EQ(logins(peer) - logons, static_cast<size_t>(wrong + 1)) << "each password tried once, then one logon";
    EXPECT_GT(mapper.getports().size(), asked) << "the port mapper was asked";
    EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  }
}

// The connection manager dies while a plug-in's folder is open: F5 offers the logon again, and
// the person's Cancel ends it quietly, also while the cancelled logon holds further ones off.
TEST_F(OnlineWindowTest, CancelInTheLoginDialogOfferedAfterTheManagerDiedEndsTheLogonQuietly) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  ComPtr<systems::ISystem> branch;
  const auto program = hardware_through(peer.port(), branch);
  if (HasFatalFailure()) return;
  auto& window = program->root.window;
  const pid_t manager = manager_pid();
  ASSERT_GT(manager, 0);
  ASSERT_EQ(::kill(manager, SIGKILL), 0);
  manager_ended();

  window.answer_modal("Abbrechen");
  window.press_key("F5");
  EXPECT_EQ(window.modals(), (std::vector<std::string>{"Anmeldung", "Anmeldung"})) << "the logon offered, no failure";
  EXPECT_NE(window.status().find(": getrennt"), std::string::npos) << window.status();
  window.press_key("F5");  // within the hold-off of the cancelled logon: nothing to say either
  EXPECT_EQ(window.modals().size(), 2u) << ::testing::PrintToString(window.modals());
  EXPECT_NE(window.status().find(": getrennt"), std::string::npos) << window.status();
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// The logon a window shows ends outside it: another program logs the system off (with force,
// as "disconnect all" does). The frame's next idle look has the status bar say so and one box
// tell the person; the looks after it, and an event that finds the logon as it was, say nothing.
TEST_F(OnlineWindowTest, ALogonAnotherProgramEndedIsShownDisconnectedAndToldOnce) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  ComPtr<systems::ISystem> branch;
  const auto program = hardware_through(peer.port(), branch);
  if (HasFatalFailure()) return;
  auto& window = program->root.window;
  window.idle_tick();
  EXPECT_NE(window.status().find("verbunden ["), std::string::npos) << window.status();
  EXPECT_EQ(window.modals().size(), 1u) << "a held logon is nothing to tell";

  {
    platform::ActionDeadline action(std::chrono::seconds(5));
    ASSERT_EQ(branch.as<systems::ISystem2>()->Disconnect2(1, 1, 0, 0), S_OK);
  }
  EXPECT_NE(window.status().find("verbunden ["), std::string::npos) << "nothing told the window yet";
  window.answer_modal("OK");
  window.idle_tick();
  EXPECT_NE(window.status().find(": getrennt"), std::string::npos) << window.status();
  ASSERT_EQ(window.modals().size(), 2u) << ::testing::PrintToString(window.modals());
  EXPECT_NE(window.modals()[1].find("Die Anmeldung an der TK-Anlage „Branch“ besteht nicht mehr"), std::string::npos)
      << window.modals()[1];
  window.idle_tick();
  window.click_list_row("Rahmen 1");
  EXPECT_EQ(window.modals().size(), 2u) << "told once";
  EXPECT_NE(window.status().find(": getrennt"), std::string::npos) << window.status();
  EXPECT_EQ(window.list_rows(), std::vector<std::string>{"Rahmen 1"}) << "the rows stay as they were";
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// The system stops answering while its folders are open: the double click that waits for it past
// the action's bound is told once (no second box at the looks after it), and the status bar
// follows what the connection manager holds, both ways: the logon the failure ended shows
// "getrennt" and the next double click offers the logon; a logon another program made meanwhile
// shows "verbunden"; a later action that gives up without a box (said already) ends it quietly.
TEST_F(OnlineWindowTest, ASystemStoppedPastTheBoundIsToldOnceAndTheStatusFollowsTheManager) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  ComPtr<systems::ISystem> branch;
  const auto program = hardware_through(peer.port(), branch);
  if (HasFatalFailure()) return;
  auto& window = program->root.window;
  window.idle_tick();
  EXPECT_NE(window.status().find("verbunden ["), std::string::npos) << window.status();
  ASSERT_EQ(window.modals().size(), 1u) << ::testing::PrintToString(window.modals());

  stop_simulator(true);
  window.answer_modal("OK");
  window.double_click_list_row("Rahmen 1");
  ASSERT_EQ(window.modals().size(), 2u) << ::testing::PrintToString(window.modals());
  EXPECT_NE(window.modals()[1].find("hat innerhalb von 1 s nicht geantwortet"), std::string::npos) << window.modals()[1];
  window.idle_tick();
  window.idle_tick();
  EXPECT_EQ(window.modals().size(), 2u) << "one box for one event: " << ::testing::PrintToString(window.modals());
  EXPECT_NE(window.status().find(": getrennt"), std::string::npos) << window.status();
  {
    platform::ActionDeadline action(std::chrono::seconds(5));
    EXPECT_EQ(branch->IsConnected(1, 0), platform::com::S_FALSE) << "the status bar says what the manager holds";
  }

  // Another program logs the system on again (here: a connection of this process's own).
  ComPtr<platform::com::IUnknown> other;
  {
    platform::ActionDeadline action(std::chrono::seconds(5));
    ASSERT_EQ(branch->GetConnectionObject(1, 3, other.put()), S_OK);
    signon::LoginCredentials credentials{u"S3cr3t!", u"Admin"};
    ASSERT_EQ(other.as<signon::IConnection2>()->Login2(&credentials), S_OK);
  }
  window.idle_tick();
  EXPECT_NE(window.status().find("verbunden ["), std::string::npos) << window.status();
  // The system still does not answer, which was said already: F5 in the frame's folder gives up
  // without a box, and so do the looks after it.
  window.press_key("F5");
  window.idle_tick();
  EXPECT_EQ(window.modals().size(), 2u) << ::testing::PrintToString(window.modals());
  EXPECT_NE(window.status().find(": getrennt"), std::string::npos) << window.status();
  other = nullptr;

  // The system answers again: F5 asks for the logon, as the status bar said, and lists the frame.
  stop_simulator(false);
  log_on(window);
  window.press_key("F5");
  EXPECT_FALSE(modules(window.list_rows()).empty()) << ::testing::PrintToString(window.list_rows());
  ASSERT_EQ(window.modals().size(), 3u) << ::testing::PrintToString(window.modals());
  EXPECT_EQ(window.modals()[2], "Anmeldung");
  EXPECT_NE(window.status().find("verbunden ["), std::string::npos) << window.status();
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// A person's Cancel of the wait for a system that stopped answering is quiet: no box, the logon
// kept as the manager holds it; once the system answers again, F5 lists the folder without a
// new logon.
TEST_F(OnlineWindowTest, CancelWhileTheSystemDoesNotAnswerIsQuiet) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  ComPtr<systems::ISystem> branch;
  const auto program = hardware_through(peer.port(), branch);
  if (HasFatalFailure()) return;
  auto& window = program->root.window;
  ASSERT_EQ(window.modals().size(), 1u) << ::testing::PrintToString(window.modals());

  stop_simulator(true);
  window.cancel_wait_when_told();
  window.double_click_list_row("Rahmen 1");
  EXPECT_FALSE(window.wait_box().empty()) << "the wait's box showed";
  EXPECT_EQ(window.modals().size(), 1u) << "no box after the person's Cancel: " << ::testing::PrintToString(window.modals());
  window.idle_tick();
  EXPECT_NE(window.status().find("verbunden ["), std::string::npos) << window.status();

  stop_simulator(false);
  window.press_key("F5");
  EXPECT_EQ(window.modals().size(), 1u) << ::testing::PrintToString(window.modals());
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// A refresh the person cancels in the box of a wait for a system that stopped answering keeps
// what the list showed; the box has its title, in the window's language.
TEST_F(OnlineWindowTest, ARefreshCancelledInTheWaitsBoxKeepsTheList) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  ComPtr<systems::ISystem> branch;
  const auto program = hardware_through(peer.port(), branch);
  if (HasFatalFailure()) return;
  auto& window = program->root.window;
  const std::vector<std::string> shown = window.list_rows();
  ASSERT_FALSE(shown.empty());

  stop_simulator(true);
  window.cancel_wait_when_told();
  window.press_key("F5");
  EXPECT_EQ(window.wait_box().rfind(zlt::host_text(zlt::HostText::WaitingTitle) + ": ", 0), 0u) << window.wait_box();
  EXPECT_EQ(window.list_rows(), shown) << "the cancelled read emptied the list";

  stop_simulator(false);
  window.press_key("F5");
  EXPECT_EQ(window.list_rows(), shown);
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// The window's look at a logon that stays as it is reaches the connection manager over the
// channel the program has open: no connection of its own, so the manager's main loop, which
// wakes only for a new client, sleeps through the looks.
TEST_F(OnlineWindowTest, TheLooksAtAnUnchangedLogonOpenNoConnections) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  ComPtr<systems::ISystem> branch;
  const auto program = hardware_through(peer.port(), branch);
  if (HasFatalFailure()) return;
  auto& window = program->root.window;
  window.idle_tick();  // the first look keeps its channel
  const pid_t manager = manager_pid();
  ASSERT_GT(manager, 0);
  auto main_thread_switches = [manager] {
    std::ifstream status("/proc/" + std::to_string(manager) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::atoll(line.c_str() + 24);
    return -1LL;
  };
  window.idle_tick();  // after the look that asked for the pid, the manager's loop is asleep again
  const long long before = main_thread_switches();
  constexpr int kLooks = 10;
  for (int i = 0; i < kLooks; ++i) window.idle_tick();
  // A look that opened connections would wake it at least once for each (twice, before). On a
  // loaded machine a few more switches come from the end of the look before the count and from
  // the scheduler, but not one a look.
  EXPECT_LT(main_thread_switches() - before, kLooks) << "the looks opened connections";
  EXPECT_NE(window.status().find("verbunden ["), std::string::npos) << window.status();
  EXPECT_EQ(window.modals().size(), 1u) << ::testing::PrintToString(window.modals());
}

// The window's looks at a logon held: a look is one question to the manager (the window's own
// connection asked for its state), not the catalogue's three (a connection asked for, its state,
// its release), so the manager's threads wake for a look at most two thirds as often as for the
// catalogue's, measured side by side (a loaded machine adds wake-ups to both).
TEST_F(OnlineWindowTest, ALookAtAnUnchangedLogonIsOneQuestionToTheManager) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  ComPtr<systems::ISystem> branch;
  const auto program = hardware_through(peer.port(), branch);
  if (HasFatalFailure()) return;
  auto& window = program->root.window;
  window.idle_tick();
  const pid_t manager = manager_pid();
  ASSERT_GT(manager, 0);
  window.idle_tick();
  // Every thread's voluntary switches while `look` runs 20 times: each time one went to sleep.
  auto wakes = [manager](const std::function<void()>& look) {
    auto all = [manager] {
      long long n = 0;
      for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(manager) + "/task")) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
          if (line.rfind("voluntary_ctxt_switches:", 0) == 0) n += std::atoll(line.c_str() + 24);
      }
      return n;
    };
    const long long before = all();
    for (int i = 0; i < 20; ++i) look();
    return all() - before;
  };
  const long long catalogue = wakes([&] { EXPECT_EQ(branch->IsConnected(1, 0), S_OK); });
  const long long looks = wakes([&] { window.idle_tick(); });
  EXPECT_LT(looks * 3, catalogue * 2) << looks << " wake-ups for the window's looks, " << catalogue
                                      << " for the catalogue's";
  EXPECT_NE(window.status().find("verbunden ["), std::string::npos) << window.status();
}

// A person who cancels the wait while the line dials ends the logon quietly: no box, the dial
// is hung up.
TEST_F(OnlineWindowTest, CancelWhileTheLineDialsIsQuiet) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  ComPtr<systems::ISystem> branch;
  log_on_through(peer.port(), branch);
  if (HasFatalFailure()) return;
  // The manager this test starts dials through a stand-in pppd whose dial never comes up.
  ::setenv("FRV_PPPD", PPPD_STANDIN_PATH, 1);
  ::setenv("PPPD_STANDIN_DIR", home_.c_str(), 1);
  std::ofstream(home_ + "/TessavoISDN") << "silent\n";
  struct Unset {
    ~Unset() {
      ::unsetenv("FRV_PPPD");
      ::unsetenv("PPPD_STANDIN_DIR");
    }
  } unset;
  Program program(store_.get());
  auto& window = program.root.window;
  window.handle_modal([](platform::qtui::testing::ModalWindow& w) {
    EXPECT_TRUE(w.type("", "Admin"));
    EXPECT_TRUE(w.type("", "S3cr3t!"));
    EXPECT_TRUE(w.choose_combo_entry("ISDN 0301234"));
    EXPECT_TRUE(w.press("OK"));
    EXPECT_FALSE(w.open()) << "the Cancel ended the logon";
  });
  window.cancel_wait_when_told();
  window.double_click_list_row("Branch");
  EXPECT_NE(window.wait_box().find("antwortet nicht"), std::string::npos) << window.wait_box();
  EXPECT_EQ(window.modals(), std::vector<std::string>{"Anmeldung"}) << "no box after the person's Cancel";
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  int pid = 0;
  std::ifstream(home_ + "/pid") >> pid;
  ASSERT_GT(pid, 0) << "pppd did not dial";
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  EXPECT_NE(::kill(pid, 0), 0) << "pppd still dials after Cancel";
}

}  // namespace

namespace {

// The tests below read the frame's rack number ("Turm") in the simulator's database and count
// its frame writes (procedure rainfo2_set, 1003).
class OnlineSheetTest : public OnlineWindowTest {
 protected:
  unsigned stored_rack() {
    unsigned rack = ~0u;
    on_the_simulator<telvo::ITelvo10>(kTelvo10Online, 10, [&](telvo::ITelvo10* online) {
      vs_rainfo2list_t* frames = nullptr;
      ASSERT_EQ(online->rainfo2list_get(&frames), S_OK);
      ASSERT_GT(frames->vs_rainfo2list_t_len, 0u);
      rack = frames->vs_rainfo2list_t_val[0].turmnr;
      zlt::testing::free_list_answer(frames);
    });
    return rack;
  }
  long frame_writes() {
    const std::string answer = simulator_.command("calls 1003 1003");
    return answer.rfind("calls ", 0) == 0 ? std::stol(answer.substr(6)) : -1;
  }
  // The first frame's rack in the simulator's database.
  void store_rack(unsigned rack) {
    on_the_simulator<telvo::ITelvo10>(kTelvo10Online, 10, [&](telvo::ITelvo10* online) {
      vs_rainfo2list_t* frames = nullptr;
      ASSERT_EQ(online->rainfo2list_get(&frames), S_OK);
      ASSERT_GT(frames->vs_rainfo2list_t_len, 0u);
      vs_rainfo2_t frame = frames->vs_rainfo2list_t_val[0];
      zlt::testing::free_list_answer(frames);
      frame.turmnr = rack;
      vs_rainfo2_t* answer = nullptr;
      ASSERT_EQ(online->rainfo2_set(&frame, &answer), S_OK);
      platform::com::CoTaskMemFree(answer);
    });
  }
  // Inside the frame's sheet: the rack typed, the system stopped, OK: the box that the system
  // gave no answer within the bound, read while the status bar is looked at. The actions have
  // one second while the system is stopped (the sheet was opened within such an action).
  void ok_fails_past_the_bound(platform::qtui::testing::ModalWindow& sheet, zlt::testing::WindowDriver& window,
                               const std::string& rack, std::string& status_at_the_box) {
    EXPECT_TRUE(sheet.type("Turm:", rack)) << ::testing::PrintToString(sheet.visible_texts());
    ASSERT_TRUE(simulator_.hold(true));
    window.handle_modal([&](platform::qtui::testing::ModalWindow& box) {
      status_at_the_box = window.status();
      EXPECT_TRUE(box.press("OK"));
    });
    EXPECT_TRUE(sheet.press("OK"));
    EXPECT_TRUE(sheet.open()) << "the sheet stays open after the failed write";
  }
};

// The sheet's OK waits past the action's bound for a system that stopped answering: one box says
// so, and the status bar reads "getrennt" while it shows (the logon was reset). The sheet stays
// usable with what was typed: once the system answers again, OK (here by Enter) offers the
// logon, writes once and closes the sheet.
TEST_F(OnlineSheetTest, AFailedWriteIsWrittenByTheNextOkAfterTheLogon) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  ComPtr<systems::ISystem> branch;
  const auto program = hardware_through(peer.port(), branch);
  if (HasFatalFailure()) return;
  auto& window = program->root.window;
  const unsigned before = stored_rack();
  const std::string rack = before == 2 ? "3" : "2";  // 1 to 3
  const long writes = frame_writes();
  zlt::set_action_bound(std::chrono::milliseconds(1000));

  std::string status_at_the_box;
  window.handle_modal([&](platform::qtui::testing::ModalWindow& sheet) {
    ok_fails_past_the_bound(sheet, window, rack, status_at_the_box);
    stop_simulator(false);
    log_on(window);
    EXPECT_TRUE(sheet.press_key("Return"));
    EXPECT_FALSE(sheet.open()) << "the write went through and the sheet closed";
  });
  ASSERT_TRUE(window.context_menu("Rahmen 1", "Eigenschaften")) << ::testing::PrintToString(window.last_menu());
  ASSERT_EQ(window.modals().size(), 4u) << ::testing::PrintToString(window.modals());
  EXPECT_NE(window.modals()[2].find("hat innerhalb von 1 s nicht geantwortet"), std::string::npos) << window.modals()[2];
  EXPECT_NE(status_at_the_box.find(": getrennt"), std::string::npos) << status_at_the_box;
  EXPECT_EQ(window.modals()[3], "Anmeldung") << "the next OK logged on again";
  EXPECT_EQ(frame_writes() - writes, 1) << "one write";
  EXPECT_EQ(std::to_string(stored_rack()), rack);
  EXPECT_NE(window.status().find("verbunden ["), std::string::npos) << window.status();
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// The same failed OK, then Abbrechen: nothing is written, and after the next logon the row and
// the sheet show what the system holds, not what was typed: whether the logon came by F5 (which
// reads the rows again) or by opening the frame (after which Back shows the rows as held).
class OnlineCancelledSheetTest : public OnlineSheetTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OnlineCancelledSheetTest, ACancelledSheetLeavesTheStoredValueShownAfterTheNextLogon) {
  const bool by_f5 = GetParam();
  peers::LoginPeer peer({.password = "S3cr3t!"});
  store_rack(1);
  ComPtr<systems::ISystem> branch;
  const auto program = hardware_through(peer.port(), branch);
  if (HasFatalFailure()) return;
  auto& window = program->root.window;
  const unsigned before = stored_rack();
  const std::string rack = before == 2 ? "3" : "2";  // 1 to 3
  const long writes = frame_writes();
  zlt::set_action_bound(std::chrono::milliseconds(1000));
  std::vector<std::string> headers;
  const auto cells = window.list_row_cells("Rahmen 1", &headers);

  std::string status_at_the_box;
  window.handle_modal([&](platform::qtui::testing::ModalWindow& sheet) {
    ok_fails_past_the_bound(sheet, window, rack, status_at_the_box);
    EXPECT_TRUE(sheet.press("Abbrechen"));
  });
  ASSERT_TRUE(window.context_menu("Rahmen 1", "Eigenschaften")) << ::testing::PrintToString(window.last_menu());
  EXPECT_NE(status_at_the_box.find(": getrennt"), std::string::npos) << status_at_the_box;
  EXPECT_EQ(window.list_row_cells("Rahmen 1"), cells) << "while logged off";
  stop_simulator(false);
  log_on(window);
  if (by_f5) {
    window.press_key("F5");  // logs on again and reads the rows
  } else {
    // The frame opened logs on again; Back returns to the rows as they are held.
    ASSERT_TRUE(window.double_click_list_row("Rahmen 1")) << ::testing::PrintToString(window.list_rows());
    window.press_key("Backspace");
    ASSERT_TRUE(window.list_row_cells("Rahmen 1").size() > 0) << ::testing::PrintToString(window.list_rows());
  }
  std::string shown_rack;
  window.handle_modal([&](platform::qtui::testing::ModalWindow& sheet) {
    for (const auto& field : sheet.fields())
      if (field.name == "Turm:") shown_rack = field.value;
    EXPECT_TRUE(sheet.press("Abbrechen"));
  });
  ASSERT_TRUE(window.context_menu("Rahmen 1", "Eigenschaften")) << ::testing::PrintToString(window.last_menu());
  EXPECT_EQ(frame_writes(), writes) << "nothing written";
  EXPECT_EQ(stored_rack(), before);
  EXPECT_EQ(shown_rack, std::to_string(before)) << "the sheet shows what the system holds";
  EXPECT_EQ(window.list_row_cells("Rahmen 1"), cells) << ::testing::PrintToString(headers);
  ASSERT_EQ(window.modals().size(), 5u) << ::testing::PrintToString(window.modals());
  EXPECT_EQ(window.modals()[3], "Anmeldung");
  EXPECT_NE(window.status().find("verbunden ["), std::string::npos) << window.status();
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

INSTANTIATE_TEST_SUITE_P(Logons, OnlineCancelledSheetTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("ByF5") : std::string("ByOpeningTheFrame");
                         });

// A ring group's name in the system's database: the first parallel group's, made as the system
// proposes one when there is none. Answers the group's number.
class OnlineRingGroupTest : public OnlineSheetTest {
 protected:
  std::string store_group_name(const std::string& name) {
    std::string number;
    on_the_simulator<telvo::ITelvo10>(kTelvo10Online, 10, [&](telvo::ITelvo10* online) {
      vs_sasinfo2_t group{};
      vs_sasidlist_t* ids = nullptr;
      ASSERT_EQ(online->sasidlist_get(VS_SASTYP_MFREI, &ids), S_OK);
      const bool held = ids && ids->vs_sasidlist_t_len > 0;
      if (held) {
        vs_sasinfo2_t* read = nullptr;
        ASSERT_EQ(online->sasinfo2_get(ids->vs_sasidlist_t_val[0], &read), S_OK);
        group = *read;
        platform::com::CoTaskMemFree(read);
      }
      zlt::testing::free_list_answer(ids);
      if (!held) {
        vs_sasinfo2_t* proposed = nullptr;
        ASSERT_EQ(online->sasinfo2_default(VS_SASTYP_MFREI, &proposed), S_OK);
        ASSERT_NE(proposed, nullptr);
        vs_sasinfo2_t asked = *proposed;
        platform::com::CoTaskMemFree(proposed);
        vs_sasinfo2_t* made = nullptr;
        ASSERT_EQ(online->sas2_create(&asked, &made), S_OK);
        ASSERT_NE(made, nullptr);
        group = *made;
        platform::com::CoTaskMemFree(made);
      }
      std::memset(group.sasname.sasname, 0, sizeof group.sasname.sasname);
      std::memcpy(group.sasname.sasname, name.data(), std::min(name.size(), sizeof group.sasname.sasname));
      vs_bool_t* done = nullptr;
      ASSERT_EQ(online->sasinfo2_set(&group, &done), S_OK);
      platform::com::CoTaskMemFree(done);
      number.assign(group.sasrnr.tlnrnr, strnlen(group.sasrnr.tlnrnr, sizeof group.sasrnr.tlnrnr));
    });
    return number;
  }
  std::string stored_group_name() {
    std::string name;
    on_the_simulator<telvo::ITelvo10>(kTelvo10Online, 10, [&](telvo::ITelvo10* online) {
      vs_sasidlist_t* ids = nullptr;
      ASSERT_EQ(online->sasidlist_get(VS_SASTYP_MFREI, &ids), S_OK);
      ASSERT_TRUE(ids && ids->vs_sasidlist_t_len > 0);
      vs_sasinfo2_t* read = nullptr;
      ASSERT_EQ(online->sasinfo2_get(ids->vs_sasidlist_t_val[0], &read), S_OK);
      name.assign(read->sasname.sasname, strnlen(read->sasname.sasname, sizeof read->sasname.sasname));
      platform::com::CoTaskMemFree(read);
      zlt::testing::free_list_answer(ids);
    });
    return name;
  }
};

// A ring group's Bezeichnung typed, the system stopped, OK: the box, the sheet stays. The system
// back, Abbrechen: the folder reads the group's members again, which offers the logon; after it
// the row shows the stored name, and so does the sheet opened again, without an F5.
TEST_F(OnlineRingGroupTest, AFailedOkAndAbbrechenLeaveTheStoredNameInTheRowAtTheNextLogon) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  const std::string number = store_group_name("Tag Zwei");
  if (HasFatalFailure()) return;
  zlt::testing::register_modules({GROUPS_PATH, RINGGROUP_PATH, RINGGROUPDLG_PATH});
  ComPtr<systems::ISystem> branch;
  log_on_through(peer.port(), branch);
  if (HasFatalFailure()) return;
  Program program(store_.get());
  auto& window = program.root.window;
  log_on(window);
  ASSERT_TRUE(window.double_click_list_row("Branch")) << ::testing::PrintToString(window.list_rows());
  ASSERT_TRUE(window.double_click_list_row("Gruppen")) << ::testing::PrintToString(window.list_rows());
  ASSERT_TRUE(window.double_click_list_row("Parallelruf-Sammelanschluss")) << ::testing::PrintToString(window.list_rows());
  const std::string row = "Sammelanschluss " + number;
  std::vector<std::string> headers;
  const auto cells = window.list_row_cells(row, &headers);
  ASSERT_GE(cells.size(), 2u) << ::testing::PrintToString(window.list_rows());
  ASSERT_EQ(cells[1], "Tag Zwei") << ::testing::PrintToString(headers);
  zlt::set_action_bound(std::chrono::milliseconds(1000));

  std::string name_field, box;
  window.handle_modal([&](platform::qtui::testing::ModalWindow& sheet) {
    // The Bezeichnung field, by what it shows (its label may or may not name it).
    for (const auto& field : sheet.fields())
      if (field.editable && field.value == "Tag Zwei") name_field = field.name;
    ASSERT_FALSE(name_field.empty()) << ::testing::PrintToString(sheet.visible_texts());
    EXPECT_TRUE(sheet.type_field(name_field, "Tag Drei"));
    ASSERT_TRUE(simulator_.hold(true));
    window.handle_modal([&](platform::qtui::testing::ModalWindow& b) {
      box = b.box_text();
      EXPECT_TRUE(b.press("OK"));
    });
    EXPECT_TRUE(sheet.press("OK"));
    EXPECT_TRUE(sheet.open()) << "the sheet stays open after the failed write";
    stop_simulator(false);
    log_on(window);
    EXPECT_TRUE(sheet.press("Abbrechen"));
  });
  ASSERT_TRUE(window.context_menu(row, "Eigenschaften")) << ::testing::PrintToString(window.last_menu());
  EXPECT_NE(box.find("nicht geantwortet"), std::string::npos) << box;
  EXPECT_EQ(stored_group_name(), "Tag Zwei") << "nothing written";
  EXPECT_EQ(window.list_row_cells(row), cells) << ::testing::PrintToString(headers);
  EXPECT_NE(window.status().find("verbunden ["), std::string::npos) << window.status();

  std::string shown;
  window.handle_modal([&](platform::qtui::testing::ModalWindow& sheet) {
    for (const auto& field : sheet.fields())
      if (field.name == name_field) shown = field.value;
    EXPECT_TRUE(sheet.press("Abbrechen"));
  });
  ASSERT_TRUE(window.context_menu(row, "Eigenschaften")) << ::testing::PrintToString(window.last_menu());
  EXPECT_EQ(shown, "Tag Zwei") << "the sheet shows what the system holds";
  EXPECT_EQ(window.list_row_cells(row), cells) << ::testing::PrintToString(headers);
  EXPECT_EQ(std::count(window.modals().begin(), window.modals().end(), std::string("Anmeldung")), 2)
      << ::testing::PrintToString(window.modals());
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// A system whose port mapper does not answer: the logon goes through (the login peer answers),
// the quick info's read finds the system unreachable and says so in one box; no quick info of
// nothing follows, and no second login dialog. The login dialog has the focus in its first empty
// field at each of its openings: the first logon, after that lost logon, after Cancel.
TEST_F(OnlineWindowTest, AnUnreachableSystemIsToldOnceWithoutAQuickInfoAndTheLoginDialogFocusesItsFirstEmptyField) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  ComPtr<systems::ISystem> branch;
  log_on_through(peer.port(), branch);
  if (HasFatalFailure()) return;
  reg::store().set_value(reg::Hive::CurrentUser,
                         std::string(reg::kRoot) + "\\SystemManager\\Systems\\{7E570001-0000-4000-8000-000000000003}",
                         "QuickInfo", reg::Value::string("1"));
  peers::RpcPeer probe([](const peers::CallInfo&) { return peers::Reply{}; });  // a port nobody serves then
  ASSERT_TRUE(probe.start());
  const uint16_t nobody = probe.udp_port();
  probe.stop();
  telvorpc::testing::set_portmapper_ports(nobody, nobody);
  Program program(store_.get());
  auto& window = program.root.window;
  std::vector<std::string> focus;
  auto log_on_noting_focus = [&](bool cancel) {
    window.handle_modal([&, cancel](platform::qtui::testing::ModalWindow& w) {
      focus.push_back(w.focused_field());
      if (cancel) {
        EXPECT_TRUE(w.press("Abbrechen"));
        return;
      }
      EXPECT_TRUE(w.type_focused("Admin"));
      EXPECT_TRUE(w.type_password("S3cr3t!"));
      EXPECT_TRUE(w.press("OK"));
    });
  };
  log_on_noting_focus(false);
  window.answer_modal("OK");  // the box
  window.double_click_list_row("Branch");
  window.idle_tick();
  ASSERT_EQ(window.modals().size(), 2u) << "the logon and one box: " << ::testing::PrintToString(window.modals());
  EXPECT_EQ(window.modals()[0], "Anmeldung");
  EXPECT_NE(window.modals()[1].find("ist nicht erreichbar"), std::string::npos) << window.modals()[1];
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());

  // F5 in the system's folder offers the logon the box ended (Cancel); once the hold-off after
  // that Cancel is over (the catalogue's clock moved on), F5 offers it again.
  using TickSource = void (*)(std::function<uint32_t()>);
  const auto set_ticks = reinterpret_cast<TickSource>(
      platform::com::module_symbol(SYSTEMS_MODULE_PATH, "_ZN7systems7testing13SetTickSourceESt8functionIFjvEE"));
  ASSERT_NE(set_ticks, nullptr);
  std::atomic<uint32_t> later{0};
  set_ticks([&later] {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count()) +
           later.load();
  });
  struct Reset {
    TickSource set;
    ~Reset() { set(nullptr); }
  } reset{set_ticks};
  log_on_noting_focus(true);
  window.press_key("F5");
  later = 10000;
  log_on_noting_focus(true);
  window.press_key("F5");
  ASSERT_EQ(focus.size(), 3u) << ::testing::PrintToString(window.modals());
  for (const std::string& f : focus) EXPECT_EQ(f, focus[0]) << ::testing::PrintToString(focus);
  EXPECT_NE(focus[0].find("Benutzername"), std::string::npos) << focus[0];
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

}  // namespace
