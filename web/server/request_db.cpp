#include "web/request_db.h"

#include <algorithm>

#include "dbv/recaccess.h"
#include "recstore/recstore.h"
#include "httpkit/serial.h"
#include "httpkit/server.h"
#include "web/controls.h"
#include "web/texts.h"
#include "kfgr/kfgr.h"
#include "platform/trace.h"

namespace web {

namespace {

// The engine's answer when another process works on the folder.
constexpr uint32_t kEngineInUse = 21;

platform::TraceChannel channel() {
  static platform::TraceChannel c = platform::trace_register("zuzo15");
  return c;
}

RequestDatabase* g_database = nullptr;

}  // namespace

EngineCalls engine_calls() {
  EngineCalls calls;
  // The engine keeps its working path without the closing separator and joins its own paths to
  // it with one: the folder (which ends in '/') is given without its own.
  calls.open = [](const char* folder) {
    std::string path = folder;
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return dbv__win32_recstore_open(path.c_str());
  };
  calls.close = [] { return dbv__win32_recstore_close(); };
  calls.start_routines = [] {
    kfgr_g1__get_dbinf_ptr(1);
    kfgr_g1__get_fsptr(1);
    return kfgr__offline_init3(1, 1, "100", 1) == 1;
  };
  calls.stop_routines = [] {
    kfgr_g1__get_fsptr(3);
    kfgr_g1__get_dbinf_ptr(3);
  };
  calls.check_next_open = [] { recstore__check_at_next_open(); };
  calls.recovery_report = [] {
    std::string text(16384, '\0');
    const uint32_t length = recstore__recovery_report(text.data(), static_cast<uint32_t>(text.size()));
    text.resize(std::min<size_t>(length, text.size() - 1));
    return text;
  };
  return calls;
}

RequestDatabase::~RequestDatabase() {
  if (holder_.load() == std::this_thread::get_id()) end_request();
  if (started_ && calls_.stop_routines) calls_.stop_routines();
}

std::chrono::steady_clock::time_point RequestDatabase::wait_until() const {
  const httpkit::Request* request = httpkit::current_request();
  return (request ? request->arrival() : std::chrono::steady_clock::now()) + busy_wait_;
}

void RequestDatabase::acquire() {
  if (!lock_.try_lock()) {
    // Another request works on the database: the others are served while this one waits, up to
    // the busy wait counted from the request's arrival.
    httpkit::WaitingOutside wait;
    if (!lock_.try_lock_until(wait_until())) throw DatabaseBusy{};
  }
  holder_ = std::this_thread::get_id();
}

int RequestDatabase::open() {
  if (holder_.load() != std::this_thread::get_id()) acquire();
  if (++open_count_ > 1) return opened_ ? 1 : 0;
  uint32_t status = calls_.open(folder_.c_str());
  platform::trace(channel(), 3, "database open %s: %u", folder_.c_str(), status);
  if (status == kEngineInUse) {
    // Another program works on the database: ask again, a little less often each time, until
    // the busy wait since the request's arrival has passed. The other requests are served
    // meanwhile.
    httpkit::WaitingOutside wait;
    const auto until = wait_until();
    auto pause = std::chrono::milliseconds(1);
    while (status == kEngineInUse && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, until - std::chrono::steady_clock::now()));
      pause = std::min(pause * 2, std::chrono::milliseconds(25));
      status = calls_.open(folder_.c_str());
    }
    platform::trace(channel(), 3, "database open %s after waiting: %u", folder_.c_str(), status);
    if (status == kEngineInUse) throw DatabaseBusy{};
  }
  if (status != 0) return 0;
  opened_ = true;
  if (!started_) started_ = calls_.start_routines();
  return 1;
}

void RequestDatabase::end_request() {
  if (holder_.load() != std::this_thread::get_id()) return;  // this request never opened it
  if (open_count_ > 0) {
    uint32_t status = calls_.close();
    platform::trace(channel(), 3, "database closed: %u", status);
  }
  open_count_ = 0;
  opened_ = false;
  holder_ = std::thread::id{};
  lock_.unlock();
}

bool RequestDatabase::preflight(std::string* message, std::string* note) {
  std::lock_guard hold(lock_);
  const auto report = [this] { return calls_.recovery_report ? calls_.recovery_report() : std::string(); };
  std::string recovered;
  for (int round = 0;; ++round) {
    const uint32_t status = calls_.open(folder_.c_str());
    recovered += report();
    if (status != 0) {
      *message = "cannot open the configuration database in " + folder_ +
                 (status == kEngineInUse ? ": it is in use by another program" : " (status " + std::to_string(status) + ")");
      if (!recovered.empty()) *message += ": " + recovered;
      if (status != kEngineInUse) calls_.close();
      return false;
    }
    started_ = calls_.start_routines();
    calls_.close();
    if (started_ || round > 0 || !calls_.check_next_open) break;
    // The database opened, but the routines cannot read it: it is checked as after an unclean
    // end, and its newest good backup restored when it is damaged.
    calls_.check_next_open();
  }
  if (!started_) {
    *message = "the configuration database in " + folder_ + " could not be prepared";
    if (!recovered.empty()) *message += ": " + recovered;
    return false;
  }
  if (note) *note = recovered;
  return true;
}

void set_request_database(RequestDatabase* database) { g_database = database; }

uint32_t answer_language(const httpkit::Request& request) {
  if (const PageSession* session = current_page_session()) return session->language ? session->language : kLanguageGerman;
  const std::string wanted = request.header("Accept-Language");
  const std::string first = wanted.substr(0, std::min(wanted.find_first_of(",;-"), wanted.size()));
  if (first == "en") return kLanguageEnglish;
  if (first == "fr") return kLanguageFrench;
  return kLanguageGerman;
}

void database_busy(httpkit::Request& request) {
  request.set_header("Retry-After", "1");
  request.error(503, "%s", portal_text(answer_language(request), kPortalTextDatabaseBusy));
}

int webs_db_open() { return g_database ? g_database->open() : 0; }

}  // namespace web
