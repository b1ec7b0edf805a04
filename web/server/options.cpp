#include "web/options.h"

#include <cctype>
#include <cstdlib>

namespace web {

bool parse_command_line(const std::vector<std::string>& args, Options* options, std::string* message) {
  auto fail = [&](const char* text) {
    *message = std::string("bad command line: ") + text;
    return false;
  };
  for (const std::string& arg : args) {
    if (arg.empty() || arg[0] != '/') return fail("file arguments not supported");
    size_t end = 1;
    while (end < arg.size() && std::isalpha(static_cast<unsigned char>(arg[end]))) ++end;
    std::string name = arg.substr(1, end - 1);
    if (name.empty() || name.size() >= 32) return fail("option name to long");
    std::string value;
    if (end < arg.size()) {
      if (arg[end] != ':') return fail("file arguments not supported");
      value = arg.substr(end + 1);
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    }
    if (value.size() >= 260) return fail("value to long");
    if (value.empty()) return fail("unknown option");
    if (name == "dbpath") {
      options->dbpath = value.back() == '/' ? value : value + "/";
    } else if (name == "port") {
      char* rest = nullptr;
      unsigned long port = std::strtoul(value.c_str(), &rest, 10);
      if (!std::isdigit(static_cast<unsigned char>(value[0])) || *rest || port > 65535) return fail("bad port");
      options->port = static_cast<unsigned>(port);
    } else if (name == "reserved" || name == "parent") {
      char* rest = nullptr;
      unsigned long fd = std::strtoul(value.c_str(), &rest, 10);
      if (!std::isdigit(static_cast<unsigned char>(value[0])) || *rest || fd < 3 || fd > 65535)
        return fail("bad descriptor");
      (name == "reserved" ? options->reserved_fd : options->parent_fd) = static_cast<int>(fd);
    } else if (name == "nowin") {
      // no window on this system
    } else if (name == "webroot") {
      options->webroot = value;
    } else if (name == "closeevent") {
      options->closeevent = value;
    } else if (name == "bind") {
      options->bind = value;
    } else if (name == "bootstrap") {
      options->bootstrap = value;
    } else {
      return fail("unknown option");
    }
  }
  if (options->dbpath.empty()) return fail("/dbpath: is required");
  return true;
}

}  // namespace web
