// private_dir: the programs' own preparation of a data folder, for the scripts that write into one
// before the programs start (scripts/run desktop, scripts/run simulator):
//
//   private_dir <folder>
//
// makes the folder the user's alone (0700) as the programs do, or refuses it in words naming the
// folder on the way that is not the user's (status 2), before anything is made.
#include <cstdio>
#include <cstring>

#include "platform/private_files.h"

namespace {

const char kUsage[] =
    "usage: private_dir <folder>\n"
    "  makes <folder> (and what is missing above it) the user's alone, 0700, or says why not\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 2 || (argv[1][0] == '-' && argv[1][1] != '\0')) {
    if (argc == 2) std::fprintf(stderr, "private_dir: unknown option %s\n", argv[1]);
    std::fputs(kUsage, stderr);
    return 2;
  }
  const platform::PrivateDirStatus status = platform::make_private_dir(argv[1]);
  if (!status.ok()) {
    std::fprintf(stderr, "%s\n", status.message.c_str());
    return 2;
  }
  return 0;
}
