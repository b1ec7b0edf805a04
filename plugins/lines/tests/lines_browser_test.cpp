// The external folder in a browser window on the test catalogue's offline system, with the root,
// list-view, offline server, catalogue, hardware and external-side modules loaded from the
// module directory as the program loads them: the user opens the system, "External" and
// "Trunk group", and deletes trunk groups after confirming; after each step the trunk groups are
// read back through the service API in a session of their own on the system's database.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "frvtools/enumtexts.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "ui/list_control.h"
#include "ui/menu.h"
#include "ui/property_sheet.h"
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
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, HARDWARE_PATH, LINES_PATH,
                      LINEASSIST_PATH});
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

// ---- the line wizard from the external-lines folder

constexpr unsigned kNewExternalLine = 32780 - 0x8000, kDeleteLine = 32777 - 0x8000, kAssignment = 32782 - 0x8000;

std::vector<uint32_t> group_keys(telvo::ITelvo10* server) {
  std::vector<uint32_t> out;
  vs_bndlidlist_t* ids = nullptr;
  EXPECT_EQ(server->bndlidlist_get(VS_XLTGTYP_NONE, &ids), S_OK);
  for (u_int i = 0; ids && i < ids->vs_bndlidlist_t_len; ++i) {
    uint32_t key = 0;
    std::memcpy(&key, &ids->vs_bndlidlist_t_val[i], sizeof key);
    out.push_back(key);
  }
  free_list_answer(ids);
  return out;
}

// The lines a search of `kind` lists (for VS_XLTGSEARCH_BNDL: those of trunk group `bndlid`).
std::vector<vs_xltginfo_t> search_lines(telvo::ITelvo10* server, vs_xltgsearch_t kind, const vs_id_t& bndlid = {}) {
  std::vector<vs_xltginfo_t> out;
  vs_xltgsearchfilter_t filter{};
  filter.xltgsearch = kind;
  filter.bndlid = bndlid;
  vs_cookie_t* cookie = nullptr;
  EXPECT_EQ(server->xltgsearch_begin(&filter, &cookie), S_OK);
  if (!cookie) return out;
  // The cursor's bytes belong to the block that answered it last.
  vs_cookie_t cursor = *cookie;
  com::CoTaskMemFree(cookie);
  for (;;) {
    vs_xltgsearch_next_arg_t arg{cursor, 50};
    vs_xltgsearchinfolistinfo_t* batch = nullptr;
    EXPECT_EQ(server->xltgsearch_next(&arg, &batch), S_OK);
    if (!batch) break;
    const u_int n = batch->xltginfolist.vs_xltginfolist_t_len;
    out.insert(out.end(), batch->xltginfolist.vs_xltginfolist_t_val, batch->xltginfolist.vs_xltginfolist_t_val + n);
    com::CoTaskMemFree(cursor.cookie.cookie_val);
    cursor = batch->cookie;
    com::CoTaskMemFree(batch->xltginfolist.vs_xltginfolist_t_val);
    com::CoTaskMemFree(batch);
    if (n == 0) break;
  }
  vs_bool_t* done = nullptr;
  server->xltgsearch_end(cursor, &done);
  com::CoTaskMemFree(done);
  com::CoTaskMemFree(cursor.cookie.cookie_val);
  return out;
}

std::string line_row(const vs_xltginfo_t& l) {
  char text[128] = {};
  std::snprintf(text, sizeof text, "Line   %u/%u/%u-%u", l.rea.r, l.rea.e, l.rea.a, l.knr);
  std::string out = text;
  if (l.xltgtyp == VS_XLTGTYP_S0AS || l.xltgtyp == VS_XLTGTYP_S0FV || l.xltgtyp == VS_XLTGTYP_S0MSN) out += "/2";
  return out;
}

// "External lines" -> "Create new external line": the wizard sets up a free line on a new trunk
// group; the database then holds one more trunk group with the line. "Change assignment" moves
// the line into an existing trunk group, and Delete takes it away again.
TEST_F(LinesBrowserTest, TheUserSetsUpReassignsAndDeletesALineThroughTheWizard) {
  std::vector<uint32_t> before;
  size_t free_before = 0;
  in_own_session([&](telvo::ITelvo10* server) {
    before = group_keys(server);
    free_before = search_lines(server, VS_XLTGSEARCH_UNUSED).size();
  });
  ASSERT_GT(free_before, 0u) << "the offline system has a free external line";

  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {kSystem, "External", "External lines"});
  ASSERT_NE(browser, nullptr);
  const size_t rows_before = rows(*browser).size();
  ui::ListControl& list = list_of(*browser);
  for (int i = 0; i < list.count(); ++i) list.set_item_state(i, 0, ui::LVIS_SELECTED);
  host.expect_popup(kFolderFirst + kNewExternalLine);
  std::string access_type, proposed_access, proposed_backward;
  host.expect_sheet("Line Setup Wizard", [&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    ui::PropertyPage* page = sheet.active_page();
    ASSERT_EQ(page->template_id(), 117);
    ASSERT_GT(page->ctl(234).list->count(), 0);
    page->ctl(234).list->user_select(0);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    page = sheet.active_page();
    ASSERT_EQ(page->template_id(), 206);
    page->click(202);
    ui::Control& types = page->ctl(205);
    ASSERT_FALSE(types.items.empty());
    // A trunk group of the first access type offered that takes no MSN table.
    char msn[64] = {};
    FrvGetStringFromAntyp(msn, sizeof msn, VS_ANTYP_S0MSN);
    int choice = 0;
    while (choice + 1 < static_cast<int>(types.items.size()) && types.items[size_t(choice)].text == msn) ++choice;
    page->select(205, choice);
    access_type = page->text(205);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    if (sheet.active_page()->template_id() == 107) {
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    }
    ASSERT_EQ(sheet.active_page()->template_id(), 207);
    // The page's own proposals pass its checks.
    proposed_access = sheet.active_page()->text(213);
    proposed_backward = sheet.active_page()->text(215);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next)) << "the defaults pass the checks";
    ASSERT_EQ(sheet.active_page()->template_id(), 119);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Finish));
  });
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);

  vs_xltginfo_t made{};
  vs_id_t new_group{};
  in_own_session([&](telvo::ITelvo10* server) {
    std::vector<uint32_t> after = group_keys(server);
    ASSERT_EQ(after.size(), before.size() + 1) << access_type;
    vs_bndlidlist_t* ids = nullptr;
    ASSERT_EQ(server->bndlidlist_get(VS_XLTGTYP_NONE, &ids), S_OK);
    for (u_int i = 0; i < ids->vs_bndlidlist_t_len; ++i) {
      uint32_t key = 0;
      std::memcpy(&key, &ids->vs_bndlidlist_t_val[i], sizeof key);
      if (std::find(before.begin(), before.end(), key) == before.end()) new_group = ids->vs_bndlidlist_t_val[i];
    }
    free_list_answer(ids);
    const auto assigned = search_lines(server, VS_XLTGSEARCH_BNDL, new_group);
    ASSERT_FALSE(assigned.empty()) << "the new trunk group holds the line";
    made = assigned.front();
    // The proposed backward-seizure code went in with the group, on its own access code.
    vs_rbelkzinfolist_t* backward = nullptr;
    ASSERT_EQ(server->rbelkzinfolist_get(new_group, &backward), S_OK);
    ASSERT_EQ(backward->vs_rbelkzinfolist_t_len, 1u) << proposed_access << " / " << proposed_backward;
    EXPECT_EQ(std::string(backward->vs_rbelkzinfolist_t_val[0].rbelkz.tlnrnr,
                          strnlen(backward->vs_rbelkzinfolist_t_val[0].rbelkz.tlnrnr, 4)),
              proposed_access.substr(0, 4));
    free_list_answer(backward);
  });
  ASSERT_FALSE(HasFatalFailure());
  const std::string row = line_row(made);
  EXPECT_GE(row_named(*browser, row), 0) << row << " listed at once among " << ::testing::PrintToString(rows(*browser));
  EXPECT_GT(rows(*browser).size(), rows_before);

  // Change assignment: the line into the first trunk group the wizard offers.
  browser = zlt::testing::open_path(app, {kSystem, "External", "External lines"});
  ASSERT_NE(browser, nullptr);
  std::string chosen_nr;
  ASSERT_GE(row_named(*browser, row), 0);
  list_of(*browser).user_select(row_named(*browser, row));
  host.expect_popup(kFolderFirst + kAssignment);
  host.expect_sheet("Line Assignment Wizard", [&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    ui::PropertyPage* page = sheet.active_page();
    ASSERT_EQ(page->template_id(), 206);
    ui::ListControl& groups = *page->ctl(234).list;
    ASSERT_GT(groups.count(), 0);
    groups.user_select(0);
    chosen_nr = groups.row(0).texts[0];
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    ASSERT_EQ(sheet.active_page()->template_id(), 119);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Finish));
  });
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  in_own_session([&](telvo::ITelvo10* server) {
    vs_xltginfo_t* now = nullptr;
    ASSERT_EQ(server->xltginfo_get(made.xltgid, &now), S_OK);
    vs_bndlinfo2_t* g = nullptr;
    ASSERT_EQ(server->bndlinfo2_get(now->bndlid, &g), S_OK);
    EXPECT_EQ(std::to_string(g->bndlnr), chosen_nr);
    com::CoTaskMemFree(g);
    com::CoTaskMemFree(now);
  });

  // Delete from the folder: gone from the search of all lines.
  choose(*browser, row, kDeleteLine, "Do you really want to delete the external line");
  EXPECT_LT(row_named(*browser, row), 0);
  in_own_session([&](telvo::ITelvo10* server) {
    uint32_t key = 0;
    std::memcpy(&key, &made.xltgid, sizeof key);
    for (const vs_xltginfo_t& l : search_lines(server, VS_XLTGSEARCH_ALL)) {
      uint32_t k = 0;
      std::memcpy(&k, &l.xltgid, sizeof k);
      EXPECT_NE(k, key) << "the deleted line is still listed";
    }
  });
}

// An S0 line set up by the wizard on a new trunk group of its own, then deleted from the
// external-lines folder with both its channels: the trunk group the wizard made goes with it.
// A trunk group made in another way stays (TheTrunkGroupLeftByADeletedHardwareLineIsDeletedHere).
TEST_F(LinesBrowserTest, TheTrunkGroupTheWizardMadeGoesWithItsLastLine) {
  std::vector<uint32_t> before;
  in_own_session([&](telvo::ITelvo10* server) { before = group_keys(server); });

  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {kSystem, "External", "External lines"});
  ASSERT_NE(browser, nullptr);
  ui::ListControl& list = list_of(*browser);
  for (int i = 0; i < list.count(); ++i) list.set_item_state(i, 0, ui::LVIS_SELECTED);
  host.expect_popup(kFolderFirst + kNewExternalLine);
  host.expect_sheet("Line Setup Wizard", [&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    ui::PropertyPage* page = sheet.active_page();
    ASSERT_EQ(page->template_id(), 117);
    ui::ListControl& ports = *page->ctl(234).list;
    int s0 = -1;
    for (int i = 0; i < ports.count() && s0 < 0; ++i)
      if (ports.row(i).texts[0] == "1/4/1") s0 = i;  // a port of the S0 module: both its channels
    ASSERT_GE(s0, 0);
    ports.user_select(s0);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    page = sheet.active_page();
    ASSERT_EQ(page->template_id(), 206);
    page->click(202);  // a new trunk group
    char msn[64] = {};
    FrvGetStringFromAntyp(msn, sizeof msn, VS_ANTYP_S0MSN);
    ui::Control& types = page->ctl(205);
    int choice = 0;
    while (choice + 1 < static_cast<int>(types.items.size()) && types.items[size_t(choice)].text == msn) ++choice;
    page->select(205, choice);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    if (sheet.active_page()->template_id() == 107) {
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    }
    ASSERT_EQ(sheet.active_page()->template_id(), 207);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
    EXPECT_TRUE(sheet.press(ui::SheetButton::Finish));
  });
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);

  vs_id_t made{};
  std::vector<vs_xltginfo_t> lines;
  in_own_session([&](telvo::ITelvo10* server) {
    const std::vector<uint32_t> after = group_keys(server);
    ASSERT_EQ(after.size(), before.size() + 1);
    vs_bndlidlist_t* ids = nullptr;
    ASSERT_EQ(server->bndlidlist_get(VS_XLTGTYP_NONE, &ids), S_OK);
    for (u_int i = 0; i < ids->vs_bndlidlist_t_len; ++i) {
      uint32_t key = 0;
      std::memcpy(&key, &ids->vs_bndlidlist_t_val[i], sizeof key);
      if (std::find(before.begin(), before.end(), key) == before.end()) made = ids->vs_bndlidlist_t_val[i];
    }
    free_list_answer(ids);
    lines = search_lines(server, VS_XLTGSEARCH_BNDL, made);
  });
  ASSERT_EQ(lines.size(), 2u) << "both channels of the S0 port";

  // Both lines selected and deleted after the question: the trunk group goes too.
  browser = zlt::testing::open_path(app, {kSystem, "External", "External lines"});
  ASSERT_NE(browser, nullptr);
  ui::ListControl& rows_now = list_of(*browser);
  for (int i = 0; i < rows_now.count(); ++i) rows_now.set_item_state(i, 0, ui::LVIS_SELECTED);
  // An S0 port is one row for its two channels.
  const int row = row_named(*browser, line_row(lines.front()));
  ASSERT_GE(row, 0) << line_row(lines.front()) << " among " << ::testing::PrintToString(rows(*browser));
  rows_now.set_item_state(row, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  host.expect_popup(kFolderFirst + kDeleteLine);
  host.expect_message("Do you really want to delete", ui::IDYES);
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  in_own_session([&](telvo::ITelvo10* server) {
    EXPECT_EQ(group_keys(server), before) << "the trunk group the wizard made went with its lines";
    for (const vs_xltginfo_t& l : search_lines(server, VS_XLTGSEARCH_ALL))
      for (const vs_xltginfo_t& gone : lines)
        EXPECT_NE(std::memcmp(&l.xltgid, &gone.xltgid, sizeof l.xltgid), 0) << "a deleted line is still listed";
  });
}

}  // namespace
