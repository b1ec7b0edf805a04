// Runs files or folders of inputs through a fuzz target once each, for builds without libFuzzer.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Checks the whole command line first, then loads each input into memory and passes it to the
// linked target in this same process. The target's return value is ignored: a broken check aborts,
// which ends the run at that input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  // The usage asked for, or an option: no input is read.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf("usage: %s <input file or folder>...\n  runs each input through the fuzz target once\n", argv[0]);
      return 0;
    }
    if (argv[i][0] == '-') {
      std::fprintf(stderr, "%s: unknown option %s (--help says how it is used)\n", argv[0], argv[i]);
      return 2;
    }
  }
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    std::vector<std::filesystem::path> files;
    // With the error code given, a missing path yields false instead of throwing, so it is taken
    // as a file and fails at the open below.
    std::error_code error;
    if (std::filesystem::is_directory(argv[i], error)) {
      // Not recursive: subfolders are skipped.
      for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
        if (entry.is_regular_file()) files.push_back(entry.path());
    } else {
      files.emplace_back(argv[i]);
    }
    for (const auto& file : files) {
      std::ifstream in(file, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return 1;
      }
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
      ++count;
    }
  }
  std::printf("%d inputs\n", count);
  // Running nothing counts as failure: an empty folder prints "0 inputs" and exits with 1.
  return count == 0;
}
