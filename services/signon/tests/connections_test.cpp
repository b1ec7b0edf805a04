// The connection objects and the manager against the login peer, with the alive thread on a
// virtual clock: one shared, counted logon per system, keep-alive periods, a peer that stops
// answering, and the errors reported as events and error objects.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "peers/login_peer.h"
#include "platform/com/runtime.h"
#include "platform/registry/registry.h"
#include "signon/connections.h"
#include "signon/login_protocol.h"

namespace {

using namespace signon;
using platform::com::ComPtr;
namespace reg = platform::registry;

struct Event {
  uint32_t type, id;
  std::vector<std::string> texts;
};

// A dial-up link for tests: every call is written down; the link "dials" to `address`.
struct FakeLine {
  std::vector<std::string> calls;
  uint32_t address = 0x7F000001;
  uint32_t hang_up_error = 0;  // not 0: the hang-up fails with this code
};
class FakeDialer final : public Dialer {
 public:
  explicit FakeDialer(FakeLine& line) : line_(line) {}
  uint32_t Dial(const std::string& entry, const std::string& number) override {
    line_.calls.push_back("dial " + entry + " " + number);
    up_ = true;
    return line_.address;
  }
  bool IsConnected() override { return up_; }
  void HangUp() override {
    line_.calls.push_back("hang up");
    up_ = false;
    if (line_.hang_up_error) throw RasError(line_.hang_up_error, "the line failed");
  }

 private:
  FakeLine& line_;
  bool up_ = false;
};

class ConnectionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reg::set_store(reg::make_memory_store());
    ManagerOptions o;
    o.clock = &clock_;
    o.user_name = [] { return std::string("tester"); };
    o.events = [this](uint32_t type, uint32_t id, const std::vector<std::string>& texts) {
      std::lock_guard guard(mutex_);
      events_.push_back({type, id, texts});
      arrived_.notify_all();
    };
    o.dialer = [this]() -> std::unique_ptr<Dialer> {
      if (!line_) return MakePppDialer({.program = "/nonexistent/pppd"});
      return std::make_unique<FakeDialer>(*line_);
    };
    ASSERT_EQ(CreateConnectionManager(o, IConnectionManager3::iid, manager_.put_void()), S_OK);
  }
  void TearDown() override {
    manager_ = nullptr;
    EXPECT_EQ(LiveConnectionCount(), 0u);
    reg::set_store(nullptr);
  }

  ConnectionDescriptor descriptor(const peers::LoginPeer& peer, uint32_t flags = 0) {
    ConnectionDescriptor d{};
    d.dwConnectionType = 1;
    d.dwFlags = flags;
    d.dwIpAddress = 0x7F000001;
    d.dwReleaseMajor = 6;
    d.dwReleaseMinor = 2;
    d.dwID = 1;
    d.dwLoginID = 1;
    d.dwOptions = 3;
    d.dwPort = peer.port();
    return d;
  }
  ComPtr<IConnection4> connection(ConnectionDescriptor d) {
    ComPtr<IUnknown> c;
    EXPECT_EQ(manager_->GetConnection3(&d, c.put()), S_OK);
    return c.as<IConnection4>();
  }
  HRESULT login(IConnection4* c, const char16_t* password = u"") {
    LoginCredentials credentials{password, u"Admin"};
    return c->Login2(&credentials);
  }
  // Waits (bounded) until `n` events were reported.
  std::vector<Event> events_after(size_t n) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return events_.size() >= n; });
    return events_;
  }
  // Whether `done` becomes true while the connection's thread works (bounded, real time).
  static bool eventually(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::yield();
    }
    return true;
  }
  static std::string error_text() {
    ComPtr<platform::com::IErrorInfo> info;
    if (platform::com::GetErrorInfo(0, info.put()) != S_OK || !info) return {};
    std::u16string d;
    info->GetDescription(&d);
    return platform::com::utf16_to_utf8(d);
  }

  VirtualAliveClock clock_;
  FakeLine* line_ = nullptr;  // set: dial-up connections get a fake line
  ComPtr<IConnectionManager3> manager_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Event> events_;
};

TEST_F(ConnectionsTest, OneSharedCountedLogonPerSystem) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  auto first = connection(descriptor(peer, 2));
  auto second = connection(descriptor(peer, 2));
  EXPECT_EQ(first.get(), second.get());
  // Another login id is another connection.
  ConnectionDescriptor other = descriptor(peer);
  other.dwID = other.dwLoginID = 2;
  EXPECT_NE(connection(other).get(), first.get());

  EXPECT_EQ(login(first.get(), u"S3cr3t!"), S_OK);
  EXPECT_EQ(login(second.get(), u"S3cr3t!"), S_FALSE);  // counted only
  EXPECT_EQ(peer.connections(), 1);
  ConnectionState state{};
  ASSERT_EQ(first->GetState(&state), S_OK);
  EXPECT_EQ(state.bLoggedIn, 1u);
  EXPECT_EQ(state.dwLogins, 2u);
  ConnectionDetails2 details{};
  ASSERT_EQ(first->GetConnectionInfo2(&details), S_OK);
  EXPECT_EQ(details.details.dwReleaseMajor, 6u);
  EXPECT_EQ(details.dwUserID, 0x01020304u);
  WCHAR user[16], password[16];
  EXPECT_EQ(first->GetLogin(user, 16, password, 3), E_INVALIDARG);
  ASSERT_EQ(first->GetLogin(user, 16, password, 16), S_OK);
  EXPECT_EQ(std::u16string(user), u"Admin");
  EXPECT_EQ(std::u16string(password), u"S3cr3t!");

  int32_t options = 1;
  EXPECT_EQ(first->Logout(&options), S_FALSE);
  options = 2;
  EXPECT_EQ(second->Logout(&options), S_OK);
  auto m = peer.messages_after(3);
  ASSERT_EQ(m.size(), 3u);  // login, password, logout
  EXPECT_EQ(m[2].type, 5u);
  EXPECT_EQ(m[2].bytes[11], 3);  // the options of both logouts
  EXPECT_EQ(first->Logout(&options), E_UNEXPECTED);
  EXPECT_EQ(error_text(), "the logout request was unexpected at this time");
}

// A look at a system's state (login options 0) made before its logon holds the connection the
// logon (options 3) then uses, and sees it logged on; once a login counts, a logon with options
// the connection lacks is another connection.
TEST_F(ConnectionsTest, TheConnectionOfALookIsTheOneALaterLogonUses) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  ConnectionDescriptor look = descriptor(peer);
  look.dwOptions = 0;
  auto looked = connection(look);
  auto logon = connection(descriptor(peer));
  EXPECT_EQ(looked.get(), logon.get());
  ASSERT_EQ(login(logon.get(), u"S3cr3t!"), S_OK);
  EXPECT_EQ(peer.messages_after(1).at(0).bytes.at(11), 3) << "the logon asks with the options it was given";
  ConnectionState state{};
  ASSERT_EQ(looked->GetState(&state), S_OK);
  EXPECT_EQ(state.bLoggedIn, 1u);
  ConnectionDescriptor more = descriptor(peer);
  more.dwOptions = 4;
  EXPECT_NE(connection(more).get(), logon.get());
  int32_t options = 0;
  EXPECT_EQ(logon->Logout(&options), S_OK);
}

TEST_F(ConnectionsTest, AFailedLoginIsReportedAndCountsNothing) {
  peers::LoginPeer peer({.status = -3});
  auto c = connection(descriptor(peer));
  EXPECT_EQ(login(c.get()), E_FAIL);
  const std::string text = "Login request rejected by system (another application is already logged in).";
  EXPECT_EQ(error_text(), text);
  auto events = events_after(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, 0xC0000014u);
  EXPECT_EQ(events[0].texts, std::vector<std::string>{text});
  ConnectionState state{};
  ASSERT_EQ(c->GetState(&state), S_OK);
  EXPECT_EQ(state.dwLogins, 0u);
  EXPECT_EQ(state.bLoggedIn, 0u);
}

TEST_F(ConnectionsTest, KeepAliveRunsOnTheVirtualClock) {
  peers::LoginPeer peer({.alive_count = 2});
  ConnectionDescriptor d = descriptor(peer, 1);
  auto c = connection(d);
  ASSERT_EQ(login(c.get()), S_OK);
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  EXPECT_EQ(clock_.waits(), std::vector<int>{60000});  // the ethernet period
  clock_.Advance(60000);
  // The exchange waits a quarter second on the stop event once it is connected.
  ConnectionState state{};
  EXPECT_TRUE(eventually([&] {
    clock_.Advance(250);
    return c->GetState(&state) == S_OK && state.dwAliveCount == 1;
  }));
  int32_t count = 0;
  EXPECT_EQ(c->GetSessionCount(&count), S_OK);
  EXPECT_EQ(count, 2);

  // The system logs the client out: the thread ends and the connection counts as logged out.
  peer.set({.alive_count = 0xFFFFFFFFu});
  ConnectionDetails details{};
  EXPECT_TRUE(eventually([&] {
    clock_.Advance(250);
    return c->GetConnectionInfo(&details) == S_FALSE;
  }));
  int32_t options = 0;
  EXPECT_EQ(c->Logout(&options), S_OK);
  EXPECT_EQ(peer.messages_after(3).size(), 3u);  // no logout message after being logged out
}

TEST_F(ConnectionsTest, APeerThatStopsAnsweringEndsTheLogonWithAnErrorEvent) {
  peers::LoginPeer peer;
  auto c = connection(descriptor(peer, 1));
  ASSERT_EQ(login(c.get()), S_OK);
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  peer.set({.silent = true});
  clock_.Advance(60000);
  // The alive message goes out and no answer comes within the receive time-out.
  EXPECT_TRUE(eventually([&] {
    clock_.Advance(250);
    std::lock_guard guard(mutex_);
    return events_.size() >= 2;
  }));
  auto events = events_after(2);  // the login's information event, then the error
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.back().id, 0xC0000013u);
  ConnectionState state{};
  ASSERT_EQ(c->GetState(&state), S_OK);
  EXPECT_EQ(state.bLoggedIn, 0u);
  EXPECT_EQ(state.dwAliveCount, 0u);
  ConnectionDetails details{};
  EXPECT_EQ(c->GetConnectionInfo(&details), S_FALSE);
  int32_t options = 0;
  EXPECT_EQ(c->Logout(&options), S_OK);
}

TEST_F(ConnectionsTest, DialUpTypesFailWithADialUpErrorEventWithoutPppd) {
  peers::LoginPeer peer;
  for (auto [type, entry] : {std::pair<uint32_t, const char*>{2, "TessavoISDN"}, {3, "TessavoISDN"}, {4, "Tessavo"}}) {
    SCOPED_TRACE(type);
    ConnectionDescriptor d = descriptor(peer);
    d.dwConnectionType = type;
    auto c = connection(d);
    EXPECT_EQ(login(c.get()), E_FAIL);
    const std::string text = error_text();
    EXPECT_EQ(text.rfind(RasErrorText(kRasNoDialUp) + " (/nonexistent/pppd: ", 0), 0u) << text;
    auto events = events_after(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, 1u);
    EXPECT_EQ(events[0].id, 0xC0000012u);  // a dial-up error
    EXPECT_EQ(events[0].texts, std::vector<std::string>{text});
    ConnectionState state{};
    ASSERT_EQ(c->GetState(&state), S_OK);
    EXPECT_EQ(state.dwLogins, 0u);
    EXPECT_EQ(state.bLoggedIn, 0u);
    events_.clear();
  }
  EXPECT_EQ(peer.connections(), 0);
}

TEST_F(ConnectionsTest, ADialledLineCarriesTheLogonAndIsHungUpAfterTheLogout) {
  FakeLine line;
  line_ = &line;
  peers::LoginPeer peer({.address = 0x0A000001});  // the system names another address
  ConnectionDescriptor d = descriptor(peer);
  d.dwConnectionType = 3;
  std::copy_n(u"0301234", 8, d.szCallNumber);
  auto c = connection(d);
  ASSERT_EQ(login(c.get()), S_OK);
  EXPECT_EQ(login(c.get()), S_FALSE);  // counted only: no second dial
  EXPECT_EQ(line.calls, std::vector<std::string>{"dial TessavoISDN 0301234"});
  ConnectionDetails details{};
  ASSERT_EQ(c->GetConnectionInfo(&details), S_OK);
  EXPECT_EQ(details.dwIpAddress, 0x7F000001u);  // the line's address stays

  int32_t options = 0;
  EXPECT_EQ(c->Logout(&options), S_FALSE);
  // The last logout sends its message, pauses before hanging up (on the virtual clock).
  HRESULT last = E_FAIL;
  std::thread logout([&] { last = c->Logout(&options); });
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  EXPECT_EQ(clock_.waits(), std::vector<int>{2500});
  clock_.Advance(2500);
  logout.join();
  EXPECT_EQ(last, S_OK);
  EXPECT_EQ(line.calls, (std::vector<std::string>{"dial TessavoISDN 0301234", "hang up"}));
  EXPECT_EQ(peer.messages_after(2).back().type, 5u);
  std::vector<uint32_t> ids;
  for (const auto& e : events_after(4)) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<uint32_t>{0x40000010, 0x4000000E, 0x40000011, 0x4000000F}));
  EXPECT_EQ(events_[0].texts, (std::vector<std::string>{"TessavoISDN", "0301234"}));
  EXPECT_EQ(events_[1].texts[0], "127.0.0.1");

  // Logged on again, the line has ended by itself when the connection is reset: not an error.
  ASSERT_EQ(login(c.get()), S_OK);
  line.hang_up_error = kRasNoConnection;
  HRESULT reset = E_FAIL;
  std::thread resetting([&] { reset = c->Reset(); });
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  clock_.Advance(2500);
  resetting.join();
  EXPECT_EQ(reset, S_OK);
  // Another failure of the hang-up is the reset's error.
  ASSERT_EQ(login(c.get()), S_OK);
  line.hang_up_error = 5;
  std::thread failing([&] { reset = c->Reset(); });
  ASSERT_TRUE(clock_.WaitForWaiters(1));
  clock_.Advance(2500);
  failing.join();
  EXPECT_EQ(reset, E_FAIL);
  auto events = events_after(10);
  ASSERT_EQ(events.size(), 10u);
  EXPECT_EQ(events[6].id, 0x40000011u);  // the line that had ended is reported hung up
  EXPECT_EQ(events.back().id, 0xC0000012u);
  EXPECT_EQ(events.back().texts, std::vector<std::string>{"the line failed"});
}

TEST_F(ConnectionsTest, LogoffAllAndTheEnumeration) {
  peers::LoginPeer peer;
  auto a = connection(descriptor(peer));
  ConnectionDescriptor other = descriptor(peer);
  other.dwID = other.dwLoginID = 7;
  auto b = connection(other);
  ASSERT_EQ(login(a.get()), S_OK);
  ASSERT_EQ(login(a.get()), S_FALSE);
  ComPtr<IEnumConnection> all;
  ASSERT_EQ(manager_->EnumConnections(all.put()), S_OK);
  IUnknown* items[4] = {};
  ULONG fetched = 0;
  EXPECT_EQ(all->Next(4, items, &fetched), S_OK);
  EXPECT_EQ(fetched, 2u);
  for (ULONG i = 0; i < fetched; ++i) items[i]->Release();
  int32_t options = 0;
  EXPECT_EQ(manager_->LogoffAll(1, &options), S_OK);
  ConnectionState state{};
  ASSERT_EQ(a->GetState(&state), S_OK);
  EXPECT_EQ(state.dwLogins, 0u);
  EXPECT_EQ(manager_->LogoffAll(99, &options), S_FALSE);
}

}  // namespace
