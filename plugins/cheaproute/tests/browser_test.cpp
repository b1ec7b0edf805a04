// Least-cost routing in a browser window on the test catalogue's offline system (its real offline
// database), with the root, list-view, offline server, catalogue, external-side and LCR modules
// loaded from the module directory as the program loads them: the user opens the system,
// "External" and "LCR", and in the LCR dialog adds a provider, the number "089" in "North" and a
// Monday-to-Friday entry from 08:00, then takes them off again; after each step the tables are
// read back through the service API in a session of their own.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <algorithm>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "ui/dialog.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace com = platform::com;
namespace ui = platform::ui;
using com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;

// The menu entries below are offsets from this value, so the import is command 0x1002.
constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr unsigned kProperties = 0;        // "&Properties" ("editlcr") of the LCR menu
constexpr unsigned kImport = 2;            // "&Import" ("importlcr")
// Control and dialog numbers are separate sets: 203 is both the provider code field and the
// new-time dialog. IDC_ADD and IDC_REMOVE are used on all three pages of the sheet.
constexpr int IDC_ADD = 205, IDC_REMOVE = 208, IDC_PROV_CODE = 203, IDC_PROV_NAME = 204, IDC_PROV_LIST = 235,
              IDC_AREA_NUMBER = 211, IDC_AREA_NAME = 214, IDC_AREA_LIST = 236, IDC_TIME_AREA = 217,
              IDC_TIME_LIST = 219, IDD_NEW_TIME = 203, IDC_NEW_TIME = 220, IDC_NEW_PRIO1 = 221;

// A snapshot of the tables as the service API reports them, so that a test can compare what was
// stored and not what a dialog shows.
struct Held {
  std::vector<std::string> providers;                  // names
  std::vector<std::pair<std::string, std::string>> numbers;  // number, area name
  std::vector<vs_lcrtimeinfo_t> times;                 // of the area "North"
};

// Each test starts with the modules registered from the module directory, and reaches the LCR
// folder by opening its path in a browser window.
class LcrBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(CHEAPROUTE_PATH); }
  void SetUp() override {
    start("frvcheaproute-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, LINES_PATH, CHEAPROUTE_PATH,
                      CHEAPROUTE_DLG_PATH});
  }

  // Reads through a new offline session each time, so the answer comes from the database and owes
  // nothing to the browser's own session. A failed ASSERT inside the lambda leaves only the
  // lambda; the test goes on with whatever was collected until then.
  Held held() {
    Held out;
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), [&](telvo::ITelvo10* s) {
      vs_lcrprovinfolist_t* providers = nullptr;
      ASSERT_EQ(s->lcrprovinfolist_get(&providers), S_OK);
      // The length is capped at the field's 25 bytes, so a name that filled the field without a
      // terminator would not be read past its end. The area name below is capped at 17 in the same
      // way.
      for (u_int i = 0; i < providers->vs_lcrprovinfolist_t_len; ++i)
        out.providers.emplace_back(providers->vs_lcrprovinfolist_t_val[i].provname.lcrprovname,
                                   strnlen(providers->vs_lcrprovinfolist_t_val[i].provname.lcrprovname, 25));
      zlt::testing::free_list_answer(providers);
      vs_lcrareaidinfolist_t* areas = nullptr;
      ASSERT_EQ(s->lcrareaidinfolist_get(&areas), S_OK);
      for (u_int i = 0; i < areas->vs_lcrareaidinfolist_t_len; ++i) {
        // The two list calls below take a pointer to the id, so it is copied out of the answer
        // first.
        vs_id_t id = areas->vs_lcrareaidinfolist_t_val[i].lcrareaid;
        const std::string name(areas->vs_lcrareaidinfolist_t_val[i].lcrareaname.tlnname,
                               strnlen(areas->vs_lcrareaidinfolist_t_val[i].lcrareaname.tlnname, 17));
        vs_lcrarearnrinfolist_t* numbers = nullptr;
        ASSERT_EQ(s->lcrarearnrinfolist_get(&id, &numbers), S_OK);
        // Numbers are collected for every area, each paired with its area's name, while times are
        // read for "North" alone.
        for (u_int k = 0; k < numbers->vs_lcrarearnrinfolist_t_len; ++k)
          out.numbers.emplace_back(numbers->vs_lcrarearnrinfolist_t_val[k].lcrarearnr.tbedialnr, name);
        zlt::testing::free_list_answer(numbers);
        // Leaves only this round of the loop; the area list itself is freed after the last one.
        if (name != "North") continue;
        vs_lcrtimeinfolist_t* times = nullptr;
        ASSERT_EQ(s->lcrtimeinfolist_get(&id, &times), S_OK);
        for (u_int k = 0; k < times->vs_lcrtimeinfolist_t_len; ++k) out.times.push_back(times->vs_lcrtimeinfolist_t_val[k]);
        zlt::testing::free_list_answer(times);
      }
      zlt::testing::free_list_answer(areas);
    });
    return out;
  }

  std::vector<uint32_t> holidays() {
    std::vector<uint32_t> out;
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), [&](telvo::ITelvo10* s) {
      vs_lcrholiinfolist_t* list = nullptr;
      ASSERT_EQ(s->lcrholiinfolist_get(&list), S_OK);
      for (u_int i = 0; i < list->vs_lcrholiinfolist_t_len; ++i) out.push_back(list->vs_lcrholiinfolist_t_val[i].lcrholidate);
      zlt::testing::free_list_answer(list);
    });
    // Sorted so that two readings can be compared without depending on the order in which the
    // server lists the dates.
    std::sort(out.begin(), out.end());
    return out;
  }

  // Runs the folder's "&Import" on `path`; `then` queues what the import shows.
  template <class Then>
  void import(Browser& browser, const std::string& path, Then&& then) {
    // The answers are queued before the menu opens, because popup() runs the command and then
    // expects an empty queue. They stand in the order in which the program asks: menu choice,
    // file, then whatever `then` adds.
    host.expect_popup(kFolderFirst + kImport);
    host.expect_file_dialog(path);
    then();
    popup(browser);
  }

  // Opens the LCR dialog from the folder's menu; `script` plays the sheet.
  void edit(Browser& browser, ui::ScriptedHost::SheetScript script) {
    // The script runs while the sheet is open, inside popup(), so edit() returns only after the
    // sheet has been closed and its results can be read back.
    host.expect_popup(kFolderFirst + kProperties);
    host.expect_sheet("LCR Properties", std::move(script));
    popup(browser);
  }

  // Opens the context menu on the folder view's list, whose control id is found by scanning the
  // view's controls. The check on pending() fails the test when a queued answer was never asked
  // for, for example because the command did not open its dialog.
  void popup(Browser& browser) {
    ui::Window* view = ui::Window::from_handle(browser.view_window());
    int list_id = 0;
    for (int id : view->control_ids())
      if (view->ctl(id).list) list_id = id;
    view->context_menu(list_id, ui::Point{10, 10});
    EXPECT_EQ(host.pending(), 0u);
  }

  // Compares the text with the first two columns, so a provider is found by its code or its name
  // without the caller knowing which column holds it. Gives the first matching row, or -1.
  static int row_of(ui::PropertyPage& page, int list, const std::string& text) {
    ui::ListControl& l = *page.ctl(list).list;
    for (int i = 0; i < l.count(); ++i)
      if (l.item_text(i, 0) == text || l.item_text(i, 1) == text) return i;
    return -1;
  }
  // Selects just this row, removes it with the page's button and checks that the text is gone. A
  // second row with the same text in either column would make that last check fail.
  static void remove_row(ui::PropertyPage& page, int list, const std::string& text) {
    const int row = row_of(page, list, text);
    ASSERT_GE(row, 0) << text;
    page.ctl(list).list->select_only(row);
    page.click(IDC_REMOVE);
    EXPECT_EQ(row_of(page, list, text), -1) << text;
  }
};

// A fixed day, 8 January 2024, at the given hour. The date serves only to make a complete time for
// the picker; the entry keeps seconds after midnight. With tm_isdst at -1, mktime works out itself
// whether summer time applies.
int64_t local_time(int hour) {
  std::tm tm{};
  tm.tm_year = 124;
  tm.tm_mon = 0;
  tm.tm_mday = 8;
  tm.tm_hour = hour;
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm));
}

// The first sheet adds the three entries and the second takes them off, with the tables read back
// after each, so the database ends without them.
TEST_F(LcrBrowserTest, AProviderAnAreaNumberAndATimeAreAddedAndTakenOffAgain) {
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "External", "LCR"});
  ASSERT_NE(browser, nullptr);

  // The pages are filled in order because the later ones build on the earlier: the times page must
  // offer "North", and the new-time dialog "Flow carrier", before either has been confirmed with
  // OK.
  edit(*browser, [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& providers = sheet.page(0);
    providers.type(IDC_PROV_CODE, "01099");
    providers.type(IDC_PROV_NAME, "Flow carrier");
    ASSERT_TRUE(providers.is_enabled(IDC_ADD));
    providers.click(IDC_ADD);
    ASSERT_GE(row_of(providers, IDC_PROV_LIST, "Flow carrier"), 0);

    ASSERT_TRUE(sheet.select_page(1));
    ui::PropertyPage& areas = sheet.page(1);
    areas.type(IDC_AREA_NUMBER, "089");
    areas.type(IDC_AREA_NAME, "North");
    areas.click(IDC_ADD);
    ASSERT_GE(row_of(areas, IDC_AREA_LIST, "089"), 0);

    ASSERT_TRUE(sheet.select_page(2));
    ui::PropertyPage& times = sheet.page(2);
    const int north = times.ctl(IDC_TIME_AREA).find_string_exact("North");
    ASSERT_GE(north, 0);
    times.select(IDC_TIME_AREA, north);
    // Queued before the click on Add, since that click opens the dialog and the script has to be
    // waiting for it.
    host.expect_dialog(IDD_NEW_TIME, [&](ui::Dialog& d) {
      d.set_time(IDC_NEW_TIME, local_time(8));
      d.select(IDC_NEW_PRIO1, d.ctl(IDC_NEW_PRIO1).find_string_exact("Flow carrier"));
      d.click(ui::IDOK);
    });
    times.click(IDC_ADD);
    EXPECT_GE(row_of(times, IDC_TIME_LIST, "08:00"), 0);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  Held now = held();
  EXPECT_NE(std::find(now.providers.begin(), now.providers.end(), "Flow carrier"), now.providers.end());
  EXPECT_NE(std::find(now.numbers.begin(), now.numbers.end(), std::make_pair(std::string("089"), std::string("North"))),
            now.numbers.end());
  ASSERT_EQ(now.times.size(), 1u);
  // 8 hours of 3600 seconds.
  EXPECT_EQ(now.times[0].lcrtime, 28800u);
  // Monday to Friday, one bit a day. The script picks no days, so this is the choice the dialog
  // starts with.
  EXPECT_EQ(now.times[0].lcrvaliddays, 0x1Fu);
  // The folder lists the entry.
  EXPECT_GE(zlt::testing::row_named(*browser, "North"), 0) << ::testing::PrintToString(zlt::testing::rows(*browser));

  // Taken off in the reverse order of adding: the time first, then the number of its area, then
  // the provider it names, so that no entry is removed while another still refers to it.
  edit(*browser, [&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(2));
    ui::PropertyPage& times = sheet.page(2);
    times.select(IDC_TIME_AREA, times.ctl(IDC_TIME_AREA).find_string_exact("North"));
    remove_row(times, IDC_TIME_LIST, "08:00");
    ASSERT_TRUE(sheet.select_page(1));
    remove_row(sheet.page(1), IDC_AREA_LIST, "089");
    ASSERT_TRUE(sheet.select_page(0));
    remove_row(sheet.page(0), IDC_PROV_LIST, "Flow carrier");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  now = held();
  EXPECT_EQ(std::find(now.providers.begin(), now.providers.end(), "Flow carrier"), now.providers.end());
  EXPECT_EQ(std::find(now.numbers.begin(), now.numbers.end(), std::make_pair(std::string("089"), std::string("North"))),
            now.numbers.end());
  EXPECT_TRUE(now.times.empty());
}

// The import replaces the system's LCR data; a file with a bad date in its third line changes nothing.
TEST_F(LcrBrowserTest, TheImportReplacesTheDataOrNothing) {
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "External", "LCR"});
  ASSERT_NE(browser, nullptr);
  const std::string good = data_ + "/good.lcr", bad = data_ + "/bad.lcr";
  // Each line closes with a blank before the line feed, without which its last token would carry
  // the line feed and, for a date or a provider in an LR line, be read differently or not at all.
  // File areas 5 and 6 share the name "North", so all three times fall to one area. The temporary
  // stream closes at the end of the statement, so the file is complete before the import opens it.
  std::ofstream(good) << "LH d241299 d010100 \nLP p1 e01019 s|Carrier|One \nLZ k5 e089 sNorth k6 e0811 sNorth \n"
                         "LR b0 k5 h8 p1 h18 p255 b1 k6 h0 p1 \n";
  std::ofstream(bad) << "LH d251299 \nLP p1 e01013 sOther \nLH d310299 \n";
  import(*browser, good, [] {});
  const Held imported = held();
  EXPECT_EQ(imported.providers, (std::vector<std::string>{" Carrier One"}));
  // One each for h8, h18 and h0; the last was given through file area 6 and still counts under
  // "North".
  ASSERT_EQ(imported.times.size(), 3u);
  EXPECT_EQ(holidays().size(), 2u);
  EXPECT_GE(zlt::testing::row_named(*browser, "North"), 0) << ::testing::PrintToString(zlt::testing::rows(*browser));

  // Taken before the second import, to compare with afterwards.
  const std::vector<uint32_t> dates = holidays();
  import(*browser, bad, [&] { host.expect_message("Line 3", ui::IDOK); });
  EXPECT_EQ(held().providers, imported.providers);
  EXPECT_EQ(holidays(), dates);
}

// Two offline systems in one program: each LCR folder lists its own system's entries only.
TEST_F(LcrBrowserTest, EachSystemsFolderListsOnlyItsOwnAreas) {
  // The entry is written before the browser starts, so the folder finds it on its first listing.
  zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), [](telvo::ITelvo10* s) {
    // Zeroed first: the copies below leave out the terminator and rely on the zero bytes that
    // follow.
    vs_lcrarearnrinfo_t number{};
    std::memcpy(number.lcrarearnr.tbedialnr, "0891", 4);
    std::memcpy(number.lcrareaname.tlnname, "Alpha zone", 10);
    vs_lcrarearnrinfo_t* made = nullptr;
    ASSERT_EQ(s->lcrarearnr_create(&number, &made), S_OK);
    com::CoTaskMemFree(made);
    vs_lcrtimeinfo_t entry{};
    vs_lcrareaidinfolist_t* areas = nullptr;
    ASSERT_EQ(s->lcrareaidinfolist_get(&areas), S_OK);
    // The new entry needs the area's id, which is looked up by name in the server's own list.
    for (u_int i = 0; i < areas->vs_lcrareaidinfolist_t_len; ++i)
      if (std::strcmp(areas->vs_lcrareaidinfolist_t_val[i].lcrareaname.tlnname, "Alpha zone") == 0)
        entry.lcrtimeareaid = areas->vs_lcrareaidinfolist_t_val[i].lcrareaid;
    zlt::testing::free_list_answer(areas);
    entry.lcrvaliddays = 0x1F;
    entry.lcrtime = 9 * 3600;
    vs_bool_t* ok = nullptr;
    ASSERT_EQ(s->lcrtime_create(&entry, &ok), S_OK);
    com::CoTaskMemFree(ok);
  });
  BrowserApp app;
  Browser* a = zlt::testing::open_path(app, {"Head office (offline)", "External", "LCR"});
  ASSERT_NE(a, nullptr);
  ASSERT_GE(zlt::testing::row_named(*a, "Alpha zone"), 0) << ::testing::PrintToString(zlt::testing::rows(*a));
  // Opened while the first window is still there, so both systems are in use at once when the
  // second folder is checked.
  Browser* b = zlt::testing::open_path(app, {"Branch offices", "Head office 6.2 (offline)", "External", "LCR"});
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(zlt::testing::row_named(*b, "Alpha zone"), -1) << ::testing::PrintToString(zlt::testing::rows(*b));
}

}  // namespace
