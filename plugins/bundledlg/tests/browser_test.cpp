// The trunk-group dialog as a user meets it on the test catalogue's offline system (its real
// offline database), with the external-side and hardware modules registered beside this one:
// system -> "External" -> "Trunk group", Properties on trunk group 1, its traffic direction
// changed and access code "95" added; a second program reads both back in a session of its
// own. The hardware port sheet's Group page opens the same sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "frvtools/enumtexts.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "platform/language.h"
#include "ui/dialog.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "window_test_support.h"
#include "zltbrowser/browser.h"

namespace {

namespace com = platform::com;
namespace ui = platform::ui;
using com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::testing::free_list_answer;
using zlt::testing::list_of;
using zlt::testing::row_named;
using zlt::testing::rows;

const char* const kSystem = "Head office (offline)";
constexpr unsigned kFolderFirst = 0x1000;              // the list view's first command of a folder's menu
constexpr unsigned kGroupProperties = 32778 - 0x8000;  // "Properties" of a trunk group's menu
constexpr unsigned kPortProperties = 10;               // "Properties" of a module folder's row
constexpr unsigned kNewLineFirst = 32800 - 0x8000;     // the S0 module menu's first line type
constexpr int IDC_VKR = 212, IDC_CODES_ADD = 215, IDC_CODE = 204, IDC_GROUP_PROPERTIES = 233;
constexpr int IDC_ACCESS = 210, IDC_GROUP_NAME = 237;

std::string code_text(const vs_tlnrnr_t& c) { return std::string(c.tlnrnr, strnlen(c.tlnrnr, 4)); }

class BundleBrowserTest : public zlt::testing::WindowTest {
 protected:
  static void SetUpTestSuite() {
    WindowTest::SetUpTestSuite();
    use_module_directory_of(BUNDLEDLG_PATH);
  }
  void SetUp() override {
    start("frvbundledlg-browser", /*hive_files=*/true);
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, HARDWARE_PATH, LINES_PATH,
                      BUNDLEDLG_PATH});
  }
  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }
  // Trunk group number `nr` as the second program reads it, with its access codes.
  vs_bndlinfo2_t group(unsigned nr, std::vector<std::string>* codes = nullptr) {
    vs_bndlinfo2_t out{};
    in_own_session([&](telvo::ITelvo10* server) {
      vs_bndlidlist_t* ids = nullptr;
      ASSERT_EQ(server->bndlidlist_get(VS_XLTGTYP_NONE, &ids), S_OK);
      for (u_int i = 0; i < ids->vs_bndlidlist_t_len; ++i) {
        vs_bndlinfo2_t* g = nullptr;
        ASSERT_EQ(server->bndlinfo2_get(ids->vs_bndlidlist_t_val[i], &g), S_OK);
        if (g->bndlnr == nr) out = *g;
        com::CoTaskMemFree(g);
      }
      free_list_answer(ids);
      if (!codes) return;
      vs_belkzinfolist_t* list = nullptr;
      ASSERT_EQ(server->belkzinfolist_get(out.bndlid, &list), S_OK);
      for (u_int i = 0; i < list->vs_belkzinfolist_t_len; ++i) codes->push_back(code_text(list->vs_belkzinfolist_t_val[i].belkz));
      free_list_answer(list);
    });
    return out;
  }
  // The user's "New" -> "External line" on access 1 of the S0 module in slot 4: the line is
  // made with a trunk group of its own (the seeded database's trunk group 1 is an analogue
  // group without lines, whose properties the folder refuses to open). The new group's number.
  unsigned new_line_group(BrowserApp& app) {
    std::vector<unsigned> before;
    for_each_group([&](const vs_bndlinfo2_t& g) { before.push_back(g.bndlnr); });
    Browser* module = zlt::testing::open_path(app, {kSystem, "Hardware", "Frame 1", "M4 WX-S0-8"});
    EXPECT_NE(module, nullptr);
    if (!module) return 0;
    list_of(*module).user_select(row_named(*module, "Access 1"));
    host.expect_popup(kFolderFirst + kNewLineFirst);
    ui::Window::from_handle(module->view_window())->context_menu(1, ui::Point{10, 10});
    EXPECT_EQ(host.pending(), 0u);
    unsigned made = 0;
    for_each_group([&](const vs_bndlinfo2_t& g) {
      if (std::find(before.begin(), before.end(), g.bndlnr) == before.end() && g.anzxltg > 0) made = g.bndlnr;
    });
    EXPECT_NE(made, 0u) << "the line has a trunk group of its own";
    return made;
  }
  template <class F>
  void for_each_group(F&& f) {
    in_own_session([&](telvo::ITelvo10* server) {
      vs_bndlidlist_t* ids = nullptr;
      ASSERT_EQ(server->bndlidlist_get(VS_XLTGTYP_NONE, &ids), S_OK);
      for (u_int i = 0; i < ids->vs_bndlidlist_t_len; ++i) {
        vs_bndlinfo2_t* g = nullptr;
        ASSERT_EQ(server->bndlinfo2_get(ids->vs_bndlidlist_t_val[i], &g), S_OK);
        f(*g);
        com::CoTaskMemFree(g);
      }
      free_list_answer(ids);
    });
  }
};

TEST_F(BundleBrowserTest, PropertiesOfATrunkGroupChangeItsDirectionAndAddAccessCode95) {
  BrowserApp app;
  const unsigned nr = new_line_group(app);
  ASSERT_NE(nr, 0u);
  std::vector<std::string> before_codes;
  const vs_bndlinfo2_t before = group(nr, &before_codes);
  ASSERT_EQ(std::count(before_codes.begin(), before_codes.end(), "95"), 0);

  Browser* browser = zlt::testing::open_path(app, {kSystem, "External", "Trunk group"});
  ASSERT_NE(browser, nullptr);
  const int row = row_named(*browser, "Trunk group " + std::to_string(nr));
  ASSERT_GE(row, 0) << ::testing::PrintToString(rows(*browser));
  list_of(*browser).user_select(row);
  host.expect_popup(kFolderFirst + kGroupProperties);
  std::string direction;
  host.expect_sheet("Properties of trunk group", [&](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.title(), "Properties of trunk group " + std::to_string(nr));
    ui::PropertyPage& general = sheet.page(0);
    const ui::Control& vkr = general.ctl(IDC_VKR);
    ASSERT_GE(vkr.items.size(), 2u);
    const int other = general.cur_sel(IDC_VKR) == 0 ? 1 : 0;
    direction = vkr.items[static_cast<size_t>(other)].text;
    general.select(IDC_VKR, other);
    ASSERT_TRUE(sheet.select_page(1));
    host.expect_dialog(202, [](ui::Dialog& d) {
      d.type(IDC_CODE, "95");
      ASSERT_TRUE(d.is_enabled(ui::IDOK)) << "95 is a free access code";
      d.click(ui::IDOK);
    });
    sheet.page(1).click(IDC_CODES_ADD);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);

  std::vector<std::string> codes;
  const vs_bndlinfo2_t after = group(nr, &codes);
  EXPECT_NE(after.vkr, before.vkr);
  char text[64] = {};
  EXPECT_EQ(FrvGetStringFromVerkehrsrichtung(text, sizeof text, after.vkr), std::string_view(direction));
  EXPECT_EQ(std::count(codes.begin(), codes.end(), "95"), 1);
  EXPECT_EQ(codes.size(), before_codes.size() + 1);
}

// The hardware plug-in's port sheet: its Group page opens the trunk-group sheet of the line's
// trunk group.
TEST_F(BundleBrowserTest, TheGroupPageOfAPortSheetOpensTheSameSheet) {
  BrowserApp app;
  ASSERT_NE(new_line_group(app), 0u);
  Browser* browser = zlt::testing::open_path(app, {kSystem, "Hardware", "Frame 1", "M4 WX-S0-8"});
  ASSERT_NE(browser, nullptr);
  const auto listed = rows(*browser);
  const auto line = std::find_if(listed.begin(), listed.end(), [](const std::string& r) { return r.starts_with("Line "); });
  ASSERT_NE(line, listed.end()) << ::testing::PrintToString(listed);
  list_of(*browser).user_select(row_named(*browser, *line));
  host.expect_popup(kFolderFirst + kPortProperties);
  bool opened = false;
  host.expect_sheet("", [&](ui::PropertySheet& port) {
    int group_page = -1;
    for (int i = 0; i < port.page_count(); ++i)
      if (port.page(i).template_id() == 177) group_page = i;
    ASSERT_GE(group_page, 0);
    ASSERT_TRUE(port.select_page(group_page));
    ASSERT_TRUE(port.page(group_page).is_enabled(IDC_GROUP_PROPERTIES)) << "the class is registered";
    host.expect_sheet("Properties of trunk group", [&](ui::PropertySheet& sheet) {
      opened = true;
      EXPECT_EQ(sheet.page(0).template_id(), 204);
      EXPECT_EQ(sheet.page(1).template_id(), 209);
      sheet.press(ui::SheetButton::Cancel);
    });
    port.page(group_page).click(IDC_GROUP_PROPERTIES);
    port.press(ui::SheetButton::Cancel);
  });
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_TRUE(opened);
}

// A number typed into the trunk-group sheet and carried to its record by a page change, then
// Cancel: nothing is written, and neither the trunk-group row nor the port sheet's Group page
// shows the typed number; both show what the system holds.
TEST_F(BundleBrowserTest, ACancelledTrunkGroupSheetLeavesTheStoredNumberShown) {
  BrowserApp app;
  const unsigned nr = new_line_group(app);
  ASSERT_NE(nr, 0u);
  const vs_bndlinfo2_t before = group(nr);
  const char* const stored = before.intrnr.natrnr.rnr.rnr;
  const std::string number(stored, strnlen(stored, sizeof before.intrnr.natrnr.rnr.rnr));
  const std::string typed = number == "4799" ? "4798" : "4799";
  auto type_and_cancel = [&](ui::PropertySheet& sheet) {
    sheet.page(0).type(IDC_ACCESS, typed);
    ASSERT_TRUE(sheet.select_page(1));
    sheet.press(ui::SheetButton::Cancel);
  };

  Browser* groups = zlt::testing::open_path(app, {kSystem, "External", "Trunk group"});
  ASSERT_NE(groups, nullptr);
  const int row = row_named(*groups, "Trunk group " + std::to_string(nr));
  ASSERT_GE(row, 0) << ::testing::PrintToString(rows(*groups));
  const std::string shown = list_of(*groups).item_text(row, 2);
  list_of(*groups).user_select(row);
  host.expect_popup(kFolderFirst + kGroupProperties);
  host.expect_sheet("Properties of trunk group", type_and_cancel);
  ui::Window::from_handle(groups->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(list_of(*groups).item_text(row_named(*groups, "Trunk group " + std::to_string(nr)), 2), shown)
      << "the row, not " << typed;

  Browser* module = zlt::testing::open_path(app, {kSystem, "Hardware", "Frame 1", "M4 WX-S0-8"});
  ASSERT_NE(module, nullptr);
  const auto listed = rows(*module);
  const auto line = std::find_if(listed.begin(), listed.end(), [](const std::string& r) { return r.starts_with("Line "); });
  ASSERT_NE(line, listed.end()) << ::testing::PrintToString(listed);
  list_of(*module).user_select(row_named(*module, *line));
  host.expect_popup(kFolderFirst + kPortProperties);
  std::string name_before, name_after;
  host.expect_sheet("", [&](ui::PropertySheet& port) {
    int page = -1;
    for (int i = 0; i < port.page_count(); ++i)
      if (port.page(i).template_id() == 177) page = i;
    ASSERT_GE(page, 0);
    ASSERT_TRUE(port.select_page(page));
    name_before = port.page(page).text(IDC_GROUP_NAME);
    host.expect_sheet("Properties of trunk group", type_and_cancel);
    port.page(page).click(IDC_GROUP_PROPERTIES);
    name_after = port.page(page).text(IDC_GROUP_NAME);
    port.press(ui::SheetButton::Cancel);
  });
  ui::Window::from_handle(module->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_NE(name_before.find(number), std::string::npos) << name_before;
  EXPECT_EQ(name_after, name_before) << "the Group page, not " << typed;
  const vs_bndlinfo2_t after = group(nr);
  EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0) << "nothing written";
}

// The General page drawn in the window's language: the access number's label reads in full, and
// its access letter (Alt and the letter) takes the focus to the number's first field, the
// country code right after the access type. The sheet is opened with Alt+Enter on the row.
TEST_F(BundleBrowserTest, TheAccessNumberIsReachedByItsLabelInTheWindowsLanguage) {
  struct Case {
    platform::Language language;
    std::string label, letter, access_letter;
  };
  const Case cases[] = {
      {platform::Language::English, "Access call number:", "Alt+M", "Alt+E"},
      {platform::Language::German, "Zugangsrufnummer:", "Alt+M", "Alt+U"},
      {platform::Language::French, "N° d'appel d'accès :", "Alt+L", "Alt+C"},
  };
  BrowserApp app;
  const unsigned nr = new_line_group(app);
  ASSERT_NE(nr, 0u);
  zlt::Frames frames(app);
  Browser* browser = zlt::testing::open_path(app, {kSystem, "External", "Trunk group"});
  ASSERT_NE(browser, nullptr);
  use_drawing_host();
  zlt::testing::WindowDriver window = zlt::testing::window_of(frames, browser);
  ASSERT_TRUE(window.click_list_row("Trunk group " + std::to_string(nr)));
  const platform::ProcessLanguageReset restore;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    platform::set_process_language(c.language);
    std::vector<std::string> texts, names;
    std::string focused, access_focused;
    window.handle_modal([&](platform::qtui::testing::ModalWindow& w) {
      texts = w.visible_texts();
      for (const auto& f : w.fields()) names.push_back(f.name);
      ASSERT_TRUE(w.press_key(c.letter));
      focused = w.focused_field();
      ASSERT_TRUE(w.press_key(c.access_letter));
      access_focused = w.focused_field();
      w.press_sheet("cancel");
    });
    window.press_key("Alt+Return");
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.label), texts.end()) << ::testing::PrintToString(texts);
    // The number's letter goes to its first part, the country code; the access's to the access.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(focused, names[1]) << ::testing::PrintToString(names);
    EXPECT_EQ(access_focused, names[3]) << ::testing::PrintToString(names);
  }
  EXPECT_EQ(window.modals().size(), std::size(cases));
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

}  // namespace
