// The telephone-book folder in a browser window on the test catalogue's offline system (its real
// offline database), with the root, list-view, offline server, catalogue and telephone-book
// modules loaded from the module directory as the program loads them: an entry written by a
// second program shows up when the user opens "Telephone book, speed-dial" and is deleted there,
// and an entry made on the entry page is renamed and deleted; what the database holds is read
// back through the service API in a session of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "book_walk.h"
#include "browser_test_support.h"
#include "offline_session.h"
#include "platform/language.h"
#include "window_test_support.h"
#include "zltbrowser/frames.h"
#include "platform/com/runtime.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace ui = platform::ui;
using platform::com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::testing::list_of;
using zlt::testing::row_named;
using zlt::testing::rows;

constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr unsigned kDelete = 7, kNew = 17, kProperties = 19, kImport = 44, kExport = 45;  // offsets from 0x8000
constexpr int IDC_NAME = 201, IDC_NUMBER = 205, IDC_TYPE = 219, IDC_PATH = 212, IDC_LOG = 1043, IDC_RESULT = 242;
constexpr int IDC_SPEED_DIAL = 209;

// A networked entry (it needs no trunk group) written through `server`.
void add_networked(telvo::ITelvo10* server, const char* name, const char* number) {
  vs_tbeinfo_t entry{};
  entry.tbemask = 0x000E;
  entry.tbetype = VS_TBETYPE_OTHER;
  std::memcpy(entry.tbename.tbename, name, std::strlen(name));
  std::memcpy(entry.tbedialnr.tbedialnr, number, std::strlen(number));
  vs_bool_t* done = nullptr;
  ASSERT_EQ(server->tbeinfo_add(&entry, &done), S_OK) << name;
  platform::com::CoTaskMemFree(done);
}

class DirectoryBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(DIRECTORY_PATH); }
  void SetUp() override {
    start("frvdirectory-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, DIRECTORY_PATH});
  }

  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }

  // The names and numbers the name search of the database returns, five at a time to the end
  // mark.
  // Clears a networked entry as a second program.
  void clear_in_database(const char* number) {
    in_own_session([&](telvo::ITelvo10* server) {
      vs_tbeinfo_t key{};
      key.tbemask = 0x008A;
      key.tbetype = VS_TBETYPE_OTHER;
      std::memcpy(key.tbedialnr.tbedialnr, number, std::strlen(number));
      vs_bool_t* done = nullptr;
      ASSERT_EQ(server->tbeinfo_clear(&key, &done), S_OK);
      platform::com::CoTaskMemFree(done);
    });
  }

  // Runs the folder's command at `offset` (the background menu when nothing is selected).
  template <class Then>
  void command(Browser& browser, unsigned offset, Then&& then) {
    host.expect_popup(kFolderFirst + offset);
    then();
    auto* view = ui::Window::from_handle(browser.view_window());
    int list = 1;
    for (int id : view->control_ids())
      if (view->ctl(id).list) list = id;
    view->context_menu(list, ui::Point{10, 10});
    EXPECT_EQ(host.pending(), 0u);
  }

  // The export wizard run through to `file`: the text of its last page.
  std::string export_book(Browser& browser, const std::string& file) {
    std::string result;
    command(browser, kExport, [&] {
      host.expect_sheet("Export Wizard", [&](ui::PropertySheet& sheet) {
        ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
        sheet.active_page()->type(IDC_PATH, file);
        ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
        result = sheet.active_page()->text(IDC_RESULT);
        ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
      });
    });
    return result;
  }
  // The import wizard run through from `file`: its log, and the text of its last page in `result`.
  std::string import_book(Browser& browser, const std::string& file, std::string* result = nullptr,
                          const char* caption = "Import Wizard") {
    std::string log;
    command(browser, kImport, [&] {
      host.expect_sheet(caption, [&](ui::PropertySheet& sheet) {
        ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
        sheet.active_page()->type(IDC_PATH, file);
        ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
        host.advance(5000);
        ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
        host.advance(5000);
        log = sheet.active_page()->text(IDC_LOG);
        ASSERT_TRUE(sheet.press(ui::SheetButton::Next));
        if (result) *result = sheet.active_page()->text(IDC_RESULT);
        ASSERT_TRUE(sheet.press(ui::SheetButton::Finish));
      });
    });
    return log;
  }

  // Writes a networked entry (it needs no trunk group) as a second program.
  void add_in_database(const char* name, const char* number) {
    in_own_session([&](telvo::ITelvo10* server) { add_networked(server, name, number); });
  }

  // The name of the speed-dial entry `number` of group 1 as the database holds it ("" for none).
  std::string speed_dial_in_database(const char* number) {
    std::string name;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_tbesearchbykw_arg_t arg{};
      arg.tbecount = 1;
      arg.tbemask = 0x1020;
      arg.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(1);
      std::memcpy(arg.tbekw.kw, number, std::strlen(number));
      vs_tbeinfolist_t* list = nullptr;
      ASSERT_EQ(server->tbesearchbykw(&arg, &list), S_OK);
      if (list && list->tbeinfolistcount == 1 && std::string(list->tbeinfo[0].tbekw.kw, strnlen(list->tbeinfo[0].tbekw.kw, 7)) == number)
        name.assign(list->tbeinfo[0].tbename.tbename, strnlen(list->tbeinfo[0].tbename.tbename, 16));
      platform::com::CoTaskMemFree(list);
    });
    return name;
  }

  std::vector<std::pair<std::string, std::string>> names_in_database() {
    std::vector<std::pair<std::string, std::string>> names;
    in_own_session([&](telvo::ITelvo10* server) {
      ASSERT_TRUE(frvdirectory::testing::walk_book_by_name(server, [&](const vs_tbeinfo_t& e) {
        names.emplace_back(std::string(e.tbename.tbename, strnlen(e.tbename.tbename, 17)),
                           std::string(e.tbedialnr.tbedialnr, strnlen(e.tbedialnr.tbedialnr, 25)));
      }));
    });
    return names;
  }
};

TEST_F(DirectoryBrowserTest, AnEntryOfTheDatabaseIsListedAndDeleted) {
  add_in_database("Zed; Quill", "0301234567");
  const auto before = names_in_database();
  const auto held = std::find_if(before.begin(), before.end(), [](const auto& e) { return e.first == "Zed; Quill"; });
  ASSERT_NE(held, before.end());

  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "Telephone book, speed-dial"});
  ASSERT_NE(browser, nullptr);
  const int row = row_named(*browser, "Zed; Quill");
  ASSERT_NE(row, -1) << ::testing::PrintToString(rows(*browser));
  EXPECT_EQ(list_of(*browser).item_text(row, 2), held->second);
  // Every entry of the name search is a row (the speed-dial search may list some again).
  EXPECT_GE(rows(*browser).size(), before.size());

  list_of(*browser).user_select(row);
  host.expect_popup(kFolderFirst + kDelete);
  host.expect_message("Zed; Quill", ui::IDYES);
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  const auto after = names_in_database();
  EXPECT_EQ(std::find_if(after.begin(), after.end(), [](const auto& e) { return e.first == "Zed; Quill"; }), after.end());
  EXPECT_EQ(after.size() + 1, before.size());
  EXPECT_EQ(row_named(*browser, "Zed; Quill"), -1);
}

bool Holds(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& name) {
  return std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == name; }) != entries.end();
}

TEST_F(DirectoryBrowserTest, AnEntryIsMadeOnTheEntryPageRenamedAndDeleted) {
  add_in_database("Anchor", "4700");  // the list view shows its menus over rows
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "Telephone book, speed-dial"});
  ASSERT_NE(browser, nullptr);
  const auto command = [&](unsigned offset, auto then) {
    host.expect_popup(kFolderFirst + offset);
    then();
    auto* view = ui::Window::from_handle(browser->view_window());
    int list = 1;
    for (int id : view->control_ids())
      if (view->ctl(id).list) list = id;
    view->context_menu(list, ui::Point{10, 10});
    EXPECT_EQ(host.pending(), 0u);
  };
  ASSERT_NE(row_named(*browser, "Anchor"), -1) << ::testing::PrintToString(rows(*browser));
  command(kNew, [&] {
    host.expect_sheet("Telephone book", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      page.type(IDC_NAME, "Branch Nord");
      page.type(IDC_NUMBER, "4711");
      page.select(IDC_TYPE, 3);  // VPN
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  ASSERT_TRUE(Holds(names_in_database(), "Branch Nord"));
  int row = row_named(*browser, "Branch Nord");
  ASSERT_NE(row, -1) << ::testing::PrintToString(rows(*browser));

  list_of(*browser).user_select(row);
  command(kProperties, [&] {
    host.expect_sheet("Telephone book", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      EXPECT_EQ(page.text(IDC_NAME), "Branch Nord");
      EXPECT_FALSE(sheet.apply_enabled());  // nothing changed yet
      page.type(IDC_NAME, "Branch North");
      EXPECT_TRUE(sheet.apply_enabled());
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  const auto renamed = names_in_database();
  EXPECT_TRUE(Holds(renamed, "Branch North"));
  EXPECT_FALSE(Holds(renamed, "Branch Nord"));
  row = row_named(*browser, "Branch North");
  ASSERT_NE(row, -1) << ::testing::PrintToString(rows(*browser));

  list_of(*browser).user_select(row);
  command(kDelete, [&] { host.expect_message("Branch North", ui::IDYES); });
  EXPECT_FALSE(Holds(names_in_database(), "Branch North"));
}

// An external entry on the entry page: OK without a type and without a speed-dial number say what
// is missing; made with one, it is listed, and one confirmed delete takes the whole entry away.
TEST_F(DirectoryBrowserTest, AnExternalSpeedDialEntryNamesWhatIsMissingAndGoesWithOneDelete) {
  add_in_database("Anchor", "4700");  // the list view shows its menus over rows
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "Telephone book, speed-dial"});
  ASSERT_NE(browser, nullptr);
  ASSERT_NE(row_named(*browser, "Anchor"), -1) << ::testing::PrintToString(rows(*browser));
  const auto before = names_in_database();
  command(*browser, kNew, [&] {
    host.expect_sheet("Telephone book", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      page.type(IDC_NAME, "Harbour office");
      page.type(IDC_NUMBER, "0401234567");
      EXPECT_FALSE(sheet.ok_enabled()) << "no type yet";
      page.select(IDC_TYPE, 2);  // External
      host.expect_message("needs a speed-dial number", ui::IDOK);
      EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
      EXPECT_FALSE(sheet.ended());
      page.type(IDC_SPEED_DIAL, "55");
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  ASSERT_EQ(speed_dial_in_database("55"), "Harbour office");
  const int row = row_named(*browser, "Harbour office");
  ASSERT_NE(row, -1) << ::testing::PrintToString(rows(*browser));

  list_of(*browser).user_select(row);
  command(*browser, kDelete, [&] { host.expect_message("Harbour office", ui::IDYES); });
  EXPECT_EQ(speed_dial_in_database("55"), "");
  EXPECT_EQ(names_in_database(), before);
  EXPECT_EQ(row_named(*browser, "Harbour office"), -1) << ::testing::PrintToString(rows(*browser));
  // A new window reads the book again: no name-only entry is left behind.
  BrowserApp again;
  browser = zlt::testing::open_path(again, {"Head office (offline)", "Telephone book, speed-dial"});
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(row_named(*browser, "Harbour office"), -1) << ::testing::PrintToString(rows(*browser));
}

// An external entry is renamed on its sheet (its row takes no label edit): the service reads the
// new name back by its speed-dial number, and the list and a new window show it in place of the
// old one.
TEST_F(DirectoryBrowserTest, AnExternalEntryIsRenamedOnItsSheet) {
  add_in_database("Anchor", "4700");  // the list view shows its menus over rows
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "Telephone book, speed-dial"});
  ASSERT_NE(browser, nullptr);
  ASSERT_NE(row_named(*browser, "Anchor"), -1) << ::testing::PrintToString(rows(*browser));
  command(*browser, kNew, [&] {
    host.expect_sheet("Telephone book", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      page.type(IDC_NAME, "Harbour office");
      page.type(IDC_NUMBER, "0401234567");
      page.select(IDC_TYPE, 2);  // External
      page.type(IDC_SPEED_DIAL, "56");
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  ASSERT_EQ(speed_dial_in_database("56"), "Harbour office");
  const int row = row_named(*browser, "Harbour office");
  ASSERT_NE(row, -1) << ::testing::PrintToString(rows(*browser));
  list_of(*browser).user_select(row);
  // The row's label is not edited in place (F2): the name is changed on the entry's sheet.
  EXPECT_FALSE(list_of(*browser).begin_label_edit(row));
  command(*browser, kProperties, [&] {
    host.expect_sheet("Telephone book", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      page.type(IDC_NAME, "Harbour depot");
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  EXPECT_EQ(speed_dial_in_database("56"), "Harbour depot");
  EXPECT_NE(row_named(*browser, "Harbour depot"), -1) << ::testing::PrintToString(rows(*browser));
  EXPECT_EQ(row_named(*browser, "Harbour office"), -1) << ::testing::PrintToString(rows(*browser));
  // A new window reads the book again and lists the entry once, by its new name.
  BrowserApp again;
  browser = zlt::testing::open_path(again, {"Head office (offline)", "Telephone book, speed-dial"});
  ASSERT_NE(browser, nullptr);
  const auto listed = rows(*browser);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "Harbour depot"), 1) << ::testing::PrintToString(listed);
  EXPECT_EQ(row_named(*browser, "Harbour office"), -1) << ::testing::PrintToString(listed);
}

TEST_F(DirectoryBrowserTest, ExportClearAndImportGiveTheSameEntries) {
  add_in_database("Ring; One", "4801");
  add_in_database("Ring \"Two\"", "4802");
  const auto before = names_in_database();
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "Telephone book, speed-dial"});
  ASSERT_NE(browser, nullptr);
  ASSERT_NE(row_named(*browser, "Ring; One"), -1) << ::testing::PrintToString(rows(*browser));
  const std::string file = data_ + "/book";
  EXPECT_EQ(export_book(*browser, file), "Telephone book successfully exported.");
  clear_in_database("4801");
  clear_in_database("4802");
  ASSERT_FALSE(Holds(names_in_database(), "Ring; One"));

  std::string result;
  const std::string log = import_book(*browser, file, &result);
  EXPECT_EQ(result, "The telephone book was imported successfully.") << log;
  auto after = names_in_database();
  auto sorted = before;
  std::sort(after.begin(), after.end());
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(after, sorted) << log;
}

// A book exported and imported straight back changes nothing: the log says of each line that it
// is already in the book and counts none as added; a line changed in the file is counted as
// changed, and the database holds the change.
TEST_F(DirectoryBrowserTest, ABookImportedBackIsAlreadyThereAndAChangedLineIsChanged) {
  add_in_database("Ring; One", "4801");
  add_in_database("Ring \"Two\"", "4802");
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "Telephone book, speed-dial"});
  ASSERT_NE(browser, nullptr);
  const std::string file = data_ + "/book.csv";
  export_book(*browser, file);
  const auto import = [&] { return import_book(*browser, file); };
  std::string text;
  {
    std::ifstream in(file, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  size_t lines = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 1)) ++lines;
  ASSERT_GE(lines, 2u) << text;
  const auto before = names_in_database();

  const std::string same = import();
  size_t already = 0;
  for (size_t at = same.find(": already in the book\r\n"); at != std::string::npos;
       at = same.find(": already in the book\r\n", at + 1))
    ++already;
  EXPECT_EQ(already, lines) << same;
  EXPECT_TRUE(same.ends_with("Import finished:\r\n  0 entries added\r\n  " + std::to_string(lines) +
                             " entries already in the book\r\n  0 entries changed\r\n  0 entries rejected\r\n"))
      << same;
  EXPECT_EQ(names_in_database(), before);

  // The second entry renamed in the file.
  const std::string old_name = "\"Ring \"\"Two\"\"\"";
  const size_t at = text.find(old_name);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, old_name.size(), "Ring Three");
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  const std::string changed = import();
  EXPECT_NE(changed.find("Ring Three: changed (was Ring \"Two\", 4802)\r\n"), std::string::npos) << changed;
  EXPECT_TRUE(changed.ends_with("Import finished:\r\n  0 entries added\r\n  " + std::to_string(lines - 1) +
                                (lines - 1 == 1 ? " entry" : " entries") +
                                " already in the book\r\n  1 entry changed\r\n  0 entries rejected\r\n"))
      << changed;
  const auto after = names_in_database();
  EXPECT_TRUE(Holds(after, "Ring Three"));
  EXPECT_FALSE(Holds(after, "Ring \"Two\""));
  EXPECT_EQ(after.size(), before.size());
}

// The lines the system refuses to add, as a technician's file has them: the log names what each
// lacks in the window's language after the system's own words, and adds the line that lacks
// nothing.
TEST_F(DirectoryBrowserTest, ARefusedLineNamesWhatItLacksInTheWindowsLanguage) {
  struct Case {
    ui::Lang lang;
    const char *folder, *caption, *added, *refused, *speed_dial, *access_code, *type;
  } cases[] = {
      {ui::Lang::En, "Telephone book, speed-dial", "Import Wizard", "Office: added", "refused: ",
       "(an external entry needs a speed-dial number)", "(an external entry needs an access code)", "(no type given)"},
      {ui::Lang::De, "Telefonbuch, Kurzwahl", "Import-Assistent", "Office: hinzugefügt", "abgelehnt: ",
       "(ein externer Eintrag braucht eine Kurzwahlnummer)", "(ein externer Eintrag braucht einen Amtszugang)",
       "(kein Typ angegeben)"},
      {ui::Lang::Fr, "Annuaire, numérotation abrégée", "Assistant d'importation", "Office : ajoutée", "refusée : ",
       "(une entrée externe nécessite un numéro abrégé)", "(une entrée externe nécessite un code d'accès)",
       "(aucun type indiqué)"},
  };
  add_in_database("Anchor", "4700");  // the list view shows its menus over rows
  const std::string file = data_ + "/refused.csv";
  std::ofstream(file, std::ios::binary) << "Harbour,0401234567,extern,0\r\n"  // no speed-dial number
                                        << "Depot,0409999,extern,,,5\r\n"     // no access code
                                        << "Both,0408888,extern\r\n"          // neither
                                        << "Nobody,4711\r\n"                  // no type
                                        << "Blank,4713,\r\n"                  // a type left blank
                                        << "Office,4712,other\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    ui::set_language(c.lang);
    BrowserApp app;
    Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", c.folder});
    ASSERT_NE(browser, nullptr);
    const std::string log = import_book(*browser, file, nullptr, c.caption);
    ui::set_language(std::nullopt);
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2)
      lines.push_back(log.substr(at, end - at));
    const auto line_of = [&](const std::string& name) {
      for (const std::string& l : lines)
        if (l.starts_with(name)) return l;
      return std::string{};
    };
    const std::string harbour = line_of("Harbour"), depot = line_of("Depot"), both = line_of("Both"),
                      nobody = line_of("Nobody"), blank = line_of("Blank");
    EXPECT_NE(harbour.find(c.refused), std::string::npos) << log;
    EXPECT_TRUE(harbour.ends_with(c.speed_dial)) << log;
    EXPECT_TRUE(depot.ends_with(c.access_code)) << log;
    EXPECT_NE(both.find(std::string(c.speed_dial).substr(1, std::strlen(c.speed_dial) - 2) + "; "),
              std::string::npos)
        << log;
    EXPECT_TRUE(both.ends_with(std::string(c.access_code).substr(1))) << log;
    EXPECT_TRUE(nobody.ends_with(c.type)) << log;
    EXPECT_TRUE(blank.ends_with(c.type)) << log;
    EXPECT_EQ(line_of("Office"), c.added) << log;
    EXPECT_TRUE(Holds(names_in_database(), "Office"));
    EXPECT_FALSE(Holds(names_in_database(), "Harbour"));
    clear_in_database("4712");  // added again in the next language
  }
}

}  // namespace

// The telephone book in the drawn German window, as a person's mouse and keys reach it, over a
// book of a thousand entries (a list that scrolls).
class DirectoryWindowTest : public zlt::testing::WindowTest {
 protected:
  static void SetUpTestSuite() {
    WindowTest::SetUpTestSuite();
    use_module_directory_of(DIRECTORY_PATH);
  }
  void SetUp() override {
    start("frvdirectory-window");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, DIRECTORY_PATH});
    speak(platform::Language::German);
  }
  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }
  // Networked entries "Eintrag 0000" on, written in one session and one write group as a
  // second program.
  void add_entries(int count) {
    in_own_session([&](telvo::ITelvo10* server) {
      platform::com::ComPtr<telvo::ITelvoWriteGroup> group;
      ASSERT_EQ(server->QueryInterface(telvo::ITelvoWriteGroup::iid, group.put_void()), S_OK);
      ASSERT_EQ(group->BeginWriteGroup(), S_OK);
      for (int i = 0; i < count; ++i) {
        char name[17], number[12];
        std::snprintf(name, sizeof name, i < 10000 ? "Eintrag %04d" : "Eintrag %05d", i);
        std::snprintf(number, sizeof number, "0301%05d", i);
        add_networked(server, name, number);
        if (::testing::Test::HasFatalFailure()) return;
      }
      ASSERT_EQ(group->EndWriteGroup(), S_OK);
    });
  }
  std::vector<std::string> names_in_database() {
    std::vector<std::string> names;
    in_own_session([&](telvo::ITelvo10* server) {
      ASSERT_TRUE(frvdirectory::testing::walk_book_by_name(
          server, [&](const vs_tbeinfo_t& e) { names.emplace_back(e.tbename.tbename, strnlen(e.tbename.tbename, 17)); }));
    });
    return names;
  }
};

namespace {

// What a progress window comes to show while it is open, in order: each line as it appears
// ("text") and the bar as it appears ("bar done/total").
class ProgressShows : public QObject {
 public:
  ProgressShows() { qApp->installEventFilter(this); }
  ~ProgressShows() override { qApp->removeEventFilter(this); }
  const std::vector<std::string>& seen() const { return seen_; }

  bool eventFilter(QObject* target, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    auto* w = qobject_cast<QWidget*>(target);
    if (!w || w->isWindow() || w->window()->objectName() != QStringLiteral("progress-window")) return false;
    if (auto* label = qobject_cast<QLabel*>(w))
      seen_.push_back(label->text().toStdString());
    else if (auto* bar = qobject_cast<QProgressBar*>(w))
      seen_.push_back("bar " + std::to_string(bar->value()) + "/" + std::to_string(bar->maximum()));
    return false;
  }

 private:
  std::vector<std::string> seen_;
};

}  // namespace

// Ctrl+A marks every entry, a click and a Shift+click far down the scrolled list mark the
// entries between, Shift+Down marks the next; Properties is greyed over several. Delete over
// three asks the book's question for marked entries once, and Yes takes the three away under a
// progress window that first says none of three went, from the list at once, from the system and
// after F5.
TEST_F(DirectoryWindowTest, SeveralEntriesAreMarkedByMouseAndKeysAndGoAfterOneQuestion) {
  add_entries(1000);
  if (HasFatalFailure()) return;
  BrowserApp app;
  zlt::Frames frames(app);
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "Telefonbuch, Kurzwahl"});
  ASSERT_NE(browser, nullptr);
  use_drawing_host();
  zlt::testing::WindowDriver window = zlt::testing::window_of(frames, browser);
  const std::vector<std::string> all = window.list_rows();
  ASSERT_GE(all.size(), 1000u);
  ASSERT_TRUE(window.list_takes_several());

  ASSERT_TRUE(window.click_list_row("Eintrag 0005"));
  window.press_key("Ctrl+A");
  EXPECT_EQ(window.selected_rows(), all);

  ASSERT_TRUE(window.click_list_row("Eintrag 0005"));
  ASSERT_TRUE(window.click_list_row("Eintrag 0950", "Shift"));
  const std::vector<std::string> between = window.selected_rows();
  ASSERT_EQ(between.size(), 946u);
  EXPECT_EQ(between.front(), "Eintrag 0005");
  EXPECT_EQ(between.back(), "Eintrag 0950");
  // Properties opens only one entry: greyed over several, on the menu and the toolbar.
  const std::vector<std::string> enabled = window.menu_of("Eintrag 0950");
  EXPECT_TRUE(std::find(enabled.begin(), enabled.end(), "Löschen") != enabled.end()) << ::testing::PrintToString(enabled);
  EXPECT_TRUE(std::find(enabled.begin(), enabled.end(), "Eigenschaften") == enabled.end()) << ::testing::PrintToString(enabled);
  EXPECT_TRUE(std::find(window.last_menu().begin(), window.last_menu().end(), "Eigenschaften") != window.last_menu().end());
  EXPECT_EQ(window.selected_rows().size(), 946u);

  ASSERT_TRUE(window.click_list_row("Eintrag 0500"));
  window.press_key("Shift+Down");
  window.press_key("Shift+Down");
  const std::vector<std::string> three{"Eintrag 0500", "Eintrag 0501", "Eintrag 0502"};
  ASSERT_EQ(window.selected_rows(), three);

  const size_t asked = window.modals().size();
  window.answer_modal("Ja");
  {
    ProgressShows progress;
    window.press_key("Delete");
    // The window says how many are to go before the first goes, also when one step takes all.
    ASSERT_GE(progress.seen().size(), 2u) << ::testing::PrintToString(progress.seen());
    EXPECT_EQ(progress.seen()[0], "0 von 3 Einträgen gelöscht") << ::testing::PrintToString(progress.seen());
    EXPECT_EQ(progress.seen()[1], "bar 0/3") << ::testing::PrintToString(progress.seen());
  }
  ASSERT_EQ(window.modals().size(), asked + 1) << ::testing::PrintToString(window.modals());
  EXPECT_EQ(window.modals().back(), "Telefonbucheinträge löschen: Wollen Sie die markierten Einträge wirklich löschen?");
  auto holds_none = [&](const std::vector<std::string>& rows) {
    for (const std::string& gone : three)
      if (std::find(rows.begin(), rows.end(), gone) != rows.end()) return false;
    return true;
  };
  EXPECT_EQ(window.list_rows().size(), all.size() - 3);
  EXPECT_TRUE(holds_none(window.list_rows()));
  const std::vector<std::string> stored = names_in_database();
  EXPECT_TRUE(holds_none(stored));
  EXPECT_NE(std::find(stored.begin(), stored.end(), "Eintrag 0503"), stored.end());
  window.press_key("F5");
  EXPECT_EQ(window.list_rows().size(), all.size() - 3);
  EXPECT_TRUE(holds_none(window.list_rows()));
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

namespace {

// How long the GUI thread keeps a person waiting while a progress window is open: a timer of
// the GUI thread's event loop asks every 5 ms, and the longest gap between two answers with the
// window open both times is kept. It also reads the window's bar and, once the bar has reached
// `cancel_at` (0 to 1) of its range, clicks its Cancel as a person does.
class WhileProgressShows {
 public:
  explicit WhileProgressShows(double cancel_at = 2) : cancel_at_(cancel_at) {
    clock_.start();
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    timer_.start(5);
  }
  qint64 worst_gap_ms() const { return worst_; }
  bool seen() const { return seen_; }
  // The bar's value and range when Cancel was clicked (-1 while it was not).
  int cancelled_at() const { return cancelled_at_; }
  int range() const { return range_; }
  qint64 shown_ms() const { return shown_ms_; }

 private:
  void tick() {
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->objectName() == QStringLiteral("progress-window")) window = w;
    const qint64 now = clock_.elapsed();
    if (!window) {
      if (last_ >= 0) shown_ms_ += now - shown_since_;
      last_ = -1;
      return;
    }
    if (last_ >= 0) worst_ = std::max(worst_, now - last_);
    if (last_ < 0) shown_since_ = now;
    last_ = now;
    seen_ = true;
    auto* bar = window->findChild<QProgressBar*>();
    auto* cancel = window->findChild<QPushButton*>(QStringLiteral("cancel"));
    if (!bar || !cancel || cancelled_at_ >= 0 || bar->maximum() <= 0) return;
    range_ = bar->maximum();
    if (bar->value() >= cancel_at_ * bar->maximum()) {
      cancelled_at_ = bar->value();
      QTest::mouseClick(cancel, Qt::LeftButton);
    }
  }

  double cancel_at_;
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = -1, worst_ = 0, shown_since_ = 0, shown_ms_ = 0;
  bool seen_ = false;
  int cancelled_at_ = -1, range_ = 0;
};

}  // namespace

// The whole delete of 12,000 entries, from the Delete key to the list read again, in the release
// build; the checking builds' instrumented code runs several times slower.
#if defined(PROJECT_SANITIZED_ADDRESS) || defined(PROJECT_SANITIZED_THREAD)
constexpr qint64 kWholeDeleteMs = 15000;
#else
constexpr qint64 kWholeDeleteMs = 5000;
#endif

// 12,000 entries marked with Ctrl+A and deleted after one question: the delete runs under a
// progress window that answers throughout; Cancel at half keeps what went, says how many, and
// leaves the rest in the system and in the list after F5. A second delete of the rest runs to its
// end, and the whole book is gone within seconds.
TEST_F(DirectoryWindowTest, ThousandsOfMarkedEntriesGoAsAJobThatAnswersAndCancelKeepsTheRest) {
  constexpr int kEntries = 12000;
  add_entries(kEntries);
  if (HasFatalFailure()) return;
  const size_t stored = names_in_database().size();
  ASSERT_GE(stored, size_t{kEntries});
  BrowserApp app;
  zlt::Frames frames(app);
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "Telefonbuch, Kurzwahl"});
  ASSERT_NE(browser, nullptr);
  use_drawing_host();
  zlt::testing::WindowDriver window = zlt::testing::window_of(frames, browser);
  const std::vector<std::string> all = window.list_rows();
  ASSERT_GE(all.size(), stored);

  ASSERT_TRUE(window.click_list_row(all.front()));
  window.press_key("Ctrl+A");
  ASSERT_EQ(window.selected_rows().size(), all.size());
  window.answer_modal("Ja");
  // The count is said once the progress window has gone.
  bool progress_open_when_told = false;
  window.handle_modal([&](platform::qtui::testing::ModalWindow& told) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->objectName() == QStringLiteral("progress-window")) progress_open_when_told = true;
    EXPECT_TRUE(told.press("OK"));
  });
  size_t deleted = 0;
  QElapsedTimer took;
  qint64 spent = 0;  // in both deletes
  {
    WhileProgressShows probe(0.5);
    took.start();
    window.press_key("Delete");
    spent = took.elapsed();
    ASSERT_TRUE(probe.seen());
    ASSERT_GE(probe.cancelled_at(), 0) << "no Cancel was clicked";
    EXPECT_EQ(probe.range(), static_cast<int>(all.size()));
    EXPECT_LT(probe.worst_gap_ms(), 100) << "the window did not answer meanwhile";
    ASSERT_GE(window.modals().size(), 2u) << ::testing::PrintToString(window.modals());
    const std::string told = window.modals().back();
    const std::string start = "Telefonbucheinträge löschen: Das Löschen wurde abgebrochen: ";
    ASSERT_TRUE(told.starts_with(start)) << told;
    deleted = std::stoul(told.substr(start.size()));
    EXPECT_EQ(told, start + std::to_string(deleted) + " von " + std::to_string(all.size()) +
                        " Einträgen wurden gelöscht, die übrigen sind noch im Telefonbuch.");
    EXPECT_FALSE(progress_open_when_told) << "the progress window was still open when the count was said";
    // Cancel is taken at the entry it came to.
    EXPECT_GE(deleted, static_cast<size_t>(probe.cancelled_at()));
    EXPECT_LT(deleted, static_cast<size_t>(probe.cancelled_at()) + all.size() / 10);
  }
  // The first rows went, in the list's order; the rest are kept.
  const std::vector<std::string> kept = names_in_database();
  EXPECT_EQ(kept.size(), stored - deleted);
  EXPECT_EQ(std::find(kept.begin(), kept.end(), all[deleted - 1]), kept.end()) << all[deleted - 1];
  EXPECT_NE(std::find(kept.begin(), kept.end(), all[deleted]), kept.end()) << all[deleted];
  EXPECT_EQ(window.list_rows().size(), all.size() - deleted);
  window.press_key("F5");
  EXPECT_EQ(window.list_rows().size(), all.size() - deleted);

  // The rest to its end.
  ASSERT_TRUE(window.click_list_row(window.list_rows().front()));
  window.press_key("Ctrl+A");
  window.answer_modal("Ja");
  {
    WhileProgressShows probe;
    took.start();
    window.press_key("Delete");
    spent += took.elapsed();
    EXPECT_LT(probe.worst_gap_ms(), 100) << "the window did not answer meanwhile";
    EXPECT_TRUE(probe.seen());
    std::printf(
        "%zu entries deleted in %lld ms (the rest with the progress window shown %lld ms, "
        "its longest wait for an answer %lld ms)\n",
        all.size(), static_cast<long long>(spent), static_cast<long long>(probe.shown_ms()),
        static_cast<long long>(probe.worst_gap_ms()));
    EXPECT_LT(spent, kWholeDeleteMs);
  }
  EXPECT_TRUE(names_in_database().empty());
  EXPECT_TRUE(window.list_rows().empty()) << window.list_rows().size();
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}
