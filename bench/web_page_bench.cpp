// Where users of the web configurator wait, in one process: five pages (the portal, the user
// list, the terminal overview, a phone book of 1,000 entries and the ACD groups) requested as the
// administrator on one kept-alive connection, as a browser asks for them, each against a static
// file of the same server and of the same size as the page (the floor of one such request), and
// the database's open and close that every page request adds (the floor of a request that calls
// a routine). The ratios are printed at the end, of the real time and of the process's CPU time
// per request (all threads: the client's and the server's). The phone book's file is also asked of
// the HTTP library alone serving the same file with the same fields (library_alone.h,
// "PhoneBook_file_library"), and the program's ratio to it printed.
//
//   web_page_bench [--smoke] [--trace-one <path>] [benchmark options]
//     --smoke      a quick check that it still runs
//     --trace-one  requests <path> once between two marker lines on stderr ("-- begin" and
//                  "-- end"), for counting what one request does under strace, and ends
//                  ("phonebook": the phone book's page; "phonebook_file": the file of its size)
#include <benchmark/benchmark.h>
#include <sys/socket.h>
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

#include "bench_args.h"
#include "dbv/recaccess.h"
#include "dbx_schema.h"
#include "http_client.h"
#include "library_alone.h"
#include "system_telephone.h"
#include "kfgr/helpers.h"
#include "kfgr/kfgr_vs.h"
#include "kfgr/personal_book.h"
#include "kfgr/transaction.h"
#include "kfgr/web_later.h"
#include "web/bootstrap.h"
#include "web/program.h"
#include "web_served.h"

namespace {

namespace fs = std::filesystem;

bool g_smoke = false;

// The program on a new database with its administrator, served from a thread of its own.
struct Served : WebServed {
  std::string cookie;
  uint32_t admin = 0, terminal = 0;

  Served() : WebServed("web_page_bench") {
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
    fill_phone_book();
    auto user = kfgr__vs_userinfo3_get(admin);
    program->database().end_request();
    if (!user.ok) throw std::runtime_error("no administrator record");
    web::Session& s = program->sessions().create(admin, 2, "admin", "127.0.0.1", "/");
    s.gid = user.value.gid;
    s.digest = std::string(user.value.pwcrypted, strnlen(user.value.pwcrypted, 32));
    cookie = "Cookie: zuzo_sid=" + s.token + "\r\n";

    httpkit::ServerSettings settings;
    settings.port = 0;
    serve(settings);
  }

  // The administrator's phone book: 1,000 entries, within raised limits of his group and the
  // system, in one transaction.
  void fill_phone_book() {
    dbv_client_t* client = kfgr_g1__get_dbinf_ptr(2);
    uint16_t key = 1, limit = 2000;
    uint32_t gid = kfgr__vs_userinfo3_get(admin).value.gid;
    if (dbv001__14_set_max_pers_anzahl(&key, &limit, client) != 0 || dbv240__17_set_max_pers_tbuch(&gid, &limit, client) != 0)
      throw std::runtime_error("the phone-book limits cannot be raised");
    kfgr_transaction tx;
    for (int i = 0; i < 1000; ++i) {
      kfgr_perstbentry_t e = kfgr__vs_perstbentryinfo_default(admin).value;
      std::snprintf(e.firstname, sizeof e.firstname, "Name%04d", i);
      std::snprintf(e.secondname, sizeof e.secondname, "Given");
      std::snprintf(e.dest[0].text, sizeof e.dest[0].text, "0301%06d", i);
      std::snprintf(e.dest[1].text, sizeof e.dest[1].text, "0171%06d", i);
      e.dest[2].type = 1;
      if (!kfgr__vs_perstbentry_create(e).ok) throw std::runtime_error("a phone-book entry cannot be made");
    }
    if (tx.commit()) throw std::runtime_error("the phone book cannot be stored");
  }

  // A system telephone with the number 202 on a digital module, for the terminal overview.
  static uint32_t place_terminal() {
    const char* error = nullptr;
    uint32_t egid = place_system_telephone(&error);
    if (!egid) throw std::runtime_error(std::string("the telephone cannot be placed: ") + error);
    return egid;
  }

  // A request on the kept-alive connection (opened again when the server closed it).
  httptest::Response get(const std::string& target) {
    const std::string text = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" +
                             cookie + "\r\n";
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (connection < 0) connection = httptest::connect_to(port);
      if (connection < 0) break;
      if (::send(connection, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size())) {
        httptest::Response r = httptest::read_one(connection);
        if (r.status) return r;
      }
      ::close(connection);
      connection = -1;
    }
    return {};
  }
  // The path of a static file as large as the page at `target` (made on first use).
  std::string file_like(const std::string& name, const std::string& target) {
    const std::string path = "/css/" + name + ".css";
    if (!fs::exists(root + "/web" + path)) {
      const size_t size = get(target).body.size();
      std::ofstream(root + "/web" + path) << std::string(size > 20 ? size - 20 : 0, ' ') << "body { margin: 0 }\n";
    }
    return path;
  }
  int connection = -1;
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

// The pages, by name; each is measured beside a static file of its size ("<name>_file").
struct PageTarget {
  const char* name;
  std::string (*target)();
};
const PageTarget kPages[] = {
    {"Portal", [] { return std::string("/summary.html"); }},
    {"UserList", [] { return std::string("/um/users/view.html"); }},
    {"TerminalOverview",
     [] {
       return "/um/users/egview.html?userid=" + std::to_string(served().admin) +
              "&egid=" + std::to_string(served().terminal);
     }},
    {"PhoneBook", phone_book},
    {"AcdGroups", [] { return std::string("/acd/groups/view.html"); }},
};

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

BENCHMARK(BM_DatabaseOpenClose)->Unit(benchmark::kMillisecond)->UseRealTime();

// The library alone serving the phone book's file as the program sends it, asked on one kept-alive
// connection.
void library_file(benchmark::State& state) {
  guarded(state, [&] {
    Served& s = served();
    const std::string file = s.file_like("PhoneBook", phone_book());
    static std::unique_ptr<LibraryAlone> alone;
    if (!alone) {
      LibraryAlone::Answer same;
      same.file = s.root + "/web" + file;
      for (const auto& [name, value] : s.get(file).headers)
        if (name != "content-length" && name != "date" && name != "connection" && name != "keep-alive")
          same.fields.emplace_back(name, value);
      alone = std::make_unique<LibraryAlone>(std::map<std::string, LibraryAlone::Answer>{{file, same}});
    }
    const std::string text = "GET " + file + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(alone->port()) + "\r\n\r\n";
    const int fd = httptest::connect_to(alone->port());
    if (fd < 0) throw std::runtime_error("the library alone takes no connection");
    const double start = process_cpu_seconds();
    for (auto _ : state) {
      if (::send(fd, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) break;
      auto r = httptest::read_one(fd);
      if (r.status != 200) {
        ::close(fd);
        throw std::runtime_error("the library alone answered " + std::to_string(r.status));
      }
      benchmark::DoNotOptimize(r.body.data());
    }
    count_process_cpu(state, start);
    ::close(fd);
  });
}

void register_pages() {
  for (const PageTarget& p : kPages) {
    benchmark::RegisterBenchmark(p.name, [&p](benchmark::State& state) { page(state, p.target()); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((std::string(p.name) + "_file").c_str(), [&p](benchmark::State& state) {
      guarded(state, [&] {
        const std::string file = served().file_like(p.name, p.target());
        page(state, file);
      });
    })->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  benchmark::RegisterBenchmark("PhoneBook_file_library", library_file)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Prints each page's ratio to the static file of its size, and to that file with the database's
// open and close, after the usual report.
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
    auto db = figures.find("BM_DatabaseOpenClose");
    const double open_close = db == figures.end() ? 0 : db->second;
    std::printf("\n%s: each page, the static file of its size, their ratio, and the ratio to the file with the "
                "database's open and close (%.3f ms):\n",
                what, open_close * to_ms);
    for (const PageTarget& p : kPages) {
      auto page = figures.find(p.name), file = figures.find(std::string(p.name) + "_file");
      if (page == figures.end() || file == figures.end() || file->second <= 0) continue;
      std::printf("  %-18s %8.3f ms  file %8.3f ms  ratio %6.2f  with the database %5.2f\n", p.name,
                  page->second * to_ms, file->second * to_ms, page->second / file->second,
                  page->second / (file->second + open_close));
    }
    auto file = figures.find("PhoneBook_file"), alone = figures.find("PhoneBook_file_library");
    if (file != figures.end() && alone != figures.end() && alone->second > 0)
      std::printf("  the phone book's file %8.3f ms, from the library alone %8.3f ms: ratio %5.2f\n", file->second * to_ms,
                  alone->second * to_ms, file->second / alone->second);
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
      if (target == "phonebook_file") target = served().file_like("PhoneBook", phone_book());
      return trace_one(target);
    }
  if (!bench_initialize(&argc, argv, &g_smoke)) return 1;
  register_pages();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
