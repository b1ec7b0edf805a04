// The tenant folders as a user reaches them on the test catalogue's offline system: "Groups",
// then "Tenant/division separation", which lists the general settings and the four tenant
// folders; configurations added to a tenant and moved between tenants, each step read back by a
// second program on the same database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "browser_test_support.h"
#include "offline_session.h"
#include "ui/dialog.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/window.h"

namespace {

namespace com = platform::com;
namespace ui = platform::ui;
using com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::testing::list_of;
using zlt::testing::row_named;
using zlt::testing::rows;

constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr unsigned kChangeAssignment = 4;
constexpr unsigned kAdd = 5;
constexpr int kChangeDialog = 113, kNewTenant = 125, kCandidates = 128;

const std::vector<std::string> kSeparation = {
    "Configurations of tenant/division 1", "Configurations of tenant/division 2", "Configurations of tenant/division 3",
    "Configurations of tenant/division 4", "General settings"};

class TenantBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(GEAR_PATH); }
  void SetUp() override {
    start("frvtenant-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, GROUPS_PATH, TENANTS_PATH,
                      GENERAL_PATH, GEAR_PATH});
  }
  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }
  // Every configuration the service lists, as a second program reads it.
  std::vector<vs_firmequipinfo_t> equipment() {
    std::vector<vs_firmequipinfo_t> out;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_cookie_t* cookie = nullptr;
      ASSERT_EQ(server->firmequipsearch_begin(0, &cookie), S_OK);
      std::string bytes(cookie->cookie.cookie_val, cookie->cookie.cookie_len);
      com::CoTaskMemFree(cookie->cookie.cookie_val);
      com::CoTaskMemFree(cookie);
      auto cursor = [&] {
        vs_cookie_t c{};
        c.cookie.cookie_len = static_cast<u_int>(bytes.size());
        c.cookie.cookie_val = bytes.data();
        return c;
      };
      for (bool done = false; !done;) {
        vs_firmequipsearch_next_arg_t arg{cursor(), 5};
        vs_firmequipsearchinfo_t* batch = nullptr;
        ASSERT_EQ(server->firmequipsearch_next(&arg, &batch), S_OK);
        const auto& list = batch->firmequipinfolist;
        out.insert(out.end(), list.vs_firmequipinfolist_t_val, list.vs_firmequipinfolist_t_val + list.vs_firmequipinfolist_t_len);
        done = list.vs_firmequipinfolist_t_len == 0;
        bytes.assign(batch->cookie.cookie.cookie_val, batch->cookie.cookie.cookie_len);
        com::CoTaskMemFree(batch->cookie.cookie.cookie_val);
        com::CoTaskMemFree(list.vs_firmequipinfolist_t_val);
        com::CoTaskMemFree(batch);
      }
      vs_bool_t* ended = nullptr;
      EXPECT_EQ(server->firmequipsearch_end(cursor(), &ended), S_OK);
      com::CoTaskMemFree(ended);
    });
    return out;
  }
  // An analogue terminal on the first port the analogue module (slot 3) offers, made by a second
  // program; its call number.
  std::string make_analogue_terminal() {
    std::string number;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_rainfo2list_t* frames = nullptr;
      ASSERT_EQ(server->rainfo2list_get(&frames), S_OK);
      vs_bginfo3list_t* modules = nullptr;
      ASSERT_EQ(server->bginfo3list_get(frames->vs_rainfo2list_t_val[0].raid, &modules), S_OK);
      for (u_int i = 0; i < modules->vs_bginfo3list_t_len && number.empty(); ++i) {
        if (modules->vs_bginfo3list_t_val[i].ebplnr != 3) continue;
        vs_eginfo2_t* proposal = nullptr;
        ASSERT_EQ(server->eg_default2(modules->vs_bginfo3list_t_val[i].bgid, 1, static_cast<vs_egtyp_t>(13), &proposal),
                  S_OK);
        vs_eginfo2_t* made = nullptr;
        EXPECT_EQ(server->eg_create2(proposal, &made), S_OK);
        if (made) number.assign(made->rnr.tlnrnr, strnlen(made->rnr.tlnrnr, 4));
        com::CoTaskMemFree(proposal);
        com::CoTaskMemFree(made);
      }
      com::CoTaskMemFree(modules->vs_bginfo3list_t_val);
      com::CoTaskMemFree(modules);
      com::CoTaskMemFree(frames->vs_rainfo2list_t_val);
      com::CoTaskMemFree(frames);
    });
    return number;
  }
  static const vs_firmequipinfo_t* listed(const std::vector<vs_firmequipinfo_t>& all, const std::string& number) {
    for (const auto& e : all)
      if (number_of(e) == number) return &e;
    return nullptr;
  }
  static std::string number_of(const vs_firmequipinfo_t& e) { return std::string(e.rnr.tlnrnr, strnlen(e.rnr.tlnrnr, 4)); }
  Browser* open_tenant(BrowserApp& app, unsigned tenant) {
    return zlt::testing::open_path(app, {"Head office (offline)", "Groups", "Tenant/division separation",
                                         "Configurations of tenant/division " + std::to_string(tenant)});
  }
  // Moves the row `number` of the shown tenant folder to the `choice`-th tenant the change
  // dialog offers, through the row's context menu.
  void change(Browser& browser, const std::string& number, int choice) {
    const int index = row_named(browser, number);
    ASSERT_GE(index, 0) << number;
    list_of(browser).user_select(index);
    host.expect_popup(kFolderFirst + kChangeAssignment);
    host.expect_dialog(kChangeDialog, [choice](ui::Dialog& d) {
      EXPECT_FALSE(d.is_enabled(ui::IDOK));
      d.select(kNewTenant, choice);
      d.click(ui::IDOK);
    });
    ui::Window::from_handle(browser.view_window())->context_menu(1, ui::Point{10, 10});
    EXPECT_EQ(host.pending(), 0u);
  }
};

// The separation folder lists the general settings and the four tenant folders; the general
// settings show the tenants the service reads.
TEST_F(TenantBrowserTest, TheSeparationFolderListsTheTenantFolders) {
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "Groups", "Tenant/division separation"});
  ASSERT_NE(browser, nullptr);
  auto listed = rows(*browser);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, kSeparation);

  std::string tenant1;
  in_own_session([&](telvo::ITelvo10* server) {
    vs_firm2_t* record = nullptr;
    ASSERT_EQ(server->firm2_get(&record), S_OK);
    tenant1 = std::string(record->firms.firmarr[0].name, strnlen(record->firms.firmarr[0].name, 17));
    com::CoTaskMemFree(record);
  });
  Browser* general = zlt::testing::open_path(app, {"Head office (offline)", "Groups", "Tenant/division separation",
                                                   "General settings"});
  ASSERT_NE(general, nullptr);
  const int row = row_named(*general, "Tenant/division 1:");
  ASSERT_GE(row, 0);
  EXPECT_NE(list_of(*general).item_text(row, 1).find("\"" + tenant1 + "\""), std::string::npos);
  // The row before the tenants is drawn as a rule.
  EXPECT_TRUE(list_of(*general).cell_look(row - 1, 1).rule);
}

// The system's trunk group, of no tenant in a new database, is added to tenant 1 through "Add",
// moved to tenant 2 with "Change Assignment" and back; a second program sees each step and the
// tenant-2 folder lists it.
TEST_F(TenantBrowserTest, ATrunkGroupIsAddedMovedToTenantTwoAndBack) {
  std::vector<vs_firmequipinfo_t> start = equipment();
  ASSERT_EQ(start.size(), 1u);
  ASSERT_EQ(start[0].bndl_typ, VS_ANTYP_AS);
  ASSERT_EQ(start[0].firmainfo.fanr, 0u);
  const std::string number = "(" + number_of(start[0]) + ")";
  {
    BrowserApp app;
    Browser* one = open_tenant(app, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(row_named(*one, number), -1);
    host.expect_popup(kFolderFirst + kAdd);
    host.expect_sheet("Assign new configurations", [](ui::PropertySheet& sheet) {
      ui::ListControl& list = *sheet.page(0).ctl(kCandidates).list;
      ASSERT_EQ(list.count(), 1);
      EXPECT_EQ(list.item_text(0, 3), "");  // of no tenant
      list.user_select(0);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    ui::Window::from_handle(one->view_window())->context_menu(1, ui::Point{10, 10});
    EXPECT_EQ(host.pending(), 0u);
    EXPECT_GE(row_named(*one, number), 0);
  }
  const std::vector<vs_firmequipinfo_t> added = equipment();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].firmainfo.fanr, 1u);
  {
    BrowserApp app;
    Browser* one = open_tenant(app, 1);
    ASSERT_NE(one, nullptr);
    change(*one, number, 0);  // tenant 2: the first of 2, 3, 4
    EXPECT_EQ(row_named(*one, number), -1);
  }
  ASSERT_EQ(equipment().size(), 1u);
  EXPECT_EQ(equipment()[0].firmainfo.fanr, 2u);
  {
    BrowserApp app;
    Browser* two = open_tenant(app, 2);
    ASSERT_NE(two, nullptr);
    EXPECT_GE(row_named(*two, number), 0);
    change(*two, number, 0);  // tenant 1: the first of 1, 3, 4
  }
  const std::vector<vs_firmequipinfo_t> back = equipment();
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(std::memcmp(&back[0], &added[0], sizeof back[0]), 0);
}

// A terminal of tenant 1 is moved to tenant 2 through the tenant-1 folder's "Change Assignment":
// a second program sees tenant 2, the tenant-2 folder lists it, and moving it back restores the
// first answer.
TEST_F(TenantBrowserTest, ATerminalMovesToTenantTwoAndBack) {
  const std::string number = make_analogue_terminal();
  ASSERT_FALSE(number.empty());
  const std::vector<vs_firmequipinfo_t> start = equipment();
  const vs_firmequipinfo_t* before = listed(start, number);
  ASSERT_NE(before, nullptr) << "the service lists the terminal";
  ASSERT_EQ(before->firmainfo.fanr, 1u);
  const vs_firmequipinfo_t first = *before;
  std::string row;
  {
    BrowserApp app;
    Browser* one = open_tenant(app, 1);
    ASSERT_NE(one, nullptr);
    for (const std::string& r : rows(*one))
      if (r.find(number) != std::string::npos) row = r;
    ASSERT_FALSE(row.empty()) << "the tenant-1 folder lists " << number;
    change(*one, row, 0);  // tenant 2: the first of 2, 3, 4
    EXPECT_EQ(row_named(*one, row), -1);
  }
  const std::vector<vs_firmequipinfo_t> after = equipment();
  const vs_firmequipinfo_t* moved = listed(after, number);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->firmainfo.fanr, 2u);
  {
    BrowserApp app;
    Browser* two = open_tenant(app, 2);
    ASSERT_NE(two, nullptr);
    EXPECT_GE(row_named(*two, row), 0);
    change(*two, row, 0);  // tenant 1: the first of 1, 3, 4
  }
  const std::vector<vs_firmequipinfo_t> back = equipment();
  const vs_firmequipinfo_t* again = listed(back, number);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(std::memcmp(again, &first, sizeof first), 0);
}

}  // namespace
