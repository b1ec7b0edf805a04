// Service sessions: the session record by server version, offline and online systems, the
// database folder, the logged-in user, logging in on demand and the backup-file map.
#include "frvtools/session.h"

#include <cstring>

#include "core_fixture.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/testing/scripted.h"
#include "frvtools/error.h"
#include "frvtools/report.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"
#include "ui/window.h"

namespace frvtools_test {
namespace {

// What the fake server's open methods received: which method and the bytes of its record.
struct Opened {
  std::string method;
  std::vector<uint8_t> bytes;
  telvo::TELVOSESSION3 block() const {
    telvo::TELVOSESSION3 b{};
    std::memcpy(&b, bytes.data(), std::min(bytes.size(), sizeof b));
    return b;
  }
};

ComPtr<FakeTelvo> recording_server(TelvoAnswers answers, Opened& opened) {
  auto server = make_fake<FakeTelvo>(answers);
  auto keep = [&opened](const char* method, const void* p, size_t n) {
    opened.method = method;
    opened.bytes.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    return S_OK;
  };
  server->on<&ITelvo::OpenSession>([keep](TELVOSESSION* s) { return keep("OpenSession", s, sizeof *s); });
  server->on<&ITelvo5::OpenSession2>([keep](TELVOSESSION2* s) { return keep("OpenSession2", s, sizeof *s); });
  server->on<&ITelvo13::OpenSession3>([keep](TELVOSESSION3* s) { return keep("OpenSession3", s, sizeof *s); });
  server->answer<&ITelvo::CloseSession>(S_OK);
  return server;
}

namespace ui = platform::ui;

class SessionTest : public CoreTest {};

TEST_F(SessionTest, TheRecordSizeFollowsTheInterfacesTheServerAnswers) {
  auto system = make_online(6, 2);
  system->ports[RpcPortmapperPort] = 111;
  system->ports[RpcProgramPort] = 2049;
  struct Case {
    TelvoAnswers answers;
    const char* method;
    size_t size;
  } cases[] = {
      {{10, true, false, false}, "OpenSession3", 136},
      {{10, false, true, false}, "OpenSession3", 136},
      {{10, false, false, false}, "OpenSession2", 128},
      {{5, false, false, false}, "OpenSession2", 128},
      {{4, false, false, false}, "OpenSession", 124},
  };
  for (const Case& c : cases) {
    Opened opened;
    auto server = recording_server(c.answers, opened);
    EXPECT_EQ(FrvBeginTelvoSession(server->unknown(), 120000), S_OK);
    EXPECT_EQ(opened.method, c.method);
    EXPECT_EQ(opened.bytes.size(), c.size);
    telvo::TELVOSESSION3 b = opened.block();
    EXPECT_STREQ(b.szHostName, "192.168.10.20");
    EXPECT_EQ(b.dwTimeout, 120000u);
    EXPECT_EQ(b.uTelvoVersion, 15u);
    if (c.size == 136) {
      EXPECT_EQ(b.uPortmapperPort, 111u);
      EXPECT_EQ(b.uProgramPort, 2049u);
    }
    EXPECT_EQ(FrvEndTelvoSession(server->unknown()), S_OK);
    EXPECT_EQ(server->count("CloseSession"), 1u);
  }
}

TEST_F(SessionTest, AnOfflineSessionCarriesNoHostAndTheCutBaseNumber) {
  SYSTEMINFO info = make_system_info(test_id(7), u"Offline", true, 4, 0);
  std::u16string base = u"123456";
  std::copy(base.begin(), base.end(), info.offlineparam.szBaseNum);
  info.offlineparam.uSystemType = 2;
  make_current(info);
  Opened opened;
  auto server = recording_server({10, false, false, true}, opened);
  std::u16string database;
  server->on<&ITelvoInit::SetDatabasePath>([&](const char16_t* p) {
    database = p;
    return S_OK;
  });
  ASSERT_EQ(FrvBeginTelvoSession(server->unknown(), 0), S_OK);
  ASSERT_EQ(opened.method, "OpenSession2");
  telvo::TELVOSESSION3 b = opened.block();
  EXPECT_EQ(b.szHostName[0], 0);
  EXPECT_EQ(b.uTelvoVersion, 0u);
  EXPECT_EQ(b.uCountry, 49u);
  EXPECT_EQ(b.uLanguage, 1u);
  EXPECT_EQ(b.uSystemType, 2u);
  EXPECT_EQ(std::string(b.szBaseNum, 5), std::string("1234\0", 5));
  EXPECT_EQ(platform::com::utf16_to_utf8(database),
            dir_ + "/data/Halbrick/Tessavo/{00000007-1111-4222-8300-000000000000}");
  // The database folder is set before the session is opened.
  auto calls = server->calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2].name, "SetDatabasePath");
}

// A system that stopped answering: its session's failure says so in the user's language with
// the system's name and address, and is shown once, however many clicks meet it, until a
// session of it opens again. Each failure ends the logon (so that the next click offers it again,
// which the person accepts here).
TEST_F(SessionTest, AnUnreachableSystemIsToldOnceInTheUsersLanguage) {
  ui::ScriptedHost host;
  ui::HostScope scope(host);
  ui::set_language(ui::Lang::De);
  auto system = make_online(6, 2);
  Opened opened;
  auto server = recording_server({10, true, false, false}, opened);
  HRESULT answer = E_ABORT;
  server->on<&ITelvo13::OpenSession3>([&](TELVOSESSION3*) { return answer; });
  const char* told = "Die TK-Anlage „Online“ (192.168.10.20) ist nicht erreichbar";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    host.expect_message(told, ui::IDOK);
    for (int click = 0; click < 3; ++click) {
      system->logged_in = system->connection->logged_in = true;  // logged on (again)
      try {
        FrvBeginTelvoSession(server->unknown(), 0);
        ADD_FAILURE() << "no exception";
      } catch (const FrvComError& e) {
        EXPECT_EQ(e.error(), E_ABORT);
        EXPECT_NE(e.Description().find(told), std::string::npos) << e.Description();
        EXPECT_EQ(FrvReportError(1, e), E_ABORT);
      }
      EXPECT_FALSE(system->connection->logged_in) << "the logon of the unreachable system ended";
    }
    system->logged_in = system->connection->logged_in = true;
    EXPECT_EQ(host.pending(), 0u);
    // Reached again: the next loss is told again.
    answer = S_OK;
    EXPECT_EQ(FrvBeginTelvoSession(server->unknown(), 0), S_OK);
    answer = E_ABORT;
  }
  ui::set_language(std::nullopt);
}

TEST_F(SessionTest, FailuresOpenNothing) {
  Opened opened;
  auto server = recording_server({10, true, false, false}, opened);
  EXPECT_THROW(FrvBeginTelvoSession(nullptr, 0), ComError);
  EXPECT_THROW(FrvBeginTelvoSession(server->unknown(), 0), ComError);  // no current system

  auto system = make_online(6, 2);
  auto cache = make_fake<FakeTelvoCache>();  // not a server
  try {
    FrvBeginTelvoSession(cache->unknown(), 0);
    ADD_FAILURE() << "no exception";
  } catch (const ComError& e) {
    EXPECT_EQ(e.error(), E_INVALIDARG);
  }
  EXPECT_THROW(FrvEndTelvoSession(cache->unknown()), ComError);

  system->logged_in = false;  // an online session needs a logged-in system
  try {
    FrvBeginTelvoSession(server->unknown(), 0);
    ADD_FAILURE() << "no exception";
  } catch (HRESULT hr) {
    EXPECT_EQ(hr, E_FAIL);
  }
  system->logged_in = true;
  system->answers_system2 = false;  // ITelvo13 needs the ports of ISystem2
  system->answers_system3 = false;
  EXPECT_THROW(FrvBeginTelvoSession(server->unknown(), 0), ComError);
  EXPECT_EQ(server->count("OpenSession3"), 0u);

  // A failing open is thrown with the server's result.
  system->answers_system2 = system->answers_system3 = true;
  server->answer<&ITelvo13::OpenSession3>(E_ACCESSDENIED);
  try {
    FrvBeginTelvoSession(server->unknown(), 0);
    ADD_FAILURE() << "no exception";
  } catch (const ComError& e) {
    EXPECT_EQ(e.error(), E_ACCESSDENIED);
  }
}

// The session class with a required interface: a server without it is refused before any
// session is opened; with it, the session is opened, the interfaces are had as ComPtr and the
// session is closed when the object goes.
TEST_F(SessionTest, TheSessionClassChecksTheRequiredInterfaceFirst) {
  auto system = make_online(6, 2);
  struct Case {
    TelvoAnswers answers;
    HRESULT thrown;  // S_OK: opens
  } cases[] = {
      {{9, false, false, false}, E_NOINTERFACE},  // no ITelvo10
      {{10, false, false, false}, S_OK},
  };
  for (const Case& c : cases) {
    Opened opened;
    auto server = recording_server(c.answers, opened);
    FakeClassRegistration registration(FrvGetBestTelvoCLSID(), server->unknown());
    try {
      frvtools::TelvoSession session(0, ITelvo10::iid);
      EXPECT_EQ(c.thrown, S_OK);
      EXPECT_EQ(opened.method, "OpenSession2");
      EXPECT_TRUE(session.as<ITelvo10>());
      EXPECT_FALSE(session.as<ITelvo13>());
      EXPECT_EQ(server->count("CloseSession"), 0u);
    } catch (const FrvComError& e) {
      EXPECT_EQ(e.error(), c.thrown);
      EXPECT_NE(e.Description().find("ITelvo10"), std::string::npos) << e.Description();
      EXPECT_EQ(opened.method, "");
    }
    EXPECT_EQ(server->count("CloseSession"), c.thrown == S_OK ? 1u : 0u);
  }
}

TEST_F(SessionTest, RemoteManagementSystemsUseTheirOwnAddress) {
  auto system = make_online(4, 0);
  system->info.attributes = SYSTEM_ATTRIBUTE_QRV;
  std::u16string ip = u"10.1.2.3";
  std::fill(std::begin(system->info.ethernetparam.szIpAddr), std::end(system->info.ethernetparam.szIpAddr), 0);
  std::copy(ip.begin(), ip.end(), system->info.ethernetparam.szIpAddr);
  Opened opened;
  auto server = recording_server({10, false, false, false}, opened);
  FrvBeginTelvoSession(server->unknown(), 0);
  EXPECT_STREQ(opened.block().szHostName, "10.1.2.3");
  EXPECT_EQ(system->connection->count("GetConnectionInfo"), 0u);
}

TEST_F(SessionTest, DatabasePath) {
  std::string path;
  EXPECT_EQ(FrvGetDatabasePath(path), E_FAIL);  // no system
  auto online = make_online(4, 0);
  EXPECT_EQ(FrvGetDatabasePath(path), E_INVALIDARG);
  auto offline = make_fake<FakeSystem>(make_system_info(test_id(0xABCDEF01), u"Offline", true));
  ASSERT_EQ(FrvGetDatabasePath(path, offline.get()), S_OK);
  EXPECT_EQ(path, dir_ + "/data/Halbrick/Tessavo/{ABCDEF01-1111-4222-8300-000000000000}");

  char buffer[kFrvMaxPath];
  ASSERT_EQ(FrvGetDatabasePath(buffer, offline.get()), S_OK);
  EXPECT_EQ(buffer, path);
  // A data folder too long for the buffer is an error, not a cut path.
  ::setenv("XDG_DATA_HOME", (dir_ + "/" + std::string(240, 'd')).c_str(), 1);
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(FrvGetDatabasePath(buffer, offline.get()), E_FAIL);
  EXPECT_EQ(buffer[0], 0);
}

TEST_F(SessionTest, CurrentUserId) {
  vs_id_t id{};
  EXPECT_EQ(FrvGetCurrentUserId(id), E_FAIL);
  make_current(make_system_info(test_id(1), u"Offline", true));
  std::memset(&id, 0x55, sizeof id);
  EXPECT_EQ(FrvGetCurrentUserId(id), S_FALSE);
  EXPECT_EQ(std::string(id.id, 4), std::string(4, '\0'));

  auto online = make_online(4, 0, 0x01020384);
  ASSERT_EQ(FrvGetCurrentUserId(id), S_OK);
  EXPECT_EQ(std::string(id.id, 4), "\x01\x02\x03\x84");
  online->connection->logged_in = false;
  EXPECT_EQ(FrvGetCurrentUserId(id), E_FAIL);
  online->connection->logged_in = true;
  online->connection->answers_connection3 = false;
  EXPECT_EQ(FrvGetCurrentUserId(id), E_FAIL);
  online->failure = E_ACCESSDENIED;
  EXPECT_EQ(FrvGetCurrentUserId(id), E_ACCESSDENIED);
}

TEST_F(SessionTest, EnsureConnectionLogsInOnlyWhenNeeded) {
  EXPECT_THROW(FrvEnsureSystemConnection(), ComError);
  auto offline = make_current(make_system_info(test_id(1), u"Offline", true));
  FrvEnsureSystemConnection();
  EXPECT_EQ(offline->count("Connect"), 0u);

  auto online = make_online(4, 0);
  FrvEnsureSystemConnection();  // logged in already
  EXPECT_EQ(online->count("Connect"), 0u);
  online->logged_in = false;
  FrvEnsureSystemConnection();
  ASSERT_EQ(online->logins.size(), 1u);
  EXPECT_EQ(online->logins[0].dwFlags, 3u);
  EXPECT_EQ(online->logins[0].dwOptions, 3u);
  EXPECT_EQ(online->logins[0].dwID, 1u);
  EXPECT_EQ(online->login_windows[0], 0);  // no shell view set
  // The login dialog is owned by the explorer window: the parent of the current shell view.
  platform::ui::Window explorer;
  platform::ui::Window view("NUV View", &explorer);
  FrvSetCurrentShellView(view.handle());
  EXPECT_EQ(FrvGetCurrentShellView(), view.handle());
  online->logged_in = false;
  FrvEnsureSystemConnection();
  ASSERT_EQ(online->login_windows.size(), 2u);
  EXPECT_NE(explorer.handle(), 0u);
  EXPECT_EQ(online->login_windows[1], static_cast<int32_t>(explorer.handle()));
  FrvSetCurrentShellView(0);
  online->logged_in = false;
  online->connect_result = E_ACCESSDENIED;
  EXPECT_THROW(FrvEnsureSystemConnection(), ComError);
}

TEST_F(SessionTest, BackupFilesAreFoundByTheirExactPath) {
  GUID found{};
  EXPECT_EQ(FrvFindQyb("/tmp/a.qyb", found), S_FALSE);
  EXPECT_EQ(FrvRememberQyb("/tmp/a.qyb", test_id(1)), S_OK);
  EXPECT_EQ(FrvRememberQyb("/tmp/a.qyb", test_id(2)), S_OK);  // replaces
  EXPECT_EQ(FrvFindQyb("/tmp/a.qyb", found), S_OK);
  EXPECT_EQ(found, test_id(2));
  EXPECT_EQ(FrvFindQyb("/tmp/A.qyb", found), S_FALSE);
  EXPECT_EQ(FrvRememberQyb(nullptr, test_id(1)), E_POINTER);
}

}  // namespace
}  // namespace frvtools_test
