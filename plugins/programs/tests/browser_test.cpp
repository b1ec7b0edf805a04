// The application folders in a browser window on the test catalogue's offline system (its real
// offline database), with the root, list-view, offline server, catalogue and application modules
// loaded from the module directory as the program loads them: the user opens the system, then
// "Applications", and works the CI-Net server connections and the application interfaces; what
// the database holds is read back through the service API in a session of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "frvtools/enumtexts.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "ui/dialog.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace ui = platform::ui;
using platform::com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::TreeNode;
using zlt::testing::child_named;
using zlt::testing::list_of;
using zlt::testing::row_named;
using zlt::testing::rows;

const char* const kSystem = "Head office (offline)";
constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
// Each offset is the menu resource's command id less the base 0x8000 (32768): "new interface" is
// 32790, so 22, and the application's properties are 32796, so 28.
constexpr unsigned kNew = 22, kIfProperties = 26, kDelete = 30, kAppProperties = 28;  // command offsets
const char* const kPassword = "S3cr3t!";

// The expected row texts come from the same kind of converter the tools use for application types,
// so the tests carry type numbers and not their display texts.
std::string type_text(uint32_t type) {
  char buffer[128] = {};
  FrvGetStringFromApptyp(buffer, sizeof buffer, static_cast<vs_lizenz_t>(type));
  return buffer;
}

// Reads in binary so the bytes are searched as stored. A file that cannot be opened gives an empty
// string, not an error.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The files below `root` whose bytes hold `text`.
std::vector<std::string> files_holding(const std::string& root, const std::string& text) {
  // With the error_code forms a missing root does not throw; the walk ends at the first error and
  // the result holds what was found up to then.
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec); !ec && it != std::filesystem::end(it);
       it.increment(ec))
    if (it->is_regular_file() && read_text(it->path().string()).find(text) != std::string::npos)
      out.push_back(it->path().string());
  return out;
}

class ProgramsBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(PROGRAMS_PATH); }
  void SetUp() override {
    // Every channel traced into a file of the test, events into one beside it.
    traces_ = platform::make_temp_dir("frvprograms-trace");
    ::setenv("FRV_TRACE", "*:9", 1);
    ::setenv("FRV_TRACE_FILE", (traces_ + "/trace.log").c_str(), 1);
    ::setenv("FRV_EVENTLOG_FILE", (traces_ + "/events.log").c_str(), 1);
    // The settings are read again before the modules are registered, so that what a module traces
    // while it loads, such as its "InitInstance" line, already goes to this test's file.
    platform::trace_reload_settings();
    start("frvprograms-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, PROGRAMS_PATH});
  }
  void TearDown() override {
    ::unsetenv("FRV_TRACE");
    ::unsetenv("FRV_TRACE_FILE");
    ::unsetenv("FRV_EVENTLOG_FILE");
    // Tracing is taken off the file before its directory is removed, and both happen before the
    // base class tears down, so nothing traced from there on is aimed at the removed directory.
    platform::trace_reload_settings();
    platform::remove_tree(traces_);
    ModuleTest::TearDown();
  }

  // Opens the release-4.0 database below data_ separately from the browser's own session, so a
  // test sees what was stored and not what a folder or sheet has cached.
  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }

  // An ASSERT inside the lambda leaves only the lambda. After a failed read the caller therefore
  // goes on with an empty list, and the test is marked as failed.
  std::vector<vs_app2_t> applications_in_database() {
    std::vector<vs_app2_t> out;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_applist2_t* list = nullptr;
      ASSERT_EQ(server->applist2_get(&list), S_OK);
      // The records are copied out before the answer is freed, because the list's array belongs to
      // that answer.
      out.assign(list->vs_applist2_t_val, list->vs_applist2_t_val + list->vs_applist2_t_len);
      zlt::testing::free_list_answer(list);
    });
    return out;
  }
  // Keyed by client_id, so a test can follow one connection through a rename and see whether its
  // number stayed the same.
  std::map<uint32_t, vs_cinetserver_t> servers_in_database() {
    std::map<uint32_t, vs_cinetserver_t> out;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_cinetserverlist_t* list = nullptr;
      ASSERT_EQ(server->cinetserverlist_get(&list), S_OK);
      for (u_int i = 0; i < list->vs_cinetserverlist_t_len; ++i)
        out[list->vs_cinetserverlist_t_val[i].client_id] = list->vs_cinetserverlist_t_val[i];
      zlt::testing::free_list_answer(list);
    });
    return out;
  }
  std::map<uint32_t, vs_ifpar3_t> interfaces_in_database() {
    std::map<uint32_t, vs_ifpar3_t> out;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_ifparlist3_t* list = nullptr;
      ASSERT_EQ(server->ifparlist3_get(&list), S_OK);
      for (u_int i = 0; i < list->vs_ifparlist3_t_len; ++i) out[list->vs_ifparlist3_t_val[i].ifid] = list->vs_ifparlist3_t_val[i];
      zlt::testing::free_list_answer(list);
    });
    for (auto it = out.begin(); it != out.end();)
      it = it->second.typ == VS_IFTYP_NONE ? out.erase(it) : std::next(it);
    return out;
  }

  // The window on the system with "Applications" (and the folders of `below`) opened from the tree.
  Browser* open_applications(BrowserApp& app, std::initializer_list<std::string> below = {}) {
    // The function returns a pointer, so it cannot use the ASSERT macros, which need a void
    // function. It returns null instead, and callers assert on that.
    Browser* browser = zlt::testing::open_path(app, {kSystem});
    if (!browser) return nullptr;
    TreeNode* node = browser->tree().find(browser->current());
    std::vector<std::string> path{"Applications"};
    path.insert(path.end(), below.begin(), below.end());
    for (const std::string& name : path) {
      // A child is looked up only after its parent was expanded, and is then selected, so the walk
      // takes the steps of a user opening the tree by hand.
      EXPECT_EQ(browser->tree().expand(*node), S_OK);
      node = child_named(*node, name);
      if (!node) {
        ADD_FAILURE() << "no " << name;
        return nullptr;
      }
      EXPECT_EQ(browser->select(*node), S_OK);
    }
    return browser;
  }
  // The command `offset` of the menu of the row `row` of the view; `then` queues what it opens.
  void command(Browser& browser, int row, unsigned offset, const std::function<void()>& then) {
    // The order matters: the row is selected first, then the popup's answer and whatever the
    // command opens are queued, and only then is the menu raised, which works through the queue.
    // For the application's properties the answer is 0x1000 + 28 = 4124.
    list_of(browser).user_select(row);
    host.expect_popup(kFolderFirst + offset);
    then();
    ui::Window* view = ui::Window::from_handle(browser.view_window());
    int id = 1;  // the list control's id changes when the view rebuilds it
    // Finds the control that carries a list; the id stays 1 if no control does.
    for (int c : view->control_ids())
      if (view->ctl(c).list) id = c;
    view->context_menu(id, ui::Point{10, 10});
    // A leftover expectation means that a dialog, sheet or message the test counted on did not
    // appear.
    EXPECT_EQ(host.pending(), 0u);
  }

  // Directory of the run's trace and event files, made anew for each test; the password search
  // covers it as a whole.
  std::string traces_;
};

TEST_F(ProgramsBrowserTest, TheFolderListsInterfacesAndTheApplicationsOfTheDatabase) {
  // An interface for the basic setting and the call statistics, so that the database holds both.
  in_own_session([&](telvo::ITelvo10* server) {
    // The record starts as zeros, so the text copied in below without its terminator is still
    // followed by one.
    vs_ifpar3_t r{};
    r.art = VS_IFART_COMPUTER;
    r.typ = VS_IFTYP_ETHERNET;
    std::memcpy(r.ipaddr.ipaddr, "10.0.0.9", 8);
    r.port = 8801;
    // The mask's bits are not numbered by application type: the call statistics are type 13 in the
    // application list but 0x80 here.
    r.applikationen = 0x2 | 0x80;
    std::memcpy(r.apprnr.tlnrnr, "390", 3);
    vs_ifpar3_t* made = nullptr;
    ASSERT_EQ(server->ifpar3_create(&r, &made), S_OK);
    // The created record is returned in memory that the caller has to free.
    platform::com::CoTaskMemFree(made);
  });
  // These two rows stand ahead of the applications whatever their names, so the sort below starts
  // behind them.
  std::vector<std::string> expected{"Interfaces", "--"};
  for (const vs_app2_t& a : applications_in_database()) {
    const uint32_t t = a.app.applikation;
    // Applications of these five types get no row of their own in the folder, so they are left out
    // of the expected list.
    if (t != 3 && t != 4 && t != 18 && t != 19 && t != 20) expected.push_back(type_text(t));
  }
  std::sort(expected.begin() + 2, expected.end());  // the list shows them by name
  BrowserApp app;
  Browser* browser = open_applications(app);
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(rows(*browser), expected);
  // Guards against a nearly empty database: besides the two fixed rows at least two applications
  // must be listed for the comparison to mean anything.
  EXPECT_GE(expected.size(), 4u);
  const int statistics = row_named(*browser, type_text(13));
  ASSERT_NE(statistics, -1);
  EXPECT_EQ(list_of(*browser).item_text(statistics, 1), "390") << "the number of the interface that serves it";
}

// A connection is added, renamed and removed on the server page; the typed password reaches the
// database only as its hash and no trace, event or other file of the run.
TEST_F(ProgramsBrowserTest, AServerConnectionIsMadeRenamedAndDeleted) {
  // One connection exists beforehand, so the later steps have to pick the right row by name, and
  // the deletion must leave exactly this one behind.
  in_own_session([&](telvo::ITelvo10* server) {
    vs_cinetserver_t first{};
    first.client_channeltype = VS_CINET_CHANELTYPE_IP;
    std::memcpy(first.client_name, "Head", 4);
    std::memcpy(first.client_ip.ipaddr, "10.0.0.7", 8);
    first.client_port = 8888;
    vs_cinetserver_t* made = nullptr;
    ASSERT_EQ(server->cinetserver_create(&first, &made), S_OK);
    platform::com::CoTaskMemFree(made);
  });
  BrowserApp app;
  Browser* browser = open_applications(app);
  ASSERT_NE(browser, nullptr);
  // Checked once here, because on_page looks the row up again on every call and hands the result
  // straight to command().
  const int row = row_named(*browser, type_text(17));
  ASSERT_NE(row, -1);
  // Opens the properties of the server application, runs the script on page 1, which follows the
  // general page 0, and presses OK. Each use is a complete round of opening, changing and writing,
  // so the database can be read as soon as it returns.
  auto on_page = [&](std::function<void(ui::PropertyPage&)> script) {
    command(*browser, row_named(*browser, type_text(17)), kAppProperties, [&] {
      host.expect_sheet("Adapt application", [&](ui::PropertySheet& sheet) {
        script(sheet.page(1));
        ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
      });
    });
  };
  // Selects the connection by the name in column 1 and queues the dialog's script before clicking
  // the edit button, because the click runs the dialog.
  auto edit = [&](ui::PropertyPage& page, const std::string& name, ui::ScriptedHost::DialogScript script) {
    ui::ListControl& list = *page.ctl(278).list;
    for (int i = 0; i < list.count(); ++i)
      if (list.item_text(i, 1) == name) list.user_select(i);
    host.expect_dialog(298, std::move(script));
    page.click(275);
  };

  // The first round adds a connection through the add button; its password is the text searched
  // for at the end of the test.
  on_page([&](ui::PropertyPage& page) {
    host.expect_dialog(298, [](ui::Dialog& d) {
      d.type(264, "Branch");
      d.select(272, 2);  // IP connection
      d.set_ip(263, {10, 0, 0, 8});
      d.type(266, kPassword);
      d.click(ui::IDOK);
    });
    page.click(274);
  });
  std::map<uint32_t, vs_cinetserver_t> held = servers_in_database();
  ASSERT_EQ(held.size(), 2u);
  uint32_t branch = 0;
  // The name field need not end with a zero, so the length is limited to 20. An id of 0 stands for
  // "not found" and is ruled out below.
  for (const auto& [id, s] : held)
    if (std::string(s.client_name, strnlen(s.client_name, 20)) == "Branch") branch = id;
  ASSERT_NE(branch, 0u);
  EXPECT_EQ(std::string(held[branch].client_ip.ipaddr), "10.0.0.8");
  // Just the ten characters in front of the hash are compared, which shows that the field holds a
  // crypted form and not the typed text.
  EXPECT_EQ(std::string(held[branch].client_passwort.pwcrypted, 10), "$1$plumoa$");

  // Only the name is typed again. The count staying at two and the unchanged number show that the
  // record was updated in place, not deleted and created anew.
  on_page([&](ui::PropertyPage& page) {
    edit(page, "Branch", [](ui::Dialog& d) {
      d.type(264, "Depot");
      d.click(ui::IDOK);
    });
  });
  held = servers_in_database();
  ASSERT_EQ(held.size(), 2u);
  ASSERT_EQ(held.count(branch), 1u) << "the renamed connection keeps its number";
  EXPECT_EQ(std::string(held[branch].client_name), "Depot");

  // The sheet is opened afresh and the row found as "Depot", so this also relies on the list
  // showing the new name.
  on_page([&](ui::PropertyPage& page) {
    ui::ListControl& list = *page.ctl(278).list;
    for (int i = 0; i < list.count(); ++i)
      if (list.item_text(i, 1) == "Depot") list.user_select(i);
    host.expect_message("delete the connection to the client?", ui::IDYES);
    page.click(276);
  });
  held = servers_in_database();
  EXPECT_EQ(held.size(), 1u);
  EXPECT_EQ(held.count(branch), 0u);

  // A missing trace file would read as empty and let the password search succeed without proving
  // anything, so the trace must first be shown to hold this module's lines.
  EXPECT_NE(read_text(traces_ + "/trace.log").find("frvprograms"), std::string::npos) << "the run was traced";
  EXPECT_EQ(files_holding(traces_, kPassword), std::vector<std::string>{});
  EXPECT_EQ(files_holding(data_, kPassword), std::vector<std::string>{});
}

// An interface for the call statistics on the control module's first V.24 port is made, changed
// and deleted from the "Interfaces" folder, on the release-4.0 system (version-3 records) and on
// the release-6.2 system (version-4 records with their label).
class InterfacesBrowserTest : public ProgramsBrowserTest, public ::testing::WithParamInterface<int> {
 protected:
  // The parameter is the service interface version: 15 goes with ITelvo15 and the release-6.2
  // database, 10 with ITelvo10 and the release-4.0 one.
  bool release62() const { return GetParam() == 15; }
  // in_own_session is tied to the release-4.0 database, so the tests of this class pass this path
  // to the session helpers themselves.
  std::string database() const {
    return release62() ? zlt::testing::head_office_62_database(data_) : zlt::testing::head_office_database(data_);
  }
  // Every interface by number, read as the system's own version reads.
  std::map<uint32_t, vs_ifpar4_t> held() {
    // Both versions are brought to the version-4 record, so the checks need no second form. On
    // release 4.0 the version-3 record is set into a zeroed one and its label stays empty.
    std::map<uint32_t, vs_ifpar4_t> out;
    if (release62()) {
      zlt::testing::in_release62_session(database(), [&](telvo::ITelvo15* server) {
        vs_ifparlist4_t* list = nullptr;
        ASSERT_EQ(server->ifparlist4_get(&list), S_OK);
        for (u_int i = 0; i < list->vs_ifparlist4_t_len; ++i)
          out[list->vs_ifparlist4_t_val[i].ifpar3.ifid] = list->vs_ifparlist4_t_val[i];
        zlt::testing::free_list_answer(list);
      });
    } else {
      zlt::testing::in_offline_session<telvo::ITelvo10>(database(), [&](telvo::ITelvo10* server) {
        vs_ifparlist3_t* list = nullptr;
        ASSERT_EQ(server->ifparlist3_get(&list), S_OK);
        for (u_int i = 0; i < list->vs_ifparlist3_t_len; ++i) {
          vs_ifpar4_t r{};
          r.ifpar3 = list->vs_ifparlist3_t_val[i];
          out[r.ifpar3.ifid] = r;
        }
        zlt::testing::free_list_answer(list);
      });
    }
    // Records without an interface type are not counted as interfaces. erase returns the next
    // element, so the loop advances only when it keeps one.
    for (auto it = out.begin(); it != out.end();)
      it = it->second.ifpar3.typ == VS_IFTYP_NONE ? out.erase(it) : std::next(it);
    return out;
  }
};

TEST_P(InterfacesBrowserTest, AnInterfaceIsMadeChangedAndDeleted) {
  // An interface a second program made, serving the call statistics.
  zlt::testing::in_offline_session<telvo::ITelvo10>(database(), [&](telvo::ITelvo10* server) {
    // Goes in through ITelvo10 on both systems, so on release 6.2 as well it is created from a
    // version-3 record, which carries no label.
    vs_ifpar3_t r{};
    r.art = VS_IFART_COMPUTER;
    r.typ = VS_IFTYP_ETHERNET;
    std::memcpy(r.ipaddr.ipaddr, "10.0.0.9", 8);
    r.port = 8801;
    r.applikationen = 0x80;
    r.baudrate = VS_BAUD_9600;
    vs_ifpar3_t* made = nullptr;
    ASSERT_EQ(server->ifpar3_create(&r, &made), S_OK);
    platform::com::CoTaskMemFree(made);
  });
  // Taken after the second program's interface was made, so it is the number of rows the folder
  // must show and is at least one.
  const size_t before = held().size();
  BrowserApp app;
  Browser* browser = release62() ? zlt::testing::open_path(app, {"Branch offices", "Head office 6.2 (offline)"})
                                 : zlt::testing::open_path(app, {kSystem});
  ASSERT_NE(browser, nullptr);
  // The walk is written out here because open_applications starts from the release-4.0 system
  // only.
  TreeNode* node = browser->tree().find(browser->current());
  for (const char* name : {"Applications", "Interfaces"}) {
    ASSERT_EQ(browser->tree().expand(*node), S_OK);
    node = child_named(*node, name);
    ASSERT_NE(node, nullptr) << name;
    ASSERT_EQ(browser->select(*node), S_OK);
  }
  ASSERT_EQ(rows(*browser).size(), before);

  // Row 0 serves only to raise the menu; it exists because of the interface made above.
  command(*browser, 0, kNew, [&] {
    host.expect_sheet("New interface", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      page.select(224, page.ctl(224).find_string_exact("V24-1"));
      // The entry names the two numbers of the module's place: "1 / 17" is stored as ra 1 and eb
      // 17, by which the new record is found below.
      const int module = page.ctl(182).find_string_exact("1 / 17 (Control)");
      ASSERT_GE(module, 0);
      page.select(182, module);
      const int statistics = page.ctl(218).find_string_exact(type_text(13));
      ASSERT_GE(statistics, 0);
      page.select_items(218, {statistics});
      EXPECT_EQ(page.ctl(285).visible, release62()) << "the label from version 13 on";
      if (release62()) page.type(285, "Statistics PC");
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  std::map<uint32_t, vs_ifpar4_t> now = held();
  // The service assigns the number, so the record is recognised by its port and module; 0 means
  // that none matched.
  uint32_t made = 0;
  for (const auto& [id, r] : now)
    if (r.ifpar3.typ == VS_IFTYP_V24_1 && r.ifpar3.ra == 1 && r.ifpar3.eb == 17) made = id;
  ASSERT_NE(made, 0u);
  EXPECT_EQ(now[made].ifpar3.art, VS_IFART_COMPUTER);
  // Selecting the single entry of type 13 must set just the bit 0x80 and no other application.
  EXPECT_EQ(now[made].ifpar3.applikationen, 0x80u);
  if (release62()) {
    EXPECT_EQ(std::string(now[made].ifname.ifname), "Statistics PC");
  }
  // The view was not reopened, so the row can only be there if the folder took up the new
  // interface after the sheet was closed.
  ASSERT_NE(row_named(*browser, std::to_string(made)), -1);

  // The row is looked up by number each time, since its position may differ once the list has been
  // rebuilt.
  command(*browser, row_named(*browser, std::to_string(made)), kIfProperties, [&] {
    host.expect_sheet("Interface No. " + std::to_string(made), [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      page.select(236, page.ctl(236).find_string_exact("19200 bd"));
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  // Read in a new session, so the baud rate comes from the database and not from the sheet.
  EXPECT_EQ(held()[made].ifpar3.baudrate, VS_BAUD_19200);

  // The question names the interface by port and module, so the choice of V24-1 at "1 / 17"
  // appears as "V24-1 (1/17)".
  command(*browser, row_named(*browser, std::to_string(made)), kDelete, [&] {
    host.expect_message("Do you really want to delete the interface V24-1 (1/17)?", ui::IDYES);
  });
  // The interface must be gone from both the database and the view that is still open.
  EXPECT_EQ(held().count(made), 0u);
  EXPECT_EQ(row_named(*browser, std::to_string(made)), -1);
}

// Runs the test once per interface version, 10 and then 15.
INSTANTIATE_TEST_SUITE_P(BothReleases, InterfacesBrowserTest, ::testing::Values(10, 15));

}  // namespace
