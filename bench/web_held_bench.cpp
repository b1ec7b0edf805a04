// One client's answers a second while the web configurator holds many idle kept-alive
// connections, in one process: the login page (answered on a polling thread) and a static file,
// each on one kept-alive connection, with 0, 1,000, 2,000 and 4,000 other connections held open
// and idle (each has had one answer). Each level is measured several times, the levels
// interleaved, and each round's figure is compared with that round's with none held (paired, so
// that a machine's changing load falls on both); by the median of those rounds' ratios, with
// 2,000 held each must keep within 1.2x of none (the status is 1 otherwise): one slow round does
// not decide. The process's CPU time per answer (client and
// server) is printed beside. Then 50 kept-alive clients at once ask the same two targets of the
// program and of the HTTP library alone serving the same bytes (library_alone.h), the two in turn
// each round; the medians of their answers a second, of the serving threads' CPU time per answer and
// the program's ratios are printed.
//
//   web_held_bench [--smoke] [--many-only] [--serve] [--seconds S] [--rounds N]
//     --smoke    a quick check that it still runs (100 held, short rounds, no bound)
//     --many-only  only the many clients beside the library alone
//     --serve    serves the program and the library alone (the same bytes) and prints their
//                ports ("program P", "library P"), until its standard input ends: for timing
//                them with a load generator of one's own (ab -k -c 50), each on cores of its own;
//                each line it reads prints "cpu PU PS LU LS", the program's and the library's
//                serving threads' user and system CPU time so far in microseconds; beside
//                the two targets it serves a static file of 454 KB, /css/large.css
//     --seconds  the length of one measurement (default 0.5)
//     --rounds   measurements of each level (default 9)
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "http_client.h"
#include "library_alone.h"
#include "web_served.h"
#include "platform/usage.h"

namespace {

using Clock = std::chrono::steady_clock;

// The program on a new database, served from a thread of its own.
struct Served : WebServed {
  Served() : WebServed("web_held_bench") {
    httpkit::ServerSettings settings;
    settings.port = 0;
    settings.connection_timeout_s = 3600;  // the held connections stay for the whole run
    serve(settings);
  }
};

std::string get_text(unsigned port, const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
}

// A kept-alive connection that has had one answer of `target`.
int answered_connection(unsigned port, const std::string& target) {
  const int fd = httptest::connect_to(port);
  if (fd < 0) throw std::runtime_error("cannot connect");
  const std::string text = get_text(port, target);
  if (::send(fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size()) ||
      httptest::read_one(fd).status != 200) {
    ::close(fd);
    throw std::runtime_error("a held connection got no answer");
  }
  return fd;
}

struct Figure {
  double per_second;
  double cpu_us;  // per answer
};

// Answers a second of `target`, one after another on one kept-alive connection.
Figure measure(unsigned port, const std::string& target, double seconds) {
  const int fd = answered_connection(port, target);
  const std::string text = get_text(port, target);
  long answers = 0;
  const double cpu = process_cpu_seconds();
  const Clock::time_point start = Clock::now();
  const Clock::time_point until = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  Clock::time_point now;
  do {
    if (::send(fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size()) ||
        httptest::read_one(fd).status != 200)
      throw std::runtime_error(target + ": no answer");
    ++answers;
    now = Clock::now();
  } while (now < until);
  const double took = std::chrono::duration<double>(now - start).count();
  const double cpu_us = (process_cpu_seconds() - cpu) * 1e6 / static_cast<double>(answers);
  ::close(fd);
  return {static_cast<double>(answers) / took, cpu_us};
}

// Answers a second of `target` to `clients` kept-alive clients asking at once, each on a thread of
// its own, one request after another.
double many_at_once(unsigned port, const std::string& target, unsigned clients, double seconds) {
  std::vector<int> fds;
  for (unsigned i = 0; i < clients; ++i) fds.push_back(answered_connection(port, target));
  const std::string text = get_text(port, target);
  std::vector<long> answers(clients, 0);
  std::vector<std::thread> threads;
  const Clock::time_point start = Clock::now();
  const Clock::time_point until = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  for (unsigned i = 0; i < clients; ++i)
    threads.emplace_back([&, i] {
      while (Clock::now() < until) {
        if (::send(fds[i], text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size()) ||
            httptest::read_one(fds[i]).status != 200)
          return;
        ++answers[i];
      }
    });
  for (std::thread& t : threads) t.join();
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  long total = 0;
  for (unsigned i = 0; i < clients; ++i) {
    total += answers[i];
    ::close(fds[i]);
  }
  return static_cast<double>(total) / took;
}

// The CPU time so far of this process's threads whose names begin with `prefix`, in microseconds
// (the server's threads: the kit's "http-", the library alone's "MHD-").
double threads_cpu_us(const char* prefix) {
  double total = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (!std::getline(comm, name) || name.rfind(prefix, 0) != 0) continue;
    std::ifstream schedstat(task.path() / "schedstat");
    double on_cpu_ns = 0;
    if (schedstat >> on_cpu_ns) total += on_cpu_ns / 1e3;
  }
  return total;
}

// The user and system CPU time so far of this process's threads whose names begin with `prefix`,
// in microseconds (the kernel counts them in clock ticks).
struct CpuTime {
  double user_us = 0, system_us = 0;
};
CpuTime threads_cpu_split(const char* prefix) {
  CpuTime total;
  const double tick_us = 1e6 / static_cast<double>(::sysconf(_SC_CLK_TCK));
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (!std::getline(comm, name) || name.rfind(prefix, 0) != 0) continue;
    std::ifstream stat(task.path() / "stat");
    std::string text;
    std::getline(stat, text);
    // After the name in parentheses (which may hold blanks): fields 3 on; utime and stime are 14 and 15.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double user = 0, system = 0;
    for (int at = 3; at <= 15 && fields >> field; ++at) {
      if (at == 14) user = std::atof(field.c_str());
      if (at == 15) system = std::atof(field.c_str());
    }
    total.user_us += user * tick_us;
    total.system_us += system * tick_us;
  }
  return total;
}

// Answers a second, and the server's CPU time per answer in microseconds.
struct Many {
  double per_second;
  double server_us;
};

Many many_measured(unsigned port, const char* threads, const std::string& target, unsigned clients, double seconds) {
  const double before = threads_cpu_us(threads);
  Clock::time_point start = Clock::now();
  const double rate = many_at_once(port, target, clients, seconds);
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  const double answers = rate * took;
  return {rate, answers > 0 ? (threads_cpu_us(threads) - before) / answers : 0};
}

// What the program answers to `targets`, for the library alone to serve the same bytes with the
// same fields.
std::map<std::string, LibraryAlone::Answer> same_bytes(const Served& served, const std::vector<std::string>& targets) {
  std::map<std::string, LibraryAlone::Answer> same;
  for (const std::string& target : targets) {
    const int fd = answered_connection(served.port, target);
    const std::string text = get_text(served.port, target);
    if (::send(fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) throw std::runtime_error("no copy");
    const httptest::Response r = httptest::read_one(fd);
    ::close(fd);
    LibraryAlone::Answer& a = same[target];
    // The static file is sent from its file, as the program sends it; the page from memory.
    if (target.rfind("/css/", 0) == 0)
      a.file = served.root + "/web" + target;
    else
      a.body = r.body;
    for (const auto& [name, value] : r.headers)
      if (name != "content-length" && name != "date" && name != "connection" && name != "keep-alive")
        a.fields.emplace_back(name, value);
  }
  return same;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and -h print the usage; an option it does not take is refused before anything is made.
  static const char kUsageText[] = "usage: web_held_bench [--smoke] [--many-only] [--serve] [--seconds S] [--rounds N]\n  times the web configurator with held connections\n";
  if (const std::optional<int> end = platform::answer_usage(argc, argv, "web_held_bench", kUsageText, {"--smoke", "--many-only", "--serve", "--seconds", "--rounds"}))
    return *end;
  bool smoke = false, many_only = false, serve = false;
  double seconds = 0.5;
  int rounds = 9;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      smoke = true;
    } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--serve") == 0) {
      serve = true;
    } else if (std::strcmp(argv[i], "--many-only") == 0) {
      many_only = true;
    } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: web_held_bench [--smoke] [--many-only] [--serve] [--seconds S] [--rounds N]\n");
      return 2;
    }
  }
  const std::vector<unsigned> levels = smoke ? std::vector<unsigned>{0, 100} : std::vector<unsigned>{0, 1000, 2000, 4000};
  if (smoke) {
    seconds = 0.05;
    rounds = 1;
  }
  // Both ends of every connection are in this process.
  if (!httptest::raise_descriptor_limit(2 * levels.back() + 200)) {
    std::fprintf(stderr, "web_held_bench: cannot open %u descriptors\n", 2 * levels.back() + 200);
    return 2;
  }
  try {
    Served served;
    const std::vector<std::string> targets = {"/login.html", "/css/bench.css"};
    if (serve) {
      // For a load generator of one's own: both servers' ports, then served until the input ends.
      // Beside the two targets, a static file as large as the largest page (the phone book of
      // web_page_bench, 454 KB), "/css/large.css".
      std::ofstream(served.root + "/web/css/large.css") << std::string(454 * 1024 - 19, ' ') << "body { margin: 0 }\n";
      std::vector<std::string> served_targets = targets;
      served_targets.push_back("/css/large.css");
      LibraryAlone alone(same_bytes(served, served_targets));
      std::printf("program %u\nlibrary %u\n", served.port, alone.port());
      std::fflush(stdout);
      // Each line read prints the serving threads' CPU time so far, user and system, in
      // microseconds: the program's, then the library alone's (for the time an answer costs
      // them where the load generator, not the server, sets the pace).
      for (char c; ::read(0, &c, 1) > 0;) {
        if (c != '\n') continue;
        const CpuTime ours = threads_cpu_split("http-"), theirs = threads_cpu_split("MHD-");
        std::printf("cpu %.0f %.0f %.0f %.0f\n", ours.user_us, ours.system_us, theirs.user_us, theirs.system_us);
        std::fflush(stdout);
      }
      return 0;
    }
    std::map<std::pair<std::string, unsigned>, std::vector<double>> rate, cpu;
    std::vector<int> held;
    for (int round = 0; round < (many_only ? 0 : rounds); ++round) {
      // The levels in turn, up and then down, so that a machine's changing load falls on all.
      std::vector<unsigned> order = levels;
      if (round % 2) std::reverse(order.begin(), order.end());
      for (unsigned level : order) {
        while (held.size() < level) held.push_back(answered_connection(served.port, "/login.html"));
        while (held.size() > level) {
          ::close(held.back());
          held.pop_back();
        }
        for (const std::string& target : targets) {
          const Figure f = measure(served.port, target, seconds);
          rate[{target, level}].push_back(f.per_second);
          cpu[{target, level}].push_back(f.cpu_us);
        }
      }
    }
    for (int fd : held) ::close(fd);
    bool within = true;
    std::printf("%-16s %8s %14s %8s %16s\n", "page", "held", "answers/s", "ratio*", "CPU µs/answer");
    for (const std::string& target : targets) {
      if (many_only) break;
      const std::vector<double>& none = rate[{target, 0}];
      for (unsigned level : levels) {
        const std::vector<double>& at = rate[{target, level}];
        const double r = median(at);
        std::vector<double> ratios;
        for (size_t i = 0; i < at.size() && i < none.size(); ++i)
          if (at[i] > 0) ratios.push_back(none[i] / at[i]);
        const double slower = ratios.empty() ? 0 : median(ratios);
        std::printf("%-16s %8u %14.0f %8.2f %16.1f\n", target.c_str(), level, r, slower, median(cpu[{target, level}]));
        if (!smoke && level == 2000 && slower > 1.2) within = false;
      }
    }
    LibraryAlone alone(same_bytes(served, targets));
    const unsigned clients = smoke ? 4 : 50;
    std::map<std::string, std::vector<double>> ours, theirs, ours_cpu, theirs_cpu;
    for (int round = 0; round < rounds; ++round)
      for (const std::string& target : targets) {
        const Many a = many_measured(served.port, "http-", target, clients, seconds);
        const Many b = many_measured(alone.port(), "MHD-", target, clients, seconds);
        ours[target].push_back(a.per_second);
        theirs[target].push_back(b.per_second);
        ours_cpu[target].push_back(a.server_us);
        theirs_cpu[target].push_back(b.server_us);
      }
    std::printf(
        "\n%u kept-alive clients at once, answers a second and the serving threads' CPU time per answer "
        "(medians of %d rounds):\n",
        clients, rounds);
    std::printf("%-16s %14s %14s %8s %12s %12s %8s\n", "page", "program", "library alone", "ratio", "program µs",
                "library µs", "ratio");
    for (const std::string& target : targets) {
      const double a = median(ours[target]), b = median(theirs[target]);
      const double ca = median(ours_cpu[target]), cb = median(theirs_cpu[target]);
      std::printf("%-16s %14.0f %14.0f %8.2f %12.1f %12.1f %8.2f%s\n", target.c_str(), a, b, a > 0 ? b / a : 0, ca, cb,
                  cb > 0 ? ca / cb : 0, a > 0 && b / a > 1.1 ? "  (more than 1.1x as long an answer as the library alone)" : "");
    }
    if (!within) {
      std::printf("with 2,000 connections held an answer takes more than 1.2x as long as with none (median of the rounds' ratios)\n");
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "web_held_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
