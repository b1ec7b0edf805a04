// The module folder in a browser window on the test catalogue's offline system (its real offline
// database), with the subscriber dialog's module registered as a user's installation has it:
// the user goes system -> "Hardware" -> "Frame 1" -> a module. Terminals are put on the database
// by a second program (a service session of its own on the same database folder), and every
// step of the user is read back there.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "platform/shell/desktop.h"
#include "ui/grid.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace reg = platform::registry;
namespace shell = platform::shell;
namespace ui = platform::ui;
using platform::com::ComPtr;
using platform::com::HRESULT;
using platform::com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::TreeNode;
using zlt::testing::child_named;
using zlt::testing::row_named;
using zlt::testing::free_list_answer;
using zlt::testing::list_of;
using zlt::testing::rows;

constexpr platform::com::CLSID kRoot = platform::com::make_guid("A307142C-06BD-11D3-AD86-00E02935D8C8");
const char* const kSystem = "Head office (offline)";
constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu

std::string number_of(const vs_tlnrnr_t& rnr) { return std::string(rnr.tlnrnr, strnlen(rnr.tlnrnr, 4)); }

class ModuleBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(HARDWARE_PATH); }
  void SetUp() override {
    start("frvhardware-module", /*hive_files=*/true);
    register_modules(
        {LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, HARDWARE_PATH, SUBSCRIBER_PATH});
  }

  // Runs `body` in a service session of our own on the system's database (a second program).
  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }

  // The modules of frame 1 by slot.
  std::map<unsigned, vs_bginfo3_t> modules() {
    std::map<unsigned, vs_bginfo3_t> out;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_rainfo2list_t* frames = nullptr;
      ASSERT_EQ(server->rainfo2list_get(&frames), S_OK);
      vs_bginfo3list_t* list = nullptr;
      ASSERT_EQ(server->bginfo3list_get(frames->vs_rainfo2list_t_val[0].raid, &list), S_OK);
      for (u_int i = 0; i < list->vs_bginfo3list_t_len; ++i) out[list->vs_bginfo3list_t_val[i].ebplnr] = list->vs_bginfo3list_t_val[i];
      free_list_answer(list);
      free_list_answer(frames);
    });
    return out;
  }

  // A terminal of type `type` made on port `port` of module `bgid` by the second program; its
  // call number.
  std::string make_terminal(vs_id_t bgid, unsigned port, unsigned type = 13) {
    std::string number;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_eginfo2_t* proposal = nullptr;
      ASSERT_EQ(server->eg_default2(bgid, port, static_cast<vs_egtyp_t>(type), &proposal), S_OK);
      vs_eginfo2_t* made = nullptr;
      ASSERT_EQ(server->eg_create2(proposal, &made), S_OK);
      number = number_of(made->rnr);
      platform::com::CoTaskMemFree(proposal);
      platform::com::CoTaskMemFree(made);
    });
    return number;
  }

  // The call numbers of the terminals on each port of module `bgid` (ports 1..ports), read by the
  // second program.
  std::vector<std::vector<std::string>> terminals_by_port(vs_id_t bgid, unsigned ports) {
    std::vector<std::vector<std::string>> out(ports);
    in_own_session([&](telvo::ITelvo10* server) {
      for (unsigned p = 1; p <= ports; ++p) {
        vs_eginfo2list_t* list = nullptr;
        ASSERT_EQ(server->eginfo2list_get(bgid, p, &list), S_OK);
        for (u_int i = 0; i < list->vs_eginfo2list_t_len; ++i) out[p - 1].push_back(number_of(list->vs_eginfo2list_t_val[i].rnr));
        free_list_answer(list);
      }
    });
    return out;
  }

  static std::vector<uint8_t> root_junction() { return zlt::testing::junction(kRoot); }


  // Opens the system, "Hardware", "Frame 1" and the module named `module` as the user does.
  void open_module(Browser& browser, const std::string& module) {
    TreeNode* node = browser.tree().find(browser.current());
    ASSERT_NE(node, nullptr);
    for (const std::string& name : {std::string(kSystem), std::string("Hardware"), std::string("Frame 1"), module}) {
      ASSERT_EQ(browser.tree().expand(*node), S_OK) << name;
      TreeNode* next = child_named(*node, name);
      ASSERT_NE(next, nullptr) << name;
      ASSERT_EQ(browser.select(*next), S_OK) << name;
      node = next;
    }
  }

  // The rows of the list grouped per port: the rows after "Access n" up to the next separator.
  static std::vector<std::vector<std::string>> rows_by_port(Browser& browser, unsigned ports) {
    std::vector<std::vector<std::string>> out(ports);
    int port = -1;
    for (const std::string& r : rows(browser)) {
      if (r.rfind("Access ", 0) == 0) {
        port = std::stoi(r.substr(7)) - 1;
      } else if (r == " ") {
        port = -1;
      } else if (port >= 0 && port < static_cast<int>(ports)) {
        out[static_cast<size_t>(port)].push_back(r);
      }
    }
    return out;
  }

  std::string user_hive() const {
    std::ifstream in(data_ + "/hives/hkcu.reg");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// Module 3 (analogue, 16 ports) with terminals on ports 1 and 2: the list shows them below their
// ports as the service lists them; the user deletes one after confirming, and it is gone from the
// database; a terminal a second program adds shows when the user opens the module again.
TEST_F(ModuleBrowserTest, TheUserDeletesATerminalAfterConfirmingAndSeesAnotherProgramsNewTerminal) {
  auto before = modules();
  ASSERT_TRUE(before.count(3));
  const vs_bginfo3_t m3 = before[3];
  const std::string first = make_terminal(m3.bgid, 1);
  const std::string second = make_terminal(m3.bgid, 2);
  ASSERT_FALSE(first.empty());

  BrowserApp app;
  auto root = root_junction();
  HRESULT hr = S_OK;
  Browser* browser = app.open_window(reinterpret_cast<shell::LPCITEMIDLIST>(root.data()), &hr);
  ASSERT_NE(browser, nullptr) << std::hex << hr;
  open_module(*browser, "M3 WS-A16");
  EXPECT_EQ(browser->title(), "My PABX systems - M3 WS-A16");

  // Per port, the rows are the terminals the service lists for it.
  auto expected = terminals_by_port(m3.bgid, m3.anzan);
  for (auto& port : expected)
    for (auto& n : port) n = "Terminal " + n;
  EXPECT_EQ(rows_by_port(*browser, m3.anzan), expected);
  const int row = row_named(*browser, "Terminal " + first);
  ASSERT_GE(row, 0);
  EXPECT_EQ(list_of(*browser).item_text(row, 3), "Analogue") << "the type of terminal column";

  // Delete, answered No first: nothing changes.
  list_of(*browser).user_select(row);
  host.expect_popup(kFolderFirst + 9);
  host.expect_message("Do you really want to delete the terminal " + first + "?", ui::IDNO);
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(terminals_by_port(m3.bgid, 1)[0], std::vector<std::string>{first});

  // Yes: the terminal is gone from the database and from the list.
  list_of(*browser).user_select(row_named(*browser, "Terminal " + first));
  host.expect_popup(kFolderFirst + 9);
  host.expect_message("Do you really want to delete the terminal " + first + "?", ui::IDYES);
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_TRUE(terminals_by_port(m3.bgid, 1)[0].empty());
  EXPECT_EQ(row_named(*browser, "Terminal " + first), -1);
  EXPECT_NE(row_named(*browser, "Terminal " + second), -1);

  // A second program adds a terminal on port 5; the user opens the module again and sees it.
  const std::string third = make_terminal(m3.bgid, 5);
  EXPECT_EQ(row_named(*browser, "Terminal " + third), -1) << "the open list is not read again by itself";
  browser->command(zlt::kCmdUp);
  TreeNode* frame = browser->tree().find(browser->current());
  ASSERT_NE(frame, nullptr);
  browser->tree().collapse(*frame);
  ASSERT_EQ(browser->tree().expand(*frame), S_OK);
  TreeNode* again = child_named(*frame, "M3 WS-A16");
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(browser->select(*again), S_OK);
  EXPECT_EQ(rows_by_port(*browser, m3.anzan)[4], std::vector<std::string>{"Terminal " + third});
}

// "Open" on a terminal row opens the subscriber sheet of the registered subscriber module for
// that terminal.
TEST_F(ModuleBrowserTest, OpenShowsTheSubscriberSheetOfTheRowsTerminal) {
  auto m3 = modules()[3];
  const std::string number = make_terminal(m3.bgid, 1);
  BrowserApp app;
  auto root = root_junction();
  HRESULT hr = S_OK;
  Browser* browser = app.open_window(reinterpret_cast<shell::LPCITEMIDLIST>(root.data()), &hr);
  ASSERT_NE(browser, nullptr) << std::hex << hr;
  open_module(*browser, "M3 WS-A16");
  list_of(*browser).user_select(row_named(*browser, "Terminal " + number));
  host.expect_popup(kFolderFirst + 19);
  // The sheet's hardware page lists the terminal the row holds.
  std::vector<std::string> cells;
  host.expect_sheet("Subscriber", [&](ui::PropertySheet& sheet) {
    ASSERT_GT(sheet.page_count(), 0);
    ui::PropertyPage& hardware = sheet.page(0);
    EXPECT_EQ(hardware.caption(), "Hardware");
    const ui::Grid* grid = hardware.ctl(206).grid;  // the terminals' grid
    ASSERT_NE(grid, nullptr);
    for (int r = 0; r <= grid->row_count(); ++r)
      for (int c = 0; c <= grid->col_count(); ++c) cells.push_back(grid->display_text(r, c));
    sheet.press(ui::SheetButton::Cancel);
  });
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_NE(std::find(cells.begin(), cells.end(), number), cells.end());
}

// The user switches the accesses off in the module's own menu: the port rows go, and the choice
// is in the user's hive file together with the view's state for the module type.
TEST_F(ModuleBrowserTest, TheAccessesSwitchAndTheViewAreKeptInTheUsersHive) {
  auto m4 = modules()[4];
  BrowserApp app;
  auto root = root_junction();
  HRESULT hr = S_OK;
  Browser* browser = app.open_window(reinterpret_cast<shell::LPCITEMIDLIST>(root.data()), &hr);
  ASSERT_NE(browser, nullptr) << std::hex << hr;
  open_module(*browser, "M4 WX-S0-8");
  EXPECT_EQ(rows(*browser).size(), 2u * m4.anzan - 1) << "a header per port, separators between them";

  host.expect_popup(kFolderFirst + 22);
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_TRUE(rows(*browser).empty());
  EXPECT_NE(user_hive().find("V \"ShowAccesses\" dword 0"), std::string::npos) << user_hive();

  browser->command(zlt::kCmdUp);  // leaving the module stores its view
  EXPECT_NE(user_hive().find("Hardware\\\\Streams\\\\M36\"\nV \"View\" hex"), std::string::npos) << user_hive();

  // On again, for the other tests of this program.
  TreeNode* frame = browser->tree().find(browser->current());
  ASSERT_NE(frame, nullptr);
  TreeNode* module = child_named(*frame, "M4 WX-S0-8");
  ASSERT_NE(module, nullptr);
  ASSERT_EQ(browser->select(*module), S_OK);
  host.expect_popup(kFolderFirst + 22);
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(rows(*browser).size(), 2u * m4.anzan - 1);
  EXPECT_NE(user_hive().find("V \"ShowAccesses\" dword 1"), std::string::npos);
}

// Every module of frame 1 (one of each kind the new database holds, with a terminal put on the first port
// of each module that takes terminals): per port, the rows are what eginfo2list_get,
// fpinfolist_get and xltginfolist_get answer for it (and on the controller its interfaces), and
// the columns are those of the module's type.
TEST_F(ModuleBrowserTest, EveryModuleListsPerPortWhatTheServiceListsWithTheColumnsOfItsType) {
  const std::map<unsigned, std::vector<std::string>> columns = {
      {VS_BGTYP_WS_A16, {"Object", "Status", "Name", "Type of terminal"}},
      {VS_BGTYP_WX_S08, {"Access", "Status"}},
      {VS_BGTYP_WC1, {"Interface", "Function", "Parameter(s)"}},
  };
  auto all = modules();
  ASSERT_EQ(all.size(), 3u);
  for (auto& entry : all) {
    auto& m = entry.second;
    if (!(m.bgcap & 0x4)) continue;
    unsigned type = 0;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_egtyplist_t* types = nullptr;
      ASSERT_EQ(server->egtyplist_get_cand2(m.bgid, 1, 0, &types), S_OK);
      if (types->vs_egtyplist_t_len > 0) type = static_cast<unsigned>(types->vs_egtyplist_t_val[0]);
      free_list_answer(types);
    });
    if (type) make_terminal(m.bgid, 1, type);
  }
  BrowserApp app;
  auto root = root_junction();
  HRESULT hr = S_OK;
  Browser* browser = app.open_window(reinterpret_cast<shell::LPCITEMIDLIST>(root.data()), &hr);
  ASSERT_NE(browser, nullptr) << std::hex << hr;
  open_module(*browser, "M3 WS-A16");
  browser->command(zlt::kCmdUp);
  TreeNode* frame = browser->tree().find(browser->current());
  ASSERT_NE(frame, nullptr);
  size_t terminals_seen = 0;
  for (auto& entry : all) {
    const unsigned slot = entry.first;
    auto& m = entry.second;
    SCOPED_TRACE("slot " + std::to_string(slot));
    TreeNode* node = nullptr;
    for (auto& c : frame->children)
      if (c->name.rfind("M" + std::to_string(slot) + " ", 0) == 0) node = c.get();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(browser->select(*node), S_OK);
    // What the service lists per port, named as the rows are.
    std::vector<std::vector<std::string>> expected(m.anzan);
    in_own_session([&](telvo::ITelvo10* server) {
      for (unsigned p = 1; p <= m.anzan; ++p) {
        auto& port = expected[p - 1];
        if (m.bgcap & 0x4) {
          vs_eginfo2list_t* list = nullptr;
          ASSERT_EQ(server->eginfo2list_get(m.bgid, p, &list), S_OK);
          for (u_int i = 0; i < list->vs_eginfo2list_t_len; ++i) port.push_back("Terminal " + number_of(list->vs_eginfo2list_t_val[i].rnr));
          terminals_seen += list->vs_eginfo2list_t_len;
          free_list_answer(list);
        }
        if (m.bgcap & 0x1) {
          vs_fpinfolist_t* list = nullptr;
          ASSERT_EQ(server->fpinfolist_get(m.bgid, p, &list), S_OK);
          for (u_int i = 0; i < list->vs_fpinfolist_t_len; ++i) port.push_back("FP " + std::to_string(list->vs_fpinfolist_t_val[i].fpnr));
          free_list_answer(list);
        }
        if (m.bgcap & 0x2) {
          vs_xltginfolist_t* list = nullptr;
          ASSERT_EQ(server->xltginfolist_get(m.bgid, p, &list), S_OK);
          for (u_int i = 0; i < list->vs_xltginfolist_t_len; ++i) port.push_back("Line " + std::to_string(list->vs_xltginfolist_t_val[i].knr));
          free_list_answer(list);
        }
      }
    });
    if (m.bgtyp == VS_BGTYP_WC1) {
      const char* interfaces[] = {"V.24 no. 1", "V.24 no. 2", "USB", "Ethernet"};  // on ports 1 to 4
      for (unsigned i = 0; i < 4; ++i) expected[i].push_back(interfaces[i]);
    }
    auto shown = rows_by_port(*browser, m.anzan);
    for (auto* side : {&expected, &shown})
      for (auto& port : *side) std::sort(port.begin(), port.end());
    EXPECT_EQ(shown, expected);
    std::vector<std::string> titles;
    auto& list = list_of(*browser);
    for (int c = 0; c < list.column_count(); ++c) titles.push_back(list.column(c).text);
    EXPECT_EQ(titles, columns.at(static_cast<unsigned>(m.bgtyp)));
    browser->command(zlt::kCmdUp);
  }
  EXPECT_GT(terminals_seen, 0u);
}

// Three terminals in different lock states: the port sheet's Locked box is three-state; the
// first click unchecks it and OK unlocks all three, as the database then holds.
TEST_F(ModuleBrowserTest, PropertiesUnlocksThreeTerminalsOfDifferentLockStates) {
  auto m3 = modules()[3];
  std::vector<std::string> numbers;
  for (unsigned port = 1; port <= 3; ++port) numbers.push_back(make_terminal(m3.bgid, port));
  const vs_btzus_t states[] = {VS_BTZUS_GESPERRT, VS_BTZUS_NICHT_GESPERRT, VS_BTZUS_GESPERRT};
  std::vector<vs_id_t> ids;
  in_own_session([&](telvo::ITelvo10* server) {
    for (unsigned port = 1; port <= 3; ++port) {
      vs_eginfo2list_t* list = nullptr;
      ASSERT_EQ(server->eginfo2list_get(m3.bgid, port, &list), S_OK);
      ASSERT_EQ(list->vs_eginfo2list_t_len, 1u);
      vs_eginfo2_t e = list->vs_eginfo2list_t_val[0];
      free_list_answer(list);
      ids.push_back(e.egid);
      e.status.btzus = states[port - 1];
      vs_eginfo2_t* written = nullptr;
      ASSERT_EQ(server->eginfo2_set(&e, &written), S_OK);
      platform::com::CoTaskMemFree(written);
    }
  });
  BrowserApp app;
  auto root = root_junction();
  HRESULT hr = S_OK;
  Browser* browser = app.open_window(reinterpret_cast<shell::LPCITEMIDLIST>(root.data()), &hr);
  ASSERT_NE(browser, nullptr) << std::hex << hr;
  open_module(*browser, "M3 WS-A16");
  auto& list = list_of(*browser);
  list.user_select(row_named(*browser, "Terminal " + numbers[0]));
  for (size_t i = 1; i < numbers.size(); ++i)
    list.set_item_state(row_named(*browser, "Terminal " + numbers[i]), ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  host.expect_popup(kFolderFirst + 10);
  host.expect_sheet("Properties of Terminal " + numbers[0] + ", ...", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& general = sheet.page(0);
    EXPECT_EQ(general.caption(), "General");
    EXPECT_EQ(general.text(149), "3 terminals selected");
    EXPECT_EQ(general.text(218), "All of type Analogue");
    EXPECT_EQ(general.check_state(144), 2);
    general.click(144);
    EXPECT_EQ(general.check_state(144), 0) << "the first click unchecks";
    general.click(144);
    EXPECT_EQ(general.check_state(144), 1) << "and the box is two-state from then on";
    general.click(144);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  in_own_session([&](telvo::ITelvo10* server) {
    for (const vs_id_t& id : ids) {
      vs_eginfo2_t* e = nullptr;
      ASSERT_EQ(server->eginfo2_get(id, &e), S_OK);
      // Offline an unlocked terminal is released, not running.
      EXPECT_TRUE(e->status.btzus == VS_BTZUS_FREIGABE || e->status.btzus == VS_BTZUS_NICHT_GESPERRT) << e->status.btzus;
      EXPECT_EQ(std::string(e->username.tlnname, strnlen(e->username.tlnname, 16)).find('\n'), std::string::npos);
      platform::com::CoTaskMemFree(e);
    }
  });
  // The rows show what the service answered.
  char released[201] = {};
  FrvGetStringFromBtzus(released, sizeof released, VS_BTZUS_FREIGABE);
  for (const std::string& n : numbers) EXPECT_EQ(list_of(*browser).item_text(row_named(*browser, "Terminal " + n), 1), released);
}

}  // namespace
