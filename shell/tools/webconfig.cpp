// The local web configurator: one record per offline system (its port and, once started, the
// FIFO that ends the program), kept in a process-wide map under one lock. The program is started
// with an argument vector, so no folder name can change what it is given.
//
// A port is reserved by a socket bound to it (on 127.0.0.1, without address reuse, never
// listening) that the record holds from then on: no other program can take the port while the
// addresses built with it are shown. The program inherits that socket and lets it go just before
// it listens on the port itself, on that port only, and says on a socket pair shared with this
// process that it listens ("port <n>"), or why it could not start. The start waits for that
// answer: a port not confirmed is said in a box and the browser is not sent there. The program
// ends when this process's end of the socket pair closes, so it never outlives the desktop,
// however the desktop ends.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/session.h"
#include "frvtools/startup.h"
#include "frvtools/system.h"
#include "frvtools/texts.h"
#include "frvtools/webconfig.h"
#include "frvbase/error.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/proc.h"
#include "platform/registry/registry.h"
#include "ui/resources.h"
#include "platform/trace.h"

namespace com = platform::com;
namespace reg = platform::registry;
using com::HRESULT;

namespace {

extern "C" char** environ;

constexpr int kFirstPort = 8000;
constexpr int kPortStep = 10;
// Ports tried for one reservation before it fails (a block of 1000 ports).
constexpr int kPortTries = 100;
// The descriptors the program finds the held port and its socket to us on.
constexpr int kChildReserved = 3, kChildParent = 4;

// The texts of a start that cannot be confirmed.
constexpr uint32_t kIdsPortTaken = 29519, kIdsNotStarted = 29520, kIdsNoAnswer = 29521, kIdsNoFreePort = 29522;

struct GuidLess {
  bool operator()(const com::GUID& a, const com::GUID& b) const { return std::memcmp(&a, &b, sizeof a) < 0; }
};

struct WebRecord {
  int port = 0;
  bool started = false;  // the close signal exists: the program is not started again
  int pid = -1;          // the started program
  std::string fifo_dir;  // private folder holding the FIFO
  std::string fifo;      // the close signal, handed over as /closeevent:
  int fifo_fd = -1;      // our end, kept open until the program has ended
  int held_fd = -1;      // the socket bound to the port, holding it until the program listens
  int parent_fd = -1;    // our end of the socket pair to the started program
  std::vector<std::string> arguments;
};

// A record told to end whose program has not been collected yet. Our end of the FIFO stays
// open until then: a FIFO keeps its byte only while someone holds it open, and the program may
// not have opened it yet.
struct Ending {
  int pid = -1;
  int fd = -1;
  std::string dir;
};

struct WebState {
  std::mutex mu;
  std::map<com::GUID, WebRecord, GuidLess> records;
  int next_port = kFirstPort;
  int last_pid = -1;
  std::vector<Ending> ending;
  std::chrono::milliseconds answer_time{20000};  // the program's time to say it listens
};

WebState& state() {
  static WebState s;
  return s;
}

platform::TraceChannel login_channel() {
  static const platform::TraceChannel c = platform::trace_register("frvtools.login");
  return c;
}

// What the web configurator needs of the current system.
struct WebSystem {
  com::GUID id;
  unsigned telvo_version = 0;
  std::string database_path;
};

// The current system, which must be offline; its version and database folder only `for_start`.
WebSystem current_offline_system(bool for_start) {
  com::ComPtr<systems::ISystem> system;
  if (com::FAILED(FrvGetCurrentSystem(system.put()))) throw com::ComError(com::E_FAIL);
  systems::SYSTEMINFO info{};
  HRESULT hr = system->GetSystemInfo(&info);
  if (com::FAILED(hr)) throw com::ComError(hr);
  if (info.conntype != systems::CONNTYPE_OFFLINE) throw com::ComError(com::E_FAIL);
  WebSystem web;
  web.id = info.id;
  if (for_start) {
    web.telvo_version = frvtools::telvo_version();
    if (com::FAILED(FrvGetDatabasePath(web.database_path, system.get()))) throw com::ComError(com::E_FAIL);
  }
  return web;
}

// The directory of the running program: the installation's bin directory.
std::string bin_directory() {
  std::vector<char> path(4096);
  ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return "";
  std::string exe(path.data(), static_cast<size_t>(n));
  return exe.substr(0, exe.rfind('/'));
}

// The page folder: the user's setting "webs<version>\WebRoot", else the installation's pages.
std::string page_folder(unsigned version, const std::string& bin_dir) {
  std::string key = reg::join(reg::kRoot, "webs" + std::to_string(version));
  if (!reg::store().key_exists(reg::Hive::CurrentUser, key)) reg::store().create_key(reg::Hive::CurrentUser, key);
  if (auto value = reg::store().get_value(reg::Hive::CurrentUser, key, "WebRoot")) {
    if ((value->type == reg::ValueType::String || value->type == reg::ValueType::ExpandString) && !value->text.empty())
      return value->text;
  }
  return bin_dir.substr(0, bin_dir.rfind('/')) + "/share/web";
}

// A socket bound to 127.0.0.1:`port` that holds the port, or -1 when another socket has it.
int hold_port(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  ::close(fd);
  return -1;
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The library's text `id` with %1, %2 ... replaced by `inserts`.
std::string text_of(uint32_t id, std::initializer_list<std::string> inserts) {
  return platform::ui::with_inserts(frvtools::load_text(id), inserts);
}

// Raises E_FAIL with `text` as its error object's description: the caller's box shows it.
[[noreturn]] void refuse(const std::string& text) {
  FrvError(com::E_FAIL, text.c_str());
  throw com::ComError(com::E_FAIL);
}

// Starts `program` with the held port and its end of the socket pair as descriptors 3 and 4 of
// the program's own; ours stay close-on-exec, so no other program started meanwhile gets them.
int spawn_web_program(const std::string& program, const std::vector<std::string>& args, int held, int child_end,
                      std::string* error) {
  // Copies above the two targets, so that neither dup2 below overwrites the other's source.
  const int sources[2] = {::fcntl(held, F_DUPFD_CLOEXEC, 10), ::fcntl(child_end, F_DUPFD_CLOEXEC, 10)};
  std::vector<std::string> strings{program};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  posix_spawn_file_actions_t actions;
  int rc = sources[0] < 0 || sources[1] < 0 ? errno : posix_spawn_file_actions_init(&actions);
  if (rc == 0) {
    if ((rc = posix_spawn_file_actions_adddup2(&actions, sources[0], kChildReserved)) == 0 &&
        (rc = posix_spawn_file_actions_adddup2(&actions, sources[1], kChildParent)) == 0)
      rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
  }
  for (int fd : sources)
    if (fd >= 0) ::close(fd);
  if (rc != 0) {
    *error = program + ": " + std::strerror(rc);
    errno = rc;
    return -1;
  }
  return pid;
}

// The program's one line on the socket pair ("port <n>" or "error <message>"), "" when it ended
// without one or gave none within `time`; *timed_out tells which.
std::string answer_of(int fd, std::chrono::milliseconds time, bool* timed_out) {
  const auto end = std::chrono::steady_clock::now() + time;
  std::string line;
  *timed_out = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      *timed_out = true;
      return "";
    }
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char buffer[512];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return "";
    line.append(buffer, static_cast<size_t>(n));
    if (const size_t newline = line.find('\n'); newline != std::string::npos) return line.substr(0, newline);
  }
}

void release(Ending& e) {
  if (e.fd >= 0) ::close(e.fd);
  if (!e.dir.empty()) platform::remove_tree(e.dir);
}

// Lets go of the FIFOs of programs that have ended (or were never started).
void collect_ended(WebState& s) {
  std::vector<Ending> still;
  for (Ending& e : s.ending) {
    if (e.pid < 0 || platform::reap_process(e.pid))
      release(e);
    else
      still.push_back(e);
  }
  s.ending = std::move(still);
}

// Tells the record's program to end: one byte on the FIFO, and our end of the socket pair
// closed. The held port is let go.
void end_record(WebState& s, WebRecord& record) {
  if (record.fifo_fd >= 0) {
    char byte = 'x';
    (void)!::write(record.fifo_fd, &byte, 1);
  }
  close_fd(record.parent_fd);
  close_fd(record.held_fd);
  if (record.fifo_fd >= 0 || !record.fifo_dir.empty())
    s.ending.push_back(Ending{record.pid, std::exchange(record.fifo_fd, -1), std::exchange(record.fifo_dir, "")});
  record.started = false;
  record.pid = -1;
}

void start_program(WebState& s, WebRecord& record, const WebSystem& system) {
  std::string bin_dir = bin_directory();
  std::string program = bin_dir + "/" + kWebConfiguratorProgram;
  if (bin_dir.empty() || ::access(program.c_str(), X_OK) != 0) {
    platform::trace(frvtools::trace_channel(), 1, "web configurator %s not found", program.c_str());
    throw com::ComError(com::E_FAIL);
  }
  std::string webroot = page_folder(system.telvo_version, bin_dir);
  // The port again after a start that was not confirmed: held anew, or said to be taken.
  if (record.held_fd < 0 && (record.held_fd = hold_port(record.port)) < 0)
    refuse(text_of(kIdsPortTaken, {std::to_string(record.port)}));

  // The close signal: a FIFO named with the system's identifier in a private folder. Once it
  // exists the record counts as started, also when the start below fails.
  std::string dir;
  try {
    dir = platform::make_temp_dir("webs");
  } catch (const std::exception&) {
    throw com::ComError(com::E_FAIL);
  }
  record.fifo_dir = dir;
  record.fifo = dir + "/" + com::guid_to_string(system.id);
  if (::mkfifo(record.fifo.c_str(), 0600) != 0 ||
      (record.fifo_fd = ::open(record.fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) < 0) {
    platform::trace(frvtools::trace_channel(), 1, "WEBSERVER::Start: cannot make the close signal: %s", std::strerror(errno));
    platform::remove_tree(dir);
    record.fifo_dir.clear();
    throw com::ComError(com::E_FAIL);
  }
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    platform::trace(frvtools::trace_channel(), 1, "WEBSERVER::Start: no socket pair: %s", std::strerror(errno));
    close_fd(record.fifo_fd);
    platform::remove_tree(dir);
    record.fifo_dir.clear();
    throw com::ComError(com::E_FAIL);
  }
  record.parent_fd = pair[0];
  record.started = true;

  record.arguments = {"/port:" + std::to_string(record.port),
                      "/closeevent:" + record.fifo,
                      "/webroot:" + webroot,
                      "/dbpath:" + system.database_path,
                      "/reserved:" + std::to_string(kChildReserved),
                      "/parent:" + std::to_string(kChildParent)};
  if (platform::trace_enabled(login_channel(), 3)) {
    std::string line = program;
    for (const std::string& a : record.arguments) line += " " + a;
    platform::trace(login_channel(), 3, "%s", line.c_str());
  }
  std::string error;
  int pid = spawn_web_program(program, record.arguments, record.held_fd, pair[1], &error);
  ::close(pair[1]);
  if (pid < 0) {
    end_record(s, record);
    try {
      FrvReportWin32ErrorEvent("WEBSERVER::Start");
    } catch (...) {
      platform::trace(frvtools::trace_channel(), 1, "WEBSERVER::Start: %s", error.c_str());
    }
    throw com::ComError(com::E_FAIL);
  }
  // The program holds the port now; it lets it go as it listens there.
  close_fd(record.held_fd);
  record.pid = pid;
  s.last_pid = pid;

  bool timed_out = false;
  const std::string answer = answer_of(record.parent_fd, s.answer_time, &timed_out);
  if (answer == "port " + std::to_string(record.port)) return;
  // Not confirmed: the program is told to end and the record goes back to one without a
  // program, so that the next start holds the port again and tries once more.
  platform::trace(frvtools::trace_channel(), 1, "WEBSERVER::Start: port %d not confirmed: %s", record.port,
                  timed_out ? "no answer" : answer.c_str());
  end_record(s, record);
  const std::string port = std::to_string(record.port);
  if (timed_out) refuse(text_of(kIdsNoAnswer, {port, std::to_string(s.answer_time.count() / 1000)}));
  std::string reason = answer.rfind("error ", 0) == 0 ? answer.substr(6) : answer;
  if (reason.find("Couldn't open a socket") != std::string::npos) refuse(text_of(kIdsPortTaken, {port}));
  if (reason.empty()) reason = "-";
  refuse(text_of(kIdsNotStarted, {port, reason}));
}

// Ends every web configurator at library stop and when the process ends. The state is made
// first, so that it is still there when the destructor runs.
struct EndAtExit {
  EndAtExit() {
    state();
    frvtools::add_stop_release(frvtools::StopStage::Caches, &FrvEndWebServers);
  }
  ~EndAtExit() { FrvEndWebServers(); }
} g_end_at_exit;

}  // namespace

HRESULT FrvCreateWebServer(int& port) {
  WebSystem system = current_offline_system(false);
  WebState& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.records.find(system.id);
  if (it != s.records.end()) {
    port = it->second.port;
    return com::S_FALSE;
  }
  // The next port of the counter that no other socket has; the ports skipped are not given out.
  const int first = s.next_port;
  int held = -1, found = 0;
  for (int tries = 0; tries < kPortTries && held < 0 && s.next_port <= 65535; ++tries) {
    found = s.next_port;
    s.next_port += kPortStep;
    held = hold_port(found);
  }
  if (held < 0) refuse(text_of(kIdsNoFreePort, {std::to_string(first), std::to_string(s.next_port - kPortStep)}));
  WebRecord& record = s.records[system.id];
  record.port = found;
  record.held_fd = held;
  port = record.port;
  return com::S_OK;
}

HRESULT FrvStartWebServer() {
  WebSystem system = current_offline_system(false);
  WebState& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.records.find(system.id);
  if (it == s.records.end()) throw com::E_FAIL;
  if (it->second.started) return com::S_OK;
  // The lock is kept over the start, so that two windows never start two programs.
  system = current_offline_system(true);
  collect_ended(s);
  start_program(s, it->second, system);
  return com::S_OK;
}

void FrvEndWebServers() {
  WebState& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  for (auto& [id, record] : s.records) end_record(s, record);
  s.records.clear();
  collect_ended(s);
}

namespace frvtools::testing {

void reset_web_servers(int base) {
  WebState& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  for (auto& [id, record] : s.records) end_record(s, record);
  s.records.clear();
  collect_ended(s);
  s.next_port = base;
  s.last_pid = -1;
}

void set_web_server_answer_time(std::chrono::milliseconds time) {
  WebState& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.answer_time = time;
}

int last_web_server_pid() {
  WebState& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.last_pid;
}

}  // namespace frvtools::testing
