// The system event log. Events go to syslog (facility user, identity = the event source), or,
// when FRV_EVENTLOG_FILE names a file, are appended there as lines of the same form (time, host,
// source and process id first); tests put an in-memory log in its place. Every log can be read
// back: the system log's events are also kept as such lines in the user's state folder
// ($XDG_STATE_HOME/ostiva/events.log, two generations of 4 MiB), since syslog cannot be read by
// its writers.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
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

// Why a log could not be read back: the file and the system's error number, or no file (and
// error 0) when the log has no folder to be kept in. Readers word it in their user's language.
struct ReadFailure {
  std::string file;
  int error = 0;
};

class Log {
 public:
  virtual ~Log() = default;
  // Writes one event; false when the log did not take it.
  virtual bool write(const Event& e) = 0;
  // Every event in the order written, each event that was in the log when the call began
  // included, also when a writer rotates the log meanwhile; false, with the reason in `failure`,
  // when this log cannot be read back.
  virtual bool read_all(std::vector<Event>* out, ReadFailure* failure) = 0;
  bool read_all(std::vector<Event>* out) {
    ReadFailure ignored;
    return read_all(out, &ignored);
  }
};

// The process's log (syslog or the FRV_EVENTLOG_FILE file, unless replaced).
Log& log();

// Replaces the process's log; null restores the default (chosen again at the next use).
void set_log(std::shared_ptr<Log> l);

// A log kept in memory; it stamps each event with `now()` and the host name.
std::shared_ptr<Log> make_memory_log(uint32_t (*now)() = nullptr);

// The line written to syslog for `e`: "event 0x<id> user <user>: <message or texts>", on one line
// (inner line breaks and tabs become blanks).
std::string syslog_line(const Event& e);

// The event file's line for `e` written at `when` by process `pid` on `host`: the time (UTC),
// host, "<source>[<pid>]: " and the syslog line, then a tab and the fields a reader needs back
// (severity letter E, W or I, the user and each text, tab-separated and escaped), then a newline.
std::string event_line(const Event& e, std::time_t when, const std::string& host, long pid);

// Reads one event file line back (time_written, computer, source, id, severity, user, texts and
// the readable message); false when the line is not one. A line without the fields after the
// tab yields its readable text as the one text.
bool parse_event_line(std::string_view line, Event* e);

}  // namespace platform::eventlog
