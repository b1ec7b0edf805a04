// dbexp: writes a database's records as text files, one per record type, into the current
// directory, where the database's dictionary, import description and files lie.
//
//   dbexp -r -m -o <database>
//
// The options the engine passes are the format's fixed properties, accepted for its command
// line: -r records carry their addresses, -m records carry their set memberships, -o existing
// text files are overwritten. Exit status 0 done, 1 the export failed, 2 wrong usage.
#include <cstdio>
#include <cstring>
#include <string>

#include "text_transfer.h"

int main(int argc, char** argv) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf(
          "usage: dbexp [-r] [-m] [-o] database\n"
          "  writes the database's records as text files into the current directory\n");
      return 0;
    }
    if (std::strcmp(argv[i], "-r") != 0 && std::strcmp(argv[i], "-m") != 0 && std::strcmp(argv[i], "-o") != 0) {
      std::fprintf(stderr, "dbexp: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (i + 1 != argc) {
    std::fprintf(stderr, "usage: dbexp [-r] [-m] [-o] database\n");
    return 2;
  }
  std::string error;
  if (!netdb::text::export_database(".", argv[i], &error)) {
    std::fprintf(stderr, "dbexp: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
