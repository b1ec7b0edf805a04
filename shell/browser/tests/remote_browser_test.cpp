// The QRV service's systems in a browser window over the real system catalogue: with the service
// enabled, the root of systems shows the QRV group; selecting it in the tree asks for the
// service's login once and lists the service's systems and groups; they never reach systems.xml.
// (A program of its own: the system manager reads the QRV settings once per process.)
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "browser_test_support.h"
#include "peers/soap_peer.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "platform/shell/desktop.h"
#include "systems/interfaces.h"
#include "ui/dialog.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace reg = platform::registry;
namespace shell = platform::shell;
namespace ui = platform::ui;
using platform::com::ComPtr;
using platform::com::HRESULT;
using platform::com::S_OK;
using zlt::testing::rows;


// GetSystems puts system 7 at the top (parent 0) and system 8 under parent 3, the id of the group
// in the other answer. So the service's top level shows "Werk Nord" and "Bayern", while "Werk Süd"
// belongs inside the group. Every operation other than GetSystems gets the group answer, whatever
// it asked for.
std::string answer(const peers::SoapPeer::Request& r) {
  const std::string ns1 = "http://qrv.halbrick.net/2010/01/qrv", ns9 = "http://qrv.halbrick.net/2010/09/qrv";
  if (r.operation == "GetSystems")
    return peers::SoapPeer::envelope(
        "<GetSystemsResponse xmlns=\"" + ns1 + "\"><GetSystemsResult>"
        "<SystemInfo><Id>7</Id><Parent>0</Parent><SystemType>Tessavo400</SystemType><Name>Werk Nord</Name></SystemInfo>"
        "<SystemInfo><Id>8</Id><Parent>3</Parent><SystemType>Tessavo400</SystemType><Name>Werk Süd</Name></SystemInfo>"
        "</GetSystemsResult></GetSystemsResponse>");
  return peers::SoapPeer::envelope("<GetGroupInfo2Response xmlns=\"" + ns9 +
                                   "\"><GetGroupInfo2Result><Id>3</Id><Parent>0</Parent><Name>Bayern</Name>"
                                   "</GetGroupInfo2Result></GetGroupInfo2Response>");
}

TEST(RemoteBrowserTest, TheQrvGroupShowsTheServicesSystemsAfterOneLogin) {
  // Declared before the browser block, so the peer still answers while the browser and its modules
  // run, and its request log can be counted afterwards.
  peers::SoapPeer peer([](const peers::SoapPeer::Request& r) { return peers::SoapPeer::Answer{200, answer(r)}; });
  ::setenv("OSTIVA_MODULE_DIR", std::filesystem::path(SYSTEMS_MODULE_PATH).parent_path().c_str(), 1);
  reg::set_store(reg::make_memory_store());
  const std::string key = reg::join(reg::kRoot, "QRV");
  // Both values have to be in the store before a module reads the QRV settings, because a later
  // change would go unnoticed in this process.
  reg::store().set_value(reg::Hive::CurrentUser, key, "Enabled", reg::Value::dword(1));
  reg::store().set_value(reg::Hive::CurrentUser, key, "Url", reg::Value::string(peer.url("/qrv/WebServices/qrv.asmx")));
  const std::string data = platform::make_temp_dir("zlt-remote");
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  zlt::testing::register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, SYSTEMS_MODULE_PATH});
  {
    zlt::BrowserApp app;
    zlt::Browser* browser = zlt::testing::open_root(app);
    ASSERT_NE(browser, nullptr);
    // The fresh data directory holds no systems of its own, so the group is the only row, and it
    // shows before any login.
    EXPECT_EQ(rows(*browser), std::vector<std::string>{"QRV"});
    zlt::TreeNode* root_node = browser->tree().find(browser->current());
    ASSERT_NE(root_node, nullptr);
    ASSERT_EQ(browser->tree().expand(*root_node), S_OK);
    // Has to be an assertion that stops the test, since children[0] is dereferenced below.
    ASSERT_EQ(root_node->children.size(), 1u);
    // The dialog is scripted before the selection because select() itself brings it up. Only one
    // is expected, so it also stands for the single login.
    host.expect_dialog(205, [](ui::Dialog& d) {
      d.type(217, "service");
      d.type(212, "Qrv-Pass");
      d.click(ui::IDOK);
    });
    ASSERT_EQ(browser->select(*root_node->children[0]), S_OK);
    EXPECT_EQ(rows(*browser), (std::vector<std::string>{"Werk Nord", "Bayern"}));
    browser->command(zlt::kCmdRefresh);  // no second login
    EXPECT_EQ(rows(*browser), (std::vector<std::string>{"Werk Nord", "Bayern"}));
    // One GetSystems and one GetGroupInfo2 for group 3. The count is taken after the refresh, so
    // it also shows that the refresh sent nothing new to the service.
    EXPECT_EQ(peer.requests().size(), 2u);  // the list and the group, once

    ComPtr<systems::ISystemStore> store;
    ASSERT_EQ(platform::com::CoCreateInstance(systems::CLSID_SystemStore, nullptr, platform::com::CLSCTX_ALL,
                                              systems::ISystemStore::iid, store.put_void()),
              S_OK);
    // Saving explicitly makes sure there is a file to examine, with the service's entries already
    // loaded at that moment.
    ASSERT_EQ(store->Save(), S_OK);
  }
  std::ifstream in(data + "/Halbrick/Tessavo/ZLT/systems.xml");
  std::stringstream saved;
  saved << in.rdbuf();
  // Guards the two checks below: a file that is absent or empty would contain neither name and
  // would let them pass without proving anything.
  EXPECT_NE(saved.str().find("systemstore"), std::string::npos);
  EXPECT_EQ(saved.str().find("Werk"), std::string::npos);
  EXPECT_EQ(saved.str().find("Bayern"), std::string::npos);
  reg::set_store(nullptr);
  ::unsetenv("XDG_DATA_HOME");
  platform::remove_tree(data);
}

}  // namespace
