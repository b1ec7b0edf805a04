/*
 * Runs file transfers over FTP and HTTP against small servers inside the test process and checks
 * the stored bytes, the errors raised and the questions put to the user. A test makes a session
 * for a method and a host, or for the current system when the host is empty, opens it once and
 * then opens streams on it to read or write. Failures of a running transfer arrive as exceptions
 * from the stream calls, which error_of() turns into a code and a text. Settings come from an
 * in-memory registry, and the fixture resets them along with the transfer clock and the current
 * system.
 */
#include "frvtools/transfer.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "frvtools/error.h"
#include "frvtools/system.h"
#include "frvtools/testing/fake_systems.h"
#include "frvtools/testing/scripted.h"
#include "frvtools_res.h"
#include "peers/transfer_peers.h"
#include "platform/paths.h"
#include "platform/registry/registry.h"
#include "platform/registry/test_support.h"
#include "platform/trace.h"
#include "ui/clock.h"
#include "ui/resources.h"
#include "ui/scripted_host.h"
#include "ui/types.h"

namespace com = platform::com;
namespace reg = platform::registry;
namespace ui = platform::ui;
using com::ComPtr;
using com::HRESULT;
using com::S_OK;

namespace {

const std::string kTransferKey = std::string(reg::kRoot) + "\\NUV\\FileTransfer";

// Set values before the transfer code first reads them: GetTransferMethod, for one, keeps its
// first answer until reset_transfer_settings() is called.
void set_setting(const std::string& name, const std::string& value) {
  reg::store().create_key(reg::Hive::CurrentUser, kTransferKey);
  reg::store().set_value(reg::Hive::CurrentUser, kTransferKey, name, reg::Value::string(value));
}

// A missing file gives the empty string, just like an empty one, so a check that something is
// absent from the result needs another check that the file had content.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The term i / 251 keeps the data from repeating every 256 bytes, so a lost or swapped block is
// noticed. For example, byte 0 is 0 but byte 16384, the first of the second chunk in upload(), is
// 65.
std::string pattern(size_t n) {
  std::string data(n, '\0');
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return data;
}

// A clock that stands still until the peer has stalled and then moves two seconds each time it
// is read: a stalled transfer reaches its time-out after a few turns of the pump instead of 40
// real seconds, and a slow start never counts.
class SteppingClock : public ui::VirtualClock {
 public:
  // Not owned. While it is null the clock never moves by itself; a test points it at the server it
  // is about to stall.
  const peers::TcpPeer* peer = nullptr;
  int64_t now_ms() override {
    // Reading the time is what moves it, so no second thread has to drive the clock: 20 reads make
    // up 40 seconds.
    if (peer && peer->stalled()) advance(2000);
    return VirtualClock::now_ms();
  }
};

// Reports what f throws; S_OK means that nothing was thrown. An HRESULT that f merely returns is
// dropped, so calls that fail by return value have to be checked directly.
HRESULT error_of(const std::function<void()>& f, std::string* description = nullptr) {
  try {
    f();
  } catch (const FrvComError& e) {
    if (description) *description = e.Description();
    return e.error();
  } catch (const com::ComError& e) {
    // A plain ComError is reported with an empty text, so that a description left from an earlier
    // call can't pass for this one's.
    if (description) description->clear();
    return e.error();
  }
  return S_OK;
}

// Writes in chunks of 16384 bytes: 300000 bytes take 18 full chunks and one of 5088. A failed
// ASSERT leaves only this helper, and the calling test goes on.
void upload(FileTransferSession& session, const std::string& path, const std::string& data, bool known_size) {
  ComPtr<com::IStream> stream;
  // The third argument is the size announced for the upload; all bits set means that it isn't
  // known in advance.
  ASSERT_EQ(session.OpenStream(path.c_str(), 1, known_size ? data.size() : ~uint64_t{0}, stream.put()), S_OK);
  for (size_t at = 0; at < data.size(); at += 16384) {
    com::ULONG n = static_cast<com::ULONG>(std::min<size_t>(16384, data.size() - at)), written = 0;
    ASSERT_EQ(stream->Write(data.data() + at, n, &written), S_OK);
    ASSERT_EQ(written, n);
  }
  // Commit ends the upload. For an unknown size it is the one sign that no more data follows, and
  // a refusal by the server can surface here.
  ASSERT_EQ(stream->Commit(0), S_OK);
}

// Uses EXPECT because ASSERT can't be used in a function that returns a value. An exception from
// the stream passes through to the caller, which the tests of failing downloads rely on.
std::string download(FileTransferSession& session, const std::string& path) {
  ComPtr<com::IStream> stream;
  EXPECT_EQ(session.OpenStream(path.c_str(), 0, 0, stream.put()), S_OK);
  std::string data;
  char buf[4096];
  // Starts at 1 just to enter the loop; a read that succeeds with 0 bytes marks the end of the
  // file.
  for (com::ULONG n = 1; n > 0;) {
    EXPECT_EQ(stream->Read(buf, sizeof buf, &n), S_OK);
    data.append(buf, n);
  }
  return data;
}

class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reg::testing::use_memory_store();
    frvtools::testing::reset_transfer_settings();
    root_ = platform::make_temp_dir("xferpeer");
  }
  void TearDown() override {
    FrvSetCurrentSystem(nullptr);
    // The clock is a local variable of the test that set it, so the pointer is taken back before
    // another test runs.
    frvtools::testing::set_transfer_clock(nullptr);
    frvtools::testing::reset_transfer_settings();
    platform::remove_tree(root_);
  }
  // A fresh folder per test, served by both the FTP and the HTTP server, so tests can look at
  // stored files directly.
  std::string root_;
};

// The current system as the system manager hands it out: an online system whose connection
// has the address 127.0.0.1 and a login.
ComPtr<frvtools::testing::FakeSystem> loopback_system(uint32_t attributes, uint32_t alt_http_port) {
  auto system = frvtools::testing::make_fake<frvtools::testing::FakeSystem>(
      frvtools::testing::make_system_info(com::GUID{1, 2, 3, {4}}, u"PBX", false));
  system->info.attributes = attributes;
  // The two sources of the address are kept apart. With no attributes the text holds an address
  // that isn't the test server's, so a session that used it instead of the connection's
  // dwIpAddress would not get through.
  std::u16string address = attributes ? u"127.0.0.1" : u"192.0.2.1";  // the QRV path uses the text
  std::copy(address.begin(), address.end(), system->info.ethernetparam.szIpAddr);
  // std::copy brings over the characters without a terminator.
  system->info.ethernetparam.szIpAddr[address.size()] = 0;
  system->ports[systems::AltHttpPort] = alt_http_port;
  system->connection = frvtools::testing::make_fake<frvtools::testing::FakeConnection>();
  system->connection->details.dwIpAddress = 0x7F000001;
  system->connection->user_name = u"tech";
  // The colon is deliberate test data: in a login written as user:password only the first colon
  // separates.
  system->connection->password = u"pw:1";
  return system;
}

TEST_F(TransferTest, FilesRoundTripOverFtpAndHttp) {
  // FTP with the login word from the setting; HTTP to the current system's address and
  // alternative port with its connection's login.
  set_setting("FtpLogin", "vimbo");
  // The single word from the setting serves as both user name and password.
  peers::FtpPeer ftp(root_, "vimbo", "vimbo");
  peers::HttpPeer http(root_, "tech", "pw:1");
  auto direct = loopback_system(0, http.port());
  auto remote = loopback_system(systems::SYSTEM_ATTRIBUTE_QRV_CONNECTION, http.port());
  const std::string data = pattern(300000);
  struct Case {
    int method;
    std::string host;
    frvtools::testing::FakeSystem* current;
    std::string path;
    bool known_size;
  } cases[] = {
      {kTransferCurlFtp, "127.0.0.1:" + std::to_string(ftp.port()), nullptr, "ide/new/f1.bin", true},
      {kTransferWinFtp, "127.0.0.1:" + std::to_string(ftp.port()), nullptr, "/ide/f2.bin", false},
      {kTransferCurlHttp, "", direct.get(), "/ide/f3.bin", true},
      {kTransferCurlHttp, "", remote.get(), "ide/f4.bin", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Null for the FTP rows, which name their host; the HTTP rows leave the host empty and depend
    // on this system.
    FrvSetCurrentSystem(c.current);
    auto session = CreateTransferSession(c.method, c.host, nullptr);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->GetMethod(), c.method);
    ASSERT_EQ(session->Open(), S_OK);
    upload(*session, c.path, data, c.known_size);
    // A path with and one without a leading slash both count from the server's root.
    std::string relative = c.path[0] == '/' ? c.path : "/" + c.path;
    EXPECT_EQ(read_file(root_ + relative), data);
    // The download uses the session that has just uploaded, so one Open has to serve several
    // streams.
    EXPECT_EQ(download(*session, c.path), data);
  }
  // A session keeps the system that was current when it was made.
  FrvSetCurrentSystem(direct.get());
  auto session = CreateTransferSession(kTransferCurlHttp, "", nullptr);
  auto elsewhere = loopback_system(0, 1);
  FrvSetCurrentSystem(elsewhere.get());
  // Open comes after the switch on purpose. A session that looked up the current system only now
  // would go to port 1 instead of the test server.
  ASSERT_EQ(session->Open(), S_OK);
  EXPECT_EQ(download(*session, "ide/f4.bin"), data);
  session.reset();
  FrvSetCurrentSystem(nullptr);
  EXPECT_FALSE(CreateTransferSession(kTransferTelvo, "", nullptr));
}

TEST_F(TransferTest, PathsAreEscapedAndTracesCarryNoLogin) {
  // Lies beside the served folder rather than in it, and the process id keeps parallel runs apart.
  std::string trace_file = root_ + "/../" + "xfer_trace_" + std::to_string(::getpid()) + ".log";
  ::setenv("FRV_TRACE", "frvtools.ftp:3", 1);
  ::setenv("FRV_TRACE_FILE", trace_file.c_str(), 1);
  platform::trace_reload_settings();
  {
    // No "FtpLogin" is set in this test, so the server expects the login a session uses by
    // default.
    peers::FtpPeer ftp(root_, "quelb", "quelb");
    auto session = CreateTransferSession(kTransferCurlFtp, "127.0.0.1:" + std::to_string(ftp.port()), nullptr);
    ASSERT_EQ(session->Open(), S_OK);
    upload(*session, "a b/\xC3\xBC", "hello", true);
    EXPECT_EQ(download(*session, "a b/\xC3\xBC"), "hello");
    EXPECT_EQ(read_file(root_ + "/a b/\xC3\xBC"), "hello");
    // Active mode (PORT), the folder made on the way, the file name decoded by the client.
    std::string log;
    for (const std::string& line : ftp.log()) log += line + "\n";
    // These are commands as the server received them: names arrive decoded, whereas the client's
    // trace below shows the same path in its escaped form.
    for (const char* expected : {"PASS ****\n", "PORT ", "MKD a b\n", "STOR \xC3\xBC\n", "RETR \xC3\xBC\n"})
      EXPECT_NE(log.find(expected), std::string::npos) << expected << " in\n" << log;
  }
  ::unsetenv("FRV_TRACE");
  ::unsetenv("FRV_TRACE_FILE");
  // Reloaded once the variables are gone, so that later tests don't write to this file.
  platform::trace_reload_settings();
  std::string trace = read_file(trace_file);
  ::unlink(trace_file.c_str());
  // This check gives the next two their worth: an empty or missing trace would contain no login
  // either.
  EXPECT_NE(trace.find("/a%20b/%C3%BC"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("quelb"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("PASS"), std::string::npos) << trace;
}

// A known setting wins, whatever its letter case. An unknown one such as "bogus" is passed over
// and the system decides: the rows with attribute 4 or 8, or an FTP port above 65535, give HTTP;
// port 65535 without attributes gives FTP. If the system can't be asked, the result is FTP even
// with attribute 8.
TEST_F(TransferTest, MethodComesFromTheSettingThenTheSystem) {
  struct Case {
    const char* setting;  // null: none
    uint32_t attributes;
    uint32_t ftp_port;
    bool source_throws;
    TransferMethod expected;
  } cases[] = {
      {"WinFTP", 8, 21, false, kTransferWinFtp},
      {"CURLHTTP", 0, 21, false, kTransferCurlHttp},
      {"telvo", 0, 21, false, kTransferTelvo},
      {"bogus", 4, 21, false, kTransferCurlHttp},
      {nullptr, 8, 21, false, kTransferCurlHttp},
      {nullptr, 0, 65536, false, kTransferCurlHttp},
      {nullptr, 0, 65535, false, kTransferCurlFtp},
      {nullptr, 8, 21, true, kTransferCurlFtp},
  };
  for (const Case& c : cases) {
    // The store and the remembered method are both renewed per row; otherwise the first row's
    // answer would hold for the rest.
    reg::testing::use_memory_store();
    frvtools::testing::reset_transfer_settings();
    if (c.setting) set_setting("Method", c.setting);
    auto system = loopback_system(c.attributes, 0);
    system->ports[systems::FtpCommandPort] = c.ftp_port;
    if (c.source_throws) system->failure = com::E_FAIL;
    FrvSetCurrentSystem(system.get());
    EXPECT_EQ(GetTransferMethod(), c.expected) << (c.setting ? c.setting : "-") << " " << c.ftp_port;
    FrvSetCurrentSystem(nullptr);
    // Settled for the process: a later change of the setting does not count.
    set_setting("Method", "telvo");
    EXPECT_EQ(GetTransferMethod(), c.expected);
  }
}

TEST_F(TransferTest, AStalledPeerIsDroppedAtItsTimeout) {
  SteppingClock clock;
  frvtools::testing::set_transfer_clock(&clock);
  peers::FtpPeer ftp(root_, "quelb", "quelb");
  peers::HttpPeer http(root_);
  std::ofstream(root_ + "/big.bin", std::ios::binary) << pattern(100000);
  struct Case {
    int method;
    peers::TcpPeer* peer;
    peers::Stall stall;
    HRESULT expected;
  } cases[] = {
      {kTransferCurlFtp, &ftp, peers::Stall::DownloadAfter, FRV_E_RECEIVE_TIMEOUT},
      {kTransferCurlHttp, &http, peers::Stall::DownloadAfter, FRV_E_RECEIVE_TIMEOUT},
      {kTransferCurlFtp, &ftp, peers::Stall::BeforeUpload, FRV_E_SEND_TIMEOUT},
      {kTransferCurlHttp, &http, peers::Stall::BeforeUpload, FRV_E_SEND_TIMEOUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method * 10 + static_cast<int>(c.stall));
    // For a download the server sends 1000 bytes and then falls silent, which is the amount
    // checked below.
    c.peer->set_stall(c.stall, 1000);
    // The clock has to watch the server of the current row, or time would stand still and the
    // time-out would never come.
    clock.peer = c.peer;
    auto session = CreateTransferSession(c.method, "127.0.0.1:" + std::to_string(c.peer->port()), nullptr);
    ASSERT_EQ(session->Open(), S_OK);
    ComPtr<com::IStream> stream;
    std::string got, description;
    HRESULT hr;
    if (c.stall == peers::Stall::DownloadAfter) {
      ASSERT_EQ(session->OpenStream("big.bin", 0, 0, stream.put()), S_OK);
      // The time-out leaves Read as an exception, not as a return value. The bytes are collected
      // outside the lambda so that they survive it.
      hr = error_of(
          [&] {
            char buf[4096];
            for (com::ULONG n = 1; n > 0;) {
              stream->Read(buf, sizeof buf, &n);
              got.append(buf, n);
            }
          },
          &description);
      EXPECT_EQ(got.size(), 1000u);  // what came before the stall is delivered
      EXPECT_EQ(description, "A timeout was reached while receiving data from the PBX.");
    } else {
      ASSERT_EQ(session->OpenStream("up.bin", 1, 5, stream.put()), S_OK);
      // The announced size is 5, so this one call holds the whole upload and has to wait for a
      // server that doesn't answer.
      hr = error_of([&] { stream->Write("12345", 5, nullptr); }, &description);
      EXPECT_EQ(description, "A timeout was reached while sending data to the PBX.");
    }
    EXPECT_EQ(hr, c.expected);
    EXPECT_TRUE(c.peer->stalled());
    stream.reset();  // closing a stalled stream ends at the time-out as well
    session.reset();
    // Comes after the stream and the session are gone; released earlier, the server would answer
    // again and the close would not be tested against a stall.
    c.peer->release();
  }
}

TEST_F(TransferTest, ServerRefusalsAreRaisedWithTheirText) {
  peers::FtpPeer ftp(root_, "quelb", "quelb");
  peers::HttpPeer http(root_);
  http.force_status(404);
  struct Case {
    int method;
    uint16_t port;
    // An empty text means that any description will do, as long as there is one.
    const char* text;
  } cases[] = {
      {kTransferCurlHttp, http.port(), "Error response from server: 404"},
      {kTransferCurlFtp, ftp.port(), ""},  // curl's own text for a missing file
  };
  for (const Case& c : cases) {
    auto session = CreateTransferSession(c.method, "127.0.0.1:" + std::to_string(c.port), nullptr);
    ASSERT_EQ(session->Open(), S_OK);
    std::string description;
    HRESULT hr = error_of([&] { download(*session, "missing.bin"); }, &description);
    EXPECT_EQ(hr, FRV_E_TRANSFER);
    if (*c.text) {
      EXPECT_EQ(description, c.text);
    }
    else EXPECT_FALSE(description.empty());
  }
  // An upload the server does not keep fails at Commit, not silently at the stream's release.
  ftp.refuse_after_data(1);
  {
    auto session = CreateTransferSession(kTransferCurlFtp, "127.0.0.1:" + std::to_string(ftp.port()), nullptr);
    ASSERT_EQ(session->Open(), S_OK);
    ComPtr<com::IStream> stream;
    ASSERT_EQ(session->OpenStream("kept.bin", 1, ~uint64_t{0}, stream.put()), S_OK);  // the end comes with Commit
    // The write succeeds because the size is unknown and the server hasn't yet been told that the
    // data is complete.
    ASSERT_EQ(stream->Write("data", 4, nullptr), S_OK);
    EXPECT_EQ(error_of([&] { stream->Commit(0); }), FRV_E_TRANSFER);
  }
  // A refused store fails the write, and the ended transfer takes no more bytes.
  ftp.fail_stores(1);
  {
    auto session = CreateTransferSession(kTransferCurlFtp, "127.0.0.1:" + std::to_string(ftp.port()), nullptr);
    ASSERT_EQ(session->Open(), S_OK);
    ComPtr<com::IStream> stream;
    ASSERT_EQ(session->OpenStream("refused.bin", 1, 4, stream.put()), S_OK);
    // Here the size is announced as 4, so these bytes finish the upload and the refusal comes out
    // of Write, not Commit.
    EXPECT_EQ(error_of([&] { stream->Write("data", 4, nullptr); }), FRV_E_TRANSFER);
    // Starts at a value other than 0 to show that the refused write sets the count itself.
    com::ULONG written = 99;
    EXPECT_EQ(stream->Write("more", 4, &written), com::E_UNEXPECTED);
    EXPECT_EQ(written, 0u);
  }
  // A second Open of an open session is refused.
  auto session = CreateTransferSession(kTransferCurlFtp, "127.0.0.1:1", nullptr);
  ASSERT_EQ(session->Open(), S_OK);
  std::string description;
  EXPECT_EQ(error_of([&] { session->Open(); }, &description), FRV_E_TRANSFER);
  EXPECT_EQ(description, "session already initiated.");
  // Without a host and without a current system there is nothing to connect to.
  auto orphan = CreateTransferSession(kTransferCurlFtp, "", nullptr);
  EXPECT_EQ(error_of([&] { orphan->Open(); }, &description), FRV_E_TRANSFER);
  EXPECT_EQ(description, "Unknown system.");
}

// A port of 127.0.0.1 on which nobody listens (taken from the system, then given back).
uint16_t closed_port() {
  // Binding with port 0 lets the system choose a free port, and getsockname tells which one it
  // was. The socket never listens, so a connection to that port is refused. If a step fails, port
  // 1 is returned.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  uint16_t port = 1;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
    port = ntohs(a.sin_port);
  if (fd >= 0) ::close(fd);
  return port;
}

// A system the method cannot reach is told in one sentence that names the method, why, and where
// it is set (the key below HKEY_CURRENT_USER named once), all in the window's language.
TEST_F(TransferTest, AnUnreachableSystemNamesTheMethodAndWhereItIsSet) {
  const std::string host = "127.0.0.1:" + std::to_string(closed_port());
  const std::string key = std::string("HKEY_CURRENT_USER\\") + reg::join(reg::kRoot, "NUV\\FileTransfer");
  // Restores the language in its destructor, so a failed ASSERT that leaves the test early doesn't
  // leave German or French behind.
  struct LanguageBack {
    ~LanguageBack() { ui::set_language(std::nullopt); }
  } back;
  for (const ui::Lang lang : {ui::Lang::En, ui::Lang::De, ui::Lang::Fr}) {
    ui::set_language(lang);
    // Loaded after the language is set, so the reason is compared in the language of this round.
    const std::string refused = ui::load_string(ui::ResourceRef{&frvtools_resources()}, 2702);
    for (const auto& [method, name] :
         {std::pair{kTransferCurlFtp, "FTP (curlftp)"}, std::pair{kTransferCurlHttp, "HTTP (curlhttp)"}}) {
      SCOPED_TRACE(std::string(name) + " " + refused);
      auto session = CreateTransferSession(method, host, nullptr);
      // Open succeeds although nobody listens: the connection is first tried when a stream is
      // used, so the error is expected from the download.
      ASSERT_EQ(session->Open(), S_OK);
      std::string description;
      EXPECT_EQ(error_of([&] { download(*session, "any.bin"); }, &description), FRV_E_TRANSFER);
      EXPECT_NE(description.find(std::string(" ") + name + " "), std::string::npos) << description;
      EXPECT_NE(description.find("(" + refused + ")"), std::string::npos) << description;
      EXPECT_EQ(description.find("Couldn't"), std::string::npos) << "the connection's English: " << description;
      const size_t at = description.find(key);
      EXPECT_NE(at, std::string::npos) << description;
      // Searching from one character past the first hit finds a second mention, if there is one.
      EXPECT_EQ(description.find("HKEY_CURRENT_USER", at + 1), std::string::npos) << "named twice: " << description;
    }
  }
}

TEST_F(TransferTest, FailedSendsAreRetriedSilentlyThenAsked) {
  struct Case {
    const char* setting;  // "MaxSilentRetries", null: missing
    int refused_stores;
    // Traced for the row "x", which counts as one silent retry like a missing setting: the first
    // send and the silent retry fail, the box is answered Retry, the third send fails, and the box
    // comes again and is cancelled. A Retry answer doesn't renew the silent retry, or a fourth
    // send would have succeeded.
    std::vector<int> answers;  // the Retry box's answers, in order
    HRESULT expected;
    bool stored;
  } cases[] = {
      {"0", 1, {ui::IDRETRY}, S_OK, true},
      {nullptr, 1, {}, S_OK, true},                      // one silent retry
      {nullptr, 2, {ui::IDCANCEL}, com::S_FALSE, false},  // then the box
      {"x", 3, {ui::IDRETRY, ui::IDCANCEL}, com::S_FALSE, false},
  };
  for (const Case& c : cases) {
    reg::testing::use_memory_store();
    frvtools::testing::reset_transfer_settings();
    if (c.setting) set_setting("MaxSilentRetries", c.setting);
    ::unlink((root_ + "/entry.bin").c_str());
    // A new server per row, so refusals left over from one row can't reach the next.
    peers::FtpPeer ftp(root_, "quelb", "quelb");
    ftp.fail_stores(c.refused_stores);
    ui::ScriptedHost host;
    ui::HostScope scope(host);
    for (int answer : c.answers) host.expect_message("A problem was encountered while transferring entry.bin to the PBX", answer);
    auto session = CreateTransferSession(kTransferCurlFtp, "127.0.0.1:" + std::to_string(ftp.port()), nullptr);
    ASSERT_EQ(session->Open(), S_OK);
    // Runs once per attempt and opens a new stream each time, since an ended transfer takes no
    // more bytes. An attempt may fail by a returned code or by an exception, and both lead to the
    // retry logic.
    HRESULT hr = FrvSendWithRetries("entry.bin", session.get(), [&] {
      ComPtr<com::IStream> stream;
      HRESULT open = session->OpenStream("entry.bin", 1, 4, stream.put());
      if (com::FAILED(open)) return open;
      stream->Write("data", 4, nullptr);
      return stream->Commit(0);
    });
    EXPECT_EQ(hr, c.expected);
    EXPECT_EQ(read_file(root_ + "/entry.bin") == "data", c.stored);
    // Also proves that silent retries stay silent: the second row has a refused store but no box.
    ASSERT_EQ(host.transcript().size(), c.answers.size());
    for (const auto& shown : host.transcript()) {
      EXPECT_EQ(shown.caption, "File Transfer");
      EXPECT_EQ(shown.style, ui::MB_RETRYCANCEL | ui::MB_ICONERROR);
      EXPECT_NE(shown.text.find("Click Retry to send entry.bin again."), std::string::npos);
      EXPECT_NE(shown.text.find(":\r\n\r\n  Upload failed"), std::string::npos) << shown.text;  // curl's text
    }
  }
}

// On a worker thread the Retry/Cancel box goes to the asker the worker installed, never to a
// message box of that thread; the asker's answers drive the retries as the box's would.
TEST_F(TransferTest, AWorkersRetryBoxGoesToItsAsker) {
  reg::testing::use_memory_store();
  frvtools::testing::reset_transfer_settings();
  // With no silent retries, both refusals are put to the asker, and the third send is stored.
  set_setting("MaxSilentRetries", "0");
  peers::FtpPeer ftp(root_, "quelb", "quelb");
  ftp.fail_stores(2);
  ui::ScriptedHost host;  // expects nothing: a box shown here fails the test
  ui::HostScope scope(host);
  std::vector<std::string> asked;
  // Starts as a failure, so a worker that leaves early at an ASSERT isn't taken for a success.
  HRESULT hr = com::E_FAIL;
  std::thread worker([&] {
    // Installed inside the worker because the asker belongs to the thread that creates it, and
    // kept until the sending is over.
    FrvTransferAskerScope ask([&](const std::string& text, const std::string& caption, unsigned style) {
      asked.push_back(caption);
      EXPECT_EQ(style, ui::MB_RETRYCANCEL | ui::MB_ICONERROR);
      EXPECT_NE(text.find("Click Retry to send entry.bin again."), std::string::npos);
      return ui::IDRETRY;
    });
    auto session = CreateTransferSession(kTransferCurlFtp, "127.0.0.1:" + std::to_string(ftp.port()), nullptr);
    ASSERT_EQ(session->Open(), S_OK);
    hr = FrvSendWithRetries("entry.bin", session.get(), [&] {
      ComPtr<com::IStream> stream;
      HRESULT open = session->OpenStream("entry.bin", 1, 4, stream.put());
      if (com::FAILED(open)) return open;
      stream->Write("data", 4, nullptr);
      return stream->Commit(0);
    });
  });
  // The join must come before the checks: the worker writes hr and asked without a lock.
  worker.join();
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(asked, (std::vector<std::string>{"File Transfer", "File Transfer"}));
  EXPECT_TRUE(host.transcript().empty());
  EXPECT_EQ(read_file(root_ + "/entry.bin"), "data");
}

}  // namespace
