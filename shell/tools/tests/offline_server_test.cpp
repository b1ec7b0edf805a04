// A service session through the utilities library on the real offline server class, on a new
// configuration database in a private application-data folder.
#include <gtest/gtest.h>

#include <tuple>

#include "frvtools/error.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_session.h"
#include "frvtools/session.h"
#include "frvtools/system.h"
#include "frvtools/test_support.h"
#include "frvtools/testing/fake_systems.h"
#include "offline_fixture.h"

namespace {

using namespace telvo_test;
using frvtools::testing::FakeConnection;
using frvtools::testing::FakeSystem;
using frvtools::testing::make_fake;
using frvtools::testing::make_system_info;

class OfflineServerSession : public OfflineTest {
 protected:
  void TearDown() override {
    frvtools::testing::reset_current_systems();
    OfflineTest::TearDown();
  }
};

TEST_F(OfflineServerSession, OpensTheSystemsOwnDatabaseAndReadsItsFrames) {
  const GUID id{0x0FF11E00, 0x1234, 0x4567, {0x89, 0xAB, 0, 0, 0, 0, 0, 1}};
  auto system = make_fake<FakeSystem>(make_system_info(id, u"Offline", true, 4, 0));
  FrvSetCurrentSystem(system.get());

  ASSERT_EQ(FrvGetBestTelvoCLSID(), CLSID_Telvo10Offline);
  ComPtr<IUnknown> server;
  ASSERT_EQ(CoCreateInstance(FrvGetBestTelvoCLSID(), nullptr, FrvGetTelvoClsctx(), IUnknown::iid, server.put_void()),
            S_OK);
  ASSERT_EQ(FrvBeginTelvoSession(server.get(), 0), S_OK);
  std::string expected = base_ + "/data/Halbrick/Tessavo/{0FF11E00-1234-4567-89AB-000000000001}";
  EXPECT_EQ(g_backend.opens, 1);
  EXPECT_EQ(g_backend.opened_path.rfind(expected, 0), 0u) << g_backend.opened_path;
  EXPECT_EQ(g_sessions, std::vector<std::string>{"open 1"});

  auto telvo10 = server.as<ITelvo10>();
  vs_rainfo2list_t* frames = nullptr;
  ASSERT_EQ(telvo10->rainfo2list_get(&frames), S_OK);
  ASSERT_NE(frames, nullptr);
  EXPECT_GE(frames->vs_rainfo2list_t_len, 1u);
  for (u_int i = 0; i < frames->vs_rainfo2list_t_len; ++i)
    EXPECT_EQ(frames->vs_rainfo2list_t_val[i].ranr, i + 1) << i;
  free_copy_vs_rainfo2list_t(frames);

  EXPECT_EQ(FrvEndTelvoSession(server.get()), S_OK);
  EXPECT_EQ(g_backend.closes, 1);
}

// Every release finds working classes where the service module has a server for its interface
// version: the offline or online class answers that version's interface, the database and cache
// classes theirs; the releases without a server (interface versions 3 and 5 to 9) find no class.
// A backup of the engine's database version finds its database class.
TEST_F(OfflineServerSession, EveryReleaseWithAServerCreatesWorkingClasses) {
  const IID* chain[] = {&ITelvo::iid,   &ITelvo2::iid,  &ITelvo3::iid,  &ITelvo4::iid,  &ITelvo5::iid,
                        &ITelvo6::iid,  &ITelvo7::iid,  &ITelvo8::iid,  &ITelvo9::iid,  &ITelvo10::iid,
                        &ITelvo11::iid, &ITelvo12::iid, &ITelvo13::iid, &ITelvo14::iid, &ITelvo15::iid};
  const GUID id{0x0FF11E00, 0x1234, 0x4567, {0x89, 0xAB, 0, 0, 0, 0, 0, 3}};
  FRVOZKRELEASEINFO release{};
  size_t row = 0;
  for (; FrvGetOzkReleaseInfo(row, release) == S_OK; ++row) {
    const unsigned v = release.uTelvoVersion;
    const bool served = v <= 2 || v == 4 || v >= 10;
    for (bool offline : {true, false}) {
      SCOPED_TRACE(std::string(release.szLabel) + (offline ? " offline" : " online"));
      auto system = make_fake<FakeSystem>(make_system_info(id, u"Old", offline, release.uMajor, release.uMinor));
      if (!offline) {
        system->logged_in = true;
        system->connection = make_fake<FakeConnection>();
        system->connection->details = {0x7F000001, 0, release.uMajor, release.uMinor, 0, 0};
      }
      FrvSetCurrentSystem(system.get());
      ComPtr<IUnknown> server, database, cache;
      const HRESULT made =
          CoCreateInstance(FrvGetBestTelvoCLSID(), nullptr, FrvGetTelvoClsctx(), *chain[v - 1], server.put_void());
      if (served) {
        EXPECT_EQ(made, S_OK);
        EXPECT_EQ(CoCreateInstance(FrvGetBestTelvoDatabaseCLSID(), nullptr, FrvGetTelvoClsctx(), ITelvoDatabase::iid,
                                   database.put_void()),
                  S_OK);
        EXPECT_EQ(CoCreateInstance(FrvGetBestTelvoCacheCLSID(), nullptr, FrvGetTelvoClsctx(), ITelvoCache::iid,
                                   cache.put_void()),
                  S_OK);
      } else {
        EXPECT_EQ(made, REGDB_E_CLASSNOTREG);
      }
      FrvSetCurrentSystem(nullptr);
    }
  }
  EXPECT_EQ(row, 15u);

  ComPtr<ITelvoDatabase> restore;
  EXPECT_EQ(CoCreateInstance(FrvGetTelvoDatabaseCLSID(21003), nullptr, FrvGetTelvoClsctx(), ITelvoDatabase::iid,
                             restore.put_void()),
            S_OK);
  EXPECT_TRUE(restore.as<ITelvoInit>());
}

}  // namespace

namespace {

// What a plug-in meets on a system whose release no service here serves: the creation answers
// "class not registered" with the release in words as the error object, and a service session
// of the library raises it with that text.
TEST_F(OfflineServerSession, ASystemOfAReleaseWithoutServiceIsSaidInWords) {
  const GUID id{0x0FF11E00, 0x1234, 0x4567, {0x89, 0xAB, 0, 0, 0, 0, 0, 4}};
  for (const auto& [major, minor, label] : {std::tuple{3u, 1u, "3.1"}, std::tuple{2u, 0u, "2.0"}}) {
    SCOPED_TRACE(label);
    auto system = make_fake<FakeSystem>(make_system_info(id, u"Old", true, major, minor));
    FrvSetCurrentSystem(system.get());
    const std::string text = std::string("No service for release ") + label + " is installed on this computer.";
    ComPtr<IUnknown> server;
    EXPECT_EQ(FrvCreateBestTelvo(IUnknown::iid, server.put_void()), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(server);
    EXPECT_EQ(FrvComError::from_thread(REGDB_E_CLASSNOTREG).Description(), text);
    try {
      frvtools::TelvoSession session;
      ADD_FAILURE() << "a session was opened";
    } catch (const FrvComError& e) {
      EXPECT_EQ(e.error(), REGDB_E_CLASSNOTREG);
      EXPECT_EQ(e.Description(), text);
    }
    FrvSetCurrentSystem(nullptr);
  }
}

}  // namespace
