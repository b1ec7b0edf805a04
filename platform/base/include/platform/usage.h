// A program's first look at its command line, alike in every program: --help or -h prints its
// usage on standard output (status 0), and a word that starts with '-' and is none of the options
// it takes is refused on standard error, with the usage (status 2), before anything is made. The
// program reads its arguments itself afterwards.
#pragma once

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace platform {

// The status the program ends with (after --help, -h or an option it does not take), or nothing
// when it goes on. `takes` says whether a word starting with '-' is one of its options.
inline std::optional<int> answer_usage(int argc, char** argv, const char* program, const char* usage,
                                       const std::function<bool(std::string_view)>& takes) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--help" || word == "-h") {
      std::fputs(usage, stdout);
      return 0;
    }
    if (word.size() > 1 && word[0] == '-' && !(takes && takes(word))) {
      std::fprintf(stderr, "%s: unknown option %s\n%s", program, argv[i], usage);
      return 2;
    }
  }
  return std::nullopt;
}

// The same for a program whose options are the words `options`.
inline std::optional<int> answer_usage(int argc, char** argv, const char* program, const char* usage,
                                       std::initializer_list<std::string_view> options = {}) {
  return answer_usage(argc, argv, program, usage, [options](std::string_view word) {
    for (std::string_view o : options)
      if (o == word) return true;
    return false;
  });
}

}  // namespace platform
