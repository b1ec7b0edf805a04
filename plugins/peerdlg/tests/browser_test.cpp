// The Q.SIG-over-IP dialog class as a user reaches it on the test catalogue's offline systems: a
// connection made by a second program, opened from the system's External, Q.SIG-IP folder with
// Properties, renamed and given the codec G.729 at 20 ms in the sheet, and the change read back by
// the second program from the real database.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "ferovan/search.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace com = platform::com;
namespace ui = platform::ui;
using com::ComPtr;
using com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;

constexpr unsigned kProperties = 0x1000 + 32771 - 0x8000;  // the folder menu's Properties in the list view

std::string text_of(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// Makes a connection named "Branch" through qsigip_create2 on the session's database; its
// trunk-group number.
template <class I>
unsigned make_connection(I* server) {
  vs_qsigipinfo2_default_arg_t arg{VS_XLTGTYP_QSIGIP, {}};
  vs_qsigipinfo2_t* proposal = nullptr;
  EXPECT_EQ(server->qsigipinfo2_default(&arg, &proposal), S_OK);
  if (!proposal) return {};
  std::memcpy(proposal->name.qsigipname, "Branch", 6);
  std::strcpy(proposal->partner_ipaddr.ipaddr, "192.168.7.9");
  proposal->portnr = 5000;
  proposal->partner_portnr = 6000;
  proposal->codecinfo.codec = VS_VOIPCODEC_G711;
  proposal->codecinfo.packetsize = 20;
  vs_qsigipinfo2_t* made = nullptr;
  EXPECT_EQ(server->qsigip_create2(proposal, &made), S_OK);
  unsigned bundle = 0;
  if (made) bundle = made->ipbndlinfo.bndlnr;
  com::CoTaskMemFree(proposal);
  com::CoTaskMemFree(made);
  return bundle;
}

// The id of the connection of trunk group `bundle`, found by the service's search.
template <class I>
vs_id_t connection_of(I* server, unsigned bundle) {
  vs_qsigipsearchfilter_t all{VS_QSIGIPSEARCH_ALL};
  Ferovan::SearchRange<vs_qsigipsearchinfolistinfo_t> search(
      [&](vs_cookie_t** cursor) { return server->qsigipsearch_begin(&all, cursor); },
      [&](vs_cookie_t* cursor, vs_qsigipsearchinfolistinfo_t** batch) {
        vs_qsigipsearch_next_arg_t arg{*cursor, 50};
        return server->qsigipsearch_next(&arg, batch);
      },
      [&](vs_cookie_t* cursor) {
        vs_bool_t* done = nullptr;
        const com::HRESULT hr = server->qsigipsearch_end(*cursor, &done);
        com::CoTaskMemFree(done);
        return hr;
      });
  vs_id_t id{};
  for (auto batch : search)
    for (const vs_qsigipinfo_t& r : batch)
      if (r.ipbndlinfo.bndlnr == bundle) id = r.qsigipid;
  EXPECT_EQ(search.finish(), S_OK);
  return id;
}

class QsigipBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(PEERDLG_PATH); }
  void SetUp() override {
    start("frvpeerdlg-browser", /*hive_files=*/true);
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, LINES_PATH, PEERDLG_PATH});
  }
  // Opens the connection of trunk group `bundle` with Properties in the Q.SIG-IP folder at `path`,
  // renames it and sets codec G.729 at 20 ms, then OK. `later`: the sheet works on the later
  // record (ten codec rows).
  void edit(BrowserApp& app, std::initializer_list<std::string> path, unsigned bundle, bool later) {
    Browser* browser = zlt::testing::open_path(app, path);
    ASSERT_NE(browser, nullptr);
    const std::string row_text = "Q.SIG-IP (" + std::to_string(bundle) + ")";
    const int row = zlt::testing::row_named(*browser, row_text);
    ASSERT_GE(row, 0) << ::testing::PrintToString(zlt::testing::rows(*browser));
    zlt::testing::list_of(*browser).user_select(row);
    host.expect_popup(kProperties);
    host.expect_sheet("Properties of " + row_text, [later](ui::PropertySheet& sheet) {
      ASSERT_GE(sheet.page_count(), 4);
      sheet.page(0).type(220, "Renamed");
      ASSERT_TRUE(sheet.select_page(1));
      ui::PropertyPage& codec = sheet.page(1);
      EXPECT_EQ(codec.ctl(155).visible, later);
      const int g729 = codec.ctl(154).find_string_exact("G.729");
      ASSERT_GE(g729, 0);
      codec.select(154, g729);
      const int ms20 = codec.ctl(170).find_string_exact("20");
      ASSERT_GE(ms20, 0);
      codec.select(170, ms20);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
    ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
    EXPECT_EQ(host.pending(), 0u);
    EXPECT_EQ(zlt::testing::list_of(*browser).item_text(zlt::testing::row_named(*browser, row_text), 1), "Renamed");
  }
};

TEST_F(QsigipBrowserTest, AConnectionIsRenamedAndGetsItsCodecOnTheOfflineSystem) {
  const std::string db = zlt::testing::head_office_database(data_);
  unsigned bundle = 0;
  vs_id_t id{};
  zlt::testing::in_offline_session<telvo::ITelvo10>(db, [&](telvo::ITelvo10* server) {
    bundle = make_connection(server);
    id = connection_of(server, bundle);
  });
  BrowserApp app;
  edit(app, {"Head office (offline)", "External", "Q.SIG-IP"}, bundle, false);
  zlt::testing::in_offline_session<telvo::ITelvo10>(db, [&](telvo::ITelvo10* server) {
    vs_qsigipinfo2_t* now = nullptr;
    ASSERT_EQ(server->qsigipinfo2_get(id, &now), S_OK);
    EXPECT_EQ(text_of(now->name.qsigipname, 24), "Renamed");
    EXPECT_EQ(now->codecinfo.codec, VS_VOIPCODEC_G729);
    EXPECT_EQ(now->codecinfo.packetsize, 20);
    EXPECT_EQ(text_of(now->partner_ipaddr.ipaddr, 16), "192.168.7.9");
    com::CoTaskMemFree(now);
  });
}

// On a release-6.2 system the sheet reads and writes the later record (its ten codec rows are
// shown), and the database holds the change.
TEST_F(QsigipBrowserTest, OnARelease62SystemTheChangeGoesThroughTheLaterRecord) {
  const std::string db = zlt::testing::head_office_62_database(data_);
  unsigned bundle = 0;
  vs_id_t id{};
  zlt::testing::in_release62_session(db, [&](telvo::ITelvo15* server) {
    bundle = make_connection(server);
    id = connection_of(server, bundle);
  });
  BrowserApp app;
  edit(app, {"Branch offices", "Head office 6.2 (offline)", "External", "Q.SIG-IP"}, bundle, true);
  zlt::testing::in_release62_session(db, [&](telvo::ITelvo15* server) {
    vs_qsigipinfo3_t* now = nullptr;
    ASSERT_EQ(server->qsigipinfo3_get(id, &now), S_OK);
    EXPECT_EQ(text_of(now->name.qsigipname, 24), "Renamed");
    EXPECT_EQ(now->codecinfo[0].codec, VS_VOIPCODEC_G729);
    EXPECT_EQ(now->codecinfo[0].packetsize, 20);
    com::CoTaskMemFree(now);
  });
}

// On a release-6.2 system the Codec page's priority list is stored whole: a second codec with
// the packet size and payload type the page gives it is read back by a second program and shown
// again by the sheet.
TEST_F(QsigipBrowserTest, OnARelease62SystemTheWholeCodecListIsStored) {
  const std::string db = zlt::testing::head_office_62_database(data_);
  unsigned bundle = 0;
  vs_id_t id{};
  zlt::testing::in_release62_session(db, [&](telvo::ITelvo15* server) {
    bundle = make_connection(server);
    id = connection_of(server, bundle);
  });
  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Branch offices", "Head office 6.2 (offline)", "External", "Q.SIG-IP"});
  ASSERT_NE(browser, nullptr);
  const std::string row_text = "Q.SIG-IP (" + std::to_string(bundle) + ")";
  auto open_sheet = [&](const std::function<void(ui::PropertySheet&)>& script) {
    zlt::testing::list_of(*browser).user_select(zlt::testing::row_named(*browser, row_text));
    host.expect_popup(kProperties);
    host.expect_sheet("Properties of " + row_text, script);
    ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
    EXPECT_EQ(host.pending(), 0u);
  };
  std::string packet;
  open_sheet([&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(1));
    ui::PropertyPage& codec = sheet.page(1);
    const int g729 = codec.ctl(155).find_string_exact("G.729");
    ASSERT_GE(g729, 0);
    codec.select(155, g729);
    packet = codec.text(171);
    EXPECT_EQ(codec.text(182), "18") << "the codec's payload type";
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ASSERT_FALSE(packet.empty());
  zlt::testing::in_release62_session(db, [&](telvo::ITelvo15* server) {
    vs_qsigipinfo3_t* now = nullptr;
    ASSERT_EQ(server->qsigipinfo3_get(id, &now), S_OK);
    EXPECT_EQ(now->codecinfo[0].codec, VS_VOIPCODEC_G711);
    EXPECT_EQ(now->codecinfo[0].payloadtype, 8u) << "the payload type G.711 is shown with";
    EXPECT_EQ(now->codecinfo[1].codec, VS_VOIPCODEC_G729);
    EXPECT_EQ(std::to_string(now->codecinfo[1].packetsize), packet);
    EXPECT_EQ(now->codecinfo[1].payloadtype, 18u);
    EXPECT_EQ(now->codecinfo[2].codec, VS_VOIPCODEC_NONE);
    com::CoTaskMemFree(now);
  });
  open_sheet([&](ui::PropertySheet& sheet) {
    ASSERT_TRUE(sheet.select_page(1));
    ui::PropertyPage& codec = sheet.page(1);
    EXPECT_EQ(codec.text(155), "G.729");
    EXPECT_EQ(codec.text(171), packet);
    EXPECT_EQ(codec.text(182), "18");
    sheet.press(ui::SheetButton::Cancel);
  });
}

// The bandwidth page's Calculate of the later record, as the page asks it (limit by bandwidth,
// the typed limit in kbit/s, a copy of the stored connection with its connection count), in a
// session of its own on the database: the least and the most parallel connections follow the
// limit typed over the connection's codec, never the stored count.
TEST_F(QsigipBrowserTest, TheLaterBandwidthQuestionCountsConnectionsForTheTypedLimit) {
  const std::string db = zlt::testing::head_office_62_database(data_);
  zlt::testing::in_release62_session(db, [&](telvo::ITelvo15* server) {
    const vs_id_t id = connection_of(server, make_connection(server));
    vs_qsigipinfo3_t* stored = nullptr;
    ASSERT_EQ(server->qsigipinfo3_get(id, &stored), S_OK);
    ASSERT_EQ(stored->codecinfo[0].codec, VS_VOIPCODEC_G711);
    std::string shown;
    for (unsigned limit : {500u, 5000u}) {
      vs_qsigipinfo3_t ask = *stored;
      ask.maxipconn = 7;
      ask.guetekontext = 1;
      ask.bandbreite = limit;
      vs_qsigipinfo3_t* answer = nullptr;
      ASSERT_EQ(server->qsigipbw2_get(&ask, &answer), S_OK);
      shown += std::to_string(answer->minipconn) + "/" + std::to_string(answer->maxipconn) + " ";
      com::CoTaskMemFree(answer);
    }
    com::CoTaskMemFree(stored);
    // G.711 at 20 ms takes 90.4 kbit/s a connection (its 64 with the packets' overhead).
    EXPECT_EQ(shown, "5/5 55/55 ");
  });
}

}  // namespace
