// The program's chain, database lifetime and uploads over real sockets, with the real engine
// where the database matters.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <poll.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "dbv/recaccess.h"
#include "http_client.h"
#include "platform/proc.h"
#include "web/program.h"

namespace fs = std::filesystem;

namespace {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zuzo-program.XXXXXX";
    root_ = mkdtemp(tmpl);
    options_.dbpath = root_ + "/db/";
    options_.webroot = root_ + "/web";
    fs::create_directories(root_ + "/web/css");
    fs::create_directories(root_ + "/web/images");
    std::ofstream(root_ + "/web/css/halbrick.css") << "body{}";
    std::ofstream(root_ + "/web/images/acd.png") << "png";
  }
  void TearDown() override {
    if (thread_.joinable()) {
      ASSERT_EQ(::write(stop_[1], "x", 1), 1);
      thread_.join();
      ::close(stop_[0]);
      ::close(stop_[1]);
    }
    program_.reset();
    fs::remove_all(root_);
  }
  void start(web::ProgramSeams seams, httpkit::ServerSettings settings = {}) {
    program_ = std::make_unique<web::Program>(options_, scheduler_, std::move(seams));
    std::string message;
    settings.port = 0;
    int port = program_->open(settings, &message);
    ASSERT_GT(port, 0) << message;
    port_ = static_cast<unsigned>(port);
    ASSERT_EQ(::pipe(stop_), 0);
  }
  // A Cookie header line of a fresh session of user 1.
  std::string cookie() {
    return "Cookie: zuzo_sid=" + program_->sessions().create(1, 2, "tester", "127.0.0.1", "/").token + "\r\n";
  }
  void run() {
    thread_ = std::thread([this] { program_->server().run({stop_[0]}); });
  }
  // A family whose one page calls the database three times; rights 1 needed.
  void add_test_family(const std::string& path) {
    auto family = std::make_shared<web::PageFamily>();
    family->permission_variable = "testperm";
    family->allowed = [](uint32_t rights, uint32_t permission) { return (rights & permission) != 0; };
    family->rows.push_back({path,
                            [](httpkit::Request& r) {
                              uint32_t v1 = 0;
                              for (int i = 0; i < 3; ++i) {
                                web::webs_db_open();
                                dbv__win32_recstore_get_versions(&v1, nullptr, nullptr, nullptr);
                              }
                              r.write("page %s", r.get_var("testperm").c_str());
                              r.done(200);
                            },
                            1});
    web::SessionSeams session;
    session.permission = [](httpkit::Request& r, uint32_t) {
      web::webs_db_open();
      return uint32_t(r.get_var("perm") == "1" ? 1 : 0);
    };
    web::register_family(program_->server().chain(), family, session);
  }

  // Another process opens the database and keeps it until the test writes to *release. It is a
  // program of its own: a fork of this many-threaded process could stop on a lock another thread held.
  pid_t hold_database(int* release) {
    int to_child[2], from_child[2];
    EXPECT_EQ(::pipe2(to_child, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(from_child, O_CLOEXEC), 0);
    platform::SpawnOptions spawn;
    spawn.stdin_fd = to_child[0];
    spawn.stdout_fd = from_child[1];
    std::string error;
    const int child = platform::start_process(DB_HOLDER_PROGRAM, {options_.dbpath}, "", spawn, &error);
    EXPECT_GT(child, 0) << error;
    ::close(to_child[0]);
    ::close(from_child[1]);
    char opened = 0;
    EXPECT_EQ(::read(from_child[0], &opened, 1), 1);
    EXPECT_EQ(opened, 'o');
    ::close(from_child[0]);
    *release = to_child[1];
    return child;
  }
  static void let_go(pid_t child, int release) {
    EXPECT_EQ(::write(release, "x", 1), 1);
    ::close(release);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
  }

  std::string root_;
  web::Options options_;
  httpkit::Scheduler scheduler_;
  std::unique_ptr<web::Program> program_;
  unsigned port_ = 0;
  int stop_[2] = {-1, -1};
  std::thread thread_;
};

// The process's resident memory in KiB.
long resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

bool send_text(int fd, const std::string& text) {
  return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

struct CountingEngine {
  int opens = 0, closes = 0;
  uint32_t answer = 0;
  web::EngineCalls calls() {
    return {[this](const char*) {
              ++opens;
              return answer;
            },
            [this] {
              ++closes;
              return uint32_t(0);
            },
            [] { return true; }};
  }
};

}  // namespace

TEST_F(ProgramTest, DatabaseIsOpenOnlyDuringARequest) {
  web::ProgramSeams seams;  // the real engine
  start(std::move(seams));
  std::string message;
  ASSERT_TRUE(program_->database().preflight(&message)) << message;
  add_test_family("/test/page.html");
  std::string session = cookie();
  run();
  auto page = httptest::request(port_, "GET", "/test/page.html?perm=1", session);
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "page 1");
  // Another program can open the database while the server is idle.
  auto other = platform::run_process(OFFLINE_DB_PROGRAM, {options_.dbpath}, "");
  ASSERT_TRUE(other.started) << other.error;
  EXPECT_EQ(other.exit_code, 0);
  EXPECT_EQ(httptest::request(port_, "GET", "/test/page.html?perm=1", session).status, 200);
}

// A process killed while it has the database open leaves its in-use mark; with the store's data
// file damaged meanwhile, the next start finds the mark, restores the newest backup whole and
// serves.
TEST_F(ProgramTest, AKillWithTheStoreDamagedIsRecoveredFromTheNewestBackup) {
  fs::create_directories(options_.dbpath);
  fs::permissions(options_.dbpath, fs::perms::owner_all);
  {
    web::RequestDatabase first(options_.dbpath, web::engine_calls());
    std::string message;
    ASSERT_TRUE(first.preflight(&message)) << message;
  }
  int release = -1;
  const pid_t holder = hold_database(&release);
  ASSERT_EQ(::kill(holder, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  ::close(release);
  const std::string run_dir = options_.dbpath + "recstore/dbx/run/";
  ASSERT_TRUE(fs::exists(run_dir + "dbfiles_in_use"));
  // The newest backup of the store's data file.
  std::string newest;
  for (const auto& entry : fs::recursive_directory_iterator(options_.dbpath))
    if (entry.path().filename() == "dbx.d01" && entry.path().parent_path().filename().string().rfind("b", 0) == 0 &&
        entry.path().string() > newest)
      newest = entry.path().string();
  ASSERT_FALSE(newest.empty());
  const auto bytes_of = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  {
    std::fstream data(run_dir + "dbx.d01", std::ios::in | std::ios::out | std::ios::binary);
    data.seekp(100);
    for (int i = 0; i < 5000; ++i) data.put(static_cast<char>(i * 37 + 11));
  }
  ASSERT_NE(bytes_of(run_dir + "dbx.d01"), bytes_of(newest));
  // The event log in the test's own folder (the system log's writer keeps its copy there).
  const char* state = std::getenv("XDG_STATE_HOME");
  const std::string kept_state = state ? state : "";
  const char* file = std::getenv("FRV_EVENTLOG_FILE");
  const std::string kept_file = file ? file : "";
  ::unsetenv("FRV_EVENTLOG_FILE");
  ::setenv("XDG_STATE_HOME", (root_ + "/state").c_str(), 1);
  web::ProgramSeams seams;  // the real engine
  start(std::move(seams));
  std::string message;
  const bool prepared = program_->database().preflight(&message);
  if (state)
    ::setenv("XDG_STATE_HOME", kept_state.c_str(), 1);
  else
    ::unsetenv("XDG_STATE_HOME");
  if (file) ::setenv("FRV_EVENTLOG_FILE", kept_file.c_str(), 1);
  ASSERT_TRUE(prepared) << message;
  EXPECT_EQ(bytes_of(run_dir + "dbx.d01"), bytes_of(newest));
  std::string events;
  for (const auto& entry : fs::recursive_directory_iterator(root_ + "/state"))
    if (entry.path().filename() == "events.log") events += bytes_of(entry.path().string());
  EXPECT_NE(events.find("Database dbx was not closed at the end of its last use"), std::string::npos) << events;
  EXPECT_NE(events.find("restored from the newest backup"), std::string::npos) << events;
  run();
  const auto form = httptest::request(port_, "GET", "/login.html");
  EXPECT_EQ(form.status, 200);
}

// A second process holding the database for a moment: a page waits for it instead of answering
// busy; one that holds it past the busy wait gets the busy page, and the server answers others
// meanwhile.
TEST_F(ProgramTest, PageWaitsBrieflyForAnotherProcessOnTheDatabase) {
  // The real engine, telling the test when an open found the database held.
  std::mutex lock;
  std::condition_variable found_held;
  int held_answers = 0;
  web::ProgramSeams seams;
  web::EngineCalls real = web::engine_calls();
  seams.engine = real;
  seams.engine.open = [&, open = real.open](const char* folder) {
    uint32_t status = open(folder);
    if (status == 21) {
      std::lock_guard<std::mutex> hold(lock);
      ++held_answers;
      found_held.notify_all();
    }
    return status;
  };
  start(std::move(seams));
  std::string message;
  ASSERT_TRUE(program_->database().preflight(&message)) << message;
  program_->database().set_busy_wait(std::chrono::milliseconds(400));
  add_test_family("/test/page.html");
  const std::string session = cookie();
  run();

  int release = -1;
  pid_t child = hold_database(&release);
  std::atomic<int> status{0};
  std::thread asking([&] { status = httptest::request(port_, "GET", "/test/page.html?perm=1", session).status; });
  {
    std::unique_lock<std::mutex> hold(lock);
    found_held.wait(hold, [&] { return held_answers > 0; });
  }
  // While the page waits, other requests are answered.
  EXPECT_EQ(httptest::request(port_, "GET", "/css/halbrick.css").status, 200);
  let_go(child, release);
  asking.join();
  EXPECT_EQ(status, 200);

  // Held past the busy wait: the busy page, after about that wait.
  child = hold_database(&release);
  const auto asked = std::chrono::steady_clock::now();
  auto busy = httptest::request(port_, "GET", "/test/page.html?perm=1", session);
  const auto waited = std::chrono::steady_clock::now() - asked;
  let_go(child, release);
  EXPECT_EQ(busy.status, 503);
  EXPECT_NE(busy.body.find("Configuration database busy"), std::string::npos);
  EXPECT_GE(waited, std::chrono::milliseconds(400));
  EXPECT_LT(waited, std::chrono::milliseconds(400) + std::chrono::seconds(5));  // not until the other lets go
  EXPECT_EQ(httptest::request(port_, "GET", "/test/page.html?perm=1", session).status, 200);
}

TEST_F(ProgramTest, OneOpenAndOneCloseForAPageOfThreeCalls) {
  CountingEngine engine;
  web::ProgramSeams seams;
  seams.engine = engine.calls();
  start(std::move(seams));
  add_test_family("/test/page.html");
  std::string session = cookie();
  run();
  EXPECT_EQ(httptest::request(port_, "GET", "/test/page.html?perm=1", session).status, 200);
  EXPECT_EQ(engine.opens, 1);
  EXPECT_EQ(engine.closes, 1);
  // Static files never open it.
  auto css = httptest::request(port_, "GET", "/css/halbrick.css");
  EXPECT_EQ(css.status, 200);
  EXPECT_EQ(css.headers["content-type"], "text/css");
  EXPECT_EQ(engine.opens, 1);
}

TEST_F(ProgramTest, RefusedRightsAreAnsweredNotPassedToTheFileHandler) {
  CountingEngine engine;
  web::ProgramSeams seams;
  seams.engine = engine.calls();
  start(std::move(seams));
  add_test_family("/images/acd.png");  // a path the file handler could serve
  run();
  auto refused = httptest::request(port_, "GET", "/images/acd.png?perm=0");
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.body.find("png"), std::string::npos);
  EXPECT_EQ(engine.closes, 1);  // the permission look-up's open is closed
  EXPECT_EQ(httptest::request(port_, "GET", "/images/acd.png?perm=1").body, "page 1");
}

TEST_F(ProgramTest, BusyDatabaseAnswers503) {
  CountingEngine engine;
  engine.answer = 21;
  web::ProgramSeams seams;
  seams.engine = engine.calls();
  start(std::move(seams));
  program_->database().set_busy_wait(std::chrono::milliseconds(20));
  add_test_family("/test/page.html");
  run();
  // In the session's language; before a login (a login reads the database) in the browser's.
  struct Case {
    uint32_t language;
    const char* accept_language;
    const char* text;
  };
  for (const Case& c : {Case{1, "", "Konfigurationsdatenbank belegt"}, Case{2, "", "Configuration database busy"},
                        Case{3, "",
                             "Base de donn\xe9"
                             "es de configuration occup\xe9"
                             "e"},
                        Case{0, "fr-FR,fr;q=0.9",
                             "Base de donn\xe9"
                             "es de configuration occup\xe9"
                             "e"},
                        Case{0, "en", "Configuration database busy"}, Case{0, "de", "Konfigurationsdatenbank belegt"}}) {
    httptest::Response busy;
    if (c.language) {
      const std::string session =
          "Cookie: zuzo_sid=" + program_->sessions().create(1, c.language, "tester", "127.0.0.1", "/").token + "\r\n";
      busy = httptest::request(port_, "GET", "/test/page.html?perm=1", session);
    } else {
      busy = httptest::request(port_, "POST", "/summary.html",
                               std::string("Accept-Language: ") + c.accept_language +
                                   "\r\nContent-Type: application/x-www-form-urlencoded\r\nCookie: zuzo_pre=" +
                                   program_->sessions().issue_challenge() + "\r\n",
                               "user=admin&login=0123456789abcdef0123456789abcdef");
    }
    EXPECT_EQ(busy.status, 503) << c.text;
    EXPECT_NE(busy.body.find(c.text), std::string::npos) << c.language << " " << c.accept_language;
  }
}

TEST_F(ProgramTest, RootTraversalHostAndUnknownPaths) {
  CountingEngine engine;
  web::ProgramSeams seams;
  seams.engine = engine.calls();
  start(std::move(seams));
  std::string session = cookie();
  run();
  // Without a session every page path answers the start frameset.
  for (const char* path : {"/", "/home.asp", "/nothing"}) {
    auto start_page = httptest::request(port_, "GET", path);
    EXPECT_EQ(start_page.status, 200) << path;
    EXPECT_NE(start_page.body.find("NAME='FrameBase'"), std::string::npos) << path;
  }
  for (const char* path : {"/css/../../../../etc/passwd", "/css/%2e%2e/%2e%2e/etc/passwd"})
    EXPECT_EQ(httptest::request(port_, "GET", path).status, 404) << path;
  for (const char* path : {"/home.asp", "/nothing"})
    EXPECT_EQ(httptest::request(port_, "GET", path, session).status, 404) << path;
  EXPECT_EQ(httptest::request(port_, "GET", "/css/a%00.css").status, 400);
  EXPECT_EQ(httptest::send_raw(port_, "GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n").status, 400);
}

TEST_F(ProgramTest, UploadsNeedASessionBeforeTheBody) {
  CountingEngine engine;
  web::ProgramSeams seams;
  seams.engine = engine.calls();
  seams.may_upload_kind = [](httpkit::Request&, web::UploadKind, bool) { return true; };
  start(std::move(seams));
  int result = -1;
  std::string spooled;
  program_->server().chain().define("/upload.html", [&](httpkit::Request& r, const std::string&) {
    web::Upload* upload = web::upload_of(r);
    result = upload ? upload->result() : 0;
    if (upload) spooled = upload->spool_path();
    r.done(200);
    return 1;
  });
  program_->upload_settings().pages.push_back("/upload.html");
  std::string session = cookie();
  run();
  std::string body =
      "--BB\r\nContent-Disposition: form-data; name=\"__file_upload_\"; filename=\"a.wav\"\r\n\r\n"
      "RIFF\r\n--BB--\r\n";
  std::string type = "Content-Type: multipart/form-data; boundary=BB\r\n";
  auto refused = httptest::send_raw(port_, "POST /upload.html HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                                               "\r\n" + type + "Content-Length: 50000000\r\n\r\n");
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(result, -1);
  // A cookie that names no live session is refused as well.
  auto forged = httptest::request(port_, "POST", "/upload.html", type + "Cookie: zuzo_sid=0123456789abcdef0123456789abcdef\r\n", body);
  EXPECT_EQ(forged.status, 403);
  EXPECT_EQ(result, -1);
  auto taken = httptest::request(port_, "POST", "/upload.html", type + session, body);
  EXPECT_EQ(taken.status, 200);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(fs::path(spooled).parent_path(), fs::path(program_->spool_dir()));
  EXPECT_TRUE(fs::is_empty(program_->spool_dir()));  // gone with its request
  EXPECT_EQ(fs::status(program_->spool_dir()).permissions() & fs::perms::all, fs::perms::owner_all);
}

// Uploads to a folder of the destination table through a page family, over real connections:
// the page answers "stored <result>", a refusal is answered with the page's error.
class UploadFolderTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    engine_ = std::make_unique<CountingEngine>();
    web::ProgramSeams seams;
    seams.engine = engine_->calls();
    seams.may_upload_kind = [](httpkit::Request&, web::UploadKind, bool) { return true; };
    start(std::move(seams));
    folder_ = root_ + "/store";
    web::UploadSettings& uploads = program_->upload_settings();
    uploads.pages.push_back("/store/");
    uploads.destinations["_keep_"] = {folder_, "/store/", [](httpkit::Request&) { return true; }, kBound, false};
    uploads.destinations["_swap_"] = {folder_, "/store/", [](httpkit::Request&) { return true; }, kBound, true};
    auto family = std::make_shared<web::PageFamily>();
    family->permission_variable = "storeperm";
    family->allowed = [](uint32_t, uint32_t) { return true; };
    family->rows.push_back({"/store/page.html", [](httpkit::Request& r) {
                              web::Upload* upload = web::upload_of(r);
                              r.write("stored %d", upload ? upload->result() : 0);
                            },
                            0});
    web::register_family(program_->server().chain(), family, {});
    session_ = cookie();
    run();
  }
  static constexpr uint64_t kBound = 3 << 20;

  // The body of one file part and the head of its post.
  static std::string body_of(const std::string& field, const std::string& name, const std::string& content) {
    return "--BB\r\nContent-Disposition: form-data; name=\"" + field + "\"; filename=\"" + name + "\"\r\n\r\n" +
           content + "\r\n--BB--\r\n";
  }
  std::string head_of(const std::string& target, size_t length, const std::string& extra = "") {
    return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
           "\r\nConnection: close\r\nContent-Type: multipart/form-data; boundary=BB\r\n" + session_ + extra +
           "Content-Length: " + std::to_string(length) + "\r\n\r\n";
  }
  // Starts a post on a connection of its own and sends `sent` bytes of its body.
  int begin(const std::string& body, size_t sent, const std::string& target = "/store/page.html") {
    const int fd = httptest::connect_to(port_);
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(send_text(fd, head_of(target, body.size()) + body.substr(0, sent)));
    return fd;
  }
  // Waits (up to ten seconds) until the uploads under way have reserved `bytes` in `folder`.
  static bool reserved_becomes(const std::string& folder, uint64_t bytes) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (web::upload_reserved(folder) != bytes)
      if (std::chrono::steady_clock::now() > until)
        return false;
      else
        std::this_thread::yield();
    return true;
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    std::error_code error;
    for (auto it = fs::directory_iterator(folder_, error); !error && it != fs::directory_iterator(); ++it)
      names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string content_of(const std::string& name) const {
    std::ifstream in(folder_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::unique_ptr<CountingEngine> engine_;
  std::string folder_, session_;
};

// Two uploads of one new name at once, each half sent before either ends: where the folder keeps
// a name, the first to end is stored whole and the other refused as the error it is; where it
// replaces, the one that ends later is there whole. Never a mix, never a fragment.
TEST_F(UploadFolderTest, TwoUploadsOfOneNameAtOnceNeverMix) {
  const std::string a(1 << 20, 'a'), b(1 << 20, 'b');
  for (const char* field : {"__file_upload_keep_", "__file_upload_swap_"}) {
    const std::string first = body_of(field, "song.wav", a), second = body_of(field, "song.wav", b);
    const int one = begin(first, first.size() / 2), two = begin(second, second.size() / 2);
    ASSERT_TRUE(reserved_becomes(folder_, first.size() + second.size())) << web::upload_reserved(folder_);
    EXPECT_TRUE(send_text(two, second.substr(second.size() / 2)));
    const httptest::Response later_started = httptest::read_response(two);
    EXPECT_TRUE(send_text(one, first.substr(first.size() / 2)));
    const httptest::Response later_ended = httptest::read_response(one);
    ::close(one);
    ::close(two);
    EXPECT_EQ(later_started.body, "stored 1") << field;
    if (std::string(field) == "__file_upload_keep_") {
      EXPECT_EQ(later_ended.status, 409);
      EXPECT_NE(later_ended.body.find("a file of that name exists"), std::string::npos) << later_ended.body;
      EXPECT_TRUE(content_of("song.wav") == b);
    } else {
      EXPECT_EQ(later_ended.body, "stored 1");
      EXPECT_TRUE(content_of("song.wav") == a);
    }
    EXPECT_EQ(entries(), std::vector<std::string>{"song.wav"}) << field;
    EXPECT_EQ(web::upload_reserved(folder_), 0u);
    fs::remove(folder_ + "/song.wav");
  }
}

// Two uploads whose sizes together pass the folder's bound, at once: the second is refused at its
// start (its declared size does not fit beside the first's), the first is stored, and the folder
// stays within its bound. The bound counts the files already there afresh at every upload.
TEST_F(UploadFolderTest, TwoUploadsWhoseSumPassesTheBoundCannotBothBeStored) {
  const std::string first = body_of("__file_upload_keep_", "one.wav", std::string(2 << 20, '1'));
  const std::string second = body_of("__file_upload_keep_", "two.wav", std::string(2 << 20, '2'));
  const int one = begin(first, first.size() / 2);
  ASSERT_TRUE(reserved_becomes(folder_, first.size()));
  const int two = begin(second, second.size());
  const httptest::Response refused = httptest::read_response(two);
  EXPECT_TRUE(send_text(one, first.substr(first.size() / 2)));
  const httptest::Response stored = httptest::read_response(one);
  ::close(one);
  ::close(two);
  EXPECT_EQ(stored.body, "stored 1");
  EXPECT_EQ(refused.status, 413);
  EXPECT_NE(refused.body.find("the folder has no room for it"), std::string::npos) << refused.body;
  EXPECT_EQ(entries(), std::vector<std::string>{"one.wav"});
  // One after the other, the folder's files are counted each time: 2 MiB held, 2 MiB more refused,
  // 1 MiB more taken.
  EXPECT_EQ(httptest::send_raw(port_, head_of("/store/page.html", second.size()) + second).status, 413);
  const std::string small = body_of("__file_upload_keep_", "three.wav", std::string(1 << 20, '3'));
  EXPECT_EQ(httptest::send_raw(port_, head_of("/store/page.html", small.size()) + small).body, "stored 1");
  uintmax_t total = 0;
  for (const std::string& name : entries()) total += fs::file_size(folder_ + "/" + name);
  EXPECT_LE(total, kBound);
  EXPECT_EQ(web::upload_reserved(folder_), 0u);
}

// A connection cut during its upload: nothing of it is ever in the folder, not even under a hidden
// name, and its reservation goes with the connection, so that the same upload is taken again.
TEST_F(UploadFolderTest, AnAbortedUploadLeavesNoFile) {
  const std::string body = body_of("__file_upload_keep_", "song.wav", std::string(2 << 20, 's'));
  const int cut = begin(body, body.size() / 2);
  ASSERT_TRUE(reserved_becomes(folder_, body.size()));
  EXPECT_TRUE(entries().empty());
  ::close(cut);
  ASSERT_TRUE(reserved_becomes(folder_, 0));
  EXPECT_TRUE(entries().empty());
  EXPECT_EQ(httptest::send_raw(port_, head_of("/store/page.html", body.size()) + body).body, "stored 1");
  EXPECT_EQ(entries(), std::vector<std::string>{"song.wav"});
}

// A file part posted to a page that reads no upload is refused from the head, before the body: the
// client that waits for the server's go-ahead sees the refusal instead, and nothing is spooled.
// The spool's total is bounded: two spooled files at once that pass it cannot both be taken.
TEST_F(UploadFolderTest, AFilePartToAPageWithoutUploadsIsRefusedBeforeItsBody) {
  for (const char* target : {"/summary.html", "/acd/groups/view.html", "/upload.html"}) {
    const httptest::Response refused = httptest::send_raw(
        port_, head_of(target, 50'000'000, "Expect: 100-continue\r\n"));  // the body never comes
    EXPECT_EQ(refused.status, 400) << target;
    EXPECT_EQ(refused.raw.find("100 Continue"), std::string::npos) << target;
    EXPECT_NE(refused.body.find("This page takes no file."), std::string::npos) << refused.body;
  }
  EXPECT_TRUE(fs::is_empty(program_->spool_dir()));

  program_->upload_settings().max_spool_total = 1 << 20;
  const std::string first = body_of("__file_upload_", "a.csv", std::string(600 << 10, 'a'));
  const std::string second = body_of("__file_upload_", "b.csv", std::string(600 << 10, 'b'));
  const int one = begin(first, first.size() / 2);
  ASSERT_TRUE(reserved_becomes(program_->spool_dir(), first.size()));
  const int two = begin(second, second.size());
  const httptest::Response refused = httptest::read_response(two);
  EXPECT_TRUE(send_text(one, first.substr(first.size() / 2)));
  EXPECT_EQ(httptest::read_response(one).body, "stored 1");
  EXPECT_EQ(refused.body, "stored 7");
  ::close(one);
  ::close(two);
  EXPECT_TRUE(reserved_becomes(program_->spool_dir(), 0));
  EXPECT_TRUE(fs::is_empty(program_->spool_dir()));
}

// The data folder and the help folder the server makes are the user's alone from the start,
// whatever the umask: a help package later unpacks into a folder nobody else can enter.
TEST_F(ProgramTest, TheDataAndHelpFoldersAreTheUsersAloneFromTheStart) {
  const mode_t mask = ::umask(0);
  program_ = std::make_unique<web::Program>(options_, scheduler_, web::ProgramSeams{});
  ::umask(mask);
  for (const std::string& folder : {options_.dbpath, program_->help_dir()}) {
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
    EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
  }
}

TEST(WebRoot, DefaultsToShareWebBesideTheProgramFolder) {
  fs::path exe = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(fs::path(web::default_web_root()), exe.parent_path().parent_path() / "share" / "web");
}

// Every client of the server comes from 127.0.0.1: a thousand kept-alive connections that browsers
// leave idle and three hundred that trickle their requests in (each connecting again when it is
// cut, as a client that never stops would) shut nobody out. A probe's login page and a logged-in
// user's page are answered quickly throughout, and the memory stays bounded.
TEST_F(ProgramTest, IdleAndTricklingConnectionsFromOneAddressShutNobodyOut) {
  const size_t kIdle = 1000, kTrickling = 300;
  // Both ends of every connection are in this process.
  ASSERT_TRUE(httptest::raise_descriptor_limit(2 * (kIdle + kTrickling) + 256)) << "the descriptor limit cannot be raised";
  web::ProgramSeams seams;  // the real engine
  httpkit::ServerSettings settings;
  settings.connection_timeout_s = 2;  // idle and trickling connections are cut after it
  start(std::move(seams), settings);
  std::string message;
  ASSERT_TRUE(program_->database().preflight(&message)) << message;
  add_test_family("/test/page.html");
  const std::string session = cookie();
  run();
  using Clock = std::chrono::steady_clock;
  const long memory_before = resident_kib();
  // The probes' times without the crowd, in this run: the median of each.
  const auto median_of = [](std::vector<Clock::duration> times) {
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
  };
  std::vector<Clock::duration> alone_login, alone_page;
  for (int i = 0; i < 15; ++i) {
    auto asked = Clock::now();
    EXPECT_EQ(httptest::request(port_, "GET", "/login.html").status, 200);
    alone_login.push_back(Clock::now() - asked);
    asked = Clock::now();
    EXPECT_EQ(httptest::request(port_, "GET", "/test/page.html?perm=1", session).body, "page 1");
    alone_page.push_back(Clock::now() - asked);
  }
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  const std::string idle_head = "GET /css/halbrick.css HTTP/1.1\r\n" + host + "\r\n";
  const std::string trickle_head = "GET /login.html HTTP/1.1\r\n" + host;
  auto open_idle = [&] {
    int fd = httptest::connect_to(port_);
    EXPECT_TRUE(fd >= 0 && send_text(fd, idle_head));
    EXPECT_EQ(httptest::read_one(fd).status, 200);  // and it stays open
    return fd;
  };
  auto open_trickling = [&] {
    int fd = httptest::connect_to(port_);
    EXPECT_TRUE(fd >= 0 && send_text(fd, trickle_head));
    return fd;
  };
  std::vector<pollfd> watch;
  for (size_t i = 0; i < kIdle; ++i) watch.push_back({open_idle(), POLLIN | POLLRDHUP, 0});
  for (size_t i = 0; i < kTrickling; ++i) watch.push_back({open_trickling(), POLLIN | POLLRDHUP, 0});
  ASSERT_FALSE(HasFailure());
  const long memory_with = resident_kib();

  Clock::duration slowest_login{}, slowest_page{};
  std::vector<Clock::duration> crowd_login, crowd_page;
  size_t probes = 0, cut = 0;
  const auto begin = Clock::now();
  // Until the time-out has cut every connection once and a few probes have been made (however
  // slowly a loaded machine gets there).
  while ((Clock::now() - begin < std::chrono::milliseconds(3500) || probes <= 10 || cut < watch.size()) &&
         Clock::now() - begin < std::chrono::seconds(30)) {
    // A wait for a connection's end paces the trickling lines; a cut connection connects again.
    if (::poll(watch.data(), watch.size(), 100) > 0) {
      for (size_t i = 0; i < watch.size(); ++i) {
        if (!watch[i].revents) continue;
        ::close(watch[i].fd);
        watch[i].fd = i < kIdle ? open_idle() : open_trickling();
        watch[i].revents = 0;
        ++cut;
      }
    }
    for (size_t i = kIdle; i < watch.size(); ++i) send_text(watch[i].fd, "X-More: x\r\n");
    auto asked = Clock::now();
    auto login = httptest::request(port_, "GET", "/login.html");
    crowd_login.push_back(Clock::now() - asked);
    slowest_login = std::max(slowest_login, crowd_login.back());
    EXPECT_EQ(login.status, 200);
    EXPECT_NE(login.body.find("NAME='login'"), std::string::npos);
    asked = Clock::now();
    auto page = httptest::request(port_, "GET", "/test/page.html?perm=1", session);
    crowd_page.push_back(Clock::now() - asked);
    slowest_page = std::max(slowest_page, crowd_page.back());
    EXPECT_EQ(page.body, "page 1");
    ++probes;
  }
  const auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  std::printf("%zu probes: slowest login page %lld ms, slowest user page %lld ms; %zu connections cut and opened "
              "again; resident memory %ld KiB before, %ld KiB with %zu connections open, %ld KiB at the end\n",
              probes, static_cast<long long>(ms(slowest_login)), static_cast<long long>(ms(slowest_page)), cut,
              memory_before, memory_with, watch.size(), resident_kib());
  std::printf("median login page %.2f ms alone, %.2f ms in the crowd; median user page %.2f ms alone, %.2f ms in the crowd\n",
              std::chrono::duration<double, std::milli>(median_of(alone_login)).count(),
              std::chrono::duration<double, std::milli>(median_of(crowd_login)).count(),
              std::chrono::duration<double, std::milli>(median_of(alone_page)).count(),
              std::chrono::duration<double, std::milli>(median_of(crowd_page)).count());
  EXPECT_GT(probes, 10u);
  // Against the same probes without the crowd, in this run: the typical answer a few times slower
  // at most (a crowd that shut the probes out would make them wait for its connections' time-out,
  // two seconds), and none waiting for a time-out.
  EXPECT_LT(median_of(crowd_login), 20 * median_of(alone_login) + std::chrono::milliseconds(100));
  EXPECT_LT(median_of(crowd_page), 20 * median_of(alone_page) + std::chrono::milliseconds(100));
  EXPECT_LT(slowest_login, std::chrono::seconds(settings.connection_timeout_s));
  EXPECT_LT(slowest_page, std::chrono::seconds(settings.connection_timeout_s));
  // The time-out cut every connection once (and the trickling ones although they never fell silent).
  EXPECT_GE(cut, watch.size());
  // A connection costs the server a little memory: 1,300 of them (and the client's ends) well below
  // 100 MiB.
#if !defined(PROJECT_SANITIZED_ADDRESS) && !defined(PROJECT_SANITIZED_THREAD)
  EXPECT_LT(resident_kib() - memory_before, 100 * 1024);  // (the sanitizers keep what is freed)
#endif
  for (const pollfd& p : watch) ::close(p.fd);
}

// Another process holds the database while twelve users ask for pages: the busy wait counts from
// each request's arrival, however many wait before it, so every page is answered (or refused as
// busy, in the user's language) within it; the login page and the style sheets, which need no
// database, are answered at once throughout; once the database is free the pages come again.
TEST_F(ProgramTest, HeldDatabaseBoundsEachPageAndLetsStaticRequestsThrough) {
  web::ProgramSeams seams;  // the real engine
  start(std::move(seams));
  std::string message;
  ASSERT_TRUE(program_->database().preflight(&message)) << message;
  const auto bound = std::chrono::milliseconds(1000);
  program_->database().set_busy_wait(bound);
  add_test_family("/test/page.html");
  std::vector<std::string> users;
  for (int i = 0; i < 12; ++i)  // German and English users
    users.push_back("Cookie: zuzo_sid=" +
                    program_->sessions().create(1, i % 2 ? 1 : 2, "tester", "127.0.0.1", "/").token + "\r\n");
  run();
  ASSERT_EQ(httptest::request(port_, "GET", "/test/page.html?perm=1", users[0]).status, 200);

  using Clock = std::chrono::steady_clock;
  int release = -1;
  const pid_t child = hold_database(&release);
  const auto held_until = Clock::now() + std::chrono::milliseconds(4000);
  std::mutex lock;
  Clock::duration slowest_page{};
  int busy = 0, other = 0;
  std::vector<std::thread> asking;
  for (size_t i = 0; i < users.size(); ++i)
    asking.emplace_back([&, i] {
      while (Clock::now() < held_until) {
        const auto asked = Clock::now();
        auto page = httptest::request(port_, "GET", "/test/page.html?perm=1", users[i]);
        const auto took = Clock::now() - asked;
        const char* expected = i % 2 ? "Konfigurationsdatenbank belegt" : "Configuration database busy";
        std::lock_guard<std::mutex> hold(lock);
        slowest_page = std::max(slowest_page, took);
        if (page.status == 503 && page.body.find(expected) != std::string::npos) ++busy;
        else ++other;
      }
    });
  Clock::duration slowest_static{};
  int static_answers = 0;
  while (Clock::now() < held_until) {
    for (const char* target : {"/login.html", "/css/halbrick.css"}) {
      const auto asked = Clock::now();
      const int status = httptest::request(port_, "GET", target).status;
      slowest_static = std::max(slowest_static, Clock::now() - asked);
      EXPECT_EQ(status, 200) << target;
      ++static_answers;
    }
  }
  for (auto& t : asking) t.join();
  let_go(child, release);
  const auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  std::printf("held database: %d busy pages (slowest %lld ms), %d static answers (slowest %lld ms)\n", busy,
              static_cast<long long>(ms(slowest_page)), static_answers, static_cast<long long>(ms(slowest_static)));
  EXPECT_EQ(other, 0);
  EXPECT_GE(busy, 24);  // every user asked more than once
  // A page waits the busy wait and a little, never until the database is free (four seconds); a
  // static answer never waits a page's busy wait.
  EXPECT_LT(slowest_page, bound + std::chrono::seconds(2));
  EXPECT_LT(slowest_static, bound);
  for (const std::string& user : users)
    EXPECT_EQ(httptest::request(port_, "GET", "/test/page.html?perm=1", user).status, 200);
}

// Thousands of connections within the room (4,096), each with a backlog of requests for the login
// form: a new client waits for at most one request of each other connection, so its login form
// comes within a second throughout (the connections read their answers as fast as they come).
// (Connections with requests under way hold their room: a flood past it leaves none for him.)
TEST_F(ProgramTest, ABacklogOnThousandsOfConnectionsHoldsNoNewClientBack) {
  constexpr size_t kConnections = 4000, kQueued = 200;
  ASSERT_TRUE(httptest::raise_descriptor_limit(2 * kConnections + 512)) << "the descriptor limit cannot be raised";
  CountingEngine engine;
  web::ProgramSeams seams;
  seams.engine = engine.calls();
  start(std::move(seams));
  run();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  const std::string one = "GET /login.html HTTP/1.1\r\n" + host + "\r\n";
  std::string backlog;
  for (size_t i = 0; i < kQueued; ++i) backlog += one;
  // A round, in this run: one login form on as many connections, all asked at once, all answered.
  using Clock = std::chrono::steady_clock;
  Clock::duration round{};
  {
    std::vector<int> once;
    for (size_t i = 0; i < kConnections; ++i) {
      const int fd = httptest::connect_to(port_);
      ASSERT_GE(fd, 0) << i;
      once.push_back(fd);
    }
    const auto round_begin = Clock::now();
    for (int fd : once) send_text(fd, one);
    size_t answered = 0;
    for (int fd : once) answered += httptest::read_one(fd).status == 200;
    round = Clock::now() - round_begin;
    for (int fd : once) ::close(fd);
    EXPECT_GT(answered, kConnections / 2);
  }
  const int events = ::epoll_create1(EPOLL_CLOEXEC);
  ASSERT_GE(events, 0);
  std::vector<int> flood;
  for (size_t i = 0; i < kConnections; ++i) {
    const int fd = httptest::connect_to(port_);
    ASSERT_GE(fd, 0) << i;
    flood.push_back(fd);
    ASSERT_TRUE(send_text(fd, backlog)) << i;
    epoll_event interest{EPOLLIN | EPOLLRDHUP, {}};
    interest.data.fd = fd;
    ASSERT_EQ(::epoll_ctl(events, EPOLL_CTL_ADD, fd, &interest), 0);
  }
  // The flood's clients take their answers (and see their ends) on a thread of their own.
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> received{0};
  std::thread reading([&] {
    std::vector<char> buffer(64 * 1024);
    epoll_event ready[256];
    while (!stop) {
      const int n = ::epoll_wait(events, ready, 256, 50);
      for (int i = 0; i < n; ++i) {
        const ssize_t got = ::recv(ready[i].data.fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (got > 0)
          received += static_cast<uint64_t>(got);
        else if (got == 0 || errno != EAGAIN)
          ::epoll_ctl(events, EPOLL_CTL_DEL, ready[i].data.fd, nullptr);
      }
    }
  });
  Clock::duration slowest{};
  size_t probes = 0;
  const auto begin = Clock::now();
  while (Clock::now() - begin < std::chrono::seconds(3) || probes < 3) {
    const auto asked = Clock::now();
    auto form = httptest::request(port_, "GET", "/login.html");
    slowest = std::max(slowest, Clock::now() - asked);
    EXPECT_EQ(form.status, 200);
    EXPECT_NE(form.body.find("NAME='login'"), std::string::npos);
    ++probes;
  }
  stop = true;
  reading.join();
  for (int fd : flood) ::close(fd);
  ::close(events);
  std::printf(
      "%zu connections with %zu queued login forms each: a round of one form each in %lld ms; %zu probes, the "
      "slowest answered in %lld ms; %llu KiB of the backlog's answers read meanwhile\n",
      kConnections, kQueued, static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(round).count()),
      probes, static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count()),
      static_cast<unsigned long long>(received.load() / 1024));
  // A new client waits for about one request of each other connection, a round: a few rounds at
  // most, where waiting behind the backlogs would take a couple of hundred.
  EXPECT_LT(slowest, 5 * round + std::chrono::milliseconds(200));
}
