// Connecting a catalogue system through the connection manager (made in process by its class id,
// its alive thread on a virtual clock) against the login peer: the login dialog, the counted
// second connect, the state and release read back, disconnecting, and a failed logon shown in
// the dialog with the hold-off after it.
#include "peers/login_peer.h"
#include "platform/system_wait.h"
#include "signon/connections.h"
#include "store_fixture.h"
#include "ui/dialog.h"
#include "ui/scripted_host.h"

namespace systems_test {
namespace {

namespace ui = platform::ui;

// Never destroyed: a keep-alive thread that a failed case leaves waiting on it must not hold up
// the program's exit (destroying a condition variable waits for its waiters).
signon::VirtualAliveClock& Clock() {
  static auto* clock = new signon::VirtualAliveClock;
  return *clock;
}

HRESULT CreateManager(platform::com::IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return platform::com::CLASS_E_NOAGGREGATION;
  signon::ManagerOptions options;
  options.clock = &Clock();
  options.events = [](uint32_t, uint32_t, const std::vector<std::string>&) {};
  return signon::CreateConnectionManager(options, riid, ppv);
}

const platform::com::ClassInfo kManager[] = {
    {signon::CLSID_ConnectionManager, "Test.Manager.1", "Test.Manager", "Test manager", "Apartment", CreateManager,
     nullptr}};

class ConnectTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    platform::com::register_classes(kManager, 1);
    scope_ = std::make_unique<ui::HostScope>(host_);
  }
  void TearDown() override {
    scope_.reset();
    platform::com::unregister_classes(kManager, 1);
    StoreTest::TearDown();
  }
  // An ethernet system at 127.0.0.1 whose login port is the peer's.
  ComPtr<ISystem3> online(const peers::LoginPeer& peer, const std::string& name = "Head office") {
    GUID id = add_system(name);
    ComPtr<ISystem> s;
    EXPECT_EQ(store_->GetSystem(&id, s.put()), S_OK);
    SYSTEMINFO info{};
    s->GetSystemInfo(&info);
    info.flags = SIF_ETHERNETPARAM;
    SetTextField(info.ethernetparam.szIpAddr, u"127.0.0.1");
    s->SetSystemInfo(&info);
    auto s3 = s.as<ISystem3>();
    s3->SetPort(LoginPort, peer.port());
    return s3;
  }

  ui::ScriptedHost host_;
  std::unique_ptr<ui::HostScope> scope_;
};

TEST_F(ConnectTest, ALogonThroughTheLoginDialogIsSharedAndDisconnected) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  auto system = online(peer);
  EXPECT_EQ(system->IsConnected(1, 0), S_FALSE);
  host_.expect_dialog(202, [](ui::Dialog& d) {
    EXPECT_EQ(d.text(213), "Head office");
    EXPECT_EQ(d.text(214), "Ethernet 127.0.0.1");
    d.type(217, "Admin");
    d.type(212, "S3cr3t!");
    d.click(ui::IDOK);
  });
  LOGININFO info{LIF_OPTIONS | LIF_ID, 3, 1};
  ComPtr<IUnknown> first;
  ASSERT_EQ(system->Connect(0, &info, first.put()), S_OK);
  ASSERT_TRUE(first);
  EXPECT_EQ(system->IsConnected(1, 0), S_OK);
  EXPECT_EQ(store_->HasConnectedSystems(), S_OK);
  ULONG version = 0;
  EXPECT_EQ(system->GetOzkVersion(&version), S_OK);
  EXPECT_EQ(version, 0x0602000Fu);  // release 6.2, build 15 of the peer

  // Connecting again counts a login on the same connection, without a dialog.
  ComPtr<IUnknown> second;
  ASSERT_EQ(system->Connect(0, &info, second.put()), S_OK);
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(peer.connections(), 1);

  EXPECT_EQ(store_->DisconnectAllSystems(1, 0, 0), S_OK);  // forced: both logins
  EXPECT_EQ(system->IsConnected(1, 0), S_FALSE);
  EXPECT_EQ(store_->HasConnectedSystems(), S_FALSE);
  const auto m = peer.messages_after(3);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[2].type, 5u);
}

// A system that stopped answering while logged on: Disconnect succeeds all the same, and the
// system is no longer connected.
TEST_F(ConnectTest, DisconnectSucceedsOnAConnectionThatIsAlreadyGone) {
  auto peer = std::make_unique<peers::LoginPeer>();
  auto system = online(*peer);
  host_.expect_dialog(202, [](ui::Dialog& d) { d.click(ui::IDOK); });
  ComPtr<IUnknown> connection;
  ASSERT_EQ(system->Connect(0, nullptr, connection.put()), S_OK);
  ASSERT_EQ(system->IsConnected(1, 0), S_OK);
  peer.reset();  // the system is gone, its end of the connection closed
  EXPECT_EQ(system.as<ISystem2>()->Disconnect2(1, 1, 0, 0), S_OK);
  EXPECT_EQ(system->IsConnected(1, 0), S_FALSE);
}

TEST_F(ConnectTest, AFailedLogonIsShownInTheDialogAndHoldsFurtherAttemptsOff) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  auto system = online(peer);
  host_.expect_dialog(202, [](ui::Dialog& d) {
    d.type(212, "wrong");
    d.click(ui::IDOK);
    EXPECT_TRUE(d.is_enabled(1));  // still open, OK and Cancel enabled again
    // Back from the box the password is typed again: its field has the focus, its text selected.
    EXPECT_EQ(d.focus(), 212);
    EXPECT_EQ(d.ctl(212).selection, std::make_pair(0, -1));  // from the start to the end
    EXPECT_FALSE(d.ended()) << "the dialog ended after the refused logon";
    d.click(ui::IDCANCEL);
  });
  host_.expect_message("Cannot connect:\n\nLogin request rejected by system.", ui::IDOK);
  uint32_t tick = 100001;
  systems::testing::SetTickSource([&tick] { return tick; });
  ComPtr<IUnknown> connection;
  EXPECT_EQ(system->Connect(0, nullptr, connection.put()), S_FALSE);
  EXPECT_FALSE(connection);
  // Within five seconds a further attempt answers at once, without a dialog, and says for how
  // long the refused logon holds it off. (Each attempt here is an action of its own, also where
  // another test made the person's actions counted.)
  tick += 1000;
  platform::count_person_action();
  host_.expect_message("The last logon to 'Head office' failed a moment ago. The next logon is possible in 4 s.",
                       ui::IDOK);
  EXPECT_EQ(system->Connect(0, nullptr, connection.put()), S_FALSE);
  tick += 3999;
  platform::count_person_action();
  host_.expect_message("The next logon is possible in 1 s.", ui::IDOK);
  EXPECT_EQ(system->Connect(0, nullptr, connection.put()), S_FALSE);
  // After them the dialog is shown again.
  tick += 1;
  host_.expect_dialog(202, [](ui::Dialog& d) { d.click(ui::IDCANCEL); });
  EXPECT_EQ(system->Connect(0, nullptr, connection.put()), S_FALSE);
  // A cancel at an even tick holds the next attempt off as well; after the person's own Cancel
  // of a dialog that refused nothing, quietly.
  tick = 200000;
  host_.expect_dialog(202, [](ui::Dialog& d) { d.click(ui::IDCANCEL); });
  EXPECT_EQ(system->Connect(0, nullptr, connection.put()), S_FALSE);
  platform::count_person_action();
  EXPECT_EQ(system->Connect(0, nullptr, connection.put()), S_FALSE);
  // Five seconds after it the dialog is shown again.
  tick = 200001 + 5000;
  host_.expect_dialog(202, [](ui::Dialog& d) { d.click(ui::IDCANCEL); });
  EXPECT_EQ(system->Connect(0, nullptr, connection.put()), S_FALSE);
  EXPECT_EQ(host_.transcript().size(), 7u);
  systems::testing::SetTickSource(nullptr);
  // Offline systems are never connected.
  GUID offline = add_system("Offline", {}, CONNTYPE_OFFLINE);
  ComPtr<ISystem> o;
  ASSERT_EQ(store_->GetSystem(&offline, o.put()), S_OK);
  EXPECT_EQ(o->IsConnected(1, 0), S_FALSE);
  EXPECT_EQ(o->Connect(0, nullptr, connection.put()), E_FAIL);
}

// With the person's actions counted (as the drawing host counts them), a refused logon is told
// once in the action that met it: the further asks of that action (a folder's view asks three
// times as it opens) are quiet; a later action tells the hold-off once, and the rest of it is
// quiet again.
TEST_F(ConnectTest, AFailureAndItsHoldOffAreToldOnceInEachOfThePersonsActions) {
  platform::count_person_actions();
  peers::LoginPeer peer({.password = "S3cr3t!"});
  auto system = online(peer);
  uint32_t tick = 100001;
  systems::testing::SetTickSource([&tick] { return tick; });
  host_.expect_dialog(202, [](ui::Dialog& d) {
    d.type(212, "wrong");
    d.click(ui::IDOK);
    d.click(ui::IDCANCEL);
  });
  host_.expect_message("Cannot connect:\n\nLogin request rejected by system.", ui::IDOK);
  ComPtr<IUnknown> connection;
  EXPECT_EQ(system->Connect(0, nullptr, connection.put()), S_FALSE);
  tick += 100;
  EXPECT_EQ(system->Connect(0, nullptr, connection.put()), S_FALSE);
  EXPECT_EQ(system->Connect(0, nullptr, connection.put()), S_FALSE);
  platform::count_person_action();  // a double click on the system
  host_.expect_message("The next logon is possible in 5 s.", ui::IDOK);
  EXPECT_EQ(system->Connect(0, nullptr, connection.put()), S_FALSE);
  EXPECT_EQ(system->Connect(0, nullptr, connection.put()), S_FALSE);
  EXPECT_EQ(host_.pending(), 0u);
  EXPECT_EQ(host_.transcript().size(), 3u);
  systems::testing::SetTickSource(nullptr);
}

TEST_F(ConnectTest, TheStoresLoginDialogOffersOnlineSystemsAndRemembersTheLast) {
  peers::LoginPeer peer;
  online(peer, "Alpha");
  add_system("Offline", {}, CONNTYPE_OFFLINE);
  host_.expect_dialog(202, [](ui::Dialog& d) {
    EXPECT_EQ(d.ctl(213).items.size(), 1u);
    EXPECT_EQ(d.ctl(214).items.size(), 2u);  // Ethernet and V.24
    d.click(ui::IDOK);
  });
  GUID chosen{};
  ComPtr<IUnknown> connection;
  ASSERT_EQ(store_->LoginDialog(&chosen, nullptr, connection.put()), S_OK);
  EXPECT_NE(chosen, GUID{});
  EXPECT_EQ(platform::registry::get_string(platform::registry::Hive::CurrentUser,
                                           std::string(platform::registry::kRoot) + "\\LoginDialog", "LastSystem"),
            platform::com::guid_to_string(chosen));
  auto c = connection.as<signon::IConnection>();
  ASSERT_TRUE(c);
  int32_t options = 0;
  EXPECT_EQ(c->Logout(&options), S_OK);
}

}  // namespace
}  // namespace systems_test
