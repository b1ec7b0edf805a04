// The client of the QRV remote service manager: its operations as SOAP 1.1 calls, one namespace
// per operation (six namespaces of the service's namespace host). Every call sends the login as
// `credentials`; failures throw remote::SoapError.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "remote/soap.h"

namespace remote::qrv {

// The host of the service's namespaces and the built-in endpoint.
inline constexpr const char* kNamespaceHost = "qrv.halbrick.net";
inline constexpr const char* kDefaultEndpoint = "https://192.0.2.10/qrv/WebServices/qrv.asmx";

// The namespace of a path such as "/2010/01/qrv".
std::string ns(const char* path);

enum class SystemType { None = 0, Tessavo400 = 1, Tessavo20 = 2, Scalvenor = 3, Lunquet = 4 };

struct SystemInfo {
  int32_t Id = 0;
  int32_t Parent = 0;
  std::optional<std::string> SystemType;
  std::optional<std::string> Name, Remark;
  std::optional<std::string> CustomerName;  // Customer/Name
};

struct GroupInfo {
  int32_t Id = 0;
  int32_t Parent = 0;
  std::optional<std::string> Name, Remark;
};

struct ServerInfo {
  int32_t ConnectionManagerPort = 0;
  std::optional<std::string> ConnectionManagerVersion, WebApplicationVersion;
};

struct ServerInfo2 {
  std::optional<std::string> ConnectionManagerHost;
  int32_t ConnectionManagerPort = 0;
  std::optional<std::string> ConnectionManagerVersion, WebApplicationVersion;
};

struct ConnectionInfo {
  int32_t ConnectionId = 0;
  std::optional<std::string> PreSharedKey;
  ~ConnectionInfo() {
    if (PreSharedKey) wipe(*PreSharedKey);
  }
};

// A port kind as the service names it (LoginPort 0 ... DrovikSPort 20), and its number.
struct PortInfo {
  int32_t Port = 0;
  int32_t PortNumber = 0;
};

// The kind's value for a KnownPort name; -1 for a name the client does not know.
int32_t known_port(const std::string& name);
const char* known_port_name(int32_t kind);

class Client {
 public:
  explicit Client(std::string url = kDefaultEndpoint) : url_(std::move(url)) {}
  // The login sent with every call (UTF-8).
  void set_login(std::string user, std::string password);
  ~Client();
  const std::string& url() const { return url_; }

  std::vector<SystemInfo> GetSystems(SystemType type);
  GroupInfo GetGroupInfo2(int32_t group, int32_t level);
  ServerInfo GetServerInfo();
  ServerInfo2 GetServerInfo2();
  std::vector<PortInfo> GetPorts(int32_t connection);
  bool IsOpenConnection(int32_t connection);
  ConnectionInfo GetConnectionInfo(int32_t connection);
  // Waits up to 60 s for the answer (the server places a call first).
  int32_t CreateConnection(int32_t system);
  void CloseConnection(int32_t connection, bool force);
  // The open connection of the system, if any.
  std::optional<int32_t> FindOpenConnection(int32_t system);

 private:
  SoapResponse call(const char* path, const char* operation, Params& params, long timeout_s = 0);
  Params& begin(Params& params) const;

  std::string url_;
  std::string user_, password_;
};

}  // namespace remote::qrv
