// Several rows selected by a person and worked on at once, in the German window of the desktop as
// `scripts/run desktop` sets it up, on both releases, by the mouse and by keys alone. In every
// folder the system's tree reaches (once its sub-folders have been walked), two rows are selected:
// where the folder has a New, two objects made through it, else its last two rows (where those
// have no menu together, two free slots of a frame, the first two neighbours that have one), by a
// click and a Ctrl+click, or the arrows, Ctrl+Down and Ctrl+Space; a folder that asks for single
// selection keeps one. Then:
//   - the rows' menu, opened on the second, keeps both selected;
//   - Properties opens one window for both; OK without a change writes nothing to the database;
//     field by field it shows what each row's own sheet shows where they agree, and the mixed
//     state ("verschieden", empty, the count, a check box neither on nor off) where they differ;
//   - every other entry of the menu (by keys through the menu key; of a submenu's submenu, the
//     types of New > Terminal, the first) opens one window or question for both, Open and
//     Explorer one window for each row, and no error box; cancelled or answered No it writes
//     nothing; one that acts at once changes both rows or neither, and what it made (the
//     terminals or lines New and Replenish put on two ports) is deleted again together;
//   - Delete asks one question for both (with their count, where the folder's text has one); No
//     keeps both rows and the database; Yes takes both rows away, from the list and from the
//     database, also after F5.
// A table of what was met is printed; a fault fails the test with its folder.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../../tools/tests/webconfig_support.h"
#include "desktop_home.h"
#include "desktop_test_fixture.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "qtui/qt_host.h"
#include "qtui/render.h"
#include "ui/host.h"
#include "window_test_support.h"
#include "zltbrowser/browser.h"
#include "zltbrowser/frames.h"

namespace {

struct Release {
  unsigned major, minor;
  bool keys = false;
};

// The records of the configuration database below `folder` (the service's "run" copy), by record
// type, each as its image; the free-id pool left out (an id given back waits there).
using Records = std::map<unsigned, std::multiset<std::string>>;
Records records_below(const std::string& folder) {
  Records out;
  std::error_code error;
  for (const auto& f : std::filesystem::recursive_directory_iterator(folder, error)) {
    const std::string name = f.path().filename().string();
    if (!f.is_regular_file() || name.rfind("dbx.", 0) != 0 || name.find("journal") != std::string::npos ||
        f.path().parent_path().filename() != "run")
      continue;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(f.path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT addr, image FROM rec", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
          const unsigned type = static_cast<unsigned>(sqlite3_column_int64(st, 0)) >> 24;
          if (type == 105 || type == 106) continue;  // the free-id pool and its heads
          const auto* image = static_cast<const char*>(sqlite3_column_blob(st, 1));
          out[type].insert(std::string(image ? image : "", static_cast<size_t>(sqlite3_column_bytes(st, 1))));
        }
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
  }
  return out;
}

// The record types whose records differ, with how many came and went ("" when none).
std::string records_differ(const Records& before, const Records& after) {
  std::set<unsigned> types;
  for (const auto* r : {&before, &after})
    for (const auto& [type, images] : *r) types.insert(type);
  std::string out;
  static const std::multiset<std::string> none;
  for (unsigned type : types) {
    const auto& was = before.count(type) ? before.at(type) : none;
    const auto& now = after.count(type) ? after.at(type) : none;
    if (was == now) continue;
    std::multiset<std::string> came = now, went = was;
    for (const std::string& image : was)
      if (auto at = came.find(image); at != came.end()) came.erase(at);
    for (const std::string& image : now)
      if (auto at = went.find(image); at != went.end()) went.erase(at);
    out += " type " + std::to_string(type) + ": +" + std::to_string(came.size()) + " -" + std::to_string(went.size()) + ";";
  }
  return out;
}

// A sheet's fields page by page as a person reads them, each page reached by its tab; a window
// without pages is one page named "".
using ModalWindow = platform::qtui::testing::ModalWindow;
using SheetFields = std::vector<std::pair<std::string, std::vector<ModalWindow::Field>>>;
SheetFields read_sheet(ModalWindow& w) {
  const std::vector<std::string> pages = w.pages();
  if (pages.empty()) return {{"", w.fields()}};
  SheetFields out;
  const int at = w.current_page();
  for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
    if (w.current_page() != i && !w.select_page(i)) continue;
    out.push_back({pages[i], w.fields()});
  }
  if (w.current_page() != at) w.select_page(at);
  return out;
}

// Whether `shown` is the sum of two counts `a` and `b` of one unit ("24 Anschlüsse" for "16
// Anschlüsse" and "8 Anschlüsse"): the content of two rows together.
bool sum_of(const std::string& a, const std::string& b, const std::string& shown) {
  auto split = [](const std::string& text, unsigned long* count) {
    size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
    if (digits == 0 || digits > 9) return std::string("\n");  // no count
    *count = std::stoul(text.substr(0, digits));
    return text.substr(digits);
  };
  unsigned long x = 0, y = 0, z = 0;
  const std::string unit = split(shown, &z);
  return unit != "\n" && split(a, &x) == unit && split(b, &y) == unit && x + y == z;
}

// Whether `shown` is the mixed state a sheet over several rows gives a field whose rows differ:
// a text left empty, saying they differ, that there is more than one or giving their count ("2
// Rahmen ausgewählt"), a check box neither on nor off, radio buttons none chosen.
bool mixed(const ModalWindow::Field& shown) {
  if (shown.kind == "check") return shown.value == "[-]";
  if (shown.kind == "radio") return shown.value == "[ ]";
  return shown.value.empty() || shown.value.rfind("2 ", 0) == 0 || shown.value.rfind("Mehr als ein", 0) == 0 ||
         shown.value.find("verschieden") != std::string::npos ||
         shown.value.find("unterschiedlich") != std::string::npos || shown.value.find("mehrere") != std::string::npos;
}

// The fields of the sheet over both rows that do not show what the rows' own sheets show: the
// value both share, or the mixed state where they differ ("page / field: ..."). A field is found
// by its page's caption, its name and its place among the fields of that name; one that a row's
// own sheet lacks is counted in `unmatched`. A field the sheet over both greys (one it does not
// edit for several: what it shows there is no row's) and that does not show theirs goes to
// `greyed` instead. `first_alone` tells whether the sheet over both
// showed the first row's own values throughout where the rows differ (a sheet that edits the
// first of the selection).
std::vector<std::string> merged_faults(const SheetFields& both, const SheetFields& one, const SheetFields& two,
                                       int* compared, int* unmatched, std::vector<std::string>* greyed,
                                       bool* first_alone) {
  *first_alone = true;
  bool differ = false;
  using Key = std::pair<std::string, int>;  // name, place among the page's fields of that name
  auto keyed = [](const std::vector<ModalWindow::Field>& fields) {
    std::map<Key, ModalWindow::Field> out;
    std::map<std::string, int> seen;
    for (const auto& f : fields) out[{f.name, seen[f.name]++}] = f;
    return out;
  };
  auto page_of = [&](const SheetFields& sheet, const std::string& caption) {
    for (const auto& [name, fields] : sheet)
      if (name == caption) return keyed(fields);
    return std::map<Key, ModalWindow::Field>{};
  };
  std::vector<std::string> out;
  for (const auto& [caption, fields] : both) {
    const auto a = page_of(one, caption), b = page_of(two, caption);
    for (const auto& [key, shown] : keyed(fields)) {
      const auto at_a = a.find(key), at_b = b.find(key);
      if (at_a == a.end() || at_b == b.end() || at_a->second.kind != shown.kind || at_b->second.kind != shown.kind) {
        ++*unmatched;
        continue;
      }
      const std::string& va = at_a->second.value;
      const std::string& vb = at_b->second.value;
      const std::string where = (caption.empty() ? "" : caption + " / ") + key.first;
      std::string wrong;
      if (va == vb && shown.value != va)
        wrong = where + ": shows \"" + shown.value + "\" where both rows have \"" + va + "\"";
      else if (va != vb && !mixed(shown) && !sum_of(va, vb, shown.value))
        wrong = where + ": shows \"" + shown.value + "\" where the rows have \"" + va + "\" and \"" + vb + "\"";
      if (!wrong.empty() && !shown.enabled) {
        greyed->push_back(wrong);
        continue;
      }
      ++*compared;
      if (shown.value != va) *first_alone = false;
      if (va != vb) differ = true;
      if (!wrong.empty()) out.push_back(wrong);
    }
  }
  *first_alone = *first_alone && differ;
  return out;
}

class DesktopSeveralTest : public zlt::testing::FreshDesktopTest<DesktopSeveralTest, ::testing::TestWithParam<Release>> {
 public:
  static constexpr const char* kName = "zlt-desktop-several";

 protected:
  void prepare_home() override { use_release(GetParam().major, GetParam().minor); }
  std::string tessavo() const { return zlt::testing::tessavo_folder(home_); }
};

bool contains(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

TEST_P(DesktopSeveralTest, TwoRowsSelectedInEveryFolderGetOneSheetOneQuestionAndGoTogether) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  const bool keys = GetParam().keys;
  // The web links' Open starts the offline system's web configurator: on a port nobody uses,
  // ended with the test.
  frvtools::testing::reset_web_servers(webconfig_testing::free_port());
  struct EndWebServers {
    ~EndWebServers() { frvtools::testing::reset_web_servers(); }
  } end_web_servers;
  zlt::BrowserApp app;
  zlt::Frames frames(app);
  zlt::Browser* browser = zlt::testing::open_root(app);
  ASSERT_NE(browser, nullptr);
  auto window = zlt::testing::window_of(frames, browser);
  ASSERT_TRUE(window.double_click_list_row("Offline system"));
  const std::string properties = "Eigenschaften", remove = "Löschen";

  struct Table {
    int folders = 0, pairs = 0, single = 0, made = 0, sheets = 0, questions = 0, deleted = 0;
    int compared = 0, unmatched = 0, commands = 0;
    std::vector<std::string> sheets_met, questions_met, faults, also_for_one, commands_met, first_alone, greyed, menus, alike;
  } table;
  auto fault = [&](const std::string& where, const std::string& what) { table.faults.push_back(where + ": " + what); };
  auto path_of = [](const std::vector<std::string>& path) {
    std::string out;
    for (const auto& p : path) out += (out.empty() ? "" : " > ") + p;
    return out;
  };
  // Rows `first` and `second` (first above) selected as a person does: by the mouse a click and a
  // Ctrl+click; by keys the arrows to the first, Ctrl+Down to the second and Ctrl+Space.
  auto select_two = [&](const std::string& first, const std::string& second) {
    if (!keys) {
      window.click_list_row(first);
      window.click_list_row(second, "Ctrl");
    } else {
      const size_t count = window.list_rows().size();
      window.press_key("Home");
      for (size_t i = 0; i < count && window.current_row() != first; ++i) window.press_key("Down");
      // (Home on the row that is current already moves nothing: Space selects it.)
      if (window.selected_rows() != std::vector<std::string>{first}) window.press_key("Space");
      for (size_t i = 0; i < count && window.current_row() != second; ++i) window.press_key("Ctrl+Down");
      window.press_key("Ctrl+Space");
    }
    return window.selected_rows() == std::vector<std::string>{first, second};
  };
  // The rows' command `entry` on the selection: by the mouse from the menu of the second row, by
  // keys Alt+Enter for Properties and Delete for Delete.
  auto command = [&](const std::string& second, const std::string& entry) {
    if (!keys) return window.context_menu(second, entry);
    window.press_key(entry == properties ? "Alt+Return" : "Delete");
    return true;
  };
  // A window of a New gone through with what it proposes (the making is not the road looked at
  // here: by the mouse in both runs); a box is answered OK.
  auto go_through = [&](platform::qtui::testing::ModalWindow& w) {
    for (int page = 0; page < 12 && w.open(); ++page) {
      if (!w.box_text().empty()) {
        if (!w.press("OK")) w.press("Ja");
        return;
      }
      if (w.sheet_button_enabled("finish")) {
        w.press_sheet("finish");
        continue;
      }
      if (w.sheet_button_enabled("next")) {
        const int at = w.current_page();
        w.press_sheet("next");
        if (w.open() && w.current_page() == at) w.select_list_rows(1), w.press_sheet("next");
        continue;
      }
      if (w.sheet_button_enabled("ok") || w.button_enabled("OK")) {
        if (!w.press_sheet("ok")) w.press("OK");
        continue;
      }
      break;
    }
    if (w.open() && !w.press_sheet("cancel")) w.press("Abbrechen");
  };
  // Two objects made through the folder's first New, where it has one: the rows they added.
  auto make_two = [&]() -> std::vector<std::string> {
    const auto shown = window.menu_of("");
    std::string entry;
    for (const std::string& e : window.submenu_entries())
      if (e.rfind("Neu > ", 0) == 0) entry = entry.empty() ? e : entry;
    for (const std::string& e : shown)
      if (entry.empty() && e.rfind("Neu", 0) == 0 && e.find(" > ") == std::string::npos && e != "Neu") entry = e;
    if (entry.empty()) return {};
    const std::vector<std::string> before = window.list_rows();
    for (int i = 0; i < 2; ++i) {
      window.handle_modal([&](platform::qtui::testing::ModalWindow& w) { go_through(w); });
      window.context_menu("", entry);
      window.forget_answers();
    }
    std::vector<std::string> made;
    for (const std::string& r : window.list_rows())
      if (!contains(before, r)) made.push_back(r);
    return made;
  };

  // The sheet of `row` alone, its fields read and the sheet cancelled; whether one opened.
  auto alone = [&](const std::string& row, SheetFields* fields) {
    // A row whose own menu offers no Properties has no sheet of its own (a built-in child of the
    // network root beside a registered root, whose sheet the pair's Properties opens).
    window.click_list_row(row);
    if (!contains(window.menu_of(row), properties)) return false;
    const size_t at = window.modals().size();
    window.handle_modal([&](platform::qtui::testing::ModalWindow& w) {
      if (!w.box_text().empty()) return void(w.press("OK"));
      *fields = read_sheet(w);
      if (!w.press_sheet("cancel")) w.press("Abbrechen");
    });
    window.click_list_row(row);
    window.context_menu(row, properties);
    window.forget_answers();
    return window.modals().size() - at == 1 && !fields->empty();
  };
  // Every other entry of the two rows' menu, chosen on both (by keys with the menu key): a
  // window or question is one for both (for Open, one per row), no error box; cancelled or
  // answered No, the database keeps what it had. An entry that opens nothing acts on both rows:
  // their cells change for each or for neither; the rows it made are deleted again.
  auto run_others = [&](const std::string& pair, const std::string& first, const std::string& second,
                        const std::vector<std::string>& menu) {
    std::vector<std::string> submenu = window.submenu_entries(), entries;
    for (const std::string& e : menu) {
      const bool parent = std::any_of(submenu.begin(), submenu.end(), [&](const std::string& s) { return s.rfind(e + " > ", 0) == 0; });
      if (!parent && e != properties && e != remove) entries.push_back(e);
    }
    // Of the entries of one submenu of a submenu (the types of "Neu > Endgerät"), the first: one
    // command, the type its parameter; each further one would fill the ports again.
    std::set<std::string> groups;
    for (const std::string& e : submenu) {
      const size_t last = e.rfind(" > ");
      const std::string group = e.substr(0, last);
      if (group.find(" > ") == std::string::npos || groups.insert(group).second) entries.push_back(e);
    }
    for (const std::string& entry : entries) {
      const std::string what = pair + ", " + entry;
      if (!select_two(first, second)) return fault(what, "selected " + ::testing::PrintToString(window.selected_rows()));
      // An entry an earlier one took away (New on ports that hold a terminal now) is not run.
      const std::vector<std::string> now = window.menu_of(second);
      const std::vector<std::string>& now_sub = window.submenu_entries();
      if (!contains(now, entry) && !contains(now_sub, entry)) {
        table.commands_met.push_back(what + ": no longer offered");
        continue;
      }
      const Records before = records_below(tessavo());
      const std::vector<std::string> rows_before = window.list_rows();
      const auto cells_first = window.list_row_cells(first), cells_second = window.list_row_cells(second);
      const std::string title = window.title();
      const std::vector<std::string> others_before = window.other_windows();
      const std::vector<zlt::Browser*> browsers_before = app.windows();
      const size_t modals_before = window.modals().size();
      bool answered = false;  // a window cancelled or a question answered No
      for (int i = 0; i < 3; ++i)
        window.handle_modal([&](platform::qtui::testing::ModalWindow& w) {
          answered = true;
          if (!w.box_text().empty()) {
            if (!w.press("Nein") && !w.press("Abbrechen")) w.press("OK");
          } else if (!w.press_sheet("cancel") && !w.press("Abbrechen")) {
            w.press_key("Escape");
          }
        });
      // (The menu key goes to the active window: a box closed before leaves none active here,
      // where no window system gives it back; a person clicks the window first.)
      const std::string keys_at = window.keys_go_to();
      if (keys && keys_at != "list" && keys_at != "tree" && keys_at != "window") window.activate();
      const bool chosen = keys ? window.menu_key(entry) : window.context_menu(second, entry);
      window.forget_answers();
      ++table.commands;
      if (!chosen) {
        fault(what, "not in the menu opened again: " + ::testing::PrintToString(window.last_menu()));
        continue;
      }
      std::string met;
      std::vector<std::string> boxes, windows;
      for (size_t i = modals_before; i < window.modals().size(); ++i) {
        const std::string& m = window.modals()[i];
        const auto& buttons = window.modal_buttons()[i];
        std::string captions;
        for (const std::string& b : buttons) captions += (captions.empty() ? "" : "/") + b;
        met += (met.empty() ? "" : " | ") + m + " [" + captions + "]";
        const bool question = std::find(buttons.begin(), buttons.end(), "Nein") != buttons.end() ||
                              std::find(buttons.begin(), buttons.end(), "Abbrechen") != buttons.end();
        (m.find(": ") != std::string::npos && !question ? boxes : windows).push_back(m);
      }
      std::vector<std::string> opened;
      for (const std::string& o : window.other_windows())
        if (!contains(others_before, o)) opened.push_back(o);
      for (const std::string& o : opened) window.close_window(o), met += (met.empty() ? "" : " | ") + std::string("window ") + o;
      // Further browser windows, each on the folder it shows.
      std::multiset<std::string> shown_folders;
      for (zlt::Browser* b : app.windows())
        if (std::find(browsers_before.begin(), browsers_before.end(), b) == browsers_before.end()) {
          shown_folders.insert(b->name_of(b->current()));
          met += (met.empty() ? "" : " | ") + std::string("browser on ") + b->name_of(b->current());
          b->close(true);
        }
      if ((!opened.empty() || !shown_folders.empty()) && !window.activate()) return fault(what, "the window did not become active again");
      if (window.title() != title) {
        met += (met.empty() ? "" : " | ") + std::string("opened ") + window.title();
        window.press_key("Backspace");
        if (window.title() != title) return fault(what, "Backspace came to " + window.title() + ", not " + title);
      }
      if (std::optional<std::string> label = window.label_editor_text()) {
        met += (met.empty() ? "" : " | ") + std::string("label editor on ") + *label;
        window.edit_label(*label, "Escape");
      }
      // The rows it made (the terminals New or Replenish put on the ports).
      const std::vector<std::string> rows_after = window.list_rows();
      std::multiset<std::string> came(rows_after.begin(), rows_after.end());
      for (const std::string& r : rows_before)
        if (auto at = came.find(r); at != came.end()) came.erase(at);
      std::string rows_came;
      for (const std::string& r : came) rows_came += (rows_came.empty() ? "" : ", ") + ("\"" + r + "\"");
      const bool open_entry = entry == "Öffnen" || entry == "Explorer";
      const size_t shown = windows.size() + opened.size() + shown_folders.size();
      // A box after it made objects tells where the system took no more (no free call number
      // left): the objects made stay.
      if (!boxes.empty() && came.empty()) fault(what, "a box: " + ::testing::PrintToString(boxes));
      // (A window is named for its folder as its parent lists it, the row's name first: "M3 WS-A16".)
      auto names = [&](const std::string& row) {
        return std::count_if(shown_folders.begin(), shown_folders.end(), [&](const std::string& f) {
          return f == row || f.rfind(row + " ", 0) == 0;
        });
      };
      if (open_entry && !shown_folders.empty() && (shown_folders.size() != 2 || names(first) != 1 || names(second) != 1))
        fault(what, "the windows opened show " + ::testing::PrintToString(shown_folders) + ", not one for each row");
      else if (!open_entry && shown > 1)
        fault(what, std::to_string(shown) + " windows for two rows: " + met);
      const std::string written = records_differ(before, records_below(tessavo()));
      if (answered && came.empty() && !written.empty()) fault(what, "cancelled, it wrote" + written + " (" + met + ")");
      if (!came.empty() && !met.empty()) met = "made " + rows_came + ", then " + met;
      if (!answered && met.empty()) {
        // It acted at once: on both rows or on neither.
        const bool changed_first = window.list_row_cells(first) != cells_first;
        const bool changed_second = window.list_row_cells(second) != cells_second;
        if (changed_first != changed_second)
          fault(what, "changed the row of " + (changed_first ? first : second) + " alone");
        met = "acted at once" + std::string(changed_first && changed_second ? ", both rows changed" : "") +
              (came.empty() ? "" : ", rows came: " + rows_came) + (written.empty() ? "" : ", wrote" + written);
      }
      table.commands_met.push_back(what + ": " + met);
      // What it made goes again, together (the call numbers it took are free for what follows):
      // the rows that came, by their places (the two B channels of an S0 line read alike).
      if (!came.empty()) {
        std::multiset<std::string> old(rows_before.begin(), rows_before.end());
        std::vector<int> at;
        std::vector<std::string> made;
        for (size_t i = 0; i < rows_after.size(); ++i)
          if (auto o = old.find(rows_after[i]); o != old.end())
            old.erase(o);
          else
            at.push_back(static_cast<int>(i)), made.push_back(rows_after[i]);
        window.click_list_row_at(at[0]);
        for (size_t i = 1; i < at.size(); ++i) window.click_list_row_at(at[i], "Ctrl");
        if (window.selected_rows() != made)
          return fault(what, "the rows it made could not be selected together: " + ::testing::PrintToString(window.selected_rows()));
        window.answer_modal("Ja");
        window.press_key("Delete");  // (a right click could meet an older row of the same name)
        window.forget_answers();
        window.press_key("F5");
        if (window.list_rows() != rows_before)
          return fault(what, "Delete over the rows it made left " + ::testing::PrintToString(window.list_rows()));
        // (What the objects brought along may stay: the trunk group made for a new line, the
        // protocol a port took; listed.)
        if (const std::string left = records_differ(before, records_below(tessavo())); !left.empty())
          table.commands_met.back() += "; deleted again, the database keeps" + left;
      }
    }
  };

  // The two rows' actions in the folder shown.
  auto several = [&](const std::vector<std::string>& path) {
    const std::string where = path_of(path);
    if (!window.list_takes_several()) {
      // The folder asked for single selection: the list keeps one row.
      ++table.single;
      const auto rows = window.list_rows();
      if (rows.size() >= 2) {
        window.click_list_row(rows[0]);
        window.click_list_row(rows[1], "Ctrl");
        if (window.selected_rows().size() != 1) fault(where, "a list of single selection holds " + ::testing::PrintToString(window.selected_rows()));
      }
      return;
    }
    std::vector<std::string> rows = make_two();
    if (rows.size() == 2) {
      ++table.made;
    } else {
      // (Rows without a name, the gaps between a module's ports, are no objects to select.)
      std::vector<std::string> shown;
      for (const std::string& r : window.list_rows())
        if (!r.empty()) shown.push_back(r);
      if (shown.size() < 2) return;
      rows = {shown[shown.size() - 2], shown.back()};
      // Where the last two rows have no menu together (two free slots of a frame), the first two
      // neighbours from the top that have one, neither a place to make something in (a row whose
      // own menu offers New).
      auto makes = [&](const std::string& row) {
        window.click_list_row(row);
        window.menu_of(row);
        const auto& sub = window.submenu_entries();
        return std::any_of(sub.begin(), sub.end(), [](const std::string& e) { return e.rfind("Neu > ", 0) == 0; });
      };
      if (select_two(rows[0], rows[1]) && window.menu_of(rows[1]).empty())
        for (size_t i = 0; i + 1 < shown.size(); ++i)
          if (!makes(shown[i]) && !makes(shown[i + 1]) && select_two(shown[i], shown[i + 1]) &&
              !window.menu_of(shown[i + 1]).empty()) {
            rows = {shown[i], shown[i + 1]};
            break;
          }
    }
    // (In the list's order, the first above.)
    const auto all = window.list_rows();
    if (std::find(all.begin(), all.end(), rows[0]) > std::find(all.begin(), all.end(), rows[1])) std::swap(rows[0], rows[1]);
    const std::string first = rows[0], second = rows[1];
    const std::string pair = where + " > " + first + " + " + second;
    // (Rows are picked by name: two that read alike are not worked on.)
    if (first == second) return table.alike.push_back(pair);
    ++table.pairs;
    // A window nobody asked for while the two rows are worked on is a fault of the pair.
    const size_t unexpected_before = window.unexpected().size();
    struct Told {
      std::function<void()> tell;
      ~Told() { tell(); }
    } told{[&] {
      for (size_t i = unexpected_before; i < window.unexpected().size(); ++i) fault(pair, "unasked: " + window.unexpected()[i]);
    }};
    if (!select_two(first, second)) return fault(pair, "selected " + ::testing::PrintToString(window.selected_rows()));
    const std::vector<std::string> menu = window.menu_of(second);
    std::string entries;
    for (const std::string& e : menu) entries += (entries.empty() ? "" : ", ") + e;
    table.menus.push_back(pair + ": " + (entries.empty() ? "(none)" : entries));
    if (window.selected_rows() != std::vector<std::string>{first, second})
      return fault(pair, "the menu left " + ::testing::PrintToString(window.selected_rows()) + " selected");

    // Properties: one window over both; OK without a change writes nothing.
    if (contains(menu, properties)) {
      const size_t modals_before = window.modals().size();
      const Records before = records_below(tessavo());
      std::string met;
      SheetFields over_both;
      window.handle_modal([&](platform::qtui::testing::ModalWindow& w) {
        met = w.title();
        if (!w.box_text().empty()) met += ": " + w.box_text();
        else
          over_both = read_sheet(w);
        for (const std::string& line : w.page_lines())
          if (line.find("verschieden") != std::string::npos || line.find("Mehr als ein") != std::string::npos)
            met += " | " + line;
        if (keys)
          w.enter();
        else if (!w.press_sheet("ok"))
          w.press("OK");
        if (w.open()) w.press_key("Escape");
      });
      select_two(first, second);
      command(second, properties);
      window.forget_answers();
      const size_t opened = window.modals().size() - modals_before;
      if (opened != 1) {
        // The same for the second row alone: a sheet that fails for one row too is no fault of
        // the road over several (listed apart).
        const size_t one_before = window.modals().size();
        window.handle_modal([&](platform::qtui::testing::ModalWindow& w) {
          if (!w.box_text().empty()) return void(w.press("OK"));
          if (!w.press_sheet("cancel")) w.press("Abbrechen");
        });
        window.click_list_row(second);
        window.context_menu(second, properties);
        window.forget_answers();
        const std::string what = "Properties opened " + std::to_string(opened) + " windows (" + met + ")";
        if (window.modals().size() - one_before != opened)
          fault(pair, what + ", for " + second + " alone " + std::to_string(window.modals().size() - one_before));
        else
          table.also_for_one.push_back(pair + ": " + what);
      }
      ++table.sheets;
      table.sheets_met.push_back(pair + ": " + met);
      if (const std::string written = records_differ(before, records_below(tessavo())); !written.empty())
        fault(pair, "OK without a change on the sheet over both wrote" + written);
      // Field by field against each row's own sheet (opened alone, cancelled).
      SheetFields of_first, of_second;
      if (opened == 1 && !over_both.empty() && alone(first, &of_first) && alone(second, &of_second)) {
        bool first_alone = false;
        std::vector<std::string> greyed;
        const std::vector<std::string> wrong =
            merged_faults(over_both, of_first, of_second, &table.compared, &table.unmatched, &greyed, &first_alone);
        for (const std::string& g : greyed) table.greyed.push_back(pair + ": " + g);
        if (first_alone)
          table.first_alone.push_back(pair + ": " + ::testing::PrintToString(wrong));
        else
          for (const std::string& f : wrong) fault(pair, "Properties over both, " + f);
        if (const std::string written = records_differ(before, records_below(tessavo())); !written.empty())
          fault(pair, "Cancel on a row's own sheet wrote" + written);
      }
    }
    run_others(pair, first, second, menu);
    if (!contains(menu, remove)) return;
    // Delete: one question for both; No keeps them.
    select_two(first, second);
    const size_t modals_before = window.modals().size();
    const Records before = records_below(tessavo());
    window.answer_modal("Nein");
    command(second, remove);
    window.forget_answers();
    if (window.modals().size() != modals_before + 1)
      return fault(pair, "Delete asked " + std::to_string(window.modals().size() - modals_before) + " times");
    const std::string question = window.modals().back();
    ++table.questions;
    table.questions_met.push_back(pair + ": " + question);
    if (question.find("diese") != std::string::npos && question.find(" 2 ") == std::string::npos)
      fault(pair, "the question for several does not give their count: " + question);
    if (!contains(window.list_rows(), first) || !contains(window.list_rows(), second))
      return fault(pair, "No took rows away");
    if (const std::string written = records_differ(before, records_below(tessavo())); !written.empty())
      return fault(pair, "No wrote" + written);
    // Yes takes both away, from the list and the database, for good.
    select_two(first, second);
    window.answer_modal("Ja");
    command(second, remove);
    window.forget_answers();
    window.press_key("F5");
    const auto left = window.list_rows();
    const std::string written = records_differ(before, records_below(tessavo()));
    if (contains(left, first) || contains(left, second))
      fault(pair, "Yes left " + std::string(contains(left, first) ? first : "") + " " + (contains(left, second) ? second : ""));
    else if (written.empty())
      fault(pair, "Yes took the rows away, but the database holds them still");
    else
      ++table.deleted;
  };

  std::function<void(std::vector<std::string>&)> walk = [&](std::vector<std::string>& path) {
    ++table.folders;
    if (const auto wrong = zlt::testing::visit_sub_folders(*browser, window, path, walk))
      return fault(path_of(path), "Backspace came to " + wrong->second);
    several(path);
  };
  std::vector<std::string> path{"Offline system"};
  walk(path);

  std::printf(
      "\nSeveral rows, release %u.%u%s: %d folders (%d of single selection), %d pairs (%d made by New), "
      "%d sheets (%d fields compared with each row's own, %d greyed, %d not on them), %d questions, %d pairs "
      "deleted, %d other commands\n",
      GetParam().major, GetParam().minor, keys ? " by keys" : "", table.folders, table.single, table.pairs,
      table.made, table.sheets, table.compared, static_cast<int>(table.greyed.size()), table.unmatched, table.questions, table.deleted, table.commands);
  for (const auto& m : table.menus) std::printf("  menu     %s\n", m.c_str());
  for (const auto& s : table.sheets_met) std::printf("  sheet    %s\n", s.c_str());
  for (const auto& q : table.questions_met) std::printf("  question %s\n", q.c_str());
  for (const auto& o : table.also_for_one) std::printf("  as for one row: %s\n", o.c_str());
  for (const auto& c : table.commands_met) std::printf("  command  %s\n", c.c_str());
  for (const auto& f : table.first_alone) std::printf("  sheet of the first row alone: %s\n", f.c_str());
  for (const auto& g : table.greyed) std::printf("  greyed over both: %s\n", g.c_str());
  for (const auto& a : table.alike) std::printf("  rows read alike: %s\n", a.c_str());
  EXPECT_TRUE(table.faults.empty()) << ::testing::PrintToString(table.faults);
  EXPECT_GT(table.questions, 0);
}

// The catalogue with a second system beside the offline one: both selected, the menu for several
// items, then Entfernen with the one question for marked objects; No keeps both, Yes removes both
// systems from the catalogue's file and the offline system's database folder from the disk.
TEST_P(DesktopSeveralTest, TwoSystemsOfTheCatalogueAreRemovedTogetherAfterOneQuestion) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  const bool keys = GetParam().keys;
  const std::string path = tessavo() + "/ZLT/systems.xml";
  std::string store = zlt::testing::read_file(path);
  const size_t end = store.find("</systemstore>");
  ASSERT_NE(end, std::string::npos) << store;
  store.insert(end,
               "  <system id=\"_0B5E55ED-0000-4000-8000-000000000002\" conntype=\"offline\" "
               "parent=\"_00000000-0000-0000-0000-000000000000\">\n    <name>Zweigstelle</name>\n"
               "    <offlineparam><country>49</country><language>1</language><basecallnum>10</basecallnum>"
               "<systemtype>1</systemtype>\n      <version><major>6</major><minor>2</minor></version>"
               "</offlineparam>\n  </system>\n");
  { std::ofstream(path) << store; }
  zlt::BrowserApp app;
  zlt::Frames frames(app);
  zlt::Browser* browser = zlt::testing::open_root(app);
  ASSERT_NE(browser, nullptr);
  auto window = zlt::testing::window_of(frames, browser);
  // The offline system's hardware read once, so that its database folder is there.
  ASSERT_TRUE(window.double_click_list_row("Offline system"));
  ASSERT_TRUE(window.double_click_list_row("Hardware"));
  window.press_key("Backspace");
  window.press_key("Backspace");
  ASSERT_TRUE(std::filesystem::is_directory(database_)) << database_;
  ASSERT_EQ(window.list_rows(), (std::vector<std::string>{"Offline system", "Zweigstelle"}));
  const std::vector<std::string> both = window.list_rows();
  ASSERT_EQ(both.size(), 2u) << ::testing::PrintToString(both);
  auto select_both = [&] {
    if (keys) {
      window.press_key("Home");
      window.press_key("Shift+End");
    } else {
      window.click_list_row(both[0]);
      window.click_list_row(both[1], "Shift");
    }
    ASSERT_EQ(window.selected_rows(), both);
  };
  select_both();
  // The menu of several items: no entry that acts on one system alone (the offline system's data
  // commands) is offered for them.
  const std::vector<std::string> menu = window.menu_of(both[1]);
  EXPECT_EQ(menu, (std::vector<std::string>{"Explorer", "Öffnen", "Entfernen", "Umbenennen", "Eigenschaften"}))
      << ::testing::PrintToString(menu);
  EXPECT_EQ(window.selected_rows(), both);
  auto remove = [&](const std::string& answer) {
    select_both();
    window.answer_modal(answer);
    if (keys)
      window.press_key("Delete");
    else
      ASSERT_TRUE(window.context_menu(both[1], "Entfernen")) << ::testing::PrintToString(window.last_menu());
    window.forget_answers();
  };
  remove("Nein");
  ASSERT_FALSE(window.modals().empty());
  EXPECT_NE(window.modals().back().find("Möchten Sie die markierten Objekte wirklich entfernen?"), std::string::npos)
      << window.modals().back();
  EXPECT_EQ(window.list_rows(), both);
  EXPECT_EQ(zlt::testing::read_file(path), store);
  const size_t asked = window.modals().size();
  remove("Ja");
  EXPECT_EQ(window.modals().size(), asked + 1) << ::testing::PrintToString(window.modals());
  EXPECT_TRUE(window.list_rows().empty()) << ::testing::PrintToString(window.list_rows());
  const std::string after = zlt::testing::read_file(path);
  EXPECT_EQ(after.find("<system "), std::string::npos) << after;
  EXPECT_FALSE(std::filesystem::exists(database_)) << database_;
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

INSTANTIATE_TEST_SUITE_P(Releases, DesktopSeveralTest,
                         ::testing::Values(Release{6, 2}, Release{4, 0}, Release{6, 2, true}, Release{4, 0, true}),
                         [](const ::testing::TestParamInfo<Release>& info) {
                           return "Release" + std::to_string(info.param.major) + std::to_string(info.param.minor) +
                                  (info.param.keys ? "ByKeys" : "");
                         });

}  // namespace
