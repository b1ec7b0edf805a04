// The subscriber dialog on a real offline configuration database (the offline server class of
// interface version 10): what the dialog data and a modeless sheet write is read back through
// the service interface in a session of its own.
#include <gtest/gtest.h>

#include "analogue_terminal.h"
#include "frvsubscriber/dlg_data.h"
#include "frvsubscriber/module.h"
#include "frvsubscriber/hw_pages.h"
#include "frvsubscriber/rights_pages.h"
#include "frvtools/enumtexts.h"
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

// Gives each test a scripted user interface, a fake current system and two stored analogue
// terminals, whose ids are kept in creation order. A test edits terminals through CTlnDlgData or a
// CTlnSheet and then checks them through with_server, which opens a session of its own, so an edit
// that stayed in the dialog's memory cannot pass. SetUp installs the system before it creates the
// terminals, because with_server works on the current system's database.
class SubscriberOffline : public OfflineTest {
 protected:
  void SetUp() override {
    OfflineTest::SetUp();
    scope_ = std::make_unique<ui::HostScope>(host);
    system_ = make_fake<FakeSystem>(make_system_info(GUID{0x0FF15B5C, 1, 2, {3, 4}}, u"Offline", true, 4, 0));
    FrvSetCurrentSystem(system_.get());
    // Two analogue terminals on the new database's analogue module.
    with_server([&](ITelvo10* server) {
      // The port also makes the call number: port 1 gives 520 + 1 = "521" and port 2 gives "522".
      // The tests rely on terminals_[0] being the one with 521.
      for (unsigned port : {1u, 2u}) {
        vs_eginfo2_t record;
        ASSERT_TRUE(analogue_terminal_record(port, std::to_string(520 + port), &record));
        vs_eginfo2_t* made = nullptr;
        ASSERT_EQ(server->eg_create2(&record, &made), S_OK);
        // The id is taken from the record the service returns, not from the one sent. It is copied
        // out before the returned record is freed.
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
    // A failed assertion in here leaves only this function, and one inside `body` leaves only the
    // lambda. In the second case the session is still ended below, and the calling test goes on
    // with the failure recorded.
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(CoCreateInstance(FrvGetBestTelvoCLSID(), nullptr, FrvGetTelvoClsctx(), IUnknown::iid, unknown.put_void()),
              S_OK);
    ASSERT_EQ(FrvBeginTelvoSession(unknown.get(), 0), S_OK);
    // The pointer given to `body` comes from a temporary that lives until this statement ends, so
    // `body` must not keep it.
    body(unknown.as<ITelvo10>().get());
    FrvEndTelvoSession(unknown.get());
  }
  std::string name_of(const vs_id_t& egid) {
    std::string name;
    with_server([&](ITelvo10* server) {
      vs_eginfo2_t* record = nullptr;
      ASSERT_EQ(server->eginfo2_get(egid, &record), S_OK);
      // The name is measured with the field size as its limit, since a name that fills the field
      // has no terminator. If the read fails, the result stays empty.
      name.assign(record->username.tlnname, strnlen(record->username.tlnname, sizeof record->username.tlnname));
      free_copy_vs_eginfo2_t(record);
    });
    return name;
  }
  // Stages a new name in the dialog data without writing it; the caller has to apply the data. The
  // terminal records must be loaded first, and the name must fit the field, as its length is not
  // checked here.
  static void rename(CTlnDlgData& data, const vs_id_t& egid, const std::string& name) {
    vs_eginfo_t t = *data.EgInfo(egid)->Get(true);
    // Clearing the field first keeps the tail of a longer old name out: "Desk 1" copied over
    // "Reception" would otherwise read "Desk 1ion".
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
  // Only the first of the two terminals is handed over, so the second one can show at the end that
  // Apply touched nothing else.
  data.SetEgIds(1, terminals_.data(), 0);
  EXPECT_EQ(data.InterfaceVersion(), 10u);
  ASSERT_TRUE(data.LoadEgInfo());
  // The number is compared by its first three characters, with an explicit length, so no
  // terminator is needed in the field.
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
    // Loads the records before renaming, because rename works on a loaded record. Returning true
    // only reports the edits as staged; the names are then expected in the database once OK has
    // finished.
    bool on_apply() override {
      if (!sheet.Data().LoadEgInfo()) return false;
      int n = 0;
      // The counter follows the order of the ids given to ShowModeless, so terminals_[0] becomes
      // "Desk 1" and terminals_[1] "Desk 2".
      for (const vs_id_t& egid : sheet.Data().EgIds()) rename(sheet.Data(), egid, "Desk " + std::to_string(++n));
      return true;
    }
    CTlnSheet& sheet;
  };
  SheetPageRegistration page({1, nullptr, [](CTlnSheet& s) { return std::make_unique<RenamePage>(s); }});

  ComPtr<Ferovan::IFrvTlnDialog> dialog;
  ASSERT_EQ(CTlnDialog::create(nullptr, Ferovan::IFrvTlnDialog::iid, dialog.put_void()), S_OK);
  ASSERT_EQ(dialog->SetStartPage(1), S_OK);
  ASSERT_EQ(dialog->ShowModeless(0, 2, terminals_.data(), 0), S_OK);
  // The test gives up its reference while the sheet is still open. The checks that follow show
  // that the modeless sheet lives on without it.
  dialog.reset();
  ASSERT_EQ(host.open_modeless().size(), 1u);
  auto* sheet = dynamic_cast<CTlnSheet*>(ui::Window::from_handle(host.open_modeless()[0]));
  ASSERT_NE(sheet, nullptr);
  // Nothing was typed on the page, so it is marked as modified by hand to give OK something to
  // apply. The `sheet` pointer is not used after OK, when the host no longer lists the window.
  sheet->page(1).set_modified();
  EXPECT_TRUE(ui::press_sheet(host.open_modeless()[0], ui::SheetButton::Ok));
  EXPECT_TRUE(host.open_modeless().empty());
  EXPECT_EQ(name_of(terminals_[0]), "Desk 1");
  EXPECT_EQ(name_of(terminals_[1]), "Desk 2");
}

TEST_F(SubscriberOffline, AHardwareTypeATrunkRightAndAVolumeChangeExactlyThoseFields) {
  // A system telephone (terminal type 1) on the first module of the frame that takes one.
  vs_id_t egid{};
  with_server([&](ITelvo10* server) {
    vs_rainfo2list_t* frames = nullptr;
    ASSERT_EQ(server->rainfo2list_get(&frames), S_OK);
    vs_bginfo3list_t* modules = nullptr;
    ASSERT_EQ(server->bginfo3list_get(frames->vs_rainfo2list_t_val[0].raid, &modules), S_OK);
    // An id whose first two parts are zero means that no terminal has been made yet, so the loop
    // ends with the first success.
    for (u_int i = 0; i < modules->vs_bginfo3list_t_len && !egid.id[0] && !egid.id[1]; ++i) {
      vs_eginfo2_t* proposal = nullptr;
      // A module that offers no default record for this terminal type is passed over. One that
      // offers a record but refuses to create it also lets the search go on, after the proposal is
      // freed.
      if (server->eg_default2(modules->vs_bginfo3list_t_val[i].bgid, 1, static_cast<vs_egtyp_t>(1), &proposal) != S_OK)
        continue;
      vs_eginfo2_t* made = nullptr;
      if (server->eg_create2(proposal, &made) == S_OK) {
        egid = made->egid;
        free_copy_vs_eginfo2_t(made);
      }
      free_copy_vs_eginfo2_t(proposal);
    }
    free_copy_vs_bginfo3list_t(modules);
    free_copy_vs_rainfo2list_t(frames);
  });
  ASSERT_TRUE(egid.id[0] || egid.id[1]) << "a module of the new database takes a system telephone";
  vs_eginfo2_t terminal_before{};
  vs_egeinst5_t settings_before{};
  std::vector<vs_berinfo2_t> rights_before;
  vs_egtyphw_t other_type{};
  with_server([&](ITelvo10* server) {
    vs_eginfo2_t* t = nullptr;
    ASSERT_EQ(server->eginfo2_get(egid, &t), S_OK);
    terminal_before = *t;
    free_copy_vs_eginfo2_t(t);
    vs_egeinst5_t* s = nullptr;
    ASSERT_EQ(server->egeinst5_get(egid, &s), S_OK);
    settings_before = *s;
    free_copy_vs_egeinst5_t(s);
    vs_berinfo2list_t* r = nullptr;
    ASSERT_EQ(server->berinfo2list_get(egid, &r), S_OK);
    // The entries are copied into a vector because the list itself is freed on the next line.
    rights_before.assign(r->vs_berinfo2list_t_val, r->vs_berinfo2list_t_val + r->vs_berinfo2list_t_len);
    free_copy_vs_berinfo2list_t(r);
    vs_id_t id = egid;
    vs_egtyphwlist_t* types = nullptr;
    ASSERT_EQ(server->egtyphwlist_get_cand(&id, &types), S_OK);
    for (u_int i = 0; i < types->vs_egtyphwlist_t_len; ++i)
      if (types->vs_egtyphwlist_t_val[i] != terminal_before.egtyphw) other_type = types->vs_egtyphwlist_t_val[i];
    free_copy_vs_egtyphwlist_t(types);
  });
  ASSERT_NE(other_type, terminal_before.egtyphw) << "the terminal may take another hardware type";
  // The iterator points into rights_before, which therefore stays unchanged while `level` is in
  // use; the expected list further down is a copy.
  auto level = std::find_if(rights_before.begin(), rights_before.end(), [](const auto& r) { return r.ber == 29; });
  ASSERT_NE(level, rights_before.end());
  ASSERT_LT(level->state, VS_BERSTATE_FORBIDDEN);

  // Through the pages, as a user would: the volume on the settings page, the level on the
  // trunk-line page, then the hardware type, and OK.
  CTlnSheet sheet("Subscriber", 0);
  sheet.CreatePages(1, &egid, nullptr);
  sheet.set_start_page(1);
  // Both new values are picked so that they differ from the stored ones: a stored level of 5
  // becomes 6, any other becomes 5. Without that the edit might be no change at all.
  const uint32_t new_level = level->uparam == 5 ? 6 : 5;
  const uint32_t new_volume = settings_before.lshandapp == 3 ? 4 : 3;
  host.expect_sheet("Subscriber", [&](ui::PropertySheet& s) {
    // The cast to a reference throws if another kind of page stands at this index, so a changed
    // page order fails here instead of editing the wrong grid.
    auto& settings = dynamic_cast<CEinstellungenPage&>(s.page(1)).Grid();
    ASSERT_TRUE(settings.cell(2, 2).editable()) << "a system telephone has a handset volume";
    ASSERT_TRUE(settings.type(2, 2, std::to_string(new_volume)));
    ASSERT_TRUE(s.select_page(5));  // after the keys and the two internal rights pages
    auto& trunk = dynamic_cast<CRightsCheckPage&>(s.page(5)).Grid();
    ASSERT_TRUE(trunk.choose(2, 2, RightChoiceText(RightCellType::Level, new_level)));
    ASSERT_TRUE(s.select_page(0));
    auto& hardware = dynamic_cast<CHwPage&>(s.page(0)).Grid();
    char text[201];
    // The entry is chosen by its display text, which the helper makes from the enum value. The
    // terminal is in row 1 of this grid, but in row 2 of the two grids used before.
    ASSERT_TRUE(hardware.choose(1, 6, FrvGetStringFromEgtyphw(text, sizeof text, other_type)));
    EXPECT_TRUE(s.press(ui::SheetButton::Ok));
  });
  sheet.do_modal(0);

  with_server([&](ITelvo10* server) {
    vs_eginfo2_t* t = nullptr;
    ASSERT_EQ(server->eginfo2_get(egid, &t), S_OK);
    // The expected record is the one read earlier with a single field replaced. Comparing all its
    // bytes also catches a change in a field that no page shows.
    vs_eginfo2_t want_terminal = terminal_before;
    want_terminal.egtyphw = other_type;
    EXPECT_EQ(std::memcmp(t, &want_terminal, sizeof want_terminal), 0) << "only the hardware type changed";
    free_copy_vs_eginfo2_t(t);
    vs_egeinst5_t* s = nullptr;
    ASSERT_EQ(server->egeinst5_get(egid, &s), S_OK);
    vs_egeinst5_t want_settings = settings_before;
    want_settings.lshandapp = new_volume;
    EXPECT_EQ(std::memcmp(s, &want_settings, sizeof want_settings), 0) << "only the volume changed";
    free_copy_vs_egeinst5_t(s);
    vs_berinfo2list_t* r = nullptr;
    ASSERT_EQ(server->berinfo2list_get(egid, &r), S_OK);
    std::vector<vs_berinfo2_t> want_rights = rights_before;
    // The lengths must agree before the loop, which uses one index for both lists and so also
    // requires the order of the rights to be unchanged.
    ASSERT_EQ(r->vs_berinfo2list_t_len, want_rights.size());
    for (size_t i = 0; i < want_rights.size(); ++i) {
      vs_berinfo2_t got = r->vs_berinfo2list_t_val[i];
      if (want_rights[i].ber == 29) {
        // The new level; whether the right counts as on the system derives from the level itself.
        want_rights[i].uparam = new_level;
        got.state = want_rights[i].state;
      }
      EXPECT_EQ(std::memcmp(&got, &want_rights[i], sizeof got), 0) << "right " << want_rights[i].ber << " changed";
    }
    free_copy_vs_berinfo2list_t(r);
  });
}

}  // namespace
