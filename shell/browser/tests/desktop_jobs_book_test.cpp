// The telephone book's import and export and the IP-device import in the real window, in German,
// with real time and real worker threads: each wizard opened from the desktop's list as a person
// opens it (right click), driven by Qt's own input events to its last page, and its result read
// back through the service or from the file. Cancel on a page that runs a job stops it, the
// wizard closes, and the desktop goes on taking commands.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "desktop_home.h"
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

// What normally takes milliseconds, bounded for a loaded machine.
constexpr int kBound = 30000;

std::string text_of(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

bool contains(const Rows& rows, const std::string& row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); }

// A file without end: a pipe at `path` that a thread of its own fills with `lines` again and
// again until its reader closes it, so that a reading that is cancelled is certainly still
// going on (however fast the machine reads).
class EndlessFile {
 public:
  EndlessFile(std::string path, std::string lines) : path_(std::move(path)) {
    made_ = ::mkfifo(path_.c_str(), 0600) == 0;
    if (made_) writer_ = std::thread([this, lines = std::move(lines)] { feed(lines); });
  }
  ~EndlessFile() {
    stop_ = true;
    // A writer waiting for a reader is let through by one of ours (held until it has ended), and
    // then stops.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer_.joinable()) writer_.join();
    if (fd >= 0) ::close(fd);
  }
  EndlessFile(const EndlessFile&) = delete;
  EndlessFile& operator=(const EndlessFile&) = delete;
  bool made() const { return made_; }

 private:
  void feed(const std::string& lines) {
    // A write after the reader went fails with EPIPE instead of ending the test program.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    // Each reader gets the lines from where the last one left them (one that only looks at the
    // file, as a path check may, is followed by the next).
    size_t at = 0;
    while (!stop_) {
      const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) return;
      ::fcntl(fd, F_SETFL, O_NONBLOCK);
      while (!stop_) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 100) < 0 && errno != EINTR) break;  // the wait ends to look at stop_
        if (p.revents & (POLLERR | POLLHUP)) break;
        if (!(p.revents & POLLOUT)) continue;
        const ssize_t put = ::write(fd, lines.data() + at, lines.size() - at);
        if (put < 0 && errno != EAGAIN && errno != EINTR) break;
        if (put > 0) at = (at + static_cast<size_t>(put)) % lines.size();
      }
      ::close(fd);
    }
  }
  std::string path_;
  bool made_ = false;
  std::atomic<bool> stop_{false};
  std::thread writer_;
};

// The book's separator in this process's locale, as the desktop's reader and writer take it.
char book_separator() {
  const std::lconv* conv = std::localeconv();
  return conv && conv->decimal_point && conv->decimal_point[0] == ',' ? ';' : ',';
}

class DesktopJobsBookTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    zlt::testing::start_offscreen_application();
    made_.make("zlt-desktop-jobs-book-made");
  }
  static void TearDownTestSuite() { made_.remove(); }

  void SetUp() override {
    ASSERT_FALSE(made_.path().empty());
    home_ = platform::make_temp_dir("zlt-desktop-jobs-book");
    ASSERT_FALSE(home_.empty());
    zlt::testing::use_copy_of_desktop_home(made_.path(), home_);
    platform::registry::set_store(nullptr);  // the hive files of this home
    ::setenv("LANG", "de_DE.UTF-8", 1);      // the person's desktop speaks German
    platform::set_process_language(std::nullopt);
    checks_were_ = platform::ui::thread_checks();
    platform::ui::set_thread_checks(true);  // a widget made off the GUI thread fails the test
    scope_ = std::make_unique<platform::ui::HostScope>(drawing_host_);
    const std::string store = zlt::testing::read_file(zlt::testing::tessavo_folder(home_) + "/ZLT/systems.xml");
    const std::string head = "<system id=\"_";
    const size_t at = store.find(head);
    ASSERT_NE(at, std::string::npos) << store;
    database_ = zlt::testing::tessavo_folder(home_) + "/{" + store.substr(at + head.size(), 36) + "}";
  }
  void TearDown() override {
    scope_.reset();
    platform::ui::set_thread_checks(checks_were_);
    platform::registry::set_store(nullptr);
    ::setenv("LANG", "C.UTF-8", 1);
    platform::set_process_language(std::nullopt);
    if (!home_.empty()) platform::remove_tree(home_);
  }

  // ---- The telephone book, through a session of our own.
  void add_entry(const std::string& name, const std::string& number) {
    zlt::testing::in_release62_session(database_, [&](telvo::ITelvo15* t) {
      vs_tbeinfo_t e{};
      e.tbemask = 0x000E;
      e.tbetype = VS_TBETYPE_OTHER;
      std::memcpy(e.tbename.tbename, name.data(), std::min(name.size(), sizeof e.tbename.tbename - 1));
      std::memcpy(e.tbedialnr.tbedialnr, number.data(), std::min(number.size(), sizeof e.tbedialnr.tbedialnr - 1));
      vs_bool_t* done = nullptr;
      ASSERT_EQ(t->tbeinfo_add(&e, &done), platform::com::S_OK) << name;
      platform::com::CoTaskMemFree(done);
    });
  }
  void clear_entry(const std::string& number) {
    zlt::testing::in_release62_session(database_, [&](telvo::ITelvo15* t) {
      vs_tbeinfo_t key{};
      key.tbemask = 0x008A;
      key.tbetype = VS_TBETYPE_OTHER;
      std::memcpy(key.tbedialnr.tbedialnr, number.data(), number.size());
      vs_bool_t* done = nullptr;
      ASSERT_EQ(t->tbeinfo_clear(&key, &done), platform::com::S_OK) << number;
      platform::com::CoTaskMemFree(done);
    });
  }
  // The book's name entries as "name=number", sorted.
  Rows book() {
    Rows out;
    zlt::testing::in_release62_session(database_, [&](telvo::ITelvo15* t) {
      vs_tbesearchbyname_arg_t arg{};
      arg.tberetmask = 0x16FF;
      arg.tbecount = 5;
      arg.tbedir = VS_DIR_FORWARD;
      arg.tbemask = 0x004F;
      arg.tbetype = VS_TBETYPE_ALL;
      arg.tbekwgrp = static_cast<vs_kwgrp_t>(255);
      for (int round = 0; round < 10000; ++round) {
        vs_tbenamelist_t* list = nullptr;
        ASSERT_EQ(t->tbesearchbyname(&arg, &list), platform::com::S_OK);
        const unsigned n = list ? list->tbenamelistcount : 0;
        for (unsigned i = 0; i < n; ++i)
          out.push_back(text_of(list->tbeinfo[i].tbename.tbename, sizeof list->tbeinfo[i].tbename.tbename) + "=" +
                        text_of(list->tbeinfo[i].tbedialnr.tbedialnr, sizeof list->tbeinfo[i].tbedialnr.tbedialnr));
        const bool last = n == 0 || list->tbeinfo[n - 1].tbespecial == 1;
        if (n) {
          arg.tbeid = list->tbeinfo[n - 1].tbeid;
          arg.tbename = list->tbeinfo[n - 1].tbename;
        }
        platform::com::CoTaskMemFree(list);
        if (last) break;
      }
    });
    std::sort(out.begin(), out.end());
    return out;
  }

  // The IP devices as "number@address", sorted.
  Rows ip_devices() {
    Rows out;
    zlt::testing::in_release62_session<telvo::ITelvo8>(database_, [&](telvo::ITelvo8* server) {
      vs_iphwsearchfilter_t all = VS_IPHWSEARCHMASK_ALL;
      vs_cookie_t* cookie = nullptr;
      ASSERT_EQ(server->iphwsearch_begin(&all, &cookie), platform::com::S_OK);
      for (int round = 0; round < 1000; ++round) {
        vs_iphwsearch_next3_arg_t next{*cookie, 10};
        vs_iphwsearchinfo3listinfo_t* batch = nullptr;
        ASSERT_EQ(server->iphwsearch_next3(&next, &batch), platform::com::S_OK);
        const vs_iphwinfo3list_t& list = batch->iphwinfo3list;
        for (u_int i = 0; i < list.vs_iphwinfo3list_t_len; ++i)
          out.push_back(text_of(list.vs_iphwinfo3list_t_val[i].rnr.tlnrnr, sizeof list.vs_iphwinfo3list_t_val[i].rnr.tlnrnr) +
                        "@" + text_of(list.vs_iphwinfo3list_t_val[i].ipaddr.ipaddr, sizeof list.vs_iphwinfo3list_t_val[i].ipaddr.ipaddr));
        const bool last = list.vs_iphwinfo3list_t_len == 0;
        platform::com::CoTaskMemFree(list.vs_iphwinfo3list_t_val);
        platform::com::CoTaskMemFree(cookie->cookie.cookie_val);
        platform::com::CoTaskMemFree(cookie);
        cookie = static_cast<vs_cookie_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_cookie_t)));
        *cookie = batch->cookie;
        platform::com::CoTaskMemFree(batch);
        if (last) break;
      }
      vs_bool_t* done = nullptr;
      server->iphwsearch_end(*cookie, &done);
      platform::com::CoTaskMemFree(done);
      platform::com::CoTaskMemFree(cookie->cookie.cookie_val);
      platform::com::CoTaskMemFree(cookie);
    });
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string file(const std::string& name) const { return home_ + "/" + name; }
  static void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

  static inline zlt::testing::SuiteDesktopHome made_;
  std::string home_, database_;
  bool checks_were_ = false;
  platform::qtui::QtHost drawing_host_;
  std::unique_ptr<platform::ui::HostScope> scope_;
};

// ---- A person at the wizards.

// Next until the page with a file field, the path typed there, then Next: the page after it.
void to_file_and_next(ModalWindow& w, const std::string& path) {
  ASSERT_TRUE(w.press_sheet("next"));  // the welcome page
  ASSERT_TRUE(w.type("", path)) << ::testing::PrintToString(w.page_lines());
  ASSERT_TRUE(w.press_sheet("next"));
}

// What a wizard run showed: the loading page's lines once loading ended, the import page's once
// importing ended, the completion page's.
struct Seen {
  Rows loaded, imported, completion;
  bool closed = false;
};

// Waits on the loading page until Back is offered (loading has ended), then Next; waits on the
// import page until Next is offered, then Next; reads the completion page and presses Finish.
// With `cancel_import` Cancel is pressed once on the import page, which refuses it, and the
// import page is left with Enter.
void load_import_finish(ModalWindow& w, Seen& seen, bool cancel_import = false) {
  ASSERT_TRUE(w.wait_until([&] { return w.sheet_button_enabled("back"); }, kBound))
      << "the loading page never ended: " << ::testing::PrintToString(w.page_lines());
  seen.loaded = w.page_lines();
  if (!w.sheet_button_enabled("next")) return;  // nothing to import
  ASSERT_TRUE(w.press_sheet("next"));
  if (cancel_import) {
    w.press_sheet("cancel");
    ASSERT_TRUE(w.open()) << "Cancel on the import page is refused";
  }
  ASSERT_TRUE(w.wait_until([&] { return w.sheet_button_enabled("next"); }, kBound))
      << "the import page never ended: " << ::testing::PrintToString(w.page_lines());
  seen.imported = w.page_lines();
  if (cancel_import) {
    ASSERT_TRUE(w.press_key("Return"));  // Enter at the end goes on, though Cancel had the focus
    if (w.sheet_button_enabled("next")) {
      ADD_FAILURE() << "Enter at the end of the import page did not press Weiter";
      ASSERT_TRUE(w.press_sheet("next"));
    }
  } else {
    ASSERT_TRUE(w.press_sheet("next"));
  }
  seen.completion = w.page_lines();
  ASSERT_TRUE(w.press_sheet("finish"));
  seen.closed = !w.open();
}

// The count the loading page shows beside "Geladen:"; 0 before any. (Its labels alone: the log
// of a long file is long.)
unsigned long loaded_count(const ModalWindow& w) {
  const Rows lines = w.visible_texts();
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i] == "Geladen:") return std::strtoul(lines[i + 1].c_str(), nullptr, 10);
  return 0;
}

bool shows(const Rows& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// The offline system's telephone book in the window.
void open_book(WindowDriver& window) {
  ASSERT_TRUE(window.double_click_list_row("Offline system")) << ::testing::PrintToString(window.list_rows());
  ASSERT_TRUE(window.double_click_list_row("Telefonbuch, Kurzwahl")) << ::testing::PrintToString(window.list_rows());
}
void open_ip_hardware(WindowDriver& window) {
  for (const char* step : {"Offline system", "Netzwerk", "IP-Hardware"})
    ASSERT_TRUE(window.double_click_list_row(step)) << step << ": " << ::testing::PrintToString(window.list_rows());
}

// Export: the file page's Next writes the file, the completion page says so.
Rows export_book(WindowDriver& window, const std::string& path) {
  Rows completion;
  window.handle_modal([&](ModalWindow& w) {
    to_file_and_next(w, path);
    completion = w.page_lines();
    EXPECT_TRUE(w.press_sheet("finish"));
  });
  EXPECT_TRUE(window.context_menu("", "Exportieren...")) << ::testing::PrintToString(window.last_menu());
  return completion;
}

// ---- The telephone book.

// The desktop's own export of three entries, read by its import after they were cleared: the
// same entries are back; the export's file holds one line for each.
TEST_F(DesktopJobsBookTest, TheBooksExportIsReadBackByItsImport) {
  add_entry("Kantine", "4801");
  add_entry("Pforte", "4802");
  add_entry("Werkstatt", "4803");
  if (HasFatalFailure()) return;
  const Rows before = book();
  const std::string path = file("buch");  // typed without ".csv"
  zlt::testing::RootWindow root;
  WindowDriver& window = root.window;
  open_book(window);
  if (HasFatalFailure()) return;
  const Rows exported = export_book(window, path);
  EXPECT_TRUE(shows(exported, "erfolgreich exportiert")) << ::testing::PrintToString(exported);
  const std::string text = zlt::testing::read_file(path + ".csv");
  for (const char* name : {"Kantine", "Pforte", "Werkstatt"})
    EXPECT_NE(text.find(std::string(name) + book_separator()), std::string::npos) << text;
  // Cleared by a second program on the same database.
  for (const char* number : {"4801", "4802", "4803"}) clear_entry(number);
  ASSERT_EQ(book().size(), before.size() - 3) << ::testing::PrintToString(book());

  Seen seen;
  window.handle_modal([&](ModalWindow& w) {
    to_file_and_next(w, path + ".csv");
    load_import_finish(w, seen);
  });
  ASSERT_TRUE(window.context_menu("", "Importieren...")) << ::testing::PrintToString(window.last_menu());
  EXPECT_TRUE(seen.closed) << ::testing::PrintToString(seen.completion);
  EXPECT_TRUE(shows(seen.loaded, "Kantine")) << ::testing::PrintToString(seen.loaded);
  EXPECT_TRUE(shows(seen.imported, "3 Einträge hinzugefügt")) << ::testing::PrintToString(seen.imported);
  EXPECT_TRUE(shows(seen.completion, "erfolgreich importiert")) << ::testing::PrintToString(seen.completion);
  EXPECT_EQ(book(), before);
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}


// An import and then an export in the same window: the file holds what was imported. The export
// over a person's own file (0644) asks first; Abbrechen keeps the file and the page, OK replaces
// it and the file stays 0644.
TEST_F(DesktopJobsBookTest, AnExportAfterAnImportInTheSameWindowHoldsTheImport) {
  const std::string source = file("neu.csv"), target = file("buch.csv");
  std::string lines = "Kantine|4811|other\nWerkstatt|4813|other\n";
  std::replace(lines.begin(), lines.end(), '|', book_separator());
  write(source, lines);
  write(target, "alt\n");
  ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
  zlt::testing::RootWindow root;
  WindowDriver& window = root.window;
  open_book(window);
  if (HasFatalFailure()) return;
  Seen seen;
  window.handle_modal([&](ModalWindow& w) {
    to_file_and_next(w, source);
    load_import_finish(w, seen);
  });
  ASSERT_TRUE(window.context_menu("", "Importieren...")) << ::testing::PrintToString(window.last_menu());
  ASSERT_TRUE(shows(seen.imported, "2 Einträge hinzugefügt")) << ::testing::PrintToString(seen.imported);

  std::vector<std::string> boxes, titles;
  Rows completion;
  window.handle_modal([&](ModalWindow& w) {
    ASSERT_TRUE(w.press_sheet("next"));  // the welcome page
    ASSERT_TRUE(w.type("", target)) << ::testing::PrintToString(w.page_lines());
    for (const char* answer : {"Abbrechen", "OK"}) {
      window.handle_modal([&](ModalWindow& box) {
        boxes.push_back(box.box_text());
        titles.push_back(box.title());
        EXPECT_TRUE(box.press(answer)) << box.box_text();
      });
      ASSERT_TRUE(w.press_sheet("next"));
      window.forget_answers();
      if (std::string(answer) == "Abbrechen") EXPECT_EQ(zlt::testing::read_file(target), "alt\n");
    }
    completion = w.page_lines();
    EXPECT_TRUE(w.press_sheet("finish"));
  });
  EXPECT_TRUE(window.context_menu("", "Exportieren...")) << ::testing::PrintToString(window.last_menu());
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_NE(boxes[0].find("existiert bereits"), std::string::npos) << boxes[0];
  // A question, titled as one, not as an error.
  EXPECT_EQ(titles, (std::vector<std::string>{"Datei ersetzen", "Datei ersetzen"}));
  EXPECT_TRUE(shows(completion, "erfolgreich exportiert")) << ::testing::PrintToString(completion);
  const std::string text = zlt::testing::read_file(target);
  for (const char* name : {"Kantine", "Werkstatt"})
    EXPECT_NE(text.find(std::string(name) + book_separator()), std::string::npos) << text;
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// ---- The DECT root's "dect.ini installieren" on the offline system: a box says in words where
// the file is installed, and no wizard starts (an offline configuration has no flash card).
TEST_F(DesktopJobsBookTest, TheDectFileOfflineSaysWhereItIsInstalled) {
  zlt::testing::RootWindow root;
  WindowDriver& window = root.window;
  for (const char* step : {"Offline system", "DECT"})
    ASSERT_TRUE(window.double_click_list_row(step)) << step << ": " << ::testing::PrintToString(window.list_rows());
  std::vector<std::string> boxes;
  window.handle_modal([&](ModalWindow& b) {
    boxes.push_back(b.box_text());
    EXPECT_TRUE(b.press("OK"));
  });
  ASSERT_TRUE(window.context_menu("", "dect.ini installieren")) << ::testing::PrintToString(window.last_menu());
  ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(window.modals());
  EXPECT_NE(boxes[0].find("auf der Speicherkarte einer verbundenen TK-Anlage installiert"), std::string::npos) << boxes[0];
  EXPECT_EQ(boxes[0].find("Unbekannter Fehler"), std::string::npos) << boxes[0];
  EXPECT_TRUE(window.other_windows().empty()) << ::testing::PrintToString(window.other_windows());
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// ---- The import wizards, each run from a file of its own.

enum class Wizard { Book,
                    IpDevices };
enum class Cancel { None,
                    Loading,
                    Import };

struct ImportRun {
  const char* name;
  Wizard wizard;
  // The file's lines ('|' stands for the book's separator) and how often they are written: a
  // long file keeps the loading page busy while Cancel is pressed there; 0 times: a file without
  // end (EndlessFile), read by a job of its own until Cancel.
  const char* lines;
  int repeat;
  Cancel cancel;
  Rows loaded;             // what the loading page shows at its end
  Rows imported;           // what the import page shows at its end
  const char* completion;  // what the completion page says
  Rows added;              // what the service holds afterwards besides what it held before
};

std::ostream& operator<<(std::ostream& out, const ImportRun& run) { return out << run.name; }

class DesktopJobsImportTest : public DesktopJobsBookTest, public ::testing::WithParamInterface<ImportRun> {
 protected:
  Rows held() { return GetParam().wizard == Wizard::Book ? book() : ip_devices(); }
  void open_folder(WindowDriver& window) {
    if (GetParam().wizard == Wizard::Book)
      open_book(window);
    else
      open_ip_hardware(window);
  }
  std::string file_text() const {
    std::string lines = GetParam().lines;
    if (GetParam().wizard == Wizard::Book) std::replace(lines.begin(), lines.end(), '|', book_separator());
    std::string text;
    text.reserve(lines.size() * GetParam().repeat);
    for (int i = 0; i < GetParam().repeat; ++i) text += lines;
    return text;
  }
};

TEST_P(DesktopJobsImportTest, RunsToItsLastPageOrStopsAtCancel) {
  const ImportRun& run = GetParam();
  const std::string path = file("daten.csv");
  std::optional<EndlessFile> endless;
  if (run.repeat == 0) {
    endless.emplace(path, run.lines);
    ASSERT_TRUE(endless->made()) << path;
  } else {
    write(path, file_text());
  }
  const Rows before = held();
  zlt::testing::RootWindow root;
  WindowDriver& window = root.window;
  open_folder(window);
  if (HasFatalFailure()) return;

  Seen seen;
  bool busy_at_cancel = false;
  window.handle_modal([&](ModalWindow& w) {
    to_file_and_next(w, path);
    if (run.cancel == Cancel::Loading) {
      // Cancel once the page shows that loading goes on (by the count it reports).
      EXPECT_TRUE(w.wait_until([&] { return loaded_count(w) > 0 || w.sheet_button_enabled("back"); }, kBound))
          << ::testing::PrintToString(w.page_lines());
      busy_at_cancel = loaded_count(w) > 0 && !w.sheet_button_enabled("back");
      EXPECT_TRUE(w.press_sheet("cancel"));
      EXPECT_TRUE(w.wait_until([&] { return !w.open(); }, kBound));
      seen.closed = !w.open();
      return;
    }
    load_import_finish(w, seen, run.cancel == Cancel::Import);
    if (w.open()) {  // nothing to import: the loading page offers Back alone, Cancel closes
      EXPECT_TRUE(w.press_sheet("cancel"));
      seen.closed = !w.open();
    }
  });
  ASSERT_TRUE(window.context_menu("", "Importieren...")) << ::testing::PrintToString(window.last_menu());
  EXPECT_TRUE(seen.closed) << ::testing::PrintToString(seen.completion);
  if (run.cancel == Cancel::Loading) {
    EXPECT_TRUE(busy_at_cancel) << "Cancel came after the loading had ended";
  }
  for (const std::string& part : run.loaded) EXPECT_TRUE(shows(seen.loaded, part)) << part << " in " << ::testing::PrintToString(seen.loaded);
  for (const std::string& part : run.imported)
    EXPECT_TRUE(shows(seen.imported, part)) << part << " in " << ::testing::PrintToString(seen.imported);
  if (*run.completion) {
    EXPECT_TRUE(shows(seen.completion, run.completion)) << ::testing::PrintToString(seen.completion);
  }
  Rows added;
  for (const std::string& r : held())
    if (!contains(before, r)) added.push_back(r);
  EXPECT_EQ(added, run.added);
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());

  // The desktop goes on: a further command opens its window.
  bool opened = false;
  window.handle_modal([&](ModalWindow& w) {
    opened = true;
    w.press_sheet("cancel");
  });
  const char* next = run.wizard == Wizard::Book ? "Neu..." : "Neu > Andere Hardware...";
  EXPECT_TRUE(window.context_menu("", next)) << ::testing::PrintToString(window.last_menu());
  EXPECT_TRUE(opened) << next;
}

const char kTwoAndABadLine[] = "Kantine|4811|other\nPforte||other\nWerkstatt|4813|other\n";
const char kIpLines[] =
    "1;601;QZ-IPC;00-11-22-33-44-01;10.0.0.1\n"
    "2;602;QZ-9;00-11-22-33-44-02\n"
    "3;603;QZ-IPC;00-11-22-33-44-03;10.0.0.3\n"
    "4;604;QZ-IPC;zz\n";

INSTANTIATE_TEST_SUITE_P(
    Runs, DesktopJobsImportTest,
    ::testing::Values(
        ImportRun{"BookWithABadLine", Wizard::Book, kTwoAndABadLine, 1, Cancel::None, {"Kantine", "Fehler in Zeile 2: keine Rufnummer", "Werkstatt", "Weiter"}, {"2 Einträge hinzugefügt", "0 Einträge abgelehnt"}, "erfolgreich importiert", {"Kantine=4811", "Werkstatt=4813"}},
        // A name the system refuses (an internal entry to a number no subscriber has).
        ImportRun{"BookWithAnEntryTheSystemRefuses", Wizard::Book, "Kantine|4811|other\nNiemand|4799|intern\n", 1, Cancel::None, {"Niemand"}, {"1 Eintrag hinzugefügt", "1 Eintrag abgelehnt", "Niemand: abgelehnt: Telefonbuch"}, "wegen eines Fehlers abgebrochen", {"Kantine=4811"}},
        ImportRun{"BookOfRefusedLinesOnly", Wizard::Book, "|4811\n", 1, Cancel::None, {"Fehler in Zeile 1", "keine Telefonbucheinträge"}, {}, "", {}},
        // A long file is read to its end within the bound, its log shown whole at the end.
        ImportRun{"BookOfALongFile", Wizard::Book, "|4811\n", 60000, Cancel::None, {"Fehler in Zeile 60000: kein Name", "keine Telefonbucheinträge"}, {}, "", {}},
        ImportRun{"BookCancelOnTheImportPageIsRefused", Wizard::Book, kTwoAndABadLine, 1, Cancel::Import, {}, {"2 Einträge hinzugefügt"}, "erfolgreich importiert", {"Kantine=4811", "Werkstatt=4813"}},
        ImportRun{"BookCancelWhileLoading", Wizard::Book, "Kantine|4811\nPforte|4812\n", 200000, Cancel::Loading, {}, {}, "", {}},
        // The logs in the window's language.
        ImportRun{"IpDevices", Wizard::IpDevices, kIpLines, 1, Cancel::None, {"601", "Fehler in Zeile 2: ungültiger Typ: QZ-9", "603", "Fehler in Zeile 4: ungültige MAC-Adresse: zz", "Weiter"}, {"601 wird hinzugefügt...", "603 wird hinzugefügt...", "Import beendet:", "2 Einträge hinzugefügt", "0 Einträge abgelehnt"}, "erfolgreich importiert", {"601@10.0.0.1", "603@10.0.0.3"}},
        ImportRun{"IpDevicesCancelOnTheImportPageIsRefused", Wizard::IpDevices, kIpLines, 1, Cancel::Import, {}, {"2 Einträge hinzugefügt"}, "erfolgreich importiert", {"601@10.0.0.1", "603@10.0.0.3"}},
        ImportRun{"IpDevicesOfAnEmptyFile", Wizard::IpDevices, "", 1, Cancel::None, {"Die Datei enthält keine Einträge"}, {}, "", {}},
        ImportRun{"IpDevicesCancelWhileLoading", Wizard::IpDevices, kIpLines, 0, Cancel::Loading, {}, {}, "", {}}),
    [](const ::testing::TestParamInfo<ImportRun>& info) { return std::string(info.param.name); });

}  // namespace
