// What a user or a telephone system meets of a connection: the password answer's length, which
// system releases get alive messages, the address the details carry, the text of a reset and
// the logon a version-1 descriptor finds.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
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

// A dial-up link that "dials" to the login peer's address.
class LoopbackDialer final : public Dialer {
 public:
  uint32_t Dial(const std::string&, const std::string&) override {
    up_ = true;
    return 0x7F000001;
  }
  bool IsConnected() override { return up_; }
  void HangUp() override { up_ = false; }

 private:
  bool up_ = false;
};

class ConnectionBehaviours : public ::testing::Test {
 protected:
  void SetUp() override {
    reg::set_store(reg::make_memory_store());
    ManagerOptions o;
    o.clock = &clock_;
    o.user_name = [] { return std::string("tester"); };
    o.events = [this](uint32_t, uint32_t id, const std::vector<std::string>& texts) {
      std::lock_guard guard(mutex_);
      events_.emplace_back(id, texts);
    };
    o.dialer = []() -> std::unique_ptr<Dialer> { return std::make_unique<LoopbackDialer>(); };
    ASSERT_EQ(CreateConnectionManager(o, IConnectionManager3::iid, manager_.put_void()), S_OK);
  }
  void TearDown() override {
    manager_ = nullptr;
    EXPECT_EQ(LiveConnectionCount(), 0u);
    reg::set_store(nullptr);
  }
  static ConnectionDescriptor descriptor(uint16_t port, uint32_t id = 1) {
    ConnectionDescriptor d{};
    d.dwConnectionType = 1;
    d.dwIpAddress = 0x7F000001;
    d.dwReleaseMajor = 6;
    d.dwReleaseMinor = 2;
    d.dwID = d.dwLoginID = id;
    d.dwOptions = 3;
    d.dwPort = port;
    return d;
  }
  ComPtr<IConnection4> connection(ConnectionDescriptor d) {
    ComPtr<IUnknown> c;
    EXPECT_EQ(manager_->GetConnection3(&d, c.put()), S_OK);
    return c.as<IConnection4>();
  }
  static HRESULT login(IConnection4* c, const char16_t* password = u"") {
    LoginCredentials credentials{password, u"Admin"};
    return c->Login2(&credentials);
  }
  static void logout(IConnection4* c) {
    int32_t options = 0;
    while (c->Logout(&options) == S_FALSE) {
    }
  }
  // The last logout of a dial-up connection, which pauses on the virtual clock before hanging up.
  void logout_dialled(IConnection4* c) {
    std::thread ending([c] { logout(c); });
    EXPECT_TRUE(clock_.WaitForWaiters(1));
    clock_.Advance(2500);
    ending.join();
  }
  static std::string error_text() {
    ComPtr<platform::com::IErrorInfo> info;
    if (platform::com::GetErrorInfo(0, info.put()) != S_OK || !info) return {};
    std::u16string d;
    info->GetDescription(&d);
    return platform::com::utf16_to_utf8(d);
  }

  VirtualAliveClock clock_;
  ComPtr<IConnectionManager3> manager_;
  std::mutex mutex_;
  std::vector<std::pair<uint32_t, std::vector<std::string>>> events_;
};

// The system checks the password message by its fixed length: a response of other than 32
// characters is refused, so a logon with a password succeeds only with exactly that many.
TEST_F(ConnectionBehaviours, PasswordAnswerIsExactlyThirtyTwoCharacters) {
  for (const char* password : {"S3cr3t!", "", "$1$plumoa$0123456789abcdefghijkl"}) {
    SCOPED_TRACE(password);
    peers::LoginPeer peer({.password = password});
    auto c = connection(descriptor(peer.port()));
    std::u16string wide(password, password + std::strlen(password));
    ASSERT_EQ(login(c.get(), wide.c_str()), S_OK) << error_text();
    const auto m = peer.messages_after(2);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[1].type, 3u);
    EXPECT_EQ(m[1].bytes.size(), 40u);
    logout(c.get());
  }
}

// Alive messages only for releases that know them, read through the login count of a logon
// without an alive thread: an alive exchange and S_OK where the release allows it, else 1 and
// S_FALSE without a message.
TEST_F(ConnectionBehaviours, AliveMessagesFollowTheSystemRelease) {
  struct Case {
    uint32_t release_word;  // major, minor, build as two BCD digits
    bool alive;
  };
  const Case cases[] = {
      {0x1999, false}, {0x2000, false}, {0x2099, false}, {0x2105, false}, {0x2106, true}, {0x2199, true},
      {0x2200, true},  {0x2900, true},  {0x3009, false}, {0x3010, true},  {0x3100, true}, {0x4000, true},
      {0x0000, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "release word 0x" << k.release_word);
    peers::LoginPeer peer({.release_word = k.release_word, .alive_count = 3});
    auto c = connection(descriptor(peer.port()));
    ASSERT_EQ(login(c.get()), S_OK);
    // An alive exchange waits a quarter second on the stop event once it is connected: the clock
    // moves on until the answer is there.
    int32_t count = 0;
    std::atomic<bool> done{false};
    HRESULT hr = E_FAIL;
    std::thread asking([&] {
      hr = c->GetSessionCount(&count);
      done = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < until) {
      clock_.Advance(250);
      std::this_thread::yield();
    }
    asking.join();
    if (k.alive) {
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(count, 3);
      EXPECT_EQ(peer.messages_after(2).back().type, 4u);
    } else {
      EXPECT_EQ(hr, S_FALSE);
      EXPECT_EQ(count, 1);
      EXPECT_EQ(peer.messages().size(), 1u);
    }
    logout(c.get());
  }
}

// A successex with status 1 and protocol 0 only records the protocol: the details carry the
// address the connection went to (the descriptor's, or the one dialled), not the 0 of the answer.
TEST_F(ConnectionBehaviours, DetailsCarryTheAddressConnectedToWhenTheAnswerNamesNone) {
  for (uint32_t type : {1u, 3u}) {
    SCOPED_TRACE(type);
    peers::LoginPeer peer({.status = 1, .address = 0});
    ConnectionDescriptor d = descriptor(peer.port());
    d.dwConnectionType = type;
    d.dwIpAddress = type == 1 ? 0x7F000001 : 0;
    std::copy_n(u"0301234", 8, d.szCallNumber);
    auto c = connection(d);
    ASSERT_EQ(login(c.get()), S_OK) << error_text();
    ConnectionDetails details{};
    ASSERT_EQ(c->GetConnectionInfo(&details), S_OK);
    EXPECT_EQ(details.dwIpAddress, 0x7F000001u);
    EXPECT_EQ(details.dwReleaseMajor, 6u);
    if (type == 1) logout(c.get());
    else logout_dialled(c.get());
  }
}

// A system that resets the connection during the login: the caller and the event log get the
// socket's own text, as a socket error.
TEST_F(ConnectionBehaviours, AResetDuringTheLoginReportsTheSocketsText) {
  peers::LoginPeer peer({.reset = true});
  auto c = connection(descriptor(peer.port()));
  EXPECT_EQ(login(c.get()), E_FAIL);
  const std::string text = SocketErrorText(10054);
  EXPECT_EQ(error_text(), text);
  {
    // The event lock is not held into the connection's calls: a logon holds the connection's
    // lock while it tells its events.
    std::lock_guard guard(mutex_);
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].first, 0xC0000013u);  // a socket error
    EXPECT_EQ(events_[0].second, std::vector<std::string>{text});
  }
  ConnectionState state{};
  ASSERT_EQ(c->GetState(&state), S_OK);
  EXPECT_EQ(state.dwLogins, 0u);
}

// A version-1 descriptor has no login id: its `dwID` stands for it, so it finds the logon a
// later descriptor made with the same id (and port 0), and not one of another login id.
TEST_F(ConnectionBehaviours, VersionOneDescriptorFindsItsLogonByItsId) {
  ConnectionDescriptor full = descriptor(0, 5);
  auto made = connection(full);
  ConnectionDescriptor other = descriptor(0, 5);
  other.dwLoginID = 6;
  auto another = connection(other);
  ASSERT_NE(made.get(), another.get());

  ConnectionDescriptor v1 = descriptor(0, 5);
  v1.dwLoginID = 0;  // beyond a version-1 record: not read
  ComPtr<IUnknown> found;
  ASSERT_EQ(manager_->GetConnection(&v1, found.put()), S_OK);
  EXPECT_EQ(found.as<IConnection4>().get(), made.get());
  // A new one made from version 1 takes the id as its login id.
  v1.dwID = 9;
  ComPtr<IUnknown> fresh;
  ASSERT_EQ(manager_->GetConnection(&v1, fresh.put()), S_OK);
  ConnectionDescriptor again = descriptor(0, 9);
  EXPECT_EQ(connection(again).get(), fresh.as<IConnection4>().get());
}

}  // namespace
