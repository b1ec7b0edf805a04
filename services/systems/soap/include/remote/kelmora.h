// The client of the Kelmora API: its three operations as SOAP 1.1 calls in one namespace, over
// plain HTTP with 10-second socket time-outs. Failures throw remote::SoapError.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "remote/soap.h"

namespace remote::kelmora {

inline constexpr const char* kNamespace = "http://kelmora.halbrick.net/";
inline constexpr const char* kDefaultEndpoint = "http://kelmora.halbrick.net/axis/services/KelmoraApiSoap";

struct SystemInfo {
  int32_t id = 0;
  int32_t parent = 0;
  std::optional<std::string> name, remark;
  std::optional<std::string> customer_name;  // customer/name
};

struct GroupInfo {
  int32_t id = 0;
  int32_t parent = 0;
  std::optional<std::string> name, remark;
};

enum class ConnectionType { S0 = 0, ISDN = 1, Ethernet = 2 };

struct ConnectionInfo {
  ConnectionType connectionType = ConnectionType::S0;
  std::optional<std::string> info, loginName, password;
  ~ConnectionInfo() {
    if (password) wipe(*password);
  }
};

class Client {
 public:
  explicit Client(std::string url = kDefaultEndpoint) : url_(std::move(url)) {}
  ~Client();
  void set_login(std::string user, std::string password);
  const std::string& url() const { return url_; }

  std::vector<SystemInfo> GetSystems();
  GroupInfo GetGroupInfo(int32_t group);
  ConnectionInfo GetConnectionInfo(int32_t system);

 private:
  SoapResponse call(const char* operation, Params& params);
  Params& begin(Params& params) const;

  std::string url_;
  std::string user_, password_;
};

}  // namespace remote::kelmora
