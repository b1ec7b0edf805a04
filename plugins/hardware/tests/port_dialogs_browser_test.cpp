// The terminal, fixed-part and radio-part port dialog classes as other plug-ins of the offline test
// system use them: created by class id from the registered hardware module, shown over the module
// folder the user has open, writing to the real offline database, which a second program reads
// back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "dect_module.h"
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
using com::S_OK;
using zlt::Browser;
using zlt::BrowserApp;
using zlt::testing::free_list_answer;
using zlt::testing::row_named;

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
  // The folder the user has open after selecting `path` from the root of systems; null on failure.
  ComPtr<shell::IShellFolder> open_folder(BrowserApp& app, std::initializer_list<std::string> path) {
    ComPtr<shell::IShellFolder> folder;
    browser_ = zlt::testing::open_path(app, path);
    if (browser_) {
      EXPECT_EQ(browser_->tree().bind(browser_->current(), folder.put()), S_OK);
    }
    return folder;
  }
  // The plug-in's system: the catalogue's head office made current.
  void push_head_office() {
    ComPtr<systems::ISystemStore> store;
    ASSERT_EQ(com::CoCreateInstance(systems::CLSID_SystemStore, nullptr, com::CLSCTX_INPROC_SERVER,
                                    systems::ISystemStore::iid, store.put_void()),
              S_OK);
    ComPtr<systems::ISystem> system;
    com::GUID id = kHeadOffice;
    ASSERT_EQ(store->GetSystem(&id, system.put()), S_OK);
    ASSERT_EQ(FrvPushSystem(system.get()), S_OK);
  }

  Browser* browser_ = nullptr;  // the window open_folder opened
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
  ComPtr<shell::IShellFolder> folder = open_folder(app, {"Head office (offline)", "Hardware", "Frame 1", "M3 WS-A16"});
  ASSERT_TRUE(folder);
  ASSERT_GE(row_named(*browser_, "Terminal " + number), 0);

  // The plug-in: its system current, the class created by id, the terminal set with no item.
  push_head_office();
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

// The fixed-part and radio-part port dialog classes as the DECT folder uses them: created by class
// id over the open module of a base station and a radio-part port that a second program made;
// the locations typed on their pages are in the database.
TEST_F(PortDialogBrowserTest, TheDectFolderEditsAFixedPartAndARadioPartPortThroughTheirDialogClasses) {
  vs_bginfo3_t up0{};
  vs_fpinfo_t fp{};
  vs_rpportinfo_t rp{};
  in_own_session([&](telvo::ITelvo10* server) {
    zlt::testing::make_up0_in_second_frame(server, up0);
    vs_fpinfo_t* proposal = nullptr;
    ASSERT_EQ(server->fpinfo_default(up0.bgid, 1, &proposal), S_OK);
    vs_fpinfo_t* made = nullptr;
    ASSERT_EQ(server->fp_create(proposal, &made), S_OK);
    fp = *made;
    com::CoTaskMemFree(proposal);
    com::CoTaskMemFree(made);
    vs_rpportinfo_t* rp_proposal = nullptr;
    ASSERT_EQ(server->rpportinfo_default(up0.bgid, 3, &rp_proposal), S_OK);
    vs_rpportinfo_t* rp_made = nullptr;
    ASSERT_EQ(server->rpport_create(rp_proposal, &rp_made), S_OK);
    rp = *rp_made;
    com::CoTaskMemFree(rp_proposal);
    com::CoTaskMemFree(rp_made);
  });

  BrowserApp app;
  ComPtr<shell::IShellFolder> folder = open_folder(app, {"Head office (offline)", "Hardware", "Frame 2", "M1 WS-UP08"});
  ASSERT_TRUE(folder);
  push_head_office();
  // Types `location` on the sheet's page `caption` and presses OK.
  auto edit_location = [&](const char* caption, const char* location) {
    host.expect_sheet("Properties of", [&, caption, location](ui::PropertySheet& sheet) {
      int page = -1;
      for (int i = 0; i < sheet.page_count(); ++i)
        if (sheet.page(i).caption() == caption) page = i;
      ASSERT_GE(page, 0) << caption;
      ASSERT_TRUE(sheet.select_page(page));
      sheet.page(page).type(209, location);
      EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
    });
  };

  ComPtr<Ferovan::IFrvFixedPartDialog> fixed;
  ASSERT_EQ(Ferovan::CreateDialogObject(Ferovan::CLSID_FrvFixedPartDialog, &fixed), S_OK);
  ASSERT_EQ(fixed->SetChangeNotify(folder.get()), S_OK);
  ASSERT_EQ(fixed->SetFixedParts(&fp, nullptr, 1), S_OK);
  edit_location("Fixed-Part", "Stairwell");
  EXPECT_EQ(fixed->DoModal(0), S_OK);
  EXPECT_EQ(host.pending(), 0u);

  ComPtr<Ferovan::IFrvRPPortDialog2> radio;
  ASSERT_EQ(Ferovan::CreateDialogObject(Ferovan::CLSID_FrvRPPortDialog, &radio), S_OK);
  ASSERT_EQ(radio->SetChangeNotify(folder.get()), S_OK);
  ASSERT_EQ(radio->SetRPPorts(&rp, nullptr, 1), S_OK);
  edit_location("Radio-Part Port", "Roof");
  EXPECT_EQ(radio->DoModal(0), S_OK);
  EXPECT_EQ(host.pending(), 0u);
  fixed.reset();
  radio.reset();
  FrvPopSystem();

  in_own_session([&](telvo::ITelvo10* server) {
    vs_fpinfolist_t* fps = nullptr;
    ASSERT_EQ(server->fpinfolist_get(up0.bgid, 1, &fps), S_OK);
    ASSERT_EQ(fps->vs_fpinfolist_t_len, 1u);
    const vs_fpinfo_t& fp_now = fps->vs_fpinfolist_t_val[0];
    EXPECT_EQ(text_of(fp_now.standort.standort, sizeof fp_now.standort.standort), "Stairwell");
    free_list_answer(fps);
    vs_rpportinfolist_t* rps = nullptr;
    ASSERT_EQ(server->rpportinfolist_get(up0.bgid, 3, &rps), S_OK);
    ASSERT_EQ(rps->vs_rpportinfolist_t_len, 1u);
    const vs_rpportinfo_t& rp_now = rps->vs_rpportinfolist_t_val[0];
    EXPECT_EQ(text_of(rp_now.standort.standort, sizeof rp_now.standort.standort), "Roof");
    free_list_answer(rps);
  });
}

}  // namespace
