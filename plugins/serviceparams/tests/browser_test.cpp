// The service parameters in a browser window on the test catalogue's offline system (its real
// offline database, interface version 10), with the modules loaded from the module directory as
// the program loads them and every trace channel and the event log written to files: the user
// opens "System features", "Service parameter", changes the service number and the time-out, sets
// the telephone service passwords and changes the message dialer's sender address; each change
// is read back through the service API in a session of its own. No password reaches the trace,
// the event file or any other file of the test's folders. With the service-call check switched on
// the picture of the folder shows the separator as a rule and the rows the database holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "window_test_support.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace ui = platform::ui;
using platform::com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::testing::list_of;

constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr unsigned kPassword = 2;          // 32770 - 0x8000
constexpr unsigned kMessageDialer = 3;     // 32771 - 0x8000
constexpr unsigned kProperties = 14;       // 32782 - 0x8000
const char* const kSubscriberPassword = "Zq9x";
const char* const kSystemPassword = "Yw8v";
const char* const kDialupPassword = "Dial-Up-Secret";

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The files below `root` holding `text`, but for those below `except`.
std::vector<std::string> files_holding(const std::string& root, const std::string& text, const std::string& except) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string path = it->path().string();
    if (!it->is_regular_file() || (!except.empty() && path.rfind(except, 0) == 0)) continue;
    if (read_text(path).find(text) != std::string::npos) found.push_back(path);
  }
  return found;
}

std::string field(const void* p, size_t n) {
  const char* text = static_cast<const char*>(p);
  return std::string(text, strnlen(text, n));
}

class ServiceParamsBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static std::string& trace_dir() {
    static std::string path;
    return path;
  }
  static void SetUpTestSuite() {
    use_module_directory_of(SERVICEPARAMS_PATH);
    trace_dir() = platform::make_temp_dir("frvserviceparams-trace");
    ::setenv("FRV_TRACE", "*:9", 1);
    ::setenv("FRV_TRACE_FILE", (trace_dir() + "/trace.log").c_str(), 1);
    ::setenv("FRV_EVENTLOG_FILE", (trace_dir() + "/events.log").c_str(), 1);
    platform::trace_reload_settings();  // something may have traced before the settings were made
  }
  static void TearDownTestSuite() {
    platform::remove_tree(trace_dir());
    ::unsetenv("FRV_TRACE");
    ::unsetenv("FRV_TRACE_FILE");
    ::unsetenv("FRV_EVENTLOG_FILE");
    platform::trace_reload_settings();
  }
  void SetUp() override {
    start("frvserviceparams-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, FEATURES_PATH,
                      SERVICEPARAMS_PATH});
  }

  template <class Body>
  void in_database(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }
  vs_serviceparameter2_t params_in_database() {
    vs_serviceparameter2_t out{};
    in_database([&](telvo::ITelvo10* server) {
      vs_serviceparameter2_t* got = nullptr;
      ASSERT_EQ(server->serviceparameter2_get(&got), S_OK);
      out = *got;
      platform::com::CoTaskMemFree(got->modemlist.vs_modemlist_t_val);
      platform::com::CoTaskMemFree(got);
    });
    out.modemlist = {};
    return out;
  }

  template <class Then>
  void menu_command(Browser& browser, unsigned offset, Then&& then) {
    host.expect_popup(kFolderFirst + offset);
    then();
    ui::Window* view = ui::Window::from_handle(browser.view_window());
    int list = 0;
    for (int id : view->control_ids())
      if (view->ctl(id).list) list = id;
    view->context_menu(list, ui::Point{10, 10});
    EXPECT_EQ(host.pending(), 0u);
  }
  std::vector<std::string> shown(Browser& browser) {
    std::vector<std::string> out;
    ui::ListControl& list = list_of(browser);
    for (int i = 0; i < list.count(); ++i) out.push_back(list.item_text(i, 0) + "|" + list.item_text(i, 1));
    return out;
  }
};

TEST_F(ServiceParamsBrowserTest, ParametersPasswordsAndTheMessageDialerAreChangedAndReadBack) {
  BrowserApp app;
  Browser* browser =
      zlt::testing::open_path(app, {"Head office (offline)", "System features", "Service parameter"});
  ASSERT_NE(browser, nullptr);
  vs_serviceparameter2_t before = params_in_database();
  std::vector<std::string> rows = shown(*browser);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0], "Service number|" + field(before.srnr.tlnrnr, 4));
  EXPECT_EQ(rows[1], "Time-out for connections|" + std::to_string(before.timeout / 60));

  // The service number and the time-out, from the time-out row.
  list_of(*browser).user_select(1);
  menu_command(*browser, kProperties, [&] {
    host.expect_sheet("Properties of service parameter", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      page.type(203, "4321");
      page.type(207, "3");
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  vs_serviceparameter2_t after = params_in_database();
  EXPECT_EQ(field(after.srnr.tlnrnr, 4), "4321");
  EXPECT_EQ(after.timeout, 180);
  EXPECT_EQ(std::memcmp(&after.pwneu, &before.pwneu, sizeof after.pwneu), 0);
  rows = shown(*browser);
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0], "Service number|4321");  // the folder read again after the sheet
  EXPECT_EQ(rows[1], "Time-out for connections|3");

  // Both telephone service passwords (version 10: the sheet holds only their page).
  menu_command(*browser, kPassword, [&] {
    host.expect_sheet("Properties of service parameter", [&](ui::PropertySheet& sheet) {
      ASSERT_EQ(sheet.page_count(), 1);
      ui::PropertyPage& page = sheet.page(0);
      page.type(233, kSubscriberPassword);
      page.type(234, kSubscriberPassword);
      page.type(203, kSystemPassword);
      page.type(204, kSystemPassword);
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });

  // The message dialer: the sender address and the dial-up password.
  menu_command(*browser, kMessageDialer, [&] {
    host.expect_sheet("Properties of message dialer", [&](ui::PropertySheet& sheet) {
      sheet.page(0).type(248, "pabx@example.com");
      ASSERT_TRUE(sheet.select_page(1));
      sheet.page(1).click(252);  // via ISP
      sheet.page(1).type(238, kDialupPassword);
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  in_database([&](telvo::ITelvo10* server) {
    vs_mdinfo_t* md = nullptr;
    ASSERT_EQ(server->mdinfo_get(vs_id_t{}, &md), S_OK);
    EXPECT_EQ(field(md->mail_from.str, sizeof md->mail_from.str), "pabx@example.com");
    EXPECT_EQ(md->server_access, 2u);
    EXPECT_EQ(field(md->ppp_auth_password.str, sizeof md->ppp_auth_password.str), "");  // kept, never handed back
    platform::com::CoTaskMemFree(md);
  });

  // Traces were written, and no password is in them, in the events or in another file of the
  // test's folders (the database, which keeps the passwords the system needs, aside).
  EXPECT_NE(read_text(trace_dir() + "/trace.log").find("frvserviceparams"), std::string::npos)
      << read_text(trace_dir() + "/trace.log").substr(0, 2000);
  const std::string database = zlt::testing::head_office_database(data_);
  for (const char* secret : {kSubscriberPassword, kSystemPassword, kDialupPassword}) {
    SCOPED_TRACE(secret);
    EXPECT_EQ(files_holding(trace_dir(), secret, ""), std::vector<std::string>{});
    EXPECT_EQ(files_holding(data_, secret, database), std::vector<std::string>{});
  }
}

TEST_F(ServiceParamsBrowserTest, WithTheCheckOnThePictureShowsTheSeparatorAsARule) {
  zlt::testing::start_offscreen_application();
  const std::string png = data_ + "/serviceparams.png";
  {
    BrowserApp app;
    zlt::Frames frames(app);
    Browser* browser =
        zlt::testing::open_path(app, {"Head office (offline)", "System features", "Service parameter"});
    ASSERT_NE(browser, nullptr);
    list_of(*browser).user_select(0);
    menu_command(*browser, kProperties, [&] {
      host.expect_sheet("Properties of service parameter", [&](ui::PropertySheet& sheet) {
        ASSERT_TRUE(sheet.select_page(1));
        ui::PropertyPage& page = sheet.page(1);
        page.click(230);
        page.click(233);
        page.type(234, "0891*");
        ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
      });
    });
    platform::qtui::ScreenshotHost unattended;
    ui::HostScope picture(unattended);
    EXPECT_EQ(zlt::finish_picture_run(app, frames, browser, unattended, png, 0), 0);
  }
  const vs_serviceparameter2_t params = params_in_database();
  std::string number;
  in_database([&](telvo::ITelvo10* server) {
    vs_servicernrinfovec_t* v = nullptr;
    ASSERT_EQ(server->servicernrinfovec_get(&v), S_OK);
    number = field(v->srnr[0].rnr.zielrnr, sizeof v->srnr[0].rnr.zielrnr);
    platform::com::CoTaskMemFree(v);
  });
  EXPECT_EQ(number, "0891*");
  const std::string json = read_text(png + ".json");
  const std::string rows = "\"rows\":[[\"Service number\",\"" + field(params.srnr.tlnrnr, 4) +
                           "\"],[\"Time-out for connections\",\"" + std::to_string(params.timeout / 60) +
                           "\"],[\"\",\"\"],[\"Service call identification:\",\"0891*\"]]";
  EXPECT_NE(json.find(rows), std::string::npos) << json;
  EXPECT_NE(json.find("\"row_marks\":[\"\",\"\",\"rule\",\"\"]"), std::string::npos) << json;
}

}  // namespace
