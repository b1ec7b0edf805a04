// The controller's IP pages in a browser window on the test catalogue's offline system of
// release 6.2 (the real offline class on its own database): the user opens "Branch offices",
// the system, "Hardware" and "Frame 1", opens the properties of the controller in slot 17 and
// changes its gateway, DNS servers and domain and its TFTP server's name; a cleared network mask
// is refused first. Each step is read back through the service API in a session of its own on
// the system's database.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "platform/shell/desktop.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace reg = platform::registry;
namespace shell = platform::shell;
namespace ui = platform::ui;
using platform::com::ComPtr;
using platform::com::HRESULT;
using platform::com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::TreeNode;
using zlt::testing::child_named;
using zlt::testing::row_named;
using zlt::testing::list_of;
using zlt::testing::rows;

constexpr unsigned kFolderFirst = 0x1000;  // the list view's first command of a folder's menu
constexpr unsigned kProperties = 10;       // "Properties" of a slot's menu

std::string text_of(const vs_ipaddr_t& a) { return std::string(a.ipaddr, strnlen(a.ipaddr, sizeof a.ipaddr)); }

// What the database holds of the controller, read through the version-10 methods.
struct Stored {
  vs_sbginfo3_t controller{};
  vs_tftpinfo_t tftp{};
  bool has_tftp = false;
};

class ControllerBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(HARDWARE_PATH); }
  void SetUp() override {
    start("frvhardware-controller");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, HARDWARE_PATH});
  }


  // The controller in slot 17 of frame 1 and its TFTP server, read in a session of our own.
  Stored stored() {
    Stored out;
    zlt::testing::in_offline_session<telvo::ITelvo8>(zlt::testing::head_office_62_database(data_),
                                                     [&](telvo::ITelvo8* server) {
      vs_rainfo2list_t* frames = nullptr;
      ASSERT_EQ(server->rainfo2list_get(&frames), S_OK);
      vs_bginfo3list_t* list = nullptr;
      EXPECT_EQ(server->bginfo3list_get(frames->vs_rainfo2list_t_val[0].raid, &list), S_OK);
      for (u_int i = 0; list && i < list->vs_bginfo3list_t_len; ++i) {
        const vs_bginfo3_t& m = list->vs_bginfo3list_t_val[i];
        if (m.ebplnr != 17) continue;
        vs_sbginfo3_t* c = nullptr;
        EXPECT_EQ(server->sbginfo3_get(m.bgid, &c), S_OK);
        if (c) out.controller = *c;
        platform::com::CoTaskMemFree(c);
        vs_id_t* tftpid = nullptr;
        EXPECT_EQ(server->tftpid_get(m.bgid, &tftpid), S_OK);
        if (tftpid && std::memcmp(tftpid, "\0\0\0\0", 4) != 0) {
          vs_tftpinfo_t* t = nullptr;
          EXPECT_EQ(server->tftpinfo_get(*tftpid, &t), S_OK);
          if (t) out.tftp = *t, out.has_tftp = true;
          platform::com::CoTaskMemFree(t);
        }
        platform::com::CoTaskMemFree(tftpid);
      }
      zlt::testing::free_list_answer(list);
      zlt::testing::free_list_answer(frames);
    });
    return out;
  }


  static int page_named(ui::PropertySheet& sheet, const std::string& caption) {
    for (int i = 0; i < sheet.page_count(); ++i)
      if (sheet.page(i).caption() == caption) return i;
    return -1;
  }
};

TEST_F(ControllerBrowserTest, TheUserChangesTheControllersGatewayDnsAndTftpServerAndAClearedMaskIsRefused) {
  BrowserApp app;
  Browser* browser = open_root(app);
  ASSERT_NE(browser, nullptr);
  TreeNode* node = browser->tree().find(browser->current());
  for (const char* name : {"Branch offices", "Head office 6.2 (offline)", "Hardware", "Frame 1"}) {
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(browser->tree().expand(*node), S_OK) << name;
    node = child_named(*node, name);
    ASSERT_NE(node, nullptr) << name;
  }
  ASSERT_EQ(browser->select(*node), S_OK);
  const int row = row_named(*browser, "M17");
  ASSERT_GE(row, 0);

  const Stored before = stored();
  const vs_voipinfo_t& ip = before.controller.sbgipinfo2.voipinfo;
  ASSERT_FALSE(text_of(ip.netmask).empty());
  ASSERT_EQ(before.controller.sbgcap, 1u);

  list_of(*browser).user_select(row);
  host.expect_popup(kFolderFirst + kProperties);
  host.expect_sheet("Properties of 1/17", [&](ui::PropertySheet& sheet) {
    const int ip_page = page_named(sheet, "IP"), dns_page = page_named(sheet, "DNS"),
              tftp_page = page_named(sheet, "TFTP");
    ASSERT_GT(ip_page, 0);
    ASSERT_GT(dns_page, 0);
    ASSERT_GT(page_named(sheet, "DHCP"), 0);
    ASSERT_GT(tftp_page, 0);

    // The mask cleared: refused, the database unchanged.
    ASSERT_TRUE(sheet.select_page(ip_page));
    ui::PropertyPage& page = sheet.page(ip_page);
    const uint32_t mask = page.ctl(198).address();
    page.set_ip(198, {0, 0, 0, 0}, true);
    host.expect_message("Please enter the complete IP address.", ui::IDOK);
    EXPECT_FALSE(sheet.press(ui::SheetButton::Ok));
    const Stored refused = stored();
    EXPECT_EQ(std::memcmp(&refused.controller, &before.controller, sizeof before.controller), 0);

    // The mask back, a new gateway, DNS servers and domain, a new TFTP server name.
    page.set_ip(198, {static_cast<uint8_t>(mask >> 24), static_cast<uint8_t>(mask >> 16), static_cast<uint8_t>(mask >> 8),
                      static_cast<uint8_t>(mask)});
    const uint32_t own = page.ctl(366).address();
    page.set_ip(202, {static_cast<uint8_t>(own >> 24), static_cast<uint8_t>(own >> 16), static_cast<uint8_t>(own >> 8), 254});
    ASSERT_TRUE(sheet.select_page(dns_page));
    sheet.page(dns_page).set_ip(219, {10, 1, 1, 1});
    sheet.page(dns_page).set_ip(197, {10, 1, 1, 2});
    sheet.page(dns_page).type(335, "pabx.example.org");
    ASSERT_TRUE(sheet.select_page(tftp_page));
    sheet.page(tftp_page).type(362, "Boot1");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  ui::Window::from_handle(browser->view_window())->context_menu(1, ui::Point{10, 10});
  EXPECT_EQ(host.pending(), 0u);

  const Stored after = stored();
  const vs_voipinfo_t& now = after.controller.sbgipinfo2.voipinfo;
  EXPECT_EQ(text_of(now.defgw).substr(text_of(now.defgw).rfind('.')), ".254");
  EXPECT_EQ(text_of(now.netmask), text_of(ip.netmask));
  EXPECT_EQ(text_of(now.ipaddr), text_of(ip.ipaddr));
  EXPECT_EQ(text_of(after.controller.dnsinfo2.ipaddr), "10.1.1.1");
  EXPECT_EQ(text_of(after.controller.dnsinfo2.ipaddr_alt), "10.1.1.2");
  EXPECT_STREQ(after.controller.dnsinfo2.longdomainname.longdomainname, "pabx.example.org");
  ASSERT_TRUE(after.has_tftp);
  EXPECT_EQ(std::string(after.tftp.name.tftpname, strnlen(after.tftp.name.tftpname, 32)), "Boot1");
}

}  // namespace
