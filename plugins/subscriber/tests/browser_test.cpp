// The subscriber dialog in the host program, as another plug-in opens it: the root folder of
// systems lists an offline system of release 1.2 (interface version 2), browsing into it makes
// and seeds its configuration database through the real offline class, a terminal is put on it
// through the service interface, and the dialog class, created by its class id from the
// registered module, shows the sheet for that terminal with the attendant page. The offline
// service does not serve attendant records (vtelinfo_get), so the page says so and offers no
// control; its attendant roads are tested over the fake server.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "frvtools/server_choice.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_systems.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "platform/shell/desktop.h"
#include "ui/list_control.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace com = platform::com;
namespace reg = platform::registry;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::HRESULT;
using com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::TreeNode;

constexpr com::CLSID kRoot = com::make_guid("A307142C-06BD-11D3-AD86-00E02935D8C8");
constexpr com::CLSID kTlnDialog = com::make_guid("A3071349-06BD-11D3-AD86-00E02935D8C8");

TreeNode* child_named(TreeNode& node, const std::string& name) {
  for (auto& c : node.children)
    if (c->name == name) return c.get();
  return nullptr;
}

class SubscriberBrowserTest : public ::testing::Test {
 protected:
  ui::ScriptedHost host;
  std::unique_ptr<ui::HostScope> scope;
  std::string data_;

  static void SetUpTestSuite() {
    const std::string dir = std::filesystem::path(SUBSCRIBER_PATH).parent_path().string();
    ::setenv("OSTIVA_MODULE_DIR", dir.c_str(), 1);
  }
  void SetUp() override {
    reg::set_store(reg::make_memory_store());
    scope = std::make_unique<ui::HostScope>(host);
    data_ = platform::make_temp_dir("zlt-subscriber");
    ASSERT_FALSE(data_.empty());
    ::setenv("XDG_DATA_HOME", data_.c_str(), 1);
    for (const char* path : {LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, SUBSCRIBER_PATH})
      call(path, "DllRegisterServer");
  }
  void TearDown() override {
    frvtools::testing::reset_current_systems();
    scope.reset();
    reg::set_store(nullptr);
    ::unsetenv("XDG_DATA_HOME");
    platform::remove_tree(data_);
  }
  static void call(const char* path, const char* entry) {
    void* module = ::dlopen(path, RTLD_NOW);
    ASSERT_NE(module, nullptr) << ::dlerror();
    auto function = reinterpret_cast<HRESULT (*)()>(::dlsym(module, entry));
    ASSERT_NE(function, nullptr) << path << " " << entry;
    ASSERT_EQ(function(), S_OK) << path << " " << entry;
  }
  static std::vector<uint8_t> root_junction() {
    shell::LPITEMIDLIST j = nullptr;
    shell::make_junction_item(kRoot, &j);
    std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(j), reinterpret_cast<uint8_t*>(j) + shell::idlist_size(j));
    shell::free_list(j);
    return bytes;
  }

  // An analogue terminal on port 1 of the analogue module (slot 3) of the current system, made
  // through the service interface; its id.
  static vs_id_t make_terminal() {
    vs_id_t made_id{};
    ComPtr<com::IUnknown> unknown;
    EXPECT_EQ(com::CoCreateInstance(FrvGetBestTelvoCLSID(), nullptr, FrvGetTelvoClsctx(), com::IUnknown::iid,
                                    unknown.put_void()),
              S_OK);
    if (!unknown) return made_id;
    EXPECT_EQ(FrvBeginTelvoSession(unknown.get(), 0), S_OK);
    auto server = unknown.as<telvo::ITelvo10>();
    vs_rainfo2list_t* frames = nullptr;
    EXPECT_EQ(server->rainfo2list_get(&frames), S_OK);
    vs_bginfo3list_t* modules = nullptr;
    EXPECT_EQ(server->bginfo3list_get(frames->vs_rainfo2list_t_val[0].raid, &modules), S_OK);
    for (u_int i = 0; i < modules->vs_bginfo3list_t_len; ++i) {
      if (modules->vs_bginfo3list_t_val[i].ebplnr != 3) continue;
      vs_eginfo2_t* proposal = nullptr;
      EXPECT_EQ(server->eg_default2(modules->vs_bginfo3list_t_val[i].bgid, 1, static_cast<vs_egtyp_t>(13), &proposal),
                S_OK);
      vs_eginfo2_t* made = nullptr;
      EXPECT_EQ(server->eg_create2(proposal, &made), S_OK);
      if (made) made_id = made->egid;
      com::CoTaskMemFree(proposal);
      com::CoTaskMemFree(made);
    }
    com::CoTaskMemFree(modules->vs_bginfo3list_t_val);
    com::CoTaskMemFree(modules);
    com::CoTaskMemFree(frames->vs_rainfo2list_t_val);
    com::CoTaskMemFree(frames);
    FrvEndTelvoSession(unknown.get());
    return made_id;
  }
};

TEST_F(SubscriberBrowserTest, TheDialogClassOpensTheSheetForATerminalOfTheOfflineDatabase) {
  // An offline system of release 1.2 in the catalogue beside the test systems.
  ComPtr<systems::ISystemStore> store;
  ASSERT_EQ(com::CoCreateInstance(systems::CLSID_SystemStore, nullptr, com::CLSCTX_INPROC_SERVER,
                                  systems::ISystemStore::iid, store.put_void()),
            S_OK);
  ComPtr<systems::ISystemGroup> top;
  com::GUID top_id{};
  ASSERT_EQ(store->GetSystemGroup(&top_id, top.put()), S_OK);
  systems::SYSTEMINFO info = frvtools::testing::make_system_info(com::GUID{}, u"Branch (release 1.2)", true, 1, 2);
  ASSERT_EQ(top->CreateSystem(&info), S_OK);

  // The user browses into it: its feature folder makes its database.
  BrowserApp app;
  auto root = root_junction();
  HRESULT hr = S_OK;
  Browser* browser = app.open_window(reinterpret_cast<shell::LPCITEMIDLIST>(root.data()), &hr);
  ASSERT_NE(browser, nullptr) << std::hex << hr;
  TreeNode* root_node = browser->tree().find(browser->current());
  ASSERT_NE(root_node, nullptr);
  ASSERT_EQ(browser->tree().expand(*root_node), S_OK);
  TreeNode* system = child_named(*root_node, "Branch (release 1.2)");
  ASSERT_NE(system, nullptr);
  ASSERT_EQ(browser->select(*system), S_OK);
  ASSERT_EQ(browser->tree().expand(*system), S_OK);
  ASSERT_FALSE(system->children.empty());
  ASSERT_EQ(browser->tree().expand(*system->children[0]), S_OK);

  // A plug-in of that system opens the subscriber dialog for a terminal of it.
  ComPtr<systems::ISystem> current;
  ASSERT_EQ(store->GetSystem(&info.id, current.put()), S_OK);
  ASSERT_EQ(FrvPushSystem(current.get()), S_OK);
  const vs_id_t terminal = make_terminal();
  ASSERT_NE(std::string(terminal.id, 4), std::string(4, '\0'));
  ComPtr<Ferovan::IFrvTlnDialog> dialog;
  ASSERT_EQ(Ferovan::CreateDialogObject(kTlnDialog, &dialog), S_OK);
  host.expect_message("Not implemented", ui::IDOK);  // attendant records are not served offline
  ASSERT_EQ(dialog->SetStartPage(7), S_OK);             // the attendant page, after the rights pages
  host.expect_sheet("Subscriber", [](ui::PropertySheet& sheet) {
    ASSERT_EQ(sheet.page_count(), 8);
    ui::PropertyPage& page = sheet.page(7);
    EXPECT_EQ(page.caption(), "Attendant Terminal (VTel)");
    EXPECT_FALSE(page.text(291).empty()) << "the terminal's call number";
    EXPECT_FALSE(page.is_enabled(285));
    EXPECT_NE(page.text(250).find("could not be read"), std::string::npos);
    sheet.press(ui::SheetButton::Cancel);
  });
  EXPECT_EQ(dialog->ShowModal(0, 1, &terminal, 0), com::S_FALSE);
  EXPECT_EQ(host.pending(), 0u);
  dialog.reset();
  FrvPopSystem();
}

}  // namespace
