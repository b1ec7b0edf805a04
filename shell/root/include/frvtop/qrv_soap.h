// The client of the remote-management (QRV) web service: SOAP 1.1 over HTTP or HTTPS, carried
// by libcurl, with the XML built and read by libxml2. The options sheet uses it to test the
// configured service with GetServerInfo.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace frvtop::qrv {

// The parts of a URL as the options page checks them. `valid` is false when the text cannot be
// split at all (or a part is longer than 200 characters); a missing part is empty.
struct UrlParts {
  bool valid = false;
  std::string scheme, host, path;
};
UrlParts split_url(const std::string& url);

// The client's error states; each has its text in the root module's string table.
enum class State {
  Success,
  InitFailed,
  OutOfMemory,
  RequestNotGenerated,
  ConnectFailed,
  SendFailed,
  ServerError,
  SoapFault,
  FaultNotParsed,
  ResponseNotRead,
  ResponseNotParsed,
};

// A failed call: the client's state and the text shown for it (with the fault's text for a SOAP
// fault).
class QrvException : public std::runtime_error {
 public:
  QrvException(State state, std::string text) : std::runtime_error(text), state_(state) {}
  State state() const { return state_; }

 private:
  State state_;
};

struct ServerInfo {
  int32_t ConnectionManagerPort = 0;
  std::string ConnectionManagerVersion;
  std::string WebApplicationVersion;
};

// The XML namespace and SOAP action of the service's operations.
inline constexpr const char* kNamespace = "urn:halbrick:qrv:WebServices";

// The text shown for `state` (fault: the service's fault text).
std::string state_text(State state, const std::string& fault = {});

class QRV {
 public:
  void set_url(std::string url) { url_ = std::move(url); }
  // Connection and whole-call time-outs in seconds.
  void set_timeouts(long connect_s, long total_s) {
    connect_timeout_ = connect_s;
    timeout_ = total_s;
  }
  // Calls GetServerInfo with the credentials; throws QrvException on any failure.
  ServerInfo GetServerInfo(const std::string& user_name, const std::string& password);

 private:
  std::string url_;
  long connect_timeout_ = 15, timeout_ = 60;
};

}  // namespace frvtop::qrv
