// The terminal dialog class as another plug-in of the offline test system uses it: created by
// class id from the registered hardware module, shown over the module folder the user has open,
// writing to the real offline database, which a second program reads back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "frvtools/system.h"
#include "offline_session.h"
#include "platform/com/runtime.h"
#include "platform/shell/folder.h"
#include "systems/interfaces.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace com = platform::com;
namespace shell = platform::shell;
namespace ui = platform::ui;
using com::ComPtr;
using com::HRESULT;
using com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::TreeNode;
using zlt::testing::child_named;
using zlt::testing::free_list_answer;
using zlt::testing::row_named;

constexpr com::CLSID kRoot = com::make_guid("A307142C-06BD-11D3-AD86-00E02935D8C8");
constexpr com::GUID kHeadOffice = com::make_guid("5A1D0046-7E57-4D00-8A00-000000000002");

std::string text_of(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

class PortDialogBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(HARDWARE_PATH); }
  void SetUp() override {
    start("frvhardware-dialogs", /*hive_files=*/true);
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, HARDWARE_PATH});
  }
  template <class Body>
  void in_own_session(Body&& body) {
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), body);
  }
};

TEST_F(PortDialogBrowserTest, AnotherPlugInEditsATerminalThroughTheTerminalDialogClass) {
  // A terminal on port 1 of module 3, made by a second program.
  vs_eginfo2_t made{};
  in_own_session([&](telvo::ITelvo10* server) {
    vs_rainfo2list_t* frames = nullptr;
    ASSERT_EQ(server->rainfo2list_get(&frames), S_OK);
    vs_bginfo3list_t* modules = nullptr;
    ASSERT_EQ(server->bginfo3list_get(frames->vs_rainfo2list_t_val[0].raid, &modules), S_OK);
    for (u_int i = 0; i < modules->vs_bginfo3list_t_len; ++i) {
      if (modules->vs_bginfo3list_t_val[i].ebplnr != 3) continue;
      vs_eginfo2_t* proposal = nullptr;
      ASSERT_EQ(server->eg_default2(modules->vs_bginfo3list_t_val[i].bgid, 1, static_cast<vs_egtyp_t>(13), &proposal),
                S_OK);
      vs_eginfo2_t* out = nullptr;
      ASSERT_EQ(server->eg_create2(proposal, &out), S_OK);
      made = *out;
      com::CoTaskMemFree(proposal);
      com::CoTaskMemFree(out);
    }
    free_list_answer(modules);
    free_list_answer(frames);
  });
  const std::string number = text_of(made.rnr.tlnrnr, 4);
  ASSERT_FALSE(number.empty());

  // The user has the module open; its folder is the one the plug-in hands to the dialog.
  BrowserApp app;
  auto root = zlt::testing::junction(kRoot);
  HRESULT hr = S_OK;
  Browser* browser = app.open_window(reinterpret_cast<shell::LPCITEMIDLIST>(root.data()), &hr);
  ASSERT_NE(browser, nullptr) << std::hex << hr;
  TreeNode* node = browser->tree().find(browser->current());
  ASSERT_NE(node, nullptr);
  for (const char* name : {"Head office (offline)", "Hardware", "Frame 1", "M3 WS-A16"}) {
    ASSERT_EQ(browser->tree().expand(*node), S_OK) << name;
    node = child_named(*node, name);
    ASSERT_NE(node, nullptr) << name;
    ASSERT_EQ(browser->select(*node), S_OK) << name;
  }
  ASSERT_GE(row_named(*browser, "Terminal " + number), 0);
  ComPtr<shell::IShellFolder> folder;
  ASSERT_EQ(browser->tree().bind(browser->current(), folder.put()), S_OK);

  // The plug-in: its system current, the class created by id, the terminal set with no item.
  ComPtr<systems::ISystemStore> store;
  ASSERT_EQ(com::CoCreateInstance(systems::CLSID_SystemStore, nullptr, com::CLSCTX_INPROC_SERVER,
                                  systems::ISystemStore::iid, store.put_void()),
            S_OK);
  ComPtr<systems::ISystem> system;
  com::GUID id = kHeadOffice;
  ASSERT_EQ(store->GetSystem(&id, system.put()), S_OK);
  ASSERT_EQ(FrvPushSystem(system.get()), S_OK);
  ComPtr<Ferovan::IFrvEgDialog5> dialog;
  ASSERT_EQ(Ferovan::CreateDialogObject(Ferovan::CLSID_FrvEgDialog, &dialog), S_OK);
  ASSERT_TRUE(dialog);
  ASSERT_EQ(dialog->SetChangeNotify(folder.get()), S_OK);
  ASSERT_EQ(dialog->SetEgInfo2(&made, nullptr, 1), S_OK);
  host.expect_sheet("Properties of Terminal " + number, [&](ui::PropertySheet& sheet) {
    ASSERT_GE(sheet.page_count(), 2);
    ASSERT_TRUE(sheet.select_page(1));
    sheet.page(1).set_text(199, "55");
    EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
  });
  EXPECT_EQ(dialog->DoModal(0), S_OK);
  EXPECT_EQ(host.pending(), 0u);

  vs_eginfo5_t* back = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(dialog->GetEgInfo5(&back, &count), S_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(text_of(back->clip.tlnrnr, 4), "55");
  EXPECT_EQ(std::memcmp(&back->egid, &made.egid, sizeof made.egid), 0);
  com::CoTaskMemFree(back);
  dialog.reset();
  FrvPopSystem();

  // The second program reads the terminal back from the database.
  in_own_session([&](telvo::ITelvo10* server) {
    vs_eginfo2_t* now = nullptr;
    ASSERT_EQ(server->eginfo2_get(made.egid, &now), S_OK);
    EXPECT_EQ(text_of(now->clip.tlnrnr, 4), "55");
    EXPECT_EQ(text_of(now->rnr.tlnrnr, 4), number);
    com::CoTaskMemFree(now);
  });
}

}  // namespace
