// The desktop as a user starts it: the set-up of `scripts/run desktop` (its registrations of every
// plug-in module and its first catalogue) runs in fresh folders, and the real window is then
// used with its own clicks: the offline system, Hardware, Frame 1 and a module are opened by
// double clicks, their rows compared with what the service reads from the system's database in
// a session of its own; Back and Up return and Web pages opens too. Once for the catalogue's
// system of release 6.2 and once with it turned into a system of release 4.0.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "offline_session.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "qtui/qt_host.h"
#include "ui/host.h"
#include "window_test_support.h"
#include "zltbrowser/browser.h"
#include "zltbrowser/frames.h"

namespace {

using platform::com::S_OK;

struct Release {
  unsigned major, minor;
};

class DesktopRunTest : public ::testing::TestWithParam<Release> {
 protected:
  static void SetUpTestSuite() { zlt::testing::start_offscreen_application(); }

  void SetUp() override {
    home_ = platform::make_temp_dir("zlt-desktop-run");
    ASSERT_FALSE(home_.empty());
    for (const char* dir : {"/data", "/config", "/run"}) std::filesystem::create_directories(home_ + dir);
    ::chmod((home_ + "/run").c_str(), 0700);
    ::setenv("XDG_DATA_HOME", (home_ + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_ + "/config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home_ + "/run").c_str(), 1);
    // The README's set-up, as scripts/run desktop runs it after building.
    const std::string command = "bash -c 'source \"" SOURCE_DIR "/scripts/desktop-setup.sh\" && desktop_setup \"" BUILD_DIR
                                "\"' >\"" + home_ + "/setup.log\" 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << read(home_ + "/setup.log");
    ::setenv("OSTIVA_MODULE_DIR", BUILD_DIR "/lib", 1);
    ::setenv("OSTIVA_DATA_DIR", (tessavo() + "/desktop").c_str(), 1);
    platform::registry::set_store(nullptr);  // the hive files the set-up wrote

    // The catalogue's one system, in the release of the test.
    std::string store = read(tessavo() + "/ZLT/systems.xml");
    const std::string head = "<system id=\"_";
    const size_t at = store.find(head);
    ASSERT_NE(at, std::string::npos) << store;
    database_ = tessavo() + "/{" + store.substr(at + head.size(), 36) + "}";
    const Release r = GetParam();
    const std::string release = "<major>6</major><minor>2</minor>";
    const size_t version = store.find(release);
    ASSERT_NE(version, std::string::npos) << store;
    store.replace(version, release.size(),
                  "<major>" + std::to_string(r.major) + "</major><minor>" + std::to_string(r.minor) + "</minor>");
    std::ofstream(tessavo() + "/ZLT/systems.xml") << store;
    scope_ = std::make_unique<platform::ui::HostScope>(drawing_host_);
  }
  void TearDown() override {
    scope_.reset();
    platform::registry::set_store(nullptr);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "OSTIVA_MODULE_DIR", "OSTIVA_DATA_DIR"})
      ::unsetenv(name);
    if (!home_.empty()) platform::remove_tree(home_);
  }

  std::string tessavo() const { return home_ + "/data/Halbrick/Tessavo"; }
  static std::string read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The modules of the first frame (slot and ports), read in a session of our own.
  std::vector<vs_bginfo3_t> modules_in_database() {
    std::vector<vs_bginfo3_t> out;
    zlt::testing::in_offline_session<telvo::ITelvo8>(database_, [&](telvo::ITelvo8* server) {
      vs_rainfo2list_t* frames = nullptr;
      ASSERT_EQ(server->rainfo2list_get(&frames), S_OK);
      ASSERT_GT(frames->vs_rainfo2list_t_len, 0u);
      const vs_id_t raid = frames->vs_rainfo2list_t_val[0].raid;
      zlt::testing::free_list_answer(frames);
      vs_bginfo3list_t* list = nullptr;
      ASSERT_EQ(server->bginfo3list_get(raid, &list), S_OK);
      out.assign(list->vs_bginfo3list_t_val, list->vs_bginfo3list_t_val + list->vs_bginfo3list_t_len);
      zlt::testing::free_list_answer(list);
    });
    return out;
  }

  std::string home_, database_;
  platform::qtui::QtHost drawing_host_;
  std::unique_ptr<platform::ui::HostScope> scope_;
};

bool contains(const std::vector<std::string>& rows, const std::string& row) {
  return std::find(rows.begin(), rows.end(), row) != rows.end();
}

TEST_P(DesktopRunTest, TheWindowsClicksOpenTheSystemHardwareAFrameAModuleAndTheWebPages) {
  zlt::BrowserApp app;
  zlt::Frames frames(app);
  zlt::Browser* browser = zlt::testing::open_root(app);
  ASSERT_NE(browser, nullptr);
  auto window = zlt::testing::window_of(frames, browser);
  EXPECT_EQ(window.list_rows(), std::vector<std::string>{"Offline system"});

  ASSERT_TRUE(window.double_click_list_row("Offline system"));
  const auto features = window.list_rows();
  EXPECT_TRUE(contains(features, "Hardware")) << ::testing::PrintToString(features);
  EXPECT_TRUE(contains(features, "Web pages")) << ::testing::PrintToString(features);

  ASSERT_TRUE(window.double_click_list_row("Hardware"));
  EXPECT_EQ(window.list_rows(), std::vector<std::string>{"Frame 1"});
  ASSERT_TRUE(window.double_click_list_row("Frame 1"));
  const auto slots = window.list_rows();
  const auto modules = modules_in_database();
  ASSERT_FALSE(modules.empty());
  // The frame's rows: one per slot, "M<slot>" where the database has a module, "Slot <n>" else.
  std::vector<std::string> expected_modules, shown_modules;
  std::string first_module;
  unsigned first_ports = 0;
  for (const vs_bginfo3_t& m : modules) {
    expected_modules.push_back("M" + std::to_string(m.ebplnr));
    if (first_module.empty() && m.anzan > 0) {
      first_module = expected_modules.back();
      first_ports = m.anzan;
    }
  }
  for (const std::string& row : slots)
    if (row.rfind("M", 0) == 0) shown_modules.push_back(row);
  std::sort(expected_modules.begin(), expected_modules.end());
  std::sort(shown_modules.begin(), shown_modules.end());
  EXPECT_EQ(shown_modules, expected_modules);
  ASSERT_FALSE(first_module.empty());
  ASSERT_TRUE(window.double_click_list_row(first_module));
  EXPECT_EQ(window.title().rfind("My PABX systems - " + first_module + " ", 0), 0u) << window.title();
  EXPECT_GE(window.list_rows().size(), first_ports) << "a row per port at least";

  // Back to the system through the keys and the menu, then into its web pages.
  window.press_key("Backspace");
  EXPECT_EQ(window.title(), "My PABX systems - Frame 1");
  window.press_key("Backspace");
  EXPECT_EQ(window.title(), "My PABX systems - Hardware");
  window.press_key("Alt+Left");
  EXPECT_EQ(window.title(), "My PABX systems - Frame 1");
  ASSERT_TRUE(window.menu_bar("View", "Up One Level"));
  ASSERT_TRUE(window.menu_bar("View", "Up One Level"));
  EXPECT_EQ(window.title(), "My PABX systems - Offline system");
  ASSERT_TRUE(window.double_click_list_row("Web pages"));
  EXPECT_EQ(window.title(), "My PABX systems - Web pages");
  EXPECT_FALSE(window.list_rows().empty());
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  EXPECT_TRUE(window.modals().empty()) << ::testing::PrintToString(window.modals());
}

// The plug-ins the desktop's run registers are reached by the real window's clicks on the
// user's own offline system: the network root with its connections, the external side with its
// trunk groups, and the DECT root.
TEST_P(DesktopRunTest, TheWindowsClicksOpenTheNetworkExternalAndDectFolders) {
  zlt::BrowserApp app;
  zlt::Frames frames(app);
  zlt::Browser* browser = zlt::testing::open_root(app);
  ASSERT_NE(browser, nullptr);
  auto window = zlt::testing::window_of(frames, browser);
  ASSERT_TRUE(window.double_click_list_row("Offline system"));
  const auto features = window.list_rows();
  for (const char* folder : {"Network", "External", "DECT"})
    EXPECT_TRUE(contains(features, folder)) << folder << " in " << ::testing::PrintToString(features);

  ASSERT_TRUE(window.double_click_list_row("Network"));
  EXPECT_EQ(window.title(), "My PABX systems - Network");
  EXPECT_TRUE(contains(window.list_rows(), "Connections")) << ::testing::PrintToString(window.list_rows());
  ASSERT_TRUE(window.double_click_list_row("Connections"));
  EXPECT_EQ(window.title(), "My PABX systems - Connections");
  window.press_key("Backspace");
  window.press_key("Backspace");
  EXPECT_EQ(window.title(), "My PABX systems - Offline system");

  ASSERT_TRUE(window.double_click_list_row("External"));
  EXPECT_TRUE(contains(window.list_rows(), "Trunk group")) << ::testing::PrintToString(window.list_rows());
  ASSERT_TRUE(window.double_click_list_row("Trunk group"));
  EXPECT_EQ(window.title(), "My PABX systems - Trunk group");
  window.press_key("Backspace");
  window.press_key("Backspace");

  ASSERT_TRUE(window.double_click_list_row("DECT"));
  EXPECT_EQ(window.title(), "My PABX systems - DECT");
  EXPECT_FALSE(window.list_rows().empty());
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  EXPECT_TRUE(window.modals().empty()) << ::testing::PrintToString(window.modals());
}

// The later plug-ins of the desktop's run by the same clicks: the system's own feature folders
// (applications, numbering plan), the network's SIP or H.323 root and the external side's routing.
TEST_P(DesktopRunTest, TheWindowsClicksOpenTheApplicationNumberingAndRoutingFolders) {
  zlt::BrowserApp app;
  zlt::Frames frames(app);
  zlt::Browser* browser = zlt::testing::open_root(app);
  ASSERT_NE(browser, nullptr);
  auto window = zlt::testing::window_of(frames, browser);
  ASSERT_TRUE(window.double_click_list_row("Offline system"));
  const auto features = window.list_rows();
  for (const char* folder : {"Applications", "Numbering plan"}) {
    ASSERT_TRUE(contains(features, folder)) << folder << " in " << ::testing::PrintToString(features);
    ASSERT_TRUE(window.double_click_list_row(folder));
    EXPECT_EQ(window.title(), std::string("My PABX systems - ") + folder);
    window.press_key("Backspace");
  }
  ASSERT_TRUE(window.double_click_list_row("Network"));
  // Release 6.2 speaks the later interfaces (SIP providers and users), 4.0 the H.323 ones.
  const bool later = GetParam().major >= 6;
  const std::string ip_root = later ? "External SIP" : "H.323 domains";
  const auto network = window.list_rows();
  ASSERT_TRUE(contains(network, ip_root)) << ::testing::PrintToString(network);
  if (later) {
    EXPECT_TRUE(contains(network, "Internal SIP")) << ::testing::PrintToString(network);
  }
  ASSERT_TRUE(window.double_click_list_row(ip_root));
  EXPECT_EQ(window.title(), "My PABX systems - " + ip_root);
  window.press_key("Backspace");
  window.press_key("Backspace");
  ASSERT_TRUE(window.double_click_list_row("External"));
  const auto external = window.list_rows();
  EXPECT_TRUE(contains(external, "LCR")) << ::testing::PrintToString(external);
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  EXPECT_TRUE(window.modals().empty()) << ::testing::PrintToString(window.modals());
}

// The feature folders of the offline system and of its feature overview by the same clicks,
// each opened and left with Backspace.
TEST_P(DesktopRunTest, TheWindowsClicksOpenTheFeatureFoldersAndTheFeatureOverview) {
  zlt::BrowserApp app;
  zlt::Frames frames(app);
  zlt::Browser* browser = zlt::testing::open_root(app);
  ASSERT_NE(browser, nullptr);
  auto window = zlt::testing::window_of(frames, browser);
  ASSERT_TRUE(window.double_click_list_row("Offline system"));
  auto open_each = [&](std::initializer_list<const char*> folders) {
    const auto rows = window.list_rows();
    for (const char* folder : folders) {
      ASSERT_TRUE(contains(rows, folder)) << folder << " in " << ::testing::PrintToString(rows);
      ASSERT_TRUE(window.double_click_list_row(folder));
      EXPECT_EQ(window.title(), std::string("My PABX systems - ") + folder);
      window.press_key("Backspace");
    }
  };
  open_each({"Paging", "Telephone book, speed-dial", "Call distribution", "General data"});
  ASSERT_TRUE(window.double_click_list_row("System features"));
  open_each({"Time tasks", "Adjustable times", "Macros for terminals and events", "Music On Hold", "Music channels",
             "Procedures", "Central call numbers", "Attendant terminals (VTels)", "Service parameter"});
  window.press_key("Backspace");
  ASSERT_TRUE(window.double_click_list_row("Groups"));
  ASSERT_TRUE(window.double_click_list_row("Teams"));
  open_each({"Parallel team", "Top team", "Broker team", "Manager/secr team"});
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  EXPECT_TRUE(window.modals().empty()) << ::testing::PrintToString(window.modals());
}

INSTANTIATE_TEST_SUITE_P(Releases, DesktopRunTest, ::testing::Values(Release{6, 2}, Release{4, 0}),
                         [](const ::testing::TestParamInfo<Release>& info) {
                           return "Release" + std::to_string(info.param.major) + std::to_string(info.param.minor);
                         });

}  // namespace

// A system of a release that no service here serves says so in words when it is opened, once,
// and lists nothing.
class DesktopNoServiceTest : public DesktopRunTest {};

TEST_P(DesktopNoServiceTest, OpeningTheSystemSaysThatNoServiceServesItsRelease) {
  zlt::BrowserApp app;
  zlt::Frames frames(app);
  zlt::Browser* browser = zlt::testing::open_root(app);
  ASSERT_NE(browser, nullptr);
  auto window = zlt::testing::window_of(frames, browser);
  window.answer_modal("OK");
  ASSERT_TRUE(window.double_click_list_row("Offline system"));
  const Release r = GetParam();
  const std::string release = std::to_string(r.major) + "." + std::to_string(r.minor);
  EXPECT_EQ(window.modals(), std::vector<std::string>{"Error: No service for release " + release +
                                                      " is installed on this computer."});
  EXPECT_TRUE(window.list_rows().empty());
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

INSTANTIATE_TEST_SUITE_P(ReleasesWithoutService, DesktopNoServiceTest,
                         ::testing::Values(Release{2, 0}, Release{3, 1}, Release{3, 4}),
                         [](const ::testing::TestParamInfo<Release>& info) {
                           return "Release" + std::to_string(info.param.major) + std::to_string(info.param.minor);
                         });

// The early releases as a user meets them on an offline system: the folders their service
// classes serve through the older calls open without a box (Hardware's frames, PIN code,
// wake-up), and each folder a release does not offer says so in one box naming the release,
// as the README lists them. One set-up; the catalogue's system turned into each release.
class DesktopEarlyReleaseTest : public DesktopRunTest {};

TEST_P(DesktopEarlyReleaseTest, FoldersTheReleasesLackSayItInWords) {
  struct Folder {
    std::vector<std::string> path;
    bool offered;
  };
  std::string was = "<major>2</major><minor>1</minor>";
  for (const Release r : {Release{2, 1}, Release{1, 0}, Release{1, 2}}) {
    const std::string release = std::to_string(r.major) + "." + std::to_string(r.minor);
    SCOPED_TRACE("release " + release);
    {
      std::string store = read(tessavo() + "/ZLT/systems.xml");
      const size_t at = store.find(was);
      ASSERT_NE(at, std::string::npos) << store;
      const std::string now = "<major>" + std::to_string(r.major) + "</major><minor>" + std::to_string(r.minor) + "</minor>";
      store.replace(at, was.size(), now);
      std::ofstream(tessavo() + "/ZLT/systems.xml") << store;
      was = now;
    }
    const bool one = r.major == 1;
    std::vector<Folder> folders = {
        {{"Hardware"}, true},
        {{"Hardware", "Frame 1"}, false},
        {{"System features", "PIN code"}, true},
        {{"System features", "Wake-up/appointment call"}, true},
        {{"System features", "Macros for terminals and events"}, false},
        {{"System features", "Music On Hold"}, false},
        {{"System features", "Service parameter"}, false},
        {{"Call distribution"}, !one},
        {{"DECT", "Portable Parts"}, !one},
    };
    if (!one) {
      folders.push_back({{"Network", "Connections"}, false});
      folders.push_back({{"Network", "IP hardware"}, false});
    }
    if (one) folders.push_back(r.minor == 0 ? Folder{{"Applications", "Interfaces"}, false} : Folder{{"Applications"}, false});

    zlt::BrowserApp app;
    zlt::Frames frames(app);
    zlt::Browser* browser = zlt::testing::open_root(app);
    ASSERT_NE(browser, nullptr);
    auto window = zlt::testing::window_of(frames, browser);
    ASSERT_TRUE(window.double_click_list_row("Offline system"));
    const auto features = window.list_rows();
    // Release 1.x has no network folder.
    EXPECT_EQ(contains(features, "Network"), !one) << ::testing::PrintToString(features);
    const std::string box = "Error: Release " + release + " of the telephone system does not offer this function.";
    for (const Folder& f : folders) {
      const std::string where = ::testing::PrintToString(f.path);
      const size_t before = window.modals().size();
      if (!f.offered) window.answer_modal("OK");
      for (const std::string& step : f.path) {
        ASSERT_TRUE(contains(window.list_rows(), step)) << where << " in " << ::testing::PrintToString(window.list_rows());
        ASSERT_TRUE(window.double_click_list_row(step)) << where;
      }
      const std::vector<std::string> shown(window.modals().begin() + static_cast<std::ptrdiff_t>(before),
                                           window.modals().end());
      EXPECT_EQ(shown, f.offered ? std::vector<std::string>{} : std::vector<std::string>{box}) << where;
      for (int k = 0; k < 3 && window.title() != "My PABX systems - Offline system"; ++k) window.press_key("Backspace");
      ASSERT_EQ(window.title(), "My PABX systems - Offline system") << where;
    }
    EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  }
}

INSTANTIATE_TEST_SUITE_P(EarlyReleases, DesktopEarlyReleaseTest, ::testing::Values(Release{2, 1}),
                         [](const ::testing::TestParamInfo<Release>& info) {
                           return "Release" + std::to_string(info.param.major) + std::to_string(info.param.minor);
                         });
