// The systems of the two remote-management services and the QRV connections with their SSH
// tunnel. What is held where:
//
//   catalogue (store::Logins)   the typed logins of both services and "list fetched" flags
//   SystemRecord                 service numbers, QRV connection number, port table, tunnel pid
//   here                         the settings and the QRV server's address, read once per process
//
// The SSH client is OpenSSH `ssh` (or $QRV_SSH) started with an argument vector. Its password
// (the connection's pre-shared key) is written into a pipe that becomes the client's standard
// input; the askpass helper that ssh runs (SSH_ASKPASS, SSH_ASKPASS_REQUIRE=force) reads it from
// there. It is never on a command line, never in an environment, never traced. Host keys are
// checked strictly against the user's known hosts: an unknown or changed key ends the client and
// the connection fails with a message. Waiting (the 120 s for a new connection, the 10 s before
// the port list, the start check of the client) runs on the host's clock.
#include "systems/remote.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include "kfgrmsg/format.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/proc.h"
#include "platform/registry/registry.h"
#include "platform/trace.h"
#include "remote/kelmora.h"
#include "remote/qrv.h"
#include "systems/connect.h"
#include "systems/system_store.h"
#include "ui/host.h"
#include "ui/resources.h"

namespace systems {
namespace remote_service {

namespace {

namespace reg = platform::registry;
namespace ui = platform::ui;
using platform::com::ComError;
using platform::com::E_FAIL;
using remote::SoapError;
using remote::SoapState;

platform::TraceChannel Trace() {
  static platform::TraceChannel channel = platform::trace_register("frvsystems");
  return channel;
}

// String ids of the remote-service texts.
enum : int {
  kAlreadyConnected = 300,
  kNoConnection = 301,
  kProgressTitle = 302,
  kConnectingTo = 303,
  kStep1 = 304,
  kStep1Done = 305,
  kStep2 = 306,
  kStep2Done = 307,
  kClosedByServer = 309,
  kNoSecureConnection = 310,
  kSocketError = 311,
  kNotEstablished = 312,
  kHostKey = 313,
  kHostNotFound = 314,
  kNoData = 315,
  kQrvStateFirst = 320,  // 320 + the client's state; 327 is the fault text
};

std::string Text(int id, std::initializer_list<std::string> inserts = {}) {
  std::vector<kfgrmsg::Insert> values;
  for (const auto& v : inserts) values.push_back(kfgrmsg::Insert::of_text(v));
  const std::string pattern = ui::load_string(ui::ResourceRef{&SystemsResources()}, id);
  return kfgrmsg::format_message(pattern, values).value_or(pattern);
}

void Wipe(std::string& s) { remote::wipe(s); }

struct Cache {
  std::mutex mutex;
  std::optional<QrvSettings> qrv;
  std::optional<std::string> kelmora_url;
  std::string server_address;
  std::string askpass;
};

Cache& C() {
  static Cache* cache = new Cache;
  return *cache;
}

// A system's own settings in the user's hive, and the value that keeps its port mapper's port.
constexpr char kPortmapperValue[] = "PortmapperPort";
std::string SettingsKey(const GUID& id) {
  return std::string(reg::kRoot) + "\\SystemManager\\Systems\\" + platform::com::guid_to_string(id);
}

// A string value of at most 299 bytes (the settings' 300-byte buffers); "" otherwise.
std::string ReadUrl(const std::string& key) {
  auto v = reg::store().get_value(reg::Hive::CurrentUser, key, "Url");
  if (!v || (v->type != reg::ValueType::String && v->type != reg::ValueType::ExpandString)) return {};
  std::string text = v->text;
  if (text.size() >= 300) return {};
  return text;
}

// A failed QRV call: its text as the description (the fault's text for a SOAP fault).
[[noreturn]] void ThrowQrvError(const SoapError& e) {
  platform::trace(Trace(), 3, "method failed (hr = %08x)", static_cast<unsigned>(E_FAIL));
  const int state = static_cast<int>(e.state());
  throw CatalogueError(E_FAIL, e.state() == SoapState::SoapFault ? Text(kQrvStateFirst + state, {e.fault()})
                                                                  : Text(kQrvStateFirst + state));
}

remote::qrv::Client QrvClient() {
  const QrvSettings& s = ReadQrvSettings();
  remote::qrv::Client client(s.enabled && !s.url.empty() ? s.url : remote::qrv::kDefaultEndpoint);
  const RemoteLogins& logins = store::Logins();
  client.set_login(logins.qrv_user, logins.qrv_password);
  return client;
}

remote::kelmora::Client KelmoraClient() {
  const std::string& url = ReadKelmoraUrl();
  remote::kelmora::Client client(!url.empty() && url.size() <= 2083 ? url : remote::kelmora::kDefaultEndpoint);
  const RemoteLogins& logins = store::Logins();
  client.set_login(logins.kelmora_user, logins.kelmora_password);
  return client;
}

// Runs one QRV call with its traces; `result` gives the text traced after success ("" none).
// The login is read under the catalogue lock; the call itself needs no lock of its own.
template <class F>
auto Qrv(const char* name, F&& call) {
  platform::trace(Trace(), 3, "calling web service: %s()...", name);
  try {
    auto client = [] {
      std::lock_guard guard(store::Lock());
      return QrvClient();
    }();
    return call(client);
  } catch (const SoapError& e) {
    ThrowQrvError(e);
  }
}

template <class F>
auto Kelmora(F&& call) {
  try {
    auto client = [] {
      std::lock_guard guard(store::Lock());
      return KelmoraClient();
    }();
    return call(client);
  } catch (const SoapError& e) {
    throw CatalogueError(E_FAIL, e.fault());
  }
}

std::u16string Wide(const std::optional<std::string>& text) {
  return text ? platform::com::utf8_to_utf16(*text) : std::u16string();
}

constexpr int kMaxGroupChain = 64;

GUID FindOrAddKelmoraGroupAt(int32_t group, int depth) {
  if (group == 0 || depth > kMaxGroupChain) return kKelmoraGroupId;
  std::lock_guard guard(store::Lock());
  if (auto id = store::FindGroupIf([&](const SystemGroupRecord& g) { return g.kelmora_group == static_cast<uint32_t>(group); })) return *id;
  const auto info = Kelmora([&](remote::kelmora::Client& c) { return c.GetGroupInfo(group); });
  SystemGroupRecord g;
  g.info.id = store::NewId();
  SetTextField(g.info.szName, info.name ? Wide(info.name) : u"anonymous");
  g.info.flags = SGIF_NAME;
  if (info.remark) {
    SetTextField(g.info.szRemark, Wide(info.remark));
    g.info.flags |= SGIF_REMARK;
  }
  g.kelmora_group = info.id;
  g.qrv_level = -1;
  // The chain up to the built-in group first; a chain that comes back to this group (the
  // service's own fault) ends at the built-in group instead of going round for ever.
  g.parent = info.parent == group ? kKelmoraGroupId : FindOrAddKelmoraGroupAt(info.parent, depth + 1);
  store::InsertGroupRecord(g);
  return g.info.id;
}

GUID FindOrAddQrvGroupAt(int32_t group, int32_t level, int depth) {
  if (group == 0 || depth > kMaxGroupChain) return kQrvGroupId;
  std::lock_guard guard(store::Lock());
  if (auto id = store::FindGroupIf(
          [&](const SystemGroupRecord& g) { return g.qrv_group == static_cast<uint32_t>(group) && g.qrv_level == level; }))
    return *id;
  const auto info = Qrv("GetGroupInfo2", [&](remote::qrv::Client& c) { return c.GetGroupInfo2(group, level); });
  SystemGroupRecord g;
  g.info.id = store::NewId();
  SetTextField(g.info.szName, info.Name ? Wide(info.Name) : u"anonymous");
  g.info.flags = SGIF_NAME;
  if (info.Remark) {
    SetTextField(g.info.szRemark, Wide(info.Remark));
    g.info.flags |= SGIF_REMARK;
  }
  g.qrv_group = info.Id;
  g.qrv_level = level;
  g.parent = FindOrAddQrvGroupAt(info.Parent, level + 1, depth + 1);
  store::InsertGroupRecord(g);
  return g.info.id;
}

std::string Ipv4Address() {
  const QrvSettings& s = ReadQrvSettings();
  return s.tunnel ? std::string("127.0.0.1") : GetQrvServerAddress();
}

// Waits on the host's clock up to `ms` for the child to end; with `events`, also returns early
// (false) once `ready` says so, and waits for the child's end in real time between the clock's
// steps, so an ending child is seen at once.
bool WaitForExit(int pid, int ms, const std::function<bool()>& ready = nullptr) {
  ui::Clock& clock = ui::clock();
  const int64_t start = clock.now_ms();
  const int pidfd = ready ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1;
  bool ended = false;
  for (;;) {
    if (platform::reap_process(pid)) {
      ended = true;
      break;
    }
    if (ready && ready()) break;
    if (clock.now_ms() - start >= ms) break;
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      ::poll(&p, 1, 50);
    }
    clock.sleep(50);
  }
  if (pidfd >= 0) ::close(pidfd);
  return ended;
}

// Whether every port is being listened on (the SSH client has set up its forwards).
bool Listening(const std::vector<int32_t>& ports) {
  if (ports.empty()) return false;
  std::vector<bool> seen(ports.size(), false);
  for (const char* file : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::istringstream row(line);
      std::string slot, local, remote_address, state;
      row >> slot >> local >> remote_address >> state;
      const size_t colon = local.rfind(':');
      if (state != "0A" || colon == std::string::npos) continue;
      const long port = std::strtol(local.c_str() + colon + 1, nullptr, 16);
      for (size_t i = 0; i < ports.size(); ++i) seen[i] = seen[i] || ports[i] == port;
    }
  }
  for (bool b : seen)
    if (!b) return false;
  return true;
}

std::string ReadMessages(int fd) {
  std::string out(4096, '\0');
  const ssize_t n = fd >= 0 ? ::pread(fd, out.data(), out.size(), 0) : -1;
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// The program named by $QRV_SSH (default "ssh"): a path, or a name looked up in $PATH.
std::optional<std::string> FindProgram(const std::string& program) {
  auto usable = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
  };
  if (program.find('/') != std::string::npos) return usable(program) ? std::optional(program) : std::nullopt;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t at = 0;
  while (at <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', at), dirs.size());
    const std::string dir = dirs.substr(at, end - at);
    if (!dir.empty() && usable(dir + "/" + program)) return dir + "/" + program;
    at = end + 1;
  }
  return std::nullopt;
}

// A host name or address the SSH client can only take as its destination.
bool PlainHost(const std::string& host) {
  if (host.empty() || host.size() > 255 || host[0] == '-') return false;
  for (unsigned char c : host)
    if (!(std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '_')) return false;
  return true;
}

}  // namespace

const QrvSettings& ReadQrvSettings() {
  std::lock_guard guard(C().mutex);
  if (!C().qrv) {
    QrvSettings s;
    const std::string key = reg::join(reg::kRoot, "QRV");
    auto enabled = reg::store().get_value(reg::Hive::CurrentUser, key, "Enabled");
    s.enabled = enabled && enabled->type == reg::ValueType::Dword && enabled->number == 1;
    auto tunnel = reg::store().get_value(reg::Hive::CurrentUser, key, "UseSshTunnel");
    if (tunnel && tunnel->type == reg::ValueType::Dword) s.tunnel = tunnel->number != 0;
    if (s.enabled) s.url = ReadUrl(key);
    C().qrv = s;
  }
  return *C().qrv;
}

const std::string& ReadKelmoraUrl() {
  std::lock_guard guard(C().mutex);
  if (!C().kelmora_url) C().kelmora_url = ReadUrl(reg::join(reg::kRoot, "Kelmora"));
  return *C().kelmora_url;
}

std::string GetQrvServerAddress() {
  std::lock_guard guard(store::Lock());
  if (!C().server_address.empty()) return C().server_address;
  const remote::UrlParts parts = remote::split_url(ReadQrvSettings().url);
  if (!parts.valid || parts.host.empty()) throw ComError(platform::com::E_INVALIDARG);
  std::string address = parts.host;
  if (!std::isdigit(static_cast<unsigned char>(address[0]))) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(address.c_str(), nullptr, &hints, &found);
    if (rc != 0 || !found) {
      platform::trace(Trace(), 3, "function gethostbyname failed (%d)", rc);
      if (rc == EAI_NONAME) throw CatalogueError(E_FAIL, Text(kHostNotFound));
      if (rc == EAI_NODATA) throw CatalogueError(E_FAIL, Text(kNoData));
      throw ComError(E_FAIL);
    }
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
    ::freeaddrinfo(found);
    address = text;
  }
  C().server_address = address;
  return address;
}

void ImportKelmoraSystems() {
  std::lock_guard guard(store::Lock());
  store::EnsureCatalogueLoaded();
  RemoteLogins& logins = store::Logins();
  if (logins.kelmora_fetched) return;
  std::string name, password;
  if (RunNameAndPasswordDialog(204, name, password) != ui::IDOK) return;
  Wipe(logins.kelmora_password);
  logins.kelmora_user = name;
  logins.kelmora_password = password;
  Wipe(password);
  platform::trace(Trace(), 3, "contacting web service at %s...", ReadKelmoraUrl().c_str());
  std::vector<remote::kelmora::SystemInfo> systems;
  try {
    systems = Kelmora([](remote::kelmora::Client& c) { return c.GetSystems(); });
  } catch (const CatalogueError& e) {
    platform::trace(Trace(), 3, "method GetSystems failed (hr = %08x)", static_cast<unsigned>(e.error()));
    throw;
  }
  logins.kelmora_fetched = true;
  for (const auto& s : systems) {
    SystemRecord r;
    r.kelmora_system = s.id;
    r.kelmora_group = s.parent;
    r.info.attributes |= SYSTEM_ATTRIBUTE_KELMORA;
    r.info.id = store::NewId();
    r.parent = FindOrAddKelmoraGroup(s.parent);
    r.info.conntype = CONNTYPE_NONE;
    SetTextField(r.info.szName, Wide(s.name));
    SetTextField(r.info.szRemark, Wide(s.remark));
    SetTextField(r.info.customer.szName, Wide(s.customer_name));
    r.info.flags = SIF_NAME | SIF_REMARK | SIF_CUSTOMER;
    store::InsertSystemRecord(r);
  }
}

void ImportQrvSystems() {
  std::lock_guard guard(store::Lock());
  store::EnsureCatalogueLoaded();
  RemoteLogins& logins = store::Logins();
  if (logins.qrv_fetched) return;
  std::string name, password;
  if (RunNameAndPasswordDialog(205, name, password) != ui::IDOK) return;
  Wipe(logins.qrv_password);
  logins.qrv_user = name;
  logins.qrv_password = password;
  Wipe(password);
  const auto systems = Qrv("GetSystems", [](remote::qrv::Client& c) {
    return c.GetSystems(remote::qrv::SystemType::Tessavo400);
  });
  platform::trace(Trace(), 3, " => %d", static_cast<int>(systems.size()));
  logins.qrv_fetched = true;
  for (const auto& s : systems) {
    SystemRecord r;
    r.qrv_system = s.Id;
    r.qrv_group = s.Parent;
    r.info.attributes |= SYSTEM_ATTRIBUTE_QRV;
    r.info.id = store::NewId();
    r.parent = FindOrAddQrvGroup(s.Parent, 0);
    r.info.conntype = CONNTYPE_ETHERNET;
    SetTextField(r.info.ethernetparam.szIpAddr, platform::com::utf8_to_utf16(Ipv4Address()));
    r.info.flags = SIF_ETHERNETPARAM;
    if (s.Name) {
      SetTextField(r.info.szName, Wide(s.Name));
      r.info.flags |= SIF_NAME;
    }
    if (s.Remark) {
      SetTextField(r.info.szRemark, Wide(s.Remark));
      r.info.flags |= SIF_REMARK;
    }
    if (s.CustomerName) {
      SetTextField(r.info.customer.szName, Wide(s.CustomerName));
      r.info.flags |= SIF_CUSTOMER;
    }
    store::InsertSystemRecord(r);
  }
}

GUID FindOrAddKelmoraGroup(int32_t group) { return FindOrAddKelmoraGroupAt(group, 0); }

GUID FindOrAddQrvGroup(int32_t group, int32_t level) { return FindOrAddQrvGroupAt(group, level, 0); }

void GetKelmoraConnectionParams(SYSTEMINFO& info, std::string& user, std::string& password) {
  std::lock_guard guard(store::Lock());
  SystemRecord& r = store::FindSystemRecord(info.id);
  if (r.info.conntype == CONNTYPE_NONE) {
    const auto c = Kelmora([&](remote::kelmora::Client& client) { return client.GetConnectionInfo(r.kelmora_system); });
    const std::u16string address = Wide(c.info);
    switch (c.connectionType) {
      case remote::kelmora::ConnectionType::S0:
        r.info.conntype = CONNTYPE_INTS0;
        SetTextField(r.info.ints0param.szCallNum, address);
        r.info.flags |= SIF_INTS0PARAM;
        break;
      case remote::kelmora::ConnectionType::ISDN:
        r.info.conntype = CONNTYPE_ISDN;
        SetTextField(r.info.isdnparam.szCallNum, address);
        r.info.flags |= SIF_ISDNPARAM;
        break;
      case remote::kelmora::ConnectionType::Ethernet:
        r.info.conntype = CONNTYPE_ETHERNET;
        SetTextField(r.info.ethernetparam.szIpAddr, address);
        r.info.flags |= SIF_ETHERNETPARAM;
        break;
    }
    r.login_name = Wide(c.loginName);
    r.login_password = Wide(c.password);
  }
  info = r.info;
  user = platform::com::utf16_to_utf8(r.login_name);
  password = platform::com::utf16_to_utf8(r.login_password);
}

bool IsQrvConnectionOpen(const GUID& id) {
  int32_t connection = 0;
  {
    std::lock_guard guard(store::Lock());
    connection = store::FindSystemRecord(id).qrv_connection;
  }
  if (connection == 0) return false;
  const bool open = Qrv("IsOpenConnection", [&](remote::qrv::Client& c) { return c.IsOpenConnection(connection); });
  platform::trace(Trace(), 3, " => %s", open ? "true" : "false");
  return open;
}

bool OpenQrvConnection(SYSTEMINFO& info, bool take_over) {
  std::lock_guard guard(store::Lock());
  SystemRecord& r = store::FindSystemRecord(info.id);
  auto is_open = [&](int32_t connection) {
    const bool open = Qrv("IsOpenConnection", [&](remote::qrv::Client& c) { return c.IsOpenConnection(connection); });
    platform::trace(Trace(), 3, " => %s", open ? "true" : "false");
    return open;
  };
  if (r.qrv_connection == 0 || !is_open(r.qrv_connection)) {
    if (r.qrv_connection == 0) {
      const auto found =
          Qrv("FindOpenConnection", [&](remote::qrv::Client& c) { return c.FindOpenConnection(r.qrv_system); });
      platform::trace(Trace(), 3, " => %s", found ? "true" : "false");
      if (found) {
        r.qrv_connection = 0;
        if (!take_over || *found < 1) throw CatalogueError(E_FAIL, Text(kAlreadyConnected));
        Qrv("CloseConnection", [&](remote::qrv::Client& c) {
          c.CloseConnection(*found, true);
          return 0;
        });
      }
    }
    r.qrv_connection = 0;

    auto progress = ui::host().progress(Text(kProgressTitle), 0x6C);
    progress->set_line(1, Text(kConnectingTo, {platform::com::utf16_to_utf8(FieldText(r.info.szName))}));
    progress->set_line(2, Text(kStep1));
    const int32_t connection =
        Qrv("CreateConnection", [&](remote::qrv::Client& c) { return c.CreateConnection(r.qrv_system); });
    platform::trace(Trace(), 3, " => %d", connection);
    r.qrv_connection = connection;
    r.qrv_created_here = true;
    progress->set_line(2, Text(kStep1Done));
    progress->set_line(3, Text(kStep2));
    // Once a second, the first time a second after the request returned, for up to 120 s.
    ui::Clock& clock = ui::clock();
    const int64_t start = clock.now_ms();
    for (;;) {
      clock.sleep(1000);
      if (is_open(connection)) break;
      if (clock.now_ms() - start > 120000) throw CatalogueError(E_FAIL, Text(kNoConnection));
    }
    progress->set_line(3, Text(kStep2Done));
    r.info.attributes |= SYSTEM_ATTRIBUTE_QRV_CONNECTION;
    r.info.conntype = CONNTYPE_ETHERNET;
    SetTextField(r.info.ethernetparam.szIpAddr, platform::com::utf8_to_utf16(Ipv4Address()));
    r.info.flags |= SIF_ETHERNETPARAM;
  }
  info = r.info;
  return true;
}

void CloseQrvConnection(const GUID& id) {
  std::lock_guard guard(store::Lock());
  SystemRecord& r = store::FindSystemRecord(id);
  StopTunnel(r);
  const int32_t connection = r.qrv_connection;
  const bool here = r.qrv_created_here;
  // The record forgets the connection also when the server's close fails.
  r.qrv_connection = 0;
  r.qrv_ports_fetched = false;
  r.ports.clear();
  if (here && connection != 0)
    Qrv("CloseConnection", [&](remote::qrv::Client& c) {
      c.CloseConnection(connection, false);
      return 0;
    });
}

uint32_t GetSystemPort(const GUID& id, port_t kind) {
  std::lock_guard guard(store::Lock());
  SystemRecord& r = store::FindSystemRecord(id);
  if ((r.info.attributes & SYSTEM_ATTRIBUTE_QRV) && r.qrv_connection != 0) {
    const bool tunnel = ReadQrvSettings().tunnel;
    if (!r.qrv_ports_fetched) {
      r.qrv_ports_fetched = true;
      ui::clock().sleep(10000);
      const int32_t connection = r.qrv_connection;
      auto list = Qrv("GetPorts", [&](remote::qrv::Client& c) { return c.GetPorts(connection); });
      platform::trace(Trace(), 3, " => %d", static_cast<int>(list.size()));
      if (tunnel) {
        const auto server = Qrv("GetServerInfo2", [](remote::qrv::Client& c) { return c.GetServerInfo2(); });
        const auto info =
            Qrv("GetConnectionInfo", [&](remote::qrv::Client& c) { return c.GetConnectionInfo(connection); });
        std::vector<int32_t> numbers;
        for (const auto& p : list) numbers.push_back(p.PortNumber);
        std::string key = info.PreSharedKey.value_or("");
        Tunnel t;
        try {
          t = StartSshTunnel(server.ConnectionManagerHost.value_or(""), server.ConnectionManagerPort, connection, key,
                             numbers);
        } catch (...) {
          Wipe(key);
          throw;
        }
        Wipe(key);
        r.tunnel_pid = t.pid;
        r.tunnel_messages_fd = t.messages_fd;
        for (size_t i = 0; i < list.size(); ++i) list[i].PortNumber = numbers[i];
      }
      for (const auto& p : list)
        if (p.Port >= 0 && p.Port <= 12) r.ports[static_cast<port_t>(p.Port)] = static_cast<uint32_t>(p.PortNumber);
    }
    if (tunnel) {
      if (r.tunnel_pid != 0 && platform::reap_process(r.tunnel_pid)) {
        r.tunnel_pid = 0;
        if (r.tunnel_messages_fd >= 0) ::close(r.tunnel_messages_fd);
        r.tunnel_messages_fd = -1;
        throw CatalogueError(E_FAIL, Text(kClosedByServer));
      }
      if (r.tunnel_pid == 0) throw CatalogueError(E_FAIL, Text(kNoSecureConnection));
    }
  }
  auto it = r.ports.find(kind);
  if (it != r.ports.end()) return it->second;
  // The port mapper's port the user gave in the system's properties, kept with its settings.
  if (kind == RpcPortmapperPort && !(r.info.attributes & SYSTEM_ATTRIBUTE_QRV)) {
    const auto v = reg::get_dword(reg::Hive::CurrentUser, SettingsKey(id), kPortmapperValue);
    if (v && *v <= 0xFFFF) return *v;
  }
  return 0;
}

void SetSystemPort(const GUID& id, port_t kind, uint32_t number) {
  std::lock_guard guard(store::Lock());
  SystemRecord& r = store::FindSystemRecord(id);
  r.ports[kind] = number;
  if (kind != RpcPortmapperPort || (r.info.attributes & SYSTEM_ATTRIBUTE_QRV)) return;
  if (number == 0)
    reg::store().delete_value(reg::Hive::CurrentUser, SettingsKey(id), kPortmapperValue);
  else
    reg::store().set_value(reg::Hive::CurrentUser, SettingsKey(id), kPortmapperValue, reg::Value::dword(number));
}

uint16_t GetFreeLocalPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
  if (fd >= 0) ::close(fd);
  if (!ok) throw CatalogueError(E_FAIL, Text(kSocketError));
  return ntohs(addr.sin_port);
}

Tunnel StartSshTunnel(const std::string& host, int32_t ssh_port, int32_t connection, const std::string& password,
                      std::vector<int32_t>& ports) {
  const char* named = std::getenv("QRV_SSH");
  const std::string program = named && *named ? named : "ssh";
  const auto path = FindProgram(program);
  if (!path) {
    const char* env_path = std::getenv("PATH");
    platform::trace(Trace(), 1, "%s not found in PATH", program.c_str());
    platform::trace(Trace(), 1, "PATH=%s", env_path ? env_path : "<not set>");
    throw CatalogueError(E_FAIL, Text(kNotEstablished, {program + ": " + std::strerror(ENOENT)}));
  }
  if (!PlainHost(host)) {
    platform::trace(Trace(), 1, "unusable SSH host from the QRV server");
    throw CatalogueError(E_FAIL, Text(kNotEstablished, {"host"}));
  }
  std::vector<std::string> args = {"-T", "-N", "-p", std::to_string(ssh_port), "-l", std::to_string(connection),
                                   // The first value of an option counts: these hold against $QRV_SSH_OPTIONS.
                                   "-o", "StrictHostKeyChecking=yes", "-o", "BatchMode=no", "-o",
                                   "NumberOfPasswordPrompts=1", "-o", "ExitOnForwardFailure=yes", "-o",
                                   "PreferredAuthentications=keyboard-interactive,password"};
  for (int32_t& p : ports) {
    const uint16_t local = GetFreeLocalPort();
    args.push_back("-L");
    args.push_back(std::to_string(local) + ":localhost:" + std::to_string(p));
    p = local;
  }
  if (const char* extra = std::getenv("QRV_SSH_OPTIONS"); extra && *extra) {
    std::istringstream words(extra);
    for (std::string w; words >> w;) args.push_back(w);
  }
  args.push_back("--");
  args.push_back(host);

  std::string line = program;
  for (const auto& a : args) line += " " + a;
  platform::trace(Trace(), 3, "starting SSH client:");
  platform::trace(Trace(), 3, "%s", line.c_str());

  // The password goes into a pipe that becomes the client's standard input.
  int pipe_fds[2];
  if (password.size() + 1 > 65536 || ::pipe2(pipe_fds, O_CLOEXEC) != 0)
    throw CatalogueError(E_FAIL, Text(kNotEstablished, {"c"}));
  std::string secret;
  secret.reserve(password.size() + 1);
  secret = password;
  secret += '\n';
  const bool written = ::write(pipe_fds[1], secret.data(), secret.size()) == static_cast<ssize_t>(secret.size());
  Wipe(secret);
  ::close(pipe_fds[1]);
  const int messages = ::memfd_create("ssh-messages", MFD_CLOEXEC);
  std::string askpass;
  {
    std::lock_guard guard(C().mutex);
    askpass = C().askpass.empty() ? platform::install_module_dir() + "/../bin/frvaskpass" : C().askpass;
  }
  platform::SpawnOptions options;
  options.set_environment = {"SSH_ASKPASS=" + askpass, "SSH_ASKPASS_REQUIRE=force"};
  options.stdin_fd = pipe_fds[0];
  options.stderr_fd = messages;
  std::string error;
  const int pid = written && messages >= 0 ? platform::start_process(*path, args, "", options, &error) : -1;
  ::close(pipe_fds[0]);
  if (pid <= 0) {
    if (messages >= 0) ::close(messages);
    platform::trace(Trace(), 1, "cannot start the SSH client: %s", error.c_str());
    throw CatalogueError(E_FAIL, Text(kNotEstablished, {"c"}));
  }
  // Up to two seconds: an SSH client that ends meanwhile did not get through; one whose forwards
  // listen is up.
  if (WaitForExit(pid, 2000, [&] { return Listening(ports); })) {
    const std::string said = ReadMessages(messages);
    ::close(messages);
    platform::trace(Trace(), 1, "SSH client ended: %s", said.c_str());
    if (said.find("Host key verification failed") != std::string::npos)
      throw CatalogueError(E_FAIL, Text(kHostKey, {host}));
    std::string last = said;
    while (!last.empty() && (last.back() == '\n' || last.back() == '\r')) last.pop_back();
    if (const size_t nl = last.find_last_of("\r\n"); nl != std::string::npos) last = last.substr(nl + 1);
    throw CatalogueError(E_FAIL, Text(kNotEstablished, {last.empty() ? "w" : "w: " + last}));
  }
  return Tunnel{pid, messages};
}

void StopTunnel(SystemRecord& record) {
  if (record.tunnel_pid != 0) {
    if (!WaitForExit(record.tunnel_pid, 1000)) {
      platform::terminate_process(record.tunnel_pid);
      platform::wait_process(record.tunnel_pid);
    }
    record.tunnel_pid = 0;
  }
  if (record.tunnel_messages_fd >= 0) ::close(record.tunnel_messages_fd);
  record.tunnel_messages_fd = -1;
}

}  // namespace remote_service

namespace testing {

void ResetRemoteSettings() {
  auto& c = remote_service::C();
  std::lock_guard guard(c.mutex);
  c.qrv.reset();
  c.kelmora_url.reset();
  c.server_address.clear();
}

void SetAskpassProgram(std::string path) {
  auto& c = remote_service::C();
  std::lock_guard guard(c.mutex);
  c.askpass = std::move(path);
}

}  // namespace testing
}  // namespace systems
