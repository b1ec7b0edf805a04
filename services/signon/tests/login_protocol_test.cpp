// The login protocol against the login peer on 127.0.0.1: both protocols, password requests,
// every answer the system can give, the alive and logout messages, the login port, and no
// password in any trace.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <tuple>

#include "peers/login_peer.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "platform/trace.h"
#include "signon/login_protocol.h"
#include "ui/resources.h"

namespace {

using namespace signon;
namespace reg = platform::registry;

// Reads the big-endian 32-bit word at a byte offset of a captured message: the bytes 62 00 00 03
// come back as 0x62000003. The copy goes through memcpy because the offset need not be aligned for
// a uint32_t. Nothing checks the range, so offset + 4 must not exceed bytes.size().
uint32_t word_at(const std::vector<uint8_t>& bytes, size_t offset) {
  uint32_t net = 0;
  std::memcpy(&net, bytes.data() + offset, 4);
  return ntohl(net);
}

// Fixture for the exchange functions. They get their surroundings through env_, whose callbacks
// write into the fixture's fields, so a test runs an exchange and then reads events_ and waits_ to
// see what it reported and how long it asked to wait.
class LoginTest : public ::testing::Test {
 protected:
  // The empty in-memory store keeps this machine's registry out of the tests, so a login port
  // configured there cannot change a result. The user name has 25 characters on purpose: the
  // protocol 1 test needs one too long for its field.
  void SetUp() override {
    reg::set_store(reg::make_memory_store());
    env_.user_name = [] { return std::string("erika.mustermann.longname"); };
    env_.report = [this](uint32_t event, const std::vector<std::string>& texts) {
      events_.push_back({event, texts});
    };
    // Records the requested time and returns at once, so retries cost no real time. The return
    // value is the stop signal: with stop_ true, the exchange is told to end.
    env_.wait_stop = [this](int ms) {
      waits_.push_back(ms);
      return stop_;
    };
  }
  // The store is process-wide, so it is taken out again before another fixture runs.
  void TearDown() override { reg::set_store(nullptr); }

  LoginState state(const peers::LoginPeer& peer, uint32_t flags = 0) {
    LoginState s;
    s.descriptor.dwConnectionType = 1;
    s.descriptor.dwFlags = flags;
    s.descriptor.dwIpAddress = 0x7F000001;
    s.descriptor.dwReleaseMajor = 6;
    s.descriptor.dwReleaseMinor = 2;
    s.descriptor.dwID = 11;
    s.descriptor.dwLoginID = 22;
    s.descriptor.dwOptions = 3;
    s.descriptor.dwPort = peer.port();
    s.start_tick = 0x01020304;
    return s;
  }

  LoginEnvironment env_;
  std::vector<std::pair<uint32_t, std::vector<std::string>>> events_;
  // The milliseconds of each wait_stop call, in call order.
  std::vector<int> waits_;
  // What wait_stop answers; a test sets it to true to play a stop request.
  bool stop_ = false;
};

// The plain login: a type 1 message, the peer's password request, and a type 3 message with the
// response. The details and the protocol end up in the LoginState that was passed in.
TEST_F(LoginTest, ProtocolZeroWithAPasswordRequest) {
  peers::LoginPeer peer({.password = "S3cr3t!"});
  LoginState s = state(peer);
  LoginExchange(s, "Admin", "S3cr3t!", env_);
  EXPECT_EQ(s.protocol, 0);
  EXPECT_EQ(s.details.dwSessionWord, 0x1234u);
  EXPECT_EQ(s.details.dwReleaseMajor, 6u);
  EXPECT_EQ(s.details.dwReleaseMinor, 2u);
  EXPECT_EQ(s.details.dwReleaseBuild, 15u);
  EXPECT_EQ(s.user_id, 0x01020304u);
  EXPECT_TRUE(s.password.empty());  // not asked to remember it
  auto m = peer.messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].type, 1u);
  // Word 2 goes out as the bytes 62 00 00 03: release 6.2 and the options 3.
  EXPECT_EQ(std::vector<uint8_t>(m[0].bytes.begin() + 8, m[0].bytes.end()), (std::vector<uint8_t>{0x62, 0, 0, 3}));
  // Word 1 carries dwID under protocol 0; under protocol 1 the loginex carries dwLoginID there.
  EXPECT_EQ(word_at(m[0].bytes, 4), 11u);
  EXPECT_EQ(m[1].type, 3u);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].first, EVTID_SYSTEM_LOGIN);
  // The texts are the system's address, the id sent, and word 2 of the login message in hex:
  // release 6.2 gives the top byte 0x62, the options 3 the lowest byte.
  EXPECT_EQ(events_[0].second, (std::vector<std::string>{"127.0.0.1", "11", "0x62000003"}));

  // A wrong password is rejected by the peer.
  LoginState wrong = state(peer);
  // A fresh state against the same peer, so nothing from the successful login carries over.
  try {
    LoginExchange(wrong, "Admin", "guess", env_);
    ADD_FAILURE();
  } catch (const LoginError& e) {
    EXPECT_STREQ(e.what(), "Login request rejected by system.");
  }
}

// The system answers the first login by asking for protocol 1, so the messages are type 1, then 9
// (loginex), then 3 (password response). The caller gives the password in UTF-8 (c3 a4), while the
// peer expects the single byte e4; the login succeeds only if the text is converted before the
// response is computed.
TEST_F(LoginTest, ASystemAskingForProtocolOneGetsALoginexOnTheSameConnection) {
  peers::LoginPeer peer({.password = "p\xe4ss", .wanted_protocol = 1});
  LoginState s = state(peer, 2);
  LoginExchange(s, "Service-Technician", "p\xc3\xa4ss", env_);
  EXPECT_EQ(s.protocol, 1);
  EXPECT_EQ(peer.connections(), 1);
  auto m = peer.messages();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[1].type, 9u);
  EXPECT_EQ(word_at(m[1].bytes, 4), 22u);  // the second login id
  EXPECT_EQ(word_at(m[1].bytes, 12), 1u);
  uint32_t tick = 0;
  // Copied without ntohl, unlike word_at: this field travels in host byte order, and converting it
  // would turn 0x01020304 into 0x04030201 on a little-endian machine.
  std::memcpy(&tick, m[1].bytes.data() + 20, 4);
  EXPECT_EQ(tick, 0x01020304u);  // the PC's own order
  // The login name is cut to 8 bytes and padded with zeros to 12, so "Service-Technician" arrives
  // as "Service-". The explicit length keeps the zeros in the expected string, which would
  // otherwise end at the first one.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m[1].bytes.data() + 24), 12),
            std::string("Service-\0\0\0\0", 12));
  // The PC user's name follows in 20 bytes: the first 16 characters, then four zeros.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m[1].bytes.data() + 36), 20),
            std::string("erika.mustermann\0\0\0\0", 20));
  EXPECT_EQ(m[2].type, 3u);
  EXPECT_EQ(s.password, "p\xe4ss");  // remembered (flag bit 1), in the system's code page

  // Logout under protocol 1 is a logoutex with the options; no answer is read.
  LogoutExchange(s, 3, env_);
  // Since the logout waits for no answer, its return does not show that the peer has read the
  // message yet; hence messages_after(4) and not messages().
  m = peer.messages_after(4);
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[3].type, 10u);
  EXPECT_EQ(word_at(m[3].bytes, 8), 3u);
  EXPECT_EQ(events_.back().first, EVTID_SYSTEM_LOGOUT);
}

TEST_F(LoginTest, EveryAnswerOfTheSystemHasItsText) {
  struct Case {
    peers::LoginPeerConfig config;
    std::string text;
  };
  // The refusals differ by status: -2 and -3 have a reason of their own, and -9 without extended
  // information falls back to "unspecified reason". The last three rows are no proper refusals: an
  // unknown message type, a connection closed without an answer, and an answer that breaks off.
  const Case cases[] = {
      {{.status = -1}, "Login request rejected by system."},
      {{.status = -2},
       "Login request rejected by system.  Reason: System release doesn't match  client release (62XX)."},
      {{.status = -3}, "Login request rejected by system (another application is already logged in)."},
      {{.status = -9, .extended = false}, "Login request rejected by system (unspecified reason)."},
      {{.raw_type = 42}, "Login rejected by system (the system talks wild)."},
      {{.close_at_once = true}, "The connection has been gracefully closed."},
      {{.short_answer = true}, "The connection has been closed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    peers::LoginPeer peer(c.config);
    LoginState s = state(peer);
    try {
      LoginExchange(s, "Admin", "", env_);
      ADD_FAILURE() << "logged in";
    } catch (const LoginError& e) {
      EXPECT_EQ(e.what(), c.text);
    }
    // A failed login reports no event through env_.report; the caller learns of it from the
    // exception alone.
    EXPECT_TRUE(events_.empty());
  }
  // The same answers in the user's language.
  const std::tuple<platform::ui::Lang, peers::LoginPeerConfig, std::string> translated[] = {
      {platform::ui::Lang::De, {.status = -1}, "Die TK-Anlage hat die Anmeldung abgelehnt."},
      {platform::ui::Lang::De, {.status = -2},
       "Die TK-Anlage hat die Anmeldung abgelehnt. Grund: Das Release der TK-Anlage passt nicht zum Release des "
       "Programms (62XX)."},
      {platform::ui::Lang::De, {.close_at_once = true}, "Die Gegenseite hat die Verbindung geschlossen."},
      {platform::ui::Lang::Fr, {.status = -3}, "Le système a refusé la connexion (une autre application est déjà connectée)."},
      {platform::ui::Lang::Fr, {.short_answer = true}, "La connexion a été interrompue."},
  };
  for (const auto& [lang, config, text] : translated) {
    SCOPED_TRACE(text);
    // The language is process-wide and the texts are looked up in it, so it is set before the
    // exchange and put back with std::nullopt after the last check.
    platform::ui::set_language(lang);
    peers::LoginPeer peer(config);
    LoginState s = state(peer);
    try {
      LoginExchange(s, "Admin", "", env_);
      ADD_FAILURE() << "logged in";
    } catch (const LoginError& e) {
      EXPECT_EQ(e.what(), text);
    }
  }
  platform::ui::set_language(platform::ui::Lang::De);
  EXPECT_EQ(SocketErrorText(10061), "Der Verbindungsversuch wurde abgewiesen.");
  EXPECT_EQ(SocketErrorText(10035), "Socketfehler 10035\n");
  platform::ui::set_language(std::nullopt);
  // A type the connection manager does not carry is refused before anything is sent.
  {
    LoginState s;
    s.descriptor.dwConnectionType = 3;
    try {
      LoginExchange(s, "Admin", "", env_);
      ADD_FAILURE();
    } catch (const LoginError& e) {
      EXPECT_STREQ(e.what(), "unsupported connection interface");
    }
  }
  // Nobody listening: the socket layer's text.
  uint16_t closed_port;
  {
    peers::LoginPeer gone;
    // The peer lives just long enough to name a port. It is gone at the end of the block, so the
    // connect below is refused.
    closed_port = gone.port();
  }
  LoginState s;
  s.descriptor.dwConnectionType = 1;
  s.descriptor.dwIpAddress = 0x7F000001;
  s.descriptor.dwPort = closed_port;
  try {
    LoginExchange(s, "Admin", "", env_);
    // A failed connect leaves LoginExchange as a SocketError with its code. AliveExchange differs:
    // it retries and ends with a LoginError.
    ADD_FAILURE();
  } catch (const SocketError& e) {
    EXPECT_EQ(e.code(), 10061);
    EXPECT_STREQ(e.what(), "The attempt to connect was forcefully rejected.");
  }
}

// A system asking for a login protocol this side does not speak is refused at once, whether it
// asks in a success or in a successex; the protocols it knows are taken.
TEST_F(LoginTest, AskedForAnUnknownLoginProtocolTheLoginFails) {
  struct Case {
    int wanted;
    bool ok;
  };
  for (const Case c : {Case{2, false}, Case{3, false}, Case{1, true}}) {
    SCOPED_TRACE(c.wanted);
    peers::LoginPeer peer({.wanted_protocol = c.wanted});
    LoginState s = state(peer);
    try {
      LoginExchange(s, "Admin", "", env_);
      EXPECT_TRUE(c.ok);
      EXPECT_EQ(s.protocol, c.wanted);
    } catch (const LoginError& e) {
      EXPECT_FALSE(c.ok);
      EXPECT_STREQ(e.what(), "Unsupported login protocol.");
      // The refusal comes on the answer to the first login, so the peer has seen that one message
      // and no loginex.
      EXPECT_EQ(peer.messages().size(), 1u);  // no second login in a protocol nobody agreed on
    }
  }
  // The same asked for in a successex, and the text in German.
  platform::ui::set_language(platform::ui::Lang::De);
  // With status 1 the wanted protocol comes in the peer's address value, here 2, instead of
  // wanted_protocol.
  peers::LoginPeer peer({.status = 1, .address = 2});
  LoginState s = state(peer);
  try {
    LoginExchange(s, "Admin", "", env_);
    ADD_FAILURE() << "logged in";
  } catch (const LoginError& e) {
    EXPECT_STREQ(e.what(), "Das Anmeldeprotokoll wird nicht unterstützt.");
  }
  platform::ui::set_language(std::nullopt);
}

// The socket layer's failures: each POSIX error as the code of the system's socket layer, and
// each code with its own text; a code without one is named by its number.
TEST_F(LoginTest, SocketErrorsHaveTheirCodesAndTexts) {
  // The first twelve codes have a text of their own. The last four show the fallback, which names
  // the number and ends in a line feed that callers get as part of the text.
  const std::pair<int, const char*> texts[] = {
      {10050, "The network subsystem has failed."},
      {10049, "The remote address is not a valid address (such as ADDR_ANY)."},
      {10047, "Addresses in the specified family cannot be used with this socket."},
      {10061, "The attempt to connect was forcefully rejected."},
      {10051, "The network cannot be reached from this host at this time."},
      {10055, "No buffer space is available. The socket cannot be connected."},
      {10060, "Attempt to connect timed out without establishing a connection."},
      {10052,
       "The connection has been broken due to the keep-alive activity detecting a failure while the operation was in "
       "progress."},
      {10057, "The socket is not connected."},
      {10065, "The remote host cannot be reached from this host at this time."},
      {10053,
       "The virtual circuit was terminated due to a time-out or other failure. The application should close the "
       "socket as it is no longer usable."},
      {10054,
       "The virtual circuit was reset by the remote side executing a hard or abortive close. For UPD sockets, the "
       "remote host was unable to deliver a previously sent UDP datagram and responded with a \"Port Unreachable\" "
       "ICMP packet. The application should close the socket as it is no longer usable."},
      {10035, "Socket error 10035\n"},
      {10048, "Socket error 10048\n"},
      {10056, "Socket error 10056\n"},
      {10058, "Socket error 10058\n"},
  };
  platform::ui::set_language(platform::ui::Lang::En);
  for (const auto& [code, text] : texts) EXPECT_EQ(SocketErrorText(code), text) << code;
  // Fourteen POSIX errors map to the twelve codes with texts, so two codes have two sources.
  // EAGAIN counts as a timeout beside ETIMEDOUT, as Linux reports an expired socket timeout that
  // way, and EPIPE joins ECONNABORTED.
  const std::pair<int, int> codes[] = {
      {ENETDOWN, 10050},
      {EADDRNOTAVAIL, 10049},
      {EAFNOSUPPORT, 10047},
      {ECONNREFUSED, 10061},
      {ENETUNREACH, 10051},
      {ENOBUFS, 10055},
      {ETIMEDOUT, 10060},
      {EAGAIN, 10060},
      {ENETRESET, 10052},
      {ENOTCONN, 10057},
      {EHOSTUNREACH, 10065},
      {ECONNABORTED, 10053},
      {EPIPE, 10053},
      {ECONNRESET, 10054},
  };
  for (const auto& [posix, code] : codes) EXPECT_EQ(SocketErrorCode(posix), code) << posix;
  // Each text in German and French too, none left in English.
  for (const auto lang : {platform::ui::Lang::De, platform::ui::Lang::Fr}) {
    platform::ui::set_language(lang);
    for (const auto& [code, text] : texts) {
      // rfind with position 0 is a starts-with test. It leaves out the fallback rows, which have
      // no wording to translate. The comparison shows only that a text is no longer the English
      // one; exact wording is checked for single codes.
      if (std::string_view(text).rfind("Socket error", 0) != 0) {
        EXPECT_NE(SocketErrorText(code), text) << code;
      }
    }
  }
  platform::ui::set_language(platform::ui::Lang::De);
  EXPECT_EQ(SocketErrorText(10052),
            "Die Verbindung wurde getrennt, weil die Verbindungsüberwachung während des Vorgangs einen Fehler erkannt "
            "hat.");
  EXPECT_EQ(SocketErrorText(10048), "Socketfehler 10048\n");
  platform::ui::set_language(std::nullopt);
}

// The count in the peer's answer lands in login_count. Zero is still a valid count and returns
// true; 0xFFFFFFFF is the mark for "logged out" and returns false.
TEST_F(LoginTest, AliveCountsAndLoggedOut) {
  peers::LoginPeer peer({.alive_count = 2});
  LoginState s = state(peer);
  LoginExchange(s, "Admin", "", env_);
  EXPECT_TRUE(AliveExchange(s, env_));
  EXPECT_EQ(s.login_count, 2u);
  auto m = peer.messages_after(2);
  EXPECT_EQ(m.back().type, 4u);
  EXPECT_EQ(word_at(m.back().bytes, 8), 1u);  // ethernet
  // Changes the answers of the running peer, so the same login state goes on through all three
  // cases.
  peer.set({.alive_count = 0});
  EXPECT_TRUE(AliveExchange(s, env_));
  EXPECT_EQ(s.login_count, 0u);
  peer.set({.alive_count = 0xFFFFFFFFu});
  EXPECT_FALSE(AliveExchange(s, env_));
  // A stop event ends the exchange before anything is sent.
  const size_t before = peer.messages().size();
  stop_ = true;
  // A stopped exchange also returns true, so true means "not logged out" and does not prove that
  // the system answered.
  EXPECT_TRUE(AliveExchange(s, env_));
  EXPECT_EQ(peer.messages().size(), before);
}

TEST_F(LoginTest, ThreeAliveAttemptsTwoHundredFiftyMillisecondsApart) {
  uint16_t closed_port;
  {
    peers::LoginPeer gone;
    closed_port = gone.port();
  }
  LoginState s;
  s.descriptor.dwConnectionType = 1;
  // No login runs here to prepare the state, so the test fills in the address itself.
  s.address = 0x7F000001;
  s.descriptor.dwPort = closed_port;
  int failures = 0;
  // Each failed attempt is handed to this callback as a SocketError; the caller sees a single
  // LoginError once the attempts are used up.
  env_.socket_failure = [&](const SocketError&) { ++failures; };
  try {
    AliveExchange(s, env_);
    ADD_FAILURE();
  } catch (const LoginError& e) {
    EXPECT_STREQ(e.what(), "Connection to system failed.");
  }
  EXPECT_EQ(failures, 3);
  // One wait of 0 ms, which merely looks for a stop request, and one of 250 ms for each of the
  // three attempts.
  EXPECT_EQ(waits_, (std::vector<int>{0, 250, 250, 250}));
}

TEST_F(LoginTest, TheLoginPort) {
  ConnectionDescriptor d{};
  // Port 0 in the descriptor and an empty registry leave the default, 3100.
  EXPECT_EQ(ResolveLoginPort(d), 3100);
  const std::string key = std::string(reg::kRoot) + "\\TELVO";
  struct Case {
    reg::Value value;
    uint16_t port;
  };
  // Only string values count, so the dword 4100 is ignored. Leading digits are enough: "5000x"
  // gives 5000. Zero, text without digits and 250 ones all fall back to 3100.
  const Case cases[] = {
      {reg::Value::string("4100"), 4100},       {reg::Value::string("0"), 3100},
      {reg::Value::string("abc"), 3100},        {reg::Value::string("5000x"), 5000},
      {reg::Value::dword(4100), 3100},          {reg::Value::string("80", reg::ValueType::ExpandString), 80},
      {reg::Value::string(std::string(250, '1')), 3100},
  };
  for (const auto& c : cases) {
    reg::store().set_value(reg::Hive::CurrentUser, key, "OzkLoginPort", c.value);
    EXPECT_EQ(ResolveLoginPort(d), c.port) << c.value.text;
  }
  d.dwPort = 999;
  // A port in the descriptor is taken as it is. The registry still holds the 250 ones of the last
  // case, so without dwPort the result would be 3100.
  EXPECT_EQ(ResolveLoginPort(d), 999);
}

TEST_F(LoginTest, PasswordResponses) {
  const uint8_t challenge[12] = {'a', 'b', 'c', 0, 'x', 'y', 'z', '1', '2', '3', '4', '5'};
  // Protocol 0: a challenge with a zero byte shortens the key to the bytes before it, so the
  // password no longer matters.
  EXPECT_EQ(PasswordResponse(0, challenge, "one"), PasswordResponse(0, challenge, "two"));
  EXPECT_EQ(PasswordResponse(0, challenge, "one").size(), 32u);
  // A stored crypt is not hashed again.
  const uint8_t full[12] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l'};
  const std::string stored = "$1$plumoa$0123456789abcdefghijkl";
  EXPECT_NE(PasswordResponse(0, full, stored), PasswordResponse(0, full, "other"));
  // An empty password still gives a response of full length, 32 bytes as under protocol 0.
  EXPECT_EQ(PasswordResponse(1, full, "").size(), 32u);
}

// Runs a whole session with tracing on. Flag 2 makes the state keep the password, so it is still
// in memory during the alive and logout exchanges and could show up in their traces as well.
TEST_F(LoginTest, ThePasswordReachesNoTrace) {
  const std::string dir = platform::make_temp_dir("signon-trace");
  ::setenv("FRV_TRACE", "frvsignon:3", 1);
  ::setenv("FRV_TRACE_FILE", (dir + "/trace.log").c_str(), 1);
  platform::trace_reload_settings();
  {
    peers::LoginPeer peer({.password = "S3cr3t!", .wanted_protocol = 1});
    LoginState s = state(peer, 2);
    LoginExchange(s, "Admin", "S3cr3t!", env_);
    EXPECT_TRUE(AliveExchange(s, env_));
    LogoutExchange(s, 0, env_);
  }
  ::unsetenv("FRV_TRACE");
  ::unsetenv("FRV_TRACE_FILE");
  // Reloaded once the variables are gone, so that later tests do not trace into the directory
  // removed below.
  platform::trace_reload_settings();
  std::ifstream in(dir + "/trace.log");
  std::stringstream text;
  text << in.rdbuf();
  // Shows that the trace was really written; with an empty or absent file the next check would
  // pass without testing anything.
  EXPECT_NE(text.str().find("logging in to 127.0.0.1"), std::string::npos);
  // The search leaves out the final "!", so a password that lost its last character would be found
  // too.
  EXPECT_EQ(text.str().find("S3cr3t"), std::string::npos);
  for (const auto& e : events_)
    for (const auto& t : e.second) EXPECT_EQ(t.find("S3cr3t"), std::string::npos);
  platform::remove_tree(dir);
}

}  // namespace
