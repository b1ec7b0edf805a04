// A SOAP web-service peer for tests on 127.0.0.1 (port chosen by the system), over plain HTTP
// or over HTTPS with a certificate made for this run (its PEM file is what the client trusts).
// Each POST is recorded and answered by the test's handler; one request per connection.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace peers {

class SoapPeer {
 public:
  struct Request {
    std::string path;       // "/qrv/WebServices/qrv.asmx"
    std::string action;     // the SOAPAction header's value, quotes included
    std::string content_type;
    std::string accept;     // the Accept header, if sent
    std::string operation;  // the name of the body's element
    std::string body;
  };
  struct Answer {
    int status = 200;
    std::string body;
  };
  using Handler = std::function<Answer(const Request&)>;

  explicit SoapPeer(Handler handler, bool tls = false);
  ~SoapPeer();
  SoapPeer(const SoapPeer&) = delete;
  SoapPeer& operator=(const SoapPeer&) = delete;

  uint16_t port() const;
  // "http(s)://127.0.0.1:<port><path>".
  std::string url(const std::string& path) const;
  // The PEM file of the peer's certificate (HTTPS only; removed with the peer).
  const std::string& certificate_file() const;
  std::vector<Request> requests() const;
  // Lets the handler be replaced between calls.
  void set_handler(Handler handler);

  // A SOAP 1.1 envelope around `inner` (the body's content).
  static std::string envelope(const std::string& inner);
  // A SOAP fault with `text` as its fault string (status 500).
  static Answer fault(const std::string& text);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace peers
