// The main of every test program: Google Test's, with the usage a person asks for (--help, -h)
// and a refusal of an option it does not know (which Google Test would pass over, running every
// test).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const char* name = std::strrchr(argv[0], '/') ? std::strrchr(argv[0], '/') + 1 : argv[0];
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      std::printf(
          "usage: %s [--gtest_filter=<pattern>] [<Google Test option>...]\n"
          "  runs this program's tests (--gtest_list_tests lists them); Google Test's options:\n\n",
          name);
      std::fflush(stdout);
      char help[] = "--help";
      char* args[] = {argv[0], help, nullptr};
      int count = 2;
      testing::InitGoogleTest(&count, args);
      return 0;
    }
    if (arg[0] == '-' && std::strncmp(arg, "--gtest_", 8) != 0) {
      std::fprintf(stderr, "%s: unknown option %s (--help lists the options)\n", name, arg);
      return 2;
    }
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
