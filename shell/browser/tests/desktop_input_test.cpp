// A person's mouse and keys on the desktop as scripts/run desktop sets it up, in German: the
// pages that wait for a list's click, the in-place rename of the catalogue's rows, and the
// accelerators of the catalogue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "desktop_home.h"
#include "ferovan/search.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "platform/language.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "qtui/qt_host.h"
#include "ui/host.h"
#include "window_test_support.h"
#include "zltbrowser/browser.h"
#include "zltbrowser/frames.h"

namespace {

using Rows = std::vector<std::string>;
using platform::qtui::testing::ModalWindow;
using zlt::testing::WindowDriver;

class DesktopInputTest : public ::testing::Test {
 protected:
  // The README's set-up runs once (it registers every module); each test starts from a copy of
  // what it made.
  static void SetUpTestSuite() {
    zlt::testing::start_offscreen_application();
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
      if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::setenv("LANG", "C.UTF-8", 1);  // the set-up registers in the machine's locale
    made_ = platform::make_temp_dir("zlt-desktop-input-made");
    if (!made_.empty()) zlt::testing::set_up_desktop_home(made_);
  }
  static void TearDownTestSuite() {
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "OSTIVA_MODULE_DIR", "OSTIVA_DATA_DIR"})
      ::unsetenv(name);
    ::unsetenv("LANG");
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    platform::set_process_language(std::nullopt);
    if (!made_.empty()) platform::remove_tree(made_);
  }

  void SetUp() override {
    ASSERT_FALSE(made_.empty());
    ASSERT_TRUE(std::filesystem::exists(zlt::testing::tessavo_folder(made_) + "/ZLT/systems.xml"));
    home_ = platform::make_temp_dir("zlt-desktop-input");
    ASSERT_FALSE(home_.empty());
    std::filesystem::copy(made_, home_, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    ::setenv("XDG_DATA_HOME", (home_ + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home_ + "/config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home_ + "/run").c_str(), 1);
    ::setenv("OSTIVA_DATA_DIR", (zlt::testing::tessavo_folder(home_) + "/desktop").c_str(), 1);
    platform::registry::set_store(nullptr);  // the hive files of this home
    ::setenv("LANG", "de_DE.UTF-8", 1);      // the person's desktop speaks German
    platform::set_process_language(std::nullopt);
    scope_ = std::make_unique<platform::ui::HostScope>(drawing_host_);
  }
  void TearDown() override {
    scope_.reset();
    platform::registry::set_store(nullptr);
    ::setenv("LANG", "C.UTF-8", 1);
    platform::set_process_language(std::nullopt);
    if (!home_.empty()) platform::remove_tree(home_);
  }

  // The configuration database of the catalogue's one offline system.
  std::string database() const {
    const std::string store = catalogue();
    const std::string head = "<system id=\"_";
    const size_t at = store.find(head);
    return at == std::string::npos ? std::string() : zlt::testing::tessavo_folder(home_) + "/{" + store.substr(at + head.size(), 36) + "}";
  }
  std::string catalogue() const { return zlt::testing::read_file(zlt::testing::tessavo_folder(home_) + "/ZLT/systems.xml"); }

  static inline std::string made_;
  static inline std::vector<std::pair<std::string, std::string>> saved_;
  std::string home_;
  platform::qtui::QtHost drawing_host_;
  std::unique_ptr<platform::ui::HostScope> scope_;
};

// The lines of the system's database as "rack/slot/port", read in a session of our own.
Rows lines_in(const std::string& database) {
  Rows out;
  zlt::testing::in_offline_session<telvo::ITelvo8>(database, [&](telvo::ITelvo8* server) {
    vs_xltgsearchfilter_t filter{};
    filter.xltgsearch = VS_XLTGSEARCH_ALL;
    Ferovan::SearchRange<vs_xltgsearchinfolistinfo_t> search(
        [&](vs_cookie_t** cursor) { return server->xltgsearch_begin(&filter, cursor); },
        [&](vs_cookie_t* cursor, vs_xltgsearchinfolistinfo_t** batch) {
          vs_xltgsearch_next_arg_t arg{*cursor, 50};
          return server->xltgsearch_next(&arg, batch);
        },
        [&](vs_cookie_t* cursor) {
          vs_bool_t* done = nullptr;
          const platform::com::HRESULT hr = server->xltgsearch_end(*cursor, &done);
          platform::com::CoTaskMemFree(done);
          return hr;
        });
    for (auto batch : search)
      for (const vs_xltginfo_t& line : batch)
        out.push_back(std::to_string(line.rea.r) + "/" + std::to_string(line.rea.e) + "/" + std::to_string(line.rea.a));
    EXPECT_EQ(search.finish(), platform::com::S_OK);
  });
  std::sort(out.begin(), out.end());
  return out;
}

// The window on the offline system's module M4 (WX-S0-8): its ports.
void open_module(WindowDriver& w) {
  ASSERT_TRUE(w.double_click_list_row("Offline system"));
  ASSERT_TRUE(w.double_click_list_row("Hardware"));
  ASSERT_TRUE(w.double_click_list_row("Rahmen 1"));
  ASSERT_TRUE(w.double_click_list_row("M4"));
  ASSERT_FALSE(w.list_rows().empty());
  ASSERT_EQ(w.list_rows().front(), "Anschluss 1");
}

// The line wizard's line page waits for a click on a line: Back and Next stay as they were
// until one is clicked, through Qt's mouse events on the row. The wizard then finishes with
// what it proposes and the new line is in the database.
TEST_F(DesktopInputTest, TheLineWizardsLinePageTakesAClickAndTheWizardSetsUpTheLine) {
  zlt::BrowserApp app;
  zlt::Frames frames(app);
  zlt::Browser* browser = zlt::testing::open_root(app);
  ASSERT_NE(browser, nullptr);
  WindowDriver w = zlt::testing::window_of(frames, browser);
  open_module(w);
  if (HasFatalFailure()) return;
  const Rows before = lines_in(database());
  Rows line_rows;
  bool next_before = true, next_after = false, finished = false;
  w.handle_modal([&](ModalWindow& m) {
    // The page of the lines: the first page that lists rows.
    for (int i = 0; i < 3 && m.list_rows().empty(); ++i) ASSERT_TRUE(m.press_sheet("next"));
    line_rows = m.list_rows();
    ASSERT_FALSE(line_rows.empty());
    next_before = m.sheet_button_enabled("next");
    ASSERT_TRUE(m.click_list_row(line_rows.front()));
    next_after = m.sheet_button_enabled("next") && m.sheet_button_enabled("back");
    for (int i = 0; i < 8 && m.open() && !m.sheet_button_enabled("finish"); ++i) ASSERT_TRUE(m.press_sheet("next"));
    finished = m.press_sheet("finish");
  });
  ASSERT_TRUE(w.context_menu("Anschluss 1", "Assistent > Amtsleitungen einrichten..."));
  EXPECT_FALSE(next_before);
  EXPECT_TRUE(next_after);
  EXPECT_TRUE(finished);
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
  ASSERT_FALSE(line_rows.empty());
  // The port's line (one per channel) was free before and is set up now.
  const Rows after = lines_in(database());
  EXPECT_EQ(std::count(before.begin(), before.end(), line_rows.front()), 0) << ::testing::PrintToString(before);
  EXPECT_GT(std::count(after.begin(), after.end(), line_rows.front()), 0)
      << line_rows.front() << " in " << ::testing::PrintToString(after);
  EXPECT_GT(after.size(), before.size());
}

// The wizard's next list page waits for a click as well: on the next port's set-up the page of
// the trunk groups, asked for an existing one (the group the first port's set-up made), enables
// Next once its row is clicked, and the second port's line is set up in that group.
TEST_F(DesktopInputTest, TheLineWizardsTrunkGroupPageTakesAClick) {
  zlt::BrowserApp app;
  zlt::Frames frames(app);
  zlt::Browser* browser = zlt::testing::open_root(app);
  ASSERT_NE(browser, nullptr);
  WindowDriver w = zlt::testing::window_of(frames, browser);
  open_module(w);
  if (HasFatalFailure()) return;
  // Through the pages with what they propose; `on_page` may act on each first.
  auto through = [&](const std::function<void(ModalWindow&)>& on_page) {
    return [on_page](ModalWindow& m) {
      for (int i = 0; i < 8 && m.open() && !m.sheet_button_enabled("finish"); ++i) {
        on_page(m);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(m.press_sheet("next")) << "page " << m.current_page();
      }
      EXPECT_TRUE(m.press_sheet("finish"));
    };
  };
  auto click_first_line = [](ModalWindow& m) {
    const Rows rows = m.list_rows();
    if (!rows.empty() && rows.front().find('/') != std::string::npos) {
      ASSERT_TRUE(m.click_list_row(rows.front()));
    }
  };
  w.handle_modal(through(click_first_line));
  ASSERT_TRUE(w.context_menu("Anschluss 1", "Assistent > Amtsleitungen einrichten..."));

  Rows groups;
  bool next_before = true, next_after = false;
  w.handle_modal(through([&](ModalWindow& m) {
    click_first_line(m);
    if (!m.press("Leitung einem vorhandenen Bündel zuordnen")) return;
    groups = m.list_rows();
    ASSERT_FALSE(groups.empty());
    next_before = m.sheet_button_enabled("next");
    ASSERT_TRUE(m.click_list_row(groups.front()));
    next_after = m.sheet_button_enabled("next");
  }));
  ASSERT_TRUE(w.context_menu("Anschluss 2", "Assistent > Amtsleitungen einrichten..."));
  EXPECT_FALSE(groups.empty());
  EXPECT_FALSE(next_before);
  EXPECT_TRUE(next_after);
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
  const Rows lines = lines_in(database());
  EXPECT_GT(std::count(lines.begin(), lines.end(), "1/4/2"), 0) << ::testing::PrintToString(lines);
}

// A Q.SIG-IP entry made by its wizard with what it proposes: on the access-code page of its
// sheet, Edit and Remove wait for a click on an access code's row.
TEST_F(DesktopInputTest, TheQsigIpAccessCodePageTakesAClick) {
  zlt::BrowserApp app;
  zlt::Frames frames(app);
  zlt::Browser* browser = zlt::testing::open_root(app);
  ASSERT_NE(browser, nullptr);
  WindowDriver w = zlt::testing::window_of(frames, browser);
  ASSERT_TRUE(w.double_click_list_row("Offline system"));
  ASSERT_TRUE(w.double_click_list_row("Extern"));
  ASSERT_TRUE(w.double_click_list_row("Q.SIG-IP"));
  w.handle_modal([](ModalWindow& m) {
    for (int i = 0; i < 8 && m.open() && !m.sheet_button_enabled("finish"); ++i) ASSERT_TRUE(m.press_sheet("next"));
    EXPECT_TRUE(m.press_sheet("finish"));
  });
  ASSERT_TRUE(w.context_menu("", "Neu..."));
  ASSERT_EQ(w.list_rows().size(), 1u) << ::testing::PrintToString(w.list_rows());
  Rows codes;
  bool edit_before = true, edit_after = false, remove_after = false;
  w.handle_modal([&](ModalWindow& m) {
    ASSERT_EQ(m.pages().size(), 4u);
    ASSERT_TRUE(m.select_page(3));
    codes = m.list_rows();
    ASSERT_FALSE(codes.empty());
    edit_before = m.button_enabled("Bearbeiten");
    ASSERT_TRUE(m.click_list_row(codes.front()));
    edit_after = m.button_enabled("Bearbeiten");
    remove_after = m.button_enabled("Entfernen");
    EXPECT_TRUE(m.press_sheet("cancel"));
  });
  ASSERT_TRUE(w.click_list_row(w.list_rows().front()));
  w.press_key("Alt+Return");
  EXPECT_FALSE(edit_before);
  EXPECT_TRUE(edit_after);
  EXPECT_TRUE(remove_after);
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

// In the catalogue, on a system and on a folder, the keys do what the row's menu does: Alt+Enter
// opens its properties and Delete asks before it removes (answered No: nothing goes), also
// after a rename was begun and cancelled.
TEST_F(DesktopInputTest, TheCataloguesKeysRunTheRowsOwnCommands) {
  zlt::BrowserApp app;
  zlt::Frames frames(app);
  zlt::Browser* browser = zlt::testing::open_root(app);
  ASSERT_NE(browser, nullptr);
  WindowDriver w = zlt::testing::window_of(frames, browser);
  ASSERT_TRUE(w.context_menu("", "Neu > Ordner"));
  ASSERT_TRUE(w.edit_label("Filialen"));
  const Rows rows = w.list_rows();
  ASSERT_EQ(rows.size(), 2u) << ::testing::PrintToString(rows);
  // A rename begun and cancelled leaves the keys to the rows.
  ASSERT_TRUE(w.click_list_row("Offline system"));
  w.press_key("F2");
  ASSERT_TRUE(w.edit_label("Offline system", "Escape"));
  const std::string stored = catalogue();
  struct Case {
    std::string row, key, answer, modal;
  };
  const Case cases[] = {
      {"Offline system", "Alt+Return", "Abbrechen", "Eigenschaften von Offline system"},
      {"Offline system", "Delete", "Nein", "Möchten Sie diese Anlage wirklich entfernen?"},
      {"Filialen", "Alt+Return", "Abbrechen", "Filialen"},
      {"Filialen", "Delete", "Nein", "Möchten Sie diesen Ordner wirklich entfernen?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row + " " + c.key);
    const size_t seen = w.modals().size();
    ASSERT_TRUE(w.click_list_row(c.row));
    w.answer_modal(c.answer);
    w.press_key(c.key);
    ASSERT_EQ(w.modals().size(), seen + 1) << ::testing::PrintToString(w.modals());
    EXPECT_NE(w.modals().back().find(c.modal), std::string::npos) << w.modals().back();
  }
  EXPECT_EQ(w.list_rows(), rows);
  EXPECT_EQ(catalogue(), stored);
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

// A row of the catalogue is renamed in place: F2, the menu's Umbenennen and a slow second click
// open the editor with its name; Enter stores the new name in the catalogue, Escape keeps the
// old one, and a name the catalogue refuses is said in a box while the editor stays open with
// it. New > Ordner makes "Neuer Ordner" and opens its editor at once.
TEST_F(DesktopInputTest, RowsOfTheCatalogueAreRenamedInPlace) {
  zlt::BrowserApp app;
  zlt::Frames frames(app);
  zlt::Browser* browser = zlt::testing::open_root(app);
  ASSERT_NE(browser, nullptr);
  WindowDriver w = zlt::testing::window_of(frames, browser);

  ASSERT_TRUE(w.click_list_row("Offline system"));
  w.press_key("F2");
  ASSERT_EQ(w.label_editor_text(), "Offline system");
  ASSERT_TRUE(w.edit_label("Zentrale"));
  EXPECT_FALSE(w.label_editor_text());
  EXPECT_EQ(w.list_rows(), Rows{"Zentrale"});
  EXPECT_NE(catalogue().find("<name>Zentrale</name>"), std::string::npos) << catalogue();

  ASSERT_TRUE(w.context_menu("Zentrale", "Umbenennen"));
  ASSERT_EQ(w.label_editor_text(), "Zentrale");
  ASSERT_TRUE(w.edit_label("Verworfen", "Escape"));
  EXPECT_FALSE(w.label_editor_text());
  EXPECT_EQ(w.list_rows(), Rows{"Zentrale"});

  // 64 characters: one more than the catalogue's field holds.
  const std::string too_long(64, 'x');
  ASSERT_TRUE(w.slow_click_list_row("Zentrale"));
  ASSERT_EQ(w.label_editor_text(), "Zentrale");
  w.answer_modal("OK");
  ASSERT_TRUE(w.edit_label(too_long));
  ASSERT_FALSE(w.modals().empty());
  EXPECT_NE(w.modals().back().find("Der Name darf höchstens 63 Zeichen enthalten."), std::string::npos) << w.modals().back();
  EXPECT_EQ(w.label_editor_text(), too_long);
  ASSERT_TRUE(w.edit_label("Zentrale Nord"));
  EXPECT_EQ(w.list_rows(), Rows{"Zentrale Nord"});
  EXPECT_EQ(catalogue().find(too_long), std::string::npos);

  ASSERT_TRUE(w.context_menu("", "Neu > Ordner"));
  EXPECT_EQ(w.label_editor_text(), "Neuer Ordner");
  ASSERT_TRUE(w.edit_label("Filialen"));
  Rows rows = w.list_rows();
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (Rows{"Filialen", "Zentrale Nord"}));
  EXPECT_NE(catalogue().find("Filialen"), std::string::npos) << catalogue();
  EXPECT_EQ(catalogue().find("New Folder"), std::string::npos) << catalogue();
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

}  // namespace
