// The systems of the remote services as a user meets them: the QRV and Kelmora lists imported
// into their groups when the group is opened (login asked once, never saved), a QRV system
// connected end to end (the call-back wait on the virtual clock, the port list, the SSH tunnel
// through a stand-in ssh that relays to the login peer, the logon), the password reaching the
// tunnel only through the askpass helper, and the failures: unknown host key, no call-back
// within 120 s, another client's connection, a tunnel that the server ended.
#include <signal.h>
#include <sys/wait.h>

#include <functional>
#include <map>

#include "peers/login_peer.h"
#include "peers/soap_peer.h"
#include "platform/registry/registry.h"
#include "platform/trace.h"
#include "remote/kelmora.h"
#include "remote/qrv.h"
#include "signon/connections.h"
#include "store_fixture.h"
#include "systems/remote.h"
#include "ui/dialog.h"
#include "ui/scripted_host.h"

namespace systems_test {
namespace {

namespace ui = platform::ui;
namespace reg = platform::registry;
using peers::SoapPeer;

// Never destroyed: a keep-alive thread that a failed case leaves waiting on it must not hold up
// the program's exit (destroying a condition variable waits for its waiters).
signon::VirtualAliveClock& AliveClock() {
  static auto* clock = new signon::VirtualAliveClock;
  return *clock;
}

HRESULT CreateTestManager(platform::com::IUnknown* outer, REFIID riid, void** ppv) {
  if (outer) return platform::com::CLASS_E_NOAGGREGATION;
  signon::ManagerOptions options;
  options.clock = &AliveClock();
  options.events = [](uint32_t, uint32_t, const std::vector<std::string>&) {};
  return signon::CreateConnectionManager(options, riid, ppv);
}

const platform::com::ClassInfo kManager[] = {
    {signon::CLSID_ConnectionManager, "Test.Manager.1", "Test.Manager", "Test manager", "Apartment", CreateTestManager,
     nullptr}};

const std::string kPsk = "psk-Geheim-42";

std::string Answer(const std::string& op, const std::string& path, const std::string& inner) {
  return SoapPeer::envelope("<" + op + "Response xmlns=\"" + remote::qrv::ns(path.c_str()) + "\">" + inner + "</" +
                            op + "Response>");
}

class RemoteTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    platform::com::register_classes(kManager, 1);
    scope_ = std::make_unique<ui::HostScope>(host_);
    peer_ = std::make_unique<SoapPeer>(
        [this](const SoapPeer::Request& r) -> SoapPeer::Answer {
          auto it = handlers_.find(r.operation);
          if (it == handlers_.end()) return SoapPeer::fault("unexpected " + r.operation);
          return it->second(r);
        },
        true);
    remote::testing::set_ca_file(peer_->certificate_file());
    record_ = dir_ + "/ssh-record";
    ::setenv("QRV_SSH", FAKE_SSH_PATH, 1);
    ::setenv("FAKE_SSH_RECORD", record_.c_str(), 1);
    systems::testing::SetAskpassProgram(ASKPASS_PATH);
  }
  void TearDown() override {
    ASSERT_EQ(store_->Reset(), S_OK);  // ends tunnels still running
    remote::testing::set_ca_file("");
    systems::testing::ResetRemoteSettings();
    ::unsetenv("QRV_SSH");
    ::unsetenv("FAKE_SSH_RECORD");
    peer_.reset();
    scope_.reset();
    platform::com::unregister_classes(kManager, 1);
    StoreTest::TearDown();
  }
  void use_qrv(bool tunnel) {
    const std::string key = reg::join(reg::kRoot, "QRV");
    reg::store().set_value(reg::Hive::CurrentUser, key, "Enabled", reg::Value::dword(1));
    reg::store().set_value(reg::Hive::CurrentUser, key, "UseSshTunnel", reg::Value::dword(tunnel ? 1 : 0));
    reg::store().set_value(reg::Hive::CurrentUser, key, "Url",
                           reg::Value::string(peer_->url("/qrv/WebServices/qrv.asmx")));
    systems::testing::ResetRemoteSettings();
    reload();
  }
  void answer(const std::string& op, std::function<SoapPeer::Answer(const SoapPeer::Request&)> f) {
    handlers_[op] = std::move(f);
  }
  void answer(const std::string& op, const std::string& path, const std::string& inner) {
    const std::string body = Answer(op, path, inner);
    handlers_[op] = [body](const SoapPeer::Request&) { return SoapPeer::Answer{200, body}; };
  }
  std::vector<std::string> sent() const {
    std::vector<std::string> ops;
    for (const auto& r : peer_->requests()) ops.push_back(r.operation);
    return ops;
  }
  size_t count(const std::string& op) const {
    const auto ops = sent();
    return static_cast<size_t>(std::count(ops.begin(), ops.end(), op));
  }
  // Opens the QRV group as the root folder does, logging in with `user`.
  std::vector<std::string> open_qrv_group(bool login = true) {
    if (login)
      host_.expect_dialog(205, [](ui::Dialog& d) {
        d.type(217, "service");
        d.type(212, "Qrv-Pass");
        d.click(ui::IDOK);
      });
    GUID qrv = kQrvGroupId;
    return names_below(qrv);
  }
  ComPtr<ISystem3> system_named(const std::string& name) {
    ComPtr<IEnumSYSTEMINFO> all;
    EXPECT_EQ(store_->EnumSYSTEMINFO(all.put()), S_OK);
    SYSTEMINFO info;
    ULONG n = 0;
    while (all->Next(1, &info, &n) == S_OK) {
      if (N(info.szName) != name) continue;
      ComPtr<ISystem> s;
      EXPECT_EQ(store_->GetSystem(&info.id, s.put()), S_OK);
      return s.as<ISystem3>();
    }
    ADD_FAILURE() << "no system " << name;
    return nullptr;
  }
  // The QRV server of a connection that the system calls back after `polls` polls, with the
  // login peer's port as the login port and a port kind the catalogue does not keep.
  void serve_connection(uint16_t login_port, int polls, const std::string& ssh_host = "qrv-cm.test") {
    answer("GetSystems", "/2010/01/qrv",
           "<GetSystemsResult><SystemInfo><Id>7</Id><Parent>0</Parent><SystemType>Tessavo400</SystemType>"
           "<Name>Werk Nord</Name></SystemInfo></GetSystemsResult>");
    answer("FindOpenConnection", "/2010/01/qrv", "<FindOpenConnectionResult>false</FindOpenConnectionResult>");
    answer("CreateConnection", "/2010/01/qrv", "<CreateConnectionResult>55</CreateConnectionResult>");
    answer("IsOpenConnection", [this, polls](const SoapPeer::Request&) {
      const bool open = static_cast<int>(count("IsOpenConnection")) > polls;
      return SoapPeer::Answer{200, Answer("IsOpenConnection", "/2010/01/qrv",
                                          std::string("<IsOpenConnectionResult>") + (open ? "true" : "false") +
                                              "</IsOpenConnectionResult>")};
    });
    answer("GetPorts", "/2010/01/qrv",
           "<GetPortsResult><PortInfo><Port>LoginPort</Port><PortNumber>" + std::to_string(login_port) +
               "</PortNumber></PortInfo><PortInfo><Port>VorlentPort</Port><PortNumber>9913</PortNumber></PortInfo>"
               "</GetPortsResult>");
    answer("GetServerInfo2", "/2012/06/qrv",
           "<GetServerInfo2Result><ConnectionManagerHost>" + ssh_host +
               "</ConnectionManagerHost><ConnectionManagerPort>2222</ConnectionManagerPort></GetServerInfo2Result>");
    answer("GetConnectionInfo", "/2010/02/qrv",
           "<GetConnectionInfoResult><ConnectionId>55</ConnectionId><PreSharedKey>" + kPsk +
               "</PreSharedKey></GetConnectionInfoResult>");
    answer("CloseConnection", "/2010/01/qrv", "");
  }
  std::vector<std::string> record_lines(const char* kind) const {
    std::vector<std::string> out;
    std::istringstream in(read_file(record_));
    const std::string prefix = std::string(kind) + " ";
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
  }
  void expect_call_back_question() {
    host_.expect_message("The QRV server will make a phone call to 'Werk Nord' in order to initiate the secure "
                         "connection. This may take several minutes.",
                         ui::IDOK);
    host_.expect_progress("Connecting");
  }

  ui::ScriptedHost host_;
  std::unique_ptr<ui::HostScope> scope_;
  std::unique_ptr<SoapPeer> peer_;
  std::map<std::string, std::function<SoapPeer::Answer(const SoapPeer::Request&)>> handlers_;
  std::string record_;
};

TEST_F(RemoteTest, TheQrvListFillsItsGroupsOnceAndIsNeverSaved) {
  use_qrv(true);
  EXPECT_EQ(names_below(), std::vector<std::string>({"[QRV]"}));
  const std::string long_name(70, 'x');
  answer("GetSystems", "/2010/01/qrv",
         "<GetSystemsResult>"
         "<SystemInfo><Id>1</Id><Parent>12</Parent><SystemType>Tessavo400</SystemType><Name>" + long_name +
             "</Name><Customer><Name>Hoffmann</Name></Customer></SystemInfo>"
             "<SystemInfo><Id>2</Id><Parent>0</Parent><SystemType>Tessavo400</SystemType><Name>Zentrale</Name>"
             "<Remark xsi:nil=\"1\"/></SystemInfo></GetSystemsResult>");
  answer("GetGroupInfo2", [](const SoapPeer::Request& r) {
    // Group 12 (level 0) lies in group 5 (level 1), which has no name and lies at the top.
    const bool inner = r.body.find("<groupId>12</groupId><level>0</level>") != std::string::npos;
    return SoapPeer::Answer{200, Answer("GetGroupInfo2", "/2010/09/qrv",
                                        inner ? "<GetGroupInfo2Result><Id>12</Id><Parent>5</Parent><Name>Nord</Name>"
                                                "</GetGroupInfo2Result>"
                                              : "<GetGroupInfo2Result><Id>5</Id><Parent>0</Parent></GetGroupInfo2Result>")};
  });
  EXPECT_EQ(open_qrv_group(), std::vector<std::string>({"Zentrale", "[anonymous]"}));
  EXPECT_EQ(sent(), std::vector<std::string>({"GetSystems", "GetGroupInfo2", "GetGroupInfo2"}));
  EXPECT_NE(peer_->requests()[0].body.find("<UserName>service</UserName><Password>Qrv-Pass</Password>"),
            std::string::npos);
  EXPECT_NE(peer_->requests()[2].body.find("<groupId>5</groupId><level>1</level>"), std::string::npos);

  auto system = system_named(std::string(63, 'x'));  // cut to the field
  ASSERT_TRUE(system);
  SYSTEMINFO info{};
  ASSERT_EQ(system->GetSystemInfo(&info), S_OK);
  EXPECT_EQ(info.attributes, static_cast<uint32_t>(SYSTEM_ATTRIBUTE_QRV));
  EXPECT_EQ(N(info.ethernetparam.szIpAddr), "127.0.0.1");  // reached through the tunnel
  EXPECT_EQ(N(info.customer.szName), "Hoffmann");
  EXPECT_EQ(system->IsConnected(1, 0), S_FALSE);  // no connection asked for yet: no manager started

  // Opened again: no login, no request.
  EXPECT_EQ(open_qrv_group(false), std::vector<std::string>({"Zentrale", "[anonymous]"}));
  EXPECT_EQ(peer_->requests().size(), 3u);

  add_system("Own system");
  ASSERT_EQ(store_->Save(), S_OK);
  const std::string saved = read_file(store_path());
  EXPECT_NE(saved.find("Own system"), std::string::npos);
  for (const char* remote : {"Zentrale", "xxxxxxxx", "Nord", "anonymous", "QRV"})
    EXPECT_EQ(saved.find(remote), std::string::npos) << remote;

  // After a reset the list is asked for again; a cancelled login imports nothing.
  reload();
  host_.expect_dialog(205, ui::IDCANCEL);  // listing the systems
  host_.expect_dialog(205, ui::IDCANCEL);  // and then the groups asks again
  GUID qrv = kQrvGroupId;
  EXPECT_TRUE(names_below(qrv).empty());
  EXPECT_EQ(peer_->requests().size(), 3u);
  EXPECT_EQ(names_below(), std::vector<std::string>({"Own system", "[QRV]"}));
}

TEST_F(RemoteTest, TheKelmoraListAndASystemsConnectionComeFromTheService) {
  peers::LoginPeer login({.password = "S3cr3t!"});
  SoapPeer kelmora([](const SoapPeer::Request& r) -> SoapPeer::Answer {
    const std::string ns = remote::kelmora::kNamespace;
    auto wrap = [&](const std::string& op, const std::string& inner) {
      return SoapPeer::Answer{200, SoapPeer::envelope("<" + op + "Response xmlns=\"" + ns + "\">" + inner + "</" + op +
                                                      "Response>")};
    };
    if (r.operation == "GetSystems")
      return wrap("GetSystems", "<GetSystemsResult><SystemInfo><id>4</id><parent>0</parent><name>Filiale</name>"
                                "</SystemInfo><SystemInfo><id>5</id><parent>0</parent><name>Lager</name>"
                                "</SystemInfo><SystemInfo><id>6</id><parent>9</parent><name>Halle</name>"
                                "</SystemInfo></GetSystemsResult>");
    // A group the service names as its own parent.
    if (r.operation == "GetGroupInfo")
      return wrap("GetGroupInfo", "<GetGroupInfoResult><id>9</id><parent>9</parent><name>Kreis</name>"
                                  "</GetGroupInfoResult>");
    if (r.operation == "GetConnectionInfo" && r.body.find("<id>4</id>") != std::string::npos)
      return wrap("GetConnectionInfo", "<GetConnectionInfoResult><connectionType>Ethernet</connectionType>"
                                       "<info>127.0.0.1</info><loginName>Admin</loginName><password>S3cr3t!</password>"
                                       "</GetConnectionInfoResult>");
    if (r.operation == "GetConnectionInfo")
      return wrap("GetConnectionInfo", "<GetConnectionInfoResult><connectionType>ISDN</connectionType>"
                                       "<loginName>admin</loginName></GetConnectionInfoResult>");
    return SoapPeer::fault("Unknown operation");
  });
  reg::store().set_value(reg::Hive::CurrentUser, reg::join(reg::kRoot, "Kelmora"), "Url",
                         reg::Value::string(kelmora.url("/axis/services/KelmoraApiSoap")));
  // The manager's own login port, as a Kelmora system has none of its own.
  reg::store().set_value(reg::Hive::CurrentUser, reg::join(reg::kRoot, "TELVO"), "OzkLoginPort",
                         reg::Value::string(std::to_string(login.port())));
  systems::testing::ResetRemoteSettings();
  reload();
  EXPECT_EQ(names_below(), std::vector<std::string>({"[Kelmora]"}));
  host_.expect_dialog(204, [](ui::Dialog& d) {
    d.type(217, "kel");
    d.type(212, "kpw");
    d.click(ui::IDOK);
  });
  GUID group = kKelmoraGroupId;
  EXPECT_EQ(names_below(group), std::vector<std::string>({"Filiale", "Lager", "[Kreis]"}));
  auto system = system_named("Filiale");
  ASSERT_TRUE(system);
  EXPECT_EQ(system->IsConnected(1, 0), S_FALSE);  // address not asked yet

  // Connecting asks the service for the address and the logon: no login dialog.
  ComPtr<IUnknown> connection;
  ASSERT_EQ(system->Connect(0, nullptr, connection.put()), S_OK) << error_text();
  EXPECT_EQ(login.connections(), 1);
  EXPECT_EQ(system->IsConnected(1, 0), S_OK);
  SYSTEMINFO info{};
  system->GetSystemInfo(&info);
  EXPECT_EQ(info.conntype, CONNTYPE_ETHERNET);
  EXPECT_EQ(N(info.ethernetparam.szIpAddr), "127.0.0.1");
  ASSERT_EQ(system.as<ISystem2>()->Disconnect2(1, 1, 0, 0), S_OK);

  auto other = system_named("Lager");
  other->GetSystemInfo(&info);
  std::string user, password;
  systems::remote_service::GetKelmoraConnectionParams(info, user, password);
  EXPECT_EQ(info.conntype, CONNTYPE_ISDN);
  EXPECT_EQ(N(info.isdnparam.szCallNum), "");  // info absent: an empty call number
  EXPECT_EQ(user, "admin");
  EXPECT_EQ(password, "");
  const auto requests = kelmora.requests();
  ASSERT_EQ(requests.size(), 4u);  // list, group, and the address once per system
  EXPECT_NE(requests[2].body.find("<userName>kel</userName><password>kpw</password></credentials><id>4</id>"),
            std::string::npos);
  ASSERT_EQ(store_->Save(), S_OK);
  EXPECT_EQ(read_file(store_path()).find("Filiale"), std::string::npos);
}

TEST_F(RemoteTest, AQrvSystemConnectsThroughTheTunnelAndThePasswordTakesOnlyTheAskpassRoad) {
  peers::LoginPeer login({.password = "S3cr3t!"});
  use_qrv(true);
  serve_connection(login.port(), 4);
  open_qrv_group();
  auto system = system_named("Werk Nord");
  ASSERT_TRUE(system);
  expect_call_back_question();
  host_.expect_dialog(202, [](ui::Dialog& d) {
    EXPECT_EQ(d.text(214), "QRV");
    d.type(217, "Admin");
    d.type(212, "S3cr3t!");
    d.click(ui::IDOK);
  });
  const std::string trace_file = dir_ + "/trace.log";
  ::setenv("FRV_TRACE", "frvsystems:3", 1);
  ::setenv("FRV_TRACE_FILE", trace_file.c_str(), 1);
  platform::trace_reload_settings();
  const int64_t start = host_.virtual_clock().now_ms();
  ComPtr<IUnknown> connection;
  const HRESULT connected = system->Connect(0, nullptr, connection.put());
  ::unsetenv("FRV_TRACE");
  ::unsetenv("FRV_TRACE_FILE");
  platform::trace_reload_settings();
  ASSERT_EQ(connected, S_OK) << error_text();
  // The trace shows the SSH client's command line, and neither password.
  const std::string traced = read_file(trace_file);
  EXPECT_NE(traced.find("starting SSH client:"), std::string::npos) << traced;
  EXPECT_NE(traced.find("-l 55"), std::string::npos) << traced;
  EXPECT_EQ(traced.find(kPsk), std::string::npos);
  EXPECT_EQ(traced.find("Qrv-Pass"), std::string::npos);
  ASSERT_TRUE(connection);
  EXPECT_EQ(login.connections(), 1);  // through the stand-in's forward to the login peer
  // Five polls a second apart, then the ten seconds before the port list.
  EXPECT_GE(host_.virtual_clock().now_ms() - start, 15000);
  EXPECT_EQ(count("IsOpenConnection"), 5u);
  EXPECT_EQ(count("GetPorts"), 1u);

  // The SSH client's command line: the server's host and port, the connection as the user,
  // strict host keys, one forward per listed port (the kind the catalogue drops included).
  const auto args = record_lines("arg");
  uint32_t local_login = 0;
  ASSERT_EQ(system->GetPort(LoginPort, &local_login), S_OK);
  EXPECT_NE(local_login, login.port());
  std::vector<std::string> forwards;
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "-L") forwards.push_back(args[i + 1]);
  ASSERT_EQ(forwards.size(), 2u);
  EXPECT_EQ(forwards[0], std::to_string(local_login) + ":localhost:" + std::to_string(login.port()));
  EXPECT_NE(forwards[1].find(":localhost:9913"), std::string::npos);
  uint32_t kind13 = 1;
  ASSERT_EQ(system->GetPort(static_cast<port_t>(13), &kind13), S_OK);
  EXPECT_EQ(kind13, 0u);
  auto has = [&](std::vector<std::string> seq) { return std::search(args.begin(), args.end(), seq.begin(), seq.end()) != args.end(); };
  EXPECT_TRUE(has({"-p", "2222", "-l", "55"}));
  EXPECT_TRUE(has({"-o", "StrictHostKeyChecking=yes"}));
  EXPECT_EQ(args.back(), "qrv-cm.test");
  EXPECT_EQ(args[args.size() - 2], "--");

  // The password: through the askpass helper only; in no argument, no environment (the
  // client's or this process's).
  EXPECT_EQ(record_lines("askpass"), std::vector<std::string>({kPsk}));
  for (const auto& a : args) EXPECT_EQ(a.find(kPsk), std::string::npos) << a;
  const auto env = record_lines("env");
  EXPECT_NE(std::find(env.begin(), env.end(), "SSH_ASKPASS_REQUIRE=force"), env.end());
  EXPECT_NE(std::find(env.begin(), env.end(), "SSH_ASKPASS=" + std::string(ASKPASS_PATH)), env.end());
  for (const auto& e : env) EXPECT_EQ(e.find(kPsk), std::string::npos) << e;
  EXPECT_EQ(read_file("/proc/" + std::to_string(::getpid()) + "/environ").find(kPsk), std::string::npos);
  EXPECT_EQ(read_file("/proc/" + std::to_string(::getpid()) + "/cmdline").find(kPsk), std::string::npos);

  // Disconnecting the last login ends the tunnel and closes the connection made here.
  ComPtr<ISystem2> s2 = system.as<ISystem2>();
  ASSERT_EQ(s2->Disconnect2(1, 1, 0, 0), S_OK);
  const int pid = std::stoi(record_lines("pid").at(0));
  EXPECT_NE(::kill(pid, 0), 0);  // ended and collected
  EXPECT_EQ(count("CloseConnection"), 1u);
  EXPECT_NE(peer_->requests().back().body.find("<connectionId>55</connectionId><force>false</force>"),
            std::string::npos);
  uint32_t port = 1;
  ASSERT_EQ(system->GetPort(LoginPort, &port), S_OK);
  EXPECT_EQ(port, 0u);
}

TEST_F(RemoteTest, AnUnknownHostKeyRefusesTheConnectionWithAMessage) {
  use_qrv(true);
  serve_connection(1, 0, "unknown-host.test");
  open_qrv_group();
  auto system = system_named("Werk Nord");
  expect_call_back_question();
  ComPtr<IUnknown> connection;
  EXPECT_EQ(system->Connect(0, nullptr, connection.put()), E_FAIL);
  EXPECT_NE(error_text().find("The host key of the QRV connection server unknown-host.test is unknown or has changed"),
            std::string::npos)
      << error_text();
  EXPECT_TRUE(record_lines("askpass").empty());  // refused before any password was handed over
  EXPECT_EQ(count("CloseConnection"), 1u);        // the connection made here is closed again
}

TEST_F(RemoteTest, ATunnelThatTheServerEndedFailsEveryLaterPortRequest) {
  peers::LoginPeer login;
  use_qrv(true);
  serve_connection(login.port(), 0);
  open_qrv_group();
  auto system = system_named("Werk Nord");
  SYSTEMINFO info{};
  system->GetSystemInfo(&info);
  host_.expect_progress("Connecting");
  ASSERT_TRUE(systems::remote_service::OpenQrvConnection(info, false));
  uint32_t port = 0;
  ASSERT_EQ(system->GetPort(LoginPort, &port), S_OK);
  EXPECT_NE(port, 0u);
  const int pid = std::stoi(record_lines("pid").at(0));
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  siginfo_t ended{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOWAIT), 0);  // dead, not collected
  EXPECT_EQ(system->GetPort(LoginPort, &port), E_FAIL);
  EXPECT_EQ(error_text(), "The secure connection to the QRV server has been closed by the server.");
  EXPECT_EQ(system->GetPort(HttpPort, &port), E_FAIL);
  EXPECT_EQ(error_text(), "A secure connection to the QRV server does not exist.");
}

TEST_F(RemoteTest, NoCallBackWithin120SecondsAndAnotherClientsConnectionFail) {
  use_qrv(false);
  serve_connection(1, 1000000);
  open_qrv_group();
  auto system = system_named("Werk Nord");
  SYSTEMINFO info{};
  system->GetSystemInfo(&info);
  EXPECT_EQ(N(info.ethernetparam.szIpAddr), "127.0.0.1");  // the server's own address without the tunnel
  expect_call_back_question();
  // The logon hold-off's tick moves 10 s a call, so the failed attempt holds off no later one.
  uint32_t tick = 1;
  systems::testing::SetTickSource([&tick] { return tick += 10000; });
  const int64_t start = host_.virtual_clock().now_ms();
  ComPtr<IUnknown> connection;
  EXPECT_EQ(system->Connect(0, nullptr, connection.put()), E_FAIL);
  EXPECT_EQ(error_text(), "The remote customer system has not established a connection to the server.");
  EXPECT_GT(host_.virtual_clock().now_ms() - start, 120000);
  EXPECT_LE(host_.virtual_clock().now_ms() - start, 122000);
  EXPECT_EQ(count("IsOpenConnection"), 121u);  // once a second
  EXPECT_EQ(count("CloseConnection"), 1u);

  // Another client holds the system's connection: it is not taken over.
  answer("FindOpenConnection", "/2010/01/qrv",
         "<FindOpenConnectionResult>true</FindOpenConnectionResult><connectionId>54</connectionId>");
  host_.expect_message("The QRV server will make a phone call", ui::IDOK);
  EXPECT_EQ(system->Connect(0, nullptr, connection.put()), E_FAIL);
  systems::testing::SetTickSource(nullptr);
  EXPECT_EQ(error_text(), "The remote customer system is already connected to another instance.");
  EXPECT_EQ(count("CreateConnection"), 1u);
  EXPECT_EQ(system->IsConnected(1, 0), S_FALSE);  // connection number 0
}

TEST_F(RemoteTest, SettingsOfAWrongTypeAreIgnoredAndAHostNameIsLookedUp) {
  const std::string key = reg::join(reg::kRoot, "QRV");
  struct Case {
    std::optional<reg::Value> enabled, tunnel, url;
    bool want_enabled, want_tunnel;
    std::string want_url;
  } cases[] = {
      {std::nullopt, std::nullopt, reg::Value::string("https://h/q"), false, true, ""},
      {reg::Value::string("1"), reg::Value::string("0"), reg::Value::string("https://h/q"), false, true, ""},
      {reg::Value::dword(2), reg::Value::dword(0), reg::Value::string("https://h/q"), false, false, ""},
      {reg::Value::dword(1), reg::Value::dword(7), reg::Value::string("https://h/q"), true, true, "https://h/q"},
      {reg::Value::dword(1), std::nullopt, reg::Value::string(std::string(300, 'u')), true, true, ""},
      {reg::Value::dword(1), std::nullopt, reg::Value::dword(5), true, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want_url);
    reg::store().delete_tree(reg::Hive::CurrentUser, key);
    if (c.enabled) reg::store().set_value(reg::Hive::CurrentUser, key, "Enabled", *c.enabled);
    if (c.tunnel) reg::store().set_value(reg::Hive::CurrentUser, key, "UseSshTunnel", *c.tunnel);
    if (c.url) reg::store().set_value(reg::Hive::CurrentUser, key, "Url", *c.url);
    systems::testing::ResetRemoteSettings();
    const auto& s = systems::remote_service::ReadQrvSettings();
    EXPECT_EQ(s.enabled, c.want_enabled);
    EXPECT_EQ(s.tunnel, c.want_tunnel);
    EXPECT_EQ(s.url, c.want_url);
  }
  reg::store().set_value(reg::Hive::CurrentUser, key, "Url", reg::Value::string("https://localhost:8443/qrv"));
  systems::testing::ResetRemoteSettings();
  EXPECT_EQ(systems::remote_service::GetQrvServerAddress(), "127.0.0.1");
}

TEST_F(RemoteTest, AnSshProgramThatCannotBeFoundLeavesNoSecureConnection) {
  use_qrv(true);
  serve_connection(1, 0);
  ::setenv("QRV_SSH", "no-such-ssh-program", 1);
  open_qrv_group();
  auto system = system_named("Werk Nord");
  SYSTEMINFO info{};
  system->GetSystemInfo(&info);
  host_.expect_progress("Connecting");
  ASSERT_TRUE(systems::remote_service::OpenQrvConnection(info, false));
  uint32_t port = 0;
  EXPECT_EQ(system->GetPort(LoginPort, &port), E_FAIL);
  EXPECT_EQ(error_text(),
            "The secure connection to the QRV server could not be established (no-such-ssh-program: No such file or "
            "directory).");
  // The port list is not asked for again; the tunnel is missing.
  EXPECT_EQ(system->GetPort(LoginPort, &port), E_FAIL);
  EXPECT_EQ(error_text(), "A secure connection to the QRV server does not exist.");
  EXPECT_EQ(count("GetPorts"), 1u);
}

TEST_F(RemoteTest, TakingOverClosesTheOtherConnectionAndAnOpenOneIsReused) {
  use_qrv(true);
  serve_connection(1, 0);
  answer("FindOpenConnection", "/2010/01/qrv",
         "<FindOpenConnectionResult>true</FindOpenConnectionResult><connectionId>54</connectionId>");
  open_qrv_group();
  auto system = system_named("Werk Nord");
  SYSTEMINFO info{};
  system->GetSystemInfo(&info);
  host_.expect_progress("Connecting");
  ASSERT_TRUE(systems::remote_service::OpenQrvConnection(info, true));
  EXPECT_EQ(info.attributes, static_cast<uint32_t>(SYSTEM_ATTRIBUTE_QRV | SYSTEM_ATTRIBUTE_QRV_CONNECTION));
  const auto requests = peer_->requests();
  const auto close = std::find_if(requests.begin(), requests.end(),
                                  [](const SoapPeer::Request& r) { return r.operation == "CloseConnection"; });
  ASSERT_NE(close, requests.end());
  EXPECT_NE(close->body.find("<connectionId>54</connectionId><force>true</force>"), std::string::npos);
  EXPECT_EQ(count("CreateConnection"), 1u);
  // Open on the server: reused, without a progress window or a new connection.
  ASSERT_TRUE(systems::remote_service::OpenQrvConnection(info, false));
  EXPECT_EQ(count("CreateConnection"), 1u);
  EXPECT_EQ(count("FindOpenConnection"), 1u);
}

// The SSH host comes from the server: one that ssh could take for an option is refused before
// any program is started.
TEST_F(RemoteTest, AnSshHostThatLooksLikeAnOptionIsRefused) {
  use_qrv(true);
  serve_connection(1, 0, "-oProxyCommand=touch%20owned");
  open_qrv_group();
  auto system = system_named("Werk Nord");
  SYSTEMINFO info{};
  system->GetSystemInfo(&info);
  host_.expect_progress("Connecting");
  ASSERT_TRUE(systems::remote_service::OpenQrvConnection(info, false));
  uint32_t port = 0;
  EXPECT_EQ(system->GetPort(LoginPort, &port), E_FAIL);
  EXPECT_EQ(error_text(), "The secure connection to the QRV server could not be established (host).");
  EXPECT_FALSE(std::filesystem::exists(record_));  // no SSH client was started
}

}  // namespace
}  // namespace systems_test
