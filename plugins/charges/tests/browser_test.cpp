// The call-charge folders in a browser window on the test catalogue's offline system (its real
// offline database), with the root, list-view, offline server, catalogue and charge modules
// loaded from the module directory as the program loads them: the user opens the system, then
// "Call data", sees the recording type the database holds and the sub-folders that type
// implies, and sets the precision 1/10 on the general page; what the database holds is read
// back through the service API in a session of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "frvtools/enumtexts.h"
#include "offline_session.h"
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
using zlt::TreeNode;
using zlt::testing::child_named;
using zlt::testing::list_of;
using zlt::testing::names;
using zlt::testing::row_named;
using zlt::testing::rows;

// Both captions are matched as text against tree nodes and list rows, so renaming the system or
// the folder breaks every lookup made through them.
const char* const kSystem = "Head office (offline)";
const char* const kFolder = "Call data";
// Tests add a command's offset to this base: the interface delete uses kFolderFirst + 16, which is
// 0x1010.
constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr unsigned kVkF5 = 0x74;

// Takes the expected wording from the text library instead of a literal, so comparisons follow the
// library's own text. The zeroed buffer yields an empty string if the call writes nothing.
std::string text_of_type(vs_gebtyp_t type) {
  char buffer[128] = {};
  FrvGetStringFromGebtyp(buffer, sizeof buffer, type);
  return buffer;
}

// Shared fixture: a test prepares the database in a short session, drives the window through the
// scripted host, then reads the database again in another session. InterfacesBrowserTest derives
// from it and reuses the module set-up and the type texts, but goes to the database through
// functions of its own.
class ChargesBrowserTest : public zlt::testing::ModuleTest {
 protected:
  // Runs once per suite, ahead of the first SetUp, so the module directory is known before any
  // test registers modules from it.
  static void SetUpTestSuite() { use_module_directory_of(CHARGES_PATH); }
  void SetUp() override {
    start("frvcharges-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, CHARGES_PATH});
  }

  // The body returns nothing because the ASSERT macros need a void function. A failed ASSERT
  // inside it leaves just the body: the caller carries on with whatever was filled in by then.
  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }

  // Returns a copy that outlives both the session and the server's allocation. If the read fails,
  // the test is marked failed and the caller gets an all-zero record.
  vs_geballg2_t general_in_database() {
    vs_geballg2_t out{};
    in_own_session([&](telvo::ITelvo10* server) {
      vs_geballg2_t* record = nullptr;
      ASSERT_EQ(server->geballg2_get(&record), S_OK);
      out = *record;
      platform::com::CoTaskMemFree(record);
    });
    return out;
  }

  // Reads the whole record, changes the type and writes it back, so the other settings survive.
  // Type 4 on a record with currency 0 writes type 4 and currency 16; type 1 leaves the currency
  // untouched.
  void set_type_in_database(uint32_t type) {
    in_own_session([&](telvo::ITelvo10* server) {
      vs_geballg2_t* record = nullptr;
      ASSERT_EQ(server->geballg2_get(&record), S_OK);
      // Copied before the free, since the record's memory belongs to the caller and is gone after
      // the next line.
      vs_geballg2_t changed = *record;
      platform::com::CoTaskMemFree(record);
      changed.gebtyp = static_cast<vs_gebtyp_t>(type);
      // Output on terminals needs a terminal currency: the euro when the database has none.
      if (type >= 2 && changed.egwaehrung == 0) changed.egwaehrung = static_cast<vs_eg_waehrung_t>(16);
      vs_bool_t* ok = nullptr;
      ASSERT_EQ(server->geballg2_set(&changed, &ok), S_OK);
      platform::com::CoTaskMemFree(ok);
    });
  }

  // Returns the curves in the order the server lists them, which the tests rely on when they
  // compare by index. The vector is empty when the list is empty or the read failed.
  std::vector<vs_gebkurve_t> curves_in_database() {
    std::vector<vs_gebkurve_t> out;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_gebkurvelist_t* list = nullptr;
      ASSERT_EQ(server->gebkurvelist_get(&list), S_OK);
      // The elements are copied out before free_list_answer releases the array they sit in.
      out.assign(list->vs_gebkurvelist_t_val, list->vs_gebkurvelist_t_val + list->vs_gebkurvelist_t_len);
      zlt::testing::free_list_answer(list);
    });
    return out;
  }

  // The window on the system with "Call data" opened from the tree.
  Browser* open_charges(BrowserApp& app) {
    // A function returning a pointer cannot use ASSERT, so failures here are recorded with EXPECT
    // or ADD_FAILURE and signalled by nullptr. Callers must check the result before using it.
    Browser* browser = zlt::testing::open_path(app, {kSystem});
    if (!browser) return nullptr;
    EXPECT_NE(row_named(*browser, kFolder), -1);
    TreeNode* system = browser->tree().find(browser->current());
    // Expand first, then look for the child: the other descents in these tests keep the same
    // order.
    EXPECT_EQ(browser->tree().expand(*system), S_OK);
    TreeNode* charges = child_named(*system, kFolder);
    if (!charges) {
      ADD_FAILURE() << "no " << kFolder << " below the system";
      return nullptr;
    }
    // Selecting makes the folder the browser's current node, which is why callers can fetch it
    // again with tree().find(browser->current()).
    EXPECT_EQ(browser->select(*charges), S_OK);
    return browser;
  }
};

TEST_F(ChargesBrowserTest, TheFolderShowsTheRecordingTypeAndTheSubFoldersItImplies) {
  // Whatever type the database starts with is accepted; the expectations below are worked out from
  // this record.
  const vs_geballg2_t stored = general_in_database();
  BrowserApp app;
  Browser* browser = open_charges(app);
  ASSERT_NE(browser, nullptr);
  const std::vector<std::string> shown = rows(*browser);
  const int type_row = row_named(*browser, "Type of call data recording");
  ASSERT_NE(type_row, -1);
  EXPECT_EQ(list_of(*browser).item_text(type_row, 1), text_of_type(stored.gebtyp));
  // Type 2 implies the terminal folder alone, types 3 and 4 imply both, and any other value
  // implies neither.
  const bool terminal = stored.gebtyp >= 2 && stored.gebtyp <= 4, central = stored.gebtyp >= 3 && stored.gebtyp <= 4;
  EXPECT_EQ(row_named(*browser, "Call data on the terminal") != -1, terminal);
  // The central folder is named after the recording type itself, so the same text is the value in
  // the type row and the caption of the sub-folder row.
  EXPECT_EQ(row_named(*browser, text_of_type(stored.gebtyp)) != -1, central);

  // Recording type 1 set by another program: after a refresh no sub-folder row is left.
  set_type_in_database(1);
  // The change was made behind the window's back in another session, so F5 has to be handled
  // before the rows are compared.
  ASSERT_TRUE(browser->key(kVkF5, 0));
  // Comparing the complete list also catches a leftover or additional row, which a search for
  // single names would miss.
  EXPECT_EQ(rows(*browser), std::vector<std::string>{"Type of call data recording"});
  // The node is looked up again after the refresh instead of keeping a pointer from before it.
  TreeNode* charges = browser->tree().find(browser->current());
  ASSERT_NE(charges, nullptr);
  // The tree is checked separately from the list: with type 1 the folder must have no children
  // there either.
  ASSERT_EQ(browser->tree().expand(*charges), S_OK);
  EXPECT_TRUE(names(*charges).empty());

  // Recording type 4: both sub-folders.
  set_type_in_database(4);
  ASSERT_TRUE(browser->key(kVkF5, 0));
  EXPECT_NE(row_named(*browser, "Call data on the terminal"), -1);
  EXPECT_NE(row_named(*browser, text_of_type(static_cast<vs_gebtyp_t>(4))), -1);

  // The folder and both sub-folders list their rows as a report with columns, one row at a time.
  for (const std::string& sub : {std::string(), std::string("Call data on the terminal"),
                                 text_of_type(static_cast<vs_gebtyp_t>(4))}) {
    SCOPED_TRACE(sub);
    // Every round opens its own window at the charge folder, so no selection carries over from the
    // previous round.
    Browser* window = open_charges(app);
    ASSERT_NE(window, nullptr);
    // Without a sub-folder name the charge folder itself is examined, and no further step down the
    // tree is taken.
    if (!sub.empty()) {
      TreeNode* folder = window->tree().find(window->current());
      ASSERT_EQ(window->tree().expand(*folder), S_OK);
      TreeNode* node = child_named(*folder, sub);
      ASSERT_NE(node, nullptr);
      ASSERT_EQ(window->select(*node), S_OK);
    }
    EXPECT_EQ(list_of(*window).style.view, platform::ui::ListViewType::Report);
    EXPECT_TRUE(list_of(*window).style.single_sel);
  }
}

TEST_F(ChargesBrowserTest, ThePrecisionSetOnTheGeneralPageRescalesTheCurves) {
  set_type_in_database(4);
  // The factor of ten expected below holds only when starting from whole units, so the test stops
  // here if the database has a finer precision.
  ASSERT_LE(general_in_database().genauigkeit, 1) << "the database starts in whole units";
  // Curve 0 with increases of its own, as another program set them.
  in_own_session([&](telvo::ITelvo10* server) {
    // Fields not set here are zero. With the step from whole units to tenths, 7 must become 70 and
    // 12 must become 120, while the base amount stays 3.
    vs_gebkurve_t curve{};
    curve.kurvennr = 0;
    curve.sockelbetrag = 3;
    curve.steigung1 = 7;
    curve.steigung2 = 12;
    vs_bool_t* ok = nullptr;
    ASSERT_EQ(server->gebkurve_set(&curve, &ok), S_OK);
    platform::com::CoTaskMemFree(ok);
  });
  // Taken after curve 0 is written and before the window opens, so the baseline includes the new
  // increases and nothing done by the sheet.
  const std::vector<vs_gebkurve_t> curves_before = curves_in_database();
  // With no curves the comparison loop would check nothing and still pass.
  ASSERT_FALSE(curves_before.empty());
  BrowserApp app;
  Browser* browser = open_charges(app);
  ASSERT_NE(browser, nullptr);
  const int type_row = row_named(*browser, "Type of call data recording");
  ASSERT_NE(type_row, -1);
  list_of(*browser).user_select(type_row);
  char tenth[64] = {};
  // The list entry is found by its exact text, so the text for precision value 2 comes from the
  // library.
  FrvGetStringFromGebGenauigkeit(tenth, sizeof tenth, static_cast<vs_geb_genauigkeit_t>(2));
  // The popup and sheet are queued in advance because context_menu below shows them and runs the
  // sheet's callback before it returns. Code placed after that call is too late to answer either
  // one.
  host.expect_popup(kFolderFirst + 0);
  host.expect_sheet("Call data", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    const int item = page.ctl(392).find_string_exact(tenth);
    // A missing entry gives a negative index; stopping here keeps it from being passed to select.
    ASSERT_GE(item, 0);
    page.select(392, item);
    page.type(246, "0.5");
    ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  // Nothing pending means that the menu and the sheet both really appeared; without this check a
  // callback that never ran would go unnoticed.
  EXPECT_EQ(host.pending(), 0u);

  const vs_geballg2_t after = general_in_database();
  EXPECT_EQ(after.genauigkeit, 2);
  EXPECT_EQ(after.gebtyp, 4);
  EXPECT_EQ(after.steigung, 5u) << "0.5 in tenths";
  const std::vector<vs_gebkurve_t> curves_after = curves_in_database();
  ASSERT_EQ(curves_after.size(), curves_before.size());
  // Whole units to tenths: every increase times ten, base amounts as they were.
  for (size_t i = 0; i < curves_before.size(); ++i) {
    // Curves are paired by position, which the size check above makes valid for every index used
    // here.
    EXPECT_EQ(curves_after[i].steigung1, curves_before[i].steigung1 * 10) << "curve " << curves_before[i].kurvennr;
    EXPECT_EQ(curves_after[i].steigung2, curves_before[i].steigung2 * 10) << "curve " << curves_before[i].kurvennr;
    EXPECT_EQ(curves_after[i].sockelbetrag, curves_before[i].sockelbetrag);
  }
  // A fixed number besides the loop: if all increases were zero, zero times ten would satisfy the
  // loop without any rescaling having happened.
  EXPECT_EQ(curves_after[0].steigung1, 70u);
}

// A precision whose rescaled increases the curves cannot hold (25 at 1/1 would be 25000 at
// 1/1000) is refused on the page with a message; the sheet stays open and nothing is written.
TEST_F(ChargesBrowserTest, APrecisionTheCurvesCannotHoldIsRefusedAndWritesNothing) {
  set_type_in_database(4);
  in_own_session([&](telvo::ITelvo10* server) {
    vs_gebkurve_t curve{};
    curve.kurvennr = 3;
    // At 1/1000 this 9 would become 9000 and the 25 below 25000. The message expected later names
    // the 25 and curve 3, so these values and that text must change together.
    curve.steigung1 = 9;
    curve.steigung2 = 25;
    vs_bool_t* ok = nullptr;
    ASSERT_EQ(server->gebkurve_set(&curve, &ok), S_OK);
    platform::com::CoTaskMemFree(ok);
  });
  // The complete record is kept, not just the precision, to prove later that the amount typed on
  // the refused page was not stored either.
  const vs_geballg2_t general_before = general_in_database();
  ASSERT_LE(general_before.genauigkeit, 1);
  const std::vector<vs_gebkurve_t> curves_before = curves_in_database();
  BrowserApp app;
  Browser* browser = open_charges(app);
  ASSERT_NE(browser, nullptr);
  list_of(*browser).user_select(row_named(*browser, "Type of call data recording"));
  char thousandth[64] = {};
  FrvGetStringFromGebGenauigkeit(thousandth, sizeof thousandth, static_cast<vs_geb_genauigkeit_t>(4));
  host.expect_popup(kFolderFirst + 0);
  host.expect_sheet("Call data", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    const int item = page.ctl(392).find_string_exact(thousandth);
    ASSERT_GE(item, 0);
    page.select(392, item);
    page.type(246, "0.5");
    // Queued inside the callback and ahead of the press, because the message box comes up while OK
    // is being handled.
    host.expect_message("the increase 25 of charge curve 3 does not fit the new precision", ui::IDOK);
    // A refused OK returns false and leaves the sheet running; in the tests where the input is
    // accepted the same call returns true.
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    EXPECT_FALSE(sheet.ended());
    // The refusal left the sheet open, so it is closed here without another attempt to save.
    sheet.press(ui::SheetButton::Cancel);
  });
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  const vs_geballg2_t general_after = general_in_database();
  // A byte comparison covers every field of the record, so no list of members has to be kept up to
  // date here.
  EXPECT_EQ(std::memcmp(&general_after, &general_before, sizeof general_after), 0);
  const std::vector<vs_gebkurve_t> curves_after = curves_in_database();
  ASSERT_EQ(curves_after.size(), curves_before.size());
  for (size_t i = 0; i < curves_after.size(); ++i)
    EXPECT_EQ(std::memcmp(&curves_after[i], &curves_before[i], sizeof curves_after[i]), 0) << "curve " << i;
}

// On a new database the curve folder lists the sixteen curves under their own numbers 0-15, and
// the one opened is the one asked for.
TEST_F(ChargesBrowserTest, TheSixteenCurvesOfANewDatabaseAreNumberedZeroToFifteen) {
  set_type_in_database(4);
  BrowserApp app;
  Browser* browser = open_charges(app);
  ASSERT_NE(browser, nullptr);
  TreeNode* node = browser->tree().find(browser->current());
  // Goes down two levels: each round expands the node reached so far, steps to the named child and
  // selects it, so the curve folder is current at the end.
  for (const std::string& name : {text_of_type(static_cast<vs_gebtyp_t>(4)), std::string("Call charge curves")}) {
    ASSERT_EQ(browser->tree().expand(*node), S_OK);
    node = child_named(*node, name);
    ASSERT_NE(node, nullptr) << name;
    ASSERT_EQ(browser->select(*node), S_OK);
  }
  std::vector<std::string> numbers;
  // Builds the texts "0" to "15". The comparison after it is ordered, so a list sorted as text,
  // with "10" following "1", would fail.
  for (int n = 0; n < 16; ++n) numbers.push_back(std::to_string(n));
  EXPECT_EQ(rows(*browser), numbers);
  // Position n in the server's list must carry curve number n, which ties the row texts to the
  // stored numbers.
  for (u_int n = 0; n < curves_in_database().size(); ++n) EXPECT_EQ(curves_in_database()[n].kurvennr, n);
  // A row from the middle is opened, since row 0 could not show whether the selection was
  // respected or a default curve was taken.
  list_of(*browser).user_select(row_named(*browser, "12"));
  std::string title;
  host.expect_popup(kFolderFirst + 2);  // "Properties"
  host.expect_sheet("", [&](ui::PropertySheet& sheet) {
    // The text is copied while the sheet still exists and compared after the menu call has
    // returned.
    title = sheet.page(0).text(521);
    sheet.press(ui::SheetButton::Cancel);
  });
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(title, "Call charge curve No. 12");
}

// The central sheet from a row of the central folder and the charge-call page from a row of the
// terminal folder: what the user entered is what the database holds afterwards.
TEST_F(ChargesBrowserTest, TheCentralAndChargeCallSettingsReachTheDatabase) {
  set_type_in_database(4);
  BrowserApp app;
  Browser* browser = open_charges(app);
  ASSERT_NE(browser, nullptr);
  TreeNode* charges = browser->tree().find(browser->current());
  ASSERT_NE(charges, nullptr);
  ASSERT_EQ(browser->tree().expand(*charges), S_OK);
  // The expected order is fixed: terminal folder first, central folder second.
  EXPECT_EQ(names(*charges),
            (std::vector<std::string>{"Call data on the terminal", text_of_type(static_cast<vs_gebtyp_t>(4))}));

  TreeNode* central = child_named(*charges, text_of_type(static_cast<vs_gebtyp_t>(4)));
  ASSERT_NE(central, nullptr);
  ASSERT_EQ(browser->select(*central), S_OK);
  const int print_row = row_named(*browser, "Print-out as of:");
  ASSERT_NE(print_row, -1);
  list_of(*browser).user_select(print_row);
  host.expect_popup(kFolderFirst + 21);
  host.expect_sheet("Call data recording", [](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    // One entry is stored as typed and one is raised: 7 comes back as abtaximp 7, while 10 comes
    // back as intervallgeh 30.
    page.type(335, "7");
    page.type(353, "10");
    ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  in_own_session([&](telvo::ITelvo10* server) {
    vs_gebzentral2_t* record = nullptr;
    ASSERT_EQ(server->gebzentral2_get(&record), S_OK);
    // EXPECT rather than ASSERT, so a wrong value still lets the body reach the free below.
    EXPECT_EQ(record->abtaximp, 7u);
    EXPECT_EQ(record->intervallgeh, 30u) << "10 s are stored as 30 s";
    platform::com::CoTaskMemFree(record);
  });
  // No F5 is sent between OK and this check, so the window must have updated its row by itself.
  // The row is searched again by name rather than by its earlier index.
  EXPECT_EQ(list_of(*browser).item_text(row_named(*browser, "Print-out as of:"), 1), "7   pulses");

  TreeNode* terminal = child_named(*charges, "Call data on the terminal");
  ASSERT_NE(terminal, nullptr);
  ASSERT_EQ(browser->select(*terminal), S_OK);
  const int threshold_row = row_named(*browser, "Charge call as of threshold val.:");
  ASSERT_NE(threshold_row, -1);
  list_of(*browser).user_select(threshold_row);
  host.expect_popup(kFolderFirst + 39);
  host.expect_sheet("Call data recording", [](ui::PropertySheet& sheet) {
    // The row picked decides which page is in front: the threshold row opens the sheet on index 1,
    // the second page.
    EXPECT_EQ(sheet.active_index(), 1) << "the charge-call page";
    sheet.page(1).type(510, "250");
    ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(general_in_database().gebrueckrufab, 250u);
}


// The output interfaces of both offline systems (release 4.0 through ifpar3_*, release 6.2
// through ifpar4_*): the charge folder lists the interfaces with a charge purpose, its delete
// takes only those purposes away; an interface made on the sheets is read back and deleted.
class InterfacesBrowserTest : public ChargesBrowserTest, public ::testing::WithParamInterface<int> {
 protected:
  // Parameter 15 selects the release 6.2 system; any other value means the release 4.0 system.
  bool release62() const { return GetParam() == 15; }
  std::string database() const {
    return release62() ? zlt::testing::head_office_62_database(data_) : zlt::testing::head_office_database(data_);
  }
  // What the database holds: every interface by number, read as the system's own version reads.
  std::map<uint32_t, vs_ifpar3_t> interfaces_in_database() {
    // Keyed by interface number, so tests can ask for one interface with count() whatever order
    // the server lists them in.
    std::map<uint32_t, vs_ifpar3_t> out;
    if (release62()) {
      zlt::testing::in_release62_session(database(), [&](telvo::ITelvo15* server) {
        vs_ifparlist4_t* list = nullptr;
        ASSERT_EQ(server->ifparlist4_get(&list), S_OK);
        // Each release 6.2 entry wraps the older record. Keeping just that part gives both
        // releases the same result type, so the test body needs no branches.
        for (u_int i = 0; i < list->vs_ifparlist4_t_len; ++i)
          out[list->vs_ifparlist4_t_val[i].ifpar3.ifid] = list->vs_ifparlist4_t_val[i].ifpar3;
        zlt::testing::free_list_answer(list);
      });
    } else {
      zlt::testing::in_offline_session<telvo::ITelvo10>(database(), [&](telvo::ITelvo10* server) {
        vs_ifparlist3_t* list = nullptr;
        ASSERT_EQ(server->ifparlist3_get(&list), S_OK);
        for (u_int i = 0; i < list->vs_ifparlist3_t_len; ++i) out[list->vs_ifparlist3_t_val[i].ifid] = list->vs_ifparlist3_t_val[i];
        zlt::testing::free_list_answer(list);
      });
    }
    // Entries whose state or type is NONE count as absent, so a deleted interface is missing from
    // the map even if the server still lists its slot. erase returns the following iterator, which
    // keeps the loop valid after a removal.
    for (auto it = out.begin(); it != out.end();)
      it = it->second.ifstate == VS_IFSTATE_NONE || it->second.typ == VS_IFTYP_NONE ? out.erase(it) : std::next(it);
    return out;
  }
  // Creates an Ethernet interface with the given purpose bits directly in the database and returns
  // the number assigned to it. If the creation fails the result is 0, which the test checks for.
  uint32_t seed(uint32_t purposes, uint32_t port) {
    vs_ifpar3_t r{};
    r.art = VS_IFART_COMPUTER;
    r.typ = VS_IFTYP_ETHERNET;
    // Copies eight characters without a terminator; any remaining bytes of the field are zero from
    // the initialisation of r.
    std::memcpy(r.ipaddr.ipaddr, "10.0.0.9", 8);
    r.port = port;
    r.applikationen = purposes;
    r.baudrate = VS_BAUD_9600;
    r.format = VS_EZFORMAT_10;
    uint32_t ifid = 0;
    zlt::testing::in_offline_session<telvo::ITelvo10>(database(), [&](telvo::ITelvo10* server) {
      vs_ifpar3_t* made = nullptr;
      ASSERT_EQ(server->ifpar3_create(&r, &made), S_OK);
      ifid = made->ifid;
      platform::com::CoTaskMemFree(made);
    });
    return ifid;
  }
  // The window on the system with "Output interfaces" opened from the tree.
  Browser* open_interfaces(BrowserApp& app) {
    // Must come before the window opens: the path below goes through the folder that is named
    // after type 4 and exists for that type.
    set_type_in_database_of(4);
    // The release 6.2 system lies one level deeper in the tree, below "Branch offices".
    Browser* browser = release62() ? zlt::testing::open_path(app, {"Branch offices", "Head office 6.2 (offline)"})
                                   : zlt::testing::open_path(app, {kSystem});
    if (!browser) return nullptr;
    TreeNode* node = browser->tree().find(browser->current());
    for (const std::string& name : {std::string(kFolder), text_of_type(static_cast<vs_gebtyp_t>(4)),
                                    std::string("Output interfaces")}) {
      EXPECT_EQ(browser->tree().expand(*node), S_OK);
      node = child_named(*node, name);
      // Returning here keeps the next step from using a null node; the test then stops at its own
      // check of the result.
      if (!node) {
        ADD_FAILURE() << "no " << name;
        return nullptr;
      }
      EXPECT_EQ(browser->select(*node), S_OK);
    }
    return browser;
  }
  // Unlike set_type_in_database, this writes to the database chosen by the parameter and fills in
  // an unset currency for every type, not just from type 2 upwards.
  void set_type_in_database_of(uint32_t type) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(database(), [&](telvo::ITelvo10* server) {
      vs_geballg2_t* record = nullptr;
      ASSERT_EQ(server->geballg2_get(&record), S_OK);
      vs_geballg2_t changed = *record;
      platform::com::CoTaskMemFree(record);
      changed.gebtyp = static_cast<vs_gebtyp_t>(type);
      if (changed.egwaehrung == 0) changed.egwaehrung = static_cast<vs_eg_waehrung_t>(16);
      vs_bool_t* ok = nullptr;
      ASSERT_EQ(server->geballg2_set(&changed, &ok), S_OK);
      platform::com::CoTaskMemFree(ok);
    });
  }
};

TEST_P(InterfacesBrowserTest, ChargeInterfacesAreListedMadeAndDeletedForTheirChargePurposes) {
  // The first and third carry purposes the charge folder shows, the second does not. All three
  // exist before the window opens, so the first listing must already tell them apart.
  const uint32_t recording = seed(0x1, 8801), other = seed(0x80, 8802), both = seed(0x1001, 8803);
  ASSERT_TRUE(recording && other && both);
  BrowserApp app;
  Browser* browser = open_interfaces(app);
  ASSERT_NE(browser, nullptr);
  // The exact list proves that the interface with purpose 0x80 is left out and that no other
  // charge interface is present at the start.
  EXPECT_EQ(rows(*browser), (std::vector<std::string>{std::to_string(recording), std::to_string(both)}));

  // Delete the third: only the charge purposes go.
  list_of(*browser).user_select(row_named(*browser, std::to_string(both)));
  host.expect_popup(kFolderFirst + 16);
  host.expect_message("Do you really want to delete the interface", ui::IDYES);
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  // With 0x1001 both bits are charge purposes: removing them leaves 0, and the interface itself
  // disappears with its last purpose.
  std::map<uint32_t, vs_ifpar3_t> held = interfaces_in_database();
  EXPECT_EQ(held.count(both), 0u) << "no purpose was left";
  // ASSERT is needed because indexing the map with a missing number would insert an empty record
  // instead of failing.
  ASSERT_EQ(held.count(other), 1u);
  EXPECT_EQ(held[other].applikationen, 0x80u);
  EXPECT_EQ(rows(*browser), std::vector<std::string>{std::to_string(recording)});

  // A printer on V.24 port 1 of the module in frame 1, slot 17, made from the sheets.
  host.expect_popup(kFolderFirst + 12);
  host.expect_sheet("New interface", [&](ui::PropertySheet& sheet) {
    ui::PropertyPage& page = sheet.page(0);
    const int printer = page.ctl(465).find_string_exact("Printer");
    ASSERT_GE(printer, 0);
    page.select(465, printer);
    const int port = page.ctl(498).find_string_exact("V24-1");
    ASSERT_GE(port, 0);
    page.select(498, port);
    // The databases hold one module with V.24 ports: the control module in frame 1, slot 17.
    const int module = page.ctl(182).find_string_exact("1 / 17 (Control)");
    ASSERT_GE(module, 0);
    page.select(182, module);
    ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  // One interface remains after the deletion, so row 0 is that one. It is merely the selected row
  // while the command for a new interface is chosen.
  list_of(*browser).user_select(0);
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  held = interfaces_in_database();
  // The sheet does not hand back the new number, so the interface is recognised by its port type,
  // frame and slot. The value stays 0 if none matches.
  uint32_t made = 0;
  for (const auto& [id, r] : held)
    if (r.typ == VS_IFTYP_V24_1 && r.ra == 1 && r.eb == 17) made = id;
  ASSERT_NE(made, 0u);
  EXPECT_EQ(held[made].art, VS_IFART_DRUCKER);
  // Bit 0x1 was not set by the test: an interface made from this folder must receive a charge
  // purpose, or it would not be listed here.
  EXPECT_NE(held[made].applikationen & 0x1u, 0u);
  EXPECT_NE(row_named(*browser, std::to_string(made)), -1);

  list_of(*browser).user_select(row_named(*browser, std::to_string(made)));
  host.expect_popup(kFolderFirst + 16);
  host.expect_message("Do you really want to delete the interface", ui::IDYES);
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  // The new printer vanishes completely, so the delete left it no purpose either.
  EXPECT_EQ(interfaces_in_database().count(made), 0u);
}

// Runs the interface test once per system, so a change to either release's path is exercised by
// the same steps.
INSTANTIATE_TEST_SUITE_P(BothReleases, InterfacesBrowserTest, ::testing::Values(10, 15));

// An account made on the account page is found by the account search and deleted again.
TEST_F(ChargesBrowserTest, AnAccountIsMadeFoundAndDeleted) {
  set_type_in_database(4);
  BrowserApp app;
  Browser* browser = open_charges(app);
  ASSERT_NE(browser, nullptr);
  TreeNode* node = browser->tree().find(browser->current());
  for (const std::string& name : {text_of_type(static_cast<vs_gebtyp_t>(4)), std::string("Accounts")}) {
    ASSERT_EQ(browser->tree().expand(*node), S_OK);
    node = child_named(*node, name);
    ASSERT_NE(node, nullptr) << name;
    ASSERT_EQ(browser->select(*node), S_OK);
  }
  // Reads the account numbers through a search: begin gives a cursor, next fills one batch of at
  // most 100, end closes it. One batch is enough here, as the test never holds more than one
  // account.
  auto accounts = [&] {
    std::vector<std::string> numbers;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_cookie_t* cursor = nullptr;
      ASSERT_EQ(server->gebktosearch_begin(&cursor), S_OK);
      vs_gebktosearchlistinfo_t* batch = nullptr;
      ASSERT_EQ(server->gebktosearch_next(cursor, 100, &batch), S_OK);
      // The length is capped at 7, so a number filling all seven characters needs no terminator;
      // "4711" yields four characters.
      for (u_int i = 0; i < batch->gebktolist.vs_gebktolist_t_len; ++i)
        numbers.emplace_back(batch->gebktolist.vs_gebktolist_t_val[i].ktonr.ktonr,
                             strnlen(batch->gebktolist.vs_gebktolist_t_val[i].ktonr.ktonr, 7));
      vs_bool_t* done = nullptr;
      // The search is ended with the cookie that came back in the batch, so this must happen
      // before the batch is freed.
      server->gebktosearch_end(&batch->cookie, &done);
      platform::com::CoTaskMemFree(done);
      // Inner buffers are released before the structures that hold their pointers; the reverse
      // order would read freed memory.
      platform::com::CoTaskMemFree(batch->cookie.cookie.cookie_val);
      platform::com::CoTaskMemFree(batch->gebktolist.vs_gebktolist_t_val);
      platform::com::CoTaskMemFree(batch);
      platform::com::CoTaskMemFree(cursor->cookie.cookie_val);
      platform::com::CoTaskMemFree(cursor);
    });
    return numbers;
  };
  // Starting from no accounts makes the later comparison exact: the one number found must be the
  // one entered on the page.
  ASSERT_TRUE(accounts().empty());
  host.expect_popup(kFolderFirst + 17);
  host.expect_sheet("New call charge accounts", [&](ui::PropertySheet& sheet) {
    sheet.page(0).type(464, "4711");
    sheet.page(0).type(428, "12");
    ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(accounts(), std::vector<std::string>{"4711"});
  const int row = row_named(*browser, "4711");
  ASSERT_NE(row, -1);
  list_of(*browser).user_select(row);
  host.expect_popup(kFolderFirst + 19);
  // The question names the account, which confirms that the selected row and not some other
  // account is about to go.
  host.expect_message("Do you really want to delete the call charge account 4711 ?", ui::IDYES);
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);
  // The deletion is checked twice, in the database through a new search and then in the window's
  // own rows.
  EXPECT_TRUE(accounts().empty());
  EXPECT_EQ(row_named(*browser, "4711"), -1);
}

}  // namespace
