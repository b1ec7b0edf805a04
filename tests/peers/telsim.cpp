// telsim: the telephone-system simulator. Serves program 351445 on 127.0.0.1 with a port mapper
// of its own (ports chosen by the system, printed on stdout as "pmap-udp P", "pmap-tcp P" and
// "program P"), answering each procedure through the configuration routine of the same method
// on a database of its own (--mode routines) or with a deterministic synthetic value (--mode
// synthetic), or with the bytes that --script FILE gives for the procedure (lines "<procedure>
// <hex bytes of the encoded result union>", '#' starts a comment). Fault switches: --refuse, --stall, --garbage, --error (answer the error arm; lists
// of procedure numbers) and --drop-after N. A call is handed to the RPC library only once its
// whole record has arrived, so a client that sends half a record holds up nobody; one that does
// not finish its record within --record-deadline MS (5000) is cut off; with --clock manual that
// time passes only by the command "advance MS", answered "clock T" (the time since the start)
// once the connections past their deadline are cut off, and "waiting" answers "waiting N", the
// connections with a record begun and not finished. Commands on standard
// input: "calls <first> <last>" answers "calls N", the calls of those procedures that came;
// "logouts" answers "logouts N", the logouts of the logon that came; "checkpoint <dir>" exports
// the database. It ends on "quit", on SIGINT and on SIGTERM (and on
// SIGHUP unless that was ignored when it started, as under nohup); the end of its standard input
// ends it only when that is a terminal or --end-with-input yes is given (a harness's pipe), so
// that it serves with its input from /dev/null, a script or a service manager.
//
// As a system a person logs on to: --login NAME:PASSWORD (or --login-file FILE holding it)
// serves the logon on --login-port P (0, the default: a port the system chooses; printed as
// "login P") with the release of --release M.N (6.2), making the user in the administrators'
// group where the database has none of that name. A logout that carries the save bit (2) saves
// the system's data onto its flash card, one with the restart bit (1) restarts the system: a
// data version activated since is loaded then. --portmapper-port P puts its own port mapper on
// that port, and --register yes also registers the program with the machine's port mapper
// (rpcbind): an entry of another program that answers at its port is never replaced (the
// simulator then ends, saying so), and at the end only the entries it made that still name its
// own port are taken back.
//
// Everything it writes is the user's alone whatever the umask: folders 0700, files 0600.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <rpc/rpc.h>  // before rpcb_prot.h, which it includes only in this order
#include <rpc/pmap_clnt.h>
#include <rpc/rpcb_prot.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <cerrno>
#include <fstream>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "dbv/recaccess.h"
#include "kfgr/kfgr.h"
#include "kfgr/helpers.h"
#include "kfgr/users.h"
#include "peers/login_peer.h"
#include "peers/rpc_peer.h"
#include "platform/private_files.h"
#include "telsim_core.h"

extern "C" void telvoprog_10(struct svc_req* rqstp, SVCXPRT* transp);

namespace telsim {
namespace {

struct Options {
  bool routines = false;
  uint32_t low = 10, high = 10;
  std::set<uint32_t> refuse, stall, garbage, error;
  long drop_after = -1;
  uint32_t record_deadline_ms = 5000;
  bool manual_clock = false;
  std::string db;
  uint32_t country = 49, language = 1, systype = 1;
  std::string base;
  std::map<uint32_t, std::vector<char>> script;
  // The logon a person gives (--login NAME:PASSWORD), the release it answers and where.
  std::string login_name, login_password;
  uint32_t release_major = 6, release_minor = 2;
  uint32_t login_port = 0, portmapper_port = 0;
  bool register_with_system = false;
  bool end_with_input = false;
  // A descriptor whose reader is watched (the output of the command that started the simulator):
  // when it is gone (a pipe's reader closed, a terminal hung up) the simulator ends as on SIGTERM.
  int watch_output = -1;
  // GETPORT queries its own port mapper leaves unanswered (-1: all), as a slow host's would.
  int portmapper_drops = 0;
};

Options g_options;
std::atomic<long> g_calls{0};
std::map<uint32_t, long> g_calls_by_procedure;  // served in the one serving thread

bool parse_list(const char* text, std::set<uint32_t>* out) {
  std::string s(text);
  size_t pos = 0;
  while (pos <= s.size()) {
    size_t comma = s.find(',', pos);
    std::string item = s.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    char* end = nullptr;
    unsigned long v = std::strtoul(item.c_str(), &end, 10);
    if (item.empty() || *end != 0) return false;
    out->insert(static_cast<uint32_t>(v));
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return true;
}

// Reads the canned answers; a line that cannot be read stops the simulator with its number.
bool read_script(const char* path, std::map<uint32_t, std::vector<char>>* out) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "telsim: cannot read %s\n", path);
    return false;
  }
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    size_t pos = line.find_first_not_of(" \t");
    if (pos == std::string::npos) continue;
    char* end = nullptr;
    const unsigned long proc = std::strtoul(line.c_str() + pos, &end, 10);
    std::string hex;
    for (const char* p = end; *p; ++p)
      if (*p != ' ' && *p != '\t') hex += *p;
    bool ok = end != line.c_str() + pos && hex.size() % 2 == 0 && hex.size() % 8 == 0 &&
              hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    if (!ok) {
      std::fprintf(stderr, "telsim: %s:%d: expected a procedure and whole words of hex bytes\n", path, n);
      return false;
    }
    std::vector<char> bytes;
    for (size_t i = 0; i < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    (*out)[static_cast<uint32_t>(proc)] = std::move(bytes);
  }
  return true;
}

bool parse_number(const char* text, uint32_t* out) {
  char* end = nullptr;
  unsigned long v = std::strtoul(text, &end, 10);
  if (!*text || *end != 0) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

const char kUsage[] =
    "usage: telsim [--mode routines|synthetic] [--db <folder>] [--versions <low>-<high>] [--release <m.n>]\n"
    "              [--country <n>] [--language <n>] [--base <number>] [--systype <n>]\n"
    "              [--login <name:password> | --login-file <file>] [--login-port <port>]\n"
    "              [--portmapper-port <port>] [--register yes|no] [--end-with-input yes|no]\n"
    "              [--watch-output <descriptor>] [--clock manual|real] [--script <file>]\n"
    "              [--refuse|--stall|--garbage|--error <procedures>] [--drop-after <n>]\n"
    "              [--record-deadline <ms>] [--portmapper-drop <n>|all]\n"
    "  the telephone-system simulator; scripts/run simulator [<release>] starts it as a person uses it\n";

// Reads the command line into g_options; `usage` is set when it asks for the usage.
bool parse(int argc, char** argv, bool* usage) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      *usage = true;
      return true;
    }
    if (i + 1 >= argc) {
      // Every option takes a value: the last word is one without, or no option at all.
      static const char* const kOptions[] = {
          "--mode", "--versions", "--refuse", "--stall", "--garbage", "--error", "--drop-after",
          "--record-deadline", "--clock", "--script", "--db", "--country", "--language", "--systype", "--base",
          "--login", "--login-file", "--release", "--login-port", "--portmapper-port", "--register",
          "--end-with-input", "--portmapper-drop", "--watch-output"};
      const bool known = std::find(std::begin(kOptions), std::end(kOptions), a) != std::end(kOptions);
      if (known)
        std::fprintf(stderr, "telsim: %s needs a value\n%s", a.c_str(), kUsage);
      else if (a.rfind("-", 0) == 0)
        std::fprintf(stderr, "telsim: unknown option %s\n%s", a.c_str(), kUsage);
      else
        std::fprintf(stderr, "telsim: %s is no option\n%s", a.c_str(), kUsage);
      return false;
    }
    const char* v = argv[++i];
    bool ok = true;
    if (a == "--mode") {
      ok = std::strcmp(v, "routines") == 0 || std::strcmp(v, "synthetic") == 0;
      g_options.routines = std::strcmp(v, "routines") == 0;
    } else if (a == "--versions") {
      ok = std::sscanf(v, "%u-%u", &g_options.low, &g_options.high) == 2 && g_options.low <= g_options.high;
    } else if (a == "--refuse") {
      ok = parse_list(v, &g_options.refuse);
    } else if (a == "--stall") {
      ok = parse_list(v, &g_options.stall);
    } else if (a == "--garbage") {
      ok = parse_list(v, &g_options.garbage);
    } else if (a == "--error") {
      ok = parse_list(v, &g_options.error);
    } else if (a == "--drop-after") {
      uint32_t n;
      ok = parse_number(v, &n);
      g_options.drop_after = n;
    } else if (a == "--record-deadline") {
      ok = parse_number(v, &g_options.record_deadline_ms);
    } else if (a == "--clock") {
      ok = std::strcmp(v, "manual") == 0 || std::strcmp(v, "real") == 0;
      g_options.manual_clock = std::strcmp(v, "manual") == 0;
    } else if (a == "--script") {
      ok = read_script(v, &g_options.script);
    } else if (a == "--db") {
      g_options.db = v;
    } else if (a == "--country") {
      ok = parse_number(v, &g_options.country);
    } else if (a == "--language") {
      ok = parse_number(v, &g_options.language);
    } else if (a == "--systype") {
      ok = parse_number(v, &g_options.systype);
    } else if (a == "--base") {
      g_options.base = v;
    } else if (a == "--login" || a == "--login-file") {
      // NAME:PASSWORD, given or as the first line of a file (which keeps the password out of
      // the process list).
      std::string text = v;
      if (a == "--login-file") {
        std::ifstream in(v);
        ok = static_cast<bool>(std::getline(in, text));
      }
      const size_t colon = text.find(':');
      ok = ok && colon != std::string::npos && colon > 0 && colon <= 8 && colon + 1 < text.size();
      if (ok) g_options.login_name = text.substr(0, colon), g_options.login_password = text.substr(colon + 1);
    } else if (a == "--release") {
      ok = std::sscanf(v, "%u.%u", &g_options.release_major, &g_options.release_minor) == 2 &&
           g_options.release_major <= 15 && g_options.release_minor <= 15;
    } else if (a == "--login-port") {
      ok = parse_number(v, &g_options.login_port) && g_options.login_port <= 65535;
    } else if (a == "--portmapper-port") {
      ok = parse_number(v, &g_options.portmapper_port) && g_options.portmapper_port <= 65535;
    } else if (a == "--register") {
      ok = std::strcmp(v, "yes") == 0 || std::strcmp(v, "no") == 0;
      g_options.register_with_system = std::strcmp(v, "yes") == 0;
    } else if (a == "--end-with-input") {
      ok = std::strcmp(v, "yes") == 0 || std::strcmp(v, "no") == 0;
      g_options.end_with_input = std::strcmp(v, "yes") == 0;
    } else if (a == "--portmapper-drop") {
      uint32_t n = 0;
      ok = std::strcmp(v, "all") == 0 || (parse_number(v, &n) && n <= 1000000);
      g_options.portmapper_drops = std::strcmp(v, "all") == 0 ? -1 : static_cast<int>(n);
    } else if (a == "--watch-output") {
      uint32_t n = 0;
      ok = parse_number(v, &n) && n <= 1024;
      g_options.watch_output = static_cast<int>(n);
    } else {
      std::fprintf(stderr, "telsim: unknown option %s\n%s", a.c_str(), kUsage);
      return false;
    }
    if (!ok) {
      std::fprintf(stderr, "telsim: bad option %s %s\n", a.c_str(), a == "--login" ? "(login)" : v);
      return false;
    }
  }
  return true;
}

// The machine's port mapper (rpcbind), asked over its local socket as the registration goes
// (its list of every entry: a question of an address is answered for the asking transport): the
// TCP port it names for a version of the program, 0 when it names none, -1 when it cannot be
// asked.
long registered_port(uint32_t version) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "/run/rpcbind.sock");
  int fd = RPC_ANYSOCK;
  CLIENT* client = clntunix_create(&address, RPCBPROG, RPCBVERS, &fd, 0, 0);
  if (!client) return -1;
  rpcblist_ptr list = nullptr;
  timeval limit{10, 0};
  const clnt_stat status = clnt_call(client, RPCBPROC_DUMP, reinterpret_cast<xdrproc_t>(reinterpret_cast<void (*)()>(xdr_void)), nullptr,
                                     reinterpret_cast<xdrproc_t>(xdr_rpcblist_ptr), reinterpret_cast<caddr_t>(&list),
                                     limit);
  long port = status == RPC_SUCCESS ? 0 : -1;
  for (rpcblist_ptr e = status == RPC_SUCCESS ? list : nullptr; e; e = e->rpcb_next) {
    const rpcb& m = e->rpcb_map;
    unsigned h[4], p[2];
    // "h1.h2.h3.h4.p1.p2": the port's two bytes last.
    if (m.r_prog == 351445 && m.r_vers == version && m.r_netid && std::strcmp(m.r_netid, "tcp") == 0 && m.r_addr &&
        std::sscanf(m.r_addr, "%u.%u.%u.%u.%u.%u", &h[0], &h[1], &h[2], &h[3], &p[0], &p[1]) == 6)
      port = static_cast<long>(p[0] << 8 | p[1]);
  }
  if (status == RPC_SUCCESS)
    clnt_freeres(client, reinterpret_cast<xdrproc_t>(xdr_rpcblist_ptr), reinterpret_cast<caddr_t>(&list));
  clnt_destroy(client);
  return port;
}

// Whether a program accepts connections on that TCP port of this machine.
bool someone_answers(long port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool up = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (fd >= 0) close(fd);
  return up;
}

// The versions this simulator registered with the machine's port mapper and its program's port:
// only those are taken back when it ends, and only while they still name that port.
std::set<uint32_t> g_registered;
uint16_t g_program_port = 0;
volatile sig_atomic_t g_stop = 0;
void unregister() {
  for (uint32_t v : g_registered)
    if (registered_port(v) == g_program_port) pmap_unset(351445, v);
  g_registered.clear();
}

// Registers every version with the machine's port mapper. An entry that names a port where
// nothing answers is left by a run that ended without taking it back, and is replaced; one whose
// port answers belongs to a program that runs, and is left as it is: the simulator then takes
// its own entries back and says why. 0, or the exit status with the message given.
int register_with_system() {
  for (uint32_t v = g_options.low; v <= g_options.high; ++v) {
    const long port = registered_port(v);
    if (port > 0 && port != g_program_port) {
      if (someone_answers(port)) {
        unregister();
        std::fprintf(stderr,
                     "telsim: the machine's port mapper (rpcbind) already names port %ld for version %u, where "
                     "another program answers (another simulator?); its entry stays, and this simulator does not "
                     "register\n",
                     port, v);
        return 5;
      }
      pmap_unset(351445, v);
    }
    if (!pmap_set(351445, v, IPPROTO_TCP, g_program_port)) {
      unregister();
      std::fprintf(stderr, "telsim: the machine's port mapper (rpcbind) did not take version %u\n", v);
      return 5;
    }
    g_registered.insert(v);
  }
  return 0;
}

[[noreturn]] void quit() {
  unregister();
  if (g_options.routines) dbv__win32_recstore_close();
  std::_Exit(0);
}

std::atomic<unsigned long> g_logouts_seen{0};  // every logout of the logon ("logouts")

// The manual clock's time, and the answer to "advance" that waits for the cut-off.
std::chrono::milliseconds g_manual_now{0};
std::string g_answer_after_cut_off;
size_t g_waiting = 0;  // connections with half a record

void command(const std::string& line) {
  if (line == "quit") quit();
  unsigned long first = 0, last = 0, ms = 0;
  if (line == "waiting") {
    std::printf("waiting %zu\n", g_waiting);
  } else if (line == "logouts") {
    std::printf("logouts %lu\n", g_logouts_seen.load());
  } else if (g_options.manual_clock && std::sscanf(line.c_str(), "advance %lu", &ms) == 1) {
    g_manual_now += std::chrono::milliseconds(ms);
    g_answer_after_cut_off = "clock " + std::to_string(g_manual_now.count()) + "\n";
    return;
  } else if (std::sscanf(line.c_str(), "calls %lu %lu", &first, &last) == 2) {
    // How many calls of the procedures first..last have come.
    long total = 0;
    for (auto it = g_calls_by_procedure.lower_bound(static_cast<uint32_t>(first));
         it != g_calls_by_procedure.end() && it->first <= last; ++it)
      total += it->second;
    std::printf("calls %ld\n", total);
  } else if (line.rfind("checkpoint ", 0) == 0) {
    const uint32_t status = g_options.routines
                                ? dbv__win32_recstore_export(line.substr(11).c_str(), kfgr_g1__get_dbinf_ptr(2))
                                : 0;
    std::printf("checkpoint %u\n", status);
  } else {
    std::printf("unknown command\n");
  }
  std::fflush(stdout);
}

// Whether the call record waiting on a connection has arrived: 0 when all of it (or when the
// record is larger than a socket buffer holds: the library then reads it as it comes), else the
// number of bytes that must be waiting before it is worth another look.
constexpr size_t kLargestWatchedRecord = 64 * 1024;
size_t bytes_missing(int fd) {
  int available = 0;
  if (ioctl(fd, FIONREAD, &available) != 0 || available <= 0) return 0;
  std::vector<unsigned char> b(std::min<size_t>(static_cast<size_t>(available), kLargestWatchedRecord + 4));
  const ssize_t got = recv(fd, b.data(), b.size(), MSG_PEEK | MSG_DONTWAIT);
  if (got <= 0) return 0;
  const size_t n = static_cast<size_t>(got);
  // A record is fragments, each behind a 4-byte big-endian header: the top bit marks the last one.
  for (size_t pos = 0;;) {
    if (pos + 4 > n) return pos + 4 > kLargestWatchedRecord ? 0 : pos + 4;
    const uint32_t header = static_cast<uint32_t>(b[pos]) << 24 | static_cast<uint32_t>(b[pos + 1]) << 16 |
                            static_cast<uint32_t>(b[pos + 2]) << 8 | b[pos + 3];
    const size_t end = pos + 4 + (header & 0x7fffffffu);
    if (end > kLargestWatchedRecord) return 0;
    if (end > n) return end;
    if (header & 0x80000000u) return 0;
    pos = end;
  }
}

// Poll reports the connection readable once `bytes` are waiting (or it closes).
void wake_after(int fd, size_t bytes) {
  const int low = static_cast<int>(std::max<size_t>(bytes, 1));
  setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &low, sizeof low);
}

// Logouts that the logon's thread hands to the serving thread, which acts on their options
// between calls (a routine never runs on two threads): the logon's thread waits until they are
// done, so the caller sees the connection close once the system has saved or restarted.
constexpr uint32_t kLogoutRestart = 1, kLogoutSave = 2;  // the bits of a logout's options word
struct Logouts {
  std::mutex mutex;
  std::condition_variable done;
  std::vector<uint32_t> waiting;  // the options of logouts not yet acted on
  unsigned long handed = 0, served = 0;
  int wake[2] = {-1, -1};  // a byte on the pipe for each logout handed over
};
Logouts g_logouts;

void hand_over_logout(uint32_t options) {
  ++g_logouts_seen;
  if (!(options & (kLogoutSave | kLogoutRestart)) || !g_options.routines) return;
  std::unique_lock lock(g_logouts.mutex);
  g_logouts.waiting.push_back(options);
  const unsigned long ticket = ++g_logouts.handed;
  const char byte = 1;
  if (write(g_logouts.wake[1], &byte, 1) != 1) return;
  // A serving thread held up by a long call lets the logon's connection go after a while.
  g_logouts.done.wait_for(lock, std::chrono::seconds(20), [&] { return g_logouts.served >= ticket; });
}

void serve_logouts() {
  char bytes[64];
  while (read(g_logouts.wake[0], bytes, sizeof bytes) > 0) {
  }
  std::vector<uint32_t> options;
  {
    std::lock_guard guard(g_logouts.mutex);
    options.swap(g_logouts.waiting);
  }
  for (uint32_t o : options) {
    // The data are saved before the restart, so that a restart without an activation keeps them.
    if ((o & kLogoutSave) && !save_system_data())
      std::fprintf(stderr, "telsim: the system's data could not be saved onto its flash card at the logout\n");
    if (o & kLogoutRestart) restart_system();
  }
  std::lock_guard guard(g_logouts.mutex);
  g_logouts.served += options.size();
  g_logouts.done.notify_all();
}

// Serves the calls and the commands in one thread, so a command never meets a running routine.
// The library reads a call record in one go, waiting up to 35 s for the rest of it; so a
// connection is passed to it only with its record complete, and a record begun but not finished
// within the deadline ends its connection.
// The stop signals are blocked except while it waits, so that one coming between two waits is
// seen by the next wait at once, and taken after every wait.
[[noreturn]] void serve_loop(int listener, const sigset_t& waiting_mask, const sigset_t& stops) {
  using Clock = std::chrono::steady_clock;
  std::string pending;
  std::map<int, Clock::time_point> waiting;  // connections with half a record: since when
  const auto deadline = std::chrono::milliseconds(g_options.record_deadline_ms);
  auto clock_now = [] { return g_options.manual_clock ? Clock::time_point(g_manual_now) : Clock::now(); };
  // The end of an input that is not a terminal only ends the reading of commands.
  const bool input_ends_it = g_options.end_with_input || isatty(0);
  bool reading = true;
  for (;;) {
    std::vector<pollfd> fds(svc_pollfd, svc_pollfd + svc_max_pollfd);
    for (pollfd& p : fds)
      if (p.fd >= 0 && p.fd != listener) p.events |= POLLRDHUP;
    const bool watching = g_options.watch_output >= 0;
    if (watching) fds.push_back({g_options.watch_output, 0, 0});  // only its errors and hang-up
    fds.push_back({g_logouts.wake[0], POLLIN, 0});
    fds.push_back({reading ? 0 : -1, POLLIN, 0});
    int timeout = -1;
    const Clock::time_point now = clock_now();
    for (const auto& [fd, since] : waiting) {
      if (g_options.manual_clock) break;  // only a command moves the time on
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(since + deadline - now).count();
      timeout = static_cast<int>(std::max<long long>(0, std::min<long long>(timeout < 0 ? left : timeout, left)));
    }
    timespec wait_for{timeout / 1000, (timeout % 1000) * 1000000L};
    int n = ppoll(fds.data(), fds.size(), timeout < 0 ? nullptr : &wait_for, &waiting_mask);
    // A wait that ended on ready descriptors leaves a stop signal pending: it is taken now.
    pthread_sigmask(SIG_SETMASK, &waiting_mask, nullptr);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    if (g_stop) quit();
    if (n < 0) {
      if (errno == EINTR) continue;
      quit();
    }
    if (fds.back().revents) {
      --n;
      char buf[512];
      ssize_t got = read(0, buf, sizeof buf);
      if (got <= 0 && input_ends_it) quit();
      if (got <= 0)
        reading = false;  // /dev/null, a closed or unreadable input: it serves on
      else
        pending.append(buf, static_cast<size_t>(got));
      if (pending.size() > 64 * 1024 && pending.find('\n') == std::string::npos) pending.clear();  // no command
      for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        command(line);
      }
    }
    fds.pop_back();
    if (fds.back().revents) {
      --n;
      serve_logouts();
    }
    fds.pop_back();
    if (watching) {
      if (fds.back().revents & (POLLERR | POLLHUP | POLLNVAL)) quit();
      fds.pop_back();
    }
    const Clock::time_point after = clock_now();
    for (pollfd& p : fds) {
      if (p.fd < 0 || p.fd == listener) continue;
      auto w = waiting.find(p.fd);
      if (w != waiting.end() && after - w->second >= deadline) {
        // Cut off: the library meets the end of the stream and ends the connection.
        shutdown(p.fd, SHUT_RDWR);
        wake_after(p.fd, 1);
        waiting.erase(w);
        if (p.revents) p.revents = 0, --n;
        continue;
      }
      if (!p.revents) continue;
      const size_t missing = p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL) ? 0 : bytes_missing(p.fd);
      if (missing == 0) {
        if (w != waiting.end()) {
          wake_after(p.fd, 1);
          waiting.erase(w);
        }
        continue;
      }
      if (w == waiting.end()) waiting.emplace(p.fd, after);
      wake_after(p.fd, missing);
      p.revents = 0;
      --n;
    }
    g_waiting = waiting.size();
    if (!g_answer_after_cut_off.empty()) {
      std::fputs(g_answer_after_cut_off.c_str(), stdout);
      std::fflush(stdout);
      g_answer_after_cut_off.clear();
    }
    if (n > 0) svc_getreq_poll(fds.data(), n);
  }
}

// The user of the logon: made in the administrators' group when the database has none of that
// name, with the password's digest as the user pages store it. Its id, or 0 with a message.
uint32_t login_user() {
  char login[8] = {};
  std::memcpy(login, g_options.login_name.data(), g_options.login_name.size());
  const auto found = kfgr__vs_uid_get(login);
  if (found.ok && found.value != 0) return found.value;
  const auto groups = kfgr_usergrp_default_ids_get();
  kfgr_userinfo2_t u{};
  std::memcpy(u.loginname, login, sizeof login);
  const std::string digest = peers::md5_hex(g_options.login_password);
  std::memcpy(u.pwcrypted, digest.data(), std::min(digest.size(), sizeof u.pwcrypted));
  std::memcpy(u.lastname, login, sizeof login);
  u.language = static_cast<int32_t>(g_options.language);
  u.gid = groups.ok ? groups.value.role1 : 0;
  const auto made = kfgr__vs_user_create2(0, u);
  if (!made.ok) {
    std::fprintf(stderr, "telsim: cannot make the user %s (message %u)\n", g_options.login_name.c_str(),
                 made.errorinfo.code);
    return 0;
  }
  return made.value.uid;
}

uint32_t g_login_uid = 0;  // the user id the logon hands on

bool_t xdr_garbage(XDR* x, void*) {
  int ok = 2;
  return xdr_int(x, &ok);
}

}  // namespace

Fault fault_for(uint32_t proc) {
  const long n = ++g_calls;
  ++g_calls_by_procedure[proc];
  if (g_options.drop_after >= 0 && n > g_options.drop_after) return Fault::Drop;
  if (g_options.refuse.count(proc)) return Fault::Refuse;
  if (g_options.stall.count(proc)) return Fault::Stall;
  if (g_options.garbage.count(proc)) return Fault::Garbage;
  if (g_options.error.count(proc)) return Fault::Error;
  if (g_options.script.count(proc)) return Fault::Scripted;
  return Fault::None;
}

bool routines_mode() { return g_options.routines; }

Variant variant() { return {g_options.country, g_options.language, g_options.base.c_str()}; }

Release release() { return {g_options.release_major, g_options.release_minor}; }

bool init_database() {
  return kfgr__offline_init3(g_options.country, g_options.language, g_options.base.c_str(), g_options.systype);
}

bool reopen_database() {
  dbv__win32_recstore_close();
  const std::string path = database_folder() + "/";
  return dbv__win32_recstore_open(path.c_str()) == 0 && init_database();
}

bool make_login_user() {
  if (g_options.login_name.empty() || !g_options.routines) return true;
  const uint32_t uid = login_user();
  if (uid != 0 && uid != g_login_uid)
    std::fprintf(stderr, "telsim: the logon's user has the id %u now, the logon gives %u\n", uid, g_login_uid);
  return uid != 0;
}

// Holds the folder's lock file "telsim.lock" (with this process's id in it) until the end; false,
// said on the error output with the holder's id, when another simulator holds it.
bool hold_folder(const std::string& folder) {
  const std::string lock = folder + "telsim.lock";
  const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "telsim: cannot open %s: %s\n", lock.c_str(), std::strerror(errno));
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    char held[32] = {};
    const ssize_t n = ::pread(fd, held, sizeof held - 1, 0);
    const long pid = n > 0 ? std::strtol(held, nullptr, 10) : 0;
    if (pid > 0)
      std::fprintf(stderr, "telsim: another simulator (process %ld) works on the folder %s; end it first or give another --db\n",
                   pid, folder.c_str());
    else
      std::fprintf(stderr, "telsim: another simulator works on the folder %s; end it first or give another --db\n",
                   folder.c_str());
    ::close(fd);
    return false;
  }
  const std::string own = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, own.data(), own.size(), 0) != static_cast<ssize_t>(own.size()))
    std::fprintf(stderr, "telsim: cannot write its process id into %s\n", lock.c_str());
  return true;  // the descriptor stays open: the lock lasts as long as the process
}

std::string database_folder() {
  std::string folder = std::filesystem::absolute(g_options.db).lexically_normal().string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

void send_garbage(SVCXPRT* xprt) { svc_sendreply(xprt, reinterpret_cast<xdrproc_t>(xdr_garbage), nullptr); }

namespace {
bool_t xdr_scripted(XDR* x, void* p) {
  auto* bytes = static_cast<std::vector<char>*>(p);
  return xdr_opaque(x, bytes->data(), static_cast<u_int>(bytes->size()));
}
}  // namespace

void send_scripted(SVCXPRT* xprt, uint32_t proc) {
  svc_sendreply(xprt, reinterpret_cast<xdrproc_t>(xdr_scripted), reinterpret_cast<char*>(&g_options.script[proc]));
}

void drop(SVCXPRT* xprt) { shutdown(xprt->xp_fd, SHUT_RDWR); }

}  // namespace telsim

int main(int argc, char** argv) {
  using telsim::g_options;
  // A standard stream that was closed is /dev/null, so that no socket of its own is taken for it.
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF && open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd) return 4;
  bool usage = false;
  if (!telsim::parse(argc, argv, &usage)) return 2;
  if (usage) {
    std::fputs(telsim::kUsage, stdout);
    return 0;
  }
  ::umask(077);              // the system's data, files and backups are the user's alone
  signal(SIGPIPE, SIG_IGN);  // a caller that hangs up must not end the simulator
  // Ctrl-C or a stop ends it as "quit" does, taking its registration back: the signals are
  // blocked but while the serving loop waits, which they interrupt, and it sees the flag. A
  // hang-up ignored at the start (nohup) stays ignored.
  struct sigaction stop {};
  stop.sa_handler = [](int) { telsim::g_stop = 1; };
  sigset_t stops, waiting_mask;
  sigemptyset(&stops);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction was {};
    sigaction(sig, nullptr, &was);
    if (sig == SIGHUP && was.sa_handler == SIG_IGN) continue;
    sigaction(sig, &stop, nullptr);
    sigaddset(&stops, sig);
  }
  pthread_sigmask(SIG_BLOCK, &stops, &waiting_mask);
  if (pipe2(telsim::g_logouts.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::perror("telsim: pipe");
    return 4;
  }
  if (g_options.routines) {
    if (g_options.db.empty()) {
      std::fprintf(stderr, "telsim: routines mode needs --db\n");
      return 2;
    }
    // The system's database holds its users and their passwords: its folder is the user's alone.
    if (const platform::PrivateDirStatus folder = platform::make_private_dir(g_options.db); !folder.ok()) {
      std::fprintf(stderr, "telsim: %s\n", folder.message.c_str());
      return 2;
    }
    std::string path = std::filesystem::absolute(g_options.db).string();
    if (path.back() != '/') path += '/';
    // One simulator to a folder: a second one is told which process holds it.
    if (!telsim::hold_folder(path)) return 3;
    uint32_t status = dbv__win32_recstore_open(path.c_str());
    if (status != 0) {
      std::fprintf(stderr, "telsim: cannot open the database in %s (%u)\n", path.c_str(), status);
      return 3;
    }
    if (!kfgr__offline_init3(g_options.country, g_options.language, g_options.base.c_str(), g_options.systype)) {
      std::fprintf(stderr, "telsim: start-up of the configuration routines failed\n");
      dbv__win32_recstore_close();
      return 3;
    }
    if (!telsim::prepare_files()) {
      std::fprintf(stderr, "telsim: cannot make the system's folders in %s\n", telsim::files_root().c_str());
      dbv__win32_recstore_close();
      return 3;
    }
    // What the last run left unfinished, and a data version activated for this start.
    telsim::tidy_after_last_run();
    if (!telsim::load_activated_data()) {
      std::fprintf(stderr, "telsim: cannot open the database in %s again\n", path.c_str());
      return 3;
    }
  }
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never reachable from elsewhere
  socklen_t len = sizeof a;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    std::perror("telsim: socket");
    return 4;
  }
  SVCXPRT* xprt = svctcp_create(fd, 0, 0);
  if (!xprt) {
    std::fprintf(stderr, "telsim: cannot serve the socket\n");
    return 4;
  }
  peers::PortMapperPeer mapper;
  if (!mapper.start(static_cast<uint16_t>(g_options.portmapper_port))) {
    std::fprintf(stderr, "telsim: cannot start the port mapper on port %u\n", g_options.portmapper_port);
    return 4;
  }
  if (g_options.portmapper_drops != 0) mapper.drop_queries(g_options.portmapper_drops);
  telsim::g_program_port = ntohs(a.sin_port);
  for (uint32_t v = g_options.low; v <= g_options.high; ++v) {
    // Protocol 0: the library registers nothing; the machine's port mapper is told below.
    if (!svc_register(xprt, 351445, v, telvoprog_10, 0)) {
      std::fprintf(stderr, "telsim: cannot register version %u\n", v);
      return 4;
    }
    mapper.set(351445, v, IPPROTO_TCP, telsim::g_program_port);
  }
  // Through the machine's port mapper (rpcbind), over its local socket, so that a user without
  // root's rights may register too.
  if (g_options.register_with_system)
    if (const int status = telsim::register_with_system(); status != 0) return status;
  std::unique_ptr<peers::LoginPeer> login;
  if (!g_options.login_name.empty()) {
    const uint32_t uid = g_options.routines ? telsim::login_user() : 0x01020304;
    telsim::g_login_uid = uid;
    if (uid == 0) {
      telsim::unregister();
      return 3;
    }
    peers::LoginPeerConfig config;
    config.login_name = g_options.login_name.c_str();
    config.password = g_options.login_password.c_str();
    config.port = static_cast<uint16_t>(g_options.login_port);
    // The user's id as the system's records carry it (the bytes of its vs_id_t), most
    // significant first, as the logon hands it on.
    config.user_id = __builtin_bswap32(uid);
    // The release as the answer carries it: major and minor, then the build in two decimals.
    config.release_word = g_options.release_major << 12 | g_options.release_minor << 8 | 0x15;
    config.on_logout = telsim::hand_over_logout;
    login = std::make_unique<peers::LoginPeer>(config);
    if (login->port() == 0) {
      telsim::unregister();
      std::fprintf(stderr, "telsim: cannot serve the logon on port %u\n", g_options.login_port);
      return 4;
    }
  }
  std::printf("pmap-udp %u\npmap-tcp %u\nprogram %u\n", mapper.udp_port(), mapper.tcp_port(), ntohs(a.sin_port));
  if (login) std::printf("login %u\n", login->port());
  std::printf("routines %u\n", telsim::routine_procedures());
  std::fflush(stdout);
  telsim::serve_loop(fd, waiting_mask, stops);
}
