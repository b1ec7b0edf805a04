// dbimp: fills a database's empty files in the current directory from the text files its
// import description names (all or nothing).
//
//   dbimp <database>.imp
//
// Exit status 0 done, 1 the import failed (nothing stored), 2 wrong usage.
#include <cstdio>
#include <cstring>
#include <string>

#include "text_transfer.h"

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf(
        "usage: dbimp import-description.imp\n"
        "  fills the database's empty files in the current directory from its text files\n");
    return 0;
  }
  if (argc == 2 && argv[1][0] == '-') {
    std::fprintf(stderr, "dbimp: unknown option %s\nusage: dbimp import-description.imp\n", argv[1]);
    return 2;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: dbimp import-description.imp\n");
    return 2;
  }
  std::string error;
  if (!netdb::text::import_database(".", argv[1], &error)) {
    std::fprintf(stderr, "dbimp: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
