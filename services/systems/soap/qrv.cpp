// The QRV client's operations: the request elements in the order of the service description,
// the answers read by element name.
#include "remote/qrv.h"

#include <cstring>
#include <iterator>

namespace remote::qrv {
namespace {

constexpr const char* kPorts[] = {"LoginPort",     "PortmapperPort",  "TelvoPort",       "HttpPort",
                                  "AltHttpPort",   "FtpCommandPort",  "FtpDataPort",     "TelnetPort",
                                  "IlluminatorPort", "OseHttpPort",   "PlimsorPort",     "BruvikAsciiPort",
                                  "BruvikHexPort", "VorlentPort",     "MonitorPort",     "QuddlePort",
                                  "MobrinPort",    "ZestorPort",      "HTTPSPort",       "DrovikPort",
                                  "DrovikSPort"};

constexpr const char* kSystemTypes[] = {"None", "Tessavo400", "Tessavo20", "Scalvenor", "Lunquet"};

constexpr const char* k201001 = "/2010/01/qrv";
constexpr const char* k201002 = "/2010/02/qrv";
constexpr const char* k201009 = "/2010/09/qrv";
constexpr const char* k201206 = "/2012/06/qrv";

}  // namespace

std::string ns(const char* path) { return std::string("http://") + kNamespaceHost + path; }

int32_t known_port(const std::string& name) {
  for (size_t i = 0; i < std::size(kPorts); ++i)
    if (name == kPorts[i]) return static_cast<int32_t>(i);
  return -1;
}

const char* known_port_name(int32_t kind) {
  return kind >= 0 && static_cast<size_t>(kind) < std::size(kPorts) ? kPorts[kind] : "";
}

void Client::set_login(std::string user, std::string password) {
  wipe(password_);
  user_ = std::move(user);
  password_ = std::move(password);
}

Client::~Client() { wipe(password_); }

Params& Client::begin(Params& params) const {
  params.open("credentials").text("UserName", user_).text("Password", password_).close("credentials");
  return params;
}

SoapResponse Client::call(const char* path, const char* operation, Params& params, long timeout_s) {
  SoapCall c;
  c.url = url_;
  c.ns = ns(path);
  c.operation = operation;
  c.action = c.ns + "/" + operation;
  if (timeout_s > 0) {
    c.connect_timeout_s = timeout_s;
    c.stall_timeout_s = timeout_s;
  } else {
    c.connect_timeout_s = 30;
    c.stall_timeout_s = 30;
  }
  return soap_call(c, params);
}

std::vector<SystemInfo> Client::GetSystems(SystemType type) {
  Params p;
  begin(p).text("systemType", kSystemTypes[static_cast<int>(type)]);
  SoapResponse r = call(k201001, "GetSystems", p);
  std::vector<SystemInfo> out;
  const xmlNode* result = child(r.element(), "GetSystemsResult");
  for (const xmlNode* item : children(result, "SystemInfo")) {
    SystemInfo s;
    s.Id = int_of(required(item, "Id"));
    s.Parent = int_of(required(item, "Parent"));
    s.SystemType = text_of(child(item, "SystemType"));
    s.Name = text_of(child(item, "Name"));
    s.Remark = text_of(child(item, "Remark"));
    s.CustomerName = text_of(child(child(item, "Customer"), "Name"));
    out.push_back(std::move(s));
  }
  return out;
}

GroupInfo Client::GetGroupInfo2(int32_t group, int32_t level) {
  Params p;
  begin(p).integer("groupId", group).integer("level", level);
  SoapResponse r = call(k201009, "GetGroupInfo2", p);
  const xmlNode* g = required(r.element(), "GetGroupInfo2Result");
  GroupInfo out;
  out.Id = int_of(required(g, "Id"));
  out.Parent = int_of(required(g, "Parent"));
  out.Name = text_of(child(g, "Name"));
  out.Remark = text_of(child(g, "Remark"));
  return out;
}

ServerInfo Client::GetServerInfo() {
  Params p;
  begin(p);
  SoapResponse r = call(k201002, "GetServerInfo", p);
  const xmlNode* s = required(r.element(), "GetServerInfoResult");
  ServerInfo out;
  out.ConnectionManagerPort = int_of(required(s, "ConnectionManagerPort"));
  out.ConnectionManagerVersion = text_of(child(s, "ConnectionManagerVersion"));
  out.WebApplicationVersion = text_of(child(s, "WebApplicationVersion"));
  return out;
}

ServerInfo2 Client::GetServerInfo2() {
  Params p;
  begin(p);
  SoapResponse r = call(k201206, "GetServerInfo2", p);
  const xmlNode* s = required(r.element(), "GetServerInfo2Result");
  ServerInfo2 out;
  out.ConnectionManagerHost = text_of(child(s, "ConnectionManagerHost"));
  out.ConnectionManagerPort = int_of(required(s, "ConnectionManagerPort"));
  out.ConnectionManagerVersion = text_of(child(s, "ConnectionManagerVersion"));
  out.WebApplicationVersion = text_of(child(s, "WebApplicationVersion"));
  return out;
}

std::vector<PortInfo> Client::GetPorts(int32_t connection) {
  Params p;
  begin(p).integer("connectionId", connection);
  SoapResponse r = call(k201001, "GetPorts", p);
  std::vector<PortInfo> out;
  for (const xmlNode* item : children(child(r.element(), "GetPortsResult"), "PortInfo")) {
    PortInfo port;
    port.Port = known_port(text_of(required(item, "Port")).value_or(""));
    if (port.Port < 0) throw SoapError(SoapState::ResponseNotParsed);
    port.PortNumber = int_of(required(item, "PortNumber"));
    out.push_back(port);
  }
  return out;
}

bool Client::IsOpenConnection(int32_t connection) {
  Params p;
  begin(p).integer("connectionId", connection);
  SoapResponse r = call(k201001, "IsOpenConnection", p);
  return bool_of(required(r.element(), "IsOpenConnectionResult"));
}

ConnectionInfo Client::GetConnectionInfo(int32_t connection) {
  Params p;
  begin(p).integer("connectionId", connection);
  SoapResponse r = call(k201002, "GetConnectionInfo", p);
  const xmlNode* c = required(r.element(), "GetConnectionInfoResult");
  ConnectionInfo out;
  out.ConnectionId = int_of(required(c, "ConnectionId"));
  out.PreSharedKey = text_of(child(c, "PreSharedKey"));
  return out;
}

int32_t Client::CreateConnection(int32_t system) {
  Params p;
  begin(p).integer("systemId", system);
  SoapResponse r = call(k201001, "CreateConnection", p, 60);
  return int_of(required(r.element(), "CreateConnectionResult"));
}

void Client::CloseConnection(int32_t connection, bool force) {
  Params p;
  begin(p).integer("connectionId", connection).boolean("force", force);
  call(k201001, "CloseConnection", p);
}

std::optional<int32_t> Client::FindOpenConnection(int32_t system) {
  Params p;
  begin(p).integer("systemId", system);
  SoapResponse r = call(k201001, "FindOpenConnection", p);
  if (!bool_of(required(r.element(), "FindOpenConnectionResult"))) return std::nullopt;
  return int_of(required(r.element(), "connectionId"));
}

}  // namespace remote::qrv
