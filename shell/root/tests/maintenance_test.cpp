// System maintenance commands: the restart and its failures, the polling of initialisation and
// saving on the host's clock, the backup wizard, and the system folder's background menu.
#include "frvtop/maintenance.h"

#include "core_fixture.h"
#include "frvtools/options.h"
#include "frvtools/server_choice.h"
#include "frvtools/testing/fake_dialogs.h"
#include "frvtop/disconnect_dialog.h"
#include "platform/registry/test_support.h"
#include "platform/shell/constants.h"
#include "platform/shell/context_menu.h"
#include "platform/shell/notify.h"
#include "ui/dialog.h"
#include "ui/scripted_host.h"

namespace frvtools_test {
namespace {

namespace ui = platform::ui;
namespace shell = platform::shell;
namespace reg = platform::registry;

// A two-item list standing for the system folder below the root.
const uint8_t kFolder[] = {5, 0, 'Z', 'L', 'T', 5, 0, 'S', 'Y', 'S', 0, 0};

// These tests call the maintenance commands directly and judge them by what they leave behind:
// windows asked of the scripted host, calls counted by the fake server, disconnects noted by the
// fake system, and folder events caught by a listener. A test that needs a connected system starts
// with online(), which makes it current and registers the fakes under the class ids the commands
// create their objects from. Host answers are queued before the command that uses them. Waiting
// runs on the host's clock, so the polling times can be compared exactly.
class MaintenanceTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    reg::testing::use_memory_store();
    frvtools::testing::reset_options_cache();
    FrvTopModuleStart();
    // Session calls that a test is not about simply succeed; the count of CloseSession calls is
    // what later shows that a session was given back.
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    server_->answer<&ITelvo::OpenSession>(S_OK);
    // Only the event code is kept, in order of arrival, so a test can compare the whole sequence.
    listener_ = shell::add_change_listener([this](int32_t event, uint32_t, const void*, const void*) {
      events_.push_back(event);
    });
  }
  void TearDown() override {
    // The listener captures this fixture, so it has to be gone before the fixture is.
    shell::remove_change_listener(listener_);
    registrations_.clear();
    frvtools::testing::reset_options_cache();
    CoreTest::TearDown();
  }
  // An online system of release 3.4 (no maintenance log) in the catalogue, logged in and current,
  // whose server is the fake.
  ComPtr<FakeSystem> online() {
    // The id made from 2 is also the key under which a test can take the system out of the
    // catalogue again.
    auto s = store_->add_system(make_system_info(test_id(2), u"Online", false));
    s->logged_in = true;
    s->connection = make_fake<FakeConnection>();
    s->connection->details = {0xC0A80A14, 0, 3, 4, 47, 0};
    FrvSetCurrentSystem(s.get());
    // The registrations are kept in the fixture because they must outlive this function; TearDown
    // ends them.
    registrations_.push_back(std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown()));
    registrations_.push_back(std::make_unique<FakeClassRegistration>(systems::CLSID_SystemStore, store_->unknown()));
    return s;
  }
  // Scripts the progress blocks the system reports, one per poll.
  void progress_blocks(std::vector<std::pair<uint32_t, uint32_t>> blocks) {
    server_->on<&ITelvo::backup_get_progressinfo>([this, blocks, n = size_t(0)](vs_progressinfo_t** out) mutable {
      // Once the list is used up its last block is repeated, so {3, 3} stays the answer to a
      // fourth poll. The list must not be empty, as size() - 1 would wrap round.
      auto [done, total] = blocks[std::min(n++, blocks.size() - 1)];
      *out = task_new(vs_progressinfo_t{done, total, 0});
      polls_.push_back(host_.clock().now_ms());
      return S_OK;
    });
  }
  void expect_restart_question(int answer) { host_.expect_message("restart the PABX", answer); }

  ui::ScriptedHost host_;
  // Declared after host_, so it is destroyed first and the host outlives its scope.
  ui::HostScope scope_{host_};
  ComPtr<FakeSystemStore> store_ = make_fake<FakeSystemStore>();
  ComPtr<FakeTelvo> server_ = make_fake<FakeTelvo>(TelvoAnswers{10, false, false, false});
  std::vector<std::unique_ptr<FakeClassRegistration>> registrations_;
  std::vector<int64_t> polls_;
  std::vector<int32_t> events_;
  uint32_t listener_ = 0;
};

TEST_F(MaintenanceTest, RestartAsksThenDisconnectsWithRestart) {
  auto system = online();
  // A No ends the command before dialog 261, for which no answer is queued here.
  expect_restart_question(ui::IDNO);
  EXPECT_EQ(frvtop::RestartSystem(0), S_FALSE);

  expect_restart_question(ui::IDYES);
  // Cancelling the dialog gives the same S_FALSE as a No to the question, and nothing is
  // disconnected.
  host_.expect_dialog(261, ui::IDCANCEL);
  EXPECT_EQ(frvtop::RestartSystem(0), S_FALSE);
  EXPECT_TRUE(system->disconnects.empty());

  expect_restart_question(ui::IDYES);
  host_.expect_dialog(261, [](ui::Dialog& d) {
    EXPECT_EQ(d.text(ui::IDOK), "&Reset");
    d.click(ui::IDOK);
  });
  EXPECT_EQ(frvtop::RestartSystem(0), S_OK);
  EXPECT_EQ(system->disconnects, std::vector<int32_t>{111});  // forced, restarting, saving
}

TEST_F(MaintenanceTest, AFailedRestartIsShownReturnedAndKeepsTheFolder) {
  auto system = online();
  // The catalogue no longer knows the system, so the disconnect fails.
  auto entry = store_->systems.extract(platform::com::guid_to_string(test_id(2)));
  ComPtr<shell::IContextMenu> menu;
  ASSERT_EQ(frvtop::CreateSystemFolderMenu(system.get(), reinterpret_cast<shell::LPCITEMIDLIST>(kFolder), nullptr,
                                           shell::IContextMenu::iid, menu.put_void()),
            S_OK);
  expect_restart_question(ui::IDYES);
  host_.expect_dialog(261, ui::IDOK);
  host_.expect_message("unknown system", ui::IDOK);
  shell::CMINVOKECOMMANDINFO info;
  // Verbs count from 0x8000: 21 is the restart command, 32789 in the menu test below.
  info.lpVerb = shell::make_intresource(21);
  EXPECT_EQ(menu->InvokeCommand(&info), E_INVALIDARG);
  // No event may go out after a failure, or the folder would vanish from view while its system is
  // still connected.
  EXPECT_TRUE(events_.empty());
  EXPECT_TRUE(system->disconnects.empty());

  // The extracted node still owns the system, so putting it back lets the same menu object succeed
  // on a second try.
  store_->systems.insert(std::move(entry));
  expect_restart_question(ui::IDYES);
  host_.expect_dialog(261, ui::IDOK);
  EXPECT_EQ(menu->InvokeCommand(&info), S_OK);
  // The removal of the folder is announced before the update.
  EXPECT_EQ(events_, (std::vector<int32_t>{shell::SHCNE_RMDIR, shell::SHCNE_UPDATEDIR}));
}

TEST_F(MaintenanceTest, InitialisationPollsEveryTwoSecondsThenRemovesTheMobilityFile) {
  online();
  // Done reaches total only in the third block, so exactly three polls are expected.
  progress_blocks({{0, 3}, {2, 3}, {3, 3}});
  server_->answer<&ITelvo2::systemdata_clear>(S_OK);
  server_->answer<&ITelvo::fsitem_exists>(S_OK);
  std::vector<std::string> removed;
  server_->on<&ITelvo::fsitem_remove>([&](const char* path) {
    removed.emplace_back(path);
    return S_OK;
  });
  host_.expect_message("reset the system data", ui::IDNO);
  EXPECT_EQ(frvtop::InitializeSystemData(0), S_FALSE);
  EXPECT_EQ(server_->count("systemdata_clear"), 0u);

  int64_t start = host_.clock().now_ms();
  host_.expect_message("reset the system data", ui::IDYES);
  host_.expect_progress("Reset system data");
  EXPECT_EQ(frvtop::InitializeSystemData(0), S_OK);
  // The first poll follows a full wait instead of coming at once.
  EXPECT_EQ(polls_, (std::vector<int64_t>{start + 2000, start + 4000, start + 6000}));
  EXPECT_EQ(removed, std::vector<std::string>{"/ide/etc/vdl/vdl_conf.txt"});
  // The count covers both runs, so the declined one opened no session that it had to close.
  EXPECT_EQ(server_->count("CloseSession"), 1u);
}

// A Cancel during a wait ends it at once: no poll after it, so a system that has finished
// meanwhile does not make it count as done.
TEST_F(MaintenanceTest, CancellingTheWaitSkipsTheFileRemoval) {
  online();
  progress_blocks({{3, 3}});
  server_->answer<&ITelvo2::systemdata_clear>(S_OK);
  server_->answer<&ITelvo::fsitem_exists>(S_OK);
  const int64_t start = host_.clock().now_ms();
  host_.expect_message("reset the system data", ui::IDYES);
  host_.expect_progress("Reset system data", 3);  // seen at the third look, 200 ms into the wait
  // A cancelled wait still returns S_OK, so the result alone does not tell a caller that the
  // clearing was seen to finish.
  EXPECT_EQ(frvtop::InitializeSystemData(0), S_OK);
  EXPECT_TRUE(polls_.empty());
  EXPECT_EQ(host_.clock().now_ms() - start, 200);
  // Not even the question whether the file exists is sent, so the whole step is skipped.
  EXPECT_EQ(server_->count("fsitem_exists"), 0u);
  EXPECT_EQ(server_->count("fsitem_remove"), 0u);
  EXPECT_EQ(server_->count("CloseSession"), 1u);
}

// A total of 0 counts as finished: 0 of 0 ends the loop at the first poll.
TEST_F(MaintenanceTest, SavingEndsWhenTheFirstBlockReportsNothingToDo) {
  online();
  progress_blocks({{0, 0}});
  server_->answer<&ITelvo::systemdata_save>(S_OK);
  host_.expect_progress("Save system data");
  EXPECT_EQ(frvtop::SaveSystemData(), S_OK);
  EXPECT_EQ(polls_.size(), 1u);
}

TEST_F(MaintenanceTest, AFailingSaveRequestIsRaisedAndTheSessionClosed) {
  online();
  server_->on<&ITelvo::systemdata_save>([](auto...) {
    // The error text belongs to the thread and is set before the failing code is returned.
    set_thread_error(u"busy");
    return E_FAIL;
  });
  host_.expect_progress("Save system data");
  EXPECT_THROW(frvtop::SaveSystemData(), platform::com::ComError);
  // The session is closed although the command is left by an exception.
  EXPECT_EQ(server_->count("CloseSession"), 1u);
}

TEST_F(MaintenanceTest, ExportShowsTheBackupWizardAndPassesOnItsAnswer) {
  online();
  // With no wizard class registered, the error from creating it is handed back unchanged.
  EXPECT_EQ(frvtop::ExportOfflineData(7), platform::com::REGDB_E_CLASSNOTREG);
  for (HRESULT answer : {S_OK, S_FALSE, E_FAIL}) {
    auto wizard = make_fake<frvtools::testing::FakeFrvBackupWizard>();
    // The registration ends with each round, so the next answer comes from a fresh wizard.
    FakeClassRegistration registration(Ferovan::CLSID_FrvBackupWizard, wizard->unknown());
    std::vector<shell::HWND> shown_over;
    wizard->on<&Ferovan::IFrvDialog::DoModal>([&](shell::HWND parent) {
      shown_over.push_back(parent);
      return answer;
    });
    EXPECT_EQ(frvtop::ExportOfflineData(7), answer);
    EXPECT_EQ(shown_over, std::vector<shell::HWND>{7});
  }
}

TEST_F(MaintenanceTest, TheBackgroundMenuFitsTheSystem) {
  auto system = online();
  auto offline = store_->add_system(make_system_info(test_id(3), u"Offline", true));
  // In items a 0 stands for a separator; the other numbers are command ids from 0x8000 upwards.
  struct Case {
    systems::ISystem* system;
    std::vector<unsigned> items;
    std::vector<unsigned> grey;
  } cases[] = {
      {offline.get(), {32775, 0, 33002}, {}},
      // not connected: no log; and without a login no permissions
      {system.get(), {32785, 32784, 32789, 0, 32801, 0, 33002}, {32785, 32784, 32789, 32801}},
  };
  system->logged_in = false;
  for (const Case& c : cases) {
    ComPtr<shell::IContextMenu> menu;
    ASSERT_EQ(frvtop::CreateSystemFolderMenu(c.system, nullptr, nullptr, shell::IContextMenu::iid, menu.put_void()),
              S_OK);
    ui::Menu target;
    EXPECT_EQ(menu->QueryContextMenu(target, 0, 100, 0x7FFF, shell::CMF_DEFAULTONLY), S_OK);
    // When only a default command is asked for, the menu succeeds but adds nothing.
    EXPECT_EQ(target.count(), 0u);
    EXPECT_TRUE(SUCCEEDED(menu->QueryContextMenu(target, 0, 100, 0x7FFF, 0)));
    std::vector<unsigned> items, grey;
    for (const auto& item : target.items()) {
      // The menu numbers its items from the first id it is given, here 100: command 32784 is 16
      // above 0x8000 and so becomes 116, which this sum turns back into 32784.
      items.push_back(item.separator ? 0 : item.id + 0x8000 - 100);
      if (item.grayed) grey.push_back(item.id + 0x8000 - 100);
    }
    EXPECT_EQ(items, c.items);
    EXPECT_EQ(grey, c.grey);
  }
  ComPtr<shell::IContextMenu> menu;
  frvtop::CreateSystemFolderMenu(system.get(), nullptr, nullptr, shell::IContextMenu::iid, menu.put_void());
  char help[64] = {};
  EXPECT_EQ(menu->GetCommandString(32784 - 0x8000, shell::GCS_HELPTEXTA, nullptr, help, sizeof help), S_OK);
  EXPECT_STREQ(help, "Saves the system data.");
  // The restart command can be invoked but has no help text.
  EXPECT_EQ(menu->GetCommandString(32789 - 0x8000, shell::GCS_HELPTEXTA, nullptr, help, sizeof help), E_INVALIDARG);
  EXPECT_EQ(menu->GetCommandString(7, shell::GCS_VERBA, nullptr, help, sizeof help), E_FAIL);
  shell::CMINVOKECOMMANDINFO info;
  // A verb given by name is refused; commands are taken by number.
  info.lpVerb = "properties";
  EXPECT_EQ(menu->InvokeCommand(&info), E_INVALIDARG);
  // 234 is 33002 - 0x8000, the last item in both menus; it edits the system and saves the
  // catalogue once.
  info.lpVerb = shell::make_intresource(234);
  EXPECT_EQ(menu->InvokeCommand(&info), S_OK);
  EXPECT_EQ(store_->count("EditSystem"), 1u);
  EXPECT_EQ(store_->saves, 1);
}

}  // namespace
}  // namespace frvtools_test
