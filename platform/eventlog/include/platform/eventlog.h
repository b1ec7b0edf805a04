// The system event log. Events go to syslog (facility user, identity = the event source), or,
// when FRV_EVENTLOG_FILE names a file, are appended there as lines of the same form (time, host,
// source and process id first); tests put an in-memory log in its place, which can also be read
// back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::eventlog {

enum class Severity { Error, Warning, Information };

struct Event {
  std::string source;              // e.g. "Ferovan"
  Severity severity = Severity::Information;
  uint32_t id = 0;                 // event identifier, all 32 bits
  uint32_t time_written = 0;       // seconds since 1970 UTC (set by the in-memory log)
  std::string computer;            // set by the log
  std::string user;                // empty when unknown
  std::vector<std::string> texts;  // inserts, UTF-8
  std::string message;             // the formatted text for readers; may be empty
};

class Log {
 public:
  virtual ~Log() = default;
  // Writes one event; false when the log did not take it.
  virtual bool write(const Event& e) = 0;
  // Every event in the order written; false when this log cannot be read back.
  virtual bool read_all(std::vector<Event>* out) = 0;
};

// The process's log (syslog or the FRV_EVENTLOG_FILE file, unless replaced).
Log& log();

// Replaces the process's log; null restores the default (chosen again at the next use).
void set_log(std::shared_ptr<Log> l);

// A log kept in memory; it stamps each event with `now()` and the host name.
std::shared_ptr<Log> make_memory_log(uint32_t (*now)() = nullptr);

// The line written to syslog for `e`: "event 0x<id> user <user>: <message or texts>".
std::string syslog_line(const Event& e);

}  // namespace platform::eventlog
