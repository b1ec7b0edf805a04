// The usage of every libFuzzer program (--help, -h) and the refusal of an option libFuzzer would
// pass over (it takes -name=value flags and ignores those with two dashes, fuzzing on).
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const char* name = std::strrchr((*argv)[0], '/') ? std::strrchr((*argv)[0], '/') + 1 : (*argv)[0];
  for (int i = 1; i < *argc; ++i) {
    const char* arg = (*argv)[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      std::printf(
          "usage: %s [-<libFuzzer flag>=<value>...] [<corpus folder or input>...]\n"
          "  fuzzes the target from the corpus; -help=1 lists libFuzzer's flags\n",
          name);
      std::exit(0);
    }
    if (std::strncmp(arg, "--", 2) == 0) {
      std::fprintf(stderr, "%s: unknown option %s (--help says how it is used)\n", name, arg);
      std::exit(2);
    }
  }
  return 0;
}
