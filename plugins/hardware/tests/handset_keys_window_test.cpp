// A handset's IPEI typed by a person's keys in the real window, in German, on the test
// catalogue's offline system (its real offline database): the "Neues Mobilteil" dialog the
// controller's port offers under New, and the "Mobilteil" page of a handset's port sheet. A
// character the field does not take is refused at the key, in words and with the refusal beep,
// and the field keeps what it held; OK stores what the field shows, which a second program
// reads back. A device made in two parts under New lists both at once; a terminal number in
// use, typed on the "Endgerät" page, is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <telvoidl/telvo_interfaces.h>

#include "offline_session.h"
#include "platform/com/runtime.h"
#include "qtui/render.h"
#include "window_test_support.h"

namespace {

using platform::com::S_OK;
using platform::qtui::testing::ModalWindow;
using zlt::testing::free_list_answer;
using zlt::testing::WindowDriver;

constexpr unsigned kSlot = 17, kPort = 9;  // the controller and one of its handset ports

std::string handset_text(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

std::string shown_in(const ModalWindow& m, const std::string& name) {
  for (const auto& f : m.fields())
    if (f.name == name) return f.value;
  return "(no field " + name + ")";
}

class HandsetKeysTest : public zlt::testing::WindowTest {
 protected:
  static void SetUpTestSuite() {
    WindowTest::SetUpTestSuite();
    use_module_directory_of(HARDWARE_PATH);
  }
  void SetUp() override {
    start("frvhardware-ipei", /*hive_files=*/true);
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, HARDWARE_PATH});
    use_drawing_host();
  }
  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }
  // The controller's module record.
  vs_bginfo3_t controller() {
    vs_bginfo3_t found{};
    in_own_session([&](telvo::ITelvo10* server) {
      vs_rainfo2list_t* frames = nullptr;
      ASSERT_EQ(server->rainfo2list_get(&frames), S_OK);
      vs_bginfo3list_t* list = nullptr;
      ASSERT_EQ(server->bginfo3list_get(frames->vs_rainfo2list_t_val[0].raid, &list), S_OK);
      for (u_int i = 0; i < list->vs_bginfo3list_t_len; ++i)
        if (list->vs_bginfo3list_t_val[i].ebplnr == kSlot) found = list->vs_bginfo3list_t_val[i];
      free_list_answer(list);
      free_list_answer(frames);
    });
    return found;
  }
  // The handsets on the controller's port, as a second program reads them.
  std::vector<vs_eginfo2_t> handsets() {
    const vs_id_t module = controller().bgid;
    std::vector<vs_eginfo2_t> out;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_eginfo2list_t* list = nullptr;
      ASSERT_EQ(server->eginfo2list_get(module, kPort, &list), S_OK);
      out.assign(list->vs_eginfo2list_t_val, list->vs_eginfo2list_t_val + list->vs_eginfo2list_t_len);
      free_list_answer(list);
    });
    return out;
  }
  // The terminals on each port of the controller, as a second program reads them: call number
  // -> port.
  std::map<std::string, unsigned> controller_terminals(const vs_bginfo3_t& module) {
    std::map<std::string, unsigned> out;
    in_own_session([&](telvo::ITelvo10* server) {
      for (unsigned port = 1; port <= module.anzan; ++port) {
        vs_eginfo2list_t* list = nullptr;
        ASSERT_EQ(server->eginfo2list_get(module.bgid, port, &list), S_OK);
        for (u_int i = 0; i < list->vs_eginfo2list_t_len; ++i)
          out[handset_text(list->vs_eginfo2list_t_val[i].rnr.tlnrnr, 4)] = port;
        free_list_answer(list);
      }
    });
    return out;
  }
  // A handset on the port with the IPEI `ipei` ("" for none: the system then numbers it with
  // zeros), made by a second program; its call number, and in `held` the IPEI it got.
  std::string make_handset(const std::string& ipei, std::string& held) {
    const vs_id_t module = controller().bgid;
    std::string number;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_eginfo2_t* proposal = nullptr;
      ASSERT_EQ(server->eg_default2(module, kPort, VS_EGTYP_PP_GAP, &proposal), S_OK);
      vs_eginfo2_t r = *proposal;
      platform::com::CoTaskMemFree(proposal);
      std::memset(r.eginfodect2.ipui.ipui, 0, sizeof r.eginfodect2.ipui.ipui);
      std::memcpy(r.eginfodect2.ipui.ipui, ipei.data(), ipei.size());
      vs_eginfo2_t* made = nullptr;
      ASSERT_EQ(server->eg_create2(&r, &made), S_OK);
      number = handset_text(made->rnr.tlnrnr, sizeof made->rnr.tlnrnr);
      held = handset_text(made->eginfodect2.ipui.ipui, sizeof made->eginfodect2.ipui.ipui);
      platform::com::CoTaskMemFree(made);
    });
    return number;
  }
  // Marks the handsets with these IPEIs subscribed in the database, as the system does when a
  // handset has logged on (no service call sets that state).
  void subscribe(const std::vector<std::string>& ipeis) {
    const std::string file = zlt::testing::head_office_database(data_) + "/recstore/dbx/run/dbx.d01";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK) << file;
    for (const std::string& ipei : ipeis) {
      // The handset's DECT record: its IPEI at byte 70, its subscription state at byte 88.
      const std::string size = std::to_string(ipei.size());
      const std::string sql = "UPDATE rec SET image = substr(image, 1, 88) || x'01' || substr(image, 90) WHERE " +
                              ("length(image) = 90 AND substr(image, 71, " + size + ") = CAST('" + ipei + "' AS BLOB)");
      EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
      EXPECT_EQ(sqlite3_changes(db), 1) << ipei;
    }
    sqlite3_close(db);
  }
};

// The window on the controller's ports.
void open_controller(WindowDriver& w) {
  for (const char* step : {"Head office (offline)", "Hardware", "Rahmen 1"})
    ASSERT_TRUE(w.double_click_list_row(step)) << step << ": " << ::testing::PrintToString(w.list_rows());
  const std::vector<std::string> slots = w.list_rows();
  const auto m17 = std::find_if(slots.begin(), slots.end(), [](const std::string& r) { return r.rfind("M17", 0) == 0; });
  ASSERT_NE(m17, slots.end()) << ::testing::PrintToString(slots);
  ASSERT_TRUE(w.double_click_list_row(*m17));
}

// Both fields that take an IPEI, from the states a person meets them in: the new handset's
// dialog (always empty), and the page of a handset not subscribed yet (the zeros the system
// numbers it with) or of one with an IPEI stored, typed over or with a letter put after it. The
// letters are refused at the key, each with a beep; the balloon says the last one, and the
// handset then holds what the field shows.
TEST_F(HandsetKeysTest, AnIpeiFieldRefusesALetterAtTheKeyInWordsAndKeepsWhatItHeld) {
  struct Case {
    const char* what;
    bool page;           // the handset's page, else the new handset's dialog
    const char* stored;  // the handset's IPEI made (the page's cases; "": none given)
    bool after;          // typed after what the field shows, else over it
    const char* typed;
    const char* shown;  // also what the handset holds after OK
    const char* refused;
  } const cases[] = {
      {"the new handset's dialog", false, "", false, "12a0000000005Z*", "120000000005*", "Z"},
      {"the page of a handset not subscribed yet", true, "", false, "12a0000000015Z*", "120000000015*", "Z"},
      {"the page with a stored IPEI typed over", true, "0123456789011", false, "12a0000000025z*",
       "120000000025*", "z"},
      {"the page with a letter after a stored IPEI", true, "0123456789100", true, "a", "0123456789100", "a"},
  };
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string given;  // what the field shows first
    const std::string number = c.page ? make_handset(c.stored, given) : "";
    if (HasFatalFailure()) return;
    std::vector<std::string> before;
    for (const vs_eginfo2_t& h : handsets()) before.push_back(handset_text(h.rnr.tlnrnr, sizeof h.rnr.tlnrnr));

    zlt::testing::RootWindow root;
    WindowDriver& w = root.window;
    open_controller(w);
    if (HasFatalFailure()) return;
    const char* field = c.page ? "Gerätenummer:" : "IPEI:";
    std::string held, shown, said;
    int beeps = -1;
    bool closed = false;
    w.handle_modal([&](ModalWindow& m) {
      if (c.page) {
        const std::vector<std::string> pages = m.pages();
        const auto page = std::find(pages.begin(), pages.end(), "Mobilteil");
        ASSERT_NE(page, pages.end()) << ::testing::PrintToString(pages);
        ASSERT_TRUE(m.select_page(static_cast<int>(page - pages.begin())));
      }
      held = shown_in(m, field);
      const int beeps_before = ModalWindow::refusal_beeps();
      if (c.after) {
        ASSERT_TRUE(m.tab_to(field));
        ASSERT_TRUE(m.press_key("End"));
        m.type_keys(c.typed);
      } else {
        ASSERT_TRUE(m.type_field(field, c.typed));
      }
      said = m.refusal();
      beeps = ModalWindow::refusal_beeps() - beeps_before;
      shown = shown_in(m, field);
      if (c.page) {
        m.press_sheet("ok");
      } else {
        m.press("OK");
      }
      closed = !m.open();
    });
    ASSERT_TRUE(c.page ? w.context_menu("Endgerät " + number, "Eigenschaften")
                       : w.context_menu("Anschluss 9", "Neu > Endgerät > PP (GAP)"))
        << ::testing::PrintToString(w.last_menu());
    EXPECT_EQ(held, given);
    if (*c.stored) EXPECT_EQ(given, c.stored);
    EXPECT_EQ(said, std::string("„") + c.refused + "“ kann hier nicht eingegeben werden; dieses Feld nimmt nur Ziffern und „*“ auf.");
    const int letters = static_cast<int>(std::count_if(c.typed, c.typed + std::strlen(c.typed),
                                                       [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)); }));
    EXPECT_EQ(beeps, letters) << "one refusal beep for each letter";
    EXPECT_EQ(shown, c.shown);
    EXPECT_TRUE(closed) << "OK took the field";
    EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());

    std::string stored = "(no handset)";
    for (const vs_eginfo2_t& h : handsets()) {
      const std::string n = handset_text(h.rnr.tlnrnr, sizeof h.rnr.tlnrnr);
      const bool fresh = std::find(before.begin(), before.end(), n) == before.end();
      if (c.page ? n == number : fresh)
        stored = handset_text(h.eginfodect2.ipui.ipui, sizeof h.eginfodect2.ipui.ipui);
    }
    EXPECT_EQ(stored, c.shown);
  }
}

// The new handset's dialog left with its IPEI empty: a GAP handset is made (the system numbers
// it), a Clarifon 42, which the system does not number so, is refused in the dialog in words and
// made once an IPEI is typed; a second program reads each back.
TEST_F(HandsetKeysTest, TheNewHandsetsDialogAsksForTheIpeiOnlyWhereTheSystemNeedsOne) {
  struct Case {
    const char* type;
    bool refused_empty;
  } const cases[] = {{"PP (GAP)", false}, {"Clarifon 42", true}};
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::vector<std::string> before;
    for (const vs_eginfo2_t& h : handsets()) before.push_back(handset_text(h.rnr.tlnrnr, sizeof h.rnr.tlnrnr));
    zlt::testing::RootWindow root;
    WindowDriver& w = root.window;
    open_controller(w);
    if (HasFatalFailure()) return;
    std::string box;
    bool closed_empty = false, closed = false;
    w.handle_modal([&](ModalWindow& m) {
      w.handle_modal([&](ModalWindow& b) {
        box = b.box_text();
        b.press("OK");
      });
      m.press("OK");
      closed_empty = !m.open();
      if (!closed_empty) {
        ASSERT_TRUE(m.type_field("IPEI:", "120000000005*"));
        m.press("OK");
      }
      closed = !m.open();
    });
    ASSERT_TRUE(w.context_menu("Anschluss 9", std::string("Neu > Endgerät > ") + c.type))
        << ::testing::PrintToString(w.last_menu());
    w.forget_answers();
    EXPECT_EQ(closed_empty, !c.refused_empty);
    EXPECT_EQ(!box.empty(), c.refused_empty) << box;
    if (c.refused_empty) EXPECT_EQ(box, "Sie müssen einen Wert vorgeben.");
    EXPECT_TRUE(closed);
    EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
    std::string stored = "(no handset)";
    for (const vs_eginfo2_t& h : handsets())
      if (std::find(before.begin(), before.end(), handset_text(h.rnr.tlnrnr, sizeof h.rnr.tlnrnr)) == before.end())
        stored = handset_text(h.eginfodect2.ipui.ipui, sizeof h.eginfodect2.ipui.ipui);
    if (c.refused_empty)
      EXPECT_EQ(stored, "120000000005*");
    else
      EXPECT_NE(stored, "(no handset)");
  }
}

}  // namespace

namespace {

// Two handsets selected: the page shows the device number empty (they differ) and their common
// access code. A new access code typed and OK: both handsets take it and each keeps its own IPEI,
// as a second program reads them.
TEST_F(HandsetKeysTest, TwoHandsetsTakeANewAccessCodeAndKeepTheirOwnIpeis) {
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  std::string ipei_a, ipei_b;
  const std::string a = make_handset("0123456789011", ipei_a);
  const std::string b = make_handset("0123456789100", ipei_b);
  if (HasFatalFailure()) return;
  ASSERT_NE(ipei_a, ipei_b);
  // Both subscribed, as the system reports handsets in use: no empty device number is allowed.
  subscribe({ipei_a, ipei_b});
  for (const vs_eginfo2_t& h : handsets()) ASSERT_EQ(h.eginfodect2.ppstate, VS_PPSTATE_SUBSCRIBED);

  zlt::testing::RootWindow root;
  WindowDriver& w = root.window;
  open_controller(w);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(w.click_list_row("Endgerät " + a)) << ::testing::PrintToString(w.list_rows());
  ASSERT_TRUE(w.click_list_row("Endgerät " + b, "Ctrl"));
  ASSERT_EQ(w.selected_rows().size(), 2u);
  std::string device;
  bool closed = false;
  w.handle_modal([&](ModalWindow& m) {
    const std::vector<std::string> pages = m.pages();
    const auto page = std::find(pages.begin(), pages.end(), "Mobilteil");
    ASSERT_NE(page, pages.end()) << ::testing::PrintToString(pages);
    ASSERT_TRUE(m.select_page(static_cast<int>(page - pages.begin())));
    device = shown_in(m, "Gerätenummer:");
    ASSERT_TRUE(m.type_field("Zugangscode:", "1234"));
    m.press_sheet("ok");
    closed = !m.open();
    if (!closed) m.press_sheet("cancel");
  });
  ASSERT_TRUE(w.context_menu("Endgerät " + b, "Eigenschaften")) << ::testing::PrintToString(w.last_menu());
  EXPECT_EQ(device, "");
  EXPECT_TRUE(closed) << "the sheet stayed";
  // A refusal box would be met unarmed, closed and listed here.
  EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());

  int seen = 0;
  for (const vs_eginfo2_t& h : handsets()) {
    const std::string n = handset_text(h.rnr.tlnrnr, sizeof h.rnr.tlnrnr);
    if (n != a && n != b) continue;
    ++seen;
    SCOPED_TRACE(n);
    EXPECT_EQ(handset_text(h.eginfodect2.ac.ac, sizeof h.eginfodect2.ac.ac), "1234");
    EXPECT_EQ(handset_text(h.eginfodect2.ipui.ipui, sizeof h.eginfodect2.ipui.ipui), n == a ? ipei_a : ipei_b);
  }
  EXPECT_EQ(seen, 2);
}

std::vector<std::string> terminal_rows(const std::vector<std::string>& rows) {
  std::vector<std::string> out;
  for (const std::string& r : rows)
    if (r.rfind("Endgerät ", 0) == 0) out.push_back(r);
  std::sort(out.begin(), out.end());
  return out;
}

// A device the system makes in two parts (a handset with a data part, the USB DECT box), made
// with New on a handset port: both parts, each a terminal with a number of its own, are listed
// at once, as F5 lists them, also when the port has room for the voice part only and the data
// part goes to another port.
TEST_F(HandsetKeysTest, BothPartsOfATwoPartDeviceAreListedAtOnce) {
  struct Case {
    const char* type;
    bool port_full;  // the port filled by a second program so that it takes one terminal more
  } const cases[] = {{"Clarifon 44 Daten", false}, {"Clarifon 43 Daten", false}, {"USB-DECT-Box", false}, {"USB-DECT-Box", true}};
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  const vs_bginfo3_t module = controller();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + (c.port_full ? ", the port full but one" : ""));
    if (c.port_full) {
      // Handsets made until the port takes no more, and the last taken away again.
      vs_id_t last{};
      bool any = false;
      in_own_session([&](telvo::ITelvo10* server) {
        for (int i = 0; i < 64; ++i) {
          vs_eginfo2_t* proposal = nullptr;
          ASSERT_EQ(server->eg_default2(module.bgid, kPort, VS_EGTYP_PP_GAP, &proposal), S_OK);
          vs_eginfo2_t r = *proposal;
          platform::com::CoTaskMemFree(proposal);
          vs_eginfo2_t* made = nullptr;
          if (server->eg_create2(&r, &made) != S_OK) break;
          last = made->egid;
          any = true;
          platform::com::CoTaskMemFree(made);
        }
        ASSERT_TRUE(any) << "the port took no handset";
        ASSERT_EQ(server->eg_delete(last), S_OK);
      });
      if (HasFatalFailure()) return;
    }
    const std::map<std::string, unsigned> before = controller_terminals(module);

    zlt::testing::RootWindow root;
    WindowDriver& w = root.window;
    open_controller(w);
    if (HasFatalFailure()) return;
    w.handle_modal([&](ModalWindow& m) { m.press("OK"); });  // the new handset's dialog as it opens
    ASSERT_TRUE(w.context_menu("Anschluss 9", std::string("Neu > Endgerät > ") + c.type))
        << ::testing::PrintToString(w.last_menu());
    w.forget_answers();
    EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
    const std::vector<std::string> listed = terminal_rows(w.list_rows());

    std::vector<std::string> made;
    std::set<unsigned> ports;
    for (const auto& [number, port] : controller_terminals(module))
      if (!before.count(number)) {
        made.push_back("Endgerät " + number);
        ports.insert(port);
      }
    ASSERT_EQ(made.size(), 2u) << "the voice part and the data part";
    for (const std::string& row : made)
      EXPECT_TRUE(std::binary_search(listed.begin(), listed.end(), row)) << row << " listed at once";
    EXPECT_EQ(ports.size(), c.port_full ? 2u : 1u) << "the data part on another port when the first is full";
    w.press_key("F5");
    EXPECT_EQ(terminal_rows(w.list_rows()), listed) << "as a new reading lists them";
  }
}

// A software subscriber's number on its "Endgerät" page typed over: another terminal's number
// leads to no free number, so the field cuts its last digit as it is typed, and OK is refused
// in words by the system and the sheet stays, with nothing stored; a free number is stored, as
// a second program reads it back.
TEST_F(HandsetKeysTest, ASoftwareSubscribersNumberInUseIsRefusedInWordsAndAFreeOneStored) {
  const vs_bginfo3_t module = controller();
  // Two software subscribers made by a second program on a port that takes them, and a free
  // number the system proposes after them.
  std::string a, b, free_number;
  vs_id_t a_id{};
  in_own_session([&](telvo::ITelvo10* server) {
    for (unsigned port = 1; port <= module.anzan && a.empty(); ++port) {
      vs_egtyplist_t* types = nullptr;
      ASSERT_EQ(server->egtyplist_get_cand(module.bgid, port, &types), S_OK);
      const bool takes = std::count(types->vs_egtyplist_t_val, types->vs_egtyplist_t_val + types->vs_egtyplist_t_len,
                                    VS_EGTYP_KEYTEL_SW) > 0;
      free_list_answer(types);
      if (!takes) continue;
      for (std::string* number : {&a, &b, &free_number}) {
        vs_eginfo2_t* proposal = nullptr;
        ASSERT_EQ(server->eg_default2(module.bgid, port, VS_EGTYP_KEYTEL_SW, &proposal), S_OK);
        vs_eginfo2_t r = *proposal;
        platform::com::CoTaskMemFree(proposal);
        *number = handset_text(r.rnr.tlnrnr, sizeof r.rnr.tlnrnr);
        if (number == &free_number) break;
        vs_eginfo2_t* made = nullptr;
        ASSERT_EQ(server->eg_create2(&r, &made), S_OK);
        if (number == &a) a_id = made->egid;
        platform::com::CoTaskMemFree(made);
      }
    }
  });
  if (HasFatalFailure()) return;
  ASSERT_FALSE(a.empty()) << "no port takes software subscribers";
  ASSERT_NE(free_number, b);

  struct Case {
    const char* what;
    std::string typed, shown;
    const char* box;  // "" when OK takes it
  } const cases[] = {{"another terminal's number", b, b.substr(0, b.size() - 1), "Die angegebene Rufnummer ist zu kurz"},
                     {"a free number", free_number, free_number, ""}};
  platform::qtui::LanguageScope german(platform::ui::Lang::De);
  const std::string row = "Endgerät " + a;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zlt::testing::RootWindow root;
    WindowDriver& w = root.window;
    open_controller(w);
    if (HasFatalFailure()) return;
    std::string box, shown;
    bool closed = false;
    w.handle_modal([&](ModalWindow& m) {
      const std::vector<std::string> pages = m.pages();
      const auto page = std::find(pages.begin(), pages.end(), "Endgerät");
      ASSERT_NE(page, pages.end()) << ::testing::PrintToString(pages);
      ASSERT_TRUE(m.select_page(static_cast<int>(page - pages.begin())));
      ASSERT_TRUE(m.type_field("Rufnummer:", c.typed));
      shown = shown_in(m, "Rufnummer:");
      w.handle_modal([&](ModalWindow& b) {
        box = b.box_text();
        b.press("OK");
      });
      m.press_sheet("ok");
      closed = !m.open();
      if (!closed) m.press_sheet("cancel");
    });
    ASSERT_TRUE(w.context_menu(row, "Eigenschaften")) << ::testing::PrintToString(w.list_rows());
    w.forget_answers();
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(box, c.box);
    EXPECT_EQ(closed, !*c.box) << "the sheet stays on a refusal";
    EXPECT_TRUE(w.unexpected().empty()) << ::testing::PrintToString(w.unexpected());
    std::string stored;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_eginfo2_t* r = nullptr;
      ASSERT_EQ(server->eginfo2_get(a_id, &r), S_OK);
      stored = handset_text(r->rnr.tlnrnr, sizeof r->rnr.tlnrnr);
      platform::com::CoTaskMemFree(r);
    });
    EXPECT_EQ(stored, *c.box ? a : c.typed);
    if (!*c.box) EXPECT_TRUE(w.click_list_row("Endgerät " + c.typed)) << "listed under its new number";
  }
}

}  // namespace
