// The telephone-book import of a technician's book into an offline system of release 6.2: the
// wizard's import job (one session, each entry its own call, the writes kept by a commit a
// second) adding 12,000 entries to a new database, on the disk the working folder is on, with
// the engine's journal and sync modes. Beside it the same job without write groups (one durable
// commit per entry) on a few hundred entries, for the cost per entry of each.
//
//   book_import_bench [--smoke] [--entries N] [--dir DIR]
//     --smoke: 300 entries; --dir: the parent of the working folder (default: TMPDIR or /tmp)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "book_import.h"
#include "platform/com/runtime.h"
#include "platform/paths.h"
#include "platform/registry/test_support.h"
#include "telvo_classes.h"
#include "platform/usage.h"

namespace {

using namespace telvo;
using Clock = std::chrono::steady_clock;

template <size_t N>
void put(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

std::vector<vs_tbeinfo_t> book(int n, int first) {
  std::vector<vs_tbeinfo_t> out;
  for (int i = first; i < first + n; ++i) {
    vs_tbeinfo_t e{};
    e.tbemask = 0x000E;
    e.tbetype = VS_TBETYPE_OTHER;
    char name[24];
    std::snprintf(name, sizeof name, "Kunde %05d", i);
    put(e.tbename.tbename, name);
    put(e.tbedialnr.tbedialnr, "0" + std::to_string(7000000 + i));
    out.push_back(e);
  }
  return out;
}

// A new offline database in `parent` behind the 6.2 offline class, its session open.
struct Offline {
  std::string dir;
  ComPtr<ITelvo15> telvo;
  explicit Offline(const std::string& parent) {
    dir = parent + "/book-import-bench-" + std::to_string(::getpid());
    if (CTelvoOffline::create_instance(nullptr, ITelvo15::iid, telvo.put_void(), 15u) != S_OK)
      throw std::runtime_error("no offline object");
    ComPtr<ITelvoInit> init;
    telvo->QueryInterface(ITelvoInit::iid, init.put_void());
    const std::u16string path = platform::com::utf8_to_utf16(dir);
    if (!init || init->SetDatabasePath(path.c_str()) != S_OK) throw std::runtime_error("no database path");
    TELVOSESSION2 s{};
    s.uTelvoVersion = 15;
    s.uCountry = 49;
    s.uLanguage = 1;
    std::memcpy(s.szBaseNum, "10", 2);
    s.uSystemType = 1;
    if (telvo->OpenSession2(&s) != S_OK) throw std::runtime_error("OpenSession2 failed");
  }
  ~Offline() {
    telvo->CloseSession();
    telvo = nullptr;
    platform::remove_tree(dir);
  }
};

// Seconds the job takes for `entries`; its log's summary is checked.
double run(Offline& o, std::vector<vs_tbeinfo_t> entries, bool groups) {
  const size_t n = entries.size();
  ComPtr<ITelvoWriteGroup> group;
  if (groups) o.telvo->QueryInterface(ITelvoWriteGroup::iid, group.put_void());
  frvdirectory::BookImport job(o.telvo.get(), group.get(), std::move(entries),
                               [](HRESULT hr) { return "0x" + std::to_string(static_cast<unsigned>(hr)); });
  const auto start = Clock::now();
  while (!job.Step(Clock::now() + std::chrono::milliseconds(20))) {
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (job.added() != n) throw std::runtime_error("added " + std::to_string(job.added()) + " of " + std::to_string(n));
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and -h print the usage; an option it does not take is refused before anything is made.
  static const char kUsageText[] = "usage: book_import_bench [--smoke] [--entries N] [--dir DIR]\n  times the telephone book's import\n";
  if (const std::optional<int> end = platform::answer_usage(argc, argv, "book_import_bench", kUsageText, {"--smoke", "--entries", "--dir"}))
    return *end;
  int entries = 12000;
  bool smoke = false;
  std::string parent = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--smoke")
      smoke = true;
    else if (a == "--entries" && i + 1 < argc)
      entries = std::atoi(argv[++i]);
    else if (a == "--dir" && i + 1 < argc)
      parent = argv[++i];
    else {
      std::fprintf(stderr, "usage: book_import_bench [--smoke] [--entries N] [--dir DIR]\n");
      return 2;
    }
  }
  if (smoke) entries = 300;
  const int single = smoke ? 30 : 300;
  try {
    platform::registry::testing::use_memory_store();
    Offline o(parent);
    const double grouped = run(o, book(entries, 0), true);
    const double alone = run(o, book(single, entries), false);
    std::printf("import of %d entries, a commit a second: %.2f s (%.3f ms an entry)\n", entries, grouped,
                1000 * grouped / entries);
    std::printf("import of %d entries, a commit an entry: %.2f s (%.3f ms an entry)\n", single, alone,
                1000 * alone / single);
    std::printf("working folder below %s\n", parent.c_str());
    if (!smoke && grouped > 10) {
      std::printf("slower than 10 s\n");
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "book_import_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
