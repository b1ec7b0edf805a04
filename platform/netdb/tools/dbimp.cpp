// dbimp: fills a database's empty files in the current directory from the text files its
// import description names (all or nothing).
//
//   dbimp <database>.imp
//
// Exit status 0 done, 1 the import failed (nothing stored), 2 wrong usage.
#include <cstdio>
#include <string>

#include "text_transfer.h"

int main(int argc, char** argv) {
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
