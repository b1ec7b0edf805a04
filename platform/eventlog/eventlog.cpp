#include "platform/eventlog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>

#include "platform/eventlog_test_support.h"
#include "platform/paths.h"
#include "platform/private_files.h"

namespace platform::eventlog {
namespace {

std::string host_name() {
  char buf[256] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

// The fields a reader needs back (severity, user, texts) follow the readable line after a tab,
// each escaped so that it holds no tab or line break.
void append_escaped(std::string* out, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '\\': *out += "\\\\"; break;
      case '\t': *out += "\\t"; break;
      case '\n': *out += "\\n"; break;
      case '\r': *out += "\\r"; break;
      default: *out += c;
    }
  }
}

std::string unescaped(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n'
                         : c == 'r'   ? '\r'
                                      : c;
  }
  return out;
}

char severity_letter(Severity s) { return s == Severity::Error ? 'E' : s == Severity::Warning ? 'W'
                                                                                              : 'I'; }

// Appends `line` to the file at `path` in one write, so that the lines of several processes never
// interleave. A file that has grown past `rotate_at` bytes (0: never) is first renamed to
// "<path>.1", under a lock so that two writers do not both rotate it.
bool append_line(const std::string& path, const std::string& line, off_t rotate_at) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (rotate_at > 0) {
    ::flock(fd, LOCK_EX);
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) == 0 && held.st_size >= rotate_at && ::stat(path.c_str(), &named) == 0 &&
        held.st_ino == named.st_ino && ::rename(path.c_str(), (path + ".1").c_str()) == 0) {
      ::close(fd);
      fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0) return false;
    }
  }
  const ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
  return written == static_cast<ssize_t>(line.size());
}

// Run at the stages of a read of both generations (tests).
std::function<void(testing::ReadStage)> g_read_hook;

// Reads the whole of the open file `fd` (named `path`) into `bytes`; false, with the reason,
// when it cannot be read.
bool read_bytes(int fd, const std::string& path, std::string* bytes, ReadFailure* failure) {
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || (errno = EISDIR, false));
  for (char buf[65536]; ok;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0 && errno != EINTR) ok = false;
    if (n > 0) bytes->append(buf, static_cast<size_t>(n));
  }
  if (!ok) *failure = {path, errno};
  return ok;
}

// Reads the bytes of the file at `path`; a missing file holds none.
bool read_named(const std::string& path, std::string* bytes, ReadFailure* failure) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    *failure = {path, errno};
    return false;
  }
  const bool ok = read_bytes(fd, path, bytes, failure);
  ::close(fd);
  return ok;
}

// The events of the lines in `bytes`, in their order; a line that is no event (one a writer has
// not finished) is left out.
void parse_lines(const std::string& bytes, std::vector<Event>* out) {
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    Event e;
    if (parse_event_line(std::string_view(bytes).substr(at, end - at), &e)) out->push_back(std::move(e));
    at = end + 1;
  }
}

// Reads the two generations of the rotated file `path` ("<path>.1", then `path`) as one. The
// live file is held under the writers' lock meanwhile: a writer rotates only under it, so the
// older generation read is the one that went before the live file read, and no event of either
// is lost to a rotation. A live file renamed between its opening and the lock is opened again.
bool read_generations(const std::string& path, std::string* bytes, ReadFailure* failure) {
  for (int attempt = 0;; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT) {
      *failure = {path, errno};
      return false;
    }
    if (fd < 0) {
      // No live file (none written yet, or a writer between its rename and its new file): the
      // older generation is every event there is.
      bytes->clear();
      return read_named(path + ".1", bytes, failure);
    }
    while (::flock(fd, LOCK_SH) != 0 && errno == EINTR) {
    }
    struct stat held {
    }, named{};
    const bool current = ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
                         held.st_dev == named.st_dev;
    if (!current && attempt < 100) {
      ::close(fd);
      continue;
    }
    bytes->clear();
    if (g_read_hook) g_read_hook(testing::ReadStage::LiveFileHeld);
    bool ok = read_named(path + ".1", bytes, failure);
    if (ok && g_read_hook) g_read_hook(testing::ReadStage::OlderGenerationRead);
    ok = ok && read_bytes(fd, path, bytes, failure);
    ::close(fd);  // and the lock with it
    return ok;
  }
}

class SyslogLog : public Log {
 public:
  // The system log cannot be read back by its writers, so the events are also kept in the user's
  // state folder, as the event file's lines, for the export.
  SyslogLog() {
    try {
      const std::string dir = platform::state_dir() + "/ostiva";
      // The events name the user's systems and files: their folder is the user's alone.
      if (platform::make_private_dir(dir).ok()) kept_ = dir + "/events.log";
    } catch (const std::exception&) {
    }
  }
  bool write(const Event& e) override {
    int prio = e.severity == Severity::Error ? LOG_ERR : e.severity == Severity::Warning ? LOG_WARNING : LOG_INFO;
    {
      std::lock_guard g(mu_);
      ident_ = e.source;  // openlog keeps the pointer
      ::openlog(ident_.c_str(), LOG_PID, LOG_USER);
      ::syslog(prio, "%s", syslog_line(e).c_str());
      ::closelog();
    }
    // The system log has the event; a copy that cannot be kept only leaves it out of an export.
    if (!kept_.empty()) append_line(kept_, event_line(e, std::time(nullptr), host_name(), ::getpid()), kKeptBytes);
    return true;
  }
  bool read_all(std::vector<Event>* out, ReadFailure* failure) override {
    out->clear();
    if (kept_.empty()) {
      *failure = {};
      return false;
    }
    std::string bytes;
    if (!read_generations(kept_, &bytes, failure)) return false;
    parse_lines(bytes, out);
    return true;
  }

 private:
  static constexpr off_t kKeptBytes = 4 << 20;  // two generations of 4 MiB
  std::mutex mu_;
  std::string ident_;
  std::string kept_;
};

// Events appended to a file as lines of the syslog form, for machines without a readable
// system log and for tests that read the events of several processes.
class FileLog : public Log {
 public:
  explicit FileLog(std::string path) : path_(std::move(path)) {}
  bool write(const Event& e) override {
    return append_line(path_, event_line(e, std::time(nullptr), host_name(), ::getpid()), 0);
  }
  bool read_all(std::vector<Event>* out, ReadFailure* failure) override {
    out->clear();
    std::string bytes;
    if (!read_named(path_, &bytes, failure)) return false;
    parse_lines(bytes, out);
    return true;
  }

 private:
  std::string path_;
};

class MemoryLog : public Log {
 public:
  explicit MemoryLog(uint32_t (*now)()) : now_(now) {}
  bool write(const Event& e) override {
    std::lock_guard g(mu_);
    Event copy = e;
    copy.time_written = now_ ? now_() : static_cast<uint32_t>(std::time(nullptr));
    copy.computer = host_name();
    events_.push_back(std::move(copy));
    return true;
  }
  bool read_all(std::vector<Event>* out, ReadFailure*) override {
    std::lock_guard g(mu_);
    *out = events_;
    return true;
  }

 private:
  std::mutex mu_;
  uint32_t (*now_)();
  std::vector<Event> events_;
};

std::mutex g_mu;
std::shared_ptr<Log> g_log;

}  // namespace

std::string syslog_line(const Event& e) {
  char head[64];
  std::snprintf(head, sizeof head, "event 0x%08X", e.id);
  std::string line = head;
  line += " user ";
  line += e.user.empty() ? "-" : e.user;
  line += ": ";
  if (!e.message.empty()) {
    line += e.message;
  } else {
    for (size_t i = 0; i < e.texts.size(); ++i) {
      if (i) line += " | ";
      line += e.texts[i];
    }
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // One event, one line: each inner line break (CR LF counted once) and tab becomes a blank.
  std::string folded;
  folded.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\r' && i + 1 < line.size() && line[i + 1] == '\n') continue;
    folded += c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
  }
  return folded;
}

std::string event_line(const Event& e, std::time_t when, const std::string& host, long pid) {
  char head[96];
  std::tm tm{};
  ::gmtime_r(&when, &tm);
  const size_t n = std::strftime(head, sizeof head, "%Y-%m-%dT%H:%M:%SZ ", &tm);
  std::string line(head, n);
  line += host + " " + e.source + "[" + std::to_string(pid) + "]: " + syslog_line(e);
  line += '\t';
  line += severity_letter(e.severity);
  line += '\t';
  append_escaped(&line, e.user);
  for (const auto& t : e.texts) {
    line += '\t';
    append_escaped(&line, t);
  }
  line += '\n';
  return line;
}

bool parse_event_line(std::string_view line, Event* e) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  const size_t tab = line.find('\t');
  const std::string_view head = line.substr(0, tab);
  // "<time> <host> <source>[<pid>]: event 0x<id> user <user>: <text>"
  const size_t sp1 = head.find(' ');
  const size_t sp2 = sp1 == head.npos ? head.npos : head.find(' ', sp1 + 1);
  const size_t bracket = sp2 == head.npos ? head.npos : head.find('[', sp2 + 1);
  const size_t event = bracket == head.npos ? head.npos : head.find("]: event 0x", bracket);
  if (event == head.npos) return false;
  std::tm tm{};
  const std::string time(head.substr(0, sp1));
  const char* end = ::strptime(time.c_str(), "%Y-%m-%dT%H:%M:%SZ", &tm);
  if (!end || *end) return false;
  const std::time_t when = ::timegm(&tm);
  if (when < 0 || when > 0xFFFFFFFF) return false;
  const std::string rest(head.substr(event + 11));
  char* after = nullptr;
  const unsigned long id = std::strtoul(rest.c_str(), &after, 16);
  if (after == rest.c_str() || std::strncmp(after, " user ", 6) != 0) return false;
  const std::string_view who_and_text = std::string_view(rest).substr(after + 6 - rest.c_str());
  const size_t colon = who_and_text.find(": ");
  if (colon == who_and_text.npos) return false;
  *e = Event{};
  e->time_written = static_cast<uint32_t>(when);
  e->computer = std::string(head.substr(sp1 + 1, sp2 - sp1 - 1));
  e->source = std::string(head.substr(sp2 + 1, bracket - sp2 - 1));
  e->id = static_cast<uint32_t>(id);
  e->message = std::string(who_and_text.substr(colon + 2));
  if (tab == line.npos) {
    // A line without its fields (written before they were kept): the readable text stands in.
    const std::string_view user = who_and_text.substr(0, colon);
    if (user != "-") e->user = std::string(user);
    e->texts = {e->message};
    return true;
  }
  std::vector<std::string> fields;
  for (size_t at = tab + 1;;) {
    const size_t next = line.find('\t', at);
    fields.push_back(unescaped(line.substr(at, next == line.npos ? line.npos : next - at)));
    if (next == line.npos) break;
    at = next + 1;
  }
  if (fields.size() < 2 || fields[0].size() != 1) return false;
  e->severity = fields[0] == "E" ? Severity::Error : fields[0] == "W" ? Severity::Warning
                                                                      : Severity::Information;
  e->user = fields[1];
  e->texts.assign(fields.begin() + 2, fields.end());
  return true;
}

Log& log() {
  std::lock_guard g(g_mu);
  if (!g_log) {
    const char* file = std::getenv("FRV_EVENTLOG_FILE");
    if (file && *file) g_log = std::make_shared<FileLog>(file);
    else g_log = std::make_shared<SyslogLog>();
  }
  return *g_log;
}

void set_log(std::shared_ptr<Log> l) {
  std::lock_guard g(g_mu);
  g_log = std::move(l);
}

std::shared_ptr<Log> make_memory_log(uint32_t (*now)()) { return std::make_shared<MemoryLog>(now); }

}  // namespace platform::eventlog

namespace platform::eventlog::testing {
void use_memory_log(uint32_t (*now)()) { set_log(make_memory_log(now)); }
void reset_eventlog_state() {
  set_log(nullptr);
  g_read_hook = nullptr;
}
void set_read_hook(std::function<void(ReadStage)> at) { g_read_hook = std::move(at); }
}  // namespace platform::eventlog::testing
