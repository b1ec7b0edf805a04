// Dial-up links through a stand-in pppd (tests/peers/pppd-standin) that plays pppd's answers from
// the "peers file" of the entry: the link up with and without a remote address, a busy line, a
// line that drops before or after the link is up, a missing peers file.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <fstream>
#include <sstream>
#include <thread>

#include "peers/login_peer.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "signon/connections.h"
#include "signon/login_protocol.h"
#include "ui/resources.h"

namespace {

using namespace signon;
using platform::com::ComPtr;
namespace reg = platform::registry;

class DialUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = platform::make_temp_dir("signon-ppp");
    ::setenv("PPPD_STANDIN_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("PPPD_STANDIN_DIR");
    platform::remove_tree(dir_);
  }
  void peers_file(const std::string& entry, const std::string& answer) {
    std::ofstream(dir_ + "/" + entry) << answer << "\n";
  }
  std::string calls() const {
    std::ifstream in(dir_ + "/calls");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::unique_ptr<Dialer> dialer(const char* program = PPPD_STANDIN_PATH) {
    return MakePppDialer({.program = program});
  }
  // Whether `done` becomes true while the stand-in runs (bounded, real time).
  static bool eventually(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::yield();
    }
    return true;
  }

  std::string dir_;
};

// Each answer of pppd: the address the dial gives, or the dial-up error and its text.
TEST_F(DialUpTest, DialGivesTheRemoteAddressOrPppdsError) {
  struct Case {
    const char* answer;  // the peers file's line; null: no peers file
    const char* number;
    uint32_t address;  // when the link comes up
    uint32_t error;    // else the dial-up error
    const char* detail;
  };
  const Case cases[] = {
      {"up 192.168.7.1", "0301234", 0xC0A80701, 0, nullptr},
      {"up-noremote", "0301234", 0, 0, nullptr},
      {"busy", "0301234", 0, 8, "Connect script failed"},
      {"drop", "0301234", 0, 16, "Connection terminated."},
      {nullptr, "0301234", 0, 2, nullptr},
      {"up 192.168.7.1", "030;ATZ", 0, kRasBadNumber, "030;ATZ"},
      {"ended", "0301234", 0, kRasNoConnection, "Connection terminated."},  // exit 0 before the link
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.answer ? k.answer : "no peers file");
    std::remove((dir_ + "/TessavoISDN").c_str());
    if (k.answer) peers_file("TessavoISDN", k.answer);
    auto d = dialer();
    if (!k.error) {
      EXPECT_EQ(d->Dial("TessavoISDN", k.number), k.address);
      EXPECT_TRUE(d->IsConnected());
      EXPECT_NO_THROW(d->HangUp());
      EXPECT_FALSE(d->IsConnected());
      continue;
    }
    try {
      d->Dial("TessavoISDN", k.number);
      ADD_FAILURE() << "dialled";
    } catch (const RasError& e) {
      EXPECT_EQ(e.code(), k.error);
      std::string text = RasErrorText(k.error);
      if (k.detail) text += std::string(" (") + k.detail + ")";
      if (k.error == 2) EXPECT_EQ(std::string(e.what()).rfind(text, 0), 0u) << e.what();
      else EXPECT_EQ(e.what(), text);
    }
    EXPECT_FALSE(d->IsConnected());
    EXPECT_THROW(d->HangUp(), RasError);
  }
  // The number reaches pppd's environment for the chat script; a number no line dials never
  // reaches pppd.
  const std::string log = calls();
  EXPECT_NE(log.find("call TessavoISDN nodetach number=0301234\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("ATZ"), std::string::npos) << log;
}

// Every exit status pppd documents (1-19) is the dial-up error of that code, with pppd's last line.
TEST_F(DialUpTest, EachExitStatusOfPppdIsItsOwnError) {
  auto d = dialer();
  for (uint32_t status = 1; status <= 19; ++status) {
    SCOPED_TRACE(status);
    peers_file("Tessavo", "exit " + std::to_string(status));
    try {
      d->Dial("Tessavo", "0301234");
      ADD_FAILURE() << "dialled";
    } catch (const RasError& e) {
      EXPECT_EQ(e.code(), status);
      EXPECT_EQ(e.what(), RasErrorText(status) + " (pppd ends with status " + std::to_string(status) + ")");
    }
  }
  // Each code has a text of its own, in each language.
  for (const auto lang : {platform::ui::Lang::En, platform::ui::Lang::De, platform::ui::Lang::Fr}) {
    platform::ui::set_language(lang);
    std::set<std::string> texts;
    for (uint32_t code = 1; code <= 19; ++code) texts.insert(RasErrorText(code));
    for (uint32_t code : {kRasNoConnection, kRasNoDialUp, kRasDialTimedOut, kRasBadNumber, kRasCancelled})
      texts.insert(RasErrorText(code));
    EXPECT_EQ(texts.size(), 24u);
    EXPECT_EQ(texts.count("unspecified error"), 0u);
  }
  platform::ui::set_language(std::nullopt);
}

// A number dials only digits, the tone keys, '+', pauses, waits and separators, and at most 64 of
// them: any other character is refused before pppd starts (it would reach the chat script).
TEST_F(DialUpTest, EachCharacterALineCannotDialIsRefusedBeforePppdStarts) {
  peers_file("TessavoISDN", "up 192.168.7.1");
  auto d = dialer();
  for (const char c : std::string(";&|`$'\"\\<>!?/{}[]~^%=:.\t\r\nAaZzxX\x01\x7f\xc3")) {
    const std::string number = std::string("030") + c + "1234";
    SCOPED_TRACE(::testing::PrintToString(number));
    try {
      d->Dial("TessavoISDN", number);
      ADD_FAILURE() << "dialled";
      d->HangUp();
    } catch (const RasError& e) {
      EXPECT_EQ(e.code(), kRasBadNumber);
    }
  }
  EXPECT_EQ(calls(), "") << "pppd started for a refused number";
  const std::string allowed = "0123456789*#+,-() WwPpTt";
  EXPECT_EQ(d->Dial("TessavoISDN", allowed), 0xC0A80701u);
  d->HangUp();
  EXPECT_NO_THROW({
    d->Dial("TessavoISDN", std::string(64, '1'));
    d->HangUp();
  });
  EXPECT_THROW(d->Dial("TessavoISDN", std::string(65, '1')), RasError);
  EXPECT_EQ(calls(), "call TessavoISDN nodetach number=" + allowed + "\nhang up\ncall TessavoISDN nodetach number=" +
                         std::string(64, '1') + "\nhang up\n");
}

// Hanging up ends pppd; a line that dropped by itself is "already terminated" (668); a program
// that is not there fails the dial at once.
TEST_F(DialUpTest, HangUpEndsPppdAndADroppedLineIsAlreadyTerminated) {
  peers_file("Tessavo", "up 10.1.2.3");
  auto d = dialer();
  ASSERT_EQ(d->Dial("Tessavo", ""), 0x0A010203u);
  d->HangUp();
  EXPECT_NE(calls().find("hang up\n"), std::string::npos);
  try {
    d->HangUp();
    ADD_FAILURE() << "hung up twice";
  } catch (const RasError& e) {
    EXPECT_EQ(e.code(), kRasNoConnection);
  }

  peers_file("Tessavo", "drop-after-up 10.1.2.3");
  ASSERT_EQ(d->Dial("Tessavo", ""), 0x0A010203u);
  EXPECT_TRUE(eventually([&] { return !d->IsConnected(); }));
  try {
    d->HangUp();
    ADD_FAILURE() << "a dropped line hung up";
  } catch (const RasError& e) {
    EXPECT_EQ(e.code(), kRasNoConnection);
  }

  auto missing = dialer("/nonexistent/pppd");
  try {
    missing->Dial("Tessavo", "");
    ADD_FAILURE() << "dialled without pppd";
  } catch (const RasError& e) {
    EXPECT_EQ(e.code(), kRasNoDialUp);
  }
}

// The whole road: the connection manager dials through the stand-in, logs on to the address
// pppd gave, keeps the logon alive over the line and hangs it up after the last logout; the
// events name the entry and the number. A busy line fails the logon with its dial-up error.
TEST_F(DialUpTest, ALogonDialsKeepsAliveAndHangsUp) {
  reg::set_store(reg::make_memory_store());
  VirtualAliveClock clock;
  std::mutex mutex;
  std::vector<std::pair<uint32_t, std::vector<std::string>>> events;
  ManagerOptions o;
  o.clock = &clock;
  o.user_name = [] { return std::string("tester"); };
  o.events = [&](uint32_t, uint32_t id, const std::vector<std::string>& texts) {
    std::lock_guard guard(mutex);
    events.emplace_back(id, texts);
  };
  o.dialer = [] { return dialer(); };
  ComPtr<IConnectionManager3> manager;
  ASSERT_EQ(CreateConnectionManager(o, IConnectionManager3::iid, manager.put_void()), S_OK);
  {
    peers::LoginPeer peer({.address = 0x0A000001, .alive_count = 2});  // the system names another address
    peers_file("TessavoISDN", "up 127.0.0.1");
    ConnectionDescriptor d{};
    d.dwConnectionType = 3;
    d.dwFlags = 1;
    d.dwReleaseMajor = 6;
    d.dwReleaseMinor = 2;
    d.dwID = d.dwLoginID = 1;
    d.dwPort = peer.port();
    std::copy_n(u"0301234", 8, d.szCallNumber);
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(manager->GetConnection3(&d, unknown.put()), S_OK);
    auto c = unknown.as<IConnection4>();
    LoginCredentials credentials{u"", u"Admin"};
    ASSERT_EQ(c->Login2(&credentials), S_OK);
    ConnectionDetails details{};
    ASSERT_EQ(c->GetConnectionInfo(&details), S_OK);
    EXPECT_EQ(details.dwIpAddress, 0x7F000001u);  // the line's remote address

    // Two alive exchanges over the line, on the dial-up period.
    ASSERT_TRUE(clock.WaitForWaiters(1));
    EXPECT_EQ(clock.waits(), std::vector<int>{20000});
    ConnectionState state{};
    for (uint32_t n = 1; n <= 2; ++n) {
      clock.Advance(20000);
      EXPECT_TRUE(eventually([&] {
        clock.Advance(250);
        return c->GetState(&state) == S_OK && state.dwAliveCount == n;
      }));
    }
    EXPECT_TRUE(state.bLoggedIn);

    int32_t options = 0;
    HRESULT last = E_FAIL;
    std::thread ending([&] { last = c->Logout(&options); });
    EXPECT_TRUE(eventually([&] {
      const auto w = clock.waits();
      return !w.empty() && w.back() == 2500;
    }));
    clock.Advance(2500);
    ending.join();
    EXPECT_EQ(last, S_OK);
    const auto m = peer.messages_after(4);
    ASSERT_EQ(m.size(), 4u);  // login, two alive messages, logout
    EXPECT_EQ(m[1].type, 4u);
    EXPECT_EQ(m[3].type, 5u);
    EXPECT_EQ(calls(), "call TessavoISDN nodetach number=0301234\nhang up\n");
    std::lock_guard guard(mutex);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front(), (std::pair<uint32_t, std::vector<std::string>>{0x40000010, {"TessavoISDN", "0301234"}}));
    EXPECT_EQ(events[1].first, 0x4000000Eu);
    EXPECT_EQ(events[1].second[0], "127.0.0.1");
    bool hung_up = false;
    for (const auto& e : events) hung_up = hung_up || (e.first == 0x40000011u && e.second[1] == "0301234");
    EXPECT_TRUE(hung_up);
    events.clear();
  }
  {
    peers_file("Tessavo", "busy");
    ConnectionDescriptor d{};
    d.dwConnectionType = 4;
    d.dwReleaseMajor = 6;
    d.dwReleaseMinor = 2;
    d.dwID = d.dwLoginID = 1;
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(manager->GetConnection3(&d, unknown.put()), S_OK);
    auto c = unknown.as<IConnection4>();
    LoginCredentials credentials{u"", u"Admin"};
    EXPECT_EQ(c->Login2(&credentials), E_FAIL);
    std::lock_guard guard(mutex);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, 0xC0000012u);  // a dial-up error
    EXPECT_EQ(events[0].second, std::vector<std::string>{RasErrorText(8) + " (Connect script failed)"});
  }
  manager = nullptr;
  EXPECT_EQ(LiveConnectionCount(), 0u);
  reg::set_store(nullptr);
}

// A line whose server names no remote address leaves the connection without a system to log on
// to: the logon fails with the socket layer's text for that address, in the user's language, and
// nothing is sent (Linux would deliver it to this machine); the line goes with the connection.
TEST_F(DialUpTest, ALineWithoutARemoteAddressFailsTheLogonAndSendsNothing) {
  reg::set_store(reg::make_memory_store());
  platform::ui::set_language(platform::ui::Lang::De);
  std::vector<std::pair<uint32_t, std::vector<std::string>>> events;
  ManagerOptions o;
  o.user_name = [] { return std::string("tester"); };
  o.events = [&](uint32_t, uint32_t id, const std::vector<std::string>& texts) { events.emplace_back(id, texts); };
  o.dialer = [] { return dialer(); };
  ComPtr<IConnectionManager3> manager;
  ASSERT_EQ(CreateConnectionManager(o, IConnectionManager3::iid, manager.put_void()), S_OK);
  {
    peers::LoginPeer peer;  // on this machine, where a logon sent to 0.0.0.0 arrives
    peers_file("TessavoISDN", "up-noremote");
    ConnectionDescriptor d{};
    d.dwConnectionType = 2;
    d.dwReleaseMajor = 6;
    d.dwReleaseMinor = 2;
    d.dwID = d.dwLoginID = 1;
    d.dwPort = peer.port();
    std::copy_n(u"0301234", 8, d.szCallNumber);
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(manager->GetConnection3(&d, unknown.put()), S_OK);
    auto c = unknown.as<IConnection4>();
    LoginCredentials credentials{u"", u"Admin"};
    EXPECT_EQ(c->Login2(&credentials), E_FAIL);
    ComPtr<platform::com::IErrorInfo> info;
    ASSERT_EQ(platform::com::GetErrorInfo(0, info.put()), S_OK);
    std::u16string text;
    info->GetDescription(&text);
    EXPECT_EQ(platform::com::utf16_to_utf8(text), "Die Gegenadresse ist keine gültige Adresse (etwa ADDR_ANY).");
    EXPECT_EQ(peer.connections(), 0);
    ConnectionState state{};
    ASSERT_EQ(c->GetState(&state), S_OK);
    EXPECT_FALSE(state.bLoggedIn);
    bool reported = false;
    for (const auto& e : events) reported = reported || (e.first == 0xC0000013u && e.second.at(0) == platform::com::utf16_to_utf8(text));
    EXPECT_TRUE(reported) << "a socket error event with the text";
  }
  EXPECT_EQ(calls(), "call TessavoISDN nodetach number=0301234\nhang up\n");
  manager = nullptr;
  platform::ui::set_language(std::nullopt);
  reg::set_store(nullptr);
}

}  // namespace
