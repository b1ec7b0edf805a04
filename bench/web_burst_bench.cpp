// The web configurator's door while one local program loops bursts: that program connects a
// burst of connections as fast as it can, closes them all and starts again, for the whole run,
// while a prober asks for the login page every half second on a new connection and allows each
// answer 2 s. The server runs in a process of its own at each descriptor limit (1,024, 4,096 and
// 20,000 by default); at least 95% of the probes must be answered at every limit (the status is
// 1 otherwise). Beside each figure: the server's peak descriptors, the listening socket's peak
// accept queue, its CPU time by thread, and the burster's connections a second. A plain
// static-file server (nginx, one worker, backlog 4,096, on a port and a configuration of its own
// in a temporary folder) does the same job on the same machine in the same run when it is found
// (NGINX_PROGRAM=<path to the program>, else "nginx" on the PATH); its column is left out otherwise.
// Then, at the second limit (the first with one), the share of pipelined forms answered while one
// and four such programs loop: every 0.25 s a script writes five login forms in one write and
// ends its side, and each form counts as answered when its whole answer came, in order, before
// the connection's end (within 5 s); nginx answers such a post to its file with 405, still an
// answer. Measured (--limits 1024,4096 --seconds 15, nginx 1.22 in the same run, 295 forms each):
// one program looping, ours 100.0% and nginx 100.0%, before and after the half-close verdict,
// the room and the line kept whole requests; four, ours 100.0% and nginx 100.0%, where before ours answered
// 50.8% (150 of 295). The probes of the first table, 30 of 30 at both limits for both. The same
// figures again once the room's later looks closed only answers left unread and the client's end
// no longer counted as a byte of its requests (worst probe: ours 0.07 s, nginx 0.04 s). Those
// bursters only connected and closed (--connect-only now). Their connections each sending a
// request for the login page, as scripts do (--limits 1024,4096 --seconds 15, nginx 1.22 in the
// same run): the probes 30 of 30 at both limits for both; the forms with one program 295 of 295
// and no script reset for both; with four, ours 247 of 295 (83.7%) and none of 59 reset, nginx
// 275 (93.2%) and 2 reset, where before the room kept only work begun ours answered 52.5% and
// reset 22. The bench fails on a script reset or under 95% of the forms answered.
//
//   web_burst_bench [--smoke] [--seconds S] [--burst N] [--limits L,L,...] [--burster-uid U]
//     --smoke        a quick check that it still runs (2 s at 1,024, no bound)
//     --seconds      the length of each run (default 30)
//     --burst        the connections of one burst (default 3,000)
//     --limits       the server's descriptor limits (default 1024,4096,20000)
//     --burster-uid  the account the burster runs as (default: this one)
//   Its own parts, started by itself: --serve LIMIT (the server; prints its port, ends when its
//   input closes) and --burst-at PORT N SECONDS (the burster; prints its connections made).
#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "web_served.h"
#include "platform/usage.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// ---- The parts that run as processes of their own.

// The program on a new database at `limit` descriptors, until its input closes.
int serve(unsigned limit) {
  const rlimit files{limit, limit};
  if (::setrlimit(RLIMIT_NOFILE, &files) != 0) {
    std::perror("web_burst_bench: descriptor limit");
    return 2;
  }
  WebServed served("web_burst_bench");
  httpkit::ServerSettings settings;
  settings.port = 0;
  served.serve(settings);
  std::printf("%u\n", served.port);
  std::fflush(stdout);
  char byte;
  while (::read(0, &byte, 1) > 0) {
  }
  return 0;
}

// Connects `burst` connections to 127.0.0.1:port as fast as it can, closes them, and again, for
// `seconds`; prints the connections made. With `sends`, each connection that is made within a
// moment sends a request for the login page first, as a script does, and is closed unread.
int burst_at(unsigned port, unsigned burst, double seconds, bool sends) {
  const rlimit files{burst + 64, burst + 64};
  ::setrlimit(RLIMIT_NOFILE, &files);
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<uint16_t>(port));
  peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<int> fds;
  fds.reserve(burst);
  std::vector<pollfd> ready;
  const std::string ask = "GET /login.html HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  long made = 0, refused = 0, bursts = 0;
  const Clock::time_point start = Clock::now();
  while (seconds_since(start) < seconds) {
    for (unsigned i = 0; i < burst; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (fd < 0) break;
      if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0 || errno == EINPROGRESS) {
        ++made;
      } else {
        ++refused;
      }
      fds.push_back(fd);
    }
    if (sends) {
      // The request goes on each connection as soon as it is made (up to 50 ms for the burst).
      const Clock::time_point begun = Clock::now();
      std::vector<bool> sent(fds.size(), false);
      for (size_t left = fds.size(); left > 0 && seconds_since(begun) < 0.05;) {
        ready.clear();
        std::vector<size_t> which;
        for (size_t i = 0; i < fds.size(); ++i)
          if (!sent[i]) {
            ready.push_back(pollfd{fds[i], POLLOUT, 0});
            which.push_back(i);
          }
        if (::poll(ready.data(), ready.size(), 5) <= 0) continue;
        for (size_t k = 0; k < ready.size(); ++k) {
          if (!ready[k].revents) continue;
          sent[which[k]] = true;
          --left;
          if (ready[k].revents & POLLOUT) (void)!::send(ready[k].fd, ask.data(), ask.size(), MSG_NOSIGNAL);
        }
      }
    }
    for (int fd : fds) ::close(fd);
    fds.clear();
    ++bursts;
  }
  std::printf("%ld %ld %ld\n", made, refused, bursts);
  return 0;
}

// ---- Watching a server process.

// A process started with its input and output as pipes of ours.
struct Child {
  pid_t pid = -1;
  int in = -1, out = -1;
  void finish(int signal = 0) {
    if (in >= 0) ::close(in);
    in = -1;
    if (pid > 0) {
      if (signal) ::kill(pid, signal);
      int status;
      ::waitpid(pid, &status, 0);
    }
    pid = -1;
    if (out >= 0) ::close(out);
    out = -1;
  }
  std::string read_line() const {
    std::string line;
    char c;
    while (::read(out, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
};

// Starts `argv` with the descriptor limit `limit` (0: as it is) as the account `uid` (-1: ours).
Child start(const std::vector<std::string>& args, unsigned limit, int uid = -1) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Child child;
  child.pid = ::fork();
  if (child.pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    if (limit) {
      const rlimit files{limit, limit};
      if (::setrlimit(RLIMIT_NOFILE, &files) != 0) ::_exit(126);
    }
    if (uid >= 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0))
      ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  if (child.pid < 0) throw std::runtime_error("cannot start " + args[0]);
  child.in = in[1];
  child.out = out[0];
  return child;
}

// The accept queue of the socket listening on 127.0.0.1:port, as the kernel tells it (-1: none
// found).
int accept_queue(unsigned port) {
  const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return -1;
  struct {
    nlmsghdr head;
    inet_diag_req_v2 req;
  } ask{};
  ask.head.nlmsg_len = sizeof ask;
  ask.head.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.head.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  ask.req.sdiag_family = AF_INET;
  ask.req.sdiag_protocol = IPPROTO_TCP;
  ask.req.idiag_states = 1u << 10;  // listening
  int queue = -1;
  if (::send(fd, &ask, sizeof ask, 0) == static_cast<ssize_t>(sizeof ask)) {
    alignas(nlmsghdr) char buffer[16384];
    for (bool done = false; !done;) {
      ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, n); h = NLMSG_NEXT(h, n)) {
        if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
          done = true;
          break;
        }
        const auto* m = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
        if (ntohs(m->id.idiag_sport) == port) queue = static_cast<int>(m->idiag_rqueue);
      }
    }
  }
  ::close(fd);
  return queue;
}

long descriptors_of(pid_t pid) {
  std::error_code error;
  long count = 0;
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error), end; !error && it != end;
       it.increment(error))
    ++count;
  return count;
}

// CPU seconds of each thread of a process, by name, the busiest first.
std::vector<std::pair<std::string, double>> thread_cpu(pid_t pid) {
  std::map<std::string, double> by_name;
  std::error_code error;
  const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
  for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/task", error), end; !error && it != end;
       it.increment(error)) {
    std::ifstream stat(it->path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const size_t open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    double user = 0, system = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
      if (i == 14) user = std::atof(field.c_str());
      if (i == 15) system = std::atof(field.c_str());
    }
    by_name[text.substr(open + 1, close - open - 1)] += (user + system) / tick;
  }
  std::vector<std::pair<std::string, double>> sorted(by_name.begin(), by_name.end());
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return sorted;
}

// One probe: a new connection, a GET of `target`, its whole answer within `allowed` seconds.
// Returns the seconds it took, or -1 when it was not answered in time.
double probe(unsigned port, const std::string& target, double allowed) {
  const Clock::time_point start = Clock::now();
  const auto left_ms = [&] { return static_cast<int>(std::max(0.0, (allowed - seconds_since(start)) * 1000)); };
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<uint16_t>(port));
  peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  double took = -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0 || errno == EINPROGRESS) {
    pollfd w{fd, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    const std::string text = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                             "\r\nConnection: close\r\n\r\n";
    if (::poll(&w, 1, left_ms()) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0 &&
        ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size())) {
      std::string answer;
      char buffer[16384];
      for (;;) {
        pollfd r{fd, POLLIN, 0};
        if (::poll(&r, 1, left_ms()) != 1) break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
          // The whole answer: its status 200 and as many bytes after its head as it says.
          const size_t head = answer.find("\r\n\r\n");
          const size_t field = answer.find("Content-Length: ");
          if (n == 0 && answer.rfind("HTTP/1.1 200", 0) == 0 && head != std::string::npos && field != std::string::npos &&
              answer.size() - head - 4 == std::strtoull(answer.c_str() + field + 16, nullptr, 10))
            took = seconds_since(start);
          break;
        }
        answer.append(buffer, static_cast<size_t>(n));
      }
    }
  }
  ::close(fd);
  return took;
}

// One script: `forms` login forms written in one write to a new connection, its side ended, and
// the answers read to the connection's end within `allowed` seconds; how many whole answers came,
// and whether the connection was reset after its forms were sent whole.
struct Script {
  int whole = 0;
  bool reset = false;
};
Script pipelined_forms(unsigned port, int forms, double allowed) {
  const Clock::time_point start = Clock::now();
  const auto left_ms = [&] { return static_cast<int>(std::max(0.0, (allowed - seconds_since(start)) * 1000)); };
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  Script script;
  if (fd < 0) return script;
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<uint16_t>(port));
  peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0 || errno == EINPROGRESS) {
    pollfd w{fd, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    const std::string body = "user=nobody&password=wrong&login=Login";
    std::string text;
    for (int i = 0; i < forms; ++i)
      text += "POST /login.html HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
              "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size()) +
              "\r\n\r\n" + body;
    if (::poll(&w, 1, left_ms()) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0 &&
        ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size()) &&
        ::shutdown(fd, SHUT_WR) == 0) {
      char buffer[16384];
      for (;;) {
        pollfd r{fd, POLLIN, 0};
        if (::poll(&r, 1, left_ms()) != 1) break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == ECONNRESET) script.reset = true;
        if (n <= 0) break;
        answer.append(buffer, static_cast<size_t>(n));
      }
    }
  }
  ::close(fd);
  // The whole answers, one after the other, each by its length.
  int& whole = script.whole;
  for (size_t at = 0; whole < forms && answer.compare(at, 5, "HTTP/") == 0;) {
    const size_t head = answer.find("\r\n\r\n", at);
    const size_t field = answer.find("Content-Length: ", at);
    if (head == std::string::npos || field == std::string::npos || field > head) break;
    const size_t end = head + 4 + std::strtoull(answer.c_str() + field + 16, nullptr, 10);
    if (end > answer.size()) break;
    ++whole;
    at = end;
  }
  return script;
}

// The pipelined scripts against the server on `port` for `seconds` while `loopers` programs loop
// bursts of `burst`: forms sent and answered, scripts run and reset.
struct Forms {
  int sent = 0, answered = 0, scripts = 0, reset = 0;
};
Forms run_forms(const std::string& self, unsigned port, unsigned burst, double seconds, int loopers, int burster_uid,
                const char* mode) {
  constexpr int kForms = 5;
  std::vector<Child> bursters;
  for (int i = 0; i < loopers; ++i)
    bursters.push_back(start(
        {self, "--burst-at", std::to_string(port), std::to_string(burst), std::to_string(seconds), mode}, 0, burster_uid));
  std::mutex lock;
  Forms forms;
  std::vector<std::thread> scripts;
  const Clock::time_point start_time = Clock::now();
  for (int k = 0; k * 0.25 + 0.25 < seconds; ++k) {
    std::this_thread::sleep_until(start_time + std::chrono::milliseconds(250 + 250 * k));
    scripts.emplace_back([&] {
      const Script script = pipelined_forms(port, kForms, 5.0);
      std::lock_guard<std::mutex> hold(lock);
      forms.sent += kForms;
      forms.answered += script.whole;
      ++forms.scripts;
      forms.reset += script.reset;
    });
  }
  for (std::thread& t : scripts) t.join();
  for (Child& b : bursters) {
    b.read_line();
    b.finish();
  }
  return forms;
}

struct Figures {
  int probes = 0, answered = 0;
  double worst = 0;  // seconds, of those answered
  long peak_descriptors = 0;
  int peak_queue = 0;
  long made = 0, refused = 0, bursts = 0;
  std::vector<std::pair<std::string, double>> cpu;
};

// Runs the burster and the prober against the server `pid` on `port` for `seconds`.
Figures run(const std::string& self, pid_t pid, unsigned port, const std::string& target, unsigned burst,
            double seconds, int burster_uid, const char* mode) {
  Figures f;
  Child burster = start({self, "--burst-at", std::to_string(port), std::to_string(burst), std::to_string(seconds), mode},
                        0, burster_uid);
  std::atomic<bool> over{false};
  std::thread sampler([&] {
    while (!over) {
      f.peak_descriptors = std::max(f.peak_descriptors, descriptors_of(pid));
      f.peak_queue = std::max(f.peak_queue, accept_queue(port));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  std::mutex lock;
  std::vector<std::thread> probes;
  const Clock::time_point start_time = Clock::now();
  for (int k = 0; k * 0.5 + 0.25 < seconds; ++k) {
    std::this_thread::sleep_until(start_time + std::chrono::milliseconds(250 + 500 * k));
    probes.emplace_back([&] {
      const double took = probe(port, target, 2.0);
      std::lock_guard<std::mutex> hold(lock);
      ++f.probes;
      if (took >= 0) {
        ++f.answered;
        f.worst = std::max(f.worst, took);
      }
    });
  }
  for (std::thread& t : probes) t.join();
  std::istringstream(burster.read_line()) >> f.made >> f.refused >> f.bursts;
  burster.finish();
  over = true;
  sampler.join();
  f.cpu = thread_cpu(pid);
  return f;
}

std::string program_path(const char* name) {
  if (const char* given = std::getenv("NGINX_PROGRAM")) return fs::exists(given) ? given : "";
  const char* path = std::getenv("PATH");
  std::istringstream dirs(std::string(path ? path : "") + ":/usr/sbin:/sbin");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
  return "";
}

// A free port of 127.0.0.1 (it may be taken again before it is used: checked by the caller).
unsigned free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// nginx serving `page` as /login.html from a temporary folder of its own, one worker, backlog
// 4,096, at `limit` descriptors; its pid and port.
struct Nginx {
  std::string folder;
  Child child;
  unsigned port = 0;
  Nginx(const std::string& program, const std::string& page, unsigned limit) {
    std::string tmpl = (fs::temp_directory_path() / "web_burst_bench_nginx.XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("no temporary folder");
    folder = tmpl;
    fs::create_directories(folder + "/www");
    std::ofstream(folder + "/www/login.html") << page;
    port = free_port();
    std::ofstream conf(folder + "/nginx.conf");
    conf << (::geteuid() == 0 ? "user root;\n" : "") << "worker_processes 1;\ndaemon off;\npid " << folder
         << "/nginx.pid;\nerror_log " << folder << "/error.log;\nworker_rlimit_nofile " << limit
         << ";\nevents { worker_connections " << limit - 16 << "; }\nhttp {\n  access_log off;\n"
         << "  client_body_temp_path " << folder << "/body;\n  proxy_temp_path " << folder << "/proxy;\n"
         << "  fastcgi_temp_path " << folder << "/fastcgi;\n  uwsgi_temp_path " << folder << "/uwsgi;\n"
         << "  scgi_temp_path " << folder << "/scgi;\n  server {\n    listen 127.0.0.1:" << port
         << " backlog=4096;\n    root " << folder << "/www;\n  }\n}\n";
    conf.close();
    child = start({program, "-p", folder, "-e", folder + "/error.log", "-c", folder + "/nginx.conf"}, limit);
    const Clock::time_point begun = Clock::now();
    while (probe(port, "/login.html", 1.0) < 0)
      if (seconds_since(begun) > 10) throw std::runtime_error("nginx does not answer (see " + folder + "/error.log)");
  }
  // The worker process (the master's child).
  pid_t worker() const {
    std::ifstream children("/proc/" + std::to_string(child.pid) + "/task/" + std::to_string(child.pid) + "/children");
    pid_t pid = child.pid;
    children >> pid;
    return pid;
  }
  ~Nginx() {
    child.finish(SIGQUIT);
    std::error_code error;
    fs::remove_all(folder, error);
  }
};

std::string cpu_text(const Figures& f) {
  std::ostringstream text;
  double all = 0;
  for (const auto& [name, s] : f.cpu) all += s;
  text.precision(1);
  text << std::fixed << all << " s";
  int shown = 0;
  for (const auto& [name, s] : f.cpu)
    if (shown++ < 3) text << ", " << name << " " << s;
  return text.str();
}

void print(unsigned limit, const char* who, const Figures& f, double seconds) {
  std::printf("%6u  %-7s %4d/%-4d %5.1f%% %6.2f %8ld %6d %9.0f %7ld  %s\n", limit, who, f.answered, f.probes,
              f.probes ? 100.0 * f.answered / f.probes : 0.0, f.worst, f.peak_descriptors, f.peak_queue,
              static_cast<double>(f.made) / seconds, f.bursts, cpu_text(f).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  static const char kUsageText[] =
      "usage: web_burst_bench [--smoke] [--seconds S] [--burst N] [--limits L,L,...] [--burster-uid U] "
      "[--connect-only]\n";
  if (const std::optional<int> end = platform::answer_usage(
          argc, argv, "web_burst_bench", kUsageText,
          {"--smoke", "--seconds", "--burst", "--limits", "--burster-uid", "--connect-only", "--serve", "--burst-at"}))
    return *end;
  ::signal(SIGPIPE, SIG_IGN);
  if (argc == 3 && std::strcmp(argv[1], "--serve") == 0) return serve(static_cast<unsigned>(std::atoi(argv[2])));
  if (argc == 6 && std::strcmp(argv[1], "--burst-at") == 0)
    return burst_at(static_cast<unsigned>(std::atoi(argv[2])), static_cast<unsigned>(std::atoi(argv[3])), std::atof(argv[4]),
                    std::strcmp(argv[5], "send") == 0);
  bool smoke = false;
  double seconds = 30;
  unsigned burst = 3000;
  int burster_uid = -1;
  const char* mode = "send";  // the bursters' connections each send a request (--connect-only: none)
  std::vector<unsigned> limits = {1024, 4096, 20000};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      smoke = true;
    } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--burst") == 0 && i + 1 < argc) {
      burst = static_cast<unsigned>(std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--connect-only") == 0) {
      mode = "connect";
    } else if (std::strcmp(argv[i], "--burster-uid") == 0 && i + 1 < argc) {
      burster_uid = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--limits") == 0 && i + 1 < argc) {
      limits.clear();
      std::istringstream list(argv[++i]);
      for (std::string item; std::getline(list, item, ',');) limits.push_back(static_cast<unsigned>(std::atoi(item.c_str())));
    } else {
      std::fputs(kUsageText, stderr);
      return 2;
    }
  }
  if (smoke) {
    seconds = 2;
    limits = {1024};
  }
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string nginx = program_path("nginx");
  bool within = true;
  try {
    std::printf(
        "one program looping bursts of %u connections (%s) for %.0f s, a probe of the login page every 0.5 s "
        "(2 s allowed)%s\n",
        burst, std::strcmp(mode, "send") == 0 ? "each sending a request" : "connect only", seconds,
        nginx.empty() ? "; nginx not found, its column left out" : "");
    std::printf("%6s  %-7s %9s %6s %6s %8s %6s %9s %7s  %s\n", "limit", "server", "answered", "", "worst", "peak fds",
                "queue", "conn/s", "bursts", "CPU (whole, busiest threads)");
    for (unsigned limit : limits) {
      Child server = start({self, "--serve", std::to_string(limit)}, 0);
      const unsigned port = static_cast<unsigned>(std::atoi(server.read_line().c_str()));
      if (port == 0) throw std::runtime_error("the server did not start at " + std::to_string(limit) + " descriptors");
      // The login page's bytes, for nginx to serve alike.
      std::string page;
      {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(static_cast<uint16_t>(port));
        peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const std::string text = "GET /login.html HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                 "\r\nConnection: close\r\n\r\n";
        std::string answer;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0 &&
            ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size())) {
          char buffer[16384];
          for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
        }
        ::close(fd);
        const size_t head = answer.find("\r\n\r\n");
        if (answer.rfind("HTTP/1.1 200", 0) != 0 || head == std::string::npos)
          throw std::runtime_error("the login page is not served");
        page = answer.substr(head + 4);
      }
      const Figures ours = run(self, server.pid, port, "/login.html", burst, seconds, burster_uid, mode);
      server.finish();
      print(limit, "ours", ours, seconds);
      if (!smoke && ours.answered < ours.probes * 0.95) within = false;
      if (!nginx.empty()) {
        Nginx other(nginx, page, limit);
        const Figures theirs = run(self, other.worker(), other.port, "/login.html", burst, seconds, burster_uid, mode);
        print(limit, "nginx", theirs, seconds);
      }
      std::fflush(stdout);
    }
    // The pipelined forms, at the second limit given (the first when one).
    const unsigned limit = limits.size() > 1 ? limits[1] : limits.front();
    std::printf(
        "\npipelined forms at %u descriptors: a script writing 5 login forms in one write and ending its side "
        "every 0.25 s for %.0f s (5 s allowed), beside programs looping bursts of %u\n",
        limit, seconds, burst);
    std::printf("%8s  %-7s %15s %7s %13s %7s\n", "loopers", "server", "forms answered", "share", "scripts reset", "share");
    for (int loopers : {1, 4}) {
      std::string page;
      Forms ours;
      {
        Child server = start({self, "--serve", std::to_string(limit)}, 0);
        const unsigned port = static_cast<unsigned>(std::atoi(server.read_line().c_str()));
        if (port == 0) throw std::runtime_error("the server did not start at " + std::to_string(limit) + " descriptors");
        ours = run_forms(self, port, burst, seconds, loopers, burster_uid, mode);
        server.finish();
      }
      const auto print_forms = [&](const char* who, const Forms& f) {
        std::printf("%8d  %-7s %7d/%-7d %6.1f%% %6d/%-6d %6.1f%%\n", loopers, who, f.answered, f.sent,
                    f.sent ? 100.0 * f.answered / f.sent : 0.0, f.reset, f.scripts,
                    f.scripts ? 100.0 * f.reset / f.scripts : 0.0);
      };
      print_forms("ours", ours);
      // A script whose forms were all sent is never reset by the room, and on a busy machine a
      // few slow scripts may pass their 5 s (as the probes may): a red bench is a server that
      // turns scripts away.
      if (!smoke && (ours.reset > 0 || ours.answered * 100 < ours.sent * 95)) within = false;
      if (!nginx.empty()) {
        Nginx other(nginx, "<html></html>\n", limit);
        print_forms("nginx", run_forms(self, other.port, burst, seconds, loopers, burster_uid, mode));
      }
      std::fflush(stdout);
      if (smoke) break;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "web_burst_bench: %s\n", e.what());
    return 1;
  }
  if (!within) {
    std::printf(
        "fewer than 95%% of the probes were answered at some limit, or a script's connection was reset, or fewer than "
        "95%% of the pipelined forms were answered\n");
    return 1;
  }
  return 0;
}
