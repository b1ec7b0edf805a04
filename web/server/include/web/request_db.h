// The configuration database lives for one request: the first configuration call of a request
// opens it, the end of the request closes it, so that other programs can use the database
// between requests. The offline routines are started once per process, on the first open that
// succeeds.
#pragma once

#include <chrono>
#include <cstdint>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <utility>

namespace httpkit {
class Request;
}

namespace web {

// The engine and routine calls made here; tests put counting fakes in their place.
struct EngineCalls {
  std::function<uint32_t(const char* folder)> open;
  std::function<uint32_t()> close;
  // The routines' one-time start on an open database; false when it failed.
  std::function<bool()> start_routines;
  // Releases what the start set up; called once when the program ends.
  std::function<void()> stop_routines;
  // Has the next open check the database as after an unclean end (and restore its newest good
  // backup when it is damaged); and the words of the recoveries made since the last call ("" for
  // none). Either may be empty.
  std::function<void()> check_next_open;
  std::function<std::string()> recovery_report;
};

// The calls of the engine's views and the offline routines.
EngineCalls engine_calls();

// Raised by an open that finds the database held (by another process, or by other requests of
// this one) beyond the busy wait since the request arrived; the page dispatcher answers with
// database_busy().
struct DatabaseBusy {};

class RequestDatabase {
 public:
  RequestDatabase(std::string folder, EngineCalls calls) : folder_(std::move(folder)), calls_(std::move(calls)) {}
  ~RequestDatabase();
  RequestDatabase(const RequestDatabase&) = delete;
  RequestDatabase& operator=(const RequestDatabase&) = delete;

  // Called before every configuration call of a request: the first call of the request opens
  // the database. Returns 1, or 0 when it cannot be opened (the caller's routine then reports
  // its error). Another process that holds the database (the desktop, the service API, for a
  // few milliseconds as a rule), and so are the requests ahead of this one, up to the busy wait
  // counted from the request's arrival, with the page lock let go; DatabaseBusy is thrown when
  // the wait would last longer.
  int open();
  void set_busy_wait(std::chrono::milliseconds wait) { busy_wait_ = wait; }
  // The end of a request: closes the database when this request opened it (also after a
  // failed open).
  void end_request();
  // Start-up: opens the database (creating a missing one from factory defaults), starts the
  // routines and closes it again. A database that opens but whose routines cannot start is
  // checked as after an unclean end and tried once more (a failed open is checked by the engine
  // itself). False with a message when that fails, naming what the recovery tried; on success
  // `note` (when given) holds the words of a recovery made ("" for none).
  bool preflight(std::string* message, std::string* note = nullptr);

  const std::string& folder() const { return folder_; }
  int opens_this_request() const { return holder_.load() == std::this_thread::get_id() ? open_count_ : 0; }
  bool started() const { return started_; }

 private:
  std::string folder_;
  EngineCalls calls_;
  // The engine is used by one request at a time: a request holds the database from its first
  // open to its end. A request that waits for it lets the page lock go meanwhile.
  void acquire();
  std::chrono::steady_clock::time_point wait_until() const;
  // A lock with a timed wait, on a mutex and a condition variable: the thread checker sees
  // their calls (a std::timed_mutex's timed wait it does not, and then misreads every access
  // made under it).
  class TimedLock {
   public:
    bool try_lock() {
      std::lock_guard guard(mutex_);
      return !std::exchange(held_, true);
    }
    bool try_lock_until(std::chrono::steady_clock::time_point until) {
      std::unique_lock guard(mutex_);
      if (!free_.wait_until(guard, until, [&] { return !held_; })) return false;
      held_ = true;
      return true;
    }
    void lock() {
      std::unique_lock guard(mutex_);
      free_.wait(guard, [&] { return !held_; });
      held_ = true;
    }
    void unlock() {
      {
        std::lock_guard guard(mutex_);
        held_ = false;
      }
      free_.notify_one();
    }

   private:
    std::mutex mutex_;
    std::condition_variable free_;
    bool held_ = false;
  };
  TimedLock lock_;
  std::atomic<std::thread::id> holder_{};
  int open_count_ = 0;
  bool opened_ = false;
  bool started_ = false;
  std::chrono::milliseconds busy_wait_{2000};
};

// The process-wide database of the pages (null until the program sets it).
void set_request_database(RequestDatabase* database);
// The call every page makes before a configuration routine (see RequestDatabase::open).
int webs_db_open();
// Answers 503 with "Configuration database busy" in the user's language (before a login, in the
// browser's).
void database_busy(httpkit::Request& request);

// The language of an answer: the session's, or before a login the browser's first choice of
// German, English and French (German when it names none of them).
uint32_t answer_language(const httpkit::Request& request);

}  // namespace web
