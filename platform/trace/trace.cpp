#include "platform/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/private_files.h"

namespace platform {
namespace {

struct State {
  std::mutex lock;
  std::vector<std::string> names;
  std::map<std::string, int> levels;  // channel name (or "*") -> highest level on
  std::string file;
  bool file_tightened = false;  // the file's mode checked since the settings were read
  bool loaded = false;
};

State& state() {
  static State s;
  return s;
}

void load_locked(State& s) {
  s.levels.clear();
  s.file.clear();
  s.file_tightened = false;
  if (const char* f = std::getenv("FRV_TRACE_FILE")) s.file = f;
  const char* fspec = std::getenv("FRV_TRACE");
  std::string all = fspec ? fspec : "";
  size_t pos = 0;
  while (pos < all.size()) {
    size_t end = all.find(',', pos);
    if (end == std::string::npos) end = all.size();
    std::string item = all.substr(pos, end - pos);
    size_t colon = item.find(':');
    if (colon != std::string::npos) s.levels[item.substr(0, colon)] = std::atoi(item.c_str() + colon + 1);
    pos = end + 1;
  }
  s.loaded = true;
}

int level_locked(State& s, TraceChannel channel) {
  if (!s.loaded) load_locked(s);
  if (channel < 0 || static_cast<size_t>(channel) >= s.names.size()) return 0;
  auto it = s.levels.find(s.names[channel]);
  if (it != s.levels.end()) return it->second;
  it = s.levels.find("*");
  return it != s.levels.end() ? it->second : 0;
}

}  // namespace

TraceChannel trace_register(const char* name) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  for (size_t i = 0; i < s.names.size(); ++i)
    if (s.names[i] == name) return static_cast<TraceChannel>(i);
  s.names.emplace_back(name);
  return static_cast<TraceChannel>(s.names.size() - 1);
}

bool trace_enabled(TraceChannel channel, int level) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return level_locked(s, channel) >= level && level > 0;
}

void trace(TraceChannel channel, int level, const char* format, ...) {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  if (level <= 0 || level_locked(s, channel) < level) return;
  char text[2048];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (s.file.empty()) {
    std::fprintf(stderr, "%s %d %s\n", s.names[channel].c_str(), level, text);
    return;
  }
  // A trace names the user's data paths and systems: its file is the user's alone (made 0600, an
  // older one of the user's own tightened).
  const int fd = open_private_file(s.file, O_WRONLY | O_APPEND);
  if (fd < 0) return;
  if (!s.file_tightened) {
    s.file_tightened = true;
    (void)tighten_private_file(fd);
  }
  FILE* out = ::fdopen(fd, "a");
  if (!out) {
    ::close(fd);
    return;
  }
  std::fprintf(out, "%s %d %s\n", s.names[channel].c_str(), level, text);
  std::fclose(out);
}

void trace_reload_settings() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  load_locked(s);
}

}  // namespace platform
