// The numbering-plan folder in a browser window on the test catalogue's offline system: the user
// opens the system and "Numbering plan" and edits a trunk number's trunk group; the numbers are read back through
// the service API in a session of their own on the system's database.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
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
#include "ui/property_sheet.h"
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
constexpr unsigned kOpen = 32794 - 0x8000, kExport = 32789 - 0x8000, kUnlock = 32807 - 0x8000, kLock = 32808 - 0x8000;
constexpr int kDirection = 212;  // the trunk-group sheet's direction list

class NumplanBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(NUMPLAN_PATH); }
  void SetUp() override {
    start("frvnumplan-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, BUNDLEDLG_PATH, NUMPLAN_PATH});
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
          com::CoTaskMemFree(r.zweitrnrlist.vs_tlnrnrlist_t_val);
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
  // The user's context menu on the selected row (none: the folder background), choosing `offset`.
  // The list is found by its kind: a folder read again makes its list anew.
  void command(Browser& browser, unsigned offset, const std::function<void()>& then = [] {}) {
    host.expect_popup(kFolderFirst + offset);
    then();
    ui::Window* view = ui::Window::from_handle(browser.view_window());
    int list = 1;
    for (int id : view->control_ids())
      if (view->ctl(id).list) list = id;
    view->context_menu(list, ui::Point{10, 10});
  }
  static int row_of(Browser& browser, const std::string& number) {
    const auto shown = rows(browser);
    for (size_t i = 0; i < shown.size(); ++i)
      if (shown[i].substr(0, shown[i].find('+')) == number) return static_cast<int>(i);
    return -1;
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

// Open on a trunk number shows the trunk-group sheet of the number's owner, as bndlinfo2_get
// names it; cancelled, the group stays as it was.
TEST_F(NumplanBrowserTest, OpenOnATrunkNumberShowsItsTrunkGroup) {
  vs_id_t owner{};
  std::string number;
  for (const auto& r : searched())
    if (r.type == VS_RNPAMTSRNR && r.cri != 7) {
      owner = r.identifier;
      number = frvnumplan::Stored(r.rnr.kw);
      break;
    }
  ASSERT_FALSE(number.empty()) << "the offline system has a trunk number";
  unsigned bndlnr = 0;
  auto direction = [&] {
    unsigned vkr = 0;
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), [&](telvo::ITelvo10* t) {
      vs_bndlinfo2_t* g = nullptr;
      ASSERT_EQ(t->bndlinfo2_get(owner, &g), S_OK);
      vkr = g->vkr;
      bndlnr = g->bndlnr;
      com::CoTaskMemFree(g);
    });
    return vkr;
  };
  const unsigned before = direction();
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {kSystem, "Numbering plan"});
  ASSERT_NE(browser, nullptr);
  const int index = row_of(*browser, number);
  ASSERT_GE(index, 0);
  list_of(*browser).user_select(index);
  command(*browser, kOpen, [&] {
    host.expect_sheet("Properties of trunk group", [&](ui::PropertySheet& sheet) {
      EXPECT_EQ(sheet.title(), "Properties of trunk group " + std::to_string(bndlnr));
      ui::PropertyPage& general = sheet.page(0);
      ASSERT_GE(general.ctl(kDirection).items.size(), 2u);
      general.select(kDirection, general.cur_sel(kDirection) == 0 ? 1 : 0);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
    });
  });
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(direction(), before);
}

// Unlock on two selected terminal numbers clears both terminals' lock requests, Lock on one sets
// that terminal's only; each state read by a second program. No message box comes.
TEST_F(NumplanBrowserTest, LockAndUnlockOnTerminalNumbersMarkTheirTerminals) {
  const std::string db = zlt::testing::head_office_database(data_);
  std::vector<vs_id_t> terminals;
  zlt::testing::in_offline_session<telvo::ITelvo10>(db, [&](telvo::ITelvo10* t) {
    vs_rainfo2list_t* frames = nullptr;
    ASSERT_EQ(t->rainfo2list_get(&frames), S_OK);
    vs_bginfo3list_t* modules = nullptr;
    ASSERT_EQ(t->bginfo3list_get(frames->vs_rainfo2list_t_val[0].raid, &modules), S_OK);
    vs_id_t analogue{};
    for (u_int i = 0; i < modules->vs_bginfo3list_t_len; ++i)
      if (modules->vs_bginfo3list_t_val[i].ebplnr == 3) analogue = modules->vs_bginfo3list_t_val[i].bgid;
    zlt::testing::free_list_answer(modules);
    zlt::testing::free_list_answer(frames);
    for (unsigned port : {1u, 2u}) {
      vs_eginfo2_t* proposal = nullptr;
      ASSERT_EQ(t->eg_default2(analogue, port, static_cast<vs_egtyp_t>(13), &proposal), S_OK);
      vs_eginfo2_t r = *proposal;
      com::CoTaskMemFree(proposal);
      std::memset(r.rnr.tlnrnr, 0, sizeof r.rnr.tlnrnr);
      std::memcpy(r.rnr.tlnrnr, port == 1 ? "301" : "302", 3);
      vs_eginfo2_t* made = nullptr;
      ASSERT_EQ(t->eg_create2(&r, &made), S_OK);
      terminals.push_back(made->egid);
      com::CoTaskMemFree(made);
    }
  });
  if (HasFatalFailure()) return;
  // Whether each terminal's lock request is set, as a second program reads it.
  auto marked = [&] {
    std::string out;
    zlt::testing::in_offline_session<telvo::ITelvo10>(db, [&](telvo::ITelvo10* t) {
      for (const vs_id_t& id : terminals) {
        vs_eginfo2_t* e = nullptr;
        ASSERT_EQ(t->eginfo2_get(id, &e), S_OK);
        out += e->status.btzus == VS_BTZUS_GESPERRT || e->status.btzus == VS_BTZUS_SPERREN ? "L" : "-";
        com::CoTaskMemFree(e);
      }
    });
    return out;
  };
  ASSERT_EQ(marked(), "LL");  // a new terminal is marked
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {kSystem, "Numbering plan"});
  ASSERT_NE(browser, nullptr);
  const int first = row_of(*browser, "301"), second = row_of(*browser, "302");
  ASSERT_GE(first, 0) << ::testing::PrintToString(rows(*browser));
  ASSERT_GE(second, 0);
  list_of(*browser).user_select({first, second}, second);
  command(*browser, kUnlock);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(marked(), "--");
  list_of(*browser).user_select(second);
  command(*browser, kLock);
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(marked(), "-L");
}

// Export from the background menu writes the title, the header and one line per number.
TEST_F(NumplanBrowserTest, ExportWritesOneLinePerNumber) {
  const auto expected = expected_numbers();
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {kSystem, "Numbering plan"});
  ASSERT_NE(browser, nullptr);
  const std::string path = data_ + "/plan.csv";
  command(*browser, kExport, [&] { host.expect_file_dialog(path); });
  EXPECT_EQ(host.pending(), 0u);
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), expected.size() + 2);
  EXPECT_EQ(lines[0].rfind("ZLT numbering plan", 0), 0u);
  EXPECT_EQ(lines[1].rfind("Internal no.", 0), 0u);
}

}  // namespace
