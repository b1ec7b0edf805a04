// The disconnect dialog: the save box, the maintenance-log record written on OK for systems of
// interface version 10 and later, and the limits of the record's texts.
#include "frvtop/disconnect_dialog.h"

#include <cstring>
#include <string>

#include "core_fixture.h"
#include "frvtools/enumtexts.h"
#include "frvtools/options.h"
#include "frvtools/server_choice.h"
#include "frvtools/test_support.h"
#include "frvtop_res.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"
#include "ui/dialog.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"

namespace frvtools_test {
namespace {

namespace reg = platform::registry;
namespace ui = platform::ui;

constexpr int kDisconnectDialog = 261;

// The caption the module's table gives control `id` of the disconnect dialog, in the interface
// language.
std::string table_caption(int id) {
  // The caption comes from the module's own resource table, so a test can compare a button with
  // its untouched text without spelling that text out per language.
  for (const ui::ControlRes& c : frvtop_resources().controls_of(kDisconnectDialog))
    if (c.id == id) return c.text.in(ui::language());
  // An unknown id fails the test but does not stop it, as this function returns a value and cannot
  // use a fatal assertion; the caller goes on with an empty caption.
  ADD_FAILURE() << "the disconnect dialog has no control " << id;
  return {};
}

// Drives the dialog with a scripted host on one side and a fake server on the other. A test calls
// online() to get a system and register the server, scripts the dialog, then runs DoModalEx and
// looks at records_, the remembered name and the session count.
class DisconnectDialogTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    reg::testing::use_memory_store();
    // The options are cached apart from the registry, so the cache is dropped once the memory
    // store is in place; otherwise values read for an earlier test could decide the save box.
    frvtools::testing::reset_options_cache();
    FrvTopModuleStart();
    // A fatal assertion in SetUp keeps the test body from running, which matters because the tests
    // use dialog_ without checking it.
    ASSERT_EQ(platform::com::CoCreateInstance(CLSID_FrvDisconnectDialog, nullptr, platform::com::CLSCTX_ALL,
                                              IFrvDisconnectDialog::iid, dialog_.put_void()),
              S_OK);
    server_->answer<&ITelvo5::OpenSession2>(S_OK);
    server_->answer<&ITelvo::CloseSession>(S_OK);
    server_->on<&ITelvo10::maintenancelog_create>([this](vs_maintenanceloginfo_t* in, vs_maintenanceloginfo_t** out) {
      // The record is copied by value, texts included, since they are arrays inside the structure.
      // records_ therefore stays valid after the dialog has gone.
      records_.push_back(*in);
      *out = static_cast<vs_maintenanceloginfo_t*>(platform::com::CoTaskMemAlloc(sizeof **out));
      **out = *in;
      return S_OK;
    });
  }
  void TearDown() override {
    registration_.reset();
    dialog_ = nullptr;
    // TheSaveBox sets options of its own; dropping the cache here keeps them from reaching the
    // next test.
    frvtools::testing::reset_options_cache();
    CoreTest::TearDown();
  }
  // An online system of release major.minor (4.0: interface version 10; 3.4: version 9) whose
  // server is the fake.
  ComPtr<FakeSystem> online(uint32_t major, uint32_t minor) {
    auto system = make_online(major, minor);
    // The fake is registered under the class FrvGetBestTelvoCLSID names at this moment, so the
    // system is made first. The registration lives in the fixture because it must last through
    // DoModalEx.
    registration_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoCLSID(), server_->unknown());
    // With no current system, the dialog has just the system passed to DoModalEx to go by. A test
    // that needs a current one sets it after this call.
    FrvSetCurrentSystem(nullptr);
    return system;
  }
  // Empty while the value does not exist, which is how CancelWritesNothing tells "never stored"
  // from "stored as empty text".
  std::optional<std::string> remembered_name() {
    return reg::get_string(reg::Hive::CurrentUser, std::string(reg::kRoot) + "\\Login", "UserFullName");
  }

  ComPtr<IFrvDisconnectDialog> dialog_;
  ComPtr<FakeTelvo> server_ = make_fake<FakeTelvo>(TelvoAnswers{10, false, false, false});
  std::unique_ptr<FakeClassRegistration> registration_;
  std::vector<vs_maintenanceloginfo_t> records_;
};

TEST_F(DisconnectDialogTest, CancelWritesNothing) {
  auto system = online(4, 0);
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  host.expect_dialog(261, [](ui::Dialog& d) {
    // A name is typed before cancelling so that there is something to lose: neither a log record
    // nor the remembered name may come of it.
    d.type(224, "Technician");
    d.click(ui::IDCANCEL);
  });
  EXPECT_EQ(dialog_->DoModalEx(0, system.get(), true, false, 1), S_FALSE);
  EXPECT_TRUE(records_.empty());
  EXPECT_FALSE(remembered_name());
}

TEST_F(DisconnectDialogTest, OkLogsTheMaintenanceAndRemembersTheName) {
  auto system = online(4, 0);
  // 31 characters that take two bytes each in UTF-8 but one in the record.
  std::string name;
  // This fills the limit of 31 characters exactly. It is 62 bytes as typed and 31 in the record,
  // so a limit counted in UTF-8 bytes would refuse it.
  for (int i = 0; i < 31; ++i) name += "\xC3\xA9";
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  std::string purpose;
  host.expect_dialog(261, [&](ui::Dialog& d) {
    // The fourth argument of DoModalEx is true here and gives the button this caption; with false
    // it keeps the one from the resource table, as the test with older systems checks.
    EXPECT_EQ(d.text(ui::IDOK), "&Reset");
    EXPECT_EQ(d.ctl(256).items.size(), 6u);
    d.type(224, name);
    d.type(245, "Fan replaced \xE2\x82\xAC");  // the euro sign has a place in the code page
    d.select(256, 2);
    // The chosen text is kept and turned back into a cause below, so the test depends neither on
    // the language nor on which cause stands third.
    purpose = d.ctl(256).items[2].text;
    d.click(227);
    d.click(ui::IDOK);
  });
  EXPECT_EQ(dialog_->DoModalEx(0, system.get(), true, true, 1), S_OK);
  EXPECT_EQ(dialog_->GetSaveData(), S_FALSE);  // the box was on and clicked off
  ASSERT_EQ(records_.size(), 1u);
  const vs_maintenanceloginfo_t& r = records_[0];
  // The two bytes C3 A9 become the single byte E9 in the record's code page; likewise the three
  // bytes of the euro sign become 80 in the notice.
  EXPECT_EQ(std::string(r.userdisplayname.username), std::string(31, '\xE9'));
  EXPECT_STREQ(r.notice, "Fan replaced \x80");
  EXPECT_EQ(r.cause, FrvGetMaintenanceCauseFromString(purpose.c_str()));
  EXPECT_NE(r.date, 0u);
  // The registry keeps the name in UTF-8 as typed, not in the record's code page, so the next
  // dialog can show it unchanged.
  EXPECT_EQ(remembered_name(), name);
  EXPECT_EQ(server_->count("CloseSession"), 1u);

  // The next dialog offers the remembered name.
  host.expect_dialog(261, [&](ui::Dialog& d) {
    EXPECT_EQ(d.text(224), name);
    d.click(ui::IDCANCEL);
  });
  EXPECT_EQ(dialog_->DoModalEx(0, system.get(), true, false, 1), S_FALSE);
}

TEST_F(DisconnectDialogTest, ATextOutsideTheRecordsCodePageIsRefusedAndTheDialogStaysOpen) {
  auto system = online(4, 0);
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  host.expect_dialog(261, [](ui::Dialog& d) {
    d.type(224, "\xC5\x81ukasz");  // L with stroke
    d.click(ui::IDOK);
    // A refused text must not end the dialog; the focus goes back to the name field so that it can
    // be corrected. The name has just six characters, so its first letter is what is refused, not
    // its length.
    EXPECT_FALSE(d.ended());
    EXPECT_EQ(d.focus(), 224);
    d.click(ui::IDCANCEL);
  });
  host.expect_message("at most 31 characters", ui::IDOK);
  EXPECT_EQ(dialog_->DoModalEx(0, system.get(), true, false, 1), S_FALSE);
  EXPECT_TRUE(records_.empty());
}

TEST_F(DisconnectDialogTest, OlderSystemsAndNoSystemGetNoLog) {
  auto old = online(3, 4);
  // The casts give both entries the type ISystem*, without which the list would have no common
  // element type.
  for (systems::ISystem* system : {static_cast<systems::ISystem*>(old.get()), static_cast<systems::ISystem*>(nullptr)}) {
    ui::ScriptedHost host;
    ui::HostScope scope(host);
    host.expect_dialog(261, [](ui::Dialog& d) {
      // These controls make up the log part of the dialog. They are disabled for version 9 as well
      // as for no system, yet OK still ends the dialog with S_OK.
      for (int id : {268, 265, 224, 266, 256, 267, 245}) EXPECT_FALSE(d.is_enabled(id)) << id;
      EXPECT_EQ(d.text(ui::IDOK), table_caption(ui::IDOK));
      d.click(ui::IDOK);
    });
    EXPECT_EQ(dialog_->DoModalEx(0, system, true, false, 0), S_OK);
  }
  EXPECT_TRUE(records_.empty());
}

TEST_F(DisconnectDialogTest, TheSaveBox) {
  struct Case {
    // The last argument of DoModalEx: 0 shows the box off, 1 shows it on, and 2 takes the stored
    // option. So value 2 with option 1 shows it on, while value 1 with option 0 ignores the
    // option.
    int value;
    uint8_t option;
    bool allowed;
    int shown;
  } cases[] = {{0, 1, true, 0}, {1, 0, true, 1}, {2, 1, true, 1}, {2, 0, true, 0}, {1, 0, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value * 10 + c.option);
    CFrvOptions options;
    options.bSaveSystemData = c.option;
    FrvSetOptions(&options);
    ui::ScriptedHost host;
    ui::HostScope scope(host);
    host.expect_dialog(261, [&](ui::Dialog& d) {
      EXPECT_EQ(d.check_state(227), c.shown);
      EXPECT_EQ(d.is_enabled(227), c.allowed);
      d.click(ui::IDOK);
    });
    EXPECT_EQ(dialog_->DoModalEx(0, nullptr, c.allowed, false, c.value), S_OK);
    // GetSaveData follows what the box shows even when it is disabled: the last case, value 1 and
    // not allowed, still gives S_OK.
    EXPECT_EQ(dialog_->GetSaveData(), c.shown ? S_OK : S_FALSE);
  }
}

TEST_F(DisconnectDialogTest, TheLibrarysQuestionGoesThroughTheRegisteredClass) {
  auto system = online(4, 0);
  // FrvDisconnectDialog takes no system argument, so the one to log for must be made current
  // first; online() has just cleared it.
  FrvSetCurrentSystem(system.get());
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  host.expect_dialog(261, [](ui::Dialog& d) {
    EXPECT_EQ(d.check_state(227), 1);  // value 2 became the option, which is on by default
    d.click(ui::IDCANCEL);
  });
  int choice = 2;
  EXPECT_EQ(FrvDisconnectDialog(0, true, false, choice), S_FALSE);
  // The choice is written back even after Cancel: the 2 passed in returns as the 1 the box showed.
  EXPECT_EQ(choice, 1);
  host.expect_dialog(261, [](ui::Dialog& d) { d.click(ui::IDOK); });
  choice = 0;
  EXPECT_EQ(FrvDisconnectDialog(0, true, false, choice), S_OK);
  EXPECT_EQ(choice, 0);
  // Two dialogs ran, but the cancelled one logged nothing, so the single record is from OK.
  EXPECT_EQ(records_.size(), 1u);
}

TEST(Cp1252, Conversion) {
  // Six bytes of UTF-8 become three: the letter a, FC for the u with diaeresis and 80 for the euro
  // sign. The snowman below has no place in the code page, so the whole conversion gives no value
  // instead of a substitute character.
  EXPECT_EQ(frvtop::utf8_to_cp1252("a\xC3\xBC\xE2\x82\xAC"), std::string("a\xFC\x80"));
  EXPECT_FALSE(frvtop::utf8_to_cp1252("\xE2\x98\x83"));
}

}  // namespace
}  // namespace frvtools_test
