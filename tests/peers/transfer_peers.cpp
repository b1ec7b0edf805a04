/*
 * Runs small FTP and HTTP servers on a loopback port, serving and storing files below a root
 * directory, with switches that hold or refuse transfers on demand. The accept loop gives each
 * connection its own thread, which runs the protocol's serve() until the client leaves, a send
 * fails or the peer stops. Sockets a worker may block on are registered in a set under the mutex,
 * so that stop() can shut them down from another thread. The same mutex guards the log and the
 * stall setting, and a condition variable parks workers at a stall point until release() or
 * stop(). Client paths pass through resolve() before they are appended to the root.
 */
#include "peers/transfer_peers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace peers {

namespace {

// Binding to port 0 lets the kernel choose a free port, which getsockname reads back into *port in
// host byte order. The caller owns the returned descriptor.
int listen_on_loopback(uint16_t* port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  *port = ntohs(addr.sin_port);
  return fd;
}

// Takes host and port in host byte order and returns a connected socket that the caller must
// close, or -1.
int connect_to(uint32_t host, uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(host);
  addr.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Joins `name` onto the virtual folder `cwd` ("/" ... "/"); nullopt-like empty result when a
// component would leave the root.
std::string resolve(const std::string& cwd, const std::string& name) {
  // A name starting with "/" ignores cwd; otherwise cwd must end in "/" for the join to work:
  // "/a/" and "b" give "/a/b".
  std::string joined = !name.empty() && name[0] == '/' ? name : cwd + name;
  std::vector<std::string> parts;
  std::stringstream in(joined);
  std::string part;
  while (std::getline(in, part, '/')) {
    if (part.empty() || part == ".") continue;
    // A ".." is refused wherever it stands, even in "a/../b", which would stay below the root.
    if (part == "..") return "";
    parts.push_back(part);
  }
  std::string out = "/";
  // The result has no trailing slash except for the root itself: "/x//./y/" becomes "/x/y", and
  // "." in "/" becomes "/".
  for (size_t i = 0; i < parts.size(); ++i) out += parts[i] + (i + 1 < parts.size() ? "/" : "");
  return out;
}

bool is_dir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool read_file(const std::string& path, std::string* data) {
  std::ifstream in(path, std::ios::binary);
  // Opening a directory as a stream can succeed on Linux, so directories are ruled out separately.
  // An empty file still counts as read and gives empty data.
  if (!in || is_dir(path)) return false;
  std::ostringstream out;
  out << in.rdbuf();
  *data = out.str();
  return true;
}

void make_parents(const std::string& path) {
  // Starts at 1 to skip the leading slash: "/r/a/f" makes "/r" and then "/r/a", but not the last
  // component. The mkdir results are ignored because the folders often exist already; a real
  // failure shows when the caller opens the file.
  for (size_t i = 1; i < path.size(); ++i)
    if (path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0755);
}

std::string base64(const std::string& in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Whole groups of three bytes become four characters here; one or two bytes left over are padded
  // below. For "Ma" the loop does not run, v is 0x4D6100, and the six-bit values 19, 22 and 4 give
  // "TWE=".
  for (; i + 2 < in.size(); i += 3) {
    uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
    for (int k = 3; k >= 0; --k) out += t[(v >> (6 * k)) & 63];
  }
  if (i + 1 == in.size()) {
    uint32_t v = uint8_t(in[i]) << 16;
    out += t[(v >> 18) & 63];
    out += t[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == in.size()) {
    uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
    out += t[(v >> 18) & 63];
    out += t[(v >> 12) & 63];
    out += t[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string percent_decode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A "%" without two hex digits after it is copied as it stands: "a%20b" becomes "a b", while
    // "100%" is unchanged. A "+" is not turned into a space.
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(uint8_t(s[i + 1])) && std::isxdigit(uint8_t(s[i + 2]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// ---- TcpPeer ---------------------------------------------------------------------------------

TcpPeer::TcpPeer(std::string root) : root_(std::move(root)) {}

// Covers the case where a derived constructor throws from start(), since the derived destructor
// does not run then. After a normal derived destructor this call returns at once.
TcpPeer::~TcpPeer() { stop(); }

// The socket is listening and port_ is set before the thread starts, so clients can connect as
// soon as this returns; the kernel queues them until the loop accepts.
void TcpPeer::start() {
  listen_fd_ = listen_on_loopback(&port_);
  if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  acceptor_ = std::thread([this] { accept_loop(); });
}

void TcpPeer::stop() {
  // Only the first call does the work, so the derived and base destructors can both call this.
  if (stopping_.exchange(true)) return;
  {
    // Taking the mutex after setting stopping_ also means that a worker in stall_point() has
    // either seen the flag or is already waiting, so the notify below cannot be missed.
    std::lock_guard<std::mutex> lock(mutex_);
    for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
  }
  cv_.notify_all();
  if (wake_[1] >= 0) {
    char b = 1;
    (void)!::write(wake_[1], &b, 1);
  }
  // The acceptor must end first: it is the only thread that adds to workers_, so the vector can be
  // walked without a lock once it is joined. The descriptors are closed last, when no thread polls
  // them any more.
  if (acceptor_.joinable()) acceptor_.join();
  for (std::thread& t : workers_) t.join();
  if (listen_fd_ >= 0) ::close(listen_fd_);
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
}

void TcpPeer::accept_loop() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    // No timeout is needed, because the byte that stop() writes to the pipe makes wake_[0]
    // readable. It is never read out, so it stays visible to a later poll. A poll interrupted by a
    // signal is simply repeated.
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents || stopping_) return;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    track(fd);
    workers_.emplace_back([this, fd] {
      serve(fd);
      // The descriptor leaves the set before it is closed; otherwise its number could be reused
      // and stop() would shut down an unrelated socket.
      untrack(fd);
      ::close(fd);
    });
  }
}

void TcpPeer::track(int fd) {
  std::lock_guard<std::mutex> lock(mutex_);
  open_fds_.insert(fd);
  // Handles a socket registered after stop() has gone through the set: stop() sets the flag before
  // it takes the mutex, so the socket is shut down either there or here.
  if (stopping_) ::shutdown(fd, SHUT_RDWR);
}

void TcpPeer::untrack(int fd) {
  std::lock_guard<std::mutex> lock(mutex_);
  open_fds_.erase(fd);
}

void TcpPeer::set_stall(Stall stall, size_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  stall_ = stall;
  stall_bytes_ = bytes;
  // Cleared so that the mark tells whether a worker has reached the newly set stall, not an
  // earlier one.
  stalled_now_ = false;
}

void TcpPeer::release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stall_ = Stall::None;
  }
  cv_.notify_all();
}

std::vector<std::string> TcpPeer::log() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

void TcpPeer::add_log(std::string line) {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.push_back(std::move(line));
}

bool TcpPeer::stall_set(Stall at) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stall_ == at;
}

size_t TcpPeer::stall_bytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stall_bytes_;
}

// Passes straight through unless this stall is set; otherwise blocks until the stall is changed
// and signalled by release(), or the peer stops. False means the peer is stopping and the caller
// should give up its transfer.
bool TcpPeer::stall_point(Stall at) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (stall_ != at) return !stopping_;
  stalled_now_ = true;
  cv_.wait(lock, [&] { return stopping_ || stall_ != at; });
  return !stopping_;
}

// Bytes received beyond the line stay in *pending for the next call, so several commands arriving
// in one packet are handled in turn. The same buffer must be passed for the whole life of a
// connection. An unfinished line is dropped when the connection ends.
bool TcpPeer::read_line(int fd, std::string* line, std::string* pending) {
  for (;;) {
    size_t eol = pending->find("\r\n");
    if (eol != std::string::npos) {
      *line = pending->substr(0, eol);
      pending->erase(0, eol + 2);
      return true;
    }
    char buf[4096];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    pending->append(buf, static_cast<size_t>(n));
  }
}

bool TcpPeer::send_all(int fd, const std::string& data) { return send_all(fd, data.data(), data.size()); }

bool TcpPeer::send_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    // One send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a connection
    // closed by the client into a false result instead of a SIGPIPE that would end the process.
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// ---- FtpPeer ---------------------------------------------------------------------------------

FtpPeer::FtpPeer(std::string root, std::string user, std::string password)
    : TcpPeer(std::move(root)), user_(std::move(user)), password_(std::move(password)) {
  // Started here rather than in the base constructor, because a worker may call serve() at once
  // and needs user_ and password_ to be in place.
  start();
}

// Workers must be joined before this class's members are destroyed; the base destructor would be
// too late, as serve() uses them.
FtpPeer::~FtpPeer() { stop(); }

void FtpPeer::serve(int fd) {
  std::string pending, line, cwd = "/", given_user;
  bool logged_in = false;
  uint32_t active_host = 0;
  uint16_t active_port = 0;
  int passive_fd = -1;
  auto reply = [&](const std::string& text) { return send_all(fd, text + "\r\n"); };
  // Opens the data connection for one transfer. A passive listener takes precedence over an
  // address from PORT or EPRT, and whichever is used is spent: the next transfer needs a new
  // command, or it gets 425.
  auto open_data = [&]() -> int {
    if (passive_fd >= 0) {
      // Tracked while accept blocks, so that stop() can end the wait for a client that never
      // connects.
      track(passive_fd);
      int d = ::accept4(passive_fd, nullptr, nullptr, SOCK_CLOEXEC);
      untrack(passive_fd);
      ::close(passive_fd);
      passive_fd = -1;
      return d;
    }
    if (active_port == 0) return -1;
    int d = connect_to(active_host, active_port);
    active_port = 0;
    return d;
  };
  if (!reply("220 transfer peer ready")) return;
  while (read_line(fd, &line, &pending)) {
    size_t space = line.find(' ');
    std::string cmd = line.substr(0, space), arg = space == std::string::npos ? "" : line.substr(space + 1);
    for (char& c : cmd) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // cmd is already in upper case, so a password sent with "pass" is masked too. Other lines are
    // logged as received.
    add_log(cmd == "PASS" ? "PASS ****" : line);
    bool ok = true;
    if (cmd == "USER") {
      given_user = arg;
      ok = reply("331 password required");
    } else if (cmd == "PASS") {
      logged_in = given_user == user_ && arg == password_;
      ok = reply(logged_in ? "230 logged in" : "530 login incorrect");
    } else if (cmd == "QUIT") {
      reply("221 bye");
      break;
    } else if (!logged_in) {
      ok = reply("530 not logged in");
    } else if (cmd == "TYPE") {
      ok = reply("200 type set");
    } else if (cmd == "NOOP") {
      ok = reply("200 ok");
    } else if (cmd == "PWD") {
      ok = reply("257 \"" + cwd + "\"");
    } else if (cmd == "CWD" || cmd == "CDUP") {
      std::string target;
      if (cmd == "CWD") target = resolve(cwd, arg);
      else target = cwd == "/" ? "/" : resolve("/", cwd.substr(0, cwd.rfind('/', cwd.size() - 2) + 1));
      if (!target.empty() && is_dir(root() + target)) {
        // Restores the trailing slash that resolve() removes and that joining names onto cwd
        // relies on.
        cwd = target == "/" ? "/" : target + "/";
        ok = reply("250 directory changed");
      } else {
        ok = reply("550 no such directory");
      }
    } else if (cmd == "MKD") {
      std::string target = resolve(cwd, arg);
      ok = !target.empty() && ::mkdir((root() + target).c_str(), 0755) == 0 ? reply("257 \"" + target + "\" created")
                                                                           : reply("550 cannot create");
    } else if (cmd == "SIZE") {
      std::string target = resolve(cwd, arg), data;
      ok = !target.empty() && read_file(root() + target, &data) ? reply("213 " + std::to_string(data.size()))
                                                               : reply("550 no such file");
    } else if (cmd == "PORT" || cmd == "EPRT") {
      unsigned h[4] = {}, p[2] = {};
      unsigned port = 0;
      bool parsed = false;
      if (cmd == "PORT") {
        parsed = std::sscanf(arg.c_str(), "%u,%u,%u,%u,%u,%u", &h[0], &h[1], &h[2], &h[3], &p[0], &p[1]) == 6;
        // The port comes as two numbers, high part first: "127,0,0,1,4,1" means 4 * 256 + 1 =
        // 1025.
        port = p[0] * 256 + p[1];
      } else {
        parsed = std::sscanf(arg.c_str(), "|1|%u.%u.%u.%u|%u|", &h[0], &h[1], &h[2], &h[3], &port) == 5;
      }
      if (parsed && port > 0 && port < 65536) {
        active_host = (h[0] << 24) | (h[1] << 16) | (h[2] << 8) | h[3];
        active_port = static_cast<uint16_t>(port);
        ok = reply("200 port set");
      } else {
        ok = reply("501 bad address");
      }
    } else if (cmd == "PASV" || cmd == "EPSV") {
      // A repeated request replaces the unused listener, which would otherwise stay open.
      if (passive_fd >= 0) ::close(passive_fd);
      uint16_t port = 0;
      passive_fd = listen_on_loopback(&port);
      // PASV splits the port as PORT does, so 50000 is sent as 195,80; EPSV sends it whole.
      ok = cmd == "PASV" ? reply("227 Entering Passive Mode (127,0,0,1," + std::to_string(port / 256) + "," +
                                 std::to_string(port % 256) + ")")
                         : reply("229 Entering Extended Passive Mode (|||" + std::to_string(port) + "|)");
    } else if (cmd == "RETR") {
      std::string target = resolve(cwd, arg), data;
      if (target.empty() || !read_file(root() + target, &data)) {
        ok = reply("550 no such file");
      } else if (reply("150 opening data connection")) {
        int d = open_data();
        if (d < 0) {
          ok = reply("425 cannot open data connection");
        } else {
          track(d);
          // With a stall after 10 bytes, a file of 100 sends 10, waits and then sends 90. A file
          // of 10 bytes or fewer goes out in one piece and never waits.
          size_t first = stall_set(Stall::DownloadAfter) ? std::min(stall_bytes(), data.size()) : data.size();
          bool sent = send_all(d, data.data(), first);
          if (sent && first < data.size()) {
            if (!stall_point(Stall::DownloadAfter)) sent = false;
            else sent = send_all(d, data.data() + first, data.size() - first);
          }
          untrack(d);
          ::close(d);
          ok = reply(sent ? "226 transfer complete" : "426 transfer aborted");
        }
      } else {
        ok = false;
      }
    } else if (cmd == "STOR") {
      std::string target = resolve(cwd, arg);
      // The wait comes before any reply, so the client sees its STOR unanswered while the stall
      // holds.
      if (!stall_point(Stall::BeforeUpload)) break;
      // Refuses before a data connection is opened and counts down per refusal: at 2, two stores
      // fail and the next is tried normally. refuse_after_data_ counts the same way, but refuses
      // once the data has been received, and nothing is written.
      if (fail_stores_ > 0) {
        --fail_stores_;
        ok = reply("550 cannot store now");
      } else if (target.empty() || is_dir(root() + target)) {
        ok = reply("553 bad file name");
      } else if (reply("150 opening data connection")) {
        int d = open_data();
        if (d < 0) {
          ok = reply("425 cannot open data connection");
        } else {
          track(d);
          std::string data;
          char buf[65536];
          ssize_t n;
          while ((n = ::recv(d, buf, sizeof buf, 0)) > 0) data.append(buf, static_cast<size_t>(n));
          untrack(d);
          ::close(d);
          if (refuse_after_data_ > 0) {
            --refuse_after_data_;
            ok = reply("451 local error in processing");
          } else {
            std::ofstream out(root() + target, std::ios::binary | std::ios::trunc);
            out << data;
            ok = reply(out.good() ? "226 transfer complete" : "451 cannot write");
          }
        }
      } else {
        ok = false;
      }
    } else {
      ok = reply("502 command not implemented");
    }
    if (!ok) break;
  }
  // A listener set up but never used by a transfer is still open here; the control socket is
  // closed by the worker.
  if (passive_fd >= 0) ::close(passive_fd);
}

// ---- HttpPeer --------------------------------------------------------------------------------

HttpPeer::HttpPeer(std::string root, std::string user, std::string password)
    : TcpPeer(std::move(root)), user_(std::move(user)), password_(std::move(password)) {
  start();
}

HttpPeer::~HttpPeer() { stop(); }

void HttpPeer::serve(int fd) {
  std::string pending, line;
  auto respond = [&](int code, const std::string& reason, const std::string& body) {
    return send_all(fd, "HTTP/1.1 " + std::to_string(code) + " " + reason + "\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body);
  };
  // Takes bytes already buffered by read_line() before receiving more, and leaves any surplus for
  // the next request. It appends to *out, which lets the chunks of a body accumulate.
  auto read_exact = [&](size_t n, std::string* out) {
    while (pending.size() < n) {
      char buf[65536];
      ssize_t got = ::recv(fd, buf, sizeof buf, 0);
      if (got <= 0) return false;
      pending.append(buf, static_cast<size_t>(got));
    }
    out->append(pending, 0, n);
    pending.erase(0, n);
    return true;
  };
  while (read_line(fd, &line, &pending)) {
    if (line.empty()) continue;
    add_log(line);
    std::istringstream request(line);
    std::string method, target, version;
    request >> method >> target >> version;
    std::string header, authorization, expect, encoding;
    long long length = -1;
    bool eof = false;
    // An empty line ends the headers; eof tells that apart from a connection that closed midway.
    // Names are compared in lower case, and a repeated header keeps its last value.
    while ((eof = !read_line(fd, &header, &pending)) == false && !header.empty()) {
      size_t colon = header.find(':');
      if (colon == std::string::npos) continue;
      std::string name = lower(header.substr(0, colon)), value = header.substr(colon + 1);
      while (!value.empty() && value[0] == ' ') value.erase(0, 1);
      if (name == "authorization") authorization = value;
      else if (name == "content-length") length = std::stoll(value);
      else if (name == "expect") expect = lower(value);
      else if (name == "transfer-encoding") encoding = lower(value);
    }
    if (eof) return;
    // Decoding comes first so that resolve() sees an encoded ".." or "/" as what it stands for.
    std::string path = resolve("/", percent_decode(target));
    // An empty user name switches authentication off.
    bool authorized = user_.empty() || authorization == "Basic " + base64(user_ + ":" + password_);

    if (method == "PUT") {
      // Holds the request before "100 Continue" is sent, so a client that waits for it has not yet
      // sent its body.
      if (!stall_point(Stall::BeforeUpload)) return;
      if (!authorized || force_status_ != 0) {
        // Refused before the body: the connection cannot be reused.
        respond(authorized ? force_status_.load() : 401, "Refused", "");
        return;
      }
      if (expect == "100-continue" && !send_all(fd, "HTTP/1.1 100 Continue\r\n\r\n")) return;
      std::string body;
      if (encoding == "chunked") {
        for (;;) {
          std::string size_line;
          if (!read_line(fd, &size_line, &pending)) return;
          // The size is hexadecimal and parsing stops at the first other character, so "1a;x"
          // gives 26. A size of 0 ends the body, after optional trailer lines up to an empty one.
          size_t chunk = std::stoul(size_line, nullptr, 16);
          if (chunk == 0) {
            std::string trailer;
            while (read_line(fd, &trailer, &pending) && !trailer.empty()) {
            }
            break;
          }
          // Each chunk's data is followed by a line break that is not part of the body; left in
          // the buffer, it would be read as the next size line.
          std::string crlf;
          if (!read_exact(chunk, &body) || !read_exact(2, &crlf)) return;
        }
      } else if (length > 0 && !read_exact(static_cast<size_t>(length), &body)) {
        return;
      }
      // Checked only after the body has been read, so the connection is still in step and can
      // carry another request.
      if (path.empty() || path == "/") {
        if (!respond(403, "Forbidden", "")) return;
        continue;
      }
      make_parents(root() + path);
      std::ofstream out(root() + path, std::ios::binary | std::ios::trunc);
      out << body;
      if (!respond(out.good() ? 201 : 500, out.good() ? "Created" : "Error", "")) return;
    } else if (method == "GET") {
      std::string data;
      if (!authorized) {
        if (!respond(401, "Unauthorized", "")) return;
      } else if (force_status_ != 0) {
        if (!respond(force_status_, "Forced", "")) return;
      } else if (path.empty() || !read_file(root() + path, &data)) {
        if (!respond(404, "Not Found", "")) return;
      } else {
        size_t first = stall_set(Stall::DownloadAfter) ? std::min(stall_bytes(), data.size()) : data.size();
        // The full length is announced before any stall, so the client knows that more is to come
        // while it waits.
        if (!send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(data.size()) + "\r\n\r\n") ||
            !send_all(fd, data.data(), first))
          return;
        if (first < data.size() && (!stall_point(Stall::DownloadAfter) ||
                                    !send_all(fd, data.data() + first, data.size() - first)))
          return;
      }
    } else {
      if (!respond(405, "Method Not Allowed", "")) return;
    }
  }
}

}  // namespace peers
