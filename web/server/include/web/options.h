// The command line of zuzo15. Every argument is one option: "/" and a case-sensitive name of 1
// to 31 letters, optionally ":" and a value of at most 259 characters (surrounding double quotes
// are removed).
//   /dbpath:<folder>     configuration database folder (required; "/" is appended)
//   /port:<n>            first port to try (0: chosen by the system)
//   /webroot:<folder>    web root (default: the program's ../share/web)
//   /closeevent:<fifo>   a byte written to this FIFO stops the program
//   /nowin:<n>           accepted and ignored
//   /bind:<address>      listening address (default 127.0.0.1)
//   /bootstrap:<login>   creates the first administrator when there is none, then ends
//   /reserved:<fd>       an inherited socket bound to /port: that holds the port for this program:
//                        closed just before the program listens there, on that port only
//   /parent:<fd>         an inherited stream socket to the program that started this one: once
//                        listening the program writes "port <n>\n" there (a failed start
//                        "error <message>\n"), and it ends when the other end is closed (its
//                        starter ended, however it ended)
#pragma once

#include <string>
#include <vector>

namespace web {

struct Options {
  std::string dbpath;
  unsigned port = 8000;
  std::string webroot;
  std::string closeevent;
  std::string bind = "127.0.0.1";
  std::string bootstrap;
  int reserved_fd = -1;
  int parent_fd = -1;
};

// Parses the arguments (without the program name). On failure returns false with the message:
// "bad command line: file arguments not supported", "... option name to long", "... value to
// long", "... unknown option", "... bad port", "... bad descriptor" or "... /dbpath: is required".
bool parse_command_line(const std::vector<std::string>& args, Options* options, std::string* message);

}  // namespace web
