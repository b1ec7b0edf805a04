// The call-variant folder and dialog in a browser window on the test catalogue's offline system
// (its real offline database), the modules loaded from the module directory as the program loads
// them: the user opens the system and "Call distribution", opens Properties on a call row and
// changes a destination in the grid; the change is read back with varianten_get in a session of
// its own, then set back the same way. On the drawn sheet, in German, destinations are typed into
// their cells with the keys and OK is pressed; what is stored is read back the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "offline_session.h"
#include "window_test_support.h"
#include "platform/com/runtime.h"
#include "platform/language.h"
#include "ui/grid.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace ui = platform::ui;
using platform::com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;

constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr int IDC_GRID = 201;

// The person's desktop speaks German for the length of a test.
struct InGerman {
  InGerman() { platform::set_process_language(platform::Language::German); }
  ~InGerman() { platform::set_process_language(std::nullopt); }
  InGerman(const InGerman&) = delete;
  InGerman& operator=(const InGerman&) = delete;
};

class CallVariantsBrowserTest : public zlt::testing::WindowTest {
 protected:
  static void SetUpTestSuite() {
    WindowTest::SetUpTestSuite();
    use_module_directory_of(CALLVARIANTS_PATH);
  }
  void SetUp() override {
    start("frvcallvariants-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, CALLVARIANTS_PATH,
                      DIALOG_PATH});
  }
  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }
  // The name of variant 1 of the first tenant, as stored.
  std::string stored_name() {
    std::string name;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_faidlist_t* tenants = nullptr;
      ASSERT_EQ(server->faidlist_get(&tenants), S_OK);
      ASSERT_GT(tenants->vs_faidlist_t_len, 0u);
      vs_variantennamelist_t* names = nullptr;
      ASSERT_EQ(server->variantennamelist_get(&tenants->vs_faidlist_t_val[0], &names), S_OK);
      ASSERT_GE(names->vs_variantennamelist_t_len, 2u);
      name.assign(names->vs_variantennamelist_t_val[1].variantenname, strnlen(names->vs_variantennamelist_t_val[1].variantenname, 17));
      for (void* p : {static_cast<void*>(tenants->vs_faidlist_t_val), static_cast<void*>(tenants),
                      static_cast<void*>(names->vs_variantennamelist_t_val), static_cast<void*>(names)})
        platform::com::CoTaskMemFree(p);
    });
    return name;
  }
  // The stored destination kind of the first tenant's charge call in `variant`.
  unsigned stored_charge_destination(unsigned variant) {
    unsigned kind = ~0u;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_faidlist_t* tenants = nullptr;
      ASSERT_EQ(server->faidlist_get(&tenants), S_OK);
      ASSERT_GT(tenants->vs_faidlist_t_len, 0u);
      vs_varianten_get_arg_t arg{tenants->vs_faidlist_t_val[0], {}, VS_ANRUFART_GEBANR};
      vs_anrufvarziellist_t* list = nullptr;
      ASSERT_EQ(server->varianten_get(&arg, &list), S_OK);
      ASSERT_GT(list->vs_anrufvarziellist_t_len, variant);
      kind = list->vs_anrufvarziellist_t_val[variant].zielart;
      for (void* p : {static_cast<void*>(tenants->vs_faidlist_t_val), static_cast<void*>(tenants),
                      static_cast<void*>(list->vs_anrufvarziellist_t_val), static_cast<void*>(list)})
        platform::com::CoTaskMemFree(p);
    });
    return kind;
  }
  // The sheet's grid row whose block label (column 1) begins with `label`; -1 for none.
  static int row_of(platform::qtui::testing::ModalWindow& w, const std::string& label) {
    for (int r = 1; r < 64; ++r)
      if (w.cell_text(r, 1).rfind(label, 0) == 0) return r;
    return -1;
  }
  // The first analogue trunk group and the first tenant, as a second program reads them.
  std::pair<vs_id_t, vs_id_t> analogue_group_and_tenant() {
    std::pair<vs_id_t, vs_id_t> out{};
    in_own_session([&](telvo::ITelvo10* server) {
      vs_bndlidlist_t* groups = nullptr;
      ASSERT_EQ(server->bndlidlist_get(VS_XLTGTYP_ASH, &groups), S_OK);
      ASSERT_GT(groups->vs_bndlidlist_t_len, 0u);
      out.first = groups->vs_bndlidlist_t_val[0];
      vs_faidlist_t* tenants = nullptr;
      ASSERT_EQ(server->faidlist_get(&tenants), S_OK);
      ASSERT_GT(tenants->vs_faidlist_t_len, 0u);
      out.second = tenants->vs_faidlist_t_val[0];
      zlt::testing::free_list_answer(groups);
      zlt::testing::free_list_answer(tenants);
    });
    return out;
  }
  // An analogue telephone with `number` on the first free port of the analogue module in slot 3,
  // made by a second program: an internal destination the routines take.
  void make_subscriber(const char* number) {
    in_own_session([&](telvo::ITelvo10* server) {
      vs_rainfo2list_t* frames = nullptr;
      ASSERT_EQ(server->rainfo2list_get(&frames), S_OK);
      vs_bginfo3list_t* modules = nullptr;
      ASSERT_EQ(server->bginfo3list_get(frames->vs_rainfo2list_t_val[0].raid, &modules), S_OK);
      vs_id_t analogue{};
      for (u_int i = 0; i < modules->vs_bginfo3list_t_len; ++i)
        if (modules->vs_bginfo3list_t_val[i].ebplnr == 3) analogue = modules->vs_bginfo3list_t_val[i].bgid;
      zlt::testing::free_list_answer(modules);
      zlt::testing::free_list_answer(frames);
      vs_eginfo2_t* proposal = nullptr;
      ASSERT_EQ(server->eg_default2(analogue, 1, static_cast<vs_egtyp_t>(13), &proposal), S_OK);
      vs_eginfo2_t r = *proposal;
      platform::com::CoTaskMemFree(proposal);
      std::memset(r.rnr.tlnrnr, 0, sizeof r.rnr.tlnrnr);
      std::memcpy(r.rnr.tlnrnr, number, std::strlen(number));
      vs_eginfo2_t* made = nullptr;
      ASSERT_EQ(server->eg_create2(&r, &made), S_OK);
      platform::com::CoTaskMemFree(made);
    });
  }
  // The stored destination of the tenant's first call over `group` in variant 1: "kind number".
  std::string stored_first_call(std::pair<vs_id_t, vs_id_t> group_and_tenant) {
    std::string out;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_varianten_get_arg_t arg{group_and_tenant.second, group_and_tenant.first, VS_ANRUFART_ERSTANR};
      vs_anrufvarziellist_t* list = nullptr;
      ASSERT_EQ(server->varianten_get(&arg, &list), S_OK);
      ASSERT_GT(list->vs_anrufvarziellist_t_len, 1u);
      const vs_anrufvarziel_t& d = list->vs_anrufvarziellist_t_val[1];
      out = std::to_string(d.zielart) + " " + std::string(d.tlnrnr.tlnrnr, strnlen(d.tlnrnr.tlnrnr, 4));
      platform::com::CoTaskMemFree(list->vs_anrufvarziellist_t_val);
      platform::com::CoTaskMemFree(list);
    });
    return out;
  }
  // "Anrufverteilung" of the head office opened in `app`, whose windows `frames` draws, as a
  // person opens it, modals from then on in the drawing host: the driver of its window (a folder
  // that does not open fails the test, and the driver's making throws).
  zlt::testing::WindowDriver open_call_variants(BrowserApp& app, zlt::Frames& frames) {
    Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "Anrufverteilung"});
    EXPECT_NE(browser, nullptr);
    use_drawing_host();
    return zlt::testing::window_of(frames, browser);
  }
  // Eigenschaften from the menu of the first call row in the window: the sheet of the variants.
  static void open_first_call(zlt::testing::WindowDriver& window) {
    const std::vector<std::string> rows = window.list_rows();
    ASSERT_GT(rows.size(), 1u);
    ASSERT_TRUE(window.context_menu(rows[1], "Eigenschaften")) << ::testing::PrintToString(window.last_menu());
  }
  // Opens Properties on the first call row and types `text` into grid cell (row, 4); OK.
  void edit(Browser& browser, int row, const std::string& text) {
    zlt::testing::list_of(browser).user_select(1);
    host.expect_popup(kFolderFirst + 1);
    host.expect_sheet("Properties of call variants", [&](ui::PropertySheet& sheet) {
      ui::Grid& grid = *ui::grid_of(*sheet.active_page(), IDC_GRID);
      ASSERT_TRUE(grid.type(row, 4, text));
      ASSERT_TRUE(grid.transfer_current_cell());
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    ui::Window* view = ui::Window::from_handle(browser.view_window());
    int list = 0;
    for (int id : view->control_ids())
      if (view->ctl(id).list) list = id;
    view->context_menu(list, ui::Point{10, 10});
    EXPECT_EQ(host.pending(), 0u);
  }
};

// The offline database's routine takes as destinations only internal numbers of subscribers, and
// the test database has none: the grid's destination road is tested over FakeTelvo (the dialog's
// tests); here the names row of the same grid is changed, read back and set back.
TEST_F(CallVariantsBrowserTest, AVariantNameChangedInTheGridIsStoredAndSetBack) {
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "Call distribution"});
  ASSERT_NE(browser, nullptr);
  ASSERT_GT(zlt::testing::rows(*browser).size(), 2u);
  const std::string before = stored_name();
  ASSERT_FALSE(before.empty());

  edit(*browser, 1, "Night shift");
  EXPECT_EQ(stored_name(), "Night shift");
  // The folder read its rows again after OK: the header row shows the new name, marked active.
  EXPECT_EQ(zlt::testing::list_of(*browser).item_text(0, 3), "Night shift***");
  edit(*browser, 1, before);
  EXPECT_EQ(stored_name(), before);
}

// Destinations typed with the keys into their combo box cells on the desktop, in German, each
// ended by Enter: the dialog's check hears what was typed and the cell holds what it made of it
// (the grouped console's text), or, for an internal number, which the test database's missing
// subscribers refuse in words, the text typed, for the person to mend: the keys after the note go
// on in the cell, and a good destination ended by Enter is taken. Enter is the cell's: the sheet
// stays open. OK then stores the row: the test database's tenant has no console group, so
// the offline database refuses the grouped console in the system's words, nothing is stored and
// the sheet stays open with the cell as the person left it.
TEST_F(CallVariantsBrowserTest, DestinationsTypedIntoTheirCellsAreCheckedAndKept) {
  InGerman german;
  ASSERT_EQ(stored_charge_destination(3), unsigned{VS_ANRUFVARZIELART_AUSL});
  BrowserApp app;
  zlt::Frames frames(app);
  zlt::testing::WindowDriver window = open_call_variants(app, frames);
  std::string row, before, taken, kept, mended, refused;
  std::vector<std::string> faulty;
  bool open = false;
  window.handle_modal([&](platform::qtui::testing::ModalWindow& w) {
    const int charges = row_of(w, "Gebühren");
    ASSERT_GT(charges, 1);
    row = w.cell_text(charges, 1) + "|" + w.cell_text(charges, 3);
    before = w.cell_text(charges, 4);
    ASSERT_TRUE(w.click_cell(charges, 6));
    w.type_keys("VTel, gruppiert 5");
    w.press_key("Return");
    taken = w.cell_text(charges, 6);
    ASSERT_TRUE(w.press_sheet("ok"));
    refused = w.cell_text(charges, 6);
    open = w.open();
    ASSERT_TRUE(w.click_cell(charges, 4));
    w.type_keys("intern 99");
    w.press_key("Return");
    kept = w.cell_text(charges, 4);
    // A letter in the number, and a number longer than a destination holds: each refused with
    // its reason, the text kept in the cell.
    for (const std::string& typed : {std::string("intern 9a"), "intern " + std::string(25, '1')}) {
      w.type_keys(std::string(40, '\b') + typed);
      w.press_key("Return");
      faulty.push_back(w.cell_text(charges, 4));
    }
    // Straight on in the cell, as the note left it: the refused text taken back, a good one typed.
    w.type_keys(std::string(40, '\b') + "VTel, gruppiert 5");
    w.press_key("Return");
    mended = w.cell_text(charges, 4);
    w.press_sheet("cancel");
  });
  window.answer_modal("OK");  // the refusal of storing
  for (int note = 0; note < 3; ++note) window.answer_modal("OK");  // the check's notes
  ASSERT_NO_FATAL_FAILURE(open_first_call(window));
  EXPECT_EQ(window.modals(), (std::vector<std::string>{"Eigenschaften der Anrufvarianten",
                                                       "Fehler: Ungültiger Schnittstellenparameter",
                                                       "Hinweis: Es gibt kein Ziel mit der Rufnummer 99. Bitte geben Sie ein gültiges Ziel an.",
                                                       "Hinweis: „9a“ ist keine Rufnummer: Eine Zielrufnummer hat nur Ziffern, „*“ und „#“.",
                                                       "Hinweis: Die Zielrufnummer " + std::string(25, '1') +
                                                           " hat 25 Stellen; eine Zielrufnummer hat höchstens 4."}));
  EXPECT_EQ(faulty, (std::vector<std::string>{"intern 9a", "intern " + std::string(25, '1')}));
  EXPECT_EQ(row, "Gebühren|Gebührenanruf");  // the first tenant's charge call
  EXPECT_EQ(before, "auslösen ");
  EXPECT_EQ(taken, "VTel, gruppiert");
  EXPECT_EQ(kept, "intern 99");
  EXPECT_EQ(mended, "VTel, gruppiert");
  EXPECT_EQ(refused, "VTel, gruppiert");
  EXPECT_TRUE(open);
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  EXPECT_EQ(stored_charge_destination(3), unsigned{VS_ANRUFVARZIELART_AUSL});  // read by a second session
}

// The factory's analogue trunk group belongs to no tenant: the folder lists its rows under the
// first tenant, and that tenant's sheet shows them too, so that they can be changed. A destination
// typed into its first call's cell is stored, read back by a second program, and the folder shows it.
TEST_F(CallVariantsBrowserTest, TheFactoryAnalogueTrunkGroupIsChangedOnTheFirstTenantsSheet) {
  InGerman german;
  const auto group = analogue_group_and_tenant();
  make_subscriber("301");
  if (HasFatalFailure()) return;
  ASSERT_EQ(stored_first_call(group), "1 ");  // released
  BrowserApp app;
  zlt::Frames frames(app);
  zlt::testing::WindowDriver window = open_call_variants(app, frames);
  const std::vector<std::string> listed = window.list_rows();
  ASSERT_TRUE(std::find(listed.begin(), listed.end(), "ASH ") != listed.end()) << ::testing::PrintToString(listed);
  std::string kind, typed;
  window.handle_modal([&](platform::qtui::testing::ModalWindow& w) {
    const int ash = row_of(w, "ASH");
    ASSERT_GT(ash, 1) << "the sheet has no rows of the analogue trunk group";
    kind = w.cell_text(ash, 3);
    ASSERT_TRUE(w.click_cell(ash, 4));
    w.type_keys("intern 301");
    w.press_key("Return");
    typed = w.cell_text(ash, 4);
    ASSERT_TRUE(w.press_sheet("ok"));
  });
  ASSERT_NO_FATAL_FAILURE(open_first_call(window));
  EXPECT_EQ(kind, "Erstanruf");
  EXPECT_EQ(typed, "intern 301");
  EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  EXPECT_EQ(stored_first_call(group), "6 301");  // internal, read by a second session
  // The folder read its rows again: the group's first row shows the new destination in variant 1.
  const std::vector<std::string> rows = window.list_rows();
  const auto ash = std::find(rows.begin(), rows.end(), "ASH ");
  ASSERT_NE(ash, rows.end());
  EXPECT_EQ(window.list_column(3).at(static_cast<size_t>(ash - rows.begin())), "301");
}

// The grid's three frozen columns (the call's own columns beside the row headers) stay
// where they are and in sight when the person scrolls the variants to the right, by the scroll
// bar or by the keys; the variants' columns move under them.
TEST_F(CallVariantsBrowserTest, TheFrozenColumnsStayPutWhenTheGridScrollsRight) {
  InGerman german;
  BrowserApp app;
  zlt::Frames frames(app);
  zlt::testing::WindowDriver window = open_call_variants(app, frames);
  for (const std::string how : {"bar", "keys"}) {
    SCOPED_TRACE(how);
    std::string frozen, frozen_after, variants, variants_after;
    bool scrolled = false;
    int last_frozen_colours = 0;
    window.handle_modal([&](platform::qtui::testing::ModalWindow& w) {
      if (how == "keys") ASSERT_TRUE(w.click_cell(2, 4));
      frozen = w.grid_picture(0, 3);
      variants = w.grid_picture(4, 6);
      scrolled = w.scroll_grid(how);
      frozen_after = w.grid_picture(0, 3);
      last_frozen_colours = w.grid_colours(3, 3);
      variants_after = w.grid_picture(4, 6);
      w.press_sheet("cancel");
    });
    ASSERT_NO_FATAL_FAILURE(open_first_call(window));
    ASSERT_TRUE(scrolled) << "the grid has room to scroll right";
    ASSERT_FALSE(frozen.empty());
    EXPECT_EQ(frozen_after, frozen) << "the frozen columns moved or went";
    EXPECT_GT(last_frozen_colours, 2) << "the last frozen column shows nothing";
    EXPECT_NE(variants_after, variants) << "the variants did not scroll";
    EXPECT_TRUE(window.unexpected().empty()) << ::testing::PrintToString(window.unexpected());
  }
}

}  // namespace
