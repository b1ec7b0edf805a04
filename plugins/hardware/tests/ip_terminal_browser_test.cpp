// The IP page of the port sheet in a browser window on the test catalogue's offline system (its
// real offline database): a second program puts an IP system telephone and a second network
// connection on the controller; the user opens the telephone's module, chooses Properties on its
// row, gives it the new connection and another MAC address, and the second program reads both back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "platform/shell/desktop.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace shell = platform::shell;
namespace ui = platform::ui;
using platform::com::HRESULT;
using platform::com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::TreeNode;
using zlt::testing::child_named;
using zlt::testing::free_list_answer;
using zlt::testing::list_of;
using zlt::testing::row_named;

constexpr platform::com::CLSID kRoot = platform::com::make_guid("A307142C-06BD-11D3-AD86-00E02935D8C8");
const char* const kSystem = "Head office (offline)";
// Menu commands are counted from here, so kFolderFirst + 10 below is command 0x100A.
constexpr unsigned kFolderFirst = 0x1000;

// Clears the field, then copies as much of the text as fits. A text of N or more characters is cut
// and leaves no terminating zero, so such fields are read with text_of.
template <size_t N>
void put(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::memcpy(field, text, std::min(N, std::strlen(text)));
}
// Stops at the first zero or at the field's end, so a completely filled field is read correctly.
template <size_t N>
std::string text_of(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}
// Takes the first four bytes of an id as a number, so that ids can be compared with == and printed
// by the assertions.
uint32_t key_of(const vs_id_t& id) {
  uint32_t k = 0;
  std::memcpy(&k, &id, 4);
  return k;
}

class IpTerminalBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(HARDWARE_PATH); }
  void SetUp() override {
    start("frvhardware-ipeg");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, HARDWARE_PATH});
  }

  // Each call opens a session apart from the browser's, so what it reads comes from the database
  // and not from objects the window holds.
  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }
};

// The first session arranges the data and keeps the ids, the window makes the change through the
// sheet, and a last session reads the stored terminal again. Ids and slot are taken from the
// service's answers, so the test doesn't depend on the numbers the catalogue assigns.
TEST_F(IpTerminalBrowserTest, TheUserMovesAnIpTelephoneToAnotherConnectionWithANewMacAddress) {
  vs_id_t egid{}, branch{};
  vs_eginfo2_t before{};
  unsigned slot = 0;
  // A failed ASSERT inside the lambda leaves only the lambda. The checks on before, slot and
  // branch after it stop the test if the arrangement is incomplete.
  in_own_session([&](telvo::ITelvo10* server) {
    // A second connection served by the controller that serves the default one.
    vs_iphwinfo3_t* proposal = nullptr;
    // The proposal already names the default connection in voipinfo.ncid, which the search below
    // looks for.
    ASSERT_EQ(server->iphwinfo3_default(VS_IPHWTYP_YW54_IP, &proposal), S_OK);
    vs_ncinfo3_t* nc = nullptr;
    ASSERT_EQ(server->ncinfo3_default(&nc), S_OK);
    const vs_ncinfo3_t* office = nullptr;
    {
      vs_ncsearchfilter2_t all{};
      all.discr = VS_NCSF2DISCR_NONE;
      vs_cookie_t* cookie = nullptr;
      ASSERT_EQ(server->ncsearch_begin2(&all, &cookie), S_OK);
      vs_ncsearch_next2_arg_t arg{*cookie, 10};
      vs_ncsearchinfo2listinfo_t* found = nullptr;
      // Only one batch is fetched, so the default connection must be in it; otherwise office stays
      // null and the assertion after the search fails.
      ASSERT_EQ(server->ncsearch_next2(&arg, &found), S_OK);
      for (u_int i = 0; i < found->ncinfo2list.vs_ncinfo2list_t_len; ++i) {
        const vs_ncinfo2_t& one = found->ncinfo2list.vs_ncinfo2list_t_val[i];
        if (key_of(one.ncid) == key_of(proposal->voipinfo.ncid)) {
          // The new connection takes sbg, netmask and defgw from the default one, so that both
          // belong to the same controller and the sheet offers both. office serves only as the
          // sign that a match was found.
          nc->sbg = one.sbg;
          nc->netmask = one.netmask;
          nc->defgw = one.defgw;
          office = nc;
        }
      }
      vs_bool_t* ended = nullptr;
      // The search is ended while the cookie's buffer is still allocated; the buffers are freed
      // afterwards, each before the structure that points to it.
      server->ncsearch_end(found->cookie, &ended);
      platform::com::CoTaskMemFree(ended);
      platform::com::CoTaskMemFree(found->ncinfo2list.vs_ncinfo2list_t_val);
      platform::com::CoTaskMemFree(found->cookie.cookie.cookie_val);
      platform::com::CoTaskMemFree(found);
      platform::com::CoTaskMemFree(cookie->cookie.cookie_val);
      platform::com::CoTaskMemFree(cookie);
    }
    ASSERT_NE(office, nullptr) << "the default connection is listed";
    put(nc->name.ncname, "Branch LAN");
    vs_ncinfo3_t* made_nc = nullptr;
    ASSERT_EQ(server->nc_create3(nc, &made_nc), S_OK);
    branch = made_nc->ncid;
    platform::com::CoTaskMemFree(made_nc);
    platform::com::CoTaskMemFree(nc);

    put(proposal->name.iphwname, "Desk");
    // Exactly eight characters are written, without a terminating zero. The oui part stays as the
    // service proposed it, so the sheet is later expected to show that part followed by -00-00-01.
    std::memcpy(proposal->voipinfo.mac.no, "00-00-01", 8);
    put(proposal->ipaddr.ipaddr, "10.0.0.41");
    vs_iphwinfo3_t* made = nullptr;
    ASSERT_EQ(server->iphw_create3(proposal, &made), S_OK);
    // voipinfo.refid is the id of the terminal created along with the IP hardware, and the
    // terminal calls below take it.
    egid = made->voipinfo.refid;
    platform::com::CoTaskMemFree(made);
    platform::com::CoTaskMemFree(proposal);

    vs_eginfo2_t* e = nullptr;
    ASSERT_EQ(server->eginfo2_get(egid, &e), S_OK);
    // A copy by value, so the original settings outlast the freed answer and can be compared after
    // the edit.
    before = *e;
    platform::com::CoTaskMemFree(e);
    vs_rainfo2list_t* frames = nullptr;
    ASSERT_EQ(server->rainfo2list_get(&frames), S_OK);
    vs_bginfo3list_t* list = nullptr;
    ASSERT_EQ(server->bginfo3list_get(frames->vs_rainfo2list_t_val[0].raid, &list), S_OK);
    // Finds the module that holds the telephone by its bgid. slot stays 0 if the first frame has
    // no such module.
    for (u_int i = 0; i < list->vs_bginfo3list_t_len; ++i)
      if (key_of(list->vs_bginfo3list_t_val[i].bgid) == key_of(before.bgid)) slot = list->vs_bginfo3list_t_val[i].ebplnr;
    free_list_answer(list);
    free_list_answer(frames);
  });
  ASSERT_EQ(before.egtyp, VS_EGTYP_KEYTEL_IP);
  ASSERT_NE(slot, 0u) << "the telephone's module is in frame 1";
  // If the telephone already used the new connection, the move would prove nothing.
  ASSERT_NE(key_of(before.voipinfo.ncid), key_of(branch));
  const std::string number = text_of(before.rnr.tlnrnr);

  BrowserApp app;
  auto root = zlt::testing::junction(kRoot);
  HRESULT hr = S_OK;
  Browser* browser = app.open_window(reinterpret_cast<shell::LPCITEMIDLIST>(root.data()), &hr);
  ASSERT_NE(browser, nullptr) << std::hex << hr;
  TreeNode* node = browser->tree().find(browser->current());
  ASSERT_NE(node, nullptr);
  // Each node is expanded before its child is looked up, and the child found becomes the node for
  // the next round. The loop ends with node at Frame 1.
  for (const std::string& name : {std::string(kSystem), std::string("Hardware"), std::string("Frame 1")}) {
    ASSERT_EQ(browser->tree().expand(*node), S_OK) << name;
    node = child_named(*node, name);
    ASSERT_NE(node, nullptr) << name;
    ASSERT_EQ(browser->select(*node), S_OK) << name;
  }
  ASSERT_EQ(browser->tree().expand(*node), S_OK);
  TreeNode* module = nullptr;
  // The space after the number keeps slot 1 from matching a module named "M10 ...".
  for (auto& c : node->children)
    if (c->name.rfind("M" + std::to_string(slot) + " ", 0) == 0) module = c.get();
  ASSERT_NE(module, nullptr) << "module in slot " << slot;
  ASSERT_EQ(browser->select(*module), S_OK);

  const int row = row_named(*browser, "Terminal " + number);
  ASSERT_GE(row, 0);
  list_of(*browser).user_select(row);
  // The menu choice and the sheet's steps are queued first because both run inside the
  // context_menu call below.
  host.expect_popup(kFolderFirst + 10);
  host.expect_sheet("Properties of Terminal " + number, [&](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 3);
    ASSERT_TRUE(sheet.select_page(2));
    ui::PropertyPage& page = sheet.page(2);
    EXPECT_EQ(page.caption(), "IP");
    // The page shows both halves of the stored MAC address joined by a dash in one field.
    EXPECT_EQ(page.text(333), text_of(before.voipinfo.mac.oui) + "-00-00-01");
    EXPECT_FALSE(page.is_enabled(366)) << "the service assigns the address";
    EXPECT_FALSE(page.ctl(366).ip_blank);
    EXPECT_EQ(page.ctl(366).address(), (10u << 24) | 41u);
    const auto& items = page.ctl(359).items;
    // The entry is looked up by its text, since its position depends on how the list is filled.
    int at = -1;
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].text == "Branch LAN") at = static_cast<int>(i);
    ASSERT_GE(at, 0) << "the connections of the telephone's controller are listed";
    // Makes sure that the selection below is a real change.
    EXPECT_NE(page.cur_sel(359), at);
    page.select(359, at);
    // Typed with colons and a small letter on purpose: the stored form read back below has dashes
    // and capitals, split into 02-00-00 and 00-00-2A.
    page.type(333, "02:00:00:00:00:2a");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  // Nothing pending means that both the menu and the sheet came up; without this check, a sheet
  // that never opened would skip its expectations unnoticed.
  EXPECT_EQ(host.pending(), 0u);

  in_own_session([&](telvo::ITelvo10* server) {
    vs_eginfo2_t* e = nullptr;
    ASSERT_EQ(server->eginfo2_get(egid, &e), S_OK);
    EXPECT_EQ(key_of(e->voipinfo.ncid), key_of(branch));
    EXPECT_EQ(text_of(e->voipinfo.mac.oui) + "|" + text_of(e->voipinfo.mac.no), "02-00-00|00-00-2A");
    // The address and the user name weren't edited, so they must survive the change of connection
    // and MAC address.
    EXPECT_EQ(text_of(e->voipinfo.ipaddr.ipaddr), "10.0.0.41");
    EXPECT_EQ(text_of(e->username.tlnname), text_of(before.username.tlnname));
    platform::com::CoTaskMemFree(e);
  });
}

}  // namespace
