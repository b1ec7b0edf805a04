// Closing connections: the save-back of backup files, the disconnect question, the logout of
// the program's logins, disconnecting one system and closing the namespace windows.
#include "frvtools/closing.h"

#include <zip.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "core_fixture.h"
#include "frvtools/options.h"
#include "frvtools/permissions.h"
#include "frvtools/server_choice.h"
#include "frvtools/session.h"
#include "frvtools/webconfig.h"
#include "frvtools/zip.h"
#include "frvtools/zip_testing.h"
#include "../session_state.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"
#include "ui/scripted_host.h"
#include "webconfig_support.h"

namespace frvtools_test {
namespace {

namespace reg = platform::registry;
namespace ui = platform::ui;
using signon::IConnectionManager;
using signon::IEnumConnection;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const std::string& path, const std::string& data) { std::ofstream(path, std::ios::binary) << data; }

// The disconnect dialog: answers `result` and reports the save box as `save`.
class FakeDialog : public platform::com::ComObject<FakeDialog, IFrvDisconnectDialog> {
 public:
  HRESULT query(REFIID riid, void** ppv) { return qi_lookup({qi_entry<IFrvDisconnectDialog>(this)}, riid, ppv); }
  HRESULT DoModal(ui::Handle) override { return platform::com::E_NOTIMPL; }
  HRESULT DoModalEx(ui::Handle, systems::ISystem*, bool, bool, int initial) override {
    initials.push_back(initial);
    return result;
  }
  HRESULT GetSaveData() override { return save ? S_OK : S_FALSE; }
  HRESULT result = S_OK;
  bool save = true;
  std::vector<int> initials;
};

class ClosingTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ::setenv("TMPDIR", dir_.c_str(), 1);
    reg::testing::use_memory_store();
    frvtools::testing::reset_options_cache();
  }
  void TearDown() override {
    frvtools::testing::set_zip_read_fault(nullptr);
    frvtools::detail::backup_files().clear();
    frvtools::testing::reset_options_cache();
    ::unsetenv("TMPDIR");
    CoreTest::TearDown();
  }

  ComPtr<FakeSystemStore> store_ = make_fake<FakeSystemStore>();
  ComPtr<FakeConnectionManager> manager_ = make_fake<FakeConnectionManager>();
  ComPtr<FakeDialog> dialog_ = make_fake<FakeDialog>();
  FakeClassRegistration store_class_{systems::CLSID_SystemStore, store_->unknown()};
  FakeClassRegistration manager_class_{signon::CLSID_ConnectionManager, manager_.get()};
  FakeClassRegistration dialog_class_{CLSID_FrvDisconnectDialog, dialog_.get()};
};

// A backup file opened as a temporary offline system, and the database object that writes it
// back: it reads the old description and puts "data.bin" with `content_` into the backup folder.
class SaveBackTest : public ClosingTest {
 protected:
  void SetUp() override {
    ClosingTest::SetUp();
    system_ = store_->add_system(make_system_info(test_id(9), u"Backup", true, 4, 0));
    ASSERT_EQ(FrvGetDatabasePath(folder_, system_.get()), S_OK);
    FrvSetCurrentSystem(system_.get());
    database_class_ = std::make_unique<FakeClassRegistration>(FrvGetBestTelvoDatabaseCLSID(), database_->unknown());
    FrvSetCurrentSystem(nullptr);
    database_->answer<&ITelvoInit::SetDatabasePath>(S_OK);
    database_->on<&ITelvoDatabase::CreateBackup>(
        [this](const char16_t* path, unsigned type, vs_backuplabel_t* label, vs_backupcomment_t*, vs_userinfo_t*) {
          backup_types_.push_back(type);
          labels_.push_back(label->backuplabel);
          write_file(platform::com::utf16_to_utf8(path) + "/data.bin", "new data");
          write_file(platform::com::utf16_to_utf8(path) + "/backup.ini", "[neutral]\ndate=2\n");
          return S_OK;
        });
    qyb_ = dir_ + "/site.qyb";
    int err = 0;
    zip_t* za = zip_open(qyb_.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    static const char ini[] = "[neutral]\ndate=1\ntype=3\nlabel=Before the move\n";
    zip_file_add(za, "backup.ini", zip_source_buffer(za, ini, sizeof ini - 1, 0), 0);
    ASSERT_EQ(zip_close(za), 0);
    original_ = read_file(qyb_);
    FrvRememberQyb(qyb_.c_str(), test_id(9));
  }
  void TearDown() override {
    database_class_.reset();
    ClosingTest::TearDown();
  }
  bool in_store() const { return store_->systems.count("{00000009-1111-4222-8300-000000000000}") == 1; }

  ComPtr<FakeSystem> system_;
  ComPtr<FakeTelvoDatabase> database_ = make_fake<FakeTelvoDatabase>();
  std::unique_ptr<FakeClassRegistration> database_class_;
  std::string folder_, qyb_, original_;
  std::vector<unsigned> backup_types_;
  std::vector<std::string> labels_;
};

TEST_F(SaveBackTest, YesWritesTheNewBackupAndNoKeepsTheFile) {
  for (int answer : {ui::IDNO, ui::IDYES}) {
    SCOPED_TRACE(answer);
    FrvRememberQyb(qyb_.c_str(), test_id(9));
    store_->add_system(make_system_info(test_id(9), u"Backup", true, 4, 0));
    ui::ScriptedHost host;
    ui::HostScope scope(host);
    host.expect_message("save the altered system data", answer);
    EXPECT_EQ(FrvCloseConnections(0), S_OK);
    EXPECT_FALSE(in_store());
    GUID id{};
    EXPECT_EQ(FrvFindQyb(qyb_.c_str(), id), S_FALSE);
    if (answer == ui::IDNO) {
      EXPECT_EQ(read_file(qyb_), original_);
      EXPECT_TRUE(backup_types_.empty());
    } else {
      EXPECT_EQ(backup_types_, std::vector<unsigned>{3});
      EXPECT_EQ(labels_, std::vector<std::string>{"Before the move"});
      uint32_t size = 0;
      ASSERT_EQ(FrvCalcZipSize(qyb_.c_str(), &size), S_OK);
      EXPECT_EQ(size, 8u + 17u);
    }
  }
}

TEST_F(SaveBackTest, AFailedZipLeavesTheBackupWholeAndKeepsTheSystem) {
  frvtools::testing::set_zip_read_fault([](const std::string&) { return true; });
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  host.expect_message("save the altered system data", ui::IDYES);
  host.expect_message(folder_, ui::IDOK);
  FrvCloseConnections(0);
  EXPECT_EQ(read_file(qyb_), original_);
  EXPECT_TRUE(in_store());
  GUID id{};
  EXPECT_EQ(FrvFindQyb(qyb_.c_str(), id), S_OK);  // asked again at the next close
  // Nothing is left beside the backup file.
  EXPECT_EQ(std::system(("test $(ls " + dir_ + " | grep -c site) -eq 1").c_str()), 0);
}

// Closing ends the web configurators: their records go, but a port once given out is not given
// out again in this process.
TEST_F(ClosingTest, ClosingEndsTheWebConfiguratorsWithoutReusingTheirPorts) {
  // Ports of the test's own (a reserved port is held; the machine's 8000 may be another's).
  const int base = webconfig_testing::free_port();
  frvtools::testing::reset_web_servers(base);
  auto a = store_->add_system(make_system_info(test_id(4), u"A", true));
  auto b = store_->add_system(make_system_info(test_id(5), u"B", true));
  const auto reserve = [](systems::ISystem* system) {
    FrvSetCurrentSystem(system);
    int port = 0;
    EXPECT_EQ(FrvCreateWebServer(port), S_OK);
    FrvSetCurrentSystem(nullptr);
    return port;
  };
  const int first = reserve(a.get()), second = reserve(b.get());
  EXPECT_EQ(first, base);
  EXPECT_GT(second, first);
  EXPECT_EQ(FrvCloseConnections(0), S_OK);
  EXPECT_GT(reserve(a.get()), second) << "a port was given out again";
  frvtools::testing::reset_web_servers();
}

TEST_F(ClosingTest, CancellingTheDisconnectDialogKeepsTheLogins) {
  auto connection = make_fake<FakeConnection>();
  connection->descriptor.dwID = 1;
  manager_->connections.push_back(connection);
  dialog_->result = S_FALSE;
  EXPECT_EQ(FrvCloseConnections(0), S_FALSE);
  EXPECT_TRUE(connection->logged_in);
  EXPECT_TRUE(manager_->logoffs.empty());
}

// The same where the manager does not count the programs apart and where it tells that this
// program alone holds the logon: the logon ends with this program's close.
TEST_F(ClosingTest, TheQuestionIsAskedOnceAndItsAnswerUsedForEveryLogout) {
  for (const std::optional<uint32_t> held : {std::optional<uint32_t>{}, std::optional<uint32_t>{1}}) {
    SCOPED_TRACE(held ? "this program alone" : "not told");
    auto online = store_->add_system(make_system_info(test_id(3), u"Online", false));
    online->logged_in = true;
    auto other = make_fake<FakeConnection>();
    other->descriptor.dwID = 7;  // another program's login is left alone
    auto ours = make_fake<FakeConnection>();
    ours->descriptor.dwID = 1;
    ours->program_logins = held;
    manager_->connections = {other, ours};
    manager_->logoffs.clear();
    dialog_->initials.clear();
    const size_t disconnects = store_->count("DisconnectAllSystems");
    EXPECT_EQ(FrvCloseConnections(0), S_OK);
    EXPECT_EQ(dialog_->initials, std::vector<int>{1});  // bSaveSystemData defaults to on
    EXPECT_EQ(store_->count("DisconnectAllSystems"), disconnects + 1);
    EXPECT_EQ(manager_->logoffs, std::vector<int32_t>{2});
    EXPECT_FALSE(ours->logged_in);
    EXPECT_TRUE(other->logged_in);
  }
}

// A connection of the owner that is logged off holds nothing to close: no question is asked.
TEST_F(ClosingTest, ALoggedOffConnectionIsNotAskedAbout) {
  auto ours = make_fake<FakeConnection>();
  ours->descriptor.dwID = 1;
  ours->logged_in = false;
  ours->logins = 0;
  manager_->connections = {ours};
  EXPECT_EQ(FrvCloseConnections(0), S_OK);
  EXPECT_TRUE(dialog_->initials.empty());
}

// Logons another program of the user shares (the manager tells this program's share): the end
// logs out only this program's logins, none of the other program's logon it never used, and the
// question comes only where a logon ends with this program, its answer on that logout alone.
TEST_F(ClosingTest, WhereAnotherProgramSharesALogonOnlyThisProgramsLoginsAreLoggedOut) {
  struct Logon {
    uint32_t logins, ours;
  };
  struct Case {
    const char* name;
    std::vector<Logon> logons;
    size_t questions;
  } cases[] = {{"shared", {{3, 2}}, 0},
               {"the other program's alone", {{1, 0}}, 0},
               {"one shared, one ending here", {{2, 1}, {2, 2}}, 1},
               {"one shared, one this program's alone", {{3, 2}, {1, 1}}, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto online = store_->add_system(make_system_info(test_id(3), u"Online", false));
    online->logged_in = true;
    dialog_->initials.clear();
    std::vector<platform::com::ComPtr<FakeConnection>> made;
    manager_->connections.clear();
    manager_->logoffs.clear();
    for (const Logon& l : c.logons) {
      auto connection = make_fake<FakeConnection>();
      connection->descriptor.dwID = 1;
      connection->logins = l.logins;
      connection->program_logins = l.ours;
      manager_->connections.push_back(connection);
      made.push_back(connection);
    }
    EXPECT_EQ(FrvCloseConnections(0), c.logons.back().ours ? S_OK : S_FALSE);
    EXPECT_EQ(dialog_->initials.size(), c.questions);
    EXPECT_EQ(store_->count("DisconnectAllSystems"), 0u);
    EXPECT_TRUE(manager_->logoffs.empty());
    for (size_t i = 0; i < made.size(); ++i) {
      EXPECT_EQ(made[i]->logins, c.logons[i].logins - c.logons[i].ours) << i;
      EXPECT_EQ(made[i]->logged_in, c.logons[i].logins > c.logons[i].ours) << i;
      EXPECT_EQ(made[i]->logout_options, c.logons[i].ours == c.logons[i].logins ? 2 : 0) << i;
    }
  }
}

// A logout of this program's logins that the manager refuses is told as the close's failure;
// the other logons are still logged out, and the refused one is not asked again.
TEST_F(ClosingTest, ARefusedLogoutOfASharedLogonIsTold) {
  auto refused = make_fake<FakeConnection>();
  auto next = make_fake<FakeConnection>();
  for (auto* c : {&refused, &next}) {
    (*c)->descriptor.dwID = 1;
    (*c)->logins = 3;
    (*c)->program_logins = 2;
  }
  refused->logout_failure = platform::com::E_FAIL;
  manager_->connections = {refused, next};
  EXPECT_EQ(FrvCloseConnections(0), platform::com::E_FAIL);
  EXPECT_EQ(refused->count("Logout"), 1u);
  EXPECT_EQ(refused->logins, 3u);
  EXPECT_EQ(next->logins, 1u);
  EXPECT_TRUE(manager_->logoffs.empty());
}

// Logging out only this program's logins still ends what this program kept of the logon: the
// current system, the catalogue's cached state and the session permissions, asked anew when
// the system is used again.
TEST_F(ClosingTest, ASharedLogonsCloseForgetsThisProgramsState) {
  auto system = make_online(3, 3, 7);
  auto server = make_fake<FakeTelvo>(TelvoAnswers{10, false, false, false});
  server->answer<&ITelvo::CloseSession>(S_OK);
  server->answer<&ITelvo5::OpenSession2>(S_OK);
  server->on<&ITelvo8::sessionperminfo_get>([](vs_id_t uid, vs_apptyp_t app, vs_sessionperminfo_t** out) {
    *out = task_new(vs_sessionperminfo_t{uid, app, 0x8000, 0});
    return S_OK;
  });
  FakeClassRegistration server_class{FrvGetBestTelvoCLSID(), server->unknown()};
  unsigned perm1 = 0, perm2 = 0;
  ASSERT_EQ(FrvGetCurrentPermissions(perm1, perm2), S_OK);
  system->connection->descriptor.dwID = 1;
  system->connection->logins = 2;
  system->connection->program_logins = 1;
  manager_->connections = {system->connection};

  EXPECT_EQ(FrvCloseConnections(0), S_OK);
  EXPECT_TRUE(system->connection->logged_in);  // the other program's login stands
  ComPtr<systems::ISystem> current;
  FrvGetCurrentSystem(current.put());
  EXPECT_FALSE(current);
  EXPECT_EQ(store_->count("Reset"), 1u);
  FrvSetCurrentSystem(system.get());
  ASSERT_EQ(FrvGetCurrentPermissions(perm1, perm2), S_OK);
  EXPECT_EQ(server->count("sessionperminfo_get"), 2u);
}

// A window's connections closed ahead of its close: they end at once, and the close its last
// view runs meanwhile asks and logs off nothing more; once the window has gone a close is whole
// again. Cancelled, the logons stand and nothing is held back.
TEST_F(ClosingTest, ConnectionsClosedAheadOfAWindowAreNotClosedTwice) {
  auto ours = make_fake<FakeConnection>();
  ours->descriptor.dwID = 1;
  manager_->connections = {ours};
  const auto logged_on_again = [&] {
    ours->logged_in = true;
    ours->logins = 1;
  };
  {
    frvtools::ConnectionsClosedAhead ahead(0);
    EXPECT_FALSE(ahead.cancelled());
    EXPECT_EQ(dialog_->initials.size(), 1u);
    EXPECT_EQ(manager_->logoffs, std::vector<int32_t>{2});
    logged_on_again();
    EXPECT_EQ(FrvCloseConnections(0), S_OK);
    EXPECT_EQ(dialog_->initials.size(), 1u);
    EXPECT_EQ(manager_->logoffs.size(), 1u);
  }
  EXPECT_EQ(FrvCloseConnections(0), S_OK);
  EXPECT_EQ(dialog_->initials.size(), 2u);
  EXPECT_EQ(manager_->logoffs.size(), 2u);

  logged_on_again();
  dialog_->result = S_FALSE;
  {
    frvtools::ConnectionsClosedAhead ahead(0);
    EXPECT_TRUE(ahead.cancelled());
    EXPECT_TRUE(ours->logged_in);
    EXPECT_EQ(manager_->logoffs.size(), 2u);
    dialog_->result = S_OK;
    EXPECT_EQ(FrvCloseConnections(0), S_OK);
    EXPECT_EQ(dialog_->initials.size(), 4u);
    EXPECT_EQ(manager_->logoffs.size(), 3u);
  }
  // A cancelled one gone leaves the count as it was: the next close is whole.
  logged_on_again();
  EXPECT_EQ(FrvCloseConnections(0), S_OK);
  EXPECT_EQ(dialog_->initials.size(), 5u);
}

// A connection manager that cannot be reached at the close (it never started, or refused this
// user): where no system is logged on there is no logon to close and nothing is said; where one
// is, the failure is told in a box as before.
TEST_F(ClosingTest, AManagerNotReachedIsToldOnlyWhereASystemIsLoggedOn) {
  struct Case {
    bool logged_on;
    HRESULT result;
    size_t boxes;
  } cases[] = {{false, S_OK, 0}, {true, platform::com::E_FAIL, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged_on);
    auto system = store_->add_system(make_system_info(test_id(3), u"Online", false));
    system->logged_in = c.logged_on;
    manager_->enum_failure = platform::com::E_FAIL;
    manager_->logoffs.clear();
    ui::ScriptedHost host;
    ui::HostScope scope(host);
    if (c.logged_on) host.expect_message("the connection manager cannot be reached", ui::IDOK);
    EXPECT_EQ(FrvCloseConnections(0), c.result);
    EXPECT_EQ(host.transcript().size(), c.boxes);
    EXPECT_TRUE(manager_->logoffs.empty());
  }
}

TEST_F(ClosingTest, WithoutMaintenanceRecordsNoDialogIsShown) {
  for (uint8_t save : {0, 1}) {
    CFrvOptions options;
    options.bMaintenanceRecords = 0;
    options.bSaveSystemData = save;
    FrvSetOptions(&options);
    auto ours = make_fake<FakeConnection>();
    ours->descriptor.dwID = 1;
    manager_->connections = {ours};
    manager_->logoffs.clear();
    EXPECT_EQ(FrvCloseConnections(0), S_OK);
    EXPECT_TRUE(dialog_->initials.empty());
    EXPECT_EQ(manager_->logoffs, std::vector<int32_t>{save ? 2 : 0});
  }
}

TEST_F(ClosingTest, TheDialogsChoice) {
  struct Case {
    int choice;
    HRESULT result;
    bool save;
    int initial, after;
  } cases[] = {
      {0, S_OK, true, 0, 1}, {1, S_OK, false, 1, 0}, {2, S_OK, true, 1, 1}, {0, S_FALSE, true, 0, 0},
  };
  for (const Case& c : cases) {
    dialog_->initials.clear();
    dialog_->result = c.result;
    dialog_->save = c.save;
    int choice = c.choice;
    EXPECT_EQ(FrvDisconnectDialog(0, true, false, choice), c.result);
    EXPECT_EQ(dialog_->initials, std::vector<int>{c.initial});
    EXPECT_EQ(choice, c.after);
  }
}

TEST_F(ClosingTest, OnlyNamespaceWindowsAreClosed) {
  reg::store().create_key(reg::Hive::ClassesRoot, "CLSID\\{a307142c-06bd-11d3-ad86-00e02935d8c8}");
  reg::store().set_value(reg::Hive::ClassesRoot, "CLSID\\{a307142c-06bd-11d3-ad86-00e02935d8c8}", "",
                         reg::Value::string("Telephone Systems"));
  std::vector<std::string> closed;
  int cookie = frvtools::add_namespace_window_closer([&](const std::function<bool(const std::string&)>& test) {
    for (const char* title : {"Explorer - Telephone Systems", "Telephone Systems", "Exploring - Telephone Systems",
                              "Editor - Telephone Systems", "Explorer - Other"})
      if (test(title)) closed.push_back(title);
  });
  EXPECT_EQ(FrvPostCloseMessage(false, false), S_OK);
  frvtools::remove_namespace_window_closer(cookie);
  EXPECT_EQ(closed, (std::vector<std::string>{"Explorer - Telephone Systems", "Telephone Systems",
                                              "Exploring - Telephone Systems"}));
  EXPECT_EQ(FrvPostCloseMessage(false, true), E_FAIL);  // a restart without a current system
}

TEST_F(ClosingTest, DisconnectingOneSystem) {
  auto online = store_->add_system(make_system_info(test_id(3), u"Online", false));
  online->connection = make_fake<FakeConnection>();
  online->connection->details.dwIpAddress = 0xC0A80A14;
  FrvDisconnectSystem(test_id(3), true, false, true, true);
  EXPECT_EQ(online->disconnects, std::vector<int32_t>{111});
  FrvDisconnectSystem(test_id(3), false, true, false, false);
  EXPECT_EQ(online->connection->count("Reset"), 1u);
  online->failure = E_ACCESSDENIED;
  EXPECT_THROW(FrvDisconnectSystem(test_id(3), false, false, false, false), ComError);
}

// Without the system catalogue and the connection manager installed there is nothing to
// disconnect or log off: closing succeeds quietly (the scripted host fails on any message box).
class ClosingWithoutServicesTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    reg::testing::use_memory_store();
    frvtools::testing::reset_options_cache();
  }
  void TearDown() override {
    frvtools::testing::reset_options_cache();
    CoreTest::TearDown();
  }
};

TEST_F(ClosingWithoutServicesTest, NothingInstalledMeansNothingToClose) {
  EXPECT_EQ(FrvCloseConnections(0), S_OK);
  ComPtr<FakeSystemStore> store = make_fake<FakeSystemStore>();
  FakeClassRegistration store_class{systems::CLSID_SystemStore, store->unknown()};
  EXPECT_EQ(FrvCloseConnections(0), S_OK);  // a catalogue without the connection manager
  EXPECT_EQ(store->count("Reset"), 1u);
}

}  // namespace
}  // namespace frvtools_test
