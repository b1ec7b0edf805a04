// The row-team dialog in the host program, as a team folder opens it: the root folder of
// systems lists a new offline system of release 6.2, browsing into it makes and seeds its
// configuration database through the real offline class, two terminals are put on it through
// the service interface, and the dialog class, created by its class id from the registered
// module, creates a team with both terminals and a team call number; a second opening removes
// one member. Each step is read back in a service session of its own on the same database.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <telvoidl/telvo_interfaces.h>

#include "browser_test_support.h"
#include "ferovan/dialog_classes.h"
#include "ferovan/dialog_opener.h"
#include "frvtools/server_choice.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_systems.h"
#include "platform/com/runtime.h"
#include "ui/grid.h"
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
using zlt::TreeNode;
using zlt::testing::child_named;

// A session of its own on the current system's database.
class Session {
 public:
  Session() {
    EXPECT_EQ(com::CoCreateInstance(FrvGetBestTelvoCLSID(), nullptr, FrvGetTelvoClsctx(), com::IUnknown::iid,
                                    unknown_.put_void()),
              S_OK);
    if (unknown_) {
      EXPECT_EQ(FrvBeginTelvoSession(unknown_.get(), 0), S_OK);
      server = unknown_.as<telvo::ITelvo10>();
    }
  }
  ~Session() {
    server.reset();
    if (unknown_) FrvEndTelvoSession(unknown_.get());
  }
  ComPtr<telvo::ITelvo10> server;

 private:
  ComPtr<com::IUnknown> unknown_;
};

class TeamBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(ROWTEAM_PATH); }
  void SetUp() override {
    start("zlt-rowteam");
    zlt::testing::register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, ROWTEAM_PATH});
  }
  void TearDown() override {
    frvtools::testing::reset_current_systems();
    ModuleTest::TearDown();
  }
  // A new offline system of release major.minor beside the test systems, browsed into as a user
  // does (its first folder makes its database), made the current system.
  void open_new_offline_system(BrowserApp& app, const char* name, unsigned major, unsigned minor) {
    ComPtr<systems::ISystemStore> store;
    ASSERT_EQ(com::CoCreateInstance(systems::CLSID_SystemStore, nullptr, com::CLSCTX_INPROC_SERVER,
                                    systems::ISystemStore::iid, store.put_void()),
              S_OK);
    ComPtr<systems::ISystemGroup> top;
    com::GUID top_id{};
    ASSERT_EQ(store->GetSystemGroup(&top_id, top.put()), S_OK);
    const std::u16string wide(name, name + std::strlen(name));
    systems::SYSTEMINFO info = frvtools::testing::make_system_info(com::GUID{}, wide.c_str(), true, major, minor);
    ASSERT_EQ(top->CreateSystem(&info), S_OK);
    Browser* browser = zlt::testing::open_root(app);
    ASSERT_NE(browser, nullptr);
    TreeNode* root_node = browser->tree().find(browser->current());
    ASSERT_NE(root_node, nullptr);
    ASSERT_EQ(browser->tree().expand(*root_node), S_OK);
    TreeNode* system = child_named(*root_node, name);
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(browser->select(*system), S_OK);
    ASSERT_EQ(browser->tree().expand(*system), S_OK);
    ASSERT_FALSE(system->children.empty());
    ASSERT_EQ(browser->tree().expand(*system->children[0]), S_OK);
    ComPtr<systems::ISystem> current;
    ASSERT_EQ(store->GetSystem(&info.id, current.put()), S_OK);
    ASSERT_EQ(FrvPushSystem(current.get()), S_OK);
  }
  // The call numbers of two new system telephones (a model with team keys) on the first module
  // that takes them.
  static std::vector<std::string> make_phones() {
    std::vector<std::string> numbers;
    Session s;
    vs_rainfo2list_t* frames = nullptr;
    EXPECT_EQ(s.server->rainfo2list_get(&frames), S_OK);
    if (!frames) return numbers;
    vs_bginfo3list_t* modules = nullptr;
    EXPECT_EQ(s.server->bginfo3list_get(frames->vs_rainfo2list_t_val[0].raid, &modules), S_OK);
    for (u_int i = 0; modules && i < modules->vs_bginfo3list_t_len && numbers.size() < 2; ++i) {
      for (unsigned port = 1; port <= 2; ++port) {
        vs_eginfo2_t* proposal = nullptr;
        if (s.server->eg_default2(modules->vs_bginfo3list_t_val[i].bgid, port, static_cast<vs_egtyp_t>(1), &proposal) != S_OK)
          break;
        vs_eginfo2_t* made = nullptr;
        if (s.server->eg_create2(proposal, &made) == S_OK && made) {
          numbers.emplace_back(made->rnr.tlnrnr, strnlen(made->rnr.tlnrnr, 4));
          made->egtyphw = static_cast<vs_egtyphw_t>(6);  // a telephone model with team keys, as its page sets it
          vs_eginfo2_t* written = nullptr;
          EXPECT_EQ(s.server->eginfo2_set(made, &written), S_OK);
          com::CoTaskMemFree(written);
        }
        com::CoTaskMemFree(proposal);
        com::CoTaskMemFree(made);
      }
    }
    if (modules) com::CoTaskMemFree(modules->vs_bginfo3list_t_val);
    com::CoTaskMemFree(modules);
    com::CoTaskMemFree(frames->vs_rainfo2list_t_val);
    com::CoTaskMemFree(frames);
    return numbers;
  }
  static vs_teaminfo_t team_record(uint32_t id) {
    Session s;
    vs_teaminfo_t out{};
    vs_id_t key;
    std::memcpy(&key, &id, 4);
    vs_teaminfo_t* r = nullptr;
    EXPECT_EQ(s.server->teaminfo_get(key, &r), S_OK);
    if (r) out = *r;
    com::CoTaskMemFree(r);
    return out;
  }
  static void enter(ui::Grid& grid, int row, int col, const std::string& text) {
    ASSERT_TRUE(grid.type(row, col, text)) << row << "," << col;
    grid.transfer_current_cell();
  }
};

constexpr com::CLSID kRowTeamDialog = com::make_guid("A3071382-06BD-11D3-AD86-00E02935D8C8");

TEST_F(TeamBrowserTest, ARowTeamIsCreatedWithTwoMembersAndANumberThenLosesAMember) {
  BrowserApp app;
  open_new_offline_system(app, "Branch (release 6.2)", 6, 2);
  if (HasFatalFailure()) return;
  const std::vector<std::string> phones = make_phones();
  ASSERT_EQ(phones.size(), 2u);

  ComPtr<Ferovan::IFrvReihenTmDialog2> dialog;
  ASSERT_EQ(Ferovan::CreateDialogObject(kRowTeamDialog, &dialog), S_OK);
  host.expect_sheet("Parallel Team", [&](ui::PropertySheet& sheet) {
    ui::Grid* members = sheet.page(0).ctl(202).grid;
    ASSERT_NE(members, nullptr);
    enter(*members, 1, 2, phones[0]);
    enter(*members, 2, 2, phones[1]);
    sheet.page(0).set_text(209, "Sales");
    ASSERT_TRUE(sheet.select_page(1));
    ui::Grid* numbers = sheet.page(1).ctl(201).grid;
    ASSERT_NE(numbers, nullptr);
    enter(*numbers, 1, 1, "399");
    enter(*numbers, 1, 2, "Hotline");
    sheet.press(ui::SheetButton::Ok);
    if (!sheet.ended()) sheet.press(ui::SheetButton::Cancel);
  });
  ASSERT_EQ(dialog->DoModal(0), S_OK);
  vs_teaminfoX_t* created = nullptr;
  ASSERT_EQ(dialog->GetTeamInfoX(&created), S_OK);
  uint32_t id = 0;
  std::memcpy(&id, &created->teaminfo.teamid, 4);
  EXPECT_EQ(std::string(created->name.teamname, strnlen(created->name.teamname, 32)), "Sales");
  com::CoTaskMemFree(created);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(team_record(id).anzteamtln, 2u);
  EXPECT_EQ(team_record(id).anzteamrnr, 1u);
  {
    // The team's name, kept by the later interface of release 6.2.
    Session s;
    auto t11 = s.server.as<telvo::ITelvo11>();
    ASSERT_TRUE(t11);
    vs_teaminfoX_t* named = nullptr;
    vs_id_t key;
    std::memcpy(&key, &id, 4);
    ASSERT_EQ(t11->teaminfo2_get(key, &named), S_OK);
    EXPECT_EQ(std::string(named->name.teamname, strnlen(named->name.teamname, 32)), "Sales");
    com::CoTaskMemFree(named);
  }

  ComPtr<Ferovan::IFrvReihenTmDialog2> again;
  ASSERT_EQ(Ferovan::CreateDialogObject(kRowTeamDialog, &again), S_OK);
  ASSERT_EQ(again->SetTeamId(id), S_OK);
  host.expect_sheet("Parallel Team", [&](ui::PropertySheet& sheet) {
    ui::Grid* members = sheet.page(0).ctl(202).grid;
    ASSERT_NE(members, nullptr);
    enter(*members, 2, 2, "");
    sheet.press(ui::SheetButton::Ok);
    if (!sheet.ended()) sheet.press(ui::SheetButton::Cancel);
  });
  ASSERT_EQ(again->DoModal(0), S_OK);
  EXPECT_EQ(team_record(id).anzteamtln, 1u);
  EXPECT_EQ(host.pending(), 0u);
  dialog.reset();
  again.reset();
  FrvPopSystem();
}

}  // namespace
