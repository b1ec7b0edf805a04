// Several objects of one folder selected by a person and worked on at once, in the German window
// of the desktop as `scripts/run desktop` sets it up, on release 6.2 and 4.0, by the mouse and by
// keys alone: the objects made through the folders' own New (or the service where the window
// offers no New for them), the sheet over them with what they share and what differs, a change
// made there given to each of them and read back through the service field by field, the one
// question with their count, and what Yes leaves in the list, after F5 and in the database.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "desktop_home.h"
#include "ferovan/guards.h"
#include "ferovan/search.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "platform/language.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "qtui/qt_host.h"
#include "service_reads.h"
#include "ui/host.h"
#include "window_test_support.h"
#include "zltbrowser/browser.h"
#include "zltbrowser/frames.h"

namespace {

using Rows = std::vector<std::string>;
using platform::com::S_OK;
using platform::qtui::testing::ModalWindow;
using zlt::testing::WindowDriver;

struct Release {
  unsigned major, minor;
  bool keys = false;  // the person works by keys alone, else by the mouse
};

class DesktopSeveralRoads : public ::testing::TestWithParam<Release> {
 protected:
  static void SetUpTestSuite() {
    zlt::testing::start_offscreen_application();
    made_.make("zlt-desktop-roads-made");
  }
  static void TearDownTestSuite() { made_.remove(); }

  void SetUp() override {
    ASSERT_FALSE(made_.path().empty());
    home_ = platform::make_temp_dir("zlt-desktop-roads");
    ASSERT_FALSE(home_.empty());
    zlt::testing::use_copy_of_desktop_home(made_.path(), home_);
    zlt::testing::set_system_release(home_, GetParam().major, GetParam().minor, database_);
    if (HasFatalFailure()) return;
    platform::registry::set_store(nullptr);
    ::setenv("LANG", "de_DE.UTF-8", 1);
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
  template <class I, class Body>
  void in_session(Body&& body) {
    zlt::testing::in_offline_session_of<I>(database_, GetParam().major >= 6 ? 15 : 10, std::forward<Body>(body));
  }

  static inline zlt::testing::SuiteDesktopHome made_;
  std::string home_, database_;
  platform::qtui::QtHost drawing_host_;
  std::unique_ptr<platform::ui::HostScope> scope_;
};

using DesktopWindow = zlt::testing::RootWindow;

bool contains(const Rows& rows, const std::string& row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); }

std::string text(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// What the current page of a sheet shows in the field `name`; nullopt when it has none.
std::optional<std::string> value_of(ModalWindow& m, const std::string& name) {
  for (const auto& f : m.fields())
    if (f.name == name) return f.value;
  return std::nullopt;
}

// The page of a sheet called `page` made current; false when the sheet has none.
bool to_page(ModalWindow& m, const std::string& page) {
  const Rows pages = m.pages();
  const auto at = std::find(pages.begin(), pages.end(), page);
  return at != pages.end() && m.select_page(static_cast<int>(at - pages.begin()));
}

// The sheet's OK; a sheet still open after it (a refusal) fails the test and is cancelled.
void press_ok(ModalWindow& m) {
  m.press_sheet("ok");
  if (m.open()) {
    ADD_FAILURE() << "the sheet stayed open after OK: " << m.box_text();
    m.press_sheet("cancel");
  }
}

// Rows `first` and `second` selected as a person does: by the mouse a click and a Ctrl+click; by
// keys a click on the first (the list has the focus), then Shift+Down to the second right below
// it, else Ctrl+Down to it and Ctrl+Space.
void select_two(WindowDriver& w, const std::string& first, const std::string& second, bool keys) {
  w.click_list_row(first);
  const Rows rows = w.list_rows();
  const bool next = std::find(rows.begin(), rows.end(), first) + 1 == std::find(rows.begin(), rows.end(), second);
  if (!keys) {
    w.click_list_row(second, "Ctrl");
  } else if (next) {
    w.press_key("Shift+Down");
  } else {
    for (size_t i = 0; i < rows.size() && w.current_row() != second; ++i) w.press_key("Ctrl+Down");
    w.press_key("Ctrl+Space");
  }
  ASSERT_EQ(w.selected_rows(), (Rows{first, second}));
}

// The service's records, read as a second program reads them.
class DesktopSeveral : public DesktopSeveralRoads {
 protected:
  std::vector<vs_bginfo3_t> modules_of_frame(unsigned index = 0) {
    std::vector<vs_bginfo3_t> out;
    in_session<telvo::ITelvo8>([&](telvo::ITelvo8* server) {
      vs_rainfo2list_t* frames = nullptr;
      ASSERT_EQ(server->rainfo2list_get(&frames), S_OK);
      Ferovan::CAutoCoTaskMemFreeVarArray<vs_rainfo2list_t> frames_guard(frames);
      ASSERT_GT(frames->vs_rainfo2list_t_len, index);
      vs_bginfo3list_t* list = nullptr;
      ASSERT_EQ(server->bginfo3list_get(frames->vs_rainfo2list_t_val[index].raid, &list), S_OK);
      Ferovan::CAutoCoTaskMemFreeVarArray<vs_bginfo3list_t> list_guard(list);
      out.assign(list->vs_bginfo3list_t_val, list->vs_bginfo3list_t_val + list->vs_bginfo3list_t_len);
    });
    return out;
  }
  std::optional<vs_bginfo3_t> module_in(unsigned slot) {
    for (const vs_bginfo3_t& m : modules_of_frame())
      if (m.ebplnr == slot) return m;
    return std::nullopt;
  }
  std::vector<vs_rainfo2_t> frames() {
    std::vector<vs_rainfo2_t> out;
    in_session<telvo::ITelvo8>([&](telvo::ITelvo8* server) {
      vs_rainfo2list_t* list = nullptr;
      ASSERT_EQ(server->rainfo2list_get(&list), S_OK);
      Ferovan::CAutoCoTaskMemFreeVarArray<vs_rainfo2list_t> guard(list);
      out.assign(list->vs_rainfo2list_t_val, list->vs_rainfo2list_t_val + list->vs_rainfo2list_t_len);
    });
    return out;
  }
  // Every IP hardware object the service lists.
  std::vector<vs_iphwinfo3_t> devices() {
    std::vector<vs_iphwinfo3_t> out;
    in_session<telvo::ITelvo8>([&](telvo::ITelvo8* t8) { out = zlt::testing::ip_devices(t8); });
    return out;
  }
  // Every Q.SIG-IP resource of the system, in the service's order.
  std::vector<vs_qsigipinfo2_t> qsigips() {
    std::vector<vs_qsigipinfo2_t> out;
    in_session<telvo::ITelvo8>([&](telvo::ITelvo8* t8) {
      vs_qsigipsearchfilter_t all{VS_QSIGIPSEARCH_ALL};
      vs_cookie_t* cookie = nullptr;
      ASSERT_EQ(t8->qsigipsearch_begin(&all, &cookie), S_OK);
      vs_cookie_t at = *cookie;
      std::vector<vs_id_t> ids;
      for (int guard = 0; guard < 100; ++guard) {
        vs_qsigipsearch_next_arg_t next{at, 10};
        vs_qsigipsearchinfolistinfo_t* batch = nullptr;
        ASSERT_EQ(t8->qsigipsearch_next(&next, &batch), S_OK);
        const vs_qsigipinfolist_t& list = batch->qsigipinfolist;
        for (u_int i = 0; i < list.vs_qsigipinfolist_t_len; ++i) ids.push_back(list.vs_qsigipinfolist_t_val[i].qsigipid);
        platform::com::CoTaskMemFree(list.vs_qsigipinfolist_t_val);
        if (at.cookie.cookie_val != cookie->cookie.cookie_val) platform::com::CoTaskMemFree(at.cookie.cookie_val);
        at = batch->cookie;
        const bool done = batch->n == 0 || at.cookie.cookie_len == 0 || list.vs_qsigipinfolist_t_len == 0;
        platform::com::CoTaskMemFree(batch);
        if (done) break;
      }
      vs_bool_t* ended = nullptr;
      EXPECT_EQ(t8->qsigipsearch_end(at, &ended), S_OK);
      platform::com::CoTaskMemFree(ended);
      if (at.cookie.cookie_val != cookie->cookie.cookie_val) platform::com::CoTaskMemFree(at.cookie.cookie_val);
      platform::com::CoTaskMemFree(cookie->cookie.cookie_val);
      platform::com::CoTaskMemFree(cookie);
      for (const vs_id_t& id : ids) {
        vs_qsigipinfo2_t* r = nullptr;
        ASSERT_EQ(t8->qsigipinfo2_get(id, &r), S_OK);
        out.push_back(*r);
        platform::com::CoTaskMemFree(r);
      }
    });
    return out;
  }
  // The calls records of the active features, every object's (keys too).
  std::vector<vs_aktlmanrufeinfo_t> calls() {
    std::vector<vs_aktlmanrufeinfo_t> out;
    in_session<telvo::ITelvo8>([&](telvo::ITelvo8* t8) {
      Ferovan::SearchRange<vs_aktlmanrufeinfolistinfo_t> search(
          [&](vs_cookie_t** first) { return t8->aktlmanrufesearch_begin(vs_bool_true, first); },
          [&](vs_cookie_t* cursor, vs_aktlmanrufeinfolistinfo_t** batch) { return t8->aktlmanrufesearch_next(cursor, 20, batch); },
          [&](vs_cookie_t* cursor) { return t8->aktlmanrufesearch_end(cursor); });
      for (auto batch : search)
        for (const vs_aktlmanrufeinfo_t& r : batch) out.push_back(r);
      EXPECT_EQ(search.finish(), S_OK);
    });
    return out;
  }
  // The IP-hardware folder's New for an IP telephone and for other hardware (the release's menu).
  std::string ip_telephone_entry() const { return GetParam().major >= 6 ? "Neu > IP-VudAre..." : "Neu > IP-VudAre…"; }
  std::string other_ip_entry() const { return GetParam().major >= 6 ? "Neu > Andere Hardware..." : "Neu > Andere …"; }
  std::vector<vs_xltginfo_t> lines_on(vs_id_t module, unsigned port) {
    std::vector<vs_xltginfo_t> out;
    in_session<telvo::ITelvo8>([&](telvo::ITelvo8* server) { out = zlt::testing::lines_on(server, module, port); });
    return out;
  }
  std::vector<vs_eginfo2_t> terminals_on(vs_id_t module, unsigned port) {
    std::vector<vs_eginfo2_t> out;
    in_session<telvo::ITelvo8>([&](telvo::ITelvo8* server) { out = zlt::testing::terminals_on(server, module, port); });
    return out;
  }
};

// The frame's two modules of different types, M3 and M4, selected by the mouse and by keys: one
// sheet over both saying so, with their count and their ports added up; "Gesperrt" ticked there
// locks both and changes nothing else of either; then one question with their count, and Yes
// takes both out of the frame, in the list (also after F5) and in the database.
TEST_P(DesktopSeveral, TwoModulesOfDifferentTypesShareOneSheetAreLockedAndDeletedTogether) {
  const bool keys = GetParam().keys;
  {
    DesktopWindow desktop;
    auto& w = desktop.window;
    for (const char* step : {"Offline system", "Hardware", "Rahmen 1"}) ASSERT_TRUE(w.double_click_list_row(step)) << step;
    const std::optional<vs_bginfo3_t> m3 = module_in(3), m4 = module_in(4);
    ASSERT_TRUE(m3 && m4);
    ASSERT_NE(m3->bgtyp, m4->bgtyp);
    ASSERT_NE(m3->status.btzus, VS_BTZUS_GESPERRT);
    select_two(w, "M3", "M4", keys);
    if (HasFatalFailure()) return;
    std::string title;
    w.handle_modal([&](ModalWindow& m) {
      title = m.title();
      EXPECT_EQ(m.pages(), Rows{"Allgemein"});
      EXPECT_EQ(value_of(m, "#0"), "2 Baugruppen ausgewählt");
      EXPECT_EQ(value_of(m, "Typ:"), "Mehr als ein Baugruppentyp");
      EXPECT_EQ(value_of(m, "Inhalt:"), std::to_string(m3->anzan + m4->anzan) + " Anschlüsse");
      EXPECT_EQ(value_of(m, "Gesperrt"), "[-]");  // neither is locked nor free: left as they are
      // A click leaves the third state for free, a second one locks.
      EXPECT_TRUE(m.click_field("Gesperrt"));
      EXPECT_EQ(value_of(m, "Gesperrt"), "[ ]");
      EXPECT_TRUE(m.click_field("Gesperrt"));
      EXPECT_EQ(value_of(m, "Gesperrt"), "[x]");
      if (keys)
        m.enter();
      else
        press_ok(m);
    });
    if (keys)
      w.press_key("Alt+Return");
    else
      ASSERT_TRUE(w.context_menu("M4", "Eigenschaften")) << ::testing::PrintToString(w.last_menu());
    w.forget_answers();
    EXPECT_EQ(title, "Eigenschaften von 1/3, ...");
    for (const vs_bginfo3_t* was : {&*m3, &*m4}) {
      const std::optional<vs_bginfo3_t> now = module_in(was->ebplnr);
      ASSERT_TRUE(now);
      EXPECT_EQ(now->status.btzus, VS_BTZUS_GESPERRT) << "slot " << was->ebplnr;
      vs_bginfo3_t expected = *was;
      expected.status.btzus = VS_BTZUS_GESPERRT;
      EXPECT_EQ(std::memcmp(&expected, &*now, sizeof expected), 0) << "slot " << was->ebplnr << ": a field other than the lock changed";
    }
    w.press_key("F5");
    for (const char* row : {"M3", "M4"}) EXPECT_EQ(w.list_row_cells(row).back(), "Vom Service außer Betrieb genommen") << row;

    select_two(w, "M3", "M4", keys);
    if (HasFatalFailure()) return;
    w.answer_modal("Nein");
    if (keys)
      w.press_key("Delete");
    else
      ASSERT_TRUE(w.context_menu("M4", "Löschen"));
    w.forget_answers();
    ASSERT_FALSE(w.modals().empty());
    EXPECT_EQ(w.modals().back(), "Löschen mehrerer Baugruppen bestätigen: Möchten Sie diese 2 Baugruppen mit ihrem gesamten Inhalt wirklich löschen?");
    EXPECT_TRUE(module_in(3) && module_in(4));
    const size_t asked = w.modals().size();
    select_two(w, "M3", "M4", keys);
    if (HasFatalFailure()) return;
    w.answer_modal("Ja");
    if (keys)
      w.press_key("Delete");
    else
      ASSERT_TRUE(w.context_menu("M4", "Löschen"));
    w.forget_answers();
    EXPECT_EQ(w.modals().size(), asked + 1) << ::testing::PrintToString(w.modals());
    EXPECT_FALSE(module_in(3) || module_in(4));
    for (const Rows& rows : {w.list_rows(), (w.press_key("F5"), w.list_rows())}) {
      EXPECT_FALSE(contains(rows, "M3") || contains(rows, "M4")) << ::testing::PrintToString(rows);
      EXPECT_TRUE(contains(rows, "Steckplatz 3") && contains(rows, "Steckplatz 4")) << ::testing::PrintToString(rows);
    }
    EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
  }
}

// The command `entry` ("Eigenschaften" or "Löschen") on the selection: by the mouse from the menu
// of the row `row`, by keys Alt+Enter or Delete.
void command(WindowDriver& w, const std::string& row, const std::string& entry, bool keys) {
  if (keys)
    w.press_key(entry == "Eigenschaften" ? "Alt+Return" : "Delete");
  else
    EXPECT_TRUE(w.context_menu(row, entry)) << ::testing::PrintToString(w.last_menu());
  w.forget_answers();
}

// The one question over the rows `first` and `second`, as its box shows it (`question`): No keeps
// both (`count` still says two), Yes removes both, from the database (`count` none left) and from
// the list, also after F5; nothing else asks or shows.
void no_keeps_yes_removes_both(WindowDriver& w, const std::string& first, const std::string& second, bool keys,
                               const std::string& question, const std::function<size_t()>& count) {
  select_two(w, first, second, keys);
  if (::testing::Test::HasFatalFailure()) return;
  w.answer_modal("Nein");
  command(w, second, "Löschen", keys);
  ASSERT_FALSE(w.modals().empty());
  EXPECT_EQ(w.modals().back(), question);
  EXPECT_EQ(count(), 2u) << "No took something away";
  select_two(w, first, second, keys);
  if (::testing::Test::HasFatalFailure()) return;
  w.answer_modal("Ja");
  command(w, second, "Löschen", keys);
  EXPECT_EQ(count(), 0u) << "Yes left them in the database";
  for (const Rows& now : {w.list_rows(), (w.press_key("F5"), w.list_rows())})
    EXPECT_FALSE(contains(now, first) || contains(now, second)) << ::testing::PrintToString(now);
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

// The sheet closed as the person works: OK by the mouse, Enter by keys.
void close_with_ok(ModalWindow& m, bool keys) {
  if (keys) {
    m.enter();
    if (m.open()) ADD_FAILURE() << "the sheet stayed open after Enter: " << m.box_text();
  } else {
    press_ok(m);
  }
}

// Two analogue terminals made on the first two ports of M3 through the ports' New (locked): one
// sheet over both (their count, their one type), "Gesperrt" cleared there frees both and changes
// nothing else of either;
// one question with their count, and Yes takes both off their ports.
TEST_P(DesktopSeveral, TwoTerminalsOnTheirPortsShareOneSheetAreFreedAndDeletedTogether) {
  const bool keys = GetParam().keys;
  DesktopWindow desktop;
  auto& w = desktop.window;
  for (const char* step : {"Offline system", "Hardware", "Rahmen 1", "M3"}) ASSERT_TRUE(w.double_click_list_row(step)) << step;
  const std::optional<vs_bginfo3_t> m3 = module_in(3);
  ASSERT_TRUE(m3);
  Rows rows;
  std::vector<vs_eginfo2_t> made;
  for (unsigned port : {1u, 2u}) {
    ASSERT_TRUE(w.context_menu("Anschluss " + std::to_string(port), "Neu > Endgerät > Analog")) << ::testing::PrintToString(w.last_menu());
    const std::vector<vs_eginfo2_t> on = terminals_on(m3->bgid, port);
    ASSERT_EQ(on.size(), 1u);
    made.push_back(on[0]);
    rows.push_back("Endgerät " + text(on[0].rnr.tlnrnr, sizeof on[0].rnr.tlnrnr));
    ASSERT_TRUE(contains(w.list_rows(), rows.back())) << ::testing::PrintToString(w.list_rows());
  }
  select_two(w, rows[0], rows[1], keys);
  if (HasFatalFailure()) return;
  std::string title;
  Rows pages;
  w.handle_modal([&](ModalWindow& m) {
    title = m.title();
    pages = m.pages();
    EXPECT_EQ(value_of(m, "#0"), "2 Endgeräte ausgewählt");
    EXPECT_TRUE(m.shows("Alle vom Typ ")) << ::testing::PrintToString(m.page_lines());
    EXPECT_EQ(value_of(m, "Gesperrt"), "[x]");  // a new terminal starts locked
    EXPECT_TRUE(m.click_field("Gesperrt"));
    EXPECT_EQ(value_of(m, "Gesperrt"), "[ ]");
    close_with_ok(m, keys);
  });
  command(w, rows[1], "Eigenschaften", keys);
  EXPECT_EQ(title, "Eigenschaften von " + rows[0] + ", ...");
  EXPECT_TRUE(contains(pages, "Endgerät")) << ::testing::PrintToString(pages);
  // (An offline system keeps an object that is not locked as out of operation: nothing runs it.)
  for (unsigned port : {1u, 2u}) {
    const std::vector<vs_eginfo2_t> on = terminals_on(m3->bgid, port);
    ASSERT_EQ(on.size(), 1u);
    ASSERT_EQ(made[port - 1].status.btzus, VS_BTZUS_GESPERRT);
    vs_eginfo2_t expected = made[port - 1];
    expected.status.btzus = VS_BTZUS_FREIGABE;
    EXPECT_EQ(on[0].status.btzus, VS_BTZUS_FREIGABE) << "port " << port;
    EXPECT_EQ(std::memcmp(&expected, &on[0], sizeof expected), 0) << "port " << port << ": a field other than the lock changed";
  }
  w.press_key("F5");
  for (const std::string& row : rows) EXPECT_EQ(w.list_row_cells(row).at(1), "Außer Betrieb") << row;

  no_keeps_yes_removes_both(w, rows[0], rows[1], keys,
                            "Löschen mehrerer Endgeräte bestätigen: Möchten Sie diese 2 Endgeräte wirklich löschen?",
                            [&] { return terminals_on(m3->bgid, 1).size() + terminals_on(m3->bgid, 2).size(); });
}

// Two frames of different types made through the folder's "Neuer Rahmen...": one sheet over both
// (their count, the modules added up, their types differing), a tower number typed there is given
// to both and their lock is left as it was; Öffnen opens a window on each; one question with their count, and Yes takes both away, frame 1 staying.
TEST_P(DesktopSeveral, TwoNewFramesOfTwoTypesShareOneSheetTakeOneTowerAndAreDeletedTogether) {
  const bool keys = GetParam().keys;
  DesktopWindow desktop;
  auto& w = desktop.window;
  for (const char* step : {"Offline system", "Hardware"}) ASSERT_TRUE(w.double_click_list_row(step)) << step;
  const size_t before = frames().size();
  // The second of another type than the first, where the system offers one.
  std::string types;
  for (int i = 0; i < 2; ++i) {
    w.handle_modal([&](ModalWindow& m) {
      for (int page = 0; page < 8 && m.open() && !m.sheet_button_enabled("finish"); ++page) {
        if (i == 1 && value_of(m, "Rahmentyp:"))
          for (const char* other : {"F2", "E", "D"})
            if (*value_of(m, "Rahmentyp:") != other && m.choose_combo_entry(other)) break;
        if (const auto type = value_of(m, "Rahmentyp:")) types += (types.empty() ? "" : " ") + *type;
        m.press_sheet("next");
      }
      m.press_sheet("finish");
      if (m.open()) ADD_FAILURE() << "the wizard stayed open: " << m.box_text(), m.press_sheet("cancel");
    });
    ASSERT_TRUE(w.context_menu("", "Neuer Rahmen...")) << ::testing::PrintToString(w.last_menu());
    w.forget_answers();
  }
  std::vector<vs_rainfo2_t> made = frames();
  ASSERT_EQ(made.size(), before + 2);
  made.erase(made.begin(), made.end() - 2);
  ASSERT_NE(made[0].ratyp, made[1].ratyp) << types;
  const std::string first = "Rahmen " + std::to_string(made[0].ranr), second = "Rahmen " + std::to_string(made[1].ranr);
  select_two(w, first, second, keys);
  if (HasFatalFailure()) return;
  std::string title;
  Rows pages;
  w.handle_modal([&](ModalWindow& m) {
    title = m.title();
    pages = m.pages();
    EXPECT_EQ(value_of(m, "#0"), "2 Rahmen ausgewählt");
    EXPECT_EQ(value_of(m, "Inhalt:"), std::to_string(made[0].anzbg + made[1].anzbg) + " Baugruppen");
    EXPECT_EQ(value_of(m, "Typ:"), "Mehr als ein Rahmentyp") << types;
    EXPECT_EQ(value_of(m, "Turm:"), "");
    EXPECT_TRUE(m.type_field("Turm:", "2"));
    close_with_ok(m, keys);
  });
  command(w, second, "Eigenschaften", keys);
  EXPECT_EQ(title, "Eigenschaften von " + first + ", ...");
  EXPECT_EQ(pages, Rows{"Allgemein"});
  std::vector<vs_rainfo2_t> now = frames();
  ASSERT_EQ(now.size(), before + 2);
  now.erase(now.begin(), now.end() - 2);
  for (size_t i = 0; i < 2; ++i) {
    vs_rainfo2_t expected = made[i];
    expected.turmnr = 2;
    EXPECT_EQ(now[i].turmnr, 2u) << now[i].ranr;
    EXPECT_EQ(std::memcmp(&expected, &now[i], sizeof expected), 0) << now[i].ranr << ": a field other than the tower changed";
  }

  // Öffnen over both opens a window on each, in selection order, this one staying where it is.
  if (!keys) {
    select_two(w, first, second, keys);
    if (HasFatalFailure()) return;
    const size_t windows = desktop.app.windows().size();
    ASSERT_TRUE(w.context_menu(second, "Öffnen")) << ::testing::PrintToString(w.last_menu());
    Rows opened;
    const std::vector<zlt::Browser*> now = desktop.app.windows();
    for (size_t i = windows; i < now.size(); ++i) opened.push_back(zlt::testing::window_of(desktop.frames, now[i]).title());
    EXPECT_EQ(opened, (Rows{"Meine TK-Anlagen - " + first, "Meine TK-Anlagen - " + second}));
    EXPECT_EQ(w.title(), "Meine TK-Anlagen - Hardware") << "the window left its folder";
    for (size_t i = windows; i < now.size(); ++i) now[i]->close(true);
  }

  select_two(w, first, second, keys);
  if (HasFatalFailure()) return;
  w.answer_modal("Ja");
  command(w, second, "Löschen", keys);
  ASSERT_FALSE(w.modals().empty());
  EXPECT_EQ(w.modals().back(), "Löschen mehrerer Rahmen bestätigen: Möchten Sie diese 2 Rahmen mit ihrem gesamten Inhalt wirklich löschen?");
  EXPECT_EQ(frames().size(), before);
  for (const Rows& rows : {w.list_rows(), (w.press_key("F5"), w.list_rows())})
    EXPECT_EQ(rows, Rows{"Rahmen 1"});
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

// A new IP hardware object made through the folder's New `entry`: its name typed on the General
// page, its MAC address on the IP page (the sheet's OK refuses the empty one), then OK.
void make_ip_object(WindowDriver& w, const std::string& entry, const std::string& name, const std::string& mac) {
  w.handle_modal([&](ModalWindow& m) {
    EXPECT_TRUE(m.type_field("Name:", name));
    ASSERT_TRUE(to_page(m, "IP"));
    EXPECT_TRUE(m.type_field("MAC-Adresse:", mac));
    press_ok(m);
  });
  ASSERT_TRUE(w.context_menu("", entry)) << ::testing::PrintToString(w.last_menu());
  w.forget_answers();
}

bool same_device(const vs_iphwinfo3_t& a, const vs_iphwinfo3_t& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// An IP telephone and another IP object, each made through the IP-hardware folder's New: the
// sheet over both shows every field in which they differ as such (name, type, MAC address, IP
// addresses) and offers no connection to choose for two types; OK writes nothing; one question
// with their count; Yes removes both.
TEST_P(DesktopSeveral, TwoIpObjectsOfTwoKindsShowWhatDiffersAndAreDeletedTogether) {
  const bool keys = GetParam().keys;
  DesktopWindow desktop;
  auto& w = desktop.window;
  for (const char* step : {"Offline system", "Netzwerk", "IP-Hardware"}) ASSERT_TRUE(w.double_click_list_row(step)) << step;
  ASSERT_TRUE(w.list_rows().empty()) << ::testing::PrintToString(w.list_rows());
  make_ip_object(w, ip_telephone_entry(), "Tisch A", "02-00-00-00-00-0A");
  make_ip_object(w, other_ip_entry(), "Drucker", "02-00-00-00-00-0B");
  if (HasFatalFailure()) return;
  const std::vector<vs_iphwinfo3_t> made = devices();
  ASSERT_EQ(made.size(), 2u);
  const Rows rows = w.list_rows();
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_NE(rows[0], rows[1]);  // the type is the row's text
  select_two(w, rows[0], rows[1], keys);
  if (HasFatalFailure()) return;
  Rows general, ip;
  std::optional<std::string> name, connection;
  bool connection_enabled = true;
  w.handle_modal([&](ModalWindow& m) {
    general = m.page_lines();
    name = value_of(m, "Name:");
    if (to_page(m, "IP")) {
      ip = m.page_lines();
      connection = value_of(m, "Netzwerkverbindung:");
      for (const auto& f : m.fields())
        if (f.name == "Netzwerkverbindung:") connection_enabled = f.enabled;
    }
    close_with_ok(m, keys);
  });
  command(w, rows[1], "Eigenschaften", keys);
  for (const char* line : {"Name: verschieden", "Typ: verschieden"})
    EXPECT_TRUE(contains(general, line)) << line << " in " << ::testing::PrintToString(general);
  EXPECT_EQ(name, std::nullopt) << "the name field is hidden";
  for (const char* line : {"MAC-Adresse: verschieden", "IP-Adresse: unterschiedlich", "aktuelle IP-Adresse: mehrere"})
    EXPECT_TRUE(contains(ip, line)) << line << " in " << ::testing::PrintToString(ip);
  EXPECT_EQ(connection, "Netzwerk 1/17");
  EXPECT_FALSE(connection_enabled) << "a connection chosen for objects of two types";
  const std::vector<vs_iphwinfo3_t> after = devices();
  ASSERT_EQ(after.size(), 2u);
  for (size_t i = 0; i < 2; ++i)
    EXPECT_TRUE(same_device(made[i], after[i])) << text(made[i].name.iphwname, sizeof made[i].name.iphwname) << " changed on OK without a change";

  no_keeps_yes_removes_both(w, rows[0], rows[1], keys,
                            "Löschen mehrerer IP-Hardware-Objekte bestätigen: Wollen Sie diese 2 IP-Hardware-Objekte wirklich löschen?",
                            [&] { return devices().size(); });
  EXPECT_TRUE(w.list_rows().empty()) << ::testing::PrintToString(w.list_rows());
}

// Two fixed parts on ports 1 and 3 of a DECT module (each takes two ports), at two locations (the window offers no New
// for them: made through the service), selected in DECT > Basisstationen: one sheet over both
// (their count), the location they do not share shown empty; a cable length typed there is given
// to both, each keeping its own location and every other field; one question with their count,
// and Yes removes both.
TEST_P(DesktopSeveral, TwoFixedPartsShareOneSheetTakeOneCableLengthAndAreDeletedTogether) {
  const bool keys = GetParam().keys;
  DesktopWindow desktop;
  auto& w = desktop.window;
  for (const char* step : {"Offline system", "Hardware", "Rahmen 1"}) ASSERT_TRUE(w.double_click_list_row(step)) << step;
  ASSERT_TRUE(w.context_menu("Steckplatz 5", "Neu > WS-UPN2-16")) << ::testing::PrintToString(w.last_menu());
  const std::optional<vs_bginfo3_t> module = module_in(5);
  ASSERT_TRUE(module);
  std::vector<vs_fpinfo_t> made;
  const char* locations[] = {"Flur", "Lager"};
  in_session<telvo::ITelvo8>([&](telvo::ITelvo8* server) {
    for (unsigned port : {1u, 3u}) {
      vs_fpinfo_t* proposal = nullptr;
      ASSERT_EQ(server->fpinfo_default(module->bgid, port, &proposal), S_OK);
      std::memset(proposal->standort.standort, 0, sizeof proposal->standort.standort);
      std::memcpy(proposal->standort.standort, locations[made.size()], std::strlen(locations[made.size()]));
      vs_fpinfo_t* answer = nullptr;
      ASSERT_EQ(server->fp_create(proposal, &answer), S_OK) << "port " << port;
      made.push_back(*answer);
      platform::com::CoTaskMemFree(proposal);
      platform::com::CoTaskMemFree(answer);
    }
  });
  if (HasFatalFailure()) return;
  ASSERT_EQ(made[0].ltglaenge, made[1].ltglaenge);
  auto fixed_parts = [&] {
    std::vector<vs_fpinfo_t> out;
    in_session<telvo::ITelvo8>([&](telvo::ITelvo8* server) {
      for (unsigned port : {1u, 3u}) {
        vs_fpinfolist_t* list = nullptr;
        ASSERT_EQ(server->fpinfolist_get(module->bgid, port, &list), S_OK);
        Ferovan::CAutoCoTaskMemFreeVarArray<vs_fpinfolist_t> guard(list);
        out.insert(out.end(), list->vs_fpinfolist_t_val, list->vs_fpinfolist_t_val + list->vs_fpinfolist_t_len);
      }
    });
    return out;
  };
  for (int i = 0; i < 2; ++i) w.press_key("Backspace");
  for (const char* step : {"DECT", "Basisstationen"}) ASSERT_TRUE(w.double_click_list_row(step)) << step;
  const std::string first = std::to_string(made[0].fpnr), second = std::to_string(made[1].fpnr);
  ASSERT_EQ(w.list_rows(), (Rows{first, second}));
  select_two(w, first, second, keys);
  if (HasFatalFailure()) return;
  const unsigned length = made[0].ltglaenge + 120;
  std::string title;
  w.handle_modal([&](ModalWindow& m) {
    title = m.title();
    EXPECT_TRUE(m.shows("2 Feststationen ausgewählt")) << ::testing::PrintToString(m.page_lines());
    ASSERT_TRUE(to_page(m, "Basisstation")) << ::testing::PrintToString(m.pages());
    EXPECT_EQ(value_of(m, "Standort:"), "");
    EXPECT_EQ(value_of(m, "Kabellänge:"), made[0].ltglaenge ? std::to_string(made[0].ltglaenge) : "");  // 0: none
    EXPECT_TRUE(m.type_field("Kabellänge:", std::to_string(length)));
    close_with_ok(m, keys);
  });
  command(w, second, "Eigenschaften", keys);
  EXPECT_EQ(title, "Eigenschaften von " + first + ", ...");
  const std::vector<vs_fpinfo_t> now = fixed_parts();
  ASSERT_EQ(now.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    vs_fpinfo_t expected = made[i];
    expected.ltglaenge = length;
    EXPECT_EQ(now[i].ltglaenge, length) << locations[i];
    EXPECT_EQ(text(now[i].standort.standort, sizeof now[i].standort.standort), locations[i]);
    EXPECT_EQ(std::memcmp(&expected, &now[i], sizeof expected), 0) << locations[i] << ": a field other than the cable length changed";
  }
  w.press_key("F5");
  for (const std::string& row : {first, second}) EXPECT_TRUE(contains(w.list_row_cells(row), std::to_string(length))) << row;

  no_keeps_yes_removes_both(w, first, second, keys,
                            "Löschen mehrerer Basisstationen bestätigen: Möchten Sie diese 2 Basisstationen wirklich löschen?",
                            [&] { return fixed_parts().size(); });
  EXPECT_TRUE(w.list_rows().empty()) << ::testing::PrintToString(w.list_rows());
}

// Two Q.SIG-IP resources made through the folder's wizard, each with its own name and partner
// address: the sheet over both leaves the name and ports to each, shows the partner address they
// do not share as none and their barred state as it is; the bar and the availability monitoring
// set there are given to both, each keeping its own name, partner address and ports. Then both go
// after one question, barred first, the list as the system holds them at once.
TEST_P(DesktopSeveral, TwoQsigIpResourcesAreBarredTakeOneMonitoringTimeAndKeepTheirOwnAddresses) {
  const bool keys = GetParam().keys;
  DesktopWindow desktop;
  auto& w = desktop.window;
  for (const char* step : {"Offline system", "Extern", "Q.SIG-IP"}) ASSERT_TRUE(w.double_click_list_row(step)) << step;
  ASSERT_TRUE(w.list_rows().empty()) << ::testing::PrintToString(w.list_rows());
  const std::pair<const char*, const char*> resources[] = {{"Filiale Nord", "10.1.0.1"}, {"Filiale Sued", "10.2.0.1"}};
  for (const auto& [name, partner] : resources) {
    w.handle_modal([&, name = name, partner = partner](ModalWindow& m) {
      for (int page = 0; page < 10 && m.open(); ++page) {
        if (value_of(m, "Name der Q.SIG-IP-Ressource:")) {
          EXPECT_TRUE(m.type_field("Name der Q.SIG-IP-Ressource:", name));
          EXPECT_TRUE(m.type_address(partner));
        }
        if (m.sheet_button_enabled("finish")) {
          m.press_sheet("finish");
          break;
        }
        m.press_sheet("next");
      }
      if (m.open()) ADD_FAILURE() << "the wizard stayed open: " << m.box_text(), m.press_sheet("cancel");
    });
    ASSERT_TRUE(w.context_menu("", "Neu...")) << ::testing::PrintToString(w.last_menu());
    w.forget_answers();
  }
  const std::vector<vs_qsigipinfo2_t> made = qsigips();
  ASSERT_EQ(made.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(text(made[i].name.qsigipname, sizeof made[i].name.qsigipname), resources[i].first);
    EXPECT_EQ(text(made[i].partner_ipaddr.ipaddr, sizeof made[i].partner_ipaddr.ipaddr), resources[i].second);
  }
  ASSERT_EQ(made[0].ipbndlinfo.keepalive, made[1].ipbndlinfo.keepalive);
  unsigned keepalive = 0;  // the time chosen, stored in seconds
  const Rows rows = w.list_rows();
  ASSERT_EQ(rows.size(), 2u);
  select_two(w, rows[0], rows[1], keys);
  if (HasFatalFailure()) return;
  std::string title;
  w.handle_modal([&](ModalWindow& m) {
    title = m.title();
    EXPECT_EQ(value_of(m, "Name der Q.SIG-IP-Ressource:"), "");
    EXPECT_EQ(value_of(m, "IP-Adresse der Partneranlage:"), "");  // none shared
    // Neither is barred (an offline system keeps them out of operation), so the box is not ticked;
    // two clicks bar both.
    EXPECT_EQ(value_of(m, "gesperrt"), made[0].status.btzus == VS_BTZUS_NICHT_GESPERRT ? "[ ]" : "[-]");
    EXPECT_TRUE(m.click_field("gesperrt"));
    if (value_of(m, "gesperrt") != "[x]") EXPECT_TRUE(m.click_field("gesperrt"));
    EXPECT_EQ(value_of(m, "gesperrt"), "[x]");
    ASSERT_TRUE(to_page(m, "Bündel")) << ::testing::PrintToString(m.pages());
    EXPECT_EQ(value_of(m, "Verfügbarkeitsüberwachung (Minuten):"), std::to_string(made[0].ipbndlinfo.keepalive / 60));
    // The next time of the list, by a click on it and Down.
    EXPECT_TRUE(m.click_field("Verfügbarkeitsüberwachung (Minuten):"));
    if (!m.open_list().empty()) m.press_key("Escape");
    m.press_key("Down");
    keepalive = 60 * static_cast<unsigned>(std::atoi(value_of(m, "Verfügbarkeitsüberwachung (Minuten):").value_or("0").c_str()));
    EXPECT_NE(keepalive, made[0].ipbndlinfo.keepalive);
    close_with_ok(m, keys);
  });
  command(w, rows[1], "Eigenschaften", keys);
  EXPECT_EQ(title, "Eigenschaften von Q.SIG-IP ...");
  const std::vector<vs_qsigipinfo2_t> after = qsigips();
  ASSERT_EQ(after.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(resources[i].first);
    EXPECT_EQ(after[i].ipbndlinfo.keepalive, keepalive);
    EXPECT_EQ(after[i].status.btzus, VS_BTZUS_GESPERRT);
    vs_qsigipinfo2_t expected = made[i];
    expected.ipbndlinfo.keepalive = keepalive;
    expected.status.btzus = VS_BTZUS_GESPERRT;
    EXPECT_EQ(text(after[i].name.qsigipname, sizeof after[i].name.qsigipname), resources[i].first);
    EXPECT_EQ(text(after[i].partner_ipaddr.ipaddr, sizeof after[i].partner_ipaddr.ipaddr), resources[i].second);
    EXPECT_EQ(after[i].portnr, made[i].portnr);
    EXPECT_EQ(std::memcmp(&expected, &after[i], sizeof expected), 0) << "a field other than the monitoring and the bar changed";
  }

  // Both deleted after one question: each is barred first, and the rows are gone as soon as the
  // command is, without the seconds of a fixed pause per poll of the bar; F5 reads the list the
  // system now holds.
  select_two(w, rows[0], rows[1], keys);
  if (HasFatalFailure()) return;
  const size_t asked = w.modals().size();
  w.answer_modal("Ja");
  const auto started = std::chrono::steady_clock::now();
  command(w, rows[1], "Löschen", keys);
  const auto took = std::chrono::steady_clock::now() - started;
  std::printf("  two Q.SIG-IP resources deleted in %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  EXPECT_EQ(w.modals().size(), asked + 1) << ::testing::PrintToString(w.modals());
  EXPECT_LT(took, std::chrono::seconds(4));
  EXPECT_TRUE(w.list_rows().empty()) << ::testing::PrintToString(w.list_rows());
  EXPECT_TRUE(qsigips().empty());
  w.press_key("F5");
  EXPECT_TRUE(w.list_rows().empty()) << ::testing::PrintToString(w.list_rows());
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

// Three analogue subscribers made on ports of M3; in Aktive Leistungsmerkmale > Anrufe each is
// listed beside its key, and team ringing is a feature of the keys: the three keys selected
// together (by the mouse after sorting the list by its kind, so that a number's first row is its
// key), one sheet over the three, team ringing switched on there is set for each of them, every
// other feature of theirs and of the subscribers left as it was.
TEST_P(DesktopSeveral, TeamRingingSetOverThreeKeysIsSetForEach) {
  const bool keys = GetParam().keys;
  DesktopWindow desktop;
  auto& w = desktop.window;
  for (const char* step : {"Offline system", "Hardware", "Rahmen 1", "M3"}) ASSERT_TRUE(w.double_click_list_row(step)) << step;
  for (unsigned port : {1u, 2u, 3u})
    ASSERT_TRUE(w.context_menu("Anschluss " + std::to_string(port), "Neu > Endgerät > Analog"))
        << ::testing::PrintToString(w.last_menu());
  for (int i = 0; i < 3; ++i) w.press_key("Backspace");
  for (const char* step : {"Aktive Leistungsmerkmale", "Anrufe"}) ASSERT_TRUE(w.double_click_list_row(step)) << step;
  const std::vector<vs_aktlmanrufeinfo_t> before = calls();
  ASSERT_EQ(before.size(), 6u);
  if (!keys) {
    ASSERT_TRUE(w.click_header(1));
    if (w.list_column(1).front().rfind("Taste", 0) != 0) ASSERT_TRUE(w.click_header(1));
  }
  const Rows rows = w.list_rows(), kinds = w.list_column(1);
  ASSERT_EQ(rows.size(), 6u) << ::testing::PrintToString(rows);
  std::vector<size_t> at;  // the keys' rows, in the list's order
  for (size_t i = 0; i < kinds.size(); ++i)
    if (kinds[i].rfind("Taste auf ", 0) == 0) at.push_back(i);
  ASSERT_EQ(at.size(), 3u) << ::testing::PrintToString(kinds);
  if (!keys) {
    ASSERT_EQ(at, (std::vector<size_t>{0, 1, 2})) << ::testing::PrintToString(kinds);
    w.click_list_row(rows[at[0]]);
    for (size_t k = 1; k < 3; ++k) w.click_list_row(rows[at[k]], "Ctrl");
  } else {
    w.click_list_row(rows.front());
    w.press_key("Home");
    for (size_t i = 0; i < at[0]; ++i) w.press_key("Down");
    for (size_t k = 1; k < 3; ++k) {
      for (size_t i = at[k - 1]; i < at[k]; ++i) w.press_key("Ctrl+Down");
      w.press_key("Ctrl+Space");
    }
  }
  ASSERT_EQ(w.selected_rows(), (Rows{rows[at[0]], rows[at[1]], rows[at[2]]}));
  std::optional<std::string> shown;
  w.handle_modal([&](ModalWindow& m) {
    shown = value_of(m, "Rufzuschaltung");
    EXPECT_TRUE(m.click_field("Rufzuschaltung"));
    EXPECT_EQ(value_of(m, "Rufzuschaltung"), "[x]");
    close_with_ok(m, keys);
  });
  command(w, rows[at[2]], "Eigenschaften", keys);
  EXPECT_EQ(shown, "[ ]");  // a new key has it off
  const std::vector<vs_aktlmanrufeinfo_t> after = calls();
  ASSERT_EQ(after.size(), before.size());
  int set = 0;
  for (size_t i = 0; i < after.size(); ++i) {
    const std::string what = text(after[i].rnr.tlnrnr, 4) + (after[i].type == before[i].type ? "" : " (another object)");
    vs_aktlmanrufeinfo_t expected = before[i];
    if (before[i].rufzusch == VS_TRISTATE_OFF) {  // the keys
      EXPECT_EQ(after[i].rufzusch, VS_TRISTATE_ON) << what;
      expected.rufzusch = VS_TRISTATE_ON;
      ++set;
    }
    EXPECT_EQ(std::memcmp(&expected, &after[i], sizeof expected), 0) << what << ": another feature changed";
  }
  EXPECT_EQ(set, 3);
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

// A second network connection made in "Verbindungen" (OK on what its sheet proposes) and two IP
// objects of one kind with their own names and addresses: all rows selected with Ctrl+A (their
// rows read alike), the sheet over them hides the names behind "Name: verschieden" and offers
// the new connection; the connection chosen there is given to both, each keeping its own name
// and MAC address.
TEST_P(DesktopSeveral, AConnectionChosenForTwoIpObjectsIsGivenToEachKeepingTheirOwnFields) {
  const bool keys = GetParam().keys;
  DesktopWindow desktop;
  auto& w = desktop.window;
  for (const char* step : {"Offline system", "Netzwerk", "Verbindungen"}) ASSERT_TRUE(w.double_click_list_row(step)) << step;
  const Rows connections = w.list_rows();
  w.handle_modal([&](ModalWindow& m) { press_ok(m); });
  ASSERT_TRUE(w.context_menu("", "Neue Netzwerkverbindung erstellen")) << ::testing::PrintToString(w.last_menu());
  w.forget_answers();
  std::string added;
  for (const std::string& row : w.list_rows())
    if (!contains(connections, row)) added = row;
  ASSERT_FALSE(added.empty()) << ::testing::PrintToString(w.list_rows());
  w.press_key("Backspace");
  ASSERT_TRUE(w.double_click_list_row("IP-Hardware"));
  make_ip_object(w, other_ip_entry(), "Drucker", "02-00-00-00-00-0B");
  make_ip_object(w, other_ip_entry(), "Kasse", "02-00-00-00-00-0C");
  if (HasFatalFailure()) return;
  const std::vector<vs_iphwinfo3_t> made = devices();
  ASSERT_EQ(made.size(), 2u);
  ASSERT_EQ(std::memcmp(&made[0].voipinfo.ncid, &made[1].voipinfo.ncid, sizeof made[0].voipinfo.ncid), 0);
  w.click_list_row(w.list_rows().front());
  w.press_key("Ctrl+A");
  ASSERT_EQ(w.selected_rows().size(), 2u);
  Rows general;
  w.handle_modal([&](ModalWindow& m) {
    general = m.page_lines();
    ASSERT_TRUE(to_page(m, "IP"));
    EXPECT_TRUE(m.choose_combo_entry(added)) << "the connection list does not offer " << added;
    EXPECT_EQ(value_of(m, "Netzwerkverbindung:"), added);
    close_with_ok(m, keys);
  });
  command(w, w.list_rows().back(), "Eigenschaften", keys);
  EXPECT_TRUE(contains(general, "Name: verschieden")) << ::testing::PrintToString(general);
  const std::vector<vs_iphwinfo3_t> after = devices();
  ASSERT_EQ(after.size(), 2u);
  ASSERT_NE(std::memcmp(&after[0].voipinfo.ncid, &made[0].voipinfo.ncid, sizeof made[0].voipinfo.ncid), 0)
      << "the chosen connection was not written";
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(text(made[i].name.iphwname, sizeof made[i].name.iphwname));
    EXPECT_EQ(std::memcmp(&after[i].voipinfo.ncid, &after[0].voipinfo.ncid, sizeof after[0].voipinfo.ncid), 0);
    EXPECT_EQ(text(after[i].name.iphwname, sizeof after[i].name.iphwname), text(made[i].name.iphwname, sizeof made[i].name.iphwname));
    EXPECT_EQ(std::memcmp(&after[i].voipinfo.mac, &made[i].voipinfo.mac, sizeof made[i].voipinfo.mac), 0);
    EXPECT_EQ(std::memcmp(&after[i].rnr, &made[i].rnr, sizeof made[i].rnr), 0);
    EXPECT_EQ(after[i].voipinfo.hwtyp, made[i].voipinfo.hwtyp);
  }
  w.press_key("F5");
  for (const std::string& cell : w.list_column(8)) EXPECT_EQ(cell, added);
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}


// Two analogue terminals made on ports 1 and 2 of M3, the second made an announcement terminal
// on its own sheet: the sheet over both says they differ in type, with their count; an ID call
// number typed there goes to both, each keeping its own type and every other field; a type chosen
// there goes to both, which then are "all of type" it.
TEST_P(DesktopSeveral, TwoTerminalsOfTwoTypesKeepTheirTypesUnlessTheSheetChoosesOne) {
  const bool keys = GetParam().keys;
  DesktopWindow desktop;
  auto& w = desktop.window;
  for (const char* step : {"Offline system", "Hardware", "Rahmen 1", "M3"}) ASSERT_TRUE(w.double_click_list_row(step)) << step;
  const std::optional<vs_bginfo3_t> m3 = module_in(3);
  ASSERT_TRUE(m3);
  auto terminals = [&] {
    std::vector<vs_eginfo2_t> out;
    for (unsigned port : {1u, 2u}) {
      const std::vector<vs_eginfo2_t> on = terminals_on(m3->bgid, port);
      EXPECT_EQ(on.size(), 1u) << "port " << port;
      if (on.size() == 1) out.push_back(on[0]);
    }
    return out;
  };
  Rows rows;
  for (unsigned port : {1u, 2u}) {
    ASSERT_TRUE(w.context_menu("Anschluss " + std::to_string(port), "Neu > Endgerät > Analog")) << ::testing::PrintToString(w.last_menu());
    const std::vector<vs_eginfo2_t> on = terminals_on(m3->bgid, port);
    ASSERT_EQ(on.size(), 1u);
    rows.push_back("Endgerät " + text(on[0].rnr.tlnrnr, sizeof on[0].rnr.tlnrnr));
  }
  w.handle_modal([&](ModalWindow& m) {
    ASSERT_TRUE(to_page(m, "Endgerät")) << ::testing::PrintToString(m.pages());
    EXPECT_TRUE(m.choose_combo_entry("Durchsage"));
    press_ok(m);
  });
  ASSERT_TRUE(w.context_menu(rows[1], "Eigenschaften"));
  w.forget_answers();
  const std::vector<vs_eginfo2_t> made = terminals();
  ASSERT_EQ(made.size(), 2u);
  ASSERT_NE(made[0].egtyp, made[1].egtyp) << "the second terminal's type was not changed";

  select_two(w, rows[0], rows[1], keys);
  if (HasFatalFailure()) return;
  std::optional<std::string> count, type, type_chosen;
  w.handle_modal([&](ModalWindow& m) {
    count = value_of(m, "#0");
    type = value_of(m, "Typ:");
    ASSERT_TRUE(to_page(m, "Endgerät")) << ::testing::PrintToString(m.pages());
    type_chosen = value_of(m, "Typ:");
    EXPECT_TRUE(m.type_field("Ident-Rufnr.:", "55"));
    close_with_ok(m, keys);
  });
  command(w, rows[1], "Eigenschaften", keys);
  EXPECT_EQ(count, "2 Endgeräte ausgewählt");
  EXPECT_EQ(type, "Mehr als ein Endgerätetyp");
  EXPECT_EQ(type_chosen, "") << "the Terminal page shows a type for two of two types";
  std::vector<vs_eginfo2_t> now = terminals();
  ASSERT_EQ(now.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(rows[i]);
    EXPECT_EQ(now[i].egtyp, made[i].egtyp) << "the sheet over both changed a type it was not given";
    EXPECT_EQ(text(now[i].clip.tlnrnr, sizeof now[i].clip.tlnrnr), "55");
    vs_eginfo2_t expected = made[i];
    std::memcpy(&expected.clip, &now[i].clip, sizeof expected.clip);
    EXPECT_EQ(std::memcmp(&expected, &now[i], sizeof expected), 0) << "a field other than the ID call number changed";
  }

  // The type chosen on the Terminal page is given to both.
  select_two(w, rows[0], rows[1], keys);
  if (HasFatalFailure()) return;
  w.handle_modal([&](ModalWindow& m) {
    ASSERT_TRUE(to_page(m, "Endgerät"));
    EXPECT_TRUE(m.choose_combo_entry("Analog"));
    close_with_ok(m, keys);
  });
  command(w, rows[1], "Eigenschaften", keys);
  const std::vector<vs_eginfo2_t> after = terminals();
  ASSERT_EQ(after.size(), 2u);
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(after[i].egtyp, made[0].egtyp) << rows[i];
  select_two(w, rows[0], rows[1], keys);
  if (HasFatalFailure()) return;
  w.handle_modal([&](ModalWindow& m) {
    type = value_of(m, "Typ:");
    m.press_sheet("cancel");
  });
  command(w, rows[1], "Eigenschaften", keys);
  EXPECT_EQ(type, "Alle vom Typ Analog");
  w.press_key("F5");
  for (const std::string& row : rows) EXPECT_EQ(w.list_row_cells(row).back(), "Analog") << row;
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

// Lines set up through the line wizard on ports 1 and 2 of M4, the first port's as "MSN extern",
// the second's as "PSTN" (each port's lines are named alike: picked by their place in the list).
// The two lines of port 1 share one sheet "all of type" theirs; a line of each port gives one
// sheet saying they differ in type, with their count, and "Gesperrt" set there locks both, each
// keeping its own type and every other field (the service locks an S0 port's other channel with
// it).
TEST_P(DesktopSeveral, TwoLinesOfOneTypeAndOfTwoTypesShareOneSheet) {
  const bool keys = GetParam().keys;
  DesktopWindow desktop;
  auto& w = desktop.window;
  for (const char* step : {"Offline system", "Hardware", "Rahmen 1", "M4"}) ASSERT_TRUE(w.double_click_list_row(step)) << step;
  const std::optional<vs_bginfo3_t> m4 = module_in(4);
  ASSERT_TRUE(m4);
  const std::pair<unsigned, const char*> kinds[] = {{1, "MSN extern"}, {2, "PSTN"}};
  for (const auto& [port, kind] : kinds) {
    w.handle_modal([&, kind = kind](ModalWindow& m) {
      for (int page = 0; page < 12 && m.open(); ++page) {
        if (value_of(m, "Anschlussart:") && value_of(m, "Anschlussart:") != kind) {
          // A trunk group of its own, of that kind.
          if (value_of(m, "Leitung einem neuen Bündel zuordnen") == "[ ]") EXPECT_TRUE(m.click_field("Leitung einem neuen Bündel zuordnen"));
          EXPECT_TRUE(m.tab_to("Anschlussart:"));
          for (int i = 0; i < 4 && value_of(m, "Anschlussart:") != kind; ++i) m.press_key("Down");
          EXPECT_EQ(value_of(m, "Anschlussart:"), kind);
        }
        const Rows offered = m.list_rows();
        if (!offered.empty() && !m.sheet_button_enabled("next") && !m.sheet_button_enabled("finish")) m.click_list_row(offered.front());
        if (m.sheet_button_enabled("finish")) {
          m.press_sheet("finish");
          break;
        }
        m.press_sheet("next");
      }
      if (m.open()) ADD_FAILURE() << "the line wizard stayed open: " << m.box_text(), m.press_sheet("cancel");
    });
    ASSERT_TRUE(w.context_menu("Anschluss " + std::to_string(port), "Assistent > Amtsleitungen einrichten..."));
    w.forget_answers();
  }
  const std::vector<vs_xltginfo_t> first = lines_on(m4->bgid, 1), second = lines_on(m4->bgid, 2);
  ASSERT_EQ(first.size(), 2u);
  ASSERT_FALSE(second.empty());
  ASSERT_EQ(first[0].xltgtyp, first[1].xltgtyp);
  ASSERT_NE(first[0].xltgtyp, second[0].xltgtyp) << "the wizard made both ports' lines of one type";
  // The rows of the lines: right below their port's row.
  const Rows rows = w.list_rows();
  const int at1 = static_cast<int>(std::find(rows.begin(), rows.end(), "Anschluss 1") - rows.begin()) + 1;
  const int at2 = static_cast<int>(std::find(rows.begin(), rows.end(), "Anschluss 2") - rows.begin()) + 1;
  ASSERT_LT(at2, static_cast<int>(rows.size()));
  ASSERT_EQ(rows.at(static_cast<size_t>(at1)), "Leitung 1");
  ASSERT_EQ(rows.at(static_cast<size_t>(at2)), "Leitung 1");
  // Rows `a` and `b` (a above b) selected: a click and a Ctrl+click, or a click and Shift+Down to
  // the next row, else Ctrl+Down to it and Ctrl+Space.
  auto select = [&](int a, int b) {
    w.click_list_row_at(a);
    if (!keys) {
      w.click_list_row_at(b, "Ctrl");
    } else if (b == a + 1) {
      w.press_key("Shift+Down");
    } else {
      // (The rows between that show nothing take no focus.)
      const std::string to = rows.at(static_cast<size_t>(b));
      for (int i = a; i < b && (i == a || w.current_row() != to); ++i) w.press_key("Ctrl+Down");
      w.press_key("Ctrl+Space");
    }
    return w.selected_rows();
  };
  ASSERT_EQ(select(at1, at1 + 1), (Rows{"Leitung 1", "Leitung 2"}));
  std::optional<std::string> count, type;
  w.handle_modal([&](ModalWindow& m) {
    count = value_of(m, "#0");
    type = value_of(m, "Typ:");
    m.press_sheet("cancel");
  });
  command(w, "Leitung 2", "Eigenschaften", keys);
  EXPECT_EQ(count, "2 Leitungen ausgewählt");
  EXPECT_EQ(type, "Alle vom Typ S0MSN");

  ASSERT_EQ(select(at1 + 1, at2), (Rows{"Leitung 2", "Leitung 1"}));
  std::optional<std::string> locked;
  w.handle_modal([&](ModalWindow& m) {
    count = value_of(m, "#0");
    type = value_of(m, "Typ:");
    locked = value_of(m, "Gesperrt");
    for (int i = 0; i < 2 && value_of(m, "Gesperrt") != "[x]"; ++i) EXPECT_TRUE(m.click_field("Gesperrt"));
    EXPECT_EQ(value_of(m, "Gesperrt"), "[x]");
    close_with_ok(m, keys);
  });
  // (By the mouse the menu of the second row: the first "Leitung 1" of the list is port 1's, not
  // selected; the menu key opens the selection's.)
  if (keys) {
    w.press_key("Alt+Return");
  } else {
    ASSERT_TRUE(w.menu_key("Eigenschaften")) << ::testing::PrintToString(w.last_menu());
  }
  w.forget_answers();
  EXPECT_EQ(count, "2 Leitungen ausgewählt");
  EXPECT_EQ(type, "Mehr als ein Leitungstyp");
  // Locked shows ticked, free unticked, any other or mixed state the third state.
  const vs_btzus_t a = first[1].status.btzus, b = second[0].status.btzus;
  std::string shown = "[-]";
  if (a == b && a == VS_BTZUS_GESPERRT) shown = "[x]";
  if (a == b && a == VS_BTZUS_NICHT_GESPERRT) shown = "[ ]";
  EXPECT_EQ(locked, shown);
  const vs_xltginfo_t* was[] = {&first[1], &second[0]};
  const std::vector<vs_xltginfo_t> now1 = lines_on(m4->bgid, 1), now2 = lines_on(m4->bgid, 2);
  ASSERT_EQ(now1.size(), 2u);
  ASSERT_FALSE(now2.empty());
  const vs_xltginfo_t* now[] = {&now1[1], &now2[0]};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE("port " + std::to_string(i + 1));
    EXPECT_EQ(now[i]->status.btzus, VS_BTZUS_GESPERRT);
    EXPECT_EQ(now[i]->xltgtyp, was[i]->xltgtyp) << "the sheet over both changed a line's type";
    vs_xltginfo_t expected = *was[i];
    expected.status.btzus = VS_BTZUS_GESPERRT;
    EXPECT_EQ(std::memcmp(&expected, now[i], sizeof expected), 0) << "a field other than the lock changed";
  }
  // (The service keeps an S0 port's two channels in one state: port 1's other line is locked
  // with it, and nothing else of it changes.)
  vs_xltginfo_t other = first[0];
  other.status.btzus = VS_BTZUS_GESPERRT;
  EXPECT_EQ(std::memcmp(&now1[0], &other, sizeof other), 0) << "port 1's other line changed otherwise";
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

// Three system telephones on a new module in slot 5 (made through the service, with their
// hardware type), the second given the first's number as another program would: a set of two
// (the new-set wizard offers no terminal outside a set); the third added through the
// parallel-terminal folder's Add wizard. The folder shows the set as one row; its Remove wizard
// lists that terminal with the set's number, to be edited in place: the set's own number is
// refused in a box with the edit kept open, a free one is taken, and Finish gives it to the
// terminal as call and ID call number, the other two keeping the set's.
TEST_P(DesktopSeveral, ATerminalOfASetOfThreeTakesTheNumberEditedInTheRemoveWizardsList) {
  const bool keys = GetParam().keys;
  DesktopWindow desktop;
  auto& w = desktop.window;
  for (const char* step : {"Offline system", "Hardware", "Rahmen 1"}) ASSERT_TRUE(w.double_click_list_row(step)) << step;
  ASSERT_TRUE(w.context_menu("Steckplatz 5", "Neu > WS-UPN16")) << ::testing::PrintToString(w.last_menu());
  const std::optional<vs_bginfo3_t> module = module_in(5);
  ASSERT_TRUE(module);
  in_session<telvo::ITelvo8>([&](telvo::ITelvo8* server) {
    for (unsigned port : {1u, 2u, 3u}) {
      vs_eginfo2_t* proposal = nullptr;
      ASSERT_EQ(server->eg_default2(module->bgid, port, static_cast<vs_egtyp_t>(1), &proposal), S_OK) << "port " << port;
      vs_eginfo2_t* made = nullptr;
      ASSERT_EQ(server->eg_create2(proposal, &made), S_OK) << "port " << port;
      made->egtyphw = static_cast<vs_egtyphw_t>(6);
      vs_eginfo2_t* written = nullptr;
      EXPECT_EQ(server->eginfo2_set(made, &written), S_OK);
      platform::com::CoTaskMemFree(written);
      platform::com::CoTaskMemFree(proposal);
      platform::com::CoTaskMemFree(made);
    }
  });
  if (HasFatalFailure()) return;
  auto on_ports = [&] {
    std::vector<vs_eginfo2_t> out;
    for (unsigned port : {1u, 2u, 3u}) {
      const std::vector<vs_eginfo2_t> on = terminals_on(module->bgid, port);
      EXPECT_EQ(on.size(), 1u) << "port " << port;
      if (on.size() == 1) out.push_back(on[0]);
    }
    return out;
  };
  std::vector<vs_eginfo2_t> made = on_ports();
  ASSERT_EQ(made.size(), 3u);
  const std::string set = text(made[0].rnr.tlnrnr, sizeof made[0].rnr.tlnrnr);
  in_session<telvo::ITelvo8>([&](telvo::ITelvo8* server) {
    vs_eginfo_t* r = nullptr;
    ASSERT_EQ(server->eginfo_get(made[1].egid, &r), S_OK);
    std::memcpy(r->rnr.tlnrnr, made[0].rnr.tlnrnr, sizeof r->rnr.tlnrnr);
    std::memcpy(r->clip.tlnrnr, made[0].rnr.tlnrnr, sizeof r->clip.tlnrnr);
    vs_eginfo_t* written = nullptr;
    EXPECT_EQ(server->eginfo_set(r, &written), S_OK);
    platform::com::CoTaskMemFree(written);
    platform::com::CoTaskMemFree(r);
  });
  if (HasFatalFailure()) return;
  for (int i = 0; i < 2; ++i) w.press_key("Backspace");
  for (const char* step : {"Gruppen", "Parallelanschluss"}) ASSERT_TRUE(w.double_click_list_row(step)) << step;
  const std::string row = "Paralleles Endgerät " + set;
  ASSERT_EQ(w.list_rows(), Rows{row});

  // The third joins through Add on the set's row.
  const std::string third = text(made[2].rnr.tlnrnr, sizeof made[2].rnr.tlnrnr);
  w.handle_modal([&](ModalWindow& m) {
    for (int page = 0; page < 3 && m.open() && !contains(m.list_rows(), third); ++page) m.press_sheet("next");
    ASSERT_TRUE(m.click_list_row(third)) << ::testing::PrintToString(m.list_rows());
    m.press_sheet("next");
    EXPECT_TRUE(m.press_sheet("finish"));
    if (m.open()) ADD_FAILURE() << "the Add wizard stayed open: " << m.box_text(), m.press_sheet("cancel");
  });
  ASSERT_TRUE(w.context_menu(row, "Hinzufügen...")) << ::testing::PrintToString(w.last_menu());
  w.forget_answers();
  for (const vs_eginfo2_t& t : on_ports()) ASSERT_EQ(text(t.rnr.tlnrnr, sizeof t.rnr.tlnrnr), set) << "a terminal is not in the set";
  w.press_key("F5");
  // The folder shows a set as one row (its members share number and index), the terminal on
  // the set's first port.
  ASSERT_EQ(w.list_rows(), Rows{row});
  made = on_ports();
  const std::string number = "877";
  Rows listed, boxes;
  std::optional<std::string> editor;
  w.handle_modal([&](ModalWindow& m) {
    for (int page = 0; page < 3 && m.open() && m.list_rows().empty(); ++page) m.press_sheet("next");
    listed = m.list_rows();
    ASSERT_EQ(listed, Rows{set});
    // The row's number edited in place: by the mouse a slow second click on it, by keys F2 on
    // the current row.
    if (keys) {
      ASSERT_TRUE(m.tab_to("list"));
      m.press_key("Home");
      m.press_key("F2");
    } else {
      ASSERT_TRUE(m.slow_click_list_row(set)) << "no editor opened on the slow click";
    }
    editor = m.label_editor_text();
    ASSERT_TRUE(editor) << "no editor opened";
    auto type_in = [&](const std::string& typed) {
      if (!keys) return void(m.edit_label(typed));
      m.press_key("Ctrl+A");
      m.type_keys(typed);
      m.press_key("Return");
    };
    type_in(set);  // the set's number is not free: the box, and the edit stays open
    EXPECT_TRUE(m.label_editor_text().has_value()) << "a refused number closed the edit";
    EXPECT_EQ(m.list_rows(), Rows{set});
    type_in(number);
    EXPECT_FALSE(m.label_editor_text().has_value());
    EXPECT_EQ(m.list_rows(), Rows{number});
    EXPECT_TRUE(m.open()) << "Enter in the editor closed the wizard";
    m.press_sheet("next");
    EXPECT_TRUE(m.sheet_button_enabled("finish"));
    m.press_sheet("finish");
    if (m.open()) ADD_FAILURE() << "the Remove wizard stayed open: " << m.box_text(), m.press_sheet("cancel");
  });
  w.answer_modal("OK");
  if (keys) {
    w.click_list_row(row);
    ASSERT_TRUE(w.menu_key("Entfernen...")) << ::testing::PrintToString(w.last_menu());
  } else {
    ASSERT_TRUE(w.context_menu(row, "Entfernen...")) << ::testing::PrintToString(w.last_menu());
  }
  w.forget_answers();
  EXPECT_EQ(editor, set);
  for (const std::string& box : w.modals())
    if (box.rfind("Hinweis: ", 0) == 0) boxes.push_back(box);
  EXPECT_EQ(boxes, Rows{"Hinweis: Die angegebene Rufnummer ist nicht frei."});
  const std::vector<vs_eginfo2_t> after = on_ports();
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(text(after[0].rnr.tlnrnr, sizeof after[0].rnr.tlnrnr), number);
  EXPECT_EQ(text(after[0].clip.tlnrnr, sizeof after[0].clip.tlnrnr), number);
  for (size_t i : {1u, 2u}) {
    EXPECT_EQ(text(after[i].rnr.tlnrnr, sizeof after[i].rnr.tlnrnr), set) << "port " << i + 1;
    EXPECT_EQ(text(after[i].clip.tlnrnr, sizeof after[i].clip.tlnrnr), set) << "port " << i + 1;
  }
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

// System telephones made on ports 7 and 8 of M4 by one New (and one Replenish) over both ports,
// then deleted together: while they stand the active features list each with its key; after
// the delete nothing of theirs is left there, in the service nor in the Anrufe folder.
TEST_P(DesktopSeveral, TerminalsMadeOverTwoPortsLeaveNoActiveFeaturesWhenDeletedTogether) {
  const bool keys = GetParam().keys;
  DesktopWindow desktop;
  auto& w = desktop.window;
  ASSERT_TRUE(calls().empty());
  for (const char* step : {"Offline system", "Hardware", "Rahmen 1", "M4"}) ASSERT_TRUE(w.double_click_list_row(step)) << step;
  for (const char* entry : {"Neu > Endgerät > VudAre", "Auffüllen > Endgerät > VudAre"}) {
    SCOPED_TRACE(entry);
    const Rows before = w.list_rows();
    select_two(w, "Anschluss 7", "Anschluss 8", keys);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(w.context_menu("Anschluss 8", entry)) << ::testing::PrintToString(w.last_menu());
    Rows made;
    std::vector<int> at;
    const Rows after = w.list_rows();
    for (size_t i = 0; i < after.size(); ++i)
      if (!contains(before, after[i])) made.push_back(after[i]), at.push_back(static_cast<int>(i));
    ASSERT_GE(made.size(), 2u);
    EXPECT_EQ(calls().size(), 2 * made.size());  // each terminal and its key
    w.click_list_row_at(at[0]);
    for (size_t i = 1; i < at.size(); ++i) w.click_list_row_at(at[i], "Ctrl");
    ASSERT_EQ(w.selected_rows(), made);
    w.answer_modal("Ja");
    w.press_key("Delete");
    w.forget_answers();
    w.press_key("F5");
    EXPECT_EQ(w.list_rows(), before);
    EXPECT_TRUE(calls().empty()) << calls().size() << " records left";
  }
  for (int i = 0; i < 3; ++i) w.press_key("Backspace");
  for (const char* step : {"Aktive Leistungsmerkmale", "Anrufe"}) ASSERT_TRUE(w.double_click_list_row(step)) << step;
  EXPECT_TRUE(w.list_rows().empty()) << ::testing::PrintToString(w.list_rows());
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

INSTANTIATE_TEST_SUITE_P(Releases, DesktopSeveral,
                         ::testing::Values(Release{6, 2}, Release{4, 0}, Release{6, 2, true}, Release{4, 0, true}),
                         [](const ::testing::TestParamInfo<Release>& info) {
                           return "Release" + std::to_string(info.param.major) + std::to_string(info.param.minor) +
                                  (info.param.keys ? "ByKeys" : "");
                         });

}  // namespace
