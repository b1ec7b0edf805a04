// The network connections of the offline test system as a user works on them in the browser:
// "Head office (offline)" > Network > Connections; a new connection made through the dialog,
// its gateway changed, and the connection deleted, each step read back by a second program on
// the same database.
#include <gtest/gtest.h>

#include <cstdio>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "frvtools/addresses.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace com = platform::com;
namespace ui = platform::ui;
using com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::testing::list_of;
using zlt::testing::row_named;
using zlt::testing::rows;

// Plays a user's actions in the browser against a scripted host and checks the outcome both in the
// list on screen and in what a separate session reads from the server. A test opens a path, then
// choose() queues the expected menu command and the dialog or message that follows before it opens
// the context menu. The lambdas given to expect_sheet act as the user inside the dialog, and
// host.pending() must be 0 afterwards, or an expected step never happened. Row totals are compared
// with a count taken at the start, so the tests don't depend on how much the databases hold.
constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
// The offsets are the command ids less 0x8000 (32768), so 32775 becomes 7. choose() adds the
// folder's first command: 0x1000 + 7 = 0x1007 is what the popup is expected to offer.
constexpr unsigned kNewConnection = 32775 - 0x8000, kDelete = 32774 - 0x8000, kProperties = 32783 - 0x8000;
constexpr int IDC_NAME = 206, IDC_NETMASK = 208, IDC_GATEWAY = 218;
constexpr int kGeneral = 0, kIp = 2;

// The records hold names and addresses in fields of fixed width that may be full without a closing
// zero, so the length is bounded: "lan-test" in a field of 32 gives 8 characters.
std::string text_of(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

class LanBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(LAN_PATH); }
  // googletest calls this before each test, so the host is started and the modules are registered
  // anew, while the module directory is set once for the suite.
  void SetUp() override {
    start("frvlan-browser", /*hive_files=*/true);
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, LAN_PATH, NODEDLG_PATH,
                      NETDEVDLG_PATH});
  }

  // The components the database holds, read through the version-5 search by a second program.
  std::vector<vs_ncinfo2_t> components() {
    std::vector<vs_ncinfo2_t> out;
    zlt::testing::in_offline_session<telvo::ITelvo10>(
        zlt::testing::head_office_database(data_), [&](telvo::ITelvo10* server) {
          vs_ncsearchfilter2_t filter{VS_NCSF2DISCR_NONE, {}};
          vs_cookie_t* first = nullptr;
          // An ASSERT inside the lambda leaves only the lambda; components() then returns what it
          // has gathered so far, with the failure already recorded.
          ASSERT_EQ(server->ncsearch_begin2(&filter, &first), S_OK);
          // The cookie's bytes are copied into a string of our own, so that both blocks of the
          // server can be freed at once.
          std::string bytes(first->cookie.cookie_val, first->cookie.cookie_len);
          com::CoTaskMemFree(first->cookie.cookie_val);
          com::CoTaskMemFree(first);
          // Builds a cookie that borrows the string's buffer. It must be made anew after `bytes`
          // changes, which is why this is a lambda and not a variable.
          const auto cursor = [&] {
            vs_cookie_t c{};
            c.cookie.cookie_len = static_cast<u_int>(bytes.size());
            c.cookie.cookie_val = bytes.data();
            return c;
          };
          // An empty batch ends the search, not a short one. With 13 components and full batches,
          // the calls return 10, 3 and 0 records.
          for (bool more = true; more;) {
            vs_ncsearch_next2_arg_t arg{cursor(), 10};
            vs_ncsearchinfo2listinfo_t* batch = nullptr;
            ASSERT_EQ(server->ncsearch_next2(&arg, &batch), S_OK);
            const vs_ncinfo2list_t& list = batch->ncinfo2list;
            out.insert(out.end(), list.vs_ncinfo2list_t_val, list.vs_ncinfo2list_t_val + list.vs_ncinfo2list_t_len);
            // The count and the next cookie are taken out before the frees below, as both live in
            // memory that belongs to the batch.
            more = list.vs_ncinfo2list_t_len != 0;
            bytes.assign(batch->cookie.cookie.cookie_val, batch->cookie.cookie.cookie_len);
            // The inner blocks are freed before the batch, because the pointers to them are stored
            // in it.
            com::CoTaskMemFree(list.vs_ncinfo2list_t_val);
            com::CoTaskMemFree(batch->cookie.cookie.cookie_val);
            com::CoTaskMemFree(batch);
          }
          vs_bool_t* ended = nullptr;
          EXPECT_EQ(server->ncsearch_end(cursor(), &ended), S_OK);
          com::CoTaskMemFree(ended);
        });
    return out;
  }
  // The result points into the caller's vector, so it is valid only until that vector is changed
  // or assigned again. Null means that no component has the name.
  const vs_ncinfo2_t* named(const std::vector<vs_ncinfo2_t>& list, const std::string& name) {
    for (const auto& c : list)
      if (text_of(c.name.ncname, 32) == name) return &c;
    return nullptr;
  }
  // The user's context menu in the view, choosing the command at `offset` of the folder's menu.
  void choose(Browser& browser, unsigned offset, const std::function<void()>& then) {
    // The menu choice and, through then(), the dialog must be queued before the menu opens,
    // because the command runs inside the context_menu call.
    host.expect_popup(kFolderFirst + offset);
    then();
    ui::Window* view = ui::Window::from_handle(browser.view_window());
    ASSERT_NE(view, nullptr);
    // The list is found by looking for the first control that has one, so the tests needn't know
    // its id.
    for (int id : view->control_ids())
      if (view->ctl(id).list) return view->context_menu(id, ui::Point{10, 10});
    // This failure and the ASSERT above end choose() but not the test; the pending() check after
    // each call also catches a menu that never opened.
    ADD_FAILURE() << "no list in the view";
  }
};

TEST_F(LanBrowserTest, TheUserCreatesEditsAndDeletesANetworkConnection) {
  const size_t before = components().size();
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "Network", "Connections"});
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(rows(*browser).size(), before);

  // New: name, mask and gateway on the sheet's pages, OK.
  choose(*browser, kNewConnection, [&] { host.expect_sheet("Properties of network connection", [](ui::PropertySheet& sheet) {
    sheet.page(kGeneral).type(IDC_NAME, "lan-test");
    // When this fails the lambda ends without pressing OK, and the checks on the database below
    // fail as well.
    ASSERT_TRUE(sheet.select_page(kIp));
    sheet.page(kIp).set_ip(IDC_NETMASK, {255, 255, 0, 0});
    sheet.page(kIp).set_ip(IDC_GATEWAY, {192, 168, 1, 1});
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  }); });
  EXPECT_EQ(host.pending(), 0u);
  auto after = components();
  ASSERT_EQ(after.size(), before + 1);
  // `made` points into `after`, so it may be used only until `after` is read again following the
  // deletion.
  const vs_ncinfo2_t* made = named(after, "lan-test");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(text_of(made->netmask.ipaddr, 16), "255.255.0.0");
  EXPECT_EQ(text_of(made->defgw.ipaddr, 16), "192.168.1.1");
  // The row is looked up in the browser that was already open, so this fails if the new connection
  // appears only after the folder is opened again.
  EXPECT_GE(row_named(*browser, "lan-test"), 0) << "listed at once";

  // Properties: the gateway changed.
  list_of(*browser).user_select(row_named(*browser, "lan-test"));
  // Properties works on the selected row, so the selection has to come before the menu.
  choose(*browser, kProperties, [&] { host.expect_sheet("Properties of network connection", [](ui::PropertySheet& sheet) {
    // Makes sure that the sheet opened on the selected connection before anything is changed.
    EXPECT_EQ(sheet.page(kGeneral).text(IDC_NAME), "lan-test");
    ASSERT_TRUE(sheet.select_page(kIp));
    sheet.page(kIp).set_ip(IDC_GATEWAY, {192, 168, 1, 254});
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  }); });
  EXPECT_EQ(host.pending(), 0u);
  // Filled inside the session and compared after it; the server's block is freed before the
  // session ends, so the record is copied by value.
  vs_ncinfo3_t stored{};
  zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_),
                                                    [&](telvo::ITelvo10* server) {
                                                      vs_ncinfo3_t* r = nullptr;
                                                      ASSERT_EQ(server->ncinfo3_get(made->ncid, &r), S_OK);
                                                      stored = *r;
                                                      com::CoTaskMemFree(r);
                                                    });
  EXPECT_EQ(text_of(stored.defgw.ipaddr, 16), "192.168.1.254");
  // The mask was not touched in the second sheet, so this shows that an edit of one field keeps
  // the others.
  EXPECT_EQ(text_of(stored.netmask.ipaddr, 16), "255.255.0.0");

  // Delete, confirmed: gone from the database and the list.
  list_of(*browser).user_select(row_named(*browser, "lan-test"));
  // The expected text includes the name, so a deletion aimed at another row would fail here.
  choose(*browser, kDelete,
         [&] { host.expect_message("Do you really want to delete the network connection lan-test?", ui::IDYES); });
  EXPECT_EQ(host.pending(), 0u);
  // Reading again replaces the vector, and `made` must not be used from here on.
  after = components();
  EXPECT_EQ(after.size(), before);
  EXPECT_EQ(named(after, "lan-test"), nullptr);
  EXPECT_EQ(row_named(*browser, "lan-test"), -1);
}

// On a release-6.2 system a new connection's internal codec table is given two rows on its codec
// page, G.711 A-law first and G.729 second: OK stores both, as a second program reads them, and
// Properties shows them again in that order.
TEST_F(LanBrowserTest, ANewConnectionKeepsTwoCodecsInTheirPriorityOrder) {
  const std::string db = zlt::testing::head_office_62_database(data_);
  BrowserApp app;
  Browser* browser =
      zlt::testing::open_path(app, {"Branch offices", "Head office 6.2 (offline)", "Network", "Connections"});
  ASSERT_NE(browser, nullptr);
  constexpr int IDC_CODEC = 154;
  // The codec page is looked up by its caption instead of a fixed index. Null means that there is
  // no such page or that it could not be selected, so the callers check the result first.
  auto codec_page = [](ui::PropertySheet& sheet) -> ui::PropertyPage* {
    for (int i = 0; i < sheet.page_count(); ++i)
      if (sheet.page(i).caption() == "Int. Codec") return sheet.select_page(i) ? &sheet.page(i) : nullptr;
    return nullptr;
  };
  choose(*browser, kNewConnection, [&] {
    host.expect_sheet("Properties of network connection", [&](ui::PropertySheet& sheet) {
      sheet.page(kGeneral).type(IDC_NAME, "two-codecs");
      ui::PropertyPage* codecs = codec_page(sheet);
      ASSERT_NE(codecs, nullptr);
      for (const auto& [row, name] : {std::pair<int, const char*>{0, "G.711 A-law"}, {1, "G.729"}}) {
        // The entry is searched by its text, so the test doesn't depend on the order of the codecs
        // in the box. The boxes have consecutive ids: 154 for the first row and 155 for the
        // second.
        const int at = codecs->ctl(IDC_CODEC + row).find_string_exact(name);
        ASSERT_GE(at, 0) << name;
        codecs->select(IDC_CODEC + row, at);
      }
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  });
  EXPECT_EQ(host.pending(), 0u);
  vs_id_t id{};
  std::string stored;
  zlt::testing::in_release62_session(db, [&](telvo::ITelvo15* server) {
    vs_ncsearchfilter2_t filter{VS_NCSF2DISCR_NONE, {}};
    vs_cookie_t* first = nullptr;
    ASSERT_EQ(server->ncsearch_begin2(&filter, &first), S_OK);
    // A single batch is read, so the new connection must be among the first 50. The argument
    // shares the cookie bytes of `first`, which is therefore freed only at the end.
    vs_ncsearch_next2_arg_t arg{*first, 50};
    vs_ncsearchinfo2listinfo_t* batch = nullptr;
    ASSERT_EQ(server->ncsearch_next2(&arg, &batch), S_OK);
    for (u_int i = 0; i < batch->ncinfo2list.vs_ncinfo2list_t_len; ++i)
      if (text_of(batch->ncinfo2list.vs_ncinfo2list_t_val[i].name.ncname, 32) == "two-codecs")
        id = batch->ncinfo2list.vs_ncinfo2list_t_val[i].ncid;
    vs_bool_t* ended = nullptr;
    EXPECT_EQ(server->ncsearch_end(batch->cookie, &ended), S_OK);
    // All six pointers are collected before the loop frees the first of them, so freeing `batch`
    // or `first` doesn't disturb the reading of the blocks they point to.
    for (void* p : {static_cast<void*>(ended), static_cast<void*>(batch->ncinfo2list.vs_ncinfo2list_t_val),
                    static_cast<void*>(batch->cookie.cookie.cookie_val), static_cast<void*>(batch),
                    static_cast<void*>(first->cookie.cookie_val), static_cast<void*>(first)})
      com::CoTaskMemFree(p);
    vs_ncinfo4_t* r = nullptr;
    ASSERT_EQ(server->ncinfo4_get(id, &r), S_OK);
    // The rows are visited in their stored order and the empty ones skipped, so the string records
    // the priority as well as the choice.
    for (const vs_codecinfo2_t& row : r->codecinfo_intern)
      if (row.codec != VS_VOIPCODEC_NONE) stored += std::to_string(row.codec) + ";";
    com::CoTaskMemFree(r);
  });
  // The first row adds "1;" and the second "4;". Swapped rows would give "4;1;" and fail.
  EXPECT_EQ(stored, "1;4;");  // G.711 A-law, then G.729

  list_of(*browser).user_select(row_named(*browser, "two-codecs"));
  std::string shown;
  choose(*browser, kProperties, [&] {
    host.expect_sheet("Properties of network connection", [&](ui::PropertySheet& sheet) {
      ui::PropertyPage* codecs = codec_page(sheet);
      ASSERT_NE(codecs, nullptr);
      shown = codecs->text(IDC_CODEC) + "|" + codecs->text(IDC_CODEC + 1);
      // Cancel closes the sheet without saving, as the test only wants to see what it shows.
      EXPECT_TRUE(sheet.press(ui::SheetButton::Cancel));
    });
  });
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(shown, "G.711 A-law|G.729");
}

// A component made by a second program without a module (frame 0, slot 0) is found by the search
// over all components, listed in the folder and deleted from it; no new device is offered it.
TEST_F(LanBrowserTest, AConnectionWithoutAModuleIsListedAndDeleted) {
  const size_t before = components().size();
  zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), [&](telvo::ITelvo10* server) {
    vs_ncinfo3_t* proposal = nullptr;
    ASSERT_EQ(server->ncinfo3_default(&proposal), S_OK);
    // The server's proposal supplies valid values for the rest of the record; only the module's
    // place and the name are replaced.
    vs_ncinfo3_t in = *proposal;
    com::CoTaskMemFree(proposal);
    in.sbg = vs_bg_t{};
    // Nine characters are copied, without a closing zero. The name reads back correctly because
    // the rest of the proposal's name field is empty.
    std::memcpy(in.name.ncname, "no-module", 9);
    vs_ncinfo3_t* made = nullptr;
    ASSERT_EQ(server->nc_create3(&in, &made), S_OK);
    com::CoTaskMemFree(made);
  });
  auto held = components();
  ASSERT_EQ(held.size(), before + 1);
  ASSERT_NE(named(held, "no-module"), nullptr);
  EXPECT_EQ(named(held, "no-module")->sbg.r, 0u);
  BrowserApp app;
  // The browser is opened after the component was made, so this tests how the folder loads its
  // rows and not how it follows a change.
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "Network", "Connections"});
  ASSERT_NE(browser, nullptr);
  const int row = row_named(*browser, "no-module");
  // On a failure the message prints all rows, which shows what the folder listed instead.
  ASSERT_GE(row, 0) << ::testing::PrintToString(rows(*browser));
  list_of(*browser).user_select(row);
  choose(*browser, kDelete,
         [&] { host.expect_message("Do you really want to delete the network connection no-module?", ui::IDYES); });
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(components().size(), before);
  EXPECT_EQ(row_named(*browser, "no-module"), -1);
}

// The IP hardware the database holds, read by a second program through the version-8 search.
std::vector<vs_iphwinfo3_t> iphw_of(const std::string& folder) {
  std::vector<vs_iphwinfo3_t> out;
  zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(folder), [&](telvo::ITelvo10* server) {
    vs_iphwsearchfilter_t all = VS_IPHWSEARCHMASK_ALL;
    vs_cookie_t* first = nullptr;
    ASSERT_EQ(server->iphwsearch_begin(&all, &first), S_OK);
    // As in components(), the cookie is kept in a string of our own and lent to each call, and the
    // server's blocks are freed straight away.
    std::string bytes(first->cookie.cookie_val, first->cookie.cookie_len);
    com::CoTaskMemFree(first->cookie.cookie_val);
    com::CoTaskMemFree(first);
    const auto cursor = [&] {
      vs_cookie_t c{};
      c.cookie.cookie_len = static_cast<u_int>(bytes.size());
      c.cookie.cookie_val = bytes.data();
      return c;
    };
    // Runs until a batch comes back empty; the records are copied to `out` before their block is
    // freed.
    for (bool more = true; more;) {
      vs_iphwsearch_next3_arg_t arg{cursor(), 10};
      vs_iphwsearchinfo3listinfo_t* batch = nullptr;
      ASSERT_EQ(server->iphwsearch_next3(&arg, &batch), S_OK);
      const vs_iphwinfo3list_t& list = batch->iphwinfo3list;
      out.insert(out.end(), list.vs_iphwinfo3list_t_val, list.vs_iphwinfo3list_t_val + list.vs_iphwinfo3list_t_len);
      more = list.vs_iphwinfo3list_t_len != 0;
      bytes.assign(batch->cookie.cookie.cookie_val, batch->cookie.cookie.cookie_len);
      com::CoTaskMemFree(list.vs_iphwinfo3list_t_val);
      com::CoTaskMemFree(batch->cookie.cookie.cookie_val);
      com::CoTaskMemFree(batch);
    }
    vs_bool_t* ended = nullptr;
    EXPECT_EQ(server->iphwsearch_end(cursor(), &ended), S_OK);
    com::CoTaskMemFree(ended);
  });
  return out;
}

// The row whose cell in `column` reads `text`, or -1.
int row_with(Browser& browser, int column, const std::string& text) {
  // The whole cell must be equal, and the first match wins. Row 0 is a valid result, so callers
  // compare with >= 0.
  auto& list = list_of(browser);
  for (int i = 0; i < list.count(); ++i)
    if (list.item_text(i, column) == text) return i;
  return -1;
}

// Network > IP hardware: an IP device made through the IP-device dialog (name and MAC address),
// renamed and deleted, each step read back by a second program; the rows show the MAC texts of
// the database in the dashed form.
TEST_F(LanBrowserTest, TheUserCreatesRenamesAndDeletesAnIpDevice) {
  // The offsets are specific to this folder: deleting is 32770 - 32768 = 2 here but 6 in the
  // connections folder, so kDelete must not be used. Properties has the same offset, 15, in both.
  constexpr unsigned kNewOther = 32776 - 0x8000, kDeleteIphw = 32770 - 0x8000;
  constexpr int IDC_IPHW_NAME = 206, IDC_MAC = 203, IDC_TYPE = 202, IDC_CONNECTION = 207, kIpPage = 1, kNameColumn = 2, kMacColumn = 3;
  const size_t before = iphw_of(data_).size();
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "Network", "IP hardware"});
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(rows(*browser).size(), before);

  choose(*browser, kNewOther, [&] { host.expect_sheet("Properties of IP hardware", [](ui::PropertySheet& sheet) {
    ui::PropertyPage& general = sheet.page(0);
    // The type is chosen by its text, because its position in the box may differ between systems.
    const int external = general.ctl(IDC_TYPE).find_string_exact("External");
    ASSERT_GE(external, 0);
    general.select(IDC_TYPE, external);
    general.type(IDC_IPHW_NAME, "iphw-test");
    ASSERT_TRUE(sheet.select_page(kIpPage));
    // Entered with colons on purpose: the list and the stored record are later expected to show
    // dashes.
    sheet.page(kIpPage).type(IDC_MAC, "00:11:22:33:44:55");
    // A connection is chosen only when the box offers one, so the test also works on a system
    // without any.
    if (sheet.page(kIpPage).ctl(IDC_CONNECTION).items.size()) sheet.page(kIpPage).select(IDC_CONNECTION, 0);
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  }); });
  EXPECT_EQ(host.pending(), 0u);
  auto after = iphw_of(data_);
  ASSERT_EQ(after.size(), before + 1);
  const vs_iphwinfo3_t* made = nullptr;
  for (const auto& r : after)
    if (text_of(r.name.iphwname, 32) == "iphw-test") made = &r;
  ASSERT_NE(made, nullptr);
  // The id is copied by value and serves to read the same device again after its name has changed.
  const vs_id_t id = made->iphwid;
  const int row = row_with(*browser, kNameColumn, "iphw-test");
  ASSERT_GE(row, 0) << "listed at once";
  EXPECT_EQ(list_of(*browser).item_text(row, kMacColumn), "00-11-22-33-44-55");

  list_of(*browser).user_select(row);
  choose(*browser, kProperties, [&] { host.expect_sheet("Properties of IP hardware", [](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page(0).text(IDC_IPHW_NAME), "iphw-test");
    sheet.page(0).type(IDC_IPHW_NAME, "iphw-renamed");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  }); });
  EXPECT_EQ(host.pending(), 0u);
  vs_iphwinfo3_t stored{};
  zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_),
                                                    [&](telvo::ITelvo10* server) {
                                                      vs_iphwinfo3_t* r = nullptr;
                                                      ASSERT_EQ(server->iphwinfo3_get(id, &r), S_OK);
                                                      stored = *r;
                                                      com::CoTaskMemFree(r);
                                                    });
  EXPECT_EQ(text_of(stored.name.iphwname, 32), "iphw-renamed");
  char mac[32];
  // Renaming must leave the MAC address alone. The text needs 17 characters and a closing zero,
  // which fit the buffer of 32.
  EXPECT_STREQ(FrvGetStringFromMacAddr(mac, stored.voipinfo.mac, true), "00-11-22-33-44-55");
  EXPECT_GE(row_with(*browser, kNameColumn, "iphw-renamed"), 0);

  list_of(*browser).user_select(row_with(*browser, kNameColumn, "iphw-renamed"));
  choose(*browser, kDeleteIphw,
         [&] { host.expect_message("Do you really want to delete the IP hardware object iphw-renamed?", ui::IDYES); });
  EXPECT_EQ(host.pending(), 0u);
  EXPECT_EQ(iphw_of(data_).size(), before);
  EXPECT_EQ(row_with(*browser, kNameColumn, "iphw-renamed"), -1);
}

// Many devices of one type: the rows tie on the type and come in the order of their names (then
// of their numbers), not in the order of their ids' bytes.
TEST_F(LanBrowserTest, IpDevicesOfOneTypeAreListedByNameThenNumber) {
  constexpr int kNameColumn = 2;
  std::vector<std::string> names;
  zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), [&](telvo::ITelvo10* server) {
    // The devices are made from 299 down to 0, the reverse of the expected order, so a list that
    // merely kept the order of creation would fail.
    for (int i = 299; i >= 0; --i) {
      vs_iphwinfo3_t* proposal = nullptr;
      ASSERT_EQ(server->iphwinfo3_default(VS_IPHWTYP_EXTERN, &proposal), S_OK);
      vs_iphwinfo3_t in = *proposal;
      com::CoTaskMemFree(proposal);
      char name[32], mac[16];
      // The number is padded to three digits, so sorting the texts also sorts the numbers: "Device
      // 002" comes before "Device 010".
      std::snprintf(name, sizeof name, "Device %03d", i);
      // Splitting i into two bytes gives each device its own address: 299 / 256 = 1 and 299 % 256
      // = 43 (2B) give "40-01-2B", and 0 gives "40-00-00".
      std::snprintf(mac, sizeof mac, "%02X-%02X-%02X", 0x40, i / 256, i % 256);
      std::memcpy(in.name.iphwname, name, std::strlen(name));
      std::memcpy(in.voipinfo.mac.oui, "00-1A-E8", 8);
      std::memcpy(in.voipinfo.mac.no, mac, 8);
      vs_iphwinfo3_t* made = nullptr;
      ASSERT_EQ(server->iphw_create3(&in, &made), S_OK) << name;
      com::CoTaskMemFree(made);
      // Noted only after the server has accepted the device, so `names` holds what really exists.
      names.emplace_back(name);
    }
  });
  std::sort(names.begin(), names.end());
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "Network", "IP hardware"});
  ASSERT_NE(browser, nullptr);
  std::vector<std::string> shown;
  auto& list = list_of(*browser);
  for (int i = 0; i < list.count(); ++i) {
    const std::string name = list.item_text(i, kNameColumn);
    // rfind with position 0 tests for the prefix; devices that the database held before are left
    // out of the comparison.
    if (name.rfind("Device ", 0) == 0) shown.push_back(name);
  }
  // Comparing the vectors checks the order and also that none of the 300 devices is missing or
  // listed twice.
  EXPECT_EQ(shown, names);
}

// The IP hardware of the catalogue's online system (a fake server: the offline service offers no
// SIP telephone types), read by a second session on the same server.
std::vector<vs_iphwinfo4_t> online_iphw() {
  std::vector<vs_iphwinfo4_t> out;
  com::ComPtr<telvo::ITelvo15> server;
  // EXPECT is used throughout this function because googletest's ASSERT macros need a function
  // that returns void; a missing server is handled by the return below.
  EXPECT_EQ(com::CoCreateInstance(com::make_guid("A30714B6-06BD-11D3-AD86-00E02935D8C8"), nullptr, com::CLSCTX_ALL,
                                  telvo::ITelvo15::iid, server.put_void()),
            S_OK);
  if (!server) return out;
  telvo::TELVOSESSION2 session{};
  session.uTelvoVersion = 15;
  EXPECT_EQ(server->OpenSession2(&session), S_OK);
  vs_iphwsearchfilter2_t all{1, 0, {}};
  vs_cookie_t* first = nullptr;
  EXPECT_EQ(server->iphwsearch_begin2(&all, &first), S_OK);
  // The cursor takes over the cookie's bytes, so only the outer block is freed here. Freeing the
  // bytes too would leave the next call with a dangling pointer.
  vs_cookie_t cursor = *first;
  com::CoTaskMemFree(first);
  for (;;) {
    vs_iphwsearchinfo4listinfo_t* batch = nullptr;
    EXPECT_EQ(server->iphwsearch_next4(&cursor, 10, &batch), S_OK);
    // Leaves the loop with the cursor still owning its last bytes, so the search can be ended and
    // the bytes freed below.
    if (!batch) break;
    // The old bytes are freed once the call that used them has returned. The cursor then owns the
    // batch's cookie, which is why that cookie is not freed along with the batch.
    com::CoTaskMemFree(cursor.cookie.cookie_val);
    cursor = batch->cookie;
    const vs_iphwinfo4list_t& list = batch->iphwinfo4list;
    out.insert(out.end(), list.vs_iphwinfo4list_t_val, list.vs_iphwinfo4list_t_val + list.vs_iphwinfo4list_t_len);
    // Read before the batch is freed, because `list` is a reference into it.
    const bool more = list.vs_iphwinfo4list_t_len != 0;
    com::CoTaskMemFree(list.vs_iphwinfo4list_t_val);
    com::CoTaskMemFree(batch);
    if (!more) break;
  }
  vs_bool_t* ended = nullptr;
  EXPECT_EQ(server->iphwsearch_end(cursor, &ended), S_OK);
  com::CoTaskMemFree(ended);
  com::CoTaskMemFree(cursor.cookie.cookie_val);
  EXPECT_EQ(server->CloseSession(), S_OK);
  return out;
}
// The pointer refers to an element of `list` and is lost when the caller assigns a new result to
// that vector.
const vs_iphwinfo4_t* phone_named(const std::vector<vs_iphwinfo4_t>& list, const std::string& name) {
  for (const auto& r : list)
    if (text_of(r.name.iphwname, 32) == name) return &r;
  return nullptr;
}

// Network > IP hardware on the online system: a SIP telephone made by the wizard (type, name, MAC
// address and the user of its first line), renamed through its sheet and deleted, each step read
// back by a second session.
TEST_F(LanBrowserTest, TheUserMakesASipTelephoneWithTheWizardRenamesAndDeletesIt) {
  // The offsets work as above: 32780 - 32768 = 12 starts the wizard, and 2 deletes.
  constexpr unsigned kNewSip = 32780 - 0x8000, kDeleteIphw = 32770 - 0x8000;
  constexpr int IDC_SIP_TYPE = 112, IDC_SIP_NAME = 118, IDC_SIP_MAC = 115, IDC_LINE1 = 104, kNameColumn = 2,
                kMacColumn = 3;
  const size_t before = online_iphw().size();
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Branch offices", "Branch (online)", "Network", "IP hardware"});
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(rows(*browser).size(), before);

  choose(*browser, kNewSip, [&] { host.expect_sheet("SIP Phone Wizard", [](ui::PropertySheet& w) {
    // Next leaves the welcome page. After each such step active_page() is asked again, because the
    // wizard then shows another page.
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    ui::PropertyPage& type = *w.active_page();
    const int model = type.ctl(IDC_SIP_TYPE).find_string_exact("Corvinal 4142i");
    ASSERT_GE(model, 0);
    type.select(IDC_SIP_TYPE, model);
    // Here the wizard fetches the initial record for the chosen type, so the model must be
    // selected before this press.
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    w.active_page()->type(IDC_SIP_NAME, "sip-test");
    w.active_page()->type(IDC_SIP_MAC, "00:11:22:33:44:66");
    // Leaving the page checks the name and the MAC address and stores them; a rejected entry would
    // keep the wizard here and end the script.
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    ui::PropertyPage& lines = *w.active_page();
    const int anna = lines.ctl(IDC_LINE1).find_string_exact("201, anna");
    ASSERT_GE(anna, 0);
    lines.select(IDC_LINE1, anna);
    ASSERT_TRUE(w.press(ui::SheetButton::Next));
    // The telephone is created by this press and not before, so the earlier steps leave the server
    // unchanged.
    EXPECT_TRUE(w.press(ui::SheetButton::Finish));
  }); });
  EXPECT_EQ(host.pending(), 0u);
  auto after = online_iphw();
  ASSERT_EQ(after.size(), before + 1);
  const vs_iphwinfo4_t* made = phone_named(after, "sip-test");
  ASSERT_NE(made, nullptr);
  // The wizard handles the model and the user as texts. These two values show that "Corvinal
  // 4142i" and "201, anna" were turned back into the right type number and user id.
  EXPECT_EQ(made->voipinfo.hwtyp, 37);
  EXPECT_EQ(made->lines[0].sipuserid.id[0], 11);
  char mac[32];
  EXPECT_STREQ(FrvGetStringFromMacAddr(mac, made->voipinfo.mac, true), "00-11-22-33-44-66");
  const int row = row_with(*browser, kNameColumn, "sip-test");
  ASSERT_GE(row, 0) << "listed at once";
  EXPECT_EQ(list_of(*browser).item_text(row, kMacColumn), "00-11-22-33-44-66");

  list_of(*browser).user_select(row);
  choose(*browser, kProperties, [&] { host.expect_sheet("SIP Phone Properties", [](ui::PropertySheet& sheet) {
    EXPECT_EQ(sheet.page(0).text(IDC_SIP_NAME), "sip-test");
    sheet.page(0).type(IDC_SIP_NAME, "sip-renamed");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  }); });
  EXPECT_EQ(host.pending(), 0u);
  after = online_iphw();
  // The old name must be gone as well, which tells a renamed telephone from a second one made
  // beside it.
  EXPECT_EQ(phone_named(after, "sip-test"), nullptr);
  ASSERT_NE(phone_named(after, "sip-renamed"), nullptr);
  EXPECT_GE(row_with(*browser, kNameColumn, "sip-renamed"), 0);

  list_of(*browser).user_select(row_with(*browser, kNameColumn, "sip-renamed"));
  choose(*browser, kDeleteIphw,
         [&] { host.expect_message("Do you really want to delete the IP hardware object sip-renamed?", ui::IDYES); });
  EXPECT_EQ(host.pending(), 0u);
  after = online_iphw();
  // The total is back at its starting value, so the wizard and the rename left no extra record
  // behind.
  EXPECT_EQ(after.size(), before);
  EXPECT_EQ(phone_named(after, "sip-renamed"), nullptr);
  EXPECT_EQ(row_with(*browser, kNameColumn, "sip-renamed"), -1);
}

}  // namespace
