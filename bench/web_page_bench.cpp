// Where users of the web configurator wait, in one process: five pages (the portal, the user
// list, the terminal overview, the phone book and the ACD groups) requested over a socket as the
// administrator, each against a static file of the same server (the floor of one request), and
// the database's open and close that every page request adds (the floor of a request that calls
// a routine). The ratios are printed at the end, of the real time and of the process's CPU time
// per request (all threads: the client's, the server's and the request's).
//
//   web_page_bench [--smoke] [--trace-one <path>] [benchmark options]
//     --smoke      a quick check that it still runs
//     --trace-one  requests <path> once between two marker lines on stderr ("-- begin" and
//                  "-- end"), for counting what one request does under strace, and ends
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench_args.h"
#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "http_client.h"
#include "system_telephone.h"
#include "kfgr/helpers.h"
#include "kfgr/kfgr_vs.h"
#include "kfgr/web_later.h"
#include "web/bootstrap.h"
#include "web/program.h"

namespace {

namespace fs = std::filesystem;

bool g_smoke = false;

// The program on a new database with its administrator, served from a thread of its own.
struct Served {
  std::string root;
  web::Options options;
  httpkit::Scheduler scheduler;
  std::unique_ptr<web::Program> program;
  std::thread thread;
  int stop[2] = {-1, -1};
  unsigned port = 0;
  std::string cookie;
  uint32_t admin = 0, terminal = 0;

  Served() {
    std::string tmpl = (fs::temp_directory_path() / "web-page-bench.XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("no temporary folder");
    root = tmpl;
    options.dbpath = root + "/db/";
    options.webroot = root + "/web";
    fs::create_directories(root + "/web/css");
    // A style sheet of the size of the pages' own.
    std::ofstream(root + "/web/css/bench.css") << std::string(4096, ' ') << "body { margin: 0 }\n";
    program = std::make_unique<web::Program>(options, scheduler, web::ProgramSeams{});
    std::string password, message;
    if (web::bootstrap_administrator(program->database(), "admin", "S3cret-pw", &password, &message) !=
        web::BootstrapResult::kCreated)
      throw std::runtime_error("no administrator: " + message);
    if (!program->database().open()) throw std::runtime_error("the database cannot be opened");
    char login[8] = {'a', 'd', 'm', 'i', 'n'};
    admin = kfgr__vs_uid_get(login).value;
    terminal = place_terminal();
    {
      // The administrator's number is the telephone's: the overview shows his own terminal.
      kfgr_web_userinfo_t u = kfgr__vs_userinfo3_get(admin).value;
      std::memcpy(u.rnr, "202", 3);
      std::memset(u.pwcrypted, 0, sizeof u.pwcrypted);  // unchanged
      if (!kfgr__vs_userinfo3_set2(admin, u).ok) throw std::runtime_error("the administrator's number");
    }
    auto user = kfgr__vs_userinfo3_get(admin);
    program->database().end_request();
    if (!user.ok) throw std::runtime_error("no administrator record");
    web::Session& s = program->sessions().create(admin, 2, "admin", "127.0.0.1", "/");
    s.gid = user.value.gid;
    s.digest = std::string(user.value.pwcrypted, strnlen(user.value.pwcrypted, 32));
    cookie = "Cookie: zuzo_sid=" + s.token + "\r\n";

    httpkit::ServerSettings settings;
    settings.port = 0;
    const int bound = program->open(settings, &message);
    if (bound <= 0) throw std::runtime_error("cannot serve: " + message);
    port = static_cast<unsigned>(bound);
    if (::pipe(stop) != 0) throw std::runtime_error("no pipe");
    thread = std::thread([this] { program->server().run({stop[0]}); });
  }
  ~Served() {
    if (thread.joinable()) {
      if (::write(stop[1], "x", 1) != 1) std::perror("web_page_bench: stop");
      thread.join();
    }
    ::close(stop[0]);
    ::close(stop[1]);
    program.reset();
    fs::remove_all(root);
  }

  // A system telephone with the number 202 on a digital module, for the terminal overview.
  static uint32_t place_terminal() {
    const char* error = nullptr;
    uint32_t egid = place_system_telephone(&error);
    if (!egid) throw std::runtime_error(std::string("the telephone cannot be placed: ") + error);
    return egid;
  }

  httptest::Response get(const std::string& target) { return httptest::request(port, "GET", target, cookie); }
};

Served& served() {
  static Served s;
  return s;
}

template <class F>
void guarded(benchmark::State& state, F body) {
  try {
    body();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

double process_cpu_seconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The CPU time of the whole process (client, server and the request's thread) per request, in
// milliseconds: the work a request costs, which a busy machine does not stretch as it stretches
// the real time.
void count_process_cpu(benchmark::State& state, double start) {
  state.counters["process_cpu_ms"] =
      benchmark::Counter((process_cpu_seconds() - start) * 1e3, benchmark::Counter::kAvgIterations);
}

void page(benchmark::State& state, const std::string& target) {
  guarded(state, [&] {
    Served& s = served();
    const double start = process_cpu_seconds();
    for (auto _ : state) {
      auto r = s.get(target);
      if (r.status != 200) throw std::runtime_error(target + " answered " + std::to_string(r.status));
      benchmark::DoNotOptimize(r.body.data());
    }
    count_process_cpu(state, start);
  });
}

std::string phone_book() { return "/um/users/tbview.html?userid=" + std::to_string(served().admin); }

void BM_Portal(benchmark::State& state) { page(state, "/summary.html"); }
void BM_UserList(benchmark::State& state) { page(state, "/um/users/view.html"); }
void BM_TerminalOverview(benchmark::State& state) {
  page(state, "/um/users/egview.html?userid=" + std::to_string(served().admin) +
                  "&egid=" + std::to_string(served().terminal));
}
void BM_PhoneBook(benchmark::State& state) { page(state, phone_book()); }
void BM_AcdGroups(benchmark::State& state) { page(state, "/acd/groups/view.html"); }
void BM_StaticFile(benchmark::State& state) { page(state, "/css/bench.css"); }

// The open and close of the database that a page request adds to the static file's work.
void BM_DatabaseOpenClose(benchmark::State& state) {
  guarded(state, [&] {
    web::RequestDatabase& db = served().program->database();
    const double start = process_cpu_seconds();
    for (auto _ : state) {
      if (!db.open()) throw std::runtime_error("the database cannot be opened");
      db.end_request();
    }
    count_process_cpu(state, start);
  });
}

BENCHMARK(BM_Portal)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UserList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TerminalOverview)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PhoneBook)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AcdGroups)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StaticFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DatabaseOpenClose)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints each page's ratio to the static file, and to the static file with the database's open
// and close, after the usual report.
class RatioReporter : public TimesReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    TimesReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type == Run::RT_Aggregate && !median) continue;
      auto c = r.counters.find("process_cpu_ms");
      if (c == r.counters.end()) continue;
      const std::string name = r.run_name.function_name;
      if (!median && cpu_medians_.count(name)) continue;
      if (median) cpu_medians_.insert(name);
      cpu_[name] = c->second.value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    print("real time", times_, 1e3);
    print("process CPU time", cpu_, 1.0);
  }

 private:
  static void print(const char* what, const std::map<std::string, double>& figures, double to_ms) {
    auto file = figures.find("BM_StaticFile"), db = figures.find("BM_DatabaseOpenClose");
    if (file == figures.end() || file->second <= 0) return;
    const double with_db = file->second + (db == figures.end() ? 0 : db->second);
    std::printf("\n%s: ratio to the static file (%.3f ms) and to it with the database open and close (%.3f ms):\n",
                what, file->second * to_ms, with_db * to_ms);
    for (const char* name : {"BM_Portal", "BM_UserList", "BM_TerminalOverview", "BM_PhoneBook", "BM_AcdGroups"}) {
      auto it = figures.find(name);
      if (it == figures.end()) continue;
      std::printf("  %-18s %8.3f ms  ratio %6.2f  with the database %5.2f\n", name + 3, it->second * to_ms,
                  it->second / file->second, it->second / with_db);
    }
  }
  std::map<std::string, double> cpu_;
  std::set<std::string> cpu_medians_;
};

int trace_one(const std::string& target) {
  Served& s = served();
  // The first request of the process starts the routines and backs up what the set-up wrote;
  // the second finds nothing to do at the start, which the requests after it repeat.
  s.get(target);
  s.get(target);
  std::fprintf(stderr, "-- begin\n");
  int status = s.get(target).status;
  std::fprintf(stderr, "-- end\n");
  std::printf("%s: %d\n", target.c_str(), status);
  return status == 200 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--trace-one") == 0) {
      std::string target = argv[i + 1];
      if (target == "phonebook") target = phone_book();
      return trace_one(target);
    }
  if (!bench_initialize(&argc, argv, &g_smoke)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
