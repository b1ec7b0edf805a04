// A plain HTTP client of the web configurator on 127.0.0.1 for the desktop tests: GET and POST
// with the cookies of one browser, and the login through the login form's challenge as the
// form's script answers it.
#pragma once

#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>

namespace zlt::testing {

class WebClient {
 public:
  struct Answer {
    int status = 0;
    std::string headers, body;
  };
  explicit WebClient(int port) : port_(port) {}

  // GETs `path` until the program answers or `wait` passes; the answer (status 0 when none).
  Answer get(const std::string& path, std::chrono::milliseconds wait = std::chrono::milliseconds(0)) {
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
      Answer a = exchange("GET " + path + " HTTP/1.0\r\n" + common() + "\r\n");
      if (a.status || std::chrono::steady_clock::now() >= end) return a;
      ::poll(nullptr, 0, 10);
    }
  }
  Answer post(const std::string& path, const std::string& form) {
    return exchange("POST " + path + " HTTP/1.0\r\n" + common() +
                    "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                    std::to_string(form.size()) + "\r\n\r\n" + form);
  }
  // The login form fetched and answered: md5(challenge + md5(password)); whether a session
  // cookie came back.
  bool log_in(const std::string& user, const std::string& password, std::chrono::milliseconds wait) {
    if (get("/login.html", wait).status != 200 || !cookies_.count("zuzo_pre")) return false;
    const std::string challenge = cookies_["zuzo_pre"];
    post("/", "user=" + user + "&password=&challenge=" + challenge + "&login=" + md5(challenge + md5(password)));
    return cookies_.count("zuzo_sid") && !cookies_["zuzo_sid"].empty();
  }

 private:
  static std::string md5(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < length; ++i) out += {kHex[digest[i] >> 4], kHex[digest[i] & 15]};
    return out;
  }
  std::string common() const {
    std::string h = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\nConnection: close\r\n";
    if (!cookies_.empty()) {
      h += "Cookie: ";
      bool first = true;
      for (const auto& [name, value] : cookies_) {
        h += (first ? "" : "; ") + name + "=" + value;
        first = false;
      }
      h += "\r\n";
    }
    return h;
  }
  Answer exchange(const std::string& request) {
    Answer a;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port_));
    std::string all;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      (void)!::write(fd, request.data(), request.size());
      char buf[4096];
      ssize_t n;
      while ((n = ::read(fd, buf, sizeof buf)) > 0) all.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    const size_t split = all.find("\r\n\r\n");
    if (all.rfind("HTTP/1.", 0) != 0 || split == std::string::npos) return a;
    a.status = std::stoi(all.substr(9, 3));
    a.headers = all.substr(0, split);
    a.body = all.substr(split + 4);
    for (size_t at = a.headers.find("\r\nSet-Cookie: "); at != std::string::npos;
         at = a.headers.find("\r\nSet-Cookie: ", at + 1)) {
      const size_t start = at + 14, eq = a.headers.find('=', start), end = a.headers.find_first_of(";\r", eq);
      if (eq != std::string::npos) cookies_[a.headers.substr(start, eq - start)] = a.headers.substr(eq + 1, end - eq - 1);
    }
    return a;
  }
  int port_;
  std::map<std::string, std::string> cookies_;
};

}  // namespace zlt::testing
