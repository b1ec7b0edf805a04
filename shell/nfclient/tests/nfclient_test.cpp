#include "frvnfclient/nfclient.h"
#include "frvnfclient/fake_nfclient.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "frvtools/options.h"
#include "frvtools/server_choice.h"
#include "platform/eventlog.h"
#include "platform/eventlog_test_support.h"
#include "platform/registry/test_support.h"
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
    platform::registry::testing::use_memory_store();  // the options set below, never the user's hive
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
    platform::registry::testing::reset_registry_state();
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
    EXPECT_EQ(polls, 1);  // the reading at the switch is the reference
    host.advance(frvnfclient::kPollPeriodMs);
    EXPECT_EQ(polls, 2);
    host.advance(frvnfclient::kPollPeriodMs);
    EXPECT_TRUE(folder->codes.empty());
    list = 2;  // the system's list changed
    host.advance(frvnfclient::kPollPeriodMs);
    EXPECT_EQ(folder->codes, std::vector<uint32_t>{VS_NOTIFICATIONPROFILE_BNDL});
  }
  EXPECT_EQ(host.virtual_clock().active_timers(), 0u);  // no folder listens: no more polling
  host.advance(10 * frvnfclient::kPollPeriodMs);
  EXPECT_EQ(polls, 4);
}

// Every polled list is in one table, once per profile and folder class.
TEST_F(NfClientTest, ThePollerTableNamesOneListPerProfileAndFolderClass) {
  auto rows = frvnfclient::PollerTable();
  std::set<std::pair<int, std::string>> keys;
  std::set<int> profiles;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.list);
    EXPECT_GT(row.profile, VS_NOTIFICATIONPROFILE_ALIVE);
    EXPECT_LE(row.profile, VS_NOTIFICATIONPROFILE_PIK_CHG);
    EXPECT_NE(row.poll, nullptr);
    EXPECT_TRUE(keys.insert({row.profile, platform::com::guid_to_string(row.folder_class)}).second) << "twice";
    profiles.insert(row.profile);
    // A server that answers nothing gives no fingerprint, and a failed search frees what it had.
    EXPECT_EQ(row.poll(server.get()), std::nullopt);
    EXPECT_EQ(row.poll(nullptr), std::nullopt);
  }
  EXPECT_EQ(profiles, (std::set<int>{VS_NOTIFICATIONPROFILE_HWRA, VS_NOTIFICATIONPROFILE_HWBG, VS_NOTIFICATIONPROFILE_XLTG,
                                     VS_NOTIFICATIONPROFILE_BNDL, VS_NOTIFICATIONPROFILE_SAS_CHG,
                                     VS_NOTIFICATIONPROFILE_PIK_CHG}));
}

// A folder that tells its class, as every folder of the kit does.
class ClassFolder : public platform::com::ComObject<ClassFolder, Ferovan::IFrvNotificationHandler, platform::shell::IPersist> {
 public:
  explicit ClassFolder(platform::com::CLSID clsid) : clsid_(clsid) {}
  HRESULT query(platform::com::REFIID riid, void** ppv) {
    return platform::com::qi_lookup({platform::com::qi_entry<Ferovan::IFrvNotificationHandler>(this),
                                     platform::com::qi_entry<platform::shell::IPersist>(this)},
                                    riid, ppv);
  }
  HRESULT OnNotify(uint32_t code) override {
    codes.push_back(code);
    return S_OK;
  }
  HRESULT GetClassID(platform::com::CLSID* clsid) override {
    *clsid = clsid_;
    return S_OK;
  }
  platform::com::IUnknown* unknown() { return static_cast<Ferovan::IFrvNotificationHandler*>(this); }
  std::vector<uint32_t> codes;

 private:
  platform::com::CLSID clsid_;
};

// The frame profile means the frames to the hardware root and the SIP providers to the SIP root:
// each folder is called when its own list changed, from the table's pollers.
TEST_F(NfClientTest, EachFolderIsCalledWhenTheListOfItsProfileChanged) {
  platform::ui::ScriptedHost host;
  platform::ui::HostScope scope(host);
  auto system = make_online(6, 2);
  FakeClassRegistration server_class(FrvGetBestTelvoCLSID(), server->unknown());
  frvnfclient::SetTablePollers();
  unsigned frames = 1, providers = 1;
  server->on<&ITelvo5::rainfo2list_get>([&](vs_rainfo2list_t** out) {
    vs_rainfo2list_t list{};
    list.vs_rainfo2list_t_len = frames;
    list.vs_rainfo2list_t_val = static_cast<vs_rainfo2_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_rainfo2_t) * frames));
    std::memset(list.vs_rainfo2list_t_val, 0, sizeof(vs_rainfo2_t) * frames);
    *out = task_new(list);
    return S_OK;
  });
  server->on<&ITelvo10::sipprovidersearch_begin>([](vs_sipprovidersearchfilter_t* filter, vs_cookie_t** out) {
    EXPECT_EQ(filter->sipprovidersearch, VS_SIPPROVIDERSEARCH_ALL);
    *out = task_new(vs_cookie_t{});
    return S_OK;
  });
  int next = 0;
  server->on<&ITelvo10::sipprovidersearch_next>([&](vs_cookie_t*, unsigned, vs_sipprovidersearchinfolistinfo_t** out) {
    vs_sipprovidersearchinfolistinfo_t batch{};
    const unsigned n = next++ % 2 == 0 ? providers : 0;  // one batch, then the empty one
    batch.sipproviderinfolist.vs_sipproviderinfolist_t_len = n;
    if (n) {
      auto* val = static_cast<vs_sipproviderinfo_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_sipproviderinfo_t) * n));
      std::memset(val, 0, sizeof(vs_sipproviderinfo_t) * n);
      batch.sipproviderinfolist.vs_sipproviderinfolist_t_val = val;
    }
    *out = task_new(batch);
    return S_OK;
  });
  server->answer<&ITelvo10::sipprovidersearch_end>(S_OK);

  auto hardware = make_fake<ClassFolder>(platform::com::make_guid("A3071300-06BD-11D3-AD86-00E02935D8C8"));
  auto sip = make_fake<ClassFolder>(platform::com::make_guid("A3071480-06BD-11D3-AD86-00E02935D8C8"));
  NotificationRegistration first, second;
  ASSERT_EQ(first.Start(hardware->unknown(), {VS_NOTIFICATIONPROFILE_HWRA}), S_OK);
  ASSERT_EQ(second.Start(sip->unknown(), {VS_NOTIFICATIONPROFILE_HWRA}), S_OK);
  EXPECT_EQ(switches.size(), 1u);  // one profile in the system, however many lists it stands for
  EXPECT_EQ(server->count("sipprovidersearch_end"), 1u);  // the references, read at the switch
  host.advance(frvnfclient::kPollPeriodMs);
  EXPECT_EQ(server->count("sipprovidersearch_end"), 2u);
  frames = 2;
  host.advance(frvnfclient::kPollPeriodMs);
  EXPECT_EQ(hardware->codes, std::vector<uint32_t>{VS_NOTIFICATIONPROFILE_HWRA});
  EXPECT_TRUE(sip->codes.empty());
  providers = 3;
  host.advance(frvnfclient::kPollPeriodMs);
  EXPECT_EQ(hardware->codes.size(), 1u);
  EXPECT_EQ(sip->codes, std::vector<uint32_t>{VS_NOTIFICATIONPROFILE_HWRA});
  EXPECT_EQ(server->count("rainfo2list_get"), 4u);  // one read per round, not one per folder
}

// The module poller reads the module list of every frame: a change in any frame's modules
// gives another fingerprint, the same lists the same one.
TEST_F(NfClientTest, TheModulePollerSeesAChangeInAnyFramesModules) {
  frvnfclient::PollerRow modules{};
  for (const auto& row : frvnfclient::PollerTable())
    if (row.profile == VS_NOTIFICATIONPROFILE_HWBG) modules = row;
  ASSERT_NE(modules.poll, nullptr);
  server->on<&ITelvo5::rainfo2list_get>([](vs_rainfo2list_t** out) {
    vs_rainfo2list_t list{};
    list.vs_rainfo2list_t_len = 2;
    list.vs_rainfo2list_t_val = static_cast<vs_rainfo2_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_rainfo2_t) * 2));
    std::memset(list.vs_rainfo2list_t_val, 0, sizeof(vs_rainfo2_t) * 2);
    list.vs_rainfo2list_t_val[0].raid.id[0] = 1;
    list.vs_rainfo2list_t_val[1].raid.id[0] = 2;
    *out = task_new(list);
    return S_OK;
  });
  std::map<char, std::vector<unsigned char>> frames = {{1, {7}}, {2, {8, 9}}};  // per frame: its modules' bytes
  server->on<&ITelvo8::bginfo3list_get>([&](vs_id_t id, vs_bginfo3list_t** out) {
    const std::vector<unsigned char>& bytes = frames[id.id[0]];
    vs_bginfo3list_t list{};
    list.vs_bginfo3list_t_len = static_cast<u_int>(bytes.size());
    list.vs_bginfo3list_t_val = static_cast<vs_bginfo3_t*>(platform::com::CoTaskMemAlloc(sizeof(vs_bginfo3_t) * bytes.size() + 1));
    for (size_t i = 0; i < bytes.size(); ++i) std::memset(&list.vs_bginfo3list_t_val[i], bytes[i], sizeof(vs_bginfo3_t));
    *out = task_new(list);
    return S_OK;
  });
  const std::optional<uint64_t> first = modules.poll(server.get());
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(modules.poll(server.get()), first) << "nothing changed";
  EXPECT_EQ(server->count("bginfo3list_get"), 4u) << "each frame's list, each time";
  frames[2][1] = 10;  // a module of the second frame changed
  const std::optional<uint64_t> changed = modules.poll(server.get());
  ASSERT_TRUE(changed.has_value());
  EXPECT_NE(changed, first);
  frames[1].push_back(7);  // a module added to the first frame
  EXPECT_NE(modules.poll(server.get()), changed);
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
