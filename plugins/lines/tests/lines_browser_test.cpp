// The external folder in a browser window on the test catalogue's offline system, with the root,
// list-view, offline server, catalogue, hardware and external-side modules loaded from the
// module directory as the program loads them: the user opens the system, "External" and
// "Trunk group", and deletes trunk groups after confirming; after each step the trunk groups are
// read back through the service API in a session of their own on the system's database.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "ui/list_control.h"
#include "ui/menu.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace com = platform::com;
namespace reg = platform::registry;
namespace ui = platform::ui;
using com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::TreeNode;
using zlt::testing::free_list_answer;
using zlt::testing::list_of;
using zlt::testing::names;
using zlt::testing::row_named;
using zlt::testing::rows;

const char* const kSystem = "Head office (offline)";
constexpr unsigned kFolderFirst = 0x1000;    // the list view's first command of a folder's menu
constexpr unsigned kDeleteGroups = 32781 - 0x8000;
constexpr unsigned kNewLineFirst = 32800 - 0x8000;  // the hardware module menu's first line type
constexpr unsigned kDeleteOnModule = 9;

const std::vector<std::string> kBuiltIns = {"Trunk group", "External lines", "External system feature", "Q.SIG-IP"};

// Rows as the list view may sort them: compared in one order, numbers by their value.
std::vector<std::string> sorted(std::vector<std::string> rows) {
  std::sort(rows.begin(), rows.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  return rows;
}

class LinesBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(LINES_PATH); }
  void SetUp() override {
    start("frvlines-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, HARDWARE_PATH, LINES_PATH});
  }
  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }

  // The trunk groups the folder lists, as "Trunk group <bndlnr>" in the folder's order, read in
  // a session of our own.
  std::vector<std::string> groups_in_database() {
    std::vector<std::string> out;
    in_own_session([&](telvo::ITelvo10* server) {
      for (vs_xltgtyp_t type : {VS_XLTGTYP_ASH, VS_XLTGTYP_S0AS, VS_XLTGTYP_S2MAS, VS_XLTGTYP_S0FV, VS_XLTGTYP_S2MFV,
                                VS_XLTGTYP_S0MSN}) {
        vs_bndlidlist_t* ids = nullptr;
        ASSERT_EQ(server->bndlidlist_get(type, &ids), S_OK);
        for (u_int i = 0; i < ids->vs_bndlidlist_t_len; ++i) {
          vs_bndlinfo2_t* g = nullptr;
          ASSERT_EQ(server->bndlinfo2_get(ids->vs_bndlidlist_t_val[i], &g), S_OK);
          out.push_back("Trunk group " + std::to_string(g->bndlnr));
          com::CoTaskMemFree(g);
        }
        free_list_answer(ids);
      }
    });
    return out;
  }
  size_t all_groups() {
    size_t n = 0;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_bndlidlist_t* ids = nullptr;
      ASSERT_EQ(server->bndlidlist_get(VS_XLTGTYP_NONE, &ids), S_OK);
      n = ids->vs_bndlidlist_t_len;
      free_list_answer(ids);
    });
    return n;
  }

  // The user's context menu on row `row`, choosing the command at `offset`.
  void choose(Browser& browser, const std::string& row, unsigned offset, const std::string& question = {},
              int answer = ui::IDYES) {
    const int index = row_named(browser, row);
    ASSERT_GE(index, 0) << row << " not among " << ::testing::PrintToString(rows(browser));
    list_of(browser).user_select(index);
    host.expect_popup(kFolderFirst + offset);
    if (!question.empty()) host.expect_message(question, answer);
    ui::Window::from_handle(browser.view_window())->context_menu(1, ui::Point{10, 10});
    EXPECT_EQ(host.pending(), 0u);
  }
  // Deletes trunk group `name` from its menu after confirming.
  void delete_group(Browser& browser, const std::string& name) {
    choose(browser, name, kDeleteGroups, "Do you really want to delete the trunk group");
  }
};

TEST_F(LinesBrowserTest, TheUserOpensExternalAndTheTrunkGroupsTheDatabaseHolds) {
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {kSystem});
  ASSERT_NE(browser, nullptr);
  ASSERT_NE(row_named(*browser, "External"), -1);
  browser = zlt::testing::open_path(app, {kSystem, "External"});
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(sorted(rows(*browser)), sorted(kBuiltIns));
  browser = zlt::testing::open_path(app, {kSystem, "External", "Trunk group"});
  ASSERT_NE(browser, nullptr);
  const auto listed = groups_in_database();
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(sorted(rows(*browser)), sorted(listed));
}

// A trunk group made by a second program appears after a refresh; the user deletes it and the
// database holds as many trunk groups as before.
TEST_F(LinesBrowserTest, ATrunkGroupMadeThroughTheServiceIsListedAndDeletedAfterConfirming) {
  const size_t before = all_groups();
  unsigned made_nr = 0;
  in_own_session([&](telvo::ITelvo10* server) {
    vs_bndlinfo2_t* proposal = nullptr;
    ASSERT_EQ(server->bndlinfo2_default(VS_XLTGTYP_ASH, &proposal), S_OK);
    vs_bndlinfo2_t* made = nullptr;
    ASSERT_EQ(server->bndl_create2(proposal, &made), S_OK);
    made_nr = made->bndlnr;
    com::CoTaskMemFree(proposal);
    com::CoTaskMemFree(made);
  });
  ASSERT_EQ(all_groups(), before + 1);
  const std::string name = "Trunk group " + std::to_string(made_nr);

  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {kSystem, "External", "Trunk group"});
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(sorted(rows(*browser)), sorted(groups_in_database()));
  ASSERT_NE(row_named(*browser, name), -1);

  // No leaves it; Yes deletes it.
  choose(*browser, name, kDeleteGroups, "Do you really want to delete the trunk group " + std::to_string(made_nr),
         ui::IDNO);
  EXPECT_EQ(all_groups(), before + 1);
  delete_group(*browser, name);
  EXPECT_EQ(all_groups(), before);
  EXPECT_EQ(row_named(*browser, name), -1);
  EXPECT_EQ(sorted(rows(*browser)), sorted(groups_in_database()));
}

// The hardware plug-in's "New" -> "External line" on the S0 module makes the line a trunk group
// of its own when the proposal names none; deleting the line leaves the group, which the user
// deletes here.
TEST_F(LinesBrowserTest, TheTrunkGroupLeftByADeletedHardwareLineIsDeletedHere) {
  const size_t before = all_groups();
  BrowserApp app;
  Browser* module = zlt::testing::open_path(app, {kSystem, "Hardware", "Frame 1", "M4 WX-S0-8"});
  ASSERT_NE(module, nullptr);
  const std::vector<std::string> rows_before = rows(*module);
  choose(*module, "Access 1", kNewLineFirst);
  std::string new_row;
  for (const std::string& r : rows(*module))
    if (std::find(rows_before.begin(), rows_before.end(), r) == rows_before.end()) new_row = r;
  ASSERT_FALSE(new_row.empty());
  const size_t with_line = all_groups();
  if (with_line == before) GTEST_SKIP() << "the line joined an existing trunk group";
  ASSERT_EQ(with_line, before + 1);
  choose(*module, new_row, kDeleteOnModule, "Do you really want to delete");
  ASSERT_EQ(all_groups(), before + 1) << "the line's trunk group stays";

  // The group without lines: the one the database holds beyond the groups listed before.
  BrowserApp second;
  Browser* browser = zlt::testing::open_path(second, {kSystem, "External", "Trunk group"});
  ASSERT_NE(browser, nullptr);
  std::string left;
  in_own_session([&](telvo::ITelvo10* server) {
    vs_bndlidlist_t* ids = nullptr;
    ASSERT_EQ(server->bndlidlist_get(VS_XLTGTYP_NONE, &ids), S_OK);
    for (u_int i = 0; i < ids->vs_bndlidlist_t_len; ++i) {
      vs_bndlinfo2_t* g = nullptr;
      ASSERT_EQ(server->bndlinfo2_get(ids->vs_bndlidlist_t_val[i], &g), S_OK);
      if (g->anzxltg == 0) left = "Trunk group " + std::to_string(g->bndlnr);
      com::CoTaskMemFree(g);
    }
    free_list_answer(ids);
  });
  ASSERT_FALSE(left.empty());
  delete_group(*browser, left);
  EXPECT_EQ(all_groups(), before);
}

// The external folder and the test catalogue's list of ExternFolders list the same registered
// classes, below the four built-in folders.
TEST_F(LinesBrowserTest, ExternalAndTheTestListOfExternFoldersAgree) {
  const std::string child = "{5A1D0046-7E57-4D00-8A00-0000000000F1}";  // the catalogue's "Test features"
  reg::store().set_value(reg::Hive::LocalMachine, std::string(reg::kRoot) + "\\RootFolders\\ExternFolders", child,
                         reg::Value::string(""));
  const std::string unknown = "{5A1D0046-7E57-4D00-8A00-0000000000E7}";
  reg::store().set_value(reg::Hive::ClassesRoot, "CLSID\\" + unknown, "", reg::Value::string("Gateway routes"));
  reg::store().set_value(reg::Hive::ClassesRoot, "CLSID\\" + unknown, "Description", reg::Value::string("Routes"));
  reg::store().set_value(reg::Hive::LocalMachine, std::string(reg::kRoot) + "\\RootFolders\\ExternFolders", unknown,
                         reg::Value::string(""));
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {kSystem, "External"});
  ASSERT_NE(browser, nullptr);
  const auto external = rows(*browser);
  ASSERT_GT(external.size(), kBuiltIns.size());
  std::vector<std::string> registered;
  for (const std::string& r : external)
    if (std::find(kBuiltIns.begin(), kBuiltIns.end(), r) == kBuiltIns.end()) registered.push_back(r);
  EXPECT_EQ(external.size(), kBuiltIns.size() + registered.size());
  BrowserApp second;
  Browser* lists = zlt::testing::open_path(second, {kSystem, "Test lists", "ExternFolders"});
  ASSERT_NE(lists, nullptr);
  EXPECT_EQ(sorted(rows(*lists)), sorted(registered));
  EXPECT_EQ(rows(*lists).size(), 2u);
}

}  // namespace
