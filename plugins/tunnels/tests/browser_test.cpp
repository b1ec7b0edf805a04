// The VPN folder in a browser window on the test catalogue's offline system (its real offline
// database), with the root, list-view, offline server, catalogue, external-side and VPN modules
// loaded from the module directory as the program loads them: the user opens the system,
// "External" and "Virtual networking", edits three destinations with different labels together,
// exports them, deletes them and imports the file again; what the database holds is read back
// through the service API in a session of its own.
#include <gtest/gtest.h>

#include <algorithm>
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

namespace com = platform::com;
namespace ui = platform::ui;
using com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;

constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr unsigned kExportAll = 40003 - 0x8000, kImport = 40004 - 0x8000, kProperties = 40006 - 0x8000,
                   kDelete = 40007 - 0x8000;

struct Destination {
  std::string id, wahl, name, belegung, rnr, dw1;
  bool operator==(const Destination&) const = default;
  bool operator<(const Destination& o) const { return id + "/" + wahl < o.id + "/" + o.wahl; }
};
void PrintTo(const Destination& d, std::ostream* os) { *os << d.id << "/" << d.wahl << " " << d.name << " " << d.rnr; }

template <size_t N>
std::string text(const char (&f)[N]) {
  return std::string(f, strnlen(f, N));
}

class VpnBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(TUNNELS_PATH); }
  void SetUp() override {
    start("frvtunnels-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, LINES_PATH, TUNNELS_PATH});
  }

  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }

  std::vector<Destination> held() {
    std::vector<Destination> out;
    in_own_session([&](telvo::ITelvo10* s) {
      vs_vpnzielinfolist_t* list = nullptr;
      ASSERT_EQ(s->vpnzielinfolist_get(&list), S_OK);
      for (u_int i = 0; i < list->vs_vpnzielinfolist_t_len; ++i) {
        const vs_vpnzielinfo_t& r = list->vs_vpnzielinfolist_t_val[i];
        out.push_back({text(r.vpnid.tlnrnr), text(r.vpnwahl.tlnrnr), text(r.vpnname.tlnname), text(r.belegung.tlnrnr),
                       text(r.rnr.tbedialnr), text(r.dw1.tlnrnr)});
      }
      zlt::testing::free_list_answer(list);
    });
    std::sort(out.begin(), out.end());
    return out;
  }

  void seed(const char* id, const char* wahl, const char* name, const char* rnr) {
    in_own_session([&](telvo::ITelvo10* s) {
      vs_vpnzielinfo_t r{};
      std::memcpy(r.vpnid.tlnrnr, id, strlen(id));
      std::memcpy(r.vpnwahl.tlnrnr, wahl, strlen(wahl));
      std::memcpy(r.vpnname.tlnname, name, strlen(name));
      r.belegung.tlnrnr[0] = '0';
      std::memcpy(r.rnr.tbedialnr, rnr, strlen(rnr));
      ASSERT_EQ(s->vpnziel_create(&r), S_OK);
    });
  }

  // Runs the menu command at `offset` for the rows `selected` (none: the folder's own menu).
  template <class Then>
  void command(Browser& browser, const std::vector<int>& selected, unsigned offset, Then&& then) {
    ui::ListControl& list = zlt::testing::list_of(browser);
    list.select_only(-1);
    for (int row : selected) list.set_item_state(row, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    host.expect_popup(kFolderFirst + offset);
    then();
    ui::Window* view = ui::Window::from_handle(browser.view_window());
    int list_id = 0;
    for (int id : view->control_ids())
      if (view->ctl(id).list) list_id = id;
    view->context_menu(list_id, ui::Point{10, 10});
    EXPECT_EQ(host.pending(), 0u);
  }
};

TEST_F(VpnBrowserTest, DestinationsEditedTogetherKeepTheirLabelsAndAnExportComesBackWhole) {
  seed("21", "1", "Berlin", "0301234");
  seed("22", "", "Munich", "0891234");
  seed("23", "5", "Hamburg", "0401234");
  const std::vector<Destination> before = held();
  ASSERT_EQ(before.size(), 3u);

  BrowserApp app;
  Browser* browser = zlt::testing::open_path(app, {"Head office (offline)", "External", "Virtual networking"});
  ASSERT_NE(browser, nullptr);
  ASSERT_EQ(zlt::testing::list_of(*browser).count(), 3) << ::testing::PrintToString(zlt::testing::rows(*browser));

  command(*browser, {0, 1, 2}, kProperties, [&] {
    host.expect_sheet(", ...", [](ui::PropertySheet& sheet) { EXPECT_TRUE(sheet.press(ui::SheetButton::Ok)); });
  });
  EXPECT_EQ(held(), before) << "every destination keeps its label, number and key";

  const std::string file = data_ + "/vpn-export.xml";
  command(*browser, {}, kExportAll, [&] { host.expect_file_dialog(file); });
  command(*browser, {0, 1, 2}, kDelete, [&] { host.expect_message("marked VPN destinations", ui::IDYES); });
  EXPECT_TRUE(held().empty());
  EXPECT_EQ(zlt::testing::list_of(*browser).count(), 0);

  command(*browser, {}, kImport, [&] { host.expect_file_dialog(file); });
  EXPECT_EQ(held(), before);
  EXPECT_EQ(zlt::testing::list_of(*browser).count(), 3);
}

}  // namespace
