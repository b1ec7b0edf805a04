// Opening an online system of the real catalogue in a browser window logs on through the login
// dialog: the system manager (frvsystems), the root, list-view and offline-server modules and the
// connection manager's client module (frvsignon2) are registered in fresh hives; the client starts
// the user's frvsignond process, which logs on at the login peer. With traces on, the password
// reaches no trace, event or other file of either process.
// After the logon the system folder reads the system's restrictions through the service server
// of the system's release (6.2: the online class of interface version 15), which a fake serves.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "peers/login_peer.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "platform/shell/desktop.h"
#include "systems/interfaces.h"
#include "ui/dialog.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"
#include "browser_test_support.h"
#include "window_test_support.h"
#include "frvtools/testing/fake_telvo.h"

namespace {

namespace reg = platform::registry;
namespace shell = platform::shell;
namespace ui = platform::ui;
using platform::com::ComPtr;
using platform::com::HRESULT;
using platform::com::S_OK;
using platform::com::S_FALSE;
using platform::com::GUID;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::TreeNode;
using zlt::testing::names;
using zlt::testing::rows;
using zlt::testing::open_root;

const GUID kHeadOffice = platform::com::make_guid("7E570001-0000-4000-8000-000000000001");
// The online service class of interface version 15 (release 6.2, as the login peer answers).
constexpr platform::com::CLSID kTelvo15Online = platform::com::make_guid("A30714B6-06BD-11D3-AD86-00E02935D8C8");

// One online system on the local host (its login port is set once the peer runs) and an offline one.
const std::string kStore = std::string(zlt::testing::kSystemStoreHead) + R"(<systemstore id="_00000000-0000-0000-0000-000000000000">
  <system id="_7E570001-0000-4000-8000-000000000001" conntype="ethernet" parent="_00000000-0000-0000-0000-000000000000">
    <name>Head office</name>
    <ethernetparam><ipaddr>127.0.0.1</ipaddr></ethernetparam>
  </system>
  <system id="_7E570001-0000-4000-8000-000000000002" conntype="offline" parent="_00000000-0000-0000-0000-000000000000">
    <name>Shop</name>
    <offlineparam><country>49</country><language>1</language><basecallnum>10</basecallnum><systemtype>1</systemtype>
      <version><major>6</major><minor>2</minor></version></offlineparam>
  </system>
</systemstore>
)";

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The files below `root` holding `text` in UTF-8 or UTF-16 (either byte order).
std::vector<std::string> files_holding(const std::string& root, const std::string& text) {
  std::string le, be;
  for (char c : text) {
    le += c;
    le += '\0';
    be += '\0';
    be += c;
  }
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const std::string bytes = read_text(it->path().string());
    if (bytes.find(text) != std::string::npos || bytes.find(le) != std::string::npos ||
        bytes.find(be) != std::string::npos)
      found.push_back(it->path().string());
  }
  return found;
}

class LoginBrowserTest : public ::testing::Test {
 protected:
  ui::ScriptedHost host;
  std::unique_ptr<ui::HostScope> scope;
  // The system's service server; its restriction word says whether it runs in active redundancy.
  ComPtr<frvtools::testing::FakeTelvo> server_;
  std::unique_ptr<frvtools::testing::FakeClassRegistration> registration_;
  unsigned restrictions_ = 0;
  std::string home_;  // data, configuration, runtime folders and the trace file, all of this test

  static std::string& trace_file() {
    static std::string path;
    return path;
  }

  static void SetUpTestSuite() {
    const std::string dir = std::filesystem::path(SYSTEMS_MODULE_PATH).parent_path().string();
    ::setenv("OSTIVA_MODULE_DIR", dir.c_str(), 1);
    // Every channel of this program and of the manager process it starts traces to one file.
    trace_file() = platform::make_temp_dir("zlt-login-trace") + "/trace.log";
    ::setenv("FRV_TRACE", "*:9", 1);
    ::setenv("FRV_TRACE_FILE", trace_file().c_str(), 1);
    // The events of both processes go to one file beside it (in place of the system log).
    ::setenv("FRV_EVENTLOG_FILE", event_file().c_str(), 1);
  }
  static std::string event_file() { return std::filesystem::path(trace_file()).parent_path().string() + "/events.log"; }
  static void TearDownTestSuite() {
    if (!std::getenv("KEEPTRACE")) platform::remove_tree(std::filesystem::path(trace_file()).parent_path().string());
    ::unsetenv("FRV_TRACE");
    ::unsetenv("FRV_TRACE_FILE");
    ::unsetenv("FRV_EVENTLOG_FILE");
  }

  void SetUp() override {
    reg::set_store(reg::make_memory_store());
    scope = std::make_unique<ui::HostScope>(host);
    home_ = platform::make_temp_dir("zlt-login");
    std::filesystem::remove(event_file());
    zlt::testing::make_user_world(home_, kStore, FRVSIGNOND_PATH);
    server_ = frvtools::testing::make_fake<frvtools::testing::FakeTelvo>(
        frvtools::testing::TelvoAnswers{.chain = 10, .telvo15 = true});
    server_->answer<&telvo::ITelvo::OpenSession>(S_OK);
    server_->answer<&telvo::ITelvo5::OpenSession2>(S_OK);
    server_->answer<&telvo::ITelvo13::OpenSession3>(S_OK);
    server_->answer<&telvo::ITelvo::CloseSession>(S_OK);
    server_->on<&telvo::ITelvo3::sysrestrictions_get>([this](unsigned int** out) {
      *out = frvtools::testing::task_new(restrictions_);
      return S_OK;
    });
    registration_ = std::make_unique<frvtools::testing::FakeClassRegistration>(kTelvo15Online, server_->unknown());
    zlt::testing::register_modules(
        {LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, SYSTEMS_MODULE_PATH, SIGNON_MODULE_PATH});
    ASSERT_EQ(catalogue()->Reset(), S_OK);
    // The quick info of a logged-on system reads the system over its service interface, which
    // the login peer does not serve: the user has turned it off.
    reg::store().set_value(reg::Hive::CurrentUser,
                           std::string(reg::kRoot) + "\\SystemManager\\Systems\\" + platform::com::guid_to_string(kHeadOffice),
                           "QuickInfo", reg::Value::string("0"));
  }
  void TearDown() override {
    scope.reset();
    registration_.reset();
    server_ = nullptr;
    EXPECT_TRUE(manager_ended());
    reg::set_store(nullptr);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "OSTIVA_DATA_DIR", "FRVSIGNOND"})
      ::unsetenv(name);
    platform::remove_tree(home_);
  }

  static ComPtr<systems::ISystemStore2> catalogue() {
    ComPtr<systems::ISystemStore2> store;
    EXPECT_EQ(platform::com::CoCreateInstance(systems::CLSID_SystemStore, nullptr, platform::com::CLSCTX_ALL,
                                              systems::ISystemStore2::iid, store.put_void()),
              S_OK);
    return store;
  }
  static ComPtr<systems::ISystem3> head_office() {
    ComPtr<systems::ISystem> system;
    GUID id = kHeadOffice;
    EXPECT_EQ(catalogue()->GetSystem(&id, system.put()), S_OK);
    return system ? system.as<systems::ISystem3>() : ComPtr<systems::ISystem3>();
  }

  // Whether the manager process has ended (it holds its lock while it runs); blocks until then.
  bool manager_ended() const {
    const int fd = ::open((home_ + "/runtime/frvsignon/lock").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return true;
    const bool free = ::flock(fd, LOCK_EX) == 0;
    ::close(fd);
    return free;
  }

  // Steps from the shown folder into its sub-folder `name`, as a user does in the tree.
  static HRESULT step(Browser& browser, const std::string& name) {
    TreeNode* node = browser.tree().find(browser.current());
    if (!node || browser.tree().expand(*node) != S_OK) return platform::com::E_FAIL;
    for (auto& c : node->children)
      if (c->name == name) return browser.select(*c);
    ADD_FAILURE() << name << " not among " << ::testing::PrintToString(names(*node));
    return platform::com::E_FAIL;
  }
};

TEST_F(LoginBrowserTest, OpeningAnOnlineSystemLogsOnThroughTheLoginDialogOnce) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  ASSERT_EQ(head_office()->SetPort(systems::LoginPort, peer.port()), S_OK);
  {
    BrowserApp app;
    Browser* browser = open_root(app);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(rows(*browser), (std::vector<std::string>{"Head office", "Shop"}));

    // Cancelling the dialog leaves the system logged off and its view empty; the hold-off after
    // it asks no second time.
    host.expect_dialog(202, ui::IDCANCEL);
    step(*browser, "Head office");
    EXPECT_EQ(rows(*browser), std::vector<std::string>{});
    EXPECT_EQ(peer.connections(), 0);
    EXPECT_EQ(head_office()->IsConnected(1, 0), S_FALSE);
  }
  // A later attempt (after the hold-off of a cancelled one) asks again and logs on.
  ASSERT_EQ(catalogue()->Reset(), S_OK);
  ASSERT_EQ(head_office()->SetPort(systems::LoginPort, peer.port()), S_OK);
  {
    BrowserApp app;
    Browser* browser = open_root(app);
    ASSERT_NE(browser, nullptr);
    host.expect_dialog(202, [](ui::Dialog& d) {
      EXPECT_EQ(d.text(213), "Head office");
      EXPECT_FALSE(d.is_enabled(213));  // the system being opened, fixed
      EXPECT_EQ(d.text(214), "Ethernet 127.0.0.1");
      d.type(217, "Admin");
      d.type(212, "S3cr3t!");
      d.click(ui::IDOK);
    });
    // Logged on, the folder reads the system's restrictions: it runs in active redundancy.
    restrictions_ = 4;
    host.expect_message("The system is running in active redundancy mode.", ui::IDOK);
    ASSERT_EQ(step(*browser, "Head office"), S_OK);
    EXPECT_EQ(browser->title(), "My PABX systems - Head office");
    EXPECT_EQ(peer.connections(), 1);
    EXPECT_EQ(head_office()->IsConnected(1, 0), S_OK);
    EXPECT_EQ(server_->count("sysrestrictions_get"), 1u);

    // Back up and in again: the logon holds, no second dialog (the scripted host would fail).
    browser->command(zlt::kCmdUp);
    EXPECT_EQ(browser->title(), "My PABX systems");
    ASSERT_EQ(step(*browser, "Head office"), S_OK);
    EXPECT_EQ(peer.connections(), 1);
    EXPECT_EQ(server_->count("sysrestrictions_get"), 1u);

    // Logged off when the user disconnects every system.
    EXPECT_EQ(catalogue()->DisconnectAllSystems(1, 0, 0), S_OK);
    EXPECT_EQ(head_office()->IsConnected(1, 0), S_FALSE);
  }
  bool logged_out = false;
  for (const auto& m : peer.messages_after(3)) logged_out |= m.type == 5 || m.type == 10;
  EXPECT_TRUE(logged_out);
}

TEST_F(LoginBrowserTest, WithTracesOnThePasswordReachesNoTraceEventOrFile) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  ASSERT_EQ(head_office()->SetPort(systems::LoginPort, peer.port()), S_OK);
  {
    BrowserApp app;
    Browser* browser = open_root(app);
    ASSERT_NE(browser, nullptr);
    // A wrong password first (its error is an event of the manager), then the right one.
    host.expect_dialog(202, [](ui::Dialog& d) {
      d.type(217, "Admin");
      d.type(212, "S3cr3t?");
      d.click(ui::IDOK);
      d.type(212, "S3cr3t!");
      d.click(ui::IDOK);
    });
    host.expect_message("Login request rejected by system.", ui::IDOK);
    ASSERT_EQ(step(*browser, "Head office"), S_OK);
    EXPECT_EQ(peer.connections(), 2);
    EXPECT_EQ(catalogue()->DisconnectAllSystems(1, 0, 0), S_OK);
  }
  ASSERT_TRUE(manager_ended());

  // Both processes traced; the manager process wrote the rejection and the logon as events.
  const std::string trace = read_text(trace_file());
  EXPECT_NE(trace.find("frvsignond"), std::string::npos);
  std::istringstream events(read_text(event_file()));
  const std::string own = "Ferovan[" + std::to_string(::getpid()) + "]";
  std::vector<std::string> managers;
  for (std::string line; std::getline(events, line);)
    if (line.find(own) == std::string::npos) managers.push_back(line.substr(line.find("event 0x")));
  ASSERT_EQ(managers.size(), 3u) << read_text(event_file());
  EXPECT_NE(managers[0].find("event 0xC0000014"), std::string::npos) << managers[0];  // connection error
  EXPECT_NE(managers[0].find("Login request rejected by system."), std::string::npos) << managers[0];
  EXPECT_NE(managers[1].find("event 0x4000000E"), std::string::npos) << managers[1];  // logged on
  EXPECT_NE(managers[2].find("event 0x4000000F"), std::string::npos) << managers[2];  // logged off

  EXPECT_EQ(files_holding(std::filesystem::path(trace_file()).parent_path().string(), "S3cr3t"),
            std::vector<std::string>{});
  EXPECT_EQ(files_holding(home_, "S3cr3t"), std::vector<std::string>{});
}

// A picture run whose --open step failed on a logged-on system still draws and ends: closing the
// last view asks whether to disconnect the system, which the run answers as a program without a
// person does (the scripted host below would fail on the question), and the step's box is in
// the picture's description.
TEST_F(LoginBrowserTest, APictureRunEndsAfterAFailedStepOnALoggedOnSystem) {
  zlt::testing::start_offscreen_application();
  peers::LoginPeer peer({.password = "S3cr3t!"});
  ASSERT_EQ(head_office()->SetPort(systems::LoginPort, peer.port()), S_OK);
  const std::string png = home_ + "/shot.png";
  {
    BrowserApp app;
    zlt::Frames frames(app);
    Browser* browser = open_root(app);
    ASSERT_NE(browser, nullptr);
    host.expect_dialog(202, [](ui::Dialog& d) {
      d.type(217, "Admin");
      d.type(212, "S3cr3t!");
      d.click(ui::IDOK);
    });
    ASSERT_EQ(step(*browser, "Head office"), S_OK);
    ASSERT_EQ(head_office()->IsConnected(1, 0), S_OK);

    platform::qtui::ScreenshotHost unattended;
    ui::HostScope picture(unattended);
    EXPECT_EQ(zlt::open_steps(*browser, {"Nonsense"}, true), 1);
    EXPECT_EQ(zlt::finish_picture_run(app, frames, browser, unattended, png, 1), 1);
    EXPECT_TRUE(app.windows().empty());
  }
  const std::string json = read_text(png + ".json");
  EXPECT_NE(json.find(R"("text":"Nonsense cannot be opened: )"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("title":"My PABX systems - Head office")"), std::string::npos) << json;
  EXPECT_EQ(catalogue()->DisconnectAllSystems(1, 0, 0), S_OK);
}

}  // namespace
