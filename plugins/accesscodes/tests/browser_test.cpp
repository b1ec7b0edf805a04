// The PIN-code folders in a browser window on the test catalogue's offline system (its real
// offline database), with the root, list-view, offline server, catalogue, feature-overview and
// PIN-code modules loaded from the module directory as the program loads them: the user opens
// the system, "System features", "PIN code" and "Individual PIN code", creates, changes and
// deletes PIN codes through the sheet and sets the application's number; what the database
// holds is read back through the service API in a session of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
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

// A menu command is this base plus an offset, so "Create new PIN code" at offset 10 arrives as
// 0x100A.
constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr int IDC_PIN_NUMBER = 261, IDC_PIN_HAS_LIMIT = 269, IDC_PIN_LIMIT = 270, IDC_APP_NUMBER = 195;

// The length is bounded by `n` because a full field need not end in a zero byte; a shorter text
// stops at its zero.
std::string text4(const char* field, size_t n) { return std::string(field, strnlen(field, n)); }

class PinCodesBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(ACCESSCODES_PATH); }
  void SetUp() override {
    start("frvaccesscodes-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, FEATURES_PATH,
                      ACCESSCODES_PATH});
  }

  // An ASSERT that fails inside `body` leaves just that lambda, so the calling test still runs on
  // after the session.
  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }

  // Reads the codes in batches of up to 20, each call continuing from the cookie the previous one
  // returned. With 45 codes the batches hold 20, 20 and 5; with exactly 20, a second, empty batch
  // ends the loop.
  std::vector<vs_apppincode_t> codes_in_database() {
    std::vector<vs_apppincode_t> out;
    in_own_session([&](telvo::ITelvo10* server) {
      vs_cookie_t* cookie = nullptr;
      ASSERT_EQ(server->apppincodesearch_begin(&cookie), S_OK);
      // The cookie is copied by length, not as text, so zero bytes in it survive and the server's
      // memory can be freed at once.
      std::string bytes(cookie->cookie.cookie_val, cookie->cookie.cookie_len);
      // The inner buffer goes first, since its pointer is read from the structure freed next.
      platform::com::CoTaskMemFree(cookie->cookie.cookie_val);
      platform::com::CoTaskMemFree(cookie);
      // Builds a fresh cookie that points into `bytes` without owning it. It is valid only until
      // `bytes` changes, so one is made for each call.
      auto cursor = [&] {
        vs_cookie_t c{};
        c.cookie.cookie_len = static_cast<u_int>(bytes.size());
        c.cookie.cookie_val = bytes.data();
        return c;
      };
      for (bool done = false; !done;) {
        vs_cookie_t c = cursor();
        vs_apppincodesearchlistinfo_t* batch = nullptr;
        ASSERT_EQ(server->apppincodesearch_next(&c, 20, &batch), S_OK);
        const auto& list = batch->apppincodelist;
        // The records are copied out before their array is freed below; `list` is a reference into
        // `batch`, which is why `batch` is freed last.
        out.insert(out.end(), list.vs_apppincodelist_t_val, list.vs_apppincodelist_t_val + list.vs_apppincodelist_t_len);
        done = list.vs_apppincodelist_t_len < 20;
        bytes.assign(batch->cookie.cookie.cookie_val, batch->cookie.cookie.cookie_len);
        platform::com::CoTaskMemFree(batch->cookie.cookie.cookie_val);
        platform::com::CoTaskMemFree(list.vs_apppincodelist_t_val);
        platform::com::CoTaskMemFree(batch);
      }
      // The search is closed with the cookie of the last batch, not the one it began with.
      vs_cookie_t c = cursor();
      vs_bool_t* ended = nullptr;
      EXPECT_EQ(server->apppincodesearch_end(&c, &ended), S_OK);
      platform::com::CoTaskMemFree(ended);
    });
    return out;
  }

  // The result points into `codes` and dies with that vector or its next assignment, so the tests
  // call this again after each new read of the database.
  const vs_apppincode_t* find(const std::vector<vs_apppincode_t>& codes, const std::string& pin) {
    for (const auto& c : codes)
      if (text4(c.pinnr.pinnr, sizeof c.pinnr.pinnr) == pin) return &c;
    return nullptr;
  }

  // The window on the system with "System features", "PIN code" and `below` opened.
  Browser* open(BrowserApp& app, bool individual) {
    // With `individual` the window ends in the folder whose rows are the PIN codes; without it,
    // one level higher, where the rows are the central settings.
    if (individual) return zlt::testing::open_path(app, {"Head office (offline)", "System features", "PIN code", "Individual PIN code"});
    return zlt::testing::open_path(app, {"Head office (offline)", "System features", "PIN code"});
  }

  // Runs the command at `offset` of the menu the list view shows for its selection; `then`
  // queues what the command shows.
  template <class Then>
  void menu_command(Browser& browser, unsigned offset, Then&& then) {
    // The expectations must be queued before the context menu opens, in the order they are met:
    // first the popup's choice, then whatever the command shows.
    host.expect_popup(kFolderFirst + offset);
    then();
    ui::Window::from_handle(browser.view_window())->context_menu(1, ui::Point{10, 10});
    // Nothing may be left in the queue: a sheet or message that was expected but never appeared
    // fails here.
    EXPECT_EQ(host.pending(), 0u);
  }

  // Personal PINs of 4 digits, as another program set them.
  void set_personal_digits(unsigned digits) {
    in_own_session([&](telvo::ITelvo10* server) {
      vs_apppinpar2_t* par = nullptr;
      ASSERT_EQ(server->apppinpar2_get(&par), S_OK);
      // The whole record is read, copied and written back, so parameters other than the two
      // changed here keep their values.
      vs_apppinpar2_t changed = *par;
      platform::com::CoTaskMemFree(par);
      changed.personal_pin.stellen = digits;
      changed.personal_pin.pinverdeckt = vs_bool_false;  // shown, so that the rows name them (a new system hides them)
      vs_bool_t* ok = nullptr;
      ASSERT_EQ(server->apppinpar2_set(&changed, &ok), S_OK);
      platform::com::CoTaskMemFree(ok);
    });
  }
};

TEST_F(PinCodesBrowserTest, APinCodeIsCreatedChangedAndDeletedThroughTheSheet) {
  set_personal_digits(4);
  BrowserApp app;
  Browser* browser = open(app, true);
  ASSERT_NE(browser, nullptr);
  // Counted beforehand so that the check below measures the one added code and does not depend on
  // what the database already holds.
  const size_t before = codes_in_database().size();
  const std::string pin = "1234";

  menu_command(*browser, 10, [&] {  // Create new PIN code, from the empty list's menu
    host.expect_sheet("New PIN code", [&](ui::PropertySheet& sheet) {
      sheet.page(0).type(IDC_PIN_NUMBER, pin);
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  std::vector<vs_apppincode_t> stored = codes_in_database();
  ASSERT_EQ(stored.size(), before + 1);
  ASSERT_NE(find(stored, pin), nullptr);
  // The test requests no refresh, so the new row has to come from the folder's own update after
  // the sheet closes.
  const int row = row_named(*browser, pin);
  ASSERT_NE(row, -1) << ::testing::PrintToString(rows(*browser));

  list_of(*browser).user_select(row);
  menu_command(*browser, 8, [&] {  // Properties
    host.expect_sheet("PIN code", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      // Clicked only when not yet ticked, because a click on a ticked box would clear it again.
      if (page.check_state(IDC_PIN_HAS_LIMIT) != 1) page.click(IDC_PIN_HAS_LIMIT);
      page.type(IDC_PIN_LIMIT, "750");
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  stored = codes_in_database();
  ASSERT_NE(find(stored, pin), nullptr);
  EXPECT_EQ(find(stored, pin)->limite, 750u);

  // The row is looked up again because the edit may have moved it; the index found earlier is not
  // relied on.
  list_of(*browser).user_select(row_named(*browser, pin));
  menu_command(*browser, 9, [&] { host.expect_message(pin, ui::IDYES); });  // Delete
  EXPECT_EQ(find(codes_in_database(), pin), nullptr);
  EXPECT_EQ(row_named(*browser, pin), -1);
}

// Pressing OK on a sheet opened for two codes with different limits, without touching anything,
// must not write one code's limit to the other.
TEST_F(PinCodesBrowserTest, TwoCodesEditedTogetherKeepTheirLimits) {
  set_personal_digits(4);
  const std::string one = "9100", two = "9200";
  in_own_session([&](telvo::ITelvo10* server) {
    for (auto [pin, limit] : {std::pair{one, 300u}, std::pair{two, 800u}}) {
      vs_apppincode_t c{};
      c.pintyp = VS_PINTYP_PERSONAL;
      // Copies the four digits without a terminating zero; `c` was zero-initialised, so the bytes
      // behind them are already zero.
      std::memcpy(c.pinnr.pinnr, pin.data(), pin.size());
      c.verarbeitung = vs_bool_true;
      c.bindung = VS_BINDUNG_FREI;
      c.limite = limit;
      vs_apppincode_t* made = nullptr;
      ASSERT_EQ(server->apppincode_create(&c, &made), S_OK);
      platform::com::CoTaskMemFree(made);
    }
  });
  // The window opens after the codes are stored, so the folder's first fill already finds them.
  BrowserApp app;
  Browser* browser = open(app, true);
  ASSERT_NE(browser, nullptr);
  const int first = row_named(*browser, one), second = row_named(*browser, two);
  ASSERT_NE(first, -1);
  ASSERT_NE(second, -1);
  list_of(*browser).user_select(first);
  // The second row joins the selection as a control-click adds it.
  list_of(*browser).set_item_state(second, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
  menu_command(*browser, 8, [&] {
    host.expect_sheet("PIN code", [&](ui::PropertySheet& sheet) {
      // The limits 300 and 800 differ, so the box is expected to report 2 and not the 1 that the
      // first test takes as ticked.
      EXPECT_EQ(sheet.page(0).check_state(IDC_PIN_HAS_LIMIT), 2);
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  const std::vector<vs_apppincode_t> stored = codes_in_database();
  ASSERT_NE(find(stored, one), nullptr);
  ASSERT_NE(find(stored, two), nullptr);
  EXPECT_EQ(find(stored, one)->limite, 300u);
  EXPECT_EQ(find(stored, two)->limite, 800u);
}

TEST_F(PinCodesBrowserTest, TheApplicationNumberIsSetOnTheCentralSettings) {
  // The application gets a call number from another program; the user then changes it.
  in_own_session([&](telvo::ITelvo10* server) {
    platform::com::ComPtr<telvo::ITelvo3> three;
    // The call number is read and set through ITelvo3, which the same server object is asked for.
    ASSERT_EQ(server->QueryInterface(telvo::ITelvo3::iid, three.put_void()), S_OK);
    vs_apppinrnr_t* number = nullptr;
    ASSERT_EQ(three->apppinrnr_get(&number), S_OK);
    vs_apppinrnr_t changed = *number;
    platform::com::CoTaskMemFree(number);
    changed.mitrnr = vs_bool_true;
    std::memcpy(changed.rnr.tlnrnr, "389", 3);
    vs_bool_t* ok = nullptr;
    ASSERT_EQ(three->apppinrnr_set(&changed, &ok), S_OK);
    platform::com::CoTaskMemFree(ok);
  });
  BrowserApp app;
  Browser* browser = open(app, false);
  ASSERT_NE(browser, nullptr);
  TreeNode* node = browser->tree().find(browser->current());
  ASSERT_NE(node, nullptr);
  // The node is expanded first so that its children exist when their names are compared; the
  // comparison covers order and number as well.
  ASSERT_EQ(browser->tree().expand(*node), S_OK);
  EXPECT_EQ(names(*node),
            (std::vector<std::string>{"PIN-code parameter", "Standard accounts", "Individual PIN code"}));
  EXPECT_NE(row_named(*browser, "Application call No.:"), -1);
  const int separator = row_named(*browser, "Separator");
  ASSERT_NE(separator, -1);
  EXPECT_TRUE(list_of(*browser).cell_look(separator, 0).rule) << "the separator row is drawn as a rule";
  const int post = row_named(*browser, "Post-charging:");
  ASSERT_NE(post, -1) << ::testing::PrintToString(rows(*browser));
  list_of(*browser).user_select(post);
  // Stays empty when the number field is disabled and the sheet is cancelled; the check in the
  // last session then fails with its message.
  std::string chosen;
  menu_command(*browser, 5, [&] {  // Properties
    host.expect_sheet("Central Settings", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage& page = sheet.page(0);
      if (!page.is_enabled(IDC_APP_NUMBER)) {
        sheet.press(ui::SheetButton::Cancel);
        return;
      }
      // Seeing "389" shows that the page was filled with the number stored before the window
      // opened.
      EXPECT_EQ(page.text(IDC_APP_NUMBER), "389");
      // Differs from the stored "389", so a sheet that saved nothing would be noticed.
      chosen = "388";
      page.type(IDC_APP_NUMBER, chosen);
      ASSERT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  in_own_session([&](telvo::ITelvo10* server) {
    platform::com::ComPtr<telvo::ITelvo3> three;
    ASSERT_EQ(server->QueryInterface(telvo::ITelvo3::iid, three.put_void()), S_OK);
    vs_apppinrnr_t* number = nullptr;
    ASSERT_EQ(three->apppinrnr_get(&number), S_OK);
    ASSERT_FALSE(chosen.empty()) << "the database's application has a call number";
    // Up to four characters are read for a three-digit number, so a leftover fourth digit would
    // also fail the comparison.
    EXPECT_EQ(text4(number->rnr.tlnrnr, 4), chosen);
    platform::com::CoTaskMemFree(number);
  });
}

}  // namespace
