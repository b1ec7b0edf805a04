#include "frvnfclient/nfclient.h"
#include "frvnfclient/fake_nfclient.h"

#include <gtest/gtest.h>

#include <vector>

#include "core_fixture.h"
#include "frvtools/options.h"
#include "frvtools/server_choice.h"
#include "platform/eventlog.h"
#include "platform/eventlog_test_support.h"
#include "ui/scripted_host.h"

namespace {

using namespace frvtools_test;
using frvnfclient::Deliver;
using frvnfclient::NotificationRegistration;
using platform::com::E_FAIL;
using platform::com::S_FALSE;
using platform::com::S_OK;

// A folder that counts its call-backs.
class Folder : public platform::com::ComObject<Folder, frvnfclient::IFrvNotificationHandler2> {
 public:
  HRESULT query(platform::com::REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<frvnfclient::IFrvNotificationHandler2>(this),
                                     platform::com::qi_entry<Ferovan::IFrvNotificationHandler>(this)},
                                    riid, ppv);
  }
  HRESULT OnNotify(uint32_t code) override {
    codes.push_back(code);
    return S_OK;
  }
  HRESULT OnProfileNotification(const vs_notification_long_arg_t* change) override {
    changed.push_back(static_cast<uint8_t>(change->id.id[0]));
    return S_OK;
  }
  platform::com::IUnknown* unknown() { return static_cast<frvnfclient::IFrvNotificationHandler2*>(this); }
  std::vector<uint32_t> codes;
  std::vector<uint32_t> changed;
};

struct Switch {
  vs_notificationprofile_t profile;
  vs_notificationstate_t state;
};

class NfClientTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    platform::eventlog::testing::use_memory_log();
    frvnfclient::RegisterNfClientClass();
    set_notifications(true);
    folder = make_fake<Folder>();
    server = make_fake<FakeTelvo>(TelvoAnswers{10, false, false, false});
    server->answer<&ITelvo5::OpenSession2>(S_OK);
    server->answer<&ITelvo::CloseSession>(S_OK);
    server->on<&ITelvo::notification_set>([this](vs_notification_set_arg_t* arg, vs_bool_t** ret) {
      switches.push_back({arg->profile, arg->state});
      if (refuse) return E_FAIL;
      *ret = task_new(vs_bool_true);
      return S_OK;
    });
  }
  void TearDown() override {
    frvnfclient::testing::reset();
    frvtools::testing::reset_options_cache();
    platform::eventlog::testing::reset_eventlog_state();
    CoreTest::TearDown();
  }
  static void set_notifications(bool on) {
    CFrvOptions options;
    options.bProcessNotifications = on ? 1 : 0;
    FrvSetOptions(&options);
  }
  size_t deliver(vs_notificationprofile_t profile) { return Deliver(test_id(2), profile); }

  ComPtr<Folder> folder;
  ComPtr<FakeTelvo> server;
  std::vector<Switch> switches;
  bool refuse = false;
};

TEST_F(NfClientTest, NoClientOfflineOrWithNotificationsOff) {
  struct Case {
    const char* what;
    bool online;
    bool option;
  } cases[] = {{"offline", false, true}, {"option off", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto system = c.online ? make_online(6, 2) : make_current(make_system_info(test_id(2), u"Offline", true));
    set_notifications(c.option);
    FakeClassRegistration server_class(FrvGetBestTelvoCLSID(), server->unknown());
    NotificationRegistration registration;
    EXPECT_EQ(registration.Start(folder->unknown(), {VS_NOTIFICATIONPROFILE_BNDL}), S_FALSE);
    EXPECT_FALSE(registration.active());
    // the client itself refuses as well
    ComPtr<frvnfclient::IFrvNfClient> client;
    ASSERT_EQ(frvnfclient::CreateNfClient(nullptr, frvnfclient::IFrvNfClient::iid, client.put_void()), S_OK);
    EXPECT_EQ(client->FrvRegisterClient(folder->unknown()), E_FAIL);
    EXPECT_EQ(deliver(VS_NOTIFICATIONPROFILE_BNDL), 0u);
    EXPECT_TRUE(switches.empty());
  }
}

TEST_F(NfClientTest, OnlyProfilesSwitchedOnAreDeliveredUntilUnregistered) {
  auto system = make_online(6, 2);
  FakeClassRegistration server_class(FrvGetBestTelvoCLSID(), server->unknown());
  auto other = make_fake<Folder>();
  {
    NotificationRegistration registration;
    ASSERT_EQ(registration.Start(folder->unknown(), {VS_NOTIFICATIONPROFILE_SAS_CHG, VS_NOTIFICATIONPROFILE_SAS_TLN}),
              S_OK);
    NotificationRegistration second;
    ASSERT_EQ(second.Start(other->unknown(), {VS_NOTIFICATIONPROFILE_SAS_CHG}), S_OK);
    // the system is told once per profile, however many folders listen
    ASSERT_EQ(switches.size(), 2u);
    EXPECT_EQ(switches[0].profile, VS_NOTIFICATIONPROFILE_SAS_CHG);
    EXPECT_EQ(switches[0].state, VS_NOTIFICATIONSTATE_ON);
    EXPECT_EQ(switches[1].profile, VS_NOTIFICATIONPROFILE_SAS_TLN);

    EXPECT_EQ(deliver(VS_NOTIFICATIONPROFILE_SAS_CHG), 2u);
    EXPECT_EQ(deliver(VS_NOTIFICATIONPROFILE_SAS_CHG), 2u);  // a registered folder refreshes each time
    EXPECT_EQ(deliver(VS_NOTIFICATIONPROFILE_SAS_TLN), 1u);
    EXPECT_EQ(deliver(VS_NOTIFICATIONPROFILE_PIK_CHG), 0u);  // not switched on
    EXPECT_EQ(Deliver(test_id(9), VS_NOTIFICATIONPROFILE_SAS_CHG), 0u);  // another system
    EXPECT_EQ(folder->codes, (std::vector<uint32_t>{9, 9, 10}));
    EXPECT_EQ(other->codes, (std::vector<uint32_t>{9, 9}));

    vs_notification_long_arg_t change{VS_NOTIFICATIONPROFILE_SAS_TLN, {{42}}, VS_IDSTATE_CHANGED};
    EXPECT_EQ(Deliver(test_id(2), change), 1u);
    EXPECT_EQ(folder->changed, std::vector<uint32_t>{42});

    second.Stop();
    // SAS_CHG is still needed by the first folder: nothing is switched off yet
    EXPECT_EQ(switches.size(), 2u);
    EXPECT_EQ(deliver(VS_NOTIFICATIONPROFILE_SAS_CHG), 1u);
  }
  // the last registration went: both profiles are switched off, nothing is delivered
  ASSERT_EQ(switches.size(), 4u);
  EXPECT_EQ(switches[2].state, VS_NOTIFICATIONSTATE_OFF);
  EXPECT_EQ(switches[3].state, VS_NOTIFICATIONSTATE_OFF);
  EXPECT_EQ(deliver(VS_NOTIFICATIONPROFILE_SAS_CHG), 0u);
  EXPECT_EQ(folder->codes.size(), 4u);
  EXPECT_EQ(other->codes.size(), 2u);
}

TEST_F(NfClientTest, AFailedProfileSwitchUnregisters) {
  auto system = make_online(6, 2);
  FakeClassRegistration server_class(FrvGetBestTelvoCLSID(), server->unknown());
  refuse = true;
  NotificationRegistration registration;
  EXPECT_EQ(registration.Start(folder->unknown(), {VS_NOTIFICATIONPROFILE_BNDL}), E_FAIL);
  EXPECT_FALSE(registration.active());
  refuse = false;
  // registered for nothing: a later change of any profile does not reach the folder
  NotificationRegistration other;
  auto listening = make_fake<Folder>();
  ASSERT_EQ(other.Start(listening->unknown(), {VS_NOTIFICATIONPROFILE_BNDL}), S_OK);
  EXPECT_EQ(deliver(VS_NOTIFICATIONPROFILE_BNDL), 1u);
  EXPECT_TRUE(folder->codes.empty());
}

TEST_F(NfClientTest, ClientCallsAndTheirErrors) {
  auto system = make_online(6, 2);
  FakeClassRegistration server_class(FrvGetBestTelvoCLSID(), server->unknown());
  ComPtr<frvnfclient::IFrvNfClient> client;
  ASSERT_EQ(platform::com::CoCreateInstance(frvnfclient::CLSID_FrvNfClient, nullptr, platform::com::CLSCTX_INPROC_SERVER,
                                            frvnfclient::IFrvNfClient::iid, client.put_void()),
            S_OK);
  EXPECT_EQ(client->FrvSetProfileOn(VS_NOTIFICATIONPROFILE_BNDL), platform::com::E_UNEXPECTED);
  EXPECT_EQ(client->FrvRegisterClient(nullptr), platform::com::E_POINTER);
  EXPECT_EQ(client->FrvRegisterClient(server->unknown()), platform::com::E_NOINTERFACE);  // no handler
  EXPECT_EQ(client->Reserved5(), platform::com::E_NOTIMPL);
  ASSERT_EQ(client->FrvRegisterClient(folder->unknown()), S_OK);
  EXPECT_EQ(client->FrvSetProfileOn(static_cast<vs_notificationprofile_t>(17)), platform::com::E_INVALIDARG);
  EXPECT_EQ(client->FrvSetProfileOn(VS_NOTIFICATIONPROFILE_NONE), platform::com::E_INVALIDARG);
  EXPECT_EQ(client->FrvSetProfileOn(VS_NOTIFICATIONPROFILE_XLTG), S_OK);
  EXPECT_EQ(deliver(VS_NOTIFICATIONPROFILE_XLTG), 1u);
  // a client released without unregistering leaves nothing behind
  client.reset();
  EXPECT_EQ(deliver(VS_NOTIFICATIONPROFILE_XLTG), 0u);
}

TEST_F(NfClientTest, ListsArePolledOnTheHostClock) {
  platform::ui::ScriptedHost host;
  platform::ui::HostScope scope(host);
  auto system = make_online(6, 2);
  FakeClassRegistration server_class(FrvGetBestTelvoCLSID(), server->unknown());
  uint64_t list = 1;
  int polls = 0;
  frvnfclient::SetProfilePoller(VS_NOTIFICATIONPROFILE_BNDL, [&](telvo::ITelvo* telvo) -> std::optional<uint64_t> {
    EXPECT_NE(telvo, nullptr);
    ++polls;
    return list;
  });
  {
    NotificationRegistration registration;
    ASSERT_EQ(registration.Start(folder->unknown(), {VS_NOTIFICATIONPROFILE_BNDL}), S_OK);
    host.advance(frvnfclient::kPollPeriodMs);  // the first reading is the reference
    EXPECT_EQ(polls, 1);
    host.advance(frvnfclient::kPollPeriodMs);
    EXPECT_TRUE(folder->codes.empty());
    list = 2;  // the system's list changed
    host.advance(frvnfclient::kPollPeriodMs);
    EXPECT_EQ(folder->codes, std::vector<uint32_t>{VS_NOTIFICATIONPROFILE_BNDL});
  }
  EXPECT_EQ(host.virtual_clock().active_timers(), 0u);  // no folder listens: no more polling
  host.advance(10 * frvnfclient::kPollPeriodMs);
  EXPECT_EQ(polls, 3);
}

// The fake fires at its folder until the folder unregisters; a scripted failure is answered.
TEST(FakeNfClient, FiresAtTheRegisteredFolderOnly) {
  auto client = make_fake<FakeNfClient>();
  auto folder = make_fake<Folder>();
  ASSERT_EQ(client->FrvRegisterClient(folder->unknown()), S_OK);
  ASSERT_EQ(client->FrvSetProfileOn(VS_NOTIFICATIONPROFILE_BNDL), S_OK);
  EXPECT_EQ(client->Fire(5), S_OK);
  EXPECT_EQ(client->Fire(vs_notification_long_arg_t{VS_NOTIFICATIONPROFILE_RNRPLAN_ALL, {{7}}, VS_IDSTATE_DELETE}), S_OK);
  EXPECT_EQ(folder->codes, std::vector<uint32_t>{5});
  EXPECT_EQ(folder->changed, std::vector<uint32_t>{7});
  client->FrvUnregisterClient();
  EXPECT_EQ(client->Fire(5), platform::com::E_UNEXPECTED);
  client->answer<&frvnfclient::IFrvNfClient::FrvSetProfileOn>(E_FAIL);
  EXPECT_EQ(client->FrvSetProfileOn(VS_NOTIFICATIONPROFILE_XLTG), E_FAIL);
  EXPECT_EQ(client->profiles, std::vector<vs_notificationprofile_t>{VS_NOTIFICATIONPROFILE_BNDL});
  EXPECT_EQ(client->count("FrvUnregisterClient"), 1u);
}

}  // namespace
