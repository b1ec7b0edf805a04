// Command-line handling the benchmarks share.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

// Takes "--smoke" (a quick run with small sizes) out of the arguments and hands the rest to the
// benchmark library; false when an argument is not understood.
inline bool bench_initialize(int* argc, char** argv, bool* smoke) {
  *smoke = false;
  // --help and -h print the usage; an option neither this nor the library knows is refused.
  const char* name = std::strrchr(argv[0], '/') ? std::strrchr(argv[0], '/') + 1 : argv[0];
  for (int i = 1; i < *argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf(
          "usage: %s [--smoke] [--benchmark_<option>=<value>...]\n"
          "  runs the benchmarks (--smoke: a quick run with small sizes)\n",
          name);
      std::exit(0);
    }
    if (argv[i][0] == '-' && std::strcmp(argv[i], "--smoke") != 0 && std::strncmp(argv[i], "--benchmark_", 12) != 0 &&
        std::strncmp(argv[i], "--v=", 4) != 0) {
      std::fprintf(stderr, "%s: unknown option %s (--help says how it is used)\n", name, argv[i]);
      std::exit(2);
    }
  }
  for (int i = 1; i < *argc; ++i)
    if (std::strcmp(argv[i], "--smoke") == 0) {
      *smoke = true;
      for (int j = i; j + 1 < *argc; ++j) argv[j] = argv[j + 1];
      --*argc;
      break;
    }
  benchmark::Initialize(argc, argv);
  return !benchmark::ReportUnrecognizedArguments(*argc, argv);
}

// A console report that also keeps each benchmark's real time per iteration in seconds, by name
// without its arguments, for a summary printed at the end (Finalize of a derived reporter). With
// repetitions (--benchmark_repetitions, best with --benchmark_enable_random_interleaving on a busy
// machine) the median of the repetitions is kept.
class TimesReporter : public benchmark::ConsoleReporter {
 public:
  TimesReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type == Run::RT_Aggregate && !median) continue;
      std::string name = r.run_name.function_name;
      name = name.substr(0, name.find('/'));
      if (!median && medians_.count(name)) continue;
      if (median) medians_.insert(name);
      times_[name] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
    }
  }

 protected:
  std::map<std::string, double> times_;
  std::set<std::string> medians_;
};
