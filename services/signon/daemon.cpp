// The per-user manager process's loop: the main thread takes clients and watches the idle time;
// each client is served on a thread of its own, reading frames with a time-out once a frame has
// begun, so that a stalled client or a slow system delays nobody else (a connection still logs
// on once: its own lock orders the logons to one system). A client's handles hold references on
// its connections and go with the client; the logins its process counted stay until they are
// logged out or the process has ended (killed, say): then the manager logs them out itself.
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "platform/com/runtime.h"
#include "platform/error_words.h"
#include "platform/language.h"
#include "platform/private_files.h"
#include "platform/trace.h"
#include "signon/login_protocol.h"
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

bool ReceiveFrameWithin(int fd, Message& m, AliveClock& clock, int frame_ms) {
  pollfd first{fd, POLLIN, 0};
  while (::poll(&first, 1, -1) < 0)
    if (errno != EINTR) return false;
  const int64_t deadline = clock.NowMs() + frame_ms;
  auto read_all = [&](void* p, size_t n) {
    auto* b = static_cast<uint8_t*>(p);
    while (n) {
      const ssize_t k = ::recv(fd, b, n, MSG_DONTWAIT);
      if (k > 0) {
        b += k;
        n -= static_cast<size_t>(k);
        continue;
      }
      if (k == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) return false;
      const int64_t left = deadline - clock.NowMs();
      if (left <= 0) return false;
      // Short waits, so that a clock that is moved on by hand is looked at again.
      pollfd more{fd, POLLIN, 0};
      ::poll(&more, 1, static_cast<int>(std::min<int64_t>(left, 100)));
    }
    return true;
  };
  uint32_t n = 0;
  if (!read_all(&n, 4) || n > 65536) return false;
  m.data().resize(n);
  return read_all(m.data().data(), n);
}

Protocol OwnProtocol() {
  return {kProtocolVersion, sizeof(ConnectionDescriptor), sizeof(ConnectionState), sizeof(ConnectionDetails2)};
}

void PutProtocol(Message& m, const Protocol& p) {
  for (const uint32_t v : {p.version, p.descriptor, p.state, p.details}) m.put_u32(v);
}

bool ReadProtocol(Message& m, Protocol& p) {
  if (m.left() < 16) return false;
  p.version = m.u32();
  p.descriptor = m.u32();
  p.state = m.u32();
  p.details = m.u32();
  return true;
}

std::string ProtocolMismatchText(const Protocol& manager, const Protocol& program) {
  static const char* const kTexts[3] = {
      "The connection manager running is of another version than this program (protocol %1, this program %2): "
      "end the programs of the other version, then try again.",
      "Der laufende Verbindungsmanager hat eine andere Version als dieses Programm (Protokoll %1, dieses Programm "
      "%2): beenden Sie die Programme der anderen Version und versuchen Sie es erneut.",
      "Le gestionnaire de connexions en cours est d'une autre version que ce programme (protocole %1, ce programme "
      "%2) : fermez les programmes de l'autre version, puis réessayez."};
  // The same version with other record sizes is another build all the same: the sizes say which.
  auto name = [&](const Protocol& p) {
    std::string text = std::to_string(p.version);
    if (manager.version == program.version)
      text += " (" + std::to_string(p.descriptor) + "/" + std::to_string(p.state) + "/" + std::to_string(p.details) +
              ")";
    return text;
  };
  std::string text = kTexts[static_cast<int>(platform::process_language())];
  text.replace(text.find("%1"), 2, name(manager));
  text.replace(text.find("%2"), 2, name(program));
  return text;
}

namespace {

// The reason a folder check gave, in the process's language: English as the check words it.
std::string FolderReason(const platform::PrivateDirStatus& status) {
  using Why = platform::PrivateDirStatus::Why;
  const platform::Language language = platform::process_language();
  if (language == platform::Language::English) return status.message;
  if (status.why == Why::System) return platform::error_reason(status.error, language, platform::FileUse::Write);
  static const char* const kWhy[4][2] = {
      {"%1 gehört einem anderen Benutzer (uid %2): private Daten liegen nur in einem Ordner des Benutzers selbst",
       "%1 appartient à un autre utilisateur (uid %2) : les données privées ne sont gardées que dans un dossier de "
       "l'utilisateur lui-même"},
      {"%1 ist ein gemeinsamer Ordner (mit Sticky-Bit, wie /tmp)", "%1 est un dossier partagé (sticky, comme /tmp)"},
      {"%1 kann von anderen Konten geändert werden (von seiner Gruppe oder von allen beschreibbar)",
       "%1 peut être modifié par d'autres comptes (accessible en écriture à son groupe ou à tous)"},
      {"%1 enthält Dateien anderer Benutzer", "%1 contient des fichiers d'autres utilisateurs"}};
  std::string text = kWhy[static_cast<int>(status.why) - 1][language == platform::Language::German ? 0 : 1];
  text.replace(text.find("%1"), 2, status.subject);
  if (const size_t at = text.find("%2"); at != std::string::npos) text.replace(at, 2, std::to_string(status.owner));
  return text;
}

// A folder the words may name as XDG_RUNTIME_DIR's: the login session's where there is one, else
// one to make in the home folder.
std::string RuntimeAdvice() {
  const platform::Language language = platform::process_language();
  const int l = static_cast<int>(language);
  const std::string session = "/run/user/" + std::to_string(::getuid());
  struct stat st {};
  if (::stat(session.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    static const char* const kSuch[3] = {"such as ", "etwa ", "par exemple "};
    return kSuch[l] + session;
  }
  std::string home;
  if (const char* set = std::getenv("HOME"); set && *set == '/')
    home = set;
  else if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
    home = entry->pw_dir;
  static const char* const kMade[3] = {"one made with: mkdir -m 0700 %1/.runtime (there is no /run/user/%2 here)",
                                       "etwa einen mit mkdir -m 0700 %1/.runtime angelegten (/run/user/%2 gibt es "
                                       "hier nicht)",
                                       "par exemple un dossier créé par mkdir -m 0700 %1/.runtime (/run/user/%2 "
                                       "n'existe pas ici)"};
  std::string text = kMade[l];
  text.replace(text.find("%1"), 2, home.empty() ? "~" : home);
  text.replace(text.find("%2"), 2, std::to_string(::getuid()));
  return text;
}

// Why the manager's folder cannot be used, in the process's language: `which` 0 for the folder
// XDG_RUNTIME_DIR names, 1 for the stand-in where it is not set, 2 for the stand-in where it names
// no absolute path (%4, taken as unset); %1 the folder, %2 the reason, %3 a folder to use.
std::string FolderProblem(int which, const std::string& folder, const std::string& reason) {
  static const char* const kTexts[3][3] = {
      {"XDG_RUNTIME_DIR names the folder %1, which the connection manager cannot use (%2). Set XDG_RUNTIME_DIR "
       "to a folder of your own with mode 0700, %3.",
       "XDG_RUNTIME_DIR nennt den Ordner %1, den der Verbindungsmanager nicht verwenden kann (%2). Setzen Sie "
       "XDG_RUNTIME_DIR auf einen eigenen Ordner mit den Rechten 0700, %3.",
       "XDG_RUNTIME_DIR désigne le dossier %1, que le gestionnaire de connexions ne peut pas utiliser (%2). "
       "Définissez XDG_RUNTIME_DIR sur un dossier à vous, de mode 0700, %3."},
      {"XDG_RUNTIME_DIR is not set, and the folder %1 that stands in for it cannot be used (%2). Set "
       "XDG_RUNTIME_DIR to a folder of your own with mode 0700, %3.",
       "XDG_RUNTIME_DIR ist nicht gesetzt, und der Ordner %1, der an seine Stelle tritt, ist nicht verwendbar "
       "(%2). Setzen Sie XDG_RUNTIME_DIR auf einen eigenen Ordner mit den Rechten 0700, %3.",
       "XDG_RUNTIME_DIR n'est pas défini, et le dossier %1 qui le remplace n'est pas utilisable (%2). "
       "Définissez XDG_RUNTIME_DIR sur un dossier à vous, de mode 0700, %3."},
      {"XDG_RUNTIME_DIR names %4, no absolute path, and is taken as unset; the folder %1 that stands in for it "
       "cannot be used (%2). Set XDG_RUNTIME_DIR to a folder of your own with mode 0700, %3.",
       "XDG_RUNTIME_DIR nennt %4, keinen absoluten Pfad, und gilt als nicht gesetzt; der Ordner %1, der an seine "
       "Stelle tritt, ist nicht verwendbar (%2). Setzen Sie XDG_RUNTIME_DIR auf einen eigenen Ordner mit den "
       "Rechten 0700, %3.",
       "XDG_RUNTIME_DIR désigne %4, qui n'est pas un chemin absolu, et compte comme non défini ; le dossier %1 qui "
       "le remplace n'est pas utilisable (%2). Définissez XDG_RUNTIME_DIR sur un dossier à vous, de mode 0700, "
       "%3."}};
  std::string text = kTexts[which][static_cast<int>(platform::process_language())];
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  for (const auto& [mark, value] : {std::pair<const char*, std::string>{"%1", folder},
                                    {"%2", reason},
                                    {"%3", RuntimeAdvice()},
                                    {"%4", runtime ? runtime : ""}})
    if (const size_t at = text.find(mark); at != std::string::npos) text.replace(at, 2, value);
  return text;
}

// The reason for a TMPDIR that names no folder, in the process's language (it is never made).
std::string MissingTmpdir(const std::string& tmp) {
  static const char* const kTexts[3] = {"TMPDIR names %1, which is no folder here",
                                        "TMPDIR nennt %1, das hier kein Ordner ist",
                                        "TMPDIR désigne %1, qui n'est pas un dossier ici"};
  std::string text = kTexts[static_cast<int>(platform::process_language())];
  text.replace(text.find("%1"), 2, tmp);
  return text;
}

// Whether XDG_RUNTIME_DIR is set to no absolute path, and so taken as unset.
bool RuntimeDirIgnored() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && *runtime && *runtime != '/';
}

}  // namespace

std::string SignonFolder(std::string* problem, bool make) {
  auto refused = [&](int which, const std::string& folder, const std::string& reason) {
    if (problem) *problem = FolderProblem(which, folder, reason);
    return std::string();
  };
  // Only an absolute path counts (as the XDG rules say): a relative one is taken as unset.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
    // The session's folder is not the manager's to change: it is used as it is, or refused.
    std::string given(runtime);
    while (given.size() > 1 && given.back() == '/') given.pop_back();
    if (const platform::PrivateDirStatus checked = platform::check_private_dir(given); !checked.ok())
      return refused(0, given, FolderReason(checked));
    const std::string folder = given + "/frvsignon";
    if (make)
      if (const platform::PrivateDirStatus made = platform::make_private_dir(folder); !made.ok())
        return refused(0, given, FolderReason(made));
    return folder;
  }
  const int which = RuntimeDirIgnored() ? 2 : 1;
  std::string user = std::to_string(::getuid());
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name && *entry->pw_name) user = entry->pw_name;
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp");
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::string above = folder;
  folder += "/runtime-" + user;
  if (!make) {
    // Only to look for a manager that runs: a folder that is missing holds none.
    const platform::PrivateDirStatus checked = platform::check_private_dir(folder);
    if (checked.ok() || checked.error == ENOENT) return folder + "/frvsignon";
    return refused(which, folder, FolderReason(checked));
  }
  // The temporary folder is the system's or the session's: used where it is, never made.
  struct stat st {};
  if (::stat(above.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return refused(which, folder, MissingTmpdir(above));
  const platform::PrivateDirStatus made = platform::make_private_dir(folder);
  if (!made.ok()) return refused(which, folder, FolderReason(made));
  return folder + "/frvsignon";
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

// The logins one client process has counted on each connection (a reference with each). While
// the sweep holds a process's counts, its logouts are counted below zero and added back after.
struct Counted {
  ComPtr<IConnection4> connection;
  int64_t logins = 0;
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

// Whether a process whose end no descriptor tells has ended: gone, only its zombie left, or
// being reaped (dead, its number not yet free).
bool ProcessEnded(pid_t pid) {
  if (pid <= 0) return false;
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* f = std::fopen(path, "re");
  if (!f) return errno == ENOENT;
  char state = 0;
  const bool read = std::fscanf(f, "%*d (%*[^)]) %c", &state) == 1;
  std::fclose(f);
  return read && (state == 'Z' || state == 'X' || state == 'x');
}

// Forgets counts that a reset or a log-off of all connections has dropped meanwhile.
void Prune(ProcessLogins& logins) {
  for (auto it = logins.begin(); it != logins.end();) {
    ConnectionState state{};
    if (it->second.connection->GetState(&state) == S_OK)
      it->second.logins = std::min<int64_t>(it->second.logins, state.dwLogins);
    it = it->second.logins <= 0 ? logins.erase(it) : std::next(it);
  }
}

// Logs out what an ended process had counted and not logged out: nobody else can, and the
// logins would keep the manager and the systems' logons alive for ever.
void LogOutEnded(pid_t pid, ProcessLogins& logins) {
  for (auto& [key, counted] : logins) {
    const int64_t n = counted.logins;
    if (n > 0) {
      platform::trace(Trace(), 3, "logging out %lld login(s) of ended process %d", static_cast<long long>(n),
                      static_cast<int>(pid));
    }
    for (int64_t i = 0; i < n; ++i) {
      int32_t options = 0;
      if (FAILED(counted.connection->Logout(&options))) break;
    }
  }
  logins.clear();
}

// What the client threads and the main loop share, under `mutex`.
struct Shared {
  std::mutex mutex;
  std::map<pid_t, ProcessLogins> logins;  // by client process, kept while the process lives
  std::multiset<pid_t> connected;         // the processes of the clients now served
};

// One request of a client into its reply. A call into a connection may take as long as its
// system's exchange; the shared state is locked only around the counts it changes.
void Serve(IConnectionManager3* manager, Client& client, Shared& shared, Message& in, Message& out) {
  const auto op = static_cast<Op>(in.u32());
  const uint32_t handle = in.u32();
  Message results;
  HRESULT hr = S_OK;
  IConnection4* c = nullptr;
  if (op == Op::Hello) {
    // The manager tells its own protocol whatever the client's: the client decides.
    out.put_u32(static_cast<uint32_t>(S_OK));
    out.put_text("");
    PutProtocol(out, OwnProtocol());
    return;
  }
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
        std::lock_guard guard(shared.mutex);
        ProcessLogins& logins = shared.logins[client.pid];
        Counted& counted = logins[c];
        if (!counted.connection) {
          c->AddRef();
          counted.connection = ComPtr<IConnection4>::attach(c);
        }
        if (++counted.logins == 0) logins.erase(c);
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
        std::lock_guard guard(shared.mutex);
        ProcessLogins& logins = shared.logins[client.pid];
        auto it = logins.find(c);
        if (it == logins.end()) {
          c->AddRef();
          it = logins.emplace(c, Counted{ComPtr<IConnection4>::attach(c), 0}).first;
        }
        if (--it->second.logins == 0) logins.erase(it);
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
    case Op::Cancel: break;  // what it asks for has happened when it is read
    default: hr = E_NOTIMPL; break;
  }
  out.put_u32(static_cast<uint32_t>(hr));
  out.put_text(FAILED(hr) ? Description() : "");
  out.put_bytes(results.data().data(), results.data().size());
}

}  // namespace

namespace {

// A listening socket at `path` (0600), replacing what lies there; -1 on failure.
int Listen(const std::string& path) {
  // Bound and listening under a name of its own first, then put at `path` in one step: a client
  // never meets a socket there that refuses it (one bound, not yet listening).
  const std::string made = path + ".new";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (made.size() >= sizeof address.sun_path) return -1;
  std::strcpy(address.sun_path, made.c_str());
  ::unlink(made.c_str());
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const mode_t old_mask = ::umask(0177);
  const bool bound = listener >= 0 && ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::umask(old_mask);
  if (!bound || ::chmod(made.c_str(), 0600) != 0 || ::listen(listener, 64) != 0 ||
      ::rename(made.c_str(), path.c_str()) != 0) {
    if (bound) ::unlink(made.c_str());
    if (listener >= 0) ::close(listener);
    return -1;
  }
  return listener;
}

// A descriptor that becomes readable when process `pid` ends; -1 where the kernel has none
// (errno ESRCH: the process has ended already).
int WatchProcess(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
  errno = ENOSYS;
  return -1;
#endif
}

// The clients, each served on a thread of its own, so that a slow system or a stalled client
// holds up nobody else; and the sweep of processes that went away without logging out. Nothing
// here looks on a timer: a client's end, a reset, a log-off of all connections and a client
// process's end (its process descriptor) wake the main loop, which sweeps then. A process's end
// is decided by its descriptor, kept open until its logins are settled: a process seen in its
// exit (its socket closed, not yet reaped, or being reaped) is never taken for a live one.
class Clients {
 public:
  Clients(IConnectionManager3* manager, AliveClock& clock, int frame_ms)
      : manager_(manager), clock_(clock), frame_ms_(frame_ms), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~Clients() {
    for (auto& c : threads_) c.thread.join();
    Finish();
    for (auto& [pid, process] : processes_)
      if (process.fd >= 0) ::close(process.fd);
    if (wake_ >= 0) ::close(wake_);
    std::lock_guard guard(shared_.mutex);
    shared_.logins.clear();
  }

  // What the main loop waits on besides the listener: the wake-up and the processes still alive.
  void AddWaits(std::vector<pollfd>& fds) const {
    if (wake_ >= 0) fds.push_back({wake_, POLLIN, 0});
    for (const auto& [pid, process] : processes_)
      if (process.fd >= 0 && !process.ended) fds.push_back({process.fd, POLLIN, 0});
  }
  // How long the main loop may sleep for the clients: -1 without limit; once a second only where
  // a process without a client holds logins and its end cannot be watched, or an ended process
  // still holds logins (they are swept again then, whatever was missed).
  int SleepMs() const { return unwatched_ || ended_holding_ ? 1000 : -1; }

  // After a wake-up: takes what woke the loop (the wake-up's count, ended processes).
  void Woken(const std::vector<pollfd>& fds) {
    for (const pollfd& p : fds) {
      if (!p.revents) continue;
      if (p.fd == wake_) {
        uint64_t count = 0;
        (void)!::read(wake_, &count, sizeof count);
        continue;
      }
      for (auto& [pid, process] : processes_)
        if (process.fd == p.fd && !process.ended) {
          process.ended = true;  // not waited on again; the descriptor stays until its logins go
          sweep_ = true;
        }
    }
    // The looks of once a second are taken when due, not at each wake-up: a sweep's own end
    // wakes the loop, and a look then would sweep again without pause.
    const auto now = std::chrono::steady_clock::now();
    if ((unwatched_ || ended_holding_) && now >= next_look_) {
      sweep_ = true;
      next_look_ = now + std::chrono::seconds(1);
    }
  }

  // Takes every connection waiting on `listener`; whether there was any.
  bool AcceptAll(int listener) {
    bool any = false;
    for (;;) {
      const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return any;
      }
      any = true;
      ucred peer{};
      socklen_t size = sizeof peer;
      if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || !PeerAllowed(peer, ::getuid())) {
        platform::trace(Trace(), 1, "refused a client of another user");
        ::close(fd);
        continue;
      }
      {
        std::lock_guard guard(shared_.mutex);
        shared_.connected.insert(peer.pid);
      }
      Watch(peer.pid);
      auto done = std::make_shared<std::atomic<bool>>(false);
      threads_.push_back({std::thread([this, fd, pid = peer.pid, done] { Serve(fd, pid, *done); }), done});
    }
  }

  // When something happened: joins the threads of clients that went; trims and, for ended
  // processes, logs out the counts of processes without a client (on a sweep thread of its own:
  // a logout may wait for its system). Whether a client or a sweep is left.
  bool Sweep() {
    for (auto it = threads_.begin(); it != threads_.end();) {
      if (!*it->done) {
        ++it;
        continue;
      }
      it->thread.join();
      it = threads_.erase(it);
    }
    if (sweeping_) return true;
    if (sweeper_.joinable()) sweeper_.join();
    const bool sweep = sweep_.exchange(false);
    std::map<pid_t, Gone> gone;
    {
      std::lock_guard guard(shared_.mutex);
      for (auto it = shared_.logins.begin(); sweep && it != shared_.logins.end();) {
        if (it->second.empty()) {
          it = shared_.logins.erase(it);
        } else if (!shared_.connected.count(it->first)) {
          // Whether it has ended is decided now, on this thread: an end after this wakes the
          // loop through the descriptor, which sweeps again once this sweep is over.
          const pid_t pid = it->first;
          gone.emplace(pid, Gone{std::move(shared_.logins.extract(it++).mapped()), Ended(pid)});
        } else {
          ++it;
        }
      }
      // Processes neither served nor holding logins are no longer watched.
      unwatched_ = ended_holding_ = false;
      for (auto it = processes_.begin(); it != processes_.end();) {
        const bool served = shared_.connected.count(it->first) != 0;
        const bool holds = shared_.logins.count(it->first) || gone.count(it->first);
        if (served || holds) {
          unwatched_ |= it->second.fd == kUnwatchable && !served;
          ended_holding_ |= it->second.ended && shared_.logins.count(it->first) != 0;
          ++it;
          continue;
        }
        if (it->second.fd >= 0) ::close(it->second.fd);
        it = processes_.erase(it);
      }
    }
    if (!gone.empty()) {
      sweeping_ = true;
      sweeper_ = std::thread([this, gone = std::move(gone)]() mutable { Settle(std::move(gone)); });
    }
    return !threads_.empty() || sweeping_;
  }

  void Finish() {
    if (sweeper_.joinable()) sweeper_.join();
  }

  // Makes the loop's next poll return at once (safe from any thread).
  void Wake() {
    const uint64_t one = 1;
    if (wake_ >= 0) (void)!::write(wake_, &one, sizeof one);
  }

 private:
  struct Served {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  // A process whose end no descriptor tells (the kernel has no process descriptors).
  static constexpr int kUnwatchable = -2;
  // A client process watched: its descriptor (-1 where it had ended when it came, kUnwatchable
  // where the kernel gives none), and whether the descriptor has told its end.
  struct Process {
    int fd = -1;
    bool ended = false;
  };
  // The counts of a process without a client, taken for a sweep, and whether it has ended.
  struct Gone {
    ProcessLogins logins;
    bool ended = false;
  };

  void Watch(pid_t pid) {
    if (auto it = processes_.find(pid); it != processes_.end()) {
      if (!it->second.ended) return;
      // An ended process's number, taken by a new one.
      if (it->second.fd >= 0) ::close(it->second.fd);
      processes_.erase(it);
    }
    Process process{WatchProcess(pid)};
    const int fd = process.fd;
    if (fd < 0) {
      process.ended = errno == ESRCH;
      process.fd = process.ended ? -1 : kUnwatchable;
    }
    processes_[pid] = process;
    if (fd < 0) sweep_ = true;
  }

  // Whether a watched process has ended: its descriptor told so or tells so now (readable once
  // the process has exited, reaped or not); without a descriptor, as far as /proc tells.
  bool Ended(pid_t pid) const {
    const auto it = processes_.find(pid);
    if (it == processes_.end() || it->second.fd == kUnwatchable) return ProcessEnded(pid);
    if (it->second.ended) return true;
    pollfd now{it->second.fd, POLLIN, 0};
    return ::poll(&now, 1, 0) == 1 && (now.revents & POLLIN);
  }

  void Serve(int fd, pid_t pid, std::atomic<bool>& done) {
    {
      Client client;
      client.pid = pid;
      for (bool greeted = false;; greeted = true) {
        Message in, out;
        if (!ReceiveFrameWithin(fd, in, clock_, frame_ms_)) break;
        Op op{};
        if (in.data().size() >= 4) std::memcpy(&op, in.data().data(), 4);
        if (!greeted && op != Op::Hello) {
          // A client of the build before the greeting: its records may not be this build's. It
          // is told why in its own reply's words, and served nothing.
          out.put_u32(static_cast<uint32_t>(E_FAIL));
          out.put_text(ProtocolMismatchText(OwnProtocol(), Protocol{1}));
          SendFrame(fd, out);
          break;
        }
        try {
          const ServedCaller caller(fd);  // a dial for this client ends when the client gives up
          platform::com::SetErrorInfo(0, nullptr);  // a failure tells its own text or none
          signon::Serve(manager_, client, shared_, in, out);
        } catch (const std::out_of_range&) {
          break;
        }
        // What a reset or a log-off of all dropped may free counts of processes without a client.
        if (op == Op::Reset || op == Op::LogoffAll) {
          sweep_ = true;
          Wake();
        }
        if (!SendFrame(fd, out)) break;
      }
      // Its handles go; its process's counted logins stay while the process lives.
    }
    ::close(fd);
    {
      std::lock_guard guard(shared_.mutex);
      shared_.connected.erase(shared_.connected.find(pid));
    }
    sweep_ = true;
    done = true;
    Wake();
  }

  // Counts of processes without a client: trimmed to what resets and log-offs left, logged out
  // when the process has ended, and added back otherwise (to what its clients counted since).
  void Settle(std::map<pid_t, Gone> gone) {
    for (auto& [pid, process] : gone) {
      Prune(process.logins);
      if (!process.logins.empty() && process.ended) LogOutEnded(pid, process.logins);
    }
    {
      std::lock_guard guard(shared_.mutex);
      for (auto& [pid, process] : gone) {
        for (auto& [key, counted] : process.logins) {
          ProcessLogins& kept = shared_.logins[pid];
          Counted& sum = kept[key];
          if (!sum.connection) sum.connection = std::move(counted.connection);
          sum.logins += counted.logins;
          if (sum.logins == 0) kept.erase(key);
        }
      }
    }
    gone.clear();
    sweeping_ = false;
    Wake();
  }

  IConnectionManager3* manager_;
  AliveClock& clock_;
  const int frame_ms_;
  const int wake_;
  Shared shared_;
  std::list<Served> threads_;
  std::map<pid_t, Process> processes_;  // the client processes watched, by pid
  bool unwatched_ = false;              // a process without a client holds logins, its end unwatched
  bool ended_holding_ = false;          // an ended process still holds logins after a sweep
  std::chrono::steady_clock::time_point next_look_;  // when the next look of once a second is due
  std::atomic<bool> sweep_{true};
  std::thread sweeper_;
  std::atomic<bool> sweeping_{false};
};

}  // namespace

namespace {

// Removes the socket named "socket" in the folder open as `dir` where it is still the one bound
// (not a successor's): by the folder's descriptor, so that it goes from the folder wherever the
// folder has been moved to. Safe in a signal handler.
void RemoveOwnSocket(int dir, dev_t dev, ino_t ino) {
  struct stat st {};
  if (dir >= 0 && ::fstatat(dir, "socket", &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == dev && st.st_ino == ino)
    ::unlinkat(dir, "socket", 0);
}

// The socket the process serves, for the end by a signal: removed then, as far as a signal
// handler may look.
struct Bound {
  volatile sig_atomic_t armed = 0;
  int dir = -1;
  dev_t dev = 0;
  ino_t ino = 0;
};
Bound g_bound;

void EndBySignal(int signal) {
  if (g_bound.armed) RemoveOwnSocket(g_bound.dir, g_bound.dev, g_bound.ino);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Whether `path` is still what was noted of it (the same file).
bool Same(const std::string& path, const struct stat& noted) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && st.st_dev == noted.st_dev && st.st_ino == noted.st_ino;
}

// The words for a folder moved, removed or replaced under the running manager.
std::string SwappedText(const std::string& folder) {
  static const char* const kTexts[3] = {
      "The connection manager's folder %1 was moved, removed or replaced while the manager ran: it takes no new "
      "program and ends once the programs it serves have gone; the next logon starts a new manager.",
      "Der Ordner %1 des Verbindungsmanagers wurde verschoben, gelöscht oder ersetzt, während der Manager lief: er "
      "nimmt kein neues Programm mehr an und endet, sobald die Programme, die er bedient, gegangen sind; die "
      "nächste Anmeldung startet einen neuen Verbindungsmanager.",
      "Le dossier %1 du gestionnaire de connexions a été déplacé, supprimé ou remplacé pendant qu'il fonctionnait : "
      "il n'accepte plus de nouveau programme et s'arrête dès que les programmes qu'il sert sont partis ; la "
      "prochaine connexion démarre un nouveau gestionnaire."};
  std::string text = kTexts[static_cast<int>(platform::process_language())];
  text.replace(text.find("%1"), 2, folder);
  return text;
}

// The words for an XDG_RUNTIME_DIR of no absolute path, taken as unset: the manager serves `folder`.
std::string IgnoredRuntimeText(const std::string& folder) {
  static const char* const kTexts[3] = {
      "XDG_RUNTIME_DIR names %1, no absolute path: it is taken as unset, and the connection manager serves in %2.",
      "XDG_RUNTIME_DIR nennt %1, keinen absoluten Pfad: es gilt als nicht gesetzt, und der Verbindungsmanager "
      "arbeitet in %2.",
      "XDG_RUNTIME_DIR désigne %1, qui n'est pas un chemin absolu : il compte comme non défini, et le "
      "gestionnaire de connexions travaille dans %2."};
  std::string text = kTexts[static_cast<int>(platform::process_language())];
  text.replace(text.find("%1"), 2, std::getenv("XDG_RUNTIME_DIR"));
  text.replace(text.find("%2"), 2, folder);
  return text;
}

}  // namespace

int RunDaemon(const DaemonOptions& options) {
  const std::string& folder = options.folder;
  if (folder.empty()) return 1;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return 1;
  struct stat folder_st {};
  if (::lstat(folder.c_str(), &folder_st) != 0 || !S_ISDIR(folder_st.st_mode) || folder_st.st_uid != ::getuid())
    return 1;
  ::chmod(folder.c_str(), 0700);

  // One manager per user: the lock is held for the process's life.
  const int lock = ::open((folder + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) return 1;
  if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock);
    return 2;
  }
  const std::string path = folder + "/socket";
  // The folder as opened now: its socket is removed from it at the end wherever it has gone.
  const int folder_fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  int listener = folder_fd >= 0 ? Listen(path) : -1;
  struct stat socket_st {};
  if (listener < 0 || ::lstat(path.c_str(), &socket_st) != 0) {
    if (listener >= 0) ::close(listener);
    if (folder_fd >= 0) ::close(folder_fd);
    ::close(lock);
    return 1;
  }
  auto remove_socket = [&] {
    g_bound.armed = 0;
    RemoveOwnSocket(folder_fd, socket_st.st_dev, socket_st.st_ino);
  };
  if (options.end_on_signals) {
    g_bound.dir = folder_fd;
    g_bound.dev = socket_st.st_dev;
    g_bound.ino = socket_st.st_ino;
    g_bound.armed = 1;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::signal(signal, EndBySignal);
  }
  // The folder and the socket are watched, and the runtime folder that holds them: one moved,
  // removed or replaced under the manager (by hand, or by whoever may change the folder above)
  // leads no client to it any more.
  const std::string runtime = folder.substr(0, std::max<size_t>(1, folder.find_last_of('/')));
  struct stat runtime_st {};
  ::lstat(runtime.c_str(), &runtime_st);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch >= 0) {
    ::inotify_add_watch(watch, folder.c_str(), IN_MOVE_SELF | IN_DELETE_SELF | IN_DELETE | IN_MOVED_FROM);
    ::inotify_add_watch(watch, runtime.c_str(), IN_MOVE_SELF | IN_DELETE_SELF);
  }
  bool swapped = false;
  // The events of the manager's own changes of the folder are read before anything else happens.
  auto drain = [watch] {
    alignas(inotify_event) char events[4096];
    bool any = false;
    while (watch >= 0 && ::read(watch, events, sizeof events) > 0) any = true;
    return any;
  };
  // Whether the socket at `path` is still the one served; says so once when it is not, naming
  // the folder that moved (the runtime folder where it did, else the manager's own).
  auto still_ours = [&] {
    const bool runtime_same = Same(runtime, runtime_st);
    if (!swapped && runtime_same && Same(folder, folder_st) && Same(path, socket_st)) return true;
    if (!swapped) {
      swapped = true;
      const std::string text = SwappedText(runtime_same ? folder : runtime);
      platform::trace(Trace(), 1, "%s", text.c_str());
      const EventSink& events = options.manager.events ? options.manager.events : EventSink(ProcessEvents);
      events(1, 0xC0000014, {text});  // error, EVTID_CONNECTION_ERROR
    }
    return false;
  };
  drain();
  platform::trace(Trace(), 3, "connection manager serves %s", path.c_str());
  if (RuntimeDirIgnored()) {
    const std::string text = IgnoredRuntimeText(folder);
    const EventSink& events = options.manager.events ? options.manager.events : EventSink(ProcessEvents);
    events(2, 0xC0000014, {text});  // warning, EVTID_CONNECTION_ERROR
  }
  if (options.ready) options.ready();

  ComPtr<IConnectionManager3> manager;
  if (FAILED(CreateConnectionManager(options.manager, IConnectionManager3::iid, manager.put_void()))) return 1;
  AliveClock& clock = options.manager.clock ? *options.manager.clock : SteadyAliveClock();
  // The idle time on a clock of the manager's own (a test's) is looked at in short steps, as it
  // may move on by hand; on the steady clock the loop sleeps until it is over.
  const bool own_clock = options.manager.clock != nullptr;
  {
    Clients clients(manager.get(), clock, options.frame_ms);
    // The end of the last logon's object (a logout finished on another thread) may make the
    // manager idle: the loop looks again then.
    SetLastConnectionGone([&clients] { clients.Wake(); });
    bool idle = false;
    int64_t idle_since = 0;  // when the loop first found nothing to do
    for (;;) {
      const bool busy = clients.Sweep() || LiveConnectionCount() != 0;
      const int64_t now = clock.NowMs();
      int sleep_ms = clients.SleepMs();
      if (busy) {
        idle = false;
      } else if (swapped) {
        break;  // nobody reaches it any more: nothing to wait for
      } else {
        if (!idle) {
          idle = true;
          idle_since = now;
        }
        const int64_t left = idle_since + options.idle_ms - now;
        if (left <= 0) {
          // Ending: first the socket goes, so that no one else comes; who came meanwhile is
          // served, on a new socket. A socket put at the path by another is left alone.
          (void)still_ours();
          remove_socket();
          if (listener < 0 || !clients.AcceptAll(listener)) break;
          ::close(listener);
          listener = swapped ? -1 : Listen(path);
          if (listener >= 0 && ::lstat(path.c_str(), &socket_st) != 0) {
            ::close(listener);
            listener = -1;
          }
          drain();
          if (listener >= 0 && options.end_on_signals) {
            g_bound.dev = socket_st.st_dev;
            g_bound.ino = socket_st.st_ino;
            g_bound.armed = 1;
          }
          idle = false;
          continue;
        }
        const int until_idle = static_cast<int>(std::min<int64_t>(left, own_clock ? 100 : left));
        sleep_ms = sleep_ms < 0 ? until_idle : std::min(sleep_ms, until_idle);
      }
      std::vector<pollfd> fds;
      if (listener >= 0) fds.push_back({listener, POLLIN, 0});
      if (watch >= 0 && !swapped) fds.push_back({watch, POLLIN, 0});
      clients.AddWaits(fds);
      if (::poll(fds.data(), fds.size(), sleep_ms) < 0 && errno != EINTR) break;
      if (watch >= 0 && !swapped) {
        if (drain() && !still_ours()) {
          // Who comes now reaches another folder: the listener goes, and its socket from the
          // folder where it is now; the clients served stay.
          if (listener >= 0) ::close(listener);
          listener = -1;
          remove_socket();
        }
      }
      clients.Woken(fds);
      if (listener >= 0) clients.AcceptAll(listener);
    }
    clients.Finish();
    SetLastConnectionGone(nullptr);
  }
  remove_socket();
  manager = nullptr;
  if (listener >= 0) ::close(listener);
  ::close(folder_fd);
  if (watch >= 0) ::close(watch);
  ::close(lock);
  platform::trace(Trace(), 3, "connection manager ends (%s)", swapped ? "its folder was swapped" : "idle");
  return 0;
}

}  // namespace signon
