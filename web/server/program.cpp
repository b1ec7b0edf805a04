#include "web/program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "platform/private_files.h"
#include "web/controls.h"
#include "web/feature_pages.h"
#include "web/phonebook_pages.h"
#include "web/key_pages.h"
#include "web/um_pages.h"
#include "web/texts.h"
#include "web/writer.h"

namespace web {

namespace {

// The remote-service pages' category and their full level (the IP address import needs it).
constexpr uint32_t kCategoryRsa = 25, kRsaActive = 15;

bool all_digits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

Program::Program(const Options& options, httpkit::Scheduler& scheduler, ProgramSeams seams)
    : options_(options),
      seams_(std::move(seams)),
      server_(scheduler),
      database_(options.dbpath, seams_.engine),
      sessions_(seams_.session_clock, seams_.sessions),
      portal_(sessions_) {
  const std::string& db = options_.dbpath;  // ends in '/'
  uploads_.spool_dir = db + "transfer/upload";
  uploads_.help_dir = db + "help-packages";
  // The music folder belongs to the voice-mail pages (announcements and music on hold): their
  // full level stores a file there, a new name only, within the folder's bound.
  uploads_.destinations = {{"_ide_music_", {db + "files/ide/music", "/ivm/", [this](httpkit::Request& request) { return voice_mail_active(request); }, uint64_t(512) << 20, false}}};
  uploads_.voice_mail_folder = [db](const std::string& ivm_id) {
    return all_digits(ivm_id) ? db + "files/ivm/" + ivm_id : std::string();
  };
  uploads_.ivm_lock = seams_.ivm_lock;
  uploads_.may_upload = seams_.may_upload_kind;
  // The user pages read their uploads (the phone-book import) from the spool only.
  uploads_.spool_only = [](const httpkit::Request& request) { return request.path().rfind("/um/", 0) == 0; };
  uploads_.max_spool_file = kPhonebookFileMax;
  // The spool holds a file only while the page of its request reads it: together at most the
  // largest one a page reads, shared by the uploads under way.
  uploads_.max_spool_total = 4 * kPhonebookFileMax;
  // Each user's uploads under way count against a share of the spool of their own, the largest
  // file a page reads; a session without the right of the page it posts to has a small share out
  // of a small pool, so that no session holds the room another user's import needs.
  uploads_.spool_share = kPhonebookFileMax;
  uploads_.spool_principal = [this](httpkit::Request& request) {
    const Session* session = portal_.session_of(request);
    if (!session) return UploadSettings::SpoolPrincipal{"", false};
    const uint32_t uid = session->page.uid;
    const std::string& path = request.path();
    bool right = false;
    if (path.rfind("/um/users/tbload.html", 0) == 0)
      right = umuperm_admits(session_permission(uid, kCategoryUserManagement), kUmOwnData);
    else if (path.rfind("/rsa/", 0) == 0)
      right = session_permission(uid, kCategoryRsa) == kRsaActive;
    return UploadSettings::SpoolPrincipal{std::to_string(uid), right};
  };
  // The pages that read an upload: the voice-mail pages (packages, the music folder), the phone
  // book's import and the IP address import; a file posted to any other is refused at its head.
  uploads_.pages = {"/ivm/", "/um/users/tbload.html", "/rsa/ipaddr/view.html"};
  // The data folder holds every web user's password digest and the device key: it and all the
  // program makes in it are the user's alone (main refuses to start where that cannot be had).
  (void)platform::make_private_dir(db);
  std::error_code error;
  prepare_spool(uploads_.spool_dir);
  platform::make_private_subdir(uploads_.help_dir);

  std::string web_root = options_.webroot.empty() ? default_web_root() : options_.webroot;
  files_ = std::make_unique<httpkit::StaticFiles>(web_root, uploads_.help_dir);
  set_page_web_root(web_root);

  set_request_database(&database_);
  set_live_sessions(&sessions_);
  Routines table = seams_.routines ? *seams_.routines : kfgr_routines();
  table.open = [] { return webs_db_open(); };
  set_routines(std::move(table));
  if (!seams_.session.permission)
    seams_.session.permission = [this](httpkit::Request& request, uint32_t category) {
      // Rights only for a session still bound to its user's record.
      const PageSession* session = current_page_session();
      return session && portal_.bound_session(request) ? session_permission(session->uid, category) : 0u;
    };
  if (!seams_.session.language)
    seams_.session.language = [](httpkit::Request&) {
      const PageSession* session = current_page_session();
      return session ? session->language : 1u;
    };
  if (!seams_.may_upload)
    seams_.may_upload = [this](httpkit::Request& request) { return may_upload_now(request); };
  if (!uploads_.may_upload)
    uploads_.may_upload = [this](httpkit::Request& request, UploadKind kind, bool) {
      // Voice packages need the full voice-mail level; plain files a session (the page that
      // takes them checks its own rights); other kinds are not offered by these pages.
      if (!portal_.session_of(request)) return false;
      if (kind == kUploadVoiceMail) return voice_mail_active(request);
      return kind == kUploadFile;
    };
  // The static folders, the login form and login posts touch no page state (the portal answers
  // them from its own state): they are answered beside the pages, never behind a page's database.
  // The device tokens of the lock-out outlive a restart.
  server_.set_lock_free([this](const httpkit::Request& request) { return portal_.needs_no_page_lock(request); });
  sessions_.use_device_key_file(db + "web-device.key");
  server_.set_request_end([this](httpkit::Request&) {
    portal_.end_request();
    database_.end_request();
  });
  httpkit::UploadHooks hooks;
  hooks.may_upload = seams_.may_upload;
  hooks.open_sink = [this](httpkit::Request& request) {
    auto upload = std::make_unique<Upload>(uploads_);
    request.set_context(upload.get());
    return std::unique_ptr<httpkit::UploadSink>(std::move(upload));
  };
  hooks.refuse_upload = [this](httpkit::Request& request) -> std::string {
    for (const std::string& page : uploads_.pages)
      if (request.path().rfind(page, 0) == 0) return "";
    const Session* session = portal_.session_of(request);
    return portal_text(session ? session->page.language : answer_language(request), kPortalTextNoUploadHere);
  };
  server_.set_upload_hooks(std::move(hooks));

  auto& chain = server_.chain();
  // The session handler comes first: it answers the portal pages and login, and passes on only
  // static files and the requests of a live session.
  chain.define("", [this](httpkit::Request& request, const std::string&) { return portal_.handle(request); },
               httpkit::HandlerChain::kFirst);
  register_user_pages(chain, seams_.session);
  register_phonebook_pages(chain, seams_.session);
  register_key_pages(chain, seams_.session);
  register_acd_pages(chain, seams_.session);
  register_ivm_pages(chain, seams_.session, uploads_);
  register_rsa_pages(chain, seams_.session);
  register_zltperm_pages(chain, seams_.session);
  register_qos_pages(chain, seams_.session);
  register_terminal_pages(chain, seams_.session);
  chain.define("", [this](httpkit::Request& request, const std::string&) { return files_->handle(request); },
               httpkit::HandlerChain::kLast);
}

bool Program::may_upload_now(httpkit::Request& request) {
  // Checked when the request's head has arrived, before any byte of the body is read: a session,
  // and for the voice-mail area the full voice-mail level (only it uploads voice packages).
  const Session* session = portal_.session_of(request);
  if (!session) return false;
  // A body that cannot hold a file the page reads is refused before it is read (the form's
  // other fields take a few kilobytes).
  if (uploads_.spool_only(request)) {
    const std::string length = request.header("Content-Length");
    if (!length.empty() && std::strtoull(length.c_str(), nullptr, 10) > uploads_.max_spool_file + 64 * 1024) return false;
  }
  if (request.path().rfind("/ivm/", 0) == 0) return voice_mail_active(request);
  return true;
}

bool Program::voice_mail_active(httpkit::Request& request) {
  const Session* session = portal_.session_of(request);
  return session && session_permission(session->page.uid, kCategoryVoiceMail) == kIvmActive;
}

Program::~Program() {
  // The handlers use the members below the server, which go first: no request may still run.
  server_.close();
  set_live_sessions(nullptr);
  set_routines(kfgr_routines());
  set_request_database(nullptr);
}

int Program::open(const httpkit::ServerSettings& settings, std::string* message) {
  return server_.open(settings, message);
}

Upload* upload_of(httpkit::Request& request) { return static_cast<Upload*>(request.context()); }

std::string default_web_root() {
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "share/web";
  return (exe.parent_path().parent_path() / "share" / "web").string();
}

}  // namespace web
