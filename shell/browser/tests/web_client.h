// The web configurator as the desktop tests meet it: a plain HTTP client on 127.0.0.1 (GET and
// POST with the cookies of one browser, and the login through the login form's challenge as the
// form's script answers it), the stand-in browser of `FRV_BROWSER` that records the addresses it
// is handed, and a user of the web configurator made on a database by feature_seed.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "desktop_home.h"
#include "platform/proc.h"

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

// The browser of `FRV_BROWSER` for one test: a script of the test's home that writes each
// address it is given as a line of a file.
class StandInBrowser {
 public:
  explicit StandInBrowser(const std::string& home) : file_(home + "/browser-addresses") {
    const std::string program = home + "/browser";
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << file_ << "'\n";
    ::chmod(program.c_str(), 0700);
    ::setenv("FRV_BROWSER", program.c_str(), 1);
  }
  ~StandInBrowser() { ::unsetenv("FRV_BROWSER"); }
  StandInBrowser(const StandInBrowser&) = delete;
  StandInBrowser& operator=(const StandInBrowser&) = delete;
  std::string addresses() const { return read_file(file_); }
  // The first address, waited for (the script runs on its own) for at most 20 s.
  std::string first_address() const {
    std::string all;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         all.empty() && std::chrono::steady_clock::now() < end;)
      if ((all = addresses()).empty()) ::poll(nullptr, 0, 20);
    return all.substr(0, all.find('\n'));
  }

 private:
  std::string file_;
};

// A user of the web configurator with `number`, made by feature_seed on the database `folder`
// (which no program may hold); its id, or "" when it could not be made.
inline std::string seed_web_user(const std::string& folder, const std::string& login, const std::string& password,
                                 const std::string& number) {
  const std::string out = folder + ".seed";
  platform::SpawnOptions to_file;
  to_file.stdout_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::string error;
  const int pid = platform::start_process(BUILD_DIR "/bin/feature_seed", {folder, "user", login, password, number}, "",
                                          to_file, &error);
  ::close(to_file.stdout_fd);
  if (pid <= 0 || platform::wait_process(pid).exit_code != 0) return "";
  const std::string seeded = read_file(out);
  return seeded.rfind("uid=", 0) == 0 ? seeded.substr(4, seeded.find_first_of("\r\n") - 4) : "";
}

}  // namespace zlt::testing
