// The SOAP peer: a loop on its own thread accepting one connection at a time, each carrying one
// request; TLS through OpenSSL with a key and a self-signed certificate made at start.
#include "peers/soap_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace peers {

struct SoapPeer::Impl {
  Handler handler;
  bool tls = false;
  int listen_fd = -1;
  int wake[2] = {-1, -1};
  uint16_t port = 0;
  std::string cert_file;
  SSL_CTX* ctx = nullptr;
  mutable std::mutex mutex;
  std::vector<Request> requests;
  std::thread thread;

  void make_certificate();
  void loop();
  void serve(int fd);
};

namespace {

// Reads and writes over the socket or its TLS session.
struct Channel {
  int fd;
  SSL* ssl;
  long read(char* buf, size_t n) {
    if (ssl) return SSL_read(ssl, buf, static_cast<int>(n));
    return ::recv(fd, buf, n, 0);
  }
  bool write(const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
      long n = ssl ? SSL_write(ssl, data.data() + done, static_cast<int>(data.size() - done))
                   : ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
};

std::string header(const std::string& head, const char* name) {
  const std::string key = std::string("\r\n") + name + ":";
  size_t at = 0;
  for (;;) {
    at = head.find(key, at);
    if (at == std::string::npos) return {};
    // Header names compare without regard to case; the client writes them as given here.
    size_t begin = at + key.size();
    while (begin < head.size() && head[begin] == ' ') ++begin;
    const size_t end = head.find("\r\n", begin);
    return head.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
  }
}

}  // namespace

void SoapPeer::Impl::make_certificate() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  if (!key || !cert) throw std::runtime_error("cannot make the test key");
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                            std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  X509_sign(cert, key, EVP_sha256());

  char path[] = "/tmp/soap-peer-XXXXXX";
  const int fd = ::mkstemp(path);
  FILE* out = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
  if (!out || PEM_write_X509(out, cert) != 1) throw std::runtime_error("cannot write the test certificate");
  std::fclose(out);
  cert_file = path;

  ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx || SSL_CTX_use_certificate(ctx, cert) != 1 || SSL_CTX_use_PrivateKey(ctx, key) != 1)
    throw std::runtime_error("cannot set up TLS");
  X509_free(cert);
  EVP_PKEY_free(key);
}

SoapPeer::SoapPeer(Handler handler, bool tls) : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  impl_->tls = tls;
  if (tls) impl_->make_certificate();
  impl_->listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (impl_->listen_fd < 0 || ::bind(impl_->listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(impl_->listen_fd, 16) != 0 ||
      ::getsockname(impl_->listen_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
      ::pipe2(impl_->wake, O_CLOEXEC) != 0)
    throw std::runtime_error("cannot listen");
  impl_->port = ntohs(addr.sin_port);
  impl_->thread = std::thread([this] { impl_->loop(); });
}

SoapPeer::~SoapPeer() {
  char b = 1;
  (void)!::write(impl_->wake[1], &b, 1);
  impl_->thread.join();
  ::close(impl_->listen_fd);
  ::close(impl_->wake[0]);
  ::close(impl_->wake[1]);
  if (impl_->ctx) SSL_CTX_free(impl_->ctx);
  if (!impl_->cert_file.empty()) ::unlink(impl_->cert_file.c_str());
}

void SoapPeer::Impl::loop() {
  for (;;) {
    pollfd fds[2] = {{listen_fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    serve(fd);
    ::close(fd);
  }
}

void SoapPeer::Impl::serve(int fd) {
  SSL* ssl = nullptr;
  if (tls) {
    ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      return;
    }
  }
  Channel ch{fd, ssl};
  std::string data;
  char buf[4096];
  size_t head_end = std::string::npos;
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    const long n = ch.read(buf, sizeof buf);
    if (n <= 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  if (head_end != std::string::npos) {
    const std::string head = data.substr(0, head_end + 2);
    const size_t length = std::strtoul(header(head, "Content-Length").c_str(), nullptr, 10);
    std::string body = data.substr(head_end + 4);
    while (body.size() < length) {
      const long n = ch.read(buf, sizeof buf);
      if (n <= 0) break;
      body.append(buf, static_cast<size_t>(n));
    }
    Request r;
    const size_t sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
    r.path = head.substr(sp1 + 1, sp2 - sp1 - 1);
    r.action = header(head, "SOAPAction");
    r.content_type = header(head, "Content-Type");
    r.accept = header(head, "Accept");
    r.body = body;
    if (size_t at = body.find("<soap:Body><"); at != std::string::npos) {
      at += 12;
      r.operation = body.substr(at, body.find_first_of(" />", at) - at);
    }
    Handler h;
    {
      std::lock_guard guard(mutex);
      requests.push_back(r);
      h = handler;
    }
    const Answer a = h ? h(r) : Answer{404, ""};
    ch.write("HTTP/1.1 " + std::to_string(a.status) + " X\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
             std::to_string(a.body.size()) + "\r\nConnection: close\r\n\r\n" + a.body);
  }
  if (ssl) {
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
}

uint16_t SoapPeer::port() const { return impl_->port; }

std::string SoapPeer::url(const std::string& path) const {
  return std::string(impl_->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port) + path;
}

const std::string& SoapPeer::certificate_file() const { return impl_->cert_file; }

std::vector<SoapPeer::Request> SoapPeer::requests() const {
  std::lock_guard guard(impl_->mutex);
  return impl_->requests;
}

void SoapPeer::set_handler(Handler handler) {
  std::lock_guard guard(impl_->mutex);
  impl_->handler = std::move(handler);
}

std::string SoapPeer::envelope(const std::string& inner) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Body>" +
         inner + "</soap:Body></soap:Envelope>";
}

SoapPeer::Answer SoapPeer::fault(const std::string& text) {
  return {500, envelope("<soap:Fault><faultcode>soap:Server</faultcode><faultstring>" + text +
                        "</faultstring></soap:Fault>")};
}

}  // namespace peers
