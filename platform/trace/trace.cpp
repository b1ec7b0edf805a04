#include "platform/trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
  // The file, held open from the settings' reading on: a line is written also when the process
  // has no descriptor left to open one (when it is most worth telling), by one write.
  int fd = -1;
  dev_t device = 0;  // the held file's, to tell when its path names another (moved, removed)
  ino_t inode = 0;
  bool loaded = false;
};

State& state() {
  static State s;
  return s;
}

// Opens the trace's file (as a descriptor above the standard ones, which stay as they are),
// tightens it to its user's alone and notes which file it is; -1 when it cannot be opened.
int open_trace_file(State& s) {
  const std::string& path = s.file;
  int fd = open_private_file(path, O_WRONLY | O_APPEND);
  if (fd >= 0 && fd <= 2) {
    const int above = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    fd = above;
  }
  // A trace names the user's data paths and systems: its file is the user's alone (made 0600, an
  // older one of the user's own tightened).
  if (fd >= 0) (void)tighten_private_file(fd);
  struct stat held {};
  if (fd >= 0 && ::fstat(fd, &held) == 0) {
    s.device = held.st_dev;
    s.inode = held.st_ino;
  }
  return fd;
}

void load_locked(State& s) {
  s.levels.clear();
  s.file.clear();
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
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
  if (!s.file.empty() && !s.levels.empty()) s.fd = open_trace_file(s);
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
  // A file moved or removed since it was opened is followed by a new one at its path (when one
  // can be opened: else the line goes to the held one).
  struct stat at_path {};
  if (s.fd >= 0 && (::stat(s.file.c_str(), &at_path) != 0 || at_path.st_dev != s.device || at_path.st_ino != s.inode)) {
    const int held = s.fd;
    s.fd = open_trace_file(s);
    if (s.fd < 0)
      s.fd = held;
    else
      ::close(held);
  }
  if (s.fd < 0) s.fd = open_trace_file(s);  // it could not be opened before
  if (s.fd < 0) return;
  char line[2200];
  const int length = std::snprintf(line, sizeof line, "%s %d %s\n", s.names[channel].c_str(), level, text);
  if (length > 0) (void)!::write(s.fd, line, std::min(static_cast<size_t>(length), sizeof line - 1));
}

void trace_reload_settings() {
  State& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  load_locked(s);
}

}  // namespace platform
