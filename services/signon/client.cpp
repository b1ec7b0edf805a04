// The client side of the per-user manager: one socket per process to frvsignond (started by the
// first call that makes a connection; enumerating or logging all off starts none), and proxies
// of the manager and its connections that forward every call and set the error object the
// manager's answer carries. Before the first byte goes out, the client makes sure that the
// folder is its user's own (mode 0700) and that the manager answering on the socket runs under
// its user; otherwise it refuses, and starts no manager in such a folder. Then the two greet each
// other with their protocols: a manager of an older build is ended and one of this build started
// in its place; one of a newer build is refused in words.
#include <spawn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <map>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/com/runtime.h"
#include "platform/language.h"
#include "platform/system_wait.h"
#include "signon/remote.h"

extern char** environ;

namespace signon {

namespace {

using platform::com::ComObject;
using platform::com::ComPtr;
using platform::com::qi_entry;
using platform::com::qi_lookup;

void SetError(const std::string& text) {
  if (text.empty()) return;
  ComPtr<platform::com::ICreateErrorInfo> create;
  if (FAILED(platform::com::CreateErrorInfo(create.put())) || !create) return;
  create->SetGUID(IConnection4::iid);
  create->SetDescription(platform::com::utf8_to_utf16(text).c_str());
  platform::com::SetErrorInfo(0, create.as<platform::com::IErrorInfo>().get());
}

int ConnectTo(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return -1;
  std::strcpy(address.sun_path, path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

ClientChecks& Checks() {
  static ClientChecks checks;
  return checks;
}

// What a call into the manager ended with: its result and the description that the caller's
// thread sets as its error object (the wait itself may have run on another thread).
struct Outcome {
  HRESULT hr = S_OK;
  std::string error;
};

Outcome Failed(std::string text) { return {E_FAIL, std::move(text)}; }

// A refusal: an error event and the failure (E_ACCESSDENIED unless told) with the text.
Outcome Refuse(const std::string& text, HRESULT hr = platform::com::E_ACCESSDENIED) {
  const EventSink& events = Checks().events ? Checks().events : EventSink(ProcessEvents);
  events(1, 0xC0000014, {text});  // error, EVTID_CONNECTION_ERROR
  return {hr, text};
}

// The texts of a wait that ended before the manager answered, in the process's language.
// Why a call gave up waiting: Cancel, or the bound (`bound`, named as the person's action has it)
// ran out, which tells nothing about whether the system is there.
std::string WaitText(bool cancelled, std::chrono::milliseconds bound) {
  static const char* const kTexts[2][3] = {
      {"The connection manager gave no answer within %1.", "Der Verbindungsmanager hat innerhalb von %1 nicht geantwortet.",
       "Le gestionnaire de connexions n'a pas répondu dans les %1."},
      {"The wait for the connection manager was cancelled.", "Das Warten auf den Verbindungsmanager wurde abgebrochen.",
       "L'attente du gestionnaire de connexions a été annulée."}};
  std::string text = kTexts[cancelled ? 1 : 0][static_cast<int>(platform::process_language())];
  if (const auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, platform::duration_text(bound));
  return text;
}

// What became of the manager, in the process's language.
enum ManagerFate { kManagerEnded,
                   kManagerNotStarted,
                   kManagerRestarted,
                   kManagerNotReplaced,
                   kManagerAnswerShort };
std::string ManagerText(ManagerFate fate) {
  static const char* const kTexts[5][3] = {
      {"The connection manager has ended.", "Der Verbindungsmanager wurde beendet.",
       "Le gestionnaire de connexions s'est arrêté."},
      {"The connection manager could not be started.", "Der Verbindungsmanager konnte nicht gestartet werden.",
       "Le gestionnaire de connexions n'a pas pu être démarré."},
      {"The connection manager has ended since this connection was opened; its logon no longer exists.",
       "Der Verbindungsmanager wurde beendet, seit diese Verbindung geöffnet wurde; ihre Anmeldung besteht nicht mehr.",
       "Le gestionnaire de connexions s'est arrêté depuis l'ouverture de cette connexion ; sa connexion au système "
       "n'existe plus."},
      {"The connection manager of an older version did not end; no manager of this version could be started.",
       "Der Verbindungsmanager einer älteren Version wurde nicht beendet; kein Verbindungsmanager dieser Version "
       "konnte gestartet werden.",
       "Le gestionnaire de connexions d'une version plus ancienne ne s'est pas arrêté ; aucun gestionnaire de cette "
       "version n'a pu être démarré."},
      {"The connection manager's answer is shorter than this program's record.",
       "Die Antwort des Verbindungsmanagers ist kürzer als der Datensatz dieses Programms.",
       "La réponse du gestionnaire de connexions est plus courte que l'enregistrement de ce programme."}};
  return kTexts[fate][static_cast<int>(platform::process_language())];
}

// Why nothing was sent to the manager's folder (0) or socket (1), %1, in the process's language.
std::string RefusalText(int which, const std::string& where) {
  static const char* const kTexts[2][3] = {
      {"The connection manager's folder %1 is not this user's own with mode 0700; nothing was sent to it. Set "
       "XDG_RUNTIME_DIR to a folder of your own with mode 0700.",
       "Der Ordner %1 des Verbindungsmanagers gehört nicht diesem Benutzer allein mit den Rechten 0700; nichts wurde "
       "dorthin gesendet. Setzen Sie XDG_RUNTIME_DIR auf einen eigenen Ordner mit den Rechten 0700.",
       "Le dossier %1 du gestionnaire de connexions n'est pas à cet utilisateur seul avec le mode 0700 ; rien ne "
       "lui a été envoyé. Définissez XDG_RUNTIME_DIR sur un dossier à vous, de mode 0700."},
      {"The connection manager at %1 runs under another user; nothing was sent to it.",
       "Der Verbindungsmanager an %1 läuft unter einem anderen Benutzer; nichts wurde an ihn gesendet.",
       "Le gestionnaire de connexions à %1 fonctionne sous un autre utilisateur ; rien ne lui a été envoyé."}};
  std::string text = kTexts[which][static_cast<int>(platform::process_language())];
  text.replace(text.find("%1"), 2, where);
  return text;
}

enum class Folder { Missing, Own, Foreign };

// The manager's folder may be used only when it is this user's own with mode 0700: in a runtime
// folder others may write, someone else may have made it first.
Folder CheckFolder(const std::string& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return errno == ENOENT ? Folder::Missing : Folder::Foreign;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 07777) != 0700) return Folder::Foreign;
  return Folder::Own;
}

bool PeerIsOwn(int fd) {
  ucred peer{};
  bool read = false;
  if (Checks().peer_credentials) {
    read = Checks().peer_credentials(fd, peer);
  } else {
    socklen_t size = sizeof peer;
    read = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
  }
  return read && PeerAllowed(peer, ::getuid());
}

// Ends the manager `pid` (of an older build) and waits for its end until `until`; whether it ended.
bool EndManager(pid_t pid, std::chrono::steady_clock::time_point until) {
  auto left_ms = [&] {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<int64_t>(0, left.count()));
  };
#if defined(SYS_pidfd_open) && defined(SYS_pidfd_send_signal)
  // Through the process's descriptor, so that a number taken by another process meanwhile is not hit.
  if (const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); fd >= 0) {
    bool ended = ::syscall(SYS_pidfd_send_signal, fd, SIGTERM, nullptr, 0) == 0 || errno == ESRCH;
    pollfd p{fd, POLLIN, 0};
    int n = 0;
    while (ended && (n = ::poll(&p, 1, left_ms())) < 0 && errno == EINTR) {
    }
    ::close(fd);
    return ended && n > 0;
  } else if (errno == ESRCH) {
    return true;
  }
#endif
  if (::kill(pid, SIGTERM) != 0) return errno == ESRCH;
  while (::kill(pid, 0) == 0 && left_ms() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return ::kill(pid, 0) != 0;
}

// One wait of a call: the time it ends by (on the steady clock, which poll measures) and the
// event a person's Cancel sets.
class CallWait {
 public:
  // `named`: the bound a failure names (the whole bound of the person's action).
  CallWait(std::chrono::milliseconds bound, std::chrono::milliseconds named)
      : until_(std::chrono::steady_clock::now() + bound), named_(named), stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~CallWait() {
    if (stop_ >= 0) ::close(stop_);
  }
  CallWait(const CallWait&) = delete;
  CallWait& operator=(const CallWait&) = delete;

  void Cancel() {
    const uint64_t one = 1;
    if (stop_ >= 0 && ::write(stop_, &one, sizeof one) < 0) return;
  }
  bool Cancelled() const {
    pollfd p{stop_, POLLIN, 0};
    return stop_ >= 0 && ::poll(&p, 1, 0) > 0;
  }
  std::chrono::steady_clock::time_point until() const { return until_; }
  std::chrono::milliseconds named() const { return named_; }
  int LeftMs() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until_ - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<int64_t>(0, left.count()));
  }
  // Waits for `fd` to be readable: 1 readable, 0 the time is up, -1 cancelled.
  int Readable(int fd) const {
    for (;;) {
      pollfd p[2] = {{fd, POLLIN, 0}, {stop_, POLLIN, 0}};
      const int n = ::poll(p, stop_ >= 0 ? 2 : 1, LeftMs());
      if (n < 0 && errno == EINTR) continue;
      if (stop_ >= 0 && (p[1].revents & POLLIN)) return -1;
      if (n > 0) return 1;
      if (n == 0 || LeftMs() == 0) return 0;
    }
  }

 private:
  std::chrono::steady_clock::time_point until_;
  std::chrono::milliseconds named_;
  int stop_;
};

// A call outside any action of a person waits at most this long for the manager (a logon over a
// dial-up line takes its time); within an action, what is left of the action's bound.
constexpr std::chrono::milliseconds kCallBound{120000};
// The manager itself answers at once: a call still gets this long once its action's bound is
// spent (or cancelled), so that what the program does after a failure (a reset, a logout, the
// state it shows) still reaches the manager, while a call the system holds up ends soon.
constexpr std::chrono::milliseconds kManagerFloor{250};
// Once a reply has begun, the rest of it comes at once; a reply cut off breaks the channel.
constexpr int kReplyFrameMs = 2000;

// Whose turn the channel is: taken by one call at a time, and handed on with the call when its
// wait moves to the wait runner's thread.
class Turn {
 public:
  bool TakeUntil(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(mutex_);
    if (!free_.wait_until(lock, until, [&] { return !busy_; })) return false;
    busy_ = true;
    return true;
  }
  bool TryTake() {
    std::lock_guard guard(mutex_);
    if (busy_) return false;
    busy_ = true;
    return true;
  }
  void Give() {
    {
      std::lock_guard guard(mutex_);
      busy_ = false;
    }
    free_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable free_;
  bool busy_ = false;
};

// A manager answers what it holds at once: a call whose answer is there within this time needs
// no wait of its own (no thread, no box); one that takes longer goes on through the wait runner.
constexpr int kAtOnceMs = 20;

// The process's channel to its user's manager. A call that gives up waiting (its bound spent, or
// Cancel) leaves its reply owed: the manager answers the requests of one client in turn, so the
// next call reads the owed replies first, and a logon that went through after its caller gave up
// is logged out again, so that no logon stands that nobody knows of. Each manager the channel
// reaches is a generation of its own: a handle is valid only in the generation that gave it.
class Channel {
 public:
  explicit Channel(std::string daemon) : daemon_(std::move(daemon)) {}
  ~Channel() {
    if (fd_ >= 0) ::close(fd_);
  }

  // One request and its reply; E_FAIL (with a description) when the manager cannot be reached
  // or does not answer within the action's bound, E_ACCESSDENIED when what answers is not this
  // user's own manager (nothing is sent then). `answered` false: the request is sent and its
  // reply not waited for (a release). The wait runs through the process's wait runner unless the
  // answer is there at once. `generation`: for a connection's call, the generation of its handle
  // (a handle of a manager that has ended gets nothing sent and a failure); for a call that gives
  // handles, set to the generation they belong to.
  // `start`: a manager is started where none runs (a logon's); otherwise the call answers what
  // no manager means (NoManager).
  // The logins this program holds on the manager's connection `key` (its descriptor as the
  // manager keeps it), for a handle of `generation`: the manager counts them for this process
  // whatever channel made them, and took them with it when it ended. `delta` is added (a count
  // never goes below 0); `clear` forgets them.
  uint32_t ProgramLogins(const std::string& key, uint64_t generation, int delta = 0, bool clear = false) {
    if (generation != generation_) return 0;  // a handle of a manager that has ended
    static std::mutex mutex;
    static pid_t counted_in = 0;  // the manager the counts are of
    static std::map<std::string, uint32_t> logins;
    std::lock_guard guard(mutex);
    if (manager_pid_ != counted_in) {
      logins.clear();
      counted_in = manager_pid_;
    }
    uint32_t& n = logins[key];
    if (clear || (delta < 0 && n < static_cast<uint32_t>(-delta)))
      n = 0;
    else
      n = delta < 0 ? n - static_cast<uint32_t>(-delta) : n + static_cast<uint32_t>(delta);
    const uint32_t held = n;
    if (held == 0) logins.erase(key);
    return held;
  }

  HRESULT Call(Op op, uint32_t handle, Message& request, Message& results, bool answered = true,
               uint64_t* generation = nullptr, bool start = false) {
    const std::chrono::milliseconds bound =
        std::max(kManagerFloor, platform::action_left(kCallBound, platform::action_end()));
    CallWait wait(bound, platform::action_length().value_or(kCallBound));
    Outcome outcome;
    Progress progress{op, handle, answered, generation, start};
    if (!answered) return Run(progress, request, results, wait).hr;  // nothing to wait for but the channel
    if (!AtOnce(progress, request, results, wait, outcome))
      platform::run_wait([&] { outcome = Run(progress, request, results, wait); }, [&] { wait.Cancel(); });
    // A failure tells its own text, or none: never one an earlier call left on this thread.
    if (FAILED(outcome.hr) && outcome.error.empty()) platform::com::SetErrorInfo(0, nullptr);
    SetError(outcome.error);
    return outcome.hr;
  }

 private:
  struct Owed {
    uint64_t number;
    Op op;
    uint32_t handle;
  };
  // How far one call has come: its request's number once sent, and whether it holds the turn.
  struct Progress {
    Op op;
    uint32_t handle;
    bool answered;
    uint64_t* generation;
    bool start;
    uint64_t mine = 0;
    bool holds = false;
  };

  static bool GivesHandles(Op op) { return op == Op::GetConnection || op == Op::Enumerate || op == Op::LogoffAll; }
  // Only a logon starts a manager: where none runs there is no logon, so enumerating, logging
  // all off and asking for a connection (to read its state, say) start none, and a program that
  // never logged on starts no process. What no manager means: none enumerated, none logged off,
  // and for a connection S_FALSE without a handle (the caller holds one that binds at its logon).
  static Outcome NoManager(Op op, Message& results) {
    if (op == Op::Enumerate) results.put_u32(0);
    return {op == Op::Enumerate ? S_OK : S_FALSE, {}};
  }

  Outcome Late(const CallWait& wait) const { return Failed(WaitText(wait.Cancelled(), wait.named())); }

  // The call on the caller's thread, when the channel is open, nothing is owed and the answer
  // comes at once; false when it goes on through the wait runner (holding the turn once sent).
  bool AtOnce(Progress& p, Message& request, Message& results, CallWait& wait, Outcome& outcome) {
    if (!turn_.TryTake()) return false;
    // The replies still owed (a release's, say) are there by now.
    Message none;
    if (fd_ >= 0 && !owed_.empty() && ReadOwed(wait, 0, none, true).hr != S_OK) {
      turn_.Give();
      return false;
    }
    if (fd_ < 0 || Stale(p) || HungUp()) {
      turn_.Give();
      return false;
    }
    p.holds = true;
    p.mine = Send(p.op, p.handle, request);
    pollfd ready{fd_, POLLIN, 0};
    if (p.mine && ::poll(&ready, 1, std::min(kAtOnceMs, wait.LeftMs())) <= 0) return false;
    outcome = Run(p, request, results, wait);
    return true;
  }

  // Whether the manager at the other end has gone (it ended, or was killed) with nothing owed:
  // the channel is closed, and the next request opens it to the manager there is now.
  bool HungUp() {
    if (fd_ < 0 || !owed_.empty()) return false;
    pollfd p{fd_, POLLIN, 0};
    char byte = 0;
    if (::poll(&p, 1, 0) <= 0 || ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0) return false;
    ::close(fd_);
    fd_ = -1;
    return true;
  }

  // A handle lives as long as the manager's channel that gave it: the manager drops a client's
  // handles when its channel ends.
  bool Stale(const Progress& p) const {
    return p.generation && !GivesHandles(p.op) && (fd_ < 0 || *p.generation != generation_);
  }

  Outcome Run(Progress& p, Message& request, Message& results, CallWait& wait) {
    if (!p.holds && !turn_.TakeUntil(wait.until())) return Late(wait);
    p.holds = true;
    struct GiveBack {
      Turn& turn;
      ~GiveBack() { turn.Give(); }
    } give_back{turn_};
    if (!p.mine) {
      // The owed replies first, so that this call's answer follows what they did. A manager that
      // ended meanwhile leaves the channel closed: this call, not sent yet, reaches the next one.
      if (p.answered && fd_ >= 0 && !owed_.empty()) {
        const Outcome drained = ReadOwed(wait, 0, results);
        if (FAILED(drained.hr) && fd_ >= 0) return drained;
      }
      HungUp();
      if (Stale(p)) return Failed(ManagerText(kManagerRestarted));
      if (fd_ < 0) {
        const Outcome opened = Open(wait, p.start);
        if (opened.hr == S_FALSE) return NoManager(p.op, results);
        if (FAILED(opened.hr)) return opened;
      }
      p.mine = Send(p.op, p.handle, request);
    }
    if (!p.mine) return Ended();
    if (!p.answered) return {};
    const Outcome outcome = ReadOwed(wait, p.mine, results);
    if (p.generation && GivesHandles(p.op)) *p.generation = generation_;
    // A logon given up while the manager still works on it: the request that follows tells the
    // manager, which stops dialling a line for it.
    if (p.op == Op::Login2 && !owed_.empty() && owed_.back().number == p.mine) {
      Message none;
      Send(Op::Cancel, p.handle, none);
    }
    return outcome;
  }

  // Reads the owed replies up to the one of request `mine` (0: all of them), whose results it
  // gives. A logon that went through after its caller gave up is logged out again (and that
  // reply is owed in turn).
  // `at_once`: only the replies that are there already, S_FALSE when one is not yet.
  Outcome ReadOwed(CallWait& wait, uint64_t mine, Message& results, bool at_once = false) {
    while (!owed_.empty()) {
      pollfd there{fd_, POLLIN, 0};
      if (at_once ? ::poll(&there, 1, 0) <= 0 : wait.Readable(fd_) <= 0) return at_once ? Outcome{S_FALSE, {}} : Late(wait);
      Message reply;
      if (!ReceiveFrameWithin(fd_, reply, SteadyAliveClock(), kReplyFrameMs)) return Ended();
      const Owed owed = owed_.front();
      owed_.pop_front();
      try {
        const auto hr = static_cast<HRESULT>(reply.u32());
        const std::string description = reply.text();
        if (owed.number == mine) {
          results.data().assign(reply.data().end() - static_cast<ptrdiff_t>(reply.left()), reply.data().end());
          return {hr, FAILED(hr) ? description : std::string()};
        }
        if (owed.op == Op::Login2 && (hr == S_OK || hr == S_FALSE)) {
          Message options;
          options.put_u32(0);
          if (!Send(Op::Logout, owed.handle, options)) return Ended();
        }
      } catch (const std::out_of_range&) {
        if (owed.number == mine) return {E_FAIL, {}};
      }
    }
    return {};
  }

  // Sends one request and notes its reply as owed: the request's number, 0 when the channel broke.
  uint64_t Send(Op op, uint32_t handle, Message& request) {
    Message frame;
    frame.put_u32(static_cast<uint32_t>(op));
    frame.put_u32(handle);
    frame.put_bytes(request.data().data(), request.data().size());
    if (!SendFrame(fd_, frame)) return 0;
    owed_.push_back({++sent_, op, handle});
    return sent_;
  }

  Outcome Ended() {
    ::close(fd_);
    fd_ = -1;
    owed_.clear();
    return Failed(ManagerText(kManagerEnded));
  }

  // Connects to the user's own manager: S_OK, S_FALSE when none answers, or the refusal. `older`:
  // set to the pid of a manager of an older build that answered (S_FALSE then: it is to go).
  Outcome TryConnect(const std::string& folder, const std::string& path, const CallWait& wait, pid_t& older) {
    switch (CheckFolder(folder)) {
      case Folder::Missing: return {S_FALSE, {}};
      case Folder::Foreign: return Refuse(RefusalText(0, folder));
      case Folder::Own: break;
    }
    const int fd = ConnectTo(path);
    if (fd < 0) return {S_FALSE, {}};
    if (!PeerIsOwn(fd)) {
      ::close(fd);
      return Refuse(RefusalText(1, path));
    }
    const Outcome greeted = Greet(fd, wait, older);
    if (greeted.hr != S_OK) {
      ::close(fd);
      return greeted;
    }
    fd_ = fd;
    ++generation_;
    ucred peer{};
    socklen_t size = sizeof peer;
    manager_pid_ = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 ? peer.pid : 0;
    return {};
  }

  // The greeting on a new channel: S_OK when the manager speaks this build's protocol, S_FALSE
  // when it has gone meanwhile (or is older: `older` is its pid then), else the failure in words.
  static Outcome Greet(int fd, const CallWait& wait, pid_t& older) {
    const Protocol own = OwnProtocol();
    Message hello;
    hello.put_u32(static_cast<uint32_t>(Op::Hello));
    hello.put_u32(0);
    PutProtocol(hello, own);
    if (!SendFrame(fd, hello)) return {S_FALSE, {}};
    pollfd there{fd, POLLIN, 0};
    int n = 0;
    while ((n = ::poll(&there, 1, std::min(kReplyFrameMs, wait.LeftMs()))) < 0 && errno == EINTR) {
    }
    if (n == 0) return Failed(WaitText(false, wait.named()));
    Message reply;
    if (n < 0 || !ReceiveFrameWithin(fd, reply, SteadyAliveClock(), kReplyFrameMs)) return {S_FALSE, {}};
    Protocol theirs{1};
    try {
      const auto hr = static_cast<HRESULT>(reply.u32());
      const std::string description = reply.text();
      // A manager from before the greeting knows no handle 0.
      if (hr == E_INVALIDARG && description.empty())
        theirs = Protocol{1};
      else if (FAILED(hr))
        return {hr, description};
      else if (!ReadProtocol(reply, theirs))
        return Refuse(ProtocolMismatchText(Protocol{}, own), E_FAIL);
    } catch (const std::out_of_range&) {
      return Refuse(ProtocolMismatchText(Protocol{}, own), E_FAIL);
    }
    if (theirs == own) return {};
    // The one that does not go is the newer build's: an older manager is replaced (the peer's pid,
    // as the kernel tells it, never this process), a newer one refuses this program.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (theirs.version < own.version && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
        peer.pid > 0 && peer.pid != ::getpid()) {
      older = peer.pid;
      return {S_FALSE, {}};
    }
    return Refuse(ProtocolMismatchText(theirs, own), E_FAIL);
  }

  // The starter's exit status: 0 the manager takes clients, 2 another one of this user runs (or is
  // about to), anything else (or -1, not started) a failure.
  int StartManager() {
    pid_t pid = 0;
    const char* argv[] = {daemon_.c_str(), nullptr};
    if (::posix_spawn(&pid, daemon_.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
    // The manager detaches itself; the starter only forks it and says how that went.
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  // Connects, starting the manager when none answers (without `start`: S_FALSE then, nothing
  // started); bounded to five seconds and the call's wait. A manager whose start failed is not
  // waited for.
  Outcome Open(const CallWait& wait, bool start) {
    std::string problem;
    const std::string folder = SignonFolder(&problem, start);
    if (folder.empty()) return Failed(problem.empty() ? ManagerText(kManagerNotStarted) : problem);
    const std::string path = folder + "/socket";
    const auto until = std::min(wait.until(), std::chrono::steady_clock::now() + std::chrono::seconds(5));
    pid_t older = 0;
    // A manager of an older build goes first; one of this build starts in its place.
    auto replaced = [&] {
      const pid_t pid = std::exchange(older, 0);
      return pid <= 0 || EndManager(pid, until);
    };
    for (;;) {
      Outcome tried = TryConnect(folder, path, wait, older);
      if (!replaced()) return Failed(ManagerText(kManagerNotReplaced));
      if (tried.hr != S_FALSE || !start) return tried;
      if (wait.Cancelled()) return Late(wait);
      if (std::chrono::steady_clock::now() >= until) return Unreachable();
      const int status = StartManager();
      if (status != 0 && status != 2) return Unreachable();
      // The manager (ours or the other starter's) binds its socket shortly.
      const auto bind_by = std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(500));
      while ((tried = TryConnect(folder, path, wait, older)).hr == S_FALSE && !older &&
             std::chrono::steady_clock::now() < bind_by && !wait.Cancelled())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!replaced()) return Failed(ManagerText(kManagerNotReplaced));
      if (tried.hr != S_FALSE) return tried;
    }
  }

  static Outcome Unreachable() { return Failed(ManagerText(kManagerNotStarted)); }

  std::string daemon_;
  Turn turn_;
  int fd_ = -1;
  uint64_t generation_ = 0;  // of the manager the channel reached last
  std::deque<Owed> owed_;
  uint64_t sent_ = 0;
  pid_t manager_pid_ = 0;  // of the manager the channel reached last
};

// A connection of the manager, by its handle. One asked for while no manager ran has none yet: it
// answers as a connection nobody logged on to, asking again whether a manager runs now (another
// program's logon may have started one), and its logon starts the manager and binds it.
class RemoteConnection final : public ComObject<RemoteConnection, IConnection4, IProgramLogins, ISupportErrorInfo> {
 public:
  RemoteConnection(std::shared_ptr<Channel> channel, uint32_t handle, uint64_t generation)
      : channel_(std::move(channel)), handle_(handle), generation_(generation), bound_(true) {}
  RemoteConnection(std::shared_ptr<Channel> channel, const ConnectionDescriptor& d, uint32_t version)
      : channel_(std::move(channel)), descriptor_(d), version_(version) {}
  ~RemoteConnection() override {
    if (!bound_) return;
    Message none, results;
    channel_->Call(Op::Release, handle_, none, results, false, &generation_);
  }
  HRESULT query(REFIID riid, void** ppv) {
    return qi_lookup({qi_entry<IConnection4>(this), qi_entry<IConnection3>(this), qi_entry<IConnection2>(this),
                      qi_entry<IConnection>(this), qi_entry<IProgramLogins>(this), qi_entry<ISupportErrorInfo>(this)},
                     riid, ppv);
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID) override { return S_OK; }

  HRESULT GetProgramLogins(uint32_t* logins) override {
    if (!logins) return E_POINTER;
    *logins = 0;
    if (const HRESULT bound = Bind(false); bound != S_OK) return bound == S_FALSE ? S_OK : bound;
    std::string key;
    if (const HRESULT hr = Key(key); hr != S_OK) return hr;
    *logins = channel_->ProgramLogins(key, generation_);
    return S_OK;
  }

  HRESULT Login(LoginPassword* password) override {
    LoginCredentials c{password ? password->pszPassword : nullptr, u"Admin"};
    return Login2(password ? &c : nullptr);
  }
  HRESULT Login2(LoginCredentials* credentials) override {
    if (const HRESULT bound = Bind(true); bound != S_OK) return FAILED(bound) ? bound : E_FAIL;
    Message m, r;
    m.put_u32(credentials ? 1 : 0);
    m.put_text(credentials ? Utf8(credentials->pszPassword) : "");
    m.put_text(credentials ? Utf8(credentials->pszLoginName) : "");
    const HRESULT hr = channel_->Call(Op::Login2, handle_, m, r, true, &generation_);
    if (hr == S_OK || hr == S_FALSE) Count(1);
    return hr;
  }
  HRESULT Logout(int32_t* options) override {
    if (const HRESULT bound = Bind(false); bound != S_OK) {
      // Nobody logged on: what the manager's connection answers then.
      if (bound == S_FALSE) SetError("the logout request was unexpected at this time");
      return bound == S_FALSE ? E_UNEXPECTED : bound;
    }
    Message m, r;
    m.put_u32(options ? static_cast<uint32_t>(*options) : 0);
    const HRESULT hr = channel_->Call(Op::Logout, handle_, m, r, true, &generation_);
    // A connection nobody is logged on to any more holds none of this program's logins either.
    if (hr == S_OK || hr == S_FALSE || hr == E_UNEXPECTED) Count(hr == E_UNEXPECTED ? 0 : -1, hr == E_UNEXPECTED);
    return hr;
  }
  HRESULT GetSessionCount(int32_t* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    if (const HRESULT bound = Bind(false); bound != S_OK) return bound;
    Message m, r;
    const HRESULT hr = channel_->Call(Op::SessionCount, handle_, m, r, true, &generation_);
    *count = r.left() >= 4 ? static_cast<int32_t>(r.u32()) : 0;
    return hr;
  }
  HRESULT GetDescriptor(ConnectionDescriptor* d) override {
    if (!d) return E_POINTER;
    ConnectionDescriptor full = descriptor_;
    const HRESULT bound = Bind(false);
    if (FAILED(bound)) return bound;
    const HRESULT hr = bound == S_FALSE ? S_OK : Fetch(Op::Descriptor, &full, sizeof full);
    std::memcpy(static_cast<void*>(d), &full, kConnectionDescriptor1Size);
    return hr;
  }
  HRESULT GetConnectionInfo(ConnectionDetails* d) override {
    if (!d) return E_POINTER;
    ConnectionDetails2 full{};
    const HRESULT hr = GetConnectionInfo2(&full);
    *d = full.details;
    return hr;
  }
  HRESULT GetState(ConnectionState* s) override {
    if (!s) return E_POINTER;
    *s = ConnectionState{};
    if (const HRESULT bound = Bind(false); bound != S_OK) return bound == S_FALSE ? S_OK : bound;
    return Fetch(Op::State, s, sizeof *s);
  }
  HRESULT AddLogoutOptions(int32_t options) override {
    // Options before the first logon are dropped by it (it starts with none).
    if (const HRESULT bound = Bind(false); bound != S_OK) return bound == S_FALSE ? S_OK : bound;
    Message m, r;
    m.put_u32(static_cast<uint32_t>(options));
    return channel_->Call(Op::AddLogoutOptions, handle_, m, r, true, &generation_);
  }
  HRESULT GetConnectionInfo2(ConnectionDetails2* d) override {
    if (!d) return E_POINTER;
    *d = ConnectionDetails2{};
    if (const HRESULT bound = Bind(false); bound != S_OK) return bound;
    return Fetch(Op::Details2, d, sizeof *d);
  }
  HRESULT Reset() override {
    if (const HRESULT bound = Bind(false); bound != S_OK) return bound == S_FALSE ? S_OK : bound;
    Message m, r;
    const HRESULT hr = channel_->Call(Op::Reset, handle_, m, r, true, &generation_);
    if (SUCCEEDED(hr)) Count(0, true);  // every login has ended
    return hr;
  }
  HRESULT GetLogin(WCHAR* user, uint32_t user_size, WCHAR* password, uint32_t password_size) override {
    if (const HRESULT bound = Bind(false); bound != S_OK) {
      if (bound != S_FALSE) return bound;
      // Nobody logged on: no name and no password.
      if (!user || !password || user_size < 1 || password_size < 1) return E_INVALIDARG;
      user[0] = password[0] = 0;
      return S_OK;
    }
    Message m, r;
    m.put_u32(user_size);
    m.put_u32(password_size);
    const HRESULT hr = channel_->Call(Op::Credentials, handle_, m, r, true, &generation_);
    if (hr != S_OK) return hr;
    const std::u16string name = platform::com::utf8_to_utf16(r.text());
    std::u16string secret = platform::com::utf8_to_utf16(r.text());
    if (!user || !password || user_size < name.size() + 1 || password_size < secret.size() + 1) return E_INVALIDARG;
    std::copy(name.begin(), name.end(), user);
    user[name.size()] = 0;
    std::copy(secret.begin(), secret.end(), password);
    password[secret.size()] = 0;
    volatile char16_t* w = secret.data();
    for (size_t i = 0; i < secret.size(); ++i) w[i] = 0;
    return S_OK;
  }

 private:
  static std::string Utf8(const WCHAR* t) {
    return t ? platform::com::utf16_to_utf8(std::u16string(t, platform::com::wide_length(t))) : "";
  }
  // S_OK once the connection has its handle; S_FALSE while no manager runs (without `start`);
  // else the failure.
  HRESULT Bind(bool start) {
    if (bound_) return S_OK;
    std::lock_guard guard(bind_mutex_);
    if (bound_) return S_OK;
    Message m, r;
    m.put_bytes(&descriptor_, sizeof descriptor_);
    uint64_t generation = 0;
    const HRESULT hr = channel_->Call(Op::GetConnection, version_, m, r, true, &generation, start);
    if (FAILED(hr)) return hr;
    if (r.left() < 4) return hr == S_FALSE ? S_FALSE : E_UNEXPECTED;
    handle_ = r.u32();
    generation_ = generation;
    bound_ = true;
    return S_OK;
  }
  // The connection as the manager keeps it, whatever handle reaches it: its descriptor there (the
  // part the manager tells, which leaves out the login id code and the port: connections told
  // apart by those alone share one count).
  HRESULT Key(std::string& key) {
    ConnectionDescriptor d{};
    const HRESULT hr = Fetch(Op::Descriptor, &d, sizeof d);
    if (hr == S_OK) key.assign(reinterpret_cast<const char*>(&d), sizeof d);
    return hr;
  }
  // This program's logins on the connection changed by `delta` (or ended, `clear`); the error
  // object the call left stays as it was.
  void Count(int delta, bool clear = false) {
    ComPtr<platform::com::IErrorInfo> kept;
    platform::com::GetErrorInfo(0, kept.put());
    std::string key;
    if (Key(key) == S_OK) channel_->ProgramLogins(key, generation_, delta, clear);
    platform::com::SetErrorInfo(0, kept.get());
  }
  HRESULT Fetch(Op op, void* out, size_t n) {
    Message m, r;
    const HRESULT hr = channel_->Call(op, handle_, m, r, true, &generation_);
    if (r.left() >= n) {
      r.get_bytes(out, n);
      return hr;
    }
    std::memset(out, 0, n);
    if (FAILED(hr)) return hr;
    // Never zeros read as success.
    SetError(ManagerText(kManagerAnswerShort));
    return E_UNEXPECTED;
  }

  std::shared_ptr<Channel> channel_;
  uint32_t handle_ = 0;
  uint64_t generation_ = 0;  // of the manager that gave the handle
  // Without a handle yet: what to ask the manager for.
  ConnectionDescriptor descriptor_{};
  uint32_t version_ = 3;
  std::mutex bind_mutex_;
  std::atomic<bool> bound_{false};
};

// The manager's connections as they were when enumerated, each a handle of this client.
class RemoteEnum final : public ComObject<RemoteEnum, IEnumConnection> {
 public:
  explicit RemoteEnum(std::vector<ComPtr<IUnknown>> items) : items_(std::move(items)) {}
  HRESULT query(REFIID riid, void** ppv) { return qi_lookup({qi_entry<IEnumConnection>(this)}, riid, ppv); }
  HRESULT Clone(IEnumConnection** out) override {
    if (!out) return E_POINTER;
    return RemoteEnum::create_instance(nullptr, IEnumConnection::iid, reinterpret_cast<void**>(out), items_);
  }
  HRESULT Next(ULONG count, IUnknown** out, ULONG* fetched) override {
    if (!out && count) return E_POINTER;
    ULONG n = 0;
    for (; n < count && pos_ < items_.size(); ++n, ++pos_) out[n] = ComPtr<IUnknown>(items_[pos_]).detach();
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    pos_ = 0;
    return S_OK;
  }
  HRESULT Skip(ULONG count) override {
    const size_t skipped = std::min<size_t>(count, items_.size() - pos_);
    pos_ += skipped;
    return skipped == count ? S_OK : S_FALSE;
  }

 private:
  std::vector<ComPtr<IUnknown>> items_;
  size_t pos_ = 0;
};

class RemoteManager final : public ComObject<RemoteManager, IConnectionManager3> {
 public:
  explicit RemoteManager(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}
  HRESULT query(REFIID riid, void** ppv) {
    return qi_lookup({qi_entry<IConnectionManager3>(this), qi_entry<IConnectionManager2>(this),
                      qi_entry<IConnectionManager>(this)},
                     riid, ppv);
  }
  HRESULT GetConnection(ConnectionDescriptor* d, IUnknown** out) override { return Get(d, 1, out); }
  HRESULT GetConnection2(ConnectionDescriptor* d, IUnknown** out) override { return Get(d, 2, out); }
  HRESULT GetConnection3(ConnectionDescriptor* d, IUnknown** out) override { return Get(d, 3, out); }
  HRESULT EnumConnections(IEnumConnection** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    Message m, r;
    uint64_t generation = 0;
    const HRESULT hr = channel_->Call(Op::Enumerate, 0, m, r, true, &generation);
    if (FAILED(hr)) return hr;
    if (r.left() < 4) return E_UNEXPECTED;
    const uint32_t count = r.u32();
    if (r.left() / 4 < count) return E_UNEXPECTED;
    std::vector<ComPtr<IUnknown>> items;
    items.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      ComPtr<IUnknown> item;
      const HRESULT made = RemoteConnection::create_instance(nullptr, IConnection::iid, item.put_void(), channel_, r.u32(),
                                                             generation);
      if (FAILED(made)) return made;
      items.push_back(std::move(item));
    }
    return RemoteEnum::create_instance(nullptr, IEnumConnection::iid, reinterpret_cast<void**>(out), std::move(items));
  }
  HRESULT LogoffAll(uint32_t id, int32_t* options) override {
    Message m, r;
    m.put_u32(id);
    m.put_u32(options ? static_cast<uint32_t>(*options) : 0);
    return channel_->Call(Op::LogoffAll, 0, m, r);
  }

 private:
  HRESULT Get(ConnectionDescriptor* d, uint32_t version, IUnknown** out) {
    if (!d || !out) return E_POINTER;
    *out = nullptr;
    ConnectionDescriptor copy{};
    std::memcpy(static_cast<void*>(&copy), d,
                version == 1 ? kConnectionDescriptor1Size : version == 2 ? kConnectionDescriptor2Size : sizeof copy);
    Message m, r;
    m.put_bytes(&copy, sizeof copy);
    uint64_t generation = 0;
    const HRESULT hr = channel_->Call(Op::GetConnection, version, m, r, true, &generation);
    if (FAILED(hr)) return hr;
    const IID& iid = version == 1 ? IConnection::iid : IConnection2::iid;
    if (hr == S_FALSE && r.left() < 4) {
      // No manager runs: the connection gets its handle at its logon.
      if (version == 1) copy.dwLoginID = copy.dwID;
      if (version < 3) copy.dwPort = 0;
      return RemoteConnection::create_instance(nullptr, iid, reinterpret_cast<void**>(out), channel_, copy, version);
    }
    if (r.left() < 4) return E_UNEXPECTED;
    const uint32_t handle = r.u32();
    return RemoteConnection::create_instance(nullptr, iid, reinterpret_cast<void**>(out), channel_, handle, generation);
  }
  std::shared_ptr<Channel> channel_;
};

}  // namespace

void SetClientChecks(ClientChecks checks) { Checks() = std::move(checks); }

HRESULT CreateRemoteManager(const std::string& daemon_path, REFIID riid, void** ppv) {
  static std::mutex mutex;
  static std::weak_ptr<Channel> shared;
  std::shared_ptr<Channel> channel;
  {
    std::lock_guard guard(mutex);
    channel = shared.lock();
    if (!channel) {
      channel = std::make_shared<Channel>(daemon_path);
      shared = channel;
    }
  }
  return RemoteManager::create_instance(nullptr, riid, ppv, channel);
}

}  // namespace signon
