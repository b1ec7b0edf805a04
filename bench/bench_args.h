// Command-line handling the benchmarks share.
#pragma once

#include <benchmark/benchmark.h>

#include <cstring>

// Takes "--smoke" (a quick run with small sizes) out of the arguments and hands the rest to the
// benchmark library; false when an argument is not understood.
inline bool bench_initialize(int* argc, char** argv, bool* smoke) {
  *smoke = false;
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
