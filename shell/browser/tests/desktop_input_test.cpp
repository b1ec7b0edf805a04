// A person's mouse and keys on the desktop as scripts/run desktop sets it up, in German: the
// pages that wait for a list's click, the in-place rename of the catalogue's rows, the
// accelerators of the catalogue, and Properties on a row whose menu names no verb for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "desktop_home.h"
#include "desktop_test_fixture.h"
#include "ferovan/guards.h"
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

// The README's set-up runs once (it registers every module); each test starts from a copy of
// what it made.
class DesktopInputTest : public zlt::testing::CopiedDesktopTest<DesktopInputTest> {
 public:
  static constexpr const char* kName = "zlt-desktop-input";

 protected:
  // The configuration database of the catalogue's one offline system.
  std::string database() const {
    const std::string store = catalogue();
    const std::string head = "<system id=\"_";
    const size_t at = store.find(head);
    return at == std::string::npos ? std::string() : zlt::testing::tessavo_folder(home_) + "/{" + store.substr(at + head.size(), 36) + "}";
  }
  std::string catalogue() const { return zlt::testing::read_file(zlt::testing::tessavo_folder(home_) + "/ZLT/systems.xml"); }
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

// A terminal on the first port of a module other than M4 where the system takes one, with what
// it proposes, as a person sets up a subscriber before assigning MSNs: its internal number.
std::string make_subscriber(const std::string& database) {
  std::string number;
  zlt::testing::in_offline_session<telvo::ITelvo8>(database, [&](telvo::ITelvo8* server) {
    vs_rainfo2list_t* frames = nullptr;
    ASSERT_EQ(server->rainfo2list_get(&frames), platform::com::S_OK);
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_rainfo2list_t> frames_guard(frames);
    ASSERT_TRUE(frames && frames->vs_rainfo2list_t_len > 0);
    vs_bginfo3list_t* modules = nullptr;
    ASSERT_EQ(server->bginfo3list_get(frames->vs_rainfo2list_t_val[0].raid, &modules), platform::com::S_OK);
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_bginfo3list_t> modules_guard(modules);
    for (u_int i = 0; modules && i < modules->vs_bginfo3list_t_len && number.empty(); ++i) {
      if (modules->vs_bginfo3list_t_val[i].ebplnr == 4) continue;  // the S0 module of the lines
      for (unsigned port = 1; port <= 8 && number.empty(); ++port) {
        vs_eginfo2_t* proposal = nullptr;
        if (server->eg_default2(modules->vs_bginfo3list_t_val[i].bgid, port, VS_EGTYP_ANALOG, &proposal) !=
                platform::com::S_OK &&
            server->eg_default2(modules->vs_bginfo3list_t_val[i].bgid, port, VS_EGTYP_KEYTEL, &proposal) !=
                platform::com::S_OK)
          continue;
        vs_eginfo2_t* made = nullptr;
        if (server->eg_create2(proposal, &made) == platform::com::S_OK && made)
          number.assign(made->rnr.tlnrnr, strnlen(made->rnr.tlnrnr, sizeof made->rnr.tlnrnr));
        platform::com::CoTaskMemFree(proposal);
        platform::com::CoTaskMemFree(made);
      }
    }
  });
  return number;
}

// The MSN table of each MSN trunk group as "msn>internal number", read in a session of our own.
Rows msn_tables_in(const std::string& database) {
  Rows out;
  zlt::testing::in_offline_session<telvo::ITelvo8>(database, [&](telvo::ITelvo8* server) {
    vs_bndlidlist_t* groups = nullptr;
    ASSERT_EQ(server->bndlidlist_get(VS_XLTGTYP_S0MSN, &groups), platform::com::S_OK);
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_bndlidlist_t> groups_guard(groups);
    for (u_int i = 0; groups && i < groups->vs_bndlidlist_t_len; ++i) {
      vs_msnziellist_t* table = nullptr;
      ASSERT_EQ(server->msnzielinfolist_get(&groups->vs_bndlidlist_t_val[i], &table), platform::com::S_OK);
      Ferovan::CAutoCoTaskMemFreeVarArray<vs_msnziellist_t> table_guard(table);
      for (u_int j = 0; table && j < table->vs_msnziellist_t_len; ++j) {
        const vs_msnziel_t& e = table->vs_msnziellist_t_val[j];
        out.push_back(std::string(e.msn.msn, strnlen(e.msn.msn, sizeof e.msn.msn)) + ">" +
                      std::string(e.int_ziel.tlnrnr, strnlen(e.int_ziel.tlnrnr, sizeof e.int_ziel.tlnrnr)));
      }
    }
  });
  return out;
}

// Next, with what each page proposes, until a page lists rows (at most three pages) or until
// Finish is offered (at most eight); false when a Next failed.
bool next_to_rows(ModalWindow& m) {
  for (int i = 0; i < 3 && m.list_rows().empty(); ++i)
    if (!m.press_sheet("next")) return false;
  return true;
}
bool next_to_finish(ModalWindow& m) {
  for (int i = 0; i < 8 && m.open() && !m.sheet_button_enabled("finish"); ++i)
    if (!m.press_sheet("next")) return false;
  return true;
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

// The offline system's trunk groups, listed once the line wizard has put port 1's line, with what
// it proposes, into a new trunk group.
void open_trunk_groups_after_a_new_group(WindowDriver& w) {
  open_module(w);
  if (::testing::Test::HasFatalFailure()) return;
  w.handle_modal([](ModalWindow& m) {
    ASSERT_TRUE(next_to_rows(m));
    ASSERT_FALSE(m.list_rows().empty());
    ASSERT_TRUE(m.click_list_row(m.list_rows().front()));
    ASSERT_TRUE(next_to_finish(m));
    EXPECT_TRUE(m.press_sheet("finish"));
  });
  ASSERT_TRUE(w.context_menu("Anschluss 1", "Assistent > Amtsleitungen einrichten..."));
  for (int i = 0; i < 3; ++i) w.press_key("Backspace");
  ASSERT_TRUE(w.double_click_list_row("Extern")) << ::testing::PrintToString(w.list_rows());
  ASSERT_TRUE(w.double_click_list_row("Bündel")) << ::testing::PrintToString(w.list_rows());
}

// The line wizard's line page waits for a click on a line: Back and Next stay as they were
// until one is clicked, through Qt's mouse events on the row. The wizard then finishes with
// what it proposes and the new line is in the database.
TEST_F(DesktopInputTest, TheLineWizardsLinePageTakesAClickAndTheWizardSetsUpTheLine) {
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
  open_module(w);
  if (HasFatalFailure()) return;
  const Rows before = lines_in(database());
  Rows line_rows;
  bool next_before = true, next_after = false, finished = false;
  w.handle_modal([&](ModalWindow& m) {
    // The page of the lines: the first page that lists rows.
    ASSERT_TRUE(next_to_rows(m));
    line_rows = m.list_rows();
    ASSERT_FALSE(line_rows.empty());
    next_before = m.sheet_button_enabled("next");
    ASSERT_TRUE(m.click_list_row(line_rows.front()));
    next_after = m.sheet_button_enabled("next") && m.sheet_button_enabled("back");
    ASSERT_TRUE(next_to_finish(m));
    finished = m.press_sheet("finish");
  });
  ASSERT_TRUE(w.context_menu("Anschluss 1", "Assistent > Amtsleitungen einrichten..."));
  EXPECT_FALSE(next_before);
  EXPECT_TRUE(next_after);
  EXPECT_TRUE(finished);
  // What the wizard made is listed at once, as F5 lists it.
  const Rows listed = w.list_rows();
  w.press_key("F5");
  EXPECT_EQ(listed, w.list_rows());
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
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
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

// A line set up as a new MSN trunk group: on the MSN page an entry is added for the subscriber
// set up before (an internal number the system does not have is refused, the entry dialog
// kept); Edit and Remove wait for a click on the entry's row, Edit through that click changes
// its MSN, and the wizard finishes with the table in the database.
TEST_F(DesktopInputTest, TheLineWizardsMsnPageTakesAClick) {
  const std::string number = make_subscriber(database());
  ASSERT_FALSE(number.empty());
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
  open_module(w);
  if (HasFatalFailure()) return;
  // The entry dialog opens with the focus on its MSN: `msn` typed over it and, into a new
  // entry's empty field, the internal number `internal`. A refused number leaves the dialog
  // open after its box, and it is then cancelled.
  auto entry = [&w](const std::string& msn, const std::string& internal, bool refused) {
    return [&w, msn, internal, refused](ModalWindow& d) {
      ASSERT_TRUE(d.type_focused(msn));
      if (!internal.empty()) {
        ASSERT_TRUE(d.type("", internal));
      }
      if (refused) w.answer_modal("OK");
      ASSERT_TRUE(d.press("OK"));
      EXPECT_EQ(d.open(), refused);
      if (refused) {
        EXPECT_TRUE(d.press("Abbrechen"));
      }
    };
  };
  Rows msn_rows, edited_rows;
  bool edit_before = true, edit_after = false, remove_after = false, finished = false;
  w.handle_modal([&](ModalWindow& m) {
    ASSERT_TRUE(next_to_rows(m));
    const Rows lines = m.list_rows();
    ASSERT_FALSE(lines.empty());
    ASSERT_TRUE(m.click_list_row(lines.front()));
    ASSERT_TRUE(m.press_sheet("next"));
    // A new trunk group of the MSN access type.
    ASSERT_TRUE(m.choose_combo_entry("MSN extern"));
    ASSERT_TRUE(m.press_sheet("next"));
    ASSERT_TRUE(m.list_rows().empty());
    w.handle_modal(entry("5551234", "999", true));
    ASSERT_TRUE(m.press("Hinzufügen"));
    ASSERT_TRUE(m.list_rows().empty());
    w.handle_modal(entry("5551234", number, false));
    ASSERT_TRUE(m.press("Hinzufügen"));
    msn_rows = m.list_rows();
    ASSERT_EQ(msn_rows, Rows{"5551234"});
    edit_before = m.button_enabled("Bearbeiten");
    ASSERT_TRUE(m.click_list_row("5551234"));
    edit_after = m.button_enabled("Bearbeiten");
    remove_after = m.button_enabled("Entfernen");
    w.handle_modal(entry("5551235", "", false));
    ASSERT_TRUE(m.press("Bearbeiten"));
    edited_rows = m.list_rows();
    ASSERT_TRUE(next_to_finish(m));
    finished = m.press_sheet("finish");
  });
  ASSERT_TRUE(w.context_menu("Anschluss 1", "Assistent > Amtsleitungen einrichten..."));
  EXPECT_FALSE(edit_before);
  EXPECT_TRUE(edit_after);
  EXPECT_TRUE(remove_after);
  EXPECT_EQ(edited_rows, Rows{"5551235"});
  EXPECT_TRUE(finished);
  ASSERT_GE(w.modals().size(), 3u) << ::testing::PrintToString(w.modals());
  EXPECT_NE(w.modals()[2].find("Bitte geben Sie ein gültiges internes Ziel ein."), std::string::npos)
      << ::testing::PrintToString(w.modals());
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
  EXPECT_EQ(msn_tables_in(database()), Rows{"5551235>" + number});
}

// A trunk group's menu offers Eigenschaften under a command it names no verb for: the toolbar's
// button is enabled on its row once the row is clicked, and the button and Alt+Enter open the
// group's sheet, as the menu's entry does.
TEST_F(DesktopInputTest, ATrunkGroupsPropertiesFollowItsMenu) {
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
  open_trunk_groups_after_a_new_group(w);
  if (HasFatalFailure()) return;
  // The system's own group 1 holds no lines, so its command says so; group 2 holds the new line
  // and shows its sheet. Each way gives what the menu's entry gives.
  struct Case {
    std::string row, answer, modal;
  };
  const Case cases[] = {
      {"Bündel 1", "OK", "Diesem Bündel sind keine Leitungen zugeordnet."},
      {"Bündel 2", "Abbrechen", "Eigenschaften des Bündels 2"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(w.click_list_row(c.row)) << ::testing::PrintToString(w.list_rows());
    EXPECT_TRUE(w.toolbar_enabled("Eigenschaften")) << c.row;
    const std::vector<std::string> menu = w.menu_of(c.row);
    ASSERT_NE(std::find(menu.begin(), menu.end(), "Eigenschaften"), menu.end()) << ::testing::PrintToString(menu);
    for (const std::string way : {"menu", "toolbar", "Alt+Return"}) {
      SCOPED_TRACE(c.row + " " + way);
      const size_t seen = w.modals().size();
      ASSERT_TRUE(w.click_list_row(c.row));
      w.answer_modal(c.answer);
      if (way == "toolbar") {
        ASSERT_TRUE(w.toolbar("Eigenschaften"));
      } else if (way == "menu") {
        ASSERT_TRUE(w.context_menu(c.row, "Eigenschaften"));
      } else {
        w.press_key(way);
      }
      ASSERT_EQ(w.modals().size(), seen + 1) << ::testing::PrintToString(w.modals());
      EXPECT_NE(w.modals().back().find(c.modal), std::string::npos) << w.modals().back();
    }
  }
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

// A Q.SIG-IP entry made by its wizard with what it proposes: on the access-code page of its
// sheet, Edit and Remove wait for a click on an access code's row.
TEST_F(DesktopInputTest, TheQsigIpAccessCodePageTakesAClick) {
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
  ASSERT_TRUE(w.double_click_list_row("Offline system"));
  ASSERT_TRUE(w.double_click_list_row("Extern"));
  ASSERT_TRUE(w.double_click_list_row("Q.SIG-IP"));
  w.handle_modal([](ModalWindow& m) {
    ASSERT_TRUE(next_to_finish(m));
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

// The access-code dialog that Hinzufügen opens on the Kennzahlen page of trunk group 2's sheet
// (open_trunk_groups_after_a_new_group): `body` runs in it; it is then cancelled, if still open,
// and the sheet is ended by its button `sheet_button` ("cancel" or "ok").
void in_access_code_dialog(WindowDriver& w, const std::function<void(ModalWindow&)>& body,
                           const std::string& sheet_button = "cancel") {
  w.handle_modal([&](ModalWindow& sheet) {
    const Rows pages = sheet.pages();
    const auto codes = std::find(pages.begin(), pages.end(), "Kennzahlen");
    ASSERT_NE(codes, pages.end()) << ::testing::PrintToString(pages);
    ASSERT_TRUE(sheet.select_page(static_cast<int>(codes - pages.begin())));
    w.handle_modal([&](ModalWindow& d) {
      body(d);
      if (d.open()) d.press("Abbrechen");
    });
    ASSERT_TRUE(sheet.press("Hinzufügen"));
    sheet.press_sheet(sheet_button);
  });
  ASSERT_TRUE(w.context_menu("Bündel 2", "Eigenschaften")) << ::testing::PrintToString(w.list_rows());
}

// The access-code dialog of a trunk group's sheet: while a code is typed, its field offers the
// free codes in a list right under the field (not over the label beside it); the list closes
// when the focus leaves the field, by Tab or by a click on a check box, and on Escape, which
// leaves the dialog open; then nothing lies over the "Amt" and "QV" boxes.
TEST_F(DesktopInputTest, TheFreeCodesListOfTheAccessCodeDialogClosesWhenItsFieldIsLeft) {
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
  open_trunk_groups_after_a_new_group(w);
  if (HasFatalFailure()) return;
  for (const std::string way : {"Tab", "click", "Escape"}) {
    SCOPED_TRACE(way);
    Rows offered, after;
    bool under = false, still_open = false, trunk_covered = true, tie_line_covered = true;
    in_access_code_dialog(w, [&](ModalWindow& d) {
      ASSERT_TRUE(d.type_field("Kennzahl", "7")) << ::testing::PrintToString(d.page_lines());
      offered = d.open_list(&under);
      if (way == "Tab") {
        d.press_key("Tab");
      } else if (way == "click") {
        EXPECT_FALSE(d.covered("Amt")) << "the click would land on the list";
        EXPECT_TRUE(d.click_field("Amt"));
      } else {
        d.press_key("Escape");
      }
      after = d.open_list();
      trunk_covered = d.covered("Amt"), tie_line_covered = d.covered("QV");
      Rows boxes;
      for (const ModalWindow::Field& f : d.fields())
        if (f.name == "Amt" || f.name == "QV") boxes.push_back(f.name);
      EXPECT_EQ(boxes, (Rows{"Amt", "QV"})) << "the boxes looked at are not on the page";
      still_open = d.open();
    });
    if (HasFatalFailure()) return;
    ASSERT_FALSE(offered.empty()) << "no free codes offered";
    EXPECT_TRUE(under) << "the list stands elsewhere than under its field";
    EXPECT_EQ(after, Rows{});
    EXPECT_FALSE(trunk_covered) << "something lies over the Amt box";
    EXPECT_FALSE(tie_line_covered) << "something lies over the QV box";
    EXPECT_TRUE(still_open);
    EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
  }
}

// The handset wizard's list of free call numbers, open under the call number over the name: a
// click on it (where the name lies under it) takes the row clicked into the call number and
// closes the list; with the list open again, a click on another field only closes the list, as a
// drop-down list's click outside it does: that field neither changes nor takes the focus.
TEST_F(DesktopInputTest, TheCallNumbersListTakesAClickOnARowAndAClickBesideItOnlyClosesIt) {
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
  for (const char* step : {"Offline system", "DECT", "Mobilteile"}) ASSERT_TRUE(w.double_click_list_row(step)) << step;
  Rows offered, after_pick, after_beside;
  bool covered = false;
  std::string number, name_before, name, ipei_before, ipei, focused;
  w.handle_modal([&](ModalWindow& d) {
    for (int i = 0; i < 3 && d.open(); ++i) {
      const auto fields = d.fields();
      if (std::any_of(fields.begin(), fields.end(), [](const ModalWindow::Field& f) { return f.name == "IPEI:"; })) break;
      ASSERT_TRUE(d.press_sheet("next"));
    }
    auto value = [&](const std::string& field) {
      for (const auto& f : d.fields())
        if (f.name == field) return f.value;
      return std::string("(none)");
    };
    name_before = value("Name:");
    ASSERT_TRUE(d.type_field("Rufnummer:", "2"));
    offered = d.open_list();
    covered = d.covered("Name:");
    ASSERT_TRUE(d.click_field_in_window("Name:"));
    after_pick = d.open_list();
    number = value("Rufnummer:");
    name = value("Name:");
    ASSERT_TRUE(d.type_field("Rufnummer:", "2"));
    ASSERT_FALSE(d.open_list().empty()) << "the list did not open again";
    ipei_before = value("IPEI:");
    ASSERT_FALSE(d.covered("IPEI:"));
    ASSERT_TRUE(d.click_field_in_window("IPEI:"));
    after_beside = d.open_list();
    focused = d.focused_field();
    ipei = value("IPEI:");
    d.press_key("Escape");
  });
  ASSERT_TRUE(w.context_menu("", "Neu..."));
  ASSERT_GT(offered.size(), 1u) << ::testing::PrintToString(offered);
  ASSERT_TRUE(covered) << "the list does not lie over the name";
  // The row clicked is a number, taken whole, or a range ("20*"), whose digits are taken and
  // whose numbers the list then shows.
  const auto taken = std::find_if(offered.begin(), offered.end(), [&](const std::string& row) {
    return row == number || (!number.empty() && row == number + "*");
  });
  EXPECT_NE(number, "2") << "the click on the list took no row";
  ASSERT_NE(taken, offered.end()) << number << " is none of " << ::testing::PrintToString(offered);
  if (*taken == number) EXPECT_EQ(after_pick, Rows{});
  for (const std::string& row : after_pick) EXPECT_EQ(row.rfind(number, 0), 0u) << row << " after " << number;
  EXPECT_EQ(name, name_before);
  EXPECT_EQ(after_beside, Rows{});
  EXPECT_EQ(focused, "Rufnummer:");
  EXPECT_EQ(ipei, ipei_before);
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

// The digits a row of a call-number list gives its field: a number whole, a range ("20*") its
// digits.
std::string digits_of(const std::string& row) { return row.substr(0, row.find_first_not_of("0123456789")); }

std::string value_of(const ModalWindow& d, const std::string& field) {
  for (const ModalWindow::Field& f : d.fields())
    if (f.name == field) return f.value;
  return "(none)";
}

// A key pressed in a call-number field with its list open, and what the list and the field show
// then: the row chosen ("" none) and the field's text.
struct ListStep {
  std::string key, chosen, field;
};

// Presses each key of `keys` in the focused field and notes what follows.
std::vector<ListStep> walk(ModalWindow& d, const std::string& field, const Rows& keys) {
  std::vector<ListStep> seen;
  for (const std::string& key : keys) {
    EXPECT_TRUE(d.press_key(key)) << key;
    seen.push_back({key, d.open_list_choice(), value_of(d, field)});
  }
  return seen;
}

// What walk() is to see for those keys over a list of `rows`, starting with no row chosen and
// the field showing `typed`: Down and Up move one row (wrapping), Page Up and Page Down a page
// of at most eight rows, Home and End go to the first and last row once a row is chosen (before,
// they are the caret's: nothing changes); each chosen row's digits stand in the field.
std::vector<ListStep> expected_walk(const Rows& rows, const std::string& typed, const Rows& keys) {
  const int n = static_cast<int>(rows.size()), page = std::min(n, 8);
  int at = -1;
  std::vector<ListStep> out;
  for (const std::string& key : keys) {
    if (key == "Down") at = at + 1 >= n ? 0 : at + 1;
    if (key == "Up") at = at - 1 < 0 ? n - 1 : at - 1;
    if (key == "PageDown") at = std::min(at + page, n - 1);
    if (key == "PageUp") at = std::max(at - page, 0);
    if (key == "Home" && at >= 0) at = 0;
    if (key == "End" && at >= 0) at = n - 1;
    out.push_back({key, at < 0 ? "" : rows[static_cast<size_t>(at)], at < 0 ? typed : digits_of(rows[static_cast<size_t>(at)])});
  }
  return out;
}

void PrintTo(const ListStep& s, std::ostream* os) { *os << s.key << " -> [" << s.chosen << "] " << s.field; }
bool operator==(const ListStep& a, const ListStep& b) { return a.key == b.key && a.chosen == b.chosen && a.field == b.field; }

// The handset wizard on the page with the call number and the IPEI.
void to_handset_number_page(ModalWindow& d) {
  for (int i = 0; i < 3 && d.open(); ++i) {
    const auto fields = d.fields();
    if (std::any_of(fields.begin(), fields.end(), [](const ModalWindow::Field& f) { return f.name == "IPEI:"; })) return;
    ASSERT_TRUE(d.press_sheet("next"));
  }
  FAIL() << "no page of the handset wizard asks for the IPEI";
}

// The handset wizard's list of free call numbers by keys alone, as a drop-down list: Home before
// any row is chosen stays in the field, Up from the field enters the list at its last row, Down
// then wraps to the first, Up, Down, Page Up, Page Down, Home and End move, each row's digits
// shown in the field; Escape closes the list and gives the field back what was typed, the
// wizard still open on its page. Enter on a row takes it as a click does (a number whole and the
// list closed, a range's digits and then its numbers), neither pressing Next nor leaving the page.
TEST_F(DesktopInputTest, TheCallNumbersListIsWalkedByKeysAsADropDownList) {
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
  for (const char* step : {"Offline system", "DECT", "Mobilteile"}) ASSERT_TRUE(w.double_click_list_row(step)) << step;
  const Rows keys = {"Home", "Up", "Down", "Down", "Up", "End", "Home", "PageDown", "PageUp", "End", "PageUp", "Home"};
  Rows offered;
  std::vector<ListStep> walked, wanted;
  std::string after_escape, focused_after_escape;
  Rows list_after_escape;
  struct Taken {
    std::string row, field, focused;
    Rows list;
    bool on_page = false;
  };
  std::vector<Taken> taken;
  w.handle_modal([&](ModalWindow& d) {
    to_handset_number_page(d);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(d.type_field("Rufnummer:", "2"));
    offered = d.open_list();
    ASSERT_GT(offered.size(), 1u) << ::testing::PrintToString(offered);
    walked = walk(d, "Rufnummer:", keys);
    wanted = expected_walk(offered, "2", keys);
    d.press_key("Escape");
    list_after_escape = d.open_list();
    after_escape = value_of(d, "Rufnummer:");
    focused_after_escape = d.focused_field();
    // Enter on the first number and on the first range the list offers.
    for (const bool range : {false, true}) {
      const auto row = std::find_if(offered.begin(), offered.end(), [&](const std::string& r) {
        return (digits_of(r) != r) == range;
      });
      if (row == offered.end()) continue;
      for (int i = 0; i < 4 && !value_of(d, "Rufnummer:").empty(); ++i) d.press_key("Backspace");
      d.type_keys("2");
      ASSERT_EQ(d.open_list(), offered);
      for (auto i = offered.begin(); i <= row; ++i) d.press_key("Down");
      d.press_key("Return");
      Taken t{*row, value_of(d, "Rufnummer:"), d.focused_field(), d.open_list()};
      t.on_page = d.open() && value_of(d, "IPEI:") != "(none)";
      taken.push_back(t);
      if (!d.open()) return;
      if (!t.list.empty()) d.press_key("Escape");
    }
    d.press_sheet("cancel");
  });
  ASSERT_TRUE(w.context_menu("", "Neu..."));
  EXPECT_EQ(walked, wanted) << "offered " << ::testing::PrintToString(offered);
  EXPECT_EQ(list_after_escape, Rows{});
  EXPECT_EQ(after_escape, "2") << "Escape did not give the field back what was typed";
  EXPECT_EQ(focused_after_escape, "Rufnummer:");
  ASSERT_FALSE(taken.empty());
  for (const Taken& t : taken) {
    SCOPED_TRACE(t.row);
    EXPECT_TRUE(t.on_page) << "Enter left the page or the wizard";
    EXPECT_EQ(t.focused, "Rufnummer:");
    EXPECT_EQ(t.field, digits_of(t.row));
    if (t.row == t.field) {
      EXPECT_EQ(t.list, Rows{}) << "a number taken leaves the list open";
    } else {
      EXPECT_FALSE(t.list.empty()) << "a range taken shows none of its numbers";
      for (const std::string& r : t.list) EXPECT_EQ(r.rfind(t.field, 0), 0u) << r << " after " << t.field;
    }
  }
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

// The access-code dialog's free codes by keys: Down enters the list at its first row and shows
// its code in the field, Escape gives back what was typed and leaves the dialog open; Down, Down
// and Enter take the second code as a click does, the dialog still open (Enter pressed no OK).
TEST_F(DesktopInputTest, TheFreeCodesListIsWalkedByKeysAndEnterTakesACode) {
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
  open_trunk_groups_after_a_new_group(w);
  if (HasFatalFailure()) return;
  Rows offered, after_escape_list, after_enter_list;
  std::string first_field, after_escape, after_enter;
  bool open_after_escape = false, open_after_enter = false;
  in_access_code_dialog(w, [&](ModalWindow& d) {
    ASSERT_TRUE(d.type_field("Kennzahl", "7"));
    offered = d.open_list();
    d.press_key("Down");
    first_field = value_of(d, "Kennzahl");
    d.press_key("Escape");
    after_escape = value_of(d, "Kennzahl");
    after_escape_list = d.open_list();
    open_after_escape = d.open();
    d.press_key("Backspace");
    d.type_keys("7");
    d.press_key("Down");
    d.press_key("Down");
    d.press_key("Return");
    after_enter = value_of(d, "Kennzahl");
    after_enter_list = d.open_list();
    open_after_enter = d.open();
  });
  if (HasFatalFailure()) return;
  ASSERT_GT(offered.size(), 1u) << ::testing::PrintToString(offered);
  EXPECT_EQ(first_field, digits_of(offered[0]));
  EXPECT_EQ(after_escape, "7") << "Escape did not give the field back what was typed";
  EXPECT_EQ(after_escape_list, Rows{});
  EXPECT_TRUE(open_after_escape);
  EXPECT_EQ(after_enter, digits_of(offered[1]));
  if (digits_of(offered[1]) == offered[1]) EXPECT_EQ(after_enter_list, Rows{});
  EXPECT_TRUE(open_after_enter) << "Enter in the list closed the dialog";
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

// The call numbers of the terminals on module `slot` of frame 1 (0: on every module), of type
// `type` alone unless it is 0, read in a session of our own.
Rows terminals_on(const std::string& database, unsigned slot, unsigned type) {
  Rows out;
  zlt::testing::in_offline_session<telvo::ITelvo8>(database, [&](telvo::ITelvo8* server) {
    vs_rainfo2list_t* frames = nullptr;
    ASSERT_EQ(server->rainfo2list_get(&frames), platform::com::S_OK);
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_rainfo2list_t> frames_guard(frames);
    vs_bginfo3list_t* modules = nullptr;
    ASSERT_EQ(server->bginfo3list_get(frames->vs_rainfo2list_t_val[0].raid, &modules), platform::com::S_OK);
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_bginfo3list_t> modules_guard(modules);
    for (u_int i = 0; i < modules->vs_bginfo3list_t_len; ++i) {
      if (slot != 0 && modules->vs_bginfo3list_t_val[i].ebplnr != slot) continue;
      for (unsigned port = 0; port < 300; ++port) {
        vs_eginfo2list_t* list = nullptr;
        if (server->eginfo2list_get(modules->vs_bginfo3list_t_val[i].bgid, port, &list) != platform::com::S_OK) continue;
        Ferovan::CAutoCoTaskMemFreeVarArray<vs_eginfo2list_t> list_guard(list);
        for (u_int j = 0; list && j < list->vs_eginfo2list_t_len; ++j) {
          const vs_eginfo2_t& e = list->vs_eginfo2list_t_val[j];
          if (type == 0 || static_cast<unsigned>(e.egtyp) == type) out.push_back(std::string(e.rnr.tlnrnr, strnlen(e.rnr.tlnrnr, sizeof e.rnr.tlnrnr)));
        }
      }
    }
  });
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// How a call number comes into its field before OK: typed (the list left open), typed and the
// list closed by Escape, or typed and its own row picked with Down and Return.
enum class Entry { Typed,
                   TypedEscape,
                   Picked };

// Enters `number` into the call-number field `field` as `how` says.
void enter_number(ModalWindow& d, const std::string& field, const std::string& number, Entry how) {
  ASSERT_TRUE(d.type_field(field, number)) << ::testing::PrintToString(d.fields());
  if (how == Entry::TypedEscape) {
    ASSERT_FALSE(d.open_list().empty()) << "no list to close";
    d.press_key("Escape");
  } else if (how == Entry::Picked) {
    ASSERT_EQ(d.open_list().empty() ? "" : d.open_list().front(), number);
    d.press_key("Down");
    d.press_key("Return");
  }
  if (how != Entry::Typed) EXPECT_EQ(d.open_list(), Rows{});
  EXPECT_EQ(value_of(d, field), number);
}

// The free numbers of the list a call-number field offers for `digit`: its rows that are
// numbers free as they stand ("15*", a free 15 that further digits may follow, gives 15).
Rows free_numbers_offered(ModalWindow& d, const std::string& field, const std::string& digit) {
  Rows out;
  if (!d.type_field(field, digit)) return out;
  for (const std::string& row : d.open_list())
    if (row.size() > 1 && row.back() == '*') out.push_back(row.substr(0, row.size() - 1));
  d.press_key("Escape");
  return out;
}

// The access codes of every trunk group, read in a session of our own.
Rows access_codes_in(const std::string& database) {
  Rows out;
  zlt::testing::in_offline_session<telvo::ITelvo10>(database, [&](telvo::ITelvo10* server) {
    vs_xltgidlist_t none{};
    vs_bndlidlist_t* groups = nullptr;
    ASSERT_EQ(server->bndlidlist_get_valid(&none, &groups), platform::com::S_OK);
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_bndlidlist_t> groups_guard(groups);
    for (u_int i = 0; groups && i < groups->vs_bndlidlist_t_len; ++i) {
      vs_belkzinfolist_t* codes = nullptr;
      ASSERT_EQ(server->belkzinfolist_get(groups->vs_bndlidlist_t_val[i], &codes), platform::com::S_OK);
      Ferovan::CAutoCoTaskMemFreeVarArray<vs_belkzinfolist_t> codes_guard(codes);
      for (u_int j = 0; codes && j < codes->vs_belkzinfolist_t_len; ++j) {
        const vs_tlnrnr_t& c = codes->vs_belkzinfolist_t_val[j].belkz;
        out.push_back(std::string(c.tlnrnr, strnlen(c.tlnrnr, sizeof c.tlnrnr)));
      }
    }
  });
  return out;
}

// An IPEI: `digits` (twelve) and the check character they give.
std::string ipei_of(const std::string& digits) {
  unsigned sum = 0;
  for (size_t i = 0; i < digits.size(); ++i) sum += static_cast<unsigned>(i + 1) * static_cast<unsigned>(digits[i] - '0');
  return digits + (sum % 11 == 10 ? '*' : static_cast<char>('0' + sum % 11));
}

// A window that makes an object with a call number: the way to it in the desktop window (`open`,
// once), how it is put up and ended (`in_window` runs the body in it), its call-number field, the
// first digit of the free numbers it offers, the rest a person fills in for the `n`th object, the
// button that takes the number, and the numbers of what it made, as a second program reads them.
struct NumberWindow {
  const char* what;
  std::function<void(WindowDriver&)> open;
  std::function<void(WindowDriver&, const std::function<void(ModalWindow&)>&)> in_window;
  std::string field, digit;
  std::function<void(ModalWindow&, int n)> fill;
  std::string button;
  std::function<Rows()> made;
};

// The call-number fields of the windows that make an object with a number: a free number typed,
// typed with its list closed by Escape, or picked from the list is taken alike by the button that
// makes the object (the made object is read back); the number one of them took, typed again,
// leaves that button disabled.
TEST_F(DesktopInputTest, AFreeNumberTypedIsTakenAsTheSamePickedAndOneInUseDisablesTheButton) {
  const std::string db = database();
  const NumberWindow windows[] = {
      {"the new IP terminal of the controller's software-subscriber port",
       [](WindowDriver& w) {
         for (const char* step : {"Offline system", "Hardware", "Rahmen 1"})
           ASSERT_TRUE(w.double_click_list_row(step)) << step;
         const Rows slots = w.list_rows();
         const auto m17 =
             std::find_if(slots.begin(), slots.end(), [](const std::string& r) { return r.rfind("M17", 0) == 0; });
         ASSERT_NE(m17, slots.end()) << ::testing::PrintToString(slots);
         ASSERT_TRUE(w.double_click_list_row(*m17));
       },
       [](WindowDriver& w, const std::function<void(ModalWindow&)>& body) {
         w.handle_modal([&](ModalWindow& d) {
           body(d);
           if (d.open()) d.press("Abbrechen");
         });
         ASSERT_TRUE(w.context_menu("Anschluss 250 (Software-Teilnehmer)", "Neu > Endgerät > IP VudAre"))
             << ::testing::PrintToString(w.last_menu());
       },
       "Rufnummer:", "1",
       [](ModalWindow& d, int n) { ASSERT_TRUE(d.type_field("MAC-Adresse:", "02:00:00:00:01:0" + std::to_string(n))); },
       "OK", [&db] { return terminals_on(db, 17, VS_EGTYP_KEYTEL_IP); }},
      {"the handset wizard's page of call number and IPEI",
       [](WindowDriver& w) {
         for (const char* step : {"Offline system", "DECT", "Mobilteile"}) ASSERT_TRUE(w.double_click_list_row(step)) << step;
       },
       [](WindowDriver& w, const std::function<void(ModalWindow&)>& body) {
         w.handle_modal([&](ModalWindow& d) {
           to_handset_number_page(d);
           if (::testing::Test::HasFatalFailure()) return;
           body(d);
           if (d.open()) d.press_sheet("cancel");
         });
         ASSERT_TRUE(w.context_menu("", "Neu..."));
       },
       "Rufnummer:", "2",
       [](ModalWindow& d, int n) { ASSERT_TRUE(d.type_field("IPEI:", ipei_of("12000000006" + std::to_string(n)))); },
       "Einrichten", [&db] { return terminals_on(db, 0, 0); }},
      {"the access-code dialog of a trunk group's sheet",
       [](WindowDriver& w) { open_trunk_groups_after_a_new_group(w); },
       [](WindowDriver& w, const std::function<void(ModalWindow&)>& body) { in_access_code_dialog(w, body, "ok"); },
       "Kennzahl", "7", [](ModalWindow&, int) {}, "OK", [&db] { return access_codes_in(db); }},
      {"the access-code dialog of a Q.SIG-IP connection's sheet",
       [](WindowDriver& w) {
         for (const char* step : {"Offline system", "Extern", "Q.SIG-IP"}) ASSERT_TRUE(w.double_click_list_row(step)) << step;
         w.handle_modal([](ModalWindow& m) {
           ASSERT_TRUE(next_to_finish(m));
           EXPECT_TRUE(m.press_sheet("finish"));
         });
         ASSERT_TRUE(w.context_menu("", "Neu..."));
         ASSERT_EQ(w.list_rows().size(), 1u) << ::testing::PrintToString(w.list_rows());
       },
       [](WindowDriver& w, const std::function<void(ModalWindow&)>& body) {
         w.handle_modal([&](ModalWindow& sheet) {
           ASSERT_EQ(sheet.pages().size(), 4u);
           ASSERT_TRUE(sheet.select_page(3));
           w.handle_modal([&](ModalWindow& d) {
             body(d);
             if (d.open()) d.press("Abbrechen");
           });
           ASSERT_TRUE(sheet.press("Hinzufügen"));
           sheet.press_sheet("ok");
         });
         ASSERT_TRUE(w.click_list_row(w.list_rows().front()));
         w.press_key("Alt+Return");
       },
       "Zugangskennzahl:", "7", [](ModalWindow&, int) {}, "OK", [&db] { return access_codes_in(db); }},
  };
  for (const NumberWindow& win : windows) {
    SCOPED_TRACE(win.what);
    zlt::testing::RootWindow root;
    WindowDriver& w = root.window;
    win.open(w);
    if (HasFatalFailure()) return;
    // Free numbers other than the one proposed (which passes as proposed): the last offered.
    Rows free;
    win.in_window(w, [&](ModalWindow& d) {
      const std::string proposed = value_of(d, win.field);
      for (const std::string& n : free_numbers_offered(d, win.field, win.digit))
        if (!proposed.starts_with(n) && !n.starts_with(proposed)) free.insert(free.begin(), n);
    });
    ASSERT_GE(free.size(), 3u) << ::testing::PrintToString(free);

    struct Case {
      const char* what;
      Entry how;
      std::string number;
    } const cases[] = {
        {"typed", Entry::Typed, free[0]},
        {"typed, the list closed by Escape", Entry::TypedEscape, free[1]},
        {"picked from the list", Entry::Picked, free[2]},
    };
    int n = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      bool enabled = false;
      win.in_window(w, [&](ModalWindow& d) {
        enter_number(d, win.field, c.number, c.how);
        win.fill(d, ++n);
        enabled = d.button_enabled(win.button);
        d.press(win.button);
      });
      if (HasFatalFailure()) return;
      EXPECT_TRUE(enabled);
      const Rows made = win.made();
      EXPECT_NE(std::find(made.begin(), made.end(), c.number), made.end())
          << c.number << " is none of " << ::testing::PrintToString(made);
      EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
    }

    // The number the first object took, typed again: the button is not offered for what the
    // field holds.
    const std::string in_use = cases[0].number;
    std::string held;
    bool enabled = true;
    win.in_window(w, [&](ModalWindow& d) {
      ASSERT_TRUE(d.type_field(win.field, in_use));
      win.fill(d, ++n);
      held = value_of(d, win.field);
      enabled = d.button_enabled(win.button);
    });
    EXPECT_FALSE(enabled) << in_use << " typed, the field holds " << held;
    EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
  }
}

// The members of every ring group, by their numbers, read in a session of our own.
Rows ring_group_members_in(const std::string& database) {
  Rows out;
  zlt::testing::in_offline_session<telvo::ITelvo8>(database, [&](telvo::ITelvo8* server) {
    for (int kind = VS_SASTYP_TLN; kind <= VS_SASTYP_MFREI; ++kind) {
      vs_sasidlist_t* ids = nullptr;
      if (server->sasidlist_get(static_cast<vs_sastyp_t>(kind), &ids) != platform::com::S_OK) continue;
      Ferovan::CAutoCoTaskMemFreeVarArray<vs_sasidlist_t> ids_guard(ids);
      for (u_int i = 0; ids && i < ids->vs_sasidlist_t_len; ++i) {
        vs_sastlninfolist_t* members = nullptr;
        ASSERT_EQ(server->sastlninfolist_get(ids->vs_sasidlist_t_val[i], &members), platform::com::S_OK);
        Ferovan::CAutoCoTaskMemFreeVarArray<vs_sastlninfolist_t> members_guard(members);
        for (u_int j = 0; members && j < members->vs_sastlninfolist_t_len; ++j) {
          const vs_tlnrnr_t& n = members->vs_sastlninfolist_t_val[j].tlnrnr;
          out.push_back(std::string(n.tlnrnr, strnlen(n.tlnrnr, sizeof n.tlnrnr)));
        }
      }
    }
  });
  std::sort(out.begin(), out.end());
  return out;
}

// The ring group's member dialog takes a subscriber's number typed, typed with its list closed
// by Escape, and picked from the list alike: the new group holds the three (a second program
// reads them back).
TEST_F(DesktopInputTest, TheRingGroupsMemberDialogTakesANumberTypedAsPicked) {
  Rows subscribers;
  for (int i = 0; i < 3; ++i) subscribers.push_back(make_subscriber(database()));
  ASSERT_EQ(subscribers.size(), 3u);
  for (const std::string& n : subscribers) ASSERT_FALSE(n.empty());
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
  for (const char* step : {"Offline system", "Gruppen", "Parallelruf-Sammelanschluss"})
    ASSERT_TRUE(w.double_click_list_row(step)) << step << ": " << ::testing::PrintToString(w.list_rows());
  const Entry ways[] = {Entry::Typed, Entry::TypedEscape, Entry::Picked};
  Rows listed, said;
  w.handle_modal([&](ModalWindow& sheet) {
    if (value_of(sheet, "Rufnummer des Sammelanschlusses").empty()) {
      const Rows free = free_numbers_offered(sheet, "Rufnummer des Sammelanschlusses", "3");
      ASSERT_FALSE(free.empty());
      ASSERT_TRUE(sheet.type_field("Rufnummer des Sammelanschlusses", free.back()));
    }
    for (size_t i = 0; i < 3; ++i) {
      w.handle_modal([&](ModalWindow& d) {
        enter_number(d, "Teilnehmernummer:", subscribers[i], ways[i]);
        d.press("OK");
        if (d.open()) {
          said.push_back(subscribers[i]);
          d.press("Abbrechen");
        }
      });
      ASSERT_TRUE(sheet.press("Hinzufügen"));
    }
    listed = sheet.list_rows();
    sheet.press_sheet("ok");
  });
  ASSERT_TRUE(w.context_menu("", "Neuer Sammelanschluss...")) << ::testing::PrintToString(w.last_menu());
  EXPECT_EQ(said, Rows{}) << "refused";
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
  Rows wanted = subscribers;
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(ring_group_members_in(database()), wanted) << "listed " << ::testing::PrintToString(listed);
}

// The trunk line (seizure code) of every VPN destination, read in a session of our own.
Rows vpn_trunk_lines_in(const std::string& database) {
  Rows out;
  zlt::testing::in_offline_session<telvo::ITelvo8>(database, [&](telvo::ITelvo8* server) {
    vs_vpnzielinfolist_t* list = nullptr;
    ASSERT_EQ(server->vpnzielinfolist_get(&list), platform::com::S_OK);
    Ferovan::CAutoCoTaskMemFreeVarArray<vs_vpnzielinfolist_t> guard(list);
    for (u_int i = 0; list && i < list->vs_vpnzielinfolist_t_len; ++i) {
      const vs_tlnrnr_t& b = list->vs_vpnzielinfolist_t_val[i].belegung;
      out.push_back(std::string(b.tlnrnr, strnlen(b.tlnrnr, sizeof b.tlnrnr)));
    }
  });
  return out;
}

// A new VPN destination's trunk line takes a trunk group's seizure code typed, typed with its
// list closed by Escape, and picked from the list alike: each destination is made with it (a
// second program reads them back).
TEST_F(DesktopInputTest, TheVpnDestinationsTrunkLineTakesASeizureCodeTypedAsPicked) {
  const size_t before = vpn_trunk_lines_in(database()).size();
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
  for (const char* step : {"Offline system", "Extern", "Virtuelle Vernetzung"})
    ASSERT_TRUE(w.double_click_list_row(step)) << step << ": " << ::testing::PrintToString(w.list_rows());
  const std::pair<Entry, const char*> ways[] = {
      {Entry::Typed, "typed"}, {Entry::TypedEscape, "typed, the list closed by Escape"}, {Entry::Picked, "picked"}};
  int id = 20;
  for (const auto& way : ways) {
    SCOPED_TRACE(way.second);
    const Entry how = way.first;
    bool closed = false;
    w.handle_modal([&](ModalWindow& sheet) {
      ASSERT_TRUE(sheet.type_field("VPN-ID:", std::to_string(++id)));
      ASSERT_TRUE(sheet.type_field("Rufnummer:", "4711"));
      enter_number(sheet, "Amtsbelegung:", "0", how);
      sheet.press_sheet("ok");
      closed = !sheet.open();
    });
    ASSERT_TRUE(w.context_menu("", "Neu...")) << ::testing::PrintToString(w.last_menu());
    EXPECT_TRUE(closed) << "OK did not take the trunk line";
    EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
  }
  const Rows lines = vpn_trunk_lines_in(database());
  ASSERT_EQ(lines.size(), before + 3) << ::testing::PrintToString(lines);
  EXPECT_EQ(Rows(lines.end() - 3, lines.end()), Rows(3, "0"));
}

// The central charge page's pulse times: 10 or 7 seconds typed are shown as 30 (what is
// stored) as soon as the field is left, by Tab or by a click into the other time; OK stores 30.
TEST_F(DesktopInputTest, APulseTimeBelowThirtySecondsShowsThirtyWhenItsFieldIsLeft) {
  zlt::testing::in_offline_session<telvo::ITelvo10>(database(), [](telvo::ITelvo10* server) {
    vs_geballg2_t* record = nullptr;
    ASSERT_EQ(server->geballg2_get(&record), platform::com::S_OK);
    vs_geballg2_t recording = *record;
    platform::com::CoTaskMemFree(record);
    recording.gebtyp = static_cast<vs_gebtyp_t>(4);  // call data recording: the pulse times count
    vs_bool_t* ok = nullptr;
    ASSERT_EQ(server->geballg2_set(&recording, &ok), platform::com::S_OK);
    platform::com::CoTaskMemFree(ok);
  });
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
  ASSERT_TRUE(w.double_click_list_row("Offline system"));
  ASSERT_TRUE(w.double_click_list_row("Verbindungsdaten")) << ::testing::PrintToString(w.list_rows());
  ASSERT_TRUE(w.double_click_list_row("Gesprächsdatenerfassung")) << ::testing::PrintToString(w.list_rows());
  const std::string outgoing = "Zeit pro Gebührenimpuls gehend:", incoming = "Zeit pro Gebührenimpuls kommend:";
  auto shown = [](const ModalWindow& m, const std::string& name) {
    for (const ModalWindow::Field& f : m.fields())
      if (f.name == name) return f.value;
    return "(no field " + name + ")";
  };
  std::string after_tab, after_click;
  w.handle_modal([&](ModalWindow& m) {
    ASSERT_TRUE(m.type_field(outgoing, "10")) << ::testing::PrintToString(m.fields().size());
    ASSERT_TRUE(m.press_key("Tab"));
    after_tab = shown(m, outgoing);
    ASSERT_TRUE(m.type_field(incoming, "7"));
    ASSERT_TRUE(m.click_field(outgoing));
    after_click = shown(m, incoming);
    m.press_sheet("ok");
  });
  ASSERT_TRUE(w.context_menu("Ausdruck ab:", "Eigenschaften"))
      << ::testing::PrintToString(w.list_rows()) << ::testing::PrintToString(w.last_menu());
  EXPECT_EQ(after_tab, "30");
  EXPECT_EQ(after_click, "30");
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
  zlt::testing::in_offline_session<telvo::ITelvo10>(database(), [](telvo::ITelvo10* server) {
    vs_gebzentral2_t* record = nullptr;
    ASSERT_EQ(server->gebzentral2_get(&record), platform::com::S_OK);
    EXPECT_EQ(record->intervallgeh, 30u);
    EXPECT_EQ(record->intervallkom, 30u);
    platform::com::CoTaskMemFree(record);
  });
}

// In the catalogue, on a system and on a folder, the keys do what the row's menu does: Alt+Enter
// opens its properties and Delete asks before it removes (answered No: nothing goes), also
// after a rename was begun and cancelled.
TEST_F(DesktopInputTest, TheCataloguesKeysRunTheRowsOwnCommands) {
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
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
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;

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


// Whether the numbers that end the texts of `texts` rise (or, with `down`, fall) between
// neighbours that share what stands before the number: "Anschluss 2" before "Anschluss 10".
bool numbers_in_order(const Rows& texts, bool down) {
  auto split = [](const std::string& t) -> std::optional<std::pair<std::string, long>> {
    size_t at = t.size();
    while (at > 0 && std::isdigit(static_cast<unsigned char>(t[at - 1]))) --at;
    if (at == t.size() || t.size() - at > 9) return std::nullopt;
    return std::pair{t.substr(0, at), std::stol(t.substr(at))};
  };
  for (size_t i = 1; i < texts.size(); ++i) {
    const auto a = split(texts[i - 1]), b = split(texts[i]);
    if (a && b && a->first == b->first && (down ? a->second < b->second : a->second > b->second)) return false;
  }
  return true;
}

// Steps into the folders of `path` from the catalogue.
void open_path(WindowDriver& w, const Rows& path) {
  for (const std::string& name : path) ASSERT_TRUE(w.double_click_list_row(name)) << name << " in " << ::testing::PrintToString(w.list_rows());
}

// A click on a column's header sorts the folder by it, with the mark on that header: again on
// the same header the other way, numbers by their value; F5 keeps the order and the mark. The
// catalogue and a system's folder have no sort header: a click there changes nothing.
TEST_F(DesktopInputTest, HeaderClicksSortEachColumnBothWaysAndARefreshKeepsTheOrder) {
  const struct {
    Rows path;
    bool sorts;
  } folders[] = {{{}, false},
                 {{"Offline system"}, false},
                 {{"Offline system", "Hardware", "Rahmen 1"}, true},
                 {{"Offline system", "Hardware", "Rahmen 1", "M4"}, true},
                 {{"Offline system", "Rufnummernplan"}, true}};
  for (const auto& folder : folders) {
    SCOPED_TRACE(::testing::PrintToString(folder.path));
    zlt::testing::RootWindow root;
    WindowDriver& w = root.window;
    open_path(w, folder.path);
    if (HasFatalFailure()) return;
    ASSERT_FALSE(w.list_rows().empty());
    Rows headers;
    w.list_row_cells(w.list_rows().front(), &headers);
    ASSERT_FALSE(headers.empty());
    EXPECT_EQ(w.sort_mark(), "") << "the first order has no mark";
    EXPECT_EQ(w.header_clickable(), folder.sorts);
    for (int c = 0; c < static_cast<int>(headers.size()); ++c) {
      SCOPED_TRACE(headers[static_cast<size_t>(c)]);
      const Rows before = w.list_column(c);
      ASSERT_TRUE(w.click_header(c));
      if (!folder.sorts) {
        EXPECT_EQ(w.sort_mark(), "");
        EXPECT_EQ(w.list_column(c), before);
        continue;
      }
      // The rows come sorted by the first column: a first click there turns them round.
      const bool first_down = c == 0;
      EXPECT_EQ(w.sort_mark(), std::to_string(c) + (first_down ? " down" : " up"));
      const Rows once = w.list_column(c);
      ASSERT_TRUE(w.click_header(c));
      EXPECT_EQ(w.sort_mark(), std::to_string(c) + (first_down ? " up" : " down"));
      const Rows twice = w.list_column(c);
      EXPECT_EQ(twice, Rows(once.rbegin(), once.rend()));
      EXPECT_TRUE(numbers_in_order(first_down ? twice : once, false)) << ::testing::PrintToString(first_down ? twice : once);
    }
    // F5 keeps the order of the column sorted last (rows equal in it may change places).
    const int last = static_cast<int>(headers.size()) - 1;
    const Rows order = w.list_column(last);
    const std::string mark = w.sort_mark();
    w.press_key("F5");
    EXPECT_EQ(w.list_column(last), order);
    EXPECT_EQ(w.sort_mark(), mark);
    EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
  }
}

// With a row selected, a right click on the empty part of the list selects nothing and opens
// the folder's own menu (with Neu); Delete and Properties on the toolbar follow the selection.
TEST_F(DesktopInputTest, ARightClickBelowASelectedRowIsTheFoldersMenuAndTheToolbarFollows) {
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
  EXPECT_FALSE(w.toolbar_enabled("Löschen"));
  EXPECT_FALSE(w.toolbar_enabled("Eigenschaften"));
  ASSERT_TRUE(w.click_list_row("Offline system"));
  EXPECT_TRUE(w.toolbar_enabled("Löschen"));
  EXPECT_TRUE(w.toolbar_enabled("Eigenschaften"));
  const Rows menu = w.menu_of("");
  EXPECT_NE(std::find(menu.begin(), menu.end(), "Neu"), menu.end()) << ::testing::PrintToString(menu);
  EXPECT_TRUE(w.selected_rows().empty()) << ::testing::PrintToString(w.selected_rows());
  EXPECT_FALSE(w.toolbar_enabled("Löschen"));
  EXPECT_FALSE(w.toolbar_enabled("Eigenschaften"));
  // A port's menu has no Eigenschaften: its button is grey, and Alt+Enter opens nothing.
  open_module(w);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(w.click_list_row("Anschluss 1"));
  const Rows port_menu = w.menu_of("Anschluss 1");
  ASSERT_EQ(std::find(port_menu.begin(), port_menu.end(), "Eigenschaften"), port_menu.end());
  EXPECT_FALSE(w.toolbar_enabled("Eigenschaften"));
  const size_t seen = w.modals().size();
  w.press_key("Alt+Return");
  EXPECT_EQ(w.modals().size(), seen) << ::testing::PrintToString(w.modals());
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

// A tree row answers as its row in the list does: the same menu, and in the tree the menu key,
// Alt+Enter, Delete and F2 on the folder shown, which the tree shows selected.
TEST_F(DesktopInputTest, TheTreesRowsAnswerAsTheirRowsInTheList) {
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
  const Rows in_list = w.menu_of("Offline system");
  ASSERT_FALSE(in_list.empty());
  ASSERT_TRUE(w.double_click_list_row("Offline system"));
  EXPECT_EQ(w.tree_current(), "Offline system");
  EXPECT_EQ(w.tree_menu_of("Offline system"), in_list);
  ASSERT_TRUE(w.double_click_list_row("Hardware"));
  EXPECT_EQ(w.tree_current(), "Hardware") << "the tree follows the folder shown";
  w.press_key("Backspace");
  EXPECT_EQ(w.tree_current(), "Offline system");
  struct Case {
    std::string key, answer, modal;
  };
  const Case cases[] = {
      {"Alt+Return", "Abbrechen", "Eigenschaften von Offline system"},
      {"Delete", "Nein", "Möchten Sie diese Anlage wirklich entfernen?"},
  };
  const std::string stored = catalogue();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const size_t seen = w.modals().size();
    w.answer_modal(c.answer);
    w.press_key(c.key, true);
    ASSERT_EQ(w.modals().size(), seen + 1) << ::testing::PrintToString(w.modals());
    EXPECT_NE(w.modals().back().find(c.modal), std::string::npos) << w.modals().back();
  }
  EXPECT_EQ(catalogue(), stored);
  w.answer_modal("Abbrechen");
  EXPECT_TRUE(w.menu_key("Eigenschaften", true)) << ::testing::PrintToString(w.last_menu());
  w.press_key("F2", true);
  ASSERT_EQ(w.label_editor_text(), "Offline system");
  ASSERT_TRUE(w.edit_label("Zentrale"));
  EXPECT_FALSE(w.label_editor_text());
  EXPECT_NE(catalogue().find("<name>Zentrale</name>"), std::string::npos) << catalogue();
  const Rows tree = w.tree_rows();
  EXPECT_NE(std::find_if(tree.begin(), tree.end(), [](const std::string& r) { return r.find("Zentrale") != std::string::npos; }),
            tree.end())
      << ::testing::PrintToString(tree);
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

// A window opened by keys from the list (a sheet, a question) gives the keys back to the list
// when it closes, in real X windows too, where nothing but the program makes the window active
// again: the menu key then opens the row's menu (Qt hands it to the active window's focus, and
// with no window active to nothing that has one), as Enter and F5 keep working.
TEST_F(DesktopInputTest, AWindowOpenedByKeysGivesTheKeysBackToTheListWhenItCloses) {
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
  // Under X the activation the program asks for arrives with the server's focus event, so the
  // keys' target is looked at until it is the list or a few seconds have passed.
  const auto keys_back_in_list = [&w] { return w.wait_until([&w] { return w.keys_go_to() == "list"; }, 5000); };
  ASSERT_TRUE(w.click_list_row("Offline system"));
  ASSERT_TRUE(keys_back_in_list()) << w.keys_go_to();
  struct Case {
    std::string key, answer;
  };
  const Case cases[] = {{"Alt+Return", "Abbrechen"}, {"Delete", "Nein"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const size_t seen = w.modals().size();
    w.answer_modal(c.answer);
    w.press_key(c.key);
    ASSERT_EQ(w.modals().size(), seen + 1) << ::testing::PrintToString(w.modals());
    EXPECT_TRUE(keys_back_in_list()) << w.keys_go_to();
    w.answer_modal("Abbrechen");
    EXPECT_TRUE(w.menu_key("Eigenschaften")) << ::testing::PrintToString(w.last_menu());
    EXPECT_EQ(w.modals().size(), seen + 2) << ::testing::PrintToString(w.modals());
  }
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

// Two teams of each kind selected in their folder (a click, then Ctrl and a click), Delete: the
// question names their count in a whole German sentence; Nein keeps both.
TEST_F(DesktopInputTest, TheQuestionBeforeDeletingTwoTeamsIsAWholeSentence) {
  struct Kind {
    const char* folder;
    vs_teamtyp_t type;
  };
  const Kind kinds[] = {{"Chef/Sekretär-Team", VS_TEAMTYP_CHEFSEK},
                        {"Makler-Team", VS_TEAMTYP_MAKLER},
                        {"Top-Team", VS_TEAMTYP_TOP},
                        {"Reihen-Team", VS_TEAMTYP_REIHE}};
  zlt::testing::in_offline_session<telvo::ITelvo8>(database(), [&](telvo::ITelvo8* server) {
    for (const Kind& k : kinds)
      for (int i = 0; i < 2; ++i) {
        vs_teaminfo_t in{};
        in.teamtyp = k.type;
        vs_teaminfo_t* made = nullptr;
        ASSERT_EQ(server->team_create(&in, &made), platform::com::S_OK) << k.folder;
        platform::com::CoTaskMemFree(made);
      }
  });
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
  open_path(w, {"Offline system", "Gruppen", "Teams"});
  if (HasFatalFailure()) return;
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.folder);
    ASSERT_TRUE(w.double_click_list_row(k.folder)) << ::testing::PrintToString(w.list_rows());
    const Rows teams = w.list_rows();
    ASSERT_EQ(teams.size(), 2u) << ::testing::PrintToString(teams);
    ASSERT_TRUE(w.click_list_row(teams[0]));
    ASSERT_TRUE(w.click_list_row(teams[1], "Ctrl"));
    const size_t seen = w.modals().size();
    w.answer_modal("Nein");
    w.press_key("Delete");
    ASSERT_EQ(w.modals().size(), seen + 1) << ::testing::PrintToString(w.modals());
    EXPECT_NE(w.modals().back().find("Sollen die 2 Teams wirklich gelöscht werden?"), std::string::npos)
        << w.modals().back();
    EXPECT_EQ(w.list_rows(), teams);
    w.press_key("Backspace");
  }
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

// The rows selected stay selected by their items: the new folder of New > Ordner (F2 renames
// it at once), a row through F5; every row is painted with its name at once after a refill and
// after going back; the status bar is the folder's own.
TEST_F(DesktopInputTest, TheSelectionOutlivesARefreshAndRowsArePaintedWithTheirNames) {
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
  const std::string catalogue_status = w.status();
  ASSERT_TRUE(w.context_menu("", "Neu > Ordner"));
  ASSERT_TRUE(w.edit_label("Filialen"));
  EXPECT_EQ(w.selected_rows(), Rows{"Filialen"});
  w.press_key("F2");
  EXPECT_EQ(w.label_editor_text(), "Filialen");
  ASSERT_TRUE(w.edit_label("Filialen", "Escape"));
  ASSERT_TRUE(w.click_list_row("Offline system"));
  w.press_key("F5");
  EXPECT_EQ(w.selected_rows(), Rows{"Offline system"});
  Rows names = w.list_rows();
  EXPECT_EQ(w.painted_names(), names);
  ASSERT_TRUE(w.double_click_list_row("Offline system"));
  const std::string system_status = w.status();
  EXPECT_NE(system_status, catalogue_status);
  w.press_key("Backspace");
  EXPECT_EQ(w.painted_names(), names);
  EXPECT_EQ(w.status(), catalogue_status);
  w.idle_tick();
  EXPECT_EQ(w.painted_names(), names);
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

// The keys always have a row to start from, the one the last step left: after Enter opens a
// folder its first row is current; after Backspace the folder one came from is the selected,
// current row, and Down goes on from it; after New on a row's menu the new row is.
TEST_F(DesktopInputTest, TheKeysGoOnFromTheRowTheLastStepLeft) {
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
  ASSERT_TRUE(w.click_list_row("Offline system"));
  w.press_key("Return");
  const Rows system = w.list_rows();
  ASSERT_GT(system.size(), 2u) << ::testing::PrintToString(system);
  EXPECT_EQ(w.current_row(), system.front());
  const auto hardware = std::find(system.begin(), system.end(), "Hardware");
  ASSERT_NE(hardware, system.end());
  ASSERT_TRUE(w.click_list_row("Hardware"));
  w.press_key("Return");
  ASSERT_NE(w.list_rows(), system);
  w.press_key("Backspace");
  ASSERT_EQ(w.list_rows(), system);
  EXPECT_EQ(w.selected_rows(), Rows{"Hardware"});
  EXPECT_EQ(w.current_row(), "Hardware");
  if (hardware + 1 != system.end()) {
    w.press_key("Down");
    EXPECT_EQ(w.current_row(), *(hardware + 1));
    EXPECT_EQ(w.selected_rows(), Rows{*(hardware + 1)});
  }

  // An analogue module's port: New makes a terminal on it, listed beside the ports.
  open_path(w, {"Hardware", "Rahmen 1", "M3"});
  if (HasFatalFailure()) return;
  const Rows ports = w.list_rows();
  ASSERT_TRUE(w.context_menu("Anschluss 1", "Neu > Endgerät > Analog")) << ::testing::PrintToString(w.last_menu());
  Rows added;
  for (const std::string& row : w.list_rows())
    if (std::find(ports.begin(), ports.end(), row) == ports.end()) added.push_back(row);
  ASSERT_EQ(added.size(), 1u) << ::testing::PrintToString(w.list_rows());
  EXPECT_EQ(w.selected_rows(), added);
  EXPECT_EQ(w.current_row(), added.front());
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

// The arrow keys pass a module's separator rows: the row they stop on always has a name.
TEST_F(DesktopInputTest, TheArrowKeysPassSeparatorRows) {
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
  open_module(w);
  if (HasFatalFailure()) return;
  const Rows rows = w.list_rows();
  ASSERT_TRUE(w.click_list_row(rows.front()));
  Rows visited{w.current_row()};
  for (size_t i = 1; i < rows.size(); ++i) {
    w.press_key("Down");
    visited.push_back(w.current_row());
  }
  for (size_t i = 1; i < rows.size(); ++i) w.press_key("Up");
  visited.push_back(w.current_row());
  EXPECT_EQ(std::count(visited.begin(), visited.end(), ""), 0) << ::testing::PrintToString(visited);
  EXPECT_EQ(visited.back(), rows.front());
}


// A full telephone book in the offline system (12,469 entries, as many as it holds): the window
// on it, left idle for three looks, takes no look at all (an offline system's logon is nobody
// else's) and draws nothing again, so that no row is read again.
TEST_F(DesktopInputTest, AnIdleOfflineTelephoneBookIsNeitherLookedAtNorDrawnAgain) {
  constexpr int kEntries = 12469;
  zlt::testing::in_release62_session(database(), [&](telvo::ITelvo15* t) {
    for (int i = 0; i < kEntries; ++i) {
      vs_tbeinfo_t e{};
      e.tbemask = 0x000E;
      e.tbetype = VS_TBETYPE_OTHER;
      const std::string name = "Eintrag " + std::to_string(100000 + i);
      const std::string number = "0" + std::to_string(7000000 + i);
      std::memcpy(e.tbename.tbename, name.data(), std::min(name.size(), sizeof e.tbename.tbename - 1));
      std::memcpy(e.tbedialnr.tbedialnr, number.data(), std::min(number.size(), sizeof e.tbedialnr.tbedialnr - 1));
      vs_bool_t* done = nullptr;
      ASSERT_EQ(t->tbeinfo_add(&e, &done), platform::com::S_OK) << i;
      platform::com::CoTaskMemFree(done);
    }
  });
  if (HasFatalFailure()) return;
  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
  ASSERT_TRUE(w.double_click_list_row("Offline system"));
  ASSERT_TRUE(w.double_click_list_row("Telefonbuch, Kurzwahl"));
  ASSERT_GE(w.list_rows().size(), static_cast<size_t>(kEntries));
  const int drawn = w.drawings(), looked = w.idle_looks();
  for (int i = 0; i < 3; ++i) w.idle_tick();
  EXPECT_EQ(w.idle_looks(), looked);
  EXPECT_EQ(w.drawings(), drawn);
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
}

}  // namespace
