// The root folder of systems in a browser window over the real system catalogue: the system
// manager module frvsystems, the root, list-view and offline-server modules registered in fresh
// hives and loaded from the module directory as the program loads them, and a prepared
// systems.xml in the user's application-data folder. A system made with the root folder's
// new-system wizard and a renamed system are read back from the file.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/strret.h"
#include "platform/shell/desktop.h"
#include "systems/interfaces.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"
#include "browser_test_support.h"

namespace {

namespace reg = platform::registry;
namespace shell = platform::shell;
namespace ui = platform::ui;
using platform::com::ComPtr;
using platform::com::HRESULT;
using platform::com::S_OK;
using platform::com::FAILED;
using platform::com::SUCCEEDED;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::testing::rows;

constexpr platform::com::CLSID kRoot = platform::com::make_guid("A307142C-06BD-11D3-AD86-00E02935D8C8");

const std::string kStore = std::string(zlt::testing::kSystemStoreHead) + R"(<systemstore id="_00000000-0000-0000-0000-000000000000">
  <system id="_7E570001-0000-4000-8000-000000000001" conntype="ethernet" parent="_00000000-0000-0000-0000-000000000000">
    <name>Head office</name>
    <ethernetparam><ipaddr>192.168.1.2</ipaddr></ethernetparam>
  </system>
  <system id="_7E570001-0000-4000-8000-000000000002" conntype="offline" parent="_7E570001-0000-4000-8000-0000000000A1">
    <name>Shop</name>
    <offlineparam><country>49</country><language>1</language><basecallnum>10</basecallnum><systemtype>1</systemtype>
      <version><major>6</major><minor>2</minor></version></offlineparam>
  </system>
  <systemgroup id="_7E570001-0000-4000-8000-0000000000A1" parent="_00000000-0000-0000-0000-000000000000">
    <name>Branch offices</name><remark>South</remark>
  </systemgroup>
</systemstore>
)";

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SystemsBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(SYSTEMS_MODULE_PATH); }

  void SetUp() override {
    start("zlt-systems");
    std::filesystem::create_directories(data_ + "/Halbrick/Tessavo/ZLT");
    std::ofstream(store_path(), std::ios::binary) << kStore;
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, SYSTEMS_MODULE_PATH});
    // The catalogue of an earlier test of this process is forgotten.
    ASSERT_EQ(catalogue()->Reset(), S_OK);
  }

  std::string store_path() const { return data_ + "/Halbrick/Tessavo/ZLT/systems.xml"; }

  static ComPtr<systems::ISystemStore2> catalogue() {
    ComPtr<systems::ISystemStore2> store;
    EXPECT_EQ(platform::com::CoCreateInstance(systems::CLSID_SystemStore, nullptr, platform::com::CLSCTX_ALL,
                                              systems::ISystemStore2::iid, store.put_void()),
              S_OK);
    return store;
  }

  static std::vector<uint8_t> root_junction() { return zlt::testing::junction(kRoot); }

  // The folder's item of that name (the caller frees it), or null.
  static shell::LPITEMIDLIST item_named(shell::IShellFolder* folder, const std::string& wanted) {
    ComPtr<shell::IEnumIDList> items;
    if (folder->EnumObjects(0, shell::SHCONTF_NONFOLDERS | shell::SHCONTF_FOLDERS, items.put()) != S_OK) return nullptr;
    shell::LPITEMIDLIST found = nullptr, next = nullptr;
    while (items->Next(1, &next, nullptr) == S_OK) {
      shell::STRRET name{};
      char text[260] = {};
      if (SUCCEEDED(folder->GetDisplayNameOf(next, shell::SHGDN_INFOLDER, &name)))
        shell::StrRetToBufA(&name, next, text, sizeof text);
      if (!found && wanted == text) found = next;
      else shell::free_list(next);
    }
    return found;
  }
  // Runs command `id` of the item's menu, as the view does when the user picks it.
  static HRESULT invoke(shell::IShellFolder* folder, shell::LPCITEMIDLIST item, unsigned id) {
    ComPtr<shell::IContextMenu> menu;
    HRESULT hr = folder->GetUIObjectOf(0, 1, &item, shell::IContextMenu::iid, nullptr, menu.put_void());
    if (FAILED(hr)) return hr;
    ui::Menu popup;
    menu->QueryContextMenu(popup, 0, 1, 0x7FFF, 0);
    shell::CMINVOKECOMMANDINFO info;
    info.lpVerb = shell::make_intresource(static_cast<uint16_t>(id - 0x8000));
    return menu->InvokeCommand(&info);
  }

  Browser* open_root(BrowserApp& app) {
    auto root = root_junction();
    HRESULT hr = S_OK;
    Browser* browser = app.open_window(reinterpret_cast<shell::LPCITEMIDLIST>(root.data()), &hr);
    EXPECT_NE(browser, nullptr) << std::hex << hr;
    return browser;
  }
};

TEST_F(SystemsBrowserTest, TheRootListsTheStoreFileAndANewSystemIsSavedInIt) {
  {
  BrowserApp app;
  Browser* browser = open_root(app);
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->title(), "My PABX systems");
  EXPECT_EQ(rows(*browser), (std::vector<std::string>{"Head office", "Branch offices"}));
  zlt::TreeNode* root_node = browser->tree().find(browser->current());
  ASSERT_NE(root_node, nullptr);
  ASSERT_EQ(browser->tree().expand(*root_node), S_OK);
  ASSERT_FALSE(root_node->children.empty());
  zlt::TreeNode* branch = root_node->children[0].get();
  EXPECT_EQ(branch->name, "Branch offices");
  ASSERT_EQ(browser->select(*branch), S_OK);
  EXPECT_EQ(rows(*browser), std::vector<std::string>{"Shop"});
  browser->command(zlt::kCmdUp);

  // The root folder's new-system command (its background menu) runs the wizard.
  ComPtr<shell::IShellFolder> folder;
  ASSERT_EQ(browser->tree().bind(browser->current(), folder.put()), S_OK);
  auto menu = folder.as<shell::IContextMenu>();
  ASSERT_TRUE(menu);
  ui::Menu popup;
  ASSERT_TRUE(SUCCEEDED(menu->QueryContextMenu(popup, 0, 1, 0x7FFF, 0)));
  host.expect_sheet("New system", [](ui::PropertySheet& s) {
    s.active_page()->type(224, "Warehouse");
    ASSERT_TRUE(s.press(ui::SheetButton::Next));
    ASSERT_TRUE(s.press(ui::SheetButton::Next));
    s.active_page()->type(1058, "20");
    EXPECT_TRUE(s.press(ui::SheetButton::Finish));
  });
  shell::CMINVOKECOMMANDINFO info;
  info.lpVerb = shell::make_intresource(static_cast<uint16_t>(32791 - 0x8000));
  ASSERT_EQ(menu->InvokeCommand(&info), S_OK);
  menu = nullptr;
  folder = nullptr;
  EXPECT_NE(read_text(store_path()).find("<name>Warehouse</name>"), std::string::npos);

  // Renaming a system through the root folder writes the file as well.
  browser->command(zlt::kCmdRefresh);
  EXPECT_EQ(rows(*browser), (std::vector<std::string>{"Head office", "Warehouse", "Branch offices"}));
  ASSERT_EQ(browser->tree().bind(browser->current(), folder.put()), S_OK);
  shell::LPITEMIDLIST item = item_named(folder.get(), "Head office");
  ASSERT_NE(item, nullptr);
  shell::LPITEMIDLIST renamed = nullptr;
  EXPECT_EQ(folder->SetNameOf(0, item, u"Headquarters", 0, &renamed), S_OK);
  shell::free_list(item);
  shell::free_list(renamed);

  // Properties of a system (its item menu): the system sheet; OK saves the catalogue.
  item = item_named(folder.get(), "Headquarters");
  ASSERT_NE(item, nullptr);
  host.expect_sheet("Headquarters Properties", [](ui::PropertySheet& sheet) {
    sheet.page(0).type(207, "Ground floor");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(invoke(folder.get(), item, 32783), S_OK);
  shell::free_list(item);
  EXPECT_NE(read_text(store_path()).find("<remark>Ground floor</remark>"), std::string::npos);

  // Deleting a system (confirmed) takes it out of the file.
  item = item_named(folder.get(), "Warehouse");
  ASSERT_NE(item, nullptr);
  host.expect_message("remove", ui::IDYES);
  EXPECT_EQ(invoke(folder.get(), item, 32792), S_OK);
  shell::free_list(item);
  EXPECT_EQ(read_text(store_path()).find("Warehouse"), std::string::npos);
  folder = nullptr;
  }  // the program ends

  // The program ends; the next one reads both changes from the file.
  const std::string text = read_text(store_path());
  EXPECT_NE(text.find("<name>Headquarters</name>"), std::string::npos);
  EXPECT_EQ(text.find("Warehouse"), std::string::npos);
  ASSERT_EQ(catalogue()->Reset(), S_OK);
  BrowserApp next;
  Browser* again = open_root(next);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(rows(*again), (std::vector<std::string>{"Headquarters", "Branch offices"}));
}

}  // namespace
