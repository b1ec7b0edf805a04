// The web configurator zuzo15 put together: the kit's server with its handler chain, the
// per-request database, uploads and the static folders. main() adds the command line, the stop
// events and the loop; tests build a Program of their own with fakes in the seams.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "httpkit/scheduler.h"
#include "httpkit/server.h"
#include "httpkit/static_files.h"
#include "web/dispatch.h"
#include "web/options.h"
#include "web/portal.h"
#include "web/request_db.h"
#include "web/routines.h"
#include "web/sessions.h"
#include "web/uploads.h"

namespace web {

struct ProgramSeams {
  EngineCalls engine = engine_calls();
  // Header-time upload admission. Unset: the request must carry a live session.
  std::function<bool(httpkit::Request&)> may_upload;
  // Part-time rights for an upload kind (see UploadSettings::may_upload).
  std::function<bool(httpkit::Request&, UploadKind, bool package)> may_upload_kind;
  // Bars or releases a voice-mail system (see UploadSettings::ivm_lock). Unset answers 2.
  std::function<int(const std::string& ivm_id, int mode)> ivm_lock;
  // The feature dispatchers' look-ups; unset entries use the request's session.
  SessionSeams session;
  // The configuration routines of the pages (unset: the routines' exports); the program opens
  // the request's database before each call.
  std::optional<Routines> routines;
  // Sessions: their clock (tests move it) and their time limits.
  httpkit::Clock session_clock = httpkit::steady_clock();
  SessionSettings sessions;
};

class Program {
 public:
  Program(const Options& options, httpkit::Scheduler& scheduler, ProgramSeams seams);
  ~Program();

  // Listens as the options say; -1 with the message when no port could be opened.
  int open(const httpkit::ServerSettings& settings, std::string* message);
  httpkit::Server& server() { return server_; }
  RequestDatabase& database() { return database_; }
  SessionStore& sessions() { return sessions_; }
  UploadSettings& upload_settings() { return uploads_; }
  // The folders the program uses below the database folder.
  const std::string& spool_dir() const { return uploads_.spool_dir; }
  const std::string& help_dir() const { return uploads_.help_dir; }

 private:
  bool may_upload_now(httpkit::Request& request);
  // The request's session holds the voice-mail pages' full level.
  bool voice_mail_active(httpkit::Request& request);

  Options options_;
  ProgramSeams seams_;
  httpkit::Server server_;
  RequestDatabase database_;
  UploadSettings uploads_;
  std::unique_ptr<httpkit::StaticFiles> files_;
  SessionStore sessions_;
  Portal portal_;
};

// The upload of a request, or null when it carried none.
Upload* upload_of(httpkit::Request& request);

// The web root next to the program: <program folder>/../share/web.
std::string default_web_root();

}  // namespace web
