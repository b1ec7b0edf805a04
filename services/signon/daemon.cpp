// The per-user manager process's loop: one thread serves every call of every client in turn
// (the connections' alive threads run beside it). A client's handles hold references on its
// connections and go with the client; the logins its process counted stay until they are logged
// out or the process has ended (killed, say): then the manager logs them out itself.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

#include "platform/com/runtime.h"
#include "platform/trace.h"
#include "signon/remote.h"

namespace signon {

using platform::com::ComPtr;

// ---- Wire -----------------------------------------------------------------------------------

void Message::put_u32(uint32_t v) { put_bytes(&v, 4); }
void Message::put_bytes(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  data_.insert(data_.end(), b, b + n);
}
void Message::put_text(const std::string& s) {
  put_u32(static_cast<uint32_t>(s.size()));
  put_bytes(s.data(), s.size());
}
uint32_t Message::u32() {
  uint32_t v = 0;
  get_bytes(&v, 4);
  return v;
}
void Message::get_bytes(void* p, size_t n) {
  if (n > left()) throw std::out_of_range("message too short");
  std::memcpy(p, data_.data() + pos_, n);
  pos_ += n;
}
std::string Message::text() {
  const uint32_t n = u32();
  if (n > left()) throw std::out_of_range("message too short");
  std::string s(reinterpret_cast<const char*>(data_.data() + pos_), n);
  pos_ += n;
  return s;
}
void Message::wipe() {
  volatile uint8_t* p = data_.data();
  for (size_t i = 0; i < data_.size(); ++i) p[i] = 0;
}

namespace {
bool WriteAll(int fd, const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  while (n) {
    const ssize_t k = ::send(fd, b, n, MSG_NOSIGNAL);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    b += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}
bool ReadAll(int fd, void* p, size_t n) {
  auto* b = static_cast<uint8_t*>(p);
  while (n) {
    const ssize_t k = ::recv(fd, b, n, 0);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    b += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}
}  // namespace

bool SendFrame(int fd, Message& m) {
  const auto n = static_cast<uint32_t>(m.data().size());
  return WriteAll(fd, &n, 4) && WriteAll(fd, m.data().data(), n);
}

bool ReceiveFrame(int fd, Message& m) {
  uint32_t n = 0;
  if (!ReadAll(fd, &n, 4) || n > 65536) return false;
  m.data().resize(n);
  return ReadAll(fd, m.data().data(), n);
}

std::string SignonFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return {};
  return std::string(runtime) + "/frvsignon";
}

bool PeerAllowed(const ucred& peer, uid_t owner) { return peer.uid == owner; }

bool PeerAllowed(int fd, uid_t owner) {
  ucred peer{};
  socklen_t len = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0) return false;
  return PeerAllowed(peer, owner);
}

// ---- Daemon ---------------------------------------------------------------------------------

namespace {

platform::TraceChannel Trace() {
  static platform::TraceChannel channel = platform::trace_register("frvsignond");
  return channel;
}

std::string Description() {
  ComPtr<platform::com::IErrorInfo> info;
  if (platform::com::GetErrorInfo(0, info.put()) != S_OK || !info) return {};
  std::u16string d;
  info->GetDescription(&d);
  return platform::com::utf16_to_utf8(d);
}

// The logins one client process has counted on each connection (a reference with each).
struct Counted {
  ComPtr<IConnection4> connection;
  uint32_t logins = 0;
};
using ProcessLogins = std::map<IConnection4*, Counted>;

struct Client {
  pid_t pid = 0;
  std::map<uint32_t, ComPtr<IConnection4>> handles;
  uint32_t next = 1;
  uint32_t Keep(ComPtr<IConnection4> c) {
    handles[next] = std::move(c);
    return next++;
  }
};

// Whether a process has ended (or only its zombie is left).
bool ProcessEnded(pid_t pid) {
  if (pid <= 0) return false;
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* f = std::fopen(path, "re");
  if (!f) return false;
  char state = 0;
  const bool read = std::fscanf(f, "%*d (%*[^)]) %c", &state) == 1;
  std::fclose(f);
  return read && state == 'Z';
}

// Forgets counts that a reset or a log-off of all connections has dropped meanwhile.
void Prune(ProcessLogins& logins) {
  for (auto it = logins.begin(); it != logins.end();) {
    ConnectionState state{};
    if (it->second.connection->GetState(&state) == S_OK) it->second.logins = std::min(it->second.logins, state.dwLogins);
    it = it->second.logins == 0 ? logins.erase(it) : std::next(it);
  }
}

// Logs out what an ended process had counted and not logged out: nobody else can, and the
// logins would keep the manager and the systems' logons alive for ever.
void LogOutEnded(pid_t pid, ProcessLogins& logins) {
  for (auto& [key, counted] : logins) {
    const uint32_t n = counted.logins;
    if (n) platform::trace(Trace(), 3, "logging out %u login(s) of ended process %d", n, static_cast<int>(pid));
    for (uint32_t i = 0; i < n; ++i) {
      int32_t options = 0;
      if (FAILED(counted.connection->Logout(&options))) break;
    }
  }
  logins.clear();
}

// One request of a client into its reply; `logins` are those of the client's process.
void Serve(IConnectionManager3* manager, Client& client, ProcessLogins& logins, Message& in, Message& out) {
  const auto op = static_cast<Op>(in.u32());
  const uint32_t handle = in.u32();
  Message results;
  HRESULT hr = S_OK;
  IConnection4* c = nullptr;
  if (op != Op::GetConnection && op != Op::Enumerate && op != Op::LogoffAll) {
    auto it = client.handles.find(handle);
    if (it == client.handles.end()) {
      out.put_u32(static_cast<uint32_t>(E_INVALIDARG));
      out.put_text("");
      return;
    }
    c = it->second.get();
  }
  switch (op) {
    case Op::GetConnection: {
      ConnectionDescriptor d{};
      in.get_bytes(&d, sizeof d);
      ComPtr<IUnknown> unknown;
      hr = handle == 1   ? manager->GetConnection(&d, unknown.put())
           : handle == 2 ? manager->GetConnection2(&d, unknown.put())
                         : manager->GetConnection3(&d, unknown.put());
      if (SUCCEEDED(hr)) results.put_u32(client.Keep(unknown.as<IConnection4>()));
      break;
    }
    case Op::Release: client.handles.erase(handle); break;
    case Op::Login2: {
      const uint32_t given = in.u32();
      std::string password = in.text(), name = in.text();
      std::u16string wide_password = platform::com::utf8_to_utf16(password), wide_name = platform::com::utf8_to_utf16(name);
      LoginCredentials credentials{wide_password.c_str(), wide_name.c_str()};
      hr = c->Login2(given ? &credentials : nullptr);
      if (hr == S_OK || hr == S_FALSE) {
        Counted& counted = logins[c];
        if (!counted.connection) {
          c->AddRef();
          counted.connection = ComPtr<IConnection4>::attach(c);
        }
        ++counted.logins;
      }
      volatile char* p = password.data();
      for (size_t i = 0; i < password.size(); ++i) p[i] = 0;
      volatile char16_t* w = wide_password.data();
      for (size_t i = 0; i < wide_password.size(); ++i) w[i] = 0;
      break;
    }
    case Op::Logout: {
      auto options = static_cast<int32_t>(in.u32());
      hr = c->Logout(&options);
      if (SUCCEEDED(hr)) {
        auto it = logins.find(c);
        if (it != logins.end() && --it->second.logins == 0) logins.erase(it);
      }
      results.put_u32(static_cast<uint32_t>(options));
      break;
    }
    case Op::SessionCount: {
      int32_t count = 0;
      hr = c->GetSessionCount(&count);
      results.put_u32(static_cast<uint32_t>(count));
      break;
    }
    case Op::Descriptor: {
      ConnectionDescriptor d{};
      hr = c->GetDescriptor(&d);
      results.put_bytes(&d, sizeof d);
      break;
    }
    case Op::Details2: {
      ConnectionDetails2 d{};
      hr = c->GetConnectionInfo2(&d);
      results.put_bytes(&d, sizeof d);
      break;
    }
    case Op::State: {
      ConnectionState s{};
      hr = c->GetState(&s);
      results.put_bytes(&s, sizeof s);
      break;
    }
    case Op::AddLogoutOptions: hr = c->AddLogoutOptions(static_cast<int32_t>(in.u32())); break;
    case Op::Reset: hr = c->Reset(); break;
    case Op::Credentials: {
      const uint32_t user_size = std::min<uint32_t>(in.u32(), 4096), password_size = std::min<uint32_t>(in.u32(), 4096);
      std::u16string user(user_size + 1, 0), password(password_size + 1, 0);
      hr = c->GetLogin(user.data(), user_size, password.data(), password_size);
      results.put_text(hr == S_OK ? platform::com::utf16_to_utf8(user.c_str()) : "");
      std::string secret = hr == S_OK ? platform::com::utf16_to_utf8(password.c_str()) : "";
      results.put_text(secret);
      volatile char* p = secret.data();
      for (size_t i = 0; i < secret.size(); ++i) p[i] = 0;
      volatile char16_t* w = password.data();
      for (size_t i = 0; i < password.size(); ++i) w[i] = 0;
      break;
    }
    case Op::Enumerate: {
      ComPtr<IEnumConnection> all;
      hr = manager->EnumConnections(all.put());
      std::vector<uint32_t> handles;
      IUnknown* item = nullptr;
      ULONG fetched = 0;
      while (all && all->Next(1, &item, &fetched) == S_OK && fetched == 1) {
        handles.push_back(client.Keep(ComPtr<IUnknown>::attach(item).as<IConnection4>()));
      }
      results.put_u32(static_cast<uint32_t>(handles.size()));
      for (uint32_t h : handles) results.put_u32(h);
      break;
    }
    case Op::LogoffAll: {
      const uint32_t id = in.u32();
      auto options = static_cast<int32_t>(in.u32());
      hr = manager->LogoffAll(id, &options);
      results.put_u32(static_cast<uint32_t>(options));
      break;
    }
    default: hr = E_NOTIMPL; break;
  }
  out.put_u32(static_cast<uint32_t>(hr));
  out.put_text(FAILED(hr) ? Description() : "");
  out.put_bytes(results.data().data(), results.data().size());
}

}  // namespace

int RunDaemon(const DaemonOptions& options) {
  const std::string& folder = options.folder;
  if (folder.empty()) return 1;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return 1;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return 1;
  ::chmod(folder.c_str(), 0700);

  // One manager per user: the lock is held for the process's life.
  const int lock = ::open((folder + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) return 1;
  if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock);
    return 2;
  }
  const std::string path = folder + "/socket";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return 1;
  std::strcpy(address.sun_path, path.c_str());
  ::unlink(path.c_str());
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const mode_t old_mask = ::umask(0177);
  const bool bound = listener >= 0 && ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::umask(old_mask);
  if (!bound || ::chmod(path.c_str(), 0600) != 0 || ::listen(listener, 16) != 0) {
    if (listener >= 0) ::close(listener);
    ::close(lock);
    return 1;
  }
  platform::trace(Trace(), 3, "connection manager serves %s", path.c_str());
  if (options.ready) options.ready();

  ComPtr<IConnectionManager3> manager;
  if (FAILED(CreateConnectionManager(options.manager, IConnectionManager3::iid, manager.put_void()))) return 1;
  std::map<int, Client> clients;
  std::map<pid_t, ProcessLogins> logins;  // by client process, kept while the process lives
  auto idle_since = std::chrono::steady_clock::now();
  for (;;) {
    std::vector<pollfd> fds{{listener, POLLIN, 0}};
    for (auto& [fd, client] : clients) fds.push_back({fd, POLLIN, 0});
    ::poll(fds.data(), fds.size(), 100);
    if (fds[0].revents & POLLIN) {
      const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && PeerAllowed(peer, ::getuid())) {
          clients[fd].pid = peer.pid;
        } else {
          platform::trace(Trace(), 1, "refused a client of another user");
          ::close(fd);
        }
      }
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const int fd = fds[i].fd;
      Message in, out;
      bool ok = ReceiveFrame(fd, in);
      if (ok) {
        try {
          Client& client = clients[fd];
          Serve(manager.get(), client, logins[client.pid], in, out);
        } catch (const std::out_of_range&) {
          ok = false;
        }
        ok = ok && SendFrame(fd, out);
      }
      if (!ok) {
        clients.erase(fd);  // its handles go; its process's counted logins stay while it lives
        ::close(fd);
      }
    }
    for (auto it = logins.begin(); it != logins.end();) {
      const pid_t pid = it->first;
      const bool connected =
          std::any_of(clients.begin(), clients.end(), [pid](const auto& c) { return c.second.pid == pid; });
      if (connected) {
        ++it;
        continue;
      }
      Prune(it->second);
      if (!it->second.empty() && ProcessEnded(pid)) LogOutEnded(pid, it->second);
      it = it->second.empty() ? logins.erase(it) : std::next(it);
    }
    const bool busy = !clients.empty() || LiveConnectionCount() != 0;
    const auto now = std::chrono::steady_clock::now();
    if (busy) idle_since = now;
    else if (now - idle_since >= std::chrono::milliseconds(options.idle_ms)) break;
  }
  logins.clear();
  manager = nullptr;
  ::unlink(path.c_str());
  ::close(listener);
  ::close(lock);
  platform::trace(Trace(), 3, "connection manager ends (idle)");
  return 0;
}

}  // namespace signon
