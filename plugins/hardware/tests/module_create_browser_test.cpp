// Creating objects on ports from the module menu in a browser window on the test catalogue's
// offline system (its real offline database): the user selects a port row of a module and
// chooses "New" (or "Delete" on a new row); a second program reads the objects back from the
// database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "dect_module.h"
#include "frvtools/enumtexts.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "platform/shell/constants.h"
#include "ui/dialog.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::testing::free_list_answer;
using zlt::testing::list_of;
using zlt::testing::row_named;
using zlt::testing::rows;

constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr unsigned kNewLineFirst = 32800 - 0x8000, kNewTerminalFirst = 32816 - 0x8000;
constexpr unsigned ID_NEW_FIXED_PART_OFFSET = 32784 - 0x8000, ID_NEW_RADIO_PART_PORT_OFFSET = 32785 - 0x8000;

std::string number_of(const vs_tlnrnr_t& rnr) { return std::string(rnr.tlnrnr, strnlen(rnr.tlnrnr, 4)); }

class ModuleCreateBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(HARDWARE_PATH); }
  void SetUp() override {
    start("frvhardware-create", /*hive_files=*/true);
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, HARDWARE_PATH});
  }
  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }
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
  Browser* open_module(BrowserApp& app, const std::string& module, const std::string& frame = "Frame 1") {
    return zlt::testing::open_path(app, {"Head office (offline)", "Hardware", frame, module});
  }
  // The controller's name in the frame folder.
  std::string m17_name() {
    char type[64] = {};
    return "M17 " + std::string(FrvGetStringFromBgtyp(type, sizeof type, modules()[17].bgtyp));
  }
  // The user's context menu on the row `row`, choosing the command at `offset`; `then` expects
  // what the command shows.
  void choose(Browser& browser, const std::string& row, unsigned offset, const std::function<void()>& then = {}) {
    const int index = row_named(browser, row);
    ASSERT_GE(index, 0) << row;
    list_of(browser).user_select(index);
    host.expect_popup(kFolderFirst + offset);
    if (then) then();
    ui::Window::from_handle(browser.view_window())->context_menu(1, ui::Point{10, 10});
    EXPECT_EQ(host.pending(), 0u);
  }
};

// "New" -> "Terminal" -> "Analogue" on port 1 of the analogue module: one more terminal on the
// port in the database, listed below the port at once.
TEST_F(ModuleCreateBrowserTest, TheUserCreatesATerminalOnAPortFromTheModuleMenu) {
  const vs_bginfo3_t m3 = modules()[3];
  std::vector<unsigned> types;
  std::vector<std::string> before;
  in_own_session([&](telvo::ITelvo10* server) {
    vs_egtyplist_t* list = nullptr;
    ASSERT_EQ(server->egtyplist_get_cand(m3.bgid, 1, &list), S_OK);
    for (u_int i = 0; i < list->vs_egtyplist_t_len; ++i) types.push_back(list->vs_egtyplist_t_val[i]);
    free_list_answer(list);
    vs_eginfo2list_t* terminals = nullptr;
    ASSERT_EQ(server->eginfo2list_get(m3.bgid, 1, &terminals), S_OK);
    for (u_int i = 0; i < terminals->vs_eginfo2list_t_len; ++i) before.push_back(number_of(terminals->vs_eginfo2list_t_val[i].rnr));
    free_list_answer(terminals);
  });
  std::sort(types.begin(), types.end());
  const auto analogue = std::find(types.begin(), types.end(), static_cast<unsigned>(VS_EGTYP_ANALOG));
  ASSERT_NE(analogue, types.end());

  BrowserApp app;
  Browser* browser = open_module(app, "M3 WS-A16");
  ASSERT_NE(browser, nullptr);
  choose(*browser, "Access 1", kNewTerminalFirst + static_cast<unsigned>(analogue - types.begin()));

  std::vector<vs_eginfo2_t> after;
  in_own_session([&](telvo::ITelvo10* server) {
    vs_eginfo2list_t* terminals = nullptr;
    ASSERT_EQ(server->eginfo2list_get(m3.bgid, 1, &terminals), S_OK);
    after.assign(terminals->vs_eginfo2list_t_val, terminals->vs_eginfo2list_t_val + terminals->vs_eginfo2list_t_len);
    free_list_answer(terminals);
  });
  ASSERT_EQ(after.size(), before.size() + 1);
  std::string made;
  for (const vs_eginfo2_t& t : after)
    if (std::find(before.begin(), before.end(), number_of(t.rnr)) == before.end()) {
      made = number_of(t.rnr);
      EXPECT_EQ(t.egtyp, VS_EGTYP_ANALOG);
    }
  ASSERT_FALSE(made.empty());
  EXPECT_GE(row_named(*browser, "Terminal " + made), 0) << "listed at once";
}

// "Replenish" -> "Terminal" -> "Analogue" on port 2: the port is filled as far as it takes
// analogue terminals, and the folder lists below the port what the service lists for it.
TEST_F(ModuleCreateBrowserTest, ReplenishFillsThePortAsFarAsItTakesTheType) {
  const vs_bginfo3_t m3 = modules()[3];
  std::vector<unsigned> types;
  in_own_session([&](telvo::ITelvo10* server) {
    vs_egtyplist_t* list = nullptr;
    ASSERT_EQ(server->egtyplist_get_cand(m3.bgid, 2, &list), S_OK);
    for (u_int i = 0; i < list->vs_egtyplist_t_len; ++i) types.push_back(list->vs_egtyplist_t_val[i]);
    free_list_answer(list);
  });
  std::sort(types.begin(), types.end());
  const auto analogue = std::find(types.begin(), types.end(), static_cast<unsigned>(VS_EGTYP_ANALOG));
  ASSERT_NE(analogue, types.end());

  BrowserApp app;
  Browser* browser = open_module(app, "M3 WS-A16");
  ASSERT_NE(browser, nullptr);
  choose(*browser, "Access 2", kNewTerminalFirst + 48 + static_cast<unsigned>(analogue - types.begin()));

  std::vector<std::string> listed;
  bool still_offered = false;
  in_own_session([&](telvo::ITelvo10* server) {
    vs_eginfo2list_t* terminals = nullptr;
    ASSERT_EQ(server->eginfo2list_get(m3.bgid, 2, &terminals), S_OK);
    for (u_int i = 0; i < terminals->vs_eginfo2list_t_len; ++i)
      listed.push_back("Terminal " + number_of(terminals->vs_eginfo2list_t_val[i].rnr));
    free_list_answer(terminals);
    vs_egtyplist_t* list = nullptr;
    ASSERT_EQ(server->egtyplist_get_cand(m3.bgid, 2, &list), S_OK);
    for (u_int i = 0; i < list->vs_egtyplist_t_len; ++i) still_offered |= list->vs_egtyplist_t_val[i] == VS_EGTYP_ANALOG;
    free_list_answer(list);
  });
  EXPECT_TRUE(listed.size() == m3.sizean || !still_offered) << "filled up to the port's size or until no longer offered";
  EXPECT_FALSE(listed.empty());
  // The rows below "Access 2" up to the next separator.
  std::vector<std::string> shown;
  bool inside = false;
  for (const std::string& r : rows(*browser)) {
    if (r == "Access 2") {
      inside = true;
    } else if (inside && (r == " " || r.rfind("Access ", 0) == 0)) {
      break;
    } else if (inside) {
      shown.push_back(r);
    }
  }
  std::sort(shown.begin(), shown.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(shown, listed);
}

// "New" -> "External line" on a port of the S0 module whose proposal names no trunk group: the
// line gets a trunk group of its own, and both are in the database.
TEST_F(ModuleCreateBrowserTest, TheUserCreatesAnExternalLineWithItsOwnTrunkGroup) {
  const vs_bginfo3_t m4 = modules()[4];
  std::vector<unsigned> types;
  size_t groups_before = 0, lines_before = 0;
  vs_id_t proposed_group{};
  in_own_session([&](telvo::ITelvo10* server) {
    vs_xltgtyplist_get_cand_arg_t arg{};
    arg.mask = 1;
    arg.bgid = m4.bgid;
    arg.annr = 1;
    vs_xltgtyplist_t* list = nullptr;
    ASSERT_EQ(server->xltgtyplist_get_cand(&arg, &list), S_OK);
    for (u_int i = 0; i < list->vs_xltgtyplist_t_len; ++i) types.push_back(list->vs_xltgtyplist_t_val[i]);
    free_list_answer(list);
    ASSERT_FALSE(types.empty());
    std::sort(types.begin(), types.end());
    vs_xltginfo_t* proposal = nullptr;
    ASSERT_EQ(server->xltginfo_default(m4.bgid, 1, static_cast<vs_xltgtyp_t>(types[0]), &proposal), S_OK);
    proposed_group = proposal->bndlid;
    com::CoTaskMemFree(proposal);
    vs_xltgidlist_t none{};
    vs_bndlidlist_t* groups = nullptr;
    ASSERT_EQ(server->bndlidlist_get_valid(&none, &groups), S_OK);
    groups_before = groups->vs_bndlidlist_t_len;
    free_list_answer(groups);
    vs_xltginfolist_t* lines = nullptr;
    ASSERT_EQ(server->xltginfolist_get(m4.bgid, 1, &lines), S_OK);
    lines_before = lines->vs_xltginfolist_t_len;
    free_list_answer(lines);
  });
  const bool own_group = std::string(proposed_group.id, 4) == std::string(4, '\0');

  BrowserApp app;
  Browser* browser = open_module(app, "M4 WX-S0-8");
  ASSERT_NE(browser, nullptr);
  const std::vector<std::string> rows_before = rows(*browser);
  choose(*browser, "Access 1", kNewLineFirst);
  const std::vector<std::string> rows_after = rows(*browser);
  std::string new_row;
  for (const std::string& r : rows_after)
    if (std::find(rows_before.begin(), rows_before.end(), r) == rows_before.end()) new_row = r;

  in_own_session([&](telvo::ITelvo10* server) {
    vs_xltginfolist_t* lines = nullptr;
    ASSERT_EQ(server->xltginfolist_get(m4.bgid, 1, &lines), S_OK);
    EXPECT_GT(lines->vs_xltginfolist_t_len, lines_before) << "one line record per channel of the access";
    EXPECT_EQ(rows_after.size(), rows_before.size() + (lines->vs_xltginfolist_t_len - lines_before))
        << "every record of the new line listed at once";
    free_list_answer(lines);
    vs_xltgidlist_t none{};
    vs_bndlidlist_t* groups = nullptr;
    ASSERT_EQ(server->bndlidlist_get_valid(&none, &groups), S_OK);
    EXPECT_EQ(groups->vs_bndlidlist_t_len, groups_before + (own_group ? 1 : 0));
    free_list_answer(groups);
  });

  // Deleting the new line after confirming brings the port's lines back to before.
  ASSERT_FALSE(new_row.empty());
  list_of(*browser).user_select(row_named(*browser, new_row));
  host.expect_popup(kFolderFirst + 9);
  host.expect_message("Do you really want to delete", ui::IDYES);
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  in_own_session([&](telvo::ITelvo10* server) {
    vs_xltginfolist_t* lines = nullptr;
    ASSERT_EQ(server->xltginfolist_get(m4.bgid, 1, &lines), S_OK);
    EXPECT_EQ(lines->vs_xltginfolist_t_len, lines_before);
    free_list_answer(lines);
    // The trunk group made for the line stays, as a line's deletion leaves its group; the next
    // line of the type is proposed into it, so no second group is made for it.
    vs_xltgidlist_t none{};
    vs_bndlidlist_t* groups = nullptr;
    ASSERT_EQ(server->bndlidlist_get_valid(&none, &groups), S_OK);
    EXPECT_EQ(groups->vs_bndlidlist_t_len, groups_before + (own_group ? 1 : 0));
    free_list_answer(groups);
    vs_xltginfo_t* proposal = nullptr;
    ASSERT_EQ(server->xltginfo_default(m4.bgid, 1, static_cast<vs_xltgtyp_t>(types[0]), &proposal), S_OK);
    EXPECT_NE(std::string(proposal->bndlid.id, 4), std::string(4, '\0'));
    com::CoTaskMemFree(proposal);
  });
}

// "New" -> "Terminal" -> IP system telephone on a software-subscriber port of the controller: the
// "New IP Terminal" dialog proposes a free number; with the MAC address typed and a hardware
// type chosen the telephone is in the database with them, listed at once, and deleted again
// through the menu.
TEST_F(ModuleCreateBrowserTest, TheUserCreatesAnIpTelephoneOnTheControllerAndDeletesIt) {
  const vs_bginfo3_t m17 = modules()[17];
  std::vector<unsigned> types;
  size_t before = 0;
  in_own_session([&](telvo::ITelvo10* server) {
    vs_egtyplist_t* list = nullptr;
    ASSERT_EQ(server->egtyplist_get_cand(m17.bgid, 25, &list), S_OK);
    for (u_int i = 0; i < list->vs_egtyplist_t_len; ++i) types.push_back(list->vs_egtyplist_t_val[i]);
    free_list_answer(list);
    vs_eginfo2list_t* terminals = nullptr;
    ASSERT_EQ(server->eginfo2list_get(m17.bgid, 25, &terminals), S_OK);
    before = terminals->vs_eginfo2list_t_len;
    free_list_answer(terminals);
  });
  std::sort(types.begin(), types.end());
  const auto ip = std::find(types.begin(), types.end(), static_cast<unsigned>(VS_EGTYP_KEYTEL_IP));
  ASSERT_NE(ip, types.end());

  BrowserApp app;
  Browser* browser = open_module(app, m17_name());
  ASSERT_NE(browser, nullptr);
  std::string proposed, type_text;
  choose(*browser, "Access 25", kNewTerminalFirst + static_cast<unsigned>(ip - types.begin()), [&] {
    host.expect_dialog(339, [&](ui::Dialog& d) {
      proposed = d.text(340);
      ASSERT_GE(d.ctl(352).items.size(), 2u);
      d.select(352, 1);
      type_text = d.text(352);
      d.type(333, "00:1a:2b:3c:4d:5e");
      d.click(ui::IDOK);
    });
  });
  ASSERT_FALSE(proposed.empty());

  vs_eginfo2_t made{};
  in_own_session([&](telvo::ITelvo10* server) {
    vs_eginfo2list_t* terminals = nullptr;
    ASSERT_EQ(server->eginfo2list_get(m17.bgid, 25, &terminals), S_OK);
    ASSERT_EQ(terminals->vs_eginfo2list_t_len, before + 1);
    for (u_int i = 0; i < terminals->vs_eginfo2list_t_len; ++i)
      if (number_of(terminals->vs_eginfo2list_t_val[i].rnr) == proposed) made = terminals->vs_eginfo2list_t_val[i];
    free_list_answer(terminals);
  });
  EXPECT_EQ(made.egtyp, VS_EGTYP_KEYTEL_IP);
  EXPECT_EQ(number_of(made.clip), proposed);
  EXPECT_EQ(std::string(made.voipinfo.mac.oui, 8) + std::string(made.voipinfo.mac.no, 8), "00-1A-2B3C-4D-5E");
  char text[201] = {};
  EXPECT_EQ(FrvGetStringFromIphwtyp(text, sizeof text, made.voipinfo.hwtyp), type_text);
  const std::string row = "Terminal " + proposed;
  ASSERT_GE(row_named(*browser, row), 0) << "listed at once";

  list_of(*browser).user_select(row_named(*browser, row));
  host.expect_popup(kFolderFirst + 9);
  host.expect_message("Do you really want to delete", ui::IDYES);
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_LT(row_named(*browser, row), 0);
  in_own_session([&](telvo::ITelvo10* server) {
    vs_eginfo2list_t* terminals = nullptr;
    ASSERT_EQ(server->eginfo2list_get(m17.bgid, 25, &terminals), S_OK);
    EXPECT_EQ(terminals->vs_eginfo2list_t_len, before);
    free_list_answer(terminals);
  });
}

// A UP0 module put into a second frame by a second program: "New" -> "Fixed Part" and "New" ->
// "Radio-Part Port" on its first and third ports make a base station (on ports 1 and 2) and a
// radio-part port in the database,
// listed at once, and the menu's Delete takes both away again.
TEST_F(ModuleCreateBrowserTest, TheUserCreatesAFixedPartAndARadioPartPortAndDeletesThem) {
  vs_bginfo3_t up0{};
  in_own_session([&](telvo::ITelvo10* server) { zlt::testing::make_up0_in_second_frame(server, up0); });
  ASSERT_NE(up0.bgcap, 0u);
  auto counts = [&] {
    std::pair<size_t, size_t> n;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_fpinfolist_t* fps = nullptr;
      ASSERT_EQ(server->fpinfolist_get(up0.bgid, 1, &fps), S_OK);
      n.first = fps->vs_fpinfolist_t_len;
      free_list_answer(fps);
      vs_rpportinfolist_t* rps = nullptr;
      ASSERT_EQ(server->rpportinfolist_get(up0.bgid, 3, &rps), S_OK);
      n.second = rps->vs_rpportinfolist_t_len;
      free_list_answer(rps);
    });
    return n;
  };
  ASSERT_EQ(counts(), std::make_pair(size_t{0}, size_t{0}));

  BrowserApp app;
  Browser* browser = open_module(app, "M1 WS-UP08", "Frame 2");
  ASSERT_NE(browser, nullptr);
  std::vector<std::string> rows_before = rows(*browser);
  choose(*browser, "Access 1", ID_NEW_FIXED_PART_OFFSET);
  EXPECT_EQ(counts(), std::make_pair(size_t{1}, size_t{0}));
  choose(*browser, "Access 3", ID_NEW_RADIO_PART_PORT_OFFSET);
  EXPECT_EQ(counts(), std::make_pair(size_t{1}, size_t{1}));
  std::vector<std::string> made;
  for (const std::string& r : rows(*browser))
    if (std::find(rows_before.begin(), rows_before.end(), r) == rows_before.end()) made.push_back(r);
  ASSERT_EQ(made.size(), 2u) << "both listed at once";

  for (const std::string& r : made) {
    SCOPED_TRACE(r);
    list_of(*browser).user_select(row_named(*browser, r));
    host.expect_popup(kFolderFirst + 9);
    host.expect_message("Do you really want to delete", ui::IDYES);
    ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
    EXPECT_EQ(host.pending(), 0u);
    EXPECT_LT(row_named(*browser, r), 0);
  }
  EXPECT_EQ(counts(), std::make_pair(size_t{0}, size_t{0}));
  EXPECT_EQ(rows(*browser), rows_before);
}

// "Wizard" -> "Set up external lines..." on a port with a free line: the line wizard, started on
// that port, lists the port's free lines; the line set up on a trunk group is in the database
// with it and the module folder lists below the port what the wizard returned.
TEST_F(ModuleCreateBrowserTest, TheLineWizardSetsUpAFreeLineOfThePort) {
  constexpr unsigned kLineWizard = 32769 - 0x8000;
  // Only this test registers the wizard's module: the other tests' menus keep the command
  // greyed, so no test loads and unloads a module it does not use.
  register_modules({LINEASSIST_PATH});
  vs_xltginfo_t free_line{};
  bool found = false;
  in_own_session([&](telvo::ITelvo10* server) {
    vs_xltgsearchfilter_t filter{};
    filter.xltgsearch = VS_XLTGSEARCH_UNUSED;
    vs_cookie_t* cookie = nullptr;
    ASSERT_EQ(server->xltgsearch_begin(&filter, &cookie), S_OK);
    vs_xltgsearch_next_arg_t arg{*cookie, 50};
    vs_xltgsearchinfolistinfo_t* batch = nullptr;
    const com::HRESULT hr = server->xltgsearch_next(&arg, &batch);
    com::CoTaskMemFree(cookie->cookie.cookie_val);
    com::CoTaskMemFree(cookie);
    ASSERT_EQ(hr, S_OK);
    if (batch->xltginfolist.vs_xltginfolist_t_len > 0) {
      free_line = batch->xltginfolist.vs_xltginfolist_t_val[0];
      found = true;
    }
    vs_bool_t* done = nullptr;
    server->xltgsearch_end(batch->cookie, &done);
    com::CoTaskMemFree(done);
    com::CoTaskMemFree(batch->cookie.cookie.cookie_val);
    com::CoTaskMemFree(batch->xltginfolist.vs_xltginfolist_t_val);
    com::CoTaskMemFree(batch);
  });
  ASSERT_TRUE(found) << "the offline system has a free external line";
  std::string module_name;
  for (const auto& [slot, m] : modules())
    if (std::memcmp(&m.bgid, &free_line.bgid, sizeof m.bgid) == 0) {
      char type[64] = {};
      module_name = "M" + std::to_string(slot) + " " + FrvGetStringFromBgtyp(type, sizeof type, m.bgtyp);
    }
  ASSERT_FALSE(module_name.empty()) << "the free line's module is in frame 1";

  BrowserApp app;
  Browser* browser = open_module(app, module_name);
  ASSERT_NE(browser, nullptr);
  const std::vector<std::string> rows_before = rows(*browser);
  choose(*browser, "Access " + std::to_string(free_line.annr), kLineWizard, [&] {
    host.expect_sheet("Line Setup Wizard", [&](ui::PropertySheet& sheet) {
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      ui::PropertyPage* page = sheet.active_page();
      ASSERT_EQ(page->template_id(), 117);
      ASSERT_GT(page->ctl(234).list->count(), 0) << "the port's free lines";
      page->ctl(234).list->user_select(0);
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      page = sheet.active_page();
      ASSERT_EQ(page->template_id(), 206);
      if (page->is_enabled(234) && page->ctl(234).list->count() > 0) {
        page->ctl(234).list->user_select(0);
      } else {
        // No trunk group fits: a new one of the first access type, with no backward seizure.
        page->select(205, 0);
        ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
        if (sheet.active_page()->template_id() == 107) {
          ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
        }
        sheet.active_page()->select(215, 0);
      }
      ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
      ASSERT_EQ(sheet.active_page()->template_id(), 119);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Finish));
    });
  });

  size_t assigned = 0;
  in_own_session([&](telvo::ITelvo10* server) {
    vs_xltginfolist_t* lines = nullptr;
    ASSERT_EQ(server->xltginfolist_get(free_line.bgid, free_line.annr, &lines), S_OK);
    for (u_int i = 0; i < lines->vs_xltginfolist_t_len; ++i)
      assigned += std::string(lines->vs_xltginfolist_t_val[i].bndlid.id, 4) != std::string(4, '\0');
    free_list_answer(lines);
  });
  EXPECT_GT(assigned, 0u) << "the line is on a trunk group";
  EXPECT_GT(rows(*browser).size(), rows_before.size()) << "the lines the wizard returned are listed at once";
}

}  // namespace
