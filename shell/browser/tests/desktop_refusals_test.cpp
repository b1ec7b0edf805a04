// Sheets whose OK cannot write, in the real window, German, on a new offline system of release
// 6.2 as scripts/run desktop sets it up: each refusal's box names the field and what it takes,
// the sheet stays with what was typed, and the focus is in that field; what the system holds is
// read back through a session of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "desktop_copy.h"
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
using platform::com::S_OK;
using platform::qtui::testing::ModalWindow;
using zlt::testing::WindowDriver;

class DesktopRefusalsTest : public ::testing::Test {
 protected:
  // The README's set-up runs once (it registers every module); each test starts from a copy.
  static void SetUpTestSuite() {
    zlt::testing::start_offscreen_application();
    made_.make("zlt-desktop-refusals-made");
  }
  static void TearDownTestSuite() { made_.remove(); }

  void SetUp() override { copy_.start(made_, "zlt-desktop-refusals", 6, 2); }
  void TearDown() override { copy_.stop(); }

  template <class I, class Body>
  void in_session(Body&& body) {
    zlt::testing::in_offline_session_of<I>(copy_.database(), 15, std::forward<Body>(body));
  }

  // The telephone book's external entry with speed-dial number `kw`, as the system holds it.
  std::optional<vs_tbeinfo_t> book_entry(const char* kw) {
    std::optional<vs_tbeinfo_t> out;
    in_session<telvo::ITelvo8>([&](telvo::ITelvo8* server) {
      vs_tbesearchbykw_arg_t q{};
      q.tbecount = 1;
      q.tbemask = 0x1020;
      q.tbezifbwgrp = static_cast<vs_ziffbewertgrp_t>(1);
      std::memcpy(q.tbekw.kw, kw, std::strlen(kw));
      vs_tbeinfolist_t* found = nullptr;
      if (server->tbesearchbykw(&q, &found) == S_OK && found && found->tbeinfolistcount == 1 &&
          std::strncmp(found->tbeinfo[0].tbekw.kw, kw, sizeof found->tbeinfo[0].tbekw.kw) == 0)
        out = found->tbeinfo[0];
      platform::com::CoTaskMemFree(found);
    });
    return out;
  }
  void add_book_entry(const char* kw, const char* number, const char* name) {
    in_session<telvo::ITelvo8>([&](telvo::ITelvo8* server) {
      vs_tbeinfo_t e{};
      e.tbemask = 0x2 | 0x4 | 0x8 | 0x20 | 0x40 | 0x80;
      e.tbetype = VS_TBETYPE_EXTERN;
      std::memcpy(e.tbename.tbename, name, std::strlen(name));
      std::memcpy(e.tbedialnr.tbedialnr, number, std::strlen(number));
      std::memcpy(e.tbekw.kw, kw, std::strlen(kw));
      std::memcpy(e.tbebelkz.tlnrnr, "0", 1);
      vs_bool_t* done = nullptr;
      ASSERT_EQ(server->tbeinfo_add(&e, &done), S_OK) << kw;
      platform::com::CoTaskMemFree(done);
    });
  }
  size_t vpn_destinations() {
    size_t n = 0;
    in_session<telvo::ITelvo8>([&](telvo::ITelvo8* server) {
      vs_vpnzielinfolist_t* list = nullptr;
      ASSERT_EQ(server->vpnzielinfolist_get(&list), S_OK);
      n = list ? list->vs_vpnzielinfolist_t_len : 0;
      if (list) platform::com::CoTaskMemFree(list->vs_vpnzielinfolist_t_val);
      platform::com::CoTaskMemFree(list);
    });
    return n;
  }

  static inline zlt::testing::SuiteDesktopHome made_;
  zlt::testing::GermanDesktopCopy copy_;
};

std::string value_of(ModalWindow& m, const std::string& name) {
  for (const auto& f : m.fields())
    if (f.name == name) return f.value;
  return "<none>";
}

// One refusal: where the sheet is opened, what is typed, the field the box must name and hold
// the focus, and words the box must hold.
struct Refusal {
  const char* name;
  std::vector<std::string> path;           // rows double-clicked from the root
  std::string open_row;                    // a row whose double click opens the sheet ("": New)
  std::function<void(ModalWindow&)> fill;  // the person's input
  const char* press;                       // the sheet button pressed: "ok" or "next"
  std::string field;                       // the field named and focused
  std::string kept_field, kept;            // a typed field and what it still holds
  std::vector<std::string> words;          // parts of the box
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class Refusals : public DesktopRefusalsTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, TheBoxNamesTheFieldTheSheetKeepsTheInputAndTheFocusIsThere) {
  const Refusal& r = GetParam();
  if (r.open_row == "Bert") {
    add_book_entry("7201", "0301111", "Anna");
    add_book_entry("7202", "0302222", "Bert");
  }
  const size_t destinations = vpn_destinations();
  zlt::testing::RootWindow root;
  WindowDriver& window = root.window;
  for (const std::string& step : r.path) ASSERT_TRUE(window.double_click_list_row(step)) << step << " in " << ::testing::PrintToString(window.list_rows());
  std::string box, focused, kept, after_ok;
  bool stayed = false;
  window.handle_modal([&](ModalWindow& w) {
    if (std::string(r.press) == "next") ASSERT_TRUE(w.press_sheet("next"));  // past the wizard's welcome
    r.fill(w);
    window.handle_modal([&](ModalWindow& b) {
      box = b.box_text();
      b.press("OK");
    });
    w.press_sheet(r.press);
    stayed = w.open();
    if (stayed) {
      focused = w.focused_field();
      kept = value_of(w, r.kept_field);
    }
    w.press_sheet("cancel");
  });
  if (r.open_row.empty())
    ASSERT_TRUE(window.context_menu("", "Neu..."));
  else
    ASSERT_TRUE(window.double_click_list_row(r.open_row)) << ::testing::PrintToString(window.list_rows());
  for (const std::string& part : r.words) EXPECT_NE(box.find(part), std::string::npos) << box;
  EXPECT_TRUE(stayed) << "the sheet closed after its refusal";
  EXPECT_EQ(focused, r.field);
  EXPECT_EQ(kept, r.kept);
  // Nothing was written.
  EXPECT_EQ(vpn_destinations(), destinations);
  if (r.open_row == "Bert") {
    const auto bert = book_entry("7202");
    ASSERT_TRUE(bert.has_value());
    EXPECT_EQ(std::string(bert->tbedialnr.tbedialnr), "0302222");
  }
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

const Refusal kRefusals[] = {
    {"VpnWithoutNumber", {"Offline system", "Extern", "Virtuelle Vernetzung"}, "", [](ModalWindow& w) {
       EXPECT_TRUE(w.type_field("VPN-ID:", "12"));
       EXPECT_TRUE(w.type_field("Amtsbelegung:", "0"));
     },
     "ok",
     "Rufnummer:",
     "VPN-ID:",
     "12",
     {"„Rufnummer“"}},
    {"VpnWithoutTrunkLine", {"Offline system", "Extern", "Virtuelle Vernetzung"}, "", [](ModalWindow& w) {
       EXPECT_TRUE(w.type_field("VPN-ID:", "12"));
       EXPECT_TRUE(w.type_field("Rufnummer:", "4711"));
     },
     "ok",
     "Amtsbelegung:",
     "Rufnummer:",
     "4711",
     {"„Amtsbelegung“"}},
    {"BookGroupPast49", {"Offline system", "Telefonbuch, Kurzwahl"}, "", [](ModalWindow& w) {
       EXPECT_TRUE(w.type_field("Name:", "Kantine"));
       EXPECT_TRUE(w.type_field("Zielrufnummer:", "0301234"));
       EXPECT_TRUE(w.choose_combo_entry("Extern"));
       EXPECT_TRUE(w.type_field("Kurzwahl:", "7301"));
       EXPECT_TRUE(w.type_field("Gruppe:", "77"));
     },
     "ok",
     "Gruppe:",
     "Gruppe:",
     "77",
     {"Gruppe", "0 bis 49"}},
    {"BookNumberAnotherEntryHolds", {"Offline system", "Telefonbuch, Kurzwahl"}, "Bert", [](ModalWindow& w) { EXPECT_TRUE(w.type_field("Zielrufnummer:", "0301111")); }, "ok", "Zielrufnummer:", "Zielrufnummer:", "0301111", {"Eintrag existiert bereits"}},
    {"SipGroupRegistrationTime", {"Offline system", "Netzwerk", "Internes SIP", "SIP-Benutzerkontengruppe"}, "", [](ModalWindow& w) {
       EXPECT_TRUE(w.type_field("Name der SIP-Benutzerkontengruppe:", "Buero"));
       EXPECT_TRUE(w.type_field("Name der SIP-Domäne:", "sip.example"));
       EXPECT_TRUE(w.type_field("Min. Registrierungszeit:", "5"));
     },
     "next",
     "Min. Registrierungszeit:",
     "Min. Registrierungszeit:",
     "5",
     {"Min. Registrierungszeit", "Sekunden"}},
};

INSTANTIATE_TEST_SUITE_P(Sheets, Refusals, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// The time-task sheet's call-variant page: a "from" weekday chosen without its "to" weekday, then
// the page on its left chosen: the box says the second weekday is needed, the page stays, drawn
// whole (its rows, as before the box), and the focus is in the weekday box the box names.
TEST_F(DesktopRefusalsTest, ACallVariantRowWithOneWeekdayKeepsItsPageDrawnWhole) {
  zlt::testing::RootWindow root;
  WindowDriver& window = root.window;
  for (const char* step : {"Offline system", "Leistungsmerkmale", "Zeitaufträge"})
    ASSERT_TRUE(window.double_click_list_row(step)) << step << " in " << ::testing::PrintToString(window.list_rows());
  std::string box, focused;
  std::pair<std::string, std::string> focused_pair;
  std::vector<std::string> pages;
  int page = -1, stayed = -1, drawn_before = 0, drawn_after = 0;
  std::vector<std::string> lines_before, lines_after;
  window.handle_modal([&](ModalWindow& w) {
    pages = w.pages();
    const auto at = std::find(pages.begin(), pages.end(), "Anrufvarianten");
    ASSERT_NE(at, pages.end()) << ::testing::PrintToString(pages);
    page = static_cast<int>(at - pages.begin());
    ASSERT_GT(page, 0);
    ASSERT_TRUE(w.select_page(page));
    ASSERT_TRUE(w.choose_combo_entry("Montag"));
    drawn_before = w.visible_controls();
    lines_before = w.page_lines();
    window.handle_modal([&](ModalWindow& b) {
      box = b.box_text();
      b.press("OK");
    });
    w.select_page(page - 1);
    stayed = w.current_page();
    drawn_after = w.visible_controls();
    lines_after = w.page_lines();
    focused = w.focused_field();
    // The field before the focused one holds the "from" weekday chosen, the focused one none.
    const auto fields = w.fields();
    for (size_t i = 1; i < fields.size(); ++i)
      if (fields[i].name == focused) focused_pair = {fields[i - 1].value, fields[i].value};
    w.press_sheet("cancel");
  });
  ASSERT_TRUE(window.context_menu("", "Eigenschaften")) << ::testing::PrintToString(window.last_menu());
  EXPECT_NE(box.find("Der zweite Wochentag fehlt."), std::string::npos) << box;
  EXPECT_EQ(stayed, page);
  EXPECT_EQ(drawn_after, drawn_before);
  EXPECT_EQ(lines_after, lines_before);
  EXPECT_EQ(focused_pair, (std::pair<std::string, std::string>{"Montag", ""})) << "focused: " << focused;
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

// A new telephone-book entry: OK is grey until a name, a destination number and a type are
// given; then OK makes the entry.
TEST_F(DesktopRefusalsTest, ANewBookEntryTakesOkOnlyOnceItIsComplete) {
  zlt::testing::RootWindow root;
  WindowDriver& window = root.window;
  for (const char* step : {"Offline system", "Telefonbuch, Kurzwahl"}) ASSERT_TRUE(window.double_click_list_row(step));
  std::vector<bool> enabled;
  bool closed = false;
  window.handle_modal([&](ModalWindow& w) {
    enabled.push_back(w.sheet_button_enabled("ok"));
    EXPECT_TRUE(w.type_field("Name:", "Kantine"));
    enabled.push_back(w.sheet_button_enabled("ok"));
    EXPECT_TRUE(w.type_field("Zielrufnummer:", "0301234"));
    enabled.push_back(w.sheet_button_enabled("ok"));
    EXPECT_TRUE(w.choose_combo_entry("Extern"));
    EXPECT_TRUE(w.type_field("Kurzwahl:", "7401"));
    enabled.push_back(w.sheet_button_enabled("ok"));
    // Enter with OK grey leaves the sheet as it is; emptied again, OK goes grey again.
    EXPECT_TRUE(w.type_field("Zielrufnummer:", ""));  // selected, then cut
    EXPECT_TRUE(w.press_key("Ctrl+x"));
    enabled.push_back(w.sheet_button_enabled("ok"));
    w.enter();
    EXPECT_TRUE(w.open());
    EXPECT_TRUE(w.type_field("Zielrufnummer:", "0301234"));
    w.press_sheet("ok");
    closed = !w.open();
    if (!closed) w.press_sheet("cancel");
  });
  ASSERT_TRUE(window.context_menu("", "Neu..."));
  EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, true, false}));
  EXPECT_TRUE(closed);
  const auto made = book_entry("7401");
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(std::string(made->tbename.tbename), "Kantine");
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
}

}  // namespace
