// The timed-task dialog class as the timed-task folder will use it, on the test catalogue's offline
// system (its real offline database): created by class id from the registered module while the
// user has the system open; after each OK a second program reads the tasks and the switch mask
// back. A new offline database holds every task slot, switched off; the pages program them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
using zlt::testing::free_list_answer;

constexpr com::GUID kHeadOffice = com::make_guid("5A1D0046-7E57-4D00-8A00-000000000002");
constexpr int kMonday = 1, kFriday = 5, kSaturday = 6;
// Trunk-authorisation page: group 1 switch up and down (from, to), its Delete, the first switch;
// reset page: time, from, to.
constexpr int kUpFrom = 207, kUpTo = 208, kDownFrom = 210, kDownTo = 211, kDelete1 = 212, kSwitch0 = 220,
              kResetTime = 266, kResetFrom = 264, kResetTo = 265;

struct Held {
  std::vector<vs_ztrginfo_t> tasks;
  unsigned mask = 0;
  // The task of `type` with the key fields `grp`/`fanr` and `schalt` (null when not held).
  const vs_ztrginfo_t* find(vs_ztrgtyp_t type, int grp, int schalt) const {
    for (const auto& t : tasks)
      if (t.ztrgtyp == type && (type == VS_ZTRGTYP_RESET || (t.grp == grp && t.schalt == schalt))) return &t;
    return nullptr;
  }
};

class TimedTaskBrowserTest : public zlt::testing::ModuleTest {
 protected:
  static void SetUpTestSuite() { use_module_directory_of(TIMEDTASKDLG_PATH); }
  void SetUp() override {
    start("frvtimedtaskdlg-browser");
    register_modules({LIST_MODULE_PATH, ROOT_MODULE_PATH, SERVER_MODULE_PATH, CATALOGUE_PATH, TIMEDTASKDLG_PATH});
  }
  Held held() {
    Held out;
    zlt::testing::in_offline_session<telvo::ITelvo10>(zlt::testing::head_office_database(data_), [&](telvo::ITelvo10* s) {
      vs_ztrginfolist_t* list = nullptr;
      ASSERT_EQ(s->ztrginfolist_get(VS_ZTRGTYP_NONE, &list), S_OK);
      for (u_int i = 0; i < list->vs_ztrginfolist_t_len; ++i) out.tasks.push_back(list->vs_ztrginfolist_t_val[i]);
      free_list_answer(list);
      vs_ztrginfoex_t* mask = nullptr;
      ASSERT_EQ(s->ztrginfoex_get(&mask), S_OK);
      out.mask = mask->ztrginfoexmask;
      com::CoTaskMemFree(mask);
    });
    return out;
  }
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
  // The dialog made by class id, opened on `page`, played by `script`.
  com::HRESULT show(int page, ui::ScriptedHost::SheetScript script) {
    ComPtr<Ferovan::IFrvZtrgDialog> dialog;
    EXPECT_EQ(Ferovan::CreateDialogObject(Ferovan::CLSID_FrvZtrgDialog, &dialog), S_OK);
    if (!dialog) return com::E_FAIL;
    dialog->SetStartPage(page);
    host.expect_sheet("Properties of time tasks", std::move(script));
    const com::HRESULT hr = dialog->DoModal(0);
    EXPECT_EQ(host.pending(), 0u);
    return hr;
  }
};

TEST_F(TimedTaskBrowserTest, TasksAndFeatureSwitchesAreWrittenAndReadBack) {
  // A new offline database holds the 50 task slots, all off; what the pages enter is stored.
  const Held before = held();
  ASSERT_EQ(before.tasks.size(), 50u);
  for (const auto& t : before.tasks) EXPECT_EQ(t.intervall.von, 0);

  BrowserApp app;
  ASSERT_TRUE(zlt::testing::open_path(app, {"Head office (offline)"}));
  push_head_office();
  const bool was_on = (before.mask & 1u) != 0;
  EXPECT_EQ(show(0, [&](ui::PropertySheet& sheet) {
              ui::PropertyPage& page = sheet.page(0);
              EXPECT_EQ(page.cur_sel(kUpFrom), 0);
              for (int box : {kUpFrom, kDownFrom}) page.select(box, kMonday);
              for (int box : {kUpTo, kDownTo}) page.select(box, kFriday);
              page.click(kSwitch0);
              ASSERT_TRUE(sheet.select_page(3));
              ui::PropertyPage& reset = sheet.page(3);
              reset.set_time(kResetTime, 3600);
              reset.select(kResetFrom, kSaturday);
              reset.select(kResetTo, kSaturday);
              EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
            }),
            S_OK);
  Held after = held();
  EXPECT_EQ(after.tasks.size(), 50u);
  for (int schalt : {VS_ZTRGSCHALT_HOCH, VS_ZTRGSCHALT_RUNTER}) {
    const vs_ztrginfo_t* up = after.find(VS_ZTRGTYP_AMTSBERECHTIGUNG, 1, schalt);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->intervall.von, kMonday);
    EXPECT_EQ(up->intervall.bis, kFriday);
  }
  const vs_ztrginfo_t* reset = after.find(VS_ZTRGTYP_RESET, 0, 0);
  ASSERT_NE(reset, nullptr);
  EXPECT_EQ(reset->intervall.von, kSaturday);
  EXPECT_EQ((after.mask & 1u) != 0, !was_on);
  EXPECT_EQ(after.mask & ~1u, before.mask & ~1u);

  // A new dialog reads the switch back and turns it off again.
  EXPECT_EQ(show(0, [&](ui::PropertySheet& sheet) {
              ui::PropertyPage& page = sheet.page(0);
              EXPECT_EQ(page.check_state(kSwitch0), was_on ? 0 : 1);
              page.click(kSwitch0);
              page.click(kDelete1);
              EXPECT_TRUE(sheet.press(ui::SheetButton::Ok));
            }),
            S_OK);
  after = held();
  EXPECT_EQ(after.mask, before.mask);
  EXPECT_EQ(after.find(VS_ZTRGTYP_AMTSBERECHTIGUNG, 1, VS_ZTRGSCHALT_HOCH)->intervall.von, 0);
  EXPECT_EQ(after.find(VS_ZTRGTYP_RESET, 0, 0)->intervall.von, kSaturday);
  FrvPopSystem();
}

}  // namespace
