// The local web configurator: one record per offline system (its port and, once started, the
// FIFO that ends the program), kept in a process-wide map under one lock. The program is started
// with an argument vector, so no folder name can change what it is given, and is not waited for.
#include <fcntl.h>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "frvtools/report.h"
#include "frvtools/server_choice.h"
#include "frvtools/service_calls.h"
#include "frvtools/session.h"
#include "frvtools/startup.h"
#include "frvtools/system.h"
#include "frvtools/webconfig.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/proc.h"
#include "platform/registry/registry.h"
#include "platform/trace.h"

namespace com = platform::com;
namespace reg = platform::registry;
using com::HRESULT;

namespace {

constexpr int kFirstPort = 8000;
constexpr int kPortStep = 10;

struct GuidLess {
  bool operator()(const com::GUID& a, const com::GUID& b) const { return std::memcmp(&a, &b, sizeof a) < 0; }
};

struct WebRecord {
  int port = 0;
  bool started = false;     // the close signal exists: the program is not started again
  int pid = -1;             // the started program
  std::string fifo_dir;     // private folder holding the FIFO
  std::string fifo;         // the close signal, handed over as /closeevent:
  int fifo_fd = -1;         // our end, kept open until the program has ended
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

void release(Ending& e) {
  if (e.fd >= 0) ::close(e.fd);
  if (!e.dir.empty()) platform::remove_tree(e.dir);
}

// Lets go of the FIFOs of programs that have ended (or were never started).
void collect_ended(WebState& s) {
  std::vector<Ending> still;
  for (Ending& e : s.ending) {
    if (e.pid < 0 || platform::reap_process(e.pid)) release(e);
    else still.push_back(e);
  }
  s.ending = std::move(still);
}

// Tells the record's program to end: one byte on the FIFO.
void end_record(WebState& s, WebRecord& record) {
  if (record.fifo_fd >= 0) {
    char byte = 'x';
    (void)!::write(record.fifo_fd, &byte, 1);
  }
  if (record.fifo_fd >= 0 || !record.fifo_dir.empty())
    s.ending.push_back(Ending{record.pid, std::exchange(record.fifo_fd, -1), record.fifo_dir});
}

void start_program(WebState& s, WebRecord& record, const WebSystem& system) {
  std::string bin_dir = bin_directory();
  std::string program = bin_dir + "/" + kWebConfiguratorProgram;
  if (bin_dir.empty() || ::access(program.c_str(), X_OK) != 0) {
    platform::trace(frvtools::trace_channel(), 1, "web configurator %s not found", program.c_str());
    throw com::ComError(com::E_FAIL);
  }
  std::string webroot = page_folder(system.telvo_version, bin_dir);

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
  record.started = true;

  record.arguments = {"/port:" + std::to_string(record.port), "/closeevent:" + record.fifo, "/webroot:" + webroot,
                      "/dbpath:" + system.database_path};
  if (platform::trace_enabled(login_channel(), 3)) {
    std::string line = program;
    for (const std::string& a : record.arguments) line += " " + a;
    platform::trace(login_channel(), 3, "%s", line.c_str());
  }
  std::string error;
  int pid = platform::start_process(program, record.arguments, "", &error);
  if (pid < 0) {
    try {
      FrvReportWin32ErrorEvent("WEBSERVER::Start");
    } catch (...) {
      platform::trace(frvtools::trace_channel(), 1, "WEBSERVER::Start: %s", error.c_str());
    }
    throw com::ComError(com::E_FAIL);
  }
  record.pid = pid;
  s.last_pid = pid;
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
  WebRecord& record = s.records[system.id];
  record.port = s.next_port;
  s.next_port += kPortStep;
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

int last_web_server_pid() {
  WebState& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.last_pid;
}

}  // namespace frvtools::testing
