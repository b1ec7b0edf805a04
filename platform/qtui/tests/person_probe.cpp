// Calls the start-up's choice of registrations and prints the data and module folders it left in
// the environment, one "NAME=value" line each ("NAME unset" when it left none). The person tests
// run a copy of it placed in a build tree of their own.
#include <cstdio>
#include <cstdlib>

#include "platform/usage.h"
#include "qtui/person.h"

int main(int argc, char** argv) {
  static const char kUsageText[] = "usage: person_probe (prints the registrations the start-up chose)\n";
  if (const std::optional<int> end = platform::answer_usage(argc, argv, "person_probe", kUsageText)) return *end;
  platform::qtui::use_the_users_registrations();
  for (const char* name : {"OSTIVA_DATA_DIR", "OSTIVA_MODULE_DIR"}) {
    const char* value = std::getenv(name);
    if (value) {
      std::printf("%s=%s\n", name, value);
    } else {
      std::printf("%s unset\n", name);
    }
  }
  return 0;
}
