// The subscriber dialog on a real offline configuration database (the offline server class of
// interface version 10): what the dialog data and a modeless sheet write is read back through
// the service interface in a session of its own.
#include <gtest/gtest.h>

#include "analogue_terminal.h"
#include "frvsubscriber/dlg_data.h"
#include "frvsubscriber/module.h"
#include "frvsubscriber/sheet.h"
#include "frvsubscriber/tln_dialog.h"
#include "frvtools/server_choice.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_systems.h"
#include "offline_fixture.h"
#include "ui/scripted_host.h"

namespace {

using namespace telvo_test;
using namespace frvsubscriber;
using frvtools::testing::FakeSystem;
using frvtools::testing::make_fake;
using frvtools::testing::make_system_info;
namespace ui = platform::ui;

class SubscriberOffline : public OfflineTest {
 protected:
  void SetUp() override {
    OfflineTest::SetUp();
    scope_ = std::make_unique<ui::HostScope>(host);
    system_ = make_fake<FakeSystem>(make_system_info(GUID{0x0FF15B5C, 1, 2, {3, 4}}, u"Offline", true, 4, 0));
    FrvSetCurrentSystem(system_.get());
    // Two analogue terminals on the new database's analogue module.
    with_server([&](ITelvo10* server) {
      for (unsigned port : {1u, 2u}) {
        vs_eginfo2_t record;
        ASSERT_TRUE(analogue_terminal_record(port, std::to_string(520 + port), &record));
        vs_eginfo2_t* made = nullptr;
        ASSERT_EQ(server->eg_create2(&record, &made), S_OK);
        terminals_.push_back(made->egid);
        free_copy_vs_eginfo2_t(made);
      }
    });
  }
  void TearDown() override {
    scope_.reset();
    frvtools::testing::reset_current_systems();
    OfflineTest::TearDown();
  }
  // Runs `body` in a service session of its own on the system's database.
  template <class F>
  void with_server(F body) {
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(CoCreateInstance(FrvGetBestTelvoCLSID(), nullptr, FrvGetTelvoClsctx(), IUnknown::iid, unknown.put_void()),
              S_OK);
    ASSERT_EQ(FrvBeginTelvoSession(unknown.get(), 0), S_OK);
    body(unknown.as<ITelvo10>().get());
    FrvEndTelvoSession(unknown.get());
  }
  std::string name_of(const vs_id_t& egid) {
    std::string name;
    with_server([&](ITelvo10* server) {
      vs_eginfo2_t* record = nullptr;
      ASSERT_EQ(server->eginfo2_get(egid, &record), S_OK);
      name.assign(record->username.tlnname, strnlen(record->username.tlnname, sizeof record->username.tlnname));
      free_copy_vs_eginfo2_t(record);
    });
    return name;
  }
  static void rename(CTlnDlgData& data, const vs_id_t& egid, const std::string& name) {
    vs_eginfo_t t = *data.EgInfo(egid)->Get(true);
    std::memset(t.username.tlnname, 0, sizeof t.username.tlnname);
    std::memcpy(t.username.tlnname, name.data(), name.size());
    data.EgInfo(egid)->Set(t);
  }

  ui::ScriptedHost host;
  ComPtr<FakeSystem> system_;
  std::vector<vs_id_t> terminals_;

 private:
  std::unique_ptr<ui::HostScope> scope_;
};

TEST_F(SubscriberOffline, ANameChangedThroughTheDialogDataIsReadBack) {
  CTlnDlgData data;
  data.SetEgIds(1, terminals_.data(), 0);
  EXPECT_EQ(data.InterfaceVersion(), 10u);
  ASSERT_TRUE(data.LoadEgInfo());
  EXPECT_EQ(std::string(data.CallNumberOf(terminals_[0]).tlnrnr, 3), "521");
  // Every other kind this version serves offline loads without a message.
  EXPECT_TRUE(data.LoadBerInfo() && data.LoadTaInfo() && data.LoadEgEinst() && data.LoadZwRnrInfo());
  EXPECT_FALSE(data.BerInfo(terminals_[0])->Get(true)->empty());

  rename(data, terminals_[0], "Reception");
  ASSERT_TRUE(data.Apply());
  EXPECT_EQ(name_of(terminals_[0]), "Reception");
  EXPECT_EQ(name_of(terminals_[1]), "");
}

TEST_F(SubscriberOffline, AModelessSheetOpenedForTwoTerminalsWritesBoth) {
  // Until the grid pages come, a page of this test renames every terminal of its sheet.
  struct RenamePage : ui::PropertyPage {
    explicit RenamePage(CTlnSheet& s) : PropertyPage({&module_resources()}, IDD_VTEL, "Rename"), sheet(s) {}
    bool on_apply() override {
      if (!sheet.Data().LoadEgInfo()) return false;
      int n = 0;
      for (const vs_id_t& egid : sheet.Data().EgIds()) rename(sheet.Data(), egid, "Desk " + std::to_string(++n));
      return true;
    }
    CTlnSheet& sheet;
  };
  SheetPageRegistration page({1, nullptr, [](CTlnSheet& s) { return std::make_unique<RenamePage>(s); }});

  ComPtr<Ferovan::IFrvTlnDialog> dialog;
  ASSERT_EQ(CTlnDialog::create(nullptr, Ferovan::IFrvTlnDialog::iid, dialog.put_void()), S_OK);
  ASSERT_EQ(dialog->ShowModeless(0, 2, terminals_.data(), 0), S_OK);
  dialog.reset();
  ASSERT_EQ(host.open_modeless().size(), 1u);
  auto* sheet = dynamic_cast<CTlnSheet*>(ui::Window::from_handle(host.open_modeless()[0]));
  ASSERT_NE(sheet, nullptr);
  sheet->page(0).set_modified();
  EXPECT_TRUE(ui::press_sheet(host.open_modeless()[0], ui::SheetButton::Ok));
  EXPECT_TRUE(host.open_modeless().empty());
  EXPECT_EQ(name_of(terminals_[0]), "Desk 1");
  EXPECT_EQ(name_of(terminals_[1]), "Desk 2");
}

}  // namespace
