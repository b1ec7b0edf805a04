// Every command of every folder, run once by construction, in the real window in German: on a new
// system of each release (6.2, 5.0, 4.0), offline and on the simulator, each folder of one family
// of the system's folders (a test each, so that they run side by side) is opened by double
// clicks; what its background menu makes (every New) is made until the folder lists objects of
// that kind; then every entry of every kind of row's menu runs once on one row and once on two
// rows selected by Ctrl+click, through the right-click menu of the list, and every entry of the
// background menu once. Properties goes through every page with OK unchanged, and then each field
// of each page is changed to another value the window offers (a check box turned, a list moved
// on, a digit or letter of a text moved on), OK, the sheet opened again must show it, and the
// field is set back the same way. The walk fails on a box that names no cause, on an unchanged
// OK that is refused or writes, on a value that reads back otherwise, on a choice of its window
// refused, and on a command a person sees nothing of (no window, no box, no change). Its table
// names, folder by folder, the commands run, the objects made and the pages written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sqlite3.h>

#include "desktop_test_fixture.h"
#include "dbx_schema.h"
#include "online_desktop.h"
#include "peers/telsim_process.h"
#include "platform/language.h"
#include "platform/shell/idlist.h"
#include "qtui/qt_host.h"
#include "web_client.h"
#include "window_test_support.h"
#include "zltbrowser/browser.h"
#include "zltbrowser/frames.h"

namespace commands_walk {

using platform::qtui::testing::ModalWindow;
using zlt::testing::WindowDriver;

// One test of the walk: the release, offline or on the simulator, and the top folders of the
// system it walks ("" for every top folder no other family names).
struct Road {
  unsigned major, minor;
  bool online;
  const char* family;
};

void PrintTo(const Road& road, std::ostream* out) {
  *out << road.major << "." << road.minor << (road.online ? " on the simulator, " : " offline, ")
       << (*road.family ? road.family : "the other folders");
}

// The families, by the top folders of a system (separated by "|").
constexpr const char* kFamilies[] = {"Hardware", "Gruppen", "Leistungsmerkmale", "Extern", "Netzwerk|Applikationen", ""};

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> out;
  for (size_t at = 0; at <= text.size();) {
    const size_t end = std::min(text.find('|', at), text.size());
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// Whether the top folder `name` belongs to `family`.
bool in_family(const std::string& family, const std::string& name) {
  if (!family.empty()) {
    const auto names = split(family);
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  for (const char* other : kFamilies)
    for (const std::string& n : split(other))
      if (n == name) return false;
  return true;
}

bool contains(const std::vector<std::string>& rows, const std::string& row) {
  return std::find(rows.begin(), rows.end(), row) != rows.end();
}

// A box that gives the service's bare answer, or a number, instead of a cause a person can act on.
bool names_no_cause(const std::string& box) {
  static const char* const bare[] = {
      "Ungültiger Schnittstellenparameter", "Objekt nicht vorhanden", "Programmfehler", "Datenbank-View liefert False",
      "Der Auftrag konnte nicht ausgeführt werden", "Unbekannter Fehler", "Unverträgliche Anforderung",
      "Fehler beim Ändern bzw. Einrichten", "Status ", "(0x", "Invalid interface parameter", "Unspecified error"};
  return std::any_of(std::begin(bare), std::end(bare),
                     [&](const char* b) { return box.find(b) != std::string::npos; });
}

// Commands a person sees nothing of by their nature: the list read again shows what it showed,
// a view of rows the folder has none of (a menu entry that shows or hides a kind of row), an
// empty list printed (no page).
bool quiet_by_nature(const std::string& entry, bool empty_list) {
  return entry == "Aktualisieren" || entry.rfind("Kopieren", 0) == 0 || entry.rfind("Ansicht", 0) == 0 ||
         (entry.size() > 8 && entry.compare(entry.size() - 8, 8, "anzeigen") == 0) ||
         (empty_list && entry.rfind("Drucken", 0) == 0);
}

// Check boxes that choose what a page shows (a filter of its list), not what the system holds.
bool view_filter(const std::string& field) { return field == "Wichtige LM" || field == "Alle LM"; }

// A radio button named by a row's number (a codec priority "1" to "10"): it marks the row that
// the page's Up and Down buttons move, nothing the system holds.
bool row_chooser(const ModalWindow::Field& f) {
  return f.kind == "radio" && !f.name.empty() && f.name.size() <= 2 &&
         std::all_of(f.name.begin(), f.name.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The lock box of an object: cleared, it shows a release requested ([-]) until the system
// carries the release out, and clearing a request that is clear already has nothing to store.
bool lock_box(const std::string& field) { return field == "Gesperrt" || field == "gesperrt"; }
bool release_requested(const std::string& field, const std::string& shown, const std::optional<std::string>& again) {
  return lock_box(field) && shown == "[ ]" && again && *again == "[-]";
}

// A field that shows the system's clock as it runs ("15:57:57"): it reads back a later second.
bool running_clock(const std::string& value) {
  return value.size() == 8 && value[2] == ':' && value[5] == ':' &&
         std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c) || c == ':'; });
}

// A finding's place in the walk's printout: a folder's part, the command or page, and a part of
// the finding's text.
struct Known {
  const char* folder;
  const char* where;
  const char* text;
};

// Refusals in words of a command the folder's menu offers as the folder gives it, where the
// system itself decides on the object: the first frame is never deleted ("Das Löschen von
// Rahmen 1 ist nicht erlaubt."), whatever else is selected with it.
constexpr Known kRefusedBySystem[] = {
    {"Hardware > Rahmen 1", "[Löschen]", "Rahmen 1 ist nicht erlaubt"},
};

template <size_t N>
bool in_table(const Known (&table)[N], const std::string& line) {
  return std::any_of(std::begin(table), std::end(table), [&](const Known& k) {
    return line.find(k.folder) != std::string::npos && line.find(k.where) != std::string::npos &&
           line.find(k.text) != std::string::npos;
  });
}

// The size and time of every file below a folder: a write shows as a change of them.
using Prints = std::map<std::string, std::pair<uintmax_t, long long>>;
Prints prints_below(const std::string& folder) {
  Prints out;
  std::error_code error;
  for (const auto& f : std::filesystem::recursive_directory_iterator(folder, error)) {
    struct stat st {};
    if (!f.is_regular_file(error) || ::stat(f.path().c_str(), &st) != 0) continue;
    out[f.path().string()] = {static_cast<uintmax_t>(st.st_size),
                              static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
  }
  return out;
}

// Of those, the files that hold what the system holds: its database's run files. The engine's
// own upkeep is left out: the backup a session start makes when the run files differ from the
// newest one (the backup folders and the management database that lists them) and the notes
// beside the run files.
Prints system_data(const Prints& all) {
  Prints out;
  for (const auto& [path, print] : all) {
    const std::string name = std::filesystem::path(path).filename().string();
    if (path.find("/recstore/") != std::string::npos && path.find("/run/") != std::string::npos &&
        path.find("/recstore/dbm/") == std::string::npos && name[0] != '.' && name != "dbfiles_in_use")
      out.emplace(path, print);
  }
  return out;
}

// The files below the data folder that a write made, changed or removed (their names there).
std::string written_files(const Prints& before, const Prints& after, const std::string& folder) {
  std::string out;
  auto name = [&](const std::string& path) { return " " + path.substr(std::min(path.size(), folder.size() + 1)); };
  for (const auto& [path, print] : after)
    if (!before.count(path) || before.at(path) != print) out += name(path);
  for (const auto& [path, print] : before)
    if (!after.count(path)) out += name(path);
  return out;
}

// Handsets logging on at a radio part, in the system's data: the system marks each subscribed
// (again, after an unsubscription). How many are subscribed now.
int log_on(const std::string& data, const std::vector<std::string>& ipeis) {
  // The logon, in the system's data: the handset's DECT record (its type's place in the schema in
  // the top byte of its address) keeps its IPEI at byte 70 and its subscription state at byte 88.
  int marked = 0;
  for (const auto& [path, print] : system_data(prints_below(data))) {
    if (std::filesystem::path(path).filename() != "dbx.d01" || path.find("/recstore/dbx/") == std::string::npos) continue;
    sqlite3* db = nullptr;
    sqlite3_stmt* read = nullptr;
    sqlite3_stmt* write = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_busy_timeout(db, 10000) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT addr, image FROM rec WHERE addr >> 24 = ?", -1, &read, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "UPDATE rec SET image = ? WHERE addr = ?", -1, &write, nullptr) == SQLITE_OK) {
      sqlite3_bind_int(read, 1, DBX__R04902_ENDG_DECT2 - 10000);
      std::vector<std::pair<sqlite3_int64, std::string>> logged_on;
      while (sqlite3_step(read) == SQLITE_ROW) {
        std::string image(static_cast<const char*>(sqlite3_column_blob(read, 1)), sqlite3_column_bytes(read, 1));
        if (image.size() != 90) continue;
        for (const std::string& ipei : ipeis)
          if (image.compare(70, 14, ipei + '\0') == 0) {
            ++marked;
            if (image[88] == 1) continue;
            image[88] = 1;
            logged_on.emplace_back(sqlite3_column_int64(read, 0), image);
          }
      }
      for (const auto& [addr, image] : logged_on) {
        sqlite3_reset(write);
        sqlite3_bind_blob(write, 1, image.data(), static_cast<int>(image.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(write, 2, addr);
        if (sqlite3_step(write) != SQLITE_DONE) --marked;
      }
    }
    if (db && sqlite3_errcode(db) != SQLITE_OK && sqlite3_errcode(db) != SQLITE_DONE && sqlite3_errcode(db) != SQLITE_ROW)
      ADD_FAILURE() << path << ": " << sqlite3_errmsg(db);
    sqlite3_finalize(read);
    sqlite3_finalize(write);
    sqlite3_close(db);
  }
  return marked;
}

// The walk over one system's folders in one window.
class Walker {
 public:
  Walker(zlt::testing::RootWindow& root, std::string data, const zlt::testing::StandInBrowser& web, std::string file)
      : app_(root.app), window_(root.window), browser_(root.browser), data_(std::move(data)), web_(web), file_(std::move(file)) {}

  struct Folder {
    std::string path;
    std::vector<std::string> commands, greyed, made, written;
  };
  std::vector<Folder> folders;
  std::vector<std::string> faults, refusals, not_made, notes, differed;
  // Handsets in use by their IPEIs: kept logged on for the walk of two rows.
  void handsets_in_use(std::vector<std::string> ipeis) { in_use_ = std::move(ipeis); }
  void online() { offline_ = false; }

  void walk(std::vector<std::string>& path, const std::string& family, bool top = true) {
    Folder here;
    here.path = path_of(path);
    const auto at = current();
    zlt::TreeNode* node = browser_->tree().find(browser_->current());
    std::vector<std::string> subs;
    if (node && platform::com::SUCCEEDED(browser_->tree().expand(*node)))
      for (const auto& child : node->children) subs.push_back(child->name);
    // The sub-folders first, so that what the folder's own commands delete was walked.
    for (const std::string& sub : subs) {
      if (top && !in_family(family, sub)) continue;
      std::string row;
      for (const std::string& r : window_.list_rows())
        if (r == sub || (row.empty() && sub.rfind(r + " ", 0) == 0)) row = r;
      if (row.empty()) continue;
      path.push_back(sub);
      bool opened = false;
      guarded(path_of(path), [&] { opened = window_.double_click_list_row(row); });
      window_.forget_answers();
      if (opened && current() != at) {
        walk(path, family, false);
        window_.press_key("Backspace");
      }
      path.pop_back();
      if (current() != at) {
        fault(path_of(path) + " > " + sub + ": Backspace came to " + window_.title());
        return;
      }
    }
    if (top) return;
    make_objects(here);
    run_row_commands(here);
    run_background(here);
    folders.push_back(std::move(here));
  }

 private:
  zlt::BrowserApp& app_;
  WindowDriver& window_;
  zlt::Browser* browser_;
  std::string data_;  // the folder whose files the system's writes change
  const zlt::testing::StandInBrowser& web_;
  std::string file_;              // a file of the test's own, for the pages that ask for one
  bool offline_ = true;           // the system's data are the files below data_, written at once
  std::vector<std::string> met_;  // the boxes of the action under way
  int depth_ = 0;
  std::vector<std::string> in_use_;           // the IPEIs of handsets in use, logged on again before two are walked
  std::map<std::string, std::string> maker_;  // a row a row's New made -> that entry
  std::string last_move_;                     // the key that moved a list on last ("Down", "Up")
  std::vector<std::string> kind_rows_;        // the rows of the kind being walked
  // Per sheet (folder and row), the fields that took a change and read back on one row, by page.
  std::map<std::string, std::vector<std::pair<std::string, ModalWindow::Field>>> taken_;

  static std::string path_of(const std::vector<std::string>& path) {
    std::string out;
    for (const auto& p : path) out += (out.empty() ? "" : " > ") + p;
    return out;
  }
  std::vector<uint8_t> current() const {
    const auto* at = reinterpret_cast<const uint8_t*>(browser_->current());
    return std::vector<uint8_t>(at, at + platform::shell::idlist_size(browser_->current()));
  }
  // The size of the printout so far (the print road writes a PDF file of the test's own).
  static uintmax_t printed() {
    struct stat st {};
    const char* file = std::getenv("OSTIVA_PRINT_TO");
    if (!file || ::stat(file, &st) != 0) return 0;
    return static_cast<uintmax_t>(st.st_mtim.tv_sec) * 1000000000u + static_cast<uintmax_t>(st.st_mtim.tv_nsec);
  }
  void fault(const std::string& line) { faults.push_back(line); }
  // The boxes and outcomes an action met: a box without a cause is a fault, a window that stayed
  // without any box saying why too; questions (answered Yes) are not listed.
  void judge(const std::string& where, const std::vector<std::string>& said) {
    const bool boxes = std::any_of(said.begin(), said.end(), [](const std::string& b) { return b.rfind("[", 0) != 0; });
    for (const std::string& box : said) {
      if (names_no_cause(box))
        fault(where + ": a box without a cause: " + box);
      else if (box.rfind("[", 0) == 0 && !boxes && box.find(", the page says: ") == std::string::npos)
        fault(where + ": " + box + ", nothing said");
      else if (!box.empty() && box.back() != '?' && box.rfind("left open: ", 0) != 0)
        refusals.push_back(where + ": " + box);
    }
  }

  // Runs a person's action; a fault thrown out of it is listed with its place.
  bool guarded(const std::string& where, const std::function<void()>& action) {
    try {
      action();
      return true;
    } catch (const std::exception& e) {
      fault(where + ": threw " + e.what());
    }
    window_.forget_answers();
    return false;
  }

  // The next window the action opens is gone through as a person does.
  void arm() {
    window_.handle_modal([this](ModalWindow& w) { answer(w); });
  }
  void answer(ModalWindow& w) {
    if (!w.box_text().empty()) {
      std::string text = w.title() + ": " + w.box_text();
      std::replace(text.begin(), text.end(), '\n', ' ');
      met_.push_back(text);
      for (const char* b : {"Ja", "OK", "Schließen"})
        if (w.press(b)) return;
      return;
    }
    if (depth_ < 3) {
      ++depth_;
      const std::string outcome = go_through(w);
      --depth_;
      if (outcome != "finished" && outcome != "OK") met_.push_back("[" + w.title() + "] " + outcome);
    }
    if (w.open() && !w.press_sheet("cancel")) w.press("Abbrechen");
  }
  // A wizard page by page with what its pages propose, to Finish; a sheet or dialog with OK,
  // its empty lists and fields given a value first where OK waits for them.
  std::string go_through(ModalWindow& w) {
    const bool wizard = w.sheet_button_enabled("next") || w.sheet_button_enabled("finish") || w.sheet_button_enabled("back");
    if (!wizard) {
      while (w.sheet_button_enabled("cancel") && !w.sheet_button_enabled("ok") && w.choose_empty_combo()) {
      }
      for (int field = 0; field < 6 && w.sheet_button_enabled("cancel") && !w.sheet_button_enabled("ok"); ++field) {
        w.type_focused(field == 0 ? "neu1" : "7" + std::to_string(field + 1));
        w.press_key("Tab");
      }
      for (int attempt = 0; attempt < 3 && w.open(); ++attempt) {
        arm();
        // A window without OK (the print dialog) is one a person closes.
        if (!w.press_sheet("ok") && !w.press("OK")) return "OK";
        if (!w.open()) return "OK";
        if (!w.select_list_rows(2) && !w.choose_empty_combo()) w.type_focused("77" + std::to_string(attempt));
      }
      return "OK refused";
    }
    for (int page = 0; page < 12 && w.open(); ++page) {
      if (w.sheet_button_enabled("finish")) {
        arm();
        w.press_sheet("finish");
        return w.open() ? "Finish refused on page " + std::to_string(page + 1) : "finished";
      }
      const int at = w.current_page();
      if (!w.sheet_button_enabled("next") && w.button_enabled("Einrichten")) {
        arm();
        w.press("Einrichten");
      }
      // A page that works on its own (a file read on the window's clock) is waited for, until
      // Next is offered or the page says why it goes no further and sends the person back.
      const auto page_says_why = [&] {
        for (const std::string& t : w.page_lines())
          if (t.find("\u201EZur\u00FCck\u201C") != std::string::npos && t.find(file_) == std::string::npos) return t;
        return std::string();
      };
      if (!w.sheet_button_enabled("next"))
        w.wait_until([&] { return !w.open() || w.sheet_button_enabled("next") || !page_says_why().empty(); }, 3000);
      if (!w.sheet_button_enabled("next") && page_says_why().empty()) w.select_list_rows(1);
      if (!w.sheet_button_enabled("next") && page_says_why().empty()) w.type_focused(file_);  // a page that asks for a file
      // A name the page takes only from its file dialog (its field read-only): chosen there; the
      // file is made (empty) first when nothing wrote it yet, for a dialog that takes only a file
      // that is there.
      if (!w.sheet_button_enabled("next") && page_says_why().empty() && w.button_enabled("Durchsuchen")) {
        std::error_code ec;
        if (!std::filesystem::exists(file_, ec))
          if (std::FILE* made = std::fopen(file_.c_str(), "w")) std::fclose(made);
        auto picked = std::make_shared<bool>(false);
        window_.forget_answers();  // an answer armed for a press that opened nothing
        window_.handle_modal([this, picked](ModalWindow& f) {
          *picked = true;
          f.type_focused(file_);
          f.press_key("Return");
          if (f.open()) f.press("Abbrechen");
        });
        w.press("Durchsuchen");
        if (!*picked) window_.forget_answers();
      }
      for (int attempt = 0; attempt < 3 && w.open() && w.current_page() == at; ++attempt) {
        if (!w.sheet_button_enabled("next")) {
          const std::string says = page_says_why();
          return "stopped at page " + std::to_string(page + 1) + (says.empty() ? "" : ", the page says: " + says);
        }
        arm();
        w.press_sheet("next");
        if (!w.open() || w.current_page() != at) break;
        if (!w.select_list_rows(2) && !w.choose_empty_combo()) w.type_focused("77" + std::to_string(attempt));
      }
      if (w.open() && w.current_page() == at) return "Next refused on page " + std::to_string(page + 1);
    }
    return w.open() ? "no Finish on 12 pages" : "closed by Next";
  }

  // Every row, each as its cells.
  std::vector<std::string> all_rows() {
    std::vector<std::string> out;
    const auto first = window_.list_rows();
    if (first.empty()) return out;
    std::vector<std::string> headers;
    window_.list_row_cells(first.front(), &headers);
    out.assign(first.size(), std::string());
    for (int c = 0; c < std::max<int>(static_cast<int>(headers.size()), 1); ++c) {
      const auto column = window_.list_column(c);
      for (size_t r = 0; r < out.size() && r < column.size(); ++r) out[r] += (c == 0 ? "" : " | ") + column[r];
    }
    return out;
  }
  // What a person sees of the window and what the system holds.
  struct Seen {
    size_t modals = 0, unexpected = 0, frames = 0;
    std::vector<std::string> rows, windows;
    std::string title, status, web;
    uintmax_t printed = 0;
    Prints files;
    std::vector<uint8_t> at;
  };
  Seen seen() {
    return {window_.modals().size(), window_.unexpected().size(), app_.windows().size(), all_rows(),
            window_.other_windows(), window_.title(), window_.status(), web_.addresses(), printed(), prints_below(data_),
            current()};
  }
  // The entries of the menu menu_of looked at last, enabled (submenus by their entries' paths)
  // and greyed.
  std::pair<std::vector<std::string>, std::vector<std::string>> entries(const std::string& row) {
    const auto shown = window_.menu_of(row);
    const auto& sub = window_.submenu_entries();
    std::vector<std::string> enabled, greyed;
    for (const std::string& e : window_.last_menu()) {
      if (e.empty()) continue;
      const bool submenu = std::any_of(sub.begin(), sub.end(), [&](const std::string& s) { return s.rfind(e + " > ", 0) == 0; });
      if (submenu) continue;
      (contains(shown, e) ? enabled : greyed).push_back(e);
    }
    for (const std::string& s : sub) enabled.push_back(s);
    return {enabled, greyed};
  }

  // Runs `entry` of the menu of the selected rows (`rows`, "" for the background) as a person
  // does and judges what came of it. Gives what it did ("" when the row is gone).
  std::string run(Folder& here, const std::vector<std::string>& rows, const std::string& entry) {
    const std::string where = here.path + " > " + (rows.empty() ? std::string("(background)") : rows.front()) +
                              (rows.size() > 1 ? " +" + std::to_string(rows.size() - 1) : "") + " [" + entry + "]";
    if (!rows.empty()) {
      if (!window_.click_list_row(rows.front())) return "";
      for (size_t i = 1; i < rows.size(); ++i) window_.click_list_row(rows[i], "Ctrl");
    }
    const Seen before = seen();
    const auto listed = window_.list_rows();
    window_.forget_answers();
    met_.clear();
    arm();
    bool chosen = false;
    if (!guarded(where, [&] { chosen = window_.context_menu(rows.empty() ? "" : rows.back(), entry); })) return "threw";
    window_.forget_answers();
    if (!chosen) return "";
    const Seen after = seen();
    std::vector<std::string> said = met_;
    for (size_t i = before.unexpected; i < window_.unexpected().size(); ++i) said.push_back(window_.unexpected()[i]);
    judge(where, said);
    // What the program itself forbids there is greyed, not refused once chosen.
    for (const std::string& box : said)
      if (box.find("nicht erlaubt") != std::string::npos && after.rows == before.rows && after.files == before.files &&
          !in_table(kRefusedBySystem, where + ": " + box))
        fault(where + ": offered, then refused as not allowed: " + box);
    std::string did;
    if (after.at != before.at) {
      did = "opened " + after.title;
      window_.press_key("Backspace");
      if (current() != before.at) guarded(where + " [back]", [&] { window_.press_key("Alt+Left"); });
    } else if (after.frames > before.frames) {
      // Further windows of the program (Öffnen and Explorer over rows), closed again.
      did = std::to_string(after.frames - before.frames) + " windows";
      const auto now = app_.windows();
      for (size_t i = before.frames; i < now.size(); ++i) now[i]->close(true);
    } else if (after.windows.size() > before.windows.size()) {
      did = "window";
      for (const std::string& w : after.windows)
        if (!contains(before.windows, w)) window_.close_window(w);
    } else if (after.modals > before.modals) {
      did = "window or box";
    } else if (after.rows != before.rows || after.files != before.files) {
      did = "changed";
    } else if (after.printed != before.printed) {
      did = "printed";
    } else if (after.web != before.web || after.status != before.status || after.title != before.title) {
      did = "shown";
    } else if (!quiet_by_nature(entry, before.rows.empty())) {
      fault(where + ": nothing a person sees (no window, no box, no change)");
      did = "nothing";
    } else {
      did = "quiet";
    }
    if (entry.rfind("Neu", 0) == 0)
      for (const std::string& r : window_.list_rows())
        if (!contains(listed, r)) maker_.emplace(r, entry);
    here.commands.push_back((rows.size() > 1 ? "2 rows: " : "") + entry + " (" + did + ")");
    return did;
  }

  // Every New of the background menu, until the folder lists rows of what it makes (three, so
  // that one and two rows are left for Delete): each must make a row or say why not.
  void make_objects(Folder& here) {
    const auto [enabled, greyed] = entries("");
    for (const std::string& entry : enabled) {
      if (entry.rfind("Neu", 0) != 0) continue;
      for (int round = 0; round < 3; ++round) {
        const auto rows = window_.list_rows();
        const auto files = prints_below(data_);
        met_.clear();
        window_.forget_answers();
        arm();
        const std::string where = here.path + " > " + entry;
        bool chosen = false;
        if (!guarded(where, [&] { chosen = window_.context_menu("", entry); }) || !chosen) break;
        window_.forget_answers();
        window_.press_key("F5");
        const auto now = window_.list_rows();
        std::string said;
        for (const std::string& box : met_) said += "; " + box;
        if (now.size() > rows.size()) {
          for (const std::string& r : now)
            if (!contains(rows, r)) here.made.push_back(r + " (" + entry + ")");
          continue;
        }
        if (prints_below(data_) != files && said.empty()) {
          here.made.push_back("(" + entry + ": set, or listed in another folder)");
          break;
        }
        if (said.empty())
          fault(where + ": made nothing and said nothing");
        else
          not_made.push_back(where + (round == 0 ? ": " : " (a further one): ") + said.substr(2));
        for (const std::string& box : met_)
          if (names_no_cause(box)) fault(where + ": a box without a cause: " + box);
        break;
      }
    }
    for (const std::string& g : greyed)
      if (g.rfind("Neu", 0) == 0) here.greyed.push_back("(background) " + g);
  }

  // A field of a page changed to another value its window offers; the value it shows then, or
  // nothing when it takes no change this way. `back` sets the value shown before again.
  std::optional<std::string> change(ModalWindow& w, const ModalWindow::Field& f, const std::string& was, bool back) {
    auto value = [&]() -> std::optional<std::string> {
      for (const auto& g : w.fields())
        if (g.name == f.name) return g.value;
      return std::nullopt;
    };
    if (f.kind == "check") {
      if (!w.click_field(f.name)) return std::nullopt;
    } else if (f.kind == "radio") {
      if (back) return value();  // set back with the radio that was chosen (see restore)
      if (f.value == "[x]" || !w.click_field(f.name)) return std::nullopt;
    } else if (f.kind == "combo") {
      // Moved on by Down, or by Up at the list's last entry; set back the other way.
      if (!w.tab_to(f.name)) return std::nullopt;
      if (back) {
        w.press_key(was == "Up" ? "Down" : "Up");
      } else {
        w.press_key("Down");
        last_move_ = "Down";
        if (value() == f.value) {
          w.press_key("Up");
          last_move_ = "Up";
        }
      }
    } else if (f.editable) {
      std::string text = back ? was : f.value;
      if (!back) {
        // A name's last letter moved on (so that it names no other object numbered alike),
        // else the last digit (9 back to 8).
        size_t at = text.find_last_of("abcdefghijklmnopqrstuvwxyABCDEFGHIJKLMNOPQRSTUVWXY");
        if (at != std::string::npos && text.find_first_of("Zz") == std::string::npos)
          text[at] = static_cast<char>(text[at] + 1);
        else if ((at = text.find_last_of("0123456789")) != std::string::npos)
          text[at] = text[at] == '9' ? '8' : static_cast<char>(text[at] + 1);
        else
          return std::nullopt;
      }
      if (!w.type_field(f.name, text)) return std::nullopt;
      if (value() != text) return std::nullopt;  // the field took it otherwise (a list of its own)
    } else {
      return std::nullopt;
    }
    return value();
  }

  // The sheet of the rows `rows` (selected as a person selects them) handed to `script`; whether
  // Properties was chosen.
  bool sheet_of(const std::vector<std::string>& rows, const std::function<void(ModalWindow&)>& script) {
    window_.forget_answers();
    met_.clear();
    window_.handle_modal(script);
    if (!window_.click_list_row(rows.front())) return false;
    for (size_t i = 1; i < rows.size(); ++i) window_.click_list_row(rows[i], "Ctrl");
    bool chosen = false;
    guarded(rows.front() + " [Eigenschaften]", [&] { chosen = window_.context_menu(rows.back(), "Eigenschaften"); });
    window_.forget_answers();
    return chosen;
  }
  static int page_index(ModalWindow& w, const std::string& name) {
    const auto names = w.pages();
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return static_cast<int>(i);
    return names.empty() ? 0 : -1;
  }
  static std::optional<std::string> value_of(ModalWindow& w, const std::string& name) {
    for (const auto& g : w.fields())
      if (g.name == name) return g.value;
    return std::nullopt;
  }
  static std::string trimmed(const std::string& t) {
    const size_t a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
  }

  // Two rows whose sheet takes both: per page, they are first made to differ in a text field
  // (set on the first row alone), then the sheet over both takes a change of another field of
  // that page; each row alone must show that change and keep its own text; both are set back.
  // Only fields that took a change on one row and show one value over both are used.
  // A text field that the sheet over both rows shows empty, editable, and each row's own sheet
  // shows with a text of its own (the first row's kept as the field's value).
  std::optional<ModalWindow::Field> differing_text(const std::vector<std::string>& rows, const std::string& page_name,
                                                   const std::vector<ModalWindow::Field>& both) {
    std::vector<ModalWindow::Field> empty;
    for (const auto& g : both)
      if (g.kind == "edit" && g.editable && g.enabled && g.value.empty() && g.name.rfind("#", 0) != 0) empty.push_back(g);
    if (empty.empty()) return std::nullopt;
    std::vector<std::optional<std::string>> seen[2];
    for (size_t r = 0; r < 2; ++r)
      sheet_of({rows[r]}, [&](ModalWindow& w) {
        w.select_page(page_index(w, page_name));
        for (const auto& g : empty) seen[r].push_back(value_of(w, g.name));
        if (!w.press_sheet("cancel")) w.press("Abbrechen");
      });
    for (size_t i = 0; i < empty.size() && i < seen[0].size() && i < seen[1].size(); ++i)
      if (seen[0][i] && seen[1][i] && !seen[0][i]->empty() && *seen[0][i] != *seen[1][i]) {
        ModalWindow::Field f = empty[i];
        f.value = *seen[0][i];
        return f;
      }
    return std::nullopt;
  }

  void differ_and_change(const std::string& where, const std::string& key, const std::vector<std::string>& rows,
                         const std::vector<std::string>& names, const std::vector<std::vector<ModalWindow::Field>>& pages) {
    const auto taken = taken_.find(key);
    if (taken == taken_.end()) return;
    for (size_t page = 0; page < pages.size(); ++page) {
      const std::string page_name = page < names.size() ? names[page] : "1";
      std::vector<ModalWindow::Field> usable;
      for (const auto& [name, f] : taken->second) {
        // Fields named by their place (the parts of an address) are left out.
        if (name != page_name || f.kind == "radio" || f.name.rfind("#", 0) == 0) continue;
        for (const auto& g : pages[page])
          if (g.name == f.name && g.enabled && g.value == f.value && (g.kind != "edit" || g.editable)) usable.push_back(f);
      }
      // Rows that differ in a text field already (the sheet over both shows it empty, the first
      // row's own showed a value) need no field set apart.
      std::optional<ModalWindow::Field> apart;
      for (const auto& [name, f] : taken->second)
        if (!apart && name == page_name && f.kind == "edit" && !f.value.empty() && f.name.rfind("#", 0) != 0)
          for (const auto& g : pages[page])
            if (g.name == f.name && g.kind == "edit" && g.editable && g.enabled && g.value.empty()) apart = f;
      // Or in a text field the walk of one row could not change (an IPEI, whose check digit a
      // changed digit breaks): each row's own sheet shows its text.
      if (!apart && !usable.empty()) apart = differing_text(rows, page_name, pages[page]);
      const auto d = std::find_if(usable.begin(), usable.end(), [](const auto& f) { return f.kind == "edit"; });
      if (apart ? usable.empty() : (d == usable.end() || usable.size() < 2)) continue;
      const ModalWindow::Field differ = apart ? *apart : *d;
      const ModalWindow::Field other =
          apart ? usable.front() : *(d == usable.begin() ? usable.begin() + 1 : usable.begin());
      const std::string at = where + " page " + page_name + ", " + differ.name + " differing, " + other.name;
      std::optional<std::string> own, second;  // the first row's text of the field, the second's
      bool kept = false;
      if (apart) {
        own = apart->value;
        sheet_of({rows[1]}, [&](ModalWindow& w) {
          w.select_page(page_index(w, page_name));
          second = value_of(w, differ.name);
          if (!w.press_sheet("cancel")) w.press("Abbrechen");
        });
        kept = second && *second != *own;
      } else {
        sheet_of({rows[0]}, [&](ModalWindow& w) {
          w.select_page(page_index(w, page_name));
          own = change(w, differ, "", false);
          arm();
          if (own) w.press_sheet("ok");
          kept = own && !w.open();
          if (w.open() && !w.press_sheet("cancel")) w.press("Abbrechen");
        });
        second = differ.value;
      }
      if (!kept) continue;  // the one-row walk judges this change
      differed.push_back(at);
      std::optional<std::string> changed;
      std::string moved, boxes;
      bool both = false;
      sheet_of(rows, [&](ModalWindow& w) {
        w.select_page(static_cast<int>(page));
        changed = change(w, other, "", false);
        moved = last_move_;
        arm();
        if (changed) w.press_sheet("ok");
        both = changed && !w.open();
        if (w.open() && !w.press_sheet("cancel")) w.press("Abbrechen");
      });
      for (const std::string& box : met_) boxes += "; " + box;
      if (changed && !both) fault(at + " (" + other.value + ") -> " + *changed + " over both rows: refused" + (boxes.empty() ? ", nothing said" : boxes));
      // Each row alone: read back, then set back.
      for (size_t r = 0; r < 2; ++r) {
        std::optional<std::string> seen_other, seen_differ;
        sheet_of({rows[r]}, [&](ModalWindow& w) {
          w.select_page(page_index(w, page_name));
          seen_other = value_of(w, other.name);
          seen_differ = value_of(w, differ.name);
          if (both && seen_other == changed) change(w, other, other.kind == "combo" ? moved : other.value, true);
          if (r == 0 && !apart) change(w, differ, differ.value, true);
          arm();
          w.press_sheet("ok");
          if (w.open() && !w.press_sheet("cancel")) w.press("Abbrechen");
        });
        const std::string expected = r == 0 ? *own : *second;
        // A row whose sheet lacks the fields (a row of another kind of object) is left alone.
        if (both && seen_other && seen_differ && (seen_other != changed || seen_differ != expected))
          fault(at + " (" + other.value + ") -> " + *changed + " over both rows: " + rows[r] + " reads back " +
                other.name + " " + seen_other.value_or("(none)") + ", " + differ.name + " " +
                seen_differ.value_or("(none)") + " (its own: " + expected + ")");
      }
    }
  }

  // What a folder lists a person must be reachable to change: a sheet that shows other rows of
  // its row's kind too (a sheet over the folder's rows) must show each row of the kind listed,
  // by its first cell, in its own sheet at the latest.
  void reachable(Folder& here, const std::string& row, const std::vector<std::string>& texts) {
    auto shows = [](const std::vector<std::string>& in, const std::string& part) {
      return !part.empty() && std::any_of(in.begin(), in.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
    };
    auto names_it = [](const std::vector<std::string>& in, const std::string& k) {
      return !k.empty() && std::any_of(in.begin(), in.end(), [&](const std::string& t) {
        const std::string v = trimmed(t);
        return v == k || v.rfind(k + " ", 0) == 0;
      });
    };
    const std::string own = trimmed(row);
    const bool shared = std::any_of(kind_rows_.begin(), kind_rows_.end(),
                                    [&](const std::string& r) { return trimmed(r) != own && names_it(texts, trimmed(r)); });
    if (!shared) return;
    std::set<std::string> looked;
    for (const std::string& r : kind_rows_) {
      const std::string k = trimmed(r);
      // A row named by a caption ("Kundenname:") shows a setting the sheet names otherwise, and a
      // row without further cells is a heading.
      const auto cells = window_.list_row_cells(r);
      const bool more = std::any_of(cells.begin() + std::min<size_t>(cells.size(), 1), cells.end(),
                                    [](const std::string& c) { return !trimmed(c).empty(); });
      if (k.empty() || k.back() == ':' || !more) continue;
      if (shows(texts, k) || !looked.insert(k).second || looked.size() > 4) continue;
      std::vector<std::string> its;
      sheet_of({r}, [&](ModalWindow& w) {
        its = w.pages();
        for (size_t i = 0; i < std::max<size_t>(w.pages().size(), 1); ++i) {
          if (w.pages().size() > 1) w.select_page(static_cast<int>(i));
          for (const std::string& t : w.page_lines()) its.push_back(t);
          for (const std::string& t : w.grid_texts()) its.push_back(t);
        }
        if (!w.press_sheet("cancel")) w.press("Abbrechen");
      });
      if (!shows(its, k)) {
        std::string listed;
        for (const std::string& c : window_.list_row_cells(r)) listed += (listed.empty() ? "" : " | ") + c;
        fault(here.path + " > " + r + " [Eigenschaften]: listed (" + listed + "), yet its sheet shows it nowhere");
      }
    }
  }

  // A page's button that shows a result on its page (its read-only fields or texts): pressed as
  // the page opens, after the choice of the page that ungreys it where it is greyed, and again
  // after each field of the page is changed to a clearly different value; a result that never
  // changes whatever the fields hold is a finding. The sheet is cancelled.
  void result_button(const std::string& where, const std::string& row, const std::vector<std::string>& names,
                     size_t page, const std::string& button, bool greyed) {
    const std::string page_name = page < names.size() ? names[page] : "1";
    auto result = [](ModalWindow& w) {
      std::vector<std::string> out = w.visible_texts();
      for (const auto& g : w.fields())
        if (g.kind == "edit" && !g.editable) out.push_back(g.name + "=" + g.value);
      return out;
    };
    std::string line;
    sheet_of({row}, [&](ModalWindow& w) {
      if (names.size() > 1) w.select_page(static_cast<int>(page));
      std::string choice;
      for (const auto& g : w.fields()) {
        if (!greyed || w.button_enabled(button)) break;
        if ((g.kind != "check" && g.kind != "radio") || !g.enabled || g.value != "[ ]" || row_chooser(g)) continue;
        arm();
        w.click_field(g.name);
        window_.forget_answers();
        if (w.button_enabled(button))
          choice = g.name;
        else if (g.kind == "check")
          w.click_field(g.name);
      }
      if (!w.open() || !w.button_enabled(button)) {
        if (w.open() && !w.press_sheet("cancel")) w.press("Abbrechen");
        return;
      }
      const size_t modals = window_.modals().size();
      auto press = [&] {
        arm();
        w.press(button);
        window_.forget_answers();
        return result(w);
      };
      std::vector<std::string> before = result(w), first = press();
      // Ungreyed by a choice, a button beside read-only fields shows its result there.
      const bool beside = std::any_of(first.begin(), first.end(), [](const std::string& t) { return t.find('=') != std::string::npos; });
      bool shows_result = (!choice.empty() && beside) || first != before, differs = false;
      int tried = 0;
      for (const auto& g : w.fields()) {
        if (differs || !w.open() || window_.modals().size() != modals) break;
        if (g.kind != "edit" || !g.editable || !g.enabled || g.value.empty()) continue;
        std::string text;
        if (std::all_of(g.value.begin(), g.value.end(), [](unsigned char c) { return std::isdigit(c); }))
          text = g.value.find_first_not_of('0') == std::string::npos ? "1000" : g.value + "0";
        else
          continue;
        if (!w.type_field(g.name, text) || value_of(w, g.name) != text) continue;
        ++tried;
        const auto was = result(w), now = press();
        shows_result = shows_result || now != was;
        differs = now != first;
      }
      if (shows_result && tried > 0 && !differs && w.open() && window_.modals().size() == modals) {
        std::string shown;
        for (const std::string& t : first) shown += (shown.empty() ? "" : ", ") + t;
        line = where + " page " + page_name + " [" + button + "]" + (choice.empty() ? "" : " with " + choice) +
               ": shows the same result whatever the page's fields hold (" + shown + ")";
      }
      if (w.open() && !w.press_sheet("cancel")) w.press("Abbrechen");
    });
    if (!line.empty()) fault(line);
  }

  // Properties of one row (or of two selected ones): every page, OK unchanged; then, on one row,
  // every field of every page changed, OK, read back and set back.
  void run_properties(Folder& here, std::vector<std::string> rows) {
    const std::string where = here.path + " > " + rows.front() + (rows.size() > 1 ? " +1" : "") + " [Eigenschaften]";
    // The sheet as it opens: every page shown, its fields by page, OK unchanged.
    std::vector<std::vector<ModalWindow::Field>> pages;
    std::vector<std::vector<std::string>> buttons, greyed_buttons;  // per page
    std::vector<std::string> names, texts;                          // the pages, and every text the sheet shows
    bool opened = false, refused = false, is_box = false;
    auto select = [&] {
      if (!window_.click_list_row(rows.front())) return false;
      for (size_t i = 1; i < rows.size(); ++i) window_.click_list_row(rows[i], "Ctrl");
      return true;
    };
    auto open_sheet = [&](const std::function<void(ModalWindow&)>& script) {
      window_.forget_answers();
      met_.clear();
      window_.handle_modal(script);
      bool chosen = false;
      if (!select()) return false;
      guarded(where, [&] { chosen = window_.context_menu(rows.back(), "Eigenschaften"); });
      window_.forget_answers();
      return chosen;
    };
    const Prints files = system_data(prints_below(data_));
    const size_t unexpected = window_.unexpected().size();
    open_sheet([&](ModalWindow& w) {
      opened = true;
      if (!w.box_text().empty()) {
        is_box = true;
        met_.push_back(w.title() + ": " + w.box_text());
        w.press("OK");
        return;
      }
      names = w.pages();
      texts = names;
      for (size_t i = 0; i < std::max<size_t>(names.size(), 1); ++i) {
        if (names.size() > 1) w.select_page(static_cast<int>(i));
        pages.push_back(w.fields());
        for (const std::string& t : w.page_lines()) texts.push_back(t);
        for (const std::string& t : w.grid_texts()) texts.push_back(t);
        for (const auto& g : pages.back()) texts.push_back(g.value);
        std::vector<std::string> off;
        for (const std::string& b : w.page_buttons())
          if (!w.button_enabled(b)) off.push_back(b);
        greyed_buttons.push_back(off);
        // The page's own buttons, as Tab reaches them (the sheet's own left out).
        std::vector<std::string> found;
        for (int tab = 0; tab < 40; ++tab) {
          const std::string focus = w.focused_field();
          if (focus.rfind("button ", 0) == 0) {
            const std::string caption = focus.substr(7);
            if (contains(found, caption)) break;
            found.push_back(caption);
          }
          w.press_key("Tab");
        }
        std::vector<std::string> own;
        for (const std::string& b : found)
          if (b != "OK" && b != "Abbrechen" && b != "Übernehmen" && b != "Hilfe" && b.find("Zurück") == std::string::npos &&
              b.find("Weiter") == std::string::npos && w.button_enabled(b))
            own.push_back(b);
        buttons.push_back(own);
      }
      arm();
      if (!w.press_sheet("ok")) w.press("OK");
      if (w.open()) {
        refused = true;
        if (!w.press_sheet("cancel")) w.press("Abbrechen");
      }
    });
    for (size_t i = unexpected; i < window_.unexpected().size(); ++i) met_.push_back(window_.unexpected()[i]);
    std::string said;
    for (const std::string& box : met_) said += "; " + box;
    here.commands.push_back((rows.size() > 1 ? "2 rows: " : "") + std::string("Eigenschaften (") +
                            std::to_string(names.size()) + " pages)");
    if (!opened) {
      if (window_.other_windows().empty()) fault(where + ": no sheet opened" + said);
      for (const std::string& w : window_.other_windows()) window_.close_window(w);
      return;
    }
    if (is_box) {
      (names_no_cause(said) ? faults : refusals).push_back(where + ": " + said.substr(2));
      return;
    }
    if (refused)
      fault(where + ": OK without a change refused" + said);
    else if (!met_.empty())
      notes.push_back(where + ": OK without a change said" + said);
    if (offline_ && system_data(prints_below(data_)) != files)
      fault(where + ": OK without a change wrote the system's data:" +
            written_files(files, system_data(prints_below(data_)), data_));
    if (refused) return;
    const std::string key = here.path + " > " + rows.front();
    if (rows.size() > 1) {
      if (rows.size() == 2) {
        // A handset the walk of one row unsubscribed (its page's Abmelden) logs on again.
        if (!in_use_.empty()) log_on(data_, in_use_);
        differ_and_change(where, key, rows, names, pages);
      }
      return;
    }
    reachable(here, rows.front(), texts);
    for (size_t page = 0; page < buttons.size(); ++page) {
      // Only a page with read-only fields shows results of its own.
      if (std::none_of(pages[page].begin(), pages[page].end(),
                       [](const auto& g) { return g.kind == "edit" && !g.editable; }))
        continue;
      std::vector<std::string> all = buttons[page];
      for (const std::string& b : greyed_buttons[page])
        if (!contains(all, b) && b != "OK" && b != "Abbrechen" && b != "Übernehmen" && b != "Hilfe" &&
            b.find("Zurück") == std::string::npos && b.find("Weiter") == std::string::npos)
          all.push_back(b);
      for (const std::string& b : all)
        result_button(where, rows.front(), names, page, b, contains(greyed_buttons[page], b));
    }
    // Each button of each page once, the sheet then cancelled: what it says must name a cause.
    for (size_t page = 0; page < buttons.size(); ++page)
      for (const std::string& button : buttons[page]) {
        const std::string page_name = page < names.size() ? names[page] : "1";
        bool pressed = false;
        open_sheet([&](ModalWindow& w) {
          if (names.size() > 1) w.select_page(static_cast<int>(page));
          arm();
          pressed = w.press(button);
          window_.forget_answers();
          if (w.open() && !w.press_sheet("cancel")) w.press("Abbrechen");
        });
        std::vector<std::string> said = met_;
        judge(where + " page " + page_name + " [" + button + "]", said);
        if (pressed) here.commands.push_back(rows.front() + " [" + page_name + "] " + button);
      }
    // Each field of each page on its own.
    for (size_t page = 0; page < pages.size(); ++page) {
      const std::string page_name = page < names.size() ? names[page] : "1";
      bool written = false;
      std::set<std::string> seen_names;
      for (const ModalWindow::Field& listed : pages[page]) {
        // A field is reached by its name: one whose name an earlier field of the page has is
        // left out, as are the filters of what the page shows.
        if (!seen_names.insert(listed.name).second || view_filter(listed.name) || row_chooser(listed) ||
            running_clock(listed.value))
          continue;
        if (!listed.enabled || (listed.kind == "edit" && !listed.editable)) continue;
        ModalWindow::Field f = listed;
        std::string at = where + " page " + page_name + ", " + f.name + " (" + f.value + ")";
        std::optional<std::string> shown;
        std::vector<std::string> checked;  // the radios chosen before, to set back
        std::string moved;                 // the key that moved a list on
        bool kept = false;
        const Prints files_before = system_data(prints_below(data_));
        const auto listed_before = window_.list_rows();
        open_sheet([&](ModalWindow& w) {
          if (names.size() > 1) w.select_page(static_cast<int>(page));
          // The field as this sheet shows it: an earlier field set back may have moved it (a
          // codec chosen again takes its first packet size).
          for (const auto& g : w.fields())
            if (g.name == f.name) {
              f.value = g.value;
              at = where + " page " + page_name + ", " + f.name + " (" + f.value + ")";
              break;
            }
          for (const auto& g : w.fields())
            if (g.kind == "radio" && g.value == "[x]") checked.push_back(g.name);
          shown = change(w, f, "", false);
          moved = last_move_;
          if (!shown || *shown == f.value) {
            shown.reset();
            if (!w.press_sheet("cancel")) w.press("Abbrechen");
            return;
          }
          arm();
          w.press_sheet("ok");
          kept = !w.open();
          // Refused: the fields the change opened and left empty get a number (another
          // terminal's), as a person reads the box, and OK once more.
          if (!kept) {
            bool filled = false;
            for (const auto& g : w.fields())
              if (g.kind == "edit" && g.editable && g.enabled && g.value.empty() && g.name != f.name)
                filled = w.type_field(g.name, "11") || filled;
            if (filled) {
              arm();
              w.press_sheet("ok");
              kept = !w.open();
            }
          }
          if (!kept && !w.press_sheet("cancel")) w.press("Abbrechen");
        });
        if (!shown) continue;
        std::string boxes;
        for (const std::string& box : met_) boxes += "; " + box;
        if (!kept) {
          // An entry of a list the window offers in place of another is one a person may
          // choose; other changes may need a further field, which the box must name.
          const bool offered = f.kind == "combo" && !f.value.empty();
          if (names_no_cause(boxes) || boxes.empty() || offered)
            fault(at + " -> " + *shown + ": refused" + (boxes.empty() ? ", nothing said" : boxes));
          else
            refusals.push_back(at + " -> " + *shown + ": " + boxes.substr(2));
          continue;
        }
        if (names_no_cause(boxes)) fault(at + " -> " + *shown + ": a box without a cause on the way" + boxes);
        // A list that opened on no entry ("Keine" not chosen, as a group without an overflow group
        // shows it) moved to "Keine" names what the system holds already: nothing to write.
        const bool none_again = f.kind == "combo" && f.value.empty() && *shown == "Keine";
        if (offline_ && !none_again && system_data(prints_below(data_)) == files_before && !(lock_box(f.name) && f.value == "[-]" && *shown == "[ ]"))
          fault(at + " -> " + *shown + ": OK wrote nothing");
        // A change of the row's name shows it under its new name.
        if (!contains(window_.list_rows(), rows.front())) {
          window_.press_key("F5");
          for (const std::string& r : window_.list_rows())
            if (!contains(listed_before, r)) rows.front() = r;
        }
        // Read back, then set back.
        const auto listed_changed = window_.list_rows();
        std::optional<std::string> again;
        bool set_back = false;
        open_sheet([&](ModalWindow& w) {
          if (names.size() > 1) w.select_page(static_cast<int>(page));
          for (const auto& g : w.fields())
            if (g.name == f.name && !again) again = g.value;
          if (f.kind == "radio") {
            for (const std::string& c : checked) w.click_field(c);
          } else {
            change(w, f, f.kind == "combo" ? moved : f.value, true);
          }
          arm();
          w.press_sheet("ok");
          set_back = !w.open();
          // Refused with a cause: a mode set back may need what the change cleared (the weekdays
          // of a weekly task a one-off one replaced); as a person reads the box, the list it
          // marks gets its next entry, and OK once more.
          for (int tries = 0; !set_back && tries < 3; ++tries) {
            std::string said;
            for (const std::string& box : met_) said += box;
            const std::string marked = w.focused_field();
            const auto fields = w.fields();
            const bool list = std::any_of(fields.begin(), fields.end(),
                                          [&](const auto& g) { return g.kind == "combo" && g.name == marked; });
            if (said.empty() || names_no_cause(said) || !list || !w.press_key("Down")) break;
            arm();
            w.press_sheet("ok");
            set_back = !w.open();
          }
          if (!set_back && !w.press_sheet("cancel")) w.press("Abbrechen");
        });
        // "Keine" chosen is shown as no entry once read back.
        const bool none = f.kind == "combo" && *shown == "Keine" && again && again->empty();
        if (again != shown && !none && !release_requested(f.name, *shown, again))
          fault(at + " -> " + *shown + ": reads back " + (again ? *again : std::string("without the field")));
        else
          written = true;
        if (again == shown && set_back) taken_[key].push_back({page_name, f});
        // The name set back shows the row under its name again.
        if (!contains(window_.list_rows(), rows.front())) {
          window_.press_key("F5");
          for (const std::string& r : window_.list_rows())
            if (!contains(listed_changed, r)) rows.front() = r;
        }
        if (!set_back) {
          std::string boxes_back;
          for (const std::string& box : met_) boxes_back += "; " + box;
          fault(at + ", set back: refused" + boxes_back);
        }
      }
      if (written) here.written.push_back(rows.front() + " [" + page_name + "]");
    }
  }

  // Every entry of the menu of each kind of row (rows by their menu), once on one row and once
  // on two; Delete last. Rows of sub-folders are rows too; kinds that the commands make (a
  // terminal on a port) are walked as they come.
  void run_row_commands(Folder& here) {
    std::set<std::vector<std::string>> done;
    for (int round = 0; round < 3; ++round) {
      std::map<std::vector<std::string>, std::vector<std::string>> kinds;  // the menu's entries -> rows
      std::vector<std::vector<std::string>> order;
      for (const std::string& row : window_.list_rows()) {
        if (row.empty()) continue;
        // A kind is told by its menu with the entries of its submenus (the ports that take
        // handsets offer other New entries than those that take software subscribers).
        window_.menu_of(row);
        std::vector<std::string> all = window_.last_menu();
        all.insert(all.end(), window_.submenu_entries().begin(), window_.submenu_entries().end());
        // Rows a row's New made since are of a kind of their own when their sheet has other
        // pages than a kind walked before (handsets beside software subscribers).
        if (round > 0 && maker_.count(row) && done.count(all)) {
          std::vector<std::string> pages;
          window_.forget_answers();
          window_.handle_modal([&](ModalWindow& w) {
            pages = w.pages();
            if (!w.press_sheet("cancel")) w.press("Abbrechen");
          });
          window_.click_list_row(row);
          window_.context_menu(row, "Eigenschaften");
          window_.forget_answers();
          all.push_back("made, pages:");
          all.insert(all.end(), pages.begin(), pages.end());
        }
        if (done.count(all)) continue;
        if (!kinds.count(all)) order.push_back(all);
        if (!contains(kinds[all], row)) kinds[all].push_back(row);  // rows told by their text
      }
      if (order.empty()) return;
      for (const auto& kind : order) {
        done.insert(kind);
        run_kind(here, kinds[kind]);
      }
    }
  }
  void run_kind(Folder& here, const std::vector<std::string>& rows) {
    kind_rows_ = rows;
    const bool several = window_.list_takes_several();
    const auto listed = entries(rows.front());
    const std::vector<std::string>& enabled = listed.first;
    for (const std::string& g : listed.second) here.greyed.push_back(rows.front() + ": " + g);
    auto deletes = [](const std::string& e) { return e == "Löschen" || e == "Entfernen"; };
    auto each = [&](std::vector<std::string> selected, bool deleting) {
      for (const std::string& e : enabled) {
        if (deletes(e) != deleting) continue;
        if (!contains(window_.list_rows(), selected.back())) return;
        // The menu as it is now over the rows selected (an earlier command may have changed
        // them); what makes an object on a row goes to the next row of the kind that offers it.
        {
          window_.click_list_row(selected.front());
          for (size_t i = 1; i < selected.size(); ++i) window_.click_list_row(selected[i], "Ctrl");
        }
        const bool offered = contains(entries(selected.back()).first, e);
        if (e == "Eigenschaften") {
          if (offered) run_properties(here, selected);
          continue;
        }
        std::vector<std::string> on = selected;
        if (!offered) {
          if (on.size() > 1) continue;
          on.clear();
          for (const std::string& r : rows)
            if (contains(window_.list_rows(), r) && contains(entries(r).first, e)) {
              on = {r};
              break;
            }
          if (on.empty()) continue;
        }
        run(here, on, e);
        // What a row's New makes is made on a second row too, so that its kind has two rows
        // to be selected together.
        if (on.size() == 1 && e.rfind("Neu", 0) == 0)
          for (const std::string& r : rows)
            if (r != on[0] && contains(window_.list_rows(), r) && contains(entries(r).first, e)) {
              run(here, {r}, e);
              break;
            }
      }
    };
    each({rows[0]}, false);
    const bool two = several && rows.size() >= 2;
    if (two) {
      // Over two rows what names one object only is greyed.
      window_.click_list_row(rows[0]);
      window_.click_list_row(rows[1], "Ctrl");
      if (contains(window_.menu_of(rows[1]), "Umbenennen"))
        fault(here.path + " > " + rows[0] + " +1: Umbenennen offered over two rows");
      each({rows[0], rows[1]}, false);
    }
    if (std::none_of(enabled.begin(), enabled.end(), deletes)) return;
    // Delete: on two rows, then on one of the rest (or on the first when there are fewer).
    if (two && rows.size() >= 3) {
      each({rows[0], rows[1]}, true);
      each({rows[2]}, true);
    } else {
      each({rows[0]}, true);
    }
  }

  // Every entry of the background menu that makes nothing (New was run above).
  void run_background(Folder& here) {
    const auto [enabled, greyed] = entries("");
    for (const std::string& g : greyed)
      if (g.rfind("Neu", 0) != 0) here.greyed.push_back("(background) " + g);
    for (const std::string& e : enabled) {
      if (e.rfind("Neu", 0) == 0) continue;
      if (e == "Eigenschaften") {
        // The folder's own sheet: as an object's, from its background.
        run(here, {}, e);
        continue;
      }
      run(here, {}, e);
    }
  }
};

// Two handsets made on the controller's handset port with the IPEIs printed on them, typed in
// the new handset's dialog as a person types them, then logged on at a radio part: the system
// marks a handset subscribed when it logs on, which no command of the window does. The walk then
// meets these handsets' pages as those of handsets in use. The rows of the handsets that logged on.
const std::vector<std::string> kIpeis = {"0123456789011", "0123456789100"};  // check digits right

std::vector<std::string> handsets_in_use(WindowDriver& window, const std::string& data) {
  std::vector<std::string> given;
  int depth = 0;
  for (const char* step : {"Hardware", "Rahmen 1", "M17"}) {
    std::string row;
    for (const std::string& r : window.list_rows())
      if (r.rfind(step, 0) == 0) row = r;
    if (row.empty() || !window.double_click_list_row(row)) break;
    ++depth;
  }
  // The first port that takes handsets (named so where the controller has other kinds of ports).
  std::string port = "Anschluss 9";
  for (const std::string& r : window.list_rows())
    if (r.find("(Mobilteil)") != std::string::npos) {
      port = r;
      break;
    }
  for (int i = 0; depth == 3 && i < 2; ++i) {
    const std::vector<std::string> before = window.list_rows();
    window.forget_answers();
    window.handle_modal([&](ModalWindow& m) {
      if (m.type_field("IPEI:", kIpeis[i])) m.press("OK");
      if (m.open()) m.press("Abbrechen");
    });
    window.context_menu(port, "Neu > Endgerät > PP (GAP)");
    window.forget_answers();
    for (const std::string& r : window.list_rows())
      if (!r.empty() && !contains(before, r)) given.push_back(r);
  }
  for (; depth > 0; --depth) window.press_key("Backspace");
  if (given.size() != 2 || log_on(data, kIpeis) != 2) return {};
  return given;
}

class DesktopCommandsWalkTest
    : public zlt::testing::FreshDesktopTest<DesktopCommandsWalkTest, ::testing::TestWithParam<Road>> {
 public:
  static constexpr const char* kName = "zlt-commands-walk";

 protected:
  void prepare_home() override {
    const Road& road = GetParam();
    if (!road.online) return use_release(road.major, road.minor);
    zlt::testing::use_connection_manager_of(home_);
    const std::string release = std::to_string(road.major) + "." + std::to_string(road.minor);
    // The highest interface version each release answers.
    const char* versions = road.major == 4 ? "10-10" : road.major == 5 ? "10-11"
                                                                       : "10-15";
    zlt::testing::start_simulator(simulator_, home_, release.c_str(), versions);
  }
  void TearDown() override {
    if (GetParam().online) zlt::testing::end_online_road(home_, simulator_);
    FreshDesktopTest::TearDown();
  }

  peers::TelsimProcess simulator_;
};

struct LogOff {
  bool online;
  ~LogOff() {
    if (online) zlt::testing::log_off_all_systems();
  }
};

TEST_P(DesktopCommandsWalkTest, EveryCommandOfEveryFolderRunsOnOneAndTwoRows) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  const Road& road = GetParam();
  zlt::testing::StandInBrowser web(home_);
  // What is printed goes to a file of the test's own, as the print road of the tests has it.
  const std::string printout = home_ + "/printout.pdf";
  ::setenv("OSTIVA_PRINT_TO", printout.c_str(), 1);
  struct Unset {
    ~Unset() { ::unsetenv("OSTIVA_PRINT_TO"); }
  } unset;
  zlt::testing::RootWindow root;
  LogOff log_off{road.online};
  WindowDriver& window = root.window;
  std::string system = "Offline system";
  if (road.online) {
    system = "Simulator";
    zlt::testing::make_and_log_on(window, system);
    if (HasFatalFailure()) return;
  } else {
    ASSERT_TRUE(window.double_click_list_row(system)) << ::testing::PrintToString(window.list_rows());
  }
  const std::string data = road.online ? home_ + "/simulator" : zlt::testing::tessavo_folder(home_);
  Walker walker(root, data, web, home_ + "/walk-file.csv");
  std::vector<std::string> path{system};
  if (road.online) walker.online();
  // The folders of the other families list what hangs on terminals (numbers, parallel sets,
  // keys): two analogue terminals on the analogue module's first ports, made as a person makes
  // them there.
  if (std::string(road.family) != "Hardware") {
    std::vector<std::string> made;
    for (const char* step : {"Hardware", "Rahmen 1", "M3"}) EXPECT_TRUE(window.double_click_list_row(step)) << step;
    for (const char* port : {"Anschluss 1", "Anschluss 2"})
      if (window.context_menu(port, "Neu > Endgerät > Analog")) made.push_back(port);
    window.forget_answers();
    for (int up = 0; up < 3; ++up) window.press_key("Backspace");
    EXPECT_EQ(made.size(), 2u) << ::testing::PrintToString(window.last_menu());
    ASSERT_TRUE(window.title().find(system) != std::string::npos) << window.title();
  }
  // Handsets in use, where the controller carries handsets: their pages refuse what those of
  // handsets not yet subscribed let pass. Offline only: the simulator holds its data locked while
  // it runs, and no call of its interface logs a handset on.
  const std::vector<std::string> in_use = std::string(road.family) == "Hardware" && !road.online
                                              ? handsets_in_use(window, data)
                                              : std::vector<std::string>{};
  if (std::string(road.family) == "Hardware" && !road.online) EXPECT_EQ(in_use.size(), 2u) << "handsets in use";
  ASSERT_TRUE(window.title().find(system) != std::string::npos) << window.title();
  if (!in_use.empty()) walker.handsets_in_use(kIpeis);
  walker.walk(path, road.family);

  std::printf("\nCommands walk, release %u.%u %s, folders %s\n", road.major, road.minor,
              road.online ? "on the simulator" : "offline", *road.family ? road.family : "(the others)");
  size_t commands = 0, made = 0, written = 0;
  for (const auto& f : walker.folders) {
    std::printf("| %s | %zu commands | %zu made | %zu pages written |\n", f.path.c_str(), f.commands.size(),
                f.made.size(), f.written.size());
    for (const auto& c : f.commands) std::printf("|   ran %s\n", c.c_str());
    for (const auto& m : f.made) std::printf("|   made %s\n", m.c_str());
    for (const auto& w : f.written) std::printf("|   written %s\n", w.c_str());
    for (const auto& g : f.greyed) std::printf("|   greyed %s\n", g.c_str());
    commands += f.commands.size();
    made += f.made.size();
    written += f.written.size();
  }
  auto print = [](const char* what, const std::vector<std::string>& items) {
    std::printf("| %s: %zu\n", what, items.size());
    for (const auto& i : items) std::printf("|   %s\n", i.c_str());
  };
  print("handsets in use (given IPEIs and logged on)", in_use);
  print("not made, a box says why", walker.not_made);
  print("refused, a box names the cause", walker.refusals);
  print("OK without a change, a box said", walker.notes);
  print("two rows that differ, changed together", walker.differed);
  print("findings", walker.faults);
  std::printf("| %zu folders, %zu commands, %zu objects made, %zu pages written\n", walker.folders.size(), commands,
              made, written);
  // The window closed as a person closes it: a system still logged on is disconnected by the
  // question's Trennen.
  if (road.online) {
    zlt::testing::log_off_all_systems();
    window.forget_answers();
    window.handle_modal([](ModalWindow& w) { w.press("Trennen"); });
    EXPECT_TRUE(window.close_frame());
  }
  EXPECT_FALSE(walker.folders.empty());
  EXPECT_GT(commands, 0u);
  EXPECT_TRUE(walker.faults.empty()) << ::testing::PrintToString(walker.faults);
}

std::vector<Road> roads() {
  std::vector<Road> out;
  for (const bool online : {false, true})
    for (const auto& [major, minor] : {std::pair{6u, 2u}, std::pair{5u, 0u}, std::pair{4u, 0u}})
      for (const char* family : kFamilies) out.push_back({major, minor, online, family});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Releases, DesktopCommandsWalkTest, ::testing::ValuesIn(roads()),
                         [](const ::testing::TestParamInfo<Road>& info) {
                           std::string family = *info.param.family ? info.param.family : "Others";
                           family.erase(std::remove_if(family.begin(), family.end(),
                                                       [](unsigned char c) { return !std::isalnum(c); }),
                                        family.end());
                           return "Release" + std::to_string(info.param.major) + std::to_string(info.param.minor) +
                                  (info.param.online ? "Online" : "Offline") + family;
                         });

}  // namespace commands_walk
