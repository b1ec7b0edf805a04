// Opens the configuration database named on its command line, writes "o" (or "x" when the open
// failed) to its output and keeps the database until a byte or the end comes on its input.
#include <unistd.h>
#include <cstdio>
#include <cstring>

#include "dbv/recaccess.h"
#include "platform/usage.h"

int main(int argc, char** argv) {
  // --help and -h print the usage; an option it does not take is refused before anything is made.
  static const char kUsageText[] = "usage: zuzo15_db_holder <database folder>\n  holds the database open until its input ends (for the web configurator's tests)\n";
  if (const std::optional<int> end = platform::answer_usage(argc, argv, "zuzo15_db_holder", kUsageText))
    return *end;
  if (argc != 2) return 2;
  const bool opened = dbv__win32_recstore_open(argv[1]) == 0;
  char byte = opened ? 'o' : 'x';
  if (::write(1, &byte, 1) != 1) return 1;
  (void)!::read(0, &byte, 1);
  if (opened) dbv__win32_recstore_close();
  return opened ? 0 : 1;
}
