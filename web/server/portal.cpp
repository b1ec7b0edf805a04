#include "web/portal.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "feature_common.h"
#include "httpkit/serial.h"
#include "web/controls.h"
#include "web/escape.h"
#include "web/request_db.h"
#include "web/routines.h"
#include "web/texts.h"
#include "web/writer.h"

namespace web {

namespace {

// What the request answered on this thread carries: its session (a copy, so that the pages never
// hold a session another request may end) and a notice for the login form.
thread_local PageSession t_current;
thread_local std::string t_notice;
// The sessions the request looked at, kept alive until it ends; and whether it may change users.
thread_local std::vector<std::shared_ptr<Session>> t_pinned;
thread_local bool t_may_change_users = false;

void put(httpkit::Request& request, const std::string& text) { request.write_block(text.data(), text.size()); }

std::string id_text(uint32_t id) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", id);
  return buffer;
}

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool is_hex_token(const std::string& text, size_t length) {
  if (text.size() != length) return false;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string cookie_header(const std::string& name, const std::string& value, bool expire = false) {
  // Put together in one allocation: every login form sets one.
  static constexpr std::string_view kAttributes = "; Path=/; HttpOnly; SameSite=Strict", kExpired = "; Max-Age=0";
  std::string header;
  header.reserve(name.size() + 1 + value.size() + kAttributes.size() + kExpired.size());
  header.append(name).append(1, '=').append(value).append(kAttributes);
  if (expire) header.append(kExpired);
  return header;
}

std::string lasting_cookie_header(const std::string& name, const std::string& value, std::chrono::seconds life) {
  return cookie_header(name, value) + "; Max-Age=" + std::to_string(life.count());
}

// The help folder of a language code ("" for a language without one).
std::string help_folder(uint32_t language) {
  static const char* const kFolders[] = {"", "de/", "en/", "fr/", "it/", "es/", "dk/", "nl/", "fi/", "ru/", "sv/", "", "pt/"};
  if (language == 0) language = 1;
  return language < 13 ? kFolders[language] : "";
}

// The login form and the pages around it before a login are in one language.
constexpr uint32_t kLoginLanguage = kLanguageGerman;

// The portal's variable for "a logout came without its form and ended nothing".
constexpr const char* kLogoutRefused = "logoutrefused";

enum class Notice {
  kLocked,
  kStale,
  kHeld,
};

// The login form's notices, in the form's language (the pages' ISO-8859-1).
std::string notice_text(uint32_t language, Notice notice, int64_t seconds) {
  const std::string wait = std::to_string(seconds);
  if (notice == Notice::kHeld) {
    // Told after every failed login alike: nothing in it depends on the name or its count.
    const std::string minutes = std::to_string(std::max<int64_t>(seconds / 60, 1));
    if (language == kLanguageGerman)
      return "Wiederholte Fehlversuche sperren eine Anmeldung f\xfcr bis zu " + minutes + " Minuten.";
    if (language == kLanguageFrench)
      return "Des \xe9"
             "checs r\xe9p\xe9t\xe9s bloquent une connexion jusqu'\xe0 " +
             minutes + " minutes.";
    return "Repeated failed logins hold a login for up to " + minutes + " minutes.";
  }
  if (notice == Notice::kStale) {
    if (language == kLanguageGerman) return "Das Anmeldeformular ist abgelaufen. Bitte melden Sie sich erneut an.";
    if (language == kLanguageFrench) return "Le formulaire de connexion a expir\xe9. Veuillez vous reconnecter.";
    return "The login form has expired. Please log in again.";
  }
  if (language == kLanguageGerman)
    return "Zu viele fehlgeschlagene Anmeldungen. Bitte warten Sie " + wait + " Sekunden und versuchen Sie es erneut.";
  if (language == kLanguageFrench)
    return "Trop de connexions \xe9"
           "chou\xe9"
           "es. Veuillez attendre " +
           wait +
           " secondes et r\xe9"
           "essayer.";
  return "Too many failed logins. Please wait " + wait + " seconds and retry.";
}

std::string icon_events(const std::string& image) {
  return " ONMOUSEUP=\"if(window.set)set('" + image + "')\" ONMOUSEDOWN=\"if(window.dwn)dwn('" + image +
         "')\" ONMOUSEOUT=\"if(window.res)res('" + image + "')\" ONMOUSEOVER=\"if(window.set)set('" + image + "')\"";
}

}  // namespace

std::string cookie_value(const httpkit::Request& request, const std::string& name) {
  std::string header = request.header("Cookie");
  size_t at = 0;
  while (at < header.size()) {
    size_t end = header.find(';', at);
    if (end == std::string::npos) end = header.size();
    std::string pair = header.substr(at, end - at);
    size_t first = pair.find_first_not_of(' ');
    if (first != std::string::npos) pair = pair.substr(first);
    size_t eq = pair.find('=');
    if (eq != std::string::npos && pair.compare(0, eq, name) == 0) return pair.substr(eq + 1);
    at = end + 1;
  }
  return "";
}

std::string md5_hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < length; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

Session* Portal::session_of(const httpkit::Request& request) {
  std::string token = cookie_value(request, kSessionCookie);
  if (!is_hex_token(token, 32)) return nullptr;
  std::shared_ptr<Session> session = sessions_.find(token);
  if (!session) return nullptr;
  Session* found = session.get();
  if (std::none_of(t_pinned.begin(), t_pinned.end(), [found](const auto& pinned) { return pinned.get() == found; }))
    t_pinned.push_back(std::move(session));
  return found;
}

void Portal::end_request() {
  set_current_page_session(nullptr);
  t_pinned.clear();
  // A logged-in user's post may have changed users: the next login reads them again.
  if (t_may_change_users) ++users_generation_;
  t_may_change_users = false;
}

bool Portal::is_login_post(const httpkit::Request& request) {
  if (!request.is_post() || !request.find_var("user") || !request.find_var("login")) return false;
  // As handle() decides: a page of a live session is no login, unless it is the summary page.
  if (request.path().find("/summary.html") != std::string::npos) return true;
  const std::string token = cookie_value(request, kSessionCookie);
  return !is_hex_token(token, 32) || !sessions_.find(token);
}

bool Portal::needs_no_page_lock(const httpkit::Request& request) {
  const std::string& path = request.path();
  if (request.is_head()) return true;
  if (request.is_post()) return is_login_post(request) && users_fresh();
  for (const char* folder : {"/images/", "/jscripts/", "/css/", "/help/"})
    if (starts_with(path, folder)) return true;
  return path.find("/login.html") != std::string::npos;
}

bool Portal::table_fresh() const {
  return users_ && users_->generation == users_generation_.load() && sessions_.now() - users_->read < users_life_;
}

bool Portal::users_fresh() {
  std::lock_guard<std::mutex> hold(users_lock_);
  return table_fresh();
}

std::shared_ptr<const Portal::UserTable> Portal::user_table() {
  {
    std::lock_guard<std::mutex> hold(users_lock_);
    if (table_fresh()) return users_;
  }
  // Read without the page lock (the database has its own), by one request at a time: the others
  // that find the table stale meanwhile take what it read.
  httpkit::Unserialised unlocked;
  std::lock_guard<std::mutex> reading(users_reading_);
  {
    std::lock_guard<std::mutex> hold(users_lock_);
    if (table_fresh()) return users_;
  }
  const Routines& r = routines();
  const auto& identity = r.user_identity_get ? r.user_identity_get : r.userinfo3_get;
  auto table = std::make_shared<UserTable>();
  table->generation = users_generation_.load();
  table->read = sessions_.now();
  if (!r.open() || !r.usersearch_begin || !r.usersearch2_next || !identity) return nullptr;
  auto begun = r.usersearch_begin();
  if (!begun.ok) return nullptr;
  // The listing names the users (without their digests); each one's identity gives the rest.
  std::vector<uint32_t> uids;
  feature::Cookie cookie;
  cookie.keep(begun.value);
  for (;;) {
    auto next = r.usersearch2_next(cookie.get(), 10);
    if (!next.ok || next.value.count == 0) break;
    cookie.keep(next.value.cookie);
    for (uint32_t i = 0; i < next.value.count && i < 10; ++i) uids.push_back(next.value.users[i].uid);
    if (next.value.count < 10) break;
  }
  if (r.usersearch_end) r.usersearch_end(cookie.get());
  for (uint32_t uid : uids) {
    auto got = identity(uid);
    if (!got.ok) continue;
    const kfgr_web_userinfo_t& u = got.value;
    LoginUser& user = table->users[std::string(u.loginname, strnlen(u.loginname, sizeof u.loginname))];
    user.uid = u.uid ? u.uid : uid;
    user.gid = u.gid;
    user.language = u.language > 0 ? static_cast<uint32_t>(u.language) : 0;
    user.digest = lower(std::string(u.pwcrypted, strnlen(u.pwcrypted, sizeof u.pwcrypted)));
  }
  std::lock_guard<std::mutex> hold(users_lock_);
  users_ = table;
  return table;
}

int Portal::handle(httpkit::Request& request) {
  try {
    if (request.is_head()) {
      request.set_header("Last-Modified", "Mon, 01 Jul 2003 00:00:00 GMT");
      request.done(200);
      return 1;
    }
    const std::string& path = request.path();
    // The static folders and the login form need no session: they are answered without looking
    // at the sessions (and without the page lock, see needs_no_page_lock).
    for (const char* folder : {"/images/", "/jscripts/", "/css/", "/help/"})
      if (starts_with(path, folder)) return 0;
    if (path.find("/login.html") != std::string::npos) return login_page(request), 1;
    Session* session = session_of(request);
    if (session) {
      t_current = session->page;
      set_current_page_session(&t_current);
      request.set_var("uid", id_text(session->page.uid));
    } else {
      set_current_page_session(nullptr);
      request.set_var("uid", "");
    }

    // A form of another site never acts in a logged-in browser: a posted form must come from our
    // own origin. Our pages keep the referrer on the site, so browsers name the origin; "null"
    // (a sandboxed frame, a data: or file: page) is refused like any other site.
    if (request.is_post()) {
      std::string origin = request.header("Origin");
      if (!origin.empty() && origin != "http://" + request.header("Host")) {
        request.error(403, "Cross-site request refused");
        return 1;
      }
    }
    if (path.find("/home-left.html") != std::string::npos) return home_left(request), 1;
    if (path.find("/top-bar.html") != std::string::npos) return top_bar(request, session), 1;
    if (path == "/auth.html") return request.redirect("/"), 1;
    if (request.find_var("logout") && session) {
      // Logout is posted with the session's form token, so another site cannot log the user out.
      // A link or a post without the token ends nothing, and its answer says so: the portal of
      // the session that is still open, with the reason.
      if (!request.is_post() || !csrf_valid(request)) return request.redirect("/?" + std::string(kLogoutRefused) + "=1"), 1;
      sessions_.remove(session->token);
      // The user's device tokens end with the logout: a browser left behind keeps no budget of
      // guesses of its own.
      sessions_.end_devices(session->page.uid);
      set_current_page_session(nullptr);
      request.set_header("Set-Cookie", cookie_header(kSessionCookie, "", true));
      request.redirect("/");
      return 1;
    }
    // The login form's answer logs in, also in a browser that still holds a session.
    if (session && !(path.find("/summary.html") != std::string::npos && request.find_var("user") &&
                     request.find_var("login"))) {
      // A logged-in user's post may change users.
      if (request.is_post()) t_may_change_users = true;
      return handle_session(request, *session);
    }
    return handle_login(request, session ? session->token : std::string());
  } catch (const DatabaseBusy&) {
    database_busy(request);
    return 1;
  }
}

int Portal::handle_session(httpkit::Request& request, Session& session) {
  const std::string& path = request.path();
  const bool summary_page = path.find("/summary.html") != std::string::npos;
  Session* live = &session;
  if (summary_page || path == "/status.html") {
    // The check reads the database, during which another request may end the session.
    live = bound(session) ? session_of(request) : nullptr;
    if (!live) {
      sessions_.remove(session.token);
      set_current_page_session(nullptr);
      request.set_var("uid", "");
      return handle_login(request, "");
    }
  }
  if (summary_page) return summary(request, *live), 1;
  if (path == "/") {
    // The first page after a login hands the browser its new device token.
    const std::string cookie = sessions_.take_pending_cookie(live->token);
    if (!cookie.empty()) request.set_header("Set-Cookie", cookie);
    return frameset_session(request, *live), 1;
  }
  if (path == "/status.html") return status_page(request, *live), 1;
  return 0;
}

int Portal::handle_login(httpkit::Request& request, const std::string& current_token) {
  const std::string* user = request.find_var("user");
  const std::string* login = request.find_var("login");
  if (!user || !login) return frameset_login(request), 1;
  if (user->empty() || login->empty()) return login_page(request), 1;

  std::string name = user->substr(0, 8);
  LoginUser found;
  int64_t wait = 0;
  std::string device_token;
  switch (login_check(request, name, &found, &wait, &device_token)) {
    case LoginOutcome::kGood: break;
    case LoginOutcome::kLocked:
      t_notice = notice_text(kLoginLanguage, Notice::kLocked, wait);
      return login_page(request), 1;
    case LoginOutcome::kStale:
      // An old form (or one of another run of the server): a fresh one, and no failed login.
      t_notice = notice_text(kLoginLanguage, Notice::kStale, 0);
      return login_page(request), 1;
    case LoginOutcome::kWrong:
      request.set_var("error", "verify");
      return login_page(request), 1;
  }
  // A login made in a browser that still holds a session replaces that session.
  if (!current_token.empty()) sessions_.remove(current_token);
  set_current_page_session(nullptr);
  // The browser's new device token goes with the session's first page (an answer sets one
  // cookie).
  const std::string device_cookie = lasting_cookie_header(SessionStore::device_cookie_name(name), device_token,
                                                          sessions_.settings().device_life);
  std::shared_ptr<Session> session = sessions_.open(found.uid, found.language, name, found.gid, found.digest,
                                                    request.peer(), request.path(), device_cookie);
  request.set_header("Set-Cookie", cookie_header(kSessionCookie, session->token));
  request.redirect("/");
  return 1;
}

Portal::LoginOutcome Portal::login_check(httpkit::Request& request, const std::string& user, LoginUser* found,
                                         int64_t* wait, std::string* device_token) {
  // The form sends its challenge back beside the answer made from it (so that the older of two
  // forms open in one browser is good too); without it, the browser's pre-login cookie holds it.
  const std::string* sent = request.find_var("challenge");
  const std::string challenge = sent ? *sent : cookie_value(request, kPreLoginCookie);
  if (sessions_.take_challenge(challenge) != SessionStore::ChallengeState::kGood) return LoginOutcome::kStale;
  std::shared_ptr<const UserTable> table = user_table();
  const LoginUser* known = nullptr;
  if (table) {
    auto it = table->users.find(user);
    if (it != table->users.end()) known = &it->second;
  }
  // The same work for every name: a name without a user, or a user without a valid digest
  // (who never logs in), is compared against a digest nobody's answer matches.
  static const std::string kNoDigest(32, '0');
  const bool usable = known && is_hex_token(known->digest, 32);
  const std::string expected = md5_hex(challenge + (usable ? known->digest : kNoDigest));
  const std::string given = lower(request.get_var("login"));
  const bool right = usable && given.size() == expected.size() &&
                     CRYPTO_memcmp(given.data(), expected.data(), expected.size()) == 0;
  // Without the users (the database cannot be opened) nothing is counted.
  if (!table) return LoginOutcome::kWrong;
  // Locked: the answer counts for nothing (the challenge is used up all the same).
  SessionStore::Holder holder;
  if (known) holder = {known->uid, known->digest};
  SessionStore::Attempt attempt = sessions_.attempt(user, known ? &holder : nullptr,
                                                    cookie_value(request, SessionStore::device_cookie_name(user)), right);
  if (attempt.outcome == SessionStore::Attempt::kLocked) {
    *wait = attempt.wait;
    return LoginOutcome::kLocked;
  }
  if (attempt.outcome != SessionStore::Attempt::kGood) return LoginOutcome::kWrong;
  *found = *known;
  *device_token = attempt.device_token;
  return LoginOutcome::kGood;
}

bool Portal::bound(const Session& live) {
  // What a session is bound to never changes once it is made.
  const Session& session = live;
  const Routines& r = routines();
  const auto& identity = r.user_identity_get ? r.user_identity_get : r.userinfo3_get;
  if (!identity) return false;
  // A database that cannot be opened now (out of descriptors, another program's) says nothing of
  // the user: the request is answered as busy and the session kept.
  if (!r.open()) throw DatabaseBusy{};
  auto got = identity(session.page.uid);
  if (!got.ok) return false;
  const kfgr_web_userinfo_t& u = got.value;
  std::string login(u.loginname, strnlen(u.loginname, sizeof u.loginname));
  std::string digest = lower(std::string(u.pwcrypted, strnlen(u.pwcrypted, sizeof u.pwcrypted)));
  return login == session.login && u.gid == session.gid && digest == session.digest;
}

Session* Portal::bound_session(const httpkit::Request& request) {
  Session* session = session_of(request);
  if (!session) return nullptr;
  const std::string token = session->token;
  if (bound(*session)) return session_of(request);  // null when it ended meanwhile
  // The user was deleted, renamed, moved to another group or given a new password.
  sessions_.remove(token);
  set_current_page_session(nullptr);
  return nullptr;
}

void Portal::login_page(httpkit::Request& request) {
  // Touches no shared state: the challenge is made from the clock and the store's secret, and
  // the browser keeps it in the pre-login cookie as well as in the form.
  const std::string challenge = sessions_.issue_challenge();
  request.set_header("Set-Cookie", cookie_header(kPreLoginCookie, challenge));
  std::string notice;
  const bool failed = request.find_var("error") != nullptr;
  if (!t_notice.empty())
    notice = html_escape(t_notice);
  else if (failed)
    notice = page_text(kLoginLanguage, 385);
  t_notice.clear();
  // A form shown in a session carries its form token: made anew.
  const PageSession* session = current_page_session();
  const LoginForm* form = nullptr;
  if (notice.empty() && !failed && !(session && !session->csrf.empty())) form = login_form();
  if (!form) return write_login_page(request, challenge, notice, failed);
  for (const auto& [name, value] : form->headers)
    if (name != "Set-Cookie") request.set_header(name, value);
  const size_t size = form->parts[0].size() + form->parts[1].size() + form->parts[2].size() + 2 * challenge.size();
  char* out = request.write_space(size);
  for (const std::string* piece : {&form->parts[0], &challenge, &form->parts[1], &challenge, &form->parts[2]}) {
    std::memcpy(out, piece->data(), piece->size());
    out += piece->size();
  }
  request.wrote(size);
  request.done(200);
}

const Portal::LoginForm* Portal::login_form() {
  const LoginForm* made = login_form_.load(std::memory_order_acquire);
  if (made && made->root == page_web_root()) return made;
  std::lock_guard<std::mutex> hold(login_form_lock_);
  for (const auto& kept : login_forms_)
    if (kept->root == page_web_root()) {
      login_form_.store(kept.get(), std::memory_order_release);
      return kept.get();
    }
  // Written once with a stand-in for the challenge, which the form's bytes hold nowhere else.
  static const std::string kStandIn = "0123456789abcdeffedcba9876543210";
  std::unique_ptr<httpkit::Request> scratch = httpkit::make_test_request("GET", "/login.html");
  write_login_page(*scratch, kStandIn, "", false);
  const std::string& body = scratch->body();
  auto form = std::make_unique<LoginForm>();
  form->root = page_web_root();
  form->headers = scratch->answer_headers();
  const size_t first = body.find(kStandIn);
  const size_t second = first == std::string::npos ? first : body.find(kStandIn, first + kStandIn.size());
  if (second == std::string::npos || body.find(kStandIn, second + kStandIn.size()) != std::string::npos) return nullptr;
  form->parts[0] = body.substr(0, first);
  form->parts[1] = body.substr(first + kStandIn.size(), second - first - kStandIn.size());
  form->parts[2] = body.substr(second + kStandIn.size());
  login_form_.store(form.get(), std::memory_order_release);
  login_forms_.push_back(std::move(form));
  return login_forms_.back().get();
}

void Portal::write_login_page(httpkit::Request& request, const std::string& challenge, const std::string& notice,
                              bool failed) {
  const uint32_t language = kLoginLanguage;
  PageHead head;
  page_write_head(request, head);
  page_write_script_start(request);
  page_write_file(request, "/jscripts/crypt2.js");
  page_write_script_end(request);
  page_write_noscript(request, language);
  put(request, "<CENTER>\n");
  page_write_form_start(request, "FormUser", "POST", "/summary.html", "return crypt()");
  page_write_hidden(request, "login", challenge);
  page_write_hidden(request, "challenge", challenge);
  put(request, "<TABLE CELLPADDING='0' CELLSPACING='0' WIDTH='50%'>\n<TR>\n<TD COLSPAN=2>&nbsp;</TD></TR>\n");
  put(request, std::string("<TR>\n<TD COLSPAN=2 ALIGN=center><P><B>") + page_text(language, 383) +
                   "</B></P></TD></TR>\n<TR>\n<TD COLSPAN=2>&nbsp;</TD></TR>\n");
  if (!notice.empty())
    put(request, "<TR>\n<TD COLSPAN=2 ALIGN=center><P><B>" + notice + "</B></P></TD></TR>\n<TR>\n<TD COLSPAN=2>&nbsp;</TD></TR>\n");
  // A failed login says what repeated failures do, in general words only.
  if (failed) {
    const std::string held = notice_text(
        language, Notice::kHeld, std::chrono::duration_cast<std::chrono::seconds>(sessions_.settings().max_lock).count());
    put(request, "<TR>\n<TD COLSPAN=2 ALIGN=center><P>" + html_escape(held) +
                     "</P></TD></TR>\n<TR>\n<TD COLSPAN=2>&nbsp;</TD></TR>\n");
  }
  page_write_label_cell(request, page_text(language, 386), "EEF5F8");
  put(request, "<INPUT TYPE=TEXT NAME='user' SIZE='20' MAXLENGTH='8'></TD></TR>\n");
  page_write_label_cell(request, page_text(language, 356), "EEF5F8");
  put(request, "<INPUT TYPE=PASSWORD NAME='password' SIZE='20' MAXLENGTH='32'></TD></TR>\n");
  put(request, "<TR>\n<TD COLSPAN=2>&nbsp;</TD></TR>\n");
  put(request, std::string("<TR>\n<TD COLSPAN=2 ALIGN=center><INPUT TYPE='SUBMIT' NAME='ButtonOK' VALUE='") +
                   page_text(language, 6) + "' STYLE='WIDTH:90px'></TD></TR>\n");
  put(request, "<TR>\n<TD COLSPAN=2>&nbsp;</TD></TR>\n");
  put(request, "<TR>\n<TD COLSPAN=2 ALIGN=center><IMG SRC='/images/system.jpg' ALT='System'></TD></TR>\n</TABLE>\n");
  page_write_form_end(request);
  put(request, "</CENTER>\n");
  page_write_script_start(request);
  put(request,
      "var submitted=false;\nfunction crypt() {\n if (submitted==true)\n   return false;\n"
      " pwmd5 = MD5(document.FormUser.password.value);\n str = document.FormUser.login.value+pwmd5;\n"
      " document.FormUser.login.value = MD5(str);\n document.FormUser.password.value  = '';\n submitted=true;\n}\n"
      "document.FormUser.user.focus();\n");
  page_write_script_end(request);
  page_write_end(request);
}

void Portal::frameset_login(httpkit::Request& request) {
  page_write_frameset(request, "/top-bar.html?ButtonSummary=0", "/home-left.html", "/login.html", kLoginLanguage);
}

void Portal::frameset_session(httpkit::Request& request, const Session& session) {
  std::string uid = id_text(session.page.uid);
  std::string top = "/top-bar.html?uid=" + uid;
  if (const std::string* aatt = request.find_var("aattSesId")) top += "&aattSesId=" + url_component(*aatt);
  top += "&ButtonSummary=0";
  std::string summary = "/summary.html?uid=" + uid;
  if (request.find_var(kLogoutRefused)) summary += "&" + std::string(kLogoutRefused) + "=1";
  page_write_frameset(request, top, "/home-left.html", summary, session.page.language);
}

void Portal::top_bar(httpkit::Request& request, const Session* session) {
  // Before a login the bar is in the login form's language.
  const uint32_t language = session ? session->page.language : kLoginLanguage;
  const uint32_t portal_language = language;
  const std::string uid = id_text(session ? session->page.uid : 0);
  std::string aatt;
  if (const std::string* value = request.find_var("aattNewSesId")) aatt = "&aattSesId=" + url_component(*value);
  const std::string summary_url = "/?uid=" + uid + aatt;
  const bool show_summary = !starts_with(request.get_var("ButtonSummary"), "0");
  const bool show_logout = session != nullptr;
  const std::string folder = help_folder(language);

  PageHead head;
  head.body = false;
  page_write_head(request, head);
  put(request, "</HEAD>\n<BODY BGCOLOR='FFFFFF' STYLE='margin: 0pt;'>\n");
  page_write_script_start(request);
  if (show_summary) put(request, "\nfunction FunctionSummary()\n{\n   parent.location.href='" + js_escape(summary_url) + "';\n}\n");
  // Logout posts the session's form token (a link could be followed from another site).
  if (show_logout)
    put(request, "\nfunction FunctionLogout()\n{\n   if (confirm('" + js_escape(page_text(language, 384)) +
                     "'))\n      document.FormLogout.submit();\n}\n");
  put(request,
      "\nfunction FunctionHelp()\n{\n"
      "   var path = self.location.pathname;\n"
      "   try { if (parent.FrameBase) path = parent.FrameBase.location.pathname; } catch (e) {}\n"
      "   if (/^\\/(email|qos|md|wml|ipr)/.test(path)) path = 'no-help.html';\n"
      "   path = path.replace(/^\\//, '').replace(/\\//g, '-');\n"
      "   var help = window.open('/help/" + js_escape(folder) + "' + path, 'Help', 'width=700,height=500,resizable=yes,scrollbars=yes');\n"
      "   help.focus();\n}\n"
      "\nfunction FunctionHelpIndex()\n{\n"
      "   var help = window.open('/help/" + js_escape(folder) + "index.html', 'Help', 'width=700,height=500,resizable=yes,scrollbars=yes');\n"
      "   help.focus();\n}\n");
  page_write_script_end(request);
  put(request, "<TABLE CELLPADDING='0' CELLSPACING='0' WIDTH='100%'>\n<TR HEIGHT='50'>\n");
  put(request, "<TD><IMG SRC='/images/company.gif' ALT='Company' BORDER='0'></TD>\n<TD WIDTH='99%'>&nbsp;</TD>\n");
  put(request, "<TD>\n<TABLE ALIGN=right CELLPADDING='0' CELLSPACING='0'>\n<TR>\n");
  auto menu = [&](const char* function, const char* text) {
    put(request, std::string("<TD><A CLASS='menubar' HREF='") + function + "()'>" + text + "</A></P></TD>\n");
  };
  if (show_summary) menu("javascript:FunctionSummary", portal_text(portal_language, 10));
  menu("javascript:FunctionHelpIndex", portal_text(portal_language, 7));
  menu("javascript:FunctionHelp", portal_text(portal_language, 6));
  if (show_logout) menu("javascript:FunctionLogout", portal_text(portal_language, 9));
  // Who is logged in, beside the product.
  std::string who = session ? " &middot; " + html_escape(session->login) : std::string();
  put(request, "</TR>\n</TABLE>\n</TD>\n</TR>\n<TR CLASS='menubar'>\n<TD COLSPAN=3>&nbsp;Tessavo 400 R6.0" + who +
                   "</TD></TR>\n</TABLE>\n");
  if (show_logout) {
    put(request, "<FORM NAME='FormLogout' METHOD='POST' ACTION='/' TARGET='_parent'>\n");
    page_write_hidden(request, "logout", "1");
    page_write_hidden(request, "csrf", session->page.csrf);
    if (const std::string* value = request.find_var("aattNewSesId")) page_write_hidden(request, "aattSesId", *value);
    put(request, "</FORM>\n");
  }
  if (show_summary) {
    page_write_form_start(request, "FormTemp", "", "no_action", "");
    page_write_hidden(request, "HiddenMem0", "0");
    page_write_hidden(request, "HiddenMem1", "0");
    for (int i = 10; i <= 60; ++i) page_write_hidden(request, "HiddenMem" + std::to_string(i), "");
    page_write_form_end(request);
  }
  page_write_end(request);
}

void Portal::home_left(httpkit::Request& request) {
  PageHead head;
  head.style_sheet = "/css/nav_bar.css";
  head.script_file = "/jscripts/graphics.js";
  page_write_head(request, head);
  page_write_end(request);
}

void Portal::summary(httpkit::Request& request, const Session& session) {
  const uint32_t language = session.page.language;
  const uint32_t uid = session.page.uid;
  const uint32_t word = session_permission(uid, kCategoryPortal);
  struct Icon {
    std::string image, link, caption, picture;
  };
  std::vector<Icon> icons;
  int places = 0;
  for (uint32_t bit : {0x4u, 0x2u, 0x1u, 0x100u, 0x1000u})
    if (word & bit) ++places;
  places = (places + 2) / 3 * 3;
  const std::string query = "?uid=" + id_text(uid);
  if (word & 0x4) {
    uint32_t um = session_permission(uid, kCategoryUserManagement);
    bool own_data = um != kUmFull && um != kUmSupervisor && umuperm_admits(um, kUmOwnData);
    icons.push_back({"ImageConfigUM", (own_data ? "/um/users/portalmydata.html" : "/um") + query,
                     page_text(language, own_data ? 23 : 22), "/images/app_um_off.jpg"});
  }
  if (word & 0x1) icons.push_back({"ImageConfigIVM", "/ivm" + query, page_text(language, 168), "/images/app_ivm_off.jpg"});
  if (word & 0x2) icons.push_back({"ImageConfigACD", "/acd" + query, page_text(language, 337), "/images/app_acd_off.jpg"});
  if (word & 0x1000) icons.push_back({"ImageConfigRSA", "/rsa" + query, page_text(language, 651), "/images/app_rsa_off.jpg"});

  PageHead head;
  head.script_file = "/jscripts/graphics.js";
  page_write_head(request, head);
  put(request, "<CENTER>\n<TABLE CELLPADDING='0' CELLSPACING='0' WIDTH='90%'>\n<TR>\n<TD><P ALIGN=center CLASS='headerbar'>" +
                   std::string(page_text(language, 330)) + " " + kProductModel + ".</P></TD></TR>\n" +
                   "<TR>\n<TD>&nbsp;</TD></TR>\n</TABLE>\n");
  put(request, "<TABLE CELLPADDING='0' CELLSPACING='0' WIDTH='90%'>\n");
  const std::string blank_row = "<TR><TD>&nbsp;</TD><TD>&nbsp;</TD><TD>&nbsp;</TD><TD>&nbsp;</TD><TD>&nbsp;</TD></TR>\n";
  size_t next_icon = 0, next_caption = 0;
  for (int group = 0; group < places / 3; ++group) {
    put(request, blank_row);
    put(request, "<TR>\n");
    for (int cell = 0; cell < 3; ++cell) {
      if (cell) put(request, "<TD>&nbsp;</TD>\n");
      if (next_icon < icons.size()) {
        const Icon& icon = icons[next_icon++];
        put(request, "<TD ALIGN=center><A HREF='" + html_escape(icon.link) + "' TARGET='_parent'" + icon_events(icon.image) +
                         "><IMG SRC='" + icon.picture + "' NAME='" + icon.image + "' WIDTH='101' HEIGHT='90' ALT='" +
                         kProductModel + "' BORDER='0'></A></TD>\n");
      } else {
        put(request, "<TD ALIGN=center><IMG SRC='/images/app_empty.jpg' NAME='ImageEmpty' WIDTH='101' HEIGHT='90' ALT=''></TD>\n");
      }
    }
    put(request, "</TR>\n");
    put(request, blank_row);
    put(request, "<TR>\n");
    for (int cell = 0; cell < 3; ++cell) {
      if (cell) put(request, "<TD>&nbsp;</TD>\n");
      if (next_caption < icons.size()) put(request, "<TD ALIGN=center><B>" + icons[next_caption++].caption + "</B></TD>\n");
      else put(request, "<TD>&nbsp;</TD>\n");
    }
    put(request, "</TR>\n");
  }
  put(request, "</TABLE></CENTER>\n");
  if (request.find_var(kLogoutRefused))
    put(request, "<P ALIGN=center><B>" + html_escape(page_text(language, 1410)) + "</B></P>\n");
  page_write_script_start(request);
  page_write_file(request, "/jscripts/navigation.js");
  page_write_script_end(request);
  page_write_end(request);
}

void Portal::status_page(httpkit::Request& request, const Session& session) {
  // The list of who is logged in, from where, is for full user management only.
  if (session_permission(session.page.uid, kCategoryUserManagement) != kUmFull) {
    request.error(403, "Access denied");
    return;
  }
  PageHead head;
  page_write_head(request, head);
  put(request,
      "<TABLE CELLPADDING='1' CELLSPACING='0' WIDTH='90%'>\n<TR>\n<TD COLSPAN=2>&nbsp;</TD></TR>\n"
      "<TR>\n<TD WIDTH='10%'><IMG SRC='/images/pin.gif' ALT='Pin'></TD>\n<TD><P>List of all in ZVK logged in users.</P></TD></TR>\n"
      "</TABLE>\n");
  put(request, "<TABLE CELLPADDING='1' CELLSPACING='0' WIDTH='100%'>\n");
  list_write_cells(request, "",
                   {{"No.", "", "", 5}, {"Username", "", "", 5}, {"uid", "", "", 5}, {"IP", "", "", 10},
                    {"URL", "", "", 25}, {"Last Access", "", "", 25}, {"Login Time", "", "", 25}},
                   true);
  auto when = [](std::time_t t) {
    char buffer[64] = {};
    ctime_r(&t, buffer);
    std::string text = buffer;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  };
  const std::vector<Session> list = sessions_.sessions();
  int row = 0;
  for (const Session& session : list) {
    const Session* s = &session;
    char number[16];
    std::snprintf(number, sizeof number, "%4d", row + 1);
    list_write_cells(request, row % 2 == 0 ? "DBECF5" : "EEF5F8",
                     {{number, "", "", 0}, {s->login, "", "", 0}, {id_text(s->page.uid), "", "", 0}, {s->peer, "", "", 0},
                      {s->path, "", "", 0}, {when(s->last_access_time), "", "", 0}, {when(s->login_time), "", "", 0}},
                     false);
    ++row;
  }
  if (list.empty()) list_write_cells(request, "DBECF5", std::vector<ListCell>(7, ListCell{"-", "", "", 0}), false);
  put(request, "</TABLE>\n<BR>\n<A HREF='/?uid=" + id_text(session.page.uid) + "'>Portal</A>\n");
  page_write_end(request);
}

}  // namespace web
