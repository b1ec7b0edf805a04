#include "platform/eventlog.h"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdlib>

#include <cstdio>
#include <ctime>
#include <mutex>

namespace platform::eventlog {
namespace {

std::string host_name() {
  char buf[256] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

class SyslogLog : public Log {
 public:
  bool write(const Event& e) override {
    int prio = e.severity == Severity::Error ? LOG_ERR : e.severity == Severity::Warning ? LOG_WARNING : LOG_INFO;
    std::lock_guard g(mu_);
    ident_ = e.source;  // openlog keeps the pointer
    ::openlog(ident_.c_str(), LOG_PID, LOG_USER);
    ::syslog(prio, "%s", syslog_line(e).c_str());
    ::closelog();
    return true;
  }
  bool read_all(std::vector<Event>*) override { return false; }

 private:
  std::mutex mu_;
  std::string ident_;
};

// Events appended to a file as lines of the syslog form, for machines without a readable
// system log and for tests that read the events of several processes.
class FileLog : public Log {
 public:
  explicit FileLog(std::string path) : path_(std::move(path)) {}
  bool write(const Event& e) override {
    char head[96];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    const size_t n = std::strftime(head, sizeof head, "%Y-%m-%dT%H:%M:%SZ ", &tm);
    std::string line(head, n);
    line += host_name() + " " + e.source + "[" + std::to_string(::getpid()) + "]: " + syslog_line(e);
    for (char& c : line)
      if (c == '\n' || c == '\r') c = ' ';  // one event, one line
    line += '\n';
    const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // One write per event, so that the lines of several processes never interleave.
    const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
    return written == static_cast<ssize_t>(line.size());
  }
  bool read_all(std::vector<Event>*) override { return false; }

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
  bool read_all(std::vector<Event>* out) override {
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
  return line;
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

#include "platform/eventlog_test_support.h"

namespace platform::eventlog::testing {
void use_memory_log(uint32_t (*now)()) { set_log(make_memory_log(now)); }
void reset_eventlog_state() { set_log(nullptr); }
}  // namespace platform::eventlog::testing
