// The desktop as a user starts it: the set-up of `scripts/run desktop` (its registrations of every
// plug-in module and its first catalogue) runs in fresh folders, and the real window is then
// used with its own clicks: the offline system, Hardware, Frame 1 and a module are opened by
// double clicks, their rows compared with what the service reads from the system's database in
// a session of its own; Back and Up return and Web pages opens too. Once for the catalogue's
// system of release 6.2 and once with it turned into a system of release 4.0.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <fcntl.h>
#include <poll.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <telvoidl/telvo_interfaces.h>

#include "desktop_home.h"
#include "desktop_test_fixture.h"
#include "english_texts.h"
#include "ferovan/search.h"
#include "offline_session.h"
#include "../../tools/tests/webconfig_support.h"
#include "frvtools/webconfig.h"
#include "platform/proc.h"
#include "web_client.h"
#include "platform/language.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/shell/idlist.h"
#include "platform/registry/registry.h"
#include "qtui/qt_host.h"
#include "qtui/render.h"
#include "ui/host.h"
#include "window_test_support.h"
#include "zltbrowser/browser.h"
#include "zltbrowser/frames.h"

extern char** environ;

namespace {

using platform::com::S_OK;

struct Release {
  unsigned major, minor;
  bool keys = false;  // the sweep's run by keys alone
};

// The README's set-up, as scripts/run desktop runs it after building, for each test; the
// catalogue's one system in the release of the test.
class DesktopRunTest : public zlt::testing::FreshDesktopTest<DesktopRunTest, ::testing::TestWithParam<Release>> {
 public:
  static constexpr const char* kName = "zlt-desktop-run";

 protected:
  void prepare_home() override { use_release(GetParam().major, GetParam().minor); }

  std::string tessavo() const { return zlt::testing::tessavo_folder(home_); }
  static std::string read(const std::string& path) { return zlt::testing::read_file(path); }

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

  // The program started again over the same files, as a person starts it, German: the
  // description of what its window shows once drawn (--screenshot writes it beside the picture).
  std::string picture_of_a_restart() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      if (name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM" && name != "LANG" &&
          name != "LC_ALL" && name != "LC_MESSAGES")
        env.push_back(entry);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("LANG=de_DE.UTF-8");
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string png = home_ + "/restart.png";
    std::filesystem::remove(png + ".json");
    std::string program = BUILD_DIR "/bin/zltbrowser", option = "--screenshot", target = png;
    char* argv[] = {program.data(), option.data(), target.data(), nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
      ADD_FAILURE() << "zltbrowser did not start";
      return {};
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return read(png + ".json");
  }
};

bool contains(const std::vector<std::string>& rows, const std::string& row) {
  return std::find(rows.begin(), rows.end(), row) != rows.end();
}

TEST_P(DesktopRunTest, TheWindowsClicksOpenTheSystemHardwareAFrameAModuleAndTheWebPages) {
  zlt::testing::RootWindow root;
  auto& [app, frames, browser, window] = root;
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
  zlt::testing::RootWindow root;
  auto& [app, frames, browser, window] = root;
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
  zlt::testing::RootWindow root;
  auto& [app, frames, browser, window] = root;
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
  zlt::testing::RootWindow root;
  auto& window = root.window;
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

// The window as a person uses it on the desktop's own catalogue (release 6.2 only: the Qt layer
// is the same for both).
class DesktopWindowTest : public DesktopRunTest {};

// The desktop's window on its root folder, as a person starts it.
using DesktopWindow = zlt::testing::RootWindow;
using platform::qtui::testing::ModalWindow;

// The new-system wizard of the root's background menu: its first page, then the page of an
// online system (made when it is first shown) with its address; the system is listed and saved.
TEST_P(DesktopWindowTest, ANewOnlineSystemIsAddedThroughTheWizardsSecondPageAndSaved) {
  DesktopWindow desktop;
  auto& window = desktop.window;
  int address_page_controls = 0;
  window.handle_modal([&](ModalWindow& w) {
    EXPECT_EQ(w.pages().size(), 4u);
    EXPECT_FALSE(w.sheet_button_enabled("next"));
    EXPECT_TRUE(w.type("Name:", "Warehouse"));
    EXPECT_TRUE(w.press("Online"));

    ASSERT_TRUE(w.press_sheet("next"));
    address_page_controls = w.visible_controls();
    EXPECT_FALSE(w.sheet_button_enabled("finish"));
    EXPECT_TRUE(w.type_address("192.168.10.20"));
    EXPECT_TRUE(w.press_sheet("finish"));
  });
  ASSERT_TRUE(window.context_menu("", "New > System...")) << ::testing::PrintToString(window.last_menu());
  EXPECT_GE(address_page_controls, 8) << "the online page shows its radios and fields";
  EXPECT_EQ(window.list_row_cells("Warehouse"), (std::vector<std::string>{"Warehouse", "Ethernet 192.168.10.20", ""}));
  const std::string store = read(tessavo() + "/ZLT/systems.xml");
  EXPECT_NE(store.find("<name>Warehouse</name>"), std::string::npos) << store;
  EXPECT_NE(store.find("192.168.10.20"), std::string::npos) << store;
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// A new online system's row shows its connection type as soon as the wizard is finished, with no
// refresh, for each kind of connection; from an empty catalogue, as a newcomer starts.
TEST_P(DesktopWindowTest, ANewOnlineSystemsRowShowsItsConnectionTypeAtOnce) {
  struct Case {
    std::string name, radio, keys, shown;
  };
  const Case cases[] = {
      {"Warehouse", "Ethernet", "192.168.10.20", "Ethernet 192.168.10.20"},
      {"Annex", "RAS / Internal S0", "**21", "IntS0 **21"},
      {"Depot", "RAS / ISDN", "0301234", "ISDN 0301234"},
      {"Kiosk", "V.24", "", "V.24"},
  };
  ASSERT_TRUE(std::filesystem::remove(tessavo() + "/ZLT/systems.xml"));
  DesktopWindow desktop;
  auto& window = desktop.window;
  ASSERT_TRUE(window.list_rows().empty()) << ::testing::PrintToString(window.list_rows());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window.handle_modal([&](ModalWindow& w) {
      EXPECT_TRUE(w.type("Name:", c.name));
      EXPECT_TRUE(w.press("Online"));
      ASSERT_TRUE(w.press_sheet("next"));
      ASSERT_TRUE(w.press(c.radio));
      if (!c.keys.empty()) {
        w.press_key("Tab");
        w.type_keys(c.keys);
      }
      EXPECT_TRUE(w.press_sheet("finish"));
    });
    ASSERT_TRUE(window.context_menu("", "New > System...")) << ::testing::PrintToString(window.last_menu());
    std::vector<std::string> headers;
    const auto cells = window.list_row_cells(c.name, &headers);
    ASSERT_EQ(headers.size(), 3u) << ::testing::PrintToString(headers);
    EXPECT_EQ(headers[1], "Connection type");
    EXPECT_EQ(cells, (std::vector<std::string>{c.name, c.shown, ""}));
  }
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// The wizard's address as a person gives it, by keys from the Ethernet button: typed with dots,
// typed with Tab between the fields, pasted; each is saved as 127.0.0.1. An incomplete one is
// refused in words when Finish is pressed, and nothing is saved of it.
TEST_P(DesktopWindowTest, AnAddressTypedTabbedOrPastedIsSavedAsGivenAndAnIncompleteOneIsRefused) {
  struct Case {
    std::string name, keys, paste;
  };
  const Case cases[] = {{"Typed", "127.0.0.1", ""}, {"Tabbed", "127\t0\t0\t1", ""}, {"Pasted", "", "127.0.0.1"}};
  // Each in a window of its own, as a person starts the desktop for it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesktopWindow desktop;
    auto& window = desktop.window;
    window.handle_modal([&](ModalWindow& w) {
      EXPECT_TRUE(w.type("Name:", c.name));
      EXPECT_TRUE(w.press("Online"));
      ASSERT_TRUE(w.press_sheet("next"));
      ASSERT_TRUE(w.tab_to("Ethernet"));
      w.press_key("Tab");
      if (c.paste.empty())
        w.type_keys(c.keys);
      else
        w.paste(c.paste);
      EXPECT_TRUE(w.press_sheet("finish"));
    });
    ASSERT_TRUE(window.context_menu("", "New > System...")) << ::testing::PrintToString(window.last_menu());
    const std::string store = read(tessavo() + "/ZLT/systems.xml");
    const size_t at = store.find("<name>" + c.name + "</name>");
    ASSERT_NE(at, std::string::npos) << store;
    EXPECT_NE(store.find("127.0.0.1", at), std::string::npos) << store.substr(at);
    EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  }
  DesktopWindow desktop;
  auto& window = desktop.window;
  bool open_after = false;
  window.handle_modal([&](ModalWindow& w) {
    EXPECT_TRUE(w.type("Name:", "Incomplete"));
    EXPECT_TRUE(w.press("Online"));
    ASSERT_TRUE(w.press_sheet("next"));
    ASSERT_TRUE(w.tab_to("Ethernet"));
    w.press_key("Tab");
    w.type_keys("1.2.3");
    window.answer_modal("OK");
    w.press_sheet("finish");
    open_after = w.open();
    w.press_key("Escape");
  });
  ASSERT_TRUE(window.context_menu("", "New > System..."));
  EXPECT_TRUE(open_after);
  ASSERT_FALSE(window.modals().empty());
  EXPECT_NE(window.modals().back().find("The IP address is incomplete"), std::string::npos) << window.modals().back();
  EXPECT_EQ(read(tessavo() + "/ZLT/systems.xml").find("Incomplete"), std::string::npos);
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// An address typed with its dots over the one an online system holds, in its Properties'
// Connection page reached by the label's access letter: saved as typed, each over the one before.
TEST_P(DesktopWindowTest, AnAddressTypedOverTheSystemsOwnIsSavedAsTyped) {
  DesktopWindow desktop;
  auto& window = desktop.window;
  window.handle_modal([&](ModalWindow& w) {
    EXPECT_TRUE(w.type("Name:", "Branch"));
    EXPECT_TRUE(w.press("Online"));
    ASSERT_TRUE(w.press_sheet("next"));
    EXPECT_TRUE(w.type_address("10.1.2.3"));
    EXPECT_TRUE(w.press_sheet("finish"));
  });
  ASSERT_TRUE(window.context_menu("", "New > System...")) << ::testing::PrintToString(window.last_menu());
  for (const std::string address : {"192.168.100.200", "192.168.1.1", "172.16.0.1", "10.20.30.40", "127.0.0.1"}) {
    SCOPED_TRACE(address);
    std::string focus;
    window.handle_modal([&](ModalWindow& w) {
      const auto pages = w.pages();
      const auto connection = std::find(pages.begin(), pages.end(), "Connection");
      ASSERT_NE(connection, pages.end()) << ::testing::PrintToString(pages);
      ASSERT_TRUE(w.select_page(static_cast<int>(connection - pages.begin())));
      ASSERT_TRUE(w.press_key("Alt+P"));  // "I&P address:"
      focus = w.focused_field();
      w.type_keys(address);
      w.press_sheet("ok");
      if (w.open()) w.press_sheet("cancel");
    });
    ASSERT_TRUE(window.context_menu("Branch", "Properties")) << ::testing::PrintToString(window.last_menu());
    EXPECT_EQ(focus, "IP address:");
    const std::string store = read(tessavo() + "/ZLT/systems.xml");
    const size_t at = store.find("<name>Branch</name>");
    ASSERT_NE(at, std::string::npos) << store;
    EXPECT_NE(store.find(">" + address + "<", at), std::string::npos) << store.substr(at);
    EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  }
}

// Addresses as a person gives them in the German window, by mouse and keys (in real X windows
// too, zlt_desktop_address_xvfb): a click into the first field of a new IP telephone's address,
// which shows 0, then "192.168.1.50" typed: listed as typed. "192" Tab "168" Tab "1" Tab "1" over
// a system's 10.1.2.3: stored 192.168.1.1, every other field as it was. 172.16.0.1 applied in
// the system's Properties, then Abbrechen: in the catalogue's file at once, and once the program
// has ended, the program started again lists it.
TEST_P(DesktopWindowTest, AddressesClickedTabbedAndAppliedAreKeptAsTyped) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  std::optional<DesktopWindow> running;
  running.emplace();
  auto& window = running->window;
  window.handle_modal([&](ModalWindow& w) {
    EXPECT_TRUE(w.type("Name:", "Zentrale"));
    EXPECT_TRUE(w.press("Online"));
    ASSERT_TRUE(w.press_sheet("next"));
    EXPECT_TRUE(w.type_address("10.1.2.3"));
    EXPECT_TRUE(w.press_sheet("finish"));
  });
  ASSERT_TRUE(window.context_menu("", "Neu > Anlage...")) << ::testing::PrintToString(window.last_menu());
  const auto store_holds = [&](const std::string& address) {
    const std::string store = read(tessavo() + "/ZLT/systems.xml");
    const size_t at = store.find("<name>Zentrale</name>");
    return at != std::string::npos && store.find(">" + address + "<", at) != std::string::npos;
  };
  ASSERT_TRUE(store_holds("10.1.2.3"));
  // The connection page's fields other than the address's four.
  const auto others = [](ModalWindow& w) {
    std::vector<std::string> out;
    bool in_address = false;
    int address_fields = 0;
    for (const auto& f : w.fields()) {
      if (f.name == "IP-Adresse:") in_address = true;
      if (in_address && address_fields < 4) {
        ++address_fields;
        continue;
      }
      out.push_back(f.name + "=" + f.value);
    }
    return out;
  };
  auto on_connection_page = [&](const std::function<void(ModalWindow&)>& work) {
    window.handle_modal([&](ModalWindow& w) {
      const auto pages = w.pages();
      const auto connection = std::find(pages.begin(), pages.end(), "Verbindung");
      ASSERT_NE(connection, pages.end()) << ::testing::PrintToString(pages);
      ASSERT_TRUE(w.select_page(static_cast<int>(connection - pages.begin())));
      work(w);
      if (w.open()) w.press_sheet("cancel");
    });
    ASSERT_TRUE(window.context_menu("Zentrale", "Eigenschaften")) << ::testing::PrintToString(window.last_menu());
  };

  // Numbers with Tab between, over 10.1.2.3, the first field clicked.
  std::vector<std::string> before, after;
  on_connection_page([&](ModalWindow& w) {
    before = others(w);
    ASSERT_TRUE(w.click_field("IP-Adresse:", 0.25));
    for (const char* part : {"192", "Tab", "168", "Tab", "1", "Tab", "1"})
      if (std::string(part) == "Tab")
        w.press_key("Tab");
      else
        w.type_keys(part);
    after = others(w);
    EXPECT_EQ(w.refusal(), "");
    w.press_sheet("ok");
  });
  EXPECT_TRUE(store_holds("192.168.1.1")) << read(tessavo() + "/ZLT/systems.xml");
  EXPECT_EQ(after, before) << "nothing went into another field";

  // Applied, then cancelled: kept.
  on_connection_page([&](ModalWindow& w) {
    ASSERT_TRUE(w.click_field("IP-Adresse:", 0.75));
    w.type_keys("172.16.0.1");
    ASSERT_TRUE(w.press_sheet("apply"));
    EXPECT_TRUE(store_holds("172.16.0.1")) << "written at Apply";
    w.press_sheet("cancel");
  });
  EXPECT_TRUE(store_holds("172.16.0.1")) << read(tessavo() + "/ZLT/systems.xml");
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  // A new IP telephone: its address's first field, showing 0, clicked after the 0 and before it.
  const std::string offline = window.list_rows().front();
  for (const std::string& step : {offline, std::string("Netzwerk"), std::string("IP-Hardware")})
    ASSERT_TRUE(window.double_click_list_row(step)) << step << ": " << ::testing::PrintToString(window.list_rows());
  const struct {
    double across;
    const char *mac, *address;
  } phones[] = {{0.75, "00-1A-E8-00-00-51", "192.168.1.50"}, {0.1, "00-1A-E8-00-00-52", "192.168.1.51"}};
  for (const auto& phone : phones) {
    SCOPED_TRACE(phone.address);
    std::string shown;
    window.handle_modal([&](ModalWindow& w) {
      ASSERT_TRUE(w.select_page(1));
      EXPECT_TRUE(w.type_field("MAC-Adresse:", phone.mac));
      for (const auto& f : w.fields())
        if (f.name == "IP-Adresse:") shown = f.value;
      ASSERT_TRUE(w.click_field("IP-Adresse:", phone.across));
      w.type_keys(phone.address);
      EXPECT_EQ(w.refusal(), "");
      w.press_sheet("ok");
      if (w.open()) w.press_sheet("cancel");
    });
    ASSERT_TRUE(window.context_menu("", "Neu > IP-VudAre...")) << ::testing::PrintToString(window.last_menu());
    EXPECT_EQ(shown, "0");
    window.press_key("F5");
    // Listed in some column of some row (the rows of one type share their name).
    bool listed = false;
    std::vector<std::string> headers, cells;
    if (!window.list_rows().empty()) window.list_row_cells(window.list_rows().front(), &headers);
    for (int c = 0; c < static_cast<int>(headers.size()); ++c)
      for (const std::string& cell : window.list_column(c)) {
        listed = listed || cell == phone.address;
        cells.push_back(cell);
      }
    EXPECT_TRUE(listed) << ::testing::PrintToString(cells);
  }
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  // The program ended and started again over the same files: the address applied is listed.
  running.reset();
  const std::string picture = picture_of_a_restart();
  EXPECT_NE(picture.find("Ethernet 172.16.0.1"), std::string::npos) << picture.substr(0, 3000);
}

// A sheet whose later tabs are made when chosen: every tab of Frame 1's Properties shows its
// controls; Enter on a row runs its default command, and the toolbar's Properties follows the
// row's menu.
TEST_P(DesktopWindowTest, EveryTabOfASheetShowsItsControlsAndTheKeysFollowTheRowsMenu) {
  DesktopWindow desktop;
  auto& window = desktop.window;
  ASSERT_TRUE(window.click_list_row("Offline system"));
  window.press_enter();
  EXPECT_EQ(window.title(), "My PABX systems - Offline system");
  ASSERT_TRUE(window.double_click_list_row("Hardware"));
  ASSERT_TRUE(window.click_list_row("Frame 1"));
  EXPECT_TRUE(window.toolbar_enabled("Properties"));
  std::vector<std::string> blank;
  size_t pages = 0;
  window.handle_modal([&](ModalWindow& w) {
    pages = w.pages().size();
    for (size_t i = 0; i < pages; ++i) {
      ASSERT_TRUE(w.select_page(static_cast<int>(i)));
      if (w.visible_controls() == 0) blank.push_back(w.pages()[i]);
    }
    EXPECT_FALSE(w.sheet_button_enabled("apply")) << "showing a page changes nothing";
    EXPECT_TRUE(w.press_sheet("cancel"));
  });
  ASSERT_TRUE(window.toolbar("Properties"));
  EXPECT_GE(pages, 2u);
  EXPECT_TRUE(blank.empty()) << ::testing::PrintToString(blank);
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// The system's list shows each folder's own icon, as the tree does, and no name is cut.
TEST_P(DesktopWindowTest, TheSystemsRowsShowTheirFoldersIconsUncut) {
  DesktopWindow desktop;
  zlt::Browser* browser = desktop.browser;
  auto& window = desktop.window;
  ASSERT_TRUE(window.double_click_list_row("Offline system"));
  const std::string json = desktop.frames.frame_of(browser)->to_json();
  const size_t from = json.find("\"row_icons\":[");
  ASSERT_NE(from, std::string::npos);
  const std::string icons = json.substr(from, json.find(']', from) - from);
  std::set<std::string> distinct;
  for (size_t at = icons.find('"', 13); at != std::string::npos; at = icons.find('"', icons.find('"', at + 1) + 1))
    distinct.insert(icons.substr(at, icons.find('"', at + 1) - at));
  EXPECT_GE(distinct.size(), 5u) << icons;
  EXPECT_TRUE(window.cut_cells().empty()) << ::testing::PrintToString(window.cut_cells());

  // The icons follow their rows when the rows change places.
  auto icon_by_row = [&] {
    const std::string json = desktop.frames.frame_of(browser)->to_json();
    const std::string icons = json.substr(json.find("\"row_icons\":["));
    std::vector<std::string> out;
    for (size_t at = icons.find('"', 13); at != std::string::npos && at < icons.find(']');
         at = icons.find('"', icons.find('"', at + 1) + 1))
      out.push_back(icons.substr(at, icons.find('"', at + 1) - at));
    return out;
  };
  platform::ui::ListControl* list = nullptr;
  if (auto* view = platform::ui::Window::from_handle(browser->view_window()))
    for (int id : view->control_ids())
      if (view->ctl(id).list) list = view->ctl(id).list.get();
  ASSERT_NE(list, nullptr);
  const std::vector<std::string> before = icon_by_row();
  ASSERT_EQ(before.size(), static_cast<size_t>(list->count()));
  std::vector<int> order(before.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(order.size() - 1 - i);
  ASSERT_TRUE(list->reorder(order));
  const std::vector<std::string> after = icon_by_row();
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], before[order[i]]) << "row " << i;
}

// A module deleted from its frame's slot (marked, the Delete key, Yes) is drawn with a free
// slot's icon at once, as the slot is shown free: the window asks the icons of the folder it shows
// again once the namespace tells it of the change.
TEST_P(DesktopWindowTest, AModuleDeletedFromItsSlotIsDrawnWithAFreeSlotsIconAtOnce) {
  DesktopWindow desktop;
  auto& window = desktop.window;
  for (const char* step : {"Offline system", "Hardware", "Frame 1"})
    ASSERT_TRUE(window.double_click_list_row(step)) << ::testing::PrintToString(window.list_rows());
  auto icon_by_row = [&] {
    const std::string json = desktop.frames.frame_of(desktop.browser)->to_json();
    const size_t from = json.find("\"row_icons\":[");
    std::vector<std::string> out;
    if (from == std::string::npos) return out;
    const size_t end = json.find(']', from);
    for (size_t at = json.find('"', from + 13); at != std::string::npos && at < end; at = json.find('"', at + 1)) {
      const size_t close = json.find('"', at + 1);
      out.push_back(json.substr(at + 1, close - at - 1));
      at = close;
    }
    return out;
  };
  const std::vector<std::string> before = window.list_rows();
  const std::vector<std::string> icons_before = icon_by_row();
  ASSERT_EQ(icons_before.size(), before.size());
  size_t module = before.size(), free_slot = before.size();
  for (size_t i = before.size(); i-- > 0;) {
    if (before[i].rfind("M", 0) == 0 && module == before.size()) module = i;
    if (before[i].rfind("Slot ", 0) == 0 && free_slot == before.size()) free_slot = i;
  }
  ASSERT_LT(module, before.size()) << ::testing::PrintToString(before);
  ASSERT_LT(free_slot, before.size()) << ::testing::PrintToString(before);
  ASSERT_NE(icons_before[module], icons_before[free_slot]);
  ASSERT_TRUE(window.click_list_row(before[module]));
  window.answer_modal("Yes");
  window.press_key("Delete");
  window.forget_answers();
  std::vector<std::string> freed = before;
  freed[module] = "Slot " + before[module].substr(1);
  ASSERT_EQ(window.list_rows(), freed) << ::testing::PrintToString(window.unexpected());
  const std::vector<std::string> icons = icon_by_row();
  ASSERT_EQ(icons.size(), freed.size());
  EXPECT_EQ(icons[module], icons_before[free_slot]) << "the emptied slot kept its module's icon";
  for (size_t i = 0; i < icons.size(); ++i)
    if (i != module) EXPECT_EQ(icons[i], icons_before[i]) << "row " << freed[i];
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// A column width the user sets is kept: the folder opens with it again.
// A fault thrown while a window of the desktop is being gone through comes back from the action
// that opened it (never through the window's own loop), the window is closed, and the desktop
// goes on: the same window opens again.
TEST_P(DesktopWindowTest, AFaultThrownInAWindowComesBackFromItsActionAndTheWindowCloses) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  DesktopWindow desktop;
  auto& window = desktop.window;
  for (const char* step : {"Offline system", "Leistungsmerkmale", "Serviceparameter"})
    ASSERT_TRUE(window.double_click_list_row(step)) << step;
  window.handle_modal([](ModalWindow&) { throw std::runtime_error("planted"); });
  EXPECT_THROW(window.context_menu("", "Meldungswähler"), std::runtime_error);
  EXPECT_TRUE(window.other_windows().empty()) << ::testing::PrintToString(window.other_windows());
  std::string title;
  window.handle_modal([&](ModalWindow& w) {
    title = w.title();
    w.press_sheet("cancel");
  });
  EXPECT_TRUE(window.context_menu("", "Meldungswähler"));
  EXPECT_FALSE(title.empty());
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

TEST_P(DesktopWindowTest, AColumnWidthTheUserSetsIsKeptForTheFolder) {
  DesktopWindow desktop;
  auto& window = desktop.window;
  ASSERT_TRUE(window.double_click_list_row("Offline system"));
  ASSERT_TRUE(window.double_click_list_row("Hardware"));
  ASSERT_TRUE(window.double_click_list_row("Frame 1"));
  ASSERT_GE(window.column_widths().size(), 3u);
  window.set_column_width(1, 177);
  window.press_key("Backspace");
  ASSERT_TRUE(window.double_click_list_row("Frame 1"));
  ASSERT_GE(window.column_widths().size(), 3u);
  EXPECT_EQ(window.column_widths()[1], 177);
}

// Offline work only: the desktop in this process and the program as a person starts it end
// without starting the user's connection manager (which would stay behind for its idle time).
TEST_P(DesktopWindowTest, ADesktopThatNeverWentOnlineLeavesNoConnectionManagerAtItsClose) {
  const std::string manager = home_ + "/run/frvsignon";
  {
    DesktopWindow desktop;
    ASSERT_TRUE(desktop.window.double_click_list_row("Offline system"));
    ASSERT_TRUE(desktop.window.double_click_list_row("Hardware"));
    EXPECT_TRUE(desktop.window.modals().empty()) << ::testing::PrintToString(desktop.window.modals());
  }
  EXPECT_FALSE(std::filesystem::exists(manager)) << "the desktop's close started a connection manager";
  EXPECT_NE(picture_of_a_restart().find("Offline system"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(manager)) << "the program's close started a connection manager";
}

INSTANTIATE_TEST_SUITE_P(Release62, DesktopWindowTest, ::testing::Values(Release{6, 2}),
                         [](const ::testing::TestParamInfo<Release>& info) {
                           return "Release" + std::to_string(info.param.major) + std::to_string(info.param.minor);
                         });

// The person's sweep, in German, on both releases: every folder reachable from the system is
// opened by double clicks (the tree names the sub-folders), and in each the first row whose menu
// offers Properties gets its sheet with every page in turn; each page must show controls, and OK
// without a change must write nothing and show no box. Every New of the folder is gone through
// with what its pages propose; what it makes gets its sheet from its row, one change typed, OK
// (by the mouse, in a sheet with Apply: Übernehmen, then Abbrechen, as the catalogue's own sheet
// of the system is gone through first), and is read back (the sheet opened again after F5 shows every field as at OK, and its
// unchanged OK writes nothing; a second program reading the family's records through the
// service finds the record made, in it only the typed field changed), then deleted with Yes and
// gone through the service too. A product fault thrown on the way is
// listed with its place and the sweep goes on. A table of what was met is printed, with a line
// per family: made, changed, read back and deleted, or refused with the box's text.
class DesktopSweepTest : public DesktopRunTest {};

// What a second program reads of one family through the service: each record as its bytes on the
// wire, which hold every field (the lists inside it too) and no pointer, in the service's order.
using Wire = std::vector<std::string>;

template <class Record>
std::string wire_of(bool_t (*encode)(XDR*, Record*), const Record& record) {
  std::vector<char> buffer(1 << 16);
  XDR xdr;
  xdrmem_create(&xdr, buffer.data(), static_cast<u_int>(buffer.size()), XDR_ENCODE);
  const bool encoded = encode(&xdr, const_cast<Record*>(&record));
  const u_int size = xdr_getpos(&xdr);
  xdr_destroy(&xdr);
  EXPECT_TRUE(encoded);
  return std::string(buffer.data(), size);
}

// Every record of a search: `begin(cookie**)`, `next(cursor, batch**)`, `end(cursor)`.
template <class Batch, class Record, class Begin, class Next, class End>
Wire searched(bool_t (*encode)(XDR*, Record*), Begin begin, Next next, End end) {
  Wire out;
  Ferovan::SearchRange<Batch> search(begin, next, end);
  for (auto batch : search)
    for (const Record& record : batch) out.push_back(wire_of(encode, record));
  EXPECT_EQ(search.finish(), S_OK);
  return out;
}

// Every record of a list answer, the answer freed.
template <class List, class Record>
Wire listed(bool_t (*encode)(XDR*, Record*), platform::com::HRESULT hr, List* list) {
  Wire out;
  EXPECT_EQ(hr, S_OK);
  if (list) {
    auto& [length, values] = *list;
    for (u_int i = 0; i < length; ++i) out.push_back(wire_of(encode, values[i]));
  }
  Ferovan::CCoTaskMemFreeVarArray::Destroy(list);
  return out;
}

// An end method that answers a flag, the flag freed.
template <class End>
auto ended(End end) {
  return [end](vs_cookie_t* cursor) {
    vs_bool_t* done = nullptr;
    const platform::com::HRESULT hr = end(cursor, &done);
    platform::com::CoTaskMemFree(done);
    return hr;
  };
}

using Telvo = telvo::ITelvo15;
constexpr unsigned kBatch = 50;

// A family the sweep makes: how a second program reads all records of the folder it is made in
// (a setting the folder's background entry opens reads as one), and, where the service keeps a
// typed text in more than one field by its rule, which.
struct Family {
  std::function<Wire(Telvo*)> read;
  const char* shared_text = nullptr;
};

// The families by the folder they are made in.
const std::map<std::string, Family>& family_readers() {
  static const std::map<std::string, Family> readers = [] {
    std::map<std::string, Family> r;
    auto frames = [](Telvo* t) {
      vs_rainfo2list_t* list = nullptr;
      const auto hr = t->rainfo2list_get(&list);
      return listed(xdr_vs_rainfo2_t, hr, list);
    };
    auto teams = [](Telvo* t) {  // with their names
      vs_teamsearchfilter_t all{0, VS_TEAMTYP_NONE};
      return searched<vs_teamsearchinfoXlistinfo_t>(
          xdr_vs_teaminfoX_t, [&](vs_cookie_t** out) { return t->teamsearch_begin(&all, out); },
          [&](vs_cookie_t* c, vs_teamsearchinfoXlistinfo_t** out) { return t->teamsearch_next2(c, kBatch, out); },
          ended([&](vs_cookie_t* c, vs_bool_t** done) { return t->teamsearch_end(c, done); }));
    };
    auto terminals = [](Telvo* t) {
      vs_egsearchfilter_t all{};
      return searched<vs_egsearchinfo2listinfo_t>(
          xdr_vs_eginfo2_t, [&](vs_cookie_t** out) { return t->egsearch_begin(&all, out); },
          [&](vs_cookie_t* c, vs_egsearchinfo2listinfo_t** out) {
            vs_egsearch_next2_arg_t arg{*c, kBatch};
            return t->egsearch_next2(&arg, out);
          },
          ended([&](vs_cookie_t* c, vs_bool_t** done) { return t->egsearch_end(c, done); }));
    };
    // The hunt groups of every kind, by their ids.
    auto hunt_groups = [](Telvo* t) {
      Wire out;
      for (int kind = VS_SASTYP_TLN; kind <= VS_SASTYP_MFREI; ++kind) {
        vs_sasidlist_t* ids = nullptr;
        if (platform::com::SUCCEEDED(t->sasidlist_get(static_cast<vs_sastyp_t>(kind), &ids)) && ids)
          for (u_int i = 0; i < ids->vs_sasidlist_t_len; ++i) {
            vs_sasinfo2_t* record = nullptr;
            EXPECT_EQ(t->sasinfo2_get(ids->vs_sasidlist_t_val[i], &record), S_OK);
            if (record) out.push_back(wire_of(xdr_vs_sasinfo2_t, *record));
            platform::com::CoTaskMemFree(record);  // a flat record
          }
        Ferovan::CCoTaskMemFreeVarArray::Destroy(ids);
      }
      return out;
    };
    auto interfaces = [](Telvo* t) {
      vs_ifparlist3_t* list = nullptr;
      const auto hr = t->ifparlist3_get(&list);
      return listed(xdr_vs_ifpar3_t, hr, list);
    };
    auto app_interfaces = [](Telvo* t) {  // with their names
      vs_ifparlist4_t* list = nullptr;
      const auto hr = t->ifparlist4_get(&list);
      return listed(xdr_vs_ifpar4_t, hr, list);
    };
    auto qsig_ip = [](Telvo* t) {
      vs_qsigipsearchfilter_t all{VS_QSIGIPSEARCH_ALL};
      return searched<vs_qsigipsearchinfolistinfo_t>(
          xdr_vs_qsigipinfo_t, [&](vs_cookie_t** out) { return t->qsigipsearch_begin(&all, out); },
          [&](vs_cookie_t* c, vs_qsigipsearchinfolistinfo_t** out) {
            vs_qsigipsearch_next_arg_t arg{*c, kBatch};
            return t->qsigipsearch_next(&arg, out);
          },
          ended([&](vs_cookie_t* c, vs_bool_t** done) { return t->qsigipsearch_end(*c, done); }));
    };
    auto external_lines = [](Telvo* t) {
      vs_xltgsearchfilter_t all{};
      all.xltgsearch = VS_XLTGSEARCH_ALL;
      return searched<vs_xltgsearchinfolistinfo_t>(
          xdr_vs_xltginfo_t, [&](vs_cookie_t** out) { return t->xltgsearch_begin(&all, out); },
          [&](vs_cookie_t* c, vs_xltgsearchinfolistinfo_t** out) {
            vs_xltgsearch_next_arg_t arg{*c, kBatch};
            return t->xltgsearch_next(&arg, out);
          },
          ended([&](vs_cookie_t* c, vs_bool_t** done) { return t->xltgsearch_end(*c, done); }));
    };
    auto sip_providers = [](Telvo* t) {
      vs_sipprovidersearchfilter_t all{VS_SIPPROVIDERSEARCH_ALL, {}};
      return searched<vs_sipprovidersearchinfo3listinfo_t>(
          xdr_vs_sipproviderinfo3_t, [&](vs_cookie_t** out) { return t->sipprovidersearch_begin(&all, out); },
          [&](vs_cookie_t* c, vs_sipprovidersearchinfo3listinfo_t** out) {
            return t->sipprovidersearch_next3(c, kBatch, out);
          },
          [&](vs_cookie_t* c) { return t->sipprovidersearch_end(c); });
    };
    auto sip_user_groups = [](Telvo* t) {
      return searched<vs_sipusergroupsearchinfolistinfo_t>(
          xdr_vs_sipusergroupinfo_t, [&](vs_cookie_t** out) { return t->sipusergroupsearch_begin(out); },
          [&](vs_cookie_t* c, vs_sipusergroupsearchinfolistinfo_t** out) {
            return t->sipusergroupsearch_next(c, kBatch, out);
          },
          [&](vs_cookie_t* c) { return t->sipusergroupsearch_end(c); });
    };
    auto h323_domains = [](Telvo* t) {
      vs_h323domsearchfilter_t all{VS_H323DOMSEARCH_ALL, {}};
      return searched<vs_h323domsearchinfolistinfo_t>(
          xdr_vs_h323dominfo_t, [&](vs_cookie_t** out) { return t->h323domsearch_begin(&all, out); },
          [&](vs_cookie_t* c, vs_h323domsearchinfolistinfo_t** out) {
            vs_h323domsearch_next_arg_t arg{*c, kBatch};
            return t->h323domsearch_next(&arg, out);
          },
          ended([&](vs_cookie_t* c, vs_bool_t** done) { return t->h323domsearch_end(*c, done); }));
    };
    auto ip_hardware = [](Telvo* t) {  // every device, in its latest record
      vs_iphwsearchfilter2_t all{0, 0, {}};
      return searched<vs_iphwsearchinfo4listinfo_t>(
          xdr_vs_iphwinfo4_t, [&](vs_cookie_t** out) { return t->iphwsearch_begin2(&all, out); },
          [&](vs_cookie_t* c, vs_iphwsearchinfo4listinfo_t** out) { return t->iphwsearch_next4(c, kBatch, out); },
          ended([&](vs_cookie_t* c, vs_bool_t** done) { return t->iphwsearch_end(*c, done); }));
    };
    auto connections = [](Telvo* t) {
      vs_ncsearchfilter2_t all{VS_NCSF2DISCR_NONE, {}};
      return searched<vs_ncsearchinfo2listinfo_t>(
          xdr_vs_ncinfo2_t, [&](vs_cookie_t** out) { return t->ncsearch_begin2(&all, out); },
          [&](vs_cookie_t* c, vs_ncsearchinfo2listinfo_t** out) {
            vs_ncsearch_next2_arg_t arg{*c, kBatch};
            return t->ncsearch_next2(&arg, out);
          },
          ended([&](vs_cookie_t* c, vs_bool_t** done) { return t->ncsearch_end(*c, done); }));
    };
    // The message dialer, once it is set up (none before).
    auto message_dialer = [](Telvo* t) {
      vs_mdinfo_t* record = nullptr;
      t->mdinfo_get(vs_id_t{}, &record);
      Wire out;
      if (record) out.push_back(wire_of(xdr_vs_mdinfo_t, *record));
      platform::com::CoTaskMemFree(record);  // a flat record
      return out;
    };
    r["Hardware"] = {frames};
    for (const char* team : {"Chef/Sekretär-Team", "Makler-Team", "Top-Team", "Reihen-Team"}) r[team] = {teams};
    r["Parallelruf-Sammelanschluss"] = {hunt_groups};
    r["Ausgabeschnittstellen"] = {interfaces};
    r["Schnittstellen"] = {app_interfaces};
    // The resource's name is its trunk group's connection-number text, which its record shows
    // as the trunk group's internal number too.
    r["Q.SIG-IP"] = {qsig_ip, "the name is the trunk group's internal number too"};
    r["Mobilteile"] = {terminals};
    r["Externe Leitungen"] = {external_lines};
    r["SIP extern"] = {sip_providers};
    r["SIP-Benutzerkontengruppe"] = {sip_user_groups};
    r["H.323-Domänen"] = {h323_domains};
    r["Verbindungen"] = {connections};
    r["IP-Hardware"] = {ip_hardware};
    r["Meldungswähler"] = {message_dialer};
    return r;
  }();
  return readers;
}

// The records of `after` that `before` does not hold (each as often as it is missing there).
Wire records_not_in(const Wire& after, const Wire& before) {
  std::multiset<std::string> left(before.begin(), before.end());
  Wire out;
  for (const std::string& record : after) {
    if (auto at = left.find(record); at != left.end())
      left.erase(at);
    else
      out.push_back(record);
  }
  return out;
}

// A change of one field read back: `after` must hold `typed` where `before` held another text,
// and every other byte must be as before; with `shared`, every field that took the typed text
// may differ. "" when so, else what differs.
std::string only_typed_differs(const std::string& before, const std::string& after, const std::string& typed,
                               bool shared) {
  if (before.size() != after.size())
    return "the record's size changed (" + std::to_string(before.size()) + " to " + std::to_string(after.size()) + " bytes)";
  // The bytes of each field that now holds the typed text (to the end of the longer text), or,
  // for digits, the typed number (a word on the wire) where another stood.
  std::vector<std::pair<size_t, size_t>> fields;
  for (size_t at = after.find(typed); at != std::string::npos; at = after.find(typed, at + 1)) {
    const size_t end = at + typed.size();
    if (end < after.size() && after[end] != '\0') continue;  // a longer text
    fields.push_back({at, std::max(end, std::min(before.find('\0', at), before.size()))});
  }
  if (!typed.empty() && typed.size() < 9 && std::all_of(typed.begin(), typed.end(), [](unsigned char c) { return std::isdigit(c); })) {
    const unsigned long number = std::stoul(typed);
    const std::string word{static_cast<char>(number >> 24), static_cast<char>(number >> 16),
                           static_cast<char>(number >> 8), static_cast<char>(number)};
    for (size_t at = 0; at + 4 <= after.size(); at += 4)
      if (after.compare(at, 4, word) == 0 && before.compare(at, 4, word) != 0) fields.push_back({at, at + 4});
  }
  if (fields.empty()) return "the typed \"" + typed + "\" is not in the record";
  std::string found;
  for (const auto& field : fields) {
    std::string others;
    for (size_t i = 0; i < after.size(); ++i) {
      auto within = [i](const std::pair<size_t, size_t>& f) { return i >= f.first && i < f.second; };
      const bool typed_here = shared ? std::any_of(fields.begin(), fields.end(), within) : within(field);
      if (!typed_here && before[i] != after[i]) others += " " + std::to_string(i);
    }
    if (others.empty()) return "";
    found = "besides the typed \"" + typed + "\" (bytes " + std::to_string(field.first) + "-" +
            std::to_string(field.first + typed.size()) + ") bytes" + others + " changed";
  }
  return found;
}

// The configuration database's tables as the store holds them, read from the files of the
// database the service works on below `folder` (its "run" copy; the numbered backups beside it
// are left alone), read-only beside the service's session: per record type (10000 + the index in the
// top byte of an address) the images of its records, per set the number of its memberships.
// Addresses are never handed out twice, so records are told apart by their images alone. The
// free-id pool and its list heads are left out: an id given back waits there as a record of its
// own, and the heads count what was handed out; so is the DECT handset-number marker (a handset
// record numbered 0xFFFF that keeps the last number given out).
using Tables = std::map<std::string, std::multiset<std::string>>;
constexpr uint32_t kFreeIdPool = 10105, kFreeIdHeads = 10106, kDectHandsets = 10074;
Tables tables_below(const std::string& folder) {
  Tables out;
  std::error_code error;
  for (const auto& f : std::filesystem::recursive_directory_iterator(folder, error)) {
    const std::string name = f.path().filename().string();
    if (!f.is_regular_file() || name.rfind("dbx.", 0) != 0 || name.find("journal") != std::string::npos ||
        f.path().parent_path().filename() != "run")
      continue;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(f.path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      continue;
    }
    auto run = [&](const char* sql, auto&& row) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return;
      while (sqlite3_step(st) == SQLITE_ROW) row(st);
      sqlite3_finalize(st);
    };
    run("SELECT addr, image FROM rec", [&](sqlite3_stmt* st) {
      const auto type = 10000 + (static_cast<uint32_t>(sqlite3_column_int64(st, 0)) >> 24);
      const auto* image = static_cast<const char*>(sqlite3_column_blob(st, 1));
      const bool marker = type == kDectHandsets && sqlite3_column_bytes(st, 1) >= 2 &&
                          static_cast<uint8_t>(image[0]) == 0xFF && static_cast<uint8_t>(image[1]) == 0xFF;
      if (type == kFreeIdPool || type == kFreeIdHeads || marker) return;
      out["record type " + std::to_string(type)].insert(std::string(image ? image : "", sqlite3_column_bytes(st, 1)));
    });
    run("SELECT setno, COUNT(*) FROM mem GROUP BY setno", [&](sqlite3_stmt* st) {
      out["set " + std::to_string(sqlite3_column_int64(st, 0))].insert(std::to_string(sqlite3_column_int64(st, 1)) +
                                                                       " memberships");
    });
    sqlite3_close(db);
  }
  return out;
}

// What differs between two readings of the tables, table by table ("" when nothing): the records
// one holds that the other lacks, with their sizes.
std::string tables_differ(const Tables& before, const Tables& after) {
  std::set<std::string> names;
  for (const auto* t : {&before, &after})
    for (const auto& [name, rows] : *t) names.insert(name);
  std::string out;
  static const std::multiset<std::string> none;
  for (const std::string& name : names) {
    const auto& was = before.count(name) ? before.at(name) : none;
    const auto& now = after.count(name) ? after.at(name) : none;
    if (was == now) continue;
    const Wire left = records_not_in(Wire(now.begin(), now.end()), Wire(was.begin(), was.end()));
    const Wire gone = records_not_in(Wire(was.begin(), was.end()), Wire(now.begin(), now.end()));
    out += "; " + name + ":";
    if (name.rfind("set ", 0) == 0) {
      out += " " + (gone.empty() ? std::string("0") : gone[0]) + " before, " + (left.empty() ? "0" : left[0]) + " after";
      continue;
    }
    for (const std::string& r : left) out += " +" + std::to_string(r.size()) + " bytes";
    for (const std::string& r : gone) out += " -" + std::to_string(r.size()) + " bytes";
  }
  return out.empty() ? out : out.substr(2);
}


TEST_P(DesktopSweepTest, EveryFolderOpensAndEveryPageOfEachPropertiesSheetShowsItsControls) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  // The contents of every file below `folder`, by name.
  auto files_below = [](const std::string& folder) {
    std::map<std::string, std::string> out;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
      if (entry.is_regular_file()) out[entry.path().string()] = read(entry.path().string());
    return out;
  };
  std::optional<DesktopWindow> running;
  running.emplace();
  auto& desktop = *running;
  zlt::Browser* browser = desktop.browser;
  auto& window = desktop.window;
  const auto systems = window.list_rows();
  ASSERT_FALSE(systems.empty());
  const std::string properties = "Eigenschaften";
  const bool keys = GetParam().keys;
  if (!keys) {
    // The catalogue's own sheet of the system: Bemerkung and Ort changed, Übernehmen,
    // Abbrechen; the catalogue's file holds them at once (and the program started again at the
    // end of the sweep lists the remark as its description).
    bool applied = false;
    window.handle_modal([&](ModalWindow& w) {
      ASSERT_TRUE(w.type_field("Bemerkung:", "Angewandt"));
      const auto pages = w.pages();
      const auto contact = std::find(pages.begin(), pages.end(), "Kontakt");
      ASSERT_NE(contact, pages.end()) << ::testing::PrintToString(pages);
      ASSERT_TRUE(w.select_page(static_cast<int>(contact - pages.begin())));
      ASSERT_TRUE(w.type_field("Ort:", "Angewandt"));
      applied = w.press_sheet("apply");
      w.press_sheet("cancel");
    });
    ASSERT_TRUE(window.context_menu(systems.front(), properties)) << ::testing::PrintToString(window.last_menu());
    EXPECT_TRUE(applied);
    const std::string store = read(tessavo() + "/ZLT/systems.xml");
    EXPECT_NE(store.find("<city>Angewandt</city>"), std::string::npos) << store;
    EXPECT_NE(store.find(">Angewandt</remark>"), std::string::npos) << store;
    // The program's options the same way: a URL changed, Übernehmen, Abbrechen.
    applied = false;
    window.handle_modal([&](ModalWindow& w) {
      const auto pages = w.pages();
      const auto kelmora = std::find(pages.begin(), pages.end(), "Kelmora");
      ASSERT_NE(kelmora, pages.end()) << ::testing::PrintToString(pages);
      ASSERT_TRUE(w.select_page(static_cast<int>(kelmora - pages.begin())));
      ASSERT_TRUE(w.type_field("URL:", "http://angewandt.example/"));
      applied = w.press_sheet("apply");
      w.press_sheet("cancel");
    });
    ASSERT_TRUE(window.menu_bar("Extras", "ZLT-Optionen..."));
    EXPECT_TRUE(applied);
    EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  }
  ASSERT_TRUE(window.double_click_list_row(systems.front()));
  // A person's presses in the windows of the sweep: by the mouse, or, in the run by keys alone,
  // Enter for the default button (Next, Finish, OK), Escape for Cancel, Ctrl+Tab between a
  // sheet's pages, Tab to a field and Space on a list.
  auto press_ok = [&](ModalWindow& w) {
    if (keys) return void(w.enter());
    if (!w.press_sheet("ok")) w.press("OK");
  };
  auto press_next = [&](ModalWindow& w, const std::string& which) { return keys ? w.enter() : w.press_sheet(which); };
  auto press_cancel = [&](ModalWindow& w) {
    if (keys) return void(w.press_key("Escape"));
    if (!w.press_sheet("cancel")) w.press("Abbrechen");
  };
  auto to_page = [&](ModalWindow& w, int page) {
    if (!keys) return void(w.select_page(page));
    w.page_by_keys(page);
  };
  auto select_rows = [&](ModalWindow& w, int count) {
    if (!keys) return w.select_list_rows(count);
    if (w.list_rows().size() < static_cast<size_t>(count) || !w.tab_to("list")) return false;
    w.press_key("Space");
    for (int i = 1; i < count; ++i) w.press_key("Shift+Down");
    return true;
  };
  auto press_button = [&](ModalWindow& w, const std::string& caption) {
    return keys ? w.press_by_access_letter(caption) : w.press(caption);
  };
  auto type_into = [&](ModalWindow& w, const std::string& field, const std::string& text) {
    if (!keys) return w.type_field(field, text);
    if (!w.tab_to(field)) return false;
    w.press_key("Ctrl+A");  // over what the field shows, as typing after a Tab into it
    w.type_keys(text);
    return true;
  };

  struct Table {
    int folders = 0, sheets = 0, pages = 0, clean_oks = 0, made = 0, deleted = 0, applied = 0, apply_probed = 0;
    std::vector<std::string> apply_grey;  // a change typed left Übernehmen grey
    // Settings changed by Apply, then Abbrechen (they stay, no Delete): their place, folder and
    // records as read back then, to be read again once the program has ended.
    struct Applied {
      std::string place, folder;
      Wire records;
    };
    std::vector<Applied> applied_settings;
    std::vector<std::string> not_opened, defaults, blank_pages, writes, boxes, no_sheet, modeless, cut, letters, thrown;
    // New and Delete: done silently wrong (a fault), refused with a box that says why, greyed.
    std::vector<std::string> news_silent, news_said, news_grey, deletes_silent, deletes_said, made_list, deleted_list;
    // Per family (folder > New): made, changed, read back and deleted, or refused with the box's
    // text; the faults met walking what was made, and the changes a box refused.
    std::vector<std::string> families, walk_faults, changes_refused;
    // What was made in a folder that no reader of the service covers here.
    std::vector<std::string> unread;
    // Header clicks that did not sort their column both ways with the mark on it.
    std::vector<std::string> unsorted;
    // Families made and deleted: the database's tables as before the New, or what was left.
    std::vector<std::string> whole, leftovers;
    // Rows a New listed otherwise than the folder read again (F5) lists them, cell by cell.
    std::vector<std::string> new_rows_differ;
    // Row kinds whose menu has no Delete, yet whose Delete key or toolbar button offer one.
    std::vector<std::string> delete_offered;
    // Windows that opened with no field focused (the focus on nothing or a button), and sheets
    // whose first Ctrl+Tab from there turned no page.
    std::vector<std::string> unfocused, unturned;
  } table;
  // A window as it opens, or a wizard page as it is shown: with a field to type into or a list,
  // one of them has the focus.
  auto check_focus = [&](ModalWindow& w, const std::string& where) {
    const std::string focus = w.focused_field();
    const auto fields = w.fields();
    if (std::none_of(fields.begin(), fields.end(), [](const ModalWindow::Field& f) { return f.enabled; }) &&
        w.list_rows().empty())
      return;
    if (focus.empty() || focus.rfind("button ", 0) == 0) table.unfocused.push_back(where + ": " + (focus.empty() ? "nothing" : focus));
  };
  auto current = [&] {
    const auto* at = reinterpret_cast<const uint8_t*>(browser->current());
    return std::vector<uint8_t>(at, at + platform::shell::idlist_size(browser->current()));
  };
  // The sheet and page a person is on in the action under way (" [<sheet>] page <page>"), so that
  // a fault thrown there is listed with its place.
  std::string page_now;
  auto on_page = [&](ModalWindow& w, const std::string& page) { page_now = " [" + w.title() + "] page " + page; };
  auto path_of = [&](const std::vector<std::string>& path) {
    std::string out;
    for (const auto& p : path) out += (out.empty() ? "" : " > ") + p;
    return out;
  };
  // Types one change into a sheet as a person does (set once it is defined below).
  std::function<std::string(ModalWindow&)> type_a_change;
  // Properties of `row`, every page, then OK.
  auto sweep_sheet = [&](const std::vector<std::string>& path, const std::string& row) {
    const auto before = files_below(tessavo());
    const size_t unexpected_before = window.unexpected().size();
    bool ran = false;
    std::string where = path_of(path) + " > " + row;
    window.handle_modal([&](ModalWindow& w) {
      ran = true;
      ++table.sheets;
      where += " [" + w.title() + "]";
      const auto pages = w.pages();
      check_focus(w, where);
      for (size_t i = 0; i < std::max<size_t>(pages.size(), 1); ++i) {
        on_page(w, i < pages.size() ? pages[i] : "1");
        // From the field the sheet opened on, one Ctrl+Tab turns to the second page.
        if (i == 1 && w.current_page() == 0) {
          w.press_key("Ctrl+Tab");
          if (w.current_page() != 1) table.unturned.push_back(where + " from " + w.focused_field());
        }
        if (pages.size() > 1) to_page(w, static_cast<int>(i));
        ++table.pages;
        if (w.visible_controls() == 0) table.blank_pages.push_back(where + " page " + (i < pages.size() ? pages[i] : ""));
        for (const std::string& cut : w.cut_texts()) table.cut.push_back(where + " page " + (i < pages.size() ? pages[i] : "") + ": " + cut);
        for (const std::string& l : w.repeated_access_letters())
          table.letters.push_back(where + " page " + (i < pages.size() ? pages[i] : "") + ": " + l);
      }
      press_ok(w);
      if (w.open()) press_cancel(w);
    });
    bool chosen = false;
    page_now.clear();
    try {
      chosen = window.context_menu(row, properties);
    } catch (const std::exception& e) {
      table.thrown.push_back(where + page_now + ": " + e.what());
      window.forget_answers();
      return;
    }
    if (!ran) {
      if (!chosen) table.no_sheet.push_back(where + ": Properties could not be chosen");
      window.forget_answers();
      for (const std::string& other : window.other_windows()) {
        table.modeless.push_back(where + " [" + other + "]");
        window.close_window(other);
      }
      return;
    }
    for (size_t i = unexpected_before; i < window.unexpected().size(); ++i)
      table.boxes.push_back(where + ": " + window.unexpected()[i]);
    const auto after = files_below(tessavo());
    std::string changed;
    for (const auto& [name, bytes] : after)
      if (auto was = before.find(name); was == before.end() || was->second != bytes) changed += " " + name.substr(tessavo().size());
    for (const auto& [name, bytes] : before)
      if (!after.count(name)) changed += " -" + name.substr(tessavo().size());
    if (!changed.empty()) table.writes.push_back(where + ":" + changed);
    else ++table.clean_oks;
    // By the mouse, the sheet once more: a change typed offers Übernehmen; Abbrechen then
    // writes nothing.
    if (keys || !type_a_change) return;
    const size_t boxes_before = window.unexpected().size();
    window.handle_modal([&](ModalWindow& w) {
      if (!w.box_text().empty()) return void(w.press("OK"));  // a box in the sheet's place, met above
      const std::string change = type_a_change(w);
      if (!change.empty()) {
        ++table.apply_probed;
        if (!w.sheet_button_enabled("apply")) table.apply_grey.push_back(where + ": " + change);
      }
      press_cancel(w);
      if (w.open()) press_cancel(w);
    });
    try {
      window.context_menu(row, properties);
    } catch (const std::exception& e) {
      table.thrown.push_back(where + " [a change cancelled]" + page_now + ": " + e.what());
    }
    window.forget_answers();
    if (files_below(tessavo()) != after) table.writes.push_back(where + ": a change cancelled wrote");
    for (size_t i = boxes_before; i < window.unexpected().size(); ++i)
      table.boxes.push_back(where + " [a change cancelled]: " + window.unexpected()[i]);
  };
  // The boxes met since `from`, each text once with the times it came, on one line.
  auto boxes_since = [&](size_t from) {
    std::vector<std::pair<std::string, int>> seen;
    for (size_t i = from; i < window.unexpected().size(); ++i) {
      std::string text = window.unexpected()[i];
      std::replace(text.begin(), text.end(), '\n', ' ');
      auto at = std::find_if(seen.begin(), seen.end(), [&](const auto& p) { return p.first == text; });
      if (at == seen.end()) seen.push_back({text, 1});
      else ++at->second;
    }
    std::string out;
    for (const auto& [text, times] : seen) out += "; box: " + text + (times > 1 ? " (x" + std::to_string(times) + ")" : "");
    return out;
  };
  // A person's way through a window of a New: a wizard page by page with what the pages propose,
  // to Finish; a sheet or dialog with OK. What it opens in turn is answered as a person does: a
  // box is read (kept in `met`) and closed, a further dialog or sheet gone through the same way.
  // A page refused with a box that asks for rows of its list gets its first two, as a person
  // reads the box. Gives "finished", "OK" or where and why it stopped.
  std::vector<std::string> met;  // the boxes of the New under way, "<title>: <text>"
  int nested = 0;                // its windows open inside one another
  bool armed = false;            // an answer for the next window it opens is queued
  std::function<std::string(ModalWindow&)> complete;
  auto read_box = [&](ModalWindow& box) {
    std::string text = box.title() + ": " + box.box_text();
    std::replace(text.begin(), text.end(), '\n', ' ');
    met.push_back(text);
    for (const char* answer : {"OK", "Ja"})
      if (box.press(answer)) break;
  };
  auto arm = [&] {
    if (armed) return;
    armed = true;
    window.handle_modal([&](ModalWindow& inner) {
      armed = false;
      if (!inner.box_text().empty()) return read_box(inner);
      if (nested < 2) {
        ++nested;
        const std::string outcome = complete(inner);
        --nested;
        if (outcome != "finished" && outcome != "OK") met.push_back(inner.title() + ": " + outcome);
      }
      if (inner.open()) press_cancel(inner);
    });
  };
  // A refusal whose box asks for rows of the page's list or for a value: the first two rows are
  // chosen, an empty field is given one, as a person reads the box, and `retry` is pressed again.
  // True (the box forgotten) once it passes.
  // A box that asks for a choice its window does not offer (a list without rows, no combo box
  // left without an entry) is one no person can follow: listed, it fails the sweep.
  std::vector<std::string> unfollowable;
  auto answer_box = [&](ModalWindow& w, size_t boxes, const std::function<bool()>& retry) {
    for (int attempt = 0; attempt < 3 && met.size() > boxes; ++attempt) {
      const std::string& box = met.back();
      const bool digits = box.find("Ziffer") != std::string::npos || box.find("Zahl") != std::string::npos ||
                          box.find("Rufnummer") != std::string::npos;
      const bool choose = box.find("wählen") != std::string::npos || box.find("markieren") != std::string::npos;
      const std::string value = (digits ? "77" : "neu") + std::to_string(attempt + 1);
      const bool chosen = (attempt == 0 && select_rows(w, 2)) || w.choose_empty_combo();
      if (!chosen && choose && attempt == 0)
        unfollowable.push_back("[" + w.title() + "] " + box + " (the window offers nothing to choose)");
      if (!chosen && !w.type_focused(value)) return false;
      const size_t again = met.size();
      arm();
      if (retry()) {
        met.resize(boxes);
        return true;
      }
      if (met.size() == again) return false;
    }
    return false;
  };
  complete = [&](ModalWindow& w) -> std::string {
    const bool wizard = w.sheet_button_enabled("next") || w.sheet_button_enabled("finish") || w.sheet_button_enabled("back");
    if (!wizard) {
      check_focus(w, "New [" + w.title() + "]");
      // A sheet whose OK stays grey until its entry is complete is filled as a person does: a
      // choice in each empty list, then a field after another (a name first, then digits), until
      // OK can be pressed.
      while (w.sheet_button_enabled("cancel") && !w.sheet_button_enabled("ok") && w.choose_empty_combo()) {
      }
      for (int field = 0; field < 8 && w.sheet_button_enabled("cancel") && !w.sheet_button_enabled("ok"); ++field) {
        w.type_focused(field == 0 ? "neu1" : "7" + std::to_string(field + 1));
        w.press_key("Tab");
      }
      if (w.sheet_button_enabled("cancel") && !w.sheet_button_enabled("ok")) return "OK greyed, the entry not complete";
      const size_t boxes = met.size();
      auto ok = [&] {
        press_ok(w);
        return !w.open();
      };
      arm();
      return ok() || answer_box(w, boxes, ok) ? "OK" : "OK refused";
    }
    for (int page = 0; page < 12 && w.open(); ++page) {
      const std::string number = std::to_string(page + 1);
      on_page(w, number);
      ++table.pages;
      if (w.visible_controls() == 0) table.blank_pages.push_back("New [" + w.title() + "] page " + number);
      check_focus(w, "New [" + w.title() + "] page " + number);
      for (const std::string& l : w.repeated_access_letters()) table.letters.push_back("New [" + w.title() + "] page " + number + ": " + l);
      if (w.sheet_button_enabled("finish")) {
        arm();
        press_next(w, "finish");
        return w.open() ? "Finish refused on page " + number : "finished";
      }
      const int at = w.current_page();
      const size_t boxes = met.size();
      arm();
      // A page whose own button makes the object (handsets: Einrichten) enables Next once pressed;
      // one that waits for a choice from its list gets its first row, as a person picks one.
      if (!w.sheet_button_enabled("next") && w.button_enabled("Einrichten")) press_button(w, "Einrichten");
      if (!w.sheet_button_enabled("next")) select_rows(w, 1);
      if (!w.sheet_button_enabled("next") || !press_next(w, "next"))
        return "stopped at page " + number + ": " + ::testing::PrintToString(w.visible_texts());
      if (!w.open() || w.current_page() != at) continue;
      if (answer_box(w, boxes, [&] {
            press_next(w, "next");
            return !w.open() || w.current_page() != at;
          }))
        continue;
      return "Next refused on page " + number;
    }
    return w.open() ? "no Finish on 12 pages" : "closed by Next";
  };
  // The entries of the folder's background menu that make an object, greyed ones too: those
  // that begin with "Neu" (the entries of a submenu "Neu" by their paths), and the few that make
  // one under another word (the message dialer, the attendant terminals' set-up).
  auto new_entries = [&](bool enabled) {
    std::vector<std::string> out;
    const auto shown = window.menu_of("");
    const auto& sub = window.submenu_entries();
    auto makes = [&](const std::string& entry) {
      return entry.rfind("Neu", 0) == 0 || entry == "Meldungswähler" || entry == "Einrichten";
    };
    for (const std::string& entry : enabled ? shown : window.last_menu()) {
      const bool submenu = std::any_of(sub.begin(), sub.end(), [&](const std::string& s) { return s.rfind(entry + " > ", 0) == 0; });
      if (makes(entry) && !submenu && contains(shown, entry) == enabled) out.push_back(entry);
    }
    if (enabled)
      for (const std::string& entry : sub)
        if (entry.rfind("Neu", 0) == 0) out.push_back(entry);
    return out;
  };
  // Runs what a person's action causes; a product fault thrown out of it is listed with its
  // place and the sweep goes on.
  auto guarded = [&](const std::string& where, const std::function<void()>& action) {
    page_now.clear();
    try {
      action();
      return true;
    } catch (const std::exception& e) {
      table.thrown.push_back(where + page_now + ": " + e.what());
    }
    window.forget_answers();
    armed = false;
    return false;
  };
  // The fields of every page of the sheet open now, page by page ("<page>: <field> = <value>").
  auto all_fields = [&](ModalWindow& w) {
    std::vector<std::string> out;
    const auto pages = w.pages();
    for (size_t i = 0; i < std::max<size_t>(pages.size(), 1); ++i) {
      on_page(w, i < pages.size() ? pages[i] : "1");
      if (pages.size() > 1) w.select_page(static_cast<int>(i));  // read, not changed: by a click in either run
      for (const auto& f : w.fields())
        out.push_back((i < pages.size() ? pages[i] + ": " : std::string()) + f.name + " = " + f.value);
    }
    return out;
  };
  // The one change a person types, on the last page that offers one (a later page when the
  // sheet has several): the first editable field that shows a name gets another; where none
  // does, an empty field called a name gets one, else the first empty field, or the first empty
  // one for digits the number 1 (as a person fills in what the New left open). What was changed, or "" when no page has such a field.
  auto type_change = [&](ModalWindow& w) -> std::string {
    const auto pages = w.pages();
    const int count = std::max<int>(static_cast<int>(pages.size()), 1);
    // A name has a letter, and is no address (hexadecimal digits and separators) or mail address.
    const auto named = [](const std::string& v) {
      const bool address = std::all_of(v.begin(), v.end(), [](unsigned char c) {
        return std::isxdigit(c) || c == '-' || c == ':' || c == '.';
      });
      return std::any_of(v.begin(), v.end(), [](unsigned char c) { return std::isalpha(c); }) && !address &&
             v.find('@') == std::string::npos;
    };
    // Whether the field now shows what was typed (a field for digits only takes no letters).
    const auto took = [&](const std::string& name, const std::string& typed) {
      if (!type_into(w, name, typed)) return false;
      const auto now = w.fields();
      return std::any_of(now.begin(), now.end(), [&](const auto& f) { return f.name == name && f.value == typed; });
    };
    for (int i = count - 1; i >= 0; --i) {
      on_page(w, i < static_cast<int>(pages.size()) ? pages[static_cast<size_t>(i)] : "1");
      if (pages.size() > 1) to_page(w, i);
      const std::string page = i < static_cast<int>(pages.size()) ? pages[static_cast<size_t>(i)] + ": " : "";
      for (const auto& f : w.fields()) {
        if (!f.editable || !named(f.value)) continue;
        const std::string typed = f.value == "Anders" ? "Anders2" : "Anders";
        if (took(f.name, typed)) return page + f.name + " = " + typed;
      }
    }
    for (const bool called_a_name : {true, false})
      for (int i = count - 1; i >= 0; --i) {
        if (pages.size() > 1) to_page(w, i);
        const std::string page = i < static_cast<int>(pages.size()) ? pages[static_cast<size_t>(i)] + ": " : "";
        for (const auto& f : w.fields())
          if (f.editable && f.value.empty() && (!called_a_name || f.name.find("name") != std::string::npos || f.name.rfind("Name", 0) == 0) &&
              took(f.name, "Anders"))
            return page + f.name + " = Anders";
      }
    // A field for digits only gets the smallest number.
    for (int i = count - 1; i >= 0; --i) {
      if (pages.size() > 1) to_page(w, i);
      const std::string page = i < static_cast<int>(pages.size()) ? pages[static_cast<size_t>(i)] + ": " : "";
      for (const auto& f : w.fields())
        if (f.editable && f.value.empty() && took(f.name, "1")) return page + f.name + " = 1";
    }
    return "";
  };
  type_a_change = type_change;
  // The row the list shows for an object that was `row` before a change, of the rows `before`:
  // the same, or else the one row that is new.
  auto row_after = [&](const std::string& row, const std::vector<std::string>& before) {
    const auto now = window.list_rows();
    if (!row.empty() && contains(now, row)) return row;
    for (const std::string& r : now)
      if (!contains(before, r)) return r;
    return std::string();
  };
  // All records of the family made in `folder` as a second program reads them through the
  // service, in a session of its own on the system's database; none when the sweep has no reader
  // for that folder (listed).
  auto read_family = [&](const std::string& folder) -> std::optional<Wire> {
    const auto& readers = family_readers();
    const auto at = readers.find(folder);
    if (at == readers.end()) return std::nullopt;
    Wire out;
    zlt::testing::in_release62_session<Telvo>(database_, [&](Telvo* t) { out = at->second.read(t); });
    return out;
  };
  // An object just made, as a person goes on with it: its sheet opened from its row, one change
  // typed, OK; the folder read again (F5) and the sheet opened once more must show every field as
  // it was at OK, and its unchanged OK must write nothing and show no box; then Delete with Yes
  // must take the row away and write the database. Settings a background entry opens (no row of
  // their own: `entry`) are walked the same way from that entry, without the Delete. Each step is
  // read back through the service too (the records of the family in `folder`; `made` those the
  // New made): the change alters the one record made, and in it only the field typed; an OK
  // without a change or a refused one alters nothing; Delete takes the record made away. Gives
  // the family's outcome.
  auto walk_made = [&](const std::string& where, std::string row, const std::string& entry, const std::string& folder,
                       Wire made) -> std::string {
    std::string outcome = entry.empty() ? "made" : "set";
    const std::string place = where + " > " + row;
    std::string typed;  // the text of the one change
    std::optional<Wire> stored = read_family(folder);
    const auto family = family_readers().find(folder);
    const bool shared = family != family_readers().end() && family->second.shared_text;
    if (!stored) table.unread.push_back(place + " (folder " + folder + ")");
    if (!entry.empty() && stored) made = *stored;
    // The records read now against those of the step before: "" when only `allowed` changed.
    auto service_step = [&](const std::string& step, bool changes) {
      if (!stored) return;
      const Wire now = *read_family(folder);
      const Wire removed = records_not_in(*stored, now), added = records_not_in(now, *stored);
      std::string fault;
      if (changes && stored->empty() && removed.empty() && added.size() == 1) {
        // Settings set up by this OK: their record is new and holds what was typed.
        if (added[0].find(typed) == std::string::npos)
          fault = "the record set up does not hold \"" + typed + "\"";
        else
          outcome += ", set up through the service (holds \"" + typed + "\")";
        made = added;
        if (fault.empty()) {
          stored = now;
          return;
        }
      } else if (!changes && (!removed.empty() || !added.empty()))
        fault = std::to_string(removed.size()) + " records changed or went, " + std::to_string(added.size()) + " came";
      else if (changes && (removed.size() != 1 || added.size() != 1))
        fault = std::to_string(removed.size()) + " records went and " + std::to_string(added.size()) +
                " came instead of one record changed";
      else if (changes && records_not_in(removed, made).size() == removed.size())
        fault = "the change altered a record the New did not make";
      else if (changes)
        fault = only_typed_differs(removed[0], added[0], typed, shared);
      if (!fault.empty())
        table.walk_faults.push_back(place + " [" + step + "], read through the service: " + fault);
      else if (changes)
        outcome += ", read back through the service (only \"" + typed + "\" differs" +
                   (shared ? std::string("; ") + family->second.shared_text : "") + ")";
      if (changes && removed.size() == 1 && added.size() == 1) {  // the record made is the changed one now
        made = records_not_in(made, removed);
        made.push_back(added[0]);
      }
      stored = now;
    };
    // 1. The change.
    std::vector<std::string> at_ok;
    std::string change, refused;
    bool applied = false;  // taken by Apply, then the sheet cancelled
    size_t unexpected_before = window.unexpected().size();
    const auto rows_before = window.list_rows();
    auto files_before = files_below(tessavo());
    bool opened = false;
    met.clear();
    window.handle_modal([&](ModalWindow& w) {
      opened = true;
      change = type_change(w);
      if (const size_t at = change.rfind(" = "); at != std::string::npos) typed = change.substr(at + 3);
      at_ok = all_fields(w);
      arm();
      // By the mouse a sheet with Apply takes the change by Übernehmen and is then closed by
      // Abbrechen: what was applied must be kept as after OK. By keys, OK (Enter).
      if (!keys && !change.empty() && w.sheet_button_enabled("apply")) {
        const size_t boxes = met.size();
        w.press_sheet("apply");
        if (w.sheet_button_enabled("apply") && met.size() > boxes) {
          refused = "Apply refused";
          for (const std::string& box : met) refused += "; box: " + box;
        } else {
          applied = true;
        }
        if (w.open()) press_cancel(w);
        return;
      }
      // Every sheet has Apply: a change typed by the mouse that leaves it grey cannot be applied.
      if (!keys && !change.empty())
        table.walk_faults.push_back(place + ": the change (" + change + ") left Übernehmen grey");
      press_ok(w);
      if (w.open()) {
        refused = "OK refused";
        for (const std::string& box : met) refused += "; box: " + box;
        press_cancel(w);
      }
    });
    // Its sheet as a person opens it: Properties of its menu, else its default (a double click);
    // a row with neither (an external line offers only Delete) has no sheet of its own.
    const bool has_properties = entry.empty() && contains(window.menu_of(row), properties);
    const bool has_sheet = !entry.empty() || has_properties || !window.default_entry().empty();
    auto open_sheet = [&] {
      if (!entry.empty())
        window.context_menu("", entry);
      else if (has_properties)
        window.context_menu(row, properties);
      else
        window.double_click_list_row(row);
    };
    if (!has_sheet) {
      window.forget_answers();
      outcome += ", no sheet of its own";
    } else if (!guarded(where + " > " + row + " [Eigenschaften]", open_sheet)) {
      return outcome + ", its sheet threw";
    }
    if (has_sheet) {
      window.forget_answers();
      armed = false;
      if (!opened) {
        table.walk_faults.push_back(where + " > " + row + ": its Properties opened no sheet" + boxes_since(unexpected_before) +
                                    " (menu " + ::testing::PrintToString(window.menu_of(row)) + ", windows " +
                                    ::testing::PrintToString(window.other_windows()) + ")");
        return outcome + ", no sheet";
      }
      if (!refused.empty()) {
        table.changes_refused.push_back(where + " > " + row + " (" + change + "): " + refused);
        outcome += ", change refused";
      } else if (change.empty()) {
        outcome += ", nothing to change";
      } else {
        outcome += (applied ? ", applied, then Abbrechen (" : ", changed (") + change + ")";
        if (applied) ++table.applied;
        if (files_below(tessavo()) == files_before)
          table.walk_faults.push_back(where + " > " + row + ": the change (" + change + ") wrote nothing");
      }
      if (refused.empty())
        for (size_t i = unexpected_before; i < window.unexpected().size(); ++i)
          table.walk_faults.push_back(where + " > " + row + " [change]: " + window.unexpected()[i]);
      service_step("change", refused.empty() && !change.empty());
      // 2. Read back: the sheet opened again shows what it showed at OK; its OK writes nothing.
      window.press_key("F5");
      if (entry.empty()) row = row_after(row, rows_before);
      if (row.empty() && entry.empty()) {
        table.walk_faults.push_back(where + ": after the change the row is gone");
        return outcome;
      }
      std::vector<std::string> again;
      unexpected_before = window.unexpected().size();
      files_before = files_below(tessavo());
      window.handle_modal([&](ModalWindow& w) {
        again = all_fields(w);
        press_ok(w);
        if (w.open()) press_cancel(w);
      });
      if (!guarded(where + " > " + row + " [Eigenschaften, again]", open_sheet)) return outcome;
      window.forget_answers();
      if (refused.empty()) {
        std::string differs;
        // A field the service fills with the typed text by its rule shows it once read again.
        const auto took_typed = [&](size_t i) {
          return shared && !typed.empty() && i < again.size() && again[i].size() > typed.size() + 3 &&
                 again[i].compare(again[i].size() - typed.size() - 3, std::string::npos, " = " + typed) == 0;
        };
        for (size_t i = 0; i < std::max(again.size(), at_ok.size()); ++i)
          if (i >= again.size() || i >= at_ok.size() || (again[i] != at_ok[i] && !took_typed(i)))
            differs += " [" + (i < at_ok.size() ? at_ok[i] : "-") + " | " + (i < again.size() ? again[i] : "-") + "]";
        if (!differs.empty())
          table.walk_faults.push_back(where + " > " + row + ": read back differs (at OK | again):" + differs);
        else
          outcome += ", read back (" + std::to_string(again.size()) + " fields)";
      }
      if (files_below(tessavo()) != files_before)
        table.walk_faults.push_back(where + " > " + row + ": OK without a change wrote the database");
      for (size_t i = unexpected_before; i < window.unexpected().size(); ++i)
        table.walk_faults.push_back(where + " > " + row + " [read back]: " + window.unexpected()[i]);
      service_step("unchanged OK", false);
    }
    // 3. Delete, answered Yes.
    if (!entry.empty()) {
      if (applied && refused.empty() && stored) table.applied_settings.push_back({place, folder, *stored});
      return outcome;
    }
    const auto rows_now = window.list_rows();
    if (!contains(window.menu_of(row), "Löschen")) return outcome + ", no Delete";
    files_before = files_below(tessavo());
    unexpected_before = window.unexpected().size();
    met.clear();
    window.handle_modal([&](ModalWindow& w) {
      if (!w.box_text().empty()) {
        if (!w.press("Ja")) read_box(w);
        return;
      }
      const std::string done = complete(w);
      if (done != "finished" && done != "OK") met.push_back(w.title() + ": " + done);
      if (w.open()) press_cancel(w);
    });
    if (!guarded(where + " > " + row + " [Löschen]", [&] { window.context_menu(row, "Löschen"); })) return outcome;
    window.forget_answers();
    armed = false;
    window.press_key("F5");
    std::string said;
    for (const std::string& box : met) said += "; box: " + box;
    said += boxes_since(unexpected_before);
    const auto rows_after = window.list_rows();
    const bool gone = std::count(rows_after.begin(), rows_after.end(), row) < std::count(rows_now.begin(), rows_now.end(), row);
    if (gone && said.empty() && files_below(tessavo()) != files_before) {
      ++table.deleted;
      table.deleted_list.push_back(where + " > " + row);
      outcome += ", deleted";
      // Through the service: what the New made (as changed) went, and nothing came.
      if (stored) {
        const Wire now = *read_family(folder);
        const Wire kept = records_not_in(made, records_not_in(*stored, now)), came = records_not_in(now, *stored);
        if (made.empty() || !kept.empty() || !came.empty())
          table.walk_faults.push_back(place + " [Löschen], read through the service: " + std::to_string(kept.size()) +
                                      " of the " + std::to_string(made.size()) + " records made kept, " +
                                      std::to_string(came.size()) + " came");
        else
          outcome += " (gone through the service)";
      }
      return outcome;
    }
    if (!gone && !said.empty()) {
      table.deletes_said.push_back(where + " > " + row + ": " + said.substr(2));
      return outcome + ", delete refused" + said;
    }
    table.deletes_silent.push_back(where + " > " + row + ": " + (gone ? "the row went" : "the row stayed") + said);
    return outcome + ", delete failed";
  };
  // Every row of the list, each as its cells left to right ("a | b | c"), top to bottom.
  auto all_rows = [&] {
    std::vector<std::string> out;
    const auto first = window.list_rows();
    if (first.empty()) return out;
    std::vector<std::string> headers;
    window.list_row_cells(first.front(), &headers);
    out.assign(first.size(), std::string());
    for (int c = 0; c < std::max<int>(static_cast<int>(headers.size()), 1); ++c) {
      const auto column = window.list_column(c);
      for (size_t r = 0; r < out.size() && r < column.size(); ++r) out[r] += (c == 0 ? "" : " | ") + column[r];
    }
    return out;
  };
  // Each kind of row (by its menu) whose menu offers no Delete: selected, its toolbar Delete is
  // grey and the Delete key opens nothing.
  auto sweep_no_delete = [&](const std::vector<std::string>& path) {
    std::set<std::vector<std::string>> kinds;
    for (const std::string& row : window.list_rows()) {
      const auto menu = window.menu_of(row);
      if (contains(menu, "Löschen") || !kinds.insert(menu).second) continue;
      const std::string where = path_of(path) + " > " + row;
      if (!window.click_list_row(row)) continue;
      if (window.toolbar_enabled("Löschen")) table.delete_offered.push_back(where + ": the toolbar's Löschen is enabled");
      const size_t modals = window.modals().size(), unexpected = window.unexpected().size();
      if (!guarded(where + " [Delete key]", [&] { window.press_key("Delete"); })) continue;
      for (size_t i = modals; i < window.modals().size(); ++i)
        table.delete_offered.push_back(where + ": the Delete key opened " + window.modals()[i]);
      if (window.modals().size() == modals && window.unexpected().size() > unexpected)
        table.delete_offered.push_back(where + ": the Delete key opened " + window.unexpected().back());
      window.forget_answers();
    }
  };
  // Every "Neu..." of the folder: through its window as a person goes (complete), then the
  // folder is read again (F5) and must show a new row, or a box must have said in words why the
  // object was not made. A greyed one is listed.
  auto sweep_new = [&](const std::vector<std::string>& path, bool* made_here) {
    for (const std::string& entry : new_entries(false)) table.news_grey.push_back(path_of(path) + " > " + entry);
    for (const std::string& entry : new_entries(true)) {
      const std::string where = path_of(path) + " > " + entry;
      const size_t rows_before = window.list_rows().size(), unexpected_before = window.unexpected().size();
      const auto files_before = files_below(tessavo());
      const std::optional<Wire> records_before = read_family(path.back());
      const Tables tables_before = tables_below(tessavo());
      met.clear();
      std::string outcome;
      // Boxes the New shows before its window are read too; then the window is gone through.
      std::function<void(ModalWindow&)> first = [&](ModalWindow& w) {
        if (!w.box_text().empty()) {
          read_box(w);
          if (met.size() < 4) window.handle_modal(first);
          return;
        }
        outcome = complete(w);
        if (w.open()) press_cancel(w);
      };
      const auto rows = window.list_rows();
      window.handle_modal(first);
      if (!guarded(where, [&] { window.context_menu("", entry); })) {
        table.families.push_back(where + ": threw" + (page_now.empty() ? "" : " at" + page_now));
        continue;
      }
      window.forget_answers();
      armed = false;
      // The rows as the New left them, against the same folder read again.
      const auto shown = all_rows();
      window.press_key("F5");
      if (const auto read = all_rows(); !records_not_in(read, shown).empty() || !records_not_in(shown, read).empty()) {
        for (const std::string& r : records_not_in(shown, read))
          table.new_rows_differ.push_back(where + ": listed   " + r);
        for (const std::string& r : records_not_in(read, shown))
          table.new_rows_differ.push_back(where + ": after F5 " + r);
      }
      std::string said;
      for (const std::string& box : met) said += "; box: " + box;
      said += boxes_since(unexpected_before);
      const bool made = outcome == "finished" || outcome == "OK";
      if (made && window.list_rows().size() > rows_before) {
        ++table.made;
        *made_here = true;
        table.made_list.push_back(where + ": " + outcome);
        const std::string row = row_after("", rows);
        // What the New made, as the service reads it.
        Wire records;
        if (records_before) {
          records = records_not_in(*read_family(path.back()), *records_before);
          if (records.empty()) table.walk_faults.push_back(where + ": made, but the service reads no new record");
        }
        if (row.empty())  // a row is reached by the text of its first column
          table.families.push_back(where + ": made, its row shows no text in its first column to reach it by");
        else {
          const std::string outcome_of_walk = walk_made(where, row, "", path.back(), records);
          table.families.push_back(where + " > " + row + ": " + outcome_of_walk);
          // Deleted: every record it owned went with it, table by table.
          if (outcome_of_walk.find(", deleted") != std::string::npos) {
            const std::string left = tables_differ(tables_before, tables_below(tessavo()));
            if (left.empty())
              table.whole.push_back(where + " > " + row);
            else
              table.leftovers.push_back(where + " > " + row + ": " + left);
          }
        }
      } else if (made && entry.rfind("Neu", 0) != 0 && said.empty()) {
        // An entry that sets up what the system has once (the message dialer): walked as settings.
        table.families.push_back(where + ": " + walk_made(path_of(path), entry, entry, entry, {}));
      } else if (made && said.empty() && files_below(tessavo()) != files_before) {
        // What its pages proposed puts the object into another folder (a line into a new trunk
        // group): it was written, and is walked where it is listed.
        table.families.push_back(where + ": made, listed in another folder (the database written)");
      } else if (!made && !met.empty()) {
        table.news_said.push_back(where + ": " + outcome + said);
        table.families.push_back(where + ": refused" + said);
      } else {
        table.news_silent.push_back(where + ": " + (outcome.empty() ? "nothing opened" : outcome) +
                                    (made ? ", but no new row after F5" : "") + said);
      }
    }
  };
  // Delete once on a row that is no folder, answered Yes: the row must be gone after the folder
  // is read again (F5) and the database written, or a box must say why it stays.
  auto sweep_delete = [&](const std::vector<std::string>& path, const std::vector<std::string>& subs) {
    for (const std::string& row : window.list_rows()) {
      if (contains(subs, row) || !contains(window.menu_of(row), "Löschen")) continue;
      const std::string where = path_of(path) + " > " + row;
      const auto rows_before = window.list_rows();
      const auto files_before = files_below(tessavo());
      const size_t count = static_cast<size_t>(std::count(rows_before.begin(), rows_before.end(), row));
      const size_t unexpected_before = window.unexpected().size();
      // The question is answered Yes; a delete wizard is gone through as a New's.
      met.clear();
      window.handle_modal([&](ModalWindow& w) {
        if (!w.box_text().empty()) {
          if (!w.press("Ja")) read_box(w);
          return;
        }
        const std::string outcome = complete(w);
        if (outcome != "finished" && outcome != "OK") met.push_back(w.title() + ": " + outcome);
        if (w.open()) press_cancel(w);
      });
      if (!guarded(where + " [Löschen]", [&] { window.context_menu(row, "Löschen"); })) return;
      window.forget_answers();
      armed = false;
      window.press_key("F5");
      const auto rows_after = window.list_rows();
      std::string said;
      for (const std::string& box : met) said += "; box: " + box;
      said += boxes_since(unexpected_before);
      const bool gone = static_cast<size_t>(std::count(rows_after.begin(), rows_after.end(), row)) < count;
      const bool written = files_below(tessavo()) != files_before;
      if (gone && written && said.empty()) {
        ++table.deleted;
        table.deleted_list.push_back(where);
      } else if (!gone && !said.empty())
        table.deletes_said.push_back(where + ": " + said.substr(2));
      else
        table.deletes_silent.push_back(where + ": " + (gone ? "the row went" : "the row stayed") +
                                       (written ? ", the database written" : ", nothing written") + said);
      return;
    }
  };
  std::function<void(std::vector<std::string>&)> sweep = [&](std::vector<std::string>& path) {
    ++table.folders;
    const std::string here = window.title();
    const auto here_list = current();
    for (const std::string& cut : window.cut_cells()) table.cut.push_back(path_of(path) + ": " + cut);
    // Each column's header clicked twice sorts the rows by it one way, then the other, with its
    // mark (the first column's first click turns the first order round); a list without a sort
    // header keeps its order. A last click on the first column's puts the rows back in order.
    if (const auto first = window.list_rows(); !first.empty()) {
      std::vector<std::string> headers;
      window.list_row_cells(first.front(), &headers);
      const bool sorts = window.header_clickable();
      for (int c = 0; c < static_cast<int>(headers.size()); ++c) {
        const std::string up = std::to_string(c) + " up", down = std::to_string(c) + " down";
        window.click_header(c);
        const std::string mark = window.sort_mark();
        const auto once = window.list_column(c);
        window.click_header(c);
        const auto twice = window.list_column(c);
        const bool right = sorts ? (mark == up || mark == down) && window.sort_mark() == (mark == up ? down : up) &&
                                       twice == std::vector<std::string>(once.rbegin(), once.rend())
                                 : mark.empty() && window.list_rows() == first;
        if (!right) table.unsorted.push_back(path_of(path) + ": " + headers[static_cast<size_t>(c)]);
      }
      if (sorts) window.click_header(0);
    }
    zlt::TreeNode* node = browser->tree().find(browser->current());
    std::vector<std::string> subs;
    if (node && platform::com::SUCCEEDED(browser->tree().expand(*node)))
      for (const auto& child : node->children) subs.push_back(child->name);
    const auto rows = window.list_rows();
    bool sheet = false;
    for (const std::string& row : rows) {
      if (!contains(window.menu_of(row), properties)) continue;
      sweep_sheet(path, row);
      sheet = true;
      break;
    }
    if (!sheet && !rows.empty()) table.no_sheet.push_back(path_of(path));
    for (const std::string& sub : subs) {
      if (!contains(rows, sub)) continue;
      path.push_back(sub);
      const size_t modals_before = window.modals().size();
      const auto where_before = current();
      bool opened = false;
      if (!guarded(path_of(path), [&] { opened = window.double_click_list_row(sub); })) {
        path.pop_back();
        continue;
      }
      if (opened && current() != where_before) {
        sweep(path);
        window.press_key("Backspace");
      } else if (window.modals().size() > modals_before) {
        // The row's default command is no Open (an empty slot offers its module wizard).
        table.defaults.push_back(path_of(path) + ": " + window.modals().back());
      } else if (window.menu_of(sub), window.default_entry().empty()) {
        // A double click runs the default command; a row without one (an empty slot offers
        // only its New menu) opens nothing.
        table.defaults.push_back(path_of(path) + ": no default command");
      } else {
        table.not_opened.push_back(path_of(path) + " (default " + window.default_entry() + ")");
      }
      window.forget_answers();
      path.pop_back();
      if (current() != here_list) {
        table.not_opened.push_back("back from " + path_of(path) + " > " + sub + " came to " + window.title());
        window.forget_answers();
        return;
      }
    }
    // Every New, and what it made walked through; a folder where nothing was made deletes one of
    // its rows.
    sweep_no_delete(path);
    bool made_here = false;
    sweep_new(path, &made_here);
    if (!made_here) sweep_delete(path, subs);
  };
  std::vector<std::string> path{systems.front()};
  sweep(path);

  auto print = [](const char* what, const std::vector<std::string>& items) {
    std::printf("| %-28s | %5zu |\n", what, items.size());
    for (const auto& i : items) std::printf("|   %s\n", i.c_str());
  };
  std::printf("\nSweep of release %u.%u%s\n| %-28s | %5s |\n", GetParam().major, GetParam().minor,
              keys ? " by keys" : "", "what", "count");
  std::printf("| %-28s | %5d |\n| %-28s | %5d |\n| %-28s | %5d |\n| %-28s | %5d |\n", "folders opened", table.folders,
              "Properties sheets", table.sheets, "pages shown", table.pages, "OK without change, clean", table.clean_oks);
  std::printf("| %-28s | %5d |\n| %-28s | %5d |\n| %-28s | %5d |\n", "made through New", table.made, "deleted (Yes)",
              table.deleted, "changes applied, cancelled", table.applied);
  std::printf("| %-28s | %5d |\n", "changes typed, cancelled", table.apply_probed);
  print("a change left Übernehmen grey", table.apply_grey);
  print("made: a new row after F5", table.made_list);
  print("deleted: row gone, written", table.deleted_list);
  print("New refused, a box says why", table.news_said);
  print("New greyed", table.news_grey);
  print("New not made, nothing said", table.news_silent);
  print("Delete refused, a box says", table.deletes_said);
  print("Delete not done, nothing said", table.deletes_silent);
  print("folders not opened", table.not_opened);
  print("rows whose default is no Open", table.defaults);
  print("blank pages", table.blank_pages);
  print("cells and texts cut", table.cut);
  print("access letters twice", table.letters);
  print("columns a header click did not sort", table.unsorted);
  print("OK wrote the database", table.writes);
  print("boxes met", table.boxes);
  print("modeless sheets", table.modeless);
  print("folders without a sheet", table.no_sheet);
  print("thrown (place: what)", table.thrown);
  print("families: what became of New", table.families);
  print("changes refused, a box says", table.changes_refused);
  print("faults walking what was made", table.walk_faults);
  print("made, not read by the service", table.unread);
  print("deleted whole: tables as before", table.whole);
  print("deleted, records left", table.leftovers);
  print("New rows unlike after F5", table.new_rows_differ);
  print("Delete offered, not in menu", table.delete_offered);
  // Refusals whose box holds only a bare answer of the service, naming no field.
  std::vector<std::string> unnamed;
  for (const auto* list : {&table.news_said, &table.changes_refused, &table.deletes_said})
    for (const std::string& line : *list)
      if (line.find("Ungültiger Schnittstellenparameter") != std::string::npos ||
          line.find("Objekt nicht vorhanden") != std::string::npos)
        unnamed.push_back(line);
  print("refused, naming no field", unnamed);
  print("refused, a person cannot follow", unfollowable);
  // The families with no New of their own in a folder, walked by a test of their own.
  print("walked in another test",
        {"analogue terminal: walked in DesktopFamilies.AnAnalogueTerminalIsMadeOnItsPortChangedReadBackAndDeleted",
         "DECT fixed part, radio-part port: walked in "
         "DesktopFamilies.AFixedPartAndARadioPartPortChangeReadBackAndAreDeletedInTheirFolders",
         "a trunk group's change: walked in DesktopFamilies.ATrunkGroupTheLineWizardMadeIsChangedReadBackAndDeleted",
         "a network connection: also walked in "
         "DesktopConnectionTest.ANewConnectionOpensTakesAChangeReadsBackAndIsDeleted"});
  EXPECT_GT(table.folders, 20);
  EXPECT_GT(table.sheets, 5);
  EXPECT_TRUE(table.not_opened.empty()) << ::testing::PrintToString(table.not_opened);
  EXPECT_TRUE(table.blank_pages.empty()) << ::testing::PrintToString(table.blank_pages);
  EXPECT_TRUE(table.cut.empty()) << ::testing::PrintToString(table.cut);
  EXPECT_TRUE(table.letters.empty()) << ::testing::PrintToString(table.letters);
  EXPECT_TRUE(table.unfocused.empty()) << ::testing::PrintToString(table.unfocused);
  EXPECT_TRUE(table.unturned.empty()) << ::testing::PrintToString(table.unturned);
  EXPECT_TRUE(table.unsorted.empty()) << ::testing::PrintToString(table.unsorted);
  EXPECT_TRUE(table.writes.empty()) << ::testing::PrintToString(table.writes);
  EXPECT_TRUE(table.boxes.empty()) << ::testing::PrintToString(table.boxes);
  EXPECT_GE(table.made, 9);
  EXPECT_GE(table.deleted, 10);
  // By the mouse every sheet with Apply met takes its change that way.
  if (!keys) EXPECT_GE(table.applied, 5);
  EXPECT_TRUE(table.apply_grey.empty()) << ::testing::PrintToString(table.apply_grey);
  EXPECT_TRUE(table.thrown.empty()) << ::testing::PrintToString(table.thrown);
  EXPECT_TRUE(table.walk_faults.empty()) << ::testing::PrintToString(table.walk_faults);
  EXPECT_TRUE(table.unread.empty()) << ::testing::PrintToString(table.unread);
  EXPECT_TRUE(table.leftovers.empty()) << ::testing::PrintToString(table.leftovers);
  EXPECT_TRUE(table.new_rows_differ.empty()) << ::testing::PrintToString(table.new_rows_differ);
  EXPECT_TRUE(table.delete_offered.empty()) << ::testing::PrintToString(table.delete_offered);
  EXPECT_TRUE(unnamed.empty()) << ::testing::PrintToString(unnamed);
  EXPECT_TRUE(unfollowable.empty()) << ::testing::PrintToString(unfollowable);
  EXPECT_GE(table.whole.size(), 9u);
  EXPECT_TRUE(table.news_silent.empty()) << ::testing::PrintToString(table.news_silent);
  EXPECT_TRUE(table.deletes_silent.empty()) << ::testing::PrintToString(table.deletes_silent);

  if (keys) return;
  // The program ended: what was applied and then cancelled is in its files. The settings as a
  // second program reads them from the database; the catalogue's system as the program started
  // again lists it (its description) and in the catalogue's file.
  running.reset();
  std::vector<std::string> lost;
  for (const auto& a : table.applied_settings)
    if (const auto now = read_family(a.folder); !now || *now != a.records) lost.push_back(a.place);
  EXPECT_TRUE(lost.empty()) << ::testing::PrintToString(lost);
  std::printf("settings applied, read again after the program's end: %zu\n", table.applied_settings.size());
  const std::string picture = picture_of_a_restart();
  EXPECT_NE(picture.find("Angewandt"), std::string::npos) << picture.substr(0, 3000);
  EXPECT_NE(read(tessavo() + "/ZLT/systems.xml").find("<city>Angewandt</city>"), std::string::npos);
  // The options applied are in the user's hive, on disk.
  bool url_kept = false;
  std::error_code error;
  for (const auto& f : std::filesystem::recursive_directory_iterator(home_, error))
    if (f.is_regular_file() && read(f.path().string()).find("http://angewandt.example/") != std::string::npos)
      url_kept = true;
  EXPECT_TRUE(url_kept);
}

INSTANTIATE_TEST_SUITE_P(Releases, DesktopSweepTest,
                         ::testing::Values(Release{6, 2}, Release{4, 0}, Release{6, 2, true}, Release{4, 0, true}),
                         [](const ::testing::TestParamInfo<Release>& info) {
                           return "Release" + std::to_string(info.param.major) + std::to_string(info.param.minor) +
                                  (info.param.keys ? "ByKeys" : "");
                         });

// A system of a release that no service here serves says so in words when it is opened, once,
// and lists nothing.
class DesktopNoServiceTest : public DesktopRunTest {};

TEST_P(DesktopNoServiceTest, OpeningTheSystemSaysThatNoServiceServesItsRelease) {
  DesktopWindow desktop;
  auto& window = desktop.window;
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

// The window in the user's language: the modules are registered under LANG=C.UTF-8 (as a
// machine's set-up runs), the window is then started under a German or French locale. The host's
// menus and toolbar, the tree's root, the registered folder names, the sheet's and the box's
// buttons and the routines' refusals are in that language, and no text the window shows is an
// English text of our tables whose German differs.
namespace {

struct Locale {
  const char* lang;
  // What the window shows in it (the Edit popup, which no folder fills, is not shown).
  std::vector<std::string> popups;
  std::string view_popup, up_one_level, root, properties, del, cancel, yes, new_system;
  std::vector<std::string> sheet_buttons, wizard_buttons, folders;
  std::string hardware, refusal;  // the hardware folder; the routine's refusal to delete frame 1
};

const Locale kGerman{"de_DE.UTF-8",
                     {"Datei", "Ansicht", "Extras", "Hilfe"},
                     "Ansicht", "Eine Ebene höher", "Desktop", "Eigenschaften", "Löschen", "Abbrechen", "Ja",
                     "Neu > Anlage...",
                     {"OK", "Abbrechen", "Übernehmen"}, {"< Zurück", "Weiter >", "Abbrechen"},
                     {"Netzwerk", "Extern", "Gruppen", "Rufnummernplan", "Personensuche"},
                     "Hardware", "Das Löschen von Rahmen 1 ist nicht erlaubt."};
const Locale kFrench{"fr_FR.UTF-8",
                     {"Fichier", "Affichage", "Outils", "Aide"},
                     "Affichage", "Dossier parent", "Bureau", "Propriétés", "Supprimer", "Annuler", "Oui",
                     "Nouveau > Système...",
                     {"OK", "Annuler", "Appliquer"}, {"< Précédent", "Suivant >", "Annuler"},
                     {"Réseau", "Externe", "Groupes", "Plan de numérotation", "Recherche de personnes"},
                     "Matériel", "La suppression du châssis 1 n'est pas autorisée."};

class DesktopLanguageTest : public DesktopRunTest {
 protected:
  void SetUp() override {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
      if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::setenv("LANG", "C.UTF-8", 1);  // the set-up registers in the machine's locale
    DesktopRunTest::SetUp();
  }
  void TearDown() override {
    DesktopRunTest::TearDown();
    ::unsetenv("LANG");
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    platform::set_process_language(std::nullopt);
  }
  // The process starts under `locale`.
  static void start_in(const Locale& locale) {
    ::setenv("LANG", locale.lang, 1);
    platform::set_process_language(std::nullopt);
  }
  std::vector<std::pair<std::string, std::string>> saved_;
};

// Every text the window shows now: title, status, menu bar with its entries, toolbar, tree,
// the list's headers and cells.
std::vector<std::string> texts_of(const zlt::testing::WindowDriver& window) {
  std::vector<std::string> out{window.title(), window.status()};
  for (const std::string& popup : window.menu_bar_popups()) {
    out.push_back(popup);
    for (const std::string& entry : window.menu_bar_entries(popup)) out.push_back(entry);
  }
  for (const std::string& b : window.toolbar_buttons()) out.push_back(b);
  for (const std::string& row : window.tree_rows()) out.push_back(row.substr(row.find_first_not_of(' ')));
  std::vector<std::string> headers;
  for (const std::string& row : window.list_rows())
    for (const std::string& cell : window.list_row_cells(row, &headers)) out.push_back(cell);
  out.insert(out.end(), headers.begin(), headers.end());
  return out;
}

TEST(EnglishTextCheck, FindsOneEnglishTextPutBack) {
  const zlt::testing::EnglishTexts english(SOURCE_DIR);
  EXPECT_GT(english.size(), 1000u);
  // German texts, product names and texts German shares with English are no findings.
  EXPECT_TRUE(english.english_in({"Rufnummernplan", "&Ansicht", "Hardware", "Name", "Offline system"}).empty());
  EXPECT_EQ(english.english_in({"Rufnummernplan", "Numbering plan", "&Up One Level", "Cancel"}),
            (std::vector<std::string>{"Numbering plan", "&Up One Level", "Cancel"}));
  EXPECT_EQ(english.english_in({"Given number leads to over dialling"}).size(), 1u);
}

}  // namespace

TEST_P(DesktopLanguageTest, TheWindowSpeaksTheLanguageOfItsLocale) {
  for (const Locale* locale : {&kGerman, &kFrench}) {
    SCOPED_TRACE(locale->lang);
    const zlt::testing::EnglishTexts english(SOURCE_DIR, std::string(locale->lang, 2));
    start_in(*locale);
    zlt::testing::RootWindow root;
    auto& window = root.window;
    std::vector<std::string> shown = texts_of(window);  // everything the test sees, checked at the end
    const auto popups = window.menu_bar_popups();
    EXPECT_EQ(popups, locale->popups);
    EXPECT_TRUE(contains(window.menu_bar_entries(locale->view_popup), locale->up_one_level))
        << ::testing::PrintToString(window.menu_bar_entries(locale->view_popup));
    ASSERT_FALSE(window.tree_rows().empty());
    EXPECT_EQ(window.tree_rows().front(), locale->root);

    // The system's properties: the sheet's buttons; the new system's wizard: its buttons.
    auto buttons_of_next_modal = [&](const std::string& row, const std::string& entry) {
      const size_t before = window.modal_buttons().size();
      window.answer_modal(locale->cancel);
      EXPECT_TRUE(window.context_menu(row, entry)) << entry << " in " << ::testing::PrintToString(window.last_menu());
      return window.modal_buttons().size() > before ? window.modal_buttons()[before] : std::vector<std::string>{};
    };
    const auto sheet = buttons_of_next_modal("Offline system", locale->properties);
    for (const std::string& b : locale->sheet_buttons)
      EXPECT_TRUE(contains(sheet, b)) << b << " in " << ::testing::PrintToString(sheet);
    const auto wizard = buttons_of_next_modal("", locale->new_system);
    for (const std::string& b : locale->wizard_buttons)
      EXPECT_TRUE(contains(wizard, b)) << b << " in " << ::testing::PrintToString(wizard);

    // The registered folders of the system, with their descriptions, and the host's toolbar.
    ASSERT_TRUE(window.double_click_list_row("Offline system"));
    const auto folders = window.list_rows();
    for (const std::string& f : locale->folders)
      EXPECT_TRUE(contains(folders, f)) << f << " in " << ::testing::PrintToString(folders);
    EXPECT_TRUE(contains(window.toolbar_buttons(), locale->properties)) << ::testing::PrintToString(window.toolbar_buttons());
    const auto here = texts_of(window);
    shown.insert(shown.end(), here.begin(), here.end());

    // Deleting frame 1: the question's buttons, then the routine's refusal in the box.
    ASSERT_TRUE(window.double_click_list_row(locale->hardware));
    ASSERT_EQ(window.list_rows().size(), 1u);
    window.answer_modal(locale->yes);
    window.answer_modal("OK");
    const size_t before = window.modals().size();
    ASSERT_TRUE(window.context_menu(window.list_rows()[0], locale->del));
    ASSERT_EQ(window.modals().size(), before + 2) << ::testing::PrintToString(window.modals());
    EXPECT_TRUE(contains(window.modal_buttons()[before], locale->yes));
    const std::string refusal = window.modals()[before + 1];
    EXPECT_NE(refusal.find(locale->refusal), std::string::npos) << refusal;
    // The routine's words alone: the class that answered is no word for the person.
    EXPECT_EQ(refusal.find("TelvoOffline"), std::string::npos) << refusal;
    for (const std::string& m : window.modals()) {
      const size_t colon = m.find(": ");
      shown.push_back(m.substr(0, colon));
      if (colon != std::string::npos) shown.push_back(m.substr(colon + 2));
    }
    for (const auto& b : window.modal_buttons()) shown.insert(shown.end(), b.begin(), b.end());

    const auto left = english.english_in(shown);
    EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
    EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  }
}

INSTANTIATE_TEST_SUITE_P(Release62, DesktopLanguageTest, ::testing::Values(Release{6, 2}),
                         [](const ::testing::TestParamInfo<Release>&) { return std::string("Release62"); });

// The early releases as a user meets them on an offline system: the folders their service
// classes serve through the older calls open without a box (Hardware's frames, PIN code,
// wake-up), each folder a release does not offer says so in one box naming the release, and the
// folders of a newer service interface are not listed (6.2 lists them), as the README lists
// them. One set-up; the catalogue's system turned into each release.
class DesktopEarlyReleaseTest : public DesktopRunTest {};

TEST_P(DesktopEarlyReleaseTest, FoldersTheReleasesLackSayItInWords) {
  struct Folder {
    std::vector<std::string> path;
    bool offered;
  };
  std::string was = "<major>2</major><minor>1</minor>";
  struct Unlisted {
    std::string parent, name;
    std::string releases;  // those that do not list it
  };
  const Unlisted unlisted[] = {
      {"", "Active features", "2.1 1.0 1.2"},
      {"", "Paging", "1.0 1.2"},
      {"Groups", "Parallel hunt group", "2.1 1.0 1.2"},
      {"Network", "External SIP", "2.1"},
      {"Network", "Internal SIP", "2.1"},
      {"Groups", "Multiple", "1.0 1.2"},
      {"Groups", "Tenant/division separation", "1.0 1.2"},
      {"Groups", "Pick-up groups", "1.0"},
      {"System features", "Attendant terminals (VTels)", "1.0 1.2"},
      {"System features", "Adjustable times", "1.0"},
      {"System features", "Procedures", "1.0"},
  };
  for (const Release r : {Release{6, 2}, Release{2, 1}, Release{1, 0}, Release{1, 2}}) {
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

    zlt::testing::RootWindow root;
    auto& [app, frames, browser, window] = root;
    ASSERT_TRUE(window.double_click_list_row("Offline system"));
    const auto features = window.list_rows();
    // The folders of a newer interface are not listed at all, as the README names them; release
    // 6.2 lists each of them.
    for (const auto& [parent, name, releases] : unlisted) {
      if (!parent.empty() && !contains(features, parent)) continue;  // 1.x: no network folder
      const bool listed = releases.find(release) == std::string::npos;
      if (!parent.empty()) ASSERT_TRUE(window.double_click_list_row(parent)) << parent;
      EXPECT_EQ(contains(window.list_rows(), name), listed) << parent << " > " << name;
      if (!parent.empty()) window.press_key("Backspace");
      ASSERT_EQ(window.title(), "My PABX systems - Offline system") << name;
    }
    if (r.major == 6) continue;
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


// Objects a person makes on a new system of release 6.2, in German, each read back through the
// service in a session of the test's own.
class DesktopObjectsTest : public DesktopRunTest {
 protected:
  // Goes through a wizard as a person does: on each page `fill` types what the page asks for,
  // then Next, up to Finish. Whether Finish closed it.
  static bool finish_wizard(ModalWindow& w, const std::function<void(ModalWindow&)>& fill) {
    for (int page = 0; page < 10 && w.open(); ++page) {
      fill(w);
      if (w.sheet_button_enabled("finish")) {
        w.press_sheet("finish");
        return !w.open();
      }
      if (!w.press_sheet("next")) return false;
    }
    return false;
  }
  static std::string text(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }
  static uint32_t id_value(const vs_id_t& id) {
    uint32_t v;
    std::memcpy(&v, id.id, 4);
    return v;
  }
  // The group "Buero" and, as the Internes SIP folder makes them, a SIP user "konto<number>" of
  // it for each number; their ids (none when one could not be made).
  static std::vector<vs_id_t> make_sip_users(telvo::ITelvo15* server, const std::vector<std::string>& numbers) {
    namespace com = platform::com;
    vs_sipusergroupinfo_t* proposal = nullptr;
    if (server->sipusergroupinfo_default(&proposal) != S_OK) return {};
    vs_sipusergroupinfo_t g = *proposal;
    com::CoTaskMemFree(proposal);
    std::snprintf(g.name.tlnname, sizeof g.name.tlnname, "Buero");
    std::snprintf(g.domain.domainname, sizeof g.domain.domainname, "sip.example");
    vs_sipusergroupinfo_t* group = nullptr;
    if (server->sipusergroup_create(&g, &group) != S_OK) return {};
    const vs_id_t gid = group->id;
    com::CoTaskMemFree(group);
    std::vector<vs_id_t> users;
    for (const std::string& number : numbers) {
      vs_sipuserinfo_t* d = nullptr;
      if (server->sipuserinfo_default(&d) != S_OK) return {};
      vs_sipuserinfo_t u = *d;
      com::CoTaskMemFree(d);
      u.usergroupid = gid;
      std::memset(u.rnr.tlnrnr, 0, sizeof u.rnr.tlnrnr);
      std::memcpy(u.rnr.tlnrnr, number.data(), std::min(number.size(), sizeof u.rnr.tlnrnr));
      std::snprintf(u.sipid.name, sizeof u.sipid.name, "konto%s", number.c_str());
      std::snprintf(u.username.name, sizeof u.username.name, "konto%s", number.c_str());
      std::snprintf(u.password.name, sizeof u.password.name, "geheim1");
      vs_sipuserinfo_t* made = nullptr;
      if (server->sipuser_create(&u, &made) != S_OK) return {};
      users.push_back(made->id);
      com::CoTaskMemFree(made);
    }
    return users;
  }
  // A SIP telephone of `type` named `name` with `user` (null: none) on its first line, as the
  // service stored it (all zero when it could not be made).
  static vs_iphwinfo4_t make_sip_phone(telvo::ITelvo15* server, int type, const char* name, const vs_id_t& user) {
    vs_iphwinfo4_t* proposal = nullptr;
    if (server->iphwinfo4_default(static_cast<vs_iphwtyp_t>(type), nullptr, &proposal) != S_OK) return {};
    vs_iphwinfo4_t p = *proposal;
    platform::com::CoTaskMemFree(proposal);
    std::snprintf(p.name.iphwname, sizeof p.name.iphwname, "%s", name);
    p.lines[0].sipuserid = user;
    vs_iphwinfo4_t* made = nullptr;
    if (server->iphw_create4(&p, &made) != S_OK) return {};
    const vs_iphwinfo4_t stored = *made;
    platform::com::CoTaskMemFree(made);
    return stored;
  }
  // The value of the field `name` of the current page ("" when there is none).
  static std::string value_of(ModalWindow& w, const std::string& name) {
    for (const auto& f : w.fields())
      if (f.name == name) return f.value;
    return "";
  }
};

TEST_P(DesktopObjectsTest, TheSipUserWizardAsksForAGroupFirstAndMakesTheAccountOnceThereIsOne) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  DesktopWindow desktop;
  auto& window = desktop.window;
  for (const char* step : {"Offline system", "Netzwerk", "Internes SIP", "SIP-Benutzerkonten"})
    ASSERT_TRUE(window.double_click_list_row(step)) << step;
  // A new system has no group: Next on the first page says so and the wizard stays there.
  std::string box;
  int page = -1;
  window.handle_modal([&](ModalWindow& w) {
    window.handle_modal([&](ModalWindow& b) {
      box = b.box_text();
      b.press("OK");
    });
    w.press_sheet("next");
    page = w.current_page();
    w.press_sheet("cancel");
  });
  ASSERT_TRUE(window.context_menu("", "Neu..."));
  EXPECT_NE(box.find("Legen Sie zuerst eine SIP-Benutzerkontengruppe an"), std::string::npos) << box;
  EXPECT_EQ(page, 0);
  EXPECT_TRUE(window.list_rows().empty());

  // The group, with its wizard's proposals and a name.
  window.press_key("Backspace");
  ASSERT_TRUE(window.double_click_list_row("SIP-Benutzerkontengruppe"));
  bool made = false;
  window.handle_modal([&](ModalWindow& w) {
    made = finish_wizard(w, [](ModalWindow& p) {
      p.type_field("Name der SIP-Benutzerkontengruppe:", "Buero");
      p.type_field("Name der SIP-Domäne:", "sip.example");
      p.choose_empty_combo();
    });
  });
  ASSERT_TRUE(window.context_menu("", "Neu..."));
  ASSERT_TRUE(made) << ::testing::PrintToString(window.unexpected());

  // Now the account: its number, the SIP id and user name that follow it, a password.
  window.press_key("Backspace");
  ASSERT_TRUE(window.double_click_list_row("SIP-Benutzerkonten"));
  made = false;
  window.handle_modal([&](ModalWindow& w) {
    made = finish_wizard(w, [](ModalWindow& p) {
      p.type_field("Rufnummer:", "4711");
      p.type_field("Kennwort:", "geheim1");
      p.type_field("Kennwort wiederholen:", "geheim1");
    });
  });
  ASSERT_TRUE(window.context_menu("", "Neu..."));
  EXPECT_TRUE(made) << ::testing::PrintToString(window.unexpected());
  window.press_key("F5");
  EXPECT_EQ(window.list_rows().size(), 1u) << ::testing::PrintToString(window.list_rows());

  std::vector<vs_sipuserinfo_t> users;
  zlt::testing::in_release62_session<telvo::ITelvo11>(database_, [&](telvo::ITelvo11* server) {
    vs_sipusersearchfilter_t all{1, {}};
    vs_cookie_t* cookie = nullptr;
    ASSERT_EQ(server->sipusersearch_begin(&all, &cookie), S_OK);
    vs_sipusersearchinfolistinfo_t* batch = nullptr;
    ASSERT_EQ(server->sipusersearch_next(cookie, 10, &batch), S_OK);
    const vs_sipuserinfolist_t& list = batch->sipuserinfolist;
    users.assign(list.vs_sipuserinfolist_t_val, list.vs_sipuserinfolist_t_val + list.vs_sipuserinfolist_t_len);
    server->sipusersearch_end(&batch->cookie);
    platform::com::CoTaskMemFree(list.vs_sipuserinfolist_t_val);
    platform::com::CoTaskMemFree(batch->cookie.cookie.cookie_val);
    platform::com::CoTaskMemFree(batch);
    platform::com::CoTaskMemFree(cookie->cookie.cookie_val);
    platform::com::CoTaskMemFree(cookie);
  });
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(text(users[0].rnr.tlnrnr, 4), "4711");
  EXPECT_EQ(text(users[0].sipid.name, 32), "4711");
  EXPECT_EQ(text(users[0].username.name, 32), "4711");
  EXPECT_EQ(text(users[0].usergroupname.tlnname, 16), "Buero");
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// The SIP tie-line wizard (Netzwerk > SIP extern, Neu > SIP-Querverbindung) with a domain, a
// proxy and a seizure code of one's own in place of the proposed one: the backward seizure code
// follows it and the tie line is made, listed and read back through the service. A backward
// seizure code that is no access code of the new line is refused at Finish by a box that names
// the field; the wizard stays and Cancel makes nothing.
TEST_P(DesktopObjectsTest, TheSipTieLineWizardMakesItsLineFromCodesOfItsOwnAndNamesARefusedOne) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  DesktopWindow desktop;
  auto& window = desktop.window;
  for (const char* step : {"Offline system", "Netzwerk", "SIP extern"})
    ASSERT_TRUE(window.double_click_list_row(step)) << step;
  // Types the wizard's values on whichever page asks for them.
  auto fill = [](const std::string& name, const std::string& code, const std::string& back) {
    return [=](ModalWindow& p) {
      if (p.type_field("Name:", name)) {
        EXPECT_TRUE(p.type_field("Domäne:", "b.example"));
        EXPECT_TRUE(p.type_field("Proxyserver:", "10.0.0.9"));
      }
      if (p.type_field("Belegungskennzahl:", code)) {
        if (!back.empty()) EXPECT_TRUE(p.type_field("Rückbelegungskennzahl:", back));
        EXPECT_EQ(value_of(p, "Rückbelegungskennzahl:"), back.empty() ? code : back);
      }
    };
  };
  bool made = false;
  window.handle_modal([&](ModalWindow& w) { made = finish_wizard(w, fill("Zentrale B", "85", "")); });
  ASSERT_TRUE(window.context_menu("", "Neu > SIP-Querverbindung"))
      << ::testing::PrintToString(window.last_menu());
  ASSERT_TRUE(made) << ::testing::PrintToString(window.unexpected()) << ::testing::PrintToString(window.modals());
  const std::vector<std::string> cells = window.list_row_cells("Zentrale B");
  EXPECT_TRUE(contains(cells, "85")) << ::testing::PrintToString(cells);

  // A backward seizure code of its own that no access code of the line is.
  std::string box;
  bool stayed = false;
  window.handle_modal([&](ModalWindow& w) {
    const auto typed = fill("Zentrale C", "87", "88");
    for (int page = 0; page < 10 && w.open() && !w.sheet_button_enabled("finish"); ++page) {
      typed(w);
      if (!w.press_sheet("next")) break;
    }
    window.handle_modal([&](ModalWindow& b) {
      box = b.box_text();
      b.press("OK");
    });
    w.press_sheet("finish");
    stayed = w.open();
    w.press_sheet("cancel");
  });
  ASSERT_TRUE(window.context_menu("", "Neu > SIP-Querverbindung"));
  EXPECT_TRUE(stayed);
  EXPECT_NE(box.find("(Rückbelegungskennzahl)"), std::string::npos) << box;
  window.press_key("F5");
  EXPECT_EQ(window.list_rows(), std::vector<std::string>{"Zentrale B"});

  std::vector<vs_sipproviderinfo_t> providers;
  zlt::testing::in_release62_session<telvo::ITelvo10>(database_, [&](telvo::ITelvo10* server) {
    vs_sipprovidersearchfilter_t all{VS_SIPPROVIDERSEARCH_ALL, {}};
    vs_cookie_t* cookie = nullptr;
    ASSERT_EQ(server->sipprovidersearch_begin(&all, &cookie), S_OK);
    vs_sipprovidersearchinfolistinfo_t* batch = nullptr;
    ASSERT_EQ(server->sipprovidersearch_next(cookie, 10, &batch), S_OK);
    const vs_sipproviderinfolist_t& list = batch->sipproviderinfolist;
    providers.assign(list.vs_sipproviderinfolist_t_val, list.vs_sipproviderinfolist_t_val + list.vs_sipproviderinfolist_t_len);
    server->sipprovidersearch_end(&batch->cookie);
    platform::com::CoTaskMemFree(list.vs_sipproviderinfolist_t_val);
    platform::com::CoTaskMemFree(batch->cookie.cookie.cookie_val);
    platform::com::CoTaskMemFree(batch);
    platform::com::CoTaskMemFree(cookie->cookie.cookie_val);
    platform::com::CoTaskMemFree(cookie);
  });
  ASSERT_EQ(providers.size(), 1u);
  const vs_sipproviderinfo_t& p = providers[0];
  EXPECT_EQ(text(p.name.sipprovidername, 32), "Zentrale B");
  EXPECT_EQ(text(p.domain.domainname, 32), "b.example");
  EXPECT_EQ(text(p.proxyserver.servername, 32), "10.0.0.9");
  ASSERT_EQ(p.anzbelkz, 1u);
  ASSERT_EQ(p.anzrbelkz, 1u);
  EXPECT_EQ(text(p.arrbelkz[0].tlnrnr, 4), "85");
  EXPECT_EQ(text(p.arrrbelkz[0].tlnrnr, 4), "85");
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// A new SIP telephone on the offline system with two free SIP users and one that another
// telephone's line has: the wizard's Lines page (reached by Next, as a person does) has its rows
// enabled and offers the two free users, not the taken one; the telephone made with one of them
// reads back through the service with that user on its first line.
TEST_P(DesktopObjectsTest, TheSipTelephoneWizardOffersTheFreeSipUsersAndMakesThePhoneWithItsLine) {
  namespace com = platform::com;
  std::vector<uint32_t> users;
  zlt::testing::in_release62_session<telvo::ITelvo15>(database_, [&](telvo::ITelvo15* server) {
    for (const vs_id_t& id : make_sip_users(server, {"661", "662", "663"})) users.push_back(id_value(id));
    ASSERT_EQ(users.size(), 3u);
    // The third user is on the line of a telephone the system has.
    vs_id_t third{};
    std::memcpy(third.id, &users[2], 4);
    ASSERT_NE(id_value(make_sip_phone(server, 40, "Empfang", third).iphwid), 0u);
  });
  ASSERT_EQ(users.size(), 3u);

  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  DesktopWindow desktop;
  auto& window = desktop.window;
  for (const char* step : {"Offline system", "Netzwerk", "IP-Hardware"}) ASSERT_TRUE(window.double_click_list_row(step)) << step;
  bool first_free = false, second_free = false, taken_offered = true, made = false;
  std::vector<ModalWindow::Field> lines;
  window.handle_modal([&](ModalWindow& w) {
    ASSERT_TRUE(w.press_sheet("next"));  // the welcome page
    EXPECT_TRUE(w.choose_combo_entry("Corvinal 4142i")) << ::testing::PrintToString(w.page_lines());
    ASSERT_TRUE(w.press_sheet("next"));
    EXPECT_TRUE(w.type_field("Name:", "Flur")) << ::testing::PrintToString(w.page_lines());
    ASSERT_TRUE(w.press_sheet("next"));
    lines = w.fields();
    second_free = w.choose_combo_entry("662, konto662");
    taken_offered = w.choose_combo_entry("663, konto663");
    first_free = w.choose_combo_entry("661, konto661");
    ASSERT_TRUE(w.press_sheet("next"));
    w.press_sheet("finish");
    made = !w.open();
    if (w.open()) w.press_sheet("cancel");
  });
  ASSERT_TRUE(window.context_menu("", "Neu > SIP-Telefon...")) << ::testing::PrintToString(window.last_menu());
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines[0].enabled) << "the first line's row: " << lines[0].name;
  EXPECT_TRUE(second_free && first_free) << "the free users offered";
  EXPECT_FALSE(taken_offered) << "the user on another telephone's line offered";
  ASSERT_TRUE(made) << "Finish made the telephone";

  std::vector<vs_iphwinfo4_t> phones;
  zlt::testing::in_release62_session<telvo::ITelvo15>(database_, [&](telvo::ITelvo15* server) {
    vs_iphwsearchfilter2_t all{0, 0, vs_id_t{}};
    vs_cookie_t* cookie = nullptr;
    ASSERT_EQ(server->iphwsearch_begin2(&all, &cookie), S_OK);
    vs_iphwsearchinfo4listinfo_t* batch = nullptr;
    ASSERT_EQ(server->iphwsearch_next4(cookie, 10, &batch), S_OK);
    const vs_iphwinfo4list_t& list = batch->iphwinfo4list;
    phones.assign(list.vs_iphwinfo4list_t_val, list.vs_iphwinfo4list_t_val + list.vs_iphwinfo4list_t_len);
    com::CoTaskMemFree(list.vs_iphwinfo4list_t_val);
    com::CoTaskMemFree(batch->cookie.cookie.cookie_val);
    com::CoTaskMemFree(batch);
    com::CoTaskMemFree(cookie->cookie.cookie_val);
    com::CoTaskMemFree(cookie);
  });
  const vs_iphwinfo4_t* flur = nullptr;
  for (const auto& p : phones)
    if (text(p.name.iphwname, sizeof p.name.iphwname) == "Flur") flur = &p;
  ASSERT_NE(flur, nullptr) << phones.size() << " telephones";
  EXPECT_EQ(id_value(flur->lines[0].sipuserid), users[0]) << "the user chosen last for the first line";
  EXPECT_EQ(id_value(flur->lines[1].sipuserid), 0u);
}

// Open (the double click) on a SIP telephone whose first line's SIP user (661, made as the
// Internes SIP folder makes one) has a user of the web configurator with its number: the offline
// system's web configurator is started and the stand-in browser of `FRV_BROWSER` is handed the
// telephone's page, which that web configurator answers, after the user's login, with the
// telephone's overview: its model, its first line's number and the user's name.
TEST_P(DesktopObjectsTest, ASipTelephonesOpenHandsTheBrowserItsPageInTheWebConfigurator) {
  uint32_t phone = 0;
  zlt::testing::in_release62_session<telvo::ITelvo15>(database_, [&](telvo::ITelvo15* server) {
    const std::vector<vs_id_t> user = make_sip_users(server, {"661"});
    ASSERT_EQ(user.size(), 1u);
    phone = id_value(make_sip_phone(server, 40, "Flur", user[0]).iphwid);
  });
  ASSERT_NE(phone, 0u);
  // The web configurator's user with the number, made through its routines.
  const std::string uid = zlt::testing::seed_web_user(database_, "technik", "Tech-pw-661", "661");
  ASSERT_FALSE(uid.empty());
  const zlt::testing::StandInBrowser browser(home_);
  // The web configurator started by Open counts from a port of the test's own, on which another
  // program listens: it takes a later one (the next free one 10 apart), and the browser is sent
  // there.
  const int first = webconfig_testing::free_port();
  const int other = webconfig_testing::listen_on(first);
  ASSERT_GE(other, 0);
  frvtools::testing::reset_web_servers(first);
  struct End {
    int other;
    ~End() {
      frvtools::testing::reset_web_servers();
      ::close(other);
    }
  } end{other};

  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  DesktopWindow desktop;
  auto& window = desktop.window;
  for (const char* step : {"Offline system", "Netzwerk", "IP-Hardware"}) ASSERT_TRUE(window.double_click_list_row(step)) << step;
  ASSERT_TRUE(window.double_click_list_row("Corvinal 4120i")) << ::testing::PrintToString(window.list_rows());
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  const std::string address = browser.first_address();
  const std::string page = "/um/users/deepeg.html?userid=" + uid + "&sipphid=" + std::to_string(phone);
  ASSERT_EQ(address.rfind("http://127.0.0.1:", 0), 0u) << address;
  const int port = std::atoi(address.c_str() + std::strlen("http://127.0.0.1:"));
  EXPECT_GT(port, first) << "the browser was sent to the other program's port";
  EXPECT_EQ((port - first) % 10, 0) << address;
  ASSERT_EQ(address, "http://127.0.0.1:" + std::to_string(port) + page);

  zlt::testing::WebClient web(port);
  ASSERT_TRUE(web.log_in("technik", "Tech-pw-661", std::chrono::seconds(30))) << "the started web configurator";
  const auto frames = web.get(page);
  ASSERT_EQ(frames.status, 200) << frames.headers;
  const std::string overview = "/um/users/egview.html?sipphid=" + std::to_string(phone) + "&userid=" + uid + "&Item=1";
  std::string in_frame = overview;
  for (size_t at = 0; (at = in_frame.find('&', at)) != std::string::npos; at += 5) in_frame.replace(at, 1, "&amp;");
  ASSERT_NE(frames.body.find("SRC='" + in_frame), std::string::npos) << frames.body;
  const auto shown = web.get(overview);
  ASSERT_EQ(shown.status, 200) << shown.headers;
  for (const char* text : {"Corvinal 4120i", "661", "technik", "L1:"})
    EXPECT_NE(shown.body.find(text), std::string::npos) << text << ": " << shown.body;
}

// Open (the double click) on SIP telephones whose page the web configurator cannot show: one
// without a SIP user on its first line, one whose first line's user (661) no user of the web
// configurator has. Each time a box says why in German and no browser is started (the stand-in
// browser of `FRV_BROWSER` records each address it is given). The second telephone's sheet,
// its Lines page looked at and OK pressed without a change, leaves the telephone as it was.
TEST_P(DesktopObjectsTest, ASipTelephoneWithoutAPageSaysWhyAndItsSheetWithoutAChangeWritesNothing) {
  namespace com = platform::com;
  vs_iphwinfo4_t hall{};
  zlt::testing::in_release62_session<telvo::ITelvo15>(database_, [&](telvo::ITelvo15* server) {
    const std::vector<vs_id_t> user = make_sip_users(server, {"661"});
    ASSERT_EQ(user.size(), 1u);
    // Of two types, so that their rows read apart.
    ASSERT_NE(id_value(make_sip_phone(server, 40, "Empfang", vs_id_t{}).iphwid), 0u);
    hall = make_sip_phone(server, 37, "Flur", user[0]);
    ASSERT_NE(id_value(hall.iphwid), 0u);
  });
  const zlt::testing::StandInBrowser browser(home_);

  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  DesktopWindow desktop;
  auto& window = desktop.window;
  for (const char* step : {"Offline system", "Netzwerk", "IP-Hardware"}) ASSERT_TRUE(window.double_click_list_row(step)) << step;
  const std::vector<std::string> rows = window.list_rows();
  ASSERT_EQ(rows.size(), 2u) << ::testing::PrintToString(rows);
  const std::string empfang = "Corvinal 4120i", flur = rows[0] == empfang ? rows[1] : rows[0];
  const std::string no_user = zlt::testing::box_of_double_click(window, empfang);
  EXPECT_NE(no_user.find("Das SIP-Telefon Empfang hat auf seiner ersten Leitung keinen SIP-Benutzer"), std::string::npos)
      << no_user;
  const std::string no_web_user = zlt::testing::box_of_double_click(window, flur);
  EXPECT_NE(no_web_user.find("Kein Benutzer der Web-Konfiguration hat die Rufnummer 661"), std::string::npos)
      << no_web_user;
  EXPECT_EQ(browser.addresses(), "") << "no page, no browser";

  std::string line;
  window.handle_modal([&](ModalWindow& w) {
    const auto pages = w.pages();
    const auto lines = std::find(pages.begin(), pages.end(), "Leitungen");
    ASSERT_NE(lines, pages.end()) << ::testing::PrintToString(pages);
    ASSERT_TRUE(w.select_page(static_cast<int>(lines - pages.begin())));
    for (const auto& f : w.fields())
      if (line.empty() && f.value.find("661") != std::string::npos) line = f.value;
    w.press_sheet("ok");
    if (w.open()) w.press_sheet("cancel");
  });
  ASSERT_TRUE(window.context_menu(flur, "Eigenschaften")) << ::testing::PrintToString(window.last_menu());
  EXPECT_EQ(line, "661, konto661") << "the first line shows its user";
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  vs_iphwinfo4_t back{};
  zlt::testing::in_release62_session<telvo::ITelvo15>(database_, [&](telvo::ITelvo15* server) {
    vs_iphwinfo4_t* read = nullptr;
    ASSERT_EQ(server->iphwinfo4_get(hall.iphwid, &read), S_OK);
    back = *read;
    com::CoTaskMemFree(read);
  });
  EXPECT_EQ(id_value(back.lines[0].sipuserid), id_value(hall.lines[0].sipuserid));
  EXPECT_EQ(std::memcmp(&back, &hall, sizeof back), 0) << "OK without a change wrote nothing";
}

// An internal entry to a number no subscriber has: the box says that the internal entry is
// missing (not that the book cannot be written), the sheet stays with what was typed, and the
// book holds nothing.
TEST_P(DesktopObjectsTest, AnInternalBookEntryToANumberOfNoSubscriberIsRefusedWithThatReason) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  DesktopWindow desktop;
  auto& window = desktop.window;
  ASSERT_TRUE(window.double_click_list_row("Offline system"));
  ASSERT_TRUE(window.double_click_list_row("Telefonbuch, Kurzwahl"));
  std::string box, kept;
  window.handle_modal([&](ModalWindow& w) {
    EXPECT_TRUE(w.type_field("Name:", "Kantine"));
    EXPECT_TRUE(w.type_field("Zielrufnummer:", "4711"));
    EXPECT_TRUE(w.choose_empty_combo());  // the type: the list's first, internal
    EXPECT_EQ(value_of(w, "Typ:"), "Intern");
    window.handle_modal([&](ModalWindow& b) {
      box = b.box_text();
      b.press("OK");
    });
    w.press_sheet("ok");
    kept = w.open() ? value_of(w, "Name:") : "closed";
    w.press_sheet("cancel");
  });
  ASSERT_TRUE(window.context_menu("", "Neu..."));
  EXPECT_NE(box.find("interner Eintrag oder Eintrag für Amtsleitung / Bündel ist nicht vorhanden"), std::string::npos)
      << box;
  EXPECT_EQ(box.find("nicht beschreibbar"), std::string::npos) << box;
  EXPECT_EQ(kept, "Kantine");
  zlt::testing::in_release62_session<telvo::ITelvo8>(database_, [&](telvo::ITelvo8* server) {
    vs_tbesearchbyrnr_arg_t q{};
    q.tbecount = 1;
    std::memcpy(q.tbedialnr.tbedialnr, "4711", 4);
    vs_tbernrlist_t* found = nullptr;
    server->tbesearchbyrnr(&q, &found);
    EXPECT_TRUE(!found || found->tbernrlistcount == 0 || text(found->tbernr[0].tbename.tbename, 16) != "Kantine");
    platform::com::CoTaskMemFree(found);
  });
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// An IP device of type "Extern", made in the desktop's own dialog: a double click on its row
// opens its sheet with its type, and a changed name reads back through the service.
TEST_P(DesktopObjectsTest, AnExternalIpDeviceOpensWithItsTypeAndItsChangeReadsBack) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  DesktopWindow desktop;
  auto& window = desktop.window;
  for (const char* step : {"Offline system", "Netzwerk", "IP-Hardware"}) ASSERT_TRUE(window.double_click_list_row(step)) << step;
  const auto before = window.list_rows();
  window.handle_modal([&](ModalWindow& w) {
    EXPECT_EQ(value_of(w, "Typ:"), "Extern");
    EXPECT_TRUE(w.type_field("Name:", "Drucker"));
    ASSERT_TRUE(w.select_page(1));
    EXPECT_TRUE(w.type_field("MAC-Adresse:", "00-11-22-33-44-55"));
    w.press_sheet("ok");
    if (w.open()) w.press_sheet("cancel");
  });
  ASSERT_TRUE(window.context_menu("", "Neu > Andere Hardware..."));
  ASSERT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  window.press_key("F5");
  std::string row;
  for (const std::string& r : window.list_rows())
    if (!contains(before, r)) row = r;
  ASSERT_FALSE(row.empty()) << ::testing::PrintToString(window.list_rows());

  std::string type, name;
  bool open = false;
  window.handle_modal([&](ModalWindow& w) {
    open = true;
    for (const auto& f : w.fields())
      if (f.value == "Extern") type = f.value;  // the type's list (the ID beside it shows for new ones only)
    name = value_of(w, "Name:");
    EXPECT_TRUE(w.type_field("Name:", "Drucker 2"));
    w.press_sheet("ok");
    if (w.open()) w.press_sheet("cancel");
  });
  ASSERT_TRUE(window.double_click_list_row(row));
  EXPECT_TRUE(open) << "a double click opens its sheet";
  EXPECT_EQ(type, "Extern");
  EXPECT_EQ(name, "Drucker");
  std::vector<vs_iphwinfo3_t> devices;
  zlt::testing::in_release62_session<telvo::ITelvo8>(database_, [&](telvo::ITelvo8* server) {
    vs_iphwsearchfilter_t all = VS_IPHWSEARCHMASK_ALL;
    vs_cookie_t* cookie = nullptr;
    ASSERT_EQ(server->iphwsearch_begin(&all, &cookie), S_OK);
    vs_iphwsearch_next3_arg_t next{*cookie, 10};
    vs_iphwsearchinfo3listinfo_t* batch = nullptr;
    ASSERT_EQ(server->iphwsearch_next3(&next, &batch), S_OK);
    const vs_iphwinfo3list_t& list = batch->iphwinfo3list;
    for (u_int i = 0; i < list.vs_iphwinfo3list_t_len; ++i)
      if (list.vs_iphwinfo3list_t_val[i].voipinfo.hwtyp == VS_IPHWTYP_EXTERN) devices.push_back(list.vs_iphwinfo3list_t_val[i]);
    platform::com::CoTaskMemFree(list.vs_iphwinfo3list_t_val);
    platform::com::CoTaskMemFree(batch->cookie.cookie.cookie_val);
    platform::com::CoTaskMemFree(batch);
    platform::com::CoTaskMemFree(cookie->cookie.cookie_val);
    platform::com::CoTaskMemFree(cookie);
  });
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(text(devices[0].name.iphwname, sizeof devices[0].name.iphwname), "Drucker 2");
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

INSTANTIATE_TEST_SUITE_P(Release62, DesktopObjectsTest, ::testing::Values(Release{6, 2}),
                         [](const ::testing::TestParamInfo<Release>&) { return std::string("Release62"); });

// The wizards and a sheet of a system of release 6.2, in German, by keys alone: Qt's own key
// events where the focus is, as a person without a mouse uses them.
class DesktopKeysTest : public DesktopRunTest {
 protected:
  // Goes through a wizard by keys: on each page `on_page` may type or press keys first, then
  // Enter. The pages it went through, or minus the page where Enter left the wizard on it. The
  // access letters a page shows more than once are kept in `letters`.
  int by_keys(ModalWindow& w, const std::function<void(ModalWindow&)>& on_page = {}) {
    for (int page = 1; page <= 12; ++page) {
      for (const std::string& l : w.repeated_access_letters())
        letters.push_back(w.title() + " page " + std::to_string(page) + ": " + l);
      if (on_page) on_page(w);
      const int at = w.current_page();
      w.press_key("Return");
      if (!w.open()) return page;
      if (w.current_page() == at) return -page;
    }
    return 0;
  }
  // Goes by Tab to each field of the page that `values` names and types its value there; the
  // focus stays in the last one typed into.
  static void fill_by_keys(ModalWindow& w, const std::map<std::string, std::string>& values) {
    for (const auto& f : w.fields())
      if (const auto at = values.find(f.name); at != values.end() && w.tab_to(f.name)) w.type_keys(at->second);
  }
  std::vector<std::string> letters;
};

// The new-system wizard: the name typed goes into its first field, Alt+W goes on as "Weiter >"
// does, Enter on every page to Finish; the system is in the catalogue. Escape cancels it.
TEST_P(DesktopKeysTest, TheNewSystemWizardIsFinishedByTypingAndEnter) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  DesktopWindow desktop;
  auto& window = desktop.window;
  std::string focused, name_after;
  int first_page_after = -1, pages = 0;
  window.handle_modal([&](ModalWindow& w) {
    focused = w.focused_field();
    w.type_keys("Tastatur");
    for (const std::string& l : w.repeated_access_letters()) letters.push_back("page 1: " + l);
    w.press_key("Alt+W");
    first_page_after = w.current_page();
    pages = by_keys(w);
  });
  ASSERT_TRUE(window.context_menu("", "Neu > Anlage...")) << ::testing::PrintToString(window.last_menu());
  EXPECT_EQ(focused, "Name:");
  EXPECT_EQ(first_page_after, 1);
  EXPECT_GT(pages, 0) << "Enter stayed on page " << -pages;
  EXPECT_TRUE(contains(window.list_rows(), "Tastatur")) << ::testing::PrintToString(window.list_rows());
  EXPECT_NE(read(tessavo() + "/ZLT/systems.xml").find("<name>Tastatur</name>"), std::string::npos);

  bool closed = false;
  window.handle_modal([&](ModalWindow& w) {
    w.type_keys("Verworfen");
    w.press_key("Escape");
    closed = !w.open();
  });
  ASSERT_TRUE(window.context_menu("", "Neu > Anlage..."));
  EXPECT_TRUE(closed);
  EXPECT_FALSE(contains(window.list_rows(), "Verworfen"));
  EXPECT_TRUE(letters.empty()) << ::testing::PrintToString(letters);
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// The line wizard on a port of module M4: its line page is passed by Space on the list (the
// focus is there when the page shows), every page by Enter; the line is in the database.
TEST_P(DesktopKeysTest, TheLineWizardsLinePageIsPassedBySpaceAndEveryPageByEnter) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  DesktopWindow desktop;
  auto& window = desktop.window;
  for (const char* step : {"Offline system", "Hardware", "Rahmen 1", "M4"}) ASSERT_TRUE(window.double_click_list_row(step)) << step;
  auto lines = [&] {
    Wire out;
    zlt::testing::in_release62_session<Telvo>(database_, [&](Telvo* t) { out = family_readers().at("Externe Leitungen").read(t); });
    return out;
  };
  const Wire before = lines();
  bool spaced = false, next_before = true;
  int pages = 0;
  window.handle_modal([&](ModalWindow& w) {
    pages = by_keys(w, [&](ModalWindow& p) {
      const auto rows = p.list_rows();
      if (spaced || rows.empty() || rows.front().find('/') == std::string::npos || p.sheet_button_enabled("next")) return;
      next_before = p.sheet_button_enabled("next");
      EXPECT_EQ(p.focused_field(), "list");
      p.press_key("Space");
      spaced = p.sheet_button_enabled("next");
    });
  });
  ASSERT_TRUE(window.context_menu("Anschluss 1", "Assistent > Amtsleitungen einrichten..."));
  EXPECT_FALSE(next_before);
  EXPECT_TRUE(spaced) << "Space on the line page enables Weiter";
  EXPECT_GT(pages, 0) << "Enter stayed on page " << -pages;
  EXPECT_GT(lines().size(), before.size());
  EXPECT_TRUE(letters.empty()) << ::testing::PrintToString(letters);
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// The SIP user-group and user-account wizards by typing and Tab into their fields and Enter on
// every page; the group's sheet then changed by typing over its first field and Enter. Each read
// back through the service.
TEST_P(DesktopKeysTest, TheSipWizardsAndTheGroupsSheetGoByTypingAndEnter) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  DesktopWindow desktop;
  auto& window = desktop.window;
  for (const char* step : {"Offline system", "Netzwerk", "Internes SIP", "SIP-Benutzerkontengruppe"})
    ASSERT_TRUE(window.double_click_list_row(step)) << step;
  int pages = 0;
  std::string module;
  window.handle_modal([&](ModalWindow& w) {
    pages = by_keys(w, [&](ModalWindow& p) {
      for (const auto& f : p.fields())
        if (f.name == "Steuernde Baugruppe (mit VoIP):") module = f.value;
      fill_by_keys(p, {{"Name der SIP-Benutzerkontengruppe:", "Buero"}, {"Name der SIP-Domäne:", "sip.example"}});
    });
  });
  ASSERT_TRUE(window.context_menu("", "Neu..."));
  EXPECT_GT(pages, 0) << "Enter stayed on page " << -pages;
  EXPECT_NE(module.find("/"), std::string::npos) << "the controlling module is offered: \"" << module << "\"";

  window.press_key("Backspace");
  ASSERT_TRUE(window.double_click_list_row("SIP-Benutzerkonten"));
  pages = 0;
  window.handle_modal([&](ModalWindow& w) {
    pages = by_keys(w, [&](ModalWindow& p) {
      fill_by_keys(p, {{"Rufnummer:", "4711"}, {"Kennwort:", "geheim1"}, {"Kennwort wiederholen:", "geheim1"}});
    });
  });
  ASSERT_TRUE(window.context_menu("", "Neu..."));
  EXPECT_GT(pages, 0) << "Enter stayed on page " << -pages;

  // The group's sheet: its first field has the focus; what is typed over it is kept by Enter.
  window.press_key("Backspace");
  ASSERT_TRUE(window.double_click_list_row("SIP-Benutzerkontengruppe"));
  ASSERT_FALSE(window.list_rows().empty());
  std::string sheet_focus;
  bool closed = false, turned = false;
  window.handle_modal([&](ModalWindow& w) {
    sheet_focus = w.focused_field();
    for (const std::string& l : w.repeated_access_letters()) letters.push_back(w.title() + ": " + l);
    w.type_keys("Zentrale");
    // Ctrl+Tab turns to the next page and back, the typed name kept.
    turned = w.pages().size() > 1 && w.page_by_keys(1) && w.page_by_keys(0);
    w.press_key("Return");
    closed = !w.open();
  });
  ASSERT_TRUE(window.context_menu(window.list_rows().front(), "Eigenschaften"));
  EXPECT_EQ(sheet_focus, "Gruppenname:");
  EXPECT_TRUE(turned);
  EXPECT_TRUE(closed);

  std::vector<std::string> groups, users;
  zlt::testing::in_release62_session<Telvo>(database_, [&](Telvo* server) {
    for (const std::string& wire : family_readers().at("SIP-Benutzerkontengruppe").read(server)) groups.push_back(wire);
    vs_sipusersearchfilter_t all{1, {}};
    vs_cookie_t* cookie = nullptr;
    ASSERT_EQ(server->sipusersearch_begin(&all, &cookie), S_OK);
    vs_sipusersearchinfolistinfo_t* batch = nullptr;
    ASSERT_EQ(server->sipusersearch_next(cookie, 10, &batch), S_OK);
    const vs_sipuserinfolist_t& list = batch->sipuserinfolist;
    for (u_int i = 0; i < list.vs_sipuserinfolist_t_len; ++i)
      users.push_back(std::string(list.vs_sipuserinfolist_t_val[i].rnr.tlnrnr, strnlen(list.vs_sipuserinfolist_t_val[i].rnr.tlnrnr, 4)));
    server->sipusersearch_end(&batch->cookie);
    platform::com::CoTaskMemFree(list.vs_sipuserinfolist_t_val);
    platform::com::CoTaskMemFree(batch->cookie.cookie.cookie_val);
    platform::com::CoTaskMemFree(batch);
    platform::com::CoTaskMemFree(cookie->cookie.cookie_val);
    platform::com::CoTaskMemFree(cookie);
  });
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_NE(groups[0].find("Zentrale"), std::string::npos);
  EXPECT_EQ(groups[0].find("Buero"), std::string::npos);
  EXPECT_EQ(users, std::vector<std::string>{"4711"});
  EXPECT_TRUE(letters.empty()) << ::testing::PrintToString(letters);
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// The handset wizard in the DECT folder: "Einrichten" pressed by its access letter with what the
// page proposes, Enter on every page; the handset is in the database.
TEST_P(DesktopKeysTest, TheHandsetWizardIsFinishedByItsAccessLetterAndEnter) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  DesktopWindow desktop;
  auto& window = desktop.window;
  for (const char* step : {"Offline system", "DECT", "Mobilteile"}) ASSERT_TRUE(window.double_click_list_row(step)) << step;
  auto handsets = [&] {
    Wire out;
    zlt::testing::in_release62_session<Telvo>(database_, [&](Telvo* t) { out = family_readers().at("Mobilteile").read(t); });
    return out;
  };
  const Wire before = handsets();
  int pages = 0;
  bool configured = false;
  window.handle_modal([&](ModalWindow& w) {
    pages = by_keys(w, [&](ModalWindow& p) {
      if (configured || !p.button_enabled("Einrichten")) return;
      p.press_key("Alt+E");
      configured = !p.list_rows().empty();
    });
  });
  ASSERT_TRUE(window.context_menu("", "Neu..."));
  EXPECT_TRUE(configured);
  EXPECT_GT(pages, 0) << "Enter stayed on page " << -pages;
  EXPECT_GT(handsets().size(), before.size());
  EXPECT_TRUE(letters.empty()) << ::testing::PrintToString(letters);
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// The handset wizard's page by keys: a "-" typed into the IPEI and a letter after the call
// number's digits are refused in words, and each field keeps what it took.
TEST_P(DesktopKeysTest, TheHandsetWizardRefusesInWordsWhatItsFieldsDoNotTake) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  DesktopWindow desktop;
  auto& window = desktop.window;
  for (const char* step : {"Offline system", "DECT", "Mobilteile"}) ASSERT_TRUE(window.double_click_list_row(step)) << step;
  std::map<std::string, std::string> said, kept;
  std::string proposed;
  window.handle_modal([&](ModalWindow& w) {
    for (int i = 0; i < 3 && w.open(); ++i) {
      const auto fields = w.fields();
      if (std::any_of(fields.begin(), fields.end(), [](const ModalWindow::Field& f) { return f.name == "IPEI:"; })) break;
      ASSERT_TRUE(w.press_sheet("next"));
    }
    auto value = [&](const std::string& name) {
      for (const auto& f : w.fields())
        if (f.name == name) return f.value;
      return std::string("(none)");
    };
    ASSERT_TRUE(w.type_field("IPEI:", "12-3"));
    said["IPEI"] = w.refusal();
    kept["IPEI"] = value("IPEI:");
    proposed = value("Rufnummer:");
    ASSERT_TRUE(w.press_key("Alt+R"));
    w.press_key("End");
    w.type_keys("a");
    said["Rufnummer"] = w.refusal();
    kept["Rufnummer"] = value("Rufnummer:");
    w.press_key("Escape");
  });
  ASSERT_TRUE(window.context_menu("", "Neu..."));
  EXPECT_EQ(said["IPEI"], "„-“ kann hier nicht eingegeben werden; dieses Feld nimmt nur Ziffern und „*“ auf.");
  EXPECT_EQ(kept["IPEI"], "123");
  EXPECT_FALSE(proposed.empty());
  EXPECT_EQ(said["Rufnummer"], "Eine Nummer, die mit einer Ziffer beginnt, nimmt hier nur Ziffern auf.");
  EXPECT_EQ(kept["Rufnummer"], proposed);
}

// The handset wizard's page by keys: an IPEI that is no valid one typed, Tab to the name, a name,
// Alt+E for "Einrichten": after the box "Keine gültige IPEI." the focus is in the IPEI it names,
// so that the next digit typed goes there and the name stays.
TEST_P(DesktopKeysTest, AfterTheBoxOfABadIpeiTheFocusIsInTheIpei) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  DesktopWindow desktop;
  auto& window = desktop.window;
  for (const char* step : {"Offline system", "DECT", "Mobilteile"}) ASSERT_TRUE(window.double_click_list_row(step)) << step;
  std::string box, focused, ipei, name;
  window.handle_modal([&](ModalWindow& w) {
    for (int i = 0; i < 3 && w.open(); ++i) {
      const auto fields = w.fields();
      if (std::any_of(fields.begin(), fields.end(), [](const ModalWindow::Field& f) { return f.name == "IPEI:"; })) break;
      ASSERT_TRUE(w.press_sheet("next"));
    }
    auto value = [&](const std::string& field) {
      for (const auto& f : w.fields())
        if (f.name == field) return f.value;
      return std::string("(none)");
    };
    ASSERT_TRUE(w.type_field("IPEI:", "0007712345673"));  // its check digit is 2
    ASSERT_TRUE(w.tab_to("Name:"));
    w.type_keys("Hof");
    window.handle_modal([&](ModalWindow& b) {
      box = b.box_text();
      b.press("OK");
    });
    ASSERT_TRUE(w.press_key("Alt+E"));
    focused = w.focused_field();
    w.type_keys("9");
    ipei = value("IPEI:");
    name = value("Name:");
    w.press_key("Escape");
  });
  ASSERT_TRUE(window.context_menu("", "Neu..."));
  EXPECT_EQ(box, "Keine gültige IPEI.");
  EXPECT_EQ(focused, "IPEI:");
  EXPECT_EQ(ipei, "9") << "the IPEI is selected whole, as the box leaves it";
  EXPECT_EQ(name, "Hof");
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

INSTANTIATE_TEST_SUITE_P(Release62, DesktopKeysTest, ::testing::Values(Release{6, 2}),
                         [](const ::testing::TestParamInfo<Release>&) { return std::string("Release62"); });

namespace {

// The program as a person starts it from the build tree after `scripts/run desktop`.
class DesktopProgramTest : public DesktopRunTest {};

// Started with nothing named, or with the catalogue named as its root, the program finds the
// registrations `scripts/run desktop` made in the user's data folder and the build tree's modules,
// and opens the catalogue; a module folder the person names is kept (here an empty one: nothing
// can be opened, and the program says so).
TEST_P(DesktopProgramTest, StartedWithNothingNamedItUsesTheUsersRegistrationsAndTheTreesModules) {
  const std::string empty = home_ + "/no-modules";
  std::filesystem::create_directories(empty);
  struct Case {
    const char* what;
    std::optional<std::string> module_dir;
    bool catalogue;
    std::vector<std::string> named;  // before --screenshot
  };
  const Case cases[] = {{"nothing named", std::nullopt, true, {}},
                        {"a module folder named", empty, false, {}},
                        {"the catalogue named as the root", std::nullopt, true, {"--root", "{A307142C-06BD-11D3-AD86-00E02935D8C8}"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      if (name != "OSTIVA_DATA_DIR" && name != "OSTIVA_MODULE_DIR" && name != "DISPLAY" && name != "WAYLAND_DISPLAY" &&
          name != "QT_QPA_PLATFORM")
        env.push_back(entry);
    }
    if (c.module_dir) env.push_back("OSTIVA_MODULE_DIR=" + *c.module_dir);
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string png = home_ + "/start.png";
    std::filesystem::remove(png + ".json");
    std::vector<std::string> args = {BUILD_DIR "/bin/zltbrowser"};
    args.insert(args.end(), c.named.begin(), c.named.end());
    args.insert(args.end(), {"--screenshot", png});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string& program = args.front();
    pid_t child = 0;
    const mode_t was = ::umask(022);  // a person's usual mask, which leaves new files readable by all
    const int spawned = ::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data());
    ::umask(was);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // The description shows the user's data as the picture does: it is the owner's alone.
    EXPECT_EQ(std::filesystem::status(png + ".json").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string picture = read(png + ".json");
    EXPECT_EQ(picture.find("\"boxes\":[]") != std::string::npos, c.catalogue) << picture.substr(0, 2000);
    EXPECT_EQ(picture.find("\"title\":\"Desktop\"") != std::string::npos, !c.catalogue) << picture.substr(0, 300);
  }
}

INSTANTIATE_TEST_SUITE_P(Release62, DesktopProgramTest, ::testing::Values(Release{6, 2}),
                         [](const ::testing::TestParamInfo<Release>&) { return std::string("Release62"); });

}  // namespace
