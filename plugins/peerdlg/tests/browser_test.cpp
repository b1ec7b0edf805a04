// The Q.SIG-over-IP dialog class as the external-line folder will use it, on the test
// catalogue's offline systems: a connection made by a second program, the class created by its
// id from the registered module, the connection renamed and given the codec G.729 at 20 ms in the
// sheet, and the change read back by the second program from the real database. Until the
// Q.SIG-IP folder exists the class is created here by id, as that folder will create it.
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
#include "systems/interfaces.h"
#include "ui/property_sheet.h"
#include "ui/scripted_host.h"
#include "zltbrowser/browser.h"

namespace {

namespace com = platform::com;
namespace ui = platform::ui;
using com::ComPtr;
using com::S_OK;
using zlt::BrowserApp;

constexpr com::GUID kHeadOffice = com::make_guid("5A1D0046-7E57-4D00-8A00-000000000002");
constexpr com::GUID kHeadOffice62 = com::make_guid("5A1D0046-7E57-4D00-8A00-000000000004");

std::string text_of(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

// Makes a connection named "Branch" through qsigip_create2 on the session's database; its id.
template <class I>
vs_id_t make_connection(I* server) {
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
  vs_id_t id{};
  if (made) id = made->qsigipid;
  com::CoTaskMemFree(proposal);
  com::CoTaskMemFree(made);
  return id;
}

class QsigipBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(PEERDLG_PATH); }
  void SetUp() override {
    start("frvpeerdlg-browser", /*hive_files=*/true);
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, PEERDLG_PATH});
  }
  // The plug-in's system made current, as the folder that opens the dialog keeps it.
  void push_system(const com::GUID& which) {
    ComPtr<systems::ISystemStore> store;
    ASSERT_EQ(com::CoCreateInstance(systems::CLSID_SystemStore, nullptr, com::CLSCTX_INPROC_SERVER,
                                    systems::ISystemStore::iid, store.put_void()),
              S_OK);
    ComPtr<systems::ISystem> system;
    com::GUID id = which;
    ASSERT_EQ(store->GetSystem(&id, system.put()), S_OK);
    ASSERT_EQ(FrvPushSystem(system.get()), S_OK);
  }
  // Opens the dialog for `id`, renames the connection and sets codec G.729 at 20 ms, then OK.
  // `later`: the sheet works on the later record (ten codec rows).
  void edit(const vs_id_t& id, bool later) {
    ComPtr<Ferovan::IFrvQsigipDialog> dialog;
    ASSERT_EQ(Ferovan::CreateDialogObject(Ferovan::CLSID_FrvQsigipDialog, &dialog), S_OK);
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->SetIds(&id, 1), S_OK);
    host.expect_sheet("Properties of Q.SIG-IP (", [later](ui::PropertySheet& sheet) {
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
    EXPECT_EQ(dialog->DoModal(0), S_OK);
    EXPECT_EQ(host.pending(), 0u);
    vs_qsigipinfo2_t* back = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(dialog->GetData2(&back, &count), S_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(text_of(back->name.qsigipname, 24), "Renamed");
    com::CoTaskMemFree(back);
    dialog.reset();
    FrvPopSystem();
  }
};

TEST_F(QsigipBrowserTest, AConnectionIsRenamedAndGetsItsCodecOnTheOfflineSystem) {
  const std::string db = zlt::testing::head_office_database(data_);
  vs_id_t id{};
  zlt::testing::in_offline_session<telvo::ITelvo10>(db, [&](telvo::ITelvo10* server) {
    id = make_connection(server);  });
  BrowserApp app;
  ASSERT_NE(zlt::testing::open_path(app, {"Head office (offline)"}), nullptr);
  push_system(kHeadOffice);
  edit(id, false);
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
  vs_id_t id{};
  zlt::testing::in_release62_session(db, [&](telvo::ITelvo15* server) { id = make_connection(server); });
  BrowserApp app;
  ASSERT_NE(zlt::testing::open_path(app, {"Branch offices", "Head office 6.2 (offline)"}), nullptr);
  push_system(kHeadOffice62);
  edit(id, true);
  zlt::testing::in_release62_session(db, [&](telvo::ITelvo15* server) {
    vs_qsigipinfo3_t* now = nullptr;
    ASSERT_EQ(server->qsigipinfo3_get(id, &now), S_OK);
    EXPECT_EQ(text_of(now->name.qsigipname, 24), "Renamed");
    EXPECT_EQ(now->codecinfo[0].codec, VS_VOIPCODEC_G729);
    EXPECT_EQ(now->codecinfo[0].packetsize, 20);
    com::CoTaskMemFree(now);
  });
}

}  // namespace
