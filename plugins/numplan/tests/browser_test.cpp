// The numbering-plan folder in a browser window on the test catalogue's offline system: the user
// opens the system and "Numbering plan" and locks a number; the numbers are read back through
// the service API in a session of their own on the system's database.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "ferovan/search.h"
#include "offline_session.h"
#include "plan_cache.h"
#include "platform/com/runtime.h"
#include "platform/shell/constants.h"
#include "ui/list_control.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace com = platform::com;
namespace ui = platform::ui;
using com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::testing::list_of;
using zlt::testing::row_named;
using zlt::testing::rows;

const char* const kSystem = "Head office (offline)";
constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr unsigned kLock = 32808 - 0x8000;

class NumplanBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(NUMPLAN_PATH); }
  void SetUp() override {
    start("frvnumplan-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, NUMPLAN_PATH});
  }
  // Every record of the number search, read in a session of our own.
  std::vector<vs_rnpinfo_t> searched() {
    std::vector<vs_rnpinfo_t> out;
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), [&](telvo::ITelvo10* t) {
      unsigned filter = 0xFFFFFF;
      Ferovan::SearchRange<vs_rnpsearchinfolistinfo_t> search(
          [&](vs_cookie_t** first) { return t->rnpsearch_begin(&filter, first); },
          [&](vs_cookie_t* cursor, vs_rnpsearchinfolistinfo_t** batch) {
            vs_rnpsearch_next_arg_t arg{*cursor, 5};
            return t->rnpsearch_next(&arg, batch);
          },
          [&](vs_cookie_t* cursor) {
            vs_bool_t* done = nullptr;
            const com::HRESULT hr = t->rnpsearch_end(cursor, &done);
            com::CoTaskMemFree(done);
            return hr;
          });
      for (auto batch : search)
        for (vs_rnpinfo_t r : batch) {
          r.zweitrnrlist = {};
          out.push_back(r);
        }
      EXPECT_EQ(search.finish(), S_OK);
    });
    return out;
  }
  // The numbers the folder shows for those records.
  std::vector<std::string> expected_numbers() {
    frvnumplan::PlanCache plan;
    plan.Begin();
    for (const auto& r : searched()) plan.Add(r);
    plan.Finish();
    std::vector<std::string> out;
    for (const auto& [key, e] : plan.entries()) out.push_back(frvnumplan::Stored(e.record.rnr.kw));
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::vector<std::string> numbers_of(std::vector<std::string> shown) {
    for (auto& s : shown) s = s.substr(0, s.find('+'));
    std::sort(shown.begin(), shown.end());
    return shown;
  }
};

TEST_F(NumplanBrowserTest, TheUserOpensTheNumberingPlanWithTheNumbersOfTheSearch) {
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {kSystem});
  ASSERT_NE(browser, nullptr);
  ASSERT_NE(row_named(*browser, "Numbering plan"), -1);
  browser = zlt::testing::open_path(app, {kSystem, "Numbering plan"});
  ASSERT_NE(browser, nullptr);
  const auto expected = expected_numbers();
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(numbers_of(rows(*browser)), expected);
}

TEST_F(NumplanBrowserTest, LockingANumberChangesItsStateInTheSearch) {
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {kSystem, "Numbering plan"});
  ASSERT_NE(browser, nullptr);
  // A terminal's own number.
  std::string number;
  vs_id_t id{};
  unsigned state_before = 0;
  for (const auto& r : searched())
    if (r.parid == 0 && r.ziffbewertgrp == VS_RNR_ZIFF_BEW_GRP_INTERN1 && r.type == VS_RNPKEYTELUP) {
      number = frvnumplan::Stored(r.rnr.kw);
      id = r.rnrid;
      state_before = r.state;
      break;
    }
  if (number.empty()) GTEST_SKIP() << "the database has no system-telephone number";
  int index = -1;
  const auto shown = rows(*browser);
  for (size_t i = 0; i < shown.size(); ++i)
    if (shown[i].substr(0, shown[i].find('+')) == number) index = static_cast<int>(i);
  ASSERT_GE(index, 0);
  list_of(*browser).user_select(index);
  host.expect_popup(kFolderFirst + kLock);
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  unsigned state_after = state_before;
  for (const auto& r : searched())
    if (frvnumplan::SameId(r.rnrid, id)) state_after = r.state;
  EXPECT_NE(state_after, state_before);
}

}  // namespace
